// The descriptors of the ten groove-box module types and their registration.

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"
#include "hosting/PatchPlacer.h"

using namespace brimvale;

namespace brvl_bayrhythm
{
namespace
{
// These three tables are indexed by lane and must keep the same order. This one names the modules;
// laneWords labels the gate ports and fills the descriptions, and differs in the last entry alone.
const char* const lanePartNames[numLanes] = { "Kick", "Bass", "Clap", "Closed Hat", "Open Hat", "Cymbal", "Perc", "FX Hits" };
const char* const laneWords[numLanes] = { "Kick", "Bass", "Clap", "Closed Hat", "Open Hat", "Cymbal", "Perc", "FX" };
const char* const laneTypeIds[numLanes] = { "plugin.bayrhythm.kick", "plugin.bayrhythm.bass",
                                            "plugin.bayrhythm.clap", "plugin.bayrhythm.closedhat",
                                            "plugin.bayrhythm.openhat", "plugin.bayrhythm.cymbal",
                                            "plugin.bayrhythm.perc", "plugin.bayrhythm.fxhit" };

// The part every descriptor here starts from. An unknown plugin record is no error: the colour
// then stays at ModuleInfo's default.
ModuleInfo baseInfo (const juce::String& id, const juce::String& part, int category, int sortOrder)
{
    ModuleInfo info;
    info.id = id;
    info.name = plugins::pluginPartDisplayName ("bayrhythm", part);
    info.category = category;
    info.sortOrder = sortOrder;
    if (const auto* record = plugins::findHostedPluginRecord ("bayrhythm"))
        info.colour = record->colour;
    return info;
}

// Takes step before skewed, the reverse of ParamInfo, which lets the unskewed knobs omit the flag.
// Swapping the two would still compile, since bool and float convert into each other.
ParamInfo knob (const juce::String& id, const juce::String& name, float min, float max, float def, int row,
                const juce::String& unit, float step, bool skewed = false)
{
    return ParamInfo (id, name, min, max, def, row, unit, skewed, step);
}

ParamInfo choice (const juce::String& id, const juce::String& name, const juce::StringArray& options, int def,
                  int row, int span)
{
    auto p = ParamInfo::makeChoice (id, name, options, def, row, span);
    p.modulatable = false;
    return p;
}

ModuleInfo makeSequencerInfo()
{
    // Sort orders run on: 400 here, 401 to 408 for the lanes, 409 for the bus.
    auto info = baseInfo ("plugin.bayrhythm.sequencer", "Sequencer", utilities, 400);
    info.description =
        "Bayrhythm's pattern, generator and clock: GENERATE writes a hardgroove pattern in the Style (Density, "
        "Variation), the grid edits it (click, drag, right-click for the second note). It follows the DAW's "
        "transport when it plays, else plays when Run is on, at Tempo or the patch's tempo. One gate per lane, "
        "carrying the step's level and note.";
    // Port number equals lane number: process() writes the gate of a lane to out[lane].
    for (int lane = 0; lane < numLanes; ++lane)
        info.ports.push_back (PortInfo::controlOut ("gate" + juce::String (lane), laneWords[lane]));
    // The module reads parameters by index, as in knobs[pRun], so a new entry in the middle of
    // this list shifts those after it and the indices have to follow.
    auto& p = info.params;
    p.push_back (choice ("run", "Run", { "Stop", "Run" }, 0, 0, 1));
    p.push_back (knob ("tempo", "Tempo", 70.0f, 190.0f, 138.0f, 0, "BPM", 0.1f));
    p.push_back (choice ("clock", "Clock", { "Own Tempo", "Patch Tempo" }, 0, 0, 2));
    // The value is the index, not the bar count: default 1 shows "2", and wantedBars() turns it
    // into 1 << 1 = 2 bars.
    p.push_back (choice ("bars", "Bars", { "1", "2", "4" }, 1, 1, 1));
    p.push_back (choice ("style", "Style", { "Rolling", "Tribal", "Shuffle", "Stomp", "Rumble" }, 0, 1, 2));
    p.push_back (knob ("density", "Density", 0.0f, 100.0f, 55.0f, 1, "%", 1.0f));
    p.push_back (knob ("variation", "Variation", 0.0f, 100.0f, 40.0f, 2, "%", 1.0f));
    p.push_back (knob ("swing", "Swing", 50.0f, 75.0f, 60.0f, 2, "%", 0.1f));
    return info;
}

// One descriptor serves the eight drum lanes; lane must be 0 to 7, as it indexes the tables
// unchecked.
ModuleInfo makeLaneInfo (int lane)
{
    auto info = baseInfo (laneTypeIds[lane], lanePartNames[lane], soundGeneration, 401 + lane);
    // The key named in the text is 36 + lane, 36 for lane 0 and 43 for lane 7. noteOn() compares
    // with key(), so the two have to agree.
    info.description = juce::String ("Bayrhythm's ") + laneWords[lane]
                       + " voice. Trig In takes the Sequencer's gate (or any gate), Choke In cuts it short, Midi In "
                         "/ the keys play it on its own key ("
                       + getMidiNoteName (36 + lane)
                       + "; an octave up for its second note). Audio Out at Level and Pan, Send Out for the delay. "
                         "Sound: Sample plays a file of your own (LOAD on the card, up to 10 s), shaped by the "
                         "volume curve drawn over it; the sample is saved with the patch.";
    // process() reads Trig In as in[0] and Choke In as in[1], and writes Audio Out and Send Out as
    // out[0] and out[1]; reordering ports of one kind would cross them.
    info.ports = { PortInfo::controlIn ("trigIn", "Trig In"), PortInfo::controlIn ("chokeIn", "Choke In"),
                   PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::audioOut ("sendOut", "Send Out") };
    // The names depend on the lane but their count does not: the stored value is a model index
    // from 0 to numModels - 1 in each lane.
    juce::StringArray sounds;
    for (int m = 0; m < numModels; ++m)
        sounds.add (soundModelName (lane, m));
    auto& p = info.params;
    p.push_back (choice ("model", "Sound", sounds, 0, 0, 2));
    p.push_back (knob ("tune", "Tune", -24.0f, 24.0f, 0.0f, 1, "st", 0.1f));
    // Percentages are multiplied by 0.01 in the module, so Decay spans 0.25 to 4 and its default
    // is 1.
    p.push_back (knob ("decay", "Decay", 25.0f, 400.0f, 100.0f, 1, "%", 1.0f, true));
    p.push_back (knob ("tone", "Tone", 0.0f, 100.0f, 50.0f, 1, "%", 0.1f));
    p.push_back (knob ("level", "Level", 0.0f, 150.0f, 80.0f, 0, "%", 0.1f));
    p.push_back (knob ("pan", "Pan", -100.0f, 100.0f, 0.0f, 0, {}, 0.1f));
    p.push_back (knob ("send", "Send", 0.0f, 100.0f, 0.0f, 1, "%", 0.1f));
    return info;
}

ModuleInfo makeBusInfo()
{
    auto info = baseInfo ("plugin.bayrhythm.bus", "Bus", effects, 409);
    info.description =
        "Bayrhythm's busses: Top In through a subtle phaser and the moving band-pass (Motion sweeps it once every "
        "Rate, as a sine, a ramp or a random walk), Send In into the tempo delay whose repeats join the top bus, "
        "Dry In straight on - then the drive (Tube, Tape, Fuzz, Crush) and Volume. Tempo / Clock should match the "
        "Sequencer's.";
    // The order is the one BayrhythmFxModule::process() relies on: in[0] dry, in[1] top, in[2]
    // send.
    info.ports = { PortInfo::audioIn ("dryIn", "Dry In"), PortInfo::audioIn ("topIn", "Top In"),
                   PortInfo::audioIn ("sendIn", "Send In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (knob ("phaser", "Phaser", 0.0f, 100.0f, 30.0f, 0, "%", 0.1f));
    p.push_back (knob ("phaserRate", "Ph Rate", 0.03f, 4.0f, 0.2f, 0, "Hz", 0.0f, true));
    p.push_back (knob ("filterFreq", "BP Freq", 100.0f, 10000.0f, 1800.0f, 1, "Hz", 0.0f, true));
    p.push_back (knob ("filterReso", "BP Reso", 0.0f, 100.0f, 30.0f, 1, "%", 0.1f));
    p.push_back (knob ("filterMotion", "Motion", 0.0f, 100.0f, 45.0f, 1, "%", 0.1f));
    p.push_back (knob ("filterMix", "BP Mix", 0.0f, 100.0f, 20.0f, 1, "%", 0.1f));
    // Five options for the five entries of barsByIndex in applySettings(); the default index 2 is
    // 2 bars. An option added here needs its number there and a higher clamp.
    p.push_back (choice ("filterRate", "Rate", { "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars" }, 2, 2, 2));
    p.push_back (choice ("filterShape", "Shape", { "Sine", "Ramp", "Random" }, 0, 2, 2));
    // Paired with sixteenthsByIndex: default index 3, "1/8 dot", is 3 sixteenths.
    p.push_back (choice ("delayTime", "Delay", { "1/16", "1/16 dot", "1/8", "1/8 dot", "1/4", "1/4 dot" }, 3, 3, 2));
    p.push_back (knob ("delayFeedback", "Feedback", 0.0f, 90.0f, 40.0f, 3, "%", 0.1f));
    p.push_back (knob ("delayTone", "Dly Tone", 500.0f, 16000.0f, 5000.0f, 3, "Hz", 0.0f, true));
    p.push_back (knob ("delayMix", "Dly Mix", 0.0f, 100.0f, 22.0f, 4, "%", 0.1f));
    p.push_back (choice ("delayPing", "Ping-Pong", { "Off", "On" }, 1, 4, 1));
    p.push_back (choice ("driveMode", "Drive", { "Tube", "Tape", "Fuzz", "Crush" }, 0, 5, 2));
    p.push_back (knob ("drive", "Amount", 0.0f, 100.0f, 22.0f, 5, "%", 0.1f));
    p.push_back (knob ("driveTone", "Dr Tone", -100.0f, 100.0f, 0.0f, 5, {}, 0.1f));
    p.push_back (knob ("driveMix", "Dr Mix", 0.0f, 100.0f, 100.0f, 6, "%", 0.1f));
    p.push_back (knob ("volume", "Volume", 0.0f, 150.0f, 43.0f, 6, "%", 0.1f));
    // Same range, default and Clock options as the Sequencer's, so a fresh pair runs at the same
    // tempo.
    p.push_back (knob ("tempo", "Tempo", 70.0f, 190.0f, 138.0f, 4, "BPM", 0.1f));
    p.push_back (choice ("clock", "Clock", { "Own Tempo", "Patch Tempo" }, 0, 6, 2));
    return info;
}

// Registration names a class and passes no lane, so each lane gets a class of its own whose
// default constructor supplies the number.
template <int Lane>
class BayrhythmLaneModule : public BayrhythmDrumModule
{
public:
    BayrhythmLaneModule() : BayrhythmDrumModule (Lane) {}
};

template <int Lane>
ModuleInfo makeLaneInfoOf()
{
    return makeLaneInfo (Lane);
}

using BayrhythmKickModule = BayrhythmLaneModule<0>;
using BayrhythmBassModule = BayrhythmLaneModule<1>;
using BayrhythmClapModule = BayrhythmLaneModule<2>;
using BayrhythmClosedHatModule = BayrhythmLaneModule<3>;
using BayrhythmOpenHatModule = BayrhythmLaneModule<4>;
using BayrhythmCymbalModule = BayrhythmLaneModule<5>;
using BayrhythmPercModule = BayrhythmLaneModule<6>;
using BayrhythmFxHitModule = BayrhythmLaneModule<7>;
} // namespace

// Clamped, so lane -1 gives the kick's id and lane 8 the FX hit's.
const char* laneModuleTypeId (int lane) noexcept { return laneTypeIds[std::clamp (lane, 0, numLanes - 1)]; }
} // namespace brvl_bayrhythm

using namespace brvl_bayrhythm;

// Class and descriptor of a pair must stand for the same lane: BayrhythmKickModule is lane 0 and
// takes makeLaneInfoOf<0>. A mismatch would still compile and give one lane the name and sound
// list of another.
BRIMVALE_REGISTER_MODULE (BayrhythmSequencerModule, makeSequencerInfo)
BRIMVALE_REGISTER_MODULE (BayrhythmKickModule, makeLaneInfoOf<0>)
BRIMVALE_REGISTER_MODULE (BayrhythmBassModule, makeLaneInfoOf<1>)
BRIMVALE_REGISTER_MODULE (BayrhythmClapModule, makeLaneInfoOf<2>)
BRIMVALE_REGISTER_MODULE (BayrhythmClosedHatModule, makeLaneInfoOf<3>)
BRIMVALE_REGISTER_MODULE (BayrhythmOpenHatModule, makeLaneInfoOf<4>)
BRIMVALE_REGISTER_MODULE (BayrhythmCymbalModule, makeLaneInfoOf<5>)
BRIMVALE_REGISTER_MODULE (BayrhythmPercModule, makeLaneInfoOf<6>)
BRIMVALE_REGISTER_MODULE (BayrhythmFxHitModule, makeLaneInfoOf<7>)
BRIMVALE_REGISTER_MODULE (BayrhythmFxModule, makeBusInfo)
