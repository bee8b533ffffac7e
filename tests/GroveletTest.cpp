// Grovelet: the scatter engine's figures and signal (gains, rates, echo,
// tail, cut fade, voice stealing), the pool and its files, the state and
// the sample exchange (bit-exact round trips, hostile states and files that
// change nothing), the field card and the example patch.

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/ModuleRegistry.h"
#include "engine/ReadableColour.h"
#include "engine/PatchFiles.h"
#include "hosted/grovelet/GroveletEditor.h"
#include "hosted/grovelet/GroveletField.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/SampleArchive.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brimvale::test;
using brvl_grovelet::GroveletAudioProcessor;

namespace
{
constexpr double rate = 48000.0;

void setPlain (GroveletAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::shared_ptr<const juce::AudioBuffer<float>> toneBuffer (int frames, int channels = 1, float level = 0.5f)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    return b;
}

std::shared_ptr<const juce::AudioBuffer<float>> clickBuffer (int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    b->clear();
    b->setSample (0, 0, 1.0f);
    return b;
}

// Renders `blocks` blocks of 32; `midiAt` adds the events of a block.
std::vector<float> render (GroveletAudioProcessor& p, int blocks,
                           const std::function<void (int, juce::MidiBuffer&)>& midiAt = {}, std::vector<float>* right = nullptr)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (midiAt)
            midiAt (b, midi);
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
        if (right != nullptr)
            right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 32);
    }
    return left;
}

auto noteAt (int block, int note, bool on = true)
{
    return [block, note, on] (int b, juce::MidiBuffer& m) {
        if (b == block)
            m.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 0);
    };
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

bool writeWav (const juce::File& file, int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.1f * (float) (c + 1) * (float) std::sin (0.01 * i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate, (unsigned) channels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

// A host that plays at a fixed tempo.
struct FixedTempoHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

std::unique_ptr<GroveletAudioProcessor> prepared()
{
    auto p = std::make_unique<GroveletAudioProcessor>();
    p->prepareToPlay (rate, 32);
    p->seedRandom (1234);
    return p;
}
} // namespace

//==============================================================================
TEST (GroveletCards, RegisterOnceWithTheirPortsAndEditor)
{
    for (const char* id : { "plugin.grovelet", "plugin.grovelet.field" })
    {
        int found = 0;
        for (const auto& entry : getModuleRegistry())
            found += entry.info.id == id ? 1 : 0;
        EXPECT_EQ (found, 1) << id;
    }
    const auto* field = findModuleType (getModuleRegistry(), "plugin.grovelet.field");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->info.name, "Grovelet - Field");
    juce::StringArray ids;
    for (const auto& param : field->info.params)
        ids.add (param.id + (param.canBeModulated() ? "" : "*"));
    EXPECT_EQ (ids.joinIntoString (" "), "load* clear* pan rate vol skip time timeLock* panRnd rateRnd volRnd delayTime "
                                         "delayLock* delayVol delayProb");
    EXPECT_EQ (field->info.params[7].options.joinIntoString (","), "Off,1/8,2/8,3/8,4/8,5/8,6/8,7/8,8/8");

    auto processor = brimvale::plugins::createHostedProcessor ("grovelet", rate);
    ASSERT_NE (dynamic_cast<GroveletAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Grovelet");
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 480, 560));
    auto& e = dynamic_cast<brvl_grovelet::GroveletAudioProcessorEditor&> (*editor);
    // Knob rows and columns at the default size.
    EXPECT_EQ (e.knobs[0]->getBounds(), juce::Rectangle<int> (66, 127, 78, 100));
    EXPECT_EQ (e.knobs[7]->getBounds(), juce::Rectangle<int> (336, 281, 78, 100));
    EXPECT_EQ (e.knobs[10]->getBounds(), juce::Rectangle<int> (246, 415, 78, 100));
    EXPECT_EQ (e.countLabel.getText(), "0 / 128 samples");
}

TEST (GroveletEngine, FiguresOfTheDraws)
{
    // pan 0 without random: equal-power gains; a 48 kHz sample on a 44.1 kHz
    // engine; the echo lock at 120 BPM; the tail and the cut fade.
    GroveletAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    ASSERT_TRUE (p.addSample (toneBuffer (48000), 48000.0, {}));
    setPlain (p, "vol", 1.5f);
    render (p, 1, noteAt (0, 60));
    const auto& v = p.getVoice (0);
    EXPECT_NEAR (v.gainL, 0.70711f * 1.5f, 1e-5f);
    EXPECT_NEAR (v.gainR, 0.70711f * 1.5f, 1e-5f);
    EXPECT_NEAR (v.rate, 1.088435, 1e-6);

    auto q = prepared();
    q->setDelayTempoLockSteps (2);
    EXPECT_EQ (q->echoDelaySamples(), 24000);
    EXPECT_EQ (q->echoLineLength(), 480000);
    setPlain (*q, "time", 0.5f);
    EXPECT_EQ (q->cutLengthSamples(), 24000);
    q->setTempoLockSteps (3); // three eighths at 120 BPM
    EXPECT_EQ (q->cutLengthSamples(), 36000);
    setPlain (*q, "time", 10.0f);
    EXPECT_EQ (q->cutLengthSamples(), -1); // Time at its maximum never cuts, lock or not

    setPlain (*q, "time", 0.5f);
    q->setTempoLockSteps (0);
    ASSERT_TRUE (q->addSample (toneBuffer (96000), rate, {}));
    render (*q, 1, noteAt (0, 60));
    EXPECT_EQ (q->getVoice (0).fadeLength, 480);
    render (*q, 1, noteAt (0, 60, false));
    render (*q, 24000 / 32 + 2);
    EXPECT_FALSE (q->getVoice (0).playing);
    // The cut came at sample 24000, the first of block 750; three blocks
    // followed it.
    EXPECT_EQ (q->getVoice (0).tailLeft, 480000 - 4 * 32);
    EXPECT_TRUE (q->getVoice (0).active);
}

// A released voice ends its sequence, keeps sounding its echo for ten
// seconds counted from the block its sequence ended in, and is then free:
// the next key takes it again.
TEST (GroveletEngine, AReleasedVoiceIsFreedWhenItsTenSecondTailEnds)
{
    auto p = prepared();
    ASSERT_TRUE (p->addSample (clickBuffer (64), rate, {}));
    // The 64-sample click ends at the first sample of block 2: the tail runs
    // 480000 samples from there, to the last sample of block 15001.
    render (*p, 3, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
        {
            m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            m.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        }
        if (b == 1)
            m.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
    });
    ASSERT_FALSE (p->getVoice (0).playing);
    render (*p, 15001 - 3);
    EXPECT_TRUE (p->getVoice (0).active);
    EXPECT_EQ (p->getVoice (1).note, 61) << "a voice in its tail is not taken";
    render (*p, 1);
    EXPECT_FALSE (p->getVoice (0).active);
    render (*p, 1, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
            m.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    });
    EXPECT_EQ (p->getVoice (0).note, 62);
}

TEST (GroveletEngine, ACutSampleFadesOverItsLastTenMilliseconds)
{
    auto p = prepared();
    auto flat = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    for (int i = 0; i < 48000; ++i)
        flat->setSample (0, i, 1.0f);
    ASSERT_TRUE (p->addSample (flat, rate, {}));
    setPlain (*p, "time", 0.1f); // 4800 samples
    const auto out = render (*p, 4800 / 32 + 4, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
            m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (b == 1)
            m.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    });
    const float full = 0.70711f;
    EXPECT_NEAR (out[100], full, 1e-4f);
    EXPECT_NEAR (out[4800 - 480 - 1], full, 1e-4f);
    EXPECT_NEAR (out[4800 - 240], full * 240.0f / 480.0f, 2e-3f); // halfway down the ramp
    EXPECT_NEAR (out[4799], full / 480.0f, 1e-3f);
    EXPECT_EQ (out[4800], 0.0f); // released: the sequence ended with the cut
}

TEST (GroveletEngine, EchoRepeatsAtTheDelayThenByTheFeedback)
{
    auto p = prepared();
    ASSERT_TRUE (p->addSample (clickBuffer (64), rate, {}));
    setPlain (*p, "delayProb", 1.0f);
    setPlain (*p, "delayTime", 0.1f);
    setPlain (*p, "delayVol", 0.5f);
    const auto out = render (*p, 16000 / 32, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
        {
            m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            m.addEvent (juce::MidiMessage::noteOff (3, 60), 0); // any channel releases it
        }
    });
    const float dry = 0.70711f;
    EXPECT_NEAR (out[0], dry, 1e-4f);
    EXPECT_NEAR (out[4800], dry, 1e-4f);
    EXPECT_NEAR (out[9600], dry * 0.5f, 1e-4f);
    EXPECT_NEAR (out[14400], dry * 0.25f, 1e-4f);
    float elsewhere = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        if (i % 4800 != 0)
            elsewhere = juce::jmax (elsewhere, std::abs (out[i]));
    EXPECT_LT (elsewhere, 1e-6f);
}

TEST (GroveletEngine, AStolenVoiceStartsWithSilentEchoLines)
{
    auto p = prepared();
    ASSERT_TRUE (p->addSample (clickBuffer (64), rate, {}));
    setPlain (*p, "delayProb", 1.0f);
    setPlain (*p, "delayTime", 0.1f);
    // Voice 0 echoes a click; 23 more notes rest silently; the 25th note
    // takes voice 0 before the click's echo is due.
    std::vector<float> out = render (*p, 2, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
        {
            m.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 0);
            m.addEvent (juce::MidiMessage::noteOff (1, 30), 0);
        }
    });
    setPlain (*p, "skip", 1.0f);
    const auto rest = render (*p, 16000 / 32, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
            for (int n = 0; n < 24; ++n)
                m.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    });
    EXPECT_EQ (p->getVoice (0).note, 63);
    EXPECT_LT (peakOf (rest), 1e-7f); // the old echo at 4800 is gone
}

TEST (GroveletEngine, SkipRestsAndAnEmptyPoolStaysSilent)
{
    auto p = prepared();
    render (*p, 1, noteAt (0, 60));
    EXPECT_TRUE (p->getVoice (0).playing);
    EXPECT_EQ (p->getVoice (0).restLeft, 24000 - 32); // half-second rests
    EXPECT_LT (peakOf (render (*p, 100)), 1e-9f);

    auto q = prepared();
    ASSERT_TRUE (q->addSample (toneBuffer (4800), rate, {}));
    setPlain (*q, "skip", 1.0f);
    const auto out = render (*q, 400, noteAt (0, 60));
    EXPECT_LT (peakOf (out), 1e-9f);
    EXPECT_LE (q->getVoice (0).restLeft, 4800); // rests as long as a sample plays
}

TEST (GroveletEngine, KeysPlayTheSampleAtItsOwnPitchAndChordsSum)
{
    auto p = prepared();
    ASSERT_TRUE (p->addSample (toneBuffer (48000), rate, {}));
    std::vector<float> right;
    const auto one = render (*p, 300, noteAt (0, 60), &right);
    EXPECT_NEAR (zeroCrossingFrequency (one, rate), 440.0, 0.5);
    EXPECT_NEAR (rmsOf (one, 0, one.size()), 0.5 * 0.70711 / std::sqrt (2.0), 1e-3);
    EXPECT_EQ (one, right);

    auto chord = prepared();
    ASSERT_TRUE (chord->addSample (toneBuffer (48000), rate, {}));
    const auto six = render (*chord, 300, [] (int b, juce::MidiBuffer& m) {
        if (b == 0)
            for (int n = 0; n < 6; ++n)
                m.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), 0);
    });
    EXPECT_NEAR (rmsOf (six, 0, six.size()), 6.0 * rmsOf (one, 0, one.size()), 1e-3);
    EXPECT_TRUE (std::all_of (six.begin(), six.end(), [] (float x) { return std::isfinite (x); }));
}

//==============================================================================
TEST (GroveletPool, LoadsRegularFilesUpTo128AndSkipsTheRest)
{
    TemporaryFolder temp;
    juce::StringArray paths;
    for (int i = 0; i < 130; ++i)
    {
        const auto f = temp.folder.getChildFile ("s" + juce::String (i) + ".wav");
        ASSERT_TRUE (writeWav (f, i == 0 ? 6 : 1, 64 + i, i == 1 ? 44100.0 : 48000.0));
        paths.add (f.getFullPathName());
    }
    // Things that are no sound: a folder, a pipe (which would block a reader
    // for good), a missing file, a text file.
    const auto fifo = temp.folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    temp.folder.getChildFile ("notes.wav").replaceWithText ("not audio");
    paths.insert (1, fifo.getFullPathName());
    paths.insert (2, temp.folder.getFullPathName());
    paths.insert (3, temp.folder.getChildFile ("missing.wav").getFullPathName());
    paths.insert (4, temp.folder.getChildFile ("notes.wav").getFullPathName());

    GroveletAudioProcessor p;
    p.loadSamples (paths);
    ASSERT_EQ (p.getSampleCount(), 128);
    const auto pool = p.getPool();
    EXPECT_EQ (pool->samples[0].buffer->getNumChannels(), 2); // six channels: the first two
    EXPECT_EQ (pool->samples[1].buffer->getNumChannels(), 1);
    EXPECT_EQ (pool->samples[1].sampleRate, 44100.0);
    EXPECT_EQ (pool->samples[127].frames(), 64 + 127);
    p.loadSamples (juce::StringArray (paths[0]));
    EXPECT_EQ (p.getSampleCount(), 128);

    // The state names them in order; a restore reloads the ones that exist.
    auto state = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* list = xml->getChildByName ("SAMPLE_PATHS");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), 128);
    // The rate as a double's plain decimal text.
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("rate"), "48000");
    EXPECT_EQ (list->getChildElement (1)->getStringAttribute ("rate"), "44100");
    GroveletAudioProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (q.getSampleCount(), 128);
    EXPECT_EQ (stateOf (q), state);

    // With a file gone that sample is missing until the carried audio comes.
    double r = 0.0;
    const auto carried = brvl_grovelet::getGroveletSamples (p, r);
    ASSERT_NE (carried, nullptr);
    EXPECT_EQ (r, 48000.0);
    ASSERT_TRUE (juce::File (paths[0]).deleteFile());
    GroveletAudioProcessor s;
    s.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (s.getSampleCount(), 127);
    brvl_grovelet::setGroveletSamples (s, std::const_pointer_cast<juce::AudioBuffer<float>> (carried), 48000.0);
    EXPECT_EQ (s.getSampleCount(), 128);
    EXPECT_EQ (stateOf (s), state);
    EXPECT_EQ (s.getPool()->samples[0].buffer->getNumChannels(), 2);
}

// The pool holds as many frames as its carried audio may hold in a patch,
// stereo or mono alike (two channels of it): with patch limits of 1000
// frames, two stereo files of 400 frames and a mono one of 150 load, a third
// stereo one is left out, and what loaded comes back from the carried audio.
TEST (GroveletPool, HoldsWhatAPatchCarriesCountedInFrames)
{
    TemporaryFolder temp;
    juce::StringArray paths;
    for (const auto& [channels, frames] : std::vector<std::pair<int, int>> { { 2, 400 }, { 2, 400 }, { 2, 400 }, { 1, 150 } })
    {
        const auto f = temp.folder.getChildFile ("s" + juce::String (paths.size()) + ".wav");
        ASSERT_TRUE (writeWav (f, channels, frames, 48000.0));
        paths.add (f.getFullPathName());
    }
    GroveletAudioProcessor p;
    auto& limits = getPatchLimits();
    const auto kept = limits;
    limits.maxAudioFrames = 1000;
    limits.maxAudioValues = 2000;
    {
        // The one left out is counted for the user and named in a load report.
        StateNoteScope notes;
        p.loadSamples (paths);
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"), "names more sample audio than a pool holds; 1 sample was left out.");
        EXPECT_EQ (p.getSamplesLeftOutByLastLoad(), 1);
        EXPECT_EQ (GroveletAudioProcessor::poolFullText (1),
                   "1 sample was left out: the pool holds at most 1000 frames of audio, all samples together.");
    }
    limits = kept;
    ASSERT_EQ (p.getSampleCount(), 3);
    EXPECT_EQ (p.getPool()->samples[2].buffer->getNumChannels(), 1);
    double r = 0.0;
    const auto carried = brvl_grovelet::getGroveletSamples (p, r);
    ASSERT_NE (carried, nullptr);
    EXPECT_EQ (carried->getNumSamples(), 950);
    EXPECT_EQ (brvl_grovelet::SamplePool::maxTotalFrames(), (juce::int64) 1 << 29) << "three hours at 48 kHz by default";
}

TEST (GroveletPool, TheCarriedAudioIsBuiltOnceAndSharedByEveryUndoStep)
{
    auto module = createModule (getModuleRegistry(), "plugin.grovelet");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    auto& p = dynamic_cast<GroveletAudioProcessor&> (*card->getHostedProcessor());
    EXPECT_FALSE (card->hasSampleToSave());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (p.addSample (toneBuffer (48000, 2), rate, {}));
    ASSERT_TRUE (card->hasSampleToSave());
    double r = 0.0;
    const auto first = card->getEmbeddedSample (&r);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getNumSamples(), 4 * 48000);
    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> steps;
    for (int i = 0; i < 32; ++i)
        steps.push_back (card->getEmbeddedSample (&r));
    for (const auto& s : steps)
        EXPECT_EQ (s.get(), first.get());
    // A new pool gets a new concatenation; the old one stays whole for the
    // steps that hold it.
    p.clearSamples();
    EXPECT_FALSE (card->hasSampleToSave());
    EXPECT_EQ (steps[31]->getNumSamples(), 4 * 48000);
    EXPECT_NEAR (steps[31]->getSample (1, 48000 + 10), toneBuffer (48000)->getSample (0, 10), 1e-6f);
}

//==============================================================================
TEST (GroveletState, RoundTripsBitExact)
{
    auto p = prepared();
    setPlain (*p, "pan", -0.5f);
    setPlain (*p, "rateRnd", 0.25f);
    setPlain (*p, "time", 2.0f);
    p->setTempoLockSteps (5);
    p->setDelayTempoLockSteps (8);
    ASSERT_TRUE (p->addSample (toneBuffer (1000, 2), 96000.0, {}));
    const auto state = stateOf (*p);
    GroveletAudioProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (q.getTempoLockSteps(), 5);
    EXPECT_EQ (q.getDelayTempoLockSteps(), 8);
    EXPECT_EQ (q.getSampleCount(), 0); // no file: the pool waits for the carried audio
    ASSERT_EQ (q.getPendingSamples().size(), 1u);
    EXPECT_EQ (q.getPendingSamples()[0].rate, 96000.0);
    double r = 0.0;
    brvl_grovelet::setGroveletSamples (q, std::const_pointer_cast<juce::AudioBuffer<float>> (brvl_grovelet::getGroveletSamples (*p, r)), r);
    EXPECT_EQ (stateOf (q), state);

    // A state that leaves values out, read where other values were set, saves
    // what a fresh processor saves from it (found by the fuzz target).
    juce::MemoryBlock sparse;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<STATE><PARAM id=\"vol\"/><PARAM id=\"pan\" value=\"0.5\"/></STATE>"), sparse);
    q.setStateInformation (sparse.getData(), (int) sparse.getSize());
    GroveletAudioProcessor fresh;
    fresh.setStateInformation (sparse.getData(), (int) sparse.getSize());
    EXPECT_EQ (stateOf (q), stateOf (fresh));
}

// Of two children naming one parameter the last sets it, as the value-tree
// state reads them, and the next save holds that value once.
TEST (GroveletState, TheLastOfTwoValuesForOneParameterSetsIt)
{
    juce::MemoryBlock twice;
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML ("<STATE><PARAM id=\"vol\" value=\"0.5\"/><PARAM id=\"pan\" value=\"0.25\"/>"
                         "<PARAM id=\"vol\" value=\"1.5\"/></STATE>"),
        twice);
    GroveletAudioProcessor p;
    p.setStateInformation (twice.getData(), (int) twice.getSize());
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("vol")->load(), 1.5f);
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("pan")->load(), 0.25f);
    const auto saved = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    int named = 0;
    for (auto* child : xml->getChildIterator())
        named += child->getStringAttribute ("id") == "vol" ? 1 : 0;
    EXPECT_EQ (named, 1);
}

TEST (GroveletState, HostileStatesAreRefusedOrBounded)
{
    // The state wrapper around a text, written by hand: parsing a hostile
    // text to wrap it would be the very fault under test.
    const auto wrap = [] (const juce::String& xmlText) {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
        out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() + 1);
        return b;
    };
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    const juce::String base = "<STATE tempoLockSteps=\"2\"><PARAM id=\"vol\" value=\"0.25\"/>";
    juce::String manyPaths;
    for (int i = 0; i < 300; ++i)
        manyPaths << "<PATH v=\"\" frames=\"10\" channels=\"1\" rate=\"48000\"/>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        bool changes;
    };
    const juce::String deepText = "<STATE>" + deep + "</STATE>";
    std::vector<Case> cases {
        { "deep XML", wrap (deepText), false },
        { "not XML", wrap ("<<<"), false },
        { "another root", wrap ("<Other/>"), false },
        { "truncated", [&] { auto b = wrap (base + "</STATE>"); b.setSize (b.getSize() / 2); return b; }(), false },
        { "nan value", wrap ("<STATE><PARAM id=\"vol\" value=\"nan\"/><PARAM id=\"pan\" value=\"inf\"/></STATE>"), true },
        { "lock steps past the int range", wrap ("<STATE tempoLockSteps=\"99999999999\" delayTempoLockSteps=\"99999999999\"/>"), true },
        { "PATH rates 0, NaN and missing", wrap ("<STATE><SAMPLE_PATHS><PATH v=\"\" frames=\"8\" rate=\"0\"/>"
                                                 "<PATH v=\"\" frames=\"8\" rate=\"nan\"/><PATH frames=\"8\"/>"
                                                 "</SAMPLE_PATHS></STATE>"), true },
        { "frame sums past 2^31", wrap ("<STATE><SAMPLE_PATHS><PATH v=\"\" frames=\"2000000000\"/>"
                                        "<PATH v=\"\" frames=\"2000000000\"/><PATH v=\"\" frames=\"99999999999\"/>"
                                        "</SAMPLE_PATHS></STATE>"), true },
        { "300 PATH children", wrap ("<STATE><SAMPLE_PATHS>" + manyPaths + "</SAMPLE_PATHS></STATE>"), true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = prepared();
        setPlain (*p, "vol", 1.5f);
        ASSERT_TRUE (p->addSample (toneBuffer (4800), rate, {}));
        const auto before = stateOf (*p);
        p->setStateInformation (c.state.getData(), (int) c.state.getSize());
        if (! c.changes)
        {
            EXPECT_EQ (stateOf (*p), before);
            EXPECT_EQ (p->getSampleCount(), 1);
            continue;
        }
        for (auto* parameter : p->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
        // The NaN one is not taken: a state without a value gives the default.
        EXPECT_FLOAT_EQ (p->getValueTreeState().getRawParameterValue ("vol")->load(), 1.0f);
        // Any lock steps give a cut and an echo inside what the voices hold.
        EXPECT_GE (p->cutLengthSamples(), -1);
        EXPECT_GE (p->echoDelaySamples(), 0);
        // A pool holds 128 samples: no more descriptors are kept.
        EXPECT_LE (p->getPendingSamples().size(), 128u);
        for (const auto& pending : p->getPendingSamples())
        {
            EXPECT_TRUE (std::isfinite (pending.rate) && pending.rate > 0.0);
            EXPECT_GE (pending.frames, 0);
        }
        // A carried buffer that cannot hold the descriptors changes nothing;
        // whatever is rebuilt plays and ends.
        auto small = std::make_shared<juce::AudioBuffer<float>> (2, 2400);
        small->clear();
        const auto afterRestore = p->getSampleCount();
        const bool rebuilt = p->restoreFromConcatenated (*small);
        if (! rebuilt)
            EXPECT_EQ (p->getSampleCount(), afterRestore);
        const auto out = render (*p, 50, noteAt (0, 60));
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
        GroveletAudioProcessor q;
        const auto saved = stateOf (*p);
        q.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (q.getTempoLockSteps(), p->getTempoLockSteps());
    }
}

// A file loads at any rate its header states (a 500 Hz file, a two-hour
// file at 1 kHz whole, a 2.048 MHz radio recording), and a stored rate reads
// as written (800, a million), only 0 as 44100; lock steps read as written
// (12 plays twelve eighths, -3 is off); any positive host tempo is taken, and
// one of 0 or below, or not a number, keeps the last good tempo.
TEST (GroveletState, FilesLoadAtAnyRateAndLocksAndTempoAreHeld)
{
    TemporaryFolder temp;
    std::vector<juce::int16> ramp (100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (juce::int16) (100 * i);
    const auto slowBytes = writeWavBytes ({ ramp.data() }, (juce::int64) ramp.size(), 16, false, 500);
    const auto slow = temp.folder.getChildFile ("slow.wav");
    ASSERT_TRUE (slow.replaceWithData (slowBytes.getData(), slowBytes.getSize()));
    const auto twoHours = temp.folder.getChildFile ("two hours.wav");
    constexpr juce::uint32 longFrames = 2u * 3600u * 1000u;
    ASSERT_TRUE (writeLongQuietWav (twoHours, longFrames));
    const auto radioBytes = writeWavBytes ({ ramp.data() }, (juce::int64) ramp.size(), 16, false, 2048000);
    const auto radio = temp.folder.getChildFile ("radio.wav");
    ASSERT_TRUE (radio.replaceWithData (radioBytes.getData(), radioBytes.getSize()));

    auto p = prepared();
    p->loadSamples (juce::StringArray (slow.getFullPathName(), twoHours.getFullPathName(), radio.getFullPathName()));
    ASSERT_EQ (p->getSampleCount(), 3);
    {
        const auto pool = p->getPool();
        EXPECT_EQ (pool->samples[0].sampleRate, 500.0);
        EXPECT_EQ (pool->samples[0].frames(), (int) ramp.size());
        EXPECT_EQ (pool->samples[1].sampleRate, 1000.0);
        ASSERT_EQ (pool->samples[1].frames(), (int) longFrames);
        EXPECT_NEAR (pool->samples[1].buffer->getSample (0, (int) longFrames - 1), 0.125f, 1e-6f);
        EXPECT_EQ (pool->samples[2].sampleRate, 2048000.0);
    }

    const juce::String text = "<STATE tempoLockSteps=\"12\" delayTempoLockSteps=\"-3\"><SAMPLE_PATHS>"
                              "<PATH v=\"\" frames=\"4\" rate=\"800\"/><PATH v=\"\" frames=\"4\" rate=\"1000000\"/>"
                              "<PATH v=\"\" frames=\"4\" rate=\"0\"/><PATH v=\"\" frames=\"4\" rate=\"768000\"/></SAMPLE_PATHS></STATE>";
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), state);
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p->getTempoLockSteps(), 12);
    EXPECT_EQ (p->getDelayTempoLockSteps(), -3);
    const auto& pending = p->getPendingSamples();
    ASSERT_EQ (pending.size(), 4u);
    for (const auto& [index, expected] : std::vector<std::pair<size_t, double>> { { 0, 800.0 }, { 1, 1000000.0 }, { 2, 44100.0 }, { 3, 768000.0 } })
        EXPECT_EQ (pending[index].rate, expected) << index;
    juce::AudioBuffer<float> carried (2, 16);
    carried.clear();
    ASSERT_TRUE (p->restoreFromConcatenated (carried));
    EXPECT_EQ (p->getPool()->samples[1].sampleRate, 1000000.0);

    // Twelve eighths at 120 BPM cut at 3 s; no echo lock.
    setPlain (*p, "time", 0.5f);
    EXPECT_EQ (p->cutLengthSamples(), 144000);
    EXPECT_EQ (p->echoDelaySamples(), 24000);

    FixedTempoHead head;
    p->setPlayHead (&head);
    p->setTempoLockSteps (3);
    p->setDelayTempoLockSteps (2);
    struct TempoRow
    {
        double bpm, tempo;
        int cut, echo; // 48000 x 30 x steps / tempo
    };
    const TempoRow tempos[] = { { 10.0, 10.0, 432000, 288000 },
                                { 0.0, 10.0, 432000, 288000 },
                                { 1000.0, 1000.0, 4320, 2880 },
                                { -120.0, 1000.0, 4320, 2880 },
                                { std::numeric_limits<double>::quiet_NaN(), 1000.0, 4320, 2880 },
                                { std::numeric_limits<double>::infinity(), 1000.0, 4320, 2880 },
                                { 20.0, 20.0, 216000, 144000 } };
    for (const auto& row : tempos)
    {
        head.bpm = row.bpm;
        render (*p, 1);
        EXPECT_EQ (p->getHostTempo(), row.tempo) << row.bpm;
        EXPECT_EQ (p->cutLengthSamples(), row.cut) << row.bpm;
        EXPECT_EQ (p->echoDelaySamples(), row.echo) << row.bpm;
    }
    p->setTempoLockSteps (9);
    EXPECT_EQ (p->getTempoLockSteps(), 9);
    EXPECT_EQ (p->cutLengthSamples(), 648000); // nine eighths at 20 BPM
    p->setPlayHead (nullptr);
}

TEST (GroveletState, AHeaderClaimingTerabytesOfFramesIsRefused)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("huge.wav");
    juce::MemoryOutputStream w;
    w.write ("RIFF", 4);
    w.writeInt (-1);
    w.write ("WAVEfmt ", 8);
    w.writeInt (16);
    w.writeShort (1);
    w.writeShort (2);
    w.writeInt (48000);
    w.writeInt (48000 * 4);
    w.writeShort (4);
    w.writeShort (16);
    w.write ("data", 4);
    w.writeInt (-1); // 4 GB of data claimed: with 2 channels about 2^30 frames, beyond the bytes there
    for (int i = 0; i < 1000; ++i)
        w.writeShort ((short) (i * 7));
    ASSERT_TRUE (file.replaceWithData (w.getData(), w.getDataSize()));
    GroveletAudioProcessor p;
    p.loadSamples (juce::StringArray (file.getFullPathName()));
    ASSERT_LE (p.getSampleCount(), 1);
    if (p.getSampleCount() == 1)
        EXPECT_LE (p.getPool()->samples[0].frames(), 1000); // bounded by the bytes the file holds
}

//==============================================================================
TEST (GroveletField, DrivesThePrivateProcessorAndConvertsACard)
{
    auto made = createModule (getModuleRegistry(), "plugin.grovelet.field");
    auto* field = dynamic_cast<brvl_grovelet::GroveletModule*> (made.get());
    ASSERT_NE (field, nullptr);
    auto* g = field->getGrovelet();
    ASSERT_NE (g, nullptr);
    field->prepare (rate);
    field->setParameter ("timeLock", 3.0f);
    field->setParameter ("time", 1.0f);
    std::vector<StereoFrame> in (4), out (4);
    for (int i = 0; i < 64; ++i)
        field->process (in.data(), out.data());
    EXPECT_EQ (g->getTempoLockSteps(), 3);
    EXPECT_EQ (g->cutLengthSamples(), 36000);
    // A knob between two steps takes the nearest, halves away from zero.
    for (const auto& [knob, steps] : std::vector<std::pair<float, int>> { { 0.5f, 1 }, { 1.5f, 2 }, { 2.5f, 3 }, { 7.4f, 7 } })
    {
        field->setParameter ("timeLock", knob);
        field->setParameter ("delayLock", knob);
        for (int i = 0; i < 32; ++i)
            field->process (in.data(), out.data());
        EXPECT_EQ (g->getTempoLockSteps(), steps) << knob;
        EXPECT_EQ (g->getDelayTempoLockSteps(), steps) << knob;
    }
    field->setParameter ("timeLock", 3.0f);
    field->setParameter ("delayLock", 0.0f);
    for (int i = 0; i < 32; ++i)
        field->process (in.data(), out.data());
    EXPECT_FALSE (field->hasEmbeddedSample());
    EXPECT_EQ (brvl_grovelet::poolViewText (0), "No samples - Load Samples to fill the field");
    EXPECT_EQ (brvl_grovelet::poolViewText (1), "1 sample in the field");
    EXPECT_EQ (brvl_grovelet::poolViewText (12), "12 samples in the field");

    // A hosted card whose files are gone still converts with its whole pool.
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    const int cardId = patch.addModule ("plugin.grovelet", 60, 60);
    ASSERT_GE (cardId, 0);
    auto* instance = patch.findModule (cardId);
    ASSERT_NE (instance, nullptr);
    auto hosted = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*instance->module).getHostedProcessor();
    auto& source = dynamic_cast<GroveletAudioProcessor&> (*hosted);
    source.addSample (toneBuffer (1000), rate, "/nowhere/a.wav");
    source.addSample (toneBuffer (2000, 2), 44100.0, "/nowhere/b.wav");
    source.setDelayTempoLockSteps (4);
    auto* param = source.getValueTreeState().getParameter ("skip");
    param->setValueNotifyingHost (param->convertTo0to1 (0.25f));
    const auto ports = brvl_grovelet::explodeGrovelet (patch, source, { 400, 60 });
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.name, "Grovelet");
    EXPECT_EQ (ports.midiIns[0].portId, "midiIn");
    auto* convertedInstance = patch.findModule (ports.audioOuts[0].moduleId);
    ASSERT_NE (convertedInstance, nullptr);
    auto* converted = dynamic_cast<brvl_grovelet::GroveletModule*> (convertedInstance->module.get());
    ASSERT_NE (converted, nullptr);
    ASSERT_EQ (converted->getGrovelet()->getSampleCount(), 2);
    EXPECT_EQ (converted->getGrovelet()->getPool()->samples[1].sampleRate, 44100.0);
    EXPECT_EQ (converted->getGrovelet()->getDelayTempoLockSteps(), 4);
    EXPECT_FLOAT_EQ (converted->knobs[(size_t) converted->findParamIndex ("skip")], 0.25f);
    EXPECT_FLOAT_EQ (converted->knobs[(size_t) converted->findParamIndex ("delayLock")], 4.0f);
}

TEST (GroveletExample, PlaysA4At440Hz)
{
    const auto rendered = renderHalfSecondOfA4 (juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/grovelet-card.brim"), true);
    ASSERT_EQ (rendered.error, juce::String());
    const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 19200);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.1);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 2.0);
    EXPECT_TRUE (std::all_of (rendered.left.begin(), rendered.left.end(), [] (float x) { return std::isfinite (x); }));
}

TEST (GroveletEditor, ValueTextsAndLockButtons)
{
    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };
    for (const auto& c : { Case { "time", 10.0, "Full" }, Case { "time", 0.1, "0.10s" }, Case { "pan", 0.001, "C" },
                           Case { "pan", -0.5, "-0.50" }, Case { "rate", 0.25, "0.25x" }, Case { "skip", 0.125, "12%" },
                           Case { "delayProb", 0.135, "14%" }, Case { "vol", 1.5, "1.50" } })
        EXPECT_EQ (brvl_grovelet::formatKnobValue (c.id, c.value), c.text) << c.id << " " << c.value;

    GroveletAudioProcessor p;
    p.setTempoLockSteps (2);
    brvl_grovelet::GroveletAudioProcessorEditor editor (p);
    int last = -1;
    editor.timeLockButton.onChange = [&] (int n) {
        last = n;
        p.setTempoLockSteps (n);
    };
    EXPECT_EQ (editor.timeLockButton.getSteps(), 2);

    // Each value box is a label with its own pale square box and outline,
    // over the knob's rounded one; its value in the deep cyan, taken as far
    // darker as its small letters need to read on the pale box (4.5:1) and
    // no further.
    ASSERT_FALSE (editor.knobs.empty());
    const auto pale = juce::Colour (0xffd0eff5), cyan = juce::Colour (0xff0099b0);
    for (const auto& knob : editor.knobs)
    {
        const auto text = knob->value.findColour (juce::Label::textColourId);
        EXPECT_GE (brimvale::contrastRatio (text, pale), 4.5f) << text.toString();
        EXPECT_LT (brimvale::contrastRatio (text, pale), 4.8f) << text.toString() << ": darker than it needs";
        EXPECT_NEAR (text.getHue(), cyan.getHue(), 0.01f) << text.toString();
        EXPECT_EQ (text.getAlpha(), 255);
        EXPECT_EQ (knob->value.findColour (juce::Label::backgroundColourId).getARGB(), 0xffd0eff5u);
        EXPECT_EQ (knob->value.findColour (juce::Label::outlineColourId).getARGB(), 0xffb0eef5u);
    }
    {
        auto& knob = *editor.knobs.front();
        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds());
        const auto corner = knob.value.getPosition();
        EXPECT_EQ (picture.getPixelAt (corner.x, corner.y).getARGB(), 0xffb0eef5u) << "a square corner";
    }
    for (int i = 0; i < 7; ++i)
        editor.timeLockButton.advance();
    EXPECT_EQ (last, 0);
    EXPECT_EQ (p.getTempoLockSteps(), 0);
}

TEST (GroveletEditor, LockButtonClicksReachTheProcessorsLockSteps)
{
    // The editor's own hook-up: a click on each button (a mouse down) moves
    // its processor's steps round Off, 1/8 ... 8/8, Off, and leaves the
    // other lock alone.
    GroveletAudioProcessor p;
    p.setTempoLockSteps (3);
    p.setDelayTempoLockSteps (6);
    brvl_grovelet::GroveletAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.timeLockButton.getSteps(), 3);
    EXPECT_EQ (editor.delayLockButton.getSteps(), 6);
    const struct
    {
        brvl_grovelet::TempoLockButton& button;
        std::function<int()> steps, other;
        int start, otherSteps;
    } buttons[] = {
        { editor.timeLockButton, [&] { return p.getTempoLockSteps(); }, [&] { return p.getDelayTempoLockSteps(); }, 3, 6 },
        { editor.delayLockButton, [&] { return p.getDelayTempoLockSteps(); }, [&] { return p.getTempoLockSteps(); }, 6, 3 },
    };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    for (const auto& b : buttons)
    {
        for (int click = 1; click <= 9; ++click)
        {
            const juce::MouseEvent down (source, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, &b.button, &b.button, juce::Time::getCurrentTime(),
                                         { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
            b.button.mouseDown (down);
            const int expected = (b.start + click) % 9;
            EXPECT_EQ (b.steps(), expected) << "click " << click;
            EXPECT_EQ (b.button.getSteps(), expected);
            EXPECT_EQ (b.other(), b.otherSteps);
        }
    }
}

// The base pan, rate and volume at the output: a 440 Hz tone of amplitude
// 0.5 comes out at 440 × rate Hz, its left and right levels cos θ and sin θ
// of vol with θ = (pan + 1) π / 4.
TEST (GroveletEngine, PanRateAndVolumeShapeWhatAKeyPlays)
{
    struct Case { float pan, rate, vol; };
    for (const auto& c : { Case { -1.0f, 1.0f, 1.0f }, Case { -0.5f, 2.0f, 0.5f }, Case { 0.5f, 0.5f, 2.0f }, Case { 1.0f, 1.5f, 1.0f } })
    {
        auto p = prepared();
        ASSERT_TRUE (p->addSample (toneBuffer (96000), rate, {}));
        setPlain (*p, "pan", c.pan);
        setPlain (*p, "rate", c.rate);
        setPlain (*p, "vol", c.vol);
        std::vector<float> right;
        const auto left = render (*p, 300, noteAt (0, 60), &right);
        const double theta = (c.pan + 1.0) * juce::MathConstants<double>::pi / 4.0;
        const auto trace = "pan " + juce::String (c.pan) + " rate " + juce::String (c.rate) + " vol " + juce::String (c.vol);
        EXPECT_NEAR (rmsOf (left, 0, left.size()), 0.5 * std::cos (theta) * c.vol / std::sqrt (2.0), 1e-3) << trace;
        EXPECT_NEAR (rmsOf (right, 0, right.size()), 0.5 * std::sin (theta) * c.vol / std::sqrt (2.0), 1e-3) << trace;
        const auto& louder = c.pan < 0.0f ? left : right;
        EXPECT_NEAR (zeroCrossingFrequency (louder, rate), 440.0 * c.rate, 0.5 * c.rate) << trace;
    }
}
