#pragma once

// Lookwell's editor: a scrolling sidebar of the analyser's settings on the
// left and the view area on the right, split into four panels (or one panel
// filling it in the single-panel modes), drawn from the last 96 frames at
// the "Target FPS" rate.

#include "hosted/lookwell/LookwellProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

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

    // Screen point of a 3D point: a turn about the vertical axis by yaw, a
    // tilt by pitch, then perspective (the near side is negative depth).
    static juce::Point<float> projectPoint (float x, float y, float z, float yaw, float pitch,
                                            juce::Point<float> centre, float size);

    // The view area split as the "View Mode" asks.
    static std::array<juce::Rectangle<float>, 4> layoutPanels (juce::Rectangle<float> viewArea, int viewMode);

    // The colour swatch of a packed 0xRRGGBB parameter: paints its colour and
    // stores a colour chosen in its selector.
    class ColourSwatch : public juce::Component, private juce::ChangeListener
    {
    public:
        explicit ColourSwatch (juce::AudioParameterInt&);
        ~ColourSwatch() override;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override { openSelector(); }
        void openSelector();
        juce::Colour getColour() const;
        void store (juce::Colour);
        juce::ColourSelector* getOpenSelector() const { return selector.getComponent(); }

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        juce::AudioParameterInt& parameter;
        juce::Component::SafePointer<juce::ColourSelector> selector;
        juce::Component::SafePointer<juce::CallOutBox> box;
    };

    ColourSwatch* findSwatch (const juce::String& parameterId) const;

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
