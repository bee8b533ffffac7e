// The card's graph views: the response curve, the spectrum view and the tap
// graphs, and the scope ring they read.

#include "CanvasTestSupport.h"
#include "ConditionWait.h"
#include "DrawnMarks.h"
#include "canvas/FilterCurve.h"
#include "canvas/FilterGraph.h"
#include "canvas/TapGraphs.h"

#include <cmath>
#include <thread>

using namespace brimvale::test;

namespace
{
// A module whose response is a fixed shape chosen by the test.
struct ShapedResponse : brimvale::SynthModule
{
    std::function<float (float)> shape;
    int calls = 0;
    bool answers = true;
    bool getFilterResponse (const float* f, float* db, int count) override
    {
        ++calls;
        if (! answers)
            return false;
        for (int i = 0; i < count; ++i)
            db[i] = shape (f[i]);
        return true;
    }
};

std::unique_ptr<brimvale::SynthModule> makeModule (const juce::String& type)
{
    auto m = ::createModule (getModuleRegistry(), type);
    m->prepare (44100.0);
    return m;
}
} // namespace

TEST (FilterCurveView, TopLevelFollowsThePeakInTwelveDecibelSteps)
{
    struct Case
    {
        float peak, top;
    };
    for (auto c : { Case { -20.0f, 18.0f }, Case { 15.0f, 18.0f }, Case { 15.5f, 30.0f }, Case { 20.0f, 30.0f },
                    Case { 27.0f, 30.0f }, Case { 28.0f, 42.0f }, Case { 40.0f, 54.0f }, Case { 400.0f, 54.0f } })
        EXPECT_FLOAT_EQ (FilterCurve::topLevelFor (c.peak), c.top) << c.peak;
}

TEST (FilterCurveView, RecomputesOnlyWhenAKnobTheRateOrTheWidthChanged)
{
    auto module = makeModule ("util.testcanvas.response");
    FilterCurve curve (module.get(), nullptr);
    curve.setSize (212, 104);
    const int afterSize = curve.computeCount;
    EXPECT_EQ (curve.columnMaxima.size(), 200u);
    EXPECT_EQ (curve.frequencies.size(), 800u);

    curve.check();
    EXPECT_EQ (curve.computeCount, afterSize);

    module->modulation[0] = 0.3f; // modulation alone does not redraw it
    curve.check();
    EXPECT_EQ (curve.computeCount, afterSize);

    module->setParameter ("cutoff", 400.0f);
    curve.check();
    EXPECT_EQ (curve.computeCount, afterSize + 1);

    module->prepare (96000.0);
    curve.check();
    EXPECT_EQ (curve.computeCount, afterSize + 2);

    curve.setSize (213, 104);
    EXPECT_EQ (curve.frequencies.size(), 804u);

    module->setParameter ("gain", 20.0f);
    curve.check();
    EXPECT_FLOAT_EQ (curve.topLevel, 30.0f);
}

// Four frequencies per pixel column, at the centres of the column's quarters
// on a logarithmic axis from 20 Hz to 20 kHz: a step at 1 kHz lands in the
// column at ln 50 / ln 1000 of the width. A module that gives no answer, or a
// curve too narrow for two columns, leaves no columns to draw.
TEST (FilterCurveView, FourFrequenciesPerColumnSpanTwentyHertzToTwentyKilohertz)
{
    ShapedResponse module;
    module.shape = [] (float f) { return f < 1000.0f ? 0.0f : -40.0f; };
    FilterCurve curve (&module, nullptr);
    curve.setSize (212, 104);
    const int c = 200, n = 4 * c;
    ASSERT_EQ (curve.frequencies.size(), (size_t) n);
    ASSERT_EQ (curve.columnMaxima.size(), (size_t) c);
    for (int i : { 0, 1, n / 2, n - 1 })
    {
        const double expected = 20.0 * std::pow (1000.0, (i + 0.5) / n);
        EXPECT_NEAR (curve.frequencies[(size_t) i] / expected, 1.0, 1.0e-5) << i;
    }
    const double stepAt = c * std::log (50.0) / std::log (1000.0); // 113.3
    for (int k = 0; k < c; ++k)
    {
        const bool below = k < (int) stepAt, above = k > (int) stepAt;
        if (below)
            EXPECT_TRUE (curve.columnMaxima[(size_t) k] == 0.0f && curve.columnMinima[(size_t) k] == 0.0f) << k;
        else if (above)
            EXPECT_TRUE (curve.columnMaxima[(size_t) k] == -40.0f && curve.columnMinima[(size_t) k] == -40.0f) << k;
        else
            EXPECT_TRUE (curve.columnMaxima[(size_t) k] == 0.0f && curve.columnMinima[(size_t) k] == -40.0f) << k;
    }

    module.answers = false;
    curve.setSize (300, 104);
    EXPECT_TRUE (curve.columnMaxima.empty());
    EXPECT_TRUE (curve.columnMinima.empty());
    module.answers = true;
    curve.setSize (13, 104); // one column
    EXPECT_TRUE (curve.columnMaxima.empty());
    curve.setSize (14, 104);
    EXPECT_EQ (curve.columnMaxima.size(), 2u);
}

TEST (FilterCurveView, NotchesAndBadValuesStayVisible)
{
    ShapedResponse module;
    // A notch narrower than a column at about 1 kHz, and a non-finite value at the top.
    module.shape = [] (float f) {
        if (f > 19000.0f)
            return std::numeric_limits<float>::quiet_NaN();
        return std::abs (f - 1000.0f) < 2.0f ? -60.0f : 0.0f;
    };
    FilterCurve curve (&module, nullptr);
    curve.setSize (312, 104);
    ASSERT_EQ (curve.columnMaxima.size(), 300u);
    bool notchColumn = false;
    for (size_t k = 0; k < curve.columnMaxima.size(); ++k)
        notchColumn = notchColumn || (curve.columnMaxima[k] == 0.0f && curve.columnMinima[k] == -60.0f);
    EXPECT_TRUE (notchColumn);
    EXPECT_FLOAT_EQ (curve.columnMinima.back(), -200.0f);
}

TEST (FilterCurveView, TheCurveAndItsAreaLeaveTheLevelNumbersClear)
{
    // Flat at 0 dB the curve passes just over the "0"; 6 dB below or above it
    // runs through the "0" or the "+12", and its area begins a pixel left of
    // the numbers.
    for (const float level : { 0.0f, -6.0f, 6.0f, -30.0f })
    {
        ShapedResponse module;
        module.shape = [level] (float) { return level; };
        FilterCurve curve (&module, nullptr);
        curve.setSize (230, 104);
        const auto found = ownMarksOnOwnTexts (curve);
        EXPECT_TRUE (found.isEmpty()) << level << " dB: " << found.joinIntoString ("; ");
    }
}

TEST (FilterCurveView, ModuleFreedWhileTheCurveLivesIsLeftAlone)
{
    auto module = std::make_unique<ShapedResponse>();
    module->shape = [] (float) { return 0.0f; };
    FilterCurve curve (module.get(), nullptr);
    curve.setSize (100, 80);
    module.reset();
    curve.check(); // a later tick: nothing to read, nothing to crash on
    curve.setSize (120, 80);
    EXPECT_TRUE (curve.columnMaxima.empty());
}

TEST (SpectrumView, FullScaleSineReadsNearZeroDecibelsAtOneKilohertz)
{
    auto module = makeModule ("util.testcanvas.response");
    module->setScopeEnabled (true);
    for (int i = 0; i < 8192; ++i)
    {
        const float s = (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0);
        module->writeScope (s, s);
    }
    FilterGraph graph (module.get(), nullptr);
    graph.setSize (300, 104);
    graph.update();
    ASSERT_TRUE (graph.hasSignal);
    ASSERT_EQ (graph.outputCurve.size(), 288u);

    const int m = 287;
    const int j1k = juce::roundToInt (m * std::log (1000.0 / 20.0) / std::log (1000.0));
    float peak = -1000.0f;
    int at = 0;
    for (int j = 0; j < 288; ++j)
        if (graph.outputCurve[(size_t) j] > peak)
            peak = graph.outputCurve[(size_t) (at = j)];
    EXPECT_NEAR (peak, 0.0f, 3.0f);
    EXPECT_NEAR (at, j1k, 2);
    EXPECT_NEAR (graph.inputCurve[(size_t) at], peak, 0.01f);
}

TEST (SpectrumView, NoRingIsSilenceAndAGoneModuleKeepsThePicture)
{
    auto module = makeModule ("util.testcanvas.response");
    FilterGraph graph (module.get(), nullptr);
    graph.setSize (20, 60);
    graph.update();
    EXPECT_FALSE (graph.hasSignal);
    EXPECT_EQ (graph.outputCurve.size(), 16u); // narrower than 28 pixels: still 16 points

    module->setScopeEnabled (true);
    for (int i = 0; i < 8192; ++i)
        module->writeScope (0.5f, 0.5f);
    graph.update();
    const auto picture = graph.outputCurve;
    module.reset();
    graph.update();
    EXPECT_EQ (graph.outputCurve, picture);
}

TEST (TapGraphsView, TabsSwitchTheViewAndReportTheStoredValue)
{
    auto module = makeModule ("fx.clipfold");
    std::vector<int> reported;
    TapGraphs graphs (module.get(), nullptr, 2, [&] (int v) { reported.push_back (v); });
    graphs.setSize (300, 104);
    EXPECT_EQ (graphs.getMode(), 1);
    EXPECT_TRUE (graphs.isFixed());
    EXPECT_TRUE (graphs.wave.isVisible());
    EXPECT_FALSE (graphs.spectrum.isVisible());

    auto releaseAt = [&] (int x, int y) {
        graphs.mouseUp (makeMouseEvent (graphs, { (float) x, (float) y }, {}, juce::Time (1), { (float) x, (float) y },
                                        juce::Time (1)));
    };
    EXPECT_FALSE (graphs.hitTest (100, 50)); // clicks elsewhere reach the card
    EXPECT_TRUE (graphs.hitTest (300 - 80, 10));
    releaseAt (300 - 80, 10); // "Spectrum"
    EXPECT_EQ (graphs.getMode(), 0);
    EXPECT_TRUE (graphs.spectrum.isVisible());
    releaseAt (300 - 30, 10);  // "Wave", still fixed
    releaseAt (300 - 130, 10); // "Fixed" off
    EXPECT_EQ (reported, (std::vector<int> { 0, 2, 1 }));
}

TEST (TapGraphsView, CardStoresTheChosenViewInThePatch)
{
    CanvasRig rig;
    const int id = rig.add ("fx.clipfold", 0, 0);
    rig.processor.findModule (id)->showGraph = true;
    rig.canvas.rebuildCards();
    auto* graphs = dynamic_cast<TapGraphs*> (rig.card (id).graphView.get());
    ASSERT_NE (graphs, nullptr);
    const int w = graphs->getWidth();
    graphs->mouseUp (
        makeMouseEvent (*graphs, { (float) w - 80, 10 }, {}, juce::Time (1), { (float) w - 80, 10 }, juce::Time (1)));
    EXPECT_EQ (rig.processor.findModule (id)->graphView, 0);
    rig.canvas.rebuildCards();
    EXPECT_EQ (dynamic_cast<TapGraphs*> (rig.card (id).graphView.get())->getMode(), 0);
}

TEST (ScopeRing, SwitchedOnWhileTheAudioThreadWritesIt)
{
    // The audio thread runs blocks of a patch whose card turns its scope on and
    // off; the ring is published before the flag, so the writer never sees a
    // flag without a ring, and the reader sees only finite recent samples.
    CanvasRig rig;
    rig.processor.prepareToPlay (48000.0, 256);
    const int osc = rig.add ("osc.basic", 0, 0);
    const int fx = rig.add ("fx.clipfold", 300, 0);
    const int out = rig.add ("io.audioOut", 600, 0);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", fx, "audioIn"));
    ASSERT_TRUE (rig.processor.addCable (fx, "audioOut", out, "audioIn"));
    for (auto& m : rig.processor.modules)
        m->showGraph = false;
    rig.canvas.rebuildCards();
    rig.processor.keyboardState.noteOn (1, 60, 1.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            rig.processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    auto& card = rig.card (fx);
    auto* module = rig.processor.findModule (fx)->module.get();
    std::vector<float> in (4096), outSide (4096);
    for (int i = 0; i < 50; ++i)
    {
        card.toggleGraph();
        module->readScope (in.data(), outSide.data(), 4096);
        for (float v : outSide)
            ASSERT_TRUE (std::isfinite (v));
        const int seen = blocks.load();
        if (! waitUntil ([&] { return blocks.load() >= seen + 2; }))
        {
            ADD_FAILURE() << "the audio thread stopped";
            break;
        }
    }
    EXPECT_TRUE (waitUntil ([&] { return blocks.load() > 100; }));
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
}
