#pragma once

// The multi-sample card's track list: one row per track. Tap an empty row to
// load a file, a loaded row to hear it alone (again for all), right-click for
// another file, the x at the right to remove it. Message thread only; the
// module is reached through a weak reference.

#include "modules/physical/MultiSampleModule.h"

namespace brimvale::physical
{
class MultiSampleList : public juce::Component, private juce::Timer
{
public:
    explicit MultiSampleList (MultiSampleModule& module);
    ~MultiSampleList() override;

    // What row `index` (0..7) shows, as paint draws it.
    struct Row
    {
        juce::Rectangle<int> bounds, removeBox;
        bool hasFile = false;
        bool active = false;  // heard: a file, and Track is All or this one
        bool soloed = false;  // Track is this one (its texts are bold)
        juce::String number;  // "1" .. "8"
        juce::String length;  // m:ss, empty without a file
        juce::String name;    // the file's name, or "tap to load a file"
        double seconds = 0.0;
    };
    Row row (int index) const;

    // The row under a point, -1 for none.
    int rowAt (juce::Point<int> position) const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    MultiSampleModule* get() const;

    juce::WeakReference<SynthModule> module;
};
} // namespace brimvale::physical
