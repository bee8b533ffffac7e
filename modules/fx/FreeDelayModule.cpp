/*
 * Builds a stereo delay whose time may be any fraction of a sample. For each sample, process
 * slides each side's currentDelay towards targetDelay, reads the line at that distance, low-passes
 * the reading and writes it back, scaled by Feedback, with the new input added. Both write
 * positions move on once the two sides are done. prepare has to come first: it sizes the lines,
 * and targetDelay takes its upper limit from their length.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// The values index the parameter list, so they must stay in the order in which makeFreeDelayInfo
// pushes the parameters.
enum Param
{
    pTime,
    pFeedback,
    pMix,
    pGlide,
    pDamp,
    pSpread
};

// The unit follows the size of the value in milliseconds: 1500 reads "1.500 s", 250 reads "250
// ms", 3 reads "3.00 ms", 0.5 reads "500 us" and 0.05 reads "50.0 us".
juce::String timeToText (double v)
{
    if (v >= 1000.0)
        return juce::String (v / 1000.0, 3) + " s";
    if (v >= 100.0)
        return juce::String (juce::roundToInt (v)) + " ms";
    if (v >= 1.0)
        return juce::String (v, 2) + " ms";
    if (v >= 0.1)
        return juce::String (juce::roundToInt (v * 1000.0)) + " us";
    return juce::String (v * 1000.0, 1) + " us";
}

double textToTime (const juce::String& text)
{
    const auto trimmed = text.trim();
    const double number = trimmed.getDoubleValue();
    // Microseconds are tested first because "500 us" also ends in "s" and would otherwise be taken
    // as seconds. The "ms" exclusion below keeps "250 ms" from becoming 250000; a bare number
    // counts as milliseconds.
    if (trimmed.containsIgnoreCase ("us"))
        return number / 1000.0;
    if (trimmed.endsWithIgnoreCase ("s") && ! trimmed.containsIgnoreCase ("ms"))
        return number * 1000.0;
    return number;
}

juce::String dampToText (double v)
{
    if (v >= 1000.0)
        return juce::String (v / 1000.0, 1) + "k";
    return juce::String (juce::roundToInt (v)) + " Hz";
}
} // namespace

static ModuleInfo makeFreeDelayInfo()
{
    ModuleInfo m;
    m.id = "fx.freedelay";
    m.name = "Free Delay";
    m.description =
        "A delay of any time from a fraction of a sample to 10 seconds, on a knob that spends most of its travel on "
        "the "
        "short times (the middle is 3 ms). Short times with Feedback are tuned combs, longer ones flangers, slaps and "
        "echoes; Glide lets a changed time slide there (modulate Time for tape bends). Negative Feedback inverts the "
        "repeats, Damp darkens them, Spread sets the right side's time apart.";
    m.category = effects;
    m.sortOrder = 1;
    m.variantOf = "fx.delay";
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    ParamInfo time ("time", "Time", 0.001f, 10000.0f, 250.0f, 0, "ms", true);
    time.exactLogRange = true;
    time.valueToText = timeToText;
    time.textToValue = textToTime;
    p.push_back (time);
    p.push_back (ParamInfo ("feedback", "Feedback", -99.0f, 99.0f, 0.0f, 0, "%", false, 1.0f));
    p.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 50.0f, 0, "%", false, 1.0f));
    p.push_back (ParamInfo ("glide", "Glide", 0.0f, 2000.0f, 20.0f, 1, "ms"));
    ParamInfo damp ("damp", "Damp", 200.0f, 20000.0f, 20000.0f, 1, "Hz", true);
    damp.valueToText = dampToText;
    p.push_back (damp);
    p.push_back (ParamInfo ("spread", "Spread", -50.0f, 50.0f, 0.0f, 1, "%", false, 1.0f));
    return m;
}

namespace
{
class FreeDelayModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (auto& line : lines)
            line.allocate (8 + (int) (10.0 * newSampleRate));
        // Has to follow the allocation, since reset works out the starting delays from the lines'
        // length.
        reset();
    }

    // A new graph starts at the set times, without a glide.
    void reset() override
    {
        for (auto& line : lines)
            line.clear();
        dampState[0] = dampState[1] = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            currentDelay[ch] = targetDelay (ch);
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // With no buffer allocated the indexing below would have nothing to land on, so the input
        // goes straight through.
        if (lines[0].empty())
        {
            out[0] = in[0];
            return;
        }
        const float fb = std::clamp (getParamValue (pFeedback) * 0.01f, -0.99f, 0.99f);
        const float m = getParamValue (pMix) * 0.01f;
        const float glide = getParamValue (pGlide);
        // The share of the remaining distance covered per sample: 20 ms at 48 kHz is 960 samples,
        // giving about 0.00104. Below 0.05 ms the time jumps at once, which also keeps a Glide of
        // 0 out of the division.
        const double glideCoeff = glide < 0.05f ? 1.0 : 1.0 - std::exp (-1.0 / (sampleRate * glide * 0.001));
        const float damp = getParamValue (pDamp);
        const float dampCoeff = damp >= 19990.0f ? 1.0f : (float) (1.0 - std::exp (-twoPi * damp / sampleRate));
        const float input[2] = { in[0].left, in[0].right };
        float result[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[ch];
            currentDelay[ch] += (targetDelay (ch) - currentDelay[ch]) * glideCoeff;
            // The current input is not in the line yet, so the nearest readable sample is one
            // back. Between 1 and 2 samples the linear read is used, as a cubic's newer neighbour
            // would fall on the slot still to be written.
            const double A = std::max (currentDelay[ch], 1.0);
            float value = A < 2.0 ? line.readLinear (A) : line.readCubic (A);
            value = finiteOrZero (value);
            dampState[ch] += (value - dampState[ch]) * dampCoeff;
            dampState[ch] = finiteOrZero (dampState[ch]);
            const float x = finiteOrZero (input[ch]);
            line.buffer[(size_t) line.writeIndex] = rationalTanh (dampState[ch] * fb) + x;
            // The feedback above has already used the reading at one sample, so the loop never
            // gets shorter than that. A delay of 0.25 gives three quarters of the new sample and
            // one quarter of the previous one.
            if (currentDelay[ch] < 1.0)
            {
                // Below one sample: between the sample just written and the one before.
                const float now = line.buffer[(size_t) line.writeIndex];
                const float before = line.buffer[(size_t) ((line.writeIndex - 1) & line.mask)];
                value = finiteOrZero (now + (before - now) * (float) currentDelay[ch]);
            }
            result[ch] = (1.0f - m) * input[ch] + m * value;
        }
        for (auto& line : lines)
            line.writeIndex = (line.writeIndex + 1) & line.mask;
        out[0] = { result[0], result[1] };
    }

private:
    double targetDelay (int ch) const noexcept
    {
        // Milliseconds to samples: 250 ms at 48 kHz is 12000, and a Spread of 10% makes the right
        // side 13200. The limit matters at long times, where a positive Spread asks for more than
        // the 10 seconds allocated.
        double target = getParamValue (pTime) * 0.001 * sampleRate;
        if (ch == 1)
            target *= 1.0 + getParamValue (pSpread) * 0.01;
        const double limit = lines[ch].empty() ? 0.0 : (double) lines[ch].length() - 4.0;
        return target < 0.0 ? 0.0 : std::min (target, limit);
    }

    DelayLine lines[2];
    // In samples, and double because a float near 480000 resolves only 1/32 of a sample, too
    // coarse for the small steps of a slow glide.
    double currentDelay[2] = {};
    float dampState[2] = {};
};
} // namespace

BRIMVALE_REGISTER_MODULE (FreeDelayModule, makeFreeDelayInfo)

} // namespace brimvale
