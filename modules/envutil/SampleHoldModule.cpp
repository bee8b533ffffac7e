/*
 * Holds a sampled value per voice and glides the output towards it. Each frame first decides
 * whether to trigger, from the clock input or the voice's own phase, then samples the signal or a
 * random number, then smooths. Voices keep separate state but share the random source and the
 * cached glide coefficient.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeSampleHoldInfo()
{
    ModuleInfo info;
    info.id = "util.samplehold";
    info.name = "S&H";
    info.description = "On every rising edge at Clock In it samples Signal In and holds it; with Signal In unpatched it "
                       "samples an internal random source - the classic burbling random voltage. Clock In wants a Clock or "
                       "Euclid gate (unpatched, it uses its own Rate). Feed the output through Quantize for instant "
                       "melodies.";
    info.category = utilities;
    info.sortOrder = 14;
    info.ports = { PortInfo::controlIn ("sigIn", "Signal In"), PortInfo::controlIn ("clockIn", "Clock In"),
                   PortInfo::controlOut ("modOut", "Mod Out") };
    info.params.push_back (ParamInfo ("rate", "Rate", 0.1f, 50.0f, 4.0f, 0, "Hz", true));
    info.params.push_back (ParamInfo ("glide", "Glide", 0.0f, 500.0f, 0.0f, 0, "ms"));
    return info;
}
} // namespace

class SampleHoldModule : public brimvale::PerVoiceStateModule<2>
{
public:
    SampleHoldModule() { reset(); }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The coefficient depends on the sample rate; no glide setting equals -1, so the next
        // gliding frame works it out again.
        glideCoefficientFor = -1.0f;
        reset();
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        auto& s = voices[(size_t) juce::jlimit (0, maxVoices - 1, v)];

        bool trigger = false;
        if (inputConnected[1])
        {
            const float c = in[1].left;
            // Fires once per crossing: clock values 0.2, 0.9, 0.9 trigger on the second only. The
            // negated test treats a NaN previous value as low.
            trigger = c > 0.5f && ! (s.previousClock > 0.5f);
            s.previousClock = c;
        }
        else
        {
            // At 4 Hz and 48000 Hz the phase wraps every 12000 samples.
            s.phase += getParamValue (0) / sampleRate;
            if (s.phase >= 1.0)
            {
                // Keeps the fraction past 1, so the average rate stays true when the period is not
                // a whole number of samples.
                s.phase -= std::floor (s.phase);
                trigger = true;
            }
        }

        if (trigger)
        {
            // Held values persist until the next edge, so a non-finite one would stick.
            const float sampled = inputConnected[0] ? in[0].left : random.nextFloat() * 2.0f - 1.0f;
            s.held = std::isfinite (sampled) ? sampled : 0.0f;
        }

        const float glide = getParamValue (1);
        if (glide < 0.5f)
        {
            s.output = s.held;
        }
        else
        {
            // Saves an exp per sample while the glide stands still.
            if (glide != glideCoefficientFor)
            {
                glideCoefficientFor = glide;
                glideCoefficient = (float) std::exp (-1.0 / (glide * 0.001 * sampleRate));
            }
            // One-pole smoothing: after the glide time has passed, about 63% of the distance is
            // covered.
            s.output += (s.held - s.output) * (1.0f - glideCoefficient);
            if (! std::isfinite (s.output))
                s.output = 0.0f;
        }
        out[0] = { s.output, s.output };
    }

    // A self-clocked voice takes a value on its very first sample.
    void resetVoice (int v) override
    {
        // The values follow the field order of Voice. A phase of 1 makes the first increment wrap,
        // and a previous clock of 0 lets a gate that is already high count as an edge.
        if (v >= 0 && v < maxVoices)
            voices[(size_t) v] = { 0.0f, 0.0f, 0.0f, 1.0 };
    }

private:
    struct Voice
    {
        float held, output, previousClock;
        double phase;
    };

    std::array<Voice, maxVoices> voices {};
    juce::Random random;
    float glideCoefficientFor = -1.0f, glideCoefficient = 0.0f;
};

BRIMVALE_REGISTER_MODULE (SampleHoldModule, makeSampleHoldInfo)
