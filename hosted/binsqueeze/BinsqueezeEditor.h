#pragma once

// Binsqueeze's window: a control panel down the left (title, "GLOBAL",
// "DOWNWARDS", "UPWARDS", "SIDECHAIN / MORPH", "CURVE") and, right of it,
// the spectrum and curve view, where the user watches the spectra and draws
// the target curve. The view is the editor's own painting and mouse
// handling restricted to the area right of the panel.
//
// Threads: message thread only. The 33 ms timer copies the processor's
// published spectra and curve (each copy under the processor's lock).

#include "hosted/binsqueeze/BinsqueezeLookAndFeel.h"
#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_binsqueeze
{
class BinsqueezeAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit BinsqueezeAudioProcessorEditor (BinsqueezeAudioProcessor& processor);
    ~BinsqueezeAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Re-reads the theme: the look-and-feel's colour table and every label,
    // slider and combo box colour, then repaints.
    void recolourEditor();

    // The view's geometry, for the curve drawing and its tests.
    float getUiScale() const noexcept { return uiScale; }
    int panelWidth() const noexcept { return (int) (340.0f * uiScale); }
    juce::Rectangle<int> curveArea() const noexcept;
    float frequencyToX (float f) const noexcept;
    int xToBin (float x) const noexcept;
    float binToX (int bin) const noexcept { return frequencyToX (processor.binToFrequency (bin)); }
    float dbToY (float dB) const noexcept;
    float yToDb (float y) const noexcept;
    // Writes the ramp between two points of the view into the stored curve.
    void drawSegment (float x0, float y0, float x1, float y1);
    // One timer tick: copy, status, enabling, repaint of the view.
    void refreshFromProcessor() { timerCallback(); }

    // What the view writes: the legend's entries in their order, and the
    // readout under the pointer (empty while the pointer is off the view).
    struct LegendEntry
    {
        juce::Colour colour;
        const char* text;
        bool dashed;
    };
    std::vector<LegendEntry> legendEntries() const;
    juce::String readoutText() const;
    void hoverAt (juce::Point<float> p) noexcept { hoverPoint = p; }

    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
    };
    Knob& knob (int index) noexcept { return knobs[(size_t) index]; }
    juce::Label& statusLabel() noexcept { return status; }
    juce::TextButton& button (int index) noexcept { return buttons[(size_t) index]; }
    juce::ComboBox& comboBox (int index) noexcept { return combos[(size_t) index]; }
    juce::Label& titleLabel() noexcept { return title; }
    juce::Label& sectionHeader (int index) noexcept { return headers[(size_t) index]; }
    const std::array<float, BinsqueezeAudioProcessor::maxBins>& displayedCurve() const noexcept { return displayCurve; }
    BrimvaleLookAndFeel& getBinsqueezeLookAndFeel() noexcept { return lookAndFeel; }

    // Indices of the knobs and buttons, in the order they are made.
    enum KnobIndex
    {
        gainKnob,
        mixKnob,
        attackKnob,
        releaseKnob,
        downOffsetKnob,
        downRatioKnob,
        downKneeKnob,
        downAmountKnob,
        upOffsetKnob,
        upRatioKnob,
        upKneeKnob,
        upAmountKnob,
        matchKnob,
        morphKnob,
        clarityKnob,
        scLinkKnob,
        stereoLinkKnob,
        shiftKnob,
        numKnobs
    };
    enum ButtonIndex
    {
        resetButton,
        learnButton,
        tiltDownButton,
        tiltUpButton,
        sidechainButton,
        reductionButton,
        outputButton,
        lightButton,
        deltaButton,
        numButtons
    };

private:
    void timerCallback() override;
    void copyFromProcessor();
    void layoutKnobRow (juce::Rectangle<int>& area, std::initializer_list<int> indices, int knobRowHeight,
                        int knobCaption, int valueBoxHeight, int gap);
    juce::Path buildSpectrumPath (const float* values, bool peak) const;
    void paintLegend (juce::Graphics&);
    void paintReadout (juce::Graphics&);
    float rightEdge() const noexcept;
    bool insideView (juce::Point<float> p) const noexcept;
    float rawValue (const char* id) const noexcept;

    BinsqueezeAudioProcessor& processor;
    BrimvaleLookAndFeel lookAndFeel;
    float uiScale = 1.0f;

    bool dragging = false, erasing = false, holdLevel = false;
    juce::Point<float> lastPoint { -1.0f, -1.0f }, hoverPoint { -1.0f, -1.0f };

    using BinArray = std::array<float, BinsqueezeAudioProcessor::maxBins>;
    BinArray inputMagnitudes {}, sideMagnitudes {}, gainChangeDb {}, storedCurve {}, displayCurve {},
        effectiveTarget {}, scratchDb {};

    std::array<Knob, numKnobs> knobs;
    juce::Slider visSmoothSlider;
    juce::Label visSmoothLabel;
    std::array<juce::ComboBox, 3> combos; // FFT size, overlap, mode
    std::array<juce::Label, 3> comboCaptions;
    std::array<juce::TextButton, numButtons> buttons;
    juce::Label title, brand, status;
    std::array<juce::Label, 5> headers;

    bool showSidechain = true, showReduction = true, showOutput = true;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> deltaAttachment;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 3> comboAttachments;
};
} // namespace brvl_binsqueeze
