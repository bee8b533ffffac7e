/*
 * Draws an audio plug-in's editor: a gradient background that drifts while glow is on, a
 * frequency-response plot and twelve captioned knobs whose values can also be typed. A parameter
 * id ties each knob to its parameter, its place in the two rows and its text format. Dragging a
 * knob refreshes its text, while typed text is parsed, set on the slider and then rewritten in the
 * standard form. The lfoShape parameter is also listened to, because the manualPos knob shows only
 * for shape 0. The glow flag is held by the editor, the look-and-feel and the plot, and setGlow
 * changes all three together.
 */
#include "hosted/thicketon/ThicketonEditor.h"
#include "engine/DecimalText.h"

#include <cmath>

namespace brvl_thicketon
{
namespace
{
// The alpha is limited to 0..1 before it becomes a byte, so a value slightly out of range cannot
// wrap round; 0.4 gives 102.
juce::Colour rgbAlpha (juce::uint32 rgb, float alpha)
{
    return juce::Colour (0xff000000 | rgb).withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f));
}

// The id is used three ways: to attach the slider to its parameter, to find the knob for layout,
// and to choose how its value is written and parsed.
struct KnobSpec
{
    const char* label;
    const char* id;
};
// This order is only the order of creation; rowOne and rowTwo decide the places. An id in those
// rows must also stand here, or findKnob returns null and that place stays empty.
constexpr KnobSpec knobSpecs[12] = { { "SPEED", "sweepFreq" }, { "MIN", "minDepth" },    { "MAX", "maxDepth" },
                                     { "RANGE", "freqRange" }, { "STEREO", "stereo" },   { "STAGES", "stages" },
                                     { "FDBK", "feedback" },   { "MIX", "dryWet" },      { "SHAPE", "lfoShape" },
                                     { "POS", "manualPos" },   { "DETUNE", "detune" },   { "CANCEL", "dryCancel" } };
const char* const rowOne[6] = { "sweepFreq", "freqRange", "minDepth", "maxDepth", "lfoShape", "manualPos" };
const char* const rowTwo[6] = { "stages", "feedback", "detune", "dryCancel", "stereo", "dryWet" };
// Indexed by the lfoShape value. The fragments in typedValue follow the same order, and index 0 is
// the one shape that shows the manualPos knob.
const char* const shapeTexts[7] = { "Manual", "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Tanh" };

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

//==============================================================================
EQCurveComponent::EQCurveComponent (ThicketonAudioProcessor& p) : processor (p) { startTimer (33); }

EQCurveComponent::~EQCurveComponent() { stopTimer(); }

// Logarithmic axis from 20 Hz at the left edge to 20 kHz (20 times 1000) at the right; 200 Hz
// falls at one third of the width. The frequency must be above zero.
float EQCurveComponent::Plot::xOf (float frequency) const noexcept
{
    return left + width * std::log (frequency / 20.0f) / std::log (1000.0f);
}

// The height spans 24 dB, from -18 at the bottom to +6 at the top, so 0 dB lies at 18/24 = 0.75 of
// the height.
float EQCurveComponent::Plot::yOf (float db) const noexcept { return bottom - height * (db + 18.0f) / 24.0f; }

// Leaves 40 px at the left, 8 at the right and 30 above and below, and never returns a negative
// size. The editor's 520 by 200 display gives a plot 472 wide and 140 high with its bottom at 170.
EQCurveComponent::Plot EQCurveComponent::plotFor (int w, int h) noexcept
{
    Plot p;
    p.left = 40.0f;
    p.top = 30.0f;
    p.width = (float) std::max (0, std::max (0, w - 40) - 8);
    p.height = (float) std::max (0, std::max (0, h - 30) - 30);
    p.bottom = 30.0f + p.height;
    return p;
}

void EQCurveComponent::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff12341a), 0.0f, 0.0f, juce::Colour (0xff0c2814), W, H, false));
    g.fillRoundedRectangle (bounds, 8.0f);
    if (glow)
        for (int n = 2; n >= 0; --n)
        {
            g.setColour (rgbAlpha (0x00c957, 0.4f - 0.1f * (float) n));
            g.drawRoundedRectangle (bounds.expanded (1.5f * (float) n), 8.0f, 2.0f);
        }
    else
    {
        g.setColour (rgbAlpha (0x3c8246, 0.6f));
        g.drawRoundedRectangle (bounds, 8.0f, 1.5f);
    }

    const auto plot = plotFor (getWidth(), getHeight());
    const float b = plot.bottom;

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        const int x = (int) plot.xOf (f);
        const bool decade = f == 100.0f || f == 1000.0f || f == 10000.0f;
        g.setColour (rgbAlpha (0x228b22, decade ? 0.4f : 0.2f));
        g.drawVerticalLine (x, 30.0f, b);
        const auto label = f >= 1000.0f ? juce::String (f / 1000.0f, 1) + "k" : juce::String ((int) f);
        // Below the half of the "-18dB" label that hangs under the bottom
        // line, and kept inside the display at its right end.
        const int lx = std::min (x - 20, getWidth() - 40), ly = (int) b + 6;
        // Four faint copies, each one pixel off, form a halo; the bright label goes over them
        // afterwards.
        g.setColour (rgbAlpha (0x00c957, 0.3f));
        for (auto [dx, dy] : { std::pair { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } })
            g.drawText (label, lx + dx, ly + dy, 40, 12, juce::Justification::centred, true);
        g.setColour (juce::Colour (0xff98ff98));
        g.drawText (label, lx, ly, 40, 12, juce::Justification::centred, true);
    }

    // With a plot 140 high the lines lie 35 px apart: -18 dB at y 170, 0 dB at 65 and +6 dB at 30.
    for (int d : { -18, -12, -6, 0, 6 })
    {
        const int y = (int) plot.yOf ((float) d);
        if (d != 0)
        {
            g.setColour (rgbAlpha (0x228b22, 0.25f));
            if (plot.width > 0.0f)
                g.drawHorizontalLine (y, 40.0f, 40.0f + plot.width);
            g.setColour (rgbAlpha (0x98ff98, 0.7f));
            g.drawText (juce::String (d) + "dB", 5, y - 6, 30, 12, juce::Justification::centredRight, true);
        }
        else
        {
            g.setColour (rgbAlpha (0x98ff98, 0.5f));
            if (plot.width > 0.0f)
                g.drawHorizontalLine (y, 40.0f, 40.0f + plot.width);
            g.setColour (rgbAlpha (0x00c957, 0.4f));
            // The eight positions around (5, y - 6) make the halo; the centre is left out because
            // the bright text is drawn there next.
            for (int bx = 5; bx <= 7; ++bx)
                for (int by = y - 7; by <= y - 5; ++by)
                    if (! (bx == 6 && by == y - 6))
                        g.drawText ("0dB", bx, by, 30, 12, juce::Justification::centredRight, true);
            g.setColour (juce::Colour (0xff98ff98));
            g.drawText ("0dB", 5, y - 6, 30, 12, juce::Justification::centredRight, true);
        }
    }

    // Copied under the processor's lock; nothing is drawn while it is held.
    const auto data = processor.copyDisplayData();

    // Strengthens the 0 dB row under the curve. The 0.75 is yOf's 18/24, so a change of the dB
    // range has to be made in both places.
    g.setColour (rgbAlpha (0x98ff98, 0.3f));
    if (plot.width > 0.0f)
        g.drawHorizontalLine ((int) (b - 0.75f * plot.height), 40.0f, 40.0f + plot.width);

    // Resonant peaks above +6 dB stay in the plot instead of running over
    // the title and out of the display.
    g.saveState();
    // The clip runs from 3 px above the plot to 3 px below it, which leaves room for half of the
    // 3.5 px curve line at either edge. It must be restored before the title, which lies above it.
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 27.0f, W, plot.height + 6.0f).getSmallestIntegerContainer());
    juce::Path curvePath;
    for (size_t i = 0; i < (size_t) displayPoints; ++i)
    {
        // Magnitudes are fractions of the plot's height, not decibels: 0 is the -18 dB row, 0.75
        // the 0 dB row, and a value over 1 rises past +6 dB.
        const juce::Point<float> point (plot.xOf (data.frequencies[i]), b - plot.height * data.magnitudes[i]);
        if (i == 0)
            curvePath.startNewSubPath (point);
        else
            curvePath.lineTo (point);
    }
    if (glow)
    {
        // Strokes go from the widest and faintest (14 px, alpha 0.09) to the narrowest and
        // strongest (2 px, 0.25), so the light gathers towards the line.
        for (int n = 4; n >= 0; --n)
        {
            g.setColour (rgbAlpha (0x32ff32, 0.25f - 0.04f * (float) n));
            g.strokePath (curvePath, roundStroke (3.0f * (float) n + 2.0f));
        }
        g.setColour (juce::Colour (0xff32ff32));
        g.strokePath (curvePath, roundStroke (3.5f));
    }
    else
    {
        g.setColour (juce::Colour (0xff64c86e));
        g.strokePath (curvePath, roundStroke (2.5f));
    }

    // A copy of the curve is closed through the plot's two bottom corners to make the tinted area.
    // Right corner first, then left, which fits points running from left to right.
    auto area = curvePath;
    area.lineTo (40.0f + plot.width, b);
    area.lineTo (40.0f, b);
    area.closeSubPath();
    const float cx = 40.0f + plot.width / 2.0f;
    g.setGradientFill (glow ? juce::ColourGradient (juce::Colour (0x3332ff32), cx, 30.0f, juce::Colour (0x0d00c957), cx, b, false)
                            : juce::ColourGradient (juce::Colour (0x1f50aa5a), cx, 30.0f, juce::Colour (0x08286e32), cx, b, false));
    g.fillPath (area);
    g.restoreState();

    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.setColour (juce::Colour (glow ? 0xff98ff98 : 0xff78b980));
    g.drawText ("FREQUENCY RESPONSE", juce::Rectangle<float> (10.0f, 5.0f, (float) (int) (W - 20.0f), 20.0f),
                juce::Justification::centred, true);
}

//==============================================================================
CustomRotarySlider::CustomRotarySlider (const juce::String& label, const juce::String& id,
                                        juce::AudioProcessorValueTreeState& state)
    : parameterId (id)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (slider);
    nameLabel.setText (label, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    // One click or two open the editor; the last argument keeps what was typed when the label
    // loses focus.
    valueLabel.setEditable (true, true, false);
    valueLabel.setJustificationType (juce::Justification::centred);
    // The standard 5 px sides would cut a value text such as "1499.999878x"
    // short in the knob's width; 2 px keep it a pixel clear of the knob's
    // outline, which 1 px let it run into.
    valueLabel.setBorderSize ({ 1, 2, 1, 2 });
    addAndMakeVisible (valueLabel);
    // The attachment sets the double-click (and Alt-click) return to the
    // parameter's default.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
    // Has to follow the attachment, which gives the slider the parameter's range and step. An
    // interval of 0 lets these knobs move without steps, while stages and lfoShape keep theirs.
    if (id != "stages" && id != "lfoShape")
        slider.setRange (slider.getMinimum(), slider.getMaximum(), 0.0);
    valueLabel.onTextChange = [this] { applyTypedValue(); };
    slider.onValueChange = [this] { updateValueLabel(); };
    // The attachment set the first value before onValueChange was assigned, so the first text has
    // to be written here.
    updateValueLabel();
}

void CustomRotarySlider::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xb20a190f));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colour (0x6600c957));
    g.drawRoundedRectangle (bounds, 6.0f, 1.5f);
}

// In the editor's 70 by 110 knobs this leaves the slider 66 by 72 between the name and the value.
void CustomRotarySlider::resized()
{
    auto area = getLocalBounds();
    nameLabel.setBounds (area.removeFromTop (16));
    valueLabel.setBounds (area.removeFromBottom (18));
    slider.setBounds (area.reduced (2));
}

juce::String CustomRotarySlider::formatValueText (double value, int decimals)
{
    auto text = ::brimvale::decimalText (value, decimals);
    // Zeros are trimmed only behind a decimal point, so "100" stays whole, while "0.500000"
    // becomes "0.5" and "2.000000" becomes "2".
    if (text.containsChar ('.'))
    {
        text = text.trimCharactersAtEnd ("0");
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    return text;
}

// Turns the slider's value into the unit shown: minDepth 0.5 reads 20 + 1990 = 2010 Hz, stereo
// 0.25 reads 90deg. typedValue holds the inverse scales, so the two must change together.
juce::String CustomRotarySlider::valueText (const juce::String& id, double v)
{
    // The fraction is cut off, not rounded, and the limit keeps the index inside the seven texts.
    if (id == "lfoShape")
        return shapeTexts[juce::jlimit (0, 6, (int) v)];
    if (id == "sweepFreq")
        return formatValueText (v, 6) + " Hz";
    if (id == "minDepth" || id == "maxDepth")
        return formatValueText (20.0 + 3980.0 * v, 4) + " Hz";
    if (id == "freqRange")
        return formatValueText (v, 6) + "x";
    if (id == "stereo")
        return formatValueText (360.0 * v, 4) + "deg";
    if (id == "dryWet" || id == "feedback" || id == "detune")
        return formatValueText (100.0 * v, 4) + "%";
    return formatValueText (v, 6);
}

// Returns a value on the slider's own scale, or `current` when the text gives no finite number.
// Range limits are mostly left to the slider.
double CustomRotarySlider::typedValue (const juce::String& id, const juce::String& typed, double current)
{
    const auto text = typed.trim().toLowerCase();
    if (id == "lfoShape")
    {
        // The first fragment found wins, and the text is already in lower case: "Ramp Up" gives 3
        // and "Tanh" gives 6. Text without a fragment is read as the shape's number.
        const char* fragments[7] = { "man", "sin", "tri", "up", "down", "sq", "tan" };
        for (int i = 0; i < 7; ++i)
            if (text.contains (fragments[i]))
                return i;
        // The text's number; one that is not finite ("nan", "inf") would
        // reach the parameter as such: the knob stays.
        const double v = text.getDoubleValue();
        return std::isfinite (v) ? v : current;
    }
    // Only the digits count: "nan" or "inf" typed reads as no digits at all.
    double t = text.retainCharacters ("0123456789.-").getDoubleValue();
    if (! std::isfinite (t))
        return current;
    // Above 1 the number is taken as Hz, otherwise as the 0..1 value itself: "2010" and "0.5" both
    // give 0.5. Anything from above 1 to below 20 comes out negative and is limited to 0.
    if (id == "minDepth" || id == "maxDepth")
    {
        if (t > 1.0)
            t = (t - 20.0) / 3980.0;
        t = juce::jlimit (0.0, 1.0, t);
    }
    else if (id == "dryWet" || id == "feedback" || id == "detune")
    {
        // The sign settles small numbers: "50", "50%" and "0.5" all give 0.5, but "0.5%" gives
        // 0.005.
        if (text.contains ("%") || t > 1.0)
            t /= 100.0;
    }
    else if (id == "stereo")
    {
        // The same rule in degrees: "90", "90deg" and "0.25" all give 0.25.
        if (text.contains ("deg") || t > 1.0)
            t /= 360.0;
    }
    return t;
}

void CustomRotarySlider::applyTypedValue()
{
    const double v = typedValue (parameterId, valueLabel.getText(), slider.getValue());
    // The slider limits the value to its range and passes it on to the parameter. For lfoShape the
    // listeners hear of it only after this callback has returned, but the slider already holds the
    // new value for the text below.
    slider.setValue (v, parameterId == "lfoShape" ? juce::sendNotificationAsync : juce::sendNotificationSync);
    // Needed even when the value did not change, since onValueChange then stays silent: rejected
    // text is replaced, and "50" on the dryWet knob becomes "50%".
    updateValueLabel();
}

void CustomRotarySlider::updateValueLabel()
{
    // A notification here would run applyTypedValue and write the rounded text back into the
    // slider.
    valueLabel.setText (valueText (parameterId, slider.getValue()), juce::dontSendNotification);
}

//==============================================================================
ThicketonAudioProcessorEditor::ThicketonAudioProcessorEditor (ThicketonAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), curve (p)
{
    for (const auto& spec : knobSpecs)
        addAndMakeVisible (knobs.add (new CustomRotarySlider (spec.label, spec.id, p.apvts)));
    glowButton.setClickingTogglesState (true);
    // Sent without notification, so setGlow does not run here; the timer is started separately
    // below.
    glowButton.setToggleState (true, juce::dontSendNotification);
    glowButton.onClick = [this] { setGlow (glowButton.getToggleState()); };
    addAndMakeVisible (curve);
    addAndMakeVisible (glowButton);
    p.apvts.addParameterListener ("lfoShape", this);
    setLookAndFeel (&lookAndFeel);
    startTimer (33);
    // Calls resized, which looks the knobs up by id, so they have to exist by now.
    setSize (550, 550);
    // The listener reports only later changes, so the knob's first state is taken from the
    // parameter.
    if (auto* shape = p.apvts.getRawParameterValue ("lfoShape"))
        showPosition ((int) shape->load());
}

ThicketonAudioProcessorEditor::~ThicketonAudioProcessorEditor()
{
    // Removed first, so that no parameter change reaches an editor that is being taken down. The
    // look-and-feel is a member and is detached before it is destroyed.
    processor.apvts.removeParameterListener ("lfoShape", this);
    stopTimer();
    setLookAndFeel (nullptr);
}

// Returns null for an unknown id; callers check for it.
CustomRotarySlider* ThicketonAudioProcessorEditor::findKnob (const juce::String& id)
{
    for (auto* knob : knobs)
        if (knob->parameterId == id)
            return knob;
    return nullptr;
}

// Message thread only. A hidden knob keeps its bounds, so the last place of the first row stays
// empty and nothing moves.
void ThicketonAudioProcessorEditor::showPosition (int shape)
{
    if (auto* pos = findKnob ("manualPos"))
    {
        const bool manual = shape == 0;
        pos->setVisible (manual);
        pos->setEnabled (manual);
        pos->setAlpha (manual ? 1.0f : 0.3f);
    }
}

void ThicketonAudioProcessorEditor::parameterChanged (const juce::String& id, float newValue)
{
    if (id != "lfoShape")
        return;
    // Converting NaN or infinity to int is undefined, so such a value counts as shape 1, which
    // hides the knob.
    const int shape = std::isfinite (newValue) ? (int) newValue : 1;
    // The listener may be told on any thread; the knob changes on the message thread.
    juce::Component::SafePointer<ThicketonAudioProcessorEditor> safe (this);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        showPosition (shape);
    else
        juce::MessageManager::callAsync ([safe, shape] {
            // The pointer is null if the editor was closed between the post and this call.
            if (safe != nullptr)
                safe->showPosition (shape);
        });
}

void ThicketonAudioProcessorEditor::setGlow (bool on)
{
    glow = on;
    lookAndFeel.glow = on;
    curve.glow = on;
    // Only the glowing background moves, so the timer rests without it. The phases keep their
    // values and the motion resumes where it stopped.
    if (on)
        startTimer (33);
    else
        stopTimer();
    repaint();
    for (auto* child : getChildren())
        child->repaint();
    // getChildren gives only direct children; the sliders sit one level deeper, inside the knobs.
    for (auto* knob : knobs)
        knob->slider.repaint();
}

void ThicketonAudioProcessorEditor::timerCallback()
{
    // Unequal steps keep the three ellipses out of step with each other. At 33 ms a tick, 0.025
    // radians takes about 251 ticks, or some 8 seconds, for a full turn.
    phases[0] += 0.025f;
    phases[1] += 0.017f;
    phases[2] += 0.033f;
    repaint();
}

void ThicketonAudioProcessorEditor::resized()
{
    const int W = getWidth();
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (55);
    glowButton.setBounds (strip.removeFromRight (62).reduced (8, 12));
    area = area.reduced (15, 10);
    curve.setBounds (area.removeFromTop (200));
    area.removeFromTop (15);
    const auto rowOneArea = area.removeFromTop (110);
    area.removeFromTop (10);
    const auto rowTwoArea = area.removeFromTop (110);
    // Six knobs of 70 with five gaps of 10 make 470. At a width of 550 that leaves 40 on each
    // side, and the row's area already starts 15 in, so 25 remain.
    const int skip = (W - 470) / 2 - 15;
    for (int i = 0; i < 6; ++i)
    {
        const int x = rowOneArea.getX() + skip + i * 80;
        if (auto* knob = findKnob (rowOne[i]))
            knob->setBounds (x, rowOneArea.getY(), 70, rowOneArea.getHeight());
        if (auto* knob = findKnob (rowTwo[i]))
            knob->setBounds (x, rowTwoArea.getY(), 70, rowTwoArea.getHeight());
    }
}

void ThicketonAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    juce::ColourGradient background (juce::Colour (0xff163e1e), 0.0f, 0.0f, juce::Colour (0xff103218), 0.0f, H, false);
    background.addColour (0.35, juce::Colour (0xff1e4e26));
    background.addColour (0.65, juce::Colour (0xff184420));
    g.setGradientFill (background);
    g.fillAll();

    const auto bounds = getLocalBounds().toFloat();
    if (glow)
    {
        const float g1 = phases[0], g2 = phases[1], g3 = phases[2];
        // Alpha swings between 0.11 and 0.21 while the ellipse drifts up to 70 px sideways and 55
        // px up or down around its resting place.
        g.setColour (rgbAlpha (0x2d6937, 0.16f + 0.05f * std::sin (1.3f * g1)));
        g.fillEllipse (70.0f * std::sin (g1) - 40.0f, 55.0f * std::cos (0.7f * g1) - 30.0f, 280.0f, 220.0f);
        g.setColour (rgbAlpha (0x0f3016, 0.22f + 0.06f * std::sin (1.1f * g2)));
        g.fillEllipse (80.0f * std::sin (g2 + 0.8f) + W - 220.0f, 65.0f * std::cos (g2) + H - 200.0f, 260.0f, 230.0f);
        g.setColour (rgbAlpha (0x37783e, 0.09f + 0.03f * std::sin (1.5f * g3)));
        g.fillEllipse (55.0f * std::sin (g3) + 0.3f * W, 50.0f * std::cos (0.9f * g3) + 0.4f * H, 200.0f, 180.0f);
        for (int n = 3; n >= 0; --n)
        {
            g.setColour (rgbAlpha (0x00c957, 0.3f - 0.06f * (float) n));
            g.drawRect (bounds.expanded (1.5f * (float) n), (float) n + 2.0f);
        }
        g.setColour (juce::Colour (0x1a00c957));
        g.fillEllipse (80.0f, 80.0f, 260.0f, 260.0f);
        g.setColour (juce::Colour (0x1432ff32));
        g.fillEllipse (W - 280.0f, H - 280.0f, 290.0f, 290.0f);
    }
    else
    {
        // The same three ellipses at their resting places, without the sine terms, so this picture
        // needs no timer.
        g.setColour (juce::Colour (0x2e2d6937));
        g.fillEllipse (-40.0f, -30.0f, 280.0f, 220.0f);
        g.setColour (juce::Colour (0x380f3016));
        g.fillEllipse (W - 220.0f, H - 200.0f, 260.0f, 230.0f);
        g.setColour (juce::Colour (0x1a37783e));
        g.fillEllipse (0.3f * W, 0.4f * H, 200.0f, 180.0f);
        g.setColour (juce::Colour (0x73418c4b));
        g.drawRect (bounds, 1.5f);
        g.setColour (juce::Colour (0x40286432));
        g.drawRect (bounds.expanded (1.5f), 1.0f);
    }

    g.setFont (juce::Font (32.0f, juce::Font::bold));
    if (glow)
    {
        g.setColour (juce::Colour (0x2432ff32));
        // Eight faint copies, 1 to 4 px above and below, blur the title upwards and downwards; the
        // sharp title is drawn over them.
        for (int n = 4; n >= 1; --n)
        {
            g.drawText ("THICKETON", juce::Rectangle<float> (0.0f, 10.0f - (float) n, W, 40.0f), juce::Justification::centred, true);
            g.drawText ("THICKETON", juce::Rectangle<float> (0.0f, 10.0f + (float) n, W, 40.0f), juce::Justification::centred, true);
        }
    }
    // The colours change only across the middle half of the width, where the centred title stands.
    juce::ColourGradient title (juce::Colour (glow ? 0xff00c957 : 0xff5ab964), 0.25f * W, 30.0f,
                                juce::Colour (glow ? 0xff98ff98 : 0xff8cd278), 0.75f * W, 30.0f, false);
    title.addColour (0.5, juce::Colour (glow ? 0xff32ff32 : 0xff73c873));
    g.setGradientFill (title);
    g.drawText ("THICKETON", juce::Rectangle<float> (0.0f, 10.0f, W, 40.0f), juce::Justification::centred, true);
}
} // namespace brvl_thicketon
