// Harmonara's parameter layout, envelopes, per-partial filter and formant
// curve, the voices' pitch and velocity, and what a held A4 sounds.

#include <gtest/gtest.h>

#include "HarmonaraTestRig.h"
#include "SignalTestSupport.h"

#include <cmath>

using namespace HarmonaraTest;
using namespace brvl_harmonara;

TEST (HarmonaraLayout, HoldsTheParametersInOrderWithTheirDefaults)
{
    HarmonaraProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 114);
    const auto idAt = [&] (int position) {
        return dynamic_cast<juce::RangedAudioParameter*> (params[position - 1])->paramID;
    };
    const std::pair<int, const char*> positions[] = { { 1, "s1_level" },       { 12, "s1_cutoff" },
                                                      { 37, "s1_grp3_R" },     { 38, "s2_level" },
                                                      { 75, "masterGain" },    { 81, "lfoFilterMod" },
                                                      { 82, "dftBand0_gain" }, { 114, "dftBand10_q" } };
    for (auto [position, id] : positions)
        EXPECT_EQ (idAt (position), id) << position;

    struct Row
    {
        const char* id;
        const char* name;
        float plain;
    };
    const Row rows[] = {
        { "s1_cutoff", "S1 Filter Cutoff", 4000.0f },   { "s1_slope24", "S1 Filter Slope", 0.0f },
        { "s2_grp3_S", "S2 Harm Bus 4 Sustain", 0.8f }, { "lfoShape", "LFO Shape", 0.0f },
        { "dftBand5_freq", "Formant Band 6 Freq", 1500.0f }, { "dftBand0_freq", "Formant Band 1 Freq", 250.0f },
        { "s1_ampA", "S1 Amp Attack", 0.005f },          { "masterGain", "Master Gain", 0.7f },
    };
    for (const auto& row : rows)
    {
        auto* parameter = p.getValueTreeState().getParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_NEAR (p.getPlainValue (row.id), row.plain, row.plain * 1e-6f + 1e-6f) << row.id;
    }
    for (int b = 0; b < numFormantBands; ++b)
    {
        EXPECT_EQ (p.getPlainValue (bandParameterId (b, 0)), 0.0f);
        EXPECT_EQ (p.getValueTreeState().getParameter (bandParameterId (b, 2))->getNormalisableRange().end, 0.99f);
    }
    EXPECT_EQ (p.getValueTreeState().getParameter ("s1_resonance")->getNormalisableRange().end, 0.99f);
}

TEST (HarmonaraEnvelope, SegmentsLastTheirTruncatedLengthAndApproachExponentially)
{
    HarmonaraEnvelope e;
    e.setSampleRate (48000.0);
    e.setAdsr (0.01f, 0.2f, 0.5f, 0.1f);
    e.noteOn();
    EXPECT_EQ (e.segmentLength, 480);
    EXPECT_NEAR (e.advance (32), 0.2641f, 0.0001f);
    e.advance (448);
    EXPECT_EQ (e.value, 1.0f); // the segment snaps to its level at its end
    EXPECT_EQ (e.segmentIndex, 1);

    // A time of 0 is half a millisecond: 24 samples at 48 kHz, 1 at 1 kHz.
    for (auto [rate, samples] : { std::pair { 48000.0, 24 }, { 1000.0, 1 } })
    {
        HarmonaraEnvelope z;
        z.setSampleRate (rate);
        z.setAdsr (0.0f, 0.0f, 0.0f, 0.0f);
        z.noteOn();
        EXPECT_EQ (z.segmentLength, samples) << rate;
    }

    // A note-off before any note does nothing; a release starts where the
    // envelope stands, and its end frees it.
    HarmonaraEnvelope idle;
    idle.setAdsr (0.01f, 0.2f, 0.5f, 0.1f);
    idle.noteOff();
    EXPECT_FALSE (idle.active);
    e.noteOff();
    EXPECT_EQ (e.target, 0.0f);
    const float start = e.value;
    EXPECT_LT (e.advance (32), start);
    e.advance (48000);
    EXPECT_FALSE (e.active);
    EXPECT_EQ (e.value, 0.0f);
}

TEST (HarmonaraEngine, FilterGainsAndFormantCurveFollowTheirFormulas)
{
    // One octave above the cutoff: -12.30 dB at 12 dB per octave and
    // -24.10 dB at 24 dB per octave; at the cutoff the bump lifts 1/sqrt 2.
    EXPECT_NEAR (brimvale::test::toDb (SourceEngine::filterGain (2.0f, false, 0.0f)), -12.30, 0.01);
    EXPECT_NEAR (brimvale::test::toDb (SourceEngine::filterGain (2.0f, true, 0.0f)), -24.10, 0.01);
    EXPECT_NEAR (SourceEngine::filterGain (1.0f, false, 0.5f), (1.0f + 1.5f) / std::sqrt (2.0f), 1e-5f);

    EXPECT_EQ (FormantTable::indexOf (std::log2 (1000.0f)), 579);
    EXPECT_EQ (FormantTable::indexOf (std::log2 (440.0f)), 458);
    EXPECT_EQ (FormantTable::indexOf (-100.0f), 0);
    EXPECT_EQ (FormantTable::indexOf (100.0f), 1023);

    FormantTable flat;
    for (float v : flat.curve)
        ASSERT_EQ (v, 1.0f);

    // One band of gain 1 at 1 kHz peaks near 5 before it is scaled to 2, so
    // the floor far from the band ends near 0.4.
    FormantTable one;
    one.bands[0] = { 1000.0f, 1.0f, 0.6f };
    one.rebuild();
    EXPECT_NEAR (*std::max_element (one.curve.begin(), one.curve.end()), 2.0f, 1e-5f);
    EXPECT_NEAR (one.curve[(size_t) FormantTable::indexOf (std::log2 (1000.0f))], 2.0f, 0.01f);
    EXPECT_NEAR (one.curve[0], 0.4f, 0.01f);
}

TEST (HarmonaraEngine, HarmonicModesLetTheirHarmonicsThrough)
{
    const auto passing = [] (int mode) {
        juce::StringArray list;
        for (int n = 1; n <= 63; ++n)
            if (harmonicPassesMode (n, mode))
                list.add (juce::String (n));
        return list;
    };
    EXPECT_EQ (passing (3).joinIntoString (","), "1,2,4,8,16,32");
    EXPECT_EQ (passing (4).joinIntoString (","), "1,2,3,4,6,8,9,12,16,18,24,27,32,36,48,54");
    EXPECT_EQ (passing (1).size(), 32);
    EXPECT_EQ (passing (2).size(), 32); // 1 and the 31 even harmonics
    EXPECT_EQ (passing (0).size(), 63);
    EXPECT_EQ (passing (9).size(), 63);
}

TEST (HarmonaraVoice, PitchWheelAndVelocityMapAsPlayed)
{
    EXPECT_NEAR (12.0 * std::log2 ((double) HarmonaraVoice::bendRatioFor (0)), -2.0, 1e-5);
    EXPECT_NEAR (12.0 * std::log2 ((double) HarmonaraVoice::bendRatioFor (16383)), 2.0 * 8191.0 / 8192.0, 1e-5);
    EXPECT_EQ (HarmonaraVoice::bendRatioFor (8192), 1.0f);
    EXPECT_EQ (HarmonaraVoice::velocityGainFor (0.01f), 0.05f);
    EXPECT_EQ (HarmonaraVoice::velocityGainFor (0.5f), 0.5f);
}

// The initial sound at 44.1 kHz: every partial below 0.45 of the rate sounds
// (45 x 440 = 19800 < 19845), the rest stay silent, and the pitch is A4.
TEST (HarmonaraVoice, AnA4SoundsItsFirstFortyFivePartialsAt441)
{
    HarmonaraProcessor p;
    const auto left = renderNote (p, 44100.0, 69, 0.5);
    auto* voice = soundingVoice (p);
    ASSERT_NE (voice, nullptr);
    for (int n = 1; n <= 63; ++n)
    {
        const float a = voice->engines[0].lastAmplitudes[(size_t) n - 1];
        if (n <= 45)
            EXPECT_GT (a, 0.0000001f) << n;
        else
            EXPECT_EQ (a, 0.0f) << n;
    }
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
    const std::vector<float> held (left.begin() + 4410, left.end());
    EXPECT_NEAR (brimvale::test::toneAmplitude (held, 440.0, 44100.0) / brimvale::test::rmsOf (held, 0, held.size()),
                 1.0, 0.5); // the fundamental carries most of the level
    EXPECT_GT (brimvale::test::toneAmplitude (held, 440.0, 44100.0), 0.05);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 44100.0), 440.0, 1.0);

    HarmonaraProcessor q;
    const auto high = renderNote (q, 48000.0, 81, 0.3);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (high.begin() + 4800, high.end()), 48000.0),
                 880.0, 2.0);
}

// With "Octave" only six partials pass, and the gain divides by their sum.
TEST (HarmonaraVoice, OctaveModeSoundsSixPartialsAtTheirOwnBalance)
{
    HarmonaraProcessor p;
    set (p, "s1_harmMode", 3.0f);
    renderNote (p, 48000.0, 45, 0.2);
    auto* voice = soundingVoice (p);
    ASSERT_NE (voice, nullptr);
    int sounding = 0;
    for (int n = 1; n <= 63; ++n)
        sounding += voice->engines[0].lastAmplitudes[(size_t) n - 1] > 0.0f ? 1 : 0;
    EXPECT_EQ (sounding, 6);
    EXPECT_NEAR (voice->engines[0].levelSum, 1.0f + 0.5f + 0.25f + 0.125f + 0.0625f + 0.03125f, 1e-5f);
}

// Left and right are the same; tremolo 1 on the square shape swings between
// full level and silence; detune moves only its own source.
TEST (HarmonaraVoice, LfoAndDetuneShapeTheSignal)
{
    HarmonaraProcessor p;
    set (p, "lfoShape", 2.0f);
    set (p, "lfoTremolo", 1.0f);
    set (p, "lfoRate", 2.0f);
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    std::vector<double> rms;
    for (int b = 0; b < 100; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        rms.push_back (buffer.getRMSLevel (0, 0, 480));
    }
    // 2 Hz square: the first quarter second is up, the next is down.
    EXPECT_GT (rms[10], 0.05);
    EXPECT_LT (rms[35], 1e-6);
    EXPECT_GT (rms[60], 0.05);

    HarmonaraProcessor d;
    set (d, "s1_detune", 50.0f);
    d.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> one (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    d.processBlock (one, midi);
    auto* voice = soundingVoice (d);
    ASSERT_NE (voice, nullptr);
    EXPECT_NEAR (voice->engines[0].detuneRatio, std::pow (2.0f, 50.0f / 1200.0f), 1e-6f);
    EXPECT_EQ (voice->engines[1].detuneRatio, 1.0f);
}

// The LFO's delay fades its effect in linearly over the first seconds of a
// note: a 1 Hz square tremolo of depth 1 with a 2 s delay, against the same
// note without tremolo, gives each 10 ms block the gain
// 1 - 0.5 (1 - fade x square) with fade = t / 2 held at 1. Its vibrato
// bends the pitch by the LFO times its semitones: 12 semitones on the
// square play A4 an octave up, then an octave down.
TEST (HarmonaraVoice, TheLfoFadesInOverItsDelayAndItsVibratoBendsThePitch)
{
    HarmonaraProcessor plain, tremolo;
    for (auto* p : { &plain, &tremolo })
    {
        set (*p, "lfoShape", 2.0f);
        set (*p, "lfoRate", 1.0f);
    }
    set (tremolo, "lfoTremolo", 1.0f);
    set (tremolo, "lfoDelay", 2.0f);
    const auto reference = renderNote (plain, 48000.0, 69, 3.0, 480);
    const auto faded = renderNote (tremolo, 48000.0, 69, 3.0, 480);
    for (double t : { 0.25, 0.75, 1.25, 1.75, 2.25, 2.75 })
    {
        const double fade = std::min (t / 2.0, 1.0), square = t - std::floor (t) < 0.5 ? 1.0 : -1.0;
        const double expected = 1.0 - 0.5 * (1.0 - fade * square);
        const auto from = (size_t) (t * 48000.0) - 240, to = from + 480;
        const double ratio = brimvale::test::rmsOf (faded, from, to) / brimvale::test::rmsOf (reference, from, to);
        EXPECT_NEAR (ratio, expected, 0.03) << "at " << t << " s";
    }

    HarmonaraProcessor vibrato;
    set (vibrato, "lfoShape", 2.0f);
    set (vibrato, "lfoRate", 1.0f);
    set (vibrato, "lfoVibrato", 12.0f);
    const auto bent = renderNote (vibrato, 48000.0, 69, 1.0, 480);
    const auto window = [&] (double from, double to) {
        return std::vector<float> (bent.begin() + (long) (from * 48000.0), bent.begin() + (long) (to * 48000.0));
    };
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (window (0.1, 0.4), 48000.0), 880.0, 3.0);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (window (0.6, 0.9), 48000.0), 220.0, 1.0);
}

// The tilt weighs harmonic n's drawn level by n^tilt (the tilt held to at
// most 0.95), each capped at full level, and the chunk gain divides by the
// sum of the tilted levels. With everything else neutral, a held A4's
// partial amplitudes follow from the drawing alone: master 0.7, amplitude
// and bus sustain 0.8 each, level 0.8, and the 12 dB roll-off above 18 kHz.
TEST (HarmonaraVoice, TiltWeighsEachDrawnLevelByItsNumberToThePowerOfTheTilt)
{
    struct Case
    {
        float tilt;
        float flatLevel; // every harmonic drawn at this level; 0 keeps 1/n
    };
    for (const auto c : { Case { -1.0f, 0.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 0.0f }, Case { 0.95f, 0.3f },
                          Case { 0.3f, 0.1f } })
    {
        HarmonaraProcessor p;
        set (p, "s2_level", 0.0f);
        set (p, "s1_cutoff", 18000.0f);
        set (p, "s1_resonance", 0.0f);
        set (p, "s1_harmTilt", c.tilt);
        if (c.flatLevel > 0.0f)
            for (int i = 0; i < 63; ++i)
                p.setHarmonic (0, i, c.flatLevel, i % 4);

        double tilted[64] {}, sum = 0.0;
        const double t = std::min ((double) c.tilt, 0.95);
        for (int n = 1; n <= 63; ++n)
        {
            const double drawn = c.flatLevel > 0.0f ? (double) c.flatLevel : 1.0 / n;
            tilted[n] = std::min (std::pow ((double) n, t) * drawn, 1.0);
            sum += tilted[n];
        }
        const double gain = 0.7 * 0.8 * 0.8 * 0.8 / std::max (sum, 0.25);

        const auto left = renderNote (p, 44100.0, 69, 0.55, 512, 1.0f);
        const std::vector<float> held (left.begin() + 17640, left.begin() + 17640 + 4410);
        for (int n : { 1, 2, 3, 4, 7, 12, 20, 33, 45 })
        {
            const double x = 440.0 * n / 18000.0;
            const double expected = gain * tilted[n] / std::sqrt (1.0 + x * x * x * x);
            EXPECT_NEAR (brimvale::test::toneAmplitude (held, 440.0 * n, 44100.0), expected, expected * 2e-3 + 1e-7)
                << "tilt " << c.tilt << " level " << c.flatLevel << " harmonic " << n;
        }
    }
}

// The low-pass acts on each partial by its own x = f / cutoff: 1 / sqrt (1 +
// x^4) (or x^8 at 24 dB) times 1 + 3 resonance / (8 d^2 + 1), d = x - 1/x;
// against the top cutoff the partials of a 110 Hz note keep that ratio.
TEST (HarmonaraVoice, TheLowPassWeighsEachPartialByItsDistanceFromTheCutoff)
{
    const auto shape = [] (double x, bool slope24, double resonance) {
        double m = 1.0 / std::sqrt (1.0 + std::pow (x, slope24 ? 8.0 : 4.0));
        const double d = x - 1.0 / std::max (x, 0.000001);
        return m * (1.0 + 3.0 * resonance / (8.0 * d * d + 1.0));
    };
    struct Case
    {
        float cutoff;
        bool slope24;
        float resonance;
    };
    const auto partials = [] (float cutoff, bool slope24, float resonance) {
        HarmonaraProcessor p;
        set (p, "s2_level", 0.0f); // the first source alone
        set (p, "s1_cutoff", cutoff);
        set (p, "s1_slope24", slope24 ? 1.0f : 0.0f);
        set (p, "s1_resonance", resonance);
        const auto left = renderNote (p, 48000.0, 45, 1.5);
        const std::vector<float> held (left.begin() + 24000, left.begin() + 72000);
        std::vector<double> a;
        for (int n = 1; n <= 8; ++n)
            a.push_back (brimvale::test::toneAmplitude (held, 110.0 * n, 48000.0));
        return a;
    };
    for (const auto& c : { Case { 440.0f, false, 0.0f }, Case { 440.0f, true, 0.0f }, Case { 330.0f, false, 0.9f },
                           Case { 660.0f, true, 0.5f } })
    {
        const auto reference = partials (18000.0f, c.slope24, c.resonance);
        const auto filtered = partials (c.cutoff, c.slope24, c.resonance);
        for (int n = 1; n <= 8; ++n)
        {
            if (reference[(size_t) n - 1] < 1e-4)
                continue;
            const double expected = shape (110.0 * n / c.cutoff, c.slope24, c.resonance) / shape (110.0 * n / 18000.0, c.slope24, c.resonance);
            EXPECT_NEAR (filtered[(size_t) n - 1] / reference[(size_t) n - 1], expected, 0.02 * expected + 1e-3)
                << "cutoff " << c.cutoff << " slope24 " << c.slope24 << " resonance " << c.resonance << " partial " << n;
        }
    }
}
