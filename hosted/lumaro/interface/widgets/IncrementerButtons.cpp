/*
 * Steps a slider up or down by one from two stacked arrow buttons. The arrows take the skin's icon
 * colours, which are looked up again on every paint and on every change of parent, so a new skin
 * is picked up without a separate call. A click reaches buttonClicked, which moves the target
 * slider; the slider is not owned here and has to outlive the clicks.
 */
#include "hosted/lumaro/interface/widgets/IncrementerButtons.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
namespace
{
// Triangles in a box of unit width and half height (pinned by two
// invisible points), so that they fill the flat buttons of the pair.
juce::Path arrow (bool pointsUp)
{
    juce::Path p;
    if (pointsUp)
        p.addTriangle (0.5f, 0.1f, 0.2f, 0.45f, 0.8f, 0.45f);
    else
        p.addTriangle (0.5f, 0.4f, 0.2f, 0.05f, 0.8f, 0.05f);
    p.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, 0.0f), 0.01f);
    p.addLineSegment (juce::Line<float> (1.0f, 0.5f, 1.0f, 0.5f), 0.01f);
    return p;
}
} // namespace

IncrementerButtons::IncrementerButtons (juce::Slider* slider)
    : target (slider), up ("Increment", juce::Colours::black, juce::Colours::black, juce::Colours::black),
      down ("Increment", juce::Colours::black, juce::Colours::black, juce::Colours::black)
{
    up.setShape (arrow (true), true, true, false);
    down.setShape (arrow (false), true, true, false);
    for (juce::ShapeButton* button : { &up, &down })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

IncrementerButtons::~IncrementerButtons()
{
    down.removeListener (this);
    up.removeListener (this);
}

void IncrementerButtons::resized()
{
    const int w = getWidth(), h = getHeight();
    // Halving drops the odd pixel, so the up button takes what the down button leaves: at a height
    // of 21, up is 11 pixels high and down fills the 10 below it.
    const int m = std::min (h, h / 2);
    up.setBounds (0, 0, w, h - m);
    down.setBounds (0, h - m, w, m);
}

void IncrementerButtons::paint (juce::Graphics&) { refreshColours(); }

void IncrementerButtons::parentHierarchyChanged() { refreshColours(); }

void IncrementerButtons::refreshColours()
{
    const juce::Colour normal = findColour (Skin::kIconButtonOff, true);
    const juce::Colour over = findColour (Skin::kIconButtonOffHover, true);
    const juce::Colour pressed = findColour (Skin::kIconButtonOffPressed, true);
    // Buttons repaint on every colour change: only new colours are set.
    if (normal == colours[0] && over == colours[1] && pressed == colours[2])
        return;
    colours = { normal, over, pressed };
    up.setColours (normal, over, pressed);
    down.setColours (normal, over, pressed);
}

void IncrementerButtons::buttonClicked (juce::Button* button)
{
    if (target == nullptr)
        return;
    // Both buttons carry the same name, so the address is what separates them. The slider holds
    // the result within its own range.
    if (button == &up)
        target->setValue (target->getValue() + 1.0, juce::sendNotificationAsync);
    else if (button == &down)
        target->setValue (target->getValue() - 1.0, juce::sendNotificationAsync);
}
} // namespace brvl_lumaro
