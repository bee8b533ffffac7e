#pragma once

// The table of modulation links shown in the module browser: one row per link
// with its source, target, depth and polarity.
//
// Threads: message thread only.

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

    // Called after the rows were rebuilt (the table changed its height).
    std::function<void()> onChange;

    // Rebuilds the rows when the list of links changed, then brings every row
    // up to date with its link. Never fails.
    void refresh();

    class RowView : public juce::Component
    {
    public:
        RowView (ModulationTable& owner, int index);
        ~RowView() override;

        // Names, colours, depth (unless the slider is held) and the "Bi" switch.
        void updateFromLink (const ParamCable& link);

        void resized() override;
        void paint (juce::Graphics&) override;

        juce::Label sourceLabel, outputLabel, targetLabel, paramLabel;
        juce::Slider depthSlider;
        juce::TextButton bipolarButton { "Bi" };
        juce::Colour rowColour { 0xff808080 };
        bool polarityLock = false;
        const int index;

    private:
        ModulationTable& owner;
    };

    const std::vector<std::unique_ptr<RowView>>& getRows() const noexcept { return rows; }
    const juce::String& getSignature() const noexcept { return signature; }

    // The signature of a list of links: "from.socket>to.param;" per link.
    static juce::String makeSignature (const std::vector<ParamCable>& links);

    void resized() override;

    static constexpr int rowHeight = 58;

private:
    BrimvaleZuzaderAudioProcessor& processor;
    std::vector<std::unique_ptr<RowView>> rows;
    juce::String signature;
    bool hasSignature = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationTable)
};
