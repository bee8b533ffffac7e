#pragma once

// Duskfold's editor: a thin shell around the effect rack panel. The design
// (1195 x 258, or 505 with the displays shown) is scaled uniformly and
// centred into whatever size the editor has, and whether the displays show is
// kept in the processor's state.
//
// Threads: message thread only.

#include "hosted/opaltone/rack/RackPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_duskfold
{
// Duskfold's face is Opaltone's effect rack in its Duskfold form, with a look
// of its own.
namespace dsk83ui
{
using namespace brvl_opaltone::opltui;

// The rack's knob; labels always in the plain 12 px face; the colours below.
class DXLookAndFeel : public RackKnobLookAndFeel
{
public:
    DXLookAndFeel();
    juce::Font getLabelFont (juce::Label&) override { return juce::Font (12.0f); }
};
} // namespace dsk83ui

class DuskfoldAudioProcessor;

class DuskfoldAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1195;
    static constexpr int hiddenHeight = 258;
    static constexpr int shownHeight = 505;

    explicit DuskfoldAudioProcessorEditor (DuskfoldAudioProcessor& processor);
    ~DuskfoldAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void toggleVisualizers() { setShowVisualizers (! showVisualizers); }
    void setShowVisualizers (bool show);
    bool areVisualizersShown() const noexcept { return showVisualizers; }
    int designHeight() const noexcept { return showVisualizers ? shownHeight : hiddenHeight; }
    void updateSizeLimits();

    dsk83ui::FxPanel& getPanel() noexcept { return *panel; }
    juce::Component& getContent() noexcept { return content; }

private:
    void layOutDesign();

    DuskfoldAudioProcessor& processor;
    dsk83ui::DXLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Component content;
    std::unique_ptr<dsk83ui::FxPanel> panel;
    bool showVisualizers = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuskfoldAudioProcessorEditor)
};
} // namespace brvl_duskfold
