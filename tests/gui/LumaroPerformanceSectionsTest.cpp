// Lumaro's panels that set how notes are played, as the user meets them:
// the pitch and mod wheels (their layout, drag speed, spring-back, the
// channel values they feed and their ribs), the master volume's ticks and
// marker, and the column of macros over the wheels' modulation sources.

#include "GuiTestSupport.h"
#include "engine/ReadableColour.h"
#include "LumaroEditorRig.h"
#include "LumaroPanelBench.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/sections/PerformanceSections.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;
using brimvale::test::PanelBench;
using brimvale::test::PanelSize;

namespace
{
using EditorRig = brimvale::test::LumaroEditorRig;

juce::MouseEvent press (juce::Component& c, juce::Point<float> p, juce::Point<float> down, bool dragged = false)
{
    return mouseEvent (c, p, down, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                       juce::MouseInputSource::defaultPressure, dragged);
}

// A drag of the wheel from its centre by `dy` pixels (upwards negative).
void dragWheel (ControlWheel& wheel, float dy, bool release)
{
    const juce::Point<float> from (wheel.getWidth() / 2.0f, wheel.getHeight() / 2.0f);
    wheel.mouseDown (press (wheel, from, from));
    wheel.mouseDrag (press (wheel, from.translated (0.0f, dy), from, true));
    if (release)
        wheel.mouseUp (press (wheel, from.translated (0.0f, dy), from, true));
}

float colourDistance (juce::Colour a, juce::Colour b)
{
    return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                    + std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

TEST (LumaroBendSection, TheWheelsShareTheWidthEquallyAndDragAtHalfSpeed)
{
    struct Case
    {
        int width;
        int pitchLeft, pitchRight, modLeft, modRight;
    };
    for (const Case& c : { Case { 100, 16, 42, 58, 84 }, Case { 101, 15, 43, 58, 86 } })
    {
        PanelBench<BendSection> bench (PanelSize { c.width, 120 }, "BEND");
        BendSection& bend = bench.panel;
        const int m = (int) bend.findValue (Skin::kWidgetMargin);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (bend.getPitchWheel()->getX(), c.pitchLeft);
        EXPECT_EQ (bend.getPitchWheel()->getRight(), c.pitchRight);
        EXPECT_EQ (bend.getModWheel()->getX(), c.modLeft);
        EXPECT_EQ (bend.getModWheel()->getRight(), c.modRight);
        EXPECT_EQ (bend.getPitchWheel()->getWidth(), bend.getModWheel()->getWidth());
        EXPECT_EQ (bend.getPitchWheel()->getY(), m);
        EXPECT_EQ (bend.getModWheel()->getHeight(), 120 - 2 * m);
    }

    // A drag over twice the wheel's height sweeps the whole range: a
    // quarter of it for half the height.
    PanelBench<BendSection> bench (PanelSize { 100, 200 }, "BEND");
    ModWheel& mod = *bench.panel.getModWheel();
    mod.setValue (mod.getMinimum(), juce::sendNotificationSync);
    dragWheel (mod, -0.5f * (float) mod.getHeight(), true);
    EXPECT_NEAR (mod.getValue(), mod.getMinimum() + 0.25 * (mod.getMaximum() - mod.getMinimum()), 0.01);
}

TEST (LumaroBendSection, ThePitchWheelSpringsBackAndBothWheelsSetEveryChannel)
{
    PanelBench<BendSection> bench (PanelSize { 100, 200 }, "BEND");
    rozoz::VoiceHandler& voices = bench.plugin.getEngine().getVoiceHandler();
    auto control = [&] (const char* name) { return bench.plugin.getControls().at (name)->getValue()[0]; };

    // While held the pitch wheel bends every channel; released it returns
    // to the centre, in the control and in every channel.
    PitchWheel& pitch = *bench.panel.getPitchWheel();
    dragWheel (pitch, -0.25f * (float) pitch.getHeight(), false);
    drainMessages();
    const float held = (float) pitch.getValue();
    ASSERT_GT (held, 0.2f);
    EXPECT_FLOAT_EQ (control ("pitch_wheel"), held);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_FLOAT_EQ (voices.getPitchWheel (channel), held) << channel;
    const juce::Point<float> centre (pitch.getWidth() / 2.0f, pitch.getHeight() / 2.0f);
    pitch.mouseUp (press (pitch, centre, centre, true));
    drainMessages();
    EXPECT_EQ (pitch.getValue(), 0.0);
    EXPECT_EQ (control ("pitch_wheel"), 0.0f);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ (voices.getPitchWheel (channel), 0.0f) << channel;

    // The mod wheel stays where it is let go.
    ModWheel& mod = *bench.panel.getModWheel();
    dragWheel (mod, -0.5f * (float) mod.getHeight(), true);
    drainMessages();
    const float kept = (float) mod.getValue();
    ASSERT_GT (kept, 0.2f);
    EXPECT_FLOAT_EQ (control ("mod_wheel"), kept);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_FLOAT_EQ (voices.getModWheel (channel), kept) << channel;
}

TEST (LumaroBendSection, TheCentreRidgeRollsWithTheValue)
{
    PanelBench<BendSection> bench (PanelSize { 100, 240 }, "BEND");
    ModWheel& wheel = *bench.panel.getModWheel();
    // The skin's centre colour, at the lightness that reads at 3:1 on the
    // wheel's face laid on the section's body.
    const juce::Colour centreRidge = brimvale::readableOn (
        wheel.findColour (Skin::kWidgetPrimary1, true),
        wheel.findColour (Skin::kBody, true).overlaidWith (wheel.findColour (Skin::kWidgetSecondary1, true)));
    // The row of the face where the wheel is nearest the centre ridge's colour.
    auto ridgeRow = [&] (double proportion) {
        wheel.setValue (wheel.proportionOfLengthToValue (proportion), juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, wheel.getWidth(), wheel.getHeight(), true);
        {
            juce::Graphics g (image);
            wheel.paint (g);
        }
        int best = 0;
        float nearest = 1.0e9f;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const float d = colourDistance (image.getPixelAt (image.getWidth() / 2, y), centreRidge);
            if (d < nearest)
            {
                nearest = d;
                best = y;
            }
        }
        return best;
    };
    const int h = wheel.getHeight();
    EXPECT_NEAR (ridgeRow (0.5), h / 2, h / 10);
    EXPECT_LT (ridgeRow (1.0), h / 3) << "at the maximum near the top";
    EXPECT_GT (ridgeRow (0.0), 2 * h / 3) << "at the minimum near the bottom";
}

TEST (LumaroVolumeSection, TheMarkerSitsUnderTheMetersAndTheTicksMarkTheDecibels)
{
    // H = 64: b = 8 and a = 24; the meters at y 24 and 33, the marker's
    // tip at 18 and its base at 28 in the slider, which starts at 24.
    PanelBench<VolumeSection> bench (PanelSize { 300, 64 }, "VOLUME");
    VolumeSection& volume = bench.panel;
    EXPECT_EQ (volume.getMeter (true)->getBounds(), juce::Rectangle<int> (0, 24, 300, 8));
    EXPECT_EQ (volume.getMeter (false)->getBounds(), juce::Rectangle<int> (0, 33, 300, 8));
    EXPECT_EQ (volume.getVolumeSlider()->getBounds(), juce::Rectangle<int> (0, 24, 300, 48));
    EXPECT_EQ (volume.getVolumeSlider()->getPointerTop(), 18);
    EXPECT_EQ (volume.getVolumeSlider()->getPointerBottom(), 28);
    EXPECT_EQ (volume.getVolumeSlider()->getY() + volume.getVolumeSlider()->getPointerTop(),
               volume.getMeter (false)->getBottom() + 1)
        << "one pixel below the right meter";

    // Thirteen one-pixel ticks from -66 to +6 dB at (dB + 80)^2 / 7399.4404
    // of the width, under the meters.
    juce::Image image (juce::Image::ARGB, 300, 64, true);
    {
        juce::Graphics g (image);
        volume.paintBackground (g);
    }
    const int y = (int) (volume.findValue (Skin::kPadding) + 41.0f);
    int ticks = 0;
    for (int db = -66; db <= 6; db += 6)
    {
        const int x = (int) (300.0f * (float) ((db + 80) * (db + 80)) / 7399.4404f);
        EXPECT_GT (image.getPixelAt (x, y).getAlpha(), 0) << db;
        EXPECT_EQ (image.getPixelAt (x + 1, y).getAlpha(), 0) << db << ": one pixel wide";
        ++ticks;
    }
    EXPECT_EQ (ticks, 13);
    EXPECT_EQ ((int) (300.0f * 7396.0f / 7399.4404f), 299) << "the +6 dB tick is at the right edge";
    int drawn = 0;
    for (int x = 0; x < 300; ++x)
        drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (drawn, 13);
}

TEST (LumaroExtraModSection, TheWheelsSourcesSitUnderTheMacrosAndDragOutToAControl)
{
    EditorRig rig;
    FullInterface& frame = rig.frame();
    ExtraModSection& extra = *frame.getExtraModSection();
    EXPECT_EQ (extra.getName(), "extra_mod_section");
    ModulationTabSelector* other = extra.getOtherSources();
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getName(), "OTHER");
    ASSERT_EQ (other->getNumButtons(), 2);
    EXPECT_EQ (other->getButton (0)->getName(), "pitch_wheel");
    EXPECT_EQ (other->getButton (1)->getName(), "mod_wheel");
    EXPECT_EQ (other->getButton (0)->getDisplayText(), "PITCH WHL");
    EXPECT_EQ (other->getButton (1)->getDisplayText(), "MOD WHL");

    // The four macro bands of 2k - m each with padding between, then the
    // sources to the bottom, stacked one above the other.
    const int p = (int) extra.findValue (Skin::kPadding), k = (int) extra.findValue (Skin::kKnobSectionHeight);
    const int m = (int) extra.findValue (Skin::kWidgetMargin);
    const int g = 4 * (2 * k - m) + 3 * p;
    EXPECT_EQ (extra.getMacros()->getBounds(), juce::Rectangle<int> (0, 0, extra.getWidth(), g));
    EXPECT_EQ (other->getBounds(), juce::Rectangle<int> (0, g + p, extra.getWidth(), extra.getHeight() - g - p));
    ASSERT_GT (other->getHeight(), 0);
    EXPECT_TRUE (other->getButton (0)->isVisible());
    EXPECT_TRUE (other->getButton (1)->isVisible());
    EXPECT_GE (other->getButton (1)->getY(), other->getButton (0)->getBottom());
    EXPECT_EQ (other->getButton (0)->getWidth(), other->getWidth());

    // Both are sources of the frame's modulation overlay: dragging the
    // mod wheel's onto a knob connects the wheel to that control.
    ModulationManager& manager = *frame.getModulationManager();
    SynthSlider* level = frame.getSynthesisInterface()->getOscillatorSection (0)->getSlider ("_level");
    ASSERT_NE (level, nullptr);
    ModulationButton* wheel = other->getButton (1);
    auto at = [&] (juce::Component& c) {
        const auto p2 = manager.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        return mouseEvent (manager, p2, p2);
    };
    manager.sourcePressed (wheel);
    manager.dragOutStarted (wheel, at (*wheel));
    manager.dragOutMoved (at (*level));
    manager.dragOutEnded();
    EXPECT_NE (rig.plugin.getConnection ("mod_wheel", "osc_1_level"), nullptr);
    EXPECT_EQ (rig.plugin.getConnection ("pitch_wheel", "osc_1_level"), nullptr);
}

TEST (LumaroExtraModSection, TheColumnsTabShadowLiesAroundTheSourcesOnly)
{
    EditorRig rig;
    FullInterface& frame = rig.frame();
    frame.redoBackground();
    const juce::Image& background = frame.getBackgroundImage();
    ASSERT_TRUE (background.isValid());
    ASSERT_EQ (frame.getBackgroundScale(), 1.0f);
    ExtraModSection& extra = *frame.getExtraModSection();
    const auto sources = extra.getOtherSources()->getBounds();
    const juce::Colour plain = frame.findColour (Skin::kBackground, true);
    ASSERT_GT (frame.findColour (Skin::kShadow, true).getAlpha(), 0);
    // In the frame: shaded one pixel out from the sources' left edge.
    const auto inFrame = frame.getLocalArea (&extra, sources);
    EXPECT_GT (colourDistance (background.getPixelAt (inFrame.getX() - 1, inFrame.getCentreY()), plain), 2.0f);

    // The column's own shadow (its macros cast theirs each): around the
    // sources' box, nothing beside the macros.
    juce::Image own (juce::Image::ARGB, extra.getWidth() + 20, extra.getHeight() + 20, true);
    {
        juce::Graphics g (own);
        g.setOrigin (10, 10);
        extra.paintTabShadow (g);
    }
    const int macroMiddle = 10 + extra.getMacros()->getBounds().getCentreY();
    EXPECT_GT (own.getPixelAt (10 + sources.getX() - 1, 10 + sources.getCentreY()).getAlpha(), 0);
    EXPECT_GT (own.getPixelAt (10 + sources.getRight(), 10 + sources.getCentreY()).getAlpha(), 0);
    EXPECT_EQ (own.getPixelAt (10 - 1, macroMiddle).getAlpha(), 0);
    EXPECT_EQ (own.getPixelAt (10 + extra.getWidth(), macroMiddle).getAlpha(), 0);
    EXPECT_EQ (own.getPixelAt (10 + sources.getCentreX(), 10 + sources.getY() - 3).getAlpha(), 0)
        << "two pixels wide at a size ratio of 1";
}

// The stereo mode button opens a list of the two modes, none ticked, at the
// button's lower left corner; the choice shows its name and sets
// "stereo_mode".
TEST (LumaroVoiceSection, TheStereoModeButtonListsBothModesUnderItself)
{
    std::vector<FullInterface::PopupChoiceRequest> menus;
    FullInterface::setPopupChoiceHook ([&menus] (FullInterface::PopupChoiceRequest r) { menus.push_back (std::move (r)); });
    {
        EditorRig rig;
        VoiceSection* voice = rig.frame().getVoiceSection();
        ASSERT_NE (voice, nullptr);
        juce::ShapeButton& button = voice->getStereoModeButton();
        ASSERT_FALSE (button.getBounds().isEmpty());
        voice->buttonClicked (&button);
        ASSERT_EQ (menus.size(), 1u);
        const PopupItems& items = menus[0].items;
        ASSERT_EQ (items.size(), 2);
        const std::pair<int, const char*> expected[] = { { 0, "SPREAD" }, { 1, "ROTATE" } };
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (items.items[(size_t) i].id, expected[i].first);
            EXPECT_EQ (items.items[(size_t) i].name, expected[i].second);
            EXPECT_FALSE (items.items[(size_t) i].selected);
        }
        EXPECT_EQ (menus[0].position, juce::Point<int> (button.getX(), button.getBottom()));
        menus[0].choose (1);
        EXPECT_EQ (voice->getStereoModeText().getText(), "ROTATE");
        EXPECT_FLOAT_EQ (rig.plugin.getControls().at ("stereo_mode")->getValue()[0], 1.0f);
        menus[0].choose (0);
        EXPECT_EQ (voice->getStereoModeText().getText(), "SPREAD");
        EXPECT_FLOAT_EQ (rig.plugin.getControls().at ("stereo_mode")->getValue()[0], 0.0f);
    }
    FullInterface::setPopupChoiceHook (nullptr);
}
