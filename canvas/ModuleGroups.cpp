#include "canvas/ModuleGroups.h"

namespace
{
std::vector<ModuleGroup> makeTable (std::initializer_list<std::pair<const char*, const char*>> groups)
{
    std::vector<ModuleGroup> table;
    for (auto& [name, ids] : groups)
        table.push_back ({ name, juce::StringArray::fromTokens (ids, " ", {}) });
    return table;
}

const std::vector<std::vector<ModuleGroup>>& allTables()
{
    static const std::vector<std::vector<ModuleGroup>> tables {
        makeTable ({ { "Audio Routing", "io.audioIn io.audioOut" },
                     { "MIDI", "io.keyboardmidi io.midicontrols io.midilearn" } }),
        makeTable ({ { "Oscillators", "osc.basic osc.additive osc.complex osc.drift osc.dualvco osc.dualvcoanalog "
                                      "osc.pd osc.pwmosc osc.warp osc.unison osc.formant osc.acid303 "
                                      "osc.randompreset" },
                     { "Wavetables", "osc.wavetable osc.chordwavetable osc.transwave" },
                     { "FM", "osc.dxop" },
                     { "Physical Models", "osc.bowed osc.pluck osc.wind osc.plinkfall" },
                     { "Piano", "osc.piano osc.resynthpiano osc.grand" },
                     { "Drums", "osc.clap osc.snare osc.kick osc.hats osc.modaldrum" },
                     { "Samples", "osc.sampler osc.multisample osc.motefield osc.spectralresynth" },
                     { "Noise", "osc.noise" } }),
        makeTable ({ { "Filters", "filter.lowpass filter.highpass filter.bandpass filter.notch filter.svf "
                                  "filter.warmladder filter.ladder filter.dualfilter filter.brimfilter "
                                  "filter.formant" },
                     { "EQ", "filter.bell filter.belleq filter.shelfeq filter.programeq filter.resonance" },
                     { "Combs & Pitch", "filter.combfilter fx.midtine fx.pitcheq" } }),
        makeTable ({ { "Delays", "fx.delay fx.freedelay fx.echo fx.dubecho fx.crossdelay fx.adelaysr" },
                     { "Reverbs", "fx.reverb fx.brimton fx.smoothhall fx.coilhall fx.tailwright fx.convolver" },
                     { "Grains", "fx.granulation" },
                     { "Modulation", "fx.chorus fx.liquidchor fx.ensemble fx.flanger fx.phaser fx.wah "
                                     "fx.stereophaser fx.tapewobble fx.anyfm fx.rotary fx.circulator" },
                     { "Pitch", "fx.pitchshift fx.spectrallock" },
                     { "Distortion", "fx.drive fx.peakward fx.bitcrush fx.srreduce fx.waveshaper fx.splinefold" },
                     { "Dynamics", "fx.compress fx.opto fx.fet fx.sidechaincomp fx.threebandcomp fx.limiter "
                                   "fx.clipfold" },
                     { "Resonators", "fx.tollbell fx.tollbell5 fx.voxmire" },
                     { "Stereo & Bands", "fx.stereowidth effect.bandsplitter fx.precision" } }),
        makeTable ({ { "Envelopes", "util.adsr util.analogeg util.curveenv util.dxenv util.dxpitcheg util.envfollow" },
                     { "LFOs", "util.multilfo util.randomlfo util.skewlfo util.drawlfo util.dxlfo util.lfo" },
                     { "MIDI", "util.arp util.alwaysmidi util.discardmidi util.pianoroll util.velocity "
                               "util.noterandom util.midiadd util.graphicmidiadd util.keyboardmidi util.midicontrols "
                               "util.mpe" },
                     { "Sequencers & Clocks", "util.clock util.euclid util.stepseq util.gate" },
                     { "Control", "util.curvecv util.dcoffset util.samplehold util.slew util.quantize util.dawmod "
                                  "util.keytrack util.logic util.vector" },
                     { "Audio Tools", "util.volume util.mixer util.panning util.crossfade util.abswitch "
                                      "util.latency util.ringmod util.splitter util.thru util.polysum util.record "
                                      "util.dcblock" },
                     { "Routing", "util.reroutesend util.reroutereturn util.macro" },
                     { "Analysis", "util.spectrogram util.spectrumcompare util.waveform util.tuner util.inspector "
                                   "util.chordname" },
                     { "Notes", "util.text" },
                     { "VST3", "fx.externalplugin" } }),
    };
    return tables;
}

struct KeywordGroup
{
    const char* keyword;
    const char* group;
};

constexpr KeywordGroup keywordGroups[] = {
    { "env", "Envelopes" },
    { "lfo", "LFOs" },
    { "midi", "MIDI" },
    { "arp", "MIDI" },
    { "seq", "Sequencers & Clocks" },
    { "delay", "Delays" },
    { "echo", "Delays" },
    { "verb", "Reverbs" },
    { "hall", "Reverbs" },
    { "comp", "Dynamics" },
    { "eq", "EQ" },
    { "piano", "Piano" },
    { "drum", "Drums" },
    { "wavetable", "Wavetables" },
    { "chorus", "Modulation" },
    { "phaser", "Modulation" },
};

juce::String nameBeforeDash (const juce::String& name)
{
    const int dash = name.indexOf (" - ");
    return dash >= 0 ? name.substring (0, dash) : name;
}
} // namespace

const std::vector<ModuleGroup>& moduleGroupTable (int category)
{
    static const std::vector<ModuleGroup> none;
    if (category < 0 || category > 4)
        return none;
    return allTables()[(size_t) category];
}

juce::String moduleCategoryName (int category) { return getModuleCategoryName (category); }

bool isPluginModule (const ModuleInfo& info) { return info.id.startsWith ("plugin.") || info.ownerId.isNotEmpty(); }

juce::String moduleGroupName (const ModuleInfo& info)
{
    if (isPluginModule (info))
        return nameBeforeDash (info.name);

    for (auto& group : moduleGroupTable (info.category))
        if (group.ids.contains (info.id, false))
            return group.name;

    if (info.id.startsWith ("fx.spec"))
        return "Spectral";

    const auto lowerId = info.id.toLowerCase();
    for (auto& k : keywordGroups)
        if (lowerId.contains (k.keyword))
            return k.group;

    return "More";
}

juce::String pluginModuleKey (const ModuleInfo& info, const std::vector<brimvale::plugins::HostedPluginEntry>& plugins)
{
    const juce::String* longest = nullptr;
    for (auto& p : plugins)
        if (info.id.startsWith (p.typeId + ".") && (longest == nullptr || p.typeId.length() > longest->length()))
            longest = &p.typeId;
    if (longest != nullptr)
        return *longest;

    const auto owner = nameBeforeDash (info.name).trim();
    for (auto& p : plugins)
        if (p.name.equalsIgnoreCase (owner))
            return p.typeId;

    return {};
}

juce::String pluginModuleKey (const ModuleInfo& info)
{
    return pluginModuleKey (info, brimvale::plugins::getPluginEntries());
}

bool isInGroupTable (const ModuleInfo& info)
{
    for (int c = 0; c < 5; ++c)
        for (auto& group : moduleGroupTable (c))
            if (group.ids.contains (info.id, false))
                return true;
    return false;
}

juce::StringArray groupNamesOfCategory (int category)
{
    juce::StringArray names;
    for (auto& group : moduleGroupTable (category))
        names.add (group.name);
    return names;
}
