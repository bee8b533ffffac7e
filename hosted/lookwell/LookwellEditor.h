#pragma once

// Lookwell's editor: a scrolling sidebar of the analyser's settings on the
// left and the view area on the right, split into four panels (or one panel
// filling it in the single-panel modes), drawn from the last 96 frames at
// the "Target FPS" rate.

#include "hosted/lookwell/LookwellProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_lookwell
{
class LookwellAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int sidebarWidth = 270;

    explicit LookwellAudioProcessorEditor (LookwellAudioProcessor&);
    ~LookwellAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Panel bounds A to D of the last layout, in editor coordinates; empty
    // when a panel is not shown.
    const std::array<juce::Rectangle<float>, 4>& getPanelBounds() const noexcept { return panelBounds; }

    // Copies the newest frames and lays the panels out; what each timer tick
    // does, callable without the timer.
    void refreshFrames();

    // The view area split as the "View Mode" asks.
    static std::array<juce::Rectangle<float>, 4> layoutPanels (juce::Rectangle<float> viewArea, int viewMode);

private:
    void timerCallback() override;
    float param (const char* id) const;
    void drawPanel (juce::Graphics&, int panel, juce::Rectangle<float> r, const juce::String& title) const;
    void drawScatter (juce::Graphics&, juce::Rectangle<float> r, int xField, int yField) const;
    void drawCepstrogram (juce::Graphics&, juce::Rectangle<float> r) const;

    LookwellAudioProcessor& processor;
    LookwellAudioProcessor::HistoryReader reader;
    std::vector<SpectralFrame> frames;
    std::array<juce::Rectangle<float>, 4> panelBounds;
    int timerHz = 0;

    class Sidebar;
    std::unique_ptr<Sidebar> sidebar;
    juce::Viewport sidebarViewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookwellAudioProcessorEditor)
};
} // namespace brvl_lookwell
