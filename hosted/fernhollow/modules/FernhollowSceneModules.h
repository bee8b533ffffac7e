// The stages around the slots, as plain cards: the MIDI gate that shapes the
// summed fields and drives them through control outputs, the climate source
// whose outputs set the climate knobs of several cards at once, the habitat
// ambience and the output stage (width and soft limiter).
#pragma once

#include "engine/SynthModule.h"
#include "hosted/fernhollow/engine/FernhollowClimate.h"

#include <array>

namespace brvl_fernhollow
{
ModuleInfo fernhollowGateModuleInfo();
ModuleInfo fernhollowClimateModuleInfo();
ModuleInfo fernhollowHabitatModuleInfo();
ModuleInfo fernhollowOutputModuleInfo();

class FernhollowGateModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    float getEnvelope() const noexcept { return envelope; }

private:
    void releaseAll() noexcept;

    std::array<int, 128> heldVelocity {};
    int heldCount = 0, lastNoteOn = 60;
    float gateTarget = 0.0f, envelope = 0.0f, velocityGain = 1.0f;
    bool triggerPending = false;
    int audioIn = 0, audioOut = 0, gateOut = 1, trigOut = 2, pitchOut = 3;
};

class FernhollowClimateModule : public brimvale::SynthModule
{
public:
    bool hasAbsoluteOutputs() const override { return true; }
    void process (const StereoFrame* in, StereoFrame* out) override;
};

class FernhollowHabitatModule : public brimvale::SynthModule
{
public:
    static constexpr int blockSize = 32;

    void prepare (double newSampleRate) override;
    void reset() override { reverb.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    HabitatReverb reverb;
    WeatherGust habitatGust;
    std::array<float, blockSize> blockLeft {}, blockRight {}, ringLeft {}, ringRight {};
    int blockPos = 0;
};

class FernhollowOutputModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    juce::SmoothedValue<float> widthSmoother, levelSmoother;
};
} // namespace brvl_fernhollow
