#include "hosted/stormhold/canvas/StormholdStageModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/stormhold/engine/Patch.h"
#include "hosted/stormhold/processor/ParameterLayout.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_stormhold
{
namespace
{
constexpr const char* pluginId = "stormhold";

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

ModuleInfo makePartInfo (const juce::String& part, const juce::String& partName, int category, int orderOffset)
{
    ModuleInfo info;
    info.id = "plugin.stormhold." + part;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = 400 + orderOffset;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}
} // namespace

const std::vector<StormholdPartParam>& stormholdEffectsParamTable()
{
    static const std::vector<StormholdPartParam> table {
        { "fx1On", "FX 1", 0 },     { "fx1Type", "Type", 0 }, { "k44", "Dry/Wet", 0 }, { "k45", "Knob 2", 0 },
        { "k46", "Knob 3", 0 },     { "k47", "Knob 4", 0 },   { "fx2On", "FX 2", 1 },  { "fx2Type", "Type", 1 },
        { "k48", "Dry/Wet", 1 },    { "k49", "Knob 2", 1 },   { "k50", "Knob 3", 1 },  { "k51", "Knob 4", 1 },
        { "eqOn", "EQ", 2 },        { "k132", "Low", 2 },     { "k133", "Peak", 2 },   { "k134", "Freq", 2 },
        { "k135", "High", 2 },      { "bypassTgt", "Bypass In", 3 }, { "k57", "Master", 3 },
    };
    return table;
}

const std::vector<StormholdPartParam>& stormholdVoiceParamTable()
{
    static const std::vector<StormholdPartParam> table {
        { "osc1On", "Osc 1", 0 }, { "wt1", "Table", 0 }, { "mode1", "Mode", 0 }, { "k8", "Pitch", 0 },
        { "k9", "Position", 0 }, { "k10", "Intensity", 0 }, { "k11", "Amp", 0 }, { "k12", "F1/F2", 0 },
        { "osc2On", "Osc 2", 1 }, { "wt2", "Table", 1 }, { "mode2", "Mode", 1 }, { "k13", "Pitch", 1 },
        { "k14", "Position", 1 }, { "k15", "Intensity", 1 }, { "k16", "Amp", 1 }, { "k17", "F1/F2", 1 },
        { "osc3On", "Osc 3", 2 }, { "wt3", "Table", 2 }, { "mode3", "Mode", 2 }, { "k18", "Pitch", 2 },
        { "k19", "Position", 2 }, { "k20", "Intensity", 2 }, { "k21", "Amp", 2 }, { "k22", "F1/F2", 2 },
        { "modOscOn", "Mod Osc", 3 }, { "k28", "Pitch", 3 }, { "k29", "Ring Mod", 3 }, { "rmT", "RM >", 3 },
        { "k30", "Phase", 3 }, { "pmT", "PM >", 3 }, { "k31", "Position", 3 }, { "posT", "Pos >", 3 },
        { "k32", "Filter FM", 3 }, { "fmT", "FM >", 3 },
        { "noiseOn", "Noise", 4 }, { "noiseType", "Type", 4 }, { "k23", "Color", 4 }, { "k24", "Amp", 4 },
        { "k25", "F1/F2", 4 }, { "fbOn", "Feedback", 4 }, { "fbPos", "From", 4 }, { "k26", "Amp", 4 },
        { "k27", "F1/F2", 4 },
        { "f1On", "Filter 1", 5 }, { "f1Type", "Type", 5 }, { "k33", "Cutoff", 5 }, { "k34", "Bandwidth", 5 },
        { "k35", "Reso", 5 }, { "k52", "Out", 5 }, { "k39", "Par/Ser", 5 }, { "k54", "F2/F1 Mix", 5 },
        { "f2On", "Filter 2", 6 }, { "f2Type", "Type", 6 }, { "k36", "Cutoff", 6 }, { "k37", "Bandwidth", 6 },
        { "k38", "Reso", 6 }, { "k53", "Out", 6 },
        { "i1On", "Insert 1", 7 }, { "i1Type", "Type", 7 }, { "i1Pos", "At", 7 }, { "k40", "Knob 1", 7 },
        { "k41", "Knob 2", 7 },
        { "i2On", "Insert 2", 8 }, { "i2Type", "Type", 8 }, { "i2Pos", "At", 8 }, { "k42", "Knob 1", 8 },
        { "k43", "Knob 2", 8 },
        { "ampOn", "Amp", 9 }, { "k56", "Pan", 9 }, { "bypassOn", "Bypass", 9 }, { "bypassSrc", "Source", 9 },
        { "k55", "Level", 9 }, { "voices", "Voices", 9 }, { "unison", "Unison", 9 }, { "voiceMode", "Mode", 9 },
        { "trigger", "Trigger", 9 },
        { "k126", "Glide", 10 }, { "k127", "Vib Rate", 10 }, { "k128", "Vib Depth", 10 }, { "uniPitchOn", "U.Pitch", 10 },
        { "k129", "Spread", 10 }, { "uniWtOn", "U.Wt", 10 }, { "k130", "Spread", 10 }, { "uniPanOn", "U.Pan", 10 },
        { "k131", "Spread", 10 },
        { "k0", "Macro 1", 11 }, { "k1", "Macro 2", 11 }, { "k2", "Macro 3", 11 }, { "k3", "Macro 4", 11 },
        { "k4", "Macro 5", 11 }, { "k5", "Macro 6", 11 }, { "k6", "Macro 7", 11 }, { "k7", "Macro 8", 11 },
        { "k94", "E1 Att", 12 }, { "k102", "E1 Dec", 12 }, { "k106", "E1 Level", 12 }, { "k122", "E1 Rel", 12 },
        { "k95", "E2 Att", 12 }, { "k103", "E2 Dec", 12 }, { "k107", "E2 Level", 12 }, { "k123", "E2 Rel", 12 },
        { "k96", "E3 Att", 13 }, { "k104", "E3 Dec", 13 }, { "k108", "E3 Level", 13 }, { "k124", "E3 Rel", 13 },
        { "k97", "E4 Att", 13 }, { "k105", "E4 Dec", 13 }, { "k109", "E4 Level", 13 }, { "k125", "E4 Rel", 13 },
        { "mod5Type", "Mod 5", 14 }, { "k58", "Rate", 14 }, { "k62", "Amp", 14 }, { "k66", "Morph", 14 },
        { "mod6Type", "Mod 6", 14 }, { "k59", "Rate", 14 }, { "k63", "Amp", 14 }, { "k67", "Morph", 14 },
        { "mod7Type", "Mod 7", 15 }, { "k60", "Rate", 15 }, { "k64", "Amp", 15 }, { "k68", "Morph", 15 },
        { "mod8Type", "Mod 8", 15 }, { "k61", "Rate", 15 }, { "k65", "Amp", 15 }, { "k69", "Morph", 15 },
    };
    return table;
}

ParamInfo makeStormholdParamInfo (const StormholdPartParam& row)
{
    const juce::String id (row.id);
    if (id.startsWithChar ('k') && id.length() > 1 && id.substring (1).containsOnly ("0123456789"))
    {
        const int n = juce::jlimit (0, stormhold::numKnobs - 1, id.substring (1).getIntValue());
        static const stormhold::Patch defaults;
        return ParamInfo (id, row.name, 0.0f, 1.0f, defaults.knobs[(size_t) n], row.row);
    }
    if (id == "voices")
        return ParamInfo (id, row.name, 1.0f, 64.0f, 16.0f, row.row, {}, false, 1.0f);
    if (id == "unison")
        return ParamInfo (id, row.name, 1.0f, 16.0f, 1.0f, row.row, {}, false, 1.0f);
    const auto& options = choicesForParameter (id);
    if (! options.isEmpty())
        return ParamInfo::makeChoice (id, row.name, options, defaultChoiceIndex (id), row.row, 2);
    const bool offByDefault = id == "eqOn" || id.startsWith ("uni") || id == "vibMono";
    return brimvale::plugins::makeOffOnParam (id, row.name, offByDefault ? 0 : 1, row.row);
}

juce::String modFxPortId (int index) { return "modFx" + juce::String (index); }

const char* modFxPortName (int index)
{
    static const char* const names[8] = { "FX1 Wet", "FX1 K2", "FX1 K3", "FX1 K4",
                                          "FX2 Wet", "FX2 K2", "FX2 K3", "FX2 K4" };
    return names[juce::jlimit (0, 7, index)];
}

ModuleInfo makeStormholdVoiceInfo()
{
    auto info = makePartInfo ("voice", "Voice", soundGeneration, 0);
    info.description
        = "Stormhold's voices, played by the plugin's own engine: three wavetable oscillators with their modes, the "
          "modulation oscillator, noise and feedback, two filters in serial / parallel, two inserts, amp and pan, with "
          "four envelopes, four LFO / stepper / performer pages, the macros and unison - summed as the plugin hands "
          "them to its effects. Bypass Out is the bypass bus; the eight Mod outputs are the modulation of the effect "
          "knobs, for the Stormhold Effects. The modulation slots, loops, shapes, steps and generated wavetables come "
          "with the module (saved in the patch).";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::audioOut ("bypassOut", "Bypass Out") };
    for (int i = 0; i < 8; ++i)
        info.ports.push_back (PortInfo::controlOut (modFxPortId (i), juce::String ("Mod ") + modFxPortName (i)));
    for (const auto& row : stormholdVoiceParamTable())
        info.params.push_back (makeStormholdParamInfo (row));
    return info;
}

ModuleInfo makeStormholdEffectsInfo()
{
    auto info = makePartInfo ("effects", "Effects", effects, 1);
    info.description
        = "Stormhold's master section, run by the plugin's own engine: FX 1 and FX 2 (reverbs, flangers, choruses, "
          "phasers, delays, the dimension expander, tubes), the three-band EQ and the master volume. Voice In takes the "
          "Stormhold Voice (or anything), Bypass In its bypass bus, joined before FX 1, FX 2 or the EQ; the Mod inputs "
          "move the eight effect knobs (from the Voice, or any modulation).";
    info.ports = { PortInfo::audioIn ("busIn", "Voice In"), PortInfo::audioIn ("bypassIn", "Bypass In") };
    for (int i = 0; i < 8; ++i)
        info.ports.push_back (PortInfo::controlIn (modFxPortId (i), juce::String ("Mod ") + modFxPortName (i)));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    for (const auto& row : stormholdEffectsParamTable())
        info.params.push_back (makeStormholdParamInfo (row));
    return info;
}

//==============================================================================
StormholdStageModule::StormholdStageModule (int p) : InstanceModule (pluginId), part (p)
{
    if (getEngine() == nullptr)
        processor.reset(); // another processor under the id: the module passes silence
    else
        getEngine()->renderMode = part;
}

StormholdProcessor* StormholdStageModule::getEngine() const noexcept
{
    return dynamic_cast<StormholdProcessor*> (processor.get());
}

juce::AudioProcessorValueTreeState* StormholdStageModule::parameterTree() const
{
    auto* engine = getEngine();
    return engine != nullptr ? &engine->parameters : nullptr;
}

void StormholdStageModule::prepare (double newSampleRate)
{
    if (auto* engine = getEngine())
    {
        const juce::ScopedLock sl (engine->getCallbackLock());
        engine->renderMode = part;
    }
    InstanceModule::prepare (newSampleRate);
}

//==============================================================================
StormholdVoiceModule::StormholdVoiceModule() : StormholdStageModule (1) {}

void StormholdVoiceModule::prepare (double newSampleRate)
{
    StormholdStageModule::prepare (newSampleRate);
    bypassOutIndex = info != nullptr ? info->getOutputIndex ("bypassOut") : -1;
    firstModOutIndex = info != nullptr ? info->getOutputIndex (modFxPortId (0)) : -1;
    bypassLeft.fill (0.0f);
    bypassRight.fill (0.0f);
    knobModulation.fill (0.0f);
}

void StormholdVoiceModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* engine = getEngine();
    engine->renderMode = 1;
    engine->processBlock (buffer, midi);
    for (size_t i = 0; i < (size_t) blockSize; ++i)
    {
        bypassLeft[i] = finiteOrZero (engine->bypassLeft[i]);
        bypassRight[i] = finiteOrZero (engine->bypassRight[i]);
    }
    for (size_t k = 0; k < knobModulation.size(); ++k)
        knobModulation[k] = finiteOrZero (engine->fxModulation[k]);
}

void StormholdVoiceModule::afterSample (StereoFrame* out, int position)
{
    if (bypassOutIndex >= 0)
        out[bypassOutIndex] = { bypassLeft[(size_t) position], bypassRight[(size_t) position] };
    if (firstModOutIndex >= 0)
        for (int k = 0; k < 8; ++k)
            out[firstModOutIndex + k] = { knobModulation[(size_t) k], knobModulation[(size_t) k] };
    // The block is over: a block the engine does not render (its lock held
    // elsewhere) sends zeros, as its audio does.
    if (position == blockSize - 1)
    {
        bypassLeft.fill (0.0f);
        bypassRight.fill (0.0f);
        knobModulation.fill (0.0f);
    }
}

//==============================================================================
StormholdEffectsModule::StormholdEffectsModule() : StormholdStageModule (2) { acceptsMidiInput = false; }

void StormholdEffectsModule::prepare (double newSampleRate)
{
    StormholdStageModule::prepare (newSampleRate);
    busInIndex = info != nullptr ? info->getInputIndex ("busIn") : -1;
    bypassInIndex = info != nullptr ? info->getInputIndex ("bypassIn") : -1;
    firstModInIndex = info != nullptr ? info->getInputIndex (modFxPortId (0)) : -1;
    voiceLeft.fill (0.0f);
    voiceRight.fill (0.0f);
    bypassLeft.fill (0.0f);
    bypassRight.fill (0.0f);
    knobSums.fill (0.0f);
    position = 0;
}

void StormholdEffectsModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The base counts the same block positions: both start at 0 in prepare and
    // move by one per sample.
    const auto p = (size_t) position;
    if (busInIndex >= 0)
    {
        voiceLeft[p] = in[busInIndex].left;
        voiceRight[p] = in[busInIndex].right;
    }
    if (bypassInIndex >= 0)
    {
        bypassLeft[p] = in[bypassInIndex].left;
        bypassRight[p] = in[bypassInIndex].right;
    }
    if (firstModInIndex >= 0)
        for (int k = 0; k < 8; ++k)
            knobSums[(size_t) k] += in[firstModInIndex + k].left;
    if (++position >= blockSize)
        position = 0;
    InstanceModule::process (in, out);
    if (position == 0)
        knobSums.fill (0.0f);
}

void StormholdEffectsModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* engine = getEngine();
    engine->renderMode = 2;
    buffer.copyFrom (0, 0, voiceLeft.data(), blockSize);
    if (buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, voiceRight.data(), blockSize);
    for (size_t i = 0; i < (size_t) blockSize; ++i)
    {
        engine->bypassLeft[i] = finiteOrZero (bypassLeft[i]);
        engine->bypassRight[i] = finiteOrZero (bypassRight[i]);
    }
    for (size_t k = 0; k < knobSums.size(); ++k)
        engine->fxModulation[k] = juce::jlimit (-1.0f, 1.0f, finiteOrZero (knobSums[k] / (float) blockSize));
    midi.clear();
    engine->processBlock (buffer, midi);
}

//==============================================================================
brimvale::plugins::PatchPorts explodeStormhold (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin)
{
    // One graph for the pair, compiled once both engines hold the sound and
    // the cables exist.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int voice = placer.add ("plugin.stormhold.voice", 0, 0);
    const int fx = placer.add ("plugin.stormhold.effects", 1500, 0);
    for (const int id : { voice, fx })
        if (auto* module = dynamic_cast<StormholdStageModule*> (placer.getModule (id)); module != nullptr && module->getEngine() != nullptr)
        {
            brimvale::plugins::adoptPluginState (*module, source);
            placer.copyParamsFromPlugin (id, *module->getEngine());
        }
    placer.connect (voice, "audioOut", fx, "busIn");
    placer.connect (voice, "bypassOut", fx, "bypassIn");
    for (int i = 0; i < 8; ++i)
        placer.connect (voice, modFxPortId (i), fx, modFxPortId (i));

    brimvale::plugins::PatchPorts ports;
    ports.name = "Stormhold";
    ports.audioOuts.push_back ({ fx, "audioOut" });
    ports.midiIns.push_back ({ voice, "midiIn" });
    return ports;
}
} // namespace brvl_stormhold

using brvl_stormhold::makeStormholdEffectsInfo;
using brvl_stormhold::makeStormholdVoiceInfo;
using brvl_stormhold::StormholdEffectsModule;
using brvl_stormhold::StormholdVoiceModule;
BRIMVALE_REGISTER_MODULE (StormholdVoiceModule, makeStormholdVoiceInfo)
BRIMVALE_REGISTER_MODULE (StormholdEffectsModule, makeStormholdEffectsInfo)
