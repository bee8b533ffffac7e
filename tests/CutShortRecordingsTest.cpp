// A recording cut short, as a recorder or a host that crashed leaves it: a
// WAV or AIFF whose header still claims the whole take while its sound data
// stops early. Every sub-instrument that reads sound files takes the frames
// the file holds, as a sound file reader does, and none calls it damaged.
// (The file's length bounds the frames read, its header bytes counted in: a
// few silent frames may follow the last one held, never the claimed rest.)

#include "PomerillTestRig.h"
#include "TestSupport.h"
#include "hosted/bayrhythm/engine/SampleData.h"
#include "hosted/choplet/ChopletProcessor.h"
#include "engine/SampleArchive.h"
#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12Processor.h"
#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/grovelet/GroveletProcessor.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/tugwave/TugwaveProcessor.h"
#include "modules/spectral/SampleFileLoading.h"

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
    int trimmed = 0; // frames of silence the loader trims from the start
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
        // Its lane sample begins at the first sound: the take's first frame is 0.
        { "Bayrhythm", 2,
          [] (const juce::File& f, const juce::MemoryBlock&) -> Sound {
              const auto sample = brvl_bayrhythm::loadSampleFile (f);
              if (sample == nullptr)
                  return nullptr;
              return std::make_shared<juce::AudioBuffer<float>> (brvl_bayrhythm::SampleData::toAudioBuffer (*sample));
          },
          1 },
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
            const int held = heldFrames - loader.trimmed;
            ASSERT_GE (sound->getNumSamples(), held);
            EXPECT_LE (sound->getNumSamples(), (int) bytes.getSize() / 4);
            ASSERT_EQ (sound->getNumChannels(), loader.channels);
            for (int c = 0; c < loader.channels; ++c)
            {
                for (int i : { 0, 57, 5099, held - 1 })
                    EXPECT_NEAR (sound->getSample (c, i), expected (c, i + loader.trimmed), 1.0e-3f)
                        << "channel " << c << " frame " << i;
                EXPECT_EQ (sound->getMagnitude (c, held, sound->getNumSamples() - held), 0.0f);
            }
        }
    }
}

// The loaders that make cycles of a take (a Quillon slot, a Lumaro
// wavetable) take the whole cycles it holds, not the refusal of a damaged
// file.
TEST (CutShortRecordings, LoadersThatCutATakeIntoCyclesReadWhatItHolds)
{
    juce::WavAudioFormat wav;
    const auto bytes = cutShortTake (wav);
    ASSERT_FALSE (bytes.isEmpty());

    brvl_quillon::QuillonAudioProcessor quillon;
    quillon.prepareToPlay (48000.0, 32);
    juce::String error;
    ASSERT_TRUE (quillon.loadSlotFromMemory (bytes, "take.wav", 2000, 1, &error)) << error;
    EXPECT_EQ (quillon.getSlotNumFrames (1), heldFrames / 2000);

    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    std::string why;
    EXPECT_TRUE (creator.buildFromAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), 0, 0, &why))
        << why;
    EXPECT_GT (sink.frameCount, 0);
}

namespace
{
// A mono 16-bit take of 2048 frames, then a chunk of `id` whose header
// claims 1000 bytes of which 10 are there: a trailing chunk cut by an
// interrupted copy, or (before the sound) a lying one.
constexpr int waveFrames = 2048;
float waveShape (int i) { return 0.1f + 0.4f * (float) (i % 100) / 100.0f; }

juce::MemoryBlock waveWithCutChunk (const char* id, bool beforeTheSound)
{
    juce::AudioBuffer<float> take (1, waveFrames);
    for (int i = 0; i < waveFrames; ++i)
        take.setSample (0, i, waveShape (i));
    juce::MemoryBlock plain;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (plain, false), 48000.0, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (take, 0, waveFrames);
    }
    juce::MemoryBlock chunk (id, 4);
    const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1000);
    chunk.append (&claimed, 4);
    chunk.append ("0123456789", 10);
    const size_t soundAt = beforeTheSound ? 36 : plain.getSize(); // after "fmt ", or at the end
    juce::MemoryBlock bytes (plain.getData(), soundAt);
    bytes.append (chunk.getData(), chunk.getSize());
    bytes.append (static_cast<const char*> (plain.getData()) + soundAt, plain.getSize() - soundAt);
    const juce::uint32 riff = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 8);
    bytes.copyFrom (&riff, 4, 4);
    return bytes;
}

struct WaveLoad
{
    std::vector<float> samples; // empty: refused
    juce::String told;
};
} // namespace

// A take whose trailing chunk (metadata after the sound) was cut gives all its
// frames and says it was cut short; one whose lying chunk comes before the
// sound has nothing readable and is refused, as before.
TEST (CutShortRecordings, AWavWhoseTrailingChunkWasCutGivesItsSoundAndSaysSo)
{
    const struct
    {
        const char* name;
        float peak; // the loader scales the sound to this peak (0: as it is)
        std::function<WaveLoad (const juce::File&)> load;
    } loaders[] = {
        { "the shared decoder", 0.0f,
          [] (const juce::File& f) {
              WaveLoad r;
              const auto decoded = brimvale::decodeSampleFile (f, brimvale::SampleDecodeLimits());
              if (decoded.buffer != nullptr)
                  r.samples.assign (decoded.buffer->getReadPointer (0),
                                    decoded.buffer->getReadPointer (0) + decoded.buffer->getNumSamples());
              r.told = decoded.buffer != nullptr ? decoded.notes.joinIntoString (" ") : decoded.error;
              return r;
          } },
        { "Gullwind", 0.98f,
          [] (const juce::File& f) {
              WaveLoad r;
              if (auto sample = brvl_gullwind::gwnd::loadSampleFile (f, 60.0, r.told))
                  r.samples = sample->samples;
              return r;
          } },
        { "Glint12", 1.0f,
          [] (const juce::File& f) {
              WaveLoad r;
              brvl_glint12::Glint12SynthAudioProcessor p;
              juce::String note;
              r.told = brvl_glint12::loadGlint12SingleCycleWave (p, 2, f, waveFrames, &note);
              if (r.told.isEmpty())
              {
                  r.samples = p.getUserWave (2);
                  r.told = note;
              }
              return r;
          } },
    };

    TemporaryFolder temp;
    for (const char* id : { "LIST", "bext", "id3 " })
    {
        const auto cut = temp.folder.getChildFile (juce::String ("cut-") + id + ".wav");
        const auto lying = temp.folder.getChildFile (juce::String ("lying-") + id + ".wav");
        ASSERT_TRUE (cut.replaceWithData (waveWithCutChunk (id, false).getData(), waveWithCutChunk (id, false).getSize()));
        ASSERT_TRUE (lying.replaceWithData (waveWithCutChunk (id, true).getData(), waveWithCutChunk (id, true).getSize()));
        for (const auto& loader : loaders)
        {
            SCOPED_TRACE (juce::String (loader.name) + ", a cut " + id + " chunk");
            const auto read = loader.load (cut);
            ASSERT_EQ ((int) read.samples.size(), waveFrames) << read.told;
            const float scale = loader.peak > 0.0f ? loader.peak / waveShape (99) : 1.0f;
            for (int i : { 0, 1, 99, 1000, waveFrames - 1 })
                EXPECT_NEAR (read.samples[(size_t) i], scale * waveShape (i), 1.0e-3f) << "frame " << i;
            EXPECT_EQ (read.told, juce::String (waveCutShortMessage));

            const auto refused = loader.load (lying);
            EXPECT_TRUE (refused.samples.empty()) << "a lying chunk before the sound";
            EXPECT_TRUE (refused.told.isNotEmpty());
        }
    }
}
