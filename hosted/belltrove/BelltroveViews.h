#pragma once

// Belltrove's harmonic views: the bells on a 20 Hz to 20 kHz axis, one bar
// per harmonic for the bell levels or the bell tunings, and both together as
// the bank module's card view. They hold no state of the sound: they read
// and write the processor's bell arrays and repaint on a timer, so they
// follow changes made anywhere.
//
// Threads: message thread only.

#include "hosted/belltrove/BelltroveProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace brvl_belltrove
{
void fillBellPanelBackground (juce::Graphics& g, juce::Rectangle<float> r);

class BellVisualizer : public juce::Component, private juce::Timer
{
public:
    explicit BellVisualizer (BelltroveAudioProcessor& p);
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }
    BelltroveAudioProcessor& processor;
};

class BellBarEditor : public juce::Component, private juce::Timer
{
public:
    // Mode 0: bell volume multipliers; mode 1: bell frequency multipliers.
    BellBarEditor (BelltroveAudioProcessor& p, int mode);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    int indexAt (float x) const noexcept;
    int numBars() const noexcept;
    // The bar's top edge for its present value (0 = full).
    float barTop (int i) const noexcept;

    const int mode;
    bool selectMode = false;
    std::set<int> selection;

private:
    void timerCallback() override { repaint(); }
    bool selecting() const noexcept { return selectMode && mode == 1; }
    void setValueFromMouse (juce::Point<float> position);
    void toggleSelection (int i);

    BelltroveAudioProcessor& processor;
    bool addingToSelection = true;
    int lastToggledIndex = -1;
};

// The visualizer above a level editor and a tuning editor, with captions.
class BellBankView : public juce::Component
{
public:
    explicit BellBankView (BelltroveAudioProcessor& p);
    void resized() override;
    void paint (juce::Graphics& g) override;

    BellVisualizer visualizer;
    BellBarEditor volumeEditor, frequencyEditor;
    juce::Rectangle<int> levelCaptionArea, tuningCaptionArea;
};
} // namespace brvl_belltrove
