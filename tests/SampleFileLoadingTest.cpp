// The shared sample loader: what a file becomes, how long it may be, and that
// hostile files change nothing but say why.

#include "ModuleTestSupport.h"
#include "TestSupport.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"
#include "hosted/choplet/ChopletProcessor.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
class SampleHolder : public SynthModule
{
public:
    double getMaxLoadSeconds() const override { return limitSeconds; }
    double limitSeconds = 240.0;
};

juce::MemoryBlock encode (juce::AudioFormat& format, int channels, int frames, double rate, int bits = 16)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return block;
    juce::AudioBuffer<float> b (channels, juce::jmax (frames, 1));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.1f * (float) (c + 1) + 0.001f * (float) (i % 100));
    writer->writeFromAudioSampleBuffer (b, 0, frames);
    writer.reset();
    return block;
}

DecodedSample decode (const juce::MemoryBlock& data, SampleDecodeLimits limits = {})
{
    return decodeSample (std::make_unique<juce::MemoryInputStream> (data, true), limits);
}

void putLe32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

size_t findChunk (const juce::MemoryBlock& b, const char* id)
{
    for (size_t i = 12; i + 4 <= b.getSize(); ++i)
        if (std::memcmp ((const char*) b.getData() + i, id, 4) == 0)
            return i;
    return 0;
}
} // namespace

TEST (SampleFileLoading, ChannelsRateAndLengthFollowTheFile)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    struct Case
    {
        juce::AudioFormat* format;
        int channels, frames;
        double rate;
        int expectChannels, expectFrames;
    };
    const Case cases[] = {
        { &wav, 1, 1000, 44100.0, 1, 1000 },   { &wav, 2, 1000, 48000.0, 2, 1000 },
        { &wav, 6, 500, 48000.0, 2, 500 },     { &wav, 128, 300, 48000.0, 2, 300 }, // a recorder's 128 tracks
        { &wav, 2, 0, 22050.0, 2, 1 }, // empty: one silent sample
        { &flac, 2, 700, 96000.0, 2, 700 },    { &aiff, 1, 300, 32000.0, 1, 300 },
    };
    for (const auto& c : cases)
    {
        auto result = decode (encode (*c.format, c.channels, c.frames, c.rate));
        ASSERT_NE (result.buffer, nullptr) << c.format->getFormatName() << " " << c.channels << " " << result.error;
        EXPECT_EQ (result.buffer->getNumChannels(), c.expectChannels);
        EXPECT_EQ (result.buffer->getNumSamples(), c.expectFrames);
        EXPECT_DOUBLE_EQ (result.sampleRate, c.rate);
        EXPECT_EQ (result.heldNoSamples, c.frames == 0); // so a caller can keep what it had
        if (c.frames > 0)
        {
            EXPECT_NEAR (result.buffer->getSample (0, 5), 0.105f, 1e-3f);
            if (c.expectChannels == 2)
                EXPECT_NEAR (result.buffer->getSample (1, 5), 0.205f, 1e-3f); // the file's second channel
        }
        else
            EXPECT_EQ (result.buffer->getSample (0, 0), 0.0f);
    }
}

TEST (SampleFileLoading, AnyRateAHeaderStatesIsKept)
{
    // The loader never resamples and refuses no rate a header can state; a
    // rate that is not a positive number is refused with a reason.
    juce::WavAudioFormat wav;
    const auto at48k = encode (wav, 1, 400, 48000.0);
    const auto fmt = findChunk (at48k, "fmt ");
    ASSERT_GT (fmt, 0u);
    struct Case
    {
        juce::uint32 statedRate;
        bool reads;
        int frames; // 400 held, at most 240 seconds of them
    };
    const Case cases[] = {
        { 1, true, 240 },           { 500, true, 400 },        { 999, true, 400 },
        { 768001, true, 400 },      { 2000000, true, 400 },    { 0x7fffffffu, true, 400 },
        { 0, false, 0 },            { 0xffffffffu, false, 0 }, // the WAV reader reads this one as -1
    };
    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.statedRate).toStdString());
        auto data = at48k;
        putLe32 (data, fmt + 12, c.statedRate);
        const auto file = temp.folder.getChildFile ("rate" + juce::String (c.statedRate) + ".wav");
        file.replaceWithData (data.getData(), data.getSize());
        SampleHolder module;
        const auto error = loadSampleFile (module, file);
        double rate = 0.0;
        const auto sample = module.getEmbeddedSample (&rate);
        if (! c.reads)
        {
            EXPECT_FALSE (error.isEmpty()); // a plain sentence, nothing loaded
            EXPECT_EQ (sample, nullptr);
            continue;
        }
        EXPECT_TRUE (error.isEmpty()) << error;
        ASSERT_NE (sample, nullptr);
        EXPECT_DOUBLE_EQ (rate, (double) c.statedRate);
        EXPECT_EQ (sample->getNumSamples(), c.frames);
        EXPECT_NEAR (sample->getSample (0, 5), 0.105f, 1e-3f);
    }
}

TEST (SampleFileLoading, LengthIsCutToTheModuleLimit)
{
    juce::WavAudioFormat wav;
    const auto data = encode (wav, 1, 48000, 48000.0);
    SampleDecodeLimits limits;
    limits.maxSeconds = 0.25;
    auto result = decode (data, limits);
    ASSERT_NE (result.buffer, nullptr);
    EXPECT_EQ (result.buffer->getNumSamples(), 12000);

    limits.maxSeconds = 10.0;
    limits.maxBufferBytes = 1000; // 48000 floats do not fit
    result = decode (data, limits);
    EXPECT_EQ (result.buffer, nullptr);
    EXPECT_TRUE (result.error.isNotEmpty());
}

// A recording cut off mid-way (its header still claims the whole of it)
// loads the frames it holds; a header that claims gigabytes never gets a
// buffer of that size.
TEST (SampleFileLoading, ARecordingCutShortGivesTheSoundItHolds)
{
    juce::WavAudioFormat wav;
    const auto whole = encode (wav, 2, 4000, 48000.0);
    const auto dataAt = findChunk (whole, "data");
    ASSERT_GT (dataAt, 0u);
    juce::MemoryBlock cut (whole.getData(), dataAt + 8 + 1000 * 4); // 1000 of its 4000 frames
    auto claims = cut;
    putLe32 (claims, dataAt + 4, 0x7fffffffu);

    TemporaryFolder temp;
    SampleHolder module;
    for (const auto* bytes : { &cut, &claims })
    {
        const auto file = temp.folder.getChildFile (bytes == &cut ? "cut.wav" : "claims.wav");
        ASSERT_TRUE (file.replaceWithData (bytes->getData(), bytes->getSize()));
        EXPECT_EQ (loadSampleFile (module, file), juce::String());
        const auto sample = module.getEmbeddedSample (nullptr);
        ASSERT_NE (sample, nullptr);
        EXPECT_GE (sample->getNumSamples(), 1000);
        EXPECT_LE (sample->getNumSamples(), (int) bytes->getSize() / 4); // two 16-bit channels a frame
        EXPECT_NEAR (sample->getSample (0, 905), 0.105f, 1e-3f);
        EXPECT_NEAR (sample->getSample (1, 905), 0.205f, 1e-3f);
        module.setEmbeddedSample (nullptr, 48000.0);
    }
}

// A recording of hours (a 2.3 GB file, six and a half hours of 48 kHz mono)
// loads its first 240 seconds: the module's limit cuts it, not its size.
TEST (SampleFileLoading, AFileOfHoursGivesItsFirstSecondsUpToTheLimit)
{
    juce::WavAudioFormat wav;
    auto head = encode (wav, 1, 2000, 48000.0);
    const auto dataAt = findChunk (head, "data");
    ASSERT_GT (dataAt, 0u);
    const juce::uint32 dataBytes = 2300000000u; // even: whole 16-bit frames
    putLe32 (head, dataAt + 4, dataBytes);
    putLe32 (head, 4, (juce::uint32) (dataAt + 8 - 8) + dataBytes);

    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("hours.wav");
    ASSERT_TRUE (file.replaceWithData (head.getData(), head.getSize()));
    {
        // The rest of the recording: silence, held sparsely on disk.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition ((juce::int64) dataAt + 8 + dataBytes - 1));
        out.writeByte (0);
    }
    ASSERT_GT (file.getSize(), (juce::int64) 2 << 30);

    SampleHolder module;
    module.limitSeconds = 240.0;
    EXPECT_EQ (loadSampleFile (module, file), juce::String());
    double rate = 0.0;
    const auto sample = module.getEmbeddedSample (&rate);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), 11520000);
    EXPECT_EQ (sample->getNumChannels(), 1);
    EXPECT_DOUBLE_EQ (rate, 48000.0);
    EXPECT_NEAR (sample->getSample (0, 5), 0.105f, 1e-3f);
    EXPECT_EQ (sample->getSample (0, 5000), 0.0f);
}

TEST (SampleFileLoading, HostileFilesKeepTheOldSampleAndSayWhy)
{
    juce::WavAudioFormat wav;
    const auto good = encode (wav, 2, 400, 48000.0);

    auto hugeHeader = good; // data chunk claims 2^31 - 1 bytes
    if (auto at = findChunk (hugeHeader, "data"))
        putLe32 (hugeHeader, at + 4, 0x7fffffffu);
    auto wildRate = good; // fmt chunk's rate field
    if (auto at = findChunk (wildRate, "fmt "))
        putLe32 (wildRate, at + 12, 0xffffffffu);
    auto noChannels = good;
    if (auto at = findChunk (noChannels, "fmt "))
        noChannels[at + 10] = noChannels[at + 11] = 0;
    // 65535 channels: a frame wider than the WAV reader's read block, which
    // it would never get past.
    auto wideFrames = encode (wav, 2, 40000, 48000.0);
    if (auto at = findChunk (wideFrames, "fmt "))
        wideFrames[at + 10] = wideFrames[at + 11] = (char) 0xff;
    // An AIFF whose frame is under a byte (one channel of 4 bits) and whose
    // sound chunk is gone: the reader would divide by a frame size of zero.
    juce::AiffAudioFormat aiff;
    auto subByteFrames = encode (aiff, 1, 400, 48000.0);
    if (auto at = findChunk (subByteFrames, "COMM"))
        subByteFrames[at + 15] = 4; // bits per sample, big-endian
    if (auto at = findChunk (subByteFrames, "SSND"))
        std::memcpy ((char*) subByteFrames.getData() + at, "XXXX", 4);
    juce::MemoryBlock truncated (good.getData(), 60);
    const juce::String textString = "this is not a sound\n";
    juce::MemoryBlock text (textString.toRawUTF8(), textString.getNumBytesAsUTF8());
    juce::MemoryBlock riffOnly ("RIFF\xff\xff\xff\x7fWAVE", 12);
    juce::MemoryBlock empty;

    struct Case
    {
        const char* name;
        const juce::MemoryBlock* data;
    };
    const Case cases[] = { { "huge data chunk", &hugeHeader }, { "wild rate", &wildRate }, { "no channels", &noChannels },
                           { "65535 channels", &wideFrames }, { "4-bit mono AIFF frames", &subByteFrames },
                           { "text", &text }, { "bare RIFF", &riffOnly }, { "empty", &empty } };

    TemporaryFolder temp;
    SampleHolder module;
    const auto goodFile = temp.folder.getChildFile ("good.wav");
    goodFile.replaceWithData (good.getData(), good.getSize());
    ASSERT_TRUE (loadSampleFile (module, goodFile).isEmpty());
    const auto original = module.getEmbeddedSample (nullptr);
    ASSERT_NE (original, nullptr);
    const int version = module.sampleVersion.load();

    for (const auto& c : cases)
    {
        auto file = temp.folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".wav");
        file.replaceWithData (c.data->getData(), c.data->getSize());
        const auto error = loadSampleFile (module, file);
        if (error.isEmpty())
        {
            // Only a file that still decodes to something sane may load.
            const auto now = module.getEmbeddedSample (nullptr);
            ASSERT_NE (now, nullptr) << c.name;
            EXPECT_LE (now->getNumSamples(), (int) c.data->getSize() / 4) << c.name; // no more than its bytes hold
            module.setEmbeddedSample (original, 48000.0);
            continue;
        }
        EXPECT_EQ (module.getEmbeddedSample (nullptr), original) << c.name;
    }
    // The plainly broken ones are refused with a reason.
    for (auto* data : { &text, &riffOnly, &empty, &wildRate, &wideFrames, &subByteFrames })
    {
        auto r = decode (*data);
        EXPECT_EQ (r.buffer, nullptr);
        EXPECT_TRUE (r.error.isNotEmpty());
    }
    // A data chunk that claims gigabytes over a few bytes is a recording cut
    // short: what its bytes hold, never a buffer of the claim.
    {
        auto r = decode (hugeHeader);
        ASSERT_NE (r.buffer, nullptr);
        EXPECT_LE (r.buffer->getNumSamples(), (int) hugeHeader.getSize() / 2);
    }
    EXPECT_FALSE (loadSampleFile (module, temp.folder.getChildFile ("missing.wav")).isEmpty());
    EXPECT_FALSE (loadSampleFile (module, temp.folder).isEmpty()); // a directory
    EXPECT_GE (module.sampleVersion.load(), version);
    EXPECT_EQ (module.getEmbeddedSample (nullptr), original);
}

TEST (SampleFileLoading, ContentDecidesTheFormat)
{
    juce::FlacAudioFormat flac;
    const auto data = encode (flac, 1, 256, 44100.0);
    TemporaryFolder temp;
    auto file = temp.folder.getChildFile ("actually-flac.wav");
    file.replaceWithData (data.getData(), data.getSize());
    SampleHolder module;
    EXPECT_TRUE (loadSampleFile (module, file).isEmpty());
    double rate = 0.0;
    auto sample = module.getEmbeddedSample (&rate);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), 256);
    EXPECT_DOUBLE_EQ (rate, 44100.0);
}

// JUCE's WAV reader allocates a metadata chunk at the size the chunk states,
// before reading it: a few forged bytes could ask for gigabytes.
TEST (SampleFileLoading, AMetadataChunkLargerThanTheFileIsRefused)
{
    juce::WavAudioFormat wav;
    const auto good = encode (wav, 1, 300, 44100.0);
    const auto dataAt = findChunk (good, "data");
    ASSERT_GT (dataAt, 0u);
    const auto withChunk = [&] (juce::uint32 statedSize, int bodyBytes) {
        juce::MemoryBlock b (good.getData(), dataAt);
        b.append ("bext", 4);
        juce::MemoryBlock size (4, true);
        putLe32 (size, 0, statedSize);
        b.append (size.getData(), 4);
        juce::MemoryBlock body ((size_t) bodyBytes, true);
        b.append (body.getData(), body.getSize());
        b.append ((const char*) good.getData() + dataAt, good.getSize() - dataAt);
        putLe32 (b, 4, (juce::uint32) b.getSize() - 8);
        return b;
    };
    auto cutSound = good; // a recording cut short: its data chunk claims more than is there
    cutSound.setSize (good.getSize() - 100);

    struct Case { const char* name; juce::MemoryBlock bytes; bool fits; };
    const Case cases[] = {
        { "plain file", good, true },
        { "honest metadata chunk", withChunk (64, 64), true },
        { "metadata chunk claiming 2.4 GB", withChunk (0x90000000u, 64), false },
        { "metadata chunk one byte too long", withChunk (65 + (juce::uint32) (good.getSize() - dataAt), 64), false },
        { "cut-off sound", cutSound, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (readableWaveBytes (c.bytes.getData(), c.bytes.getSize()) == c.bytes.getSize(), c.fits);
        const auto r = decode (c.bytes);
        EXPECT_EQ (r.buffer != nullptr, c.fits) << r.error;
        if (! c.fits)
            EXPECT_TRUE (r.error.contains ("damaged"));
        double rate = 0.0;
        EXPECT_EQ (decodeEmbeddedSample (c.bytes.getData(), c.bytes.getSize(), rate) != nullptr, c.fits);
    }
}

// A loader that asks for every channel gets the first 64 of a wider file, and
// the file's other channels are told, not dropped in silence.
TEST (SampleFileLoading, ChannelsPastTheBoundAreToldAndTheRestKept)
{
    const auto wide = [] (int channels) {
        std::vector<std::vector<juce::int16>> data ((size_t) channels, std::vector<juce::int16> (50));
        std::vector<const void*> pointers;
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < 50; ++i)
                data[(size_t) c][(size_t) i] = (juce::int16) (c * 100 + i);
            pointers.push_back (data[(size_t) c].data());
        }
        return writeWavBytes (pointers, 50, 16, false, 44100);
    };
    const struct
    {
        int fileChannels, asked, kept;
        const char* told;
    } cases[] = {
        { 70, kMaxSoundFileChannels, 64, "The file has 70 channels; its first 64 were read and the other 6 left out." },
        { 64, kMaxSoundFileChannels, 64, "" },
        { 70, 2, 2, "" }, // the loader's own choice of channels is no cut
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileChannels) + " channels, " + juce::String (c.asked) + " asked");
        ::StateNoteScope scope;
        const auto r = decode (wide (c.fileChannels), machineBoundSampleLimits (c.asked));
        ASSERT_NE (r.buffer, nullptr) << r.error;
        ASSERT_EQ (r.buffer->getNumChannels(), c.kept);
        EXPECT_EQ (r.buffer->getNumSamples(), 50);
        EXPECT_FLOAT_EQ (r.buffer->getSample (c.kept - 1, 7), (float) ((c.kept - 1) * 100 + 7) / 32768.0f);
        EXPECT_EQ (r.notes.joinIntoString (" "), c.told);
        EXPECT_EQ (scope.getNotes().size(), juce::String (c.told).isEmpty() ? 0 : 1) << "the load report hears of it too";
    }

    // Choplet, which takes every channel, shows it.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("wide.wav");
    const auto bytes = wide (70);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    brvl_choplet::ChopletAudioProcessor choplet;
    juce::StringArray shown;
    choplet.showMessage = [&shown] (const juce::String&, const juce::String& text) { shown.add (text); };
    ASSERT_TRUE (choplet.loadFile (file));
    EXPECT_EQ (choplet.getSample()->getNumChannels(), 64);
    EXPECT_EQ (shown, juce::StringArray (cases[0].told));
}
