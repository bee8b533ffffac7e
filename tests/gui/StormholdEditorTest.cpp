// Stormhold's window on its card and in the full-size view: it comes at the
// size of its record and shows the sound it plays; its texts lie clear of the
// level meter and of the boxes under its knobs.

#include "CanvasTestSupport.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <filesystem>
#include <set>

using namespace brimvale::test;

TEST (StormholdEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.stormhold", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* stormhold = dynamic_cast<brvl_stormhold::StormholdProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (stormhold, nullptr);
    stormhold->changeProgramName (0, "Window Test");
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    EXPECT_EQ (e.getWidth(), 1260);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";

    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

//==============================================================================
// The editor on its own, over a prepared processor.

#include "StormholdTestRig.h"
#include "hosted/stormhold/interface/StormholdEditor.h"
#include "hosted/stormhold/interface/StormholdLook.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "StormholdNmsvFixture.h"

#include <future>

namespace
{
using brvl_stormhold::MKnob;
using brvl_stormhold::StormholdEditor;
using brvl_stormhold::StormholdProcessor;
namespace shs = brvl_stormhold::stormhold;
namespace stui = brvl_stormhold::stui;

struct StormholdEditorRig
{
    stormhold_test::ProcessorRig rig;
    std::unique_ptr<StormholdEditor> editor;

    StormholdEditorRig()
    {
        editor.reset (dynamic_cast<StormholdEditor*> (rig->createEditor()));
        questions = 0;
        editor->report = [this] (const juce::String& text, bool warning) { reports.add ((warning ? "! " : "i ") + text); };
    }
    ~StormholdEditorRig() { editor.reset(); }

    StormholdProcessor& p() { return *rig; }
    StormholdEditor& e() { return *editor; }

    // The timer's work and the table builds it starts, however long the
    // builds take: asked with no time to wait, the processor says whether
    // any build is left.
    void settle()
    {
        p().timerCallback();
        EXPECT_TRUE (waitUntil ([this] { return p().waitForTableBuilds (0); })) << "the table builds stopped";
        p().timerCallback();
    }

    // The overwrite question answered with `replace`; counts the questions from here on.
    void answer (bool replace)
    {
        questions = 0;
        editor->overwriteQuestion = [this, replace] (const juce::File&, std::function<void (bool)> reply)
        {
            ++questions;
            reply (replace);
        };
    }

    int questions = 0;
    juce::StringArray reports;
};

std::set<juce::uint32> sampledColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 5)
        for (int x = 0; x < image.getWidth(); x += 5)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (StormholdEditor, LooksLikeAnInstrumentAndRendersTheSameTwice)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor paints components");
    StormholdEditorRig r;
    auto& e = r.e();
    EXPECT_EQ (e.getWidth(), 1260);
    EXPECT_EQ (e.getHeight(), 740);
    const auto shot = e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_GT (sampledColours (shot).size(), 200u) << "plates, panels, knobs, displays and texts";

    // The background: a fixed seed, so one size and theme give the same bytes.
    e.renderBackground();
    const auto first = e.getBackgroundImage().createCopy();
    e.renderBackground();
    EXPECT_TRUE (sameImage (first, e.getBackgroundImage()));
    // Painting again without a change renders nothing new.
    const int renders = e.getRenderCount();
    (void) e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_EQ (e.getRenderCount(), renders);

    // The generator page shows its preview of the table oscillator 1 plays.
    e.setPage (10);
    ASSERT_TRUE (e.previewView->isVisible());
    EXPECT_GT (sampledColours (e.previewView->createComponentSnapshot (e.previewView->getLocalBounds())).size(), 10u);
    EXPECT_FALSE (e.curveView->isVisible());

    // Another metal recolours the plate.
    r.p().uiMetal = 0xff806040;
    e.timerCallback();
    e.renderBackground();
    EXPECT_FALSE (sameImage (first, e.getBackgroundImage()));

    // A window of no size renders nothing and keeps the image it had.
    e.setBounds (0, 0, 0, 0);
    if (e.getWidth() == 0)
    {
        const int rendered = e.getRenderCount();
        e.renderBackground();
        EXPECT_EQ (e.getRenderCount(), rendered);
        EXPECT_TRUE (e.getBackgroundImage().isNull());
    }
}

TEST (StormholdEditor, TheGridScalesWithTheWindow)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    StormholdEditorRig r;
    auto& e = r.e();
    EXPECT_EQ (e.knobs.at (33)->getBounds(), juce::Rectangle<int> (422, 72, 64, 80));
    EXPECT_EQ (e.pageTabs[10]->getRight(), 1232) << "the tabs and their handles end with WT GEN";
    e.setSize (2520, 1480);
    EXPECT_EQ (e.knobs.at (33)->getBounds(), juce::Rectangle<int> (844, 144, 128, 160));
    e.setSize (900, 530);
    EXPECT_EQ (e.knobs.at (33)->getBounds(), juce::Rectangle<int> (301, 51, 46, 57));
    EXPECT_EQ (e.logoBounds().getX(), 743);

    // No knob for the parameters the editor leaves out.
    for (int hidden : { 70, 71, 72, 73, 136 })
        EXPECT_EQ (e.knobs.count (hidden), 0u) << hidden;
}

TEST (StormholdEditor, TheMeterAndThePalette)
{
    struct Meter
    {
        float level;
        int lit;
    };
    for (const auto& m : { Meter { 0.0f, 0 }, Meter { 0.0631f, 7 }, Meter { 1.0f, 14 }, Meter { 3.0f, 14 },
                           Meter { std::numeric_limits<float>::quiet_NaN(), 0 } })
        EXPECT_EQ (brvl_stormhold::litMeterSegments (m.level), m.lit) << m.level;

    // Drawn for these two colours, every entry is its design value.
    stui::Palette design;
    design.recompute (juce::Colour (stui::referenceMetal), juce::Colour (stui::referenceGlow));
    EXPECT_EQ (design.panelBottom.getARGB(), 0xffa4b5beu);
    EXPECT_EQ (design.backgroundTop.getARGB(), 0xff333f47u);
    EXPECT_EQ (design.accent.getARGB(), 0xff3fe0f5u);
    EXPECT_EQ (design.screen.getARGB(), 0xff0a5f78u);
    EXPECT_FALSE (design.darkTheme);

    // The starting silver is already a derived palette; black metal makes the plate black and a dark theme.
    stui::Palette silver;
    EXPECT_NE (silver.panelBottom.getARGB(), 0xffa4b5beu);
    stui::Palette black;
    black.recompute (juce::Colours::black, juce::Colour (stui::defaultGlow));
    EXPECT_EQ (black.panelTop.getBrightness(), 0.0f);
    EXPECT_TRUE (black.darkTheme);
    EXPECT_EQ (black.labelText.getARGB(), 0xffe8f0f3u);
    // A hue far from the reference wraps and stays a colour.
    const auto wrapped = stui::deriveColour (juce::Colour (0xffdde5e9), juce::Colour (stui::referenceMetal),
                                            juce::Colour::fromHSV (0.45f, 0.5f, 0.7f, 1.0f), false);
    EXPECT_GE (wrapped.getHue(), 0.0f);
    EXPECT_LT (wrapped.getHue(), 1.0f);
}

// Drawn for the reference colours, every gradient of the look runs between
// its design colours; an on button's top is the accent lightened a third of
// the way to white, each channel truncated.
TEST (StormholdEditor, EachDrawingsGradientsRunBetweenItsDesignColours)
{
    struct GradientLog : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void setFill (const juce::FillType& fill) override
        {
            if (fill.isGradient())
                gradients.push_back (*fill.gradient);
            juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
        }
        std::vector<juce::ColourGradient> gradients;
    };
    stui::Look look;
    look.setThemeColours (juce::Colour (stui::referenceMetal), juce::Colour (stui::referenceGlow));
    juce::TextButton button;
    button.setSize (60, 24);
    juce::ToggleButton toggle;
    toggle.setSize (80, 20);
    juce::ComboBox box;
    box.setSize (80, 24);
    juce::Slider slider;
    slider.setSize (60, 60);

    struct Ends
    {
        juce::uint32 from, to;
        bool radial;
    };
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        std::vector<Ends> gradients;
    };
    const std::vector<Case> cases {
        { "button on",
          [&] (juce::Graphics& g) {
              button.setToggleState (true, juce::dontSendNotification);
              look.drawButtonBackground (g, button, juce::Colour(), false, false);
          },
          // 0x3f, 0xe0, 0xf5 become 127, 234.33 and 248.33.
          { { 0xff7feaf8, 0xff1593b0, false } } },
        { "button off",
          [&] (juce::Graphics& g) {
              button.setToggleState (false, juce::dontSendNotification);
              look.drawButtonBackground (g, button, juce::Colour(), false, false);
          },
          { { 0xff3a4750, 0xff1f282e, false } } },
        { "button highlighted",
          [&] (juce::Graphics& g) {
              button.setToggleState (false, juce::dontSendNotification);
              look.drawButtonBackground (g, button, juce::Colour(), true, false);
          },
          { { 0xff46545e, 0xff1f282e, false } } },
        { "button down",
          [&] (juce::Graphics& g) {
              button.setToggleState (false, juce::dontSendNotification);
              look.drawButtonBackground (g, button, juce::Colour(), true, true);
          },
          { { 0xff20292f, 0xff161d22, false } } },
        { "toggle on",
          [&] (juce::Graphics& g) {
              toggle.setToggleState (true, juce::dontSendNotification);
              look.drawToggleButton (g, toggle, false, false);
          },
          { { 0xff59666e, 0xff12181c, false }, { 0xffd8fbff, 0xff1593b0, true } } },
        { "toggle off",
          [&] (juce::Graphics& g) {
              toggle.setToggleState (false, juce::dontSendNotification);
              look.drawToggleButton (g, toggle, false, false);
          },
          { { 0xff59666e, 0xff12181c, false }, { 0xff24424b, 0xff0a1c22, true } } },
        // The screen glow darkened to 0.8, each channel truncated.
        { "combo box", [&] (juce::Graphics& g) { look.drawComboBox (g, 80, 24, false, 0, 0, 0, 0, box); },
          { { 0xff1c90a9, 0xff0a5f78, true } } },
        { "linear slider",
          [&] (juce::Graphics& g) {
              look.drawLinearSlider (g, 0, 0, 60, 60, 30.0f, 0.0f, 60.0f, juce::Slider::LinearHorizontal, slider);
          },
          { { 0xff66747d, 0xff171e22, false } } },
        { "rotary knob",
          [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 60, 60, 0.5f, -2.4f, 2.4f, slider); },
          { { 0xff6d7b84, 0xff141b1f, false }, { 0xfff3f7f9, 0xff8b9ca5, false } } },
        { "screen panel",
          [&] (juce::Graphics& g) { stui::drawScreenPanel (g, look.palette, { 0.0f, 0.0f, 60.0f, 24.0f }, 4.0f); },
          { { 0xff23b4d4, 0xff0a5f78, true }, { 0x1affffff, 0x00ffffff, false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image image (juce::Image::ARGB, 80, 60, true);
        GradientLog log (image);
        {
            juce::Graphics g (log);
            c.draw (g);
        }
        ASSERT_EQ (log.gradients.size(), c.gradients.size());
        for (size_t i = 0; i < c.gradients.size(); ++i)
        {
            EXPECT_EQ (log.gradients[i].getColour (0).getARGB(), c.gradients[i].from) << i;
            EXPECT_EQ (log.gradients[i].getColour (1).getARGB(), c.gradients[i].to) << i;
            EXPECT_EQ (log.gradients[i].isRadial, c.gradients[i].radial) << i;
        }
    }
}

// The output panel's title stands left of the level meter, not under it, at
// any window size; the knobs' captions keep clear of the boxes placed right
// under them by more than the pixel and a half that, scaled and rounded to
// the screen's pixels, reads as touching.
TEST (StormholdEditor, TextsLieClearOfTheMeterAndOfTheBoxesUnderTheKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    StormholdEditorRig r;
    auto& e = r.e();
    for (int width : { 1260, 1400, 1890 })
    {
        SCOPED_TRACE (width);
        e.setSize (width, width * 740 / 1260);
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        PaintRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            e.paintBackground (g);
            e.paintMeter (g);
        }
        const auto strip = e.meterStrip().expanded (1.5f);
        ASSERT_FALSE (strip.isEmpty());
        int title = 0;
        for (const auto& glyph : glyphAreas (recorder.marks))
        {
            title += glyph.getY() < strip.getY() + 12.0f && glyph.getX() > strip.getX() - 60.0f
                             && glyph.getX() < strip.getRight() && glyph.getBottom() > strip.getY() - 12.0f
                         ? 1
                         : 0;
            EXPECT_FALSE (glyph.intersects (strip.expanded (1.0f))) << glyph.toString() << " on " << strip.toString();
        }
        EXPECT_EQ (title, 3) << "OUT";

        for (const auto& [index, knob] : e.knobs)
            for (const auto& glyph : glyphAreas (paintMarks (*knob)))
            {
                const auto placed = glyph + knob->getPosition().toFloat();
                for (const auto& [id, control] : e.choiceControls)
                    if (control->isVisible())
                        EXPECT_FALSE (placed.intersects (control->getBounds().toFloat().expanded (1.5f)))
                            << index << " " << placed.toString() << " on " << id << " " << control->getBounds().toString();
            }
    }
}

TEST (StormholdEditor, ADroppedMacroIsHeardAfterOneTickAndOneBlock)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    r.settle();
    auto* cutoff = r.e().knobs.at (shs::knob::filter1Cutoff);
    const int before = r.p().soundVersion.load();
    // Dropped beside the boxes: the first empty box takes it at 0.3.
    cutoff->dropSource (shs::source::macro1, { 2, 2 });
    EXPECT_EQ (r.p().soundVersion.load(), before + 1);
    EXPECT_EQ (r.p().getEngine().getSound().mods[shs::knob::filter1Cutoff].slots[0].source, -1);
    r.p().timerCallback(); // the processor's 50 ms tick
    r.rig.run (32);
    const auto& heard = r.p().getEngine().getSound().mods[shs::knob::filter1Cutoff].slots[0];
    EXPECT_EQ (heard.source, shs::source::macro1);
    EXPECT_EQ (heard.depth, 0.3f);

    // So is a setting that is no parameter.
    r.e().setPage (8);
    r.e().bendUpSlider.setValue (7.0, juce::sendNotificationSync);
    r.p().timerCallback();
    r.rig.run (32);
    EXPECT_EQ (r.p().getEngine().getSound().bendUp, 7.0f);
}

// A source handle lights while the mouse is over it: entering and leaving
// repaint it, or the light would stay on after the mouse has gone (and come on
// late) until something else repainted the handle.
TEST (StormholdEditor, ASourceHandleRepaintsAsTheMouseEntersAndLeaves)
{
    struct Invalidations : juce::CachedComponentImage
    {
        int& count;
        explicit Invalidations (int& c) : count (c) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++count, true; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count, true; }
        void releaseResources() override {}
    };
    brvl_stormhold::SourceHandle handle (shs::source::macro1);
    handle.setBounds (0, 0, 20, 20);
    handle.setVisible (true);
    int count = 0;
    handle.setCachedComponentImage (new Invalidations (count));
    count = 0;
    handle.mouseEnter (mouseEvent (handle, { 10.0f, 10.0f }, { 10.0f, 10.0f }, {}));
    EXPECT_EQ (count, 1) << "entering";
    handle.mouseExit (mouseEvent (handle, { 30.0f, 10.0f }, { 30.0f, 10.0f }, {}));
    EXPECT_EQ (count, 2) << "leaving";
    handle.setCachedComponentImage (nullptr);
}

// A source handle's plus sign is its family's colour brightened: each
// channel c becomes 255 - (255 - c) x 10/13, the result truncated.
TEST (StormholdEditor, ASourceHandlesPlusIsItsColourBrightenedByTenThirteenths)
{
    struct ColourLog : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void setFill (const juce::FillType& fill) override
        {
            if (fill.isColour())
                last = fill.colour;
            juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
        }
        juce::Colour last;
    };
    const struct
    {
        int source;
        juce::uint32 plus;
    } cases[] = {
        { shs::source::envelope1, 0xff86bcffu },     // from 0xff62a8ff
        { shs::source::modulator5, 0xff79e8b7u },    // from 0xff52e2a2
        { shs::source::macro1, 0xffffbe76u },        // from 0xffffab4d
        { shs::source::keyTracking, 0xfff3e480u },   // from 0xfff0dc5a
    };
    for (const auto& c : cases)
    {
        brvl_stormhold::SourceHandle handle (c.source);
        handle.setSize (20, 20);
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        ColourLog log (image);
        {
            juce::Graphics g (log);
            handle.paint (g);
        }
        EXPECT_EQ (log.last.getARGB(), c.plus) << "source " << c.source;
    }
}

TEST (StormholdEditor, KnobBoxesTakeDropsMenusAndAmountDrags)
{
    BRIMVALE_NEEDS_DISPLAY ("the knobs are components");
    StormholdEditorRig r;
    auto& sound = r.p().currentSound;
    auto* knob = r.e().knobs.at (shs::knob::filter1Cutoff); // two boxes and the side chain
    auto& route = sound.mods[shs::knob::filter1Cutoff];
    ASSERT_EQ (knob->getSlotCount(), 3);

    knob->dropSource (8, { 0, 0 });
    route.slots[0].depth = 0.7f;
    knob->dropSource (8, { 0, 0 });
    EXPECT_EQ (route.slots[0].depth, 0.7f) << "the source it already holds keeps its amount";
    knob->dropSource (9, { 0, 0 });
    EXPECT_EQ (route.slots[1].source, 9);
    knob->dropSource (10, { 0, 0 });
    EXPECT_EQ (route.slots[0].source, 10) << "all boxes taken: box 0 is replaced, never the side chain";
    EXPECT_EQ (route.slots[0].depth, 0.3f);
    EXPECT_EQ (route.slots[2].source, -1);
    knob->dropSource (20, { 0, 0 });
    knob->dropSource (-1, { 0, 0 });
    EXPECT_EQ (route.slots[0].source, 10) << "no such source";

    // The side-chain box shows data slot 2 and sets the flag.
    const auto side = knob->slotBounds (2).getCentre();
    EXPECT_EQ (knob->slotAt (side), 2);
    knob->dropSource (16, side);
    EXPECT_EQ (route.slots[2].source, 16);
    EXPECT_TRUE (route.sideChain);

    // Menu choices.
    route.slots[0].depth = -0.123f;
    knob->applySlotMenuChoice (0, 2);
    knob->applySlotMenuChoice (0, 2);
    EXPECT_EQ (route.slots[0].depth, -0.123f) << "inverted twice, bit for bit";
    knob->applySlotMenuChoice (0, 3);
    EXPECT_EQ (route.slots[0].source, 10) << "Amount 0 keeps the source";
    EXPECT_EQ (route.slots[0].depth, 0.0f);
    knob->applySlotMenuChoice (1, 100 + 4);
    EXPECT_EQ (route.slots[1].source, 4);
    EXPECT_EQ (route.slots[1].depth, 0.3f) << "assigned over the old source: the old amount";
    knob->applySlotMenuChoice (2, 1);
    EXPECT_EQ (route.slots[2].source, -1);
    EXPECT_FALSE (route.sideChain);

    // An amount drag: 100 pixels up with Shift is 0.08.
    route.slots[1] = { 4, 0.2f };
    const auto box = knob->slotBounds (1).getCentre().toFloat();
    knob->mouseDown (brimvale::test::mouseEvent (*knob, box, box));
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    knob->mouseDrag (brimvale::test::mouseEvent (*knob, box.translated (0, -100), box, mods,
                                                 juce::MouseInputSource::defaultPressure, true));
    knob->mouseUp (brimvale::test::mouseEvent (*knob, box.translated (0, -100), box));
    EXPECT_NEAR (route.slots[1].depth, 0.28f, 1e-6f);

    // A knob without boxes takes no drop.
    auto* master = r.e().knobs.at (shs::knob::masterVolume);
    EXPECT_EQ (master->getSlotCount(), 0);
    master->dropSource (8, { 0, 0 });
    EXPECT_EQ (sound.mods[shs::knob::masterVolume].slots[0].source, -1);
}

TEST (StormholdEditor, PageWritersKeepWhatNoItemStandsFor)
{
    BRIMVALE_NEEDS_DISPLAY ("the pages are components");
    StormholdEditorRig r;
    auto& e = r.e();
    auto& env = r.p().currentSound.env[0];
    env.loopShapeA = 25;
    env.mode = -1;
    e.setPage (0);
    e.retriggerToggle.setToggleState (! env.retrigger, juce::sendNotificationSync);
    EXPECT_EQ (env.loopShapeA, 25);
    EXPECT_EQ (env.mode, -1);

    struct Loop
    {
        int id, stored;
    };
    for (const auto& l : { Loop { 34, 33 }, Loop { 1, 0 }, Loop { 33, 32 } })
    {
        e.envLoopBox.setSelectedId (l.id, juce::sendNotificationSync);
        EXPECT_EQ (env.loopCount, l.stored) << l.id;
    }
    env.loopCount = 40;
    e.setPage (0);
    EXPECT_EQ (e.envLoopBox.getText(), "Infinite");

    // A modulator page: an empty sync box stores 1; its help text names the sync.
    r.p().currentSound.syncNumerator[0] = 3;
    r.p().currentSound.syncDenominator[0] = 8;
    e.setPage (4);
    EXPECT_TRUE (e.helpLabel.getText().endsWith ("(3/8)."));
    EXPECT_TRUE (e.curveView->isVisible());
    EXPECT_FALSE (e.stepEditor->isVisible());
    e.syncNumeratorBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (r.p().currentSound.syncNumerator[0], 1);
    // The help text names the ratio the boxes show, not the one before the edit.
    e.syncNumeratorBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (e.helpLabel.getText().endsWith ("(4/8).")) << e.helpLabel.getText();

    // A Stepper kind swaps the curve for the step editor at the next tick.
    r.p().setChoiceParameter ("mod5Type", 1);
    e.timerCallback();
    EXPECT_TRUE (e.stepEditor->isVisible());
    EXPECT_FALSE (e.curveView->isVisible());

    // The oscillator's table steps wrap both ways.
    r.p().setChoiceParameter ("wt1", 86);
    e.stepWavetable (1, 1);
    EXPECT_EQ ((int) r.p().parameters.getRawParameterValue ("wt1")->load(), 0);
    e.stepWavetable (1, -1);
    EXPECT_EQ ((int) r.p().parameters.getRawParameterValue ("wt1")->load(), 86);
}

TEST (StormholdEditor, TheStepEditorEditsItsPatternAndNeverStoresANonNumber)
{
    BRIMVALE_NEEDS_DISPLAY ("the step editor is a component");
    StormholdEditorRig r;
    auto& e = r.e();
    r.p().setChoiceParameter ("mod5Type", 1);
    e.setPage (4);
    auto& steps = *e.stepEditor;
    ASSERT_EQ (steps.getWidth(), 516);
    auto& pattern = r.p().currentSound.step[0];
    pattern.loopStart = 0;
    pattern.loopEnd = 2;
    steps.handlePoint (4 * 516 / 16 + 3, 5, true, false, false);
    EXPECT_EQ (pattern.loopStart, 4);
    EXPECT_EQ (pattern.loopEnd, 4);
    steps.handlePoint (1 * 516 / 16 + 3, 5, true, true, false);
    EXPECT_EQ (pattern.loopEnd, 4) << "never below the start";

    // Levels: a press in the step area, a drag out of the component clamps.
    steps.handlePoint (515, 14, true, false, false);
    EXPECT_EQ (pattern.values[15], 1.0f);
    steps.handlePoint (-40, 500, false, false, false);
    EXPECT_EQ (pattern.values[0], 0.0f);

    // Too small to hold its rows: nothing is written.
    const auto before = pattern.values;
    steps.setSize (0, 40);
    steps.handlePoint (0, 20, true, false, false);
    EXPECT_EQ (pattern.values, before);
}

TEST (StormholdEditor, CaptionsFollowTheTypesAndTheSound)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    auto& e = r.e();
    r.p().setChoiceParameter ("i1Type", 5);
    r.p().setChoiceParameter ("fx2Type", 12);
    r.p().setChoiceParameter ("f2Type", 11);
    r.p().currentSound.macroNames[2] = "Crunch";
    e.refreshLabels();
    EXPECT_EQ (e.knobs.at (40)->getLabel(), "Highpass");
    EXPECT_EQ (e.knobs.at (41)->getLabel(), "Lowpass");
    EXPECT_EQ (e.knobs.at (50)->getLabel(), "Time L");
    EXPECT_EQ (e.knobs.at (44)->getLabel(), "Dry/Wet");
    EXPECT_EQ (e.knobs.at (45)->getLabel(), "-");
    EXPECT_EQ (e.knobs.at (36)->getLabel(), "Pitch");
    EXPECT_EQ (e.knobs.at (38)->getLabel(), "Feedback");
    EXPECT_EQ (e.macroNameLabels[2]->getText(), "Crunch");
    EXPECT_EQ (e.macroNameLabels[3]->getText(), "Macro 4");
    EXPECT_EQ (e.tableStatusLabels[0]->getText(), "stand-in (no file)");

    // A macro name typed into its label is the sound's.
    e.macroNameLabels[0]->setText ("Wob", juce::sendNotificationSync);
    EXPECT_EQ (r.p().currentSound.macroNames[0], "Wob");
}

TEST (StormholdEditor, TwoProcessorsWithTwoThemesSettleAtOnce)
{
    BRIMVALE_NEEDS_DISPLAY ("two editors are built");
    StormholdEditorRig a, b;
    a.p().uiMetal = 0xff304050;
    b.p().uiMetal = 0xffc0a080;
    for (int tick = 0; tick < 2; ++tick)
    {
        a.e().timerCallback();
        b.e().timerCallback();
    }
    const int settledA = a.e().getThemeApplications(), settledB = b.e().getThemeApplications();
    for (int tick = 0; tick < 5; ++tick)
    {
        a.e().timerCallback();
        b.e().timerCallback();
    }
    EXPECT_EQ (a.e().getThemeApplications(), settledA);
    EXPECT_EQ (b.e().getThemeApplications(), settledB);
}

TEST (StormholdEditor, SavingUnderACorrectedNameAsksFirst)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    const auto existing = folder.folder.getChildFile ("Bass.stormhold");
    ASSERT_TRUE (existing.replaceWithText ("the user's own preset"));

    r.answer (false);
    r.e().savePresetTo (folder.folder.getChildFile ("Bass.txt"));
    EXPECT_EQ (r.questions, 1);
    EXPECT_EQ (existing.loadFileAsString(), "the user's own preset");
    EXPECT_EQ (r.p().currentSound.name, "Init") << "a save that did not happen renames nothing";

    r.answer (true);
    r.e().savePresetTo (folder.folder.getChildFile ("Bass.txt"));
    EXPECT_EQ (r.questions, 1);
    EXPECT_NE (existing.loadFileAsString(), "the user's own preset");
    EXPECT_EQ (r.p().currentSound.name, "Bass");
    EXPECT_EQ (r.p().presetFile, existing.getFullPathName());
    EXPECT_EQ (r.e().soundButton.getButtonText(), "Bass");

    // A new name asks nothing; the preset reads back.
    r.answer (false);
    r.e().savePresetTo (folder.folder.getChildFile ("My Lead"));
    EXPECT_EQ (r.questions, 0);
    juce::String error;
    StormholdProcessor other;
    EXPECT_TRUE (other.loadSoundFile (folder.folder.getChildFile ("My Lead.stormhold"), error)) << error;
    EXPECT_EQ (other.currentSound.name, "My Lead");
    EXPECT_TRUE (r.reports.isEmpty()) << r.reports.joinIntoString ("\n");
}

TEST (StormholdEditor, ExportingATableOntoAnExistingFileAsksFirst)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    shs::WavetableRecipe recipe;
    recipe.kind = 0;
    recipe.a = recipe.b = recipe.c = 0.5f;
    recipe.seed = 1;
    recipe.frames = 32;
    r.p().setSlotRecipe (2, recipe);
    const auto table = folder.folder.getChildFile ("square-saw i.wav");
    ASSERT_TRUE (table.replaceWithText ("the user's original table"));

    r.answer (false);
    r.e().exportTableTo (2, table);
    EXPECT_EQ (r.questions, 1);
    EXPECT_EQ (table.loadFileAsString(), "the user's original table");

    r.answer (true);
    r.e().exportTableTo (2, folder.folder.getChildFile ("square-saw i.txt")); // corrected to the same file
    EXPECT_EQ (r.questions, 1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (table.loadFileAsData (bytes));
    EXPECT_EQ (bytes.getSize(), 92u + 262144u);
    const auto* data = static_cast<const char*> (bytes.getData());
    EXPECT_EQ (juce::String (data + 36, 4), "clm ");
    EXPECT_EQ (juce::String (data + 44), "<!>2048 10000000 wavetable (stormhold)");

    // A new file asks nothing.
    r.answer (false);
    r.e().exportTableTo (2, folder.folder.getChildFile ("fresh"));
    EXPECT_EQ (r.questions, 0);
    EXPECT_TRUE (folder.folder.getChildFile ("fresh.wav").existsAsFile());
}

TEST (StormholdEditor, FileHandlersReportWhatWentWrong)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    const auto junk = folder.folder.getChildFile ("junk.nmsv");
    ASSERT_TRUE (junk.replaceWithText ("no sound in here"));
    r.e().importSoundFile (junk);
    ASSERT_EQ (r.reports.size(), 1);
    EXPECT_TRUE (r.reports[0].startsWith ("! This file could not be read as a sound (")) << r.reports[0];
    EXPECT_EQ (r.p().currentSound.name, "Init");

    // A chosen file that is not there, or holds nothing, is as if none was chosen.
    r.reports.clear();
    const auto empty = folder.folder.getChildFile ("empty.stormhold");
    ASSERT_TRUE (empty.create());
    for (const auto& f : { folder.folder.getChildFile ("missing.stormhold"), empty })
    {
        r.e().loadPresetFile (f);
        r.e().importSoundFile (f);
    }
    EXPECT_TRUE (r.reports.isEmpty()) << r.reports.joinIntoString ("|");
    EXPECT_EQ (r.p().currentSound.name, "Init");

    r.reports.clear();
    r.e().loadWavetableFileFor (0, junk);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! This file could not be read as a wavetable (WAV, FLAC, AIFF or Ogg).");

    // A table file past the bound is not read: the user is told it is too
    // large, not that it holds no wavetable.
    r.reports.clear();
    const auto huge = folder.folder.getChildFile ("huge.wav");
    ASSERT_TRUE (huge.create());
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), ((std::uintmax_t) 1 << 30) + 1);
    r.e().loadWavetableFileFor (0, huge);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! This file is larger than 1 GiB: Stormhold does not read a file that large.");
    EXPECT_TRUE (huge.deleteFile());
}

namespace
{
// One table file of `frames` sine frames, as the program writes them.
juce::MemoryBlock sineTable (int frames)
{
    std::vector<float> samples ((size_t) frames * 2048);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.7f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) (i % 2048) / 2048.0);
    return shs::encodeFramesAsWav32 (samples);
}

// A mono 8-bit WAV of `count` silent samples.
juce::MemoryBlock silentWav8 (size_t count)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + count));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (44100);
    out.writeShort (1);
    out.writeShort (8);
    out.write ("data", 4);
    out.writeInt ((int) count);
    out.writeRepeatedByte ((juce::uint8) 128, count);
    return out.getMemoryBlock();
}

struct WavetableMenuItem
{
    juce::String text;
    int id = 0;
    bool enabled = true, header = false;
};

std::vector<WavetableMenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<WavetableMenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isEnabled, item.isSectionHeader });
    }
    return items;
}
} // namespace

TEST (StormholdEditor, TheWavetablesMenuAndWhatItsFilesReport)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    stormhold_test::EmptyDefaultFolder clean;
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    const auto program = shs::getDefaultWavetableFolder();

    auto menu = itemsOf (r.e().buildWavetableMenu());
    ASSERT_EQ (menu.size(), 3u);
    EXPECT_TRUE (menu[0].header);
    EXPECT_EQ (menu[0].text, "0 of 87 original tables here");
    EXPECT_EQ (menu[1].id, 1);
    EXPECT_EQ (menu[1].text, "Load wavetables from a zip ...");
    EXPECT_TRUE (menu[1].enabled);
    EXPECT_EQ (menu[2].id, 2);
    EXPECT_EQ (menu[2].text, "Choose a wavetable folder ...");
    EXPECT_TRUE (menu[2].enabled);

    auto zipFile = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto f = folder.folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    };
    const auto table = sineTable (2);

    // Tables found but none written (a folder stands where the file would go):
    // the slots are still refilled, and the report says nothing was taken.
    ASSERT_TRUE (program.getChildFile ("square-saw i.wav").createDirectory());
    const auto blocked = zipFile ("blocked.zip", stormhold_test::zipOf ({ { "square-saw i.wav", table } }));
    r.e().loadWavetableZipFrom (blocked);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! No wavetables were taken from this zip.");
    ASSERT_TRUE (program.getChildFile ("square-saw i.wav").deleteRecursively());

    // Nested folders, a name with a number in front, an archiver's dot file.
    const auto good = zipFile ("tables.zip", stormhold_test::zipOf ({ { "__MACOSX/._Squ-Sw I.wav", table },
                                                                      { "Pack/Deep/01-Squ-Sw I.wav", table },
                                                                      { "Pack\\va-pwm.wav", table },
                                                                      { "Pack/Not A Table.wav", table } }));
    for (int round = 0; round < 2; ++round)
    {
        r.reports.clear();
        r.e().loadWavetableZipFrom (good);
        EXPECT_EQ (r.reports.joinIntoString ("|"), "i 2 wavetables loaded; 2 of 87 original tables are here now.")
            << "loading the same zip again replaces its files";
    }
    EXPECT_EQ (program.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (itemsOf (r.e().buildWavetableMenu())[0].text, "2 of 87 original tables here");

    const std::pair<juce::MemoryBlock, const char*> refused[] {
        { juce::MemoryBlock ("PK but no archive", 17), "! This is not a zip file." },
        { stormhold_test::zipOf ({ { "Not A Table.wav", table }, { "va-pwm.txt", table } }),
          "! No wavetables with known names were found in this zip." },
        { stormhold_test::zipOf ({ { "va-pwm.wav", juce::MemoryBlock ("RIFF and no more", 16) } }),
          "! No wavetables with known names were found in this zip." },
    };
    for (const auto& [bytes, message] : refused)
    {
        r.reports.clear();
        r.e().loadWavetableZipFrom (zipFile ("refused.zip", bytes));
        EXPECT_EQ (r.reports.joinIntoString ("|"), message);
    }

    // A folder with a known table is remembered quietly; one without keeps the old one.
    const auto mine = folder.folder.getChildFile ("My Tables");
    const auto empty = folder.folder.getChildFile ("Nothing Here");
    ASSERT_TRUE (mine.getChildFile ("Sub").createDirectory() && empty.createDirectory());
    ASSERT_TRUE (mine.getChildFile ("Sub").getChildFile ("Squ-Sw I.wav").replaceWithData (table.getData(), table.getSize()));
    ASSERT_TRUE (empty.getChildFile ("Pad.wav").replaceWithData (table.getData(), table.getSize()));
    r.reports.clear();
    r.e().loadWavetableFolderFrom (mine);
    EXPECT_TRUE (r.reports.isEmpty()) << r.reports.joinIntoString ("|");
    r.e().loadWavetableFolderFrom (empty);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! No wavetables with known names were found in that folder.");

    // A table longer than Stormhold reads loads its first part, and says so.
    const auto tooLong = folder.folder.getChildFile ("Long Tables");
    ASSERT_TRUE (tooLong.createDirectory());
    const auto longTable = silentWav8 ((size_t) shs::maxDecodedSamples + 2048);
    ASSERT_TRUE (tooLong.getChildFile ("Acid.wav").replaceWithData (longTable.getData(), longTable.getSize()));
    r.reports.clear();
    r.e().loadWavetableFolderFrom (tooLong);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! Acid.wav holds more than 16777216 samples; only the first 16777216 were read.");
    r.reports.clear();
    r.e().loadWavetableFolderFrom (empty);
    r.e().loadWavetableFolderFrom (mine);
    EXPECT_EQ (r.reports.joinIntoString ("|"), "! No wavetables with known names were found in that folder.")
        << "a folder without long tables says nothing of them";
    menu = itemsOf (r.e().buildWavetableMenu());
    ASSERT_EQ (menu.size(), 4u);
    EXPECT_EQ (menu[3].id, 3);
    EXPECT_EQ (menu[3].text, "Folder: My Tables");
    EXPECT_FALSE (menu[3].enabled);

    // Nothing chosen, or nothing there to read: no message at all.
    r.reports.clear();
    r.e().loadWavetableZipFrom (folder.folder.getChildFile ("gone.zip"));
    r.e().loadWavetableFolderFrom (folder.folder.getChildFile ("gone"));
    r.e().loadWavetableFileFor (1, folder.folder.getChildFile ("gone.wav"));
    r.e().handleWavetableMenuResult (0);
    // A chosen file that reads not one byte is as if none was chosen.
    const auto emptyZip = folder.folder.getChildFile ("empty.zip"), emptyTable = folder.folder.getChildFile ("empty.wav");
    ASSERT_TRUE (emptyZip.create().wasOk() && emptyTable.create().wasOk() && emptyZip.existsAsFile());
    r.e().loadWavetableZipFrom (emptyZip);
    r.e().loadWavetableFileFor (1, emptyTable);
    EXPECT_TRUE (r.reports.isEmpty()) << r.reports.joinIntoString ("|");
}

TEST (StormholdEditor, TheSoundMenuAndStepping)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    EXPECT_EQ (brvl_stormhold::soundFolderLabel ("", ""), "Sounds");
    EXPECT_EQ (brvl_stormhold::soundFolderLabel ("", "Bass"), "Bass");
    EXPECT_EQ (brvl_stormhold::soundFolderLabel ("Pack", "Pack/Lead"), "Lead");
    EXPECT_EQ (brvl_stormhold::soundFolderLabel ("Pack/Bass", "Pack/Bass"), "Sounds");

    StormholdEditorRig r;
    const int total = (int) shs::getFactorySounds().size();
    r.e().stepSound (-1);
    EXPECT_EQ (r.p().factoryIndex, total - 1);
    r.e().stepSound (1);
    EXPECT_EQ (r.p().factoryIndex, 0);
    EXPECT_EQ (r.e().soundButton.getButtonText(), juce::String (shs::getFactorySounds()[0].name));
    r.e().handleSoundMenuResult (100 + 5);
    EXPECT_EQ (r.p().factoryIndex, 5);
    r.e().handleSoundMenuResult (0);
    EXPECT_EQ (r.p().factoryIndex, 5) << "a dismissed menu does nothing";

    // A stored index of any size steps cyclically from where it is.
    ASSERT_EQ (total, 28);
    const std::array<std::array<int, 3>, 4> steps { { { 2000000, 1, 17 },
                                                      { std::numeric_limits<int>::max(), 1, 16 },
                                                      { std::numeric_limits<int>::max(), -1, 14 },
                                                      { -5, -1, 27 } } };
    for (const auto& [from, step, to] : steps)
    {
        r.p().factoryIndex = from;
        r.e().stepSound (step);
        EXPECT_EQ (r.p().factoryIndex, to) << from << " " << step;
    }

    // The menu's categories come once each, in their first order.
    const auto menu = r.e().buildSoundMenu();
    juce::StringArray titles;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            titles.add (it.getItem().text);
    juce::StringArray expected;
    for (const auto& s : shs::getFactorySounds())
        expected.addIfNotAlreadyThere (s.category);
    EXPECT_EQ (titles, expected);
}

namespace
{
// The processor's preset under the sound name given, written as `fileName`.
template <typename Processor>
juce::File writePresetInto (Processor& p, const juce::File& folder, const juce::String& fileName, const char* soundName)
{
    p.currentSound.name = soundName;
    const auto image = p.createStateXml (true);
    const auto file = folder.getChildFile (fileName);
    EXPECT_TRUE (file.replaceWithData (image.getData(), image.getSize()));
    return file;
}
} // namespace

// The bundle's part of the sound menu: a header with the count, one submenu
// per folder titled below the prefix all folders share, a folder of more
// than 60 sounds in chunks of 50 titled by their first and last names, the
// current sound ticked with its submenus, then "Forget this bundle".
TEST (StormholdEditor, TheBundleSectionGroupsItsFoldersAndChunksLongOnes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    auto& p = r.p();
    p.bundleName = "Winter";
    for (int i = 0; i < 61; ++i)
        p.bundleEntries.push_back ({ "Bass " + juce::String (i).paddedLeft ('0', 2), "Pack/Bass", {} });
    p.bundleEntries[0].name = "Atmospheric Rain";
    p.bundleEntries[49].name = "Big Brass Stab";
    p.bundleEntries.push_back ({ "Lead A", "Pack/Lead", {} });
    p.bundleEntries.push_back ({ "Lead B", "Pack/Lead", {} });
    p.bundleIndex = 55;

    struct Entry
    {
        juce::String text;
        int id;
        bool ticked, header, sub;
        const juce::PopupMenu* menu;
    };
    auto entriesOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Entry> out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.push_back ({ item.text, item.itemID, item.isTicked, item.isSectionHeader, item.subMenu != nullptr,
                             item.subMenu.get() });
        }
        return out;
    };
    const auto menu = r.e().buildSoundMenu();
    const auto top = entriesOf (menu);
    const auto header = std::find_if (top.begin(), top.end(), [] (const Entry& e) { return e.text == "Winter (63 sounds)"; });
    ASSERT_NE (header, top.end());
    EXPECT_TRUE (header->header);
    ASSERT_GE (top.end() - header, 4);
    const auto& bass = header[1];
    const auto& lead = header[2];
    EXPECT_EQ (bass.text, "Bass");
    EXPECT_TRUE (bass.sub && bass.ticked);
    EXPECT_EQ (lead.text, "Lead");
    EXPECT_TRUE (lead.sub);
    EXPECT_FALSE (lead.ticked);
    EXPECT_EQ (header[3].id, 7);
    EXPECT_EQ (header[3].text, "Forget this bundle");

    const auto chunks = entriesOf (*bass.menu);
    ASSERT_EQ (chunks.size(), 2u);
    EXPECT_EQ (chunks[0].text, "Atmospheric ... Big Brass St");
    EXPECT_FALSE (chunks[0].ticked);
    EXPECT_EQ (chunks[1].text, "Bass 50 ... Bass 60");
    EXPECT_TRUE (chunks[1].ticked);
    const auto first = entriesOf (*chunks[0].menu), second = entriesOf (*chunks[1].menu);
    ASSERT_EQ (first.size(), 50u);
    ASSERT_EQ (second.size(), 11u);
    EXPECT_EQ (first[0].id, 10000);
    EXPECT_EQ (second[5].id, 10055);
    EXPECT_TRUE (second[5].ticked);
    EXPECT_EQ (second[5].text, "Bass 55");
    const auto leads = entriesOf (*lead.menu);
    ASSERT_EQ (leads.size(), 2u);
    EXPECT_EQ (leads[1].id, 10062);
    EXPECT_EQ (leads[1].text, "Lead B");

    // Forgotten, the bundle leaves the menu.
    r.e().handleSoundMenuResult (7);
    EXPECT_TRUE (p.bundleEntries.empty());
    for (const auto& e : entriesOf (r.e().buildSoundMenu()))
        EXPECT_NE (e.id, 7) << e.text;
}

// Each page shows its own controls where the grid puts them and says what
// it is for; the Sync and Restart knobs of a modulator sit under its boxes.
TEST (StormholdEditor, EachPageShowsItsControlsAndItsHelp)
{
    BRIMVALE_NEEDS_DISPLAY ("the pages are components");
    StormholdEditorRig r;
    auto& e = r.e();
    const juce::String envelopeHelp = " - loops: the sustain stage runs back and forth between the decay and sustain levels; "
                                      "morph blends shape A and B.";
    struct Page
    {
        int page;
        juce::String help;
        juce::Component* shown;
        juce::Rectangle<int> bounds;
        juce::Component* hidden;
    };
    const Page pages[] {
        { 0, "Envelope 1" + envelopeHelp, e.knobs.at (90), { 422, 588, 56, 76 }, e.stepEditor.get() },
        { 3, "Envelope 4 (plays the amp by default)" + envelopeHelp, e.knobs.at (86 + 3), { 422 + 58 * 10, 588, 56, 76 },
          e.knobs.at (58) },
        { 4, "LFO: two curves, Morph blends from B (left) to A (right). Sync knob up: rate from the tempo (1/1).",
          e.knobs.at (74), { 614, 640, 50, 50 }, e.stepEditor.get() },
        { 7, "Stepper: 16 steps; Morph knob = glide (on the steps with the glide row lit).", e.stepEditor.get(),
          { 730, 588, 516, 120 }, e.curveView.get() },
        { 8, "Glide, vibrato, pitch bend up / down (semitones), global tune and the preset tempo (used when the host "
             "gives none).",
          e.knobs.at (128), { 422 + 66 * 2, 590, 62, 76 }, &e.voicesLabel },
        { 9, "Voices (polyphony), unison voices per note, mono / poly and the trigger mode; the spreads fan the unison "
             "voices out in pitch, wavetable position and pan.",
          &e.voicesLabel, { 422, 668, 240, 20 }, e.knobs.at (126) },
        { 10, "Wavetable generator: a recipe writes a new table into the wavetable the chosen oscillator plays. Dice "
              "rolls the amounts and the seed. Generated tables are saved with the patch; Export writes a .wav for your "
              "folder.",
          &e.generateTableButton, { 1040, 620, 176, 28 }, e.curveView.get() },
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.page);
        e.setPage (page.page);
        EXPECT_EQ (e.getCurrentPage(), page.page);
        EXPECT_EQ (e.helpLabel.getText(), page.help);
        EXPECT_TRUE (page.shown->isVisible());
        EXPECT_EQ (page.shown->getBounds(), page.bounds);
        EXPECT_FALSE (page.hidden->isVisible());
        for (int i = 0; i < e.pageTabs.size(); ++i)
            EXPECT_EQ (e.pageTabs[i]->getToggleState(), i == page.page) << i;
    }

    // The Performer kind of the same page.
    r.p().setChoiceParameter ("mod8Type", 2);
    e.setPage (7);
    EXPECT_EQ (e.helpLabel.getText(), "Performer: a curve per step, Morph blends the A and B sequences.");
}

TEST (StormholdEditor, SteppingPassesEveryUnreadableFileOfTheFolder)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    auto& p = r.p();
    auto writePreset = [&] (const juce::String& fileName, const char* soundName)
    { return writePresetInto (p, folder.folder, fileName, soundName); };
    const auto first = writePreset ("Alpha.stormhold", "Alpha");
    const auto next = writePreset ("Zed.stormhold", "Zed");
    // Between them, 250 files that are no preset: every one is tried and passed.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE (folder.folder.getChildFile ("b" + juce::String (i).paddedLeft ('0', 3) + ".stormhold")
                         .replaceWithText ("not a preset"));
    juce::String error;
    ASSERT_TRUE (p.loadSoundFile (first, error)) << error;
    ASSERT_EQ (p.presetFile, first.getFullPathName());

    r.reports.clear();
    r.e().stepSound (1);
    EXPECT_EQ (p.presetFile, next.getFullPathName());
    EXPECT_EQ (r.e().soundButton.getButtonText(), "Zed");
    EXPECT_TRUE (r.reports.isEmpty()) << "failures show nothing: " << r.reports.joinIntoString ("|");
    r.e().stepSound (1);
    EXPECT_EQ (p.presetFile, first.getFullPathName()) << "and round again past the end";
}

TEST (StormholdEditor, SteppingListsTheFilesThePatternMatches)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    auto& p = r.p();
    auto writePreset = [&] (const juce::String& fileName, const char* soundName)
    { return writePresetInto (p, folder.folder, fileName, soundName); };
    // "*.stormhold" as JUCE lists one folder: the extension in any case, and
    // nothing else, though Beta.xml and Beta.stormhold.bak hold presets too.
    const auto first = writePreset ("Alpha.stormhold", "Alpha");
    writePreset ("Beta.xml", "Beta");
    writePreset ("Beta.stormhold.bak", "Beta");
    const auto mid = writePreset ("Mid.STORMHOLD", "Mid");
    const auto last = writePreset ("Zed.stormhold", "Zed");
    juce::String error;
    ASSERT_TRUE (p.loadSoundFile (first, error)) << error;

    for (const auto* expected : { &mid, &last, &first })
    {
        r.e().stepSound (1);
        EXPECT_EQ (p.presetFile, expected->getFullPathName());
    }
}

// The arrows step through the built-in sounds only while no bundle sound is
// current and the last file is empty or a folder: a built-in sound or
// "Init" chosen after a preset file empties it, so they go on through the
// built-in list; a last file that is gone steps nowhere.
TEST (StormholdEditor, SteppingAfterABuiltInSoundGoesOnThroughTheBuiltInSounds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    auto& p = r.p();
    writePresetInto (p, folder.folder, "Alpha.stormhold", "Alpha");
    const auto mid = writePresetInto (p, folder.folder, "Mid.stormhold", "Mid");
    writePresetInto (p, folder.folder, "Zed.stormhold", "Zed");
    const auto gone = writePresetInto (p, folder.folder, "Gone.stormhold", "Gone");
    const int total = (int) shs::getFactorySounds().size();
    const auto builtIn = [] (int i) { return juce::String (shs::getFactorySounds()[(size_t) i].name); };
    struct Row
    {
        const char* what;
        std::function<void()> choose;
        int step;
        int expectedIndex;       // the built-in sound current after the step
        juce::String expectedName;
    };
    const Row rows[] = {
        { "a built-in sound, then >", [&p] { p.loadFactorySound (4); }, 1, 5, builtIn (5) },
        { "Init, then <", [&p] { p.loadInitSound(); }, -1, total - 1, builtIn (total - 1) },
        { "a folder as the last file, then >", [&] { p.loadFactorySound (7); p.presetFile = folder.folder.getFullPathName(); },
          1, 8, builtIn (8) },
        { "a last file that is gone, then >", [&] {
              juce::String error;
              ASSERT_TRUE (p.loadSoundFile (gone, error)) << error;
              ASSERT_TRUE (gone.deleteFile());
          },
          1, -1, "Gone" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::String error;
        ASSERT_TRUE (p.loadSoundFile (mid, error)) << error;
        row.choose();
        r.e().refreshAll();
        r.e().stepSound (row.step);
        EXPECT_EQ (p.factoryIndex, row.expectedIndex);
        EXPECT_EQ (r.e().soundButton.getButtonText(), row.expectedName);
    }
}

TEST (StormholdEditor, GenerateAndABundleMakeTheirSoundAtOnceWhateverTheWorkerDoes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;
    auto& e = r.e();
    r.p().loadFactorySound (1);
    e.refreshAll();
    const auto old = e.soundButton.getButtonText();

    // The processor's worker stays busy for the whole test: neither action may
    // wait for it or hand its work to it.
    auto gate = std::make_shared<std::promise<void>>();
    auto held = gate->get_future().share();
    r.p().runOnSoundWorker ([held] { held.wait(); });
    struct Release
    {
        std::shared_ptr<std::promise<void>> gate;
        ~Release() { gate->set_value(); }
    } release { gate };

    // Generate makes the sound on the spot, and the header shows its name as
    // soon as the click returns.
    e.kindBox.setSelectedId (100, juce::dontSendNotification);
    e.generateButton.onClick();
    EXPECT_NE (e.soundButton.getButtonText(), old);
    EXPECT_TRUE (e.soundButton.getButtonText().startsWith ("Wild ")) << e.soundButton.getButtonText();
    EXPECT_EQ (r.p().factoryIndex, -1);
    EXPECT_TRUE (e.generateButton.isEnabled());

    // A bundle chosen in the dialog is the bundle when the callback returns:
    // its report is given, and its first sound is current and named.
    stormhold_nmsv_fixture::Options o;
    o.name = "Reed";
    const auto sound = stormhold_nmsv_fixture::makeFile (o);
    const auto zip = stormhold_test::zipOf ({ { "Reed.nmsv", juce::MemoryBlock (sound.data(), sound.size()) } });
    const auto file = folder.folder.getChildFile ("Pack.zip");
    ASSERT_TRUE (file.replaceWithData (zip.getData(), zip.getSize()));
    r.reports.clear();
    e.loadPresetFile (file);
    ASSERT_EQ (r.reports.size(), 1) << r.reports.joinIntoString ("|");
    EXPECT_EQ (r.reports[0], "i 1 sounds loaded from Pack.zip. The preset menu lists them, < and > step through them, "
                             "and they are kept with Brimvale Duzozud's patch.");
    EXPECT_EQ (r.p().bundleName, "Pack");
    EXPECT_EQ ((int) r.p().bundleEntries.size(), 1);
    EXPECT_EQ (r.p().bundleIndex, 0);
    EXPECT_EQ (e.soundButton.getButtonText(), "Reed");

    // A zip of no usable sound (one too short to be one) warns with the
    // processor's text and keeps the bundle.
    const auto empty = folder.folder.getChildFile ("Short.zip");
    const auto notes = stormhold_test::zipOf ({ { "Short.nmsv", juce::MemoryBlock (10, true) } });
    ASSERT_TRUE (empty.replaceWithData (notes.getData(), notes.getSize()));
    r.reports.clear();
    e.importSoundFile (empty);
    ASSERT_EQ (r.reports.size(), 1) << r.reports.joinIntoString ("|");
    EXPECT_EQ (r.reports[0], "! There are no .nmsv sounds in this zip.");
    EXPECT_EQ (r.p().bundleName, "Pack");
    EXPECT_EQ (e.soundButton.getButtonText(), "Reed");
}

// The header's two boxes give the generator its kind and genre: each box's
// id less one, 0 for a box with nothing chosen, and "Super Random" a wild
// sound, which leaves the remembered kind and genre as they were.
TEST (StormholdEditor, GenerateTakesTheKindAndGenreTheBoxesShow)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    auto& e = r.e();
    struct Case
    {
        int kindId, genreId, kind, genre;
        bool wild;
    };
    const Case cases[] = {
        { 13, 6, 12, 5, false }, { 1, 1, 0, 0, false },  { 36, 12, 35, 11, false },
        { 0, 0, 0, 0, false },   { 100, 4, 7, 3, true }, { 100, 0, 7, 3, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kindId) + " " + juce::String (c.genreId));
        r.p().genType = 7;
        r.p().genGenre = 3;
        e.kindBox.setSelectedId (c.kindId, juce::dontSendNotification);
        e.genreBox.setSelectedId (c.genreId, juce::dontSendNotification);
        ASSERT_EQ (e.kindBox.getSelectedId(), c.kindId);
        ASSERT_EQ (e.genreBox.getSelectedId(), c.genreId);
        e.generateButton.onClick();
        EXPECT_EQ (r.p().genType, c.kind);
        EXPECT_EQ (r.p().genGenre, c.genre);
        EXPECT_EQ (juce::String (r.p().currentSound.name).startsWith ("Wild "), c.wild) << r.p().currentSound.name;
        EXPECT_EQ (e.soundButton.getButtonText(), juce::String (r.p().currentSound.name));
    }
}

TEST (StormholdEditor, APackOfSoundsLargerThanSixtyFourMebibytesIsRead)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder folder;
    StormholdEditorRig r;

    // One sound and a large recording beside it, stored as they are: a pack
    // of 65 MiB, as sound libraries with their demos come.
    stormhold_nmsv_fixture::Options o;
    o.name = "Reed";
    const auto sound = stormhold_nmsv_fixture::makeFile (o);
    juce::MemoryBlock demo ((size_t) 65 << 20);
    juce::Random random (7);
    for (size_t i = 0; i < demo.getSize(); ++i)
        demo[i] = (char) random.nextInt (256);
    const auto file = folder.folder.getChildFile ("Big Pack.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (sound.data(), sound.size(), true), 0, "Reed.nmsv", juce::Time());
        builder.addEntry (new juce::MemoryInputStream (demo, false), 0, "Demo/demo.bin", juce::Time());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    ASSERT_GT (file.getSize(), (juce::int64) 64 << 20);

    r.reports.clear();
    r.e().importSoundFile (file);
    ASSERT_EQ (r.reports.size(), 1) << r.reports.joinIntoString ("|");
    EXPECT_TRUE (r.reports[0].startsWith ("i 1 sounds loaded from Big Pack.zip.")) << r.reports[0];
    EXPECT_EQ (r.p().bundleName, "Big Pack");
    EXPECT_EQ (r.e().soundButton.getButtonText(), "Reed");
}

TEST (StormholdEditor, TheExportQuestionBelongsToTheEditor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    brimvale::test::TemporaryFolder appData;
    const auto previous = brimvale::platform::getUserAppDataFolder();
    brimvale::platform::setUserAppDataFolderOverride (appData.folder);
    {
        StormholdEditorRig r;
        ASSERT_FALSE (r.p().canExportSound()) << "no template, no kept sound, no imported file";
        r.e().exportSound();
        auto* question = r.e().openQuestion();
        ASSERT_NE (question, nullptr) << "nothing to write over: the editor asks first";
        EXPECT_EQ (question->getName(), "Stormhold");
        juce::StringArray buttons;
        for (auto* child : question->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button->getButtonText());
        EXPECT_EQ (buttons, juce::StringArray ({ "Choose", "Cancel" }));
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        // Closing the editor closes its question.
        r.editor.reset();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        int alerts = 0;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            alerts += dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr ? 1 : 0;
        EXPECT_EQ (alerts, 0);
    }
    brimvale::platform::setUserAppDataFolderOverride (previous);
}

//==============================================================================
// The wave views.

namespace
{
// The row of the brightest pixel of a column between two rows.
int brightestRow (const juce::Image& image, int x, int top, int bottom)
{
    int best = -1;
    float brightness = -1.0f;
    for (int y = top; y < bottom; ++y)
        if (const float b = image.getPixelAt (x, y).getBrightness(); b > brightness)
            brightness = b, best = y;
    return best;
}

// Pixels of a region with more red than the cyan screen behind the lines
// has: near white for a line at full strength, less for the dimmer layers
// at the back of the preview.
int linePixels (const juce::Image& image, juce::Rectangle<int> area, int redAbove = 160)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getRed() > redAbove ? 1 : 0;
    return n;
}

juce::MemoryBlock oneFrameWav()
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 1, 32, {}, 0));
        juce::AudioBuffer<float> frame (1, 2048);
        for (int i = 0; i < 2048; ++i)
            frame.setSample (0, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * i / 2048.0));
        writer->writeFromAudioSampleBuffer (frame, 0, 2048);
    }
    return bytes;
}
} // namespace

TEST (StormholdEditor, TheWaveViewDrawsTheBuiltFrameAtThePublishedPosition)
{
    BRIMVALE_NEEDS_DISPLAY ("the views paint");
    StormholdEditorRig r;
    auto& p = r.p();
    const int slot = (int) p.parameters.getRawParameterValue ("wt1")->load();
    p.setSlotRecipe (slot, { 1, 0.9f, 0.3f, 0.0f, 7, 8 }); // a sync sweep over 8 frames
    r.settle();
    const auto table = p.getSlotTable (slot);
    ASSERT_NE (table, nullptr);
    ASSERT_EQ (table->frameCount, 8);

    auto& view = *r.e().waveViews[0];
    view.setSize (210, 90);
    const float w = 200.0f, h = 80.0f;
    // Half way: between frames 3 and 4, half of each, from the fullest level.
    p.displayPositions[0] = 0.5f;
    view.refresh();
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    auto expectedRow = [&] (int x, float position)
    {
        const float at = position * 7.0f;
        const int i0 = (int) at, i1 = std::min (i0 + 1, 7);
        const float f = at - (float) i0;
        const int j = std::min ((x - 5) * 2048 / (int) w, 2047);
        const float a = table->level (i0, 9)[j], b = table->level (i1, 9)[j];
        const float v = juce::jlimit (-1.0f, 1.0f, (a + (b - a) * f) * 0.62f);
        return 5.0f + h / 2.0f - h * v / 2.0f;
    };
    auto matchingColumns = [&] (const juce::Image& image, float position)
    {
        int matched = 0, counted = 0;
        for (int x = 7; x < 203; x += 3)
        {
            ++counted;
            // Beside a steep edge the line fills the column: any of its rows will do.
            const float y = expectedRow (x, position), yl = expectedRow (x - 1, position), yr = expectedRow (x + 1, position);
            const float lo = std::min ({ y, yl, yr }) - 1.5f, hi = std::max ({ y, yl, yr }) + 1.5f;
            const int row = brightestRow (image, x, 3, 87);
            matched += (float) row >= lo && (float) row <= hi ? 1 : 0;
        }
        return (double) matched / counted;
    };
    EXPECT_GT (matchingColumns (shot, 0.5f), 0.9);
    EXPECT_LT (matchingColumns (shot, 0.0f), 0.6) << "the first frame is not what is drawn";

    // Redrawn only for a change: of the position by more than 0.002, of the
    // slot, or of the built table.
    EXPECT_FALSE (view.refresh());
    p.displayPositions[0] = 0.5015f;
    EXPECT_FALSE (view.refresh()) << "0.0015 is no change";
    p.displayPositions[0] = 1.0f;
    EXPECT_TRUE (view.refresh());
    const auto end = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_GT (matchingColumns (end, 1.0f), 0.9) << "the last frame";
    EXPECT_FALSE (view.refresh());
    p.displayPositions[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (view.refresh()) << "read as 0";
    EXPECT_GT (matchingColumns (view.createComponentSnapshot (view.getLocalBounds()), 0.0f), 0.9);

    p.setSlotRecipe (slot, { 0, 0.3f, 0.8f, 0.1f, 9, 8 });
    EXPECT_TRUE (view.refresh()) << "the slot's table was dropped";
    r.settle();
    EXPECT_TRUE (view.refresh()) << "and built again";
    EXPECT_FALSE (view.refresh());

    // A slot not built yet shows its dots until the table is there; a view
    // narrower than 17 pixels still draws.
    p.setChoiceParameter ("wt1", 40);
    EXPECT_TRUE (view.refresh());
    if (p.getSlotTable (40) == nullptr)
        EXPECT_LT (linePixels (view.createComponentSnapshot (view.getLocalBounds()), { 5, 5, 200, 80 }), 40);
    r.settle();
    view.refresh();
    EXPECT_GT (linePixels (view.createComponentSnapshot (view.getLocalBounds()), { 5, 5, 200, 80 }), 150);
    view.setSize (12, 40);
    (void) view.createComponentSnapshot (view.getLocalBounds());
}

TEST (StormholdEditor, ThePreviewStacksUpToTwelveFramesFromTheFrontLeft)
{
    BRIMVALE_NEEDS_DISPLAY ("the views paint");
    StormholdEditorRig r;
    auto& p = r.p();
    auto& e = r.e();
    e.setPage (10);
    auto& preview = *e.previewView;
    preview.setSize (250, 122);
    const float w = 240.0f, h = 112.0f;
    // Far right, below the caption and above the front frame: only the
    // receding frames reach it.
    const juce::Rectangle<int> back ((int) (5 + 0.7f * w) + 4, 20, (int) (0.3f * w) - 6, (int) (0.45f * h) - 16);
    const juce::Rectangle<int> front (5, (int) (5 + 0.45f * h) + 2, (int) (0.3f * w), (int) (0.55f * h) - 4);

    const int slot = (int) p.parameters.getRawParameterValue ("wt1")->load();
    p.setSlotRecipe (slot, { 2, 0.5f, 0.5f, 0.5f, 3, 64 });
    r.settle();
    ASSERT_EQ (p.getSlotTable (slot)->frameCount, 64);
    preview.refresh();
    const auto stack = preview.createComponentSnapshot (preview.getLocalBounds());
    EXPECT_GT (linePixels (stack, back, 90), 20) << "the later frames recede to the upper right";
    EXPECT_GT (linePixels (stack, front), 20) << "the first frame stands at the front";

    // One frame: one layer at the front and nothing behind it.
    juce::String error;
    ASSERT_GE (p.loadWavetableFileForOscillator (0, oneFrameWav(), "One.wav", error), 0) << error;
    r.settle();
    const auto one = p.getSlotTable ((int) p.parameters.getRawParameterValue ("wt1")->load());
    ASSERT_NE (one, nullptr);
    ASSERT_EQ (one->frameCount, 1);
    EXPECT_TRUE (preview.refresh());
    const auto single = preview.createComponentSnapshot (preview.getLocalBounds());
    EXPECT_EQ (linePixels (single, back, 90), 0);
    EXPECT_GT (linePixels (single, front), 20);
    // The preview stands still: the position it draws is always the first.
    p.displayPositions[0] = 0.7f;
    EXPECT_FALSE (preview.refresh());
}

namespace
{
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<Type*> (child))
            found.push_back (t);
        for (auto* deeper : childrenOfType<Type> (*child))
            found.push_back (deeper);
    }
    return found;
}
} // namespace

// The logo opens the two colour pickers in a call-out box; each change goes
// to the processor opaque and recolours the editor; RESET brings back the
// silver and the blue with one change, even when they are chosen already.
TEST (StormholdEditor, TheLogoOpensTheThemePicker)
{
    BRIMVALE_NEEDS_DISPLAY ("the picker is a component on screen");
    StormholdEditorRig rig;
    auto& e = rig.e();
    const float s = (float) e.getWidth() / 1260.0f;
    const auto press = [&] (float x, float y) {
        const juce::Point<float> at (x * s, y * s);
        e.mouseDown (mouseEvent (e, at, at));
    };

    press (1039.0f, 10.0f);
    EXPECT_EQ (takeCallOutBox (e), nullptr) << "one design unit left of the logo";
    press (1041.0f, 10.0f);
    // The box belongs to its modal callback: it stays open, and in place,
    // while the test works in it.
    const auto boxes = childrenOfType<juce::CallOutBox> (e);
    ASSERT_EQ (boxes.size(), 1u);
    juce::Component::SafePointer<juce::CallOutBox> box (boxes[0]);
    auto* picker = box->getNumChildComponents() > 0 ? box->getChildComponent (0) : nullptr;
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 484, 318));

    const auto labels = childrenOfType<juce::Label> (*picker);
    const auto selectors = childrenOfType<juce::ColourSelector> (*picker);
    const auto buttons = childrenOfType<juce::TextButton> (*picker);
    std::vector<juce::Label*> captions;
    for (auto* l : labels)
        if (l->getParentComponent() == picker)
            captions.push_back (l);
    ASSERT_EQ (captions.size(), 2u);
    ASSERT_EQ (selectors.size(), 2u);
    juce::TextButton* reset = nullptr;
    for (auto* b : buttons)
        if (b->getParentComponent() == picker)
            reset = b;
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (captions[0]->getText(), "Metal");
    EXPECT_EQ (captions[1]->getText(), "Glow");
    EXPECT_EQ (captions[0]->getBounds(), juce::Rectangle<int> (8, 8, 230, 18));
    EXPECT_EQ (captions[1]->getBounds(), juce::Rectangle<int> (246, 8, 230, 18));
    EXPECT_EQ (selectors[0]->getBounds(), juce::Rectangle<int> (8, 26, 230, 250));
    EXPECT_EQ (selectors[1]->getBounds(), juce::Rectangle<int> (246, 26, 230, 250));
    EXPECT_EQ (reset->getButtonText(), "RESET");
    EXPECT_EQ (reset->getTooltip(), "Back to the silver and the blue");
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (197, 284, 90, 26));
    for (auto* l : captions)
    {
        EXPECT_FLOAT_EQ (l->getFont().getHeight(), 12.0f);
        EXPECT_TRUE (l->getFont().isBold());
        EXPECT_EQ (l->findColour (juce::Label::textColourId), juce::Colours::white.withAlpha ((juce::uint8) 217));
    }

    // A drag in the glow's colour space: every change reaches the processor.
    int applied = e.getThemeApplications();
    selectors[1]->setCurrentColour (juce::Colour (0x80204060), juce::sendNotificationSync);
    EXPECT_EQ (rig.p().uiGlow, 0xff204060u) << "stored opaque";
    EXPECT_EQ (e.getThemeApplications(), applied + 1);
    selectors[0]->setCurrentColour (juce::Colour (0xff605040), juce::sendNotificationSync);
    EXPECT_EQ (rig.p().uiMetal, 0xff605040u);
    EXPECT_EQ (e.getThemeApplications(), applied + 2);

    for (int twice = 0; twice < 2; ++twice)
    {
        applied = e.getThemeApplications();
        reset->onClick();
        EXPECT_EQ (rig.p().uiMetal, 0xffb8bdc8u);
        EXPECT_EQ (rig.p().uiGlow, 0xff3fe0f5u);
        EXPECT_EQ (e.getThemeApplications(), applied + 1) << "one change for both, defaults chosen or not";
    }

    // With the editor gone, the picker's changes go nowhere.
    rig.editor.reset();
    selectors[0]->setCurrentColour (juce::Colour (0xff112233), juce::sendNotificationSync);
    EXPECT_EQ (rig.p().uiMetal, 0xffb8bdc8u);
    if (box != nullptr)
        box->exitModalState (0);
}

// "Dice" rolls a seed of 1 to 9999 and three amounts below 1 and writes the
// table at once, every press; "Restore" gives the slot back what it played
// before any recipe.
TEST (StormholdEditor, DiceWritesARolledTableAndRestoreGivesTheSlotBack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    auto& e = r.e();
    e.targetBox.setSelectedId (2, juce::dontSendNotification);
    r.p().setChoiceParameter ("wt2", 40);
    const int slot = (int) r.p().parameters.getRawParameterValue ("wt2")->load();
    ASSERT_EQ (slot, 40);
    const auto before = r.p().getSlotSummary (slot);
    ASSERT_NE (before.source, 2) << "the slot starts without a recipe";
    e.refreshLabels();
    const auto beforeStatus = e.tableStatusLabels[1]->getText();
    ASSERT_NE (beforeStatus, "made in WT GEN");

    e.recipeBox.setSelectedId (5, juce::dontSendNotification);
    e.framesBox.setSelectedId (16, juce::dontSendNotification);
    std::set<int> seeds;
    for (int press = 0; press < 40; ++press)
    {
        e.diceButton.onClick();
        const int seed = (int) e.seedSlider.getValue();
        ASSERT_GE (seed, 1);
        ASSERT_LE (seed, 9999);
        seeds.insert (seed);
        const auto now = r.p().getSlotSummary (slot);
        ASSERT_EQ (now.source, 2) << "written at once";
        ASSERT_EQ (e.tableStatusLabels[1]->getText(), "made in WT GEN") << "and shown at once";
        EXPECT_EQ (now.recipe.seed, seed);
        EXPECT_EQ (now.recipe.kind, 4);
        EXPECT_EQ (now.recipe.frames, 16);
        for (int j = 0; j < 3; ++j)
        {
            const double amount = e.amountSliders[j]->getValue();
            EXPECT_GE (amount, 0.0);
            EXPECT_LT (amount, 1.0);
            EXPECT_EQ (j == 0 ? now.recipe.a : j == 1 ? now.recipe.b : now.recipe.c, (float) amount);
        }
    }
    EXPECT_GT (seeds.size(), 30u) << "the seeds are rolled";

    e.restoreButton.onClick();
    const auto after = r.p().getSlotSummary (slot);
    EXPECT_EQ (e.tableStatusLabels[1]->getText(), beforeStatus) << "the status shows the slot's origin at once";
    EXPECT_EQ (after.source, before.source);
    EXPECT_EQ (after.recipe, before.recipe);
    EXPECT_EQ (after.fileName, before.fileName);
    EXPECT_EQ (after.frameCount, before.frameCount);
}

// The five setting sliders and three toggles write their field of the sound
// on any page, within their ranges and steps, and the engine plays it after
// the next tick; the generator's target box picks the oscillator whose table
// the preview shows.
TEST (StormholdEditor, SettingSlidersTogglesAndTheGeneratorTargetReachTheSound)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is built");
    StormholdEditorRig r;
    r.settle();
    auto& e = r.e();
    e.setPage (0); // an envelope page: the settings are not shown on it
    using Sound = shs::SoundParams;
    const struct
    {
        const char* name;
        juce::Slider& slider;
        float Sound::*field;
        double low, high, step, set, stored;
    } sliders[] = {
        { "bend up", e.bendUpSlider, &Sound::bendUp, -24, 24, 1, 7.4, 7.0 },
        { "bend up past its end", e.bendUpSlider, &Sound::bendUp, -24, 24, 1, 30.0, 24.0 },
        { "bend down", e.bendDownSlider, &Sound::bendDown, -24, 24, 1, -13.0, -13.0 },
        { "chord spread amount", e.chordSpreadSlider, &Sound::uniPitchRangeMax, 0, 24, 0.01, 3.456, 3.46 },
        { "global tune", e.tuneSlider, &Sound::tune, -12, 12, 0.01, -11.993, -11.99 },
        { "preset tempo", e.tempoSlider, &Sound::bpm, 20, 300, 0.1, 123.46, 123.5 },
        { "preset tempo below its start", e.tempoSlider, &Sound::bpm, 20, 300, 0.1, 5.0, 20.0 },
    };
    for (const auto& s : sliders)
    {
        SCOPED_TRACE (s.name);
        EXPECT_EQ (s.slider.getMinimum(), s.low);
        EXPECT_EQ (s.slider.getMaximum(), s.high);
        EXPECT_NEAR (s.slider.getInterval(), s.step, 1e-12);
        s.slider.setValue (s.set, juce::sendNotificationSync);
        EXPECT_NEAR (r.p().currentSound.*(s.field), s.stored, 1e-4);
        r.p().timerCallback();
        r.rig.run (32);
        EXPECT_NEAR (r.p().getEngine().getSound().*(s.field), s.stored, 1e-4) << "played";
    }
    const struct
    {
        const char* name;
        juce::ToggleButton& toggle;
        bool Sound::*field;
    } toggles[] = {
        { "Glide by interval", e.glideIntervalToggle, &Sound::glideRate },
        { "Chord spread", e.chordSpreadToggle, &Sound::uniChordSpread },
        { "Restart phase", e.restartPhaseToggle, &Sound::restartPhase },
    };
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.name);
        EXPECT_EQ (t.toggle.getButtonText(), t.name);
        for (int click = 0; click < 2; ++click)
        {
            const bool before = t.toggle.getToggleState();
            t.toggle.triggerClick();
            drainMessages();
            ASSERT_EQ (t.toggle.getToggleState(), ! before);
            EXPECT_EQ (r.p().currentSound.*(t.field), ! before) << "the toggle's state, whatever the field held";
            r.p().timerCallback();
            r.rig.run (32);
            EXPECT_EQ (r.p().getEngine().getSound().*(t.field), ! before) << "played";
        }
    }

    ASSERT_NE (e.previewView, nullptr);
    EXPECT_EQ (e.targetBox.getSelectedId(), 1);
    EXPECT_EQ (e.previewView->oscillator, 0);
    for (const auto& [id, oscillator] : std::vector<std::pair<int, int>> { { 3, 2 }, { 2, 1 }, { 1, 0 } })
    {
        e.targetBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (e.previewView->oscillator, oscillator) << e.targetBox.getText();
    }
    EXPECT_EQ (e.targetBox.getItemText (2), "Osc 3");
}
