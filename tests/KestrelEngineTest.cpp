// The Kestrel engine: pitch, MIDI timing and order, voice allocation, filter
// stability and recovery, the arpeggiator against transport jumps, the gate,
// the delay's lengths, the reverb, the waves and their noise seeds, the filter
// types and the drive.

#include "KestrelTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cmath>
#include <vector>

using namespace KestrelTest;

TEST (KestrelEngine, PlaysAnA4AnOctaveLowAndAtPitchWithOsc1RaisedAnOctave)
{
    struct Case { float semi; double expected; };
    for (const auto& c : { Case { 0.5f, 219.998 }, Case { 48.5f / 72.0f, 439.996 } })
    {
        KestrelEngine engine;
        singleSine (engine);
        engine.params[4] = c.semi;
        const auto out = render (engine, 44100 * 3, { event (0, 0x90, 69, 100) });
        EXPECT_TRUE (allFinite (out));
        EXPECT_GT (rmsOf (out, 22050, out.size()), 0.01);
        EXPECT_NEAR (zeroCrossingFrequency (out, 44100.0, 22050), c.expected, 0.0015) << c.semi;
    }
}

TEST (KestrelEngine, FatAmountSpreadsCopiesAndFatVoicesCountsThem)
{
    KestrelEngine engine;
    const auto countFor = [&] (float fat, float voices) {
        KestrelEngine e;
        e.params[3] = fat;
        e.params[100] = voices;
        render (e, 256, { event (0, 0x90, 69, 100) });
        return e.voice (0).unisonCount;
    };
    EXPECT_EQ (countFor (0.0f, 0.0f), 1);
    EXPECT_EQ (countFor (0.5f, 0.0f), 2);
    EXPECT_EQ (countFor (0.5f, 1.0f), 10);
    EXPECT_EQ (countFor (0.5f, 0.15f), 4);

    // Init (Fat Amount 0.25): two copies at -/+0.625 %.
    render (engine, 256, { event (0, 0x90, 69, 100) });
    const auto& v = engine.voice (0);
    ASSERT_EQ (v.unisonCount, 2);
    const double f0 = 220.0 * noteTuning (69);
    EXPECT_NEAR (v.increment[0][0] * 44100.0, f0 * (1.0 - 0.00625), 1e-6);
    EXPECT_NEAR (v.increment[0][1] * 44100.0, f0 * (1.0 + 0.00625), 1e-6);
}

TEST (KestrelEngine, EventsApplyAtTheirTickAndSameOffsetEventsKeepTheirOrder)
{
    // A note at offset 100 sounds from the tick that starts at sample 88.
    {
        KestrelEngine engine;
        std::vector<float> right;
        const auto out = render (engine, 200, { event (100, 0x90, 60, 127) }, 200, &right);
        for (int i = 0; i < 88; ++i) ASSERT_EQ (out[(size_t) i], 0.0f) << i;
        EXPECT_TRUE (engine.voice (0).active);
        EXPECT_EQ (engine.getTickLength(), (double) 44.1f);
    }
    // A sequencer's note-off and note-on of one key at one sample: the new
    // note keeps sounding.
    {
        KestrelEngine engine;
        render (engine, 4410, { event (0, 0x90, 60, 100) });
        const auto out = render (engine, 4410, { event (10, 0x80, 60, 0), event (10, 0x90, 60, 100) });
        int open = 0;
        for (int i = 0; i < KestrelEngine::numVoices; ++i)
            open += engine.voice (i).active && engine.voice (i).gateOpen && engine.voice (i).note == 60 ? 1 : 0;
        EXPECT_EQ (open, 1);
        EXPECT_GT (rmsOf (out, 3000, out.size()), 0.01);
    }
}

TEST (KestrelEngine, OneVoiceStealsTheOldestAndAllNotesOffReleasesEverything)
{
    KestrelEngine engine;
    engine.params[55] = 0.0f;
    render (engine, 441, { event (0, 0x90, 60, 100) });
    render (engine, 441, { event (0, 0x90, 64, 100) });
    EXPECT_EQ (engine.activeVoiceCount(), 1);
    EXPECT_EQ (engine.voice (0).note, 64);

    KestrelEngine poly;
    render (poly, 441, { event (0, 0x90, 60, 100), event (0, 0x90, 64, 100), event (0, 0x90, 67, 100) });
    EXPECT_EQ (poly.activeVoiceCount(), 3);
    render (poly, 441, { event (0, 0xB0, 123, 0) });
    for (int i = 0; i < 3; ++i) EXPECT_FALSE (poly.voice (i).gateOpen);
    const auto tail = render (poly, 44100);
    EXPECT_EQ (poly.activeVoiceCount(), 0);
    EXPECT_LT (rmsOf (tail, 40000, tail.size()), 1e-9);
}

// In mono mode the keys stack up: letting go of the newest key takes the one
// voice back to the key held before it without restarting its envelopes, a
// key let go beneath the top changes nothing, and only the last key released
// closes the gate. The sounding pitch follows: 220 Hz is A4 (Kestrel plays an
// octave low), 277.2 Hz C#5.
TEST (KestrelEngine, MonoKeysStackAndTheVoiceReturnsToTheKeyStillHeld)
{
    KestrelEngine engine;
    singleSine (engine);
    engine.params[92] = 1.0f; // Mono
    const auto pitchNow = [&engine] {
        const auto out = render (engine, 8820);
        return zeroCrossingFrequency (out, 44100.0, 4410);
    };
    render (engine, 441, { event (0, 0x90, 69, 100) });
    render (engine, 441, { event (0, 0x90, 73, 100) });
    const auto& v = engine.voice (0);
    EXPECT_EQ (engine.activeVoiceCount(), 1);
    ASSERT_EQ (v.note, 73);
    EXPECT_NEAR (pitchNow(), 277.18, 0.5);
    const int stateBefore = v.env1.state;
    ASSERT_GE (stateBefore, 2); // past the attack

    render (engine, 441, { event (0, 0x80, 73, 0) });
    EXPECT_EQ (v.note, 69);
    EXPECT_TRUE (v.gateOpen);
    EXPECT_GE (v.env1.state, stateBefore) << "a return is legato";
    EXPECT_NEAR (pitchNow(), 220.0, 0.5);

    // 73 again on top of 69, then 69 released beneath it: 73 keeps sounding.
    render (engine, 441, { event (0, 0x90, 73, 100) });
    render (engine, 441, { event (0, 0x80, 69, 0) });
    EXPECT_EQ (v.note, 73);
    EXPECT_TRUE (v.gateOpen);
    EXPECT_NEAR (pitchNow(), 277.18, 0.5);

    render (engine, 441, { event (0, 0x80, 73, 0) });
    EXPECT_FALSE (v.gateOpen);
    EXPECT_TRUE (v.env1.state == 4 || v.env1.state == 0);
}

TEST (KestrelEngine, FilterTablesHitTheirRowsAndStayBelowSelfOscillation)
{
    EXPECT_DOUBLE_EQ (cutoffToCoefficient (0.0, 44100.0), 0.009370979827);
    EXPECT_NEAR (cutoffToCoefficient (1.0, 44100.0), 4170.5, 1e-9);
    EXPECT_NEAR (cutoffToCoefficient (0.5, 44100.0), 0.1874231372, 1e-12);
    // The 44.1 kHz corner holds at other rates.
    const double at96 = cutoffToCoefficient (1.0, 96000.0);
    EXPECT_NEAR (std::atan (at96) * 96000.0 / 3.14159265358979, 22046.6, 0.5);
    const std::pair<int, double> resonanceRows[] = { { 0, 3.783889274 }, { 1, 3.78084938 },  { 2, 3.777809486 },
                                                     { 10, 3.750221372 }, { 25, 3.623706343 }, { 50, 2.861470271 },
                                                     { 75, 1.40623489 }, { 88, 0.8070514185 }, { 100, 0.8070514185 } };
    for (const auto& [row, value] : resonanceRows)
        EXPECT_NEAR (resonanceScale (row / 100.0), value, 1e-9) << "row " << row;

    // Between the rows too the loop stays below self-oscillation.
    for (int i = 0; i <= 1000; ++i)
    {
        const double c = i / 1000.0;
        const double limit = kestrelCriticalFeedback (cutoffToCoefficient (c, 44100.0));
        ASSERT_LT (resonanceScale (c), 0.99 * limit + 1e-12) << c;
    }
    double gain = 0, term = 0;
    driveCurve (0.0, gain, term);
    EXPECT_EQ (gain, 1.0);
    driveCurve (1.0, gain, term);
    EXPECT_NEAR (gain, 32.7022, 1e-4);
}

TEST (KestrelEngine, FullResonanceAtEveryCutoffStaysFiniteForTenSeconds)
{
    for (float type : { 2.5f / 13.0f, 5.5f / 13.0f, 10.5f / 13.0f })
    {
        KestrelEngine engine;
        engine.params[8] = 1.0f;
        engine.params[9] = type;
        render (engine, 64, { event (0, 0x90, 48, 127), event (0, 0x90, 72, 127) });
        bool finite = true;
        double level = 0.0;
        for (int step = 0; step < 20; ++step)
        {
            engine.params[7] = step / 19.0f;
            const auto out = render (engine, 22050, {}, 512);
            finite = finite && allFinite (out);
            level = std::max (level, rmsOf (out, 0, out.size()));
        }
        EXPECT_TRUE (finite) << type;
        EXPECT_GT (level, 1e-3) << type;
        EXPECT_LT (level, 100.0) << type;
    }
}

TEST (KestrelEngine, AForcedNaNIsClearedWithinOneBlock)
{
    KestrelEngine engine;
    engine.params[73] = 1.0f; // delay on
    engine.params[75] = 1.0f; // reverb on
    render (engine, 4410, { event (0, 0x90, 60, 100) });
    engine.params[59] = std::numeric_limits<float>::quiet_NaN();
    const auto poisoned = render (engine, 256, {}, 256);
    EXPECT_TRUE (allFinite (poisoned));
    engine.params[59] = 0.7f;
    const auto after = render (engine, 256, {}, 256);
    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (rmsOf (after, 0, after.size()), 1e-3);
}

TEST (KestrelEngine, ArpeggiatorSurvivesAJumpFarAheadAndResumesAfterALoop)
{
    KestrelEngine engine;
    engine.params[45] = 1.0f; // arp on, 1/16 steps (a quarter beat)
    engine.hostPlaying = engine.hostPositionValid = true;
    engine.hostPosition = 0.0;
    render (engine, 4410, { event (0, 0x90, 60, 100), event (0, 0x90, 64, 100) });
    const auto before = newestStamp (engine);
    EXPECT_GT (before, 0u);

    // A block after the jump lasts a small part of a step: it plays the one
    // step due there, not the 4e12 steps in between, and the next one is
    // never more than a step ahead.
    engine.hostPosition = 1.0e12;
    render (engine, 512);
    EXPECT_EQ (newestStamp (engine) - before, 1u) << "one step sounds after the jump";
    EXPECT_GT (engine.nextArpStepBeat(), 1.0e12);
    EXPECT_LE (engine.nextArpStepBeat(), 1.0e12 + 0.25 + 0.05);

    // Play to beat 16, loop back to 0: a step sounds within one step length.
    engine.hostPosition = 15.9;
    render (engine, 4410);
    engine.hostPosition = 0.0;
    const auto atLoop = newestStamp (engine);
    const int oneStep = (int) (0.25 * 60.0 / 120.0 * 44100.0);
    render (engine, oneStep, {}, 64);
    EXPECT_GT (newestStamp (engine), atLoop);
}

TEST (KestrelEngine, AnArpSpeedChangeKeepsTheGridAndAStoppedTransportStartsAgain)
{
    KestrelEngine engine;
    engine.params[45] = 1.0f; // arp on
    engine.params[48] = 0.3f; // "1/1": four beats a step
    engine.params[49] = 0.0f; // gate "1/64"
    engine.hostPlaying = engine.hostPositionValid = true;
    engine.hostPosition = 40.0;
    const int beatSamples = 22050; // 120 BPM at 44.1 kHz
    render (engine, beatSamples, { event (0, 0x90, 60, 100) }, 441);
    const auto first = newestStamp (engine);
    ASSERT_GT (first, 0u);
    EXPECT_NEAR (engine.nextArpStepBeat(), 44.0, 1e-6);

    // "1/64" from beat 41 on: the next step comes on the old grid, at beat
    // 44; then every sixteenth of a beat.
    engine.params[48] = 0.0f;
    render (engine, beatSamples * 29 / 10, {}, 441);
    EXPECT_EQ (newestStamp (engine), first) << "no step before beat 44";
    render (engine, beatSamples / 5, {}, 441);
    EXPECT_GT (newestStamp (engine), first) << "the step due at beat 44";
    const double next = engine.nextArpStepBeat();
    EXPECT_NEAR ((next - 44.0) * 16.0, std::round ((next - 44.0) * 16.0), 1e-6) << "on the grid from beat 44";

    // The transport stops: the engine's own clock stands far behind; the
    // arpeggio goes on within a step instead of waiting out the distance.
    engine.params[48] = 0.3f;
    render (engine, beatSamples, {}, 441);
    const auto beforeStop = newestStamp (engine);
    engine.hostPlaying = false;
    render (engine, 441 * 2, {}, 441);
    EXPECT_GT (newestStamp (engine), beforeStop);
    EXPECT_LT (engine.nextArpStepBeat(), 40.0) << "the step grid follows the engine's clock";
}

TEST (KestrelEngine, ArpeggiatorUpDownWalksTheChordWithoutRepeatingEnds)
{
    KestrelEngine engine;
    engine.params[45] = 1.0f;
    engine.params[47] = 2.0f / 4.99f + 0.01f; // Up/Dn
    std::vector<int> played;
    uint64_t seen = 0;
    render (engine, 16, { event (0, 0x90, 60, 100), event (0, 0x90, 64, 100), event (0, 0x90, 67, 100) });
    for (int i = 0; i < 44100 * 2 && played.size() < 8; i += 64)
    {
        render (engine, 64);
        for (int v = 0; v < KestrelEngine::numVoices; ++v)
            if (engine.voice (v).startStamp > seen && engine.voice (v).active)
            {
                seen = engine.voice (v).startStamp;
                played.push_back (engine.voice (v).note);
            }
    }
    EXPECT_EQ (played, (std::vector<int> { 60, 64, 67, 64, 60, 64, 67, 64 }));
}

TEST (KestrelEngine, GatePatternZeroSilencesAndMixZeroPasses)
{
    const auto level = [] (float pattern, float mix) {
        KestrelEngine engine;
        engine.params[71] = 1.0f;
        engine.params[62] = 1.0f;
        engine.params[64] = pattern;
        engine.params[72] = mix;
        const auto out = render (engine, 22050, { event (0, 0x90, 60, 100) });
        return rmsOf (out, 11025, out.size());
    };
    EXPECT_LT (level (0.0f, 1.0f), 1e-4);
    EXPECT_NEAR (level (0.0f, 0.0f), level (1.0f, 1.0f), 1e-6);
    EXPECT_GT (level (1.0f, 1.0f), 0.01);
}

TEST (KestrelEngine, DelayLengthsFollowTempoAndImpossibleOnesMuteTheWetPath)
{
    // An impulse in the left channel through the delay alone.
    struct Case { float time; float mode; double tempo; int echoAt; double echoGain; };
    const Case cases[] = {
        { 3.0f / 26.0f, 0.3333333f, 120.0, 22050, 0.7071 },             // "1/4", stereo
        { 0.0f, 0.76f, 120.0, 44, 1.3 },                                 // "Cross": right only, 1 ms
        { 26.0f / 26.0f, 0.3333333f, 60.0, -1, 0.0 },                    // "4/1." at 60 BPM: too long
        { 3.0f / 26.0f, 0.3333333f, std::numeric_limits<double>::infinity(), -1, 0.0 },
    };
    for (const auto& c : cases)
    {
        KestrelEngine engine;
        engine.params[73] = 1.0f;
        engine.params[41] = 0.5f;
        engine.params[43] = 0.0f;
        engine.params[44] = 0.0f;
        engine.params[42] = c.time;
        engine.params[74] = c.mode;
        engine.tempo = c.tempo;
        std::vector<double> left (30000), right (30000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            double l = i == 0 ? 1.0 : 0.0, r = c.mode > 0.75f && i == 0 ? 1.0 : 0.0;
            engine.processEffectsSample (l, r);
            left[i] = l;
            right[i] = r;
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        }
        if (c.echoAt < 0)
        {
            for (size_t i = 1; i < left.size(); ++i) ASSERT_EQ (left[i], 0.0) << i;
            EXPECT_NEAR (left[0], std::cos (0.25 * 3.14159265358979), 1e-9);
        }
        else if (c.mode > 0.75f)
            EXPECT_NEAR (right[(size_t) c.echoAt], c.echoGain, 1e-6);
        else
        {
            EXPECT_NEAR (left[(size_t) c.echoAt], c.echoGain, 1e-3);
            EXPECT_EQ (left[(size_t) c.echoAt - 1], 0.0);
        }
    }
}

TEST (KestrelEngine, ReverbLinesAndBesselFunction)
{
    KestrelReverb reverb;
    EXPECT_EQ (reverb.combLength (0, 0), 1116);
    EXPECT_EQ (reverb.combLength (1, 7), 1640);
    EXPECT_EQ (reverb.preDelayLength(), 11027);
    reverb.prepare (88200.0);
    EXPECT_EQ (reverb.combLength (0, 0), 2232);
    reverb.prepare (100.0);
    EXPECT_EQ (reverb.combLength (0, 7), 3);
    EXPECT_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (8.0), 427.564, 1e-3);
}

TEST (KestrelEngine, ReverbImpulseEchoesAtTheCombLengthsAfterThePredelay)
{
    // With no feedback and no damping one input sample reaches the output as
    // one echo of 0.015 per comb; the shortest all-pass (225) is longer than
    // the gap up to the third comb, so the first three echoes stand alone.
    for (const int preDelay : { 0, 100, 8820 })
    {
        KestrelReverb reverb;
        const int length = preDelay + 1300;
        std::vector<double> left, right;
        for (int n = 0; n < length; ++n)
        {
            double l = 0.0, r = 0.0;
            reverb.process (n == 0 ? 1.0 : 0.0, 0.0, preDelay, 0.0f, 0.0f, l, r);
            left.push_back (l);
            right.push_back (r);
        }
        for (const auto& [channel, echoes] : { std::pair { &left, std::vector<int> { 1116, 1188, 1277 } },
                                               { &right, std::vector<int> { 1139, 1211 } } })
            for (int n = 0; n < length; ++n)
            {
                const bool echo = std::find (echoes.begin(), echoes.end(), n - preDelay) != echoes.end();
                EXPECT_FLOAT_EQ ((float) (*channel)[(size_t) n], echo ? 0.015f : 0.0f)
                    << (channel == &left ? "left" : "right") << " sample " << n << ", predelay " << preDelay;
            }
    }

    // A rate so low that the lines shrink to a sample or two still rings
    // finitely and dies away without feedback.
    KestrelReverb tiny;
    tiny.prepare (10.0);
    double peak = 0.0, last = 1.0;
    for (int n = 0; n < 2000; ++n)
    {
        double l = 0.0, r = 0.0;
        tiny.process (n < 10 ? 1.0 : 0.0, n < 10 ? 1.0 : 0.0, 3, n < 1000 ? 0.98f : 0.0f, 0.2f, l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
        peak = std::max (peak, std::abs (l));
        last = std::abs (l) + std::abs (r);
    }
    EXPECT_GT (peak, 0.0);
    EXPECT_LT (last, 1.0e-3);
}

TEST (KestrelEngine, WavesAtTheirEdges)
{
    KestrelNoiseState state;
    EXPECT_NEAR (kestrelWaveSample (31, 0.0, 0.0, 0.01, false, state), -0.0292770, 1e-6);
    KestrelNoiseState s;
    struct Case { int wave; double p, shape, step; bool wrapped; double expected; };
    const Case cases[] = {
        { 1, 0.0, 0, 0.01, false, -1.0 }, { 1, 0.5, 0, 0.01, false, 1.0 },
        { 2, 0.74, 0, 0.01, false, -1.0 }, { 2, 0.75, 0, 0.01, false, 1.0 },
        { 4, 0.3, 0, 0.01, true, 2.0 }, { 4, 0.3, 0, 0.01, false, 0.0 },
        { 5, 0.255, 0, 0.01, false, 2.5 }, { 5, 0.5, 1, 0.01, false, 5.0 }, { 5, 0.4, 0, 0.01, false, 0.0 },
        { 23, 0.3, 1, 0.01, false, 0.0 }, { 27, 0.2, 0, 0.01, false, -1.4 }, { 40, 0.75, 0, 0.01, false, 0.5 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (kestrelWaveSample (c.wave, c.p, c.shape, c.step, c.wrapped, s), c.expected) << c.wave << " " << c.p;
    KestrelNoiseState c64;
    const double a = kestrelWaveSample (29, 0.01, 0, 0.01, false, c64);
    EXPECT_EQ (kestrelWaveSample (29, 0.1, 0, 0.01, false, c64), a);
    EXPECT_NE (kestrelWaveSample (29, 0.13, 0, 0.01, false, c64), a);
}

// The closed-form waves at points worked out by hand from their definitions,
// and the table waves against their own rows: a morph wave interpolates
// columns and the two rows around 20 s, "Digi" reads one row, "Cmb2" a
// column without interpolation.
TEST (KestrelEngine, WaveFormulasGiveTheirValues)
{
    struct Case
    {
        int wave;
        double p, shape, expected;
    };
    const Case cases[] = {
        { 9, 0.3, 0, 0.2 },       { 9, 0.6, 0, -0.2 },       { 9, 0.8, 0, -0.2 },      { 9, 0.9, 0, -0.6 },
        { 10, 0.25, 0, 0.625 },   { 10, 0.75, 0, -0.625 },   { 11, 0.65, 0.6, 1.0 },   { 11, 0.75, 0.6, -1.0 },
        { 11, 0.95, 0.6, 1.0 },   { 12, 0.3, 0.2, 0.8 },     { 12, 0.4, 0.2, -0.8 },   { 12, 0.6, 0.2, 0.8 },
        { 12, 0.7, 0.2, -0.8 },   { 12, 0.6, 0.6, -0.8 },    { 12, 0.33, 0.2, 0.8 },   { 12, 0.36, 0.2, -0.8 },
        { 12, 0.64, 0.2, 0.8 },   { 12, 0.66, 0.2, -0.8 },    { 13, 0.1, 0.48, -1.0 },  { 13, 0.2, 0.48, 1.0 },
        { 13, 0.3, 0.48, -1.0 },  { 13, 0.4, 0.48, 1.0 },    { 13, 0.5, 0.48, -1.0 },  { 13, 0.9, 0.48, 1.0 },
        { 13, 0.97, 0.48, -1.0 }, { 14, 0.1, 0.4, 0.0 },     { 14, 0.3, 0.4, 1.0 },    { 14, 0.6, 0.4, 0.0 },
        { 14, 0.8, 0.4, -1.4 },   { 16, 0.1, 0.3, -1.1 },    { 16, 0.4, 0.3, -0.2 },   { 16, 0.65, 0.3, -1.1 },
        { 16, 0.8, 0.3, 0.6 },    { 16, 0.97, 0.3, -1.1 },   { 17, 0.7, 0.6, 0.0 },    { 17, 0.9, 0.6, -0.75 },
        { 17, 0.3, 0.6, 0.25 },   { 18, 0.3, 0.5, 0.2 },     { 18, 0.8, 0.5, 0.2 },    { 19, 0.2, 0.3, 0.6 },
        { 19, 0.7, 0.3, -0.9 },   { 19, 0.5, 0.3, -1.65 },   { 19, 0.05, 0.3, -1.65 }, { 20, 0.05, 0.4, 0.15 },
        { 20, 0.3, 0.4, 0.9 },    { 20, 0.5, 0.4, -1.7 },    { 20, 0.7, 0.4, -0.9 },   { 20, 0.95, 0.4, -0.15 },
        { 21, 0.1, 0.6, 0.3 },    { 21, 0.35, 0.6, 1.05 },     { 21, 0.17, 0.6, -1.8 },  { 21, 0.6, 0.6, -1.2 },
        { 21, 0.95, 0.6, -1.8 },  { 22, 0.3, 0.6, -0.25 },   { 22, 0.7, 0.6, 0.0 },    { 22, 0.9, 0.6, 0.75 },
        { 23, 0.125, 0.5, 1.4 },  { 23, 0.6, 0.5, 0.0 },     { 26, 0.25, 0.0, 2.0 },   { 26, 0.1, 0.1, 1.8432 },
    };
    KestrelNoiseState state;
    for (const auto& c : cases)
        EXPECT_NEAR (kestrelWaveSample (c.wave, c.p, c.shape, 0.001, false, state), c.expected, 1e-9)
            << "wave " << c.wave << " at " << c.p << ", shape " << c.shape;

    const auto at = [] (StoredWave t, int row, int column) { return (double) storedWaveValue (t, row, column); };
    const auto morph = [&] (StoredWave t, int column, double f, int row, double r) {
        const int next = (column + 1) % 256;
        const double y0 = at (t, row, column) + f * (at (t, row, next) - at (t, row, column));
        const double y1 = at (t, row + 1, column) + f * (at (t, row + 1, next) - at (t, row + 1, column));
        return y0 + r * (y1 - y0);
    };
    // wave, table, column and fraction of the phase, shape, row and fraction of 20 s
    const struct
    {
        int wave;
        StoredWave table;
        int column;
        double f, shape;
        int row;
        double r;
    } morphs[] = { { 15, StoredWave::fmSquare, 10, 0.25, 0.37, 7, 0.4 }, { 24, StoredWave::fm, 200, 0.5, 0.05, 1, 0.0 },
                   { 25, StoredWave::am, 255, 0.5, 1.0, 19, 1.0 },       { 28, StoredWave::syncNoise, 37, 0.75, 0.63, 12, 0.6 } };
    for (const auto& m : morphs)
        EXPECT_NEAR (kestrelWaveSample (m.wave, (m.column + m.f) / 256.0, m.shape, 0.001, false, state),
                     morph (m.table, m.column, m.f, m.row, m.r), 1e-6)
            << "wave " << m.wave;
    const double digi = at (StoredWave::digital, 6, 100) + 0.5 * (at (StoredWave::digital, 6, 101) - at (StoredWave::digital, 6, 100));
    EXPECT_NEAR (kestrelWaveSample (27, 100.5 / 256.0, 0.3, 0.001, false, state), digi, 1e-6);
    EXPECT_EQ (kestrelWaveSample (6, 0.5004, 0.0, 0.001, false, state), at (StoredWave::comb2, 0, 512));
}

// The combs feed back their damped echoes: the impulse response sums to the
// network's gain at DC, 8 x 0.015 / (1 - feedback) per channel whatever the
// damping below 1, while a damping of 1 holds the combs' filters at 0 so
// that nothing comes round again.
TEST (KestrelEngine, ReverbCombsFeedBackTheirDampedEchoes)
{
    const struct
    {
        float feedback, damp;
        double sum;
    } cases[] = { { 0.0f, 0.0f, 0.12 }, { 0.5f, 0.0f, 0.24 }, { 0.5f, 0.5f, 0.24 }, { 0.5f, 1.0f, 0.12 }, { 0.75f, 0.3f, 0.48 } };
    for (const auto& c : cases)
    {
        KestrelReverb reverb;
        double left = 0.0, right = 0.0;
        for (int n = 0; n < 250000; ++n)
        {
            double l = 0.0, r = 0.0;
            reverb.process (n == 0 ? 1.0 : 0.0, 0.0, 0, c.feedback, c.damp, l, r);
            left += l;
            right += r;
        }
        EXPECT_NEAR (left, c.sum, 1e-4 * c.sum) << c.feedback << " " << c.damp;
        EXPECT_NEAR (right, c.sum, 1e-4 * c.sum) << c.feedback << " " << c.damp;
    }
}

// The delay's routings on one impulse at 120 BPM ("1/4": 22050 samples, no
// damping, half wet): stereo keeps it left and repeats it there at the
// feedback; mono sends half of it to both sides; ping-pong answers on the
// right first and then on the left. The reverb's mix and width weigh its
// two wet outputs, and "Reserved 8" off bypasses both effects.
TEST (KestrelEngine, DelayRoutingsAndReverbMixAsTheirParametersSay)
{
    const double wet = std::sin (0.25 * 3.14159265358979), f = 0.95 * 0.5;
    const struct
    {
        float mode;
        double firstLeft, firstRight, secondLeft, secondRight;
    } delays[] = { { 1.0f / 3.0f, wet, 0.0, wet * f, 0.0 },        // "Stereo"
                   { 0.0f, wet * 0.5, wet * 0.5, wet * 0.5 * f, wet * 0.5 * f }, // "Mono"
                   { 0.6f, 0.0, wet, wet * f, 0.0 } };              // "PingPong"
    for (const auto& c : delays)
    {
        KestrelEngine engine;
        engine.params[73] = 1.0f;
        engine.params[74] = c.mode;
        engine.params[42] = 3.0f / 26.0f;
        engine.params[41] = 0.5f;
        engine.params[43] = 0.5f;
        engine.params[44] = 0.0f;
        engine.params[75] = 0.0f;
        std::vector<double> left, right;
        for (int n = 0; n <= 44100; ++n)
        {
            double l = n == 0 ? 1.0 : 0.0, r = 0.0;
            engine.processEffectsSample (l, r);
            left.push_back (l);
            right.push_back (r);
        }
        SCOPED_TRACE (c.mode);
        EXPECT_NEAR (left[22050], c.firstLeft, 1e-7);
        EXPECT_NEAR (right[22050], c.firstRight, 1e-7);
        EXPECT_NEAR (left[44100], c.secondLeft, 1e-7);
        EXPECT_NEAR (right[44100], c.secondRight, 1e-7);
        EXPECT_EQ (left[22049], 0.0);
        EXPECT_EQ (right[22051], 0.0);
    }

    // Reverb fully wet: width 1 keeps each side's own wet signal at 1.5, width
    // 0 gives both sides the mean of the two at 1.5.
    for (const float width : { 1.0f, 0.0f })
    {
        KestrelEngine engine;
        KestrelReverb reference;
        engine.params[73] = 0.0f;
        engine.params[75] = 1.0f;
        engine.params[76] = 1.0f;
        engine.params[80] = width;
        double largest = 0.0;
        for (int n = 0; n < 6000; ++n)
        {
            const double inL = n == 0 ? 1.0 : 0.0, inR = n == 3 ? 0.5 : 0.0;
            double l = inL, r = inR, wetL = 0.0, wetR = 0.0;
            engine.processEffectsSample (l, r);
            reference.process (inL, inR, (int) (0.2 * engine.params[77] * 44100.0), (float) (0.28 * engine.params[78] + 0.7),
                               (float) (0.4 * engine.params[79]), wetL, wetR);
            const double w1 = 1.5 * (0.5 + 0.5 * width), w2 = 1.5 * 0.5 * (1.0 - width);
            ASSERT_NEAR (l, w1 * wetL + w2 * wetR, 1e-9) << "width " << width << " sample " << n;
            ASSERT_NEAR (r, w1 * wetR + w2 * wetL, 1e-9) << "width " << width << " sample " << n;
            largest = std::max (largest, std::abs (l));
        }
        EXPECT_GT (largest, 1e-3);
    }

    KestrelEngine bypassed;
    bypassed.params[87] = 0.0f;
    bypassed.params[73] = bypassed.params[75] = 1.0f;
    for (int n = 0; n < 30000; ++n)
    {
        double l = n == 0 ? 1.0 : 0.25, r = -0.5;
        bypassed.processEffectsSample (l, r);
        ASSERT_EQ (l, n == 0 ? 1.0 : 0.25);
        ASSERT_EQ (r, -0.5);
    }
}

// Every oscillator and unison copy of a voice starts its noise at the same
// seed, so noise on oscillator 1 alone and on oscillator 2 alone render the
// same samples, and the copies of a fat voice draw the same values.
TEST (KestrelEngine, EveryNoiseStateOfAVoiceStartsAtOneSeed)
{
    const float noise = 31.5f / 32.0f; // "Ns"
    const auto alone = [&] (int oscillator) {
        KestrelEngine engine;
        for (int i = 0; i < 3; ++i)
        {
            engine.params[i] = i == oscillator ? noise : 0.0f;
            engine.params[82 + i] = 0.8f;
        }
        engine.params[3] = 0.0f; // one copy
        return render (engine, 4096, { event (0, 0x90, 60, 100) });
    };
    const auto first = alone (0), second = alone (1);
    ASSERT_GT (rmsOf (first, 0, first.size()), 0.001);
    EXPECT_EQ (first, second);

    KestrelEngine fat;
    for (int i = 0; i < 3; ++i)
    {
        fat.params[i] = noise;
        fat.params[82 + i] = 0.8f;
    }
    fat.params[3] = 0.5f;
    fat.params[100] = 1.0f; // ten copies
    render (fat, 1000, { event (0, 0x90, 60, 100) });
    const auto& v = fat.voice (0);
    ASSERT_EQ (v.unisonCount, 10);
    // As many draws from 0x12345678 as samples sounded, alike for every state.
    const auto seed = v.noiseState[0][0].seed;
    std::uint32_t walked = 0x12345678u;
    int draws = 0;
    while (walked != seed && draws < 1000)
    {
        walked = walked * 1664525u + 1013904223u;
        ++draws;
    }
    EXPECT_EQ (walked, seed) << "no walk from 0x12345678 within 1000 draws";
    EXPECT_GT (draws, 500);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < v.unisonCount; ++k)
            EXPECT_EQ (v.noiseState[j][k].seed, seed) << "oscillator " << j + 1 << " copy " << k;
}

namespace
{
std::vector<double> storedCycle (StoredWave table, int row)
{
    std::vector<double> cycle ((size_t) storedWaveLength (table));
    for (size_t i = 0; i < cycle.size(); ++i)
        cycle[i] = storedWaveValue (table, row, (int) i);
    return cycle;
}

// Amplitudes of harmonics 0..32 of one cycle.
std::vector<double> harmonicsOf (const std::vector<double>& cycle)
{
    std::vector<double> amplitude (33);
    const double n = (double) cycle.size();
    for (int h = 0; h <= 32; ++h)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < cycle.size(); ++i)
        {
            re += cycle[i] * std::cos (6.283185307179586 * h * (double) i / n);
            im += cycle[i] * std::sin (6.283185307179586 * h * (double) i / n);
        }
        amplitude[(size_t) h] = (h == 0 ? 1.0 : 2.0) * std::hypot (re, im) / n;
    }
    return amplitude;
}

// The harmonics (1..32) by falling amplitude.
std::vector<int> strongest (const std::vector<double>& amplitude, int count)
{
    std::vector<int> order (32);
    for (int h = 1; h <= 32; ++h)
        order[(size_t) h - 1] = h;
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return amplitude[(size_t) a] > amplitude[(size_t) b]; });
    order.resize ((size_t) count);
    return order;
}

double oddShare (const std::vector<double>& amplitude)
{
    double odd = 0.0, all = 0.0;
    for (int h = 1; h <= 32; ++h)
    {
        all += amplitude[(size_t) h] * amplitude[(size_t) h];
        odd += h % 2 == 1 ? amplitude[(size_t) h] * amplitude[(size_t) h] : 0.0;
    }
    return odd / all;
}
} // namespace

TEST (KestrelEngine, StoredWavesHaveTheRangesAndSpectraOfTheirKind)
{
    struct Range
    {
        const char* what;
        StoredWave table;
        int row;
        double low, high, tolerance;
    };
    const Range ranges[] = {
        { "Cmb2", StoredWave::comb2, 0, -0.62, 1.94, 0.005 },
        { "Cmb3", StoredWave::comb3, 0, -1.00, 1.69, 0.005 },
        { "Cmb4", StoredWave::comb4, 0, -0.73, 2.00, 0.005 },
        { "FM row 0", StoredWave::fm, 0, -0.7, 0.7, 0.002 },
        { "AM row 19", StoredWave::am, 19, -0.86, 1.19, 0.005 },
        { "AM row 20", StoredWave::am, 20, -0.86, 1.19, 0.005 },
        { "Digi row 0", StoredWave::digital, 0, -1.78, 1.78, 0.01 },
        { "Digi row 20", StoredWave::digital, 20, -0.03, 0.03, 0.002 },
    };
    for (const auto& r : ranges)
    {
        const auto cycle = storedCycle (r.table, r.row);
        EXPECT_NEAR (*std::min_element (cycle.begin(), cycle.end()), r.low, r.tolerance) << r.what;
        EXPECT_NEAR (*std::max_element (cycle.begin(), cycle.end()), r.high, r.tolerance) << r.what;
    }
    for (int row = 0; row <= 20; ++row)
    {
        const auto fm = storedCycle (StoredWave::fm, row), sync = storedCycle (StoredWave::syncNoise, row);
        EXPECT_NEAR (*std::max_element (fm.begin(), fm.end()), 0.7, 0.02) << "FM row " << row;
        EXPECT_NEAR (*std::min_element (sync.begin(), sync.end()), -0.75, 0.05) << "SyNs row " << row;
        EXPECT_NEAR (*std::max_element (sync.begin(), sync.end()), 0.75, 0.05) << "SyNs row " << row;
    }

    // The combs: almost no offset, their strongest harmonics, even ones only for two.
    struct Comb
    {
        const char* what;
        StoredWave table;
        std::vector<int> strongest;
        bool evenOnly;
    };
    for (const auto& c : { Comb { "Cmb2", StoredWave::comb2, { 2, 8, 6 }, false },
                           Comb { "Cmb3", StoredWave::comb3, { 2, 6, 8 }, true },
                           Comb { "Cmb4", StoredWave::comb4, { 14, 16, 2 }, true } })
    {
        const auto amplitude = harmonicsOf (storedCycle (c.table, 0));
        EXPECT_LT (amplitude[0], 0.01) << c.what;
        EXPECT_EQ (strongest (amplitude, 3), c.strongest) << c.what;
        if (c.evenOnly)
            EXPECT_LT (oddShare (amplitude), 1e-6) << c.what;
        else
            EXPECT_GT (oddShare (amplitude), 1e-3) << c.what;
    }

    // The morph tables' rows.
    const auto fm0 = harmonicsOf (storedCycle (StoredWave::fm, 0));
    EXPECT_NEAR (fm0[1], 0.7, 0.002) << "FM row 0 is a sine";
    EXPECT_LT (fm0[2] + fm0[3] + fm0[4], 0.002);
    EXPECT_EQ (strongest (harmonicsOf (storedCycle (StoredWave::am, 0)), 2), (std::vector<int> { 1, 2 }));
    auto middle = strongest (harmonicsOf (storedCycle (StoredWave::am, 10)), 2);
    std::sort (middle.begin(), middle.end());
    EXPECT_EQ (middle, (std::vector<int> { 8, 9 })) << "AM's middle rows";
    EXPECT_EQ (strongest (harmonicsOf (storedCycle (StoredWave::fmSquare, 0)), 1), (std::vector<int> { 3 }));
    const auto square = harmonicsOf (storedCycle (StoredWave::digital, 0));
    EXPECT_GT (oddShare (square), 1.0 - 1e-6) << "Digi row 0: odd harmonics";
    EXPECT_GT (square[15], 0.1);
    EXPECT_LT (*std::max_element (square.begin() + 16, square.end()), 1e-3) << "none above the 15th";
    EXPECT_LT (oddShare (harmonicsOf (storedCycle (StoredWave::digital, 1))), 1e-6) << "Digi row 1: even harmonics";
    const auto sixteenth = harmonicsOf (storedCycle (StoredWave::digital, 19));
    EXPECT_EQ (strongest (sixteenth, 1), (std::vector<int> { 16 }));
    EXPECT_LT (*std::max_element (sixteenth.begin(), sixteenth.begin() + 16), 1e-3 * sixteenth[16]) << "Digi row 19: the 16th alone";
}

TEST (KestrelEngine, EqualiserIsCarriedOverToOtherRates)
{
    KestrelEngine engine;
    render (engine, 64);
    EXPECT_DOUBLE_EQ (engine.eqCoefficients (0)[0], 0.6530749103492753);
    engine.prepare (48000.0);
    render (engine, 64);
    EXPECT_EQ (engine.getTickLength(), 48.0);
    EXPECT_NE (engine.eqCoefficients (0)[0], 0.6530749103492753);
    EXPECT_TRUE (std::isfinite (engine.eqCoefficients (0)[0]));
}

// Every mode over the keys 64, 60, 67 (pressed in that order) and two
// octaves: sorted but for "Order", "Down" walking each octave downward,
// "Up/Dn" without repeated ends, "Random" from the 32-bit LCG seeded
// 0x2468ACE1 over the sorted sequence; a note raised past 127 stays there.
TEST (KestrelEngine, EveryArpModePlaysItsSequence)
{
    const auto play = [] (int mode, std::vector<int> keys, size_t count) {
        KestrelEngine engine;
        engine.params[45] = 1.0f;
        engine.params[47] = (float) mode / 4.99f + 0.01f;
        engine.params[50] = 1.0f / 3.99f + 0.01f; // two octaves
        std::vector<KestrelMidiEvent> events;
        for (int k : keys)
            events.push_back (event (0, 0x90, k, 100));
        std::vector<int> played;
        uint64_t seen = 0;
        render (engine, 16, events);
        for (int i = 0; i < 44100 * 8 && played.size() < count; i += 64)
        {
            for (int v = 0; v < KestrelEngine::numVoices; ++v)
                if (engine.voice (v).startStamp > seen && engine.voice (v).active)
                {
                    seen = engine.voice (v).startStamp;
                    played.push_back (engine.voice (v).note);
                }
            render (engine, 64);
        }
        played.resize (std::min (played.size(), count));
        return played;
    };
    using V = std::vector<int>;
    const V keys { 64, 60, 67 };
    EXPECT_EQ (play (0, keys, 7), (V { 60, 64, 67, 72, 76, 79, 60 })) << "Up";
    EXPECT_EQ (play (1, keys, 7), (V { 67, 64, 60, 79, 76, 72, 67 })) << "Down";
    EXPECT_EQ (play (2, keys, 9), (V { 60, 64, 67, 64, 72, 76, 79, 76, 60 })) << "Up/Dn";
    EXPECT_EQ (play (3, keys, 7), (V { 64, 60, 67, 76, 72, 79, 64 })) << "Order";

    const V sorted { 60, 64, 67, 72, 76, 79 };
    V random;
    std::uint32_t state = 0x2468ACE1u;
    for (int step = 0; step < 12; ++step)
    {
        state = state * 1664525u + 1013904223u;
        random.push_back (sorted[(state >> 8) % 6]);
    }
    EXPECT_EQ (play (4, keys, 12), random) << "Random";
    EXPECT_EQ (play (0, { 120 }, 3), (V { 120, 127, 120 })) << "capped at 127";
}

// The gate reads bit m of its pattern in step m counted from the first key
// (least significant first, 16 steps round): at Mix 1 and full Contour the
// output sounds in the steps whose bit is set and falls silent in the others.
TEST (KestrelEngine, TheTranceGateFollowsItsPatternBitByBit)
{
    const int pattern = 0b0110100111000101;
    KestrelEngine engine;
    engine.params[71] = 1.0f;
    engine.params[62] = 1.0f;
    engine.params[72] = 1.0f;
    engine.params[63] = 2.0f / 20.0f; // "1/16": 0.25 beats, 5512.5 samples at 120 BPM
    engine.params[64] = (float) pattern / 65535.0f;
    const double step = 5512.5;
    const int steps = 20;
    const auto out = render (engine, (int) (step * steps), { event (0, 0x90, 60, 100) }, 44);
    std::vector<double> level;
    for (int m = 0; m < steps; ++m)
        level.push_back (rmsOf (out, (size_t) (step * (m + 0.3)), (size_t) (step * (m + 0.8))));
    double loud = 0.0;
    for (int m = 4; m < steps; ++m)
        loud = std::max (loud, level[(size_t) m]);
    ASSERT_GT (loud, 0.01);
    for (int m = 1; m < steps; ++m)
    {
        const bool on = ((pattern >> (m % 16)) & 1) != 0;
        if (on)
            EXPECT_GT (level[(size_t) m], 0.3 * loud) << "step " << m;
        else
            EXPECT_LT (level[(size_t) m], 0.02 * loud) << "step " << m;
    }
}

// Envelope 1 through its stages at the engine's 1 ms tick: a linear attack,
// a decay of e^(-6 t / D) to the sustain (its straight twin beside it), the
// sustain held, and a release from where it was.
TEST (KestrelEngine, EnvelopeStagesFollowTheirCurvesInMilliseconds)
{
    KestrelEngine engine;
    const auto knob = [] (double ms) { return (float) std::cbrt (ms / 4000.0); };
    engine.params[10] = knob (100.0); // attack
    engine.params[11] = knob (200.0); // decay
    engine.params[12] = 0.5f;         // sustain
    engine.params[13] = knob (300.0); // release
    const int perMs = 44; // about one tick
    render (engine, perMs * 50, { event (0, 0x90, 60, 100) }, perMs);
    const auto& e = engine.voice (0).env1;
    EXPECT_EQ (e.state, 1);
    EXPECT_NEAR (e.linValue, 0.5, 0.03) << "half way through the attack";
    EXPECT_EQ (e.expValue, e.linValue) << "both rise linearly";
    render (engine, perMs * 150, {}, perMs); // 100 ms into the decay
    EXPECT_EQ (e.state, 2);
    EXPECT_NEAR (e.expValue, std::exp (-3.0) * 0.5 + 0.5, 0.01);
    EXPECT_NEAR (e.linValue, 1.0 - 100.0 * 0.5 / 200.0, 0.01);
    render (engine, perMs * 200, {}, perMs);
    EXPECT_EQ (e.state, 3);
    EXPECT_EQ (e.expValue, 0.5);
    render (engine, perMs * 150, { event (0, 0x80, 60, 0) }, perMs); // 150 ms into the release
    EXPECT_EQ (e.state, 4);
    EXPECT_NEAR (e.expValue, std::exp (-3.0) * 0.5, 0.005);
    EXPECT_NEAR (e.linValue, 0.5 * 0.5, 0.01);
    render (engine, perMs * 200, {}, perMs);
    EXPECT_EQ (e.state, 0);
}

// Glide moves the pitch linearly from the last note over G[index mod 8] ms;
// the knob's 24 positions run three times through the eight times, and
// index 8 gives none.
TEST (KestrelEngine, GlideMovesThePitchOverItsTime)
{
    struct Case
    {
        float knob;
        double ms;
    };
    for (const auto& c : { Case { 5.0f / 24.0f + 0.01f, 500.0 }, Case { 13.0f / 24.0f + 0.01f, 500.0 },
                           Case { 8.0f / 24.0f + 0.01f, 0.0 }, Case { 3.0f / 24.0f + 0.01f, 125.0 } })
    {
        SCOPED_TRACE (c.knob);
        KestrelEngine engine;
        engine.params[92] = 1.0f; // Mono: the same voice glides
        engine.params[51] = 1.0f;
        engine.params[52] = c.knob;
        render (engine, 44 * 20, { event (0, 0x90, 60, 100) }, 44);
        render (engine, 44, { event (0, 0x80, 60, 0), event (0, 0x90, 72, 100) }, 44);
        const auto* v = &engine.voice (0);
        for (int i = 0; i < KestrelEngine::numVoices; ++i)
            if (engine.voice (i).active && engine.voice (i).note == 72)
                v = &engine.voice (i);
        ASSERT_EQ (v->note, 72);
        EXPECT_NEAR (v->glideTime, c.ms, 1e-9);
        if (c.ms == 0.0)
        {
            EXPECT_EQ (v->pitch, 72.0);
            continue;
        }
        render (engine, (int) (44.1 * c.ms / 2.0), {}, 44);
        EXPECT_NEAR (v->pitch, 66.0, 0.3) << "half way";
        render (engine, (int) (44.1 * c.ms), {}, 44);
        EXPECT_EQ (v->pitch, 72.0);
    }
}

// "Vel > Volume" at full scales the level by velocity / 127, at the centre
// not at all; "Env1 > Volume" at full follows envelope 1.
TEST (KestrelEngine, VelocityScalesTheLevelByItsAmount)
{
    const auto level = [] (float amount, int velocity) {
        KestrelEngine engine;
        singleSine (engine);
        engine.params[70] = amount;
        const auto out = render (engine, 44100, { event (0, 0x90, 69, velocity) });
        return rmsOf (out, 22050, out.size());
    };
    EXPECT_NEAR (level (1.0f, 64) / level (1.0f, 127), 64.0 / 127.0, 0.01);
    EXPECT_NEAR (level (0.5f, 64) / level (0.5f, 127), 1.0, 0.01);
    EXPECT_NEAR (level (0.75f, 64) / level (0.75f, 127), (0.5 + 0.5 * 64.0 / 127.0) / 1.0, 0.01);
}

// Neutral filter settings: no resonance, no drive, and nothing modulating the
// cutoff, so the filter is a plain cascade of bilinear one-poles.
static void neutralFilter (KestrelEngine& engine, float type, float cutoff)
{
    singleSine (engine);
    engine.params[7] = cutoff;
    engine.params[8] = 0.0f;
    engine.params[9] = type;
    for (int p : { 16, 22, 24, 29, 34, 39, 68, 69 })
        engine.params[(size_t) p] = 0.5f;
    engine.params[58] = 0.0f;
}

// Each filter type's output at a 220 Hz tone against the one-pole response
// 1 / (1 + j tan(pi f / fs) / g), g the cutoff row's coefficient.
TEST (KestrelEngine, FilterTypesGiveTheirCascadeResponseAtATone)
{
    using C = std::complex<double>;
    const auto steadyLevel = [] (float type, float cutoff) {
        KestrelEngine engine;
        neutralFilter (engine, type, cutoff);
        const auto out = render (engine, 44100, { event (0, 0x90, 69, 100) });
        return rmsOf (out, 22050, out.size());
    };
    const double reference = steadyLevel (0.5f / 13.0f, 1.0f); // LP 6 wide open
    ASSERT_GT (reference, 0.01);
    const double f = 220.0 * noteTuning (69);
    const double t = std::tan (3.14159265358979 * f / 44100.0);

    struct Case { int type; float cutoff; double g; const char* name; };
    const Case cases[] = {
        { 0, 0.10f, 0.01593362767, "LP 6" },  { 1, 0.10f, 0.01593362767, "LP 12" },
        { 2, 0.10f, 0.01593362767, "LP 24" }, { 2, 0.25f, 0.03775825232, "LP 24 at 529.8 Hz" },
        { 3, 0.10f, 0.01593362767, "HP 6" },  { 4, 0.25f, 0.03775825232, "HP 24" },
        { 6, 0.10f, 0.01593362767, "BP" },    { 8, 0.25f, 0.03775825232, "Ntch" },
        { 9, 0.10f, 0.01593362767, "NtLP" },
    };
    for (const auto& c : cases)
    {
        const C h = 1.0 / C (1.0, t / c.g);
        const C h2 = h * h, h4 = h2 * h2;
        const C response[] = { h, h2, h4, 1.0 - h4, 1.0 - h, 0.0, 2.0 * (h4 - h2), 0.0, (h + 1.0) / 2.0,
                               (h + 1.0) / 2.0 - 1.5 * h4 };
        const double expected = std::abs (response[c.type]);
        const double measured = steadyLevel ((c.type + 0.5f) / 13.0f, c.cutoff) / reference;
        EXPECT_NEAR (measured, expected, 0.01 * expected + 1e-4) << c.name;
    }
}

// The drive multiplies a small signal by its table's gain at the knob.
TEST (KestrelEngine, DriveGivesASmallSignalItsTableGain)
{
    const auto steadyLevel = [] (float drive) {
        KestrelEngine engine;
        neutralFilter (engine, 0.5f / 13.0f, 1.0f);
        engine.params[82] = 0.003f; // level 9e-6: far below the drive's bend
        engine.params[58] = drive;
        const auto out = render (engine, 44100, { event (0, 0x90, 69, 100) });
        return rmsOf (out, 22050, out.size());
    };
    const double bypassed = steadyLevel (0.0f);
    ASSERT_GT (bypassed, 0.0);
    const std::pair<float, double> rows[] = { { 0.1f, 0.9794 },  { 0.12f, 0.97854 },   { 0.25f, 1.0846 },
                                              { 0.5f, 3.0662 }, { 0.75f, 11.19239 }, { 1.0f, 32.7022 } };
    for (const auto& [drive, gain] : rows)
        EXPECT_NEAR (steadyLevel (drive) / bypassed, gain, 0.005 * gain) << "drive " << drive;
}
