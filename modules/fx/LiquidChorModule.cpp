/*
 * Runs a stereo chorus on two delay lines swept by one LFO. Each sample, process advances the
 * phase, writes the input plus the previous wet output into both lines, then reads each line at
 * its own point of the sweep. The wet pair is kept for the next sample's feedback, and the write
 * position moves on last because both sides share it.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/SweptDelay.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Indexes m.params, so the order here and in makeLiquidChorInfo must match.
enum Param { pTime1, pTime2, pSpeed, pFeedback, pDryWet, pLrPhase };
} // namespace

static ModuleInfo makeLiquidChorInfo()
{
    ModuleInfo m;
    m.id = "fx.liquidchor";
    m.name = "BrimChorus";
    m.description = "A liquid chorus/flanger: two delay lines sweeping between Time 1 and Time 2 under an LFO, with "
                    "an L/R phase offset for width and feedback for flanging.";
    m.category = effects;
    m.sortOrder = 8;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo ("time1", "Time 1", 0.5f, 25.0f, 7.0f, 0, "ms", true),
                 ParamInfo ("time2", "Time 2", 0.5f, 25.0f, 14.0f, 0, "ms", true),
                 ParamInfo ("speed", "Speed", 0.01f, 10.0f, 0.5f, 0, "Hz", true),
                 ParamInfo ("feedback", "Feedback", 0.0f, 95.0f, 0.0f, 0, "%"),
                 ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"),
                 ParamInfo ("lrPhase", "LR Phase", 0.0f, 360.0f, 90.0f, 1, {}, false, 1.0f) };
    return m;
}

namespace
{
class LiquidChorModule : public SweptDelayEffect
{
public:
    LiquidChorModule() : SweptDelayEffect (0.05, 64, 8) {}

    void prepare (double newSampleRate) override
    {
        SweptDelayEffect::prepare (newSampleRate);
        reset();
    }

    void reset() override
    {
        SweptDelayEffect::reset();
        // These feed the next write, so leaving them set would put old sound into the lines after
        // a reset.
        lastWetL = lastWetR = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (passThrough (in, out))
            return;
        // The top setting of 95% gives 0.9025, which keeps the loop gain below one.
        const float g = getParamValue (pFeedback) / 100.0f * 0.95f;
        const float mix = getParamValue (pDryWet) / 100.0f;
        lines.advancePhase (getParamValue (pSpeed) / sampleRate);
        double q = lines.phase + getParamValue (pLrPhase) / 360.0;
        // Wraps the right side's phase into one turn: 0.9 plus an offset of 90 degrees (0.25)
        // becomes 0.15.
        q -= std::floor (q);

        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        const int w = lines.writeIndex;
        // The clamp bounds what circulates in the lines, however high the feedback builds up.
        lines.left[(size_t) w] = std::clamp (g * lastWetL + inL, -4.0f, 4.0f);
        lines.right[(size_t) w] = std::clamp (g * lastWetR + inR, -4.0f, 4.0f);

        const double t1 = getParamValue (pTime1), t2 = getParamValue (pTime2);
        auto wetAt = [&] (const std::vector<float>& line, double phase) {
            // Maps the sine onto the two times: with 7 and 14 ms, -1 gives 7, 0 gives 10.5 and 1
            // gives 14. Time 1 may be the longer one; the sweep then just runs the other way.
            const double ms = (lfoSine (phase) * 0.5 + 0.5) * (t2 - t1) + t1;
            return SweptDelay::tap (line, w, lines.clampDelay (ms * (sampleRate / 1000.0)));
        };
        lastWetL = wetAt (lines.left, lines.phase);
        lastWetR = wetAt (lines.right, q);
        out[0] = { (1.0f - mix) * inL + lastWetL * mix, (1.0f - mix) * inR + lastWetR * mix };
        lines.advanceWrite();
    }

private:
    float lastWetL = 0.0f, lastWetR = 0.0f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (LiquidChorModule, makeLiquidChorInfo)
} // namespace brimvale
