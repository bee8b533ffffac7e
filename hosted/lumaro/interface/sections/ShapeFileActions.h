#pragma once

// What a panel with a line shape offers for its files: "Import LFO" and
// "Export LFO" through the shared chooser, and the shapes of the in-patch
// library behind its name selector (step back and forth, the library
// menu). The panel owns one and says how to load, write and read back its
// shape; a chooser or menu that answers after the panel is gone does
// nothing.

#include "hosted/lumaro/synth/LumaroLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_lumaro
{
class LineGenerator;
class SynthSection;

struct ShapeFileActions
{
    SynthSection* owner = nullptr;
    std::function<bool (const juce::File&)> load, write;
    std::function<void (const LumaroLibrary::Entry&)> loadEntry;
    std::function<LineGenerator*()> shape;

    void importShape() const;
    void exportShape() const;
    // The library entry before (-1) or after (1) the shape named `current`.
    void step (const juce::String& current, int delta) const;
    void showLibrary (juce::Component* anchor, const juce::String& current) const;
};
} // namespace brvl_lumaro
