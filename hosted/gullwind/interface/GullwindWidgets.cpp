/*
 * Builds labelled controls from stock JUCE widgets and paints the text around them. The bound
 * controls look their id up first and attach only if the parameter exists, so an unknown id gives
 * a control that shows but drives nothing. A knob's moves come back as a repaint, and paint then
 * asks the parameter itself for the value text. Sections draw only a background and title, and
 * pass clicks to what lies on them.
 */
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include "hosted/gullwind/interface/GullwindLookAndFeel.h"

#include <cmath>

namespace brvl_gullwind::gwndui
{
int readParamInt (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* raw = state.getRawParameterValue (id))
    {
        const float v = raw->load();
        // NaN and infinity give 0, because lround has no defined result for them. Otherwise 2.5
        // becomes 3 and -2.5 becomes -3.
        return std::isfinite (v) ? (int) std::lround (v) : 0;
    }
    return 0;
}

ParamKnob::ParamKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text)
    : label (text), parameter (state.getParameter (id))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from twelve o'clock: 1.2 pi is 216 degrees and 2.8 pi is 504, a sweep
    // of 288 that leaves a gap of 72 centred at the bottom.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider.setMouseDragSensitivity (180);
    // The value text is painted by this component, not by the slider, so the slider's own redraw
    // would leave the old number standing.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
}

ParamKnob::~ParamKnob() { attachment.reset(); }

void ParamKnob::setFramed()
{
    framed = true;
    slider.getProperties().set ("frame", true);
}

juce::String ParamKnob::getValueText() const
{
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

// Height 80 gives a slider 54 high between the two text strips; anything under 26 gives zero, not
// a negative height.
void ParamKnob::resized() { slider.setBounds (0, 13, getWidth(), std::max (0, getHeight() - 26)); }

void ParamKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight(), s = std::min (h, 13);
    const auto value = getValueText();
    if (framed)
    {
        g.setColour (juce::Colour (palette::ink).withAlpha (0.8f));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawFittedText (label.toUpperCase(), 0, 0, w, s, juce::Justification::centred, 1);
        g.setColour (juce::Colour (palette::ink));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawFittedText (value, 0, h - s, w, s, juce::Justification::centred, 1);
        return;
    }
    g.setColour (juce::Colour (palette::accent));
    g.setFont (monoFont (9.5f, true));
    g.drawFittedText (label.toUpperCase(), 0, 0, w, s, juce::Justification::centred, 1);
    g.setFont (monoFont (10.5f, true));
    drawGlowText (g, value, juce::Rectangle<int> (0, h - s, w, s).toFloat(), juce::Justification::centred,
                  juce::Colour (palette::text), 1.0f);
}

ParamChoice::ParamChoice (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text,
                          const juce::StringArray& items)
    : label (text)
{
    // Ids start at 1 because ComboBox keeps 0 for no selection. The items must be in before the
    // attachment is made, since it selects the current choice at once and works out the row from
    // the item count.
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    if (state.getParameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, id, box);
}

ParamChoice::~ParamChoice() { attachment.reset(); }

void ParamChoice::resized()
{
    // The box is centred in what the label leaves. Height 60 with a label leaves 47, so a box of
    // 24 lands at 13 + 11 = 24.
    const int h = getHeight(), c = label.isNotEmpty() ? std::min (h, 13) : 0, r = h - c, boxHeight = std::min (r, 24);
    box.setBounds (0, c + (r - boxHeight) / 2, getWidth(), boxHeight);
}

void ParamChoice::paint (juce::Graphics& g)
{
    if (label.isEmpty())
        return;
    g.setColour (juce::Colour (palette::accent));
    g.setFont (monoFont (9.5f, true));
    g.drawFittedText (label.toUpperCase(), 0, 0, getWidth(), std::min (getHeight(), 13),
                      juce::Justification::centredLeft, 1);
}

ParamToggle::ParamToggle (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text)
    : juce::ToggleButton (text)
{
    if (state.getParameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *this);
}

ParamToggle::~ParamToggle() { attachment.reset(); }

Section::Section (const juce::String& t) : title (t) { setInterceptsMouseClicks (false, true); }

void Section::paint (juce::Graphics& g)
{
    // The half-pixel offset and the size cut by one put the strokes on whole pixels: width 100
    // gives an outline from 0.5 to 99.5, whose stroke fills 0 to 100.
    const float w = std::max (0.0f, (float) getWidth() - 1.0f), h = std::max (0.0f, (float) getHeight() - 1.0f);
    g.setColour (juce::Colour (palette::sectionFill));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 6.0f);
    g.setColour (juce::Colour (palette::sectionShadow));
    g.drawRoundedRectangle (0.5f, 1.5f, w, h, 6.0f, 1.0f);
    g.setColour (juce::Colour (palette::accent).withAlpha (0.35f));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 6.0f, 1.0f);
    const float tw = std::max (0.0f, w - 18.0f), th = std::max (0.0f, std::min (h, 20.0f));
    g.setFont (monoFont (11.0f, true));
    drawGlowText (g, title.toUpperCase(), { 9.5f, 0.5f, tw, th }, juce::Justification::centredLeft,
                  juce::Colour (palette::text), 1.0f);
    g.setColour (juce::Colour (palette::accent).withAlpha (0.55f));
    g.fillRect (9.5f, th - 0.5f, tw, 1.0f);
}
} // namespace brvl_gullwind::gwndui
