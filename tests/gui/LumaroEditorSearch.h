#pragma once

// Finding Lumaro's editor inside the main editor's full-size view, and
// counting what a picture of it shows.

#include "GuiTestSupport.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"

#include <set>

namespace brimvale::test
{
// The first Lumaro editor at or under `root`.
inline brvl_lumaro::SynthEditor* findLumaroEditor (juce::Component& root)
{
    if (auto* e = dynamic_cast<brvl_lumaro::SynthEditor*> (&root))
        return e;
    for (auto* child : root.getChildren())
        if (auto* e = findLumaroEditor (*child))
            return e;
    return nullptr;
}

// Adds a Lumaro card, opens it in the full-size view of a 1400 x 950 editor
// and gives the Lumaro editor there, or nothing (with a failure) when a step
// does not happen.
inline brvl_lumaro::SynthEditor* openLumaroInFullView (EditorRig& rig)
{
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.lumaro", 100, 100);
    if (card <= 0)
    {
        ADD_FAILURE() << "no Lumaro card was added";
        return nullptr;
    }
    e.canvas.rebuildCards();
    e.setSize (1400, 950);
    e.canvas.onOpenFullView (card);
    if (e.fullView == nullptr)
    {
        ADD_FAILURE() << "the full-size view did not open";
        return nullptr;
    }
    return findLumaroEditor (*e.fullView);
}

// How many colours a sparse grid over `area` of `image` meets.
inline int distinctColours (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> seen;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}
} // namespace brimvale::test
