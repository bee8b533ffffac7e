#pragma once

// One drum hit of the groove box: the lane's sound model rendered from a
// trigger until it has died away, with a quick fade for chokes.
//
// Threads: a voice belongs to its owner's audio thread. trigger, render and
// fadeOut neither allocate nor lock; coefficients are worked out at trigger.
// The sample a voice plays is shared read-only; the owner keeps the last
// reference elsewhere, so a voice never frees one.

#include "hosted/bayrhythm/engine/SampleData.h"
#include "modules/fx/DelayLine.h"

#include <cstdint>

namespace brvl_bayrhythm
{
constexpr int numLanes = 8;
constexpr int numModels = 14;
constexpr int sampleModel = 10;

// A lane's sound, copied into a voice at each trigger.
struct DrumVoiceSettings
{
    int model = 0;
    float tune = 0.0f;  // semitones
    float decay = 1.0f; // length factor, 1 = the model's own
    float tone = 0.5f;  // 0..1
    SamplePtr sample;
    Curve curve;
};

const char* laneName (int lane) noexcept;
const char* soundModelName (int lane, int model) noexcept;
// The fitted preset a model plays, or -1.
int presetIndexFor (int lane, int model) noexcept;

// The trapezoidal state-variable filter with its coefficients kept, since the
// voices set them once at trigger.
struct VoiceSvf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f, low = 0.0f, band = 0.0f, high = 0.0f;

    void setK (float sampleRate, float frequency, float damping) noexcept;
    void set (float sampleRate, float frequency, float q) noexcept;
    void clear() noexcept { ic1 = ic2 = low = band = high = 0.0f; }
    float process (float x) noexcept
    {
        const float d = x - ic2;
        band = a1 * ic1 + a2 * d;
        low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        high = x - k * band - low;
        return low;
    }
    float normalisedBand() const noexcept { return band * k; }
};

class DrumVoice
{
public:
    void setSampleRate (double rate) noexcept;
    void trigger (int lane, const DrumVoiceSettings& settings, float velocity, bool secondNote, int seed) noexcept;
    void render (float& left, float& right) noexcept;
    void fadeOut (float seconds) noexcept;
    bool isActive() const noexcept { return active; }
    // Ends the hit at once (prepare, resets after a fault).
    void stop() noexcept;

    float velocityGain() const noexcept { return gain; }
    int family() const noexcept { return familyKind; }
    double maximumSeconds() const noexcept { return maxLength; }
    // The sample family's tone filter: 0 low-pass, 1 none, 2 high-pass, and its corner.
    int sampleFilterMode() const noexcept { return sampleFilter; }
    float sampleFilterCorner() const noexcept { return sampleCorner; }

    enum Family
    {
        synthesized = 0,
        sampled = 1,
        modal = 2,
        fitted = 3,
        machine = 4
    };

private:
    float noise1() noexcept;
    float noise2() noexcept;
    float noise3() noexcept;
    float metalBank (const float* table, float factor, bool clampIncrement) noexcept;

    void setUpSynth() noexcept;
    void setUpSample (const DrumVoiceSettings& settings) noexcept;
    void setUpModal() noexcept;
    void setUpFitted() noexcept;
    void setUpMachine() noexcept;
    // Each gives the sample's left and right and may end the voice.
    void renderSynth (float ts, float& h, float& r) noexcept;
    void renderSample (float& h, float& r) noexcept;
    void renderModal (float ts, float& h, float& r) noexcept;
    void renderFitted (float ts, float& h, float& r) noexcept;
    void renderMachine (float ts, float& h, float& r) noexcept;

    float coef (float seconds) const noexcept;
    float coef60 (float seconds) const noexcept;

    float sr = 48000.0f;
    int laneIndex = 0, modelIndex = 0, familyKind = synthesized, variant = 0;
    bool active = false, second = false;
    std::int64_t t = 0;
    float gain = 0.0f, pitch = 1.0f, decay = 1.0f, tone = 0.5f;
    double maxLength = 0.0;
    float chokeLevel = 1.0f, chokeStep = 0.0f;
    std::uint32_t rng1 = 1, rng2 = 1, rng3 = 1;

    VoiceSvf svf[4];
    // Phases of the oscillators and of the six metal squares.
    float phase[8] = {};
    float metalPhase[6] = {};
    // Envelope levels (start at 1) and their per-sample coefficients.
    float env[16] = {};
    float envCoef[16] = {};
    // The model's numbers, looked up or derived at trigger.
    float p[40] = {};
    int counter = 0;
    int clapCount = 0;
    float smooth[8] = {};
    // The modal or fitted record in use.
    const float* record = nullptr;
    brimvale::fxdsp::Biquad band[8];
    bool bandOn[8] = {};

    // Sample family.
    SamplePtr sample;
    Curve curve;
    double samplePos = 0.0, sampleRate = 1.0, sampleLength = 0.0;
    float sampleGain = 1.0f;
    int sampleFilter = 1;
    float sampleCorner = 0.0f, sampleCoef = 0.0f;
};
} // namespace brvl_bayrhythm
