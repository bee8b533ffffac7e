// The approximate import of Ridgeline programs and banks into Pinecrest's
// NATIVE engine: the block reader, the name tables, the matrix placement and
// the import of the files of the fixture's table, with their report.

#include "PinecrestRidgelineFixture.h"
#include "PinecrestTestRig.h"
#include "TestSupport.h"
#include "hosted/pinecrest/interface/PinecrestRidgelineImport.h"

#include <map>
#include <set>

using namespace PinecrestTest;
using namespace brvl_pinecrest;
namespace fx = pinecrest_ridgeline_fixture;

namespace
{
// Leaves out the reader's optional third argument, the flag that tells whether input was cut; the
// test on large chunks passes it itself.
juce::Array<RidgelineBlock> blocksOf (const fx::Bytes& b) { return readRidgelineBlocks (b.data(), b.size()); }

// One string holds the tags in reading order, so a single comparison checks which blocks were
// read, how many and in what order. No blocks give an empty string.
juce::String tagsOf (const juce::Array<RidgelineBlock>& blocks)
{
    juce::StringArray tags;
    for (const auto& b : blocks)
        tags.add (b.tag);
    return tags.joinIntoString (" ");
}

// toRawText puts quotes around a text and none around a number, so comparing this string also
// checks how a field was classified: the text '8' and the number 8 differ.
juce::String rawFields (const juce::Array<RidgelineField>& fields)
{
    juce::StringArray s;
    for (const auto& f : fields)
        s.add (f.toRawText());
    return s.joinIntoString (" ");
}

// Gives the parameter's position in 0..1, where plain gives it in its own units. An unknown ID
// yields NaN, which fails an EXPECT_NEAR whatever value is expected, so a misspelt ID cannot pass
// unnoticed.
float normalised (PinecrestAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.state.getParameter (id);
    return parameter != nullptr ? parameter->getValue() : std::nanf ("");
}

// Snapshot of the normalised values by parameter ID. Being an ordered map, two snapshots can be
// compared with == to show that nothing moved, or walked entry by entry to find what did.
std::map<juce::String, float> allValues (PinecrestAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

// Moves native, modelled and engine settings away from their defaults, so
// that an import's reset and what it leaves alone both show.
void moveEverything (PinecrestAudioProcessor& p)
{
    // osc_mix is later expected at exactly 0.375 after an import, so 0.9 here makes the reset
    // visible.
    set (p, ids::osc_mix, 0.9);
    set (p, ids::noise, 0.7);
    set (p, ids::h_wet, 0.95);
    set (p, ids::f_type, 4);
    set (p, ids::drive, 0.05);
    // Slot indexes count from 0 while the report's names count from 1, so index 6 is mm7. The
    // known sound fills indexes 0, 3 and 5, which leaves 6 and 10 to show that unused slots are
    // cleared too.
    set (p, matrixSrcId (6), 4);
    set (p, matrixAmtId (10), 33);
    // From here on the settings are ones an import must not touch: the tests expect 3, 0.8 and 0
    // again afterwards, both after a success and after a refusal.
    set (p, ids::a3_f_type, 3);
    set (p, ids::a3_drive, 0.8);
    set (p, ids::engine, 0);
}

struct TempFiles : brimvale::test::TemporaryFolder
{
    juce::File write (const char* name, const fx::Bytes& bytes) const
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }
};

// Looks a file up by name in the fixture's table. An unknown name records a test failure and still
// returns the first entry, so the caller has a valid reference to go on with.
const fx::FileCase& tableCase (const char* file)
{
    // Static, because the function returns a reference into the table: a local one would be
    // destroyed on return. It is built on the first call and shared by the later ones.
    static const auto table = fx::importTable();
    for (const auto& c : table)
        if (juce::String (c.file) == file)
            return c;
    ADD_FAILURE() << "no case " << file;
    return table.front();
}
} // namespace

//==============================================================================
TEST (PinecrestRidgelineBlocks, ReaderCases)
{
    // The broken blocks below are built once here and placed between good ones. A length counts
    // the 8 header bytes (tag and length word) plus the body, which is what makes these lengths
    // wrong.
    const auto known = fx::chunkOf (fx::knownSound());
    auto longBlock = fx::block ("VFS0").number (1);
    // Example: a block at position 8 would end at 8 + 0x7ffffff8 = 0x80000000, which is negative
    // as a signed 32-bit number and would pass a simple "end <= size" check.
    longBlock.lengthOverride = 0x7ffffff8; // position + length would wrap in 32 bits
    // 7 is one less than the header itself. A reader that accepted it would get a negative body
    // size and step to a position inside the same header.
    auto shortLength = fx::block ("VFS0").number (1);
    shortLength.lengthOverride = 7;
    // These two valid blocks follow the broken ones in the cases. Their absence from the expected
    // tags shows that the scan stops at a bad block and does not look for the next good one.
    const auto filter = fx::block ("VFS0").number (0).text ("LP24");
    const auto drive = fx::block ("VD01").number (40);

    struct Case
    {
        const char* about;
        fx::Bytes chunk;
        const char* tags;
    };
    // Tags are stored with their bytes reversed, so SYG2 appears in the data as 2GYS. The second
    // argument of chunkOf is the run of bytes before the first block: five of them put the marker
    // at an odd offset, and an empty list lets the second sound follow the first directly.
    const Case cases[] = {
        { "no 2GYS at all", fx::chunkOf ({ filter, drive }), "" },
        { "empty", {}, "" },
        { "the marker with no room for a header", { 0, '2', 'G', 'Y', 'S', 9, 0 }, "" },
        { "the marker found at an odd offset", fx::chunkOf ({ fx::block ("SYG2"), filter }, { 1, 2, 3, 4, 5 }),
          "SYG2 VFS0" },
        { "two sounds: the second SYG2 ends the scan",
          fx::concat (fx::chunkOf ({ fx::block ("SYG2"), filter }), fx::chunkOf ({ fx::block ("SYG2"), drive }, {})),
          "SYG2 VFS0" },
        { "a length past the end: not read, nor what follows",
          fx::chunkOf ({ fx::block ("SYG2"), drive, [] {
                             auto b = fx::block ("VFS0").number (1);
                             // 500 is far more than the bytes left in this small chunk, so the
                             // block claims data that is not there.
                             b.lengthOverride = 500;
                             return b;
                         }(),
                         filter }),
          "SYG2 VD01" },
        { "a length that wraps a 32-bit position", fx::chunkOf ({ fx::block ("SYG2"), longBlock, filter }), "SYG2" },
        { "a length below the header", fx::chunkOf ({ fx::block ("SYG2"), shortLength, filter }), "SYG2" },
        { "a tag byte that is not a letter or digit", fx::chunkOf ({ fx::block ("SYG2"), fx::block ("V-S0"), drive }),
          "SYG2" },
        { "the known sound", known,
          "SYG2 MRG0 ML02 ML02 ML02 ME03 ME03 VD01 VFS0 TM01 TM01 TM01 GOD2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tagsOf (blocksOf (c.chunk)), c.tags) << c.about;

    // A block that ends exactly at the end of the data is read.
    auto exact = fx::chunkOf ({ fx::block ("SYG2").number (5) }, {});
    // The chunk is 12 bytes: 8 of header and one 4-byte number. Indexing a juce::Array out of
    // range gives a default element, so a block that was not read fails the comparison and does
    // not crash the test.
    EXPECT_EQ (rawFields (blocksOf (exact)[0].fields), "5");
    // Leaves 11 bytes under a header that still claims 12, the smallest possible overrun.
    exact.pop_back();
    EXPECT_EQ (tagsOf (blocksOf (exact)), "") << "one byte short";
}

// A chunk is read to its end however many fields it holds, past a quarter of
// a million; only a crafted one of millions is cut, and the report says so.
TEST (PinecrestRidgelineBlocks, EveryFieldIsReadAndOnlyMillionsAreCutWithANote)
{
    // SYG2 with `words` number fields (words of 1000), then a VD01 drive block.
    const auto chunkWith = [] (int words) {
        // Built by hand rather than with fx::block so that the number of fields is a plain
        // parameter. The tag goes in byte-reversed, as the reader expects it.
        fx::Bytes b { '2', 'G', 'Y', 'S' };
        fx::putLe32 (b, 8 + 4 * words);
        // 1000 is not accepted as the length of a text, so each word becomes one number field and
        // the field count equals the word count.
        for (int i = 0; i < words; ++i)
            fx::putLe32 (b, 1000);
        b.insert (b.end(), { '1', '0', 'D', 'V' });
        fx::putLe32 (b, 8 + 16);
        // The drive amount is the fourth number of a VD01 block, hence three zeros before the 99.
        for (int v : { 0, 0, 0, 99 })
            fx::putLe32 (b, v);
        return b;
    };

    constexpr int ordinary = 300000;
    // Starts as true so that the check below proves the reader clears the flag itself when nothing
    // was cut.
    bool cut = true;
    const auto chunk = chunkWith (ordinary);
    const auto blocks = readRidgelineBlocks (chunk.data(), chunk.size(), &cut);
    EXPECT_FALSE (cut);
    ASSERT_EQ (tagsOf (blocks), "SYG2 VD01");
    EXPECT_EQ (blocks[0].fields.size(), ordinary);
    // The default of -1 differs from the stored 1000, so a missing last field would show up here.
    EXPECT_EQ (blocks[0].numberAt (ordinary - 1, -1), 1000);

    // The limit is reached inside the SYG2 block, with 10 words to spare. The VD01 block behind it
    // is therefore never reached, which is why the report counts 1 block.
    const auto crafted = fx::program ("Crafted", chunkWith (maxRidgelineElements + 10));
    PinecrestAudioProcessor p;
    // The constructor runs the whole import and writes to the state. This overload takes the bytes
    // from memory and the File as a name for the report; the test does not create a file at that
    // path.
    const RidgelineImportReport r (crafted.data(), crafted.size(), juce::File ("/tmp/Crafted.fxp"), p.state);
    ASSERT_TRUE (r.succeeded);
    EXPECT_TRUE (r.reportText.contains ("Only the first " + juce::String (maxRidgelineElements)
                                        + " blocks and fields were read: the rest of the chunk is left out.\n"))
        << r.reportText.substring (0, 400);
    EXPECT_TRUE (r.reportText.contains ("Patch: Crafted   (FPCh, id LwAF, 1 blocks)\n")) << "the drive block is left out";
}

// The body has no type marks, so the parser has to guess. A word N starts a text if N is an
// accepted length, N bytes follow within the body, the first two are printable and the rest are
// printable or zero. Otherwise the word is a number and parsing goes on just 4 bytes later.
TEST (PinecrestRidgelineBlocks, FieldCases)
{
    struct Case
    {
        const char* about;
        fx::Bytes body;
        const char* fields;
    };
    // The odd numbers are text bytes read as little-endian words. 'L','P','2','4' is 0x3432504c =
    // 875712588, and 'a',1,0,0 is 0x0161 = 353. They show that after a rejected text its bytes are
    // read again as numbers and not skipped.
    const Case cases[] = {
        { "word 8 + LP24 and four zeros", { 8, 0, 0, 0, 'L', 'P', '2', '4', 0, 0, 0, 0 }, "'LP24'" },
        { "word 8 + two control bytes: the number 8, the next field 4 bytes on",
          { 8, 0, 0, 0, 1, 2, 0, 0, 'L', 'P', '2', '4' }, "8 513 875712588" },
        { "length 4 holding ab and two zeros", { 4, 0, 0, 0, 'a', 'b', 0, 0 }, "'ab'" },
        { "length 24 is never a text", [] {
              // All 24 bytes are printable and present, so the length is the sole reason for
              // refusing the text. Six words of 0x61616161 = 1633771873 follow the 24.
              fx::Bytes b { 24, 0, 0, 0 };
              for (int i = 0; i < 24; ++i)
                  b.push_back ('a');
              return b;
          }(),
          "24 1633771873 1633771873 1633771873 1633771873 1633771873 1633771873" },
        { "a text running past the body is a number", { 8, 0, 0, 0, 'a', 'b', 'c', 'd' }, "8 1684234849" },
        { "only the first printable: a number", { 4, 0, 0, 0, 'a', 1, 0, 0 }, "4 353" },
        { "a byte that is neither zero nor printable inside the text", { 4, 0, 0, 0, 'a', 'b', 200, 0 },
          "4 13132385" },
        { "text up to the first zero", { 8, 0, 0, 0, 'S', 'a', 'w', 0, 'x', 'y', 0, 0 }, "'Saw'" },
        { "negative numbers", { 0xfb, 0xff, 0xff, 0xff }, "-5" },
        { "a tail of 1 to 3 bytes is lost", { 7, 0, 0, 0, 1, 2, 3 }, "7" },
        { "nothing", {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rawFields (parseRidgelineFields (c.body.data(), c.body.size())), c.fields) << c.about;

    RidgelineBlock b;
    // 12 bytes are the length word, "Saw" padded to 4, and the number. The temporary block is gone
    // after this statement, so the parsed fields must own their text.
    b.fields = parseRidgelineFields (fx::block ("X").text ("Saw").number (-5).body.data(), 12);
    EXPECT_EQ (b.textAt (0), "Saw");
    EXPECT_EQ (b.numberAt (0, 99), 99) << "a text field gives the default";
    EXPECT_EQ (b.numberAt (1, 99), -5);
    EXPECT_EQ (b.textAt (1), "") << "a number field has no text";
    EXPECT_EQ (b.numberAt (2, 7), 7);
    // A negative index is treated like one past the end. The decoders can thus ask for a fixed
    // position in a block that is too short and get their default.
    EXPECT_EQ (b.numberAt (-1, 7), 7);
    EXPECT_EQ (b.textAt (2), "");
    // firstNumber looks at field 0 and does not search for the first numeric field: field 0 is a
    // text here, so the result is -1 although field 1 holds -5.
    EXPECT_EQ (b.firstNumber(), -1);
    EXPECT_EQ (b.fields[0].toRawText(), "'Saw'");
    EXPECT_EQ (b.fields[1].toRawText(), "-5");
}

TEST (PinecrestRidgelineNames, Tables)
{
    struct Octave
    {
        const char* text;
        int shift;
    };
    // With a foot mark (' or ") the text is a pipe length, where halving goes up an octave: 16
    // gives -1, 8 gives 0, 2 gives 2, and an unlisted 64 gives 0. Without the mark it is a signed
    // octave count clamped to -2..2, and a number too long for an int must clamp to 2 as well, not
    // wrap.
    for (const auto& c : { Octave { "16'", -1 }, Octave { "8'", 0 }, Octave { "2'", 2 }, Octave { "4'", 1 },
                           Octave { "32'", -2 }, Octave { "64'", 0 }, Octave { "16\"", -1 }, Octave { "-1", -1 },
                           Octave { "5", 2 }, Octave { " +1 ", 1 }, Octave { "-7", -2 }, Octave { "", 0 },
                           Octave { "abc", 0 }, Octave { "99999999999999999999", 2 } })
        EXPECT_EQ (octaveShiftFromRidgeline (c.text), c.shift) << c.text;

    // Shared by the filter, LFO and matrix name lookups; value is an index into the matching
    // choice list, or -1 where the lookup reports an unknown name.
    struct Choice
    {
        const char* text;
        int value;
    };
    // Case and outer spaces do not matter. "24+" must give 2 although it also contains 24, so the
    // plus sign has to be tested first. Names with no counterpart, and an empty one, fall back to
    // 1, which is LP24.
    for (const auto& c : { Choice { "LP12", 0 }, Choice { " lp24 ", 1 }, Choice { "24", 1 }, Choice { "LP2+", 2 },
                           Choice { "24+", 2 }, Choice { "BP12", 3 }, Choice { "HP", 4 }, Choice { "Comb", 1 },
                           Choice { "", 1 } })
        EXPECT_EQ (filterTypeFromRidgeline (c.text), c.value) << c.text;
    // An unknown shape such as "Random" falls back to index 1, the triangle, with no sign in the
    // result that it was a guess.
    for (const auto& c : { Choice { "Sine", 0 }, Choice { "Triangle", 1 }, Choice { "Saw Up", 2 },
                           Choice { "Square", 3 }, Choice { "Noise", 4 }, Choice { "Sample & Hold", 5 },
                           Choice { "S/H", 5 }, Choice { "Random", 1 } })
        EXPECT_EQ (lfoWaveFromRidgeline (c.text), c.value) << c.text;

    struct Wave
    {
        const char* text;
        int wave;
        bool exact;
    };
    // A numbered name that exists gets its own index, as "Square 2" gives 6. "Square 9" does not
    // exist, so it falls back to the plain square, and names of no known family, or an empty one,
    // become a saw, both marked as not exact.
    for (const auto& c : { Wave { "Saw Bass 2", 25, true }, Wave { "Supersaw", 2, false }, Wave { "Square 1", 3, true },
                           Wave { "", 2, false }, Wave { "Sine", 0, true }, Wave { "Triangle", 1, true },
                           Wave { "Sawtooth", 2, true }, Wave { "noise white", 4, true },
                           Wave { "Square 2", 6, true }, Wave { "Square 9", 3, false }, Wave { "Organ", 2, false } })
    {
        const auto m = oscWaveFromRidgeline (c.text);
        EXPECT_EQ (m.wave, c.wave) << c.text;
        EXPECT_EQ (m.exact, c.exact) << c.text;
    }
    // Ties the bare index 25 to its name, so a wave inserted earlier in the choice list is noticed
    // here.
    EXPECT_EQ (getOscWaveChoices()[25], "SawBass2");

    // 0 and -1 mean different things: 0 is a row deliberately set to nothing ("- - -" or empty),
    // -1 is a name the table does not know.
    for (const auto& c : { Choice { "Mod Wheel", 6 }, Choice { "Modulation Wheel", 6 }, Choice { "Note Played Exp", 1 },
                           Choice { "Note Played Log", 1 }, Choice { "Note Played Lin", 2 }, Choice { "LFO 3", 18 },
                           Choice { "CC 19", 13 }, Choice { "Constant", 19 }, Choice { "- - -", 0 },
                           Choice { "", 0 }, Choice { "Wind", -1 } })
        EXPECT_EQ (matrixSourceFromRidgeline (c.text), c.value) << c.text;
    // "Filter Cutoff" is the beginning of "Filter Cutoff FM", so a lookup by prefix that tried the
    // shorter name first would give 9 for both.
    for (const auto& c : { Choice { "Filter Cutoff FM", 10 }, Choice { "Filter Cutoff", 9 },
                           Choice { "Filter Res", 11 }, Choice { "Osc 2 Ring", 7 }, Choice { "LFO 2 Speed", 18 },
                           Choice { "Matrix Depth 3", 16 }, Choice { "- - -", 0 }, Choice { "Unison", -1 } })
        EXPECT_EQ (matrixDestinationFromRidgeline (c.text), c.value) << c.text;
    EXPECT_EQ (normaliseRidgelineName ("Square 1"), "square1");
}

//==============================================================================
// The matrix placement, block by block, on a fresh processor.
TEST (PinecrestRidgelineMatrix, Placement)
{
    // used holds stored row numbers from 0, slots holds Pinecrest slots from 1 with 0 free to mean
    // "dropped".
    struct Case
    {
        const char* about;
        int rows;
        std::vector<int> used;
        std::vector<int> slots; // 1-based, in the order of `used`; 0: dropped
        const char* note;
    };
    // With an offset, row r lands in slot r - offset + 1 and the gaps are kept: rows 2, 5, 7 at
    // offset 2 give 1, 4, 6. Rows 1 and 13 span thirteen places, more than the eleven slots, so
    // the rows in use are packed together in order instead. If there are more than eleven in use,
    // the last ones are dropped.
    const Case cases[] = {
        { "rows 2, 5, 7: offset 2", 9, { 2, 5, 7 }, { 1, 4, 6 }, "matrix: 9 rows stored, 3 in use, row offset 2" },
        { "rows 0, 3, 9: offset 0", 10, { 0, 3, 9 }, { 1, 4, 10 }, "matrix: 10 rows stored, 3 in use, row offset 0" },
        { "rows 1 and 13: compacted", 14, { 1, 13 }, { 1, 2 }, "matrix: 14 rows stored, 2 in use, compacted" },
        { "rows 12 to 14: offset 12", 15, { 12, 14 }, { 1, 3 }, "matrix: 15 rows stored, 2 in use, row offset 12" },
        { "twelve rows over more than eleven", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0 }, "matrix: 12 rows stored, 12 in use, compacted" },
        { "nothing in use", 4, {}, {}, "matrix: 4 rows stored, 0 in use, compacted" },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, since the check of the unused slots relies on them
        // starting at 0.
        PinecrestAudioProcessor p;
        RidgelineImportLog log (p.state);
        RidgelineBlock b;
        const auto k = fx::matrixWithRowsInUse (c.rows, c.used);
        b.fields = parseRidgelineFields (k.body.data(), k.body.size());
        // Does two things through the log: it sets the slot parameters in p.state and adds the
        // lines that are checked below.
        b.decodeMatrix (log);
        const auto& lines = log.getLines();
        ASSERT_FALSE (lines.isEmpty()) << c.about;
        // Eight spaces of indent mark a note; lines for a parameter that was set begin with a
        // confidence such as [HIGH].
        EXPECT_EQ (lines[0], "        " + juce::String (c.note)) << c.about;
        std::set<int> written;
        for (size_t j = 0; j < c.used.size(); ++j)
        {
            const int r = c.used[j];
            if (c.slots[j] == 0)
            {
                EXPECT_TRUE (lines.contains ("        matrix row " + juce::String (r) + " dropped (no free slot)"))
                    << c.about;
                continue;
            }
            // From the table's slot numbers, which start at 1, to the index the ID functions take.
            const int slot = c.slots[j] - 1;
            written.insert (slot);
            EXPECT_EQ ((int) plain (p, matrixSrcId (slot)), 3) << c.about << " row " << r;
            // The fixture gives row r the amount r + 1, while source and destination are the same
            // in every row. The amount is therefore what shows that the right row reached the
            // slot: row 5 must arrive as 6.
            EXPECT_FLOAT_EQ (plain (p, matrixAmtId (slot)), (float) (r + 1)) << c.about << " row " << r;
            EXPECT_EQ ((int) plain (p, matrixDstId (slot)), 13) << c.about << " row " << r;
        }
        for (int slot = 0; slot < numMatrixSlots; ++slot)
            if (written.count (slot) == 0)
            {
                EXPECT_EQ (plain (p, matrixSrcId (slot)), 0.0f) << c.about << " slot " << slot + 1;
                EXPECT_EQ (plain (p, matrixAmtId (slot)), 0.0f) << c.about << " slot " << slot + 1;
            }
        // One summary line, three lines for a placed row (source, amount, destination) and one for
        // a dropped row. The twelve-row case gives 1 + 3 * 11 + 1 = 35. This catches extra lines
        // that the checks above would miss.
        EXPECT_EQ (lines.size(), 1 + 3 * (int) written.size() + (int) (c.used.size() - written.size())) << c.about;
    }

    // No amounts between the sources and the destinations: no matrix.
    PinecrestAudioProcessor p;
    RidgelineImportLog log (p.state);
    RidgelineBlock b;
    const auto k = fx::block ("SYG2").number (1).text ("Velocity").text ("Main Pitch").number (5);
    b.fields = parseRidgelineFields (k.body.data(), k.body.size());
    b.decodeMatrix (log);
    // The whole log is compared, so it also shows that no slot was set.
    EXPECT_EQ (log.getLines().joinIntoString ("|"), "        matrix: not found");
}

TEST (PinecrestRidgelineMatrix, ManyDroppedRowsAreCut)
{
    PinecrestAudioProcessor p;
    RidgelineImportLog log (p.state);
    std::vector<int> used;
    // Rows 0 to 10 fill the eleven slots, which leaves 289 rows to be dropped and far too many
    // notes.
    for (int r = 0; r < 300; ++r)
        used.push_back (r);
    RidgelineBlock b;
    const auto k = fx::matrixWithRowsInUse (300, used);
    b.fields = parseRidgelineFields (k.body.data(), k.body.size());
    b.decodeMatrix (log);
    const auto& lines = log.getLines();
    int dropped = 0;
    for (const auto& line : lines)
        dropped += line.contains ("dropped (no free slot)") ? 1 : 0;
    EXPECT_EQ (dropped, RidgelineImportLog::maxDroppedNotes);
    EXPECT_EQ (lines[lines.size() - 1], "        (cut)");
    // Index 10 is the last slot. The limit applies to the notes and must not stop rows from being
    // placed.
    EXPECT_EQ ((int) plain (p, matrixDstId (10)), 13);
}

//==============================================================================
TEST (PinecrestRidgelineImport, TheKnownSoundSetsEveryMappedField)
{
    TempFiles tmp;
    PinecrestAudioProcessor p;
    // Has to come before the import; on an untouched processor a missing reset would go unseen.
    moveEverything (p);
    const auto file = tmp.write ("Known.fxp", tableCase ("Known.fxp").bytes);
    const RidgelineImportReport r (file, p.state);
    ASSERT_TRUE (r.succeeded) << r.statusText;
    EXPECT_EQ (r.patchName, "Glass Keys") << "trimmed";
    EXPECT_EQ (r.statusText, "IMPORTED GLASS KEYS  (see report)");

    struct Normalised
    {
        juce::String id;
        float value;
    };
    // Times and cutoff are compared as dial positions because the import sets the position and not
    // a time in seconds. An attack of raw 2500 gives 0.25, the cutoff raw 700 gives 0.7 and the
    // glide raw 25 gives 0.25.
    for (const auto& c : { Normalised { ids::glide, 0.25f }, Normalised { ids::f_att, 0.25f },
                           Normalised { ids::f_dec, 0.5f }, Normalised { ids::f_rel, 0.75f },
                           Normalised { ids::a_att, 0.1f }, Normalised { ids::a_dec, 0.2f },
                           Normalised { ids::a_rel, 0.3f }, Normalised { ids::f_cut, 0.7f } })
        EXPECT_NEAR (normalised (p, c.id), c.value, 1.0e-6f) << c.id;
    struct Plain
    {
        juce::String id;
        float value;
    };
    // Looked up by name, then pinned to 23 below; a missing name would give -1 and end the test
    // there rather than confuse the later checks.
    const float syncEighth = (float) getLfoSyncNames().indexOf ("1/8");
    ASSERT_EQ (syncEighth, 23.0f);
    // Octave choices are stored as shift + 2, so 16' (-1) is 1 and 2' (+2) is 4. The LFO's raw 550
    // is 5.5 Hz. Stored rows 2, 5 and 7 arrive at slot indexes 0, 3 and 5. The tolerance grows
    // with the value, so an amount of 50 may differ by 0.005.
    for (const auto& c : {
             Plain { lfoWaveId (0), 3 },       Plain { lfoRateId (0), 5.5f },     Plain { lfoSyncId (0), syncEighth },
             Plain { lfoWaveId (1), 5 },       Plain { lfoRateId (1), 0.01f },    Plain { lfoSyncId (1), 0 },
             Plain { ids::f_sus, 0 },          Plain { ids::a_sus, 0.75f },       Plain { ids::drive, 0.4f },
             Plain { ids::f_type, 1 },         Plain { ids::f_res, 0.35f },       Plain { ids::o1_wave_a, 25 },
             Plain { ids::o1_oct_a, 1 },       Plain { ids::o1_wave_b, 0 },       Plain { ids::o1_oct_b, 4 },
             Plain { ids::o1_morph, 0.25f },   Plain { ids::o2_wave_a, 2 },       Plain { ids::o2_oct_a, 1 },
             Plain { ids::o2_wave_b, 3 },      Plain { ids::o2_oct_b, 4 },        Plain { ids::o2_morph, 0.8f },
             Plain { matrixSrcId (0), 6 },     Plain { matrixAmtId (0), 50 },     Plain { matrixDstId (0), 10 },
             Plain { matrixSrcId (3), 1 },     Plain { matrixAmtId (3), -25.5f }, Plain { matrixDstId (3), 2 },
             Plain { matrixSrcId (5), 17 },    Plain { matrixAmtId (5), 12.34f }, Plain { matrixDstId (5), 9 },
         })
        EXPECT_NEAR (plain (p, c.id), c.value, 1.0e-4f * juce::jmax (1.0f, std::abs (c.value))) << c.id;

    // Everything the file does not set is back at its default; the modelled
    // engine and the engine choice are as they were.
    PinecrestAudioProcessor fresh;
    // Has to name each parameter that this file sets. If the importer learns to map another one,
    // its ID must be added here or the loop below reports it as not at its default.
    const std::set<juce::String> mapped {
        ids::glide,    ids::f_att,       ids::f_dec,       ids::f_rel,      ids::a_att,       ids::a_dec,
        ids::a_rel,    ids::f_cut,       lfoWaveId (0),    lfoRateId (0),   lfoSyncId (0),    lfoWaveId (1),
        lfoRateId (1), lfoSyncId (1),    ids::f_sus,       ids::a_sus,      ids::drive,       ids::f_type,
        ids::f_res,    ids::o1_wave_a,   ids::o1_oct_a,    ids::o1_wave_b,  ids::o1_oct_b,    ids::o1_morph,
        ids::o2_wave_a, ids::o2_oct_a,   ids::o2_wave_b,   ids::o2_oct_b,   ids::o2_morph,    matrixSrcId (0),
        matrixAmtId (0), matrixDstId (0), matrixSrcId (3), matrixAmtId (3), matrixDstId (3), matrixSrcId (5),
        matrixAmtId (5), matrixDstId (5),
    };
    // Taken from a processor that was never changed, so these are the defaults, despite the name.
    const auto before = allValues (fresh);
    for (const auto& [id, value] : allValues (p))
    {
        if (mapped.count (id) > 0)
            continue;
        if (id == ids::a3_f_type)
            EXPECT_EQ (plain (p, id), 3.0f);
        else if (id == ids::a3_drive)
            EXPECT_NEAR (plain (p, id), 0.8f, 1.0e-6f);
        else if (id == ids::engine)
            EXPECT_EQ (plain (p, id), 0.0f);
        else
            EXPECT_NEAR (value, before.at (id), 1.0e-6f) << id << " is not at its default";
    }

    // The report: header, one line per mapping with its confidence, the notes,
    // every block dumped, and what is not decoded.
    const auto lines = juce::StringArray::fromLines (r.reportText);
    EXPECT_EQ (lines[0], "Pinecrest - Ridgeline import report");
    EXPECT_EQ (lines[1], "File:  " + file.getFullPathName());
    EXPECT_EQ (lines[2], "Patch: Glass Keys   (FPCh, id LwAF, 13 blocks)");
    EXPECT_EQ (lines[3], "");
    EXPECT_EQ (lines[4], "MAPPED VALUES  (HIGH = format understood, MEDIUM = scale guessed,");
    EXPECT_EQ (lines[5], "                LOW = meaning guessed, APPROX = nearest Pinecrest equivalent)");
    // Beginnings of lines, in report order. Some entries stop after "= " or "->" because the text
    // of the value is left to the parameter's own formatting.
    const char* const expected[] = {
        "        matrix: 9 rows stored, 3 in use, row offset 2",
        "[HIGH] matrix row 2: Mod Wheel | 50.00% | Filter Cutoff FM  ->  mm1_src = Modulation Wheel",
        "[HIGH]   amount  ->  mm1_amt = 50.00",
        "[HIGH]   destination  ->  mm1_dst = Filter Cutoff FM",
        "[HIGH] matrix row 5: Note Played Exp | -25.50% | Osc 1 Pitch  ->  mm4_src = ",
        "[HIGH]   amount  ->  mm4_amt = -25.50",
        "[LOW] glide mode 'Held' time raw 25  ->  glide = ",
        "[HIGH] lfo 1 wave 'Square'  ->  lfo1_wave = Square",
        "[LOW] lfo 1 freq raw 550 (assumed Hz*100)  ->  lfo1_rate = ",
        "[HIGH] lfo 1 sync '1/8'  ->  lfo1_sync = 1/8",
        "[HIGH] lfo 2 wave ' sample & hold'  ->  lfo2_wave = SamHo",
        "[HIGH] lfo 2 sync 'Off'  ->  lfo2_sync = Off",
        "[MEDIUM] filter env attack raw 2500  ->  f_att = ",
        "[LOW] filter env sustain raw -100 (assumed -100..100)  ->  f_sus = ",
        "[MEDIUM] amp env release raw 3000  ->  a_rel = ",
        "[HIGH] drive raw 40 (Tube mode not modelled)  ->  drive = ",
        "[HIGH] filter type 'LP24'  ->  f_type = LP24",
        "[MEDIUM] filter cutoff raw 700 (dial position /1000)  ->  f_cut = ",
        "[HIGH] filter reso raw 35  ->  f_res = ",
        "[HIGH] osc1 wave A 'Saw Bass 2'  ->  o1_wave_a = SawBass2",
        "[HIGH] osc1 range A '16''  ->  o1_oct_a = -1",
        "[HIGH] osc1 range B '2''  ->  o1_oct_b = +2",
        "[HIGH] osc1 A bal B 25  ->  o1_morph = ",
        "[APPROX] osc2 wave A 'Supersaw'  ->  o2_wave_a = Saw",
        "[HIGH] osc2 wave B 'Square 1'  ->  o2_wave_b = Square",
        "[HIGH] osc2 range B '5'  ->  o2_oct_b = +2",
    };
    int at = 6;
    for (const char* e : expected)
    {
        // Searches from just after the previous hit. Lines in between are allowed, but an expected
        // line that comes too early counts as missing.
        const int found = [&] {
            for (int i = at; i < lines.size(); ++i)
                if (lines[i].startsWith (e))
                    return i;
            return -1;
        }();
        EXPECT_GE (found, 0) << "missing, or out of order: " << e;
        // After a miss the position stays where it was, so one missing line does not make the
        // following ones fail too.
        if (found >= 0)
            at = found + 1;
    }
    EXPECT_EQ (lines.indexOf ("[HIGH] lfo 7 wave 'Sine'  ->  lfo7_wave = Sine"), -1);
    EXPECT_FALSE (r.reportText.contains ("osc3")) << "a third oscillator is not there";
    const int raw = lines.indexOf ("RAW BLOCKS  (for calibrating the unknown fields)");
    ASSERT_GT (raw, 6);
    EXPECT_EQ (lines[raw - 1], "") << "one empty line after the last mapping";
    EXPECT_TRUE (lines[raw + 1].startsWith ("SYG2  1 -3 '- - -' '- - -' 'Mod Wheel'")) << lines[raw + 1];
    EXPECT_EQ (lines[raw + 2], "MRG0  head: 0 0 0 0 25 0");
    EXPECT_EQ (lines[raw + 3], "      tail: ");
    // SYG2 takes one line in this dump and the other twelve blocks take two each, head and tail.
    // MRG0 starts at raw + 2 and GOD2 is eleven blocks later: 2 + 11 * 2 = 24.
    EXPECT_EQ (lines.indexOf ("GOD2  head: 3 '- - -' 42 43"), raw + 24);
    EXPECT_EQ (lines[raw + 25], "      tail: 42 43");
    EXPECT_EQ (lines[raw + 26], "");
    EXPECT_EQ (lines[raw + 27], "Not yet decoded: osc mix, noise, detune, ringmod, filter env depth, fade,");
    EXPECT_EQ (lines[raw + 28], "amp volume/velocity, chorus, spread (probably in VCH0 / GOD2 / SYG2 tail).");
    EXPECT_TRUE (r.reportText.endsWith (lines[raw + 28] + "\n")) << "the last line";
}

TEST (PinecrestRidgelineImport, TableOfFiles)
{
    const juce::String heading ("Pinecrest - Ridgeline import report\n");
    // plainValues is empty for refused files, which are compared as a whole instead. A null
    // reportHas skips the text check.
    struct Expect
    {
        const char* file;
        const char* status;
        std::vector<std::pair<juce::String, float>> plainValues; // after the import
        const char* reportHas = nullptr;
    };
    // In "Negative.fxp" the destination is unknown to the tables. The slot still receives its
    // source and amount, but the destination is set to 0, so the row has no effect and the user
    // can complete it.
    const Expect cases[] = {
        { "Two Sounds.fxb", "IMPORTED TWO SOUNDS  (see report)",
          { { ids::f_type, 1 }, { ids::drive, 0.4f }, { matrixSrcId (0), 6 } },
          "Patch: Two Sounds   (FBCh, id LwAF, 13 blocks)" },
        { "Other Id.fxp", "IMPORTED FOREIGN  (see report)", { { ids::f_type, 1 } },
          "Pinecrest - Ridgeline import report\nWarning: plugin ID is 'Zzzz', Ridgeline uses 'LwAF'.\nFile:  " },
        { "Past End.fxp", "IMPORTED PAST END  (see report)",
          { { ids::drive, 0.7f }, { ids::f_type, 2 }, { ids::glide, 0 }, { matrixSrcId (0), 3 } },
          "Patch: Past End   (FPCh, id LwAF, 2 blocks)" },
        { "Word Eight.fxp", "IMPORTED WORD EIGHT  (see report)", { { ids::f_type, 1 }, { ids::f_res, 0.2f } },
          "[HIGH] filter type 'LP24'  ->  f_type = LP24" },
        { "Twelve Rows.fxp", "IMPORTED TWELVE ROWS  (see report)",
          { { matrixSrcId (0), 3 }, { matrixAmtId (0), 1 }, { matrixAmtId (10), 11 }, { matrixDstId (10), 13 } },
          "        matrix row 11 dropped (no free slot)\n" },
        { "Negative.fxp", "IMPORTED NEGATIVE  (see report)",
          { { matrixSrcId (0), 3 }, { matrixAmtId (0), -25.5f }, { matrixDstId (0), 0 } },
          "        matrix row 0: Velocity | -25.50% | Unison  (unknown destination, slot left off)\n"
          "[HIGH] matrix row 0: Velocity | -25.50% | Unison  ->  mm1_src = Velocity\n"
          "[HIGH]   amount  ->  mm1_amt = -25.50\n"
          "[HIGH]   destination  ->  mm1_dst = - - -\n" },
        { "No Marker.fxp", "IMPORT FAILED: no Ridgeline data found", {} },
        { "Short.fxp", "IMPORT FAILED: cannot read file", {} },
        { "Magic.fxp", "IMPORT FAILED: not an fxp/fxb file", {} },
        { "Params.fxp", "IMPORT FAILED: 'FxCk' presets are not supported (need a chunk preset)", {} },
        { "Short Bank.fxb", "IMPORT FAILED: no Ridgeline data found", {} },
    };
    TempFiles tmp;
    for (const auto& c : cases)
    {
        PinecrestAudioProcessor p;
        moveEverything (p);
        // Taken after the settings were moved, so that a refused import which reset them to their
        // defaults would be caught.
        const auto before = allValues (p);
        const auto file = tmp.write (c.file, tableCase (c.file).bytes);
        const RidgelineImportReport r (file, p.state);
        EXPECT_EQ (r.statusText, c.status) << c.file;
        // The expected outcome is read from the status text, so the table needs no separate flag
        // for it.
        const bool ok = juce::String (c.status).startsWith ("IMPORTED ");
        EXPECT_EQ (r.succeeded, ok) << c.file;
        for (const auto& [id, value] : c.plainValues)
            EXPECT_NEAR (plain (p, id), value, 1.0e-5f) << c.file << " " << id;
        if (c.reportHas != nullptr)
        {
            EXPECT_TRUE (r.reportText.contains (c.reportHas)) << c.file << "\n" << r.reportText;
        }
        // Whatever the outcome, the report begins with its heading.
        EXPECT_TRUE (r.reportText.startsWith (heading)) << c.file << "\n" << r.reportText;
        if (ok)
        {
            // 0.375 has an exact float representation, so a plain equality works here.
            EXPECT_EQ (plain (p, ids::osc_mix), 0.375f) << c.file << ": reset to the default";
            EXPECT_EQ (plain (p, ids::a3_f_type), 3.0f) << c.file;
            EXPECT_EQ (plain (p, ids::engine), 0.0f) << c.file;
            // Cuts the name out of the status, for example TWO SOUNDS. The status shows it in
            // capitals while patchName keeps the file's spelling, hence toUpperCase.
            EXPECT_EQ (r.patchName.toUpperCase(), juce::String (c.status)
                                                      .fromFirstOccurrenceOf ("IMPORTED ", false, false)
                                                      .upToFirstOccurrenceOf ("  (see", false, false))
                << c.file;
        }
        else
        {
            // An exact comparison of every value, which holds only if the file is fully checked
            // before the reset and before the first parameter is written.
            EXPECT_EQ (allValues (p), before) << c.file << ": a refused file changes nothing";
            EXPECT_TRUE (r.patchName.isEmpty()) << c.file;
            EXPECT_FALSE (r.reportText.contains ("File:  ")) << c.file << ": nothing past the heading and a warning";
        }
    }
    // One processor serves the three imports below because what is compared is the report and the
    // status, not the parameters.
    PinecrestAudioProcessor p;
    const RidgelineImportReport foreign (tmp.write ("No Marker.fxp", tableCase ("No Marker.fxp").bytes), p.state);
    EXPECT_EQ (foreign.reportText, heading + "Warning: plugin ID is 'Xyzw', Ridgeline uses 'LwAF'.\n")
        << "after a failure the report keeps the heading and the warning";
    const RidgelineImportReport magic (tmp.write ("Magic.fxp", tableCase ("Magic.fxp").bytes), p.state);
    // The file is refused at its magic number, so there is no warning about the plugin ID as there
    // is for the file above.
    EXPECT_EQ (magic.reportText, heading);
    const RidgelineImportReport missing (tmp.folder.getChildFile ("missing.fxp"), p.state);
    EXPECT_EQ (missing.statusText, "IMPORT FAILED: cannot read file");
    EXPECT_EQ (missing.reportText, heading);
}

TEST (PinecrestRidgelineImport, GlideEnvelopeAndLfoEdges)
{
    // isNormalised chooses how the value is read back: as a dial position or in the parameter's
    // own units.
    struct Case
    {
        fx::Block block;
        juce::String id;
        float value;
        bool isNormalised;
    };
    // The time is the fifth field and the mode name the seventh; the decoder finds them by
    // position, so the zeros must stay.
    const auto glide = [] (const char* mode, int time) {
        return fx::block ("MRG0").number (0).number (0).number (0).number (0).number (time).number (0).text (mode);
    };
    // A first field of 5 selects the third LFO, index 2 in the cases. The rate is the fifth field.
    const auto lfoRate = [] (int raw) {
        return fx::block ("ML02").number (5).number (0).number (0).text ("Sine").number (raw).number (0).text ("xx");
    };
    // A first field of 1 selects the amp envelope. The sustain is the sixth field.
    const auto sustain = [] (int raw) {
        return fx::block ("ME03").number (1).number (0).number (0).number (0).number (0).number (raw).number (0);
    };
    // Glide "Off" gives 0 whatever the time says; otherwise the time is divided by 100 and
    // clamped, so 500 becomes 1. The LFO rate is raw / 100 held to 0.01..32: 10000 would be 100
    // and becomes 32. Sustain is (raw + 100) / 200, so 0 gives 0.5, and 900 is clamped to 1.
    const Case cases[] = {
        { glide ("oFF", 80), ids::glide, 0, false },
        { glide (" Off ", 80), ids::glide, 0, false },
        { glide ("On", 80), ids::glide, 0.8f, true },
        { glide ("On", 500), ids::glide, 1, true },
        { lfoRate (0), lfoRateId (2), 0.01f, false },
        { lfoRate (10000), lfoRateId (2), 32, false },
        { lfoRate (-400), lfoRateId (2), 0.01f, false },
        { sustain (-100), ids::a_sus, 0, false },
        { sustain (0), ids::a_sus, 0.5f, false },
        { sustain (100), ids::a_sus, 1, false },
        { sustain (900), ids::a_sus, 1, false },
    };
    for (const auto& c : cases)
    {
        PinecrestAudioProcessor p;
        // Moves glide off 0 first, so that the "Off" cases pass only if the decoder really writes
        // the 0.
        set (p, ids::glide, 1.5);
        RidgelineImportLog log (p.state);
        RidgelineBlock b;
        b.fields = parseRidgelineFields (c.block.body.data(), c.block.body.size());
        // The decoders are called directly, without the importer, so the test picks the one that
        // belongs to the tag.
        if (c.block.tag == "MRG0")
            b.decodeGlide (log);
        else if (c.block.tag == "ML02")
            b.decodeLfo (log);
        else
            b.decodeEnvelope (log);
        EXPECT_NEAR (c.isNormalised ? normalised (p, c.id) : plain (p, c.id), c.value, 1.0e-5f) << c.id;
        if (c.block.tag == "MRG0")
        {
            // The "Off" cases are the ones with a plain value of 0. The log writes the mode as
            // 'Off' even for "oFF" and " Off ", and rates it higher than a glide time, whose scale
            // is a guess.
            EXPECT_TRUE (log.getLines()[0].startsWith (c.value == 0 && ! c.isNormalised ? "[MEDIUM] glide mode 'Off'"
                                                                                        : "[LOW] glide mode 'On'"))
                << log.getLines()[0];
        }
    }

    // Two blocks setting the same parameter: the later one stays.
    const auto twice = fx::program (
        "Twice", fx::chunkOf ({ fx::block ("SYG2"), fx::block ("VD01").number (0).number (0).number (0).number (20),
                                fx::block ("VD01").number (0).number (0).number (0).number (65) }));
    PinecrestAudioProcessor p;
    const RidgelineImportReport r (twice.data(), twice.size(), juce::File ("/tmp/Twice.fxp"), p.state);
    ASSERT_TRUE (r.succeeded);
    // The two blocks carry 20 and 65. Blocks are decoded in file order, so 65 / 100 is what
    // remains.
    EXPECT_NEAR (plain (p, ids::drive), 0.65f, 1.0e-6f);
    EXPECT_TRUE (r.reportText.contains ("        matrix: not found\n"));
}

// A hostile file is read within bounds and its report stays small.
TEST (PinecrestRidgelineImport, HugeFilesStayBounded)
{
    // A dump far past its bound, and more mapping lines than the report keeps.
    auto many = fx::block ("GOD2").text ("- - -");
    // 200000 numbers in one block make a single very long dump entry.
    for (int i = 0; i < 200000; ++i)
        many.number (i);
    std::vector<fx::Block> blocks { fx::matrixWithRowsInUse (3, { 1 }), many };
    // Each of these blocks adds a mapping line, which overflows the other limit, the one on the
    // log. The last one has i = 4999, so its drive is 99.
    for (int i = 0; i < 5000; ++i)
        blocks.push_back (fx::block ("VD01").number (0).number (0).number (0).number (i % 100));
    const auto bytes = fx::program ("Huge", fx::chunkOf (blocks));
    PinecrestAudioProcessor p;
    const RidgelineImportReport r (bytes.data(), bytes.size(), juce::File ("/tmp/Huge.fxp"), p.state);
    ASSERT_TRUE (r.succeeded);
    // Bounds the report by the dump limit plus 4096 further lines of 200 bytes each, however large
    // the file is.
    EXPECT_LT (r.reportText.getNumBytesAsUTF8(), (size_t) RidgelineImportReport::maxDumpCharacters + 4096 * 200);
    // The two cut marks differ by their indent: this one, at the start of a line, belongs to the
    // raw dump, the indented one below to the mapping log. Both limits must have been hit.
    EXPECT_TRUE (r.reportText.contains ("\n(cut)\n")) << "the dump";
    EXPECT_TRUE (r.reportText.contains ("\n        (cut)\n")) << "the mapping lines";
    EXPECT_NEAR (plain (p, ids::drive), 0.99f, 1.0e-6f) << "every block is still decoded";
    // The closing text is added after the dump was cut, so a shortened report still ends as usual.
    EXPECT_TRUE (r.reportText.endsWith ("(probably in VCH0 / GOD2 / SYG2 tail).\n"));
}
