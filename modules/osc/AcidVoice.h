#pragma once

// The sound of the acid bass module: one voice of saw or slanted square into
// a four-pole low-pass with resonance, cutoff envelope, accent sweep and VCA,
// run at four times the sample rate and decimated by two half-band stages.

#include <cstdint>

namespace brimvale
{

// The module's knobs divided by 100.
struct AcidVoiceControls
{
    double cutoff = 0.45, resonance = 0.6, envMod = 0.55, decay = 0.4, accent = 0.7;
    double accentDecay = 1.0, sweep = 1.0, keyTrack = 0.0, drive = 0.0;
};

// Two waves (0 saw, 1 square) by twelve band levels of one cycle each.
struct AcidWavetables
{
    static constexpr int size = 4096;
    static constexpr int numLevels = 12;
    float table[2][numLevels][size + 1];

    static int harmonicCount (int level) noexcept { return level == 0 ? 2047 : 2048 >> level; }
};

// Built once per process on first use; call it off the audio thread first.
const AcidWavetables& getAcidWavetables();

class AcidVoice
{
public:
    void prepare (double sampleRate);
    void reset();

    void startNote (double frequencyHz, bool accent, bool slide, const AcidVoiceControls& controls);
    float render (const AcidVoiceControls& controls, double phaseModulation);

    void releaseGate() noexcept { gate = false; }
    void setWaveform (int newWaveform) noexcept;
    void setTune (double octaves) noexcept;
    void setSlideTime (double seconds) noexcept;

    bool isIdle() const noexcept { return idle; }
    bool isGateOn() const noexcept { return gate; }
    double getPitch() const noexcept { return pitch; }

private:
    void updateDecay (const AcidVoiceControls& x);
    void updateControls (const AcidVoiceControls& x);
    double timeCoefficient (double seconds) const noexcept;
    double stage (double* history, int& index, double a, double b) const noexcept;

    double c[38] = {};
    double rate4 = 88200.0, rate = 44100.0;

    int waveform = 0;
    double phase = 0.0, pitch = 6.0, targetPitch = 6.0, tune = 0.0, slideTime = 0.02, slideCoef = 1.0;
    bool sliding = false, gate = false, accented = false, idle = true;

    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    double g1 = 1, g2 = 1, g3 = 1, g4 = 1;
    double feedbackLow = 0, outLow = 0;
    int updateCountdown = 0;

    double filterEnv = 0, filterEnvSmooth = 0, accentEnv = 0, vcaAttack = 0, vcaDecay = 1, vcaRelease = 1, accentAmp = 0;
    double decayMul = 1;

    double envSmoothCoef = 1, accentRise = 1, accentFall = 1, vcaAttackCoef = 1, vcaDecayMul = 1, vcaReleaseMul = 1,
           accentAmpMul = 1, feedbackHpCoef = 1, outHpCoef = 1, driveBase = 1, sawGain = 1, squareGain = 1;
    double r1 = 0.12, r2 = 1.0, r3 = 2.3, r4 = 3.5;

    double cutoffBase = 0, envDepth = 0, accentToCutoff = 0, accentToAmp = 0, resonanceGain = 0, keyTrack = 0, drive = 1;
    double feedbackGain = 0;
    AcidVoiceControls cached;
    bool controlsValid = false;
    double cachedDecay = -1.0, cachedAccentDecay = -1.0;

    double increment = 0.0;
    const float* table = nullptr;
    bool tableValid = false;

    double fir[31] = {};
    double history1[62] = {}, history2[62] = {};
    int index1 = 0, index2 = 0;
};

} // namespace brimvale
