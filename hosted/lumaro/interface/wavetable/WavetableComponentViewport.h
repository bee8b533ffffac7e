#pragma once

// The viewport of the wavetable component list: it tells its listeners
// whenever its visible area moves, so the organizer's rows follow the
// list's.
//
// Message thread only. Listeners are not owned.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brvl_lumaro
{
class WavetableComponentViewport : public juce::Viewport
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void viewportAreaChanged() = 0;
    };

    ~WavetableComponentViewport() override { listeners.clear(); }

    void addListener (Listener* listener) { listeners.push_back (listener); }

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        juce::Viewport::visibleAreaChanged (area);
        for (auto* listener : listeners)
            listener->viewportAreaChanged();
    }

private:
    std::vector<Listener*> listeners;
};
} // namespace brvl_lumaro
