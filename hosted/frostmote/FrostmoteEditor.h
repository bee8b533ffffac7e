#pragma once

// Frostmote's window: transport, the freeze algorithm, two columns of
// sliders, the scrubbable waveform, an 88-key spectrum and a status line.
// The waveform is also the player card's view.
//
// Threads: message thread only; a 33 ms timer polls the processor.

#include "hosted/frostmote/FrostmoteProcessor.h"

namespace brvl_frostmote
{
class WaveformDisplay : public juce::Component
{
public:
    explicit WaveformDisplay (FrostmoteAudioProcessor& p) : processor (p) {}
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void setPositionFromMouse (const juce::MouseEvent&);

private:
    FrostmoteAudioProcessor& processor;
};

class SpectrumVisualizer : public juce::Component
{
public:
    explicit SpectrumVisualizer (FrostmoteAudioProcessor& p) : processor (p) {}
    void updateSpectrum (const std::vector<float>& magnitudes, int frameSize, double sampleRate);
    void paint (juce::Graphics&) override;
    std::vector<float> keyLevels; // MIDI notes 21 .. 108

private:
    [[maybe_unused]] FrostmoteAudioProcessor& processor;
};

// -1 for a frequency of 0 or below, else the nearest MIDI note.
int frequencyToNote (double frequency);

class FrostmoteAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit FrostmoteAudioProcessorEditor (FrostmoteAudioProcessor&);
    ~FrostmoteAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void updateAlgorithmControls();

    juce::TextButton loadButton { "Load Audio" }, playButton { "Play / Stop" }, freezeButton { "Freeze" };
    juce::Label algorithmLabel { {}, "Algorithm" };
    juce::ComboBox freezeTypeBox;
    juce::ToggleButton stereoToggle { "Stereo" }, phaseLockToggle { "Phase Lock" };
    juce::Slider positionSlider;
    juce::Label statusLabel, infoLabel, primaryHeading, advancedHeading;
    struct Row
    {
        juce::Label label;
        juce::Slider slider;
    };
    Row timeStretchRow, fftSizeRow, hopRow, glideRow, sharedRow, microRow, windowRow, crossfadeRow;
    WaveformDisplay waveform;
    SpectrumVisualizer spectrum;

private:
    juce::AudioParameterFloat* sharedParameter() const;
    void bindFloat (Row& row, juce::AudioParameterFloat* parameter);

    FrostmoteAudioProcessor& processor;
    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<float> magnitudes;
};
} // namespace brvl_frostmote
