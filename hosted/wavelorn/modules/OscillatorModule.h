/*
 * Declares the oscillator's per-voice state and its life cycle. prepare stores the sample rate and
 * resets every voice, and note events then update arrays that processVoice reads. Parameter
 * indices are looked up once, guarded by indicesCached.
 */
#pragma once

// "osc.basic": the engines' sub oscillator, a per-voice FM operator with a
// sample-cycle waveform. The modelled engine sets `hardGate`.

#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{

class OscillatorModule : public brimvale::SynthModule
{
public:
    OscillatorModule();

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override;
    void beginBlock() override;
    int voiceMode() const override { return 1; }
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float v) override { velocity[voice] = v; }
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    // Longer than the 3 ms fade that processVoice applies after the gate closes.
    double releaseSeconds() const override { return 0.02; }
    bool hasEmbeddedSample() const override { return true; }

    bool hardGate = false;
    // Another name for hardGate, so writing either changes both. As a reference member it also
    // rules out default copy assignment.
    bool& instantAttack = hardGate;

private:
    brimvale::VoiceAllocator limiter;
    brimvale::VoiceGlide glide;
    double phase[brimvale::moduleVoices] = {};
    float noteCache[brimvale::moduleVoices];
    double frequency[brimvale::moduleVoices] = {};
    float declick[brimvale::moduleVoices] = {};
    bool gate[brimvale::moduleVoices] = {};
    // Starts at zero, which is silent, until resetVoice sets it to one.
    float velocity[brimvale::moduleVoices] = {};
    std::shared_ptr<brimvale::SampleBuffer> sampleBuffer;
    // Points into sampleBuffer and is refreshed with it in beginBlock.
    const float* sampleTable = nullptr;
    int sampleLength = 0;
    int iVolume = -1, iFmRatio = -1, iWaveform = -1, iCycleLength = -1;
    bool indicesCached = false;
    void cacheIndices() noexcept;
};

} // namespace brvl_wavelorn
