// The Periodogram's card: columns from bins and from reassigned points,
// smoothing, envelopes, the floor, the readout and a module gone away.

#include "CanvasTestSupport.h"
#include "modules/spectral/SpectrumCompareView.h"

#include "engine/ModuleRegistry.h"

using namespace brimvale;
using namespace brimvale::spectral;

namespace
{
using P = SpectrumCompareModule;

struct SpectrumCompareViewRig
{
    SpectrumCompareViewRig()
    {
        auto m = createModule (getModuleRegistry(), "util.spectrumcompare");
        module.reset (dynamic_cast<SpectrumCompareModule*> (m.release()));
        module->prepare (48000.0);
        view = std::make_unique<SpectrumCompareView> (*module);
        view->setSize (560, 280);
    }

    // Publishes a flat spectrum (or one point) as a fresh result of `input`.
    void publish (int input, float db, float pointHz = 0.0f)
    {
        module->inputConnected[input] = true;
        const juce::ScopedLock sl (module->resultLock);
        auto& r = module->results[(size_t) input];
        r.binCount = 2048;
        r.binHz = 48000.0 / 4096.0;
        std::fill (r.spectrumDb.begin(), r.spectrumDb.begin() + r.binCount, db);
        r.pointCount = pointHz > 0.0f ? 1 : 0;
        if (pointHz > 0.0f)
            r.points[0] = { pointHz, db, 0.0f };
        r.fresh = true;
    }

    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, 560, 280, true);
        juce::Graphics g (image);
        view->paintEntireComponent (g, true);
    }

    std::unique_ptr<SpectrumCompareModule> module;
    std::unique_ptr<SpectrumCompareView> view;
};
} // namespace

TEST (SpectrumCompareView, TracesSmoothingEnvelopesAndFloor)
{
    SpectrumCompareViewRig rig;
    auto& v = *rig.view;
    rig.module->setParameter ("speed", 3.0f); // Slow: k = 0.94
    rig.module->setParameter ("hold", 2.0f);  // Hold
    rig.publish (0, -20.0f);
    v.refresh();
    const auto& trace = v.getTrace (0);
    ASSERT_EQ ((int) trace.size(), v.plotWidth());
    for (float x : trace)
        EXPECT_FLOAT_EQ (x, -20.0f);

    // Falling: toward the new level by 6 % of the distance per frame.
    rig.publish (0, -60.0f);
    v.refresh();
    EXPECT_NEAR (trace[100], -20.0f * 0.94f + -60.0f * 0.06f, 1e-3f);
    EXPECT_FLOAT_EQ (v.getEnvelope (0)[100], -20.0f);

    // Top - Range - 12 (= -102 dB) is the floor: a trace falling past it
    // rests there; a fresh column below it is empty.
    rig.module->setParameter ("speed", 0.0f);
    rig.publish (0, -101.0f);
    v.refresh();
    EXPECT_FLOAT_EQ (trace[100], -101.0f);
    rig.publish (0, -103.0f);
    v.refresh();
    EXPECT_FLOAT_EQ (trace[100], -102.0f);
    rig.publish (2, -103.0f);
    v.refresh();
    EXPECT_FLOAT_EQ (v.getTrace (2)[100], -400.0f);
    EXPECT_FLOAT_EQ (v.getEnvelope (0)[100], -20.0f); // held
    v.clearEnvelopes();
    EXPECT_FLOAT_EQ (v.getEnvelope (0)[100], -400.0f);

    // No fresh result: nothing changes.
    v.refresh();
    EXPECT_FLOAT_EQ (trace[100], -102.0f);
    rig.paintOnce();
}

TEST (SpectrumCompareView, ReassignedPointsAndTheReadout)
{
    SpectrumCompareViewRig rig;
    auto& v = *rig.view;
    rig.module->setParameter ("precision", 1.0f);
    rig.module->setParameter ("speed", 0.0f);
    rig.module->setParameter ("delta", 1.0f);
    rig.publish (0, -10.0f, 1000.0f);
    rig.publish (1, -16.0f, 1000.0f);
    v.refresh();
    const int c = (int) std::lround (v.frequencyToX (1000.0f));
    EXPECT_FLOAT_EQ (v.getTrace (0)[(size_t) c], -10.0f);
    EXPECT_FLOAT_EQ (v.getTrace (0)[(size_t) c + 3], -400.0f);

    v.showReadoutAt ({ (float) c + 2.0f, 100.0f });
    EXPECT_TRUE (v.isReadoutVisible());
    const auto text = v.readoutText();
    EXPECT_TRUE (text.contains ("C: -10.0 dB")) << text;
    EXPECT_TRUE (text.contains ("P: -16.0 dB")) << text;
    EXPECT_TRUE (text.contains ("C-P: 6.0 dB")) << text;
    EXPECT_TRUE (text.contains ("B5")) << text; // 1 kHz is B5 +? ct

    // Left of the plot the readout pins to the first column.
    v.showReadoutAt ({ -30.0f, 100.0f });
    EXPECT_TRUE (v.readoutText().startsWith ("20.0 Hz")) << v.readoutText();
    rig.paintOnce();

    // Low above High: the axis runs from the smaller to the larger.
    rig.module->setParameter ("low", 5000.0f);
    rig.module->setParameter ("high", 100.0f);
    EXPECT_NEAR (v.frequencyAt (0.0f), 100.0f, 0.01f);
    EXPECT_NEAR (v.frequencyAt (1.0f), 5000.0f, 0.1f);

    rig.module.reset();
    v.refresh();
    rig.paintOnce();
    EXPECT_TRUE (v.readoutText().isEmpty());
}
