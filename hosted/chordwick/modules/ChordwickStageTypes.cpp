// The six stage module types: one descriptor each, sharing the generator's
// display name and colour from the hosted table.
#include "engine/ModuleRegistry.h"
#include "hosted/chordwick/ChordwickRegistration.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"
#include "hosted/chordwick/modules/ChordwickStageParams.h"
#include "hosting/PatchPlacer.h"

namespace brvl_chordwick
{
namespace
{
// Fills in what the descriptors have in common, so that each function below supplies just its id,
// name, order, text and parameters. `params` is taken by value and moved on, so a freshly built
// list reaches the descriptor without being copied.
ModuleInfo makeStageInfo (const char* typeId, const char* partName, int sortOrder, bool listed,
                          const char* description, std::vector<ParamInfo> params)
{
    ModuleInfo info;
    info.id = typeId;
    info.name = brimvale::plugins::pluginPartDisplayName (chordwickId, partName);
    info.description = description;
    info.category = utilities;
    info.sortOrder = sortOrder;
    info.colour = brimvale::plugins::makeHostedPluginInfo (chordwickId).colour;
    info.listed = listed;
    // Each stage has exactly one MIDI input and one MIDI output, with the same port ids
    // throughout.
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut ("midiOut", "Midi Out") };
    info.params = std::move (params);
    return info;
}
} // namespace

ModuleInfo makeFilterStageInfo()
{
    return makeStageInfo ("plugin.chordwick.filter", "Note Filter", 400, true,
                          "Chordwick's note filter: notes outside the scale pass, are dropped, or play the nearest "
                          "note of the scale instead.",
                          makeFilterStageParams());
}

ModuleInfo makeManualStageInfo()
{
    // "Up to seven" is plain text and does not follow manualRows, which sets how many rows
    // makeManualStageParams adds; the two have to be changed together.
    return makeStageInfo ("plugin.chordwick.manual", "Manual Chord", 401, true,
                          "Chordwick's Manual chord: up to seven intervals (semitones and octaves) added to every "
                          "note, with humanize, add length and the ReVoice and Cloud animations.",
                          makeManualStageParams());
}

ModuleInfo makeScaleStageInfo()
{
    // The animations are named in the order of scaleAnimationModes, without its "Off".
    return makeStageInfo ("plugin.chordwick.scale", "Scale Chord", 402, true,
                          "Chordwick's Scale chord: harmonies stacked in a scale, with inversions, lock bass, random "
                          "skip and scale transpose, humanize, add length and the ReVoice, Wander, Drift, Cloud and "
                          "Cluster animations.",
                          makeScaleStageParams());
}

ModuleInfo makePerNoteStageInfo()
{
    // The parameter list holds just the chord choice of each pitch class, with "Custom" as its
    // last name. The typed intervals are not among the entries makePerNoteStageParams returns.
    return makeStageInfo ("plugin.chordwick.pernote", "Per Note Chord", 403, true,
                          "Chordwick's Per Note chords: a chord for every pitch class, Custom ones typed below "
                          "(semitones from the note, e.g. 0 4 7 11), with humanize, add length and the ReVoice, "
                          "Cloud and Cluster animations.",
                          makePerNoteStageParams());
}

ModuleInfo makeTransposeStageInfo()
{
    return makeStageInfo ("plugin.chordwick.transpose", "Transpose", 404, true,
                          "Chordwick's global transpose: every note moves by Transpose semitones, and held notes are "
                          "re-voiced when it changes.",
                          makeTransposeStageParams());
}

ModuleInfo makeChordStageInfo()
{
    // The one descriptor with `listed` false, and its sort order 409 leaves a gap after the 400 to
    // 404 of the others. It is still registered below like the rest.
    return makeStageInfo ("plugin.chordwick.chord", "Chord", 409, false,
                          "Chordwick's chordwick: Manual rows, Scale harmonies or a chord per note, with humanize, "
                          "add length and the animation modes. Custom per-note chords are typed below (semitones "
                          "from the note, e.g. 0 4 7 11).",
                          makeChordStageParams());
}

using ChordwickFilterStage = ChordwickStageModule<filterStage>;
using ChordwickChordStage = ChordwickStageModule<chordStage>;
using ChordwickTransposeStage = ChordwickStageModule<transposeStage>;
using ChordwickManualStage = ChordwickStageModule<manualStage>;
using ChordwickScaleStage = ChordwickStageModule<scaleStage>;
using ChordwickPerNoteStage = ChordwickStageModule<perNoteStage>;
} // namespace brvl_chordwick

namespace
{
using namespace brvl_chordwick;
}

// Each line pairs a stage class with the function that describes it. The six functions share one
// signature, so their types would not reveal a swapped pair, and a stage would then carry
// another's id and parameters. The names can be written unqualified because of the using directive
// above.
BRIMVALE_REGISTER_MODULE (ChordwickFilterStage, makeFilterStageInfo)
BRIMVALE_REGISTER_MODULE (ChordwickChordStage, makeChordStageInfo)
BRIMVALE_REGISTER_MODULE (ChordwickTransposeStage, makeTransposeStageInfo)
BRIMVALE_REGISTER_MODULE (ChordwickManualStage, makeManualStageInfo)
BRIMVALE_REGISTER_MODULE (ChordwickScaleStage, makeScaleStageInfo)
BRIMVALE_REGISTER_MODULE (ChordwickPerNoteStage, makePerNoteStageInfo)
