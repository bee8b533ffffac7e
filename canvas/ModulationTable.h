#pragma once

// The table of the patch's modulation links, shown under the module browser's
// last section: per link its source module and output, its target module and
// knob, a depth bar and the "Bi" polarity switch. The editor refreshes it
// every 250 ms; the rows are rebuilt only when the set of links changes, and
// every row finds its link again by identity on each edit, because the
// processor addresses links by their position in its list.
//
// Threads: message thread only. Edits go through the processor's edit
// operations; the table never touches audio-thread data.

#include "canvas/LinkKey.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ModulationTable : public juce::Component
{
public:
    explicit ModulationTable (BrimvaleZuzaderAudioProcessor& processor);
    ~ModulationTable() override;

    // Called after the table changed its own height.
    std::function<void()> onHeightChanged;

    // Rebuilds the rows when the set of links changed, then brings every row
    // up to date with the link at its position. Never fails.
    void refresh();

    int preferredHeight() const;

    // Source module, source socket, target module and parameter of a link.
    using LinkIdentity = LinkKey;

    // Current index of the first link with that identity, or -1.
    int findLink (const LinkIdentity& identity) const;

    // "from.socket>to.param;" per link, in list order.
    static juce::String makeSignature (const std::vector<ParamCable>& links);

    class RowView : public juce::Component
    {
    public:
        RowView (ModulationTable& owner, const LinkIdentity& identity);
        ~RowView() override;

        // Names, colours, the depth (unless the bar is held) and the switch.
        void updateFromLink (const ParamCable& link);

        void resized() override;

        const LinkIdentity identity;
        juce::Label sourceLabel, outputLabel, targetLabel, paramLabel;
        juce::Slider depthSlider;
        juce::TextButton bipolarButton { "Bi" };
        juce::Colour rowColour { 0x00000000 };
        bool absolute = false;

    private:
        ModulationTable& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowView)
    };

    const std::vector<std::unique_ptr<RowView>>& getRows() const noexcept { return rows; }
    const juce::String& getSignature() const noexcept { return signature; }

    static constexpr int headerHeight = 44;
    static constexpr int rowPitch = 66;
    static constexpr int rowHeight = 56;

    void paint (juce::Graphics&) override;
    void resized() override;

    BrimvaleZuzaderAudioProcessor& processor;

private:
    int hintHeight() const;
    void takePreferredHeight();

    std::vector<std::unique_ptr<RowView>> rows;
    juce::String signature;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationTable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationTable)
};
