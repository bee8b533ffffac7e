// The drawing base of Lumaro's editor: the render pass's clipping, quad
// styles, corner masks, line and bar renderers, image widgets and fonts,
// buttons, the section base and the on-screen keyboard, drawn into images.

#include "GuiTestSupport.h"
#include "LumaroEditorRig.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/effects/EqualizerResponse.h"
#include "hosted/lumaro/interface/effects/FilterResponse.h"
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/EnvelopeEditor.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/MidiKeyboard.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/SampleViewer.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/wavetable/Wavetable3d.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;

namespace
{
// A stand-in for the editor: the link to a synth, carrying the skin's colours.
struct Link : juce::Component, SynthGuiInterface
{
    explicit Link (SynthBase* s) : synth (s)
    {
        setSize (300, 200);
        skin.setComponentColors (this);
    }
    void updateFullGui() override {}
    void updateGuiControl (const std::string&, float) override {}
    void markPresetModified() override {}
    void markPresetFresh() override {}
    SynthBase* getSynth() const override { return synth; }
    FullInterface* getFullInterface() const override { return nullptr; }

    SynthBase* synth;
    Skin skin;
};

// One render pass over a root component into an image of its size.
struct Pass
{
    explicit Pass (juce::Component& r) : root (r), image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true) {}

    void render (OpenGlComponent& widget, bool animate = true)
    {
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        widget.render (wrapper, animate);
        wrapper.restoreViewPort();
    }
    void clear() { image.clear (image.getBounds()); }
    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
    int count (juce::Colour c, juce::Rectangle<int> area = {}) const
    {
        if (area.isEmpty())
            area = image.getBounds();
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += std::abs (p.getRed() - c.getRed()) < 24 && std::abs (p.getGreen() - c.getGreen()) < 24
                     && std::abs (p.getBlue() - c.getBlue()) < 24 && p.getAlpha() > 128;
            }
        return n;
    }

    juce::Component& root;
    juce::Image image;
};

const juce::Colour red (0xffff0000), blue (0xff0000ff), green (0xff00ff00);
} // namespace

TEST (LumaroDrawing, WidgetsDrawOnlyWhereTheyShowWithTheirOwnOrigin)
{
    juce::Component root, parent;
    root.setSize (200, 100);
    root.addAndMakeVisible (parent);
    parent.setBounds (0, 0, 100, 100);
    OpenGlQuad leftHalf (Shaders::kColor), outside (Shaders::kColor);
    parent.addAndMakeVisible (leftHalf);
    parent.addAndMakeVisible (outside);
    // Half of this one hangs over the parent's right edge.
    leftHalf.setBounds (80, 10, 40, 40);
    leftHalf.setQuad (0, -1.0f, -1.0f, 1.0f, 2.0f);
    leftHalf.setColor (red);
    outside.setBounds (150, 10, 40, 40);
    outside.setColor (blue);

    Pass pass (root);
    pass.render (leftHalf);
    pass.render (outside);
    EXPECT_EQ (pass.at (90, 20), red); // the quad's left half, from the widget's own left edge
    EXPECT_EQ (pass.at (99, 49), red);
    EXPECT_EQ (pass.at (110, 20).getAlpha(), 0); // clipped by the parent, not shifted
    EXPECT_EQ (pass.count (blue), 0);            // wholly outside its parent: nothing

    juce::Image scratch (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (scratch);
    OpenGlWrapper wrapper (g);
    EXPECT_FALSE (OpenGlComponent::setViewPort (&outside, wrapper));
    EXPECT_TRUE (OpenGlComponent::setViewPort (&leftHalf, wrapper));
    EXPECT_EQ (wrapper.viewport, juce::Rectangle<int> (80, 10, 40, 40));
    wrapper.restoreViewPort();
    EXPECT_FALSE (wrapper.stateSaved);
}

// A quad set paints the background of any drawing component under it: its
// whole area in "Widget Background" while it is visible, nothing while hidden.
TEST (LumaroDrawing, AQuadSetsBackgroundIsTheWidgetBackgroundWhileVisible)
{
    const juce::Colour screen (0xff123456), under (0xff000000);
    OpenGlQuad one (Shaders::kRoundedRectangle);
    OpenGlMultiQuad rings (4, Shaders::kRing);
    for (OpenGlMultiQuad* quads : { static_cast<OpenGlMultiQuad*> (&one), &rings })
    {
        juce::Component root;
        root.setSize (60, 40);
        root.setColour (Skin::kWidgetBackground, screen);
        root.addAndMakeVisible (*quads);
        quads->setBounds (0, 0, 60, 40);
        for (bool visible : { true, false })
        {
            quads->setVisible (visible);
            juce::Image image (juce::Image::ARGB, 60, 40, true);
            {
                juce::Graphics g (image);
                g.fillAll (under);
                quads->paintBackground (g);
            }
            for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (30, 20), juce::Point<int> (59, 39) })
                EXPECT_EQ (image.getPixelAt (at.x, at.y), visible ? screen : under)
                    << quads->getNumQuads() << " quads, visible " << visible << " at " << at.x << "," << at.y;
        }
        root.removeChildComponent (quads);
    }
}

TEST (LumaroDrawing, QuadStyles)
{
    juce::Component root;
    root.setSize (100, 100);
    Pass pass (root);

    // Alpha fades in by a fifth per frame.
    OpenGlQuad fade (Shaders::kColor);
    root.addAndMakeVisible (fade);
    fade.setBounds (0, 0, 100, 100);
    fade.setColor (red);
    fade.setAlpha (0.0f, true);
    fade.setAlpha (1.0f);
    for (int frame = 1; frame <= 5; ++frame)
    {
        pass.clear();
        pass.render (fade);
        EXPECT_NEAR (fade.getCurrentAlpha(), 0.2f * (float) frame, 1.0e-5f);
    }
    EXPECT_EQ (pass.at (50, 50), red);
    fade.setVisible (false);

    // A knob at its start shows no value arc; the arc stops at its maximum;
    // a transparent thumb colour draws no hand.
    OpenGlQuad knob (Shaders::kRotarySlider);
    root.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 100, 100);
    knob.setColor (red);
    knob.setAltColor (blue);
    knob.setThickness (6.0f, true);
    knob.setStartPos (-2.0f);
    knob.setShaderValue (0, -2.0f);
    pass.clear();
    pass.render (knob);
    EXPECT_EQ (pass.count (red), 0);
    EXPECT_GT (pass.count (blue), 100);
    EXPECT_EQ (pass.count (green), 0);
    knob.setShaderValue (0, 2.0f);
    pass.clear();
    pass.render (knob);
    const int full = pass.count (red);
    EXPECT_GT (full, 100);
    knob.setShaderValue (0, 50.0f);
    pass.clear();
    pass.render (knob);
    EXPECT_EQ (pass.count (red), full);
    knob.setThumbColor (green);
    pass.clear();
    pass.render (knob);
    EXPECT_GT (pass.count (green), 10);
    knob.setVisible (false);

    // A ring thicker than half its width is a disc.
    OpenGlQuad ring (Shaders::kRing);
    root.addAndMakeVisible (ring);
    ring.setBounds (0, 0, 100, 100);
    ring.setColor (red);
    ring.setThickness (2.0f, true);
    pass.clear();
    pass.render (ring);
    EXPECT_EQ (pass.at (50, 50).getAlpha(), 0);
    EXPECT_EQ (pass.at (1, 50), red);
    ring.setThickness (60.0f, true);
    pass.clear();
    pass.render (ring);
    EXPECT_EQ (pass.at (50, 50), red);
    ring.setVisible (false);

    // Two modulation ranges that only touch draw no overlap.
    OpenGlQuad bars (Shaders::kLinearModulation);
    root.addAndMakeVisible (bars);
    bars.setBounds (0, 0, 100, 100);
    bars.setColor (red);
    bars.setAltColor (blue);
    bars.setModColor (green);
    for (int i = 0; i < 4; ++i)
        bars.setShaderValue (0, std::initializer_list<float> { 0.0f, 0.5f, 0.5f, 1.0f }.begin()[i], i);
    pass.clear();
    pass.render (bars);
    EXPECT_GT (pass.count (red), 1000);
    EXPECT_GT (pass.count (blue), 1000);
    EXPECT_EQ (pass.count (green), 0);
}

// Each drawing style at pixels its geometry fixes: a 100 x 100 quad,
// thickness t, angles from the top clockwise.
TEST (LumaroDrawing, EachQuadStyleFillsWhereItsShapeLies)
{
    juce::Component root;
    root.setSize (100, 100);
    Pass pass (root);
    const auto at = [] (float radius, float angle) {
        return juce::Point<int> ((int) std::lround (50.0f + radius * std::sin (angle)),
                                 (int) std::lround (50.0f - radius * std::cos (angle)));
    };
    struct Probe
    {
        juce::Point<int> where;
        juce::Colour colour; // transparent: nothing drawn there
    };
    struct Case
    {
        const char* name;
        int type;
        float thickness, rounding;
        std::array<float, 4> values;
        float start;
        std::vector<Probe> probes;
    };
    const juce::Colour none = juce::Colours::transparentBlack;
    const float pi = juce::MathConstants<float>::pi;
    const Case cases[] = {
        { "circle", Shaders::kCircle, 1.0f, 5.0f, { 1, 0, 0, 0 }, 0.0f, { { { 50, 50 }, red }, { { 3, 3 }, none }, { { 1, 50 }, red } } },
        { "rounded rectangle, radius rounding / 2", Shaders::kRoundedRectangle, 1.0f, 40.0f, { 1, 0, 0, 0 }, 0.0f,
          { { { 50, 50 }, red }, { { 2, 2 }, none }, { { 50, 1 }, red }, { { 7, 7 }, red } } },
        { "rounded border of thickness t", Shaders::kRoundedRectangleBorder, 6.0f, 8.0f, { 1, 0, 0, 0 }, 0.0f,
          { { { 50, 2 }, red }, { { 50, 50 }, none }, { { 97, 50 }, red }, { { 50, 12 }, none } } },
        { "horizontal slider from the start to the value", Shaders::kHorizontalSlider, 20.0f, 0.0f, { 0.75f, 0, 0, 0 }, -1.0f,
          { { { 30, 50 }, red }, { { 90, 50 }, blue }, { { 30, 20 }, none } } },
        { "vertical slider from the start to the value", Shaders::kVerticalSlider, 20.0f, 0.0f, { 0.25f, 0, 0, 0 }, -1.0f,
          { { { 50, 90 }, red }, { { 50, 20 }, blue }, { { 20, 90 }, none } } },
        { "bipolar horizontal slider from the middle", Shaders::kHorizontalSlider, 20.0f, 0.0f, { 0.25f, 0, 0, 0 }, 0.0f,
          { { { 35, 50 }, red }, { { 10, 50 }, blue }, { { 60, 50 }, blue } } },
        { "rotary modulation: two sectors and their overlap", Shaders::kRotaryModulation, 20.0f, 0.0f, { 0.0f, 1.0f, 0.5f, 1.5f }, 0.0f,
          { { at (40.0f, 0.25f), red }, { at (40.0f, 0.75f), green }, { at (40.0f, 1.25f), blue }, { at (40.0f, 2.5f), none },
            { at (10.0f, 0.75f), none } } },
        { "modulation knob split at pi minus the value", Shaders::kModulationKnob, 1.0f, 0.0f, { pi / 2.0f, 0, 0, 0 }, 0.0f,
          { { { 75, 25 }, blue }, { { 25, 75 }, red }, { { 75, 75 }, red }, { { 25, 25 }, red } } },
        { "faded colour at half", Shaders::kFadeColor, 1.0f, 0.0f, { 0.5f, 0, 0, 0 }, 0.0f,
          { { { 50, 50 }, red.withAlpha ((juce::uint8) 128) } } },
        { "faded colour below nothing", Shaders::kFadeColor, 1.0f, 0.0f, { -0.5f, 0, 0, 0 }, 0.0f, { { { 50, 50 }, none } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenGlQuad quad (c.type);
        root.addAndMakeVisible (quad);
        quad.setBounds (0, 0, 100, 100);
        quad.setColor (red);
        quad.setAltColor (blue);
        quad.setModColor (c.type == Shaders::kModulationKnob ? none : green);
        quad.setThickness (c.thickness, true);
        quad.setRounding (c.rounding);
        quad.setStartPos (c.start);
        for (int v = 0; v < 4; ++v)
            quad.setShaderValue (0, c.values[(size_t) v], v);
        pass.clear();
        pass.render (quad);
        for (const Probe& probe : c.probes)
        {
            const juce::Colour got = pass.at (probe.where.x, probe.where.y);
            if (probe.colour.getAlpha() == 0)
                EXPECT_EQ (got.getAlpha(), 0) << probe.where.toString();
            else
            {
                EXPECT_NEAR (got.getAlpha(), probe.colour.getAlpha(), 2) << probe.where.toString();
                // Pixels are stored premultiplied: a half-transparent one
                // reads back its colour to within a few steps.
                EXPECT_NEAR (got.getRed(), probe.colour.getRed(), 3) << probe.where.toString();
                EXPECT_NEAR (got.getGreen(), probe.colour.getGreen(), 3) << probe.where.toString();
                EXPECT_NEAR (got.getBlue(), probe.colour.getBlue(), 3) << probe.where.toString();
            }
        }
        root.removeChildComponent (&quad);
    }
}

TEST (LumaroDrawing, CornerMasksRoundTheWidget)
{
    juce::Component root;
    root.setSize (100, 60);
    OpenGlQuad widget (Shaders::kColor);
    root.addAndMakeVisible (widget);
    widget.setBounds (0, 0, 100, 60);
    widget.setColor (red);
    widget.addRoundedCorners();
    Pass pass (root);
    pass.render (widget);
    {
        juce::Graphics g (pass.image);
        OpenGlWrapper wrapper (g);
        widget.renderCorners (wrapper, false, blue, 10.0f);
        wrapper.restoreViewPort();
    }
    for (auto corner :
         { juce::Point<int> (0, 0), juce::Point<int> (99, 0), juce::Point<int> (0, 59), juce::Point<int> (99, 59) })
        EXPECT_EQ (pass.count (blue, { corner.x, corner.y, 1, 1 }), 1) << corner.toString();
    EXPECT_EQ (pass.at (10, 10), red);
    EXPECT_EQ (pass.at (50, 0), red);

    // Only the bottom corners; and a rounding of 0 masks nothing.
    OpenGlQuad bottom (Shaders::kColor);
    root.addAndMakeVisible (bottom);
    bottom.setBounds (0, 0, 100, 60);
    bottom.setColor (red);
    bottom.addBottomRoundedCorners();
    pass.clear();
    pass.render (bottom);
    {
        juce::Graphics g (pass.image);
        OpenGlWrapper wrapper (g);
        bottom.renderCorners (wrapper, false, blue, 10.0f);
        bottom.renderCorners (wrapper, false, green, 0.0f);
        wrapper.restoreViewPort();
    }
    EXPECT_EQ (pass.at (0, 0), red);
    EXPECT_EQ (pass.at (0, 59), blue);
    EXPECT_EQ (pass.count (green), 0);
}

TEST (LumaroDrawing, LineRendererStaysFiniteAndSwitchesToColumns)
{
    juce::Component root;
    root.setSize (100, 50);
    Pass pass (root);

    OpenGlLineRenderer line (8);
    root.addAndMakeVisible (line);
    line.setBounds (0, 0, 100, 50);
    line.setColor (red);
    line.setLineWidth (3.0f);
    line.setFill (true);
    line.setFillColors (blue, blue);
    const float ys[] = { 10.0f, std::nanf (""), 1.0e30f, -INFINITY, 25.0f, 30.0f, 20.0f, 40.0f };
    for (int i = 0; i < 8; ++i)
    {
        line.setXAt (i, (float) i * 14.0f);
        line.setYAt (i, ys[i]);
    }
    for (int i = 0; i < 8; ++i)
    {
        const auto p = line.mapped (i);
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y)) << i;
        EXPECT_LE (std::abs (p.y), 1.0e6f) << i;
    }
    // A point outside the widget is drawn where it lies; with the fit on,
    // at ((x - w/2) gx + w/2, (y - h/2) gy + h/2), g = 1 - 0.33 width / size.
    {
        OpenGlLineRenderer far (2);
        far.setBounds (0, 0, 100, 50);
        far.setLineWidth (10.0f);
        far.setXAt (0, -300.0f);
        far.setYAt (0, 400.0f);
        far.setXAt (1, 50.0f);
        far.setYAt (1, -1000.0f);
        EXPECT_EQ (far.mapped (0), juce::Point<float> (-300.0f, 400.0f));
        EXPECT_EQ (far.mapped (1), juce::Point<float> (50.0f, -1000.0f));
        far.setFit (true);
        const float gx = 1.0f - 0.33f * 10.0f / 100.0f, gy = 1.0f - 0.33f * 10.0f / 50.0f;
        EXPECT_NEAR (far.mapped (0).x, (-300.0f - 50.0f) * gx + 50.0f, 1.0e-3f);
        EXPECT_NEAR (far.mapped (0).y, (400.0f - 25.0f) * gy + 25.0f, 1.0e-3f);
        EXPECT_NEAR (far.mapped (1).y, (-1000.0f - 25.0f) * gy + 25.0f, 1.0e-3f);
    }
    pass.render (line);
    EXPECT_GT (pass.count (red), 50);

    // A still playing position raises no boost to NaN.
    line.setBoostAmount (1.0f);
    line.boostLeftRange (0.4f, 0.4f, 0, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (std::isfinite (line.getBoostLeft (i))) << i;
    line.setVisible (false);

    // More points than pixel columns, rising x: one band per column.
    OpenGlLineRenderer dense (400);
    root.addAndMakeVisible (dense);
    dense.setBounds (0, 0, 100, 50);
    dense.setColor (green);
    dense.setLineWidth (2.0f);
    for (int i = 0; i < 400; ++i)
    {
        dense.setXAt (i, (float) i / 4.0f);
        dense.setYAt (i, 25.0f + 20.0f * std::sin ((float) i * 0.3f));
    }
    pass.clear();
    pass.render (dense);
    for (int x : { 5, 50, 95 })
        EXPECT_GT (pass.count (green, { x, 0, 1, 50 }), 3) << x;
}

// The editors and response displays drawn as a line are dragged and
// clicked themselves: a press over one reaches it, not the panel below.
TEST (LumaroDrawing, EditorsAndDisplaysBuiltOnALineTakeTheMouse)
{
    LineGenerator shape;
    const std::map<std::string, rozoz::Output*> noOutputs;
    std::vector<std::pair<const char*, std::unique_ptr<OpenGlLineRenderer>>> widgets;
    widgets.emplace_back ("envelope editor", std::make_unique<EnvelopeEditor>());
    widgets.emplace_back ("LFO editor", std::make_unique<LfoEditor> ("lfo_1", &shape));
    widgets.emplace_back ("filter response", std::make_unique<FilterResponse> (juce::String ("fx"), noOutputs));
    widgets.emplace_back ("equalizer response", std::make_unique<EqualizerResponse>());
    widgets.emplace_back ("flanger response", std::make_unique<FlangerResponse>());
    widgets.emplace_back ("phaser response", std::make_unique<PhaserResponse> (noOutputs));
    widgets.emplace_back ("distortion curve", std::make_unique<DistortionViewer> (noOutputs));
    widgets.emplace_back ("distortion filter", std::make_unique<DistortionFilterResponse> (noOutputs));
    widgets.emplace_back ("plain line", std::make_unique<OpenGlLineRenderer> (8));
    for (auto& [name, widget] : widgets)
    {
        juce::Component panel;
        panel.setSize (200, 120);
        panel.setVisible (true);
        panel.addAndMakeVisible (*widget);
        widget->setBounds (20, 10, 160, 100);
        EXPECT_EQ (panel.getComponentAt (100, 60), widget.get()) << name;
        EXPECT_EQ (panel.getComponentAt (5, 5), &panel) << name;
        panel.removeChildComponent (widget.get());
    }
}

// Every curve display fades its fill towards the baseline by the skin's
// "Widget Fill Fade" as the skin gives it: the fill's alpha times 1 - fade,
// rounded and at most 255, so a fade below 0 brightens the baseline (up to
// opaque, never wrapped round to faint); a fade past 1 leaves no alpha there
// rather than one wrapped round to opaque.
TEST (LumaroDrawing, EveryCurveDisplayFadesItsFillByTheSkinsFillFade)
{
    SynthPlugin synth;
    Link link (&synth);
    LineGenerator shape;
    shape.initTriangle();
    shape.render();
    rozoz::Sample sample;
    rozoz::Output phaseSource;
    rozoz::StatusProbe phase (&phaseSource);
    const std::map<std::string, rozoz::Output*> noOutputs;

    struct Display
    {
        const char* name;
        std::unique_ptr<OpenGlComponent> widget;
        // The colour that holds the faded fill once the display has drawn.
        std::function<juce::Colour (OpenGlComponent&)> faded;
    };
    const auto atBaseline = [] (OpenGlComponent& w) { return dynamic_cast<OpenGlLineRenderer&> (w).getFillColorAtBaseline(); };
    std::vector<Display> displays;
    {
        auto viewer = std::make_unique<SampleViewer>();
        viewer->setSample (&sample);
        viewer->setPhaseOutput (&phase);
        displays.push_back ({ "sample viewer", std::move (viewer),
                              [] (OpenGlComponent& w) { return dynamic_cast<SampleViewer&> (w).getTop().getFillColorAtBaseline(); } });
    }
    displays.push_back ({ "filter response", std::make_unique<FilterResponse> (juce::String ("fx"), noOutputs), atBaseline });
    displays.push_back ({ "phaser response", std::make_unique<PhaserResponse> (noOutputs), atBaseline });
    displays.push_back ({ "equalizer response", std::make_unique<EqualizerResponse>(), atBaseline });
    displays.push_back ({ "LFO editor", std::make_unique<LfoEditor> ("lfo_1", &shape), atBaseline });
    displays.push_back ({ "line map editor", std::make_unique<LineMapEditor> ("modulation_source_1", &shape), atBaseline });
    displays.push_back ({ "envelope editor", std::make_unique<EnvelopeEditor>(), atBaseline });
    displays.push_back ({ "distortion curve", std::make_unique<DistortionViewer> (noOutputs), atBaseline });
    // The wavetable display's fill runs from the fill to its faded copy.
    displays.push_back ({ "wavetable display", std::make_unique<Wavetable3d> (0),
                          [] (OpenGlComponent& w) { return dynamic_cast<Wavetable3d&> (w).getLine (0).getFillColorAtExtremes(); } });

    const juce::Colour fill (0x80336699);
    struct Fade
    {
        float fade;
        int alpha;
    };
    for (auto& d : displays)
    {
        SCOPED_TRACE (d.name);
        SynthSection section ("bench");
        link.addAndMakeVisible (section);
        section.setBounds (link.getLocalBounds());
        for (int id : { Skin::kWidgetSecondary1, Skin::kWidgetSecondary2, Skin::kWidgetSecondaryDisabled })
            section.setColour (id, fill);
        section.addOpenGlComponent (d.widget.get());
        section.addAndMakeVisible (*d.widget);
        d.widget->setBounds (0, 0, 200, 100);
        for (const Fade f : { Fade { -0.5f, 192 }, Fade { -2.0f, 255 }, Fade { 0.25f, 96 }, Fade { 0.0f, 128 }, Fade { 1.5f, 0 },
                                Fade { 3.0f, 0 } })
        {
            section.setSkinValueMap ({ { Skin::kWidgetFillFade, f.fade } });
            phase.store (rozoz::poly_float (1.5f));
            Pass pass (link);
            pass.render (*d.widget);
            const juce::Colour shown = d.faded (*d.widget);
            EXPECT_EQ (shown.getARGB() & 0x00ffffffu, fill.getARGB() & 0x00ffffffu) << f.fade;
            EXPECT_EQ ((int) shown.getAlpha(), f.alpha) << f.fade;
        }
        section.removeChildComponent (d.widget.get());
        section.removeOpenGlComponent (d.widget.get());
        link.removeChildComponent (&section);
    }
}

// A playing position moving from start to end raises the boosts it passes
// in steps of (1 - minimum) / span up to 1, and the point it reaches to the
// square of its fraction; backwards when it moved back, backwards across the
// end when the way forward is longer than half the line, and forwards across
// the end when the way back is.
TEST (LumaroDrawing, BoostsRiseAlongThePassedRangeInEitherDirection)
{
    struct Case
    {
        const char* name;
        int points, buffer;
        float start, end, minimum;
        std::vector<std::pair<int, float>> boosts; // every other point stays 0
    };
    const Case cases[] = {
        { "forward", 11, 0, 0.1f, 0.5f, 0.0f, { { 1, 0.25f }, { 2, 0.5f }, { 3, 0.75f }, { 4, 1.0f } } },
        { "forward to a fraction", 11, 0, 0.1f, 0.53f, 0.0f,
          { { 1, 0.2f }, { 2, 0.4f }, { 3, 0.6f }, { 4, 0.8f }, { 5, 1.0f }, { 6, 0.09f } } },
        { "from a minimum", 11, 0, 0.1f, 0.5f, 0.5f, { { 1, 0.625f }, { 2, 0.75f }, { 3, 0.875f }, { 4, 1.0f } } },
        { "past two buffer points", 15, 2, 0.1f, 0.5f, 0.0f, { { 3, 0.25f }, { 4, 0.5f }, { 5, 0.75f }, { 6, 1.0f } } },
        { "backward", 11, 0, 0.5f, 0.1f, 0.0f, { { 5, 0.25f }, { 4, 0.5f }, { 3, 0.75f }, { 2, 1.0f }, { 1, 1.0f } } },
        { "backward across the start", 11, 0, 0.1f, 0.9f, 0.0f,
          { { 1, 1.0f / 3.0f }, { 0, 2.0f / 3.0f }, { 10, 1.0f }, { 9, 1.0f } } },
        // A looping position that wrapped past the end walks the short way
        // forward across it.
        { "forward across the end", 11, 0, 0.9f, 0.1f, 0.0f, { { 9, 1.0f / 3.0f }, { 10, 2.0f / 3.0f }, { 0, 1.0f } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenGlLineRenderer line (c.points);
        line.boostLeftRange (c.start, c.end, c.buffer, c.minimum);
        for (int i = 0; i < c.points; ++i)
        {
            float expected = 0.0f;
            for (const auto& [index, value] : c.boosts)
                if (index == i)
                    expected = value;
            EXPECT_NEAR (line.getBoostLeft (i), expected, 1.0e-5f) << i;
            EXPECT_EQ (line.getBoostRight (i), 0.0f) << i;
        }
    }
}

TEST (LumaroDrawing, BarRendererScalesAndKeepsBarsVisible)
{
    juce::Component root;
    root.setSize (20, 40);
    BarRenderer bars (100, true);
    root.addAndMakeVisible (bars);
    bars.setBounds (0, 0, 20, 40);
    bars.setColor (red);
    for (int i = 0; i < 100; ++i)
        bars.setValue (i, 0.5f);
    bars.setY (7, 0, -1.0f);
    bars.setY (7, 1, -1.0f); // a bar of no height
    Pass pass (root);
    pass.render (bars);
    EXPECT_EQ (bars.getDrawnBars().getNumRectangles(), 99);
    // A hundred bars on twenty pixels are still two pixels wide each.
    for (const auto& r : bars.getDrawnBars())
        EXPECT_GE (r.getWidth(), 1.99f);

    const float before = bars.getY (3, 0);
    bars.setPowerScale (true);
    EXPECT_NE (bars.getY (3, 0), before);
    EXPECT_EQ (bars.getY (0, 0), 0.0f); // the first bar is never rescaled
    bars.setPowerScale (false);
    EXPECT_NEAR (bars.getY (3, 0), before, 1.0e-5f);
    bars.setSquareScale();
    const float squared = bars.getY (3, 0);
    bars.setSquareScale();
    EXPECT_EQ (bars.getY (3, 0), squared);
}

// Where a bar lands: its corners scaled about the left edge, widened by the
// bar thickness (along x for standing bars, down from the offset for lying
// ones) and boxed into pixels.
TEST (LumaroDrawing, BarRendererPlacesStandingAndLyingBars)
{
    struct Case
    {
        const char* name;
        bool vertical;
        float scale, offset, barWidth;
        float x[4], y[4]; // bar 1's corners
        juce::Rectangle<float> expected;
    };
    // 100 x 50 pixels, four bars: the thickness is barWidth x scale x 2 / 4.
    const Case cases[] = {
        // x' = (x + 1) 0.5 - 1 + 0.1 + 0.5 dx: -0.65 .. -0.15; y from -1 to 0.6.
        { "standing", true, 0.5f, 0.1f, 2.0f, { -0.5f, -0.5f, -0.5f, -0.5f }, { 0.6f, 0.6f, -1.0f, -1.0f },
          { 17.5f, 10.0f, 25.0f, 40.0f } },
        // x' from -1 to 0.5; y' = 0.2 - 0.5 dy: -0.3 .. 0.2.
        { "lying", false, 1.0f, 0.2f, 1.0f, { -1.0f, 0.5f, -1.0f, 0.5f }, { 0.0f, 0.0f, 0.0f, 0.0f },
          { 0.0f, 20.0f, 75.0f, 12.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component root;
        root.setSize (100, 50);
        BarRenderer bars (4, c.vertical);
        root.addAndMakeVisible (bars);
        bars.setBounds (0, 0, 100, 50);
        bars.setColor (red);
        bars.setScale (c.scale);
        bars.setOffset (c.offset);
        bars.setBarWidth (c.barWidth);
        for (int k = 0; k < 4; ++k)
        {
            bars.setX (1, k, c.x[k]);
            bars.setY (1, k, c.y[k]);
        }
        Pass pass (root);
        pass.render (bars);
        // The other bars keep their construction corners and have no size.
        ASSERT_EQ (bars.getDrawnBars().getNumRectangles(), 1);
        const auto drawn = bars.getDrawnBars().getRectangle (0);
        EXPECT_NEAR (drawn.getX(), c.expected.getX(), 1.0e-3f);
        EXPECT_NEAR (drawn.getY(), c.expected.getY(), 1.0e-3f);
        EXPECT_NEAR (drawn.getWidth(), c.expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (drawn.getHeight(), c.expected.getHeight(), 1.0e-3f);
    }
}

// The slots hold the faces the editor names where the platform packages
// them: Lato Regular and Lato Light, and the Droid Sans Mono design (Noto
// Mono is its later name) for monospace text. The title faces are DejaVu.
TEST (LumaroDrawing, TheFontSetHoldsItsFiveFaces)
{
    auto* fonts = Fonts::instance();
    const auto face = [] (const juce::Font& font) {
        auto typeface = font.getTypefacePtr();
        return typeface != nullptr ? typeface->getName() + " " + typeface->getStyle() : juce::String();
    };
    const struct
    {
        juce::Font& font;
        const char* family;
        bool light;
    } cases[] = { { fonts->regular(), "Lato", false },
                  { fonts->light(), "Lato", true },
                  { fonts->title(), "DejaVu Sans", true },
                  { fonts->titleRegular(), "DejaVu Sans", false } };
    for (const auto& c : cases)
    {
        const juce::String name = face (c.font);
        EXPECT_TRUE (name.startsWith (c.family)) << name;
        EXPECT_EQ (name.contains ("Light"), c.light) << name;
    }
    const juce::String mono = face (fonts->monospace());
    EXPECT_TRUE (mono.startsWith ("Noto Mono") || mono.startsWith ("Droid Sans Mono")) << mono;
}

TEST (LumaroDrawing, ImagesTextsAndFonts)
{
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_TRUE (Fonts::instance()->isEmbedded (slot)) << slot;
    EXPECT_EQ (&Fonts::instance()->forType (7), &Fonts::instance()->monospace());
    EXPECT_EQ (&Fonts::instance()->forType (0), &Fonts::instance()->title());
    EXPECT_EQ (Fonts::instance(), Fonts::instance());

    PlainTextComponent text ("t", "one");
    text.setSize (80, 20);
    const int redraws = text.getRedrawCount();
    text.setText ("two");
    text.setText ("two");
    EXPECT_EQ (text.getRedrawCount(), redraws + 1);

    // White draws the picture as it is at the colour's alpha; any other
    // colour fills the picture's alpha with itself, whatever the picture's
    // own colours (a grey, a yellow and a half-clear blue under red).
    juce::Image picture (juce::Image::ARGB, 4, 4, true);
    picture.setPixelAt (1, 1, juce::Colour (0xff808080));
    picture.setPixelAt (2, 1, juce::Colour (0xffffff00));
    picture.setPixelAt (1, 2, juce::Colour (0x800000ff));
    OpenGlImage drawn;
    drawn.setOwnImage (picture);
    juce::Image target (juce::Image::ARGB, 4, 4, true);
    const auto drawOnce = [&] {
        target.clear (target.getBounds());
        juce::Graphics g (target);
        drawn.draw (g, target.getBounds().toFloat());
    };
    drawOnce();
    EXPECT_EQ (target.getPixelAt (1, 1), juce::Colour (0xff808080));
    EXPECT_EQ (target.getPixelAt (2, 1), juce::Colour (0xffffff00));
    struct Case
    {
        juce::Colour tint;
        juce::Point<int> at;
        juce::Colour expected;
    };
    for (const Case& c : { Case { red, { 1, 1 }, red }, Case { red, { 2, 1 }, red },
                           Case { red, { 1, 2 }, red.withAlpha ((juce::uint8) 0x80) },
                           Case { juce::Colour (0xff336699), { 1, 1 }, juce::Colour (0xff336699) },
                           Case { juce::Colour (0x80336699), { 2, 1 }, juce::Colour (0x80336699) },
                           Case { red, { 2, 2 }, juce::Colour() } })
    {
        drawn.setColor (c.tint);
        drawOnce();
        const juce::Colour got = target.getPixelAt (c.at.x, c.at.y);
        EXPECT_NEAR (got.getAlpha(), c.expected.getAlpha(), 1) << c.tint.toString() << " at " << c.at.toString();
        if (c.expected.getAlpha() > 0)
            for (auto [a, b] :
                 { std::pair { got.getRed(), c.expected.getRed() }, std::pair { got.getGreen(), c.expected.getGreen() },
                   std::pair { got.getBlue(), c.expected.getBlue() } })
                EXPECT_NEAR (a, b, 2) << c.tint.toString() << " at " << c.at.toString();
    }
}

// A picture is rendered again when the display scale gives it another
// pixel size. At an unchanged pixel size a new scale redraws it only on a
// forced redraw (the render pass forces one when the scale moved), never a
// static picture, never from the background pass; the new scale is kept
// all the same, so the next frames do not ask again.
TEST (LumaroDrawing, ANewDisplayScaleRedrawsAPictureOnlyAtANewPixelSizeOrWhenForced)
{
    brimvale::test::LumaroEditorRig rig;
    FullInterface& frame = rig.frame();
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (red); }
    };
    struct Case
    {
        bool isStatic, byRender;
        int redrawsAtSameSize;
    };
    const Case cases[] = { { false, true, 1 }, { true, true, 0 }, { false, false, 0 }, { true, false, 0 } };
    constexpr int kCases = (int) std::size (cases);
    std::array<Filled, kCases + 1> targets;
    std::vector<std::unique_ptr<OpenGlImageComponent>> widgets;
    for (int i = 0; i <= kCases; ++i)
    {
        frame.addAndMakeVisible (targets[(size_t) i]);
        // Ten pixels across: still ten at a scale of 0.95, fifteen at 1.5;
        // the last one has no size at all.
        targets[(size_t) i].setBounds (20 + 20 * i, 300, i < kCases ? 10 : 0, i < kCases ? 10 : 0);
        widgets.push_back (std::make_unique<OpenGlImageComponent> (&targets[(size_t) i]));
        if (i < kCases)
            widgets.back()->setStatic (cases[i].isStatic);
    }
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    const auto paintBackground = [&] (OpenGlImageComponent& widget) {
        juce::Graphics g (scratch);
        widget.paintBackground (g);
    };
    // One pass of the widget as the frame runs it, into a picture of the
    // frame's size.
    const auto render = [&] (OpenGlImageComponent& widget) {
        juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g, frame.getDisplayScale());
        widget.render (wrapper, true);
        wrapper.restoreViewPort();
        return image;
    };
    const auto setDisplayScale = [&] (float scale) {
        juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) frame.getWidth() * scale),
                           (int) std::ceil ((float) frame.getHeight() * scale), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            frame.renderFrame (g);
        }
        // The frame takes a new scale once it has held for a while.
        ASSERT_TRUE (brimvale::test::runMessagesUntil ([&] { return frame.getDisplayScale() == scale; }));
    };

    for (auto& widget : widgets)
        paintBackground (*widget);
    for (int i = 0; i < kCases; ++i)
    {
        EXPECT_EQ (widgets[(size_t) i]->getRedrawCount(), 1) << i;
        EXPECT_EQ (widgets[(size_t) i]->getImage().getImageWidth(), 10) << i;
    }

    setDisplayScale (0.95f);
    for (int i = 0; i < kCases; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE (juce::String (c.isStatic ? "static, " : "") + (c.byRender ? "render" : "background"));
        OpenGlImageComponent& widget = *widgets[(size_t) i];
        if (c.byRender)
            render (widget);
        else
            paintBackground (widget);
        EXPECT_EQ (widget.getRedrawCount(), 1 + c.redrawsAtSameSize);
        render (widget);
        render (widget);
        EXPECT_EQ (widget.getRedrawCount(), 1 + c.redrawsAtSameSize) << "the scale was kept";
        EXPECT_EQ (widget.getImage().getImageWidth(), 10);
    }

    // Another pixel size: every picture is rendered anew before it is drawn,
    // whichever pass comes first.
    setDisplayScale (1.5f);
    for (int i = 0; i < kCases; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE (juce::String (c.isStatic ? "static, " : "") + (c.byRender ? "render" : "background"));
        OpenGlImageComponent& widget = *widgets[(size_t) i];
        const int before = widget.getRedrawCount();
        if (! c.byRender)
            paintBackground (widget);
        const juce::Image drawn = render (widget);
        EXPECT_EQ (widget.getRedrawCount(), before + 1);
        EXPECT_EQ (widget.getImage().getImageWidth(), 15);
        EXPECT_EQ (drawn.getPixelAt (targets[(size_t) i].getX() + 5, targets[(size_t) i].getY() + 5), red);
    }

    // A widget with no size makes no picture and draws nothing.
    OpenGlImageComponent& empty = *widgets.back();
    const juce::Image none = render (empty);
    EXPECT_EQ (empty.getRedrawCount(), 0);
    EXPECT_EQ (empty.getImage().getImageWidth(), 0);
    int drawnPixels = 0;
    for (int y = 0; y < none.getHeight(); ++y)
        for (int x = 0; x < none.getWidth(); ++x)
            drawnPixels += none.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (drawnPixels, 0);

    for (auto& target : targets)
        frame.removeChildComponent (&target);
}

// A line too wide for its widget is squeezed across to fit, each of its
// glyphs kept; it is never cut short with an ellipsis.
TEST (LumaroDrawing, ALineTooWideIsSqueezedWholeIntoItsWidth)
{
    const juce::String bars ("I I I I I I I I I I I I");
    const int count = 12;
    for (int width : { 80, 60, 40 })
    {
        PlainTextComponent text ("t", bars);
        text.setTextSize (20.0f);
        text.setFontType (PlainTextComponent::kRegular);
        text.setSize (width, 24);
        const float natural =
            Fonts::instance()->forType (PlainTextComponent::kRegular).withHeight (20.0f).getStringWidthFloat (bars);
        ASSERT_GT (natural, (float) width / 0.7f) << "wider than JUCE's own squeeze allows";
        juce::Image image (juce::Image::ARGB, width, 24, true);
        {
            juce::Graphics g (image);
            text.paintToImage (g);
        }
        // Each bar is a run of inked columns across the middle row; an
        // ellipsis would put its dots on the baseline in place of the last.
        int runs = 0, first = -1, last = -1;
        bool inRun = false;
        for (int x = 0; x < width; ++x)
        {
            const bool inked = image.getPixelAt (x, 10).getAlpha() > 40;
            runs += inked && ! inRun;
            inRun = inked;
            if (inked)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        EXPECT_EQ (runs, count) << width << " pixels";
        EXPECT_LE (first, width / 8) << width;
        EXPECT_GE (last, width - width / 8 - 1) << width;
    }
}

TEST (LumaroDrawing, SectionValuesScaleWithTheRatioOfTheSectionThatHoldsThem)
{
    SynthSection root ("root"), child ("child");
    root.addSubSection (&child);
    root.setSkinValueMap (
        { { Skin::kPadding, 4.0f }, { Skin::kWidgetFillFade, 0.3f }, { Skin::kFrequencyDisplay, 1.0f } });
    child.setSkinValueMap ({ { Skin::kLargePadding, 10.0f } });
    root.setSizeRatio (2.0f);
    EXPECT_EQ (child.findValue (Skin::kPadding), 8.0f);
    EXPECT_EQ (child.findValue (Skin::kLargePadding), 20.0f);
    EXPECT_FLOAT_EQ (child.findValue (Skin::kWidgetFillFade), 0.3f);
    EXPECT_EQ (child.findValue (Skin::kFrequencyDisplay), 1.0f);
    EXPECT_EQ (child.findValue (Skin::kTitleWidth), 0.0f);

    root.setSizeRatio (1.0f);
    root.setSkinValueMap ({ { Skin::kSliderWidth, 24.0f }, { Skin::kWidgetMargin, 5.0f } });
    EXPECT_EQ (root.getSliderOverlap(), 9);
    root.setSkinValueMap ({ { Skin::kSliderWidth, 25.0f }, { Skin::kWidgetMargin, 5.0f } });
    EXPECT_EQ (root.getSliderOverlap(), 9);
    EXPECT_EQ (root.getSliderOverlapWithSpace(), 4);

    // A null entry keeps its place.
    juce::Component a, b;
    root.placeKnobsInArea ({ 0, 0, 100, 50 }, { &a, nullptr, &b });
    EXPECT_EQ (a.getX(), 5);
    EXPECT_EQ (b.getX(), 68);
    EXPECT_EQ (a.getWidth(), b.getWidth());

    // Labels of no size paint nothing.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    root.drawLabel (g, "x", {});
    root.drawTextComponentBackground (g, { 0, 0, 0, 10 });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

// A text component's box is a rounded rectangle; asked to reach its label,
// its lower half is squared off and runs on down by the label offset less
// The places a section hands its heading, power button, preset selector and
// grouped controls, worked out from the skin's title width (30), margin (4),
// text height (16) and offset (2), label box (10 high, 3 or 5 below) and
// rotary option (8 square, 6 right and 5 up of the knob's centre).
TEST (LumaroDrawing, SectionLayoutPlacesTitleSelectorAndGroupedControls)
{
    SynthSection section ("layout");
    section.setSkinValueMap ({ { Skin::kTitleWidth, 30.0f },
                               { Skin::kWidgetMargin, 4.0f },
                               { Skin::kTextComponentHeight, 16.0f },
                               { Skin::kTextComponentOffset, 2.0f },
                               { Skin::kLabelBackgroundHeight, 10.0f },
                               { Skin::kLabelOffset, 3.0f },
                               { Skin::kTextComponentLabelOffset, 5.0f },
                               { Skin::kRotaryOptionWidth, 8.0f },
                               { Skin::kRotaryOptionXOffset, 6.0f },
                               { Skin::kRotaryOptionYOffset, -5.0f } });
    section.setBounds (0, 0, 200, 120);
    using R = juce::Rectangle<int>;

    // The heading spans the width until a power button takes 0.29 of the
    // title from its left and a preset selector 0.6 (or 0.8) of its right.
    EXPECT_EQ (section.getTitleBounds(), R (0, 0, 200, 30));
    EXPECT_EQ (section.getPowerButtonBounds(), R (0, 0, 30, 30));
    auto power = SynthButton::create ("reverb_on");
    section.addButton (power.get());
    section.setActivator (power.get());
    EXPECT_EQ (section.getTitleBounds(), R (21, 0, 179, 30));
    juce::Component selector;
    section.setPresetSelector (&selector);
    EXPECT_EQ (section.getTitleBounds(), R (21, 0, 59, 30));
    EXPECT_EQ (section.getPresetBrowserBounds(), R (80, 4, 116, 22));
    section.setPresetSelector (&selector, true);
    EXPECT_EQ (section.getTitleBounds(), R (21, 0, 19, 30));
    EXPECT_EQ (section.getPresetBrowserBounds(), R (144, 4, 52, 22));

    // Three parts of 100 pixels with a buffer of 5: 31.67 each, rounded at
    // their ends; the buffered form widens each by the buffer on both sides.
    const R area (10, 20, 100, 40);
    const R unbuffered[3] = { { 15, 20, 27, 40 }, { 47, 20, 26, 40 }, { 78, 20, 27, 40 } };
    const R buffered[3] = { { 10, 20, 37, 40 }, { 42, 20, 36, 40 }, { 73, 20, 37, 40 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (section.getDividedAreaUnbuffered (area, 3, i, 5), unbuffered[i]) << i;
        EXPECT_EQ (section.getDividedAreaBuffered (area, 3, i, 5), buffered[i]) << i;
    }

    juce::Component option, left, right, middle, sync;
    section.placeRotaryOption (&option, { 50, 60, 40, 40 });
    EXPECT_EQ (option.getBounds(), R (72, 71, 8, 8));

    // The sync button is a text-height square at the right, moved down by
    // the text offset; the rate keeps the rest and its modulation strip
    // lines up with the button.
    auto rate = SynthSlider::create ("lfo_1_tempo");
    section.placeTempoControls (10, 20, 100, 30, rate.get(), &sync);
    EXPECT_EQ (sync.getBounds(), R (94, 29, 16, 16));
    EXPECT_EQ (rate->getBounds(), R (10, 20, 84, 30));
    EXPECT_EQ (rate->getModulationArea(), R (0, 9, 84, 16));

    section.placeJointControls (10, 20, 100, 40, &left, &right, &middle);
    EXPECT_EQ (left.getBounds(), R (10, 20, 40, 40));
    EXPECT_EQ (right.getBounds(), R (70, 20, 40, 40));
    EXPECT_EQ (middle.getBounds(), R (50, 30, 20, 30));

    EXPECT_EQ (section.getLabelBackgroundBounds ({ 10, 20, 40, 50 }), R (10, 63, 40, 10));
    EXPECT_EQ (section.getLabelBackgroundBounds ({ 10, 20, 40, 50 }, true), R (10, 65, 40, 10));
}

// the rounding.
TEST (LumaroDrawing, TextComponentBoxesReachTheirLabelOnlyWhenAsked)
{
    SynthSection section ("boxes");
    section.setSkinValueMap ({ { Skin::kLabelBackgroundRounding, 4.0f }, { Skin::kTextComponentLabelOffset, 6.0f } });
    section.setColour (Skin::kTextComponentBackground, juce::Colours::red);
    const juce::Rectangle<int> box (2, 2, 30, 20);
    for (bool reach : { false, true })
    {
        SCOPED_TRACE (reach);
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            section.drawTextComponentBackground (g, box, reach);
        }
        auto alpha = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
        EXPECT_EQ (alpha (2, 2), 0) << "the top corners are rounded either way";
        EXPECT_GT (alpha (16, 12), 0);
        EXPECT_EQ (alpha (2, 21) > 0, reach) << "a square lower corner only when it reaches the label";
        EXPECT_EQ (alpha (16, 23) > 0, reach) << "two pixels below the box: offset 6 less rounding 4";
        EXPECT_EQ (alpha (16, 24), 0);
    }
}

TEST (LumaroDrawing, ButtonsDrawTheirStyleAndWriteTheirControl)
{
    SynthPlugin plugin;
    Link link (&plugin);
    SynthSection section ("buttons");
    link.addAndMakeVisible (section);
    section.setBounds (link.getLocalBounds());
    section.setSkinValues (link.skin, true);
    auto power = SynthButton::create ("reverb_on");
    section.addButton (power.get());
    power->setBounds (20, 20, 40, 40);
    section.setActivator (power.get());
    Pass pass (link);
    {
        juce::Graphics g (pass.image);
        OpenGlWrapper wrapper (g);
        section.initOpenGlComponents (wrapper);
    }
    pass.render (*power->getGlComponent());
    // At rest only the inner disc shows, in the off colour.
    EXPECT_TRUE (pass.at (40, 40) == link.skin.getColor (Skin::kPowerButtonOff));
    EXPECT_EQ (pass.at (40, 40 + 11).getAlpha(), 0);
    EXPECT_TRUE (section.getOffOverlay()->isVisible());

    // A right click neither toggles nor starts a gesture; a left click
    // brackets one and writes the control through the section.
    auto* bridge = plugin.getBridge ("reverb_on");
    ASSERT_NE (bridge, nullptr);
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;
    bridge->addListener (&gestures);
    const juce::Point<float> centre (20.0f, 20.0f);
    power->mouseDown (
        mouseEvent (*power, centre, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    power->mouseUp (mouseEvent (*power, centre, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE (power->getToggleState());
    EXPECT_EQ (gestures.begins + gestures.ends, 0);
    power->mouseDown (mouseEvent (*power, centre, centre));
    power->mouseUp (mouseEvent (*power, centre, centre));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (power->getToggleState());
    EXPECT_EQ (plugin.getControls().at ("reverb_on")->getValue()[0], 1.0f);
    EXPECT_FALSE (section.getOffOverlay()->isVisible());
    bridge->removeListener (&gestures);

    // Values pushed into the section set the button and write the same value back.
    plugin.getControls().at ("reverb_on")->set (0.0f);
    section.setAllValues (plugin.getControls());
    EXPECT_FALSE (power->getToggleState());
    EXPECT_EQ (plugin.getControls().at ("reverb_on")->getValue()[0], 0.0f);

    // A text button without a text draws its background in the state colour.
    auto text = std::make_unique<OpenGlToggleButton> ("plain");
    section.addButton (text.get());
    text->setBounds (100, 20, 60, 30);
    text->getGlComponent()->setColors();
    pass.clear();
    pass.render (*text->getGlComponent());
    EXPECT_TRUE (pass.at (130, 35) == link.skin.getColor (Skin::kIconButtonOff));

    // A button with no synth above it ignores presses.
    juce::Component alone;
    auto orphan = SynthButton::create ("chorus_on");
    alone.addAndMakeVisible (orphan.get());
    orphan->setBounds (0, 0, 20, 20);
    orphan->mouseDown (mouseEvent (*orphan, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    orphan->mouseUp (mouseEvent (*orphan, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_FALSE (orphan->getToggleState());
}

TEST (LumaroDrawing, KeyboardPlaysAndReleasesItsNotes)
{
    juce::MidiKeyboardState state;
    auto keyboard = std::make_unique<MidiKeyboard> (state);
    keyboard->setSize (750, 100);
    const struct
    {
        float x, y;
        int note;
    } positions[] = { { 5, 10, 0 },     { 10, 20, 1 },    { 10, 90, 2 }, { 15, 20, 2 },
                      { 749, 50, 127 }, { 900, 50, 127 }, { -20, 90, 0 } };
    for (const auto& p : positions)
        EXPECT_EQ (keyboard->getNoteAtPosition ({ p.x, p.y }), p.note) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ (keyboard->getVelocityAtPosition (0, { 5.0f, 0.0f }), 1.0f / 127.0f);
    EXPECT_FLOAT_EQ (keyboard->getVelocityAtPosition (0, { 5.0f, 100.0f }), 1.0f);
    EXPECT_FLOAT_EQ (keyboard->getVelocityAtPosition (1, { 10.0f, 70.0f }), 1.0f);

    struct Heard : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (note); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (-note - 1); }
        std::vector<int> events;
    } heard;
    state.addListener (&heard);
    keyboard->mouseDown (mouseEvent (*keyboard, { 5.0f, 90.0f }, { 5.0f, 90.0f }));
    keyboard->mouseDrag (mouseEvent (*keyboard, { 6.0f, 90.0f }, { 5.0f, 90.0f }));
    keyboard->mouseDrag (mouseEvent (*keyboard, { 25.0f, 90.0f }, { 5.0f, 90.0f }));
    EXPECT_EQ (heard.events, (std::vector<int> { 0, -1, 4 }));
    EXPECT_TRUE (state.isNoteOn (1, 4));
    // The keyboard goes while the mouse still holds the note: it is released.
    keyboard.reset();
    EXPECT_FALSE (state.isNoteOn (1, 4));
    state.removeListener (&heard);
}

// A note held with the mouse is released where the mouse lets go, over
// another key or outside the keyboard, also when the pointer left the
// keyboard on the way; pointing without a press plays nothing.
TEST (LumaroDrawing, KeyboardReleasesTheSoundingNoteWhereverTheMouseLetsGo)
{
    juce::MidiKeyboardState state;
    MidiKeyboard keyboard (state);
    keyboard.setSize (750, 100);
    struct Heard : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (note); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (-note - 1); }
        std::vector<int> events;
    } heard;
    state.addListener (&heard);
    const struct
    {
        juce::Point<float> release;
        bool exitFirst;
    } cases[] = { { { 25.0f, 90.0f }, false }, { { 900.0f, 50.0f }, false }, { { -30.0f, 140.0f }, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.release.toString());
        heard.events.clear();
        const juce::Point<float> down (5.0f, 90.0f);
        keyboard.mouseDown (mouseEvent (keyboard, down, down));
        if (c.exitFirst)
            keyboard.mouseExit (mouseEvent (keyboard, c.release, down));
        keyboard.mouseUp (mouseEvent (keyboard, c.release, down));
        EXPECT_EQ (heard.events, (std::vector<int> { 0, -1 }));
        EXPECT_FALSE (state.isNoteOn (1, 0));
    }
    heard.events.clear();
    keyboard.mouseEnter (mouseEvent (keyboard, { 5.0f, 90.0f }, { 5.0f, 90.0f }));
    keyboard.mouseMove (mouseEvent (keyboard, { 25.0f, 90.0f }, { 25.0f, 90.0f }));
    keyboard.mouseExit (mouseEvent (keyboard, { 900.0f, 50.0f }, { 900.0f, 50.0f }));
    EXPECT_TRUE (heard.events.empty());
    state.removeListener (&heard);
}

// The envelope's stage starts from its knobs: each start is the previous
// one plus that stage's time over the window; with no hold knob the decay
// starts at 0, the other terms dropped.
TEST (LumaroDrawing, EnvelopeStageStartsAddTheKnobTimesAndAMissingHoldGivesZero)
{
    SynthSection section ("ENVELOPE");
    SynthSlider delay ("env_1_delay"), attack ("env_1_attack"), hold ("env_1_hold"), decay ("env_1_decay");
    EnvelopeEditor editor;
    section.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 400, 200);
    delay.setValue (delay.getValueFromAdjusted (0.25));
    attack.setValue (attack.getValueFromAdjusted (0.5));
    hold.setValue (hold.getValueFromAdjusted (0.125));
    decay.setValue (decay.getValueFromAdjusted (1.0));
    editor.setDelaySlider (&delay);
    editor.setAttackSlider (&attack);
    editor.setDecaySlider (&decay);
    const float T = editor.getWindowTime(), W = 400.0f;
    ASSERT_GT (T, 0.0f);
    EXPECT_NEAR (editor.getSliderDelayX(), W * 0.25f / T, 0.01f) << "the attack starts after the delay";
    EXPECT_NEAR (editor.getSliderAttackX(), W * 0.75f / T, 0.01f) << "the hold starts after the attack";
    EXPECT_EQ (editor.getSliderHoldX(), 0.0f) << "no hold knob: the decay starts at 0";
    editor.setHoldSlider (&hold);
    EXPECT_NEAR (editor.getSliderHoldX(), W * 0.875f / T, 0.01f);
}

// The envelope's curves on a 200-pixel editor (y = 0 at full level): the
// attack rises from the bottom to the top, the decay falls from the top to
// the sustain level and the release from there to the bottom, each bent by
// its power knob (straight without one).
TEST (LumaroDrawing, EnvelopeCurvesRiseAndFallBetweenTheirLevelsBentByTheirPowers)
{
    SynthSection section ("ENVELOPE");
    SynthSlider sustain ("env_1_sustain"), attackPower ("env_1_attack_power"), decayPower ("env_1_decay_power"),
        releasePower ("env_1_release_power");
    EnvelopeEditor editor;
    section.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 400, 200);
    struct Point
    {
        const char* stage;
        float t, y;
    };
    auto heights = [&editor] (const char* stage, float t) {
        const juce::String s (stage);
        return s == "attack" ? editor.getAttackY (t) : s == "decay" ? editor.getDecayY (t) : editor.getReleaseY (t);
    };
    // No knobs: straight stages, the release from the top.
    for (const Point& p : { Point { "attack", 0.0f, 200.0f }, Point { "attack", 0.5f, 100.0f },
                            Point { "attack", 1.0f, 0.0f }, Point { "release", 0.0f, 0.0f },
                            Point { "release", 0.5f, 100.0f }, Point { "release", 1.0f, 200.0f } })
        EXPECT_NEAR (heights (p.stage, p.t), p.y, 1e-3f) << p.stage << " " << p.t;

    // Sustain at a quarter of its travel: 150 pixels down. Powers 2, -2, 2:
    // (e - 1) / (e^2 - 1) = 0.268941 and (1/e - 1) / (1/e^2 - 1) = 0.731059.
    sustain.setValue (sustain.proportionOfLengthToValue (0.25), juce::dontSendNotification);
    for (auto [slider, power] : { std::pair { &attackPower, 2.0 }, { &decayPower, -2.0 }, { &releasePower, 2.0 } })
    {
        slider->setRange (-20.0, 20.0);
        slider->setValue (power, juce::dontSendNotification);
    }
    editor.setSustainSlider (&sustain);
    editor.setAttackPowerSlider (&attackPower);
    editor.setDecayPowerSlider (&decayPower);
    editor.setReleasePowerSlider (&releasePower);
    for (const Point& p :
         { Point { "attack", 0.0f, 200.0f }, Point { "attack", 0.5f, 200.0f * 0.268941f }, Point { "attack", 1.0f, 0.0f },
           Point { "decay", 0.0f, 0.0f }, Point { "decay", 0.5f, 150.0f * 0.731059f }, Point { "decay", 1.0f, 150.0f },
           Point { "release", 0.0f, 150.0f }, Point { "release", 0.5f, 150.0f + 50.0f * 0.268941f },
           Point { "release", 1.0f, 200.0f } })
        EXPECT_NEAR (heights (p.stage, p.t), p.y, 0.01f) << p.stage << " " << p.t;
}
