#pragma once

// Binspread's panel: the per-bin width curve drawn with the mouse over a
// logarithmic frequency axis, behind it a plot mirrored about the centre
// line of the output's side spectrum (green) and of Side In (pink), a
// choice of FFT size and a slider scaling the plot.
//
// Threads: message thread. The panel repaints only on its 33 ms timer.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

namespace brvl_binspread
{
class BinspreadAudioProcessor;

class BinspreadAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit BinspreadAudioProcessorEditor (BinspreadAudioProcessor&);
    ~BinspreadAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The size box's item ids for each FFT size, and the size of an id
    // (any id without a size stands for 2048).
    static int itemIdForSize (int size) noexcept;
    static int sizeForItemId (int id) noexcept;

    // The mappings between the panel and the curve.
    float frequencyToX (float hertz) const;
    float xToFrequency (float x) const;
    float widthToY (float width) const;
    float yToWidth (float y) const;
    int binAtX (float x) const;

    // What the timer does: takes the processor's curve and spectra.
    void refreshFromProcessor();

    juce::ComboBox fftSizeBox;
    juce::Label fftSizeLabel, gainLabel;
    juce::Slider gainSlider;

private:
    // Follows the pointer over the controls too, without drawing from their clicks.
    struct HoverTracker : juce::MouseListener
    {
        explicit HoverTracker (BinspreadAudioProcessorEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent& e) override { editor.trackHover (e); }
        void mouseMove (const juce::MouseEvent& e) override { editor.trackHover (e); }
        void mouseDrag (const juce::MouseEvent& e) override { editor.trackHover (e); }
        void mouseExit (const juce::MouseEvent& e) override { editor.endHover (e); }
        BinspreadAudioProcessorEditor& editor;
    };
    void trackHover (const juce::MouseEvent&);
    void endHover (const juce::MouseEvent&);

    void timerCallback() override;
    void drawButterfly (juce::Graphics&, const std::vector<float>& spectrum, juce::Colour colour);
    float binFrequency (int bin) const;

    BinspreadAudioProcessor& processor;
    std::array<float, 4097> curveCopy {};
    std::vector<float> outputSpectrum, sideInSpectrum;
    bool dragging = false;
    juce::Point<float> lastMousePosition;
    // Where the pointer is over the panel or one of its controls, in panel
    // coordinates, as the mouse events report it; empty when it is not.
    std::optional<juce::Point<int>> hover;
    HoverTracker hoverTracker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinspreadAudioProcessorEditor)
};
} // namespace brvl_binspread
