/*
 * Builds, lays out and paints the column of modulation sources: a row each for envelopes, LFOs and
 * random sources, and two blocks of key and voice sources. All sections of a kind are built at the
 * start and share one rectangle, of which one shows at a time. Choosing a tab calls
 * tabSourceSelected, which swaps the visible section, has the frame repaint behind it and resets
 * it. The painting methods read the bounds set by resized(), and take the first section of a kind
 * to stand for whichever one is showing.
 */
#include "hosted/lumaro/interface/modulation/ModulationSections.h"

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
namespace
{
// The constructor relabels two sources by position: index 3 here reads OCT NOTE and index 0 of the
// list below reads PRESSURE. A change of order must be followed there, and both lists need the
// four entries that are passed as their count.
const char* const kTopSources[] = { "note", "velocity", "lift", "note_in_octave" };
const char* const kBottomSources[] = { "aftertouch", "slide", "stereo", "random" };
} // namespace

ModulationInterface::ModulationInterface (const InterfaceBuildData& data) : SynthSection ("modulation")
{
    // Sets up a tab column that switches sections. It selects the first button, and the loops
    // below show section 1, so tab and section agree before any tab is chosen. The top and bottom
    // blocks have no sections to switch, so they get no tab listener.
    auto setUpTabs = [this] (ModulationTabSelector& tabs, int minimum) {
        addSubSection (&tabs);
        tabs.addTabListener (this);
        tabs.registerModulationButtons (this);
        tabs.enableSelections();
        tabs.setMinimumShown (minimum);
        // Drawn as tabs, joined to the panel on their right.
        tabs.connectButtonsRight();
        tabs.enableButtonBorders();
        if (ModulationButton* first = tabs.getButton (0))
        {
            first->setSelected (true);
            first->setForceEnableModulationSource();
        }
    };
    for (int n = 1; n <= kNumEnvelopes; ++n)
    {
        envelopes[(size_t) n - 1] = std::make_unique<EnvelopeSection> ("ENVELOPE " + juce::String (n),
                                                                       "env_" + std::to_string (n));
        addSubSection (envelopes[(size_t) n - 1].get());
        envelopes[(size_t) n - 1]->setVisible (n == 1);
    }
    envelopeTabs = std::make_unique<ModulationTabSelector> ("env", kNumEnvelopes);
    setUpTabs (*envelopeTabs, 3);

    for (int n = 1; n <= kNumLfos; ++n)
    {
        // Names count from 1 but the synth's LFO sources from 0, so LFO 1 takes source 0. Without
        // a synth in the build data the section is given a null curve.
        LineGenerator* shape = data.synth != nullptr ? data.synth->getLfoSource (n - 1) : nullptr;
        lfos[(size_t) n - 1] =
            std::make_unique<LfoSection> ("LFO " + juce::String (n), "lfo_" + std::to_string (n), shape);
        addSubSection (lfos[(size_t) n - 1].get());
        lfos[(size_t) n - 1]->setVisible (n == 1);
    }
    lfoTabs = std::make_unique<ModulationTabSelector> ("lfo", kNumLfos);
    setUpTabs (*lfoTabs, 4);

    for (int n = 1; n <= kNumRandoms; ++n)
    {
        randoms[(size_t) n - 1] =
            std::make_unique<RandomSection> ("RANDOM " + juce::String (n), "random_" + std::to_string (n));
        addSubSection (randoms[(size_t) n - 1].get());
        randoms[(size_t) n - 1]->setVisible (n == 1);
    }
    randomTabs = std::make_unique<ModulationTabSelector> ("random", kNumRandoms);
    setUpTabs (*randomTabs, 2);

    top = std::make_unique<ModulationTabSelector> ("top", 4, kTopSources);
    bottom = std::make_unique<ModulationTabSelector> ("bottom", 4, kBottomSources);
    for (ModulationTabSelector* keys : { top.get(), bottom.get() })
    {
        addSubSection (keys);
        keys->registerModulationButtons (this);
        keys->setVertical (false);
        keys->enableButtonBorders();
    }
    top->getButton (3)->setDisplayText ("OCT NOTE");
    bottom->getButton (0)->setDisplayText ("PRESSURE");
    setOpaque (false);
}

ModulationInterface::~ModulationInterface() = default;

void ModulationInterface::checkAllTabsShown()
{
    for (ModulationTabSelector* tabs : { lfoTabs.get(), envelopeTabs.get(), randomTabs.get(), top.get(), bottom.get() })
        tabs->checkNumShown (true);
}

void ModulationInterface::reset()
{
    for (ModulationTabSelector* tabs : { envelopeTabs.get(), lfoTabs.get(), randomTabs.get(), top.get(), bottom.get() })
        tabs->reset();
    // Hidden sections are skipped here; tabSourceSelected resets a section when its tab brings it
    // into view.
    auto resetShown = [] (auto& sections) {
        for (auto& section : sections)
            if (section->isVisible())
                section->reset();
    };
    resetShown (envelopes);
    resetShown (lfos);
    resetShown (randoms);
}

void ModulationInterface::tabSourceSelected (ModulationTabSelector* selector, int index)
{
    // Shows the section at index, hides the others and returns the shown one. An index outside the
    // array hides them all and returns null, which ends the method before the repaint and the
    // reset.
    auto choose = [index] (auto& sections) -> SynthSection* {
        SynthSection* chosen = nullptr;
        for (size_t k = 0; k < sections.size(); ++k)
        {
            sections[k]->setVisible ((int) k == index);
            if ((int) k == index)
                chosen = sections[k].get();
        }
        return chosen;
    };
    SynthSection* chosen = nullptr;
    if (selector == envelopeTabs.get())
        chosen = choose (envelopes);
    else if (selector == lfoTabs.get())
        chosen = choose (lfos);
    else if (selector == randomTabs.get())
        chosen = choose (randoms);
    if (chosen == nullptr)
        return;
    if (FullInterface* frame = findParentFullInterface (this))
        frame->repaintChildBackground (chosen);
    chosen->reset();
}

void ModulationInterface::resized()
{
    const int P = (int) getPadding();
    const int B = (int) findValue (Skin::kModulationButtonWidth);
    const int W = getWidth(), H = getHeight();
    // The height less two gaps is shared 3:4:2. With c = 900 the envelopes get 300 and the LFOs
    // 400; the last row takes the remaining 200, plus any pixels lost to truncation above.
    const int c = H - 2 * P;
    const int d = (int) (3.0f * (float) c / 9.0f), e = (int) (4.0f * (float) c / 9.0f);
    envelopeTabs->setBounds (0, 0, B, d);
    for (auto& section : envelopes)
        section->setBounds (B, 0, W - B, d);
    lfoTabs->setBounds (0, P + d, B, e);
    for (auto& section : lfos)
        section->setBounds (B, P + d, W - B, e);
    // Four button widths stay free from x4 to the right edge for the key and voice blocks, and the
    // random section ends one padding before them.
    const int y3 = d + e + 2 * P, h3 = H - y3, x4 = W - 4 * B;
    randomTabs->setBounds (0, y3, B, h3);
    for (auto& section : randoms)
        section->setBounds (B, y3, x4 - B - P, h3);
    top->setBounds (x4, y3, 4 * B, h3 / 2);
    // Starts one pixel below the top block and fills up to the bottom edge: with h3 = 200 the two
    // blocks are 100 and 99 high.
    bottom->setBounds (x4, y3 + h3 / 2 + 1, 4 * B, H - (y3 + h3 / 2 + 1));
    for (ModulationTabSelector* tabs : { envelopeTabs.get(), lfoTabs.get(), randomTabs.get(), top.get(), bottom.get() })
        tabs->setButtonFontSize (findValue (Skin::kModulationFontSize));
    SynthSection::resized();
}

void ModulationInterface::paintShadow (juce::Graphics& g)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { envelopeTabs.get(), envelopes[0].get(), lfoTabs.get(),
                                                                        lfos[0].get(), randomTabs.get(), randoms[0].get(),
                                                                        top.get(), bottom.get() })
        paintTabShadow (g, c->getBounds());
}

void ModulationInterface::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBackground, true));
    paintShadow (g);
    // Each group joins a tab column with its section. The envelope group can use the LFO section's
    // right edge because resized() gives both rows the same left edge and width.
    const juce::Rectangle<int> groups[] = {
        lfoTabs->getBounds().withRight (lfos[0]->getRight()),
        envelopeTabs->getBounds().withRight (lfos[0]->getRight()),
        randomTabs->getBounds().withRight (randoms[0]->getRight()),
    };
    for (const auto& group : groups)
        paintBody (g, group);
    paintChildrenBackgrounds (g);
    juce::Graphics::ScopedSaveState state (g);
    // The groups include the tab columns, so the clip keeps the borders off the tabs. Borders come
    // after the children's backgrounds, which could otherwise paint over them.
    g.reduceClipRegion (getLocalBounds().withLeft (lfoTabs->getRight()));
    for (const auto& group : groups)
        paintBorder (g, group);
}
} // namespace brvl_lumaro
