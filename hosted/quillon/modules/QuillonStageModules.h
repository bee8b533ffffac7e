#pragma once

// Quillon's stage modules that need no private processor: the per-oscillator
// Filter, the Sound's Ring, and the shared end of the signal path (Bus,
// Insert FX, Reverb, Output).

#include "engine/ModuleRegistry.h"
#include "engine/SynthModule.h"
#include "hosted/quillon/dsp/QuillonEffects.h"
#include "hosted/quillon/dsp/QuillonFilter.h"

namespace brvl_quillon
{
// The common head of every Quillon stage-module descriptor: id
// "plugin.quillon." + part, its display name, category, sort order
// order + 400 and Quillon's colour.
ModuleInfo quillonModuleInfo (const juce::String& partId, const juce::String& partName, int category, int order);

// A new Quillon stage card of the registered type as its own class; null
// when the type is unknown or of another class.
template <typename Card>
std::unique_ptr<Card> makeQuillonCard (const juce::String& typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    if (dynamic_cast<Card*> (module.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<Card> (static_cast<Card*> (module.release()));
}

ModuleInfo makeQuillonFilterInfo();
ModuleInfo makeQuillonRingInfo();
ModuleInfo makeQuillonBusInfo();
ModuleInfo makeQuillonInsertInfo();
ModuleInfo makeQuillonReverbInfo();
ModuleInfo makeQuillonOutputInfo();

class QuillonFilterModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void resetVoice (int voice) override;

    const QuillonFilter& stateOf (int voice) const noexcept { return states[voice]; }

private:
    QuillonFilter states[maxVoices];
    // The Cutoff In octaves of each voice, glided over about a millisecond:
    // a cutoff thrown about at audio rate would make the sections run away.
    float octaves[maxVoices] = {};
    bool primed[maxVoices] = {};
    float glide = 1.0f;
};

class QuillonRingModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override { process (in, out); }
};

class QuillonBusModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    QuillonFilter noiseFilter;
    int filterRefresh = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
};

class QuillonInsertModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override { engine.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    QuillonInsertFx engine;
};

class QuillonReverbModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override { engine.clear(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

    const QuillonReverb& getEngine() const noexcept { return engine; }

private:
    QuillonReverb engine;
    int currentVariation = -1;
};

class QuillonOutputModule : public brimvale::SynthModule
{
public:
    void reset() override { limiterGain = 1.0f; }
    void process (const StereoFrame* in, StereoFrame* out) override;

    float getLimiterGain() const noexcept { return limiterGain; }

private:
    float limiterGain = 1.0f;
};
} // namespace brvl_quillon
