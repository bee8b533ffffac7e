/*
 * Builds the parameter lists that the stage module types publish. Small helpers turn an entry
 * number and a column into one ParamInfo, and the public functions loop over them, so the
 * single-purpose stages and the combined chord stage get the same ids, ranges and defaults. Modes
 * are plain numbers throughout: the position of a name in its mode array is the value that
 * showWhen compares with. The same goes for defaults of named entries, which are positions in the
 * name list. Each call builds a fresh list, and the only shared state is the constant name arrays.
 */
#include "hosted/chordwick/modules/ChordwickStageParams.h"

#include "engine/NoteNames.h"
#include "hosted/chordwick/ChordwickChords.h"
#include "hosted/chordwick/ChordwickParameters.h"

namespace brvl_chordwick
{
namespace
{
// Positions in the three mode arrays are used as numbers further down: "Cloud" is 2 here, 4 in the
// scale modes and 2 in the per-note modes. Inserting or moving a name means changing the mode
// numbers given to addAnimationParams too, or entries appear under the wrong mode.
const juce::StringArray manualAnimationModes { "Off", "ReVoice", "Cloud" };
const juce::StringArray scaleAnimationModes { "Off", "ReVoice", "Wander", "Drift", "Cloud", "Cluster" };
const juce::StringArray perNoteAnimationModes { "Off", "ReVoice", "Cloud", "Cluster" };
const juce::StringArray stackNames { "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" };
// The leading "None" shifts each interval up by one against stackNames: "3rds" is value 1 there
// and 2 here.
const juce::StringArray stack2Names { "None", "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" };
const juce::StringArray inversionNames { "Off", "Pick", "Closest", "Drop 2", "Cycle Up", "Cycle Down", "Random" };
const juce::StringArray outsideNames { "Allow", "Discard", "Nearest" };

ParamInfo offOn (const juce::String& id, const juce::String& name, int defaultIndex, int column)
{
    return ParamInfo::makeChoice (id, name, offOnNames(), defaultIndex, column);
}

ParamInfo rootParam (int column) { return ParamInfo::makeStepped ("root", "Root", noteNames(), 0, column); }
ParamInfo scaleParam (int column) { return ParamInfo::makeChoice ("scale", "Scale", stageScaleNames(), 0, column, 2); }

// `pc` picks both the id and the shown name, so it must stay inside noteNames(). The default 0 is
// "None": no pitch class starts out with a chord.
ParamInfo perNoteChord (int pc, int column)
{
    return ParamInfo::makeStepped ("pnchord" + juce::String (pc), noteNames()[pc], chordTypeNames(), 0, column);
}

// The id counts rows from 0 and the shown name from 1: row 0 gives "semi0", shown as "Semi 1". Any
// `which` other than 0 and 1 ends in the octave entry, so callers keep it to 0..2.
ParamInfo manualEntry (int row, int which, int column)
{
    const auto n = juce::String (row), shown = juce::String (row + 1);
    if (which == 0)
        return offOn ("enabled" + n, "Row " + shown, 0, column);
    if (which == 1)
        return makeIntStepParam ("semi" + n, "Semi " + shown, -12, 12, 0, column, "st");
    return makeIntStepParam ("oct" + n, "Oct " + shown, -7, 7, 0, column);
}

// The scale entries, each in the column its place in `columns` gives.
void addScaleEntries (std::vector<ParamInfo>& list, int firstColumn)
{
    // Fills three neighbouring columns: the scale stage passes 1 and gets 1 to 3, the chord stage
    // passes 10 and gets 10 to 12.
    const int a = firstColumn, b = firstColumn + 1, c = firstColumn + 2;
    list.push_back (rootParam (a));
    list.push_back (scaleParam (a));
    list.push_back (makeIntStepParam ("count", "Count", 0, 7, 3, a));
    list.push_back (ParamInfo::makeStepped ("harmonicmode", "Stack", stackNames, 1, b));
    list.push_back (ParamInfo::makeStepped ("harmonicmode2", "Stack 2", stack2Names, 0, b));
    list.push_back (ParamInfo::makeChoice ("invmode", "Inversion", inversionNames, 0, b, 2));
    list.push_back (makeIntStepParam ("invpicker", "Inv Pick", 0, 7, 0, b));
    list.push_back (offOn ("randomskip", "Skip", 0, c));
    list.push_back (offOn ("lockbass", "Lock Bass", 0, c));
    list.push_back (makeIntStepParam ("scaletranspose", "Scale Tr", -12, 12, 0, c, "steps"));
    list.push_back (offOn ("scaletransposeroot", "Tr Root", 0, c));
}

ParamInfo rateEntry (const juce::String& prefix, int which, int column)
{
    switch (which)
    {
        case 0: return offOn (prefix + "sync", "Sync", 1, column);
        // Default 3 is a position in rateNames(), which makes it "1/8".
        case 1: return ParamInfo::makeStepped (prefix + "rate", "Rate", rateNames(), 3, column);
        // The closing true makes the knob logarithmic; it is the flag makeIntStepParam passes as
        // false.
        case 2: return { prefix + "ratefree", "Rate ms", 10.0f, 2000.0f, 200.0f, column, "ms", true };
        default: return offOn (prefix + "uptovar", "Up To", 0, column);
    }
}

ParamInfo cloudEntry (const juce::String& prefix, int which, int column)
{
    switch (which)
    {
        case 0: return makeIntStepParam (prefix + "density", "Density", 0, 7, 1, column);
        // The second entry depends on the exact prefix. "cloud" gets "cloudspread" with 0 to 13,
        // while "mcloud" and "pncloud" get an octave range of 0 to 3, for example "mcloudoctave".
        case 1:
            return prefix == "cloud" ? makeIntStepParam ("cloudspread", "Spread", 0, 13, 3, column)
                                     : makeIntStepParam (prefix + "octave", "Octaves", 0, 3, 1, column);
        // The velocity defaults are positions in velocitySteps, not velocities. Shortening that
        // table below seven entries would put the cluster default of 6 out of range.
        case 2: return ParamInfo::makeStepped (prefix + "velmin", "Vel Min", velocityStepNames(), 1, column);
        case 3: return ParamInfo::makeStepped (prefix + "velmax", "Vel Max", velocityStepNames(), 4, column);
        default: return { prefix + "decay", "Decay", 20.0f, 2000.0f, 200.0f, column, "ms", true };
    }
}

ParamInfo wanderEntry (int which, int column)
{
    return which == 0 ? makeIntStepParam ("wanderprob", "Wander %", 0, 9, 4, column)
                      : makeIntStepParam ("wandermax", "Wander Max", 0, 6, 2, column);
}

// Cluster entry `which` (0..8): low band, high band, then velocities and decay.
ParamInfo clusterEntry (const juce::String& prefix, int which, int column)
{
    // The order of the cases also sets the layout: callers put entry i in column offset i / 3, so
    // 0 to 2 (low band), 3 to 5 (high band) and 6 to 8 (velocities and decay) each share a column.
    switch (which)
    {
        case 0: return makeIntStepParam (prefix + "lownotes", "Low Notes", 1, 12, 3, column);
        case 1: return makeIntStepParam (prefix + "lowostrt", "Low Oct", 0, 9, 1, column);
        case 2: return makeIntStepParam (prefix + "lowoend", "Low To", 0, 9, 3, column);
        case 3: return makeIntStepParam (prefix + "highnotes", "High Notes", 1, 12, 3, column);
        case 4: return makeIntStepParam (prefix + "highostrt", "High Oct", 0, 9, 4, column);
        case 5: return makeIntStepParam (prefix + "highoend", "High To", 0, 9, 6, column);
        case 6: return ParamInfo::makeStepped (prefix + "velmin", "Vel Min", velocityStepNames(), 1, column);
        case 7: return ParamInfo::makeStepped (prefix + "velmax", "Vel Max", velocityStepNames(), 6, column);
        default: return { prefix + "decay", "Decay", 20.0f, 5000.0f, 2000.0f, column, "ms", true };
    }
}
} // namespace

juce::StringArray noteNames() { return ::getPitchClassNames(); }

juce::StringArray chordTypeNames()
{
    return { "None", "Maj", "Maj7", "Maj9", "Min", "Min7", "Min9", "6/9", "Dom7", "Sus2", "Sus4", "Power", "Aug",
             "Dim", "Custom" };
}

juce::StringArray velocityStepNames()
{
    juce::StringArray names;
    for (int v : velocitySteps)
        names.add (juce::String (v));
    return names;
}

juce::StringArray rateNames() { return { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T" }; }

juce::StringArray stageScaleNames()
{
    // Stored in patches as they stand: the card's lower-case spelling.
    juce::StringArray names;
    for (auto* name : brvl_chordwick::scaleNames)
        names.add (juce::String (name).toLowerCase());
    return names;
}

juce::StringArray offOnNames() { return { "Off", "On" }; }

ParamInfo makeIntStepParam (const juce::String& id, const juce::String& name, int min, int max, int defaultValue,
                            int column, const juce::String& unit)
{
    return { id, name, (float) min, (float) max, (float) defaultValue, column, unit, false, 1.0f };
}

void addHumanizeParams (std::vector<ParamInfo>& list)
{
    list.push_back (makeIntStepParam ("humanizetime", "Hum Time", 0, 200, 0, 0, "ms"));
    list.push_back (makeIntStepParam ("humanizevel", "Hum Vel", 0, 100, 0, 0));
    list.push_back ({ "addlength", "Add Length", 0.0f, 20.0f, 0.0f, 0, "s" });
    // Has to stay the last entry added here, because makeChordStageParams moves it to another
    // column through list.back().
    list.push_back (offOn ("discardInput", "Mute Input", 0, 0));
}

void addAnimationParams (std::vector<ParamInfo>& list, const juce::String& modeId, const juce::StringArray& modes,
                         const juce::String& animPrefix, const juce::String& cloudPrefix, int cloudMode,
                         int wanderMode, int clusterMode, const juce::String& clusterPrefix)
{
    auto mode = ParamInfo::makeChoice (modeId, "Animate", modes, 0, 10, 2);
    // Cleared before push_back, which copies the entry into the list; a later change to `mode`
    // would not reach it.
    mode.modulatable = false;
    list.push_back (mode);
    list.push_back (offOn ("cloudmuteinput", "Cloud Mute", 0, 10));
    // The rate entries get no showWhen, so they stay visible in every animation mode, as does
    // "Cloud Mute".
    for (int i = 0; i < 4; ++i)
        list.push_back (rateEntry (animPrefix, i, 11));
    for (int i = 0; i < 5; ++i)
        list.push_back (cloudEntry (cloudPrefix, i, 12).showWhen (modeId, (float) cloudMode));
    if (wanderMode >= 0)
        for (int i = 0; i < 2; ++i)
            list.push_back (wanderEntry (i, 13).showWhen (modeId, (float) wanderMode));
    // clusterPrefix is read only inside this branch, which is why a stage without cluster can pass
    // an empty one. The nine entries land in columns 14, 15 and 16.
    if (clusterMode >= 0)
        for (int i = 0; i < 9; ++i)
            list.push_back (clusterEntry (clusterPrefix, i, 14 + i / 3).showWhen (modeId, (float) clusterMode));
}

std::vector<ParamInfo> makeFilterStageParams()
{
    return { rootParam (0), scaleParam (0), ParamInfo::makeChoice ("discard", "Outside", outsideNames, 0, 1, 2) };
}

std::vector<ParamInfo> makeTransposeStageParams()
{
    return { makeIntStepParam ("globaltranspose", "Transpose", -12, 12, 0, 0, "st") };
}

std::vector<ParamInfo> makeManualStageParams()
{
    std::vector<ParamInfo> list;
    addHumanizeParams (list);
    // Row 0 goes to column 1, since column 0 holds the humanize entries. The animation group
    // starts at column 10, so the rows keep clear of it while manualRows is at most 9.
    for (int row = 0; row < manualRows; ++row)
        for (int which = 0; which < 3; ++which)
            list.push_back (manualEntry (row, which, row + 1));
    addAnimationParams (list, "manimmode", manualAnimationModes, "manim", "mcloud", 2, -1, -1, {});
    return list;
}

std::vector<ParamInfo> makeScaleStageParams()
{
    std::vector<ParamInfo> list;
    addHumanizeParams (list);
    addScaleEntries (list, 1);
    // 4, 2 and 5 are the positions of "Cloud", "Wander" and "Cluster" in scaleAnimationModes.
    // "Drift" (3) has no entries of its own.
    addAnimationParams (list, "animmode", scaleAnimationModes, "anim", "cloud", 4, 2, 5, "clust");
    return list;
}

std::vector<ParamInfo> makePerNoteStageParams()
{
    std::vector<ParamInfo> list;
    addHumanizeParams (list);
    // Four pitch classes to a column: 0 to 3 in column 1, 4 to 7 in column 2, 8 to 11 in column 3.
    for (int pc = 0; pc < pitchClasses; ++pc)
        list.push_back (perNoteChord (pc, pc / 4 + 1));
    addAnimationParams (list, "pnanimmode", perNoteAnimationModes, "pnanim", "pncloud", 2, -1, 3, "pnclust");
    return list;
}

// Works on its own copy, so the caller's entry keeps its state and temporaries can be passed
// straight in.
ParamInfo withModeCondition (ParamInfo param, int mode)
{
    param.showWhen ("mode", (float) mode);
    return param;
}

std::vector<ParamInfo> makeChordStageParams()
{
    std::vector<ParamInfo> list;
    // The order fixes the numbers used in the rest of this function: Manual is 0, Scale is 1, Per
    // Note is 2.
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "Manual", "Scale", "Per Note" }, 0, 0, 2);
    mode.modulatable = false;
    list.push_back (mode);
    addHumanizeParams (list);
    list.back().column = 1; // "Mute Input" sits below the other three

    for (int row = 0; row < manualRows; ++row)
        for (int which = 0; which < 3; ++which)
            list.push_back (withModeCondition (manualEntry (row, which, row + 2), 0));

    std::vector<ParamInfo> scale;
    addScaleEntries (scale, 10);
    for (auto& p : scale)
        list.push_back (withModeCondition (p, 1));

    for (int pc = 0; pc < pitchClasses; ++pc)
        list.push_back (withModeCondition (perNoteChord (pc, 13 + pc / 4), 2));

    // The array index doubles as the "mode" value in the loop below, so these rows have to follow
    // the order of the "mode" choice.
    const struct
    {
        const char* id;
        const juce::StringArray& modes;
    } animationModes[] = { { "manimmode", manualAnimationModes },
                           { "animmode", scaleAnimationModes },
                           { "pnanimmode", perNoteAnimationModes } };
    for (int m = 0; m < 3; ++m)
        list.push_back (withModeCondition (ParamInfo::makeChoice (animationModes[m].id, "Animate",
                                                                  animationModes[m].modes, 0, 20, 2),
                                           m));
    // Added once and without a condition, because the three modes share this one id; adding it per
    // mode would repeat the id in the list.
    list.push_back (offOn ("cloudmuteinput", "Cloud Mute", 0, 20));

    const struct
    {
        const char* anim;
        const char* cloud;
        int mode;
    } passes[] = { { "manim", "mcloud", 0 }, { "anim", "cloud", 1 }, { "pnanim", "pncloud", 2 } };
    // Entries of all three modes share columns 21 and 22 and are told apart by "mode" alone.
    // Unlike in addAnimationParams, the cloud entries here do not depend on the selected animation
    // mode.
    for (auto& pass : passes)
    {
        for (int i = 0; i < 4; ++i)
            list.push_back (withModeCondition (rateEntry (pass.anim, i, 21), pass.mode));
        for (int i = 0; i < 5; ++i)
            list.push_back (withModeCondition (cloudEntry (pass.cloud, i, 22), pass.mode));
    }

    for (int i = 0; i < 2; ++i)
        list.push_back (withModeCondition (wanderEntry (i, 23), 1));

    // Manual has no row here because manualAnimationModes offers no "Cluster".
    const struct
    {
        const char* prefix;
        int mode;
    } clusters[] = { { "clust", 1 }, { "pnclust", 2 } };
    for (auto& c : clusters)
        for (int i = 0; i < 9; ++i)
            list.push_back (withModeCondition (clusterEntry (c.prefix, i, 24 + i / 3), c.mode));
    return list;
}
} // namespace brvl_chordwick
