/*
 * Builds the synth's window, ties its controls to the processor's parameters and runs the dialogs
 * for presets, waves and voices. Most controls reach their parameter through a JUCE attachment,
 * but the wave boxes are written by waveChosen and read back by a timer, since some of their items
 * also open a file dialog. The operator view sets which rows resized() places and paint() labels,
 * and the window's height follows it. Dialogs and menus answer later, so most of their callbacks
 * hold a SafePointer and do nothing once the editor has gone. Errors come back as texts, where an
 * empty text means success.
 */
#include "hosted/glint12/Glint12Editor.h"
#include "hosting/RotaryBounds.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/ReadableColour.h"
#include "engine/SampleArchive.h"
#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12OpaltoneImport.h"
#include "hosting/PresetFileChoice.h"

#include <cmath>

namespace brvl_glint12
{
namespace
{
// Slightly see-through (alpha 0xd9), so the sand tints it. paint() lays it under the bars and the
// voice name, and bar() sets it again as each bar's own background.
const juce::Colour barBack (0xd93a2a20);
const juce::Colour green (0xff00ff41);
// The two ends of the panel's sand.
const juce::Colour lightSand (0xffcdbea0), darkSand (0xffaa9673);

// `c`, or the lightness of it that reads at 3:1 on both ends of the sand.
juce::Colour readableOnSand (juce::Colour c) { return brimvale::readableOn (brimvale::readableOn (c, lightSand), darkSand); }

// Typed text read as a number; a text that reads as not a number ("nan")
// keeps `current`, since a NaN passes the slider's range into the parameter.
double typedNumberOr (const juce::String& text, double current)
{
    // getDoubleValue reads the number at the start and ignores what follows, so "12000 Hz" gives
    // 12000. A text with no number at its start gives 0, which the slider then limits to its
    // range.
    const double v = text.getDoubleValue();
    return std::isnan (v) ? current : v;
}

// Returns at once without waiting for the OK button, so code after a call runs while the box is
// still open.
void warn (const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK");
}
} // namespace

//==============================================================================
void CustomKnobLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                      float startAngle, float endAngle, juce::Slider& slider)
{
    // A wide or tall cell still gets a round knob.
    brimvale::plugins::squareRotaryBounds (x, y, width, height);
    // The dial is the panel colour at about 5/7 of its brightness, cut to whole steps: a channel
    // of 100 becomes 71. Alpha is kept as it is.
    const auto body = juce::Colour ((juce::uint8) (panel.getRed() * 0.71428573f), (juce::uint8) (panel.getGreen() * 0.71428573f),
                                    (juce::uint8) (panel.getBlue() * 0.71428573f), panel.getAlpha());
    const int margin = 6;
    // A cell narrower or lower than 12 pixels would give a negative size after both margins, so
    // the size stops at 0.
    const juce::Rectangle<float> area ((float) (x + margin), (float) (y + margin),
                                       (float) juce::jmax (width - 2 * margin, 0),
                                       (float) juce::jmax (height - 2 * margin, 0));
    g.setColour (body);
    g.fillEllipse (area);
    // For a 38 by 38 cell the margins leave 26, so the radius is 13 and the arc and dot run on a
    // circle of radius 9.
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const auto c = area.getCentre();
    // position runs from 0 to 1 and maps straight onto the sweep from startAngle to endAngle.
    const float angle = startAngle + position * (endAngle - startAngle);
    // A disabled knob loses its value arc but keeps its dot, so its position can still be read.
    if (slider.isEnabled())
    {
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, radius - 4.0f, radius - 4.0f, 0.0f, startAngle, angle, true);
        g.setColour (accent.withAlpha ((juce::uint8) 0x99));
        g.strokePath (arc, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
    g.setColour (accent);
    // JUCE measures these angles clockwise from the top, hence sine for x and minus cosine for y:
    // angle 0 puts the dot above the centre, a quarter turn puts it to the right. The 3 taken off
    // centres the 6 pixel dot on that point.
    g.fillEllipse (c.x + std::sin (angle) * (radius - 4.0f) - 3.0f, c.y - std::cos (angle) * (radius - 4.0f) - 3.0f, 6.0f, 6.0f);
}

void CustomKnobLNF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const juce::Rectangle<float> box (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (panel);
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 2.0f, 1.5f);
    // The division is done in whole numbers, so heights 24 and 25 both give 12 and the arrow stays
    // on whole pixels.
    const float h2 = (float) (height / 2);
    juce::Path arrow;
    // The three points make a triangle pointing down near the right edge. In a box of 80 by 24
    // they are (65, 10), (70, 15) and (75, 10).
    arrow.addTriangle ((float) width - 15.0f, h2 - 2.0f, (float) width - 10.0f, h2 + 3.0f, (float) width - 5.0f, h2 - 2.0f);
    g.setColour (accent);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
}

void CustomKnobLNF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over, bool)
{
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) juce::jmax (b.getWidth() - 2, 0), (float) juce::jmax (b.getHeight() - 2, 0));
    // Moves a channel 2/7 of the way to white: 0 becomes 72 and 255 stays 255. It cannot overflow,
    // since the result lies between the old value and 255.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * 0.71428573f); };
    // Just the mouse being over the button changes the fill; the pressed state is not used, so a
    // press has no look of its own.
    g.setColour (over ? juce::Colour (lift (panel.getRed()), lift (panel.getGreen()), lift (panel.getBlue()), panel.getAlpha()) : panel);
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, 2.0f, 1.0f);
}

void CustomKnobLNF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (panel);
    g.setColour (outline);
    g.drawRect (0, 0, width, height, 1);
}

void CustomKnobLNF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool,
                                       bool highlighted, bool, bool, const juce::String& text, const juce::String&,
                                       const juce::Drawable*, const juce::Colour*)
{
    // A separator draws nothing of its own and shows as a gap in the panel colour.
    if (separator)
        return;
    if (highlighted)
    {
        g.setColour (outline);
        g.fillRect (area);
    }
    g.setColour (highlighted ? accent : juce::Colours::white);
    g.setFont (14.0f);
    auto r = area.withTrimmedLeft (10).withTrimmedRight (10);
    // An item narrower than the 20 pixels trimmed above would otherwise risk a negative text
    // width.
    g.drawFittedText (text, r.withWidth (juce::jmax (r.getWidth(), 0)), juce::Justification::centredLeft, 1);
}

//==============================================================================
RatioKnob::RatioKnob() { setPopupMenuEnabled (false); }

// Works from the value and mouse position at the start of the drag, not from the last event, so
// rounding does not pile up and moving back to the start brings back the start value.
double RatioKnob::rightDragValue (double start, int pixelsUp)
{
    // One step of 0.25 for every 8 pixels, rounded to the nearest step. From 1.0, 20 pixels up is
    // 2.5 steps, rounded to 3, which gives 1.75; 3 pixels round to no step at all.
    const double steps = std::round ((double) pixelsUp * 0.125);
    return juce::jlimit (0.0, 20.0, start + 0.25 * steps);
}

void RatioKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The value is read before the base class sees the click, because the base may move the
        // slider on mouse down.
        dragStartValue = getValue();
        dragStartY = e.getScreenY();
        rightDrag = true;
        // The base still gets the click so that it announces the start of a drag; the attachment
        // answers by opening a change gesture for the host, and mouseUp closes it.
        juce::Slider::mouseDown (e);
        // Undoes any move the base made, without telling listeners again.
        setValue (dragStartValue, juce::dontSendNotification);
        return;
    }
    rightDrag = false;
    juce::Slider::mouseDown (e);
}

void RatioKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A right drag bypasses the base class, which would apply its own drag scale. The synchronous
    // notification lets the attachment write the parameter during the call.
    if (rightDrag)
        setValue (rightDragValue (dragStartValue, dragStartY - e.getScreenY()), juce::sendNotificationSync);
    else if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void RatioKnob::mouseUp (const juce::MouseEvent& e)
{
    // Cleared on release whichever button was used, so the flag cannot carry over into the next
    // drag. The base call then ends the drag it began in mouseDown.
    rightDrag = false;
    juce::Slider::mouseUp (e);
}

//==============================================================================
Glint12SynthAudioProcessorEditor::Glint12SynthAudioProcessorEditor (Glint12SynthAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lnf);
    for (int n = 0; n < numOperators; ++n)
    {
        auto& row = rows[(size_t) n];
        knob (row.attack, makeOperatorParamId (n, "attack"), true);
        knob (row.decay, makeOperatorParamId (n, "decay"), true);
        knob (row.sustain, makeOperatorParamId (n, "sustain"), true);
        knob (row.release, makeOperatorParamId (n, "release"), true);
        knob (row.level, makeOperatorParamId (n, "level"), true);
        knob (row.ratio, makeOperatorParamId (n, "ratio"), true);
        toggle (row.cancel, makeOperatorParamId (n, "cancel"));
        knob (row.delay, makeOperatorParamId (n, "delay"), true);
        // Ids 1 to 4 are the built-in waves and 5 to 7 the table sizes; the separator takes no id.
        // So the id is the "osc" value plus 1, a rule that waveChosen and timerCallback also rely
        // on.
        row.wave.addItemList ({ "Sine", "Tri", "Saw", "Square" }, 1);
        row.wave.addSeparator();
        row.wave.addItemList ({ "512", "1024", "2048" }, 5);
        const auto* osc = p.getParameterTree().getRawParameterValue (makeOperatorParamId (n, "osc"));
        // Set without notification, since onChange would write the parameter and, for ids 5 to 7,
        // open a file dialog. A value of 4 selects id 5, "512"; a missing parameter selects
        // "Sine".
        row.wave.setSelectedId (juce::jlimit (1, 7, osc != nullptr ? (int) std::lround (osc->load()) + 1 : 1), juce::dontSendNotification);
        row.wave.onChange = [this, n] { waveChosen (n); };
        addAndMakeVisible (row.wave);
    }
    for (int m = 0; m < numOperators; ++m)
        for (int t = 0; t < numOperators; ++t)
            if (m != t)
            {
                // The diagonal entries stay null because an operator's route to itself is its
                // feedback knob. Code that walks the whole matrix must test the pointer first.
                routes[(size_t) m][(size_t) t] = std::make_unique<juce::ToggleButton>();
                toggle (*routes[(size_t) m][(size_t) t], makeRouteParamId (m, t));
            }
    // Made after the route toggles so that they lie above them: where a knob's bounds reach over a
    // neighbouring toggle, the knob gets the mouse.
    for (int n = 0; n < numOperators; ++n)
        knob (rows[(size_t) n].feedback, makeFeedbackParamId (n), false);

    for (auto* b : { &randomize, &stabButton, &save, &load, &halve })
        addAndMakeVisible (*b);
    // The sound makers switch the route toggles; their attachments write
    // what changed, each inside a gesture.
    const RouteSwitch switchToggle = [this] (int m, int t, bool on) {
        // Synchronous, so the attachment has written the parameter before this returns and the
        // sound maker goes on with the new route in place. A toggle already in the wanted state
        // sends nothing.
        if (auto& button = routes[(size_t) m][(size_t) t])
            button->setToggleState (on, juce::sendNotificationSync);
    };
    randomize.onClick = [this, switchToggle] {
        // Seeded from the clock in milliseconds, so presses at different moments start from
        // different seeds.
        brimvale::Lcg48 random ((std::uint64_t) juce::Time::currentTimeMillis());
        randomizeRoutesAndLevels (processor, random, switchToggle);
    };
    stabButton.onClick = [this, switchToggle] {
        brimvale::Lcg48 random ((std::uint64_t) juce::Time::currentTimeMillis());
        stab (processor, random, switchToggle);
    };
    halve.onClick = [this] { halveModulatorLevels (processor); };
    save.onClick = [this] { savePreset(); };
    load.onClick = [this] { loadPreset(); };
    toggle (feedbackMode, "feedbackModeExp");
    combo (engine, "fmEngineMode", { "Phase Modulation", "Linear FM Mode", "Lin. FM Through Zero", "Exponential FM Mode", "Exp. FM Through Zero" });
    knob (chorusAmount, "chorusAmount", false);
    knob (chorusWidth, "chorusWidth", false);
    nyquist.setSliderStyle (juce::Slider::LinearHorizontal);
    nyquist.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    nyquist.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff303030));
    // The look's blue thumb reads at 1.6:1 on the sand.
    nyquist.setColour (juce::Slider::thumbColourId, readableOnSand (nyquist.findColour (juce::Slider::thumbColourId)));
    addAndMakeVisible (nyquist);
    if (p.getParameterTree().getParameter ("nyquistLimit") != nullptr)
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (p.getParameterTree(), "nyquistLimit", nyquist));
    // These must come after the attachment, whose constructor puts in its own text functions and
    // would replace them. updateText then redraws the value, which was first written with the
    // attachment's text.
    nyquist.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)) + " Hz"; };
    nyquist.valueFromTextFunction = [this] (const juce::String& s) { return typedNumberOr (s, nyquist.getValue()); };
    nyquist.updateText();

    // Each item's id is its operator view plus 1, because a JUCE item id may not be 0: "All" is
    // view 0, "1" to "12" are views 1 to 12, the pairs 13 to 18, the fours 19 to 21 and the halves
    // 22 and 23. visibleOperators decodes the same numbers, so both must change together.
    view.addItem ("All", 1);
    for (int n = 1; n <= 12; ++n)
        view.addItem (juce::String (n), n + 1);
    view.addSeparator();
    for (int k = 0; k < 6; ++k)
        view.addItem (juce::String (2 * k + 1) + " & " + juce::String (2 * k + 2), 14 + k);
    view.addSeparator();
    for (int k = 0; k < 3; ++k)
        view.addItem (juce::String (4 * k + 1) + " to " + juce::String (4 * k + 4), 20 + k);
    view.addSeparator();
    view.addItem ("1 to 6", 23);
    view.addItem ("7 to 12", 24);
    // "All" rather than "1": the editor opens on all twelve operators.
    view.setSelectedId (1, juce::dontSendNotification);
    view.onChange = [this] { setOperatorView (view.getSelectedId() - 1); };
    addAndMakeVisible (view);

    addAndMakeVisible (opaltone);
    opaltone.setTooltip ("New sounds made from Opaltone voices, or a voice imported from a .syx file");
    opaltone.onClick = [this] { showOpaltoneMenu(); };
    toggle (opaltoneMode, "opaltoneMode");
    opaltoneMode.setTooltip ("Opaltone-style envelope curves and feedback");
    combo (lfoWave, "lfoWave", { "Triangle", "Saw Down", "Saw Up", "Square", "Sine", "S&H" });
    lfoWave.setTooltip ("LFO wave");
    // The three lists run in step with bars, which must not hold more than their seven entries.
    // The order also matters to resized(), which places bars 0 to 4 in the LFO row and bars 5 and
    // 6, the pitch envelope, one row higher.
    const char* labels[] = { "Rate", "Delay", "Pitch", "Wheel", "Amp", "P.Env", "P.Time" };
    const char* ids[] = { "lfoRate", "lfoDelay", "lfoPitch", "lfoWheel", "lfoAmp", "peStart", "peTime" };
    const char* tips[] = { "LFO speed", "LFO delay: nothing until then, then it fades in",
                           "LFO vibrato depth on every operator's pitch, in cents either way",
                           "Vibrato depth the mod wheel adds at full turn",
                           "LFO tremolo depth (dB at the LFO's peak) on the operators chosen next to it",
                           "Pitch envelope: the note starts this far off pitch ...", "... and glides to its pitch in this time" };
    for (size_t k = 0; k < bars.size(); ++k)
        bar (bars[k], labels[k], ids[k], tips[k]);
    combo (ampTarget, "lfoAmpTarget", { "Amp: Carriers", "Amp: Modulators", "Amp: All" });
    ampTarget.setTooltip ("Which operators the LFO's Amp reaches: carriers (tremolo), modulators (brightness) or all");
    toggle (keySync, "lfoSync");
    keySync.setTooltip ("On: the LFO starts over with every note. Off: all notes share one running LFO");

    // Ten times a second, timerCallback picks up changes that no attachment reports.
    startTimer (100);
    // Comes after the controls are made, because setSize calls resized(), which gives them their
    // places and visibility.
    setSize (935, 771);
    // Allowed because paint() fills the whole area with solid colours; JUCE then need not draw
    // what lies behind.
    setOpaque (true);
}

Glint12SynthAudioProcessorEditor::~Glint12SynthAudioProcessorEditor()
{
    stopTimer();
    // JUCE expects that no component still uses a look when that look is destroyed, so it is taken
    // off here while lnf still exists.
    setLookAndFeel (nullptr);
}

// Styles, shows and attaches one rotary knob. With an unknown id the knob still appears but is
// tied to nothing. The attachment keeps a reference to the slider, so it has to be destroyed
// before the slider is.
void Glint12SynthAudioProcessorEditor::knob (juce::Slider& s, const juce::String& id, bool textBox)
{
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, 45, 14);
    // Dark values: the framework's white does not read on the sand panel.
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff303030));
    addAndMakeVisible (s);
    if (processor.getParameterTree().getParameter (id) != nullptr)
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.getParameterTree(), id, s));
}

void Glint12SynthAudioProcessorEditor::bar (BarSlider& s, const juce::String& label, const juce::String& id, const juce::String& tip)
{
    s.label = label;
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setTooltip (tip);
    s.setColour (juce::Slider::trackColourId, juce::Colour (0x3800ff41));
    s.setColour (juce::Slider::backgroundColourId, barBack);
    s.setColour (juce::Slider::textBoxTextColourId, green);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    addAndMakeVisible (s);
    // Without a parameter the bar stops here and keeps the slider's plain text, since the text
    // functions below use the pointer unchecked.
    auto* parameter = processor.getParameterTree().getParameter (id);
    if (parameter == nullptr)
        return;
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.getParameterTree(), id, s));
    // Set after the attachment, which would otherwise overwrite it. The label is part of the value
    // text, and the parameter itself turns the number into words.
    s.textFromValueFunction = [label, parameter] (double v) {
        return label + " " + parameter->getText (parameter->convertTo0to1 ((float) v), 32);
    };
    s.valueFromTextFunction = [label, &s] (const juce::String& typed) {
        // The text being edited starts with the label, which has to go before the number can be
        // read: "Delay 0.5" becomes "0.5" and gives 0.5, where the whole text would give 0. A
        // number typed alone works too.
        auto text = typed.trim();
        if (text.startsWithIgnoreCase (label))
            text = text.substring (label.length()).trim();
        return typedNumberOr (text, s.getValue());
    };
    s.updateText();
}

// In the loop below, id is a colour id that hides the parameter id of the same name; after the
// loop, id is the parameter's again.
void Glint12SynthAudioProcessorEditor::toggle (juce::ToggleButton& b, const juce::String& id)
{
    // Its text in the name's grey: the look's white reads under 3:1 on the sand.
    b.setColour (juce::ToggleButton::textColourId, juce::Colour (0xff505050));
    // The box's outline and its tick: the look's white reads under 2:1 on
    // the sand, so that an empty box, or routing cell, cannot be seen. Each
    // takes the lightness that reads at 3:1 on both ends of the sand.
    for (auto id : { juce::ToggleButton::tickDisabledColourId, juce::ToggleButton::tickColourId })
        b.setColour (id, readableOnSand (b.findColour (id)));
    addAndMakeVisible (b);
    if (processor.getParameterTree().getParameter (id) != nullptr)
        buttonAttachments.push_back (std::make_unique<ButtonAttachment> (processor.getParameterTree(), id, b));
}

void Glint12SynthAudioProcessorEditor::combo (juce::ComboBox& c, const juce::String& id, const juce::StringArray& items)
{
    // The items must be in before the attachment is made, because it turns the parameter's value
    // into an item by the number of items. They must also stand in the order of the parameter's
    // values.
    c.addItemList (items, 1);
    addAndMakeVisible (c);
    if (processor.getParameterTree().getParameter (id) != nullptr)
        comboAttachments.push_back (std::make_unique<ComboAttachment> (processor.getParameterTree(), id, c));
}

// Turns a view into the first operator, counted from 0, and how many to show. View 15 gives { 4, 2
// }, operators 5 and 6; view 20 gives { 4, 4 }, operators 5 to 8. View 0 and any number outside 1
// to 23 show all twelve.
std::pair<int, int> Glint12SynthAudioProcessorEditor::visibleOperators (int v)
{
    if (v >= 1 && v <= 12)
        return { v - 1, 1 };
    if (v >= 13 && v <= 18)
        return { 2 * (v - 13), 2 };
    if (v >= 19 && v <= 21)
        return { 4 * (v - 19), 4 };
    if (v == 22 || v == 23)
        return { 6 * (v - 22), 6 };
    return { 0, 12 };
}

void Glint12SynthAudioProcessorEditor::setOperatorView (int v)
{
    // Stored before the size changes, because resized() and paint() read it.
    operatorView = v;
    // 52 pixels for each row shown under a fixed 152: a single operator gives 204, a pair 256.
    const int height = 152 + 52 * visibleOperators (v).second;
    // setSize calls resized() only when the size really changes. Going from operator 1 to operator
    // 2 keeps the height at 204, so the rows have to be laid out by hand.
    if (getHeight() != height)
        setSize (935, height);
    else
        resized();
    repaint();
}

void Glint12SynthAudioProcessorEditor::resized()
{
    const auto [first, count] = visibleOperators (operatorView);
    for (int n = 0; n < numOperators; ++n)
    {
        // Rows out of view are hidden and left at the first row's place. A shown row is counted
        // from the first one in view, so operator 5 in view "5 & 6" gets R = 0.
        const bool shown = n >= first && n < first + count;
        const int R = shown ? 52 * (n - first) : 0;
        auto& row = rows[(size_t) n];
        row.delay.setBounds (50, 136 + R, 55, 50);
        juce::Slider* knobs[] = { &row.attack, &row.decay, &row.sustain, &row.release, &row.level, &row.ratio };
        for (int k = 0; k < 6; ++k)
            knobs[k]->setBounds (115 + 59 * k, 136 + R, 55, 50);
        row.cancel.setBounds (474, 152 + R, 30, 20);
        row.wave.setBounds (507, 150 + R, 80, 24);
        // The feedback knob's dial sits in the matrix's diagonal cell; its
        // bounds reach into the empty margins of the toggles either side.
        row.feedback.setBounds (614 + 24 * n, 147 + R, 30, 30);
        for (juce::Component* c : { (juce::Component*) &row.delay, (juce::Component*) &row.cancel, (juce::Component*) &row.wave,
                                    (juce::Component*) &row.feedback })
            c->setVisible (shown);
        for (auto* k : knobs)
            k->setVisible (shown);
        for (int m = 0; m < numOperators; ++m)
            if (auto& route = routes[(size_t) n][(size_t) m])
            {
                // Column m is centred on x = 629 + 24 * m, 12 pixels into its cell. The feedback
                // knob of operator n, 30 wide from 614 + 24 * n, has the same centre in column n,
                // which fills the gap on the diagonal.
                route->setBounds (617 + 24 * m, 150 + R, 24, 24);
                route->setVisible (shown);
            }
    }
    // The chorus knobs side by side: at 612 the amount's dial would reach
    // under the width knob, which would take the drags meant for it there.
    view.setBounds (68, 20, 60, 28);
    nyquist.setBounds (125, 20, 100, 28);
    save.setBounds (230, 20, 47, 28);
    load.setBounds (281, 20, 47, 28);
    randomize.setBounds (332, 20, 83, 28);
    stabButton.setBounds (419, 20, 47, 28);
    halve.setBounds (470, 20, 70, 28);
    feedbackMode.setBounds (674, 20, 100, 28);
    engine.setBounds (760, 20, 150, 28);
    chorusAmount.setBounds (602, 17, 38, 38);
    chorusWidth.setBounds (640, 17, 38, 38);
    opaltone.setBounds (8, 54, 58, 24);
    opaltoneMode.setBounds (72, 54, 96, 24);
    bars[5].setBounds (617, 54, 130, 24);
    bars[6].setBounds (753, 54, 130, 24);
    lfoWave.setBounds (40, 84, 86, 24);
    // Five bars 84 wide with gaps of 4: the first starts at 130 and the last ends at 566.
    for (int k = 0; k < 5; ++k)
        bars[(size_t) k].setBounds (130 + 88 * k, 84, 84, 24);
    ampTarget.setBounds (617, 84, 130, 24);
    keySync.setBounds (753, 84, 96, 24);
}

void Glint12SynthAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The same two colours as lightSand and darkSand. readableOnSand picks its colours against
    // those, so a change here must be made there too.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffcdbea0), 0.0f, 0.0f, juce::Colour (0xffaa9673), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    // Draws in whatever colour and font were set last, so the order of the calls below matters.
    // Text too long for its box ends in dots.
    const auto text = [&g] (const juce::String& s, int x, int y, int w, int h, juce::Justification j = juce::Justification::centredLeft) {
        g.drawText (s, x, y, w, h, j, true);
    };
    // The name in a grey that reads at 3:1 on the sand (white does not),
    // narrowed to its room rather than cut short.
    g.setColour (juce::Colour (0xff505050));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText ("Glint12", 8, 14, 58, 28, juce::Justification::centredLeft, 1, 0.7f);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    text ("brimvale", 9, 27, 58, 28);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.setFont (juce::Font (8.5f));
    text ("VIEW OP", 68, 11, 60, 9, juce::Justification::centred);
    text ("NYQUIST", 165, 11, 70, 9);
    text ("CHORUS", 615, 11, 60, 9, juce::Justification::centred);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    const char* heads[] = { "ATT", "DEC", "SUS", "REL", "VOL", "RATIO" };
    for (int k = 0; k < 6; ++k)
        text (heads[k], 115 + 59 * k, 122, 55, 13, juce::Justification::centred);
    text ("CNCL", 469, 122, 30, 13, juce::Justification::centred);
    text ("DELAY", 50, 122, 55, 13, juce::Justification::centred);
    text ("WAVEFORM", 507, 122, 80, 13, juce::Justification::centred);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const auto [first, count] = visibleOperators (operatorView);
    for (int r = 0; r < count; ++r)
        text ("OP" + juce::String (first + r + 1), 5, 155 + 52 * r, 38, 14, juce::Justification::centredRight);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    text ("ROUTING MATRIX  (Empty Row = Carrier)", 617, 114, 288, 16, juce::Justification::centred);
    g.setFont (juce::Font (10.0f));
    // The column numbers use the same 617 + 24 * k as the route toggles in resized().
    for (int k = 0; k < 12; ++k)
        text (juce::String (k + 1), 617 + 24 * k, 128, 24, 12, juce::Justification::centred);
    // The line starts at 116 and stops 10 above the bottom, so at a height of 126 or less nothing
    // would be left to draw.
    if (getHeight() > 126)
    {
        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.fillRect (602, 116, 1, getHeight() - 10 - 116);
    }
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    text ("LFO", 8, 84, 30, 24);
    // Painted before the child components, so the bars lie on top. The colour is still set when
    // the name's box is filled below.
    g.setColour (barBack);
    for (auto& b : bars)
        g.fillRoundedRectangle (b.getBounds().toFloat(), 3.0f);
    const auto name = processor.getVoiceName();
    // A sound without a name leaves bare sand here.
    if (name.isNotEmpty())
    {
        g.fillRoundedRectangle (176.0f, 54.0f, 417.0f, 24.0f, 3.0f);
        g.setColour (green);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawFittedText (name, 184, 54, 401, 24, juce::Justification::centredLeft, 1);
    }
}

void Glint12SynthAudioProcessorEditor::timerCallback()
{
    // The name is fetched again through a repaint just when its revision number has moved, which
    // spares comparing texts on every tick.
    const int revision = processor.getVoiceNameRevision();
    if (revision != lastRevision)
    {
        lastRevision = revision;
        // Covers the name's box, which spans x 176 to 593 and y 54 to 78.
        repaint (0, 54, 597, 26);
    }
    for (int n = 0; n < numOperators; ++n)
        if (const auto* osc = processor.getParameterTree().getRawParameterValue (makeOperatorParamId (n, "osc")))
        {
            const int k = juce::jlimit (1, 7, (int) std::lround (osc->load()) + 1);
            // The box is touched only when it differs, and silently: a notification would run
            // waveChosen and could open a file dialog merely because the host or a preset changed
            // the wave.
            if (rows[(size_t) n].wave.getSelectedId() != k)
                rows[(size_t) n].wave.setSelectedId (k, juce::dontSendNotification);
        }
}

//==============================================================================
void Glint12SynthAudioProcessorEditor::openChooser (std::shared_ptr<juce::FileChooser> made, int flags, Completion done)
{
    // The completion holds its chooser, so the chooser lives until its
    // completion has run whatever opens meanwhile; a completion after the
    // editor has gone is dropped.
    juce::Component::SafePointer<Glint12SynthAudioProcessorEditor> safe (this);
    // Because done is skipped once the editor has gone, callbacks passed in here may capture a
    // plain this. Whatever they start that answers later needs a guard of its own, as in
    // savePreset.
    launchChooser (made, flags, [safe, done, made] (const juce::FileChooser& fc) {
        if (safe != nullptr)
            done (fc);
    });
}

void Glint12SynthAudioProcessorEditor::waveChosen (int n)
{
    const int k = rows[(size_t) n].wave.getSelectedId();
    // The box gives 0 when nothing is selected.
    if (k <= 0)
        return;
    // Written before the file dialog opens, so cancelling that dialog leaves the operator set to
    // the table wave with the table it already had.
    setGlint12Parameter (processor, makeOperatorParamId (n, "osc"), (float) (k - 1));
    if (k >= 5)
        loadSingleCycleWave (n, k == 5 ? 512 : (k == 6 ? 1024 : 2048));
}

void Glint12SynthAudioProcessorEditor::loadSingleCycleWave (int n, int size)
{
    auto fc = std::make_unique<juce::FileChooser> ("Load Single-Cycle Wave (" + juce::String (size) + " samples) for OP" + juce::String (n + 1),
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.wav;*.aif;*.aiff;*.flac");
    openChooser (std::move (fc), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, n, size] (const juce::FileChooser& c) { singleCycleWaveChosen (n, c.getResult(), size); });
}

void Glint12SynthAudioProcessorEditor::singleCycleWaveChosen (int n, const juce::File& file, int size)
{
    // A cancelled dialog gives an empty File, which is no error and needs no message.
    if (file == juce::File())
        return;
    juce::String note;
    const auto error = loadGlint12SingleCycleWave (processor, n, file, size, &note);
    // An error takes precedence; the note is shown for a wave that did load.
    if (error.isNotEmpty())
        warn ("Load Error", error);
    else if (note.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Load Single-Cycle Wave", note, "OK");
}

void Glint12SynthAudioProcessorEditor::savePreset()
{
    auto fc = std::make_unique<juce::FileChooser> ("Save Glint12 Preset", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   "*.glint12preset");
    openChooser (std::move (fc),
                 juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting,
                 [this] (const juce::FileChooser& c) {
                     // This completion has the editor, but the file step below gets its own weak
                     // pointer, so it does not depend on the editor still being there when it
                     // runs.
                     juce::Component::SafePointer<Glint12SynthAudioProcessorEditor> safe (this);
                     brimvale::plugins::completePresetFileChoice (c.getResult(), "glint12preset", [safe] (const juce::File& file) {
                         if (safe == nullptr)
                             return;
                         const auto error = saveGlint12PresetFile (safe->processor, file);
                         if (error.isEmpty())
                             juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Success", "Preset saved successfully!", "OK");
                         else
                             warn ("Error", error);
                     });
                 });
}

void Glint12SynthAudioProcessorEditor::loadPreset()
{
    auto fc = std::make_unique<juce::FileChooser> ("Load Glint12 Preset", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   "*.glint12preset;*.syx");
    openChooser (std::move (fc), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this] (const juce::FileChooser& c) {
                     const auto file = c.getResult();
                     // Also ends the matter when the dialog was cancelled, as an empty File does
                     // not exist.
                     if (! file.existsAsFile())
                         return;
                     // The extension is compared without regard to case, so "SYX" counts too. Such
                     // a file holds voices rather than a preset and takes the same path as the
                     // menu's import.
                     if (file.hasFileExtension ("syx"))
                     {
                         offerOpaltoneVoicesOf (file);
                         return;
                     }
                     const auto error = loadGlint12PresetFile (processor, file);
                     if (error.isNotEmpty())
                         warn ("Error", error);
                 });
}

juce::PopupMenu Glint12SynthAudioProcessorEditor::createOpaltoneMenu() const
{
    juce::PopupMenu menu;
    // The ids 1 and 2 are the ones handleOpaltoneMenuResult tests for.
    menu.addItem (1, "Import Voice from .syx...");
    menu.addSeparator();
    const auto* mode = processor.getParameterTree().getRawParameterValue ("opaltoneMode");
    menu.addItem (2, "Opaltone Mode", true, mode != nullptr && mode->load() > 0.5f);
    return menu;
}

void Glint12SynthAudioProcessorEditor::showOpaltoneMenu()
{
    juce::Component::SafePointer<Glint12SynthAudioProcessorEditor> safe (this);
    createOpaltoneMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&opaltone), [safe] (int result) {
        if (safe != nullptr)
            safe->handleOpaltoneMenuResult (result);
    });
}

void Glint12SynthAudioProcessorEditor::handleOpaltoneMenuResult (int result)
{
    // A menu closed without a choice gives 0, which matches neither branch.
    if (result == 2)
    {
        // The host's values run from 0 to 1, so anything above 0.5 counts as on and is switched to
        // 0. The opaltoneMode toggle follows through its attachment.
        if (auto* parameter = processor.getParameterTree().getParameter ("opaltoneMode"))
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    }
    else if (result == 1)
    {
        // The import's chooser is the editor's own until the next import
        // replaces it (which ends its dialog) or the editor goes.
        importChooser = std::make_shared<juce::FileChooser> (
            "Import an Opaltone voice (.syx)", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
            "*.syx;*.SYX");
        launchChooser (importChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [this] (const juce::FileChooser& c) {
                           const auto file = c.getResult();
                           if (file != juce::File())
                               offerOpaltoneVoicesOf (file);
                       });
    }
}

juce::PopupMenu Glint12SynthAudioProcessorEditor::makeVoiceMenu (const std::vector<brimvale::VcedVoice>& voices,
                                                                 const juce::String& name, size_t leftOut)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (name);
    // Ids start at 1 because 0 means that the menu was closed without a choice. The fifth voice
    // has index 4, id 5 and a text starting "05".
    for (size_t k = 0; k < voices.size(); ++k)
        menu.addItem ((int) k + 1, juce::String ((int) k + 1).paddedLeft ('0', 2) + "  " + voices[k].name);
    if (leftOut > 0)
        menu.addItem (juce::PopupMenu::Item (juce::String ((juce::int64) leftOut) + " more voices of the file are not listed")
                          .setEnabled (false));
    return menu;
}

void Glint12SynthAudioProcessorEditor::offerOpaltoneVoicesOf (const juce::File& file)
{
    // A file that cannot be read, or one past any real collection, offers
    // nothing and says nothing.
    juce::MemoryBlock bytes;
    if (! isRegularFile (file))
        return;
    juce::FileInputStream in (file);
    // The read is limited to maxSyxFileBytes, so a huge file is not taken into memory.
    if (! in.openedOk() || ! readStreamBounded (in, bytes, (juce::int64) maxSyxFileBytes))
        return;
    size_t usable = 0;
    const auto voices = readSyxVoices (bytes.getData(), bytes.getSize(), &usable);
    // Subtracting the smaller of the two keeps the unsigned difference from wrapping: 40 usable
    // with 32 listed gives 8, and a usable count below the list's size gives 0.
    offerOpaltoneVoices (voices, file.getFileNameWithoutExtension(), usable - juce::jmin (usable, voices.size()));
}

void Glint12SynthAudioProcessorEditor::offerOpaltoneVoices (const std::vector<brimvale::VcedVoice>& voices, const juce::String& name,
                                                           size_t leftOut)
{
    if (voices.empty())
    {
        warn ("Opaltone", "No Opaltone voice found in " + name + ".");
        return;
    }
    // A lone voice needs no choice and is loaded straight away.
    if (voices.size() == 1)
    {
        loadOpaltoneVoice (processor, voices.front());
        return;
    }
    auto menu = makeVoiceMenu (voices, name, leftOut);
    juce::Component::SafePointer<Glint12SynthAudioProcessorEditor> safe (this);
    // The voices are captured by copy, since the caller's list may be gone before the menu
    // answers. The range test drops a closed menu's 0, and id 1 loads index 0.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&opaltone), [safe, voices] (int result) {
        if (safe != nullptr && result >= 1 && result <= (int) voices.size())
            loadOpaltoneVoice (safe->processor, voices[(size_t) result - 1]);
    });
}
} // namespace brvl_glint12
