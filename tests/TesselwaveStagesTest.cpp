// Tesselwave's stage modules as the registry makes them: their descriptors,
// the pinned values of each stage on the signal, and hostile inputs on the
// oscillator, scanner, filters, chorus and reverb.

#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"
#include "modules/spectral/SampleFileLoading.h"
#include "SignalTestSupport.h"
#include "TesselwaveTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace brvl_tesselwave;
using brimvale::test::peakOf;

namespace
{
std::unique_ptr<brimvale::SynthModule> make (const char* part, double rate = 48000.0)
{
    auto m = createModule (getModuleRegistry(), juce::String ("plugin.tesselwave.") + part);
    EXPECT_NE (m, nullptr) << part;
    if (m != nullptr)
        m->prepare (rate);
    return m;
}

void setKnob (brimvale::SynthModule& m, const char* id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

struct Frames
{
    std::vector<StereoFrame> in, out;
    explicit Frames (const brimvale::SynthModule& m)
        : in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames())
    {
    }
};

// Frames of a table whose sample k of frame i is (i + 1) x sin: each frame
// louder than the one before, so a read tells which frame it took.
juce::AudioBuffer<float> rampedSines (int frames, int cycle)
{
    juce::AudioBuffer<float> b (1, frames * cycle);
    for (int i = 0; i < frames; ++i)
        for (int k = 0; k < cycle; ++k)
            b.setSample (0, i * cycle + k,
                         (float) (i + 1) / (float) frames * std::sin (6.283185307f * (float) k / (float) cycle));
    return b;
}

TesselwaveOscModule& oscOf (brimvale::SynthModule& m) { return *dynamic_cast<TesselwaveOscModule*> (&m); }

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();
} // namespace

TEST (TesselwaveStages, RegistryHoldsTheElevenInOrderWithTheirSortOrdersAndColour)
{
    const juce::StringArray parts { "osc", "scanner", "mixer", "filter", "busfilter", "env",
                                    "pitchenv", "lfos", "bus", "chorus", "reverb" };
    const int orders[] = { 400, 402, 403, 401, 402, 405, 406, 407, 404, 408, 409 };
    const int categories[] = { 1, 4, 4, 2, 2, 4, 4, 4, 4, 3, 3 };
    juce::StringArray found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.tesselwave."))
        {
            found.add (entry.info.id.fromFirstOccurrenceOf ("plugin.tesselwave.", false, false));
            const int i = parts.indexOf (found[found.size() - 1]);
            ASSERT_GE (i, 0) << entry.info.id;
            EXPECT_EQ (entry.info.sortOrder, orders[i]) << entry.info.id;
            EXPECT_EQ (entry.info.category, categories[i]) << entry.info.id;
            EXPECT_EQ (entry.info.colour, (juce::uint32) 0xffc07ad0) << entry.info.id;
            EXPECT_TRUE (entry.info.name.startsWith ("Tesselwave - ")) << entry.info.name;
            EXPECT_TRUE (entry.info.description.isNotEmpty());
        }
    EXPECT_EQ (found, parts);

    auto osc = make ("osc");
    EXPECT_EQ (osc->info->ports.size(), 8u);
    EXPECT_EQ (osc->info->params[13].id, "voices");
    EXPECT_EQ (osc->info->params[13].options, tesselwaveVoiceChoices());
    EXPECT_EQ (tesselwaveVoiceChoices()[0], "mono");
    EXPECT_EQ (tesselwaveVoiceChoices()[23], "24");
    // The cycle reaches the processor's largest, so a table cut at 16,384
    // comes back at that size.
    EXPECT_EQ (osc->paramMax[(size_t) osc->findParamIndex ("cycle")], 65536.0f);
}

TEST (TesselwaveStages, PinnedValuesOfTheBusMixerEnvelopeAndBitCrush)
{
    {
        auto bus = make ("bus");
        Frames f (*bus);
        f.in[0] = { 1.0f, -1.0f };
        bus->process (f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, 0.230769f, 1e-6f);
        EXPECT_NEAR (f.out[0].right, -0.230769f, 1e-6f);
    }
    {
        auto mixer = make ("mixer");
        setKnob (*mixer, "ringMod", 1.0f);
        setKnob (*mixer, "oscMix", 0.5f);
        mixer->setVelocity (0, 1.0f);
        Frames f (*mixer);
        f.in[0] = f.in[1] = { 0.9f, 0.9f }; // the plain paths carry nothing at full ring
        f.in[2] = { 0.5f, -0.25f };
        f.in[3] = { 0.8f, 0.4f };
        f.in[4] = f.in[5] = { 1.0f, 0.0f };
        mixer->processVoice (0, f.in.data(), f.out.data());
        EXPECT_FLOAT_EQ (f.out[0].left, 0.5f * 0.8f * 1.41419995f);
        EXPECT_FLOAT_EQ (f.out[0].right, -0.25f * 0.4f * 1.41419995f);

        setKnob (*mixer, "ringMod", 0.0f);
        mixer->processVoice (0, f.in.data(), f.out.data());
        EXPECT_FLOAT_EQ (f.out[0].left, 0.9f * 0.5f + 0.9f * 0.5f);
        mixer->setVelocity (1, 0.0f);
        mixer->processVoice (1, f.in.data(), f.out.data());
        EXPECT_EQ (f.out[0].left, 0.0f) << "no velocity, no sound";
    }
    {
        auto env = make ("env");
        setKnob (*env, "release", 0.5f);
        EXPECT_DOUBLE_EQ (env->getReleaseSeconds(), 1.05);
    }
    {
        auto m = make ("osc");
        auto& osc = oscOf (*m);
        setKnob (osc, "bitCrush", 4.0f);
        setKnob (osc, "stereoWidth", 1.0f);
        ASSERT_TRUE (osc.loadTable (rampedSines (1, 64), 64));
        osc.beginBlock();
        osc.noteOn (0, 69, false);
        Frames f (osc);
        for (int i = 0; i < 500; ++i)
        {
            osc.processVoice (0, f.in.data(), f.out.data());
            for (float x : { f.out[0].left, f.out[0].right })
                EXPECT_NEAR (x * 15.0f, std::round (x * 15.0f), 1e-4f) << i;
        }
    }
}

// The voice bus adds noise of the generator's next two draws (left first)
// at a quarter of Noise before its soft clipper; the chorus stage is the
// output gain, ramped linearly over 50 ms to a new value, plus the swept
// delay at half level once Depth is above 0.001.
TEST (TesselwaveStages, BusNoiseAndTheChorusStagesGainRampAndDelay)
{
    {
        auto bus = make ("bus");
        setKnob (*bus, "noiseLevel", 0.6f);
        Frames f (*bus);
        f.in[0] = { 0.2f, -0.1f };
        std::uint32_t state = 123456789u;
        const auto draw = [&state] {
            state = state * 214013u + 2531011u;
            return (float) ((state >> 16) & 0x7FFFu) / 32768.0f;
        };
        const auto clip = [] (float x) { return 0.3f * x / (std::abs (0.3f * x) + 1.0f); };
        for (int i = 0; i < 1000; ++i)
        {
            bus->process (f.in.data(), f.out.data());
            const float u1 = draw(), u2 = draw();
            ASSERT_NEAR (f.out[0].left, clip (0.2f + (2.0f * u1 - 1.0f) * 0.6f * 0.25f), 1.0e-6f) << i;
            ASSERT_NEAR (f.out[0].right, clip (-0.1f + (2.0f * u2 - 1.0f) * 0.6f * 0.25f), 1.0e-6f) << i;
        }
    }
    {
        auto chorus = make ("chorus"); // prepared at the default gain 0.7: no ramp to it
        Frames f (*chorus);
        f.in[0] = { 1.0f, -0.5f };
        chorus->process (f.in.data(), f.out.data());
        EXPECT_FLOAT_EQ (f.out[0].left, 0.7f);
        setKnob (*chorus, "gain", 0.2f);
        for (int k = 1; k <= 3000; ++k)
        {
            chorus->process (f.in.data(), f.out.data());
            const double g = k < 2400 ? 0.7 - 0.5 * k / 2400.0 : 0.2;
            ASSERT_NEAR (f.out[0].left, g, 1.0e-4) << k;
            ASSERT_NEAR (f.out[0].right, -0.5 * g, 1.0e-4) << k;
        }
    }
    for (const float depth : { 0.001f, 0.5f })
    {
        auto chorus = make ("chorus");
        setKnob (*chorus, "gain", 1.0f);
        setKnob (*chorus, "chorusDepth", depth);
        chorus->prepare (48000.0);
        Frames f (*chorus);
        f.in[0] = { 1.0f, 1.0f };
        for (int i = 0; i < 4800; ++i)
            chorus->process (f.in.data(), f.out.data());
        const float want = depth > 0.001f ? 1.5f : 1.0f;
        EXPECT_NEAR (f.out[0].left, want, 1.0e-4f) << depth;
        EXPECT_NEAR (f.out[0].right, want, 1.0e-4f) << depth;
    }
}

TEST (TesselwaveStages, EnvelopeStagesAndActiveOut)
{
    auto env = make ("env", 1000.0);
    setKnob (*env, "attack", 0.01f);
    setKnob (*env, "decay", 0.01f);
    setKnob (*env, "sustain", 0.0f);
    setKnob (*env, "release", 0.01f);
    env->beginBlock();
    Frames f (*env);
    env->noteOn (0, 60, false);
    for (int i = 0; i < 200; ++i)
        env->processVoice (0, f.in.data(), f.out.data());
    EXPECT_EQ (f.out[0].left, 0.0f) << "sustain 0";
    EXPECT_EQ (f.out[1].left, 1.0f) << "still active until the release ends";
    env->noteOff (0);
    for (int i = 0; i < 200; ++i)
        env->processVoice (0, f.in.data(), f.out.data());
    EXPECT_EQ (f.out[1].left, 0.0f);

    // A note-off during the attack releases from the level reached.
    env->noteOn (0, 60, false);
    for (int i = 0; i < 5; ++i)
        env->processVoice (0, f.in.data(), f.out.data());
    const float reached = f.out[0].left;
    EXPECT_NEAR (reached, 0.5f, 1e-4f);
    env->noteOff (0);
    env->processVoice (0, f.in.data(), f.out.data());
    EXPECT_LT (f.out[0].left, reached);
    EXPECT_GT (f.out[0].left, reached * 0.5f);
}

TEST (TesselwaveStages, OscillatorWithoutTableIsSilentAndRingsASine)
{
    auto m = make ("osc");
    auto& osc = oscOf (*m);
    osc.beginBlock();
    osc.noteOn (0, 69, false);
    Frames f (osc);
    double phase = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        osc.processVoice (0, f.in.data(), f.out.data());
        phase += 440.0 / 48000.0;
        EXPECT_EQ (f.out[0].left, 0.0f);
        EXPECT_NEAR (f.out[1].left, std::sin (6.283185307 * phase), 1e-3);
    }
    EXPECT_FALSE (osc.hasEmbeddedSample());
}

TEST (TesselwaveStages, GlideOnlyWithOneVoiceAndNotOnTheFirstNote)
{
    // The phase step (Link Out's left value) in hertz, a few samples into a note.
    const auto stepAfterNote = [] (brimvale::SynthModule& osc, int voice, int note) {
        osc.noteOn (voice, note, false);
        Frames f (osc);
        float last = 0.0f, step = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            osc.processVoice (voice, f.in.data(), f.out.data());
            step = f.out[TesselwaveOscModule::linkOut].left - last;
            last = f.out[TesselwaveOscModule::linkOut].left;
        }
        return step * 48000.0f;
    };
    const struct
    {
        float voices;
        bool glides;
    } cases[] = { { 0.0f, true }, { 15.0f, false } };
    for (const auto& c : cases)
    {
        auto m = make ("osc");
        setKnob (*m, "voices", c.voices);
        setKnob (*m, "glide", 0.5f);
        m->beginBlock();
        EXPECT_NEAR (stepAfterNote (*m, 0, 57), 220.0f, 0.5f) << "the first note has nothing to glide from";
        const float second = stepAfterNote (*m, 1, 69);
        if (c.glides)
            EXPECT_LT (second, 225.0f) << "mono starts at the last note";
        else
            EXPECT_NEAR (second, 440.0f, 0.5f);
    }
}

TEST (TesselwaveStages, PitchInAddsItsSemitonesHoweverFarTheyGo)
{
    // Link Out's left value is the read phase: after n samples of A 440 it
    // has moved n steps of 440 x 2^(semitones / 12) / 48000, also when a step
    // is longer than a whole cycle (96 semitones up: 112640 Hz).
    const float semitones[] = { -120.0f, -100.0f, -24.0f, 0.0f, 7.0f, 24.0f, 84.0f, 96.0f };
    for (float st : semitones)
    {
        auto m = make ("osc");
        auto& osc = oscOf (*m);
        osc.beginBlock();
        osc.noteOn (0, 69, false);
        Frames f (osc);
        f.in[TesselwaveOscModule::pitchIn] = { st, 0.0f };
        const int n = 40;
        for (int i = 0; i < n; ++i)
            osc.processVoice (0, f.in.data(), f.out.data());
        const double moved = n * 440.0 * std::exp2 ((double) st / 12.0) / 48000.0;
        EXPECT_NEAR (f.out[TesselwaveOscModule::linkOut].left, moved - std::floor (moved), moved * 1.0e-4) << st;
    }
}

TEST (TesselwaveStages, OscillatorFollowsPosInAcrossFramesAndStaysFiniteOnHostileInputs)
{
    auto m = make ("osc");
    auto& osc = oscOf (*m);
    ASSERT_TRUE (osc.loadTable (rampedSines (8, 256), 256));
    osc.beginBlock();
    Frames f (osc);

    // Position 0 reads frame 0 (1/8 level), 1 the last frame (full level).
    const auto peakAt = [&] (float pos) {
        osc.noteOn (0, 69, false);
        float peak = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            f.in[0] = { pos, 0.0f };
            osc.processVoice (0, f.in.data(), f.out.data());
            peak = std::max (peak, std::abs (f.out[0].left));
        }
        return peak;
    };
    EXPECT_NEAR (peakAt (0.0f), 0.125f, 0.01f);
    EXPECT_NEAR (peakAt (0.999f), 1.0f, 0.02f);
    // Exactly 1, where a "Fwd Stay" scan ends on a rising curve, is the last
    // frame too; past 1 the position wraps round.
    EXPECT_NEAR (peakAt (1.0f), 1.0f, 0.02f);
    EXPECT_NEAR (peakAt (1.001f), 0.125f, 0.01f);

    // Link In takes any signal (here as oscillator B with a cable), and the
    // control inputs can bring anything at all.
    setKnob (osc, "role", 1.0f);
    osc.inputConnected[TesselwaveOscModule::linkIn] = true;
    const float hostile[] = { notANumber, infinite, -infinite, 1e30f, -1e30f, -0.75f, 3.5f };
    for (int input : { 0, 1, 2, 3 })
        for (float x : hostile)
        {
            osc.noteOn (0, 127, false);
            for (int i = 0; i < 64; ++i)
            {
                f.in = std::vector<StereoFrame> (f.in.size());
                f.in[(size_t) input] = { x, x };
                if (input != TesselwaveOscModule::linkIn)
                    f.in[TesselwaveOscModule::linkIn] = { std::sin ((float) i), -0.9f };
                osc.processVoice (0, f.in.data(), f.out.data());
                for (const auto& o : f.out)
                {
                    ASSERT_TRUE (std::isfinite (o.left) && std::isfinite (o.right)) << input << " " << x;
                    EXPECT_LE (std::abs (o.left), 2.0f);
                }
            }
        }

    // An empty sample changes nothing.
    const auto table = osc.getTable();
    osc.setEmbeddedSample (nullptr, 48000.0);
    EXPECT_EQ (osc.getTable(), table);
    EXPECT_FALSE (osc.loadTable (juce::AudioBuffer<float> (1, 0), 256));
    EXPECT_EQ (osc.getTable(), table);
}

// Oscillator A's random frame jumps, against a generator of its own (state x
// 214013 + 2531011, the draw ((state >> 16) & 0x7FFF) / 32768): at each wrap
// of the phase it draws once, and when Jump x 0.5 beats that draw a second
// draw u sets the jump offset to u - Pos In, so the frame read is u whatever
// the position was (also one at the top, 1, or past it). Link Out carries the
// offset on its right side; the next cycle reads frame position u of a table
// whose frames grow by 1/8 each.
TEST (TesselwaveStages, OscillatorJumpsToADrawnFrameAtAWrapAndLinksTheOffset)
{
    const struct
    {
        float jump, pos;
    } cases[] = { { 1.0f, 0.25f }, { 1.0f, 1.0f }, { 1.0f, 1.75f }, { 0.5f, 0.25f }, { 0.0f, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("jump ") + juce::String (c.jump) + ", pos " + juce::String (c.pos));
        auto m = make ("osc");
        auto& osc = oscOf (*m);
        ASSERT_TRUE (osc.loadTable (rampedSines (8, 256), 256));
        setKnob (osc, "jumpProb", c.jump);
        osc.beginBlock();
        osc.noteOn (0, 69, false);
        Frames f (osc);
        f.in[TesselwaveOscModule::posIn] = { c.pos, 0.0f };

        std::uint32_t state = 123456789u;
        const auto draw = [&state] {
            state = state * 214013u + 2531011u;
            return (float) ((state >> 16) & 0x7FFFu) / 32768.0f;
        };
        float expectedOffset = 0.0f, lastPhase = 0.0f, peak = 0.0f;
        int wraps = 0, jumps = 0;
        for (int i = 0; i < 48000 / 4; ++i)
        {
            osc.processVoice (0, f.in.data(), f.out.data());
            const float phase = f.out[TesselwaveOscModule::linkOut].left;
            if (phase < lastPhase)
            {
                if (wraps > 0)
                {
                    // The cycle just played read the frame the last jump chose.
                    // (A sum of exactly 1 is the last frame; one past 1 wraps.)
                    const double sum = (double) expectedOffset + c.pos;
                    const double frame = sum >= 0.0 && sum <= 1.0 ? sum : sum - std::floor (sum);
                    ASSERT_NEAR (peak, (7.0 * frame + 1.0) / 8.0, 0.02) << "cycle " << wraps;
                }
                ++wraps;
                peak = 0.0f;
                if (c.jump > 0.0f && c.jump * 0.5f > draw())
                {
                    expectedOffset = draw() - c.pos;
                    ++jumps;
                }
            }
            lastPhase = phase;
            peak = std::max (peak, std::abs (f.out[TesselwaveOscModule::audioOut].left));
            ASSERT_NEAR (f.out[TesselwaveOscModule::linkOut].right, expectedOffset, 1.0e-6f) << i;
        }
        EXPECT_GT (wraps, 100);
        if (c.jump == 0.0f)
            EXPECT_EQ (jumps, 0);
        else
            EXPECT_GT (jumps, wraps * c.jump / 4) << "about Jump / 2 of the wraps jump";
    }
}

// Where the oscillator reads its table, told by Link Out's left side (the
// read phase): Grit holds the phase on max (6, trunc ((1 - grit)^3 x the
// cycle)) steps when a table is loaded and leaves it alone without one; A
// reads that phase and B Phase later, B reads B Phase after its own phase and
// then A's phase from Link In (its own without a cable); Width sets how much
// of the two reads' difference the sides keep. Smooth fades the cycle's ends
// (15 % of it at 1) and Interp Off reads the sample below the phase.
TEST (TesselwaveStages, OscillatorReadsItsPhaseThroughGritBPhaseLinkWidthSmoothAndInterp)
{
    const auto frameOf = [] (const std::vector<float>& samples) {
        juce::AudioBuffer<float> b (1, (int) samples.size());
        for (int k = 0; k < (int) samples.size(); ++k)
            b.setSample (0, k, samples[(size_t) k]);
        return b;
    };
    const auto run = [] (TesselwaveOscModule& osc, int samples, const std::function<void (const Frames&)>& check,
                         StereoFrame link = {}) {
        osc.beginBlock();
        osc.noteOn (0, 69, false);
        Frames f (osc);
        f.in[TesselwaveOscModule::linkIn] = link;
        for (int i = 0; i < samples; ++i)
        {
            osc.processVoice (0, f.in.data(), f.out.data());
            check (f);
        }
    };

    {
        SCOPED_TRACE ("grit");
        const struct
        {
            float grit;
            bool table;
            int steps; // 0: not held on a grid
        } cases[] = { { 1.0f, true, 6 }, { 0.5f, true, 32 }, { 0.001f, true, 255 }, { 1.0f, false, 0 } };
        for (const auto& c : cases)
        {
            auto m = make ("osc");
            auto& osc = oscOf (*m);
            if (c.table)
                ASSERT_TRUE (osc.loadTable (rampedSines (1, 256), 256));
            setKnob (osc, "grit", c.grit);
            std::set<int> seen;
            int offGrid = 0;
            run (osc, 48000, [&] (const Frames& f) {
                const double phase = f.out[TesselwaveOscModule::linkOut].left;
                const double at = phase * (c.steps > 0 ? c.steps : 6);
                if (std::abs (at - std::round (at)) > 1.0e-3)
                    ++offGrid;
                seen.insert ((int) std::round (at));
            });
            if (c.steps > 0)
            {
                EXPECT_EQ (offGrid, 0) << c.grit;
                EXPECT_EQ ((int) seen.size(), c.steps) << c.grit << ": every step and no other";
            }
            else
                EXPECT_GT (offGrid, 40000) << "no table, no grit";
        }
    }

    {
        SCOPED_TRACE ("reads");
        const auto sine = [] (double x) { return std::sin (6.283185307179586 * x); };
        const struct
        {
            const char* what;
            float role, width, bPhase;
            bool linked;
            float linkPhase;
        } cases[] = {
            { "A at full width: its phase left, B Phase later right", 0.0f, 1.0f, 0.25f, false, 0.0f },
            { "A at width 0: the mean on both sides", 0.0f, 0.0f, 0.25f, false, 0.0f },
            { "A at half width", 0.0f, 0.5f, 0.5f, false, 0.0f },
            { "B with a link: B Phase after its own, then A's", 1.0f, 1.0f, 0.25f, true, 0.6f },
            { "B without a link: B Phase after its own, then its own", 1.0f, 1.0f, 0.25f, false, 0.6f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto m = make ("osc");
            auto& osc = oscOf (*m);
            ASSERT_TRUE (osc.loadTable (rampedSines (1, 256), 256));
            setKnob (osc, "role", c.role);
            setKnob (osc, "stereoWidth", c.width);
            setKnob (osc, "stereoPhase", c.bPhase);
            osc.inputConnected[TesselwaveOscModule::linkIn] = c.linked;
            run (
                osc, 2000,
                [&] (const Frames& f) {
                    const double phase = f.out[TesselwaveOscModule::linkOut].left;
                    const double shifted = std::fmod (phase + c.bPhase, 1.0);
                    const double first = c.role < 0.5f ? phase : shifted;
                    const double second = c.role < 0.5f ? shifted : (c.linked ? c.linkPhase : phase);
                    const double w1 = sine (first), w2 = sine (second);
                    const double mid = (w1 + w2) / 2.0, side = (w1 - w2) / 2.0 * c.width;
                    ASSERT_NEAR (f.out[TesselwaveOscModule::audioOut].left, mid + side, 2.0e-3) << phase;
                    ASSERT_NEAR (f.out[TesselwaveOscModule::audioOut].right, mid - side, 2.0e-3) << phase;
                },
                { c.linkPhase, 0.0f });
        }
    }

    {
        SCOPED_TRACE ("smooth and interp");
        // A frame of 16 samples rising k / 16: read between samples, or at
        // the one below; a constant frame to see the fade alone.
        std::vector<float> rising;
        for (int k = 0; k < 16; ++k)
            rising.push_back ((float) k / 16.0f);
        const std::vector<float> level (256, 0.5f);
        const struct
        {
            const char* what;
            const std::vector<float>* frame;
            float smooth, interp;
        } cases[] = { { "Smooth 1", &level, 1.0f, 1.0f }, { "Smooth 0.5", &level, 0.5f, 1.0f },
                      { "Interp On", &rising, 0.0f, 1.0f }, { "Interp Off", &rising, 0.0f, 0.0f } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto m = make ("osc");
            auto& osc = oscOf (*m);
            ASSERT_TRUE (osc.loadTable (frameOf (*c.frame), (int) c.frame->size()));
            setKnob (osc, "wtSmooth", c.smooth);
            setKnob (osc, "frameInterp", c.interp);
            run (osc, 2000, [&] (const Frames& f) {
                const double x = f.out[TesselwaveOscModule::linkOut].left;
                const int length = (int) c.frame->size();
                double want;
                if (c.interp >= 0.5f)
                {
                    const double at = length * x;
                    const int a = (int) at % length, b = (a + 1) % length;
                    want = (*c.frame)[(size_t) a] + ((*c.frame)[(size_t) b] - (*c.frame)[(size_t) a]) * (at - std::floor (at));
                }
                else
                {
                    // Link Out's float may round a phase just below a sample
                    // onto it: those reads could be either sample.
                    if (std::abs (length * x - std::round (length * x)) < 1.0e-5)
                        return;
                    want = (*c.frame)[(size_t) ((int) (length * x) % length)];
                }
                const double e = c.smooth * 0.15;
                if (c.smooth > 0.001f && x < e)
                    want *= x / e;
                else if (c.smooth > 0.001f && x > 1.0 - e)
                    want *= (1.0 - x) / e;
                ASSERT_NEAR (f.out[TesselwaveOscModule::audioOut].left, want, 1.0e-4) << x;
            });
        }
    }
}

// The phase step (Link Out's left side, no table) for one note: the note's
// frequency times 2^(Detune / 1200), the note's own unison offset within
// +-Uni Detune cents, half of Spread down for A and up for B, and the
// octave.
TEST (TesselwaveStages, OscillatorPitchTakesDetuneUnisonSpreadAndOctave)
{
    const auto unison = [] (int note) {
        const std::uint32_t hashed = ((std::uint32_t) note * 1664525u + 1013904223u) & 0x7FFFFFFFu;
        return 2.0 * ((double) hashed / 2147483648.0) - 1.0;
    };
    const struct
    {
        const char* what;
        int note;
        float role, detune, uniDetune, spread, octave;
        double hz;
    } cases[] = {
        { "plain", 69, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 440.0 },
        { "detune +100", 69, 0.0f, 100.0f, 0.0f, 0.0f, 2.0f, 440.0 * std::exp2 (100.0 / 1200.0) },
        { "detune -50", 69, 1.0f, -50.0f, 0.0f, 0.0f, 2.0f, 440.0 * std::exp2 (-50.0 / 1200.0) },
        { "unison on note 69", 69, 0.0f, 0.0f, 50.0f, 0.0f, 2.0f, 440.0 * std::exp2 (unison (69) * 50.0 / 1200.0) },
        { "unison on note 57", 57, 0.0f, 0.0f, 50.0f, 0.0f, 2.0f, 220.0 * std::exp2 (unison (57) * 50.0 / 1200.0) },
        { "spread takes A down", 69, 0.0f, 0.0f, 0.0f, 50.0f, 2.0f, 440.0 * std::exp2 (-25.0 / 1200.0) },
        { "spread takes B up", 69, 1.0f, 0.0f, 0.0f, 50.0f, 2.0f, 440.0 * std::exp2 (25.0 / 1200.0) },
        { "octave +2", 69, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 1760.0 },
        { "octave -1", 69, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 220.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = make ("osc");
        setKnob (*m, "role", c.role);
        setKnob (*m, "detune", c.detune);
        setKnob (*m, "uniDetune", c.uniDetune);
        setKnob (*m, "spread", c.spread);
        setKnob (*m, "octave", c.octave);
        m->beginBlock();
        m->noteOn (0, c.note, false);
        Frames f (*m);
        double moved = 0.0, last = 0.0;
        const int n = 4800;
        for (int i = 0; i < n; ++i)
        {
            m->processVoice (0, f.in.data(), f.out.data());
            const double phase = f.out[TesselwaveOscModule::linkOut].left;
            moved += phase >= last ? phase - last : phase + 1.0 - last;
            last = phase;
        }
        EXPECT_NEAR (moved * 48000.0 / n, c.hz, 0.01);
    }
}

TEST (TesselwaveStages, TableLoadsCutWholeFramesAndASavedTableReloadsAtItsCycle)
{
    auto m = make ("osc");
    auto& osc = oscOf (*m);
    // A partial last frame is dropped; a cycle below 17 is 16.
    ASSERT_TRUE (osc.loadTable (rampedSines (3, 100), 40));
    EXPECT_EQ (osc.getTable()->numFrames, 7);
    EXPECT_EQ (osc.getTable()->cycleSize, 40);
    ASSERT_TRUE (osc.loadTable (rampedSines (1, 100), 3));
    EXPECT_EQ (osc.getTable()->cycleSize, 16);
    EXPECT_EQ (osc.getTable()->numFrames, 6);

    // The saved sample reloads at the Cycle knob's size.
    setKnob (osc, "cycle", 16384.0f);
    ASSERT_TRUE (osc.loadTable (rampedSines (2, 16384), 16384));
    double rate = 0.0;
    const auto saved = osc.getEmbeddedSample (&rate);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumSamples(), 2 * 16384);
    auto reloaded = make ("osc");
    setKnob (*reloaded, "cycle", 16384.0f);
    reloaded->setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (*saved), rate);
    EXPECT_EQ (oscOf (*reloaded).getTable()->cycleSize, 16384);
    EXPECT_EQ (oscOf (*reloaded).getTable()->numFrames, 2);
}

TEST (TesselwaveStages, LoadWtCutsAFileAtTheCycleKnobAndRefusesWhatIsNoSound)
{
    brimvale::test::TemporaryFolder temp;
    const auto good = temp.folder.getChildFile ("table.wav");
    const auto samples = brvl_tesselwave::test::sineFrames (4, 512);
    ASSERT_TRUE (good.replaceWithData (brvl_tesselwave::test::floatWav (samples).getData(),
                                       brvl_tesselwave::test::floatWav (samples).getSize()));
    const auto bad = temp.folder.getChildFile ("table2.wav");
    ASSERT_TRUE (bad.replaceWithText ("RIFF, but not a sound"));

    auto m = make ("osc");
    auto& osc = oscOf (*m);
    setKnob (osc, "cycle", 512.0f);
    EXPECT_EQ (brimvale::loadSampleFile (osc, good), juce::String());
    ASSERT_NE (osc.getTable(), nullptr);
    EXPECT_EQ (osc.getTable()->numFrames, 4);
    EXPECT_EQ (osc.getTable()->frames[2][100], samples[2 * 512 + 100]);

    const auto table = osc.getTable();
    EXPECT_NE (brimvale::loadSampleFile (osc, bad), juce::String()) << "a plain sentence says why";
    EXPECT_NE (brimvale::loadSampleFile (osc, temp.folder.getChildFile ("missing.wav")), juce::String());
    EXPECT_EQ (osc.getTable(), table);
}

// Load WT takes the whole of a long recording at any rate, up to the table's
// 16,777,216 samples; past them the user is told what was left out. A table
// from a patch that holds more is cut and told in the load report.
TEST (TesselwaveStages, LoadWtTakesAWholeLongRecordingAndTellsWhatTheTableBoundLeftOut)
{
    brimvale::test::TemporaryFolder temp;
    const struct
    {
        const char* what;
        juce::uint32 rate, seconds;
        int frames; // of 2048
        bool cut;
    } cases[] = {
        { "700 s at 22.05 kHz", 22050, 700, 7536, false },
        { "30 minutes at 8 kHz", 8000, 1800, 7031, false },
        { "800 s at 22.05 kHz", 22050, 800, 8192, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.folder.getChildFile ("long.wav");
        const juce::uint32 samples = c.rate * c.seconds;
        ASSERT_TRUE (brimvale::test::writeLongQuietWav (file, samples, c.rate));
        for (const bool throughLoadWt : { true, false })
        {
            auto m = make ("osc");
            auto& osc = oscOf (*m);
            setKnob (osc, "cycle", 2048.0f);
            ::StateNoteScope notes;
            const auto told = throughLoadWt ? osc.loadWavetableFile (file) : brimvale::loadSampleFile (osc, file);
            ASSERT_NE (osc.getTable(), nullptr);
            EXPECT_EQ (osc.getTable()->numFrames, c.frames);
            EXPECT_NEAR (osc.getTable()->frames.back()[2047], 0.125f, 1.0e-6f);
            const juce::String cut = "the table keeps the first 16777216 samples and the rest was left out.";
            if (throughLoadWt)
                EXPECT_EQ (told, c.cut ? "The file holds " + juce::String (samples) + " samples; " + cut : juce::String());
            else
                EXPECT_EQ (notes.getNotes().joinIntoString ("|"),
                           c.cut ? "has a wavetable of " + juce::String (samples) + " samples; " + cut : juce::String());
        }
        file.deleteFile();
    }

    // A file Load WT cannot read leaves the table as it was, and nothing is
    // said: not a sound, no such file, a folder.
    auto m = make ("osc");
    auto& osc = oscOf (*m);
    ASSERT_TRUE (osc.loadTable (rampedSines (2, 2048), 2048));
    const auto table = osc.getTable();
    const auto bad = temp.folder.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("RIFF, but not a sound"));
    for (const auto& unread : { bad, temp.folder.getChildFile ("missing.wav"), temp.folder })
    {
        EXPECT_EQ (osc.loadWavetableFile (unread), juce::String()) << unread.getFileName();
        EXPECT_EQ (osc.getTable(), table) << unread.getFileName();
    }
}

TEST (TesselwaveStages, ScannerStylesSnapAndCurveState)
{
    auto s = make ("scanner", 1000.0);
    auto& scanner = *dynamic_cast<TesselwaveScannerModule*> (s.get());
    setKnob (scanner, "evoTime", 0.1f); // 100 samples a scan
    Frames f (scanner);
    const auto run = [&] (int style, int samples) {
        setKnob (scanner, "scanStyle", (float) style);
        scanner.noteOn (0, 60, false);
        for (int i = 0; i < samples; ++i)
            scanner.processVoice (0, f.in.data(), f.out.data());
        return f.out[0].left;
    };
    EXPECT_NEAR (run (0, 150), 0.5f, 0.02f) << "Forward wraps";
    EXPECT_FLOAT_EQ (run (1, 150), 1.0f) << "Fwd Stay holds the end";
    EXPECT_NEAR (run (2, 150), 0.5f, 0.02f) << "Back & Forth turns";
    EXPECT_FLOAT_EQ (run (3, 10), 0.0f) << "Bwd Stay from 0 stops at once";
    EXPECT_NEAR (run (4, 1), 0.99f, 1e-5f) << "Backward from 0 starts at the end";

    setKnob (scanner, "frameSnap", 1.0f);
    for (int style = 0; style < 5; ++style)
        for (int n : { 1, 20, 37, 60, 99 })
        {
            const float a = run (style, n);
            EXPECT_TRUE (a == 0.0f || a == 0.5f || a == 1.0f) << a;
        }
    setKnob (scanner, "frameSnap", 0.0f);

    // Hostile transwave envelope input: positions stay within 0..1.
    setKnob (scanner, "twAmt", 1.0f);
    for (float x : { notANumber, infinite, -1e30f })
    {
        f.in[0] = { x, 0.0f };
        scanner.processVoice (0, f.in.data(), f.out.data());
        EXPECT_TRUE (f.out[0].left >= 0.0f && f.out[0].left <= 1.0f) << x;
        EXPECT_TRUE (std::isfinite (f.out[2].left)) << x;
    }

    scanner.curveA.set (3, 0.9f);
    scanner.curveB.set (5, 0.1f);
    const auto text = scanner.saveExtraState();
    auto other = make ("scanner");
    other->restoreExtraState (text);
    EXPECT_EQ (other->saveExtraState(), text);
    // A curve of the wrong length leaves that curve as it was.
    other->restoreExtraState ("AAAA|" + scanner.curveB.toBase64());
    EXPECT_EQ (other->saveExtraState(), text);
}

// The scanner's outputs a quarter of the way into a one-second scan (1 kHz,
// 250 samples) on its rising curves: curve B runs at Time B's rate from B
// Offset; a stepped curve holds its point; the transwave envelope (scaled by
// velocity as TW Vel says), keytrack and the evo LFO add to both positions,
// which stay within 0..1; the position LFO and the velocity go to Offset Out.
// Both LFOs start at the note's own phase ((note & 15) / 16 and ((note x 7)
// & 15) / 16 of a cycle: for note 60 the evo LFO at its bottom, the
// position LFO at its top).
TEST (TesselwaveStages, ScannerPositionsTakeTimeBOffsetsStepsAndLfos)
{
    const double rate = 1000.0, twoPi = 6.283185307179586;
    const auto evoLfo = [&] (int note, double hz) { return std::sin (twoPi * ((note & 15) / 16.0 + 250.0 * hz / rate)); };
    const auto posLfo = [&] (int note, double hz) {
        return std::sin (twoPi * (((note * 7) & 15) / 16.0 + 250.0 * hz / rate));
    };
    using Settings = std::vector<std::pair<const char*, float>>;
    const struct
    {
        const char* what;
        int note;
        float velocity, twIn;
        Settings settings;
        double a, b, tw, offset;
    } cases[] = {
        { "the ramps at Evo Time", 60, 1.0f, 0.0f, {}, 0.25, 0.25, 0.0, 0.0 },
        { "Time B at half Evo Time", 60, 1.0f, 0.0f, { { "evoTimeB", 0.5f } }, 0.25, 0.5, 0.0, 0.0 },
        { "Time B and B Offset", 60, 1.0f, 0.0f, { { "evoTimeB", 4.0f }, { "evoBPhaseOff", 0.3f } }, 0.25, 0.3625, 0.0, 0.0 },
        { "curve B wraps", 60, 1.0f, 0.0f, { { "evoTimeB", 0.3f }, { "evoBPhaseOff", 0.5f } }, 0.25, 1.0 / 3.0, 0.0, 0.0 },
        { "Step A", 60, 1.0f, 0.0f, { { "evoStepped", 1.0f } }, 7.0 / 31.0, 0.25, 0.0, 0.0 },
        { "Step B", 60, 1.0f, 0.0f, { { "evoSteppedB", 1.0f } }, 0.25, 7.0 / 31.0, 0.0, 0.0 },
        { "transwave by half the velocity", 60, 0.5f, 0.5f, { { "twAmt", 0.4f }, { "twVelAmt", 0.5f } }, 0.4, 0.4, 0.15, 0.0 },
        { "a falling transwave holds at 0", 60, 1.0f, 1.0f, { { "twAmt", -1.0f } }, 0.0, 0.0, -1.0, 0.0 },
        { "keytrack two octaves up", 84, 1.0f, 0.0f, { { "keytrack", 1.0f } }, 0.45, 0.45, 0.0, 0.0 },
        { "evo LFO", 60, 1.0f, 0.0f, { { "evoLFODepth", 0.4f }, { "evoLFORate", 0.01f } },
          0.25 + 0.2 * evoLfo (60, 0.01), 0.25 + 0.2 * evoLfo (60, 0.01), 0.0, 0.0 },
        { "position LFO", 60, 1.0f, 0.0f, { { "posLFODepth", 0.6f }, { "posLFORate", 2.0f } }, 0.25, 0.25, 0.0,
          0.3 * posLfo (60, 2.0) },
        { "velocity to frame", 60, 0.5f, 0.0f, { { "velToFrame", 1.0f } }, 0.25, 0.25, 0.0, 0.5 },
        { "snap after the offsets", 60, 0.5f, 0.5f, { { "twAmt", 0.4f }, { "twVelAmt", 0.5f }, { "frameSnap", 0.5f } },
          0.375, 0.375, 0.15, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = make ("scanner", rate);
        setKnob (*s, "evoTime", 1.0f);
        setKnob (*s, "evoTimeB", 1.0f);
        for (const auto& [id, value] : c.settings)
            setKnob (*s, id, value);
        s->noteOn (0, c.note, false);
        s->setVelocity (0, c.velocity);
        Frames f (*s);
        f.in[0] = { c.twIn, 0.0f };
        for (int i = 0; i < 250; ++i)
            s->processVoice (0, f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, c.a, 1.0e-4) << "Pos A";
        EXPECT_NEAR (f.out[1].left, c.b, 1.0e-4) << "Pos B";
        EXPECT_NEAR (f.out[2].left, c.tw, 1.0e-6) << "TW Mod";
        EXPECT_NEAR (f.out[3].left, c.offset, 1.0e-4) << "Offset Out";
    }
}

// A new note starts its scan at 0, or with Carry (and not Restart) where the
// newest voice's scan was; the card's marker follows the newest voice only.
TEST (TesselwaveStages, ScannerCarriesTheNewestScanUnlessRestartAndShowsTheNewestVoice)
{
    const struct
    {
        float carry, restart;
        double start;
    } cases[] = { { 0.0f, 0.0f, 0.0 }, { 1.0f, 0.0f, 0.3 }, { 1.0f, 1.0f, 0.0 }, { 0.0f, 1.0f, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("carry ") + juce::String (c.carry) + ", restart " + juce::String (c.restart));
        auto s = make ("scanner", 1000.0);
        auto& scanner = *dynamic_cast<TesselwaveScannerModule*> (s.get());
        setKnob (scanner, "evoTime", 1.0f);
        setKnob (scanner, "evoPhaseCarry", c.carry);
        setKnob (scanner, "evoRestart", c.restart);
        Frames f (scanner);
        scanner.noteOn (3, 60, false);
        for (int i = 0; i < 300; ++i)
            scanner.processVoice (3, f.in.data(), f.out.data());
        EXPECT_NEAR (scanner.getDisplayPosition(), 0.3f, 1.0e-5f);
        scanner.noteOn (7, 64, false);
        scanner.processVoice (7, f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, c.start + 0.001, 1.0e-5);
        EXPECT_NEAR (scanner.getDisplayPosition(), c.start + 0.001, 1.0e-5);
        scanner.processVoice (3, f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, 0.301, 1.0e-5) << "the older voice runs on";
        EXPECT_NEAR (scanner.getDisplayPosition(), c.start + 0.001, 1.0e-5) << "and is not shown";
    }
}

TEST (TesselwaveStages, FiltersChorusAndReverbStayFiniteOnHostileInputs)
{
    const float hostile[] = { notANumber, infinite, -infinite, 1e30f, -1e30f };
    for (const char* part : { "filter", "busfilter" })
    {
        auto m = make (part);
        setKnob (*m, "filterEnvAmt", 1.0f);
        setKnob (*m, "filterLFODep", 1.0f);
        setKnob (*m, "twToFilter", -1.0f);
        setKnob (*m, "filterQ", 12.0f);
        m->setVelocity (0, 1.0f);
        Frames f (*m);
        for (int input = 0; input < 5; ++input)
            for (float x : hostile)
            {
                for (int i = 0; i < 64; ++i)
                {
                    f.in = std::vector<StereoFrame> (f.in.size());
                    f.in[0] = { std::sin (0.1f * (float) i), std::cos (0.1f * (float) i) };
                    f.in[(size_t) input] = { x, x };
                    if (m->getVoiceMode() == 1)
                        m->processVoice (0, f.in.data(), f.out.data());
                    else
                        m->process (f.in.data(), f.out.data());
                }
                // Back to a plain signal: nothing latched.
                for (int i = 0; i < 64; ++i)
                {
                    f.in = std::vector<StereoFrame> (f.in.size());
                    f.in[0] = { 0.5f, 0.5f };
                    if (m->getVoiceMode() == 1)
                        m->processVoice (0, f.in.data(), f.out.data());
                    else
                        m->process (f.in.data(), f.out.data());
                    ASSERT_TRUE (std::isfinite (f.out[0].left) && std::isfinite (f.out[0].right))
                        << part << " " << input << " " << x;
                }
            }
    }

    // The chorus at its depth limits at 192 kHz: finite, bounded, and the
    // dry half always there.
    for (float depth : { 0.0f, 0.0011f, 1.0f })
    {
        auto chorus = make ("chorus", 192000.0);
        setKnob (*chorus, "gain", 1.0f);
        setKnob (*chorus, "chorusDepth", depth);
        setKnob (*chorus, "chorusRate", 8.0f);
        chorus->prepare (192000.0);
        Frames f (*chorus);
        std::vector<float> out;
        for (int i = 0; i < 192000 / 4; ++i)
        {
            f.in[0] = { std::sin (0.01f * (float) i), std::sin (0.013f * (float) i) };
            if (i % 1000 == 7)
                f.in[0] = { notANumber, 1e30f };
            chorus->process (f.in.data(), f.out.data());
            ASSERT_TRUE (std::isfinite (f.out[0].left) && std::isfinite (f.out[0].right)) << depth << " " << i;
            out.push_back (f.out[0].left);
        }
        EXPECT_LE (peakOf (out), 1.5f + 1e-3f) << depth;
        EXPECT_GT (peakOf (out), 0.9f) << depth;
    }

    auto reverb = make ("reverb");
    setKnob (*reverb, "reverbWet", 0.0f);
    Frames f (*reverb);
    for (float x : hostile)
    {
        f.in[0] = { x, x };
        reverb->process (f.in.data(), f.out.data());
    }
    // With Wet 0 only the dry path is left, at the input's own level, and
    // nothing latched.
    f.in[0] = { 0.5f, -0.25f };
    for (int i = 0; i < 2000; ++i)
        reverb->process (f.in.data(), f.out.data());
    EXPECT_NEAR (f.out[0].left, 0.5f, 1e-4f);
    EXPECT_NEAR (f.out[0].right, -0.25f, 1e-4f);
}

// The reverb's dry share is 1 - Wet of the input (Wet 0: the input at its own
// level), and only a wet reverb leaves a tail. After a settling stretch of
// silence an impulse comes out at once through the dry path alone (the combs
// and allpasses answer a sample later), so the first output sample is the dry
// gain and what follows is the tail.
TEST (TesselwaveStages, ReverbKeepsTheDryShareAtOneMinusWetAndATailOnlyWhenWet)
{
    for (float wet : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        auto reverb = make ("reverb");
        setKnob (*reverb, "reverbWet", wet);
        Frames f (*reverb);
        for (int i = 0; i < 4800; ++i)
            reverb->process (f.in.data(), f.out.data());

        f.in[0] = { 1.0f, 0.5f };
        reverb->process (f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, 1.0f - wet, 1e-4f) << wet;
        EXPECT_NEAR (f.out[0].right, 0.5f * (1.0f - wet), 1e-4f) << wet;

        f.in[0] = {};
        float tail = 0.0f;
        for (int i = 0; i < 9600; ++i)
        {
            reverb->process (f.in.data(), f.out.data());
            tail = std::max (tail, std::abs (f.out[0].left) + std::abs (f.out[0].right));
        }
        if (wet == 0.0f)
            EXPECT_EQ (tail, 0.0f);
        else
            EXPECT_GT (tail, 1e-3f) << wet;
    }

    // A held sine through a dry reverb keeps its level within 0.1 dB.
    auto reverb = make ("reverb");
    setKnob (*reverb, "reverbWet", 0.0f);
    Frames f (*reverb);
    std::vector<float> in, out;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = 0.5f * std::sin (6.283185307f * 440.0f * (float) i / 48000.0f);
        f.in[0] = { x, x };
        reverb->process (f.in.data(), f.out.data());
        if (i >= 4800)
        {
            in.push_back (x);
            out.push_back (f.out[0].left);
        }
    }
    EXPECT_NEAR (20.0 * std::log10 (brimvale::test::rmsOf (out, 0, out.size()) / brimvale::test::rmsOf (in, 0, in.size())),
                 0.0, 0.1);
}

// The LFOs (the pitch one at half its rate, in semitones), the pitch
// envelope's fall by e^-5 over its decay, and the filters' cutoffs: the bus
// filter's envelopes averaged over the sounding voices every 32 samples, the
// voice filter's velocity share of 0.3 to 1.
TEST (TesselwaveStages, LfosPitchEnvelopeAndFilterCutoffsFollowTheirFormulas)
{
    const double rate = 48000.0, twoPi = juce::MathConstants<double>::twoPi;
    {
        auto lfos = make ("lfos");
        setKnob (*lfos, "pitchLFO", 2.0f);
        setKnob (*lfos, "pitchLFORate", 2.0f);
        setKnob (*lfos, "posLFORate", 3.0f);
        Frames f (*lfos);
        for (int i = 0; i < 48000; ++i)
        {
            lfos->process (f.in.data(), f.out.data());
            const double t = (i + 1) / rate;
            ASSERT_NEAR (f.out[0].left, 2.0 * std::sin (twoPi * 1.0 * t), 1e-3) << i;
            ASSERT_NEAR (f.out[1].left, std::sin (twoPi * 3.0 * t), 1e-3) << i;
        }
    }
    {
        auto env = make ("pitchenv");
        setKnob (*env, "amount", 12.0f);
        setKnob (*env, "decay", 0.1f);
        env->beginBlock();
        env->noteOn (0, 60, false);
        Frames f (*env);
        const double c = std::exp (-5.0 / (rate * 0.1));
        env->processVoice (0, f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, 12.0 * c, 1e-5) << "one step below Amount at once";
        for (int i = 1; i < 4800; ++i)
            env->processVoice (0, f.in.data(), f.out.data());
        EXPECT_NEAR (f.out[0].left, 12.0 * std::exp (-5.0), 2e-3) << "e^-5 of it after Decay";
    }
    {
        auto bus = make ("busfilter");
        auto& filter = dynamic_cast<TesselwaveFilterModuleT<0>&> (*bus);
        setKnob (*bus, "filterFreq", 1000.0f);
        setKnob (*bus, "filterEnvAmt", 0.5f);
        setKnob (*bus, "twToFilter", 0.25f);
        setKnob (*bus, "filterLFODep", 0.5f);
        Frames f (*bus);
        // Two sounding voices: their envelopes sum to 1 and their transwave to 1.
        f.in[1] = { 1.0f, 0.0f };
        f.in[2] = { 1.0f, 0.0f };
        f.in[3] = { 0.5f, 0.0f };
        f.in[4] = { 2.0f, 0.0f };
        bus->process (f.in.data(), f.out.data());
        const double expected = 1000.0 * std::exp2 (0.5 * 0.5 * 6.0 + 0.5 * 0.5 * 3.0 + 0.25 * 0.5 * 4.0);
        EXPECT_NEAR (filter.getBusCutoff(), expected, expected * 1e-4) << "on the first sample";
        f.in[3] = { -0.5f, 0.0f };
        for (int i = 1; i < 32; ++i)
            bus->process (f.in.data(), f.out.data());
        EXPECT_NEAR (filter.getBusCutoff(), expected, expected * 1e-4) << "held for 32 samples";
        bus->process (f.in.data(), f.out.data());
        const double next = 1000.0 * std::exp2 (0.5 * 0.5 * 6.0 - 0.5 * 0.5 * 3.0 + 0.25 * 0.5 * 4.0);
        EXPECT_NEAR (filter.getBusCutoff(), next, next * 1e-4) << "then the LFO moves it";
        f.in[1] = f.in[2] = f.in[4] = {};
        for (int i = 0; i < 32; ++i)
            bus->process (f.in.data(), f.out.data());
        EXPECT_NEAR (filter.getBusCutoff(), 1000.0 * std::exp2 (-0.5 * 0.5 * 3.0), 0.1) << "no voices: divided by 1";
    }
    for (const float velocity : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (velocity);
        auto voice = make ("filter");
        setKnob (*voice, "filterFreq", 1000.0f);
        setKnob (*voice, "filterEnvAmt", 0.25f);
        voice->setVelocity (0, velocity);
        Frames f (*voice);
        f.in[1] = { 1.0f, 0.0f }; // env 1
        const float cutoff = 1000.0f * (velocity * 0.7f + 0.3f) * std::exp2 (0.25f * 6.0f);
        brvl_quillon::LowPass24 reference;
        reference.first.setLowPass (cutoff, 0.707f * 0.7071f, rate);
        reference.second.setLowPass (cutoff, 0.707f * 1.3066f, rate);
        for (int i = 0; i < 2000; ++i)
        {
            const float x = (float) std::sin (twoPi * 700.0 * i / rate);
            f.in[0] = { x, -x };
            voice->processVoice (0, f.in.data(), f.out.data());
            const float want = reference.processLeft (x);
            ASSERT_NEAR (f.out[0].left, want, 1e-4f) << i;
        }
    }
}

// A note-on on a sounding envelope starts its attack again from 0, and a
// voice reset leaves it idle at once.
TEST (TesselwaveStages, EnvelopeRestartsFromZeroAndAResetIdlesIt)
{
    auto env = make ("env", 1000.0);
    setKnob (*env, "attack", 0.01f);
    setKnob (*env, "decay", 0.001f);
    setKnob (*env, "sustain", 0.6f);
    env->beginBlock();
    Frames f (*env);
    env->noteOn (4, 60, false);
    for (int i = 0; i < 100; ++i)
        env->processVoice (4, f.in.data(), f.out.data());
    ASSERT_NEAR (f.out[0].left, 0.6f, 1.0e-3f);
    env->noteOn (4, 62, false);
    env->processVoice (4, f.in.data(), f.out.data());
    EXPECT_NEAR (f.out[0].left, 0.1f, 1.0e-5f) << "one step of a 10-sample attack from 0";
    env->resetVoice (4);
    env->processVoice (4, f.in.data(), f.out.data());
    EXPECT_EQ (f.out[0].left, 0.0f);
    EXPECT_EQ (f.out[1].left, 0.0f) << "not active";
}
