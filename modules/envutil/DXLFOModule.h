#pragma once

#include "engine/SynthModule.h"

#include <array>

// The FM engine's LFO as a canvas module: one oscillator shared by every note,
// advanced once per sample from whichever voice runs first in that sample.
class DXLFOModule : public brimvale::SynthModule
{
public:
    enum Param { wave, speed, delay, pmd, amd, pms, keySync };
    enum Input { wheelIn, ampIn, holdIn };

    void prepare (double newSampleRate) override;
    void reset() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 64; }

    static float speedToHz (int speed) noexcept;
    static float pmsDepth (int pms) noexcept;
    // Wave 0..5 at phase x; `sampleHold` stands in for the S/H wave.
    static float waveValue (int wave, float x, float sampleHold) noexcept;
    static float holdSeconds (int delay) noexcept;
    static float fadeSeconds (int delay) noexcept;
    static float fadeAt (int delay, float secondsSincePhraseStart) noexcept;
    static const juce::StringArray& getWaveNames();

    float getPhase() const noexcept { return phase; }

private:
    std::array<bool, maxVoices> keyHeld {};
    int lastVoice = maxVoices;
    float phase = 0.0f, phraseTime = 0.0f, fade = 1.0f, sampleHold = 0.0f;
    juce::uint32 generator = 12345;
    float amdCachedFor = -1.0f, amdCurve = 0.0f; // the AMD curve changes only with the knob
};
