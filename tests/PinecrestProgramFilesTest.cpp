// The modelled engine's program and bank files: what the reader makes of
// hostile and edited bytes, what the writer puts where (read back on the
// file's grid), the embedded initial program and the factory programs.

#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brvl_pinecrest;

namespace
{
// A written chunk whose records can be edited by payload position.
struct Chunk
{
    // The default arguments let a bare Chunk stand for the default patch under the name "Test".
    // Tests that edit several fields build a fresh one for each case, so no edit leaks into the
    // next.
    explicit Chunk (const OriginalPatch& p = {}, const std::string& name = "Test")
        : bytes (writeOriginalChunk (p, name))
    {
    }

    // Walks the record list and returns the position just past the 8-byte record header, which is
    // a four-letter id and a 32-bit length. With an index of 0 or more, the first integer of the
    // payload must equal it, which tells apart records sharing an id; with -1 the first record of
    // that id wins.
    size_t payload (const char* id, int index = -1) const
    {
        for (const auto& r : listChunks (bytes))
            if (r.id == id && (index < 0 || littleEndian (r.offset + 8) == index))
                return r.offset + 8;
        // ADD_FAILURE rather than an ASSERT, because gtest's fatal assertions cannot be used in a
        // function that returns a value. The test goes on with position 0, so later failures may
        // merely follow from this one.
        ADD_FAILURE() << "no record " << id;
        return 0;
    }
    std::int32_t littleEndian (size_t at) const
    {
        // Copied rather than cast, since positions in the chunk need not be aligned. The bytes are
        // taken in host order, so the result matches the file's order on a little-endian machine.
        std::int32_t v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    }
    // Offsets count from the payload and may be negative: -4 converted to size_t wraps, and the
    // addition wraps back to four bytes before the payload, where the record's length lies.
    void number (const char* id, int at, std::int32_t v, int index = -1)
    {
        putLE32 (bytes, (std::int64_t) (payload (id, index) + (size_t) at), v);
    }
    // The anchor of the global record: the count 8 of the filter-type text.
    size_t anchor() const
    {
        const size_t p = payload ("SYG2");
        // Tries each byte position in a window, since the text before the anchor can vary in
        // length. The match needs the count 8 followed directly by "LP", so this works only for a
        // patch whose filter-type text starts with those letters.
        for (size_t f = p + 1272 + 20; f < p + 1436 + 20; ++f)
            if (littleEndian (f) == 8 && std::memcmp (bytes.data() + f + 4, "LP", 2) == 0)
                return f;
        ADD_FAILURE() << "no anchor";
        return 0;
    }
    OriginalFxpResult read() const { return parseOriginalChunk (bytes.data(), bytes.size()); }
    Bytes bytes;
};

// Builds just the 60-byte file header: "CcnK" at 0, the kind at 8 and the chunk size at 56 to 59.
// The size is big-endian, unlike the integers inside the chunk: 2564 (0x0A04) becomes 00 00 0A 04.
Bytes header (const char* magic, std::uint32_t chunkSize)
{
    Bytes b (60, 0);
    std::memcpy (b.data(), "CcnK", 4);
    std::memcpy (b.data() + 8, magic, 4);
    for (int i = 0; i < 4; ++i)
        b[(size_t) (56 + i)] = (std::uint8_t) (chunkSize >> (24 - 8 * i));
    return b;
}
} // namespace

TEST (PinecrestProgramFiles, HostileBuffersGiveAMessageAndReadNothingPastTheirEnd)
{
    auto withChunk = [] (Bytes b, const Bytes& chunk) {
        b.insert (b.end(), chunk.begin(), chunk.end());
        return b;
    };
    // One byte short of the 60-byte header but with the right magic, so it is the length that has
    // to be refused.
    Bytes shortFile (59, 0);
    std::memcpy (shortFile.data(), "CcnK", 4);
    auto bank = header ("FBCh", 0);
    // Only the 340 added bytes take the value 7; the header keeps its contents. What follows it
    // therefore holds no record at all.
    bank.resize (400, 7);
    // 60 + 0xFFFFFFF0 wraps to 44 in 32 bits, which would seem to fit this 100-byte file. A bounds
    // check must not add the two in that width.
    auto lying = withChunk (header ("FPCh", 0xFFFFFFF0u), Bytes (40, 0));
    const Chunk chunk;
    // The header states the full chunk size before the file is shortened, so the stated size and
    // the real one disagree. The cut leaves 20 of the filter record's 40 payload bytes, which ends
    // before the cutoff at offset 24.
    auto cut = withChunk (header ("FPCh", (std::uint32_t) chunk.bytes.size()), chunk.bytes);
    cut.resize (60 + chunk.payload ("VFS0") + 20);

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool ok;
        const char* message;
    };
    // A damaged file is not always refused: the last case still reads as ok with an empty message,
    // because whole records come before the cut.
    const std::vector<Case> cases {
        { "59 bytes", shortFile, false, "not an .fxp file" },
        { "no magic", Bytes (100, 'x'), false, "not an .fxp file" },
        { "a chunk of 0 bytes", header ("FPCh", 0), false, "no Alpha data in chunk" },
        { "a parameter preset", header ("FxCk", 0), false, "only chunk presets (FPCh) are supported" },
        { "a bank without programs", bank, false, "bank without Alpha data" },
        { "a chunk size beyond the file", lying, false, "no Alpha data in chunk" },
        { "cut inside the filter record", cut, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A copy of exactly the stated size, so the sanitizers see any overrun.
        const std::unique_ptr<std::uint8_t[]> exact (new std::uint8_t[c.bytes.size()]);
        std::memcpy (exact.get(), c.bytes.data(), c.bytes.size());
        const auto result = readOriginalFxp (exact.get(), c.bytes.size());
        EXPECT_EQ (result.ok, c.ok);
        EXPECT_EQ (result.message, c.message);
    }
    // The name sits in the global record, the first of the chunk, so it survives a cut in the
    // filter record near the end.
    const auto partial = readOriginalFxp (cut.data(), cut.size());
    EXPECT_EQ (partial.name, "Test");
    EXPECT_EQ (partial.patch.filterType, 0);

    // A record claiming 2^31 bytes, and a label stepping backwards, end quietly.
    Chunk huge;
    // Overwrites the record's length field. 0x7fffffff is the largest positive 32-bit value, so
    // adding any position to it in that width would overflow.
    huge.number ("VFS0", -4, 0x7fffffff);
    EXPECT_TRUE (huge.read().ok);
    Chunk backwards;
    putLE32 (backwards.bytes, (std::int64_t) backwards.payload ("SYG2") + 24, -100000);
    EXPECT_TRUE (backwards.read().ok);
}

TEST (PinecrestProgramFiles, FieldsReadFromEditedBytes)
{
    OriginalPatch p;
    p.matrix[0] = { 2, 19, 1.0 }; // note played (log) onto the LFO speed
    Chunk newer (p);
    EXPECT_DOUBLE_EQ (newer.read().patch.matrix[0].amount, 1.0);

    // An older chunk (a 56-byte glide record) reads such an amount as 0.375.
    Chunk older (p);
    // Steps back over the 8-byte header to the start of the record. The position is taken before
    // the erase, which removes the last 8 of its 64 bytes.
    const size_t glide = older.payload ("MRG0") - 8;
    older.bytes.erase (older.bytes.begin() + (std::ptrdiff_t) glide + 56,
                       older.bytes.begin() + (std::ptrdiff_t) glide + 64);
    // The length field counts its own header, hence 56 and not 48. Left at 64, it would make the
    // record swallow the first 8 bytes of the next one, and every later record would be missed or
    // misread.
    putLE32 (older.bytes, (std::int64_t) glide + 4, 56);
    EXPECT_DOUBLE_EQ (older.read().patch.matrix[0].amount, 0.375);

    // The global payload has 24 source labels of 24 bytes each from offset 28, so the amounts
    // start at 28 + 576 = 604. They are integers in ten-thousandths: 2500 reads as 0.25, while
    // 12000 and -15000 are held to 1 and -1.
    const size_t amounts = newer.payload ("SYG2") + 28 + 24 * 24; // after a name of count 8
    for (auto [stored, amount] : { std::pair { 12000, 1.0 }, { -15000, -1.0 }, { 2500, 0.25 } })
    {
        putLE32 (newer.bytes, (std::int64_t) amounts, stored);
        EXPECT_DOUBLE_EQ (newer.read().patch.matrix[0].amount, amount) << stored;
    }

    // Zero is the value for " all", yet the text "0" gives 1, as does text that is no number.
    // Numbers above the range stop at 12, and blanks around a digit do not matter.
    for (auto [text, voices] :
         { std::pair { " all", 0 }, { "mono", 1 }, { " 7  ", 7 }, { "40", 12 }, { "0", 1 }, { "x", 1 } })
    {
        Chunk c;
        putText (c.bytes, (std::int64_t) c.anchor() + 36, 8, text);
        EXPECT_EQ (c.read().patch.voices, voices) << text;
    }

    // One row of the table below: which record to edit, the offset in its payload, the raw integer
    // to store, the patch field it should reach and the value expected there.
    struct Edit
    {
        const char* id;
        int at;
        std::int32_t value;
        std::function<double (const OriginalPatch&)> field;
        double expected;
    };
    // Raw values at or beyond the limits, to show that the reader clamps instead of passing them
    // on. A cutoff of 20000 already reads as 1.0, so 30000 must give the same; a glide bend of 99
    // stops at 48.
    const Edit edits[] = {
        { "VFS0", 24, 30000, [] (auto& q) { return q.cutoff; }, 1.0 },
        { "VFS0", 24, 20000, [] (auto& q) { return q.cutoff; }, 1.0 },
        { "VFS0", 24, 12, [] (auto& q) { return q.cutoff; }, 0.0 },
        { "ME03", 8, 0, [] (auto& q) { return q.ampEnvelope.attack; }, 0.001 },
        { "ME03", 16, 1500, [] (auto& q) { return q.ampEnvelope.sustain; }, 1.0 },
        { "ME03", 20, -2000, [] (auto& q) { return q.ampEnvelope.fade; }, -10.0 },
        { "ML01", 24, 0, [] (auto& q) { return q.lfoRate; }, 0.01 },
        { "MRG0", 20, 99, [] (auto& q) { return q.glideBend; }, 48.0 },
        { "VCH0", 12, 0, [] (auto& q) { return q.chorusTime; }, 0.01 },
        { "VD01", 12, 250, [] (auto& q) { return q.drive; }, 1.0 },
    };
    for (const auto& e : edits)
    {
        Chunk c;
        // The envelope and LFO ids occur more than once, so these rows ask for instance 0; the
        // other ids take the first record found. The std::string makes this a comparison of text,
        // not of pointers.
        c.number (e.id, e.at, e.value, e.id == std::string ("ME03") || e.id == std::string ("ML01") ? 0 : -1);
        EXPECT_DOUBLE_EQ (e.field (c.read().patch), e.expected) << e.id << " " << e.value;
    }

    // Records of another instance leave the patch alone.
    for (const char* id : { "TM01", "ME03", "ML01" })
    {
        Chunk c;
        // Renumbers every record of the id, so that none is left with the instance number the
        // patch is read from. The edit overwrites four bytes in place, which keeps the listed
        // offsets valid during the loop.
        for (const auto& r : listChunks (c.bytes))
            if (r.id == id)
                putLE32 (c.bytes, (std::int64_t) r.offset + 8, id == std::string ("ML01") ? 1 : 2);
        c.number ("VFS0", 28, 0);
        const auto read = c.read().patch;
        const OriginalPatch defaults;
        EXPECT_EQ (read.osc1WaveB, defaults.osc1WaveB) << id;
        EXPECT_EQ (read.ampEnvelope.sustain, defaults.ampEnvelope.sustain) << id;
        EXPECT_EQ (read.lfoWave, defaults.lfoWave) << id;
    }
}

TEST (PinecrestProgramFiles, LabelLookups)
{
    // Cut to 14 characters, the text is "Modulation Whe" and must still find its entry. The
    // explicit length 17 keeps the NULs, which a plain literal would end at.
    EXPECT_EQ (findLabel (a3MatrixSourceNames, 11, std::string ("Modulation Whee\0\0", 17).substr (0, 14)), 6);
    EXPECT_EQ (findLabel (a3MatrixSourceNames, 11, "      - - -     "), 0);
    // A NUL in the middle of a label does not end the text: "Pitch" behind it still counts towards
    // the match. The dashes above are an entry of their own, index 0, whereas the blank text below
    // matches nothing and gives -1.
    EXPECT_EQ (findLabel (a3MatrixDestNames, 20, std::string ("Osc$1 \0 Pitch", 13)), 2);
    EXPECT_EQ (findLabel (a3MatrixDestNames, 20, "   "), -1);
    EXPECT_EQ (waveIndexFromName ("Square"), 3);
    EXPECT_EQ (waveIndexFromName ("SAWBASS3"), 20);
    // An unknown wave name falls back to index 2 instead of reporting an error.
    EXPECT_EQ (waveIndexFromName ("Nothing like it"), 2);
    // Footages become octaves relative to 8 foot: 32 is two octaves down, 2 is two up. Plain
    // numbers are taken as octaves and held to the range, so -7 gives -2. A number too large for a
    // 32-bit int gives 0, not the upper limit.
    for (auto [text, range] : { std::pair { " 8\"", 0 },
                                { "32\"", -2 },
                                { " 2\"", 2 },
                                { "-7", -2 },
                                { " +1", 1 },
                                { "letters", 0 },
                                { "99999999999", 0 } })
        EXPECT_EQ (rangeFromText (text), range) << text;
    // Trailing blanks and NULs are removed in any mixture, but at the front only blanks are. A
    // leading NUL therefore also protects the blank behind it.
    EXPECT_EQ (trimSpaces (std::string ("  Lead \0 \0", 10)), "Lead");
    EXPECT_EQ (trimSpaces (std::string ("\0 x", 3)), std::string ("\0 x", 3)) << "a NUL at the start stays";
}

TEST (PinecrestProgramFiles, EveryLfoWaveIsReadByItsName)
{
    // The file's wave text, as this writer pads it and as another writer may
    // leave it (NUL-filled, blank-led), names the same wave.
    const char* const names[6] = { "Sine", "Triang", "Sawtoo", "Square", "Noise", "Sam&Ho" };
    // The position in the names array is the wave index itself, so the order of the array is part
    // of what is checked.
    for (int wave = 0; wave < 6; ++wave)
    {
        SCOPED_TRACE (names[wave]);
        OriginalPatch p;
        p.lfoWave = wave;
        const auto image = writeOriginalFxp (p, "Wave");
        const auto written = readOriginalFxp (image.data(), image.size());
        ASSERT_TRUE (written.ok);
        EXPECT_EQ (written.patch.lfoWave, wave);

        for (const auto& text : { std::string (names[wave]), "  " + std::string (names[wave]) + " " })
        {
            Chunk c;
            // Replaces the 8-byte wave text of LFO instance 0, at offset 16 of its payload, so the
            // reader meets padding other than the writer's own.
            putText (c.bytes, (std::int64_t) c.payload ("ML01", 0) + 16, 8, text);
            EXPECT_EQ (c.read().patch.lfoWave, wave) << "'" << text << "'";
        }
    }
    Chunk unknown;
    // One letter longer than "Sine", so a lookup that accepted a mere prefix would wrongly return
    // wave 0.
    putText (unknown.bytes, (std::int64_t) unknown.payload ("ML01", 0) + 16, 8, "Sines");
    EXPECT_EQ (unknown.read().patch.lfoWave, 1) << "a text of no wave reads as the triangle";
}

TEST (PinecrestProgramFiles, WrittenProgramsReadBackOnTheFileGrid)
{
    OriginalPatch a;
    OriginalPatch b;
    // Many of these values lie between the steps of the file or beyond its limits on purpose: a
    // mix of 0.333 comes back as 0.33, a glide time of 5.0 as 4.0, and a chorus time of 0.0 as
    // 0.01.
    b.osc1WaveA = 29;
    b.osc1RangeB = -2;
    b.osc2WaveB = 18;
    b.osc2RangeA = 2;
    b.osc1Mix = 0.333;
    b.filterType = 4;
    b.cutoff = 0.77;
    b.resonance = 0.456;
    b.envDepth = -0.62;
    b.ampEnvelope = { 0.0123, 2.5, 0.75, -4.2, 1.25 };
    b.filterEnvelope = { 3.0, 0.2, 0.1, 9.5, 0.0004 };
    b.lfoWave = 5;
    b.lfoRate = 12.34;
    b.lfoSync = 31;
    b.lfoAttack = 0.5;
    b.matrix[0] = { 9, 7, -0.4321 };
    // Index 10 is the last matrix slot that a patch fills; the file's remaining slots stay empty.
    b.matrix[10] = { 10, 19, 0.5 };
    b.volume = 0.75;
    b.velocity = 0.5;
    b.glideMode = 2;
    b.glideTime = 5.0;
    b.glideBend = -30;
    b.drive = 0.4;
    b.spread = 20.5;
    b.detune = 44.4;
    b.balance = 0.1;
    b.voices = 5;
    b.chorusWet = 0.2;
    b.chorusTime = 0.0;
    b.chorusRate = 3.3;
    for (const auto* p : { &a, &b })
    {
        const auto image = writeOriginalFxp (*p, "Grid");
        const auto r = readOriginalFxp (image.data(), image.size());
        ASSERT_TRUE (r.ok);
        const auto& q = r.patch;
        EXPECT_EQ (r.name, "Grid");
        EXPECT_EQ (q.osc1WaveA, p->osc1WaveA);
        EXPECT_EQ (q.osc1RangeB, p->osc1RangeB);
        EXPECT_EQ (q.osc2WaveB, p->osc2WaveB);
        EXPECT_EQ (q.osc2RangeA, p->osc2RangeA);
        EXPECT_EQ (q.filterType, p->filterType);
        EXPECT_EQ (q.lfoWave, p->lfoWave);
        EXPECT_EQ (q.lfoSync, p->lfoSync);
        EXPECT_EQ (q.glideMode, p->glideMode);
        EXPECT_EQ (q.voices, p->voices);
        EXPECT_EQ (q.matrix[0].source, p->matrix[0].source);
        EXPECT_EQ (q.matrix[10].destination, p->matrix[10].destination);
        // Rounds to the nearest step, the way a value is expected back after being stored as an
        // integer: 0.456 on a step of 0.01 gives 0.46.
        const auto grid = [] (double v, double step) { return std::round (v / step) * step; };
        EXPECT_NEAR (q.osc1Mix, grid (p->osc1Mix, 0.01), 1e-12);
        EXPECT_NEAR (q.resonance, grid (p->resonance, 0.01), 1e-12);
        EXPECT_NEAR (q.envDepth, grid (p->envDepth, 0.01), 1e-12);
        EXPECT_NEAR (q.ampEnvelope.attack, grid (p->ampEnvelope.attack, 0.001), 1e-12);
        EXPECT_NEAR (q.ampEnvelope.fade, grid (p->ampEnvelope.fade, 0.01), 1e-12);
        // The release of 0.0004 rounds to 0 on the grid and is then lifted to the minimum of
        // 0.001. The limit has to be applied after the rounding, here as in the chorus time below.
        EXPECT_NEAR (q.filterEnvelope.release, juce::jmax (0.001, grid (p->filterEnvelope.release, 0.001)), 1e-12);
        EXPECT_NEAR (q.lfoRate, grid (p->lfoRate, 0.01), 1e-12);
        EXPECT_NEAR (q.matrix[0].amount, grid (p->matrix[0].amount, 0.0001), 1e-12);
        // Volume is kept as a whole number from -91 to 90. For 0.75: 0.75 * 181 - 91 = 44.75,
        // stored as 45, which reads back as 136 / 181, about 0.7514.
        EXPECT_NEAR (q.volume, (std::round (p->volume * 181 - 91) + 91) / 181.0, 1e-12);
        EXPECT_NEAR (q.glideTime, juce::jmin (4.0, p->glideTime), 1e-12);
        EXPECT_NEAR (q.detune, grid (p->detune, 0.1), 1e-12);
        EXPECT_NEAR (q.spread, grid (p->spread, 0.01), 1e-12);
        EXPECT_NEAR (q.chorusTime, juce::jmax (0.01, grid (p->chorusTime, 0.01)), 1e-12);
        EXPECT_NEAR (q.chorusRate, grid (p->chorusRate, 0.001), 1e-12);
        // Cutoff is kept in whole hertz, so it is compared after conversion to hertz. The
        // tolerance is wider than for the other fields because the value passes through that
        // conversion and its inverse.
        EXPECT_NEAR (cutoffHz (q.cutoff), std::round (cutoffHz (p->cutoff)), 1e-6);
        // Neither patch sets the tempo or the bend range; a read program has these fixed values.
        EXPECT_EQ (q.tempo, 120.0);
        EXPECT_EQ (q.bendRange, 2.0);
    }
    // 2624 is the exact size of a program with an empty name, and the default volume lands on the
    // stored step -1.
    EXPECT_NEAR (readOriginalFxp (writeOriginalFxp (a, "").data(), 2624).patch.volume, 90.0 / 181.0, 1e-12);

    const auto bank = writeOriginalFxb (b, "In a bank");
    const auto chunk = writeOriginalChunk (b, "In a bank");
    // A bank holds the very chunk that a program file does, plus 1168 bytes of its own. The same
    // read function accepts both kinds of file.
    EXPECT_EQ (bank.size(), 160 + 996 + 12 + chunk.size());
    EXPECT_EQ (bank[27], 208);
    const auto fromBank = readOriginalFxp (bank.data(), bank.size());
    ASSERT_TRUE (fromBank.ok);
    EXPECT_EQ (fromBank.name, "In a bank");
    EXPECT_EQ (fromBank.patch.lfoSync, 31);
}

TEST (PinecrestProgramFiles, NamesAndLabelsTheWriterMakes)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
    const auto image = writeOriginalFxp ({}, thirty);
    // The two copies of the name have different limits. The chunk keeps 23 bytes; the header field
    // at 28 keeps 27 and a closing NUL, which fills it exactly up to the chunk size at 56.
    EXPECT_EQ (readOriginalFxp (image.data(), image.size()).name, thirty.substr (0, 23));
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (image.data() + 28)), thirty.substr (0, 27));
    const auto empty = writeOriginalFxp ({}, "");
    EXPECT_EQ (empty.size(), 2624u);
    EXPECT_EQ (readOriginalFxp (empty.data(), empty.size()).name, "");
    const auto spaced = writeOriginalFxp ({}, "   Spaced");
    EXPECT_EQ (readOriginalFxp (spaced.data(), spaced.size()).name, "Spaced");

    // Cut names end on a whole character: the 23rd byte would split an e-acute.
    const std::string accents = "aaaaaaaaaaaaaaaaaaaaaa\xc3\xa9zz";
    const auto cut = writeOriginalFxp ({}, accents);
    EXPECT_EQ (readOriginalFxp (cut.data(), cut.size()).name, accents.substr (0, 22));
    // With room for 24 bytes both halves of the accented letter fit, so nothing more than the tail
    // is dropped.
    EXPECT_EQ (cutUtf8 (accents, 24), accents.substr (0, 24));

    for (auto [count, label] :
         { std::pair { 0, " all" }, { 1, "mono" }, { 2, "  2 " }, { 12, " 12 " }, { 13, " 12 " } })
        EXPECT_EQ (voicesLabel (count), label) << count;
    for (auto [index, label] : { std::pair { 0, " Off " },
                                 { 31, " 1/64" },
                                 { 1, "16/1*" },
                                 { 20, " 1/4 " },
                                 { 24, " 1/8T" },
                                 { 36, "11/16 " },
                                 { 45, "15/16 " } })
    {
        EXPECT_EQ (syncLabel (index), label) << index;
        // Each label must lead back to its own index. Indices past the table stop at 39, so 45
        // gets the label of the last division and finds 39.
        EXPECT_EQ (findExactName (a3SyncNames, numSyncDivisions, syncLabel (index)), juce::jlimit (0, 39, index));
    }

    // The chorus rate lands in the three rate records of the initial program.
    Chunk c;
    std::vector<std::int32_t> rates;
    for (const auto& r : listChunks (c.bytes))
        if (r.id == "ML02")
            rates.push_back (c.littleEndian (r.offset + 8 + 24));
    EXPECT_EQ (rates, (std::vector<std::int32_t> { 50, 34, 64 }));
    // Matrix slots 11 to 23 are always empty.
    const size_t lastSource = c.payload ("SYG2") + 28 + 23 * 24 + 4;
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (c.bytes.data() + lastSource), 16), "      - - -     ");
}

// The three rate records take the rate times k rounded to a 32-bit float
// before the 100 and the cut toward zero: 0.1 Hz times 0.7 is written 7, not
// the 6 that a wider product gives.
TEST (PinecrestProgramFiles, TheRateRecordsTakeTheRateTimesKAsAFloat)
{
    // The multiplication by 100 has to be done wider than a float. At 0.5 Hz, 0.5 * 0.7 as a float
    // is just under 0.35, and times 100 just under 35, which is cut to 34; rounded to a float
    // again it would become exactly 35.
    const struct
    {
        double rate;
        std::vector<std::int32_t> written; // k = 1.0, 0.7, 1.3
    } cases[] = {
        { 0.5, { 50, 34, 64 } },    { 0.1, { 10, 7, 12 } },    { 0.2, { 20, 14, 25 } },
        { 0.4, { 40, 28, 51 } },    { 0.8, { 80, 56, 103 } },  { 1.1, { 110, 76, 142 } },
        { 1.7, { 170, 119, 221 } }, { 2.5, { 250, 175, 325 } }, { 3.9, { 390, 273, 507 } },
    };
    for (const auto& c : cases)
    {
        OriginalPatch patch;
        patch.chorusRate = c.rate;
        Chunk chunk (patch);
        std::vector<std::int32_t> rates;
        for (const auto& r : listChunks (chunk.bytes))
            if (r.id == "ML02")
                rates.push_back (chunk.littleEndian (r.offset + 8 + 24));
        EXPECT_EQ (rates, c.written) << c.rate << " Hz";
    }
}

TEST (PinecrestProgramFiles, TheInitialProgramAndTheFactoryPrograms)
{
    const Bytes initial (initialProgramChunk, initialProgramChunk + initialProgramChunkSize);
    const auto records = listChunks (initial);
    // The order matters as well as the sizes. The lengths include the 8-byte headers and add up to
    // 2564, which with the 60-byte file header makes the 2624 bytes of a program with an empty
    // name.
    const std::vector<std::pair<const char*, size_t>> expected {
        { "SYG2", 1444 }, { "TM01", 68 }, { "TM01", 68 }, { "VCH0", 60 }, { "ML02", 72 },
        { "ML02", 72 },   { "ML02", 72 }, { "ML01", 80 }, { "ML01", 80 }, { "ML01", 80 },
        { "ME03", 88 },   { "ME03", 88 }, { "MRG0", 64 }, { "GOD2", 48 }, { "GOD2", 48 },
        { "VD01", 36 },   { "VFS0", 48 }, { "GCN1", 32 }, { "VRM1", 16 },
    };
    // Fatal on purpose: the loop below indexes both lists by the same position.
    ASSERT_EQ (records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ (records[i].id, expected[i].first) << i;
        EXPECT_EQ (records[i].length, expected[i].second) << i;
    }

    const auto& programs = getFactoryPrograms();
    ASSERT_EQ ((int) programs.size(), numFactoryPrograms);
    const std::pair<int, const char*> named[] = { { 0, "Sine LP24+" },
                                                  { 6, "Liquid Bass" },
                                                  { 30, "Wobble Bass" },
                                                  { 31, "Fluid Reso" },
                                                  { 54, "Resonance Rush (loud)" },
                                                  { 55, "Sub Kick" } };
    for (const auto& [index, name] : named)
        EXPECT_STREQ (programs[(size_t) index].name, name);
    int categories = 0;
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& program = programs[i];
        // Counts the places where the category changes, not the distinct names, so the total of 8
        // also requires each category's programs to stand together. The test for i == 0 comes
        // first and keeps i - 1 from wrapping.
        categories += i == 0 || std::strcmp (program.category, programs[i - 1].category) != 0 ? 1 : 0;
        EXPECT_GE (program.image.size(), 2624u);
        EXPECT_LE (program.image.size(), 2760u);
        // Runs each embedded image through the ordinary reader, so the name stored in the image
        // and the one in the table cannot drift apart unnoticed.
        const auto r = readOriginalFxp (program.image.data(), program.image.size());
        EXPECT_TRUE (r.ok) << program.name;
        EXPECT_EQ (r.name, program.name);
    }
    EXPECT_EQ (categories, 8) << "Init, Bass, Keys, Lead, Pad, Texture, FX, Drum";
}
