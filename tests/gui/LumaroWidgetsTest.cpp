// Lumaro's controls as the user meets them: the parameter slider's value
// texts, typed entry, drags and gestures, its right-click menu, and the
// look-and-feels that draw text and curve knobs.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/sections/Overlay.h"
#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/widgets/IncrementerButtons.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Meters.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"
#include "hosted/lumaro/interface/widgets/PopupList.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/TransposeQuantize.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/Tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;

namespace
{
// The editor's part that matters to a control: the link to a synth, the
// skin's colours and one section holding the control.
struct Bench : brimvale::test::LumaroTestHost
{
    Bench() : LumaroTestHost (400, 300), section ("controls")
    {
        addAndMakeVisible (section);
        section.setBounds (getLocalBounds());
        section.setSkinValues (skin, true);
    }

    SynthSlider& add (const juce::String& name, juce::Rectangle<int> bounds = { 20, 20, 60, 60 })
    {
        sliders.push_back (SynthSlider::create (name));
        SynthSlider& slider = *sliders.back();
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        section.addSlider (&slider);
        slider.setBounds (bounds);
        return slider;
    }
    float control (const std::string& name) { return plugin.getControls().at (name)->getValue()[0]; }

    SynthSection section;
    std::vector<std::unique_ptr<SynthSlider>> sliders;
};

struct Gestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};

juce::ModifierKeys mods (int flags) { return juce::ModifierKeys (flags); }
} // namespace

TEST (LumaroSlider, ShowsValuesAsTheUserReadsThem)
{
    Bench bench;
    SynthSlider& plain = bench.add ("plain_control");
    struct Case
    {
        float shown;
        int decimals;
        const char* text;
    };
    for (const Case& c : { Case { 0.5f, 5, "0.500" }, Case { 123.456f, 5, "123.4" }, Case { 1234.5f, 5, "1234" },
                           Case { -2.25f, 5, "-2.250" }, Case { 2.0f, 5, "2.000" }, Case { 2.0f, 0, "2" },
                           Case { 2.6f, 0, "3" }, Case { 2.5f, 0, "3" }, Case { -0.3f, 0, "-0" },
                           Case { -2.5f, 0, "-3" } })
    {
        plain.setMaxDecimalPlaces (c.decimals);
        EXPECT_EQ (plain.formatValue (c.shown), c.text) << c.shown;
    }

    // A cutoff knob shows its note number, or hertz while the hertz display
    // of the editor is on.
    ASSERT_TRUE (Parameters::isParameter ("filter_1_cutoff"));
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    cutoff.setFrequencyDisplayDetails();
    cutoff.setValue (69.0, juce::dontSendNotification);
    const juce::String notes = cutoff.getTextFromValue (69.0);
    EXPECT_EQ (notes, cutoff.formatValue ((float) cutoff.getAdjustedValue (69.0)));
    EXPECT_FALSE (notes.endsWith ("Hz"));
    bench.section.setSkinValue (Skin::kFrequencyDisplay, 1.0f);
    EXPECT_EQ (cutoff.getTextFromValue (69.0), "440.0 Hz");
    EXPECT_NEAR (cutoff.getValueFromText ("440 Hz"), 69.0, 1e-3);
    bench.section.setSkinValue (Skin::kFrequencyDisplay, 0.0f);

    // An indexed control with names shows them, clamped to the table.
    SynthSlider& order = bench.add ("distortion_filter_order");
    ASSERT_NE (order.getStringLookup(), nullptr);
    const auto& names = Parameters::getDetails ("distortion_filter_order").optionNames;
    EXPECT_EQ (order.getTextFromValue (1.0), names.names[1]);
    EXPECT_EQ (order.getTextFromValue (99.0), names.names[names.count - 1]);
    EXPECT_EQ (order.getTextFromValue (-3.0), names.names[0]);
}

TEST (LumaroSlider, TypedTextReadsBackAndBadTextChangesNothingOrClamps)
{
    Bench bench;
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    cutoff.setFrequencyDisplayDetails();
    bench.section.setSkinValue (Skin::kFrequencyDisplay, 1.0f);
    cutoff.setValue (60.0, juce::dontSendNotification);
    const double lo = cutoff.getMinimum(), hi = cutoff.getMaximum();

    struct Case
    {
        juce::String text;
        double expected;
    };
    // A text is read for its leading number, 0 when it has none; 0 Hz lies
    // below every note, so it gives the lowest one.
    const std::vector<Case> cases = {
        { "nan", lo },                        // no leading number: 0 Hz
        { "inf", lo },                        //
        { "0", lo },                          //
        { juce::String::repeatedString ("x", 300), lo },
        { "-5", 60.0 },                       // no note has a negative frequency
        { juce::String::repeatedString ("9", 300), hi }, // a huge number clamps
        { "50%", lo + (hi - lo) * 0.5 },      // a share of the range for a control not in percent
        { "nan%", 60.0 },                     // a share that is no number
        { "1e999%", hi },                     // an endless share clamps
    };
    for (const Case& c : cases)
    {
        const double v = cutoff.getValueFromText (c.text);
        ASSERT_TRUE (std::isfinite (v)) << c.text;
        cutoff.setValue (v, juce::dontSendNotification);
        EXPECT_NEAR (cutoff.getValue(), c.expected, 1e-6) << c.text.substring (0, 12);
        cutoff.setValue (60.0, juce::dontSendNotification);
    }

    // Names are matched in lower case without spaces; the percent sign of a
    // percent control is read through its display.
    SynthSlider& order = bench.add ("distortion_filter_order");
    const auto& names = Parameters::getDetails ("distortion_filter_order").optionNames;
    EXPECT_EQ (order.getValueFromText (juce::String (names.names[2]).toUpperCase()), 2.0);
    SynthSlider& resonance = bench.add ("distortion_filter_resonance");
    EXPECT_NEAR (resonance.getValueFromText ("50%"), 0.5, 1e-6);
    EXPECT_NEAR (resonance.getValueFromText ("25"), 0.25, 1e-6);
}

TEST (LumaroSlider, ADragSweepsTheRangeAsOneGestureAndWritesTheControl)
{
    Bench bench;
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    auto* bridge = bench.plugin.getBridge ("filter_1_cutoff");
    ASSERT_NE (bridge, nullptr);
    Gestures gestures;
    bridge->addListener (&gestures);
    cutoff.setValue (cutoff.getMinimum(), juce::sendNotificationSync);
    const double lo = cutoff.getMinimum(), hi = cutoff.getMaximum();

    // Right and alt clicks neither drag nor open a gesture.
    const juce::Point<float> at (30.0f, 30.0f);
    cutoff.mouseDown (mouseEvent (cutoff, at, at, mods (juce::ModifierKeys::rightButtonModifier)));
    cutoff.mouseUp (mouseEvent (cutoff, at, at, mods (juce::ModifierKeys::rightButtonModifier)));
    cutoff.mouseDown (mouseEvent (cutoff, at, at, mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    EXPECT_TRUE (cutoff.getTextEditor().isVisible());
    cutoff.mouseUp (mouseEvent (cutoff, at, at, mods (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (gestures.begins + gestures.ends, 0);
    cutoff.textEntryDone();

    // Up by half the drag extent reaches the middle, by all of it the top.
    cutoff.mouseDown (mouseEvent (cutoff, at, at));
    cutoff.mouseDrag (mouseEvent (cutoff, at.translated (0, -100), at, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    EXPECT_NEAR (cutoff.getValue(), lo + (hi - lo) / 2.0, (hi - lo) * 0.01);
    cutoff.mouseDrag (mouseEvent (cutoff, at.translated (0, -200), at, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    cutoff.mouseUp (mouseEvent (cutoff, at.translated (0, -200), at));
    EXPECT_DOUBLE_EQ (cutoff.getValue(), hi);
    EXPECT_FLOAT_EQ (bench.control ("filter_1_cutoff"), (float) hi);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // A control-drag moves ten times more finely.
    cutoff.setValue (lo, juce::sendNotificationSync);
    const auto fine = mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    cutoff.mouseDown (mouseEvent (cutoff, at, at, fine));
    cutoff.mouseDrag (mouseEvent (cutoff, at.translated (0, -200), at, fine, 1.0f, true));
    cutoff.mouseUp (mouseEvent (cutoff, at.translated (0, -200), at, fine));
    EXPECT_NEAR (cutoff.getValue(), lo + (hi - lo) * 0.1, (hi - lo) * 0.01);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);

    // A gesture opened by a plain press closes even when alt is held at release.
    cutoff.mouseDown (mouseEvent (cutoff, at, at));
    cutoff.mouseUp (mouseEvent (cutoff, at, at, mods (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (gestures.begins, gestures.ends);
    bridge->removeListener (&gestures);
}

TEST (LumaroSlider, ShiftDragsStepByTheShiftAmountAndWheelStepsIndexedValues)
{
    Bench bench;
    SynthSlider& transpose = bench.add ("voice_transpose");
    transpose.setShiftIndexAmount (12);
    transpose.setValue (5.0, juce::sendNotificationSync);
    const juce::Point<float> at (30.0f, 30.0f);
    const auto shift = mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    transpose.mouseDown (mouseEvent (transpose, at, at, shift));
    transpose.mouseDrag (mouseEvent (transpose, at.translated (0, -30), at, shift, 1.0f, true));
    EXPECT_EQ (std::fmod (transpose.getValue() - 5.0, 12.0), 0.0);
    EXPECT_DOUBLE_EQ (transpose.getInterval(), 12.0);
    EXPECT_GT (transpose.getValue(), 5.0);
    transpose.mouseUp (mouseEvent (transpose, at.translated (0, -30), at, shift));
    EXPECT_DOUBLE_EQ (transpose.getMinimum(), -48.0);
    EXPECT_DOUBLE_EQ (transpose.getMaximum(), 48.0);
    EXPECT_DOUBLE_EQ (transpose.getInterval(), 1.0);

    // The wheel steps an indexed control by one, or by the shift amount
    // with shift held; any wheel not turned up (a sideways one too) steps
    // it down.
    transpose.setValue (0.0, juce::sendNotificationSync);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    transpose.mouseWheelMove (mouseEvent (transpose, at, at), wheel);
    EXPECT_DOUBLE_EQ (transpose.getValue(), 1.0);
    transpose.mouseWheelMove (mouseEvent (transpose, at, at, shift), wheel);
    EXPECT_DOUBLE_EQ (transpose.getValue(), 13.0);
    wheel.deltaY = -1.0f;
    transpose.mouseWheelMove (mouseEvent (transpose, at, at), wheel);
    EXPECT_DOUBLE_EQ (transpose.getValue(), 12.0);
    wheel.deltaY = 0.0f;
    wheel.deltaX = 1.0f;
    transpose.mouseWheelMove (mouseEvent (transpose, at, at), wheel);
    EXPECT_DOUBLE_EQ (transpose.getValue(), 11.0);
    drainMessages();
    EXPECT_FLOAT_EQ (bench.control ("voice_transpose"), 11.0f);

    // Snapping holds near its value on a plain drag only.
    SynthSlider& mix = bench.add ("delay_dry_wet", { 100, 20, 60, 60 });
    mix.snapToValue (true, 0.5f);
    EXPECT_FLOAT_EQ ((float) mix.snapValue (0.53, juce::Slider::absoluteDrag), 0.5f);
    EXPECT_FLOAT_EQ ((float) mix.snapValue (0.6, juce::Slider::absoluteDrag), 0.6f);
    EXPECT_FLOAT_EQ ((float) mix.snapValue (0.53, juce::Slider::velocityDrag), 0.53f);
}

TEST (LumaroSlider, RightClickMenuResetsLearnsEntersAndDisconnects)
{
    Bench bench;
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    auto ids = [] (const PopupItems& items) {
        std::vector<int> out;
        for (const auto& item : items.items)
            out.push_back (item.id);
        return out;
    };
    using V = std::vector<int>;
    EXPECT_EQ (ids (cutoff.createPopupMenu()), (V { 3, 1, 4 }));

    cutoff.setValue (cutoff.getMaximum(), juce::sendNotificationSync);
    cutoff.handlePopupResult (SynthSlider::kDefaultValue);
    drainMessages();
    const float defaultValue = Parameters::getDetails ("filter_1_cutoff").defaultValue;
    EXPECT_FLOAT_EQ ((float) cutoff.getValue(), defaultValue);
    EXPECT_FLOAT_EQ (bench.control ("filter_1_cutoff"), defaultValue);

    cutoff.handlePopupResult (SynthSlider::kArmMidiLearn);
    EXPECT_NE (bench.plugin.getMidiManager().getArmedControl(), nullptr);
    bench.plugin.getMidiManager().cancelMidiLearn();

    cutoff.handlePopupResult (SynthSlider::kManualEntry);
    EXPECT_TRUE (cutoff.getTextEditor().isVisible());
    cutoff.textEntryDone();

    // One connection: a separator and its own item; two: also "all".
    struct Heard : SynthSlider::SliderListener
    {
        void modulationsChanged (const std::string& name) override { names.push_back (name); }
        std::vector<std::string> names;
    } heard;
    cutoff.addSliderListener (&heard);
    ASSERT_TRUE (bench.plugin.connectModulation ("lfo_1", "filter_1_cutoff"));
    auto menu = cutoff.createPopupMenu();
    EXPECT_EQ (ids (menu), (V { 3, 1, 4, -1, 6 }));
    EXPECT_EQ (menu.items.back().name, "Disconnect from Lfo 1");
    ASSERT_TRUE (bench.plugin.connectModulation ("env_2", "filter_1_cutoff"));
    EXPECT_EQ (ids (cutoff.createPopupMenu()), (V { 3, 1, 4, -1, 6, 7, 5 }));
    cutoff.handlePopupResult (9); // beyond the list: the connections changed meanwhile
    EXPECT_EQ (bench.plugin.getDestinationConnections ("filter_1_cutoff").size(), 2u);
    cutoff.handlePopupResult (7);
    ASSERT_EQ (bench.plugin.getDestinationConnections ("filter_1_cutoff").size(), 1u);
    EXPECT_EQ (bench.plugin.getDestinationConnections ("filter_1_cutoff")[0]->sourceName, "lfo_1");
    ASSERT_TRUE (bench.plugin.connectModulation ("env_2", "filter_1_cutoff"));
    cutoff.handlePopupResult (SynthSlider::kClearModulations);
    EXPECT_TRUE (bench.plugin.getDestinationConnections ("filter_1_cutoff").empty());
    EXPECT_EQ (heard.names, (std::vector<std::string> { "filter_1_cutoff", "filter_1_cutoff" }));

    // A control outside the parameter table offers only typed entry.
    SynthSlider& other = bench.add ("no_such_control", { 100, 20, 60, 60 });
    EXPECT_EQ (ids (other.createPopupMenu()), (V { 4 }));
}

// The text entry is made when it first opens; the picture that draws it is in
// the section from the start and follows it from then on.
TEST (LumaroSlider, TheTextEntryIsDrawnByThePictureTheSectionHolds)
{
    Bench bench;
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    auto& picture = cutoff.getTextEditorComponent();
    EXPECT_EQ (picture.getParentComponent(), &bench.section);
    EXPECT_FALSE (picture.isActive()); // nothing to draw before the first entry

    cutoff.setValue (60.0, juce::sendNotificationSync);
    cutoff.showTextEntry();
    auto& entry = cutoff.getTextEditor();
    ASSERT_TRUE (entry.isVisible());
    EXPECT_TRUE (picture.isActive());
    EXPECT_EQ (picture.getTarget(), static_cast<juce::Component*> (&entry));
    EXPECT_EQ (&entry.getImageComponent(), &picture);
    EXPECT_EQ (&cutoff.getTextEditorComponent(), &picture);
    const int drawn = picture.getRedrawCount();
    EXPECT_GT (drawn, 0);
    // Typing redraws it.
    entry.setText ("123", true);
    drainMessages();
    EXPECT_GT (picture.getRedrawCount(), drawn);
    cutoff.textEntryDone();
    EXPECT_FALSE (entry.isVisible());
}

TEST (LumaroSlider, TextEntryCommitsOnReturnOrFocusLossAndEscapeKeepsItOpen)
{
    Bench bench;
    SynthSlider& cutoff = bench.add ("filter_1_cutoff");
    struct Heard : SynthSlider::SliderListener
    {
        void menuFinished (SynthSlider*) override { ++closed; }
        int closed = 0;
    } heard;
    cutoff.addSliderListener (&heard);
    cutoff.setValue (60.0, juce::sendNotificationSync);
    cutoff.showTextEntry();
    auto& entry = cutoff.getTextEditor();
    ASSERT_TRUE (entry.isVisible());
    // The entry holds the displayed number, which it reads back the same way.
    EXPECT_EQ (entry.getText(), juce::String (cutoff.getAdjustedValue (60.0)));
    // Centred in the knob, sized from the skin's text size.
    EXPECT_EQ (entry.getWidth(), (int) (60 * 0.9f));
    EXPECT_EQ (entry.getX(), (60 - entry.getWidth()) / 2);

    entry.setText (juce::String (cutoff.getAdjustedValue (72.0)), false);
    cutoff.textEditorEscapeKeyPressed (entry);
    EXPECT_TRUE (entry.isVisible());
    cutoff.textEditorReturnKeyPressed (entry);
    EXPECT_FALSE (entry.isVisible());
    EXPECT_EQ (heard.closed, 1);
    drainMessages();
    EXPECT_DOUBLE_EQ (cutoff.getValue(), 72.0);
    EXPECT_FLOAT_EQ (bench.control ("filter_1_cutoff"), 72.0f);

    // Empty text closes without a change; so does focus loss after it.
    cutoff.showTextEntry();
    entry.setText ("", false);
    cutoff.textEditorFocusLost (entry);
    cutoff.textEditorFocusLost (entry);
    EXPECT_FALSE (entry.isVisible());
    EXPECT_EQ (heard.closed, 2);
    EXPECT_DOUBLE_EQ (cutoff.getValue(), 72.0);

    for (const char* text : { "nan", "inf", "-inf", "1e400" })
    {
        cutoff.showTextEntry();
        entry.setText (text, false);
        cutoff.textEditorReturnKeyPressed (entry);
        drainMessages();
        EXPECT_TRUE (std::isfinite (cutoff.getValue())) << text;
        EXPECT_TRUE (std::isfinite (bench.control ("filter_1_cutoff"))) << text;
        EXPECT_GE (cutoff.getValue(), cutoff.getMinimum()) << text;
        EXPECT_LE (cutoff.getValue(), cutoff.getMaximum()) << text;
    }
}

TEST (LumaroSlider, QuadDrawingFollowsTheLookAndFeelAndTheValue)
{
    Bench bench;
    SynthSlider& knob = bench.add ("delay_dry_wet");
    knob.setValue (0.0, juce::dontSendNotification);
    knob.resized();
    EXPECT_TRUE (knob.isRotaryQuad());
    EXPECT_TRUE (knob.getQuadComponent().isActive());
    knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (knob.getQuadComponent().getShaderValue (0), OpenGlSlider::kRotaryAngle, 1e-5);
    knob.setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (knob.getQuadComponent().getShaderValue (0), -OpenGlSlider::kRotaryAngle, 1e-5);
    // A value set without telling anyone reaches the arc when the section's
    // background is painted again.
    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_NEAR (knob.getQuadComponent().getShaderValue (0), -OpenGlSlider::kRotaryAngle, 1e-5);
    {
        juce::Image background (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (background);
        bench.section.paintBackground (g);
    }
    EXPECT_NEAR (knob.getQuadComponent().getShaderValue (0), OpenGlSlider::kRotaryAngle, 1e-5);
    knob.setValue (0.0, juce::sendNotificationSync);

    // Text and curve knobs get no quad geometry: their look-and-feel paints them.
    for (juce::LookAndFeel* look : { (juce::LookAndFeel*) &TextLookAndFeel::instance(),
                                     (juce::LookAndFeel*) &CurveLookAndFeel::instance() })
    {
        SynthSlider& other = bench.add ("delay_feedback", { 100, 20, 60, 60 });
        other.setLookAndFeel (look);
        other.resized();
        EXPECT_FALSE (other.isRotaryQuad());
        EXPECT_FALSE (other.getQuadComponent().isActive());
        other.setLookAndFeel (nullptr);
    }

    // A bar's track thickness follows its height (odd heights keep one more pixel).
    SynthSlider& bar = bench.add ("delay_feedback", { 20, 100, 100, 25 });
    bar.setSliderStyle (juce::Slider::LinearBar);
    bar.resized();
    EXPECT_EQ (bar.getQuadComponent().getShaderType(), Shaders::kHorizontalSlider);
    EXPECT_EQ (knob.getQuadComponent().getShaderType(), Shaders::kRotarySlider);
    EXPECT_FLOAT_EQ (bar.getQuadComponent().getCurrentThickness(), 2.0f * 3.0f + 1.0f);
    EXPECT_FLOAT_EQ (bar.getQuadComponent().getRounding(), 0.8f * 7.0f);

    // The knob's static part: its body disc in the skin's body colour.
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (image);
        knob.drawShadow (g);
    }
    const auto centre = knob.getBounds().getCentre()
                        + juce::Point<int> (0, (int) bench.section.findValue (Skin::kKnobOffset));
    EXPECT_EQ (image.getPixelAt (centre.x, centre.y), bench.skin.getColor (Skin::kRotaryBody));
    EXPECT_EQ (image.getPixelAt (centre.x + 1, centre.y - 1), bench.skin.getColor (Skin::kRotaryBody));
}

// Which skin colour a slider draws its parts in, by its kind: a modulation
// knob, a rotary knob or a bar, each enabled or not. Every colour is made
// distinct on the slider so that a mix-up shows.
TEST (LumaroSlider, PartsTakeTheirSkinColoursByKindAndState)
{
    Bench bench;
    SynthSlider& slider = bench.add ("delay_feedback");
    const int ids[] = { Skin::kWidgetBackground, Skin::kRotaryArcUnselected, Skin::kRotaryArcUnselectedDisabled,
                        Skin::kLinearSliderUnselected, Skin::kRotaryArc, Skin::kRotaryArcDisabled, Skin::kLinearSlider,
                        Skin::kLinearSliderDisabled, Skin::kRotaryHand, Skin::kLinearSliderThumb,
                        Skin::kLinearSliderThumbDisabled, Skin::kModulationMeterControl };
    for (size_t i = 0; i < std::size (ids); ++i)
        slider.setColour (ids[i], juce::Colour ((juce::uint8) (20 * i + 10), (juce::uint8) (200 - 15 * i), (juce::uint8) (7 * i)));
    const auto c = [&slider] (int id) { return slider.findColour (id, true); };
    const auto halfway = [&c] (int id) { return c (id).interpolatedWith (c (Skin::kWidgetBackground), 0.5f); };

    const struct
    {
        juce::Slider::SliderStyle style;
        bool active, modulation;
        juce::Colour unselected, selected, thumb;
    } cases[] = {
        { juce::Slider::RotaryHorizontalVerticalDrag, true, false, c (Skin::kRotaryArcUnselected), c (Skin::kRotaryArc), c (Skin::kRotaryHand) },
        { juce::Slider::RotaryHorizontalVerticalDrag, false, false, c (Skin::kRotaryArcUnselectedDisabled), c (Skin::kRotaryArcDisabled), c (Skin::kRotaryHand) },
        { juce::Slider::RotaryVerticalDrag, true, false, c (Skin::kRotaryArcUnselected), c (Skin::kRotaryArc), c (Skin::kRotaryHand) },
        { juce::Slider::LinearBar, true, false, c (Skin::kLinearSliderUnselected), c (Skin::kLinearSlider), c (Skin::kLinearSliderThumb) },
        { juce::Slider::LinearBarVertical, false, false, c (Skin::kLinearSliderUnselected), c (Skin::kLinearSliderDisabled), c (Skin::kLinearSliderThumbDisabled) },
        { juce::Slider::RotaryHorizontalVerticalDrag, true, true, c (Skin::kWidgetBackground), halfway (Skin::kRotaryArc), c (Skin::kRotaryArc) },
        { juce::Slider::LinearBar, false, true, c (Skin::kWidgetBackground), halfway (Skin::kRotaryArcDisabled), c (Skin::kRotaryArc) },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE ((int) k.style * 100 + (k.active ? 10 : 0) + (k.modulation ? 1 : 0));
        slider.setSliderStyle (k.style);
        slider.setActive (k.active);
        slider.setModulationKnob (k.modulation);
        EXPECT_EQ (slider.colourForUnselected(), k.unselected);
        EXPECT_EQ (slider.colourForSelected(), k.selected);
        EXPECT_EQ (slider.colourForThumb(), k.thumb);
        EXPECT_EQ (slider.colourForBackground(), c (Skin::kWidgetBackground));
        EXPECT_EQ (slider.colourForModulation(), c (Skin::kModulationMeterControl));
    }
}

TEST (LumaroSectionLayout, TempoControlsPutTheSelectorBesideTheRateAtTheTextOffset)
{
    Bench bench;
    SynthSlider& rate = bench.add ("delay_frequency");
    SynthSlider& sync = bench.add ("delay_sync");
    struct Case
    {
        float offset;
        int y;
    };
    // A square of min ("Text Component Height", 0.35 width) at the right
    // end, at int (y + (height - side) / 2 + "Text Component Offset").
    for (const Case& c : { Case { 0.0f, 10 + 12 }, Case { 2.5f, 10 + 14 }, Case { -1.5f, 10 + 10 } })
    {
        bench.section.setSkinValue (Skin::kTextComponentHeight, 16.0f);
        bench.section.setSkinValue (Skin::kTextComponentOffset, c.offset);
        bench.section.placeTempoControls (20, 10, 100, 40, &rate, &sync);
        EXPECT_EQ (sync.getBounds(), juce::Rectangle<int> (20 + 100 - 16, c.y, 16, 16)) << c.offset;
        EXPECT_EQ (rate.getBounds(), juce::Rectangle<int> (20, 10, 84, 40)) << c.offset;
        EXPECT_EQ (rate.getModulationArea(), juce::Rectangle<int> (0, c.y - 10, 84, 16)) << c.offset;
    }
    // A narrow group takes 35 % of its width.
    bench.section.placeTempoControls (0, 0, 20, 40, &rate, &sync);
    EXPECT_EQ (sync.getWidth(), 7);
}

TEST (LumaroLookAndFeel, CurveTextScrollBarAndEditorDrawing)
{
    Bench bench;
    auto& curve = CurveLookAndFeel::instance();
    // The curve through the unit square: a straight line at 0, bent away
    // from it one way or the other by the sign of the value.
    EXPECT_FLOAT_EQ (CurveLookAndFeel::powerScale (0.5f, 0.0f), 0.5f);
    EXPECT_LT (CurveLookAndFeel::powerScale (0.5f, 3.0f), 0.5f);
    EXPECT_GT (CurveLookAndFeel::powerScale (0.5f, -3.0f), 0.5f);
    EXPECT_FLOAT_EQ (CurveLookAndFeel::powerScale (1.0f, 7.0f), 1.0f);

    SynthSlider& shape = bench.add ("delay_feedback", { 0, 0, 40, 40 });
    shape.setLookAndFeel (&curve);
    shape.setValue (0.0, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        curve.drawCurve (g, shape, 0, 0, 40, 40, true, false);
    }
    const auto arc = bench.skin.getColor (Skin::kRotaryArc);
    EXPECT_GT (image.getPixelAt (20, 19).getAlpha(), 100); // on the diagonal
    EXPECT_EQ (image.getPixelAt (20, 19).withAlpha ((juce::uint8) 255).getRed(), arc.getRed());
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0);
    shape.setValue (1.0, juce::dontSendNotification);
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        curve.drawCurve (g, shape, 0, 0, 40, 40, true, true);
        // Nothing at all through an empty clip, or for a non-finite value.
        g.reduceClipRegion (juce::Rectangle<int>());
        shape.setValue (std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);
        curve.drawCurve (g, shape, 0, 0, 40, 40, true, true);
    }
    EXPECT_GT (image.getPixelAt (20, 19).getAlpha(), 100); // an S meets itself in the middle

    // A text knob draws its value text, half as bright while inactive.
    SynthSlider& text = bench.add ("delay_dry_wet", { 0, 0, 80, 30 });
    text.setLookAndFeel (&TextLookAndFeel::instance());
    text.setTextHeightPercentage (0.6f);
    juce::Image words (juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g (words);
        TextLookAndFeel::instance().drawRotarySlider (g, 0, 0, 80, 30, 0.0f, 0.0f, 0.0f, text);
    }
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            lit += words.getPixelAt (x, y).getAlpha() > 128;
    EXPECT_GT (lit, 20);
    EXPECT_EQ (text.getTextFromValue (0.5), juce::String (Parameters::getDetails ("delay_dry_wet").displayName));

    // A scroll bar whose thumb fills it draws nothing; a text editor of no
    // width draws no background.
    juce::ScrollBar scroll (true);
    bench.addAndMakeVisible (scroll);
    juce::Image bars (juce::Image::ARGB, 20, 100, true);
    {
        juce::Graphics g (bars);
        curve.drawScrollbar (g, scroll, 0, 0, 20, 100, true, 0, 100, false, false);
        TextLookAndFeel::instance().drawTickBox (g, scroll, 0, 0, 20, 20, false, true, false, false);
        juce::TextEditor editor;
        curve.fillTextEditorBackground (g, 0, 10, editor);
    }
    EXPECT_TRUE (bars.getPixelAt (15, 50).isTransparent());
    EXPECT_TRUE (bars.getPixelAt (10, 10).isTransparent());
    {
        juce::Graphics g (bars);
        curve.drawScrollbar (g, scroll, 0, 0, 20, 100, true, 10, 30, false, false);
    }
    EXPECT_FALSE (bars.getPixelAt (15, 20).isTransparent());
    EXPECT_TRUE (bars.getPixelAt (3, 20).isTransparent());
    shape.setLookAndFeel (nullptr);
    text.setLookAndFeel (nullptr);
}

// Tick boxes: the default look's a rounded square inset by 0.15 of the box,
// "Icon Button On" when ticked and "Lighten Screen" when not; the text look's
// only when ticked, a red rounded rectangle inset by 4.5 pixels.
TEST (LumaroLookAndFeel, TickBoxesAreRoundedInsetSquares)
{
    Bench bench;
    juce::ToggleButton toggle;
    bench.section.addAndMakeVisible (toggle);
    struct Case
    {
        juce::LookAndFeel_V4* look;
        bool ticked;
        std::optional<juce::Colour> fill; // none: nothing drawn
        float inset;
    };
    const Case cases[] = {
        { &DefaultLookAndFeel::instance(), true, bench.skin.getColor (Skin::kIconButtonOn), 6.0f },
        { &DefaultLookAndFeel::instance(), false, bench.skin.getColor (Skin::kLightenScreen), 6.0f },
        { &TextLookAndFeel::instance(), true, juce::Colour (0xffff0000), 4.5f },
        { &TextLookAndFeel::instance(), false, std::nullopt, 4.5f },
    };
    for (const Case& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            c.look->drawTickBox (g, toggle, 0.0f, 0.0f, 40.0f, 40.0f, c.ticked, true, false, false);
        }
        const int edge = (int) std::ceil (c.inset); // the first pixel column wholly inside
        const auto note = juce::String (c.look == &TextLookAndFeel::instance() ? "text" : "default")
                          + (c.ticked ? " ticked" : " unticked");
        if (! c.fill.has_value())
        {
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_TRUE (image.getPixelAt (x, y).isTransparent()) << note;
            continue;
        }
        const auto fill = *c.fill;
        const auto middle = image.getPixelAt (20, 20);
        EXPECT_NEAR (middle.getAlpha(), fill.getAlpha(), 1) << note;
        if (fill.getAlpha() > 200)
            EXPECT_EQ (middle.withAlpha ((juce::uint8) 255), fill.withAlpha ((juce::uint8) 255)) << note;
        // The middles of the four sides are filled, the corners are rounded
        // away, and nothing lies outside the inset.
        for (const auto p : { juce::Point<int> (edge, 20), juce::Point<int> (39 - edge, 20),
                              juce::Point<int> (20, edge), juce::Point<int> (20, 39 - edge) })
            EXPECT_NEAR (image.getPixelAt (p.x, p.y).getAlpha(), fill.getAlpha(), 1) << note << " " << p.toString();
        for (const auto p : { juce::Point<int> (edge, edge), juce::Point<int> (39 - edge, edge),
                              juce::Point<int> (edge, 39 - edge), juce::Point<int> (39 - edge, 39 - edge) })
            EXPECT_LT (image.getPixelAt (p.x, p.y).getAlpha(), fill.getAlpha() / 4) << note << " " << p.toString();
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE (image.getPixelAt (i, (int) c.inset - 1).isTransparent()) << note;
    }
}

TEST (LumaroValueSelectors, ListsTheirValuesAndShowTheSlidersOfTheMode)
{
    Bench bench;
    auto names = [] (const PopupItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items.items)
            out.push_back (std::to_string (item.id) + ":" + item.name);
        return out;
    };
    using V = std::vector<std::string>;

    // A tempo selector offers "Keytrack" only when its range reaches it.
    TempoSelector threeModes ("delay_sync");
    ASSERT_DOUBLE_EQ (threeModes.getMaximum(), 3.0);
    EXPECT_EQ (names (threeModes.createSelectionItems()),
               (V { "0:Seconds", "1:Tempo", "2:Tempo Dotted", "3:Tempo Triplets" }));
    ASSERT_TRUE (Parameters::isParameter ("lfo_1_sync"));
    TempoSelector tempo ("lfo_1_sync");
    bench.section.addSlider (&tempo);
    tempo.setBounds (20, 20, 30, 20);
    EXPECT_EQ (tempo.createSelectionItems().items.back().name, "Keytrack");

    juce::Slider free, synced, transpose, tune;
    tempo.setValue (TempoSelector::kKeytrack, juce::sendNotificationSync);
    tempo.setFreeSlider (&free);
    tempo.setTempoSlider (&synced);
    tempo.setKeytrackTransposeSlider (&transpose);
    tempo.setKeytrackTuneSlider (&tune);
    EXPECT_FALSE (free.isVisible());
    EXPECT_FALSE (synced.isVisible());
    EXPECT_TRUE (transpose.isVisible());
    EXPECT_TRUE (tune.isVisible());
    tempo.setValue (TempoSelector::kSeconds, juce::sendNotificationSync);
    EXPECT_TRUE (free.isVisible());
    EXPECT_FALSE (synced.isVisible() || transpose.isVisible() || tune.isVisible());
    tempo.setValue (TempoSelector::kTempoTriplets, juce::sendNotificationSync);
    EXPECT_TRUE (synced.isVisible());
    EXPECT_FALSE (free.isVisible());

    // Each icon stays in the unit square it was drawn in.
    for (int mode = 0; mode <= TempoSelector::kKeytrack; ++mode)
    {
        const auto bounds = TempoSelector::iconFor (mode).getBounds();
        EXPECT_NEAR (bounds.getX(), -0.1f, 0.11f) << mode;
        EXPECT_NEAR (bounds.getRight(), 1.1f, 0.11f) << mode;
    }

    // A left click never drags: the list opens instead (nothing moves
    // without a frame to show it); the right button keeps the slider menu.
    const juce::Point<float> at (10.0f, 10.0f);
    tempo.mouseDown (mouseEvent (tempo, at, at));
    tempo.mouseDrag (mouseEvent (tempo, at.translated (0, -100), at, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    tempo.mouseUp (mouseEvent (tempo, at.translated (0, -100), at));
    EXPECT_DOUBLE_EQ (tempo.getValue(), TempoSelector::kTempoTriplets);

    // A text selector lists every whole value up to its maximum by name.
    TextSelector order ("distortion_filter_order");
    const auto& option = Parameters::getDetails ("distortion_filter_order").optionNames;
    const auto listed = order.createSelectionItems();
    ASSERT_EQ (listed.size(), (int) order.getMaximum() + 1);
    for (int i = 0; i < listed.size(); ++i)
        EXPECT_EQ (listed.items[(size_t) i].name, option.names[i]);
    const std::string longer[] = { "First", "Second", "Third" };
    order.setLongStringLookup (longer, 3);
    EXPECT_EQ (order.createSelectionItems().items[1].name, "Second");
    EXPECT_FALSE (order.shouldShowPopup());

    // Paint patterns: the outline's width grows with the height and is odd.
    EXPECT_EQ (PaintPatternSelector::strokeWidthFor (20), 1);
    EXPECT_EQ (PaintPatternSelector::strokeWidthFor (40), 3);
    EXPECT_EQ (getPaintPattern (2).size(), 2u);
    EXPECT_EQ (getPaintPattern (77), (std::vector<std::pair<float, float>> { { 0.0f, 1.0f }, { 1.0f, 1.0f } }));
}

TEST (LumaroValueSelectors, ATextSelectorListsEveryWholeValueUpToItsMaximum)
{
    struct Case
    {
        double maximum;
        int items;
    };
    for (const Case c : { Case { 2.5, 3 }, Case { 0.0, 1 }, Case { 255.0, 256 }, Case { 300.0, 301 },
                          Case { 4095.0, 4096 }, Case { -1.0, 0 } })
    {
        TextSelector selector ("distortion_filter_order");
        selector.setRange (std::min (0.0, c.maximum), c.maximum, 1.0);
        const auto items = selector.createSelectionItems();
        ASSERT_EQ (items.size(), c.items) << c.maximum;
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ (items.items[(size_t) i].id, i) << c.maximum;
    }
    // Only a runaway range meets the ceiling, far above any control's.
    TextSelector runaway ("distortion_filter_order");
    runaway.setRange (0.0, 1.0e9, 1.0);
    EXPECT_EQ (runaway.createSelectionItems().size(), TextSelector::kMaxListedValue + 1);
    for (const ValueDetails* details : Parameters::getDetailsList())
        EXPECT_LT (details->maximum, (float) TextSelector::kMaxListedValue) << details->id;

    // The tempo selector draws its icon into its picture; the paint pattern
    // selector leaves that to how its owner draws it.
    TempoSelector tempo ("delay_sync");
    EXPECT_TRUE (tempo.isPaintToImage());
    PaintPatternSelector pattern ("paint_pattern", 0);
    EXPECT_FALSE (pattern.isPaintToImage());
    pattern.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_TRUE (pattern.isRotaryQuad());
}

TEST (LumaroButtons, TheRightClickMenuOffersLearningForEveryButtonAndClearingForAMappedOne)
{
    Bench bench;
    auto& midi = bench.plugin.getMidiManager();
    const auto learned = midi.getMidiLearnMap();
    midi.setMidiLearnMap ({ { 20, { { "reverb_on", &Parameters::getDetails ("reverb_on") } } } });
    auto listed = [] (const PopupItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items.items)
            out.push_back (std::to_string (item.id) + ":" + item.name);
        return out;
    };
    using V = std::vector<std::string>;
    struct Case
    {
        const char* name;
        V items;
        bool armed;
    };
    const Case cases[] = {
        { "reverb_on", { "1:Learn MIDI Assignment", "2:Clear MIDI Assignment" }, true },
        { "chorus_on", { "1:Learn MIDI Assignment" }, true },
        // A button that stands for no synth control: learning is offered
        // and choosing it arms nothing.
        { "_dimension", { "1:Learn MIDI Assignment" }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto button = SynthButton::create (c.name);
        bench.section.addButton (button.get());
        button->setBounds (20, 20, 40, 40);
        EXPECT_EQ (listed (button->createPopupMenu()), c.items);
        midi.cancelMidiLearn();
        button->handlePopupResult (1);
        const ValueDetails* armed = midi.getArmedControl();
        EXPECT_EQ (armed != nullptr, c.armed);
        if (armed != nullptr)
            EXPECT_EQ (armed->id, c.name);
        midi.cancelMidiLearn();
        bench.section.removeChildComponent (button.get());
    }
    midi.setMidiLearnMap (learned);
}

TEST (LumaroLibraryMenu, StepsAddsAndListsEntriesOfOneKind)
{
    Bench bench;
    auto& library = bench.plugin.getLibrary();
    for (const char* name : { "Alpha", "Beta", "Gamma" })
    {
        LumaroLibrary::Entry entry;
        entry.name = name;
        library.addEntry (LumaroLibrary::kLfos, entry);
    }
    library.editEntry (LumaroLibrary::kLfos, 1).bank = "Bank";

    std::vector<juce::String> loaded;
    auto step = [&] (const juce::String& current, int direction) {
        stepLumaroLibraryEntry (&bench.section, LumaroLibrary::kLfos, current, direction,
                                [&] (const LumaroLibrary::Entry& e) { loaded.push_back (e.name); });
    };
    step ("Gamma", 1);       // wraps at the end
    step ("Alpha", -1);      // and at the start
    step ("Bank / Beta", 1); // found by its shown name
    step ("Missing", -1);    // not listed: the last one going back
    step ("Missing", 1);     // and the first going on
    EXPECT_EQ (loaded, (std::vector<juce::String> { "Alpha", "Gamma", "Gamma", "Gamma", "Alpha" }));
    // Entries are looked at in list order, each by its name or its shown
    // name: an entry named like an earlier one's shown name is not the one
    // found.
    {
        LumaroLibrary::Entry named;
        named.name = "Bank / Beta";
        library.addEntry (LumaroLibrary::kLfos, named);
        loaded.clear();
        step ("Bank / Beta", 1);
        EXPECT_EQ (loaded, (std::vector<juce::String> { "Gamma" })) << "the entry after Beta of Bank";
        library.removeEntry (LumaroLibrary::kLfos, (int) library.entries (LumaroLibrary::kLfos).size() - 1);
    }

    const PopupItems items = createLumaroLibraryItems (library, LumaroLibrary::kLfos, "Beta", true);
    ASSERT_EQ (items.size(), 6);
    EXPECT_EQ (items.items[0].name, "Load File...");
    EXPECT_EQ (items.items[1].name, "Add to Library");
    EXPECT_EQ (items.items[2].id, -1);
    EXPECT_EQ (items.items[4].name, "Bank / Beta");
    EXPECT_TRUE (items.items[4].selected);
    EXPECT_FALSE (items.items[3].selected);
    // Samples come with no add callback, and an empty kind with no separator.
    EXPECT_EQ (createLumaroLibraryItems (library, LumaroLibrary::kSamples, "", false).size(), 1);

    int fileLoads = 0;
    juce::String entryLoaded;
    auto choose = [&] (LumaroLibrary::Kind kind, int id, bool canAdd) {
        handleLumaroLibraryChoice (
            &bench.section, kind, "Shape", id, [&] { ++fileLoads; },
            [&] (const LumaroLibrary::Entry& e) { entryLoaded = e.name; },
            canAdd ? std::function<void (nlohmann::json&)> ([] (nlohmann::json& data) { data["num_points"] = 2; })
                   : std::function<void (nlohmann::json&)>());
    };
    choose (LumaroLibrary::kLfos, kLibraryLoadFile, true);
    choose (LumaroLibrary::kLfos, kLibraryFirstEntry + 2, true);
    choose (LumaroLibrary::kLfos, kLibraryFirstEntry + 9, true); // gone while the menu was open
    EXPECT_EQ (fileLoads, 1);
    EXPECT_EQ (entryLoaded, "Gamma");
    choose (LumaroLibrary::kLfos, kLibraryAdd, true);
    choose (LumaroLibrary::kWavetables, kLibraryAdd, true);
    choose (LumaroLibrary::kSamples, kLibraryAdd, false);
    ASSERT_EQ (library.entries (LumaroLibrary::kLfos).size(), 4u);
    EXPECT_EQ (library.entries (LumaroLibrary::kLfos).back().extension, "reduzezi");
    EXPECT_EQ (library.entries (LumaroLibrary::kLfos).back().data["num_points"], 2);
    ASSERT_EQ (library.entries (LumaroLibrary::kWavetables).size(), 1u);
    EXPECT_EQ (library.editEntry (LumaroLibrary::kWavetables, 0).extension, "verivivuva");
    EXPECT_TRUE (library.entries (LumaroLibrary::kSamples).empty());

    // Files: nothing for an empty path, a folder or a missing file; a
    // chosen shape file becomes an entry named after it.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    EXPECT_FALSE (addFileToLumaroLibrary (&bench.section, "", LumaroLibrary::kLfos));
    EXPECT_FALSE (addFileToLumaroLibrary (&bench.section, folder.getFile().getFullPathName(), LumaroLibrary::kLfos));
    EXPECT_FALSE (addFileToLumaroLibrary (&bench.section, folder.getFile().getChildFile ("none.x").getFullPathName(),
                                          LumaroLibrary::kLfos));
    const juce::File shape = folder.getFile().getChildFile (juce::String ("Wobble.") + LumaroLibrary::defaultExtension (LumaroLibrary::kLfos));
    ASSERT_TRUE (shape.replaceWithText ("{\"num_points\": 2}"));
    EXPECT_TRUE (addFileToLumaroLibrary (&bench.section, shape.getFullPathName(), LumaroLibrary::kLfos));
    EXPECT_EQ (library.entries (LumaroLibrary::kLfos).back().name, "Wobble");
    folder.getFile().deleteRecursively();

    // A component outside any editor reaches no library.
    juce::Component alone;
    EXPECT_EQ (findLumaroLibrary (&alone), nullptr);
    loaded.clear();
    stepLumaroLibraryEntry (&alone, LumaroLibrary::kLfos, "Alpha", 1,
                            [&] (const LumaroLibrary::Entry& e) { loaded.push_back (e.name); });
    EXPECT_TRUE (loaded.empty());
}

namespace
{
struct SourceEvents : ModulationButton::Listener
{
    void connectionsChanged() override { log.push_back ("changed"); }
    void connectionRemoved (const rozoz::ModulationConnection*, bool last) override
    {
        log.push_back (last ? "removed last" : "removed");
    }
    void dragOutStarted (ModulationButton*, const juce::MouseEvent&) override { log.push_back ("out"); }
    void dragOutEnded() override { log.push_back ("dropped"); }
    void sourceClicked (ModulationButton*) override { log.push_back ("clicked"); }
    void destinationCleared() override { log.push_back ("cleared"); }
    // Stands in for the modulation manager once it has a synth.
    bool removesModulations() const override { return synth != nullptr; }
    void removeModulation (const std::string& source, const std::string& destination) override
    {
        log.push_back ("remove");
        synth->disconnectModulation (source, destination);
    }
    SynthBase* synth = nullptr;
    std::vector<std::string> log;
};

void renderFrames (ModulationButton& button, int frames)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    for (int i = 0; i < frames; ++i)
        button.render (wrapper, true);
    wrapper.restoreViewPort();
}
} // namespace

TEST (LumaroModulationButton, MenuDisconnectsAndTellsItsListenersInOrder)
{
    Bench bench;
    ModulationButton lfo ("lfo_1");
    bench.section.addOpenGlComponent (&lfo);
    lfo.setBounds (10, 10, 100, 60);
    SourceEvents events;
    lfo.addListener (&events);
    EXPECT_EQ (lfo.getMeterWidth(), 6);
    lfo.setSize (60, 60);
    EXPECT_EQ (lfo.getMeterWidth(), 4);
    EXPECT_EQ (lfo.getDisplayText(), "Lfo 1");

    EXPECT_EQ (lfo.createDisconnectMenu().size(), 0); // nothing to disconnect, no menu
    ASSERT_TRUE (bench.plugin.connectModulation ("lfo_1", "filter_1_cutoff"));
    // "Disconnect all" heads the menu, then one item per connection.
    auto menu = lfo.createDisconnectMenu();
    ASSERT_EQ (menu.size(), 2);
    EXPECT_EQ (menu.items[0].id, 1);
    EXPECT_EQ (menu.items[0].name, "Disconnect all");
    EXPECT_EQ (menu.items[1].id, 2);
    EXPECT_EQ (menu.items[1].name,
               "Disconnect from " + Parameters::getDetails ("filter_1_cutoff").displayName);
    ASSERT_TRUE (bench.plugin.connectModulation ("lfo_1", "delay_feedback"));
    ASSERT_TRUE (bench.plugin.connectModulation ("lfo_1", "delay_dry_wet"));
    ASSERT_TRUE (bench.plugin.connectModulation ("env_2", "delay_dry_wet"));
    menu = lfo.createDisconnectMenu();
    std::vector<int> ids;
    for (const auto& item : menu.items)
        ids.push_back (item.id);
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4 }));

    // Without a modulation manager the menu removes nothing.
    lfo.disconnectByMenuId (1);
    lfo.disconnectByMenuId (2);
    EXPECT_EQ (bench.plugin.getSourceConnections ("lfo_1").size(), 3u);
    EXPECT_TRUE (events.log.empty());

    // The manager removes each; the last modulation of a destination says
    // so and clears it; one of two does not.
    events.synth = &bench.plugin;
    lfo.disconnectByMenuId (1);
    EXPECT_TRUE (bench.plugin.getSourceConnections ("lfo_1").empty());
    EXPECT_EQ (events.log, (std::vector<std::string> { "removed last", "changed", "remove", "cleared", "removed last",
                                                       "changed", "remove", "cleared", "removed", "changed",
                                                       "remove" }));
    EXPECT_EQ (bench.plugin.getDestinationConnections ("delay_dry_wet").size(), 1u);
    lfo.disconnectByMenuId (7); // nothing there any more
}

TEST (LumaroModulationButton, DragsClicksAndTheArrowsFade)
{
    Bench bench;
    ModulationButton lfo ("lfo_2");
    bench.section.addOpenGlComponent (&lfo);
    lfo.setBounds (10, 10, 100, 60);
    SourceEvents events;
    lfo.addListener (&events);
    const juce::Point<float> in (20.0f, 20.0f);

    // Over a source with no connections the arrows fade in by 0.15 a frame
    // up to 1, to 2 while pressed, and out again after the mouse leaves.
    lfo.mouseEnter (mouseEvent (lfo, in, in));
    EXPECT_TRUE (lfo.isActive());
    renderFrames (lfo, 1);
    EXPECT_FLOAT_EQ (lfo.getHoverAmount(), 0.15f);
    renderFrames (lfo, 10);
    EXPECT_FLOAT_EQ (lfo.getHoverAmount(), 1.0f);
    lfo.mouseDown (mouseEvent (lfo, in, in));
    EXPECT_TRUE (lfo.isSourceActive());
    renderFrames (lfo, 10);
    EXPECT_FLOAT_EQ (lfo.getHoverAmount(), 2.0f);

    // A drag that leaves and comes back is still a drag out; one that never leaves is a click.
    lfo.mouseDrag (mouseEvent (lfo, { 200.0f, 20.0f }, in, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    lfo.mouseDrag (mouseEvent (lfo, in, in, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    EXPECT_EQ (lfo.getMouseState(), ModulationButton::kDraggingOut);
    // The pointer shows the dragging hand while the source is carried out.
    EXPECT_TRUE (lfo.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
    lfo.mouseUp (mouseEvent (lfo, in, in));
    EXPECT_FALSE (lfo.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
    lfo.mouseDown (mouseEvent (lfo, in, in));
    lfo.mouseDrag (mouseEvent (lfo, in.translated (5, 5), in, mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    lfo.mouseUp (mouseEvent (lfo, in, in));
    EXPECT_EQ (events.log, (std::vector<std::string> { "out", "dropped", "clicked" }));

    lfo.mouseExit (mouseEvent (lfo, in, in));
    renderFrames (lfo, 1);
    EXPECT_NEAR (lfo.getHoverAmount(), 1.85f, 1e-5f);
    renderFrames (lfo, 20);
    EXPECT_FLOAT_EQ (lfo.getHoverAmount(), 0.0f);
    EXPECT_FALSE (lfo.isActive());

    // A connected source shows no arrows.
    ASSERT_TRUE (bench.plugin.connectModulation ("lfo_2", "delay_feedback"));
    lfo.mouseEnter (mouseEvent (lfo, in, in));
    EXPECT_FALSE (lfo.isActive());

    // The knobs of the source's connections sit three to a row, from the bottom up.
    const auto area = lfo.getModulationAreaBounds();
    EXPECT_TRUE (lfo.getLocalBounds().contains (area));
    const auto first = lfo.getModulationBounds (0), fourth = lfo.getModulationBounds (3);
    EXPECT_EQ (first.getBottom(), area.getBottom());
    EXPECT_EQ (fourth.getX(), first.getX());
    EXPECT_EQ (fourth.getBottom(), first.getY());
}

TEST (LumaroModulationButton, TabSelectorShowsTheButtonsInUsePlusOne)
{
    Bench bench;
    ModulationTabSelector envelopes ("env", 6);
    bench.section.addSubSection (&envelopes);
    envelopes.setMinimumShown (3);
    envelopes.enableSelections();
    envelopes.setBounds (0, 0, 60, 300);
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < envelopes.getNumButtons(); ++i)
            n += envelopes.getButton (i)->isVisible();
        return n;
    };
    EXPECT_EQ (envelopes.getButton (5)->getName(), "env_6");
    EXPECT_EQ (envelopes.countButtonsToShow(), 3);
    EXPECT_EQ (shown(), 3);
    ASSERT_TRUE (bench.plugin.connectModulation ("env_4", "delay_feedback"));
    envelopes.connectionsChanged();
    EXPECT_EQ (shown(), 5);
    ASSERT_TRUE (bench.plugin.connectModulation ("env_6", "delay_feedback"));
    envelopes.connectionsChanged();
    EXPECT_EQ (shown(), 6);
    // One-pixel gaps between neighbours, the column filled to its end.
    EXPECT_EQ (envelopes.getButton (1)->getY(), envelopes.getButton (0)->getBottom() + 1);
    EXPECT_EQ (envelopes.getButton (5)->getBottom(), 300);

    struct Picked : ModulationTabSelector::Listener
    {
        void tabSourceSelected (ModulationTabSelector*, int index) override { picked.push_back (index); }
        std::vector<int> picked;
    } picked;
    envelopes.addTabListener (&picked);
    envelopes.sourceClicked (envelopes.getButton (2));
    EXPECT_TRUE (envelopes.getButton (2)->isSelected());
    EXPECT_FALSE (envelopes.getButton (0)->isSelected());
    envelopes.reset();
    EXPECT_TRUE (envelopes.getButton (0)->isSelected());
    EXPECT_EQ (picked.picked, (std::vector<int> { 2, 0 }));

    envelopes.registerModulationButtons (&bench.section);
    EXPECT_EQ (bench.section.getAllModulationButtons().count ("env_3"), 1u);
}

TEST (LumaroTransposeQuantize, PacksTheNotesAndPaintsThemByDragging)
{
    TransposeQuantizeButton button;
    button.setSize (30, 20);
    for (const int note : { 0, 4, 7 })
        button.getSelected()[note] = true;
    *button.getGlobalSnap() = true;
    EXPECT_EQ (button.getValue(), 4241);
    for (const int value : { 4241, 8191, 4095, 0, 1 << 11 })
    {
        button.setValue (value);
        EXPECT_EQ (button.getValue(), value);
    }
    button.setValue (70000); // high bits read as snap, never kept
    EXPECT_EQ (button.getValue() >> 13, 0);
    EXPECT_TRUE (*button.getGlobalSnap());

    // White notes sit in the lower row, black ones between them above.
    const auto& dots = button.getNoteCircles();
    EXPECT_GT (dots[0].getY(), dots[1].getY());
    EXPECT_LT (dots[1].getCentreX(), dots[2].getCentreX());
    EXPECT_GT (dots[1].getCentreX(), dots[0].getCentreX());
    EXPECT_EQ (TransposeQuantizeButton::noteAt (dots, dots[9].getCentre()), 9);
    EXPECT_EQ (TransposeQuantizeButton::noteAt (dots, { -10.0f, -10.0f }), -1);

    struct Heard : TransposeQuantizeButton::Listener
    {
        void quantizeChanged() override { ++changes; }
        int changes = 0;
    } heard;
    button.addListener (&heard);
    auto callOut = button.createCallOut();
    EXPECT_EQ (callOut->getWidth(), 120);
    EXPECT_EQ (callOut->getHeight(), 72);
    const auto& notes = callOut->getNoteCircles();

    // Pressing a chosen note and dragging along the row wipes the notes passed over.
    button.setValue (4095);
    callOut->mouseDown (mouseEvent (*callOut, notes[0].getCentre(), notes[0].getCentre()));
    for (const int note : { 2, 4, 5, 1 })
        callOut->mouseDrag (mouseEvent (*callOut, notes[note].getCentre(), notes[0].getCentre(),
                                        mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    EXPECT_EQ (button.getValue(), 4095 & ~(1 | 4 | 16 | 32 | 2));
    EXPECT_EQ (heard.changes, 5);

    // A press between the dots lets the first note touched decide: here, set.
    button.setValue (0);
    const juce::Point<float> between (1.0f, 1.0f);
    callOut->mouseDown (mouseEvent (*callOut, between, between));
    for (const int note : { 11, 9, 11 })
        callOut->mouseDrag (mouseEvent (*callOut, notes[note].getCentre(), between,
                                        mods (juce::ModifierKeys::leftButtonModifier), 1.0f, true));
    EXPECT_EQ (button.getValue(), (1 << 11) | (1 << 9));

    // The toggle started in the state the button had when the call-out opened.
    EXPECT_TRUE (callOut->getGlobalSnapButton().getToggleState());
    callOut->getGlobalSnapButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (button.getValue(), (1 << 11) | (1 << 9));
    callOut->getGlobalSnapButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (button.getValue(), 4096 | (1 << 11) | (1 << 9));
}

TEST (LumaroPopupList, RowsSelectionScrollingAndTheTwoColumnSelector)
{
    Bench bench;
    PopupList list;
    bench.section.addSubSection (&list);
    list.setBounds (0, 0, 120, 96); // four rows of 24
    struct Chosen : PopupList::Listener
    {
        void itemChosen (PopupList*, int id, int index) override { picks.emplace_back (id, index); }
        std::vector<std::pair<int, int>> picks;
    } chosen;
    list.addListener (&chosen);

    PopupItems few;
    few.addItem (10, "Ten");
    few.addItem (-1, "");
    few.addItem (30, "Thirty", true);
    list.setItems (few);
    EXPECT_EQ (list.getSelected(), 2);
    EXPECT_FALSE (list.getScrollBar().isVisible()); // everything fits
    list.mouseWheelMove (mouseEvent (list, { 5.0f, 5.0f }, { 5.0f, 5.0f }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (list.getViewPosition(), 0.0f);
    EXPECT_EQ (list.rowAtY (30.0f), -1); // the separator
    list.mouseUp (mouseEvent (list, { 5.0f, 30.0f }, { 5.0f, 30.0f }));
    EXPECT_TRUE (chosen.picks.empty());
    list.mouseUp (mouseEvent (list, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (chosen.picks, (std::vector<std::pair<int, int>> { { 10, 0 } }));
    EXPECT_TRUE (list.getItems().items[0].selected);
    EXPECT_FALSE (list.getItems().items[2].selected);

    // A longer list scrolls within its range and shows a scroll bar.
    PopupItems many;
    for (int i = 0; i < 10; ++i)
        many.addItem (i, "Item " + std::to_string (i));
    list.setItems (many);
    EXPECT_EQ (list.getSelected(), 0); // no flag set: the old index, clamped
    EXPECT_TRUE (list.getScrollBar().isVisible());
    list.mouseWheelMove (mouseEvent (list, { 5.0f, 5.0f }, { 5.0f, 5.0f }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_FLOAT_EQ (list.getViewPosition(), 240.0f - 96.0f);
    EXPECT_EQ (list.rowAtY (0.0f), 6);
    list.mouseWheelMove (mouseEvent (list, { 5.0f, 5.0f }, { 5.0f, 5.0f }), juce::MouseWheelDetails { 0.0f, 5.0f, false, false, false });
    EXPECT_FLOAT_EQ (list.getViewPosition(), 0.0f);

    // Rendering draws the rows and the scroll thumb without leaving the list.
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        list.renderOpenGlComponents (wrapper, true);
        wrapper.restoreViewPort();
    }
    int outside = 0;
    for (int y = 100; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            outside += image.getPixelAt (x, y).getAlpha() != 0;
    EXPECT_EQ (outside, 0);

    // The two-column selector: a group fills the right column, which keeps
    // its place when the new group has the same entry there.
    DualPopupSelector dual;
    bench.section.addSubSection (&dual);
    dual.setBounds (0, 0, 300, 200);
    std::vector<int> results;
    dual.setCallback ([&] (int id) { results.push_back (id); });
    PopupItems groups, a ("A"), b ("B");
    a.addItem (1, "One");
    a.addItem (2, "Two");
    b.addItem (3, "One");
    b.addItem (4, "Two");
    PopupItems c ("C");
    c.addItem (5, "Five");
    c.addItem (6, "Six");
    groups.addItem (a);
    groups.addItem (b);
    groups.addItem (c);
    groups.addItem (99, "Alone");
    dual.setItems (groups);
    dual.getLeftList().select (0);
    dual.getRightList().select (1);
    dual.getLeftList().select (1); // same name at index 1: kept, nothing chosen
    EXPECT_EQ (dual.getRightList().getSelected(), 1);
    EXPECT_EQ (dual.getRightList().getItems().items[0].name, "One");
    EXPECT_EQ (results, (std::vector<int> { 1, 2 }));
    dual.getLeftList().select (2); // another name there: the first entry is chosen
    EXPECT_EQ (dual.getRightList().getSelected(), 0);
    dual.getLeftList().select (3); // a group without entries answers itself
    EXPECT_EQ (results, (std::vector<int> { 1, 2, 5, 99 }));
    EXPECT_EQ (dual.getRightList().getItems().size(), 0);
}

// The one-column selector: a choice clears the cancel action, answers and
// hides; a separator's negative id cancels; losing the focus hides and
// cancels, and the cancel action stays set for the next loss.
TEST (LumaroPopupList, TheSingleSelectorAnswersOnceAndCancelsOnFocusLoss)
{
    Bench bench;
    SinglePopupSelector selector;
    bench.section.addSubSection (&selector);
    selector.setBounds (0, 0, 120, 96);
    std::vector<int> chosen;
    int cancels = 0;
    const auto arm = [&] {
        selector.setCallback ([&] (int id) { chosen.push_back (id); });
        selector.setCancelCallback ([&] { ++cancels; });
    };
    arm();
    selector.itemChosen (&selector.getList(), -1, 1);
    EXPECT_EQ (cancels, 1) << "a separator cancels";
    EXPECT_TRUE (chosen.empty());
    selector.focusLost (juce::Component::focusChangedDirectly);
    selector.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (cancels, 3) << "every loss of focus cancels while the action is set";
    EXPECT_FALSE (selector.isVisible());

    selector.setVisible (true);
    selector.itemChosen (&selector.getList(), 7, 0);
    EXPECT_EQ (chosen, (std::vector<int> { 7 }));
    EXPECT_FALSE (selector.isVisible());
    selector.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (cancels, 3) << "a choice cleared the cancel action";

    // A cancel action may replace itself while it runs.
    int replaced = 0;
    selector.setCancelCallback ([&] { selector.setCancelCallback ([&] { ++replaced; }); });
    selector.focusLost (juce::Component::focusChangedDirectly);
    selector.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (replaced, 1);
}

TEST (LumaroScrollBar, TheThumbFollowsTheRangeAndGrowsWhileHovered)
{
    OpenGlScrollBar bar;
    bar.setBounds (0, 0, 10, 100);
    bar.setRangeLimits (0.0, 400.0);
    bar.setCurrentRange (100.0, 100.0);
    auto& quad = *bar.getQuad();
    quad.updateThumb();
    EXPECT_FLOAT_EQ (quad.getQuadY (0), 1.0f - 2.0f * 200.0f / 400.0f); // bottom of the thumb
    EXPECT_FLOAT_EQ (quad.getQuadHeight (0), 0.5f);
    EXPECT_FLOAT_EQ (quad.getQuadX (0), 0.0f); // the right half at rest
    EXPECT_FLOAT_EQ (quad.getRounding(), 5.0f);

    juce::Image image (juce::Image::ARGB, 10, 100, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    bar.mouseEnter (mouseEvent (bar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    for (int i = 0; i < 5; ++i)
        quad.render (wrapper, true);
    EXPECT_FLOAT_EQ (quad.getHoverAmount(), 1.0f);
    EXPECT_FLOAT_EQ (quad.getQuadX (0), -1.0f);
    bar.mouseExit (mouseEvent (bar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    quad.render (wrapper, true);
    EXPECT_FLOAT_EQ (quad.getHoverAmount(), 0.8f);

    // Nothing to scroll: the thumb fills the bar; an empty range stays finite.
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (0.0, 100.0);
    quad.updateThumb();
    EXPECT_FLOAT_EQ (quad.getQuadHeight (0), 2.0f);
    bar.setRangeLimits (0.0, 0.0);
    quad.updateThumb();
    EXPECT_TRUE (std::isfinite (quad.getQuadY (0)));

    bar.setColor (juce::Colour (0x40ffffff));
    bar.mouseDown (mouseEvent (bar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_GT (quad.getColor().getAlpha(), 0x40);
    bar.mouseUp (mouseEvent (bar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (quad.getColor(), juce::Colour (0x40ffffff));
    wrapper.restoreViewPort();
}

TEST (LumaroWidgetPieces, FileDropsIncrementersAndTheWavetableControlStrip)
{
    // One audio file of a readable kind, whatever the case of its extension.
    struct Drop : AudioFileDropSource
    {
        void audioFileLoaded (const juce::File& file) override { loaded.push_back (file.getFileName()); }
        std::vector<juce::String> loaded;
    } drop;
    struct Heard : AudioFileDropSource::Listener
    {
        void audioFileLoaded (const juce::File& file) override { loaded.push_back (file.getFileName()); }
        std::vector<juce::String> loaded;
    } heard;
    drop.addListener (&heard);
    EXPECT_TRUE (drop.getWildcard().contains ("*.wav"));
    EXPECT_TRUE (drop.isInterestedInFileDrag ({ "/tmp/kick.WAV" }));
    EXPECT_TRUE (drop.isInterestedInFileDrag ({ "/tmp/pad.flac" }));
    EXPECT_FALSE (drop.isInterestedInFileDrag ({ "/tmp/a.wav", "/tmp/b.wav" }));
    EXPECT_FALSE (drop.isInterestedInFileDrag ({ "/tmp/notes.txt" }));
    EXPECT_FALSE (drop.isInterestedInFileDrag ({ "/tmp/wav" }));
    drop.filesDropped ({ "/tmp/kick.wav", "/tmp/snare.wav" }, 0, 0);
    drop.filesDropped ({}, 0, 0);
    EXPECT_EQ (drop.loaded, (std::vector<juce::String> { "kick.wav" }));
    EXPECT_EQ (heard.loaded, drop.loaded);

    // Arrows beside a slider step it by one within its range.
    juce::Slider steps;
    steps.setRange (0.0, 3.0, 1.0);
    IncrementerButtons arrows (&steps);
    arrows.setBounds (0, 0, 12, 21);
    EXPECT_EQ (arrows.getUpButton().getBounds(), juce::Rectangle<int> (0, 0, 12, 11));
    EXPECT_EQ (arrows.getDownButton().getBounds(), juce::Rectangle<int> (0, 11, 12, 10));
    for (int i = 0; i < 5; ++i)
        arrows.buttonClicked (&arrows.getUpButton());
    EXPECT_DOUBLE_EQ (steps.getValue(), 3.0);
    arrows.buttonClicked (&arrows.getDownButton());
    EXPECT_DOUBLE_EQ (steps.getValue(), 2.0);

    // The up arrow points up and the down arrow down, each filling most of
    // the width of its flat button.
    for (int id : { Skin::kIconButtonOff, Skin::kIconButtonOffHover, Skin::kIconButtonOffPressed })
        arrows.setColour (id, juce::Colours::white);
    arrows.setBounds (0, 0, 40, 40);
    juce::Image picture (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (picture);
        arrows.paintEntireComponent (g, true);
    }
    auto litInRow = [&] (int y) {
        int n = 0;
        for (int x = 0; x < 40; ++x)
            n += picture.getPixelAt (x, y).getBrightness() > 0.5f;
        return n;
    };
    for (juce::Button* button : { (juce::Button*) &arrows.getUpButton(), (juce::Button*) &arrows.getDownButton() })
    {
        const auto b = button->getBounds();
        int first = -1, last = -1, widest = 0;
        for (int y = b.getY(); y < b.getBottom(); ++y)
            if (const int n = litInRow (y); n > 0)
            {
                first = first < 0 ? y : first;
                last = y;
                widest = std::max (widest, n);
            }
        ASSERT_GE (first, 0) << "an arrow is drawn";
        const bool pointsUp = button == &arrows.getUpButton();
        EXPECT_EQ (litInRow (first) < litInRow (last), pointsUp);
        EXPECT_GE (widest, 20) << "over half the button's width";
    }

    // The overlay's strip is centred over the edit area (wider ones overhang
    // it) and titles only the columns its dividers make.
    Bench bench;
    WavetableComponentOverlay overlay ("overlay");
    bench.section.addSubSection (&overlay);
    overlay.setBounds (bench.getLocalBounds());
    overlay.setControlsWidth (200);
    overlay.setEditBounds ({ 50, 100, 100, 40 });
    auto& strip = overlay.getControlsBackground();
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 100, 200, 40));
    EXPECT_EQ (strip.getNumShownTitles(), 0);
    EXPECT_EQ (strip.getNumShownLines(), 0);
    strip.addLine (60);
    strip.addLine (130);
    for (const char* title : { "PHASE", "MIX", "STYLE", "EXTRA" })
        strip.addTitle (title);
    EXPECT_EQ (strip.getNumShownLines(), 2);
    EXPECT_EQ (strip.getNumShownTitles(), 3);
    // A cell runs from one divider to the next: (60, 0, 70, 16).
    EXPECT_EQ (strip.getTitleText (1).getBounds(), juce::Rectangle<int> (60, 0, 70, 16));
    EXPECT_EQ (strip.getTitleText (2).getRight(), 200);
    strip.clearTitles();
    EXPECT_EQ (strip.getNumShownTitles(), 0);

    // One title and no dividers: the title spans the whole strip. Dividers
    // past the sixteenth are not drawn.
    strip.clearLines();
    strip.addTitle ("BOOST");
    EXPECT_EQ (strip.getNumShownTitles(), 1);
    EXPECT_EQ (strip.getTitleText (0).getBounds(), juce::Rectangle<int> (0, 0, 200, 16));
    for (int i = 0; i < 20; ++i)
        strip.addLine (5 + 10 * i);
    strip.recompute();
    EXPECT_EQ (strip.getNumShownLines(), 16);
    strip.clearTitles();
    EXPECT_FALSE (overlay.isInitialized());
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    overlay.initOpenGlComponents (wrapper);
    EXPECT_TRUE (overlay.isInitialized());
    EXPECT_FALSE (overlay.setTimeDomainBounds ({ 0, 0, 10, 10 }));
}

TEST (LumaroWidgetPieces, EveryWidgetTearsDownCleanlyInTheMiddleOfUse)
{
    // JUCE places the call-out box on a screen; without one it cannot.
    if (! brimvale::test::haveDisplay())
        GTEST_SKIP() << "needs a display";
    for (int order = 0; order < 2; ++order)
    {
        auto bench = std::make_unique<Bench>();
        auto* bridge = bench->plugin.getBridge ("filter_1_cutoff");
        Gestures gestures;
        bridge->addListener (&gestures);

        auto cutoff = SynthSlider::create ("filter_1_cutoff");
        bench->section.addSlider (cutoff.get());
        cutoff->setBounds (10, 10, 60, 60);
        cutoff->mouseDown (mouseEvent (*cutoff, { 20.0f, 20.0f }, { 20.0f, 20.0f })); // a drag left open
        auto typed = SynthSlider::create ("delay_feedback");
        bench->section.addSlider (typed.get());
        typed->setBounds (80, 10, 60, 60);
        typed->showTextEntry(); // an entry left open
        auto tempo = std::make_unique<TempoSelector> ("lfo_1_sync");
        bench->section.addSlider (tempo.get());
        tempo->setBounds (150, 10, 30, 20);
        auto pattern = std::make_unique<PaintPatternSelector> ("distortion_filter_order", 2);
        bench->section.addSlider (pattern.get());
        pattern->setBounds (190, 10, 30, 20);
        auto tabs = std::make_unique<ModulationTabSelector> ("lfo", 4);
        bench->section.addSubSection (tabs.get());
        tabs->setBounds (230, 10, 60, 200);
        tabs->getButton (1)->mouseDown (mouseEvent (*tabs->getButton (1), { 5.0f, 5.0f }, { 5.0f, 5.0f }));
        auto quantize = std::make_unique<TransposeQuantizeButton>();
        bench->section.addOpenGlComponent (quantize.get());
        quantize->setBounds (300, 10, 30, 20);
        quantize->mouseDown (mouseEvent (*quantize, { 5.0f, 5.0f }, { 5.0f, 5.0f })); // its call-out stays open
        EXPECT_TRUE (quantize->isCallOutOpen());
        auto list = std::make_unique<SinglePopupSelector>();
        bench->section.addSubSection (list.get());
        list->setBounds (10, 100, 100, 100);
        PopupItems items;
        items.addItem (1, "One");
        list->setItems (items);
        auto overlay = std::make_unique<WavetableComponentOverlay> ("overlay");
        bench->section.addSubSection (overlay.get());
        overlay->setBounds (bench->getLocalBounds());

        // One render pass over everything, then the editor goes mid-use,
        // either widgets first (as sections own them) or the whole bench.
        juce::Image image (juce::Image::ARGB, 400, 300, true);
        {
            juce::Graphics g (image);
            OpenGlWrapper wrapper (g);
            bench->section.initOpenGlComponents (wrapper);
            bench->section.renderOpenGlComponents (wrapper, true);
            wrapper.restoreViewPort();
        }
        if (order == 0)
        {
            quantize.reset();
            tabs.reset();
            cutoff.reset();
            typed.reset();
        }
        else
        {
            cutoff.reset();
            quantize.reset();
            typed.reset();
            tabs.reset();
        }
        overlay.reset();
        list.reset();
        pattern.reset();
        tempo.reset();
        drainMessages();
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1); // the drag the editor cut short still ended
        bridge->removeListener (&gestures);
        bench.reset();
        drainMessages();
    }
}

TEST (LumaroWidgetPieces, SaveOverlayModesAndTheTuningName)
{
    SaveSection save ("save");
    save.setSavePresetMode (false);
    save.setFileTypeText ("LFO");
    save.setFileExtension (LumaroLibrary::defaultExtension (LumaroLibrary::kLfos));
    save.setFileData (nlohmann::json { { "num_points", 2 } });
    EXPECT_EQ (save.getFileTypeText(), "LFO");
    EXPECT_EQ (save.getFileData()["num_points"], 2);
    save.setSavePresetMode (true);
    EXPECT_EQ (save.getFileTypeText(), "Preset");
    EXPECT_EQ (save.getFileExtension(), "rozoz");

    Tuning tuning;
    EXPECT_EQ (tuning.getName(), "");
    juce::TemporaryFile scale ("scl");
    ASSERT_TRUE (scale.getFile().replaceWithText ("! test\nJust Fifths\n2\n3/2\n2/1\n"));
    const juce::File named = scale.getFile().getSiblingFile ("Fifths.scl");
    ASSERT_TRUE (scale.getFile().copyFileTo (named));
    juce::String error;
    ASSERT_TRUE (tuning.loadScalaFile (named, error)) << error;
    EXPECT_EQ (tuning.getName(), "Fifths");
    ASSERT_TRUE (tuning.loadKeyboardMapLines ({ "0", "0", "127", "60", "69", "440.0", "0" }, "Wide", error)) << error;
    EXPECT_EQ (tuning.getName(), "Wide / Fifths");
    named.deleteFile();
}

// An overlay's listeners hear of a change of its visibility before it takes
// effect, in the order of the listener set (by address, not by when they
// were added).
TEST (LumaroOverlay, ListenersHearOfShowingAndHidingInSetOrderBeforeTheChange)
{
    Overlay overlay ("overlay");
    overlay.setVisible (false);
    struct Heard
    {
        const void* listener;
        bool shown, wasVisible;
    };
    std::vector<Heard> heard;
    struct Recorder : Overlay::Listener
    {
        void overlayBecameVisible (Overlay* o) override { log->push_back ({ this, true, o->isVisible() }); }
        void overlayBecameHidden (Overlay* o) override { log->push_back ({ this, false, o->isVisible() }); }
        std::vector<Heard>* log = nullptr;
    };
    std::array<Recorder, 3> recorders;
    for (int i = 2; i >= 0; --i)
    {
        recorders[(size_t) i].log = &heard;
        overlay.addOverlayListener (&recorders[(size_t) i]);
    }
    for (bool shown : { true, false })
    {
        heard.clear();
        overlay.setVisible (shown);
        EXPECT_EQ (overlay.isVisible(), shown);
        ASSERT_EQ (heard.size(), recorders.size());
        for (size_t i = 0; i < heard.size(); ++i)
        {
            EXPECT_EQ (heard[i].listener, &recorders[i]) << i;
            EXPECT_EQ (heard[i].shown, shown) << i;
            EXPECT_EQ (heard[i].wasVisible, ! shown) << "told before the change, " << i;
        }
    }
    overlay.removeOverlayListener (&recorders[1]);
    heard.clear();
    overlay.setVisible (true);
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0].listener, &recorders[0]);
    EXPECT_EQ (heard[1].listener, &recorders[2]);
}

// Setting an overlay's size ratio keeps it in the overlay alone: the
// section's own ratio and its sub-sections' stay as they were.
TEST (LumaroOverlay, ItsSizeRatioIsItsOwn)
{
    Overlay overlay ("overlay");
    SynthSection inner ("inner");
    overlay.addSubSection (&inner);
    EXPECT_FLOAT_EQ (overlay.getOverlaySizeRatio(), 1.0f);
    overlay.setSizeRatio (1.75f);
    EXPECT_FLOAT_EQ (overlay.getOverlaySizeRatio(), 1.75f);
    EXPECT_FLOAT_EQ (overlay.getSizeRatio(), 1.0f);
    EXPECT_FLOAT_EQ (inner.getSizeRatio(), 1.0f);
    overlay.removeSubSection (&inner);
}

// The overlay screens the whole interface under it in "Overlay Screen", as
// its section sees that colour, and paints no section body into the
// background.
TEST (LumaroOverlay, ItsScreenFillsItInTheOverlayScreenColourAndItHasNoBody)
{
    brimvale::test::LumaroTestHost host (300, 200);
    Overlay overlay ("overlay");
    host.addAndMakeVisible (overlay);
    const juce::Colour screen (0xff336699);
    overlay.setColour (Skin::kOverlayScreen, screen);
    overlay.setColour (Skin::kBody, juce::Colours::red);
    overlay.setColour (Skin::kWidgetBackground, juce::Colours::lime);
    overlay.setBounds (20, 10, 200, 100);
    EXPECT_EQ (overlay.getBackground().getColor(), screen);
    EXPECT_EQ (overlay.getBackground().getBounds(), overlay.getLocalBounds());

    juce::Image image (juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
    {
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        overlay.renderOpenGlComponents (wrapper, true);
        wrapper.restoreViewPort();
    }
    for (const juce::Point<int> p : { juce::Point<int> (20, 10), juce::Point<int> (120, 60), juce::Point<int> (219, 109) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), screen) << p.toString();
    for (const juce::Point<int> p : { juce::Point<int> (19, 60), juce::Point<int> (220, 60), juce::Point<int> (120, 110) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

    juce::Image background (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (background);
        overlay.paintBackground (g);
    }
    int painted = 0;
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            painted += background.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (painted, 0);
}

TEST (LumaroSlider, FollowsTheEditorsHertzSetting)
{
    for (const bool hertz : { true, false })
    {
        LoadSave::setConfigValue ("hz_frequency", hertz);
        SynthPlugin plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        auto* frame = dynamic_cast<SynthEditor*> (editor.get())->getFullInterface();
        ASSERT_NE (frame, nullptr);
        auto cutoff = SynthSlider::create ("filter_1_cutoff");
        frame->addSlider (cutoff.get());
        cutoff->setFrequencyDisplayDetails();
        EXPECT_EQ (cutoff->getTextFromValue (69.0) == "440.0 Hz", hertz);
        // A skin reload keeps the setting.
        frame->reloadSkin (Skin());
        EXPECT_EQ (cutoff->getTextFromValue (69.0) == "440.0 Hz", hertz);
        // The editor goes first, as a section goes before the controls its
        // derived class owns.
        editor.reset();
        cutoff.reset();
    }
}

TEST (LumaroPeakMeter, BarAndHoldLineFollowThePeaksAndOversTurnItAccentForAbout72Frames)
{
    // A right-channel meter 200 pixels wide; the bar's gradient in plain
    // red ("Widget Secondary 1" and 2), the clip colours blue ("Widget
    // Accent 1" and 2).
    Bench bench;
    PeakMeterViewer meter (false);
    brimvale::test::setColours (meter, { { Skin::kWidgetSecondary1, juce::Colours::red },
                                         { Skin::kWidgetSecondary2, juce::Colours::red },
                                         { Skin::kWidgetAccent1, juce::Colours::blue },
                                         { Skin::kWidgetAccent2, juce::Colours::blue },
                                         { Skin::kBackground, {} }, { Skin::kBody, {} } });
    bench.section.addOpenGlComponent (&meter);
    bench.section.addAndMakeVisible (meter);
    meter.setBounds (0, 0, 200, 20);
    rozoz::StatusProbe* peak = bench.plugin.getEngine().getStatusOutput ("peak_meter");
    rozoz::StatusProbe* hold = bench.plugin.getEngine().getStatusOutput ("peak_meter_memory");
    ASSERT_NE (peak, nullptr);
    ASSERT_NE (hold, nullptr);
    auto frame = [&] (float right, float held, bool animate = true) {
        peak->store (rozoz::poly_float (0.0f, right, 0.0f, right));
        hold->store (rozoz::poly_float (0.0f, held, 0.0f, held));
        return brimvale::test::renderWidget (meter, 200, 20, animate);
    };
    auto colourAt = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 10); };

    // 0 dB sits at 86.5 % of the width; -20 dB at 2 ((80 - 20) / 86)^2 - 1.
    EXPECT_NEAR (PeakMeterViewer::position (1.0f), 2.0f * 0.86533266f - 1.0f, 1.0e-5f);
    const float barEnd = (PeakMeterViewer::position (0.1f) + 1.0f) * 100.0f;   // 97.3
    const float holdEnd = (PeakMeterViewer::position (0.5f) + 1.0f) * 100.0f;  // 148.0, the line just left of it
    ASSERT_NEAR (barEnd, 97.34f, 0.05f);
    juce::Image image = frame (0.1f, 0.5f);
    EXPECT_EQ (colourAt (image, 5), juce::Colours::red);
    EXPECT_EQ (colourAt (image, 95), juce::Colours::red);
    EXPECT_EQ (colourAt (image, 100).getAlpha(), 0);
    EXPECT_EQ (colourAt (image, 140).getAlpha(), 0);
    EXPECT_GT (colourAt (image, (int) holdEnd).getRed(), 200); // the one-pixel hold line
    EXPECT_EQ (colourAt (image, (int) holdEnd + 2).getAlpha(), 0);
    // The left meter reads the other lane; without animation nothing is drawn.
    EXPECT_EQ (frame (0.1f, 0.5f, false).getPixelAt (5, 10).getAlpha(), 0);

    // A peak of exactly 1 is no over; 1.0001 is, and the bar turns blue from
    // the next frame for about 72 frames (0.014 less a frame), then red.
    frame (1.0f, 1.0f);
    EXPECT_EQ (meter.getClipAmount(), 0.0f);
    EXPECT_EQ (colourAt (frame (0.1f, 0.5f), 5), juce::Colours::red);
    EXPECT_EQ (colourAt (frame (1.0001f, 0.5f), 5), juce::Colours::red);
    for (int i = 2; i <= 72; ++i)
        ASSERT_EQ (colourAt (frame (0.1f, 0.5f), 5), juce::Colours::blue) << "frame " << i;
    EXPECT_EQ (colourAt (frame (0.1f, 0.5f), 5), juce::Colours::red);
    // An over in the hold memory counts as well.
    frame (0.1f, 1.5f);
    EXPECT_EQ (colourAt (frame (0.1f, 0.5f), 5), juce::Colours::blue);
    bench.section.removeChildComponent (&meter);
}

// The oscilloscope puts a memory value v at (1 - v) of half its height: 0.5
// of the left channel a quarter down, -0.25 of the right five eighths down.
TEST (LumaroAnalysers, TheOscilloscopeDrawsEachChannelAtItsValue)
{
    Bench bench;
    bench.plugin.prepareToPlay (44100.0, 64);
    std::vector<rozoz::poly_float> frames (8192, rozoz::poly_float (0.5f, -0.25f, 0.5f, -0.25f));
    bench.plugin.updateMemoryOutput ((int) frames.size(), frames.data());
    for (int i = 0; i < Oscilloscope::kResolution; ++i)
    {
        ASSERT_EQ (bench.plugin.getOscilloscopeSample (i, 0), 0.5f) << i;
        ASSERT_EQ (bench.plugin.getOscilloscopeSample (i, 1), -0.25f) << i;
    }
    Oscilloscope scope;
    scope.setOscilloscopeMemory (&bench.plugin);
    brimvale::test::setColours (scope, { { Skin::kWidgetPrimary1, juce::Colours::red },
                                         { Skin::kWidgetPrimary2, {} }, { Skin::kBody, {} } });
    bench.section.addOpenGlComponent (&scope);
    bench.section.addAndMakeVisible (scope);
    scope.setBounds (0, 0, 200, 160);
    const juce::Image image = brimvale::test::renderWidget (scope, 200, 160);
    EXPECT_EQ (scope.getXAt (Oscilloscope::kResolution - 1), 200.0f);
    // The rows the traces cross in the middle column.
    std::vector<int> inked;
    for (int y = 0; y < 160; ++y)
        if (image.getPixelAt (100, y).getRed() > 128 && image.getPixelAt (100, y).getAlpha() > 128)
            inked.push_back (y);
    ASSERT_FALSE (inked.empty());
    for (const int y : inked)
        EXPECT_TRUE (std::abs (y - 40) <= 3 || std::abs (y - 100) <= 3) << "a trace at row " << y;
    for (const int row : { 40, 100 })
        EXPECT_TRUE (std::any_of (inked.begin(), inked.end(), [row] (int y) { return std::abs (y - row) <= 1; }))
            << "no trace at row " << row;
    bench.section.removeChildComponent (&scope);
}

// The spectrum of each point glides towards what the transform finds by a
// share of the way that grows with its level and its height: (its dB over
// -60 dB plus 3 dB per octave of bin index) x 0.008, between 0.06 and 1.
// Its curve rises 3 dB per octave across the width, so silence (every
// point at 0.000001) draws a straight rising line.
TEST (LumaroAnalysers, TheSpectrumGlidesByItsLevelAndTiltsThreeDecibelsAnOctave)
{
    Bench bench;
    bench.plugin.prepareToPlay (44100.0, 64);
    Spectrogram spectrum;
    spectrum.setAudioMemory (&bench.plugin);
    spectrum.setMinDb (-130.0f);
    bench.section.addOpenGlComponent (&spectrum);
    bench.section.addAndMakeVisible (spectrum);
    spectrum.setBounds (0, 0, 299, 130);
    const int last = Spectrogram::kResolution - 1;

    // Silence: a line from 10 dB above the bottom rising by 3 dB for each of
    // the log2 (21000 / 9.2) octaves.
    brimvale::test::renderWidget (spectrum, 299, 130);
    const float octaves = std::log2 (21000.0f / 9.2f);
    for (int i : { 0, 100, 200, last })
    {
        const float h = (float) i / (float) last;
        ASSERT_EQ (spectrum.getAmplitude (0, i), 0.000001f);
        EXPECT_NEAR (spectrum.getXAt (i), h * 299.0f, 1.0e-3f) << i;
        EXPECT_NEAR (spectrum.getYAt (i), 130.0f - (10.0f + 3.0f * h * octaves), 1.0e-2f) << i;
    }

    // A loud 1 kHz tone, then silence: each point falls from where it was
    // by its own share of the way.
    std::vector<rozoz::poly_float> frames ((size_t) SynthBase::kAudioMemorySize);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 44100.0f);
    bench.plugin.updateMemoryOutput ((int) frames.size(), frames.data());
    for (int frame = 0; frame < 3; ++frame)
        brimvale::test::renderWidget (spectrum, 299, 130);
    std::vector<float> before;
    for (int j = 0; j <= last; ++j)
        before.push_back (spectrum.getAmplitude (0, j));
    std::fill (frames.begin(), frames.end(), rozoz::poly_float (0.0f));
    bench.plugin.updateMemoryOutput ((int) frames.size(), frames.data());
    brimvale::test::renderWidget (spectrum, 299, 130);

    const float bin = 44100.0f / 16384.0f;
    const float start = std::log2 (9.2f / bin), end = std::log2 (21000.0f / bin);
    const float range = std::min (end, 15.0f - start) - start;
    int glided = 0, slowest = 0;
    for (int j = 0; j <= last; ++j)
    {
        const float v = (float) j / (float) last * range + start;
        const float previous = before[(size_t) j];
        const float share =
            std::clamp ((20.0f * std::log10 (std::max (previous, 0.000001f) / 0.001f) + 3.0f * v) * 0.008f, 0.06f, 1.0f);
        const float expected = std::max (previous + (0.000001f - previous) * share, 0.000001f);
        EXPECT_NEAR (spectrum.getAmplitude (0, j), expected, expected * 1.0e-3f) << j;
        glided += share > 0.06f && share < 1.0f ? 1 : 0;
        slowest += share == 0.06f && previous > 0.000002f ? 1 : 0;
    }
    EXPECT_GT (glided, 10) << "points near the tone fall by a share of their level";
    EXPECT_GT (slowest, 0) << "quiet low points fall by the least share";
    EXPECT_GT (before[(size_t) std::lround (std::log2 (1000.0f / 9.2f) / octaves * last)], 0.01f) << "the tone was seen";
    bench.section.removeChildComponent (&spectrum);
}

// A pass that draws another part of the editor (a knob's repaint) runs
// every widget's render: the spectrum takes its transform and moves its
// smoothing on, and draws nothing outside its picture's clip.
TEST (LumaroAnalysers, APassThatDoesNotShowTheSpectrumStillMovesItsSmoothingOn)
{
    Bench bench;
    bench.plugin.prepareToPlay (44100.0, 64);
    Spectrogram spectrum;
    spectrum.setAudioMemory (&bench.plugin);
    bench.section.addOpenGlComponent (&spectrum);
    bench.section.addAndMakeVisible (spectrum);
    spectrum.setBounds (0, 0, 299, 130);
    std::vector<rozoz::poly_float> frames ((size_t) SynthBase::kAudioMemorySize);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 44100.0f);
    bench.plugin.updateMemoryOutput ((int) frames.size(), frames.data());

    const int last = Spectrogram::kResolution - 1;
    const int tone = (int) std::lround (std::log2 (1000.0f / 9.2f) / std::log2 (21000.0f / 9.2f) * (float) last);
    ASSERT_EQ (spectrum.getAmplitude (0, tone), 0.000001f);
    juce::Image picture (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (picture);
        g.reduceClipRegion (juce::Rectangle<int> (350, 200, 20, 20));
        OpenGlWrapper wrapper (g);
        spectrum.render (wrapper, true);
        wrapper.restoreViewPort();
    }
    EXPECT_GT (spectrum.getAmplitude (0, tone), 0.001f) << "the tone is taken in";
    EXPECT_GT (spectrum.getAmplitude (1, tone), 0.001f);
    for (int y = 0; y < 130; y += 13)
        for (int x = 0; x < 299; x += 23)
            ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    bench.section.removeChildComponent (&spectrum);
}

//==============================================================================
namespace
{
struct SelectorEvents : PresetSelector::Listener
{
    void prevClicked() override { events.push_back ("prev"); }
    void nextClicked() override { events.push_back ("next"); }
    void textMouseDown (const juce::MouseEvent&) override { events.push_back ("down"); }
    void textMouseUp (const juce::MouseEvent&) override { events.push_back ("up"); }
    std::vector<std::string> events;
};
} // namespace

// A 200 x 20 selector in both layouts: the arrows' squares and the text's
// box and size; then real clicks through the window on each arrow and on
// the text, where an arrow's click reaches the listeners only as that
// arrow's step, never as a press on the text.
TEST (LumaroPresetSelector, ArrowsAndTextSitAndAnswerAsLaidOutInBothModes)
{
    BRIMVALE_NEEDS_DISPLAY ("the clicks go through a window");
    PresetSelector selector;
    SynthSection host ("host");
    Skin skin;
    skin.setValue (Skin::kNone, Skin::kTextComponentFontSize, 14.0f);
    skin.setValue (Skin::kNone, Skin::kTextComponentOffset, 3.0f);
    host.addSubSection (&selector);
    host.setSkinValues (skin, true);
    SelectorEvents listener;
    selector.addListener (&listener);
    host.setBounds (0, 0, 200, 20);
    host.setVisible (true);
    host.addToDesktop (0);
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);

    using R = juce::Rectangle<int>;
    struct Case
    {
        bool textComponentMode;
        R prev, next, text;
        float textSize;
    };
    for (const Case& c : { Case { false, R (0, 0, 20, 20), R (180, 0, 20, 20), R (20, 0, 160, 20), 20.0f * 0.63f },
                           Case { true, R (0, 6, 14, 14), R (186, 6, 14, 14), R (0, 3, 200, 20), 14.0f } })
    {
        SCOPED_TRACE (c.textComponentMode ? "text component mode" : "normal mode");
        selector.setTextComponentMode (c.textComponentMode);
        selector.setBounds (0, 0, 200, 20);
        selector.resized();
        EXPECT_EQ (selector.getPrevButton()->getBounds(), c.prev);
        EXPECT_EQ (selector.getNextButton()->getBounds(), c.next);
        EXPECT_EQ (selector.getTextComponent()->getBounds(), c.text);
        EXPECT_FLOAT_EQ (selector.getTextComponent()->getTextSize(), c.textSize);

        struct Click
        {
            juce::Point<int> at;
            std::vector<std::string> heard;
        };
        for (const Click& click : { Click { c.prev.getCentre(), { "prev" } }, Click { c.next.getCentre(), { "next" } },
                                    Click { juce::Point<int> (100, 10), { "down", "up" } } })
        {
            listener.events.clear();
            const auto source = juce::MouseInputSource::InputSourceType::mouse;
            const auto at = click.at.toFloat();
            juce::int64 time = juce::Time::currentTimeMillis();
            peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time);
            peer->handleMouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time += 10);
            peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time += 10);
            drainMessages();
            EXPECT_EQ (listener.events, click.heard) << click.at.toString();
        }
    }
    host.removeFromDesktop();
}

// The dice button: a right press runs its other action (the seed menu) and
// nothing else; a left press clicks it, and when it was held 450 ms or more
// without a drag, also runs the other action after the click. A press
// whose start time is not known (0) counts as short.
TEST (LumaroSeedButton, ARightOrALongPressRunsTheOtherActionAShortOneOnlyClicks)
{
    struct Press
    {
        const char* what;
        bool right;
        int heldMs;
        bool dragged, startKnown;
        std::vector<juce::String> heard;
    };
    const Press presses[] = {
        { "right", true, 600, false, true, { "menu" } },
        { "short", false, 200, false, true, { "click" } },
        { "just short", false, 449, false, true, { "click" } },
        { "just long", false, 450, false, true, { "click", "menu" } },
        { "long", false, 900, false, true, { "click", "menu" } },
        { "long but dragged", false, 900, true, true, { "click" } },
        { "long without a start", false, 900, false, false, { "click" } },
    };
    for (const auto& press : presses)
    {
        RandomizeSeedButton seed;
        seed.setBounds (0, 0, 30, 30);
        seed.setVisible (true);
        std::vector<juce::String> heard;
        seed.onClick = [&heard] { heard.push_back ("click"); };
        seed.setMenuCallback ([&heard] { heard.push_back ("menu"); });

        const auto mods = juce::ModifierKeys (press.right ? juce::ModifierKeys::rightButtonModifier
                                                          : juce::ModifierKeys::leftButtonModifier);
        const juce::Time start (press.startKnown ? juce::Time::getCurrentTime().toMilliseconds() : 0);
        const juce::Time end (start.toMilliseconds() + press.heldMs);
        const juce::Point<float> at (15.0f, 15.0f);
        auto event = [&] (juce::Time time, bool dragged) {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                     juce::MouseInputSource::defaultTiltY, &seed, &seed, time, at, start, 1, dragged);
        };
        seed.mouseDown (event (start, false));
        seed.mouseUp (event (end, press.dragged));
        EXPECT_EQ (heard, press.heard) << press.what;
        EXPECT_FALSE (seed.isHeld()) << press.what;
        EXPECT_FALSE (seed.isDown()) << press.what << ": no press is left hanging";
    }
}
