#pragma once

// "osc.lornwave": the oscillator of both engines. One instance serves every
// voice with a stack of up to 9 unison partials per voice, reading the
// 64-wave table, morphing toward a saw and a pulse (Shape), shifting the
// spectrum (Formant) and syncing to its own sync oscillator or an input edge.
// The engines set the public behaviour fields right after creating it (the
// modelled engine turns on through-zero FM, band-limited sync and a hard
// gate); processVoice and the voice events run on the audio thread.

#include "hosted/wavelorn/engine/WaveTable.h"
#include "hosted/wavelorn/model/ModuleFramework.h"

#include <atomic>

namespace brvl_wavelorn::wavelorn
{

class LornwaveOscModule : public brimvale::SynthModule
{
public:
    static constexpr int maxStack = 9;

    LornwaveOscModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    int voiceMode() const override { return 1; }
    void processVoice (int voice, const brimvale::StereoFrame* in, brimvale::StereoFrame* out) override;
    void noteOn (int voice, int note, bool legato) override;
    void setVelocity (int voice, float v) override { velocity[voice] = v; }
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double releaseSeconds() const override { return 0.02; }

    void cacheParameterIndices() noexcept;

    // The phase of stack partial `slot` of a voice (the modelled engine takes
    // oscillator 2's start phase from oscillator 1's first partial).
    double getPartialPhase (int voice, int slot) const noexcept { return voices[voice].slots[slot].phase; }
    void setPartialPhase (int voice, int slot, double p) noexcept { voices[voice].slots[slot].phase = p; }
    // A per-partial pitch offset in cents (the engines' pitch scatter).
    void setStackOffset (int voice, int slot, float cents) noexcept { voices[voice].slots[slot].stackOffset = cents; }
    float getStackOffset (int voice, int slot) const noexcept { return voices[voice].slots[slot].stackOffset; }

    brimvale::VoiceAllocator allocator;
    brimvale::VoiceGlide glide;

    // Fields the engines set (modelled engine values in brackets, Part of its
    // assembly): the table wave and pulse levels in "Classic" (1.5, 1.52), the
    // pulse width margin (0), through-zero FM, a sync oscillator that ignores
    // FM with band-limited resets, an instant gate, and the sync reset phase.
    float classicWaveGain = 1.0f;
    float classicPulseGain = 1.0f;
    float pulseWidthMargin = 0.02f;
    bool throughZeroFm = false;
    bool modelledSync = false;
    bool hardGate = false;
    double syncResetPhase = 0.0;
    std::uint32_t randomStartValue = 625341585u;
    std::uint32_t randomState = 625341585u;

    // The table in use; the engine swaps it once per block.
    std::atomic<const WaveTable*> waveTable { nullptr };

    float& waveGain = classicWaveGain;
    float& pulseGain = classicPulseGain;
    bool& bandLimitedSync = modelledSync;
    bool& instantAttack = hardGate;

private:
    struct Partial
    {
        double phase = 0.0;
        float driftTarget = 0.0f;
        double driftCountdown = 0.0;
        double centsCache = std::numeric_limits<double>::quiet_NaN();
        double ratio = 0.0;
        float panCache = std::numeric_limits<float>::quiet_NaN();
        float gainLeft = 0.0f, gainRight = 0.0f;
        double levelCache = std::numeric_limits<double>::quiet_NaN();
        int level = 0;
        float blepCarry = 0.0f;
        float stackOffset = 0.0f;
    };

    struct Voice
    {
        float noteCache = std::numeric_limits<float>::quiet_NaN();
        double frequency = 0.0;
        double syncPhase = 0.0;
        float ramp = 0.0f;
        bool gate = false;
        bool syncInHigh = false;
        Partial slots[maxStack];
    };

    Voice voices[brimvale::moduleVoices];
    float velocity[brimvale::moduleVoices] = {};
    juce::Random driftRandom;

    enum Index
    {
        iVolume,
        iFmRatio,
        iMode,
        iWave,
        iShape,
        iPulseWidth,
        iUnison,
        iDetune,
        iSpread,
        iPanMode,
        iDrift,
        iSync,
        iSyncRatio,
        iFormant,
        iSyncOut,
        iInitPhase,
        iSyncEnvAmount,
        numIndices
    };
    int idx[numIndices];
    bool indicesCached = false;

    float read (int i) const noexcept { return idx[i] >= 0 ? getModulated (idx[i]) : 0.0f; }
};

} // namespace brvl_wavelorn::wavelorn
