#pragma once

// A card's view that shows one display of a module's processor and repaints
// it on a timer. The display reads the processor, which goes with the
// module, while the view may outlive both: once the module is gone the
// display goes too, before anything paints it.
//
// Threads: message thread only.

#include "engine/SynthModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace brimvale::plugins
{
template <typename Display>
class ModuleBoundView : public juce::Component, private juce::Timer
{
public:
    template <typename Processor>
    ModuleBoundView (SynthModule& m, Processor& p, int repaintMs = 33)
        : module (&m), display (std::make_unique<Display> (p))
    {
        addAndMakeVisible (*display);
        startTimer (repaintMs);
    }
    void resized() override
    {
        if (settled())
            display->setBounds (getLocalBounds());
    }
    void paint (juce::Graphics&) override { settled(); }

private:
    bool settled()
    {
        if (module == nullptr)
            display.reset();
        return display != nullptr;
    }
    void timerCallback() override
    {
        if (settled())
            display->repaint();
    }
    juce::WeakReference<SynthModule> module;
    std::unique_ptr<Display> display;
};
} // namespace brimvale::plugins
