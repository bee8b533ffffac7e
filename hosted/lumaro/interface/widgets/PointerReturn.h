#pragma once

// The drags that hide the pointer and run past the screen's edges (the
// modulation amount knobs, the envelope's magnifying glass) put it back where
// the press began. That move goes through here, so that a test can watch it
// without moving a pointer that every program on the same display shares.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_lumaro
{
// Moves the desktop's pointer to a screen position, or hands the position to
// the watcher while one is set.
void returnPointerTo (juce::Point<int> screenPosition);

// A watcher of the returns in place of the desktop's pointer; an empty one
// gives the desktop back its own.
void setPointerReturnWatcher (std::function<void (juce::Point<int>)> watcher);
} // namespace brvl_lumaro
