// Cinder20's files: the outside plug-in's program and bank files written and
// read back, the chunk scanner's tolerance, its own ".cinder20" presets and
// banks, and every refused file leaving the sound, bank and last path alone.

#include <gtest/gtest.h>

#include "hosted/cinder20/Cinder20Files.h"
#include "hosted/cinder20/Cinder20OutsideFiles.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace brvl_cinder20;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Two effect slots, the first of a made-up type, every other byte distinct.
juce::MemoryBlock effectSection (const char* firstName, const char* secondName, bool secondTyped)
{
    juce::MemoryBlock fx ((size_t) effectSectionBytes, true);
    auto* b = static_cast<uint8_t*> (fx.getData());
    for (int i = 0; i < effectSectionBytes; ++i)
        b[i] = (uint8_t) (i * 7 + 3);
    for (int k = 0; k < 2; ++k)
    {
        std::memset (b + 296 * k, 0, 32);
        const char* name = k == 0 ? firstName : secondName;
        std::memcpy (b + 296 * k, name, std::strlen (name));
        std::memcpy (b + 296 * k + 32, k == 0 || secondTyped ? "lyoC" : "xfon", 4);
    }
    return fx;
}

Cinder20Program richProgram (const juce::String& name, int cableCount, uint32_t seed)
{
    Cinder20Program p;
    makeInitProgram (p);
    p.name = name;
    for (auto& v : p.values)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 8) / 16777216.0f;
    }
    // Every output to every input in turn: more than enough distinct pairs.
    for (int out = 0; out < numJacks && (int) p.cables.size() < cableCount; ++out)
        for (int in = 0; in < numJacks && (int) p.cables.size() < cableCount; ++in)
            if (! isInputJack (out) && isInputJack (in))
                p.cables.push_back ({ out, in });
    p.effects = effectSection ("Delay", "Chorus  ", true);
    return p;
}

void expectSameProgram (const Cinder20Program& a, const Cinder20Program& b)
{
    EXPECT_EQ (a.name, b.name);
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (a.values[(size_t) i], b.values[(size_t) i]) << getParameterId (i);
    EXPECT_EQ (a.cables, b.cables);
    EXPECT_EQ (a.effects, b.effects);
}

void putFloat (std::vector<uint8_t>& bytes, size_t at, float f) { std::memcpy (bytes.data() + at, &f, 4); }

// The processor's whole sound and bank, and the file path it remembers.
struct Snapshot
{
    juce::MemoryBlock state;
    juce::String lastPath, programName, bankName;
    int current;
    explicit Snapshot (Cinder20Processor& p)
        : state (stateOf (p)), lastPath (p.lastFilePath), programName (p.programName), bankName (p.bankName),
          current (p.currentProgram)
    {
    }
    bool operator== (const Snapshot& o) const
    {
        return state == o.state && lastPath == o.lastPath && programName == o.programName && bankName == o.bankName
               && current == o.current;
    }
};

struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("cinder20-files");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File write (const juce::String& name, const void* data, size_t size) const
    {
        auto f = folder.getChildFile (name);
        if (size == 0)
            f.create(); // replacing with no bytes would delete it
        else
            f.replaceWithData (data, size);
        return f;
    }
};
} // namespace

TEST (Cinder20Files, OutsideProgramsRoundTripWithTheirSizes)
{
    const auto program = richProgram ("Thirty-one characters long name", 17, 11);
    ASSERT_EQ (program.name.length(), 31);
    const auto fxp = writeOutsideFxp (program);
    EXPECT_EQ (fxp.size(), 2805u);
    juce::String error;
    auto read = readOutsideFile (fxp.data(), fxp.size(), error);
    ASSERT_EQ (read.size(), 1u);
    expectSameProgram (read[0], program);
    EXPECT_EQ (describeOutsideEffects (read[0]), "Delay + Chorus");

    // Banks of 0, 1 and 3: the trailing copy of the current program goes.
    const std::vector<Cinder20Program> three { richProgram ("One", 2, 1), richProgram ("Two", 0, 2),
                                               richProgram ("Three", 5, 3) };
    struct Case
    {
        size_t programs, bytes;
    };
    for (const Case c : { Case { 0, 2208 }, Case { 1, 7698 }, Case { 3, 13188 } })
    {
        const std::vector<Cinder20Program> bank (three.begin(), three.begin() + (long) c.programs);
        const auto fxb = writeOutsideFxb (bank, 2);
        EXPECT_EQ (fxb.size(), c.bytes);
        juce::String bankError;
        const auto back = readOutsideFile (fxb.data(), fxb.size(), bankError);
        ASSERT_EQ (back.size(), c.programs);
        for (size_t i = 0; i < c.programs; ++i)
            expectSameProgram (back[i], bank[i]);
        EXPECT_EQ (bankError, c.programs == 0 ? "No outside-plug-in programs found in the file" : "");
    }
    // The current program repeated last is the stored entry at the limited index.
    const auto fxb = writeOutsideFxb (three, 99);
    Cinder20Program trailing;
    ASSERT_TRUE (parseOutsideProgramChunk (fxb.data() + fxb.size() - (size_t) outsideChunkBytes, (size_t) outsideChunkBytes, trailing));
    EXPECT_EQ (trailing.name, "Three");
    EXPECT_EQ (std::memcmp (fxb.data() + fxb.size() - (size_t) outsideChunkBytes, "gorp", 4), 0);
}

TEST (Cinder20Files, WritersCutNamesAndCablesToTheirFields)
{
    auto program = richProgram (juce::String::repeatedString ("abcd", 10), 18, 5);
    program.name = program.name.replaceSection (3, 1, juce::String::fromUTF8 ("\xc3\xa9")) + "   ";
    const auto fxp = writeOutsideFxp (program);
    // The name's first bytes as it is held (UTF-8): 27 in the header, 31 in the chunk.
    EXPECT_EQ (std::string ((const char*) fxp.data() + 28, 28),
               std::string ("abc\xc3\xa9") + "abcdabcdabcdabcdabcdab" + std::string (1, '\0'));
    EXPECT_EQ (std::string ((const char*) fxp.data() + 60 + 16, 32),
               std::string ("abc\xc3\xa9") + "abcdabcdabcdabcdabcdabcdab" + std::string (1, '\0'));
    juce::String error;
    const auto back = readOutsideFile (fxp.data(), fxp.size(), error);
    ASSERT_EQ (back.size(), 1u);
    EXPECT_EQ (back[0].name, "abc??abcdabcdabcdabcdabcdabcdab"); // 31 bytes, the accent's two read as '?'
    ASSERT_EQ (back[0].cables.size(), 17u);
    EXPECT_TRUE (std::equal (back[0].cables.begin(), back[0].cables.end(), program.cables.begin()));

    // The name rule on a raw field: bytes above 0x7E, then trailing blanks.
    uint8_t field[32] = {};
    std::memcpy (field, "Pad\xff\x80  ", 7);
    EXPECT_EQ (readOutsideProgramName (field), "Pad??");
}

TEST (Cinder20Files, TheScannerToleratesSlotsAndDropsBadCables)
{
    Cinder20Program plain;
    makeInitProgram (plain);
    plain.name = "Scan";
    std::vector<uint8_t> chunk ((size_t) outsideChunkBytes);
    writeOutsideProgramChunk (plain, false, chunk.data());

    struct Case
    {
        const char* what;
        size_t offset;
        float value;
        size_t programs;
        int parameter;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : { Case { "1.0005 passes, stored as 1", 48 + 4 * 5, 1.0005f, 1, pVco2Pitch, 1.0f },
                          Case { "-0.0005 passes, stored as 0", 48 + 4 * 8, -0.0005f, 1, pVco1Level, 0.0f },
                          Case { "1.002 in the first 36 skips the chunk", 48 + 4 * 12, 1.002f, 0, 0, 0.0f },
                          // The floats either side of each bound: the nearest to 1.001 and
                          // to -0.001 lie just outside, the next ones in just inside.
                          Case { "1.001f (above 1.001) skips the chunk", 48 + 4 * 12, 1.001f, 0, 0, 0.0f },
                          Case { "-0.001f (below -0.001) skips the chunk", 48 + 4 * 3, -0.001f, 0, 0, 0.0f },
                          Case { "the float under 1.001 passes", 48 + 4 * 12, std::nextafter (1.001f, 0.0f), 1,
                                 pHpfCutoff, 1.0f },
                          Case { "the float over -0.001 passes", 48 + 4 * 3, std::nextafter (-0.001f, 0.0f), 1,
                                 pPortamento, 0.0f },
                          Case { "NaN in the first 36 skips the chunk", 48 + 4 * 35, nan, 0, 0, 0.0f },
                          Case { "NaN later keeps the default", 48 + 4 * 72, nan, 1, pAssign, getParameterDefault (pAssign) },
                          Case { "above 1 later is limited", 48 + 4 * 76, 7.0f, 1, pUnisonSpread, 1.0f } })
    {
        auto bytes = chunk;
        putFloat (bytes, c.offset, c.value);
        std::vector<Cinder20Program> found;
        scanOutsidePrograms (bytes.data(), bytes.size(), found);
        EXPECT_EQ (found.size(), c.programs) << c.what;
        if (c.programs == 1 && found.size() == 1)
            EXPECT_EQ (found[0].values[(size_t) c.parameter], c.expected) << c.what;
    }

    // Cable slots: (5,5), (3,40) and (FF,2) go; the kept ones stay in slot order.
    auto bytes = chunk;
    const uint8_t slots[5][2] = { { 5, 5 }, { 1, 0 }, { 3, 40 }, { 0xff, 2 }, { 6, 4 } };
    for (int k = 0; k < 5; ++k)
        std::memcpy (bytes.data() + 384 + 4 * k, slots[k], 2);
    Cinder20Program read;
    ASSERT_TRUE (parseOutsideProgramChunk (bytes.data(), bytes.size(), read));
    EXPECT_EQ (read.cables, (std::vector<Cable> { { 1, 0 }, { 6, 4 } }));

    // A bare chunk is found without a container; a short or old one keeps no effects.
    auto withEffects = plain;
    withEffects.effects = effectSection ("Init Program", "Chorus  ", true);
    EXPECT_EQ (describeOutsideEffects (withEffects), "effect 1 + Chorus");
    writeOutsideProgramChunk (withEffects, true, bytes.data());
    juce::String error;
    auto bare = readOutsideFile (bytes.data(), bytes.size(), error);
    ASSERT_EQ (bare.size(), 1u);
    EXPECT_EQ (bare[0].effects, withEffects.effects);
    bare = readOutsideFile (bytes.data(), 2639, error);
    ASSERT_EQ (bare.size(), 1u);
    EXPECT_TRUE (bare[0].effects.isEmpty());
    bytes[11] = 1;
    bare = readOutsideFile (bytes.data(), bytes.size(), error);
    ASSERT_EQ (bare.size(), 1u);
    EXPECT_TRUE (bare[0].effects.isEmpty());
    EXPECT_TRUE (error.isEmpty());
}

TEST (Cinder20Files, OwnPresetsAndBanksDropTheEffectsAndNameTheBank)
{
    Cinder20Processor source;
    auto rich = richProgram ("Glass", 3, 7);
    source.applyProgram (rich);
    ASSERT_FALSE (source.getEffectsDescription().isEmpty());

    // Preset as .cinder20: values and cables come back, the effects do not.
    const auto preset = makePresetXmlData (source);
    EXPECT_TRUE (preset.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (preset.toString().contains ("\r\n<Cinder20Preset name=\"Glass\""));
    EXPECT_NE (static_cast<const char*> (preset.getData())[preset.getSize() - 1], 0);
    Cinder20Processor target;
    juce::String error;
    ASSERT_TRUE (importProgramFile (target, preset.getData(), preset.getSize(), "Whatever.cinder20", error)) << error;
    EXPECT_EQ (target.programName, "Glass");
    EXPECT_EQ (target.getCables(), source.getCables());
    EXPECT_TRUE (target.currentEffects.isEmpty());
    for (int i = 0; i < numParameters; ++i)
        EXPECT_NEAR (target.captureProgram().values[(size_t) i], rich.values[(size_t) i], 1e-6f);
    // As .fxp the effects travel.
    const auto fxp = makeFxpData (source);
    ASSERT_TRUE (importProgramFile (target, fxp.getData(), fxp.getSize(), "x.fxp", error)) << error;
    EXPECT_EQ (target.currentEffects, rich.effects);

    // A bank file replaces the bank and takes the file's name, not its own.
    source.bankName = "Inner";
    source.bank.resize (3);
    const auto bank = makeBankXmlData (source);
    const auto bankBefore = target.bank.size();
    ASSERT_TRUE (importProgramFile (target, bank.getData(), bank.getSize(), "/some/where/Pads.cinder20", error));
    EXPECT_EQ (target.bank.size(), 3u);
    EXPECT_EQ (target.bankName, "Pads");
    EXPECT_EQ (target.currentProgram, 0);
    EXPECT_EQ (target.programName, source.bank[0].name);
    EXPECT_NE (bankBefore, 3u);

    // One usable preset of three applies as a program; the bank stays.
    juce::XmlElement mixed ("cinder20bank");
    mixed.createNewChildElement ("Cinder20Preset")->setAttribute ("name", "");
    mixed.createNewChildElement ("Other");
    const auto mixedData = xmlToData (mixed);
    ASSERT_TRUE (importProgramFile (target, mixedData.getData(), mixedData.getSize(), "Lead.cinder20", error));
    EXPECT_EQ (target.bank.size(), 3u);
    EXPECT_EQ (target.programName, "Lead"); // an unnamed program takes the file's name
}

TEST (Cinder20Files, RefusedFilesSayWhyAndChangeNothing)
{
    TempFolder temp;
    Cinder20Processor p;
    p.setCurrentProgram (4);
    p.lastFilePath = "/earlier/file.cinder20";
    const Snapshot before (p);

    auto header = [] (const char* kind, const char* id, uint32_t chunkLength, size_t total) {
        std::vector<uint8_t> b (total, 0);
        std::memcpy (b.data(), "CcnK", 4);
        std::memcpy (b.data() + 8, kind, 4);
        std::memcpy (b.data() + 16, id, 4);
        const size_t at = std::strcmp (kind, "FBCh") == 0 ? 156 : 56;
        for (int k = 0; k < 4 && at + 4 <= total; ++k)
            b[at + (size_t) k] = (uint8_t) (chunkLength >> (24 - 8 * k));
        return b;
    };
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::string text = "just some words, no markup at all";
    const std::string otherRoot = "<?xml version=\"1.0\"?><Patch name=\"x\"/>";
    // A preset of its own turned into UTF-16 (a text editor's "Unicode"),
    // with either byte-order mark: the format is UTF-8, so it is not one.
    auto utf16 = [] (bool bigEndian) {
        Cinder20Processor source;
        const auto text = makePresetXmlData (source).toString();
        const uint8_t mark[2] = { 0xff, 0xfe };
        std::vector<uint8_t> b { mark[bigEndian ? 1 : 0], mark[bigEndian ? 0 : 1] };
        const auto units = text.toUTF16();
        for (const auto* u = units.getAddress(); *u != 0; ++u)
        {
            const auto unit = (uint16_t) *u;
            b.push_back ((uint8_t) (bigEndian ? unit >> 8 : unit));
            b.push_back ((uint8_t) (bigEndian ? unit : unit >> 8));
        }
        return b;
    };
    std::vector<uint8_t> junk ((size_t) 20 << 20);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = (uint8_t) (i * 2654435761u >> 13);

    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases {
        { "one.fxp", { 'C' }, "The file is empty." },
        { "three.cinder20", { '<', 'a', '>' }, "The file is empty." },
        { "text.cinder20", { text.begin(), text.end() }, "This is neither an Cinder-20 preset nor a file of the original." },
        { "other.cinder20", { otherRoot.begin(), otherRoot.end() }, "No Cinder-20 preset in this file." },
        { "params.fxp", header ("FxCk", "KLMV", 0, 60), "This VST2 file stores plain parameters, not the outside plug-in's own data" },
        { "foreign.fxb", header ("FBCh", "ABCD", 0, 160), "This VST2 file was not made by the outside plug-in" },
        { "short.fxb", header ("FBCh", "KLMV", 0, 100), "The file is too short" },
        { "forged.fxb", header ("FBCh", "KLMV", 0xFFFFFFF0u, 160 + 600), "The file is cut short" },
        { "forged.fxp", header ("FPCh", "KLMV", 0xFFFFFFFFu, 60 + 452), "The file is cut short" },
        { "deep.cinder20", { deep.begin(), deep.end() }, "This is neither an Cinder-20 preset nor a file of the original." },
        { "utf16le.cinder20", utf16 (false), "This is neither an Cinder-20 preset nor a file of the original." },
        { "utf16be.cinder20", utf16 (true), "This is neither an Cinder-20 preset nor a file of the original." },
        { "junk.fxb", junk, "The file is too large for a Cinder-20 preset or bank." },
    };
    for (const auto& c : cases)
    {
        const auto file = temp.write (c.file, c.bytes.data(), c.bytes.size());
        juce::String error;
        EXPECT_FALSE (loadCinder20File (p, file, error)) << c.file;
        EXPECT_EQ (error, c.message) << c.file;
        EXPECT_TRUE (Snapshot (p) == before) << c.file;
        // The same bytes handed over directly, held in a buffer of exactly
        // their size, so a read past the end shows under the sanitizers.
        if (c.bytes.size() < 4096)
        {
            std::unique_ptr<uint8_t[]> exact (new uint8_t[c.bytes.size()]);
            std::memcpy (exact.get(), c.bytes.data(), c.bytes.size());
            juce::String direct;
            EXPECT_FALSE (importProgramFile (p, exact.get(), c.bytes.size(), c.file, direct)) << c.file;
            EXPECT_EQ (direct, c.message) << c.file;
        }
    }
    // An empty file, a missing one and a folder: nothing to say, nothing changed.
    for (const auto& file : { temp.write ("empty.fxp", "", 0), temp.folder.getChildFile ("missing.fxb"), temp.folder })
    {
        juce::String error;
        EXPECT_FALSE (loadCinder20File (p, file, error));
        EXPECT_TRUE (error.isEmpty());
    }
    EXPECT_TRUE (Snapshot (p) == before);
}

TEST (Cinder20Files, SavingWritesEachKindAndSaysWhenItCannot)
{
    TempFolder temp;
    Cinder20Processor p;
    p.applyProgram (richProgram ("Before", 2, 3));
    struct Case
    {
        Cinder20SaveKind kind;
        const char* file;
        const char* programNameAfter;
        size_t bytes; // 0: any
    };
    for (const Case c : { Case { Cinder20SaveKind::preset, "My Pad.cinder20", "My Pad", 0 },
                          Case { Cinder20SaveKind::fxp, "Lead.fxp", "Lead", 2805 },
                          Case { Cinder20SaveKind::fxb, "Set.fxb", "Lead", 160 + 2048 + 2745 * 35 },
                          Case { Cinder20SaveKind::bank, "All.cinder20", "Lead", 0 } })
    {
        const auto file = temp.folder.getChildFile (c.file);
        EXPECT_EQ (saveCinder20File (p, c.kind, file), "") << c.file;
        EXPECT_EQ (p.programName, c.programNameAfter);
        EXPECT_EQ (p.lastFilePath, file.getFullPathName());
        if (c.bytes > 0)
            EXPECT_EQ ((size_t) file.getSize(), c.bytes) << c.file;
        // What was written loads back into a fresh processor.
        Cinder20Processor other;
        juce::String error;
        EXPECT_TRUE (loadCinder20File (other, file, error)) << c.file << ": " << error;
    }
    EXPECT_EQ (p.bankName, "Cinder-20"); // saving a bank leaves its name alone
    EXPECT_EQ (defaultSaveName (p, Cinder20SaveKind::fxb), "Cinder-20");
    p.programName = "";
    EXPECT_EQ (defaultSaveName (p, Cinder20SaveKind::preset), "Cinder-20");

    // A folder where a file would go cannot be written: said so, last path kept.
    const auto blocker = temp.write ("blocker", "x", 1);
    const auto before = p.lastFilePath;
    EXPECT_EQ (saveCinder20File (p, Cinder20SaveKind::fxp, blocker.getChildFile ("Set.fxp")), "The file could not be written there.");
    EXPECT_EQ (p.lastFilePath, before);
}

TEST (Cinder20Files, ACableThatJoinsNothingIsWrittenWithEmptyNamesAndMinusOne)
{
    // An outside file can bring cables that join no output to an input: two
    // inputs, a jack to itself, a jack number past the panel, an input
    // before its output. Each is written as a "Cable": a usable pair as
    // (output, input) with both names, the others with empty names and -1,
    // which are dropped when the program is read back.
    auto program = richProgram ("Loose", 2, 3);
    const auto valid = program.cables;
    int someInput = 0;
    while (! isInputJack (someInput))
        ++someInput;
    program.cables.push_back ({ someInput, someInput });
    program.cables.push_back ({ numJacks + 5, someInput });
    program.cables.push_back ({ -1, -1 });
    program.cables.push_back ({ jVco12CvIn, jKbdCvOut });

    const auto written = writeProgramXml (program, true);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getNumChildElements(), numParameters + (int) program.cables.size());
    std::vector<const juce::XmlElement*> cables;
    for (auto* c : written->getChildWithTagNameIterator ("Cable"))
        cables.push_back (c);
    ASSERT_EQ (cables.size(), program.cables.size());
    struct Row
    {
        juce::String out, in;
        int outJack, inJack;
    };
    std::vector<Row> rows;
    for (const auto& c : valid)
        rows.push_back ({ jackName (c.first), jackName (c.second), c.first, c.second });
    for (int k = 0; k < 3; ++k)
        rows.push_back ({ "", "", -1, -1 });
    rows.push_back ({ "KBD CV OUT", "VCO1+2 CV IN", jKbdCvOut, jVco12CvIn });
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_TRUE (cables[i]->hasAttribute ("out") && cables[i]->hasAttribute ("in")) << i;
        EXPECT_EQ (cables[i]->getStringAttribute ("out"), rows[i].out) << i;
        EXPECT_EQ (cables[i]->getStringAttribute ("in"), rows[i].in) << i;
        EXPECT_EQ (cables[i]->getIntAttribute ("outJack", 99), rows[i].outJack) << i;
        EXPECT_EQ (cables[i]->getIntAttribute ("inJack", 99), rows[i].inJack) << i;
    }
    Cinder20Program back;
    makeInitProgram (back);
    ASSERT_TRUE (readProgramXml (*written, back, true));
    auto expected = valid;
    expected.push_back ({ jKbdCvOut, jVco12CvIn });
    EXPECT_EQ (back.cables, expected);
    // Written again, it holds the usable cables only.
    const auto again = writeProgramXml (back, true);
    ASSERT_NE (again, nullptr);
    int cablesAgain = 0;
    for (auto* c : again->getChildWithTagNameIterator ("Cable"))
    {
        ++cablesAgain;
        EXPECT_GE (c->getIntAttribute ("outJack", -1), 0);
        EXPECT_GE (c->getIntAttribute ("inJack", -1), 0);
    }
    EXPECT_EQ (cablesAgain, (int) expected.size());
}

// A saved cable that joins nothing (its numbers and names missing, unknown
// or unusable as a pair) is dropped silently; the rest of the program loads.
TEST (Cinder20Files, ACableThatJoinsNothingIsDroppedWhenAProgramIsRead)
{
    const auto output = [] {
        int j = 0;
        while (isInputJack (j))
            ++j;
        return j;
    }();
    int input = 0;
    while (! isInputJack (input))
        ++input;
    const juce::String usable =
        "<Cable outJack=\"" + juce::String (output) + "\" inJack=\"" + juce::String (input) + "\"/>";
    struct Case
    {
        const char* what;
        juce::String cable;
    };
    const Case cases[] = {
        { "minus one and empty names", "<Cable out=\"\" in=\"\" outJack=\"-1\" inJack=\"-1\"/>" },
        { "nothing at all", "<Cable/>" },
        { "unknown names", "<Cable out=\"NO SUCH OUT\" in=\"NO SUCH IN\"/>" },
        { "a jack to itself",
          "<Cable outJack=\"" + juce::String (input) + "\" inJack=\"" + juce::String (input) + "\"/>" },
        { "a jack past the panel",
          "<Cable outJack=\"" + juce::String (numJacks) + "\" inJack=\"" + juce::String (input) + "\"/>" },
    };
    for (const auto& c : cases)
    {
        const auto xml =
            juce::parseXML ("<Cinder20Preset name=\"Loose\">" + usable + c.cable + usable + "</Cinder20Preset>");
        ASSERT_NE (xml, nullptr) << c.what;
        Cinder20Program program;
        makeInitProgram (program);
        ASSERT_TRUE (readProgramXml (*xml, program, true)) << c.what;
        EXPECT_EQ (program.name, "Loose") << c.what;
        EXPECT_EQ (program.cables, (std::vector<Cable> { { output, input }, { output, input } })) << c.what;
    }
}

// What a written chunk carries beyond the program: the template's version,
// its values in the slots no Cinder20 parameter uses, its two empty effect
// slots and its tag, in an .fxp and in every chunk of an .fxb. A program
// that keeps its effects replaces both effect slots and nothing else.
TEST (Cinder20Files, WrittenChunksCarryTheTemplateBytes)
{
    Cinder20Program plain;
    makeInitProgram (plain);
    plain.name = "Plain";
    const auto floatAt = [] (const uint8_t* chunk, int offset) {
        float f;
        std::memcpy (&f, chunk + offset, 4); // little-endian, as the machine
        return f;
    };
    const auto bitsAt = [] (const uint8_t* chunk, int offset) {
        return (uint32_t) chunk[offset] | (uint32_t) chunk[offset + 1] << 8 | (uint32_t) chunk[offset + 2] << 16
               | (uint32_t) chunk[offset + 3] << 24;
    };
    const auto expectTemplate = [&] (const uint8_t* c, bool withOwnEffects) {
        EXPECT_EQ (c[8], 0x00);
        EXPECT_EQ (c[9], 0x00);
        EXPECT_EQ (c[10], 0x05);
        EXPECT_EQ (c[11], 0x02);
        EXPECT_EQ (floatAt (c, 48 + 4 * 45), 1.0f);
        EXPECT_EQ (bitsAt (c, 48 + 4 * 46), 0x3EA712DDu);
        for (const int slot : { 58, 60, 62, 66, 68, 70 })
            EXPECT_EQ (floatAt (c, 48 + 4 * slot), 0.5f) << "slot " << slot;
        for (const int slot : { 79, 80 })
            EXPECT_EQ (floatAt (c, 48 + 4 * slot), 0.8f) << "slot " << slot;
        for (const int slot : { 36, 37, 38, 52, 53, 54, 55, 77, 78, 81, 82, 83 })
            EXPECT_EQ (bitsAt (c, 48 + 4 * slot), 0u) << "slot " << slot;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (c[2640 + i], 0xff) << i;
        EXPECT_EQ (std::memcmp (c + 2648, "No tag\0\0", 8), 0);
        if (withOwnEffects)
            return;
        const struct
        {
            int base;
            uint32_t gainBits;
            std::vector<std::pair<int, float>> floats;
        } slots[] = {
            { 2048, 0x3F608F82u, { { 44, 1.0f }, { 60, 0.5f }, { 64, 0.5f }, { 108, 0.5f }, { 112, 0.5f }, { 124, 0.5f },
                                   { 128, 0.5f }, { 140, 0.5f }, { 144, 0.5f }, { 156, 0.5f }, { 160, 0.5f } } },
            { 2344, 0x3F471C72u, { { 44, 1.0f }, { 60, 0.5f }, { 64, 0.5f }, { 92, 1.0f }, { 108, 0.5f }, { 112, 0.5f },
                                   { 124, 0.5f }, { 128, 0.5f }, { 140, 0.5f }, { 144, 0.5f }, { 156, 0.5f },
                                   { 160, 0.5f } } },
        };
        for (const auto& s : slots)
        {
            SCOPED_TRACE (s.base);
            EXPECT_EQ (std::memcmp (c + s.base, "No Effect\0", 10), 0);
            EXPECT_EQ (std::memcmp (c + s.base + 32, "xfon", 4), 0);
            EXPECT_EQ (std::memcmp (c + s.base + 36, "\x00\x00\x05\x02", 4), 0);
            EXPECT_EQ (bitsAt (c, s.base + 48), s.gainBits);
            EXPECT_EQ (bitsAt (c, s.base + 52), s.gainBits);
            for (const auto& [at, value] : s.floats)
                EXPECT_EQ (floatAt (c, s.base + at), value) << "+" << at;
        }
    };
    const auto fxp = writeOutsideFxp (plain);
    ASSERT_EQ (fxp.size(), 2805u);
    expectTemplate (fxp.data() + 60, false);

    auto kept = plain;
    kept.effects.setSize (effectSectionBytes, true);
    for (size_t i = 0; i < kept.effects.getSize(); ++i)
        static_cast<uint8_t*> (kept.effects.getData())[i] = (uint8_t) (i * 7 + 1);
    const auto fxb = writeOutsideFxb ({ plain, kept }, 1);
    ASSERT_EQ (fxb.size(), 160u + 2048u + 3u * (size_t) outsideChunkBytes);
    const uint8_t* chunks = fxb.data() + 160 + 2048;
    expectTemplate (chunks, false);
    expectTemplate (chunks + outsideChunkBytes, true);
    EXPECT_EQ (std::memcmp (chunks + outsideChunkBytes + 2048, kept.effects.getData(), (size_t) effectSectionBytes), 0);
    expectTemplate (chunks + 2 * outsideChunkBytes, true);

    // Read back, the template's bytes are no part of the program.
    juce::String error;
    const auto back = readOutsideFile (fxp.data(), fxp.size(), error);
    ASSERT_EQ (back.size(), 1u);
    EXPECT_EQ (back[0].values, plain.values);
    EXPECT_EQ (describeOutsideEffects (back[0]), "");
}
