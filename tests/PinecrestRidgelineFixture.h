#pragma once

// Ridgeline programs and banks built byte by byte for the NATIVE import: the
// tagged blocks of a sound (tag stored last character first, a length that
// counts the 8 header bytes, a body of number words and length-prefixed
// texts) inside an ".fxp" or ".fxb" container. The table at the end holds
// the files that the import's tests read and that its fuzz target starts from.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <iterator>

namespace pinecrest_ridgeline_fixture
{
using Bytes = std::vector<std::uint8_t>;

inline void putLe32 (Bytes& b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
}

inline void putBe32 (Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (std::uint8_t) (v >> (24 - 8 * i));
}

inline void putTag (Bytes& b, size_t at, const char* tag) { std::memcpy (b.data() + at, tag, 4); }

struct Block
{
    std::string tag; // as read: "SYG2", "TM01"
    Bytes body;
    std::int32_t lengthOverride = 0; // when not 0, the stored length instead of the real one

    Block& number (std::int32_t v)
    {
        putLe32 (body, v);
        return *this;
    }
    // A text field: its length word (the text's size rounded up to a
    // multiple of 4, at least 4), then the characters padded with zeros. The
    // reader takes it as text only when its first two bytes are printable, so
    // a one-character text goes in with a blank before it (" 5").
    Block& text (const std::string& s)
    {
        const auto width = (std::int32_t) std::max<size_t> (4, (s.size() + 3) / 4 * 4);
        putLe32 (body, width);
        body.insert (body.end(), s.begin(), s.end());
        body.resize (body.size() + (size_t) width - s.size(), 0);
        return *this;
    }
    Block& raw (const Bytes& bytes)
    {
        body.insert (body.end(), bytes.begin(), bytes.end());
        return *this;
    }

    Bytes bytes() const
    {
        Bytes b;
        for (int i = 4; --i >= 0;)
            b.push_back ((std::uint8_t) tag[(size_t) i]);
        putLe32 (b, lengthOverride != 0 ? lengthOverride : (std::int32_t) (8 + body.size()));
        b.insert (b.end(), body.begin(), body.end());
        return b;
    }
};

inline Block block (const std::string& tag) { return Block { tag, {} }; }

inline Bytes chunkOf (const std::vector<Block>& blocks, const Bytes& before = { 0x11, 0x22, 0x33 })
{
    Bytes b = before; // bytes before the first block are skipped by the reader
    for (const auto& k : blocks)
    {
        const auto x = k.bytes();
        b.insert (b.end(), x.begin(), x.end());
    }
    return b;
}

// A chunk program: the 60-byte header with its name, then the chunk.
inline Bytes program (const std::string& name, const Bytes& chunk, const char* pluginId = "LwAF",
                      const char* kind = "FPCh")
{
    Bytes b (60, 0);
    putTag (b, 0, "CcnK");
    putBe32 (b, 4, (std::uint32_t) (52 + chunk.size()));
    putTag (b, 8, kind);
    putBe32 (b, 12, 1);
    putTag (b, 16, pluginId);
    putBe32 (b, 20, 1);
    putBe32 (b, 24, 1);
    std::memcpy (b.data() + 28, name.data(), std::min<size_t> (name.size(), 28));
    putBe32 (b, 56, (std::uint32_t) chunk.size());
    std::copy (chunk.begin(), chunk.end(), std::back_inserter (b));
    return b;
}

// A chunk bank: the 160-byte header (no program name), then the chunk.
inline Bytes bank (const Bytes& chunk, const char* pluginId = "LwAF")
{
    Bytes b (160, 0);
    putTag (b, 0, "CcnK");
    putBe32 (b, 4, (std::uint32_t) (152 + chunk.size()));
    putTag (b, 8, "FBCh");
    putBe32 (b, 12, 1);
    putTag (b, 16, pluginId);
    putBe32 (b, 20, 1);
    putBe32 (b, 24, 2);
    putBe32 (b, 156, (std::uint32_t) chunk.size());
    std::copy (chunk.begin(), chunk.end(), std::back_inserter (b));
    return b;
}

//==============================================================================
struct MatrixRow
{
    std::string source;
    std::int32_t amount; // hundredths of a percent
    std::string destination;
};

// A SYG2 block: two leading numbers, the sources, the amounts, the
// destinations, then a tail that the matrix does not read.
inline Block matrixBlock (const std::vector<MatrixRow>& rows)
{
    auto k = block ("SYG2");
    k.number (1).number (-3);
    for (const auto& r : rows)
        k.text (r.source);
    for (const auto& r : rows)
        k.number (r.amount);
    for (const auto& r : rows)
        k.text (r.destination);
    k.number (77).text ("tail");
    return k;
}

// `count` rows of which those listed carry a source and a destination; the
// others are the empty-slot text.
inline Block matrixWithRowsInUse (int count, const std::vector<int>& used)
{
    std::vector<MatrixRow> rows ((size_t) count, MatrixRow { "- - -", 0, "- - -" });
    for (int r : used)
        rows[(size_t) r] = { "Velocity", 100 * (r + 1), "Main Pitch" };
    return matrixBlock (rows);
}

// A sound in which every field that the import maps is set.
//   glide: mode "Held", time raw 25            -> glide normalised 0.25 (LOW)
//   LFO 1: "Square", rate raw 550, sync "1/8"  -> wave 3, 5.5 Hz, sync 23
//   LFO 2: " sample & hold", rate 0, "Off"     -> wave 5, 0.01 Hz, sync 0
//   filter env: 2500 / 5000 / -100 / 7500      -> f_att 0.25, f_dec 0.5, f_sus 0, f_rel 0.75
//   amp env: 1000 / 2000 / 50 / 3000           -> a_att 0.1, a_dec 0.2, a_sus 0.75, a_rel 0.3
//   drive raw 40, mode "Tube"                  -> drive 0.4
//   filter "LP24", cutoff raw 700, reso 35     -> f_type 1, f_cut normalised 0.7, f_res 0.35
//   osc 1: "Saw Bass 2" 16', "Sine" 2', bal 25 -> o1_wave_a 25 (HIGH), o1_oct_a 1, o1_wave_b 0, o1_oct_b 4, morph 0.25
//   osc 2: "Supersaw" "-1", "Square 1" " 5", 80 -> o2_wave_a 2 (APPROX), o2_oct_a 1, o2_wave_b 3, o2_oct_b 4, morph 0.8
//   matrix: rows 2, 5 and 7 in use            -> slots 1, 4 and 6
inline std::vector<Block> knownSound()
{
    std::vector<MatrixRow> rows (9, MatrixRow { "- - -", 0, "- - -" });
    rows[2] = { "Mod Wheel", 5000, "Filter Cutoff FM" };
    rows[5] = { "Note Played Exp", -2550, "Osc 1 Pitch" };
    rows[7] = { "LFO 2", 1234, "Filter Cutoff" };
    return {
        matrixBlock (rows),
        block ("MRG0").number (0).number (0).number (0).number (0).number (25).number (0).text ("Held"),
        block ("ML02").number (3).number (0).number (0).text ("Square").number (550).number (0).text ("1/8"),
        block ("ML02").number (4).number (0).number (0).text (" sample & hold").number (0).number (0).text ("Off"),
        block ("ML02").number (9).number (0).number (0).text ("Sine").number (900).number (0).text ("1/4"), // no LFO 7
        block ("ME03").number (0).number (0).number (0).number (2500).number (5000).number (-100).number (7500),
        block ("ME03").number (1).number (0).number (0).number (1000).number (2000).number (50).number (3000),
        block ("VD01").number (0).number (0).number (0).number (40).text (" Tube "),
        block ("VFS0").number (0).number (0).number (0).text ("LP24").number (700).number (35),
        block ("TM01").number (0).number (0).text ("Saw Bass 2").text ("16'").text ("Sine").text ("2'").number (25),
        block ("TM01").number (1).number (0).text ("Supersaw").text ("-1").text ("Square 1").text (" 5").number (80),
        block ("TM01").number (2).number (0).text ("Noise").text ("8'").text ("Noise").text ("8'").number (50), // no osc 3
        block ("GOD2").number (3).text ("- - -").number (42).number (43),
    };
}

// The second sound of a bank: different values everywhere it sets.
inline std::vector<Block> otherSound()
{
    return {
        matrixWithRowsInUse (3, { 0 }),
        block ("VFS0").number (0).number (0).number (0).text ("HP12").number (100).number (90),
        block ("VD01").number (0).number (0).number (0).number (90).text ("Soft"),
    };
}

inline Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct FileCase
{
    const char* file;  // the name the test writes it under
    const char* about; // what it shows
    Bytes bytes;
};

// The files of the import's table, in a fixed order.
inline std::vector<FileCase> importTable()
{
    const Bytes known = chunkOf (knownSound());
    const Bytes second = chunkOf (otherSound(), {});
    std::vector<FileCase> t;
    t.push_back ({ "Known.fxp", "a program with every mapped field", program ("  Glass Keys  ", known) });
    t.push_back ({ "Two Sounds.fxb", "a bank: the first sound only", bank (concat (known, second)) });
    t.push_back ({ "Other Id.fxp", "another plug-in's id: a warning, still imported",
                   program ("Foreign", known, "Zzzz") });
    t.push_back ({ "No Marker.fxp", "no 2GYS: no Ridgeline data",
                   program ("Plain", chunkOf ({ block ("VFS0").number (1).text ("LP12") }, {}), "Xyzw") });
    {
        auto past = block ("VFS0").number (0).number (0).number (0).text ("BP").number (10).number (10);
        past.lengthOverride = 4096;
        t.push_back ({ "Past End.fxp", "a length past the end: that block and what follows are not read",
                       program ("Past End",
                                chunkOf ({ matrixWithRowsInUse (2, { 1 }), block ("VD01").number (0).number (0)
                                                                                .number (0).number (70).text ("Hard"),
                                           past, block ("MRG0").number (0).number (0).number (0).number (0)
                                                     .number (90).number (0).text ("On") })) });
    }
    {
        // Word 8 + "LP24" and four zero bytes is a text; the same word before
        // two control bytes is the number 8.
        auto filter = block ("VFS0").number (0).number (0).number (0);
        filter.raw ({ 8, 0, 0, 0, 'L', 'P', '2', '4', 0, 0, 0, 0 }).number (500).number (20);
        t.push_back ({ "Word Eight.fxp", "word 8 and LP24 is the filter type text",
                       program ("Word Eight", chunkOf ({ matrixWithRowsInUse (1, {}), filter })) });
    }
    t.push_back ({ "Twelve Rows.fxp", "12 matrix rows over 11 slots: the twelfth dropped",
                   program ("Twelve Rows",
                            chunkOf ({ matrixWithRowsInUse (12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }) })) });
    t.push_back ({ "Negative.fxp", "amount -2550",
                   program ("Negative", chunkOf ({ matrixBlock ({ { "Velocity", -2550, "Unison" } }) })) });
    t.push_back ({ "Short.fxp", "59 bytes", Bytes (59, 'C') });
    {
        Bytes b (60, 0);
        putTag (b, 0, "RIFF");
        t.push_back ({ "Magic.fxp", "60 bytes with another magic", b });
    }
    t.push_back ({ "Params.fxp", "a program of parameters, not a chunk", program ("Params", known, "LwAF", "FxCk") });
    {
        Bytes b (120, 0); // a bank too short for its own header
        putTag (b, 0, "CcnK");
        putTag (b, 8, "FBCh");
        putTag (b, 16, "LwAF");
        std::memcpy (b.data() + 100, "2GYS", 4);
        t.push_back ({ "Short Bank.fxb", "a bank that ends inside its header", b });
    }
    return t;
}
} // namespace pinecrest_ridgeline_fixture
