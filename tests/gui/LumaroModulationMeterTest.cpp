// Lumaro's live modulation display in the editor: the meter on a modulated
// control, the range an amount knob sweeps while hovered, the source bars
// and their smoothing, the selected source's outline and the drag dot.

#include "GuiTestSupport.h"
#include "LumaroEditorRig.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/effects/EffectsPage.h"
#include "hosted/lumaro/interface/frame/HeaderSection.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/modulation/ModulationSections.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/ModulationAmountKnob.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
// One control, one source button and the manager over them.
struct MeterBench : brimvale::test::LumaroTestHost
{
    MeterBench() : LumaroTestHost (800, 600), controls ("controls"), button ("lfo_1"), cutoff ("filter_1_cutoff")
    {
        addAndMakeVisible (controls);
        controls.setBounds (getLocalBounds());
        cutoff.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        controls.addSlider (&cutoff);
        cutoff.setBounds (300, 200, 60, 60);
        controls.addModulationButton (&button);
        controls.addAndMakeVisible (button);
        button.setBounds (40, 300, 120, 80);
        std::map<std::string, SynthSlider*> sliders { { "filter_1_cutoff", &cutoff } };
        auto& engine = plugin.getEngine();
        manager = std::make_unique<ModulationManager> (controls.getAllModulationButtons(), sliders,
                                                       engine.getMonoModulationOutputs(),
                                                       engine.getPolyModulationOutputs());
        controls.addSubSection (manager.get());
        manager->setBounds (getLocalBounds());
        controls.setSkinValues (skin, true);
        manager->reset();
    }
    ~MeterBench() override { manager.reset(); }

    juce::MouseEvent at (juce::Point<int> p) { return mouseEvent (*manager, p.toFloat(), p.toFloat()); }
    void drag (juce::Point<int> over)
    {
        manager->sourcePressed (&button);
        manager->dragOutStarted (&button, at (button.getBounds().getCentre()));
        manager->dragOutMoved (at (over));
        manager->dragOutEnded();
    }
    // What the audio thread would publish after a block.
    void publish (const rozoz::StatusProbe* probe, float value)
    {
        const_cast<rozoz::StatusProbe*> (probe)->store (rozoz::poly_float (value));
    }
    juce::Image draw (bool animate = true)
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        manager->drawMeters (wrapper, animate);
        manager->renderOpenGlComponents (wrapper, animate);
        wrapper.restoreViewPort();
        return image;
    }
    // The last of `frames` animated frames: what a fade shows once it is done.
    juce::Image settle (int frames = 5)
    {
        for (int i = 1; i < frames; ++i)
            draw();
        return draw();
    }
    int pixelsOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area) const
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                 + std::abs (p.getBlue() - colour.getBlue()) < 24
                             && p.getAlpha() > 200
                         ? 1
                         : 0;
            }
        return n;
    }
    juce::Colour colour (int id) { return manager->findColour (id, true).withAlpha (1.0f); }

    SynthSection controls;
    ModulationButton button;
    SynthSlider cutoff;
    std::unique_ptr<ModulationManager> manager;
};
} // namespace

TEST (LumaroModulationMeters, AModulatedControlShowsWhereTheEngineHoldsIt)
{
    MeterBench bench;
    ModulationMeter* meter = bench.manager->getMeter ("filter_1_cutoff");
    ASSERT_NE (meter, nullptr);
    EXPECT_FALSE (meter->isModulated());
    EXPECT_TRUE (meter->isRotary());
    const rozoz::StatusProbe* mono = bench.plugin.getEngine().getModulationReadout ("filter_1_cutoff", false);
    ASSERT_NE (mono, nullptr);

    bench.cutoff.setValue (bench.cutoff.proportionOfLengthToValue (0.3), juce::dontSendNotification);
    bench.drag (bench.cutoff.getBounds().getCentre());
    ASSERT_NE (bench.plugin.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    EXPECT_TRUE (meter->isModulated());
    EXPECT_EQ (meter->getBounds(), bench.cutoff.getBounds());

    // The engine's value is shown as a proportion of the control's range,
    // clamped, and a value that is no number shows the control itself.
    struct Case
    {
        float proportion, shown;
    };
    for (const Case& c : { Case { 0.7f, 0.7f }, Case { 0.3f, 0.3f }, Case { 1.6f, 1.0f }, Case { -0.4f, 0.0f } })
    {
        const float value = (float) bench.cutoff.getMinimum()
                            + c.proportion * (float) (bench.cutoff.getMaximum() - bench.cutoff.getMinimum());
        bench.publish (mono, value);
        meter->updateDrawing (true);
        EXPECT_NEAR (meter->getModulationPercent (0), c.shown, 1e-4) << c.proportion;
        EXPECT_NEAR (meter->getModulationPercent (1), c.shown, 1e-4) << c.proportion;
    }
    bench.publish (mono, std::nanf (""));
    meter->updateDrawing (true);
    EXPECT_NEAR (meter->getModulationPercent (0), 0.3f, 1e-4);

    // The ring's ends are the knob's own position and the engine's, as
    // angles over 0.8 of a turn centred on the top.
    bench.publish (mono, (float) bench.cutoff.proportionOfLengthToValue (0.7));
    meter->updateDrawing (true);
    const auto angle = [] (float x) { return x * 5.0265484f - 2.5132742f; };
    const OpenGlMultiQuad& quads = *meter->getQuads();
    for (int lane : { 0, 1 })
    {
        EXPECT_NEAR (quads.getShaderValue (meter->getQuadIndex(), 2 * lane), angle (0.3f), 1e-4) << lane;
        EXPECT_NEAR (quads.getShaderValue (meter->getQuadIndex(), 2 * lane + 1), angle (0.7f), 1e-4) << lane;
    }

    // Drawn as a ring outside the knob from its position to the engine's,
    // in the colour of both channels where they agree and in the left
    // channel's where only it reaches; at the control's own position
    // nothing of it shows.
    const auto area = bench.cutoff.getBounds().expanded (4);
    const juce::Colour both = bench.colour (Skin::kModulationMeter);
    const juce::Colour left = bench.colour (Skin::kModulationMeterLeft);
    bench.publish (mono, (float) bench.cutoff.proportionOfLengthToValue (0.95));
    const int swept = bench.pixelsOf (bench.draw(), both, area);
    EXPECT_GT (swept, 20);
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), both, area), 0) << "with animation off no meter is drawn";
    EXPECT_EQ (bench.pixelsOf (bench.draw(), left, area), 0);
    const_cast<rozoz::StatusProbe*> (mono)->store (
        rozoz::poly_float ((float) bench.cutoff.proportionOfLengthToValue (0.95),
                           (float) bench.cutoff.proportionOfLengthToValue (0.5), 0.0f, 0.0f));
    const juce::Image split = bench.draw();
    EXPECT_GT (bench.pixelsOf (split, left, area), 10);
    EXPECT_LT (bench.pixelsOf (split, both, area), swept);
    bench.publish (mono, (float) bench.cutoff.getValue());
    EXPECT_LT (bench.pixelsOf (bench.draw(), both, area), swept / 4);

    // Without the connection the meter goes.
    bench.publish (mono, (float) bench.cutoff.proportionOfLengthToValue (0.95));
    bench.manager->disconnectModulation ("lfo_1", "filter_1_cutoff");
    EXPECT_FALSE (meter->isModulated());
    EXPECT_EQ (bench.pixelsOf (bench.draw(), both, area), 0);
}

TEST (LumaroModulationMeters, HoveringAnAmountKnobShowsTheRangeItSweeps)
{
    struct Case
    {
        double position;
        bool bipolar;
        float from, to;
    };
    for (const Case& c : { Case { 0.3, false, 0.3f, 1.0f }, Case { 0.5, true, 0.25f, 0.75f } })
    {
        MeterBench bench;
        bench.cutoff.setValue (bench.cutoff.proportionOfLengthToValue (c.position), juce::dontSendNotification);
        bench.drag (bench.cutoff.getBounds().getCentre());
        ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
        ASSERT_TRUE (knob->isVisible());
        knob->setBipolarFlag (c.bipolar);
        bench.manager->hoverStarted (knob);
        SCOPED_TRACE (c.position);
        ASSERT_EQ (bench.manager->getAmountHighlightMeter(), bench.manager->getMeter ("filter_1_cutoff"));
        const OpenGlQuad& shown = bench.manager->getAmountHighlight (true);
        const auto angle = [] (float x) { return x * 5.0265484f - 2.5132742f; };
        EXPECT_TRUE (shown.isActive());
        EXPECT_NEAR (shown.getShaderValue (0, 0), angle (c.from), 1e-4);
        EXPECT_NEAR (shown.getShaderValue (0, 1), angle (c.to), 1e-4);
        EXPECT_GT (bench.pixelsOf (bench.settle(), bench.colour (Skin::kModulationMeter), bench.cutoff.getBounds().expanded (4)), 20);

        // A turn of the knob moves the range with it; it stays while the
        // knob is dragged and goes when the pointer leaves.
        bench.manager->beginModulationEdit (knob);
        knob->setValue (0.2, juce::sendNotificationSync);
        EXPECT_NEAR (shown.getShaderValue (0, 1) - shown.getShaderValue (0, 0), 0.2f * 5.0265484f, 1e-4);
        bench.manager->hoverEnded (knob);
        EXPECT_NE (bench.manager->getAmountHighlightMeter(), nullptr);
        bench.manager->endModulationEdit (knob);
        EXPECT_EQ (bench.manager->getAmountHighlightMeter(), nullptr);
    }
}

// With animation off the manager's meters, bars, outline and dot rest, but
// the amount knobs it lays over the controls still draw: they take clicks,
// and a knob the user cannot see would be turned blind.
TEST (LumaroModulationMeters, WithAnimationOffTheAmountKnobsStillShow)
{
    MeterBench bench;
    bench.drag (bench.cutoff.getBounds().getCentre());
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    ASSERT_TRUE (knob->isVisible());
    const auto area = bench.manager->getLocalArea (knob, knob->getLocalBounds());
    ASSERT_FALSE (area.isEmpty());
    for (bool animate : { true, false })
    {
        const juce::Image image = bench.draw (animate);
        int drawn = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (drawn, area.getWidth() * area.getHeight() / 20) << "animate " << animate;
    }
}

TEST (LumaroModulationMeters, SourceBarsSmoothTowardsTheLiveValueAndSkipMissingValues)
{
    struct Case
    {
        double elapsedMs;
        float factor;
    };
    for (const Case& c : { Case { 1000.0 / 60.0, 0.25f }, Case { 67.0, 1.0f }, Case { 500.0, 1.0f }, Case { 0.0, 0.0f },
                           Case { -5.0, 0.0f }, Case { std::nan (""), 1.0f } })
        EXPECT_NEAR (ModulationManager::smoothingFactor (c.elapsedMs), c.factor, 1e-4) << c.elapsedMs;

    MeterBench bench;
    bench.drag (bench.cutoff.getBounds().getCentre());
    rozoz::StatusProbe* lfo = bench.plugin.getEngine().getStatusOutput ("lfo_1");
    ASSERT_NE (lfo, nullptr);
    const auto bar = bench.manager->getLocalArea (&bench.button, bench.button.getMeterArea());
    const juce::Colour primary = bench.colour (Skin::kWidgetPrimary1);

    // The first frame jumps to the value (a long pause since the last).
    lfo->store (rozoz::poly_float (0.5f));
    const int shown = bench.pixelsOf (bench.draw(), primary, bar);
    EXPECT_GT (shown, 0);
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), primary, bar), 0) << "with animation off no bar is drawn";
    ASSERT_NE (bench.manager->getSmoothedSourceValues ("lfo_1"), nullptr);
    EXPECT_NEAR ((*bench.manager->getSmoothedSourceValues ("lfo_1"))[0], 0.5f, 1e-4);

    // A lane without a value shows no bar and keeps what was smoothed.
    lfo->store (rozoz::poly_float (rozoz::SynthVoiceHandler::kNoVoiceMarker));
    EXPECT_EQ (bench.pixelsOf (bench.draw(), primary, bar), 0);
    EXPECT_NEAR ((*bench.manager->getSmoothedSourceValues ("lfo_1"))[0], 0.5f, 1e-4);

    // A source neither selected nor connected shows none.
    lfo->store (rozoz::poly_float (0.5f));
    bench.manager->disconnectModulation ("lfo_1", "filter_1_cutoff");
    bench.button.setSourceActive (false);
    EXPECT_EQ (bench.pixelsOf (bench.draw(), primary, bar), 0);
}

// A source's bar is a mark across the button's meter strip, drawn in from
// each side by 0.1 % of the overlay's width and from the strip's top and
// bottom by 0.1 % of its height, its left edge one pixel left of the strip.
// The mark runs from the smoothed level to the live one, 0.25 % of the
// height beyond each; the live end is checked, the smoothed one lags.
TEST (LumaroModulationMeters, SourceBarsKeepTheirInsetsInsideTheMeterStrip)
{
    MeterBench bench;
    bench.drag (bench.cutoff.getBounds().getCentre());
    // Connected, but no longer selected: its outline fades and leaves the
    // strip's edge to the bar.
    bench.manager->clearCurrentSource();
    rozoz::StatusProbe* lfo = bench.plugin.getEngine().getStatusOutput ("lfo_1");
    ASSERT_NE (lfo, nullptr);
    const auto strip = bench.manager->getLocalArea (&bench.button, bench.button.getMeterArea()).toFloat();
    const float w = (float) bench.manager->getWidth(), h = (float) bench.manager->getHeight();
    // At 800 x 600 over a strip from x 41, 6 wide: the bar spans x 40.8 to
    // 45.2, its levels from y 301.6 over 76.8 pixels.
    const float left = strip.getX() - 1.0f + 0.001f * w, right = left + strip.getWidth() - 0.002f * w;
    const float top = strip.getY() + 0.001f * h, span = strip.getHeight() - 0.002f * h, pad = 0.0025f * h;
    const int firstColumn = (int) std::floor (left), lastColumn = (int) std::floor (right);
    ASSERT_GT (left - (float) firstColumn, 0.5f);
    ASSERT_LT (right - (float) lastColumn, 0.5f);

    for (float value : { 1.0f, 0.5f, 0.0f })
    {
        SCOPED_TRACE (value);
        lfo->store (rozoz::poly_float (value));
        const juce::Image image = bench.settle();
        ASSERT_EQ (bench.manager->getOutlineAlpha(), 0.0f);
        const float live = top + (1.0f - value) * span;
        const int row = (int) std::floor (live);
        const auto alphaAt = [&] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };
        EXPECT_LT (alphaAt (firstColumn - 1, row), 8);
        EXPECT_GT (alphaAt (firstColumn, row), 8) << "a fifth of the first column";
        EXPECT_LT (alphaAt (firstColumn, row), 128) << "a fifth of the first column";
        EXPECT_GT (alphaAt (firstColumn + 1, row), 200);
        EXPECT_GT (alphaAt (lastColumn - 1, row), 200);
        EXPECT_LT (alphaAt (lastColumn, row), 128) << "a fifth of the last column";
        EXPECT_LT (alphaAt (lastColumn + 1, row), 8);
        if (value == 1.0f)
            EXPECT_LT (alphaAt (firstColumn + 1, (int) std::floor (live - pad) - 1), 8) << "above the top level";
        if (value == 0.0f)
            EXPECT_LT (alphaAt (firstColumn + 1, (int) std::floor (live + pad) + 1), 8) << "below the bottom level";
    }
}

// The drop targets' veils and the source bars lie over the controls: the
// overlay draws them in its own pass, after every section under it.
TEST (LumaroModulationMeters, DropVeilsAndSourceBarsLieOverTheControlsOfTheEditor)
{
    brimvale::test::LumaroEditorRig rig;
    FullInterface& frame = rig.frame();
    ModulationManager* manager = frame.getModulationManager();
    ASSERT_NE (manager, nullptr);
    const auto frameOf = [&] (juce::Rectangle<float> inManager) {
        return inManager + frame.getLocalPoint (manager, juce::Point<int>()).toFloat();
    };
    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        juce::Graphics g (image);
        // Fades take five frames.
        for (int i = 0; i < 6; ++i)
            frame.renderFrame (g);
        return image;
    };

    ModulationButton* source = nullptr;
    for (const auto& [name, button] : frame.getAllModulationButtons())
        if (source == nullptr && name.rfind ("lfo_", 0) == 0 && isShowingInHierarchy (button))
            source = button;
    ASSERT_NE (source, nullptr);
    const std::string sourceName = source->getName().toStdString();

    const juce::Image before = render();
    manager->sourcePressed (source);
    const auto at = [&] (juce::Point<int> p) {
        return brimvale::test::mouseEvent (*manager, p.toFloat(), p.toFloat());
    };
    const auto start = manager->getLocalArea (source, source->getLocalBounds()).getCentre();
    manager->dragOutStarted (source, at (start));
    manager->dragOutMoved (at (start + juce::Point<int> (1, 0)));

    // A knob that shows, with its veil away from the source.
    ModulationDestination* target = nullptr;
    for (const auto& [name, slider] : manager->getDestinationSliders())
        if (ModulationDestination* d = manager->getDestination (name);
            target == nullptr && d != nullptr && d->isVisible() && ! d->isConnected() && d->isRotary()
            && ! d->isRectangle()
            && ! manager->getLocalArea (source, source->getLocalBounds()).intersects (d->getBounds()))
            target = d;
    ASSERT_NE (target, nullptr);
    const auto veilArea = frameOf (target->getTargetRectangle() + target->getPosition().toFloat());
    // The square inside the round veil: covered whole.
    const auto inner = veilArea.withSizeKeepingCentre (veilArea.getWidth() * 0.68f, veilArea.getHeight() * 0.68f)
                           .getSmallestIntegerContainer()
                           .reduced (1);
    ASSERT_FALSE (inner.isEmpty());
    const juce::Image during = render();
    const juce::Colour veil = manager->findColour (Skin::kLightenScreen, true);
    int covered = 0, controlPixels = 0;
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const juce::Colour was = before.getPixelAt (x, y), now = during.getPixelAt (x, y);
            const juce::Colour expected = was.overlaidWith (veil);
            covered += std::abs (now.getRed() - expected.getRed()) <= 2
                       && std::abs (now.getGreen() - expected.getGreen()) <= 2
                       && std::abs (now.getBlue() - expected.getBlue()) <= 2;
            controlPixels += was != frame.getBackgroundImage().getPixelAt (x, y);
        }
    EXPECT_GT (controlPixels, 0) << "the knob draws inside its veil";
    EXPECT_EQ (covered, inner.getWidth() * inner.getHeight()) << "every pixel of the knob lies under the veil";
    manager->dragOutEnded();

    // A connected source's bar shows on its button once the engine gives a
    // value (at 1400 pixels wide, 1.2 pixels across: 0.1 % in from a
    // four-pixel strip on each side).
    rig.editor->connectModulation (sourceName, target->getControl()->getName().toStdString());
    rozoz::StatusProbe* output = rig.plugin.getEngine().getStatusOutput (sourceName);
    ASSERT_NE (output, nullptr);
    output->store (rozoz::poly_float (rozoz::SynthVoiceHandler::kNoVoiceMarker));
    const juce::Image unlit = render();
    output->store (rozoz::poly_float (0.5f));
    const juce::Image shown = render();
    const auto strip = frameOf (manager->getLocalArea (source, source->getMeterArea()).toFloat())
                           .getSmallestIntegerContainer()
                           .expanded (1, 0);
    const juce::Colour bar = manager->findColour (Skin::kWidgetPrimary1, true);
    int towardsBar = 0;
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
               + std::abs (a.getBlue() - b.getBlue());
    };
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            towardsBar += distance (shown.getPixelAt (x, y), bar) + 24 < distance (unlit.getPixelAt (x, y), bar);
    EXPECT_GE (towardsBar, 2) << "the bar draws over its button";
}

// A drop target's veil is clipped to the viewport that holds its control:
// with the effects column scrolled, the veils of the controls above the
// view do not spill over the header and the panes around it. A control its
// section keeps out of the interface (a formant control while the filter has
// another model) gets no veil at all.
TEST (LumaroModulationMeters, DropVeilsStayInsideTheViewportOfTheirControls)
{
    brimvale::test::LumaroEditorRig rig;
    FullInterface& frame = rig.frame();
    ModulationManager* manager = frame.getModulationManager();
    ASSERT_NE (manager, nullptr);
    auto* tabs = frame.getHeader()->getTabSelector();
    const juce::Point<float> tab ((float) (tabs->getTabEdge (1) + tabs->getTabEdge (2)) * 0.5f,
                                  (float) tabs->getHeight() * 0.5f);
    tabs->mouseDown (mouseEvent (*tabs, tab, tab));
    tabs->mouseUp (mouseEvent (*tabs, tab, tab));
    brimvale::test::drainMessages();
    EffectsInterface& page = *frame.getEffectsInterface();
    for (int i = 0; i < rozoz::ReorderableEffectChain::kNumEffects; ++i)
        page.getEffectOrder()->getEffect (i)->getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    juce::Viewport& view = page.getViewport();
    ASSERT_GT (page.getContainer()->getHeight(), view.getHeight() + 400);
    view.setViewPosition (0, 400);
    const auto shownArea = frame.getLocalArea (&view, view.getLocalBounds());

    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        juce::Graphics g (image);
        for (int i = 0; i < 6; ++i) // fades take five frames
            frame.renderFrame (g);
        return image;
    };
    ModulationButton* source = nullptr;
    for (const auto& [name, button] : frame.getAllModulationButtons())
        if (source == nullptr && isShowingInHierarchy (button))
            source = button;
    ASSERT_NE (source, nullptr);
    const auto sourceArea = frame.getLocalArea (source, source->getLocalBounds()).expanded (40);

    const juce::Image before = render();
    manager->sourcePressed (source);
    const auto at = [&] (juce::Point<int> p) { return mouseEvent (*manager, p.toFloat(), p.toFloat()); };
    const auto start = manager->getLocalArea (source, source->getLocalBounds()).getCentre();
    manager->dragOutStarted (source, at (start));
    manager->dragOutMoved (at (start + juce::Point<int> (1, 0)));
    const juce::Image during = render();

    // Pixels of veils of the column's controls that lie outside the view.
    const auto managerOrigin = frame.getLocalPoint (manager, juce::Point<int>());
    int outside = 0, changed = 0, inside = 0, lit = 0;
    for (const auto& [name, slider] : manager->getDestinationSliders())
    {
        ModulationDestination* d = manager->getDestination (name);
        if (d == nullptr || ! d->isVisible() || d->isConnected()
            || slider->findParentComponentOfClass<juce::Viewport>() != &view)
            continue;
        const auto veil = (d->getTargetRectangle() + d->getPosition().toFloat()).getSmallestIntegerContainer()
                          + managerOrigin;
        const auto core = veil.toFloat().withSizeKeepingCentre (veil.getWidth() * 0.6f, veil.getHeight() * 0.6f)
                              .toNearestInt();
        for (int y = core.getY(); y < core.getBottom(); ++y)
            for (int x = core.getX(); x < core.getRight(); ++x)
            {
                if (! frame.getLocalBounds().contains (x, y) || sourceArea.contains (x, y))
                    continue;
                const bool differs = before.getPixelAt (x, y) != during.getPixelAt (x, y);
                if (shownArea.contains (x, y))
                {
                    ++inside;
                    lit += differs;
                }
                else
                {
                    ++outside;
                    changed += differs;
                }
            }
    }
    // Over the header only the veils of its own controls.
    const auto header = frame.getLocalArea (frame.getHeader(), frame.getHeader()->getLocalBounds());
    juce::RectangleList<int> ownVeils;
    for (const auto& [name, slider] : manager->getDestinationSliders())
        if (ModulationDestination* d = manager->getDestination (name);
            d != nullptr && frame.getHeader()->isParentOf (slider))
            ownVeils.add ((d->getTargetRectangle() + d->getPosition().toFloat()).getSmallestIntegerContainer().expanded (1)
                          + managerOrigin);
    int overHeader = 0;
    for (int y = header.getY(); y < header.getBottom(); ++y)
        for (int x = header.getX(); x < header.getRight(); ++x)
            overHeader += ! sourceArea.contains (x, y) && ! ownVeils.containsPoint ({ x, y })
                          && before.getPixelAt (x, y) != during.getPixelAt (x, y);
    manager->dragOutEnded();
    EXPECT_EQ (overHeader, 0) << "the header lies under no veil";
    ASSERT_GT (outside, 100) << "veils of controls scrolled out of the view";
    EXPECT_GT (lit, inside / 2) << "the veils in the view show";
    EXPECT_EQ (changed, 0) << "nothing of a veil outside the view of its control";
}

TEST (LumaroModulationMeters, TheDragDotFollowsThePointerUntilATargetTakesIt)
{
    MeterBench bench;
    auto* manager = bench.manager.get();
    manager->sourcePressed (&bench.button);
    manager->dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    const juce::Point<int> free (600, 100);
    manager->dragOutMoved (bench.at (free));
    EXPECT_TRUE (manager->isDragDotShown());
    const juce::Colour ring = bench.colour (Skin::kModulationMeterControl);
    const auto around = juce::Rectangle<int> (40, 40).withCentre (free);
    EXPECT_GT (bench.pixelsOf (bench.settle(), ring, around), 10);
    // The selected source is outlined, thicker while it is dragged.
    const int outline = bench.pixelsOf (bench.draw(), ring, bench.button.getBounds().expanded (2));
    EXPECT_GT (outline, 0);

    // Over a control the trial connection stands in for the dot.
    manager->dragOutMoved (bench.at (bench.cutoff.getBounds().getCentre()));
    EXPECT_FALSE (manager->isDragDotShown());
    manager->dragOutEnded();
    EXPECT_FALSE (manager->isDragDotShown());
    EXPECT_LT (bench.pixelsOf (bench.draw(), ring, bench.button.getBounds().expanded (2)), outline);
}

// The outline, the amount range and the drag dot ease in and out frame by
// frame: opacity 0.2 a frame towards its target, thickness 40 % of the way;
// with animation off none of them draws and none of them moves on.
TEST (LumaroModulationMeters, TheOutlineRangeAndDotFadeFrameByFrameAndRestWithAnimationOff)
{
    MeterBench bench;
    auto* manager = bench.manager.get();
    const juce::Colour ring = bench.colour (Skin::kModulationMeterControl);
    const auto outlineArea = bench.button.getBounds().expanded (2);

    // The outline of a pressed source: 0.2, 0.4, ... up to 1, thickness 1.
    manager->sourcePressed (&bench.button);
    for (float expected : { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f })
    {
        bench.draw();
        EXPECT_NEAR (manager->getOutlineAlpha(), expected, 1e-5f);
        EXPECT_NEAR (manager->getOutlineThickness(), 1.0f, 1e-5f);
    }
    // Animation off: not drawn, and the fade holds where it was.
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), ring, outlineArea), 0);
    EXPECT_NEAR (manager->getOutlineAlpha(), 1.0f, 1e-5f);

    // Dragging out eases the outline to 2.6 and the dot's ring (W 800:
    // 2.4 pixels) up from 0.
    manager->dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    manager->dragOutMoved (bench.at ({ 600, 100 }));
    float outline = 1.0f, dot = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        bench.draw();
        outline += 0.4f * (2.6f - outline);
        dot += 0.4f * (2.4f - dot);
        EXPECT_NEAR (manager->getOutlineThickness(), outline, 1e-4f) << frame;
        EXPECT_NEAR (manager->getDragDotThickness(), dot, 1e-4f) << frame;
    }
    EXPECT_NEAR (manager->getDragDotThickness(), 0.4f * 2.4f * (1.0f + 0.6f + 0.36f), 1e-4f);
    const auto around = juce::Rectangle<int> (40, 40).withCentre ({ 600, 100 });
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), ring, around), 0) << "no dot with animation off";
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), ring, outlineArea), 0) << "no outline with animation off";
    EXPECT_NEAR (manager->getDragDotThickness(), dot, 1e-4f);
    EXPECT_NEAR (manager->getDestinationAlpha(), 0.6f, 1e-5f) << "the drop targets fade in with the drag";
    manager->dragOutEnded();
    EXPECT_EQ (manager->getDragDotThickness(), 0.0f) << "the next drag's ring starts from nothing";
    // After the drag the drop targets fade out where they stood.
    auto litIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };
    EXPECT_GT (litIn (bench.draw(), bench.cutoff.getBounds()), 0);
    EXPECT_NEAR (manager->getDestinationAlpha(), 0.4f, 1e-5f);
    bench.draw();
    EXPECT_EQ (litIn (bench.draw(), bench.cutoff.getBounds()), 0);
    EXPECT_NEAR (manager->getDestinationAlpha(), 0.0f, 1e-5f);

    // Losing the source fades the outline out from where it stood.
    manager->sourceFocusLost (&bench.button);
    bench.draw();
    EXPECT_NEAR (manager->getOutlineAlpha(), 0.8f, 1e-5f);
    {
        const juce::Image faded = bench.draw();
        int drawn = 0;
        for (int x = outlineArea.getX(); x < outlineArea.getRight(); ++x)
            for (int y = outlineArea.getY(); y < bench.button.getY() + 2; ++y)
                drawn += faded.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (drawn, bench.button.getWidth() / 2) << "still drawn over the source while it fades";
    }

    // The range of a hovered amount knob fades in from 0 and, once the
    // pointer leaves, out again over the same control.
    manager->sourcePressed (&bench.button);
    bench.drag (bench.cutoff.getBounds().getCentre());
    ModulationAmountKnob* knob = manager->getAmountKnob (0);
    ASSERT_TRUE (knob->isVisible());
    const OpenGlQuad& range = manager->getAmountHighlight (true);
    manager->hoverStarted (knob);
    for (float expected : { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f })
    {
        bench.draw();
        EXPECT_NEAR (range.getCurrentAlpha(), expected, 1e-5f);
    }
    const juce::Colour meter = bench.colour (Skin::kModulationMeter);
    const auto control = bench.cutoff.getBounds().expanded (4);
    EXPECT_GT (bench.pixelsOf (bench.draw(), meter, control), 20);
    EXPECT_EQ (bench.pixelsOf (bench.draw (false), meter, control), 0) << "no range with animation off";
    // Pressing the knob selects its source and leaves the range shown.
    manager->mouseDown (knob);
    bench.draw();
    EXPECT_NEAR (range.getCurrentAlpha(), 1.0f, 1e-5f);
    manager->hoverEnded (knob);
    for (float expected : { 0.8f, 0.6f, 0.4f, 0.2f, 0.0f })
    {
        bench.draw();
        EXPECT_NEAR (range.getCurrentAlpha(), expected, 1e-5f);
    }
}

namespace
{
// One control in a section, its meter over it and the quad set the meter
// writes, drawn as the manager draws it (the host stands in for the
// manager); the engine's readout is a probe the test fills.
struct SingleMeter : brimvale::test::LumaroTestHost
{
    SingleMeter (juce::Slider::SliderStyle style, juce::Rectangle<int> bounds, float margin)
        : LumaroTestHost (400, 300), section ("controls"), slider ("filter_1_cutoff"),
          quads (1, style == juce::Slider::RotaryHorizontalVerticalDrag ? Shaders::kRotaryModulation
                                                                        : Shaders::kLinearModulation)
    {
        setVisible (true);
        addAndMakeVisible (section);
        section.setBounds (getLocalBounds());
        section.setSkinValues (skin, true);
        slider.setSliderStyle (style);
        slider.setValueOverride (Skin::kWidgetMargin, margin);
        section.addSlider (&slider);
        slider.setBounds (bounds);
        quads.setTargetComponent (this);
        quads.setColor (juce::Colours::red);
        quads.setAltColor (juce::Colours::lime);
        quads.setModColor (juce::Colours::blue);
        quads.setThickness (4.0f, true);
    }
    ~SingleMeter() override
    {
        meter.reset();
        slider.setLookAndFeel (nullptr);
    }
    ModulationMeter& makeMeter()
    {
        meter = std::make_unique<ModulationMeter> (&mono, nullptr, &slider, &quads, 0);
        addAndMakeVisible (*meter);
        meter->setBounds (getLocalArea (&slider, slider.getModulationMeterBounds()));
        return *meter;
    }
    void setProportions (float own, float engine)
    {
        slider.setValue (slider.proportionOfLengthToValue (own), juce::dontSendNotification);
        mono.store (rozoz::poly_float ((float) slider.proportionOfLengthToValue (engine)));
    }
    juce::Image draw (OpenGlMultiQuad& set)
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        set.render (wrapper, false);
        wrapper.restoreViewPort();
        return image;
    }
    // A quad's rectangle in the pixels of the component it is drawn over.
    static juce::Rectangle<float> pixelsOf (const OpenGlMultiQuad& set, int quad, const juce::Component& over)
    {
        const float w = (float) over.getWidth(), h = (float) over.getHeight();
        const float left = (set.getQuadX (quad) + 1.0f) * 0.5f * w;
        const float bottom = (1.0f - set.getQuadY (quad)) * 0.5f * h;
        return { left, bottom - set.getQuadHeight (quad) * 0.5f * h, set.getQuadWidth (quad) * 0.5f * w,
                 set.getQuadHeight (quad) * 0.5f * h };
    }
    static bool lit (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 200; }

    SynthSection section;
    SynthSlider slider;
    OpenGlMultiQuad quads;
    rozoz::StatusProbe mono { nullptr };
    std::unique_ptr<ModulationMeter> meter;
};

constexpr float kArc = 2.5132742f; // 0.8 pi
} // namespace

TEST (LumaroModulationMeters, EachKindOfControlHasItsMeterWhereItsModulationShows)
{
    // A knob's ring is a square of "Knob Mod Meter Arc Size" (at a knob
    // size scale of 1) around the knob's centre, "Knob Offset" below the
    // middle; a bar's meter is a thin strip inside the bar's margin beside
    // its track; a text control's fills its two-pixel strip.
    struct Case
    {
        const char* what;
        juce::Slider::SliderStyle style;
        juce::Rectangle<int> bounds;
        bool text;
        juce::Rectangle<float> expected; // NaN width: the knob's square
    };
    const float knob = std::nanf ("");
    for (const Case& c : {
             Case { "40 px bar, margin 5", juce::Slider::LinearBar, { 20, 100, 200, 40 }, false, { 0, 11, 190, 3 } },
             Case { "40 px vertical bar", juce::Slider::LinearBarVertical, { 100, 20, 40, 200 }, false, { 11, 0, 3, 190 } },
             Case { "24 px bar", juce::Slider::LinearBar, { 20, 100, 200, 24 }, false, { 0, 5, 190, 3 } },
             Case { "knob", juce::Slider::RotaryHorizontalVerticalDrag, { 100, 100, 60, 60 }, false, { 0, 0, knob, 0 } },
             Case { "text knob", juce::Slider::RotaryHorizontalVerticalDrag, { 100, 100, 60, 40 }, true, { 0, 0, 2, 40 } } })
    {
        SCOPED_TRACE (c.what);
        SingleMeter rig (c.style, c.bounds, 5.0f);
        if (c.text)
            rig.slider.setLookAndFeel (&TextLookAndFeel::instance());
        const ModulationMeter& meter = rig.makeMeter();
        EXPECT_EQ (meter.isRotary(), c.style == juce::Slider::RotaryHorizontalVerticalDrag && ! c.text);
        juce::Rectangle<float> expected = c.expected;
        if (std::isnan (expected.getWidth()))
        {
            const float d = rig.slider.sliderSkinValue (Skin::kKnobModMeterArcSize);
            ASSERT_GT (d, 0.0f);
            expected = { 30.0f - d / 2.0f, 30.0f - d / 2.0f + rig.slider.sliderSkinValue (Skin::kKnobOffset), d, d };
        }
        EXPECT_EQ (meter.getMeterBounds(), expected);
    }
}

TEST (LumaroModulationMeters, ABarsMeterFillsItsStripFromTheValueToTheEngine)
{
    // The bar of 40 pixels with a margin of 5 at (20, 100): the meter spans
    // x 25 to 215 and draws rows 111 to 113 only.
    SingleMeter rig (juce::Slider::LinearBar, { 20, 100, 200, 40 }, 5.0f);
    ModulationMeter& meter = rig.makeMeter();
    rig.setProportions (0.25f, 0.75f);
    meter.setVertices();
    meter.updateDrawing (false);
    const juce::Image image = rig.draw (rig.quads);
    const float from = 25.0f + 0.25f * 190.0f, to = 25.0f + 0.75f * 190.0f;
    for (int y = 105; y < 120; ++y)
        EXPECT_EQ (SingleMeter::lit (image, (int) ((from + to) / 2.0f), y), y >= 111 && y <= 113) << y;
    EXPECT_FALSE (SingleMeter::lit (image, (int) from - 2, 112));
    EXPECT_TRUE (SingleMeter::lit (image, (int) from + 2, 112));
    EXPECT_TRUE (SingleMeter::lit (image, (int) to - 2, 112));
    EXPECT_FALSE (SingleMeter::lit (image, (int) to + 2, 112));
    // Both channels agree: the whole span is in the colour of both.
    EXPECT_EQ (image.getPixelAt ((int) ((from + to) / 2.0f), 112).withAlpha (1.0f), juce::Colours::blue);

    // An engine value past the range is drawn to the end, and a collapsed
    // meter draws nothing.
    rig.mono.store (rozoz::poly_float ((float) rig.slider.getMaximum() * 4.0f));
    meter.updateDrawing (false);
    EXPECT_FLOAT_EQ (meter.getModulationPercent (0), 1.0f);
    EXPECT_TRUE (SingleMeter::lit (rig.draw (rig.quads), 213, 112));
    meter.collapseVertices();
    EXPECT_EQ (rig.draw (rig.quads).getPixelAt (120, 112).getAlpha(), 0);
}

// A meter laid out while hidden collapses its quad, so it draws nothing;
// laid out again while shown, it takes its place over the control again.
TEST (LumaroModulationMeters, AMeterLaidOutWhileHiddenDrawsNothing)
{
    SingleMeter rig (juce::Slider::LinearBar, { 20, 100, 200, 40 }, 5.0f);
    ModulationMeter& meter = rig.makeMeter();
    rig.setProportions (0.25f, 0.75f);
    meter.setVertices();
    meter.updateDrawing (false);
    ASSERT_TRUE (SingleMeter::lit (rig.draw (rig.quads), 120, 112));

    meter.setVisible (false);
    meter.setSize (meter.getWidth() - 1, meter.getHeight());
    for (int y = 100; y < 140; ++y)
        EXPECT_FALSE (SingleMeter::lit (rig.draw (rig.quads), 120, y)) << y;

    meter.setVisible (true);
    meter.setSize (meter.getWidth() + 1, meter.getHeight());
    meter.updateDrawing (false);
    EXPECT_TRUE (SingleMeter::lit (rig.draw (rig.quads), 120, 112));
}

TEST (LumaroModulationMeters, KnobRingsSpanPointEightOfATurnAndTextKnobsHalfATurn)
{
    SingleMeter rig (juce::Slider::RotaryHorizontalVerticalDrag, { 100, 100, 60, 60 }, 5.0f);
    ModulationMeter& meter = rig.makeMeter();
    ASSERT_TRUE (meter.isRotary());
    rig.setProportions (0.25f, 0.75f);
    meter.updateDrawing (false);
    EXPECT_NEAR (rig.quads.getShaderValue (0, 0), 0.25f * 5.0265484f - kArc, 1e-5);
    EXPECT_NEAR (rig.quads.getShaderValue (0, 1), 0.75f * 5.0265484f - kArc, 1e-5);

    // Drawn with the look of a text knob, the range maps to x pi - pi:
    // from the bottom, round the left, to the top.
    rig.slider.setLookAndFeel (&TextLookAndFeel::instance());
    rig.setProportions (0.0f, 0.5f);
    meter.setVertices();
    meter.updateDrawing (false);
    constexpr float pi = juce::MathConstants<float>::pi;
    EXPECT_NEAR (rig.quads.getShaderValue (0, 0), -pi, 1e-5);
    EXPECT_NEAR (rig.quads.getShaderValue (0, 1), -pi / 2.0f, 1e-5);
    // The ring of the whole 60-pixel meter, centre (130, 130): lit at the
    // lower left, dark at the upper left and on the right.
    const juce::Image image = rig.draw (rig.quads);
    EXPECT_TRUE (SingleMeter::lit (image, 130 - 20, 130 + 20));
    EXPECT_FALSE (SingleMeter::lit (image, 130 - 20, 130 - 20));
    EXPECT_FALSE (SingleMeter::lit (image, 130 + 20, 130 + 20));
    EXPECT_FALSE (SingleMeter::lit (image, 130 + 20, 130 - 20));

    // The amount display maps the same way: a bipolar 0.5 at the minimum
    // covers -0.25 to 0.25, not clamped for the text look, clamped to the
    // knob's arc otherwise.
    OpenGlQuad amount (Shaders::kRotaryModulation);
    rig.slider.setValue (rig.slider.getMinimum(), juce::dontSendNotification);
    meter.setModulationAmountQuad (amount, 0.5f, true);
    EXPECT_NEAR (amount.getShaderValue (0, 0), -0.25f * pi - pi, 1e-5);
    EXPECT_NEAR (amount.getShaderValue (0, 1), 0.25f * pi - pi, 1e-5);
    rig.slider.setLookAndFeel (nullptr);
    meter.setModulationAmountQuad (amount, 0.5f, true);
    EXPECT_NEAR (amount.getShaderValue (0, 0), -kArc, 1e-5);
    EXPECT_NEAR (amount.getShaderValue (0, 1), 0.25f * 5.0265484f - kArc, 1e-5);
    EXPECT_NEAR (amount.getShaderValue (0, 2), -kArc, 1e-5);
    EXPECT_NEAR (amount.getShaderValue (0, 3), 0.25f * 5.0265484f - kArc, 1e-5);
    // Unipolar from the middle: up by the amount.
    rig.slider.setValue (rig.slider.proportionOfLengthToValue (0.5), juce::dontSendNotification);
    meter.setModulationAmountQuad (amount, 0.25f, false);
    EXPECT_NEAR (amount.getShaderValue (0, 0), 0.0f, 1e-5);
    EXPECT_NEAR (amount.getShaderValue (0, 1), 0.75f * 5.0265484f - kArc, 1e-5);
}

TEST (LumaroModulationMeters, EngineLanesAreDrawnAsTheyAreHeldToTheRange)
{
    // A knob at 0.25 of its range; each lane of the engine's total is
    // taken as it is and held to the range, the no-voice mark included.
    SingleMeter rig (juce::Slider::RotaryHorizontalVerticalDrag, { 100, 100, 60, 60 }, 5.0f);
    rozoz::StatusProbe poly { nullptr };
    ModulationMeter meter (&rig.mono, &poly, &rig.slider, &rig.quads, 0);
    const float own = 0.25f;
    rig.slider.setValue (rig.slider.proportionOfLengthToValue (own), juce::dontSendNotification);
    const auto at = [&rig] (float proportion) { return (float) rig.slider.proportionOfLengthToValue (proportion); };
    const auto angle = [] (float x) { return x * 5.0265484f - kArc; };
    constexpr float mark = rozoz::SynthVoiceHandler::kNoVoiceMarker;
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        float mono, poly;
        bool usePoly;
        float shown;
    };
    const Case cases[] = {
        { "a value in the range", at (0.75f), mark, false, 0.75f },
        { "the no-voice mark", mark, 0.0f, false, 0.0f },
        { "beyond the top", inf, 0.0f, false, 1.0f },
        { "beyond the bottom", -inf, 0.0f, false, 0.0f },
        { "with the voices' share", at (0.5f), 0.25f * (float) (rig.slider.getMaximum() - rig.slider.getMinimum()), true, 0.75f },
        { "with the voices' no-voice mark", at (0.5f), mark, true, 0.0f },
        { "the voices' share left out", at (0.5f), mark, false, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.mono.store (rozoz::poly_float (c.mono, at (0.6f), c.mono, c.mono));
        poly.store (rozoz::poly_float (c.poly, 0.0f, c.poly, c.poly));
        meter.updateDrawing (c.usePoly);
        EXPECT_NEAR (meter.getModulationPercent (0), c.shown, 1e-4);
        EXPECT_NEAR (meter.getModulationPercent (1), 0.6f, 1e-4);
        EXPECT_NEAR (rig.quads.getShaderValue (0, 0), angle (std::min (c.shown, own)), 1e-4);
        EXPECT_NEAR (rig.quads.getShaderValue (0, 1), angle (std::max (c.shown, own)), 1e-4);
        EXPECT_NEAR (rig.quads.getShaderValue (0, 2), angle (own), 1e-4);
        EXPECT_NEAR (rig.quads.getShaderValue (0, 3), angle (0.6f), 1e-4);
    }
    // A lane that is no number shows the control itself: no NaN reaches the
    // shader.
    rig.mono.store (rozoz::poly_float (std::nanf (""), at (0.6f), 0.0f, 0.0f));
    meter.updateDrawing (false);
    EXPECT_NEAR (meter.getModulationPercent (0), own, 1e-4);
    EXPECT_NEAR (rig.quads.getShaderValue (0, 0), angle (own), 1e-4);
    EXPECT_NEAR (rig.quads.getShaderValue (0, 1), angle (own), 1e-4);
}

TEST (LumaroModulationMeters, TheAmountDisplayRingsAKnobTwoPixelsWiderAndLinesABar)
{
    {
        SCOPED_TRACE ("knob");
        SingleMeter rig (juce::Slider::RotaryHorizontalVerticalDrag, { 100, 100, 60, 60 }, 5.0f);
        ModulationMeter& meter = rig.makeMeter();
        OpenGlQuad amount (Shaders::kRotaryModulation);
        meter.setAmountQuadVertices (amount);
        const auto ring = meter.getMeterBounds();
        const auto drawn = SingleMeter::pixelsOf (amount, 0, meter);
        EXPECT_NEAR (drawn.getX(), ring.getX() - 2.0f, 1e-3);
        EXPECT_NEAR (drawn.getY(), ring.getY() - 2.0f, 1e-3);
        EXPECT_NEAR (drawn.getWidth(), ring.getWidth() + 4.0f, 1e-3);
        EXPECT_NEAR (drawn.getHeight(), ring.getHeight() + 4.0f, 1e-3);
    }
    {
        SCOPED_TRACE ("bar");
        SingleMeter rig (juce::Slider::LinearBar, { 20, 100, 200, 40 }, 5.0f);
        ModulationMeter& meter = rig.makeMeter();
        OpenGlQuad amount (Shaders::kLinearModulation);
        amount.setTargetComponent (&meter);
        amount.setColor (juce::Colours::red);
        amount.setAltColor (juce::Colours::red);
        amount.setModColor (juce::Colours::red);
        meter.setAmountQuadVertices (amount);
        // One pixel along the top of the meter's strip (row 11 of it).
        const auto drawn = SingleMeter::pixelsOf (amount, 0, meter);
        EXPECT_NEAR (drawn.getY(), 11.0f, 1e-3);
        EXPECT_NEAR (drawn.getHeight(), 1.0f, 1e-3);
        EXPECT_NEAR (drawn.getWidth(), 190.0f, 1e-3);
        rig.slider.setValue (rig.slider.proportionOfLengthToValue (0.2), juce::dontSendNotification);
        meter.setModulationAmountQuad (amount, 0.5f, false);
        const juce::Image image = rig.draw (amount);
        const int from = 25 + (int) (0.2f * 190.0f), to = 25 + (int) (0.7f * 190.0f);
        EXPECT_TRUE (SingleMeter::lit (image, (from + to) / 2, 100 + 11));
        EXPECT_FALSE (SingleMeter::lit (image, (from + to) / 2, 100 + 12));
        EXPECT_FALSE (SingleMeter::lit (image, from - 3, 100 + 11));
        EXPECT_FALSE (SingleMeter::lit (image, to + 3, 100 + 11));
    }
}

TEST (LumaroModulationExpansion, GridColumnsHoldEveryConnection)
{
    struct Case
    {
        int n;
        float aspect;
        int columns;
    };
    for (const Case& c : { Case { 1, 1.0f, 1 }, Case { 3, 3.0f, 1 }, Case { 4, 1.0f, 2 }, Case { 10, 0.5f, 5 },
                           Case { 9, 0.5f, 5 }, Case { 0, 1.0f, 1 }, Case { 5, std::nanf (""), 1 }, Case { 5, 0.0f, 1 } })
    {
        const int columns = ExpandModulationButton::columnsFor (c.n, c.aspect);
        EXPECT_EQ (columns, c.columns) << c.n << " at " << c.aspect;
        if (c.n > 0 && c.aspect > 0.0f && std::isfinite (c.aspect))
            EXPECT_GE (columns * std::max (1, (int) (columns * c.aspect)), c.n);
    }
}

TEST (LumaroModulationExpansion, KnobsThatDoNotFitTheTileMoveIntoTheBox)
{
    MeterBench bench;
    auto* manager = bench.manager.get();
    const auto area = bench.button.getModulationAreaBounds();
    const int capacity = 3 * (int) std::floor (3.0 * area.getHeight() / std::max (area.getWidth(), 1));
    ASSERT_GT (capacity, 0);
    std::vector<std::string> destinations;
    for (const auto& [name, output] : bench.plugin.getEngine().getMonoModulationOutputs())
        if (name.rfind ("modulation_", 0) != 0 && (int) destinations.size() <= capacity)
            destinations.push_back (name);
    auto place = [&] (int slot) {
        auto& connection = *bench.plugin.getModulationBank()[(size_t) slot];
        connection.sourceName = "lfo_1";
        connection.destinationName = destinations[(size_t) slot];
        bench.plugin.connectModulation (&connection);
    };
    for (int slot = 0; slot < capacity; ++slot)
        place (slot);
    manager->positionAmountKnobs();
    ExpandModulationButton* expand = manager->getExpandButton ("lfo_1");
    ASSERT_NE (expand, nullptr);
    EXPECT_FALSE (expand->isVisible());
    for (int slot = 0; slot < capacity; ++slot)
        EXPECT_TRUE (manager->getAmountKnob (slot)->isVisible()) << slot;

    // One more and all of them leave the tile for the box.
    place (capacity);
    manager->positionAmountKnobs();
    EXPECT_TRUE (expand->isVisible());
    EXPECT_EQ (expand->getBounds(), manager->getLocalArea (&bench.button, area));
    EXPECT_EQ (expand->getCount(), capacity + 1);
    for (int slot = 0; slot <= capacity; ++slot)
        EXPECT_FALSE (manager->getAmountKnob (slot)->isVisible()) << slot;
    EXPECT_TRUE (expand->getTriggeredOnMouseDown());
    EXPECT_FALSE (expand->getWantsKeyboardFocus());

    // A click opens the box under the tile with every knob in it, a second
    // one closes it; so does the box losing the focus.
    manager->buttonClicked (expand);
    const auto& box = manager->getExpansionBox();
    ASSERT_TRUE (box.isVisible());
    EXPECT_EQ (manager->getOpenExpandButton(), expand);
    const int c = ExpandModulationButton::columnsFor (capacity + 1, (float) expand->getHeight() / (float) expand->getWidth());
    EXPECT_EQ (box.getWidth(), 30 * c + 10);
    EXPECT_TRUE (manager->getLocalBounds().contains (box.getBounds()));
    for (int slot = 0; slot <= capacity; ++slot)
    {
        ModulationAmountKnob* knob = manager->getAmountKnob (slot);
        EXPECT_TRUE (knob->isVisible()) << slot;
        EXPECT_TRUE (box.getBounds().contains (knob->getBounds())) << slot;
        EXPECT_FALSE (knob->getMouseClickGrabsKeyboardFocus());
    }
    // The dots and the box are drawn.
    const juce::Image image = bench.draw();
    int drawn = 0;
    for (int y = expand->getY(); y < expand->getBottom(); ++y)
        for (int x = expand->getX(); x < expand->getRight(); ++x)
            drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (drawn, 0);
    // A press on a control does nothing while the box is open.
    manager->mouseDown (&bench.cutoff);
    EXPECT_TRUE (box.isVisible());

    manager->buttonClicked (expand);
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (manager->getOpenExpandButton(), nullptr);
    EXPECT_FALSE (manager->getAmountKnob (0)->isVisible());

    manager->buttonClicked (expand);
    ASSERT_TRUE (box.isVisible());
    manager->expansionFocusLost();
    EXPECT_FALSE (box.isVisible());

    // Back to what fits: the button goes and the knobs return to the tile.
    manager->buttonClicked (expand);
    manager->disconnectModulation ("lfo_1", destinations[(size_t) capacity]);
    manager->positionAmountKnobs();
    EXPECT_FALSE (expand->isVisible());
    EXPECT_FALSE (box.isVisible());
    EXPECT_TRUE (manager->getAmountKnob (0)->isVisible());
}

// An open box lies over whatever is under it: the range of an amount knob
// whose control the box covers stays hidden under the box, the box's own
// knobs draw over it, and a click on its margin is the box's, not the
// control's beneath.
TEST (LumaroModulationExpansion, AnOpenBoxCoversTheRangesUnderItAndItsKnobsDrawOverIt)
{
    MeterBench bench;
    auto* manager = bench.manager.get();
    // Slot 0 into the cutoff by a drag (a real amount), then enough more
    // connections that the knobs leave the tile for a box of a few rows.
    bench.cutoff.setValue (bench.cutoff.proportionOfLengthToValue (0.3), juce::dontSendNotification);
    bench.drag (bench.cutoff.getBounds().getCentre());
    ASSERT_NE (bench.plugin.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    const auto area = bench.button.getModulationAreaBounds();
    const int capacity = 3 * (int) std::floor (3.0 * area.getHeight() / std::max (area.getWidth(), 1));
    const int count = std::max (capacity + 1, 24);
    int slot = 1;
    for (const auto& [name, output] : bench.plugin.getEngine().getMonoModulationOutputs())
        if (slot < count && name.rfind ("modulation_", 0) != 0 && name != "filter_1_cutoff")
        {
            auto& connection = *bench.plugin.getModulationBank()[(size_t) slot++];
            connection.sourceName = "lfo_1";
            connection.destinationName = name;
            bench.plugin.connectModulation (&connection);
        }
    manager->positionAmountKnobs();
    ExpandModulationButton* expand = manager->getExpandButton ("lfo_1");
    ASSERT_TRUE (expand->isVisible());
    manager->buttonClicked (expand);
    const auto& box = manager->getExpansionBox();
    ASSERT_TRUE (box.isVisible());

    // The cutoff knob under the middle of the box, its ring inside it.
    const auto inside = box.getBounds().reduced (8);
    const int side = std::min (inside.getWidth(), inside.getHeight()) - 8;
    ASSERT_GE (side, 24);
    bench.cutoff.setBounds (juce::Rectangle<int> (side, side).withCentre (inside.getCentre()));
    manager->positionMeters();

    const juce::Image bare = bench.settle();
    manager->showAmountHighlight (manager->getAmountKnob (0));
    ASSERT_NE (manager->getAmountHighlightMeter(), nullptr);
    const juce::Image ranged = bench.settle();
    int shownThrough = 0;
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            shownThrough += ranged.getPixelAt (x, y) != bare.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (shownThrough, 0) << "the range draws through the box";

    // Each knob of the box draws over the box's body.
    const juce::Colour body = bench.colour (Skin::kBody);
    for (ModulationAmountKnob* knob : box.getKnobs())
    {
        const auto bounds = knob->getBounds();
        EXPECT_LT (bench.pixelsOf (ranged, body, bounds), bounds.getWidth() * bounds.getHeight() * 9 / 10)
            << knob->getName() << " is hidden under the box";
    }

    // A press on the margin beside the knobs lands on the box.
    const juce::Point<int> margin (box.getX() + 2, box.getBounds().getCentreY());
    EXPECT_EQ (bench.controls.getComponentAt (margin), &box);

    // With the box closed, the same range shows on the control.
    manager->closeExpansion();
    EXPECT_GT (bench.pixelsOf (bench.settle(), bench.colour (Skin::kModulationMeter), bench.cutoff.getBounds().expanded (4)),
               20);
}

// Pressing a source keeps only that source running for its readouts:
// every source button's force-enabled state becomes whether it is the one
// pressed, so the source pressed before is let go (and stays let go when
// the manager refreshes the buttons' states after a routing change);
// losing the focus lets the pressed one go.
TEST (LumaroModulationManager, OnlyThePressedSourceIsKeptRunning)
{
    brimvale::test::LumaroEditorRig rig;
    FullInterface& frame = rig.frame();
    ModulationManager& manager = *frame.getModulationManager();
    SynthBase& synth = rig.plugin;
    const auto& buttons = frame.getAllModulationButtons();
    ModulationButton* first = buttons.at ("random_1");
    ModulationButton* second = buttons.at ("random_2");
    ASSERT_FALSE (synth.isSourceConnected ("random_1"));
    ASSERT_FALSE (synth.isSourceConnected ("random_2"));
    auto press = [] (ModulationButton* b) {
        const juce::Point<float> centre = b->getLocalBounds().getCentre().toFloat();
        b->mouseDown (mouseEvent (*b, centre, centre));
        b->mouseUp (mouseEvent (*b, centre, centre));
    };

    press (first);
    EXPECT_TRUE (first->isSourceActive());
    EXPECT_TRUE (synth.isModSourceEnabled ("random_1"));
    press (second);
    EXPECT_TRUE (second->isSourceActive());
    EXPECT_TRUE (synth.isModSourceEnabled ("random_2"));
    EXPECT_FALSE (first->isSourceActive()) << "the earlier source is let go";
    EXPECT_FALSE (synth.isModSourceEnabled ("random_1"));
    manager.reset();
    EXPECT_FALSE (first->isSourceActive()) << "and a refresh does not start it again";
    EXPECT_TRUE (second->isSourceActive());
    for (auto& [name, button] : buttons)
        EXPECT_EQ (button->isSourceActive(), button == second) << name;

    manager.sourceFocusLost (second);
    EXPECT_FALSE (second->isSourceActive());
}

// The envelope and LFO source buttons are drawn as tabs joined to the panel
// on their right: their body runs on past the right edge, so the right
// corners are square, where a free-standing button's are rounded.
TEST (LumaroModulationPage, SourceTabsJoinThePanelOnTheirRight)
{
    brimvale::test::LumaroEditorRig rig;
    ModulationInterface& page = *rig.frame().getModulationInterface();
    for (ModulationTabSelector* tabs : { page.getEnvelopeTabs(), page.getLfoTabs() })
    {
        ModulationButton* tab = tabs->getButton (1);
        ASSERT_NE (tab, nullptr);
        ASSERT_GT (tab->getWidth(), 4);
        const float rounding = (float) (int) tabs->findValue (Skin::kBodyRounding);
        ASSERT_GE (rounding, 3.0f) << "the test needs rounded corners to tell them apart";
        juce::Image image (juce::Image::ARGB, tab->getWidth(), tab->getHeight(), true);
        {
            juce::Graphics g (image);
            tab->paintBackground (g);
        }
        const int right = tab->getWidth() - 1, bottom = tab->getHeight() - 1;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << tab->getName() << ": the left corners stay rounded";
        EXPECT_GT (image.getPixelAt (right, 0).getAlpha(), 0) << tab->getName();
        EXPECT_GT (image.getPixelAt (right, bottom).getAlpha(), 0) << tab->getName();
    }
}

// Where a control shows itself as a drop target: a control drawn as text
// or curve is covered whole; a knob only in its meter arc's square (scaled
// with the knob), moved down by the knob offset; a bar in a strip across
// its thickness, inside the margin along its length.
TEST (LumaroModulationManager, DropTargetsCoverWhatTheirControlDraws)
{
    SynthSection section ("targets");
    section.setSkinValueMap ({ { Skin::kKnobModMeterArcSize, 40.0f }, { Skin::kKnobOffset, 3.0f } });
    SynthSlider text ("filter_1_mix"), knob ("filter_1_drive"), big ("osc_1_level"), bar ("filter_1_cutoff"),
        column ("filter_1_resonance");
    text.setLookAndFeel (&TextLookAndFeel::instance());
    big.setKnobSizeScale (1.5f);
    for (SynthSlider* s : { &text, &knob, &big })
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    bar.setSliderStyle (juce::Slider::LinearBar);
    column.setSliderStyle (juce::Slider::LinearBarVertical);
    const float f = 0.26f * 30.0f;
    const struct
    {
        SynthSlider& control;
        juce::Rectangle<int> size;
        juce::Rectangle<float> target;
    } cases[] = {
        { text, { 60, 40 }, { 0.0f, 0.0f, 60.0f, 40.0f } },
        { knob, { 60, 60 }, { 10.0f, 13.0f, 40.0f, 40.0f } },
        { big, { 80, 80 }, { 10.0f, 13.0f, 60.0f, 60.0f } },
        { bar, { 100, 30 }, { 5.0f, 0.5f * 0.74f * 30.0f - 0.8f * f, 90.0f, 2.6f * f } },
        { column, { 30, 100 }, { 0.5f * 0.74f * 30.0f - 0.8f * f, 5.0f, 2.6f * f, 90.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control.getName());
        section.addSlider (&c.control);
        c.control.setBounds (c.size);
        ModulationDestination target (&c.control);
        target.setBounds (c.size);
        target.setMargin (5);
        const auto r = target.getTargetRectangle();
        EXPECT_NEAR (r.getX(), c.target.getX(), 1e-4f);
        EXPECT_NEAR (r.getY(), c.target.getY(), 1e-4f);
        EXPECT_NEAR (r.getWidth(), c.target.getWidth(), 1e-4f);
        EXPECT_NEAR (r.getHeight(), c.target.getHeight(), 1e-4f);
    }
}
