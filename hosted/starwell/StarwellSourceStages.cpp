/*
 * Combines the sound sources ahead of the filter. The ring stage multiplies oscillators 1 and 2 by
 * oscillator 3 and reports its summed level beside the audio; the mixer takes the summed audio and
 * levels and turns the sum down when the levels pass 1. A source therefore has to be wired by both
 * its audio and its level for the scaling to hold.
 */
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellStageModules.h"

#include <algorithm>

namespace brvl_starwell::starwell
{
namespace
{
ModuleInfo ringInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "ring", "Ring Mod", effects, 2, starwellRingStageParams());
    info.description = "Starwell's two ring modulators, oscillator 1 x 3 and 2 x 3, each with its level and the usual "
                       "Env 2 / Env 3 / LFO / wheel amounts. Take the oscillators' Wave Outs in.";
    // The modulation ports come first here, so they are in[0] to in[3] and the oscillators in[4]
    // to in[6].
    info.ports = starwellModInputPorts();
    info.ports.push_back (PortInfo::audioIn ("osc1In", "Osc 1 Wave"));
    info.ports.push_back (PortInfo::audioIn ("osc2In", "Osc 2 Wave"));
    info.ports.push_back (PortInfo::audioIn ("osc3In", "Osc 3 Wave"));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    info.ports.push_back (PortInfo::controlOut ("levelOut", "Level Out"));
    return info;
}

ModuleInfo mixerInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "mixer", "Mixer", 4, 3, {});
    info.description = "Starwell's mixer: every source's Audio Out into Audio In and its Level Out into Level In, so the "
                       "sum is kept from overloading the filter the way the hardware's mixer does (scaled by 0.9 / the "
                       "summed levels once they pass 1).";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("levelIn", "Level In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}
} // namespace

void StarwellRingModule::processVoice (int, const StereoFrame* in, StereoFrame* out)
{
    const float wheel = controllers != nullptr ? controllers->modWheel : 0.0f;
    // A level and its five depths sit at consecutive numbers: 134 is followed by 135 to 139 for
    // Env 2, Env 3, LFO 1, LFO 2 and the wheel.
    auto amount = [&] (int base) {
        const float v = unitAmount (base) + signedDepth (base + 1) * in[0].left + signedDepth (base + 2) * in[1].left
                        + signedDepth (base + 3) * in[2].left + signedDepth (base + 4) * in[3].left
                        + signedDepth (base + 5) * wheel;
        return std::clamp (v, 0.0f, 1.0f);
    };
    const float l1 = amount (134), l2 = amount (140);
    // With l1 at 1, l2 at 0, oscillator 1 at 0.5 and oscillator 3 at 0.8, y is about 0.283.
    const float y = 0.70710677f * (in[6].left * in[4].left * l1 + in[6].left * in[5].left * l2);
    out[0] = { y, y };
    // Reaches 2 with both paths open, which the mixer counts in full.
    out[1] = { l1 + l2, 0.0f };
}

void StarwellMixerModule::process (const StereoFrame* in, StereoFrame* out) { processVoice (0, in, out); }

void StarwellMixerModule::processVoice (int, const StereoFrame* in, StereoFrame* out)
{
    // Summed levels of 3 give a scale of 0.3; up to 1 the scale stays 0.9.
    const float level = in[1].left;
    // A NaN level counts as a quiet one, so the sum passes at 0.9.
    const float scale = 0.9f / (level > 1.0f ? level : 1.0f);
    out[0] = { in[0].left * scale, in[0].right * scale };
}
} // namespace brvl_starwell::starwell

using namespace brvl_starwell::starwell;
BRIMVALE_REGISTER_MODULE (StarwellRingModule, ringInfo)
BRIMVALE_REGISTER_MODULE (StarwellMixerModule, mixerInfo)
