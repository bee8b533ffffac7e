/*
 * Turns vertical drags on a grip into height requests through setHeight. The height read through
 * getHeight at the press is the base for the whole drag, so rounding does not build up.
 */
#include "editor/KeyboardHeightHandle.h"

#include <cmath>

KeyboardHeightHandle::KeyboardHeightHandle() = default;

KeyboardHeightHandle::~KeyboardHeightHandle() = default;

int KeyboardHeightHandle::heightAfterDrag (int startHeight, float dragged)
{
    // From 120, a drag of -30 gives 150. The minimum of 1 keeps a long downward drag from reaching
    // 0, which asks for the automatic height.
    return juce::jmax (1, startHeight - (int) std::round (dragged));
}

void KeyboardHeightHandle::mouseEnter (const juce::MouseEvent&) { repaint(); }
void KeyboardHeightHandle::mouseExit (const juce::MouseEvent&) { repaint(); }

void KeyboardHeightHandle::mouseDown (const juce::MouseEvent&) { dragStartHeight = getHeight ? getHeight() : 0; }

void KeyboardHeightHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (setHeight)
        setHeight (heightAfterDrag (dragStartHeight, e.position.y - e.mouseDownPosition.y));
}

void KeyboardHeightHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    if (setHeight)
        setHeight (0);
}

void KeyboardHeightHandle::paint (juce::Graphics& g)
{
    const bool active = isMouseOverOrDragging();
    g.setColour (juce::Colour (active ? 0xff4fc3f7 : 0xd94fc3f7));
    // The grip's own height: the member `getHeight` is the keyboard's.
    const int h = juce::Component::getHeight();
    g.fillRoundedRectangle ((float) (getWidth() - 56) / 2.0f, (float) (h - 8) / 2.0f, 56.0f, 8.0f, 4.0f);
}
