/*
 * Runs the phaser kernel as a canvas module, one stereo frame per process call, and describes and
 * registers that module. Each call reads the parameters by their position in the info's list,
 * renews the stage spread if its inputs moved, advances one shared LFO and then runs both channels
 * through cascade and mix. The filter memory, the feedback sample and the LFO phase carry over
 * from call to call, so prepare or reset is what starts them afresh.
 * buildModulesFromHostedInstance places one such module and copies the hosted processor's
 * parameters onto it.
 */
#include "hosted/thicketon/ThicketonModules.h"

#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_thicketon
{
// The order of info.params is what readSettings indexes, so moving an entry here means renumbering
// there. The ids are the same thirteen the processor uses, but in another order. The id string is
// repeated in buildModulesFromHostedInstance.
ModuleInfo makeThicketonPhaserInfo()
{
    ModuleInfo info;
    info.id = "plugin.thicketon.phaser";
    info.name = brimvale::plugins::pluginPartDisplayName ("thicketon", "Phaser");
    info.description = "Thicketon's phaser: up to 48 allpass stages spread up from the sweep position (log spaced, "
                       "alternately detuned), swept by its LFO between Min and Max (or held at Position when the shape "
                       "is Manual) from 20 Hz up to Range, with feedback around the stages. Stereo offsets the right "
                       "channel's LFO; Cancel takes some of the dry signal out again. LFO Out is the sweep position, "
                       "0..1.";
    info.category = 3;
    info.sortOrder = 400;
    info.colour = brimvale::plugins::makeHostedPluginInfo ("thicketon").colour;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::controlOut ("lfoOut", "LFO Out") };
    auto position = ParamInfo ("manualPos", "Position", 0.0f, 1.0f, 0.5f, 0);
    // Ties Position to shape 0, Manual, the one shape for which advanceSweep reads manualPos.
    position.visibleIfParam = "lfoShape";
    position.visibleIfValue = 0.0f;
    // The names must stay in the order of LfoShape, as the chosen index is used directly as the
    // shape: "Square" is entry 5 and squareShape is 5.
    info.params = { ParamInfo::makeChoice ("lfoShape", "LFO Shape",
                                           { "Manual", "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Tanh" }, 1, 0, 2),
                    ParamInfo ("sweepFreq", "Rate", 0.01f, 100.0f, 0.25f, 0, "Hz", true),
                    position,
                    ParamInfo ("minDepth", "Min", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("maxDepth", "Max", 0.0f, 1.0f, 1.0f, 0),
                    ParamInfo ("stereo", "Stereo", 0.0f, 1.0f, 0.25f, 0),
                    ParamInfo ("freqRange", "Range", 50.0f, 20000.0f, 1500.0f, 1, "Hz", true),
                    ParamInfo ("stages", "Stages", 4.0f, 48.0f, 20.0f, 1, {}, false, 1.0f),
                    ParamInfo ("feedback", "Feedback", 0.0f, 0.99f, 0.9f, 1),
                    ParamInfo ("detune", "Detune", 0.0f, 1.0f, 0.5f, 1),
                    ParamInfo ("dryWet", "Dry-Wet", 0.0f, 1.0f, 1.0f, 1),
                    ParamInfo ("dryCancel", "Cancel", 0.0f, 1.0f, 0.15f, 1),
                    ParamInfo ("outGain", "Out Gain", -24.0f, 24.0f, 0.0f, 1, "dB") };
    return info;
}

void ThicketonPhaserModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    // The sample rate is not among the values process compares, so a new rate needs this to force
    // a fresh spread. No real count matches -1, since readSettings gives at least 4.
    spreadStages = -1;
    reset();
}

void ThicketonPhaserModule::reset()
{
    // This zeroes the LFO phase as well as the stages, so the sweep also restarts.
    left.clear();
    right.clear();
}

PhaserSettings ThicketonPhaserModule::readSettings() const noexcept
{
    // Casting a NaN or an infinity to int is undefined, so those become 0 first: the shape then
    // reads as Manual, and the stage count is raised to 4 by the limit below.
    const auto whole = [] (float v) { return std::isfinite (v) ? (int) std::round (v) : 0; };
    PhaserSettings s;
    s.lfoShape = whole (getParamValue (0));
    s.sweepFreq = getParamValue (1);
    s.manualPos = getParamValue (2);
    s.minDepth = getParamValue (3);
    s.maxDepth = getParamValue (4);
    s.stereo = getParamValue (5);
    s.freqRange = getParamValue (6);
    s.stages = juce::jlimit (minStages, maxStages, whole (getParamValue (7)));
    s.feedback = getParamValue (8);
    s.detune = getParamValue (9);
    s.dryWet = getParamValue (10);
    s.dryCancel = getParamValue (11);
    s.outGain = getParamValue (12);
    return s;
}

void ThicketonPhaserModule::process (const StereoFrame* in, StereoFrame* out)
{
    const auto s = readSettings();
    // The stage factors change only with the count, the detune or the range.
    if (s.stages != spreadStages || s.detune != spreadDetune || s.freqRange != spreadRange)
    {
        // A modulated detune or range rebuilds the factors on each sample it moves; held values
        // cost three comparisons.
        spread.set (s.stages, s.detune, s.freqRange, sampleRate);
        spreadStages = s.stages;
        spreadDetune = s.detune;
        spreadRange = s.freqRange;
    }
    const float gain = outputGain (s.outGain);
    // Called once per frame, not per channel, because left.phase drives both sides; a second call
    // would double the rate.
    const auto pos = advanceSweep (left.phase, s, sampleRate);
    float y[2];
    const float x[2] = { in[0].left, in[0].right };
    PhaserChannelState* states[2] = { &left, &right };
    const float positions[2] = { pos.left, pos.right };
    for (int c = 0; c < 2; ++c)
    {
        // The wet part is multiplied in even when Dry-Wet is 0, and 0 times NaN or infinity is
        // NaN, so a broken cascade shows up in y[c] at any mix.
        y[c] = mixSample (x[c], processSample (x[c], *states[c], positions[c], spread, s.feedback), s, gain);
        // A sample that is not a number would circle in the feedback for good.
        if (! std::isfinite (y[c]))
        {
            // clear() also zeroes the phase, and the left one is the clock of both channels, so it
            // is kept to let the sweep run on.
            const double phase = states[c]->phase;
            states[c]->clear();
            states[c]->phase = phase;
            y[c] = 0.0f;
        }
    }
    out[0] = { y[0], y[1] };
    // Both lanes carry the left position; the Stereo offset does not appear on this output.
    out[1] = { pos.left, pos.left };
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    const int module = placer.add ("plugin.thicketon.phaser", 0, 0);
    placer.copyParamsFromPlugin (module, processor);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Thicketon";
    // The port names must match the ids given in makeThicketonPhaserInfo. LFO Out is not among the
    // ports handed back.
    ports.audioIns.push_back ({ module, "audioIn" });
    ports.audioOuts.push_back ({ module, "audioOut" });
    return ports;
}
} // namespace brvl_thicketon

namespace
{
using brvl_thicketon::ThicketonPhaserModule;
} // namespace

BRIMVALE_REGISTER_MODULE (ThicketonPhaserModule, brvl_thicketon::makeThicketonPhaserInfo)
