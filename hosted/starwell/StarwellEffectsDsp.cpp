/*
 * Shapes stereo audio one sample at a time through the effect blocks, while the DC blocker and
 * soft limiter work on whole runs of samples. Chorus, comb and delay each own a
 * StereoDelayBuffers: they read at a distance behind the write position, then write input plus
 * feedback, so the read has to come before the write. Filter, phase and line state carries over
 * from call to call. Feedback in the chorus, comb, delay and reverb loops is capped below 1 so
 * that it dies away.
 */
#include "hosted/starwell/StarwellEffectsDsp.h"

#include "modules/fx/DelayLine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float twoPiF = 6.28318530717958647692f;

// One subtraction is enough because the callers step by far less than a cycle per sample: 10 Hz at
// 44100 Hz adds about 0.00023.
void advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
} // namespace

// Turns a corner frequency into the feedback factor: 1 Hz at 44100 Hz gives r = 0.99986. A higher
// speed gives a smaller r, so an offset fades sooner.
void StarwellDcBlocker::setSpeed (double hz) noexcept { r = (float) std::exp (-2.0 * pi * hz / sampleRate); }

void StarwellDcBlocker::processBlock (float* left, float* right, int count) noexcept
{
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float in = previousIn[c], out = previousOut[c];
        for (int i = 0; i < count; ++i)
        {
            // For a steady input x - in is 0, so only r * out is left and shrinks with each
            // sample; that is how a constant offset disappears.
            const float x = channels[c][i];
            out = x - in + r * out;
            in = x;
            channels[c][i] = out;
        }
        // Kept for the next block, which would otherwise start with a jump.
        previousIn[c] = in;
        previousOut[c] = out;
    }
}

float softLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.891f)
        return x;
    // The knee starts with slope 1, so it joins the straight part without a corner. An input of
    // 1.0 gives 0.891 + 0.109 * tanh (1) = 0.974.
    const float y = 0.891f + 0.109f * std::tanh ((a - 0.891f) / 0.109f);
    return x < 0.0f ? -y : y;
}

void softLimitBlock (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        left[i] = softLimit (left[i]);
        right[i] = softLimit (right[i]);
    }
}

//==============================================================================
void StarwellEq::process (float& left, float& right, float bass, float treble) noexcept
{
    // One-pole coefficients for 200 Hz and 3 kHz, about 0.028 and 0.348 at 44100 Hz.
    const float a = 1.0f - (float) std::exp (-2.0 * pi * std::clamp (200.0 / sampleRate, 0.0005, 0.49));
    const float b = 1.0f - (float) std::exp (-2.0 * pi * std::clamp (3000.0 / sampleRate, 0.0005, 0.49));
    float* xs[2] = { &left, &right };
    for (int c = 0; c < 2; ++c)
    {
        const float x = *xs[c];
        // Bass is scaled from the 200 Hz low-pass, treble from what the 3 kHz low-pass leaves out.
        // Both filters keep running at zero depth, where the output equals the input; bass at 1
        // lifts the lows by 1 + 1.5 = 2.5.
        low200[c] += a * (x - low200[c]);
        low3k[c] += b * (x - low3k[c]);
        *xs[c] = x + 1.5f * bass * low200[c] + 1.5f * treble * (x - low3k[c]);
    }
}

void starwellDistortion (float& left, float& right, float drive, float output, float gainComp, float curve) noexcept
{
    // Below this drive the sound stays untouched, so output and gainComp have no effect either.
    if (drive <= 0.0005f)
        return;
    const float g = drive * 60.0f + 1.0f;
    // z fades from pure tanh at curve -1 to hard clipping at curve 1, and c takes back level that
    // the drive adds. With drive 1, gainComp 0 gives c = 1/5 and gainComp 1 gives 1/9.
    const float z = std::clamp (curve * 0.5f + 0.5f, 0.0f, 1.0f);
    const float c = 1.0f / ((gainComp * 0.5f + 0.5f) * drive * 8.0f + 1.0f);
    for (float* x : { &left, &right })
        *x = ((1.0f - z) * std::tanh (*x * g) + z * std::clamp (0.7f * *x * g, -1.0f, 1.0f)) * c * output;
}

//==============================================================================
void StereoDelayBuffers::allocate (double rate, int length)
{
    sampleRate = rate;
    left.assign ((size_t) std::max (length, 0), 0.0f);
    right.assign ((size_t) std::max (length, 0), 0.0f);
    position = 0;
    phase = 0.0f;
}

void StereoDelayBuffers::clear() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    position = 0;
    phase = 0.0f;
}

float StereoDelayBuffers::read (const std::vector<float>& line, float distance) const noexcept
{
    const int length = (int) line.size();
    // Needs a line of at least 4 samples, which the callers check with empty(); on a shorter one
    // the upper bound can fall below the lower. Infinity is held at a bound, while NaN passes
    // through the clamp and becomes 1 in the next line.
    const double d = std::clamp ((double) distance, 1.0, (double) length - 2.0);
    return brimvale::fxdsp::readLinearWrapped (line, position, std::isfinite (d) ? d : 1.0);
}

void StereoDelayBuffers::write (float l, float r) noexcept
{
    // The line must not be empty. Afterwards position is the slot to overwrite next, which holds
    // the oldest sample.
    left[(size_t) position] = l;
    right[(size_t) position] = r;
    if (++position >= (int) left.size())
        position = 0;
}

//==============================================================================
float PhaserChain::process (float x, float f, float fb, double sampleRate) noexcept
{
    // Stays below half the sample rate, where the tangent runs off to infinity.
    f = std::clamp (f, 20.0f, (float) (0.45 * sampleRate));
    const float t = (float) std::tan (pi * f / sampleRate);
    const float c = (t - 1.0f) / (t + 1.0f);
    float u = x + fb * feedbackState;
    for (auto& s : states)
    {
        // A first-order all-pass step, which changes phase but not level. The notches appear only
        // when the last stage is averaged with x at the end.
        const float y = c * u + s;
        s = u - c * y;
        u = y;
    }
    feedbackState = u;
    return 0.5f * (u + x);
}

void StarwellChorus::prepare (double sampleRate)
{
    // Room for 60 ms. The longest read with delay and depth up to 1 is type 0's 24 ms centre plus
    // 6 ms swing.
    lines.allocate (sampleRate, 4 + (int) (0.06 * sampleRate));
    phaser[0] = phaser[1] = {};
}

void StarwellChorus::reset() noexcept
{
    lines.clear();
    phaser[0] = phaser[1] = {};
}

void StarwellChorus::process (float& left, float& right, float level, float speed, float depth, float feedback,
                              float delay, float width, int type) noexcept
{
    const float inL = left, inR = right;
    if (level <= 0.0005f || lines.empty())
    {
        left = right = 0.0f;
        return;
    }
    const double rate = lines.sampleRate;
    // An exponential scale from 0.02 Hz at speed 0 to 10 Hz at speed 1. width then moves the right
    // side ahead by up to a quarter cycle.
    advancePhase (lines.phase, (float) (std::pow (500.0, (double) speed) * 0.02 / rate));
    const float sL = std::sin (twoPiF * lines.phase), sR = std::sin (twoPiF * (lines.phase + width * 0.25f));
    // Centre and swing in milliseconds. For type 1 with delay 0 and depth 1 the sweep covers -2.6
    // to 3.4 ms, and read() holds the negative part at one sample.
    const float t = type == 0 ? delay * 20.0f + 4.0f : delay * 6.0f + 0.4f;
    const float u = type == 0 ? 6.0f * depth : 3.0f * depth;
    const float msToSamples = (float) (0.001 * rate);
    float yL, yR;
    if (type == 2)
    {
        const float fb = std::clamp (feedback, 0.0f, 0.9f);
        // Sweeps between 300 Hz and 9 kHz; depth 0 rests at 300 * sqrt (30), about 1643 Hz. Only
        // the phase of the lines is used here, not their samples.
        yL = phaser[0].process (inL, 300.0f * std::pow (30.0f, sL * 0.5f * depth + 0.5f), fb, rate);
        yR = phaser[1].process (inR, 300.0f * std::pow (30.0f, sR * 0.5f * depth + 0.5f), fb, rate);
    }
    else
    {
        yL = lines.read (lines.left, (t + u * sL) * msToSamples);
        yR = lines.read (lines.right, (t + u * sR) * msToSamples);
        if (type == 0)
        {
            // The second tap borrows the other side's LFO, which makes four moving taps. The gains
            // add up to 0.6 * 1.7 = 1.02, so under the 0.95 cap below the loop gain stays at 0.969
            // or less.
            yL = 0.6f * (yL + 0.7f * lines.read (lines.left, (t + u * sR) * msToSamples));
            yR = 0.6f * (yR + 0.7f * lines.read (lines.right, (t - u * sL) * msToSamples));
        }
        const float fb = std::clamp (feedback, 0.0f, 0.95f);
        lines.write (fb * yL + inL, fb * yR + inR);
    }
    left = yL * level;
    right = yR * level;
}

//==============================================================================
void StarwellComb::prepare (double sampleRate) { lines.allocate (sampleRate, 4 + (int) (0.05 * sampleRate)); }

void StarwellComb::process (float& left, float& right, float frequency, float boost, float speed, float depth,
                            float spread) noexcept
{
    if (boost <= 0.0005f || lines.empty())
        return;
    const double rate = lines.sampleRate;
    advancePhase (lines.phase, (float) (std::pow (200.0, (double) speed) * 0.02 / rate));
    const float m = std::sin (twoPiF * lines.phase) * depth * 0.3f + frequency;
    // Runs from 40 Hz to 2.4 kHz; m = 0.5 gives about 310 Hz. Each side's delay is one period,
    // with spread tuning the left lower and the right higher by up to 30 percent.
    const float fc = 40.0f * std::pow (60.0f, std::clamp (m, 0.0f, 1.0f));
    const float k = spread * 0.3f;
    const float yL = lines.read (lines.left, (float) rate / std::max ((1.0f - k) * fc, 20.0f));
    const float yR = lines.read (lines.right, (float) rate / std::max ((1.0f + k) * fc, 20.0f));
    // Only the loop is capped at 0.97; the audible share below uses the full boost.
    const float g = std::clamp (boost, 0.0f, 0.97f);
    lines.write (g * yL + left, g * yR + right);
    left += boost * yL;
    right += boost * yR;
}

//==============================================================================
namespace
{
// Left and right delay as fractions of the set time; a 0 turns that side's read off.
constexpr float delayRatios[13][2] = { { 1, 1 },     { 1, 0.75f }, { 0.75f, 1 }, { 1, 0.66f }, { 0.66f, 1 },
                                       { 1, 0.5f },  { 0.5f, 1 },  { 1, 0.33f }, { 0.33f, 1 }, { 1, 0.25f },
                                       { 0.25f, 1 }, { 1, 0 },     { 0, 1 } };
}

void StarwellDelay::prepare (double sampleRate)
{
    // Covers a free delay time of 2.4 + 0.002 s. Longer synced times are cut to the line's length
    // in process().
    lines.allocate (sampleRate, 4 + (int) (2.6 * sampleRate));
    damp[0] = damp[1] = 0.0f;
}

void StarwellDelay::reset() noexcept
{
    lines.clear();
    damp[0] = damp[1] = 0.0f;
}

void StarwellDelay::process (float& left, float& right, float level, float timeSeconds, float feedback, float damping,
                             float width, int ratio) noexcept
{
    if (lines.empty())
    {
        left = right = 0.0f;
        return;
    }
    const auto& factors = delayRatios[std::clamp (ratio, 0, 12)];
    const double d = lines.sampleRate * timeSeconds;
    // A time under one sample, or one that is not finite, becomes one sample. With d = 22050 and
    // ratio 1, the left reads 22050 samples back and the right 16537.5.
    const float base = d < 1.0 || ! std::isfinite (d) ? 1.0f : (float) std::min ((double) lines.left.size() - 4.0, d);
    const float rL = factors[0] > 0.0f ? lines.read (lines.left, base * factors[0]) : 0.0f;
    const float rR = factors[1] > 0.0f ? lines.read (lines.right, base * factors[1]) : 0.0f;
    const float a = std::clamp (1.0f - damping * 0.98f, 0.02f, 1.0f);
    // The low-pass sits inside the loop, so each repeat comes back darker. damping 0 gives a = 1,
    // which filters nothing.
    damp[0] += a * (rL - damp[0]);
    damp[1] += a * (rR - damp[1]);
    const float fb = std::clamp (feedback, 0.0f, 0.98f);
    // width 0 feeds each side back into itself and width 1 into the other side, so the echoes
    // cross over.
    lines.write (left + fb * (width * damp[1] + (1.0f - width) * damp[0]),
                 right + fb * (width * damp[0] + (1.0f - width) * damp[1]));
    left = damp[0] * level;
    right = damp[1] * level;
}

//==============================================================================
namespace
{
constexpr double combMs[8] = { 25.3, 27.9, 31.1, 34.1, 37.3, 40.1, 43.7, 46.1 };
constexpr double allPassMs[4] = { 5.1, 7.3, 10.1, 12.7 };
constexpr double earlyTapMs[6] = { 7, 13, 21, 29, 41, 53 };
constexpr float earlyTapGains[6] = { 1.0f, 0.87f, 0.74f, 0.61f, 0.48f, 0.35f };

void sizeLine (StarwellReverb::Line& line, double ms, double sampleRate)
{
    // The 2 extra samples keep the line from being empty even at a tiny rate, which current()
    // relies on. 25.3 ms at 44100 Hz gives 1115 + 2.
    line.samples.assign ((size_t) (ms * 0.001 * sampleRate) + 2, 0.0f);
    line.position = 0;
    line.state = 0.0f;
}

float& current (StarwellReverb::Line& line) noexcept { return line.samples[(size_t) line.position]; }

void advance (StarwellReverb::Line& line) noexcept
{
    if (++line.position >= (int) line.samples.size())
        line.position = 0;
}
} // namespace

void StarwellReverb::prepare (double rate)
{
    sampleRate = rate;
    for (int i = 0; i < 8; ++i)
        sizeLine (combs[(size_t) i], combMs[i], rate);
    for (int i = 0; i < 4; ++i)
        sizeLine (allPasses[(size_t) i], allPassMs[i], rate);
    sizeLine (early, 120.0, rate);
    gateCounter = 0;
}

void StarwellReverb::reset() noexcept
{
    auto clearLine = [] (Line& line) {
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
        line.position = 0;
        line.state = 0.0f;
    };
    for (auto& line : combs)
        clearLine (line);
    for (auto& line : allPasses)
        clearLine (line);
    clearLine (early);
    gateCounter = 0;
}

void StarwellReverb::process (float& left, float& right, float level, float decay, float damping, float earlyLevel,
                              int program) noexcept
{
    if (level <= 0.0005f || combs[0].samples.empty())
    {
        left = right = 0.0f;
        return;
    }
    const float m = (left + right) * 0.5f;
    current (early) = m;
    advance (early);
    const int earlyLength = (int) early.samples.size();
    float e = 0.0f;
    for (int t = 0; t < 6; ++t)
    {
        // position is already one past the newest sample, so the taps count back from there; 7 ms
        // at 44100 Hz is 308 slots.
        int index = early.position - (int) (sampleRate * earlyTapMs[t] * 0.001);
        while (index < 0)
            index += earlyLength;
        e += earlyTapGains[t] * early.samples[(size_t) index];
    }
    // The six gains add up to 4.05, so the sum stays within 0.891 of the input's peak.
    e *= 0.22f;

    if (program >= 0 && program <= 3)
    {
        // The gate lasts from 0.08 s at decay 0 to 0.43 s at decay 1, and l is the share of it
        // that has passed.
        const double gateLength = (decay * 0.35 + 0.08) * sampleRate;
        const float l = (float) std::clamp (gateCounter / std::max (gateLength, 1.0), 0.0, 1.0);
        const float shape = program == 0 ? l : program == 1 ? 0.7f * l + 0.3f : program == 2 ? 1.0f - 0.35f * l : 1.0f - l;
        // Input above 0.02 restarts the gate, but not during its first 40 percent, so a sustained
        // sound cannot pin it to the start.
        if (std::abs (m) > 0.02f && l > 0.4f)
            gateCounter = 0;
        else
            ++gateCounter;
        const float h = (l >= 1.0f ? 0.0f : shape) * e * level;
        left = h;
        right = 0.92f * h;
        return;
    }

    // Program 4 at decay 1 gives 0.6 * 0.26 + 0.7 = 0.856; program 15 would reach 0.999 and is
    // held at 0.96.
    const float fb = std::clamp (((float) (program - 4) * 0.05f + 0.6f) * (decay * 0.26f) + 0.7f, 0.0f, 0.96f);
    const float a = std::clamp (1.0f - damping * 0.9f, 0.02f, 1.0f);
    float sum = 0.0f;
    for (size_t i = 0; i < combs.size(); ++i)
    {
        auto& line = combs[i];
        const float y = current (line);
        line.state += a * (y - line.state);
        current (line) = line.state * fb + m;
        advance (line);
        sum += (i % 2 == 0) ? y : -y;
    }
    float x = 0.125f * sum;
    for (auto& line : allPasses)
    {
        const float d = current (line);
        // An all-pass with gain 0.5, which thickens the echoes without favouring a frequency.
        const float w = x + 0.5f * d;
        current (line) = w;
        advance (line);
        x = d - 0.5f * w;
    }
    const float h = earlyLevel * e;
    // The input was mixed to mono, so the stereo difference is made here: early reflections reach
    // the right side inverted and quieter.
    left = (h + x) * level;
    right = (0.94f * x - 0.3f * h) * level;
}

//==============================================================================
void StarwellPanner::process (float& left, float& right, float position, int type, float speed, float depth) noexcept
{
    float c = std::clamp (position, -1.0f, 1.0f), gain = 1.0f;
    if (depth > 0.0005f)
    {
        advancePhase (phase, (float) (std::pow (400.0, (double) speed) * 0.02 / sampleRate));
        // Type 1 uses this to dip the gain from 1 down to 1 - depth, so tremolo never boosts.
        const float s = std::sin (twoPiF * phase);
        if (type == 1)
            gain = 1.0f - (1.0f - s) * depth * 0.5f;
        else if (type == 2)
            c = std::clamp (c + depth, -1.0f, 1.0f);
        else if (type == 3)
            c = std::clamp (c - depth, -1.0f, 1.0f);
        else
            c = std::clamp (c + s * depth, -1.0f, 1.0f);
    }
    // Equal-power law: the centre gives both sides 0.707, and position -1 gives the left 1 and the
    // right 0.
    const float angle = (c + 1.0f) * (float) (pi / 4.0);
    left = std::cos (angle) * left * gain;
    right = std::sin (angle) * right * gain;
}

//==============================================================================
StarwellVocoder::StarwellVocoder() : random ((std::uint64_t) juce::Random::getSystemRandom().nextInt64()) {}

void StarwellVocoder::prepare (double rate)
{
    sampleRate = rate;
    designBands();
    envelopes.fill (0.0f);
    sibilanceState = 0.0f;
}

void StarwellVocoder::designBands() noexcept
{
    // The 42 centres are spaced evenly in pitch from 90 Hz to 90 * 88.89 = 8000 Hz, each about
    // 1.116 times the last. bandQ, about 9.1, makes a band as wide as that spacing.
    const double q = std::pow (88.888885, 1.0 / 41.0);
    const double bandQ = std::max (1.0 / (std::sqrt (q) - 1.0 / std::sqrt (q)), 0.05);
    for (int i = 0; i < bands; ++i)
    {
        const double f = std::clamp (90.0 * std::pow (q, i), 20.0, 0.49 * sampleRate);
        const double w = 2.0 * pi * f / sampleRate;
        const double alpha = std::sin (w) / (2.0 * bandQ);
        Section s;
        s.b0 = (float) (alpha / (1.0 + alpha));
        s.b1 = 0.0f;
        s.b2 = -s.b0;
        s.a1 = (float) (-2.0 * std::cos (w) / (1.0 + alpha));
        s.a2 = (float) ((1.0 - alpha) / (1.0 + alpha));
        // One design serves all three banks, so band i of the modulator steers the same range of
        // the carrier. Copying s also clears the filter memories.
        for (auto* bank : { &modulatorBank, &leftBank, &rightBank })
            (*bank)[(size_t) i][0] = (*bank)[(size_t) i][1] = s;
    }
}

void StarwellVocoder::process (float& carrierLeft, float& carrierRight, float modulator, float mix,
                               float attackRelease, float width, float sibilance, bool noiseSibilance) noexcept
{
    if (mix <= 0.001f)
        return;
    // attackRelease 1 is the fastest, with 0.5 ms attack and 5 ms release; 0 gives 14.5 ms and 185
    // ms.
    const double g = 1.0 - attackRelease;
    const auto coefficient = [this] (double ms) {
        return (float) (1.0 - std::exp (-1.0 / std::max (ms * 0.001 * sampleRate, 1.0)));
    };
    const float attack = coefficient (g * 14.0 + 0.5), release = coefficient (g * 180.0 + 5.0);
    float sumL = 0.0f, sumR = 0.0f;
    for (size_t i = 0; i < (size_t) bands; ++i)
    {
        const float m = std::abs (modulatorBank[i][1].tick (modulatorBank[i][0].tick (modulator)));
        auto& env = envelopes[i];
        env += (env < m ? attack : release) * (m - env);
        // Even bands lean right and odd ones left; at width 1 the two gains are 0.5 and 1.5.
        const float p = (i % 2 == 0 ? 0.5f : -0.5f) * width;
        sumL += (1.0f - p) * env * leftBank[i][1].tick (leftBank[i][0].tick (carrierLeft));
        sumR += (1.0f + p) * env * rightBank[i][1].tick (rightBank[i][0].tick (carrierRight));
    }
    if (sibilance > 0.001f)
    {
        const float a = (float) std::exp (-2.0 * pi * 4000.0 / sampleRate);
        sibilanceState = a * sibilanceState + (1.0f - a) * modulator;
        const float hp = modulator - sibilanceState;
        const float source = noiseSibilance ? 2.0f * random.nextFloat() - 1.0f : hp;
        // Scaled by the modulator's content above about 4 kHz, so the noise is heard only while
        // that content is present.
        const float add = std::abs (hp) * sibilance * 6.0f * source;
        sumL += add;
        sumR += add;
    }
    carrierLeft = std::tanh (6.0f * sumL) * mix + (1.0f - mix) * carrierLeft;
    carrierRight = std::tanh (6.0f * sumR) * mix + (1.0f - mix) * carrierRight;
}
} // namespace brvl_starwell::starwell
