#pragma once

// The keyboard-mapped sample player, root C4, each voice its own read
// position. Its card view (SamplerWaveformDisplay) reads the module's
// embedded sample and its Start, End and view parameters.

#include "modules/physical/SampleBlockCopy.h"
#include "modules/osc/OscVoiceHelpers.h"

namespace brimvale::physical
{

class SamplerModule : public PerVoiceStateModule<1>
{
public:
    enum Param { pVolume, pLoad, pVoices, pGlide, pStart, pEnd, pCycle, pViewZoom, pViewPos };

    ~SamplerModule() override;

    double getReleaseSeconds() const override { return 0.02; }
    bool hasEmbeddedSample() const override { return true; }
    double getMaxLoadSeconds() const override { return 1200.0; }
    int getExtraContentHeight() const override { return 84; }

    void beginBlock() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override { velocities[voice] = velocity; }
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;

    // Message thread: frees buffers the audio thread has let go of.
    void collectRetired() noexcept { copy.wave.collectRetired(); }

    // The played section of a sample of n frames (n >= 2).
    static void sectionBounds (float start, float end, int n, int& startIndex, int& endIndex) noexcept;

private:
    SampleBlockCopy copy;
    StandardVoices voices;
    FrequencyCache frequencies;
    double position[maxVoices] = {};
    float declick[maxVoices] = {}, velocities[maxVoices] = {};
    bool gate[maxVoices] = {};
};

} // namespace brimvale::physical
