// Tailwright: dry until something is forged, a forged response convolves one
// block late, and what the patch keeps of it.

#include "ConditionWait.h"
#include "SignalTestSupport.h"
#include "modules/fx/TailwrightModule.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

TailwrightModule& forgeOf (ModuleDriver& d) { return dynamic_cast<TailwrightModule&> (*d.module); }

// Until `condition` holds; false only when the forge thread has stopped for good.
template <typename Condition>
bool waitFor (Condition condition)
{
    return brimvale::test::waitUntil (condition);
}

// Until the forge thread has finished a pass begun after this call, so it
// has seen everything done before it.
bool waitForForgePass (const TailwrightModule& tw)
{
    const int seen = tw.getWorkerPasses();
    return brimvale::test::waitUntil ([&tw, seen] { return tw.getWorkerPasses() >= seen + 2; });
}

// Left output for an input on Audio In (port 1), Rec In silent.
std::vector<float> play (ModuleDriver& d, int n, const std::function<float (int)>& audio)
{
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float x = audio (i);
        d.inputs[0] = {};
        d.inputs[1] = { x, x };
        d.global();
        y[(size_t) i] = d.outputs[0].left;
    }
    return y;
}

void recordNoise (ModuleDriver& d, int samples)
{
    juce::Random random (11);
    forgeOf (d).toggleRecording();
    for (int i = 0; i < samples; ++i)
    {
        const float v = random.nextFloat() * 2.0f - 1.0f;
        d.inputs[0] = { v, -v };
        d.inputs[1] = {};
        d.global();
    }
    forgeOf (d).toggleRecording();
}
} // namespace

TEST (Tailwright, DryAndUndelayedUntilSomethingIsForged)
{
    ModuleDriver d ("fx.tailwright", rate);
    const auto x = sineTone (300.0, rate, 1000, 0.5f);
    const auto y = play (d, 1000, [&] (int i) { return x[(size_t) i]; });
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i]);
    EXPECT_EQ (d->getLatencySamples(), 0);
    EXPECT_FALSE (forgeOf (d).hasSampleToSave());
}

TEST (Tailwright, ARecordedTakeIsForgedAndConvolvedOneBlockLate)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    d.set ("fft", 0.0f); // 4k, raised to fit the 400 ms length

    // A take shorter than 256 samples is dropped without a word.
    recordNoise (d, 100);
    ASSERT_TRUE (waitForForgePass (tw));
    EXPECT_EQ (tw.getSourceInfo(), nullptr);
    EXPECT_TRUE (tw.getStatusText().isEmpty());

    recordNoise (d, 48000);
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceInfo() != nullptr; }));
    EXPECT_EQ (tw.getSourceInfo()->name, "Recording");
    EXPECT_NEAR (tw.getSourceInfo()->seconds, 1.0, 1e-9);
    EXPECT_EQ (tw.knobs[(size_t) TailwrightModule::pRangeEnd], 100.0f);
    ASSERT_TRUE (waitFor ([&] { return tw.isIrLoaded() && ! tw.isForging(); }));
    EXPECT_EQ (d->getLatencySamples(), 0); // one block late, not reported

    // The engine swaps the response in behind the scenes: wait until an
    // impulse comes back as a response starting one block late.
    std::vector<float> y;
    ASSERT_TRUE (waitFor ([&] {
        play (d, 24000, [] (int) { return 0.0f; }); // longer than the 400 ms response
        y = play (d, 4096, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        return peakOf (y, 64, 200) > 0.01f;
    }));
    EXPECT_LT (peakOf (y, 0, 64), 1e-6f);
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));

    // The patch keeps the raw response trimmed to a quarter more than Length.
    double savedRate = 0.0;
    const auto saved = tw.getEmbeddedSample (&savedRate);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (savedRate, rate);
    EXPECT_EQ (saved->getNumSamples(), 64 + 24000);

    // CLEAR fades back to the undelayed dry signal and saves nothing.
    tw.clearAll();
    EXPECT_FALSE (tw.hasSampleToSave());
    const auto x = sineTone (200.0, rate, 24000, 0.5f);
    y = play (d, 24000, [&] (int i) { return x[(size_t) i]; });
    for (int i = 12000; i < 24000; ++i)
        ASSERT_EQ (y[(size_t) i], x[(size_t) i]) << i;
}

// A take ends by itself at 180 s, or when the module is prepared again, and
// becomes the source; CLEAR during a take drops it.
TEST (Tailwright, ATakeEndsAtThreeMinutesOrAtPrepareAndClearDropsIt)
{
    constexpr double slow = 1000.0; // three minutes are 180000 samples
    ModuleDriver d ("fx.tailwright", slow);
    auto& tw = forgeOf (d);
    d.set ("fft", 0.0f);
    const auto feed = [&d] (int samples) {
        for (int i = 0; i < samples; ++i)
        {
            d.inputs[0] = { 0.5f * (float) std::sin (i * 0.3), 0.25f };
            d.inputs[1] = {};
            d.global();
        }
    };

    tw.toggleRecording();
    feed (180000);
    EXPECT_TRUE (tw.isRecording()) << "the take is full but not yet over";
    feed (1);
    ASSERT_FALSE (tw.isRecording());
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceInfo() != nullptr; }));
    EXPECT_EQ (tw.getSourceInfo()->name, "Recording");
    EXPECT_DOUBLE_EQ (tw.getSourceInfo()->seconds, 180.0);
    EXPECT_EQ (tw.knobs[(size_t) TailwrightModule::pRangeEnd], 100.0f);
    ASSERT_TRUE (waitForForgePass (tw)); // the hand-over is over: REC is taken again

    tw.toggleRecording();
    feed (500);
    d->prepare (slow);
    EXPECT_FALSE (tw.isRecording());
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceSerial() == 2; }));
    EXPECT_DOUBLE_EQ (tw.getSourceInfo()->seconds, 0.5);
    ASSERT_TRUE (waitForForgePass (tw));

    tw.toggleRecording();
    feed (700);
    tw.clearAll();
    EXPECT_FALSE (tw.isRecording());
    ASSERT_TRUE (waitForForgePass (tw));
    EXPECT_FALSE (tw.isRecording());
    EXPECT_EQ (tw.getSourceInfo(), nullptr);
    EXPECT_EQ (tw.getSourceSerial(), 3); // CLEAR's own step; no take came after it
    EXPECT_TRUE (tw.getStatusText().isEmpty());
}

// The shape step: Stretch is held to 12 s of response, and Reverse turns a
// minimum-phase response round after its decay and fade.
TEST (Tailwright, StretchStopsAtTwelveSecondsAndReverseEndsOnTheStrongPart)
{
    constexpr double low = 8000.0;
    ModuleDriver d ("fx.tailwright", low);
    auto& tw = forgeOf (d);
    d.set ("length", 4000.0f);
    auto raw = std::make_shared<juce::AudioBuffer<float>> (1, 32000); // 4 s at 8 kHz
    for (int i = 0; i < 32000; ++i)
        raw->setSample (0, i, (float) std::exp (-i / 4000.0) * (i % 5 == 0 ? 1.0f : -0.4f));
    tw.setEmbeddedSample (raw, low);
    ASSERT_TRUE (waitFor ([&] { return tw.getView() != nullptr && std::abs (tw.getView()->seconds - 4.0) < 1e-9; }));
    const auto forward = tw.getView();
    EXPECT_GT (forward->envelope[0], forward->envelope[159] + 40.0f);

    d.set ("stretch", 4.0f); // 16 s asked for, 12 s given
    ASSERT_TRUE (waitFor ([&] { return tw.getView()->seconds > 4.5; }));
    EXPECT_NEAR (tw.getView()->seconds, 12.0, 1e-9);

    // Reverse first, so that every 4-second view from here on is a reversed one.
    d.set ("reverse", 1.0f);
    d.set ("stretch", 1.0f);
    ASSERT_TRUE (waitFor ([&] {
        const auto v = tw.getView();
        return v != forward && std::abs (v->seconds - 4.0) < 1e-9;
    }));
    const auto reversed = tw.getView();
    EXPECT_GT (reversed->envelope[159], reversed->envelope[0] + 40.0f);
    EXPECT_NEAR (reversed->envelope[159], forward->envelope[0], 1.0f);
}

TEST (Tailwright, ARestoredResponseIsShapedWithoutASource)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    auto raw = std::make_shared<juce::AudioBuffer<float>> (1, 9600);
    for (int i = 0; i < 9600; ++i)
        raw->setSample (0, i, (float) std::exp (-i * 0.001) * (i % 7 == 0 ? 1.0f : -0.3f));

    // Unusable restores are ignored.
    tw.setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (1, 15), rate);
    tw.setEmbeddedSample (raw, 0.0);
    tw.setEmbeddedSample (raw, 1.0e10); // beyond what any file's header can state
    EXPECT_FALSE (tw.hasSampleToSave());

    tw.setEmbeddedSample (raw, rate);
    ASSERT_TRUE (waitFor ([&] { return tw.isIrLoaded() && tw.getView() != nullptr; }));
    EXPECT_EQ (tw.getSource(), nullptr);
    EXPECT_NEAR (tw.getView()->seconds, 0.2, 1e-9); // all 9600 samples: shorter than Length

    // Predelay moves the response: the view grows by the delay.
    d.set ("predelay", 250.0f);
    ASSERT_TRUE (waitFor ([&] { return std::abs (tw.getView()->seconds - 0.45) < 1e-9; }));
}

// The raw response a patch holds is kept whole, whatever its length and
// channels, and saved again trimmed to a quarter more than Length.
TEST (Tailwright, ARestoredResponseIsKeptAsStored)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    d.set ("length", 4000.0f);
    auto raw = std::make_shared<juce::AudioBuffer<float>> (3, 6000); // 6 s at 1 kHz
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 6000; ++i)
            raw->setSample (c, i, (float) (c + 1) * 0.001f * (float) (i % 97));
    tw.setEmbeddedSample (raw, 1000.0);

    double savedRate = 0.0;
    const auto saved = tw.getEmbeddedSample (&savedRate);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (savedRate, 1000.0);
    ASSERT_EQ (saved->getNumChannels(), 3);
    ASSERT_EQ (saved->getNumSamples(), 64 + 5000); // 64 + 1.25 x 4000 ms at 1 kHz
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (saved->getSample (c, 5063), raw->getSample (c, 5063)) << c;
}

TEST (Tailwright, AnOfflineRenderWaitsForTheShapedResponse)
{
    // The wait before an offline render's first block ends once the forge
    // thread has shaped what the patch holds, and what its knobs ask for.
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    auto raw = std::make_shared<juce::AudioBuffer<float>> (1, 9600);
    for (int i = 0; i < 9600; ++i)
        raw->setSample (0, i, (float) std::exp (-i * 0.001) * (i % 7 == 0 ? 1.0f : -0.3f));
    const auto ready = [&tw] {
        return tw.waitUntilReadyForOfflineRender (brimvale::OfflineReadiness::Clock::now() + brimvale::offlineReadinessGuard);
    };
    tw.setEmbeddedSample (raw, rate);
    EXPECT_EQ (ready(), juce::String());
    ASSERT_TRUE (tw.isIrLoaded());
    ASSERT_NE (tw.getView(), nullptr);
    EXPECT_NEAR (tw.getView()->seconds, 0.2, 1e-9);
    d.set ("predelay", 250.0f);
    EXPECT_EQ (ready(), juce::String());
    EXPECT_NEAR (tw.getView()->seconds, 0.45, 1e-9);
}

TEST (Tailwright, FilesFromOutside)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);

    auto garbage = std::make_shared<juce::MemoryBlock> (2048);
    for (size_t i = 0; i < garbage->getSize(); ++i)
        (*garbage)[i] = (char) (i * 13 + 5);
    tw.setPendingFile (garbage, "noise");
    ASSERT_TRUE (waitFor ([&] { return ! tw.isReadingFile(); }));
    EXPECT_EQ (tw.getStatusText(), "Can't read that file");
    EXPECT_EQ (tw.getSourceInfo(), nullptr);

    // Ten minutes at 8 kHz: the selection becomes the first three minutes.
    juce::AudioBuffer<float> tenMinutes (1, 8000 * 600);
    for (int i = 0; i < tenMinutes.getNumSamples(); ++i)
        tenMinutes.setSample (0, i, (float) std::sin (i * 0.05) * 0.5f);
    auto bytes = std::make_shared<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (*bytes, false), 8000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (tenMinutes, 0, tenMinutes.getNumSamples());
    }
    tw.setPendingFile (bytes, "long take");
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceInfo() != nullptr; }));
    EXPECT_TRUE (tw.getStatusText().isEmpty());
    EXPECT_NEAR (tw.knobs[(size_t) TailwrightModule::pRangeEnd], 30.0f, 1e-4f);
    const auto [start, end] = tw.getSelectedRange();
    EXPECT_EQ (start, 0.0);
    EXPECT_NEAR (end, 180.0, 1e-3);
    EXPECT_GT (tw.getSourceInfo()->maxOverview[200], 0.4f);
    EXPECT_EQ (tw.getSourceInfo()->name, "long take");
}

// A chosen file whose reading gives no bytes (gone from the disk, or empty)
// changes nothing and says nothing: the source and the card's text stay.
TEST (Tailwright, AChosenFileThatGivesNoBytesChangesNothing)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    juce::AudioBuffer<float> second (1, 8000);
    for (int i = 0; i < second.getNumSamples(); ++i)
        second.setSample (0, i, (float) std::sin (i * 0.05) * 0.5f);
    auto bytes = std::make_shared<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (*bytes, false), 8000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }
    tw.setPendingFile (bytes, "kept");
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceInfo() != nullptr && ! tw.isReadingFile(); }));

    const auto folder = juce::File::createTempFile ("tailwright-chosen");
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    for (const auto& file : { folder.getChildFile ("gone.wav"), empty })
    {
        SCOPED_TRACE (file.getFileName());
        tw.queueSourceFile (file);
        ASSERT_TRUE (waitFor ([&] { return ! tw.isReadingFile(); }));
        ASSERT_TRUE (waitForForgePass (tw));
        EXPECT_EQ (tw.getStatusText(), juce::String());
        ASSERT_NE (tw.getSourceInfo(), nullptr);
        EXPECT_EQ (tw.getSourceInfo()->name, "kept");
    }
    EXPECT_TRUE (folder.deleteRecursively());
}

// No positive rate is refused, however low; a
// recording cut short (its data chunk still claiming what was planned) is
// read up to where its data ends.
TEST (Tailwright, AnyPositiveRateAndARecordingCutShortAreSources)
{
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    const auto wavOf = [] (int frames, double fileRate) {
        juce::AudioBuffer<float> take (1, frames);
        for (int i = 0; i < frames; ++i)
            take.setSample (0, i, (float) std::sin (i * 0.05) * 0.5f);
        auto bytes = std::make_shared<juce::MemoryBlock>();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (*bytes, false), fileRate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (take, 0, frames);
        writer.reset();
        return bytes;
    };
    // Offset of a RIFF chunk's size field.
    const auto chunkSize = [] (const juce::MemoryBlock& b, const char* id) {
        const auto* bytes = static_cast<const char*> (b.getData());
        for (size_t i = 12; i + 8 <= b.getSize(); ++i)
            if (std::memcmp (bytes + i, id, 4) == 0)
                return i + 4;
        return (size_t) 0;
    };
    const auto put32 = [] (juce::MemoryBlock& b, size_t at, juce::uint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
    };

    int serial = 0;
    const auto load = [&] (std::shared_ptr<juce::MemoryBlock> bytes) {
        const auto name = "take " + juce::String (++serial);
        tw.setPendingFile (bytes, name);
        EXPECT_TRUE (waitFor ([&] { return ! tw.isReadingFile(); }));
        const auto info = tw.getSourceInfo();
        return info != nullptr && info->name == name ? info : nullptr;
    };
    for (const double fileRate : { 5512.0, 6000.0, 1000.0 })
    {
        SCOPED_TRACE (fileRate);
        const auto info = load (wavOf ((int) fileRate, fileRate));
        ASSERT_NE (info, nullptr) << tw.getStatusText();
        EXPECT_NEAR (info->seconds, 1.0, 1e-9);
        EXPECT_TRUE (tw.getStatusText().isEmpty());
    }

    auto cutShort = wavOf (24000, 48000.0);
    put32 (*cutShort, chunkSize (*cutShort, "data"), 0x7ffffff0u); // claims 2 GB of data
    const auto info = load (cutShort);
    ASSERT_NE (info, nullptr) << tw.getStatusText();
    EXPECT_NEAR (info->seconds, 0.5, 1e-9);
}

TEST (Tailwright, ImpulseFromAFlatSpectrum)
{
    const std::vector<float> flat ((size_t) 2048 + 1, 0.0f); // log magnitude 0: magnitude 1
    const auto minimum = TailwrightModule::irFromLogSpectrum (flat, 12, 2048, false);
    EXPECT_NEAR (minimum[0], 1.0f, 1e-4f);
    EXPECT_LT (peakOf (minimum, 1), 1e-4f);
    const auto linear = TailwrightModule::irFromLogSpectrum (flat, 12, 2048, true);
    EXPECT_NEAR (linear[2048], 1.0f, 1e-4f);
    EXPECT_LT (peakOf (linear, 0, 2048), 1e-4f);

    EXPECT_EQ (formatMinutesSeconds (65.5), "1:05.5");
    EXPECT_EQ (formatMinutesSeconds (3.5), "0:03.5");
}

// A restored single impulse has a flat spectrum, so the card's view of the
// shaped response shows the cut and tilt filters alone: their responses as
// a Butterworth section of Q 0.707 (twice for the low cut) and the two
// shelves, and the thresholds that switch the cuts off.
TEST (Tailwright, CutsAndTiltShapeTheViewedSpectrum)
{
    const auto bandEdge = [] (int band) { return 20.0 * std::pow (1000.0, band / 159.0); };
    // The highest bin a band takes, in Hz: 9600 samples make a 16384-point view.
    const auto topBin = [&] (int band) { return (std::floor (16384.0 * bandEdge (band + 1) / rate) - 1.0) * rate / 16384.0; };
    const auto butterworthDb = [] (double f, double fc, bool high) {
        const double ratio = std::tan (juce::MathConstants<double>::pi * f / rate)
                             / std::tan (juce::MathConstants<double>::pi * fc / rate);
        return -10.0 * std::log10 (1.0 + std::pow (high ? 1.0 / ratio : ratio, 4.0));
    };
    struct Case
    {
        float lowCut, highCut, tilt;
        int band;
        double expectedDb;
    };
    const Case cases[] = {
        { 20.0f, 20000.0f, 0.0f, 0, 0.0 },      // both cuts off: flat
        { 21.0f, 19500.0f, 0.0f, 159, 0.0 },    // still off at the thresholds
        { 21.0f, 19500.0f, 0.0f, 0, 0.0 },
        { 20.0f, 1000.0f, 0.0f, 138, butterworthDb (bandEdge (138), 1000.0, false) },
        { 20.0f, 1000.0f, 0.0f, 90, butterworthDb (bandEdge (90), 1000.0, false) },
        { 20.0f, 19400.0f, 0.0f, 159, butterworthDb (bandEdge (159), 19400.0, false) },
        { 1000.0f, 20000.0f, 0.0f, 57, 2.0 * butterworthDb (topBin (57), 1000.0, true) },
        { 22.0f, 20000.0f, 0.0f, 0, 2.0 * butterworthDb (topBin (0), 22.0, true) },
        { 20.0f, 20000.0f, 6.0f, 0, -18.0 },    // -9 dB below 250 Hz, +9 dB above 4 kHz
        { 20.0f, 20000.0f, -6.0f, 159, -18.0 },
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("fx.tailwright", rate);
        auto& tw = forgeOf (d);
        d.set ("lowCut", c.lowCut);
        d.set ("highCut", c.highCut);
        d.set ("tilt", c.tilt);
        auto raw = std::make_shared<juce::AudioBuffer<float>> (1, 9600);
        raw->clear();
        raw->setSample (0, 0, 1.0f);
        tw.setEmbeddedSample (raw, rate);
        ASSERT_TRUE (waitFor ([&] { return tw.getView() != nullptr; }));
        const auto view = tw.getView();
        const auto loudest = *std::max_element (std::begin (view->spectrum), std::end (view->spectrum));
        EXPECT_EQ (loudest, 0.0f);
        EXPECT_NEAR (view->spectrum[c.band], c.expectedDb, 1.0)
            << "low " << c.lowCut << " high " << c.highCut << " tilt " << c.tilt << " band " << c.band;
    }
}

// Width scales the side of the shaped stereo response: a response heard on
// the left only becomes two equal sides at 0 %, stays left-only at 100 %
// and at 200 % gains a right side of a third of the left's, inverted
// (mid 0.5 and side 1.0 give 1.5 and -0.5); the louder side is then
// normalised to 0.99.
TEST (Tailwright, WidthScalesTheSideOfTheResponse)
{
    struct Case
    {
        float width;
        float rightOverLeft;
    };
    for (const Case c : { Case { 0.0f, 1.0f }, Case { 100.0f, 0.0f }, Case { 200.0f, -1.0f / 3.0f } })
    {
        SCOPED_TRACE (c.width);
        ModuleDriver d ("fx.tailwright", rate);
        auto& tw = forgeOf (d);
        d.set ("lowCut", 20.0f);
        d.set ("match", 0.0f); // the raw level: the wet path at unit gain
        d.set ("width", c.width);
        auto raw = std::make_shared<juce::AudioBuffer<float>> (2, 4800);
        raw->clear();
        raw->setSample (0, 0, 1.0f);
        tw.setEmbeddedSample (raw, rate);
        ASSERT_TRUE (waitFor ([&] { return tw.isIrLoaded() && tw.getView() != nullptr && ! tw.isForging(); }));

        std::vector<float> left, right;
        ASSERT_TRUE (waitFor ([&] {
            for (int i = 0; i < 6000; ++i) // longer than the 100 ms response
            {
                d.inputs[0] = {};
                d.inputs[1] = {};
                d.global();
            }
            left.clear();
            right.clear();
            for (int i = 0; i < 512; ++i)
            {
                d.inputs[0] = {};
                d.inputs[1] = { i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f };
                d.global();
                left.push_back (d.outputs[0].left);
                right.push_back (d.outputs[0].right);
            }
            // Until the engine has the response it passes the input through.
            return std::abs (left[64] - 0.99f) < 1.0e-4f;
        }));
        // The louder side is normalised to 0.99, one block late.
        EXPECT_LT (peakOf (left, 0, 64), 1e-6f);
        EXPECT_NEAR (right[64], 0.99f * c.rightOverLeft, 1e-3f);
    }
}

// Decay shapes the response before anything else: a minimum-phase response
// times exp(-k / tau) with tau = n / (12 d + 0.5), a linear-phase one times
// exp(-|k - n/2| / tau) about its middle with tau = n / (24 d + 1); then the
// 10 ms fades (out only, or in and out). A flat restored response makes the
// view's envelope the decay curve itself, its peak normalised to 0.99.
TEST (Tailwright, DecayBendsTheResponseByItsTimeConstant)
{
    constexpr int n = 9600; // 0.2 s, shorter than Length: the whole response
    const double top = 20.0 * std::log10 (0.99);
    for (const bool linear : { false, true })
        for (const float decay : { 0.0f, 50.0f, 100.0f })
        {
            SCOPED_TRACE (testing::Message() << (linear ? "linear" : "minimum") << " phase, decay " << decay);
            ModuleDriver d ("fx.tailwright", rate);
            auto& tw = forgeOf (d);
            d.set ("lowCut", 20.0f);
            d.set ("linear", linear ? 1.0f : 0.0f);
            d.set ("decay", decay);
            auto raw = std::make_shared<juce::AudioBuffer<float>> (1, n);
            for (int i = 0; i < n; ++i)
                raw->setSample (0, i, 0.5f);
            tw.setEmbeddedSample (raw, rate);
            ASSERT_TRUE (waitFor ([&] { return tw.getView() != nullptr; }));
            const auto view = tw.getView();
            const double dd = decay * 0.01;
            const double tau = linear ? n / (24.0 * dd + 1.0) : n / (12.0 * dd + 0.5);
            const auto gainDb = [&] (int k) {
                if (dd <= 0.001)
                    return 0.0;
                return -20.0 / std::log (10.0) * (linear ? std::abs (k - n / 2) : k) / tau;
            };
            // 160 slices of 60 samples; the fades take the first (linear) and last 8.
            for (int i = 8; i < 152; ++i)
            {
                const int start = n * i / 160, end = n * (i + 1) / 160;
                // The slice's peak: its sample nearest the middle (linear) or its first.
                const int k = linear && end <= n / 2 ? end - 1 : linear && start < n / 2 ? n / 2 : start;
                // The view reads no lower than -90 dB.
                EXPECT_NEAR (view->envelope[i], std::max (top + gainDb (k), -90.0), 0.01) << "slice " << i;
            }
        }
}

// Character keeps the lowest 4 x (H / 4)^c quefrencies of the source's log
// spectrum (c = Character / 100, H half the transform). A noise heard with
// an echo 80 samples later at half level has that echo in its cepstrum at 80:
// through a 4096-point transform (H / 4 = 512) Character 50 keeps 91 of them
// and forges the echo into the response, 45 keeps 66 and leaves it out, as
// does 0 (4); 100 keeps all 2048.
TEST (Tailwright, CharacterKeepsTheLowestQuefrenciesOfTheSpectrum)
{
    constexpr int echo = 80;
    ModuleDriver d ("fx.tailwright", rate);
    auto& tw = forgeOf (d);
    d.set ("fft", 0.0f);      // 4k
    d.set ("length", 50.0f);  // 2400 samples: the transform stays at 4096
    d.set ("character", 50.0f);
    juce::Random random (5);
    std::vector<float> noise (4 * 48000);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    tw.toggleRecording();
    for (size_t i = 0; i < noise.size(); ++i)
    {
        const float v = 0.4f * (noise[i] + (i >= echo ? 0.5f * noise[i - echo] : 0.0f));
        d.inputs[0] = { v, v };
        d.inputs[1] = {};
        d.global();
    }
    tw.toggleRecording();
    ASSERT_TRUE (waitFor ([&] { return tw.getSourceInfo() != nullptr && tw.isIrLoaded() && ! tw.isForging(); }));
    for (const auto& [character, heard] : { std::pair { 50.0f, true }, { 45.0f, false }, { 0.0f, false }, { 100.0f, true } })
    {
        SCOPED_TRACE (testing::Message() << "Character " << character);
        d.set ("character", character);
        ASSERT_TRUE (waitForForgePass (tw));
        ASSERT_TRUE (waitFor ([&] { return ! tw.isForging(); }));
        const auto response = tw.getEmbeddedSample (nullptr);
        ASSERT_NE (response, nullptr);
        ASSERT_GT (response->getNumSamples(), 2 * echo + 1);
        const float first = response->getSample (0, 0);
        EXPECT_NEAR (first, 0.99f, 1e-3f) << "the direct sound is the peak";
        EXPECT_NEAR (response->getSample (0, echo) / first, heard ? 0.5f : 0.0f, 0.03f);
        EXPECT_NEAR (response->getSample (1, echo), response->getSample (0, echo), 1e-6f);
    }
}

// Gain Match plays the wet path at 0.3 / sqrt(E), E the mean energy per side
// of the shaped response (peak 0.99). Each response ends with a quieter
// impulse at 300 samples, which the engine's pass-through before the
// response arrives does not have: four equal impulses come back at 0.15
// each; an impulse with one of half its level after it at 0.3 / sqrt(1.25)
// and half that; the same on the left side alone sqrt 2 louder (the right
// side adds no energy).
TEST (Tailwright, GainMatchScalesTheWetPathByTheResponsesEnergy)
{
    struct Case
    {
        int channels;
        std::vector<std::pair<int, float>> impulses; // (sample, level), the first the loudest
    };
    const Case cases[] = { { 1, { { 0, 1.0f }, { 100, 1.0f }, { 200, 1.0f }, { 300, 1.0f } } },
                           { 1, { { 0, 1.0f }, { 300, 0.5f } } },
                           { 2, { { 0, 1.0f }, { 300, 0.5f } } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, " << c.impulses.size() << " impulses");
        double energy = 0.0; // per side, after the peak is made 0.99
        for (const auto& [at, level] : c.impulses)
            energy += (c.channels == 1 ? 2.0 : 1.0) * 0.5 * std::pow (0.99 * level, 2.0);
        const double match = 0.3 / std::sqrt (energy);
        ModuleDriver d ("fx.tailwright", rate);
        auto& tw = forgeOf (d);
        d.set ("lowCut", 20.0f);
        auto raw = std::make_shared<juce::AudioBuffer<float>> (c.channels, 4800);
        raw->clear();
        for (const auto& [at, level] : c.impulses)
            raw->setSample (0, at, level);
        tw.setEmbeddedSample (raw, rate);
        ASSERT_TRUE (waitFor ([&] { return tw.isIrLoaded() && tw.getView() != nullptr && ! tw.isForging(); }));
        std::vector<float> left, before;
        ASSERT_TRUE (waitFor ([&] {
            // Longer than the response, the fade to it and the gain's glide.
            play (d, 24000, [] (int) { return 0.0f; });
            before = std::exchange (left, play (d, 512, [] (int i) { return i == 0 ? 1.0f : 0.0f; }));
            // Until the engine plays the response (its last impulse is heard)
            // the same twice.
            return std::abs (left[0]) < 1.0e-6f && left[64 + 300] > 0.01f && before.size() == left.size()
                   && std::equal (left.begin(), left.end(), before.begin(),
                                  [] (float a, float b) { return std::abs (a - b) < 1.0e-6f; });
        }));
        for (const auto& [at, level] : c.impulses)
            EXPECT_NEAR (left[(size_t) (64 + at)], match * 0.99 * level, 1.0e-3) << "at " << at;
    }
}
