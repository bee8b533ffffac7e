/*
 * Answers two questions from one fixed set of type ids: which named groups a category has, and
 * whether an id stands in one of them. makeTable turns a category's literals into ModuleGroup
 * records, allTables holds the five results, and moduleGroupTable hands them out by category
 * number. isInGroupTable goes through moduleGroupTable as well, so both answers come from the same
 * data.
 */
#include "engine/ModuleGroupTables.h"

namespace
{
// Each pair is a group's name and its ids in one string, split at the spaces; groups and ids keep
// the order they are written in.
std::vector<ModuleGroup> makeTable (std::initializer_list<std::pair<const char*, const char*>> groups)
{
    std::vector<ModuleGroup> table;
    for (auto& [name, ids] : groups)
        table.push_back ({ name, juce::StringArray::fromTokens (ids, " ", {}) });
    return table;
}

// Built by the first call and kept until the program ends, so the references handed out stay
// valid. The place in the outer list is the category number and has to follow the ModuleCategory
// enum: the filter table is third because filters is 2.
const std::vector<std::vector<ModuleGroup>>& allTables()
{
    // Adjacent literals join with nothing between them, so a piece that another one follows must
    // end in a space: without it, osc.dualvcoanalog and osc.pd would become one id. An id's prefix
    // does not decide its table; fx.midtine stands among the filters and fx.externalplugin among
    // the utilities.
    static const std::vector<std::vector<ModuleGroup>> tables {
        makeTable ({ { "Audio Routing", "io.audioIn io.audioOut" },
                     { "MIDI", "io.keyboardmidi io.midicontrols io.midilearn" } }),
        makeTable ({ { "Oscillators", "osc.basic osc.additive osc.complex osc.drift osc.dualvco osc.dualvcoanalog "
                                      "osc.pd osc.pwmosc osc.warp osc.unison osc.formant osc.acid303 "
                                      "osc.randompreset" },
                     { "Wavetables", "osc.wavetable osc.chordwavetable osc.transwave" },
                     { "FM", "osc.dxop" },
                     { "Physical Models", "osc.bowed osc.pluck osc.wind osc.droplets" },
                     { "Piano", "osc.piano osc.resynthpiano osc.grand" },
                     { "Drums", "osc.clap osc.snare osc.kick osc.hats osc.modaldrum" },
                     { "Samples", "osc.sampler osc.multisample osc.granulate osc.spectralresynth" },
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

} // namespace

const std::vector<ModuleGroup>& moduleGroupTable (int category)
{
    // Static because the function returns a reference, which must outlive the call also for a
    // category outside the range.
    static const std::vector<ModuleGroup> none;
    // The 4 here and the 5 in isInGroupTable both follow from the number of tables above, so a new
    // table means changing both.
    if (category < 0 || category > 4)
        return none;
    return allTables()[(size_t) category];
}

bool isInGroupTable (const ModuleInfo& info)
{
    // The false passed to contains asks for a case-sensitive match, so Osc.Basic would not be
    // found as osc.basic.
    for (int c = 0; c < 5; ++c)
        for (auto& group : moduleGroupTable (c))
            if (group.ids.contains (info.id, false))
                return true;
    return false;
}
