#pragma once

// A synthetic ".nmsv" sound file built byte by byte: a header with an
// enclosing "hsin" chunk and a "DSIN" name chunk, the packed block (literal
// LZF runs) and a short tail. The payload carries a knob array, a few
// parameter records with modulation entries, five curve records with their
// keytrack and pair blocks, the macro names with the performance bytes, the
// modulator area and the tempo trailer, each at a known place so that tests
// can damage exactly one of them.

#include "hosted/stormhold/engine/NmsvFormat.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace stormhold_nmsv_fixture
{
using Bytes = std::vector<std::uint8_t>;

inline void putU8 (Bytes& b, std::uint8_t v) { b.push_back (v); }
inline void putU32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}
inline void putI32 (Bytes& b, std::int32_t v) { putU32 (b, (std::uint32_t) v); }
inline void putU64 (Bytes& b, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}
inline void putF32 (Bytes& b, float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    putU32 (b, bits);
}
inline void putEntry (Bytes& b, float depth, std::int32_t source, std::uint8_t off, std::uint8_t second)
{
    putF32 (b, depth);
    putI32 (b, source);
    putU8 (b, off);
    putU8 (b, second);
}
inline void pad (Bytes& b, size_t to)
{
    while (b.size() < to)
        b.push_back (0xEE);
}

struct Entry
{
    float depth;
    std::int32_t source;
    std::uint8_t off = 0, second = 0;
};

struct Layout
{
    // Offsets of the planted structures in the payload.
    size_t knobs = 192, record10 = 0, record11 = 0, record43 = 0, record126 = 0, curve0 = 0, macroStart = 0;
    size_t length = 0;
};

struct Options
{
    std::string name = "Fixture";
    std::array<float, 137> knobs {};
    std::vector<std::array<float, 2>> curve0 { { 0.0f, 0.2f }, { 0.5f, 0.4f }, { 1.0f, 1.0f } }; // (x, y)
    // Payload length at least this (padding before the tempo trailer).
    size_t minimumLength = 2400;
    std::uint32_t oscMode0 = 2, wavetable0 = 73; // file values: "Bend +" and slot 3
    std::array<std::int32_t, 7> insertSlots { -1, 0, -1, 1, -1, -1, -1 };
    std::uint32_t thirdBlockType = 2; // the modulator area's block for page 3
    bool terminator = true;
    float bpm = 128.0f;
    std::array<std::string, 8> macroNames { "Cutoff", "Cr\xE8me", "", "", "", "", "", "" };
    std::uint8_t unison = 4;

    Options()
    {
        for (int i = 0; i < 137; ++i)
            knobs[(size_t) i] = brvl_stormhold::stormhold::knobDefault (i);
        knobs[0] = 1.0005f;
        knobs[1] = 1.002f;
        knobs[2] = std::nanf ("");
        knobs[3] = 0.25f;
    }
};

// A range record of the two-float form; returns its record offset (of the id).
inline size_t rangeRecord (Bytes& p, std::uint32_t id, const std::vector<Entry>& entries, const Bytes& values,
                           float low = 0.0f, float high = 1.0f)
{
    putU32 (p, 2);
    putF32 (p, low);
    putF32 (p, high);
    putU32 (p, (std::uint32_t) entries.size());
    for (const auto& e : entries)
        putEntry (p, e.depth, e.source, e.off, e.second);
    const size_t at = p.size();
    putU32 (p, id);
    putU8 (p, 0);
    p.insert (p.end(), values.begin(), values.end());
    return at;
}

inline void curveRecord (Bytes& p, const std::vector<std::array<float, 2>>& points)
{
    putU32 (p, 2);
    putU32 (p, 128);
    putU32 (p, 128);
    putU8 (p, (std::uint8_t) points.size());
    putF32 (p, points.front()[1]);
    for (size_t k = 1; k + 1 < points.size(); ++k)
    {
        putF32 (p, points[k][0]);
        putF32 (p, points[k][1]);
    }
    putF32 (p, points.back()[1]);
}

inline Bytes makePayload (const Options& o, Layout& at)
{
    Bytes p (192, 0);
    for (float k : o.knobs)
        putF32 (p, k);
    pad (p, 760);

    // Osc 1 Amp: mode and wavetable in its values, one macro route.
    {
        Bytes v;
        putU32 (v, o.oscMode0);
        putU32 (v, o.wavetable0);
        pad (v, 24);
        at.record11 = rangeRecord (p, 11, { { 0.5f, 13 } }, v);
    }
    // Osc 1 Wt-Position: an envelope route and a side-chain entry.
    at.record10 = rangeRecord (p, 10, { { 0.25f, 0, 0, 1 }, { 0.75f, 14, 0, 1 } }, Bytes (12, 0xEE));
    // Insert 2 Knob 2: the switch of insert 2 and the seven routing slots.
    {
        Bytes v;
        putU8 (v, 0);
        for (auto s : o.insertSlots)
            putI32 (v, s);
        pad (v, 40);
        at.record43 = rangeRecord (p, 43, { { 0.0f, -1, 1, 0 } }, v);
    }

    // Two bytes the format keeps, 12 and 11 bytes before the first curve.
    pad (p, p.size() + 8);
    putU8 (p, 0x0A);
    putU8 (p, 0x1B);
    pad (p, p.size() + 10);
    at.curve0 = p.size();
    curveRecord (p, o.curve0);
    for (int i = 0; i < 5; ++i)
    {
        putU32 (p, 1);
        putU32 (p, (std::uint32_t) (i % 3));
        putU32 (p, 0);
    }
    for (int c = 1; c < 5; ++c)
        curveRecord (p, { { 0.0f, 0.1f * (float) c }, { 0.25f, 0.3f }, { 0.5f, 0.5f }, { 0.75f, 0.7f }, { 1.0f, 0.9f } });
    // The pair block: filter keytracks 2 and 0.
    for (std::uint32_t v : { 1u, 2u, 60u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u })
        putU32 (p, v);

    // Performance bytes, then the eight macro names and the marker.
    pad (p, std::max<size_t> (p.size() + 8, 1100));
    const size_t s = p.size() + 34;
    Bytes perf (34, 0);
    perf[0] = o.unison;  // S-34
    perf[4] = 1;         // S-30 voice mode
    perf[12] = 1;        // S-22 unison pitch on
    perf[13] = 1;        // S-21 chord spread off (inverted)
    {
        const float down = -7.0f, up = 5.0f;
        std::memcpy (perf.data() + 15, &down, 4);
        std::memcpy (perf.data() + 19, &up, 4);
    }
    perf[28] = 0; // S-6 glide rate (inverted): true
    perf[29] = 0; // S-5 restart phase off
    p.insert (p.end(), perf.begin(), perf.end());
    at.macroStart = s;
    for (const auto& n : o.macroNames)
    {
        putU32 (p, (std::uint32_t) n.size());
        p.insert (p.end(), n.begin(), n.end());
    }
    putU32 (p, 0xEEEEEEEE); // Z .. marker
    putU32 (p, 0);
    putF32 (p, 10.5833f);

    // Glide's record, then the modulator area of pages 5..8.
    pad (p, p.size() + 16);
    {
        Bytes v (1, 0);
        for (float phase : { 0.25f, 0.5f, 0.75f, 1.5f })
            putF32 (v, phase);
        at.record126 = rangeRecord (p, 126, { { 0.0f, -1, 1, 0 } }, v);
        // Plain block for page 1.
        putU32 (p, 0);
        putU32 (p, 2);
        putF32 (p, 0.5f);
        putF32 (p, -9.0f);
        putU32 (p, 7);
        putU32 (p, 99);
        // Performer block for page 2.
        putU32 (p, 1);
        putU32 (p, 1);
        for (int st = 0; st < 16; ++st)
        {
            putF32 (p, st == 0 ? 0.25f : 1.0f);
            putU32 (p, st == 0 ? 20u : 1u);
            putF32 (p, 0.5f);
            putU32 (p, 3);
            putU8 (p, st % 2);
        }
        putU32 (p, 2);
        for (int st = 0; st < 16; ++st)
        {
            putU8 (p, st == 1 ? 1 : 0);
            putU8 (p, 1);
            putU8 (p, 0);
        }
        putU32 (p, 5);
        // Stepper block (or whatever the options say) for page 3.
        putU32 (p, o.thirdBlockType);
        putU32 (p, 2);
        for (int st = 0; st < 16; ++st)
            putF32 (p, st == 15 ? 2.0f : (float) st / 20.0f);
        for (int st = 0; st < 16; ++st)
            putU8 (p, st == 3 ? 1 : 0);
        putU32 (p, 2);
        for (int st = 0; st < 16; ++st)
        {
            putU8 (p, st == 4 ? 1 : 0);
            putU8 (p, 1);
            putU8 (p, 0);
        }
        putU32 (p, 9);
        // Plain block for page 4.
        putU32 (p, 0);
        putU32 (p, 2);
        putF32 (p, 0.0f);
        putF32 (p, 0.0f);
        putU32 (p, 1);
        putU32 (p, 2);
        putU32 (p, o.terminator ? 3u : 4u);
    }

    pad (p, std::max (o.minimumLength, p.size() + 400) - 22);
    putF32 (p, o.bpm);
    for (std::uint8_t v : { 0, 0, 0, 0, 0, 0, 0x0D, 0x62, 0x65, 0x85, 0x01, 0x00, 0, 0, 0, 0, 0, 0 })
        putU8 (p, v);
    at.length = p.size();
    return p;
}

// The file around a payload: "hsin" chunk (the whole file), "DSIN" name chunk,
// the packed block and 8 tail bytes.
inline Bytes wrapPayload (const Bytes& payload, const std::string& name)
{
    const auto packed = brvl_stormhold::stormhold::nmsv::encodeLzfLiterals (payload);
    Bytes nameChunk;
    putU64 (nameChunk, 0); // size, below
    putU32 (nameChunk, 0);
    nameChunk.insert (nameChunk.end(), { 'D', 'S', 'I', 'N' });
    nameChunk.resize (44, 0);
    putU32 (nameChunk, (std::uint32_t) name.size());
    for (char c : name)
    {
        putU8 (nameChunk, (std::uint8_t) c);
        putU8 (nameChunk, 0);
    }
    const std::uint64_t nameSize = nameChunk.size();
    std::memcpy (nameChunk.data(), &nameSize, 8);

    Bytes file;
    putU64 (file, 0);
    putU32 (file, 0);
    file.insert (file.end(), { 'h', 's', 'i', 'n' });
    file.insert (file.end(), nameChunk.begin(), nameChunk.end());
    putU32 (file, 0x12345678); // header bytes the format does not interpret
    putU8 (file, 0x01);
    putU32 (file, (std::uint32_t) payload.size());
    putU32 (file, (std::uint32_t) packed.size());
    file.insert (file.end(), packed.begin(), packed.end());
    for (std::uint8_t t : { 9, 8, 7, 6, 5, 4, 3, 2 })
        putU8 (file, t);
    const std::uint64_t total = file.size();
    std::memcpy (file.data(), &total, 8);
    return file;
}

inline Bytes makeFile (const Options& o = Options(), Layout* layout = nullptr)
{
    Layout at;
    const auto payload = makePayload (o, at);
    if (layout != nullptr)
        *layout = at;
    return wrapPayload (payload, o.name);
}

// The payload of a file written by the tests (the packed block decoded).
inline Bytes payloadOf (const Bytes& file)
{
    return brvl_stormhold::stormhold::nmsv::findPackedSound (file).payload;
}
} // namespace stormhold_nmsv_fixture
