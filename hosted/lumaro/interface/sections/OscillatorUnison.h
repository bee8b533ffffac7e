#pragma once

// The unison half of an oscillator's advanced panel: stack style, detune
// range, blend, stereo spread and the spreads of wave frame, spectral
// morph and distortion across the voices, with their picture. Inactive
// unless the oscillator is on and plays more than one voice.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/UnisonViewers.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"

namespace brvl_lumaro
{
class OscillatorUnison : public SynthSection
{
public:
    // `number` is the oscillator's number, 1..3.
    explicit OscillatorUnison (int number);
    ~OscillatorUnison() override;

    // Follows the oscillator's power button and voices knob, and shows the
    // oscillator's frame, morph and distortion in the spread picture.
    void connect (juce::Button* power, SynthSlider* voices, SynthSlider* frame, SynthSlider* morph,
                  SynthSlider* distortion);
    void updateActive();

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // The soft outline only while the unison plays.
    void paintShadow (juce::Graphics& g) override
    {
        if (isActive())
            paintTabShadow (g);
    }
    void setAllValues (const ControlMap& controls) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    SpreadVisualizer& getVisualizer() { return visualizer; }

private:
    SynthSlider* addControl (const std::string& suffix, bool bipolar);

    std::string prefix;
    std::unique_ptr<SynthButton> spectralUnison;
    std::unique_ptr<TextSelector> stackStyle;
    std::vector<std::unique_ptr<SynthSlider>> controls;
    SynthSlider *blend = nullptr, *detuneRange = nullptr, *frameSpread = nullptr, *distortionSpread = nullptr;
    SynthSlider *morphSpread = nullptr, *stereoSpread = nullptr;
    SpreadVisualizer visualizer;
    juce::Button* power = nullptr;
    SynthSlider* voices = nullptr;
};
} // namespace brvl_lumaro
