/*
 * Runs a stereo echo one frame per call. For each channel, process glides a fractional delay
 * toward the tempo-synced time, reads the line there, strips the lows from that sample and writes
 * it back with the input, so the filter acts again on each repeat. Both lines share one write
 * position, which moves on after both channels are done. prepare has to size the lines first;
 * until then the input passes straight through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Same order as the params pushed in makeDelayInfo, since process looks values up by these
// numbers.
enum Param
{
    pTimeL,
    pTimeR,
    pFeedback,
    pHighPass,
    pDryWet
};

// Lengths in quarter-note beats, entry for entry with the names in makeDelayInfo.
constexpr double divisionBeats[5] = { 0.25, 0.5, 1.0, 2.0, 4.0 };
} // namespace

static ModuleInfo makeDelayInfo()
{
    ModuleInfo m;
    m.id = "fx.delay";
    m.name = "Delay";
    m.description = "Stereo delay with tempo-synced times per channel and a high-pass filter in the feedback loop.";
    m.category = effects;
    m.sortOrder = 0;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    const juce::StringArray divisions { "1/16", "1/8", "1/4", "1/2", "1/1" };
    auto& p = m.params;
    p.push_back (ParamInfo::makeStepped ("timeL", "Time L", divisions, 2, 0));
    p.push_back (ParamInfo::makeStepped ("timeR", "Time R", divisions, 2, 0));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 1.2f, 0.3f, 0));
    p.push_back (ParamInfo ("highPass", "High-Pass", 20.0f, 2000.0f, 100.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"));
    return m;
}

namespace
{
class DelayModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Ten seconds holds a whole note (4 beats) down to 24 BPM; at slower tempos process cuts
        // the delay to fit the line.
        const size_t length = (size_t) std::max (1, (int) std::floor (10.0 * newSampleRate));
        for (auto& line : lines)
            line.assign (length, 0.0f);
        currentDelay[0] = currentDelay[1] = 0.5 * newSampleRate;
        highPassState[0] = highPassState[1] = 0.0f;
        writeIndex = 0;
    }

    // The glided delays keep their values, so a new graph does not bend the
    // pitch of what follows.
    void reset() override
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        highPassState[0] = highPassState[1] = 0.0f;
        writeIndex = 0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int length = (int) lines[0].size();
        if (length < 2)
        {
            out[0] = in[0];
            return;
        }
        const double beat = 60.0 / (tempo > 1.0 ? tempo : 120.0);
        const float fb = getParamValue (pFeedback);
        const float mix = getParamValue (pDryWet) * 0.01f;
        const float c = std::exp (-2.0f * (float) pi * getParamValue (pHighPass) / (float) sampleRate);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            const int k = std::clamp ((int) getParamValue (ch == 0 ? pTimeL : pTimeR), 0, 4);
            const double target = std::clamp (beat * divisionBeats[k] * sampleRate, 1.0, (double) length - 2.0);
            // Closes 1/2000 of the gap per sample: from 24000 to 48000 the first step is 12
            // samples. The moving read point bends the pitch instead of jumping.
            currentDelay[ch] += 0.0005 * (target - currentDelay[ch]);
            const float d = readLinearWrapped (lines[ch], writeIndex, currentDelay[ch]);
            // This state is a low-pass; subtracting it from d below leaves the highs.
            highPassState[ch] = c * highPassState[ch] + (1.0f - c) * d;
            const float x = finiteOrZero (input[ch]);
            // Feedback can reach 1.2, where the loop gains level on each pass, so the clamp bounds
            // what is stored.
            lines[ch][(size_t) writeIndex] = std::clamp (fb * (d - highPassState[ch]) + x, -4.0f, 4.0f);
            result[ch] = (1.0f - mix) * input[ch] + mix * d;
        }
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        out[0] = { result[0], result[1] };
    }

private:
    std::vector<float> lines[2];
    int writeIndex = 0;
    double currentDelay[2] = {};
    float highPassState[2] = {};
};
} // namespace

BRIMVALE_REGISTER_MODULE (DelayModule, makeDelayInfo)

} // namespace brimvale
