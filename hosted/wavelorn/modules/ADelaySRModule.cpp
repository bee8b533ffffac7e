/*
 * Runs a stereo feedback delay one sample at a time. For each sample, process glides the two delay
 * lengths towards their targets, reads both lines, shapes the echo by its position in the current
 * cycle, and only then writes input plus feedback and advances the write position. The left delay
 * length drives the cycle phase, so both channels share one envelope. prepare must size the lines
 * first; until then the input passes through unchanged.
 */
#include "engine/UntouchedZeros.h"
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.adelaysr": one free-running tap per channel whose output is shaped by
// an envelope over each delay cycle, in four routings; the right delay can
// differ by a ratio and a slow sine swings the time by up to 3 %.
class ADelaySRModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // 5.2 s holds the longest time setting with its full swing, 5000 ms * 1.03 = 5.15 s. The
        // floor of 16 matches the length test in process.
        const int length = std::max ((int) (newSampleRate * 5.2), 16);
        ::brimvale::assignZeros (lines[0], (size_t) length);
        ::brimvale::assignZeros (lines[1], (size_t) length);
        reset();
    }
    void reset() override
    {
        for (auto& l : lines)
            ::brimvale::zeroWritten (l);
        writeIndex = 0;
        cyclePhase = 0.0;
        cycleCount = 0;
        smoothedLeft = 100.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int n = (int) lines[0].size();
        // Lines that prepare has not sized are empty, and the wrapping below would then divide by
        // zero.
        if (n <= 15)
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            // The position in this list is the number passed to value () below, so the order must
            // not change on its own.
            static const char* const ids[] = { "time", "tapVolume", "attack",  "release", "dryWet",
                                               "mode", "ratio",     "modRate", "modDepth" };
            for (int i = 0; i < 9; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        auto value = [this] (int i) { return getModulated (index[i]); };
        lfoPhase = frac (lfoPhase + value (7) / sampleRate);
        const double l = std::sin (2.0 * pi * lfoPhase);
        // Length in samples: 500 ms at 48 kHz is 24000, which full depth swings between 23280 and
        // 24720.
        const double len = value (0) * 0.001 * sampleRate * (1.0 + l * value (8) * 0.01 * 0.03);
        // The lower limit of 1 keeps the read behind the slot not yet written, and the upper one
        // keeps both interpolation points inside the line.
        glideTo (smoothedLeft, juce::jlimit (1.0, (double) n - 2.0, len));
        // The ratio scales the left length: -0.5 halves it, 0.5 makes it one and a half times as
        // long, up to the same limit.
        glideTo (smoothedRight, juce::jlimit (1.0, (double) n - 2.0, (1.0 + value (6)) * len));
        const double dL = std::max (smoothedLeft, 1.0), dR = std::max (smoothedRight, 1.0);
        const float tL = tap (lines[0], dL), tR = tap (lines[1], dR);
        const float z = (tL + tR) * 0.5f;

        const double c = cyclePhase, a = value (2) * 0.01, r = value (3) * 0.01;
        double env = 1.0;
        // Attack and release are fractions of the cycle. With attack at 25 %, a phase of 0.1 gives
        // 0.1 / 0.25 = 0.4. The 0.0001 tests avoid dividing by zero when a stage is off.
        if (a > 0.0001 && c < a)
            env = c / a;
        if (r > 0.0001 && c > 1.0 - r)
            env *= (1.0 - c) / r;
        const float e = (float) juce::jlimit (0.0, 1.0, env);

        const float tv = value (1) * 0.01f, mix = value (4) * 0.01f;
        const float xL = finiteOrZero (in[0].left), xR = finiteOrZero (in[0].right);
        float writeL, writeR, wetL, wetR;
        switch ((int) value (5))
        {
            // Mono: both lines store the same signal, fed back from the average of the two taps.
            case 0:
                writeL = writeR = (xL + xR) * 0.5f + z * tv;
                wetL = wetR = e * z;
                break;
            // Ping pong: each line is fed from the opposite tap, so echoes cross sides on every
            // pass.
            case 2:
                writeL = xL + tR * tv;
                writeR = xR + tL * tv;
                wetL = e * tL;
                wetR = e * tR;
                break;
            // Hard ping pong: recirculates like mono, but whole cycles go alternately to the left
            // and the right output.
            case 3:
                writeL = writeR = (xL + xR) * 0.5f + z * tv;
                wetL = (cycleCount % 2) == 0 ? e * z : 0.0f;
                wetR = (cycleCount % 2) == 0 ? 0.0f : e * z;
                break;
            default:
                writeL = xL + tL * tv;
                writeR = xR + tR * tv;
                wetL = e * tL;
                wetR = e * tR;
                break;
        }
        out[0] = { (1.0f - mix) * in[0].left + wetL * mix, (1.0f - mix) * in[0].right + wetR * mix };
        // Tap volume reaches 120 %, so feedback can grow on each pass; the limit of 4 bounds it. A
        // non-finite value is stored as 0, as it would otherwise keep circulating.
        lines[0][(size_t) writeIndex] = juce::jlimit (-4.0f, 4.0f, std::isfinite (writeL) ? writeL : 0.0f);
        lines[1][(size_t) writeIndex] = juce::jlimit (-4.0f, 4.0f, std::isfinite (writeR) ? writeR : 0.0f);
        writeIndex = (writeIndex + 1) % n;
        // dL is at least 1, so the phase gains at most 1 and a single subtraction brings it back
        // below 1.
        cyclePhase += 1.0 / dL;
        if (cyclePhase >= 1.0)
        {
            ++cycleCount;
            cyclePhase -= 1.0;
        }
    }

    double getLeftDelay() const noexcept { return smoothedLeft; }
    double getRightDelay() const noexcept { return smoothedRight; }

private:
    static void glideTo (double& smoothed, double u) noexcept
    {
        // A change of more than tenfold jumps, as 100 to 24000 does; smaller ones close 0.08 % of
        // the gap per sample, a time constant of about 1250 samples.
        if (smoothed > 0.0 && std::max (u, smoothed) / std::min (u, smoothed) > 10.0)
            smoothed = u;
        else
            smoothed += (u - smoothed) * 0.0008;
    }

    float tap (const ::brimvale::UntouchedZerosVector<float>& line, double d) const noexcept
    {
        const int n = (int) line.size();
        // A read position before the start wraps to the end: with 249600 slots, write index 10 and
        // delay 24000.5 give 225609.5, halfway between slots 225609 and 225610.
        double p = writeIndex - d;
        if (p < 0.0)
            p += n;
        const int k = (int) std::floor (p);
        const float f = (float) (p - k);
        return (1.0f - f) * line[(size_t) (k % n)] + f * line[(size_t) ((k + 1) % n)];
    }

    // Taken page by page as the delay first writes them.
    ::brimvale::UntouchedZerosVector<float> lines[2];
    int writeIndex = 0;
    double cyclePhase = 0.0, smoothedLeft = 100.0, smoothedRight = 100.0, lfoPhase = 0.0;
    juce::int64 cycleCount = 0;
    int index[9] = { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeADelaySRInfo()
{
    auto m = describe ("fx.adelaysr", "ADSR Delay", 3, 5,
                       "A creative delay/resonator: one free-running tap with a shapeable per-cycle envelope and four "
                       "routing modes including hard ping-pong. The time knob reaches into the sub-millisecond range, "
                       "where it stops being a delay and starts resonating.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("time", "Time", 0.02f, 5000.0f, 500.0f, 0, "ms", true),
        ParamInfo::continuous ("tapVolume", "Tap Vol", 0.0f, 120.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("attack", "Attack", 0.0f, 50.0f, 0.0f, 0, "%"),
        ParamInfo::continuous ("release", "Release", 0.0f, 50.0f, 0.0f, 0, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::choice ("mode", "Mode", { "Mono", "Stereo", "Ping Pong", "Hard PP" }, 1, 1),
        ParamInfo::continuous ("ratio", "Ratio", -0.5f, 0.5f, 0.0f, 1),
        ParamInfo::continuous ("modRate", "Mod Rate", 0.0f, 8.0f, 0.0f, 2, "Hz"),
        ParamInfo::continuous ("modDepth", "Mod Depth", 0.0f, 100.0f, 0.0f, 2, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (aDelaySRRegistered, ::brvl_wavelorn::ADelaySRModule, ::brvl_wavelorn::makeADelaySRInfo)
