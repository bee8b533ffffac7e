// Dholari's drum model, bols, bell filters, widener, stroke queue and
// saturation, and the processor that plays them from keys, wheels and pads.

#include "SignalTestSupport.h"
#include "hosted/dholari/DholariDrum.h"
#include "hosted/dholari/DholariProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace brvl_dholari;

namespace
{
DrumModel preparedDrum (int drum, float tuning = 0.0f, float syahi = 0.75f, float size = 1.0f)
{
    DrumModel model;
    model.prepare (48000.0, drum);
    model.setParameters (tuning, syahi, size, 0.4f, 0.5f, 1.0f, 1.0f);
    model.updateCoefficients();
    return model;
}

void setPlain (DholariAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plain (DholariAudioProcessor& p, const char* id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

void runBlocks (DholariAudioProcessor& p, int blocks, int size = 32, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, size);
    for (int b = 0; b < blocks; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
    }
}
} // namespace

TEST (DholariDrum, ModeTableFollowsTuningSyahiAndSize)
{
    struct Case
    {
        const char* what;
        int drum;
        float tuning, syahi, size;
        float first, second, third; // Hz
    };
    const Case cases[] = {
        { "dayan, syahi 1: harmonic", dayanDrum, 0.0f, 1.0f, 1.0f, 320.0f, 640.0f, 320.0f * 2.9135f },
        { "dayan, syahi 0: membrane", dayanDrum, 0.0f, 0.0f, 1.0f, 320.0f, 320.0f * 1.593f, 320.0f * 2.135f },
        { "dayan, tuning +12 doubles", dayanDrum, 12.0f, 1.0f, 1.0f, 640.0f, 1280.0f, 640.0f * 2.9135f },
        { "dayan, size 1.6 divides", dayanDrum, 0.0f, 1.0f, 1.6f, 200.0f, 400.0f, 200.0f * 2.9135f },
        { "bayan, syahi 0", bayanDrum, 0.0f, 0.0f, 1.0f, 92.0f, 92.0f * 1.593f, 92.0f * 2.135f },
        { "bayan, syahi 1 pulls 65 %", bayanDrum, 0.0f, 1.0f, 1.0f, 92.0f, 92.0f * (1.593f + 0.407f * 0.65f),
          92.0f * (2.135f + 0.865f * 0.65f * 0.9f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto model = preparedDrum (c.drum, c.tuning, c.syahi, c.size);
        EXPECT_EQ (model.getActiveModes(), c.drum == bayanDrum ? 20 : 30);
        EXPECT_NEAR (model.getModeFrequency (0), c.first, 1e-3f * c.first);
        EXPECT_NEAR (model.getModeFrequency (1), c.second, 1e-3f * c.second);
        EXPECT_NEAR (model.getModeFrequency (2), c.third, 1e-3f * c.third);
        for (int i = 0; i < model.getActiveModes(); ++i)
            EXPECT_GE (model.getModeDecay (i), 0.03f);
    }
    // The bayan's four lowest modes are lifted 1.6 times over the 0.74^i fall.
    const auto bayan = preparedDrum (bayanDrum);
    EXPECT_NEAR (bayan.getModeGain (3) / bayan.getModeGain (4), 1.6f / 0.74f * (1.0f + 0.025f * 3) / (1.0f + 0.025f * 4),
                 1e-4f);
}

TEST (DholariDrum, BolsGiveTheirStrokesInOrder)
{
    struct Case
    {
        int bol;
        const char* drums;   // one letter per stroke: b bayan, d dayan
        float delays[4];     // ms
        float velocities[4]; // times v
    };
    const Case cases[] = {
        { 0, "d", { 0 }, { 1 } },         { 2, "d", { 0 }, { 1 } },
        { 6, "b", { 0 }, { 1 } },         { 7, "b", { 0 }, { 1 } },
        { 8, "bd", { 0, 0 }, { 1, 1 } },  { 9, "bd", { 0, 0 }, { 1, 1 } },
        { 10, "bdb", { 0, 0, 90 }, { 1, 1, 0.9f } },
        { 11, "ddbd", { 0, 55, 110, 165 }, { 1, 0.85f, 0.9f, 0.8f } },
        { -1, "", {}, {} },               { 12, "", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bol);
        const auto strokes = strokesForBol (c.bol, 0.5f);
        ASSERT_EQ (strokes.count, (int) std::strlen (c.drums));
        for (int k = 0; k < strokes.count; ++k)
        {
            const auto& s = strokes.strokes[(size_t) k];
            EXPECT_EQ (s.drum, c.drums[k] == 'b' ? bayanDrum : dayanDrum) << k;
            EXPECT_EQ (s.delayMs, c.delays[k]) << k;
            EXPECT_NEAR (s.velocity, 0.5f * c.velocities[k], 1e-6f) << k;
            EXPECT_EQ (s.bend, 0.0f);
        }
    }
    // Ge and Ghe are one stroke; Dha is Ge then Ta.
    const auto ge = strokesForBol (6, 1.0f).strokes[0], ghe = strokesForBol (7, 1.0f).strokes[0];
    EXPECT_EQ (std::memcmp (&ge, &ghe, sizeof (Stroke)), 0);
    const auto dha = strokesForBol (8, 1.0f), ta = strokesForBol (1, 1.0f);
    EXPECT_EQ (std::memcmp (&dha.strokes[1], &ta.strokes[0], sizeof (Stroke)), 0);
    EXPECT_EQ (delaySamples (90.0f, 48000.0), 4320);
}

// Every field of every stroke of the twelve bols, as the bol table gives
// them: position, velocity factor, hardness, duration, brightness, mute,
// decay scale and delay.
TEST (DholariDrum, EveryBolHoldsItsTableValues)
{
    struct Row
    {
        int drum;
        float position, velocity, hardness, durationMs, brightness, mute, decayScale, delayMs;
    };
    const Row na { dayanDrum, 0.92f, 1, 0.7f, 4.0f, 0.7f, 0.6f, 0.5f, 0 }, ta { dayanDrum, 0.8f, 1, 0.8f, 3.5f, 0.8f, 0.2f, 0.8f, 0 },
        tin { dayanDrum, 0.55f, 1, 0.6f, 5.0f, 0.5f, 0.15f, 1.1f, 0 }, tun { dayanDrum, 0.05f, 1, 0.5f, 6.0f, 0.3f, 0, 1.4f, 0 },
        te { dayanDrum, 0.45f, 1, 0.9f, 2.5f, 0.9f, 0.9f, 0.18f, 0 }, ti { dayanDrum, 0.35f, 1, 0.85f, 2.5f, 0.85f, 0.85f, 0.2f, 0 },
        ge { bayanDrum, 0.3f, 1, 0.5f, 7.0f, 0.3f, 0, 1.3f, 0 };
    Row geLate = ge;
    geLate.velocity = 0.9f;
    geLate.delayMs = 90;
    const std::vector<std::vector<Row>> bols = {
        { na }, { ta }, { tin }, { tun }, { te }, { ti }, { ge }, { ge }, { ge, ta }, { ge, tin }, { ge, ta, geLate },
        { { dayanDrum, 0.4f, 1, 0.85f, 2.2f, 0.85f, 0.8f, 0.2f, 0 },
          { dayanDrum, 0.85f, 0.85f, 0.8f, 2.5f, 0.8f, 0.3f, 0.6f, 55 },
          { bayanDrum, 0.3f, 0.9f, 0.5f, 6.0f, 0.3f, 0, 1.2f, 110 },
          { dayanDrum, 0.8f, 0.8f, 0.8f, 2.8f, 0.8f, 0.3f, 0.7f, 165 } },
    };
    for (int bol = 0; bol < 12; ++bol)
    {
        SCOPED_TRACE ("bol " + juce::String (bol));
        const auto strokes = strokesForBol (bol, 0.6f);
        ASSERT_EQ (strokes.count, (int) bols[(size_t) bol].size());
        for (int k = 0; k < strokes.count; ++k)
        {
            const auto& s = strokes.strokes[(size_t) k];
            const auto& want = bols[(size_t) bol][(size_t) k];
            EXPECT_EQ (s.drum, want.drum) << k;
            EXPECT_FLOAT_EQ (s.position, want.position) << k;
            EXPECT_FLOAT_EQ (s.velocity, 0.6f * want.velocity) << k;
            EXPECT_FLOAT_EQ (s.hardness, want.hardness) << k;
            EXPECT_FLOAT_EQ (s.durationMs, want.durationMs) << k;
            EXPECT_FLOAT_EQ (s.brightness, want.brightness) << k;
            EXPECT_FLOAT_EQ (s.mute, want.mute) << k;
            EXPECT_FLOAT_EQ (s.decayScale, want.decayScale) << k;
            EXPECT_FLOAT_EQ (s.delayMs, want.delayMs) << k;
            EXPECT_EQ (s.bend, 0.0f) << k;
        }
    }
}

// A strike weights mode i by (|cos(i p 1.9)| x 0.65 + 0.35) x (1 + 0.04 i v),
// held to 0..4, with p the strike point and v the stroke's brightness - 0.5
// plus the offset (no randomness here).
TEST (DholariDrum, StrikeWeightsFollowTheStrikePointAndTheBrightnessTilt)
{
    struct Case
    {
        int bol;
        float offset;
        float weights[5]; // modes 0, 1, 5, 13, 29
    };
    const Case cases[] = {
        { 0, 0.0f, { 1.0f, 0.468297f, 0.887602f, 0.91977f, 1.160258f } },
        { 0, 0.2f, { 1.0f, 0.472014f, 0.921741f, 1.006415f, 1.378748f } },
        { 0, -0.4f, { 1.0f, 0.460864f, 0.819325f, 0.74648f, 0.723278f } },
        { 2, 0.0f, { 1.0f, 0.676236f, 0.668795f, 0.690947f, 0.63849f } },
        { 2, -0.4f, { 1.0f, 0.665416f, 0.615292f, 0.54723f, 0.342231f } },
        { 3, 0.0f, { 1.0f, 0.989093f, 0.890919f, 0.505513f, 0.731159f } },
        { 3, 0.2f, { 1.0f, 0.997069f, 0.92804f, 0.564189f, 0.952029f } },
    };
    const int modes[] = { 0, 1, 5, 13, 29 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bol " + juce::String (c.bol) + ", offset " + juce::String (c.offset));
        auto model = preparedDrum (dayanDrum);
        juce::Random random (3);
        model.strike (strokesForBol (c.bol, 1.0f).strokes[0], c.offset, 1.0f, random, 0.0f);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (model.getStrikeWeight (modes[k]), c.weights[k], 2.0e-5f) << "mode " << modes[k];
    }
}

// The burst: L samples of noise, each w x c x (0.5 + 0.8 h) x level with the
// Hann window w = 0.5 - 0.5 cos(2 pi j / L), c = the one-pole low-passed
// noise plus h of what the low-pass took, the noise 2u - 1 drawn per sample
// after the strike's four draws. An input of exactly minus that burst leaves
// every mode at rest.
TEST (DholariDrum, TheBurstIsHannWindowedColouredNoise)
{
    const auto tin = strokesForBol (2, 1.0f).strokes[0];
    const auto run = [&] (bool cancel) {
        auto model = preparedDrum (dayanDrum);
        juce::Random random (5), same (5);
        model.strike (tin, 0.0f, 1.0f, random, 0.0f);
        const int length = model.getExcitationLength();
        EXPECT_EQ (length, (int) ((1.0f - 0.3f * 0.6f) * 5.0f * 0.001f * 48000.0f));
        for (int i = 0; i < 4; ++i)
            same.nextFloat();
        float lowpass = 0.0f, peak = 0.0f;
        for (int j = 0; j < length + 200; ++j)
        {
            float input = 0.0f;
            if (j < length)
            {
                const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) length);
                const float x = 2.0f * same.nextFloat() - 1.0f;
                lowpass += (x - lowpass) * 0.25f;
                const float c = lowpass + 0.6f * (x - lowpass);
                input = cancel ? -(1.0f * w * c * (0.5f + 0.8f * 0.6f)) : 0.0f;
            }
            peak = std::max (peak, std::abs (model.process (input, 0.0f, 0.5f, 0.4f, random)));
        }
        return peak;
    };
    const float struck = run (false), cancelled = run (true);
    EXPECT_GT (struck, 1.0e-3f);
    EXPECT_LT (cancelled, 1.0e-5f * struck);
}

// Tension chirp: before each sample's modes the pitch target becomes
// 2^(bend / 12) x (1 + Tension x the envelope), the envelope following the
// output's size by 0.002 of the distance a sample.
TEST (DholariDrum, TensionRaisesThePitchTargetWithTheRinging)
{
    for (const float bend : { 0.0f, 5.0f })
        for (const float tension : { 0.0f, 0.25f, 1.0f })
        {
            SCOPED_TRACE ("bend " + juce::String (bend) + ", tension " + juce::String (tension));
            auto model = preparedDrum (dayanDrum);
            model.bendTarget = bend;
            for (int i = 0; i < 200; ++i)
                model.updateCoefficients();
            ASSERT_NEAR (model.getBend(), bend, 1.0e-4f);
            juce::Random random (9);
            model.strike (strokesForBol (3, 1.0f).strokes[0], 0.0f, 1.0f, random, 0.0f);
            model.bendTarget = bend;
            float envelope = 0.0f, loudest = 0.0f;
            for (int n = 0; n < 4800; ++n)
            {
                const float before = envelope;
                const float y = model.process (0.0f, tension, 0.5f, 0.4f, random);
                envelope += (std::abs (y) - envelope) * 0.002f;
                loudest = std::max (loudest, before);
                if (n % 97 == 0)
                    ASSERT_NEAR (model.getPitchFactorTarget(), std::exp2 (model.getBend() / 12.0f) * (1.0f + tension * before),
                                 1.0e-5f) << n;
            }
            EXPECT_GT (loudest, 0.01f) << "the drum rang";
        }
}

TEST (DholariDrum, StrikeRingsDampsAndStaysInRange)
{
    juce::Random random (7);
    DrumModel untouched;
    EXPECT_EQ (untouched.process (1.0f, 0.25f, 0.5f, 0.4f, random), 0.0f); // no modes before prepare

    auto model = preparedDrum (dayanDrum);
    auto tin = strokesForBol (2, 1.0f).strokes[0];
    model.strike (tin, 0.0f, 1.0f, random, 0.0f);
    EXPECT_EQ (model.getExcitationLength(), (int) ((1.0 - 0.3 * 0.6) * 5.0 * 0.001 * 48000.0));
    EXPECT_NEAR (model.getDecayFactorTarget(), 1.1f, 1e-6f);
    float peak = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        if (i % 17 == 0)
            model.updateCoefficients();
        const float y = model.process (0.0f, 0.25f, 0.5f, 0.4f, random);
        ASSERT_TRUE (std::isfinite (y));
        peak = std::max (peak, std::abs (y));
    }
    EXPECT_GT (peak, 0.01f);

    // Mute 1 keeps 40 % of every mode; mute 0 leaves them.
    std::vector<float> before;
    for (int i = 0; i < model.getActiveModes(); ++i)
        before.push_back (model.getModeState (i));
    auto muted = tin;
    muted.mute = 1.0f;
    model.strike (muted, 0.0f, 1.0f, random, 0.0f);
    for (int i = 0; i < model.getActiveModes(); ++i)
        EXPECT_NEAR (model.getModeState (i), 0.4f * before[(size_t) i], 1e-7f);
    muted.mute = 0.0f;
    model.strike (muted, 0.0f, 1.0f, random, 0.0f);
    EXPECT_NEAR (model.getModeState (0), 0.4f * before[0], 1e-7f);

    // A one-sample burst adds nothing; wild values keep the burst and the
    // weights bounded.
    auto fresh = preparedDrum (dayanDrum);
    auto click = tin;
    click.durationMs = 0.001f;
    fresh.strike (click, 0.0f, 1.0f, random, 0.0f);
    EXPECT_EQ (fresh.getExcitationLength(), 1);
    EXPECT_EQ (fresh.process (0.0f, 0.25f, 0.5f, 0.4f, random), 0.0f);
    auto wild = tin;
    wild.durationMs = 1e30f;
    wild.hardness = 9.0f;
    wild.decayScale = 100.0f;
    fresh.strike (wild, 50.0f, 2.0f, random, 1.0f);
    EXPECT_LE (fresh.getExcitationLength(), 48000);
    EXPECT_EQ (fresh.getExcitationHardness(), 1.0f);
    EXPECT_EQ (fresh.getDecayFactorTarget(), 3.0f);
    for (int i = 0; i < fresh.getActiveModes(); ++i)
        EXPECT_LE (fresh.getStrikeWeight (i), 4.0f);
}

// A struck drum's two lowest modes ring down 60 dB in their decay times:
// m x H^r x E seconds (r = -0.7 (Damping + 0.6); m and E of the drum, its
// Syahi, Sustain and Decay), times the stroke's decay scale.
TEST (DholariDrum, TheLowestModesRingDownInTheirDecayTimes)
{
    struct Case
    {
        int drum, bol;
        float syahi, damping, sustain, decay;
    };
    const Case cases[] = {
        { dayanDrum, 2, 0.75f, 0.4f, 1.0f, 1.0f },  { dayanDrum, 3, 0.2f, 0.0f, 0.6f, 1.5f },
        { dayanDrum, 2, 1.0f, 1.0f, 1.0f, 0.5f },   { bayanDrum, 6, 0.75f, 0.4f, 1.0f, 1.0f },
        { bayanDrum, 6, 0.3f, 0.8f, 0.5f, 0.8f },
    };
    constexpr double rate = 48000.0;
    const float ratios[] = { 1.0f, 1.593f };
    for (const auto& c : cases)
    {
        DrumModel model;
        model.prepare (rate, c.drum);
        model.setParameters (0.0f, c.syahi, 1.0f, c.damping, 0.5f, c.sustain, c.decay);
        model.updateCoefficients();
        juce::Random random (5);
        const auto stroke = strokesForBol (c.bol, 1.0f).strokes[0];
        model.strike (stroke, 0.0f, 1.0f, random, 0.0f);
        std::vector<float> out (48000 * 2);
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (i % 32 == 0)
                model.updateCoefficients();
            out[i] = model.process (0.0f, 0.0f, 0.5f, 0.4f, random);
        }
        const bool dayan = c.drum == dayanDrum;
        const double base = dayan ? 320.0 : 92.0, pull = dayan ? c.syahi : 0.65 * c.syahi;
        const double e = (dayan ? 0.95 : 1.75) * c.sustain * c.decay, f = 1.0 + (dayan ? 0.8 : 0.6) * c.syahi;
        for (int mode = 0; mode < 2; ++mode)
        {
            const double h = ratios[mode] + ((mode + 1) - ratios[mode]) * pull; // syahi weight 1 for both
            const double seconds = std::max (f * std::pow (h, -0.7 * (c.damping + 0.6)) * e, 0.03) * stroke.decayScale;
            // Through a Hann window, so the other modes do not leak in.
            const auto level = [&] (double at) {
                std::complex<double> sum;
                const auto from = (size_t) (at * rate), n = (size_t) (0.25 * rate);
                for (size_t i = 0; i < n; ++i)
                    sum += (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) n))
                           * (double) out[from + i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * h * base * (double) i / rate);
                return std::abs (sum);
            };
            const double span = std::min (0.6, 0.5 * seconds); // at most 30 dB down
            const double dropDb = brimvale::test::toDb (level (0.1 + span) / level (0.1));
            EXPECT_NEAR (dropDb, -60.0 * span / seconds, 0.5)
                << (dayan ? "dayan" : "bayan") << " bol " << c.bol << " mode " << mode << ": " << seconds << " s";
        }
    }
}

// The modes' sum passes the two body bells and the air bell, and the drum
// adds half of each: out = sum + 0.5 Body Res (B1 + B2) + 0.5 Air Res A of
// that sum, the bells at their drum's frequencies over f0, Q and gain. A
// mode rings as a tone falling 60 dB in its decay time, so at its frequency
// the drum sounds 1 + 0.5 Body Res (B1 + B2) + 0.5 Air Res A, the bells taken
// at that falling tone, times what the modes alone give.
TEST (DholariDrum, BodyAndAirBellsColourTheModesAtTheirDrumsFrequencies)
{
    struct Bell
    {
        double ratio, q, db;
    };
    struct Case
    {
        int drum, bol;
        double f0;
        Bell body1, body2, air;
        double modeRatios[2]; // two of the low modes, with Syahi 1
        double lowDecay, decayScale; // F x E seconds (Damping 0.4), the stroke's decay scale
    };
    const Case cases[] = {
        { dayanDrum, 2, 320.0, { 0.5, 4.0, 4.0 }, { 2.7, 6.0, 3.0 }, { 1.3, 3.0, 2.5 }, { 1.0, 2.135 + 0.865 * 0.9 },
          1.8 * 0.95, 1.1 },
        { bayanDrum, 6, 92.0, { 0.8, 3.0, 5.0 }, { 1.9, 5.0, 3.5 }, { 0.6, 2.5, 4.0 }, { 1.0, 1.593 + 0.407 * 0.65 },
          1.6 * 1.75, 1.3 },
    };
    constexpr double rate = 48000.0;
    const auto ring = [&] (const Case& c, float bodyRes, float airRes) {
        auto model = preparedDrum (c.drum, 0.0f, 1.0f, 1.0f);
        juce::Random random (11);
        model.strike (strokesForBol (c.bol, 1.0f).strokes[0], 0.0f, 1.0f, random, 0.0f);
        std::vector<float> out (31200);
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (i % 17 == 0)
                model.updateCoefficients();
            out[i] = model.process (0.0f, 0.0f, bodyRes, airRes, random);
        }
        return out;
    };
    // Under a Hann window from 0.15 s, when the burst and the bells' own
    // onset have died away.
    const auto at = [&] (const std::vector<float>& x, double hz) {
        std::complex<double> sum;
        const size_t from = 7200, n = x.size() - from;
        for (size_t i = 0; i < n; ++i)
            sum += (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) n))
                   * (double) x[from + i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / rate);
        return sum;
    };
    for (const auto& c : cases)
    {
        const auto modesAlone = ring (c, 0.0f, 0.0f);
        // The cookbook bell at z = r e^(i w): the tone of frequency w falling by r a sample.
        const auto bell = [&] (const Bell& b, double hz, double r) {
            const double A = std::pow (10.0, b.db / 40.0), w = juce::MathConstants<double>::twoPi * b.ratio * c.f0 / rate;
            const double alpha = std::sin (w) / (2.0 * b.q), cw = std::cos (w);
            const auto z1 = std::polar (1.0 / r, -juce::MathConstants<double>::twoPi * hz / rate), z2 = z1 * z1;
            return (1.0 + alpha * A - 2.0 * cw * z1 + (1.0 - alpha * A) * z2)
                   / (1.0 + alpha / A - 2.0 * cw * z1 + (1.0 - alpha / A) * z2);
        };
        for (const auto& [bodyRes, airRes] : { std::pair { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 0.5f, 0.8f } })
        {
            const auto coloured = ring (c, bodyRes, airRes);
            for (const double ratio : c.modeRatios)
            {
                const double hz = ratio * c.f0;
                const double seconds = c.lowDecay * std::pow (ratio, -0.7) * c.decayScale;
                const double r = std::exp (-6.90776 / (seconds * rate));
                const auto expected = 1.0 + 0.5 * (double) bodyRes * (bell (c.body1, hz, r) + bell (c.body2, hz, r))
                                      + 0.5 * (double) airRes * bell (c.air, hz, r);
                const auto measured = at (coloured, hz) / at (modesAlone, hz);
                EXPECT_LT (std::abs (measured - expected), 1.0e-3 * std::abs (expected))
                    << (c.drum == dayanDrum ? "dayan" : "bayan") << " at " << hz << " Hz, body " << bodyRes << ", air "
                    << airRes << ": " << measured << " against " << expected;
            }
        }
    }
}

// Randomness R moves each strike by four draws, in this order: a scale s =
// 1 + 0.15 R (u1 - 0.5) of the level and the burst's length, the point by
// 0.08 R (u2 - 0.5), the hardness by 0.12 R (u3 - 0.5) and the decay by
// 1 + 0.15 R (u4 - 0.5).
TEST (DholariDrum, RandomnessMovesEachStrikeByFourDrawsInOrder)
{
    const auto tin = strokesForBol (2, 0.8f).strokes[0]; // point 0.55, hardness 0.6, 5 ms, decay 1.1
    for (const float randomness : { 0.35f, 1.0f })
        for (const int seed : { 1, 2, 3, 4, 5, 6 })
        {
            SCOPED_TRACE ("randomness " + juce::String (randomness) + ", seed " + juce::String (seed));
            auto model = preparedDrum (dayanDrum);
            juce::Random random (seed), draws (seed);
            model.strike (tin, 0.1f, 1.5f, random, randomness);
            const double u1 = draws.nextFloat(), u2 = draws.nextFloat(), u3 = draws.nextFloat(),
                         u4 = draws.nextFloat();
            const double s = 1.0 + 0.15 * randomness * (u1 - 0.5);
            const double p = juce::jlimit (0.0, 1.0, 0.55 + 0.08 * randomness * (u2 - 0.5));
            const double h = juce::jlimit (0.0, 1.0, 0.6 + 0.12 * randomness * (u3 - 0.5));
            const double d = 1.0 + 0.15 * randomness * (u4 - 0.5);
            EXPECT_NEAR (model.getExcitationLevel(), s * 0.8, 1.0e-6);
            EXPECT_NEAR (model.getExcitationHardness(), h, 1.0e-6);
            EXPECT_NEAR (model.getDecayFactorTarget(), d * 1.1, 1.0e-6);
            EXPECT_NEAR (model.getExcitationLength(), (1.0 - 0.3 * h) * 1.5 * 5.0 * s * 0.001 * 48000.0, 1.0);
            const double v = 0.5 - 0.5 + 0.1;
            for (const int i : { 3, 7, 13 })
                EXPECT_NEAR (model.getStrikeWeight (i),
                             (std::abs (std::cos (i * p * 1.9)) * 0.65 + 0.35) * (1.0 + 0.04 * i * v), 2.0e-5)
                    << "mode " << i;
        }
}

// The owner's bend target is reached by a fifth of the distance left at each
// coefficient update.
TEST (DholariDrum, TheBendGlidesAFifthOfTheWayAtEachUpdate)
{
    for (const float target : { 5.0f, -3.0f })
    {
        auto model = preparedDrum (bayanDrum);
        model.bendTarget = target;
        for (int k = 1; k <= 12; ++k)
        {
            model.updateCoefficients();
            EXPECT_NEAR (model.getBend(), target * (1.0 - std::pow (0.8, k)), 1.0e-5) << k;
        }
    }
}

TEST (DholariDrum, WidenerBellAndSaturation)
{
    StereoWidener widener;
    widener.prepare (48000.0);
    const int lengths[] = { 561, 926, 667, 1012 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (widener.getLineLength (i), lengths[i]);
    juce::Random random (3);
    for (int i = 0; i < 3000; ++i)
    {
        float l = random.nextFloat() - 0.5f, r = random.nextFloat() - 0.5f;
        const float l0 = l, r0 = r;
        widener.process (l, r, 0.0f);
        ASSERT_NEAR (l, l0, 1e-6f);
        ASSERT_NEAR (r, r0, 1e-6f);
    }

    // The bell: +4 dB at its centre, held below 0.45 x rate.
    BellFilter bell;
    bell.setSampleRate (48000.0);
    bell.setPeaking (1000.0f, 4.0f, 4.0f);
    EXPECT_NEAR (brimvale::test::toDb (std::abs (bell.getCoefficients().response (juce::MathConstants<double>::twoPi
                                                                                   * 1000.0 / 48000.0))),
                 4.0, 1e-3);
    BellFilter high;
    high.setSampleRate (48000.0);
    high.setPeaking (30000.0f, 0.0f, 6.0f);
    const auto c = high.getCoefficients();
    BellFilter limited;
    limited.setSampleRate (48000.0);
    limited.setPeaking (21600.0f, 0.1f, 6.0f);
    EXPECT_FLOAT_EQ (c.b0, limited.getCoefficients().b0);
    EXPECT_FLOAT_EQ (c.a2, limited.getCoefficients().a2);

    // A held level through the oversampled saturation settles on tanh (d x) / d.
    for (float drive : { 1.0f, 3.5f })
    {
        auto oversampler = makeSaturationOversampler (32);
        EXPECT_EQ ((int) oversampler->getLatencyInSamples(), 3);
        juce::AudioBuffer<float> buffer (2, 32);
        for (int b = 0; b < 40; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 32);
            saturate (*oversampler, juce::dsp::AudioBlock<float> (buffer), drive);
        }
        EXPECT_NEAR (buffer.getSample (0, 31), std::tanh (drive * 0.5f) / drive, 1e-3f) << drive;
    }
}

// Above width 0 each side passes two all-passes (feedback 0.55) before it is
// blended in by Width, and the side is raised by 1 + 1.2 x Width: an impulse
// on the left comes out at once as (1 - 0.6975 w) on both mid and side paths,
// and the first line's echo after 561 samples (at 48 kHz) as -0.55 w.
TEST (DholariDrum, TheWidenerDiffusesAndRaisesTheSideAboveWidthZero)
{
    for (const float width : { 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        StereoWidener widener;
        widener.prepare (48000.0);
        std::vector<std::pair<float, float>> out;
        for (int n = 0; n < 1000; ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
            widener.process (l, r, width);
            out.push_back ({ l, r });
        }
        // wetL = x + w (dl - x), wetR = 0; left = wetL (1 + 0.6 w), right = -0.6 w wetL.
        for (auto [n, wet] : { std::pair { 0, 1.0f - 0.6975f * width }, { 561, -0.55f * width }, { 926, -0.55f * width },
                               { 300, 0.0f } })
        {
            EXPECT_NEAR (out[(size_t) n].first, wet * (1.0f + 0.6f * width), 1.0e-6f) << "left at " << n;
            EXPECT_NEAR (out[(size_t) n].second, -0.6f * width * wet, 1.0e-6f) << "right at " << n;
        }
    }
}

TEST (DholariDrum, QueueKeepsSixtyFourAndFiresNewestFirst)
{
    StrokeQueue queue;
    Stroke s;
    for (int i = 0; i < maxWaitingStrokes; ++i)
    {
        s.velocity = (float) i;
        ASSERT_TRUE (queue.add (s, i < 2 ? 10 : 100 + i));
    }
    s.velocity = 99.0f;
    EXPECT_FALSE (queue.add (s, 0));
    EXPECT_EQ (queue.size(), maxWaitingStrokes);

    std::vector<float> fired;
    queue.fireDue (10, [&] (const Stroke& f) { fired.push_back (f.velocity); });
    EXPECT_EQ (fired, (std::vector<float> { 1.0f, 0.0f }));
    ASSERT_EQ (queue.size(), maxWaitingStrokes - 2);
    for (int i = 0; i < queue.size(); ++i)
        EXPECT_EQ (queue[i].stroke.velocity, (float) (i + 2)); // arrival order kept
}

//==============================================================================
TEST (DholariProcessor, NotesQueueTheirBolsAtTheRightSamples)
{
    DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    EXPECT_EQ (p.getLatencySamples(), 3);
    EXPECT_EQ (p.getName(), "DholariSynth");
    EXPECT_EQ (p.getParameters().size(), numParameters);

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        int waiting; // after the first block
    };
    const Case cases[] = {
        { "note 59", juce::MidiMessage::noteOn (1, 59, (juce::uint8) 100), 0 },
        { "note 72", juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0 },
        { "velocity 0", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), 0 },
        { "note-off", juce::MidiMessage::noteOff (1, 62), 0 },
        { "Tin", juce::MidiMessage::noteOn (16, 62, (juce::uint8) 100), 0 },
        { "Dhage: the late Ge waits", juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127), 1 },
        { "Tirakita: three wait", juce::MidiMessage::noteOn (1, 71, (juce::uint8) 127), 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.prepareToPlay (48000.0, 32);
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 5);
        runBlocks (p, 1, 32, midi);
        EXPECT_EQ (p.getNumWaitingStrokes(), c.waiting);
    }

    // Dhage's third stroke is due 4320 samples after the note, in a later block.
    p.prepareToPlay (48000.0, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127), 5);
    runBlocks (p, 1, 32, midi);
    ASSERT_EQ (p.getNumWaitingStrokes(), 1);
    EXPECT_EQ (p.getWaitingStrokes()[0].dueSample, 5 + 4320);
    EXPECT_EQ (p.getWaitingStrokes()[0].stroke.drum, bayanDrum);
    EXPECT_NEAR (p.getWaitingStrokes()[0].stroke.velocity, 0.9f, 1e-6f);
    runBlocks (p, 4325 / 32 - 1);
    EXPECT_EQ (p.getNumWaitingStrokes(), 1);
    runBlocks (p, 1);
    EXPECT_EQ (p.getNumWaitingStrokes(), 0);

    // Vel Response 3 and velocity 64: (64/127)^3.
    setPlain (p, "velresponse", 3.0f);
    p.prepareToPlay (48000.0, 32);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 71, (juce::uint8) 64), 0);
    runBlocks (p, 1, 32, midi);
    ASSERT_EQ (p.getNumWaitingStrokes(), 3);
    EXPECT_NEAR (p.getWaitingStrokes()[1].stroke.velocity / 0.9f, 0.12798f, 1e-5f);
    EXPECT_NEAR (p.shapeVelocity (64.0f / 127.0f), 0.12798f, 1e-5f);
}

TEST (DholariProcessor, PressureWheelsAndSlidesBendTheBayanAndStayHeld)
{
    struct Case
    {
        const char* what;
        float pressure;
        int pitchWheel; // -1: none sent
        int modWheel;
        float slide;
        float target;
    };
    const Case cases[] = {
        { "pressure 1", 1.0f, -1, -1, 0.0f, 5.0f },
        { "pressure 1, wheel down", 1.0f, 0, -1, 0.0f, 1.0f },
        { "wheel up and mod wheel add", 0.0f, 16383, 127, 0.0f, 4.0f * 8191.0f / 8192.0f + 5.0f },
        { "slide 3", 0.0f, -1, -1, 3.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DholariAudioProcessor p;
        setPlain (p, "pressure", c.pressure);
        p.prepareToPlay (48000.0, 32);
        p.setSlide (false, c.slide);
        juce::MidiBuffer midi;
        if (c.pitchWheel >= 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 0);
        if (c.modWheel >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, c.modWheel), 0);
        runBlocks (p, 1, 32, midi);
        // Held long after the message's block, and the glide gets there.
        runBlocks (p, 300);
        EXPECT_NEAR (p.getDrum (bayanDrum).bendTarget, c.target, 1e-4f);
        EXPECT_NEAR (p.getDrum (bayanDrum).getBend(), c.target, 1e-3f);
        EXPECT_EQ (p.getDrum (dayanDrum).bendTarget, 0.0f);
    }
}

TEST (DholariProcessor, HitRingsLastAboutAThirdOfASecondAtAnyBlockSize)
{
    for (int blockSize : { 32, 512 })
    {
        SCOPED_TRACE (blockSize);
        DholariAudioProcessor p;
        p.prepareToPlay (48000.0, blockSize);
        p.queuePadHit (dayanDrum, 0.3f, 1.0f);
        runBlocks (p, 1, blockSize);
        EXPECT_NEAR (p.getHitLevel (dayanDrum), std::pow (0.85f, (float) blockSize / 512.0f), 1e-6f);
        EXPECT_EQ (p.getHitLevel (bayanDrum), 0.0f);
        runBlocks (p, (int) (0.28 * 48000.0) / blockSize, blockSize);
        EXPECT_GT (p.getHitLevel (dayanDrum), 0.01f);
        runBlocks (p, (int) (0.06 * 48000.0) / blockSize, blockSize);
        EXPECT_LT (p.getHitLevel (dayanDrum), 0.01f);
    }
}

TEST (DholariProcessor, SilentUntilStruckThenRingsFinite)
{
    DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer none;
    for (int b = 0; b < 100; ++b)
    {
        p.processBlock (buffer, none);
        ASSERT_EQ (buffer.getMagnitude (0, 32), 0.0f);
    }
    p.queuePadHit (bayanDrum, 0.0f, 1.0f);
    float peak = 0.0f;
    for (int b = 0; b < 300; ++b)
    {
        p.processBlock (buffer, none);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        peak = std::max (peak, buffer.getMagnitude (0, 32));
    }
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (peak, 2.0f);

    // Output 0 falls silent after the 20 ms ramp.
    setPlain (p, "output", 0.0f);
    runBlocks (p, 960 / 32);
    p.queuePadHit (dayanDrum, 0.2f, 1.0f);
    p.processBlock (buffer, none);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}

// A pad hit is a stroke of 5 ms with the Hardness and Brightness knobs,
// struck at the hit's point blended with Strike Pos, at the shaped velocity.
TEST (DholariProcessor, APadHitStrikesWithTheKnobsAndTheBlendedPoint)
{
    struct Case
    {
        int drum;
        float position, velocity, hardness, brightness, strikePos, articulation, velResponse;
    };
    const Case cases[] = {
        { dayanDrum, 0.3f, 1.0f, 0.5f, 0.5f, 0.6f, 1.0f, 1.0f },
        { bayanDrum, 0.8f, 0.5f, 0.0f, 0.9f, 0.0f, 2.0f, 2.0f },
        { dayanDrum, 0.1f, 0.7f, 1.0f, 0.2f, 1.0f, 0.5f, 3.0f },
        { bayanDrum, 1.0f, 0.02f, 0.25f, 0.5f, 1.0f, 1.5f, 1.0f }, // velocity held to 0.05
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("drum " + juce::String (c.drum) + " at " + juce::String (c.position));
        DholariAudioProcessor p;
        setPlain (p, "randomness", 0.0f);
        setPlain (p, "hardness", c.hardness);
        setPlain (p, "brightness", c.brightness);
        setPlain (p, "strikepos", c.strikePos);
        setPlain (p, "articulation", c.articulation);
        setPlain (p, "velresponse", c.velResponse);
        p.prepareToPlay (48000.0, 32);
        p.queuePadHit (c.drum, c.position, c.velocity);
        runBlocks (p, 1);
        const auto& drum = p.getDrum (c.drum);
        EXPECT_NEAR (drum.getExcitationLevel(), std::pow (std::max (c.velocity, 0.05f), c.velResponse), 1.0e-6f);
        EXPECT_FLOAT_EQ (drum.getExcitationHardness(), c.hardness);
        EXPECT_NEAR (drum.getExcitationLength(), (1.0 - 0.3 * c.hardness) * c.articulation * 5.0 * 0.001 * 48000.0,
                     1.0);
        EXPECT_FLOAT_EQ (drum.getDecayFactorTarget(), 1.0f);
        const double point = juce::jlimit (0.0, 1.0, 0.7 * c.position + 0.3 * c.strikePos);
        const double tilt = 2.0 * (c.brightness - 0.5); // the stroke's brightness and the offset
        for (const int i : { 1, 4, 9 })
            EXPECT_NEAR (drum.getStrikeWeight (i),
                         (std::abs (std::cos (i * point * 1.9)) * 0.65 + 0.35) * (1.0 + 0.04 * i * tilt), 2.0e-5)
                << "mode " << i;
        EXPECT_TRUE (p.getDrum (1 - c.drum).isSilent());
    }
}

// A dayan hit nearer the rim than 0.85 mutes by 0.3: every mode keeps
// 1 - 0.6 x 0.3 = 82 % of its ringing. Read on a drum ringing freely, whose
// next sample each mode's own two-pole recursion foretells (the new burst
// adds nothing at its first sample).
TEST (DholariProcessor, ADayanHitNearTheRimDampsItsRinging)
{
    struct Case
    {
        int drum;
        float position;
        double kept;
    };
    for (const auto& c : { Case { dayanDrum, 0.9f, 0.82 }, Case { dayanDrum, 0.85f, 1.0 }, Case { bayanDrum, 0.95f, 1.0 } })
    {
        SCOPED_TRACE ("drum " + juce::String (c.drum) + " at " + juce::String (c.position));
        DholariAudioProcessor p;
        for (const auto* id : { "randomness", "sympathetic", "basscoupling", "tension" })
            setPlain (p, id, 0.0f);
        p.prepareToPlay (48000.0, 32);
        p.queuePadHit (c.drum, 0.3f, 1.0f);
        runBlocks (p, 100);

        const auto& drum = p.getDrum (c.drum);
        const int modes[] = { 0, 1, 2, 5, 9 };
        std::vector<double> y[5];
        for (int n = 0; n < 4; ++n)
        {
            runBlocks (p, 1, 1);
            for (int m = 0; m < 5; ++m)
                y[m].push_back (drum.getModeState (modes[m]));
        }
        p.queuePadHit (c.drum, c.position, 1.0f);
        runBlocks (p, 1, 1);
        for (int m = 0; m < 5; ++m)
        {
            // y[n] = a1 y[n-1] + a2 y[n-2], solved from the four samples before the hit.
            const auto& v = y[m];
            const double det = v[1] * v[1] - v[2] * v[0];
            const double a1 = (v[2] * v[1] - v[3] * v[0]) / det, a2 = (v[3] * v[1] - v[2] * v[2]) / det;
            const double foretold = a1 * v[3] + a2 * v[2];
            const double size = std::max ({ std::abs (v[0]), std::abs (v[1]), std::abs (v[2]), std::abs (v[3]) });
            ASSERT_GT (size, 1.0e-6) << "mode " << modes[m] << " rings";
            EXPECT_NEAR (drum.getModeState (modes[m]), c.kept * foretold, 5.0e-3 * size) << "mode " << modes[m];
        }
    }
}

// Sympathetic sends 0.03 x it of the mean of both drums into both, and Bass
// Coupling 0.04 x it into the dayan alone; a drum that has fallen silent
// rings again from the other only along these paths.
TEST (DholariProcessor, SympatheticAndBassCouplingCarryOneDrumIntoTheOther)
{
    struct Case
    {
        const char* what;
        int quiet; // struck first and left to fall silent
        float sympathetic, bassCoupling;
        bool ringsAgain;
    };
    const Case cases[] = {
        { "dayan, no coupling", dayanDrum, 0.0f, 0.0f, false },
        { "dayan, bass coupling", dayanDrum, 0.0f, 1.0f, true },
        { "dayan, sympathetic", dayanDrum, 1.0f, 0.0f, true },
        { "bayan, no coupling", bayanDrum, 0.0f, 0.0f, false },
        { "bayan, bass coupling only reaches the dayan", bayanDrum, 0.0f, 1.0f, false },
        { "bayan, sympathetic", bayanDrum, 1.0f, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DholariAudioProcessor p;
        setPlain (p, "randomness", 0.0f);
        setPlain (p, "sympathetic", c.sympathetic);
        setPlain (p, "basscoupling", c.bassCoupling);
        p.prepareToPlay (48000.0, 32);
        p.queuePadHit (c.quiet, 0.3f, 1.0f);
        runBlocks (p, 1);
        ASSERT_FALSE (p.getDrum (c.quiet).isSilent());
        // Silent for 50 blocks on end (three cycles of the bayan's lowest
        // mode), not just at a zero crossing.
        for (int blocks = 0, silentFor = 0; silentFor < 50; ++blocks)
        {
            ASSERT_LT (blocks, 60 * 1500);
            runBlocks (p, 1);
            silentFor = p.getDrum (c.quiet).isSilent() ? silentFor + 1 : 0;
        }
        const int other = 1 - c.quiet;
        p.queuePadHit (other, 0.3f, 1.0f);
        bool rang = false;
        for (int b = 0; b < 150; ++b)
        {
            runBlocks (p, 1);
            rang = rang || ! p.getDrum (c.quiet).isSilent();
        }
        EXPECT_FALSE (p.getDrum (other).isSilent());
        EXPECT_EQ (rang, c.ringsAgain);
    }
}

TEST (DholariProcessor, ARunOfTirakitasKeepsEveryStrokeWaiting)
{
    DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::MidiBuffer midi;
    for (int n = 0; n < 200; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 71, (juce::uint8) 100), n % 32);
    juce::AudioBuffer<float> buffer (2, 32);
    p.processBlock (buffer, midi);
    // Each note's first stroke sounds in the block, its other three wait.
    EXPECT_EQ (p.getNumWaitingStrokes(), 600);
    // 55 ms on (2640 samples after each note, in blocks 82 and 83): the
    // second stroke of every note.
    runBlocks (p, 81);
    EXPECT_EQ (p.getNumWaitingStrokes(), 600);
    runBlocks (p, 2);
    EXPECT_EQ (p.getNumWaitingStrokes(), 400);
    runBlocks (p, 260);
    EXPECT_EQ (p.getNumWaitingStrokes(), 0);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 32)));

    // And a block longer than prepared is saturated in pieces, not overrun.
    juce::AudioBuffer<float> longBlock (2, 1000);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 68, (juce::uint8) 127), 0);
    p.processBlock (longBlock, midi);
    EXPECT_GT (longBlock.getMagnitude (0, 1000), 0.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (longBlock.getSample (1, i)));
}

//==============================================================================
namespace
{
juce::MemoryBlock stateOf (DholariAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock binaryOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}
} // namespace

TEST (DholariState, RoundTripsAndHostileStatesKeepTheOldValues)
{
    DholariAudioProcessor source;
    setPlain (source, "tuning", 3.25f);
    setPlain (source, "width", 0.8f);
    setPlain (source, "velresponse", 2.0f);
    const auto saved = stateOf (source);
    DholariAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (copy), saved);
    EXPECT_NEAR (plain (copy, "tuning"), 3.25f, 1e-6f);

    // Another root is taken, and kept as the tree's type as replaceState
    // keeps it; a parameter left out keeps its value.
    const auto other = binaryOf ("<Other><PARAM id=\"size\" value=\"1.5\"/></Other>");
    copy.setStateInformation (other.getData(), (int) other.getSize());
    EXPECT_NEAR (plain (copy, "size"), 1.5f, 1e-6f);
    EXPECT_NEAR (plain (copy, "tuning"), 3.25f, 1e-6f);
    const auto again = stateOf (copy);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize())->getTagName(),
               "Other");
    DholariAudioProcessor reread;
    reread.setStateInformation (again.getData(), (int) again.getSize());
    EXPECT_EQ (stateOf (reread), again);

    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    juce::MemoryBlock deepBlock;
    {
        // The binary wrapper by hand: "VC2!", the text's length, the text.
        juce::MemoryOutputStream out (deepBlock, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deep.getNumBytesAsUTF8() + 1);
        out.write (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
    }
    juce::MemoryBlock huge (50u << 20);
    huge.fillWith ('<');

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Case cases[] = {
        { "nan", binaryOf ("<PARAMS><PARAM id=\"tuning\" value=\"nan\"/><PARAM id=\"width\" value=\"inf\"/></PARAMS>") },
        { "100,000 deep", deepBlock },
        { "50 MB", huge },
        { "truncated", juce::MemoryBlock (saved.getData(), saved.getSize() / 2) },
        { "garbage", juce::MemoryBlock ("\x01\x02\x03xyz", 6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DholariAudioProcessor p;
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        p.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_NEAR (plain (p, "tuning"), 3.25f, 1e-6f);
        EXPECT_NEAR (plain (p, "width"), 0.8f, 1e-6f);
        EXPECT_NEAR (plain (p, "velresponse"), 2.0f, 1e-6f);
        EXPECT_EQ (stateOf (p), saved);
    }
}
