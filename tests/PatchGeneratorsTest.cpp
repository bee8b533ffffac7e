// The generator foundation: the dice, the sketch, the generator table, the
// arrangement, and the FM voices from the built-in bank and SysEx files.

#include "SignalTestSupport.h"
#include "GeneratorTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OpaltoneVoices.h"
#include "generators/FmPatchBuilder.h"
#include "generators/PatchGenerators.h"
#include "generators/PatchSketch.h"

#include <set>
#include <tuple>

using namespace brimvale;
using namespace brimvale::presets;
using brimvale::test::ofType;
using brimvale::test::patchText;
using brimvale::test::renderChord;

namespace
{
int countOfType (BrimvaleZuzaderAudioProcessor& p, const juce::String& type)
{
    int n = 0;
    for (auto& m : p.modules)
        n += m->info->id == type ? 1 : 0;
    return n;
}

// A voice of the built-in bank with its algorithm and feedback replaced.
VcedVoice voiceWithAlgorithm (int algorithmByte, int feedback)
{
    // A copy, so the shared bank stays as it is. The algorithm byte counts from 0: 31 shows as
    // "alg 32" in the patch name.
    auto v = getBuiltinOpaltoneVoices().front().voice;
    v.image[134] = (juce::uint8) algorithmByte;
    v.image[135] = (juce::uint8) feedback;
    return v;
}

// The 128-byte packed form of a voice (the inverse of the reader's unpacking).
std::array<juce::uint8, 128> pack (const VcedVoice& v)
{
    // Six operator blocks of 21 bytes shrink to 17 each, 102 together, and the 29 bytes after them
    // shrink to 26, which fills the 128 exactly. The array starts zeroed because the shared bytes
    // are put together from masked fields.
    std::array<juce::uint8, 128> p {};
    const auto& i = v.image;
    for (int op = 0; op < 6; ++op)
    {
        const juce::uint8* o = i.data() + op * 21;
        juce::uint8* b = p.data() + op * 17;
        for (int k = 0; k < 11; ++k)
            b[k] = o[k];
        // Two 2-bit fields share a byte: 1 and 2 give 1 | 8 = 9.
        b[11] = (juce::uint8) ((o[11] & 3) | ((o[12] & 3) << 2));
        // The two halves are not neighbours in the image. Bytes 13 and 20 of the block meet here,
        // so 5 and 14 give 5 | 112 = 117, and the reader has to send them back to separate places.
        b[12] = (juce::uint8) ((o[13] & 7) | ((o[20] & 15) << 3));
        b[13] = (juce::uint8) ((o[14] & 3) | ((o[15] & 7) << 2));
        b[14] = o[16];
        // One bit and a five-bit number: 1 and 31 give 63.
        b[15] = (juce::uint8) ((o[17] & 1) | ((o[18] & 31) << 1));
        b[16] = o[19];
    }
    for (int k = 0; k < 8; ++k)
        p[(size_t) (102 + k)] = i[(size_t) (126 + k)];
    p[110] = i[134];
    // Feedback takes the low three bits and the flag the bit above: 7 and 1 give 15.
    p[111] = (juce::uint8) ((i[135] & 7) | ((i[136] & 1) << 3));
    for (int k = 0; k < 4; ++k)
        p[(size_t) (112 + k)] = i[(size_t) (137 + k)];
    // Three fields fill seven bits: 1, 5 and 7 give 1 | 10 | 112 = 123.
    p[116] = (juce::uint8) ((i[141] & 1) | ((i[142] & 7) << 1) | ((i[143] & 7) << 4));
    p[117] = i[144];
    for (int k = 0; k < 10; ++k)
        p[(size_t) (118 + k)] = i[(size_t) (145 + k)];
    return p;
}

// A bulk dump is 6 header bytes, 32 packed voices of 128 bytes and 2 tail bytes, 4104 in all. The
// sum covers the voice bytes and leaves out the header.
juce::MemoryBlock bulkDump (const std::vector<VcedVoice>& voices)
{
    juce::MemoryBlock m;
    const juce::uint8 header[] = { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    m.append (header, 6);
    int sum = 0;
    for (int v = 0; v < 32; ++v)
    {
        // A shorter list is repeated until 32 voices are written. It must not be empty, since its
        // size is the divisor.
        const auto packed = pack (voices[(size_t) v % voices.size()]);
        m.append (packed.data(), 128);
        for (auto b : packed)
            sum += b;
    }
    // The check byte brings the low seven bits of the sum to zero: a remainder of 100 gives 28.
    // The outer mask turns 128 into 0 when the remainder is already zero, as a data byte must stay
    // below 0x80. 0xf7 ends the message.
    const juce::uint8 tail[] = { (juce::uint8) ((128 - (sum & 127)) & 127), 0xf7 };
    m.append (tail, 2);
    return m;
}

// A single dump carries the 155-byte image unpacked: 6 + 155 + 2 makes the 163 bytes that
// DumpsReadBackAndBadFilesAreRefused appends. The byte before the end mark is a plain zero here,
// not a sum.
juce::MemoryBlock singleDump (const VcedVoice& v)
{
    juce::MemoryBlock m;
    const juce::uint8 header[] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    m.append (header, 6);
    m.append (v.image.data(), 155);
    const juce::uint8 tail[] = { 0x00, 0xf7 };
    m.append (tail, 2);
    return m;
}
} // namespace

// The numbers are fixed because a seed stands for a patch: any change to the mixing or to the
// generator would turn every seed into a different sound.
TEST (Dice, PinnedStreams)
{
    EXPECT_EQ (mixSeed (0), 0x92ca2f0eu);
    EXPECT_EQ (mixSeed (1), 0x96a0f96bu);
    Dice zero (0);
    EXPECT_EQ (zero.next32(), 0x1697ab44u);
    EXPECT_EQ (zero.next32(), 0x56e02c31u);
    EXPECT_EQ (zero.next32(), 0x046615d4u);

    // Two generators on one seed, so both lists describe the same draws. 0.4939, 0.9232 and 0.8699
    // times 10, rounded down, are the 4, 9 and 8 that nextInt gives first.
    Dice ints (12345), floats (12345);
    for (int expected : { 4, 9, 8, 5, 8 })
        EXPECT_EQ (ints.nextInt (10), expected);
    for (float expected : { 0.4939434f, 0.9231845f, 0.8698776f })
        EXPECT_NEAR (floats.nextFloat(), expected, 1e-6f);

    // The largest output converts to 1.0 as a float and is held below it.
    EXPECT_LT (Lcg48::toFloat (0xffffffffu), 1.0f);
    // Flipping bits of the seed with a constant gives a separate stream, so the first draws
    // differ.
    Dice salted (12345u ^ 0x5bd1e995u);
    EXPECT_NE (salted.next32(), Dice (12345).next32());
}

TEST (GeneratorTable, SortedWithRandomLastAndExactLookups)
{
    // Natural order ignoring case: "303" before the letters, "DAW" between
    // "Chord" and "FM"; "Random" stays last though it would sort after "Pluck".
    const std::vector<std::pair<const char*, const char*>> expected {
        { "gen.303", "303" },     { "gen.Arp", "Arp" },     { "gen.Bass", "Bass" },   { "gen.Bell", "Bell" },
        { "gen.Chord", "Chord" }, { "gen.DAW", "DAW" },     { "gen.FM", "FM" },       { "gen.FX", "FX" },
        { "gen.Growl", "Growl" }, { "gen.Keys", "Keys" },   { "gen.Kick", "Kick" },   { "gen.Lead", "Lead" },
        { "gen.Pad", "Pad" },     { "gen.Perc", "Perc" },   { "gen.Pluck", "Pluck" }, { "gen.Synth", "Synth" },
        { "gen.random", "Random" },
    };
    // Held by reference, because the lookup below is compared by address: findGenerator has to
    // return the row of this table, not a copy of it.
    const auto& rows = getGenerators();
    ASSERT_EQ (rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].id, expected[i].first) << i;
        EXPECT_EQ (rows[i].name, expected[i].second) << i;
        EXPECT_EQ (rows[i].title, rows[i].name) << i;
        EXPECT_TRUE ((bool) rows[i].makeBuilder) << rows[i].id;
        // Only the FM row has a menu and a status text.
        EXPECT_EQ ((bool) rows[i].buildMenu, rows[i].id == "gen.FM") << rows[i].id;
        EXPECT_EQ ((bool) rows[i].statusText, rows[i].id == "gen.FM") << rows[i].id;
        EXPECT_EQ (findGenerator (expected[i].first), &rows[i]);
    }
    // Lookup is by the exact id, letter case included. "gen.Random" fails because the id is
    // "gen.random", and a display name such as "Pad" is no id.
    for (const char* id : { "gen.fm", "gen.Daw", "gen.Random", "gen.pad", "Pad", "" })
        EXPECT_EQ (findGenerator (id), nullptr) << id;
    EXPECT_TRUE (findGenerator ("gen.FM")->description.contains ("(Bass, Bell, FX, Keys, Lead, Pad, Pluck;"));
}

TEST (GeneratorTable, CategoryRowsDescribeTheirEngines)
{
    EXPECT_EQ (findGenerator ("gen.FX")->description,
               "Clears the patch and builds a new effect sound with every tap, from one of the engines that make effect sounds.");
    EXPECT_EQ (findGenerator ("gen.Pad")->description,
               "Clears the patch and builds a new pad sound with every tap, from one of the engines that make pad sounds.");
    // A category of one engine names it.
    const EngineCategory single { "Kick", { { "DnB", {} } } };
    // This row is made directly from a category built here. Its engine has no builder, which does
    // no harm as long as only the description is read.
    EXPECT_EQ (makeGeneratorEntry (single).description, "Clears the patch and builds a new kick sound with every tap (DnB).");
    EXPECT_TRUE (findGenerator ("gen.303")->description.startsWith ("Clears the patch and builds a new acid patch"));
    EXPECT_TRUE (findGenerator ("gen.Growl")->description.startsWith ("Clears the patch and builds a new growl"));
}

namespace
{
// One case per row of the table and seed, so that the runner spreads them.
struct RowSeed
{
    size_t row;
    std::uint32_t seed;
};

// 17 rows with three seeds each make 51 cases. The list is built when the tests are registered,
// before any test body runs.
std::vector<RowSeed> rowSeeds()
{
    std::vector<RowSeed> cases;
    for (size_t row = 0; row < getGenerators().size(); ++row)
        for (std::uint32_t seed : { 1u, 77u, 0xdeadbeefu })
            cases.push_back ({ row, seed });
    return cases;
}

// Test names may hold letters, digits and underscores, so the dot of an id is replaced: "gen.303"
// with seed 77 becomes "gen_303_77". Names have to be unique, which the id together with the seed
// ensures.
std::string rowSeedName (const ::testing::TestParamInfo<RowSeed>& info)
{
    juce::String name;
    for (auto c : getGenerators()[info.param.row].id)
        name << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    return (name + "_" + juce::String (info.param.seed)).toStdString();
}

class GeneratorTableRow : public ::testing::TestWithParam<RowSeed>
{
};

// An empty table would leave the parameterised suite without a case that could fail, so the number
// of rows is pinned here.
TEST (GeneratorTable, HoldsRows) { ASSERT_EQ (getGenerators().size(), 17u); }

TEST_P (GeneratorTableRow, SameSeedSamePatch)
{
    // The cases hold an index, so it is checked before it is used on the table.
    ASSERT_LT (GetParam().row, getGenerators().size());
    const auto& row = getGenerators()[GetParam().row];
    const auto seed = GetParam().seed;
    auto build = row.makeBuilder (seed);
    ASSERT_TRUE (build) << row.id;
    BrimvaleZuzaderAudioProcessor a, b;
    const auto nameA = a.buildGeneratedPatch (build);
    // Made afresh from the same seed and run on a second processor, so a builder that kept state
    // between calls, or a patch that leaned on its processor's past, would show as a difference.
    const auto nameB = b.buildGeneratedPatch (row.makeBuilder (seed));
    EXPECT_EQ (nameA, nameB) << row.id;
    EXPECT_EQ (patchText (a), patchText (b)) << row.id << " " << seed;
    // A hosted card and its output are a whole patch.
    EXPECT_GE (a.modules.size(), 2u) << row.id;

    // Finite, and never above full scale at the output. A category
    // patch is played by one key: a chord row makes its own chord,
    // and a drum row stacks one hit per key.
    const bool categoryRow = row.id != "gen.FM" && row.id != "gen.DAW";
    const auto out = categoryRow ? brimvale::test::renderKey (a) : renderChord (a);
    float peak = 0.0f;
    for (float v : out)
    {
        // Checked before the peak is taken: comparisons with NaN are false, so a broken sample
        // could drop out of the maximum unnoticed.
        ASSERT_TRUE (std::isfinite (v)) << row.id;
        peak = juce::jmax (peak, std::abs (v));
    }
    EXPECT_LE (peak, 1.0f) << row.id << " " << seed;
}

INSTANTIATE_TEST_SUITE_P (GeneratorTable, GeneratorTableRow, ::testing::ValuesIn (rowSeeds()), rowSeedName);
} // namespace

TEST (GeneratorTable, RandomRowAndArrangement)
{
    // The draw one past the categories is the FM row.
    const int categories = (int) getCategoryEngines().size();
    // Searches for the smallest seed whose first draw is the extra value. With 15 categories the
    // draw would run from 0 to 15, and 15 would be the one that picks FM.
    std::uint32_t fmSeed = 1;
    while (Dice (fmSeed).nextInt (categories + 1) != categories)
        ++fmSeed;
    BrimvaleZuzaderAudioProcessor p;
    EXPECT_EQ (p.buildGeneratedPatch (findGenerator ("gen.random")->makeBuilder (fmSeed)), "Random FM");

    // Both routings of the arrangement, by the seed's first draw.
    int seen = 0;
    for (std::uint32_t seed = 1; seen != 3 && seed < 64; ++seed)
    {
        // Repeats the builder's own first draw, so the test knows which routing to expect: below
        // 0.5 means buses.
        const bool buses = Dice (seed).nextFloat() < 0.5f;
        BrimvaleZuzaderAudioProcessor q;
        EXPECT_EQ (q.buildGeneratedPatch (findGenerator ("gen.DAW")->makeBuilder (seed)), "DAW");
        const auto outs = ofType (q, "io.audioOut");
        // With buses each effect has an output card of its own; the straight routing ends in one.
        ASSERT_EQ (outs.size(), buses ? 2u : 1u);
        if (! buses)
            EXPECT_EQ (juce::Point<int> (outs[0]->x, outs[0]->y), juce::Point<int> (-709, 721));
        const auto rolls = ofType (q, "util.pianoroll");
        ASSERT_EQ (rolls.size(), 2u);
        EXPECT_EQ (rolls[1]->module->getKnobValue ("bars"), 256.0f);
        EXPECT_EQ (rolls[0]->module->getKnobValue ("playing"), 0.0f);
        seen |= buses ? 1 : 2;
    }
    EXPECT_EQ (seen, 3);
}

// Both routings of the arrangement card by card: types and places in the
// order they are added, the chosen options, and every cable between them.
TEST (GeneratorTable, ArrangementCardsOptionsAndCablesOfBothRoutings)
{
    struct Card
    {
        const char* type;
        int x, y;
    };
    struct Routing
    {
        bool buses;
        std::vector<Card> cards;
        std::vector<std::pair<int, int>> audio; // card index -> card index, audioOut to audioIn
        const char* busNames;                   // of the sends and returns, in card order
    };
    // With buses the oscillators go straight to the sends, and each return feeds an effect with
    // its own output. In the straight routing the effects come before the sends, and a single
    // return feeds the one output. A send and its return share a bus name and no cable, so no
    // index pair joins them: {2, 4} is the first oscillator into card 4.
    const std::vector<Routing> routings = {
        { true,
          { { "util.pianoroll", -409, 97 }, { "util.pianoroll", -412, 518 }, { "osc.basic", 136, 93 }, { "osc.basic", 129, 516 },
            { "util.reroutesend", 403, 98 }, { "util.reroutesend", 395, 518 }, { "util.reroutereturn", 776, 819 },
            { "util.reroutereturn", 1101, 823 }, { "fx.delay", 777, 1012 }, { "fx.reverb", 1102, 1014 },
            { "io.audioOut", 775, 1212 }, { "io.audioOut", 1099, 1210 } },
          { { 2, 4 }, { 3, 5 }, { 6, 8 }, { 7, 9 }, { 8, 10 }, { 9, 11 } },
          "Bus 1,Bus 2,Bus 1,Bus 2" },
        { false,
          { { "util.pianoroll", -409, 97 }, { "util.pianoroll", -412, 518 }, { "osc.basic", 136, 93 }, { "osc.basic", 132, 512 },
            { "fx.delay", 421, 90 }, { "fx.reverb", 419, 516 }, { "util.reroutesend", 703, 95 }, { "util.reroutesend", 697, 517 },
            { "util.reroutereturn", -708, 542 }, { "io.audioOut", -709, 721 } },
          { { 2, 4 }, { 3, 5 }, { 4, 6 }, { 5, 7 }, { 8, 9 } },
          "Bus 1,Bus 1,Bus 1" },
    };
    // A choice is stored as the index of its option. A missing parameter or an index outside the
    // list gives "?", which matches none of the expected texts, so the test fails instead of
    // reading past the list.
    const auto optionOf = [] (const ModuleInstance& m, const char* param) {
        const auto* info = m.info->findParam (param);
        const int index = (int) m.module->getKnobValue (param);
        return info != nullptr && index >= 0 && index < info->options.size() ? info->options[index] : juce::String ("?");
    };
    for (const auto& routing : routings)
    {
        SCOPED_TRACE (routing.buses ? "buses" : "straight");
        std::uint32_t seed = 1;
        // Looks for a seed whose first draw picks the wanted routing, by the same rule the builder
        // uses.
        while ((Dice (seed).nextFloat() < 0.5f) != routing.buses)
            ++seed;
        BrimvaleZuzaderAudioProcessor p;
        ASSERT_EQ (p.buildGeneratedPatch (findGenerator ("gen.DAW")->makeBuilder (seed)), "DAW");
        ASSERT_EQ (p.modules.size(), routing.cards.size());
        // Cables name modules by the id the processor hands out, so the ids are collected in card
        // order to turn the index pairs of the table into cables.
        std::vector<int> ids;
        juce::StringArray busNames;
        for (size_t i = 0; i < routing.cards.size(); ++i)
        {
            const auto& m = *p.modules[i];
            const auto& card = routing.cards[i];
            EXPECT_EQ (m.info->id, card.type) << i;
            EXPECT_EQ (juce::Point<int> (m.x, m.y), juce::Point<int> (card.x, card.y)) << i;
            ids.push_back (m.id);
            if (m.info->id == "util.pianoroll")
            {
                EXPECT_EQ (m.module->getKnobValue ("tempo"), 120.0f);
                EXPECT_EQ (m.module->getKnobValue ("bars"), i == 0 ? 4.0f : 256.0f);
                EXPECT_EQ (optionOf (m, "sync"), "Own Tempo");
                EXPECT_EQ (optionOf (m, "loop"), "Loop");
            }
            else if (m.info->id == "osc.basic")
            {
                EXPECT_FLOAT_EQ (m.module->getKnobValue ("volume"), 0.8f);
                EXPECT_EQ (optionOf (m, "waveform"), "Sine");
            }
            else if (m.info->id.startsWith ("util.reroute"))
                busNames.add (optionOf (m, "bus"));
        }
        EXPECT_EQ (busNames.joinIntoString (","), routing.busNames);

        // Sets, because the order in which cables are made is of no interest. Comparing them whole
        // also catches a cable that should not be there.
        std::set<std::tuple<int, juce::String, int, juce::String>> expected, actual;
        // Each piano roll plays the oscillator beside it: card 0 drives card 2 and card 1 drives
        // card 3.
        expected.insert ({ ids[0], "midiOut", ids[2], "addMidiIn" });
        expected.insert ({ ids[1], "midiOut", ids[3], "addMidiIn" });
        for (auto [from, to] : routing.audio)
            expected.insert ({ ids[(size_t) from], "audioOut", ids[(size_t) to], "audioIn" });
        for (auto& c : p.cables)
            actual.insert ({ c.fromModule, c.fromSocket, c.toModule, c.toSocket });
        EXPECT_EQ (actual, expected);
    }
}

TEST (GeneratorTable, OnlyOutputTrimsAreResetAfterABuild)
{
    BrimvaleZuzaderAudioProcessor p;
    // A builder is any function that fills the processor and returns the patch name, so the test
    // can pass its own and set values that the step after the build has to reset or leave alone.
    p.buildGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& q) {
        const int send = q.addModule ("util.reroutesend", 0, 0);
        q.findModule (send)->module->setParameter ("bus", 2.0f);
        const int osc = q.addModule ("osc.basic", 0, 0);
        q.findModule (osc)->module->setParameter ("outTrim", 0.25f);
        return juce::String ("T");
    });
    // The bus is a chosen routing, so it must come through the build; putting it back would send
    // the signal to another bus. The trim below goes from 0.25 to 1.
    EXPECT_EQ (ofType (p, "util.reroutesend")[0]->module->getKnobValue ("bus"), 2.0f);
    EXPECT_EQ (ofType (p, "osc.basic")[0]->module->getKnobValue ("outTrim"), 1.0f);
}

TEST (PatchSketch, ClampsMissingModulesAndColumns)
{
    BrimvaleZuzaderAudioProcessor p;
    PatchSketch sketch (p);
    // An unknown type gives a negative id instead of an error. The calls that follow pass that id
    // on: set has to ignore it and connect has to return false, so a builder can go on without a
    // module that is not there.
    const int missing = sketch.add ("osc.doesnotexist", 0);
    EXPECT_LT (missing, 0);
    sketch.set (missing, "level", 1.0f);
    EXPECT_FALSE (sketch.connect (missing, "audioOut", 1, "audioIn"));
    const int osc = sketch.add ("osc.basic", 0);
    // The option is found without regard to letter case; the list itself spells it "Sine".
    EXPECT_TRUE (sketch.setChoice (osc, "waveform", "sine"));
    sketch.set (osc, "volume", 40.0f); // clamped to its range
    EXPECT_LE (sketch.findModule (osc)->getKnobValue ("volume"), p.findModule (osc)->info->findParam ("volume")->max);
    const int out = sketch.add ("io.audioOut", 1);
    EXPECT_TRUE (sketch.connect (osc, "audioOut", out, "audioIn"));
    sketch.layout (1200);
    const auto* a = p.findModule (osc);
    const auto* b = p.findModule (out);
    // The first card sits at the margin of 40 on both axes.
    EXPECT_EQ (juce::Point<int> (a->x, a->y), juce::Point<int> (40, 40));
    // The next column starts after the margin, the width of the card before it and a gap of 40.
    EXPECT_EQ (b->x, 40 + cardWidth (*a) + 40);
    sketch.layout (1200); // again: the same places
    EXPECT_EQ (juce::Point<int> (a->x, a->y), juce::Point<int> (40, 40));
}

// A column that reaches the height limit goes on in a new column to its right
// (with the same column number), the first card of a column is placed however
// tall it is, an empty column takes no room, and placed cards push the new
// columns to their right: 40 between columns, 30 between cards.
TEST (PatchSketch, AFullColumnSpillsIntoANewColumnToItsRight)
{
    struct Case
    {
        const char* name;
        int cardsInColumn0;
        int heightInCards2; // the height limit, in card heights times two (plus the gaps that fit)
        bool placedCard;
    };
    for (const auto c : { Case { "two fit, the third spills", 3, 4, false }, Case { "a limit below one card", 2, 1, false },
                          Case { "after a placed card", 3, 4, true } })
    {
        SCOPED_TRACE (c.name);
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        PatchSketch sketch (p);
        int placed = -1;
        if (c.placedCard)
        {
            // The column number given here stops mattering once place has fixed the position.
            placed = sketch.add ("fx.wah", 0);
            sketch.place (placed, { 900, 500 });
        }
        std::vector<int> column0;
        for (int i = 0; i < c.cardsInColumn0; ++i)
            column0.push_back (sketch.add ("osc.basic", 0));
        const int inColumn1 = sketch.add ("osc.basic", 1);
        const int inColumn3 = sketch.add ("osc.basic", 3); // column 2 stays empty
        const auto& first = *p.findModule (column0[0]);
        const int h = cardHeight (first), w = cardWidth (first);
        // The first limit holds exactly two cards and the gap between them. With a height of 100
        // it is 230: the cards cover 0 to 100 and 130 to 230 from the column's top, and a third
        // would start at 260. The other limit is half a card, so each card ends up in a column of
        // its own.
        const int limit = c.heightInCards2 == 4 ? 2 * h + 30 : h / 2;
        sketch.layout (limit);

        // New columns start to the right of the placed card, or at the margin when there is none.
        const int x0 = c.placedCard ? 900 + cardWidth (*p.findModule (placed)) + 40 : 40;
        const int perColumn = c.heightInCards2 == 4 ? 2 : 1;
        int x = x0, y = 40;
        for (size_t i = 0; i < column0.size(); ++i)
        {
            // Follows the layout by hand: after each full column the expected place moves one card
            // width and 40 to the right and back to the top. With two to a column the third card
            // lands at x0 + w + 40, 40.
            if (i > 0 && (int) i % perColumn == 0)
            {
                x += w + 40;
                y = 40;
            }
            const auto* m = p.findModule (column0[i]);
            EXPECT_EQ (juce::Point<int> (m->x, m->y), juce::Point<int> (x, y)) << "card " << i;
            y += h + 30;
        }
        const auto* one = p.findModule (inColumn1);
        // x still stands at the last column that column 0 spilled into, so column 1 comes right
        // after that one and not after the first.
        EXPECT_EQ (juce::Point<int> (one->x, one->y), juce::Point<int> (x + w + 40, 40));
        const auto* three = p.findModule (inColumn3);
        // Two steps from the last spilled column, not three: the empty column 2 leaves no gap.
        EXPECT_EQ (juce::Point<int> (three->x, three->y), juce::Point<int> (x + 2 * (w + 40), 40));
        if (c.placedCard)
            EXPECT_EQ (juce::Point<int> (p.findModule (placed)->x, p.findModule (placed)->y), juce::Point<int> (900, 500));
    }
}

TEST (FmPatch, AlgorithmOneAndThirtyTwoLayouts)
{
    {
        BrimvaleZuzaderAudioProcessor p;
        // Byte 31 is algorithm 32, where no operator modulates another: six stand side by side in
        // one row, 280 apart, from x = 330 to x = 1730.
        EXPECT_EQ (buildFmPatchFromVoice (p, voiceWithAlgorithm (31, 0), "V"), "V (alg 32)");
        auto ops = ofType (p, "osc.dxop");
        ASSERT_EQ (ops.size(), 6u);
        for (int n = 0; n < 6; ++n)
        {
            EXPECT_EQ (juce::Point<int> (ops[(size_t) n]->x, ops[(size_t) n]->y), juce::Point<int> (330 + 280 * n, 40));
            // All six operators feed the sum and "com" is 5; in algorithm 1 below two feed it and
            // "com" is 1. In both layouts it is one less than the number of carriers, and 0 on an
            // operator that only modulates.
            EXPECT_EQ (ops[(size_t) n]->module->getKnobValue ("com"), 5.0f);
            EXPECT_TRUE (ops[(size_t) n]->collapsed);
        }
        auto sum = ofType (p, "util.polysum");
        ASSERT_EQ (sum.size(), 1u);
        EXPECT_EQ (juce::Point<int> (sum[0]->x, sum[0]->y), juce::Point<int> (2030, 40));
        EXPECT_EQ (ofType (p, "io.audioOut")[0]->y, 270);
        // None of the operators modulates another here, so no cable may end in a modulation input.
        for (auto& c : p.cables)
            EXPECT_NE (c.toSocket, "fmIn");
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        buildFmPatchFromVoice (p, voiceWithAlgorithm (0, 0), "V");
        auto ops = ofType (p, "osc.dxop");
        // Places in operator order, 1 to 6. Each carrier is at the bottom of its stack, y = 715,
        // and every modulator sits 225 above the operator it feeds: 2 over 1 in the left column,
        // and 4, 5 and 6 over 3 in the right one.
        const juce::Point<int> expected[] = { { 330, 715 }, { 330, 490 }, { 610, 715 }, { 610, 490 }, { 610, 265 }, { 610, 40 } };
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ (juce::Point<int> (ops[(size_t) n]->x, ops[(size_t) n]->y), expected[n]) << n + 1;
        EXPECT_EQ (ops[0]->module->getKnobValue ("com"), 1.0f);
        EXPECT_EQ (ops[2]->module->getKnobValue ("com"), 1.0f);
        EXPECT_EQ (ops[1]->module->getKnobValue ("com"), 0.0f);
        auto sum = ofType (p, "util.polysum");
        EXPECT_EQ (juce::Point<int> (sum[0]->x, sum[0]->y), juce::Point<int> (910, 715));
        EXPECT_EQ (ofType (p, "io.audioOut")[0]->y, 945);
        int fm = 0;
        for (auto& c : p.cables)
            fm += c.toSocket == "fmIn" ? 1 : 0;
        // One cable in the left stack and three in the right one.
        EXPECT_EQ (fm, 4);
    }
    {
        // Algorithm 4 with feedback 7: operator 4 feeds operator 6's feedback input.
        BrimvaleZuzaderAudioProcessor p;
        buildFmPatchFromVoice (p, voiceWithAlgorithm (3, 7), "V");
        auto ops = ofType (p, "osc.dxop");
        EXPECT_EQ (ops[5]->module->getKnobValue ("feedback"), 7.0f);
        bool fb = false;
        for (auto& c : p.cables)
            fb = fb || (c.fromModule == ops[3]->id && c.toModule == ops[5]->id && c.toSocket == "fbIn");
        EXPECT_TRUE (fb);
    }
    BrimvaleZuzaderAudioProcessor p;
    // An algorithm byte beyond the last one is held to 31, so 40 builds algorithm 32 instead of
    // reading past the table.
    EXPECT_EQ (buildFmPatchFromVoice (p, voiceWithAlgorithm (40, 0), "V"), "V (alg 32)");
}

// Every byte of the voice reaches its own control: each operator's block
// (operator 6's first) and the global bytes carry values distinct from one
// another, with the bits above each small field set so the masks show.
TEST (FmPatch, EveryVoiceByteReachesItsCard)
{
    VcedVoice voice;
    auto& v = voice.image;
    for (int n = 1; n <= 6; ++n)
    {
        // Operator 6 comes first in the image, so the block of operator n starts at (6 - n) * 21:
        // 0 for operator 6 and 105 for operator 1.
        auto* b = v.data() + (6 - n) * 21;
        // Four rates and then four levels: operator 6 gets 60 to 67, and no two operators share a
        // value.
        for (int i = 0; i < 8; ++i)
            b[i] = (juce::uint8) (10 * n + i);
        b[8] = (juce::uint8) (5 * n);
        b[9] = (juce::uint8) (20 + n);
        b[10] = (juce::uint8) (30 + n);
        // The added 4 lies just above a two-bit field, so the control shows the small number only
        // if the builder masks the byte: for operator 3 the byte is 7 and the control must read 3.
        // The 8, 16, 2 and 32 added below do the same for their fields.
        b[11] = (juce::uint8) (4 + n % 4);
        b[12] = (juce::uint8) (8 + (n + 1) % 4);
        b[13] = (juce::uint8) (8 + n % 8);
        b[14] = (juce::uint8) (4 + (n + 2) % 4);
        b[15] = (juce::uint8) (16 + (n + 3) % 8);
        b[16] = (juce::uint8) (90 + n);
        b[17] = (juce::uint8) (2 + n % 2);
        b[18] = (juce::uint8) (32 + n);
        b[19] = (juce::uint8) (40 + n);
        b[20] = (juce::uint8) (n + 3);
    }
    for (int i = 0; i < 4; ++i)
    {
        v[(size_t) (126 + i)] = (juce::uint8) (70 + i);
        v[(size_t) (130 + i)] = (juce::uint8) (80 + i);
    }
    // Algorithm byte 0 makes operators 1 and 3 the carriers, which the cable checks at the end
    // count on.
    v[134] = 0;
    // 5 has its lowest bit set and another above it; the operators' keySync must come out as 1.
    v[136] = 5;
    // These go to bytes 137 to 143. The fifth is 3, which has to be masked down to a keySync of 1
    // on the LFO card.
    const juce::uint8 lfoBytes[] = { 11, 12, 13, 14, 3, 4, 6 };
    std::copy (std::begin (lfoBytes), std::end (lfoBytes), v.begin() + 137);

    // The byte is stored 24 above the value it means: 30 is up 6, 24 is no change and 0 is down
    // 24.
    for (auto [transposeByte, transpose] : { std::pair { 30, 6.0f }, { 24, 0.0f }, { 0, -24.0f } })
    {
        SCOPED_TRACE (transposeByte);
        v[144] = (juce::uint8) transposeByte;
        BrimvaleZuzaderAudioProcessor p;
        buildFmPatchFromVoice (p, voice, "V");
        const auto ops = ofType (p, "osc.dxop");
        ASSERT_EQ (ops.size(), 6u);
        for (int n = 1; n <= 6; ++n)
        {
            SCOPED_TRACE ("operator " + juce::String (n));
            const auto* m = ops[(size_t) n - 1]->module.get();
            for (int i = 1; i <= 4; ++i)
            {
                // r1 to r4 are bytes 0 to 3 of the block and l1 to l4 are bytes 4 to 7, so for
                // operator 2 r1 is 20 and l4 is 27.
                EXPECT_EQ (m->getKnobValue ("r" + juce::String (i)), (float) (10 * n + i - 1));
                EXPECT_EQ (m->getKnobValue ("l" + juce::String (i)), (float) (10 * n + i + 3));
            }
            // The masked values of the block filled above. opNum is not in the voice at all; it
            // comes from the operator's place.
            const std::pair<const char*, float> expected[] = {
                { "breakPoint", 5.0f * n },  { "leftDepth", 20.0f + n }, { "rightDepth", 30.0f + n },
                { "leftCurve", (float) (n % 4) }, { "rightCurve", (float) ((n + 1) % 4) }, { "rateScale", (float) (n % 8) },
                { "ams", (float) ((n + 2) % 4) }, { "velSens", (float) ((n + 3) % 8) }, { "level", 90.0f + n },
                { "mode", (float) (n % 2) },  { "coarse", (float) n },    { "fine", 40.0f + n },
                { "detune", n + 3.0f },       { "keySync", 1.0f },        { "opNum", (float) n },
            };
            for (auto [param, value] : expected)
                EXPECT_EQ (m->getKnobValue (param), value) << param;
        }

        const auto eg = ofType (p, "util.dxpitcheg");
        ASSERT_EQ (eg.size(), 1u);
        for (int i = 1; i <= 4; ++i)
        {
            EXPECT_EQ (eg[0]->module->getKnobValue ("r" + juce::String (i)), 69.0f + i);
            EXPECT_EQ (eg[0]->module->getKnobValue ("l" + juce::String (i)), 79.0f + i);
        }
        EXPECT_EQ (eg[0]->module->getKnobValue ("transpose"), transpose);

        const auto lfo = ofType (p, "util.dxlfo");
        ASSERT_EQ (lfo.size(), 1u);
        const std::pair<const char*, float> lfoValues[] = { { "speed", 11 }, { "delay", 12 }, { "pmd", 13 }, { "amd", 14 },
                                                            { "keySync", 1 }, { "wave", 4 },  { "pms", 6 } };
        for (auto [param, value] : lfoValues)
            EXPECT_EQ (lfo[0]->module->getKnobValue (param), value) << param;

        // The wheel drives the LFO; the pitch envelope and the LFO reach every
        // operator; the carriers (1 and 3 in the first algorithm) feed the sum.
        const auto controls = ofType (p, "io.midicontrols");
        const auto sum = ofType (p, "util.polysum");
        const auto out = ofType (p, "io.audioOut");
        ASSERT_EQ (controls.size(), 1u);
        ASSERT_EQ (sum.size(), 1u);
        ASSERT_EQ (out.size(), 1u);
        // Looks for an exact cable at any position, so the order in which the builder connects
        // things stays free.
        const auto has = [&p] (int from, const char* fromPort, int to, const char* toPort) {
            return std::find (p.cables.begin(), p.cables.end(), Cable { from, fromPort, to, toPort }) != p.cables.end();
        };
        EXPECT_TRUE (has (controls[0]->id, "wheelOut", lfo[0]->id, "wheelIn"));
        for (int n = 0; n < 6; ++n)
        {
            EXPECT_TRUE (has (eg[0]->id, "pitchOut", ops[(size_t) n]->id, "pitchIn")) << n + 1;
            EXPECT_TRUE (has (lfo[0]->id, "pitchOut", ops[(size_t) n]->id, "pitchIn")) << n + 1;
            EXPECT_TRUE (has (lfo[0]->id, "amOut", ops[(size_t) n]->id, "amIn")) << n + 1;
            // Compared with a condition instead of just expected to be true, so a modulator that
            // reached the sum would fail as well as a carrier that did not.
            EXPECT_EQ (has (ops[(size_t) n]->id, "audioOut", sum[0]->id, "audioIn"), n == 0 || n == 2) << n + 1;
        }
        EXPECT_TRUE (has (sum[0]->id, "audioOut", out[0]->id, "audioIn"));
        EXPECT_EQ (out[0]->module->getKnobValue ("level"), 0.8f);
    }
}

TEST (FmPatch, AFixedSeedSoundsAsFm)
{
    BrimvaleZuzaderAudioProcessor p;
    // Category -1 draws from the whole bank.
    const auto name = p.buildGeneratedPatch (makeBuiltinFmPatchBuilder (3, -1));
    EXPECT_TRUE (name.startsWith ("FM ")) << name;
    const auto out = renderChord (p);
    // Guards against a patch that builds and stays silent.
    EXPECT_GT (test::peakOf (out), 0.01f);
    EXPECT_LE (test::peakOf (out), 1.0f);
    // The categories run from 0 to 6, so 7 leaves no voice to draw and the builder comes back
    // empty. A caller has to test it before calling.
    EXPECT_FALSE (makeBuiltinFmPatchBuilder (3, 7));
    EXPECT_TRUE (makeBuiltinFmPatchBuilder (3, 3));
}

namespace
{
// The position a seed draws among n voices: the seed scrambled by the golden
// ratio step and the 32-bit finaliser, one step of the 48-bit generator, its
// 32-bit output times n shifted down by 32.
int drawnPosition (std::uint32_t seed, int n)
{
    // Spelled out here instead of asking Dice, so a change to the generator shows as a wrong voice
    // and does not move both sides at once.
    std::uint32_t x = seed + 0x9e3779b9u;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    // The product can pass 64 bits and wrap. The low 48 bits stay right all the same, because 2^48
    // divides 2^64, and the mask keeps just those.
    const std::uint64_t state = ((std::uint64_t) x * 0x5DEECE66Dull + 11u) & ((1ull << 48) - 1u);
    const auto out = (std::uint32_t) (state >> 16);
    // Scales the output to 0 up to n - 1 without a division: an output of 0x80000000 with 86
    // voices gives 43, and the largest output still stays below n.
    return (int) (((std::uint64_t) out * (std::uint64_t) n) >> 32);
}
} // namespace

// A built-in voice's patch is named "FM", its category and its number within
// the category, two digits at least: the Pad bank's seventh voice is FM Pad 07.
TEST (FmPatch, TheSeedsVoiceIsNamedByItsCategoryAndTwoDigitNumber)
{
    // With n = 65536 the result is the upper half of the output, 0x1697 = 5783, which ties this
    // copy to the value pinned in the Dice test.
    EXPECT_EQ (drawnPosition (0, 1u << 16), (int) (0x1697ab44u >> 16)); // the first output from seed 0

    const auto& bank = getBuiltinOpaltoneVoices();
    const auto categories = getOpaltoneVoiceCategories();
    struct Case
    {
        const char* category; // nullptr: any
        int position;         // among the candidates
        const char* label;
    };
    // Positions count from 0 and labels from 1, so 6 is "07". Pad 85 and Lead 69 are the last of
    // their categories, and 298 is the last of the whole bank, which falls on the fifteenth Pluck.
    const Case cases[] = {
        { "Pad", 6, "FM Pad 07" },    { "Pad", 85, "FM Pad 86" },   { "Keys", 0, "FM Keys 01" },
        { "Lead", 69, "FM Lead 70" }, { nullptr, 0, "FM Bass 01" }, { nullptr, 298, "FM Pluck 15" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int category = c.category != nullptr ? categories.indexOf (c.category) : -1;
        // Pointers into the bank in bank order. The position drawn means the same voice only if
        // the builder goes through its candidates in that order too.
        std::vector<const BuiltinOpaltoneVoice*> candidates;
        for (auto& entry : bank)
            if (category < 0 || entry.category == category)
                candidates.push_back (&entry);
        std::uint32_t seed = 0;
        // Tries seeds until one draws the wanted position. Among 299 voices that takes about 299
        // tries on average, so the bound is far off and keeps a wrong formula from looping for
        // ever.
        while (seed < 200000 && drawnPosition (seed, (int) candidates.size()) != c.position)
            ++seed;
        ASSERT_LT (seed, 200000u);
        auto build = makeBuiltinFmPatchBuilder (seed, category);
        ASSERT_TRUE (build);
        BrimvaleZuzaderAudioProcessor p;
        const auto& voice = candidates[(size_t) c.position]->voice;
        const int algorithm = juce::jmin ((int) voice.image[134], 31) + 1;
        EXPECT_EQ (build (p), juce::String (c.label) + " (alg " + juce::String (algorithm) + ")");
        // The chosen voice is the one built.
        BrimvaleZuzaderAudioProcessor q;
        // The reference patch is made straight from the expected voice. Equal text shows that the
        // label and the sound belong together.
        buildFmPatchFromVoice (q, voice, c.label);
        EXPECT_EQ (patchText (p), patchText (q));
    }
}

TEST (OpaltoneBuiltinBank, BuiltInVoices)
{
    const auto& voices = getBuiltinOpaltoneVoices();
    ASSERT_EQ (voices.size(), 299u);
    EXPECT_EQ (voices.front().category, 0);
    EXPECT_EQ (voices.front().number, 1);
    EXPECT_EQ (voices.back().category, 6);
    EXPECT_EQ (voices.back().number, 15);
    // One count for each category in order; they add up to the 299 voices checked above.
    const int counts[] = { 59, 28, 36, 5, 70, 86, 15 };
    int perCategory[7] = {};
    for (auto& v : voices)
    {
        ++perCategory[v.category];
        // The voices carry just the category in their own name, "FM BASS" for example. The number
        // in a patch name comes from the separate number field.
        EXPECT_EQ (v.voice.name, "FM " + getOpaltoneVoiceCategories()[v.category].toUpperCase());
        for (auto b : v.voice.image)
            ASSERT_LT (b, 128);
    }
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ (perCategory[c], counts[c]);
}

TEST (OpaltoneSysEx, DumpsReadBackAndBadFilesAreRefused)
{
    std::vector<VcedVoice> ours;
    // Every ninth voice, up to index 279, so the 32 come from different parts of the bank.
    for (int i = 0; i < 32; ++i)
        ours.push_back (getBuiltinOpaltoneVoices()[(size_t) i * 9].voice);
    const auto bulk = bulkDump (ours);
    ASSERT_EQ (bulk.getSize(), 4104u);
    const auto bank = parseOpaltoneSysEx (bulk.getData(), bulk.getSize(), "ours");
    ASSERT_EQ (bank.voices.size(), 32u);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ (bank.voices[i].image, ours[i].image) << i;

    // The bare 4096-byte bank reads the same voices.
    const auto bare = parseOpaltoneSysEx (static_cast<const char*> (bulk.getData()) + 6, 4096, "bare");
    EXPECT_EQ (bare.voices.size(), 32u);

    juce::MemoryBlock two = singleDump (ours[3]);
    // Two messages in one block. The reader has to go on after the first end mark and keep the
    // order of the file.
    two.append (singleDump (ours[4]).getData(), 163);
    const auto singles = parseOpaltoneSysEx (two.getData(), two.getSize(), "two");
    ASSERT_EQ (singles.voices.size(), 2u);
    EXPECT_EQ (singles.voices[1].image, ours[4].image);

    // A truncated bulk dump after a complete single voice: the single survives.
    juce::MemoryBlock truncated = singleDump (ours[0]);
    // 3000 of the 4104 bytes leave the dump without its end. Its voices are dropped as a whole,
    // even those whose 128 bytes are all there.
    truncated.append (bulk.getData(), 3000);
    EXPECT_EQ (parseOpaltoneSysEx (truncated.getData(), truncated.getSize(), "t").voices.size(), 1u);

    juce::MemoryBlock wrongHeader (bulk);
    // Changes just the second header byte. The block stays 4104 bytes long, so it cannot pass for
    // a bare 4096-byte bank either.
    wrongHeader[1] = 0x41;
    const struct { const char* what; const juce::MemoryBlock* data; } refused[] = {
        { "wrong maker", &wrongHeader }, { "0 bytes", nullptr },
    };
    for (auto& r : refused)
    {
        const auto b = r.data != nullptr ? parseOpaltoneSysEx (r.data->getData(), r.data->getSize(), "x") : parseOpaltoneSysEx (nullptr, 0, "x");
        EXPECT_TRUE (b.voices.empty()) << r.what;
        // A file that gave no voices needs a message for the user; the checks below pin both texts
        // and show that a good bank gives none.
        EXPECT_TRUE (sysExLoadMessage (r.data != nullptr ? r.data->getSize() : 0, b).isNotEmpty()) << r.what;
    }
    // One byte over the limit is enough, and the size message takes the place of the one about
    // missing voices.
    EXPECT_EQ (sysExLoadMessage (maxOpaltoneBankFileBytes + 1, OpaltoneVoiceBank {}),
               "That file is too large for an Opaltone SysEx file.");
    EXPECT_EQ (sysExLoadMessage (0, OpaltoneVoiceBank {}), "No Opaltone voices found in that file.");
    EXPECT_TRUE (sysExLoadMessage (bulk.getSize(), bank).isEmpty());

    // Every usable voice of a long file is read: 40 bulk dumps after 2 MB of
    // other bytes give 1280 voices, in file order, and no message.
    juce::MemoryBlock collection (2 * 1024 * 1024, true);
    for (int k = 0; k < 40; ++k)
        collection.append (bulk.getData(), bulk.getSize());
    const auto all = parseOpaltoneSysEx (collection.getData(), collection.getSize(), "collection");
    ASSERT_EQ (all.voices.size(), 1280u);
    // Voice 1279 is the last one of the fortieth dump, as 39 * 32 + 31 = 1279.
    EXPECT_EQ (all.voices[1279].image, ours[31].image);
    EXPECT_TRUE (sysExLoadMessage (collection.getSize(), all).isEmpty());
}

TEST (OpaltoneSysEx, NamesAndLimits)
{
    // The comparison ignores letter case and outer blanks and takes the whole name, so " init " is
    // a placeholder and "initial" is not. An empty name and a lone dash count as placeholders too.
    for (auto [name, placeholder] : { std::pair { "INIT VOICE", true }, { " init ", true }, { "default", true }, { "-", true },
                                      { "", true }, { "initial", false }, { "BRASS 1", false } })
        EXPECT_EQ (isPlaceholderVoiceName (name), placeholder) << name;

    std::array<juce::uint8, 155> image {};
    // The name takes bytes 145 to 154. After the five letters come control bytes, which read as
    // blanks and are then trimmed, leaving "BELLS".
    for (int i = 0; i < 10; ++i)
        image[(size_t) (145 + i)] = (juce::uint8) (i < 5 ? "BELLS"[i] : 0x05);
    EXPECT_EQ (makeVcedVoice (image.data()).name, "BELLS");

    // Starts from a valid packed voice and raises four fields above their range. Unpacking holds
    // each to its own top: 40 to 31, 15 to 14, 7 to 5 and 60 to 48.
    auto packed = pack (makeVcedVoice (image.data()));
    packed[110] = 40;
    packed[12] = (juce::uint8) (15 << 3);
    // The middle three bits of this shared byte hold the value; the bits on either side stay zero.
    packed[116] = (juce::uint8) (7 << 1);
    packed[117] = 60;
    const auto v = unpackVmemVoice (packed.data());
    EXPECT_EQ (v.image[134], 31);
    EXPECT_EQ (v.image[20], 14);
    EXPECT_EQ (v.image[142], 5);
    EXPECT_EQ (v.image[144], 48);

    // The detune of every operator block (operator 6 first, 17 packed bytes
    // each, bits 3-6 of its byte 12) is held to 14; 14 and below stay.
    for (int op = 0; op < 6; ++op)
        for (auto [detune, kept] : { std::pair { 15, 14 }, { 14, 14 }, { 7, 7 }, { 0, 0 } })
        {
            auto block = pack (makeVcedVoice (image.data()));
            // The low three bits carry a 5 beside the detune. Limiting the detune must leave them
            // alone: 15 and 5 make 125, which comes back as 14 and 5.
            block[(size_t) (op * 17 + 12)] = (juce::uint8) ((detune << 3) | 5);
            const auto u = unpackVmemVoice (block.data());
            EXPECT_EQ (u.image[(size_t) (op * 21 + 20)], kept) << "block " << op << " detune " << detune;
            EXPECT_EQ (u.image[(size_t) (op * 21 + 13)], 5) << "its rate scaling stays";
        }
}

// A name byte shows its low seven bits; a control byte and 127 show as a
// blank; trailing blanks go, leading ones stay.
TEST (OpaltoneSysEx, NameBytesAsShown)
{
    // Bit 7 is cleared first and the result judged afterwards: 0xc2 becomes "B", 0xa0 a blank, and
    // 0xff becomes 127 and so a blank as well. In the last case everything turns blank and the
    // name is empty.
    const struct
    {
        std::array<int, 10> bytes;
        const char* name;
    } cases[] = {
        { { ' ', ' ', 'P', 'A', 'D', ' ', ' ', ' ', ' ', ' ' }, "  PAD" },
        { { 'A', 127, 'B', 0, 0, 0, 0, 0, 0, 0 }, "A B" },
        { { 0xc2, 0xd2, 0xc1, 0xd3, 0xd3, 0xa0, 0xb1, 0x20, 0x20, 0x20 }, "BRASS 1" },
        { { 'X', 0x1f, 'Y', 0x80, 'Z', 0xff, '!', 0, 0, 0 }, "X Y Z !" },
        { { 0, 0x0a, 0x80, 0x9f, 127, 0xff, ' ', 0, 0, 0 }, "" },
    };
    for (const auto& c : cases)
    {
        std::array<juce::uint8, 155> image {};
        for (int i = 0; i < 10; ++i)
            image[(size_t) (145 + i)] = (juce::uint8) c.bytes[(size_t) i];
        EXPECT_EQ (makeVcedVoice (image.data()).name, c.name);
        // The packed form reads its name bytes the same way.
        std::array<juce::uint8, 128> packed {};
        // The name takes the last ten bytes of the packed form, whole bytes with no neighbour
        // sharing them.
        for (int i = 0; i < 10; ++i)
            packed[(size_t) (118 + i)] = (juce::uint8) c.bytes[(size_t) i];
        EXPECT_EQ (unpackVmemVoice (packed.data()).name, c.name);
    }
}

// Whole bytes of a packed voice are taken with bit 7 cleared and held to 99.
TEST (OpaltoneSysEx, PackedWholeBytesAreHeldTo99)
{
    // Where one whole byte lies in the packed form and where it lands in the image.
    struct Field
    {
        int packed, image;
    };
    std::vector<Field> fields;
    for (int op = 0; op < 6; ++op)
    {
        // The first 11 bytes of an operator keep their order. After them the packed block closes
        // up, so its bytes 14 and 16 land at 16 and 19.
        for (int i = 0; i < 11; ++i)
            fields.push_back ({ op * 17 + i, op * 21 + i });
        fields.push_back ({ op * 17 + 14, op * 21 + 16 });
        fields.push_back ({ op * 17 + 16, op * 21 + 19 });
    }
    for (int i = 0; i < 8; ++i)
        fields.push_back ({ 102 + i, 126 + i });
    for (int i = 0; i < 4; ++i)
        fields.push_back ({ 112 + i, 137 + i });
    // Bit 7 goes before the limit is applied: 0xff becomes 127 and then 99, while 0xb2 is 178,
    // becomes 50 and stays there. Limiting first would have turned 0xb2 into 99.
    for (auto [byte, held] : { std::pair { 0xff, 99 }, { 120, 99 }, { 100, 99 }, { 99, 99 }, { 0xb2, 50 }, { 0, 0 } })
        for (const auto& f : fields)
        {
            // All other bytes are zero, so a value that shows up in the image can only come from
            // the byte under test.
            std::array<juce::uint8, 128> packed {};
            packed[(size_t) f.packed] = (juce::uint8) byte;
            EXPECT_EQ (unpackVmemVoice (packed.data()).image[(size_t) f.image], held)
                << "packed byte " << f.packed << " = " << byte;
        }
}

TEST (FmGenerator, SubCategoriesAndLoadedBanks)
{
    // The choice is kept outside any processor and outlives this test. The second toggle below
    // takes it back; without it, later tests would draw from Bass alone.
    toggleSubCategory ("FM", "Bass");
    EXPECT_EQ (getSubCategory ("FM"), "Bass");
    for (std::uint32_t seed : { 2u, 9u, 40u })
    {
        BrimvaleZuzaderAudioProcessor p;
        EXPECT_EQ (p.buildGeneratedPatch (findGenerator ("gen.FM")->makeBuilder (seed)), "Random FM");
        // The ticked sub-category's voice: the patch a Bass pick of that seed builds.
        BrimvaleZuzaderAudioProcessor bass;
        bass.buildGeneratedPatch (makeBuiltinFmPatchBuilder (seed, 0));
        // Compared from <Modules> on, because the two builds have different names, "Random FM" and
        // one that starts with "FM Bass".
        EXPECT_EQ (patchText (p).fromFirstOccurrenceOf ("<Modules>", true, false),
                   patchText (bass).fromFirstOccurrenceOf ("<Modules>", true, false)) << seed;
    }
    EXPECT_EQ (findGenerator ("gen.FM")->statusText(), "Bass");
    toggleSubCategory ("FM", "Bass");
    EXPECT_TRUE (getSubCategory ("FM").isEmpty());

    OpaltoneVoiceBank bank;
    bank.voices.push_back (getBuiltinOpaltoneVoices()[0].voice);
    // Nine banks go into a list that keeps eight, the newest first, so "bank 0" falls off the end.
    for (int i = 0; i < 9; ++i)
    {
        bank.name = "bank " + juce::String (i);
        EXPECT_TRUE (rememberSysExBank (bank));
    }
    EXPECT_EQ (getLoadedSysExBanks().size(), 8u);
    EXPECT_EQ (getLoadedSysExBanks().front().name, "bank 8");
    EXPECT_EQ (getLoadedSysExBanks().back().name, "bank 1");
    bank.name = "bank 4";
    // A bank whose name is already in the list moves to the front and is not added a second time,
    // so the size stays at eight.
    rememberSysExBank (bank);
    EXPECT_EQ (getLoadedSysExBanks().front().name, "bank 4");
    EXPECT_EQ (getLoadedSysExBanks().size(), 8u);
    // A bank without voices is turned down, as there would be nothing to pick from it.
    EXPECT_FALSE (rememberSysExBank (OpaltoneVoiceBank { "empty", {} }));
}

namespace
{
// The items of a menu, sub-menus flattened one level, with their tick.
struct MenuLine
{
    juce::String text;
    bool header = false, separator = false, ticked = false;
    // Points into the menu that was read, so that menu must outlive its lines.
    const juce::PopupMenu::Item* item = nullptr;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator stands before the first item until next is called, so the loop condition both
    // moves it and checks for the end.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        lines.push_back ({ item.text, item.isSectionHeader, item.isSeparator, item.isTicked, &item });
    }
    return lines;
}
} // namespace

TEST (FmGenerator, MenuTicksASubCategoryAndOffersTheSysExFile)
{
    juce::String chosenTitle, chosenPatterns;
    int refreshes = 0;
    // Stands in for the user interface: the callbacks record what the menu asks for, and no dialog
    // opens.
    MenuContext context;
    context.refresh = [&] { ++refreshes; };
    // The third argument is the function to call with the chosen file. It is left unused, so no
    // bank gets loaded here.
    context.chooseFile = [&] (const juce::String& title, const juce::String& patterns, auto) {
        chosenTitle = title;
        chosenPatterns = patterns;
    };
    const auto* fm = findGenerator ("gen.FM");
    ASSERT_NE (fm, nullptr);
    toggleSubCategory ("FM", "Pad");

    juce::PopupMenu menu;
    fm->buildMenu (menu, context);
    const auto lines = linesOf (menu);
    const auto categories = getOpaltoneVoiceCategories();
    // At least a header, the categories, a separator and the file item. The size is asserted first
    // because the lines are read by index below.
    ASSERT_GE (lines.size(), (size_t) categories.size() + 3);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "FM");
    for (int k = 0; k < categories.size(); ++k)
    {
        EXPECT_EQ (lines[(size_t) k + 1].text, categories[k]);
        EXPECT_EQ (lines[(size_t) k + 1].ticked, categories[k] == "Pad") << categories[k];
    }
    EXPECT_TRUE (lines[lines.size() - 2].separator);
    EXPECT_EQ (lines.back().text, "Load Opaltone SysEx (.syx)...");

    // Ticking the chosen one again clears the choice, and the row's text with it.
    lines[6].item->action();
    EXPECT_EQ (getSubCategory ("FM"), juce::String());
    EXPECT_EQ (fm->statusText(), juce::String());
    // The menu's owner has to be told once that the choice changed, so it can redraw the row.
    EXPECT_EQ (refreshes, 1);

    lines.back().item->action();
    EXPECT_EQ (chosenTitle, "Load Opaltone SysEx");
    EXPECT_EQ (chosenPatterns, "*.syx;*.SYX");
}

TEST (FmGenerator, BankMenuNumbersTheVoicesAndBuildsTheChosenOne)
{
    OpaltoneVoiceBank bank;
    bank.name = "My Bank";
    auto named = getBuiltinOpaltoneVoices()[0].voice;
    // The two blanks inside the name have to survive into the menu text and the patch name.
    named.name = "BRASS  1";
    auto blank = getBuiltinOpaltoneVoices()[1].voice;
    // A name of blanks is shown as it is in the menu, but a patch cannot be named by it, so the
    // bank's name takes its place below.
    blank.name = "   ";
    bank.voices = { named, blank };

    BuildFunction chosen;
    // Choosing a line does not build anything yet. It hands over a function, which the test keeps
    // and runs on its own processor.
    const auto menu = makeSysExBankMenu (bank, [&] (BuildFunction build) { chosen = std::move (build); });
    const auto lines = linesOf (menu);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].text, "01  BRASS  1");
    EXPECT_EQ (lines[1].text, "02     ");

    // Works out the number in the patch name as the builder does: held to 31, then counted from 1.
    const auto algorithm = [] (const VcedVoice& v) { return juce::String (juce::jmin<int> (v.image[134], 31) + 1); };
    lines[0].item->action();
    ASSERT_TRUE ((bool) chosen);
    BrimvaleZuzaderAudioProcessor p;
    EXPECT_EQ (p.buildGeneratedPatch (chosen), "BRASS  1 (alg " + algorithm (named) + ")");
    lines[1].item->action();
    // The same processor is used again, so the second build also has to replace the first patch.
    EXPECT_EQ (p.buildGeneratedPatch (chosen), "My Bank (alg " + algorithm (blank) + ")");

    // A bank of several dumps is one list, numbered on past 32.
    OpaltoneVoiceBank big;
    big.name = "Big";
    big.voices.assign (40, named);
    // No callback is needed, since none of these items is chosen.
    const auto bigMenu = makeSysExBankMenu (big, {}); // the lines point into it
    const auto bigLines = linesOf (bigMenu);
    ASSERT_EQ (bigLines.size(), 40u);
    EXPECT_EQ (bigLines[32].text, "33  BRASS  1");
    EXPECT_EQ (bigLines.back().text, "40  BRASS  1");
    for (auto& line : bigLines)
        EXPECT_EQ (line.item->subMenu, nullptr) << line.text;
}
