// A recording cut short, as a recorder or a host that crashed leaves it: a
// WAV or AIFF whose header still claims the whole take while its sound data
// stops early. Every sub-instrument that reads sound files takes the frames
// the file holds, as a sound file reader does, and none calls it damaged.
// (The file's length bounds the frames read, its header bytes counted in: a
// few silent frames may follow the last one held, never the claimed rest.)

#include "PomerillTestRig.h"
#include "TestSupport.h"
#include "hosted/choplet/ChopletProcessor.h"
#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/grovelet/GroveletProcessor.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosted/tugwave/TugwaveProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

using namespace brimvale::test;

namespace
{
constexpr int claimedFrames = 48000, heldFrames = 12000;

float expected (int channel, int frame) { return 0.1f * (float) (channel + 1) * (float) (frame % 100) / 100.0f; }

// A 16-bit stereo take of `claimedFrames` whose bytes stop after `heldFrames`.
juce::MemoryBlock cutShortTake (juce::AudioFormat& format)
{
    juce::AudioBuffer<float> take (2, claimedFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < claimedFrames; ++i)
            take.setSample (c, i, expected (c, i));
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (take, 0, claimedFrames);
    }
    // Both writers put the sound last: the take is cut inside it.
    const int frameBytes = 4;
    bytes.setSize (bytes.getSize() - (size_t) ((claimedFrames - heldFrames) * frameBytes));
    return bytes;
}

juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned) audio.getNumChannels(), 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return bytes;
}

using Sound = std::shared_ptr<const juce::AudioBuffer<float>>;

struct Loader
{
    const char* name;
    int channels; // the channels the sub-instrument keeps of a stereo take
    std::function<Sound (const juce::File&, const juce::MemoryBlock&)> load;
};

// The sound Pomerill's state brings back when a sample's text holds `bytes`.
Sound pomerillStateSound (const juce::MemoryBlock& bytes)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    juce::AudioBuffer<float> short_ (2, 4800);
    short_.clear();
    const auto good = wavOf (short_);
    if (p.importSample (std::make_unique<juce::MemoryInputStream> (good, true), "take") != 1)
        return {};
    juce::MemoryBlock state;
    p.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* samples = xml != nullptr ? xml->getChildByName ("Samples") : nullptr;
    auto* sample = samples != nullptr ? samples->getChildByName ("Sample") : nullptr;
    if (sample == nullptr)
        return {};
    sample->deleteAllTextElements();
    sample->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock cut;
    juce::AudioProcessor::copyXmlToBinary (*xml, cut);
    PomerillRig other;
    other.processor->setStateInformation (cut.getData(), (int) cut.getSize());
    return other.processor->song.samples.empty() ? nullptr : other.processor->song.samples[0].audio;
}
} // namespace

TEST (CutShortRecordings, EverySoundFileReaderTakesWhatTheTakeHolds)
{
    const std::vector<Loader> loaders {
        { "Choplet", 2,
          [] (const juce::File& f, const juce::MemoryBlock&) {
              brvl_choplet::ChopletAudioProcessor p;
              return p.loadFile (f) ? p.getSample() : nullptr;
          } },
        { "Pomerill import", 2,
          [] (const juce::File&, const juce::MemoryBlock& bytes) -> Sound {
              PomerillRig rig;
              auto& p = *rig.processor;
              if (p.importSample (std::make_unique<juce::MemoryInputStream> (bytes, true), "take") != 1)
                  return nullptr;
              return p.song.samples[0].audio;
          } },
        { "Pomerill state", 2, [] (const juce::File&, const juce::MemoryBlock& bytes) { return pomerillStateSound (bytes); } },
        { "Jaggle", 1,
          [] (const juce::File& f, const juce::MemoryBlock&) -> Sound {
              brvl_jaggle::JaggleAudioProcessor p;
              if (p.loadSample (f).isNotEmpty())
                  return nullptr;
              double rate = 0.0;
              return p.getSample (rate);
          } },
        { "Frostmote", 2,
          [] (const juce::File& f, const juce::MemoryBlock&) {
              brvl_frostmote::FrostmoteAudioProcessor p;
              return p.loadAudioFile (f) ? p.getSample() : nullptr;
          } },
        { "Tugwave", 2,
          [] (const juce::File& f, const juce::MemoryBlock&) -> Sound {
              brvl_tugwave::TugwaveAudioProcessor p;
              if (p.loadAudioFile (juce::URL (f)).isNotEmpty())
                  return nullptr;
              return p.getTrack();
          } },
        { "Grovelet", 2,
          [] (const juce::File& f, const juce::MemoryBlock&) -> Sound {
              brvl_grovelet::GroveletAudioProcessor p;
              p.loadSamples (juce::StringArray (f.getFullPathName()));
              const auto pool = p.getPool();
              return pool->samples.empty() ? nullptr : pool->samples[0].buffer;
          } },
    };

    TemporaryFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff })
    {
        const auto bytes = cutShortTake (*format);
        ASSERT_GT (bytes.getSize(), (size_t) heldFrames * 4);
        const auto file = temp.folder.getChildFile ("take" + format->getFileExtensions()[0]);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        for (const auto& loader : loaders)
        {
            SCOPED_TRACE (juce::String (loader.name) + " " + format->getFormatName());
            const auto sound = loader.load (file, bytes);
            ASSERT_NE (sound, nullptr) << "the take was refused";
            ASSERT_GE (sound->getNumSamples(), heldFrames);
            EXPECT_LE (sound->getNumSamples(), (int) bytes.getSize() / 4);
            ASSERT_EQ (sound->getNumChannels(), loader.channels);
            for (int c = 0; c < loader.channels; ++c)
            {
                for (int i : { 0, 57, 5099, heldFrames - 1 })
                    EXPECT_NEAR (sound->getSample (c, i), expected (c, i), 1.0e-3f) << "channel " << c << " frame " << i;
                EXPECT_EQ (sound->getMagnitude (c, heldFrames, sound->getNumSamples() - heldFrames), 0.0f);
            }
        }
    }
}
