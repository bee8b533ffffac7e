/*
 * Hosts a SidebarComponent in a viewport and window, records what it reports as chosen, and
 * replaces its clock and pointer test with plain fields. Tests open sections, look up rows and
 * click through the helpers, while time moves only when now is changed.
 */
#pragma once

#include "BrowserTestSupport.h"
#include "canvas/SidebarComponent.h"

#include <utility>
#include <vector>

namespace brimvale::test
{
// A browser in a viewport in a window-sized top-level component, with its
// clock and pointer under the test's control.
struct BrowserRig
{
    juce::Component window;
    juce::Viewport viewport;
    std::vector<std::pair<juce::String, bool>> chosen;
    // Declared after chosen, so it is destroyed first and its callback never outlives the vector.
    SidebarComponent browser { [this] (const juce::String& item, bool menu) { chosen.emplace_back (item, menu); } };
    juce::uint32 now = 100000;
    bool pointerOver = true;

    explicit BrowserRig (int windowWidth = 900, int windowHeight = 700, int listWidth = 230)
    {
        window.setSize (windowWidth, windowHeight);
        window.addAndMakeVisible (viewport);
        viewport.setBounds (0, 96, listWidth, windowHeight - 96);
        viewport.setViewedComponent (&browser, false);
        browser.clock = [this] { return now; };
        browser.pointerIsOver = [this] { return pointerOver; };
        browser.rebuildList();
    }

    // The viewport does not own the browser, so it lets go of it before the members are destroyed.
    ~BrowserRig() { viewport.setViewedComponent (nullptr, false); }

    // Throws on an unknown key, so a test fails with its name. Fetch the row again after open(),
    // which rebuilds the list.
    const SidebarRow& row (const juce::String& itemOrKey) const
    {
        auto* r = findRow (browser.rows, itemOrKey);
        if (r == nullptr)
            throw std::runtime_error (("no row " + itemOrKey).toStdString());
        return *r;
    }

    void open (const juce::StringArray& keys)
    {
        browser.openSections = keys;
        browser.rebuildList();
    }

    void click (juce::Point<int> p, juce::uint32 afterMs = 0, bool right = false)
    {
        // Time advances before the click is handled, so the handler sees the new time.
        now += afterMs;
        browser.handleClick (p, right, false);
    }
};
} // namespace brimvale::test
