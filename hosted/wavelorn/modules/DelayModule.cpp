/*
 * Echoes each channel at its own note length, with repeats that lose low end every time round. Per
 * frame, a channel eases its delay towards the tempo's target, reads the line, and writes back the
 * input plus the filtered echo. The listener hears the echo as read, before the high-pass. The
 * line must be sized by prepare; without it the input is passed on.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.delay": a tempo-synced stereo delay with a high-pass in its feedback.
class DelayModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        int length = (int) (newSampleRate * 10.0);
        if (length < 2)
            length = 1;
        lines[0].assign ((size_t) length, 0.0f);
        lines[1].assign ((size_t) length, 0.0f);
        writeIndex = 0;
        // Half a second is a quarter note at 120 BPM, so the default times start in place at that
        // tempo instead of gliding there.
        smoothed[0] = smoothed[1] = newSampleRate * 0.5;
        highPass[0] = highPass[1] = 0.0f;
    }
    // Leaves the smoothed delay times where they are, so a reset causes no new glide.
    void reset() override
    {
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        writeIndex = 0;
        highPass[0] = highPass[1] = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int length = (int) lines[0].size();
        if (length < 2)
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            static const char* const ids[] = { "timeL", "timeR", "feedback", "highPass", "dryWet" };
            for (int i = 0; i < 5; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        // Lengths in quarter-note beats, in the same order as the choices in makeDelayInfo.
        static const double beats[5] = { 0.25, 0.5, 1.0, 2.0, 4.0 };
        // Falls back to 120 BPM when no usable tempo is set, which also avoids dividing by zero.
        const double beat = 60.0 / (tempo > 1.0 ? tempo : 120.0);
        const float fb = getModulated (index[2]);
        const float mix = getModulated (index[4]) * 0.01f;
        const float c = std::exp (-2.0f * piF * getModulated (index[3]) / (float) sampleRate);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const int k = juce::jlimit (0, 4, (int) getModulated (index[ch]));
            // The ten-second line holds a whole note down to about 24 BPM; slower tempos are held
            // at the line's end.
            const double target = juce::jlimit (1.0, (double) length - 2.0, beat * beats[k] * sampleRate);
            // Covers 1/2000 of the remaining distance per frame, so a change of time or tempo
            // bends the pitch of the echoes briefly rather than clicking.
            smoothed[ch] += 0.0005 * (target - smoothed[ch]);
            const float d = readBehind (lines[ch], writeIndex, smoothed[ch]);
            // The stored value is actually a low-pass of the echo. Subtracting it on the next line
            // is what leaves the highs.
            highPass[ch] = c * highPass[ch] + (1.0f - c) * d;
            const float write = finiteOrZero (input[ch]) + fb * (d - highPass[ch]);
            // Feedback may exceed 1, and the clamp is what then stops the growth: at 1.2, a peak
            // of 1 would pass 4 on the eighth repeat. The finite test comes first because a clamp
            // does not catch NaN.
            lines[ch][(size_t) writeIndex] = juce::jlimit (-4.0f, 4.0f, std::isfinite (write) ? write : 0.0f);
            result[ch] = (1.0f - mix) * input[ch] + mix * d;
        }
        writeIndex = (writeIndex + 1) % length;
        out[0] = { result[0], result[1] };
    }

private:
    std::vector<float> lines[2];
    int writeIndex = 0;
    double smoothed[2] = {};
    float highPass[2] = {};
    int index[5] = { -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeDelayInfo()
{
    auto m = describe ("fx.delay", "Delay", 3, 0,
                       "Stereo delay with tempo-synced times per channel and a high-pass filter in the feedback loop.");
    m.ports = { audioIn(), audioOut() };
    const juce::StringArray times { "1/16", "1/8", "1/4", "1/2", "1/1" };
    m.params = {
        ParamInfo::stepped ("timeL", "Time L", times, 2, 0),
        ParamInfo::stepped ("timeR", "Time R", times, 2, 0),
        ParamInfo::continuous ("feedback", "Feedback", 0.0f, 1.2f, 0.3f, 0),
        ParamInfo::continuous ("highPass", "High-Pass", 20.0f, 2000.0f, 100.0f, 0, "Hz", true),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (delayRegistered, ::brvl_wavelorn::DelayModule, ::brvl_wavelorn::makeDelayInfo)
