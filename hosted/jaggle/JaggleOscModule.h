#pragma once

// Jaggle taken apart: its voice as the per-voice oscillator module
// "plugin.jaggle.osc" (the same oscillator and chain as the processor's
// voices, in the module's arithmetic), the split of a card into that module
// and an ADSR, and the functions through which the card keeps its sample.
//
// Threads: beginBlock, the note operations and processVoice on the audio
// thread; buttonPressed, the split, the loader and the exchange on the
// message thread. The module's sample reaches the audio thread at block
// start with a single try of its lock; copies it lets go of are freed on the
// message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleInfo.h"
#include "engine/SynthModule.h"
#include "hosted/jaggle/JaggleOscillator.h"
#include "hosting/HostedPluginModule.h"
#include "modules/filter/FilterMath.h"
#include "modules/physical/SampleBlockCopy.h"

namespace brvl_jaggle
{
ModuleInfo makeJaggleOscModuleInfo();

class JaggleOscModule : public brimvale::SynthModule
{
public:
    enum ParamIndex
    {
        pMode,
        pLoadSample,
        pFmAmount,
        pFmRatio,
        pNyquist,
        pSampleAndHold,
        pFold,
        pBits,
        pTranspose,
        pGlide,
        pVolume
    };

    struct OscVoiceState
    {
        int note = 60;
        bool gate = false;
        float gateLevel = 0.0f;
        float velocity = 1.0f;
        OscState osc;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> transposeGlide;
    };

    JaggleOscModule() = default;
    ~JaggleOscModule() override;

    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    // No release of its own: the patch runs a released voice for at least
    // 70 ms, which lets the gate's 3 ms fade-out through.
    double getReleaseSeconds() const override { return 0.0; }

    bool hasEmbeddedSample() const override { return true; }
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    double getMaxLoadSeconds() const override { return 60.0; }
    void buttonPressed (const juce::String& paramId) override;

    const OscVoiceState& getVoice (int v) const noexcept { return voices[(size_t) v]; }
    void collectRetired() noexcept { copy.wave.collectRetired(); }

private:
    std::array<OscVoiceState, maxVoices> voices {};
    brimvale::physical::SampleBlockCopy copy;
    SampleView view;
    brimvale::filtermath::OneEntryCache quantumCache, holdCache;
};

// The split: an ADSR at the card's place, the oscillator 300 px to its right,
// the envelope into Env In, the card's values and sample copied across.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                             juce::AudioProcessor& hosted, juce::Point<int> origin);
// A sound file opened on the card becomes its sample.
bool loadPresetFile (juce::AudioProcessor& hosted, const juce::File& file);
brimvale::plugins::SampleExchange makeSampleExchange();
} // namespace brvl_jaggle
