/*
 * Runs a stereo block in place through two effect slots, a three-band EQ, a volume gain and a DC
 * blocker, adding a separate bypass signal at one of three points on the way.
 * `MasterSection::process` works out knobs and tempo, hands each active slot to `FxUnit::process`,
 * which switches on the effect type, and lets the EQ rebuild its coefficients only when a knob
 * moved. `prepare` must come first, because it sizes the delay lines. Effect types within a slot
 * share one LFO phase and one set of delay lines, while the reverb has its own. A non-finite
 * output sample makes the section clear itself.
 */
#include "hosted/stormhold/engine/MasterSection.h"

#include "hosted/stormhold/engine/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr float pi = 3.14159265358979f;

namespace fx
{
// Order matters: `FxUnit::process` tests ranges (`type <= flangerMinusMono`) and subtracts
// `classicTube` to index a table, so related types must stay adjacent and in this order.
constexpr int reverb = 1, reverbSmall = 2, flangerPlus = 3, flangerPlusMono = 4, flangerMinus = 5,
              flangerMinusMono = 6, chorus = 7, chorusMono = 8, chorusEnsemble = 9, phaser = 10, phaserMono = 11,
              delaySync = 12, delayShort = 13, dimension = 14, classicTube = 15, tubeTube = 16, brightTube = 17;
}

// Length in quarter-note beats: 1/4 gives 1 and 3/8 gives 1.5. Zero or negative parts are raised
// to 1, which keeps the division defined.
double syncedBeats (std::int32_t numerator, std::int32_t denominator) noexcept
{
    return (double) std::max (numerator, 1) * 4.0 / (double) std::max (denominator, 1);
}

// `slope` and `offset` set the drive as a power of two, and `makeupExponent` does the same for the
// output gain. A smaller `knee` bends more abruptly into the limit, and `bias` shifts the input so
// that the two polarities clip differently.
struct TubeShape
{
    float slope, offset, makeupExponent, knee, bias;
};

// Soft limiter, close to x for small inputs and approaching -1 or 1 for large ones. The exponent 4
// / knee sets how sharp the bend is.
float tubeLimit (float x, float knee) noexcept
{
    const float ax = std::abs (x);
    // Also keeps zero away from the logarithm below.
    if (ax < 1.0e-9f)
        return x;
    // Tests the size of the inner power through its logarithm before computing it, since an
    // overflow there would end as a division by infinity. With knee 0.05 and x = 2, ln 2 * 80 is
    // about 55, so the result is simply 1.
    if (std::log (ax) * 4.0f / knee > 30.0f)
        return x < 0.0f ? -1.0f : 1.0f;
    return x / std::pow (1.0f + std::pow (ax, 4.0f / knee), knee / 4.0f);
}
} // namespace

//==============================================================================
void DelayLine::resize (int length)
{
    ::brimvale::assignZeros (data, (size_t) std::max (length, 4));
    write = 0;
}

void DelayLine::clear() noexcept
{
    ::brimvale::zeroWritten (data);
    write = 0;
}

// A delay of 1 is the sample pushed last. With 8 samples, write = 2 and delay = 3.5, the position
// is -1.5, wraps to 6.5 and gives the midpoint of entries 6 and 7.
float DelayLine::read (float delay) const noexcept
{
    const int n = length();
    float pos = (float) write - delay;
    // Written as a negation so that NaN is caught along with delays of a full line or more.
    // Without it the loop below could run for a very long time on a huge delay.
    if (! (pos > -(float) n))
        pos = 0.0f;
    while (pos < 0.0f)
        pos += (float) n;
    // Adding n to a tiny negative position can round up to exactly n, so the index is held to the
    // last entry. The fraction is then 1, which lands on entry 0 as it should.
    const int i0 = std::min ((int) pos, n - 1);
    const int i1 = i0 + 1 < n ? i0 + 1 : 0;
    return data[(size_t) i0] + (data[(size_t) i1] - data[(size_t) i0]) * (pos - (float) i0);
}

void DelayLine::push (float x) noexcept
{
    data[(size_t) write] = x;
    write = write + 1 < length() ? write + 1 : 0;
}

//==============================================================================
void Reverb::prepare (float rate)
{
    sampleRate = rate;
    static const float leftBase[] = { 4.77f, 3.59f, 12.73f, 9.31f };
    static const float rightBase[] = { 5.11f, 3.23f, 13.41f, 8.87f };
    static const float lineSeconds[] = { 0.052494753f, 0.06557425f, 0.07264425f, 0.08360275f,
                                         0.093677506f, 0.10587326f, 0.119659744f, 0.13061826f };
    for (int c = 0; c < 2; ++c)
    {
        preDelay[(size_t) c].resize ((int) (0.03f * rate) + 12);
        for (int i = 0; i < 4; ++i)
        {
            const float base = (c == 0 ? leftBase : rightBase)[i] * 0.001f * rate;
            // `setParameters` scales these base lengths by at most 1.5, so three times the base
            // leaves ample room.
            diffusers[(size_t) c][(size_t) i].resize ((int) (3.0f * base) + 12);
        }
    }
    // The seconds are about 1% above the longest delay `setParameters` asks for. For the first
    // line that is 1.75 * 0.0297 = 0.05198 s against 0.05249 s here, with the rest left for the
    // modulation.
    for (int i = 0; i < 8; ++i)
        lines[(size_t) i].resize ((int) (rate * lineSeconds[i]) + 20);
    // Zero means no length chosen yet, so the next `setParameters` jumps to its target instead of
    // gliding up from nothing. `clear` leaves these lengths alone.
    currentLength.fill (0.0f);
    clear();
}

void Reverb::clear() noexcept
{
    for (auto& line : preDelay)
        line.clear();
    for (auto& channel : diffusers)
        for (auto& line : channel)
            line.clear();
    for (auto& line : lines)
        line.clear();
    lfoPhase.fill (0.0);
    for (auto& state : bandState)
        state.fill (0.0f);
}

// Turns the knobs into decay gains, line lengths and levels. It depends on the sizes made by
// `prepare` and must run before `process`. `s` scales the room and its decay, `d` mainly the
// diffusion and early level, and `c` the low and high decay relative to the middle.
void Reverb::setParameters (bool small, float s, float d, float c) noexcept
{
    static const float sizeXs[] = { 0.0f, 0.2f, 0.5f, 0.8f, 0.9f, 1.0f };
    static const float bigTimes[] = { 0.03f, 0.11f, 2.1f, 10.0f, 11.0f, 11.5f };
    static const float smallTimes[] = { 0.02f, 0.06f, 0.25f, 0.8f, 1.0f, 1.2f };
    static const float gainXs[] = { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f };
    static const float gainYs[] = { 1.0f, 0.9f, 0.72f, 0.52f, 0.49f };
    static const float lineFactors[] = { 0.0297f, 0.0371f, 0.0411f, 0.0473f, 0.053f, 0.0599f, 0.0677f, 0.0739f };
    static const float leftBase[] = { 0.00477f, 0.00359f, 0.01273f, 0.00931f };
    static const float rightBase[] = { 0.00511f, 0.00323f, 0.01341f, 0.00887f };

    const float T = logInterpolate (sizeXs, small ? smallTimes : bigTimes, s);
    const float Tm = T * (0.25f * d + 0.9f) * 1.081f;
    const float z = small ? 0.5f * s + 0.25f : 1.3f * s + 0.45f;
    preDelaySamples = small ? 1.0f : 0.02f * sampleRate;
    const float L = small ? 2.058f : std::max (1.0f - 1.209f * (s - 0.5f), 0.3f);
    const float lowTime = std::max ((0.517f * c + 0.456f) * Tm * L, 0.02f);
    const float midTime = std::max (Tm, 0.02f);
    const float highTime = std::max ((0.386f * c + 0.386f + 0.323f * c * c) * Tm, 0.02f);
    for (int i = 0; i < 8; ++i)
    {
        // `process` stretches the length by up to 0.45%, so the limit is divided by 1.0045 and a
        // few samples are held back to keep the modulated read inside the line.
        const float longest = (float) lines[(size_t) i].length() / 1.0045f - 3.0f;
        targetLength[(size_t) i] = std::min (z * lineFactors[i] * sampleRate, longest);
        const float seconds = targetLength[(size_t) i] / sampleRate;
        // Gain for one pass such that the signal has dropped 60 dB after `lowTime`. A pass of 0.05
        // s with a time of 2 s gives 10^-0.075, about 0.84, and 40 such passes make up the 60 dB.
        // Scaling by each line's own length makes long and short lines decay at the same rate.
        lowGain[(size_t) i] = std::pow (10.0f, -3.0f * seconds / lowTime);
        midGain[(size_t) i] = std::pow (10.0f, -3.0f * seconds / midTime);
        highGain[(size_t) i] = std::pow (10.0f, -3.0f * seconds / highTime);
        if (currentLength[(size_t) i] <= 0.0f)
            currentLength[(size_t) i] = targetLength[(size_t) i];
    }
    // The second factor is capped at 0.8, which keeps the feedback inside each all-pass below 1 so
    // that it dies away.
    diffusion = std::min (2.2f * s + 0.35f, 1.0f) * std::clamp (0.3f * d + 0.45f, 0.0f, 0.8f);
    earlyGain = (0.7f * d + 0.3f) * (small ? 0.35f : 0.25f) * 0.546f;
    outputGain = linearInterpolate (gainXs, gainYs, s) * 0.921f * (small ? 0.7f : 1.0f);
    const float e = small ? std::min (2.0f * s + 0.15f, 0.6f * s + 0.6f) : std::min (2.5f * s + 0.25f, 0.7f * s + 0.8f);
    for (int i = 0; i < 4; ++i)
    {
        // At least one sample, because `process` reads a diffuser before pushing to it and the
        // newest stored sample is at distance 1.
        diffuserLength[0][(size_t) i] = std::clamp (leftBase[i] * e * sampleRate, 1.0f, (float) diffusers[0][(size_t) i].length() - 2.0f);
        diffuserLength[1][(size_t) i] = std::clamp (rightBase[i] * e * sampleRate, 1.0f, (float) diffusers[1][(size_t) i].length() - 2.0f);
    }
    // One-pole coefficients from corners in radians per second: 1130.97 / 2 pi is 180 Hz, and the
    // upper one comes to about 2045 Hz.
    crossLow = 1.0f - std::exp (-1130.9734f / sampleRate);
    crossHigh = 1.0f - std::exp (-1.136f * 11309.733f / sampleRate);
}

// One sample per call. Each input goes through its pre-delay and four all-pass diffusers, then
// into eight modulated lines that feed back into each other. All eight are read before any is
// written, since the mixing needs their sum.
void Reverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    static const double rates[] = { 0.31, 0.43, 0.57, 0.67, 0.79, 0.89, 1.03, 1.13 };
    static const float signs[] = { 1, 1, -1, 1, 1, -1, -1, -1 };
    // Lengths follow their targets with a 50 ms time constant, so a knob change bends the pitch
    // briefly instead of jumping the read position.
    const float glideCoeff = 1.0f - std::exp (-1.0f / (0.05f * sampleRate));

    float diffused[2];
    const float inputs[2] = { inL, inR };
    for (int c = 0; c < 2; ++c)
    {
        auto& pre = preDelay[(size_t) c];
        pre.push (inputs[c]);
        // The push has already happened, so the current sample is at distance 1 and the extra 1
        // makes a pre-delay of 0 mean no delay.
        float x = pre.read (preDelaySamples + 1.0f);
        for (int i = 0; i < 4; ++i)
        {
            auto& line = diffusers[(size_t) c][(size_t) i];
            const float r = line.read (diffuserLength[(size_t) c][(size_t) i]);
            // Schroeder all-pass: the same coefficient feeds back here and forward with opposite
            // sign below, so it smears the signal in time while leaving the level of each
            // frequency unchanged.
            const float w = x + diffusion * r;
            line.push (w);
            x = r - diffusion * w;
        }
        diffused[c] = x;
    }

    float o[8];
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        currentLength[(size_t) i] += (targetLength[(size_t) i] - currentLength[(size_t) i]) * glideCoeff;
        lfoPhase[(size_t) i] += rates[i] / sampleRate;
        lfoPhase[(size_t) i] -= std::floor (lfoPhase[(size_t) i]);
        // Each line has its own slow rate, so their lengths drift independently by up to 0.45%.
        const float modulation = 1.0f + 0.0045f * (float) std::sin (twoPi * lfoPhase[(size_t) i]);
        o[i] = lines[(size_t) i].read (currentLength[(size_t) i] * modulation);
        sum += o[i];
    }
    // Twice the average of the eight outputs, not the average. Subtracting 2/8 of the sum from
    // each is a reflection that keeps the total energy, so the decay comes from the band gains
    // alone. Another divisor would change the decay or make the loop grow.
    const float mean = sum / 4.0f;
    for (int i = 0; i < 8; ++i)
    {
        const float x = o[i] - mean;
        auto& state = bandState[(size_t) i];
        state[0] += (x - state[0]) * crossLow;
        state[1] += (x - state[1]) * crossHigh;
        // The three bands add up to x exactly, so equal gains would pass it unchanged apart from
        // level.
        const float low = state[0], mid = state[1] - state[0], high = x - state[1];
        // Even lines take the left input and odd lines the right.
        lines[(size_t) i].push (low * lowGain[(size_t) i] + mid * midGain[(size_t) i] + high * highGain[(size_t) i]
                                + signs[i] * 0.5f * diffused[i % 2]);
    }
    const float E = (diffused[0] + diffused[1]) * earlyGain * 0.5f;
    // The sign patterns of the two sums are orthogonal, which keeps the left and right tails
    // different from each other. The early part is the same on both sides.
    outL = (o[0] - o[1] + o[2] - o[3] + o[4] - o[5] + o[6] - o[7] + E) * outputGain;
    outR = (o[0] + o[1] - o[2] - o[3] + o[4] + o[5] - o[6] - o[7] + E) * outputGain;
}

//==============================================================================
void FxUnit::prepare (float rate)
{
    sampleRate = rate;
    // The longest chorus setting asks for 25 + 2 + 8 = 35 ms, well within these 60 ms.
    for (auto& line : shortLines)
        line.resize ((int) (rate * 0.06f) + 4);
    // Bounds the echo time: anything longer is shortened to fit when the delay runs.
    for (auto& line : longLines)
        line.resize ((int) (rate * 2.1f) + 4);
    reverb.prepare (rate);
    clear();
}

void FxUnit::clear() noexcept
{
    lfoPhase = 0.0;
    for (auto& line : shortLines)
        line.clear();
    for (auto& line : longLines)
        line.clear();
    damping.fill (0.0f);
    for (auto& stages : allpass)
        stages.fill (0.0f);
    previousOutput.fill (0.0f);
    dcState.fill (0.0f);
    reverb.clear();
}

// Processes in place, so each branch has to keep the input sample until its dry part has been
// mixed.
void FxUnit::process (int type, float* left, float* right, int n, const float* k, const std::array<std::int32_t, 4>& sync,
                      double bpm) noexcept
{
    // Equal-power mix: the squares of the two gains add to 1. A knob at 0.5 gives about 0.707 for
    // both.
    const float wetGain = std::sin (k[0] * pi / 2.0f);
    const float dryGain = std::cos (k[0] * pi / 2.0f);
    float* channels[2] = { left, right };
    const float sr = sampleRate;

    switch (type)
    {
        case fx::reverb: case fx::reverbSmall:
        {
            // Once per block, as it takes many powers. The line lengths still move per sample
            // inside `Reverb::process`.
            reverb.setParameters (type == fx::reverbSmall, k[1], k[2], k[3]);
            for (int i = 0; i < n; ++i)
            {
                float wl, wr;
                reverb.process (left[i], right[i], wl, wr);
                left[i] = wl * wetGain + left[i] * dryGain;
                right[i] = wr * wetGain + right[i] * dryGain;
            }
            break;
        }

        case fx::flangerPlus: case fx::flangerPlusMono: case fx::flangerMinus: case fx::flangerMinusMono:
        case fx::chorus: case fx::chorusMono: case fx::chorusEnsemble:
        {
            const bool flanger = type <= fx::flangerMinusMono;
            const bool mono = type == fx::flangerPlusMono || type == fx::flangerMinusMono || type == fx::chorusMono;
            // 0.05 Hz to 12.8 Hz, doubling for each eighth of the knob; the middle gives 0.8 Hz.
            const double rate = 0.05 * std::exp2 (8.0 * k[1]);
            // The Plus types feed back with positive sign and the Minus types with negative. The
            // size stays at or below 0.95, so the loop decays.
            const float feedback = ! flanger ? 0.0f : (type <= fx::flangerPlusMono ? 0.95f : -0.95f) * k[3];
            const float wetScale = flanger ? 0.5f * 1.5f : 0.5f * 1.2f;
            for (int i = 0; i < n; ++i)
            {
                lfoPhase += rate / sr;
                lfoPhase -= std::floor (lfoPhase);
                for (int c = 0; c < 2; ++c)
                {
                    // The right channel runs half a cycle away from the left, unless the type is a
                    // mono one, where both delays move together.
                    const double p = lfoPhase + (mono ? 0.0 : 0.5 * c);
                    double lfo = std::sin (twoPi * p);
                    if (type == fx::chorusEnsemble)
                        lfo = (lfo + std::sin (twoPi * (1.37 * p + 0.25))) / 2.0;
                    const float unipolar = (float) lfo * 0.5f + 0.5f;
                    // The flanger sweeps from 0.3 ms up to 6.3 ms. The chorus starts at 2 to 27 ms
                    // and sweeps up to 8 ms further.
                    const float ms = flanger ? 0.3f + unipolar * 6.0f * k[2] : (25.0f * k[3] + 2.0f) + unipolar * 8.0f * k[2];
                    const float delay = std::max (ms * 0.001f * sr, 1.0f);
                    auto& line = shortLines[(size_t) c];
                    const float in = channels[c][i];
                    const float delayed = line.read (std::min (delay + 1.0f, (float) line.length() - 2.0f));
                    line.push (in + delayed * feedback);
                    const float wet = (in + delayed) * wetScale;
                    channels[c][i] = wet * wetGain + in * dryGain;
                }
            }
            break;
        }

        case fx::phaser: case fx::phaserMono:
        {
            const double rate = 0.05 * std::exp2 (8.0 * k[1]);
            for (int i = 0; i < n; ++i)
            {
                lfoPhase += rate / sr;
                lfoPhase -= std::floor (lfoPhase);
                for (int c = 0; c < 2; ++c)
                {
                    const double p = lfoPhase + (type == fx::phaserMono ? 0.0 : 0.25 * c);
                    const float unipolar = (float) std::sin (twoPi * p) * 0.5f + 0.5f;
                    // Sweeps upwards from 200 Hz by up to four octaves, to 3200 Hz.
                    const float f = 200.0f * std::exp2 (4.0f * k[2] * unipolar);
                    // Held below half the sample rate, where the tangent would shoot up and change
                    // sign.
                    const float t = std::tan (pi * std::min (f, 0.45f * sr) / sr);
                    const float a = (t - 1.0f) / (t + 1.0f);
                    const float in = channels[c][i];
                    float x = in + 0.9f * k[3] * previousOutput[(size_t) c];
                    // Six first-order all-pass stages, each turning the phase by 90 degrees at f.
                    // Mixed with the input, the shifted signal cancels at some frequencies, and
                    // those notches move with the LFO.
                    for (auto& s : allpass[(size_t) c])
                    {
                        const float y = a * x + s;
                        s = x - a * y;
                        x = y;
                    }
                    previousOutput[(size_t) c] = x;
                    channels[c][i] = (in + x) * 0.63f * wetGain + in * dryGain;
                }
            }
            break;
        }

        case fx::delaySync: case fx::delayShort:
        {
            float seconds[2];
            float feedback = 0.0f;
            if (type == fx::delaySync)
            {
                // Squaring gives more knob travel to short times: 0.5 gives 0.126 s and 1 gives
                // 0.501 s. Feedback stays 0 in this branch, so each side has a single echo.
                seconds[0] = k[2] * k[2] * 0.5f + 0.001f;
                seconds[1] = k[3] * k[3] * 0.5f + 0.001f;
            }
            else
            {
                // The comparison is false for zero, negative and NaN tempos alike, so all of them
                // become 120. At 120, a setting of 1/4 is one beat, or 0.5 s.
                const double tempo = bpm > 0.0 ? bpm : 120.0;
                seconds[0] = (float) (syncedBeats (sync[0], sync[1]) * 60.0 / tempo);
                seconds[1] = (float) (syncedBeats (sync[2], sync[3]) * 60.0 / tempo);
                feedback = 0.95f * k[2];
            }
            // One-pole low-pass coefficient. The corner falls by 10.6 octaves over the knob, so
            // turning it up darkens the echoes.
            const float coeff = 1.0f - std::exp (-std::exp2 (-10.6f * k[1]) * 138230.08f / sr);
            for (int c = 0; c < 2; ++c)
            {
                auto& line = longLines[(size_t) c];
                const float delay = std::clamp (seconds[c] * sr, 1.0f, (float) line.length() - 4.0f);
                float& m = damping[(size_t) c];
                for (int i = 0; i < n; ++i)
                {
                    const float in = channels[c][i];
                    // The filtered value is both heard and fed back, so each repeat is duller than
                    // the one before.
                    m += (line.read (delay) - m) * coeff;
                    line.push (in + m * feedback);
                    channels[c][i] = m * wetGain + in * dryGain;
                }
            }
            break;
        }

        case fx::dimension:
        {
            const float primaryBase = 12.0f * k[1] + 8.0f;
            const float crossDelay = std::max ((18.0f * k[1] + 15.0f) * 0.001f * sr, 1.0f);
            for (int i = 0; i < n; ++i)
            {
                lfoPhase += 0.15 / sr;
                lfoPhase -= std::floor (lfoPhase);
                float out[2];
                for (int c = 0; c < 2; ++c)
                {
                    const float lfo = (float) std::sin (twoPi * (lfoPhase + 0.5 * c));
                    const float primaryDelay = std::max ((lfo * 0.5f + primaryBase) * 0.001f * sr, 1.0f);
                    const float primary = shortLines[(size_t) c].read (primaryDelay);
                    const float cross = shortLines[(size_t) (1 - c)].read (crossDelay);
                    // Each side gets its own short delay minus half of the other side's longer
                    // one, which widens the image. With k[1] at 0.5 these are about 14 ms and 24
                    // ms.
                    out[c] = (primary - cross * 0.5f) * 0.6f + channels[c][i];
                }
                // Pushed in a second loop so that both sides read the lines in the same state.
                // Pushing in the first loop would make the right side see the left line one sample
                // further on.
                for (int c = 0; c < 2; ++c)
                {
                    const float in = channels[c][i];
                    shortLines[(size_t) c].push (in);
                    channels[c][i] = out[c] * wetGain + in * dryGain;
                }
            }
            break;
        }

        case fx::classicTube: case fx::tubeTube: case fx::brightTube:
        {
            static const TubeShape shapes[] = { { 4.148f, 1.77f, -2.111f, 0.609f, 0.179f },
                                                { 3.34f, 2.374f, -2.313f, 0.889f, 0.382f },
                                                { 3.463f, 2.511f, -2.595f, 0.05f, 0.0f } };
            const auto& shape = shapes[type - fx::classicTube];
            const float drive = std::exp2 (k[1] * shape.slope + shape.offset) * 0.2242f;
            const float makeup = std::exp2 (shape.makeupExponent) / 0.2242f;
            // The limiter's output for silence. Subtracting it makes a zero input give zero even
            // when the shape has a bias.
            const float biasOut = tubeLimit (shape.bias, shape.knee);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float in = channels[c][i];
                    const float v = (tubeLimit (in * drive + shape.bias, shape.knee) - biasOut) * makeup;
                    // Uneven clipping adds an offset that varies with the signal, so a slow
                    // average is tracked and removed. It settles over about 2000 samples.
                    dcState[(size_t) c] += (v - dcState[(size_t) c]) * 0.0005f;
                    channels[c][i] = (v - dcState[(size_t) c]) * wetGain + in * dryGain;
                }
            break;
        }

        // An unknown type leaves the block untouched.
        default: break;
    }
}

//==============================================================================
float eqKnobDb (float knob) noexcept
{
    // Centres the knob on 0. The two halves have their own curves, both starting at 0 dB: 0.75
    // gives +9 dB and 0.25 gives -15 dB.
    const float a = 2.0f * clampUnit (knob) - 1.0f;
    return a >= 0.0f ? 12.0f * (2.0f * a - a * a) : 25.0f * a - 10.0f * a * a;
}

void MasterEq::prepare (float rate)
{
    sampleRate = rate;
    // Knob values lie in 0..1, so -1 matches none and the next `update` must rebuild the
    // coefficients, which depend on the sample rate. `clear` on its own resets just the filter
    // memory.
    madeFrom.fill (-1.0f);
    clear();
}

void MasterEq::clear() noexcept
{
    for (auto& c : channels)
        c = Channel();
}

void MasterEq::update (float low, float peak, float peakFrequency, float high) noexcept
{
    const std::array<float, 4> now { low, peak, peakFrequency, high };
    if (now == madeFrom)
        return;
    madeFrom = now;
    const float sr = sampleRate;
    {
        const float G = std::pow (10.0f, eqKnobDb (low) / 20.0f);
        // Low shelf with gain G at 0 Hz and 1 at the top. Moving the pole by the root of G keeps
        // the slope centred on 400 Hz: at +12 dB the pole is near 200 Hz and the zero near 800 Hz.
        const float corner = std::min (0.45f * sr, 400.0f / std::sqrt (std::max (G, 0.0001f)));
        const float t = std::tan (pi * corner / sr);
        lowB0 = (t * G + 1.0f) / (t + 1.0f);
        lowB1 = (t * G - 1.0f) / (t + 1.0f);
        lowA1 = (t - 1.0f) / (t + 1.0f);
    }
    {
        // 150 Hz to about 7 kHz on a logarithmic scale, with the middle near 1025 Hz.
        const float f = 150.0f * std::pow (46.7f, clampUnit (peakFrequency));
        // Cuts reach nine tenths of the curve, so the deepest is -31.5 dB.
        const float m = peak < 0.5f ? 0.9f : 1.0f;
        // The divisor is 40 because the peak's gain is A squared.
        const float A = std::pow (10.0f, eqKnobDb (peak) * m / 40.0f);
        const float w = 2.0f * pi * f / sr;
        const float alpha = std::sin (w) / 2.6f;
        const float norm = 1.0f + alpha / A;
        peakB0 = (1.0f + alpha * A) / norm;
        peakB1 = peakA1 = -2.0f * std::cos (w) / norm;
        peakB2 = (1.0f - alpha * A) / norm;
        peakA2 = (1.0f - alpha / A) / norm;
    }
    {
        const float G = std::pow (10.0f, eqKnobDb (high) / 20.0f);
        // Mirror of the low shelf: 1 at 0 Hz and G at the top, with the slope centred on 4 kHz.
        const float corner = std::min (0.45f * sr, 4000.0f * std::sqrt (std::max (G, 0.0001f)));
        const float t = std::tan (pi * corner / sr);
        highB0 = (t + G) / (t + 1.0f);
        highB1 = (t - G) / (t + 1.0f);
        highA1 = (t - 1.0f) / (t + 1.0f);
    }
}

void MasterEq::process (float* left, float* right, int n) noexcept
{
    float* data[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& s = channels[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            float x = data[c][i];
            float y = lowB0 * x + lowB1 * s.lowX - lowA1 * s.lowY;
            s.lowX = x;
            s.lowY = y;
            x = y;
            y = peakB0 * x + s.peakZ1;
            // Must come before the `peakZ2` update, as it needs the value from the previous
            // sample.
            s.peakZ1 = peakB1 * x - peakA1 * y + s.peakZ2;
            s.peakZ2 = peakB2 * x - peakA2 * y;
            x = y;
            y = highB0 * x + highB1 * s.highX - highA1 * s.highY;
            s.highX = x;
            s.highY = y;
            data[c][i] = y;
        }
    }
}

//==============================================================================
void MasterSection::prepare (float rate)
{
    sampleRate = rate;
    for (auto& unit : fx)
        unit.prepare (rate);
    eq.prepare (rate);
    clear();
}

void MasterSection::clear() noexcept
{
    for (auto& unit : fx)
        unit.clear();
    eq.clear();
    // Forces the EQ coefficients to be made again in the next block, which `MasterEq::clear` does
    // not do.
    eq.madeFrom.fill (-1.0f);
    dcInput.fill (0.0f);
    dcOutput.fill (0.0f);
}

bool MasterSection::process (const SoundParams& sound, float* left, float* right, const float* bypassL,
                             const float* bypassR, int n, double bpm, const float* fxKnobOffsets) noexcept
{
    // Falls back to the patch's own tempo when the caller has none.
    const double tempo = bpm > 0.0 ? bpm : (double) sound.bpm;
    // Adds the bypass signal when the patch selects this point: 0 and 1 are ahead of the two
    // effect units, 2 is ahead of the EQ. Any other target, or a missing channel, leaves it out
    // altogether.
    auto join = [&] (int target) {
        if (sound.bypassTarget != target || bypassL == nullptr || bypassR == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            left[i] += bypassL[i];
            right[i] += bypassR[i];
        }
    };

    for (int unit = 0; unit < 2; ++unit)
    {
        // Comes before the on/off test, so a bypass aimed at a disabled unit is still heard.
        join (unit);
        if (! sound.fxOn[(size_t) unit] || sound.fxType[(size_t) unit] == 0)
            continue;
        float knobs[4];
        for (int i = 0; i < 4; ++i)
        {
            // The knobs of both units lie in one run of eight: unit 1, knob 2 is index 6. A
            // non-null `fxKnobOffsets` therefore needs eight entries.
            const int index = 4 * unit + i;
            const float offset = fxKnobOffsets != nullptr ? finiteOr (fxKnobOffsets[index], 0.0f) : 0.0f;
            knobs[i] = clampUnit (sound.knobs[(size_t) (knob::fx1DryWet + index)] + offset);
        }
        fx[(size_t) unit].process (sound.fxType[(size_t) unit], left, right, n, knobs, sound.fxSync[(size_t) unit], tempo);
    }
    join (2);

    if (sound.eqOn)
    {
        eq.update (knobValues[0], knobValues[1], knobValues[2], knobValues[3]);
        eq.process (left, right, n);
    }

    const float volume = clampUnit (knobValues[4]);
    // Squared for a gentler low end: 0.5 gives 0.2242 and 1 gives 0.8968.
    const float g = volume * volume * 0.8968f;
    const float divisor = 59.06194f / sampleRate + 1.0f;
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float x = channels[c][i];
            // First-order high-pass near 9.4 Hz that also applies the volume. It works on the
            // difference between neighbouring inputs, so a constant offset fades to zero. The
            // unscaled input is stored, so a new volume does not turn such an offset into a step.
            const float y = (g * x - g * dcInput[(size_t) c] + dcOutput[(size_t) c]) / divisor;
            dcInput[(size_t) c] = x;
            dcOutput[(size_t) c] = y;
            channels[c][i] = y;
        }

    // Runs over the whole block before clearing. A NaN caught in a feedback line or filter would
    // otherwise keep coming back in later blocks.
    bool finite = true;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (channels[c][i]))
            {
                channels[c][i] = 0.0f;
                finite = false;
            }
    if (! finite)
        clear();
    return finite;
}
} // namespace brvl_stormhold::stormhold
