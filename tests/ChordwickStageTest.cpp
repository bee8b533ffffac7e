// Chordwick's stage modules: their descriptors, the 32-sample passage of a
// note through the private processor, the custom chord texts and their card
// editor, and the split of a card into a filter, chord and transpose chain.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/chordwick/ChordwickFiles.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/modules/ChordwickSplit.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"
#include "hosting/PatchPlacer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

using brvl_chordwick::ChordwickStage;

namespace
{
// One event the stage handed out, with the sample it came out at. The sample count is kept by
// run(), because neither generateMidi nor transformMidi is given a time here.
struct Out
{
    juce::int64 at;
    MidiNoteEvent e;
};

// Creates a registered module, narrows it to ChordwickStage and prepares it at 48 kHz, the rate
// used by every sample count in these tests. Returns null for an id that gives no module or a
// module of another class, so callers check the pointer before they use it.
std::unique_ptr<ChordwickStage> makeStage (const juce::String& typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    auto* stage = dynamic_cast<ChordwickStage*> (module.get());
    // When the cast fails, `module` still owns whatever was created and destroys it on return.
    if (stage == nullptr)
        return nullptr;
    // Ownership is given up only once the cast has succeeded, and the next line takes it over.
    // Releasing before the check would leak a module of the wrong class.
    module.release();
    std::unique_ptr<ChordwickStage> owned (stage);
    owned->prepare (48000.0);
    return owned;
}

// Runs `samples` samples from `start`; each input event goes in before that
// sample's generateMidi, as the engine dispatches it.
std::vector<Out> run (ChordwickStage& stage, juce::int64 start, int samples,
                      const std::multimap<juce::int64, MidiNoteEvent>& in = {})
{
    // Collects in the order generateMidi returns the events, so the result is sorted by sample,
    // and events of one sample keep the order the stage gave them.
    std::vector<Out> out;
    // Room for 160 events at each sample. What does not fit stays with the stage and comes out at
    // later samples, which would show up as a shifted `at`.
    MidiNoteEvent events[160];
    // The range is half open, so run (stage, 0, 32) covers samples 0 to 31 and a following call
    // continues at 32. A gap or overlap between calls would only falsify the recorded times, since
    // the stage counts its calls and not `t`. Input keyed outside the range is never delivered.
    for (juce::int64 t = start; t < start + samples; ++t)
    {
        // A multimap keeps equal keys in insertion order, so several events at one sample reach
        // the stage in the order the test lists them.
        auto range = in.equal_range (t);
        for (auto it = range.first; it != range.second; ++it)
            stage.transformMidi (it->second, nullptr, 16);
        const int n = stage.generateMidi (48000.0, events, 160);
        for (int i = 0; i < n; ++i)
            out.push_back ({ t, events[i] });
    }
    return out;
}

// Shorthand for a note-on; the default velocity of 0.8 is used where a test looks at notes alone.
MidiNoteEvent on (int note, float velocity = 0.8f) { return { note, velocity, true }; }
MidiNoteEvent off (int note) { return { note, 0.0f, false }; }

// Sorted, so a chord compares equal whatever order its notes leave in. Duplicates are kept: a note
// started twice appears twice and fails a comparison with a plain chord.
std::vector<int> notesOn (const std::vector<Out>& out)
{
    std::vector<int> notes;
    for (auto& o : out)
        if (o.e.on)
            notes.push_back (o.e.note);
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Points into the registry's own entry and copies nothing. It is null for an unknown id; some
// callers dereference it at once and so rely on the type being registered.
const ModuleInfo* typeInfo (const juce::String& id)
{
    auto* entry = findModuleType (getModuleRegistry(), id);
    return entry != nullptr ? &entry->info : nullptr;
}
} // namespace

TEST (ChordwickStage, RegistryHoldsFiveListedUtilitiesAndTheUnlistedChordType)
{
    const struct
    {
        const char* id;
        const char* name;
        int sortOrder;
        bool listed;
        size_t params;
        const char* description;
    } expected[] = {
        { "plugin.chordwick.filter", "Chordwick - Note Filter", 400, true, 3,
          "Chordwick's note filter: notes outside the scale pass, are dropped, or play the nearest note of the scale "
          "instead." },
        { "plugin.chordwick.manual", "Chordwick - Manual Chord", 401, true, 36,
          "Chordwick's Manual chord: up to seven intervals (semitones and octaves) added to every note, with "
          "humanize, add length and the ReVoice and Cloud animations." },
        { "plugin.chordwick.scale", "Chordwick - Scale Chord", 402, true, 37,
          "Chordwick's Scale chord: harmonies stacked in a scale, with inversions, lock bass, random skip and scale "
          "transpose, humanize, add length and the ReVoice, Wander, Drift, Cloud and Cluster animations." },
        { "plugin.chordwick.pernote", "Chordwick - Per Note Chord", 403, true, 36,
          "Chordwick's Per Note chords: a chord for every pitch class, Custom ones typed below (semitones from the "
          "note, e.g. 0 4 7 11), with humanize, add length and the ReVoice, Cloud and Cluster animations." },
        { "plugin.chordwick.transpose", "Chordwick - Transpose", 404, true, 1,
          "Chordwick's global transpose: every note moves by Transpose semitones, and held notes are re-voiced when "
          "it changes." },
        { "plugin.chordwick.chord", "Chordwick - Chord", 409, false, 100,
          "Chordwick's chordwick: Manual rows, Scale harmonies or a chord per note, with humanize, add length and the "
          "animation modes. Custom per-note chords are typed below (semitones from the note, e.g. 0 4 7 11)." },
    };

    // Walk the registry: exactly these six stage types, nothing else under the prefix.
    std::set<juce::String> found;
    // Ids are gathered from the registry itself, so a seventh type under the prefix fails the
    // count below even though the table knows nothing of it.
    for (auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.chordwick."))
            found.insert (entry.info.id);
    EXPECT_EQ (found.size(), 6u);

    // One untouched processor serves as the reference for all six types; only its parameter ranges
    // and defaults are read.
    brvl_chordwick::ChordwickProcessor processor;
    for (auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto* info = typeInfo (e.id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->name, e.name);
        EXPECT_EQ (info->description, e.description);
        EXPECT_EQ (info->category, utilities);
        EXPECT_EQ (getModuleCategoryName (info->category), "Utilities");
        EXPECT_EQ (info->sortOrder, e.sortOrder);
        EXPECT_EQ (info->listed, e.listed);
        EXPECT_EQ (info->colour, 0xff9ccc65u);
        // Fatal on purpose: a type with the wrong number of ports or parameters would bury the
        // cause under follow-up failures.
        ASSERT_EQ (info->ports.size(), 2u);
        EXPECT_TRUE (info->findInput ("midiIn") != nullptr && info->findInput ("midiIn")->kind == PortInfo::midi);
        EXPECT_TRUE (info->findOutput ("midiOut") != nullptr && info->findOutput ("midiOut")->kind == PortInfo::midi);
        ASSERT_EQ (info->params.size(), e.params);

        std::set<juce::String> ids;
        for (auto& param : info->params)
        {
            // insert() reports false in `second` when the id is already in the set, which is how a
            // repeated knob id is caught.
            EXPECT_TRUE (ids.insert (param.id).second) << "twice: " << param.id;
            // Every knob drives the processor parameter of its id, with its range.
            auto* hosted = brimvale::plugins::kit::findPluginParameter (processor, param.id);
            ASSERT_NE (hosted, nullptr) << param.id;
            EXPECT_EQ (hosted->getNormalisableRange().start, param.min) << param.id;
            EXPECT_EQ (hosted->getNormalisableRange().end, param.max) << param.id;
            // The processor holds its default as a 0 to 1 value, so it is converted back to the
            // plain range before it is compared with the card's default.
            EXPECT_EQ (hosted->convertFrom0to1 (hosted->getDefaultValue()), param.defaultValue) << param.id;
            // Option values count from 0, so the number of labels is max + 1: three labels for a
            // maximum of 2. Buttons are stepped too but need no labels.
            if (param.isSteppedType() && param.type != ParamInfo::button)
                EXPECT_EQ (param.options.size(), (int) param.max + 1) << param.id;
        }
        // These processor parameters are expected to stay off the cards; the first and last pitch
        // class stand for the twelve.
        for (auto* leftOut : { "notecolor0", "notecolor11" })
            EXPECT_EQ (ids.count (leftOut), 0u);
        // Transposing and filtering belong to the other two stages. If the chord type offered
        // these knobs as well, a chain could apply them twice.
        if (juce::String (e.id) == "plugin.chordwick.chord")
            EXPECT_TRUE (ids.count ("globaltranspose") == 0 && ids.count ("discard") == 0);
    }
    // Labels are found by value, so a label inserted or moved earlier in the list would change the
    // meaning of stored values. This pins value 11.
    EXPECT_EQ (typeInfo ("plugin.chordwick.scale")->findParam ("scale")->options[11], "lydian dom.");
    EXPECT_EQ (typeInfo ("plugin.chordwick.pernote")->findParam ("pnchord6")->name, "F#");
    EXPECT_EQ (typeInfo ("plugin.chordwick.pernote")->findParam ("pnchord6")->column, 2);
}

TEST (ChordwickStage, CardRowsFollowTheModeAndTheAnimation)
{
    // Columns (card rows) with something shown, for every value of the controlling parameter.
    auto shownColumns = [] (const ModuleInfo& info, const juce::String& control, int value) {
        // A knob counts as shown when it has no condition, or when its condition names this
        // control and this value. Knobs tied to some other control are left out. The 0.5 margin
        // compares a float with a whole number without needing exact equality.
        std::set<int> columns;
        for (auto& p : info.params)
            if (p.visibleIfParam.isEmpty() || (p.visibleIfParam == control && std::abs (p.visibleIfValue - value) < 0.5f))
                columns.insert (p.column);
        return columns;
    };
    // The chord type ties its rows to "mode" alone, so its cloud and cluster rows are there
    // whichever animation is chosen. The single stages tie them to their own animation choice: on
    // the scale stage value 2 adds row 13, value 5 adds rows 14 to 16, and value 3 adds none, as 0
    // does.
    const struct
    {
        const char* type;
        const char* control;
        int value;
        std::set<int> columns;
    } cases[] = {
        { "plugin.chordwick.chord", "mode", 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 22 } },
        { "plugin.chordwick.chord", "mode", 1, { 0, 1, 10, 11, 12, 20, 21, 22, 23, 24, 25, 26 } },
        { "plugin.chordwick.chord", "mode", 2, { 0, 1, 13, 14, 15, 20, 21, 22, 24, 25, 26 } },
        { "plugin.chordwick.scale", "animmode", 0, { 0, 1, 2, 3, 10, 11 } },
        { "plugin.chordwick.scale", "animmode", 2, { 0, 1, 2, 3, 10, 11, 13 } },
        { "plugin.chordwick.scale", "animmode", 3, { 0, 1, 2, 3, 10, 11 } },
        { "plugin.chordwick.scale", "animmode", 5, { 0, 1, 2, 3, 10, 11, 14, 15, 16 } },
        { "plugin.chordwick.manual", "manimmode", 2, { 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12 } },
        { "plugin.chordwick.pernote", "pnanimmode", 3, { 0, 1, 2, 3, 10, 11, 14, 15, 16 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (shownColumns (*typeInfo (c.type), c.control, c.value), c.columns) << c.type << " " << c.value;

    // Clouds spread on the scale type and go by octaves elsewhere.
    EXPECT_NE (typeInfo ("plugin.chordwick.scale")->findParam ("cloudspread"), nullptr);
    EXPECT_NE (typeInfo ("plugin.chordwick.manual")->findParam ("mcloudoctave"), nullptr);
    // Parameters that decide which rows a card shows are kept out of modulation.
    EXPECT_FALSE (typeInfo ("plugin.chordwick.chord")->findParam ("mode")->modulatable);
    EXPECT_FALSE (typeInfo ("plugin.chordwick.scale")->findParam ("animmode")->modulatable);
}

TEST (ChordwickStage, ANoteLeavesThirtyTwoSamplesAfterItArrives)
{
    // The arrivals cover the first, a middle and the last sample of the first 32-sample block,
    // then the first and a middle sample of the second. The delay must be the same for all of
    // them: a note at 31 leaves at 63, not at 32 with the block's end.
    for (juce::int64 t : { 0, 5, 31, 32, 45 })
    {
        auto stage = makeStage ("plugin.chordwick.transpose");
        ASSERT_NE (stage, nullptr);
        // The release comes three samples after the press and must leave three samples after it
        // too, so the distance inside a block survives.
        const auto out = run (*stage, 0, 200, { { t, on (60, 0.5f) }, { t + 3, off (60) } });
        ASSERT_EQ (out.size(), 2u) << t;
        EXPECT_EQ (out[0].at, t + 32);
        EXPECT_TRUE (out[0].e.on);
        EXPECT_EQ (out[0].e.note, 60);
        EXPECT_FLOAT_EQ (out[0].e.velocity, 64.0f / 127.0f); // 63.5 rounds to even
        EXPECT_EQ (out[1].at, t + 35);
        EXPECT_FALSE (out[1].e.on);
    }

    // Velocities are whole steps of 1/127, and nothing leaves in the first block.
    auto stage = makeStage ("plugin.chordwick.transpose");
    std::multimap<juce::int64, MidiNoteEvent> in;
    // Velocities run from 0.05 to 1 and nearly all fall between two steps: 0.05 x 127 is 6.35, and
    // the nudged fourth one is 0.201 x 127 = 25.527. A stage that passed them through unrounded
    // would fail the check below. The 20 pitches differ, so no note restarts another.
    for (int i = 0; i < 20; ++i)
        in.insert ({ i, on (40 + i, (i + 1) / 20.0f + (i == 3 ? 0.001f : 0.0f)) });
    const auto out = run (*stage, 0, 100, in);
    ASSERT_EQ (out.size(), 20u);
    for (auto& o : out)
    {
        EXPECT_GE (o.at, 32);
        // Scaled back to steps, the velocity must be a whole number up to float error.
        const float steps = o.e.velocity * 127.0f;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-4f);
    }
}

TEST (ChordwickStage, EachStageDoesItsOwnPartOnly)
{
    // Each row sets only the knobs it names; the rest stay at their defaults. Scale with a count
    // of 3 stacks thirds in C major, giving 64, 67 and 71 above 60. The filter drops 61 because C#
    // is outside C major and keeps 62. With scale 9, C harmonic minor, A (69) is one semitone from
    // G# and two from B, so it becomes 68.
    const struct
    {
        const char* type;
        std::vector<std::pair<const char*, float>> knobs;
        int note;
        std::vector<int> expected;
    } cases[] = {
        { "plugin.chordwick.scale", { { "count", 3.0f } }, 60, { 60, 64, 67, 71 } },
        { "plugin.chordwick.manual", { { "enabled0", 1.0f }, { "semi0", 7.0f } }, 60, { 60, 67 } },
        { "plugin.chordwick.pernote", { { "pnchord0", 1.0f } }, 60, { 60, 64, 67 } },
        { "plugin.chordwick.transpose", { { "globaltranspose", 5.0f } }, 60, { 65 } },
        { "plugin.chordwick.filter", { { "discard", 1.0f } }, 61, {} },
        { "plugin.chordwick.filter", { { "discard", 1.0f } }, 62, { 62 } },
        { "plugin.chordwick.filter", { { "discard", 2.0f }, { "scale", 9.0f } }, 69, { 68 } },
        { "plugin.chordwick.chord", { { "mode", 1.0f }, { "count", 2.0f } }, 60, { 60, 64, 67 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.note));
        auto stage = makeStage (c.type);
        ASSERT_NE (stage, nullptr);
        for (auto& [id, value] : c.knobs)
            stage->setParameter (id, value);
        // Something else moving a pinned parameter is undone at the next block.
        auto* pinnedTranspose = stage->getProcessor()->getValueTreeState().getParameter ("globaltranspose");
        // If the stage let this stand, 60 would sound as 67 and the filter's 61 could no longer be
        // told apart. The transpose stage is excepted because there the parameter is its own knob.
        if (juce::String (c.type) != "plugin.chordwick.transpose")
            pinnedTranspose->setValueNotifyingHost (pinnedTranspose->convertTo0to1 (7.0f));
        // The key arrives at sample 40, in the second block, and its notes leave at 72, well
        // inside the 128 samples.
        EXPECT_EQ (notesOn (run (*stage, 0, 128, { { 40, on (c.note) } })), c.expected);
    }
}

TEST (ChordwickStage, ResetKeepsQueuedNoteOffsAndDropsQueuedNoteOns)
{
    auto stage = makeStage ("plugin.chordwick.transpose");
    // All three are produced by the block that ends at sample 31 and wait in the queue.
    auto before = run (*stage, 0, 32, { { 0, on (60) }, { 1, off (60) }, { 2, on (62) } });
    EXPECT_TRUE (before.empty());
    EXPECT_EQ (stage->getQueuedEventCount(), 3);
    // Reset comes between producing the events and handing them out, the moment at which dropping
    // a note-off would leave a note hanging in whatever plays the output.
    stage->reset();
    const auto after = run (*stage, 32, 200);
    EXPECT_TRUE (notesOn (after).empty());
    ASSERT_FALSE (after.empty());
    EXPECT_FALSE (after[0].e.on);
    EXPECT_EQ (after[0].e.note, 60);
    // The release went in at sample 1, so 1 + 32 = 33: clearing the note-ons must not move the
    // times of the events that stay.
    EXPECT_EQ (after[0].at, 33);
    // The reset made the processor forget key 62, so its release ends
    // nothing: a queued note-on let out after the reset would never end.
    EXPECT_TRUE (run (*stage, 232, 200, { { 240, off (62) } }).empty());

    // The notes of the unfinished block are gone as well.
    auto fresh = makeStage ("plugin.chordwick.transpose");
    // Only 10 of the 32 samples pass, so the note is still waiting as input and has not been
    // through the processor.
    run (*fresh, 0, 10, { { 4, on (70) } });
    fresh->reset();
    EXPECT_TRUE (notesOn (run (*fresh, 10, 200)).empty());
}

TEST (ChordwickStage, ABusyProcessorKeepsTheInputForTheNextBlock)
{
    // The lock is held during a whole run. A stage that waited for it would hang the test, because
    // the holder lets go only after run() has returned.
    auto stage = makeStage ("plugin.chordwick.transpose");
    std::vector<Out> first;
    {
        // Another thread holds the processor (as its editor or a prepare would).
        std::atomic<bool> held { false }, release { false };
        // The thread captures by reference, so it has to be joined before this scope ends and the
        // two flags go away. A std::thread destroyed unjoined would also end the program.
        std::thread holder ([&] {
            const juce::ScopedLock sl (stage->getProcessor()->getCallbackLock());
            held = true;
            while (! release)
                std::this_thread::yield();
        });
        // Waits until the lock is really taken; otherwise the first block could slip through
        // before the holder thread starts.
        while (! held)
            std::this_thread::yield();
        // Two block ends pass while the processor is taken, so neither may lose the note nor play
        // it.
        first = run (*stage, 0, 64, { { 3, on (60) } });
        release = true;
        holder.join();
    }
    EXPECT_TRUE (first.empty());
    // The skipped block's note is played by the next block that runs.
    const auto later = run (*stage, 64, 64);
    ASSERT_EQ (later.size(), 1u);
    EXPECT_EQ (later[0].e.note, 60);
    // The block starting at 64 is the first to get the processor. The note keeps its offset of 3
    // within a block, which gives 64 + 3 + 32 = 99.
    EXPECT_EQ (later[0].at, 96 + 3);
}

TEST (ChordwickStage, FullOutputQueueDropsAndCallerRoomIsRespected)
{
    auto stage = makeStage ("plugin.chordwick.manual");
    // All seven rows are switched on with seven different intervals, so each key sounds eight
    // notes.
    for (int row = 0; row < 7; ++row)
    {
        stage->setParameter ("enabled" + juce::String (row), 1.0f);
        stage->setParameter ("semi" + juce::String (row), (float) (row + 1));
    }
    // 128 input notes x 8 sounding notes each would be 1,024 note-ons, but the input
    // room of one block (2,048 bytes) holds fewer: the block never grows its buffer.
    std::multimap<juce::int64, MidiNoteEvent> in;
    // Four rounds of keys 0 to 99, all at sample 0, so the whole load falls into a single block.
    for (int i = 0; i < 400; ++i)
        in.insert ({ 0, on (i % 100) });
    // Ends exactly at the block boundary: everything produced is in the queue and nothing has been
    // taken out yet.
    run (*stage, 0, 32, in);
    EXPECT_GT (stage->getQueuedEventCount(), 0);
    EXPECT_LE (stage->getQueuedEventCount(), ChordwickStage::queueCapacity);

    // At most `capacity` events a call; the rest follow on the next samples.
    MidiNoteEvent events[4];
    // generateMidi is called directly, not through run(), because the point is a caller with room
    // for only four. All the keys came at sample 0, so far more than four events are due now.
    const int first = stage->generateMidi (48000.0, events, 4);
    EXPECT_EQ (first, 4);
    const int queued = stage->getQueuedEventCount();
    EXPECT_EQ (stage->generateMidi (48000.0, events, 4), 4);
    // The queue shrinks by exactly the number handed out: events that did not fit are neither lost
    // nor counted as delivered.
    EXPECT_EQ (stage->getQueuedEventCount(), queued - 4);
}

TEST (ChordwickStage, ExtraStateJoinsTheTwelveTexts)
{
    auto stage = makeStage ("plugin.chordwick.pernote");
    // Twelve texts need eleven separators, so a state with no texts is eleven bars and not an
    // empty string.
    EXPECT_EQ (stage->saveExtraState(), "|||||||||||");

    const struct
    {
        juce::String restored;
        // The texts expected afterwards for pitch classes 0, 2 and 11: the first, one in the
        // middle and the last.
        juce::String c, d, b;
    } cases[] = {
        { "0 4 7", "0 4 7", "", "" },                      // one field: C, the rest cleared
        { "a||b|||||||||z", "a", "b", "z" },               // empty fields count
        { "1|2|3|4|5|6|7|8|9|10|11|12|13|14", "1", "3", "12" }, // fields past twelve ignored
        { "", "", "", "" },                                // nothing: all twelve cleared
        { "4\\7||0\\", "4\\7", "0\\", "" },                // a "\" is a character like any other
    };
    // A state cut inside a character (a lead byte last) is read to its end
    // and no further.
    const auto cut = brvl_chordwick::splitStageTexts (juce::String::fromUTF8 ("C|E\xf0", 4));
    ASSERT_EQ (cut.size(), 2);
    EXPECT_EQ (cut[0], "C");
    for (auto& c : cases)
    {
        // Every text is filled first, so a field the restore leaves alone shows up as "old"
        // instead of passing as empty.
        for (int pc = 0; pc < 12; ++pc)
            stage->setCustomChordText (pc, "old");
        stage->restoreExtraState (c.restored);
        EXPECT_EQ (stage->getCustomChordText (0), c.c) << c.restored;
        EXPECT_EQ (stage->getCustomChordText (2), c.d) << c.restored;
        EXPECT_EQ (stage->getCustomChordText (11), c.b) << c.restored;
    }

    // Texts without a "|" are joined as they stand, a "\" included.
    for (int pc = 0; pc < 12; ++pc)
        stage->setCustomChordText (pc, {});
    // A backslash at the very end of a text is the awkward case for any escaping, since it stands
    // directly before the separator.
    stage->setCustomChordText (1, "0 4\\");
    stage->setCustomChordText (11, "7");
    // One bar closes the empty C, and ten lie between pitch class 1 and pitch class 11.
    EXPECT_EQ (stage->saveExtraState(), "|0 4\\||||||||||7");

    // A "|" or "\" typed into a text survives a save and a restore, and moves no other text.
    for (int pc = 0; pc < 12; ++pc)
        stage->setCustomChordText (pc, {});
    // Joined as it stands, this text would read back as two fields and push every later text up by
    // one pitch class.
    stage->setCustomChordText (0, "3|7");
    stage->setCustomChordText (1, "0 4\\");
    stage->setCustomChordText (5, "x");
    const auto saved = stage->saveExtraState();
    // The restore goes into a second stage, so the texts can only have come from the saved string.
    auto other = makeStage ("plugin.chordwick.pernote");
    other->restoreExtraState (saved);
    EXPECT_EQ (other->getCustomChordText (0), "3|7");
    EXPECT_EQ (other->getCustomChordText (1), "0 4\\");
    EXPECT_EQ (other->getCustomChordText (5), "x");
    EXPECT_EQ (other->getCustomChordText (6), "");
    // Saving again gives the same string, so repeated saves do not pile up escapes.
    EXPECT_EQ (other->saveExtraState(), saved);

    // The texts reach the engine: a Custom chord on C plays them.
    other->setParameter ("pnchord0", 14.0f);
    other->setCustomChordText (0, "3, 10");
    // The text holds 3 and 10 but no 0, and the key itself still sounds. A comma separates numbers
    // just as a space does.
    EXPECT_EQ (notesOn (run (*other, 0, 96, { { 0, on (60) } })), (std::vector<int> { 60, 63, 70 }));

    // Stage types without texts on their card keep them all the same.
    EXPECT_EQ (makeStage ("plugin.chordwick.filter")->saveExtraState(), "|||||||||||");
}

// The chord card arranges its fields six across in two rows, 37 pixels apart and 24 down; the
// per-note card four across in three rows, 56 apart and 22 down. Field 11 of the latter is column
// 3, row 2: 3 + 3 x 56 = 171 and 3 + 2 x 22 = 47.
TEST (ChordwickStage, CustomChordEditorLaysOutTwelveFields)
{
    const struct
    {
        const char* type;
        int height;
        int field;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "plugin.chordwick.chord", 52, 0, { 3, 3, 35, 22 } },
        { "plugin.chordwick.chord", 52, 6, { 3, 27, 35, 22 } },
        { "plugin.chordwick.chord", 52, 11, { 188, 27, 35, 22 } },
        { "plugin.chordwick.pernote", 72, 0, { 3, 3, 54, 20 } },
        { "plugin.chordwick.pernote", 72, 4, { 3, 25, 54, 20 } },
        { "plugin.chordwick.pernote", 72, 11, { 171, 47, 54, 20 } },
    };
    for (auto& c : cases)
    {
        auto stage = makeStage (c.type);
        EXPECT_EQ (stage->getExtraContentHeight(), c.height);
        EXPECT_EQ (stage->getExtraContentWidth(), 0);
        auto editor = stage->createExtraContentComponent();
        ASSERT_NE (editor, nullptr);
        // Child bounds are worked out when the size changes, so they can be read only after this
        // call.
        editor->setSize (230, c.height);
        ASSERT_EQ (editor->getNumChildComponents(), 12);
        EXPECT_EQ (editor->getChildComponent (c.field)->getBounds(), c.bounds) << c.type << " " << c.field;
    }
    for (auto* plain : { "plugin.chordwick.filter", "plugin.chordwick.manual", "plugin.chordwick.scale",
                         "plugin.chordwick.transpose" })
    {
        auto stage = makeStage (plain);
        // Types without texts on the card give a null component and no height, so both answers
        // must agree.
        EXPECT_EQ (stage->createExtraContentComponent(), nullptr);
        EXPECT_EQ (stage->getExtraContentHeight(), 0);
    }

    // The fields show the stored texts, and an edit goes straight to the module.
    auto stage = makeStage ("plugin.chordwick.pernote");
    stage->setCustomChordText (2, "0 5 7");
    auto editor = stage->createExtraContentComponent();
    // The children are in pitch class order, so index 2 is D and index 4 is E.
    auto* d = dynamic_cast<juce::TextEditor*> (editor->getChildComponent (2));
    auto* e = dynamic_cast<juce::TextEditor*> (editor->getChildComponent (4));
    ASSERT_TRUE (d != nullptr && e != nullptr);
    EXPECT_EQ (d->getText(), "0 5 7");
    // An empty field shows its note name as a prompt, which is how the user tells the twelve
    // apart.
    EXPECT_EQ (e->getTextToShowWhenEmpty(), "E");
    // Passing false keeps the editor from sending its own change message. The callback is then
    // called by hand, so the edit takes effect before the next line reads it.
    e->setText ("0 4 7 11", false);
    e->onTextChange();
    EXPECT_EQ (stage->getCustomChordText (4), "0 4 7 11");
    d->setText ({}, false);
    d->onTextChange();
    // Emptying the D field clears the stored text as well, which leaves the E text alone after
    // four bars.
    EXPECT_EQ (stage->saveExtraState(), "||||0 4 7 11|||||||");

    // Typing after the module is gone changes nothing and does not fail.
    stage.reset();
    e->setText ("0 3", false);
    e->onTextChange();
}

namespace
{
using Patch = BrimvaleZuzaderAudioProcessor;

// Finds the processor inside a card, or null when the id is unknown, the module hosts no plugin,
// or it hosts a different one. The pointer does not own anything, so it is used only while the
// card is in the patch.
brvl_chordwick::ChordwickProcessor* cardProcessor (Patch& p, int card)
{
    if (auto* instance = p.findModule (card))
        if (auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            return dynamic_cast<brvl_chordwick::ChordwickProcessor*> (hosted->getHostedProcessor().get());
    return nullptr;
}

// Sets a parameter in its plain unit; setValueNotifyingHost expects 0 to 1, hence the conversion.
// The ASSERT leaves only this helper: the calling test goes on with the value unset, though
// already marked as failed.
void setPlain (juce::AudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = brimvale::plugins::kit::findPluginParameter (processor, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// All four ends must match, so a cable in the opposite direction does not count.
bool hasCable (const Patch& p, int from, const juce::String& fromPort, int to, const juce::String& toPort)
{
    for (auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

// Looks modules up by place, because a split creates modules whose ids the test cannot know
// beforehand. With two at one spot the first in id list order is returned, and null when the spot
// is empty.
const ModuleInstance* moduleAt (const Patch& p, int x, int y)
{
    for (int id : p.getModuleIds())
        if (auto* m = p.findModule (id); m->x == x && m->y == y)
            return m;
    return nullptr;
}
} // namespace

TEST (ChordwickStage, SplitLaysTheCardOutAsThreeStages)
{
    // Every mode is given the same settings, and the table says what may survive the split.
    // Discard is set to 2 each time but must reach the filter only in Scale mode, and the texts
    // only the per-note stage; elsewhere they come out as 0 and empty.
    const struct
    {
        int mode;
        const char* chordType;
        float discardAfter;
        bool texts;
    } cases[] = { { 0, "plugin.chordwick.manual", 0.0f, false },
                  { 1, "plugin.chordwick.scale", 2.0f, false },
                  { 2, "plugin.chordwick.pernote", 0.0f, true } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        Patch p;
        const int keys = p.addModule ("io.keyboardmidi", 0, 0);
        const int card = p.addModule ("plugin.chordwick", 100, 200);
        const int arp = p.addModule ("util.arp", 1000, 0);
        ASSERT_TRUE (keys > 0 && card > 0 && arp > 0);
        // One cable on each side of the card, so the split has both an incoming and an outgoing
        // connection to move.
        ASSERT_TRUE (p.addCable (keys, "midiOut", card, "midiIn"));
        ASSERT_TRUE (p.addCable (card, "midiOut", arp, "midiIn"));
        auto* chordwick = cardProcessor (p, card);
        ASSERT_NE (chordwick, nullptr);
        // Settings for all three modes are made at once, so values belonging to the modes not in
        // use are there to be wrongly carried over.
        setPlain (*chordwick, "mode", (float) c.mode);
        setPlain (*chordwick, "discard", 2.0f);
        setPlain (*chordwick, "root", 3.0f);
        setPlain (*chordwick, "pnchord5", 4.0f);
        setPlain (*chordwick, "semi2", -5.0f);
        setPlain (*chordwick, "globaltranspose", 4.0f);
        // Each pitch class gets its own text, from "0 1" to "0 12", so texts that end up shifted
        // by one are noticed.
        for (int pc = 0; pc < 12; ++pc)
            chordwick->setCustomChordText (pc, "0 " + juce::String (pc + 1));

        // The card is gone after this call, so `chordwick` must not be touched from here on.
        EXPECT_EQ (p.explodeToPatch (card), "Chordwick");
        EXPECT_EQ (p.findModule (card), nullptr);
        // The filter takes the card's place and the other two follow 290 units apart on the same
        // line: 100, 390, 680.
        auto* filter = moduleAt (p, 100, 200);
        auto* chord = moduleAt (p, 390, 200);
        auto* transpose = moduleAt (p, 680, 200);
        ASSERT_TRUE (filter != nullptr && chord != nullptr && transpose != nullptr);
        EXPECT_EQ (filter->info->id, "plugin.chordwick.filter");
        EXPECT_EQ (chord->info->id, c.chordType);
        EXPECT_EQ (transpose->info->id, "plugin.chordwick.transpose");

        EXPECT_EQ (filter->module->getKnobValue ("discard"), c.discardAfter);
        // Root is carried to the filter in every mode, unlike discard.
        EXPECT_EQ (filter->module->getKnobValue ("root"), 3.0f);
        EXPECT_EQ (transpose->module->getKnobValue ("globaltranspose"), 4.0f);
        // "semi2" exists only on the manual stage and "pnchord5" only on the per-note one, so each
        // is read only where it belongs.
        if (c.mode == 0)
            EXPECT_EQ (chord->module->getKnobValue ("semi2"), -5.0f);
        if (c.mode == 2)
            EXPECT_EQ (chord->module->getKnobValue ("pnchord5"), 4.0f);
        auto* stage = dynamic_cast<ChordwickStage*> (chord->module.get());
        ASSERT_NE (stage, nullptr);
        EXPECT_EQ (stage->getCustomChordText (11), c.texts ? "0 12" : "");

        // In order, and the card's cables now reach the ends of the chain.
        EXPECT_TRUE (hasCable (p, filter->id, "midiOut", chord->id, "midiIn"));
        EXPECT_TRUE (hasCable (p, chord->id, "midiOut", transpose->id, "midiIn"));
        EXPECT_TRUE (hasCable (p, keys, "midiOut", filter->id, "midiIn"));
        EXPECT_TRUE (hasCable (p, transpose->id, "midiOut", arp, "midiIn"));
        // Two cables within the chain and one at each end. A fifth would be a leftover of the
        // removed card.
        EXPECT_EQ (p.cables.size(), 4u);
    }
}

TEST (ChordwickStage, SplitThatCannotBuildItsChainChangesNothing)
{
    Patch p;
    const int keys = p.addModule ("io.keyboardmidi", 0, 0);
    const int card = p.addModule ("plugin.chordwick", 100, 200);
    ASSERT_TRUE (p.addCable (keys, "midiOut", card, "midiIn"));
    // Both lists are copies taken before the attempts, so they can be compared with the patch
    // afterwards.
    const auto modulesBefore = p.getModuleIds();
    const auto cablesBefore = p.cables;

    // Straight: an unknown chord stage leaves no filter or transpose behind.
    brvl_chordwick::ChordwickProcessor source;
    // Here it is the middle type that cannot be created. The split through the card further down
    // fails at the last one instead, when two stages may already have been built and have to be
    // removed again.
    const auto direct = brvl_chordwick::buildStageChain (p, source, { 0, 0 }, "plugin.chordwick.filter",
                                                         "plugin.chordwick.none", "plugin.chordwick.transpose");
    // An empty name is how a failed chain reports itself.
    EXPECT_TRUE (direct.name.isEmpty());
    EXPECT_EQ (p.getModuleIds(), modulesBefore);

    // Through the card's split: an empty name, and the card and its cable stay.
    const auto& importers = brimvale::plugins::getHostedImporterMap();
    ASSERT_EQ (importers.count ("chordwick"), 1u);
    // A copy, not a reference: registering under the same key changes the map's entry, and the
    // original loader and converter are needed to put it back.
    const auto kept = importers.at ("chordwick");
    EXPECT_TRUE (kept.presetLoader != nullptr);
    // The importer map is shared by the whole process, so this replacement would reach every later
    // test. Only EXPECT checks are possible before it is put back, since an ASSERT in between
    // would return and leave the failing converter in place.
    brimvale::plugins::registerHostedImporter (
        "chordwick", kept.presetLoader, [] (Patch& q, juce::AudioProcessor& s, juce::Point<int> o) {
            return brvl_chordwick::buildStageChain (q, s, o, "plugin.chordwick.filter", "plugin.chordwick.scale",
                                                    "plugin.chordwick.none");
        });
    EXPECT_EQ (p.explodeToPatch (card), "");
    brimvale::plugins::registerHostedImporter ("chordwick", kept.presetLoader, kept.patchConverter);
    EXPECT_EQ (p.getModuleIds(), modulesBefore);
    EXPECT_EQ (p.cables, cablesBefore);
    // The card must still hold its processor; a module id that survived with its contents gone
    // would not be enough.
    EXPECT_NE (cardProcessor (p, card), nullptr);
}

TEST (ChordwickStage, PresetImportLoadsOnlyChordwickProcessors)
{
    brimvale::test::TemporaryFolder temp;
    brvl_chordwick::ChordwickProcessor saved;
    saved.setCustomChordText (3, "0 2 9");
    const auto file = temp.folder.getChildFile ("pad.cwstate");
    // savePresetFile returns an error text, so empty means the file was written.
    ASSERT_TRUE (brvl_chordwick::savePresetFile (saved, file).isEmpty());

    brvl_chordwick::ChordwickProcessor loaded;
    EXPECT_TRUE (brvl_chordwick::importPreset (loaded, file));
    // The custom text shows that the state was really read and not merely accepted.
    EXPECT_EQ (loaded.getCustomChordText (3), "0 2 9");

    const auto junk = temp.folder.getChildFile ("junk.cwstate");
    ASSERT_TRUE (junk.replaceWithText ("not a preset"));
    brvl_chordwick::ChordwickProcessor untouched;
    // Unreadable content and a missing file are both reported by the return value.
    EXPECT_FALSE (brvl_chordwick::importPreset (untouched, junk));
    EXPECT_FALSE (brvl_chordwick::importPreset (untouched, temp.folder.getChildFile ("missing.cwstate")));

    // The file is valid this time and the processor is of another kind, so a refusal must come
    // from the processor's type. Where this plugin cannot be created the check is skipped.
    auto other = brimvale::plugins::createHostedProcessor ("kestrel", 48000.0);
    if (other != nullptr)
        EXPECT_FALSE (brvl_chordwick::importPreset (*other, file));
}

namespace
{
// One card entry as the stage lists give it: kind 0 continuous, 1 stepped,
// 2 choice.
struct Entry
{
    juce::String id, name;
    // Compared directly with the registered parameter's type, so these numbers have to follow that
    // enum's order.
    int kind;
    // For kinds 1 and 2 the range is 0 to the number of options less one; step is 1 for stepped
    // entries and 0 for choices and for freely moving values.
    float min, max, defaultValue, step;
    juce::String unit;
    bool log;
    // `row` is checked against the parameter's column, because a column of the module becomes a
    // row on the card.
    int row, span;
    // The id of the parameter this entry depends on; empty means it is shown regardless, and
    // whenValue is then not compared.
    juce::String when;
    int whenValue;
    bool modulatable;
    juce::StringArray options;
};

const juce::StringArray offOn { "Off", "On" };
const juce::StringArray notes { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
// The labels of the velocity steps. Knobs hold the position, not the velocity: 1 is "16" and 9 is
// "127".
const juce::StringArray velocities { "8", "16", "24", "32", "48", "64", "80", "96", "112", "127" };
const juce::StringArray rates { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T" };
// The position in this list is the parameter's value, so the order matters: 0 is major, 9 harmonic
// minor, 11 lydian dom.
const juce::StringArray scales { "major",           "minor",          "penta major",   "penta minor", "lydian",
                                 "mixolydian",      "dorian",         "phrygian",      "locrian",     "harmonic minor",
                                 "melodic minor",   "lydian dom.",    "phrygian dom.", "altered",     "whole tone",
                                 "blues",           "neapolitan maj.", "neapolitan min." };

// Builds a kind 0 entry. The initialiser goes by position, so the fields of Entry cannot be
// reordered without changing this helper and the two below.
Entry number (juce::String id, juce::String name, float min, float max, float def, float step, int row,
              juce::String unit = {}, bool log = false)
{
    return { id, name, 0, min, max, def, step, unit, log, row, 1, {}, 0, true, {} };
}
// Kind 2 with a step of 0; apart from these two values and the adjustable span it is built like
// stepped(). The maximum follows from the options, so two labels give 0 to 1.
Entry choice (juce::String id, juce::String name, juce::StringArray options, int def, int row, int span = 1)
{
    return { id, name, 2, 0.0f, (float) options.size() - 1, (float) def, 0.0f, {}, false, row, span, {}, 0, true, options };
}
Entry stepped (juce::String id, juce::String name, juce::StringArray options, int def, int row)
{
    return { id, name, 1, 0.0f, (float) options.size() - 1, (float) def, 1.0f, {}, false, row, 1, {}, 0, true, options };
}
// Takes the entry by value and returns the changed copy, so the same building block can be used
// with and without a condition.
Entry when (Entry e, juce::String id, int value)
{
    e.when = id;
    e.whenValue = value;
    return e;
}
Entry at (Entry e, int row, int span = 1)
{
    e.row = row;
    e.span = span;
    return e;
}

// The four entries each chord stage starts with. The mute choice has to remain the last, because
// chordList() moves it to another row through list.back().
void addHumanize (std::vector<Entry>& list)
{
    list.push_back (number ("humanizetime", "Hum Time", 0, 200, 0, 1, 0, "ms"));
    list.push_back (number ("humanizevel", "Hum Vel", 0, 100, 0, 1, 0));
    list.push_back (number ("addlength", "Add Length", 0, 20, 0, 0, 0, "s"));
    list.push_back (choice ("discardInput", "Mute Input", offOn, 0, 0));
}

// Nine entries: four for the rate on `row`, then five for the cloud on the row below.
// addAnimation() splits the list at index 4, so the rate entries must stay first and stay four. A
// is put before the rate ids and C before the cloud ids.
std::vector<Entry> animationEntries (const juce::String& A, const juce::String& C, bool spread, int row)
{
    return { choice (A + "sync", "Sync", offOn, 1, row),
             stepped (A + "rate", "Rate", rates, 3, row),
             number (A + "ratefree", "Rate ms", 10, 2000, 200, 0, row, "ms", true),
             choice (A + "uptovar", "Up To", offOn, 0, row),
             number (C + "density", "Density", 0, 7, 1, 1, row + 1),
             spread ? number ("cloudspread", "Spread", 0, 13, 3, 1, row + 1)
                    : number (C + "octave", "Octaves", 0, 3, 1, 1, row + 1),
             stepped (C + "velmin", "Vel Min", velocities, 1, row + 1),
             stepped (C + "velmax", "Vel Max", velocities, 4, row + 1),
             number (C + "decay", "Decay", 20, 2000, 200, 0, row + 1, "ms", true) };
}

// Three rows of three: the low band, the high band, then velocity and decay, which both bands
// share.
std::vector<Entry> clusterEntries (const juce::String& K, int row)
{
    return { number (K + "lownotes", "Low Notes", 1, 12, 3, 1, row),
             number (K + "lowostrt", "Low Oct", 0, 9, 1, 1, row),
             number (K + "lowoend", "Low To", 0, 9, 3, 1, row),
             number (K + "highnotes", "High Notes", 1, 12, 3, 1, row + 1),
             number (K + "highostrt", "High Oct", 0, 9, 4, 1, row + 1),
             number (K + "highoend", "High To", 0, 9, 6, 1, row + 1),
             stepped (K + "velmin", "Vel Min", velocities, 1, row + 2),
             stepped (K + "velmax", "Vel Max", velocities, 6, row + 2),
             number (K + "decay", "Decay", 20, 5000, 2000, 0, row + 2, "ms", true) };
}

std::vector<Entry> wanderEntries (int row)
{
    return { number ("wanderprob", "Wander %", 0, 9, 4, 1, row), number ("wandermax", "Wander Max", 0, 6, 2, 1, row) };
}

// Adds the animation part of a single stage. V, W and U are the values of the mode parameter M at
// which the cloud, wander and cluster knobs show; -1 for W or U means the stage has no such
// animation, and its rows are left out.
void addAnimation (std::vector<Entry>& list, const juce::String& M, const juce::StringArray& modes,
                   const juce::String& A, const juce::String& C, int V, int W, int U, const juce::String& K)
{
    auto mode = choice (M, "Animate", modes, 0, 10, 2);
    mode.modulatable = false;
    list.push_back (mode);
    list.push_back (choice ("cloudmuteinput", "Cloud Mute", offOn, 0, 10));
    const auto group = animationEntries (A, C, C == "cloud", 11);
    // The four rate entries apply to any animation and carry no condition. The five cloud entries
    // show only at V.
    for (size_t i = 0; i < group.size(); ++i)
        list.push_back (i < 4 ? group[i] : when (group[i], M, V));
    // The rows are fixed, so a stage without wander keeps an empty row 13 and its clusters still
    // begin at 14.
    if (W >= 0)
        for (auto& e : wanderEntries (13))
            list.push_back (when (e, M, W));
    if (U >= 0)
        for (auto& e : clusterEntries (K, 14))
            list.push_back (when (e, M, U));
}

// Ids count from 0 and names from 1: n = 0 gives "enabled0" with the name "Row 1".
std::vector<Entry> manualRow (int n, int row)
{
    const juce::String i (n), shown (n + 1);
    return { choice ("enabled" + i, "Row " + shown, offOn, 0, row),
             number ("semi" + i, "Semi " + shown, -12, 12, 0, 1, row, "st"),
             number ("oct" + i, "Oct " + shown, -7, 7, 0, 1, row) };
}

std::vector<Entry> scaleEntries (int row)
{
    return { stepped ("root", "Root", notes, 0, row),
             choice ("scale", "Scale", scales, 0, row, 2),
             number ("count", "Count", 0, 7, 3, 1, row),
             stepped ("harmonicmode", "Stack", { "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" }, 1, row + 1),
             stepped ("harmonicmode2", "Stack 2", { "None", "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" }, 0, row + 1),
             choice ("invmode", "Inversion", { "Off", "Pick", "Closest", "Drop 2", "Cycle Up", "Cycle Down", "Random" }, 0,
                     row + 1, 2),
             number ("invpicker", "Inv Pick", 0, 7, 0, 1, row + 1),
             choice ("randomskip", "Skip", offOn, 0, row + 2),
             choice ("lockbass", "Lock Bass", offOn, 0, row + 2),
             number ("scaletranspose", "Scale Tr", -12, 12, 0, 1, row + 2, "steps"),
             choice ("scaletransposeroot", "Tr Root", offOn, 0, row + 2) };
}

// The knob is named after its note alone, so pitch class 6 appears as "F#". The fifteen choices
// end with "Custom" at 14.
Entry chordType (int pc, int row)
{
    return stepped ("pnchord" + juce::String (pc), notes[pc],
                    { "None", "Maj", "Maj7", "Maj9", "Min", "Min7", "Min9", "6/9", "Dom7", "Sus2", "Sus4", "Power", "Aug",
                      "Dim", "Custom" },
                    0, row);
}

// The lists differ in length, so one animation has different values by stage: Cloud is 2 for
// manual and per note but 4 for scale, and Cluster is 5 for scale but 3 for per note.
const juce::StringArray manualModes { "Off", "ReVoice", "Cloud" };
const juce::StringArray scaleModes { "Off", "ReVoice", "Wander", "Drift", "Cloud", "Cluster" };
const juce::StringArray perNoteModes { "Off", "ReVoice", "Cloud", "Cluster" };

// The chord type holds the knobs of all three modes: 1 mode + 4 humanize + 21 manual + 11 scale +
// 12 chords + 3 animation choices + 1 cloud mute + 27 rate and cloud + 2 wander + 18 cluster =
// 100, the count the registry test expects. The comparison goes by position, so the order of these
// steps matters.
std::vector<Entry> chordList()
{
    std::vector<Entry> list;
    auto mode = choice ("mode", "Mode", { "Manual", "Scale", "Per Note" }, 0, 0, 2);
    mode.modulatable = false;
    list.push_back (mode);
    addHumanize (list);
    // The last entry added is the mute choice; row 0 also has to hold the mode here, so it moves
    // down to row 1.
    list.back().row = 1;
    for (int n = 0; n < 7; ++n)
        for (auto& e : manualRow (n, n + 2))
            list.push_back (when (e, "mode", 0));
    for (auto& e : scaleEntries (10))
        list.push_back (when (e, "mode", 1));
    // Four pitch classes a row: 0 to 3 on row 13, 4 to 7 on 14 and 8 to 11 on 15.
    for (int pc = 0; pc < 12; ++pc)
        list.push_back (when (chordType (pc, 13 + pc / 4), "mode", 2));
    // The three Animate choices share row 20. Their conditions exclude each other, so only one is
    // visible at a time.
    list.push_back (when (choice ("manimmode", "Animate", manualModes, 0, 20, 2), "mode", 0));
    list.push_back (when (choice ("animmode", "Animate", scaleModes, 0, 20, 2), "mode", 1));
    list.push_back (when (choice ("pnanimmode", "Animate", perNoteModes, 0, 20, 2), "mode", 2));
    list.push_back (choice ("cloudmuteinput", "Cloud Mute", offOn, 0, 20));
    const std::tuple<const char*, const char*, int> passes[] = { { "manim", "mcloud", 0 }, { "anim", "cloud", 1 },
                                                                 { "pnanim", "pncloud", 2 } };
    // All three sets are placed on rows 21 and 22, again with one shown at a time. Only the Scale
    // pass, x = 1, gets the spread knob.
    for (auto [A, C, x] : passes)
        for (auto& e : animationEntries (A, C, x == 1, 21))
            list.push_back (when (e, "mode", x));
    for (auto& e : wanderEntries (23))
        list.push_back (when (e, "mode", 1));
    for (auto [K, x] : { std::pair { "clust", 1 }, { "pnclust", 2 } })
        for (auto& e : clusterEntries (K, 24))
            list.push_back (when (e, "mode", x));
    return list;
}
} // namespace

TEST (ChordwickStage, EveryCardEntryOfTheSixTypesIsItsRowOfTheTables)
{
    // The filter and transpose lists are short enough to be written out; the others are put
    // together from the blocks above.
    std::vector<Entry> filter { stepped ("root", "Root", notes, 0, 0), choice ("scale", "Scale", scales, 0, 0, 2),
                                choice ("discard", "Outside", { "Allow", "Discard", "Nearest" }, 0, 1, 2) };
    std::vector<Entry> transpose { number ("globaltranspose", "Transpose", -12, 12, 0, 1, 0, "st") };
    std::vector<Entry> manual, scale, perNote;
    addHumanize (manual);
    for (int n = 0; n < 7; ++n)
        for (auto& e : manualRow (n, n + 1))
            manual.push_back (e);
    // The cloud shows at value 2; a manual stage has neither wander nor cluster.
    addAnimation (manual, "manimmode", manualModes, "manim", "mcloud", 2, -1, -1, {});
    addHumanize (scale);
    for (auto& e : scaleEntries (1))
        scale.push_back (e);
    // Cloud at 4, wander at 2 and cluster at 5, the positions in scaleModes.
    addAnimation (scale, "animmode", scaleModes, "anim", "cloud", 4, 2, 5, "clust");
    addHumanize (perNote);
    for (int pc = 0; pc < 12; ++pc)
        perNote.push_back (chordType (pc, pc / 4 + 1));
    addAnimation (perNote, "pnanimmode", perNoteModes, "pnanim", "pncloud", 2, -1, 3, "pnclust");

    const std::pair<const char*, std::vector<Entry>> types[] = {
        { "plugin.chordwick.filter", filter },   { "plugin.chordwick.transpose", transpose },
        { "plugin.chordwick.manual", manual },   { "plugin.chordwick.scale", scale },
        { "plugin.chordwick.pernote", perNote }, { "plugin.chordwick.chord", chordList() },
    };
    for (auto& [type, expected] : types)
    {
        SCOPED_TRACE (type);
        auto* info = typeInfo (type);
        ASSERT_NE (info, nullptr);
        // Equal lengths are needed before the loop below uses one index for both lists.
        ASSERT_EQ (info->params.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& want = expected[i];
            const auto& got = info->params[i];
            SCOPED_TRACE (want.id);
            // Entries are matched by position and not looked up by id, so a knob that moved within
            // the list fails here as well.
            EXPECT_EQ (got.id, want.id);
            EXPECT_EQ (got.name, want.name);
            EXPECT_EQ (got.type, want.kind);
            EXPECT_EQ (got.min, want.min);
            EXPECT_EQ (got.max, want.max);
            EXPECT_EQ (got.defaultValue, want.defaultValue);
            EXPECT_EQ (got.interval, want.step);
            EXPECT_EQ (got.unit, want.unit);
            EXPECT_EQ (got.logarithmic, want.log);
            EXPECT_EQ (got.column, want.row);
            EXPECT_EQ (got.rowSpan, want.span);
            EXPECT_EQ (got.visibleIfParam, want.when);
            if (want.when.isNotEmpty())
                EXPECT_EQ (got.visibleIfValue, (float) want.whenValue);
            EXPECT_EQ (got.modulatable, want.modulatable);
            EXPECT_EQ (got.options, want.options);
            // These hold for every entry of all six types: none hidden, none with a second
            // condition, none with its own text conversion.
            EXPECT_FALSE (got.hidden);
            EXPECT_TRUE (got.visibleIfParam2.isEmpty());
            EXPECT_FALSE ((bool) got.valueToText);
            EXPECT_FALSE ((bool) got.textToValue);
        }
    }
}

// The cloud, wander and cluster knobs draw their notes from the processor's
// generator, seeded anew for every instance, so their tests judge what a long
// held C4 brings out against the bounds the notes are drawn within.
namespace
{
using Knobs = std::vector<std::pair<juce::String, float>>;

// The key goes down in the second block and is not released, so the animation runs until the end
// of the run.
constexpr juce::int64 heldFrom = 40;
constexpr juce::int64 firstStepAfter = 200; // the key and its chord have left by then

struct Drawn
{
    juce::int64 at;
    int note, velocity;
    juce::int64 length; // -1 while it still sounds at the end of the run
};

// Every note that starts after the key's own chord, with its length.
std::vector<Drawn> drawnNotes (const char* type, const Knobs& knobs, int samples)
{
    auto stage = makeStage (type);
    if (stage == nullptr)
    {
        ADD_FAILURE() << type;
        return {};
    }
    // The knobs are set in list order, so of two entries with one id the later one holds.
    for (auto& [id, value] : knobs)
        stage->setParameter (id, value);
    // A seed of its own: the processor seeds itself at random, and a long
    // walk that misses an end now and then must not fail one run in many.
    if (auto* processor = stage->getProcessor())
        processor->random.setSeed (1);
    const auto out = run (*stage, 0, samples, { { heldFrom, on (60, 0.8f) } });

    std::vector<Drawn> drawn;
    for (size_t i = 0; i < out.size(); ++i)
    {
        auto& o = out[i];
        if (! o.e.on)
            continue;
        if (o.at < heldFrom + firstStepAfter)
            continue;
        juce::int64 length = -1;
        // Looks only at the next event of the same pitch. If that is a note-off it gives the
        // length; if the pitch is struck again first, the end can no longer be assigned to this
        // note and the length stays -1.
        for (size_t j = i + 1; j < out.size(); ++j)
            if (out[j].e.note == o.e.note)
            {
                if (! out[j].e.on)
                    length = out[j].at - o.at;
                break;
            }
        // Brings the velocity back to its step: 64 / 127 becomes 64. Rounding is needed because
        // the float product may land just below the whole number.
        drawn.push_back ({ o.at, o.e.note, (int) std::lround (o.e.velocity * 127.0f), length });
    }
    return drawn;
}

// A stage and the knobs that make it step one animation kind at a free rate.
struct Animated
{
    const char* type;
    Knobs knobs;
    juce::String prefix; // of the kind's own knobs: "cloud", "mcloud", "pncloud", "clust", "pnclust"
};

// `mode` picks the matching prefixes and cloud value from three parallel tables, so it has to fit
// the type: 0 manual, 1 scale, 2 per note. Sync is switched off so that `ms` sets the step length.
// Only the chord type has a mode knob to set as well.
Animated cloudOf (const char* type, int mode, float ms)
{
    const bool chord = juce::String (type).endsWith ("chord");
    const char* anim[] = { "manim", "anim", "pnanim" };
    const char* cloud[] = { "mcloud", "cloud", "pncloud" };
    const float kind[] = { 2.0f, 4.0f, 2.0f };
    Knobs knobs { { juce::String (anim[mode]) + "mode", kind[mode] },
                  { juce::String (anim[mode]) + "sync", 0.0f },
                  { juce::String (anim[mode]) + "ratefree", ms } };
    if (chord)
        knobs.insert (knobs.begin(), { "mode", (float) mode });
    if (mode == 1)
        knobs.push_back ({ "count", 3.0f }); // C4's chord is E4, G4, B4
    return { type, knobs, cloud[mode] };
}

// For the scale stage and the chord stage in Scale mode. `kind` is the position in scaleModes, and
// `prefix` is empty for wander, whose knobs have no common prefix.
Animated scaleKind (const char* type, float kind, float ms, const char* prefix)
{
    Knobs knobs { { "animmode", kind }, { "animsync", 0.0f }, { "animratefree", ms }, { "count", 3.0f } };
    if (juce::String (type).endsWith ("chord"))
        knobs.insert (knobs.begin(), { "mode", 1.0f });
    return { type, knobs, prefix };
}

// Appends b after a. As knobs are set in order, a value in b overrides the same id in a.
Knobs operator+ (Knobs a, const Knobs& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Meant for notes from 0 up, since % gives negative remainders below that.
bool inCMajor (int note) { return std::set<int> { 0, 2, 4, 5, 7, 9, 11 }.count (note % 12) > 0; }

// C major, `degrees` scale steps away from `note`.
int cMajorStep (int note, int degrees)
{
    // Each pass moves to the next scale note, skipping the ones between: 60 with 4 degrees goes
    // through 62, 64 and 65 to 67. With 0 degrees neither loop runs and the note comes back as it
    // is.
    for (; degrees > 0; --degrees)
        while (! inCMajor (++note)) {}
    for (; degrees < 0; ++degrees)
        while (! inCMajor (--note)) {}
    return note;
}

// Notes of one step start at the same sample, so counting by start time gives the number of notes
// in each step.
std::map<juce::int64, int> perStep (const std::vector<Drawn>& drawn)
{
    std::map<juce::int64, int> steps;
    for (auto& d : drawn)
        ++steps[d.at];
    return steps;
}

// The clouds of every stage that has one: the scale stage's, the manual's,
// the per-note's, and the chord stage's in each of its modes.
std::vector<Animated> everyCloud (float ms)
{
    return { cloudOf ("plugin.chordwick.scale", 1, ms),  cloudOf ("plugin.chordwick.manual", 0, ms),
             cloudOf ("plugin.chordwick.pernote", 2, ms), cloudOf ("plugin.chordwick.chord", 0, ms),
             cloudOf ("plugin.chordwick.chord", 1, ms),  cloudOf ("plugin.chordwick.chord", 2, ms) };
}

std::vector<Animated> everyCluster (float ms)
{
    return { scaleKind ("plugin.chordwick.scale", 5.0f, ms, "clust"),
             scaleKind ("plugin.chordwick.chord", 5.0f, ms, "clust") };
}
} // namespace

TEST (ChordwickStageDraws, CloudDensityStartsThatManyNotesAtEveryStep)
{
    // 10 ms steps at 48 kHz: one step every 480 samples, density + 1 notes each;
    // 20 ms notes keep the cloud far below its 96 notes.
    for (auto& a : everyCloud (10.0f))
        for (float density : { 0.0f, 3.0f, 7.0f })
        {
            SCOPED_TRACE (juce::String (a.type) + " " + a.prefix + " " + juce::String (density));
            const auto steps = perStep (
                drawnNotes (a.type, a.knobs + Knobs { { a.prefix + "density", density }, { a.prefix + "decay", 20.0f } },
                            480 * 100));
            // The run covers 100 steps. The bounds allow for the opening part that is skipped and
            // for where the first step falls.
            EXPECT_GE (steps.size(), 95u);
            EXPECT_LE (steps.size(), 101u);
            // The count must be exact at every step, and density 0 still means one note.
            for (auto& [at, count] : steps)
                if (count != (int) density + 1)
                    ADD_FAILURE() << count << " notes at " << at;
        }
}

TEST (ChordwickStageDraws, CloudSpreadReachesAsManyScaleDegreesAroundTheKey)
{
    // A cloud note of the scale stage lies within spread + 1 degrees of the key,
    // each of those 2 x (spread + 1) + 1 degrees drawn alike.
    for (auto* type : { "plugin.chordwick.scale", "plugin.chordwick.chord" })
        for (int spread : { 0, 3, 13 })
        {
            SCOPED_TRACE (juce::String (type) + " " + juce::String (spread));
            const auto a = cloudOf (type, 1, 10.0f);
            const auto drawn = drawnNotes (
                type, a.knobs + Knobs { { "cloudspread", (float) spread }, { "clouddensity", 7.0f }, { "clouddecay", 20.0f } },
                480 * 100);
            // 100 steps of 8 notes make about 800 draws, enough for even the widest range to be
            // filled.
            ASSERT_GT (drawn.size(), 700u);
            std::set<int> notes;
            for (auto& d : drawn)
                notes.insert (d.note);
            // Spread 0 gives 59, 60 and 62. Spread 13 reaches 14 degrees, two octaves, each way:
            // 29 notes from 36 to 84. Comparing whole sets catches notes outside the range and
            // notes that are never drawn.
            std::set<int> expected;
            for (int degree = -(spread + 1); degree <= spread + 1; ++degree)
                expected.insert (cMajorStep (60, degree));
            EXPECT_EQ (notes, expected); // 800 draws of at most 29 degrees leave none out
        }
}

TEST (ChordwickStageDraws, CloudAndClusterVelocitiesSpanTheirTwoSteps)
{
    // Steps 8, 16, 24, 32, 48, 64, 80, 96, 112, 127; a low step above the high
    // one plays at the low step alone.
    const struct
    {
        // `low` and `high` are knob positions, `least` and `most` the velocities they stand for.
        // Positions 2 and 7 are 24 and 96; with 9 and 4 the low step is the higher one, so 127 is
        // the only velocity.
        int low, high, least, most;
    } cases[] = { { 0, 0, 8, 8 }, { 9, 9, 127, 127 }, { 0, 9, 8, 127 }, { 2, 7, 24, 96 }, { 9, 4, 127, 127 }, { 5, 5, 64, 64 } };

    auto all = everyCloud (10.0f);
    for (auto& c : everyCluster (10.0f))
        all.push_back (c);
    for (auto& a : all)
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (a.type) + " " + a.prefix + " " + juce::String (c.low) + ".." + juce::String (c.high));
            const auto drawn = drawnNotes (a.type,
                                           a.knobs + Knobs { { a.prefix + "velmin", (float) c.low },
                                                             { a.prefix + "velmax", (float) c.high },
                                                             { a.prefix + (a.prefix.contains ("clust") ? "lownotes" : "density"), 7.0f },
                                                             { a.prefix + "decay", 20.0f } },
                                           480 * 100);
            ASSERT_GT (drawn.size(), 400u);
            // Both start outside the velocity range, so the first note replaces them.
            int least = 128, most = 0;
            for (auto& d : drawn)
                least = std::min (least, d.velocity), most = std::max (most, d.velocity);
            // Hundreds of draws over at most 120 values: both ends come within 8.
            EXPECT_GE (least, c.least);
            EXPECT_LE (least, c.least + 8);
            EXPECT_LE (most, c.most);
            EXPECT_GE (most, c.most - 8);
        }
}

TEST (ChordwickStageDraws, CloudAndClusterNotesLastTheirDecay)
{
    // A cloud note lasts D + r - j / 2 samples, j = D / 4 and r below j; a
    // cluster note the same with j = D / 8. Steps 1.2 s apart let every note
    // end on its own before the next one starts. The notes end at the head of
    // a 32-sample block.
    auto all = everyCloud (1200.0f);
    for (auto& c : everyCluster (1200.0f))
        all.push_back (c);
    for (auto& a : all)
        for (float ms : { 20.0f, 1000.0f })
        {
            SCOPED_TRACE (juce::String (a.type) + " " + a.prefix + " " + juce::String (ms));
            const bool cluster = a.prefix.contains ("clust");
            // The decay in samples: 20 ms is 960 and 1000 ms is 48,000.
            const double D = ms * 48.0;
            // Half of j on either side. At 1000 ms a cloud note lasts at most 48,000 + 6,000 =
            // 54,000 samples, which is still below the 57,600 between two steps. A longer decay in
            // this test would need a longer step.
            const double half = cluster ? D / 16.0 : D / 8.0;
            const auto drawn = drawnNotes (a.type, a.knobs + Knobs { { a.prefix + "decay", ms }, { a.prefix + (cluster ? "lownotes" : "density"), 3.0f } },
                                           48000 * 60);
            int measured = 0; // at least the last note of each pitch in each of the 49 steps
            for (auto& n : drawn)
            {
                if (n.length < 0) // a twin started with it, or it still sounds
                    continue;
                ++measured;
                // The extra 32 samples on both sides allow for ends being moved to a block
                // boundary.
                EXPECT_GE ((double) n.length, D - half - 32.0) << n.at;
                EXPECT_LE ((double) n.length, D + half + 32.0) << n.at;
            }
            // Without this, a run in which no note got a length would pass with nothing checked.
            EXPECT_GE (measured, 45);
        }
}

TEST (ChordwickStageDraws, WanderProbabilityIsHowOftenAChordNoteMoves)
{
    // Each step, each of the three chord notes is picked with 10 x prob + 10
    // percent, and a picked note moves one degree down or up with one third
    // each (a move past its bound leaves it where it is). With the bound at 7
    // degrees, less than 1/15 of the moves are lost there.
    const int steps = 1000;
    const struct
    {
        // The expected rate is the chance of a pick times two thirds: 10 percent gives 0.067, 50
        // percent 0.33 and 100 percent 0.67. Each range is set around that value.
        int prob;
        double least, most; // moves per chord note and step
    } cases[] = { { 0, 0.03, 0.10 }, { 4, 0.26, 0.39 }, { 9, 0.55, 0.72 } };
    for (auto* type : { "plugin.chordwick.scale", "plugin.chordwick.chord" })
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (type) + " " + juce::String (c.prob));
            const auto a = scaleKind (type, 2.0f, 10.0f, "");
            const auto drawn = drawnNotes (
                type, a.knobs + Knobs { { "wanderprob", (float) c.prob }, { "wandermax", 6.0f } }, 480 * steps);
            // A chord note that moves is heard as a new note-on, so the note-ons are the moves,
            // shared out over three chord notes and all steps.
            const double rate = (double) drawn.size() / (3.0 * steps);
            EXPECT_GE (rate, c.least);
            EXPECT_LE (rate, c.most);
        }
}

TEST (ChordwickStageDraws, WanderMaxBoundsHowFarTheChordNotesGo)
{
    // The chord of C4 is E4, G4, B4; each wanders up to wandermax + 1 degrees.
    for (auto* type : { "plugin.chordwick.scale", "plugin.chordwick.chord" })
        for (int most : { 0, 2, 6 })
        {
            SCOPED_TRACE (juce::String (type) + " " + juce::String (most));
            const auto a = scaleKind (type, 2.0f, 10.0f, "");
            const auto drawn = drawnNotes (
                type, a.knobs + Knobs { { "wanderprob", 9.0f }, { "wandermax", (float) most } }, 480 * 2000);
            ASSERT_GT (drawn.size(), 1000u);
            // Only the outermost notes are compared. With equal reach for all three, the lowest
            // can come only from E4 and the highest only from B4.
            int low = 128, high = 0;
            for (auto& d : drawn)
                low = std::min (low, d.note), high = std::max (high, d.note);
            // 2000 steps of a walk over 15 degrees at most reach both ends.
            EXPECT_EQ (low, cMajorStep (64, -(most + 1)));
            EXPECT_EQ (high, cMajorStep (71, most + 1));
        }
}

TEST (ChordwickStageDraws, ClusterNotesFillTheirOctaveBands)
{
    // Every step plays the knob's count of distinct scale notes from each band,
    // octave a to b covering 12 x min .. 12 x max + 11.
    const struct
    {
        // The rows include ends given in reverse (3 to 1), which must act like 1 to 3, and counts
        // larger than the band: one octave has seven C major notes, so asking for 12 gives 7.
        int lowNotes, lowStart, lowEnd, highNotes, highStart, highEnd;
    } cases[] = {
        { 3, 1, 3, 3, 4, 6 },  { 1, 0, 0, 12, 9, 9 }, { 12, 0, 0, 1, 9, 9 },  { 7, 3, 1, 5, 6, 4 },
        { 4, 2, 3, 6, 5, 8 },  { 12, 0, 2, 12, 7, 9 }, { 2, 1, 1, 9, 8, 4 },
    };
    for (auto& a : everyCluster (10.0f))
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (a.type) + " " + juce::String (c.lowNotes) + " " + juce::String (c.lowStart) + ".."
                          + juce::String (c.lowEnd) + " " + juce::String (c.highNotes) + " " + juce::String (c.highStart)
                          + ".." + juce::String (c.highEnd));
            // Builds the candidates independently of the stage: the scale notes from the lower
            // octave's C to the upper octave's B, whichever end comes first. Octaves 4 to 6 cover
            // 48 to 83.
            auto band = [] (int x, int y) {
                std::set<int> notes;
                for (int n = 12 * std::min (x, y); n <= std::min (127, 12 * std::max (x, y) + 11); ++n)
                    if (inCMajor (n))
                        notes.insert (n);
                return notes;
            };
            const auto low = band (c.lowStart, c.lowEnd), high = band (c.highStart, c.highEnd);
            const auto drawn = drawnNotes (a.type,
                                           a.knobs + Knobs { { "clustlownotes", (float) c.lowNotes },
                                                             { "clustlowostrt", (float) c.lowStart },
                                                             { "clustlowoend", (float) c.lowEnd },
                                                             { "clusthighnotes", (float) c.highNotes },
                                                             { "clusthighostrt", (float) c.highStart },
                                                             { "clusthighoend", (float) c.highEnd },
                                                             { "clustdecay", 20.0f } },
                                           480 * 300);
            // For each start time, the distinct notes of the low and of the high band.
            std::map<juce::int64, std::pair<std::set<int>, std::set<int>>> steps;
            std::set<int> seen;
            for (auto& d : drawn)
            {
                ASSERT_TRUE (low.count (d.note) + high.count (d.note) > 0) << d.note << " at " << d.at;
                // A note is assigned to the low band whenever it fits there. That is clear only
                // because the two bands do not overlap in any row of the table, which a new row
                // has to keep.
                auto& [l, h] = steps[d.at];
                (low.count (d.note) > 0 ? l : h).insert (d.note);
                seen.insert (d.note);
            }
            EXPECT_GE (steps.size(), 295u);
            for (auto& [at, step] : steps)
            {
                // A pitch played twice in one step would count once in the set, so the size also
                // proves that the notes are distinct.
                EXPECT_EQ (step.first.size(), (size_t) std::min<int> (c.lowNotes, (int) low.size())) << at;
                EXPECT_EQ (step.second.size(), (size_t) std::min<int> (c.highNotes, (int) high.size())) << at;
            }
            // Over 300 steps every candidate of a band is drawn at least once.
            auto both = low;
            both.insert (high.begin(), high.end());
            EXPECT_EQ (seen, both);
        }
}
