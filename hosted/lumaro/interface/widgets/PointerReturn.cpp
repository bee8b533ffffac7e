/*
 * One replaceable function decides where a returned pointer position goes: to the watcher when it
 * holds a target, otherwise to the desktop.
 */
#include "hosted/lumaro/interface/widgets/PointerReturn.h"

namespace brvl_lumaro
{
namespace
{
std::function<void (juce::Point<int>)>& watcher()
{
    static std::function<void (juce::Point<int>)> w;
    return w;
}
} // namespace

void returnPointerTo (juce::Point<int> screenPosition)
{
    // An empty std::function tests false.
    if (auto& w = watcher())
        w (screenPosition);
    else
        juce::Desktop::setMousePosition (screenPosition);
}

void setPointerReturnWatcher (std::function<void (juce::Point<int>)> w) { watcher() = std::move (w); }
} // namespace brvl_lumaro
