/*
 * Synthesises animal, weather and machine sounds one sample at a time from a table of models with
 * eight knobs each. startEvent begins a call: it draws the call's length and level and tunes the
 * filters its model needs. renderEventSample then shapes the envelope, phrasing and drawn curves
 * and hands over to one of four engines, chosen by the model's table row. Everything that lasts
 * between samples lives in the Individual, so a call must be started before it is rendered, and
 * the thunder buffers must be sized before a thunder call starts. All randomness comes from
 * generators passed along or held in that state, so the order of draws is part of the sound.
 */
#include "hosted/fernhollow/engine/FernhollowModels.h"

#include <cmath>

namespace brvl_fernhollow
{
const char* const phonyNames[numPhonies] = { "Biophony", "Geophony", "Anthrophony" };

namespace
{
using E = ModelEngine;
using K = ModelKind;

// Shared by "Rumble" and "Thunder", which read the same knobs through gestureOf and tailSample, so
// their labels cannot drift apart.
#define FH_RUMBLE_KNOBS { "Strike Position", "Rumble Band", "Approach", "Punch", "Crack Spread", "Crackle Decay", "Tail Decay", "Rearrival" }

// A row is picked by its index, so reordering rows changes which model a stored number means. The
// number in a row is the trim that renderEventSample multiplies in last, and the eight labels line
// up with k[0] to k[7] in the code below.
const ModelDef biophony[7] = {
    { "Cricket", E::modal, K::cricket, 6.31f, { "Carrier", "Harp Q", "Tooth Jitter", "File Taper", "Strike Tune", "Pulses", "Body", "Radiation" } },
    { "Katydid", E::modal, K::katydid, 6.31f, { "Carrier", "Mirror Q", "Tooth Jitter", "File Taper", "Strike Tune", "Pulses", "Body", "Radiation" } },
    { "Cicada", E::modal, K::cicada, 2.88f, { "Tymbal Freq", "Tymbal Q", "Ribs", "Muscle Rate", "Rate Drift", "Air Sac", "Second Band", "Bell" } },
    { "Frog", E::modal, K::frog, 35.0f, { "Larynx", "Sac Inflate", "Pulse Rate", "Sac Q", "Rasp", "Pulses", "Body", "Radiation" } },
    { "Songbird", E::syrinx, K::songbird, 4.03f, { "Low F", "High F", "Gesture Phase", "Wander", "Beak Open", "Trachea", "Biphonation", "Breath" } },
    { "Owl", E::syrinx, K::owl, 2.02f, { "F0", "Tremulant", "Trem Depth", "Trem Onset", "2nd Harm", "Pitch Rise", "Rise Time", "Breath" } },
    { "Anuran", E::modal, K::anuran, 6.31f, { "Fold Rate", "Pulse Rate", "Dominant", "Radiator", "Fibrous Mass", "Drive", "Open Quotient", "FM Sweep" } },
};
// The array length is repeated by hand in modelTable, so a new row needs a change in both places.
const ModelDef geophony[10] = {
    { "Rain", E::modal, K::rain, 1.15f, { "Drop Size", "Size Spread", "Bubble Mix", "Impact", "Canopy", "Density", "Bed", "Chirp" } },
    { "Surf", E::modal, K::surf, 2.32f, { "Bubble Size", "Size Spread", "Swell Rate", "Swell Depth", "Roar", "Density", "Break", "Chirp" } },
    { "Stream", E::modal, K::stream, 1.07f, { "Bubble Size", "Size Spread", "Flow", "Turbulence", "Roar", "Density", "Gravel", "Chirp" } },
    { "Wind", E::flow, K::wind, 6.31f, { "Speed", "Gustiness", "Obstacle", "Spread", "Aeolian Q", "Turbulence", "Hiss", "Tilt" } },
    { "Fire", E::modal, K::fire, 6.31f, { "Crackle Size", "Size Spread", "Crackle Rate", "Body", "Rumble", "Density", "Hiss", "Spit" } },
    { "Rainfall", E::modal, K::rainfall, 6.31f, { "Drop Size", "Size Spread", "Bubble Mix", "Click", "Canopy", "Density", "Bed", "Chirp" } },
    { "Ocean Surf", E::modal, K::oceanSurf, 3.8f, { "Bubble Size", "Size Spread", "Swell Rate", "Swell Depth", "Roar", "Density", "Break", "Chirp" } },
    { "Rain Surface", E::modal, K::rainSurface, 2.66f, { "Drop Size", "Size Spread", "Surface Pitch", "Impact", "Surface Decay", "Density", "Bed", "Inharmonic" } },
    { "Rumble", E::modal, K::rumble, 3.16f, FH_RUMBLE_KNOBS },
    { "Thunder", E::thunder, K::thunder, 3.16f, FH_RUMBLE_KNOBS },
};
const ModelDef anthrophony[6] = {
    { "Distant Road", E::flow, K::distantRoad, 6.31f, { "Speed", "Traffic", "Tyre Tone", "Ground Comb", "Comb Depth", "Engine", "Distance", "Tilt" } },
    { "Plate Shear", E::modal, K::plateShear, 5.82f, { "Plate F0", "Aspect", "Drive", "Roughness", "Mode Split", "Decay", "Decay Spread", "Sub Rumble" } },
    { "Plate Impact", E::modal, K::plateImpact, 6.31f, { "Plate F0", "Aspect", "Hardness", "Density", "Mode Split", "Decay", "Decay Spread", "Brightness" } },
    { "Metal Bar", E::modal, K::metalBar, 0.42f, { "Pitch", "Strike Hard", "Density", "Beating", "Mode Split", "Decay", "Decay Spread", "Brightness" } },
    { "Bell", E::modal, K::bell, 6.31f, { "Pitch", "Inharmonic", "Hardness", "Strike Pos", "Mode Split", "Decay", "Decay Spread", "Brightness" } },
    { "Machinery", E::modal, K::machinery, 6.31f, { "Housing", "Stretch", "Tone", "Clatter", "Resonance", "Rate", "Hiss", "Load" } },
};
#undef FH_RUMBLE_KNOBS

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

// Phases in cycles; an increment of a cycle or more per sample still comes
// back into 0..1 (a huge transposition must not leave the phase growing).
inline bool wrapCycle (float& p) noexcept
{
    // The result doubles as a once-per-cycle trigger for strikes and pulses. A phase of 1.25
    // becomes 0.25 and reports true; 3.4 becomes 0.4 and still reports a single trigger.
    if (p < 1.0f)
        return false;
    p -= std::floor (p);
    return true;
}

inline float uniform (juce::Random& r) noexcept { return r.nextFloat(); }
// Takes one draw, as uniform and randomSign do. Adding or dropping a call shifts every later draw
// from the same generator.
inline float bipolar (juce::Random& r) noexcept { return 2.0f * r.nextFloat() - 1.0f; }
inline float randomSign (juce::Random& r) noexcept { return r.nextBool() ? 1.0f : -1.0f; }

// Expects 0..1 and has zero slope at both ends, so an envelope shaped by it starts and stops
// without a corner.
inline float smoothStep (float h) noexcept { return h * h * (3.0f - 2.0f * h); }

// Reads a curve of 64 points with straight lines between them. At x = 0.5 the position is 31.5,
// the mean of points 31 and 32; at x = 1 both indices are 63, so nothing past the end is read.
float curveAt (const brimvale::plugins::DrawnCurve& curve, float x) noexcept
{
    const float p = 63.0f * x;
    const int i = juce::jlimit (0, 63, (int) p);
    const int j = std::min (i + 1, 63);
    const float f = p - (float) i;
    return (1.0f - f) * curve.valueAt (i, false) + f * curve.valueAt (j, false);
}

// Lifts modes below 2 kHz to make up for a resonator's weaker response down there. At 44.1 kHz a
// 500 Hz mode gets about 3.9, a 100 Hz mode meets the ceiling of 10, and a 4 kHz mode stays at 1.
float tiltGain (float f, double sr) noexcept
{
    const float ref = (float) std::sin (juce::MathConstants<double>::twoPi * 2000.0 / sr);
    const float here = std::max ((float) std::sin (juce::MathConstants<double>::twoPi * f / sr), 0.018f);
    return juce::jlimit (1.0f, 10.0f, ref / here);
}

// Turns a decay time into a Q. The divisor is the natural logarithm of 1000, so `seconds` is the
// time to fall by 60 dB: 440 Hz over 1 s gives a Q of about 200. The floor of 0.6 keeps very short
// decays stable and broad.
inline float decayQ (float f, float seconds) noexcept { return std::max (pi * f * seconds / 6.9078f, 0.6f); }

// Centre frequencies of the five crack bands relative to the lowest; setUpThunder raises them to a
// power to squeeze or stretch the spread. The widths below are fractions of each centre.
constexpr std::array<float, 5> crackRatios { 1.0f, 2.09f, 3.77f, 6.59f, 10.23f };
constexpr std::array<float, 5> crackWidths { 0.909f, 0.783f, 0.651f, 0.621f, 0.489f };
// Seconds; held in double so that trunc (sr x delay) lands where the times say
// (0.02 s is sample 882 at 44.1 kHz, not 881).
constexpr std::array<double, 5> crackDelays { 0.0, 0.004, 0.009, 0.014, 0.02 };
// Also the mode levels of the rumble's crack in setUpRumble, so a change here reaches both models.
constexpr std::array<float, 5> crackWeights { 1.0f, 0.75f, 0.55f, 0.38f, 0.24f };
// Low bands come first in the tail tables: they wander faster, last longer and are louder than the
// ones above them.
constexpr std::array<float, 5> tailSpeeds { 0.6f, 0.45f, 0.35f, 0.25f, 0.15f };
constexpr std::array<float, 5> tailDecays { 5.5f, 3.8f, 2.6f, 1.8f, 1.2f };
constexpr std::array<float, 5> tailWeights { 1.0f, 0.85f, 0.65f, 0.45f, 0.3f };
constexpr std::array<float, 5> rumbleRatios { 1.0f, 2.16f, 4.0f, 7.03f, 11.13f };
constexpr std::array<float, 5> rumbleBands { 1.0f, 1.8f, 3.16f, 5.77f, 10.1f };
// The partials of a bar that is free at both ends. They must stay in rising order, since the metal
// bar's setup stops at the first one that is too high.
constexpr std::array<float, 6> barRatios { 1.0f, 2.756f, 5.404f, 8.933f, 13.344f, 18.638f };

// The pitch of the rumble band, the call position of the strike and the
// call's length in seconds, shared by both thunder models.
struct Gesture
{
    float pitch, strike, seconds;
};

// The band knob covers an octave either way: 0 halves the pitch, 0.5 leaves it and 1 doubles it.
// The strike falls between 8 % and 70 % of the call, at 39 % with the knob in the middle; what
// comes before it is the approach.
Gesture gestureOf (const ModelContext& c, const Individual& ind) noexcept
{
    return { std::exp2 (2.0f * (c.k[1] - 0.5f)) * ind.indPitch, 0.62f * c.k[0] + 0.08f,
             (float) ind.length / (float) c.sampleRate };
}

// Rises in a straight line to 1 and then falls exponentially. Both pieces equal 1 at tau = rise,
// so there is no jump.
float burstEnvelope (float tau, float rise, float fall) noexcept
{
    return tau < rise ? tau / rise : std::exp (-(tau - rise) / fall);
}
} // namespace

// Any value of phony other than 0 or 1 lands in the last table, so the result is never null.
// `count` is written on each path and must point somewhere.
const ModelDef* modelTable (int phony, int* count) noexcept
{
    if (phony == 0)
    {
        *count = 7;
        return biophony;
    }
    if (phony == 1)
    {
        *count = 10;
        return geophony;
    }
    *count = 6;
    return anthrophony;
}

// Negative numbers become the first model and numbers past the end the last one, so an index kept
// from a longer table still finds a row.
int clampModelIndex (int phony, int index) noexcept
{
    int count = 0;
    modelTable (phony, &count);
    return juce::jlimit (0, count - 1, index);
}

// The reference points into a static table, so an Individual can hold on to its address for as
// long as it likes.
const ModelDef& modelAt (int phony, int index) noexcept
{
    int count = 0;
    const auto* table = modelTable (phony, &count);
    return table[clampModelIndex (phony, index)];
}

//==============================================================================
void Resonator::design (float f, float q, double sr) noexcept
{
    // Remembers the values as they were asked for, before the limits below are applied.
    designedF = f;
    designedQ = q;
    // The upper limit keeps the centre clear of half the sample rate, where the filter would
    // collapse.
    const double fc = juce::jlimit (10.0, 0.47 * sr, (double) f);
    const double w = juce::MathConstants<double>::twoPi * fc / sr;
    const double qq = std::max ((double) q, 0.5);
    const double alpha = std::sin (w) / (2.0 * qq);
    const double n = 1.0 / (1.0 + alpha);
    // Scaling by Q makes the gain at the centre equal to Q. The first output after a strike is
    // then nearly independent of Q, and a higher Q just rings for longer.
    b0 = (float) (qq * alpha * n);
    a1 = (float) (-2.0 * std::cos (w) * n);
    a2 = (float) ((1.0 - alpha) * n);
}

// The filter memory is cleared for all slots, not just those in use, because add fills in
// coefficients and leaves the memory alone. Old coefficients can stay, as nothing past `count` is
// processed.
void ModeBank::clear() noexcept
{
    count = 0;
    s1.fill (0.0f);
    s2.fill (0.0f);
}

// Returns false and adds nothing when the bank is full or the frequency is too high. The negated
// comparison also turns away a frequency that is not a number. Most callers ignore the result, so
// the mode simply goes missing from the sound.
bool ModeBank::add (float f, float q, float g, double sr, bool normalise) noexcept
{
    if (count >= maxModes || ! (f < 0.47 * sr))
        return false;
    Resonator r;
    r.design (f, q, sr);
    const int i = count++;
    b0[(size_t) i] = r.b0;
    a1[(size_t) i] = r.a1;
    a2[(size_t) i] = r.a2;
    freq[(size_t) i] = f;
    // Normalising divides by the root of Q, taming narrow modes: a Q of 100 brings the gain down
    // to a tenth. Without it the level is corrected by frequency instead.
    gain[(size_t) i] = normalise ? g / std::sqrt (std::max (q, 0.5f)) : g * tiltGain (f, sr);
    return true;
}

float ModeBank::process (float x) noexcept
{
    alignas (16) std::array<float, maxModes> out;
    const int n = count;
    // Independent lanes: the compiler runs these four at a time.
    for (int i = 0; i < n; ++i)
    {
        // A two-pole band-pass with two memory cells. Its middle input coefficient is zero and its
        // last one is -b0, which is why b0 alone is stored.
        const float y = b0[(size_t) i] * x + s1[(size_t) i];
        s1[(size_t) i] = s2[(size_t) i] - a1[(size_t) i] * y;
        s2[(size_t) i] = -b0[(size_t) i] * x - a2[(size_t) i] * y;
        out[(size_t) i] = y * gain[(size_t) i];
    }
    // Four running sums keep the additions in step with the lanes; the up to three modes left over
    // go into the first sum.
    float sum[4] = { 0, 0, 0, 0 };
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l)
            sum[l] += out[(size_t) (i + l)];
    for (; i < n; ++i)
        sum[0] += out[(size_t) i];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// Tunes a second-order Butterworth high-pass at `low` and a low-pass at `high`. It sets
// coefficients only, so callers that need silence at the start clear the state themselves.
void BandLimitPair::design (float low, float high, double sr) noexcept
{
    const double nyq = 0.49 * sr;
    auto section = [sr] (Biquad& q, double f, bool highPass) {
        // The tangent warps the corner in advance, so the digital filter turns over at exactly f.
        const double g = std::tan (juce::MathConstants<double>::pi * f / sr);
        const double n = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * g + g * g);
        if (highPass)
        {
            q.b0 = (float) n;
            q.b1 = (float) (-2.0 * n);
            q.b2 = (float) n;
        }
        else
        {
            q.b0 = (float) (g * g * n);
            q.b1 = (float) (2.0 * g * g * n);
            q.b2 = (float) (g * g * n);
        }
        q.a1 = (float) (2.0 * (g * g - 1.0) * n);
        q.a2 = (float) ((1.0 - juce::MathConstants<double>::sqrt2 * g + g * g) * n);
    };
    // Both corners are kept between 1 Hz and just under half the sample rate, where the tangent
    // would blow up.
    section (highPass, juce::jlimit (1.0, nyq, std::max ((double) low, 1.0)), true);
    section (lowPass, juce::jlimit (1.0, nyq, std::min ((double) high, nyq - 10.0)), false);
}

// Starts a bubble in the next slot of the ring. When all slots are in use the oldest one is
// overwritten even if it still sounds, so a dense shower never allocates or fails.
void BubbleBank::spawn (float f, float chirp, float amp, float click, float weight, double sr, juce::Random& rng,
                        float panSpread) noexcept
{
    auto& b = bubbles[(size_t) next];
    next = (next + 1) % size;
    // An equal-power pan. A spread of 0 gives a quarter of pi and the same 0.707 on both sides; a
    // spread of 1 reaches from hard left to hard right.
    const float angle = (bipolar (rng) * juce::jlimit (0.0f, 1.0f, panSpread) + 1.0f) * pi * 0.25f;
    b.left = std::cos (angle);
    b.right = std::sin (angle);
    b.freq = std::max (20.0f, std::min (f, (float) (0.45 * sr)));
    // The time constant is 5.04 / frequency in seconds, so a 1 kHz bubble fades over about 5 ms
    // and low ones last longer. The floor is a tenth of a millisecond.
    const float tau = std::max (12000.0f / b.freq * 0.00042f, 0.0001f);
    b.decay = (float) std::exp (-1.0 / (sr * tau));
    // Stored as Hz per sample, with the full rise spread over five time constants. At 1 kHz, 44.1
    // kHz and a chirp of 0.5 that is 500 Hz over about 1111 samples, or 0.45 Hz each.
    b.chirp = b.freq * chirp / std::max (1.0f, 5.0f * tau * (float) sr);
    b.amp = amp;
    b.clickAmp = click;
    b.clickDecay = (float) std::exp (-1.0 / (sr * 0.0007));
    b.clickCoefficient = onePoleCoefficient (2200.0f, sr);
    b.phase = 0.0f;
    b.position = {};
    // The tone is a rotating vector: `step` turns it each sample and `chirpTurn` turns `step`.
    // That costs sines and cosines here but none while rendering.
    b.step = Phasor::at ((float) (juce::MathConstants<double>::twoPi * b.freq / sr));
    b.chirpTurn = Phasor::at ((float) (juce::MathConstants<double>::twoPi * b.chirp / sr));
    // Divides by the starting level so that `weight` alone sets the loudness; the floor of 0.35
    // stops very faint bubbles from being blown up.
    b.weight = weight / std::max (amp + click, 0.35f);
    b.active = true;
}

// Returns the mid signal and adds to `side`, so a caller can gather several sources in it. One
// noise value per sample is shared by all bubbles, which keeps the number of draws independent of
// how many are sounding.
float BubbleBank::render (double sr, juce::Random& rng, float& side) noexcept
{
    const float n = bipolar (rng);
    float l = 0.0f, r = 0.0f;
    juce::ignoreUnused (sr);
    for (auto& b : bubbles)
    {
        if (! b.active)
            continue;
        float click = 0.0f;
        if (b.clickAmp > 0.0001f)
        {
            // Subtracting the smoothed noise from the noise leaves its high part, which makes the
            // click.
            b.clickState = b.clickCoefficient * b.clickState + (1.0f - b.clickCoefficient) * n;
            click = (n - b.clickState) * b.clickAmp * 0.9f;
            b.clickAmp *= b.clickDecay;
        }
        float out = click;
        if (b.amp > 0.0001f)
        {
            out = b.position.im * b.amp + click;
            b.position.turn (b.step);
            b.step.turn (b.chirpTurn);
            b.amp *= b.decay;
        }
        else if (b.clickAmp <= 0.0001f)
            b.active = false;
        l += out * b.weight * b.left;
        r += out * b.weight * b.right;
    }
    side += (l - r) * 0.70710677f;
    return (l + r) * 0.70710677f;
}

// Adds up the rate until it passes a threshold, then emits one crackle. With irregularity 0 the
// threshold is exactly 1 and the crackles come evenly; with 1 it varies from 0.2 to 1.8 and is
// drawn afresh at every sample.
float CrackleGenerator::next (float rate, float irregularity) noexcept
{
    float out = 0.0f;
    // The small floor keeps the sum moving when the rate is zero or negative.
    accumulator += std::max (rate, 1e-7f);
    if (accumulator >= 1.0f + (2.0f * rng.nextFloat() - 1.0f) * 0.8f * irregularity)
    {
        accumulator = (0.7f + 0.3f * rng.nextFloat()) * base;
        out = (accumulator - base) * (0.5f + 0.5f * rng.nextFloat());
        // Up to 30 % of crackles set off a train of 2 to 5 weaker ones, 20 to 399 samples apart. A
        // new train replaces one that is still running.
        if (rng.nextFloat() < 0.3f * irregularity)
        {
            echoCount = 2 + (rng.nextInt (4));
            echoAmp = out;
            echoCountdown = 20 + rng.nextInt (380);
        }
    }
    if (echoCount > 0 && --echoCountdown <= 0)
    {
        out += (0.15f + 0.35f * rng.nextFloat()) * echoAmp;
        --echoCount;
        echoCountdown = 20 + rng.nextInt (380);
    }
    return out;
}

// `writeIndex` is the slot to be written next, so a delay of 1 is the newest sample. With
// writeIndex 10 and a delay of 2.25 the result is 0.75 of slot 8 plus 0.25 of slot 7.
float readDelayFractional (const brimvale::UntouchedZerosVector<float>& ring, int writeIndex, float delay) noexcept
{
    const int n = (int) ring.size();
    if (n < 4)
        return 0.0f;
    // Stopping two short of the length keeps the older neighbour inside the ring and off the slot
    // about to be overwritten. Shorter delays read as 1.
    const float d = delay < 1.0f ? 1.0f : std::min (delay, (float) (n - 2));
    const int whole = (int) std::floor (d);
    const float frac = d - (float) whole;
    // The remainder of a negative number is negative in C++, hence the correction that follows.
    int i = (writeIndex - whole) % n;
    if (i < 0)
        i += n;
    const int j = i == 0 ? n - 1 : i - 1;
    return (1.0f - frac) * ring[(size_t) i] + frac * ring[(size_t) j];
}

void Individual::clearCall() noexcept
{
    sounding = false;
    count = 0;
    modes.clear();
}

// The buffers only grow, so going back to a lower rate keeps the larger memory. Readers must
// therefore go by the lengths set here and not by the vector sizes alone. This is the step that
// may allocate, and it belongs outside the audio path.
void sizeThunderBuffers (Individual& ind, double sampleRate)
{
    ind.burstALength = std::max (1, (int) (0.22 * sampleRate));
    ind.burstBLength = std::max (1, (int) (0.35 * sampleRate));
    if ((int) ind.burstA.size() < ind.burstALength)
        ind.burstA.resize ((size_t) ind.burstALength, 0.0f);
    if ((int) ind.burstB.size() < ind.burstBLength)
        ind.burstB.resize ((size_t) ind.burstBLength, 0.0f);
}

//==============================================================================
namespace
{
// Fills the bank with the modes of a rectangular plate from an 8 by 8 grid. Mode (1, 1) lies at L
// and the others follow by ratio: with the second knob at 0.5, a is 5.29 and mode (2, 1) lies at
// 9.29 / 6.29 = 1.48 times L.
void setUpPlate (const ModelContext& c, Individual& ind, float carrier)
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const float L = (430.0f * k[0] + 14.0f) * carrier;
    const float a = std::pow (2.4f * k[1] + 1.1f, 2.0f);
    const float split = 0.012f * k[4] + 0.001f;
    const float D = 22.0f * k[5] + 0.08f;
    const float e = 1.75f - k[7];
    const float lambda0 = a + 1.0f;
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j)
        {
            const float lambda = (float) (j * j) * a + (float) (i * i);
            const float f = lambda * L / lambda0;
            // Skips instead of stopping, because the frequency drops back each time the outer
            // index moves on. A grid point can add two modes, so the limits of 93 and 95 hold the
            // bank to 95.
            if (f > 16000.0f || ind.modes.count > 93)
                continue;
            const float r = f / std::max (L, 1e-6f);
            // Draws are taken one per statement, which fixes their order; inside one expression
            // the compiler could choose it.
            const float u1 = uniform (rng);
            // Higher modes ring for a shorter time. The random stretch lets single modes last far
            // longer when the spread knob is up, and the limits keep them between 0.02 and 14
            // seconds.
            const float T = juce::jlimit (0.02f, 14.0f, 0.05f * std::exp (5.5f * k[6] * u1) * D * std::pow (r, -0.45f));
            const float u2 = uniform (rng);
            const float amplitude = (0.35f + 0.65f * u2) / (std::pow (r, e) + 1.0f);
            ind.modes.add (f, decayQ (f, T), amplitude, sr, false);
            const float u3 = uniform (rng);
            // Just over half the modes get a slightly sharper and quieter twin, and the two beat
            // against each other. At a split of 0.01 the twin lies 0.4 to 1.6 % higher.
            if (u3 < 0.55f && ind.modes.count < 95)
            {
                const float u4 = uniform (rng);
                const float fp = f * (1.0f + (0.4f + 1.2f * u4) * split);
                ind.modes.add (fp, std::max (0.9f * pi * f * T / 6.9078f, 0.6f), 0.72f * amplitude, sr, false);
            }
        }
}

// Readies everything for the strike ahead of time: the approach filter, five crack bands, two
// noise bursts and five tail bands. Nothing here sounds by itself; renderThunder sets it off when
// the call reaches the strike.
void setUpThunder (const ModelContext& c, Individual& ind, float P)
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    ind.approach.design (40.0f * P, 300.0f * P, sr);
    ind.approach.clearState();
    ind.walk = 0.0f;
    const float S = k[4] + 0.5f, F = 110.0f * P;
    for (int i = 0; i < 5; ++i)
    {
        // With the spread knob at 0.5 the power is 1, so at pitch 1 the second band centres on 230
        // Hz and runs from about 140 to 320 Hz.
        const float centre = std::pow (crackRatios[(size_t) i], S) * F;
        ind.crackPairs[(size_t) i].design (centre - centre * crackWidths[(size_t) i] * 0.5f,
                                           centre + centre * crackWidths[(size_t) i] * 0.5f, sr);
        ind.crackPairs[(size_t) i].clearState();
        // Used by renderThunder to stretch each band's decay time, not its level.
        ind.crackGains[(size_t) i] = 0.85f + 0.4f * uniform (rng);
    }
    // The buffers were sized in prepare: filling them allocates nothing.
    const int lengthA = std::min (ind.burstALength, (int) ind.burstA.size());
    for (int j = 0; j < lengthA; ++j)
        ind.burstA[(size_t) j] = bipolar (rng) * burstEnvelope ((float) (j / sr), 0.0066f, 0.099f);
    // This longer and slower burst is the common source for all the echoes, each of which filters
    // it through a band of its own.
    const int lengthB = std::min (ind.burstBLength, (int) ind.burstB.size());
    for (int j = 0; j < lengthB; ++j)
        ind.burstB[(size_t) j] = bipolar (rng) * burstEnvelope ((float) (j / sr), 0.0105f, 0.1575f);
    const float tailBands[5][2] = { { 35, 70 }, { 60, 130 }, { 110, 220 }, { 200, 400 }, { 350, 700 } };
    for (int i = 0; i < 5; ++i)
    {
        ind.tailPairs[(size_t) i].design (tailBands[i][0] * P, tailBands[i][1] * P, sr);
        ind.tailPairs[(size_t) i].clearState();
        ind.tailWalk[(size_t) i] = 0.0f;
    }
    // Marks the strike as still to come. A crack index of -1 means that no crack is playing.
    ind.started = false;
    ind.crackIndex = -1;
    ind.thumps = { -1, -1, -1 };
    for (auto& echo : ind.echoes)
    {
        echo.active = false;
        echo.pair.clearState();
    }
}

// Builds the rumble as one struck bank: five crack modes and three low punch modes, all driven
// later by a single excitation. Unlike the thunder setup it fills no buffers, as renderRumble
// makes its noise while it runs.
void setUpRumble (const ModelContext& c, Individual& ind, float P)
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const float Dm = 0.4f * k[5] + 0.02f, Kx = 1.2f * k[4] + 0.4f;
    for (int i = 0; i < 5; ++i)
    {
        const float f = std::min (std::pow (rumbleRatios[(size_t) i], Kx) * 98.0f * P, 16000.0f);
        const float q = std::max ((0.85f + 0.4f * uniform (rng)) * Dm * pi * f / 6.9078f, 0.6f);
        ind.modes.add (f, q, crackWeights[(size_t) i], sr, false);
    }
    const float Mp = 0.5f * k[3] + 0.75f, Gp = 2.2f * k[3] + 0.4f;
    // Each row holds a frequency in Hz, a decay in seconds and a level. The punch knob raises
    // pitch and level together, the pitch from 0.75 to 1.25 times.
    const float punch[3][3] = { { 55.0f, 0.098f, 1.0f }, { 78.0f, 0.07f, 0.55f }, { 44.0f, 0.1225f, 0.65f } };
    for (auto& p : punch)
    {
        const float f = p[0] * Mp * P;
        ind.modes.add (f, decayQ (f, p[1]), p[2] * Gp, sr, false);
    }
    // The tail bands follow "Rumble Band" through the call (tailSample).
    for (int i = 0; i < 5; ++i)
    {
        ind.resonators[(size_t) i].design (49.0f * P * rumbleBands[(size_t) i], 1.4f, sr);
        ind.resonators[(size_t) i].clearState();
        ind.tailWalk[(size_t) i] = 0.0f;
    }
    ind.walk = 0.0f;
    ind.started = false;
    // This counter runs down to 0 here, whereas the thunder's runs up and rests at -1. The two
    // renderers must not read each other's convention.
    ind.crackIndex = 0; // the crack countdown
    ind.thumps = { -1, -1, -1 };
    ind.echoes[0].active = false;
}
} // namespace

// Called once per call, before its first sample. The length and level are drawn before the model
// is looked at, so those draws come in the same order for all models, and the bank is emptied
// before the model's setup adds to it.
void startEvent (const ModelContext& c, Individual& ind) noexcept
{
    auto& rng = *c.rng;
    const double sr = c.sampleRate;
    const float* k = c.k;
    // Full jitter varies the length by up to 40 % either way, so a call of 1 s lasts between 0.6
    // and 1.4 s.
    const float lengthScale = 1.0f + bipolar (rng) * c.jitter * 0.4f;
    // The minimum of 32 samples also keeps divisions by the length away from zero.
    ind.length = std::max (32, (int) (lengthScale * c.duration * (float) sr));
    ind.count = 0;
    ind.callGain = 0.55f + 0.45f * uniform (rng);
    ind.sounding = true;
    ind.phase1 = ind.phase2 = ind.phase3 = 0.0f;
    ind.ribIndex = 0;
    ind.alternate = false;

    const ModelDef& def = modelAt (c.phony, c.model);
    ind.model = &def;
    ind.modes.clear();
    // Three independent factors on the model's own frequency. renderEventSample forms the same
    // product for each sample, so niche or transposition can move the excitation during a call
    // while the modes tuned here stay put.
    const float carrier = ind.indPitch * c.niche * c.pitchRatio;

    switch (def.kind)
    {
        case K::cricket:
        case K::katydid:
        {
            // With the first two knobs at 0.5 a cricket sits at 5 kHz with a Q of 60, plus weak
            // modes at 10.1 kHz and 2.55 kHz. The katydid differs in its much lower Q alone.
            const float f = (6000.0f * k[0] + 2000.0f) * carrier;
            const float q = (def.kind == K::cricket ? 80.0f * k[1] + 20.0f : 26.0f * k[1] + 6.0f) * ind.indQ;
            ind.modes.add (f, q, 1.0f, sr, true);
            ind.modes.add (2.02f * f, 0.45f * q, 0.1f, sr, true);
            ind.modes.add (0.51f * f, 14.0f, 0.045f, sr, true);
            break;
        }
        case K::cicada:
        {
            const float fm = (12500.0f * k[0] + 1500.0f) * carrier;
            const float q = (110.0f * k[1] + 30.0f) * ind.indQ;
            ind.modes.add (fm, q, 1.0f, sr, true);
            ind.modes.add (1.63f * fm, 0.7f * q, 0.45f * (k[7] + 0.4f), sr, true);
            ind.modes.add (2.31f * fm, 0.55f * q, 0.28f * (k[7] + 0.3f), sr, true);
            // The extra high band is left out near zero, so it uses no slot in the bank. Its
            // frequency is capped at 17 kHz.
            if (k[6] > 0.02f)
                ind.modes.add (std::min (3.71f * fm, 17000.0f), 1.6f * q, 1.7f * k[6], sr, true);
            break;
        }
        case K::frog:
        {
            const float fo = (900.0f * k[0] + 60.0f) * carrier;
            // Turning the second knob up lowers this resonance from 2.64 to 0.56 times the base
            // frequency, as a larger sac would, within fixed limits.
            const float fs = juce::jlimit (90.0f, 3200.0f, ((1.0f - k[1]) * 1.3f + 0.35f) * fo * 1.6f);
            ind.modes.add (fs, 9.0f * k[1] + 3.5f, 1.0f, sr, false);
            ind.modes.add (2.35f * fs, 10.0f * k[1] + 4.0f, 0.55f, sr, false);
            ind.modes.add (4.1f * fs, 5.0f, 0.22f, sr, false);
            ind.modes.add (fo, 7.0f, 0.3f, sr, false);
            break;
        }
        case K::anuran:
        {
            // The clamp comes before the carrier, so transposition can still move the mode past
            // these limits; the bank turns it away if it gets too high.
            const float fd = juce::jlimit (120.0f, 9000.0f, 6200.0f * k[2] + 150.0f) * carrier;
            // The cube makes Q fall quickly at first: 79.6 at knob 0, about 11.4 at 0.5 and 1.6 at
            // 1.
            const float q = 78.0f * std::pow (1.0f - k[3], 3.0f) + 1.6f;
            ind.modes.add (fd, q, 1.0f, sr, true);
            ind.modes.add (1.97f * fd, 0.55f * q, 0.16f * k[3], sr, true);
            ind.modes.add (0.5f * fd, 0.45f * q, 0.08f * k[3], sr, true);
            break;
        }
        case K::rain:
        {
            const float f = juce::jlimit (200.0f, 9000.0f, 5000.0f * k[3] + 1200.0f);
            ind.modes.add (f, 3.0f, 0.8f, sr, true);
            break;
        }
        case K::rainSurface:
        {
            const float H = (1500.0f * k[2] + 90.0f) * carrier;
            const float T = 1.4f * k[4] * k[4] + 0.02f;
            int accepted = 0;
            for (int j = 1; j <= 5 && accepted < 20; ++j)
                for (int n = 1; n <= 4 && accepted < 20; ++n)
                {
                    const float fj = (float) j, fn = (float) n;
                    // The last knob blends from the plain product of the two indices to a
                    // plate-like pattern. For j = 1, n = 2 the ratio goes from 2 to 3.09.
                    const float ratio = ((2.3f * fn * fn + fj * fj) / 3.3f - fn * fj) * k[7] + fn * fj;
                    const float f = ratio * H;
                    if (f > 15000.0f)
                        continue;
                    const float L = fj + fn - 2.0f;
                    const float q = std::max (pi * f * (T / (0.7f * L + 1.0f)) / 6.9078f, 0.6f);
                    // Counts just the modes the bank took, so ones rejected for their frequency do
                    // not use up the allowance.
                    if (ind.modes.add (f, q, 1.0f / (0.55f * L + 1.0f), sr, false))
                        ++accepted;
                }
            break;
        }
        case K::fire:
        {
            const float base = (5200.0f * k[0] + 600.0f) * ind.indPitch;
            const float q = 40.0f * k[1] + 8.0f;
            // Five modes spread evenly in octaves around the base. With the second knob at 0.2 the
            // spread is one octave, from 0.71 to 1.41 times the base.
            for (int i = 0; i < 5; ++i)
                ind.modes.add (std::exp2 ((0.25f * (float) i - 0.5f) * (2.5f * k[1] + 0.5f)) * base, q,
                               1.0f / (0.7f * (float) i + 1.0f), sr, true);
            ind.extra.design (juce::jlimit (40.0f, 400.0f, 240.0f * k[3] + 60.0f), 2.4f, sr);
            break;
        }
        case K::thunder: setUpThunder (c, ind, gestureOf (c, ind).pitch); break;
        case K::rumble: setUpRumble (c, ind, gestureOf (c, ind).pitch); break;
        case K::plateShear:
        case K::plateImpact:
        case K::bell: setUpPlate (c, ind, carrier); break;
        case K::metalBar:
        {
            const float Kf = (900.0f * k[0] + 80.0f) * carrier;
            const float H = 0.7f * k[1] + 0.3f;
            const float J = 1.0f + 0.01f * k[4] + 0.0004f;
            for (int i = 0; i < 6; ++i)
            {
                const float u = uniform (rng);
                const float f = Kf * barRatios[(size_t) i] * (1.0f + 0.0016f * (u - 0.5f));
                // The partials rise, and the random detuning of under 0.1 % cannot reorder them,
                // so the first one too high ends the loop.
                if (f > 17000.0f)
                    break;
                const float T = (11.0f * k[5] + 0.5f) / (1.15f * (float) i + 1.0f);
                const float amplitude = std::pow (H, (float) i);
                ind.modes.add (f, decayQ (f, T), amplitude, sr, false);
                // The twin is between 0.04 and 1.04 % sharp. At 440 Hz the widest setting beats
                // about 4.6 times a second.
                if (k[3] > 0.02f)
                    ind.modes.add (J * f, std::max (0.95f * pi * f * T / 6.9078f, 0.6f), 0.6f * amplitude * k[3], sr, false);
            }
            break;
        }
        case K::machinery:
        {
            const float v = (900.0f * k[0] + 60.0f) * carrier;
            for (int i = 1; i <= 7; ++i)
            {
                const float fi = (float) i;
                // Partials drift upwards from the harmonic series: the second lies at 2.096 times
                // the base instead of 2.
                const float f = (0.012f * fi * fi + 1.0f) * v * fi;
                if (f > 14000.0f)
                    break;
                ind.modes.add (f, 70.0f * k[4] + 14.0f, 1.0f / (0.55f * fi + 1.0f), sr, false);
            }
            ind.extra.design (juce::jlimit (60.0f, 6000.0f, 3000.0f * k[2] + 200.0f), 1.8f, sr);
            break;
        }
        // These models put no modes in the bank. Their renderers work from noise, oscillators or
        // bubbles and tune the filters as they go.
        case K::songbird:
        case K::owl:
        case K::surf:
        case K::stream:
        case K::wind:
        case K::rainfall:
        case K::oceanSurf:
        case K::distantRoad: break;
    }

    // These two sound without a break, so the call gets a length of 2^30 samples, over six hours
    // at 48 kHz, and a fixed level instead of the drawn one.
    if (def.kind == K::rainfall || def.kind == K::oceanSurf)
    {
        ind.length = 1 << 30;
        ind.count = 0;
        ind.callGain = 1.0f;
    }
    // True for the distant road alone, because renderFlow already mixes a delayed reflection into
    // that model.
    ind.ownGroundReflection = def.kind == K::distantRoad;
}

//==============================================================================
namespace
{
// One noise source drives four resonators whose pitch follows the wind speed. Wind returns early
// with a second noise for its stereo side; the distant road goes on and replaces the mono signal
// with a passing vehicle.
float renderFlow (const ModelContext& c, Individual& ind, float x, float carrier, float drawn) noexcept
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const float n = bipolar (rng);
    const float U = 0.5f + 24.0f * k[0];
    const float s = std::sin (twoPi * 0.7f * x);
    // At weather 0 the speed follows the call's own slow sine; at 1 the shared gust takes over
    // completely. With both speed and gustiness favourable, 12.5 can swing up to about 23.1.
    const float V = U * (1.0f + 0.85f * k[1] * (s + (2.0f * c.gust - 1.0f - s) * c.weather));
    // The floor keeps the powers and the resonator frequencies below from reaching zero or going
    // negative in a deep lull.
    const float Vp = std::max (V, 0.3f);
    const float A = std::pow (Vp / U, 2.2f);
    const float D0 = 0.09f * k[2] + 0.0012f, S = 0.5f + 4.5f * k[3];
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float D = D0 * std::exp2 (S * ((float) i / 3.0f - 0.5f));
        // The tone of air flowing past a rod: 0.2 times speed over diameter. A speed of 12.5 and a
        // diameter of 0.0462 give about 54 Hz.
        const float f = juce::jlimit (25.0f, (float) (0.4 * sr), 0.2f * Vp / D) * carrier * drawn;
        auto& r = ind.resonators[(size_t) i];
        r.follow (f, 3.0f + 14.0f * k[4], sr);
        sum += r.process (n) * 0.3f / (1.0f + 40.0f * D);
    }
    const float tiltCut = 150.0f + 1200.0f * k[7];
    const float hissCut = (float) std::min (0.49 * sr, 2400.0);
    const float t = ind.lowPasses[0].process (n, tiltCut, sr);
    const float h = ind.lowPasses[1].process (n, hissCut, sr);
    const float T = 0.6f * k[5] + 0.4f;
    float w = A * sum + 0.15f * k[6] * n + T * (0.16f * h + 0.85f * t);

    if (ind.model->kind == K::wind)
    {
        // Separate noise and separate filter memories keep the side signal unrelated to the
        // middle, which is what makes it sound wide.
        const float n2 = bipolar (rng);
        const float t2 = ind.lowPasses[2].process (n2, tiltCut, sr);
        const float h2 = ind.lowPasses[3].process (n2, hissCut, sr);
        ind.side += 1.3f * (0.15f * k[6] * n2 + T * (0.16f * h2 + 0.85f * t2));
        return w;
    }

    // Distant road: a passing vehicle with its own ground reflection.
    auto& tyre = ind.resonators[4];
    tyre.follow (juce::jlimit (200.0f, 4000.0f, 1800.0f * k[2] + 500.0f), 1.1f, sr);
    const float ty = tyre.process (n);
    const float tt = ind.lowPasses[0].process (n, tiltCut, sr);
    ind.phase1 += (120.0f * k[5] + 40.0f) / (float) sr;
    wrapCycle (ind.phase1);
    const float e = 0.18f * k[5] * (std::sin (twoPi * ind.phase1) + 0.5f * std::sin (2.0f * twoPi * ind.phase1));
    const float sig = 1.4f * ty + 0.5f * tt + e;
    const float G = 4.0f + 90.0f * k[6];
    // The vehicle travels from -6 G through 0 at mid-call to +6 G, so it is nearest at x = 0.5.
    const float along = (x - 0.5f) * 2.0f * 6.0f * G;
    const float H = std::sqrt (G * G + along * along);
    const float direct = std::sqrt (H * H + 1.5625f);
    const float reflected = std::sqrt (H * H + 3.8025f);
    // The extra path of the reflection, turned into samples at 343 m/s. At the closest pass with
    // the distance knob at 0 the paths are 4.19 and 4.45, so at 48 kHz the delay is about 36
    // samples. It shrinks as the vehicle moves off, and that sweeps the comb.
    const float d = (float) sr * std::max (reflected - direct, 0.0f) / 343.0f;
    float r = 0.0f;
    if (! ind.reflectionLine.empty())
    {
        // The new sample goes in before the read and the index moves past it, so the shortest
        // delay of 1 returns the current sample.
        ind.reflectionLine[(size_t) ind.reflectionIndex] = sig;
        if (++ind.reflectionIndex >= (int) ind.reflectionLine.size())
            ind.reflectionIndex = 0;
        r = readDelayFractional (ind.reflectionLine, ind.reflectionIndex, d);
    }
    const float rl = ind.lowPasses[4].process (r, 1200.0f + 5000.0f * k[4], sr);
    juce::ignoreUnused (w);
    // The level halves at the nearest point and drops to about 0.14 at either end. Subtracting the
    // reflection cuts notches, and the depth weakens as the fifth knob goes up.
    w = (0.4f + 1.6f * k[1]) * (1.0f / (1.0f + H / std::max (G, 2.0f))) * (sig - (0.35f + 0.55f * (1.0f - k[4])) * rl);
    return w;
}

// The rumbling before the strike, shared by both thunder models, which pass in their own filtered
// noise as y. It flutters faster and deeper as the strike draws near.
float approachSample (const ModelContext& c, Individual& ind, float x, float M, float y) noexcept
{
    auto& rng = *c.rng;
    const float len = (float) ind.length / (float) c.sampleRate;
    ind.walk += 0.002f * (bipolar (rng) - ind.walk);
    const float q = std::tanh (2.0f * ind.walk);
    const float tau = len * (M - x);
    // The flutter runs at 7 Hz at the strike and slower before it: 3 seconds ahead it is 3.7 Hz,
    // and never under 1.5.
    const float rate = juce::jlimit (1.5f, 7.0f, 7.0f - 1.1f * tau);
    const float prog = juce::jlimit (0.0f, 1.0f, 1.0f - tau / std::max (M * len, 0.001f));
    ind.phase1 += rate / (float) c.sampleRate;
    wrapCycle (ind.phase1);
    return ((0.5f + 0.5f * q) * 0.55f + 0.15f) * y * (1.0f + 0.6f * c.k[2] * std::pow (prog, 1.5f) * std::sin (twoPi * ind.phase1));
}

// The banded tail; "Rumble" redesigns its five resonators at every sample
// at 49 P x band ratio, so the tail band follows "Rumble Band" as it turns.
float tailSample (const ModelContext& c, Individual& ind, float ts, bool rumble, float P) noexcept
{
    auto& rng = *c.rng;
    const float Dt = 2.5f * c.k[6] + 0.25f;
    float w = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        auto& v = ind.tailWalk[(size_t) i];
        // A slow random walk per band drives the level between 0.35 and 1 further down, so the
        // tail rolls instead of fading evenly.
        v += 0.02f * tailSpeeds[(size_t) i] * (bipolar (rng) - v);
        const float b = bipolar (rng);
        if (rumble)
            ind.resonators[(size_t) i].follow (49.0f * P * rumbleBands[(size_t) i], 1.4f, c.sampleRate);
        const float y = rumble ? ind.resonators[(size_t) i].process (b) : ind.tailPairs[(size_t) i].process (b);
        // The tail knob at 0.5 gives a base of 1.5, so the lowest band fades with a time constant
        // of 8.25 s and the highest with 1.8 s.
        w += y * std::exp (-ts / (Dt * tailDecays[(size_t) i])) * ((0.5f * std::tanh (2.0f * v) + 0.5f) * 0.65f + 0.35f)
             * tailWeights[(size_t) i];
    }
    return w;
}

// Plays the approach until the strike point M, then adds up four layers: the crack, three thumps,
// the rolling tail and up to one echo per slot.
float renderThunder (const ModelContext& c, Individual& ind, float x) noexcept
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const auto [P, M, len] = gestureOf (c, ind);
    float w = 0.0f;
    if (x < M)
        return approachSample (c, ind, x, M, ind.approach.process (bipolar (rng)));
    // Runs once, on the first sample past the strike. The negative counters are waiting times, so
    // the second and third thump start 15 and 35 ms after the first.
    if (! ind.started)
    {
        ind.started = true;
        ind.crackIndex = 0;
        ind.thumps = { 0, -(int) (0.015 * sr), -(int) (0.035 * sr) };
    }
    if (ind.crackIndex >= 0)
    {
        const int lengthA = std::min (ind.burstALength, (int) ind.burstA.size());
        for (int i = 0; i < 5; ++i)
        {
            // All bands read the same burst, each starting later than the one below it, up to 20
            // ms for the highest.
            const int j = ind.crackIndex - (int) (sr * crackDelays[(size_t) i]);
            if (j >= 0 && j < lengthA)
                w += ind.crackPairs[(size_t) i].process (ind.burstA[(size_t) j])
                     * std::exp (-((float) j / (float) sr) / ((0.3f * k[5] + 0.03f) * ind.crackGains[(size_t) i]))
                     * crackWeights[(size_t) i] * 0.9f;
        }
        // Carries on 30 ms past the burst, more than the longest band delay, so the late bands are
        // not cut off.
        if (++ind.crackIndex > lengthA + (int) (0.03 * sr))
            ind.crackIndex = -1;
    }
    const float Gp = 2.2f * k[3] + 0.4f, Mp = 0.5f * k[3] + 0.75f;
    const int ends[3] = { (int) (0.28 * sr), (int) (0.2 * sr), (int) (0.35 * sr) };
    for (int t = 0; t < 3; ++t)
    {
        int& counter = ind.thumps[(size_t) t];
        // Below zero the counter is still waiting; from zero on it is the thump's age in samples,
        // and past its end the thump stays silent.
        if (counter < 0)
        {
            ++counter;
            continue;
        }
        if (counter >= ends[t])
            continue;
        const float tau = (float) counter / (float) sr;
        const float b = bipolar (rng);
        if (t == 0)
            w += Gp * (0.15f * b * std::exp (-tau / 0.042f) + std::sin (twoPi * tau * 55.0f * Mp * P) * std::exp (-tau / 0.098f));
        else if (t == 1)
            w += 0.55f * Gp * (0.15f * b * std::exp (-tau / 0.03f) + std::sin (twoPi * tau * 78.0f * Mp * P) * std::exp (-tau / 0.07f));
        else
            w += 0.65f * Gp * (std::sin (twoPi * tau * 44.0f * Mp * P) * std::exp (-tau / 0.1225f) + 0.15f * b * std::exp (-tau / 0.0525f));
        ++counter;
    }
    const float ts = std::max (len * (x - M), 0.0f);
    w += tailSample (c, ind, ts, false, P);
    const float Gr = 1.4f * k[7] + 0.3f;
    const int lengthB = std::min (ind.burstBLength, (int) ind.burstB.size());
    for (auto& echo : ind.echoes)
    {
        // The chance per sample is divided by the rate, so an idle slot starts 0.1 to 1.1 echoes a
        // second on average at any sample rate. The draw is taken for idle slots alone.
        if (! echo.active && (k[7] + 0.1f) / (float) sr > uniform (rng))
        {
            const float lo = 60.0f + 240.0f * uniform (rng);
            const float hi = lo + 150.0f + 500.0f * uniform (rng);
            echo.pair.design (lo * P, hi * P, sr);
            echo.read = 0;
            // Later echoes are softer: one that starts 4 seconds after the strike has about 37 %
            // of the level of one at the strike.
            echo.gain = (0.08f + 0.14f * uniform (rng)) * std::exp (-0.25f * ts) * Gr;
            echo.active = true;
        }
        if (echo.active)
        {
            if (echo.read < lengthB)
                w += echo.pair.process (ind.burstB[(size_t) echo.read++]) * echo.gain;
            if (echo.read >= lengthB)
                echo.active = false;
        }
    }
    return w;
}

// The struck-bank version of the thunder. Crack noise and thumps merge into one excitation for the
// whole bank, and its single echo is made from fresh noise on the spot.
float renderRumble (const ModelContext& c, Individual& ind, float x) noexcept
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const auto [P, M, len] = gestureOf (c, ind);
    if (x < M)
    {
        const float n = bipolar (rng);
        // Taking a low-pass out of the noise and smoothing the rest leaves a band from 40 to 300
        // Hz, scaled by the pitch.
        const float low = ind.lowPasses[1].process (n, 40.0f * P, sr);
        const float y = ind.lowPasses[0].process (n - low, 300.0f * P, sr);
        return approachSample (c, ind, x, M, y) + ind.modes.process (0.0f);
    }
    const int crackLength = (int) (0.22 * sr);
    if (! ind.started)
    {
        ind.started = true;
        ind.crackIndex = crackLength;
        // Positive counters are waiting times here, the reverse of renderThunder. A thump is one
        // impulse given when its counter reads 0, after which the counter rests at -1.
        ind.thumps = { 0, (int) (0.015 * sr), (int) (0.035 * sr) };
    }
    float E = 0.0f;
    if (ind.crackIndex >= 1)
    {
        // The index counts down, so the age of the crack is the full length minus what remains.
        const float tau = (float) (crackLength - ind.crackIndex) / (float) sr;
        E = 0.9f * bipolar (rng) * burstEnvelope (tau, 0.0066f, 0.099f);
        --ind.crackIndex;
    }
    const float impulses[3] = { 1.0f, 0.7f, 0.8f };
    for (int t = 0; t < 3; ++t)
    {
        int& counter = ind.thumps[(size_t) t];
        if (counter < 0)
            continue;
        if (counter == 0)
            E += impulses[t];
        --counter;
    }
    float w = ind.modes.process (E);
    const float ts = std::max (len * (x - M), 0.0f);
    w += tailSample (c, ind, ts, true, P);
    auto& echo = ind.echoes[0];
    const int echoLength = (int) (0.35 * sr);
    if (! echo.active && (k[7] + 0.1f) / (float) sr > uniform (rng))
    {
        const float lo = 60.0f + 240.0f * uniform (rng);
        const float hi = lo + 150.0f + 500.0f * uniform (rng);
        const float centre = 0.5f * (lo + hi) * P;
        // Q is the centre over the bandwidth. A band from 180 to 580 Hz at pitch 1 centres on 380
        // Hz with a Q of 0.95.
        echo.resonator.design (centre, std::max (centre / std::max (hi - lo, 1.0f), 0.6f), sr);
        echo.gain = (0.08f + 0.14f * uniform (rng)) * std::exp (-0.25f * ts) * (1.4f * k[7] + 0.3f);
        echo.countdown = echoLength;
        echo.active = true;
    }
    if (echo.active)
    {
        const float tau = (float) (echoLength - echo.countdown) / (float) sr;
        w += burstEnvelope (tau, 0.0105f, 0.1575f) * echo.resonator.process (bipolar (rng)) * echo.gain;
        if (--echo.countdown < 1)
            echo.active = false;
    }
    return w;
}

// Rain, surf and stream as a shower of short sine bubbles in mono, over a bank struck just for
// rain and a bed of filtered noise.
float renderPoolBubbles (const ModelContext& c, Individual& ind, float x) noexcept
{
    juce::ignoreUnused (x);
    const float* k = c.k;
    const double sr = c.sampleRate;
    auto& rng = *c.rng;
    const auto kind = ind.model->kind;
    // 3260 over a radius in millimetres is the ringing pitch of an air bubble in water. The size
    // knob at 0.5 means 2.55, or about 1278 Hz.
    const float f0 = juce::jlimit (60.0f, 16000.0f, 3260.0f / (4.5f * k[0] + 0.3f));
    float R = 5200.0f * k[5] + 40.0f;
    if (kind == K::surf)
    {
        ind.phase3 += (0.35f * k[2] + 0.03f) / (float) sr;
        wrapCycle (ind.phase3);
        // A swell depth of 0 leaves the rate alone; at 1 the shower stops altogether in each
        // trough.
        R *= (1.0f - k[3]) + k[3] * std::pow (0.5f - 0.5f * std::cos (twoPi * ind.phase3), 1.8f);
    }
    else if (kind == K::stream)
        R *= 1.8f * k[2] + 0.4f;
    // At most one bubble starts per sample, with a chance that gives R of them a second on
    // average.
    if (R / (float) sr > uniform (rng))
    {
        const float u1 = uniform (rng), u2 = uniform (rng), u3 = uniform (rng);
        const float offset = (2.6f * k[1] + 0.4f) * (u1 - 0.5f);
        auto& pool = ind.bubblePool;
        // Moves on before writing, so the slot filled longest ago is reused whether or not it has
        // faded.
        pool.next = (pool.next + 1) % BubblePool::size;
        auto& b = pool.bubbles[(size_t) pool.next];
        b.freq = juce::jlimit (20.0f, (float) (0.45 * sr), std::exp2 (offset) * f0 * ind.indPitch);
        b.amp = 0.75f * u2 * u3 + 0.25f;
        const float tau = std::max (12000.0f / b.freq * 0.00042f, 0.0001f);
        b.decay = (float) std::exp (-1.0 / (sr * tau));
        b.chirp = (1.1f * k[7] + 0.15f) * b.freq / std::max (1.0f, 5.0f * tau * (float) sr);
        b.phase = 0.0f;
        b.position = {};
        b.step = Phasor::at ((float) (juce::MathConstants<double>::twoPi * b.freq / sr));
        b.chirpTurn = Phasor::at ((float) (juce::MathConstants<double>::twoPi * b.chirp / sr));
        b.active = true;
    }
    float w = 0.0f;
    for (auto& b : ind.bubblePool.bubbles)
    {
        if (! b.active)
            continue;
        w += b.amp * b.position.im;
        b.position.turn (b.step);
        b.step.turn (b.chirpTurn);
        b.amp *= b.decay;
        if (b.amp < 0.0001f)
            b.active = false;
    }
    float E = 0.0f;
    if (kind == K::rain && 0.35f * R / (float) sr > uniform (rng))
        E = 1.2f * k[3] * bipolar (rng);
    w += ind.modes.process (E);
    // Rain takes its bed level from the seventh knob and the other two from the fifth, in line
    // with their labels. Near zero the noise and both filters are skipped, draws included.
    const float M = kind == K::rain ? k[6] : k[4];
    if (M > 0.005f)
    {
        const float n = bipolar (rng);
        const float a = ind.lowPasses[0].process (n, 5000.0f, sr);
        const float cc = ind.lowPasses[1].process (n, kind == K::surf ? 800.0f : 1900.0f, sr);
        float bed = 0.8f * a + 3.2f * cc;
        if (kind == K::surf)
        {
            const float s = 0.5f - 0.5f * std::cos (twoPi * ind.phase3);
            bed *= (1.0f - k[3]) + k[3] * s * s;
        }
        w += 2.2f * M * bed;
    }
    return w;
}

// Builds an excitation E for the current sample and sends it through the bank tuned by startEvent.
// Most models differ just in how E is made; the bubble models and the rumble have renderers of
// their own.
float renderModal (const ModelContext& c, Individual& ind, float x, float t, float m, float carrier, float drawn) noexcept
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    const float fsr = (float) sr;
    auto& rng = *c.rng;
    juce::ignoreUnused (t, m);
    float E = 0.0f;
    switch (ind.model->kind)
    {
        case K::cricket:
        case K::katydid:
        {
            ind.phase1 += (1.0f + (x - 0.5f) * (1.0f - k[3]) * 0.22f) * (0.75f + 0.5f * k[4]) * drawn
                          * (6000.0f * k[0] + 2000.0f) * carrier / fsr;
            // Each oscillator cycle is one tooth of the file striking the bank, so the strikes
            // land near the pitch of the main mode and keep it ringing.
            if (wrapCycle (ind.phase1))
            {
                const float u1 = uniform (rng), u2 = uniform (rng);
                const float a = (1.0f - 0.9f * k[2] * u2) * (0.8f + 0.4f * u1);
                // Splits the call into 2 to 8 pulses. Strikes sound during the first 62 % of each
                // pulse, under a half sine, and the rest is a gap.
                const float p = std::fmod (x * (2.0f + 6.0f * k[5]), 1.0f);
                E = p < 0.62f ? a * std::sin (pi * p / 0.62f) : 0.0f;
            }
            return ind.modes.process (E);
        }
        case K::cicada:
        {
            const float sx = x * x * (3.0f - 2.0f * x);
            ind.phase3 += (450.0f * k[3] + 150.0f) * (1.0f + (k[4] - 0.5f) * 0.4f * sx) * ind.indRate / fsr;
            if (wrapCycle (ind.phase3))
                ind.ribIndex = 0;
            if (ind.phase3 < 0.55f)
            {
                // Between 2 and 7 ribs buckle in the first 55 % of a muscle cycle.
                const int M = 2 + (int) (5.0f * k[2]);
                const int j = (int) (ind.phase3 / 0.55f * (float) M);
                // The index of the next rib must not be ahead of the phase, so each rib clicks
                // once per cycle. Later ribs are weaker by a factor of 0.86 each.
                if (ind.ribIndex <= j && j < M)
                {
                    E = (0.9f + 0.2f * uniform (rng)) * std::pow (0.86f, (float) ind.ribIndex);
                    ++ind.ribIndex;
                }
            }
            float w = ind.modes.process (E);
            ind.extra.follow (juce::jlimit (100.0f, 9000.0f, (0.5f * k[5] + 0.55f) * (12500.0f * k[0] + 1500.0f)), 16.0f * k[7] + 2.5f, sr);
            const float y = ind.extra.process (w);
            return y * (1.5f * k[7] + 0.4f) + w * (0.85f - 0.35f * k[7]);
        }
        case K::frog:
        {
            ind.phase3 += (190.0f * k[2] + 12.0f) * (1.0f - 0.35f * x) * ind.indRate / fsr;
            if (wrapCycle (ind.phase3))
            {
                // Every other pulse is weaker, which gives the croak a component at half the pulse
                // rate.
                const float weight = ind.alternate ? 0.55f : 1.0f;
                ind.alternate = ! ind.alternate;
                const float u1 = uniform (rng), u2 = uniform (rng);
                E = (1.0f - 0.7f * k[4] * u2) * weight * (0.75f + 0.25f * u1);
            }
            return ind.modes.process (E);
        }
        case K::anuran:
        {
            // Two folds open and close at related rates; the second runs at the same speed as the
            // first or down to half of it as the fifth knob goes up.
            const float F = std::max (30.0f, (1.0f + x * (k[7] - 0.5f) * 1.2f) * drawn * (3300.0f * k[0] + 80.0f) * carrier);
            ind.foldPhase1 += F / fsr;
            ind.foldPhase2 += F * (1.0f - 0.5f * k[4]) / fsr;
            wrapCycle (ind.foldPhase1);
            wrapCycle (ind.foldPhase2);
            // The part of a cycle in which a fold is open: 0.56 with the knob at 0 and 0.06 at 1,
            // so the pulses get narrower and brighter.
            const float O = juce::jlimit (0.03f, 0.9f, 0.5f * (1.0f - k[6]) + 0.06f);
            const float g1 = ind.foldPhase1 < O ? 0.5f - 0.5f * std::cos (pi * ind.foldPhase1 / O) : 0.0f;
            const float g2 = ind.foldPhase2 < O ? 0.5f - 0.5f * std::cos (pi * ind.foldPhase2 / O) : 0.0f;
            const float a = g1 - 0.25f, cc = g2 - 0.25f, D = 1.0f + 6.0f * k[5];
            // Dividing by tanh (D) keeps the peak level about the same while the drive adds
            // distortion.
            const float s = std::tanh (D * (0.5f * a * cc + 0.65f * a + 0.35f * cc)) / std::tanh (D);
            ind.pulsePhase += (1.0f - 0.25f * x) * (0.5f + 140.0f * k[1] * k[1]) / fsr;
            wrapCycle (ind.pulsePhase);
            const float p3 = ind.pulsePhase;
            const float smooth = 0.5f - 0.5f * std::cos (twoPi * p3);
            const float sharp = std::exp (-9.0f * p3) * std::min (26.0f * p3, 1.0f);
            // Slow pulsing is a smooth swell, fast pulsing a sharp hit with a fading tail. The
            // change is complete once the pulse knob reaches about 0.45.
            const float blend = juce::jlimit (0.0f, 1.0f, 2.2f * k[1]);
            E = s * ((smooth + blend * (sharp - smooth)) * 0.98f + 0.02f);
            return ind.modes.process (E);
        }
        case K::rain:
        case K::surf:
        case K::stream: return renderPoolBubbles (c, ind, x);
        case K::rainfall:
        {
            // With the density knob at 0.5 this makes about 240 drops a second at any sample rate.
            if ((3.4f * k[5] + 0.15f) * 130.0f / fsr > uniform (rng))
            {
                const float span = std::log (2.6f) - std::log (0.35f);
                // Drop sizes are spread on a logarithmic scale between 0.35 and 2.6. The knob at
                // 0.5 means a radius of 0.95 and a pitch near 3.4 kHz before the random spread.
                const float radius = std::exp (std::log (0.35f) + juce::jlimit (0.0f, 1.0f, k[0]) * span
                                               + 0.5f * (1.5f * k[1] + 0.25f) * span * bipolar (rng));
                const float f = juce::jlimit (60.0f, 16000.0f, 3260.0f / std::max (radius, 0.05f));
                const float chirp = juce::jlimit (0.0f, 1.4f, (1.1f * k[7] + 0.1f) * (0.75f + 0.5f * uniform (rng)));
                const float weight = std::pow (uniform (rng), 2.2f);
                const float click = 0.9f * (1.6f * k[3] + 0.2f);
                const float amplitude = (1.4f * k[2] + 0.3f) * (0.5f * uniform (rng) + 0.25f);
                ind.bubbleBank.spawn (f * ind.indPitch, chirp, amplitude, click, weight, sr, rng, 1.0f);
            }
            float s = 0.0f;
            const float v = 0.75f * ind.bubbleBank.render (sr, rng, s);
            ind.side += 0.75f * s;
            // One noise feeds the middle and the other the side, so the bed is wide without
            // disturbing the mono sum.
            const float n1 = bipolar (rng), n2 = bipolar (rng);
            const float z = ind.lowPasses[0].process (n1, 1900.0f, sr);
            const float d = ind.lowPasses[1].process (n2, 1900.0f, sr);
            const float G = 0.3f * (2.4f * k[6] + 0.2f);
            ind.side += 0.66f * G * d;
            return ind.lowPasses[2].process (v + G * z, 16000.0f - 11000.0f * k[4], sr);
        }
        case K::oceanSurf:
        {
            const float S = 0.35f + 1.9f * k[2];
            // At S = 1 the two swells last 8.3 and 13.7 seconds. Their unrelated lengths keep the
            // waves from repeating in an obvious pattern.
            ind.swellPhase1 += S / (8.3f * fsr);
            ind.swellPhase2 += S / (13.7f * fsr);
            wrapCycle (ind.swellPhase1);
            wrapCycle (ind.swellPhase2);
            const float g = (0.55f + 0.45f * std::sin (twoPi * ind.swellPhase1)) * (0.65f + 0.35f * std::sin (twoPi * ind.swellPhase2 + 1.1f));
            const float shape = std::pow (std::max (g, 0.0f), 2.6f * k[6] + 0.9f);
            const float L = (1.0f - k[3]) + k[3] * shape;
            if ((3.0f * k[5] + 0.15f) * 1083.0f / fsr > uniform (rng))
            {
                const float u2 = uniform (rng);
                // Bubbles are proposed at a steady rate and kept with a chance that follows the
                // swell, so most of them come on the crests.
                if (std::pow (L, 1.4f) >= u2)
                {
                    const float span = std::log (5.0f) - std::log (0.5f);
                    const float radius = std::exp (std::log (0.5f) + juce::jlimit (0.0f, 1.0f, k[0]) * span
                                                   + 0.5f * (0.25f + 1.5f * k[1]) * span * bipolar (rng));
                    const float f = juce::jlimit (60.0f, 16000.0f, 3260.0f / std::max (radius, 0.05f));
                    const float chirp = juce::jlimit (0.0f, 1.4f, (1.1f * k[7] + 0.1f) * (0.8f + 0.4f * uniform (rng)));
                    const float weight = 0.5f * uniform (rng) * uniform (rng);
                    ind.bubbleBank.spawn (f * ind.indPitch, chirp, 1.0f, 0.0f, weight, sr, rng, 1.0f);
                }
            }
            // The renderer adds straight into ind.side here, as the bubbles need no extra scaling.
            const float v = ind.bubbleBank.render (sr, rng, ind.side);
            const float n1 = bipolar (rng), n2 = bipolar (rng);
            const float gF = ind.lowPasses[0].process (n1, 800.0f, sr);
            const float gH = L * L * gF;
            const float gI = ind.lowPasses[1].process (gH, 5000.0f, sr);
            const float gL = ind.lowPasses[2].process (n2, 800.0f, sr);
            const float R = 2.2f * (1.6f * k[4] + 0.2f);
            ind.side += 0.88f * R * L * L * gL;
            return v + R * (gH + 0.25f * gI);
        }
        case K::rainSurface:
        {
            if ((3.4f * k[5] + 0.15f) * 130.0f / fsr > uniform (rng))
            {
                // A single draw sets the force of the drop, so a hard hit is loud both in the
                // struck surface and in its bubble.
                const float e = std::pow (uniform (rng), 1.8f);
                const float s = randomSign (rng);
                const float fd = juce::jlimit (200.0f, 16000.0f, 3260.0f / (2.2f * k[0] + 0.3f));
                E = s * e * (1.7f * k[3] + 0.3f);
                ind.bubbleBank.spawn (fd * ind.indPitch, 0.5f, 0.35f, 0.0f, 0.5f * e, sr, rng, 1.0f);
            }
            const float mid = ind.bubbleBank.render (sr, rng, ind.side);
            const float n = bipolar (rng);
            const float bank = ind.modes.process (E);
            return bank + 0.4f * mid + 0.28f * k[6] * ind.lowPasses[0].process (n, 2400.0f, sr);
        }
        case K::fire:
        {
            const float J = 3.0f + 260.0f * k[2];
            if (J / fsr > uniform (rng))
            {
                const float s = randomSign (rng);
                E = 1.4f * s * std::pow (uniform (rng), 2.2f);
            }
            // A rare, much stronger spit on top of the crackle, at most 2 % as frequent.
            if (0.02f * J * k[7] / fsr > uniform (rng))
            {
                const float s = randomSign (rng);
                E += s * (2.0f * uniform (rng) + 1.5f);
            }
            const float bank = ind.modes.process (E);
            const float n = bipolar (rng);
            const float a = ind.lowPasses[0].process (n, 60.0f * k[4] + 18.0f, sr);
            const float cc = ind.lowPasses[1].process (a, 120.0f * k[4] + 30.0f, sr);
            const float body = ind.extra.process (12.0f * cc);
            return bank + 0.06f * k[6] * n + 2.2f * k[4] * body;
        }
        case K::rumble: return renderRumble (c, ind, x);
        case K::plateShear:
        case K::plateImpact:
        case K::bell:
        {
            // The sheared plate is driven by a stream of crackles, the struck ones by a noise
            // burst in the call's first moments: 2.6 ms with the third knob at 0.5.
            if (ind.model->kind == K::plateShear)
                E = ind.crackle.next ((7.0f * k[2] * k[2] + 0.05f) * 300.0f / fsr, k[3]);
            else if (ind.count < (int) (sr * ((1.0f - k[2]) * 0.004f + 0.0006f)))
                E = bipolar (rng) * std::exp (-(float) ind.count / (0.0012f * fsr));
            float w = ind.modes.process (E);
            // The low resonance takes the same excitation as the bank, and the bell goes without
            // it.
            if (ind.model->kind != K::bell && k[7] > 0.005f)
            {
                ind.extra.follow (juce::jlimit (12.0f, 160.0f, 0.42f * (430.0f * k[0] + 14.0f)), 3.5f, sr);
                w += 3.4f * k[7] * ind.extra.process (E);
            }
            return w;
        }
        case K::metalBar:
        {
            if ((3000.0f * k[5] + 20.0f) / fsr > uniform (rng))
            {
                const float s = randomSign (rng);
                E = s * (0.3f + 0.7f * uniform (rng));
            }
            return ind.modes.process (E);
        }
        case K::machinery:
        {
            const float R = 1.0f + 60.0f * k[5];
            ind.phase1 += R / fsr;
            // One clunk per turn of the machine, at 1 to 61 turns a second. The random clatter
            // below is tied to the same rate, so it thickens with speed.
            if (wrapCycle (ind.phase1))
                E = 0.85f + 0.15f * uniform (rng);
            if (3.0f * R * k[3] / fsr > uniform (rng))
            {
                const float s = randomSign (rng);
                E += 0.4f * s * uniform (rng);
            }
            E += 0.05f * k[7] * bipolar (rng);
            return ind.modes.process (E) + 0.4f * ind.extra.process (E);
        }
        // Reached by the models that belong to another engine, which renderEventSample does not
        // send here.
        default: return 0.0f;
    }
}

// Songbird and owl: a phase-driven tone through one resonance that follows its pitch, plus breath
// noise. The breath is scaled by m here and again by the caller, so it fades sooner than the tone.
float renderSyrinx (const ModelContext& c, Individual& ind, float x, float t, float m, float carrier, float drawn) noexcept
{
    const float* k = c.k;
    const double sr = c.sampleRate;
    const float fsr = (float) sr;
    auto& rng = *c.rng;
    // Drawn for both birds, though the songbird alone uses it for its wander.
    const float u = uniform (rng);
    if (ind.model->kind == K::songbird)
    {
        const float g = juce::jlimit (0.0f, 1.2f, 0.5f - 0.5f * std::cos (twoPi * x + twoPi * k[2]) + 0.0125f * k[3] * (2.0f * u - 1.0f));
        const float f = (3000.0f * k[0] + 300.0f) + g * (4000.0f * k[1] + 200.0f);
        const float fp = f * carrier * drawn;
        ind.phase1 += fp / fsr;
        wrapCycle (ind.phase1);
        const float beak = 0.5f - 0.5f * std::cos (twoPi * x);
        // The beak opens and closes once over the call, and the tone is both louder and more
        // distorted while it is open.
        const float D = 1.0f + 3.2f * beak;
        const float tD = std::tanh (D);
        const float s1 = std::tanh (D * std::sin (twoPi * ind.phase1)) / tD;
        float source = s1;
        if (k[6] > 0.01f)
        {
            // A second voice 1.34 % sharp of the first. Around 2 kHz the two beat at about 27 Hz,
            // and their product adds sum and difference tones.
            ind.phase2 += 1.0134f * fp / fsr;
            wrapCycle (ind.phase2);
            const float s2 = std::tanh (D * std::sin (twoPi * ind.phase2)) / tD;
            source = k[6] * (0.5f * s1 * s2 + 0.5f * (s1 + s2)) + (1.0f - k[6]) * s1;
        }
        const float a = std::max (beak, 0.0f);
        ind.formant.follow (juce::jlimit (200.0f, 8000.0f, fp * (1.0f + 2.0f * k[4])), 1.4f, sr);
        const float y = ind.formant.process (a * source);
        const float b = bipolar (rng);
        return 0.55f * a * source + 0.75f * y + m * 0.03f * k[7] * b;
    }
    // Owl.
    const float ramp = juce::jlimit (0.0f, 1.0f, (x - k[3]) / std::max (1.0f - k[3], 0.05f));
    ind.phase3 += (1.0f + 11.0f * k[1]) / fsr;
    wrapCycle (ind.phase3);
    const float vib = 0.25f * k[2] * ramp * std::sin (twoPi * ind.phase3);
    const float R = juce::jlimit (0.03f, 0.75f, 0.7f * k[6] + 0.05f);
    // The pitch arch climbs to 1 at t = R and sinks to 0.06 at the end. Both pieces give 1 at R,
    // so the pitch does not jump.
    float arch;
    if (t < R)
        arch = std::sin (0.5f * pi * t / R);
    else
    {
        const float a = (t - R) / std::max (1.0f - R, 0.02f);
        arch = 1.0f - 0.94f * a * a * (3.0f - 2.0f * a);
    }
    const float f = (700.0f * k[0] + 220.0f) * (vib + 1.0f + 0.35f * k[5] * arch);
    const float fp = f * carrier * drawn;
    ind.phase1 += fp / fsr;
    wrapCycle (ind.phase1);
    const float theta = twoPi * ind.phase1;
    // The knob sets the second harmonic in decibels, from -45 to -15. At 0.5 it is -30 dB, a
    // factor of about 0.032.
    const float H = std::pow (10.0f, (30.0f * k[4] - 45.0f) / 20.0f);
    const float source = std::sin (theta) + H * std::sin (2.0f * theta) + 0.05f * H * std::sin (3.0f * theta);
    ind.formant.follow (juce::jlimit (200.0f, 8000.0f, fp * (1.0f + 2.0f * k[4])), 1.4f, sr);
    const float y = ind.formant.process (source);
    const float b = bipolar (rng);
    return 0.55f * source + 0.75f * y + m * 0.03f * k[7] * b;
}
} // namespace

// x is the position in the call from 0 to 1, advanced by the caller. The result is mono; the wide
// models add their stereo part to ind.side, which this level and trim do not touch.
float renderEventSample (const ModelContext& c, Individual& ind, float x) noexcept
{
    // Falls back to the chosen row if the individual has no model yet. A call otherwise keeps the
    // model it started with, even when the selection changes halfway through.
    const ModelDef& def = ind.model != nullptr ? *ind.model : modelAt (c.phony, c.model);
    ind.model = &def;
    const bool continuous = def.kind == K::rainfall || def.kind == K::oceanSurf;
    // The floors avoid a division by zero and soften the edges. If attack and decay overlap, the
    // attack is tested first and wins.
    const float A = std::max (c.attack, 0.002f), D = std::max (c.decay, 0.002f);
    float h = 1.0f;
    if (x < A)
        h = x / A;
    else if (x > 1.0f - D)
        h = std::max ((1.0f - x) / D, 0.0f);
    float m = continuous ? 1.0f : smoothStep (h);
    float t = x;
    // Divides the call into repeated notes after an initial hold. With a phrase of 3, a swing of
    // 0.1 and x = 0.55, w is 0.5, the count is 1.5 and t is 0.5, the middle of the second note.
    if (c.phrase > 1.005f)
    {
        const float hold = juce::jlimit (0.0f, 0.9f, c.swing);
        t = 0.0f;
        if (x > hold)
        {
            const float w = (x - hold) / std::max (1.0f - hold, 0.01f);
            t = std::fmod (c.phrase * w, 1.0f);
        }
        // The rhythm knob sets both how deeply the notes are carved out, 0.3 to 0.98, and how far
        // their shape moves from a smooth cosine to a sharp decay.
        const float C = 0.3f + 0.68f * c.rhythm;
        const float Ev = 0.5f + 0.5f * std::cos (twoPi * t);
        const float F = std::exp (-6.0f * t);
        m *= (1.0f - C) + C * (Ev + c.rhythm * (F - Ev));
    }
    if (c.drawAmp && c.ampCurve != nullptr)
        m *= (1.0f - c.drawDepth) + 2.2f * c.drawDepth * curveAt (*c.ampCurve, x);
    float drawn = 1.0f;
    // A curve value of 0.5 means no shift. At full depth 0.75 is three octaves up, a factor of 8.
    if (c.drawPitch && c.pitchCurve != nullptr)
        drawn = std::exp2 ((curveAt (*c.pitchCurve, x) - 0.5f) * 12.0f * c.drawDepth);
    const float carrier = ind.indPitch * c.niche * c.pitchRatio;

    float w = 0.0f;
    // Thunder takes neither carrier nor drawn pitch: its pitch comes from gestureOf, so the drawn
    // pitch curve leaves it alone.
    switch (def.engine)
    {
        case ModelEngine::flow: w = renderFlow (c, ind, x, carrier, drawn); break;
        case ModelEngine::syrinx: w = renderSyrinx (c, ind, x, t, m, carrier, drawn); break;
        case ModelEngine::thunder: w = renderThunder (c, ind, x); break;
        case ModelEngine::modal: w = renderModal (c, ind, x, t, m, carrier, drawn); break;
    }
    // The trim evens out models of very different loudness and comes after everything else, so it
    // does not affect how hard any filter or shaper is driven.
    return def.trim * (m * w * ind.callGain);
}
} // namespace brvl_fernhollow
