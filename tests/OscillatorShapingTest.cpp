// What the shaping controls of the additive, wavefold, formant and dual VCO
// oscillators do to the sound: partial levels, folds, formant peaks, pitch
// offsets and pulse widths, read from one voice's output.

#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double shapingRate = 48000.0;
constexpr int shapingNote = 57; // 220 Hz
constexpr double shapingHz = 220.0;
constexpr int shapingLength = 2400 * 8; // 88 whole cycles of 220 Hz

using ShapingParams = std::map<juce::String, float>;

// One voice of `id` playing `note` at full velocity; with `holdEnv` the Env
// In socket (when `envInput` >= 0) is patched at 1, so the level is there from
// the first sample.
std::vector<float> renderShapingVoice (const juce::String& id, const ShapingParams& params, int note = shapingNote,
                                       int envInput = -1, int samples = shapingLength)
{
    ::brimvale::test::ModuleDriver osc (id, shapingRate);
    if (osc.module == nullptr)
        return {};
    for (const auto& [param, value] : params)
        osc.set (param, value);
    if (envInput >= 0)
    {
        osc.connect (envInput);
        osc.inputs[(size_t) envInput].left = 1.0f;
    }
    osc->resetVoice (0);
    osc->noteOn (0, note, false);
    osc->setVelocity (0, 1.0f);
    return osc.runVoice (0, samples);
}

// Additive with only the listed partials of the 32-set up (all others 0).
ShapingParams additivePartials (std::initializer_list<std::pair<int, float>> levels, ShapingParams extra = {})
{
    ShapingParams p = std::move (extra);
    for (int k = 0; k < 32; ++k)
        p["a32_" + juce::String (k)] = 0.0f;
    for (const auto& [n, level] : levels)
        p["a32_" + juce::String (n - 1)] = level;
    return p;
}

double amplitudeAt (const std::vector<float>& y, double hz)
{
    return ::brimvale::test::toneAmplitude (y, hz, shapingRate);
}
} // namespace

//==============================================================================
TEST (AdditiveShaping, PartialLevelsFollowTheBarsBalanceAndTilt)
{
    // Volume 0.8. The sum of the sounding bar levels s normalises by
    // 1 / max(0.7 s, 1); Tilt scales partial n by 10^(log2(n) tilt / 20);
    // Odd/Even 0 % keeps the odd partials, 100 % the even ones.
    struct Case
    {
        const char* name;
        ShapingParams params;
        double first, second; // expected amplitude of partials 1 and 2
    };
    const double pair = 0.8 / (0.7 * 2.0);
    const Case cases[] = {
        { "one bar at 1 is a sine of peak Volume", additivePartials ({ { 1, 1.0f } }), 0.8, 0.0 },
        { "two bars share the normalisation", additivePartials ({ { 1, 1.0f }, { 2, 1.0f } }), pair, pair },
        { "Odd/Even 0 % keeps the odd", additivePartials ({ { 1, 1.0f }, { 2, 1.0f } }, { { "oddEven", 0.0f } }), 0.8,
          0.0 },
        { "Odd/Even 100 % keeps the even", additivePartials ({ { 1, 1.0f }, { 2, 1.0f } }, { { "oddEven", 100.0f } }),
          0.0, 0.8 },
        { "Tilt -12 dB/oct lowers partial 2 by 12 dB, never partial 1",
          additivePartials ({ { 1, 1.0f }, { 2, 1.0f } }, { { "tilt", -12.0f } }), 0.8, 0.8 * std::pow (10.0, -0.6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto y = renderShapingVoice ("osc.additive", c.params, shapingNote, 0);
        ASSERT_EQ (y.size(), (size_t) shapingLength);
        EXPECT_NEAR (amplitudeAt (y, shapingHz), c.first, 2e-3);
        EXPECT_NEAR (amplitudeAt (y, 2.0 * shapingHz), c.second, 2e-3);
    }
}

TEST (AdditiveShaping, StretchMovesPartialsOffTheSeriesAndSilentBarsCostNothing)
{
    // Stretch 100 % plays partial n at n^1.6 times the fundamental.
    const auto stretched = renderShapingVoice (
        "osc.additive", additivePartials ({ { 1, 1.0f }, { 2, 1.0f } }, { { "stretch", 100.0f } }), shapingNote, 0);
    const double expected = std::pow (2.0, 1.6) * shapingHz;
    EXPECT_NEAR (::brimvale::test::strongestFrequencyNear (stretched, shapingRate, expected, 0.05), expected, 0.5);
    EXPECT_LT (amplitudeAt (stretched, 2.0 * shapingHz), 0.01);

    // Every bar at 0 is exact silence.
    for (float v : renderShapingVoice ("osc.additive", additivePartials ({}), shapingNote, 0, 4800))
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
TEST (WavefoldShaping, FoldsShapeTheSineAndAlwaysLandInRange)
{
    // Timbre 0, Symmetry 0 and Mod Index 0 leave the plain sine of peak Volume (0.7).
    const auto plain = renderShapingVoice ("osc.complex", { { "timbre", 0.0f } }, shapingNote, 1);
    EXPECT_NEAR (amplitudeAt (plain, shapingHz), 0.7, 1e-3);
    EXPECT_NEAR (::brimvale::test::peakOf (plain), 0.7f, 1e-3f);
    EXPECT_LT (amplitudeAt (plain, 2.0 * shapingHz), 1e-3);

    // Symmetry -1 at Timbre 0 folds the lower half back up at -1: the output
    // is |sin| - 1, so the fundamental goes and the octave carries the tone
    // (4 / (3 pi) of Volume).
    const auto folded =
        renderShapingVoice ("osc.complex", { { "timbre", 0.0f }, { "symmetry", -1.0f } }, shapingNote, 1);
    EXPECT_LT (amplitudeAt (folded, shapingHz), 2e-3);
    EXPECT_NEAR (amplitudeAt (folded, 2.0 * shapingHz), 0.7 * 4.0 / (3.0 * juce::MathConstants<double>::pi), 2e-3);
    EXPECT_NEAR (::brimvale::test::peakOf (folded), 0.7f, 1e-3f);

    // Timbre 100 % and Symmetry 1 drive up to 8: every Folds setting brings
    // it back inside -1..1 the same way.
    const auto reference = renderShapingVoice (
        "osc.complex", { { "timbre", 100.0f }, { "symmetry", 1.0f }, { "folds", 1.0f } }, shapingNote, 1);
    EXPECT_LE (::brimvale::test::peakOf (reference), 0.7f + 1e-6f);
    for (float folds : { 2.0f, 3.0f, 4.0f })
        EXPECT_EQ (renderShapingVoice ("osc.complex",
                                       { { "timbre", 100.0f }, { "symmetry", 1.0f }, { "folds", folds } }, shapingNote,
                                       1),
                   reference)
            << "Folds " << folds;
}

//==============================================================================
TEST (FormantShaping, VowelAndSizePlaceTheFirstFormant)
{
    // A 110 Hz note: the harmonic nearest the first formant stands far above
    // the one nearest a formant of the other vowel. A's first formant sits at
    // 730 Hz (harmonic 7 at 770), I's at 270 Hz (harmonic 2 at 220); Size +12
    // doubles I's to 540 Hz (harmonic 5 at 550).
    struct Case
    {
        const char* name;
        ShapingParams params;
        double strongHz, weakHz;
    };
    const Case cases[] = {
        { "Vowel 0 % is A", { { "vowel", 0.0f }, { "breath", 0.0f } }, 770.0, 220.0 },
        { "Vowel 50 % is I", { { "vowel", 50.0f }, { "breath", 0.0f } }, 220.0, 770.0 },
        { "Size +12 doubles the formants",
          { { "vowel", 50.0f }, { "breath", 0.0f }, { "size", 12.0f } },
          550.0,
          220.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto y = renderShapingVoice ("osc.formant", c.params, 45, 0);
        ASSERT_EQ (y.size(), (size_t) shapingLength);
        const std::vector<float> settled (y.begin() + 4800, y.end());
        EXPECT_GT (::brimvale::test::toDb (::brimvale::test::toneAmplitude (settled, c.strongHz, shapingRate))
                       - ::brimvale::test::toDb (::brimvale::test::toneAmplitude (settled, c.weakHz, shapingRate)),
                   10.0);
    }

    // The output tanh keeps even a full-noise, full-pulse voice within Volume (0.7).
    const auto hot = renderShapingVoice ("osc.formant", { { "breath", 100.0f }, { "shape", 100.0f } }, 45, 0);
    for (float v : hot)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LE (::brimvale::test::peakOf (hot), 0.7f);
}

//==============================================================================
TEST (DualVcoShaping, FeetPitchInputAndPulseWidthSetWhatSounds)
{
    // Analog 0 keeps both VCOs on pitch; the pair never gates, so no envelope
    // is needed. A saw or pulse crosses zero upwards once a cycle.
    struct Case
    {
        const char* name;
        ShapingParams params;
        float pitchIn; // left channel of Pitch In, patched when not 0
        double hz;
    };
    const Case cases[] = {
        { "8' plays the key", { { "analog", 0.0f } }, 0.0f, shapingHz },
        { "VCO 1 16' is an octave down", { { "analog", 0.0f }, { "scale1", 1.0f } }, 0.0f, shapingHz / 2.0 },
        { "Pitch In +1 at Pitch Mod 12 is an octave up",
          { { "analog", 0.0f }, { "pitchMod", 12.0f } },
          1.0f,
          2.0 * shapingHz },
        { "VCO 2 alone at +7 st and 4'",
          { { "analog", 0.0f }, { "level1", 0.0f }, { "level2", 10.0f }, { "pitch2", 7.0f }, { "scale2", 2.0f } },
          0.0f,
          2.0 * shapingHz * std::pow (2.0, 7.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::brimvale::test::ModuleDriver vco ("osc.dualvco", shapingRate);
        for (const auto& [param, value] : c.params)
            vco.set (param, value);
        if (c.pitchIn != 0.0f)
        {
            vco.connect (0);
            vco.inputs[0].left = c.pitchIn;
        }
        vco->resetVoice (0);
        vco->noteOn (0, shapingNote, false);
        const auto y = vco.runVoice (0, shapingLength);
        EXPECT_NEAR (::brimvale::test::zeroCrossingFrequency (y, shapingRate), c.hz, 0.05 * c.hz / shapingHz);
    }

    // Pitch Mod does nothing while Pitch In is unpatched, whatever it reads.
    ::brimvale::test::ModuleDriver unpatched ("osc.dualvco", shapingRate);
    unpatched.set ("analog", 0.0f);
    unpatched.set ("pitchMod", 24.0f);
    unpatched.inputs[0].left = 1.0f;
    unpatched->resetVoice (0);
    unpatched->noteOn (0, shapingNote, false);
    const auto y = unpatched.runVoice (0, shapingLength);
    EXPECT_NEAR (::brimvale::test::zeroCrossingFrequency (y, shapingRate), shapingHz, 0.05);

    // VCO 1 Pulse: PW 0 is a square, PW 10 is high for 5 % of the cycle.
    for (const auto& [pw, duty] : std::vector<std::pair<float, double>> { { 0.0f, 0.5 }, { 10.0f, 0.05 } })
    {
        const auto pulse =
            renderShapingVoice ("osc.dualvco", { { "analog", 0.0f }, { "wave1", 2.0f }, { "pw1", pw } }, shapingNote);
        int high = 0;
        for (float v : pulse)
            high += v > 0.0f ? 1 : 0;
        EXPECT_NEAR ((double) high / (double) pulse.size(), duty, 0.01) << "PW " << pw;
    }
}

TEST (DualVcoShaping, AFreshNoteStartsAtThePhaseItsNoteCountGives)
{
    // VCO 1's start phase for the seed a: xorshift32 of a x 7919 + 1, top 24 bits.
    const auto xorshift = [] (std::uint32_t x) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const auto startPhase = [&] (std::uint32_t a) {
        std::uint32_t l = a * 7919u + 1u;
        if (l == 0)
            l = 0x9E3779B9u;
        return (double) (xorshift (l) >> 8) * 0x1p-24;
    };
    const auto triangle = [] (double p) { return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; };

    ::brimvale::test::ModuleDriver vco ("osc.dualvco", shapingRate);
    vco.set ("analog", 0.0f);
    vco.set ("wave1", 0.0f); // a triangle shows its phase directly
    const double inc = shapingHz / shapingRate;
    struct Note
    {
        int voice;
        bool sameNote;
        std::uint32_t seed; // voice + (fresh notes so far) x 2654435761
    };
    const Note notes[] = {
        { 0, false, 0u + 1u * 2654435761u },
        { 3, false, 3u + 2u * 2654435761u },
        { 3, true, 0 }, // a re-struck note keeps its phase and counts nothing
        { 5, false, 5u + 3u * 2654435761u },
    };
    double phase[8] = {};
    for (const auto& note : notes)
    {
        vco->noteOn (note.voice, shapingNote, note.sameNote);
        double& p = phase[note.voice];
        if (! note.sameNote)
            p = startPhase (note.seed);
        const auto y = vco.runVoice (note.voice, 16);
        for (size_t i = 0; i < y.size(); ++i)
        {
            EXPECT_NEAR (y[i], triangle (p), 1e-5) << "voice " << note.voice << " sample " << i;
            p += inc;
            if (p >= 1.0)
                p -= 1.0;
        }
    }
}

TEST (DualVcoShaping, RingModulationAndVelocity)
{
    // Ring Mod multiplies two squares a fifth apart: their difference tone
    // (about 110 Hz, below both) appears, the key's own fundamental does not.
    const auto ring = renderShapingVoice (
        "osc.dualvco",
        { { "analog", 0.0f }, { "level1", 0.0f }, { "level2", 10.0f }, { "wave2", 3.0f }, { "pitch2", 7.0f } });
    const double fifth = shapingHz * std::pow (2.0, 7.0 / 12.0);
    const auto spectrum = [&] (double hz) {
        return ::brimvale::test::toDb (::brimvale::test::toneAmplitude (ring, hz, shapingRate));
    };
    EXPECT_GT (spectrum (fifth - shapingHz), spectrum (shapingHz) + 20.0);

    // Velocity never changes the level: the pair has no VCA of its own.
    ::brimvale::test::ModuleDriver soft ("osc.dualvco", shapingRate), hard ("osc.dualvco", shapingRate);
    soft->noteOn (0, shapingNote, false);
    soft->setVelocity (0, 0.05f);
    hard->noteOn (0, shapingNote, false);
    hard->setVelocity (0, 1.0f);
    EXPECT_EQ (soft.runVoice (0, 2048), hard.runVoice (0, 2048));
}
