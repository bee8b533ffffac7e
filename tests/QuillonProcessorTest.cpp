// Quillon's processor: its parameters, the notes it plays, the arpeggiator,
// slot loading, hostile input and its state.

#include "QuillonStateSupport.h"
#include "SignalTestSupport.h"
#include "hosted/quillon/dsp/QuillonNoise.h"
#include "hosted/quillon/engine/QuillonParameters.h"
#include "hosted/quillon/engine/QuillonProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace brvl_quillon;
using namespace brimvale::test;

namespace
{
WaveFrames sineFrames (int cycle = 2048, int frames = 1)
{
    WaveFrames f ((size_t) frames, std::vector<float> ((size_t) cycle));
    for (auto& frame : f)
        for (int i = 0; i < cycle; ++i)
            frame[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / cycle);
    return f;
}

void setParam (QuillonAudioProcessor& q, const juce::String& id, float value)
{
    auto* p = q.getTree().getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (q.getTree().getParameterRange (id).convertTo0to1 (value));
}

// Plays `midi` at the start and renders `blocks` blocks of 32; left and right.
std::pair<std::vector<float>, std::vector<float>> render (QuillonAudioProcessor& q, int blocks,
                                                          juce::MidiBuffer midi = {}, int channels = 2)
{
    std::pair<std::vector<float>, std::vector<float>> out;
    juce::AudioBuffer<float> buffer (channels, 32);
    for (int b = 0; b < blocks; ++b)
    {
        q.processBlock (buffer, midi);
        midi.clear();
        for (int i = 0; i < 32; ++i)
        {
            out.first.push_back (buffer.getSample (0, i));
            out.second.push_back (buffer.getSample (channels - 1, i));
        }
    }
    return out;
}

juce::MidiBuffer noteOnAt (int note, int velocity = 100)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    return m;
}

std::unique_ptr<QuillonAudioProcessor> sineQuillon (double rate = 48000.0)
{
    auto q = std::make_unique<QuillonAudioProcessor>();
    q->prepareToPlay (rate, 32);
    q->setSlotFrames (0, sineFrames(), "Sine");
    return q;
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

juce::MemoryBlock wavBytes (int numSamples, int channels = 1)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, (unsigned) channels, 16, {}, 0));
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (i * 0.01));
    writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
    writer.reset();
    return bytes;
}
} // namespace

TEST (QuillonParameters, TwoHundredTwentySevenInCreationOrderWithTheirDefaults)
{
    QuillonAudioProcessor q;
    const auto& params = q.getParameters();
    ASSERT_EQ (params.size(), 227);
    const auto idAt = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID; };
    const std::vector<std::pair<int, const char*>> positions {
        { 0, "evoTime" },        { 6, "evoPoint_00" },     { 37, "evoPoint_31" },  { 38, "evoPointB_00" },
        { 70, "evoSteppedB" },   { 89, "scanStyle" },      { 90, "scanStyleB" },   { 91, "noiseFreq" },
        { 92, "noiseQ" },        { 93, "noiseFilterType" }, { 132, "evoBPhaseOff" }, { 133, "evoPhaseOff" },
        { 135, "evoSlewB" },     { 152, "panB" },          { 153, "filterKeytrack" }, { 154, "filterType" },
        { 166, "quilN" },        { 167, "quilNDest" },     { 176, "soundSelect" }, { 177, "soundOn0" },
        { 192, "soundGain3" },   { 193, "waveModSrcA" },   { 198, "waveModSrcB" }, { 205, "bendRange" },
        { 206, "fxAlgo" },       { 207, "revVariation" },  { 211, "fxBusA0" },     { 212, "fxBusB0" },
        { 219, "guiWidth" },     { 222, "oscEngine" },     { 223, "gritVintage" }, { 226, "genArchetype" },
    };
    for (auto& [index, id] : positions)
        EXPECT_EQ (idAt (index), juce::String (id)) << index;

    const std::vector<std::pair<const char*, float>> defaults {
        { "evoTime", 4.0f },    { "evoPoint_31", 1.0f }, { "evoPointB_10", 10.0f / 31.0f }, { "stereoWidth", 0.5f },
        { "filterFreq", 20000.0f }, { "filterQ", 0.71f } /* 0.707 on steps of 0.01 */, { "lfoShape", 2.0f },   { "velCurve", 1.0f },
        { "arpRate", 8.0f },    { "tempo", 120.0f },     { "soundOn0", 1.0f },    { "soundOn1", 0.0f },
        { "soundHigh2", 127.0f }, { "revVariation", 3.0f }, { "gain", 0.7f },     { "frameInterp", 1.0f },
        { "oscEngine", 0.0f },  { "gritVintage", 1.0f }, { "genFrames", 32.0f }, { "cycleSizeA", 2048.0f },
        { "sustain2", 0.8f },   { "bitCrush", 16.0f },   { "twDec", 1.0f },       { "waveModSrcB", 2.0f },
    };
    for (auto& [id, value] : defaults)
    {
        auto* raw = q.getTree().getRawParameterValue (id);
        ASSERT_NE (raw, nullptr) << id;
        EXPECT_NEAR (raw->load(), value, 1.0e-3f) << id;
    }
}

TEST (QuillonProcessor, PlaysA4At440HzWithAOneFrameSineSlot)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto q = sineQuillon (rate);
        const auto [left, right] = render (*q, (int) (rate / 32), noteOnAt (69));
        ASSERT_TRUE (allFinite (left) && allFinite (right));
        const std::vector<float> held (left.begin() + (long) (0.2 * rate), left.end());
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), 440.0, 0.1) << rate;
        EXPECT_GT (peakOf (held), 0.1f);
        EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (right.begin() + (long) (0.2 * rate), right.end()), rate),
                     440.0, 0.1);
    }
}

TEST (QuillonProcessor, SilentWithoutAWavetableAndAfterRelease)
{
    QuillonAudioProcessor empty;
    empty.prepareToPlay (48000.0, 32);
    EXPECT_EQ (peakOf (render (empty, 200, noteOnAt (69)).first), 0.0f);

    auto q = sineQuillon();
    setParam (*q, "revAmount", 0.0f);
    setParam (*q, "fxMix", 0.0f);
    render (*q, 300, noteOnAt (69));
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    const auto tail = render (*q, 3000, off).first; // 2 s: release 0.5 s
    EXPECT_GT (peakOf (std::vector<float> (tail.begin(), tail.begin() + 480)), 0.01f);
    EXPECT_LT (peakOf (std::vector<float> (tail.end() - 4800, tail.end())), 1.0e-5f);
    EXPECT_EQ (q->getVoiceSound (0), -1);
}

TEST (QuillonProcessor, PinnedValues)
{
    QuillonAudioProcessor q;
    const float expected[] = { 0.68597f, 0.57796f, 0.50394f, 0.37021f, 0.503937f, 1.0f };
    for (int curve = 0; curve < 6; ++curve)
    {
        setParam (q, "velCurve", (float) curve);
        EXPECT_NEAR (q.applyVelocityCurve (64.0f / 127.0f), expected[curve], 2.0e-5f) << curve;
    }
    EXPECT_NEAR (softClip (1.0f), 0.70711f, 1.0e-5f);
    for (auto [hz, rate, level] : std::vector<std::tuple<double, double, int>> {
             { 440.0, 44100.0, 5 }, { 10.0, 48000.0, 0 }, { 20000.0, 44100.0, 9 }, { 0.0, 44100.0, 0 }, { NAN, 48000.0, 0 } })
        EXPECT_EQ (bandLimitLevel (hz, rate), level) << hz;

    // Frames from files of 3000, 1000 and 10 samples at cycle 2048.
    const std::vector<float> samples (3000, 0.25f);
    const std::vector<std::pair<int, std::pair<size_t, size_t>>> files { { 3000, { 1, 2048 } }, { 1000, { 1, 1000 } },
                                                                         { 10, { 0, 0 } } };
    for (auto& [length, shape] : files)
    {
        const auto frames = framesFromSamples (samples.data(), length, 2048);
        EXPECT_EQ (frames.size(), shape.first) << length;
        if (! frames.empty())
            EXPECT_EQ (frames[0].size(), shape.second) << length;
    }
}

// One envelope step from each stage: a straight attack, the decay that ends
// at the sustain level (held in Normal, released at once in Finish, a new
// attack from 0 in Repeat), the release that ends in silence.
TEST (QuillonProcessor, EnvelopeStepsThroughItsStagesInEachMode)
{
    struct Case
    {
        const char* what;
        float level;
        int stage, mode;
        float expected;
        int stageAfter;
    };
    // Attack 1 s at a period of 0.25 s; sustain 0.5; decay and release halve.
    const Case cases[] = {
        { "idle", 0.7f, 0, 0, 0.0f, 0 },
        { "attack rises by period / attack", 0.25f, 1, 0, 0.5f, 1 },
        { "attack reaching 1 goes to decay", 0.75f, 1, 0, 1.0f, 2 },
        { "decay falls towards the sustain", 1.0f, 2, 0, 0.75f, 2 },
        { "Normal: sustain reached, held", 0.5001f, 2, 0, 0.5f, 3 },
        { "Finish: sustain reached, straight to release", 0.5001f, 2, 1, 0.5f, 4 },
        { "Repeat: sustain reached, attack again from 0", 0.5001f, 2, 2, 0.0f, 1 },
        { "sustain holds its level", 0.9f, 3, 1, 0.5f, 3 },
        { "release halves", 0.5f, 4, 0, 0.25f, 4 },
        { "release ends in silence", 0.00015f, 4, 0, 0.0f, 0 },
        { "an unknown stage keeps the level", 0.3f, 7, 0, 0.3f, 7 },
    };
    for (const auto& c : cases)
    {
        int stage = c.stage;
        EXPECT_EQ (envelopeStep (c.level, stage, 1.0f, 0.5f, 0.5f, 0.5f, 0.25f, c.mode), c.expected) << c.what;
        EXPECT_EQ (stage, c.stageAfter) << c.what;
    }
}

// The Bits knob rounds to 2^bits - 1 steps and leaves a sample alone from
// 15.9 bits up; a slot's samples sit on the 16-bit grid of m / 32767.
TEST (QuillonProcessor, BitDepthAndTheSixteenBitGridRoundToTheirSteps)
{
    struct Case
    {
        float x, bits, expected;
    };
    for (const auto& c : { Case { 0.5f, 4.0f, 8.0f / 15.0f }, Case { -0.5f, 4.0f, -8.0f / 15.0f },
                           Case { 0.1f, 8.0f, 26.0f / 255.0f }, Case { 0.3f, 12.0f, 1229.0f / 4095.0f },
                           Case { 0.123456f, 15.9f, 0.123456f }, Case { 0.123456f, 16.0f, 0.123456f } })
        EXPECT_FLOAT_EQ (reduceBitDepth (c.x, c.bits), c.expected) << c.x << " at " << c.bits << " bits";

    for (const auto& [x, expected] : std::vector<std::pair<float, float>> {
             { 0.5f, 16384.0f / 32767.0f }, { -0.25f, -8192.0f / 32767.0f }, { 1.0f, 1.0f }, { 2.0f, 1.0f },
             { -3.0f, -1.0f }, { NAN, 0.0f }, { INFINITY, 0.0f }, { 1.0e30f, 1.0f } })
        EXPECT_FLOAT_EQ (quantiseSample16 (x), expected) << x;
}

TEST (QuillonProcessor, ArpeggiatorStepsGateAndPatterns)
{
    auto q = sineQuillon();
    setParam (*q, "arpOn", 1.0f);
    setParam (*q, "arpRate", 8.0f); // 1/16
    setParam (*q, "arpMode", 2.0f); // Up/Down
    setParam (*q, "arpRange", 1.0f);
    juce::MidiBuffer chord;
    chord.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> buffer (2, 32);
    q->processBlock (buffer, chord);
    EXPECT_EQ (q->getArpPattern(), (std::vector<int> { 60, 64, 72, 76, 72, 64 }));

    // The voice of the second step starts sounding one step after the first.
    int secondStart = -1;
    juce::MidiBuffer none;
    for (int b = 1; b < 400 && secondStart < 0; ++b)
    {
        q->processBlock (buffer, none);
        if (q->getVoiceSound (1) >= 0)
            secondStart = b * 32;
    }
    // The second note starts one step (6,000 samples) after the first, to
    // within the 32-sample block in which the arpeggiator acts.
    EXPECT_NEAR (secondStart, 6000, 32);

    for (int mode : { 0, 1 })
    {
        setParam (*q, "arpMode", (float) mode);
        setParam (*q, "arpRange", 0.0f);
        q->rebuildArpPattern();
        EXPECT_EQ (q->getArpPattern(), mode == 0 ? (std::vector<int> { 60, 64 }) : (std::vector<int> { 64, 60 }));
    }
}

TEST (QuillonProcessor, ArpeggiatorGateReleasesAfterHalfAStep)
{
    // With a release of 1 ms the level shows the gate: sounding for 3,000
    // samples, silent until the next step at 6,000.
    auto q = sineQuillon();
    for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
             { "arpOn", 1.0f }, { "release", 0.001f }, { "release2", 0.001f }, { "revAmount", 0.0f }, { "fxMix", 0.0f } })
        setParam (*q, id, v);
    const auto left = render (*q, 300, noteOnAt (69)).first;
    EXPECT_GT (peakOf (std::vector<float> (left.begin() + 2000, left.begin() + 2900)), 0.05f);
    EXPECT_LT (peakOf (std::vector<float> (left.begin() + 3300, left.begin() + 5900)), 1.0e-4f);
    EXPECT_GT (peakOf (std::vector<float> (left.begin() + 6200, left.begin() + 8900)), 0.05f);
}

TEST (QuillonProcessor, NotesLayerOverSoundsAndStealVoices)
{
    auto q = sineQuillon();
    setParam (*q, "soundOn1", 1.0f);
    setParam (*q, "soundLow1", 60.0f);
    render (*q, 2, noteOnAt (69));
    EXPECT_EQ (q->getVoiceSound (0), 0);
    EXPECT_EQ (q->getVoiceSound (1), 1) << "the note lies in both Sounds' ranges";
    render (*q, 2, noteOnAt (40));
    EXPECT_EQ (q->getVoiceSound (2), 0);
    EXPECT_EQ (q->getVoiceSound (3), -1) << "below Sound 2's range";

    // All 24 sustaining: a new note takes voice 0.
    auto full = sineQuillon();
    juce::MidiBuffer many;
    for (int n = 0; n < 24; ++n)
        many.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    render (*full, 2, many);
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ (full->getVoiceSound (v), 0);
    render (*full, 2, noteOnAt (100));
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 40), 0); // voice 0 held note 40 before the steal
    render (*full, 2, off);
    EXPECT_EQ (full->getVoiceSound (0), 0) << "voice 0 plays note 100 now and ignores note 40's release";
}

TEST (QuillonProcessor, HostileNotesAndBuffersStayFinite)
{
    // Note 127 two octaves and 24 semitones up with a pitch envelope of +24,
    // held 10 s.
    auto q = sineQuillon();
    for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
             { "octaveA", 2.0f }, { "tuneA", 24.0f }, { "octaveB", 2.0f }, { "tuneB", 24.0f }, { "pitchEnvAmt", 24.0f },
             { "pitchEnvDec", 4.0f }, { "frameInterp", 0.0f } })
        setParam (*q, id, v);
    const auto [l, r] = render (*q, (int) (10 * 48000 / 32), noteOnAt (127, 127));
    EXPECT_TRUE (allFinite (l) && allFinite (r));
    EXPECT_LT (peakOf (l), 2.0f);

    // A mono buffer gets both sides' mean.
    auto mono = sineQuillon();
    const auto m = render (*mono, 600, noteOnAt (69), 1).first;
    EXPECT_TRUE (allFinite (m));
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (m.begin() + 9600, m.end()), 48000.0), 440.0, 0.1);

    // Frame positions outside the frames read the nearest frame.
    SlotContent slot;
    slot.frames = sineFrames (64, 3);
    slot.frames[2].assign (64, 0.5f);
    slot.cycle = 64;
    for (auto [pos, expected] : std::vector<std::pair<float, float>> { { -5.0f, 0.0f }, { 99.0f, 0.5f },
                                                                       { NAN, 0.0f }, { 1.5f, 0.25f } })
        EXPECT_NEAR (sampleSlot (slot, pos, 0.0, true, 0.0f), expected, 1.0e-6f) << pos;
    EXPECT_NEAR (sampleSlot (slot, 0.0f, 1.0, true, 0.0f), 0.0f, 1.0e-6f) << "phase 1 wraps to sample 0";
    EXPECT_NEAR (sampleSlot (slot, 0.0f, 17.25, false, 0.0f), 1.0f, 1.0e-6f) << "any phase wraps";
    EXPECT_TRUE (std::isfinite (sampleSlot (slot, 0.0f, NAN, true, 0.5f)));
}

TEST (QuillonProcessor, SlotFilesLoadAndHostileOnesAreRefused)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    const std::vector<std::tuple<int, int, int, int>> files { // samples, channels -> frames, cycle
                                                              { 3000, 1, 1, 2048 },
                                                              { 1000, 2, 1, 1000 },
                                                              { 10, 1, 0, 0 } };
    for (auto& [samples, channels, frames, cycle] : files)
    {
        juce::String error;
        const bool ok = q.loadSlotFromMemory (wavBytes (samples, channels), "dir/wave.one.wav", 2048, 3, &error);
        EXPECT_EQ (ok, frames > 0) << samples << " " << error;
        if (ok)
        {
            EXPECT_EQ (q.getSlotNumFrames (3), frames);
            EXPECT_EQ (q.getSlotCycle (3), cycle);
            EXPECT_EQ (q.getSlotName (3), "wave.one");
        }
        else
            EXPECT_EQ (q.getSlotCycle (3), 1000) << "a failed load keeps the slot";
    }

    // Headers that claim far more than the bytes hold, or channels past any
    // real file.
    auto claim = [] (juce::uint16 channels, juce::uint32 dataBytes) {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + 64));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (44100);
        out.writeInt (44100 * 2 * channels);
        out.writeShort ((short) (2 * channels));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        for (int i = 0; i < 64; ++i)
            out.writeByte (0x11);
        return out.getMemoryBlock();
    };
    // A recording cut short gives the samples its bytes hold, never a
    // slot of the claim; 2000 channels are refused.
    for (auto bytes : { claim (1, 0xFFFFFFFEu), claim (1, 0x80000000u) })
    {
        juce::String error;
        ASSERT_TRUE (q.loadSlotFromMemory (bytes, "cut.wav", 2048, 4, &error)) << error;
        EXPECT_EQ (q.getSlotNumFrames (4), 1);
        EXPECT_LE (q.getSlotCycle (4), (int) bytes.getSize() / 2); // its header bytes counted in
    }
    {
        juce::String error;
        EXPECT_FALSE (q.loadSlotFromMemory (claim (2000, 4096), "bad.wav", 2048, 5, &error));
        EXPECT_TRUE (error.isNotEmpty());
        EXPECT_FALSE (q.isSlotLoaded (5));
    }
    EXPECT_FALSE (q.loadSlotFromMemory (juce::MemoryBlock ("not audio", 9), "x.wav", 2048, 5));
    EXPECT_FALSE (q.loadSlotFromMemory (wavBytes (3000), "x.wav", 2048, 8)) << "no slot 9";
}

// Every whole cycle of a sound becomes a frame, however long the sound; a
// partial last cycle is dropped.
TEST (QuillonProcessor, ALoadedSlotKeepsEveryWholeFrame)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    struct Case
    {
        int samples, cycle, frames;
    };
    // A minute at 96 kHz (5,760,000 samples) is read whole at the editor's 2048.
    for (auto c : { Case { 16 * 4000, 16, 4000 }, Case { 16 * 4096 + 15, 16, 4096 }, Case { 16 * 5000, 16, 5000 },
                    Case { 64 * 4500, 64, 4500 }, Case { 5760000, 2048, 2812 } })
    {
        juce::String error;
        ASSERT_TRUE (q.loadSlotFromMemory (wavBytes (c.samples), "long.wav", c.cycle, 2, &error)) << error;
        EXPECT_EQ (q.getSlotNumFrames (2), c.frames) << c.samples << " at " << c.cycle;
        EXPECT_EQ (q.getSlotCycle (2), c.cycle);
    }
}

// A stereo file gives its left channel to the slot, on the 16-bit grid; a
// slot that loads stops every note that sounds, from the next block on.
TEST (QuillonProcessor, ALoadedSlotTakesTheLeftChannelAndStopsTheNotesSounding)
{
    auto q = sineQuillon();
    for (auto& [id, v] : std::vector<std::pair<const char*, float>> { { "revAmount", 0.0f }, { "fxMix", 0.0f } })
        setParam (*q, id, v);
    const auto sounding = [&q] {
        int n = 0;
        for (int v = 0; v < numQuillonVoices; ++v)
            n += q->isVoiceActive (v) ? 1 : 0;
        return n;
    };
    juce::MidiBuffer chord = noteOnAt (57);
    chord.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    const auto before = render (*q, 300, chord).first;
    ASSERT_GT (peakOf (std::vector<float> (before.end() - 480, before.end())), 0.05f);
    ASSERT_EQ (sounding(), 2);

    juce::MemoryBlock stereo;
    {
        auto* stream = new juce::MemoryOutputStream (stereo, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, 48);
        for (int i = 0; i < 48; ++i)
        {
            audio.setSample (0, i, 0.25f);
            audio.setSample (1, i, -0.75f);
        }
        writer->writeFromAudioSampleBuffer (audio, 0, 48);
    }
    ASSERT_TRUE (q->loadSlotFromMemory (stereo, "both sides.wav", 16, 5));
    WaveFrames frames;
    int cycle = 0;
    ASSERT_TRUE (q->copySlotFrames (5, frames, cycle));
    EXPECT_EQ (cycle, 16);
    ASSERT_EQ (frames.size(), 3u);
    for (const auto& frame : frames)
        for (float v : frame)
            ASSERT_EQ (v, std::round (0.25f * 32767.0f) / 32767.0f) << "the left channel, on the grid";

    const auto after = render (*q, 2).first;
    EXPECT_EQ (sounding(), 0);
    EXPECT_EQ (peakOf (std::vector<float> (after.begin() + 32, after.end())), 0.0f);
}

// While a voice sounds the shown slot follows the oscillator mix; with none
// sounding it stays as it was.
TEST (QuillonProcessor, TheActiveSlotFollowsTheMixWhileVoicesSound)
{
    auto q = sineQuillon();
    EXPECT_EQ (q->getActiveSlot(), 0);
    setParam (*q, "oscMix", 0.9f);
    render (*q, 4);
    EXPECT_EQ (q->getActiveSlot(), 0) << "no voice sounds";
    render (*q, 4, noteOnAt (60));
    EXPECT_EQ (q->getActiveSlot(), 1);
    setParam (*q, "oscMix", 0.2f);
    render (*q, 2);
    EXPECT_EQ (q->getActiveSlot(), 0);
    setParam (*q, "oscMix", 0.7f);
    render (*q, 2);
    EXPECT_EQ (q->getActiveSlot(), 1);

    // The state carries it.
    juce::MemoryBlock state;
    q->getStateInformation (state);
    QuillonAudioProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other.getActiveSlot(), 1);
}

TEST (QuillonState, RoundTripsBitExactAndADamagedStateKeepsTheSound)
{
    auto q = sineQuillon();
    setParam (*q, "filterFreq", 3000.0f);
    setParam (*q, "soundOn2", 1.0f);
    q->setEditSound (2);
    setParam (*q, "tuneA", 7.0f);
    q->setCurvePoint (3, 0.25f, true);
    juce::MemoryBlock saved;
    q->getStateInformation (saved);

    const auto playA4 = [] (QuillonAudioProcessor& p) {
        p.prepareToPlay (48000.0, 32);
        return render (p, 400, noteOnAt (69)).first;
    };
    QuillonAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (saved, again);
    EXPECT_EQ (restored.getEditSound(), 2);
    EXPECT_EQ (restored.getSound (2).values[SoundLayer::indexOf ("tuneA")], 7.0f);
    EXPECT_EQ (restored.getSound (0).values[SoundLayer::indexOf ("tuneA")], 0.0f);
    EXPECT_EQ (restored.getSound (2).curveB[3], 0.25f);
    EXPECT_EQ (restored.getSlotNumFrames (0), 1);

    QuillonAudioProcessor twin;
    twin.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto before = playA4 (restored);
    EXPECT_EQ (before, playA4 (twin)) << "two restores play alike, bit for bit";

    // Damaged copies: the sound that was there stays.
    std::vector<juce::MemoryBlock> hostile;
    hostile.emplace_back (saved.getData(), saved.getSize() / 2);
    hostile.emplace_back ("garbage", 7);
    hostile.emplace_back();
    {
        juce::MemoryBlock m;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), m);
        hostile.push_back (m);
    }
    for (auto& bad : hostile)
    {
        QuillonAudioProcessor target;
        target.setStateInformation (saved.getData(), (int) saved.getSize());
        target.setStateInformation (bad.getData(), (int) bad.getSize());
        juce::MemoryBlock after;
        target.getStateInformation (after);
        EXPECT_EQ (after, saved);
    }
}

// A slot keeps a long recording whole (any length slot loading reads), so
// the state it is saved in gives it back: here 70 MB of 64-channel audio,
// whose first channel makes 280 frames of 2048.
// Every "SOUND" element names its values in one order: the layer's own
// settings, the modulation matrix and the oscillator switches, the rest, and
// the two curves last.
TEST (QuillonState, ASoundElementWritesItsValuesInTheirOrder)
{
    static const char* const expected[] = {
        "index",        "enabled",      "lowKey",       "highKey",      "layerGain",    "waveModSrcA",
        "waveModSrcB",  "pitchModSrcA", "pitchModSrcB", "pitchModAmtA", "pitchModAmtB", "filtModSrcA",
        "filtModSrcB",  "filtModAmtA",  "filtModAmtB",  "oscAOn",       "oscBOn",       "attack",
        "attack2",      "bitCrush",     "decay",        "decay2",       "detune",       "evoBPhaseOff",
        "evoPhaseOff",  "evoSlew",      "evoSlewB",     "evoLFODepth",  "evoLFORate",   "evoTime",
        "evoTimeB",     "filterAtt",    "filterDec",    "filterEnvAmt", "filterFreq",   "filterKeytrack",
        "filterLFODep", "filterQ",      "filterRel",    "filterSus",    "filterType",   "fineA",
        "fineB",        "frameInterp",  "frameSnap",    "glide",        "grit",         "jumpProb",
        "keytrack",     "levelA",       "levelB",       "evoStepped",   "evoSteppedB",  "evoMode",
        "evoModeB",     "scanStyleB",   "lfoShape",     "lfoSync",      "noiseRate",    "noiseSync",
        "lfoSpeed",     "octaveA",      "octaveB",      "oscMix",       "panA",         "panB",
        "pitchEnvAmt",  "pitchEnvDec",  "posLFODepth",  "release",      "release2",     "ringMod",
        "scanStyle",    "spread",       "stereoPhase",  "stereoWidth",  "sustain",      "sustain2",
        "tuneA",        "tuneB",        "twAmt",        "twAtt",        "twDec",        "twRel",
        "twSus",        "twToFilter",   "twVelAmt",     "ampVelAmt",    "uniDetune",    "waveModA",
        "waveModB",     "waveStartA",   "waveStartB",   "wtSmooth",     "wtSmoothB",    "curveA",
        "curveB",
    };
    auto q = sineQuillon();
    juce::MemoryBlock saved;
    q->getStateInformation (saved);
    const auto xml = brvl_quillon::test::stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    const auto* sounds = xml->getChildByName ("SOUNDS");
    ASSERT_NE (sounds, nullptr);
    int seen = 0;
    for (const auto* sound : sounds->getChildWithTagNameIterator ("SOUND"))
    {
        ++seen;
        ASSERT_EQ (sound->getNumAttributes(), (int) std::size (expected));
        for (int i = 0; i < sound->getNumAttributes(); ++i)
            EXPECT_EQ (sound->getAttributeName (i), juce::String (expected[i])) << "attribute " << i << " of Sound " << seen;
    }
    EXPECT_EQ (seen, 4);
}

TEST (QuillonState, ASlotOfALongRecordingComesBackFromTheState)
{
    constexpr int channels = 64, samples = 280 * 2048 + 100;
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, channels, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> block (channels, 2048);
        block.clear();
        for (int start = 0; start < samples; start += 2048)
        {
            const int n = std::min (2048, samples - start);
            for (int i = 0; i < n; ++i)
                block.setSample (0, i, (float) ((start + i) % 20000 - 10000) / 32768.0f);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, n));
        }
    }
    ASSERT_GT (bytes.getSize(), (size_t) 64 << 20);

    QuillonAudioProcessor q;
    juce::String error;
    ASSERT_TRUE (q.loadSlotFromMemory (bytes, "long take.wav", 2048, 2, &error)) << error;
    bytes.reset();
    juce::MemoryBlock saved;
    q.getStateInformation (saved);

    QuillonAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getSlotName (2), "long take");
    ASSERT_EQ (restored.getSlotNumFrames (2), 280);
    WaveFrames frames;
    int cycle = 0;
    ASSERT_TRUE (restored.copySlotFrames (2, frames, cycle));
    EXPECT_EQ (cycle, 2048);
    // Sample f x 2048 + j of the first channel, on the 16-bit grid.
    for (int f : { 0, 139, 279 })
        for (int j : { 0, 1000, 2047 })
        {
            const int v = (f * 2048 + j) % 20000 - 10000;
            EXPECT_EQ (frames[(size_t) f][(size_t) j], std::round ((float) v / 32768.0f * 32767.0f) / 32767.0f)
                << f << ", " << j;
        }
}

// A curve point's default (6/31) is held by its steps as 0.194: a state
// holding exactly that value once came back from a fresh instance with the
// edited Sound at 6/31 and the tree at 0.194, and from a used one as saved.
TEST (QuillonState, ARestoreReadsBackAlikeWhateverTheInstanceHeldBefore)
{
    auto q = sineQuillon();
    q->setCurvePoint (6, 0.194f, false);
    q->setCurvePoint (9, 0.29f, true); // 9/31 as its steps hold it
    setParam (*q, "filterQ", 0.71f);
    juce::MemoryBlock saved;
    q->getStateInformation (saved);

    QuillonAudioProcessor fresh, used;
    used.setCurvePoint (6, 0.5f, false);
    used.setEditSound (1);
    used.setCurvePoint (9, 0.75f, true);
    std::vector<juce::MemoryBlock> played;
    for (auto* target : { &fresh, &used })
    {
        target->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        target->getStateInformation (again);
        EXPECT_EQ (again, saved) << (target == &fresh ? "fresh" : "used");
        EXPECT_EQ (target->getSound (0).curveA[6], 0.194f);
        EXPECT_EQ (target->curveValueAt (6.0f / 31.0f, false), 0.194f);
        target->prepareToPlay (48000.0, 32);
        const auto out = render (*target, 200, noteOnAt (69)).first;
        played.emplace_back (out.data(), out.size() * sizeof (float));
    }
    EXPECT_EQ (played[0], played[1]) << "both restores play alike, bit for bit";

    // A fresh instance's own save reads back to itself too.
    juce::MemoryBlock first, second;
    QuillonAudioProcessor a, b;
    a.getStateInformation (first);
    b.setStateInformation (first.getData(), (int) first.getSize());
    b.getStateInformation (second);
    EXPECT_EQ (first, second);
}

TEST (QuillonState, ASoundWithoutBitDepthAndNonFiniteValuesStillPlays)
{
    auto q = sineQuillon();
    juce::MemoryBlock saved;
    q->getStateInformation (saved);
    auto xml = brvl_quillon::test::stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    for (auto* sound : xml->getChildByName ("SOUNDS")->getChildWithTagNameIterator ("SOUND"))
    {
        sound->removeAttribute ("bitCrush");
        sound->setAttribute ("filterFreq", "nan");
    }
    if (auto* params = xml->getChildByName ("Parameters"))
        for (auto* param : params->getChildIterator())
            if (param->getStringAttribute ("id") == "gain")
                param->setAttribute ("value", "inf");
    const auto damaged = brvl_quillon::test::withStateXml (saved, *xml);

    QuillonAudioProcessor restored;
    restored.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (restored.getSound (1).values[SoundLayer::indexOf ("bitCrush")], 16.0f);
    EXPECT_EQ (restored.getSound (1).values[SoundLayer::indexOf ("filterFreq")], 20000.0f);
    EXPECT_NEAR (restored.getTree().getRawParameterValue ("gain")->load(), 0.7f, 1.0e-6f);
    restored.prepareToPlay (48000.0, 32);
    setParam (restored, "soundOn1", 1.0f);
    const auto left = render (restored, 600, noteOnAt (69)).first;
    EXPECT_TRUE (allFinite (left));
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (left.begin() + 9600, left.end()), 48000.0), 440.0, 0.1);
}

TEST (QuillonProcessor, ASoundSwitchNeverMixesTwoSounds)
{
    // Sound 1 plays a fifth up; switching the edited Sound back and forth
    // while a note of each sounds leaves each voice on its own pitch.
    auto q = sineQuillon();
    for (auto& [id, v] : std::vector<std::pair<const char*, float>> { { "revAmount", 0.0f }, { "fxMix", 0.0f },
                                                                      { "soundOn0", 0.0f }, { "soundOn1", 1.0f } })
        setParam (*q, id, v);
    q->setEditSound (1);
    setParam (*q, "tuneA", 7.0f);
    render (*q, 2);
    q->setEditSound (0);
    std::vector<float> left;
    juce::MidiBuffer first = noteOnAt (57);
    for (int b = 0; b < 1500; ++b)
    {
        if (b % 50 == 25)
            q->setEditSound ((b / 50) % 2);
        auto part = render (*q, 1, b == 0 ? first : juce::MidiBuffer()).first;
        left.insert (left.end(), part.begin(), part.end());
    }
    // Note 57 (220 Hz) on Sound 2 a fifth up: 329.6 Hz throughout.
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (left.begin() + 9600, left.end()), 48000.0),
                 220.0 * std::pow (2.0, 7.0 / 12.0), 0.1);
}

// The flat parameters show the edited Sound: a switch stores them (values and
// curve points) into the Sound left and shows the new one's, telling the host
// of all 154 whether they changed or not; a switch to the same Sound is no
// switch at all.
TEST (QuillonProcessor, SwitchingTheEditedSoundStoresTheOldOneAndShowsTheNew)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    // Every Sound starts from the same defaults.
    const float defaultA = q.getCurvePoint (4, false), defaultB = q.getCurvePoint (10, true);
    setParam (q, "tuneA", 7.0f);
    setParam (q, "filterFreq", 3000.0f);
    q.setCurvePoint (4, 0.9f, false);
    q.setCurvePoint (10, 0.1f, true);
    const float pointA = q.getCurvePoint (4, false), pointB = q.getCurvePoint (10, true);
    ASSERT_NE (pointA, defaultA);
    ASSERT_NE (pointB, defaultB);

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    } counter;
    for (auto* parameter : q.getParameters())
        parameter->addListener (&counter);
    const auto raw = [&q] (const char* id) { return q.getTree().getRawParameterValue (id)->load(); };

    q.setEditSound (0);
    EXPECT_EQ (counter.changes, 0) << "the Sound already edited";

    q.setEditSound (1);
    EXPECT_EQ (counter.changes, 154) << "90 values and 64 curve points";
    EXPECT_EQ (q.getEditSound(), 1);
    const auto left = q.getSound (0);
    EXPECT_EQ (left.values[SoundLayer::indexOf ("tuneA")], 7.0f);
    EXPECT_EQ (left.curveA[4], pointA);
    EXPECT_EQ (left.curveB[10], pointB);
    EXPECT_EQ (raw ("tuneA"), 0.0f);
    EXPECT_EQ (raw ("filterFreq"), 20000.0f);
    EXPECT_EQ (q.getCurvePoint (4, false), defaultA);
    EXPECT_EQ (q.getCurvePoint (10, true), defaultB);
    EXPECT_EQ (raw ("evoPoint_04"), defaultA);

    q.setEditSound (9);
    EXPECT_EQ (q.getEditSound(), 3) << "clamped";
    q.setEditSound (0);
    EXPECT_EQ (raw ("tuneA"), 7.0f);
    EXPECT_EQ (raw ("filterFreq"), 3000.0f);
    EXPECT_EQ (q.getCurvePoint (4, false), pointA);
    EXPECT_EQ (q.getCurvePoint (10, true), pointB);
    EXPECT_EQ (raw ("evoPointB_10"), pointB);
    for (auto* parameter : q.getParameters())
        parameter->removeListener (&counter);
}

TEST (QuillonProcessor, FollowsAParameterSetWithoutNotification)
{
    // Stage modules set values with setValue alone; the tree's own copy of
    // the value would stay behind, the parameter object's does not.
    auto q = sineQuillon();
    auto* tune = q->getTree().getParameter ("tuneA");
    tune->setValue (q->getTree().getParameterRange ("tuneA").convertTo0to1 (12.0f));
    tune = q->getTree().getParameter ("tuneB");
    tune->setValue (q->getTree().getParameterRange ("tuneB").convertTo0to1 (12.0f));
    const auto left = render (*q, 600, noteOnAt (69)).first;
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (left.begin() + 9600, left.end()), 48000.0), 880.0, 0.2);
}

// Mono plays Sound s on voice s alone; with glide a note played over a held
// one keeps its voice's envelopes and scans (legato), without glide it starts
// afresh.
TEST (QuillonProcessor, MonoTakesOneVoiceASoundAndGlidesLegato)
{
    juce::MidiBuffer second;
    second.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    {
        auto poly = sineQuillon();
        render (*poly, 4, noteOnAt (60));
        render (*poly, 4, second);
        EXPECT_TRUE (poly->isVoiceActive (0));
        EXPECT_TRUE (poly->isVoiceActive (1)) << "poly: a second voice";
    }
    for (const float glide : { 0.0f, 0.2f })
    {
        SCOPED_TRACE (glide);
        auto q = sineQuillon();
        setParam (*q, "mono", 1.0f);
        setParam (*q, "glide", glide);
        render (*q, 200, noteOnAt (60));
        const float before = q->getVoiceScanPosition (0, 0);
        ASSERT_GT (before, 0.0f) << "the scan has moved";
        render (*q, 1, second);
        EXPECT_TRUE (q->isVoiceActive (0));
        for (int v = 1; v < 24; ++v)
            EXPECT_FALSE (q->isVoiceActive (v)) << "mono: voice " << v;
        const float after = q->getVoiceScanPosition (0, 0);
        if (glide > 0.0f)
            EXPECT_GE (after, before) << "legato: the scan runs on";
        else
            EXPECT_LT (after, before) << "afresh: the scan starts again";
    }
}

// "Finish" lets a note run its envelopes to their end whatever its note-off:
// the same sound as a note never released; "Normal" releases it.
TEST (QuillonProcessor, FinishIgnoresNoteOffsAndNormalReleases)
{
    const auto play = [] (int mode, bool release) {
        auto q = sineQuillon();
        setParam (*q, "envMode", (float) mode);
        for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
                 { "release", 0.01f }, { "release2", 0.01f }, { "revAmount", 0.0f }, { "fxMix", 0.0f } })
            setParam (*q, id, v);
        auto out = render (*q, 40, noteOnAt (69)).first;
        juce::MidiBuffer off;
        if (release)
            off.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
        const auto tail = render (*q, 200, off).first;
        out.insert (out.end(), tail.begin(), tail.end());
        return out;
    };
    EXPECT_EQ (play (1, true), play (1, false)) << "Finish";
    const auto normal = play (0, true), held = play (0, false);
    EXPECT_LT (peakOf (std::vector<float> (normal.end() - 2000, normal.end())), 1e-4f) << "Normal releases";
    EXPECT_GT (peakOf (std::vector<float> (held.end() - 2000, held.end())), 0.05f);
}

// Controllers 120 and 123 silence every voice at once and forget the
// arpeggiator's held notes; the modulation controllers only set values.
TEST (QuillonProcessor, AllSoundOffAndAllNotesOffSilenceAtOnce)
{
    for (const int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        auto q = sineQuillon();
        setParam (*q, "revAmount", 0.0f); // no tail after the voices
        setParam (*q, "fxMix", 0.0f);
        juce::MidiBuffer chord;
        for (int n : { 60, 64, 67 })
            chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        render (*q, 8, chord);
        for (int v = 0; v < 3; ++v)
            ASSERT_TRUE (q->isVoiceActive (v));
        juce::MidiBuffer cc;
        cc.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 0);
        const auto out = render (*q, 1, cc).first;
        for (int v = 0; v < 24; ++v)
            EXPECT_FALSE (q->isVoiceActive (v)) << "voice " << v;
        EXPECT_LT (peakOf (out), 1e-6f) << "silent in the same block";

        setParam (*q, "arpOn", 1.0f);
        render (*q, 2, chord);
        ASSERT_EQ (q->getArpPattern().size(), 3u);
        render (*q, 1, cc);
        EXPECT_TRUE (q->getArpPattern().empty()) << "the held notes are gone";
    }

    auto q = sineQuillon();
    render (*q, 8, noteOnAt (69));
    juce::MidiBuffer modulation;
    for (int controller : { 1, 4, 16, 17, 64, 66 })
        modulation.addEvent (juce::MidiMessage::controllerEvent (1, controller, 127), 0);
    render (*q, 1, modulation);
    EXPECT_TRUE (q->isVoiceActive (0)) << "only modulation values";
}

// A pitch-matrix source at amount 1 moves oscillator 1 by 2^value: a full
// source an octave, velocity (through the curve) and the key's numbers their
// fractions, pressure its value.
TEST (QuillonProcessor, PitchMatrixSourcesMoveOscillatorOneByTheirValues)
{
    const double v = std::pow (100.0 / 127.0, 0.8); // "Curve 2"
    struct Case
    {
        const char* what;
        int source;
        int pressure;
        double octaves;
    };
    const Case cases[] = {
        { "OFF", 0, 0, 0.0 },
        { "FULL", 1, 0, 1.0 },
        { "Velocity", 8, 0, v },
        { "Vel+Pressure", 9, 16, std::min (16.0 / 127.0 + v, 1.0) },
        { "MIDI Note", 10, 0, 69.0 / 127.0 },
        { "Keyboard", 11, 0, 9.0 / 60.0 },
        { "Pressure", 12, 127, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto q = sineQuillon();
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "pitchModSrcA", (float) c.source);
        setParam (*q, "pitchModAmtA", 1.0f);
        setParam (*q, "revAmount", 0.0f);
        setParam (*q, "fxMix", 0.0f);
        juce::MidiBuffer start;
        start.addEvent (juce::MidiMessage::channelPressureChange (1, c.pressure), 0);
        start.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const auto left = render (*q, 1500, start).first;
        EXPECT_NEAR (zeroCrossingFrequency (left, 48000.0, 9600), 440.0 * std::pow (2.0, c.octaves), 1.0);
    }
}

// The pitch wheel bends every note by up to the bend range, either way.
TEST (QuillonProcessor, ThePitchWheelBendsByTheBendRange)
{
    struct Case
    {
        int wheel;
        float range;
        double hz;
    };
    for (const auto& c : { Case { 16383, 2.0f, 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
                           Case { 0, 12.0f, 220.0 }, Case { 0, 0.0f, 440.0 }, Case { 8192, 12.0f, 440.0 } })
    {
        SCOPED_TRACE (juce::String (c.wheel) + " at " + juce::String (c.range));
        auto q = sineQuillon();
        for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
                 { "oscBOn", 0.0f }, { "revAmount", 0.0f }, { "fxMix", 0.0f }, { "bendRange", c.range } })
            setParam (*q, id, v);
        juce::MidiBuffer start;
        start.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        start.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const auto left = render (*q, 1500, start).first;
        EXPECT_NEAR (zeroCrossingFrequency (left, 48000.0, 9600), c.hz, 0.5);
    }
}

// The mod wheel adds the global LFO's vibrato: half a semitone either way at
// full wheel, deepened by pressure (half the wheel's weight), none without.
TEST (QuillonProcessor, TheModWheelSwingsThePitchByTheGlobalLfo)
{
    struct Case
    {
        int wheel, pressure;
        double semitones;
    };
    for (const auto& c : { Case { 0, 0, 0.0 }, Case { 127, 0, 0.5 }, Case { 0, 127, 0.25 } })
    {
        SCOPED_TRACE (juce::String (c.wheel) + " / " + juce::String (c.pressure));
        auto q = sineQuillon();
        for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
                 { "oscBOn", 0.0f }, { "revAmount", 0.0f }, { "fxMix", 0.0f } })
            setParam (*q, id, v);
        juce::MidiBuffer start;
        start.addEvent (juce::MidiMessage::controllerEvent (1, 1, c.wheel), 0);
        start.addEvent (juce::MidiMessage::channelPressureChange (1, c.pressure), 0);
        start.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const auto left = render (*q, 3000, start).first;
        // The frequency of each cycle from one rising zero crossing to the next.
        std::vector<double> crossings;
        for (size_t i = 9600; i + 1 < left.size(); ++i)
            if (left[i] <= 0.0f && left[i + 1] > 0.0f)
                crossings.push_back ((double) i + left[i] / (double) (left[i] - left[i + 1]));
        ASSERT_GT (crossings.size(), 400u);
        double low = 1e9, high = 0.0;
        for (size_t k = 1; k < crossings.size(); ++k)
        {
            const double hz = 48000.0 / (crossings[k] - crossings[k - 1]);
            low = std::min (low, hz);
            high = std::max (high, hz);
        }
        EXPECT_NEAR (high, 440.0 * std::pow (2.0, c.semitones / 12.0), 0.6);
        EXPECT_NEAR (low, 440.0 * std::pow (2.0, -c.semitones / 12.0), 0.6);
    }
}

// Evolution start modes of a fresh voice: 0 starts its scan at 0, 2 takes the
// scan of the oldest voice sounding its Sound, 3 the Sound's shared scan.
TEST (QuillonProcessor, EvolutionStartModesPlaceANewVoicesScan)
{
    juce::MidiBuffer second;
    second.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    for (const int mode : { 0, 2, 3 })
    {
        SCOPED_TRACE (mode);
        auto q = sineQuillon();
        setParam (*q, "evoMode", (float) mode);
        render (*q, 300, noteOnAt (60));
        render (*q, 1, second);
        const float first = q->getVoiceScanPosition (0, 0), fresh = q->getVoiceScanPosition (1, 0);
        ASSERT_GT (first, 0.02f) << "the first voice's scan has moved";
        if (mode == 0)
            EXPECT_LT (fresh, 0.01f);
        else if (mode == 2)
            EXPECT_NEAR (fresh, first, 0.01f);
        else
            EXPECT_NEAR (fresh, q->getSharedScanPhase (0, 0), 1e-6f);
    }
}

// The reverb return is heard at Amount, which the N macro raises by half of
// N when its destination is "Reverb Wet" and no other: the tail after the
// voices end scales with it, and is nothing at 0.
TEST (QuillonProcessor, TheReverbReturnFollowsItsAmountAndTheNMacro)
{
    struct Case
    {
        float amount, n;
        int destination; // 0 "Reverb Wet", 1 "Evo Time", 4 "Chorus Depth"
        double tailAgainstHalf;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 0, 1.0 }, { 1.0f, 0.0f, 0, 2.0 },  { 0.25f, 0.0f, 0, 0.5 }, { 0.0f, 0.0f, 0, 0.0 },
        { 0.0f, 1.0f, 0, 1.0 }, { 0.75f, 1.0f, 0, 2.0 }, { 0.0f, 1.0f, 1, 0.0 },  { 0.0f, 1.0f, 4, 0.0 },
    };
    auto tailOf = [] (float amount, float n, int destination) {
        auto q = sineQuillon();
        for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
                 { "fxMix", 0.0f }, { "release", 0.01f }, { "release2", 0.01f } })
            setParam (*q, id, v);
        setParam (*q, "revAmount", amount);
        setParam (*q, "quilN", n);
        setParam (*q, "quilNDest", (float) destination);
        render (*q, 150, noteOnAt (69));
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
        // The voice has ended 0.1 s after the note-off; what plays later is
        // the reverb's tail.
        const auto after = render (*q, 450, off).first;
        return rmsOf (after, (size_t) (0.15 * 48000.0), after.size());
    };
    const double half = tailOf (0.5f, 0.0f, 0);
    ASSERT_GT (half, 1.0e-4);
    for (const auto& c : cases)
        EXPECT_NEAR (tailOf (c.amount, c.n, c.destination) / half, c.tailAgainstHalf, 1.0e-3)
            << c.amount << " " << c.n << " " << c.destination;
}

// The global noise: two uniform draws in [-1, 1) per sample through the
// noise filter, onto the dry bus at noiseLevel^2 x 0.08; nothing is drawn at
// a level of 0.0001 or below. Through a high pass at 20 Hz the noise keeps
// its whole level: the rms of uniform noise, 1 / sqrt 3, times that gain.
// (The parameter's steps of 0.001 reach no level between 0 and 0.0001.)
TEST (QuillonProcessor, GlobalNoiseJoinsTheDryBusAtTheSquareOfItsLevel)
{
    struct Case
    {
        float level;
        double rms;
    };
    for (const auto c : { Case { 0.5f, 0.02 / std::sqrt (3.0) }, Case { 0.25f, 0.005 / std::sqrt (3.0) },
                          Case { 1.0f, 0.08 / std::sqrt (3.0) } })
    {
        auto q = sineQuillon();
        setParam (*q, "gain", 1.0f);
        setParam (*q, "noiseFilterType", 2.0f);
        setParam (*q, "noiseFreq", 20.0f);
        setParam (*q, "noiseLevel", c.level);
        const auto [left, right] = render (*q, 1500);
        const size_t from = 4800; // past the output gain's glide
        EXPECT_NEAR (rmsOf (left, from, left.size()), c.rms, 0.02 * c.rms) << c.level;
        EXPECT_NEAR (rmsOf (right, from, right.size()), c.rms, 0.02 * c.rms) << c.level;
        double both = 0.0;
        for (size_t i = from; i < left.size(); ++i)
            both += (double) left[i] * right[i];
        const double correlation = both / (double) (left.size() - from) / (c.rms * c.rms);
        EXPECT_LT (std::abs (correlation), 0.05) << "left and right draw their own numbers";
    }

    // Nothing at all at level 0; at the smallest step above it, some.
    for (const auto [level, sounds] : { std::pair { 0.0f, false }, std::pair { 0.001f, true } })
    {
        auto q = sineQuillon();
        setParam (*q, "gain", 1.0f);
        setParam (*q, "noiseLevel", level);
        const auto [left, right] = render (*q, 50);
        EXPECT_EQ (peakOf (left) > 0.0f, sounds) << level;
        EXPECT_EQ (peakOf (right) > 0.0f, sounds) << level;
    }
}

// One noise sequence for the whole program: a processor's block draws its
// two numbers a sample from it, so the next draw anywhere (a Bus card's) is
// the one after them, and a second processor goes on where the first
// stopped instead of playing the same noise again.
TEST (QuillonProcessor, ProcessorsAndTheBusDrawFromOneNoiseSequence)
{
    const auto noisy = [] {
        auto q = sineQuillon();
        setParam (*q, "gain", 1.0f);
        setParam (*q, "noiseFilterType", 2.0f);
        setParam (*q, "noiseFreq", 20.0f);
        setParam (*q, "noiseLevel", 1.0f);
        return q;
    };
    auto first = noisy(), second = noisy();
    resetQuillonNoise();
    const auto a = render (*first, 1).first;
    std::uint32_t mirror = quillonNoiseSeed;
    for (int i = 0; i < 2 * 32; ++i)
        nextQuillonNoise (mirror);
    EXPECT_EQ (drawQuillonNoise(), nextQuillonNoise (mirror)) << "the block drew 64 numbers of the shared sequence";

    resetQuillonNoise();
    render (*first, 1);
    const auto b = render (*second, 1).first;
    ASSERT_GT (peakOf (a), 0.0f);
    ASSERT_GT (peakOf (b), 0.0f);
    EXPECT_NE (a, b) << "the second processor plays the sequence's next numbers";
}

// The limiter: over 0.98 the gain heads for 0.98 / peak by 0.35 of the way
// per sample, under it back towards 1 by 0.0008 of the way. A loud chord
// (both oscillators, one on the dry bus and one through the insert, each
// bus clipped to below 1) is held at 0.98; once it ends, a quiet note that sounded with it
// comes back at the release's pace: its gain loss shrinks by e^-1 every
// 1250 samples.
TEST (QuillonProcessor, TheLimiterHoldsALoudChordAtFullScaleAndReleasesSlowly)
{
    const int chord[] = { 36, 40, 43, 48, 52, 55 };
    const int quiet = 69;
    auto play = [&] (bool withChord) {
        auto q = sineQuillon();
        q->setSlotFrames (1, sineFrames(), "Sine"); // oscillator 2's slot
        for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
                 { "gain", 1.0f }, { "fxMix", 0.0f }, { "revAmount", 0.0f }, { "fxBusA0", 1.0f }, { "fxBusB0", 0.0f },
                 { "attack", 0.001f }, { "attack2", 0.001f }, { "sustain", 1.0f }, { "sustain2", 1.0f },
                 { "release", 0.001f }, { "release2", 0.001f } })
            setParam (*q, id, v);
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, quiet, (juce::uint8) 30), 0);
        if (withChord)
            for (int n : chord)
                on.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 127), 0);
        auto held = render (*q, 300, on); // 0.2 s
        juce::MidiBuffer off;
        if (withChord)
            for (int n : chord)
                off.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        const auto after = render (*q, 300, off);
        return std::pair { held, after };
    };
    const auto withLoud = play (true), withoutLoud = play (false);
    const auto& loud = withLoud.first;
    const auto& loudAfter = withLoud.second;
    const auto& alone = withoutLoud.first;
    const auto& aloneAfter = withoutLoud.second;

    const float peak = std::max (peakOf (loud.first, 4800), peakOf (loud.second, 4800));
    EXPECT_NEAR (peak, 0.98f, 0.03f) << "held at the limiter's 0.98, give or take its attack's lag";
    EXPECT_LT (std::max (peakOf (alone.first), peakOf (alone.second)), 0.9f) << "the quiet note alone is never limited";

    // The gain on the quiet note, window by window, once the chord has gone.
    auto gainAt = [&] (size_t centre) {
        return rmsOf (loudAfter.first, centre - 240, centre + 240) / rmsOf (aloneAfter.first, centre - 240, centre + 240);
    };
    const double first = 1.0 - gainAt (720), second = 1.0 - gainAt (720 + 1250), third = 1.0 - gainAt (720 + 2500);
    ASSERT_GT (first, 0.1) << "the chord pulled the gain down";
    EXPECT_NEAR (second / first, std::exp (-1.0), 0.03);
    EXPECT_NEAR (third / first, std::exp (-2.0), 0.03);
}
