// Stormhold's voice engine, modulation, filters, inserts and master section:
// pitch, voice allocation, glide, envelope and page timing, filter and insert
// laws, the effect units, the EQ and the output stage.

#include "StormholdTestRig.h"
#include "hosted/stormhold/engine/Curves.h"
#include "hosted/stormhold/engine/MasterSection.h"

#include <cmath>
#include <complex>
#include <functional>
#include <numeric>

using namespace stormhold_test;
using brimvale::test::peakOf;
using brimvale::test::toneAmplitude;
using brimvale::test::zeroCrossingFrequency;

namespace
{
std::vector<int> activeSlots (const StormholdEngine& e)
{
    std::vector<int> slots;
    for (int v = 0; v < numVoiceSlots; ++v)
        if (e.getVoice (v).active)
            slots.push_back (v);
    return slots;
}

SoundParams withKnob (SoundParams s, int k, float v)
{
    s.knobs[(size_t) k] = v;
    return s;
}

std::vector<float> tail (const std::vector<float>& x, size_t from) { return std::vector<float> (x.begin() + (long) from, x.end()); }
} // namespace

TEST (StormholdEngine, DefaultSoundPlaysTheNoteAndStops)
{
    EngineRig rig;
    rig.engine.noteOn (69, 127);
    const auto held = rig.render (24000);
    EXPECT_TRUE (allFinite (held.left) && allFinite (held.right));
    EXPECT_NEAR (zeroCrossingFrequency (tail (held.left, 2400), rate), 440.0, 1.0);
    EXPECT_GT (peakOf (held.left, 2400), 0.05f);
    rig.engine.noteOff (69);
    rig.render (24000);
    EXPECT_EQ (rig.engine.getNumActiveVoices(), 0) << "the voice ends once envelope 4 is idle";
    EXPECT_LT (peakOf (rig.render (512).left), 1.0e-6f) << "only the output stage's decay is left";
}

TEST (StormholdEngine, OscillatorPitchKnobSpansSixtyFourSemitones)
{
    struct Row
    {
        int note;
        float knob;
        double hz;
    };
    const Row rows[] = { { 69, 0.5f + 12.0f / 128.0f, 880.0 }, { 69, 0.5f - 12.0f / 128.0f, 220.0 },
                         { 127, 0.0f, 440.0 * std::pow (2.0, (63 - 69) / 12.0) }, { 0, 1.0f, 440.0 * std::pow (2.0, (64 - 69) / 12.0) } };
    for (const auto& row : rows)
    {
        EngineRig rig (withKnob (SoundParams(), knob::oscBase + knob::oscPitch, row.knob));
        rig.engine.noteOn (row.note, 100);
        const auto out = rig.render (24000);
        EXPECT_NEAR (zeroCrossingFrequency (tail (out.left, 4800), rate), row.hz, row.hz * 0.003) << row.note;
    }
}

TEST (StormholdEngine, BendTuneAndKeyTrackingSetThePitch)
{
    // R = bend + P + tune; the bend scales by bendUp at or above 0 and by
    // -bendDown below; key tracking 0 plays around key 64, 2 through the curve.
    struct Row
    {
        const char* what;
        int note;
        float bend, bendUp, bendDown, tune;
        int keytrack;
        double hz;
    };
    const Row rows[] = {
        { "full bend up", 69, 1.0f, 2.0f, -2.0f, 0.0f, 1, 440.0 * std::pow (2.0, 2.0 / 12.0) },
        { "half bend up", 69, 0.5f, 12.0f, -2.0f, 0.0f, 1, 440.0 * std::pow (2.0, 6.0 / 12.0) },
        { "full bend down", 69, -1.0f, 2.0f, -12.0f, 0.0f, 1, 220.0 },
        { "tune", 69, 0.0f, 2.0f, -2.0f, 12.0f, 1, 880.0 },
        { "no key tracking", 81, 0.0f, 2.0f, -2.0f, 0.0f, 0, 440.0 * std::pow (2.0, -5.0 / 12.0) },
        { "key curve", 64, 0.0f, 2.0f, -2.0f, 0.0f, 2, 440.0 * std::pow (2.0, 7.0 / 12.0) },
    };
    for (const auto& row : rows)
    {
        SoundParams s;
        s.bendUp = row.bendUp;
        s.bendDown = row.bendDown;
        s.tune = row.tune;
        s.oscKeytrack[0] = row.keytrack;
        s.oscCurve.y[2] = 76.0f; // key 64 plays as 76
        EngineRig rig (s);
        rig.engine.setPitchBend (row.bend);
        rig.engine.noteOn (row.note, 100);
        const auto out = rig.render (24000);
        EXPECT_NEAR (zeroCrossingFrequency (tail (out.left, 4800), rate), row.hz, row.hz * 0.003) << row.what;
    }
    EXPECT_NEAR (vibratoRateOfKnob (0.25f), 1.66f, 1.0e-5f);
    EXPECT_NEAR (vibratoRateOfKnob (0.75f), 11.3f, 1.0e-4f);
    EXPECT_NEAR (vibratoRateOfKnob (0.125f), std::sqrt (0.05f * 1.66f), 1.0e-5f) << "logarithmic between points";
}

TEST (StormholdEngine, SharedVibratoKeepsItsRateHoweverManyVoicesPlay)
{
    // With vibMono every voice reads one vibrato phase. Moved on by every
    // voice's own sub-blocks it would run as many times faster as voices
    // play; it moves once per block, so the rate stays the knob's 3.88 Hz.
    auto vibratoRate = [] (int voices) {
        SoundParams s;
        s.vibMono = true;
        s.knobs[(size_t) knob::vibratoRate] = 0.5f;
        s.knobs[(size_t) knob::vibratoDepth] = 0.5f; // +-1 semitone
        s.ampMods.slots[0] = { source::velocity, 1.0f };
        EngineRig rig (s);
        rig.engine.noteOn (69, 127);
        for (int i = 1; i < voices; ++i)
            rig.engine.noteOn (30 + i, 1); // (1/127)^2: far below the measured voice
        const auto out = rig.render ((int) rate * 2).left;
        // Rising zero crossings give one frequency per cycle; their swing
        // around the mean crosses it twice per vibrato cycle.
        std::vector<double> crossings;
        for (size_t i = (size_t) rate / 2; i + 1 < out.size(); ++i)
            if (out[i] <= 0.0f && out[i + 1] > 0.0f)
                crossings.push_back ((double) i + out[i] / (out[i] - out[i + 1]));
        std::vector<double> hz;
        for (size_t i = 1; i < crossings.size(); ++i)
            hz.push_back (rate / (crossings[i] - crossings[i - 1]));
        const double mean = std::accumulate (hz.begin(), hz.end(), 0.0) / (double) hz.size();
        int swings = 0;
        for (size_t i = 1; i < hz.size(); ++i)
            swings += (hz[i - 1] - mean) * (hz[i] - mean) < 0.0 ? 1 : 0;
        return swings / 2.0 / ((crossings.back() - crossings.front()) / rate);
    };
    for (int voices : { 1, 4 })
        EXPECT_NEAR (vibratoRate (voices), 3.88, 0.5) << voices << " voices";
}

TEST (StormholdEngine, ABlockLongerThanPreparedPlaysAsPreparedSizePieces)
{
    // Growing the bypass buffers would allocate on the audio thread; the
    // engine renders such a block in pieces of its prepared size instead,
    // sample for sample as if the host had sent those pieces.
    SoundParams s;
    s.bypassSource = 0;
    s.knobs[(size_t) knob::bypassAmount] = 0.7f;
    s.fxType[0] = 7; // chorus
    s.knobs[(size_t) knob::fx1DryWet] = 0.5f;
    EngineRig whole (s, 64), pieces (s, 64);
    whole.engine.noteOn (60, 100);
    pieces.engine.noteOn (60, 100);
    const auto a = whole.render (3072, 1024), b = pieces.render (3072, 64);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_GT (peakOf (a.left), 0.01f);
}

TEST (StormholdEngine, RoutingMixPanAndBypassGainsScaleTheVoice)
{
    // Without filters every gain of the voice's routing is a plain factor on
    // the same oscillator signal: routing min(2r, 1) and min(2(1 - r), 1),
    // ser/par sin and cos, filter mix sin and cos, (Out / 0.8)^2, the pan's
    // cos and sin, and the bypass send b^2 x 1.12 of the raw oscillator.
    struct Voices
    {
        std::vector<float> left, right, bypassLeft, bypassRight;
    };
    auto play = [] (const SoundParams& s) {
        StormholdEngine engine;
        engine.prepare (rate, 512);
        engine.oscTables[0] = builtinTable (s.oscWavetable[0]);
        engine.setSound (s);
        engine.noteOn (57, 100);
        Voices v { std::vector<float> (4096), std::vector<float> (4096), std::vector<float> (4096), std::vector<float> (4096) };
        for (int at = 0; at < 4096; at += 512)
            engine.renderVoices (v.left.data() + at, v.right.data() + at, v.bypassLeft.data() + at, v.bypassRight.data() + at,
                                 512, 120.0);
        return v;
    };
    const SoundParams plain;
    const auto reference = play (plain);
    const float mixBoth = 2.0f * std::sin (0.25f * 3.14159265f); // sin + cos of a quarter turn
    struct Row
    {
        const char* what;
        std::function<void (SoundParams&)> change;
        float left, right; // factors on the plain voice
    };
    const Row rows[] = {
        { "filter 1 alone in the mix", [] (SoundParams& s) { s.knobs[(size_t) knob::filterMix] = 1.0f; }, 1.0f / mixBoth, 1.0f / mixBoth },
        { "Filter 1 Out 0.4 alone", [] (SoundParams& s) { s.knobs[(size_t) knob::filterMix] = 1.0f; s.knobs[(size_t) knob::filter1Out] = 0.4f; },
          0.25f / mixBoth, 0.25f / mixBoth },
        { "routed to filter 1 only, parallel", [] (SoundParams& s) { s.knobs[(size_t) knob::oscBase + knob::oscRouting] = 1.0f; },
          0.5f, 0.5f },
        { "routed to filter 1 only, serial", [] (SoundParams& s) {
              s.knobs[(size_t) knob::oscBase + knob::oscRouting] = 1.0f;
              s.knobs[(size_t) knob::serPar] = 1.0f; }, 1.0f, 1.0f },
        { "routing 0.25: half into filter 1", [] (SoundParams& s) {
              s.knobs[(size_t) knob::oscBase + knob::oscRouting] = 0.25f;
              s.knobs[(size_t) knob::filterMix] = 1.0f; }, 0.5f / mixBoth, 0.5f / mixBoth },
        { "panned left", [] (SoundParams& s) { s.knobs[(size_t) knob::pan] = 0.0f; }, std::sqrt (2.0f), 0.0f },
        { "panned a quarter right", [] (SoundParams& s) { s.knobs[(size_t) knob::pan] = 0.75f; },
          std::cos (0.375f * 3.14159265f) * std::sqrt (2.0f), std::sin (0.375f * 3.14159265f) * std::sqrt (2.0f) },
    };
    const float peak = peakOf (reference.left);
    ASSERT_GT (peak, 0.05f);
    for (const auto& row : rows)
    {
        SoundParams s = plain;
        row.change (s);
        const auto v = play (s);
        for (size_t i = 0; i < v.left.size(); ++i)
        {
            ASSERT_NEAR (v.left[i], row.left * reference.left[i], 1.0e-5f * peak) << row.what << " at " << i;
            ASSERT_NEAR (v.right[i], row.right * reference.right[i], 1.0e-5f * peak) << row.what << " at " << i;
        }
    }

    // The bypass: Bypass Amount 0.5 sends 0.25 x 1.12 of the raw oscillator
    // past the filters, while the main path (pan 0.707 on twice 0.707) carries it at 1.
    SoundParams sent = plain;
    sent.knobs[(size_t) knob::bypassAmount] = 0.5f;
    const auto v = play (sent);
    EXPECT_EQ (peakOf (reference.bypassLeft), 0.0f);
    for (size_t i = 0; i < v.left.size(); ++i)
    {
        ASSERT_NEAR (v.bypassLeft[i], 0.28f * reference.left[i], 1.0e-5f * peak) << i;
        ASSERT_EQ (v.bypassRight[i], v.bypassLeft[i]);
        ASSERT_EQ (v.left[i], reference.left[i]);
    }
}

TEST (StormholdEngine, RingModulationMixesTheModulationOscillatorIn)
{
    // A 440 Hz sine (slot 5, first frame) times (1 - rm + rm q), q the
    // modulation oscillator at its pitch knob: 0.5 + 12 log2(1.5) / 128 puts
    // it a fifth up, 660 Hz, so the sidebands lie at 220 and 1100 Hz.
    auto spectrum = [] (float ring, bool on) {
        SoundParams s;
        s.oscWavetable[0] = 5;
        s.knobs[(size_t) knob::oscBase + knob::oscPosition] = 0.0f;
        s.knobs[(size_t) knob::modOscPitch] = 0.5f + 12.0f * std::log2 (1.5f) / 128.0f;
        s.knobs[(size_t) knob::modOscRing] = ring;
        s.ringModTarget = 1;
        s.modOscOn = on;
        EngineRig rig (s);
        rig.engine.noteOn (69, 100);
        const auto out = tail (rig.render (48000).left, 24000);
        return std::array<double, 3> { toneAmplitude (out, 220.0, rate), toneAmplitude (out, 440.0, rate),
                                       toneAmplitude (out, 1100.0, rate) };
    };
    const auto half = spectrum (0.5f, true);
    EXPECT_NEAR (half[2] / half[1], 0.5, 0.02) << "carrier 0.5, each sideband 0.25";
    EXPECT_NEAR (half[0] / half[2], 1.0, 0.02);
    const auto full = spectrum (1.0f, true);
    EXPECT_LT (full[1], 0.01 * full[2]) << "no carrier left";
    EXPECT_NEAR (full[0] / full[2], 1.0, 0.02);
    const auto off = spectrum (1.0f, false);
    EXPECT_LT (off[2], 0.001 * off[1]) << "a switched-off modulation oscillator does nothing";
}

TEST (StormholdEngine, NoteOnLevelsAndGlideFollowTheirLaws)
{
    // level = (v x velocity + 1 - v) x clamp(1 - k x (note - 69) / 31, 0, 1),
    // keys below 70 untouched by the key tracking.
    struct LevelRow
    {
        int note, velocity;
        float v, k, level;
    };
    const LevelRow levels[] = { { 60, 64, 1.0f, 0.0f, 64.0f / 127.0f },   { 60, 64, 0.5f, 0.0f, 0.5f + 0.5f * 64.0f / 127.0f },
                                { 100, 127, 0.0f, 1.0f, 0.0f },           { 80, 127, 0.0f, 0.5f, 1.0f - 0.5f * 11.0f / 31.0f },
                                { 69, 127, 0.0f, 1.0f, 1.0f } };
    for (const auto& row : levels)
    {
        SoundParams s;
        s.knobs[(size_t) knob::envVelocity + 1] = row.v;
        s.knobs[(size_t) knob::envKeytrack + 1] = row.k;
        EngineRig rig (s);
        rig.engine.noteOn (row.note, row.velocity);
        EXPECT_NEAR (rig.engine.getVoice (activeSlots (rig.engine).at (0)).envelopes[1].level, row.level, 1.0e-6f)
            << row.note << " " << row.v << " " << row.k;
    }

    // Glide 0.5 takes 0.185 s along 1 - (1 - t / T)^1.8; by interval the
    // time is |interval| x T / 12.
    struct GlideRow
    {
        bool byInterval;
        int to;
        float time;
    };
    for (const auto& row : { GlideRow { false, 72, 0.185f }, GlideRow { true, 66, 0.185f * 6.0f / 12.0f } })
    {
        SoundParams s = withKnob (SoundParams(), knob::glide, 0.5f);
        s.voiceMode = 1;
        s.glideRate = row.byInterval;
        EngineRig rig (s);
        rig.engine.noteOn (60, 100);
        rig.render (4800);
        rig.engine.noteOn (row.to, 100);
        const int slot = activeSlots (rig.engine).at (0);
        rig.render (2400); // 50 ms
        const float expected = 60.0f + (float) (row.to - 60) * (1.0f - std::pow (1.0f - 0.05f / row.time, 1.8f));
        EXPECT_NEAR (rig.engine.getVoice (slot).pitch, expected, 0.01f) << row.byInterval;
    }
}

TEST (StormholdEngine, SpectrumModeAtNoIntensityPlaysTheFundamentalSixDecibelsDown)
{
    auto level = [] (float intensity, double hz) {
        EngineRig rig (withKnob (SoundParams(), knob::oscBase + knob::oscIntensity, intensity));
        rig.engine.noteOn (57, 100); // 220 Hz
        const auto out = rig.render (48000);
        return toneAmplitude (tail (out.left, 24000), hz, rate);
    };
    const double full = level (1.0f, 220.0), none = level (0.0f, 220.0);
    EXPECT_NEAR (20.0 * std::log10 (none / full), -6.0, 0.05);
    EXPECT_LT (level (0.0f, 660.0), 1.0e-4 * full) << "only level 0 (the fundamental) sounds";
    EXPECT_GT (level (1.0f, 660.0), 0.05 * full);
}

// The two analog slots, read by their harmonics against a plain saw's
// fundamental. Slot 0 blends the rising saw (Wt-Position 1) with a pulse of
// width Intensity that is -1 before it and +1 after (Position 0): harmonic n
// of the pulse is 2 |sin(n pi w)| / n of the saw's first. Slot 1 is hard
// sync: its saw and square restart each cycle at 2^(6 x Intensity) times the
// note, at 10^(-clamp((Intensity - 0.53) x 9.5, 0, 3.5) / 20). The gains are
// read on a low note, where the band limiting takes next to nothing off.
TEST (StormholdEngine, TheAnalogSlotsBlendTheirSawWithAPulseAndSyncAtTheirRatio)
{
    struct Case
    {
        const char* what;
        int slot;
        float position, intensity;
        std::vector<std::pair<int, double>> harmonics; // number, level against the saw's first
        int note = 57;
    };
    const auto syncGain = [] (double intensity) { return std::pow (10.0, -std::clamp ((intensity - 0.53) * 9.5, 0.0, 3.5) / 20.0); };
    const Case cases[] = {
        { "saw", 0, 1.0f, 0.5f, { { 1, 1.0 }, { 2, 0.5 }, { 3, 1.0 / 3.0 }, { 4, 0.25 } } },
        { "square", 0, 0.0f, 0.5f, { { 1, 2.0 }, { 2, 0.0 }, { 3, 2.0 / 3.0 }, { 4, 0.0 } } },
        { "a quarter pulse", 0, 0.0f, 0.25f, { { 1, std::sqrt (2.0) }, { 2, 1.0 }, { 3, std::sqrt (2.0) / 3.0 }, { 4, 0.0 } } },
        { "half saw, half square", 0, 0.5f, 0.5f, { { 1, 1.5 }, { 2, 0.25 }, { 3, 0.5 }, { 4, 0.125 } } },
        { "no pulse at width 0", 0, 0.0f, 0.0f, { { 1, 0.0 }, { 2, 0.0 }, { 3, 0.0 } } },
        { "sync at 1", 1, 1.0f, 0.0f, { { 1, 1.0 }, { 2, 0.5 }, { 3, 1.0 / 3.0 } } },
        { "sync at 2", 1, 1.0f, 1.0f / 6.0f, { { 1, 0.0 }, { 2, 1.0 }, { 3, 0.0 }, { 4, 0.5 } } },
        { "sync square at 2", 1, 0.0f, 1.0f / 6.0f, { { 1, 0.0 }, { 2, 2.0 }, { 4, 0.0 }, { 6, 2.0 / 3.0 } } },
        { "sync at 8", 1, 1.0f, 0.5f, { { 1, 0.0 }, { 4, 0.0 }, { 7, 0.0 }, { 8, 1.0 }, { 16, 0.5 } } },
        { "sync at 16, quieter", 1, 1.0f, 4.0f / 6.0f, { { 1, 0.0 }, { 8, 0.0 }, { 16, syncGain (4.0 / 6.0) } }, 33 },
        { "sync at 32, quieter still", 1, 1.0f, 5.0f / 6.0f, { { 16, 0.0 }, { 32, syncGain (5.0 / 6.0) } }, 33 },
    };
    const auto harmonicsOf = [] (int slot, float position, float intensity, const std::vector<int>& numbers, int note) {
        SoundParams s;
        s.oscWavetable[0] = slot;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = position;
        s.knobs[(size_t) (knob::oscBase + knob::oscIntensity)] = intensity;
        // The voices alone, before the master section's EQ and output stage.
        StormholdEngine engine;
        engine.prepare (rate, 512);
        engine.oscTables[0] = builtinTable (slot);
        engine.setSound (s);
        engine.noteOn (note, 100);
        std::vector<float> left (72000), right (72000), bypassLeft (72000), bypassRight (72000);
        for (int at = 0; at < 72000; at += 512)
            engine.renderVoices (left.data() + at, right.data() + at, bypassLeft.data() + at, bypassRight.data() + at,
                                 std::min (512, 72000 - at), 120.0);
        const auto out = tail (left, 24000); // a whole number of cycles of 220 or 55 Hz
        const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        std::vector<double> levels;
        for (int n : numbers)
            levels.push_back (toneAmplitude (out, hz * n, rate));
        return levels;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double reference = harmonicsOf (0, 1.0f, 0.5f, { 1 }, c.note)[0];
        ASSERT_GT (reference, 0.01);
        std::vector<int> numbers;
        for (const auto& h : c.harmonics)
            numbers.push_back (h.first);
        const auto levels = harmonicsOf (c.slot, c.position, c.intensity, numbers, c.note);
        const double share = c.note == 57 ? 0.03 : 0.006;
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_NEAR (levels[i] / reference, c.harmonics[i].second, (c.note == 57 ? 0.012 : 0.003) + share * c.harmonics[i].second)
                << "harmonic " << numbers[i];
    }
}

namespace
{
// One note A4 at velocity 100 on an engine prepared for blocks of `samples`,
// oscillator 1 reading `table`: the left output of its first block.
std::vector<float> firstBlockOfA69 (const SoundParams& s, WavetablePtr table, int samples)
{
    StormholdEngine engine;
    engine.prepare (rate, samples);
    engine.oscTables[0] = std::move (table);
    engine.setSound (s);
    engine.noteOn (69, 100);
    std::vector<float> left ((size_t) samples), right ((size_t) samples), bypassLeft ((size_t) samples),
        bypassRight ((size_t) samples);
    engine.renderVoices (left.data(), right.data(), bypassLeft.data(), bypassRight.data(), samples, 120.0);
    return left;
}
} // namespace

TEST (StormholdEngine, ANoteStartsItsOscillatorAtTheStartPhaseOnlyWhenAskedTo)
{
    // Slot 0 as a plain saw (2z - 1), the amplifier following the gate: its
    // gain ramps from 0 to 1 over the first 16 samples, and with the default
    // routing, mix and pan the voice's left output is the raw oscillator
    // times that gain. The phase advances before each read.
    struct Case
    {
        const char* what;
        bool restart;
        float startPhase;
        double firstPhase;
    };
    const Case cases[] = {
        { "a quarter cycle in", true, 0.25f, 0.25 },
        { "three quarters in", true, 0.75f, 0.75 },
        { "no restart: the slot's own phase", false, 0.25f, 0.0 },
    };
    const double dt = 440.0 / rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundParams s;
        s.oscWavetable[0] = 0;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = 1.0f;
        s.ampOn = false;
        s.restartPhase = c.restart;
        s.startPhase[0] = c.startPhase;
        const auto left = firstBlockOfA69 (s, builtinTable (0), 64);
        for (int k = 0; k < 16; ++k)
        {
            const double z = c.firstPhase + (k + 1) * dt;
            EXPECT_NEAR (left[(size_t) k], (2.0 * z - 1.0) * (k + 1) / 16.0, 1.0e-4) << k;
        }
    }
}

TEST (StormholdEngine, AnInsertActsWhereItsPositionPlacesIt)
{
    // A full "Clipper" on insert 1 (drive 40.796, level 1.005, all wet) over
    // the plain saw o of slot 0, with no filter: each filter path carries o
    // and the mix adds them at sin and cos of a quarter turn, so an insert on
    // one path gives (o + clip (o)) / 2 on the left, one before the amplifier
    // clips the whole, and a serial one reaches the sound only through the
    // serial share ("Ser/Par").
    const auto clip = [] (double x) { return std::clamp (x * 40.796, -1.0, 1.0) * 1.005; };
    const double half = std::sqrt (0.5);
    struct Case
    {
        const char* what;
        int position;
        float serial;
        std::function<double (double)> left;
    };
    const Case cases[] = {
        { "off", 0, 0.0f, [] (double o) { return o; } },
        { "before filter 1", 1, 0.0f, [&] (double o) { return (o + clip (o)) / 2.0; } },
        { "before filter 2", 2, 0.0f, [&] (double o) { return (o + clip (o)) / 2.0; } },
        { "after filter 1", 3, 0.0f, [&] (double o) { return (o + clip (o)) / 2.0; } },
        { "serial, parallel filters", 4, 0.0f, [] (double o) { return o; } },
        { "serial, serial filters", 4, 1.0f, [&] (double o) { return (o + clip (o)) / 2.0; } },
        { "after filter 2", 5, 0.0f, [&] (double o) { return (o + clip (o)) / 2.0; } },
        { "in a silent feedback loop", 6, 0.0f, [] (double o) { return o; } },
        { "before the amplifier", 7, 0.0f, [&] (double o) { return clip (2.0 * half * o) * half; } },
    };
    const double dt = 440.0 / rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundParams s;
        s.oscWavetable[0] = 0;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = 1.0f;
        s.ampOn = false;
        s.insertType[0] = 8;
        s.insertPosition[0] = c.position;
        s.knobs[(size_t) knob::insert1Knob1] = 1.0f;
        s.knobs[(size_t) knob::insert1Knob1 + 1] = 1.0f;
        s.knobs[(size_t) knob::serPar] = c.serial;
        const auto left = firstBlockOfA69 (s, builtinTable (0), 64);
        for (int k = 16; k < 64; ++k) // past the amplifier's first ramp
        {
            const double o = 2.0 * (k + 1) * dt - 1.0;
            EXPECT_NEAR (left[(size_t) k], c.left (o), 2.0e-4) << k;
        }
    }
}

TEST (StormholdEngine, PhaseModulationBendsOnlyItsTargetsReadPhase)
{
    // The saw of slot 0 read at frac (z + pm), pm = 1.5 x "Mod Osc Phase" x
    // sin (2 pi (m - 0.085)), with the modulation oscillator's phase m at 440 Hz
    // like the note's; both start at 0 and advance before they are read.
    struct Case
    {
        const char* what;
        int target;
        bool modOscOn;
        bool bent;
    };
    const Case cases[] = {
        { "oscillator 1 bent", 1, true, true },
        { "no target", 0, true, false },
        { "another oscillator's", 2, true, false },
        { "modulation oscillator off", 1, false, false },
    };
    const double dt = 440.0 / rate, amount = 1.5 * 0.1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundParams s;
        s.oscWavetable[0] = 0;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = 1.0f;
        s.ampOn = false;
        s.phaseModTarget = c.target;
        s.modOscOn = c.modOscOn;
        s.knobs[(size_t) knob::modOscPhase] = 0.1f;
        const auto left = firstBlockOfA69 (s, builtinTable (0), 64);
        for (int k = 16; k < 64; ++k)
        {
            const double z = (k + 1) * dt;
            const double pm = c.bent ? amount * std::sin (2.0 * juce::MathConstants<double>::pi * (z - 0.085)) : 0.0;
            const double read = z + pm - std::floor (z + pm);
            EXPECT_NEAR (left[(size_t) k], 2.0 * read - 1.0, 2.0e-4) << k;
        }
    }
}

TEST (StormholdEngine, TheBendAndFormantModesReshapeTheReadPhase)
{
    // A table of one sine frame (every level the same sine) shows the read
    // phase z' directly: the output is sin (2 pi z') times the formant window.
    const auto sineTable = makeWavetable ("sine", makeSineWave(), 1.0f);
    ASSERT_NE (sineTable, nullptr);
    const double pi = juce::MathConstants<double>::pi;
    const auto bendPlus = [] (double z, double e) { return z < 0.5 ? std::pow (2.0 * z, e) / 2.0 : 1.0 - std::pow (2.0 * (1.0 - z), e) / 2.0; };
    const auto bendMinus = [] (double z, double e) {
        const double u = 2.0 * z - 1.0;
        return (u < 0.0 ? -1.0 : 1.0) * std::pow (std::abs (u), e) / 2.0 + 0.5;
    };
    struct Case
    {
        const char* what;
        int mode;
        float intensity;
        std::function<double (double)> wave;
    };
    const Case cases[] = {
        { "spectrum at full intensity", 0, 1.0f, [=] (double z) { return std::sin (2.0 * pi * z); } },
        { "bend + at 0.5: exponent 2", 1, 0.5f, [=] (double z) { return std::sin (2.0 * pi * bendPlus (z, 2.0)); } },
        { "bend - at 0.5: exponent 2.92^0.5", 3, 0.5f,
          [=] (double z) { return std::sin (2.0 * pi * bendMinus (z, std::pow (2.92, 0.5))); } },
        { "bend -/+ at 0.75 bends up by half", 2, 0.75f, [=] (double z) { return std::sin (2.0 * pi * bendPlus (z, 2.0)); } },
        { "bend -/+ at 0.25 bends down by half", 2, 0.25f,
          [=] (double z) { return std::sin (2.0 * pi * bendMinus (z, std::pow (2.92, 0.5))); } },
        { "formant at 0.25: ratio 2, windowed", 4, 0.25f,
          [=] (double z) {
              const double y = 2.0 * z + 0.5;
              return std::sin (2.0 * pi * (y - std::floor (y))) * (0.5 - 0.5 * std::cos (2.0 * pi * z));
          } },
    };
    const double dt = 440.0 / rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundParams s;
        s.oscMode[0] = c.mode;
        s.knobs[(size_t) (knob::oscBase + knob::oscIntensity)] = c.intensity;
        s.ampOn = false;
        const auto left = firstBlockOfA69 (s, sineTable, 128);
        for (int k = 16; k < 128; ++k) // the phase wraps after 109 samples
        {
            const double z = (k + 1) * dt - std::floor ((k + 1) * dt);
            EXPECT_NEAR (left[(size_t) k], c.wave (z), 1.0e-4) << k;
        }
    }
}

TEST (StormholdEngine, PositionModulationMovesOnlyItsTargetThroughTheTable)
{
    // Frames +sine and -sine: at position p the table reads sin (2 pi z) x
    // (1 - 2p). The modulation oscillator adds q x "Mod Osc Position" to the
    // target's position, q = sin (2 pi (m - 8.7 / 44100 x 440)), its phase m
    // running at 440 Hz from 0.
    auto frames = makeSineWave();
    for (float x : makeSineWave())
        frames.push_back (-x);
    const auto table = makeWavetable ("two", frames, 1.0f);
    ASSERT_NE (table, nullptr);
    const double pi = juce::MathConstants<double>::pi;
    struct Case
    {
        const char* what;
        int target;
        bool modOscOn;
        bool moved;
    };
    const Case cases[] = {
        { "oscillator 1 moved", 1, true, true },
        { "no target", 0, true, false },
        { "another oscillator's", 3, true, false },
        { "modulation oscillator off", 1, false, false },
    };
    const double dt = 440.0 / rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundParams s;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = 0.25f;
        s.knobs[(size_t) knob::modOscPosition] = 0.2f;
        s.positionModTarget = c.target;
        s.modOscOn = c.modOscOn;
        s.oscMode[0] = 0;
        s.ampOn = false;
        const auto left = firstBlockOfA69 (s, table, 96);
        for (int k = 16; k < 96; ++k)
        {
            const double z = (k + 1) * dt;
            const double q = std::sin (2.0 * pi * (z - 8.7 / 44100.0 * 440.0));
            const double p = 0.25 + (c.moved ? 0.2 * q : 0.0);
            EXPECT_NEAR (left[(size_t) k], std::sin (2.0 * pi * z) * (1.0 - 2.0 * p), 2.0e-4) << k;
        }
    }
}

TEST (StormholdEngine, TheFeedbackTapTakesItsSignalWhereItsNameSays)
{
    // The saw o of slot 0 into both filter paths, the feedback (level 1) into
    // filter 1's only: in1 = o + fb, in2 = o, and with no filter the mix is
    // z = (in1 + in2) / sqrt 2, the left output z x gain / sqrt 2. The next
    // sample's fb is limit (in1) after filter 1, limit (in2) after filter 2,
    // limit (z) before the amplifier and limit (z x gain) after it.
    const auto limit = [] (double x) {
        const double a = std::abs (x);
        if (a <= 8.0)
            return x;
        const double y = (a - 8.0) / 2.0;
        const double sat = y <= 4.5 ? y * (y * y + 27.0) / (9.0 * y * y + 27.0) : 1.0;
        return (x < 0.0 ? -1.0 : 1.0) * (8.0 + 2.0 * sat);
    };
    const double root = std::sqrt (2.0), dt = 440.0 / rate;
    for (int tap = 0; tap <= 4; ++tap)
    {
        SCOPED_TRACE (tap);
        SoundParams s;
        s.oscWavetable[0] = 0;
        s.knobs[(size_t) (knob::oscBase + knob::oscPosition)] = 1.0f;
        s.knobs[(size_t) knob::feedbackAmp] = 1.0f;
        s.knobs[(size_t) knob::feedbackRouting] = 1.0f;
        s.feedbackTap = tap;
        s.ampOn = false;
        const auto left = firstBlockOfA69 (s, builtinTable (0), 64);
        double fb = 0.0;
        for (int k = 0; k < 64; ++k)
        {
            const double o = 2.0 * (k + 1) * dt - 1.0;
            const double gain = k < 16 ? (k + 1) / 16.0 : 1.0;
            const double in1 = o + (tap != 0 ? fb : 0.0), in2 = o, z = (in1 + in2) / root;
            ASSERT_NEAR (left[(size_t) k], z * gain / root, 1.0e-3) << k;
            const double taken[] = { 0.0, in1, in2, z, z * gain };
            fb = limit (taken[tap]);
        }
    }
}

TEST (StormholdEngine, UnisonOffsets)
{
    struct Row
    {
        int count;
        bool chord;
        std::vector<float> offsets;
    };
    const Row rows[] = { { 4, false, { -1.5f, -0.5f, 0.5f, 1.5f } }, { 4, true, { 0.0f, 1.0f, -1.0f, 2.0f } },
                         { 2, false, { -0.5f, 0.5f } } };
    for (const auto& row : rows)
    {
        SoundParams s = withKnob (SoundParams(), knob::unisonPitchSpread, 1.0f);
        s.unison = row.count;
        s.uniPitchOn = s.uniWtOn = s.uniPanOn = true;
        s.uniChordSpread = row.chord;
        s.knobs[(size_t) knob::unisonWtSpread] = 1.0f;
        EngineRig rig (s);
        rig.engine.noteOn (60, 100);
        const auto slots = activeSlots (rig.engine);
        ASSERT_EQ (slots.size(), (size_t) row.count);
        for (int i = 0; i < row.count; ++i)
        {
            const auto& v = rig.engine.getVoice (slots[(size_t) i]);
            EXPECT_FLOAT_EQ (v.uniPitchOffset, row.offsets[(size_t) i]) << row.count << " " << i;
            EXPECT_TRUE (std::isfinite (v.uniWtOffset) && std::isfinite (v.uniPanOffset));
        }
        EXPECT_FLOAT_EQ (rig.engine.getVoice (slots.back()).uniWtOffset, 0.5f);
        EXPECT_TRUE (allFinite (rig.render (2048).left));
    }
}

TEST (StormholdEngine, PolyphonicLimitStealsTheEarliestVoice)
{
    SoundParams s;
    s.voices = 2;
    EngineRig rig (s);
    rig.engine.noteOn (60, 100);
    rig.render (64);
    rig.engine.noteOn (62, 100);
    rig.render (64);
    rig.engine.noteOn (64, 100);
    std::vector<int> notes;
    for (int slot : activeSlots (rig.engine))
        notes.push_back (rig.engine.getVoice (slot).note);
    EXPECT_EQ (notes, (std::vector<int> { 64, 62 })) << "the first voice is taken over at once";
}

TEST (StormholdEngine, MonophonicGlidesAndReturnsWithoutRetrigger)
{
    EXPECT_NEAR (glideTimeOfKnob (0.3f), 0.031f, 1.0e-6f);
    EXPECT_NEAR (glideTimeOfKnob (1.0f), 5.5f, 1.0e-5f);
    EXPECT_NEAR (glideTimeOfKnob (0.5f), 0.185f, 1.0e-5f);
    EXPECT_NEAR (glideTimeOfKnob (0.15f), 0.031f / 16.0f, 1.0e-6f);

    SoundParams s = withKnob (SoundParams(), knob::glide, 0.5f);
    s.voiceMode = 1;
    EngineRig rig (s);
    rig.engine.noteOn (60, 100);
    rig.render (4800);
    rig.engine.noteOn (72, 100);
    ASSERT_EQ (activeSlots (rig.engine).size(), 1u);
    const int slot = activeSlots (rig.engine)[0];
    rig.render (2400); // 50 ms of 185
    const float midway = rig.engine.getVoice (slot).pitch;
    EXPECT_GT (midway, 61.0f);
    EXPECT_LT (midway, 71.0f);
    rig.render (12000);
    EXPECT_FLOAT_EQ (rig.engine.getVoice (slot).pitch, 72.0f);

    const auto stageBefore = rig.engine.getVoice (slot).envelopes[3].stage;
    rig.engine.noteOff (72);
    EXPECT_EQ (rig.engine.getVoice (slot).note, 60);
    rig.render (2400);
    EXPECT_GT (rig.engine.getVoice (slot).pitch, 61.0f) << "back to the held key with a glide";
    EXPECT_EQ (rig.engine.getVoice (slot).envelopes[3].stage, stageBefore) << "no retrigger";
    EXPECT_TRUE (rig.engine.getVoice (slot).gate);
}

TEST (StormholdEngine, MonoRotateFadesThePreviousVoices)
{
    SoundParams s = withKnob (SoundParams(), knob::glide, 0.8f);
    s.voiceMode = 2;
    EngineRig rig (s);
    rig.engine.noteOn (60, 100);
    rig.render (512);
    rig.engine.noteOn (67, 100);
    auto slots = activeSlots (rig.engine);
    ASSERT_EQ (slots.size(), 2u);
    EXPECT_TRUE (rig.engine.getVoice (slots[0]).fadingOut);
    EXPECT_FLOAT_EQ (rig.engine.getVoice (slots[1]).pitch, 67.0f) << "no glide";
    rig.render (480); // 10 ms: the 4 ms fade is over
    EXPECT_EQ (activeSlots (rig.engine).size(), 1u);
}

TEST (StormholdEngine, MonophonicTriggerModes)
{
    // A second key pressed while the first is held: "Always" restarts the
    // envelopes, "Legato" and "Legato Trill" keep them; all three glide.
    struct Row
    {
        int trigger;
        bool restarts;
    };
    auto play = [] (int trigger, std::int32_t& stageBefore, std::int32_t& stageAfter, float& pitchAfter) {
        SoundParams s = withKnob (SoundParams(), knob::glide, 0.5f);
        s.voiceMode = 1;
        s.trigger = trigger;
        EngineRig rig (s);
        rig.engine.noteOn (60, 100);
        auto out = rig.render (9600);
        const int slot = activeSlots (rig.engine).at (0);
        stageBefore = rig.engine.getVoice (slot).envelopes[3].stage;
        rig.engine.noteOn (67, 100);
        stageAfter = rig.engine.getVoice (slot).envelopes[3].stage;
        const auto later = rig.render (2400);
        pitchAfter = rig.engine.getVoice (slot).pitch;
        out.left.insert (out.left.end(), later.left.begin(), later.left.end());
        rig.engine.noteOff (67);
        const auto back = rig.render (4800);
        out.left.insert (out.left.end(), back.left.begin(), back.left.end());
        return out.left;
    };
    std::vector<float> outputs[3];
    for (const auto& row : { Row { 0, true }, Row { 1, false }, Row { 2, false } })
    {
        SCOPED_TRACE (row.trigger);
        std::int32_t before = 0, after = 0;
        float pitch = 0.0f;
        outputs[row.trigger] = play (row.trigger, before, after, pitch);
        EXPECT_NE (before, EnvelopeState::attack) << "the first note's attack is over";
        if (row.restarts)
            EXPECT_TRUE (after == EnvelopeState::attack || after == EnvelopeState::delay);
        else
            EXPECT_EQ (after, before);
        EXPECT_GT (pitch, 60.5f);
        EXPECT_LT (pitch, 66.5f) << "on its way by glide";
        EXPECT_TRUE (allFinite (outputs[row.trigger]));
    }
    EXPECT_EQ (outputs[2], outputs[1]) << "Legato Trill sounds exactly like Legato";
    EXPECT_NE (outputs[0], outputs[1]);
}

TEST (StormholdEngine, MonophonicHeldKeysKeepEveryNoteOnOfAKey)
{
    // Two overlapping notes of one pitch (a sequencer's): the second is held
    // on top of the first, so it is legato; one note-off of that key takes
    // both. "Always" restarts the envelopes, "Legato" keeps them.
    for (int trigger : { 0, 1 })
    {
        SCOPED_TRACE (trigger);
        SoundParams s;
        s.voiceMode = 1;
        s.trigger = trigger;
        EngineRig rig (s);
        rig.engine.noteOn (60, 100);
        rig.render (9600);
        const int slot = activeSlots (rig.engine).at (0);
        const auto stage = rig.engine.getVoice (slot).envelopes[3].stage;
        ASSERT_NE (stage, EnvelopeState::attack);
        rig.engine.noteOn (60, 100);
        EXPECT_EQ (rig.engine.getNumHeldNotes(), 2);
        EXPECT_EQ (activeSlots (rig.engine), std::vector<int> { slot });
        const auto after = rig.engine.getVoice (slot).envelopes[3].stage;
        if (trigger == 0)
            EXPECT_TRUE (after == EnvelopeState::attack || after == EnvelopeState::delay);
        else
            EXPECT_EQ (after, stage) << "legato: the envelopes run on";

        // 60, 60, 62: releasing 62 returns to 60; one release of 60 ends it all.
        rig.engine.noteOn (62, 100);
        EXPECT_EQ (rig.engine.getNumHeldNotes(), 3);
        rig.engine.noteOff (62);
        EXPECT_EQ (rig.engine.getVoice (slot).note, 60);
        EXPECT_TRUE (rig.engine.getVoice (slot).gate);
        rig.engine.noteOff (60);
        EXPECT_EQ (rig.engine.getNumHeldNotes(), 0);
        EXPECT_FALSE (rig.engine.getVoice (slot).gate);
    }

    // A host that sends note-ons without note-offs: however many come, the
    // keys still held and the last of them are what they were.
    SoundParams s;
    s.voiceMode = 1;
    s.trigger = 1;
    EngineRig rig (s);
    for (int i = 0; i < 1000; ++i)
        rig.engine.noteOn (i % 3 == 1 ? 64 : 60, 100);
    rig.engine.noteOn (67, 100);
    EXPECT_LE (rig.engine.getNumHeldNotes(), 256);
    const int slot = activeSlots (rig.engine).at (0);
    for (const auto& [released, back] : { std::pair { 67, 60 }, std::pair { 60, 64 } })
    {
        rig.engine.noteOff (released);
        EXPECT_EQ (rig.engine.getVoice (slot).note, back) << "after " << released;
        EXPECT_TRUE (rig.engine.getVoice (slot).gate);
    }
    rig.engine.noteOff (64);
    EXPECT_EQ (rig.engine.getNumHeldNotes(), 0);
    EXPECT_FALSE (rig.engine.getVoice (slot).gate);
}

TEST (StormholdEngine, AmplifierFollowingTheGateFallsSilentAndEndsOnlyWithEnvelopeFour)
{
    // Empty slot 1: the amplifier follows the gate and the voice never ends by
    // itself. Envelope 4 in slot 1 with the amp switched off: the amplifier
    // still follows the gate, and the voice ends once envelope 4 is idle.
    struct Row
    {
        int source;
        bool ampOn;
        int activeAfterRelease;
    };
    for (const Row row : { Row { -1, true, 1 }, Row { source::envelope1 + 3, false, 0 } })
    {
        SoundParams s;
        s.ampMods.slots[0].source = row.source;
        s.ampOn = row.ampOn;
        EngineRig rig (s);
        rig.engine.noteOn (60, 100);
        const auto held = rig.render (4800);
        EXPECT_GT (peakOf (held.left, 2400), 0.05f) << row.source;
        rig.engine.noteOff (60);
        const auto released = rig.render (48000);
        EXPECT_LT (peakOf (released.left, 2400), 1.0e-3f) << row.source;
        EXPECT_EQ (rig.engine.getNumActiveVoices(), row.activeAfterRelease) << row.source;
    }
}

TEST (StormholdEngine, SideChainScalesTheKnob)
{
    SoundParams s = withKnob (SoundParams(), knob::filter1Cutoff, 0.2f);
    s.knobs[0] = 0.5f; // Macro 1
    auto& r = s.mods[(size_t) knob::filter1Cutoff];
    r.slots[0] = { source::macro1, 1.0f };
    r.slots[2] = { source::velocity, 1.0f };
    r.sideChain = true;
    r.scaledBySideChain = { true, false, false };
    EngineRig rig (s);
    rig.engine.noteOn (60, 64);
    const int slot = activeSlots (rig.engine)[0];
    EXPECT_NEAR (rig.engine.modulatedKnobOf (slot, knob::filter1Cutoff), 0.2f + 0.5f * 64.0f / 127.0f, 1.0e-6f);

    // The side chain alone changes nothing.
    r.slots[0].source = -1;
    rig.setSound (s);
    EXPECT_EQ (rig.engine.modulatedKnobOf (slot, knob::filter1Cutoff), 0.2f);
}

TEST (StormholdModulation, EnvelopeTimes)
{
    // Exponential decay at Decay 1.0: tau 14.76 s, over after 6.9 tau.
    const float tau = decayReleaseTime (1.0f) * 1.06f / 1.1513f;
    EXPECT_NEAR (tau, 14.759f, 0.001f);
    SoundParams s;
    s.knobs[(size_t) knob::envDecay] = 1.0f;
    s.knobs[(size_t) knob::envDecayLevel] = 0.0f;
    EnvelopeState e;
    e.stage = EnvelopeState::decay;
    e.value = 1.0f;
    advanceEnvelope (e, s.env[0], s.knobs.data(), 0, tau);
    EXPECT_NEAR (e.value, std::exp (-1.0f), 1.0e-5f);
    for (int i = 0; i < 5; ++i)
        advanceEnvelope (e, s.env[0], s.knobs.data(), 0, tau);
    EXPECT_EQ (e.stage, EnvelopeState::decay);
    advanceEnvelope (e, s.env[0], s.knobs.data(), 0, 1.0f * tau);
    EXPECT_EQ (e.stage, EnvelopeState::sustain);

    // Loops: one forward pass ends at the sustain level; more than 32 is endless.
    s.knobs[(size_t) knob::envSustainLevel] = 0.8f;
    s.knobs[(size_t) knob::envDecayLevel] = 0.2f;
    const float pass = loopTime (s.knobs[(size_t) knob::envLoopTime]);
    for (int count : { 1, 33 })
    {
        EnvelopeSettings settings;
        settings.loopCount = count;
        EnvelopeState loop;
        loop.stage = EnvelopeState::loop;
        for (int i = 0; i < 100; ++i)
            advanceEnvelope (loop, settings, s.knobs.data(), 0, pass / 4.0f);
        EXPECT_EQ (loop.stage, count == 1 ? EnvelopeState::sustain : EnvelopeState::loop) << count;
        if (count == 1)
            EXPECT_FLOAT_EQ (loop.value, 0.8f);
    }
}

TEST (StormholdModulation, TimedStagesInternalEnvelopesAndPages)
{
    SoundParams s;
    auto& k = s.knobs;
    auto advance = [&] (EnvelopeState& e, const EnvelopeSettings& settings, float dt) {
        advanceEnvelope (e, settings, k.data(), 0, dt);
    };

    // Delay and attack take 9.2 v^4 s (0.575 s at 0.5); the attack runs
    // linearly from its start to the Attack Level.
    k[(size_t) knob::envDelay] = 0.5f;
    k[(size_t) knob::envAttack] = 0.5f;
    k[(size_t) knob::envAttackLevel] = 0.8f;
    EnvelopeState e;
    e.stage = EnvelopeState::delay;
    e.startLevel = e.value = 0.3f;
    advance (e, s.env[0], 0.5f);
    EXPECT_EQ (e.stage, EnvelopeState::delay);
    EXPECT_FLOAT_EQ (e.value, 0.3f);
    advance (e, s.env[0], 0.1f);
    EXPECT_EQ (e.stage, EnvelopeState::attack);
    advance (e, s.env[0], 0.2875f);
    EXPECT_NEAR (e.value, 0.3f + 0.5f * 0.5f, 1.0e-5f);
    advance (e, s.env[0], 0.3f);
    EXPECT_EQ (e.stage, EnvelopeState::decay);
    EXPECT_FLOAT_EQ (e.value, 0.8f);

    // A linear decay is a straight line over 9.2 v^4 s.
    EnvelopeSettings linear;
    linear.linearDecay = true;
    k[(size_t) knob::envDecay] = 0.5f;
    k[(size_t) knob::envDecayLevel] = 0.2f;
    EnvelopeState d;
    d.stage = EnvelopeState::decay;
    d.startLevel = d.value = 1.0f;
    advance (d, linear, 0.2875f);
    EXPECT_NEAR (d.value, 0.6f, 1.0e-5f);

    // Release at 0.1: tau = 0.0073 x 1.007 / 1.1513 s; below 0.0001 it is idle.
    k[(size_t) knob::envRelease] = 0.1f;
    const float tau = 0.0073f * 1.007f / 1.1513f;
    EnvelopeState r;
    r.stage = EnvelopeState::release;
    r.value = 0.5f;
    advance (r, s.env[0], tau);
    EXPECT_NEAR (r.value, 0.5f * std::exp (-1.0f), 1.0e-4f);
    advance (r, s.env[0], 10.0f * tau);
    EXPECT_EQ (r.stage, EnvelopeState::idle);
    EXPECT_EQ (r.value, 0.0f);

    // "One Shot" leaves its sustain at once.
    EnvelopeSettings oneShot;
    oneShot.mode = 1;
    EnvelopeState o;
    o.stage = EnvelopeState::sustain;
    o.value = 0.7f;
    advance (o, oneShot, 0.001f);
    EXPECT_EQ (o.stage, EnvelopeState::release);
    EXPECT_FLOAT_EQ (o.startLevel, 0.7f);

    // Internal envelopes: I(0.5) = 0.542 s up, I(0.25) = 0.113 s down; a
    // release knob of 0.999 holds at 1.
    InternalEnvelope in;
    advanceInternalEnvelope (in, 0.5f, 0.25f, 0.271f);
    EXPECT_NEAR (in.value, 0.5f, 1.0e-4f);
    advanceInternalEnvelope (in, 0.5f, 0.25f, 0.3f);
    EXPECT_EQ (in.stage, 1);
    EXPECT_EQ (in.value, 1.0f);
    InternalEnvelope held = in;
    advanceInternalEnvelope (in, 0.5f, 0.25f, 0.0565f);
    EXPECT_NEAR (in.value, 0.5f, 1.0e-4f);
    advanceInternalEnvelope (held, 0.5f, 0.999f, 5.0f);
    EXPECT_EQ (held.value, 1.0f);

    // Pages synced to 1/1 at 60 BPM run at 0.25 Hz.
    k[(size_t) knob::modSync] = 1.0f;
    s.syncNumerator[0] = s.syncDenominator[0] = 1;
    ASSERT_DOUBLE_EQ (pageFrequency (s, k.data(), 0, 60.0), 0.25);

    // LFO: (B + (A - B) x Morph) x Amp^2, each curve read at the cycle place
    // plus its own phase.
    s.modType[0] = 0;
    s.lfo[0].curveA = 0; // sine
    s.lfo[0].curveB = 3; // triangle
    k[(size_t) knob::modMorph] = 0.25f;
    k[(size_t) knob::modAmp] = 0.5f;
    struct LfoRow
    {
        float phaseB, output;
    };
    // At a quarter cycle the sine is 1 and the triangle 0, or 0.5 an eighth later.
    for (const auto row : { LfoRow { 0.0f, 0.25f * 0.25f }, LfoRow { 0.125f, (0.5f + 0.5f * 0.25f) * 0.25f } })
    {
        s.lfo[0].phaseB = row.phaseB;
        PageState page;
        advancePage (page, s, k.data(), 0, 48000, 48000.0f, 60.0);
        EXPECT_NEAR (page.output, row.output, 1.0e-5f) << row.phaseB;
    }

    // Performer step 3 halfway through: "DWN lin" x levelA blended towards
    // "DWN arc Tan" x levelB by Morph; without crossfade A alone.
    s.modType[0] = 2;
    k[(size_t) knob::modAmp] = 1.0f;
    k[(size_t) knob::modMorph] = 0.25f;
    s.perf[0].levelA[3] = 0.5f;
    const float a = (1.0f - 0.5f / 0.998f) * 0.5f;
    const float b = 0.921f + (0.855f - 0.921f) * (0.5f - 0.402f) / (0.543f - 0.402f);
    for (const bool xfade : { true, false })
    {
        s.perf[0].xfade[3] = xfade;
        PageState page;
        page.position = 3.5 - 0.25 * 480.0 / 48000.0;
        advancePage (page, s, k.data(), 0, 480, 48000.0f, 60.0);
        EXPECT_NEAR (page.output, xfade ? b + (a - b) * 0.25f : a, 1.0e-4f) << xfade;
    }

    // "Noise 1": 256 hashed values per cycle, interpolated.
    const std::uint32_t seed = 7;
    auto hashed = [seed] (int i) {
        std::uint32_t h = (seed * 40503u) ^ ((std::uint32_t) (i & 255) * 0x9E3779B1u);
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        return (float) ((h ^ (h >> 15)) & 0xFFFFu) / 32767.5f - 1.0f;
    };
    const double place = 10.25 / 256.0;
    EXPECT_NEAR (evaluateLfoShape (22, place, seed), hashed (10) + (hashed (11) - hashed (10)) * 0.25f, 1.0e-5f);
}

TEST (StormholdModulation, StepperLoopAndSyncedRate)
{
    SoundParams s;
    s.modType[0] = 1;
    s.step[0].loopStart = 4;
    s.step[0].loopEnd = 7;
    s.knobs[(size_t) knob::modSync] = 1.0f;
    s.syncNumerator[0] = 1;
    s.syncDenominator[0] = 16;
    EXPECT_DOUBLE_EQ (pageFrequency (s, s.knobs.data(), 0, 120.0), 8.0);
    s.knobs[(size_t) knob::modSync] = 0.0f;
    EXPECT_NEAR (pageFrequency (s, s.knobs.data(), 0, 120.0), 1.0221, 1.0e-9);
    s.knobs[(size_t) knob::modSync] = 1.0f;

    // One step per call: 1/8 s of samples at 8 Hz.
    PageState page;
    page.position = 4.0 - 1.0;
    std::vector<float> outputs;
    for (int i = 0; i < 6; ++i)
    {
        advancePage (page, s, s.knobs.data(), 0, 6000, 48000.0f, 120.0);
        outputs.push_back (page.output);
    }
    const auto& v = s.step[0].values;
    EXPECT_EQ (outputs, (std::vector<float> { v[4], v[5], v[6], v[7], v[4], v[5] }));

    // Amp 0 silences the page; Env Level acts only on lit steps.
    s.knobs[(size_t) knob::modAmp] = 0.0f;
    advancePage (page, s, s.knobs.data(), 0, 6000, 48000.0f, 120.0);
    EXPECT_EQ (page.output, 0.0f);
    s.knobs[(size_t) knob::modAmp] = 1.0f;
    s.knobs[(size_t) knob::modEnvLevel] = 0.5f;
    s.step[0].ampMod[7] = true;
    page.position = 6.0;
    advancePage (page, s, s.knobs.data(), 0, 6000, 48000.0f, 120.0);
    EXPECT_FLOAT_EQ (page.output, 0.5f * v[7]);
}

// Loop points stored outside the sixteen steps (a hand-written state takes
// them as written) still set the loop's length; only the step read is held
// within 0..15.
TEST (StormholdModulation, StepperLoopsOutsideTheSixteenStepsKeepTheirLength)
{
    struct Case
    {
        int start, end;
        std::vector<int> steps;
    };
    const Case cases[] = {
        { -2, 3, { 0, 0, 0, 1, 2, 3, 0, 0, 0, 1 } },
        { 12, 20, { 12, 13, 14, 15, 15, 15, 15, 15, 15, 12 } },
        { 5, 2, { 5, 5, 5, 5, 5, 5, 5, 5, 5, 5 } },
        { 4, 7, { 4, 5, 6, 7, 4, 5, 6, 7, 4, 5 } },
    };
    for (const auto& c : cases)
    {
        SoundParams s;
        s.modType[0] = 1;
        for (int k = 0; k < 16; ++k)
            s.step[0].values[(size_t) k] = (float) k / 16.0f;
        s.step[0].loopStart = c.start;
        s.step[0].loopEnd = c.end;
        s.knobs[(size_t) knob::modSync] = 1.0f;
        s.syncNumerator[0] = 1;
        s.syncDenominator[0] = 16;
        // One step per call (1/8 s at 8 Hz), from the loop's start.
        PageState page;
        page.position = c.start - 1.0;
        std::vector<int> steps;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            advancePage (page, s, s.knobs.data(), 0, 6000, 48000.0f, 120.0);
            steps.push_back ((int) std::lround (page.output * 16.0f));
        }
        EXPECT_EQ (steps, c.steps) << c.start << ".." << c.end;
    }
}

TEST (StormholdModulation, CurveTablesHoldTheirShapes)
{
    const int lfoCounts[] = { 21, 21, 25, 22, 38, 58, 45, 36, 51, 25, 30, 28, 41, 39, 39, 32,
                              35, 40, 0,  15, 15, 21, 7,  23, 27, 29, 2,  8,  15, 3,  21 };
    const int loopCounts[] = { 2, 8, 52, 22, 35, 35, 25, 27, 32, 27, 33, 4, 6, 8, 20, 29, 39, 9, 10, 15, 14, 17 };
    const int performerCounts[] = { 3, 3, 10, 11, 10, 10, 9, 9, 2, 11, 3, 15, 11, 19, 26, 37 };
    auto check = [] (const std::vector<Curve>& curves, const int* counts, size_t n, float lo, float hi) {
        ASSERT_EQ (curves.size(), n);
        for (size_t i = 0; i < n; ++i)
        {
            const auto& pts = curves[i].points;
            EXPECT_EQ ((int) pts.size(), counts[i]) << curves[i].name;
            for (size_t p = 0; p < pts.size(); ++p)
            {
                EXPECT_TRUE (pts[p].y >= lo - 1.0e-4f && pts[p].y <= hi + 1.0e-4f) << curves[i].name;
                if (p > 0)
                    EXPECT_GE (pts[p].x, pts[p - 1].x) << curves[i].name;
            }
            if (! pts.empty())
                EXPECT_TRUE (pts.front().x == 0.0f && pts.back().x == 1.0f) << curves[i].name;
        }
    };
    check (lfoCurves(), lfoCounts, 31, -1.0f, 1.0f);
    check (envelopeLoopCurves(), loopCounts, 22, -0.2f, 1.3f);
    check (performerCurves(), performerCounts, 16, 0.0f, 1.0f);

    EXPECT_FLOAT_EQ (evaluateLfoShape (26, 0.33, 0), -1.0f);      // "Triplet Ramps"
    EXPECT_FLOAT_EQ (evaluateLfoShape (33, 0.25, 0), 0.5f);       // "Triangle uni"
    EXPECT_FLOAT_EQ (evaluateLfoShape (4, 0.094, 0), 0.986f);     // "Fall 1"
    EXPECT_FLOAT_EQ (evaluateLoopCurve (1, 0.348f), 0.27f);       // "Sinoid"
    EXPECT_FLOAT_EQ (evaluatePerformerCurve (5, 0.543f), 0.855f); // "DWN arc Tan"
    EXPECT_FLOAT_EQ (evaluateLfoShape (2, 1.25, 0), 1.0f) << "phases wrap";
    EXPECT_NE (evaluateLfoShape (22, 0.3, 1), evaluateLfoShape (22, 0.3, 2)) << "the noise follows its seed";
    EXPECT_EQ (evaluateLfoShape (22, 0.3, 1), evaluateLfoShape (22, 1.3, 1));
    EXPECT_TRUE (std::isfinite (evaluateLfoShape (99, std::nan (""), 0)));
}

TEST (StormholdFilters, LawsOfTheModels)
{
    FilterState f;
    f.sampleRate = 48000.0f;
    setFilter (f, filtertype::lowpass4, 0.9f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.gain, 1.368f);
    float y = 0.0f;
    for (int i = 0; i < 4800; ++i)
        y = processFilter (f, 0.1f);
    EXPECT_NEAR (y, 0.1368f, 1.0e-4f) << "unity in the pass band times the type's gain";
    setFilter (f, filtertype::lowpass4, 0.9f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (f.k, 4.21f);

    // Switching a filter off and on clears it.
    setFilter (f, 0, 0.9f, 0.0f, 0.0f);
    setFilter (f, filtertype::lowpass4, 0.9f, 0.0f, 0.0f);
    EXPECT_EQ (f.s[3], 0.0f);

    // The narrow bandpass at resonance 0.9 is 19.5 dB quieter.
    FilterState narrow, wide;
    narrow.sampleRate = wide.sampleRate = 48000.0f;
    setFilter (narrow, filtertype::bandpass, 0.5f, 0.0f, 0.9f);
    setFilter (wide, filtertype::bandpass, 0.5f, 0.1f, 0.9f);
    EXPECT_NEAR (20.0 * std::log10 (wide.gain / narrow.gain), 19.5, 1.0e-3);

    // A comb below its line's reach stops 3 samples short of the end.
    std::vector<float> line ((size_t) (48000 * 0.06 + 8));
    FilterState comb;
    comb.sampleRate = 48000.0f;
    comb.combLine = line.data();
    comb.combLength = (int) line.size();
    setFilter (comb, filtertype::comb, -0.2f, 0.0f, 0.5f); // 8 Hz, as key tracking can ask
    EXPECT_EQ (comb.combDelay, (float) (line.size() - 3));

    // Every model stays finite on a loud, resonant input.
    for (int type = 1; type <= filtertype::acid; ++type)
    {
        FilterState g;
        g.sampleRate = 48000.0f;
        g.combLine = line.data();
        g.combLength = (int) line.size();
        setFilter (g, type, 0.7f, 0.3f, 1.0f);
        for (int i = 0; i < 4800; ++i)
            ASSERT_TRUE (std::isfinite (processFilter (g, 8.0f * std::sin (0.05f * i)))) << type;
    }
}

TEST (StormholdFilters, Inserts)
{
    std::vector<float> line ((size_t) (48000 * 0.55 + 8));
    InsertState delay;
    delay.sampleRate = 48000.0f;
    delay.delayLine = line.data();
    delay.delayLength = (int) line.size();
    prepareInsert (delay, 1, 0.0f, 1.0f, 440.0f);
    int echo = -1;
    for (int i = 0; i < 100; ++i)
        if (processInsert (delay, 1, i == 0 ? 1.0f : 0.0f, 1.0f) > 0.5f)
            echo = i;
    EXPECT_EQ (echo, 24) << "0.5 ms at 48 kHz";
    EXPECT_EQ (processInsert (delay, 1, 0.3f, 0.0f), 0.3f) << "knob 2 at 0 passes the input";

    InsertState noLine;
    EXPECT_EQ (processInsert (noLine, 1, 0.3f, 1.0f), 0.3f) << "no line yet: the input passes";

    InsertState crush;
    prepareInsert (crush, 3, 1.0f, 1.0f, 440.0f);
    EXPECT_FLOAT_EQ (crush.coeffA, 1.0144f);
    EXPECT_FLOAT_EQ (processInsert (crush, 3, 0.7f, 1.0f), 1.0144f);
    EXPECT_EQ (processInsert (crush, 3, 0.4f, 1.0f), 0.0f);

    EXPECT_EQ (limitFeedback (5.0f), 5.0f);
    EXPECT_EQ (limitFeedback (std::nanf ("")), 0.0f);
    EXPECT_EQ (limitFeedback (1.0e9f), 10.0f);
    EXPECT_EQ (limitFeedback (-1.0e9f), -10.0f);
    for (float x = 8.0f; x < 40.0f; x += 0.25f)
        ASSERT_LE (limitFeedback (x), 10.05f) << x;
}

// The shapers at their break points and between them, the hold's rate from
// the key, the two corners of HP/LP, and the shifter's one sideband.
TEST (StormholdFilters, ShapersHoldCornersAndShiftFollowTheirLaws)
{
    const auto once = [] (int type, float knob1, float knob2, float x) {
        InsertState s;
        s.sampleRate = 48000.0f;
        prepareInsert (s, type, knob1, knob2, 440.0f);
        return processInsert (s, type, x, knob2);
    };
    struct Case
    {
        int type;
        float knob1, knob2, x;
        double expected;
    } cases[] = {
        { 6, 0.5f, 1.0f, 0.2f, 1.001 * std::sin (0.2 * 3.181) },
        { 6, 0.125f, 1.0f, 0.2f, 1.042 * std::sin (0.2 * 0.585) },      // halfway between the first two points
        { 6, 1.0f, 0.5f, 0.1f, 0.05 + 0.5 * 1.093 * std::sin (0.1 * 9.174) }, // half mixed
        { 7, 0.0f, 1.0f, 0.5f, (1.0 - std::pow (1.0 - 0.5 * 0.063, 2.0)) * 8.259 },
        { 7, 0.0f, 1.0f, -0.5f, -(1.0 - std::pow (1.0 - 0.5 * 0.063, 2.0)) * 8.259 },
        { 7, 1.0f, 1.0f, 0.5f, 1.005 },                                // past the top of the parabola
        { 7, 0.375f, 1.0f, 0.1f, (1.0 - std::pow (1.0 - 0.1 * 1.623, 2.0)) * 1.0585 },
        { 8, 0.5f, 1.0f, 0.1f, 0.5322 * 1.005 },
        { 8, 0.125f, 1.0f, 0.5f, 0.5 * 0.9045 },                      // drive 1 between 1 and 1
        { 8, 0.625f, 1.0f, 0.1f, 0.1 * std::sqrt (5.322 * 17.215) * 1.005 }, // drive halfway in the logarithm
        { 8, 1.0f, 1.0f, 0.5f, 1.005 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (once (c.type, c.knob1, c.knob2, c.x), c.expected, 2.0e-5) << c.type << " at " << c.knob1;

    // Sample & Hold: knob 1 at the middle steps the phase by the key
    // frequency, so 6 kHz at 48 kHz holds every eighth sample.
    InsertState hold;
    hold.sampleRate = 48000.0f;
    prepareInsert (hold, 2, 0.5f, 1.0f, 6000.0f);
    std::vector<float> held;
    for (int i = 0; i < 24; ++i)
        held.push_back (processInsert (hold, 2, (float) i, 1.0f));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (held[(size_t) i], i < 7 ? 0.0f : (float) (((i + 1) / 8) * 8 - 1)) << i;

    // HP/LP: the high-pass follows knob 2's corner, the low-pass knob 1's.
    const auto coefficient = [] (double hz) { return 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / 48000.0); };
    const double low = coefficient (20.0 * std::exp2 (5.0)), high = coefficient (20.0 * std::exp2 (2.5));
    EXPECT_NEAR (once (5, 0.5f, 0.25f, 1.0f), (1.0 - high) * low, 1.0e-6);
    EXPECT_NEAR (once (5, 0.5f, 0.25f, 1.0f / 3.0f), (1.0 - high) * low / 3.0, 1.0e-6) << "no mix: knob 2 is a corner";

    // The shifter: two all-pass chains, one of them a sample late, turned by
    // a phasor of (2^((knob 1 - 0.5) x 10.67) - 1) x the key frequency. In the
    // middle the phasor stands, and the tone leaves through chain A at its
    // own level; with the shift at the key frequency the carrier is gone and
    // its whole power sits in the sidebands a key frequency either side.
    for (const float knob1 : { 0.5f, 0.5f + 1.0f / 10.67f })
    {
        InsertState shifter;
        shifter.sampleRate = 48000.0f;
        prepareInsert (shifter, 4, knob1, 1.0f, 440.0f);
        std::vector<float> y;
        for (int i = 0; i < 48000; ++i)
            y.push_back (processInsert (shifter, 4, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0), 1.0f));
        SCOPED_TRACE (knob1);
        if (knob1 == 0.5f)
        {
            EXPECT_NEAR (toneAmplitude (y, 1000.0, 48000.0, 4800), 0.5, 0.005);
            continue;
        }
        EXPECT_LT (toneAmplitude (y, 1000.0, 48000.0, 4800), 0.01);
        const double upper = toneAmplitude (y, 1440.0, 48000.0, 4800), lower = toneAmplitude (y, 560.0, 48000.0, 4800);
        EXPECT_NEAR (upper * upper + lower * lower, 0.25, 0.01);
    }
}

TEST (StormholdEngine, RunawayFeedbackStaysBounded)
{
    SoundParams s = withKnob (SoundParams(), knob::feedbackAmp, 1.0f);
    s.knobs[(size_t) knob::filter1Out] = 1.0f; // a loop gain of 1.56
    s.feedbackTap = 1;
    EngineRig rig (s);
    rig.engine.noteOn (60, 127);
    rig.render (24000);
    for (int slot : activeSlots (rig.engine))
    {
        EXPECT_GT (std::abs (rig.engine.getVoice (slot).feedbackSample), 9.0f) << "the loop did run away";
        EXPECT_LE (std::abs (rig.engine.getVoice (slot).feedbackSample), 10.05f);
    }
    EXPECT_TRUE (allFinite (rig.render (4800).left));
}

TEST (StormholdMaster, OutputStageEqAndDryWet)
{
    EXPECT_FLOAT_EQ (eqKnobDb (0.0f), -35.0f);
    EXPECT_FLOAT_EQ (eqKnobDb (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (eqKnobDb (1.0f), 12.0f);

    auto run = [] (const SoundParams& s, const std::vector<float>& in, const std::vector<float>& bypass = {}) {
        MasterSection master;
        master.prepare (48000.0f);
        master.knobValues = { s.knobs[132], s.knobs[133], s.knobs[134], s.knobs[135], s.knobs[57] };
        std::vector<float> l = in, r = in;
        std::vector<float> bl = bypass.empty() ? std::vector<float> (in.size()) : bypass, br = bl;
        master.process (s, l.data(), r.data(), bl.data(), br.data(), (int) in.size(), 120.0, nullptr);
        return l;
    };
    std::vector<float> sine (48000), impulse (48000, 0.0f);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (double) i / 48000.0);
    impulse[0] = 1.0f;

    const SoundParams plain;
    const auto out = run (plain, sine);
    EXPECT_NEAR (toneAmplitude (tail (out, 24000), 1000.0, 48000.0), 0.2242, 0.001) << "Master Volume 0.5";

    SoundParams eq = plain;
    eq.eqOn = true;
    const auto equalised = run (eq, sine);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (equalised[i], out[i], 1.0e-5f);

    // Dry/wet of a reverb: the wet part starts after the pre-delay.
    struct Row
    {
        float dryWet;
        float first;
    };
    const Row mixes[] = { { 0.0f, 1.0f }, { 0.5f, 0.70710678f }, { 1.0f, 0.0f } };
    const float reference = run (plain, impulse)[0];
    for (const auto& row : mixes)
    {
        SoundParams fx = plain;
        fx.fxType[0] = 1;
        fx.knobs[44] = row.dryWet;
        EXPECT_NEAR (run (fx, impulse)[0], reference * row.first, 1.0e-6f) << row.dryWet;
    }

    // "Delay Short" at 120 BPM with 1/4 + 1/4: repeats every 24,000 samples.
    SoundParams echo = plain;
    echo.fxType[1] = 13;
    echo.knobs[48] = 1.0f;  // wet only
    echo.knobs[49] = 0.0f;  // no damping
    echo.knobs[50] = 1.0f;  // feedback 0.95
    std::vector<float> longImpulse (60000, 0.0f);
    longImpulse[0] = 1.0f;
    const auto echoed = run (echo, longImpulse);
    auto loudest = [&] (size_t from, size_t to) {
        size_t at = from;
        for (size_t i = from; i < to; ++i)
            if (std::abs (echoed[i]) > std::abs (echoed[at]))
                at = i;
        return at;
    };
    EXPECT_EQ (loudest (1, 30000), 24000u);
    EXPECT_EQ (loudest (30000, 60000), 48000u);

    // A bypass before the EQ passes a wet-only effect; before FX 1 it goes through it.
    SoundParams wetOnly = plain;
    wetOnly.fxType[0] = 1;
    wetOnly.knobs[44] = 1.0f;
    const std::vector<float> silence (48000, 0.0f);
    wetOnly.bypassTarget = 2;
    EXPECT_NEAR (run (wetOnly, silence, impulse)[0], reference, 1.0e-6f);
    wetOnly.bypassTarget = 0;
    EXPECT_NEAR (run (wetOnly, silence, impulse)[0], 0.0f, 1.0e-7f);
}

TEST (StormholdMaster, EffectUnitsFollowTheirLaws)
{
    // Each unit wet only (k1 = 1) at 40 kHz, fed an impulse or a tone, read
    // against the times, gains and corners of the effect table.
    constexpr float sr = 40000.0f;
    const std::array<std::int32_t, 4> quarterNotes { 1, 4, 1, 4 };
    auto run = [&] (int type, std::array<float, 4> k, std::vector<float> left, std::vector<float> right) {
        FxUnit unit;
        unit.prepare (sr);
        unit.process (type, left.data(), right.data(), (int) left.size(), k.data(), quarterNotes, 120.0);
        return Stereo { left, right };
    };
    std::vector<float> impulse (48000, 0.0f), silence (48000, 0.0f);
    impulse[0] = 1.0f;

    // Modulated delays at depth 0: 0.3 ms (12 samples) for a flanger with
    // feedback +-0.95 k4, (25 k4 + 2) ms for a chorus without feedback; the
    // read lies that far behind the sample written last.
    struct DelayRow
    {
        int type;
        float k4;
        size_t first, second;
        float echo, repeat;
    };
    const DelayRow delays[] = {
        { 3, 1.0f, 13, 26, 0.75f, 0.75f * 0.95f },  { 5, 1.0f, 13, 26, 0.75f, -0.75f * 0.95f },
        { 3, 0.5f, 13, 26, 0.75f, 0.75f * 0.475f }, { 7, 0.0f, 81, 162, 0.6f, 0.0f },
        { 7, 1.0f, 1081, 2162, 0.6f, 0.0f },
    };
    for (const auto& row : delays)
    {
        const auto out = run (row.type, { 1.0f, 0.3f, 0.0f, row.k4 }, impulse, impulse);
        EXPECT_NEAR (out.left[0], row.type >= 7 ? 0.6f : 0.75f, 1.0e-4f) << row.type;
        EXPECT_NEAR (out.left[row.first], row.echo, 1.0e-3f) << row.type << " " << row.k4;
        EXPECT_NEAR (out.left[row.second], row.repeat, 1.0e-3f) << row.type << " " << row.k4;
        EXPECT_NEAR (out.left[row.first / 2], 0.0f, 1.0e-6f) << row.type;
        EXPECT_NEAR (out.right[row.first], row.echo, 1.0e-3f) << row.type;
    }

    // "Delay Sync": (k3^2 x 0.5 + 0.001) s left, (k4^2 x 0.5 + 0.001) s right,
    // through the damping one-pole, whose step at Damp 0 is
    // 1 - exp(-138230.08 / sampleRate).
    const float step = 1.0f - std::exp (-138230.08f / sr);
    const auto synced = run (12, { 1.0f, 0.0f, 0.5f, 1.0f }, impulse, impulse);
    EXPECT_NEAR (synced.left[5040], step, 1.0e-3f) << "0.126 s";
    EXPECT_NEAR (synced.left[5041], step * (1.0f - step), 1.0e-3f);
    EXPECT_NEAR (synced.right[20040], step, 1.0e-3f) << "0.501 s";
    EXPECT_NEAR (synced.right[5040], 0.0f, 1.0e-6f);
    EXPECT_NEAR (synced.left[10080], 0.0f, 1.0e-4f) << "no feedback";

    // The phaser at depth 0 sits at 200 Hz: six first-order all-passes turn
    // that tone half a cycle, so in + last stage cancels; DC passes at 2 x 0.63.
    auto tone = [&] (double hz) {
        std::vector<float> x (40000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (2.0 * 3.14159265358979 * hz * (double) i / sr);
        return x;
    };
    const auto notch = run (10, { 1.0f, 0.5f, 0.0f, 0.0f }, tone (200.0), tone (200.0));
    EXPECT_LT (toneAmplitude (tail (notch.left, 20000), 200.0, sr), 0.01);
    const auto dc = run (10, { 1.0f, 0.5f, 0.0f, 0.0f }, std::vector<float> (40000, 0.5f), std::vector<float> (40000, 0.5f));
    EXPECT_NEAR (dc.left.back(), 0.5f * 1.26f, 1.0e-3f);

    // Dimension at Size 0: an impulse on the left comes back on the left at
    // 8 ms x 0.6 and on the right from the cross tap at 15 ms x -0.5 x 0.6.
    const auto dimension = run (14, { 1.0f, 0.0f, 0.0f, 0.0f }, impulse, silence);
    EXPECT_NEAR (dimension.left[0], 1.0f, 1.0e-6f) << "the input is part of the wet sound";
    EXPECT_NEAR (dimension.left[319] + dimension.left[320] + dimension.left[321], 0.6f, 1.0e-3f);
    EXPECT_NEAR (dimension.right[600], -0.3f, 1.0e-3f);
    EXPECT_NEAR (dimension.right[0], 0.0f, 1.0e-6f);

    // Tubes: u = limit(in x drive + bias), v = (u - limit(bias)) x makeup, less
    // the DC follower's first step (0.0005 v), from each type's row.
    struct TubeRow
    {
        int type;
        float slope, offset, makeupExponent, knee, bias;
    };
    const TubeRow tubes[] = { { 15, 4.148f, 1.77f, -2.111f, 0.609f, 0.179f },
                              { 16, 3.34f, 2.374f, -2.313f, 0.889f, 0.382f },
                              { 17, 3.463f, 2.511f, -2.595f, 0.05f, 0.0f } };
    for (const auto& row : tubes)
    {
        const float k2 = 0.25f, in = 0.3f;
        auto limit = [&row] (float x) {
            return std::abs (x) < 1.0e-9f ? x : x / std::pow (1.0f + std::pow (std::abs (x), 4.0f / row.knee), row.knee / 4.0f);
        };
        const float drive = std::exp2 (k2 * row.slope + row.offset) * 0.2242f;
        const float makeup = std::exp2 (row.makeupExponent) / 0.2242f;
        const float v = (limit (in * drive + row.bias) - limit (row.bias)) * makeup;
        std::vector<float> x (4, 0.0f);
        x[0] = in;
        const auto out = run (row.type, { 1.0f, k2, 0.0f, 0.0f }, x, x);
        EXPECT_NEAR (out.left[0], v * 0.9995f, 1.0e-4f) << row.type;
    }

    // Reverb: the first sound is the early part, the impulse through four
    // diffusers (g^4) x early gain x output gain, after the pre-delay (0.02 s,
    // or 1 sample for the small one); at Size and Density 0.5, g = 0.6, early
    // gain = 0.65 x 0.25 (small 0.35) x 0.546, output gain = 0.72 x 0.921 (x 0.7).
    struct ReverbRow
    {
        int type;
        size_t preDelay;
        float early, output;
    };
    for (const auto& row : { ReverbRow { 1, 800, 0.25f, 1.0f }, ReverbRow { 2, 1, 0.35f, 0.7f } })
    {
        const auto out = run (row.type, { 1.0f, 0.5f, 0.5f, 0.5f }, impulse, impulse);
        const float first = 0.6f * 0.6f * 0.6f * 0.6f * 0.65f * row.early * 0.546f * 0.72f * 0.921f * row.output;
        EXPECT_NEAR (out.left[row.preDelay], first, 1.0e-6f) << row.type;
        EXPECT_NEAR (out.right[row.preDelay], first, 1.0e-6f) << row.type;
        EXPECT_LT (peakOf (std::vector<float> (out.left.begin(), out.left.begin() + (long) row.preDelay)), 1.0e-6f);
    }
}

TEST (StormholdMaster, EqBandsReachTheirGains)
{
    // At full boost each band gives +12 dB where it acts: the low shelf at
    // low frequencies, the peak at 150 x 46.7^k Hz, the high shelf near the
    // top; the peak cut is 0.9 x -35 dB.
    constexpr float sr = 40000.0f;
    auto gainDb = [&] (std::array<float, 4> knobs, double hz) {
        MasterEq eq;
        eq.prepare (sr);
        eq.update (knobs[0], knobs[1], knobs[2], knobs[3]);
        std::vector<float> l (80000), r;
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = (float) std::sin (2.0 * 3.14159265358979 * hz * (double) i / sr);
        r = l;
        eq.process (l.data(), r.data(), (int) l.size());
        return 20.0 * std::log10 (toneAmplitude (tail (l, 40000), hz, sr));
    };
    const double centre = 150.0 * std::pow (46.7, 0.5);
    struct Row
    {
        std::array<float, 4> knobs;
        double hz, db, tolerance;
    };
    const Row rows[] = {
        { { 0.5f, 0.5f, 0.5f, 0.5f }, 1000.0, 0.0, 0.01 },  { { 1.0f, 0.5f, 0.5f, 0.5f }, 10.0, 12.0, 0.1 },
        { { 0.0f, 0.5f, 0.5f, 0.5f }, 10.0, -35.0, 0.3 },   { { 0.5f, 1.0f, 0.5f, 0.5f }, centre, 12.0, 0.05 },
        { { 0.5f, 0.0f, 0.5f, 0.5f }, centre, -31.5, 0.1 }, { { 0.5f, 1.0f, 1.0f, 0.5f }, 7005.0, 12.0, 0.05 },
        { { 0.5f, 0.5f, 0.5f, 1.0f }, 19500.0, 12.0, 0.2 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (gainDb (row.knobs, row.hz), row.db, row.tolerance) << row.hz << " Hz";
}

TEST (StormholdMaster, EveryEffectStaysFinite)
{
    MasterSection master;
    master.prepare (44100.0f);
    SoundParams s;
    s.eqOn = true;
    for (int k = 44; k <= 51; ++k)
        s.knobs[(size_t) k] = 0.9f;
    std::vector<float> l (4096), r (4096);
    for (int type = 0; type <= 17; ++type)
    {
        s.fxType = { type, 17 - type };
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) std::sin (0.01 * (double) i) * 2.0f;
        EXPECT_TRUE (master.process (s, l.data(), r.data(), nullptr, nullptr, (int) l.size(), 0.0, nullptr)) << type;
        EXPECT_TRUE (allFinite (l) && allFinite (r)) << type;
    }

    // A NaN sample: the block comes out finite and so do the next.
    l.assign (l.size(), 0.1f);
    l[10] = std::numeric_limits<float>::quiet_NaN();
    r = l;
    EXPECT_FALSE (master.process (s, l.data(), r.data(), nullptr, nullptr, (int) l.size(), 0.0, nullptr));
    EXPECT_TRUE (allFinite (l));
    l.assign (l.size(), 0.1f);
    r = l;
    EXPECT_TRUE (master.process (s, l.data(), r.data(), nullptr, nullptr, (int) l.size(), 0.0, nullptr));
    EXPECT_TRUE (allFinite (l));
}

TEST (StormholdEngine, NonFiniteSoundValuesAreDefaults)
{
    SoundParams s;
    s.knobs[(size_t) knob::oscBase + knob::oscPitch] = std::numeric_limits<float>::quiet_NaN();
    s.knobs[(size_t) knob::oscBase + knob::oscPosition] = std::numeric_limits<float>::infinity();
    s.tune = std::numeric_limits<float>::quiet_NaN();
    s.mods[9].slots[0] = { 16, std::numeric_limits<float>::quiet_NaN() };
    s.fltCut[0].x[2] = std::numeric_limits<float>::quiet_NaN();
    s.filterType[0] = 1;
    EngineRig poisoned (s), plain;
    poisoned.engine.noteOn (69, 100);
    plain.engine.noteOn (69, 100);
    plain.sound.filterType[0] = 1;
    const auto a = poisoned.render (4800), b = plain.render (4800);
    EXPECT_EQ (a.left, b.left);
}

// The six ladder types: ten octaves across the cutoff knob around 1052 Hz at
// its middle, and each type's mix of the input after the feedback and the
// four one-pole stages H = 1 / (1 + j tan(π f / rate) / tan(π fc / rate)),
// the loop closed at k = 4.21 (1 − (1 − r)²), times (1 + 0.504 k − 0.135 k²)
// and the type's gain.
TEST (StormholdFilters, LadderTypesMixTheirStagesAroundTheKnobsCutoff)
{
    const double rate = 48000.0;
    const struct
    {
        int type;
        double gain, c[5];
    } types[] = { { filtertype::lowpass4, 1.368, { 0, 0, 0, 0, 1 } },
                  { 2, 1.035, { 0, 0, 1, 0, 0 } },
                  { 3, 1.037, { 1, -4, 6, -4, 1 } },
                  { 4, 0.681, { 1, -2, 1, 0, 0 } },
                  { 5, 0.395, { 1, -4, 4, 0, 0 } },
                  { 6, 0.408, { 1, -4, 12, -16, 8 } } };
    for (const auto& t : types)
        for (float knob : { 0.4f, 0.5f, 0.65f })
            for (float resonance : { 0.0f, 0.5f })
            {
                const double k = 4.21 * (1.0 - (1.0 - resonance) * (1.0 - resonance));
                const double fc = std::pow (2.0, (knob - 0.5) * 10.0) * 1052.0;
                for (double hz : { fc / 3.0, fc, fc * 2.5 })
                {
                    SCOPED_TRACE (testing::Message() << "type " << t.type << ", knob " << knob << ", resonance "
                                                     << resonance << ", at " << hz << " Hz");
                    FilterState f;
                    f.sampleRate = (float) rate;
                    setFilter (f, t.type, knob, 0.0f, resonance);
                    const double amplitude = 0.02;
                    std::vector<float> out;
                    for (int i = 0; i < 24000; ++i)
                        out.push_back (processFilter (f, (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate))));
                    const std::complex<double> h =
                        1.0 / std::complex<double> (1.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * fc / rate));
                    std::complex<double> mix = 0.0, stage = 1.0;
                    for (double c : t.c)
                    {
                        mix += c * stage;
                        stage *= h;
                    }
                    const double expected =
                        std::abs (mix / (1.0 + k * h * h * h * h)) * (1.0 + 0.504 * k - 0.135 * k * k) * t.gain;
                    const std::vector<float> settled (out.begin() + 12000, out.end());
                    EXPECT_NEAR (toneAmplitude (settled, hz, rate) / amplitude, expected, 0.01 * expected + 1.0e-4);
                }
            }
}

// The band, notch and character types against their small-signal responses,
// built from the same sections: SVF sections H = 1 / (s² + k s + 1) with s =
// j tan(π f / rate) / g (low, band s H and high s² H), one-pole smoothers
// c / (1 − (1 − c) z⁻¹) and the Comb's line read with linear interpolation.
// The signal is small, so the soft clips pass it unchanged.
TEST (StormholdFilters, BandNotchAndCharacterTypesFollowTheirSmallSignalResponses)
{
    using C = std::complex<double>;
    const double rate = 48000.0;
    const double pi = M_PI;
    const auto zInverse = [&] (double hz, int n = 1) { return std::polar (1.0, -2.0 * pi * hz * n / rate); };
    struct Svf
    {
        C low, band, high;
    };
    const auto svf = [&] (double g, double q, double hz) {
        const double k = 1.0 / std::max (q, 0.02);
        const C s (0.0, std::tan (pi * hz / rate) / g);
        const C h = 1.0 / (s * s + k * s + 1.0);
        return Svf { h, s * h, s * s * h };
    };
    const auto tangent = [&] (double hz) { return std::tan (pi * std::clamp (hz, 5.0, 0.49 * rate) / rate); };
    const auto upperTangent = [&] (double hz) {
        const double e = std::max (hz, 5.0) * pi / rate;
        return e < 0.7854 ? std::tan (e) : e * 1.2732;
    };
    const auto smoother = [&] (double c, double hz) { return c / (1.0 - (1.0 - c) * zInverse (hz)); };
    const auto onePole = [&] (double fc, double hz) { return 1.0 / C (1.0, std::tan (pi * hz / rate) / tangent (fc)); };
    const auto cutoffHz = [] (double knob, double base) { return std::pow (2.0, (knob - 0.5) * 10.0) * base; };
    const auto bandQ = [] (double r) { return 1.0 / (2.0 * std::pow (1.0 - r, 2.08) + 0.042); };
    const auto lerp = [] (double x, std::vector<double> xs, std::vector<double> ys) {
        size_t i = 0;
        while (i + 2 < xs.size() && x > xs[i + 1])
            ++i;
        return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
    };

    // The bandpass level correction below a bandwidth of 0.1, in dB.
    const auto narrowBandDb = [&] (double bw, double r) {
        if (bw >= 0.1)
            return 0.0;
        const std::vector<double> columns { 0.0, 0.02, 0.05, 0.1 };
        const double row3 = lerp (bw, columns, { -5.0, -4.4, -0.5, 0.0 });
        const double row6 = lerp (bw, columns, { -9.8, -8.5, -1.2, 0.0 });
        const double row9 = lerp (bw, columns, { -19.5, -12.7, -2.0, 0.0 });
        if (r <= 0.3)
            return r * row3 / 0.3;
        if (r <= 0.6)
            return row3 + (row6 - row3) * (r - 0.3) / 0.3;
        return row6 + (row9 - row6) * (r - 0.6) / 0.3;
    };

    const auto response = [&] (int type, double knob, double bw, double r, double hz) -> C {
        switch (type)
        {
            case filtertype::bandpass:
            {
                const double fc = cutoffHz (knob, 1045.5), w = std::pow (2.0, 5.29 * bw), q = bandQ (r);
                const auto lower = svf (tangent (fc / w), q, hz), upper = svf (upperTangent (fc * w), q, hz);
                const double gain = (0.59 * std::pow (1.0 - r, 2.2) + 0.41) * std::pow (10.0, narrowBandDb (bw, r) / 20.0);
                return (lower.high + 0.5 / q * lower.band) * upper.low * gain;
            }
            case filtertype::bandreject:
            {
                const double fc = cutoffHz (knob, 1045.5), w = std::pow (2.0, std::max (5.29 * bw, 0.04)), q = bandQ (r);
                const auto lower = svf (tangent (fc / w), q, hz), upper = svf (upperTangent (fc * w), q, hz);
                return (lower.low + upper.high + 0.5 / q * upper.band) * 0.7;
            }
            case filtertype::scream:
            {
                const double fc = (1.0 - 0.025 * r) * cutoffHz (knob, 1045.5);
                const C low = svf (tangent (fc), 1.137 * r + 0.5, hz).low;
                const double feedback = 1.76 * (1.0 - std::pow (1.0 - r, 1.84));
                const C follower = smoother (1.0 - std::exp (-52.653095 * std::pow (2.0, 8.48 * bw) / rate), hz);
                const double drive = 0.8090615 * 1.236;
                // The low-pass output less what its one-pole follows is fed back a sample later.
                return (1.0 - 0.68 * r + 0.3 * r * r) * drive * low
                       / (1.0 - drive * feedback * zInverse (hz) * (1.0 - follower) * low);
            }
            case filtertype::daft:
            {
                double factor, k, baseGain, mix;
                if (r < 0.5)
                {
                    factor = std::pow (2.0, -1.166 * std::pow (r, 0.795));
                    k = 18.09 * r * r * r + 2.13 * r;
                    baseGain = (1.0 + 1.5 * r) * 1.517;
                    mix = 0.0;
                }
                else
                {
                    const std::vector<double> xs { 0.5, 0.6, 0.75, 0.9, 1.0 };
                    factor = lerp (r, xs, { 0.6279, 0.6508, 0.6993, 0.7281, 0.7327 });
                    k = lerp (r, xs, { 3.326, 4.387, 5.102, 5.164, 5.317 });
                    baseGain = lerp (r, xs, { 2.655, 2.257, 1.767, 1.471, 1.381 });
                    mix = lerp (r, xs, { 0.0, 0.071, -0.041, -0.126, -0.11 });
                }
                const double tilt = r <= 0.5 ? (2.743 * r * r - 1.64 * r) / 6.02
                                             : std::clamp ((0.6 - r) / 0.1, 0.0, 1.0) * -0.134 / 6.02;
                const C h = onePole (cutoffHz (knob, 1053.0) * factor, hz);
                return ((1.0 - mix) * h * h + mix * h * h * h) / (1.0 + k * h * h * h * h) * baseGain * std::pow (2.0, tilt);
            }
            case filtertype::comb:
            {
                const double fc = cutoffHz (knob, 1048.0);
                const double delay = rate / std::max (fc, 15.0);
                const int whole = (int) std::floor (delay);
                const double part = delay - whole;
                const C line = (1.0 - part) * zInverse (hz, whole) + part * zInverse (hz, whole + 1);
                const double feedback = 1.0 - 0.906 * std::pow (1.0 - r, 2.18) + 0.004 * std::pow (r, 20.0);
                const double c = bw < 0.5 ? 1.0 - std::exp (-2.0 * pi * std::min (0.45 * rate, fc * 0.706 * std::pow (2.0, 12.4 * bw)) / rate)
                                          : 1.0;
                return 1.0 / (1.0 - feedback * smoother (c, hz) * line);
            }
            case filtertype::acid:
            {
                const double k = 2.168 + 1.418 * r;
                const double t = std::tan (335.20795 / rate) / (1.0 + std::tan (335.20795 / rate));
                const C highPass = 1.0 - smoother (1.0 - std::exp (-1486.6017 / rate), hz);
                const C h = onePole (cutoffHz (knob, 1052.0), hz);
                const C h4 = h * h * h * h;
                // The loop subtracts the fourth stage less its own slow follower of a sample before.
                const C follower = zInverse (hz) * 2.0 * t / (1.0 - (1.0 - 2.0 * t) * zInverse (hz));
                return 2.471 * highPass * h4 / (1.0 + k * (1.0 - t) * h4 * (1.0 - follower));
            }
            default: return 0.0;
        }
    };

    const struct
    {
        int type;
        float knob, bandwidth, resonance;
    } cases[] = {
        { filtertype::bandpass, 0.5f, 0.3f, 0.0f },    { filtertype::bandpass, 0.45f, 0.6f, 0.7f },
        { filtertype::bandpass, 0.5f, 0.05f, 0.6f },   { filtertype::bandpass, 0.55f, 0.02f, 0.45f },
        { filtertype::bandreject, 0.5f, 0.3f, 0.0f },  { filtertype::bandreject, 0.55f, 0.1f, 0.6f },
        { filtertype::bandreject, 0.5f, 0.0f, 0.9f },  { filtertype::scream, 0.5f, 0.0f, 0.0f },
        { filtertype::scream, 0.45f, 0.5f, 0.3f },     { filtertype::scream, 0.6f, 0.2f, 0.15f },
        { filtertype::daft, 0.5f, 0.0f, 0.0f },        { filtertype::daft, 0.55f, 0.0f, 0.3f },
        { filtertype::daft, 0.5f, 0.0f, 0.55f },       { filtertype::acid, 0.5f, 0.0f, 0.0f },
        { filtertype::acid, 0.45f, 0.0f, 0.5f },       { filtertype::acid, 0.55f, 0.0f, 1.0f },
        // 1000 Hz: a line of 48 samples, its peaks at the multiples of 1 kHz.
        { filtertype::comb, 0.5f + (float) (std::log2 (1000.0 / 1048.0) / 10.0), 0.6f, 0.5f },
        { filtertype::comb, 0.5f + (float) (std::log2 (1000.0 / 1048.0) / 10.0), 0.2f, 0.8f },
        { filtertype::comb, 0.52f, 0.6f, 0.0f },
    };
    std::vector<float> line ((size_t) (rate * 0.06 + 8));
    for (const auto& c : cases)
    {
        const double base = c.type == filtertype::comb ? 1048.0 : c.type == filtertype::daft ? 1053.0 : 1045.5;
        const double fc = cutoffHz (c.knob, base);
        std::vector<double> tones { fc / 3.0, fc / 1.5, fc, fc * 1.5, fc * 2.5 };
        if (c.type == filtertype::comb)
            tones = { 500.0, 1000.0, 1250.0, 1500.0, 2000.0, 3000.0 };
        for (double tone : tones)
        {
            // A whole number of cycles in the measured quarter second.
            const double hz = 4.0 * std::round (tone / 4.0);
            SCOPED_TRACE (testing::Message() << "type " << c.type << ", knob " << c.knob << ", bandwidth " << c.bandwidth
                                             << ", resonance " << c.resonance << ", at " << hz << " Hz");
            FilterState f;
            f.sampleRate = (float) rate;
            f.combLine = line.data();
            f.combLength = (int) line.size();
            setFilter (f, c.type, c.knob, c.bandwidth, c.resonance);
            const double amplitude = 0.001;
            std::vector<float> out;
            for (int i = 0; i < 24000; ++i)
                out.push_back (processFilter (f, (float) (amplitude * std::sin (2.0 * pi * hz * i / rate))));
            const double expected = std::abs (response (c.type, c.knob, c.bandwidth, c.resonance, hz));
            EXPECT_NEAR (toneAmplitude (out, hz, rate, 12000) / amplitude, expected, 0.01 * expected + 1.0e-3);
        }
    }
}

// The noise draws a value every 1 / r samples, r = 2^((Color − 1) × 6), and
// joins them with straight lines: its spectrum falls as sinc⁴ with nulls at
// the multiples of r × rate. Its routing feeds min(2r, 1) into filter 1 and
// min(2(1 − r), 1) into filter 2, which (both off, parallel, mixed at the
// middle) reach the output at 0.707 each.
TEST (StormholdEngine, NoiseColourSetsItsDrawRateAndItsRoutingSplitsIt)
{
    const auto noiseOnly = [] (float colour, float routing) {
        SoundParams s;
        s.knobs[(size_t) (knob::oscBase + knob::oscAmp)] = 0.0f;
        s.knobs[(size_t) knob::noiseAmp] = 1.0f;
        s.knobs[(size_t) knob::noiseColor] = colour;
        s.knobs[(size_t) knob::noiseRouting] = routing;
        EngineRig rig (s);
        rig.engine.noteOn (60, 127);
        return rig.render (96000).left;
    };
    // Mean power over a band of frequencies, in dB.
    const auto bandDb = [] (const brimvale::test::WindowedSpectrum& spectrum, double centre) {
        double power = 0.0;
        int n = 0;
        for (double f = centre - 100.0; f <= centre + 100.0; f += 5.0, ++n)
            power += std::pow (10.0, spectrum.level (f) / 10.0);
        return 10.0 * std::log10 (power / n);
    };
    const struct
    {
        float colour;
        double null, passBand;
    } colours[] = { { 0.5f, 0.125 * rate, 1500.0 }, { 0.75f, std::pow (2.0, -1.5) * rate, 4000.0 } };
    for (const auto& c : colours)
    {
        const auto out = noiseOnly (c.colour, 0.5f);
        ASSERT_TRUE (allFinite (out));
        const brimvale::test::WindowedSpectrum spectrum (out, rate, 4800, out.size());
        EXPECT_LT (bandDb (spectrum, c.null), bandDb (spectrum, c.passBand) - 30.0) << "colour " << c.colour;
    }
    {
        // At full colour a value is drawn nearly every sample: flat to 15 kHz
        // within the 3 dB its straight lines take there.
        const auto out = noiseOnly (1.0f, 0.5f);
        const brimvale::test::WindowedSpectrum spectrum (out, rate, 4800, out.size());
        EXPECT_NEAR (bandDb (spectrum, 15000.0) - bandDb (spectrum, 1000.0), -3.0, 1.5);
    }

    // The same noise at each routing: the output scales sample by sample.
    const auto middle = noiseOnly (0.9f, 0.5f);
    for (float routing : { 0.0f, 0.25f, 0.75f, 1.0f })
    {
        const auto out = noiseOnly (0.9f, routing);
        const double expected = (std::min (2.0 * routing, 1.0) + std::min (2.0 * (1.0 - routing), 1.0)) / 2.0;
        double worst = 0.0;
        for (size_t i = 4800; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - expected * middle[i]));
        EXPECT_LT (worst, 1.0e-5) << "routing " << routing;
        EXPECT_GT (peakOf (out, 4800), 0.05f);
    }
}

namespace
{
// The voice's noise alone (full colour, no oscillator) into filter 1.
SoundParams noiseIntoFilter1 (int type, float cutoff, float resonance)
{
    SoundParams s;
    s.knobs[(size_t) (knob::oscBase + knob::oscAmp)] = 0.0f;
    s.knobs[(size_t) knob::noiseAmp] = 1.0f;
    s.knobs[(size_t) knob::noiseColor] = 1.0f;
    s.knobs[(size_t) knob::noiseRouting] = 1.0f; // filter 1 only
    s.filterType[0] = type;
    s.knobs[(size_t) knob::filter1Cutoff] = cutoff;
    s.knobs[(size_t) (knob::filter1Cutoff + 2)] = resonance;
    return s;
}

std::vector<float> playNote (const SoundParams& s, int note, int samples)
{
    EngineRig rig (s);
    rig.engine.noteOn (note, 127);
    return rig.render (samples).left;
}

// Mean power over a third of an octave around `centre`, in dB.
double thirdOctaveDb (const brimvale::test::WindowedSpectrum& spectrum, double centre)
{
    double power = 0.0;
    int n = 0;
    for (double f = centre * std::pow (2.0, -1.0 / 6.0); f <= centre * std::pow (2.0, 1.0 / 6.0); f *= 1.005, ++n)
        power += std::pow (10.0, spectrum.level (f) / 10.0);
    return 10.0 * std::log10 (power / n);
}
} // namespace

// Key tracking 1 adds (P − 60) / 120 to the cutoff knob: with the identity
// curve the cutoff follows the note an octave per octave around key 60;
// tracking 0 holds it. A resonant Lowpass 4 on the noise peaks there.
TEST (StormholdFilters, TheCutoffFollowsTheKeyByItsTracking)
{
    for (const int tracking : { 1, 0 })
        for (const int note : { 48, 60, 72 })
        {
            SCOPED_TRACE (testing::Message() << "tracking " << tracking << ", note " << note);
            auto s = noiseIntoFilter1 (filtertype::lowpass4, 0.5f, 0.9f);
            s.filterKeytrack[0] = tracking;
            // Quiet, so that the loop's clip leaves the resonance alone.
            s.knobs[(size_t) knob::noiseAmp] = 0.2f;
            const auto out = playNote (s, note, 48000);
            ASSERT_TRUE (allFinite (out));
            const brimvale::test::WindowedSpectrum spectrum (out, rate, 9600, out.size());
            const double expected = 1052.0 * (tracking == 1 ? std::pow (2.0, (note - 60) / 12.0) : 1.0);
            double peakHz = 0.0, peakPower = 0.0;
            for (double f = expected / 1.3; f < expected * 1.3; f *= 1.005)
            {
                // Power over ±2 %, which the peak's own width exceeds.
                double power = 0.0;
                for (double g = f * 0.98; g <= f * 1.02; g *= 1.005)
                    power += std::pow (10.0, spectrum.level (g) / 10.0);
                if (power > peakPower)
                    peakPower = power, peakHz = f;
            }
            EXPECT_NEAR (std::log2 (peakHz / expected), 0.0, 0.02) << "peak at " << peakHz << " Hz";
        }
}

// The modulation oscillator's filter FM sweeps the cutoff of the filter it
// names by up to knob² × 7470 Hz, but only on the ladder types (1..6), Daft
// and Acid, and only with the modulation oscillator on: a low Lowpass 4 lets
// far more of the noise through above its cutoff, a Bandpass, Scream or Comb
// plays exactly as without.
TEST (StormholdFilters, FilterFmSweepsOnlyTheTypesThatTakeIt)
{
    const auto withFm = [] (SoundParams s, float fm, bool modOscOn = true) {
        s.knobs[(size_t) knob::modOscFilterFm] = fm;
        s.filterFmTarget = 1;
        s.modOscOn = modOscOn;
        return playNote (s, 60, 24000);
    };
    const struct
    {
        int type;
        bool sweeps;
    } types[] = { { filtertype::lowpass4, true }, { filtertype::highpass2, true }, { filtertype::daft, true },
                  { filtertype::acid, true },     { filtertype::bandpass, false }, { filtertype::bandreject, false },
                  { filtertype::scream, false },  { filtertype::comb, false } };
    for (const auto& t : types)
    {
        SCOPED_TRACE (testing::Message() << "type " << t.type);
        const auto s = noiseIntoFilter1 (t.type, 0.2f, 0.3f);
        const auto still = withFm (s, 0.0f), swept = withFm (s, 0.7f);
        EXPECT_EQ (withFm (s, 0.7f, false), still) << "the modulation oscillator switched off";
        if (! t.sweeps)
        {
            EXPECT_EQ (swept, still);
            continue;
        }
        EXPECT_NE (swept, still);
    }
    // The swept low-pass (131 Hz, moved by up to 3660 Hz) opens to the band above.
    const auto s = noiseIntoFilter1 (filtertype::lowpass4, 0.2f, 0.0f);
    const auto still = withFm (s, 0.0f), swept = withFm (s, 0.7f);
    const brimvale::test::WindowedSpectrum a (still, rate, 4800, still.size()), b (swept, rate, 4800, swept.size());
    EXPECT_GT (thirdOctaveDb (b, 2000.0) - thirdOctaveDb (a, 2000.0), 20.0);
}
