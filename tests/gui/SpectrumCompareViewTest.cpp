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

namespace
{
juce::Image paintedView (SpectrumCompareView& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour viewBackground (0xff0b0d10), cyan (0xff3fe6f2), pink (0xffff6fbe), yellow (0xffffd23f);
} // namespace

// The legend's swatches: lit for connected inputs, faint (alpha 0.3) for the
// others; with Delta on the third one stands for Cyan minus Pink and lights
// only while both are patched.
TEST (SpectrumCompareView, LegendSwatchesLightForConnectedInputs)
{
    struct Case
    {
        const char* what;
        bool connected[3];
        bool delta;
        bool lit[3];
    };
    const Case cases[] = {
        { "nothing patched", { false, false, false }, false, { false, false, false } },
        { "Cyan and Yellow", { true, false, true }, false, { true, false, true } },
        { "delta, Pink missing", { true, false, true }, true, { true, false, false } },
        { "delta, Cyan and Pink", { true, true, false }, true, { true, true, true } },
    };
    const juce::Colour colours[3] = { cyan, pink, yellow };
    const int swatchX[3] = { 7, 63, 119 }; // slots of 56, 56 and 84 from x = 6, each swatch 8 x 3 at y 5
    for (const auto& c : cases)
    {
        SpectrumCompareViewRig rig;
        rig.module->setParameter ("delta", c.delta ? 1.0f : 0.0f);
        for (int i = 0; i < 3; ++i)
            rig.module->inputConnected[i] = c.connected[i];
        const auto image = paintedView (*rig.view);
        for (int i = 0; i < 3; ++i)
        {
            const auto expected = c.lit[i] ? colours[i] : viewBackground.overlaidWith (colours[i].withAlpha (0.3f));
            for (int x = swatchX[i]; x < swatchX[i] + 8; ++x)
                EXPECT_TRUE (near (image.getPixelAt (x, 6), expected))
                    << c.what << ": swatch " << i << " at x " << x << " is " << image.getPixelAt (x, 6).toDisplayString (false);
        }
    }
}

// A flat Cyan spectrum drawn as a graph: the line at its level, the faint
// area under it down to the baseline, nothing above it. Bars fill 2 of every
// 3 columns at alpha 140.
TEST (SpectrumCompareView, TraceIsDrawnAtItsLevel)
{
    for (const bool bars : { false, true })
    {
        SpectrumCompareViewRig rig;
        auto& v = *rig.view;
        rig.module->setParameter ("style", bars ? 1.0f : 0.0f);
        rig.module->setParameter ("speed", 0.0f);
        rig.module->setParameter ("labels", 0.0f);
        rig.publish (0, -30.0f);
        v.refresh();
        const auto image = paintedView (v);
        const int y = (int) v.levelToY (-30.0f);
        const int below = (int) std::lround ((v.levelToY (-60.0f) + v.levelToY (-72.0f)) * 0.5f); // between grid lines
        const int above = (int) std::lround ((v.levelToY (-12.0f) + v.levelToY (-24.0f)) * 0.5f);
        const int x = 300; // column 298; in bars, the group from column 297 fills x 299 and 300
        const auto fill = viewBackground.overlaidWith (bars ? cyan.withAlpha ((juce::uint8) 140) : cyan.withAlpha (0.16f));
        EXPECT_TRUE (near (image.getPixelAt (x, below), fill, 4)) << bars << " " << image.getPixelAt (x, below).toDisplayString (false);
        EXPECT_TRUE (near (image.getPixelAt (x, above), viewBackground)) << bars;
        // The line (1.4 pixels at alpha 0.95, or the bar's opaque 1.5-pixel top) covers most of row y.
        const auto atLine = image.getPixelAt (x, y);
        const bool line = atLine.getGreen() > 140 && atLine.getBlue() > 140 && atLine.getRed() < atLine.getGreen() / 2;
        EXPECT_TRUE (line) << bars << " no trace at y " << y << ": " << atLine.toDisplayString (false);
    }
}

// Delta on with View "All": Yellow draws Cyan minus Pink around the centre
// line, up for a louder Cyan and down for a louder Pink, the full Delta +/-
// range spanning half the plot's height either way; with Delta off no
// difference is drawn.
TEST (SpectrumCompareView, DeltaDrawsCyanMinusPinkAroundTheCentre)
{
    struct Case
    {
        const char* what;
        float cyanDb, pinkDb;
        bool delta;
    };
    // H = 262: the centre row is 16 + 130.5, 12 dB of the 24 dB range a quarter of the height from it.
    const float centre = 16.0f + 130.5f;
    for (const auto& c : { Case { "Cyan 12 dB louder", -20.0f, -32.0f, true },
                           Case { "Pink 12 dB louder", -32.0f, -20.0f, true },
                           Case { "delta off", -20.0f, -32.0f, false } })
    {
        SpectrumCompareViewRig rig;
        auto& v = *rig.view;
        rig.module->setParameter ("speed", 0.0f);
        rig.module->setParameter ("labels", 0.0f);
        rig.module->setParameter ("delta", c.delta ? 1.0f : 0.0f);
        rig.publish (0, c.cyanDb);
        rig.publish (1, c.pinkDb);
        v.refresh();
        const auto image = paintedView (v);
        const float difference = c.cyanDb - c.pinkDb;
        const int row = (int) (centre - difference / 24.0f * 130.5f);
        for (const int x : { 250, 300, 400 })
        {
            const auto pixel = image.getPixelAt (x, row);
            EXPECT_EQ (near (pixel, yellow), c.delta) << c.what << " at x " << x << ", row " << row << ": "
                                                      << pixel.toDisplayString (false);
        }
    }
}
