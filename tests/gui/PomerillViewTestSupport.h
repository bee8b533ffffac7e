#pragma once

// Mouse events and a laid-out workspace editor for the tests of Pomerill's
// window contents.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_pomerill::viewtest
{
// An event at `at` of a press at `down`; it counts as dragged once it is a
// few pixels away from the press, as a real one does.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down, now, clicks, at.getDistanceFrom (down) > 2.0f);
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
{
    c.mouseDown (mouseAt (c, at, at, mods, clicks));
}

inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown (mouseAt (c, from, from));
    c.mouseDrag (mouseAt (c, to, from));
    c.mouseUp (mouseAt (c, to, from));
}

// An editor of a workspace at 1600 x 900 with the grids laid out.
struct WorkspaceView
{
    explicit WorkspaceView (int mode = 0) : editor (processor, mode) {}
    PomerillProcessor processor;
    PomerillEditor editor;
    Pattern& pattern() { return processor.song.patterns[(size_t) processor.editPattern]; }
};
} // namespace brvl_pomerill::viewtest
