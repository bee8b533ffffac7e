/*
 * Keeps a control and a parameter equal in both directions: a timer look or a message-thread
 * notification pushes a changed value to the control, and the control's listener callback writes a
 * user's change back inside a host gesture. The two directions meet in `shown`, the normalised
 * value last put on or taken from the control, and in `updating`, which is true while the control
 * is being set from the parameter. Derived constructors call startPolling themselves, because it
 * runs the virtual show and needs the control reference in place.
 */
#include "hosted/chordwick/interface/ChordwickAttachments.h"

namespace brvl_chordwick
{
namespace
{
juce::RangedAudioParameter& boundParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr); // the editor binds only the ids it found
    return *parameter;
}
} // namespace

ParameterBinding::ParameterBinding (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }

ParameterBinding::~ParameterBinding()
{
    // The derived part is already gone here, so a further tick would reach show where it has no
    // body.
    stopTimer();
    parameter.removeListener (this);
}

void ParameterBinding::parameterValueChanged (int, float)
{
    // Any other thread only leaves the value for the next look.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refresh();
}

void ParameterBinding::startPolling()
{
    // `shown` starts at -1, outside the normalised range 0 to 1, so this first look does set the
    // control.
    refresh();
    startTimer (pollMs);
}

void ParameterBinding::refresh()
{
    const float value = parameter.getValue();
    if (value == shown)
        return;
    // Noted before show runs, so a nested refresh from the control's callbacks finds nothing new
    // and returns.
    shown = value;
    const juce::ScopedValueSetter<bool> guard (updating, true);
    show (parameter.convertFrom0to1 (value));
}

void ParameterBinding::setAsCompleteGesture (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    // Setting the value calls parameterValueChanged back on this thread; with `shown` already
    // equal, refresh leaves the control alone.
    shown = normalised;
    // An unchanged value opens no gesture, so code that writes the parameter first and then the
    // control leaves no second edit.
    if (parameter.getValue() == normalised)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

//==============================================================================
SliderBinding::SliderBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Slider& s)
    : ParameterBinding (boundParameter (state, id)), slider (s)
{
    auto& p = parameter;
    // The lambdas refer to the parameter and not to this binding, so they do not depend on the
    // binding's life.
    slider.valueFromTextFunction = [&p] (const juce::String& text) {
        return (double) p.convertFrom0to1 (p.getValueForText (text));
    };
    slider.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 ((float) value), 0); };
    auto range = parameter.getNormalisableRange();
    slider.setDoubleClickReturnValue (true, range.convertFrom0to1 (parameter.getDefaultValue()));
    auto from0to1 = [range] (double start, double end, double normalised) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertFrom0to1 ((float) normalised);
    };
    auto to0to1 = [range] (double start, double end, double value) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertTo0to1 ((float) value);
    };
    auto snap = [range] (double start, double end, double value) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.snapToLegalValue ((float) value);
    };
    slider.setNormalisableRange ({ (double) range.start, (double) range.end, from0to1, to0to1, snap });
    startPolling();
    slider.addListener (this);
}

SliderBinding::~SliderBinding() { slider.removeListener (this); }

// The notification must be synchronous: a later one would arrive with `updating` false again and
// be written back as a user's edit.
void SliderBinding::show (float plainValue) { slider.setValue (plainValue, juce::sendNotificationSync); }

void SliderBinding::sliderValueChanged (juce::Slider*)
{
    if (updating)
        return;
    const float normalised = parameter.convertTo0to1 ((float) slider.getValue());
    shown = normalised;
    // sliderDragStarted has already opened a gesture, so a drag sends bare values; other changes
    // need a gesture of their own.
    if (dragging)
        parameter.setValueNotifyingHost (normalised);
    else
        setAsCompleteGesture ((float) slider.getValue());
}

void SliderBinding::sliderDragStarted (juce::Slider*)
{
    dragging = true;
    parameter.beginChangeGesture();
}

void SliderBinding::sliderDragEnded (juce::Slider*)
{
    dragging = false;
    parameter.endChangeGesture();
}

//==============================================================================
ComboBoxBinding::ComboBoxBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::ComboBox& b)
    : ParameterBinding (boundParameter (state, id)), box (b)
{
    startPolling();
    box.addListener (this);
}

ComboBoxBinding::~ComboBoxBinding() { box.removeListener (this); }

void ComboBoxBinding::show (float plainValue)
{
    const int items = box.getNumItems();
    // Maps by position, not by item id, so the box needs its items before it is bound. With 25
    // items, a normalised 0.5 gives 0.5 * 24 = 12, the thirteenth item.
    const int index = juce::roundToInt (parameter.convertTo0to1 (plainValue) * (float) juce::jmax (0, items - 1));
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ComboBoxBinding::comboBoxChanged (juce::ComboBox*)
{
    if (updating)
        return;
    const int items = box.getNumItems();
    // A box with one item or none gives 0 and avoids dividing by zero.
    const float normalised = items > 1 ? (float) box.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    setAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}

//==============================================================================
ButtonBinding::ButtonBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Button& b)
    : ParameterBinding (boundParameter (state, id)), button (b)
{
    startPolling();
    button.addListener (this);
}

ButtonBinding::~ButtonBinding() { button.removeListener (this); }

void ButtonBinding::show (float plainValue)
{
    button.setToggleState (parameter.convertTo0to1 (plainValue) >= 0.5f, juce::sendNotificationSync);
}

void ButtonBinding::buttonClicked (juce::Button*)
{
    if (updating)
        return;
    setAsCompleteGesture (parameter.convertFrom0to1 (button.getToggleState() ? 1.0f : 0.0f));
}
} // namespace brvl_chordwick
