// Starwell: its parameter texts and conventions, the voice and effect blocks,
// the engine's note handling and arpeggiator, the processor's state and patch
// files, and the card playing through the render command.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <set>

using namespace brvl_starwell::starwell;
using namespace brimvale::test;

namespace
{
bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

juce::RangedAudioParameter& param (StarwellProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

void setPlain (StarwellProcessor& p, const juce::String& id, float plain)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

float plainOf (StarwellProcessor& p, const juce::String& id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::String textAt (StarwellProcessor& p, const juce::String& id, float plain)
{
    auto& parameter = param (p, id);
    return parameter.getText (parameter.convertTo0to1 (plain), 64);
}

// Renders `blocks` blocks of `size` samples with `midi` in the first one.
std::vector<float> renderLeft (StarwellProcessor& p, juce::MidiBuffer midi, int blocks, int size = 512)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, size);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + size);
    }
    return out;
}

juce::MidiBuffer noteOnBuffer (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

juce::MemoryBlock stateOf (StarwellProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock wrapXml (const juce::String& text)
{
    // The binary form the state uses: "VC2!", the text's length, the text.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = text.toRawUTF8();
    out.writeInt ((int) std::strlen (utf8));
    out.write (utf8, std::strlen (utf8) + 1);
    return block;
}
} // namespace

//==============================================================================
TEST (StarwellParameters, LayoutHoldsTheTableThenTheOutputStage)
{
    StarwellProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 348);
    for (int i = 0; i < starwellParamCount; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID, juce::String (starwellParamTable[i].id));
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[346])->paramID, "DCBlock");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[347])->paramID, "DCSpeed");
    EXPECT_EQ (textAt (p, "DCSpeed", 1.0f), "1.0 Hz");

    int choices = 0;
    for (const auto& row : starwellParamTable)
        choices += row.choice ? 1 : 0;
    EXPECT_EQ (choices, 66);
    EXPECT_EQ (starwellParamIndex (318), -1);
    EXPECT_EQ (starwellParamIndex (343), -1);
    EXPECT_EQ (juce::String (starwellParamTable[starwellParamIndex (319)].id), "DelayRatio");
    EXPECT_EQ (juce::String (starwellParamTable[starwellParamIndex (81)].id), "Osc3Type");
}

TEST (StarwellParameters, ValueTextsReadAndParse)
{
    StarwellProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "Osc1Semitone", 12, "0" }, { "Osc1Octave", 2, "0" }, { "Osc1BendRange", 14, "+2" },
             { "FM1x3", 1, "1" }, { "ReverbEarlyRefLevel", 7, "7" }, { "Env1ADRepeat", 0, "Off" },
             { "Env1ADRepeat", 1, "1" }, { "Env1ADRepeat", 127, "Inf" }, { "ArpSpeed", 0, "64 BPM" },
             { "ArpSpeed", 127, "191 BPM" }, { "OSCsStartPhase", 8, "22 deg" }, { "OSCsStartPhase", 24, "68 deg" },
             { "OSCsStartPhase", 64, "180 deg" }, { "Osc1FineTune", 0, "-64" }, { "Osc1FineTune", 127, "+63" },
             { "ArpKeysync", 0, "On" }, { "FxOrder", 18, "[D+R]>C" } })
        EXPECT_EQ (textAt (p, c.id, c.value), c.text) << c.id << " " << c.value;

    // The initial value of each is its table default.
    EXPECT_EQ (plainOf (p, "Osc1Semitone"), 12.0f);
    EXPECT_EQ (param (p, "Osc1BendRange").getCurrentValueAsText(), "+2");

    struct Parse
    {
        const char* id;
        const char* text;
        float value;
    };
    for (const auto& c : std::initializer_list<Parse> {
             { "Env1ADRepeat", "Inf", 127 }, { "Env1ADRepeat", " 5 ", 5 }, { "ArpSpeed", "100 BPM", 36 },
             { "Env1ADRepeat", "300", 127 } })
    {
        auto& parameter = param (p, c.id);
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValueForText (c.text)), c.value) << c.id << " " << c.text;
    }
}

TEST (StarwellParameters, SignedDepths)
{
    EXPECT_EQ (starwellSigned (0), -1.0f);
    EXPECT_FLOAT_EQ (starwellSigned (63), -1.0f / 64.0f);
    EXPECT_EQ (starwellSigned (64), 0.0f);
    EXPECT_EQ (starwellSigned (127), 1.0f);
    EXPECT_FLOAT_EQ (starwellUnsigned (127), 1.0f);
}

//==============================================================================
TEST (StarwellBlocks, EnvelopeAndLfoCurves)
{
    StarwellEnvelope envelope;
    envelope.sampleRate = 48000.0;
    EXPECT_EQ (envelope.stageSamples (0), 48u);
    EXPECT_EQ (envelope.stageSamples (127), 960000u);
    EXPECT_NEAR (lfoRateHz (0, 0), 0.01f, 1e-6f);
    EXPECT_NEAR (lfoRateHz (64, 1), 3.2495f, 1e-3f);
    EXPECT_NEAR (lfoRateHz (127, 2), 4000.0f, 0.05f);
}

TEST (StarwellBlocks, EnvelopeStagesEndAndRepeat)
{
    StarwellEnvelope e;
    e.sampleRate = 48000.0;
    StarwellEnvelopeSettings s; // attack 0, sustain 127, release 0
    e.start (s, 1.0f, 60, true);
    EXPECT_EQ (e.tick(), 1.0f); // attack 0 jumps in one sample
    e.release();
    EXPECT_EQ (e.tick(), 0.0f); // release 0 ends in one sample
    EXPECT_FALSE (e.isActive());

    s.attack = 20;
    s.decay = 20;
    s.sustain = 0;
    s.adRepeat = 2;
    e.start (s, 1.0f, 60, true);
    int attacks = 0, previous = -1;
    for (int i = 0; i < 48000 && e.stage != StarwellEnvelope::sustainStage; ++i)
    {
        e.tick();
        if (e.stage == StarwellEnvelope::attackStage && previous != StarwellEnvelope::attackStage)
            ++attacks;
        previous = e.stage;
    }
    EXPECT_EQ (e.stage, StarwellEnvelope::sustainStage);
    EXPECT_EQ (attacks, 3); // the first attack and two repeats
}

TEST (StarwellBlocks, OscillatorAndFilterLimits)
{
    StarwellOscillator o;
    o.sampleRate = 48000.0;
    // Square width 0 behaves as 0.02 and is scaled to 0.52 of full level.
    EXPECT_NEAR (o.wave (0.5f, 0.0f, 0, 0.0f), -1.0f / 1.96f, 1e-6f);
    for (int type : { 2, 3 })
        EXPECT_EQ (o.tick (440.0f, type, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    o.phase = 0.3f;
    o.tick (-100.0f, 1, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (o.phase, 0.3f); // a negative frequency holds the phase

    // A cutoff below 15 Hz runs at 15 Hz; dual types spread two octaves.
    StarwellFilter f;
    f.sampleRate = 48000.0;
    f.process (0.1f, 10.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (f.a.cachedCutoff, 15.0);
    f.reset();
    f.process (0.1f, 1000.0f, 0.0f, 7, 0, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ (f.a.cachedCutoff, 250.0);
    EXPECT_EQ (f.b.cachedCutoff, 4000.0);

    // A 12 dB low-pass at 1 kHz passes 100 Hz and cuts 10 kHz.
    auto gainAt = [] (double hz) {
        StarwellFilter lp;
        lp.sampleRate = 48000.0;
        double peak = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const float y = lp.process ((float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0),
                                        1000.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
            if (i > 24000)
                peak = std::max (peak, (double) std::abs (y));
        }
        return peak;
    };
    EXPECT_NEAR (gainAt (100.0), 1.0, 0.05);
    EXPECT_LT (gainAt (10000.0), 0.02);
}

TEST (StarwellBlocks, OutputStageAndEffects)
{
    EXPECT_EQ (softLimit (0.891f), 0.891f);
    EXPECT_NEAR (softLimit (1.0f), 0.97401f, 1e-5f);
    EXPECT_LE (softLimit (10.0f), 1.0f);
    EXPECT_GT (softLimit (10.0f), 0.999f);
    EXPECT_NEAR (softLimit (-1.0f), -0.97401f, 1e-5f);

    EXPECT_NEAR (starwellDelaySeconds (127, 0, 120.0), 2.402f, 1e-6f);
    EXPECT_NEAR (starwellDelaySeconds (0, 10, 120.0), 0.5f, 1e-6f); // "4th"

    // An impulse through the delay at 127 comes back 2.402 s later; ratio
    // 11 silences the right echo.
    StarwellDelay delay;
    delay.prepare (48000.0);
    int echoAt = -1;
    float rightPeak = 0.0f;
    for (int i = 0; i < 120000 && echoAt < 0; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        delay.process (l, r, 1.0f, starwellDelaySeconds (127, 0, 120.0), 0.0f, 0.0f, 0.0f, 11);
        rightPeak = std::max (rightPeak, std::abs (r));
        if (l > 0.5f)
            echoAt = i;
    }
    EXPECT_NEAR (echoAt, 2.402 * 48000.0, 1.0);
    EXPECT_EQ (rightPeak, 0.0f);

    // Distortion at drive 0 passes the input even with its output at 0.
    float l = 0.3f, r = -0.2f;
    starwellDistortion (l, r, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);
}

TEST (StarwellBlocks, HardSyncResetsTheSlaveToTheSkew)
{
    struct Case
    {
        float sync, skew;
        bool resets;
        float phaseAfterWrap;
    };
    for (const auto& c : std::initializer_list<Case> {
             { 0.5f, 0.0f, true, 0.0f }, { 0.5f, 1.0f, true, 0.999f }, { 0.0005f, 0.0f, false, 0.0f } })
    {
        StarwellOscillator o;
        o.sampleRate = 48000.0;
        int wraps = 0;
        for (int i = 0; i < 4800; ++i) // 100 master cycles at 1 kHz
        {
            const float master = o.masterPhase;
            o.tick (1000.0f, 1, 0.5f, c.sync, c.skew, 0.5f, 1.0f);
            if (! c.resets)
                ASSERT_EQ (o.masterPhase, o.phase) << "the master follows the audible phase";
            if (o.masterPhase < master)
            {
                ++wraps;
                if (c.resets)
                    ASSERT_EQ (o.phase, c.phaseAfterWrap) << c.skew;
            }
        }
        EXPECT_NEAR (wraps, 100, 1);
    }
}

TEST (StarwellBlocks, FastSlaveStaysWithinOneCycleAndAtFullScale)
{
    // Full sync and formant run the slave up to 48 times the master: one
    // wrap per sample cannot hold its phase, and a saw read past the end of
    // its cycle would swing tens of times full scale.
    for (const int type : { 0, 1, 4 })
    {
        StarwellOscillator o;
        o.sampleRate = 48000.0;
        float peak = 0.0f;
        for (int i = 0; i < 4800; ++i)
        {
            peak = std::max (peak, std::abs (o.tick (4000.0f, type, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f)));
            ASSERT_GE (o.phase, 0.0f) << type;
            ASSERT_LT (o.phase, 1.0f) << type;
        }
        EXPECT_LT (peak, 2.0f) << type;
    }
}

TEST (StarwellBlocks, OscillatorSoftenSetsItsGain)
{
    // A held square (frequency 0) settles through the soften low-pass at
    // (1 - soften) * 0.6 + 1 times its level; from 0.999 on it is bypassed.
    struct Case
    {
        float soften, settled;
    };
    for (const auto& c : std::initializer_list<Case> { { 1.0f, 1.0f }, { 0.999f, 1.0f }, { 0.5f, 1.3f }, { 0.0f, 1.6f } })
    {
        StarwellOscillator o;
        o.sampleRate = 48000.0;
        o.setPhases (0.25f);
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = o.tick (0.0f, 0, 0.5f, 0.0f, 0.0f, 0.0f, c.soften);
        EXPECT_NEAR (y, c.settled, 1e-4f) << c.soften;
    }
}

TEST (StarwellBlocks, LfoDelayFadeAndSampleAndHold)
{
    constexpr double rate = 48000.0;
    // Delay 0: full swing at once, whether fade or delay.
    for (const bool fade : { false, true })
    {
        StarwellLfo lfo;
        lfo.sampleRate = rate;
        EXPECT_EQ (lfo.tick (1.0f, 0, 0, fade, 0.0f, 0.0f), 1.0f);
    }
    // Delay 40 waits (or fades in over) truncate(10000^(40/127) ms) samples.
    const auto n = (int) (std::pow (10000.0, 40.0 / 127.0) * 0.001 * rate);
    {
        StarwellLfo lfo;
        lfo.sampleRate = rate;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (lfo.tick (1.0f, 0, 40, false, 0.0f, 0.0f), 0.0f) << i;
        EXPECT_EQ (lfo.tick (1.0f, 0, 40, false, 0.0f, 0.0f), 1.0f);
    }
    {
        StarwellLfo lfo;
        lfo.sampleRate = rate;
        float halfway = 0.0f, last = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            last = lfo.tick (1.0f, 0, 40, true, 0.0f, 0.0f);
            if (i == n / 2)
                halfway = last;
        }
        EXPECT_NEAR (halfway, 0.5f, 0.01f);
        EXPECT_NEAR (last, 1.0f, 1e-3f);
    }

    // Sample and hold: a new value at every wrap (100 Hz: every 480 samples)
    // and on the first sample after a reset; held in between.
    StarwellLfo lfo;
    lfo.sampleRate = rate;
    lfo.random = brimvale::Lcg48 (7);
    std::vector<float> values;
    float previous = lfo.tick (100.0f, 3, 0, false, 0.0f, 0.0f);
    for (int i = 1; i < 4800; ++i)
    {
        const float v = lfo.tick (100.0f, 3, 0, false, 0.0f, 0.0f);
        if (v != previous)
            values.push_back (v);
        previous = v;
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
    }
    EXPECT_NEAR ((int) values.size(), 10, 1);
    lfo.reset();
    EXPECT_NE (lfo.tick (100.0f, 3, 0, false, 0.0f, 0.0f), previous);
}

TEST (StarwellBlocks, SustainTimeEndsTheNoteWhileHeld)
{
    StarwellEnvelope e;
    e.sampleRate = 48000.0;
    StarwellEnvelopeSettings s;
    s.sustainTime = 0; // 1 ms
    e.start (s, 1.0f, 60, true);
    int samples = 0;
    while (e.isActive() && samples < 48000)
    {
        e.tick();
        ++samples;
    }
    EXPECT_FALSE (e.isActive());
    EXPECT_LE (samples, 60);
}

TEST (StarwellBlocks, EchoTimesAndSilentSends)
{
    constexpr double rate = 48000.0;
    // Where an impulse returns from the delay and on which side.
    struct Case
    {
        float seconds;
        int ratio;
        int expectedAt;
        bool left, right;
    };
    StarwellDelay probe;
    probe.prepare (rate);
    const int longest = (int) probe.lines.left.size() - 4;
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0, 1, true, true },
                                                       { 10.0f, 0, longest, true, true },
                                                       { 0.01f, 12, 480, false, true },
                                                       { 0.01f, 11, 480, true, false } })
    {
        StarwellDelay delay;
        delay.prepare (rate);
        int leftAt = -1, rightAt = -1;
        for (int i = 0; i < longest + 10; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            delay.process (l, r, 1.0f, c.seconds, 0.0f, 0.0f, 0.0f, c.ratio);
            if (leftAt < 0 && l > 0.5f)
                leftAt = i;
            if (rightAt < 0 && r > 0.5f)
                rightAt = i;
        }
        EXPECT_EQ (leftAt, c.left ? c.expectedAt : -1) << c.seconds << " " << c.ratio;
        EXPECT_EQ (rightAt, c.right ? c.expectedAt : -1) << c.seconds << " " << c.ratio;
    }

    // At level 0 the delay keeps writing (its echo is there once the level
    // comes up), while the chorus writes nothing.
    StarwellDelay delay;
    delay.prepare (rate);
    StarwellChorus chorus;
    chorus.prepare (rate);
    float peakAtZero = 0.0f, delayEcho = 0.0f, chorusLater = 0.0f;
    for (int i = 0; i < 960; ++i)
    {
        const float in = i < 100 ? 0.5f : 0.0f;
        const float level = i < 100 ? 0.0f : 1.0f;
        float l = in, r = in;
        delay.process (l, r, level, 0.01f, 0.0f, 0.0f, 0.0f, 0);
        float cl = in, cr = in;
        chorus.process (cl, cr, level, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0);
        if (i < 100)
            peakAtZero = std::max ({ peakAtZero, std::abs (l), std::abs (cl) });
        else
        {
            delayEcho = std::max (delayEcho, std::abs (l));
            chorusLater = std::max (chorusLater, std::abs (cl));
        }
    }
    EXPECT_EQ (peakAtZero, 0.0f);
    EXPECT_NEAR (delayEcho, 0.5f, 1e-6f);
    EXPECT_EQ (chorusLater, 0.0f);
}

TEST (StarwellBlocks, GatedReverbProgramsHaveNoTail)
{
    constexpr double rate = 48000.0;
    for (int program = 0; program < 16; ++program)
    {
        StarwellReverb reverb;
        reverb.prepare (rate);
        double early = 0.0, tail = 0.0;
        for (int i = 0; i < (int) rate; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            reverb.process (l, r, 1.0f, 0.5f, 0.3f, 1.0f, program);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
            (i < (int) (0.2 * rate) ? early : tail) += std::abs (l) + std::abs (r);
        }
        EXPECT_GT (early, 0.0) << program;
        if (program <= 3)
            EXPECT_EQ (tail, 0.0) << program; // early reflections only: over by 53 ms
        else
            EXPECT_GT (tail, 1e-3) << program;
    }
}

TEST (StarwellBlocks, VocoderPassesAtMixZeroAndSpreadsBandsByWidth)
{
    constexpr double rate = 48000.0;
    const double bandRatio = std::pow (88.888885, 1.0 / 41.0);
    // The level of each side for a tone at an even band (90 Hz) and at the
    // odd band above it, with the tone as modulator and carrier.
    auto sides = [&] (double hz, float width, float mix) {
        StarwellVocoder vocoder;
        vocoder.prepare (rate);
        double left = 0.0, right = 0.0, passed = 0.0;
        for (int i = 0; i < (int) rate; ++i)
        {
            const float x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            float l = x, r = x;
            vocoder.process (l, r, x, mix, 0.5f, width, 0.0f, false);
            passed = std::max (passed, (double) std::abs (l - x) + std::abs (r - x));
            if (i >= (int) rate / 2)
            {
                left += (double) l * l;
                right += (double) r * r;
            }
        }
        return std::array<double, 3> { std::sqrt (left), std::sqrt (right), passed };
    };
    EXPECT_EQ (sides (90.0, 1.0f, 0.0f)[2], 0.0); // mix 0: the carrier untouched

    const auto centred = sides (90.0, 0.0f, 1.0f);
    EXPECT_GT (centred[0], 0.0);
    EXPECT_EQ (centred[0], centred[1]);
    const auto even = sides (90.0, 1.0f, 1.0f), odd = sides (90.0 * bandRatio, 1.0f, 1.0f);
    EXPECT_GT (even[1], 2.0 * even[0]); // even bands lean right
    EXPECT_GT (odd[0], 2.0 * odd[1]);   // odd bands lean left
}

TEST (StarwellBlocks, PannerPositionsAndShifts)
{
    struct Case
    {
        float position;
        int type;
        float depth, left, right;
    };
    const float half = std::sqrt (0.5f);
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0, 0.0f, half, half },
                                                       { -1.0f, 0, 0.0f, 1.0f, 0.0f },
                                                       { 1.0f, 1, 0.0f, 0.0f, 1.0f },
                                                       { 0.0f, 2, 1.0f, 0.0f, 1.0f },
                                                       { 0.0f, 3, 1.0f, 1.0f, 0.0f },
                                                       { 0.0f, 2, 0.5f, std::cos (0.375f * juce::MathConstants<float>::pi),
                                                         std::sin (0.375f * juce::MathConstants<float>::pi) } })
    {
        StarwellPanner panner;
        panner.sampleRate = 48000.0;
        for (int i = 0; i < 1000; ++i) // no modulation: the same every sample
        {
            float l = 1.0f, r = 1.0f;
            panner.process (l, r, c.position, c.type, 0.7f, c.depth);
            ASSERT_NEAR (l, c.left, 1e-6f) << c.type << " " << c.depth;
            ASSERT_NEAR (r, c.right, 1e-6f) << c.type << " " << c.depth;
        }
    }
}

//==============================================================================
TEST (StarwellEngine, UnisonEightSpreadsVoices)
{
    StarwellProcessor p;
    setPlain (p, "UnisonVoices", 8);
    setPlain (p, "UnisonDetune", 127);
    p.prepareToPlay (48000.0, 512);
    renderLeft (p, noteOnBuffer (60), 1);
    auto& engine = p.getEngine();
    std::vector<const StarwellVoice*> active;
    for (const auto& v : engine.voices)
        if (v.isActive())
            active.push_back (&v);
    ASSERT_EQ (active.size(), 8u);
    std::sort (active.begin(), active.end(), [] (auto* a, auto* b) { return a->pan < b->pan; });
    EXPECT_NEAR (active.front()->pan, -0.7f, 1e-6f);
    EXPECT_NEAR (active.back()->pan, 0.7f, 1e-6f);
    EXPECT_NEAR (active.front()->detuneCents, -40.0f, 1e-4f);
    EXPECT_NEAR (active.back()->detuneCents, 40.0f, 1e-4f);
    for (auto* v : active)
        EXPECT_NEAR (v->unisonGain, 0.35355f, 1e-5f);
}

TEST (StarwellEngine, PlaysTheNoteAtItsPitchAndBends)
{
    StarwellProcessor p;
    p.prepareToPlay (48000.0, 512);
    const auto audio = renderLeft (p, noteOnBuffer (69), 40);
    EXPECT_TRUE (allFinite (audio));
    EXPECT_GT (rmsOf (audio, 4800, audio.size()), 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (audio, 48000.0, 4800), 440.0, 0.5);

    juce::MidiBuffer bend;
    bend.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    renderLeft (p, bend, 1);
    EXPECT_NEAR (p.getEngine().bend, 1.99976f, 1e-4f);
}

TEST (StarwellEngine, ArpeggiatorStepsAtTheSyncedRateAndEndsAtAnyTempo)
{
    StarwellProcessor p;
    setPlain (p, "ArpEnabled", 1);
    setPlain (p, "ArpKeysync", 0);
    setPlain (p, "ArpSync", 10); // "4th"
    p.prepareToPlay (48000.0, 375);
    auto& engine = p.getEngine();
    EXPECT_NEAR (engine.arpStepSeconds(), 0.5, 1e-12);

    juce::MidiBuffer chord;
    for (int n : { 64, 60, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    // Blocks of 375 samples are 2^-7 s, so the steps land on exact blocks.
    juce::AudioBuffer<float> buffer (2, 375);
    std::vector<int> notes, stepBlocks;
    for (int b = 0; b < 400; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, chord);
        chord.clear();
        if (engine.arpNote >= 0 && engine.arpPhase == 0.0)
        {
            notes.push_back (engine.arpNote);
            stepBlocks.push_back (b);
        }
    }
    ASSERT_GE (notes.size(), 6u);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 6), (std::vector<int> { 60, 64, 67, 60, 64, 67 }));
    EXPECT_EQ (stepBlocks[1] - stepBlocks[0], 64); // 0.5 s

    // Hostile host tempi neither hang the step loop nor reach the engine: a
    // block of 2^-7 s plays no more steps than the shortest step (1 ms) fits.
    for (double bpm : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e6 })
    {
        engine.setTempo (bpm);
        EXPECT_TRUE (std::isfinite (engine.tempo));
        EXPECT_LE (engine.tempo, 999.0);
        if (std::isfinite (bpm))
            EXPECT_EQ (engine.tempo, 999.0);
        EXPECT_GE (engine.arpStepSeconds(), 0.001) << bpm;
        const auto stepsBefore = engine.arpStepsPlayed;
        buffer.clear();
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
        EXPECT_LE (engine.arpStepsPlayed - stepsBefore, 8u) << bpm;
    }
}

TEST (StarwellEngine, AllSoundOffAndAllNotesOffEndTheGatesAndReleaseUnlessTheGateIsConstant)
{
    // Controllers 120 and 123 both end every gate; the envelopes then run
    // their release, or, with the gate held constant, keep sounding.
    struct Case { bool soundOff; bool constantGate; };
    for (const auto c : { Case { true, false }, Case { false, false }, Case { true, true }, Case { false, true } })
    {
        SCOPED_TRACE (juce::String (c.soundOff ? "all sound off" : "all notes off")
                      + (c.constantGate ? ", constant gate" : ""));
        StarwellProcessor p;
        setPlain (p, "Env1Release", 80.0f);
        setPlain (p, "ConstantGate", c.constantGate ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 512);
        renderLeft (p, noteOnBuffer (60), 4);
        if (c.constantGate)
        {
            juce::MidiBuffer off;
            off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            renderLeft (p, off, 2);
            renderLeft (p, noteOnBuffer (64), 1);
        }
        const int sounding = c.constantGate ? 2 : 1;
        ASSERT_EQ (p.getEngine().activeVoiceCount(), sounding);

        juce::MidiBuffer panic;
        panic.addEvent (c.soundOff ? juce::MidiMessage::allSoundOff (1) : juce::MidiMessage::allNotesOff (1), 0);
        const auto tail = renderLeft (p, panic, 4);
        EXPECT_EQ (p.getEngine().activeVoiceCount(), sounding);
        EXPECT_TRUE (std::none_of (p.getEngine().voices.begin(), p.getEngine().voices.end(),
                                   [] (const StarwellVoice& v) { return v.gate; }));
        EXPECT_GT (peakOf (tail, 1536), 0.05f);
        // Held notes are forgotten: a note-off now changes nothing.
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        renderLeft (p, off, 1);
        EXPECT_EQ (p.getEngine().activeVoiceCount(), sounding);
    }
}

namespace
{
int voicesPlaying (const StarwellEngine& engine, int note)
{
    return (int) std::count_if (engine.voices.begin(), engine.voices.end(),
                                [note] (const StarwellVoice& v) { return v.isActive() && v.note == note; });
}

juce::MidiBuffer eventBuffer (const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, 0);
    return midi;
}

std::vector<float> slice (const std::vector<float>& x, double sampleRate, double fromSeconds, double toSeconds)
{
    return { x.begin() + (long) (fromSeconds * sampleRate), x.begin() + (long) (toSeconds * sampleRate) };
}
} // namespace

TEST (StarwellEngine, KeysTakeIdleVoicesThenReleasedOnesThenTheOldest)
{
    {
        // One key, one voice; after its note-off the voice stays busy until
        // envelope 1 has run its release.
        StarwellProcessor p;
        setPlain (p, "Env1Release", 40);
        p.prepareToPlay (48000.0, 512);
        renderLeft (p, noteOnBuffer (60), 2);
        EXPECT_EQ (p.getEngine().activeVoiceCount(), 1);
        renderLeft (p, eventBuffer (juce::MidiMessage::noteOff (1, 60)), 1);
        EXPECT_EQ (p.getEngine().activeVoiceCount(), 1);
        int blocks = 1;
        while (p.getEngine().activeVoiceCount() > 0 && blocks < 1000)
        {
            renderLeft (p, {}, 1);
            ++blocks;
        }
        EXPECT_EQ (p.getEngine().activeVoiceCount(), 0);
        EXPECT_GT (blocks, 2); // the release took several blocks
    }

    StarwellProcessor p;
    setPlain (p, "UnisonVoices", 8);
    setPlain (p, "Env1Release", 127); // released voices sound on for 20 s
    p.prepareToPlay (48000.0, 512);
    auto& engine = p.getEngine();
    renderLeft (p, noteOnBuffer (61), 1);
    renderLeft (p, noteOnBuffer (62), 1);
    EXPECT_EQ (engine.activeVoiceCount(), 16);
    renderLeft (p, eventBuffer (juce::MidiMessage::noteOff (1, 62)), 1);
    EXPECT_EQ (voicesPlaying (engine, 62), 8); // releasing

    renderLeft (p, noteOnBuffer (63), 1); // takes the released voices, not the oldest
    EXPECT_EQ (voicesPlaying (engine, 61), 8);
    EXPECT_EQ (voicesPlaying (engine, 62), 0);
    EXPECT_EQ (voicesPlaying (engine, 63), 8);

    renderLeft (p, noteOnBuffer (64), 1); // none released: the oldest
    EXPECT_EQ (voicesPlaying (engine, 61), 0);
    EXPECT_EQ (voicesPlaying (engine, 63), 8);
    EXPECT_EQ (voicesPlaying (engine, 64), 8);

    // Unison "On" plays two voices at -spread and +spread cents.
    StarwellProcessor two;
    setPlain (two, "UnisonVoices", 1);
    setPlain (two, "UnisonDetune", 127);
    two.prepareToPlay (48000.0, 512);
    renderLeft (two, noteOnBuffer (60), 1);
    std::vector<float> detunes;
    for (const auto& v : two.getEngine().voices)
        if (v.isActive())
            detunes.push_back (v.detuneCents);
    std::sort (detunes.begin(), detunes.end());
    ASSERT_EQ (detunes.size(), 2u);
    EXPECT_NEAR (detunes[0], -40.0f, 1e-4f);
    EXPECT_NEAR (detunes[1], 40.0f, 1e-4f);
}

TEST (StarwellEngine, WheelAndGlideMoveThePitch)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* what;
        int bendRange, wheel;
        double expectedHz;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "wheel at centre", 14, 8192, 440.0 },
             { "range 14, wheel down", 14, 0, 440.0 * std::pow (2.0, -2.0 / 12.0) },
             { "range 0, wheel up lowers", 0, 16383, 440.0 * std::pow (2.0, -12.0 * 8191.0 / 8192.0 / 12.0) } })
    {
        StarwellProcessor p;
        setPlain (p, "Osc1BendRange", (float) c.bendRange);
        p.prepareToPlay (rate, 512);
        auto midi = eventBuffer (juce::MidiMessage::pitchWheel (1, c.wheel));
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const auto audio = renderLeft (p, midi, 40);
        EXPECT_NEAR (zeroCrossingFrequency (audio, rate, 4800), c.expectedHz, 0.5) << c.what;
    }

    {
        // "12 Semi Up" starts every note an octave up and glides down at
        // 2.4 semitones a second (linear, time 127).
        StarwellProcessor p;
        setPlain (p, "PortamentoTime", 127);
        setPlain (p, "GlideType", 9);
        p.prepareToPlay (rate, 512);
        const auto audio = renderLeft (p, noteOnBuffer (69), 20);
        EXPECT_NEAR (zeroCrossingFrequency (slice (audio, rate, 0.05, 0.15), rate), 440.0 * std::pow (2.0, 11.76 / 12.0),
                     6.0);
    }

    // "Auto" in mono glides only into a note that overlaps the last one.
    for (const bool overlap : { true, false })
    {
        StarwellProcessor p;
        setPlain (p, "Polyphony", 1);
        setPlain (p, "PortamentoTime", 100);
        setPlain (p, "GlideType", 1);
        p.prepareToPlay (rate, 512);
        renderLeft (p, noteOnBuffer (57), 40);
        juce::MidiBuffer midi;
        if (! overlap)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const auto audio = renderLeft (p, midi, 10);
        const double hz = zeroCrossingFrequency (slice (audio, rate, 0.01, 0.08), rate);
        if (overlap)
            EXPECT_LT (hz, 300.0);
        else
            EXPECT_NEAR (hz, 440.0, 1.0);
    }
}

// A ring modulator multiplies with oscillator 3, so oscillator 3 keeps
// running while a ring level is up even at mix level 0: A4 times the E5 a
// fifth above sounds their difference, 219.3 Hz, which neither has alone.
TEST (StarwellEngine, RingModulatorsSoundWithOscillatorThreeAtLevelZero)
{
    constexpr double rate = 48000.0;
    const double difference = 440.0 * (std::pow (2.0, 7.0 / 12.0) - 1.0);
    struct Case
    {
        const char* ring;
        const char* carrierLevel;
        const char* otherLevel;
    };
    for (const auto& c : { Case { "RingMod1x3MixLevel", "Osc1MixLevel", "Osc2MixLevel" },
                           Case { "RingMod2x3MixLevel", "Osc2MixLevel", "Osc1MixLevel" } })
    {
        SCOPED_TRACE (c.ring);
        StarwellProcessor p;
        for (const auto* type : { "Osc1Type", "Osc2Type", "Osc3Type" })
            setPlain (p, type, 1); // saws
        setPlain (p, c.carrierLevel, 127);
        setPlain (p, c.otherLevel, 0);
        setPlain (p, "Osc3MixLevel", 0);
        setPlain (p, "Osc3Semitone", 19); // +7
        setPlain (p, c.ring, 127);
        setPlain (p, "EffectsBypass", 1);
        p.prepareToPlay (rate, 512);
        const auto audio = renderLeft (p, noteOnBuffer (69), 60);
        const WindowedSpectrum spectrum (audio, rate, 4800, audio.size());
        EXPECT_GT (spectrum.level (difference), spectrum.level (440.0) - 20.0);
    }
}

// The effect routings link only the pairs they name. With one of the three
// sends silent, the links that run through it change nothing: without the
// chorus only the delay-reverb links sound, without the reverb only the
// chorus-into-delay ones, and without the delay only the reverb fed back
// into the delay return (delay into reverb then adds nothing).
TEST (StarwellEngine, EffectRoutingsLinkTheirNamedPairs)
{
    const std::set<int> chorusIntoDelay { 5, 6, 11, 12, 15 }, delayIntoReverb { 1, 3, 7, 13 },
        reverbIntoDelay { 4, 10, 14 };
    auto routed = [] (int order, const char* silent) {
        StarwellProcessor p;
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "FxOrder", (float) order }, { "EffectsConfigMorphAmount", 127 }, { "ChorusSendLevel", 127 },
                 { "DelaySendLevel", 127 }, { "DelayTime", 3 }, { "DelayFeedback", 64 }, { "ReverbSendLevel", 127 } })
            setPlain (p, id, value);
        setPlain (p, silent, 0);
        p.prepareToPlay (48000.0, 512);
        return renderLeft (p, noteOnBuffer (57), 24);
    };
    struct Case
    {
        const char* silent;
        std::set<int> linked;
    };
    std::set<int> delayAndReverb (delayIntoReverb);
    delayAndReverb.insert (reverbIntoDelay.begin(), reverbIntoDelay.end());
    for (const auto& c : { Case { "ChorusSendLevel", delayAndReverb }, Case { "ReverbSendLevel", chorusIntoDelay },
                           Case { "DelaySendLevel", reverbIntoDelay } })
    {
        const auto parallel = routed (0, c.silent);
        EXPECT_GT (peakOf (parallel), 0.05f) << c.silent;
        for (int order = 1; order <= 18; ++order)
        {
            if (c.linked.count (order) != 0)
                EXPECT_NE (routed (order, c.silent), parallel) << c.silent << " off, order " << order;
            else
                EXPECT_EQ (routed (order, c.silent), parallel) << c.silent << " off, order " << order;
        }
    }
}

TEST (StarwellEngine, SingleTriggerEnvelopesRunOnThroughOverlappingMonoNotes)
{
    // A slow attack on envelope 1, the amplitude: restarted, the level falls
    // back to nothing. Its single-trigger bit is 4 ("S/x/x"); the other two
    // bits belong to envelopes 2 and 3 and leave it restarting.
    struct Case
    {
        int triggering;
        bool amplitudeRunsOn;
    };
    // "M/M/M", "S/S/S", "S/M/M", "M/S/S", "M/M/S".
    for (const auto [triggering, amplitudeRunsOn] :
         { Case { 0, false }, Case { 7, true }, Case { 4, true }, Case { 3, false }, Case { 1, false } })
    {
        StarwellProcessor p;
        setPlain (p, "Polyphony", 1);
        setPlain (p, "EnvsTriggering", (float) triggering);
        setPlain (p, "Env1Attack", 110);
        p.prepareToPlay (48000.0, 256);
        const auto before = renderLeft (p, noteOnBuffer (57), 60, 256);
        const auto after = renderLeft (p, noteOnBuffer (60), 4, 256);
        const double levelBefore = rmsOf (before, before.size() - 768, before.size());
        const double levelAfter = rmsOf (after, 256, after.size()); // past the output stage's settling
        EXPECT_GT (levelBefore, 0.01);
        if (amplitudeRunsOn)
            EXPECT_GT (levelAfter, 0.7 * levelBefore) << triggering;
        else
            EXPECT_LT (levelAfter, 0.2 * levelBefore) << triggering;
    }
}

TEST (StarwellEngine, LongHostBlocksSoundAsPreparedSizeBlocks)
{
    // A block eight times the prepared size, with a key down and up inside
    // it, gives the samples that eight prepared-size blocks give.
    auto settings = [] (StarwellProcessor& p) {
        setPlain (p, "Env1Release", 50);
        setPlain (p, "DelaySendLevel", 100);
        setPlain (p, "DelayTime", 2);
    };
    StarwellProcessor whole, pieces;
    settings (whole);
    settings (pieces);
    whole.prepareToPlay (48000.0, 512);
    pieces.prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1000);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 3000);
    juce::AudioBuffer<float> longBlock (2, 4096);
    longBlock.clear();
    whole.processBlock (longBlock, midi);
    const std::vector<float> expected (longBlock.getReadPointer (0), longBlock.getReadPointer (0) + 4096);

    std::vector<float> got;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer part;
        if (b == 1)
            part.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1000 - 512);
        if (b == 5)
            part.addEvent (juce::MidiMessage::noteOff (1, 60), 3000 - 5 * 512);
        buffer.clear();
        pieces.processBlock (buffer, part);
        got.insert (got.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_GT (peakOf (expected), 0.05f);
    EXPECT_EQ (got, expected);
}

TEST (StarwellEngine, AudioInputOscillatorPlaysTheLeftInputThroughTheVoice)
{
    constexpr double rate = 48000.0;
    StarwellProcessor p;
    setPlain (p, "Osc1Type", 2); // "Audio In 1"
    setPlain (p, "Osc2MixLevel", 0);
    setPlain (p, "Osc3MixLevel", 0);
    p.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (b * 512 + i) / rate));
            buffer.setSample (1, i, 0.0f);
        }
        if (b == 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_EQ (peakOf (out, 0, 10 * 512), 0.0f); // no key: the input is replaced by silence
    EXPECT_GT (rmsOf (out, 20 * 512, out.size()), 0.02);
    EXPECT_NEAR (zeroCrossingFrequency (out, rate, 20 * 512), 1000.0, 1.0);
}

namespace
{
// The arpeggiator at its own clock: sixteenths at 120 BPM, 0.125 s a step,
// exactly 16 blocks of 375 samples at 48 kHz.
std::unique_ptr<StarwellProcessor> sixteenthArpeggiator (int blockSize = 375)
{
    auto p = std::make_unique<StarwellProcessor>();
    setPlain (*p, "ArpEnabled", 1);
    setPlain (*p, "ArpKeysync", 1); // "Off": the internal clock
    setPlain (*p, "ArpSpeed", 56);
    p->prepareToPlay (48000.0, blockSize);
    return p;
}

struct ArpSteps
{
    std::vector<int> notes, blocks;
};

// Plays `blocks` blocks with `midi` in the first; records each step's note
// and the block it fell in.
ArpSteps runArp (StarwellProcessor& p, juce::MidiBuffer midi, int blocks, int blockSize = 375)
{
    ArpSteps steps;
    auto& engine = p.getEngine();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        const auto before = engine.arpStepsPlayed;
        buffer.clear();
        p.processBlock (buffer, midi);
        if (engine.arpStepsPlayed != before)
        {
            steps.notes.push_back (engine.arpNote);
            steps.blocks.push_back (b);
        }
    }
    return steps;
}

juce::MidiBuffer chordOf (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (int n : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    return midi;
}
} // namespace

TEST (StarwellEngine, ArpeggiatorOrdersAndOctaves)
{
    EXPECT_NEAR (sixteenthArpeggiator()->getEngine().arpStepSeconds(), 0.125, 1e-12);
    struct Case
    {
        int ordering, octaveRange;
        std::vector<int> expected;
    };
    // E, C, G pressed in that order.
    for (const auto& c : std::initializer_list<Case> {
             { 0, 1, { 60, 64, 67, 72, 76, 79, 60, 64 } }, // "Off/Up", "2"
             { 1, 0, { 60, 64, 67, 60, 64 } },             // "On/Up"
             { 2, 1, { 67, 64, 60, 79, 76, 72, 67 } },     // "Off/Down"
             { 3, 2, { 67, 64, 60, 79, 76, 72, 91, 88, 84, 67 } }, // "On/Down", "3"
             { 4, 0, { 64, 60, 67, 64, 60 } },             // "Off/Played"
             { 5, 3, { 64, 60, 67, 76, 72, 79, 88, 84, 91, 100, 96, 103, 64 } } }) // "On/Played", "4"
    {
        auto p = sixteenthArpeggiator();
        setPlain (*p, "ArpFillInNoteOrdering", (float) c.ordering);
        setPlain (*p, "ArpOctaveRange", (float) c.octaveRange);
        const auto steps = runArp (*p, chordOf ({ 64, 60, 67 }), 16 * (int) c.expected.size());
        ASSERT_EQ (steps.notes.size(), c.expected.size()) << c.ordering;
        EXPECT_EQ (steps.notes, c.expected) << "ordering " << c.ordering << " range " << c.octaveRange;
        for (size_t i = 1; i < steps.blocks.size(); ++i)
            EXPECT_EQ (steps.blocks[i] - steps.blocks[i - 1], 16); // 0.125 s
    }
}

TEST (StarwellEngine, ArpeggiatorLatchGateAndSwitchingOff)
{
    {
        // Latched: the chord plays on after the keys are up; the next key
        // begins a new chord.
        auto p = sixteenthArpeggiator();
        setPlain (*p, "ArpLatch", 1);
        runArp (*p, chordOf ({ 60, 64 }), 32);
        juce::MidiBuffer up;
        up.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        up.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        auto steps = runArp (*p, up, 64);
        EXPECT_EQ (steps.notes, (std::vector<int> { 60, 64, 60, 64 }));
        steps = runArp (*p, chordOf ({ 67 }), 48);
        EXPECT_EQ (steps.notes, (std::vector<int> { 67, 67, 67 }));
    }

    // Gate time 0 still holds each note for 5 % of its step; 127 for all of it.
    // Blocks of 75 samples: 80 to a step.
    for (const int gate : { 0, 127 })
    {
        auto p = sixteenthArpeggiator (75);
        setPlain (*p, "ArpGateTime", (float) gate);
        auto& engine = p->getEngine();
        runArp (*p, chordOf ({ 60 }), 79, 75); // up to the first step
        int soundingBlocks = 0;
        juce::AudioBuffer<float> buffer (2, 75);
        juce::MidiBuffer none;
        for (int b = 0; b < 79; ++b)
        {
            buffer.clear();
            p->processBlock (buffer, none);
            soundingBlocks += engine.arpNote >= 0 ? 1 : 0;
        }
        if (gate == 0)
        {
            // 300 samples: four blocks, and the one the step fell in.
            EXPECT_GE (soundingBlocks, 4);
            EXPECT_LE (soundingBlocks, 5);
        }
        else
            EXPECT_GE (soundingBlocks, 78);
    }

    {
        // Switched off while a note sounds: that note ends, and the held key
        // sounds only when pressed again.
        auto p = sixteenthArpeggiator();
        setPlain (*p, "ArpGateTime", 127);
        runArp (*p, chordOf ({ 60 }), 20);
        ASSERT_GE (p->getEngine().arpNote, 0);
        setPlain (*p, "ArpEnabled", 0);
        runArp (*p, {}, 2);
        EXPECT_EQ (p->getEngine().arpNote, -1);
        EXPECT_EQ (p->getEngine().activeVoiceCount(), 0);
    }
}

namespace
{
std::vector<float> renderWith (std::initializer_list<std::pair<const char*, float>> settings, int blocks = 48)
{
    StarwellProcessor p;
    for (const auto& [id, value] : settings)
        setPlain (p, id, value);
    p.prepareToPlay (48000.0, 512);
    return renderLeft (p, noteOnBuffer (57), blocks);
}
} // namespace

TEST (StarwellEngine, EffectChainBypassDistortionAndRoutings)
{
    // Bypass skips the vocoder too: its balance then changes nothing.
    const auto bypassed = renderWith ({ { "EffectsBypass", 1 } });
    EXPECT_GT (peakOf (bypassed), 0.05f);
    EXPECT_EQ (renderWith ({ { "EffectsBypass", 1 }, { "VocoderBalance", 127 } }), bypassed);
    EXPECT_NE (renderWith ({ { "VocoderBalance", 127 } }), renderWith ({}));
    EXPECT_NE (renderWith ({}), bypassed); // the EQ at its defaults shapes the sound

    // Drive with the distortion's output at 0 silences the dry path and the sends.
    EXPECT_EQ (peakOf (renderWith ({ { "DistortionLevel", 64 }, { "ChorusSendLevel", 127 }, { "DelaySendLevel", 127 },
                                     { "ReverbSendLevel", 127 } })),
               0.0f);

    // Every routing sounds parallel at morph 0; at full morph only those that
    // link two effects differ from the parallel one.
    auto routed = [] (int order, float morph) {
        return renderWith ({ { "FxOrder", (float) order }, { "EffectsConfigMorphAmount", morph },
                             { "ChorusSendLevel", 127 }, { "DelaySendLevel", 127 }, { "DelayTime", 3 },
                             { "DelayFeedback", 64 }, { "ReverbSendLevel", 127 } },
                           24);
    };
    const auto parallel = routed (0, 0);
    const auto parallelFull = routed (0, 127);
    EXPECT_EQ (parallelFull, parallel);
    const std::set<int> linked { 1, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15 };
    const int lastOrder = starwellParamTable[(size_t) starwellParamIndex (346)].max;
    EXPECT_EQ (lastOrder, 18);
    for (int order = 0; order <= lastOrder; ++order)
    {
        EXPECT_EQ (routed (order, 0), parallel) << order;
        if (linked.count (order) != 0)
            EXPECT_NE (routed (order, 127), parallel) << order;
        else
            EXPECT_EQ (routed (order, 127), parallel) << order;
    }
}

//==============================================================================
TEST (StarwellState, RoundTripsBitExactAndKeepsTheName)
{
    StarwellProcessor a;
    setPlain (a, "FilterCutoffFreq", 80);
    setPlain (a, "Osc2Type", 1);
    setPlain (a, "DCSpeed", 2.5f);
    a.setPatchName ("Glass Pad");
    const auto state = stateOf (a);

    StarwellProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.getProgramName (0), "Glass Pad");
    EXPECT_EQ (plainOf (b, "FilterCutoffFreq"), 80.0f);
    EXPECT_EQ (stateOf (b), state);

    a.prepareToPlay (48000.0, 512);
    b.prepareToPlay (48000.0, 512);
    EXPECT_EQ (renderLeft (a, noteOnBuffer (57), 8), renderLeft (b, noteOnBuffer (57), 8));
}

TEST (StarwellState, RestoreGivesDefaultsAndRefusesOtherKinds)
{
    StarwellProcessor p;
    setPlain (p, "Osc1MixLevel", 20);
    setPlain (p, "FilterCutoffFreq", 30);
    setPlain (p, "DCSpeed", 3.0f);

    // One PARAM: every other parameter takes its default; "nan" too.
    const auto one = wrapXml ("<STARWELL patchName=\"One\"><PARAM id=\"FilterCutoffFreq\" value=\"90\"/>"
                              "<PARAM id=\"DCSpeed\" value=\"nan\"/></STARWELL>");
    p.setStateInformation (one.getData(), (int) one.getSize());
    EXPECT_EQ (p.getPatchName(), "One");
    EXPECT_EQ (plainOf (p, "FilterCutoffFreq"), 90.0f);
    EXPECT_EQ (plainOf (p, "Osc1MixLevel"), 100.0f);
    EXPECT_EQ (plainOf (p, "DCSpeed"), 1.0f);

    const auto before = stateOf (p);
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<STARWELL>";
    for (int i = 0; i < 300; ++i)
        deep << "</STARWELL>";
    const juce::MemoryBlock hostile[] = {
        wrapXml ("<OTHER patchName=\"x\"><PARAM id=\"FilterCutoffFreq\" value=\"1\"/></OTHER>"),
        wrapXml ("<starwell><PARAM id=\"FilterCutoffFreq\" value=\"1\"/></starwell>"),
        wrapXml (deep),
        juce::MemoryBlock ("VC2!\xff\xff\xff\x7f<STARWELL/>", 20),
        juce::MemoryBlock ("not a state", 11),
        juce::MemoryBlock (5u << 20, true),
    };
    for (const auto& block : hostile)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (p), before);
    }
    // The state without a name takes "Init"; one whose stored name is empty
    // keeps it empty.
    const auto unnamed = wrapXml ("<STARWELL/>");
    p.setStateInformation (unnamed.getData(), (int) unnamed.getSize());
    EXPECT_EQ (p.getPatchName(), "Init");
    const auto emptyName = wrapXml ("<STARWELL patchName=\"\"/>");
    p.setStateInformation (emptyName.getData(), (int) emptyName.getSize());
    EXPECT_EQ (p.getPatchName(), "");
}

TEST (StarwellState, AValueOutsideItsRangeSavesAsHeldWhateverTheInstanceHeldBefore)
{
    // Osc1SyncEnv2 runs 0..127: an instance already at 127 and a fresh one
    // must save the same state from a stored 6464.
    const auto far = wrapXml ("<STARWELL><PARAM id=\"Osc1SyncEnv2\" value=\"6464\"/></STARWELL>");
    StarwellProcessor atTop, fresh;
    setPlain (atTop, "Osc1SyncEnv2", 127.0f);
    stateOf (atTop); // the 127 reaches the saved tree
    atTop.setStateInformation (far.getData(), (int) far.getSize());
    fresh.setStateInformation (far.getData(), (int) far.getSize());
    EXPECT_EQ (plainOf (atTop, "Osc1SyncEnv2"), 127.0f);
    EXPECT_EQ (stateOf (atTop), stateOf (fresh));
}

TEST (StarwellState, PatchFilesNameThePatchAfterTheFile)
{
    TemporaryFolder temp;
    StarwellProcessor p;
    setPlain (p, "Osc1Type", 4);
    const auto file = temp.folder.getChildFile ("Bright Saw.starwell");
    ASSERT_TRUE (p.savePatchFile (file));
    EXPECT_EQ (p.getPatchName(), "Bright Saw");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n<STARWELL")) << text.substring (0, 80);

    StarwellProcessor q;
    const auto renamed = temp.folder.getChildFile ("Other Name.starwell");
    ASSERT_TRUE (file.copyFileTo (renamed));
    ASSERT_TRUE (q.loadPatchFile (renamed));
    EXPECT_EQ (q.getPatchName(), "Other Name");
    EXPECT_EQ (plainOf (q, "Osc1Type"), 4.0f);

    // Broken, foreign, deep and oversized files change nothing.
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<STARWELL>";
    for (int i = 0; i < 300; ++i)
        deep << "</STARWELL>";
    juce::MemoryBlock big (5u << 20, true);
    const auto before = stateOf (q);
    int n = 0;
    for (const auto& text : { juce::String ("<STARWELL"), juce::String ("<STARWELL><PARAM id=\"Osc1Type\" value=\"1\"/>"),
                              juce::String ("<OTHER/>"), deep,
                              juce::String ("<!DOCTYPE x [<!ENTITY a \"b\">]><STARWELL/>") })
    {
        const auto bad = temp.folder.getChildFile ("bad" + juce::String (n++) + ".starwell");
        bad.replaceWithText (text);
        EXPECT_FALSE (q.loadPatchFile (bad)) << text.substring (0, 40);
    }
    const auto huge = temp.folder.getChildFile ("huge.starwell");
    huge.replaceWithData (big.getData(), big.getSize());
    EXPECT_FALSE (q.loadPatchFile (huge));
    EXPECT_FALSE (q.loadPatchFile (temp.folder.getChildFile ("missing.starwell")));
    EXPECT_EQ (stateOf (q), before);
    EXPECT_EQ (q.getPatchName(), "Other Name");

    // A save renames the patch after the file even when the write fails.
    const auto notAFolder = temp.folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    EXPECT_FALSE (q.savePatchFile (notAFolder.getChildFile ("Unwritten.starwell")));
    EXPECT_EQ (q.getPatchName(), "Unwritten");
}

TEST (StarwellProcessor, FirstBlockSendsTheWheelAndOneChannelPlaysNothing)
{
    StarwellProcessor p;
    EXPECT_EQ (p.getProgramName (0), "Init");
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::stereo());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (p.checkBusesLayoutSupported (mono));
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::disabled());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.checkBusesLayoutSupported (stereo));

    p.prepareToPlay (48000.0, 512);
    // The first block's wheel message (value 0) follows the block's own
    // events at sample 0: a controller 1 of 127 from the host there is
    // overruled by it.
    juce::MidiBuffer hostWheel;
    hostWheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    renderLeft (p, hostWheel, 1);
    EXPECT_EQ (p.getEngine().wheel, 0.0f);
    // Unchanged, it sends nothing: the host's wheel stays.
    renderLeft (p, hostWheel, 1);
    EXPECT_EQ (p.getEngine().wheel, 1.0f);
    // A later event of the block comes after the wheel's message.
    p.editorModWheel = 64.0f / 127.0f;
    juce::MidiBuffer later;
    later.addEvent (juce::MidiMessage::controllerEvent (1, 1, 32), 100);
    renderLeft (p, later, 1);
    EXPECT_EQ (p.getEngine().wheel, 32.0f / 127.0f);
    p.editorModWheel = 1.0f;
    renderLeft (p, {}, 1);
    EXPECT_EQ (p.getEngine().wheel, 1.0f);

    // One channel: no engine output, MIDI consumed.
    juce::AudioBuffer<float> one (1, 64);
    one.clear();
    auto midi = noteOnBuffer (60);
    p.processBlock (one, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (p.getEngine().activeVoiceCount(), 0);
}

namespace
{
struct HostHead : juce::AudioPlayHead
{
    bool hasPosition = true, playing = true;
    double bpm = 90.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        return info;
    }
};

// One block whose every input sample is 0.5; the peak of both output channels.
float peakOfBlockOverInput (StarwellProcessor& p, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    p.processBlock (buffer, midi);
    return std::max (buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512));
}
} // namespace

// The host's transport: its tempo is taken, and a stop cuts every voice and
// the block's audio at once, once per stop; a start, a host without a play
// head or a play head without a position reset nothing.
TEST (StarwellProcessor, TransportStopCutsVoicesAndTheBlockOncePerStop)
{
    StarwellProcessor p;
    HostHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    EXPECT_GT (peakOfBlockOverInput (p, noteOnBuffer (60)), 0.0f);
    EXPECT_EQ (p.getEngine().tempo, 90.0);
    renderLeft (p, {}, 4);
    ASSERT_GT (p.getEngine().activeVoiceCount(), 0);

    head.playing = false;
    EXPECT_EQ (peakOfBlockOverInput (p), 0.0f) << "the stop block holds nothing, not even its input";
    EXPECT_EQ (p.getEngine().activeVoiceCount(), 0);
    // Stopped, a note plays: the reset came once, at the stop.
    renderLeft (p, noteOnBuffer (64), 4);
    EXPECT_GT (p.getEngine().activeVoiceCount(), 0);
    EXPECT_GT (peakOf (renderLeft (p, {}, 1)), 0.0f);
    // Starting the transport keeps what sounds.
    head.playing = true;
    head.bpm = 140.0;
    EXPECT_GT (peakOf (renderLeft (p, {}, 1)), 0.0f);
    EXPECT_EQ (p.getEngine().tempo, 140.0);
    EXPECT_GT (p.getEngine().activeVoiceCount(), 0);

    // Without a position, or without a play head, nothing changes, so a
    // stop seen afterwards is no transition from playing either.
    for (const bool withHead : { true, false })
    {
        SCOPED_TRACE (withHead ? "a play head without a position" : "no play head");
        StarwellProcessor q;
        HostHead quiet;
        quiet.hasPosition = false;
        quiet.bpm = 60.0;
        q.setPlayHead (withHead ? &quiet : nullptr);
        q.prepareToPlay (48000.0, 512);
        renderLeft (q, noteOnBuffer (60), 4);
        ASSERT_GT (q.getEngine().activeVoiceCount(), 0);
        quiet.playing = false;
        EXPECT_GT (peakOf (renderLeft (q, {}, 1)), 0.0f);
        EXPECT_GT (q.getEngine().activeVoiceCount(), 0);
        EXPECT_EQ (q.getEngine().tempo, 120.0);
    }
}

//==============================================================================
TEST (StarwellCard, RegistersAndRendersTheExampleAtA4)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.starwell");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Starwell");
    auto processor = brimvale::plugins::createHostedProcessor ("starwell", 48000.0);
    ASSERT_NE (processor, nullptr);
    EXPECT_NE (dynamic_cast<StarwellProcessor*> (processor.get()), nullptr);

    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/starwell-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    TemporaryFolder temp;
    const auto midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (midiFile));
    brimvale::render::RenderRequest request;
    request.patch = example;
    request.midiFile = midiFile;
    request.strict = true;
    request.output = temp.folder.getChildFile ("out.wav");
    const auto result = brimvale::render::renderToFile (request);
    ASSERT_EQ (result.error, juce::String());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    ASSERT_GT (left.size(), (size_t) 24000);
    EXPECT_TRUE (allFinite (left));
    const std::vector<float> held (left.begin() + 2400, left.begin() + 21600);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.02);
    EXPECT_NEAR (zeroCrossingFrequency (held, reader->sampleRate), 440.0, 1.0);
}

//==============================================================================
TEST (StarwellRandom, RollsRepeatPerSeedAndKeepTheirGuards)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("starwell");
    ASSERT_NE (generator, nullptr);
    const auto lists = generator->lists();
    ASSERT_EQ (lists.kinds.size(), 33);
    EXPECT_EQ (lists.kinds[31], "Anything");
    EXPECT_EQ (lists.kinds[32], "Super Random");
    EXPECT_EQ (lists.defaultKind, 31);
    EXPECT_TRUE (lists.engines.isEmpty() && lists.genres.isEmpty());

    for (int kind : { -5, 0, 3, 21, 31, 32, 40 })
    {
        StarwellProcessor a, b;
        const auto nameA = generator->roll (a, kind, 0, 0, 1234u);
        const auto nameB = generator->roll (b, kind, 0, 0, 1234u);
        EXPECT_EQ (nameA, nameB) << kind;
        EXPECT_EQ (a.getPatchName(), nameA);
        EXPECT_EQ (stateOf (a), stateOf (b)) << kind;
        if (kind < 32)
            EXPECT_TRUE (nameA.endsWith (kind == 3 ? "303" : kind == 21 ? "Bell" : "Bass")) << nameA;
        else
            EXPECT_EQ (juce::StringArray::fromTokens (nameA, " ", "").size(), 2) << nameA;
    }

    // Super Random: every parameter draws from its whole range in table
    // order, then the guards draw in theirs, then the oscillators.
    struct Guard
    {
        const char* id;
        int base, draw; // base + nextInt (draw); draw 0 sets base
    };
    const Guard guards[] = { { "Osc1MixLevel", 70, 58 },     { "Env1Attack", 0, 90 },       { "Env1Sustain", 40, 88 },
                             { "Env1Release", 10, 90 },      { "Env1SustainTime", 127, 0 }, { "Env1SustainRate", 58, 13 },
                             { "FilterCutoffFreq", 45, 83 }, { "FilterResonance", 0, 110 }, { "FilterOSCsBypass", 0, 40 },
                             { "DelayFeedback", 0, 85 },     { "ChorusFeedback", 0, 80 },   { "CombFilterBoost", 0, 75 },
                             { "EffectsBypass", 0, 0 },      { "EffectsDryLevel", 80, 48 }, { "PartProgramVolume", 90, 25 },
                             { "MasterVolumeLevel", 63, 0 }, { "Pan", 64, 0 } };
    std::set<float> constantGates;
    for (unsigned int seed = 1; seed <= 40; ++seed)
    {
        StarwellProcessor p;
        generator->roll (p, 32, 0, 0, seed);
        juce::Random r ((juce::int64) seed);
        std::map<juce::String, int> expected;
        for (const auto& row : starwellParamTable)
            expected[row.id] = row.min + r.nextInt (std::max (row.max - row.min + 1, 1));
        for (const auto& g : guards)
            expected[g.id] = g.base + (g.draw > 0 ? r.nextInt (g.draw) : 0);
        for (int k = 1; k <= 3; ++k)
        {
            const int type = r.nextInt (3);
            expected["Osc" + juce::String (k) + "Type"] = type == 2 ? 4 : type;
            expected["Osc" + juce::String (k) + "BendRange"] = 14;
        }
        for (const auto& [id, value] : expected)
            ASSERT_EQ (plainOf (p, id), (float) value) << id << ", seed " << (int) seed;
        constantGates.insert (plainOf (p, "ConstantGate"));
        EXPECT_EQ (plainOf (p, "EffectsBypass"), 0.0f);
        EXPECT_GE (plainOf (p, "Osc1MixLevel"), 70.0f);
        EXPECT_GE (plainOf (p, "FilterCutoffFreq"), 45.0f);
        for (const char* id : { "Osc1Type", "Osc2Type", "Osc3Type" })
            EXPECT_TRUE (plainOf (p, id) == 0.0f || plainOf (p, id) == 1.0f || plainOf (p, id) == 4.0f);
    }
    // The gate mode is not among the guards: it keeps its draw from the
    // whole range.
    EXPECT_EQ (constantGates, (std::set<float> { 0.0f, 1.0f }));

    // "303" arpeggiates at 16th, 8th T or 16th . over one or two octaves.
    StarwellProcessor acid;
    generator->roll (acid, 3, 0, 0, 77u);
    EXPECT_EQ (plainOf (acid, "ArpEnabled"), 1.0f);
    EXPECT_GE (plainOf (acid, "ArpSync"), 4.0f);
    EXPECT_LE (plainOf (acid, "ArpSync"), 6.0f);
    EXPECT_LE (plainOf (acid, "ArpOctaveRange"), 1.0f);

    // A fifths recipe asks for more than the range holds and gets 24.
    StarwellProcessor bell;
    generator->roll (bell, 21, 0, 0, 5u);
    EXPECT_EQ (plainOf (bell, "Osc3Semitone"), 24.0f);
}

TEST (StarwellRandom, SaveKeepsTheGivenName)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("starwell");
    ASSERT_NE (generator, nullptr);
    StarwellProcessor p;
    generator->roll (p, 15, 0, 0, 9u);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (generator->save (p, "Deep Pad", bytes));
    EXPECT_EQ (p.getPatchName(), "Deep Pad");
    auto xml = juce::parseXML (bytes.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "Deep Pad");

    juce::MemoryBlock unnamed;
    ASSERT_TRUE (generator->save (p, "", unnamed));
    EXPECT_EQ (juce::parseXML (unnamed.toString())->getStringAttribute ("patchName"), "Deep Pad");

    juce::AudioProcessorGraph other;
    EXPECT_FALSE (generator->save (other, "x", bytes));
    EXPECT_EQ (generator->roll (other, 0, 0, 0, 1u), "");
}

// The filter's steady gain at a tone against the responses its sections are
// the trapezoidal form of: low 1 / D, band s / D, high s² / D and notch
// (s² + 1) / D with D = s² + k s + 1 and s = j tan(pi f / fs) / tan(pi fc / fs);
// the 18 dB slope adds a one-pole of coefficient exp(-2 pi fc / fs), the 24 dB
// slope a second section of damping 1.4, and the dual types add two chains
// placed (3 width + 1) below and above the cutoff.
TEST (StarwellBlocks, FilterTypesSlopesAndDualsHaveTheirResponses)
{
    using C = std::complex<double>;
    const double fs = 48000.0, pi = juce::MathConstants<double>::pi;
    enum { low, band, high, notch };
    const auto section = [&] (double f, double fc, double k, int response) {
        const C s (0.0, std::tan (pi * f / fs) / std::tan (pi * fc / fs));
        const C d = s * s + k * s + 1.0;
        return response == band ? s / d : response == high ? s * s / d : response == notch ? (s * s + 1.0) / d : 1.0 / d;
    };
    const auto chain = [&] (double f, double fc, double k, int response, int slope) {
        const C y = section (f, fc, k, response);
        if (slope == 2) return y * section (f, fc, 1.4, response);
        if (slope == 1)
        {
            const double p = std::exp (-2.0 * pi * fc / fs);
            const C onePole = (1.0 - p) / (1.0 - p * std::polar (1.0, -2.0 * pi * f / fs));
            return response == high ? y * (1.0 - onePole) : y * onePole;
        }
        return y;
    };
    const int responseA[] = { low, band, high, low, band, high, notch, low, band, high, low, band };
    const int responseB[] = { 0, 0, 0, 0, 0, 0, 0, low, band, high, band, high };

    struct Case { int type, slope; float res, qNorm, width; double fc, f; };
    const Case cases[] = {
        { 0, 0, 0.0f, 0.0f, 0.0f, 1000.0, 500.0 },  { 0, 0, 0.0f, 0.0f, 0.0f, 1000.0, 4000.0 },
        { 1, 0, 0.0f, 0.0f, 0.0f, 1000.0, 1000.0 }, { 1, 0, 0.0f, 0.0f, 0.0f, 1000.0, 250.0 },
        { 2, 0, 0.0f, 0.0f, 0.0f, 1000.0, 250.0 },  { 3, 0, 0.0f, 0.0f, 0.0f, 1000.0, 1000.0 },
        { 4, 0, 0.5f, 0.0f, 0.0f, 1000.0, 1000.0 }, { 5, 0, 0.0f, 0.0f, 0.0f, 1000.0, 700.0 },
        { 6, 0, 0.0f, 0.0f, 0.0f, 1000.0, 1200.0 }, { 0, 1, 0.0f, 0.0f, 0.0f, 1000.0, 2000.0 },
        { 2, 1, 0.0f, 0.0f, 0.0f, 1000.0, 500.0 },  { 0, 2, 0.0f, 0.0f, 0.0f, 1000.0, 2000.0 },
        { 2, 2, 0.0f, 0.0f, 0.0f, 1000.0, 700.0 },  { 0, 0, 0.5f, 1.0f, 0.0f, 1000.0, 1000.0 },
        { 7, 0, 0.0f, 0.0f, 1.0f, 1000.0, 1000.0 }, { 8, 0, 0.0f, 0.0f, 0.5f, 2000.0, 800.0 },
        { 9, 0, 0.0f, 0.0f, 1.0f, 1000.0, 3000.0 }, { 10, 0, 0.0f, 0.0f, 1.0f, 1000.0, 4000.0 },
        { 11, 1, 0.0f, 0.0f, 0.0f, 1000.0, 1500.0 },
    };
    for (const auto& c : cases)
    {
        const double r = std::min ((double) c.res, 0.995);
        const double k = (2.0 - 1.96 * r) * (c.type >= 3 && c.type <= 5 ? 0.55 : 1.0);
        C h;
        if (c.type <= 6)
            h = chain (c.f, c.fc, k, responseA[c.type], c.slope);
        else
        {
            const double m = c.width * 3.0 + 1.0;
            h = 0.7 * (chain (c.f, c.fc / m, k, responseA[c.type], c.slope)
                       + chain (c.f, c.fc * m, k, responseB[c.type], c.slope));
        }
        const double expected = std::abs (h) * (1.0 + c.qNorm * (1.0 / (1.0 + 2.5 * r) - 1.0));

        StarwellFilter filter;
        filter.sampleRate = fs;
        double sum = 0.0;
        const int n = 48000;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) std::sin (2.0 * pi * c.f * i / fs);
            const float y = filter.process (x, (float) c.fc, c.res, c.type, c.slope, c.qNorm, 0.0f, c.width, 0.0f);
            if (i >= n / 2)
                sum += (double) y * y;
        }
        const double measured = std::sqrt (sum / (n / 2)) * std::sqrt (2.0);
        EXPECT_NEAR (measured, expected, 0.01 * expected + 1e-4)
            << "type " << c.type << " slope " << c.slope << " at " << c.f << " Hz";
    }
}

// The DC blocker (y = x - x' + R y', R = exp(-2 pi speed / rate)) turns a
// step into R^n; the chorus types 0 and 1 read their line behind the write
// position between two samples (type 0 with a second tap at 0.7, the pair
// at 0.6) and feed back fb of what they read; the phaser's six all-passes
// turn a quarter cycle each at their corner, 300 x 30^(0.5 + depth/2 x LFO)
// Hz, so half their sum with the dry input is |cos (6 atan W)| with W the
// warped frequency over the corner's; the comb reads rate / ((1 -+ k) fc)
// samples back, fc = 40 x 60^frequency, and adds boost x that to its input.
TEST (StarwellBlocks, DcBlockerChorusPhaserAndCombFollowTheirFormulas)
{
    constexpr double rate = 48000.0;
    constexpr double pi = 3.14159265358979;

    StarwellDcBlocker dc;
    dc.sampleRate = rate;
    dc.setSpeed (10.0);
    EXPECT_FLOAT_EQ (dc.r, (float) std::exp (-2.0 * pi * 10.0 / rate));
    std::vector<float> stepL (4000, 1.0f), stepR (4000, -0.5f);
    dc.processBlock (stepL.data(), stepR.data(), 2000);
    dc.processBlock (stepL.data() + 2000, stepR.data() + 2000, 2000); // the state carries over
    for (int n : { 0, 1, 100, 1999, 2000, 3999 })
    {
        const double decay = std::pow ((double) dc.r, n);
        EXPECT_NEAR (stepL[(size_t) n], decay, 1.0e-3 * decay + 1.0e-6) << n;
        EXPECT_NEAR (stepR[(size_t) n], -0.5 * decay, 1.0e-3 * decay + 1.0e-6) << n;
    }

    // An impulse through the chorus and flanger with the LFO at rest.
    struct Tap
    {
        int type;
        float delay, feedback, level;
        double samples, tapGain;
    };
    for (const auto& t : { Tap { 1, 0.5f, 0.0f, 1.0f, (0.5 * 6.0 + 0.4) * 48.0, 1.0 },
                           Tap { 1, 0.5f, 0.5f, 0.8f, (0.5 * 6.0 + 0.4) * 48.0, 1.0 },
                           Tap { 0, 0.3f, 0.0f, 1.0f, (0.3 * 20.0 + 4.0) * 48.0, 0.6 * 1.7 },
                           Tap { 0, 0.3f, 0.6f, 0.5f, (0.3 * 20.0 + 4.0) * 48.0, 0.6 * 1.7 } })
    {
        StarwellChorus chorus;
        chorus.prepare (rate);
        std::vector<float> outL (1200), outR (1200);
        for (size_t i = 0; i < outL.size(); ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = i == 0 ? -1.0f : 0.0f;
            chorus.process (l, r, t.level, 0.3f, 0.0f, t.feedback, t.delay, 0.5f, t.type);
            outL[i] = l;
            outR[i] = r;
        }
        const int whole = (int) std::floor (t.samples);
        const double frac = t.samples - whole;
        const double gain = t.tapGain * t.level;
        EXPECT_NEAR (outL[(size_t) whole], (1.0 - frac) * gain, 2.0e-3) << "type " << t.type;
        EXPECT_NEAR (outL[(size_t) whole + 1], frac * gain, 2.0e-3) << "type " << t.type;
        EXPECT_NEAR (outR[(size_t) whole], -(1.0 - frac) * gain, 2.0e-3) << "type " << t.type;
        double before = 0.0, echo = 0.0;
        for (int i = 0; i < whole; ++i)
            before += std::abs (outL[(size_t) i]);
        for (int i = 2 * whole - 2; i < 2 * whole + 4; ++i)
            echo += outL[(size_t) i];
        EXPECT_EQ (before, 0.0) << "type " << t.type;
        // The line holds fb x what it read, which comes round once more.
        EXPECT_NEAR (echo, t.feedback * t.tapGain * gain, 2.0e-3) << "type " << t.type;
    }

    const double corner = 300.0 * std::sqrt (30.0);
    for (double f : { corner, 100.0, 600.0, 4000.0 })
    {
        StarwellChorus phaser;
        phaser.prepare (rate);
        std::vector<float> out (24000);
        for (size_t i = 0; i < out.size(); ++i)
        {
            float l = (float) std::sin (2.0 * pi * f * (double) i / rate), r = l;
            phaser.process (l, r, 1.0f, 0.3f, 0.0f, 0.0f, 0.5f, 0.5f, 2);
            out[i] = l;
        }
        const double w = std::tan (pi * f / rate) / std::tan (pi * corner / rate);
        EXPECT_NEAR (toneAmplitude (std::vector<float> (out.begin() + 4800, out.end()), f, rate),
                     std::abs (std::cos (6.0 * std::atan (w))), 5.0e-3)
            << f << " Hz";
    }

    // An impulse through the comb: the left line reads (1 - k) fc, the
    // right (1 + k) fc, k = spread x 0.3; each return is boost times the
    // line, the second one g = min (boost, 0.97) times smaller again.
    for (const float boost : { 0.6f, 1.0f })
    {
        StarwellComb comb;
        comb.prepare (rate);
        const double fc = 40.0 * std::pow (60.0, 0.5), k = 0.5 * 0.3;
        const double leftDelay = rate / ((1.0 - k) * fc), rightDelay = rate / ((1.0 + k) * fc);
        std::vector<float> outL (1200), outR (1200);
        for (size_t i = 0; i < outL.size(); ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            comb.process (l, r, 0.5f, boost, 0.3f, 0.0f, 0.5f);
            outL[i] = l;
            outR[i] = r;
        }
        EXPECT_EQ (outL[0], 1.0f);
        const auto around = [] (const std::vector<float>& x, double at) {
            double s = 0.0;
            for (int i = (int) at - 2; i <= (int) at + 3; ++i)
                s += x[(size_t) i];
            return s;
        };
        EXPECT_NEAR (around (outL, leftDelay), boost, 1.0e-4) << boost;
        EXPECT_NEAR (around (outR, rightDelay), boost, 1.0e-4) << boost;
        EXPECT_NEAR (around (outL, 2.0 * leftDelay), boost * std::min (boost, 0.97f), 1.0e-3) << boost;
        EXPECT_EQ (outL[(size_t) std::floor (leftDelay) - 3], 0.0f);
    }
    StarwellComb off;
    off.prepare (rate);
    float l = 0.4f, r = -0.3f;
    off.process (l, r, 0.5f, 0.0f, 0.3f, 0.5f, 0.5f);
    EXPECT_EQ (l, 0.4f);
    EXPECT_EQ (r, -0.3f);
}
