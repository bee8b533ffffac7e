// Recordings made into Lumaro wavetables: the audio file source's frames,
// the four import builders, saving the audio inside the document, and
// hostile recordings, files and documents.

#include "LumaroWavetableSupport.h"
#include "TestSupport.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>

using namespace brvl_lumaro;
using namespace brvl_lumaro::test;
using json = nlohmann::json;

namespace
{
constexpr double kTwoPi = 2.0 * 3.141592653589793;

// Fading out slowly, so that a period is nearer its neighbour than a
// multiple of it is.
std::vector<float> sine (int count, double period, float level = 0.8f, int silentLead = 0, double fadeLength = 0.0,
                         double phase = 0.0)
{
    std::vector<float> out ((size_t) count, 0.0f);
    for (int i = silentLead; i < count; ++i)
    {
        const double fade = fadeLength > 0.0 ? 1.0 - (i - silentLead) / fadeLength : 1.0;
        out[(size_t) i] = (float) (level * fade * std::sin (kTwoPi * (i - silentLead) / period + phase));
    }
    return out;
}

// What the creator makes of one cycle: DC removed, scaled to span 2.
std::vector<float> asRendered (std::vector<float> cycle)
{
    double sum = 0.0;
    for (float s : cycle)
        sum += s;
    float lo = 0.0f, hi = 0.0f;
    for (auto& s : cycle)
    {
        s -= (float) (sum / (double) cycle.size());
        lo = std::min (lo, s);
        hi = std::max (hi, s);
    }
    for (auto& s : cycle)
        s *= 2.0f / (hi - lo);
    return cycle;
}

FileSource* fileSourceOf (const WavetableCreator& creator)
{
    if (creator.numGroups() != 1 || creator.group (0)->numComponents() != 1)
        return nullptr;
    auto* c = creator.group (0)->component (0);
    return c->componentType() == 2 ? static_cast<FileSource*> (c) : nullptr;
}

juce::MemoryBlock wavBytes (const std::vector<float>& samples, double rate, int bits = 24)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, 1, bits, {}, 0));
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    writer.reset();
    return block;
}

size_t findChunk (const juce::MemoryBlock& b, const char* id)
{
    for (size_t i = 12; i + 4 <= b.getSize(); ++i)
        if (std::memcmp ((const char*) b.getData() + i, id, 4) == 0)
            return i;
    return 0;
}

void putLe32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

// A creator holding a table of its own, to see that refusals keep it.
struct KeptTable
{
    KeptTable()
    {
        creator.init();
        creator.setName ("Kept");
        json_text = creator.stateToJson().dump();
        frames = sink;
    }
    bool unchanged() const { return creator.stateToJson().dump() == json_text && sameFrames (sink, frames); }

    MemoryFrameSink sink;
    WavetableCreator creator { &sink };
    std::string json_text;
    MemoryFrameSink frames;
};
} // namespace

TEST (LumaroWavetableImport, WindowSplicedImportFindsWholeCycleTables)
{
    // 64 cycles of 256 samples, the layout of a classic wavetable file.
    const auto table = sine (16384, 256.0);
    struct Case
    {
        int fadeStyle, lastPosition;
    };
    for (const Case c : { Case { 0, 256 }, Case { 1, 252 } })
    {
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        ASSERT_TRUE (creator.buildFromAudio (table.data(), (int) table.size(), 44100, 1, c.fadeStyle));
        auto* source = fileSourceOf (creator);
        ASSERT_NE (source, nullptr);
        EXPECT_EQ (source->getWindowSize(), 256.0);
        ASSERT_EQ (source->numKeyframes(), 2);
        EXPECT_EQ (source->getFileKeyframe (0)->position, 0);
        EXPECT_EQ (source->getFileKeyframe (0)->start_position, 0.0);
        EXPECT_EQ (source->getFileKeyframe (1)->position, c.lastPosition);
        EXPECT_EQ (source->getFileKeyframe (1)->start_position, 16128.0);
        EXPECT_EQ (sink.frameCount, c.lastPosition + 1);
        EXPECT_TRUE (allFinite (sink));
        EXPECT_TRUE (creator.fullNormalize());
        // Frame 0 is the first cycle resampled to 2048; the looped window
        // of fade style 0 is turned by half a window plus half a frame.
        const int turn = c.fadeStyle == 0 ? 256 / 2 + kWaveFrameSize / 2 : 0;
        for (int i = 0; i < kWaveFrameSize; i += 37)
            EXPECT_NEAR (sink.frames[0][(size_t) ((i + turn) % kWaveFrameSize)],
                         (float) std::sin (kTwoPi * i / kWaveFrameSize), 0.01f)
                << c.fadeStyle << " " << i;
    }

    // Anything else keeps the default window of 2048 samples.
    const auto other = sine (16384, 300.0);
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    ASSERT_TRUE (creator.buildFromAudio (other.data(), (int) other.size(), 44100, 1, 0));
    EXPECT_EQ (fileSourceOf (creator)->getWindowSize(), 2048.0);
    EXPECT_EQ (fileSourceOf (creator)->getFileKeyframe (1)->start_position, 16384.0 - 2048.0);
}

TEST (LumaroWavetableImport, PitchedImportsDetectThePeriodAndTrimSilence)
{
    // A 500-sample period after 1000 exact zeros.
    const auto tone = sine (20000, 500.0, 0.8f, 1000, 40000.0, 1.0);
    for (int style : { 2, 3, 4 })
    {
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        ASSERT_TRUE (creator.buildFromAudio (tone.data(), (int) tone.size(), 48000, style, 2));
        auto* source = fileSourceOf (creator);
        ASSERT_NE (source, nullptr);
        EXPECT_EQ (source->getSampleBuffer().size, 19000) << style;
        EXPECT_NEAR (source->getWindowSize(), 500.0, 0.15) << style;
        EXPECT_EQ (source->getFadeStyle(), FileSource::kWaveBlend);
        EXPECT_EQ (source->getPhaseStyle(), style == 4 ? FileSource::kNone : FileSource::kVocode);
        EXPECT_EQ (source->getFileKeyframe (1)->position, 256);
        EXPECT_EQ (source->getFileKeyframe (1)->start_position, 19000.0 - 4096.0);
        EXPECT_EQ (sink.frameCount, 257);
        EXPECT_TRUE (allFinite (sink));
    }
    // The window-spliced import keeps the file as it is.
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    ASSERT_TRUE (creator.buildFromAudio (tone.data(), (int) tone.size(), 48000, 1, 3));
    EXPECT_EQ (fileSourceOf (creator)->getSampleBuffer().size, 20000);
    EXPECT_EQ (WavetableCreator::firstSoundingSample (tone.data(), 20000), 1000);
    const std::vector<float> zeros (50, 0.0f);
    EXPECT_EQ (WavetableCreator::firstSoundingSample (zeros.data(), 50), 0);

    // A short pitch-spliced import starts its last window before the audio.
    const auto brief = sine (3000, 400.0, 0.8f, 0, 0.0, 1.0);
    ASSERT_TRUE (creator.buildFromAudio (brief.data(), 3000, 44100, 4, 0));
    EXPECT_EQ (fileSourceOf (creator)->getFileKeyframe (1)->start_position, -1096.0);
    EXPECT_TRUE (allFinite (sink));

    // The shorter analysis looks for periods up to 20 ms only: at 48 kHz a
    // 1500-sample period (32 Hz) is found with the 2048-sample limit, while
    // the 20 ms one (960 samples) settles on a shorter window.
    const auto low = sine (20000, 1500.0, 0.8f, 0, 80000.0, 1.0);
    ASSERT_TRUE (creator.buildFromAudio (low.data(), (int) low.size(), 48000, 2, 0));
    EXPECT_NEAR (fileSourceOf (creator)->getWindowSize(), 1500.0, 0.15);
    ASSERT_TRUE (creator.buildFromAudio (low.data(), (int) low.size(), 48000, 3, 0));
    EXPECT_LE (fileSourceOf (creator)->getWindowSize(), 961.0);

    // A random-phase import moves the new source on to its next seed.
    rozoz::RandomGenerator::resetSeedCounter (4242);
    const int initialSeed = FileSource().getRandomSeed();
    rozoz::RandomGenerator::resetSeedCounter (4242);
    ASSERT_TRUE (creator.buildFromAudio (tone.data(), (int) tone.size(), 48000, 2, 0));
    EXPECT_EQ (fileSourceOf (creator)->getRandomSeed(), initialSeed + 1);
}

// The fine search runs in tenths from one below the coarse best while it is
// at most one above the best found so far: a better period found low ends
// the search early, one found high carries it on.
TEST (LumaroWavetableImport, TheFineSearchEndsOneAboveTheBestSoFar)
{
    const auto near = [] (float p, float at) { return std::abs (p - at) < 0.05f; };
    struct Case
    {
        const char* name;
        float limit;
        std::function<float (float)> error;
        float expected;
    };
    const Case cases[] = {
        { "a better period below the coarse best ends the search one above it", 2048.0f,
          [&] (float p) { return near (p, 401.0f) ? 5.0f : near (p, 400.5f) ? 4.0f : near (p, 401.8f) ? 1.0f : 10.0f; },
          400.5f },
        { "a better period above carries the search past the coarse best's reach", 2048.0f,
          [&] (float p) { return near (p, 401.0f) ? 5.0f : near (p, 401.9f) ? 4.0f : near (p, 402.6f) ? 1.0f : 10.0f; },
          402.6f },
        { "a limit of 300 or less searches only 299 to 301", 300.0f,
          [&] (float p) { return near (p, 299.3f) ? 1.0f : near (p, 350.0f) ? 0.0f : 10.0f; }, 299.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (FileSource::searchPeriod (c.limit, c.error), c.expected, 0.02f) << c.name;
}

TEST (LumaroWavetableImport, SingleCycleFileImportsInEveryStyle)
{
    // The commonest wavetable source: one 2048-sample cycle, far shorter
    // than the pitch analysis window.
    std::vector<float> cycle (kWaveFrameSize);
    for (int i = 0; i < kWaveFrameSize; ++i)
        cycle[(size_t) i] = 0.6f * std::cos (6.2831853f * (float) i / kWaveFrameSize)
                            + 0.3f * std::sin (3.0f * 6.2831853f * (float) i / kWaveFrameSize) + 0.05f;
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("One Cycle.wav");
    const auto bytes = wavBytes (cycle, 44100.0);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    for (int loadStyle = 1; loadStyle <= 4; ++loadStyle)
        for (int fadeStyle = 0; fadeStyle <= 3; ++fadeStyle)
        {
            MemoryFrameSink sink;
            WavetableCreator creator (&sink);
            std::string error;
            ASSERT_TRUE (creator.buildFromAudioFile (file, loadStyle, fadeStyle, &error)) << error;
            EXPECT_EQ (creator.getName(), "One Cycle");
            EXPECT_EQ (fileSourceOf (creator)->getSampleBuffer().size, kWaveFrameSize);
            EXPECT_TRUE (allFinite (sink)) << loadStyle << " " << fadeStyle;
            // A whole window without the looped seam: the frame is the cycle.
            if (loadStyle == 1 && fadeStyle != 0)
                EXPECT_LT (maxDifference (sink.frames[0], asRendered (cycle)), 1.0e-4f) << fadeStyle;
        }
}

TEST (LumaroWavetableImport, TinyRecordingsImportWithoutReadingPastThem)
{
    // Far shorter than the pitch analysis and the windows it reads.
    for (int count : { 4, 5, 1000 })
    {
        const auto tone = sine (count, 97.0, 0.8f, 0, 0.0, 0.4);
        for (int loadStyle = 1; loadStyle <= 4; ++loadStyle)
            for (int fadeStyle = 0; fadeStyle <= 3; ++fadeStyle)
            {
                MemoryFrameSink sink;
                WavetableCreator creator (&sink);
                ASSERT_TRUE (creator.buildFromAudio (tone.data(), count, 44100, loadStyle, fadeStyle));
                EXPECT_TRUE (allFinite (sink)) << count << " " << loadStyle << " " << fadeStyle;
                const double window = fileSourceOf (creator)->getWindowSize();
                EXPECT_GE (window, FileSource::kMinWindowSize);
                EXPECT_LE (window, FileSource::kMaxWindowSize);
            }
    }
}

TEST (LumaroWavetableImport, AudioSourceSavesWhatItsKeyframesReach)
{
    const auto tone = sine (40000, 612.5);
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    ASSERT_TRUE (creator.buildFromAudio (tone.data(), (int) tone.size(), 48000, 1, 0));
    const json saved = creator.stateToJson();
    const auto& component = saved["groups"][0]["components"][0];
    EXPECT_EQ (component["type"], "Audio File Source");
    EXPECT_EQ (component["audio_sample_rate"], 48000);
    // The last window ends at the recording's end: all of it is kept.
    const auto pcm =
        wavetable_data::fromBytes<int16_t> (wavetable_data::fromBase64 (component["audio_file"].get<std::string>()));
    EXPECT_EQ (pcm.size(), tone.size());

    // Load, save, load: the same text and the same frames each time (the
    // 16-bit audio is saved as it was read, never converted back).
    MemoryFrameSink first, second;
    WavetableCreator a (&first), b (&second);
    ASSERT_TRUE (a.jsonToState (saved));
    const auto text = a.stateToJson().dump();
    ASSERT_TRUE (b.jsonToState (json::parse (text)));
    EXPECT_EQ (b.stateToJson().dump(), text);
    EXPECT_EQ (text, saved.dump());
    EXPECT_TRUE (sameFrames (first, second));
    EXPECT_EQ (first.frameCount, 257);

    // One keyframe at start 0 with a 2048 window keeps 4100 samples.
    FileSource source;
    source.loadAudio (tone.data(), (int) tone.size(), 44100);
    source.insertKeyframe (0);
    EXPECT_EQ (wavetable_data::fromBase64 (source.stateToJson()["audio_file"].get<std::string>()).size(), 8200u);

    // A source saved before any audio reached it (rate 0) loads again and
    // saves the same.
    {
        FileSource fresh, reloaded;
        const json state = fresh.stateToJson();
        EXPECT_EQ (state["audio_sample_rate"], 0);
        EXPECT_NO_THROW (reloaded.jsonToState (state));
        EXPECT_EQ (reloaded.stateToJson(), state);
    }

    // Without audio: silence at ratio 1; with an empty recording the
    // stored window and rate.
    FileSource empty;
    WaveFrame frame;
    frame.samples.fill (0.5f);
    empty.render (&frame, 0.0f);
    EXPECT_EQ (frame.getMaxZeroOffset(), 0.0f);
    EXPECT_EQ (frame.pitch_ratio, 1.0f);
    auto state = empty.stateToJson();
    state["audio_file"] = "";
    state["window_size"] = 1024.0;
    state["audio_sample_rate"] = 96000;
    empty.jsonToState (state);
    empty.render (&frame, 0.0f);
    EXPECT_EQ (frame.getMaxZeroOffset(), 0.0f);
    EXPECT_EQ (frame.pitch_ratio, 0.5f);
    EXPECT_EQ (frame.source_rate, 96000.0f);
}

TEST (LumaroWavetableImport, FadeStylesCutWindowsAsPlaced)
{
    // A recording whose value is its own window number: every frame of a
    // snapped window is constant.
    constexpr int kWindow = 1000;
    std::vector<float> steps (10 * kWindow);
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = 0.1f * (float) (i / kWindow);
    FileSource source;
    source.loadAudio (steps.data(), (int) steps.size(), 44100);
    source.setWindowSize (kWindow);
    auto* keyframe = static_cast<FileSource::FileSourceKeyframe*> (source.insertKeyframe (0));
    auto renderAt = [&] (int fadeStyle, double start) {
        source.setFadeStyle (fadeStyle);
        keyframe->start_position = start;
        WaveFrame frame;
        source.render (&frame, 0.0f);
        return frame.samples;
    };
    // None snaps 1.5 windows down to the window at 1000.
    EXPECT_NEAR (renderAt (FileSource::kNoInterpolate, 1.5 * kWindow)[500], 0.1f, 1.0e-5f);
    // Time blend half way between windows 1 and 2; on a whole window as None.
    EXPECT_NEAR (renderAt (FileSource::kTimeInterpolate, 1.5 * kWindow)[500], 0.15f, 1.0e-5f);
    EXPECT_LT (maxDifference (renderAt (FileSource::kTimeInterpolate, 3.0 * kWindow),
                              renderAt (FileSource::kNoInterpolate, 3.0 * kWindow)),
               1.0e-6f);
    // Reads past either end repeat the end samples.
    EXPECT_NEAR (renderAt (FileSource::kNoInterpolate, -5.0 * kWindow)[100], 0.0f, 1.0e-6f);
    EXPECT_NEAR (renderAt (FileSource::kNoInterpolate, 50.0 * kWindow)[100], 0.9f, 1.0e-5f);
    // A cleared phase style keeps the magnitudes.
    source.setPhaseStyle (FileSource::kClear);
    const auto cleared = renderAt (FileSource::kNoInterpolate, 2.0 * kWindow);
    EXPECT_TRUE (std::all_of (cleared.begin(), cleared.end(), [] (float s) { return std::isfinite (s); }));
    const int seed = source.getRandomSeed();
    source.setPhaseStyle (FileSource::kClear);
    EXPECT_EQ (source.getRandomSeed(), seed);
    source.setPhaseStyle (FileSource::kVocode);
    EXPECT_EQ (source.getRandomSeed(), seed + 1);
}

// "Clear" gives even harmonics the angle -pi/2 and odd ones +pi/2; the
// random style draws the angle of harmonic k as entry k of an MT19937 seeded
// with the source's seed, mapped to -pi..pi by its top 24 bits. Magnitudes
// stay.
TEST (LumaroWavetableImport, PhaseStylesSetTheAngleOfEveryHarmonic)
{
    std::vector<float> recording (4 * kWaveFrameSize, 0.0f);
    for (int k = 1; k <= 8; ++k)
    {
        const auto harmonic = sine ((int) recording.size(), kWaveFrameSize / (double) k, 0.1f, 0, 0.0, 0.7 * k);
        for (size_t i = 0; i < recording.size(); ++i)
            recording[i] += harmonic[i];
    }
    FileSource source;
    source.loadAudio (recording.data(), (int) recording.size(), 44100);
    source.setWindowSize (kWaveFrameSize);
    source.setFadeStyle (FileSource::kNoInterpolate);
    source.insertKeyframe (0);
    WaveFrame kept;
    source.render (&kept, 0.0f);

    constexpr float pi = 3.1415927f;
    auto angleOf = [] (std::complex<float> bin) { return std::arg (bin); };
    auto sameAngle = [pi] (float a, float b) {
        const float d = std::remainder (a - b, 2.0f * pi);
        return std::abs (d) < 1.0e-3f;
    };
    source.setPhaseStyle (FileSource::kClear);
    WaveFrame cleared;
    source.render (&cleared, 0.0f);
    for (int k = 1; k <= 8; ++k)
    {
        EXPECT_TRUE (sameAngle (angleOf (cleared.spectrum[(size_t) k]), k % 2 == 0 ? -pi / 2.0f : pi / 2.0f)) << k;
        EXPECT_NEAR (std::abs (cleared.spectrum[(size_t) k]), std::abs (kept.spectrum[(size_t) k]),
                     1.0e-3f * std::abs (kept.spectrum[(size_t) k]))
            << k;
    }

    source.setPhaseStyle (FileSource::kVocode);
    WaveFrame random;
    source.render (&random, 0.0f);
    std::mt19937 twister ((uint32_t) source.getRandomSeed());
    for (int k = 0; k <= 8; ++k)
    {
        const float angle = -pi + (pi - -pi) * ((float) (twister() >> 8) * (1.0f / 16777216.0f));
        if (k >= 1)
            EXPECT_TRUE (sameAngle (angleOf (random.spectrum[(size_t) k]), angle)) << k;
    }
}

TEST (LumaroWavetableImport, RecordingsOfAnyRateImportWithIt)
{
    // Every import style takes the recording at its own rate, however low
    // or high, and the source keeps it.
    const auto tone = sine (12000, 441.0);
    for (int rate : { 1, 500, 999, 44100, 768001, 1 << 30 })
        for (int style : { 1, 2, 3, 4 })
        {
            SCOPED_TRACE (std::to_string (rate) + " style " + std::to_string (style));
            KeptTable kept;
            std::string error;
            ASSERT_TRUE (kept.creator.buildFromAudio (tone.data(), (int) tone.size(), rate, style, 0, &error)) << error;
            auto* source = fileSourceOf (kept.creator);
            ASSERT_NE (source, nullptr);
            EXPECT_EQ (source->getSampleBuffer().sample_rate, rate);
            EXPECT_TRUE (allFinite (kept.sink));
        }
}

TEST (LumaroWavetableImport, HostileRecordingsAreRefusedAndTheTableKept)
{
    // Straight from memory.
    const auto tone = sine (4000, 321.0);
    auto withNan = tone;
    withNan[1234] = std::numeric_limits<float>::quiet_NaN();
    auto withInf = tone;
    withInf[7] = std::numeric_limits<float>::infinity();
    auto withHuge = tone;
    withHuge[3999] = 3.0e38f;
    struct Direct
    {
        const char* name;
        const float* samples;
        int count, rate;
    };
    const Direct direct[] = {
        { "no samples", tone.data(), 0, 44100 },
        { "three samples", tone.data(), 3, 44100 },
        { "negative count", tone.data(), -5, 44100 },
        { "null", nullptr, 4000, 44100 },
        { "zero rate", tone.data(), 4000, 0 },
        { "negative rate", tone.data(), 4000, -44100 },
        { "NaN sample", withNan.data(), 4000, 44100 },
        { "infinite sample", withInf.data(), 4000, 44100 },
        { "near-overflow sample", withHuge.data(), 4000, 44100 },
    };
    for (const auto& c : direct)
        for (int style : { 1, 2, 4 })
        {
            KeptTable kept;
            std::string error;
            EXPECT_FALSE (kept.creator.buildFromAudio (c.samples, c.count, c.rate, style, 0, &error)) << c.name;
            EXPECT_FALSE (error.empty()) << c.name;
            EXPECT_TRUE (kept.unchanged()) << c.name;
        }

    // Files: what the loader refuses never reaches the table.
    const auto good = wavBytes (tone, 44100.0, 16);
    juce::MemoryBlock truncated (good.getData(), 40);
    auto hugeLength = good;
    putLe32 (hugeLength, findChunk (hugeLength, "data") + 4, 0x7fffffffu);
    auto zeroRate = good;
    putLe32 (zeroRate, findChunk (zeroRate, "fmt ") + 12, 0u);
    auto negativeRate = good;
    putLe32 (negativeRate, findChunk (negativeRate, "fmt ") + 12, 0x80000000u); // -2^31
    const auto threeSamples = wavBytes ({ 0.1f, 0.2f, 0.3f }, 44100.0);
    const auto noSamples = wavBytes ({}, 44100.0);
    juce::MemoryBlock text ("not a sound at all", 18);
    auto loud = tone;
    loud[100] = 3.3e38f; // a float file may hold any finite value
    const auto hugeValue = wavBytes (loud, 44100.0, 32);
    const auto nanFile = wavBytes (withNan, 44100.0, 32); // the loader reads NaN as silence
    struct FileCase
    {
        const char* name;
        const juce::MemoryBlock* bytes;
        bool mayImport;
    };
    const FileCase files[] = { { "truncated", &truncated, false },
                               { "huge length", &hugeLength, true },
                               { "zero rate", &zeroRate, false },
                               { "negative rate", &negativeRate, false },
                               { "three samples", &threeSamples, false },
                               { "no samples", &noSamples, false },
                               { "text", &text, false },
                               { "near-overflow float", &hugeValue, false },
                               { "NaN float", &nanFile, true } };
    brimvale::test::TemporaryFolder temp;
    for (const auto& c : files)
    {
        const auto file = temp.folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes->getData(), c.bytes->getSize()));
        KeptTable kept;
        std::string error;
        const bool imported = kept.creator.buildFromAudioFile (file, 1, 0, &error);
        if (imported && c.mayImport)
        {
            // A header that claims more than the file holds imports what
            // the file really holds; NaN samples arrive as silence.
            EXPECT_LE (fileSourceOf (kept.creator)->getSampleBuffer().size, (int) c.bytes->getSize() / 2) << c.name;
            EXPECT_TRUE (allFinite (kept.sink)) << c.name;
            continue;
        }
        ASSERT_FALSE (imported) << c.name;
        EXPECT_FALSE (error.empty()) << c.name;
        EXPECT_TRUE (kept.unchanged()) << c.name;
    }
    KeptTable kept;
    EXPECT_FALSE (kept.creator.buildFromAudioFile (temp.folder.getChildFile ("missing.wav"), 1, 0));
    EXPECT_TRUE (kept.unchanged());
}

TEST (LumaroWavetableImport, HostileAudioSourceDocuments)
{
    // A valid document to bend: a short recording and two keyframes.
    const auto tone = sine (6000, 250.0);
    MemoryFrameSink sourceSink;
    WavetableCreator maker (&sourceSink);
    ASSERT_TRUE (maker.buildFromAudio (tone.data(), (int) tone.size(), 44100, 1, 0));
    const json base = maker.stateToJson();
    auto edit = [&] (auto change) {
        json doc = base;
        change (doc["groups"][0]["components"][0]);
        return doc;
    };

    struct Case
    {
        const char* name;
        json doc;
        bool loads; // clamped into range rather than refused
    };
    const Case cases[] = {
        { "window size 0", edit ([] (json& c) { c["window_size"] = 0.0; }), true },
        { "negative window", edit ([] (json& c) { c["window_size"] = -512.0; }), true },
        { "huge window fade", edit ([] (json& c) { c["keyframes"][0]["window_fade"] = 1.0e9; }), false },
        { "fade of 100 cycles", edit ([] (json& c) { c["keyframes"][0]["window_fade"] = -100.0; }), false },
        { "one-sample fade", edit ([] (json& c) { c["keyframes"][0]["window_fade"] = 1.0 / 2048.0; }), true },
        { "far start", edit ([] (json& c) { c["keyframes"][1]["start_position"] = 1.0e30; }), true },
        { "negative start", edit ([] (json& c) { c["keyframes"][1]["start_position"] = -1.0e30; }), true },
        { "odd style", edit ([] (json& c) {
              c["fade_style"] = 77;
              c["phase_style"] = -3;
          }),
          true },
        { "NaN window", edit ([] (json& c) { c["window_size"] = "nan"; }), false },
        { "window 1e300", edit ([] (json& c) { c["window_size"] = 1.0e300; }), false },
        { "zero rate", edit ([] (json& c) { c["audio_sample_rate"] = 0; }), true },
        { "negative rate", edit ([] (json& c) { c["audio_sample_rate"] = -44100; }), true },
        { "rate 1 Hz", edit ([] (json& c) { c["audio_sample_rate"] = 1; }), true },
        { "rate past an int", edit ([] (json& c) { c["audio_sample_rate"] = 1.0e12; }), false },
        { "no audio key", edit ([] (json& c) { c.erase ("audio_file"); }), false },
        { "no base64 at all", edit ([] (json& c) { c["audio_file"] = "@@not base64@@"; }), true },
        { "no start", edit ([] (json& c) { c["keyframes"][0].erase ("start_position"); }), false },
        { "no normalize gain", edit ([] (json& c) { c.erase ("normalize_gain"); }), false },
        { "seed beyond int", edit ([] (json& c) { c["random_seed"] = 1.0e12; }), false },
    };
    for (const auto& c : cases)
    {
        KeptTable kept;
        std::string error;
        const bool loaded = kept.creator.jsonToState (c.doc, &error);
        EXPECT_EQ (loaded, c.loads) << c.name << ": " << error;
        if (loaded)
        {
            EXPECT_TRUE (allFinite (kept.sink)) << c.name;
            const double window = fileSourceOf (kept.creator)->getWindowSize();
            EXPECT_GE (window, FileSource::kMinWindowSize) << c.name;
            EXPECT_LE (window, FileSource::kMaxWindowSize) << c.name;
            continue;
        }
        EXPECT_FALSE (error.empty()) << c.name;
        EXPECT_TRUE (kept.unchanged()) << c.name;
    }
}

TEST (LumaroWavetableImport, StoredFadesAndKeyframeWindowsAreKeptAsWritten)
{
    const auto tone = sine (6000, 250.0);
    MemoryFrameSink sourceSink;
    WavetableCreator maker (&sourceSink);
    ASSERT_TRUE (maker.buildFromAudio (tone.data(), (int) tone.size(), 44100, 1, 0));
    json doc = maker.stateToJson();
    auto& keyframes = doc["groups"][0]["components"][0]["keyframes"];
    keyframes[0]["window_fade"] = 1.5;
    keyframes[1]["window_fade"] = -0.25;
    keyframes[0]["window_size"] = 0.0;
    keyframes[1]["window_size"] = 20000.0;
    KeptTable kept;
    std::string error;
    ASSERT_TRUE (kept.creator.jsonToState (doc, &error)) << error;
    EXPECT_TRUE (allFinite (kept.sink));
    const json again = kept.creator.stateToJson()["groups"][0]["components"][0]["keyframes"];
    EXPECT_EQ (again[0]["window_fade"], 1.5);
    EXPECT_EQ (again[1]["window_fade"], -0.25);
    EXPECT_EQ (again[0]["window_size"], 0.0);
    EXPECT_EQ (again[1]["window_size"], 20000.0);

    // A fade of one and a half cycles walks 3072 samples, the last 1024 of
    // them a second time round the cycle, and reads past the window.
    auto* source = fileSourceOf (kept.creator);
    ASSERT_NE (source, nullptr);
    WaveFrame longFade, wholeFade;
    source->render (&longFade, 0.0f);
    source->getFileKeyframe (0)->window_fade = 1.0;
    source->render (&wholeFade, 0.0f);
    EXPECT_GT (maxDifference (longFade.samples, wholeFade.samples), 1.0e-3f);

    // The source's own window, past what the box takes when typed (the cycle
    // of note 0 at 192 kHz), and a start between floats are kept to the last
    // digit.
    const double noteCycle = 192000.0 / 8.175799, start = 1234.56789;
    json wide = maker.stateToJson();
    wide["groups"][0]["components"][0]["window_size"] = noteCycle;
    wide["groups"][0]["components"][0]["keyframes"][0]["start_position"] = start;
    KeptTable widened;
    ASSERT_TRUE (widened.creator.jsonToState (wide, &error)) << error;
    EXPECT_TRUE (allFinite (widened.sink));
    EXPECT_EQ (fileSourceOf (widened.creator)->getWindowSize(), noteCycle);
    const json saved = widened.creator.stateToJson()["groups"][0]["components"][0];
    EXPECT_EQ (saved["window_size"].get<double>(), noteCycle);
    EXPECT_EQ (saved["keyframes"][0]["start_position"].get<double>(), start);
}

TEST (LumaroWavetableImport, AudioIsReadUpToTheFirstForeignCharacterOfItsText)
{
    const auto tone = sine (6000, 250.0);
    MemoryFrameSink sourceSink;
    WavetableCreator maker (&sourceSink);
    ASSERT_TRUE (maker.buildFromAudio (tone.data(), (int) tone.size(), 44100, 1, 0));
    json doc = maker.stateToJson();
    auto& component = doc["groups"][0]["components"][0];
    const std::string text = component["audio_file"];
    ASSERT_GT (text.size(), 4001u);
    const size_t whole = wavetable_data::fromBase64 (text).size() / 2;
    // 4000 characters are 3000 bytes: 1500 samples of 16 bits.
    for (const auto& [data, samples] :
         { std::pair { text.substr (0, 4000) + "!" + text.substr (4001), (size_t) 1500 },
           std::pair { text + "@@", whole }, std::pair { std::string ("@@") + text, (size_t) 0 } })
    {
        component["audio_file"] = data;
        KeptTable kept;
        std::string error;
        ASSERT_TRUE (kept.creator.jsonToState (doc, &error)) << error;
        EXPECT_EQ ((size_t) fileSourceOf (kept.creator)->getSampleBuffer().size, samples);
    }
}

TEST (LumaroWavetableImport, AudioWithNonFiniteOrHugeSamplesCutsFiniteFrames)
{
    // A float file may hold NaN, infinities or values far past full scale;
    // the frames cut from it stay finite for every fade style.
    struct Case
    {
        const char* name;
        float value;
    };
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "infinity", std::numeric_limits<float>::infinity() },
        { "minus infinity", -std::numeric_limits<float>::infinity() },
        { "huge", 3.0e38f },
    };
    for (const auto& c : cases)
        for (int fade : { (int) FileSource::kNoInterpolate, (int) FileSource::kWaveBlend, (int) FileSource::kFreqInterpolate })
        {
            SCOPED_TRACE (std::string (c.name) + ", fade " + std::to_string (fade));
            auto audio = sineCycle (3.0f, 0.5f);
            audio.insert (audio.end(), audio.begin(), audio.end());
            for (size_t i = 0; i < audio.size(); i += 7)
                audio[i] = c.value;
            FileSource source;
            source.loadAudio (audio.data(), (int) audio.size(), 44100);
            source.setFadeStyle ((FileSource::FadeStyle) fade);
            source.estimatePeriod (8096);
            EXPECT_TRUE (std::isfinite (source.getWindowSize()));
            source.insertKeyframe (0);
            WaveFrame frame;
            source.render (&frame, 0.0f);
            for (float s : frame.samples)
                ASSERT_TRUE (std::isfinite (s));
            EXPECT_GT (frame.getMaxZeroOffset(), 0.0f);
        }
}
