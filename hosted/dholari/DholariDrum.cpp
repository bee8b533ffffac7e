/*
 * Models a pair of drums as banks of decaying resonators set ringing by a short burst of noise,
 * and turns a bol number into the strokes that play it. A DrumModel is prepared first, then given
 * its parameters; updateCoefficients, called repeatedly, turns these and the strike's targets into
 * resonator coefficients, which process uses for each sample. In return process follows its own
 * output level and sets the pitch target for the next update. Without setParameters no mode is
 * active, and without an update the modes have zero gain. The remaining helpers widen the stereo
 * image, queue strokes and saturate at twice the sample rate.
 */
#include "hosted/dholari/DholariDrum.h"

#include <cmath>

namespace brvl_dholari
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Frequencies of a circular membrane's modes over its fundamental.
constexpr float modeRatios[maxModes] = { 1.0f,  1.593f, 2.135f, 2.295f, 2.653f, 2.917f, 3.155f, 3.5f,  3.598f, 3.652f,
                                         4.058f, 4.23f,  4.601f, 4.831f, 5.001f, 5.412f, 5.55f,  5.911f, 6.155f, 6.501f,
                                         6.7f,  7.01f,  7.3f,   7.6f,   7.9f,   8.2f,   8.5f,   8.8f,  9.1f,   9.4f };
// The syahi pulls the first nine toward a harmonic series, the lowest most.
constexpr int syahiModes = 9;
constexpr float syahiWeights[syahiModes] = { 1.0f, 1.0f, 0.9f, 0.85f, 0.8f, 0.6f, 0.4f, 0.3f, 0.2f };

int modesOf (int drum) noexcept { return drum == bayanDrum ? 20 : maxModes; }

Stroke makeStroke (int drum, float position, float velocity, float hardness, float durationMs, float brightness,
                   float mute, float decayScale, float delayMs = 0.0f) noexcept
{
    Stroke s;
    s.drum = drum;
    s.position = position;
    s.velocity = velocity;
    s.hardness = hardness;
    s.durationMs = durationMs;
    s.brightness = brightness;
    s.mute = mute;
    s.decayScale = decayScale;
    s.bend = 0.0f;
    s.delayMs = delayMs;
    return s;
}
} // namespace

// The four strokes that recur are built first and then combined. An unknown bol leaves the count
// at 0, so there is nothing to play.
BolStrokes strokesForBol (int bol, float v) noexcept
{
    const auto na = makeStroke (dayanDrum, 0.92f, v, 0.7f, 4.0f, 0.7f, 0.6f, 0.5f);
    const auto ta = makeStroke (dayanDrum, 0.8f, v, 0.8f, 3.5f, 0.8f, 0.2f, 0.8f);
    const auto tin = makeStroke (dayanDrum, 0.55f, v, 0.6f, 5.0f, 0.5f, 0.15f, 1.1f);
    const auto ge = makeStroke (bayanDrum, 0.3f, v, 0.5f, 7.0f, 0.3f, 0.0f, 1.3f);

    BolStrokes out;
    // Does not check for room: the longest bol below adds four strokes, so the array must hold at
    // least that many.
    auto add = [&out] (const Stroke& s) { out.strokes[(size_t) out.count++] = s; };
    switch (bol)
    {
        case 0: add (na); break;
        case 1: add (ta); break;
        case 2: add (tin); break;
        case 3: add (makeStroke (dayanDrum, 0.05f, v, 0.5f, 6.0f, 0.3f, 0.0f, 1.4f)); break;
        case 4: add (makeStroke (dayanDrum, 0.45f, v, 0.9f, 2.5f, 0.9f, 0.9f, 0.18f)); break;
        case 5: add (makeStroke (dayanDrum, 0.35f, v, 0.85f, 2.5f, 0.85f, 0.85f, 0.2f)); break;
        case 6:
        case 7: add (ge); break;
        case 8: add (ge); add (ta); break;
        case 9: add (ge); add (tin); break;
        case 10:
        {
            add (ge);
            add (ta);
            // A copy, so the first bass stroke keeps its own velocity and zero delay.
            auto late = ge;
            late.velocity = 0.9f * v;
            late.delayMs = 90.0f;
            add (late);
            break;
        }
        // Four strokes 55 ms apart, at 0, 55, 110 and 165 ms, the third on the bayan. The delays
        // are only recorded here; timing the strokes is up to the caller.
        case 11:
            add (makeStroke (dayanDrum, 0.4f, v, 0.85f, 2.2f, 0.85f, 0.8f, 0.2f, 0.0f));
            add (makeStroke (dayanDrum, 0.85f, 0.85f * v, 0.8f, 2.5f, 0.8f, 0.3f, 0.6f, 55.0f));
            add (makeStroke (bayanDrum, 0.3f, 0.9f * v, 0.5f, 6.0f, 0.3f, 0.0f, 1.2f, 110.0f));
            add (makeStroke (dayanDrum, 0.8f, 0.8f * v, 0.8f, 2.8f, 0.8f, 0.3f, 0.7f, 165.0f));
            break;
        default: break;
    }
    return out;
}

const char* bolName (int bol) noexcept
{
    // Same order as the cases in strokesForBol; a new bol needs its entry in both places.
    static const char* const names[numBols] = { "Na", "Ta",  "Tin", "Tun", "Te",    "Ti",
                                                "Ge", "Ghe", "Dha", "Dhin", "Dhage", "Tirakita" };
    return bol >= 0 && bol < numBols ? names[bol] : "";
}

//==============================================================================
void BellFilter::setPeaking (float frequency, float q, float gainDb) noexcept
{
    // Stays clear of half the sample rate: at 44.1 kHz the centre goes no higher than 19845 Hz.
    // The gain is passed on as a factor, so 4 dB becomes about 1.58.
    const double limited = frequency < 20.0f ? 20.0 : std::min ((double) frequency, 0.45 * sampleRate);
    coefficients = brimvale::filtermath::peakCoefficients (sampleRate, limited, std::max ((double) q, 0.1),
                                                           std::pow (10.0, (double) gainDb / 20.0));
}

//==============================================================================
void DrumModel::prepare (double rate, int drumKind)
{
    sampleRate = coefficientRate = rate;
    // A kind other than bayanDrum is treated as the dayan.
    drum = drumKind == bayanDrum ? bayanDrum : dayanDrum;
    numModes = modesOf (drum);
    for (auto* modes : { &modeFreq, &modeGain, &strikeWeight, &a1, &a2, &b0, &y1, &y2 })
        modes->fill (0.0f);
    // Not zero like the other arrays, because updateCoefficients divides by it.
    modeDecay.fill (0.5f);
    activeModes = 0;
    // The filters need the rate before setParameters gives them their peaks, which are limited by
    // it.
    for (auto* f : { &body1, &body2, &air })
        f->setSampleRate (rate);
    reset();
}

void DrumModel::reset() noexcept
{
    excitationLeft = 0;
    // Never 0, as process divides by it.
    excitationLength = 1;
    excitationLevel = 0.0f;
    excitationHardness = 0.0f;
    noiseLowpass = 0.0f;
    envelope = 0.0f;
    // Each factor returns together with its target, so the next coefficient update does not glide
    // in from an old stroke.
    pitchFactor = pitchFactorTarget = 1.0f;
    decayFactor = decayFactorTarget = 1.0f;
    bend = bendTarget = 0.0f;
    for (auto* f : { &body1, &body2, &air })
        f->clear();
}

// Mode changes are heard only from the next updateCoefficients on, whereas the three filters
// change at once.
void DrumModel::setParameters (float tuning, float syahi, float size, float damping, float brightness, float sustain,
                               float decay) noexcept
{
    const int n = modesOf (drum);
    activeModes = std::min (numModes, n);
    const bool dayan = drum == dayanDrum;
    // `tuning` counts semitones: 12 takes the dayan from 320 to 640 Hz. A size of 2 halves the
    // pitch, and the floor of 0.5 limits the rise to an octave and rules out a division by 0.
    const float f0 = (dayan ? 320.0f : 92.0f) * std::exp2 (tuning / 12.0f) / std::max (size, 0.5f);
    // Exponent for the decay over frequency: with damping 0.4 it is -0.7, so a mode at twice the
    // fundamental rings about 0.62 times as long before the low and high multipliers.
    const float r = -0.7f * (damping + 0.6f);
    const float tilt = 0.05f * brightness;
    const float e = (dayan ? 0.95f : 1.75f) * sustain * decay;
    // More syahi makes the low modes ring longer and the others shorter: on the dayan, full syahi
    // gives factors of 1.8 and 0.7.
    const float lowMultiplier = dayan ? 1.0f + 0.8f * syahi : 1.0f + 0.6f * syahi;
    const float highMultiplier = dayan ? 1.0f - 0.3f * syahi : 1.0f - 0.4f * syahi;
    const float pull = dayan ? syahi : 0.65f * syahi;
    const int lowModes = dayan ? 6 : 4;

    float gain = 1.0f;
    for (int i = 0; i < std::min (n, numModes); ++i)
    {
        const float ratio = modeRatios[i];
        // Moves mode i toward the whole number i + 1. At full pull the second mode goes from 1.593
        // to 2, and the third, with weight 0.9, from 2.135 to about 2.91.
        const float h = i < syahiModes ? ratio + ((float) (i + 1) - ratio) * pull * syahiWeights[i] : ratio;
        modeFreq[(size_t) i] = h * f0;
        const float m = i < lowModes ? lowMultiplier : highMultiplier;
        modeDecay[(size_t) i] = std::max (m * std::pow (h, r) * e, 0.03f);
        // Each mode starts at 0.74 of the one before, so the tenth is down to about 0.067.
        // Brightness lifts the upper ones again, by 1.45 for the tenth at brightness 1.
        modeGain[(size_t) i] = gain * (1.0f + tilt * (float) i) * (! dayan && i < 4 ? 1.6f : 1.0f);
        gain *= 0.74f;
    }

    if (dayan)
    {
        // The peaks follow the fundamental: for a dayan at 320 Hz they sit at 160, 864 and 416 Hz.
        body1.setPeaking (0.5f * f0, 4.0f, 4.0f);
        body2.setPeaking (2.7f * f0, 6.0f, 3.0f);
        air.setPeaking (1.3f * f0, 3.0f, 2.5f);
    }
    else
    {
        body1.setPeaking (0.8f * f0, 3.0f, 5.0f);
        body2.setPeaking (1.9f * f0, 5.0f, 3.5f);
        air.setPeaking (0.6f * f0, 2.5f, 4.0f);
    }
}

void DrumModel::strike (const Stroke& stroke, float brightnessOffset, float articulation, juce::Random& random,
                        float randomness) noexcept
{
    // Drawn even when randomness is 0, so a strike takes the same four numbers from the generator
    // at any setting. At randomness 1 strength and decay vary by up to 7.5 percent either way.
    const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat(), u4 = random.nextFloat();
    const float s = 1.0f + 0.15f * randomness * (u1 - 0.5f);
    const float p = juce::jlimit (0.0f, 1.0f, stroke.position + 0.08f * randomness * (u2 - 0.5f));
    const float h = juce::jlimit (0.0f, 1.0f, stroke.hardness + 0.12f * randomness * (u3 - 0.5f));
    const float d = 1.0f + 0.15f * randomness * (u4 - 0.5f);

    const float v = stroke.brightness - 0.5f + brightnessOffset;
    // The position decides how strongly each mode is driven. Mode 0 gets 1 wherever the stroke
    // lands; mode 1 at position 0.8 gets 0.65 * |cos(1.52)| + 0.35, about 0.38, before brightness.
    // The weights scale only what enters a mode, so a tail already ringing is not rescaled.
    for (int i = 0; i < activeModes; ++i)
        strikeWeight[(size_t) i] = juce::jlimit (
            0.0f, 4.0f, (std::abs (std::cos ((float) i * p * 1.9f)) * 0.65f + 0.35f) * (1.0f + 0.04f * (float) i * v));

    // Harder strokes are shorter: 4 ms at hardness 0.7, articulation 1 and no randomness is 3.16
    // ms, or 151 samples at 48 kHz.
    const double length = (1.0 - 0.3 * h) * articulation * stroke.durationMs * s * 0.001 * sampleRate;
    // A NaN or huge length from outside values still gives a sane burst.
    excitationLength = length >= 1.0 ? (int) std::min (length, sampleRate) : 1;
    excitationLeft = excitationLength;
    excitationLevel = s * stroke.velocity;
    excitationHardness = h;

    if (stroke.mute > 0.0f)
    {
        // Damps what still rings from earlier strokes, not the new burst: mute 0.9 keeps 0.46 of
        // it. Both past samples are scaled alike, so the oscillation shrinks without a jump in
        // phase.
        const float keep = 1.0f - 0.6f * stroke.mute;
        for (int i = 0; i < activeModes; ++i)
        {
            y1[(size_t) i] *= keep;
            y2[(size_t) i] *= keep;
        }
    }
    // The decay target applies to the whole bank, so a short stroke also cuts short the ringing of
    // the one before.
    decayFactorTarget = juce::jlimit (0.06f, 3.0f, d * stroke.decayScale);
    bendTarget = stroke.bend;
}

float DrumModel::process (float input, float tension, float bodyRes, float airRes, juce::Random& random) noexcept
{
    float e = input;
    if (excitationLeft > 0)
    {
        const int j = excitationLength - excitationLeft;
        // Raised-cosine window, so the burst fades in from zero and out again: a length of 4 gives
        // 0, 0.5, 1, 0.5.
        const float w = 0.5f - 0.5f * std::cos (twoPi * (float) j / (float) excitationLength);
        const float x = 2.0f * random.nextFloat() - 1.0f;
        noiseLowpass += (x - noiseLowpass) * 0.25f;
        const float h = excitationHardness;
        // Hardness blends from the low-passed noise at 0 to the raw noise at 1, so harder strokes
        // are brighter.
        const float c = noiseLowpass + h * (x - noiseLowpass);
        e = input + excitationLevel * w * c * (0.5f + 0.8f * h);
        --excitationLeft;
    }

    // Loud ringing sharpens the pitch, as a tighter skin would: tension 0.5 at envelope 0.1 gives
    // a factor of 1.05. The envelope is that of earlier samples, and the modes follow at the next
    // coefficient update.
    pitchFactorTarget = std::exp2 (bend / 12.0f) * (1.0f + tension * envelope);

    float sum = 0.0f;
    for (int i = 0; i < activeModes; ++i)
    {
        const size_t k = (size_t) i;
        const float y = strikeWeight[k] * b0[k] * e + a1[k] * y1[k] + a2[k] * y2[k];
        // The older sample must be saved before y1 is overwritten.
        y2[k] = y1[k];
        y1[k] = y;
        sum += y;
    }

    // The filters sit in parallel to the plain sum, which keeps its full level. They run even when
    // their amounts are 0, so their memory is current when an amount is turned up.
    const float output = (body1.processSample (sum) + body2.processSample (sum)) * bodyRes * 0.5f
                         + air.processSample (sum) * airRes * 0.5f + sum;
    // Follows the level with a time constant of about 500 samples, so at a higher sample rate it
    // reacts faster.
    envelope += (std::abs (output) - envelope) * 0.002f;
    return output;
}

void DrumModel::updateCoefficients() noexcept
{
    // Each call covers a fifth of the remaining way, about two thirds after five calls. The glide
    // therefore depends on how often this is called, not on the sample rate alone.
    pitchFactor += (pitchFactorTarget - pitchFactor) * 0.2f;
    decayFactor += (decayFactorTarget - decayFactor) * 0.2f;
    bend += (bendTarget - bend) * 0.2f;

    const double rate = coefficientRate;
    const double top = 0.48 * rate;
    for (int i = 0; i < activeModes; ++i)
    {
        const size_t k = (size_t) i;
        double f = (double) pitchFactor * (double) modeFreq[k];
        f = f >= 10.0 ? std::min (f, top) : 10.0; // a NaN lands at 10 Hz
        // After the decay time in seconds a mode has fallen to exp(-6.90776), about a thousandth.
        // For 0.5 s at 48 kHz the radius is about 0.99971. The floors on modeDecay and on the
        // decay target hold the divisor above 0.
        const double radius = std::exp (-6.90776 / ((double) decayFactor * (double) modeDecay[k] * rate));
        a1[k] = (float) (2.0 * radius * std::cos (2.0 * juce::MathConstants<double>::pi * f / rate));
        a2[k] = (float) (-radius * radius);
        // Scaled by 1 - radius because a slowly decaying mode builds up more at its own frequency;
        // without it long sustain would also mean much more level.
        b0[k] = (float) ((1.0 - radius) * (double) modeGain[k]);
    }
}

bool DrumModel::isSilent() const noexcept
{
    // A burst still running counts as sound even while the modes are at rest, as on the first
    // sample of a stroke.
    if (excitationLeft > 0)
        return false;
    // Two successive samples are tested, since a ringing mode can pass close to zero on one of
    // them.
    for (int i = 0; i < numModes; ++i)
        if (std::abs (y1[(size_t) i]) > 1.0e-6f || std::abs (y2[(size_t) i]) > 1.0e-6f)
            return false;
    return true;
}

//==============================================================================
float StereoWidener::Line::process (float x) noexcept
{
    // The slot is read before it is overwritten, which makes the delay exactly `length` samples. A
    // single 1 comes out as -0.55 at once, then as 1, 0.55 and 0.3025, each `length` samples
    // later.
    const float d = samples[(size_t) position];
    samples[(size_t) position] = x + feedback * d;
    position = (position + 1) % length;
    return d - feedback * x;
}

void StereoWidener::prepare (double rate)
{
    static constexpr double seconds[numLines] = { 0.0117, 0.0193, 0.0139, 0.0211 };
    for (int i = 0; i < numLines; ++i)
    {
        auto& line = lines[(size_t) i];
        // At least 1, because process takes the position modulo the length.
        line.length = std::max (1, (int) (rate * seconds[i]));
        line.samples.assign ((size_t) line.length, 0.0f);
        line.position = 0;
        line.feedback = 0.55f;
    }
}

void StereoWidener::process (float& left, float& right, float width) noexcept
{
    // Runs at width 0 too, where the output equals the input, so the lines hold recent signal when
    // the width is raised.
    const float dl = lines[1].process (lines[0].process (left));
    const float dr = lines[3].process (lines[2].process (right));
    const float wetL = left + width * (dl - left);
    const float wetR = right + width * (dr - right);
    const float mid = (wetL + wetR) * 0.5f;
    // Boosting only the side, by 2.2 at full width, leaves the sum of left and right as it was.
    const float side = (wetL - wetR) * 0.5f * (1.0f + 1.2f * width);
    left = mid + side;
    right = mid - side;
}

//==============================================================================
bool StrokeQueue::add (const Stroke& stroke, std::int64_t dueSample) noexcept
{
    // A full queue refuses the new stroke and keeps those waiting. Entries are appended as they
    // come, not sorted by due time.
    if (count >= (int) entries.size())
        return false;
    entries[(size_t) count++] = { stroke, dueSample };
    return true;
}

//==============================================================================
std::unique_ptr<juce::dsp::Oversampling<float>> makeSaturationOversampler (int maximumBlockSize)
{
    // Two channels and one doubling of the rate. The buffers are allocated in initProcessing, so
    // this belongs to preparation, and later blocks must not exceed the size given here.
    auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) std::max (1, maximumBlockSize));
    return oversampler;
}

void saturate (juce::dsp::Oversampling<float>& oversampler, juce::dsp::AudioBlock<float> block, float drive) noexcept
{
    auto up = oversampler.processSamplesUp (block);
    // Dividing by the drive keeps quiet signals near their level: with drive 2, 0.1 comes out at
    // about 0.099 while 1 is held to 0.48. `drive` must not be 0.
    const float inverse = 1.0f / drive;
    for (size_t c = 0; c < up.getNumChannels(); ++c)
    {
        auto* x = up.getChannelPointer (c);
        for (size_t i = 0; i < up.getNumSamples(); ++i)
            x[i] = std::tanh (drive * x[i]) * inverse;
    }
    // Reads the shaped samples back from the oversampler's own buffer, which `up` points into, and
    // filters out harmonics above the original band before they can fold back.
    oversampler.processSamplesDown (block);
}
} // namespace brvl_dholari
