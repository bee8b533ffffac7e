/*
 * Produces a repeating gate signal from the tempo, one frame per process call. pairPhase runs from
 * 0 to 1 over two division steps, and comparing it with two windows decides whether the gate is
 * high. rampGate then moves gateLevel toward that target, so the last level has to survive between
 * calls. prepare stores the sample rate that process divides by, so it must run first.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/WahModule.h"
#include "modules/midi/SequencerSteps.h"

#include <cmath>

using namespace brimvale::midi;

namespace
{
// Positions in info.params, in the order makeClockInfo adds them.
enum Param
{
    pDivision,
    pSwing,
    pWidth
};

ModuleInfo makeClockInfo()
{
    ModuleInfo info;
    info.id = "util.clock";
    info.name = "Clock";
    info.description = "A tempo-synced pulse generator with swing and tunable gate width, running continuously at the "
                       "host tempo. Its Gate Out drives Step Seq and Euclid clock inputs, S&H, or any drum's Trig In. "
                       "Reset In restarts the cycle on a rising edge and wants a Gate module (so playing a key "
                       "restarts the pattern) or a slower Clock (to stay bar-locked). Any gate source will do for the "
                       "Reset Socket.";
    info.category = utilities;
    info.sortOrder = 13;

    auto gateOut = PortInfo::controlOut ("gateOut", "Gate Out");
    gateOut.unipolar = true;
    info.ports = { PortInfo::controlIn ("resetIn", "Reset In"), gateOut };

    info.params.push_back (ParamInfo::makeStepped ("division", "Division", brimvale::getSyncDivisionNames(), 8, 0));
    info.params.push_back ({ "swing", "Swing", 0.0f, 75.0f, 0.0f, 0, "%" });
    info.params.push_back ({ "width", "Width", 5.0f, 95.0f, 50.0f, 0, "%" });
    return info;
}
} // namespace

// Pulses come in pairs spanning two division steps; swing delays the second
// pulse of each pair, up to 0.875 of the pair at 75 %.
class ClockModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        pairPhase = 0.0;
        gateLevel = 0.0f;
        lastReset = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float resetIn = in[0].left;
        // The phase returns to 0 before it advances, so the first pulse of a pair begins in this
        // same call.
        if (isRisingEdge (resetIn, lastReset))
            pairPhase = 0.0;
        lastReset = resetIn;

        const int division = juce::jlimit (0, 11, (int) getParamValue (pDivision));
        const double beats = brimvale::getSyncDivisionBeats (division);
        // The factor 2 makes the phase span a pair. At 120 bpm with a one-beat division a pair
        // lasts 1 s, which is 1/48000 per call at 48 kHz.
        pairPhase += 1.0 / (60.0 / tempoOrDefault (tempo) * beats * 2.0 * sampleRate);
        if (pairPhase >= 1.0)
            pairPhase -= std::floor (pairPhase);

        // Width is a share of one step, hence the half: Width 20 % gives w = 0.1, and with Swing
        // 50 % s is 0.75, so the gate is high from 0 to 0.1 and from 0.75 to 0.85.
        const double w = getParamValue (pWidth) * 0.01 * 0.5;
        const double s = 0.5 + getParamValue (pSwing) * 0.01 * 0.5;
        const bool gate = pairPhase < w || (pairPhase >= s && pairPhase < s + w);

        gateLevel = rampGate (gateLevel, gate ? 1.0f : 0.0f, sampleRate);
        out[0] = { gateLevel, gateLevel };
    }

private:
    double pairPhase = 0.0;
    float gateLevel = 0.0f;
    float lastReset = 0.0f;
};

BRIMVALE_REGISTER_MODULE (ClockModule, makeClockInfo)
