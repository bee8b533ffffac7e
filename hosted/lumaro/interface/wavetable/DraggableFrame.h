#pragma once

// The rectangle of one keyframe marker of the wavetable organizer. It
// draws nothing and takes no clicks: the organizer handles the mouse and
// paints the markers as diamonds.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_lumaro
{
class DraggableFrame : public juce::Component
{
public:
    explicit DraggableFrame (bool fullRow = false) : wholeRow (fullRow) { setInterceptsMouseClicks (false, false); }

    // True for a point (relative to the marker) inside the diamond inscribed
    // in the marker's square.
    bool diamondContains (int x, int y) const
    {
        const int w = getWidth();
        return std::min (y, w - y) + std::min (x, w - x) >= w / 2;
    }

    bool selected = false;
    bool wholeRow = false;
};
} // namespace brvl_lumaro
