// What the sound generator's typed sounds hold: each type is rolled over many seeds, saved as a preset and read back, and every
// knob, switch, routing and macro its recipe sets is checked against the
// range or choices that recipe draws from. Choices that are drawn uniformly
// must all turn up over the seeds.

#include "StormholdTestRig.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/GeneratorRecipes.h"
#include "hosted/stormhold/engine/SoundGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace stormhold_rolls
{
namespace sh = brvl_stormhold::stormhold;
using sh::Patch;
namespace knob = brvl_stormhold::stormhold::knob;
namespace source = brvl_stormhold::stormhold::source;

// Seeds per type. They are fixed, so a run always rolls the same sounds and a choice that fails to
// turn up fails every time. Lowering the number can make expectAllSeen fail on a rare choice even
// though the recipe is unchanged.
constexpr int rolls = 48;
// Depths and stepper values travel in a fixed decimal form.
constexpr float slack = 1.0e-5f;

// Filter, insert, effect and oscillator mode numbers as the sound stores them.
namespace flt
{
// These numbers are written out here instead of being read from the engine, so a renumbering there
// shows up as failing checks. Type 10 has no name in this list and appears as a bare 10 in the
// allowed lists below.
constexpr int none = 0, lp4 = 1, lp2 = 2, hp2 = 4, allpass = 5, doubleNotch = 6, bandpass = 7, bandreject = 8,
              scream = 9, comb = 11, acid = 12;
}
namespace fx
{
// The order matters to colourEffect, which tells the three tube types (15, 16, 17) from the rest
// by testing for a number above dimension (14). A new type placed above 14 would fall into the
// tube branch.
constexpr int none = 0, reverb = 1, reverbSmall = 2, flangerPlus = 3, flangerMinus = 5, chorus = 7, ensemble = 9,
              phaser = 10, phaserMono = 11, delaySync = 12, delayShort = 13, dimension = 14, classicTube = 15,
              tubeTube = 16, brightTube = 17;
}
namespace ins
{
constexpr int none = 0, sampleHold = 2, bitcrusher = 3, freqShifter = 4, sineShaper = 6, parabolic = 7, clipper = 8;
}
namespace osc
{
constexpr int spectrum = 0, bendPlus = 1, bendBoth = 2, formant = 4;
}

// Wavetable slot families.
const std::vector<int> analogSlots { 2, 3, 4, 5, 6, 7, 8 };
// The families overlap: 16 and 24 are also harmonic slots, and 2, 4, 5 and 6 are also analog ones.
// A slot number by itself therefore does not tell which picker drew it; a check can only say that
// the slot is allowed.
const std::vector<int> softSlots { 5, 6, 4, 2, 16, 24 };
const std::vector<int> harmonicSlots { 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 };
const std::vector<int> vocalSlots { 51, 52, 53, 54, 55, 58, 59 };
const std::vector<int> chordSlots { 81, 82, 83, 84 };
const std::vector<int> brightSlots { 2, 7, 8, 0, 3, 69, 72 };
// Slots 69 and 72 are in brightSlots too, and 56 and 57 lie between vocal slots. The list leaves
// out 58, 59 and 62, so it cannot be replaced by a plain span from 9 to 80.
const std::vector<int> digitalSlots { 9,  10, 11, 12, 13, 56, 57, 60, 61, 63, 64, 65, 66, 67,
                                      68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80 };
const std::vector<int> driveSlots { 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                    42, 43, 44, 45, 46, 47, 48, 49 };
// The set a driven recipe may put in insert 1. sampleHold is left out on purpose of the check: the
// sound effect type and the industrial accent draw it, and they test against lists of their own.
const std::vector<int> driveInserts { ins::parabolic, ins::sineShaper, ins::clipper, ins::bitcrusher, ins::freqShifter };
const std::vector<int> colourEffects { fx::dimension, fx::chorus, fx::ensemble, fx::classicTube,
                                       fx::brightTube, fx::tubeTube, fx::phaser };

// Takes the first list by value, so the shared family lists stay as they are. Duplicates are kept,
// which does no harm because the result is only searched for membership.
std::vector<int> join (std::vector<int> a, const std::vector<int>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Oscillators count from 1 and each owns a block of oscStride knobs, with `part` as the offset
// inside the block. Oscillator 1 sits at oscBase + part, oscillator 3 at oscBase + 2 * oscStride +
// part. Passing 0 would land one block before the first.
int oscKnob (int o, int part) { return knob::oscBase + knob::oscStride * (o - 1) + part; }
// Envelope knobs are laid out the other way round from the oscillators': the same knob of the
// envelopes stands side by side. `first` is envelope 1's knob, so envelope 4's attack is envAttack
// + 3.
int envKnob (int first, int env) { return first + env - 1; }
// The three knobs of a filter follow each other as cutoff, bandwidth, resonance. Resonance is at
// +2, not +1, which is easy to get wrong when adding a check.
constexpr int f1Cutoff = knob::filter1Cutoff, f1Bandwidth = knob::filter1Cutoff + 1,
              f1Resonance = knob::filter1Cutoff + 2;
constexpr int f2Cutoff = knob::filter2Cutoff, f2Bandwidth = knob::filter2Cutoff + 1,
              f2Resonance = knob::filter2Cutoff + 2;
// Source numbers run on from the first of their kind, as the knobs do, so the other envelopes are
// reached by adding to envelope1.
constexpr int env1 = source::envelope1, env2 = source::envelope1 + 1, env3 = source::envelope1 + 2;
constexpr int mod5 = source::modulator5, mod6 = mod5 + 1, mod7 = mod5 + 2, mod8 = mod5 + 3;

float hzOf (float cutoff) { return 1045.0f * std::exp2 ((cutoff - 0.5f) * 10.0f); }
float semitonesOf (float pitch) { return (pitch - 0.5f) * 128.0f; }

// A value drawn from [lo, hi), or exactly lo when both ends are equal.
struct Range
{
    float lo, hi;
    // Both ends are widened by the slack, so a value that the preset's decimals rounded up to hi
    // still passes. With { 0.25, 0.45 }, 0.45 passes and 0.4501 does not. The ends must be in
    // order: a pair with lo above hi by more than the slack accepts nothing, which matters for
    // negative depths such as { -0.33, -0.1 }.
    bool holds (float v) const
    {
        if (lo == hi)
            return std::abs (v - lo) <= slack;
        return v >= lo - slack && v < hi + slack;
    }
};
// Equal ends select the symmetric comparison in holds(), so a fixed setting and a drawn one go
// through the same helpers.
Range exactly (float v) { return { v, v }; }

bool contains (const std::vector<int>& list, int v) { return std::find (list.begin(), list.end(), v) != list.end(); }

// Checks of one rolled sound; remembers which choices it saw.
struct Check
{
    // A reference, so a Check must not outlive the sound it looks at. It also lets a Check be
    // built once and read the sound's later state.
    const Patch& p;
    // Choices by label, shared by the Checks of a test. Being a reference, it can be filled from
    // the const methods below. The label is the key, so the text given here and the text given to
    // expectAllSeen must match letter for letter.
    std::map<std::string, std::set<int>>& seen;

    // The base of nearly every knob check. It uses EXPECT, not ASSERT, so one wrong knob does not
    // hide the others of the same sound.
    void knobIn (int k, Range r) const
    {
        EXPECT_TRUE (r.holds (p.knobs[(size_t) k])) << '"' << sh::knobName (k) << "\" = " << p.knobs[(size_t) k]
                                                    << ", wanted [" << r.lo << ", " << r.hi << ")";
    }
    void knobIs (int k, float v) const { knobIn (k, exactly (v)); }
    // For knobs a recipe is expected to leave alone: the wanted value comes from the engine's own
    // table of defaults, so changing a default there does not break the test.
    void knobDefault (int k) const { knobIs (k, sh::knobDefault (k)); }
    // Compares in hertz because the recipes draw their cutoffs in hertz. The tolerance is a
    // factor, not a fixed amount, since the scale is exponential: a rounding of 0.00001 on the
    // knob changes the frequency by 2^0.0001, about 0.007 %, and the factors 0.9999 and 1.0001
    // leave room for 0.01 %.
    void cutoffHz (int k, Range hz) const
    {
        const float f = hzOf (p.knobs[(size_t) k]);
        EXPECT_TRUE (f >= hz.lo * 0.9999f && f < hz.hi * 1.0001f)
            << '"' << sh::knobName (k) << "\" = " << f << " Hz, wanted [" << hz.lo << ", " << hz.hi << ")";
    }
    // Semitones from a list of whole offsets plus a drawn fraction.
    void pitch (int o, const std::vector<float>& bases, Range fraction = exactly (0.0f)) const
    {
        // Passes if any base plus the fraction fits. With bases { 0, 12, 7, -12 } and fraction {
        // 0.03, 0.1 }, 7.05 fits through base 7, while 7.0 fits none. Widening by 0.001 semitone
        // covers the rounding of the knob, since 0.001 / 128 is about 0.000008. It also makes the
        // two ends differ when the fraction is exact, so holds() takes its interval branch.
        const float s = semitonesOf (p.knobs[(size_t) oscKnob (o, knob::oscPitch)]);
        bool ok = false;
        for (float b : bases)
            ok = ok || Range { fraction.lo + b - 1.0e-3f, fraction.hi + b + 1.0e-3f }.holds (s);
        EXPECT_TRUE (ok) << "osc " << o << " pitch " << s << " semitones";
    }
    // For a pitch drawn from one continuous span, where pitch() handles a choice of separate
    // offsets. Both ends are in semitones relative to the unshifted oscillator.
    void pitchIn (int o, Range semitones) const
    {
        const float s = semitonesOf (p.knobs[(size_t) oscKnob (o, knob::oscPitch)]);
        EXPECT_TRUE ((Range { semitones.lo - 1.0e-3f, semitones.hi + 1.0e-3f }.holds (s))) << "osc " << o << " pitch " << s;
    }
    // Does two jobs: it rejects a value outside the list at once, and it records the value so that
    // expectAllSeen can later ask whether the whole list turned up. The value is recorded even
    // when it is not allowed, but the first check has already failed by then.
    void oneOf (const char* what, int v, const std::vector<int>& allowed) const
    {
        EXPECT_TRUE (contains (allowed, v)) << what << " = " << v;
        seen[what].insert (v);
    }
    void is (const char* what, int v, int wanted) const { EXPECT_EQ (v, wanted) << what; }
    // Slot n (from 1) of a knob's modulation.
    void route (int k, int slot, int src, Range depth) const
    {
        // Slots are named from 1 in the tests and stored from 0. The slot number is part of what
        // is checked: a recipe that puts the right source in the wrong slot fails, because a macro
        // or a second source is expected in the neighbouring one.
        const auto& s = p.mods[(size_t) k].slots[(size_t) (slot - 1)];
        EXPECT_EQ (s.source, src) << "source of slot " << slot << " of \"" << sh::knobName (k) << '"';
        EXPECT_TRUE (depth.holds (s.depth))
            << "depth of slot " << slot << " of \"" << sh::knobName (k) << "\" = " << s.depth;
    }
    void route (int k, int slot, int src, float depth) const { route (k, slot, src, exactly (depth)); }
    void noRoute (int k, int slot) const
    {
        // An empty slot is marked by source -1. Source 0 is a number like any other here, so
        // testing for 0 would not find an empty slot.
        EXPECT_EQ (p.mods[(size_t) k].slots[(size_t) (slot - 1)].source, -1)
            << "slot " << slot << " of \"" << sh::knobName (k) << "\" should be empty";
    }
    // Most macros rest at 0, so the sound starts as the recipe voiced it and the macro's route
    // comes in as the player turns it.
    void macro (int n, const char* name, float value = 0.0f) const { macro (n, name, exactly (value)); }
    void macro (int n, const char* name, Range value) const
    {
        // Macro numbers start at 1, names are stored from 0, and the macro knobs follow macro1.
        // The name has to match exactly, including the shortened spellings such as "Fltr Attck".
        EXPECT_EQ (p.macroNames[(size_t) (n - 1)], name) << "macro " << n;
        knobIn (knob::macro1 + n - 1, value);
    }
    // A macro's route is an ordinary modulation slot whose source is that macro, so macros compete
    // with envelopes, LFOs and velocity for the same slots of a knob.
    void macroRoute (int n, int k, int slot, float depth) const { route (k, slot, source::macro1 + n - 1, depth); }
    void macroRoute (int n, int k, int slot, Range depth) const { route (k, slot, source::macro1 + n - 1, depth); }

    struct Osc
    {
        // Only the slots have no default. Fields left out at the end of a braces list keep the
        // values below, and they are still checked: { { 6 } } demands slot 6, spectrum mode,
        // position 0, and intensity, amp and routing of 1. Leaving a field out never means that it
        // is ignored.
        std::vector<int> slots;
        std::vector<int> modes { osc::spectrum };
        Range position = exactly (0.0f), intensity = exactly (1.0f), amp = exactly (1.0f), routing = exactly (1.0f);
    };
    void oscillator (int o, const Osc& s, const char* slotLabel = nullptr) const
    {
        // With a label the slot goes through oneOf and is remembered; without one it is only
        // tested against the list. The mode is not remembered in either case, so a test that wants
        // all modes seen has to record them itself.
        const auto i = (size_t) (o - 1);
        EXPECT_TRUE (p.oscOn[i]) << "osc " << o << " on";
        if (slotLabel != nullptr)
            oneOf (slotLabel, p.oscWavetable[i], s.slots);
        else
            EXPECT_TRUE (contains (s.slots, p.oscWavetable[i])) << "osc " << o << " slot " << p.oscWavetable[i];
        EXPECT_TRUE (contains (s.modes, p.oscMode[i])) << "osc " << o << " mode " << p.oscMode[i];
        knobIn (oscKnob (o, knob::oscPosition), s.position);
        knobIn (oscKnob (o, knob::oscIntensity), s.intensity);
        knobIn (oscKnob (o, knob::oscAmp), s.amp);
        knobIn (oscKnob (o, knob::oscRouting), s.routing);
    }
    // As the oscillator reset leaves it.
    void oscillatorOff (int o) const
    {
        // An oscillator the recipe skipped must look untouched and not merely be switched off:
        // slot 2, no pitch shift and amp 0. Leftover settings from a half-run step would show
        // here.
        const auto i = (size_t) (o - 1);
        EXPECT_FALSE (p.oscOn[i]) << "osc " << o;
        EXPECT_EQ (p.oscWavetable[i], 2);
        knobIs (oscKnob (o, knob::oscPitch), 0.5f);
        knobIs (oscKnob (o, knob::oscAmp), 0.0f);
    }

    void filter1 (const std::vector<int>& types, Range hz, Range resonance, Range bandwidth = exactly (0.5f)) const
    {
        // Besides the filter's own settings this demands a filter mix, noise routing and feedback
        // routing of 1. Recipes that use both filters set these differently and have their filters
        // checked knob by knob instead. The type is tested but not recorded.
        EXPECT_TRUE (contains (types, p.filterType[0])) << "filter 1 type " << p.filterType[0];
        cutoffHz (f1Cutoff, hz);
        knobIn (f1Resonance, resonance);
        knobIn (f1Bandwidth, bandwidth);
        knobIs (knob::filterMix, 1.0f);
        knobIs (knob::noiseRouting, 1.0f);
        knobIs (knob::feedbackRouting, 1.0f);
    }
    void envelope (int env, Range attack, Range decay, Range level, Range release) const
    {
        // The order is attack, decay, decay level, release, with the level in third place. The
        // attack level is not a parameter: it is required to be 1, so an envelope with another
        // peak, such as envelope 3 of the dub chords, is checked knob by knob.
        knobIn (envKnob (knob::envAttack, env), attack);
        knobIn (envKnob (knob::envDecay, env), decay);
        knobIn (envKnob (knob::envDecayLevel, env), level);
        knobIn (envKnob (knob::envRelease, env), release);
        knobIs (envKnob (knob::envAttackLevel, env), 1.0f);
    }
    void ampEnvelope (float a, float b, float c, float d, float e, float f, float g, float h) const
    {
        // Envelope 4 drives the amplifier. The eight numbers are four pairs of low and high, and a
        // pair of equal numbers asks for that exact value, so 1.0f, 1.0f in the third pair means
        // the level must be 1.
        envelope (4, { a, b }, { c, d }, { e, f }, { g, h });
    }
    void filterEnvelope (Range depth, Range decay, Range level, float attackHi) const
    {
        // Covers the common filter envelope: envelope 1 with an attack starting from 0, a release
        // between 0.25 and 0.45, and its route in the cutoff's first slot. Recipes with something
        // else in that slot, or with another release, spell the checks out.
        envelope (1, { 0.0f, attackHi }, decay, level, { 0.25f, 0.45f });
        route (f1Cutoff, 1, env1, depth);
    }
    void lfo (int page, Range rate, const std::vector<int>& curveA, int curveB, float morph, float amp = 1.0f) const
    {
        const auto m = (size_t) page;
        EXPECT_EQ (p.modType[m], 0) << "page " << page << " is an LFO";
        // The recipe's rates are converted to knob values by the engine's own lfoRateKnob, end by
        // end, so the check follows the engine's scale. This works only as long as a higher rate
        // gives a higher knob value.
        knobIn (knob::modRate + page, { sh::lfoRateKnob (rate.lo), sh::lfoRateKnob (rate.hi) });
        knobIs (knob::modAmp + page, amp);
        knobIs (knob::modMorph + page, morph);
        EXPECT_TRUE (contains (curveA, p.lfo[m].curveA)) << "page " << page << " curve A " << p.lfo[m].curveA;
        EXPECT_EQ (p.lfo[m].curveB, curveB) << "page " << page << " curve B";
    }
    void effect (int slot, const std::vector<int>& types, Range wet, Range k2, Range k3, Range k4,
                 const char* label = nullptr) const
    {
        // The two effects have separate knob blocks, each with dry/wet first and three more knobs
        // after it. What those three do depends on the effect type, so they are passed by
        // position.
        const int base = slot == 0 ? knob::fx1DryWet : knob::fx2DryWet;
        if (label != nullptr)
            oneOf (label, p.fxType[(size_t) slot], types);
        else
            EXPECT_TRUE (contains (types, p.fxType[(size_t) slot])) << "effect " << slot + 1 << " type";
        knobIn (base, wet);
        knobIn (base + 1, k2);
        knobIn (base + 2, k3);
        knobIn (base + 3, k4);
    }
    void colourEffect (int slot) const
    {
        // The tube types, which are numbered above dimension, are mixed a little stronger. Classic
        // tube is held to 0.3 to 0.6 wet; chorus, ensemble, phaser and dimension to 0.25 to 0.5.
        const float w = p.fxType[(size_t) slot] > fx::dimension ? 0.3f : 0.25f;
        effect (slot, colourEffects, { w, 2.0f * w }, { 0.3f, 0.7f }, { 0.3f, 0.6f }, { 0.3f, 0.6f });
    }
    void spaceEffect (Range wet, int genre) const
    {
        // Genres 4 and 9 get a drier space: a wet range of 0.15 to 0.35 becomes 0.09 to 0.21. Both
        // ends are scaled, so the range stays in order.
        const float s = genre == 4 || genre == 9 ? 0.6f : 1.0f;
        const Range scaled { wet.lo * s, wet.hi * s };
        oneOf ("space effect", p.fxType[1], { fx::delayShort, fx::reverb, fx::reverbSmall });
        // Delay and reverb use the same knobs for different things, so each has its own ranges.
        // The delay must also carry one of three whole sets of times: the four numbers are
        // compared together, so a mix of two sets fails. Genre 8 raises the reverb's second knob
        // limit from 0.8 to 0.95.
        if (p.fxType[1] == fx::delayShort)
        {
            effect (1, { fx::delayShort }, scaled, { 0.35f, 0.6f }, { 0.3f, 0.6f }, exactly (0.5f));
            const auto& t = p.fxSync[1];
            EXPECT_TRUE ((t == std::array<std::int32_t, 4> { 3, 16, 3, 16 } || t == std::array<std::int32_t, 4> { 1, 8, 3, 16 }
                          || t == std::array<std::int32_t, 4> { 1, 4, 1, 4 }))
                << "delay times " << t[0] << "/" << t[1] << " " << t[2] << "/" << t[3];
        }
        else
            effect (1, { fx::reverb, fx::reverbSmall }, scaled, { 0.45f, genre == 8 ? 0.95f : 0.8f }, { 0.4f, 0.6f },
                    { 0.35f, 0.7f });
    }
    void unisonOf (int maxVoices, Range pitchSpread) const
    {
        // Two voices is the least a spread sound may have, so this also fails for a sound without
        // unison. Callers whose recipe makes unison optional test p.unison or the chord spread
        // first.
        EXPECT_GE (p.unison, 2);
        EXPECT_LE (p.unison, maxVoices);
        seen["unison voices"].insert (p.unison);
        knobIn (knob::unisonPitchSpread, pitchSpread);
        // The switch and the amount are separate settings. A spread knob with its switch off would
        // pass the range check alone, so both are required here.
        EXPECT_TRUE (p.uniPitchOn);
        knobIn (knob::unisonPanSpread, { 0.7f, 1.0f });
        EXPECT_TRUE (p.uniPanOn);
        EXPECT_FALSE (p.uniChordSpread);
        EXPECT_EQ (p.uniPitchRangeMax, 0.5f);
        EXPECT_EQ (p.uniPitchRangeMin, 0.0f);
    }
    bool hasChordUnison() const { return p.uniChordSpread; }
    void chordUnison() const
    {
        // The chord form of unison differs from the ordinary one in every setting checked: exactly
        // three voices, the chord switch on, fixed spreads, and a pitch range up to 24 where
        // unisonOf wants 0.5. A sound passes one of the two checks, not both.
        EXPECT_EQ (p.unison, 3);
        EXPECT_TRUE (p.uniPitchOn && p.uniPanOn && p.uniChordSpread);
        knobIs (knob::unisonPitchSpread, 0.292f);
        knobIs (knob::unisonPanSpread, 0.8f);
        EXPECT_EQ (p.uniPitchRangeMax, 24.0f);
        EXPECT_EQ (p.uniPitchRangeMin, 0.0f);
    }
    void noUnison() const { EXPECT_EQ (p.unison, 1); }
    // The bass voice: one voice, maybe gliding, maybe legato.
    void monoVoice() const
    {
        EXPECT_EQ (p.voiceMode, 1) << "monophonic";
        // Gliding is optional, but a glide that is present must lie in its range: 0.05 would fail
        // although 0 passes. The trigger is recorded under one label for the recipes that call
        // this, so both settings have to turn up among them together and not within each type.
        if (p.knobs[knob::glide] != 0.0f)
            knobIn (knob::glide, { 0.1f, 0.35f });
        EXPECT_TRUE (p.trigger == 0 || p.trigger == 1);
        seen["mono trigger"].insert (p.trigger);
        ampEnvelope (0.0f, 0.05f, 0.4f, 0.6f, 0.85f, 1.0f, 0.1f, 0.25f);
    }
    void legatoVoice (Range glide) const
    {
        // Unlike monoVoice, the legato trigger and the glide are both required here, and the
        // amplifier envelope is left to the caller because it differs from recipe to recipe.
        EXPECT_EQ (p.voiceMode, 1) << "monophonic";
        EXPECT_EQ (p.trigger, 1) << "legato";
        knobIn (knob::glide, glide);
    }
    void driveInsert (Range knob2) const
    {
        // The first knob's range is the same for each driven recipe; only the second varies and
        // comes from the caller. Position 3 is checked because an insert of the right type placed
        // elsewhere in the signal path would sound different.
        oneOf ("drive insert", p.insertType[0], driveInserts);
        EXPECT_EQ (p.insertPosition[0], 3) << "insert 1 after filter 1";
        knobIn (knob::insert1Knob1, { 0.5f, 1.0f });
        knobIn (knob::insert1Knob1 + 1, knob2);
    }
    void standardMacros (int fxSlot) const
    {
        macro (1, "Cutoff");
        // The routes sit in fixed slots: cutoff slot 3, resonance slot 2, attack slot 1. A recipe
        // that uses these macros has to leave those slots free, so its filter envelope and
        // velocity go in cutoff slots 1 and 2.
        macroRoute (1, f1Cutoff, 3, { 0.25f, 0.4f });
        macro (2, "Reso");
        macroRoute (2, f1Resonance, 2, { 0.2f, 0.35f });
        macro (3, "Space");
        // The space macro must act on the effect that holds the delay or reverb. That is effect 1
        // for sequences and gates and effect 2 for stabs, so the caller passes the slot, counted
        // from 0.
        macroRoute (3, fxSlot == 0 ? knob::fx1DryWet : knob::fx2DryWet, 1, { 0.3f, 0.5f });
        macro (4, "Attack");
        macroRoute (4, envKnob (knob::envAttack, 4), 1, 0.45f);
    }
};

// Every type's sound for seeds 1..rolls, saved as a preset and read back.
class StormholdRolledSounds : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so records do not leak between tests. Within
    // a test they add up across types until expectAllSeen erases a label or the test clears the
    // map.
    std::map<std::string, std::set<int>> seen;

    std::vector<Patch> roll (int type, int genre)
    {
        std::vector<Patch> sounds;
        for (std::uint32_t seed = 1; seed <= (std::uint32_t) rolls; ++seed)
        {
            Patch generated;
            // Multiplying by 7919 spreads the seeds instead of using neighbouring numbers.
            // Unsigned arithmetic keeps the product well defined, and 48 * 7919 = 380112 is far
            // from the limit anyway.
            sh::generateTypedSound (generated, type, genre, seed * 7919u);
            writer.setSound (generated);
            juce::String error;
            // The checks look at the sound the reader took from the preset, not at the generated
            // one, so they cover saving and loading as well. That round trip is also why
            // comparisons allow the slack. A failed read is reported but does not stop the loop,
            // and the reader's current sound is still added, so later failures for the same roll
            // may only be consequences.
            EXPECT_TRUE (reader.readPresetData (writer.createPresetData(), true, error)) << error;
            sounds.push_back (reader.captureSound());
        }
        return sounds;
    }

    // Runs `check` on every rolled sound of the type, with the seed in the trace.
    template <typename Fn>
    void forEachRoll (int type, int genre, Fn&& check)
    {
        // All sounds are made before the first check runs and stay alive in this list, which is
        // what makes the references inside each Check valid.
        const auto sounds = roll (type, genre);
        for (size_t i = 0; i < sounds.size(); ++i)
        {
            SCOPED_TRACE (std::string (sh::soundTypeName (type)) + ", genre " + std::to_string (genre) + ", roll "
                          + std::to_string (i + 1));
            // The check gets a temporary bound to a const reference and must not keep it. An
            // ASSERT inside the callback leaves only that call, so the remaining rolls are still
            // checked.
            check (Check { sounds[i], seen });
        }
    }

    // Every listed choice turned up in at least one roll.
    void expectAllSeen (const char* what, const std::vector<int>& choices)
    {
        // Asks only that the listed choices were drawn; values outside the list are caught by
        // oneOf at the time of the roll. A label nobody recorded gives an empty set, so a
        // misspelled label fails for every choice.
        for (int v : choices)
            EXPECT_EQ (seen[what].count (v), 1u) << what << " never drew " << v;
        // Erasing lets the same label be used again for the next type without the earlier type's
        // choices counting towards it.
        seen.erase (what);
    }

private:
    brvl_stormhold::StormholdProcessor writer, reader;
};

//==============================================================================
struct PadRow
{
    int type;
    // Allowed slots for oscillators 1 and 2.
    std::vector<int> slotA, slotB;
    // `hz` is the cutoff range for the filter types other than the highpass; `depth` is how far
    // the second LFO moves oscillator 1's wavetable position.
    Range hz, depth;
    // Lower end of the amplifier's attack. The upper end is 0.62 for every pad, so the types
    // starting at 0.25 can come in sooner than the others.
    float attackFrom;
};

TEST_F (StormholdRolledSounds, PadsHoldTheirTablesFilterMotionAndMacros)
{
    // One row per pad type, holding what differs in numbers. Differences in structure, such as the
    // forced noise of type 17, the drive of type 18 or the formant mode of type 21, are branches
    // in the check below. A new pad needs a row and a look at those branches.
    const std::vector<PadRow> rows {
        { 14, softSlots, softSlots, { 350.0f, 1200.0f }, { 0.05f, 0.25f }, 0.4f },
        { 15, join (harmonicSlots, digitalSlots), harmonicSlots, { 900.0f, 3200.0f }, { 0.25f, 0.45f }, 0.4f },
        { 16, brightSlots, brightSlots, { 2000.0f, 6000.0f }, { 0.05f, 0.25f }, 0.4f },
        { 17, softSlots, harmonicSlots, { 2000.0f, 6000.0f }, { 0.05f, 0.25f }, 0.4f },
        { 18, driveSlots, digitalSlots, { 900.0f, 3200.0f }, { 0.05f, 0.25f }, 0.4f },
        { 19, join (chordSlots, analogSlots), analogSlots, { 900.0f, 3200.0f }, { 0.05f, 0.25f }, 0.25f },
        { 20, { 7, 2 }, { 8, 2 }, { 900.0f, 3200.0f }, { 0.05f, 0.25f }, 0.25f },
        { 21, vocalSlots, vocalSlots, { 900.0f, 3200.0f }, { 0.05f, 0.25f }, 0.4f },
    };
    for (const auto& row : rows)
    {
        const bool dirty = row.type == 18, choir = row.type == 21, airy = row.type == 17;
        forEachRoll (row.type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            c.oscillator (1, { row.slotA,
                               choir ? std::vector<int> { osc::formant } : std::vector<int> { osc::spectrum, osc::bendBoth, osc::formant },
                               { 0.0f, 1.0f }, { 0.4f, 1.0f }, exactly (0.8f) });
            c.pitch (1, { 0.0f });
            c.oscillator (2, { row.slotB, { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f), { 0.4f, 0.75f } });
            // Oscillator 2 sits on one of four intervals and is then detuned upwards by 0.03 to
            // 0.1 semitone. An octave down therefore shows up between -11.97 and -11.9, and an
            // exact -12 is a failure.
            c.pitch (2, { 0.0f, 12.0f, 7.0f, -12.0f }, { 0.03f, 0.1f });
            // Oscillator 3 is optional. When it is there, it plays a soft table or repeats the one
            // oscillator 1 drew, so the allowed list depends on the sound under test.
            if (p.oscOn[2])
            {
                c.oscillator (3, { join (softSlots, { p.oscWavetable[0] }), { osc::spectrum }, { 0.0f, 1.0f },
                                   exactly (1.0f), { 0.2f, 0.45f } });
                c.pitch (3, { -12.0f, 12.0f, 19.0f });
            }
            else
                c.oscillatorOff (3);
            c.seen["pad osc 3 on"].insert (p.oscOn[2] ? 1 : 0);

            // filter1 tests the type without recording it, so the choice is recorded here first to
            // let expectAllSeen confirm all three types.
            if (dirty)
                c.oneOf ("dirty pad filter", p.filterType[0], { flt::scream, flt::comb, flt::bandpass });
            // A highpass keeps what lies above its cutoff, so it has a low range of its own, 200
            // to 600 Hz. With the row's range, up to 6000 Hz, it would remove most of the pad's
            // body.
            c.filter1 (dirty ? std::vector<int> { flt::scream, flt::comb, flt::bandpass }
                             : std::vector<int> { flt::lp2, flt::lp4, flt::bandpass, flt::hp2 },
                       p.filterType[0] == flt::hp2 ? Range { 200.0f, 600.0f } : row.hz, { 0.05f, 0.3f }, { 0.3f, 0.6f });

            c.lfo (0, { 0.05f, 0.2f }, { 0, 3 }, 0, 1.0f);
            c.route (f1Cutoff, 1, mod5, { 0.05f, 0.15f });
            c.lfo (1, { 0.04f, 0.18f }, { 3 }, 3, 1.0f);
            c.route (oscKnob (1, knob::oscPosition), 1, mod6, row.depth);
            // The two positions move against each other: one LFO feeds both, and oscillator 2's
            // depth is the exact negative of oscillator 1's. If that was drawn as 0.12, this must
            // be -0.12. The depth is read back from the sound because it is random.
            c.route (oscKnob (2, knob::oscPosition), 1, mod6, -p.mods[(size_t) oscKnob (1, knob::oscPosition)].slots[0].depth);
            // In this genre only type 15 has the third modulator on intensity and pan. For the
            // other pads the pan slot must be empty, so a step that leaks into all recipes is
            // noticed.
            if (row.type == 15)
            {
                c.lfo (2, { 0.02f, 0.08f }, { 0 }, 3, 0.5f);
                c.route (oscKnob (1, knob::oscIntensity), 1, mod7, { 0.1f, 0.3f });
                c.route (knob::pan, 1, mod7, 0.2f);
            }
            else
                c.noRoute (knob::pan, 1);

            // Type 17 must have noise, and the first range fails if it is missing. Other pads may
            // have none, but if they do, it has to follow the same ranges.
            if (airy || p.knobs[knob::noiseAmp] > 0.0f)
            {
                c.knobIn (knob::noiseAmp, { 0.1f, 0.3f });
                c.knobIn (knob::noiseColor, { 0.6f, 0.95f });
            }

            c.ampEnvelope (row.attackFrom, 0.62f, 0.55f, 0.65f, 0.85f, 1.0f, 0.45f, 0.65f);
            // A chord pad may take the chord unison or the ordinary one, and the sound itself
            // tells which. Type 20 can go up to six voices, the others up to four.
            if (row.type == 19 && c.hasChordUnison())
                c.chordUnison();
            else
                c.unisonOf (row.type == 20 ? 6 : 4, { 0.2f, 0.4f });
            if (dirty)
                c.driveInsert ({ 0.2f, 0.5f });
            else
                c.is ("insert 1", p.insertType[0], ins::none);

            c.colourEffect (0);
            c.effect (1, { fx::reverb }, { 0.35f, 0.5f }, { 0.7f, 0.95f }, { 0.4f, 0.6f }, { 0.3f, 0.7f });

            c.macro (1, "Brightness");
            c.macroRoute (1, f1Cutoff, 2, 0.35f);
            c.macro (2, "Motion");
            // The depth is negative because the LFO's amp already stands at 1, as lfo() checked
            // above, so the macro takes movement away as it is turned up.
            c.macroRoute (2, knob::modAmp + 1, 1, -0.8f);
            c.macro (3, "Space");
            c.macroRoute (3, knob::fx2DryWet, 1, 0.4f);
            c.macro (4, "Attack");
            c.macroRoute (4, envKnob (knob::envAttack, 4), 1, -0.4f);
            c.macro (5, "Release");
            c.macroRoute (5, envKnob (knob::envRelease, 4), 1, 0.25f);
            c.macro (6, "Timbre");
            // Slot 2, since slot 1 of this position is held by the LFO.
            c.macroRoute (6, oscKnob (1, knob::oscPosition), 2, 0.5f);
        });
        expectAllSeen ("pad osc 3 on", { 0, 1 });
        if (dirty)
            expectAllSeen ("dirty pad filter", { flt::scream, flt::comb, flt::bandpass });
        // Voice counts are confirmed only for these two rows. The list has to match the limit
        // given to unisonOf: up to 4 for type 19 and up to 6 for type 20.
        if (row.type == 19 || row.type == 20)
            expectAllSeen ("unison voices", row.type == 19 ? std::vector<int> { 2, 3, 4 } : std::vector<int> { 2, 3, 4, 5, 6 });
        // The rows share labels such as "unison voices" and "space effect", so everything is
        // cleared before the next type starts.
        seen.clear();
    }
}

TEST_F (StormholdRolledSounds, PadsFollowTranceAndAmbient)
{
    // Trance lets every pad spread up to six unison voices; a chord pad without
    // the chord unison does too.
    for (int type : { 14, 19 })
    {
        forEachRoll (type, 5, [&] (const Check& c) {
            if (! c.hasChordUnison())
                c.unisonOf (6, { 0.2f, 0.4f });
        });
        // The set is ordered, so its last element is the largest count drawn. The range check
        // alone would also pass with the usual limit of four; a count of five or six proves that
        // the limit was raised.
        EXPECT_GE (*seen["unison voices"].rbegin(), 5) << sh::soundTypeName (type);
        seen.clear();
    }
    // Ambient gives every pad the slow third modulator on intensity and pan.
    for (int type = 14; type <= 21; ++type)
        forEachRoll (type, 8, [&] (const Check& c) {
            c.lfo (2, { 0.02f, 0.08f }, { 0 }, 3, 0.5f);
            c.route (oscKnob (1, knob::oscIntensity), 1, mod7, { 0.1f, 0.3f });
            c.route (knob::pan, 1, mod7, 0.2f);
        });
}

//==============================================================================
TEST_F (StormholdRolledSounds, KeysHoldTheirVoicingEffectsAndMacros)
{
    for (int type = 22; type <= 26; ++type)
    {
        forEachRoll (type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            // The switch checks what is particular to each type. The space effect and the last two
            // macros are common to all five and are checked after it.
            switch (type)
            {
                case 22:
                    c.oscillator (1, { softSlots, { osc::spectrum }, { 0.0f, 0.5f } });
                    c.pitch (1, { 0.0f });
                    c.oscillator (2, { { 5, 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.15f, 0.35f } }, "keys osc 2 slot");
                    c.pitch (2, { 12.0f, 19.0f, 24.0f });
                    // Phase modulation is optional. With it, the modulation oscillator is tuned
                    // 12, 19 or 24 semitones up and envelope 2 fades the effect out after the
                    // attack. Without it, its pitch must still be at the default and its phase
                    // slot empty, so a half-applied step fails.
                    if (p.phaseModTarget == 1)
                    {
                        const float s = semitonesOf (p.knobs[knob::modOscPitch]);
                        EXPECT_TRUE (std::abs (s - 12) < 1e-3f || std::abs (s - 19) < 1e-3f || std::abs (s - 24) < 1e-3f) << s;
                        c.envelope (2, exactly (0.0f), { 0.4f, 0.55f }, exactly (0.0f), exactly (0.3f));
                        c.route (knob::modOscPhase, 1, env2, { 0.15f, 0.35f });
                    }
                    else
                    {
                        c.knobDefault (knob::modOscPitch);
                        c.noRoute (knob::modOscPhase, 1);
                    }
                    c.seen["keys phase modulation"].insert (p.phaseModTarget);
                    c.filter1 ({ flt::lp2 }, { 900.0f, 2500.0f }, { 0.0f, 0.15f });
                    c.filterEnvelope ({ 0.1f, 0.25f }, { 0.5f, 0.65f }, { 0.1f, 0.3f }, 0.02f);
                    c.route (f1Cutoff, 2, source::velocity, { 0.15f, 0.3f });
                    c.ampEnvelope (0.0f, 0.01f, 0.68f, 0.76f, 0.0f, 0.15f, 0.35f, 0.5f);
                    c.knobIs (envKnob (knob::envVelocity, 4), 0.6f);
                    c.effect (0, { fx::chorus, fx::phaser, fx::ensemble }, { 0.25f, 0.45f }, { 0.3f, 0.5f }, exactly (0.5f),
                              exactly (0.5f), "keys effect");
                    break;
                case 23:
                    c.oscillator (1, { harmonicSlots, { osc::spectrum }, { 0.2f, 0.7f } });
                    c.pitch (1, { 0.0f });
                    c.oscillator (2, { { 5, 6, 16 }, { osc::spectrum }, { 0.0f, 0.5f }, exactly (1.0f), { 0.2f, 0.4f } }, "organ osc 2 slot");
                    c.pitch (2, { 12.0f });
                    c.oscillator (3, { { 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.3f, 0.5f } });
                    c.pitch (3, { -12.0f });
                    c.filter1 ({ flt::lp2 }, { 3000.0f, 7000.0f }, exactly (0.0f));
                    // An envelope that falls to 0 and is routed to oscillator 2's amp makes a
                    // short burst at the start of a note. It comes on top of the steady level of
                    // 0.2 to 0.4 checked above.
                    c.envelope (1, exactly (0.0f), exactly (0.2f), exactly (0.0f), exactly (0.1f));
                    c.route (oscKnob (2, knob::oscAmp), 1, env1, { 0.2f, 0.4f });
                    c.ampEnvelope (0.0f, 0.01f, 0.5f, 0.5f, 1.0f, 1.0f, 0.06f, 0.12f);
                    c.effect (0, { fx::chorus }, { 0.4f, 0.6f }, { 0.6f, 0.8f }, exactly (0.45f), exactly (0.5f));
                    break;
                case 24:
                {
                    c.oscillator (1, { { 6 } });
                    c.pitch (1, { 0.0f });
                    c.oscillator (2, { { 5, 6, 23, 24 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.15f, 0.35f } },
                                  "mallet osc 2 slot");
                    c.pitch (2, { 12.0f, 19.0f, 24.0f, 28.0f });
                    const float s = semitonesOf (p.knobs[knob::modOscPitch]);
                    // Rounding to whole semitones removes the noise of the decimal form, so
                    // 23.9999 counts as 24. The offsets correspond to frequency ratios: 24
                    // semitones is 4 to 1, 19 is about 3 to 1 and 31 about 6 to 1.
                    c.oneOf ("mallet ratio", (int) std::lround (s), { 19, 24, 31, 35 });
                    EXPECT_EQ (p.phaseModTarget, 1);
                    // With the knob at 0, the phase modulation comes entirely from the two routes
                    // below, so it dies away with envelope 1 and grows with velocity.
                    c.knobIs (knob::modOscPhase, 0.0f);
                    c.envelope (1, exactly (0.0f), { 0.5f, 0.65f }, exactly (0.0f), exactly (0.5f));
                    c.route (knob::modOscPhase, 1, env1, { 0.25f, 0.45f });
                    c.route (knob::modOscPhase, 2, source::velocity, 0.2f);
                    // This type runs without a filter. Its three knobs must rest at neutral
                    // values, with the cutoff at 0.5, which hzOf turns into 1045 Hz.
                    EXPECT_EQ (p.filterType[0], flt::none);
                    c.knobIs (f1Cutoff, 0.5f);
                    c.knobIs (f1Resonance, 0.0f);
                    c.knobIs (f1Bandwidth, 0.5f);
                    c.ampEnvelope (0.0f, 0.0f, 0.68f, 0.78f, 0.0f, 0.0f, 0.55f, 0.68f);
                    c.effect (0, { fx::chorus }, exactly (0.25f), exactly (0.3f), exactly (0.4f), exactly (0.5f));
                    break;
                }
                case 25:
                    c.oscillator (1, { join (brightSlots, softSlots), { osc::spectrum }, { 0.3f, 1.0f } });
                    c.pitch (1, { 0.0f });
                    c.oscillator (2, { analogSlots, { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f), { 0.2f, 0.45f } });
                    // The middle choice is not a whole offset: 0.07 semitone is a slight detune in
                    // place of an interval. All three are exact here, since no fraction is passed.
                    c.pitch (2, { 12.0f, 0.07f, 7.0f });
                    c.filter1 ({ flt::lp2, flt::lp4 }, { 500.0f, 1500.0f }, { 0.1f, 0.35f });
                    c.filterEnvelope ({ 0.3f, 0.5f }, { 0.45f, 0.58f }, { 0.0f, 0.05f }, 0.02f);
                    c.route (f1Cutoff, 2, source::velocity, 0.15f);
                    c.ampEnvelope (0.0f, 0.0f, 0.55f, 0.66f, 0.0f, 0.05f, 0.4f, 0.55f);
                    // Unison is optional in this genre and both outcomes are recorded. In Trance,
                    // checked at the end of the test, every pluck must have it.
                    if (p.unison > 1)
                        c.unisonOf (5, { 0.2f, 0.35f });
                    c.seen["pluck unison"].insert (p.unison > 1 ? 1 : 0);
                    break;
                default:
                    c.oscillator (1, { { 2 }, { osc::spectrum }, exactly (1.0f) });
                    c.pitch (1, { 0.0f });
                    c.oscillator (2, { { 2 }, { osc::spectrum }, exactly (1.0f), exactly (1.0f), exactly (0.8f) });
                    c.pitchIn (2, { 0.05f, 0.12f });
                    if (p.oscOn[2])
                    {
                        c.oscillator (3, { { 2 }, { osc::spectrum }, exactly (1.0f), exactly (1.0f), exactly (0.4f) });
                        c.pitch (3, { -12.0f });
                    }
                    else
                        c.oscillatorOff (3);
                    c.filter1 ({ flt::lp4, flt::lp2 }, { 500.0f, 1100.0f }, { 0.05f, 0.2f });
                    c.envelope (1, { 0.1f, 0.25f }, { 0.5f, 0.6f }, { 0.4f, 0.6f }, exactly (0.35f));
                    c.route (f1Cutoff, 1, env1, { 0.25f, 0.4f });
                    c.route (f1Cutoff, 2, source::velocity, 0.15f);
                    c.ampEnvelope (0.06f, 0.18f, 0.5f, 0.6f, 0.85f, 1.0f, 0.3f, 0.42f);
                    c.knobIs (knob::vibratoRate, 0.55f);
                    // The vibrato depth is opened by aftertouch, so the rate set on the line above
                    // is heard once the player presses into the key.
                    c.route (knob::vibratoDepth, 1, source::aftertouch, 0.2f);
                    c.effect (0, { fx::ensemble }, exactly (0.25f), exactly (0.4f), exactly (0.5f), exactly (0.5f));
                    break;
            }

            c.spaceEffect ({ 0.15f, 0.35f }, 0);
            // Type 24 has no filter to open, so its first two macros act on the modulation
            // oscillator instead. The phase route needs slot 3 because envelope 1 and velocity
            // hold the first two. A depth of 0.094 on the pitch knob is 0.094 * 128, about 12
            // semitones.
            if (type == 24)
            {
                c.macro (1, "Strike");
                c.macroRoute (1, knob::modOscPhase, 3, 0.4f);
                c.macro (2, "Ratio");
                c.macroRoute (2, knob::modOscPitch, 1, 0.094f);
            }
            else
            {
                c.macro (1, "Tone");
                c.macroRoute (1, f1Cutoff, 3, 0.3f);
                c.macro (2, "Body");
                // Slot 2 for all four types, because in type 23 slot 1 of this knob belongs to
                // envelope 1.
                c.macroRoute (2, oscKnob (2, knob::oscAmp), 2, 0.4f);
            }
            c.macro (3, "Space");
            c.macroRoute (3, knob::fx2DryWet, 1, 0.35f);
            c.macro (4, "Length");
            c.macroRoute (4, envKnob (knob::envDecay, 4), 1, 0.15f);
            // One macro stretches both the decay and the release, so a longer note does not end
            // with an abrupt tail.
            c.macroRoute (4, envKnob (knob::envRelease, 4), 1, 0.2f);
        });
    }
    // The labels name the type they belong to, so they can be confirmed after the loop. "space
    // effect" is the exception: it collects from all five types, and the three choices only have
    // to turn up among them together.
    expectAllSeen ("keys osc 2 slot", { 5, 6 });
    expectAllSeen ("keys phase modulation", { 0, 1 });
    expectAllSeen ("keys effect", { fx::chorus, fx::phaser, fx::ensemble });
    expectAllSeen ("organ osc 2 slot", { 5, 6, 16 });
    expectAllSeen ("mallet osc 2 slot", { 5, 6, 23, 24 });
    expectAllSeen ("mallet ratio", { 19, 24, 31, 35 });
    expectAllSeen ("pluck unison", { 0, 1 });
    expectAllSeen ("space effect", { fx::delayShort, fx::reverb, fx::reverbSmall });

    // Trance always spreads a pluck.
    forEachRoll (25, 5, [] (const Check& c) { c.unisonOf (5, { 0.2f, 0.35f }); });
}

//==============================================================================
TEST_F (StormholdRolledSounds, SequencesAndGatesHoldTheirSteps)
{
    for (int type : { 27, 28 })
    {
        const bool gate = type == 28;
        forEachRoll (type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            // The pitch is either 0 or -12, so any limit between them tells the two apart. The
            // middle, -6, is not sensitive to rounding.
            const bool octave = semitonesOf (p.knobs[(size_t) oscKnob (1, knob::oscPitch)]) < -6.0f;
            c.oscillator (1, { join ({ 2 }, brightSlots), { osc::spectrum }, { 0.5f, 1.0f } });
            c.pitch (1, gate ? std::vector<float> { 0.0f } : std::vector<float> { 0.0f, -12.0f });
            c.oscillator (2, { analogSlots, { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f), { 0.3f, 0.6f } });
            c.pitch (2, { 0.08f, 12.0f, -12.0f });
            c.filter1 ({ flt::lp4, flt::lp2, flt::acid }, { 400.0f, 2000.0f }, { 0.2f, 0.5f });

            // Page 3 is modulator 8. The loop ends are inclusive, so 0 to 15 means sixteen steps,
            // one bar of sixteenths in 4/4.
            const auto& page = p.step[3];
            EXPECT_EQ (p.modType[3], 1) << "modulator 8 is a stepper";
            EXPECT_EQ (page.loopStart, 0);
            EXPECT_EQ (page.loopEnd, 15);
            EXPECT_EQ (p.syncDenominator[3], 16) << "one step per sixteenth";
            if (gate)
            {
                // If the first step were closed, a note would begin with silence. The values 0 and
                // 1 come through the decimal form unchanged, so these steps are compared exactly.
                EXPECT_EQ (page.values[0], 1.0f) << "the gate opens on its first step";
                for (size_t s = 0; s < 16; ++s)
                {
                    EXPECT_TRUE (page.values[s] == 0.0f || page.values[s] == 1.0f) << "step " << s + 1;
                    EXPECT_TRUE (page.glide[s]) << "step " << s + 1;
                }
                // Every gate step has glide on, and the morph knob stays above 0, which keeps the
                // edges from being hard switches. The fifth macro raises the same knob. In a
                // sequence both are off, so its steps jump.
                c.knobIn (knob::modMorph + 3, { 0.05f, 0.2f });
                // The gate multiplies into the amplifier from its second slot at full depth, while
                // envelope 4 must stay in the first. Without the envelope the sound would lose its
                // attack and release.
                EXPECT_EQ (p.ampMods.slots[1].source, mod8);
                EXPECT_EQ (p.ampMods.slots[1].depth, 1.0f);
                EXPECT_EQ (p.ampMods.slots[0].source, source::envelope1 + 3) << "the amplifier keeps envelope 4";
                c.unisonOf (7, { 0.25f, 0.45f });
                c.ampEnvelope (0.05f, 0.2f, 0.5f, 0.6f, 1.0f, 1.0f, 0.35f, 0.5f);
                c.macro (5, "Soft Gate");
                c.macroRoute (5, knob::modMorph + 3, 1, 0.6f);
            }
            else
            {
                for (size_t s = 0; s < 16; ++s)
                {
                    EXPECT_TRUE ((Range { 0.0f, 1.0f }.holds (page.values[s]))) << "step " << s + 1;
                    EXPECT_FALSE (page.glide[s]);
                }
                c.knobIs (knob::modMorph + 3, 0.0f);
                // In a sequence the stepper takes the cutoff's first slot, which pushes envelope 1
                // to the second. That is why filterEnvelope(), which expects slot 1, is not used
                // here.
                c.route (f1Cutoff, 1, mod8, { 0.25f, 0.45f });
                if (p.mods[(size_t) oscKnob (1, knob::oscPosition)].slots[0].source != -1)
                    c.route (oscKnob (1, knob::oscPosition), 1, mod8, { 0.2f, 0.4f });
                c.envelope (1, exactly (0.0f), { 0.35f, 0.5f }, exactly (0.0f), exactly (0.2f));
                c.route (f1Cutoff, 2, env1, { 0.1f, 0.25f });
                c.ampEnvelope (0.0f, 0.0f, 0.5f, 0.6f, 1.0f, 1.0f, 0.15f, 0.25f);
                EXPECT_EQ (p.ampMods.slots[1].source, -1);
                c.macro (5, "Steps");
                c.macroRoute (5, knob::modAmp + 3, 1, -0.8f);
                c.noUnison();
                // The octave decides the voice mode: dropped to -12 the sequence plays one voice,
                // with trigger 0 and no glide; at 0 it stays polyphonic.
                EXPECT_EQ (p.voiceMode, octave ? 1 : 0) << "a sequence an octave down plays one voice";
                if (octave)
                {
                    EXPECT_EQ (p.trigger, 0);
                    c.knobIs (knob::glide, 0.0f);
                }
                c.seen["sequence octave"].insert (octave ? 1 : 0);
            }
            // Here the delay is in effect 1 and the colour effect in effect 2, the reverse of the
            // stabs, so standardMacros gets 0 and looks for the space macro on effect 1.
            c.effect (0, { fx::delayShort }, { 0.2f, 0.35f }, exactly (0.5f), exactly (0.5f), exactly (0.5f));
            EXPECT_EQ (p.fxSync[0], (std::array<std::int32_t, 4> { 3, 16, 3, 16 }));
            c.colourEffect (1);
            c.standardMacros (0);
        });
    }
    expectAllSeen ("sequence octave", { 0, 1 });
}

TEST_F (StormholdRolledSounds, StabsHoldTheirChordAndEffects)
{
    forEachRoll (29, 0, [] (const Check& c) {
        c.oscillator (1, { join ({ 2 }, chordSlots), { osc::spectrum }, { 0.4f, 1.0f } });
        c.pitch (1, { 0.0f });
        c.oscillator (2, { { 2 }, { osc::spectrum }, exactly (1.0f), exactly (1.0f), { 0.4f, 0.7f } });
        c.pitchIn (2, { 0.05f, 0.1f });
        c.filter1 ({ flt::lp2, flt::lp4 }, { 600.0f, 1500.0f }, { 0.15f, 0.35f });
        c.filterEnvelope ({ 0.3f, 0.45f }, { 0.5f, 0.6f }, { 0.0f, 0.05f }, 0.02f);
        c.ampEnvelope (0.0f, 0.0f, 0.55f, 0.64f, 0.0f, 0.0f, 0.35f, 0.45f);
        // A stab either has the chord unison or no unison at all; an ordinary spread counts as a
        // failure.
        if (c.hasChordUnison())
            c.chordUnison();
        else
            c.noUnison();
        c.seen["stab chord"].insert (c.hasChordUnison() ? 1 : 0);
        c.colourEffect (0);
        c.spaceEffect ({ 0.2f, 0.35f }, 0);
        c.standardMacros (1);
    });
    expectAllSeen ("stab chord", { 0, 1 });
}

//==============================================================================
TEST_F (StormholdRolledSounds, PercussionHasThreeVariantsWithTheirMacros)
{
    forEachRoll (30, 0, [] (const Check& c) {
        const auto& p = c.p;
        // The filter type identifies the variant, since each of the three uses a type of its own.
        // oneOf comes first because an unexpected type would otherwise be judged as the metallic
        // variant, with misleading messages.
        c.oneOf ("percussive filter", p.filterType[0], { flt::lp2, flt::bandpass, flt::hp2 });
        if (p.filterType[0] == flt::lp2) // the pitched drum
        {
            c.oscillator (1, { { 6 } });
            c.pitch (1, { -24.0f });
            c.filter1 ({ flt::lp2 }, { 300.0f, 800.0f }, exactly (0.1f));
            c.envelope (2, exactly (0.0f), { 0.3f, 0.45f }, exactly (0.0f), exactly (0.2f));
            // Envelope 2 starts at its peak and falls to 0, so the pitch starts high and drops to
            // two octaves below. The smallest depth, 0.25, is 0.25 * 128 = 32 semitones of drop.
            c.route (oscKnob (1, knob::oscPitch), 1, env2, { 0.25f, 0.4f });
            c.ampEnvelope (0.0f, 0.0f, 0.5f, 0.6f, 0.0f, 0.0f, 0.2f, 0.35f);
            c.driveInsert ({ 0.2f, 0.5f });
        }
        else if (p.filterType[0] == flt::bandpass) // tone and noise
        {
            c.oscillator (1, { { 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), exactly (0.6f) });
            c.pitchIn (1, { -5.0f, 5.0f });
            c.knobIs (knob::noiseAmp, 1.0f);
            c.knobIn (knob::noiseColor, { 0.6f, 0.95f });
            // The bandwidth is given because the recipe draws it for this variant; the other two
            // must keep the default of exactly 0.5.
            c.filter1 ({ flt::bandpass }, { 900.0f, 2500.0f }, exactly (0.2f), { 0.4f, 0.7f });
            c.envelope (2, exactly (0.0f), exactly (0.3f), exactly (0.0f), exactly (0.2f));
            c.route (oscKnob (1, knob::oscPitch), 1, env2, 0.15f);
            c.ampEnvelope (0.0f, 0.0f, 0.45f, 0.56f, 0.0f, 0.0f, 0.2f, 0.35f);
            c.is ("insert 1", p.insertType[0], ins::none);
        }
        else // metallic
        {
            c.knobIs (knob::noiseAmp, 1.0f);
            c.knobIs (knob::noiseColor, 1.0f);
            c.oscillator (1, { digitalSlots, { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f), exactly (0.4f) });
            c.pitchIn (1, { 12.0f, 36.0f });
            c.filter1 ({ flt::hp2 }, { 2500.0f, 7000.0f }, { 0.1f, 0.4f });
            c.ampEnvelope (0.0f, 0.0f, 0.35f, 0.5f, 0.0f, 0.0f, 0.1f, 0.25f);
            c.is ("insert 1", p.insertType[0], ins::none);
        }
        c.oscillatorOff (2);
        // The room is optional. The type is recorded as it is, with 0 for no effect, so the final
        // check can ask for both outcomes.
        if (p.fxType[0] != fx::none)
            c.effect (0, { fx::reverbSmall }, { 0.1f, 0.25f }, exactly (0.4f), exactly (0.5f), exactly (0.5f));
        c.seen["percussive room"].insert (p.fxType[0]);
        c.macro (1, "Tune");
        // The tune route uses slot 2 in all three variants, since two of them have the pitch
        // envelope in slot 1.
        c.macroRoute (1, oscKnob (1, knob::oscPitch), 2, 0.1f);
        c.macro (2, "Decay");
        c.macroRoute (2, envKnob (knob::envDecay, 4), 1, 0.2f);
        c.macro (3, "Tone");
        c.macroRoute (3, f1Cutoff, 2, 0.3f);
    });
    expectAllSeen ("percussive filter", { flt::lp2, flt::bandpass, flt::hp2 });
    expectAllSeen ("percussive room", { fx::none, fx::reverbSmall });
}

TEST_F (StormholdRolledSounds, SweepsRiseThroughFilterAndPitch)
{
    forEachRoll (31, 0, [] (const Check& c) {
        c.oscillator (1, { analogSlots, { osc::spectrum }, exactly (1.0f), exactly (1.0f), exactly (0.7f) });
        c.pitch (1, { 0.0f });
        c.oscillator (2, { analogSlots, { osc::spectrum }, exactly (0.8f), exactly (1.0f), exactly (0.6f) });
        c.pitch (2, { 0.1f });
        c.knobIn (knob::noiseAmp, { 0.4f, 0.8f });
        c.knobIn (knob::noiseColor, { 0.7f, 1.0f });
        c.oneOf ("sweep filter", c.p.filterType[0], { flt::lp4, flt::bandpass, flt::hp2 });
        c.filter1 ({ flt::lp4, flt::bandpass, flt::hp2 }, { 200.0f, 500.0f }, { 0.3f, 0.55f });
        // A long attack followed by a level of exactly 1 means the envelope climbs and then stays
        // at the top, so the filter does not fall back while the note is held. Envelope 2 has the
        // same shape for the pitch.
        c.envelope (1, { 0.55f, 0.75f }, exactly (0.6f), exactly (1.0f), exactly (0.5f));
        // At least 0.45 of the cutoff knob, which is 4.5 octaves on the scale of hzOf. Together
        // with the low start of 200 to 500 Hz this gives the rise its room.
        c.route (f1Cutoff, 1, env1, { 0.45f, 0.7f });
        c.envelope (2, { 0.55f, 0.75f }, exactly (0.6f), exactly (1.0f), exactly (0.5f));
        c.route (oscKnob (1, knob::oscPitch), 1, env2, { 0.0f, 0.1f });
        c.ampEnvelope (0.4f, 0.65f, 0.6f, 0.6f, 1.0f, 1.0f, 0.5f, 0.65f);
        c.unisonOf (6, { 0.3f, 0.6f });
        c.effect (0, { fx::flangerPlus }, { 0.3f, 0.5f }, exactly (0.5f), exactly (0.6f), exactly (0.5f));
        c.effect (1, { fx::reverb }, { 0.4f, 0.6f }, exactly (0.9f), exactly (0.5f), exactly (0.5f));
        c.macro (1, "Sweep");
        c.macroRoute (1, f1Cutoff, 2, 0.5f);
        c.macro (2, "Noise");
        c.macroRoute (2, knob::noiseAmp, 1, 0.5f);
        // The macro moves both oscillators by the same depth, so their detune of 0.1 semitone is
        // kept while they rise. Oscillator 1 needs slot 2, because envelope 2 is in its first
        // slot; oscillator 2 has slot 1 free. The depth of 0.15 is 19.2 semitones.
        c.macro (3, "Rise");
        c.macroRoute (3, oscKnob (1, knob::oscPitch), 2, 0.15f);
        c.macroRoute (3, oscKnob (2, knob::oscPitch), 1, 0.15f);
        c.macro (4, "Space");
        c.macroRoute (4, knob::fx2DryWet, 1, 0.35f);
    });
    expectAllSeen ("sweep filter", { flt::lp4, flt::bandpass, flt::hp2 });
}

TEST_F (StormholdRolledSounds, TexturesAndSoundEffectsDrift)
{
    for (int type : { 32, 33 })
    {
        // Type 33 shares the oscillators, filter, LFOs, effects and macros with type 32. The
        // branch further down holds what sets the two apart.
        const bool sfx = type == 33;
        forEachRoll (type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            c.oscillator (1, { join (digitalSlots, harmonicSlots), { osc::spectrum, osc::bendBoth, osc::formant, osc::bendPlus },
                               { 0.0f, 1.0f }, { 0.2f, 1.0f }, exactly (0.8f) });
            // oscillator() does not record the mode, so it is noted here. The lists at the end of
            // the test are filled by both types together.
            c.seen["texture osc 1 mode"].insert (p.oscMode[0]);
            if (! sfx)
                c.pitch (1, { 0.0f, -12.0f, 7.0f });
            c.oscillator (2, { vocalSlots, { osc::formant }, { 0.0f, 1.0f }, { 0.3f, 0.9f }, { 0.3f, 0.6f } });
            c.pitch (2, { 0.0f, 12.0f, 19.0f }, { 0.0f, 0.2f });
            c.oscillatorOff (3);
            c.knobIn (knob::noiseAmp, { 0.0f, 0.4f });
            c.knobIn (knob::noiseColor, { 0.3f, 0.9f });
            c.oneOf ("texture filter", p.filterType[0], { flt::comb, flt::bandpass, flt::lp2, flt::allpass, flt::doubleNotch });
            c.filter1 ({ flt::comb, flt::bandpass, flt::lp2, flt::allpass, flt::doubleNotch }, { 400.0f, 3000.0f },
                       { 0.2f, 0.6f }, { 0.3f, 0.7f });
            c.lfo (0, { 0.02f, 0.12f }, { 0, 3, 22 }, 0, 0.5f);
            // One LFO drives three things: the cutoff, the pan and oscillator 2's position. They
            // drift in step, while oscillator 1's position follows the other LFO.
            c.lfo (1, { 0.03f, 0.15f }, { 3 }, 3, 1.0f);
            c.route (oscKnob (1, knob::oscPosition), 1, mod5, { 0.2f, 0.5f });
            c.route (f1Cutoff, 1, mod6, { 0.1f, 0.3f });
            c.route (knob::pan, 1, mod6, 0.3f);
            c.route (oscKnob (2, knob::oscPosition), 1, mod6, { 0.2f, 0.5f });
            if (sfx)
            {
                // The pitch envelope moves Osc 1 only through its modulation,
                // so the knob still holds one of the three offsets.
                c.pitch (1, { 0.0f, -12.0f, 7.0f });
                const float s = semitonesOf (p.knobs[knob::modOscPitch]);
                EXPECT_TRUE (s >= -24.001f && s < 24.001f) << "mod osc pitch " << s;
                c.oneOf ("ring target", p.ringModTarget, { 0, 1, 2 });
                c.knobIn (knob::modOscRing, { 0.3f, 0.8f });
                c.envelope (2, exactly (0.0f), { 0.5f, 0.7f }, exactly (0.0f), exactly (0.5f));
                // The depth may have either sign, so the pitch can fall into the note or rise into
                // it. The largest amount, 0.3, is 38.4 semitones.
                c.route (oscKnob (1, knob::oscPitch), 1, env2, { -0.3f, 0.3f });
                if (p.insertType[0] != ins::none)
                {
                    c.oneOf ("sound fx insert", p.insertType[0], { ins::freqShifter, ins::sampleHold, ins::bitcrusher });
                    EXPECT_EQ (p.insertPosition[0], 3);
                    c.knobIs (knob::insert1Knob1, 0.8f);
                    c.knobIn (knob::insert1Knob1 + 1, { 0.3f, 0.7f });
                }
                c.ampEnvelope (0.0f, 0.2f, 0.6f, 0.75f, 0.0f, 0.5f, 0.4f, 0.6f);
                // Compared with a freshly built Patch instead of a number, so the check follows
                // the engine's default. The sound effect type must not touch the feedback.
                EXPECT_EQ (p.feedbackTap, Patch().feedbackTap);
            }
            else
            {
                // The counterpart of the branch above: a plain texture has no ring modulation, no
                // pitch envelope and no insert. Without these lines, steps meant for type 33 could
                // slip into type 32 unnoticed.
                EXPECT_EQ (p.ringModTarget, 0);
                c.noRoute (oscKnob (1, knob::oscPitch), 1);
                c.is ("insert 1", p.insertType[0], ins::none);
                c.ampEnvelope (0.5f, 0.68f, 0.6f, 0.6f, 1.0f, 1.0f, 0.55f, 0.7f);
                // Feedback is optional. The tap is either 1, with its amount in range, or still
                // the default; a third value is a failure.
                if (p.feedbackTap == 1)
                    c.knobIn (knob::feedbackAmp, { 0.1f, 0.35f });
                else
                    EXPECT_EQ (p.feedbackTap, Patch().feedbackTap);
                c.seen["texture feedback"].insert (p.feedbackTap == 1 ? 1 : 0);
            }
            c.effect (0, { fx::delaySync, fx::flangerMinus, fx::phaserMono, fx::dimension }, { 0.3f, 0.5f }, { 0.4f, 0.8f },
                      { 0.4f, 0.7f }, exactly (0.5f), "texture effect");
            c.effect (1, { fx::reverb }, { 0.45f, 0.7f }, { 0.8f, 1.0f }, { 0.4f, 0.6f }, exactly (0.5f));
            c.macro (1, "Drift");
            c.macroRoute (1, knob::modRate, 1, 0.3f);
            c.macro (2, "Colour");
            c.macroRoute (2, f1Cutoff, 2, 0.4f);
            c.macro (3, "Texture");
            c.macroRoute (3, knob::noiseAmp, 1, 0.4f);
            c.macro (4, "Space");
            c.macroRoute (4, knob::fx2DryWet, 1, 0.3f);
        });
    }
    expectAllSeen ("texture osc 1 mode", { osc::spectrum, osc::bendBoth, osc::formant, osc::bendPlus });
    expectAllSeen ("texture filter", { flt::comb, flt::bandpass, flt::lp2, flt::allpass, flt::doubleNotch });
    expectAllSeen ("texture effect", { fx::delaySync, fx::flangerMinus, fx::phaserMono, fx::dimension });
    expectAllSeen ("texture feedback", { 0, 1 });
    expectAllSeen ("ring target", { 0, 1, 2 });
    expectAllSeen ("sound fx insert", { ins::freqShifter, ins::sampleHold, ins::bitcrusher });
}

//==============================================================================
TEST_F (StormholdRolledSounds, DubTechnoChordsAreVoicedAndMixedByTheirMacros)
{
    // Semitone offsets of oscillators 1, 2 and 3, in that order. A shape is recorded by its index
    // in this list, so adding or removing one means changing the list of indices at the end of the
    // test too.
    const std::vector<std::array<int, 3>> shapes { { 7, 3, 0 },  { 7, 3, -3 }, { 7, 3, -7 }, { 7, 3, -5 },
                                                   { 10, 3, 0 }, { 7, 5, 0 },  { 14, 7, 3 } };
    const std::set<std::string> nouns { "Chords",     "Stab",     "Echo Chord", "Dub",            "Chord Haze",
                                        "Basement",   "Spiral",   "Fog Chord",  "Pressure Chord", "Tape Chord" };
    forEachRoll (34, 0, [&] (const Check& c) {
        const auto& p = c.p;
        std::array<int, 3> shape {};
        for (int o = 1; o <= 3; ++o)
            shape[(size_t) (o - 1)] = (int) std::lround (semitonesOf (p.knobs[(size_t) oscKnob (o, knob::oscPitch)]));
        const auto at = std::find (shapes.begin(), shapes.end(), shape);
        EXPECT_NE (at, shapes.end()) << "chord " << shape[0] << " " << shape[1] << " " << shape[2];
        // A shape that is not in the list gives the index 7, one past the last. It is recorded as
        // such, but the check before it has already failed.
        c.seen["chord shape"].insert ((int) (at - shapes.begin()));

        const auto mode1 = std::vector<int> { osc::spectrum, osc::bendPlus, osc::formant };
        c.oscillator (1, { { 0, 8, 6, 55 }, mode1, { 0.3f, 0.96f }, { 0.69f, 0.9f }, { 0.66f, 0.93f }, exactly (0.5f) }, "chord osc 1 slot");
        c.oscillator (2, { { 8, 54, 70, 0 }, { osc::spectrum }, { 0.0f, 0.75f }, { 0.77f, 1.0f }, { 0.65f, 0.98f }, exactly (0.5f) },
                      "chord osc 2 slot");
        const float position2 = p.knobs[(size_t) oscKnob (2, knob::oscPosition)];
        // The second position is drawn from one of two zones, 0 to 0.1 or 0.6 to 0.75.
        // oscillator() can only test the outer limits, so the gap between the zones needs this
        // extra line; 0.3 passes there and fails here.
        EXPECT_TRUE (position2 < 0.1f + slack || position2 >= 0.6f - slack) << "osc 2 position " << position2;
        c.oscillator (3, { { 26, 10, 22, 24 }, { osc::spectrum }, { 0.0f, 0.7f }, { 0.7f, 1.0f }, { 0.64f, 0.83f }, exactly (0.5f) },
                      "chord osc 3 slot");
        EXPECT_EQ (p.noiseType, 0);
        c.knobIs (knob::noiseColor, 1.0f);
        if (p.knobs[knob::noiseAmp] != 0.0f)
            c.knobIn (knob::noiseAmp, { 0.1f, 0.3f });
        // The noise is split between the filters at 0.5, as are the three oscillators. filter1()
        // insists on a noise routing of 1, so this test checks the filter knobs directly.
        c.knobIs (knob::noiseRouting, 0.5f);

        c.oneOf ("chord filter 1", p.filterType[0], { flt::bandreject, flt::bandpass, flt::lp2 });
        c.oneOf ("chord filter 2", p.filterType[1], { flt::bandreject, flt::scream, flt::bandpass, flt::lp2, flt::none });
        // Lowpass and bandpass share the smaller envelope depth further down, 0.3 to 0.4, against
        // 0.55 to 0.65 for the band reject type.
        const bool narrow = p.filterType[0] == flt::lp2 || p.filterType[0] == flt::bandpass;
        if (p.filterType[0] == flt::lp2)
        {
            // Given as knob values, not in hertz: 0.2 to 0.45 is about 131 to 739 Hz by hzOf.
            c.knobIn (f1Cutoff, { 0.2f, 0.45f });
            c.knobIn (f1Resonance, { 0.35f, 0.6f });
        }
        else if (p.filterType[0] == flt::bandpass)
        {
            c.knobIn (f1Cutoff, { 0.25f, 0.45f });
            c.knobIn (f1Resonance, { 0.5f, 0.7f });
        }
        else
        {
            c.knobIn (f1Cutoff, { 0.0f, 0.6f });
            c.knobIn (f1Resonance, { 0.63f, 0.83f });
        }
        c.knobIn (f1Bandwidth, { 0.2f, 0.5f });
        c.knobIn (f2Cutoff, { 0.25f, 1.0f });
        c.knobIn (f2Bandwidth, { 0.0f, 0.7f });
        // The second filter's resonance depends on its type: lowpass 2 and scream stay between 0.4
        // and 0.65, while the remaining types, including none, are held to 0.85 to 0.93.
        c.knobIn (f2Resonance, p.filterType[1] == flt::lp2 || p.filterType[1] == flt::scream ? Range { 0.4f, 0.65f }
                                                                                               : Range { 0.85f, 0.93f });
        c.knobIs (knob::serPar, 0.0f);
        c.knobIs (knob::filterMix, 1.0f);
        c.knobIn (knob::filter1Out, { 0.54f, 1.0f });
        c.knobIn (knob::filter2Out, { 0.55f, 0.71f });

        // Envelope 3 shapes the filters.
        c.knobIn (envKnob (knob::envAttack, 3), { 0.19f, 0.43f });
        c.knobIn (envKnob (knob::envDecay, 3), { 0.24f, 0.38f });
        c.knobIs (envKnob (knob::envDecayLevel, 3), 0.41f);
        c.knobIs (envKnob (knob::envRelease, 3), 0.3f);
        c.knobIs (envKnob (knob::envAttackLevel, 3), 0.92f);
        c.knobIn (envKnob (knob::envLoopTime, 3), { 0.88f, 0.94f });
        c.knobIs (envKnob (knob::envSustainLevel, 3), 0.0f);
        c.knobIs (envKnob (knob::envVelocity, 3), 0.945f);
        c.knobIs (envKnob (knob::envKeytrack, 3), 0.29f);
        c.oneOf ("filter envelope mode", p.env[2].mode, { 2, 0 });
        EXPECT_EQ (p.env[2].loopCount, 1);
        EXPECT_EQ (p.env[2].loopShapeA, 17);
        EXPECT_EQ (p.env[2].loopShapeB, 18);
        // Modulating the envelope's own knobs makes it respond to playing: velocity changes its
        // peak and its decay, and the key position changes its morph.
        c.route (envKnob (knob::envAttackLevel, 3), 1, source::velocity, 0.4f);
        c.route (envKnob (knob::envDecay, 3), 1, source::velocity, 0.18f);
        c.route (envKnob (knob::envMorph, 3), 1, source::keyTracking, 1.0f);

        c.knobIn (envKnob (knob::envAttack, 1), { 0.04f, 0.45f });
        c.knobIn (envKnob (knob::envDecay, 1), { 0.53f, 0.84f });
        c.knobIs (envKnob (knob::envDecayLevel, 1), 0.27f);
        c.knobIs (envKnob (knob::envRelease, 1), 0.57f);
        c.knobIs (envKnob (knob::envAttackLevel, 1), 1.0f);
        c.knobIs (envKnob (knob::envLoopTime, 1), 0.93f);
        c.knobIs (envKnob (knob::envSustainLevel, 1), 0.0f);
        c.knobIs (envKnob (knob::envMorph, 1), 0.077f);
        c.knobIs (envKnob (knob::envVelocity, 1), 0.86f);
        EXPECT_EQ (p.env[0].loopCount, 1);
        EXPECT_EQ (p.env[0].loopShapeA, 17);
        EXPECT_EQ (p.env[0].loopShapeB, 0);

        c.knobIs (envKnob (knob::envAttack, 4), 0.0f);
        c.knobIs (envKnob (knob::envDecay, 4), 0.876f);
        c.knobIs (envKnob (knob::envDecayLevel, 4), 0.99f);
        c.knobIn (envKnob (knob::envRelease, 4), { 0.08f, 0.13f });
        c.knobIs (envKnob (knob::envAttackLevel, 4), 1.0f);
        c.knobIs (envKnob (knob::envLoopTime, 4), 0.5f);
        c.knobIs (envKnob (knob::envSustainLevel, 4), 1.0f);
        c.knobIn (envKnob (knob::envVelocity, 4), { 0.45f, 0.6f });

        c.route (f1Cutoff, 1, env3, narrow ? Range { 0.3f, 0.4f } : Range { 0.55f, 0.65f });
        c.route (f1Bandwidth, 1, env3, { 0.24f, 0.3f });
        c.route (f1Bandwidth, 2, source::velocity, { -0.33f, -0.1f });
        // The depth comes from one of two ranges on either side of 0, and its sign selects the one
        // to test. A depth of 0, or anything between -0.28 and 0.2, fits neither and fails.
        const float f2CutoffDepth = p.mods[(size_t) f2Cutoff].slots[0].depth;
        c.route (f2Cutoff, 1, source::velocity, f2CutoffDepth < 0.0f ? Range { -0.66f, -0.28f } : Range { 0.2f, 0.35f });
        c.route (f2Bandwidth, 1, source::velocity, { -0.31f, -0.19f });
        c.route (f2Resonance, 1, source::velocity, { -0.3f, -0.1f });
        if (p.mods[(size_t) oscKnob (1, knob::oscPosition)].slots[0].source != -1)
            c.route (oscKnob (1, knob::oscPosition), 1, env1, { 0.3f, 0.5f });

        // Slow drift on the three pitches and on Osc 1's intensity.
        EXPECT_EQ (p.modType[0], 0);
        EXPECT_EQ (p.lfo[0].curveA, 22);
        EXPECT_EQ (p.lfo[0].curveB, 0);
        c.knobIs (knob::modMorph, 1.0f);
        c.knobIs (knob::modRate, 0.57f);
        EXPECT_EQ (p.modType[1], 0);
        EXPECT_EQ (p.lfo[1].curveA, 3);
        EXPECT_EQ (p.lfo[1].curveB, 0);
        c.knobIs (knob::modMorph + 1, 1.0f);
        c.knobIs (knob::modRate + 1, 0.378f);
        // These depths are tiny because the pitch knob covers 128 semitones: 0.0002 is about 2.6
        // cents, 0.0007 about 9 and 0.0005 about 6.4. The slack of 0.00001 is still only a
        // twentieth of the smallest, so a wrong depth is noticed.
        c.route (oscKnob (1, knob::oscPitch), 1, mod5, 0.0002f);
        c.route (oscKnob (2, knob::oscPitch), 1, mod6, 0.0007f);
        c.route (oscKnob (3, knob::oscPitch), 1, mod6, 0.0005f);
        c.route (oscKnob (1, knob::oscIntensity), 1, mod6, { -0.19f, 0.19f });
        c.route (oscKnob (1, knob::oscIntensity), 2, source::keyTracking, { -0.65f, -0.24f });
        c.route (f1Bandwidth, 3, mod6, { -0.06f, 0.04f });

        EXPECT_EQ (p.unison, 3);
        // The switches are on although the pitch and pan spread knobs rest at 0. Macros 1 and 8
        // are routed to those knobs at depth 1 and carry the amounts.
        EXPECT_TRUE (p.uniPitchOn && p.uniChordSpread && p.uniPanOn);
        EXPECT_EQ (p.uniPitchRangeMin, -0.09f);
        EXPECT_EQ (p.uniPitchRangeMax, 7.02f);
        c.knobIs (knob::unisonPitchSpread, 0.0f);
        c.knobIs (knob::unisonWtSpread, 0.141f);
        c.knobIs (knob::unisonPanSpread, 0.0f);
        c.seen["chord wavetable spread"].insert (p.uniWtOn ? 1 : 0);
        c.knobIs (knob::glide, 0.263f);
        c.knobIs (knob::vibratoRate, 0.353f);

        // Both mixes sit at 0; Macros 5 and 7 add to them at depth 1.
        c.effect (0, { fx::ensemble, fx::phaser, fx::delaySync }, exactly (0.0f), { 0.45f, 0.62f }, { 0.25f, 0.95f },
                  { 0.18f, 0.7f }, "chord effect 1");
        c.effect (1, { fx::delayShort, fx::reverb }, exactly (0.0f), exactly (0.0f), { 0.46f, 0.48f }, exactly (0.034f),
                  "chord effect 2");
        // The times of effect 2 are checked whether a delay or a reverb was drawn, so the recipe
        // has to set them in both cases.
        EXPECT_TRUE ((p.fxSync[1] == std::array<std::int32_t, 4> { 3, 16, 3, 16 }
                      || p.fxSync[1] == std::array<std::int32_t, 4> { 3, 8, 1, 4 }));
        const bool reverb = p.fxType[1] == fx::reverb;
        // The first macro rests either fully up or near the middle. A value of exactly 1 selects
        // the first case; anything else must lie between 0.4 and 0.6, so 0.8 fails.
        c.macro (1, "Osc Pitch", p.knobs[knob::macro1] == 1.0f ? exactly (1.0f) : Range { 0.4f, 0.6f });
        c.macroRoute (1, knob::unisonPitchSpread, 1, 1.0f);
        c.macro (2, "Fltr Attck");
        c.macroRoute (2, envKnob (knob::envAttack, 3), 2, 0.55f);
        c.macro (3, "Filter Mix");
        c.macroRoute (3, knob::filterMix, 1, -1.0f);
        c.macro (4, "Cutoff");
        c.macroRoute (4, f1Cutoff, 3, 0.74f);
        // The names of macros 5 and 6 follow the type of effect 2, and that of macro 7 follows
        // effect 1. The knobs they move stay the same. A new effect type in these lists needs a
        // name here as well.
        c.macro (5, reverb ? "Rev Mix" : "Delay Mix", { 0.4f, 0.6f });
        c.macroRoute (5, knob::fx2DryWet, 1, 1.0f);
        c.macro (6, reverb ? "Rev Size" : "Dly Damp", { 0.2f, 0.4f });
        c.macroRoute (6, knob::fx2DryWet + 1, 1, 1.0f);
        c.macro (7, p.fxType[0] == fx::phaser ? "Phasr Mix" : p.fxType[0] == fx::delaySync ? "Echo Mix" : "Chorus Mix",
                 { 0.45f, 0.92f });
        c.macroRoute (7, knob::fx1DryWet, 1, 1.0f);
        c.macro (8, "Stereo", { 0.6f, 0.75f });
        c.macroRoute (8, knob::unisonPanSpread, 1, 1.0f);

        if (p.eqOn)
        {
            c.knobIs (knob::eqLow, 0.52f);
            c.knobIn (knob::eqPeak, { 0.55f, 0.74f });
            c.knobIn (knob::eqPeakFreq, { 0.8f, 1.0f });
            c.knobIn (knob::eqHigh, { 0.4f, 0.5f });
        }
        c.seen["chord eq"].insert (p.eqOn ? 1 : 0);

        // The name is cut at its first space, so the word before it must be a single one, while
        // the noun may have two: in a name ending in "Echo Chord" both words are kept for the
        // lookup. ASSERT guards the substr below, and it leaves only this roll's check.
        const auto space = p.name.find (' ');
        ASSERT_NE (space, std::string::npos) << p.name;
        EXPECT_EQ (nouns.count (p.name.substr (space + 1)), 1u) << p.name;
    });
    expectAllSeen ("chord shape", { 0, 1, 2, 3, 4, 5, 6 });
    expectAllSeen ("chord osc 1 slot", { 0, 8, 6, 55 });
    expectAllSeen ("chord osc 2 slot", { 8, 54, 70, 0 });
    expectAllSeen ("chord osc 3 slot", { 26, 10, 22, 24 });
    expectAllSeen ("chord filter 1", { flt::bandreject, flt::bandpass, flt::lp2 });
    expectAllSeen ("chord filter 2", { flt::bandreject, flt::scream, flt::bandpass, flt::lp2, flt::none });
    expectAllSeen ("filter envelope mode", { 2, 0 });
    expectAllSeen ("chord effect 1", { fx::ensemble, fx::phaser, fx::delaySync });
    expectAllSeen ("chord effect 2", { fx::delayShort, fx::reverb });
    expectAllSeen ("chord wavetable spread", { 0, 1 });
    expectAllSeen ("chord eq", { 0, 1 });
}

//==============================================================================
TEST_F (StormholdRolledSounds, BassesAreMonophonicWithTheirOscillatorsFiltersAndMacros)
{
    for (int type = 0; type <= 6; ++type)
    {
        forEachRoll (type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            switch (type)
            {
                case 0:
                    c.oscillator (1, { { 5, 6 } }, "sub osc 1 slot");
                    c.pitch (1, { -12.0f });
                    // The second oscillator is an optional layer over the sub. When it is missing,
                    // it must look fully reset.
                    if (p.oscOn[1])
                    {
                        c.oscillator (2, { softSlots, { osc::spectrum }, { 0.1f, 0.6f }, exactly (1.0f), { 0.15f, 0.35f } });
                        c.pitch (2, { 0.0f, -12.0f });
                    }
                    else
                        c.oscillatorOff (2);
                    c.seen["sub osc 2 on"].insert (p.oscOn[1] ? 1 : 0);
                    c.filter1 ({ flt::lp4, flt::lp2 }, { 180.0f, 600.0f }, { 0.0f, 0.2f });
                    c.monoVoice();
                    if (p.insertType[0] != ins::none)
                        c.driveInsert ({ 0.1f, 0.35f });
                    // A route in the first pitch slot tells whether this sub has a pitch drop, and
                    // only then is envelope 2 checked. Hip Hop makes the drop compulsory, which
                    // the genre test covers.
                    if (p.mods[(size_t) oscKnob (1, knob::oscPitch)].slots[0].source != -1)
                    {
                        c.envelope (2, exactly (0.0f), { 0.3f, 0.45f }, exactly (0.0f), exactly (0.2f));
                        c.route (oscKnob (1, knob::oscPitch), 1, env2, { 0.05f, 0.15f });
                    }
                    if (p.fxType[0] != fx::none)
                        c.effect (0, { fx::brightTube, fx::classicTube, fx::tubeTube }, { 0.2f, 0.45f }, { 0.3f, 0.6f },
                                  exactly (0.5f), exactly (0.5f), "sub effect");
                    // Recorded outside the condition, so that "no effect" also counts as an
                    // outcome.
                    c.seen["sub effect"].insert (p.fxType[0]);
                    c.macro (1, "Drive");
                    c.macroRoute (1, knob::insert1Knob1 + 1, 1, 0.4f);
                    c.macro (2, "Harmonics");
                    c.macroRoute (2, oscKnob (2, knob::oscAmp), 1, 0.4f);
                    c.macro (3, "Tone");
                    c.macroRoute (3, f1Cutoff, 2, 0.3f);
                    c.macro (4, "Glide");
                    c.macroRoute (4, knob::glide, 1, 0.4f);
                    break;
                case 1:
                    c.oscillator (1, { join ({ 0 }, analogSlots), { osc::spectrum }, { 0.5f, 1.0f } });
                    c.pitch (1, { -12.0f });
                    c.oscillator (2, { analogSlots, { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f), { 0.35f, 0.7f } });
                    // The fraction goes both ways here, so each base allows a band around it: the
                    // octave down covers -12.12 to -11.88.
                    c.pitch (2, { -12.0f, -24.0f, 0.0f }, { -0.12f, 0.12f });
                    if (p.oscOn[2])
                    {
                        c.oscillator (3, { { 5, 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.3f, 0.6f } });
                        c.pitch (3, { -24.0f });
                    }
                    else
                        c.oscillatorOff (3);
                    c.oneOf ("analog filter", p.filterType[0], { flt::lp4, flt::lp2, 10, flt::acid });
                    c.filter1 ({ flt::lp4, flt::lp2, 10, flt::acid }, { 200.0f, 700.0f }, { 0.1f, 0.45f });
                    c.filterEnvelope ({ 0.2f, 0.45f }, { 0.4f, 0.6f }, { 0.0f, 0.2f }, 0.02f);
                    c.route (f1Cutoff, 2, source::velocity, { 0.05f, 0.15f });
                    c.monoVoice();
                    if (p.insertType[0] != ins::none)
                        c.driveInsert ({ 0.15f, 0.45f });
                    c.colourEffect (0);
                    c.macro (1, "Cutoff");
                    c.macroRoute (1, f1Cutoff, 3, { 0.25f, 0.4f });
                    c.macro (2, "Reso");
                    c.macroRoute (2, f1Resonance, 2, { 0.2f, 0.35f });
                    // The cutoff's three slots are taken: "Env Depth" lifts the
                    // filter envelope's level instead.
                    c.macro (3, "Env Depth");
                    c.macroRoute (3, envKnob (knob::envDecayLevel, 1), 1, 0.2f);
                    c.macro (4, "Attack");
                    c.macroRoute (4, envKnob (knob::envAttack, 4), 1, 0.45f);
                    break;
                case 2:
                    c.oscillator (1, { join (digitalSlots, driveSlots), { osc::spectrum, osc::bendBoth, osc::formant },
                                       { 0.0f, 1.0f }, { 0.4f, 1.0f } });
                    c.pitch (1, { -12.0f });
                    c.oscillator (2, { { 5, 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.3f, 0.6f } });
                    c.pitch (2, { -12.0f });
                    c.filter1 ({ flt::lp4, flt::bandpass, flt::scream, 10, flt::comb }, { 300.0f, 1400.0f }, { 0.15f, 0.45f },
                               { 0.3f, 0.7f });
                    c.filterEnvelope ({ 0.1f, 0.3f }, { 0.45f, 0.6f }, { 0.2f, 0.6f }, 0.02f);
                    c.lfo (0, { 0.2f, 0.45f }, { 3 }, 0, 1.0f);
                    c.route (oscKnob (1, knob::oscPosition), 1, mod5, { 0.1f, 0.3f });
                    c.monoVoice();
                    c.driveInsert ({ 0.2f, 0.5f });
                    c.effect (0, { fx::brightTube, fx::tubeTube, fx::dimension }, { 0.25f, 0.5f }, { 0.3f, 0.6f }, exactly (0.5f),
                              exactly (0.5f), "digital effect");
                    c.macro (1, "Cutoff");
                    c.macroRoute (1, f1Cutoff, 3, { 0.25f, 0.4f });
                    c.macro (2, "Reso");
                    c.macroRoute (2, f1Resonance, 2, { 0.2f, 0.35f });
                    c.macro (3, "Timbre");
                    c.macroRoute (3, oscKnob (1, knob::oscPosition), 2, 0.5f);
                    c.macro (4, "Attack");
                    c.macroRoute (4, envKnob (knob::envAttack, 4), 1, 0.45f);
                    break;
                case 3:
                case 4:
                {
                    // The two types share one recipe. The wobble has the LFO at full amp and a
                    // deeper position route; the other type keeps the same structure at 0.6 amp
                    // and a gentler depth.
                    const bool wobble = type == 4;
                    const std::vector<int> dirtySlots { 34, 35, 36, 39, 40, 43, 47, 49, 51, 52, 53, 60, 61, 64, 65, 73, 74, 78 };
                    c.oscillator (1, { dirtySlots, { osc::spectrum, osc::bendBoth, osc::formant, 3 }, { 0.0f, 0.6f }, { 0.3f, 0.8f } });
                    c.pitch (1, { -12.0f });
                    c.oscillator (2, { dirtySlots, { osc::spectrum }, { 0.2f, 0.9f }, exactly (1.0f), { 0.4f, 0.8f } });
                    c.pitch (2, { -12.0f, 0.0f }, { -0.1f, 0.1f });
                    // The sub layer has routing 0 while the other two have 1, so it does not take
                    // their path through the filters.
                    c.oscillator (3, { { 5, 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.4f, 0.7f }, exactly (0.0f) });
                    c.pitch (3, { -24.0f });
                    // Both filters are in use and the filter mix is 0, which filter1() would
                    // reject, so the settings are checked one by one.
                    EXPECT_TRUE (contains ({ flt::scream, flt::bandpass, flt::lp4, flt::comb, 10 }, p.filterType[0]));
                    c.cutoffHz (f1Cutoff, { 500.0f, 1600.0f });
                    c.knobIn (f1Resonance, { 0.2f, 0.45f });
                    c.knobIn (f1Bandwidth, { 0.3f, 0.65f });
                    EXPECT_EQ (p.filterType[1], flt::lp4);
                    c.cutoffHz (f2Cutoff, { 2000.0f, 6000.0f });
                    c.knobIs (f2Resonance, 0.1f);
                    c.knobIs (knob::serPar, 1.0f);
                    c.knobIs (knob::filterMix, 0.0f);

                    c.lfo (0, exactly (0.5f), { 0, 3, 1, 31 }, 0, 0.0f, wobble ? 1.0f : 0.6f);
                    // With sync on, the timing comes from the fraction below and the rate knob
                    // stays at one fixed setting.
                    c.knobIs (knob::modSync, 1.0f);
                    EXPECT_EQ (p.syncNumerator[0], 1);
                    c.oneOf ("wobble period", p.syncDenominator[0], { 4, 8, 16 });
                    // Cutoff and intensity depths are tied to the position depth. If it was drawn
                    // as 0.5, the cutoff must have 0.3 and the intensity, when it is routed, 0.25.
                    // The three then move in a fixed proportion. The value read here is itself
                    // checked on the next line.
                    const float a = p.mods[(size_t) oscKnob (1, knob::oscPosition)].slots[0].depth;
                    c.route (oscKnob (1, knob::oscPosition), 1, mod5, wobble ? Range { 0.35f, 0.6f } : Range { 0.1f, 0.25f });
                    c.route (f1Cutoff, 1, mod5, 0.6f * a);
                    if (p.mods[(size_t) oscKnob (1, knob::oscIntensity)].slots[0].source != -1)
                        c.route (oscKnob (1, knob::oscIntensity), 1, mod5, 0.5f * a);
                    c.legatoVoice ({ 0.1f, 0.3f });
                    c.ampEnvelope (0.0f, 0.03f, 0.5f, 0.6f, 1.0f, 1.0f, 0.08f, 0.2f);
                    c.driveInsert ({ 0.3f, 0.7f });
                    // The second insert is optional and of one fixed type. Unlike the drive, it
                    // sits at position 7, further along the path.
                    if (p.insertType[1] != ins::none)
                    {
                        EXPECT_EQ (p.insertType[1], ins::sineShaper);
                        EXPECT_EQ (p.insertPosition[1], 7) << "before the amplifier";
                        c.knobIn (knob::insert2Knob1, { 0.4f, 0.8f });
                        c.knobIn (knob::insert2Knob1 + 1, { 0.2f, 0.5f });
                    }
                    c.effect (0, { fx::brightTube, fx::tubeTube, fx::classicTube }, { 0.3f, 0.6f }, { 0.4f, 0.7f }, exactly (0.5f),
                              exactly (0.5f));
                    if (p.fxType[1] != fx::none)
                        c.effect (1, { fx::dimension }, { 0.2f, 0.4f }, exactly (0.5f), exactly (0.5f), exactly (0.5f));
                    c.macro (1, "Wobble");
                    c.macroRoute (1, knob::modAmp, 1, 0.0f);
                    c.macroRoute (1, oscKnob (1, knob::oscPosition), 2, 0.3f);
                    c.macro (2, "Throat");
                    c.macroRoute (2, oscKnob (1, knob::oscIntensity), 2, 0.4f);
                    c.macro (3, "Grit");
                    c.macroRoute (3, knob::insert1Knob1 + 1, 1, 0.35f);
                    c.macro (4, "Cutoff");
                    c.macroRoute (4, f1Cutoff, 2, 0.35f);
                    c.macro (5, "Rate");
                    c.macroRoute (5, knob::modRate, 1, 0.3f);
                    break;
                }
                case 5:
                {
                    c.oscillator (1, { analogSlots, { osc::spectrum }, { 0.7f, 1.0f }, exactly (1.0f), exactly (0.9f) });
                    // Both oscillators must use the same slot, whichever was drawn, because the
                    // beating between two detuned copies is what makes this sound.
                    c.oscillator (2, { { p.oscWavetable[0] }, { osc::spectrum }, { 0.7f, 1.0f }, exactly (1.0f), exactly (0.9f) });
                    const float down = semitonesOf (p.knobs[(size_t) oscKnob (1, knob::oscPitch)]);
                    const float up = semitonesOf (p.knobs[(size_t) oscKnob (2, knob::oscPitch)]);
                    // Each pitch is random, but they mirror each other around -12. With a detune
                    // of 0.1 they are -12.1 and -11.9, which add up to -24. The sum catches a
                    // one-sided detune; the next check bounds its size.
                    EXPECT_NEAR (down + up, -24.0f, 1.0e-3f) << "the two detune around one octave down";
                    EXPECT_TRUE ((Range { 0.08f - 1.0e-3f, 0.18f + 1.0e-3f }.holds (up + 12.0f))) << "detune " << up + 12.0f;
                    c.oscillator (3, { { 5, 6 }, { osc::spectrum }, exactly (0.0f), exactly (1.0f), { 0.4f, 0.65f } });
                    c.pitch (3, { -24.0f });
                    c.filter1 ({ flt::lp4, flt::lp2, 10 }, { 250.0f, 900.0f }, { 0.1f, 0.35f });
                    c.lfo (0, { 0.05f, 0.18f }, { 0 }, 0, 1.0f);
                    c.route (f1Cutoff, 1, mod5, { 0.05f, 0.15f });
                    if (p.mods[(size_t) oscKnob (1, knob::oscPosition)].slots[0].source != -1)
                    {
                        c.lfo (1, { 0.05f, 0.15f }, { 3 }, 3, 1.0f);
                        // The optional movement is again in opposite directions, with fixed depths
                        // of 0.2 and -0.2.
                        c.route (oscKnob (1, knob::oscPosition), 1, mod6, 0.2f);
                        c.route (oscKnob (2, knob::oscPosition), 1, mod6, -0.2f);
                    }
                    c.legatoVoice ({ 0.15f, 0.35f });
                    c.ampEnvelope (0.0f, 0.05f, 0.5f, 0.6f, 1.0f, 1.0f, 0.15f, 0.3f);
                    if (p.insertType[0] != ins::none)
                        c.driveInsert ({ 0.15f, 0.4f });
                    c.effect (0, { fx::dimension }, { 0.25f, 0.45f }, exactly (0.5f), exactly (0.5f), exactly (0.5f));
                    if (p.fxType[1] != fx::none)
                        c.effect (1, { fx::classicTube }, { 0.2f, 0.4f }, exactly (0.4f), exactly (0.5f), exactly (0.5f));
                    c.macro (1, "Cutoff");
                    c.macroRoute (1, f1Cutoff, 2, 0.4f);
                    c.macro (2, "Detune");
                    // Opposite depths widen the detune without moving its centre. A depth of 0.004
                    // is 0.512 semitone, so a detune of 0.1 on each side grows to about 0.61 with
                    // the macro fully up.
                    c.macroRoute (2, oscKnob (1, knob::oscPitch), 1, -0.004f);
                    c.macroRoute (2, oscKnob (2, knob::oscPitch), 1, 0.004f);
                    c.macro (3, "Movement");
                    c.macroRoute (3, knob::modAmp, 1, 0.0f);
                    c.macro (4, "Sub");
                    c.macroRoute (4, oscKnob (3, knob::oscAmp), 1, 0.3f);
                    break;
                }
                default:
                    // The position is one of two end points. The expected value is chosen from
                    // what the sound holds: exactly 0 if it is 0, otherwise exactly 1, so anything
                    // in between fails.
                    c.oscillator (1, { { 2, 0 }, { osc::spectrum }, p.knobs[(size_t) oscKnob (1, knob::oscPosition)] == 0.0f ? exactly (0.0f) : exactly (1.0f),
                                       // The pulse alone (position 0) at width 1 would be silent.
                                       p.oscWavetable[0] == 0 && p.knobs[(size_t) oscKnob (1, knob::oscPosition)] == 0.0f
                                           ? exactly (0.5f)
                                           : exactly (1.0f) },
                                  "acid slot");
                    c.pitch (1, { -12.0f, 0.0f });
                    c.oscillatorOff (2);
                    c.filter1 ({ flt::acid, flt::lp4 }, { 300.0f, 700.0f }, { 0.55f, 0.75f });
                    c.filterEnvelope ({ 0.25f, 0.45f }, { 0.42f, 0.56f }, { 0.0f, 0.1f }, 0.02f);
                    c.route (f1Cutoff, 2, source::velocity, { 0.1f, 0.2f });
                    c.legatoVoice ({ 0.15f, 0.3f });
                    c.ampEnvelope (0.0f, 0.01f, 0.5f, 0.6f, 0.8f, 1.0f, 0.08f, 0.2f);
                    if (p.insertType[0] != ins::none)
                        c.driveInsert ({ 0.2f, 0.5f });
                    c.effect (0, { fx::classicTube }, { 0.3f, 0.5f }, { 0.3f, 0.5f }, exactly (0.5f), exactly (0.5f));
                    c.effect (1, { fx::delayShort }, { 0.12f, 0.25f }, exactly (0.5f), exactly (0.45f), exactly (0.5f));
                    EXPECT_EQ (p.fxSync[1], (std::array<std::int32_t, 4> { 3, 16, 3, 16 }));
                    c.macro (1, "Cutoff");
                    c.macroRoute (1, f1Cutoff, 3, 0.4f);
                    c.macro (2, "Reso");
                    // Resonance slot 1 here, where standardMacros expects slot 2, so this recipe's
                    // macros are checked by hand.
                    c.macroRoute (2, f1Resonance, 1, 0.25f);
                    c.macro (3, "Env Mod");
                    c.macroRoute (3, envKnob (knob::envDecay, 1), 1, 0.25f);
                    c.macro (4, "Accent");
                    c.macroRoute (4, knob::insert1Knob1 + 1, 1, 0.4f);
                    break;
            }
            c.seen["bass drive"].insert (p.insertType[0] != ins::none ? 1 : 0);
        });
        // Types 2, 3 and 4 always have the drive and would never show the 0. The label is erased
        // for every type, so their results do not count towards the next one.
        if (type != 2 && type != 3 && type != 4)
            expectAllSeen ("bass drive", { 0, 1 });
        seen.erase ("bass drive");
    }
    // These labels belong to one type each, or in the case of "mono trigger" to types 0, 1 and 2
    // together, so they can wait until all the types have been rolled.
    expectAllSeen ("sub osc 1 slot", { 5, 6 });
    expectAllSeen ("sub osc 2 on", { 0, 1 });
    expectAllSeen ("sub effect", { fx::none, fx::brightTube, fx::classicTube, fx::tubeTube });
    expectAllSeen ("analog filter", { flt::lp4, flt::lp2, 10, flt::acid });
    expectAllSeen ("digital effect", { fx::brightTube, fx::tubeTube, fx::dimension });
    expectAllSeen ("wobble period", { 4, 8, 16 });
    expectAllSeen ("acid slot", { 2, 0 });
    expectAllSeen ("mono trigger", { 0, 1 });
}

TEST_F (StormholdRolledSounds, BassesFollowTheirGenres)
{
    // A Dubstep wobble runs in quarters, eighths, twelfths or three sixteenths.
    forEachRoll (4, 1, [] (const Check& c) {
        // Packs the fraction into one number for oneOf: 1/12 becomes 112 and 3/16 becomes 316.
        // Checking the denominator alone would confuse 3/16 with 1/16.
        const int period = c.p.syncNumerator[0] * 100 + c.p.syncDenominator[0];
        c.oneOf ("dubstep period", period, { 104, 108, 112, 316 });
    });
    expectAllSeen ("dubstep period", { 104, 108, 112, 316 });
    // Drum & Bass wobbles faster and detunes a Reese wider.
    forEachRoll (4, 2, [] (const Check& c) { c.oneOf ("drum and bass period", c.p.syncDenominator[0], { 8, 16 }); });
    expectAllSeen ("drum and bass period", { 8, 16 });
    // The range up to 0.25 also accepts every ordinary detune, which ends at 0.18. The widest
    // value is kept so that the last check can prove that the extended part was really reached.
    float widest = 0.0f;
    forEachRoll (5, 2, [&] (const Check& c) {
        const float detune = semitonesOf (c.p.knobs[(size_t) oscKnob (2, knob::oscPitch)]) + 12.0f;
        EXPECT_TRUE ((Range { 0.08f - 1.0e-3f, 0.25f + 1.0e-3f }.holds (detune))) << detune;
        widest = std::max (widest, detune);
    });
    EXPECT_GT (widest, 0.18f);
    // Hip Hop drops the sub's pitch at every note.
    forEachRoll (0, 7, [] (const Check& c) { c.route (oscKnob (1, knob::oscPitch), 1, env2, { 0.05f, 0.15f }); });
}

TEST_F (StormholdRolledSounds, LeadsHoldTheirVoicingAndGlideMacro)
{
    for (int type = 7; type <= 13; ++type)
    {
        // One recipe with variations, so each flag switches on or changes a part. Type 7 sets none
        // of them and is the plain form.
        const bool poly = type == 8, huge = type == 9, dirty = type == 10, sync = type == 11, soft = type == 12, vox = type == 13;
        forEachRoll (type, 0, [&] (const Check& c) {
            const auto& p = c.p;
            const std::vector<int> slots1 = vox    ? vocalSlots
                                            : soft  ? softSlots
                                            : sync  ? std::vector<int> { 1 }
                                            : dirty ? join (driveSlots, analogSlots)
                                                    : brightSlots;
            c.oscillator (1, { slots1,
                               vox ? std::vector<int> { osc::formant, osc::spectrum }
                                   : std::vector<int> { osc::spectrum, osc::formant, osc::bendBoth },
                               sync ? Range { 0.1f, 0.4f } : Range { 0.3f, 1.0f }, { 0.5f, 1.0f } });
            c.pitch (1, { 0.0f });
            // Oscillator 2 takes an analog slot or repeats oscillator 1's, so the slot drawn there
            // is added to the allowed list.
            c.oscillator (2, { join (analogSlots, { p.oscWavetable[0] }), { osc::spectrum }, { 0.0f, 1.0f }, exactly (1.0f),
                               { 0.3f, 0.6f } });
            c.pitch (2, { 0.0f, 12.0f, -12.0f, 7.0f }, { -0.08f, 0.08f });
            // Type 9 must have the third oscillator: the flag forces this branch, where
            // oscillator() fails if it is switched off. For the others it is optional.
            if (huge || p.oscOn[2])
            {
                c.oscillator (3, { analogSlots, { osc::spectrum }, { 0.5f, 1.0f }, exactly (1.0f), { 0.25f, 0.45f } });
                c.pitch (3, { -12.0f, 12.0f });
            }
            else
                c.oscillatorOff (3);
            c.filter1 (dirty  ? std::vector<int> { flt::bandpass, flt::scream, flt::lp4, flt::hp2 }
                       : soft ? std::vector<int> { flt::lp2 }
                              : std::vector<int> { flt::lp2, flt::lp4, flt::bandpass, 10, flt::acid },
                       soft ? Range { 900.0f, 2500.0f } : Range { 1600.0f, 5500.0f }, { 0.05f, 0.3f }, { 0.3f, 0.6f });
            c.filterEnvelope ({ 0.05f, 0.25f }, { 0.45f, 0.6f }, { 0.3f, 0.7f }, 0.02f);

            // Types 8 and 9 must be polyphonic. Type 10 may be either, and its glide is checked
            // only when it turns out to be monophonic. The remaining types must be monophonic with
            // a glide.
            if (poly || huge)
                EXPECT_EQ (p.voiceMode, 0) << "polyphonic";
            else if (! dirty || p.voiceMode == 1)
            {
                EXPECT_EQ (p.voiceMode, 1);
                c.knobIn (knob::glide, { 0.15f, 0.4f });
            }
            c.knobIn (knob::vibratoRate, { 0.45f, 0.65f });
            // The knob rests at 0, so a lead starts without vibrato. Aftertouch in slot 1 and the
            // fifth macro in slot 2 bring it in.
            c.knobIs (knob::vibratoDepth, 0.0f);
            c.route (knob::vibratoDepth, 1, source::aftertouch, 0.2f);
            c.spaceEffect ({ 0.15f, 0.35f }, 0);
            if (soft)
                c.ampEnvelope (0.1f, 0.3f, 0.45f, 0.6f, 0.8f, 1.0f, 0.15f, 0.35f);
            else
                c.ampEnvelope (0.0f, 0.08f, 0.45f, 0.6f, 0.8f, 1.0f, 0.15f, 0.35f);
            if (sync)
            {
                c.envelope (2, exactly (0.0f), { 0.45f, 0.6f }, { 0.2f, 0.5f }, exactly (0.3f));
                c.route (oscKnob (1, knob::oscPosition), 1, env2, { 0.3f, 0.5f });
            }
            // Type 9 always spreads, type 8 may, and the rest must not. A type 8 sound with one
            // voice passes through without a check, which is intended, as the outcome is recorded
            // below.
            if (huge)
                c.unisonOf (8, { 0.2f, 0.5f });
            else if (poly && p.unison > 1)
                c.unisonOf (4, { 0.2f, 0.35f });
            else if (! poly)
                c.noUnison();
            if (poly)
                c.seen["poly unison"].insert (p.unison > 1 ? 1 : 0);
            if (dirty)
                c.driveInsert ({ 0.25f, 0.6f });
            else
                c.is ("insert 1", p.insertType[0], ins::none);
            c.colourEffect (0);
            if (vox)
            {
                c.lfo (0, { 0.2f, 0.4f }, { 3 }, 0, 1.0f);
                // The LFO uses slot 2 and the sync envelope slot 1, which leaves slot 3 for macro
                // 6 in both types.
                c.route (oscKnob (1, knob::oscPosition), 2, mod5, 0.2f);
            }

            c.macro (1, "Cutoff");
            c.macroRoute (1, f1Cutoff, 3, { 0.25f, 0.4f });
            c.macro (2, "Reso");
            c.macroRoute (2, f1Resonance, 2, { 0.2f, 0.35f });
            c.macro (3, "Space");
            c.macroRoute (3, knob::fx2DryWet, 1, { 0.3f, 0.5f });
            // Macro 4 glides; the amplifier's attack carries no modulation.
            c.macro (4, "Glide");
            c.macroRoute (4, knob::glide, 1, 0.3f);
            // Leads replace the usual attack macro with a glide macro. The slots must be empty and
            // the side-chain settings must be those of an unused knob, so nothing of the standard
            // attack route is left behind.
            const auto& attack = p.mods[(size_t) envKnob (knob::envAttack, 4)];
            for (int s = 1; s <= 3; ++s)
                c.noRoute (envKnob (knob::envAttack, 4), s);
            EXPECT_FALSE (attack.sideChain);
            EXPECT_EQ (attack.scaledBySideChain, (std::array<bool, 3> { true, true, false }));
            c.macro (5, "Vibrato");
            c.macroRoute (5, knob::vibratoDepth, 2, 0.25f);
            if (sync || vox)
            {
                c.macro (6, sync ? "Sync" : "Vowel");
                c.macroRoute (6, oscKnob (1, knob::oscPosition), 3, 0.5f);
            }
            else
                EXPECT_EQ (p.macroNames[5], "");
        });
    }
    expectAllSeen ("poly unison", { 0, 1 });
    expectAllSeen ("space effect", { fx::delayShort, fx::reverb, fx::reverbSmall });

    // Trance spreads every lead.
    for (int type : { 7, 12 })
        forEachRoll (type, 5, [] (const Check& c) { c.unisonOf (8, { 0.2f, 0.35f }); });
}

//==============================================================================
// The shared pieces the recipes are made of, and the genre accents.
// A recipe takes its draws in the order its steps name them, also where one
// call takes several: Sub Bass decides Filter 1's type (60 % Lowpass 4)
// before it draws the cutoff, and the resonance after both.
TEST (StormholdRecipePieces, ARecipeDrawsInTheOrderOfItsSteps)
{
    // Counts how often lowpass 4 was chosen, to make sure that the comparison in the loop saw both
    // outcomes.
    int lowpass4 = 0;
    for (std::uint32_t seed = 1; seed <= 64; ++seed)
    {
        Patch p;
        // Two generators start from the same seed. The recipe consumes one, and the other repeats
        // the expected draws by hand. An extra, missing or swapped draw before the resonance
        // shifts the sequence, and the results part.
        sh::GeneratorRandom r (seed);
        sh::recipe::subBass ({ &p, &r, 0 });

        sh::GeneratorRandom q (seed);
        // Listing 6 twice makes it twice as likely as 5. The result is not used; the draw is made
        // to move the generator on.
        q.pick ({ 5, 6, 6 }); // Osc 1 slot
        // The order within the layer matters as much as the order of the steps. C++ does not fix
        // the order in which a call's arguments are evaluated, so a recipe that drew inside an
        // argument list could differ between compilers. The draws have to happen one statement at
        // a time.
        if (q.chance (0.45f)) // Osc 2: offset, slot, amp, position
        {
            q.pick ({ 0, -12 });
            sh::recipe::pickSoftTable (q);
            q.range (0.15f, 0.35f);
            q.range (0.1f, 0.6f);
        }
        const int type = q.chance (0.6f) ? 1 : 2; // Lowpass 4, else Lowpass 2
        q.range (180.0f, 600.0f);                 // cutoff
        const float resonance = q.range (0.0f, 0.2f);
        EXPECT_EQ (p.filterType[0], type) << "seed " << seed;
        // The sound is read directly, without a preset in between, so no allowance for decimals is
        // needed.
        EXPECT_FLOAT_EQ (p.knobs[knob::filter1Cutoff + 2], resonance) << "seed " << seed;
        lowpass4 += type == 1 ? 1 : 0;
    }
    EXPECT_GT (lowpass4, 0);
    EXPECT_LT (lowpass4, 64);
}

TEST (StormholdRecipePieces, TablePickersDrawTheirSlotsByWeight)
{
    using Picker = int (*) (sh::GeneratorRandom&);
    // One picker with the slots it may return and their relative weights. Weights are compared as
    // shares of their sum: the analog ones add up to 17, so slot 2 is expected in 6 of 17 draws,
    // about 35 %.
    struct Row
    {
        const char* name;
        Picker pick;
        std::vector<std::pair<int, float>> weights;
    };
    const std::vector<Row> rows {
        { "analog", sh::recipe::pickAnalogTable, { { 2, 6 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 6, 2 }, { 7, 1 }, { 8, 1 } } },
        { "soft", sh::recipe::pickSoftTable, { { 5, 3 }, { 6, 3 }, { 4, 2 }, { 2, 2 }, { 16, 1 }, { 24, 1 } } },
        { "harmonic", sh::recipe::pickHarmonicTable,
          { { 14, 1 }, { 15, 1 }, { 16, 1 }, { 17, 1 }, { 18, 1 }, { 19, 1 }, { 20, 1 }, { 21, 1 }, { 22, 1 }, { 23, 1 }, { 24, 1 }, { 25, 1 } } },
        { "dirty", sh::recipe::pickDirtyTable,
          { { 34, 1 }, { 35, 1 }, { 36, 1 }, { 39, 1 }, { 40, 1 }, { 43, 1 }, { 47, 1 }, { 49, 1 }, { 51, 1 },
            { 52, 1 }, { 53, 1 }, { 60, 1 }, { 61, 1 }, { 64, 1 }, { 65, 1 }, { 73, 1 }, { 74, 1 }, { 78, 1 } } },
        { "vocal", sh::recipe::pickVocalTable, { { 51, 1 }, { 52, 1 }, { 53, 1 }, { 54, 1 }, { 55, 1 }, { 58, 1 }, { 59, 1 } } },
        { "chord", sh::recipe::pickChordTable, { { 81, 1 }, { 82, 1 }, { 83, 1 }, { 84, 1 } } },
        { "bright", sh::recipe::pickBrightTable, { { 2, 4 }, { 7, 3 }, { 8, 3 }, { 0, 2 }, { 3, 2 }, { 69, 1 }, { 72, 1 } } },
    };
    // Enough draws for a narrow tolerance. For a share of 0.35 the standard deviation is about
    // 0.0024, so 0.012 is five times that. The fixed seed makes the result repeatable.
    constexpr int draws = 40000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        sh::GeneratorRandom random (17);
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[row.pick (random)];
        float sum = 0.0f;
        for (const auto& [slot, weight] : row.weights)
            sum += weight;
        // Reading counts[slot] adds a missing slot with a count of 0. Such a slot fails here,
        // since even the smallest expected share, 1 in 18, is larger than the tolerance. The size
        // check after it then catches slots outside the list.
        for (const auto& [slot, weight] : row.weights)
            EXPECT_NEAR ((double) counts[slot] / draws, weight / sum, 0.012) << "slot " << slot;
        EXPECT_EQ (counts.size(), row.weights.size()) << "no other slot is drawn";
    }

    // The first entry for a draw just above 0, the last just below 1.
    std::uint32_t low = 0, high = 0;
    // Searches for one seed whose first draw is almost 0 and one whose first draw is almost 1.
    // Seeds start at 1, so 0 can stand for "not found yet". With a total weight of 17, a draw
    // above 0.998 lands beyond 16.96, inside the last entry, which begins at 16.
    for (std::uint32_t seed = 1; low == 0 || high == 0; ++seed)
    {
        sh::GeneratorRandom probe (seed);
        const float u = probe.unit();
        if (u < 0.002f && low == 0)
            low = seed;
        if (u > 0.998f && high == 0)
            high = seed;
    }
    // New generators are needed because the probe has already used up the draw that was looked
    // for.
    sh::GeneratorRandom first (low), last (high);
    EXPECT_EQ (sh::recipe::pickAnalogTable (first), 2);
    EXPECT_EQ (sh::recipe::pickAnalogTable (last), 8);
}

TEST (StormholdRecipePieces, UnisonAndStandardMacros)
{
    std::map<std::string, std::set<int>> seen;
    for (std::uint32_t seed = 1; seed <= 64; ++seed)
    {
        sh::GeneratorRandom random (seed);
        Patch two, many;
        // With a maximum of two the count is no longer random, since two is also the minimum.
        sh::recipe::addUnison ({ &two, &random, 0 }, 2, 0.2f, 0.4f);
        EXPECT_EQ (two.unison, 2);
        sh::recipe::addUnison ({ &many, &random, 0 }, 8, 0.0f, 0.0f);
        // unisonOf() cannot be used here: it requires the pitch switch to be on, and a spread of 0
        // must leave it off. The pan spread is drawn and switched on regardless.
        const Check c { many, seen };
        EXPECT_GE (many.unison, 2);
        EXPECT_LE (many.unison, 8);
        seen["voices"].insert (many.unison);
        EXPECT_FALSE (many.uniPitchOn) << "a spread of 0 leaves the pitch spread off";
        c.knobIn (knob::unisonPanSpread, { 0.7f, 1.0f });
        EXPECT_TRUE (many.uniPanOn);
        EXPECT_EQ (many.uniPitchRangeMax, 0.5f);

        Patch none, effect2;
        // An effect slot of -1 stands for a sound without a space effect. Macro 3 must then stay
        // unnamed and both dry/wet knobs unrouted, while macros 1, 2 and 4 keep their numbers and
        // do not move up.
        sh::recipe::addStandardMacros ({ &none, &random, 0 }, -1);
        EXPECT_EQ (none.macroNames[2], "") << "no effect, no Space macro";
        EXPECT_EQ (none.mods[knob::fx1DryWet].slots[0].source, -1);
        EXPECT_EQ (none.mods[knob::fx2DryWet].slots[0].source, -1);
        const Check n { none, seen };
        n.macro (1, "Cutoff");
        n.macroRoute (1, f1Cutoff, 3, { 0.25f, 0.4f });
        n.macro (4, "Attack");
        n.macroRoute (4, envKnob (knob::envAttack, 4), 1, 0.45f);
        sh::recipe::addStandardMacros ({ &effect2, &random, 0 }, 1);
        Check { effect2, seen }.standardMacros (1);
    }
    for (int v = 2; v <= 8; ++v)
        EXPECT_EQ (seen["voices"].count (v), 1u) << v;
}

TEST (StormholdRecipePieces, GenreAccents)
{
    // A small sound for the accents to work on: a dirty-table oscillator, a
    // soft one and a digital one, no effects, no second insert.
    const auto fixture = [] {
        Patch p;
        p.oscWavetable = { 40, 5, 70 };
        p.oscOn = { true, true, true };
        p.knobs[f1Cutoff] = 0.05f;
        p.knobs[(size_t) envKnob (knob::envRelease, 4)] = 0.2f;
        return p;
    }();
    // Compares the settings listed here and not the whole Patch. An accent that changed something
    // else, such as the unison or a route, would still count as the same.
    const auto same = [] (const Patch& a, const Patch& b) {
        return a.knobs == b.knobs && a.fxType == b.fxType && a.insertType == b.insertType
               && a.insertPosition == b.insertPosition && a.filterType == b.filterType && a.oscWavetable == b.oscWavetable;
    };
    std::map<std::string, std::set<int>> seen;
    for (std::uint32_t seed = 1; seed <= 64; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        // Works on a copy and starts a new generator from the loop's seed each time, so the calls
        // do not influence each other and can be reordered freely.
        const auto accented = [&] (int genre, int type, const Patch& from) {
            Patch p = from;
            sh::GeneratorRandom random (seed);
            sh::recipe::applyGenreAccent ({ &p, &random, genre }, type);
            return p;
        };
        for (int genre : { 0, 1, 2, 5, 6, 11 })
            EXPECT_TRUE (same (accented (genre, 19, fixture), fixture)) << "genre " << genre << " changes nothing";

        // House: a small room for chord pads, keys, organs and stabs only.
        for (int type : { 19, 22, 23, 29 })
        {
            // The accent depends on the type as well as the genre, so both are passed, and the
            // checks after the loop try a wrong type and a wrong genre.
            const auto p = accented (3, type, fixture);
            EXPECT_EQ (p.fxType[1], fx::reverbSmall);
            Check { p, seen }.knobIn (knob::fx2DryWet, { 0.15f, 0.3f });
        }
        EXPECT_TRUE (same (accented (3, 0, fixture), fixture)) << "a house sub bass keeps its effects";
        EXPECT_EQ (accented (4, 19, fixture).fxType, fixture.fxType) << "the house room is for house only";

        // Techno: half the time a clipper before the amplifier, never over an insert the recipe set.
        {
            // The clipper is optional. When it appears, its type, position and knobs must all fit.
            const auto p = accented (4, 1, fixture);
            if (p.insertType[1] != ins::none)
            {
                EXPECT_EQ (p.insertType[1], ins::clipper);
                EXPECT_EQ (p.insertPosition[1], 7);
                Check c { p, seen };
                c.knobIs (knob::insert2Knob1, 0.7f);
                c.knobIn (knob::insert2Knob1 + 1, { 0.2f, 0.4f });
            }
            seen["techno clipper"].insert (p.insertType[1]);
            // A second insert set by the recipe takes precedence. This copy carries one beforehand
            // to show that the accent does not replace it.
            auto shaped = fixture;
            shaped.insertType[1] = ins::sineShaper;
            EXPECT_EQ (accented (4, 1, shaped).insertType[1], ins::sineShaper);
        }

        // Hip Hop: a darker filter and, on a sound without one, a tube effect.
        {
            const auto p = accented (7, 1, fixture);
            // The fixture's cutoff is only 0.05 while the accent lowers it by 0.03 to 0.08, so
            // some seeds would go below 0. Those must stop at 0, which the first half of the
            // condition accepts; a draw of 0.04 gives 0.01.
            const float lowered = fixture.knobs[f1Cutoff] - p.knobs[f1Cutoff];
            EXPECT_TRUE (p.knobs[f1Cutoff] == 0.0f || (Range { 0.03f, 0.08f }.holds (lowered))) << lowered;
            EXPECT_GE (p.knobs[f1Cutoff], 0.0f);
            Check { p, seen }.effect (0, { fx::tubeTube }, { 0.25f, 0.4f }, exactly (0.4f), exactly (0.5f), exactly (0.5f));
        }

        // Ambient: a long release outside the pads, and a big reverb for all.
        for (int type : { 1, 15 })
        {
            // Type 15 is a pad and keeps the fixture's release of 0.2. Type 1 gets a long one, and
            // since 0.2 is outside 0.5 to 0.65, an accent that did nothing would fail.
            const auto p = accented (8, type, fixture);
            const Check c { p, seen };
            if (type == 15)
                c.knobIs (envKnob (knob::envRelease, 4), 0.2f);
            else
                c.knobIn (envKnob (knob::envRelease, 4), { 0.5f, 0.65f });
            c.effect (1, { fx::reverb }, { 0.4f, 0.6f }, { 0.85f, 1.0f }, exactly (0.5f), exactly (0.6f));
        }

        // Industrial: a crushing insert where the recipe left none, sometimes a comb.
        {
            const auto p = accented (9, 1, fixture);
            const Check c { p, seen };
            c.oneOf ("industrial insert", p.insertType[1], { ins::bitcrusher, ins::sampleHold, ins::freqShifter });
            EXPECT_EQ (p.insertPosition[1], 7);
            c.knobIn (knob::insert2Knob1, { 0.4f, 0.8f });
            c.knobIn (knob::insert2Knob1 + 1, { 0.3f, 0.6f });
            // The comb goes into the second filter, which the fixture leaves empty. The filter mix
            // must move to 0.7 along with it.
            if (p.filterType[1] != flt::none)
            {
                EXPECT_EQ (p.filterType[1], flt::comb);
                c.cutoffHz (f2Cutoff, { 300.0f, 1500.0f });
                c.knobIn (f2Resonance, { 0.3f, 0.6f });
                c.knobIs (knob::filterMix, 0.7f);
            }
            seen["industrial comb"].insert (p.filterType[1]);
            auto shaped = fixture;
            shaped.insertType[1] = ins::sineShaper;
            EXPECT_EQ (accented (9, 3, shaped).insertType[1], ins::sineShaper) << "the recipe's insert stays";
        }

        // Synthwave: oscillators on tables above 8 may go analog; leads get a little vibrato.
        for (int type : { 9, 1 })
        {
            const auto p = accented (10, type, fixture);
            const Check c { p, seen };
            EXPECT_EQ (p.oscWavetable[1], 5) << "an analog table stays";
            // Only oscillators 1 and 3 start on slots above 8, with 40 and 70. Each may keep its
            // slot or move to 0, 2 or 7; recorded are 1 for kept and 0 for replaced, and both have
            // to occur.
            for (size_t o : { (size_t) 0, (size_t) 2 })
            {
                EXPECT_TRUE (p.oscWavetable[o] == fixture.oscWavetable[o] || contains ({ 0, 2, 7 }, p.oscWavetable[o]));
                seen["synthwave slot"].insert (p.oscWavetable[o] == fixture.oscWavetable[o] ? 1 : 0);
            }
            // Type 9 is a lead and gets the vibrato. Type 1 is a bass and must still have the
            // fixture's value.
            c.knobIs (knob::vibratoDepth, type == 9 ? 0.04f : fixture.knobs[knob::vibratoDepth]);
            c.effect (0, { fx::ensemble }, { 0.35f, 0.5f }, exactly (0.5f), exactly (0.5f), exactly (0.5f));
        }
        auto off = fixture;
        off.oscOn = { false, false, false };
        EXPECT_EQ (accented (10, 1, off).oscWavetable, off.oscWavetable) << "switched-off oscillators keep their tables";
    }
    // The optional parts are random, so the checks inside the loop would also pass if one of them
    // never happened. This confirms that every outcome turned up among the 64 seeds.
    for (const auto& [what, values] : std::vector<std::pair<const char*, std::vector<int>>> {
             { "techno clipper", { ins::none, ins::clipper } },
             { "industrial insert", { ins::bitcrusher, ins::sampleHold, ins::freqShifter } },
             { "industrial comb", { flt::none, flt::comb } },
             { "synthwave slot", { 0, 1 } } })
        for (int v : values)
            EXPECT_EQ (seen[what].count (v), 1u) << what << " never gave " << v;
}
} // namespace stormhold_rolls
