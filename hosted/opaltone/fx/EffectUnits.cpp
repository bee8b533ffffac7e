/*
 * Computes chorus, delay, phaser and reverb sound sample by sample. The phaser runs a chain of
 * all-pass sections; the other three read their wet signal from circular lines at a fractional
 * position behind the write index. Each process loop saves the dry pair, works out a wet pair and
 * hands both to blend, which moves the gains on by one step. prepare has to run first because it
 * sizes the lines; reset silences what a unit remembers but leaves parameters and gains alone.
 */
#include "hosted/opaltone/fx/EffectUnits.h"

#include <cmath>

namespace brvl_opaltone::opltfx
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Limits that also hold for NaN (taken as the lower end), so no position ever
// reaches an integer cast unbounded.
inline double within (double x, double lo, double hi) noexcept { return x >= lo ? (x <= hi ? x : hi) : lo; }
// A value written into a memory line: bounded, and never non-finite.
inline float stored (float x, float limit) noexcept
{
    // NaN fails both comparisons and becomes 0, while an infinity becomes the limit of its sign:
    // with limit 4, 9 gives 4 and minus infinity gives -4.
    return x >= -limit ? (x <= limit ? x : limit) : (x < 0.0f ? -limit : 0.0f);
}

inline double fraction (double x) noexcept { return x - std::floor (x); }

// Linear read between entries floor(p) and floor(p) + 1 (wrapped) of a line of n.
inline float readLine (const float* line, int n, double p) noexcept
{
    // The upper limit matters when rounding in the caller's wrap lands p exactly on n. With n = 8,
    // p = 7.25 mixes 0.75 of entry 7 with 0.25 of entry 0.
    const int i = juce::jlimit (0, n - 1, (int) std::floor (p));
    const float f = (float) (p - std::floor (p));
    return line[i] + f * (line[(i + 1) % n] - line[i]);
}
} // namespace

void FxBase::prepare (double rate, int)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    onGain.reset ((int) std::floor (0.02 * sampleRate));
    onGain.setCurrentAndTargetValue (enabled ? 1.0f : 0.0f);
    mix.reset ((int) std::floor (0.05 * sampleRate));
    // The virtual call reaches the unit's own reset; units with lines size them before calling
    // this prepare.
    reset();
}

//==============================================================================
void StereoLineUnit::sizeLines (double seconds, double rate)
{
    const auto n = (size_t) juce::jmax ((int) std::floor (seconds * rate), 4);
    bufferLeft.assign (n, 0.0f);
    bufferRight.assign (n, 0.0f);
}

void StereoLineUnit::clearLines() noexcept
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writeIndex = 0;
}

//==============================================================================
void Chorus::prepare (double rate, int block)
{
    // At the parameter limits the longest sweep is 20 ms x 1.9 = 38 ms, which fits in these 60 ms.
    sizeLines (0.06, rate);
    FxBase::prepare (rate, block);
}

void Chorus::reset()
{
    clearLines();
    lfoPhase = 0.0;
}

void Chorus::process (float* left, float* right, int count) noexcept
{
    const int n = (int) bufferLeft.size();
    if (n < 4)
        return;
    const int taps = juce::jlimit (1, 6, voices);
    // Dividing by the root of the tap count keeps loudness roughly even as voices are added; four
    // taps are scaled by 0.5.
    const float norm = 1.0f / std::sqrt ((float) taps);
    const double increment = rateHz / sampleRate;
    for (int s = 0; s < count; ++s)
    {
        lfoPhase = fraction (lfoPhase + increment);
        const float dry[2] = { left[s], right[s] };
        float wet[2];
        for (int c = 0; c < 2; ++c)
        {
            const float* line = c == 0 ? bufferLeft.data() : bufferRight.data();
            // Counted in cycles: full spread puts the right side half a cycle from the left, so
            // one delay lengthens while the other shortens.
            const double offset = c == 0 ? 0.0 : spread * 0.5;
            float sum = 0.0f;
            for (int v = 0; v < taps; ++v)
            {
                const double lfo = std::sin (twoPi * ((double) v / taps + lfoPhase + offset));
                const double ms = juce::jmax ((1.0 + lfo * depth * 0.9) * delayMs, 0.5);
                // Between 1 and n - 2 samples back, the read uses only samples already written;
                // the current cell is filled after it.
                const double d = within (ms * 0.001 * sampleRate, 1.0, n - 2.0);
                double p = writeIndex - d;
                while (p < 0.0)
                    p += n;
                sum += readLine (line, n, p);
            }
            wet[c] = sum * norm;
            (c == 0 ? bufferLeft : bufferRight)[(size_t) writeIndex] = dry[c];
        }
        writeIndex = (writeIndex + 1) % n;
        blend (left[s], right[s], dry[0], dry[1], wet[0], wet[1]);
    }
}

//==============================================================================
void Delay::prepare (double rate, int block)
{
    sizeLines (2.1, rate);
    delayLeft = delayRight = 0.25 * rate;
    FxBase::prepare (rate, block);
}

void Delay::reset()
{
    clearLines();
    highPassStateLeft = highPassStateRight = 0.0f;
}

void Delay::process (float* left, float* right, int count) noexcept
{
    const int n = (int) bufferLeft.size();
    if (n < 2)
        return;
    const float a = (float) std::exp (-twoPi * highPassHz / sampleRate);
    const double targets[2] = { within (timeLeftMs * 0.001 * sampleRate, 1.0, n - 2.0),
                                within (timeRightMs * 0.001 * sampleRate, 1.0, n - 2.0) };
    for (int s = 0; s < count; ++s)
    {
        const float dry[2] = { left[s], right[s] };
        float wet[2];
        for (int c = 0; c < 2; ++c)
        {
            double& delay = c == 0 ? delayLeft : delayRight;
            float& highPass = c == 0 ? highPassStateLeft : highPassStateRight;
            auto& line = c == 0 ? bufferLeft : bufferRight;
            // Moves 0.05% of the remaining distance per sample, so a changed time glides instead
            // of jumping: from 12000 towards 18000 the first step is 3 samples.
            delay = within (delay + (targets[c] - delay) * 0.0005, 1.0, n - 2.0);
            double p = writeIndex - delay;
            while (p < 0.0)
                p += n;
            const float y = readLine (line.data(), n, p);
            highPass = a * highPass + (1.0f - a) * y;
            if (! std::isfinite (highPass))
                highPass = 0.0f;
            // highPass holds the low-passed signal, so subtracting it leaves the highs. Only the
            // fed-back echo is thinned; the output takes y as it was read.
            const float echo = y - highPass;
            // Feedback may exceed 1, so the bound of 4 is what stops the echoes from growing
            // without end.
            line[(size_t) writeIndex] = stored (dry[c] + echo * feedback, 4.0f);
            wet[c] = y;
        }
        writeIndex = (writeIndex + 1) % n;
        blend (left[s], right[s], dry[0], dry[1], wet[0], wet[1]);
    }
}

//==============================================================================
void Phaser::reset()
{
    stateLeft.fill (0.0f);
    stateRight.fill (0.0f);
    feedbackLeft = feedbackRight = 0.0f;
    lfoPhase = 0.0;
}

void Phaser::process (float* left, float* right, int count) noexcept
{
    const int sections = juce::jlimit (2, maxStages, stages);
    const double increment = rateHz / sampleRate;
    for (int s = 0; s < count; ++s)
    {
        lfoPhase = fraction (lfoPhase + increment);
        const double lfo = std::sin (twoPi * lfoPhase);
        // Depth 1 sweeps two octaves each way, from 800 Hz down to 200 and up to 3200. The upper
        // limit stays below half the sample rate, where tan would run away.
        const double f = within (centreHz * std::exp2 (2.0 * depth * lfo), 30.0, 0.45 * sampleRate);
        const double t = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
        const float k = (float) ((t - 1.0) / (t + 1.0));
        const float dry[2] = { left[s], right[s] };
        float wet[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& state = c == 0 ? stateLeft : stateRight;
            float& fb = c == 0 ? feedbackLeft : feedbackRight;
            float x = dry[c] + fb * feedback;
            for (int i = 0; i < sections; ++i)
            {
                const float y = k * x + state[(size_t) i];
                state[(size_t) i] = x - k * y;
                x = y;
            }
            fb = std::isfinite (x) ? x : 0.0f;
            // Without feedback, the sum cancels wherever the sections turn the phase by an odd
            // multiple of 180 degrees; these notches move with f.
            wet[c] = (dry[c] + x) * 0.5f;
        }
        blend (left[s], right[s], dry[0], dry[1], wet[0], wet[1]);
    }
}

//==============================================================================
namespace
{
constexpr double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
constexpr double lineMs[Reverb::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.7 };
} // namespace

void Reverb::prepare (double rate, int block)
{
    // The longest line at size 8 needs 79.7 ms x 8 = 637.6 ms; the 512 extra samples leave room
    // for the modulation.
    length = 512 + (int) std::floor (0.6376 * rate);
    for (auto& line : lines)
        line.assign ((size_t) juce::jmax (length, 1), 0.0f);
    for (auto& channel : diffusers)
        for (int i = 0; i < 4; ++i)
            channel[(size_t) i].buffer.assign (
                (size_t) juce::jmax (1 + (int) std::floor (diffuserMs[i] * 0.001 * rate), 4), 0.0f);
    FxBase::prepare (rate, block);
}

void Reverb::reset()
{
    for (int j = 0; j < lineCount; ++j)
    {
        std::fill (lines[(size_t) j].begin(), lines[(size_t) j].end(), 0.0f);
        writePos[(size_t) j] = 0;
        dampState[(size_t) j] = 0.0f;
        linePhase[(size_t) j] = j / 8.0;
    }
    for (auto& channel : diffusers)
        for (auto& d : channel)
        {
            std::fill (d.buffer.begin(), d.buffer.end(), 0.0f);
            d.position = 0;
        }
}

void Reverb::process (float* left, float* right, int count) noexcept
{
    if (length < 512)
        return;
    // Feedback 0.7 gives a loop gain of 0.56 and 1.2 gives 0.96, so the tail dies away; freeze
    // uses 1 to hold it.
    const float fb = freeze ? 1.0f : (float) within (feedback * 0.8, 0.0, 0.98);
    // The share of each new value that the low-pass takes in: damping 0.4 gives 0.64, and more
    // damping gives a darker tail. Freeze uses 1, which passes everything.
    const float damp = freeze ? 1.0f : (float) within (1.0 - damping * 0.9, 0.05, 1.0);
    const double increment = modRateHz / sampleRate;
    const double scale = 0.001 * sampleRate * size;
    for (int s = 0; s < count; ++s)
    {
        const float dry[2] = { left[s], right[s] };
        float in[2] = { 0.0f, 0.0f };
        if (! freeze)
            for (int c = 0; c < 2; ++c)
            {
                float x = dry[c];
                for (auto& d : diffusers[(size_t) c])
                {
                    auto& cell = d.buffer[(size_t) d.position];
                    const float y = cell - 0.62f * x;
                    cell = x + 0.62f * y;
                    d.position = (d.position + 1) % (int) d.buffer.size();
                    x = y;
                }
                in[c] = x;
            }

        float tap[lineCount];
        float sum = 0.0f;
        for (int j = 0; j < lineCount; ++j)
        {
            const auto ju = (size_t) j;
            linePhase[ju] = fraction (linePhase[ju] + increment);
            const double d =
                within (std::sin (twoPi * linePhase[ju]) * modDepth + lineMs[j] * scale, 16.0, length - 4.0);
            double p = writePos[ju] - d;
            while (p < 0.0)
                p += length;
            tap[j] = readLine (lines[ju].data(), length, p);
            sum += tap[j];
        }
        // Two eighths of the sum, which makes the mix a Householder reflection: it couples all
        // eight lines but keeps their total energy. Eight taps of 1 give a mean of 2 and come out
        // as -1 each. Every tap must be read before this, so the writes have a loop of their own.
        const float mean = 0.25f * sum;
        for (int j = 0; j < lineCount; ++j)
        {
            const auto ju = (size_t) j;
            const float v = tap[j] - mean;
            dampState[ju] += (v - dampState[ju]) * damp;
            if (! std::isfinite (dampState[ju]))
                dampState[ju] = 0.0f;
            lines[ju][(size_t) writePos[ju]] = stored (0.5f * in[j % 2] + dampState[ju] * fb, 4.0f);
            writePos[ju] = (writePos[ju] + 1) % length;
        }
        // Left listens to the odd lines, which the right input feeds, and right to the even ones,
        // so first reflections come out on the opposite side.
        const float wetLeft = 0.4f * (tap[1] + tap[3] + tap[5] + tap[7]);
        const float wetRight = 0.4f * (tap[0] + tap[2] + tap[4] + tap[6]);
        blend (left[s], right[s], dry[0], dry[1], wetLeft, wetRight);
    }
}
} // namespace brvl_opaltone::opltfx
