// Opaltone's native FM engine: the level, rate and envelope math it shares
// with the operator cards, the parameters derived from a voice, pitch and
// bend, voice stealing, the LFO delay, the MIDI it takes (notes, pedal,
// controllers, parameter changes, voice dumps, tuning), the DC blocker and
// the function settings it is given.

#include "SignalTestSupport.h"
#include "hosted/opaltone/native/NativeFmEngine.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace brvl_opaltone;
using namespace brimvale;
using brimvale::test::toDb;
using brimvale::test::toneAmplitude;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> renderSeconds (NativeFmEngine& engine, double seconds)
{
    std::vector<float> out ((size_t) (seconds * rate), 0.0f);
    for (size_t start = 0; start < out.size(); start += 32)
        engine.render (out.data() + start, (int) juce::jmin<size_t> (32, out.size() - start));
    return out;
}

void send (NativeFmEngine& engine, std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> b;
    for (int x : bytes)
        b.push_back ((juce::uint8) x);
    engine.handleMidi (b.data(), (int) b.size());
}

// The native start voice with operator 1 changed by `edit` (its 21 bytes).
oplt::Voice withOperator1 (std::function<void (juce::uint8*)> edit)
{
    auto v = nativeStartVoice();
    edit (v.data() + 105);
    return v;
}

NativeFmEngine& prepared (NativeFmEngine& engine, const oplt::Voice& voice)
{
    engine.setSampleRate (rate);
    engine.setVoice (voice);
    return engine;
}
} // namespace

TEST (OpaltoneDxMath, LevelsRatesScalingAndRatios)
{
    EXPECT_FLOAT_EQ (dxLevelToDb (0), -95.25f);
    EXPECT_FLOAT_EQ (dxLevelToDb (19), -60.75f);
    EXPECT_FLOAT_EQ (dxLevelToDb (20), -59.25f);
    EXPECT_FLOAT_EQ (dxLevelToDb (140), 0.0f);
    EXPECT_FLOAT_EQ (dxLevelToDb (-3), -95.25f);
    EXPECT_FLOAT_EQ (dxRateToDbPerSecond (120.0f), 16600.0f);
    EXPECT_NEAR (dxRateToDbPerSecond (50.0f), 72.4f, 0.05f);
    EXPECT_NEAR (dxRateToDbPerSecond (0.0f), 0.283f, 0.001f);

    // Note 16 above the break point is the left side's group 0, 17 the right's.
    EXPECT_EQ (dxKeyboardLevelScaling (39 + 16, 39, 99, 99, 3, 3), 0);
    EXPECT_EQ (dxKeyboardLevelScaling (39 + 17, 39, 99, 99, 3, 3), 0);
    EXPECT_EQ (dxKeyboardLevelScaling (39 + 20, 39, 0, 99, 0, 3), (1 * 99 * 329) >> 12);
    // Group 40 on an exponential curve reads the table's last entry.
    EXPECT_EQ (dxKeyboardLevelScaling (127, 0, 0, 99, 0, 2), (250 * 99 * 329) >> 15);
    EXPECT_EQ (dxKeyboardLevelScaling (127, 0, 0, 99, 0, 1), -((250 * 99 * 329) >> 15));

    EXPECT_FLOAT_EQ (dxKeyboardRateScaling (0, 127), 0.0f);
    EXPECT_FLOAT_EQ (dxKeyboardRateScaling (7, 127), 27.0f * 1.88f);
    EXPECT_FLOAT_EQ (dxOperatorRatio (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (dxOperatorRatio (31, 99), 1.99f * 31.0f);
    EXPECT_FLOAT_EQ (dxOperatorRatio (40, 0), 31.0f);

    // The LFO speed table keeps its precise entries.
    EXPECT_FLOAT_EQ (dxLfoSpeedHz (7), 1.125302f);
    EXPECT_FLOAT_EQ (dxLfoSpeedHz (35), 5.617346f);
    EXPECT_FLOAT_EQ (dxLfoDelayHoldSeconds (99), 6.0f);
    EXPECT_FLOAT_EQ (dxLfoDelayFadeSeconds (99), 3.02f);
}

TEST (OpaltoneDxMath, EnvelopeAttackReleaseAndFlatPitch)
{
    DXEnvelope env;
    const int rates[4] = { 50, 50, 50, 50 }, levels[4] = { 99, 99, 99, 90 };
    dxEnvelopeSetRatesLevels (env, rates, levels, 0.0f);
    env.restart();
    const float first = env.advance (1.0e-6f);
    EXPECT_NEAR (first, -53.1f, 0.01f) << "an attack from the floor starts at -53.1 dB";
    for (int i = 0; i < 2000; ++i)
        env.advance (0.001f);
    env.release();
    for (int i = 0; i < 20000; ++i)
        env.advance (0.001f);
    EXPECT_FALSE (env.finished) << "a release level above -95 dB holds";
    EXPECT_NEAR (env.level, dxLevelToDb (90), 0.001f);

    DXPitchEnvelope pitch;
    const int pitchRates[4] = { 99, 99, 99, 99 }, flat[4] = { 50, 50, 50, 50 };
    pitch.setRatesLevels (pitchRates, flat);
    EXPECT_EQ (pitch.advance (0.5f), 0.0f);
}

TEST (OpaltoneNativeVoice, ParametersDerivedFromTheVoice)
{
    auto v = nativeStartVoice();
    auto* op1 = v.data() + 105;
    op1[17] = 1; // fixed
    op1[18] = 2;
    op1[19] = 0;
    op1[20] = 14;
    op1[14] = 3;
    v[135] = 7;
    v[138] = 99;
    v[140] = 50;
    v[143] = 7;
    NativeVoiceParams p;
    deriveVoiceParams (p, v);
    EXPECT_FLOAT_EQ (p.operators[0].fixedHz, 100.0f);
    EXPECT_FLOAT_EQ (p.operators[0].ratio, 1.0f);
    EXPECT_NEAR (p.operators[0].detune, std::exp2 (11.9 / 1200.0), 1.0e-6);
    EXPECT_FLOAT_EQ (p.operators[0].ampModDepthDb, 44.0f);
    EXPECT_FLOAT_EQ (p.operators[1].fixedHz, 0.0f) << "operator 2 stays in ratio mode";
    EXPECT_FLOAT_EQ (p.feedbackAmount, 2.07f);
    EXPECT_FLOAT_EQ (p.lfoDelayHold, 6.0f);
    EXPECT_FLOAT_EQ (p.lfoDelayFade, 3.02f);
    EXPECT_NEAR (p.lfoAmpDepth, std::pow (50.0 / 99.0, 2.9), 1.0e-6);
    EXPECT_FLOAT_EQ (p.pitchModSens, 7.0f);
    v[135] = 1;
    v[138] = 0;
    deriveVoiceParams (p, v);
    EXPECT_NEAR (p.feedbackAmount, 0.0323f, 1.0e-4f);
    EXPECT_EQ (p.lfoDelayHold, 0.0f);
    EXPECT_EQ (p.lfoDelayFade, 0.0f);
    v[135] = 0;
    deriveVoiceParams (p, v);
    EXPECT_EQ (p.feedbackAmount, 0.0f);

    // Every row of the algorithm table: modulators have higher indices, no
    // carrier modulates, and the carrier count is right.
    for (const auto& row : dxAlgorithmTable())
    {
        int modulated = 0;
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (row[(size_t) k] & ((2 << k) - 1), 0);
            modulated |= row[(size_t) k];
        }
        EXPECT_EQ (modulated & row[6], 0);
        EXPECT_EQ (juce::countNumberOfBits ((juce::uint32) row[6]), row[9]);
    }
}

TEST (OpaltoneNativeEngine, PlaysAtThePitchOfTheKeyAndOfAFixedOperator)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    engine.noteOn (69, 100);
    auto y = renderSeconds (engine, 0.5);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ y.begin() + 4800, y.end() }, rate), 440.0, 0.05);
    EXPECT_NEAR (test::toneAmplitude ({ y.begin() + 4800, y.end() }, 440.0, rate), 0.175 / 2.0, 0.002)
        << "one carrier of two at full level";

    // Fixed mode, coarse 2 fine 0: 100 Hz times the detune, whatever the key.
    for (int detune : { 7, 14 })
        for (int note : { 40, 90 })
        {
            NativeFmEngine fixed;
            prepared (fixed, withOperator1 ([&] (juce::uint8* op) {
                          op[17] = 1;
                          op[18] = 2;
                          op[19] = 0;
                          op[20] = (juce::uint8) detune;
                      }));
            fixed.noteOn (note, 100);
            const auto f = renderSeconds (fixed, 0.5);
            EXPECT_NEAR (test::zeroCrossingFrequency ({ f.begin() + 4800, f.end() }, rate),
                         100.0 * std::exp2 ((detune - 7) * 1.7 / 1200.0), 0.005)
                << detune << " " << note;
        }

    // Transpose 48 on note 120 plays note 127's frequency.
    auto high = nativeStartVoice();
    high[144] = 48;
    NativeFmEngine transposed;
    prepared (transposed, high);
    transposed.noteOn (120, 100);
    const auto t = renderSeconds (transposed, 0.25);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ t.begin() + 2400, t.end() }, rate), 440.0 * std::exp2 (58.0 / 12.0),
                 2.0);
}

TEST (OpaltoneNativeEngine, BendContinuousAndInSteps)
{
    struct Case
    {
        float range;
        int step;
        int bend14; // 14-bit bend value
        float semitones;
    };
    const Case cases[] = {
        { 2.0f, 0, 16383, 2.0f * 8191.0f / 8192.0f },
        { 12.0f, 0, 0, -12.0f },
        { 2.0f, 5, 16383, 10.0f },
        { 2.0f, 5, 0, -10.0f },
        { 2.0f, 13, 16383, 12.0f },
        { 2.0f, 12, 16383, 12.0f },
        { 2.0f, 3, 8192 + 100, 0.0f }, // under 2 % of the way: no step
        { 2.0f, 3, 8192 + 1500, 3.0f },
    };
    for (const auto& c : cases)
    {
        NativeFmEngine engine;
        prepared (engine, nativeStartVoice());
        engine.settings.bendRange = c.range;
        engine.settings.bendStep = c.step;
        send (engine, { 0xe3, c.bend14 & 0x7f, c.bend14 >> 7 });
        renderSeconds (engine, 0.001);
        EXPECT_NEAR (engine.lastModulation().bendSemitones, c.semitones, 1.0e-5f) << c.step << " " << c.bend14;
    }

    // The bend reaches the pitch: ten semitones up from A4.
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    engine.settings.bendStep = 5;
    send (engine, { 0xe0, 0x7f, 0x7f });
    engine.noteOn (69, 100);
    const auto y = renderSeconds (engine, 0.5);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ y.begin() + 4800, y.end() }, rate), 440.0 * std::exp2 (10.0 / 12.0),
                 0.2);
}

TEST (OpaltoneNativeEngine, TheSixtyFifthNoteStealsTheOldestReleasedSlotElseTheOldest)
{
    // Release level 4 at 50: a released note sounds on, so its slot stays busy.
    auto ringing = nativeStartVoice();
    for (int k = 0; k < 6; ++k)
        ringing[(size_t) (21 * k + 7)] = 50;
    const auto slotPlaying = [] (const NativeFmEngine& e, int note) {
        for (int i = 0; i < NativeFmEngine::maxSlots; ++i)
            if (e.slot (i).active && e.slot (i).note == note)
                return i;
        return -1;
    };

    NativeFmEngine engine;
    prepared (engine, ringing);
    for (int n = 0; n < 64; ++n)
        engine.noteOn (n, 100);
    renderSeconds (engine, 0.01);
    ASSERT_EQ (engine.activeSlots(), 64);
    engine.noteOff (30);
    engine.noteOff (5);
    engine.noteOff (50);
    renderSeconds (engine, 0.01);
    const int oldestReleased = slotPlaying (engine, 5);
    engine.noteOn (100, 100);
    EXPECT_EQ (slotPlaying (engine, 100), oldestReleased);
    EXPECT_EQ (slotPlaying (engine, 5), -1);
    EXPECT_GE (slotPlaying (engine, 0), 0) << "the oldest held note is kept";

    NativeFmEngine held;
    prepared (held, ringing);
    for (int n = 0; n < 64; ++n)
        held.noteOn (n, 100);
    const int oldest = slotPlaying (held, 0);
    held.noteOn (100, 100);
    EXPECT_EQ (slotPlaying (held, 100), oldest);
    EXPECT_EQ (held.activeSlots(), 64);
}

TEST (OpaltoneNativeEngine, LfoDelayHoldsSixSecondsAndFadesInOverThree)
{
    auto delayed = nativeStartVoice();
    delayed[138] = 99;
    NativeFmEngine engine;
    prepared (engine, delayed);
    engine.noteOn (60, 100);
    double now = 0.0;
    const auto rampAt = [&] (double seconds) {
        renderSeconds (engine, seconds - now);
        now = seconds;
        return engine.lfoDelayRampNow();
    };
    EXPECT_EQ (rampAt (5.99), 0.0f);
    engine.noteOn (64, 100); // pressed while another key is held: the delay goes on
    EXPECT_NEAR (rampAt (7.51), 0.5f, 0.01f);
    EXPECT_LT (rampAt (9.0), 1.0f);
    EXPECT_EQ (rampAt (9.03), 1.0f);

    // The first key of a new phrase starts the delay again.
    engine.noteOff (60);
    engine.noteOff (64);
    engine.noteOn (67, 100);
    renderSeconds (engine, 0.01);
    EXPECT_EQ (engine.lfoDelayRampNow(), 0.0f);
}

TEST (OpaltoneNativeEngine, VelocityCurveAndTheLcdLines)
{
    const auto curve = makeVelocityCurve (0.4f);
    const std::pair<int, int> points[] = { { 0, 0 },   { 1, 18 },    { 16, 55 },  { 32, 73 },
                                           { 64, 97 }, { 100, 115 }, { 127, 127 } };
    for (const auto& [in, out] : points)
        EXPECT_EQ (curve[(size_t) in], out) << in;
    const auto linear = makeVelocityCurve (9.0f);
    EXPECT_EQ (linear[64], 64) << "an exponent out of range is 1";

    NativeFmEngine engine;
    char line[17];
    formatLcdLine (line, engine.lcdLine (0));
    EXPECT_STREQ (line, "OPLT NATIVE FM  ");
    formatLcdLine (line, engine.lcdLine (1));
    EXPECT_STREQ (line, "NO ROM LOADED   ");
    formatLcdLine (line, "A\tB\x7f"
                         "CDEFGHIJKLMNOPQRSTU");
    EXPECT_STREQ (line, "A B CDEFGHIJKLMN");
}

TEST (OpaltoneNativeEngine, NotesPedalAndControllers)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    const auto playing = [&] (int note) {
        for (int i = 0; i < NativeFmEngine::maxSlots; ++i)
            if (engine.slot (i).active && engine.slot (i).note == note)
                return &engine.slot (i);
        return (const NativeFmVoice*) nullptr;
    };

    send (engine, { 0x95, 60, 100 });
    ASSERT_NE (playing (60), nullptr) << "every channel plays";
    send (engine, { 0x90, 60, 0 });
    EXPECT_TRUE (playing (60)->released) << "velocity 0 is a note-off";

    send (engine, { 0x90, 62, 100 });
    send (engine, { 0xb0, 64, 127 });
    send (engine, { 0x80, 62, 0 });
    EXPECT_TRUE (playing (62)->sustained);
    EXPECT_FALSE (playing (62)->released);
    send (engine, { 0xb0, 121, 0 });
    EXPECT_FALSE (playing (62)->released) << "resetting the controllers lifts the pedal but releases nothing";
    send (engine, { 0xb0, 64, 127 });
    send (engine, { 0xb0, 64, 0 });
    EXPECT_TRUE (playing (62)->released) << "pedal up";

    send (engine, { 0x90, 64, 100 });
    send (engine, { 0xb0, 123, 0 });
    EXPECT_TRUE (playing (64)->released);
    send (engine, { 0x90, 65, 100 });
    send (engine, { 0xb0, 120, 0 });
    EXPECT_EQ (engine.activeSlots(), 0) << "all sound off is at once";

    // Mono, fingered portamento: the held slot glides to the new key, and
    // releasing that key releases it although the first is still down.
    engine.settings.mono = true;
    engine.settings.portamentoTime = 0.05f;
    engine.noteOn (60, 100);
    renderSeconds (engine, 0.1);
    engine.noteOn (64, 100);
    ASSERT_EQ (engine.activeSlots(), 1);
    renderSeconds (engine, 0.02);
    const auto* slot = playing (64);
    ASSERT_NE (slot, nullptr);
    EXPECT_GT (slot->glidePitch, 60.5f);
    EXPECT_LT (slot->glidePitch, 63.5f);
    engine.noteOff (64);
    EXPECT_TRUE (slot->released);

    // With no portamento a glide start has no effect.
    NativeFmVoice voice;
    NativeVoiceParams params;
    deriveVoiceParams (params, nativeStartVoice());
    voice.start (params, 72, 100, 1, 40.0f);
    std::vector<float> out (32, 0.0f);
    BlockModulation m;
    m.dt = 32.0f / 48000.0f;
    NativeTuning tuning;
    m.tuning = &tuning;
    voice.renderBlock (out.data(), 32, params, NativeFmSettings(), m);
    EXPECT_EQ (voice.glidePitch, 72.0f);
}

TEST (OpaltoneNativeEngine, ControllersSumIntoPitchAmplitudeAndBiasByTheirRoutes)
{
    // Controller values by message: wheel (1), breath (2), foot (4), channel pressure.
    struct Case
    {
        const char* what;
        ControllerRoute wheel, foot, breath, pressure;
        int wheelValue, footValue, breathValue, pressureValue;
        float pitch, amplitude, bias;
    };
    const ControllerRoute none { 1.0f, false, false, false };
    const Case cases[] = {
        { "the wheel to pitch", { 1.0f, true, false, false }, none, none, none, 127, 0, 0, 0, 1.0f, 0.0f, 0.0f },
        { "the foot at half range to amplitude", none, { 0.5f, false, true, false }, none, none, 0, 127, 0, 0, 0.0f,
          0.5f, 0.0f },
        { "a breath at rest biases fully", none, none, { 1.0f, false, false, true }, none, 0, 0, 0, 0, 0.0f, 0.0f, 1.0f },
        { "pressure at 64 biases by what is left", none, none, none, { 1.0f, false, false, true }, 0, 0, 0, 64, 0.0f,
          0.0f, 63.0f / 127.0f },
        { "two to pitch add up, held to 1", { 1.0f, true, false, false }, none, none, { 1.0f, true, true, false }, 127,
          0, 0, 127, 1.0f, 1.0f, 0.0f },
        { "unrouted controllers do nothing", none, none, none, none, 127, 127, 127, 127, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        NativeFmEngine engine;
        prepared (engine, nativeStartVoice());
        engine.settings.modWheel = c.wheel;
        engine.settings.foot = c.foot;
        engine.settings.breath = c.breath;
        engine.settings.aftertouch = c.pressure;
        send (engine, { 0xb0, 1, c.wheelValue });
        send (engine, { 0xb0, 4, c.footValue });
        send (engine, { 0xb0, 2, c.breathValue });
        send (engine, { 0xd0, c.pressureValue });
        renderSeconds (engine, 0.001);
        const auto& m = engine.lastModulation();
        EXPECT_NEAR (m.pitchModControl, c.pitch, 1.0e-6f) << c.what;
        EXPECT_NEAR (m.ampModControl, c.amplitude, 1.0e-6f) << c.what;
        EXPECT_NEAR (m.egBias, c.bias, 1.0e-6f) << c.what;
    }

    // The LFO as the block hands it on: a square at its high half, no delay.
    auto square = nativeStartVoice();
    square[142] = 3;
    square[137] = 0;
    NativeFmEngine engine;
    prepared (engine, square);
    renderSeconds (engine, 0.001);
    EXPECT_EQ (engine.lastModulation().pitchLfo, 1.0f);
    EXPECT_EQ (engine.lastModulation().ampLfo, 1.0f);
    square[142] = 1; // a falling saw near its start: 1 - 2x
    engine.setVoice (square);
    renderSeconds (engine, 0.001);
    const float w = engine.lastModulation().pitchLfo;
    EXPECT_GT (w, 0.99f);
    EXPECT_LT (w, 1.0f);
    EXPECT_NEAR (engine.lastModulation().ampLfo, w * 0.5f + 0.5f, 1.0e-6f);
}

TEST (OpaltoneNativeEngine, PortamentoModesChooseWhatGlides)
{
    // The first key is held by the pedal (poly) or let go (mono) before the
    // second one: what starts where, by mode.
    struct Case
    {
        const char* what;
        bool mono, mode;
        float time;
        float newStartsAt; // the new note's pitch as it starts
        int firstNoteBecomes; // poly: the note the pedal-held slot now plays
    };
    const Case cases[] = {
        { "poly retain", false, false, 0.05f, 60.0f, 60 },
        { "poly follow", false, true, 0.05f, 60.0f, 64 },
        { "poly follow without portamento", false, true, 0.0f, 64.0f, 60 },
        { "mono fingered", true, false, 0.05f, 64.0f, -1 },
        { "mono full time", true, true, 0.05f, 60.0f, -1 },
    };
    for (const auto& c : cases)
    {
        NativeFmEngine engine;
        prepared (engine, nativeStartVoice());
        engine.settings.mono = c.mono;
        engine.settings.portamentoMode = c.mode;
        engine.settings.portamentoTime = c.time;
        engine.noteOn (60, 100);
        renderSeconds (engine, 0.05);
        if (! c.mono)
            send (engine, { 0xb0, 64, 127 });
        engine.noteOff (60);
        engine.noteOn (64, 100);
        const NativeFmVoice* fresh = nullptr;
        for (int i = 0; i < NativeFmEngine::maxSlots; ++i)
            if (engine.slot (i).active && ! engine.slot (i).released && (i > 0 || c.mono))
                fresh = &engine.slot (i);
        ASSERT_NE (fresh, nullptr) << c.what;
        EXPECT_EQ (fresh->note, 64) << c.what;
        EXPECT_EQ (fresh->glidePitch, c.newStartsAt) << c.what;
        if (c.mono)
            EXPECT_EQ (engine.activeSlots(), 1) << c.what;
        else
        {
            EXPECT_TRUE (engine.slot (0).sustained) << c.what;
            EXPECT_EQ (engine.slot (0).note, c.firstNoteBecomes) << c.what;
        }
    }
}

TEST (OpaltoneNativeEngine, ParameterChangesAndVoiceDumps)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    const auto before = engine.getVoice();
    const auto change = [&] (int group, int param, int value) {
        const juce::uint8 msg[] = { 0xf0, 0x43, 0x13, (juce::uint8) group, (juce::uint8) param, (juce::uint8) value,
                                    0xf7 };
        return engine.handleMidi (msg, 7);
    };
    EXPECT_FALSE (change (0x04, 10, 5)) << "group bits set";
    EXPECT_FALSE (change (1, 27, 5)) << "index 155";
    EXPECT_EQ (engine.getVoice(), before);
    EXPECT_TRUE (change (1, 6, 7)); // index 134: algorithm 8
    EXPECT_EQ (engine.getVoice()[134], 7);
    EXPECT_EQ (engine.getParams().algorithm, 7);

    const auto suitcase = oplt::voiceFromBank (oplt::starterBank(), 0);
    const auto dump = oplt::makeSingleVoiceSysEx (suitcase);
    const auto* d = static_cast<const juce::uint8*> (dump.getData());
    EXPECT_FALSE (engine.handleMidi (d, 162)) << "one byte short";
    engine.memoryProtect = true;
    EXPECT_FALSE (engine.handleMidi (d, 163)) << "memory protect";
    EXPECT_EQ (engine.getVoice()[134], 7);
    engine.memoryProtect = false;
    EXPECT_TRUE (engine.handleMidi (d, 163));
    EXPECT_EQ (engine.getVoice(), suitcase);
}

TEST (OpaltoneNativeTuning, TuningMessagesAndAMastersFrequencies)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    const auto& t = engine.tuning;
    const float c4 = t.noteFrequency (60), d4 = t.noteFrequency (62);

    // Single note change of note 60: half a semitone up.
    send (engine, { 0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 60, 60, 0x40, 0x00, 0xf7 });
    EXPECT_NEAR (t.noteFrequency (60), 440.0 * std::exp2 ((60 - 69 + 0.5) / 12.0), 0.01);
    EXPECT_NEAR (t.noteFrequency (60), 269.29, 0.01);
    EXPECT_EQ (t.noteFrequency (62), d4);

    // A bulk dump that leaves note 60 alone (7F 7F 7F) and moves note 62 down a semitone.
    std::vector<juce::uint8> bulk { 0xf0, 0x7e, 0x00, 0x08, 0x01, 0x00 };
    bulk.resize (22, 0x20);
    for (int n = 0; n < 128; ++n)
        for (int b : n == 60 ? std::array<int, 3> { 0x7f, 0x7f, 0x7f } : std::array<int, 3> { n == 62 ? 61 : n, 0, 0 })
            bulk.push_back ((juce::uint8) b);
    bulk.push_back (0);
    bulk.push_back (0xf7);
    ASSERT_EQ (bulk.size(), 408u);
    EXPECT_TRUE (applyTuningSysEx (engine.tuning, bulk.data(), (int) bulk.size()));
    EXPECT_NEAR (t.noteFrequency (60), 269.29, 0.01);
    EXPECT_FLOAT_EQ (t.noteFrequency (62), t.noteFrequency (61));
    EXPECT_FALSE (applyTuningSysEx (engine.tuning, bulk.data(), 405)) << "too short";

    // The scale/octave form with every offset 0 (64) is equal temperament again.
    std::vector<juce::uint8> octave { 0xf0, 0x7e, 0x00, 0x08, 0x08, 0x03, 0x7f, 0x7f };
    octave.insert (octave.end(), 12, 64);
    octave.push_back (0xf7);
    EXPECT_TRUE (applyTuningSysEx (engine.tuning, octave.data(), (int) octave.size()));
    EXPECT_EQ (t.noteFrequency (60), c4);
    octave[8 + 9] = 64 + 50; // A: +50 cents
    EXPECT_TRUE (applyTuningSysEx (engine.tuning, octave.data(), (int) octave.size()));
    EXPECT_NEAR (t.noteFrequency (69), 440.0 * std::exp2 (50.0 / 1200.0), 0.01);

    const auto snapshot = t.frequencies;
    const juce::uint8 notTuning[] = { 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 };
    EXPECT_FALSE (applyTuningSysEx (engine.tuning, notTuning, 6));
    EXPECT_EQ (t.frequencies, snapshot);
    EXPECT_EQ (t.noteFrequency (-5), t.noteFrequency (0));
    EXPECT_EQ (t.noteFrequency (200), t.noteFrequency (127));

    // A master's answer counts whenever it is a frequency: finite and above 0,
    // however high; anything else falls back to the table.
    for (double answer : { 0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan (""), 1.0e300 })
    {
        engine.tuning.frequencyProvider = [answer] (int) { return answer; };
        EXPECT_EQ (t.noteFrequency (69), snapshot[69]) << answer;
    }
    for (double answer : { 300.0, 2.0e5, 1.0e30 })
    {
        engine.tuning.frequencyProvider = [answer] (int) { return answer; };
        EXPECT_FLOAT_EQ (t.noteFrequency (10), (float) answer) << answer;
    }
    // Past the audio band the voice still plays finite samples.
    engine.tuning.frequencyProvider = [] (int) { return 2.0e5; };
    engine.noteOn (69, 100);
    for (float s : renderSeconds (engine, 0.05))
        ASSERT_TRUE (std::isfinite (s));
    engine.allNotesOff (true);
    engine.tuning.frequencyProvider = [] (int) { return std::numeric_limits<double>::infinity(); };
    engine.noteOn (69, 100);
    for (float s : renderSeconds (engine, 0.05))
        ASSERT_TRUE (std::isfinite (s));

    // A filtered note is swallowed, and so is its note-off.
    engine.allNotesOff (true);
    engine.tuning.noteFilter = [] (int note) { return note == 61; };
    engine.noteOn (61, 100);
    EXPECT_EQ (engine.activeSlots(), 0);
    engine.noteOn (62, 100);
    engine.noteOff (61);
    EXPECT_FALSE (engine.slot (0).released);
}

TEST (OpaltoneNativeEngine, DcBlockerRemovesAnOffsetAndFadesOutWhenOff)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    engine.dcCutoffHz = 20.0f;
    std::vector<float> x (4800, 0.5f);
    engine.dcBlock (x.data(), (int) x.size());
    const double tau = 1.0 / (2.0 * juce::MathConstants<double>::pi * 20.0); // about 8 ms
    EXPECT_NEAR (x[(size_t) (tau * rate)], 0.5 * std::exp (-1.0), 0.005);
    EXPECT_LT (std::abs (x.back()), 1.0e-3f);

    // Off: the removed offset decays over 10 ms instead of stepping back.
    engine.dcCutoffHz = 0.0f;
    std::vector<float> y (4800, 0.5f);
    engine.dcBlock (y.data(), (int) y.size());
    EXPECT_NEAR (y[0], 0.0f, 0.01f);
    EXPECT_NEAR (y[480], 0.5f - 0.5f * std::exp (-1.0f), 0.01f);
    EXPECT_NEAR (y.back(), 0.5f, 1.0e-4f);
}

TEST (OpaltoneNativeEngine, FunctionSettingsBecomeItsPerformanceSettings)
{
    FunctionSettings f;
    const struct
    {
        int time;
        float constant, delay;
    } glides[] = { { 0, 0.0f, 0.0f },
                   { 3, 0.013f, 0.0011f },
                   { 99, 3.7914f, 0.3235f },
                   { 100, 3.7914f, 0.3235f },
                   { 4, std::exp (std::log (0.013f) + (std::log (0.0167f) - std::log (0.013f)) / 3.0f),
                     0.0011f + 0.0004f / 3.0f } };
    for (const auto& g : glides)
    {
        f.portamentoTime = g.time;
        const auto s = nativeSettingsFromFunctions (f);
        EXPECT_NEAR (s.portamentoTime, g.constant, 1.0e-6f) << g.time;
        EXPECT_NEAR (s.portamentoDelay, g.delay, 1.0e-6f) << g.time;
    }
    f.masterTune = 255;
    f.pitchBendRange = 20;
    f.pitchBendStep = -3;
    f.portamentoMode = 1;
    f.controllers[2] = { 33, 6 };
    const auto s = nativeSettingsFromFunctions (f);
    EXPECT_NEAR (s.fineTuneCents, 74.707f, 1.0e-3f);
    EXPECT_EQ (s.bendRange, 12.0f);
    EXPECT_EQ (s.bendStep, 0);
    EXPECT_TRUE (s.portamentoMode);
    EXPECT_TRUE (s.modWheel.toPitch);
    EXPECT_FLOAT_EQ (s.breath.range, 1.0f / 3.0f);
    EXPECT_FALSE (s.breath.toPitch);
    EXPECT_TRUE (s.breath.toAmplitude && s.breath.toEgBias);
}

namespace
{
// A voice of plain held operators: every rate 99, levels 99, 99, 99, 0,
// no scaling or sensitivity, the pitch envelope flat and no transpose.
// `levels` and `coarse` are OP1..OP6.
oplt::Voice heldOperators (int algorithm, int feedback, std::array<int, 6> levels, std::array<int, 6> coarse)
{
    oplt::Voice v {};
    for (int k = 0; k < 6; ++k)
    {
        juce::uint8* op = v.data() + 105 - 21 * k;
        for (int i = 0; i < 4; ++i)
            op[i] = 99;
        op[4] = op[5] = op[6] = 99;
        op[16] = (juce::uint8) levels[(size_t) k];
        op[18] = (juce::uint8) coarse[(size_t) k];
        op[20] = 7;
    }
    for (int i = 126; i < 130; ++i)
        v[(size_t) i] = 99;
    for (int i = 130; i < 134; ++i)
        v[(size_t) i] = 50;
    v[134] = (juce::uint8) (algorithm - 1);
    v[135] = (juce::uint8) feedback;
    v[136] = 1;
    v[144] = 24;
    return v;
}

// Levels of the partials at the given frequencies relative to the first, in
// dB, over the last half of a second of a held A4.
std::vector<double> partialsDb (const oplt::Voice& voice, std::initializer_list<double> hz)
{
    NativeFmEngine engine;
    prepared (engine, voice);
    send (engine, { 0x90, 69, 100 });
    const auto out = renderSeconds (engine, 1.0);
    std::vector<double> levels;
    for (double f : hz)
        levels.push_back (toneAmplitude (out, f, rate, out.size() / 2));
    std::vector<double> db;
    for (double l : levels)
        db.push_back (toDb (l / levels.front()));
    return db;
}
} // namespace

// A modulator at output level L shifts its carrier's phase by 2.07 cycles
// times its gain 10^(0.75 (L − 99) / 20): the sidebands stand at the Bessel
// levels of that index, on whichever carrier the algorithm routes it to, and
// an algorithm without the route leaves the carrier a plain sine.
TEST (OpaltoneNativeEngine, AlgorithmsRouteTheModulatorsPhaseIndexToItsCarrier)
{
    const double index = 2.0 * M_PI * 2.07 * std::pow (10.0, 0.75 * (70 - 99) / 20.0);
    const double first = toDb (std::cyl_bessel_j (1.0, index) / std::cyl_bessel_j (0.0, index));
    const double second = toDb (std::cyl_bessel_j (2.0, index) / std::cyl_bessel_j (0.0, index));
    const struct
    {
        int algorithm, carrier, modulator; // operator numbers
        bool routed;
    } cases[] = { { 1, 1, 2, true }, { 1, 3, 4, true }, { 3, 4, 5, true }, { 32, 1, 2, false }, { 3, 1, 4, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "algorithm " << c.algorithm << ", OP" << c.modulator << " on OP"
                                         << c.carrier);
        std::array<int, 6> levels {}, coarse { 1, 1, 1, 1, 1, 1 };
        levels[(size_t) c.carrier - 1] = 99;
        levels[(size_t) c.modulator - 1] = 70;
        coarse[(size_t) c.carrier - 1] = 5; // 2200 Hz under a 440 Hz modulator
        const auto db =
            partialsDb (heldOperators (c.algorithm, 0, levels, coarse), { 2200.0, 2640.0, 1760.0, 3080.0, 1320.0 });
        if (c.routed)
        {
            EXPECT_NEAR (db[1], first, 0.3);
            EXPECT_NEAR (db[2], first, 0.3);
            EXPECT_NEAR (db[3], second, 0.3);
            EXPECT_NEAR (db[4], second, 0.3);
        }
        else
        {
            // An operator the algorithm does not route to the carrier sounds
            // at most at its own 440 Hz: nothing lands beside the carrier.
            EXPECT_LT (db[1], -80.0);
            EXPECT_LT (db[3], -80.0);
        }
    }
}

// OP6 fed back into itself on algorithm 32, where its output is a sixth of
// its gain: the feedback 2^(f − 7) · 2.07 cycles of that output adds a second
// harmonic at half the index, 6 dB more for each step of f, none at 0.
TEST (OpaltoneNativeEngine, FeedbackAddsTheSecondHarmonicItsAmountSays)
{
    for (int feedback : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (feedback);
        const auto db =
            partialsDb (heldOperators (32, feedback, { 0, 0, 0, 0, 0, 99 }, { 1, 1, 1, 1, 1, 1 }), { 440.0, 880.0 });
        if (feedback == 0)
            EXPECT_LT (db[1], -80.0);
        else
        {
            const double index = 2.0 * M_PI * std::pow (2.0, feedback - 7) * 2.07 / 6.0;
            EXPECT_NEAR (db[1], toDb (index / 2.0), 0.3);
        }
    }
}

// Glissando plays the glide in whole semitones: half a second into a slow
// glide from C4 up to C5 the glide stands at 60.53, which sounds as C#4
// (277.18 Hz) with glissando and as the glide itself (about 271.3 Hz) without.
TEST (OpaltoneNativeEngine, GlissandoGlidesInWholeSemitones)
{
    for (const bool glissando : { true, false })
    {
        SCOPED_TRACE (glissando ? "glissando" : "smooth");
        NativeFmEngine engine;
        prepared (engine, nativeStartVoice());
        engine.settings.portamentoTime = 10.0f;
        engine.settings.glissando = glissando;
        engine.noteOn (60, 100);
        renderSeconds (engine, 0.1);
        engine.noteOff (60);
        renderSeconds (engine, 0.4);
        engine.noteOn (72, 100); // glides from the last note, 60
        const auto out = renderSeconds (engine, 0.56);
        const std::vector<float> window (out.end() - 4800, out.end());
        const double glide = 60.0 + 12.0 * (1.0 - std::exp (-0.51 / 10.0));
        const double expected = 440.0 * std::exp2 (((glissando ? 61.0 : glide) - 69.0) / 12.0);
        EXPECT_NEAR (test::zeroCrossingFrequency (window, rate), expected, glissando ? 0.5 : 1.0);
    }
}

// The sample-and-hold wave takes a new value each time the LFO's phase wraps,
// from the generator r' = r x 1664525 + 1013904223 (mod 2^32) seeded with
// 0x01234567: ((r >> 9) & 0xFFFF) / 32767.5 - 1, so the first three values
// are 0.93561, -0.92972 and 0.41164, and a value holds until the next wrap.
TEST (OpaltoneNativeEngine, SampleAndHoldStepsItsGeneratorOncePerCycle)
{
    auto held = nativeStartVoice();
    held[142] = 5;  // sample and hold
    held[137] = 99; // the fastest LFO: a wrap about every 30 blocks
    held[138] = 0;  // no delay
    NativeFmEngine engine;
    prepared (engine, held);
    std::array<float, 32> block {};
    engine.render (block.data(), 32);
    EXPECT_EQ (engine.lastModulation().pitchLfo, 0.0f) << "nothing is held before the first wrap";
    int blocksInCycle = 0;
    for (const double expected : { 0.9356069, -0.9297169, 0.4116426 })
    {
        const float before = engine.lastModulation().pitchLfo;
        int blocks = 0;
        while (engine.lastModulation().pitchLfo == before && blocks < 200)
        {
            engine.render (block.data(), 32);
            ++blocks;
        }
        EXPECT_NEAR (engine.lastModulation().pitchLfo, expected, 1.0e-5);
        EXPECT_NEAR (engine.lastModulation().ampLfo, expected * 0.5 + 0.5, 1.0e-5);
        if (blocksInCycle > 0)
            EXPECT_NEAR (blocks, blocksInCycle, 1) << "one value per LFO cycle";
        blocksInCycle = blocks;
    }
}

// Key sync restarts the LFO's wave at every note-on; without it the wave runs on.
TEST (OpaltoneNativeEngine, KeySyncRestartsTheLfoOnEveryNote)
{
    for (const bool sync : { true, false })
    {
        SCOPED_TRACE (sync ? "key sync" : "free");
        auto saw = nativeStartVoice();
        saw[142] = 2; // rising saw: 2x - 1
        saw[137] = 40;
        saw[138] = 0;
        saw[141] = sync ? 1 : 0;
        NativeFmEngine engine;
        prepared (engine, saw);
        std::array<float, 32> block {};
        for (int i = 0; i < 10000 && engine.lastModulation().pitchLfo < 0.5f; ++i)
            engine.render (block.data(), 32);
        ASSERT_GE (engine.lastModulation().pitchLfo, 0.5f);
        engine.noteOn (60, 100);
        engine.render (block.data(), 32);
        if (sync)
            EXPECT_LT (engine.lastModulation().pitchLfo, -0.95f) << "back at the start of the wave";
        else
            EXPECT_GT (engine.lastModulation().pitchLfo, 0.5f);
    }
}

// What each way of stopping notes clears. A key is held and the sustain pedal
// is down; then, after the stop, a new key shows whether the count of held
// keys was reset (the LFO delay starts again only for the first key of a
// phrase) and letting it go shows whether the pedal is still down.
TEST (OpaltoneNativeEngine, EachWayOfStoppingNotesClearsWhatItSays)
{
    struct Case
    {
        const char* what;
        std::function<void (NativeFmEngine&)> stop;
        bool slotsStayActive; // released and ringing out, else gone at once
        bool keysReset, pedalLifted;
    };
    const Case cases[] = {
        { "all sound off (120)", [] (NativeFmEngine& e) { send (e, { 0xb3, 120, 0 }); }, false, true, true },
        { "all notes off (123)", [] (NativeFmEngine& e) { send (e, { 0xb3, 123, 0 }); }, true, true, false },
        { "hard all notes off", [] (NativeFmEngine& e) { e.allNotesOff (true); }, false, true, true },
        { "soft all notes off", [] (NativeFmEngine& e) { e.allNotesOff (false); }, true, false, false },
        { "a new sample rate", [] (NativeFmEngine& e) { e.setSampleRate (rate); }, false, true, true },
    };
    auto delayed = nativeStartVoice();
    delayed[138] = 40; // holds the LFO for 0.98 s after the first key
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NativeFmEngine engine;
        prepared (engine, delayed);
        engine.noteOn (60, 100);
        renderSeconds (engine, 1.5);
        ASSERT_GT (engine.lfoDelayRampNow(), 0.0f);
        send (engine, { 0xb0, 64, 127 });
        c.stop (engine);
        EXPECT_EQ (engine.slot (0).active, c.slotsStayActive);
        if (c.slotsStayActive)
            EXPECT_TRUE (engine.slot (0).released);

        engine.noteOn (70, 100);
        std::array<float, 32> block {};
        engine.render (block.data(), 32);
        EXPECT_EQ (engine.lfoDelayRampNow() == 0.0f, c.keysReset);
        const NativeFmVoice* seventy = nullptr;
        for (int i = 0; i < NativeFmEngine::maxSlots; ++i)
            if (engine.slot (i).active && engine.slot (i).note == 70)
                seventy = &engine.slot (i);
        ASSERT_NE (seventy, nullptr);
        engine.noteOff (70);
        EXPECT_EQ (seventy->released, c.pedalLifted);
        EXPECT_EQ (seventy->sustained, ! c.pedalLifted);
    }

    // A rate that is no rate is taken as 48 kHz, whatever the rate was.
    NativeFmEngine engine;
    engine.setVoice (nativeStartVoice());
    engine.setSampleRate (44100.0);
    engine.setSampleRate (0.0);
    engine.noteOn (69, 100);
    const auto y = renderSeconds (engine, 0.5);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ y.begin() + 4800, y.end() }, rate), 440.0, 0.05);
}

// Polyphonic pressure sets the one aftertouch value whatever its key, and a
// two-byte note-on message is a note-off.
TEST (OpaltoneNativeEngine, KeyPressureAndAShortNoteOnMessage)
{
    NativeFmEngine engine;
    prepared (engine, nativeStartVoice());
    engine.settings.aftertouch = { 1.0f, false, true, false };
    send (engine, { 0xa2, 17, 127 });
    renderSeconds (engine, 0.001);
    EXPECT_NEAR (engine.lastModulation().ampModControl, 1.0f, 1.0e-6f);
    send (engine, { 0xa2, 90, 0 });
    renderSeconds (engine, 0.001);
    EXPECT_EQ (engine.lastModulation().ampModControl, 0.0f);
    send (engine, { 0xa2, 64 }); // too short: ignored
    renderSeconds (engine, 0.001);
    EXPECT_EQ (engine.lastModulation().ampModControl, 0.0f);

    send (engine, { 0x91, 60, 100 });
    ASSERT_TRUE (engine.slot (0).active);
    send (engine, { 0x91, 60 });
    EXPECT_TRUE (engine.slot (0).released);
}

// The two-byte scale/octave form gives each pitch class 14 bits around 8192,
// 100 / 8192 cent a step: 0x60 0x00 (12288) is +50 cents, 0x20 0x00 (4096)
// -50, and the whole table is rewritten from equal temperament, so an
// earlier single-note change is gone. A single-note change of no notes is
// accepted and changes nothing; one shorter than its count says is refused.
TEST (OpaltoneNativeTuning, TheTwoByteScaleFormAndSingleNoteCounts)
{
    NativeTuning t;
    const auto equal = t.frequencies;
    const juce::uint8 single[] = { 0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 61, 70, 0x00, 0x00, 0xf7 };
    ASSERT_TRUE (applyTuningSysEx (t, single, (int) sizeof (single)));
    ASSERT_NE (t.frequencies[61], equal[61]);

    std::vector<juce::uint8> octave { 0xf0, 0x7e, 0x00, 0x08, 0x09, 0x03, 0x7f, 0x7f };
    for (int p = 0; p < 12; ++p)
    {
        const int value = p == 9 ? 12288 : p == 2 ? 4096 : 8192; // A up, D down
        octave.push_back ((juce::uint8) (value >> 7));
        octave.push_back ((juce::uint8) (value & 0x7f));
    }
    octave.push_back (0xf7);
    ASSERT_EQ (octave.size(), 33u);
    EXPECT_FALSE (applyTuningSysEx (t, octave.data(), 32)) << "too short for the two-byte form";
    EXPECT_TRUE (applyTuningSysEx (t, octave.data(), (int) octave.size()));
    EXPECT_NEAR (t.noteFrequency (69), 440.0 * std::exp2 (50.0 / 1200.0), 1.0e-3);
    EXPECT_NEAR (t.noteFrequency (81), 880.0 * std::exp2 (50.0 / 1200.0), 2.0e-3);
    EXPECT_NEAR (t.noteFrequency (62), 440.0 * std::exp2 ((62 - 69) / 12.0 - 50.0 / 1200.0), 1.0e-3);
    EXPECT_EQ (t.frequencies[61], equal[61]) << "the earlier change of note 61 is rewritten";
    EXPECT_EQ (t.frequencies[60], equal[60]);

    const auto before = t.frequencies;
    const juce::uint8 none[] = { 0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x00, 0xf7 };
    EXPECT_TRUE (applyTuningSysEx (t, none, (int) sizeof (none)));
    const juce::uint8 shortOfTwo[] = { 0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x02, 60, 61, 0x00, 0x00, 0xf7 };
    EXPECT_FALSE (applyTuningSysEx (t, shortOfTwo, (int) sizeof (shortOfTwo)));
    EXPECT_EQ (t.frequencies, before);
}

// One voice slot on its own: with oscillator sync a new note starts every
// operator at phase 0, without it the phases run on from the last note; a
// glide waits the portamento delay (held where it starts) before it moves.
TEST (OpaltoneNativeVoice, OscillatorSyncAndThePortamentoDelay)
{
    BlockModulation m;
    m.sampleRate = 48000.0f;
    m.dt = 32.0f / 48000.0f;
    float out[32] {};
    for (const bool sync : { true, false })
    {
        SCOPED_TRACE (sync ? "sync" : "free");
        auto v = nativeStartVoice();
        v[136] = sync ? 1 : 0;
        NativeVoiceParams p;
        deriveVoiceParams (p, v);
        NativeFmSettings s;
        NativeFmVoice voice;
        voice.start (p, 69, 100, 1, -1.0f);
        for (int i = 0; i < 7; ++i)
            voice.renderBlock (out, 32, p, s, m);
        const auto running = voice.phase;
        ASSERT_GT (running[0], 0.0f);
        voice.start (p, 72, 100, 2, -1.0f);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ (voice.phase[k], sync ? 0.0f : running[k]) << "OP" << k + 1;
    }

    // 10 ms of delay is fifteen blocks of 32 samples at 48 kHz.
    for (const float delay : { 0.0f, 0.01f })
    {
        SCOPED_TRACE (delay);
        NativeVoiceParams p;
        deriveVoiceParams (p, nativeStartVoice());
        NativeFmSettings s;
        s.portamentoTime = 0.1f;
        s.portamentoDelay = delay;
        NativeFmVoice voice;
        voice.start (p, 72, 100, 1, 60.0f);
        int held = 0;
        while (held < 100)
        {
            voice.renderBlock (out, 32, p, s, m);
            if (voice.glidePitch != 60.0f)
                break;
            ++held;
        }
        EXPECT_GE (held, delay > 0.0f ? 15 : 0);
        EXPECT_LE (held, delay > 0.0f ? 16 : 0);
        EXPECT_NEAR (voice.glidePitch, 60.0f + 12.0f * (1.0f - std::exp (-m.dt / 0.1f)), 1.0e-4f)
            << "the first step of the glide";
    }
}

// A voice ends by itself only once every envelope has finished and no
// operator is audible: at output level 0 it is silent yet runs on while its
// envelopes do, ends after its release, and never ends when an envelope's
// release level lies above -95 dB.
TEST (OpaltoneNativeVoice, AVoiceEndsOnlyWhenItsEnvelopesHaveFinishedAndItIsSilent)
{
    BlockModulation m;
    m.sampleRate = 48000.0f;
    m.dt = 32.0f / 48000.0f;
    NativeFmSettings s;
    for (const int releaseLevel : { 0, 99 })
    {
        SCOPED_TRACE (releaseLevel);
        auto v = nativeStartVoice();
        for (int k = 0; k < 6; ++k)
            v[(size_t) (21 * k + 16)] = 0; // output level 0: E lies at -95.25 dB or below
        v[105 + 7] = (juce::uint8) releaseLevel; // OP1's release level
        NativeVoiceParams p;
        deriveVoiceParams (p, v);
        NativeFmVoice voice;
        voice.start (p, 60, 100, 1, -1.0f);
        float out[32] {};
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (voice.renderBlock (out, 32, p, s, m)) << "block " << i;
        EXPECT_EQ (test::peakOf (std::vector<float> (out, out + 32)), 0.0f);
        voice.release();
        bool running = true;
        for (int i = 0; i < 7500 && running; ++i) // five seconds
            running = voice.renderBlock (out, 32, p, s, m);
        EXPECT_EQ (running, releaseLevel > 0);
        EXPECT_EQ (voice.active, releaseLevel > 0);
    }
}
