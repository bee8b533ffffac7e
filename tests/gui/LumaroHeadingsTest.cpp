// Every panel heading of the Lumaro editor lies clear of the panel's own
// controls, on every page: a heading drawn sideways keeps its strip down the
// left edge free, one drawn across the top its title strip.

#include "DrawnTexts.h"
#include "LumaroEditorRig.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <gtest/gtest.h>

using namespace brvl_lumaro;

namespace
{
void collectSections (juce::Component& c, std::vector<SynthSection*>& out)
{
    if (auto* s = dynamic_cast<SynthSection*> (&c))
        out.push_back (s);
    for (auto* child : c.getChildren())
        collectSections (*child, out);
}

// Visible all the way up to the editor (which is on no screen in a test).
bool showing (const juce::Component& c)
{
    for (const juce::Component* p = &c; p != nullptr && p->getParentComponent() != nullptr; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return ! c.getBounds().isEmpty();
}
} // namespace

TEST (LumaroHeadings, NoPanelLaysAControlOverItsOwnHeading)
{
    brimvale::test::LumaroEditorRig rig;
    int headingsSeen = 0;
    for (int tab = 0; tab < 4; ++tab)
    {
        rig.frame().tabSelected (tab);
        brimvale::test::drainMessages();
        std::vector<SynthSection*> sections;
        collectSections (rig.frame(), sections);
        for (SynthSection* section : sections)
        {
            if (! showing (*section))
                continue;
            // Only a section that paints its heading has one to keep clear.
            const juce::String heading = section->getHeadingText();
            bool painted = false;
            juce::Rectangle<float> ink;
            {
                brimvale::test::DrawnTextLog log;
                juce::Image image (juce::Image::ARGB, section->getWidth(), section->getHeight(), true);
                juce::Graphics g (image);
                section->paintBackground (g);
                for (const auto& t : log.texts)
                    if (! painted && t.text == heading)
                    {
                        painted = true;
                        ink = brimvale::test::inkBounds (t);
                    }
            }
            if (! painted)
                continue;
            ++headingsSeen;
            const int title = (int) section->getTitleWidth();
            // Sideways, the text runs along the whole strip; across the top,
            // its letters are where JUCE lays them out in the title bounds.
            const juce::Rectangle<int> strip = section->isSidewaysHeading()
                                                   ? juce::Rectangle<int> (0, 0, title, section->getHeight())
                                                   : ink.getSmallestIntegerContainer();
            for (auto* child : section->getChildren())
            {
                const bool control = dynamic_cast<juce::Slider*> (child) != nullptr
                                     || dynamic_cast<juce::Button*> (child) != nullptr;
                if (! control || ! showing (*child) || child == section->getActivator())
                    continue;
                EXPECT_FALSE (child->getBounds().intersects (strip))
                    << "tab " << tab << ": " << child->getName() << " " << child->getBounds().toString()
                    << " lies over the heading \"" << heading << "\" " << strip.toString();
            }
        }
    }
    EXPECT_GT (headingsSeen, 10);
}
