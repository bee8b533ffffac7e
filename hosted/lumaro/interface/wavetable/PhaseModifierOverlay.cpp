/*
 * Carries values between the controls and a phase shifter in both directions. loadKeyframe fills
 * the controls from the focused keyframe; sliderValueChanged and phaseEdited store what the user
 * changes and announce it. A drag in either phase editor arrives in phaseEdited, which hands the
 * phase back to both. The style is stored in the component, while phase and mix are values 0 and 1
 * of the keyframe.
 */
#include "hosted/lumaro/interface/wavetable/PhaseModifierOverlay.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <iterator>
#include <limits>
#include <string>

namespace brvl_lumaro
{
namespace
{
const std::string kPhaseStyleNames[] = { "Normal", "+Even/-Odd", "Harmonic", "Harm +Even/-Odd", "Clear" };
constexpr int kNumPhaseStyles = (int) std::size (kPhaseStyleNames);
} // namespace

PhaseModifierOverlay::PhaseModifierOverlay() : TypedComponentOverlay ("PHASE SHIFTER")
{
    displayEditor.addListener (this);
    addOpenGlComponent (&displayEditor);
    displayEditor.setVisible (false);
    // The tallest ticks are twice this height, so here they span the strip's whole range from -1
    // to 1. setTickHeight does not redraw; the height shows after the next refreshTicks, such as
    // the one on resizing.
    stripEditor.setTickHeight (1.0f);
    stripEditor.addListener (this);
    addOpenGlComponent (&stripEditor);

    addStripSelector (style, kPhaseStyleNames, kNumPhaseStyles);
    mix.setRange (0.0, 1.0);
    mix.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    mix.setSliderStyle (juce::Slider::LinearBar);
    addSlider (&mix);
    for (const char* title : { "STYLE", "", "MIX" })
        controlsBackground.addTitle (title);
}

void PhaseModifierOverlay::loadKeyframe()
{
    displayEditor.setVisible (true);
    displayEditor.showPhase (currentKeyframe->phase());
    stripEditor.showPhase (currentKeyframe->phase());
    mix.setValue (currentKeyframe->mix(), juce::dontSendNotification);
    mix.redoImage();
    style.setValue (edited->style, juce::sendNotificationAsync);
}

// The strip editor stays in view, but without a current keyframe phaseEdited drops whatever is
// dragged there.
void PhaseModifierOverlay::keyframeLost() { displayEditor.setVisible (false); }

bool PhaseModifierOverlay::placeTimeDomainEditor (juce::Rectangle<int> area)
{
    displayEditor.setBounds (area);
    for (auto* editor : { &displayEditor, &stripEditor })
        editor->setColor (findColour (Skin::kLightenScreen, true));
    // The waveform display stays in full colour under the ticks.
    return false;
}

void PhaseModifierOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), y = bounds.getY();
    // With h = 20 the style gets a = 80, the strip b = 160 and the mix section c = 100, which
    // loses e = 10 on either side and leaves a bar of 80.
    const int a = (int) (4.0f * (float) h), b = (int) (8.0f * (float) h), c = (int) (5.0f * (float) h);
    const int e = (int) (0.5f * (float) h), t = (int) (0.4f * (float) h), p = getControlPadding();
    setControlsWidth (2 * p + c + b + a);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX();
    style.setBounds (x0, y + t, a, h - t);
    stripEditor.setBounds (style.getRight() + p, y, b, h);
    mix.setBounds (stripEditor.getRight() + e + p, y + t, c - 2 * e, h - t);

    controlsBackground.setLines ({ a, a + b + p });
    style.redoImage();
    mix.redoImage();
}

void PhaseModifierOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (edited == nullptr || currentKeyframe == nullptr)
        return;
    float value = 0.0f;
    if (slider == &style)
    {
        if (! keyframeValueFrom (slider->getValue(), 0.0f, (float) (kNumPhaseStyles - 1), value))
            return;
        // Picking a style is complete in one step, so it is announced as finished at once; a mix
        // change stays unfinished until sliderDragEnded.
        edited->style = (int) value;
        announceEdit (true);
        return;
    }
    if (slider == &mix)
    {
        if (! keyframeValueFrom (slider->getValue(), 0.0f, 1.0f, value))
            return;
        currentKeyframe->setValue (1, value);
    }
    announceEdit (false);
}

void PhaseModifierOverlay::phaseEdited (float phase, bool finished)
{
    if (currentKeyframe == nullptr)
        return;
    float value = 0.0f;
    // The phase is kept unwrapped, as dragged.
    if (! keyframeValueFrom (phase, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), value))
        return;
    // showPhase does not call listeners, so updating the editor that sent this report cannot lead
    // back here.
    displayEditor.showPhase (value);
    stripEditor.showPhase (value);
    currentKeyframe->setValue (0, value);
    announceEdit (finished);
}
} // namespace brvl_lumaro
