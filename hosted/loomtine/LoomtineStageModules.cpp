/*
 * Describes two patch modules, an oscillator bank and a clipping output, and rebuilds a hosted
 * instance out of them. The split places the output, then adds two banks, copies each bank's
 * values out of the running processor and wires both into that output. The parameter ids tie the
 * parts together: those in the copy list must exist in the bank's description and, with the bank's
 * suffix, in the processor.
 */
#include "hosted/loomtine/LoomtineStageModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

namespace brvl_loomtine
{
namespace
{
constexpr const char* pluginId = "loomtine";

// The part name completes the id that the split later hands to the placer, so renaming a part here
// means renaming it there as well. The offset sets the order: the bank sorts at 400, the output at
// 401.
ModuleInfo loomtineModuleInfo (const juce::String& part, const juce::String& partName, int category, int offset)
{
    ModuleInfo info;
    info.id = "plugin.loomtine." + part;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    info.sortOrder = 400 + offset;
    return info;
}

// The bank parameters in the order a split copies them.
const char* const bankParameterIds[] = { "amount",        "hpFreq",   "spreadMode", "spreadHz", "spreadRatio",
                                         "volume",        "bidirectional", "freqMode", "attack", "release",
                                         "rolloff",       "tune",     "noteLock",   "harmonicFilter" };
} // namespace

ModuleInfo loomtineOscModuleInfo()
{
    auto info = loomtineModuleInfo ("osc", "Comb Osc", soundGeneration, 0);
    info.description
        = "One of Loomtine's two oscillator banks, played by the plugin's own engine: on every note a fundamental and "
          "up to 128 sine partials, spread by Hz (Linear), by a ratio (Exponential) or as the harmonic series, "
          "optionally mirrored below the note too (Both Ways). Out-of-range partials are dropped (Regular) or folded "
          "back (Wrap, Mirror); Note Lock snaps every partial to the nearest note. Five voices, attack / release, a "
          "high-pass on the bank. Patch both banks into the Loomtine Output.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // The showWhen numbers are positions in the Spread list, 0 for Linear and 1 for Exponential,
    // so reordering that list would tie the two controls to the wrong modes. Harmonics, at 2,
    // matches neither.
    info.params = {
        ParamInfo ("amount", "Partials", 0.0f, 128.0f, 7.0f, 0, {}, false, 1.0f),
        ParamInfo::makeChoice ("spreadMode", "Spread", { "Linear", "Exponential", "Harmonics" }, 0, 0, 2),
        ParamInfo ("spreadHz", "Spread Hz", 1.0f, 5000.0f, 110.0f, 0, "Hz", true).showWhen ("spreadMode", 0.0f),
        ParamInfo ("spreadRatio", "Ratio", 1.001f, 4.0f, 2.0f, 0, "x", true).showWhen ("spreadMode", 1.0f),
        ParamInfo ("rolloff", "Rolloff", 0.0f, 1.0f, 0.0f, 0),
        ParamInfo::makeChoice ("freqMode", "Range", { "Regular", "Wrap", "Mirror" }, 0, 1, 2),
        ParamInfo::makeChoice ("bidirectional", "Direction", { "Up", "Both Ways" }, 0, 1, 2),
        ParamInfo::makeChoice ("harmonicFilter", "Partials Kept", { "All", "Evens Only", "Odds Only" }, 0, 1, 2),
        ParamInfo ("tune", "Fine Tune", -100.0f, 100.0f, 0.0f, 2, "ct"),
        ParamInfo::makeChoice ("noteLock", "Note Lock", { "Off", "On" }, 0, 2, 2),
        ParamInfo ("attack", "Attack", 1.0f, 5000.0f, 10.0f, 2, "ms", true),
        ParamInfo ("release", "Release", 1.0f, 5000.0f, 300.0f, 2, "ms", true),
        ParamInfo ("hpFreq", "High-Pass", 20.0f, 2000.0f, 20.0f, 2, "Hz", true),
        ParamInfo ("volume", "Volume", -60.0f, 12.0f, -18.0f, 2, "dB"),
    };
    return info;
}

ModuleInfo loomtineOutputModuleInfo()
{
    auto info = loomtineModuleInfo ("output", "Output", utilities, 1);
    info.description = "Loomtine's last stage: the banks patched in are summed and clipped at 0 dB, as in the plugin.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

LoomtineOscModule::LoomtineOscModule() : InstanceModule (pluginId)
{
    // The cast gives null for a missing processor or one of another type, and the switch is then
    // left alone.
    if (auto* engine = dynamic_cast<LoomtineAudioProcessor*> (getProcessor()))
        engine->singleOscillator.store (true);
}

juce::AudioProcessorValueTreeState* LoomtineOscModule::parameterTree() const
{
    // The tree is a member of the engine, so the pointer is valid only as long as that engine
    // lives.
    auto* engine = dynamic_cast<LoomtineAudioProcessor*> (getProcessor());
    return engine != nullptr ? &engine->parameters : nullptr;
}

void LoomtineOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    // A value that is not a number passes: the patch engine silences its block.
    auto clip = [] (float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); };
    // Left and right are limited separately: 1.3 leaves as 1, while -0.4 passes unchanged.
    out[0].left = clip (in[0].left);
    out[0].right = clip (in[0].right);
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    // The output comes before the banks because each pass of the loop needs its index to connect
    // to.
    const int output = placer.add ("plugin.loomtine.output", 720, 140);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Loomtine";
    for (int b = 0; b < 2; ++b)
    {
        const int bank = placer.add ("plugin.loomtine.osc", 0, 330 * b);
        // Only the processor's ids carry the suffix. The second bank reads "amount2" there but
        // sets plain "amount" on its own module.
        const juce::String suffix = b == 0 ? "" : "2";
        // A negative index marks a bank that was not placed, so there is no module to copy values
        // to.
        if (bank >= 0)
            for (const char* id : bankParameterIds)
                placer.setParam (bank, id, brimvale::plugins::getPluginParamValue (processor, id + suffix, 0.0f));
        placer.connect (bank, "audioOut", output, "audioIn");
        ports.midiIns.push_back ({ bank, "midiIn" });
    }
    ports.audioOuts.push_back ({ output, "audioOut" });
    return ports;
}
} // namespace brvl_loomtine

namespace
{
using brvl_loomtine::LoomtineOscModule;
using brvl_loomtine::LoomtineOutputModule;
} // namespace

BRIMVALE_REGISTER_MODULE (LoomtineOscModule, brvl_loomtine::loomtineOscModuleInfo)
BRIMVALE_REGISTER_MODULE (LoomtineOutputModule, brvl_loomtine::loomtineOutputModuleInfo)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("loomtine", {}, brvl_loomtine::buildModulesFromHostedInstance)
