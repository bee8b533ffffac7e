#pragma once

// An oscillator's panel on the advanced page: its options (note tracking
// and the high-resolution table interpolation) on the left and its unison
// panel on the right, both following the oscillator's section.

#include "hosted/lumaro/interface/sections/OscillatorUnison.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <memory>

namespace brvl_lumaro
{
class OscillatorSection;

class OscillatorOptions : public SynthSection
{
public:
    // `number` is the oscillator's number, 1..3.
    explicit OscillatorOptions (int number);
    ~OscillatorOptions() override;

    // Follows the oscillator's power button: inactive while it is off.
    void connect (juce::Button* power);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // The soft outline only while the oscillator plays.
    void paintShadow (juce::Graphics& g) override
    {
        if (isActive())
            paintTabShadow (g);
    }
    void setAllValues (const ControlMap& controls) override;
    void buttonClicked (juce::Button* button) override;

    SynthButton& getNoteTrack() { return *noteTrack; }
    SynthButton& getHighResolution() { return *highResolution; }

private:
    [[maybe_unused]] int number;
    juce::Button* power = nullptr;
    std::unique_ptr<SynthButton> noteTrack, highResolution;
};

class OscillatorAdvancedSection : public SynthSection
{
public:
    // `index` is the oscillator's index, 0..2.
    explicit OscillatorAdvancedSection (int index);
    ~OscillatorAdvancedSection() override;

    // Ties both halves to the oscillator's power button and knobs.
    void passOscillatorSection (OscillatorSection& oscillator);

    void resized() override;
    void paintBackground (juce::Graphics& g) override { paintChildrenBackgrounds (g); }

    OscillatorOptions& getOptions() { return *options; }
    OscillatorUnison& getUnison() { return *unison; }

private:
    std::unique_ptr<OscillatorOptions> options;
    std::unique_ptr<OscillatorUnison> unison;
};
} // namespace brvl_lumaro
