// The random preset card's panel: Plugin, Engine, Kind and Genre menus, four
// buttons and a status line. It lends the playing plug-in's editor to the
// editor window's full-size view.

#include "hosting/HostedPluginModule.h"
#include "hosting/PluginEditorLender.h"
#include "hosting/RandomPresetModule.h"

namespace brimvale::plugins
{
namespace
{
// Stands for the "-" row of a menu with nothing to choose. Real rows have ids from 1 up, so
// handlers and the timer tell the two apart with id < placeholderId; a list must therefore stay
// shorter than 1000 entries.
constexpr int placeholderId = 1000;

// The menus write straight into the module's fields, the buttons call its methods, and a timer
// watches changeCounter to pick up changes made elsewhere. Kind, engine and genre ids are the
// module's index plus one, because a ComboBox reports id 0 when nothing is selected.
class RandomPresetPanel : public juce::Component, public PluginEditorLender, private juce::Timer
{
public:
    explicit RandomPresetPanel (RandomPresetModule& owner) : module (&owner)
    {
        for (auto* b : { &applyButton, &pluginWindowButton, &savePresetButton, &openInPluginButton })
        {
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a3038));
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a8fa6));
            b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            addAndMakeVisible (*b);
        }
        for (auto* box : { &pluginBox, &engineBox, &kindBox, &genreBox })
        {
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2a3038));
            box->setColour (juce::ComboBox::textColourId, juce::Colours::white);
            box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff3a424c));
            // The cast picks the 0 to 255 overload of withAlpha; the other overload takes a float
            // from 0 to 1. Here 204 of 255 is 80 percent.
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha ((juce::uint8) 204));
            addAndMakeVisible (*box);
        }
        applyButton.setTooltip ("Rolls a new preset of this kind - loading the plugin first if it is not the one playing");
        pluginWindowButton.setTooltip ("Shows the preset in the plugin's own window; Return to Patch comes back");
        savePresetButton.setTooltip ("Saves the preset as the plugin's own preset file (.stormhold, .pcpreset, .syx ...)");
        openInPluginButton.setTooltip (
            "Puts the plugin itself, holding this preset, in this module's place - wired the same way");
        engineBox.setTooltip ("The plugin's engine, where it has two (Native or Original); - where it has one");
        pluginBox.setTooltip ("The plugin whose own generator rolls the preset");
        kindBox.setTooltip ("The kind of preset, in the plugin's own words");
        genreBox.setTooltip ("The genre to lean towards (Stormhold); - where the plugin has none");

        const auto sorted = randompreset::getSortedGenerators();
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            if (sorted[i]->displayName.isNotEmpty())
                pluginBox.addItem (sorted[i]->displayName, (int) i + 1);
            pluginIds.add (sorted[i]->id);
        }

        pluginBox.onChange = [this] {
            const int p = pluginBox.getSelectedItemIndex();
            if (auto* m = get(); m != nullptr && p >= 0 && p < pluginIds.size())
            {
                // The kinds, genres and engines belong to the chosen plugin, so the other menus
                // are refilled right after the module has switched.
                m->selectPlugin (pluginIds[p]);
                rebuildMenus();
            }
        };
        kindBox.onChange = [this] {
            if (auto* m = get())
            {
                const int id = kindBox.getSelectedId();
                // Ids 0 (nothing selected) and 1 both give kind 0; id 4 gives kind 3.
                m->kind = id < 2 ? 0 : id - 1;
                // The field is written first and the counter raised after it, so whoever sees the
                // new count also finds the new value.
                ++m->changeCounter;
            }
        };
        engineBox.onChange = [this] {
            const int id = engineBox.getSelectedId();
            // The lower bound drops id 0 and the upper one drops the "-" row, so neither ends up
            // as an engine index.
            if (auto* m = get(); m != nullptr && id >= 1 && id < placeholderId)
            {
                m->engine = id - 1;
                ++m->changeCounter;
            }
        };
        genreBox.onChange = [this] {
            const int id = genreBox.getSelectedId();
            if (auto* m = get(); m != nullptr && id >= 1 && id < placeholderId)
            {
                m->genre = id - 1;
                ++m->changeCounter;
            }
        };
        applyButton.onClick = [this] {
            if (auto* m = get())
            {
                m->roll();
                refreshStatus();
            }
        };
        pluginWindowButton.onClick = [this] {
            auto* m = get();
            if (m == nullptr)
                return;
            // Rolls first when no card exists or when the menu has moved on to another plugin than
            // the one playing, so the window opens on the selected plugin.
            if (m->getCard() == nullptr || m->selectedPluginId != m->playingPluginId)
            {
                m->roll();
                refreshStatus();
            }
            // The card is asked for again because the roll may have left none; the status line is
            // already refreshed by then.
            if (m->getCard() != nullptr && onOpenFullView)
                onOpenFullView();
        };
        savePresetButton.onClick = [this] {
            if (auto* m = get())
                m->savePresetFile();
        };
        openInPluginButton.onClick = [this] {
            auto* m = get();
            if (m == nullptr)
                return;
            // An existing card is enough here, even if another plugin is selected by now: what
            // gets opened is the preset that is playing.
            if (m->getCard() == nullptr)
            {
                m->roll();
                refreshStatus();
            }
            if (m->getCard() != nullptr && onReturn)
                onReturn();
        };

        // Menus and status are filled once by hand, since the timer acts on later counter changes
        // and would not do this first pass.
        rebuildMenus();
        refreshStatus();
        startTimer (250);

        // A module new to the patch plays a first preset as soon as it is shown.
        if (! owner.rolled)
        {
            // The roll is posted so that it runs after the constructor has returned. The panel may
            // be deleted before the message arrives, hence the SafePointer, and rolled is tested
            // again because a preset may have been rolled or restored in between.
            juce::Component::SafePointer<RandomPresetPanel> safe (this);
            juce::MessageManager::callAsync ([safe] {
                if (safe == nullptr)
                    return;
                if (auto* m = safe->get(); m != nullptr && ! m->rolled)
                {
                    m->roll();
                    safe->refreshStatus();
                }
            });
        }
    }

    // A lent editor may still sit in another window's component tree, so it is detached and
    // deleted here while its processor is still held.
    ~RandomPresetPanel() override { takeEditorBack(); }

    //==========================================================================
    juce::Component* lendEditor() override
    {
        // One editor is out at a time: a second call before takeEditorBack gets null. The panel
        // keeps ownership of what it returns, so the borrower must not delete it.
        auto* m = get();
        if (m == nullptr || lentEditor != nullptr)
            return nullptr;
        // Holding the card keeps the processor alive for as long as its editor is out, even if the
        // module installs another card meanwhile.
        lentCard = m->getCard();
        auto* hosted = dynamic_cast<HostedPluginModule*> (lentCard.get());
        auto processor = hosted != nullptr ? hosted->getHostedProcessor() : nullptr;
        if (processor != nullptr && processor->hasEditor())
            lentEditor.reset (processor->createEditorIfNeeded());
        // Without an editor there is nothing to keep the card for, so a failed loan leaves both
        // members null and the next call can try again.
        if (lentEditor == nullptr)
            lentCard = nullptr;
        return lentEditor.get();
    }

    void takeEditorBack() override
    {
        // The order matters: the editor leaves its parent, then the processor is told that it is
        // going, then it is deleted, and the card is released last. Letting the card go earlier
        // could destroy the processor under a living editor. Calling this with nothing lent is
        // harmless.
        if (lentEditor != nullptr)
        {
            if (auto* parent = lentEditor->getParentComponent())
                parent->removeChildComponent (lentEditor.get());
            if (auto* hosted = dynamic_cast<HostedPluginModule*> (lentCard.get()))
                if (auto processor = hosted->getHostedProcessor())
                    processor->editorBeingDeleted (lentEditor.get());
            lentEditor.reset();
        }
        lentCard = nullptr;
    }

    bool canLend() const override { return false; }

    //==========================================================================
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff141414));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
        g.setFont (juce::Font (11.5f));
        // Same order as the boxes in resized(), which fills labelAreas by the same index.
        const char* labels[] = { "Plugin", "Engine", "Kind", "Genre" };
        for (int i = 0; i < 4; ++i)
            g.drawText (labels[i], labelAreas[i], juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 217));
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (statusLine, statusArea, juce::Justification::centredLeft, 1, 0.8f);
    }

    void resized() override
    {
        // At 300 by 198 this leaves 292 by 192. Four menu rows of 24 + 4 take 112 and two button
        // rows of 26 + 4 take 60, so the status line gets the last 20 pixels. The jmin and jmax
        // calls keep sizes from going negative when the panel is smaller.
        auto area = juce::Rectangle<int> (4, 3, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 6));
        juce::ComboBox* boxes[] = { &pluginBox, &engineBox, &kindBox, &genreBox };
        for (int i = 0; i < 4; ++i)
        {
            auto row = area.removeFromTop (juce::jmin (24, area.getHeight()));
            labelAreas[i] = row.removeFromLeft (juce::jmin (46, row.getWidth()));
            boxes[i]->setBounds (row);
            area.removeFromTop (juce::jmin (4, area.getHeight()));
        }
        juce::TextButton* buttons[][2] = { { &applyButton, &pluginWindowButton },
                                           { &savePresetButton, &openInPluginButton } };
        for (auto& pair : buttons)
        {
            auto row = area.removeFromTop (juce::jmin (26, area.getHeight()));
            // Half of the row after a gap of 4: a row of 292 gives two buttons of 144.
            pair[0]->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), juce::jmax (0, (row.getWidth() - 4) / 2))));
            row.removeFromLeft (juce::jmin (4, row.getWidth()));
            pair[1]->setBounds (row);
            area.removeFromTop (juce::jmin (4, area.getHeight()));
        }
        statusArea = area;
    }

    juce::ComboBox pluginBox, engineBox, kindBox, genreBox;
    juce::TextButton applyButton { "Apply" }, pluginWindowButton { "Plugin Window" }, savePresetButton { "Save Preset" },
        openInPluginButton { "Open in Plugin" };

private:
    // Null once the module is gone, as the weak reference then yields null and the cast passes it
    // on. Callers test the result each time instead of storing it.
    RandomPresetModule* get() const { return dynamic_cast<RandomPresetModule*> (module.get()); }

    static void addPlaceholderItem (juce::ComboBox& box)
    {
        box.addItem ("-", placeholderId);
        box.setSelectedId (placeholderId, juce::dontSendNotification);
        box.setEnabled (false);
    }

    // Shows an index from the module as a menu row. An empty list becomes a disabled "-" row.
    static void fill (juce::ComboBox& box, const juce::StringArray& entries, int selected)
    {
        if (entries.isEmpty())
        {
            addPlaceholderItem (box);
            return;
        }
        // Blank entries are skipped but still use up their number, so ids keep matching list
        // positions: "A", "", "C" get ids 1 and 3.
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].isNotEmpty())
                box.addItem (entries[i], i + 1);
        // An index beyond the list is pulled in for display, while the module's own field stays as
        // it is: with 3 entries, 7 selects id 3.
        box.setSelectedId (juce::jlimit (0, entries.size() - 1, selected) + 1, juce::dontSendNotification);
        box.setEnabled (true);
    }

    // Brings the menus in line with the module. Selections are set without notification; otherwise
    // the onChange handlers would write back into the module and raise the counter while the menus
    // are half filled.
    void rebuildMenus()
    {
        auto* m = get();
        if (m == nullptr)
            return;
        const int position = pluginIds.indexOf (m->selectedPluginId);
        pluginBox.setSelectedItemIndex (juce::jmax (0, position), juce::dontSendNotification);
        for (auto* box : { &kindBox, &genreBox, &engineBox })
            box->clear (juce::dontSendNotification);

        const auto* generator = randompreset::findPresetGenerator (m->selectedPluginId);
        if (generator == nullptr)
        {
            for (auto* box : { &kindBox, &genreBox, &engineBox })
                addPlaceholderItem (*box);
            return;
        }
        const auto& lists = randompreset::getPresetLists (*generator);
        fill (engineBox, lists.engines, m->engine);

        for (int i = 0; i < lists.kinds.size(); ++i)
        {
            // The headings list may be shorter than the kinds, so its size is checked before
            // indexing. A heading has no id and leaves the numbering alone.
            if (i < lists.kindHeadings.size() && lists.kindHeadings[i].isNotEmpty())
                kindBox.addSectionHeading (lists.kindHeadings[i]);
            if (lists.kinds[i].isNotEmpty())
                kindBox.addItem (lists.kinds[i], i + 1);
        }
        kindBox.setSelectedId (lists.kinds.isEmpty() ? 1 : juce::jlimit (0, lists.kinds.size() - 1, m->kind) + 1,
                               juce::dontSendNotification);
        kindBox.setEnabled (! lists.kinds.isEmpty());

        fill (genreBox, lists.genres, m->genre);
    }

    void refreshStatus()
    {
        auto* m = get();
        if (m == nullptr)
            return;
        // The text is copied, so paint() needs no access to the module, which may be gone by then.
        statusLine = m->statusText.isNotEmpty() ? m->statusText : juce::String ("Press Apply to roll a preset");
        const bool hasCard = m->getCard() != nullptr;
        // With a card present the buttons can work on what is playing; without one they need a
        // generator to roll with.
        const bool canRoll = hasCard || randompreset::findPresetGenerator (m->selectedPluginId) != nullptr;
        pluginWindowButton.setEnabled (canRoll);
        openInPluginButton.setEnabled (canRoll);
        const auto* playing = randompreset::findPresetGenerator (m->playingPluginId);
        // Saving goes by the plugin that is playing, not the one selected, and needs a generator
        // that supplies a save function.
        savePresetButton.setEnabled (hasCard && playing != nullptr && playing->save != nullptr);
        // Marks this state as seen, so the timer stays idle until the counter moves again.
        lastSeenCounter = m->changeCounter.load();
        repaint();
    }

    void timerCallback() override
    {
        auto* m = get();
        // Most ticks end here, at the cost of one comparison.
        if (m == nullptr || m->changeCounter.load() == lastSeenCounter)
            return;
        const bool pluginDiffers = pluginIds.indexOf (m->selectedPluginId) != pluginBox.getSelectedItemIndex();
        const bool kindDiffers = kindBox.getSelectedId() != m->kind + 1;
        // A "-" row has id 1000 and would differ from every real index, so it is left out of the
        // comparison.
        const bool engineDiffers = engineBox.getSelectedId() < placeholderId && engineBox.getSelectedId() != m->engine + 1;
        const bool genreDiffers = genreBox.getSelectedId() < placeholderId && genreBox.getSelectedId() != m->genre + 1;
        // The menus are refilled when they disagree with the module, for instance after a restore;
        // a change that came from a menu here needs just the status refresh.
        if (pluginDiffers || kindDiffers || engineDiffers || genreDiffers)
            rebuildMenus();
        refreshStatus();
    }

    juce::WeakReference<SynthModule> module;
    juce::Rectangle<int> labelAreas[4];
    juce::Rectangle<int> statusArea;
    juce::StringArray pluginIds;
    juce::String statusLine;
    int lastSeenCounter = -1;
    // Declared before lentEditor, so that members destroyed in reverse order let the editor go
    // first.
    std::shared_ptr<SynthModule> lentCard;
    std::unique_ptr<juce::AudioProcessorEditor> lentEditor;
};
} // namespace

std::unique_ptr<juce::Component> RandomPresetModule::createExtraContentComponent()
{
    // The caller owns the panel, which refers to the module weakly, so either may be destroyed
    // first.
    return std::make_unique<RandomPresetPanel> (*this);
}
} // namespace brimvale::plugins
