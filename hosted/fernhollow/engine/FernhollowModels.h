#pragma once

// The 23 sound models, their catalogue and the call core: what one member of
// a population sounds like from the start of a call to its end. Everything
// here runs on the audio thread and allocates nothing: every buffer is sized
// by the slot engine's prepare.

#include "engine/UntouchedZeros.h"
#include "hosting/CurveDisplay.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace brvl_fernhollow
{
enum class ModelEngine : int { modal = 0, syrinx = 1, flow = 2, thunder = 3 };

// Which algorithm a model runs; one per display name.
enum class ModelKind : int
{
    cricket, katydid, cicada, frog, songbird, owl, anuran,
    rain, surf, stream, wind, fire, rainfall, oceanSurf, rainSurface, rumble, thunder,
    distantRoad, plateShear, plateImpact, metalBar, bell, machinery
};

struct ModelDef
{
    const char* name;
    ModelEngine engine;
    ModelKind kind;
    float trim;
    std::array<const char*, 8> knobNames;
};

constexpr int numPhonies = 3;
constexpr int numModels = 23;
extern const char* const phonyNames[numPhonies];

// The class's table; `count` is 7, 10 or 6 (any phony outside 0..1 is the
// third class).
const ModelDef* modelTable (int phony, int* count) noexcept;
// The model of a class at an index clamped into the class.
const ModelDef& modelAt (int phony, int index) noexcept;
int clampModelIndex (int phony, int index) noexcept;

inline float onePoleCoefficient (float f, double sr) noexcept
{
    const double fc = juce::jlimit (1.0, 0.49 * sr, (double) f);
    return (float) std::exp (-juce::MathConstants<double>::twoPi * fc / sr);
}

// A one-pole low-pass whose coefficient follows a cut-off, recomputed only
// when the cut-off changes (the same numbers as recomputing every sample).
struct OnePole
{
    float state = 0.0f, cutoff = -1.0f, coefficient = 0.0f;
    float process (float x, float f, double sr) noexcept
    {
        if (f != cutoff)
        {
            cutoff = f;
            coefficient = onePoleCoefficient (f, sr);
        }
        state = coefficient * state + (1.0f - coefficient) * x;
        return state;
    }
};

// Two-pole band-pass (numerator b0, 0, -b0), transposed form.
struct Resonator
{
    float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    float designedF = -1.0f, designedQ = -1.0f;
    void design (float f, float q, double sr) noexcept;
    // Designs only when f or Q differ from the last design.
    void follow (float f, float q, double sr) noexcept
    {
        if (f != designedF || q != designedQ)
            design (f, q, sr);
    }
    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = s2 - a1 * y;
        s2 = -b0 * x - a2 * y;
        return y;
    }
    void clearState() noexcept { s1 = s2 = 0.0f; }
};

struct ModeBank
{
    static constexpr int maxModes = 96;
    alignas (16) std::array<float, maxModes> b0 {}, a1 {}, a2 {}, s1 {}, s2 {}, gain {}, freq {};
    int count = 0;

    ModeBank() { gain.fill (1.0f); }
    void clear() noexcept;
    // Refused (false) when full or f >= 0.47 sr. normalise: gain / sqrt(Q);
    // otherwise a tilt that lifts modes below 2 kHz by up to 10 times.
    bool add (float f, float q, float g, double sr, bool normalise) noexcept;
    float process (float x) noexcept;
};

struct Biquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// A Butterworth high-pass then low-pass.
struct BandLimitPair
{
    Biquad highPass, lowPass;
    void design (float low, float high, double sr) noexcept;
    float process (float x) noexcept { return lowPass.process (highPass.process (x)); }
    void clearState() noexcept { highPass.s1 = highPass.s2 = lowPass.s1 = lowPass.s2 = 0.0f; }
};

// A bubble's sine runs as a rotating phasor: its step turns by the chirp's
// constant angle every sample, so a sounding bubble costs no trigonometry.
struct Phasor
{
    float re = 1.0f, im = 0.0f;
    static Phasor at (float angle) noexcept { return { std::cos (angle), std::sin (angle) }; }
    void turn (const Phasor& by) noexcept
    {
        const float r = re * by.re - im * by.im;
        im = re * by.im + im * by.re;
        // One Newton step back to unit length keeps rounding from growing.
        const float g = 1.5f - 0.5f * (r * r + im * im);
        re = r * g;
        im *= g;
    }
};

struct Bubble
{
    Phasor position, step, chirpTurn;
    float phase = 0, freq = 0, chirp = 0, amp = 0, decay = 0;
    float clickAmp = 0, clickDecay = 0, clickCoefficient = 0, clickState = 0;
    float weight = 1.0f, left = 0.70710677f, right = 0.70710677f;
    bool active = false;
};

struct BubbleBank
{
    static constexpr int size = 96;
    std::array<Bubble, size> bubbles {};
    int next = 0;
    void spawn (float f, float chirp, float amp, float click, float weight, double sr, juce::Random& rng, float panSpread) noexcept;
    // Mid of the bank; its side is added to `side`.
    float render (double sr, juce::Random& rng, float& side) noexcept;
};

struct PoolBubble
{
    Phasor position, step, chirpTurn;
    float phase = 0, freq = 0, chirp = 0, amp = 0, decay = 0;
    bool active = false;
};

struct BubblePool
{
    static constexpr int size = 32;
    std::array<PoolBubble, size> bubbles {};
    int next = 0;
};

struct CrackleGenerator
{
    juce::Random rng;
    float accumulator = 0.0f, base = 0.4f, echoAmp = 0.0f;
    int echoCount = 0, echoCountdown = 0;
    CrackleGenerator() { rng.setSeedRandomly(); }
    float next (float rate, float irregularity) noexcept;
};

// One member of a slot's population: where it sits, its call clock and its
// call in progress. The delay lines are sized by the slot engine's prepare.
struct Individual
{
    // Placement and spatial chain.
    float distance = 1.0f, azimuth = 0.0f, height = 0.15f;
    float reflectionDelay = 1.0f, reflectionGain = 0.0f;
    bool ownGroundReflection = false;
    float distanceGain = 1.0f, leftGain = 0.70710677f, rightGain = 0.70710677f;
    float airCoefficient = 0.0f, airState = 0.0f;
    // The lines and bursts take their pages as they are written: a member
    // past the population, or a burst of a call that never thunders, costs none.
    brimvale::UntouchedZerosVector<float> travelLine;
    int travelIndex = 0, travelDelay = 0;
    brimvale::UntouchedZerosVector<float> reflectionLine;
    int reflectionIndex = 0;
    float reflectionLowpass = 0.0f, reflectionState = 0.0f;

    // Random factors and call clock.
    float indPitch = 1.0f, indQ = 1.0f, indRate = 1.0f;
    float phase = 0.0f, omega = 1.0f;

    // The call.
    bool sounding = false;
    int count = 0, length = 1;
    float callGain = 1.0f, side = 0.0f;
    const ModelDef* model = nullptr;

    ModeBank modes;
    std::array<Resonator, 5> resonators {};
    Resonator formant, extra;
    std::array<OnePole, 8> lowPasses {};
    float phase1 = 0, phase2 = 0, phase3 = 0; // reset with every call
    int ribIndex = 0;
    bool alternate = false;
    float foldPhase1 = 0, foldPhase2 = 0, pulsePhase = 0; // persist across calls
    float swellPhase1 = 0, swellPhase2 = 0;
    BubbleBank bubbleBank;
    BubblePool bubblePool;
    CrackleGenerator crackle;

    // Thunder and rumble.
    brimvale::UntouchedZerosVector<float> burstA, burstB;
    int burstALength = 0, burstBLength = 0;
    BandLimitPair approach;
    std::array<BandLimitPair, 5> crackPairs, tailPairs;
    std::array<float, 5> crackGains { 1, 1, 1, 1, 1 }, tailWalk {};
    float walk = 0.0f;
    bool started = false;
    int crackIndex = -1;
    std::array<int, 3> thumps { -1, -1, -1 };
    struct Echo
    {
        bool active = false;
        int read = 0, countdown = 0;
        float gain = 0.0f;
        BandLimitPair pair;
        Resonator resonator;
    };
    std::array<Echo, 2> echoes {};

    void clearCall() noexcept;
};

// What the models read of the processor besides the slot's settings.
struct ModelContext
{
    double sampleRate = 44100.0;
    juce::Random* rng = nullptr;
    float pitchRatio = 1.0f;
    float niche = 1.0f;
    float weather = 0.0f;
    float gust = 0.4f;
    int phony = 0, model = 0;
    const float* k = nullptr; // eight knobs, 0..1
    float phrase = 1, rhythm = 0, jitter = 0, swing = 0, attack = 0.08f, decay = 0.35f, duration = 0.5f;
    bool drawPitch = false, drawAmp = false;
    float drawDepth = 0.5f;
    const brimvale::plugins::DrawnCurve* pitchCurve = nullptr;
    const brimvale::plugins::DrawnCurve* ampCurve = nullptr;
};

// The burst buffers a thunder call fills, sized for a sample rate.
void sizeThunderBuffers (Individual& ind, double sampleRate);

void startEvent (const ModelContext& context, Individual& ind) noexcept;
float renderEventSample (const ModelContext& context, Individual& ind, float position) noexcept;

// 0 when the ring holds fewer than 4 samples; d below 1 reads as 1.
float readDelayFractional (const brimvale::UntouchedZerosVector<float>& ring, int writeIndex, float delay) noexcept;
} // namespace brvl_fernhollow
