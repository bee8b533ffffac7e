/*
 * Edits a frequency filter component through four controls. Style and normalise are written to the
 * component itself, cutoff and shape to the focused keyframe as its values 0 and 1. loadKeyframe
 * copies the model into the controls silently, and the callbacks copy user changes back and
 * announce them.
 */
#include "hosted/lumaro/interface/wavetable/FrequencyFilterOverlay.h"

#include <iterator>
#include <string>

namespace brvl_lumaro
{
namespace
{
// Indexed by the component's style number; kComb, the upper limit in sliderValueChanged, must stay
// the last entry.
const std::string kFilterStyleNames[] = { "Low Pass", "Band Pass", "High Pass", "Comb" };
}

FrequencyFilterOverlay::FrequencyFilterOverlay() : TypedComponentOverlay ("FREQUENCY FILTER")
{
    addStripSelector (style, kFilterStyleNames, (int) std::size (kFilterStyleNames));
    addStripKnob (cutoff, 0.0, kMaxCutoff, 4.0);
    addStripKnob (shape, 0.0, 1.0, 0.5);
    normalize.setButtonText (normalize.getName());
    addButton (&normalize);
    for (const char* title : { "STYLE", "CUTOFF", "SHAPE" })
        controlsBackground.addTitle (title);
}

void FrequencyFilterOverlay::loadKeyframe()
{
    // Silent updates, so showing a keyframe is not taken for an edit.
    cutoff.setValue (currentKeyframe->value (0), juce::dontSendNotification);
    shape.setValue (currentKeyframe->value (1), juce::dontSendNotification);
    style.setValue (edited->style, juce::dontSendNotification);
    normalize.setToggleState (edited->normalize, juce::dontSendNotification);
    cutoff.redoImage();
    shape.redoImage();
    style.redoImage();
}

void FrequencyFilterOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), y = bounds.getY();
    const int c = (int) (4.0f * (float) h), t = (int) (0.4f * (float) h), p = getControlPadding();
    const int toggleInset = h / 6;
    // With h 20 and padding 10, c is 80, the width 350 and the lines fall at 80, 170 and 260, the
    // right edges of the first three controls.
    setControlsWidth (3 * p + 4 * c);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX();
    style.setBounds (x0, y + t, c, h - t);
    cutoff.setBounds (style.getRight() + p, y + t, c, h - t);
    shape.setBounds (cutoff.getRight() + p, y + t, c, h - t);
    normalize.setBounds (shape.getRight(), y + toggleInset, c, h - 2 * toggleInset);

    controlsBackground.setLines ({ c, p + 2 * c, 2 * p + 3 * c });
    style.redoImage();
}

void FrequencyFilterOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (edited == nullptr || currentKeyframe == nullptr)
        return;
    float value = 0.0f;
    if (slider == &style)
    {
        // A value that keyframeValueFrom rejects leaves the style unchanged and unannounced.
        if (! keyframeValueFrom (slider->getValue(), 0.0f, (float) FrequencyFilterModifier::kComb, value))
            return;
        edited->style = (int) value;
        announceEdit (true);
        return;
    }
    // The index selects both the keyframe value and its upper limit; an unknown slider gives -1
    // and is ignored.
    const int index = slider == &cutoff ? 0 : slider == &shape ? 1 : -1;
    if (index < 0 || ! keyframeValueFrom (slider->getValue(), 0.0f, index == 0 ? kMaxCutoff : 1.0f, value))
        return;
    currentKeyframe->setValue (index, value);
    announceEdit (false);
}

void FrequencyFilterOverlay::buttonClicked (juce::Button* button)
{
    // No keyframe is needed here, since normalise belongs to the component.
    if (edited == nullptr || button != &normalize)
        return;
    edited->normalize = button->getToggleState();
    announceEdit (true);
}
} // namespace brvl_lumaro
