/*
 * Draws the eight track rows and turns clicks on them into module calls. Nothing about the tracks
 * is kept here: paint and mouseUp ask the module afresh, through a weak reference that get()
 * tests, so a deleted module leaves an inert list. A timer repaints so the position marker moves.
 * The row geometry is worked out in row() and again in rowAt() and mouseUp(), so a change of size
 * must go into all three.
 */
#include "modules/physical/MultiSampleList.h"

namespace brimvale::physical
{
MultiSampleList::MultiSampleList (MultiSampleModule& m) : module (&m) { startTimer (66); }

MultiSampleList::~MultiSampleList() { stopTimer(); }

MultiSampleModule* MultiSampleList::get() const { return dynamic_cast<MultiSampleModule*> (module.get()); }

void MultiSampleList::timerCallback()
{
    // Once the module is gone it can't come back, so the timer ends itself.
    if (get() == nullptr)
        return stopTimer();
    repaint();
}

MultiSampleList::Row MultiSampleList::row (int i) const
{
    Row r;
    const int w = getWidth(), y = 6 + 26 * i;
    r.bounds = { 4, y, w - 8, 23 };
    // Below 34 pixels of width the box no longer fits beside the text and covers the whole row.
    r.removeBox = w - 8 < 26 ? juce::Rectangle<int> (4, y, w - 8, 23) : juce::Rectangle<int> (w - 30, y, 26, 23);
    r.number = juce::String (i + 1);
    // Without a module the row still has its geometry and number.
    auto* m = get();
    if (m == nullptr)
        return r;
    const int t = (int) std::lround (m->getKnobValue ("track"));
    const auto track = m->getTrack (i);
    r.hasFile = track.buffer != nullptr;
    r.seconds = r.hasFile && track.rate > 0.0 ? track.buffer->getNumSamples() / track.rate : 0.0;
    r.active = r.hasFile && (t == 0 || t == i + 1);
    r.soloed = t == i + 1;
    if (r.hasFile)
    {
        // Rounded before splitting, so 59.6 s reads 1:00 and not 0:60.
        const int secs = (int) std::lround (r.seconds);
        r.length = juce::String (secs / 60) + ":" + juce::String (secs % 60).paddedLeft ('0', 2);
        r.name = track.name;
    }
    else
        r.name = "tap to load a file";
    return r;
}

int MultiSampleList::rowAt (juce::Point<int> p) const
{
    // Rows are 23 high at a pitch of 26, and the 3 pixel gaps belong to none: y = 30 gives i = 0
    // but is not below 29, so -1, while y = 32 is row 1.
    if (! (p.x > 3 && p.x < getWidth() - 4) || p.y < 6)
        return -1;
    const int i = (p.y - 6) / 26;
    return i < MultiSampleModule::numTracks && p.y < 29 + 26 * i ? i : -1;
}

void MultiSampleList::mouseUp (const juce::MouseEvent& e)
{
    auto* m = get();
    const int w = getWidth();
    const int i = rowAt (e.getPosition());
    if (m == nullptr || e.mouseWasDraggedSinceMouseDown() || i < 0)
        return;
    const bool loaded = m->getTrack (i).buffer != nullptr;
    // An empty row loads wherever it is hit; the remove zone, 4 pixels wider than the drawn box,
    // counts only on loaded rows and comes before the right-click test.
    if (! loaded)
        m->chooseFileForTrack (i);
    else if (w - 8 < 26 || e.x >= w - 34)
        m->setTrack (i, {});
    else if (e.mods.isRightButtonDown())
        m->chooseFileForTrack (i);
    else
        m->setParameter ("track", (int) std::lround (m->getKnobValue ("track")) == i + 1 ? 0.0f : (float) (i + 1));
    repaint();
}

void MultiSampleList::paint (juce::Graphics& g)
{
    auto* m = get();
    if (m == nullptr)
        return;
    const int w = getWidth();
    const double longest = m->getLongestSeconds();
    const double p = m->getPublishedPosition();
    for (int i = 0; i < MultiSampleModule::numTracks; ++i)
    {
        const auto r = row (i);
        const int y = r.bounds.getY();
        g.setColour (juce::Colours::black.withAlpha (r.active ? 0.42f : 0.24f));
        g.fillRoundedRectangle (r.bounds.toFloat(), 3.0f);
        if (r.hasFile && longest > 0.0)
        {
            g.setColour (juce::Colours::white.withAlpha (r.active ? 0.16f : 0.07f));
            // Bars share one time scale: with w = 210 and a longest track of 10 s, a 5 s track is
            // 100 wide and position 2.5 s is marked at x = 55.
            g.fillRoundedRectangle (5.0f, y + 1.0f, (float) juce::jmax (r.seconds / longest * (w - 10), 0.0), 21.0f, 2.0f);
            if (r.active && r.seconds > p)
            {
                g.setColour (juce::Colours::white.withAlpha (0.85f));
                g.fillRect ((float) (p / longest * (w - 10) + 5), y + 2.0f, 1.5f, 19.0f);
            }
        }
        g.setColour (juce::Colours::white.withAlpha (r.active ? 1.0f : 0.55f));
        g.setFont (juce::Font (13.0f, r.soloed ? juce::Font::bold : juce::Font::plain));
        // v is the width still free, handed out to number, length and then name, and held at 0 in
        // narrow lists. For w = 300: 254, less 16, less 40, leaves 198 for the name.
        int v = juce::jmax (juce::jmax (w - 20, 0) - 26, 0);
        const int nw = juce::jmin (v, 16);
        v -= nw;
        const int nameX = nw + 10;
        g.drawText (r.number, 10, y, nw, 23, juce::Justification::centredLeft, true);
        if (r.hasFile)
        {
            const int dw = juce::jmin (v, 40);
            g.drawText (r.length, v + nameX - dw, y, dw, 23, juce::Justification::centredRight, true);
            v -= dw;
            g.drawText (r.name, nameX, y, v, 23, juce::Justification::centredLeft, true);
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawText ("x", r.removeBox, juce::Justification::centred, true);
        }
        else
        {
            g.drawText (r.name, nameX, y, v, 23, juce::Justification::centredLeft, true);
        }
    }
}

std::unique_ptr<juce::Component> MultiSampleModule::createExtraContentComponent()
{
    return std::make_unique<MultiSampleList> (*this);
}
} // namespace brimvale::physical
