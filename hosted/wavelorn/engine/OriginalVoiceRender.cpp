/*
 * Computes one stereo sample of one voice per call of renderVoice, from the layer's parameters,
 * the voice's stored state and the modulation destinations. The breakpoint curves in `modelled`
 * turn control positions, mostly 0..127, into times, depths, gains and frequencies. Envelopes run
 * first, then the LFOs and matrix, and their results steer the oscillators, mixer, filters,
 * saturator, amplifier and pan in that order. The envelopes come before the matrix, so they read
 * the destinations of the previous sample. Filter and saturator memories live in EngineVoice per
 * channel, and channel 0 has to be processed before channel 1.
 */
#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/ModelledCurves.h"
#include "hosted/wavelorn/engine/VoiceRenderSupport.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{
using namespace voicerender;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Linear between breakpoints, but in the logarithm of the values.
template <int N>
float logBreakpoints (const float (&xs)[N], const float (&ys)[N], float x) noexcept
{
    // Every y must be above zero because its logarithm is taken. Halfway between 360 and 1174 the
    // result is their geometric mean, about 650, not the 767 a straight line would give.
    float logs[N];
    for (int i = 0; i < N; ++i)
        logs[i] = std::log (ys[i]);
    return std::exp (evaluateBreakpoints (xs, logs, x));
}

inline float sign (float x) noexcept { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// The state-variable response of a filter mode: low, high, band, notch.
inline int svfType (int mode) noexcept { return juce::jlimit (0, 3, mode); }

// Transposed direct form II with two state values per section. s[0] has to be updated before s[1],
// since it needs the value s[1] held after the previous sample.
inline float biquad (float x, const Engine::MixerEq& c, float* s) noexcept
{
    const float y = c.b0 * x + s[0];
    s[0] = c.b1 * x - c.a1 * y + s[1];
    s[1] = c.b2 * x - c.a2 * y;
    return y;
}
} // namespace

namespace modelled
{
// The last segment is 15 wide, not 16, because the controls end at 127. noiseLevel uses these
// positions too, so moving a point shifts three curves.
const float balanceX[9] = { 0, 16, 32, 48, 64, 80, 96, 112, 127 };
const float balance1[9] = { 1.0f, 0.989f, 0.944f, 0.861f, 0.75f, 0.61f, 0.442f, 0.234f, 0.0f };
const float balance2[9] = { 0.0f, 0.243f, 0.452f, 0.631f, 0.776f, 0.881f, 0.966f, 1.0f, 1.0f };

// The table holds base-2 logarithms of the time, so x = 4 interpolates to 0.6 and gives about 1.5,
// while x = 16 gives 2^5.2, about 37. Zero and below are pinned to 2^-2 = 0.25.
float filterEnvAttackMs (float x) noexcept
{
    static const float xs[12] = { 0, 8, 16, 24, 32, 40, 48, 64, 80, 105, 115, 127 };
    static const float ys[12] = { -2.0f, 3.2f, 5.2f, 6.1f, 7.3f, 7.8f, 8.5f, 9.5f, 10.5f, 12.04f, 12.81f, 14.05f };
    return std::exp2 (x <= 0.0f ? -2.0f : evaluateBreakpoints (xs, ys, x));
}

// The clamp matters because callers pass setting plus modulation, which can leave the 0..127 range
// of the table. Decay and release of both the amplifier and the filter envelope go through here.
float decayTimeMs (float x) noexcept
{
    return curves::interpolateCurve17 (curves::envelopeRateTable, juce::jlimit (0.0f, 127.0f, x), true);
}

float lfo3DepthSemitones (float x) noexcept
{
    static const float xs[6] = { 0, 64, 100, 108, 117, 127 };
    static const float ys[6] = { 0.0f, 1.14f, 2.8f, 3.46f, 5.2f, 8.0f };
    return x <= 0.0f ? 0.0f : evaluateBreakpoints (xs, ys, x);
}

// Linear below 24, linear in the octaves from there up.
float filterEnvPitchDepth (float z) noexcept
{
    // Both halves give 1.67 at 24, so the depth does not jump where the branch changes. Keep the
    // two end values equal when editing either table.
    static const float lowX[5] = { 0, 4, 8, 16, 24 };
    static const float lowY[5] = { 0.0f, 0.05f, 0.18f, 0.645f, 1.67f };
    static const float highX[6] = { 24, 32, 40, 48, 56, 63 };
    static const float highY[6] = { 1.67f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f };
    if (z < 24.0f)
        return evaluateBreakpoints (lowX, lowY, z);
    // From 32 to 56 the depth doubles every eight steps: z = 36 lies halfway between 2 and 3
    // octaves, so the result is 2^2.5, about 5.66 semitones. The table ends at 63, which is why
    // the caller caps z there.
    float octaves[6];
    for (int i = 0; i < 6; ++i)
        octaves[i] = std::log2 (highY[i]);
    return std::exp2 (evaluateBreakpoints (highX, octaves, z));
}

// An exact zero at the bottom is needed: renderVoice tests the result against zero to decide
// whether oscillator 2 has a modulation input at all. Halfway from 64 to 96 the depth is 6.
float fmDepth (float x) noexcept
{
    static const float xs[6] = { 0, 32, 64, 96, 124, 127 };
    static const float ys[6] = { 0.0f, 1.0f, 4.0f, 8.0f, 15.0f, 16.0f };
    return x <= 0.0f ? 0.0f : evaluateBreakpoints (xs, ys, x);
}

float ringDepth (float x) noexcept
{
    static const float xs[6] = { 0, 16, 32, 64, 96, 127 };
    static const float ys[6] = { 0.0f, 0.06f, 0.102f, 0.266f, 0.519f, 1.0f };
    return x <= 0.0f ? 0.0f : evaluateBreakpoints (xs, ys, x);
}

// A result of zero makes renderVoice skip the noise generator and its colour filter for that
// sample.
float noiseLevel (float x) noexcept
{
    static const float ys[9] = { 0.0f, 0.0385f, 0.0861f, 0.143f, 0.219f, 0.316f, 0.452f, 0.661f, 1.0f };
    return evaluateBreakpoints (balanceX, ys, x);
}

// This is gain added on top of 1, not the gain itself: at 127, with key scale and punch level both
// 1, the signal is multiplied by 5.77.
float punchCurve (float x) noexcept
{
    static const float xs[10] = { 0, 8, 16, 32, 48, 64, 80, 96, 112, 127 };
    static const float ys[10] = { 0.0f, 0.24f, 0.45f, 0.82f, 1.18f, 1.58f, 2.08f, 2.74f, 3.62f, 4.77f };
    return evaluateBreakpoints (xs, ys, x);
}

// These two serve both the oscillator balance and the filter balance of the split routing. At 64
// they give 0.75 and 0.776, so the middle is not a half-and-half mix.
float balanceCurve1 (float x) noexcept { return evaluateBreakpoints (balanceX, balance1, x); }
float balanceCurve2 (float x) noexcept { return evaluateBreakpoints (balanceX, balance2, x); }

// The LFO gain's two curves share their envelope points, the noise low-pass's
// its colour points.
const float lfoGainX[5] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
const float noiseLowPassX[5] = { 0, 16, 32, 48, 64 };

// The resting part of the LFO gain; lfoGainSwing is the part the LFO moves. At e = 0.5 the gain
// runs from 0.245 to 0.715 for an LFO between -1 and 1; at e = 1 the low side would be negative
// and the caller cuts it to zero.
float lfoGainRest (float e) noexcept
{
    static const float ys[5] = { 1.0f, 0.64f, 0.48f, 0.316f, 0.157f };
    return evaluateBreakpoints (lfoGainX, ys, e);
}

float lfoGainSwing (float e) noexcept
{
    static const float ys[5] = { 0.0f, 0.145f, 0.235f, 0.33f, 0.46f };
    return evaluateBreakpoints (lfoGainX, ys, e);
}

// The last point lies far above audio rates, so the low-pass opens fully as the colour nears 64:
// 56 already gives about 29 kHz. The caller limits the result to the sample rate.
float noiseLowPassHz (float c) noexcept
{
    static const float hz[5] = { 269.0f, 360.0f, 1174.0f, 4258.0f, 200000.0f };
    return logBreakpoints (noiseLowPassX, hz, c);
}

// Falls to 0 dB at 64, where noiseHighPassDb also starts at 0 dB, so the make-up gain has no step
// when the noise filter changes kind.
float noiseLowPassDb (float c) noexcept
{
    static const float db[5] = { 9.3f, 8.3f, 6.1f, 3.3f, 0.0f };
    return evaluateBreakpoints (noiseLowPassX, db, c);
}

float noiseHighPassHz (float c) noexcept
{
    static const float xs[5] = { 64, 80, 96, 112, 127 };
    static const float hz[5] = { 4.0f, 65.0f, 399.0f, 1396.0f, 3797.0f };
    return logBreakpoints (xs, hz, c);
}

float noiseHighPassDb (float c) noexcept
{
    static const float dx[4] = { 64, 96, 112, 127 };
    static const float db[4] = { 0.0f, 0.2f, 0.2f, -0.8f };
    return evaluateBreakpoints (dx, db, c);
}

// A multiplier on the ladder's stage frequency. updateFilterCoefficients fades it back to 1 at
// high resonance.
float ladderStageFactor (float cutoff) noexcept
{
    static const float c5x[8] = { 30, 60, 70, 80, 90, 100, 110, 120 };
    static const float c5y[8] = { 0.9f, 0.9f, 0.885f, 0.84f, 0.86f, 0.865f, 0.8f, 0.74f };
    return evaluateBreakpoints (c5x, c5y, cutoff);
}

float driveCutoffScale (float cutoff) noexcept
{
    static const float sx[3] = { 70, 85, 100 };
    static const float sy[3] = { 1.0f, 0.5f, 0.0f };
    return evaluateBreakpoints (sx, sy, cutoff);
}

// The amount of first-stage drive reached at resonance 112; driveTop is the amount at 127. Both
// depend on cutoff and are joined by straight lines in updateFilterCoefficients.
float driveOnset (float cutoff) noexcept
{
    static const float ox[3] = { 40, 70, 100 };
    static const float oy[3] = { 0.54f, 0.12f, 0.0f };
    return evaluateBreakpoints (ox, oy, cutoff);
}

float driveTop (float cutoff) noexcept
{
    static const float hx[4] = { 40, 70, 100, 120 };
    static const float hy[4] = { 1.15f, 0.95f, 0.48f, 0.3f };
    return evaluateBreakpoints (hx, hy, cutoff);
}

// The quantiser step doubles every 16 positions from 64 to 112. It never falls below 0.05, so the
// division by it in saturate cannot be by zero.
float bitReducerStep (float b) noexcept
{
    static const float xs[5] = { 64, 80, 96, 112, 127 };
    static const float ys[5] = { 0.05f, 0.1f, 0.2f, 0.4f, 0.92f };
    return b <= 64.0f ? 0.05f : evaluateBreakpoints (xs, ys, b);
}
} // namespace modelled

using namespace modelled;

// Handles types 8 to 14 and leaves the rest to NativeEngine. The hold and filter types advance
// state stored in the voice, so call this once per sample and channel, channel 0 first.
float OriginalEngine::saturate (int type, float x, int channel, float drive, float noteHz, double sr,
                                EngineVoice& voice) noexcept
{
    const float b = drive * 127.0f;
    // A less than proportional key follow: 0.46 at 65.41 Hz and about 0.67 an octave higher. The
    // floor of 8 Hz keeps the base of the power positive.
    const float follow = std::pow (std::max (noteHz, 8.0f) / 65.41f, 0.55f) * 0.46f;
    switch (type)
    {
        case 8:
        {
            // Rounds to the nearest multiple of the step. At b = 64 the step is about 0.0354, so
            // an input of 0.05 comes out as 0.0354.
            const float t = bitReducerStep (b) * 0.7071f;
            return t * std::nearbyint (x / t);
        }
        case 9:
        case 10:
        {
            // The hold rate falls as the drive rises: 6500 Hz at b = 80, about 16.8 kHz at 64.
            // Type 10 scales it with the note and never lets it drop below 366 Hz.
            double rate = std::exp2 ((80.0 - b) * 0.0858) * 6500.0;
            if (type == 10)
                rate = std::max (rate * noteHz / 261.63, 366.0);
            // Rates from half the sample rate up pass the input unchanged. Below that the phase
            // gains less than 0.5 per sample, so it wraps at most once.
            if (rate >= sr * 0.5)
                return x;
            // Only channel 0 moves the phase and decides whether to hold; channel 1 reuses that
            // decision, so both sides take new samples together.
            if (channel == 0)
            {
                voice.saturationPhase += rate / sr;
                // The test must come before the wrap, since reaching 1 is the signal to take a new
                // sample. At a rate of 12 kHz and 48 kHz output the phase gains 0.25, so a value
                // is held for four samples.
                voice.saturationHolding = voice.saturationPhase < 1.0;
                voice.saturationPhase -= std::floor (voice.saturationPhase);
            }
            if (! voice.saturationHolding)
                voice.saturationHold[channel] = x;
            return voice.saturationHold[channel];
        }
        case 11:
        case 12:
        {
            if (b <= 64.0f)
                return x;
            // Low-pass whose corner falls with drive: 5594 Hz at b = 80, but nearly 34 kHz just
            // above 64, where the limit of 0.45 times the sample rate takes over at common rates.
            float f = std::exp2 ((80.0f - b) * 0.162f) * 5594.0f;
            if (type == 12)
                f *= follow;
            const float k = onePoleCoefficient (juce::jlimit (5.0f, (float) (0.45 * sr), f), sr);
            return onePoleStep (voice.saturationFilter[channel], x, k);
        }
        case 13:
        case 14:
        {
            // High-pass, made by subtracting a one-pole low-pass from the input. The corner rises
            // with drive from 137 Hz at b = 80 and is held to at least 24 Hz.
            float f = std::exp2 ((b - 80.0f) * 0.159f) * 137.0f;
            if (type == 14)
                f *= follow;
            const float k = onePoleCoefficient (juce::jlimit (24.0f, (float) (0.45 * sr), f), sr);
            return x - onePoleStep (voice.saturationFilter[channel], x, k);
        }
        default: return NativeEngine::saturate (type, x, channel, drive, noteHz, sr, voice);
    }
}

// Slot 0 gets the coefficients of both state-variable stages and the ladder, slot 1 only one
// state-variable stage and its gain. Run it before filter1Sample or filter2Sample, which read the
// stored results.
void OriginalEngine::updateFilterCoefficients (EngineVoice& voice, int f, float cutoff, float reso,
                                               int mode) const noexcept
{
    auto& c = voice.filterCoefficients[f];
    // The comparison is with the cutoff last computed, not the last one passed in, so a slow sweep
    // adds up until it exceeds 0.01 steps and triggers an update.
    if (std::abs (cutoff - c.cutoff) <= 0.01f && reso == c.resonance)
        return;
    c.cutoff = cutoff;
    c.resonance = reso;
    const double sr = sampleRate;
    // Modulation can push the cutoff off its scale. Staying under half the sample rate keeps the
    // tangent used for such filters finite and positive.
    const double hz = juce::jlimit (5.0, 0.49 * sr, (double) curves::cutoffHz (cutoff));
    const double q = curves::resonanceScaleByCutoff (cutoff)
                     * curves::interpolateCurve17 (curves::resonanceQTable, reso, true) / 0.629;
    c.first = svfCoefficients (hz, std::max (q, 0.05), sr);
    c.resonanceGain = curves::resonanceGainByMode (mode, reso);
    // filter2Sample reads nothing beyond the first stage and the resonance gain, so the work below
    // is for filter 1 alone.
    if (f == 1)
        return;
    // The second stage has a fixed value of 0.7 in place of q, so resonance comes from the first
    // stage only when filter1Sample runs the two in a row.
    c.second = svfCoefficients (hz, 1.0 / 1.4285715, sr);

    const float c5 = ladderStageFactor (cutoff);
    // Between resonance 96 and 104 the stage factor fades to 1, so a resonating ladder sits on the
    // plain cutoff. With a factor of 0.84 and resonance 100 the result is 0.92.
    const float factor = c5 + (1.0f - c5) * juce::jlimit (0.0f, 1.0f, (reso - 96.0f) * 0.125f);
    const double stageHz = juce::jlimit (5.0, 0.49 * sr, (double) curves::cutoffHz (cutoff) * factor);
    // t / (1 + t) is the gain of a trapezoidal one-pole stage, as filter1Sample uses it for each
    // of the four.
    const float t = (float) std::tan (juce::MathConstants<double>::pi * stageHz / sr);
    c.G = t / (t + 1.0f);
    c.k = curves::gridLookup10x11 (curves::ladderFeedbackGrid, cutoff, reso);
    const float inDb = curves::gridLookup10x11 (curves::ladderInputCutGrid, cutoff, reso);
    const float outDb = curves::gridLookup10x11 (curves::ladderOutputGainGrid, cutoff, reso);
    const bool analogue = mode >= 4;
    const float boost = analogue ? curves::resonanceBoostDb (mode - 3, cutoff, reso) : 0.0f;
    c.inGain = curves::dbToGain (-inDb);
    // A four-stage ladder with feedback k passes low frequencies at 1 / (1 + k), so k + 1 restores
    // them. With k = 3 the loss is to a quarter and the factor is 4.
    c.outGain = curves::dbToGain (outDb + boost) * (c.k + 1.0f);

    const float o = driveOnset (cutoff);
    const float h = driveTop (cutoff);
    // No drive up to resonance 96, then a rise to o at 112 and on to h at 127. At cutoff 70, o is
    // 0.12 and h is 0.95, so resonance 104 gives 0.06 and 119.5 gives about 0.535.
    float m = 0.0f;
    if (reso > 112.0f)
        m = (h - o) * (reso - 112.0f) / 15.0f + o;
    else if (reso > 96.0f)
        m = (reso - 96.0f) * o * 0.0625f;
    // The cap is needed because driveTop exceeds 1 at low cutoffs, and the drive is used as a
    // crossfade weight. The scale takes it to zero at cutoff 100.
    c.drive = driveCutoffScale (cutoff) * std::min (m, 1.0f);
}

// Modes 4 and up run the four-stage ladder, lower ones the state-variable filter. State advances
// with each call, so each channel may be filtered only once per sample.
float OriginalEngine::filter1Sample (EngineVoice& voice, const LayerParams& p, int ch, float x, float cutoff,
                                     float reso) const noexcept
{
    const auto& c = voice.filterCoefficients[0];
    const int mode = p.filterMode[0];
    if (mode >= 4)
    {
        // Modes 4 to 7 tap the ladder after one to four stages. A higher mode would read past the
        // end of `outputs`.
        const int poles = mode - 3;
        float* s = voice.ladder[ch];
        const float G = c.G, H = 1.0f - G;
        const float in = x * c.inGain;
        // Each stage gives G * input + H * state, so this is the part of the fourth output that
        // comes from the stored states alone.
        const float estimate = G * G * G * H * s[0] + G * G * H * s[1] + G * H * s[2] + H * s[3];
        const float G4 = G * G * G * G;
        // Solves the feedback loop for this sample without a one-sample delay, as if it were
        // linear, and only then applies tanh to the ladder's input.
        float stage = std::tanh (in - (G4 * in + estimate) / (G4 * c.k + 1.0f) * c.k);
        float outputs[4];
        for (int i = 0; i < 4; ++i)
        {
            const float step = (stage - s[i]) * G;
            float y = s[i] + step;
            // The state moves by twice the step, which is the trapezoidal rule. It is stored
            // before the drive below, so the shaping reaches later stages and the tap but not this
            // stage's memory.
            s[i] = y + step;
            // Blends the first stage towards a tanh curve scaled so that 0.74 maps to itself.
            // Quieter values are raised, by about 3.5 times near zero at full drive.
            if (i == 0 && c.drive > 0.0f)
                y += (0.74f * std::tanh (y * 3.5f / 0.74f) / std::tanh (3.5f) - y) * c.drive;
            outputs[i] = y;
            stage = y;
        }
        const float y = outputs[poles - 1] * (poles == 1 ? 1.16f : 1.68f) * c.outGain;
        // Without the reset an infinity or NaN in the states would feed back for good. Only this
        // channel is cleared, and it is silent for one sample.
        if (! std::isfinite (y))
        {
            for (auto& v : voice.ladder[ch])
                v = 0.0f;
            return 0.0f;
        }
        return y;
    }
    float y = svfStep (voice.svf1[0], x, c.first, svfType (mode), ch);
    if (p.filterRouting == 1)
        y = svfStep (voice.svf1[1], y, c.second, svfType (mode), ch);
    y *= c.resonanceGain;
    // A low-pass without resonance fades to the dry signal between cutoff 120 and 127, so fully
    // open means unfiltered. At 123.5 it is half and half.
    if (mode == 0 && reso < 0.5f && cutoff > 120.0f)
        y += (x - y) * juce::jlimit (0.0f, 1.0f, (cutoff - 120.0f) / 7.0f);
    return y;
}

// Filter 2 has no ladder; svfType limits its mode to the four state-variable responses. Its
// low-pass fades to dry above cutoff 120 at any resonance.
float OriginalEngine::filter2Sample (EngineVoice& voice, const LayerParams& p, int ch, float x,
                                     float cutoff) const noexcept
{
    const auto& c = voice.filterCoefficients[1];
    const int mode = p.filterMode[1];
    float y = svfStep (voice.svf2, x, c.first, svfType (mode), ch) * c.resonanceGain;
    if (mode == 0)
        y += (x - y) * juce::jlimit (0.0f, 1.0f, (cutoff - 120.0f) / 7.0f);
    return y;
}

// Steps 1 to 15 depend on their order, as each uses values from earlier ones. The array d must
// have room for numModDestinations values, since that many are copied into the voice at the end.
void OriginalEngine::renderVoice (int v, const LayerParams& p, float& outLeft, float& outRight, float* d) noexcept
{
    auto& voice = voices[v];
    // Destinations kept from the previous sample, as this sample's are not ready until the matrix
    // has run. The envelopes below use them, so their modulation lags by one sample.
    const float* pd = voice.prevDest;
    const float n = (float) voice.note;
    const float u = voice.velocity;
    // The follower and external input modes are read from layer 0 whatever layer p belongs to.
    const auto& base = layerParams[0];
    brimvale::StereoFrame out[1];

    // 1. Glide.
    voice.pitch = p.glideOn ? n + (voice.pitch - n) * p.glideCoefficient : n;
    // Distance still to glide, in semitones. The step above shrinks it by the coefficient each
    // sample: 12 below the note with 0.999 becomes 11.988 below. It is zero with glide off.
    const float glideOffset = voice.pitch - n;

    // 2. The measured envelopes: times and rates through the calibrated curves.
    auto envCurve = [&] (int slot, float x, float (*f) (float)) {
        // Each curve needs a slot of its own, or two of them would overwrite each other's cached
        // input and output. Slot 7 is unused here because the filter sustain needs no curve.
        return cachedCurve (voice.envInput[slot], voice.envOutput[slot], x, f);
    };
    const auto& ae = p.envelope[1];
    const auto& fe = p.envelope[0];
    auto& amp = *module (ampEnvelope);
    // Destinations are fractions of the full range, so they are scaled by 127 before the setting
    // is added: 0.1 on an attack of 30 gives 42.7.
    amp.setValueClamped (envelopeIndices[0], envCurve (0, pd[37] * 127.0f + ae.attack, curves::attackTimeMs));
    amp.setValueClamped (envelopeIndices[1], envCurve (1, pd[38] * 127.0f + ae.decay, decayTimeMs));
    amp.setValueClamped (envelopeIndices[2], envCurve (2, pd[39] * 127.0f + ae.sustain, curves::sustainLevelGain));
    amp.setValueClamped (envelopeIndices[4],
                         envCurve (3, pd[40] * 127.0f + ae.slope, curves::sustainSlopeDbPerSecond));
    amp.setValueClamped (envelopeIndices[3], envCurve (4, pd[41] * 127.0f + ae.release, decayTimeMs));
    auto& fil = *module (filterEnvelope);
    fil.setValueClamped (envelopeIndices[0],
                         envCurve (5, juce::jlimit (0.0f, 127.0f, pd[32] * 127.0f + fe.attack), filterEnvAttackMs));
    fil.setValueClamped (envelopeIndices[1], envCurve (6, pd[33] * 127.0f + fe.decay, decayTimeMs));
    // The filter sustain is a plain 0..1 level, unlike the amplifier's, which goes through a gain
    // curve.
    fil.setValueClamped (envelopeIndices[2], juce::jlimit (0.0f, 1.0f, (pd[34] * 127.0f + fe.sustain) / 127.0f));
    fil.setValueClamped (envelopeIndices[4],
                         envCurve (8, pd[35] * 127.0f + fe.slope, curves::sustainSlopeDbPerSecond) * 0.054f);
    fil.setValueClamped (envelopeIndices[3], envCurve (9, pd[36] * 127.0f + fe.release, decayTimeMs));
    fil.setValueClamped (envelopeIndices[5], 1.0f);
    VoiceSignals s;
    s.ampEnv = envelopeOutput (amp, v, moduleIn);
    s.filterEnv = envelopeOutput (fil, v, moduleIn);
    s.env3 = envelopeOutput (*module (envelope3), v, moduleIn);
    s.env4 = envelopeOutput (*module (envelope4), v, moduleIn);
    // The follower replaces the envelope value after the envelope has run, so its state keeps
    // moving. Doing this before the matrix lets the matrix see the follower too.
    if (base.followerMode > 0)
        s.filterEnv = juce::jlimit (0.0f, 1.0f, followerValue);

    // 3, 4. LFOs and the matrix.
    runLfosAndMatrix (v, p, s, d);
    const float lfo1 = s.lfo[0], lfo2 = s.lfo[1], lfo3 = s.lfo[2];
    const float filterEnv = s.filterEnv;

    // 5. Pitch.
    const bool slave = p.osc3Mode == 1;
    const float lfo3Amount = juce::jlimit (0.0f, 1.0f, p.lfo3Amount + d[59]);
    // Targets 0, 1 and 2 send LFO 3 to the pitch of oscillator 1, both, or oscillator 2; targets
    // 3, 4 and 5 do the same for pulse width.
    const int target = p.lfo3Destination;
    const float lfo3Pitch = lfo3 * lfo3DepthSemitones (lfo3Amount * 127.0f);
    const float lfo3Pw = lfo3 * lfo3Amount * 0.5f;
    float bend = controllers.pitchBend;
    if (p.bendExponential)
        bend = signedSquare (bend);
    // The semitone offsets shared by oscillators 1 and 2 and by a free-running oscillator 3. A
    // negative bend is multiplied by bendDown, so a positive range lowers the pitch.
    const float common = d[3] * 96.0f + p.transpose + bend * (bend >= 0.0f ? p.bendUp : p.bendDown) + glideOffset
                         + voice.pitchScatter * 0.01f;
    // Modulation is added to the square root of the detune, and the sum is squared again, which
    // keeps small settings fine. A detune of 25 with 0.1 added gives (0.5 + 0.1)^2 = 0.36
    // semitones.
    const float det = [&] {
        const float x = juce::jlimit (0.0f, 1.0f, d[11] + std::sqrt (std::max (0.0f, p.fineDetune[1]) / 100.0f));
        return x * x;
    }();
    const float b13 = amount (d[13], p.filterEnvToOsc2Pitch);
    // An amount of 0.5 becomes 32 on the curve, thus 4 semitones at full envelope. Upward sweeps
    // can reach 64 semitones, downward ones stop at 46.5.
    const float feDepth = filterEnvPitchDepth (std::min (std::abs (b13) * 64.0f, 63.0f));
    const float filterEnvPitch = b13 >= 0.0f ? filterEnv * feDepth : filterEnv * -std::min (feDepth, 46.5f);
    // The oscillator already follows the note, so key follow adds only the deviation around note
    // 60: 1 adds nothing, while 0 takes 12 semitones off note 72 and leaves a fixed pitch.
    const float semis1 = curves::pitchModCents (amount (d[44], p.lfo1Amount[0])) * lfo1 * 0.01f
                         + (p.keyfollow[0] - 1.0f) * (n - 60.0f) + p.semitone[0] + common
                         + (target == 0 || target == 1 ? lfo3Pitch : 0.0f) + d[6] * 127.0f;
    // With oscillator 3 as slave, oscillator 2 goes up by half the detune and oscillator 3 is
    // later set a full detune below it, so the pair lies evenly around the pitch. It is at least
    // 0.02 semitones wide.
    const float semis2 = filterEnvPitch + (slave ? std::max (det, 0.02f) * 0.5f : det) + p.semitone[1]
                         + (p.keyfollow[1] - 1.0f) * (n - 60.0f) + common
                         + curves::pitchModCents (amount (d[45], p.lfo1Amount[1])) * lfo1 * 0.01f
                         + (target == 1 || target == 2 ? lfo3Pitch : 0.0f) + d[10] * 127.0f;
    const float ratio1 = cachedCurve (voice.pitchCache[0], voice.pitchRatio[0], semis1, semitoneRatio);
    const float ratio2 = cachedCurve (voice.pitchCache[1], voice.pitchRatio[1], semis2, semitoneRatio);

    // 6. Oscillators 1 and 2.
    const int mode1 = p.oscMode[0], mode2 = p.oscMode[1];
    const bool classic1 = isClassicMode (mode1), classic2 = isClassicMode (mode2);
    const float lfo2Shape = signedSquare (amount (d[52], p.lfo2Amount[0])) * lfo2 * 0.5f;
    const float lfo1Pw = signedSquare (amount (d[46], p.lfo1Amount[2])) * lfo1 * 0.5f;
    const float velPw = u * p.pulseWidthVelocity * 0.5f;
    auto shapeOf = [&] (int o, bool classic, float dest) {
        return classic ? juce::jlimit (0.0f, 1.0f, u * p.shapeVelocity[o] * 0.5f + p.shape[o] + lfo2Shape + dest)
                       : 0.0f;
    };
    // Maps width 0 to a duty of 0.5 and full width to 0. Short of full, the scaling by 0.9921875
    // keeps the duty at about 0.0039 or more, so a thin pulse remains until the very top.
    auto pulseOf = [&] (float pw) {
        const float w = pw >= 0.9999f ? 1.0f : juce::jlimit (0.0f, 1.0f, pw) * 0.9921875f;
        return 0.5f - w * 0.5f;
    };
    // Classic modes use the wave number as it is. For a resolved wavetable the position starts at
    // 2 and spans its frames; counting at least one frame keeps that span from going negative.
    auto waveOf = [&] (int o, bool classic, float indexDest, float shapeDest) {
        if (classic)
            return p.waveNumber[o];
        const float index = p.wavetableIndex[o] + indexDest + lfo2Shape + shapeDest;
        if (resolvedWavetable[o] >= 0)
        {
            const int count = std::max (1, resolvedFrames[o]);
            return 2.0f + shapedWaveIndex (index, p.interpolation[o], (float) (count - 1));
        }
        return waveIndexValue (true, p.waveNumber[o], p.wavetableWave[o], index, p.interpolation[o]);
    };
    const float shape1 = shapeOf (0, classic1, d[4]), shape2 = shapeOf (1, classic2, d[8]);
    const float pw1 = pulseOf (p.pulseWidth[0] + d[5] + velPw + lfo1Pw + (target == 3 || target == 4 ? lfo3Pw : 0.0f));
    const float pw2 = pulseOf (p.pulseWidth[1] + d[9] + velPw + lfo1Pw + (target == 4 || target == 5 ? lfo3Pw : 0.0f));
    const float wave1 = waveOf (0, classic1, d[7], d[4]);
    const float wave2 = waveOf (1, classic2, d[15], d[8]);
    // A spread of 0 to 1 runs the oscillator one to four times faster. The sync flag and the
    // inverse ratio passed along keep the original pitch as master.
    const float syncMul1 = classic1 ? 1.0f : p.formantSpread[0] * 3.0f + 1.0f;
    setOscillator (0, syncMul1 * ratio1, wave1, shape1, pw1, syncMul1 > 1.001f ? 1.0f : 0.0f, 1.0f / syncMul1);
    // The input frames are shared by the modules, so they are cleared before oscillator 1 runs;
    // otherwise a left-over value could reach it.
    for (auto& f : moduleIn)
        f = {};
    oscillator (0).processVoice (v, moduleIn, out);
    const auto osc1 = out[0];

    // 7. Frequency modulation from the voice's own modulator phase, which
    // runs whatever the depth.
    const float noteHz = 440.0f * std::exp2 ((voice.pitch - 69.0f) / 12.0f);
    voice.phase += (double) ratio1 * noteHz / sampleRate;
    voice.phase -= std::floor (voice.phase);
    // Taking the fraction of an infinity gives NaN, which would stay in the accumulator for good,
    // so the phase starts again from zero.
    if (! std::isfinite (voice.phase))
        voice.phase = 0.0;
    const float ph = (float) voice.phase;
    const float triangle = ph < 0.25f ? 4.0f * ph : ph < 0.75f ? 2.0f - 4.0f * ph : 4.0f * ph - 4.0f;
    float fmAmount = 0.0f;
    // Mode 1 has no frequency modulation. Destination 14 can therefore feed the envelope-to-FM
    // amount here and the sync amount in step 8 without both applying at once.
    if (mode2 != 1)
        fmAmount = juce::jlimit (
            0.0f, 1.0f,
            p.fmAmount + d[12] + u * p.velocityToFm * 0.5f + lfo2 * 0.67f * amount (d[53], p.lfo2Amount[1])
                + std::pow (std::max (filterEnv, 0.0f), 0.6f) * 1.45f * amount (d[14], p.filterEnvToFm));
    const float depth = fmDepth (fmAmount * 127.0f);
    const float m = depth > 0.0f ? fmModulator (p.fmMode, triangle, (osc1.left + osc1.right) * 0.4714f) : 0.0f;

    // 8. Oscillator 2; the sync sweep belongs to the Multi Saw model alone.
    const float syncAmount = mode2 == 1 ? juce::jlimit (0.0f, 4.5f,
                                                        signedSquare (amount (d[14], p.filterEnvToSync)) * filterEnv
                                                                * 4.5f
                                                            + p.syncFrequency * 4.5f)
                                        : 0.0f;
    const float syncMul2 = classic2 ? 1.0f : p.formantSpread[1] * 3.0f + 1.0f;
    // The sync amount is in octaves. At 1, with no formant spread, U is twice ratio2 and the
    // master ratio passed on is 0.5.
    const float U = ratio2 * std::exp2 (syncAmount) * syncMul2;
    // Sync is on when asked for, with oscillator 1 as master, or when U rises above the
    // oscillator's own pitch, which is then the master.
    const bool sync2 = p.osc2Sync || U > ratio2 * 1.001f;
    const float master = p.osc2Sync ? ratio1 : ratio2;
    setOscillator (1, U, wave2, shape2, pw2, sync2 ? 1.0f : 0.0f, master / U);
    auto& o2 = oscillator (1);
    o2.inputConnected[0] = depth > 0.0f;
    moduleIn[0] = { m * depth, 0.0f };
    o2.processVoice (v, moduleIn, out);
    // Cleared at once, so the FM signal does not also reach oscillator 3, the sub oscillator and
    // the noise, which get the same input frames.
    moduleIn[0] = {};
    const auto osc2 = out[0];

    // 9. Oscillator 3.
    brimvale::StereoFrame osc3 {};
    // As a slave, oscillator 3 ignores its volume setting; the mixer gives it oscillator 2's
    // balance level.
    const float level3 = slave ? 0.68666667f : juce::jlimit (0.0f, 1.0f, p.osc3Volume + d[21]);
    if (p.osc3Mode > 0 && level3 > 0.0f)
    {
        auto& o3 = oscillator (2);
        const auto& x = oscIndices[2];
        if (slave)
        {
            o3.setValueClamped (x.fmRatio, ratio2 * std::exp2 ((d[22] * 127.0f - std::max (det, 0.02f)) / 12.0f));
            o3.setValueClamped (x.wave, classic2 ? p.waveNumber[1] : wave2);
            o3.setValueClamped (x.shape, shape2);
            o3.setValueClamped (x.pulseWidth, pw2);
        }
        else
            o3.setValueClamped (
                x.fmRatio, std::exp2 ((-p.fineDetune[2] / 100.0f + p.semitone[2] + common + d[22] * 127.0f) / 12.0f));
        o3.processVoice (v, moduleIn, out);
        osc3 = { level3 * out[0].left * 1.5f, level3 * out[0].right * 1.5f };
    }

    // 10. Sub oscillator.
    brimvale::StereoFrame sub {};
    // The volume is squared, and shape 1 gets a boost: 0.5 gives 0.25, or 0.985 for that shape.
    const float subLevel = [&] {
        const float x = juce::jlimit (0.0f, 1.0f, p.subVolume + d[17]);
        return x * x * (p.subShape == 1.0f ? 3.94f : 1.0f);
    }();
    if (subLevel > 0.0f)
    {
        auto& so = *module (subOsc);
        // Half of oscillator 1's ratio puts the sub an octave below it, with all of its pitch
        // modulation.
        so.setValueClamped (subOscIndices[0], ratio1 * 0.5f);
        so.processVoice (v, moduleIn, out);
        sub = { subLevel * out[0].left, subLevel * out[0].right };
    }

    // 11. Noise through the measured colour filter.
    brimvale::StereoFrame noiseOut {};
    const float nLevel = noiseLevel (juce::jlimit (0.0f, 1.0f, p.noiseVolume + d[19]) * 127.0f);
    if (nLevel > 0.0f)
    {
        module (noise)->processVoice (v, moduleIn, out);
        // Colour -1..1 maps to 0..127 with 64 as neutral; lower values choose the low-pass, 64 and
        // up the high-pass.
        const float c = juce::jlimit (0.0f, 127.0f, (d[23] * 2.0f + p.noiseColour) * 64.0f + 64.0f);
        // Written as a negated equality so that a NaN in the cache also counts as a change. The
        // exponentials and the tangent run only when the colour moves.
        if (! (c == voice.noiseColourCache))
        {
            voice.noiseColourCache = c;
            const double sr = sampleRate;
            if (c < 64.0f)
            {
                // Capped at the sample rate, the coefficient reaches 1 - e^(-2 pi), about 0.998,
                // which is almost no filtering.
                const double f = std::min ((double) noiseLowPassHz (c), sr);
                voice.noiseK[0] = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * f / sr));
                voice.noiseGain = curves::dbToGain (noiseLowPassDb (c));
                voice.noiseKind = 1;
            }
            else
            {
                const float t = (float) std::tan (juce::MathConstants<double>::pi * noiseHighPassHz (c) / sr);
                voice.noiseK[0] = t / (t + 1.0f);
                voice.noiseGain = curves::dbToGain (noiseHighPassDb (c));
                voice.noiseKind = 2;
            }
        }
        const float in[2] = { out[0].left, out[0].right };
        float coloured[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            if (voice.noiseKind == 1)
            {
                float& st = voice.noiseLowState[ch];
                st += voice.noiseK[0] * (in[ch] - st);
                coloured[ch] = st;
            }
            else
                coloured[ch] = in[ch] - onePoleStep (voice.noiseHighState[ch], in[ch], voice.noiseK[0]);
        }
        const float g = voice.noiseGain * nLevel * 0.79f;
        noiseOut = { coloured[0] * g, coloured[1] * g };
    }

    // 12. Mixer with the measured balance curves and the input equaliser.
    const float b = juce::jlimit (0.0f, 1.0f, p.oscBalance + d[16]) * 127.0f;
    const float level1 = balanceCurve1 (b) * 0.966f * p.multiSawLevel[0];
    float level2 = balanceCurve2 (b) * 0.966f * p.multiSawLevel[1];
    float osc3Level = 1.0f;
    // Oscillator 3 has to take level2 before it is raised by 1.03, or both would get the boost.
    if (slave)
    {
        osc3Level = level2;
        level2 *= 1.03f;
    }
    const float o1[2] = { osc1.left, osc1.right }, o2s[2] = { osc2.left, osc2.right };
    const float o3[2] = { osc3.left, osc3.right }, sb[2] = { sub.left, sub.right };
    const float inputs[2] = { inputLeft, inputRight };
    const float r = ringDepth (juce::jlimit (0.0f, 1.0f, p.ringVolume + d[20]) * 127.0f);
    const float x127 = juce::jlimit (0.0f, 127.0f, d[18] * 127.0f + p.oscVolumeRaw);
    // Below 64 the level control lowers the mix: 32 gives about 0.41. Above 64 the mix stays at 1
    // and the rest of the travel only drives the saturator.
    const float mixGain = x127 >= 64.0f ? 1.0f : std::pow (x127 / 64.0f, 1.3f);
    const float nz[2] = { noiseOut.left, noiseOut.right };
    float A[2], B[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        // A carries oscillator 1 and the sub, B oscillators 2 and 3. They stay apart because the
        // split routing filters them separately, so each needs its own equaliser state: 0 and 1
        // for A, 2 and 3 for B.
        float ga = -(o1[ch] * level1 + sb[ch] * 0.68f);
        float gb = -(o3[ch] * osc3Level + o2s[ch] * level2);
        for (int sec = 0; sec < 2; ++sec)
        {
            ga = biquad (ga, mixerEq[sec], voice.mixerEqState[ch][sec]);
            gb = biquad (gb, mixerEq[sec], voice.mixerEqState[2 + ch][sec]);
        }
        if (base.inputMode == 1)
            ga += inputs[ch];
        // The ring product uses the signals from before the equaliser. Like the noise, it joins B
        // without mixGain, so the oscillator level does not lower it.
        const float ring = (sb[ch] * 0.68f + o1[ch]) * o2s[ch] * r * 2.79f;
        A[ch] = mixGain * ga;
        B[ch] = mixGain * gb + ring + nz[ch];
    }
    const float gainAmount = amount (d[48], p.lfo1Amount[4]);
    if (gainAmount != 0.0f)
    {
        const float e = std::abs (gainAmount);
        // The sign of the amount turns the swing around, so a negative one makes the gain fall as
        // the LFO rises.
        const float g = std::max (0.0f, lfoGainRest (e) + lfoGainSwing (e) * lfo1 * sign (gainAmount));
        for (int ch = 0; ch < 2; ++ch)
        {
            A[ch] *= g;
            B[ch] *= g;
        }
    }
    const float punchX = juce::jlimit (0.0f, 1.0f, p.punch + d[24]) * 127.0f;
    if (punchX > 0.0f && voice.punchLevel > 0.0001f)
    {
        const float g = 1.0f + punchCurve (punchX) * voice.punchKeyScale * voice.punchLevel;
        for (int ch = 0; ch < 2; ++ch)
        {
            A[ch] *= g;
            B[ch] *= g;
        }
    }
    // The punch decays even while its amount is zero, so turning it up in mid-note does not bring
    // back the initial burst.
    voice.punchLevel *= voice.punchDecay;

    // 13. Filters, computed here per voice on the 0..127 scale.
    const float key = n + p.transpose - p.keyTrackBase;
    const float lfo2c1 = signedSquare (amount (d[54], p.lfo2Amount[2])) * lfo2 * 0.5f;
    const float lfo2c2 = signedSquare (amount (d[55], p.lfo2Amount[3])) * lfo2 * 0.5f;
    // A positive setting takes envelope away from soft notes, a negative one from hard notes. At 1
    // with velocity 0.25 the weight is 0.75, leaving a quarter of the amount; at -1 and full
    // velocity it is 0.775.
    auto velocityWeight = [u] (float s) {
        return s >= 0.0f ? std::pow (s, 1.5f) * (1.0f - u) : std::pow (-s, 1.5f) * u * 0.775f;
    };
    const float amount1 = (p.envAmount[0] + d[29]) * (1.0f - velocityWeight (p.velocityToEnvAmount[0]));
    const float amount2 = (p.envAmount[1] + d[30]) * (1.0f - velocityWeight (p.velocityToEnvAmount[1]));
    const float cutoff1Base = (p.cutoff[0] + d[25] + lfo2c1) * 127.0f;
    const float cutoff1 = curves::envAmountToCutoffSteps (amount1) * filterEnv * p.envPolarity[0] + cutoff1Base
                          + key * p.keyTrack[0] * 1.0716666f;
    // Linked, filter 2 starts from the main cutoff with its own LFO 2 amount.
    const float base2 = p.filter2FollowsCutoff ? (p.cutoff[0] + d[25] + lfo2c2) * 127.0f + p.linkOffset
                                               : (lfo2c2 + p.cutoff[1]) * 127.0f;
    // Destination 26 is added in both cases, so a linked filter 2 follows the main cutoff's
    // modulation and still has its own.
    const float cutoff2 = curves::envAmountToCutoffSteps (amount2) * filterEnv * p.envPolarity[1]
                          + key * p.keyTrack[1] * 1.0716666f + base2 + d[26] * 127.0f;
    const float lfoReso = signedSquare (amount (d[47], p.lfo1Amount[3])) * lfo1 * 0.5f;
    const float reso1 =
        juce::jlimit (0.0f, 1.0f, p.resonance[0] + d[27] + u * p.velocityToResonance[0] * 0.5f + lfoReso) * 127.0f;
    const float reso2 =
        juce::jlimit (0.0f, 1.0f, p.resonance[1] + d[28] + u * p.velocityToResonance[1] * 0.5f + lfoReso) * 127.0f;
    // Both updates must come before the routing switch, where the filters read these coefficients.
    updateFilterCoefficients (voice, 0, cutoff1, reso1, p.filterMode[0]);
    updateFilterCoefficients (voice, 1, cutoff2, reso2, p.filterMode[1]);

    const int curve = p.saturationCurve;
    // The ladder modes skip this stage entirely; they have tanh and drive inside the filter.
    const bool saturation = curve >= 1 && p.filterMode[0] < 4;
    // Unmodulated, the layer's own drive and make-up hold (they follow its
    // curve and level); a modulated level recomputes them, cached by curve
    // and level together so a curve change while a note sounds is heard.
    float saturationIn = p.saturationDrive, saturationOut = p.saturationMakeup;
    if (saturation && curve <= 6 && d[18] != 0.0f)
    {
        // The level is at most 127, so steps of 256 keep the curves from sharing a key: curve 2 at
        // level 100 gives 612.
        const float key = x127 + 256.0f * (float) curve;
        if (! (key == voice.saturationCache))
        {
            voice.saturationCache = key;
            voice.saturationIn = curves::driveFactorByType (curve, x127);
            voice.saturationOut =
                curves::driveLevelByType (curve, x127) * curves::saturationGainCompensationAt (curve, x127);
        }
        saturationIn = voice.saturationIn;
        saturationOut = voice.saturationOut;
    }
    auto saturateStage = [&] (float x, int ch) {
        if (! saturation)
            return x;
        if (curve == 7)
        {
            // Level 64 passes the signal unchanged and 127 gives -2|x|. Halfway, an input of 1
            // becomes 0 and -1 becomes -1.5, which is half-wave rectification.
            const float c = juce::jlimit (0.0f, 1.0f, (x127 - 64.0f) / 63.0f);
            const float y = ((1.0f - c) * x - std::abs (x) * c) * (c + 1.0f);
            auto& dc = voice.rectifierDc[ch];
            // Rectifying adds a constant offset, which this one-pole DC blocker removes. dc[0]
            // holds the last input and dc[1] the last output; a non-finite output is stored as
            // zero so it cannot circulate.
            const float z = y - dc[0] + 0.9993f * dc[1];
            dc[0] = y;
            dc[1] = std::isfinite (z) ? z : 0.0f;
            return dc[1];
        }
        if (curve >= 8)
            return saturate (curve, x, ch, x127 / 127.0f, noteHz, sampleRate, voice) * p.saturationMakeup;
        return curves::shapeSample (curve, x / 0.7071f * saturationIn) * saturationOut * 0.7071f;
    };

    const float bal = juce::jlimit (0.0f, 1.0f, p.filterBalance + d[31]) * 127.0f;
    float result[2];
    switch (p.filterRouting)
    {
        case 2:
        {
            // Parallel routing: the balance becomes an angle from 0 to 90 degrees. At 64 it is 45
            // degrees and both filters get 0.7071 * 0.7071 = 0.5. The halves are scaled separately
            // as they span 64 and 63 steps.
            const float angle =
                (bal >= 64.0f ? std::min ((bal - 64.0f) / 63.0f, 1.0f) * 0.5f + 0.5f : std::max (bal / 64.0f, 0.0f) * 0.5f)
                * pi * 0.5f;
            const float c = std::cos (angle) * 0.7071f, sn = std::sin (angle) * 0.7071f;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = A[ch] + B[ch];
                result[ch] = saturateStage (filter1Sample (voice, p, ch, x, cutoff1, reso1), ch) * c
                             + filter2Sample (voice, p, ch, x, cutoff2) * sn;
            }
            break;
        }
        case 3:
            // Split routing: filter 1 takes only the left of A and filter 2 only the right of B.
            // The two results are then separate sources, not left and right, until the pan stage
            // places them.
            result[0] = balanceCurve1 (bal)
                        * saturateStage (filter1Sample (voice, p, 0, A[0], cutoff1, reso1), 0) * 2.26f;
            result[1] = balanceCurve2 (bal) * filter2Sample (voice, p, 1, B[1], cutoff2)
                        * 2.26f;
            break;
        default:
        {
            // Serial routing: g = 0 runs filter 1 into filter 2, g = -1 leaves only filter 1, and
            // g = 1 feeds filter 2 the unfiltered mix. In either branch filter 2 runs once per
            // channel, so its state keeps moving.
            const float g = bal >= 64.0f ? std::min ((bal - 64.0f) / 63.0f, 1.0f) : std::max ((bal - 64.0f) / 64.0f, -1.0f);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = A[ch] + B[ch];
                const float s1 = saturateStage (filter1Sample (voice, p, ch, x, cutoff1, reso1), ch);
                if (g <= 0.0f)
                {
                    const float e = std::pow (-g, 1.4f);
                    result[ch] = s1 * e + filter2Sample (voice, p, ch, s1, cutoff2) * (1.0f - e);
                }
                else
                {
                    const float e = std::pow (g, 1.4f);
                    result[ch] = filter2Sample (voice, p, ch, (1.0f - e) * s1 + e * x, cutoff2);
                }
            }
            break;
        }
    }

    // 14. Amplifier: no punch or LFO gain here, the mixer had them.
    const float av = p.velocityToLevel;
    // At a sensitivity of 1 the gain equals the velocity, at -1 it is 1 minus the velocity, and at
    // 0 it is 1.
    const float velGain = av >= 0.0f ? 1.0f - (1.0f - u) * av : av * u + 1.0f;
    float volGain = 1.0f;
    if (d[1] != 0.0f)
    {
        // Only the change caused by modulation is applied, as a ratio to the gain at the
        // unmodulated volume. If that gain is zero the result is silence, which avoids dividing by
        // zero.
        const float below = curves::patchVolumeGain (p.patchVolumeRaw);
        volGain = below > 0.0f ? curves::patchVolumeGain (d[1] * 127.0f + p.patchVolumeRaw) / below : 0.0f;
    }
    const float gain = velGain * s.ampEnv * volGain * p.unisonLevel;

    // 15. Pan: linear, or the crossed pair of the split routing.
    const float pan = juce::jlimit (-1.0f, 1.0f,
                                    signedSquare (amount (d[56], p.lfo2Amount[4])) * lfo2 + d[2] * 2.0f + p.pan
                                        + u * p.velocityToPan);
    if (p.filterRouting == 3)
    {
        // At pan 0, p1 is -1 and p2 is 1, so filter 1 is fully left and filter 2 fully right, each
        // at 0.94 * 1.0638298 = 1. At 0.5 filter 1 sits in the middle and filter 2 stays right.
        const float p1 = juce::jlimit (-1.0f, 1.0f, 2.0f * pan - 1.0f), p2 = juce::jlimit (-1.0f, 1.0f, 2.0f * pan + 1.0f);
        const float gL1 = std::min ((1.0f - p1) * 0.47f, 0.94f), gR1 = std::min ((1.0f + p1) * 0.47f, 0.94f);
        const float gL2 = std::min ((1.0f - p2) * 0.47f, 0.94f), gR2 = std::min ((1.0f + p2) * 0.47f, 0.94f);
        outLeft = (result[1] * gL2 + gL1 * result[0]) * gain * 1.0638298f;
        outRight = (result[1] * gR2 + gR1 * result[0]) * gain * 1.0638298f;
    }
    else
    {
        // Both sides have gain 1 in the centre. The far side falls to 0 at full pan, while the
        // near side stops rising at 1.513.
        outLeft = gain * result[0] * std::min (1.0f - pan, 1.513f);
        outRight = gain * result[1] * std::min (1.0f + pan, 1.513f);
    }

    guardVoiceOutput (voice, outLeft, outRight);
    std::copy (d, d + numModDestinations, voice.prevDest);
}

} // namespace brvl_wavelorn
