#pragma once

// The drive stage of "fx.drive", also used by the Bayrhythm effects card.

namespace brimvale
{
struct DriveSettings
{
    enum Mode
    {
        tube = 0,
        tape = 1,
        fuzz = 2,
        crush = 3
    };

    int mode = tube;
    float drive = 0.3f; // 0..1
    float tone = 0.0f;  // -1..1
    float bias = 0.2f;  // 0..1
    float mix = 1.0f;   // 0..1
    float outputDb = 0.0f;
    bool autoGain = true;
};

// One channel: tone tilt around a curve that runs twice oversampled (Tube,
// Tape, Fuzz) or a sample-and-bit crusher (Crush), DC removal, loudness
// compensation, optional automatic gain and a dry mix. The curve modes delay
// wet and dry by `curveLatency` samples; Crush does not delay.
class DriveStage
{
public:
    static constexpr int curveLatency = 15;

    DriveStage();

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    float process (float x, const DriveSettings& settings) noexcept;
    // Two channels at once, each as process would give it; `settingsChanged`
    // false says the settings are those of the call before.
    static void processPair (DriveStage& left, DriveStage& right, float& xLeft, float& xRight,
                             const DriveSettings& settings, bool settingsChanged = true) noexcept;
    float shape (float v, const DriveSettings& settings) noexcept;

private:
    static constexpr int taps = 31, upPairs = 32; // 16 driven samples, each twice

    // Values derived from the settings, recomputed only when those change.
    struct Derived
    {
        float drive = -1.0f, tone = 0.0f, outputDb = 0.0f, bias = -1.0f;
        float gain = 1.0f, tilt = 1.0f, crushStep = 1.0f, crushLevels = 65536.0f, loudness = 1.0f, output = 1.0f;
        float tubeOffset = 0.0f; // tanh (0.6 bias)
    };
    const Derived& derive (const DriveSettings& settings) noexcept;
    const Derived& derived (const DriveSettings& settings, bool settingsChanged) noexcept;
    float shape (float v, const DriveSettings& settings, const Derived& d) noexcept;
    float downsample (float v, bool evaluate) noexcept;
    void curveInputs (float x, const Derived& d, float& u1, float& u2) noexcept;
    float curveOutput (float c1, float c2) noexcept;
    float finish (float x, float y, const DriveSettings& settings, const Derived& d) noexcept;
    static void finishPair (DriveStage& left, DriveStage& right, float& xLeft, float& xRight, float yLeft, float yRight,
                            const DriveSettings& settings, const Derived& dl, const Derived& dr) noexcept;

    float sampleRate = 48000.0f;
    float fir[taps] = {};
    // Each ring keeps every value twice, so the FIR reads it without wrapping.
    float upRing[2 * upPairs] = {}, downRing[2 * taps] = {};
    Derived derivedValues;
    bool derivedFor = false; // derivedValues hold the settings of the last call
    int upIndex = 0, downIndex = 0;
    float dryRing[32] = {};
    int dryIndex = 0;
    float aTone = 0.1f, preLow = 0.0f, postLow = 0.0f;
    float aDc = 0.001f, dcState = 0.0f;
    float tapeState = 0.0f;
    float crushHeld = 0.0f, crushPhase = 1.0f;
    float aEnv = 0.0001f, aGain = 0.001f;
    float powerIn = 0.000001f, powerOut = 0.000001f, autoGain = 1.0f;
};
} // namespace brimvale
