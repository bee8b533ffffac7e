/*
 * Draws the editor's sliders and turns user input into control values. A changed value passes
 * through valueChanged to redoImage, which feeds a shader quad or repaints a picture, and then to
 * the listeners. Presses open a host gesture that the release, or the destructor, closes. Shown
 * numbers come from getAdjustedValue, and typed ones go back through getValueFromAdjusted, so the
 * two must stay exact inverses. The parent section and the interface are looked up when the slider
 * joins a component tree and can be null until then, which is why so many paths test them.
 */
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include "engine/DecimalText.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/state/NumberText.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
OpenGlSliderQuad::OpenGlSliderQuad (OpenGlSlider* s) : OpenGlQuad (Shaders::kRotarySlider), slider (s)
{
    setTargetComponent (slider);
}

void OpenGlSliderQuad::paintBackground (juce::Graphics&) { slider->redoImage(); }

//==============================================================================
OpenGlSlider::OpenGlSlider (const juce::String& name) : juce::Slider (name), sliderQuad (this), imageComponent (this)
{
    sliderQuad.setMaxArc (kRotaryAngle);
    // Both drawers start switched off: resized() turns the quad on once it has a place, and
    // redoImage() or setPaintToImage() turns on the picture.
    sliderQuad.setActive (false);
    imageComponent.paintEntireComponent (false);
    imageComponent.setActive (false);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

void OpenGlSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // Kept because the skin sizes are read through it again and again. While it is null, the
    // lookup in OpenGlSlider answers 0 for every skin value.
    parentSection = findParentSynthSection (this);
}

void OpenGlSlider::valueChanged()
{
    juce::Slider::valueChanged();
    // The quad holds its own copy of the angle or proportion, so without this call the drawing
    // would stay at the old value.
    redoImage();
}

void OpenGlSlider::paint (juce::Graphics& g)
{
    // Into the slider's picture: sliders no quad draws are painted by their
    // look-and-feel (text and curve knobs, plain JUCE styles).
    if (! modulationKnob && ! isRotaryQuad() && ! isHorizontalQuad() && ! isVerticalQuad())
        juce::Slider::paint (g);
}

void OpenGlSlider::setPaintToImage (bool paint)
{
    // Stored first because redoImage() reads it through isQuadDrawn(): once it is true, the three
    // quad tests fail and the slider is redrawn as a picture.
    paintToImage = paint;
    imageComponent.setActive (paint);
    redoImage();
}

float OpenGlSlider::sliderSkinValue (int valueId) const
{
    return parentSection != nullptr ? parentSection->findValue (valueId) : 0.0f;
}

// The shared look-and-feel object itself is the mark of a text slider. JUCE also finds one set on
// a parent, so changing either changes how the slider is drawn, laid out and labelled.
bool OpenGlSlider::isTextSlider() const { return &getLookAndFeel() == &TextLookAndFeel::instance(); }

bool OpenGlSlider::isCurveSlider() const { return &getLookAndFeel() == &CurveLookAndFeel::instance(); }

bool OpenGlSlider::isQuadDrawn (juce::Slider::SliderStyle style) const
{
    // The style has to match exactly. A plain Rotary slider, for instance, passes none of the
    // three quad tests and is painted into the picture instead.
    return ! paintToImage && getSliderStyle() == style && ! isTextSlider() && ! isCurveSlider();
}

bool OpenGlSlider::isRotaryQuad() const { return isQuadDrawn (juce::Slider::RotaryHorizontalVerticalDrag); }

bool OpenGlSlider::isHorizontalQuad() const { return isQuadDrawn (juce::Slider::LinearBar); }

bool OpenGlSlider::isVerticalQuad() const { return isQuadDrawn (juce::Slider::LinearBarVertical); }

juce::Colour OpenGlSlider::colourForModulation() const { return findColour (Skin::kModulationMeterControl, true); }
juce::Colour OpenGlSlider::colourForBackground() const { return findColour (Skin::kWidgetBackground, true); }

juce::Colour OpenGlSlider::colourForUnselected() const
{
    // The modulation knob is tested before the style, so it keeps these colours even when its
    // style is a rotary one.
    if (modulationKnob)
        return findColour (Skin::kWidgetBackground, true);
    if (isRotary())
        return findColour (active ? Skin::kRotaryArcUnselected : Skin::kRotaryArcUnselectedDisabled, true);
    return findColour (Skin::kLinearSliderUnselected, true);
}

juce::Colour OpenGlSlider::colourForSelected() const
{
    if (modulationKnob)
        return findColour (active ? Skin::kRotaryArc : Skin::kRotaryArcDisabled, true)
            .interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.5f);
    if (isRotary())
        return findColour (active ? Skin::kRotaryArc : Skin::kRotaryArcDisabled, true);
    return findColour (active ? Skin::kLinearSlider : Skin::kLinearSliderDisabled, true);
}

juce::Colour OpenGlSlider::colourForThumb() const
{
    if (modulationKnob)
        return findColour (Skin::kRotaryArc, true);
    if (isRotary())
        return findColour (Skin::kRotaryHand, true);
    return findColour (active ? Skin::kLinearSliderThumb : Skin::kLinearSliderThumbDisabled, true);
}

void OpenGlSlider::setColors()
{
    // The colours are looked up here once and then reused by redoImage(). A slider without width
    // skips that and gets them from resized() later; after a skin change the kept colours stay as
    // they are until this runs again.
    if (getWidth() < 1)
        return;
    thumbColor = colourForThumb();
    selectedColor = colourForSelected();
    unselectedColor = colourForUnselected();
    backgroundColor = colourForBackground();
    modulationColor = colourForModulation();
}

void OpenGlSlider::setBipolar (bool b)
{
    if (bipolar == b)
        return;
    bipolar = b;
    redoImage();
}

void OpenGlSlider::setModulationAmount (float amount)
{
    // NaN compares unequal to 0 and would switch the modulation colours on with no real amount, so
    // an amount that is not finite counts as none.
    modulationAmount = std::isfinite (amount) ? amount : 0.0f;
    redoImage();
}

// Picks the drawer from the slider's kind and hands it the current value, colours and thickness.
// Placing the quad is left to resized(), so a change of style or of a skin size needs resized() as
// well.
void OpenGlSlider::redoImage()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    constexpr float pi = juce::MathConstants<float>::pi;
    const bool lit = isMouseOverOrDragging();
    if (modulationAmount != 0.0f)
    {
        sliderQuad.setModColor (modulationColor);
        sliderQuad.setBackgroundColor (backgroundColor);
    }
    else
    {
        sliderQuad.setModColor (juce::Colours::transparentBlack);
        sliderQuad.setBackgroundColor (juce::Colours::transparentBlack);
    }

    // With minimum and maximum equal, the proportion would be a division by zero; such a slider is
    // drawn at 0.
    const double span = getMaximum() - getMinimum();
    const float proportion =
        span > 0.0 ? (float) juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue())) : 0.0f;
    if (modulationKnob)
    {
        sliderQuad.setActive (true);
        sliderQuad.setShaderType (Shaders::kModulationKnob);
        const float v = (float) getValue();
        // A positive amount is measured back from pi and a negative one forward from -pi: 0.25
        // gives pi / 2 and -0.25 gives -pi / 2. The two colours below change places with the sign
        // for the same reason, so the angle and the colours must be changed together.
        sliderQuad.setShaderValue (0, v > 0.0f ? pi - 2.0f * pi * v : -pi - 2.0f * pi * v);
        sliderQuad.setColor (v > 0.0f ? unselectedColor : selectedColor);
        sliderQuad.setAltColor (v > 0.0f ? selectedColor : unselectedColor);
        sliderQuad.setThumbColor (thumbColor);
        sliderQuad.setThickness (lit ? 1.8f : 1.0f, true);
    }
    else if (isRotaryQuad())
    {
        sliderQuad.setActive (true);
        sliderQuad.setShaderType (Shaders::kRotarySlider);
        // Spreads 0..1 evenly over the knob's travel: 0 gives -kRotaryAngle, 0.5 gives 0 (the
        // middle) and 1 gives +kRotaryAngle.
        sliderQuad.setShaderValue (0, proportion * 2.0f * kRotaryAngle - kRotaryAngle);
        sliderQuad.setColor (selectedColor);
        sliderQuad.setAltColor (unselectedColor);
        sliderQuad.setThumbColor (thumbColor);
        // A bipolar knob starts its arc at the middle, the others at -pi.
        sliderQuad.setStartPos (bipolar ? 0.0f : -pi);
        const float thickness = sliderSkinValue (Skin::kKnobArcThickness);
        sliderQuad.setThickness (lit ? thickness * 1.4f : thickness, true);
    }
    else if (isHorizontalQuad() || isVerticalQuad())
    {
        sliderQuad.setActive (true);
        sliderQuad.setShaderType (isHorizontalQuad() ? Shaders::kHorizontalSlider : Shaders::kVerticalSlider);
        sliderQuad.setShaderValue (0, proportion);
        sliderQuad.setColor (selectedColor);
        sliderQuad.setAltColor (unselectedColor);
        sliderQuad.setThumbColor (thumbColor);
        sliderQuad.setStartPos (bipolar ? 0.0f : -1.0f);
        const auto style = getSliderStyle();
        const bool horizontalStyle = style == LinearHorizontal || style == LinearBar || style == TwoValueHorizontal
                                     || style == ThreeValueHorizontal;
        const int across = horizontalStyle ? getHeight() : getWidth();
        // The track takes the same parity as the slider's cross size, so it can sit centred on
        // whole pixels: 30 gives 2 * 3 + 0 = 6 and 31 gives 2 * 4 + 1 = 9.
        const float track = (float) (2 * (int) std::floor ((float) across * 0.13f) + across % 2);
        // Under the mouse the track grows by an even number of pixels, which keeps its parity: 6
        // becomes 6 + 2 * (1 + 1) = 10.
        sliderQuad.setThickness (lit ? track + 2.0f * ((float) std::round (track / 8.0f) + 1.0f) : track, true);
        // The comparison keeps value and hover changes, which also come through here, from marking
        // the quad dirty when the rounding is unchanged.
        if (sliderQuad.getRounding() != 0.8f * track)
        {
            sliderQuad.setRounding (0.8f * track);
            sliderQuad.markDirty();
        }
        sliderQuad.setThumbAmount (1.2f * (float) (isHorizontalQuad() ? getHeight() : getWidth()));
    }
    else
    {
        // No quad draws these styles, so the picture goes on whatever paintToImage says. The
        // return matters: the last line of the method would switch it off again.
        imageComponent.setActive (true);
        imageComponent.redrawImage (true);
        return;
    }
    // Of the sliders that get this far, just a modulation knob can have paintToImage set, because
    // that flag makes the quad tests fail.
    imageComponent.setActive (paintToImage);
}

void OpenGlSlider::resized()
{
    juce::Slider::resized();
    // Has to come before the redoImage() at the end, which hands the kept colours to the quad. The
    // sizes below are raised to at least 1 because they are divisors.
    setColors();
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    bool placed = true;
    if (modulationKnob)
    {
        // Quad coordinates run from -1 to 1, so 1 / w is half a pixel. A knob 20 pixels wide gets
        // an inset of 0.95 and ends half a pixel inside each edge.
        const float inset = 1.0f - 1.0f / w;
        sliderQuad.setQuad (0, -inset, -inset, 2.0f * inset, 2.0f * inset);
    }
    else if (isRotaryQuad())
    {
        // The side is in pixels and becomes quad units by 2 * side / w: a side of 40 in a slider
        // 80 wide starts at -0.5 and is 1.0 wide, half the slider. The vertical start also drops
        // by the knob offset, since y grows upwards here but downwards in drawShadow().
        const float side = sliderSkinValue (Skin::kKnobArcSize) * sizeScaleForKnob()
                           + sliderSkinValue (Skin::kKnobArcThickness) + 0.5f;
        const float offset = sliderSkinValue (Skin::kKnobOffset);
        sliderQuad.setQuad (0, -side / w, -(2.0f * offset / h) - side / h, 2.0f * side / w, 2.0f * side / h);
        sliderQuad.setThumbAmount (sliderSkinValue (Skin::kKnobHandleLength));
    }
    else if (isHorizontalQuad())
    {
        // Takes half a pixel less than the margin off both ends: a margin of 3 in a width of 100
        // gives k = 2.5 * 2 / 100 = 0.05, which is 2.5 pixels.
        const float k = (sliderSkinValue (Skin::kWidgetMargin) - 0.5f) * 2.0f / w;
        sliderQuad.setQuad (0, -1.0f + k, -1.0f, 2.0f - 2.0f * k, 2.0f);
    }
    else if (isVerticalQuad())
    {
        const float k = (sliderSkinValue (Skin::kWidgetMargin) - 0.5f) * 2.0f / h;
        sliderQuad.setQuad (0, -1.0f, -1.0f + k, 2.0f, 2.0f - 2.0f * k);
    }
    else
        placed = false;
    if (placed)
    {
        sliderQuad.setActive (true);
        sliderQuad.markDirty();
    }
    else
        sliderQuad.setActive (false);
    // Last, because the thickness and the rounding depend on the new size, and a slider without a
    // quad needs its picture redrawn at that size.
    redoImage();
}

//==============================================================================
namespace
{
// The default number format: six significant digits, no trailing zeros,
// exponent notation for very large or small numbers.
juce::String plainNumber (double value)
{
    char text[48];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

bool isRotaryStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}
} // namespace

SynthSlider::SynthSlider (const juce::String& name) : OpenGlSlider (name)
{
    // Draws nothing until the text entry is made.
    textEntryImage.setActive (false);
    textEntryImage.setAlwaysOnTop (true);

    setWantsKeyboardFocus (true);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    const std::string id = name.toStdString();
    // The component name doubles as the parameter id, and the host gestures and modulation
    // connections are looked up by it too. A slider whose name is no parameter stops here and
    // keeps JUCE's own range and text.
    parameter = Parameters::isParameter (id);
    if (! parameter)
        return;
    constexpr float pi = juce::MathConstants<float>::pi;
    // JUCE measures these angles clockwise from the top. The sweep is 1.6 pi, or 288 degrees,
    // centred on 2 pi, so the middle value points straight up.
    setRotaryParameters (1.2f * pi, 2.8f * pi, true);
    details = Parameters::getDetails (id);
    // A missing name becomes an empty text rather than being skipped, so that a name's place in
    // the list stays equal to its control value.
    for (int i = 0; ! details.optionNames.empty() && i < details.optionNames.count; ++i)
        optionNames.emplace_back (details.optionNames.names[i] != nullptr ? details.optionNames.names[i] : "");
    // Taken after the list is complete, because a growing vector can move its elements and leave
    // data() pointing at the old ones.
    if (! optionNames.empty())
        setStringLookup (optionNames.data(), (int) optionNames.size());
    // The range must be set before the value. JUCE holds a value to the current range, and its
    // starting range of 0 to 10 would turn a default of -12 into 0.
    if (details.maximum > details.minimum)
        setDefaultRange();
    setValue (details.defaultValue, juce::dontSendNotification);
    setDoubleClickReturnValue (true, details.defaultValue, juce::ModifierKeys::altModifier);
    setVelocityBasedMode (false);
    // The false keeps modifier keys from swapping the slider into velocity mode during a drag;
    // mouseDrag() gives shift and command their own meaning.
    setVelocityModeParameters (1.0, 0, 0.0, false,
                               (juce::ModifierKeys::Flags) (juce::ModifierKeys::ctrlModifier
                                                            | juce::ModifierKeys::altModifier));
}

SynthSlider::~SynthSlider()
{
    // A text entry still open commits nothing while the slider goes, and a
    // drag cut short by the editor closing still ends its host gesture.
    if (textEntry != nullptr)
        textEntry->removeListener (this);
    if (gestureOpen && synthInterface != nullptr && synthInterface->getSynth() != nullptr)
        synthInterface->getSynth()->endChangeGesture (getName().toStdString());
}

float SynthSlider::sliderSkinValue (int valueId) const
{
    // A value set on this slider goes before the section's, and through this override it also
    // reaches the sizes used by resized() and redoImage().
    const auto it = valueOverrides.find (valueId);
    return it != valueOverrides.end() ? it->second : OpenGlSlider::sliderSkinValue (valueId);
}

void SynthSlider::parentHierarchyChanged()
{
    OpenGlSlider::parentHierarchyChanged();
    // While this is null there are no host gestures, MIDI assignments or connections; the methods
    // that need them test it and leave that part out.
    synthInterface = findParentSynthGuiInterface (this);
}

void SynthSlider::valueChanged()
{
    OpenGlSlider::valueChanged();
    notifyGuis();
}

void SynthSlider::focusLost (juce::Component::FocusChangeType)
{
    for (auto* listener : sliderListeners)
        listener->focusLost (this);
}

void SynthSlider::removeSliderListener (SliderListener* listener)
{
    // A listener that was not added is simply not found. Removing one from inside a callback is
    // not allowed for, because the notifying loops walk this same vector.
    sliderListeners.erase (std::remove (sliderListeners.begin(), sliderListeners.end(), listener),
                           sliderListeners.end());
}

//==============================================================================
const ValueDetails& SynthSlider::getDisplayDetails() const
{
    // The alternate details apply while the section's value equals the chosen one exactly, so a
    // settings change takes effect at the next text without telling the slider. Id 0 means that no
    // alternate is set, so the skin value numbered 0 cannot act as the switch.
    if (alternateDisplayId != 0 && parentSection != nullptr
        && parentSection->findValue (alternateDisplayId) == alternateDisplayValue)
        return alternateDetails;
    return details;
}

double SynthSlider::getAdjustedValue (double value) const
{
    // The order is scale, then offset, then multiplier, with an override of 0 meaning the details'
    // own multiplier. With a linear scale, no offset and a multiplier of 100, 0.5 shows as 50; a
    // reciprocal display with a multiplier of 1 shows it as 1 / 0.5 = 2.
    const ValueDetails& d = getDisplayDetails();
    const double v = applyDisplayScale (d.valueScale, value, exponentialBase);
    const double m = displayMultiplyOverride != 0.0f ? displayMultiplyOverride : d.displayMultiplier;
    return d.displayReciprocal ? m / (d.postOffset + v) : m * (d.postOffset + v);
}

double SynthSlider::getValueFromAdjusted (double value) const
{
    // A display value no control value gives (a negative time or frequency,
    // NaN) answers NaN, which the callers treat as "no change"; 0 Hz lies
    // below every value of an exponential scale and answers minus infinity.
    const double nothing = std::numeric_limits<double>::quiet_NaN();
    const ValueDetails& d = getDisplayDetails();
    // Undoes getAdjustedValue() from the outside in: multiplier, reciprocal, offset, then scale.
    // On a quadratic scale with a multiplier of 2 and no offset, a shown 50 becomes 25 and then 5.
    const double m = displayMultiplyOverride != 0.0f ? displayMultiplyOverride : d.displayMultiplier;
    if (std::isnan (value) || m == 0.0)
        return nothing;
    double r = value / m;
    // A shown 0 becomes infinity here when the multiplier is positive. A linear scale passes that
    // on, and setValueFromAdjusted() then stops at the maximum.
    if (d.displayReciprocal)
        r = 1.0 / r;
    r -= d.postOffset;
    double result = r;
    switch (d.valueScale)
    {
        // Below zero the three root scales answer 0, where a bare square root would give NaN. A
        // NaN still gets through std::max in this argument order and is caught at the end.
        case ValueDetails::kQuadratic: result = std::sqrt (std::max (r, 0.0)); break;
        case ValueDetails::kCubic: result = std::cbrt (std::max (r, 0.0)); break;
        case ValueDetails::kQuartic: result = std::sqrt (std::sqrt (std::max (r, 0.0))); break;
        case ValueDetails::kSquareRoot: result = r * r; break;
        case ValueDetails::kExponential:
            // A base of 1 has a logarithm of 0 and would divide by zero, and a base of 0 or less
            // has no usable logarithm, so neither gives a control value.
            if (r < 0.0 || std::isnan (r) || exponentialBase <= 0.0f || exponentialBase == 1.0f)
                return nothing;
            result = std::log (r) / std::log ((double) exponentialBase);
            break;
        default: break;
    }
    return std::isnan (result) ? nothing : result;
}

void SynthSlider::setValueFromAdjusted (double value)
{
    const double v = getValueFromAdjusted (value);
    if (! std::isnan (v))
        setValue (juce::jlimit (getMinimum(), getMaximum(), v), juce::sendNotificationAsync);
}

juce::String SynthSlider::formatValue (float value) const
{
    const ValueDetails& d = getDisplayDetails();
    juce::String text;
    if (d.valueScale == ValueDetails::kIndexed)
        text = plainNumber (value);
    else
    {
        // No decimals: the rounded value in the default number format (a
        // small negative value reads "-0").
        text = maxDecimalPlaces > 0 ? ::brimvale::decimalText (value, maxDecimalPlaces)
                                    : plainNumber (std::round ((double) value));
        // The minus sign is not counted, so both signs show the same digits: with a limit of 5,
        // "12.345" becomes "12.34" and "-12.345" becomes "-12.34". A limit of 4 cuts "123.45" to
        // "123.", and the bare point is dropped below.
        const int characters = maxDisplayCharacters + (text.startsWithChar ('-') ? 1 : 0);
        text = text.substring (0, characters);
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    if (useSuffix)
        text += juce::String (d.displayUnits);
    return text;
}

juce::String SynthSlider::getSliderTextFromValue (double value) const
{
    if (stringLookup != nullptr)
    {
        int last = (int) getMaximum();
        if (stringLookupCount > 0)
            last = std::min (last, stringLookupCount - 1);
        const double index = std::isfinite (value) ? value : 0.0;
        // The index is held to a billion either way before the cast, because converting a double
        // outside the int range is undefined. The second clamp keeps it inside the list, and the
        // cast drops fractions, so 2.7 picks entry 2.
        return juce::String (stringLookup[std::clamp ((int) std::clamp (index, -1.0e9, 1.0e9), 0, std::max (0, last))]);
    }
    if (parameter)
        return popupPrefix + formatValue ((float) getAdjustedValue (value));
    // JUCE's own text (it reads no state a display could change).
    return const_cast<SynthSlider*> (this)->juce::Slider::getTextFromValue (value);
}

juce::String SynthSlider::getRawTextFromValue (double value)
{
    // Has no unit, prefix or character limit, unlike getSliderTextFromValue().
    if (parameter)
        return plainNumber (getAdjustedValue (value));
    return getTextFromValue (value);
}

juce::String SynthSlider::getTextFromValue (double value)
{
    // A text slider shows what it controls instead of its value: the popup prefix if there is one,
    // otherwise the parameter's description or name. Code that wants the value as text has to call
    // getSliderTextFromValue().
    if (isTextSlider() && parameter && popupPrefix.isEmpty())
        return details.localDescription.empty() ? juce::String (details.displayName)
                                                : juce::String (details.localDescription);
    if (isTextSlider() && popupPrefix.isNotEmpty())
        return popupPrefix;
    return getSliderTextFromValue (value);
}

double SynthSlider::getValueFromText (const juce::String& text)
{
    const juce::String cleaned = text.removeCharacters (" \t\r\n").toLowerCase();
    if (stringLookup != nullptr && getMaximum() >= 0.0)
    {
        int last = (int) getMaximum();
        if (stringLookupCount > 0)
            last = std::min (last, stringLookupCount - 1);
        // Case is ignored and the lowest matching index wins. Text that matches no name goes on to
        // be read as a number.
        for (int i = 0; i <= last; ++i)
            if (cleaned == juce::String (stringLookup[i]).toLowerCase())
                return i;
    }
    double result = std::numeric_limits<double>::quiet_NaN();
    // Where the unit is not itself "%", a percentage means a share of the range: "75%" on -12 to
    // 12 gives -12 + 24 * 0.75 = 6. Where the unit is "%", the number is a shown value like any
    // other.
    if (cleaned.endsWithChar ('%') && getDisplayDetails().displayUnits != "%")
    {
        const double fraction = 0.01 * decimalValue (cleaned.dropLastCharacters (1));
        if (! std::isnan (fraction))
            result = getMinimum() + (getMaximum() - getMinimum()) * fraction;
    }
    else
        result = getValueFromAdjusted (juce::Slider::getValueFromText (text));
    // A text that reads as no number leaves the control where it is (the
    // value would be no number either); one past an end of the range is
    // that end, as the slider holds it.
    if (std::isnan (result))
        return getValue();
    return std::isinf (result) ? (result > 0.0 ? getMaximum() : getMinimum()) : result;
}

double SynthSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    const double range = getMaximum() - getMinimum();
    // The pull reaches 5 percent of the range to either side, so on 0 to 10 a target of 5 catches
    // 4.5 to 5.5. A fine drag turns it off, which lets the user set values right beside the
    // target.
    if (snapToValueEnabled && ! sensitiveMode && dragMode == juce::Slider::absoluteDrag
        && std::abs (attemptedValue - snapValueTarget) <= 0.05 * range)
        return snapValueTarget;
    return attemptedValue;
}

void SynthSlider::setFrequencyDisplayDetails()
{
    // Starts from a copy, so the fields not replaced here keep what the current display has.
    ValueDetails hertz = getDisplayDetails();
    hertz.displayUnits = " Hz";
    hertz.valueScale = ValueDetails::kExponential;
    hertz.postOffset = 0.0f;
    // With the base below, a value of 0 reads 8.175799 Hz, 12 steps double it, and 69 reads about
    // 440 Hz.
    hertz.displayMultiplier = 8.175799f;
    setAlternateDisplay (Skin::kFrequencyDisplay, 1.0f, hertz);
    // The base belongs to the slider and not to the details, so a normal display with an
    // exponential scale would use it as well.
    exponentialBase = 1.0594631f;
}

void SynthSlider::setDefaultRange()
{
    if (! parameter || ! (details.maximum > details.minimum))
        return;
    // Also puts back the range that a shift drag narrows. Indexed parameters move in whole steps;
    // an interval of 0 leaves the others continuous.
    setRange (details.minimum, details.maximum, details.valueScale == ValueDetails::kIndexed ? 1.0 : 0.0);
}

juce::Rectangle<int> SynthSlider::getModulationMeterBounds() const
{
    // A width of 0 means that no separate area was set, and the whole slider is used.
    const juce::Rectangle<int> area = modulationArea.getWidth() != 0 ? modulationArea : getLocalBounds();
    if (isTextSlider() || isCurveSlider())
    {
        // Text and curve sliders get a bar at most 2 pixels wide along one edge: in an area from 0
        // to 60 the right-hand bar starts at 58.
        const int w = std::min (area.getWidth(), 2);
        const int x = modulationBarRight ? area.getRight() - w : area.getX();
        return { x, area.getY(), w, area.getHeight() };
    }
    if (isRotaryStyle (getSliderStyle()))
        return getLocalBounds();
    const int margin = (int) sliderSkinValue (Skin::kWidgetMargin);
    if (getSliderStyle() == LinearBar)
        return area.reduced (margin, 0);
    return area.reduced (0, margin);
}

//==============================================================================
void SynthSlider::showPopup (bool primary)
{
    if (shouldShowPopup() && parentSection != nullptr)
        parentSection->showPopupDisplay (this, getTextFromValue (getValue()).toStdString(), popupPlacement, primary);
}

void SynthSlider::hidePopup (bool primary)
{
    if (parentSection != nullptr)
        parentSection->hideDisplay (primary);
}

std::vector<rozoz::ModulationConnection*> SynthSlider::getConnections() const
{
    if (synthInterface == nullptr || synthInterface->getSynth() == nullptr)
        return {};
    return synthInterface->getSynth()->getDestinationConnections (getName().toStdString());
}

void SynthSlider::notifyModulationsChanged()
{
    const std::string name = getName().toStdString();
    for (auto* listener : sliderListeners)
        listener->modulationsChanged (name);
}

void SynthSlider::notifyGuis()
{
    for (auto* listener : sliderListeners)
        listener->guiChanged (this);
}

//==============================================================================
void SynthSlider::setDragExtent (double divisor)
{
    // A larger divisor makes the drag faster, since JUCE is given the pixels for a full sweep. At
    // a sensitivity of 1 a rotary slider takes 200 pixels, 2000 with a divisor of 0.1 and 33 with
    // 6. The test is written so that NaN is turned away too.
    const double d = divisor * sensitivity;
    if (! (d > 0.0))
        return;
    const double span = isRotaryStyle (getSliderStyle()) ? 200.0 : (double) std::max (getWidth(), getHeight());
    setMouseDragSensitivity (std::max (1, (int) (span / d)));
}

void SynthSlider::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the menu, so alt with the right button also opens the text entry. This path
    // and the menu path open no host gesture, which mouseUp() relies on when it returns early.
    if (e.mods.isAltDown())
    {
        showTextEntry();
        return;
    }
    if (e.mods.isPopupMenu())
    {
        if (parentSection == nullptr)
            return;
        // The answer can come after the slider has been deleted, so the callback holds a pointer
        // that turns null by itself.
        juce::Component::SafePointer<SynthSlider> self (this);
        parentSection->showPopupSelector (this, e.getPosition(), createPopupMenu(), [self] (int id) {
            if (self != nullptr)
                self->handlePopupResult (id);
        });
        return;
    }
    setDragExtent (1.0);
    juce::Slider::mouseDown (e);
    // The flag pairs each begin with one end: a second press that arrives before the release does
    // not begin another gesture.
    if (synthInterface != nullptr && synthInterface->getSynth() != nullptr && ! gestureOpen)
    {
        synthInterface->getSynth()->beginChangeGesture (getName().toStdString());
        gestureOpen = true;
    }
    for (auto* listener : sliderListeners)
        listener->mouseDown (this);
    showPopup (true);
}

void SynthSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown())
        return;
    int divisor = 1;
    if (e.mods.isShiftDown() && shiftIndexAmount != 0)
    {
        // Steps of n that keep the value's offset from the minimum (octaves
        // that keep the semitone for n = 12).
        const int n = std::abs (shiftIndexAmount);
        const double v = getValue(), lo = details.minimum, hi = details.maximum;
        // On -48 to 48 with n = 12, a value of 7 lies 55 above the minimum, so e2 is 7. The range
        // becomes -41 to 43 in steps of 12, and 7 is one of them.
        const int e2 = (int) (v - lo) % n;
        const double top = e2 == 0 ? hi : std::max (v, hi + e2 - n);
        const double bottom = (double) (int) (lo + e2);
        if (v < bottom || v > top)
            setValue (juce::jlimit (bottom, top, v), juce::sendNotificationAsync);
        // A range shorter than one step can leave a single reachable value. On 0 to 10 with n =
        // 12, a value of 7 gives 7 for both ends, and the range is left alone.
        if (top > bottom)
            setRange (bottom, top, n);
        // Larger steps get a shorter drag: n = 12 gives 6, so a full sweep takes a sixth of the
        // distance.
        divisor = std::max (1, n / 2);
    }
    else if (parameter)
        setDefaultRange();
    // Set before the base class handles the drag, because snapValue() reads it. Holding command
    // makes the sweep ten times as long.
    sensitiveMode = e.mods.isCommandDown();
    setDragExtent (sensitiveMode ? divisor * 0.1 : (double) divisor);
    if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
        juce::Slider::mouseDrag (e);
    if (! e.mods.isRightButtonDown())
        showPopup (true);
}

void SynthSlider::mouseUp (const juce::MouseEvent& e)
{
    // A press that opened a gesture always closes it, so the host never
    // keeps a gesture open when a modifier changed during the drag.
    if ((e.mods.isPopupMenu() || e.mods.isAltDown()) && ! gestureOpen)
        return;
    // Ends a stepped drag. Without it, values set later from the menu or by typing would still be
    // held to the narrowed ends and steps.
    setDefaultRange();
    juce::Slider::mouseUp (e);
    // The listeners hear of the release while the host gesture is still open, so a change they
    // make at once still falls inside it.
    for (auto* listener : sliderListeners)
        listener->mouseUp (this);
    if (gestureOpen)
    {
        // Cleared before the call, so code that comes back here from it finds the gesture already
        // closed.
        gestureOpen = false;
        if (synthInterface != nullptr && synthInterface->getSynth() != nullptr)
            synthInterface->getSynth()->endChangeGesture (getName().toStdString());
    }
}

void SynthSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
        juce::Slider::mouseDoubleClick (e);
    if (! e.mods.isRightButtonDown())
        for (auto* listener : sliderListeners)
            listener->doubleClick (this);
    showPopup (true);
}

void SynthSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    for (auto* listener : sliderListeners)
        listener->hoverStarted (this);
    if (showPopupOnHover)
        showPopup (true);
    hovering = true;
    redoImage();
}

void SynthSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    for (auto* listener : sliderListeners)
        listener->hoverEnded (this);
    hidePopup (true);
    hovering = false;
    redoImage();
}

void SynthSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double interval = getInterval();
    // A trackpad sends many small smooth events, and counting each as a whole step would race
    // through the list. Those, and sliders without an interval, are left to JUCE.
    if (scrollEnabled && ! wheel.isSmooth && interval > 0.0)
    {
        // A wheel turned up steps up; any other turn (down, or sideways) steps down.
        const double step = (shiftIndexAmount != 0 && e.mods.isShiftDown()) ? (double) shiftIndexAmount : interval;
        const double change = step * mouseWheelIndexMovement;
        setValue (getValue() + (wheel.deltaY > 0.0f ? change : -change), juce::sendNotificationAsync);
    }
    else
        juce::Slider::mouseWheelMove (e, wheel);
    showPopup (true);
}

//==============================================================================
PopupItems SynthSlider::createPopupMenu() const
{
    PopupItems options;
    const std::string name = getName().toStdString();
    if (isDoubleClickReturnEnabled())
        options.addItem (kDefaultValue, "Set to Default Value");
    if (parameter)
        options.addItem (kArmMidiLearn, "Learn MIDI Assignment");
    if (parameter && synthInterface != nullptr && synthInterface->getSynth() != nullptr
        && synthInterface->getSynth()->getMidiManager().isMidiMapped (name))
        options.addItem (kClearMidiLearn, "Clear MIDI Assignment");
    options.addItem (kManualEntry, "Enter Value");
    const auto connections = getConnections();
    if (! connections.empty())
        options.addItem (-1, "");
    // The id carries the place in the connection list, and handlePopupResult() subtracts
    // kModulationList to find the entry again. Both therefore depend on getConnections() keeping
    // its order.
    for (size_t i = 0; i < connections.size(); ++i)
        options.addItem (kModulationList + (int) i,
                         "Disconnect from " + getUiSourceDisplayName (connections[i]->sourceName));
    if (connections.size() > 1)
        options.addItem (kClearModulations, "Disconnect all modulations");
    return options;
}

void SynthSlider::handlePopupResult (int result)
{
    SynthBase* synth = synthInterface != nullptr ? synthInterface->getSynth() : nullptr;
    const std::string name = getName().toStdString();
    // Fetched anew when the answer arrives, since the connections may have changed while the menu
    // was open; a place past the end is ignored. It is also a copy of the pointers, so the loop
    // below can disconnect while walking it.
    const auto connections = getConnections();
    if (result == kArmMidiLearn && synth != nullptr && parameter)
        synth->getMidiManager().armMidiLearn (name);
    else if (result == kClearMidiLearn && synth != nullptr)
        synth->getMidiManager().clearMidiLearn (name);
    else if (result == kDefaultValue)
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
    else if (result == kManualEntry)
        showTextEntry();
    else if (result == kClearModulations && synthInterface != nullptr)
    {
        for (auto* connection : connections)
            synthInterface->disconnectModulation (connection);
        notifyModulationsChanged();
    }
    else if (result >= kModulationList && result - kModulationList < (int) connections.size()
             && synthInterface != nullptr)
    {
        synthInterface->disconnectModulation (connections[(size_t) (result - kModulationList)]);
        notifyModulationsChanged();
    }
}

OpenGlTextEditor& SynthSlider::getTextEditor()
{
    // Made on first use, as many sliders are never typed into. The listener added here is the one
    // the destructor removes.
    if (textEntry == nullptr)
    {
        textEntry = std::make_unique<OpenGlTextEditor> ("text_entry");
        textEntry->setMonospace (true);
        textEntry->setFont (Fonts::instance()->monospace());
        textEntry->setMultiLine (false);
        textEntry->addListener (this);
        textEntry->setSelectAllWhenFocused (true);
        textEntry->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
        textEntry->setJustification (juce::Justification::centred);
        textEntry->setAlwaysOnTop (true);
        textEntry->showThrough (textEntryImage);
        textEntryImage.setActive (true);
        // Added without being shown; showTextEntry() makes it visible once it has colours and
        // bounds.
        addChildComponent (textEntry.get());
    }
    return *textEntry;
}

void SynthSlider::showTextEntry()
{
    getTextEditor();
    // Looked up at each opening rather than once at creation, so the entry follows a skin that
    // changed in between.
    textEntry->setColour (juce::CaretComponent::caretColourId, findColour (Skin::kTextEditorCaret, true));
    textEntry->setColour (juce::TextEditor::textColourId, findColour (Skin::kBodyText, true));
    textEntry->setColour (juce::TextEditor::highlightedTextColourId, findColour (Skin::kBodyText, true));
    textEntry->setColour (juce::TextEditor::highlightColourId, findColour (Skin::kTextEditorSelection, true));

    const float fontSize = sliderSkinValue (Skin::kTextComponentFontSize);
    // A font size of 14 gives a height of 23, and the linear styles make the entry three times
    // that, 69 wide.
    const int height = (int) (fontSize / 0.6f);
    if (isRotaryStyle (getSliderStyle()))
    {
        const int width = (int) ((float) getWidth() * textEntryWidthPercent);
        int y = (getHeight() - height + 1) / 2;
        if (isTextSlider())
            y += (int) sliderSkinValue (Skin::kTextComponentOffset);
        textEntry->setBounds ((getWidth() - width) / 2, y, width, height);
    }
    else
    {
        const int width = 3 * height;
        textEntry->setBounds ((getWidth() - width) / 2, (getHeight() - height) / 2, width, height);
    }
    textEntry->setVisible (true);
    textEntry->redoImage();

    // Without the unit and the character limit, so that getValueFromText() can read the same text
    // back as a shown value.
    const juce::String text = parameter ? plainNumber (getAdjustedValue (getValue())) : getTextFromValue (getValue());
    textEntry->setText (text, true);
    textEntry->selectAll();
    // JUCE expects a component to be on screen before it takes the focus.
    if (textEntry->isShowing())
        textEntry->grabKeyboardFocus();
}

void SynthSlider::textEntryDone()
{
    // Hiding a focused editor reports a focus loss, which lands here again.
    if (closingTextEntry || textEntry == nullptr || ! textEntry->isVisible())
        return;
    closingTextEntry = true;
    const juce::String text = textEntry->getText();
    // An empty entry leaves the value alone, and so does text that is no number, for which
    // getValueFromText() answers the current value. The listeners are told that the entry finished
    // in either case.
    if (text.isNotEmpty())
        setValue (getValueFromText (text), juce::sendNotificationAsync);
    textEntry->setVisible (false);
    closingTextEntry = false;
    for (auto* listener : sliderListeners)
        listener->menuFinished (this);
}

void SynthSlider::textEditorTextChanged (juce::TextEditor& editor)
{
    if (auto* entry = dynamic_cast<OpenGlTextEditor*> (&editor))
        entry->redoImage();
}

//==============================================================================
void SynthSlider::drawShadow (juce::Graphics& g)
{
    if (isRotaryStyle (getSliderStyle()) && ! isTextSlider() && ! isCurveSlider())
    {
        const float w = (float) getWidth();
        const float cx = w / 2.0f, cy = (float) getHeight() / 2.0f + sliderSkinValue (Skin::kKnobOffset);
        // The skin gives diameters; from here on the body and the arc are radii.
        const float body = sliderSkinValue (Skin::kKnobBodySize) * knobSizeScale / 2.0f;
        const float arc = sliderSkinValue (Skin::kKnobArcSize) * knobSizeScale / 2.0f;
        const float shadowWidth = sliderSkinValue (Skin::kKnobShadowWidth);
        const float shadowOffset = sliderSkinValue (Skin::kKnobShadowOffset);
        const float stroke = sliderSkinValue (Skin::kKnobArcThickness) + 1.0f;
        juce::Graphics::ScopedSaveState state (g);
        // The graphics context is in the parent's coordinates, so the origin moves to the slider
        // and the saved state moves it back. The curve branch below leaves the origin alone and
        // uses getBounds() instead.
        g.setOrigin (getPosition());
        if (body >= 0.0f && body < w)
        {
            if (shadowWidth > 0.0f)
            {
                const juce::Colour shadow = findColour (Skin::kShadow, true);
                const float radius = body + shadowWidth;
                // The share of the radius that stays fully dark. Taking the offset off keeps that
                // core inside the disc although its centre is shifted: body 20, offset 5 and width
                // 10 give a core of 15 in a radius of 30, so e = 0.5.
                const float e = std::max (body - std::abs (shadowOffset), 0.0f) / radius;
                juce::ColourGradient gradient (shadow, cx, cy + shadowOffset, shadow.withAlpha (0.0f), cx + radius,
                                               cy + shadowOffset, true);
                gradient.addColour (e, shadow);
                // The fade follows a square curve, with alphas 0.75, 0.5 and 0.25 squared. For e =
                // 0.5 these stops lie at 0.625, 0.75 and 0.875.
                gradient.addColour (1.0f - (1.0f - e) * 0.75f, shadow.withMultipliedAlpha (0.5625f));
                gradient.addColour (1.0f - (1.0f - e) * 0.5f, shadow.withMultipliedAlpha (0.25f));
                gradient.addColour (1.0f - (1.0f - e) * 0.25f, shadow.withMultipliedAlpha (0.0625f));
                g.setGradientFill (gradient);
                g.fillRect (getLocalBounds());
            }
            const juce::Rectangle<float> disc (cx - body, cy - body, 2.0f * body, 2.0f * body);
            g.setColour (findColour (Skin::kRotaryBody, true));
            g.fillEllipse (disc);
            g.setColour (findColour (Skin::kRotaryBodyBorder, true));
            // Drawn half a pixel in, so the one-pixel border lies wholly inside the disc's edge.
            g.drawEllipse (disc.reduced (0.5f), 1.0f);
        }
        const juce::Colour unselected =
            findColour (active ? Skin::kRotaryArcUnselected : Skin::kRotaryArcUnselectedDisabled, true);
        // The resting ring spans the knob's whole travel. It is left out when the skin makes it
        // transparent or gives the arc no size.
        if (! unselected.isTransparent() && arc > 0.0f)
        {
            juce::Path background;
            background.addCentredArc (cx, cy, arc, arc, 0.0f, -kRotaryAngle, kRotaryAngle, true);
            g.setColour (unselected);
            g.strokePath (background,
                          juce::PathStrokeType (stroke, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
        }
    }
    else if (isCurveSlider())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (findColour (Skin::kWidgetBackground, true));
        g.fillRoundedRectangle (getBounds().toFloat(), sliderSkinValue (Skin::kWidgetRoundedCorner));
    }
}

//==============================================================================
VolumeSlider::VolumeSlider (const juce::String& name) : SynthSlider (name)
{
    // The text is formatted with the details of "volume" whatever the slider is called. The range
    // stays as the base constructor set it from the slider's own name.
    details = Parameters::getDetails ("volume");
    // Makes the quad tests fail, so the pointer painted below is what appears.
    setPaintToImage (true);
}

// JUCE gives a pixel position for linear styles, so a slider that is not horizontal answers 0
// without asking.
float VolumeSlider::getPointerX() const { return isHorizontal() ? (float) getPositionOfValue (getValue()) : 0.0f; }

void VolumeSlider::paint (juce::Graphics& g)
{
    const float x = getPointerX();
    const float top = (float) pointerTop, bottom = (float) pointerBottom;
    // Half the pointer's height, so the base is as wide as the triangle is high: from 10 to 18 it
    // reaches 4 pixels to either side of the tip.
    const float half = (float) ((pointerBottom - pointerTop) / 2);
    juce::Path pointer;
    pointer.addTriangle (x, top, x + half, bottom, x - half, bottom);
    g.setColour (findColour (Skin::kLinearSliderThumb, true));
    g.fillPath (pointer);
}
} // namespace brvl_lumaro
