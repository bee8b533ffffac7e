// The sound generator's recipes: one per sound type (some shared by a family
// of types), written from a small set of pieces, and the genre accent that
// runs after each. Every draw comes from the context's generator, in the
// order written here.

#include "hosted/stormhold/engine/GeneratorRecipes.h"

#include "hosted/stormhold/engine/FactorySounds.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold::recipe
{
namespace
{
// Option indices the recipes name.
namespace mode
{
// These numbers go into the patch unchanged, so renumbering one alters what the recipes produce
// without any compile error.
constexpr int spectrum = 0, bendPlus = 1, bendBoth = 2, bendMinus = 3, formant = 4;
}
namespace filter
{
// The same numbers as `filtertype` in the voice filter. Type 3, the four-pole high-pass, has no
// name here because no recipe picks it.
constexpr int none = 0, lp4 = 1, lp2 = 2, hp2 = 4, allpass = 5, doubleNotch = 6, bandpass = 7, bandreject = 8,
              scream = 9, daft = 10, comb = 11, acid = 12;
}
namespace insert
{
// The types match the cases of `prepareInsert`. The line below holds positions, which go into
// `insertPosition` and are not types.
constexpr int none = 0, sampleHold = 2, bitcrusher = 3, freqShifter = 4, sineShaper = 6, parabolic = 7, clipper = 8;
constexpr int postF1 = 3, preAmp = 7;
} // namespace insert
namespace fx
{
// The order counts as well as the values: `addColourEffect` tells the tube types from the others
// by comparing with `dimension`.
constexpr int none = 0, reverb = 1, reverbSmall = 2, flangerPlus = 3, flangerMinus = 5, chorus = 7, ensemble = 9,
              phaser = 10, phaserMono = 11, delaySync = 12, delayShort = 13, dimension = 14, classicTube = 15,
              tubeTube = 16, brightTube = 17;
}

// Modulation sources count from 0, while `envelope` and `envKnob` count envelopes from 1: the
// envelope written with number 1 is routed as `env1`, which is 0. mod5 to mod8 are the sources of
// modulator pages 0 to 3 in `setLfo` and `setStepper`.
constexpr int env1 = 0, env2 = 1, env3 = 2;
constexpr int mod5 = 4, mod6 = 5, mod7 = 6, mod8 = 7;
constexpr int keyTracking = source::keyTracking, velocity = source::velocity, aftertouch = source::aftertouch;

const std::vector<int>& digitalList()
{
    static const std::vector<int> slots { 9,  10, 11, 12, 13, 56, 57, 60, 61, 63, 64, 65, 66, 67,
                                          68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80 };
    return slots;
}

// Built on first use and kept; it covers slots 28 to 49, both included, 22 in total.
const std::vector<int>& driveList()
{
    static const std::vector<int> slots = [] {
        std::vector<int> s;
        for (int i = 28; i <= 49; ++i)
            s.push_back (i);
        return s;
    }();
    return slots;
}

// Inverse of `filterCutoffHz` with one rounded base for all types. 500 Hz gives log2 (500 / 1045)
// / 10 + 0.5, about 0.394; a type whose base is 1052 Hz then lands at about 503 Hz. One octave is
// 0.1 of the knob.
float cutoffKnob (float hz) { return (float) (std::log2 (hz / 1045.0) / 10.0 + 0.5); }
// The knob covers 128 semitones with 0.5 as no transposition: -12 gives 0.40625. One semitone is 1
// / 128, which helps when reading the pitch route depths further down.
float pitchKnob (float semitones) { return semitones / 128.0f + 0.5f; }

int oscKnob (int osc, int part) { return knob::oscBase + knob::oscStride * (osc - 1) + part; }
// The knobs of one envelope parameter lie side by side for the four envelopes, so number 4 is
// `first` + 3.
int envKnob (int first, int env) { return first + env - 1; }

void set (const RecipeContext& c, int index, float value) { c.p().knobs[(size_t) index] = value; }
float get (const RecipeContext& c, int index) { return c.p().knobs[(size_t) index]; }

// `slot` counts from 1.
void route (const RecipeContext& c, int knobIndex, int slot, int source, float depth)
{
    // Replaces whatever the slot held. Two routes to one knob therefore need different slots, and
    // the recipes that use several sources on the cutoff give out slots 1, 2 and 3 by hand.
    c.p().mods[(size_t) knobIndex].slots[(size_t) (slot - 1)] = { source, depth };
}

// Also sets the macro to 0, so a patch starts at the sound the recipe wrote and the macro moves
// away from it. A recipe that wants another start value must set it after this call, as
// `dubTechnoChord` does.
void macro (const RecipeContext& c, int n, const char* name)
{
    c.p().macroNames[(size_t) (n - 1)] = name;
    set (c, knob::macro1 + n - 1, 0.0f);
}

void macroRoute (const RecipeContext& c, int n, int knobIndex, int slot, float depth)
{
    route (c, knobIndex, slot, source::macro1 + n - 1, depth);
}

// Switches the three oscillators off and puts their knobs in a known state, so a recipe that skips
// its optional third oscillator leaves nothing of an earlier patch sounding. It has to come before
// the `oscillator` calls, since it would undo them.
void oscillatorReset (const RecipeContext& c)
{
    for (int o = 1; o <= 3; ++o)
    {
        c.p().oscWavetable[(size_t) (o - 1)] = 2;
        c.p().oscMode[(size_t) (o - 1)] = mode::spectrum;
        c.p().oscOn[(size_t) (o - 1)] = false;
        set (c, oscKnob (o, knob::oscPitch), 0.5f);
        set (c, oscKnob (o, knob::oscPosition), 0.0f);
        set (c, oscKnob (o, knob::oscIntensity), 1.0f);
        set (c, oscKnob (o, knob::oscAmp), 0.0f);
        set (c, oscKnob (o, knob::oscRouting), 1.0f);
    }
}

void filterDefaults (const RecipeContext& c, bool bandwidthGiven = false)
{
    if (! bandwidthGiven)
        set (c, knob::filter1Cutoff + 1, 0.5f);
    set (c, knob::filterMix, 1.0f);
    set (c, knob::noiseRouting, 1.0f);
    set (c, knob::feedbackRouting, 1.0f);
}

// The defaults are a plain oscillator with zero level, so a recipe must set `amp` to be heard.
// With `setRouting` false the routing knob keeps the value it had.
struct Osc
{
    int slot = 2, mode = mode::spectrum;
    float pitch = 0.0f, position = 0.0f, intensity = 1.0f, amp = 0.0f, routing = 1.0f;
    bool setRouting = true;
};

void oscillator (const RecipeContext& c, int o, const Osc& s)
{
    const auto i = (size_t) (o - 1);
    c.p().oscWavetable[i] = s.slot;
    c.p().oscMode[i] = s.mode;
    c.p().oscOn[i] = true;
    set (c, oscKnob (o, knob::oscPitch), pitchKnob (s.pitch));
    set (c, oscKnob (o, knob::oscPosition), s.position);
    set (c, oscKnob (o, knob::oscIntensity), s.intensity);
    set (c, oscKnob (o, knob::oscAmp), s.amp);
    if (s.setRouting)
        set (c, oscKnob (o, knob::oscRouting), s.routing);
}

// Leaves the bandwidth alone. Many callers pass resonance 0 and write the drawn resonance in a
// statement of its own, which fixes the order of the draws: type, cutoff, then resonance.
void filter1 (const RecipeContext& c, int type, float hz, float resonance)
{
    c.p().filterType[0] = type;
    set (c, knob::filter1Cutoff, cutoffKnob (hz));
    set (c, knob::filter1Cutoff + 2, resonance);
}

// Sets five knobs of one envelope, the attack level to its full 1. Loop, morph, velocity and
// sustain settings stay as they were.
void envelope (const RecipeContext& c, int env, float attack, float decay, float level, float release)
{
    set (c, envKnob (knob::envAttack, env), attack);
    set (c, envKnob (knob::envDecay, env), decay);
    set (c, envKnob (knob::envDecayLevel, env), level);
    set (c, envKnob (knob::envRelease, env), release);
    set (c, envKnob (knob::envAttackLevel, env), 1.0f);
}

// `slot` counts from 0 here, unlike in `route`. k2 to k4 go to the three knobs after the wet knob,
// whose meaning depends on the effect type. Sync times are not touched, so `fxSync` can be written
// before or after.
void effect (const RecipeContext& c, int slot, int type, float wet, float k2, float k3, float k4)
{
    c.p().fxType[(size_t) slot] = type;
    const int base = slot == 0 ? knob::fx1DryWet : knob::fx2DryWet;
    set (c, base, wet);
    set (c, base + 1, k2);
    set (c, base + 2, k3);
    set (c, base + 3, k4);
}

// Writes envelope 1 and routes it to cutoff slot 1, so callers put velocity and macros on slots 2
// and 3. The depth comes first in the parameter list but is drawn last, after attack, decay, level
// and release.
void setFilterEnvelope (const RecipeContext& c, float depthLo, float depthHi, float decayLo, float decayHi,
                        float levelLo, float levelHi, float attackHi)
{
    auto& r = c.r();
    set (c, envKnob (knob::envAttack, 1), r.range (0.0f, attackHi));
    set (c, envKnob (knob::envDecay, 1), r.range (decayLo, decayHi));
    set (c, envKnob (knob::envDecayLevel, 1), r.range (levelLo, levelHi));
    set (c, envKnob (knob::envRelease, 1), r.range (0.25f, 0.45f));
    set (c, envKnob (knob::envAttackLevel, 1), 1.0f);
    route (c, knob::filter1Cutoff, 1, env1, r.range (depthLo, depthHi));
}

// Writes the amp envelope too, so a recipe that wants its own has to set it after this call. The
// glide amount is drawn only when the first chance succeeds; otherwise glide is 0.
void makeMonoVoice (const RecipeContext& c)
{
    auto& r = c.r();
    c.p().voiceMode = 1;
    set (c, knob::glide, r.chance (0.6f) ? r.range (0.1f, 0.35f) : 0.0f);
    c.p().trigger = r.chance (0.7f) ? 1 : 0;
    setAmpEnvelope (c, 0.0f, 0.05f, 0.4f, 0.6f, 0.85f, 1.0f, 0.1f, 0.25f);
}

void addInsertDrive (const RecipeContext& c, float lo, float hi)
{
    auto& r = c.r();
    // Genre 9 is Industrial. It lifts the bitcrusher from 0.7 of 11.1 in weight to 3 of 14.5, from
    // about 6 to about 21 percent, and the frequency shifter from about 4 to about 10 percent.
    const bool industrial = c.genre == 9;
    c.p().insertType[0] = r.weighted<int> ({ { insert::parabolic, 4.0f },
                                              { insert::sineShaper, 4.0f },
                                              { insert::clipper, 2.0f },
                                              { insert::bitcrusher, industrial ? 3.0f : 0.7f },
                                              { insert::freqShifter, industrial ? 1.5f : 0.4f } });
    c.p().insertPosition[0] = insert::postF1;
    set (c, knob::insert1Knob1, r.range (0.5f, 1.0f));
    // `lo` and `hi` bound the insert's dry/wet mix; the amount of distortion comes from the first
    // knob above.
    set (c, knob::insert1Knob1 + 1, r.range (lo, hi));
}

void addColourEffect (const RecipeContext& c, int slot)
{
    auto& r = c.r();
    const int type = r.weighted<int> ({ { fx::dimension, 3.0f },
                                        { fx::chorus, 2.0f },
                                        { fx::ensemble, 2.0f },
                                        { fx::classicTube, 2.0f },
                                        { fx::brightTube, 1.0f },
                                        { fx::tubeTube, 1.0f },
                                        { fx::phaser, 1.0f } });
    // The tube types are numbered above `dimension` and get a wet range of 0.3 to 0.6; the other
    // types get 0.25 to 0.5.
    const float w = type > fx::dimension ? 0.3f : 0.25f;
    // Draws are made one per declarator because C++ leaves the order in which call arguments are
    // evaluated open. Written inside the `effect` call, the same seed could give different sounds
    // from different compilers. The small blocks with local values in the recipes below exist for
    // the same reason.
    const float wet = r.range (w, 2.0f * w), k2 = r.range (0.3f, 0.7f), k3 = r.range (0.3f, 0.6f),
                k4 = r.range (0.3f, 0.6f);
    effect (c, slot, type, wet, k2, k3, k4);
}

// Fills the second effect, index 1, with a synced delay in 55 percent of cases and a reverb
// otherwise. Techno (4) and Industrial (9) get 0.6 of the wet amount. Recipes that call it leave
// that effect free and let their "Space" macro point at it.
void addSpaceEffect (const RecipeContext& c, float lo, float hi)
{
    auto& r = c.r();
    const float s = c.genre == 4 || c.genre == 9 ? 0.6f : 1.0f;
    if (r.chance (0.55f))
    {
        const float wet = r.range (lo, hi) * s, k2 = r.range (0.35f, 0.6f), k3 = r.range (0.3f, 0.6f);
        effect (c, 1, fx::delayShort, wet, k2, k3, 0.5f);
        // The second chance is asked only when the first fails, so the three timings come up in
        // about 50, 25 and 25 percent of the delays.
        if (r.chance (0.5f))
            c.p().fxSync[1] = { 3, 16, 3, 16 };
        else if (r.chance (0.5f))
            c.p().fxSync[1] = { 1, 8, 3, 16 };
        else
            c.p().fxSync[1] = { 1, 4, 1, 4 };
    }
    else
    {
        const int type = r.chance (0.7f) ? fx::reverb : fx::reverbSmall;
        const float wet = r.range (lo, hi) * s;
        // Ambient, genre 8, may draw up to 0.95 here instead of 0.8.
        const float k2 = c.genre == 8 ? r.range (0.45f, 0.95f) : r.range (0.45f, 0.8f);
        const float k3 = r.range (0.4f, 0.6f), k4 = r.range (0.35f, 0.7f);
        effect (c, 1, type, wet, k2, k3, k4);
    }
}

// Spreads three unison voices as a chord instead of a detune: 0.292 of the 24-semitone range is
// about 7 semitones. It writes the same range and spread fields as `addUnison`, so a recipe uses
// one or the other; the later call would win.
void chordUnison (const RecipeContext& c)
{
    auto& p = c.p();
    p.unison = 3;
    p.uniPitchOn = true;
    set (c, knob::unisonPitchSpread, 0.292f);
    p.uniPanOn = true;
    set (c, knob::unisonPanSpread, 0.8f);
    p.uniChordSpread = true;
    p.uniPitchRangeMax = 24.0f;
    p.uniPitchRangeMin = 0.0f;
}

// Envelope 2 jumps to its top and decays to 0, so the first oscillator starts away from its pitch
// and settles on it. Takes slot 1 of that oscillator's pitch, which leaves slot 2 for a macro.
void envTwoPitchDrop (const RecipeContext& c, float decayLo, float decayHi, float depthLo, float depthHi)
{
    auto& r = c.r();
    const float decay = r.range (decayLo, decayHi);
    envelope (c, 2, 0.0f, decay, 0.0f, 0.2f);
    route (c, oscKnob (1, knob::oscPitch), 1, env2, r.range (depthLo, depthHi));
}
} // namespace

//==============================================================================
int pickAnalogTable (GeneratorRandom& r)
{
    // The weights add up to 17, so slot 2 comes up in about 35 percent of the draws.
    return r.weighted<int> ({ { 2, 6.0f }, { 3, 2.0f }, { 4, 2.0f }, { 5, 3.0f }, { 6, 2.0f }, { 7, 1.0f }, { 8, 1.0f } });
}

int pickSoftTable (GeneratorRandom& r)
{
    return r.weighted<int> ({ { 5, 3.0f }, { 6, 3.0f }, { 4, 2.0f }, { 2, 2.0f }, { 16, 1.0f }, { 24, 1.0f } });
}

// Both ends can come up: `uniform` includes its upper bound, as the lookup of eight chord shapes
// with 0 to 7 relies on.
int pickHarmonicTable (GeneratorRandom& r) { return r.uniform (14, 25); }

int pickDirtyTable (GeneratorRandom& r)
{
    return r.pick ({ 34, 35, 36, 39, 40, 43, 47, 49, 51, 52, 53, 60, 61, 64, 65, 73, 74, 78 });
}

int pickVocalTable (GeneratorRandom& r) { return r.pick ({ 51, 52, 53, 54, 55, 58, 59 }); }
int pickChordTable (GeneratorRandom& r) { return r.pick ({ 81, 82, 83, 84 }); }

int pickBrightTable (GeneratorRandom& r)
{
    return r.weighted<int> ({ { 2, 4.0f }, { 7, 3.0f }, { 8, 3.0f }, { 0, 2.0f }, { 3, 2.0f }, { 69, 1.0f }, { 72, 1.0f } });
}

// The pairs are attack (a, b), decay (cLo, cHi), level (e, f) and release (g, h), all for envelope
// 4. Equal bounds give a fixed value.
float setAmpEnvelope (const RecipeContext& c, float a, float b, float cLo, float cHi, float e, float f, float g, float h)
{
    auto& r = c.r();
    const float attack = r.range (a, b);
    // Level and release go in as 0 and are overwritten by the next two lines, which keeps one draw
    // per statement in the order attack, decay, level, release.
    envelope (c, 4, attack, r.range (cLo, cHi), 0.0f, 0.0f);
    set (c, envKnob (knob::envDecayLevel, 4), r.range (e, f));
    set (c, envKnob (knob::envRelease, 4), r.range (g, h));
    return attack;
}

// Detunes 2 to `maxVoices` voices inside half a semitone. A limit below 3 gives two voices without
// a draw. A spread of 0 switches the pitch part off while panning stays on.
void addUnison (const RecipeContext& c, int maxVoices, float lo, float hi)
{
    auto& r = c.r();
    auto& p = c.p();
    p.unison = maxVoices < 3 ? 2 : r.uniform (2, maxVoices);
    const float spread = r.range (lo, hi);
    set (c, knob::unisonPitchSpread, spread);
    p.uniPitchOn = spread > 0.0f;
    set (c, knob::unisonPanSpread, r.range (0.7f, 1.0f));
    p.uniPanOn = true;
    p.uniPitchRangeMax = 0.5f;
    p.uniPitchRangeMin = 0.0f;
}

// Claims fixed modulation slots: cutoff 3, resonance 2, the wet knob 1 and the amp attack 1. A
// recipe that calls this keeps them free or rewrites them afterwards. `fxSlot` is the index of the
// effect that "Space" controls; -1 skips macro 3, which the bass recipes then fill themselves.
void addStandardMacros (const RecipeContext& c, int fxSlot)
{
    auto& r = c.r();
    macro (c, 1, "Cutoff");
    macroRoute (c, 1, knob::filter1Cutoff, 3, r.range (0.25f, 0.4f));
    macro (c, 2, "Reso");
    macroRoute (c, 2, knob::filter1Cutoff + 2, 2, r.range (0.2f, 0.35f));
    if (fxSlot >= 0)
    {
        macro (c, 3, "Space");
        macroRoute (c, 3, fxSlot == 0 ? knob::fx1DryWet : knob::fx2DryWet, 1, r.range (0.3f, 0.5f));
    }
    macro (c, 4, "Attack");
    macroRoute (c, 4, envKnob (knob::envAttack, 4), 1, 0.45f);
}

// Works on the finished patch, so it can read what the recipe chose and fill just the free places.
// House, Techno, Hip Hop, Ambient, Industrial and Synthwave have an accent; the other genres leave
// the patch as it is.
void applyGenreAccent (const RecipeContext& c, int type)
{
    auto& r = c.r();
    auto& p = c.p();
    switch (c.genre)
    {
        case 3:
            // Chord pad, keys, organ and stab. Just the type and the wet amount change; the other
            // three knobs keep the values of the effect the recipe had put there.
            if (type == 19 || type == 22 || type == 23 || type == 29)
            {
                p.fxType[1] = fx::reverbSmall;
                set (c, knob::fx2DryWet, r.range (0.15f, 0.3f));
            }
            break;
        case 4:
            // The chance is asked before the insert is checked, so the generator moves on by the
            // same amount whether or not the second insert is free. Swapping the two conditions
            // would change the draws that follow.
            if (r.chance (0.5f) && p.insertType[1] == insert::none)
            {
                p.insertType[1] = insert::clipper;
                p.insertPosition[1] = insert::preAmp;
                set (c, knob::insert2Knob1, 0.7f);
                set (c, knob::insert2Knob1 + 1, r.range (0.2f, 0.4f));
            }
            break;
        case 7:
        {
            const float lower = r.range (0.03f, 0.08f);
            // One knob unit is ten octaves, so this darkens the filter by 0.3 to 0.8 octaves; the
            // limit keeps the knob from going below 0.
            set (c, knob::filter1Cutoff, std::max (0.0f, get (c, knob::filter1Cutoff) - lower));
            // With the first effect empty the tube goes in without asking the chance; an existing
            // effect is replaced half the time.
            if (p.fxType[0] == fx::none || r.chance (0.5f))
                effect (c, 0, fx::tubeTube, r.range (0.25f, 0.4f), 0.4f, 0.5f, 0.5f);
            break;
        }
        case 8:
        {
            // Types 14 to 21 are the pads, which draw a long release of their own. For the rest
            // this is a floor, not a new value: with a drawn floor of 0.55 a release of 0.2
            // becomes 0.55 and one of 0.6 stays.
            if (type < 14 || type > 21)
            {
                const float least = r.range (0.5f, 0.65f);
                const int release = envKnob (knob::envRelease, 4);
                set (c, release, std::max (get (c, release), least));
            }
            const float wet = r.range (0.4f, 0.6f), k2 = r.range (0.85f, 1.0f);
            effect (c, 1, fx::reverb, wet, k2, 0.5f, 0.6f);
            break;
        }
        case 9:
            // Fills the second insert only when the recipe left it empty, so the sine shaper that
            // `growlBass` may put there survives.
            if (p.insertType[1] == insert::none)
            {
                p.insertType[1] = r.pick ({ insert::bitcrusher, insert::sampleHold, insert::freqShifter });
                p.insertPosition[1] = insert::preAmp;
                set (c, knob::insert2Knob1, r.range (0.4f, 0.8f));
                set (c, knob::insert2Knob1 + 1, r.range (0.3f, 0.6f));
            }
            // A second filter set by the recipe, such as the low-pass of `growlBass`, is kept.
            // When the comb goes in, the filter mix moves from the usual 1 to 0.7.
            if (r.chance (0.4f) && p.filterType[1] == filter::none)
            {
                p.filterType[1] = filter::comb;
                set (c, knob::filter2Cutoff, cutoffKnob (r.range (300.0f, 1500.0f)));
                set (c, knob::filter2Cutoff + 2, r.range (0.3f, 0.6f));
                set (c, knob::filterMix, 0.7f);
            }
            break;
        case 10:
            for (size_t o = 0; o < 3; ++o)
                if (p.oscOn[o] && p.oscWavetable[o] > 8 && r.chance (0.6f))
                    p.oscWavetable[o] = r.pick ({ 0, 2, 7 });
            // Leads start with a vibrato depth of 0; this gives types 7 to 13 a slight constant
            // one.
            if (type >= 7 && type <= 13)
                set (c, knob::vibratoDepth, 0.04f);
            effect (c, 0, fx::ensemble, r.range (0.35f, 0.5f), 0.5f, 0.5f, 0.5f);
            break;
        default:
            break;
    }
}

//==============================================================================
void subBass (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    // Listing 6 twice makes it come up in two of three cases.
    oscillator (c, 1, { r.pick ({ 5, 6, 6 }), mode::spectrum, -12.0f, 0.0f, 1.0f, 1.0f });
    if (r.chance (0.45f))
    {
        Osc o;
        o.pitch = (float) r.pick ({ 0, -12 });
        o.slot = pickSoftTable (r);
        o.amp = r.range (0.15f, 0.35f);
        o.position = r.range (0.1f, 0.6f);
        oscillator (c, 2, o);
    }
    {
        // The type and the cutoff each take a draw, so they are fixed in locals before the call.
        const auto type = r.chance (0.6f) ? filter::lp4 : filter::lp2;
        const auto cutoff = r.range (180.0f, 600.0f);
        filter1 (c, type, cutoff, 0.0f);
    }
    set (c, knob::filter1Cutoff + 2, r.range (0.0f, 0.2f));
    filterDefaults (c);
    makeMonoVoice (c);
    if (r.chance (0.5f))
        addInsertDrive (c, 0.1f, 0.35f);
    // For genre 7 the chance is skipped and the pitch drop is certain; the other genres get it in
    // 35 percent of cases. The depth stays small, against 0.25 to 0.4 for the drum in
    // `percussive`.
    if (c.genre == 7 || r.chance (0.35f))
        envTwoPitchDrop (c, 0.3f, 0.45f, 0.05f, 0.15f);
    if (r.chance (0.5f))
    {
        const auto type = r.pick ({ fx::brightTube, fx::classicTube, fx::tubeTube });
        const auto amount = r.range (0.2f, 0.45f);
        const auto mix = r.range (0.3f, 0.6f);
        effect (c, 0, type, amount, mix, 0.5f, 0.5f);
    }
    macro (c, 1, "Drive");
    macroRoute (c, 1, knob::insert1Knob1 + 1, 1, 0.4f);
    macro (c, 2, "Harmonics");
    macroRoute (c, 2, oscKnob (2, knob::oscAmp), 1, 0.4f);
    macro (c, 3, "Tone");
    // Slot 1 of the cutoff stays empty here, as this recipe routes no filter envelope.
    macroRoute (c, 3, knob::filter1Cutoff, 2, 0.3f);
    macro (c, 4, "Glide");
    macroRoute (c, 4, knob::glide, 1, 0.4f);
}

// Three layers: a main oscillator an octave down, a slightly detuned second one, and in 40 percent
// of cases a plain one two octaves down. Envelope 1 sweeps the filter and velocity opens it
// further.
void analogBass (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    {
        Osc o;
        o.slot = r.chance (0.3f) ? 0 : pickAnalogTable (r);
        o.pitch = -12.0f;
        o.position = r.range (0.5f, 1.0f);
        o.amp = 1.0f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        const float interval = (float) r.pick ({ -12, -24, 0 }); // drawn before the offset
        // The small random offset keeps the second oscillator from locking to the first, so the
        // two beat slowly even on the same interval.
        o.pitch = interval + r.range (-0.12f, 0.12f);
        o.slot = pickAnalogTable (r);
        o.amp = r.range (0.35f, 0.7f);
        o.position = r.unit();
        oscillator (c, 2, o);
    }
    if (r.chance (0.4f))
    {
        Osc o;
        o.slot = r.pick ({ 5, 6 });
        o.pitch = -24.0f;
        o.amp = r.range (0.3f, 0.6f);
        oscillator (c, 3, o);
    }
    const int type = r.weighted<int> ({ { filter::lp4, 5.0f }, { filter::lp2, 2.0f }, { filter::daft, 2.0f }, { filter::acid, 1.0f } });
    filter1 (c, type, r.range (200.0f, 700.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.1f, 0.45f));
    filterDefaults (c);
    setFilterEnvelope (c, 0.2f, 0.45f, 0.4f, 0.6f, 0.0f, 0.2f, 0.02f);
    route (c, knob::filter1Cutoff, 2, velocity, r.range (0.05f, 0.15f));
    makeMonoVoice (c);
    if (r.chance (0.5f))
        addInsertDrive (c, 0.15f, 0.45f);
    addColourEffect (c, 0);
    // -1 leaves macro 3 unnamed, and the lines below take it for the envelope.
    addStandardMacros (c, -1);
    // The three cutoff slots already hold the envelope, velocity and "Cutoff":
    // "Env Depth" holds the envelope's level up instead, which deepens the
    // sweep it keeps while the note sustains.
    macro (c, 3, "Env Depth");
    macroRoute (c, 3, envKnob (knob::envDecayLevel, 1), 1, 0.2f);
}

// A drawn digital or drive table carries the tone while the second oscillator, from slot 5 or 6,
// holds the same octave under it. An LFO moves the table position and macro 3 shifts it by hand.
void digitalBass (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    {
        Osc o;
        o.slot = r.chance (0.5f) ? r.pick (digitalList()) : r.pick (driveList());
        o.mode = r.weighted<int> ({ { mode::spectrum, 5.0f }, { mode::bendBoth, 3.0f }, { mode::formant, 1.0f } });
        o.pitch = -12.0f;
        o.position = r.unit();
        o.intensity = r.range (0.4f, 1.0f);
        o.amp = 1.0f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.slot = r.pick ({ 5, 6 });
        o.pitch = -12.0f;
        o.amp = r.range (0.3f, 0.6f);
        oscillator (c, 2, o);
    }
    const int type = r.weighted<int> ({ { filter::lp4, 4.0f },
                                        { filter::bandpass, 2.0f },
                                        { filter::scream, 2.0f },
                                        { filter::daft, 1.0f },
                                        { filter::comb, 1.0f } });
    filter1 (c, type, r.range (300.0f, 1400.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.15f, 0.45f));
    set (c, knob::filter1Cutoff + 1, r.range (0.3f, 0.7f));
    // true, because the line above has just written the bandwidth.
    filterDefaults (c, true);
    setFilterEnvelope (c, 0.1f, 0.3f, 0.45f, 0.6f, 0.2f, 0.6f, 0.02f);
    // Rates of 0.2 to 0.45 are about 0.8 to 3.3 Hz by `lfoRateKnob`. Page 0 is the source `mod5`
    // routed on the next line.
    setLfo (c.p(), 0, r.range (0.2f, 0.45f), 3, 0, 1.0f);
    route (c, oscKnob (1, knob::oscPosition), 1, mod5, r.range (0.1f, 0.3f));
    makeMonoVoice (c);
    addInsertDrive (c, 0.2f, 0.5f);
    {
        const auto type = r.pick ({ fx::brightTube, fx::tubeTube, fx::dimension });
        const auto amount = r.range (0.25f, 0.5f);
        const auto mix = r.range (0.3f, 0.6f);
        effect (c, 0, type, amount, mix, 0.5f, 0.5f);
    }
    addStandardMacros (c, -1);
    macro (c, 3, "Timbre");
    // Slot 2, as the LFO holds slot 1 of this knob.
    macroRoute (c, 3, oscKnob (1, knob::oscPosition), 2, 0.5f);
}

// One recipe for two sounds: `wobble` deepens the LFO routes and raises the LFO amount, while the
// rest is drawn alike. The LFO is synced to the tempo and moves table position, cutoff and
// sometimes intensity together, so they breathe in step.
void growlBass (const RecipeContext& c, bool wobble)
{
    auto& r = c.r();
    auto& p = c.p();
    oscillatorReset (c);
    // Kept outside a block because the second oscillator reuses its slot half the time.
    Osc first;
    first.slot = pickDirtyTable (r);
    first.mode = r.weighted<int> ({ { mode::spectrum, 3.0f }, { mode::bendBoth, 3.0f }, { mode::formant, 2.0f }, { mode::bendMinus, 1.0f } });
    first.pitch = -12.0f;
    first.position = r.range (0.0f, 0.6f);
    first.intensity = r.range (0.3f, 0.8f);
    first.amp = 1.0f;
    oscillator (c, 1, first);
    {
        Osc o;
        const float interval = (float) r.pick ({ -12, 0 }); // drawn before the offset
        o.pitch = interval + r.range (-0.1f, 0.1f);
        o.slot = r.chance (0.5f) ? first.slot : pickDirtyTable (r);
        o.amp = r.range (0.4f, 0.8f);
        o.position = r.range (0.2f, 0.9f);
        oscillator (c, 2, o);
    }
    {
        Osc o;
        o.slot = r.pick ({ 5, 6 });
        o.pitch = -24.0f;
        o.amp = r.range (0.4f, 0.7f);
        // The routing is left out here because the three routing knobs are written together
        // further down, with this oscillator at the opposite end from the other two.
        o.setRouting = false;
        oscillator (c, 3, o);
    }
    const int type = r.weighted<int> ({ { filter::scream, 4.0f },
                                        { filter::bandpass, 3.0f },
                                        { filter::lp4, 2.0f },
                                        { filter::comb, 1.0f },
                                        { filter::daft, 1.0f } });
    filter1 (c, type, r.range (500.0f, 1600.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.2f, 0.45f));
    set (c, knob::filter1Cutoff + 1, r.range (0.3f, 0.65f));
    p.filterType[1] = filter::lp4;
    set (c, knob::filter2Cutoff, cutoffKnob (r.range (2000.0f, 6000.0f)));
    set (c, knob::filter2Cutoff + 2, 0.1f);
    // These lines replace what `filterDefaults` would set, which is why this recipe does not call
    // it.
    set (c, knob::serPar, 1.0f);
    set (c, knob::filterMix, 0.0f);
    set (c, oscKnob (1, knob::oscRouting), 1.0f);
    set (c, oscKnob (2, knob::oscRouting), 1.0f);
    set (c, oscKnob (3, knob::oscRouting), 0.0f);

    int numerator = 1, denominator;
    if (c.genre == 2)
        denominator = r.pick ({ 8, 16, 16 });
    else if (c.genre == 1)
    {
        // One draw decides both numbers: index 4 gives 3/16, the others 1/4, 1/8, 1/8 and 1/12.
        const int index = r.uniform (0, 4);
        static constexpr int denominators[5] = { 4, 8, 8, 12, 16 };
        denominator = denominators[index];
        numerator = index == 4 ? 3 : 1;
    }
    else
        denominator = r.pick ({ 4, 8, 8, 16 });
    setLfo (p, 0, 0.5f, r.pick ({ 0, 3, 1, 31 }), 0, 0.0f);
    // `setLfo` does not write the sync switch, so it is turned on here, and the fraction in the
    // next two lines goes with page 0.
    set (c, knob::modSync, 1.0f);
    p.syncNumerator[0] = numerator;
    p.syncDenominator[0] = denominator;

    // The one drawn depth drives the three routes in fixed proportion: with 0.5 the position gets
    // 0.5, the cutoff 0.3 and the intensity, when used, 0.25.
    const float a = wobble ? r.range (0.35f, 0.6f) : r.range (0.1f, 0.25f);
    route (c, oscKnob (1, knob::oscPosition), 1, mod5, a);
    route (c, knob::filter1Cutoff, 1, mod5, 0.6f * a);
    if (r.chance (0.6f))
        route (c, oscKnob (1, knob::oscIntensity), 1, mod5, 0.5f * a);

    // The voice is set up by hand instead of with `makeMonoVoice`, which would leave the trigger
    // and the glide to chance.
    p.voiceMode = 1;
    p.trigger = 1;
    set (c, knob::glide, r.range (0.1f, 0.3f));
    setAmpEnvelope (c, 0.0f, 0.03f, 0.5f, 0.6f, 1.0f, 1.0f, 0.08f, 0.2f);
    addInsertDrive (c, 0.3f, 0.7f);
    if (r.chance (0.5f))
    {
        p.insertType[1] = insert::sineShaper;
        p.insertPosition[1] = insert::preAmp;
        set (c, knob::insert2Knob1, r.range (0.4f, 0.8f));
        set (c, knob::insert2Knob1 + 1, r.range (0.2f, 0.5f));
    }
    {
        const auto type = r.pick ({ fx::brightTube, fx::tubeTube, fx::classicTube });
        const auto amount = r.range (0.3f, 0.6f);
        const auto mix = r.range (0.4f, 0.7f);
        effect (c, 0, type, amount, mix, 0.5f, 0.5f);
    }
    if (r.chance (0.5f))
        effect (c, 1, fx::dimension, r.range (0.2f, 0.4f), 0.5f, 0.5f, 0.5f);

    macro (c, 1, "Wobble");
    macroRoute (c, 1, knob::modAmp, 1, 0.0f);
    // Slot 1 of the position belongs to the LFO; a second route there would replace it.
    macroRoute (c, 1, oscKnob (1, knob::oscPosition), 2, 0.3f);
    // Must come after `setLfo`, which leaves the amount at 1; the growl lowers it to 0.6.
    set (c, knob::modAmp, wobble ? 1.0f : 0.6f);
    macro (c, 2, "Throat");
    macroRoute (c, 2, oscKnob (1, knob::oscIntensity), 2, 0.4f);
    macro (c, 3, "Grit");
    macroRoute (c, 3, knob::insert1Knob1 + 1, 1, 0.35f);
    macro (c, 4, "Cutoff");
    macroRoute (c, 4, knob::filter1Cutoff, 2, 0.35f);
    macro (c, 5, "Rate");
    macroRoute (c, 5, knob::modRate, 1, 0.3f);
}

// The sound comes from two equal oscillators tuned a little apart, so that their partials beat.
// Partials near 55 Hz that lie 0.2 semitones apart beat about 0.64 times a second, and higher
// partials beat faster.
void reeseBass (const RecipeContext& c)
{
    auto& r = c.r();
    auto& p = c.p();
    oscillatorReset (c);
    // The offset is applied downwards to one oscillator and upwards to the other, so the real gap
    // is twice this: 0.16 to 0.36 semitones, or up to 0.5 in Drum & Bass.
    const float detune = c.genre == 2 ? r.range (0.08f, 0.25f) : r.range (0.08f, 0.18f);
    // Drawn once before the loop, because both oscillators must share the table.
    const int slot = r.chance (0.7f) ? 2 : pickAnalogTable (r);
    for (int o = 1; o <= 2; ++o)
    {
        Osc s;
        s.slot = slot;
        s.pitch = o == 1 ? -12.0f - detune : -12.0f + detune;
        s.position = r.range (0.7f, 1.0f);
        s.amp = 0.9f;
        oscillator (c, o, s);
    }
    {
        Osc s;
        s.slot = r.pick ({ 5, 6 });
        s.pitch = -24.0f;
        s.amp = r.range (0.4f, 0.65f);
        oscillator (c, 3, s);
    }
    const int type = r.weighted<int> ({ { filter::lp4, 5.0f }, { filter::lp2, 2.0f }, { filter::daft, 1.0f } });
    filter1 (c, type, r.range (250.0f, 900.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.1f, 0.35f));
    filterDefaults (c);
    // About 0.1 to 0.6 Hz, slow enough to be heard as drift.
    setLfo (p, 0, r.range (0.05f, 0.18f), 0, 0, 1.0f);
    route (c, knob::filter1Cutoff, 1, mod5, r.range (0.05f, 0.15f));
    if (r.chance (0.6f))
    {
        setLfo (p, 1, r.range (0.05f, 0.15f), 3, 3, 1.0f);
        route (c, oscKnob (1, knob::oscPosition), 1, mod6, 0.2f);
        // The opposite sign moves the two table positions apart while one LFO drives both.
        route (c, oscKnob (2, knob::oscPosition), 1, mod6, -0.2f);
    }
    p.voiceMode = 1;
    p.trigger = 1;
    set (c, knob::glide, r.range (0.15f, 0.35f));
    setAmpEnvelope (c, 0.0f, 0.05f, 0.5f, 0.6f, 1.0f, 1.0f, 0.15f, 0.3f);
    if (r.chance (0.6f))
        addInsertDrive (c, 0.15f, 0.4f);
    effect (c, 0, fx::dimension, r.range (0.25f, 0.45f), 0.5f, 0.5f, 0.5f);
    if (r.chance (0.5f))
        effect (c, 1, fx::classicTube, r.range (0.2f, 0.4f), 0.4f, 0.5f, 0.5f);
    macro (c, 1, "Cutoff");
    macroRoute (c, 1, knob::filter1Cutoff, 2, 0.4f);
    macro (c, 2, "Detune");
    // Opposite depths widen the gap evenly and keep its centre. 0.004 of the knob's 128 semitones
    // is about half a semitone.
    macroRoute (c, 2, oscKnob (1, knob::oscPitch), 1, -0.004f);
    macroRoute (c, 2, oscKnob (2, knob::oscPitch), 1, 0.004f);
    macro (c, 3, "Movement");
    macroRoute (c, 3, knob::modAmp, 1, 0.0f);
    macro (c, 4, "Sub");
    macroRoute (c, 4, oscKnob (3, knob::oscAmp), 1, 0.3f);
}

// One oscillator into a resonant filter, swept by a short envelope that velocity deepens. Glide is
// on in each patch, and the trigger setting is fixed.
void acidLine (const RecipeContext& c)
{
    auto& r = c.r();
    auto& p = c.p();
    oscillatorReset (c);
    {
        Osc o;
        o.pitch = (float) r.pick ({ -12, 0 });
        o.slot = r.chance (0.6f) ? 2 : 0;
        o.position = r.chance (0.6f) ? 1.0f : 0.0f;
        o.amp = 1.0f;
        // The analog oscillator's intensity is its pulse width, and a width
        // of 1 is no pulse at all: at position 0, where only the pulse
        // sounds, the line would be silent. At position 1 the saw alone
        // sounds and the width of 1 stays.
        if (o.slot == 0 && o.position == 0.0f)
            o.intensity = 0.5f;
        oscillator (c, 1, o);
    }
    {
        // In 70 percent of cases the acid ladder, where a resonance of 0.55 to 0.75 gives a loop
        // factor k of about 2.9 to 3.2.
        const auto type = r.chance (0.7f) ? filter::acid : filter::lp4;
        const auto cutoff = r.range (300.0f, 700.0f);
        filter1 (c, type, cutoff, 0.0f);
    }
    set (c, knob::filter1Cutoff + 2, r.range (0.55f, 0.75f));
    filterDefaults (c);
    setFilterEnvelope (c, 0.25f, 0.45f, 0.42f, 0.56f, 0.0f, 0.1f, 0.02f);
    route (c, knob::filter1Cutoff, 2, velocity, r.range (0.1f, 0.2f));
    p.voiceMode = 1;
    p.trigger = 1;
    set (c, knob::glide, r.range (0.15f, 0.3f));
    setAmpEnvelope (c, 0.0f, 0.01f, 0.5f, 0.6f, 0.8f, 1.0f, 0.08f, 0.2f);
    if (r.chance (0.6f))
        addInsertDrive (c, 0.2f, 0.5f);
    {
        const auto amount = r.range (0.3f, 0.5f);
        const auto mix = r.range (0.3f, 0.5f);
        effect (c, 0, fx::classicTube, amount, mix, 0.5f, 0.5f);
    }
    effect (c, 1, fx::delayShort, r.range (0.12f, 0.25f), 0.5f, 0.45f, 0.5f);
    // `effect` does not write sync times, so they are given separately: three sixteenths for each
    // pair of numbers.
    p.fxSync[1] = { 3, 16, 3, 16 };
    macro (c, 1, "Cutoff");
    macroRoute (c, 1, knob::filter1Cutoff, 3, 0.4f);
    macro (c, 2, "Reso");
    macroRoute (c, 2, knob::filter1Cutoff + 2, 1, 0.25f);
    macro (c, 3, "Env Mod");
    // The macro lengthens the decay of the filter envelope; the depth of the sweep stays as drawn.
    macroRoute (c, 3, envKnob (knob::envDecay, 1), 1, 0.25f);
    macro (c, 4, "Accent");
    macroRoute (c, 4, knob::insert1Knob1 + 1, 1, 0.4f);
}

// Serves the seven lead types, which share oscillators, filter and macros and part ways in the
// branches on `type`. An unknown type would get the bright table and the general filter choice.
void lead (const RecipeContext& c, int type)
{
    auto& r = c.r();
    auto& p = c.p();
    enum
    {
        // The values must match the sound type numbers 7 to 13; the enumerators after the first
        // just count on.
        mono = 7,
        poly,
        huge,
        dirty,
        sync,
        soft,
        vox
    };
    oscillatorReset (c);
    // Drawn for each type, although only mono, poly and huge use it. Moving it into the default
    // branch would shift the later draws of the other types.
    const int bright = pickBrightTable (r);
    Osc first;
    switch (type)
    {
        case vox: first.slot = pickVocalTable (r); break;
        case soft: first.slot = pickSoftTable (r); break;
        case sync: first.slot = 1; break;
        case dirty: first.slot = r.chance (0.5f) ? r.pick (driveList()) : pickAnalogTable (r); break;
        default: first.slot = bright; break;
    }
    first.mode = type == vox ? r.pick ({ mode::formant, mode::spectrum })
                             : r.weighted<int> ({ { mode::spectrum, 6.0f }, { mode::formant, 1.0f }, { mode::bendBoth, 1.0f } });
    first.pitch = 0.0f;
    // The sync lead starts low so that the envelope has room: 0.4 plus the largest depth of 0.5 is
    // still below 1.
    first.position = type == sync ? r.range (0.1f, 0.4f) : r.range (0.3f, 1.0f);
    first.intensity = r.range (0.5f, 1.0f);
    first.amp = 1.0f;
    oscillator (c, 1, first);
    {
        Osc o;
        const float interval = (float) r.pick ({ 0, 12, -12, 7 }); // drawn before the offset
        o.pitch = interval + r.range (-0.08f, 0.08f);
        o.slot = r.chance (0.6f) ? first.slot : pickAnalogTable (r);
        o.amp = r.range (0.3f, 0.6f);
        o.position = r.unit();
        oscillator (c, 2, o);
    }
    // Huge takes its third oscillator without asking the chance.
    if (type == huge || r.chance (0.3f))
    {
        Osc o;
        o.pitch = (float) r.pick ({ -12, 12 });
        o.slot = pickAnalogTable (r);
        o.amp = r.range (0.25f, 0.45f);
        o.position = r.range (0.5f, 1.0f);
        oscillator (c, 3, o);
    }
    int filterType;
    if (type == dirty)
        filterType = r.weighted<int> ({ { filter::bandpass, 3.0f }, { filter::scream, 3.0f }, { filter::lp4, 2.0f }, { filter::hp2, 1.0f } });
    else if (type == soft)
        filterType = filter::lp2;
    else
        filterType = r.weighted<int> ({ { filter::lp2, 4.0f },
                                        { filter::lp4, 3.0f },
                                        { filter::bandpass, 2.0f },
                                        { filter::daft, 1.0f },
                                        { filter::acid, 1.0f } });
    filter1 (c, filterType, type == soft ? r.range (900.0f, 2500.0f) : r.range (1600.0f, 5500.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.05f, 0.3f));
    set (c, knob::filter1Cutoff + 1, r.range (0.3f, 0.6f));
    filterDefaults (c, true);
    setFilterEnvelope (c, 0.05f, 0.25f, 0.45f, 0.6f, 0.3f, 0.7f, 0.02f);
    // Poly and huge leave the voice mode untouched. The chance is asked for the dirty lead alone,
    // so the other types spend no draw on it.
    if (type == mono || type == sync || type == soft || type == vox || (type == dirty && r.chance (0.6f)))
    {
        p.voiceMode = 1;
        p.trigger = r.chance (0.7f) ? 1 : 0;
        set (c, knob::glide, r.range (0.15f, 0.4f));
    }
    set (c, knob::vibratoRate, r.range (0.45f, 0.65f));
    // No vibrato at rest; aftertouch brings it in through slot 1 and macro 5 through slot 2. The
    // Synthwave accent may later raise the resting value.
    set (c, knob::vibratoDepth, 0.0f);
    route (c, knob::vibratoDepth, 1, aftertouch, 0.2f);
    addSpaceEffect (c, 0.15f, 0.35f);
    if (type == soft)
        setAmpEnvelope (c, 0.1f, 0.3f, 0.45f, 0.6f, 0.8f, 1.0f, 0.15f, 0.35f);
    else
        setAmpEnvelope (c, 0.0f, 0.08f, 0.45f, 0.6f, 0.8f, 1.0f, 0.15f, 0.35f);
    if (type == sync)
    {
        const float decay = r.range (0.45f, 0.6f), level = r.range (0.2f, 0.5f);
        // Envelope 2 falls from the top to a middle level and carries the table position with it,
        // which gives the sweep at the start of a note.
        envelope (c, 2, 0.0f, decay, level, 0.3f);
        route (c, oscKnob (1, knob::oscPosition), 1, env2, r.range (0.3f, 0.5f));
    }
    // The order of the tests decides: huge comes first, then Trance for whatever type is left,
    // then half of the poly leads.
    if (type == huge)
        addUnison (c, 8, 0.2f, 0.5f);
    else if (c.genre == 5)
        addUnison (c, 8, 0.2f, 0.35f);
    else if (type == poly && r.chance (0.5f))
        addUnison (c, 4, 0.2f, 0.35f);
    if (type == dirty || c.genre == 9)
        addInsertDrive (c, 0.25f, 0.6f);
    addColourEffect (c, 0);
    if (type == vox)
    {
        setLfo (p, 0, r.range (0.2f, 0.4f), 3, 0, 1.0f);
        route (c, oscKnob (1, knob::oscPosition), 2, mod5, 0.2f);
    }
    // 1 is the index `addSpaceEffect` filled above, so "Space" controls that effect.
    addStandardMacros (c, 1);
    macro (c, 4, "Glide");
    // `addStandardMacros` has just routed macro 4 to the amp attack as "Attack". Macro 4 is
    // renamed to "Glide" here, so the old route must go, or the one macro would move glide and
    // attack together.
    p.mods[(size_t) envKnob (knob::envAttack, 4)].reset();
    macroRoute (c, 4, knob::glide, 1, 0.3f);
    macro (c, 5, "Vibrato");
    macroRoute (c, 5, knob::vibratoDepth, 2, 0.25f);
    if (type == sync || type == vox)
    {
        macro (c, 6, type == sync ? "Sync" : "Vowel");
        // Slot 3 fits both types: the sync lead uses slot 1 for its envelope and the vox lead slot
        // 2 for its LFO.
        macroRoute (c, 6, oscKnob (1, knob::oscPosition), 3, 0.5f);
    }
}

//==============================================================================
void pad (const RecipeContext& c, int type)
{
    auto& r = c.r();
    auto& p = c.p();
    enum
    {
        // Counts up from 14 in the order of the sound type list, so a type inserted there has to
        // be inserted here too.
        deep = 14,
        evolving,
        bright,
        airy,
        dirtyPad,
        chordPad,
        strings,
        choir
    };
    oscillatorReset (c);
    // Both are drawn before the switch, and most cases then draw again over them. Dropping the
    // first pair would change what follows for a given seed.
    int a = pickAnalogTable (r), b = pickAnalogTable (r);
    switch (type)
    {
        case deep:
            a = pickSoftTable (r);
            b = pickSoftTable (r);
            break;
        case evolving:
            a = r.chance (0.5f) ? pickHarmonicTable (r) : r.pick (digitalList());
            b = pickHarmonicTable (r);
            break;
        case bright:
            a = pickBrightTable (r);
            b = pickBrightTable (r);
            break;
        case airy:
            a = pickSoftTable (r);
            b = pickHarmonicTable (r);
            break;
        case dirtyPad:
            a = r.pick (driveList());
            b = r.pick (digitalList());
            break;
        case chordPad:
            a = r.chance (0.5f) ? pickChordTable (r) : pickAnalogTable (r);
            b = pickAnalogTable (r);
            break;
        case strings:
            a = r.chance (0.6f) ? 7 : 2;
            b = r.chance (0.5f) ? 8 : 2;
            break;
        case choir:
            a = pickVocalTable (r);
            b = pickVocalTable (r);
            break;
        default: break;
    }
    {
        Osc o;
        o.slot = a;
        o.mode = type == choir ? mode::formant
                               : r.weighted<int> ({ { mode::spectrum, 6.0f }, { mode::bendBoth, 1.0f }, { mode::formant, 1.0f } });
        o.position = r.unit();
        o.intensity = r.range (0.4f, 1.0f);
        o.amp = 0.8f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.slot = b;
        o.amp = r.range (0.4f, 0.75f);
        const float interval = (float) r.pick ({ 0, 12, 7, -12 }); // drawn before the offset
        // The offset goes upwards only and is never 0, so the two oscillators are a little apart
        // in each pad.
        o.pitch = interval + r.range (0.03f, 0.1f);
        o.position = r.unit();
        oscillator (c, 2, o);
    }
    if (r.chance (0.6f))
    {
        Osc o;
        o.amp = r.range (0.2f, 0.45f);
        o.pitch = (float) r.pick ({ -12, 12, 19 });
        o.position = r.unit();
        o.slot = r.chance (0.5f) ? pickSoftTable (r) : a;
        oscillator (c, 3, o);
    }
    int filterType;
    if (type == dirtyPad)
        filterType = r.pick ({ filter::scream, filter::comb, filter::bandpass });
    else
        filterType = r.weighted<int> ({ { filter::lp2, 4.0f },
                                        { filter::lp4, 3.0f },
                                        { filter::bandpass, 1.0f },
                                        { filter::hp2, type == airy ? 3.0f : 0.5f } });
    float hz;
    // A high-pass takes away what lies below its cutoff, so it gets a low one whatever the type;
    // the ranges after it are meant for the filters that cut the top.
    if (filterType == filter::hp2)
        hz = r.range (200.0f, 600.0f);
    else if (type == deep)
        hz = r.range (350.0f, 1200.0f);
    else if (type == bright || type == airy)
        hz = r.range (2000.0f, 6000.0f);
    else
        hz = r.range (900.0f, 3200.0f);
    filter1 (c, filterType, hz, 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.05f, 0.3f));
    set (c, knob::filter1Cutoff + 1, r.range (0.3f, 0.6f));
    filterDefaults (c, true);
    {
        const auto rate = r.range (0.05f, 0.2f);
        const auto curve = r.pick ({ 0, 3 });
        setLfo (p, 0, rate, curve, 0, 1.0f);
    }
    route (c, knob::filter1Cutoff, 1, mod5, r.range (0.05f, 0.15f));
    setLfo (p, 1, r.range (0.04f, 0.18f), 3, 3, 1.0f);
    const float d = type == evolving ? r.range (0.25f, 0.45f) : r.range (0.05f, 0.25f);
    route (c, oscKnob (1, knob::oscPosition), 1, mod6, d);
    // The negative depth moves the second position against the first, so one gets brighter as the
    // other changes the opposite way along its table.
    route (c, oscKnob (2, knob::oscPosition), 1, mod6, -d);
    if (type == evolving || c.genre == 8)
    {
        // Rates of 0.02 to 0.08 are about 0.07 to 0.15 Hz, one cycle in roughly 15 to 6.5 seconds.
        setLfo (p, 2, r.range (0.02f, 0.08f), 0, 3, 0.5f);
        route (c, oscKnob (1, knob::oscIntensity), 1, mod7, r.range (0.1f, 0.3f));
        route (c, knob::pan, 1, mod7, 0.2f);
    }
    if (type == airy || r.chance (0.3f))
    {
        set (c, knob::noiseAmp, r.range (0.1f, 0.3f));
        set (c, knob::noiseColor, r.range (0.6f, 0.95f));
    }
    // Chord pads and strings may start faster, with the attack drawn from 0.25 up instead of 0.4;
    // the upper end is 0.62 for each type.
    const float s = type == chordPad || type == strings ? 0.25f : 0.4f;
    setAmpEnvelope (c, s, 0.62f, 0.55f, 0.65f, 0.85f, 1.0f, 0.45f, 0.65f);
    // Either a chord or a detune, since both write the same unison fields. A dirty pad is no chord
    // pad, so it gets to the other branch and its insert drive each time.
    if (type == chordPad && r.chance (0.5f))
        chordUnison (c);
    else
    {
        addUnison (c, type == strings || c.genre == 5 ? 6 : 4, 0.2f, 0.4f);
        if (type == dirtyPad)
            addInsertDrive (c, 0.2f, 0.5f);
    }
    addColourEffect (c, 0);
    {
        const float wet = c.genre == 8 ? r.range (0.35f, 0.65f) : r.range (0.35f, 0.5f);
        const float k2 = r.range (0.7f, 0.95f), k3 = r.range (0.4f, 0.6f), k4 = r.range (0.3f, 0.7f);
        effect (c, 1, fx::reverb, wet, k2, k3, k4);
    }
    macro (c, 1, "Brightness");
    macroRoute (c, 1, knob::filter1Cutoff, 2, 0.35f);
    macro (c, 2, "Motion");
    // `setLfo` left the amount of page 1 at its top of 1, so the macro can only work downwards:
    // turning it up calms the movement.
    macroRoute (c, 2, knob::modAmp + 1, 1, -0.8f);
    macro (c, 3, "Space");
    macroRoute (c, 3, knob::fx2DryWet, 1, 0.4f);
    macro (c, 4, "Attack");
    // Also negative, as pads already begin with a slow attack; `addStandardMacros` uses a positive
    // depth because its sounds mostly begin fast.
    macroRoute (c, 4, envKnob (knob::envAttack, 4), 1, -0.4f);
    macro (c, 5, "Release");
    macroRoute (c, 5, envKnob (knob::envRelease, 4), 1, 0.25f);
    macro (c, 6, "Timbre");
    macroRoute (c, 6, oscKnob (1, knob::oscPosition), 2, 0.5f);
}

// Each case builds the sound up to its first effect; the space effect and the macros after the
// switch are common. The default case is the plain keys sound, which also catches a type outside
// the list.
void keys (const RecipeContext& c, int type)
{
    auto& r = c.r();
    auto& p = c.p();
    enum
    {
        keysType = 22,
        organ,
        mallet,
        pluck,
        brass
    };
    oscillatorReset (c);
    switch (type)
    {
        case organ:
        {
            Osc o1;
            o1.slot = r.chance (0.6f) ? 16 : pickHarmonicTable (r);
            o1.position = r.range (0.2f, 0.7f);
            o1.amp = 1.0f;
            oscillator (c, 1, o1);
            Osc o2;
            o2.slot = r.pick ({ 5, 6, 16 });
            o2.pitch = 12.0f;
            o2.position = r.range (0.0f, 0.5f);
            o2.amp = r.range (0.2f, 0.4f);
            oscillator (c, 2, o2);
            Osc o3;
            o3.slot = 6;
            o3.pitch = -12.0f;
            o3.amp = r.range (0.3f, 0.5f);
            oscillator (c, 3, o3);
            filter1 (c, filter::lp2, r.range (3000.0f, 7000.0f), 0.0f);
            filterDefaults (c);
            // Envelope 1 is a short burst with no level to hold. Routed to the second oscillator's
            // amp, it gives a click an octave up at the start of each note.
            envelope (c, 1, 0.0f, 0.2f, 0.0f, 0.1f);
            route (c, oscKnob (2, knob::oscAmp), 1, env1, r.range (0.2f, 0.4f));
            setAmpEnvelope (c, 0.0f, 0.01f, 0.5f, 0.5f, 1.0f, 1.0f, 0.06f, 0.12f);
            {
                const auto amount = r.range (0.4f, 0.6f);
                const auto mix = r.range (0.6f, 0.8f);
                effect (c, 0, fx::chorus, amount, mix, 0.45f, 0.5f);
            }
            break;
        }
        case mallet:
        {
            Osc o1;
            o1.slot = 6;
            o1.amp = 1.0f;
            oscillator (c, 1, o1);
            Osc o2;
            o2.pitch = (float) r.pick ({ 12, 19, 24, 28 });
            o2.slot = r.pick ({ 5, 6, 23, 24 });
            o2.amp = r.range (0.15f, 0.35f);
            oscillator (c, 2, o2);
            // The modulation oscillator bends the phase of the first one. Its resting amount is 0,
            // so the overtones come from envelope 1 and velocity: bright at the strike, then
            // fading to the plain tone.
            set (c, knob::modOscPitch, pitchKnob ((float) r.pick ({ 19, 24, 31, 35 })));
            p.phaseModTarget = 1;
            set (c, knob::modOscPhase, 0.0f);
            envelope (c, 1, 0.0f, r.range (0.5f, 0.65f), 0.0f, 0.5f);
            route (c, knob::modOscPhase, 1, env1, r.range (0.25f, 0.45f));
            route (c, knob::modOscPhase, 2, velocity, 0.2f);
            // With no filter the signal passes unchanged, and the cutoff and resonance knobs are
            // parked at neutral values. The macros further down take this into account.
            p.filterType[0] = filter::none;
            set (c, knob::filter1Cutoff, 0.5f);
            set (c, knob::filter1Cutoff + 2, 0.0f);
            filterDefaults (c);
            // A level of 0 lets the note die away even while the key is held, so the decay sets
            // its length.
            setAmpEnvelope (c, 0.0f, 0.0f, 0.68f, 0.78f, 0.0f, 0.0f, 0.55f, 0.68f);
            effect (c, 0, fx::chorus, 0.25f, 0.3f, 0.4f, 0.5f);
            break;
        }
        case pluck:
        {
            Osc o1;
            o1.slot = r.chance (0.6f) ? pickBrightTable (r) : pickSoftTable (r);
            o1.position = r.range (0.3f, 1.0f);
            o1.amp = 1.0f;
            oscillator (c, 1, o1);
            Osc o2;
            // The middle choice is no interval but a slight detune, hence the float list.
            o2.pitch = r.pick ({ 12.0f, 0.07f, 7.0f });
            o2.slot = pickAnalogTable (r);
            o2.amp = r.range (0.2f, 0.45f);
            o2.position = r.unit();
            oscillator (c, 2, o2);
            {
                const auto type = r.chance (0.7f) ? filter::lp2 : filter::lp4;
                const auto cutoff = r.range (500.0f, 1500.0f);
                filter1 (c, type, cutoff, 0.0f);
            }
            set (c, knob::filter1Cutoff + 2, r.range (0.1f, 0.35f));
            filterDefaults (c);
            // A deep, short sweep with almost no level left afterwards makes the pluck; cutoff
            // slot 2 then goes to velocity and slot 3 to the macro.
            setFilterEnvelope (c, 0.3f, 0.5f, 0.45f, 0.58f, 0.0f, 0.05f, 0.02f);
            route (c, knob::filter1Cutoff, 2, velocity, 0.15f);
            setAmpEnvelope (c, 0.0f, 0.0f, 0.55f, 0.66f, 0.0f, 0.05f, 0.4f, 0.55f);
            if (c.genre == 5 || r.chance (0.4f))
                addUnison (c, 5, 0.2f, 0.35f);
            break;
        }
        case brass:
        {
            Osc o1;
            // The slot is not given, so both main oscillators use the default of 2 at full
            // position, with a detune of 0.05 to 0.12 semitones.
            o1.position = 1.0f;
            o1.amp = 1.0f;
            oscillator (c, 1, o1);
            Osc o2;
            o2.pitch = r.range (0.05f, 0.12f);
            o2.position = 1.0f;
            o2.amp = 0.8f;
            oscillator (c, 2, o2);
            if (r.chance (0.5f))
            {
                Osc o3;
                o3.pitch = -12.0f;
                o3.position = 1.0f;
                o3.amp = 0.4f;
                oscillator (c, 3, o3);
            }
            {
                const auto type = r.chance (0.6f) ? filter::lp4 : filter::lp2;
                const auto cutoff = r.range (500.0f, 1100.0f);
                filter1 (c, type, cutoff, 0.0f);
            }
            set (c, knob::filter1Cutoff + 2, r.range (0.05f, 0.2f));
            filterDefaults (c);
            {
                // Written out instead of calling `setFilterEnvelope`, whose attack may start at 0.
                // Here the filter needs a clear rise, so its attack is at least 0.1.
                const float attack = r.range (0.1f, 0.25f), decay = r.range (0.5f, 0.6f), level = r.range (0.4f, 0.6f);
                envelope (c, 1, attack, decay, level, 0.35f);
            }
            route (c, knob::filter1Cutoff, 1, env1, r.range (0.25f, 0.4f));
            route (c, knob::filter1Cutoff, 2, velocity, 0.15f);
            setAmpEnvelope (c, 0.06f, 0.18f, 0.5f, 0.6f, 0.85f, 1.0f, 0.3f, 0.42f);
            set (c, knob::vibratoRate, 0.55f);
            route (c, knob::vibratoDepth, 1, aftertouch, 0.2f);
            effect (c, 0, fx::ensemble, 0.25f, 0.4f, 0.5f, 0.5f);
            break;
        }
        default:
        {
            Osc o1;
            o1.slot = pickSoftTable (r);
            o1.position = r.range (0.0f, 0.5f);
            o1.amp = 1.0f;
            oscillator (c, 1, o1);
            Osc o2;
            o2.pitch = (float) r.pick ({ 12, 19, 24 });
            o2.slot = r.pick ({ 5, 6 });
            o2.amp = r.range (0.15f, 0.35f);
            oscillator (c, 2, o2);
            // Half of the keys sounds get a decaying phase modulation through envelope 2, as
            // envelope 1 is needed for the filter.
            if (r.chance (0.5f))
            {
                set (c, knob::modOscPitch, pitchKnob ((float) r.pick ({ 12, 19, 24 })));
                p.phaseModTarget = 1;
                envelope (c, 2, 0.0f, r.range (0.4f, 0.55f), 0.0f, 0.3f);
                route (c, knob::modOscPhase, 1, env2, r.range (0.15f, 0.35f));
            }
            filter1 (c, filter::lp2, r.range (900.0f, 2500.0f), 0.0f);
            set (c, knob::filter1Cutoff + 2, r.range (0.0f, 0.15f));
            filterDefaults (c);
            setFilterEnvelope (c, 0.1f, 0.25f, 0.5f, 0.65f, 0.1f, 0.3f, 0.02f);
            route (c, knob::filter1Cutoff, 2, velocity, r.range (0.15f, 0.3f));
            setAmpEnvelope (c, 0.0f, 0.01f, 0.68f, 0.76f, 0.0f, 0.15f, 0.35f, 0.5f);
            // Envelope 4 follows velocity, so soft notes come out quieter; the cutoff route above
            // makes them darker as well.
            set (c, envKnob (knob::envVelocity, 4), 0.6f);
            {
                const auto type = r.pick ({ fx::chorus, fx::phaser, fx::ensemble });
                const auto amount = r.range (0.25f, 0.45f);
                const auto mix = r.range (0.3f, 0.5f);
                effect (c, 0, type, amount, mix, 0.5f, 0.5f);
            }
            break;
        }
    }
    addSpaceEffect (c, 0.15f, 0.35f);
    // The mallet has no filter, so a cutoff macro would do nothing. Its first two macros act on
    // the modulation oscillator instead; 0.094 of that pitch knob is 12 semitones.
    if (type == mallet)
    {
        macro (c, 1, "Strike");
        macroRoute (c, 1, knob::modOscPhase, 3, 0.4f);
        macro (c, 2, "Ratio");
        macroRoute (c, 2, knob::modOscPitch, 1, 0.094f);
    }
    else
    {
        macro (c, 1, "Tone");
        macroRoute (c, 1, knob::filter1Cutoff, 3, 0.3f);
        macro (c, 2, "Body");
        // Slot 2, because the organ's click already holds slot 1 of this knob.
        macroRoute (c, 2, oscKnob (2, knob::oscAmp), 2, 0.4f);
    }
    macro (c, 3, "Space");
    macroRoute (c, 3, knob::fx2DryWet, 1, 0.35f);
    macro (c, 4, "Length");
    macroRoute (c, 4, envKnob (knob::envDecay, 4), 1, 0.15f);
    macroRoute (c, 4, envKnob (knob::envRelease, 4), 1, 0.2f);
}

// Type 28 is the gate and any other type the melodic sequence. Both write 16 steps to page 3, the
// source `mod8`: the gate sends them to the volume, the sequence to the cutoff.
void sequence (const RecipeContext& c, int type)
{
    auto& r = c.r();
    auto& p = c.p();
    const bool gate = type == 28;
    oscillatorReset (c);
    // For the gate the chance is not asked at all, so the two types follow different draws from
    // here on.
    const bool octave = ! gate && r.chance (0.5f);
    {
        Osc o;
        o.slot = r.chance (0.5f) ? 2 : pickBrightTable (r);
        o.pitch = octave ? -12.0f : 0.0f;
        o.position = r.range (0.5f, 1.0f);
        o.amp = 1.0f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.pitch = r.pick ({ 0.08f, 12.0f, -12.0f });
        o.slot = pickAnalogTable (r);
        o.amp = r.range (0.3f, 0.6f);
        o.position = r.unit();
        oscillator (c, 2, o);
    }
    const int filterType = r.weighted<int> ({ { filter::lp4, 4.0f }, { filter::lp2, 3.0f }, { filter::acid, 1.0f } });
    filter1 (c, filterType, r.range (400.0f, 2000.0f), 0.0f);
    set (c, knob::filter1Cutoff + 2, r.range (0.2f, 0.5f));
    filterDefaults (c);
    std::vector<float> steps;
    if (gate)
    {
        // Each step is open with a chance of 0.6, about 10 of 16 once the first is forced.
        for (int s = 0; s < 16; ++s)
            steps.push_back (r.chance (0.6f) ? 1.0f : 0.0f);
        // The first step is forced open, so the pattern cannot be silent throughout and a note is
        // heard at the start of the loop.
        steps[0] = 1.0f;
        // A morph above 0 also switches on glide for the steps in `setStepper`, which rounds the
        // edges of the gate. The sequence passes 0 and keeps hard steps.
        setStepper (p, 3, steps, r.range (0.05f, 0.2f));
        // This array is indexed from 0, so it is the second amp slot; `route` cannot be used
        // because it writes to knobs only.
        p.ampMods.slots[1] = { mod8, 1.0f };
        addUnison (c, 7, 0.25f, 0.45f);
        setAmpEnvelope (c, 0.05f, 0.2f, 0.5f, 0.6f, 1.0f, 1.0f, 0.35f, 0.5f);
        macro (c, 5, "Soft Gate");
        macroRoute (c, 5, knob::modMorph + 3, 1, 0.6f);
    }
    else
    {
        for (int s = 0; s < 16; ++s)
            steps.push_back (r.unit());
        setStepper (p, 3, steps, 0.0f);
        route (c, knob::filter1Cutoff, 1, mod8, r.range (0.25f, 0.45f));
        if (r.chance (0.4f))
            route (c, oscKnob (1, knob::oscPosition), 1, mod8, r.range (0.2f, 0.4f));
        envelope (c, 1, 0.0f, r.range (0.35f, 0.5f), 0.0f, 0.2f);
        route (c, knob::filter1Cutoff, 2, env1, r.range (0.1f, 0.25f));
        setAmpEnvelope (c, 0.0f, 0.0f, 0.5f, 0.6f, 1.0f, 1.0f, 0.15f, 0.25f);
        macro (c, 5, "Steps");
        // `setStepper` left the amount at 1, so the macro turns the steps down from there.
        macroRoute (c, 5, knob::modAmp + 3, 1, -0.8f);
        if (octave)
        {
            p.voiceMode = 1;
            p.trigger = 0;
            set (c, knob::glide, 0.0f);
        }
    }
    // The delay sits in the first effect and the colour in the second, the other way round from
    // the leads. That is why `addStandardMacros` gets 0 below.
    effect (c, 0, fx::delayShort, r.range (0.2f, 0.35f), 0.5f, 0.5f, 0.5f);
    p.fxSync[0] = { 3, 16, 3, 16 };
    addColourEffect (c, 1);
    addStandardMacros (c, 0);
}

// Short in both envelopes: the filter closes to almost nothing and the amp level is 0, so holding
// the key does not lengthen the stab. The chord can come from the table, from the unison, from
// both or from neither, as the two chances are separate.
void stab (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    {
        Osc o;
        o.slot = r.chance (0.4f) ? pickChordTable (r) : 2;
        o.position = r.range (0.4f, 1.0f);
        o.amp = 1.0f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.pitch = r.range (0.05f, 0.1f);
        o.position = 1.0f;
        o.amp = r.range (0.4f, 0.7f);
        oscillator (c, 2, o);
    }
    {
        const auto type = r.chance (0.6f) ? filter::lp2 : filter::lp4;
        const auto cutoff = r.range (600.0f, 1500.0f);
        filter1 (c, type, cutoff, 0.0f);
    }
    set (c, knob::filter1Cutoff + 2, r.range (0.15f, 0.35f));
    filterDefaults (c);
    setFilterEnvelope (c, 0.3f, 0.45f, 0.5f, 0.6f, 0.0f, 0.05f, 0.02f);
    setAmpEnvelope (c, 0.0f, 0.0f, 0.55f, 0.64f, 0.0f, 0.0f, 0.35f, 0.45f);
    if (r.chance (0.6f))
        chordUnison (c);
    addColourEffect (c, 0);
    addSpaceEffect (c, 0.2f, 0.35f);
    addStandardMacros (c, 1);
}

// One of three drums with equal chance: a low tone with a pitch drop, noise and tone through a
// band-pass, or high-passed noise with a digital tone. The macros at the end work for the three of
// them, so each variant keeps cutoff slot 2 and pitch slot 2 free.
void percussive (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    switch (r.uniform (0, 2))
    {
        case 0:
        {
            Osc o;
            o.slot = 6;
            o.pitch = -24.0f;
            o.amp = 1.0f;
            oscillator (c, 1, o);
            filter1 (c, filter::lp2, r.range (300.0f, 800.0f), 0.1f);
            set (c, knob::filter1Cutoff + 1, 0.5f);
            filterDefaults (c, true);
            // A deep drop: 0.25 of the pitch knob's travel is 32 semitones.
            envTwoPitchDrop (c, 0.3f, 0.45f, 0.25f, 0.4f);
            setAmpEnvelope (c, 0.0f, 0.0f, 0.5f, 0.6f, 0.0f, 0.0f, 0.2f, 0.35f);
            addInsertDrive (c, 0.2f, 0.5f);
            break;
        }
        case 1:
        {
            Osc o;
            o.slot = 6;
            o.pitch = r.range (-5.0f, 5.0f);
            o.amp = 0.6f;
            oscillator (c, 1, o);
            // Noise at full level leads here, with the oscillator at 0.6 adding a short body that
            // drops in pitch through envelope 2.
            set (c, knob::noiseAmp, 1.0f);
            set (c, knob::noiseColor, r.range (0.6f, 0.95f));
            filter1 (c, filter::bandpass, r.range (900.0f, 2500.0f), 0.2f);
            set (c, knob::filter1Cutoff + 1, r.range (0.4f, 0.7f));
            filterDefaults (c, true);
            envelope (c, 2, 0.0f, 0.3f, 0.0f, 0.2f);
            route (c, oscKnob (1, knob::oscPitch), 1, env2, 0.15f);
            setAmpEnvelope (c, 0.0f, 0.0f, 0.45f, 0.56f, 0.0f, 0.0f, 0.2f, 0.35f);
            break;
        }
        default:
        {
            set (c, knob::noiseAmp, 1.0f);
            set (c, knob::noiseColor, 1.0f);
            Osc o;
            o.slot = r.pick (digitalList());
            o.pitch = r.range (12.0f, 36.0f);
            o.position = r.unit();
            o.amp = 0.4f;
            oscillator (c, 1, o);
            // A high-pass at 2.5 to 7 kHz leaves the top end alone, and the amp decay has the
            // lowest range of the three variants.
            filter1 (c, filter::hp2, r.range (2500.0f, 7000.0f), 0.0f);
            set (c, knob::filter1Cutoff + 2, r.range (0.1f, 0.4f));
            set (c, knob::filter1Cutoff + 1, 0.5f);
            filterDefaults (c, true);
            setAmpEnvelope (c, 0.0f, 0.0f, 0.35f, 0.5f, 0.0f, 0.0f, 0.1f, 0.25f);
            break;
        }
    }
    if (r.chance (0.4f))
        effect (c, 0, fx::reverbSmall, r.range (0.1f, 0.25f), 0.4f, 0.5f, 0.5f);
    macro (c, 1, "Tune");
    macroRoute (c, 1, oscKnob (1, knob::oscPitch), 2, 0.1f);
    macro (c, 2, "Decay");
    macroRoute (c, 2, envKnob (knob::envDecay, 4), 1, 0.2f);
    macro (c, 3, "Tone");
    macroRoute (c, 3, knob::filter1Cutoff, 2, 0.3f);
}

// Two slow envelopes of the same shape, drawn separately, raise the cutoff and the pitch. Their
// level is 1, so the sound stays at the top until the key is released.
void sweep (const RecipeContext& c)
{
    auto& r = c.r();
    oscillatorReset (c);
    {
        Osc o;
        o.slot = pickAnalogTable (r);
        o.position = 1.0f;
        o.amp = 0.7f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.slot = pickAnalogTable (r);
        o.pitch = 0.1f;
        o.position = 0.8f;
        o.amp = 0.6f;
        oscillator (c, 2, o);
    }
    set (c, knob::noiseAmp, r.range (0.4f, 0.8f));
    set (c, knob::noiseColor, r.range (0.7f, 1.0f));
    {
        const auto type = r.pick ({ filter::lp4, filter::bandpass, filter::hp2 });
        // The cutoff starts low to leave room for the rise.
        const auto cutoff = r.range (200.0f, 500.0f);
        filter1 (c, type, cutoff, 0.0f);
    }
    set (c, knob::filter1Cutoff + 2, r.range (0.3f, 0.55f));
    filterDefaults (c);
    envelope (c, 1, r.range (0.55f, 0.75f), 0.6f, 1.0f, 0.5f);
    route (c, knob::filter1Cutoff, 1, env1, r.range (0.45f, 0.7f));
    envelope (c, 2, r.range (0.55f, 0.75f), 0.6f, 1.0f, 0.5f);
    route (c, oscKnob (1, knob::oscPitch), 1, env2, r.range (0.0f, 0.1f));
    setAmpEnvelope (c, 0.4f, 0.65f, 0.6f, 0.6f, 1.0f, 1.0f, 0.5f, 0.65f);
    addUnison (c, 6, 0.3f, 0.6f);
    effect (c, 0, fx::flangerPlus, r.range (0.3f, 0.5f), 0.5f, 0.6f, 0.5f);
    effect (c, 1, fx::reverb, r.range (0.4f, 0.6f), 0.9f, 0.5f, 0.5f);
    macro (c, 1, "Sweep");
    macroRoute (c, 1, knob::filter1Cutoff, 2, 0.5f);
    macro (c, 2, "Noise");
    macroRoute (c, 2, knob::noiseAmp, 1, 0.5f);
    macro (c, 3, "Rise");
    // Slot 2 on the first oscillator, whose slot 1 holds the envelope, and slot 1 on the second,
    // which has no other route.
    macroRoute (c, 3, oscKnob (1, knob::oscPitch), 2, 0.15f);
    macroRoute (c, 3, oscKnob (2, knob::oscPitch), 1, 0.15f);
    macro (c, 4, "Space");
    macroRoute (c, 4, knob::fx2DryWet, 1, 0.35f);
}

// Builds a slowly moving bed from a digital or harmonic table and a vocal one. `soundEffect` then
// decides its shape: ring modulation, a pitch sweep and a decaying amp, or a slow swell that
// holds.
void texture (const RecipeContext& c, bool soundEffect)
{
    auto& r = c.r();
    auto& p = c.p();
    oscillatorReset (c);
    {
        Osc o;
        o.mode = r.weighted<int> ({ { mode::spectrum, 3.0f }, { mode::bendBoth, 2.0f }, { mode::formant, 2.0f }, { mode::bendPlus, 1.0f } });
        o.intensity = r.range (0.2f, 1.0f);
        o.position = r.unit();
        o.pitch = (float) r.pick ({ 0, -12, 7 });
        o.slot = r.chance (0.5f) ? r.pick (digitalList()) : pickHarmonicTable (r);
        o.amp = 0.8f;
        oscillator (c, 1, o);
    }
    {
        Osc o;
        o.slot = pickVocalTable (r);
        o.mode = mode::formant;
        o.amp = r.range (0.3f, 0.6f);
        const float interval = (float) r.pick ({ 0, 12, 19 }); // drawn before the offset
        o.pitch = interval + r.range (0.0f, 0.2f);
        o.position = r.unit();
        o.intensity = r.range (0.3f, 0.9f);
        oscillator (c, 2, o);
    }
    set (c, knob::noiseAmp, r.range (0.0f, 0.4f));
    set (c, knob::noiseColor, r.range (0.3f, 0.9f));
    {
        const auto type = r.pick ({ filter::comb, filter::bandpass, filter::lp2, filter::allpass, filter::doubleNotch });
        const auto cutoff = r.range (400.0f, 3000.0f);
        filter1 (c, type, cutoff, 0.0f);
    }
    set (c, knob::filter1Cutoff + 2, r.range (0.2f, 0.6f));
    set (c, knob::filter1Cutoff + 1, r.range (0.3f, 0.7f));
    filterDefaults (c, true);
    {
        const auto rate = r.range (0.02f, 0.12f);
        const auto curve = r.pick ({ 0, 3, 22 });
        // At most 0.12 in rate, about 0.27 Hz. Page 0 moves the first table position; page 1 moves
        // cutoff, pan and the second position together.
        setLfo (p, 0, rate, curve, 0, 0.5f);
    }
    setLfo (p, 1, r.range (0.03f, 0.15f), 3, 3, 1.0f);
    route (c, oscKnob (1, knob::oscPosition), 1, mod5, r.range (0.2f, 0.5f));
    route (c, knob::filter1Cutoff, 1, mod6, r.range (0.1f, 0.3f));
    route (c, knob::pan, 1, mod6, 0.3f);
    route (c, oscKnob (2, knob::oscPosition), 1, mod6, r.range (0.2f, 0.5f));
    if (soundEffect)
    {
        set (c, knob::modOscPitch, pitchKnob (r.range (-24.0f, 24.0f)));
        p.ringModTarget = r.uniform (0, 2);
        set (c, knob::modOscRing, r.range (0.3f, 0.8f));
        envelope (c, 2, 0.0f, r.range (0.5f, 0.7f), 0.0f, 0.5f);
        // The depth may have either sign, so the pitch falls or rises into place.
        route (c, oscKnob (1, knob::oscPitch), 1, env2, r.range (-0.3f, 0.3f));
        if (r.chance (0.5f))
        {
            p.insertType[0] = r.pick ({ insert::freqShifter, insert::sampleHold, insert::bitcrusher });
            p.insertPosition[0] = insert::postF1;
            set (c, knob::insert1Knob1, 0.8f);
            set (c, knob::insert1Knob1 + 1, r.range (0.3f, 0.7f));
        }
        setAmpEnvelope (c, 0.0f, 0.2f, 0.6f, 0.75f, 0.0f, 0.5f, 0.4f, 0.6f);
    }
    else
    {
        // An attack of at least 0.5 with a level of 1 gives a swell that lasts as long as the key
        // is held.
        setAmpEnvelope (c, 0.5f, 0.68f, 0.6f, 0.6f, 1.0f, 1.0f, 0.55f, 0.7f);
        if (r.chance (0.5f))
        {
            p.feedbackTap = 1;
            set (c, knob::feedbackAmp, r.range (0.1f, 0.35f));
        }
    }
    {
        const int type = r.pick ({ fx::delaySync, fx::flangerMinus, fx::phaserMono, fx::dimension });
        const float wet = r.range (0.3f, 0.5f), k2 = r.range (0.4f, 0.8f), k3 = r.range (0.4f, 0.7f);
        effect (c, 0, type, wet, k2, k3, 0.5f);
        const float wet2 = r.range (0.45f, 0.7f), k22 = r.range (0.8f, 1.0f), k32 = r.range (0.4f, 0.6f);
        effect (c, 1, fx::reverb, wet2, k22, k32, 0.5f);
    }
    macro (c, 1, "Drift");
    macroRoute (c, 1, knob::modRate, 1, 0.3f);
    macro (c, 2, "Colour");
    macroRoute (c, 2, knob::filter1Cutoff, 2, 0.4f);
    macro (c, 3, "Texture");
    macroRoute (c, 3, knob::noiseAmp, 1, 0.4f);
    macro (c, 4, "Space");
    macroRoute (c, 4, knob::fx2DryWet, 1, 0.3f);
}

// Does not call `oscillatorReset`, because it writes each oscillator field itself, with all three
// oscillators on. Much of the sound is left to the macros: several knobs are set to 0 and get
// their value from a macro that starts above 0.
void dubTechnoChord (const RecipeContext& c)
{
    auto& r = c.r();
    auto& p = c.p();
    // Semitones for oscillators 1 to 3. 7, 3, 0 is a minor triad from the top down; it is listed
    // twice and so comes up in a quarter of the draws.
    static constexpr int shapes[8][3] = { { 7, 3, 0 },  { 7, 3, 0 },  { 7, 3, -3 }, { 7, 3, -7 },
                                          { 7, 3, -5 }, { 10, 3, 0 }, { 7, 5, 0 },  { 14, 7, 3 } };
    const auto& shape = shapes[r.uniform (0, 7)];
    p.oscWavetable[0] = r.weighted<int> ({ { 0, 3.0f }, { 8, 2.0f }, { 6, 1.0f }, { 55, 1.0f } });
    p.oscWavetable[1] = r.weighted<int> ({ { 8, 2.0f }, { 54, 2.0f }, { 70, 1.0f }, { 0, 1.0f } });
    p.oscWavetable[2] = r.weighted<int> ({ { 26, 2.0f }, { 10, 1.0f }, { 22, 1.0f }, { 24, 1.0f } });
    for (int o = 1; o <= 3; ++o)
    {
        p.oscMode[(size_t) (o - 1)] = mode::spectrum;
        p.oscOn[(size_t) (o - 1)] = true;
        set (c, oscKnob (o, knob::oscPitch), pitchKnob ((float) shape[o - 1]));
    }
    set (c, oscKnob (1, knob::oscPosition), r.range (0.3f, 0.96f));
    set (c, oscKnob (1, knob::oscIntensity), r.range (0.69f, 0.9f));
    set (c, oscKnob (1, knob::oscAmp), r.range (0.66f, 0.93f));
    // Two separate ranges, so the stretch from 0.1 to 0.6 is left out on purpose of the draw.
    set (c, oscKnob (2, knob::oscPosition), r.chance (0.5f) ? r.range (0.0f, 0.1f) : r.range (0.6f, 0.75f));
    set (c, oscKnob (2, knob::oscIntensity), r.range (0.77f, 1.0f));
    set (c, oscKnob (2, knob::oscAmp), r.range (0.65f, 0.98f));
    set (c, oscKnob (3, knob::oscPosition), r.range (0.0f, 0.7f));
    set (c, oscKnob (3, knob::oscIntensity), r.range (0.7f, 1.0f));
    set (c, oscKnob (3, knob::oscAmp), r.range (0.64f, 0.83f));
    if (r.chance (0.2f))
        p.oscMode[0] = r.pick ({ mode::bendPlus, mode::formant });
    for (int o = 1; o <= 3; ++o)
        set (c, oscKnob (o, knob::oscRouting), 0.5f);
    p.noiseType = 0;
    set (c, knob::noiseColor, 1.0f);
    set (c, knob::noiseAmp, r.chance (0.8f) ? r.range (0.1f, 0.3f) : 0.0f);
    set (c, knob::noiseRouting, 0.5f);

    p.filterType[0] = r.weighted<int> ({ { filter::bandreject, 4.0f }, { filter::bandpass, 1.0f }, { filter::lp2, 1.0f } });
    p.filterType[1] = r.weighted<int> ({ { filter::bandreject, 3.0f },
                                         { filter::scream, 1.0f },
                                         { filter::bandpass, 1.0f },
                                         { filter::lp2, 1.0f },
                                         { filter::none, 1.0f } });
    // These ranges suit the band-reject filter. The branches below draw again for the other types,
    // so a low-pass or band-pass costs two extra draws.
    set (c, knob::filter1Cutoff, r.range (0.0f, 0.6f));
    set (c, knob::filter1Cutoff + 1, r.range (0.2f, 0.5f));
    set (c, knob::filter1Cutoff + 2, r.range (0.63f, 0.83f));
    set (c, knob::filter2Cutoff, r.range (0.25f, 1.0f));
    set (c, knob::filter2Cutoff + 1, r.range (0.0f, 0.7f));
    set (c, knob::filter2Cutoff + 2, r.range (0.85f, 0.93f));
    // At the resonance drawn above, 0.63 to 0.83, a band section has a Q of about 3.4 to 11. The
    // low-pass and the band-pass get lower ranges.
    if (p.filterType[0] == filter::lp2)
    {
        set (c, knob::filter1Cutoff, r.range (0.2f, 0.45f));
        set (c, knob::filter1Cutoff + 2, r.range (0.35f, 0.6f));
    }
    else if (p.filterType[0] == filter::bandpass)
    {
        set (c, knob::filter1Cutoff, r.range (0.25f, 0.45f));
        set (c, knob::filter1Cutoff + 2, r.range (0.5f, 0.7f));
    }
    // A band-pass in the second filter keeps the high resonance; here only the low-pass and Scream
    // are brought down.
    if (p.filterType[1] == filter::lp2 || p.filterType[1] == filter::scream)
        set (c, knob::filter2Cutoff + 2, r.range (0.4f, 0.65f));
    set (c, knob::serPar, 0.0f);
    set (c, knob::filterMix, 1.0f);
    set (c, knob::filter1Out, r.range (0.54f, 1.0f));
    set (c, knob::filter2Out, r.range (0.55f, 0.71f));

    // Envelope 3 is the one that moves the filter. `p.env` counts from 0, so its loop settings are
    // in `p.env[2]`.
    set (c, envKnob (knob::envAttack, 3), r.range (0.19f, 0.43f));
    set (c, envKnob (knob::envDecay, 3), r.range (0.24f, 0.38f));
    set (c, envKnob (knob::envDecayLevel, 3), 0.41f);
    set (c, envKnob (knob::envRelease, 3), 0.3f);
    set (c, envKnob (knob::envAttackLevel, 3), 0.92f);
    set (c, envKnob (knob::envLoopTime, 3), r.range (0.88f, 0.94f));
    set (c, envKnob (knob::envSustainLevel, 3), 0.0f);
    set (c, envKnob (knob::envVelocity, 3), 0.945f);
    set (c, envKnob (knob::envKeytrack, 3), 0.29f);
    p.env[2].mode = r.chance (0.7f) ? 2 : 0;
    p.env[2].loopCount = 1;
    p.env[2].loopShapeA = 17;
    p.env[2].loopShapeB = 18;
    // Velocity and key tracking reach into the envelope itself, so playing harder changes its
    // height and decay, not just how far it moves the filter.
    route (c, envKnob (knob::envAttackLevel, 3), 1, velocity, 0.4f);
    route (c, envKnob (knob::envDecay, 3), 1, velocity, 0.18f);
    route (c, envKnob (knob::envMorph, 3), 1, keyTracking, 1.0f);

    // Envelope 1 is used only by the optional route to the first table position below, but its
    // draws are made in each case, which keeps the later ones in place.
    set (c, envKnob (knob::envAttack, 1), r.range (0.04f, 0.45f));
    set (c, envKnob (knob::envDecay, 1), r.range (0.53f, 0.84f));
    set (c, envKnob (knob::envDecayLevel, 1), 0.27f);
    set (c, envKnob (knob::envRelease, 1), 0.57f);
    set (c, envKnob (knob::envAttackLevel, 1), 1.0f);
    set (c, envKnob (knob::envLoopTime, 1), 0.93f);
    set (c, envKnob (knob::envSustainLevel, 1), 0.0f);
    set (c, envKnob (knob::envMorph, 1), 0.077f);
    set (c, envKnob (knob::envVelocity, 1), 0.86f);
    p.env[0].loopCount = 1;
    p.env[0].loopShapeA = 17;
    p.env[0].loopShapeB = 0;

    // The amp envelope is close to an on/off gate, with instant attack and full sustain, which
    // leaves the shape of the chord to the filter envelope.
    set (c, envKnob (knob::envAttack, 4), 0.0f);
    set (c, envKnob (knob::envDecay, 4), 0.876f);
    set (c, envKnob (knob::envDecayLevel, 4), 0.99f);
    set (c, envKnob (knob::envRelease, 4), r.range (0.08f, 0.13f));
    set (c, envKnob (knob::envAttackLevel, 4), 1.0f);
    set (c, envKnob (knob::envLoopTime, 4), 0.5f);
    set (c, envKnob (knob::envSustainLevel, 4), 1.0f);
    set (c, envKnob (knob::envVelocity, 4), r.range (0.45f, 0.6f));

    const bool narrow = p.filterType[0] == filter::lp2 || p.filterType[0] == filter::bandpass;
    // A low-pass or band-pass reacts more strongly to a cutoff move than a band-reject, hence the
    // smaller depth.
    route (c, knob::filter1Cutoff, 1, env3, narrow ? r.range (0.3f, 0.4f) : r.range (0.55f, 0.65f));
    route (c, knob::filter1Cutoff + 1, 1, env3, r.range (0.24f, 0.3f));
    // Negative depth: a harder note lowers the bandwidth knob.
    route (c, knob::filter1Cutoff + 1, 2, velocity, -r.range (0.1f, 0.33f));
    route (c, knob::filter2Cutoff, 1, velocity, r.chance (0.6f) ? -r.range (0.28f, 0.66f) : r.range (0.2f, 0.35f));
    route (c, knob::filter2Cutoff + 1, 1, velocity, -r.range (0.19f, 0.31f));
    route (c, knob::filter2Cutoff + 2, 1, velocity, -r.range (0.1f, 0.3f));
    if (r.chance (0.4f))
        route (c, oscKnob (1, knob::oscPosition), 1, env1, r.range (0.3f, 0.5f));

    setLfo (p, 0, 0.0f, 22, 0, 1.0f);
    // `setLfo` has written the rate knob from a rate of 0, so the exact position must come after
    // it. Read back through the law in `lfoRateKnob`, 0.57 is about 1.8 Hz and 0.378 on the next
    // page about 0.37 Hz.
    set (c, knob::modRate, 0.57f);
    setLfo (p, 1, 0.0f, 3, 0, 1.0f);
    set (c, knob::modRate + 1, 0.378f);
    // Tiny on purpose: over 128 semitones these three depths are about 2.6, 9 and 6.4 cents, a
    // slow drift between the chord notes.
    route (c, oscKnob (1, knob::oscPitch), 1, mod5, 0.0002f);
    route (c, oscKnob (2, knob::oscPitch), 1, mod6, 0.0007f);
    route (c, oscKnob (3, knob::oscPitch), 1, mod6, 0.0005f);
    route (c, oscKnob (1, knob::oscIntensity), 1, mod6, r.range (-0.19f, 0.19f));
    route (c, oscKnob (1, knob::oscIntensity), 2, keyTracking, -r.range (0.24f, 0.65f));
    route (c, knob::filter1Cutoff + 1, 3, mod6, r.range (-0.06f, 0.04f));

    p.unison = 3;
    p.uniPitchOn = true;
    p.uniChordSpread = true;
    p.uniPitchRangeMin = -0.09f;
    p.uniPitchRangeMax = 7.02f;
    // The spread rests at 0 and macro 1 supplies it with depth 1. `uniPitchOn` stays on all the
    // same, or the macro would have nothing to act on.
    set (c, knob::unisonPitchSpread, 0.0f);
    p.uniPanOn = true;
    p.uniWtOn = r.chance (0.3f);
    set (c, knob::unisonWtSpread, 0.141f);
    set (c, knob::unisonPanSpread, 0.0f);
    set (c, knob::glide, 0.263f);
    set (c, knob::vibratoRate, 0.353f);

    p.fxType[0] = r.weighted<int> ({ { fx::ensemble, 2.0f }, { fx::phaser, 3.0f }, { fx::delaySync, 1.0f } });
    set (c, knob::fx1DryWet + 1, r.range (0.45f, 0.62f));
    set (c, knob::fx1DryWet + 2, r.range (0.25f, 0.95f));
    set (c, knob::fx1DryWet + 3, r.range (0.18f, 0.7f));
    // The wet amount also rests at 0 and comes from macro 7.
    set (c, knob::fx1DryWet, 0.0f);
    p.fxType[1] = r.chance (0.7f) ? fx::delayShort : fx::reverb;
    // The array type is spelled out because a braced list cannot stand as a branch of a
    // conditional expression. The timing is drawn for the reverb as well.
    p.fxSync[1] = r.chance (0.5f) ? std::array<std::int32_t, 4> { 3, 8, 1, 4 } : std::array<std::int32_t, 4> { 3, 16, 3, 16 };
    set (c, knob::fx2DryWet + 2, r.range (0.46f, 0.48f));
    set (c, knob::fx2DryWet + 3, 0.034f);
    set (c, knob::fx2DryWet, 0.0f);
    set (c, knob::fx2DryWet + 1, 0.0f);

    // Read after the second effect is chosen, as the names of macros 5 and 6 depend on it.
    const bool reverb = p.fxType[1] == fx::reverb;
    macro (c, 1, "Osc Pitch");
    // `macro` has just set the knob to 0, so a start value must follow it; the same order holds
    // for macros 5 to 8. At 1, in 75 percent of cases, the unison chord is fully spread.
    set (c, knob::macro1, r.chance (0.75f) ? 1.0f : r.range (0.4f, 0.6f));
    macroRoute (c, 1, knob::unisonPitchSpread, 1, 1.0f);
    macro (c, 2, "Fltr Attck");
    macroRoute (c, 2, envKnob (knob::envAttack, 3), 2, 0.55f);
    macro (c, 3, "Filter Mix");
    // The mix was set to 1, so the full negative depth lets the macro take it down to 0.
    macroRoute (c, 3, knob::filterMix, 1, -1.0f);
    macro (c, 4, "Cutoff");
    macroRoute (c, 4, knob::filter1Cutoff, 3, 0.74f);
    macro (c, 5, reverb ? "Rev Mix" : "Delay Mix");
    set (c, knob::macro1 + 4, r.range (0.4f, 0.6f));
    macroRoute (c, 5, knob::fx2DryWet, 1, 1.0f);
    macro (c, 6, reverb ? "Rev Size" : "Dly Damp");
    set (c, knob::macro1 + 5, r.range (0.2f, 0.4f));
    macroRoute (c, 6, knob::fx2DryWet + 1, 1, 1.0f);
    macro (c, 7, p.fxType[0] == fx::phaser ? "Phasr Mix" : p.fxType[0] == fx::delaySync ? "Echo Mix" : "Chorus Mix");
    set (c, knob::macro1 + 6, r.range (0.45f, 0.92f));
    macroRoute (c, 7, knob::fx1DryWet, 1, 1.0f);
    macro (c, 8, "Stereo");
    set (c, knob::macro1 + 7, r.range (0.6f, 0.75f));
    macroRoute (c, 8, knob::unisonPanSpread, 1, 1.0f);

    // About a third of the patches get the equaliser: a raised peak in the upper part of its
    // frequency knob, with the high band at or just below the middle.
    if (r.chance (0.35f))
    {
        p.eqOn = true;
        set (c, knob::eqLow, 0.52f);
        set (c, knob::eqPeak, r.range (0.55f, 0.74f));
        set (c, knob::eqPeakFreq, r.range (0.8f, 1.0f));
        set (c, knob::eqHigh, r.range (0.4f, 0.5f));
    }
}
} // namespace brvl_stormhold::stormhold::recipe
