#pragma once

// One complete Stormhold sound as a plain value type.
//
// `SoundParams` holds every number of the sound and nothing else, so that it
// is trivially copyable: it is the part that crosses to the audio thread (the
// processor's hand-over copy, the audio copy and the engine's own copy), and
// copying it never allocates. `Patch` adds the texts and the kept bytes that
// only the message thread reads.
//
// The record checks nothing: its readers clamp what they store and the
// engine clamps again where it uses a value.

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace brvl_stormhold::stormhold
{
constexpr int numKnobs = 137;
constexpr int numModSources = 25;
constexpr int numPageSteps = 16;

// Knob indices the engine and the readers name.
namespace knob
{
constexpr int macro1 = 0;
constexpr int oscBase = 8; // oscillator n (0..2) starts at oscBase + 5n
constexpr int oscStride = 5;
constexpr int oscPitch = 0, oscPosition = 1, oscIntensity = 2, oscAmp = 3, oscRouting = 4; // offsets
constexpr int noiseColor = 23, noiseAmp = 24, noiseRouting = 25;
constexpr int feedbackAmp = 26, feedbackRouting = 27;
constexpr int modOscPitch = 28, modOscRing = 29, modOscPhase = 30, modOscPosition = 31, modOscFilterFm = 32;
constexpr int filter1Cutoff = 33, filter2Cutoff = 36; // then bandwidth, resonance
constexpr int serPar = 39;
constexpr int insert1Knob1 = 40, insert2Knob1 = 42;
constexpr int fx1DryWet = 44, fx2DryWet = 48;
constexpr int filter1Out = 52, filter2Out = 53, filterMix = 54, bypassAmount = 55;
constexpr int pan = 56, masterVolume = 57;
constexpr int modRate = 58, modAmp = 62, modMorph = 66, modEnvLevel = 70, modSync = 74, modRestart = 78;
constexpr int envVelocity = 82, envKeytrack = 86, envDelay = 90, envAttack = 94, envAttackLevel = 98;
constexpr int envDecay = 102, envDecayLevel = 106, envLoopTime = 110, envSustainLevel = 114, envMorph = 118;
constexpr int envRelease = 122;
constexpr int glide = 126, vibratoRate = 127, vibratoDepth = 128;
constexpr int unisonPitchSpread = 129, unisonWtSpread = 130, unisonPanSpread = 131;
constexpr int eqLow = 132, eqPeak = 133, eqPeakFreq = 134, eqHigh = 135;
constexpr int envHoldReset = 136;
} // namespace knob

// Modulation source numbers.
namespace source
{
constexpr int envelope1 = 0;  // 0..3
constexpr int modulator5 = 4; // 4..7
constexpr int macro1 = 8;     // 8..15
constexpr int keyTracking = 16, velocity = 17, aftertouch = 18, triggerRandom = 19;
constexpr int gateRamp = 20, internalEnvelope1 = 21; // 21..24
} // namespace source

struct ModSlot
{
    std::int32_t source = -1; // -1: empty
    float depth = 0.0f;
};

struct KnobModulation
{
    std::array<ModSlot, 3> slots {};
    bool sideChain = false;
    std::array<bool, 3> scaledBySideChain { true, true, false };

    void reset() { *this = KnobModulation(); }
};

struct EnvelopeSettings
{
    std::int32_t mode = 0; // 0 Gate, 1 One Shot, 2 Hold
    bool retrigger = true;
    bool linearDecay = false;
    std::int32_t loopCount = 0; // 0 none, above 32 endless
    std::int32_t loopShapeA = 0, loopShapeB = 1;
};

struct LfoSettings
{
    std::int32_t curveA = 0, curveB = 0;
    float phaseA = 0.0f, phaseB = 0.0f;
    bool lfoFlag = false;
};

struct StepperPage
{
    std::array<float, numPageSteps> values {};
    std::array<bool, numPageSteps> glide {};
    std::array<bool, numPageSteps> ampMod {};
    std::int32_t loopStart = 0, loopEnd = 15;
    std::int32_t nmsvLoopInfo = 0;
    bool nmsvLoopFlag = false;

    StepperPage()
    {
        for (int k = 0; k < numPageSteps; ++k)
            values[(size_t) k] = (float) k / 15.0f;
    }
};

struct PerformerPage
{
    std::array<std::int32_t, numPageSteps> curveA {}, curveB {};
    std::array<float, numPageSteps> levelA {}, levelB {};
    std::array<bool, numPageSteps> xfade {}, ampMod {};
    std::int32_t loopStart = 0, loopEnd = 15;
    std::int32_t nmsvLoopInfo = 0;
    bool nmsvLoopFlag = false;

    PerformerPage()
    {
        curveA.fill (1); // "DWN lin"
        curveB.fill (5); // "DWN arc Tan"
        levelA.fill (1.0f);
        levelB.fill (1.0f);
        xfade.fill (true);
    }
};

// Five break points over the note range, x rising.
struct KeyCurve
{
    std::array<float, 5> x { 0.0f, 32.0f, 64.0f, 96.0f, 127.0f };
    std::array<float, 5> y { 0.0f, 32.0f, 64.0f, 96.0f, 127.0f };
};

struct SoundParams
{
    SoundParams();

    std::array<float, numKnobs> knobs {};
    std::array<KnobModulation, numKnobs> mods {};
    KnobModulation ampMods {};
    std::array<std::int32_t, 3> oscWavetable { 2, 2, 2 };
    std::array<std::int32_t, 3> oscMode {};
    std::array<bool, 3> oscOn { true, true, true };
    bool modOscOn = true;
    std::int32_t ringModTarget = 0, phaseModTarget = 0, positionModTarget = 0;
    std::int32_t filterFmTarget = 0;
    bool noiseOn = true;
    std::int32_t noiseType = 0;
    bool feedbackOn = true;
    std::int32_t feedbackTap = 4;
    std::array<bool, 2> filterOn { true, true };
    std::array<std::int32_t, 2> filterType {};
    std::array<bool, 2> insertOn { true, true };
    std::array<std::int32_t, 2> insertType {};
    std::array<std::int32_t, 2> insertPosition { 3, 7 };
    std::array<bool, 2> fxOn { true, true };
    std::array<std::int32_t, 2> fxType {};
    std::array<std::array<std::int32_t, 4>, 2> fxSync { { { 1, 4, 1, 4 }, { 1, 4, 1, 4 } } };
    bool ampOn = true;
    bool eqOn = false;
    bool bypassOn = true;
    std::int32_t bypassSource = 0, bypassTarget = 0;
    std::int32_t voices = 16, unison = 1;
    bool uniPitchOn = false, uniWtOn = false, uniPanOn = false, uniChordSpread = false;
    float uniPitchRangeMax = 1.0f, uniPitchRangeMin = 0.0f;
    std::int32_t voiceMode = 0, trigger = 0;
    bool vibMono = false;
    std::array<std::int32_t, 4> modType { 0, 0, 0, 1 };
    std::array<std::int32_t, 4> syncNumerator { 1, 1, 1, 1 }, syncDenominator { 1, 1, 1, 1 };
    std::array<EnvelopeSettings, 4> env {};
    std::array<LfoSettings, 4> lfo {};
    std::array<StepperPage, 4> step {};
    std::array<PerformerPage, 4> perf {};
    std::array<float, 5> intEnvAttack { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    std::array<float, 5> intEnvRelease { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    bool glideRate = false;
    float bendUp = 2.0f, bendDown = -2.0f;
    bool restartPhase = true;
    std::array<float, 4> startPhase {};
    std::array<std::int32_t, 5> oscKeytrack { 1, 1, 1, 1, 1 };
    KeyCurve oscCurve {};
    std::array<std::int32_t, 2> filterKeytrack { 1, 1 };
    std::array<KeyCurve, 2> fltCut {}, fltRes {};
    float tune = 0.0f;
    float bpm = 120.0f;

    // The default's "Env 4 drives the amplifier".
    void resetAmpMods();
};

static_assert (std::is_trivially_copyable_v<SoundParams>, "the audio thread copies sounds without allocating");

struct Patch : SoundParams
{
    std::string name { "Init" };
    std::array<std::string, 8> macroNames {};
    std::vector<std::uint8_t> nmsvKeep; // nothing, or two bytes of an imported sound

    // The numeric part, which is all the audio side sees.
    const SoundParams& params() const noexcept { return *this; }
    SoundParams& params() noexcept { return *this; }
};

// The knob table: names and defaults by index; "?" and 0 outside 0..136.
const char* knobName (int index) noexcept;
float knobDefault (int index) noexcept;
} // namespace brvl_stormhold::stormhold
