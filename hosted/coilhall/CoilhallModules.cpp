/*
 * Splits the reverb into two patch modules, a single spring line and an output mixer, and rebuilds
 * a hosted instance from them. The coil module refreshes its spring line's settings every 32
 * samples and runs the line on every sample; the output module levels the summed coils and adds
 * the dry signal. Modules address ports and parameters by position, so the order of the lists in
 * the info functions must match the indices used in process. The builder reads the hosted
 * processor's parameters, places one output and up to seven coils, and cables them in a ring.
 */
#include "hosted/coilhall/CoilhallModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_coilhall
{
namespace
{
constexpr const char* pluginId = "coilhall";

ModuleInfo makePartInfo (const juce::String& id, const juce::String& part, int order)
{
    ModuleInfo info;
    info.id = id;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, part);
    info.category = 3;
    info.sortOrder = order;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

ParamInfo fixedStepped (const juce::String& id, const juce::String& name, float lo, float hi, float def, int row)
{
    // Whole numbers that only place the coil: not modulated.
    ParamInfo p (id, name, lo, hi, def, row, {}, false, 1.0f);
    p.modulatable = false;
    return p;
}

// Positions in the coil module's params list, used with getParamValue. Inserting or moving an
// entry there without doing the same here makes process read the wrong control. The Random AP
// button stands last and has no index, as it is handled by its id.
enum CoilIndex
{
    width, resonance, coupling, damping, spread, chirp, numStages, pitch, lfoRate, lfoDepth, densityA, densityB,
    numCoils, coil, coilLen
};
} // namespace

ModuleInfo coilhallCoilModuleInfo()
{
    auto info = makePartInfo ("plugin.coilhall.coil", "Coil", 400);
    info.description = "One of Coilhall's spring lines: Audio In (both channels, softly driven) plus the previous coil "
                       "at Couple In (by X-Couple) into a delay of Size x Coil Scale (deeper with Pitch, spread apart "
                       "by its place among the Coils), Pre- or Tank-Diffuse smearing, Stages of dispersion all-passes "
                       "bent by Chirp, Damping and a soft clip - fed back by Feedback. Mod Rate / Depth wobble the "
                       "delay. Random AP rolls the all-passes' curve anew.";
    // process reads these by position: in[0] is Audio In and in[1] is Couple In.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("coupleIn", "Couple In"),
                   PortInfo::audioOut ("audioOut", "Coil Out") };
    const ParamInfo stages ("numStages", "Stages", 1.0f, 256.0f, 32.0f, 1, {}, false, 1.0f);
    info.params = { ParamInfo ("width", "Size", 0.001f, 50000.0f, 500.0f, 0, {}, true),
                    ParamInfo ("resonance", "Feedback", 0.0f, 1.2001f, 0.65f, 0),
                    ParamInfo ("coupling", "X-Couple", 0.0f, 3.001f, 0.2f, 0),
                    ParamInfo ("damping", "Damping", 0.0f, 1.0f, 0.4f, 0),
                    ParamInfo ("spread", "Spread", 0.0f, 1.0f, 0.2f, 1),
                    ParamInfo ("chirp", "Chirp", 0.0f, 1.0f, 0.5f, 1),
                    stages,
                    ParamInfo ("pitch", "Pitch", -32.0f, 32.0f, 0.0f, 1, "st"),
                    ParamInfo ("lfoRate", "Mod Rate", 0.01f, 100.0f, 0.1f, 2, "Hz", true),
                    ParamInfo ("lfoDepth", "Mod Depth", 0.001f, 50.0f, 0.2f, 2, {}, true),
                    ParamInfo ("densityA", "Pre-Diffuse", 50.0f, 1000.0f, 223.0f, 2),
                    ParamInfo ("densityB", "Tank-Diffuse", 50.0f, 1000.0f, 307.0f, 2),
                    fixedStepped ("numCoils", "Coils", 1.0f, 7.0f, 2.0f, 3),
                    fixedStepped ("coil", "Coil", 1.0f, 7.0f, 1.0f, 3),
                    ParamInfo ("coilLen", "Coil Scale", 0.1f, 4.0f, 1.0f, 3),
                    ParamInfo::makeButton ("random", "Random AP", 3) };
    return info;
}

ModuleInfo coilhallOutputModuleInfo()
{
    auto info = makePartInfo ("plugin.coilhall.output", "Output", 401);
    info.description = "Coilhall's output: the coils patched into Left / Right Coils (one coil: both sides), levelled "
                       "for the number of Coils as Coilhall does, at Mix (its wet gain, up to 2x) on top of the dry "
                       "signal from Dry In - or alone with Wet Only.";
    // In process, in[0] is the dry signal, in[1] the left coils and in[2] the right coils.
    info.ports = { PortInfo::audioIn ("audioIn", "Dry In"), PortInfo::audioIn ("leftIn", "Left Coils"),
                   PortInfo::audioIn ("rightIn", "Right Coils"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Read by number in process: 0 is Mix, 1 is Wet Only, 2 is Coils.
    info.params = { ParamInfo ("wet", "Mix", 0.0f, 2.0f, 0.5f, 0), brimvale::plugins::makeOffOnParam ("muteDry", "Wet Only", 0, 0),
                    fixedStepped ("numCoils", "Coils", 1.0f, 7.0f, 2.0f, 0) };
    return info;
}

//==============================================================================
CoilhallCoilModule::CoilhallCoilModule() { rollCoilCurve(); }

// Fills a fresh curve completely before publishing it; process picks it up at its next refresh.
// The constructor calls this too, so a first curve is waiting before any sample runs. It
// allocates, so keep it out of process.
void CoilhallCoilModule::rollCoilCurve()
{
    // One generator per thread, so modules rolling on different threads share no random state.
    thread_local juce::Random random;
    auto curve = std::make_shared<AllpassCurve>();
    rollAllpassCurve (random, *curve);
    pendingCurve.publish (std::move (curve));
}

void CoilhallCoilModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    springCoil.prepare (newSampleRate);
    // Without this the line's limit stays at 0 and every delay is held there.
    springCoil.maxLength = springMaxLength;
    // Zero makes the next process call refresh at once, so no sample runs on settings from before.
    updateCountdown = 0;
}

void CoilhallCoilModule::reset()
{
    springCoil.reset();
    updateCountdown = 0;
}

void CoilhallCoilModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "random")
        rollCoilCurve();
}

void CoilhallCoilModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Reloading the settings takes a power and a loop over all stages, so it happens on one call
    // in 32. A new curve or a turned knob read in here can therefore wait up to 32 samples.
    if (--updateCountdown < 1)
    {
        // The pointers are compared so that the 256 values are copied only when a different curve
        // has arrived.
        const auto* before = pendingCurve.getCurrent();
        pendingCurve.takeOver();
        if (const auto* taken = pendingCurve.getCurrent(); taken != nullptr && taken != before)
            allpassCurve = *taken;
        // A NaN in the loop would feed itself for good; clearing the line here limits it to one
        // refresh interval.
        if (springCoil.hasNonFiniteState())
            springCoil.reset();
        const int m = juce::jlimit (1, maxCoils, (int) std::lround (getParamValue (numCoils)));
        // Turns the 1-based coil number into a position and holds it below the coil count, which
        // the spread formula relies on: coil 5 of 3 becomes position 2.
        const int t = juce::jlimit (0, m - 1, (int) std::lround (getParamValue (coil)) - 1);
        CoilSettings s;
        s.size = getParamValue (width);
        s.coilScale = getParamValue (coilLen);
        s.pitch = getParamValue (pitch);
        s.damping = getParamValue (damping);
        s.spread = getParamValue (spread);
        s.chirp = getParamValue (chirp);
        s.modDepth = getParamValue (lfoDepth);
        s.diffusionA = getParamValue (densityA);
        s.diffusionB = getParamValue (densityB);
        s.stages = juce::jlimit (1, maxStages, (int) std::lround (getParamValue (numStages)));
        s.position = t;
        s.coils = m;
        springCoil.applySettings (s, allpassCurve);
        updateCountdown = 32;
    }
    // Coupling, feedback and the wobble rate are read on every sample, unlike the settings above.
    const float X = getParamValue (coupling);
    const float f = loopGain (getParamValue (resonance), X);
    // Cables are not cleaned: a sample that is not a number would ring for good.
    const float L = std::isfinite (in[0].left) ? in[0].left : 0.0f;
    const float R = std::isfinite (in[0].right) ? in[0].right : 0.0f;
    // The left side is enough, since a coil writes the same sample to both sides.
    const float c = std::isfinite (in[1].left) ? in[1].left : 0.0f;
    // Only the audio input is clipped: 1 on both sides gives tanh (1.5), about 0.905. The
    // neighbour is added after that, at 0.03 of its level for a coupling of 0.2.
    const float input = std::tanh ((L + R) * 0.75f) + X * c * 0.15f;
    const float y = springCoil.processSample (input, f, getParamValue (lfoRate), sampleRate);
    out[0] = { y, y };
}

void CoilhallOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int n = juce::jlimit (1, maxCoils, (int) std::lround (getParamValue (2)));
    const float G = wetGain (n, getParamValue (0));
    float left, right;
    if (n > 1)
    {
        left = in[1].left * G;
        right = in[2].left * G;
    }
    else
    {
        // With one coil, both inputs are summed to both sides, so it is heard in the centre
        // whichever input it is patched to.
        left = right = (in[1].left + in[2].left) * G;
    }
    // The dry signal is added at full level; Mix scales the coils alone.
    if (std::lround (getParamValue (1)) == 0)
    {
        left += in[0].left;
        right += in[0].right;
    }
    out[0] = { left, right };
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    using brimvale::plugins::getPluginParamValue;
    brimvale::plugins::PatchPlacer placer (patch, at);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Coilhall";
    const float coilsValue = getPluginParamValue (processor, "numCoils", 2.0f);
    // The finite test comes first because rounding a NaN to a whole number has no defined result;
    // such a value falls back to 2 coils.
    const int n = juce::jlimit (1, maxCoils, std::isfinite (coilsValue) ? (int) std::lround (coilsValue) : 2);
    // Stands to the right of the coil grid, which is at most four columns wide: 2 coils put it at
    // 660, 6 coils at 1320.
    const int output = placer.add ("plugin.coilhall.output", std::min (n, 4) * 330, 0);
    // Without an output there is nothing to cable the coils to, so the result carries only the
    // name.
    if (output < 0)
        return ports;
    placer.copyParamsFromPlugin (output, processor);

    std::vector<int> coilIds;
    for (int c = 0; c < n; ++c)
    {
        // Four to a row: the sixth coil, c = 5, lands at column 1 of row 1, offset (330, 430).
        const int id = placer.add ("plugin.coilhall.coil", (c % 4) * 330, (c / 4) * 430);
        if (id < 0)
            continue;
        coilIds.push_back (id);
        placer.copyParamsFromPlugin (id, processor);
        // Set after the copy, as these two differ per coil: the plug-in keeps its scales under
        // coilLen1 to coilLen7, while each module has a single coilLen.
        placer.setParam (id, "coil", (float) (c + 1));
        placer.setParam (id, "coilLen", getPluginParamValue (processor, "coilLen" + juce::String (c + 1), 1.0f));
        // Coils alternate from left to right, starting on the left; a lone coil goes to the left
        // input, which the output module then spreads to both sides.
        placer.connect (id, "audioOut", output, n > 1 && (c % 2) == 1 ? "rightIn" : "leftIn");
        ports.audioIns.push_back ({ id, "audioIn" });
    }
    const int made = (int) coilIds.size();
    // Closes the ring: each coil hears the one before it and the first hears the last, so three
    // coils run 2 to 0, 0 to 1, 1 to 2. A lone coil is coupled to itself. Only coils that were
    // placed are in the list, so a failed one leaves no gap.
    for (int i = 0; i < made; ++i)
        placer.connect (coilIds[(size_t) (i == 0 ? made - 1 : i - 1)], "audioOut", coilIds[(size_t) i], "coupleIn");
    // The output takes the incoming audio as well, for its dry part.
    ports.audioIns.push_back ({ output, "audioIn" });
    ports.audioOuts.push_back ({ output, "audioOut" });
    return ports;
}
} // namespace brvl_coilhall

namespace
{
using brvl_coilhall::CoilhallCoilModule;
using brvl_coilhall::CoilhallOutputModule;
} // namespace

BRIMVALE_REGISTER_MODULE (CoilhallCoilModule, brvl_coilhall::coilhallCoilModuleInfo)
BRIMVALE_REGISTER_MODULE (CoilhallOutputModule, brvl_coilhall::coilhallOutputModuleInfo)
