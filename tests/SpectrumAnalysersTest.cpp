// The reassigned analyser, its sample queue and texts, and the two analyser
// module types (periodogram and spectrogram) on the shared analysis thread.

#include "AnalysisWait.h"
#include "SignalTestSupport.h"
#include "modules/spectral/ReassignedAnalyser.h"
#include "modules/spectral/ReassignedSpectrogramModule.h"
#include "modules/spectral/SpectrogramView.h"
#include "modules/spectral/SpectrumCompareModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace brimvale;
using namespace brimvale::spectral;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

ReassignedAnalyser::Config hannConfig()
{
    ReassignedAnalyser::Config c;
    c.fftOrder = 12;
    c.overlap = 8;
    c.window = 0;
    c.decimation = 1;
    c.timeReassign = false;
    c.maxShiftBins = 2.0f;
    c.floorDb = -60.0f;
    c.keepSpectrum = true;
    return c;
}

// Pushes a sine until the analyser reports a frame, then analyses it.
void analyseSine (ReassignedAnalyser& a, double hz, float amplitude, int samples)
{
    bool boundary = false;
    for (int i = 0; i < samples; ++i)
        boundary = a.pushSample (amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)) || boundary;
    ASSERT_TRUE (boundary);
    a.analyseFrame();
}

// Waits until `done` holds, letting the analysis thread work; false only
// when it has stopped.
bool waitFor (const std::function<bool()>& done) { return waitUntil (done); }
} // namespace

TEST (ReassignedAnalyser, FindsAThousandHertzSineWithinAHundredthOfAHertz)
{
    ReassignedAnalyser a;
    a.prepare (rate);
    a.configure (hannConfig());
    EXPECT_NEAR (a.getGainDb(), -60.2, 0.05);
    analyseSine (a, 1000.0, 1.0f, 4096);

    // Bins 84, 85 and 86 move onto 1000 Hz at about 0 dB; bin 87 loses too much.
    ASSERT_EQ (a.getPointCount(), 3);
    for (int i = 0; i < a.getPointCount(); ++i)
    {
        EXPECT_NEAR (a.getPoints()[i].frequencyHz, 1000.0, 0.01);
        EXPECT_NEAR (a.getPoints()[i].levelDb, 0.0, 0.3);
    }
    const float* spectrum = a.getSpectrumDb();
    EXPECT_NEAR (*std::max_element (spectrum, spectrum + 2048), -0.6, 0.2);
    // Bin 87 sits 1.66 bins from the tone: a window loss of about 20.6 dB.
    EXPECT_NEAR (a.getAttenuation (83), 20.6, 0.5);
}

// The four windows by their main lobes: the level a tone loses half a bin,
// one, two and three bins from a bin's centre (their scalloping loss at half
// a bin: 1.42 dB for Hann, 0.83 dB for the 4-term Blackman-Harris). Losses past
// 40 dB read 40.
TEST (ReassignedAnalyser, EachWindowLosesWhatItsMainLobeGives)
{
    struct Case
    {
        int window;
        float half, one, two, three;
    };
    for (const auto& c : { Case { 0, 1.424f, 6.021f, 40.0f, 40.0f }, Case { 1, 0.826f, 3.343f, 14.115f, 35.768f },
                           Case { 2, 0.851f, 3.443f, 14.524f, 36.693f }, Case { 3, 1.065f, 4.351f, 19.29f, 40.0f } })
    {
        ReassignedAnalyser a;
        a.prepare (rate);
        auto config = hannConfig();
        config.window = c.window;
        a.configure (config);
        EXPECT_NEAR (a.getAttenuation (0), 0.0f, 1e-4f) << c.window;
        EXPECT_NEAR (a.getAttenuation (25), c.half, 0.02f) << c.window;
        EXPECT_NEAR (a.getAttenuation (50), c.one, 0.02f) << c.window;
        EXPECT_NEAR (a.getAttenuation (100), c.two, 0.05f) << c.window;
        EXPECT_NEAR (a.getAttenuation (150), c.three, 0.1f) << c.window;
    }
}

TEST (ReassignedAnalyser, SilenceGivesNoPointsAndDecimationLowersTheRate)
{
    ReassignedAnalyser a;
    a.prepare (rate);
    a.configure (hannConfig());
    analyseSine (a, 1000.0, 0.0f, 4096);
    EXPECT_EQ (a.getPointCount(), 0);

    auto c = hannConfig();
    c.decimation = 4;
    a.configure (c);
    EXPECT_EQ (a.getEffectiveRate(), 12000.0);
    analyseSine (a, 2000.0, 0.5f, 4 * 4096 + 4 * 512);
    ASSERT_GT (a.getPointCount(), 0);
    for (int i = 0; i < a.getPointCount(); ++i)
    {
        EXPECT_LT (a.getPoints()[i].frequencyHz, 6000.0f);
        EXPECT_NEAR (a.getPoints()[i].frequencyHz, 2000.0, 0.05);
    }
}

TEST (ReassignedAnalyser, OnlyStructuralChangesRestartTheFrame)
{
    ReassignedAnalyser a;
    a.prepare (rate);
    a.configure (hannConfig());
    for (int i = 0; i < 4096; ++i)
        a.pushSample (0.1f);

    auto cheap = hannConfig();
    cheap.floorDb = -30.0f;
    cheap.maxShiftBins = 1.0f;
    a.configure (cheap);
    int boundaries = 0;
    for (int i = 0; i < 512; ++i)
        boundaries += a.pushSample (0.1f) ? 1 : 0;
    EXPECT_EQ (boundaries, 1) << "the ring was kept";

    auto structural = cheap;
    structural.overlap = 4;
    a.configure (structural);
    boundaries = 0;
    int first = -1;
    for (int i = 0; i < 8192; ++i)
        if (a.pushSample (0.1f))
        {
            if (first < 0)
                first = i;
            ++boundaries;
        }
    EXPECT_EQ (first, 4095) << "a full new frame first";
    EXPECT_EQ (boundaries, 5);
}

// The frame analyser of the resynthesis Partials analysis measures when a
// sound happens inside the frame: a click off the frame's centre is reported
// at its time, and every point names the bin it came from.
TEST (PartialsFrameAnalyser, AClickOffTheCentreIsReportedAtItsTime)
{
    struct Case
    {
        int window, offset;
    };
    for (const auto& c : { Case { 0, 300 }, Case { 0, -700 }, Case { 1, 150 }, Case { 3, -40 } })
    {
        PartialsFrameAnalyser a;
        a.prepare (rate);
        PartialsFrameAnalyser::Config config;
        config.fftOrder = 12;
        config.overlap = 4;
        config.window = c.window;
        config.timeReassign = true;
        config.maxShiftBins = 2.5f;
        config.floorDb = -60.0f;
        config.keepSpectrum = true;
        a.configure (config);
        a.maxPoints = 2048;

        bool boundary = false;
        for (int i = 0; i < 4096; ++i)
            boundary = a.pushSample (i == 2048 + c.offset ? 1.0f : 0.0f);
        ASSERT_TRUE (boundary);
        a.analyseFrame();
        ASSERT_GT (a.getPointCount(), 1000) << c.window;
        const double binHz = rate / 4096.0;
        for (int i = 0; i < a.getPointCount(); ++i)
        {
            const auto& p = a.getPoints()[i];
            ASSERT_NEAR (p.timeOffset * a.getHop(), (double) c.offset, 3.0) << c.window << " " << c.offset << " " << i;
            ASSERT_EQ (p.bin, (int) std::lround (p.frequencyHz / binHz)) << i;
        }

        // The analysis sets how many points a frame keeps.
        a.maxPoints = 10;
        a.analyseFrame();
        EXPECT_EQ (a.getPointCount(), 10);
    }
}

TEST (SampleFifo, HoldsOneLessThanItsCapacityAndReadsAroundTheWrap)
{
    SampleFifo f;
    f.reset (8);
    for (int i = 0; i < 10; ++i)
        f.push ((float) i);
    EXPECT_EQ (f.available(), 7);
    float out[16] = {};
    EXPECT_EQ (f.read (out, 5), 5);
    EXPECT_EQ (out[4], 4.0f);
    for (int i = 20; i < 24; ++i)
        f.push ((float) i);
    EXPECT_EQ (f.read (out, 16), 6);
    const float expected[] = { 5, 6, 20, 21, 22, 23 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out[i], expected[i]);
    EXPECT_EQ (f.available(), 0);
}

TEST (AnalyserTexts, FrequenciesAndLevels)
{
    EXPECT_EQ (formatFrequency (12500.0f), "12.5 kHz");
    EXPECT_EQ (formatFrequency (1250.0f), "1.25 kHz");
    EXPECT_EQ (formatFrequency (1000.0f), "1.00 kHz");
    EXPECT_EQ (formatFrequency (440.0f), "440 Hz");
    EXPECT_EQ (formatFrequency (20.0f), "20.0 Hz");
    EXPECT_EQ (formatLevel (-12.34f), "-12.3 dB");
    EXPECT_EQ (formatLevel (-400.0f), "-");
}

TEST (Spectrogram, SettingsFromTheKnobs)
{
    EXPECT_EQ (ReassignedSpectrogramModule::autoDecimation (44100.0, 20000.0f), 1);
    EXPECT_EQ (ReassignedSpectrogramModule::autoDecimation (44100.0, 1000.0f), 16);
    EXPECT_EQ (ReassignedSpectrogramModule::autoDecimation (48000.0, 2000.0f), 8);
    EXPECT_FLOAT_EQ (ReassignedSpectrogramModule::maxShiftForAccuracy (0.0f), 4.0f);
    EXPECT_FLOAT_EQ (ReassignedSpectrogramModule::maxShiftForAccuracy (50.0f), 1.0f);
    EXPECT_NEAR (ReassignedSpectrogramModule::maxShiftForAccuracy (100.0f), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ (ReassignedSpectrogramModule::maxShiftForAccuracy (-5.0f), 4.0f);

    ModuleDriver d ("util.spectrogram", rate);
    auto& m = static_cast<ReassignedSpectrogramModule&> (*d);
    auto c = m.currentSettings();
    EXPECT_EQ (c.fftOrder, 12);
    EXPECT_EQ (4096 / c.overlap, 512);
    EXPECT_FALSE (c.keepSpectrum);

    // Decimate /4: with Speed Lock a hop still spans 512 input samples, without it 2048.
    d.set ("decim", 3.0f);
    c = m.currentSettings();
    EXPECT_EQ (c.decimation, 4);
    EXPECT_EQ (4096 / c.overlap * c.decimation, 512);
    d.set ("speedLock", 0.0f);
    EXPECT_EQ (4096 / m.currentSettings().overlap * 4, 2048);
    d.set ("reassign", 0.0f);
    EXPECT_TRUE (m.currentSettings().keepSpectrum);
}

TEST (Spectrogram, QueuesOneFramePerHopForTheViewAndPassesCyanOn)
{
    ModuleDriver d ("util.spectrogram", rate);
    auto& m = static_cast<ReassignedSpectrogramModule&> (*d);
    d.connect (0);
    // The shared analysis thread may have configured the analysers before
    // prepare set the rate; let it settle on the final setup before feeding
    // it, or it drops what it has read when it reconfigures.
    ASSERT_TRUE (waitForSettledAnalysis (m));
    const int hops = 10;
    const int samples = 4096 + hops * 512;
    for (int i = 0; i < samples; ++i)
    {
        d.inputs[0].left = d.inputs[0].right = 0.5f * (float) std::sin (i * 0.13);
        d.inputs[1].left = 0.9f;
        const auto out = d.global();
        ASSERT_EQ (out.left, d.inputs[0].left);
    }
    auto queued = [&] {
        const juce::ScopedLock sl (m.resultLock);
        return m.frameCount;
    };
    EXPECT_TRUE (waitFor ([&] { return queued() == hops + 1; })) << queued();
    const int firstGeneration = m.generation.load();
    {
        const juce::ScopedLock sl (m.resultLock);
        const auto& f = m.frames[(size_t) m.frameHead];
        EXPECT_GT (f.pointCount[0], 0);
        EXPECT_EQ (f.pointCount[1], 0);
        EXPECT_EQ (f.binCount[0], 0);
        EXPECT_EQ (f.generation, firstGeneration);
    }

    SpectrogramView view (m);
    view.setSize (560, 300);
    EXPECT_EQ (view.takeFrames(), hops + 1);
    EXPECT_EQ (queued(), 0);

    // A second input restarts the analysers under a new generation.
    d.connect (1);
    EXPECT_TRUE (waitFor ([&] { return m.generation.load() > firstGeneration; }));
}

// The view's queue holds 48 frames: while it is full the hops go by without a
// frame, and none of them is written later; with Freeze on no frame is made
// at all, and turned off the next hop makes one again.
TEST (Spectrogram, AFullQueueAndFreezeWriteNoFrame)
{
    ModuleDriver d ("util.spectrogram", rate);
    auto& m = static_cast<ReassignedSpectrogramModule&> (*d);
    d.connect (0);
    ASSERT_TRUE (waitForSettledAnalysis (m));
    int t = 0;
    const auto feed = [&] (int samples) {
        for (int i = 0; i < samples; ++i, ++t)
        {
            d.inputs[0].left = d.inputs[0].right = 0.5f * (float) std::sin (t * 0.13);
            d.global();
        }
        return waitForAnalysedQueue (m);
    };
    const auto queued = [&] {
        const juce::ScopedLock sl (m.resultLock);
        return m.frameCount;
    };

    ASSERT_TRUE (feed (4096 + 80 * 512)); // 81 hops
    EXPECT_EQ (queued(), ReassignedSpectrogramModule::queueSize);
    SpectrogramView view (m);
    view.setSize (560, 300);
    EXPECT_EQ (view.takeFrames(), ReassignedSpectrogramModule::queueSize);
    ASSERT_TRUE (waitForSettledAnalysis (m));
    EXPECT_EQ (queued(), 0) << "a hop that found the queue full was written later";

    d.set ("freeze", 1.0f);
    ASSERT_TRUE (feed (20 * 512));
    EXPECT_EQ (queued(), 0) << "frozen";
    d.set ("freeze", 0.0f);
    ASSERT_TRUE (feed (10 * 512));
    EXPECT_EQ (queued(), 10);
}

TEST (SpectrumCompare, PublishesTheNewestFrameOfEachConnectedInput)
{
    ModuleDriver d ("util.spectrumcompare", rate);
    auto& m = static_cast<SpectrumCompareModule&> (*d);
    d.set ("fft", 0.0f);
    for (int i : { 0, 1, 2 })
        d.connect (i);
    for (int i = 0; i < 8192; ++i)
    {
        const float x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1500.0 * i / rate);
        for (auto& in : d.inputs)
            in.left = in.right = x;
        d.global();
    }
    SpectrumCompareModule::ChannelResult r[3];
    EXPECT_TRUE (waitFor ([&] {
        const juce::ScopedLock sl (m.resultLock);
        return m.results[0].fresh && m.results[1].fresh && m.results[2].fresh;
    }));
    // The shared thread works through what was fed at its own pace and may
    // publish one input's frame before the others' (under load it does):
    // once it has analysed all of it, each holds the last frame.
    ASSERT_TRUE (waitForAnalysedQueue (m));
    bool taken[3] = {};
    for (int i = 0; i < 3; ++i)
        taken[i] = m.takeResult (i, r[i]);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (taken[i]);
    EXPECT_EQ (r[0].binCount, 512);
    EXPECT_DOUBLE_EQ (r[0].binHz, rate / 1024.0);
    ASSERT_GT (r[0].pointCount, 0);
    for (int i = 1; i < 3; ++i)
    {
        ASSERT_EQ (r[i].pointCount, r[0].pointCount);
        for (int k = 0; k < r[0].binCount; ++k)
            ASSERT_EQ (r[i].spectrumDb[(size_t) k], r[0].spectrumDb[(size_t) k]);
    }
    SpectrumCompareModule::ChannelResult again;
    EXPECT_FALSE (m.takeResult (0, again)) << "taken once";
}

// Frozen, the inputs keep being read but no result is published, whatever
// is fed or changed meanwhile; back on Run the next hop publishes the newest
// frame, at the FFT size set while frozen.
TEST (SpectrumCompare, FreezeKeepsTheLastPictureUntilRun)
{
    ModuleDriver d ("util.spectrumcompare", rate);
    auto& m = static_cast<SpectrumCompareModule&> (*d);
    d.set ("fft", 0.0f);
    d.connect (0);
    int t = 0;
    const auto feed = [&] (double hz, int samples) {
        for (int i = 0; i < samples; ++i, ++t)
        {
            d.inputs[0].left = d.inputs[0].right
                = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * t / rate);
            d.global();
        }
        return waitForAnalysedQueue (m);
    };
    const auto loudestHz = [] (const SpectrumCompareModule::ChannelResult& r) {
        const auto k = std::max_element (r.spectrumDb.begin(), r.spectrumDb.begin() + r.binCount) - r.spectrumDb.begin();
        return (double) k * r.binHz;
    };
    SpectrumCompareModule::ChannelResult r;

    ASSERT_TRUE (feed (1500.0, 8192));
    ASSERT_TRUE (m.takeResult (0, r));
    EXPECT_NEAR (loudestHz (r), 1500.0, rate / 1024.0);

    d.set ("freeze", 1.0f);
    ASSERT_TRUE (feed (6000.0, 8192));
    d.set ("fft", 2.0f);
    ASSERT_TRUE (feed (6000.0, 8192));
    EXPECT_FALSE (m.takeResult (0, r)) << "a frame was published while frozen";

    d.set ("freeze", 0.0f);
    ASSERT_TRUE (feed (6000.0, 1024)); // one hop of a 4096-point frame
    ASSERT_TRUE (m.takeResult (0, r));
    EXPECT_EQ (r.binCount, 2048);
    EXPECT_NEAR (loudestHz (r), 6000.0, rate / 4096.0);
}
