#pragma once

// The two per-voice envelopes of the engines. "util.lornwaveenv": an ADSR
// whose sustain can keep falling or rise while the key is held.
// "util.measuredenv": the modelled engine's envelope, whose decay, release
// and sustain drift run at rates in dB per second. Both write their level to
// both channels of their one output; the engines read a voice's `stage` to
// know when its release has died away. Audio thread only after prepare.

#include "hosted/wavelorn/model/ModuleFramework.h"

#include <limits>

namespace brvl_wavelorn::wavelorn
{

enum class EnvelopeStage : int
{
    idle = 0,
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4
};

class EnvelopeModuleBase : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        cacheParameterIndices();
    }
    int voiceMode() const override { return 1; }
    void noteOn (int voice, int note, bool legato) override;
    void resetVoice (int voice) override;

    EnvelopeStage getStage (int voice) const noexcept { return voices[voice].stage; }
    float getLevel (int voice) const noexcept { return voices[voice].level; }

    virtual void cacheParameterIndices() noexcept = 0;

protected:
    struct RateCache
    {
        // In double: a float factor this close to 1 would bend long segments.
        float rate = std::numeric_limits<float>::quiet_NaN();
        double coefficient = 0.0;
        template <typename Make>
        double get (float r, Make make) noexcept
        {
            if (r != rate)
            {
                rate = r;
                coefficient = make (r);
            }
            return coefficient;
        }
    };

    struct Voice
    {
        EnvelopeStage stage = EnvelopeStage::idle;
        float level = 0.0f;
        float releaseStart = 1.0f;
        // The Lornwave decay's approach, in double: in float its step falls
        // under the level's resolution short of the end (a 1 s decay to 0.5
        // stops 0.0003 above it at 48 kHz) and the sustain never begins.
        double decayLevel = 1.0;
        RateCache decay, release, sustain;
    };

    // The caches belong to one sample rate: a new rate recomputes them.
    void followSampleRate() noexcept;

    Voice voices[brimvale::moduleVoices];
    double cachedRate = 0.0;
    bool indicesCached = false;
};

class LornwaveEnvModule : public EnvelopeModuleBase
{
public:
    LornwaveEnvModule();
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void noteOff (int voice) override;
    double releaseSeconds() const override;
    void cacheParameterIndices() noexcept override;

private:
    int iAttack = -1, iDecay = -1, iSustain = -1, iRelease = -1, iSustainTime = -1;
};

class MeasuredEnvModule : public EnvelopeModuleBase
{
public:
    MeasuredEnvModule();
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void noteOff (int voice) override;
    double releaseSeconds() const override;
    void cacheParameterIndices() noexcept override;

private:
    int iAttack = -1, iDecay = -1, iSustain = -1, iRelease = -1, iSustainTime = -1, iModulator = -1;
};

} // namespace brvl_wavelorn::wavelorn
