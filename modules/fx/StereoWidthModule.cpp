/*
 * A stereo frame is split into mid and side, the side is optionally stripped of its lows and
 * scaled, and the two are recombined as left and right. The right channel then passes through a
 * short delay line with a smoothly gliding read position. Bass filter state, glide and write
 * position carry over between calls, so process must run once per sample in order. prepare sizes
 * the line and derives the glide speed before calling reset; without a line the widened frame goes
 * out undelayed.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeStereoWidthInfo()
{
    ModuleInfo info;
    info.id = "fx.stereowidth";
    info.name = "Stereo Width";
    info.description = "Mid/side widening: Width scales the side signal (0% mono, 200% twice), Haas micro-delays the right "
                       "channel to widen even a mono source, and Bass Mono keeps the low end centred if you want. An LFO "
                       "cable onto Width breathes the stereo image.";
    info.category = effects;
    info.sortOrder = 20;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("width", "Width", 0.0f, 200.0f, 100.0f, 0, "%"));
    info.params.push_back (ParamInfo ("haas", "Haas", 0.0f, 25.0f, 0.0f, 0, "ms"));
    info.params.push_back (ParamInfo ("bassMono", "Bass Mono", 0.0f, 500.0f, 0.0f, 0, "Hz"));
    return info;
}
} // namespace

class StereoWidthModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // 30 ms plus four samples leaves room above the 25 ms Haas maximum: at 48 kHz, 1444
        // samples for a longest delay of 1200.
        delayLine.assign ((size_t) (4 + (int) (0.03 * newSampleRate)), 0.0f);
        // One-pole smoothing with a 10 ms time constant, about 0.0021 per sample at 48 kHz.
        haasCoefficient = 1.0f - std::exp (-1.0f / (float) (newSampleRate * 0.01));
        reset();
    }

    void reset() override
    {
        std::fill (delayLine.begin(), delayLine.end(), 0.0f);
        writeIndex = 0;
        bassState = 0.0f;
        haasMs = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        float side = (in[0].left - in[0].right) * 0.5f;
        const float mid = (in[0].left + in[0].right) * 0.5f;

        // The literal indices follow the push_back order above: 0 is Width, 1 is Haas, 2 is Bass
        // Mono.
        const float bassMono = getParamValue (2);
        if (bassMono > 1.0f)
        {
            // bassState is a lowpassed copy of the side. Subtracting it below leaves the lows in
            // the mid alone, so they are equal in both channels.
            bassState += (1.0f - std::exp (-juce::MathConstants<float>::twoPi * bassMono / (float) sampleRate)) * (side - bassState);
            // The state feeds itself, so a single non-finite value would otherwise stay in it for
            // good.
            if (! std::isfinite (bassState))
                bassState = 0.0f;
            side -= bassState;
        }
        else
        {
            bassState = 0.0f;
        }

        // A factor of 1 restores the input, since mid + side is left; 0 makes both channels equal
        // to mid.
        const float s = juce::jlimit (0.0f, 2.0f, getParamValue (0) * 0.01f) * side;
        const float newLeft = mid + s;
        float newRight = mid - s;

        haasMs += (getParamValue (1) - haasMs) * haasCoefficient;

        const int length = (int) delayLine.size();
        if (length == 0)
        {
            out[0] = { newLeft, newRight };
            return;
        }

        // Written even while Haas is off, so the line already holds recent signal when the delay
        // is turned up.
        delayLine[(size_t) writeIndex] = newRight;
        if (haasMs > 0.005f)
        {
            // The limit of length - 2 leaves room for the older neighbour used in the
            // interpolation. A t of 2.25 mixes 75% of the sample two back with 25% of the one
            // three back.
            const float t = juce::jlimit (0.0f, (float) (length - 2), haasMs * 0.001f * (float) sampleRate);
            const int whole = (int) t;
            const int i = (writeIndex + length - whole) % length;
            const int older = (i + length - 1) % length; // i - 1 wrapped, never negative
            newRight = delayLine[(size_t) i] + (delayLine[(size_t) older] - delayLine[(size_t) i]) * (t - (float) whole);
        }
        writeIndex = (writeIndex + 1) % length;
        out[0] = { newLeft, newRight };
    }

private:
    std::vector<float> delayLine;
    int writeIndex = 0;
    float bassState = 0.0f, haasMs = 0.0f, haasCoefficient = 0.0f;
};

BRIMVALE_REGISTER_MODULE (StereoWidthModule, makeStereoWidthInfo)
