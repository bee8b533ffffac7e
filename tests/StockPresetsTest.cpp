// The table of carried stock patches: what each row holds, how it loads, and
// that each plays, in the processor and through the render command.

#include "CardRenderSupport.h"
#include "GeneratorTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/StockPresets.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <map>

using namespace brimvale;
using namespace brimvale::presets;

namespace
{
// How many module cards of each type, and the Piano Rolls' own tempo and bars.
struct StockRow
{
    // Position in the carried table. It goes to getStockPresetRecord and loadStockPreset as it
    // stands and also makes the test's name, so each row needs its own.
    int index;
    const char* name;
    const char* category;
    // Entries under "samples/" in the row's archive, not cards: row 0 has two wave cards but six
    // entries.
    int samples;
    // Each Piano Roll of a patch is compared with this one pair, so the two rolls of rows 0 and 1
    // must agree.
    double tempo, bars; // 0: no Piano Roll
    // Compared as a whole map, so a type missing here, or one too many, fails just as a wrong
    // count does.
    std::map<juce::String, int> types;
};

// Built on the first call and shared afterwards. A row added here adds one run of each TEST_P
// below; the counts and positions in the first test are written out by hand and must follow.
const std::vector<StockRow>& stockRows()
{
    static const std::vector<StockRow> rows {
        // Each of its two Lumaro cards keeps a default sample of noise of its own.
        { 0, "DnB Pad (Bells)", "Chord", 6, 172.0, 7.0,
          { { "util.pianoroll", 2 }, { "plugin.lumaro", 2 }, { "util.volume", 2 }, { "io.keyboardmidi", 1 }, { "io.audioOut", 1 } } },
        { 1, "Metallic Waters Chord (Pine)", "Chord", 4, 110.0, 16.0,
          { { "util.pianoroll", 2 }, { "io.keyboardmidi", 1 }, { "plugin.lumaro", 1 }, { "fx.brimton", 1 }, { "fx.spectrallock", 2 },
            { "fx.tailwright", 1 }, { "fx.phaser", 1 }, { "fx.pitcheq", 1 }, { "plugin.pinecrest", 1 }, { "fx.bitcrush", 1 },
            { "fx.delay", 1 }, { "fx.coilhall", 1 }, { "fx.limiter", 1 }, { "io.audioOut", 1 } } },
        { 2, "Warmth", "Chord", 3, 60.0, 32.0,
          { { "io.keyboardmidi", 1 }, { "util.pianoroll", 1 }, { "util.graphicmidiadd", 1 }, { "plugin.lumaro", 1 },
            { "plugin.fernhollow", 1 }, { "filter.svf", 2 }, { "io.audioOut", 1 } } },
        { 3, "Spinning Springs (Pine)", "FX", 0, 0.0, 0.0,
          { { "plugin.pinecrest", 1 }, { "fx.circulator", 1 }, { "fx.rotary", 1 }, { "plugin.coilhall", 1 }, { "fx.spectrallock", 1 },
            { "io.audioOut", 1 } } },
    };
    return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in StockRow's namespace.
// Without it a failing row is printed as raw bytes.
void PrintTo (const StockRow& row, std::ostream* os) { *os << row.name; }

// Reads only the archive's directory and unpacks nothing. Data that is not an archive has no
// entries and also counts 0.
int countSampleEntries (const StockPresetRecord& record)
{
    // The false makes the stream read the record's bytes in place. The zip refers to this stream,
    // so the stream is declared first and destroyed last.
    juce::MemoryInputStream in (record.data, record.size, false);
    juce::ZipFile zip (in);
    int n = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        n += zip.getEntry (i)->filename.startsWith ("samples/") ? 1 : 0;
    return n;
}

// Direction counts: the cable must run from the first module's socket to the second's. Further
// cables on either module go unnoticed, so this proves a connection is there, not that it is the
// only one.
bool hasCable (BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

// A module that is not a hosted card, or a card without a processor, gives an empty block, so a
// caller must check the size before it compares two states.
juce::MemoryBlock stateOfCard (const ModuleInstance& m)
{
    juce::MemoryBlock state;
    if (auto* card = dynamic_cast<plugins::HostedPluginModule*> (m.module.get()); card != nullptr && card->getHostedProcessor())
        card->getHostedProcessor()->getStateInformation (state);
    return state;
}

// Holds nothing: each test makes its own processor, so no row sees what another row loaded.
class CarriedStockPreset : public ::testing::TestWithParam<StockRow>
{
};

// GoogleTest wants unique names of letters, digits and underscores, and the presets' names have
// spaces and brackets. "Warmth" therefore runs as Row2.
std::string rowName (const ::testing::TestParamInfo<StockRow>& info) { return "Row" + std::to_string (info.param.index); }

// A position within a category is turned into an index of the whole table: "FX" at 0 is row 3,
// because the three "Chord" rows come first.
TEST (StockPresets, CountsAndFindsTheRowsOfACategoryComparedExactly)
{
    EXPECT_EQ (countStockPresets ("Chord"), 3);
    EXPECT_EQ (countStockPresets ("FX"), 1);
    // The empty string is a category that matches no row, not a wildcard for all of them.
    for (const char* other : { "chord", "fx", "", "Pad" })
        EXPECT_EQ (countStockPresets (other), 0) << other;

    EXPECT_EQ (findStockPreset ("Chord", 0), 0);
    EXPECT_EQ (findStockPreset ("Chord", 1), 1);
    EXPECT_EQ (findStockPreset ("Chord", 2), 2);
    // One past the last of three rows, positions 0 to 2: the answer is -1, not the next category's
    // row.
    EXPECT_EQ (findStockPreset ("Chord", 3), -1);
    EXPECT_EQ (findStockPreset ("FX", 0), 3);
    EXPECT_EQ (findStockPreset ("FX", 1), -1);
    EXPECT_EQ (findStockPreset ("chord", 0), -1);

    // An index outside the table loads nothing and leaves the patch alone.
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    const auto before = test::patchText (p);
    // The nearest indexes on either side of the valid range 0 to 3.
    for (int index : { -1, 4 })
        EXPECT_EQ (loadStockPreset (p, index), juce::String());
    EXPECT_EQ (test::patchText (p), before);
}

TEST_P (CarriedStockPreset, LoadsUnderItsNameWithTheCardsOfItsTable)
{
    const auto& row = GetParam();
    const auto record = getStockPresetRecord (row.index);
    EXPECT_STREQ (record.name, row.name);
    EXPECT_STREQ (record.category, row.category);
    // Stops here on an empty record, before its bytes are read as an archive.
    ASSERT_GT (record.size, 0u);
    EXPECT_EQ (countSampleEntries (record), row.samples);

    BrimvaleZuzaderAudioProcessor p;
    // The label that the loader returns comes back through buildGeneratedPatch; the patch's own
    // name is checked separately below.
    EXPECT_EQ (p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& q) { return loadStockPreset (q, row.index); }),
               juce::String (row.name));
    EXPECT_EQ (p.patchName, juce::String (row.name));
    EXPECT_TRUE (p.getLastLoadReport().isEmpty()) << p.getLastLoadReport().joinIntoString (" ");

    std::map<juce::String, int> types;
    // A type seen for the first time starts at 0 in the map, so this leaves the number of cards of
    // each type.
    for (auto& m : p.modules)
        ++types[m->info->id];
    EXPECT_EQ (types, row.types);

    // Row 3 has no roll and skips this loop, so its tempo and bars of 0 are never compared.
    for (auto* roll : test::ofType (p, "util.pianoroll"))
    {
        // Exact comparison works because the table's tempos and bars are whole numbers that a
        // float holds exactly.
        EXPECT_EQ (roll->module->getKnobValue ("tempo"), (float) row.tempo);
        EXPECT_EQ (roll->module->getKnobValue ("bars"), (float) row.bars);
        EXPECT_EQ (roll->module->getKnobValue ("sync"), 0.0f) << "its own tempo";
        EXPECT_EQ (roll->module->getKnobValue ("loop"), 0.0f) << "looping";
        EXPECT_FALSE (roll->module->saveExtraState().isEmpty()) << "it holds notes";
    }

    // Every hosted card carries a sound of its own, not the one a new card has.
    for (auto& m : p.modules)
        if (m->info->id.startsWith ("plugin."))
        {
            // A new processor for each card, emptied first, gives the state of that type as it is
            // when just added.
            BrimvaleZuzaderAudioProcessor fresh;
            fresh.clearPatch();
            const int id = fresh.addModule (m->info->id, 0, 0);
            ASSERT_GE (id, 0);
            const auto carried = stateOfCard (*m);
            // Must hold as well as the next check: an empty block would differ from a new card's
            // state and pass there.
            EXPECT_GT (carried.getSize(), 0u) << m->info->id;
            EXPECT_FALSE (carried == stateOfCard (*fresh.findModule (id))) << m->info->id;
        }
}

INSTANTIATE_TEST_SUITE_P (StockPresets, CarriedStockPreset, ::testing::ValuesIn (stockRows()), rowName);

// One processor takes all four rows in turn. Each section looks its modules up again after its
// load, as ids and pointers taken earlier belong to the patch before.
TEST (StockPresets, TheRowsWireAsTheirTablesSay)
{
    BrimvaleZuzaderAudioProcessor p;
    const auto load = [&p] (int index) {
        p.buildGeneratedPatch ([index] (BrimvaleZuzaderAudioProcessor& q) { return loadStockPreset (q, index); });
    };

    // Each wave card through a volume of 1.4; the keys play the first.
    load (0);
    const auto cards = test::ofType (p, "plugin.lumaro");
    const auto levels = test::ofType (p, "util.volume");
    // Taking the first element relies on the type being present, which the stock table states and
    // the load test checks.
    const int out = test::ofType (p, "io.audioOut")[0]->id;
    ASSERT_EQ (cards.size(), 2u);
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_TRUE (hasCable (p, test::ofType (p, "io.keyboardmidi")[0]->id, "midiOut", cards[0]->id, "midiIn"));
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ (levels[i]->module->getKnobValue ("level"), 1.4f);
        EXPECT_TRUE (hasCable (p, cards[i]->id, "audioOut", levels[i]->id, "audioIn"));
        EXPECT_TRUE (hasCable (p, levels[i]->id, "audioOut", out, "audioIn"));
    }

    // Two voices, each through its chain into the one output.
    load (1);
    const auto locks = test::ofType (p, "fx.spectrallock");
    ASSERT_EQ (locks.size(), 2u);
    // Looks in whatever patch p holds when it is called, and gives an id because hasCable compares
    // ids.
    const auto first = [&p] (const char* type) { return test::ofType (p, type)[0]->id; };
    // Listed in signal order: each neighbouring pair must be cabled, so seven entries stand for
    // six cables. The two retuners are told apart only by their order in locks, the first here and
    // the second in voiceB.
    const std::vector<int> voiceA { first ("plugin.lumaro"), first ("fx.brimton"), locks[0]->id, first ("fx.tailwright"),
                                    first ("fx.phaser"), first ("fx.pitcheq"), first ("io.audioOut") };
    const std::vector<int> voiceB { first ("plugin.pinecrest"), first ("fx.bitcrush"), first ("fx.delay"), first ("fx.coilhall"),
                                    first ("fx.limiter"), locks[1]->id, first ("io.audioOut") };
    for (auto* chain : { &voiceA, &voiceB })
        for (size_t i = 1; i < chain->size(); ++i)
            EXPECT_TRUE (hasCable (p, (*chain)[i - 1], "audioOut", (*chain)[i], "audioIn")) << i;
    EXPECT_TRUE (test::ofType (p, "fx.tailwright")[0]->module->hasSampleToSave()) << "its impulse response is carried";
    const auto rolls = test::ofType (p, "util.pianoroll");
    EXPECT_TRUE (hasCable (p, rolls[0]->id, "midiOut", first ("plugin.lumaro"), "midiIn"));
    EXPECT_TRUE (hasCable (p, first ("io.keyboardmidi"), "midiOut", first ("plugin.lumaro"), "midiIn"));
    EXPECT_TRUE (hasCable (p, rolls[1]->id, "midiOut", first ("plugin.pinecrest"), "midiIn"));

    // A seven-note chord into the wave card; the scene through high-pass 260 Hz and low-pass 4500 Hz.
    load (2);
    auto* chord = test::ofType (p, "util.graphicmidiadd")[0];
    EXPECT_EQ (chord->module->getKnobValue ("chord"), 5.0f) << "Custom";
    // The knobs are numbered from 1, "note1" to "note7".
    for (int k = 1; k <= 7; ++k)
        EXPECT_NE (chord->module->getKnobValue ("note" + juce::String (k)), 0.0f) << k;
    const auto filters = test::ofType (p, "filter.svf");
    ASSERT_EQ (filters.size(), 2u);
    EXPECT_EQ (filters[0]->module->getKnobValue ("mode"), 2.0f) << "Highpass";
    EXPECT_EQ (filters[0]->module->getKnobValue ("cutoff"), 260.0f);
    EXPECT_EQ (filters[1]->module->getKnobValue ("mode"), 0.0f) << "Lowpass";
    EXPECT_EQ (filters[1]->module->getKnobValue ("cutoff"), 4500.0f);
    // The order of the filters matters: this card feeds the high-pass, which feeds the low-pass.
    const int hollow = test::ofType (p, "plugin.fernhollow")[0]->id;
    EXPECT_TRUE (hasCable (p, hollow, "audioOut", filters[0]->id, "audioIn"));
    EXPECT_TRUE (hasCable (p, filters[0]->id, "audioOut", filters[1]->id, "audioIn"));
    EXPECT_TRUE (hasCable (p, chord->id, "midiOut", test::ofType (p, "plugin.lumaro")[0]->id, "midiIn"));

    // The spring card to the output directly and through the retuner; the output at about 0.656.
    load (3);
    const int springs = test::ofType (p, "plugin.coilhall")[0]->id;
    const int lock = test::ofType (p, "fx.spectrallock")[0]->id;
    auto* output = test::ofType (p, "io.audioOut")[0];
    EXPECT_NEAR (output->module->getKnobValue ("level"), 0.656f, 1e-6f);
    EXPECT_TRUE (hasCable (p, springs, "audioOut", output->id, "audioIn"));
    EXPECT_TRUE (hasCable (p, springs, "audioOut", lock, "audioIn"));
    EXPECT_TRUE (hasCable (p, lock, "audioOut", output->id, "audioIn"));
    EXPECT_TRUE (hasCable (p, test::ofType (p, "plugin.pinecrest")[0]->id, "audioOut", output->id, "audioIn"));
}

// Loads the same bytes twice, once directly and once through buildGeneratedPatch. Equal patch text
// means that the steps added around the loader changed nothing in it.
TEST (StockPresets, ALoadedPresetIsNotTouchedByTheGeneratedPatchFinish)
{
    for (int index = 0; index < stockPresetCount; ++index)
    {
        const auto record = getStockPresetRecord (index);
        BrimvaleZuzaderAudioProcessor plain, generated;
        juce::MemoryInputStream in (record.data, record.size, false);
        ASSERT_TRUE (plain.loadPatchFromStream (in, record.name));
        generated.buildGeneratedPatch ([index] (BrimvaleZuzaderAudioProcessor& q) { return loadStockPreset (q, index); });
        EXPECT_EQ (test::patchText (generated), test::patchText (plain)) << record.name;
    }
}

TEST (StockPresets, LoadingARecordNamesThePatchAndKeepsItsTrims)
{
    BrimvaleZuzaderAudioProcessor source;
    source.initialisePatch();
    // A marker: finding 123 again after the load shows that the position came from the record.
    source.findModule (source.getModuleIds().front())->x = 123;
    const auto text = test::patchText (source).toStdString();

    BrimvaleZuzaderAudioProcessor p;
    // The record only points into text, which must therefore outlive it.
    const StockPresetRecord record { "Spinning Springs (Pine)", text.data(), (std::uint32_t) text.size(), "FX" };
    const auto label = p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& proc) { return loadStockPresetRecord (proc, record); });
    EXPECT_EQ (label, "Spinning Springs (Pine)");
    EXPECT_EQ (p.patchName, "Spinning Springs (Pine)");
    EXPECT_EQ (p.modules.size(), source.modules.size());
    EXPECT_EQ (p.findModule (p.getModuleIds().front())->x, 123);
    // Cleared first, so that the check after the load passes only if the loader sets the flag
    // again. The loader is called directly here, so nothing else runs in between.
    p.keepTrimsAfterGenerate = false;
    loadStockPresetRecord (p, record);
    EXPECT_TRUE (p.keepTrimsAfterGenerate);

    // A damaged archive gives no label; the generator then names the patch "Generated".
    const char junk[] = "PK\x03\x04 not really a zip";
    // The bytes begin as a zip entry does but no archive follows. The size includes the string's
    // closing zero.
    const StockPresetRecord broken { "Broken", junk, (std::uint32_t) sizeof (junk), "FX" };
    EXPECT_EQ (p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& proc) { return loadStockPresetRecord (proc, broken); }),
               "Generated");
}

TEST_P (CarriedStockPreset, PlaysAHeldChordAudiblyAndFinite)
{
    const auto& row = GetParam();
    BrimvaleZuzaderAudioProcessor p;
    p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& q) { return loadStockPreset (q, row.index); });
    // Set before rendering, so the processor knows that it runs offline and not against a clock.
    p.setNonRealtime (true);
    const auto out = test::renderChord (p);
    // Checked before the levels, so a NaN or infinity is reported as such and not as a wrong
    // loudness.
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (test::toDb (test::rmsOf (out, 0, out.size())), -45.0) << row.name;
    // A peak of exactly full scale still passes.
    EXPECT_LE (test::peakOf (out), 1.0f) << row.name;
}

TEST_P (CarriedStockPreset, RendersFromItsFileThroughTheRenderCommand)
{
    const auto& row = GetParam();
    test::TemporaryFolder folder;
    const auto record = getStockPresetRecord (row.index);
    const auto patch = folder.folder.getChildFile (juce::String (row.name) + ".brim");
    // The record's bytes are written unchanged, so the command reads the same archive that the
    // loader gets from memory.
    ASSERT_TRUE (patch.replaceWithData (record.data, record.size));

    const auto rendered = test::renderHalfSecondOfA4 (patch, true, 2.0);
    ASSERT_EQ (rendered.error, juce::String());
    // Each side is measured alone, so a silent channel cannot hide behind a loud one.
    for (const auto* side : { &rendered.left, &rendered.right })
        EXPECT_GT (test::toDb (test::rmsOf (*side, 0, side->size())), -50.0) << row.name;
}

} // namespace
