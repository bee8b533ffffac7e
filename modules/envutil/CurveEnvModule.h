/*
 * Declares the envelope with its per-voice state, kept apart for each voice, and the one atomic
 * level that the voices share with the card.
 */
#pragma once

#include "engine/SynthModule.h"

#include <atomic>

// A per-voice DAHDSR envelope with bendable attack, decay and release segments.
class CurveEnvModule : public brimvale::PerVoiceStateModule<1>
{
public:
    // These values are positions in the module's parameter list, so a new entry must go into both
    // at the same place.
    enum Param { delay, attack, hold, decay, sustain, release, aCurve, dCurve, rCurve, amount, velocity, mode };
    enum class Stage { idle, delay, attack, hold, decay, sustain, release };

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 58; }

    // The index is not checked here: the voice must lie in 0..maxVoices - 1.
    Stage getStage (int voice) const noexcept { return voices[(size_t) voice].stage; }
    float getLevel (int voice) const noexcept { return voices[(size_t) voice].level; }

    // The level of the voice processed last, for the card.
    std::atomic<float> lastLevel { 0.0f };

private:
    struct Voice
    {
        Stage stage = Stage::idle;
        float level = 0.0f, startLevel = 0.0f;
        // Seconds since the stage began. A 20 s attack adds up 960000 steps at 48 kHz, where a
        // float would gather rounding error.
        double time = 0.0;
        float velocity = 0.0f;
    };

    std::array<Voice, maxVoices> voices {};
};
