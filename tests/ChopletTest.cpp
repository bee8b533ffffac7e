// Choplet: detection on click trains (positions, thresholds, regions,
// spacing), the end modes, the slice text, the edits, playback (notes, the
// shared voice, the random stream, loop, reverse, speed, fades, hostile
// slices), loading, the state (bit-exact, hostile, edits surviving a
// reload), the export, the status line, the player card and its converter,
// and the example patch.

#include "CardRenderSupport.h"
#include "ParameterStateText.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/choplet/ChopletEditor.h"
#include "hosted/choplet/ChopletPlayer.h"
#include "hosting/HostedPluginModule.h"
#include "modules/spectral/SampleFileLoading.h"

#include <gtest/gtest.h>
#include <functional>
#include <tuple>

using namespace brimvale::test;
using brvl_choplet::ChopletAudioProcessor;
using brvl_choplet::Slice;

namespace
{
constexpr double rate = 48000.0;

// Clicks (a 64-frame burst dying away) at the given frames.
std::shared_ptr<juce::AudioBuffer<float>> clickTrain (const std::vector<int>& at, int frames, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    b->clear();
    for (const int start : at)
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 64 && start + i < frames; ++i)
                b->setSample (c, start + i, 0.8f * std::exp (-i / 12.0f) * (i % 2 == 0 ? 1.0f : -0.6f));
    return b;
}

std::vector<int> eightClicks()
{
    std::vector<int> at;
    for (int k = 0; k < 8; ++k)
        at.push_back (12000 + 24000 * k);
    return at;
}

void setParam (ChopletAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

std::unique_ptr<ChopletAudioProcessor> withLoop (std::shared_ptr<juce::AudioBuffer<float>> loop)
{
    auto p = std::make_unique<ChopletAudioProcessor>();
    p->setRateAndBufferSizeDetails (rate, 32);
    p->prepareToPlay (rate, 32);
    p->setSample (std::move (loop), rate, {});
    return p;
}

// Renders blocks of 32, the MIDI of `first` in the first block; the left channel.
std::vector<float> render (ChopletAudioProcessor& p, int frames, const juce::MidiBuffer& first = {})
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer none;
    for (int done = 0; done < frames; done += 32)
    {
        p.processBlock (buffer, done == 0 ? const_cast<juce::MidiBuffer&> (first) : none);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    return left;
}

juce::MidiBuffer note (int n, int velocity = 127)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) velocity), 0);
    return m;
}

juce::MidiBuffer noteOff (int n)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOff (1, n), 0);
    return m;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// The binary wrapper of a state, written by hand: JUCE's own writer would
// parse the text first, which a deep one overflows.
juce::MemoryBlock binaryXml (const juce::String& xml)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return m;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 24)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

//==============================================================================
TEST (ChopletDetection, EightClicksHalfASecondApartGiveEightSlicesAtTheClicks)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto p = withLoop (clickTrain (eightClicks(), 192000, channels));
        // The default Smart Trim hands each slice's quiet tail to the next
        // one: every slice still begins before its click and holds it.
        ASSERT_EQ (p->getSlices().size(), 8u);
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_LE (p->getSlices()[k].startSample, eightClicks()[k] + 256);
            EXPECT_GT (p->sliceEnd ((int) k), eightClicks()[k] + 64);
        }
        setParam (*p, "sliceEndMode", 0.0f);
        p->detectSlices();
        const auto& slices = p->getSlices();
        ASSERT_EQ (slices.size(), 8u);
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_NEAR (slices[k].startSample, eightClicks()[k], 256);
            EXPECT_TRUE (slices[k].enabled);
        }
        // Re-Analyze after an edit brings the detected list back.
        p->removeSlice (3);
        p->detectSlices();
        EXPECT_EQ (p->getSlices().size(), 8u);
    }
}

TEST (ChopletDetection, ThresholdsRegionsSpacingAndSilence)
{
    for (const auto& [strength, threshold] : std::vector<std::pair<float, float>> { { 0.3f, 0.5f }, { 1.0f, 0.15f }, { 0.01f, 0.645f } })
        EXPECT_NEAR (ChopletAudioProcessor::detectionThreshold (strength), threshold, 1e-6f);

    const auto loop = clickTrain ({ 300, 700 }, 4000);
    // Regions of 1024 frames or fewer, and a start not below the end, give no slices.
    EXPECT_TRUE (ChopletAudioProcessor::detectOnsets (*loop, 0, 1024, 0.3f).empty());
    EXPECT_TRUE (ChopletAudioProcessor::detectOnsets (*loop, 0, 512, 0.3f).empty());
    EXPECT_TRUE (ChopletAudioProcessor::detectOnsets (*loop, 3000, 1000, 0.3f).empty());
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    EXPECT_TRUE (ChopletAudioProcessor::detectOnsets (silence, 0, 48000, 1.0f).empty());

    // Two hits closer than 2176 frames give one slice.
    const auto close = clickTrain ({ 12000, 13500, 30000 }, 48000);
    const auto found = ChopletAudioProcessor::detectOnsets (*close, 0, 48000, 0.3f);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_NEAR (found[0].startSample, 12000, 256);
    EXPECT_NEAR (found[1].startSample, 30000, 256);

    // The region decides where detection looks.
    auto p = withLoop (clickTrain (eightClicks(), 192000));
    setParam (*p, "regionStart", 0.5f);
    p->detectSlices();
    EXPECT_EQ (p->getSlices().size(), 4u);
    EXPECT_EQ (p->getRegionStartSample(), 96000);
}

TEST (ChopletDetection, EndModesMoveOnlyBoundariesInsideTheSlice)
{
    // A hit at 1000 ringing on at 0.05 until 15000, silence, the next hit at
    // 21000: Trim ends the first slice where the ring falls below -40 dB,
    // Smart Trim at the quietest window of its last tenth.
    auto loop = clickTrain ({ 1000, 21000 }, 40000);
    for (int i = 1064; i < 15000; ++i)
        loop->setSample (0, i, i % 2 == 0 ? 0.05f : -0.05f);
    for (const auto& [mode, boundary] : std::vector<std::pair<int, int>> { { 0, 21000 }, { 1, 15000 }, { 2, 19000 } })
    {
        SCOPED_TRACE (mode);
        std::vector<Slice> list { { 1000, true }, { 21000, true } };
        ChopletAudioProcessor::applyEndMode (list, *loop, mode);
        EXPECT_EQ (list[0].startSample, 1000); // the first start never moves
        EXPECT_EQ (list[1].startSample, boundary);
    }
    // Trim on a slice quiet over its whole second half leaves the boundary.
    const auto bare = clickTrain ({ 1000, 21000 }, 40000);
    std::vector<Slice> quiet { { 1000, true }, { 21000, true } };
    ChopletAudioProcessor::applyEndMode (quiet, *bare, 1);
    EXPECT_EQ (quiet[1].startSample, 21000);
    // A slice too short for a window in its last tenth stays as it is.
    EXPECT_EQ (ChopletAudioProcessor::quietestEnd (*loop, 1000, 1500), 1500);
    // Trim on a slice whose last frame is loud leaves the boundary.
    juce::AudioBuffer<float> loud (1, 4000);
    loud.clear();
    loud.setSample (0, 2999, 0.5f);
    std::vector<Slice> list { { 0, true }, { 3000, true } };
    ChopletAudioProcessor::applyEndMode (list, loud, 1);
    EXPECT_EQ (list[1].startSample, 3000);
}

TEST (ChopletSlices, TextFormReadsAsWrittenAndRefusesWhatItCannotPlace)
{
    auto p = withLoop (clickTrain ({}, 1000));
    p->slicesFromString ("100:1,,50:0");
    ASSERT_EQ (p->getSlices().size(), 3u);
    EXPECT_EQ (p->getSlices()[0], (Slice { 100, true }));
    EXPECT_EQ (p->getSlices()[1], (Slice { 0, true }));
    EXPECT_EQ (p->getSlices()[2], (Slice { 50, false }));
    EXPECT_EQ (p->slicesToString(), "100:1,0:1,50:0");

    for (const char* refused : { "-5:1,2000:1", "", "1000:1", "-1" })
    {
        SCOPED_TRACE (refused);
        p->slicesFromString (refused);
        EXPECT_EQ (p->slicesToString(), "100:1,0:1,50:0");
    }
    // No digits read as frame 0, like an empty item; only ":0" disables.
    p->slicesFromString ("x:00,7:0");
    EXPECT_EQ (p->slicesToString(), "0:1,7:0");

    // Damaged UTF-8 (a lead byte whose continuation is missing, at the very
    // end) is read byte by byte and stops at the end.
    const char damaged[] = { '1', '0', ':', '1', ',', '7', (char) 0xde, (char) 0xde, ',', '9', (char) 0xe0 };
    p->slicesFromString (juce::String::fromUTF8 (damaged, (int) sizeof (damaged)));
    EXPECT_TRUE (p->slicesToString().startsWith ("10:1,7:1"));

    // A million commas: at most 65536 items are read, and the load report
    // says what was left out; a list of exactly that many says nothing.
    juce::String commas = juce::String::repeatedString (",", 1000000);
    {
        StateNoteScope notes;
        p->slicesFromString (commas);
        EXPECT_EQ ((int) p->getSlices().size(), ChopletAudioProcessor::maxSliceTextItems);
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   "holds a slice list of more than 65536 items; the items after the 65536th were left out.");
    }
    {
        StateNoteScope notes;
        p->slicesFromString (juce::String::repeatedString (",", ChopletAudioProcessor::maxSliceTextItems - 1));
        EXPECT_EQ ((int) p->getSlices().size(), ChopletAudioProcessor::maxSliceTextItems);
        EXPECT_TRUE (notes.getNotes().isEmpty());
    }
}

TEST (ChopletSlices, EditsKeepTheListSorted)
{
    auto p = withLoop (clickTrain ({}, 10000));
    p->slicesFromString ("1000:1,5000:1");
    p->moveSlice (0, 6000); // past slice 1: it becomes slice 1
    EXPECT_EQ (p->slicesToString(), "5000:1,6000:1");
    p->addSlice (100);
    EXPECT_EQ (p->slicesToString(), "100:1,5000:1,6000:1");
    p->removeSlice (1);
    p->removeSlice (7);
    p->moveSlice (-1, 3);
    EXPECT_EQ (p->slicesToString(), "100:1,6000:1");
}

//==============================================================================
TEST (ChopletPlayback, NotesPlayTheirSlicesAndTheNumberingHolds)
{
    for (const auto& [slice, voice] : std::vector<std::pair<int, int>> { { 0, 36 }, { 71, 107 }, { 72, 108 }, { 80, 108 } })
        EXPECT_EQ (ChopletAudioProcessor::voiceForSlice (slice), voice);
    for (const auto& [ms, r, frames] : std::vector<std::tuple<float, double, int>> { { 5.0f, 48000.0, 240 }, { 5.0f, 44100.0, 220 }, { 0.0f, 48000.0, 0 } })
        EXPECT_EQ (ChopletAudioProcessor::fadeFrames (ms, r), frames);

    auto p = withLoop (clickTrain (eightClicks(), 192000));
    ASSERT_EQ (p->getSlices().size(), 8u);
    // Note 36 plays slice 0 from its start: the first click, then silence.
    const auto out = render (*p, 24000, note (36));
    EXPECT_GT (peakOf (std::vector<float> (out.begin(), out.begin() + 300)), 0.4f);
    EXPECT_LT (peakOf (std::vector<float> (out.begin() + 2000, out.end())), 0.01f);
    EXPECT_FALSE (p->isSlicePlaying (0)); // ended after one pass
    // Note 36 + count and notes below 35 play nothing.
    for (const int silent : { 44, 20 })
        EXPECT_EQ (peakOf (render (*p, 2000, note (silent))), 0.0f);
    // Velocity scales it.
    const auto soft = render (*p, 300, note (36, 64));
    EXPECT_NEAR (peakOf (soft) / peakOf (std::vector<float> (out.begin(), out.begin() + 300)), 64.0 / 127.0, 0.01);
}

TEST (ChopletPlayback, SpeedReverseLoopAndMono)
{
    // A slice from 0 to 9600 holding a ramp: its sounding length and
    // direction show speed and reverse.
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, 9600);
    for (int i = 0; i < 9600; ++i)
        ramp->setSample (0, i, 0.1f + 0.8f * (float) i / 9600.0f);
    auto p = withLoop (ramp);
    setParam (*p, "fadeoutMs", 0.0f);
    setParam (*p, "volume", 1.0f);
    p->slicesFromString ("0:1");
    const auto soundingFor = [] (const std::vector<float>& x) {
        return (int) std::count_if (x.begin(), x.end(), [] (float v) { return v != 0.0f; });
    };
    for (const auto& [speed, frames] : std::vector<std::pair<float, int>> { { 1.0f, 9600 }, { 2.0f, 4800 }, { 0.25f, 38400 } })
    {
        SCOPED_TRACE (speed);
        setParam (*p, "playbackSpeed", speed);
        EXPECT_NEAR (soundingFor (render (*p, 48000, note (36))), frames, 1);
    }
    setParam (*p, "playbackSpeed", 1.0f);
    setParam (*p, "reverseMode", 1.0f);
    const auto reversed = render (*p, 9600, note (36));
    EXPECT_GT (reversed.front(), 0.85f);
    EXPECT_LT (reversed[9000], 0.2f);
    setParam (*p, "reverseMode", 0.0f);

    // Loop repeats until the note-off, which cuts it at once.
    setParam (*p, "loopMode", 1.0f);
    EXPECT_EQ (soundingFor (render (*p, 30016, note (36))), 30016);
    EXPECT_EQ (peakOf (render (*p, 64, noteOff (36))), 0.0f);

    // Mono: a slice note-on silences every voice and the stream.
    p->slicesFromString ("0:1,4800:1");
    setParam (*p, "monoMode", 1.0f);
    render (*p, 64, note (35));
    EXPECT_TRUE (p->isRandomStreamActive());
    render (*p, 64, note (37));
    EXPECT_FALSE (p->isRandomStreamActive());
    EXPECT_TRUE (p->isSlicePlaying (1));
}

// A slice sounds at Volume x velocity / 127 and fades out linearly over the
// last Fadeout Length of every pass (R / F, R frames still to play); a fade
// longer than the slice scales it from its first frame.
TEST (ChopletPlayback, VolumeVelocityAndTheFadeOutShapeEachPass)
{
    struct Case
    {
        float volume, fadeMs;
        int velocity;
    };
    auto flat = std::make_shared<juce::AudioBuffer<float>> (1, 9600);
    for (int i = 0; i < 9600; ++i)
        flat->setSample (0, i, 1.0f);
    for (const auto& c : { Case { 0.5f, 10.0f, 64 }, Case { 1.0f, 0.0f, 127 }, Case { 0.8f, 200.0f, 100 }, Case { 0.25f, 5.0f, 1 } })
    {
        auto p = withLoop (flat);
        setParam (*p, "volume", c.volume);
        setParam (*p, "fadeoutMs", c.fadeMs);
        p->slicesFromString ("0:1");
        const auto out = render (*p, 9600 + 64, note (36, c.velocity));
        const int fade = (int) (c.fadeMs / 1000.0 * rate);
        for (int i = 0; i < 9600 + 64; ++i)
        {
            const int left = 9600 - i;
            const double shape = i >= 9600 ? 0.0 : (fade > 0 && left <= fade ? (double) left / fade : 1.0);
            ASSERT_NEAR (out[(size_t) i], c.volume * (c.velocity / 127.0) * shape, 1e-5)
                << "volume " << c.volume << " fade " << c.fadeMs << " velocity " << c.velocity << " at " << i;
        }
    }
}

TEST (ChopletPlayback, HostileSlicesEndInsteadOfHanging)
{
    // Every slice disabled: note 35 returns within the block and the stream is off.
    auto p = withLoop (clickTrain (eightClicks(), 192000));
    p->slicesFromString ("0:0,500:0");
    const auto quiet = render (*p, 64, note (35));
    EXPECT_FALSE (p->isRandomStreamActive());
    EXPECT_EQ (peakOf (quiet), 0.0f);
    p->startRandomStream(); // the editor's double click alike
    EXPECT_FALSE (p->isRandomStreamActive());

    // An unsorted list gives slice 0 a negative length: with loop on it ends
    // at once instead of replaying a frame for good.
    p->slicesFromString ("5000:1,100:1");
    setParam (*p, "loopMode", 1.0f);
    const auto looped = render (*p, 256, note (36));
    EXPECT_FALSE (p->isSlicePlaying (0));
    EXPECT_TRUE (std::all_of (looped.begin(), looped.end(), [] (float x) { return std::isfinite (x) && x == 0.0f; }));
    // And a last slice past the region end.
    p->slicesFromString ("0:1,150000:1");
    setParam (*p, "regionEnd", 0.5f);
    render (*p, 64, note (37));
    EXPECT_FALSE (p->isSlicePlaying (1));

    // A one-frame loop reads its only frame.
    auto one = std::make_shared<juce::AudioBuffer<float>> (2, 1);
    one->setSample (0, 0, 0.5f);
    one->setSample (1, 0, 0.25f);
    auto single = withLoop (one);
    single->slicesFromString ("0:1");
    setParam (*single, "volume", 1.0f);
    setParam (*single, "fadeoutMs", 0.0f);
    const auto out = render (*single, 32, note (36));
    EXPECT_FLOAT_EQ (out[0], 0.375f); // the average of the two channels
}

TEST (ChopletPlayback, FourHundredSecondSliceKeepsAdvancing)
{
    // Past 2^24 frames a float position would stop moving and the voice
    // would hold one value for good. Detection looks at a sliver only.
    constexpr int frames = 400 * 48000;
    auto loop = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    loop->clear();
    for (int i = 17000000; i < frames; ++i)
        loop->setSample (0, i, 0.5f * std::sin (0.01f * (float) (i % 6283)));
    auto p = std::make_unique<ChopletAudioProcessor>();
    p->setRateAndBufferSizeDetails (rate, 4096);
    setParam (*p, "regionEnd", 0.001f);
    p->setSample (loop, rate, {});
    setParam (*p, "regionEnd", 1.0f);
    p->slicesFromString ("0:1");
    setParam (*p, "playbackSpeed", 4.0f);

    juce::AudioBuffer<float> buffer (2, 4096);
    auto first = note (36);
    juce::MidiBuffer none;
    int changes = 0, blocks = 0;
    float previous = 0.0f;
    for (; blocks < frames / 4 / 4096 + 4 && (blocks == 0 || p->isSlicePlaying (0)); ++blocks)
    {
        p->processBlock (buffer, blocks == 0 ? first : none);
        if ((juce::int64) blocks * 4096 * 4 > 17500000)
            for (int i = 0; i < 4096; ++i)
            {
                changes += buffer.getSample (0, i) != previous ? 1 : 0;
                previous = buffer.getSample (0, i);
            }
    }
    EXPECT_GT (changes, 100000);
    EXPECT_FALSE (p->isSlicePlaying (0)); // and it ends
    EXPECT_LE (blocks, frames / 4 / 4096 + 2);
}

//==============================================================================
TEST (ChopletLoading, LongFilesAreCutAtTenMinutesAndChannelsKept)
{
    TemporaryFolder temp;
    // 601 s at 1 kHz: the first 600 s load and the truncation is reported.
    juce::AudioBuffer<float> longLoop (1, 601000);
    longLoop.clear();
    const auto longFile = temp.folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeWav (longFile, longLoop, 1000.0, 16));
    // A 7.1.4 bed: every one of its twelve channels is the loop.
    constexpr int bed = 12;
    juce::AudioBuffer<float> wide (bed, 4800);
    for (int c = 0; c < bed; ++c)
        for (int i = 0; i < 4800; ++i)
            wide.setSample (c, i, 0.05f * (float) (c + 1));
    const auto wideFile = temp.folder.getChildFile ("wide.wav");
    ASSERT_TRUE (writeWav (wideFile, wide, 48000.0));

    ChopletAudioProcessor p;
    juce::String shown;
    p.showMessage = [&shown] (const juce::String& title, const juce::String&) { shown = title; };
    ASSERT_TRUE (p.loadFile (longFile));
    EXPECT_EQ (p.getNumFrames(), 600000);
    EXPECT_TRUE (p.wasLastLoadTruncated());
    EXPECT_EQ (shown, "File Truncated");
    EXPECT_EQ (p.getSourceSampleRate(), 1000.0);
    EXPECT_EQ (p.getSamplePath(), longFile.getFullPathName());

    shown = {};
    ASSERT_TRUE (p.loadFile (wideFile));
    ASSERT_EQ (p.getSample()->getNumChannels(), bed);
    for (int c = 0; c < bed; ++c)
        EXPECT_NEAR (p.getSample()->getSample (c, 100), 0.05f * (float) (c + 1), 1.0e-6f) << c;
    EXPECT_EQ (shown, juce::String());

    // What no format reads, or what is not a regular file, changes nothing.
    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("not a sound");
    EXPECT_FALSE (p.loadFile (text));
    EXPECT_FALSE (p.loadFile (temp.folder));
    EXPECT_EQ (p.getSamplePath(), wideFile.getFullPathName());
}

//==============================================================================
TEST (ChopletState, RoundTripsBitExactAndRestoresSlicesForTheSameLength)
{
    auto p = withLoop (clickTrain (eightClicks(), 192000));
    p->removeSlice (2);
    p->addSlice (100000);
    p->slicesFromString (p->slicesToString().replace ("100000:1", "100000:0"));
    setParam (*p, "volume", 0.37f);
    setParam (*p, "sliceEndMode", 1.0f);
    const auto saved = stateOf (*p);

    ChopletAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (q.hasSample()); // no file: the slices wait for a loop of that length
    q.setSample (clickTrain (eightClicks(), 192001), rate, {});
    EXPECT_EQ (q.getSlices().size(), 8u); // another length: detected afresh
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    q.setSample (clickTrain (eightClicks(), 192000), rate, {});
    EXPECT_EQ (q.slicesToString(), p->slicesToString()); // the disabled one included
    EXPECT_EQ (stateOf (q), saved);
}

// A state replaces the parameter tree: what it names takes the stored
// value, what it leaves out its default, whatever the processor held.
TEST (ChopletState, AStateThatLeavesParametersOutGivesThemTheirDefaults)
{
    auto p = withLoop (clickTrain (eightClicks(), 192000));
    setParam (*p, "volume", 0.5f);
    setParam (*p, "playbackSpeed", 2.0f);
    const auto bytes = binaryXml ("<PARAMETERS><PARAM id=\"playbackSpeed\" value=\"0.5\"/></PARAMETERS>");
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (p->rawValue ("playbackSpeed"), 0.5f);
    EXPECT_FLOAT_EQ (p->rawValue ("volume"), 0.8f);
}

TEST (ChopletState, HostileStatesAreBoundedAndKeepWhatWasThere)
{
    auto p = withLoop (clickTrain (eightClicks(), 192000));
    setParam (*p, "volume", 0.5f);
    const auto before = stateOf (*p);
    const auto slicesBefore = p->slicesToString();

    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    const juce::String params = "<PARAM id=\"volume\" value=\"nan\"/><PARAM id=\"playbackSpeed\" value=\"inf\"/>";
    // A value that reads as no number keeps what the parameter held; a state
    // that names no parameter at all gives every one its default, as the
    // value-tree state replaces a tree.
    struct State
    {
        const char* name;
        juce::MemoryBlock bytes;
        float volume;
    };
    const std::vector<State> states {
        { "deep XML", binaryXml ("<PARAMETERS>" + deep + "</PARAMETERS>"), 0.5f },
        { "nan values", binaryXml ("<PARAMETERS>" + params + "</PARAMETERS>"), 0.5f },
        { "another tag", binaryXml ("<parameters><PARAM id=\"volume\" value=\"0.1\"/></parameters>"), 0.5f },
        { "garbage", juce::MemoryBlock ("\x21\x43\x32\x56\xff\xff\xff\x7f", 8), 0.5f },
        { "a million commas", binaryXml ("<PARAMETERS slices=\"" + juce::String::repeatedString (",", 1000000)
                                         + "\" sliceSampleLength=\"nan\"/>"), 0.8f },
    };
    for (const auto& [name, bytes, volume] : states)
    {
        SCOPED_TRACE (name);
        setParam (*p, "volume", 0.5f);
        p->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (p->rawValue ("volume"), volume);
        EXPECT_FLOAT_EQ (p->rawValue ("playbackSpeed"), 1.0f);
        EXPECT_EQ (p->slicesToString(), slicesBefore);
        const auto out = render (*p, 64, note (36));
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
    }
    setParam (*p, "volume", 0.5f);
    EXPECT_EQ (brimvale::test::playedState (stateOf (*p)), brimvale::test::playedState (before));

    // The player card refuses Base64 that claims two billion bytes.
    auto module = createModule (getModuleRegistry(), "plugin.choplet.player");
    auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (module.get());
    ASSERT_NE (player, nullptr);
    player->prepare (rate);
    player->setEmbeddedSample (clickTrain (eightClicks(), 192000), rate);
    const auto kept = player->saveExtraState();
    player->restoreExtraState ("2000000000.");
    player->restoreExtraState ("2000000000.AAAA");
    EXPECT_EQ (player->saveExtraState(), kept);
}

TEST (ChopletState, EditedSlicesSurviveAReloadWithTheFileAndWithout)
{
    TemporaryFolder temp;
    const auto loopFile = temp.folder.getChildFile ("loop.wav");
    ASSERT_TRUE (writeWav (loopFile, *clickTrain (eightClicks(), 192000), rate));
    for (const char* type : { "plugin.choplet.player", "plugin.choplet" })
        for (const bool fileStays : { true, false })
        {
            SCOPED_TRACE (juce::String (type) + (fileStays ? " with the file" : " without it"));
            ASSERT_TRUE (loopFile.existsAsFile() || writeWav (loopFile, *clickTrain (eightClicks(), 192000), rate));
            BrimvaleZuzaderAudioProcessor patch;
            const int id = patch.addModule (type, 60, 60);
            ASSERT_GE (id, 0);
            auto* module = patch.findModule (id)->module.get();
            ChopletAudioProcessor* choplet = nullptr;
            if (auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (module))
                choplet = player->getChoplet();
            else if (auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module))
                choplet = dynamic_cast<ChopletAudioProcessor*> (card->getHostedProcessor().get());
            ASSERT_NE (choplet, nullptr);
            ASSERT_TRUE (choplet->loadFile (loopFile));
            choplet->removeSlice (5);
            choplet->moveSlice (0, 11000);
            choplet->addSlice (60000);
            const auto edited = choplet->slicesToString();
            const auto patchFile = temp.folder.getChildFile ("p.brim");
            ASSERT_TRUE (patch.savePatchFile (patchFile));
            if (! fileStays)
                loopFile.deleteFile();

            BrimvaleZuzaderAudioProcessor loaded;
            ASSERT_TRUE (loaded.loadPatchFile (patchFile));
            auto* again = loaded.findModule (loaded.findModuleOfType (type))->module.get();
            ChopletAudioProcessor* restored = nullptr;
            if (auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (again))
                restored = player->getChoplet();
            else if (auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (again))
                restored = dynamic_cast<ChopletAudioProcessor*> (card->getHostedProcessor().get());
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getNumFrames(), 192000);
            EXPECT_EQ (restored->slicesToString(), edited);
        }
}

//==============================================================================
TEST (ChopletExport, NamesFadesAndRates)
{
    for (const auto& [index, name] : std::vector<std::pair<int, const char*>> {
             { 0, "slice_001_C2.flac" }, { 13, "slice_014_Cs3.flac" }, { 999, "slice_1000_Ds85.flac" } })
        EXPECT_EQ (ChopletAudioProcessor::exportFileName (index), name);
    for (const auto& [ms, length, q] : std::vector<std::tuple<float, int, int>> {
             { 5.0f, 100000, 239 }, { 10.0f, 100000, 479 }, { 100.0f, 100000, 4800 }, { 100.0f, 300, 150 }, { 0.0f, 100, 0 } })
        EXPECT_EQ (ChopletAudioProcessor::exportFadeFrames (ms, length), q);

    // Speed halves or doubles the rendered length; reverse turns it round.
    juce::AudioBuffer<float> ramp (1, 1000);
    for (int i = 0; i < 1000; ++i)
        ramp.setSample (0, i, (float) i / 1000.0f);
    EXPECT_EQ (ChopletAudioProcessor::renderSlice (ramp, 0, 1000, 2.0f, false, 0.0f).getNumSamples(), 500);
    EXPECT_EQ (ChopletAudioProcessor::renderSlice (ramp, 0, 1000, 0.5f, false, 0.0f).getNumSamples(), 2000);
    const auto back = ChopletAudioProcessor::renderSlice (ramp, 0, 1000, 1.0f, true, 0.0f);
    EXPECT_FLOAT_EQ (back.getSample (0, 0), 0.999f);
    EXPECT_EQ (ChopletAudioProcessor::to48k (juce::AudioBuffer<float> (2, 44100), 44100.0).getNumSamples(), 48000);
}

TEST (ChopletExport, WritesEnabledSlicesAsFlacAndReportsOnlyWhatWasWritten)
{
    TemporaryFolder temp;
    auto p = withLoop (clickTrain (eightClicks(), 192000, 2));
    p->setRateAndBufferSizeDetails (44100.0, 32);
    p->slicesFromString ("0:1,44100:1,60000:0,70000:1");
    int written = 0;
    ASSERT_TRUE (p->exportSlices (temp.folder, &written));
    EXPECT_EQ (written, 3);
    EXPECT_TRUE (temp.folder.getChildFile ("slice_001_C2.flac").existsAsFile());
    EXPECT_TRUE (temp.folder.getChildFile ("slice_002_Cs2.flac").existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("slice_003_D2.flac").exists());
    EXPECT_TRUE (temp.folder.getChildFile ("slice_004_Ds2.flac").existsAsFile());
    const auto ok = brvl_choplet::exportMessage (true, written, temp.folder);
    EXPECT_EQ (ok.title, "Export Successful");
    EXPECT_TRUE (ok.text.startsWith ("Successfully exported 3 slices to:\n"));

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::FileInputStream (temp.folder.getChildFile ("slice_001_C2.flac")), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, 48000); // 44100 frames at 44.1 kHz
    juce::AudioBuffer<float> back (2, 48000);
    reader->read (&back, 0, 48000, 0, true, true);
    EXPECT_GT (back.getMagnitude (0, 13000, 300), 0.4f); // the first click, at 12000 / 44100 s

    // Nine channels: FLAC takes eight at most, so nothing is written and
    // the editor says so.
    auto nine = std::make_shared<juce::AudioBuffer<float>> (9, 20000);
    nine->clear();
    p->setSample (nine, rate, {});
    p->slicesFromString ("0:1");
    const auto out = temp.folder.getChildFile ("nine");
    EXPECT_FALSE (p->exportSlices (out, &written));
    EXPECT_EQ (written, 0);
    EXPECT_EQ (brvl_choplet::exportMessage (false, written, out).title, "Export Failed");
    EXPECT_FALSE (out.getChildFile ("slice_001_C2.flac").exists());

    ChopletAudioProcessor empty;
    EXPECT_FALSE (empty.exportSlices (temp.folder.getChildFile ("none")));
    EXPECT_FALSE (temp.folder.getChildFile ("none").exists());
}

TEST (ChopletEditorTexts, StatusLineCountsSlicesAndTheirKeys)
{
    for (const auto& [frames, count, text] : std::vector<std::tuple<int, int, const char*>> {
             { 0, 0, "No sample loaded" },
             { 100, 0, "0 slices detected" },
             { 100, 16, "16 slices detected (C2-D#3)" },
             { 100, 73, "73 slices detected (C2-C8)" },
             { 100, 74, "74 slices detected (exceeds C9 - some slices not mapped)" } })
        EXPECT_EQ (brvl_choplet::statusText (frames, count), text);
}

//==============================================================================
TEST (ChopletPlayer, DescriptorFollowsTheProcessorAndTheCardPlays)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.choplet.player");
    ASSERT_NE (entry, nullptr);
    const auto& info = entry->info;
    EXPECT_EQ (info.name, "Choplet - Slice Player");
    ASSERT_EQ (info.ports.size(), 2u);
    EXPECT_EQ (info.ports[0].id, "midiIn");
    EXPECT_EQ (info.ports[1].id, "audioOut");
    ChopletAudioProcessor p;
    int mapped = 0;
    for (const auto& param : info.params)
        if (param.type != ParamInfo::button)
        {
            auto* hosted = brimvale::plugins::kit::findPluginParameter (p, param.id);
            ASSERT_NE (hosted, nullptr) << param.id;
            EXPECT_FLOAT_EQ (hosted->convertFrom0to1 (hosted->getDefaultValue()), param.defaultValue) << param.id;
            ++mapped;
        }
    EXPECT_EQ (mapped, 11);

    auto module = createModule (getModuleRegistry(), "plugin.choplet.player");
    auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (module.get());
    ASSERT_NE (player, nullptr);
    player->prepare (rate);
    player->setEmbeddedSample (clickTrain (eightClicks(), 192000), rate);
    EXPECT_TRUE (player->hasEmbeddedSample());
    EXPECT_EQ (player->getChoplet()->getSlices().size(), 8u);
    std::vector<StereoFrame> in (2), out (2);
    player->handleMidi (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127));
    float loudest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        player->process (in.data(), out.data());
        loudest = juce::jmax (loudest, std::abs (out[0].left));
        if (i < 32)
            EXPECT_EQ (out[0].left, 0.0f); // one block late
    }
    EXPECT_GT (loudest, 0.4f);
    // Re-Analyze takes the card's knobs.
    player->setParameter ("regionStart", 0.5f);
    player->buttonPressed ("analyze");
    EXPECT_EQ (player->getChoplet()->getSlices().size(), 4u);
}

// Re-Analyze, a loaded loop and a new sample push the knobs without their
// cables; what they push counts as sent, so a cable holding "volume",
// "playbackSpeed" or "fadeoutMs" steady is sent again at the next block.
TEST (ChopletPlayer, APushUnderASteadyCableGivesTheCableBackAtTheNextBlock)
{
    auto module = createModule (getModuleRegistry(), "plugin.choplet.player");
    auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (module.get());
    ASSERT_NE (player, nullptr);
    player->prepare (rate);
    player->setEmbeddedSample (clickTrain (eightClicks(), 192000), rate);
    auto* choplet = player->getChoplet();
    std::vector<StereoFrame> in (2), out (2);
    const auto runBlock = [&] {
        for (int i = 0; i < 32; ++i)
            player->process (in.data(), out.data());
    };
    const std::vector<std::tuple<const char*, float, float>> cabled { { "volume", -0.5f, 0.3f },
                                                                      { "playbackSpeed", 1.0f, 2.0f },
                                                                      { "fadeoutMs", 20.0f, 25.0f } };
    for (const auto& [id, amount, modulated] : cabled)
        player->modulation[(size_t) player->findParamIndex (id)] = amount;
    const std::vector<std::pair<const char*, std::function<void()>>> pushes {
        { "Re-Analyze", [&] { player->buttonPressed ("analyze"); } },
        { "a new sample", [&] { player->setEmbeddedSample (clickTrain (eightClicks(), 192000), rate); } },
    };
    for (const auto& [name, push] : pushes)
    {
        SCOPED_TRACE (name);
        runBlock();
        for (const auto& [id, amount, modulated] : cabled)
            EXPECT_NEAR (choplet->rawValue (id), modulated, 1e-4f) << id << " with its cable";
        push();
        for (const auto& [id, amount, modulated] : cabled)
            EXPECT_NEAR (choplet->rawValue (id), player->getKnobValue (id), 1e-4f) << id << " as its knob";
        runBlock();
        for (const auto& [id, amount, modulated] : cabled)
            EXPECT_NEAR (choplet->rawValue (id), modulated, 1e-4f) << id << " with its cable again";
    }
}

TEST (ChopletPlayer, ConverterCarriesLoopSlicesAndParameters)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int card = patch.addModule ("plugin.choplet", 60, 60);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (patch.findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto processor = hosted->getHostedProcessor();
    auto* source = dynamic_cast<ChopletAudioProcessor*> (processor.get());
    ASSERT_NE (source, nullptr);
    source->setSample (clickTrain (eightClicks(), 192000), rate, {});
    source->removeSlice (1);
    source->addSlice (5);
    setParam (*source, "playbackSpeed", 2.0f);

    const auto ports = brvl_choplet::explodeChoplet (patch, *source, { 400, 60 });
    EXPECT_EQ (ports.name, "Choplet");
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    ASSERT_EQ (ports.midiIns.size(), 1u);
    auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (patch.findModule (ports.audioOuts[0].moduleId)->module.get());
    ASSERT_NE (player, nullptr);
    EXPECT_EQ (player->getChoplet()->slicesToString(), source->slicesToString());
    EXPECT_EQ (player->getChoplet()->getSample(), source->getSample()); // shared, not copied
    EXPECT_FLOAT_EQ (player->getKnobValue ("playbackSpeed"), 2.0f);
}

TEST (ChopletExample, ItsRollPlaysTheEightSlicesInTurn)
{
    // The slices sit one per key from C1 (note 36) up, below the render's
    // built-in chord: the example's own Piano Roll plays C1 to G1, a key
    // every quarter of a second, and each key plays its slice, whose click
    // comes as far after the key as the detected slice starts before it.
    TemporaryFolder temp;
    brimvale::render::RenderRequest request;
    request.patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/choplet-player.brim");
    request.output = temp.folder.getChildFile ("out.wav");
    request.seconds = 2.0;
    request.strict = true;
    const auto result = brimvale::render::renderToFile (request);
    ASSERT_EQ (result.error, juce::String());
    EXPECT_TRUE (result.notesPlayed.startsWith ("the patch's own")) << result.notesPlayed;

    brvl_choplet::SliceList slices;
    {
        BrimvaleZuzaderAudioProcessor patch;
        ASSERT_TRUE (patch.loadPatchFile (request.patch));
        for (auto& instance : patch.modules)
            if (auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (instance->module.get()))
                slices = player->getChoplet()->getSlices();
    }
    ASSERT_EQ (slices.size(), 8u);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->sampleRate, 48000.0);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    ASSERT_GE (audio.getNumSamples(), 96000);
    std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
    // Each click (3 kHz, about 0.5 at the card's volume) comes once in its
    // key's quarter second, where its slice puts it (within the card's
    // 32-sample block), and nothing else sounds there.
    for (size_t k = 0; k < 8; ++k)
    {
        const size_t key = 12000 * k;
        const int clickInLoop = 12000 + 24000 * (int) k;
        ASSERT_LE (slices[k].startSample, clickInLoop) << "slice " << k;
        const size_t click = key + (size_t) (clickInLoop - slices[k].startSample);
        ASSERT_LT (click + 1000, key + 12000) << "slice " << k;
        if (click > key)
            EXPECT_LT (peakOf (left, key, click), 0.01f) << "before click " << k;
        EXPECT_GT (peakOf (left, click, click + 600), 0.3f) << "click " << k;
        EXPECT_LT (peakOf (left, click + 1000, key + 11900), 0.01f) << "after click " << k;
    }
}
