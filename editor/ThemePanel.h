#pragma once

// The appearance panel over the patch area: a colour selector for one palette
// entry, the eleven slots and two knob chips that choose the entry, three
// palette presets, the two styles, the grid, wire and leaves switches, resets,
// a view reset and "Done". Every change goes to the Theme at once and is
// announced through `onChange`.
//
// Every step of a colour drag is stored in the settings file as it happens,
// so a colour seen on screen is never one the file lacks.
//
// Threads: message thread only.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class ThemePanel : public juce::Component, public juce::ChangeListener
{
public:
    explicit ThemePanel (std::function<void()> onChange);
    ~ThemePanel() override;

    std::function<void()> onClose;
    std::function<void()> onResetView;

    struct SlotGrid : juce::Component
    {
        std::function<void (int)> onPick;
        int selected = 0;
        juce::Rectangle<int> slotBounds (int index) const;
        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    struct KnobChips : juce::Component, juce::SettableTooltipClient
    {
        std::function<void (int)> onPick;
        int selected = -1;
        juce::Rectangle<int> chipBounds (int chip) const;
        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    void selectSlot (int index);
    int getSelectedEntry() const noexcept { return selectedEntry; }
    void refreshModeTexts();
    // Sets the switches from the Theme without notification.
    void refreshFromTheme();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    SlotGrid slots;
    KnobChips chips;
    juce::ColourSelector selector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                    | juce::ColourSelector::showColourspace };
    juce::TextButton resetButton { "Reset" }, resetAllButton { "Reset All" }, doneButton { "Done" };
    juce::TextButton presetButtons[3] { juce::TextButton ("Cyan Blue"), juce::TextButton ("Sakura"),
                                        juce::TextButton ("Green") };
    juce::TextButton resetViewButton { "Reset View to Origin" };
    juce::TextButton skeuomorphicButton { "Skeuomorphic" }, glassButton { "Glass" };
    juce::ToggleButton gridToggle { "Grid" }, wireToggle { "Wire" }, leavesToggle { "Leaves" };

private:
    // Saves at once, then tells the owner.
    void changedAndSaved();
    void styleClicked (bool skeuomorphicClicked);

    std::function<void()> onChange;
    juce::Rectangle<int> titleArea, headerArea;
    int separatorX = -1;
    int selectedEntry = 0;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemePanel)
};
