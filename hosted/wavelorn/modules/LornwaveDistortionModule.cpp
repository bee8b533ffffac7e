/*
 * Shapes a stereo signal one sample at a time through one of 26 selectable curves. Global and
 * per-voice processing both end in run, which reads the parameters, applies drive, calls curve for
 * each channel, smooths the top end and mixes the result with the undriven input. The filters and
 * sample-holding curves keep their memory in a ChannelState per slot and channel: slot 24 serves
 * the global path, the lower slots serve voices. reset clears all of it, resetVoice one voice's
 * pair.
 */
#include "hosted/wavelorn/modules/LornwaveDistortionModule.h"

namespace brvl_wavelorn::wavelorn
{
using namespace modulesupport;

float foldIntoUnit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    const double y = (double) x + 1.0;
    const double r = y - 4.0 * std::floor (y / 4.0);
    return (float) (r < 2.0 ? r - 1.0 : 3.0 - r);
}

// Wraps instead of reflecting: 2x jumps from the top of the range to the bottom, repeating
// whenever x grows by 1. For x = 0.75, 2.5 leaves a remainder of 0.5, so the result is -0.5.
float sawtoothFold (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    double r = std::fmod (2.0 * x + 1.0, 2.0);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into 0 to 2
    // before the shift.
    if (r < 0.0)
        r += 2.0;
    return (float) (r - 1.0);
}

namespace
{
// Dividing by tanh(n) makes an input of 1 give exactly 1 whatever the steepness. Driven inputs
// beyond 1 can pass it slightly, up to about 1.105 for n = 1.5.
inline float tanhN (float x, float n) noexcept { return std::tanh (n * x) / std::tanh (n); }
} // namespace

// Computes one sample of curve n. Cases 9, 10, 11, 18 and 20 to 25 read and write s, so they need
// the same state passed in for successive samples of a channel; the others depend on x and t
// alone. Curve 0 and unknown numbers return x unchanged.
float LornwaveDistortionModule::curve (int n, float x, float t, ChannelState& s) noexcept
{
    switch (n)
    {
        case 1: return tanhN (x, 1.5f);
        case 2: return tanhN (x, 3.0f);
        case 3: return tanhN (x, 6.0f);
        case 4: return tanhN (x, 14.0f);
        case 5: return juce::jlimit (-1.0f, 1.0f, 2.0f * x);
        case 6: return juce::jlimit (-1.0f, 1.0f, 1.5f * x - 0.5f * x * x * x);
        case 7: return 2.0f * std::abs (x) - 1.0f;
        // Rounds down to steps of 1/8, so 0.3 becomes 0.25 and -0.05 becomes -0.125.
        case 8: return std::floor (8.0f * x) / 8.0f;
        case 9:
            // Takes a new input on every eighth call and repeats it in between; t has no effect
            // here.
            if (++s.counter > 7)
            {
                s.held = x;
                s.counter = 0;
            }
            return s.held;
        case 10: s.smooth += (x - s.smooth) * (0.9f * t + 0.05f); return s.smooth;
        // Subtracting a one-pole low-pass leaves the highs. A larger t lets lowState follow x
        // faster, which removes more of the low end.
        case 11: s.lowState += (x - s.lowState) * (0.9f * t + 0.05f); return x - s.lowState;
        // The 0.25 bias makes the two polarities saturate differently; subtracting tanh(1.25), the
        // value at x = 0, keeps silence at zero.
        case 12: return (std::tanh ((x + 0.25f) * 5.0f) - std::tanh (1.25f)) / std::tanh (5.0f);
        case 13: return foldIntoUnit (x) * 0.8f;
        case 14: return foldIntoUnit (1.8f * x);
        case 15: return std::sin (1.5f * piF * x);
        case 16: return foldIntoUnit (2.0f * x);
        case 17: return sawtoothFold (x);
        case 18:
            // A hold length that shrinks while the count is past it still fires.
            if (++s.counter >= 2 + (int) (30.0f * (1.0f - t)))
            {
                s.held = x;
                s.counter = 0;
            }
            return s.held;
        case 19:
        {
            // q is the number of steps per unit: 2 at t = 0, which rounds to multiples of 0.5, and
            // 4096 at t = 1.
            const float q = std::exp2 (11.0f * t + 1.0f);
            return std::round (q * x) / q;
        }
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        {
            // One formula serves six curves, with i from 0 to 5. Steepness a grows from 2 to 18
            // and bias b from 0.05 to 0.5, so later curves clip harder and less evenly. The share
            // of slow-moving signal taken away grows from none to 0.75.
            const int i = n - 20;
            const float a = 3.2f * (float) i + 2.0f, b = 0.09f * (float) i + 0.05f;
            const float z = (std::tanh (a * (x + b)) - std::tanh (a * b)) / std::tanh (a);
            s.lowState += (z - s.lowState) * (0.02f * (float) i + 0.02f);
            return z - 0.15f * (float) i * s.lowState;
        }
        default: return x;
    }
}

void LornwaveDistortionModule::reset()
{
    for (auto& slot : states)
        for (auto& c : slot)
            c = {};
}

void LornwaveDistortionModule::resetVoice (int v)
{
    if (v >= 0 && v < 24)
        states[v][0] = states[v][1] = {};
}

void LornwaveDistortionModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    // Slot numbers outside the state array pass the input through instead of indexing past its
    // ends.
    if (v < 0 || v > 24)
    {
        out[0] = in[0];
        return;
    }
    run (v, in, out);
}

void LornwaveDistortionModule::run (int slot, const StereoFrame* in, StereoFrame* out) noexcept
{
    if (index[0] < 0)
    {
        static const char* const ids[] = { "curve", "drive", "tone", "highCut", "dryWet", "level" };
        for (int i = 0; i < 6; ++i)
            index[i] = getParameterIndex (ids[i]);
    }
    const int n = juce::jlimit (0, numCurves - 1, (int) getModulated (index[0]));
    // The floor keeps the drive positive even when modulation pulls it to zero or below.
    const float d = std::max (getModulated (index[1]), 0.01f);
    const float t = juce::jlimit (0.0f, 1.0f, getModulated (index[2]));
    const float hc = juce::jlimit (0.0f, 1.0f, getModulated (index[3]));
    const float m = juce::jlimit (0.0f, 1.0f, getModulated (index[4]) * 0.01f);
    const float g = getModulated (index[5]);
    const float x[2] = { in[0].left, in[0].right };
    float result[2];
    for (int c = 0; c < 2; ++c)
    {
        auto& s = states[slot][c];
        float y = curve (n, x[c] * d, t, s);
        // At exactly 1 the smoother is skipped altogether; below that its coefficient falls from
        // about 0.96 towards 0.01, darkening the sound.
        if (hc < 1.0f)
        {
            s.smooth += (y - s.smooth) * (0.95f * hc + 0.01f);
            y = s.smooth;
        }
        // An infinity or NaN stored in the recursive state would feed into later samples, so the
        // whole channel state is cleared along with the output.
        if (! std::isfinite (y))
        {
            s = {};
            y = 0.0f;
        }
        // Level scales only the wet part: at 50% mix and level 0.9 the sum is 0.45 y + 0.5 x.
        result[c] = y * g * m + (1.0f - m) * x[c];
    }
    out[0] = { result[0], result[1] };
}

namespace
{
ModuleInfo makeDistortionInfo()
{
    auto m = describe ("fx.lornwavedistortion", "Lornwave Distortion", 3, 3,
                       "Twenty-six distortion curves in the hardware's own order: the saturation family, rectifier and "
                       "bit and rate reducers, three wavefolders, and the five spice-named overdrives whose asymmetry "
                       "climbs through the list. Tone drives whichever part of a curve is sweepable - the reducers' "
                       "depth, the filters' corner - and High Cut tames the fizz afterwards.");
    m.ports = { audioIn(), audioOut() };
    // A name's position is the curve number passed to curve, so the list must keep the order of
    // the cases and hold numCurves entries.
    static const juce::StringArray curves { "Off",
                                            "Light",
                                            "Soft",
                                            "Medium",
                                            "Hard",
                                            "Digital",
                                            "Wave Shaper",
                                            "Rectifier",
                                            "Bit Reducer Old",
                                            "Rate Reducer Old",
                                            "Low Pass",
                                            "High Pass",
                                            "Wide",
                                            "Soft Bounce",
                                            "Hard Bounce",
                                            "Sine Fold",
                                            "Triangle Fold",
                                            "Sawtooth Fold",
                                            "Rate Reducer",
                                            "Bit Reducer",
                                            "Mint",
                                            "Curry",
                                            "Saffron",
                                            "Onion",
                                            "Pepper",
                                            "Chili" };
    m.params = {
        ParamInfo::choice ("curve", "Curve", curves, 0, 0, 3),
        ParamInfo::continuous ("drive", "Drive", 0.01f, 40.0f, 1.0f, 0, {}, true),
        ParamInfo::continuous ("tone", "Tone", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo::continuous ("highCut", "High Cut", 0.0f, 1.0f, 1.0f, 1),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"),
        ParamInfo::continuous ("level", "Level", 0.0f, 2.0f, 0.9f, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn::wavelorn

BRVL_WAVELORN_REGISTER_MODULE (distortionRegistered, ::brvl_wavelorn::wavelorn::LornwaveDistortionModule,
                               ::brvl_wavelorn::wavelorn::makeDistortionInfo)
