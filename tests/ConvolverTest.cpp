// The convolver: framing latency, the response it convolves with, how it is
// prepared, and files from outside.

#include "ConditionWait.h"
#include "SignalTestSupport.h"
#include "engine/PatchFiles.h"
#include "modules/fx/ConvolverModule.h"

#include <chrono>
#include <thread>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

ConvolverModule& convolverOf (ModuleDriver& d)
{
    auto* c = dynamic_cast<ConvolverModule*> (d.module.get());
    if (c == nullptr)
        throw std::runtime_error ("not a convolver");
    return *c;
}

// Until `condition` holds; false only when the worker has stopped for good.
template <typename Condition>
bool waitFor (Condition condition)
{
    return brimvale::test::waitUntil (condition);
}

// Until the worker has finished a pass begun after this call, so it has seen
// everything done before it.
bool waitForWorkerPass (const ConvolverModule& c)
{
    const int seen = c.getWorkerPasses();
    return brimvale::test::waitUntil ([&c, seen] { return c.getWorkerPasses() >= seen + 2; });
}

std::shared_ptr<juce::AudioBuffer<float>> makeResponse (int channels, int length, float first = 0.0f)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b->setSample (c, i, i == 0 ? first : (float) std::sin (i * 0.3 + c) * std::exp (-i * 0.01));
    return b;
}

std::shared_ptr<juce::MemoryBlock> wavBytes (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto block = std::make_shared<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::MemoryOutputStream (*block, false), sampleRate, (unsigned) buffer.getNumChannels(), 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return block;
}

// Offset of a RIFF chunk's first payload byte.
size_t chunkPayload (const juce::MemoryBlock& b, const char* id)
{
    const auto* bytes = static_cast<const char*> (b.getData());
    for (size_t i = 12; i + 8 <= b.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return i + 8;
    return 0;
}

void putLittleEndian32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

// A response of one sample at full level on both sides: the wet path is the
// input itself, a block late.
void loadUnitResponse (ConvolverModule& convolver)
{
    auto unit = std::make_shared<juce::AudioBuffer<float>> (2, 16);
    unit->clear();
    unit->setSample (0, 0, 1.0f);
    unit->setSample (1, 0, 1.0f);
    convolver.setImpulseResponse (unit, rate, "unit");
}

std::vector<float> runLeft (ModuleDriver& d, int n, const std::function<float (int)>& input)
{
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float x = input (i);
        d.inputs[0] = { x, x };
        d.global();
        y[(size_t) i] = d.outputs[0].left;
    }
    return y;
}
} // namespace

TEST (Convolver, WithoutAResponseTheInputComesBack64SamplesLate)
{
    for (const float mix : { 0.0f, 50.0f, 100.0f })
    {
        ModuleDriver d ("fx.convolver", rate);
        d.set ("mix", mix);
        EXPECT_EQ (d->getLatencySamples(), 64);
        const auto x = sineTone (997.0, rate, 2000, 0.7f);
        const auto y = runLeft (d, 2000, [&] (int i) { return x[(size_t) i]; });
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (y[(size_t) i], 0.0f);
        for (int i = 64; i < 2000; ++i)
            ASSERT_EQ (y[(size_t) i], x[(size_t) i - 64]) << mix << " at " << i;
    }
}

TEST (Convolver, AnImpulseReturnsTheResponseAfterTheReportedLatency)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    d.set ("normalize", 0.0f);
    const auto response = makeResponse (2, 300, 0.8f);
    convolver.setImpulseResponse (response, rate, "test");
    ASSERT_TRUE (waitFor ([&] { return convolver.isReady(); }));

    // The engine swaps to the new response in the background and crossfades:
    // play silence until an impulse gives the whole response back, which it
    // does once the last crossfade is over.
    std::vector<float> y;
    const auto responseIsBack = [&] {
        for (int i = 0; i < 300; ++i)
            if (std::abs (y[(size_t) (64 + i)] - response->getSample (0, i)) >= 1e-4f)
                return false;
        return true;
    };
    const bool matched = waitFor ([&] {
        runLeft (d, 4800, [] (int) { return 0.0f; });
        y = runLeft (d, 512, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        return responseIsBack();
    });
    ASSERT_TRUE (matched);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (y[(size_t) i], 0.0f, 1e-5f);
    // Width 100 keeps the wet image: the left output is the left channel's response.
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR (y[(size_t) (64 + i)], response->getSample (0, i), 1e-4f) << i;
    EXPECT_EQ (convolver.getView()->name, "test");

    // Clearing stops the wet path; once the glide is over the output is
    // exactly the delayed input again.
    convolver.clearImpulseResponse();
    EXPECT_FALSE (convolver.isReady());
    const auto x = sineTone (440.0, rate, 48000, 0.5f);
    y = runLeft (d, 48000, [&] (int i) { return x[(size_t) i]; });
    for (int i = 24000; i < 48000; ++i)
        ASSERT_EQ (y[(size_t) i], x[(size_t) i - 64]) << i;
}

TEST (Convolver, PreparationTrimsFadesReversesAndNormalises)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    const auto response = makeResponse (1, 48000, 0.5f);
    convolver.setImpulseResponse (response, rate, "hall");
    d.set ("length", 1.0f);
    ASSERT_TRUE (waitFor ([&] { return convolver.isReady() && convolver.getView() != nullptr; }));
    ASSERT_TRUE (waitFor ([&] { return std::abs (convolver.getView()->seconds - 0.01) < 1e-9; }));
    EXPECT_EQ (convolver.getView()->channels, 1);
    EXPECT_EQ (convolverCaptionFor (*convolver.getView()), "hall   0.010 s  mono");

    // Reverse on and off: the patch keeps the response as it was loaded.
    d.set ("reverse", 1.0f);
    d.set ("length", 100.0f);
    ASSERT_TRUE (waitFor ([&] { return std::abs (convolver.getView()->seconds - 1.0) < 1e-9; }));
    double savedRate = 0.0;
    EXPECT_EQ (convolver.getEmbeddedSample (&savedRate).get(), response.get());
    EXPECT_EQ (savedRate, rate);
    EXPECT_TRUE (convolver.hasSampleToSave());

    ConvolverModule::View view;
    view.name = "Plate";
    view.seconds = 2.0;
    EXPECT_EQ (convolverCaptionFor (view), "Plate   2.00 s  mono");
    view.seconds = 0.25;
    view.channels = 2;
    EXPECT_EQ (convolverCaptionFor (view), "Plate   0.250 s  stereo");
}

TEST (Convolver, ResponsesFromPatchesAreBounded)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);

    // Unusable: too short, no rate, an absurd rate.
    convolver.setEmbeddedSample (makeResponse (1, 1), rate);
    convolver.setEmbeddedSample (makeResponse (1, 100), 0.0);
    convolver.setEmbeddedSample (makeResponse (1, 100), 1.0e10); // beyond what any file's header can state
    EXPECT_FALSE (convolver.hasSampleToSave());

    // 25 s at 8 kHz keeps 20 s; six channels keep two.
    convolver.setEmbeddedSample (makeResponse (6, 200000), 8000.0);
    double r = 0.0;
    auto kept = convolver.getEmbeddedSample (&r);
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getNumSamples(), 160000);
    EXPECT_EQ (kept->getNumChannels(), 2);
    ASSERT_TRUE (waitFor ([&] { return convolver.getView() != nullptr; }));
    EXPECT_EQ (convolver.getView()->name, "IR kept in the patch");
    EXPECT_EQ (convolver.getErrorText(), "The IR kept in the patch was cut to its first 20 seconds and two channels");

    // One within the bounds is kept whole, and nothing is said.
    convolver.setEmbeddedSample (makeResponse (2, 1000), 8000.0);
    EXPECT_EQ (convolver.getEmbeddedSample (&r)->getNumSamples(), 1000);
    EXPECT_TRUE (convolver.getErrorText().isEmpty());
}

TEST (Convolver, HostileFilesAreRefusedAndTheOldResponseKept)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    const auto good = makeResponse (2, 2000, 0.3f);
    convolver.setImpulseResponse (good, rate, "good");
    ASSERT_TRUE (waitFor ([&] { return convolver.isReady(); }));

    juce::AudioBuffer<float> small (1, 1000);
    small.clear();
    small.setSample (0, 0, 1.0f);
    const auto valid = wavBytes (small, 48000.0);

    auto zeroRate = std::make_shared<juce::MemoryBlock> (*valid);
    putLittleEndian32 (*zeroRate, chunkPayload (*valid, "fmt ") + 4, 0u); // the sample rate
    auto garbage = std::make_shared<juce::MemoryBlock> (4096);
    for (size_t i = 0; i < garbage->getSize(); ++i)
        (*garbage)[i] = (char) (i * 37 + 11);
    auto truncated = std::make_shared<juce::MemoryBlock> (valid->getData(), 30);

    const struct { const char* what; std::shared_ptr<juce::MemoryBlock> bytes; const char* error; } cases[] = {
        { "no sample rate", zeroRate, "Can't read that file" },
        { "garbage", garbage, "Can't read that file" },
        { "truncated header", truncated, "Can't read that file" },
    };
    for (const auto& c : cases)
    {
        convolver.queueFileData (c.bytes, c.what);
        ASSERT_TRUE (waitFor ([&] { return ! convolver.isLoading(); })) << c.what;
        EXPECT_EQ (convolver.getErrorText(), juce::String (c.error)) << c.what;
        EXPECT_EQ (convolver.getEmbeddedSample (nullptr).get(), good.get()) << c.what;
        EXPECT_TRUE (convolver.isReady()) << c.what;
    }

    // Files chosen from disk: a zero-length file (its reading gives no bytes,
    // so it is let go without a word and the error shown stays) and one above
    // 400 MB (sparse, never read).
    const auto folder = juce::File::createTempFile ("convolver-files");
    folder.createDirectory();
    const auto empty = folder.getChildFile ("empty.wav");
    empty.create();
    convolver.handleChosenFile (empty);
    ASSERT_TRUE (waitFor ([&] { return ! convolver.isLoading(); }));
    EXPECT_EQ (convolver.getErrorText(), juce::String ("Can't read that file")) << "the garbage's text stays";
    EXPECT_EQ (convolver.getEmbeddedSample (nullptr).get(), good.get());
    {
        // With no error on show, the empty file leaves none.
        ModuleDriver other ("fx.convolver", rate);
        auto& fresh = convolverOf (other);
        fresh.handleChosenFile (empty);
        ASSERT_TRUE (waitFor ([&] { return ! fresh.isLoading(); }));
        EXPECT_EQ (fresh.getErrorText(), juce::String());
        EXPECT_EQ (fresh.getEmbeddedSample (nullptr), nullptr);
    }

    const auto huge = folder.getChildFile ("huge.wav");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (ConvolverModule::maxFileBytes);
        out.writeByte (0);
    }
    ASSERT_GT (huge.getSize(), ConvolverModule::maxFileBytes);
    convolver.handleChosenFile (huge);
    EXPECT_FALSE (convolver.isLoading());
    EXPECT_EQ (convolver.getErrorText(), "That file is too large");
    EXPECT_EQ (convolver.getEmbeddedSample (nullptr).get(), good.get());
    folder.deleteRecursively();

    // A good file replaces the response and clears the error.
    convolver.queueFileData (valid, "click");
    ASSERT_TRUE (waitFor ([&] { return ! convolver.isLoading(); }));
    EXPECT_TRUE (convolver.getErrorText().isEmpty());
    ASSERT_TRUE (waitFor ([&] { return convolver.getView() != nullptr && convolver.getView()->name == "click"; }));
    EXPECT_EQ (convolver.getEmbeddedSample (nullptr)->getNumSamples(), 1000);
}

TEST (Convolver, AChosenFileIsReadWhenItIsChosen)
{
    // Before the first prepare no worker runs, so nothing decodes the file
    // until it is gone from the disk: the response must come from the bytes
    // read at the choice.
    auto module = createModule (getModuleRegistry(), "fx.convolver");
    auto& convolver = dynamic_cast<ConvolverModule&> (*module);
    juce::AudioBuffer<float> pair (2, 1000);
    pair.clear();
    pair.setSample (0, 0, 1.0f);
    pair.setSample (1, 5, 0.5f);
    const auto folder = juce::File::createTempFile ("convolver-chosen");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Small Room.wav");
    const auto bytes = wavBytes (pair, 44100.0);
    ASSERT_TRUE (file.replaceWithData (bytes->getData(), bytes->getSize()));

    convolver.handleChosenFile (file);
    EXPECT_TRUE (convolver.isLoading());
    ASSERT_TRUE (folder.deleteRecursively());
    module->prepare (rate);
    ASSERT_TRUE (waitFor ([&] { return ! convolver.isLoading(); }));
    EXPECT_EQ (convolver.getErrorText(), juce::String());
    double kept = 0.0;
    const auto response = convolver.getEmbeddedSample (&kept);
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (kept, 44100.0);
    EXPECT_EQ (response->getNumChannels(), 2);
    EXPECT_EQ (response->getNumSamples(), 1000);
    EXPECT_NEAR (response->getSample (0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR (response->getSample (1, 5), 0.5f, 1e-6f);
    ASSERT_TRUE (waitFor ([&] { return convolver.getView() != nullptr; }));
    EXPECT_EQ (convolver.getView()->name, "Small Room");
}

TEST (Convolver, AClearedResponseNeverSoundsAgain)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    for (int round = 0; round < 20; ++round)
    {
        convolver.setImpulseResponse (makeResponse (2, 20000 + round), rate, "r");
        // The clear lands at another point of the worker's preparation each
        // round: every other round once it has switched the response on,
        // the others a little later each time, before or during it.
        if (round % 2 == 1)
            ASSERT_TRUE (waitFor ([&] { return convolver.isReady(); })) << round;
        else
            for (int k = 0; k < round * 50; ++k)
                std::this_thread::yield();
        convolver.clearImpulseResponse();
        // Whatever the worker was doing, it must not switch the response back on.
        ASSERT_TRUE (waitForWorkerPass (convolver));
        ASSERT_FALSE (convolver.isReady()) << round;
        ASSERT_EQ (convolver.getView(), nullptr) << round;
    }
}

// Only a file without a positive rate is refused for its rate; a data chunk
// cut short (a recording that was interrupted) gives the frames it holds.
TEST (Convolver, AnyPositiveRateAndACutShortDataChunkLoad)
{
    juce::AudioBuffer<float> click (1, 1000);
    click.clear();
    click.setSample (0, 0, 1.0f);
    const auto valid = wavBytes (click, 48000.0);
    for (const juce::uint32 fileRate : { 1000u, 5512u, 6000u, 1000000u, 2000000000u })
    {
        SCOPED_TRACE (fileRate);
        juce::MemoryBlock bytes (*valid);
        putLittleEndian32 (bytes, chunkPayload (*valid, "fmt ") + 4, fileRate);
        double r = 0.0;
        juce::String error;
        const auto decoded = ConvolverModule::decodeResponse (bytes, r, error);
        ASSERT_NE (decoded, nullptr) << error;
        EXPECT_EQ (r, (double) fileRate);
        EXPECT_EQ (decoded->getNumSamples(), (int) std::min (1000.0, std::floor (fileRate * 20.0)));
    }
    juce::MemoryBlock cutShort (*valid);
    putLittleEndian32 (cutShort, chunkPayload (*valid, "data") - 4, 0x7ffffff0u); // the data chunk claims 2 GB
    double r = 0.0;
    juce::String error;
    const auto decoded = ConvolverModule::decodeResponse (cutShort, r, error);
    ASSERT_NE (decoded, nullptr) << error;
    EXPECT_EQ (decoded->getNumSamples(), 1000);
    EXPECT_NEAR (decoded->getSample (0, 0), 1.0f, 1e-6f);
}

TEST (Convolver, DecodingKeepsTwoChannelsAndTwentySeconds)
{
    juce::AudioBuffer<float> longFile (3, 8000 * 25);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < longFile.getNumSamples(); ++i)
            longFile.setSample (c, i, (float) ((i + c * 7) % 100) / 200.0f);
    const auto bytes = wavBytes (longFile, 8000.0);
    double r = 0.0;
    juce::String error;
    const auto decoded = ConvolverModule::decodeResponse (*bytes, r, error);
    ASSERT_NE (decoded, nullptr) << error;
    EXPECT_EQ (r, 8000.0);
    EXPECT_EQ (decoded->getNumChannels(), 2);
    EXPECT_EQ (decoded->getNumSamples(), 160000);
    EXPECT_NEAR (decoded->getSample (1, 10), longFile.getSample (1, 10), 1e-5f);
}

// A FLAC stream that restates its stream info while it is decoded (found by
// the fuzzer): the reader took the new, empty rate, and the response came back
// at 0 Hz with 13 million frames. The header's rate holds.
TEST (Convolver, AStreamRestatingItsRateKeepsTheHeadersRate)
{
    static const unsigned char flac[] = {
        0x66, 0x4c, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0xe2, 0x19, 0x69, 0x64, 0x49, 0x11,
        0x48, 0x25, 0xa0, 0x9a, 0x97, 0xcd, 0x69, 0xab, 0x26, 0x2b, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x1f, 0x30, 0x27, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x26, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0x97, 0x97, 0x97, 0x97, 0x97, 0x97, 0x97, 0x97, 0x97,
        0x97, 0x97, 0x97, 0x97, 0x73, 0x68, 0x97, 0x25, 0x45, 0x4c, 0x97, 0x22, 0xa4, 0xb2, 0x78, 0x5d,
        0x53, 0xd5, 0x3a, 0xd5, 0x3a, 0xcd, 0x54, 0x84, 0x72, 0x4a, 0x58, 0xb5, 0x14, 0x53, 0x15, 0x16,
        0x9a, 0xb3,
    };
    const juce::MemoryBlock bytes (flac, sizeof (flac));
    double r = 0.0;
    juce::String error;
    if (const auto decoded = ConvolverModule::decodeResponse (bytes, r, error))
    {
        EXPECT_TRUE (r > 0.0 && r <= ConvolverModule::maxRate) << r;
        EXPECT_LE (decoded->getNumSamples(), (int) std::floor (r * ConvolverModule::maxSeconds));
    }
    else
        EXPECT_TRUE (error.isNotEmpty());
    double embeddedRate = 0.0;
    if (decodeEmbeddedSample (flac, sizeof (flac), embeddedRate) != nullptr)
        EXPECT_TRUE (embeddedRate >= 1000.0 && embeddedRate <= 768000.0) << embeddedRate;
}

// With a unit impulse loaded (Normalize off) the wet path is the input itself,
// so the shaping controls show plainly: Pre-Delay moves the wet impulse by
// its milliseconds, Wet Gain scales it by its decibels, Dry/Wet mixes the
// two, Width sets the side part (an impulse on the left alone), and the
// cuts are two one-pole stages each at c = exp(-2π f / rate).
TEST (Convolver, TheWetPathIsShapedByItsControlsWithAResponseLoaded)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    d.set ("normalize", 0.0f);
    loadUnitResponse (convolver);
    ASSERT_TRUE (waitFor ([&] { return convolver.isReady(); }));
    // Until the engine's crossfade to the response is over, an impulse comes
    // back as less than itself.
    ASSERT_TRUE (waitFor ([&] {
        d.set ("mix", 100.0f);
        runLeft (d, 4800, [] (int) { return 0.0f; });
        const auto y = runLeft (d, 128, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        return std::abs (y[64] - 1.0f) < 1e-4f;
    }));

    const auto impulseLeft = [&d] (int n) {
        for (int i = 0; i < 48000; ++i) // the smoothed controls settle on silence
        {
            d.inputs[0] = {};
            d.global();
        }
        std::vector<StereoFrame> y ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            d.inputs[0] = { i == 0 ? 1.0f : 0.0f, 0.0f };
            d.global();
            y[(size_t) i] = d.outputs[0];
        }
        return y;
    };
    struct Point
    {
        int at;
        float left, right;
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        std::vector<Point> expected; // every other sample is silent
    };
    const float plus6 = (float) std::pow (10.0, 6.0 / 20.0);
    const std::vector<Case> cases = {
        { "defaults", {}, { { 64, 1.0f, 0.0f } } },
        { "Pre-Delay 10 ms", { { "predelay", 10.0f } }, { { 64 + 480, 1.0f, 0.0f } } },
        { "Wet Gain +6 dB", { { "gain", 6.0f } }, { { 64, plus6, 0.0f } } },
        { "Dry/Wet 50 % apart by the pre-delay", { { "mix", 50.0f }, { "predelay", 10.0f } },
          { { 64, 0.5f, 0.0f }, { 64 + 480, 0.5f, 0.0f } } },
        { "Dry/Wet 0 % is the dry input alone", { { "mix", 0.0f }, { "gain", 24.0f }, { "predelay", 10.0f } },
          { { 64, 1.0f, 0.0f } } },
        { "Width 0 %", { { "width", 0.0f } }, { { 64, 0.5f, 0.5f } } },
        { "Width 200 %", { { "width", 200.0f } }, { { 64, 1.5f, -0.5f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "mix", 100.0f }, { "gain", 0.0f }, { "predelay", 0.0f }, { "width", 100.0f } })
            d.set (id, value);
        for (const auto& [id, value] : c.settings)
            d.set (id, value);
        const auto y = impulseLeft (1024);
        for (int i = 0; i < 1024; ++i)
        {
            float left = 0.0f, right = 0.0f;
            for (const auto& p : c.expected)
                if (p.at == i)
                    left = p.left, right = p.right;
            ASSERT_NEAR (y[(size_t) i].left, left, 1e-3f) << i;
            ASSERT_NEAR (y[(size_t) i].right, right, 1e-3f) << i;
        }
    }
    d.set ("mix", 100.0f);
    d.set ("width", 100.0f);

    // The cuts: each stage's gain at f from c = exp(-2π fc / rate).
    const auto stage = [] (double f, double fc, bool high) {
        const double c = std::exp (-juce::MathConstants<double>::twoPi * fc / rate);
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
        const auto low = (1.0 - c) / (1.0 - c * z);
        return std::abs (high ? 1.0 - low : low);
    };
    struct CutCase
    {
        float lowCut, highCut;
        double tone;
    };
    for (const auto c : { CutCase { 1000.0f, 22000.0f, 100.0 }, CutCase { 1000.0f, 22000.0f, 8000.0 },
                          CutCase { 10.0f, 1000.0f, 100.0 }, CutCase { 10.0f, 1000.0f, 8000.0 } })
    {
        d.set ("lowCut", c.lowCut);
        d.set ("highCut", c.highCut);
        const auto x = sineTone (c.tone, rate, 48000, 0.5f);
        const auto y = runLeft (d, 48000, [&] (int i) { return x[(size_t) i]; });
        const double expected = c.lowCut > 12.0f ? std::pow (stage (c.tone, c.lowCut, true), 2.0)
                                                 : std::pow (stage (c.tone, c.highCut, false), 2.0);
        EXPECT_NEAR (toneAmplitude (y, c.tone, rate, 24000) / 0.5, expected, 0.02 * expected + 1e-4)
            << "Low Cut " << c.lowCut << ", High Cut " << c.highCut << ", " << c.tone << " Hz";
    }
}

// An offline render plays the response from its first block, the same on
// every run: what JUCE's loader builds on its own thread is taken in before
// the render starts, not faded in whenever that thread is done.
TEST (Convolver, AnOfflineRenderPlaysTheResponseFromItsFirstBlock)
{
    for (int run = 0; run < 3; ++run)
    {
        ModuleDriver d ("fx.convolver", rate);
        auto& convolver = convolverOf (d);
        d.set ("normalize", 0.0f);
        d.set ("mix", 100.0f);
        loadUnitResponse (convolver);
        ASSERT_EQ (convolver.waitUntilReadyForOfflineRender (brimvale::OfflineReadiness::Clock::now()
                                                             + brimvale::offlineReadinessGuard),
                   juce::String());
        const auto y = runLeft (d, 128, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        EXPECT_NEAR (y[64], 1.0f, 1e-4f) << "run " << run;
    }
}

// Dry/Wet 100 % with a response is the wet signal alone once the glides have
// settled: no trace of the dry input is left under it, not even at -90 dB.
TEST (Convolver, FullWetLeavesNoDryUnderTheResponse)
{
    ModuleDriver d ("fx.convolver", rate);
    auto& convolver = convolverOf (d);
    d.set ("normalize", 0.0f);
    d.set ("predelay", 10.0f); // the wet impulse lands 480 samples after the dry one
    loadUnitResponse (convolver);
    ASSERT_TRUE (waitFor ([&] { return convolver.isReady(); }));
    ASSERT_TRUE (waitFor ([&] {
        runLeft (d, 4 * 48000, [] (int) { return 0.0f; });
        const auto y = runLeft (d, 1024, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        return std::abs (y[64 + 480] - 1.0f) < 1e-4f;
    }));
    runLeft (d, 4 * 48000, [] (int) { return 0.0f; });
    const auto y = runLeft (d, 1024, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
    EXPECT_NEAR (y[64 + 480], 1.0f, 1e-4f);
    EXPECT_LT (std::abs (y[64]), 1.0e-6f) << "the dry impulse is still heard";
}
