// Wavelorn's note layers as the user edits them: hostile layer values from a
// state or preset, Note Lock with its edit kept or dropped, a different
// patch for the locked notes (undone by Cancel, ignored when it comes late),
// the back/forward steps, and the note map published while the host copies
// the state on another thread.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/editor/WavelornEditor.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PresetFormat.h"

#include <array>
#include <thread>

using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;

namespace
{
int row (const char* id) { return findPatchParameterIndex (id); }

float valueOf (WavelornProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

std::bitset<128> notes (std::initializer_list<int> list)
{
    std::bitset<128> b;
    for (const int n : list)
        b.set ((size_t) n);
    return b;
}

juce::ValueTree layerTree (const juce::String& number, const juce::String& notesText, const juce::String& values)
{
    juce::ValueTree tree ("NoteLayers"), layer ("Layer");
    layer.setProperty ("number", number, nullptr);
    layer.setProperty ("notes", notesText, nullptr);
    layer.setProperty ("values", values, nullptr);
    tree.appendChild (layer, nullptr);
    return tree;
}
} // namespace

TEST (WavelornNoteLayers, ValuesFromAStateOrPresetAreReadAsNumbersFiniteAndInRange)
{
    const auto& defs = getPatchParameterDefs();
    const float cutoffMax = (float) defs[(size_t) row ("Cutoff")].maxValue;
    const float shapeMax = (float) defs[(size_t) row ("Osc1Shape")].maxValue;

    struct Case
    {
        const char* values;
        std::map<int, float> expected;
    };
    for (const auto& c : std::vector<Case> {
             { "Cutoff:nan;Osc1Shape:1e999;Cutoff2:300",
               { { row ("Osc1Shape"), shapeMax }, { row ("Cutoff2"), (float) defs[(size_t) row ("Cutoff2")].maxValue } } },
             // Read as floating-point numbers: only saving writes integers.
             { "Cutoff:63.5;Osc1Shape:62.25", { { row ("Cutoff"), 63.5f }, { row ("Osc1Shape"), 62.25f } } },
             { "Cutoff:-inf;Cutoff:-5", { { row ("Cutoff"), 0.0f } } },
             { "ArpMode:3;Cutoff:1e308", { { row ("Cutoff"), cutoffMax } } }, // a global row is never a layer's
         })
    {
        const auto read = NoteLayerManager::readLayersFromTree (layerTree ("1", "60", c.values));
        ASSERT_EQ (read.size(), 1u) << c.values;
        EXPECT_EQ (read[0].values, c.expected) << c.values;
    }

    // Notes: "x" reads as 0 (a number text of nothing), out-of-range notes go.
    const auto read = NoteLayerManager::readLayersFromTree (layerTree ("1e999", "60  62 x 200 -5", "Cutoff:10"));
    ASSERT_EQ (read.size(), 1u);
    EXPECT_EQ (read[0].notes, notes ({ 0, 60, 62 }));
    // A sign before the digits counts, and a number past the notes stays past
    // them however many digits it has (it never wraps round into 0..127).
    EXPECT_EQ (NoteLayerManager::readLayersFromTree (layerTree ("1", "+61 4294967356 -0", "Cutoff:10"))[0].notes,
               notes ({ 0, 61 }));
    // However long the lists and however many the layers, each is read to its end.
    {
        const auto longNotes = juce::String::repeatedString ("59 ", 5000) + "100";
        const auto longValues = juce::String::repeatedString ("Cutoff:1;", 5000) + "Cutoff2:7";
        auto many = layerTree ("1", longNotes, longValues);
        for (int i = 0; i < 5000; ++i)
            many.appendChild (juce::ValueTree ("Layer"), nullptr);
        juce::ValueTree last ("Layer");
        last.setProperty ("notes", "70", nullptr);
        last.setProperty ("values", "Cutoff:3", nullptr);
        many.appendChild (last, nullptr);
        const auto all = NoteLayerManager::readLayersFromTree (many);
        ASSERT_EQ (all.size(), 5002u);
        EXPECT_EQ (all.front().notes, notes ({ 59, 100 }));
        EXPECT_EQ (all.front().values,
                   (std::map<int, float> { { row ("Cutoff"), 1.0f }, { row ("Cutoff2"), 7.0f } }));
        EXPECT_EQ (all.back().notes, notes ({ 70 }));
    }
    EXPECT_EQ (read[0].number, 1) << "a text number reads as an int, by its leading digits";
    for (const auto& [text, number] : { std::pair { "12x", 12 }, std::pair { " 7", 7 }, std::pair { "-3", 0 },
                                        std::pair { "99999999999", 0 }, std::pair { "x", 0 } })
        EXPECT_EQ (NoteLayerManager::readLayersFromTree (layerTree (text, "60", "Cutoff:10"))[0].number, number)
            << text << " (0 is renumbered later)";

    // The preset form: every value converted to a number (a text too), not
    // a number at all skipped, the rest clamped; each note taken as an int.
    juce::var preset;
    ASSERT_TRUE (parseJsonBounded (R"([{"number": 1e999, "notes": [60, 1e999, -1, 61.5, -0.5, "62"],
        "values": {"Cutoff": "64", "Cutoff2": 1e999, "Osc1Shape": 40.5, "Filter1Resonance": -7,
                   "Filter2Resonance": "x"}}])", preset));
    const auto fromVar = NoteLayerManager::readLayersFromVar (preset);
    ASSERT_EQ (fromVar.size(), 1u);
    EXPECT_EQ (fromVar[0].number, 0);
    EXPECT_EQ (fromVar[0].notes, notes ({ 0, 60, 61, 62 }));
    EXPECT_EQ (fromVar[0].values, (std::map<int, float> { { row ("Cutoff"), 64.0f },
                                                          { row ("Cutoff2"), (float) defs[(size_t) row ("Cutoff2")].maxValue },
                                                          { row ("Osc1Shape"), 40.5f },
                                                          { row ("Filter1Resonance"), 0.0f },
                                                          { row ("Filter2Resonance"), 0.0f } }));
}

TEST (WavelornNoteLock, AnEditIsKeptAsALayerOrDroppedWithTheBaseBack)
{
    WavelornProcessor p;
    auto& m = p.noteLayers;
    setParameter (p, "Cutoff", 50.0f);
    setParameter (p, "ArpMode", 0.0f);

    m.setLockedNotes (notes ({ 60, 64 }));
    ASSERT_TRUE (m.isNoteLockOn());
    EXPECT_EQ (m.describeLockedNotes(), "C4 E4");
    EXPECT_FALSE (m.hasLockedEdits());
    setParameter (p, "Cutoff", 90.0f);
    EXPECT_TRUE (m.hasLockedEdits());
    EXPECT_TRUE (m.isParameterEdited (row ("Cutoff")));
    EXPECT_FALSE (m.isParameterEdited (row ("Filter1Resonance")));
    EXPECT_EQ (m.copyBaseValues()[(size_t) row ("Cutoff")], 50.0f) << "a preset saved now stores the base patch";
    m.commitLockedNotes();

    EXPECT_FALSE (m.isNoteLockOn());
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f) << "the knobs are back on the base patch";
    ASSERT_EQ (m.getLayers().size(), 1u);
    const auto layer = m.getLayers()[0];
    EXPECT_EQ (layer.number, 1);
    EXPECT_EQ (layer.notes, notes ({ 60, 64 }));
    EXPECT_EQ (layer.values, (std::map<int, float> { { row ("Cutoff"), 90.0f } }));
    EXPECT_EQ (m.getLayerForNote (64), 1);
    EXPECT_EQ (m.getLayerForNote (62), 0);
    EXPECT_EQ (m.getLayerForNote (128), 0);

    // Locking the layer's notes loads its values; Cancel drops the edit.
    m.lockLayerNotes (1);
    EXPECT_EQ (valueOf (p, "Cutoff"), 90.0f);
    EXPECT_TRUE (m.isParameterEdited (row ("Cutoff"))) << "a stored value counts as edited";
    setParameter (p, "Cutoff", 20.0f);
    m.cancelNoteLock();
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);
    EXPECT_EQ (m.getLayers()[0].values.at (row ("Cutoff")), 90.0f);

    // An edit equal to the base patch takes its notes out of every layer.
    m.setLockedNotes (notes ({ 60 }));
    setParameter (p, "Cutoff", 50.0f);
    setParameter (p, "Cutoff", 51.0f);
    setParameter (p, "Cutoff", 50.0f);
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);
    m.commitLockedNotes();
    EXPECT_EQ (m.getLayers()[0].notes, notes ({ 64 }));
}

TEST (WavelornNoteLock, ADifferentPatchIsUndoneByCancelAndIgnoredWhenItComesLate)
{
    WavelornProcessor p;
    auto& m = p.noteLayers;
    setParameter (p, "Cutoff", 50.0f);
    setParameter (p, "ArpMode", 2.0f);
    NoteLayer layer;
    layer.number = 2;
    layer.notes = notes ({ 48 });
    layer.values[row ("Cutoff")] = 30.0f;
    m.setLayers ({ layer });
    m.pushHistory (0, true);
    setParameter (p, "Filter1Resonance", 70.0f);
    m.pushHistory (0, true);
    ASSERT_TRUE (m.canStepBack());

    // Without Note Lock the menu result changes nothing: a load would replace
    // the layers and forget the steps back.
    const auto& templates = getFactoryTemplates();
    ASSERT_GE (templates.size(), 2u);
    EXPECT_FALSE (applyDifferentPatch (p, 2001));
    EXPECT_FALSE (applyDifferentPatch (p, 3000, "{\"format\": \"WavelornPreset\", \"parameters\": {}}"));
    EXPECT_EQ (m.getLayers(), std::vector<NoteLayer> { layer });
    EXPECT_TRUE (m.canStepBack());
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);

    // With Note Lock on it gives the locked notes the whole other patch,
    // globals kept, and Cancel brings the base patch back.
    m.setLockedNotes (notes ({ 60 }));
    ASSERT_TRUE (applyDifferentPatch (p, 2001));
    EXPECT_NE (valueOf (p, "Cutoff"), 50.0f);
    EXPECT_EQ (valueOf (p, "ArpMode"), 2.0f) << "global parameters follow the base patch";
    EXPECT_TRUE (m.hasLockedEdits());
    m.cancelNoteLock();
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);
    EXPECT_EQ (valueOf (p, "Filter1Resonance"), 70.0f);
    EXPECT_EQ (m.getLayers(), std::vector<NoteLayer> { layer });

    // A preset for the locked notes: its global rows are not even written.
    m.setLockedNotes (notes ({ 61 }));
    const auto arp = p.parameters.getParameter ("ArpMode");
    const juce::String preset = "{\"format\": \"WavelornPreset\", \"parameters\": {\"Cutoff\": 0.25, \"ArpMode\": "
                                + juce::String (arp->convertTo0to1 (0.0f)) + "}}";
    ASSERT_TRUE (applyDifferentPatch (p, 3000, preset));
    EXPECT_EQ (valueOf (p, "ArpMode"), 2.0f);
    m.commitLockedNotes();
    ASSERT_EQ (m.getLayers().size(), 2u);
    EXPECT_TRUE (m.getLayers()[0].full) << "a whole patch for the notes stores every voice value";
    EXPECT_EQ (m.getLayers()[0].notes, notes ({ 61 }));
}

TEST (WavelornNoteLock, HistoryStepsBackAndForwardAndKeepsAtMost64)
{
    WavelornProcessor p;
    auto& m = p.noteLayers;
    for (int v = 0; v < 70; ++v)
    {
        setParameter (p, "Cutoff", (float) v);
        m.pushHistory (0, true);
        m.pushHistory (0, true); // unchanged: no second step
    }
    EXPECT_EQ (m.getHistorySize(), NoteLayerManager::maxHistorySteps);
    m.stepBack();
    EXPECT_EQ (valueOf (p, "Cutoff"), 68.0f);
    m.stepBack();
    EXPECT_EQ (valueOf (p, "Cutoff"), 67.0f);
    ASSERT_TRUE (m.canStepForward());
    m.stepForward();
    EXPECT_EQ (valueOf (p, "Cutoff"), 68.0f);

    // Note Lock owns a history of its own; starting it empties this one.
    m.setLockedNotes (notes ({ 60 }));
    EXPECT_FALSE (m.canStepBack());
    m.commitLockedNotes();
    EXPECT_FALSE (m.canStepBack()) << "after a commit nothing steps back until a new step is recorded";
}

TEST (WavelornNoteLock, SavedStateHoldsTheBasePatchAndTheEditAsALayer)
{
    WavelornProcessor p;
    setParameter (p, "Cutoff", 50.0f);
    // Choice rows keep their entry, those whose list starts above 0 too.
    setParameter (p, "Osc3Backupmode", 5.0f);
    setParameter (p, "FilterRouting", 2.0f);
    p.noteLayers.setLockedNotes (notes ({ 72 }));
    setParameter (p, "Cutoff", 100.0f);
    juce::MemoryBlock state;
    p.getStateInformation (state);

    WavelornProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (q.noteLayers.isNoteLockOn()) << "Note Lock itself is never saved";
    EXPECT_EQ (valueOf (q, "Cutoff"), 50.0f);
    EXPECT_EQ (valueOf (q, "Osc3Backupmode"), 5.0f);
    EXPECT_EQ (valueOf (q, "FilterRouting"), 2.0f);
    ASSERT_EQ (q.noteLayers.getLayers().size(), 1u);
    EXPECT_EQ (q.noteLayers.getLayers()[0].values.at (row ("Cutoff")), 100.0f);
    EXPECT_EQ (q.noteLayers.getLayers()[0].notes, notes ({ 72 }));
}

TEST (WavelornNoteLayers, PublishingWhileTheHostCopiesTheStateOnAnotherThread)
{
    WavelornProcessor p;
    std::atomic<bool> done { false };
    std::atomic<int> copies { 0 }, bad { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            if (xml == nullptr || xml->getNumChildElements() < numPatchParameters)
                ++bad;
            ++copies;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        NoteLayer layer;
        layer.number = 1 + i % 3;
        layer.notes.set ((size_t) (40 + i % 40));
        layer.values[row ("Cutoff")] = (float) (i % 128);
        p.noteLayers.setLayers ({ layer });
    }
    while (copies.load() < 5)
        std::this_thread::yield();
    done = true;
    host.join();
    EXPECT_EQ (bad.load(), 0);

    // The live tree holds exactly one, current, layer child.
    int children = 0;
    for (const auto& child : p.parameters.state)
        children += child.hasType ("NoteLayers") ? 1 : 0;
    EXPECT_EQ (children, 1);
    const auto live = p.parameters.state.getChildWithName ("NoteLayers");
    EXPECT_EQ (NoteLayerManager::readLayersFromTree (live), p.noteLayers.getLayers());
}

TEST (WavelornNoteLayers, RacksGrowOnBothEnginesAndNeverOnTheHostsStateThread)
{
    int effectRow = -1;
    for (int i = 0; i < numPatchParameters && effectRow < 0; ++i)
        if (parameterScope (i) == ParameterScope::effect)
            effectRow = i;
    ASSERT_GE (effectRow, 0);
    const auto& def = getPatchParameterDefs()[(size_t) effectRow];
    auto effectLayers = [&] (int count) {
        std::vector<NoteLayer> list;
        for (int i = 0; i < count; ++i)
        {
            NoteLayer layer;
            layer.number = i + 1;
            layer.notes.set ((size_t) (60 + i));
            layer.values[effectRow] = (float) def.maxValue;
            list.push_back (layer);
        }
        return list;
    };

    WavelornProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.noteLayers.setLayers (effectLayers (2));
    EXPECT_EQ (p.nativeEngine.getPartCount(), 4) << "two effect layers and the two spare racks";
    EXPECT_EQ (p.originalEngine.getPartCount(), 4) << "the engine that does not play is ready too";

    // Switching the engine finds its racks there, before any tick.
    setParameter (p, "EngineMode", 1.0f);
    EXPECT_EQ (p.originalEngine.getPartCount(), 4);

    // A state loaded on the host's thread asks for more racks; they appear
    // only when the message thread ticks.
    WavelornProcessor source;
    setParameter (source, "EngineMode", 1.0f);
    source.noteLayers.setLayers (effectLayers (5));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    std::thread host ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (p.noteLayers.getLayers().size(), 5u);
    EXPECT_EQ (p.noteLayers.getRequiredParts(), 7);
    EXPECT_EQ (p.originalEngine.getPartCount(), 4) << "no rack was built on the host's thread";
    EXPECT_EQ (p.nativeEngine.getPartCount(), 4);
    p.noteLayers.releaseConsumedSnapshots();
    EXPECT_EQ (p.originalEngine.getPartCount(), 7);
    EXPECT_EQ (p.nativeEngine.getPartCount(), 7);
    p.releaseResources();
}

TEST (WavelornNoteLayers, LayersReadBackAreNumberedOnceAndEachNoteBelongsToOne)
{
    auto tree = [] (std::initializer_list<std::array<const char*, 3>> layers) {
        juce::ValueTree t ("NoteLayers");
        for (const auto& l : layers)
        {
            juce::ValueTree layer ("Layer");
            layer.setProperty ("number", l[0], nullptr);
            layer.setProperty ("notes", l[1], nullptr);
            layer.setProperty ("values", l[2], nullptr);
            t.appendChild (layer, nullptr);
        }
        return NoteLayerManager::normaliseLayers (NoteLayerManager::readLayersFromTree (t));
    };

    // Two layers numbered 2: the second takes the lowest free number, then
    // they sort by number.
    const auto twice = tree ({ { { "2", "60", "Cutoff:10" } }, { { "2", "62", "Cutoff:20" } } });
    ASSERT_EQ (twice.size(), 2u);
    EXPECT_EQ (twice[0].number, 1);
    EXPECT_EQ (twice[0].notes, notes ({ 62 }));
    EXPECT_EQ (twice[1].number, 2);
    EXPECT_EQ (twice[1].notes, notes ({ 60 }));

    // Two layers naming note 60: the first keeps it; the second, left with
    // no note, goes. A layer with notes but no values goes too.
    const auto shared = tree ({ { { "1", "60 61", "Cutoff:10" } },
                                { { "2", "60", "Cutoff:20" } },
                                { { "3", "64", "" } },
                                { { "4", "66", "Cutoff:30" } } });
    ASSERT_EQ (shared.size(), 2u);
    EXPECT_EQ (shared[0].number, 1);
    EXPECT_EQ (shared[0].notes, notes ({ 60, 61 }));
    EXPECT_EQ (shared[1].number, 4);

    // "values" items: an item without ":" stores 0, a global row and an
    // unknown id are skipped.
    const auto items = tree ({ { { "1", "60", "Cutoff:64;KeyMode:2;OscBalance;NoSuchRow:5" } } });
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].values, (std::map<int, float> { { row ("Cutoff"), 64.0f }, { row ("OscBalance"), 0.0f } }));
}

TEST (WavelornNoteLayers, ThePublishedNoteMapSendsEachNoteToItsLayerAndLockedNotesToTheLock)
{
    WavelornProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto adopted = [&p] {
        play (p, 256, -1); // the engine takes a new map at the start of a block
        return p.nativeEngine.noteLayers;
    };

    // No layers, no Note Lock: one entry, every note on it, no racks asked for.
    p.noteLayers.publishNoteMap();
    const auto* plain = adopted();
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->layers.size(), 1u);
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ (plain->layerOfNote[n], 0) << n;
    const int partsBefore = p.noteLayers.getRequiredParts();

    // Layer 1 on {60, 62}, Note Lock on {60, 64}: base, layer 1, the lock.
    NoteLayer layer;
    layer.number = 1;
    layer.notes = notes ({ 60, 62 });
    layer.values[row ("Cutoff")] = 10.0f;
    p.noteLayers.setLayers ({ layer });
    p.noteLayers.setLockedNotes (notes ({ 60, 64 }));
    p.noteLayers.publishNoteMap();
    const auto* locked = adopted();
    ASSERT_NE (locked, nullptr);
    ASSERT_EQ (locked->layers.size(), 3u);
    EXPECT_EQ (locked->layerOfNote[62], 1);
    EXPECT_EQ (locked->layerOfNote[60], 2);
    EXPECT_EQ (locked->layerOfNote[64], 2);
    EXPECT_EQ (locked->layerOfNote[61], 0);
    EXPECT_TRUE (locked->layers[2].followsPatch);
    EXPECT_FALSE (locked->layers[1].followsPatch);
    EXPECT_EQ (p.noteLayers.getLayerForNote (62), 1);
    EXPECT_EQ (p.noteLayers.getLayerForNote (61), 0);
    EXPECT_GE (p.noteLayers.getRequiredParts(), std::max (partsBefore, 2)); // the lock asks for racks
}

TEST (WavelornNoteLock, NewLayersTakeTheLowestFreeNumberAndAnEmptyLockChangesNothing)
{
    WavelornProcessor p;
    auto& m = p.noteLayers;
    setParameter (p, "Cutoff", 50.0f);
    auto layerOf = [] (int number, std::initializer_list<int> list, float cutoff) {
        NoteLayer l;
        l.number = number;
        l.notes = notes (list);
        l.values[row ("Cutoff")] = cutoff;
        return l;
    };
    m.setLayers ({ layerOf (1, { 60 }, 10.0f), layerOf (3, { 62 }, 30.0f) });
    EXPECT_EQ (m.nextFreeLayerNumber(), 2);

    // A lock committed without an edit leaves the layers as they were.
    const auto before = m.getLayers();
    m.setLockedNotes (notes ({ 70 }));
    m.commitLockedNotes();
    EXPECT_EQ (m.getLayers(), before);

    // An edit of new notes becomes layer 2, between 1 and 3.
    m.setLockedNotes (notes ({ 72 }));
    setParameter (p, "Cutoff", 80.0f);
    m.commitLockedNotes();
    EXPECT_EQ (m.getLayerForNote (72), 2);

    // Locking all of layer 2 again and changing it keeps the number 2.
    m.lockLayerNotes (2);
    setParameter (p, "Cutoff", 85.0f);
    m.commitLockedNotes();
    EXPECT_EQ (m.getLayerForNote (72), 2);
    ASSERT_EQ (m.getLayers().size(), 3u);
    EXPECT_EQ (m.getLayers()[1].values.at (row ("Cutoff")), 85.0f);

    // Taking the only locked note out turns Note Lock off and puts the base back.
    m.setLockedNotes (notes ({ 75 }));
    setParameter (p, "Cutoff", 99.0f);
    m.setNoteLocked (75, false);
    EXPECT_FALSE (m.isNoteLockOn());
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);
    EXPECT_EQ (m.getLayerForNote (75), 0);
}

TEST (WavelornNoteLock, LockedNotesAreNamedInOrderUpToTenThenCounted)
{
    const struct
    {
        std::vector<int> locked;
        const char* text;
    } cases[] = {
        { {}, "" },
        { { 64, 60 }, "C4 E4" },
        { { 0, 127, 61 }, "C-1 C#4 G9" },
        { { 69, 70, 71, 72, 73, 74, 75, 76, 77, 78 }, "A4 A#4 B4 C5 C#5 D5 D#5 E5 F5 F#5" },
        { { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 }, "C4 C#4 D4 D#4 E4 F4 F#4 G4 G#4 A4 +2 more" },
    };
    for (const auto& c : cases)
    {
        WavelornProcessor p;
        std::bitset<128> set;
        for (const int n : c.locked)
            set.set ((size_t) n);
        p.noteLayers.setLockedNotes (set);
        EXPECT_EQ (p.noteLayers.isNoteLockOn(), ! c.locked.empty()) << c.text;
        EXPECT_EQ (p.noteLayers.describeLockedNotes(), juce::String (c.text));
    }
}
