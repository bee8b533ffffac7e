// Chordwick's parameters and note engine: the chord builders of the three
// modes, timing of humanized and lengthened notes, and notes that must end.

#include "ChordwickTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

using namespace ChordwickTest;
using brvl_chordwick::ChordwickProcessor;

// Spot checks on chosen parameters, so a shifted index or a changed default shows up as a short
// failure. The next test covers the full table; the range clamping at the end of this one is
// checked here alone.
TEST (ChordwickLayout, HoldsItsParametersInOrderWithTheirDefaults)
{
    ChordwickProcessor p;
    const auto& list = p.getParameters();
    // ASSERT rather than EXPECT, because the lookups below index the list as far as 113 and a
    // shorter list would be read past its end.
    ASSERT_EQ (list.size(), 114);
    // The cast result is dereferenced at once, so this relies on each looked-up entry being a
    // RangedAudioParameter.
    auto idAt = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (list[i])->paramID; };
    // The picked indices sit at the edges of the parameter groups, so one insertion or removal
    // moves at least one of them. The seven slots take three entries each from index 6: "oct6" is
    // 6 + 3 * 6 + 2 = 26, which puts "root" at 27. The twelve chord types run from 61 to 72, so
    // "pnanimmode" follows at 73.
    for (auto [index, id] : std::vector<std::pair<int, const char*>> { { 0, "mode" },
                                                                       { 6, "enabled0" },
                                                                       { 26, "oct6" },
                                                                       { 27, "root" },
                                                                       { 50, "clouddecay" },
                                                                       { 51, "manimmode" },
                                                                       { 61, "pnchord0" },
                                                                       { 73, "pnanimmode" },
                                                                       { 83, "cloudmuteinput" },
                                                                       { 93, "pnclustlownotes" },
                                                                       { 101, "pnclustdecay" },
                                                                       { 102, "notecolor0" },
                                                                       { 113, "notecolor11" } })
        EXPECT_EQ (idAt (index), id) << index;
    // Slot names count from 1 while their ids count from 0. The two sharp spellings are both fixed
    // by the test: the chord types write "Cs" and the colours "C#" for the same pitch class.
    EXPECT_EQ (list[6]->getName (64), "Slot 1 On");
    EXPECT_EQ (list[62]->getName (64), "Cs Chord Type");
    EXPECT_EQ (list[103]->getName (64), "C# Colour");

    auto& state = p.getValueTreeState();
    // Reads a parameter in its own units: getValue() gives the normalised 0 to 1 value, which the
    // parameter's range turns back. The id has to exist, since the pointer is used without a
    // check.
    auto plain = [&] (const char* id) {
        auto* parameter = state.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };
    // Defaults that differ from zero are the interesting ones here. The comparison allows a few
    // float steps, because the value has been through the normalised form and back.
    for (auto [id, value] : std::vector<std::pair<const char*, float>> { { "count", 3 },
                                                                         { "harmonicmode", 1 },
                                                                         { "animrate", 3 },
                                                                         { "animratefree", 200 },
                                                                         { "wanderprob", 4 },
                                                                         { "wandermax", 2 },
                                                                         { "cloudvelmax", 4 },
                                                                         { "clustvelmax", 6 },
                                                                         { "clustdecay", 2000 },
                                                                         { "notecolor5", 51375 },
                                                                         { "animsync", 1 },
                                                                         { "addlength", 0 } })
        EXPECT_FLOAT_EQ (plain (id), value) << id;

    // Values past a range are held at its ends.
    for (auto [id, set, read] : std::vector<std::tuple<const char*, float, float>> {
             { "animratefree", 9, 10 }, { "clustdecay", 6000, 5000 }, { "semi3", 40, 12 } })
    {
        // convertTo0to1 first brings the value into the legal range, so 9 becomes 10 for
        // "animratefree" and 40 becomes 12 for "semi3" before the host is told. The host call
        // takes the normalised value, not the plain one.
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (set));
        EXPECT_FLOAT_EQ (plain (id), read) << id;
    }
}

// The whole layout as hosts and saved states see it: every parameter's id,
// name, kind, range, interval, skew and default, in list order.
TEST (ChordwickLayout, EveryParameterHasItsKindRangeAndDefault)
{
    // Stands for the JUCE parameter class: int, bool or float. A parameter of some other class
    // becomes -1 further down and so matches no row.
    enum Kind
    {
        I,
        B,
        F
    };
    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        // These are plain units, so defaultValue is 200 for a 200 ms default and not its
        // normalised position. They are doubles, which is why the float-valued interval and skew
        // are cast before they are compared.
        double min, max, interval, skew, defaultValue;
    };
    // Row order is part of what is tested: row i is compared with list entry i. A new parameter
    // therefore needs its row at the same position, and the count of 114 and the picked indices in
    // the test above change with it.
    const Row rows[] = {
        { "mode", "Mode", I, 0, 2, 1, 1, 0 },
        { "humanizetime", "Humanize Time (ms)", I, 0, 200, 1, 1, 0 },
        { "humanizevel", "Humanize Velocity", I, 0, 100, 1, 1, 0 },
        { "globaltranspose", "Global Transpose (st)", I, -12, 12, 1, 1, 0 },
        { "scaletranspose", "Scale Transpose (steps)", I, -12, 12, 1, 1, 0 },
        { "addlength", "Add Length (s)", F, 0, 20, 0.01, 1, 0 },
        { "enabled0", "Slot 1 On", B, 0, 1, 1, 1, 0 },
        { "semi0", "Slot 1 Semi", I, -12, 12, 1, 1, 0 },
        { "oct0", "Slot 1 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled1", "Slot 2 On", B, 0, 1, 1, 1, 0 },
        { "semi1", "Slot 2 Semi", I, -12, 12, 1, 1, 0 },
        { "oct1", "Slot 2 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled2", "Slot 3 On", B, 0, 1, 1, 1, 0 },
        { "semi2", "Slot 3 Semi", I, -12, 12, 1, 1, 0 },
        { "oct2", "Slot 3 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled3", "Slot 4 On", B, 0, 1, 1, 1, 0 },
        { "semi3", "Slot 4 Semi", I, -12, 12, 1, 1, 0 },
        { "oct3", "Slot 4 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled4", "Slot 5 On", B, 0, 1, 1, 1, 0 },
        { "semi4", "Slot 5 Semi", I, -12, 12, 1, 1, 0 },
        { "oct4", "Slot 5 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled5", "Slot 6 On", B, 0, 1, 1, 1, 0 },
        { "semi5", "Slot 6 Semi", I, -12, 12, 1, 1, 0 },
        { "oct5", "Slot 6 Oct", I, -7, 7, 1, 1, 0 },
        { "enabled6", "Slot 7 On", B, 0, 1, 1, 1, 0 },
        { "semi6", "Slot 7 Semi", I, -12, 12, 1, 1, 0 },
        { "oct6", "Slot 7 Oct", I, -7, 7, 1, 1, 0 },
        { "root", "Root Note", I, 0, 11, 1, 1, 0 },
        { "scale", "Scale Type", I, 0, 17, 1, 1, 0 },
        { "count", "Note Count", I, 0, 7, 1, 1, 3 },
        { "harmonicmode", "Harmonic Mode", I, 0, 5, 1, 1, 1 },
        { "harmonicmode2", "Harmonic Mode 2", I, 0, 6, 1, 1, 0 },
        { "discard", "Note Filter", I, 0, 2, 1, 1, 0 },
        { "discardInput", "Discard Input Note", B, 0, 1, 1, 1, 0 },
        { "randomskip", "Random Skip Notes", B, 0, 1, 1, 1, 0 },
        { "lockbass", "Lock Bass", B, 0, 1, 1, 1, 0 },
        { "scaletransposeroot", "Scale Transpose Root", B, 0, 1, 1, 1, 0 },
        { "invmode", "Inversion Mode", I, 0, 6, 1, 1, 0 },
        { "invpicker", "Inversion Picker", I, 0, 7, 1, 1, 0 },
        { "animmode", "Anim Mode", I, 0, 5, 1, 1, 0 },
        { "animsync", "Anim BPM Sync", B, 0, 1, 1, 1, 1 },
        { "animrate", "Anim Rate (Subdiv)", I, 0, 8, 1, 1, 3 },
        { "animratefree", "Anim Rate (Free ms)", F, 10, 2000, 1, 0.4, 200 },
        { "animuptovar", "Anim Up-To Variation", B, 0, 1, 1, 1, 0 },
        { "wanderprob", "Wander Probability", I, 0, 9, 1, 1, 4 },
        { "wandermax", "Wander Max Degrees", I, 0, 6, 1, 1, 2 },
        { "clouddensity", "Cloud Density", I, 0, 7, 1, 1, 1 },
        { "cloudspread", "Cloud Spread", I, 0, 13, 1, 1, 3 },
        { "cloudvelmin", "Cloud Vel Min", I, 0, 9, 1, 1, 1 },
        { "cloudvelmax", "Cloud Vel Max", I, 0, 9, 1, 1, 4 },
        { "clouddecay", "Cloud Decay (ms)", F, 20, 2000, 1, 0.4, 200 },
        { "manimmode", "Manual Anim Mode", I, 0, 2, 1, 1, 0 },
        { "manimsync", "Manual Anim BPM Sync", B, 0, 1, 1, 1, 1 },
        { "manimrate", "Manual Anim Rate (Subdiv)", I, 0, 8, 1, 1, 3 },
        { "manimratefree", "Manual Anim Rate (Free ms)", F, 10, 2000, 1, 0.4, 200 },
        { "manimuptovar", "Manual Anim Up-To Variation", B, 0, 1, 1, 1, 0 },
        { "mclouddensity", "Manual Cloud Density", I, 0, 7, 1, 1, 1 },
        { "mcloudoctave", "Manual Cloud Octave Range", I, 0, 3, 1, 1, 1 },
        { "mcloudvelmin", "Manual Cloud Vel Min", I, 0, 9, 1, 1, 1 },
        { "mcloudvelmax", "Manual Cloud Vel Max", I, 0, 9, 1, 1, 4 },
        { "mclouddecay", "Manual Cloud Decay (ms)", F, 20, 2000, 1, 0.4, 200 },
        { "pnchord0", "C Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord1", "Cs Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord2", "D Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord3", "Ds Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord4", "E Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord5", "F Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord6", "Fs Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord7", "G Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord8", "Gs Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord9", "A Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord10", "As Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnchord11", "B Chord Type", I, 0, 14, 1, 1, 0 },
        { "pnanimmode", "PerNote Anim Mode", I, 0, 3, 1, 1, 0 },
        { "pnanimsync", "PerNote Anim BPM Sync", B, 0, 1, 1, 1, 1 },
        { "pnanimrate", "PerNote Anim Rate (Subdiv)", I, 0, 8, 1, 1, 3 },
        { "pnanimratefree", "PerNote Anim Rate (Free ms)", F, 10, 2000, 1, 0.4, 200 },
        { "pnanimuptovar", "PerNote Anim Up-To Variation", B, 0, 1, 1, 1, 0 },
        { "pnclouddensity", "PerNote Cloud Density", I, 0, 7, 1, 1, 1 },
        { "pncloudoctave", "PerNote Cloud Octave Range", I, 0, 3, 1, 1, 1 },
        { "pncloudvelmin", "PerNote Cloud Vel Min", I, 0, 9, 1, 1, 1 },
        { "pncloudvelmax", "PerNote Cloud Vel Max", I, 0, 9, 1, 1, 4 },
        { "pnclouddecay", "PerNote Cloud Decay (ms)", F, 20, 2000, 1, 0.4, 200 },
        { "cloudmuteinput", "Cloud Mute Input", B, 0, 1, 1, 1, 0 },
        { "clustlownotes", "Cluster Low Notes", I, 1, 12, 1, 1, 3 },
        { "clusthighnotes", "Cluster High Notes", I, 1, 12, 1, 1, 3 },
        { "clustlowostrt", "Cluster Low Oct Start", I, 0, 9, 1, 1, 1 },
        { "clustlowoend", "Cluster Low Oct End", I, 0, 9, 1, 1, 3 },
        { "clusthighostrt", "Cluster High Oct Start", I, 0, 9, 1, 1, 4 },
        { "clusthighoend", "Cluster High Oct End", I, 0, 9, 1, 1, 6 },
        { "clustvelmin", "Cluster Vel Min", I, 0, 9, 1, 1, 1 },
        { "clustvelmax", "Cluster Vel Max", I, 0, 9, 1, 1, 6 },
        { "clustdecay", "Cluster Decay (ms)", F, 20, 5000, 1, 0.35, 2000 },
        { "pnclustlownotes", "PN Cluster Low Notes", I, 1, 12, 1, 1, 3 },
        { "pnclusthighnotes", "PN Cluster High Notes", I, 1, 12, 1, 1, 3 },
        { "pnclustlowostrt", "PN Cluster Low Oct Start", I, 0, 9, 1, 1, 1 },
        { "pnclustlowoend", "PN Cluster Low Oct End", I, 0, 9, 1, 1, 3 },
        { "pnclusthighostrt", "PN Cluster High Oct Start", I, 0, 9, 1, 1, 4 },
        { "pnclusthighoend", "PN Cluster High Oct End", I, 0, 9, 1, 1, 6 },
        { "pnclustvelmin", "PN Cluster Vel Min", I, 0, 9, 1, 1, 1 },
        { "pnclustvelmax", "PN Cluster Vel Max", I, 0, 9, 1, 1, 6 },
        { "pnclustdecay", "PN Cluster Decay (ms)", F, 20, 5000, 1, 0.35, 2000 },
        { "notecolor0", "C Colour", I, 0, 16777215, 1, 1, 16725815 },
        { "notecolor1", "C# Colour", I, 0, 16777215, 1, 1, 16746255 },
        { "notecolor2", "D Colour", I, 0, 16777215, 1, 1, 15127040 },
        { "notecolor3", "D# Colour", I, 0, 16777215, 1, 1, 7921940 },
        { "notecolor4", "E Colour", I, 0, 16777215, 1, 1, 2019920 },
        { "notecolor5", "F Colour", I, 0, 16777215, 1, 1, 51375 },
        { "notecolor6", "F# Colour", I, 0, 16777215, 1, 1, 42495 },
        { "notecolor7", "G Colour", I, 0, 16777215, 1, 1, 1660415 },
        { "notecolor8", "G# Colour", I, 0, 16777215, 1, 1, 6890495 },
        { "notecolor9", "A Colour", I, 0, 16777215, 1, 1, 11796735 },
        { "notecolor10", "A# Colour", I, 0, 16777215, 1, 1, 15073435 },
        { "notecolor11", "B Colour", I, 0, 16777215, 1, 1, 16711755 },
    };
    ChordwickProcessor p;
    const auto& list = p.getParameters();
    // Has to stop the test on a mismatch, because the loop runs over the processor's list and
    // would otherwise index past the end of rows.
    ASSERT_EQ (list.size(), (int) std::size (rows));
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& row = rows[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr) << i;
        // Placed after the null check and before the comparisons, so a failure in any of them is
        // reported with the parameter's id.
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (64), row.name);
        // A parameter added with a non-zero version hint would fail here, as would one that
        // carries a unit label or is marked as a meta parameter.
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), "");
        // Finds the kind from the object's real class. The order of the casts does not matter,
        // since the three classes do not derive from one another.
        const auto kind = dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr    ? I
                          : dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr ? B
                          : dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr ? F
                                                                                           : (Kind) -1;
        EXPECT_EQ (kind, row.kind);
        const auto& range = parameter->getNormalisableRange();
        // The range holds floats, yet exact comparison works: the bounds are whole numbers, and
        // even the largest, 16777215 = 2^24 - 1, fits a float without rounding.
        EXPECT_DOUBLE_EQ (range.start, row.min);
        EXPECT_DOUBLE_EQ (range.end, row.max);
        if (row.kind == F)
        {
            // 0.01, 0.4 and 0.35 have no exact binary form, so the expected double is narrowed to
            // float first. Compared as doubles, the two would differ by the rounding of the float.
            EXPECT_FLOAT_EQ (range.interval, (float) row.interval);
            EXPECT_FLOAT_EQ (range.skew, (float) row.skew);
            EXPECT_FALSE (range.symmetricSkew);
        }
        // getDefaultValue() is normalised, so it is converted back. The conversion snaps to the
        // interval, which is why even a skewed float returns to its exact default: for
        // "clouddecay" the result lands on 20 + 180 * 1 = 200.
        EXPECT_DOUBLE_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        // The second half of the check: a freshly built processor must stand at its defaults, not
        // merely report them.
        EXPECT_DOUBLE_EQ (parameter->convertFrom0to1 (parameter->getValue()), row.defaultValue);
    }
}

TEST (ChordwickShell, AnswersAsAMidiGeneratorWithAStereoOutput)
{
    ChordwickProcessor p;
    EXPECT_EQ (p.getName(), "Chordwick");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "");
    // The MIDI flags go together with the channel counts below: the processor takes and gives MIDI
    // but does not declare itself a MIDI effect, and so it carries a stereo output with no input.
    EXPECT_TRUE (p.acceptsMidi() && p.producesMidi() && ! p.isMidiEffect());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    // Stereo and a disabled output are the two accepted layouts, so a host may run the processor
    // with no audio channels at all. Mono and surround are refused.
    for (auto [set, accepted] :
         std::vector<std::pair<juce::AudioChannelSet, bool>> { { juce::AudioChannelSet::stereo(), true },
                                                               { juce::AudioChannelSet::disabled(), true },
                                                               { juce::AudioChannelSet::mono(), false },
                                                               { juce::AudioChannelSet::create5point1(), false } })
    {
        // The layout has one output bus and no input bus, matching a processor without inputs.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), accepted) << set.getDescription();
    }
}

// Preparing again forgets what the engine saw of the editor's keys but not
// the keys themselves, nor the audition and recording switches: a key still
// held on the editor's keyboard sounds again in the next block.
TEST (ChordwickShell, PrepareAgainKeepsTheEditorKeysAndSwitches)
{
    Rig rig;
    // Word 1 of the mask starts at note 64, so note 69 is its bit 5. The bit stays set through the
    // whole test, which is what makes the second note-on below meaningful.
    rig.p.editorKeyMask[1] = 1ull << (69 - 64);
    auto out = rig.block (32);
    // Stops the test before out[0] is read from an empty result. One event is expected because the
    // rig's starting settings add no chord notes to the key.
    ASSERT_EQ (out.size(), 1u);
    EXPECT_TRUE (out[0].on);
    rig.p.previewEnabled = true;
    rig.p.recording = true;
    // Same sample rate and block size as a typical second call from a host. The key was already
    // reported once, so without the reset of the engine's own view the next block would see no
    // change and stay silent.
    rig.p.prepareToPlay (48000.0, 32);
    EXPECT_EQ (rig.p.editorKeyMask[1].load(), 1ull << (69 - 64));
    EXPECT_TRUE (rig.p.previewEnabled.load());
    EXPECT_TRUE (rig.p.recording.load());
    out = rig.block (32);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_TRUE (out[0].on);
    EXPECT_EQ (out[0].note, 69);
    rig.p.recording = false;
}

namespace
{
// One row of a chord table: parameter values in plain units, the key pressed and the notes the
// builder must return. The key itself is not part of the expected chord unless a builder adds it.
struct ChordCase
{
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
    int note;
    // Compared element by element, so order and repeats count. A dropped note, for example, is
    // expected at the front even where lock bass makes it higher than the note after it.
    std::vector<int> expected;
};

// Builds a new rig for each case, so an inversion counter, a last chord or a setting cannot carry
// over from one row to the next. The base runs first, which lets a row override what it set.
void checkChords (const std::vector<ChordCase>& cases, const std::function<void (Rig&)>& base)
{
    for (auto& c : cases)
    {
        Rig rig;
        base (rig);
        for (auto [id, value] : c.settings)
            rig.set (id, value);
        EXPECT_EQ (rig.chordOf (c.note), c.expected) << c.what;
    }
}
} // namespace

// Works from the default of three stacked notes in 3rds, counted in scale degrees. From 60 in C
// major, two degrees up is 64, then 67, then 71; from 62 the same steps give 65, 69 and 72. The
// key is not in the result.
TEST (ChordwickChords, ScaleModeStacksInvertsLocksAndMoves)
{
    // Pick 1 takes the lowest note, 64, up an octave to 76; pick 3 does so for all three notes.
    // Drop 2 lowers the second note from the top, 67, to 55, and lock bass brings it back to 67
    // without moving it from the front. Two stacks are merged without repeats: 3rds give 64, 67
    // and 5ths give 67, 74, so three notes remain. Scale transpose moves the key by degrees first,
    // so +1 builds the chord of 62. Notes past 127 are left out, not clamped.
    checkChords (
        {
            { "3rds on C", {}, 60, { 64, 67, 71 } },
            { "3rds on D", {}, 62, { 65, 69, 72 } },
            { "outside the scale", {}, 61, {} },
            { "pick 1", { { "invmode", 1 }, { "invpicker", 1 } }, 60, { 67, 71, 76 } },
            { "pick 3", { { "invmode", 1 }, { "invpicker", 3 } }, 60, { 76, 79, 83 } },
            { "pick 7 is held at 3", { { "invmode", 1 }, { "invpicker", 7 } }, 60, { 76, 79, 83 } },
            { "drop 2", { { "invmode", 3 } }, 60, { 55, 64, 71 } },
            { "drop 2, lock bass", { { "invmode", 3 }, { "lockbass", 1 } }, 60, { 67, 64, 71 } },
            { "second stack of the same step", { { "harmonicmode2", 2 } }, 60, { 64, 67, 71 } },
            { "second stack in 5ths", { { "harmonicmode2", 4 }, { "count", 2 } }, 60, { 64, 67, 74 } },
            { "scale transpose up", { { "scaletranspose", 1 } }, 60, { 65, 69, 72 } },
            { "scale transpose down", { { "scaletranspose", -1 } }, 60, { 62, 65, 69 } },
            { "Penta Major", { { "scale", 2 } }, 60, { 64, 69, 74 } },
            { "A in C major", {}, 69, { 72, 76, 79 } },
            { "G root, G major", { { "root", 7 } }, 66, { 69, 72, 76 } },
            { "top of the range", {}, 124, { 127 } },
            { "a stack past 127 is cut", {}, 120, { 124, 127 } },
            { "count 0", { { "count", 0 } }, 60, {} },
        },
        [] (Rig& r) { r.scaleMode(); });
}

// The cycling modes depend on state that outlives one chord, so here a single rig is used
// throughout and the order of the calls matters: each chordOf advances the counter.
TEST (ChordwickChords, CyclingInversionsShareOneCounter)
{
    Rig rig;
    rig.scaleMode();
    rig.set ("invmode", 4);
    // Three notes have four positions, the stack as built and three inversions. The fifth entry
    // repeats the first, which shows the counter wrapping at the number of notes plus one.
    const std::vector<std::vector<int>> up {
        { 64, 67, 71 }, { 67, 71, 76 }, { 71, 76, 79 }, { 76, 79, 83 }, { 64, 67, 71 }
    };
    for (auto& expected : up)
        EXPECT_EQ (rig.chordOf (60), expected);
    rig.set ("invmode", 5); // the counter is 5 now: 3 - (5 mod 4) = 2
    EXPECT_EQ (rig.chordOf (60), (std::vector<int> { 71, 76, 79 }));
    // Preparing sets the shared counter back to 0. Cycling down then starts at 3 - (0 mod 4) = 3,
    // the highest inversion.
    rig.p.prepareToPlay (48000.0, 32);
    EXPECT_EQ (rig.chordOf (60), (std::vector<int> { 76, 79, 83 }));

    // Closest follows the chord built last.
    rig.set ("invmode", 1);
    // Gives the closest mode a known chord to follow: D's 65, 69, 72 with two notes moved up an
    // octave is 72, 77, 81.
    rig.set ("invpicker", 2);
    EXPECT_EQ (rig.chordOf (62), (std::vector<int> { 72, 77, 81 }));
    // Of C's four voicings, 71, 76, 79 lies 1, 1 and 2 semitones from the last chord. The next one
    // up, 76, 79, 83, is 4, 2 and 2 away and the lower ones are further still.
    rig.set ("invmode", 2);
    EXPECT_EQ (rig.chordOf (60), (std::vector<int> { 71, 76, 79 }));
}

// Random skip keeps the first note of the stack and each further one when
// its draw is above 0.35; the random inversion picks 0 .. m alike.
TEST (ChordwickChords, RandomSkipAndRandomInversionDrawTheirShares)
{
    // Enough draws to make the tolerance wide: at a share of 0.65 the standard deviation is about
    // 0.0075, so 0.04 is more than five of them. The rigs also get fixed seeds, which makes the
    // outcome repeatable.
    constexpr int draws = 4000;
    Rig rig (5);
    rig.scaleMode();
    rig.set ("count", 7.0f);
    rig.set ("randomskip", 1.0f);
    const std::vector<int> stack { 64, 67, 71, 74, 77, 81, 84 };
    std::map<int, int> kept;
    for (int i = 0; i < draws; ++i)
    {
        const auto chord = rig.chordOf (60);
        // Skipping removes notes but must leave the others in ascending order.
        EXPECT_TRUE (std::is_sorted (chord.begin(), chord.end()));
        for (int note : chord)
            ++kept[note];
    }
    // Equality, not a tolerance: the first note of the stack has no draw that could remove it.
    EXPECT_EQ (kept[64], draws);
    for (size_t k = 1; k < stack.size(); ++k)
        EXPECT_NEAR ((double) kept[stack[k]] / draws, 0.65, 0.04) << stack[k];
    // Read after the lookups above, which have already created an entry for each note of the
    // stack. A larger size can therefore mean just one thing, a note that does not belong to the
    // stack.
    EXPECT_EQ (kept.size(), stack.size());

    Rig inverted (9);
    inverted.scaleMode();
    inverted.set ("invmode", 6.0f);
    const std::vector<std::vector<int>> voicings {
        { 64, 67, 71 }, { 67, 71, 76 }, { 71, 76, 79 }, { 76, 79, 83 }
    };
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < draws; ++i)
        ++seen[inverted.chordOf (60)];
    // Taken before the loop below, because seen[v] inserts an entry for a voicing that was not
    // drawn and would hide its absence from this count.
    EXPECT_EQ (seen.size(), voicings.size());
    for (const auto& v : voicings)
        EXPECT_NEAR ((double) seen[v] / draws, 0.25, 0.04);
}

TEST (ChordwickChords, ScaleArithmetic)
{
    // Root 0 with scale index 0 behaves as C major. A key midway between two scale notes goes to
    // the lower one: 61 is one semitone from both 60 and 62 and becomes 60.
    const brvl_chordwick::ScaleContext major { 0, 0 };
    EXPECT_EQ (major.nearestScaleNote (61), 60);
    EXPECT_EQ (major.nearestScaleNote (66), 65);
    EXPECT_EQ (major.nearestScaleNote (63), 62);
    EXPECT_EQ (major.nearestScaleNote (64), 64);
    // Steps count scale degrees, not semitones: two degrees above 60 is 64 and one below is 59. At
    // the ends of the MIDI range the note stays put, so 127 has no step up and 0 has none down.
    EXPECT_EQ (major.scaleStep (60, 2), 64);
    EXPECT_EQ (major.scaleStep (60, -1), 59);
    EXPECT_EQ (major.scaleStep (127, 1), 127);
    EXPECT_EQ (major.scaleStep (0, -3), 0);
    EXPECT_EQ (major.scaleStep (61, 1), 62); // a start outside the scale
    // The offsets are relative to the root, so a root other than 0 is used to prove that the root
    // is taken into account. Scales differ in length, hence the per-scale bound. The extra
    // parentheses around the expression keep the comma inside the braces from splitting the
    // macro's argument.
    for (int s = 0; s < brvl_chordwick::scaleCount; ++s)
        for (int d = 0; d < brvl_chordwick::scaleDegrees[s]; ++d)
            EXPECT_TRUE ((brvl_chordwick::ScaleContext { 5, s }.isInScale (5 + brvl_chordwick::scaleOffsets[s][d])));

    brvl_chordwick::ChordNotes chord;
    for (int x : { 110, 117, 121 })
        chord.add (x);
    // A third inversion raises each of the three notes once: 110 becomes 122, while 117 and 121
    // would become 129 and 133. Those two are removed rather than clamped or left where they were,
    // so 122 remains alone.
    brvl_chordwick::applyInversion (chord, 3); // 121 + 12 would pass 127
    EXPECT_EQ ((std::vector<int> (chord.begin(), chord.end())), (std::vector<int> { 122 }));
}

TEST (ChordwickChords, PerNoteTypesCustomTextsAndManualRows)
{
    // In this mode the key's pitch class picks the parameter: 59 mod 12 = 11 reads "pnchord11",
    // and 72 and 60 share "pnchord0". The last row sets the root to 2 and still expects key 48 to
    // use "pnchord0". As in scale mode, a note past 127 is left out: Maj7 on 120 loses 131.
    checkChords (
        {
            { "Maj7 on C", { { "pnchord0", 2 } }, 60, { 64, 67, 71 } },
            { "Maj7 on a higher C", { { "pnchord0", 2 } }, 72, { 76, 79, 83 } },
            { "Maj7 on 120", { { "pnchord0", 2 } }, 120, { 124, 127 } },
            { "None", { { "pnchord1", 0 } }, 61, {} },
            { "Dim on B", { { "pnchord11", 13 } }, 59, { 62, 65 } },
            { "6/9 on D", { { "pnchord2", 7 } }, 62, { 66, 69, 71, 76 } },
            { "the pitch class is absolute", { { "pnchord0", 1 }, { "root", 2 } }, 48, { 52, 55 } },
        },
        [] (Rig& r) { r.set ("mode", 2); });

    // A row adds its semitones plus twelve times its octaves to the key: octave 1 turns 60 into
    // 72, and octave -7 gives 60 - 84 = -24, which is left out. Unlike the merged scale stacks,
    // repeated rows keep both notes. A row that is off adds nothing whatever its semitones are.
    checkChords (
        {
            { "two rows", { { "enabled0", 1 }, { "semi0", 7 }, { "enabled1", 1 }, { "oct1", 1 } }, 60, { 67, 72 } },
            { "a row below 0", { { "enabled0", 1 }, { "semi0", 7 }, { "enabled1", 1 }, { "oct1", -7 } }, 60, { 67 } },
            { "repeated rows",
              { { "enabled2", 1 }, { "semi2", 4 }, { "enabled5", 1 }, { "semi5", 4 } },
              60,
              { 64, 64 } },
            { "rows off", { { "semi0", 7 } }, 60, {} },
        },
        [] (Rig& r) { r.set ("mode", 0); });

    // Commas alone separate the offsets. Empty pieces are skipped, so "3,,7" yields two notes; a
    // piece is read up to the end of its leading number, so "4 7" is 4; a piece without a number
    // counts as 0, which is why "x,5" includes the key itself. Signs and spaces are accepted, and
    // offsets that lead outside the MIDI range add no note: 60 - 70 is below 0.
    for (auto [text, expected] : std::vector<std::pair<const char*, std::vector<int>>> {
             { "-5, 3, 7", { 55, 63, 67 } },
             { "3,,7", { 63, 67 } },
             { "0", { 60 } },
             { "4 7", { 64 } },
             { "x,5", { 60, 65 } },
             { "", {} },
             { " +2 , -70, 99999999999999999999", { 62 } },
         })
    {
        Rig rig;
        rig.set ("mode", 2);
        // Type 14, the top of the parameter's range, is the one that plays the text. The text is
        // stored per pitch class, so index 0 here belongs with "pnchord0".
        rig.set ("pnchord0", 14);
        rig.p.setCustomChordText (0, text);
        rig.block (32); // the engine takes the new offsets at a block's start
        EXPECT_EQ (rig.chordOf (60), expected) << text;
        EXPECT_EQ (rig.chordOf (61), std::vector<int>()) << "C# has a type of its own";
    }

    // A long text plays its first 64 offsets.
    juce::String longText;
    // Repeats the offsets 0 to 4, so the hundred notes stay between 64 and 68 and none is lost to
    // the MIDI range. The limit of 64 is then the one thing that can shorten the chord.
    for (int i = 0; i < 100; ++i)
        longText << (i % 5) << ", ";
    Rig rig;
    rig.set ("mode", 2);
    rig.set ("pnchord4", 14);
    rig.p.setCustomChordText (4, longText);
    rig.block (32);
    EXPECT_EQ (rig.chordOf (64).size(), 64u);
}

TEST (ChordwickEngine, InputNotesComeFirstAndFilteredNotesStaySilent)
{
    Rig rig;
    rig.scaleMode();
    // The key is sent on ahead of its three added notes, and without humanizing they share its
    // sample position. The first block starts at time 0, so the absolute time is 5 as well.
    auto out = rig.block (32, { { 5, Rig::on (60) } });
    ASSERT_EQ (out.size(), 4u);
    EXPECT_EQ (Rig::onNotes (out), (std::vector<int> { 60, 64, 67, 71 }));
    for (auto& s : out)
        EXPECT_EQ (s.at, 5);
    EXPECT_EQ (rig.block (32, { { 0, Rig::off (60) } }).size(), 4u);

    // With the filter at 1, a key outside the scale is swallowed whole. Its release must be
    // swallowed too, or a note-off would go out for a note that was not started.
    rig.set ("discard", 1);
    EXPECT_TRUE (rig.block (32, { { 0, Rig::on (61) } }).empty());
    EXPECT_TRUE (rig.block (32, { { 0, Rig::off (61) } }).empty());

    // With the filter at 2, key 61 is replaced by 60 and gets 60's chord. The release arrives as
    // 61, so the engine has to remember what it played for that key in order to end 60, 64, 67 and
    // 71.
    rig.set ("discard", 2);
    out = rig.block (32, { { 0, Rig::on (61) } });
    EXPECT_EQ (Rig::onNotes (out), (std::vector<int> { 60, 64, 67, 71 }));
    out = rig.block (32, { { 3, Rig::off (61) } });
    EXPECT_EQ (out.size(), 4u);
    for (auto& s : out)
        EXPECT_FALSE (s.on);

    // Mute input: the chord only.
    rig.set ("discardInput", 1);
    out = rig.block (32, { { 0, Rig::on (62) } });
    EXPECT_EQ (Rig::onNotes (out), (std::vector<int> { 65, 69, 72 }));

    // Editor keys arrive as channel-1 notes at velocity 80.
    Rig keys;
    keys.p.editorKeyMask[1] = 1ull << (69 - 64);
    out = keys.block (32);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].note, 69);
    EXPECT_EQ (out[0].velocity, 80);
    // Clearing the bit is the release: the engine compares the mask with what it saw in the block
    // before.
    keys.p.editorKeyMask[1] = 0;
    out = keys.block (32);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_FALSE (out[0].on);
}

TEST (ChordwickEngine, HumanizedNotesLandInTheirWindowAndCrossIntoTheNextBlock)
{
    // 10 ms at 48 kHz: every delay within 0 to 479 samples, spread over it.
    Rig rig;
    rig.scaleMode();
    rig.set ("humanizetime", 10);
    int lowest = 1000, highest = -1;
    // 200 presses with three added notes give 600 delays. The block of 1024 is longer than the
    // longest delay and the release waits for the next block, so no delay is cut short before it
    // can be measured.
    for (int i = 0; i < 200; ++i)
    {
        const auto start = rig.now;
        rig.block (1024, { { 0, Rig::on (60) } });
        rig.block (1024, { { 0, Rig::off (60) } });
        // The time window picks out this press, since the rig's list still holds the notes of the
        // earlier ones.
        for (auto& s : rig.sent)
            if (s.on && s.note != 60 && s.at >= start && s.at < start + 1024)
            {
                lowest = juce::jmin (lowest, (int) (s.at - start));
                highest = juce::jmax (highest, (int) (s.at - start));
            }
    }
    // The inner bounds, 20 and 460, prove the spread: a constant or much narrower delay would
    // satisfy the outer limits of 0 and 479 as well.
    EXPECT_GE (lowest, 0);
    EXPECT_LT (lowest, 20);
    EXPECT_LE (highest, 479);
    EXPECT_GT (highest, 460);

    // An input note at 500 of a 512 block with a delay of 100 sounds its
    // first added note at sample 88 of the next block, not of this one.
    int seed = 1;
    // Looks for a seed whose first draw is exactly 100, so the crossing can be worked out by hand:
    // 500 + 100 = 600, which is 88 into the block that starts at 512.
    while (juce::Random (seed).nextInt (480) != 100)
        ++seed;
    Rig late (seed);
    late.scaleMode();
    late.set ("humanizetime", 10);
    const auto first = late.block (512, { { 500, Rig::on (60) } });
    // A second generator with the same seed replays the engine's draws. This holds as long as the
    // engine takes one nextInt (480) per added note, in chord order, with no other draw before
    // them. Elements of a braced list are evaluated left to right, so delays[0] really is the
    // first draw.
    juce::Random expected (seed);
    std::vector<int> delays { expected.nextInt (480), expected.nextInt (480), expected.nextInt (480) };
    ASSERT_EQ (delays[0], 100);
    // One further block is enough: the latest possible time is 500 + 479 = 979, and this block
    // ends at 1024. The key is still held, so each note has a single event for the map below.
    const auto second = late.block (512);
    std::map<int, juce::int64> at;
    for (auto& s : late.sent)
        at[s.note] = s.at;
    EXPECT_EQ (at[60], 500);
    EXPECT_EQ (at[64], 512 + 88);
    EXPECT_EQ (at[67], 500 + delays[1]);
    EXPECT_EQ (at[71], 500 + delays[2]);
    for (auto& s : first)
        EXPECT_LT (s.at, 512);

    // Velocity spread: within the asked range and clamped to 1..127.
    Rig spread;
    spread.scaleMode();
    // The input velocity of 20 is low on purpose. A spread of 100 can reach 120 at the top, and at
    // the bottom it goes well below zero, so the clamp at 1 is certain to be needed over the 150
    // notes.
    spread.set ("humanizevel", 100);
    for (int i = 0; i < 50; ++i)
    {
        spread.block (32, { { 0, Rig::on (60, 20) } });
        spread.block (32, { { 0, Rig::off (60) } });
    }
    int low = 127;
    for (auto& s : spread.sent)
        if (s.on && s.note != 60)
        {
            EXPECT_GE (s.velocity, 1);
            EXPECT_LE (s.velocity, 120);
            low = juce::jmin (low, s.velocity);
        }
    EXPECT_EQ (low, 1);
}

// A host may hand an event at or past the block's end. Its added notes wait
// for the next block at the excess, in both branches and without any
// humanize delay; the key's release still ends them.
TEST (ChordwickEngine, AddedNotesOfAnEventPastTheBlockEndSoundInTheNextBlock)
{
    struct Row
    {
        const char* what;
        int position, key;
        float filter; // 0 allow, 2 nearest
    };
    // The blocks are 512 long, so position 520 has an excess of 8 and its chord is due at 512 + 8.
    // That equals the original position on the absolute time line, which is why one field serves
    // both checks.
    for (const Row row : { Row { "the plain branch, 8 past the end", 520, 60, 0.0f },
                           Row { "the plain branch, at the end", 512, 60, 0.0f },
                           Row { "the nearest branch", 530, 61, 2.0f } })
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        rig.scaleMode();
        rig.set ("discard", row.filter);
        const auto chord = rig.chordOf (60);
        ASSERT_EQ (chord, (std::vector<int> { 64, 67, 71 }));
        // The key itself is not held over: it leaves in this block at the position the host gave,
        // even though that is past the end. Just the added notes are queued.
        const auto first = rig.block (512, { { row.position, Rig::on (row.key) } });
        ASSERT_EQ (first.size(), 1u) << "only the input note in this block";
        EXPECT_EQ (first[0].note, 60);
        EXPECT_EQ (first[0].at, row.position);
        const auto second = rig.block (512);
        EXPECT_EQ (Rig::onNotes (second), chord);
        for (const auto& s : second)
            EXPECT_EQ (s.at, row.position) << s.note << " at the excess of the next block";
        // The release ends the input note and every added one.
        std::vector<int> ended;
        // The release names the key as pressed, 61 in the nearest row, while the notes to look for
        // are those that were played. Order and further events do not matter here, so each note is
        // simply searched for.
        for (const auto& s : rig.block (512, { { 100, Rig::off (row.key) } }))
            if (! s.on)
                ended.push_back (s.note);
        for (int note : { 60, 64, 67, 71 })
            EXPECT_NE (std::find (ended.begin(), ended.end(), note), ended.end()) << note << " is not ended";
    }
}

// What a key's release ends: in the nearest branch its list holds the whole
// chord, the notes still queued included; an animated key's voice sounds
// its whole chord from the start, so a cloud-muted key ends it all.
TEST (ChordwickEngine, AReleaseEndsTheWholeChordOfTheNearestBranchAndOfANewVoice)
{
    {
        // A tight press and release: with the delay window at 1440 samples and the release one
        // sample after the press, the chord is still queued when the key goes up.
        Rig rig (3);
        rig.scaleMode();
        rig.set ("discard", 2);
        rig.set ("humanizetime", 30); // 1440 samples: the added notes wait
        const auto out = rig.block (512, { { 0, Rig::on (61) }, { 1, Rig::off (61) } });
        ASSERT_FALSE (out.empty());
        ASSERT_TRUE (out[0].on);
        // 61 is equally far from both neighbours, so either is accepted and the expected chord is
        // built from whichever note was played.
        const int b = out[0].note;
        EXPECT_TRUE (b == 60 || b == 62) << b;
        // A separate rig builds the reference chord, so the rig under test is not touched by the
        // extra call.
        Rig fresh (3);
        fresh.scaleMode();
        std::vector<int> ends { b };
        for (int x : fresh.chordOf (b))
            ends.push_back (x);
        std::vector<int> offs;
        for (auto& s : out)
            if (! s.on)
                offs.push_back (s.note);
        // The note-offs go out for the complete list, played note first and then the chord in
        // order, even for notes that were still waiting to sound.
        EXPECT_EQ (offs, ends);
        // 2048 samples outlast the 1440-sample window, so a note left in the queue would have
        // shown itself by now.
        EXPECT_TRUE (Rig::onNotes (rig.block (2048)).empty()) << "what still waited went with the key";
    }
    {
        Rig rig;
        rig.set ("enabled0", 1);
        rig.set ("semi0", 4);
        rig.set ("enabled1", 1);
        rig.set ("semi1", 7);
        rig.set ("manimmode", 2); // Cloud
        rig.set ("cloudmuteinput", 1);
        // The two rows make the chord 64 and 67. Nothing was started, yet the release sends
        // note-offs for the voice's chord; the muted key 60 gets none.
        const auto out = rig.block (512, { { 0, Rig::on (60) }, { 1, Rig::off (60) } });
        EXPECT_TRUE (Rig::onNotes (out).empty()) << "cloud mute holds the key and its chord back";
        std::vector<int> offs;
        for (auto& s : out)
            if (! s.on)
                offs.push_back (s.note);
        EXPECT_EQ (offs, (std::vector<int> { 64, 67 }));
    }
}

TEST (ChordwickEngine, AddedLengthEndsNotesLaterUnlessTheKeyComesBack)
{
    Rig rig;
    rig.scaleMode();
    rig.set ("addlength", 0.5f);
    // 0.5 s is 24000 samples at 48 kHz, counted from the release at 512 + 100 and not from the
    // press. The run that follows goes past 24612, so the key and its three added notes have all
    // ended by the count below.
    rig.block (512, { { 0, Rig::on (60) } });
    rig.block (512, { { 100, Rig::off (60) } });
    rig.run (30000);
    int offs = 0;
    for (auto& s : rig.sent)
        if (! s.on)
        {
            ++offs;
            EXPECT_EQ (s.at, 512 + 100 + 24000) << s.note;
        }
    EXPECT_EQ (offs, 4);

    // Pressed again before then: the old note ends just before the new one
    // starts, and the new one is not cut when the delayed release falls due.
    Rig again;
    again.scaleMode();
    again.set ("addlength", 0.5f);
    // The first release would fall due at 10 + 24000. The press at 200 has to end the old notes at
    // once and cancel that date, and the long run afterwards shows whether a leftover cuts the
    // held notes.
    again.block (512, { { 0, Rig::on (60) }, { 10, Rig::off (60) }, { 200, Rig::on (60) } });
    again.run (48000);
    for (auto& s : again.sent)
        if (! s.on)
            EXPECT_EQ (s.at, 200) << s.note;
    // A balance of 1 is one note-on without its note-off, as it should be for a held key. The
    // outer parentheses protect the comma in the map key from the macro.
    EXPECT_EQ ((again.balance()[{ 1, 60 }]), 1); // still held

    // A release before the humanized notes sound cancels them.
    Rig early;
    early.scaleMode();
    // 200 ms is a window of 9600 samples, while the key is up again 11 samples after it went down.
    // An added note can thus sound by 511 or not at all.
    early.set ("humanizetime", 200);
    early.block (512, { { 500, Rig::on (60) }, { 511, Rig::off (60) } });
    early.run (48000);
    for (auto& s : early.sent)
        EXPECT_TRUE (s.note == 60 || s.at <= 511) << s.note;
    for (auto& [key, count] : early.balance())
        EXPECT_EQ (count, 0) << key.second;
}

TEST (ChordwickEngine, EveryNoteOnGetsItsNoteOffAfterTheLastRelease)
{
    // A case drives a rig already in scale mode through some presses and setting changes. It has
    // to release each key it pressed, because the check afterwards expects a balance of zero.
    struct StuckCase
    {
        const char* what;
        std::function<void (Rig&)> play;
    };
    // Common to these cases is that the state at the release differs from the state at the press:
    // another mode, filter, root, voicing or key in between. They hold if a release ends what the
    // press really sent, and fail if the notes are worked out again from the current settings.
    const std::vector<StuckCase> cases {
        { "kind change while held",
          [] (Rig& r) {
              r.block (32, { { 0, Rig::on (60) } });
              r.set ("animmode", 1);
              r.block (32);
              r.block (32, { { 0, Rig::off (60) } });
          } },
        { "kind change back while held",
          [] (Rig& r) {
              r.set ("animmode", 4);
              r.block (32, { { 0, Rig::on (62) } });
              r.set ("animmode", 0);
              r.block (32, { { 4, Rig::off (62) } });
          } },
        { "mute input turned on while held",
          [] (Rig& r) {
              // Key 60 was passed on when it was pressed, so its note-off is owed even though
              // input notes are muted by the time of the release.
              r.block (32, { { 0, Rig::on (60) } });
              r.set ("discardInput", 1);
              r.block (32, { { 0, Rig::off (60) } });
          } },
        { "mute input turned off while held",
          [] (Rig& r) {
              r.set ("discardInput", 1);
              r.block (32, { { 0, Rig::on (60) } });
              r.set ("discardInput", 0);
              r.block (32, { { 0, Rig::off (60) } });
          } },
        { "cloud mute reached by a kind change",
          [] (Rig& r) {
              r.set ("cloudmuteinput", 1);
              r.block (32, { { 0, Rig::on (60) } });
              r.set ("animmode", 4);
              r.block (32, { { 0, Rig::off (60) } });
          } },
        { "re-pressed under Cycle Up",
          [] (Rig& r) {
              // Cycling gives each press another voicing: 64, 67, 71, then 67, 71, 76, then 71,
              // 76, 79. A re-press that ended the new chord's notes instead of the old one's would
              // leave 64 sounding.
              r.set ("invmode", 4);
              r.block (32, { { 0, Rig::on (60) }, { 5, Rig::on (60) } });
              r.block (32, { { 0, Rig::on (60) } });
              r.block (32, { { 0, Rig::off (60) } });
          } },
        { "60 and 61 under Nearest",
          [] (Rig& r) {
              // Both keys play 60, and the cycle gives them overlapping chords, 64, 67, 71 and 67,
              // 71, 76. Notes 60, 67 and 71 have two owners, and their ons and offs must still
              // even out.
              r.set ("discard", 2);
              r.set ("invmode", 4);
              r.block (32, { { 0, Rig::on (60) }, { 1, Rig::on (61) } });
              r.block (32, { { 0, Rig::off (60) } });
              r.block (32, { { 0, Rig::off (61) } });
          } },
        { "61 released before 60 under Nearest",
          [] (Rig& r) {
              r.set ("discard", 2);
              r.block (32, { { 0, Rig::on (61) }, { 1, Rig::on (60) } });
              r.block (32, { { 0, Rig::off (61) }, { 9, Rig::off (60) } });
          } },
        { "re-pressed after the note filter turned to Discard",
          [] (Rig& r) {
              r.set ("root", 1); // 61 is in C# major and gets its chord
              r.block (32, { { 0, Rig::on (61) } });
              r.set ("root", 0);
              r.set ("discard", 1);
              // The second press is filtered out, since 61 is outside C major, but the notes of
              // the first press are still sounding and must be ended.
              r.block (32, { { 0, Rig::on (61) } });
              r.block (32, { { 0, Rig::off (61) } });
          } },
        { "shared chord notes of two keys",
          [] (Rig& r) {
              // Key 64 is also a chord note of key 60, and both chords contain 67 and 71.
              // Releasing 60 first leaves the shared notes with the other key.
              r.block (32, { { 0, Rig::on (60) }, { 0, Rig::on (64) } });
              r.block (32, { { 0, Rig::off (60) } });
              r.block (32, { { 0, Rig::off (64) } });
          } },
        { "humanized and lengthened re-presses",
          [] (Rig& r) {
              r.set ("humanizetime", 30);
              r.set ("addlength", 0.2f);
              // The key released in a step is the one after the key pressed, among 60, 62 and 64,
              // and the multipliers 37 and 53 shift the two positions against each other. Presses,
              // delayed notes and delayed releases therefore overlap in many orders. The loop
              // after it releases the three keys a last time.
              for (int i = 0; i < 40; ++i)
                  r.block (512, { { (i * 37) % 500, Rig::on (60 + (i % 3) * 2) },
                                  { (i * 53) % 500, Rig::off (60 + ((i + 1) % 3) * 2) } });
              for (int n : { 60, 62, 64 })
                  r.block (512, { { 0, Rig::off (n) } });
          } },
        { "5,000 pending note-offs",
          [] (Rig& r) {
              r.set ("addlength", 20.0f);
              r.set ("mode", 0);
              r.set ("enabled0", 1);
              r.set ("semi0", 7);
              // 2500 presses with one added note owe 5000 note-offs. The loop lasts 80000 samples
              // against a 20 s length of 960000, so no release falls due inside it; a key comes
              // round again after 100 blocks, while its old release is still waiting.
              for (int i = 0; i < 2500; ++i)
              {
                  const int n = i % 100;
                  r.block (32, { { 0, Rig::on (n) }, { 16, Rig::off (n) } });
              }
          } },
    };
    for (auto& c : cases)
    {
        Rig rig;
        rig.scaleMode();
        c.play (rig);
        // One second more than the longest added length, so the last pending note-off has fallen
        // due before the balance is taken.
        rig.run (21 * 48000, 4096);
        for (auto& [key, count] : rig.balance())
            EXPECT_EQ (count, 0) << c.what << ": channel " << key.first << " note " << key.second;
        // A case that sent nothing would have an empty balance and pass without testing anything.
        EXPECT_FALSE (rig.sent.empty()) << c.what;
    }
}

TEST (ChordwickEngine, AllNotesOffForgetsKeysAndPassesOn)
{
    Rig rig;
    rig.scaleMode();
    rig.set ("animmode", 1);
    rig.block (32, { { 0, Rig::on (60) } });
    // Runs the block by hand, because the raw output is needed here to find the controller message
    // next to the notes. The message is on channel 3 while the held key is on channel 1, and the
    // voice must end all the same.
    juce::AudioBuffer<float> audio (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::allNotesOff (3), 7);
    rig.p.processBlock (audio, midi);
    int offs = 0, controllers = 0;
    // processBlock uses one buffer for input and output, so this loop sees what the engine left in
    // it. The note-offs and the passed-on message share the incoming position, 7.
    for (const auto m : midi)
    {
        const auto message = m.getMessage();
        EXPECT_EQ (m.samplePosition, 7);
        offs += message.isNoteOff() ? 1 : 0;
        controllers += message.isControllerOfType (123) ? 1 : 0;
    }
    EXPECT_EQ (offs, 3); // the voice's added notes
    EXPECT_EQ (controllers, 1);
    // The key is forgotten: its release sends nothing.
    EXPECT_TRUE (rig.block (32, { { 0, Rig::off (60) } }).empty());

    // Every voice's notes end first, then every cloud note. A fifth above
    // each key is its voice (67, 91); the clouds lie a step around the keys.
    Rig clouds;
    clouds.scaleMode();
    // With a count of 1 and a stack of 5ths each voice adds a single note, which can be told apart
    // from the cloud notes by pitch alone.
    clouds.set ("count", 1.0f);
    clouds.set ("harmonicmode", 3.0f);
    clouds.set ("animmode", 4.0f);
    clouds.set ("animsync", 0.0f);
    clouds.set ("animratefree", 10.0f);
    clouds.set ("cloudspread", 0.0f);
    // 2000 ms is 96000 samples and the run below lasts 640, so cloud notes started on the way are
    // still sounding when the message arrives. The free rate of 10 ms, 480 samples, leaves room
    // for at least one cloud step in that run.
    clouds.set ("clouddecay", 2000.0f);
    clouds.block (32);
    clouds.block (32, { { 0, Rig::on (60) }, { 0, Rig::on (84) } });
    clouds.run (32 * 20, 32);
    const auto ended = clouds.block (32, { { 3, juce::MidiMessage::allNotesOff (1) } });
    std::vector<int> order;
    for (const auto& s : ended)
        if (! s.on)
            order.push_back (s.note);
    // Must stop the test here, since begin() + 2 below needs two elements, and a third shows that
    // a cloud note was among those ended.
    ASSERT_GT (order.size(), 2u) << "the voices and some cloud notes end";
    EXPECT_EQ (std::vector<int> (order.begin(), order.begin() + 2), (std::vector<int> { 67, 91 }));
    for (size_t i = 2; i < order.size(); ++i)
        EXPECT_TRUE (order[i] != 67 && order[i] != 91) << order[i];
}

TEST (ChordwickEngine, APressAgainEndsTheOldNotesBeforeItStartsTheNewOnes)
{
    // C's custom chord "0" doubles the key itself; the old press's notes of
    // that pitch must end before the new ones start, with or without a voice.
    for (int kind : { 0, 1 })
    {
        Rig rig;
        rig.set ("mode", 2.0f);
        rig.set ("pnchord0", (float) brvl_chordwick::customChordType);
        rig.p.setCustomChordText (0, "0");
        rig.set ("pnanimmode", (float) kind);
        rig.block (32);
        rig.block (32, { { 0, Rig::on (60) } });
        // Pressed again without a release in between, so this one block has to hold both the end
        // of the old press and the start of the new one.
        const auto again = rig.block (32, { { 5, Rig::on (60) } });
        int ons = 0;
        bool started = false;
        for (const auto& s : again)
        {
            EXPECT_EQ (s.note, 60);
            // The check relies on event order at equal positions: once a note-on has been seen, a
            // later note-off of the same pitch would silence the new press in a synth that does
            // not count its notes.
            EXPECT_FALSE (started && ! s.on) << "kind " << kind << ": a note-off cuts the new press";
            started = started || s.on;
            ons += s.on ? 1 : 0;
        }
        // The key and the chord note of offset 0, both at pitch 60. After the release the balance
        // must be zero again, so both of them need their own note-off.
        EXPECT_EQ (ons, 2) << "kind " << kind;
        rig.block (32, { { 0, Rig::off (60) } });
        for (auto& [key, count] : rig.balance())
            EXPECT_EQ (count, 0) << "kind " << kind << " note " << key.second;
    }
}
