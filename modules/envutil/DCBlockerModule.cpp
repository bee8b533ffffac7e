/*
 * Follows the slow offset of each channel with a one-pole tracker and subtracts it, so the two
 * outputs are the cleaned sound and the offset removed. The shared path and every voice run the
 * same code on a state slot of their own. The coefficient is common to all slots and is worked out
 * again only when the corner or the sample rate changes.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeDCBlockerInfo()
{
    ModuleInfo info;
    info.id = "util.dcblock";
    info.name = "DC Blocker";
    info.description = "Takes the DC offset off a sound with Opaltone's leaky integrator: it follows the offset and "
                       "subtracts it - a one-pole high-pass at Corner (0 Hz = off, the sound passes untouched). For "
                       "asymmetric shapers, ring mods and folders that push a sound off centre. Removed Out is the offset "
                       "it took away.";
    info.category = utilities;
    info.sortOrder = 15;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::audioOut ("dcOut", "Removed Out") };
    info.params.push_back (ParamInfo ("corner", "Corner", 0.0f, 20.0f, 5.0f, 0, "Hz"));
    return info;
}
} // namespace

class DCBlockerModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // A time constant of 10 ms: an offset of 0.5 left over at switch-off is down to about 0.18
        // after that time.
        leak = std::exp (-1.0f / (float) (newSampleRate * 0.01));
        // The knob never goes below 0, so -1 forces a new coefficient at the new sample rate.
        coefficientCorner = -1.0f;
        reset();
    }

    void reset() override
    {
        for (auto& s : states)
            s = {};
    }

    void resetVoice (int voice) override
    {
        // Slot 0 belongs to process(), so voice v lives in slot v + 1.
        if (voice >= 0 && voice < maxVoices)
            states[(size_t) voice + 1] = {};
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { run (states[0], in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        run (states[(size_t) juce::jlimit (0, maxVoices - 1, voice) + 1], in, out);
    }

private:
    void run (StereoFrame& s, const StereoFrame* in, StereoFrame* out) noexcept
    {
        const float corner = getParamValue (0);
        if (corner != coefficientCorner)
        {
            coefficientCorner = corner;
            // A corner of 5 Hz at 48 kHz gives about 0.00065, the share of the remaining
            // difference that the tracker takes up per sample.
            coefficient = corner > 0.0f ? 1.0f - std::exp (-juce::MathConstants<float>::twoPi * corner / (float) sampleRate)
                                        : 0.0f;
        }
        s.left = track (s.left, in[0].left, corner);
        s.right = track (s.right, in[0].right, corner);
        // The trackers have already moved on for this sample, so both outputs use the same offset
        // and add up to the input.
        out[0] = { in[0].left - s.left, in[0].right - s.right };
        out[1] = s;
    }

    float track (float s, float x, float corner) const noexcept
    {
        if (corner > 0.0f)
        {
            // A non-finite input must not poison the tracker for good.
            const float next = s + (x - s) * coefficient;
            return std::isfinite (next) ? next : 0.0f;
        }
        // Switched off, the held offset leaks away instead of vanishing in one click.
        return std::abs (s) < 1.0e-9f ? 0.0f : s * leak;
    }

    std::array<StereoFrame, maxVoices + 1> states {};
    float coefficientCorner = -1.0f, coefficient = 0.0f, leak = 0.999f;
};

BRIMVALE_REGISTER_MODULE (DCBlockerModule, makeDCBlockerInfo)
