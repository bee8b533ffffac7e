// Lumaro's editor: its size, the frame's layout and letterbox, the pages
// behind the tabs, the render pass and its background, the frame clock,
// host changes reaching the widgets without a message from the audio
// thread, popups, and opening and closing it while notes play.

#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "LumaroEditorSearch.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/wavetable/WavetableEditSection.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace brvl_lumaro;
using brimvale::test::distinctColours;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;

namespace
{
struct EditorRig
{
    explicit EditorRig (int width = 1400, int height = 820)
    {
        plugin.prepareToPlay (48000.0, 32);
        editor.reset (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
        if (editor != nullptr)
            editor->setSize (width, height);
    }
    ~EditorRig() { editor.reset(); }

    FullInterface& frame() { return *editor->getFullInterface(); }
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
    // A point of a component inside the frame, in the editor's pixels.
    juce::Point<int> at (juce::Component& c, juce::Point<int> p) { return editor->getLocalPoint (&c, p); }

    void playBlock (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, 32);
        plugin.processBlock (buffer, midi);
    }

    SynthPlugin plugin;
    std::unique_ptr<SynthEditor> editor;
};

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (LumaroEditor, ScalesFromTheStoredSizeAndTheScreen)
{
    const struct
    {
        float windowSize;
        juce::Rectangle<int> area;
        int width, height;
    } cases[] = {
        { 1.0f, { 0, 0, 1280, 720 }, 1144, 670 },   // the screen's height, less its free strip, limits
        { 0.1f, { 0, 0, 1280, 720 }, 350, 205 },    // never below a quarter
        { 1.0f, { 0, 0, 1920, 1040 }, 1400, 820 },  // the design size fits
        { 2.0f, { 0, 0, 4000, 3000 }, 2800, 1640 }, // a larger stored size on a large screen
        { 1.0f, {}, 1400, 820 },                    // no screen known limits nothing
        { 1.0f, { 0, 0, 320, 290 }, 320, 187 },     // a screen smaller than a quarter still holds it all
        { 1.0f, { 0, 0, 10, 10 }, 350, 205 },       // no room at all never gives 0
        { std::nanf (""), {}, 1400, 820 },
    };
    for (const auto& c : cases)
    {
        const float s = SynthEditor::computeScale (c.windowSize, c.area);
        EXPECT_EQ ((int) std::lround (1400.0f * s), c.width) << c.area.toString() << " " << c.windowSize;
        EXPECT_EQ ((int) std::lround (820.0f * s), c.height) << c.area.toString() << " " << c.windowSize;
    }
    EXPECT_NEAR (SynthEditor::computeScale (1.0f, { 0, 0, 1280, 720 }), 0.81707f, 1.0e-5f);

    // The processor's own editor: this size on the screens of the test display.
    SynthPlugin plugin;
    ASSERT_TRUE (plugin.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<SynthEditor*> (editor.get()), nullptr);
    const float s = SynthEditor::computeScale (1.0f, SynthEditor::screensUserArea());
    EXPECT_EQ (editor->getWidth(), (int) std::lround (1400.0f * s));
    EXPECT_EQ (editor->getHeight(), (int) std::lround (820.0f * s));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (plugin.getActiveEditor(), editor.get());
    editor.reset();
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}

// The link's full refresh tells the host to update its display with JUCE's
// default change details; a scale factor from the host scales the editor
// and rebuilds the background at once.
TEST (LumaroEditor, AFullRefreshTellsTheHostAndAScaleFactorRebuildsTheBackground)
{
    EditorRig rig;
    ASSERT_NE (rig.editor, nullptr);
    struct Host : juce::AudioProcessorListener
    {
        std::vector<juce::AudioProcessorListener::ChangeDetails> told;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { told.push_back (details); }
    } host;
    rig.plugin.addListener (&host);
    rig.editor->updateFullGui();
    rig.plugin.removeListener (&host);
    ASSERT_EQ (host.told.size(), 1u);
    EXPECT_TRUE (host.told[0].latencyChanged);
    EXPECT_TRUE (host.told[0].parameterInfoChanged);
    EXPECT_TRUE (host.told[0].programChanged);
    EXPECT_FALSE (host.told[0].nonParameterStateChanged);

    auto& frame = rig.frame();
    const int redraws = frame.getBackgroundRedraws();
    rig.editor->setScaleFactor (1.5f);
    EXPECT_EQ (frame.getBackgroundRedraws(), redraws + 1);
    EXPECT_FLOAT_EQ (rig.editor->getTransform().mat00, 1.5f);
    EXPECT_FLOAT_EQ (rig.editor->getTransform().mat11, 1.5f);
}

TEST (LumaroFrame, LaysOutTheDesignGridAndLetterboxes)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> active;
        float ratio;
    } cases[] = {
        { 1400, 820, { 0, 0, 1400, 820 }, 1.0f },
        { 2800, 820, { 700, 0, 1400, 820 }, 1.0f },  // wider: a centred band
        { 1400, 1640, { 0, 410, 1400, 820 }, 1.0f }, // taller
        { 700, 410, { 0, 0, 700, 410 }, 0.5f },
        { 1401, 820, { 0, 0, 1401, 820 }, 1401.0f / 1400.0f }, // within 1/820 of the design: no letterbox
    };
    for (const auto& c : cases)
    {
        EditorRig rig (c.width, c.height);
        auto& frame = rig.frame();
        EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (frame.getActiveArea(), c.active) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ (frame.getSizeRatio(), c.ratio);
        auto* header = frame.getHeader();
        EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (c.active.getX(), c.active.getY(), c.active.getWidth(),
                                                              (int) (48.0f * c.ratio)));
        // The overlays still cover the whole window.
        EXPECT_EQ (frame.getModulationManager()->getBounds(), frame.getLocalBounds());
        EXPECT_EQ (frame.getSaveSection()->getBounds(), frame.getLocalBounds());
        // A wavetable editor takes the band's size from the window's top.
        WavetableEditSection* editor = frame.getWavetableEditSection (0);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (c.active.getX(), 0, c.active.getWidth(), c.active.getHeight()))
            << c.width << "x" << c.height;
        // Everything sits inside the band.
        for (juce::Component* c2 : std::initializer_list<juce::Component*> {
                 frame.getSynthesisInterface(), frame.getModulationInterface(), frame.getKeyboardInterface(),
                 frame.getBendSection(), frame.getVoiceSection(), frame.getPortamentoSection() })
            EXPECT_TRUE (c.active.contains (c2->getBounds())) << c2->getName() << " " << c.width;
    }

    EditorRig rig;
    auto& frame = rig.frame();
    const int padding = (int) frame.findValue (Skin::kPadding);
    EXPECT_EQ (frame.getSynthesisInterface()->getWidth(), padding + 700);
    EXPECT_EQ (frame.getSynthesisInterface()->getY(), 48);
    EXPECT_EQ (frame.getHeader()->getPresetSelector()->getBounds(), juce::Rectangle<int> (495, 10, 466, 28));
    EXPECT_EQ (frame.getKeyboardInterface()->getKeyboard()->getBounds(),
               frame.getKeyboardInterface()->getLocalBounds());
}

TEST (LumaroFrame, TheFrameIsNeverPaintedByJuceAndNothingInItIsOpaque)
{
    EditorRig rig;
    auto& frame = rig.frame();
    EXPECT_EQ (frame.getAlpha(), 0.0f);
    EXPECT_TRUE (rig.editor->isOpaque());
    // An opaque descendant would cut a hole into the editor's one paint.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (child->isVisible())
                EXPECT_FALSE (child->isOpaque()) << child->getName();
            walk (*child);
        }
    };
    walk (frame);
}

TEST (LumaroFrame, RendersTheDesignAndTheLetterboxWithTabsPresetAndVolume)
{
    EditorRig rig;
    const auto image = rig.snapshot();
    ASSERT_EQ (image.getWidth(), 1400);
    EXPECT_GT (distinctColours (image, image.getBounds()), 40);
    auto& header = *rig.frame().getHeader();
    // Each part of the header draws something of its own.
    for (juce::Component* part : std::initializer_list<juce::Component*> {
             header.getTabSelector(), header.getPresetSelector(), header.getVolumeSection(), header.getLogoSection() })
    {
        const auto area = rig.editor->getLocalArea (part, part->getLocalBounds());
        EXPECT_GT (distinctColours (image, area), 4) << part->getName();
    }
    // The selected tab's strip and the name of the preset.
    const auto tab = rig.at (*header.getTabSelector(), { 10, 1 });
    EXPECT_TRUE (sameColour (image.getPixelAt (tab.x, tab.y), header.findColour (Skin::kWidgetPrimary1, true)));
    EXPECT_EQ (header.getPresetSelector()->getPresetSelector()->getText(), "Init Preset");
    // The output display's corners are rounded off into the header's
    // background; its middle shows the display's own background or line.
    auto* scope = header.getOscilloscope();
    ASSERT_TRUE (scope->isVisible());
    const auto corner = rig.at (*scope, { 0, 0 });
    const juce::Colour headerBackground = header.findColour (Skin::kBackground, true);
    ASSERT_NE (headerBackground, scope->findColour (Skin::kWidgetBackground, true));
    EXPECT_TRUE (sameColour (image.getPixelAt (corner.x, corner.y), headerBackground));
    const auto inside = rig.at (*scope, { scope->getWidth() / 2, 2 });
    EXPECT_FALSE (sameColour (image.getPixelAt (inside.x, inside.y), headerBackground));

    // The pass leaves the graphics as it found them (clip and origin).
    juce::Image target (juce::Image::ARGB, 1400, 820, true);
    juce::Graphics g (target);
    rig.frame().renderFrame (g);
    EXPECT_EQ (g.getClipBounds(), target.getBounds());
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 1, 1);
    EXPECT_EQ (target.getPixelAt (0, 0), juce::Colours::red);

    EditorRig wide (2800, 820);
    const auto letterbox = wide.snapshot();
    const juce::Colour background = wide.frame().findColour (Skin::kBackground, true);
    for (int y : { 5, 300, 700 })
        for (int x : { 5, 350, 690, 2110, 2795 })
            EXPECT_TRUE (sameColour (letterbox.getPixelAt (x, y), background)) << x << "," << y;
    EXPECT_GT (distinctColours (letterbox, { 700, 0, 1400, 820 }), 40);
}

TEST (LumaroFrame, TheBackgroundNeedsTheMinimumSizeAndIsBuiltWhenFirstNeeded)
{
    for (auto size : { juce::Point<int> (349, 820), juce::Point<int> (800, 204) })
    {
        // The rig opens at the design size, then shrinks: the picture of the
        // larger frame goes rather than be drawn squeezed under the widgets.
        EditorRig rig (size.x, size.y);
        EXPECT_FALSE (rig.frame().hasBackgroundImage());
        // Without one, the pass fills with the background colour and still
        // draws the widgets.
        const auto image = rig.snapshot();
        // A point of the modulation column's tab strip, where no widget draws.
        const auto column = rig.frame().getModulationInterface()->getBounds();
        const auto page = juce::Point<int> (column.getX() + 2, column.getCentreY());
        EXPECT_TRUE (sameColour (image.getPixelAt (page.x, page.y), rig.frame().findColour (Skin::kBackground, true)));
        EXPECT_GT (rig.frame().getRenderCount(), 0);
    }
    EditorRig smallest (350, 205);
    EXPECT_TRUE (smallest.frame().hasBackgroundImage());
    EXPECT_EQ (smallest.frame().getBackgroundImage().getBounds(), juce::Rectangle<int> (0, 0, 350, 205));
    // A picture with an alpha channel: a skin's background may be see-through.
    EXPECT_TRUE (smallest.frame().getBackgroundImage().isARGB());
}

TEST (LumaroFrame, ClickingEachTabShowsItsPage)
{
    EditorRig rig;
    auto& frame = rig.frame();
    EXPECT_EQ (frame.getShownPage(), 0);
    juce::Component* pages[] = { frame.getSynthesisInterface(), frame.getEffectsInterface(),
                                 frame.getModulationMatrix(), frame.getMasterControls() };
    auto* tabs = frame.getHeader()->getTabSelector();
    const int redraws = frame.getBackgroundRedraws();
    for (int order : { 2, 1, 3, 0 })
    {
        const float x = (float) (tabs->getTabEdge (order) + tabs->getTabEdge (order + 1)) * 0.5f;
        const juce::Point<float> p (x, (float) tabs->getHeight() * 0.5f);
        tabs->mouseDown (mouseEvent (*tabs, p, p));
        tabs->mouseUp (mouseEvent (*tabs, p, p));
        drainMessages();
        EXPECT_EQ (frame.getShownPage(), order);
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ (pages[page]->isVisible(), page == order) << order << " " << page;
        // The page's static look is painted into the background.
        const auto image = rig.snapshot();
        EXPECT_GT (distinctColours (image, pages[order]->getBounds()), 1) << order;
    }
    EXPECT_GT (frame.getBackgroundRedraws(), redraws);
}

TEST (LumaroFrame, TabStripEdgesAndClicksBeyondTheEnd)
{
    TabSelector tabs ("tabs");
    tabs.setRange (0.0, 2.0);
    tabs.setSize (299, 20);
    EXPECT_EQ (tabs.getTabEdge (0), 0);
    EXPECT_EQ (tabs.getTabEdge (1), 100);
    EXPECT_EQ (tabs.getTabEdge (2), 200);
    EXPECT_EQ (tabs.getTabEdge (3), 300);
    const juce::Point<float> end (299.0f, 5.0f);
    tabs.mouseDown (mouseEvent (tabs, end, end));
    EXPECT_EQ (tabs.getValue(), 2.0);
    const juce::Point<float> middle (150.0f, 5.0f);
    tabs.mouseDrag (mouseEvent (tabs, middle, end));
    EXPECT_EQ (tabs.getValue(), 1.0);
    // The header's strip ignores the mouse wheel.
    EditorRig rig;
    EXPECT_FALSE (rig.frame().getHeader()->getTabSelector()->isScrollWheelEnabled());
}

// The strip's picture: a faint line along the top with the selected tab's
// share of it in the highlight colour (grey while the strip is inactive); the
// names of the tabs there are, the selected one in the highlight colour.
TEST (LumaroFrame, TabStripHighlightsTheSelectedTab)
{
    const juce::Colour highlight (0xffe03020), lighten (0xff203040), text (0xfff0f0f0);
    for (const bool active : { true, false })
    {
        TabSelector tabs ("tabs");
        tabs.setRange (0.0, 2.0, 1.0);
        tabs.setSize (300, 40);
        tabs.setNames ({ "ONE", "TWO", "THREE", "FOUR" });
        tabs.setColour (Skin::kWidgetPrimary1, highlight);
        tabs.setColour (Skin::kLightenScreen, lighten);
        tabs.setColour (Skin::kTextComponentText, text);
        tabs.setActive (active);
        tabs.setValue (1.0, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 300, 40, true);
        {
            juce::Graphics g (image);
            tabs.paintEntireComponent (g, false);
        }
        const auto shown = active ? highlight : juce::Colour::fromHSV (highlight.getHue(), 0.0f, highlight.getBrightness(), 1.0f);
        // The top strip is trunc (40 x 0.08) = 3 rows high; tab 1 spans x 100 to 200.
        for (const int y : { 0, 2 })
        {
            EXPECT_EQ (image.getPixelAt (50, y), lighten) << active << " " << y;
            EXPECT_EQ (image.getPixelAt (150, y), shown) << active << " " << y;
            EXPECT_EQ (image.getPixelAt (250, y), lighten) << active << " " << y;
        }
        EXPECT_FALSE (image.getPixelAt (150, 3) == shown) << "three rows only";
        // Only the three tabs' names are drawn, the selected one in the highlight.
        // Ink of a colour: text pixels over the transparent image keep the
        // colour's own red, green and blue at partial alpha.
        const auto inked = [&] (int x0, int x1, juce::Colour c) {
            int count = 0;
            for (int y = 4; y < 40; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    count += p.getAlpha() > 100 && std::abs (p.getRed() - c.getRed()) < 12
                             && std::abs (p.getGreen() - c.getGreen()) < 12 && std::abs (p.getBlue() - c.getBlue()) < 12;
                }
            return count;
        };
        EXPECT_GT (inked (100, 200, shown), 0) << active;
        EXPECT_GT (inked (0, 100, text), 0) << active;
        EXPECT_EQ (inked (0, 100, shown), 0) << active;
        EXPECT_EQ (inked (100, 200, text), 0) << active;
    }
}

// A host change arrives on the audio thread: it only marks the control.
// The frame clock (driven here directly) brings it to the volume pointer.
TEST (LumaroFrame, HostVolumeMovesThePointerByTheNextFrame)
{
    EditorRig rig;
    auto& frame = rig.frame();
    auto* volume = frame.getHeader()->getVolumeSection()->getVolumeSlider();
    ValueBridge* bridge = rig.plugin.getBridge ("volume");
    ASSERT_NE (bridge, nullptr);
    const float before = volume->getPointerX();

    std::thread host ([bridge] { bridge->setValue (0.2f); });
    host.join();
    EXPECT_FLOAT_EQ (rig.plugin.getControls().at ("volume")->getValue()[0], bridge->toEngine (0.2f));
    EXPECT_EQ (volume->getPointerX(), before) << "nothing reaches the widget from the host's thread";

    frame.timerCallback();
    const float after = volume->getPointerX();
    EXPECT_NEAR (after, 0.2f * (float) volume->getWidth(), 1.5f);
    EXPECT_LT (after, before);

    // The next frame draws the pointer at its new place.
    const auto image = rig.snapshot();
    const juce::Colour thumb = volume->findColour (Skin::kLinearSliderThumb, true);
    auto pointerAt = [&] (const juce::Image& picture, float x) {
        for (int y = 0; y < volume->getHeight(); ++y)
        {
            const auto p = rig.at (*volume, { (int) x, y });
            if (sameColour (picture.getPixelAt (p.x, p.y), thumb, 40))
                return true;
        }
        return false;
    };
    EXPECT_TRUE (pointerAt (image, after));
    EXPECT_FALSE (pointerAt (image, before));
}

TEST (LumaroFrame, FrameClockStopsWhenIdleAndFollowsTheRenderCost)
{
    EditorRig rig;
    auto& frame = rig.frame();
    const juce::uint32 now = 1000000;
    // Untouched and silent for 1.5 s: no frames.
    frame.setClockTimes (now - 1500, now - 1500, now - 100);
    EXPECT_FALSE (frame.frameIsDue (now));
    // Cheap frames come on every tick from 31.3 ms on.
    frame.setAverageRenderMs (0.0);
    frame.setClockTimes (now - 10, 0, now - 31);
    EXPECT_FALSE (frame.frameIsDue (now));
    frame.setClockTimes (now - 10, 0, now - 32);
    EXPECT_TRUE (frame.frameIsDue (now));
    // A 20 ms render stretches the interval to 60.6 ms.
    frame.setAverageRenderMs (20.0);
    frame.setClockTimes (now - 10, 0, now - 58);
    EXPECT_FALSE (frame.frameIsDue (now));
    frame.setClockTimes (now - 10, 0, now - 59);
    EXPECT_TRUE (frame.frameIsDue (now));

    // A held note keeps the frames coming; with animation off only the
    // interface's own activity does.
    frame.setAverageRenderMs (0.0);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.playBlock (on);
    juce::MidiBuffer none;
    rig.playBlock (none);
    frame.setClockTimes (now - 5000, now - 5000, now - 100);
    EXPECT_TRUE (frame.frameIsDue (now));
    frame.animate (false);
    frame.setClockTimes (now - 5000, now - 5000, now - 100);
    EXPECT_FALSE (frame.frameIsDue (now));
}

// With no voice sounding, an output peak keeps frames coming when the two
// channels' peaks together pass 0.00001.
TEST (LumaroFrame, AnOutputPeakOnEitherChannelKeepsFramesComing)
{
    EditorRig rig;
    auto& frame = rig.frame();
    auto* peak = rig.plugin.getEngine().getStatusOutput ("peak_meter");
    ASSERT_NE (peak, nullptr);
    ASSERT_EQ (rig.plugin.getEngine().getStatusOutput ("num_voices")->value()[0], 0.0f);
    frame.setAverageRenderMs (0.0);
    const juce::uint32 now = 1000000;
    struct Case
    {
        float left, right;
        bool due;
    };
    for (const Case& c : { Case { 0.0f, 0.0f, false }, Case { 0.000004f, 0.000004f, false },
                           Case { 0.000006f, 0.000006f, true }, Case { 0.0f, 0.00002f, true },
                           Case { 0.00002f, 0.0f, true } })
    {
        peak->store (rozoz::poly_float (c.left, c.right, 0.0f, 0.0f));
        frame.setClockTimes (now - 5000, now - 5000, now - 100);
        EXPECT_EQ (frame.frameIsDue (now), c.due) << c.left << " " << c.right;
    }
}

// Each mouse event over the frame asks the editor to paint again at once.
TEST (LumaroFrame, MouseEventsOverTheFrameRepaintTheEditor)
{
    // Stands in for the editor's picture: it hears every repaint asked of it.
    struct RepaintCounter : juce::CachedComponentImage
    {
        explicit RepaintCounter (int& n) : count (n) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++count, false; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
        void releaseResources() override {}
        int& count;
    };
    EditorRig rig;
    auto& frame = rig.frame();
    rig.editor->setVisible (true);
    int repaints = 0;
    rig.editor->setCachedComponentImage (new RepaintCounter (repaints));
    const std::pair<const char*, std::function<void (const juce::MouseEvent&)>> events[] = {
        { "move", [&] (const juce::MouseEvent& e) { frame.mouseMove (e); } },
        { "enter", [&] (const juce::MouseEvent& e) { frame.mouseEnter (e); } },
        { "exit", [&] (const juce::MouseEvent& e) { frame.mouseExit (e); } },
        { "down", [&] (const juce::MouseEvent& e) { frame.mouseDown (e); } },
        { "drag", [&] (const juce::MouseEvent& e) { frame.mouseDrag (e); } },
        { "up", [&] (const juce::MouseEvent& e) { frame.mouseUp (e); } },
        { "wheel", [&] (const juce::MouseEvent& e) { frame.mouseWheelMove (e, {}); } },
    };
    for (const auto& [name, event] : events)
    {
        const int before = repaints;
        event (mouseEvent (frame, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
        EXPECT_GT (repaints, before) << name;
    }
    rig.editor->setCachedComponentImage (nullptr);
}

TEST (LumaroFrame, ADisplayScaleTakesEffectOnlyOnceStable)
{
    EditorRig rig;
    auto& frame = rig.frame();
    juce::Image target (juce::Image::ARGB, 2100, 1230, true);
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (1.5f));
        frame.renderFrame (g);
    }
    // Waiting for 250 ms of the same scale before the background is redone.
    EXPECT_FLOAT_EQ (frame.getPendingDisplayScale(), 1.5f);
    EXPECT_FLOAT_EQ (frame.getDisplayScale(), 1.0f);
    // Under 2 % of the scale in force: nothing to wait for.
    EditorRig other;
    juce::Image near (juce::Image::ARGB, 1414, 828, true);
    {
        juce::Graphics g (near);
        g.addTransform (juce::AffineTransform::scale (1.01f));
        other.frame().renderFrame (g);
    }
    EXPECT_FLOAT_EQ (other.frame().getPendingDisplayScale(), 1.0f);
}

TEST (LumaroFrame, PopupMenusAnswerWithTheChosenItemsOwnId)
{
    PopupItems items;
    items.addItem (1, "First");
    items.addItem (-1, "");
    items.addItem (-1, "A heading");
    PopupItems more (40, "More");
    more.addItem (7, "Deep");
    PopupItems deeper (41, "Deeper");
    deeper.addItem (9, "Deepest", true);
    more.addItem (deeper);
    items.addItem (more);
    items.addItem (3, "Last", true);

    std::vector<int> ids;
    const juce::PopupMenu menu = FullInterface::buildPopupMenu (items, ids);
    EXPECT_EQ (ids, (std::vector<int> { 1, 7, 9, 3 }));
    // The menu's results are positions in that list; ticks follow the items.
    std::vector<int> results, ticked;
    juce::PopupMenu::MenuItemIterator walk (menu, true);
    while (walk.next())
    {
        const auto& item = walk.getItem();
        if (item.itemID > 0)
            results.push_back (item.itemID);
        if (item.isTicked)
            ticked.push_back (item.itemID);
    }
    EXPECT_EQ (results, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (ticked, (std::vector<int> { 3, 4 }));

    int chosen = -100, cancels = 0;
    auto callback = [&] (int id) { chosen = id; };
    auto cancel = [&] { ++cancels; };
    FullInterface::finishPopup (3, ids, true, callback, cancel);
    EXPECT_EQ (chosen, 9);
    FullInterface::finishPopup (0, ids, true, callback, cancel);
    FullInterface::finishPopup (5, ids, true, callback, cancel);
    EXPECT_EQ (cancels, 2);
    // A source that went while the menu was open hears nothing.
    chosen = -100;
    FullInterface::finishPopup (1, ids, false, callback, cancel);
    EXPECT_EQ (chosen, -100);
    EXPECT_EQ (cancels, 2);

    // The menu points at the clicked point, or beside the source's strip
    // right of it when the point lies on the source's bottom row or below.
    struct Area
    {
        juce::Point<int> at;
        juce::Rectangle<int> target;
    };
    for (const Area& a : { Area { { 10, 5 }, { 10, 5, 1, 1 } }, Area { { 30, 38 }, { 30, 38, 1, 1 } },
                           Area { { 30, 39 }, { 30, 0, 70, 40 } }, Area { { 0, 60 }, { 0, 0, 100, 40 } },
                           Area { { 120, 39 }, { 120, 0, 1, 40 } } })
        EXPECT_EQ (FullInterface::popupTargetArea (100, 40, a.at), a.target) << a.at.toString();

    // Nothing to show, or nobody to show it for: nothing happens.
    EditorRig rig;
    rig.frame().popupSelector (nullptr, {}, items, callback, cancel);
    rig.frame().popupSelector (rig.frame().getHeader(), {}, PopupItems(), callback, cancel);
    drainMessages();
    EXPECT_EQ (cancels, 2);
}

TEST (LumaroFrame, ValuePopupsSitBesideTheirSource)
{
    EditorRig rig;
    auto& frame = rig.frame();
    auto* source = frame.getBendSection();
    const auto area = frame.getLocalArea (source, source->getLocalBounds());
    frame.popupDisplay (source, "0.500", juce::BubbleComponent::above, true);
    auto* display = frame.getPopupDisplay (true);
    EXPECT_TRUE (display->isVisible());
    EXPECT_EQ (display->getBottom(), area.getY());
    EXPECT_EQ (display->getBounds().getCentreX(), area.getCentreX());
    EXPECT_EQ (display->getText(), "0.500");
    const auto placed = display->getBounds();
    // Not a placement: the bubble keeps its bounds, shorter or longer text.
    for (const char* shown : { "0.7", "-0.123456789" })
    {
        frame.popupDisplay (source, shown, 3, true);
        EXPECT_EQ (display->getBounds(), placed) << shown;
        EXPECT_EQ (display->getText(), shown);
    }
    // To the left it ends exactly at the source's left edge, centred on it.
    frame.popupDisplay (source, "0.5", juce::BubbleComponent::left, true);
    EXPECT_EQ (display->getRight(), area.getX());
    EXPECT_EQ (display->getY(), area.getCentreY() - display->getHeight() / 2);
    // The bubble wears the popup browser's colours, not the page's.
    const juce::Colour body = frame.getSkin().getColor (Skin::kPopupBrowser, Skin::kBody);
    ASSERT_NE (body, frame.getSkin().getColor (Skin::kBody));
    frame.popupDisplay (source, "0.5", juce::BubbleComponent::right, true);
    EXPECT_EQ (display->getX(), area.getRight());
    const auto picture = rig.snapshot();
    EXPECT_TRUE (sameColour (picture.getPixelAt (display->getX() + 3, display->getBounds().getCentreY()), body));
    frame.hideDisplay (true);
    EXPECT_FALSE (display->isVisible());
    EXPECT_FALSE (frame.getPopupDisplay (false)->isVisible());

    // The in-window selection lists are there, hidden, over everything and
    // taking the keys when shown.
    for (SynthSection* selector :
         std::initializer_list<SynthSection*> { frame.getSinglePopupSelector(), frame.getDualPopupSelector() })
    {
        ASSERT_NE (selector, nullptr);
        EXPECT_FALSE (selector->isVisible());
        EXPECT_TRUE (selector->isAlwaysOnTop());
        EXPECT_TRUE (selector->getWantsKeyboardFocus());
        EXPECT_EQ (selector->getParentComponent(), &frame);
        EXPECT_EQ (selector->findColour (Skin::kBody, true), body);
    }
}

// Lumaro's knobs show their value below them; the two wheels above.
TEST (LumaroFrame, TheWheelsShowTheirValueAboveThem)
{
    EditorRig rig;
    auto& frame = rig.frame();
    auto* display = frame.getPopupDisplay (true);
    for (SynthSlider* wheel : std::initializer_list<SynthSlider*> { frame.getBendSection()->getPitchWheel(),
                                                                     frame.getBendSection()->getModWheel() })
    {
        frame.hideDisplay (true);
        const juce::Point<float> centre (wheel->getWidth() / 2.0f, wheel->getHeight() / 2.0f);
        wheel->mouseDown (mouseEvent (*wheel, centre, centre));
        EXPECT_TRUE (display->isVisible()) << wheel->getName();
        const auto area = frame.getLocalArea (wheel, wheel->getLocalBounds());
        EXPECT_EQ (display->getBottom(), area.getY()) << wheel->getName();
        EXPECT_EQ (display->getBounds().getCentreX(), area.getCentreX()) << wheel->getName();
        wheel->mouseUp (mouseEvent (*wheel, centre, centre));
    }
}

TEST (LumaroFrame, ASkinReloadPaintsEverythingAgain)
{
    EditorRig rig;
    auto& frame = rig.frame();
    const int redraws = frame.getBackgroundRedraws();
    Skin skin;
    skin.setColor (Skin::kNone, Skin::kBackground, juce::Colour (0xff804020));
    frame.reloadSkin (skin);
    EXPECT_GT (frame.getBackgroundRedraws(), redraws);
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 1400, 820));
    const auto image = rig.snapshot();
    // Between the columns, where only the background shows.
    const int x = frame.getSynthesisInterface()->getRight() + 2;
    EXPECT_TRUE (sameColour (image.getPixelAt (x, 400), juce::Colour (0xff804020)));
}

TEST (LumaroFrame, HoveringTheLogoDrawsItsPictureInTheFlatHoverColour)
{
    LogoSection logo;
    logo.setSize (60, 48);
    LogoButton& button = *logo.getLogoButton();
    OpenGlImage& quad = button.getImageComponent()->getImage();
    button.mouseEnter (mouseEvent (button, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (quad.getColor(), juce::Colour (0xffdddddd));
    button.mouseExit (mouseEvent (button, { 90.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (quad.getColor(), juce::Colours::white);

    // White shows the picture's own colours; the hover colour fills the
    // picture's alpha with itself: one flat colour where the picture is
    // opaque, half of it where the picture is half clear.
    juce::Image picture (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff8040), 0.0f, 0.0f, juce::Colour (0xff2060c0), 16.0f,
                                                 16.0f, false));
        g.fillRect (0, 0, 16, 12);
        g.setColour (juce::Colour (0x80ff8040));
        g.fillRect (0, 12, 16, 4);
    }
    auto drawnWith = [&] (juce::Colour colour) {
        OpenGlImage drawn;
        drawn.setOwnImage (picture);
        drawn.setColor (colour);
        juce::Image out (juce::Image::ARGB, 16, 16, true);
        juce::Graphics g (out);
        drawn.draw (g, { 0.0f, 0.0f, 16.0f, 16.0f });
        return out;
    };
    const juce::Image plain = drawnWith (juce::Colours::white), hovered = drawnWith (juce::Colour (0xffdddddd));
    std::set<juce::uint32> shades;
    for (int y = 0; y < 12; y += 3)
        for (int x = 0; x < 16; x += 3)
        {
            shades.insert (plain.getPixelAt (x, y).getARGB());
            const juce::Colour b = hovered.getPixelAt (x, y);
            EXPECT_EQ (b.getAlpha(), 0xff) << x << "," << y;
            for (int channel : { (int) b.getRed(), (int) b.getGreen(), (int) b.getBlue() })
                EXPECT_NEAR (channel, 0xdd, 1) << x << "," << y;
        }
    EXPECT_GT (shades.size(), 4u) << "the plain picture keeps its colours";
    const juce::Colour half = hovered.getPixelAt (5, 13);
    EXPECT_NEAR (half.getAlpha(), 0x80, 1);
    for (int channel : { (int) half.getRed(), (int) half.getGreen(), (int) half.getBlue() })
        EXPECT_NEAR (channel, 0xdd, 2);
}

// Under the mouse the logo's circle is filled with "Lighten Screen", and a
// press without the mouse over it with "Overlay Screen"; otherwise nothing
// is drawn between the ring and the wave.
TEST (LumaroFrame, TheLogoFillsItsCircleWhenHoveredOrPressed)
{
    LogoSection logo;
    logo.setSize (204, 200);
    LogoButton& button = *logo.getLogoButton();
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (4, 2, 196, 196));
    const juce::Colour lighten (0x80ff0000), overlay (0x800000ff);
    button.setColour (Skin::kLightenScreen, lighten);
    button.setColour (Skin::kOverlayScreen, overlay);
    struct Case
    {
        bool highlighted, down;
        juce::Colour fill;
    };
    for (const Case& c : { Case { false, false, juce::Colours::transparentBlack }, Case { true, false, lighten },
                           Case { false, true, overlay }, Case { true, true, lighten } })
    {
        juce::Image image (juce::Image::ARGB, 196, 196, true);
        {
            juce::Graphics g (image);
            button.paintButton (g, c.highlighted, c.down);
        }
        // Inside the ring, well above the wave and clear of both shadows.
        const juce::Colour at = image.getPixelAt (98, 49);
        EXPECT_NEAR (at.getAlpha(), c.fill.getAlpha(), 2) << c.highlighted << c.down;
        if (c.fill.getAlpha() > 0)
            EXPECT_TRUE (sameColour (at, c.fill)) << c.highlighted << c.down;
    }
}

TEST (LumaroFrame, LogoAndPresetSelectorLayout)
{
    LogoSection logo;
    logo.setSize (60, 48);
    EXPECT_EQ (logo.getLogoButton()->getBounds(), juce::Rectangle<int> (8, 2, 44, 44));
    const auto* shadow = logo.getLogoButton()->getShadowImage().getPixelData();
    logo.getLogoButton()->setSize (44, 44);
    logo.resized();
    EXPECT_EQ (logo.getLogoButton()->getShadowImage().getPixelData(), shadow);

    PresetSelector selector;
    selector.setSize (200, 20);
    EXPECT_EQ (selector.getPrevButton()->getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (selector.getNextButton()->getBounds(), juce::Rectangle<int> (180, 0, 20, 20));
    EXPECT_EQ (selector.getTextComponent()->getBounds(), juce::Rectangle<int> (20, 0, 160, 20));
    EXPECT_FLOAT_EQ (selector.getTextComponent()->getTextSize(), 12.6f);
    selector.setText ("A", "B", "C");
    EXPECT_EQ (selector.getText(), "A  B  C");
    // Each arrow is pinned to the unit box, so drawn into its 20 x 20 button
    // the chevron keeps its place: 0.35 to 0.65 across, 0.3 to 0.7 down
    // (a 0.05 stroke on either side), in the middle of the button.
    for (OpenGlShapeButton* button : { selector.getPrevButton(), selector.getNextButton() })
    {
        PlainShapeComponent& shape = button->getGlComponent()->getShape();
        EXPECT_EQ (shape.getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f)) << button->getName();
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        {
            juce::Graphics g (image);
            shape.paintToImage (g);
        }
        int top = 20, bottom = -1, left = 20, right = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 127)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        EXPECT_NEAR (top, 6, 1) << button->getName();
        EXPECT_NEAR (bottom, 13, 1) << button->getName();
        EXPECT_NEAR (left, 7, 1) << button->getName();
        EXPECT_NEAR (right, 12, 1) << button->getName();
    }

    EditorRig rig;
    auto* preset = rig.frame().getHeader()->getPresetSelector();
    EXPECT_EQ (preset->getPresetSelector()->getText(), "Init Preset");
    preset->setModified (true);
    EXPECT_EQ (preset->getPresetSelector()->getText(), "*Init Preset");
    preset->setModified (true);
    EXPECT_EQ (preset->getPresetSelector()->getText(), "*Init Preset");
    preset->setModified (false);
    EXPECT_EQ (preset->getPresetSelector()->getText(), "Init Preset");
    // An empty library: the arrows do nothing.
    preset->nextClicked();
    preset->prevClicked();
    EXPECT_EQ (rig.plugin.getLibrary().currentPresetIndex, -1);
}

// The header's preset bar has no panel of its own: only the inner selector's
// rounded box is painted, and the gap beside it and the menu and save
// buttons lie on the header's body, with no outline round the bar.
TEST (LumaroFrame, ThePresetBarPaintsOnlyItsSelectorsBox)
{
    EditorRig rig;
    HeaderSection& header = *rig.frame().getHeader();
    SynthPresetSelector& bar = *header.getPresetSelector();
    const juce::Colour outline = juce::Colours::red, body = juce::Colours::blue, heading = juce::Colours::lime;
    bar.setColour (Skin::kBorder, outline);
    bar.setColour (Skin::kBody, body);
    bar.setColour (Skin::kBodyHeading, heading);
    const juce::Colour box = bar.getPresetSelector()->findColour (Skin::kPopupSelectorBackground, true);

    juce::Image image (juce::Image::ARGB, header.getWidth(), header.getHeight(), true);
    {
        juce::Graphics g (image);
        header.paintBackground (g);
    }
    const auto area = bar.getBounds();
    int foreign = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            foreign += c.getAlpha() > 0 && (sameColour (c, outline, 40) || sameColour (c, body, 40) || sameColour (c, heading, 40))
                           ? 1
                           : 0;
        }
    EXPECT_EQ (foreign, 0) << "pixels of the bar's own body, heading or outline";

    // What the header paints just right of the bar, where nothing of it lies.
    const auto inner = bar.getPresetSelector()->getBounds() + area.getPosition();
    const auto centre = inner.getCentre();
    const juce::Colour headerOwn = image.getPixelAt (area.getRight() + 3, centre.y);
    ASSERT_NE (headerOwn, image.getPixelAt (centre.x, centre.y));
    EXPECT_TRUE (sameColour (image.getPixelAt (centre.x, centre.y), box));
    const int save = bar.getSaveButton()->getX() + area.getX();
    ASSERT_GT (save - inner.getRight(), 1);
    const int gap = (inner.getRight() + save) / 2;
    EXPECT_EQ (image.getPixelAt (gap, centre.y), headerOwn) << "the gap before the save button";
    const auto menu = bar.getMenuButton()->getBounds().getCentre() + area.getPosition();
    EXPECT_EQ (image.getPixelAt (menu.x, menu.y), headerOwn) << "under the menu button";
    EXPECT_EQ (image.getPixelAt (area.getRight() - 1, centre.y), headerOwn) << "the bar's right edge";
}

TEST (LumaroFrame, ClearLibraryAnswers)
{
    EditorRig rig;
    auto& library = rig.plugin.getLibrary();
    auto fill = [&] {
        LumaroLibrary::Entry entry;
        entry.name = "Pad";
        entry.data = nlohmann::json::object();
        library.appendEntry (LumaroLibrary::kPresets, entry);
        library.currentPresetIndex = 0;
    };
    library.keepInPatch = false;
    fill();
    juce::Component::SafePointer<SynthPresetSelector> selector (rig.frame().getHeader()->getPresetSelector());
    handleClearLibraryResult (0, selector);
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
    handleClearLibraryResult (1, selector);
    EXPECT_TRUE (library.entries (LumaroLibrary::kPresets).empty());
    EXPECT_EQ (library.currentPresetIndex, -1);
    EXPECT_FALSE (library.keepInPatch);

    // The keep-in-patch choice stays as it was, on as well as off.
    library.keepInPatch = true;
    fill();
    handleClearLibraryResult (1, selector);
    EXPECT_TRUE (library.entries (LumaroLibrary::kPresets).empty());
    EXPECT_TRUE (library.keepInPatch);

    fill();
    rig.editor.reset();
    EXPECT_EQ (selector.getComponent(), nullptr);
    handleClearLibraryResult (1, selector);
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
}

TEST (LumaroFrame, TheLinkConnectsThroughTheFirstFreeSlotWithFreshValues)
{
    EditorRig rig;
    auto& synth = rig.plugin;
    // The slot had a power from earlier use; a new connection starts without one.
    synth.getControls().at ("modulation_1_power")->set (3.0f);
    rig.editor->connectModulation ("lfo_1", "filter_1_cutoff");
    auto* connection = synth.getConnection ("lfo_1", "filter_1_cutoff");
    ASSERT_NE (connection, nullptr);
    EXPECT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 0);
    EXPECT_EQ (synth.getControls().at ("modulation_1_power")->getValue()[0], 0.0f);
    EXPECT_EQ (synth.getNumActiveConnections(), 1);
    // Connecting the same pair again claims nothing new.
    rig.editor->connectModulation ("lfo_1", "filter_1_cutoff");
    EXPECT_EQ (synth.getNumActiveConnections(), 1);
    rig.editor->disconnectModulation ("lfo_1", "filter_1_cutoff");
    EXPECT_EQ (synth.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    EXPECT_EQ (synth.getNumActiveConnections(), 0);
}

// The header's output display: a click on it swaps the oscilloscope and the
// spectrum, stores the choice in the synth's "view_spectrogram" control, and
// the stored value brings the choice back. A temporary title hides the tabs
// behind an exit button; only the exit tells the listeners.
TEST (LumaroFrame, TheOutputDisplayAndTheTemporaryTitle)
{
    EditorRig rig;
    auto& header = *rig.frame().getHeader();
    auto child = [&header] (const juce::String& name) -> juce::Button* {
        for (auto* c : header.getChildren())
            if (c->getName() == name)
                if (auto* b = dynamic_cast<juce::Button*> (c))
                    return b;
        return nullptr;
    };
    juce::Button* view = child ("view_spectrogram");
    juce::Button* exit = child ("Exit");
    ASSERT_NE (view, nullptr);
    ASSERT_NE (exit, nullptr);
    auto* scope = header.getOscilloscope();
    auto* spectrum = header.getSpectrogram();
    EXPECT_EQ (view->getBounds(), scope->getBounds());
    EXPECT_EQ (spectrum->getBounds(), scope->getBounds());
    EXPECT_TRUE (scope->isVisible());
    EXPECT_FALSE (spectrum->isVisible());

    const auto stored = [&rig] { return rig.plugin.getControls().at ("view_spectrogram")->getValue()[0]; };
    for (const bool spectral : { true, false })
    {
        view->setToggleState (spectral, juce::dontSendNotification);
        header.buttonClicked (view);
        EXPECT_EQ (spectrum->isVisible(), spectral);
        EXPECT_EQ (scope->isVisible(), ! spectral);
        EXPECT_EQ (stored(), spectral ? 1.0f : 0.0f);
    }
    rig.plugin.getControls().at ("view_spectrogram")->set (1.0f);
    header.setAllValues (rig.plugin.getControls());
    EXPECT_TRUE (view->getToggleState());
    EXPECT_TRUE (spectrum->isVisible());
    EXPECT_FALSE (scope->isVisible());

    struct Heard : HeaderSection::Listener
    {
        void tabSelected (int) override {}
        void clearTemporaryTab (int tab) override { cleared.push_back (tab); }
        std::vector<int> cleared;
    } heard;
    header.addListener (&heard);
    EXPECT_FALSE (exit->isVisible());
    header.setTemporaryTab ("WAVETABLE");
    EXPECT_TRUE (exit->isVisible());
    EXPECT_FALSE (header.getTabSelector()->isVisible());
    header.setTemporaryTab ({});
    EXPECT_FALSE (exit->isVisible());
    EXPECT_TRUE (header.getTabSelector()->isVisible());
    EXPECT_TRUE (heard.cleared.empty()) << "an empty title tells no one";
    header.setTemporaryTab ("WAVETABLE");
    header.getTabSelector()->setValue (2.0, juce::dontSendNotification);
    header.buttonClicked (exit);
    EXPECT_EQ (heard.cleared, std::vector<int> { 2 });
    EXPECT_FALSE (exit->isVisible());
    EXPECT_TRUE (header.getTabSelector()->isVisible());
}

// The editor hands the synth's buffers to the frame, and the frame to both
// output displays: the header's and the advanced page's analysis panel.
TEST (LumaroFrame, BothOutputDisplaysReadTheBuffersTheFrameHandsThem)
{
    EditorRig rig;
    auto& frame = rig.frame();
    auto& header = *frame.getHeader();
    auto& panel = frame.getMasterControls()->getOutputDisplays();
    auto sources = [&] {
        return std::vector<const SynthBase*> { header.getOscilloscope()->getOscilloscopeMemory(),
                                               header.getSpectrogram()->getAudioMemory(),
                                               panel.getOscilloscope().getOscilloscopeMemory(),
                                               panel.getSpectrogram().getAudioMemory() };
    };
    const SynthBase* synth = &rig.plugin;
    EXPECT_EQ (sources(), std::vector<const SynthBase*> (4, synth));
    frame.setOscilloscopeMemory (nullptr);
    frame.setAudioMemory (nullptr);
    // A layout pass takes nothing from elsewhere.
    frame.getMasterControls()->setVisible (true);
    panel.setSize (panel.getWidth() + 10, panel.getHeight());
    EXPECT_EQ (sources(), std::vector<const SynthBase*> (4, nullptr));
    frame.setOscilloscopeMemory (synth);
    EXPECT_EQ (sources(), (std::vector<const SynthBase*> { synth, nullptr, synth, nullptr }));
    frame.setAudioMemory (synth);
    EXPECT_EQ (sources(), std::vector<const SynthBase*> (4, synth));
}

// Told of a save, the header shows the synth's preset name again, without
// the modified mark; the header's spectrum draws no frequency grid on its
// background.
TEST (LumaroFrame, TheHeaderFollowsASaveAndDrawsItsSpectrumWithoutAGrid)
{
    EditorRig rig;
    auto& header = *rig.frame().getHeader();
    PresetSelector& shown = *header.getPresetSelector()->getPresetSelector();
    rig.frame().markPresetModified();
    EXPECT_EQ (shown.getText(), "*Init Preset");
    rig.plugin.setPresetName ("Glass Pad");
    header.fileSaved (juce::File ("/nonexistent/Glass Pad.rozoz"));
    EXPECT_EQ (shown.getText(), "Glass Pad");
    rig.frame().markPresetModified();
    EXPECT_EQ (shown.getText(), "*Glass Pad");
    rig.frame().markPresetUnmodified();
    EXPECT_EQ (shown.getText(), "Glass Pad");

    // Its background is one flat colour; a spectrum with the grid on draws lines.
    auto coloursOf = [] (Spectrogram& spectrum) {
        juce::Image image (juce::Image::ARGB, spectrum.getWidth(), spectrum.getHeight(), true);
        juce::Graphics g (image);
        spectrum.paintBackground (g);
        return distinctColours (image, image.getBounds());
    };
    Spectrogram& own = *header.getSpectrogram();
    own.setVisible (true);
    ASSERT_GT (own.getWidth(), 20);
    EXPECT_EQ (coloursOf (own), 1);
    auto gridded = Spectrogram::create();
    header.addAndMakeVisible (gridded.get());
    gridded->setBounds (own.getBounds());
    EXPECT_GT (coloursOf (*gridded), 1);
    header.removeChildComponent (gridded.get());
}

TEST (LumaroFrame, FileChoicesReachOnlyALiveRequester)
{
    const juce::File chosen ("/tmp/lumaro-choice.rozoz");
    int calls = 0;
    juce::File got;
    auto callback = [&] (const juce::File& f) {
        got = f;
        ++calls;
    };
    auto requester = std::make_unique<juce::Component>();
    juce::Component::SafePointer<juce::Component> safe (requester.get());
    completeFileChoice ({}, true, safe, callback); // cancelled
    EXPECT_EQ (calls, 0);
    completeFileChoice ({ chosen }, true, safe, callback);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (got, chosen);
    requester.reset();
    completeFileChoice ({ chosen }, true, safe, callback); // the requester went
    EXPECT_EQ (calls, 1);
    completeFileChoice ({ chosen }, false, safe, callback); // none was given
    EXPECT_EQ (calls, 2);
}

// The card runs the processor on its audio thread, trying the callback
// lock for each block; the editor opens and closes meanwhile.
TEST (LumaroEditor, OpensAndClosesFiftyTimesWhileNotesPlay)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, missed { 0 }, badSamples { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        int counter = 0;
        while (running.load())
        {
            midi.clear();
            if (counter % 64 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (counter / 64) % 24, (juce::uint8) 100), 0);
            if (counter % 64 == 40)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (counter / 64) % 24), 3);
            auto& lock = plugin.getCallbackLock();
            if (lock.tryEnter())
            {
                if (plugin.isSuspended())
                    missed.fetch_add (1);
                else
                    plugin.processBlock (buffer, midi);
                lock.exit();
            }
            else
                missed.fetch_add (1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        badSamples.fetch_add (1);
            ++counter;
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        EXPECT_NO_THROW (editor.reset (plugin.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        auto* ours = dynamic_cast<SynthEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        if (round % 10 == 0)
        {
            editor->setSize (700, 410);
            EXPECT_NO_THROW (editor->createComponentSnapshot (editor->getLocalBounds()));
        }
        ours->getFullInterface()->timerCallback();
        // Notes play while this editor is open.
        const int seen = blocks.load();
        EXPECT_TRUE (brimvale::test::waitUntil ([&] { return blocks.load() > seen; })) << "the audio thread stopped";
        editor.reset();
        EXPECT_EQ (plugin.getActiveEditor(), nullptr);
    }
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (missed.load(), 0);
    EXPECT_EQ (badSamples.load(), 0);
}

TEST (LumaroEditor, APresetLoadedOnAnotherThreadReachesTheOpenEditorOnTheMessageThread)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor");
    brimvale::test::TemporaryFolder temp;
    const juce::File preset = temp.folder.getChildFile ("Loud.rozoz");
    {
        SynthPlugin source;
        source.valueChanged ("volume", 3000.0f);
        const std::string text = dumpCompact (source.saveToJson());
        preset.replaceWithData (text.data(), text.size());
    }
    EditorRig rig;
    ASSERT_NE (rig.editor, nullptr);
    std::function<SynthSlider* (juce::Component&)> findVolume = [&] (juce::Component& c) -> SynthSlider* {
        if (auto* s = dynamic_cast<SynthSlider*> (&c); s != nullptr && s->getName() == "volume")
            return s;
        for (auto* child : c.getChildren())
            if (auto* found = findVolume (*child))
                return found;
        return nullptr;
    };
    SynthSlider* volume = findVolume (rig.frame());
    ASSERT_NE (volume, nullptr);
    drainMessages();
    const double before = volume->getValue();
    ASSERT_NE (before, 3000.0);

    bool loaded = false;
    std::string error;
    std::thread loader ([&] { loaded = rig.plugin.loadPresetFileThroughLibrary (preset, error); });
    loader.join();
    ASSERT_TRUE (loaded) << error;
    EXPECT_EQ (rig.plugin.getControls().at ("volume")->getValue()[0], 3000.0f);
    // The loading thread never touched the editor; the message thread does.
    EXPECT_EQ (volume->getValue(), before);
    ASSERT_TRUE (brimvale::test::runMessagesUntil ([&] { return volume->getValue() == 3000.0; }));
}
