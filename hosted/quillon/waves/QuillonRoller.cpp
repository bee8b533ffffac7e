// The random preset roller: a preset kind and a seed give one whole preset
// (Sounds, waves, envelopes, filter, scans, curves, effects, arpeggio),
// draw for draw the same every time.

#include "hosted/quillon/engine/QuillonProcessor.h"

#include "engine/Lcg48.h"
#include "hosting/RandomPresetRegistry.h"

#include <initializer_list>
#include <set>

namespace brvl_quillon
{
namespace
{
using Source = brimvale::Lcg48;

// The reset at the start of a roll passes over these ids, so they keep whatever value they had
// before it.
const std::set<juce::String>& keptParameters()
{
    static const std::set<juce::String> kept { "guiWidth",    "cycleSizeA", "cycleSizeB", "genFrames",
                                               "genUnpitched", "genArchetype", "tempo",    "oscEngine",
                                               "gritVintage", "bendRange",  "velCurve",   "soundSelect" };
    return kept;
}

// Takes one draw and returns the entry at that index, so a repeated value is favoured: in { 32,
// 64, 64 }, 64 holds two of the three places. The list must not be empty.
template <typename T>
T pick (Source& r, std::initializer_list<T> list)
{
    return *(list.begin() + r.nextInt ((int) list.size()));
}

const std::vector<int>& archetypeCandidates (int kind)
{
    // One list per kind, 0 to 7. The entries go to generateTranswave, which takes 0 to 11 as given
    // and leaves other numbers to be drawn from the wave's seed.
    static const std::vector<int> lists[8] = { { 3, 1, 11, 5, 7, 0 }, { 0, 3, 6, 10, 5 }, { 0, 11, 8, 1, 10, 5 },
                                               { 2, 5, 7, 0, 6 },     { 7, 5, 3, 2, 1 },  { 9, 2, 8, 9 },
                                               { 4, 10, 8, 11, 1, 6 }, { 2, 5, 0, 7, 6 } };
    return lists[juce::jlimit (0, 7, kind)];
}

const std::vector<int>& effectCandidates (int kind)
{
    // These become fxAlgo values. Adding, removing or reordering entries here changes what an
    // existing seed rolls.
    static const std::vector<int> lists[8] = { { 9, 10, 14, 18, 39 }, { 24, 27, 28, 9, 0 }, { 19, 23, 20, 36, 21 },
                                               { 19, 23, 9, 4 },      { 33, 9, 16, 10 },    { 1, 4, 14, 11 },
                                               { 12, 13, 32, 18, 15 }, { 23, 19, 20 } };
    return lists[juce::jlimit (0, 7, kind)];
}

// The counterpart of pick for the candidate lists: one draw, and an empty list would leave no
// valid index.
int pickFrom (Source& r, const std::vector<int>& list) { return list[(size_t) r.nextInt ((int) list.size())]; }

// a * ratio^U
float powerOf (Source& r, float a, float ratio) { return a * std::pow (ratio, r.nextFloat()); }

// Builds one curve of the given shape, scaled from lo to hi and held within 0 to 1. Shapes 0 to 5
// are formulas, while 6 falls to the default branch, a smoothed random walk.
std::array<float, numCurvePoints> makeCurveShape (Source& r, int shape, float lo, float hi)
{
    // These four values are drawn whether or not the shape uses them. Shapes 0 to 5 therefore take
    // the same number of draws, and the walk adds one more per point. Skipping an unused draw
    // would shift everything rolled after it.
    const float p = 0.5f + 1.5f * r.nextFloat();
    const float s = 1.5f + 2.0f * r.nextFloat();
    const int steps = 4 + r.nextInt (5);
    float v = r.nextFloat();
    std::array<float, numCurvePoints> raw {}, out {};
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // Dividing by 31 puts x at 0 on the first point and 1 on the last, which holds for 32
        // points. The 31 in the smoothing below rests on the same count.
        const float x = (float) i / 31.0f;
        switch (shape)
        {
            case 0: raw[(size_t) i] = x; break;
            case 1: raw[(size_t) i] = std::pow (x, p); break;
            case 2: raw[(size_t) i] = 1.0f - std::abs (2.0f * x - 1.0f); break;
            // A ramp that saturates: with s = 2 it reaches 1 halfway along and stays there.
            case 3: raw[(size_t) i] = std::min (x * s, 1.0f); break;
            case 4: raw[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x); break;
            // A staircase: with steps = 4, x = 0.3 gives floor (1.2) / 4 = 0.25. The value 1 is
            // reached only at the last point.
            case 5: raw[(size_t) i] = std::floor ((float) steps * x) / (float) steps; break;
            default:
                // Each step moves by at most 0.18 up or down from the previous point, starting at
                // the drawn v, so the walk can leave 0 to 1.
                v += 0.36f * r.nextFloat() - 0.18f;
                raw[(size_t) i] = v;
                break;
        }
    }
    if (shape <= 5)
    {
        for (int i = 0; i < numCurvePoints; ++i)
            out[(size_t) i] = juce::jlimit (0.0f, 1.0f, lo + (hi - lo) * raw[(size_t) i]);
        return out;
    }
    // The walk has no fixed range, so its own lowest and highest points are used to bring it back
    // to 0 to 1.
    const float m = *std::min_element (raw.begin(), raw.end());
    const float M = *std::max_element (raw.begin(), raw.end());
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // At the ends the missing neighbour is replaced by the point itself, so the first value
        // becomes (3 * raw[0] + raw[1]) / 4.
        const float before = raw[(size_t) std::max (i - 1, 0)], after = raw[(size_t) std::min (i + 1, 31)];
        const float w = (before + 2.0f * raw[(size_t) i] + after) / 4.0f;
        // A weighted mean of walk points cannot pass m or M, so the fraction stays within 0 to 1.
        // The 0.001 floor avoids dividing by zero on a flat walk, which then gives lo.
        out[(size_t) i] = juce::jlimit (0.0f, 1.0f, lo + (hi - lo) * (w - m) / std::max (M - m, 0.001f));
    }
    return out;
}
} // namespace

// Clamps its argument, so -1 reads as "Pad", whereas rollRandomPreset treats -1 as a request to
// draw a kind. Index 8 is a choice for the user only; a roll replaces it with 0 to 7.
juce::String presetKindName (int kind)
{
    static const char* names[] = { "Pad",  "Bass", "Lead",             "Pluck",    "Keys",
                                   "Bell", "Evolving Texture", "Arpeggio", "Surprise Me" };
    return names[juce::jlimit (0, 8, kind)];
}

// Resets the Sounds, builds one to three of them, then sets effects and name. It returns true if
// at least one wave was made; on false the parameters have already been changed.
bool QuillonAudioProcessor::rollRandomPreset (int kind, std::uint64_t seed, juce::String& name)
{
    // Zero means "choose a seed", and the system generator may itself return zero, hence the loop.
    while (seed == 0)
        seed = (std::uint64_t) juce::Random::getSystemRandom().nextInt64();
    // Everything below draws from this one generator in sequence. Adding, dropping or moving a
    // draw changes all later values for existing seeds, so draws that share an expression need a
    // defined order.
    Source r (seed);
    const auto U = [&r] { return r.nextFloat(); };
    const auto set = [this] (const juce::String& id, float value) { setParameterValue (id, value); };
    // The cast also sends negative kinds here. A kind already in range takes no draw, so asking
    // for 8 and landing on Pluck differs from asking for Pluck with the same seed.
    if ((unsigned) kind > 7u)
        kind = r.nextInt (8);

    // Counting down leaves Sound 0 selected at the end.
    for (int n = numSounds - 1; n >= 0; --n)
    {
        // The Sound is selected before the reset so that the defaults are applied with each one in
        // turn. soundSelect is a kept id, so the reset itself leaves it alone.
        setEditSound (n);
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (keptParameters().count (ranged->paramID) == 0)
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }
    // All Sounds go off first; the loop further down switches on just the d that this roll uses.
    for (int n = 0; n < numSounds; ++n)
        set ("soundOn" + juce::String (n), 0.0f);

    // How many Sounds are layered. Bass, Lead, Pluck and Arpeggio stay at one and take no draw for
    // it.
    int d = 1;
    switch (kind)
    {
        case 0: d = U() < 0.55f ? 2 : 1; break;
        case 4: d = U() < 0.25f ? 2 : 1; break;
        case 5: d = U() < 0.4f ? 2 : 1; break;
        case 6: d = r.coin() != 0 ? 3 : 2; break;
        default: break;
    }
    // Dividing the gains by the square root of d keeps layers from adding up too loud: with d = 2,
    // Sound 0 gets 1 / 1.414 = 0.71.
    const float rootOfD = std::sqrt ((float) d);
    int made = 0;

    for (int e = 0; e < d; ++e)
    {
        // Must come before the ids below that carry no Sound number, such as "attack" or "tuneA".
        setEditSound (e);
        const juce::String n (e);
        set ("soundOn" + n, 1.0f);
        // Later Sounds sit below the first: with d = 2, Sound 1 lands between 0.39 and 0.60. Sound
        // 0 takes no draw here.
        set ("soundGain" + n, (e == 0 ? 1.0f : 0.55f + 0.3f * U()) / rootOfD);
        const int frames = pick (r, { 32, 64, 64 });
        const int archA = pickFrom (r, archetypeCandidates (kind));
        // At least half the time both oscillators share an archetype, since the second pick may
        // also land on archA.
        const int archB = U() < 0.5f ? archA : pickFrom (r, archetypeCandidates (kind));
        for (int o = 0; o < 2; ++o)
        {
            // The cycle size is the oscillator's current one; the roll neither resets nor draws
            // it.
            const int cycle = getCycleSize (o == 1);
            // The high half is drawn in its own statement because C++ does not fix which operand
            // of | is evaluated first.
            const std::uint64_t high = r.nextBits();
            const std::uint64_t waveSeed = (high << 32) | r.nextBits();
            juce::String status;
            // A failed wave does not stop the roll. It is merely left out of made, and its status
            // text is dropped.
            if (generateTranswave (waveSlotIndex (e, o), waveSeed, frames, cycle, status, o == 0 ? archA : archB))
                ++made;
        }
        set ("oscMix", 0.35f + 0.3f * U());
        set ("levelB", 0.6f + 0.4f * U());
        // Shifts both oscillators of a layered Sound by the same interval through tuning. The Bass
        // recipe does without it, as it has only Sound 0, whose base is 0.
        const float base = e == 0 ? 0.0f : (float) pick (r, { 12, -12, 7, 0, 19 });

        // The second envelope is a loose copy of the first, with attack2 for instance at 0.8 to
        // 1.4 times attack. Sustain needs the clamp: 1.0 * 1.15 would pass 1.
        const auto ampEnvelopes = [&] (float attack, float decay, float sustain, float release) {
            set ("attack", attack);
            set ("decay", decay);
            set ("sustain", sustain);
            set ("release", release);
            set ("attack2", attack * (0.8f + 0.6f * U()));
            set ("decay2", decay * (0.7f + 0.8f * U()));
            set ("sustain2", juce::jlimit (0.0f, 1.0f, sustain * (0.8f + 0.35f * U())));
            set ("release2", release * (0.8f + 0.5f * U()));
        };
        // The arguments come as start and ratio (start and span for sustain), in the order they
        // are drawn: release, sustain, decay, attack. A zero aR fixes the attack at aA and takes
        // no draw, which Bell uses.
        const auto envelope = [&] (float rA, float rR, float sA, float sR, float dA, float dR, float aA, float aR) {
            const float release = powerOf (r, rA, rR);
            const float sustain = sA + sR * U();
            const float decay = powerOf (r, dA, dR);
            const float attack = aR > 0.0f ? powerOf (r, aA, aR) : aA;
            ampEnvelopes (attack, decay, sustain, release);
        };
        // Its one draw, for key tracking, comes after those the caller made for the other values.
        const auto filter = [&] (float freq, float q, float envAmt, float att, float dec, float sus, float rel) {
            set ("filterType", 0.0f);
            set ("filterFreq", freq);
            set ("filterQ", q);
            set ("filterEnvAmt", envAmt);
            set ("filterAtt", att);
            set ("filterDec", dec);
            set ("filterSus", sus);
            set ("filterRel", rel);
            set ("filterKeytrack", 0.1f + 0.4f * U());
        };
        // The recipes whose filter draws its decay, amount, resonance and
        // cutoff in that order.
        const auto decayingFilter = [&] (float decA, float decR, float envLo, float envSpan, float qLo, float qSpan,
                                          float freqA, float freqR, float att, float sus, float rel) {
            // Declarators are evaluated one after another, which fixes the order of the draws; as
            // arguments of a single call they would have none. For Pluck the cutoff runs from 600
            // to 600 * 5 = 3000.
            const float dec = powerOf (r, decA, decR), env = envLo + envSpan * U(), q = qLo + qSpan * U(),
                        freq = powerOf (r, freqA, freqR);
            filter (freq, q, env, att, dec, sus, rel);
        };
        // Oscillator B keeps the style of A about 70% of the time and otherwise picks again,
        // possibly the same one. Its time is 0.7 to 1.4 times that of A.
        const auto evolution = [&] (int style, float time, bool restart) {
            set ("scanStyle", (float) style);
            set ("scanStyleB", (float) (U() >= 0.7f ? pick (r, { 0, 1, 2 }) : style));
            set ("evoTime", time);
            set ("evoTimeB", time * (0.7f + 0.7f * U()));
            set ("evoRestart", restart ? 1.0f : 0.0f);
        };
        // With the same shape, A and B still differ where the shape uses drawn values (1, 3, 5 and
        // 6); shapes 0, 2 and 4 come out identical. Curve A takes all its draws before B starts.
        const auto curves = [&] (std::initializer_list<int> shapes, float lo, float hi) {
            const int a = pick (r, shapes);
            const int b = U() < 0.5f ? a : pick (r, shapes);
            const auto curveA = makeCurveShape (r, a, lo, hi);
            const auto curveB = makeCurveShape (r, b, lo, hi);
            for (int i = 0; i < numCurvePoints; ++i)
            {
                setCurvePoint (i, curveA[(size_t) i], false);
                setCurvePoint (i, curveB[(size_t) i], true);
            }
        };
        // Detunes the pair evenly around the base: f = 6 gives -3 for A and +3 for B, so the
        // centre does not move.
        const auto tuning = [&] (float x) {
            set ("tuneA", base);
            set ("tuneB", base + x);
            const float f = 2.0f + 7.0f * U();
            set ("fineA", -f / 2.0f);
            set ("fineB", f / 2.0f);
        };

        switch (kind)
        {
            case 0: // Pad
            {
                // Release runs from 1.2 to 4, sustain from 0.6 to 0.9, decay from 1 to 4 and
                // attack from 0.3 to 2.5.
                envelope (1.2f, 3.3333333f, 0.6f, 0.3f, 1.0f, 4.0f, 0.3f, 8.333333f);
                const float att = powerOf (r, 0.5f, 6.0f), env = 0.3f * U(), q = 0.5f + U(),
                            freq = powerOf (r, 1500.0f, 6.0f);
                filter (freq, q, env, att, 2.0f, 0.5f, 2.0f);
                // Drawn before the call because the style is drawn inside it, and argument order
                // is not fixed.
                const float time = powerOf (r, 3.0f, 4.6666665f);
                evolution (pick (r, { 2, 2, 0 }), time, false);
                // The lowest hi, 0.65, lies above the highest lo, 0.25, so the scaling never turns
                // a shape upside down.
                const float hi = 0.65f + 0.35f * U(), lo = 0.25f * U();
                curves ({ 2, 4, 6, 1 }, lo, hi);
                tuning ((float) pick (r, { 0, 0, 12, 7, -12 }));
                set ("spread", 4.0f + 11.0f * U());
                set ("stereoWidth", 0.6f + 0.4f * U());
                set ("panA", -0.4f * U());
                set ("panB", 0.4f * U());
                set ("posLFODepth", 0.25f * U());
                set ("posLFORate", powerOf (r, 0.05f, 8.0f));
                break;
            }
            case 1: // Bass
            {
                envelope (0.05f, 5.0f, 0.2f, 0.6f, 0.15f, 5.333333f, 0.001f, 5.0f);
                const float sus = 0.3f * U(), dec = powerOf (r, 0.1f, 5.0f), env = 0.3f + 0.45f * U(),
                            q = 1.0f + 3.5f * U(), freq = powerOf (r, 250.0f, 5.6f);
                filter (freq, q, env, 0.001f, dec, sus, 0.2f);
                evolution (1, powerOf (r, 0.15f, 8.0f), true);
                curves ({ 0, 1, 3 }, 0.0f, 0.5f + 0.5f * U());
                // Bass sets its own tuning: A stays at 0 and only B is detuned, by up to 6 either
                // way.
                set ("tuneA", 0.0f);
                set ("tuneB", (float) pick (r, { 0, 0, 12, 7, -12 }));
                set ("fineB", 12.0f * U() - 6.0f);
                set ("octaveA", U() < 0.3f ? -2.0f : -1.0f);
                set ("octaveB", (float) pick (r, { -1, -1, -2, 0 }));
                // When this does not come up, mono and glide keep the defaults from the reset, and
                // the glide draw is not taken.
                if (U() < 0.6f)
                {
                    set ("mono", 1.0f);
                    set ("glide", powerOf (r, 0.02f, 6.0f));
                }
                if (U() < 0.25f)
                    set ("grit", 0.1f + 0.3f * U());
                set ("ampVelAmt", 0.5f);
                break;
            }
            case 2: // Lead
            {
                // Sustain can reach 1.0 here, the case where the clamp on sustain2 matters.
                envelope (0.1f, 5.0f, 0.7f, 0.3f, 0.3f, 3.333333f, 0.003f, 16.666666f);
                decayingFilter (0.2f, 4.0f, 0.1f, 0.4f, 0.8f, 2.2f, 1500.0f, 4.6666665f, 0.005f, 0.6f, 0.3f);
                const bool restart = U() < 0.5f;
                const float time = powerOf (r, 1.0f, 6.0f);
                evolution (pick (r, { 2, 0 }), time, restart);
                const float hi = 0.6f + 0.4f * U(), lo = 0.3f * U();
                curves ({ 0, 1, 2, 4, 6 }, lo, hi);
                tuning ((float) pick (r, { 0, 7, 12, -12, 0 }));
                if (U() < 0.7f)
                {
                    set ("mono", 1.0f);
                    set ("glide", powerOf (r, 0.03f, 6.666667f));
                }
                set ("pitchLFO", 0.08f + 0.17f * U());
                set ("pitchLFORate", 4.5f + 2.0f * U());
                break;
            }
            // Pluck and Arpeggio share this recipe. They differ in their candidate lists, their
            // effect amounts and the arpeggio settings at the end.
            case 3: // Pluck
            case 7: // Arpeggio
            {
                envelope (0.2f, 3.5f, 0.0f, 0.12f, 0.2f, 4.5f, 0.001f, 3.0f);
                decayingFilter (0.1f, 6.0f, 0.4f, 0.45f, 0.7f, 2.3f, 600.0f, 5.0f, 0.001f, 0.0f, 0.3f);
                evolution (1, powerOf (r, 0.2f, 7.5f), true);
                curves ({ 0, 1, 3, 5 }, 0.0f, 0.5f + 0.5f * U());
                tuning ((float) pick (r, { 0, 12, 7, 0, 19 }));
                set ("stereoWidth", 0.4f + 0.4f * U());
                break;
            }
            case 4: // Keys
            {
                envelope (0.3f, 3.333333f, 0.25f, 0.35f, 0.8f, 3.125f, 0.002f, 5.0f);
                decayingFilter (0.4f, 3.75f, 0.2f, 0.3f, 0.5f, 0.7f, 2000.0f, 4.0f, 0.002f, 0.3f, 0.5f);
                evolution (1, powerOf (r, 0.8f, 3.75f), true);
                curves ({ 0, 1, 3, 4 }, 0.0f, 0.4f + 0.5f * U());
                tuning ((float) pick (r, { 0, 12, 0, 7 }));
                break;
            }
            case 5: // Bell
            {
                // The last argument of 0 keeps the attack at 0.001.
                envelope (1.5f, 2.6666667f, 0.0f, 0.05f, 1.5f, 3.333333f, 0.001f, 0.0f);
                const float env = 0.2f * U(), q = 0.5f + 0.5f * U(), freq = powerOf (r, 5000.0f, 3.2f);
                filter (freq, q, env, 0.001f, 1.5f, 0.3f, 2.0f);
                const float time = powerOf (r, 2.0f, 4.0f);
                evolution (pick (r, { 2, 0, 1 }), time, true);
                curves ({ 0, 1, 2, 4 }, 0.0f, 0.5f + 0.5f * U());
                tuning ((float) pick (r, { 12, 19, 24, 7, 0 }));
                set ("stereoWidth", 0.5f + 0.4f * U());
                break;
            }
            // Only kind 6 gets here, since the kind has been brought into 0 to 7 above.
            default: // Evolving Texture
            {
                envelope (2.0f, 3.0f, 0.6f, 0.3f, 2.0f, 3.0f, 0.8f, 5.0f);
                const float att = powerOf (r, 1.0f, 4.0f), env = 0.3f * U(), q = 0.6f + 1.9f * U(),
                            freq = powerOf (r, 800.0f, 7.5f);
                filter (freq, q, env, att, 3.0f, 0.6f, 3.0f);
                const float time = powerOf (r, 8.0f, 5.0f);
                evolution (pick (r, { 2, 0, 4 }), time, false);
                curves ({ 2, 4, 6, 6, 5 }, 0.0f, 1.0f);
                tuning ((float) pick (r, { 0, 7, 12, -12, 5 }));
                // evoModeB is drawn only inside this block, so B leaves its default mode only when
                // A does.
                if (U() < 0.3f)
                {
                    set ("evoMode", 1.0f);
                    set ("evoModeB", U() < 0.5f ? 1.0f : 0.0f);
                }
                if (U() < 0.4f)
                    set ("jumpProb", 0.02f + 0.18f * U());
                set ("posLFODepth", 0.1f + 0.3f * U());
                set ("posLFORate", powerOf (r, 0.03f, 10.0f));
                set ("filterLFODep", 0.1f + 0.3f * U());
                set ("lfoSpeed", powerOf (r, 0.05f, 10.0f));
                // The signs are fixed, so A and B stay at least 0.4 apart.
                set ("panA", -(0.2f + 0.5f * U()));
                set ("panB", 0.2f + 0.5f * U());
                set ("spread", 5.0f + 15.0f * U());
                set ("stereoWidth", 0.7f + 0.3f * U());
                break;
            }
        }
        // Has to follow the switch, because it replaces the pans a recipe may have set. The
        // recipe's own pan draws are still used up.
        if (e >= 1)
        {
            set ("panA", 1.2f * U() - 0.6f);
            set ("panB", 1.2f * U() - 0.6f);
        }
    }

    const int fx = pickFrom (r, effectCandidates (kind));
    float mix = 0.0f, rev = 0.0f;
    // Mix and reverb are drawn here but set further down, after the optional gain draw. Setting
    // them earlier is harmless; drawing them later is not.
    switch (kind)
    {
        case 0: mix = 0.25f + 0.25f * U(); rev = 0.3f + 0.25f * U(); break;
        case 1: mix = 0.3f * U(); rev = 0.12f * U(); break;
        case 2: mix = 0.2f + 0.25f * U(); rev = 0.1f + 0.2f * U(); break;
        case 3: mix = 0.2f + 0.2f * U(); rev = 0.15f + 0.2f * U(); break;
        case 4: mix = 0.25f + 0.25f * U(); rev = 0.15f + 0.15f * U(); break;
        case 5: mix = 0.3f + 0.2f * U(); rev = 0.3f + 0.2f * U(); break;
        case 6: mix = 0.3f + 0.3f * U(); rev = 0.4f + 0.3f * U(); break;
        default: mix = 0.25f + 0.2f * U(); rev = 0.15f + 0.15f * U(); break;
    }
    if (kind == 3 || kind == 5 || kind == 7)
        set ("gain", 0.85f + 0.1f * U());
    set ("fxAlgo", (float) fx);
    set ("fxVariation", 0.2f + 0.5f * U());
    set ("fxMix", mix);
    set ("revAmount", rev);
    // Pad and Evolving Texture choose among three variations, the other kinds among 0 to 7.
    set ("revVariation", (float) (kind == 0 || kind == 6 ? pick (r, { 1, 7, 0 }) : r.nextInt (8)));
    if (kind == 7)
    {
        set ("arpOn", 1.0f);
        // Modes 0 and 2 each hold two of the six places; 3 and 4 hold one.
        set ("arpMode", (float) pick (r, { 0, 0, 2, 2, 3, 4 }));
        set ("arpRange", (float) pick (r, { 1, 1, 2, 0 }));
        set ("arpRate", (float) pick (r, { 6, 8, 8, 7 }));
        set ("arpGate", 0.3f + 0.4f * U());
    }
    setEditSound (0);

    // Only the low 16 bits of the seed are shown: 0x12345 gives 0x2345, or 9029. Seeds that differ
    // higher up share a name. The kind is the drawn one, never "Surprise Me".
    const auto rolled = "Random " + presetKindName (kind) + " " + juce::String ((int) (seed & 0xffffu));
    presetName = rolled;
    // The note about failed waves goes to the caller only; presetName stays without it. A full
    // roll makes two waves per Sound.
    name = made < 2 * d ? rolled + " (some waves failed)" : rolled;
    return made > 0;
}

namespace
{
// The system's random preset module and patch generators roll Quillon
// presets through this record, always with an odd seed.
brimvale::plugins::randompreset::Generator makeQuillonGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = "quillon";
    g.displayName = "Quillon";
    g.lists = [] {
        brimvale::plugins::randompreset::Lists lists;
        // Runs to 8 inclusive, so that the default kind set below has an entry.
        for (int kind = 0; kind <= 8; ++kind)
            lists.kinds.add (presetKindName (kind));
        lists.defaultKind = 8;
        return lists;
    };
    // The two unnamed numbers are ignored. Setting the lowest bit keeps the seed from being zero,
    // which would make the roll choose its own; seeds 42 and 43 therefore roll alike.
    g.roll = [] (juce::AudioProcessor& processor, int kind, int, int, unsigned int seed) -> juce::String {
        auto* quillon = dynamic_cast<QuillonAudioProcessor*> (&processor);
        juce::String name;
        // An empty result means the processor is of another type or no wave could be made.
        if (quillon == nullptr || ! quillon->rollRandomPreset (kind, (std::uint64_t) seed | 1u, name))
            return {};
        // The processor's own name comes first, so the failure note is returned only if that name
        // is empty.
        const auto presetName = quillon->getPresetName();
        return presetName.isNotEmpty() ? presetName : name;
    };
    g.extension = "quillon";
    g.save = [] (juce::AudioProcessor& processor, const juce::String& presetName, juce::MemoryBlock& out) {
        auto* quillon = dynamic_cast<QuillonAudioProcessor*> (&processor);
        if (quillon == nullptr)
            return false;
        // No name keeps the one the preset has.
        if (presetName.isNotEmpty())
            quillon->setPresetName (presetName);
        return brimvale::plugins::randompreset::saveViaTemporaryFile (
            "quillon", [quillon] (const juce::File& f) { return quillon->savePresetFile (f); }, out);
    };
    return g;
}

// The variable exists for its initialiser, which registers the generator during static
// initialisation.
const bool quillonGeneratorRegistered = brimvale::plugins::randompreset::registerGenerator (makeQuillonGenerator());
} // namespace
} // namespace brvl_quillon
