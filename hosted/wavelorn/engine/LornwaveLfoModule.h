#pragma once

// "util.lornwavelfo": the modulation oscillator of both engines (three each).
// Five classic shapes, a smoothed random and the 62 table waves, with
// symmetry, a per-voice or shared ("Mono") phase, key-triggered restart and a
// one-shot mode. The modelled engine turns on its hardware shapes and
// envelope mode and may point it at the user's sampled waves. The engine
// advances the shared phase once per sample (advanceSharedPhase).

#include "hosted/wavelorn/engine/WaveTable.h"
#include "hosted/wavelorn/model/ModuleFramework.h"

#include <atomic>

namespace brvl_wavelorn::wavelorn
{

class LornwaveLfoModule : public brimvale::SynthModule
{
public:
    LornwaveLfoModule();

    void reset() override;
    int voiceMode() const override { return 1; }
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void noteOn (int voice, int note, bool legato) override;
    void resetVoice (int voice) override { voices[voice] = Voice {}; }

    void cacheParameterIndices() noexcept;
    void advanceSharedPhase() noexcept;
    double getPhase (int voice) const noexcept { return voices[voice].phase; }

    double sharedPhase = 0.0;
    bool modelledShapes = false;
    bool modelledEnvMode = false;
    // The sampled waves in place of the built-in table; null for the latter.
    std::atomic<const WaveTable*> waveTable { nullptr };

private:
    struct Voice
    {
        double phase = 0.0;
        double lastSkewedPhase = 0.0;
        float randomValue = 0.0f;
        float randomTarget = 0.0f;
        bool oneShotDone = false;
    };

    float nextRandom() noexcept { return random.nextFloat() * 2.0f - 1.0f; }

    Voice voices[brimvale::moduleVoices];
    juce::Random random;
    int iRate = -1, iShape = -1, iSymmetry = -1, iMode = -1, iEnvMode = -1, iKeytrigger = -1, iPhaseSpread = -1;
    bool indicesCached = false;
};

} // namespace brvl_wavelorn::wavelorn
