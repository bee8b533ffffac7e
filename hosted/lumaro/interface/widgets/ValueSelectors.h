#pragma once

// Controls that pick one of a few whole values from a list instead of a
// drag: a value shown as text, as a paint pattern's shape, or a rate's time
// mode shown as an icon (which also shows the rate sliders of that mode).
// They are parameter sliders, so their right-click menu stays.

#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <utility>
#include <vector>

namespace brvl_lumaro
{
// The (x, y) points of a numbered paint pattern, y = 1 at the top.
std::vector<std::pair<float, float>> getPaintPattern (int pattern);

class TextSelector : public SynthSlider
{
public:
    explicit TextSelector (const juce::String& name) : SynthSlider (name) {}

    // The highest value a list offers, whatever the range says.
    static constexpr int kMaxListedValue = (1 << 20) - 1;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool shouldShowPopup() const override { return false; }

    // Longer names for the list than the knob shows (a table of at least
    // maximum + 1 entries unless `count` says otherwise).
    void setLongStringLookup (const std::string* lookup, int count = -1)
    {
        longLookup = lookup;
        longLookupCount = count;
    }
    const std::string* getLongStringLookup() const { return longLookup; }
    // The list the popup shows: one item per whole value up to the maximum.
    PopupItems createSelectionItems() const;

protected:
    virtual void showSelections();

private:
    const std::string* longLookup = nullptr;
    int longLookupCount = -1;
};

class PaintPatternSelector : public TextSelector
{
public:
    PaintPatternSelector (const juce::String& name, int padding);

    void paint (juce::Graphics& g) override;
    void setPadding (int p) { padding = p; }
    // The outline's width for a height: 5 % of it, made odd.
    static int strokeWidthFor (int height);

private:
    int padding = 0;
};

class TempoSelector : public SynthSlider
{
public:
    enum Mode
    {
        kSeconds,
        kTempo,
        kTempoDotted,
        kTempoTriplets,
        kKeytrack
    };

    explicit TempoSelector (const juce::String& name);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    void setFreeSlider (juce::Slider* slider);
    void setTempoSlider (juce::Slider* slider);
    void setKeytrackTransposeSlider (juce::Slider* slider);
    void setKeytrackTuneSlider (juce::Slider* slider);
    PopupItems createSelectionItems() const;
    // The icon of a mode in the unit square.
    static juce::Path iconFor (int mode);

private:
    void showSlidersForMode();

    juce::Slider* freeSlider = nullptr;
    juce::Slider* tempoSlider = nullptr;
    juce::Slider* keytrackTransposeSlider = nullptr;
    juce::Slider* keytrackTuneSlider = nullptr;
};
} // namespace brvl_lumaro
