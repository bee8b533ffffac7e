#pragma once

#include "modules/osc/OscVoiceHelpers.h"

// "osc.additive": a sum of up to 64 sine partials per voice whose levels the
// user draws as bars; three independent level sets of 16, 32 and 64 partials.
class AdditiveModule : public brimvale::FadedVoiceOscillator
{
public:
    static constexpr int maxPartials = 64;

    AdditiveModule();

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 72; }

    // The selected set: 0, 1 or 2 for 16, 32 or 64 partials (knob value).
    int partialCount() const noexcept;
    static int partialsInSet (int setIndex) noexcept { return 16 << juce::jlimit (0, 2, setIndex); }
    static juce::String partialParamId (int setIndex, int k);

private:
    void restartPhases (int voice) override;
    void updateShaping (float tilt, float oddEven, float stretch) noexcept;

    double phase[maxVoices][maxPartials] = {};

    float cachedTilt = -1000.0f, cachedOddEven = -1.0f, cachedStretch = -1.0f;
    float shapeGain[maxPartials] = {};
    double ratio[maxPartials] = {};
};
