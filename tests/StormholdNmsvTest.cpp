// Stormhold's ".nmsv" sound files: the LZF coding, the reader on a synthetic
// file with every structure it knows, the writer over that file as template,
// and a table of hostile files that must end quickly with a plain reason.

#include "StormholdNmsvFixture.h"
#include "StormholdTestRig.h"

#include <chrono>

using namespace stormhold_test;
using namespace stormhold_nmsv_fixture;
namespace nmsv = brvl_stormhold::stormhold::nmsv;

namespace
{
Patch readOk (const Bytes& file)
{
    Patch p;
    std::string error;
    EXPECT_TRUE (nmsv::readNmsvSound (file, p, &error)) << error;
    return p;
}

std::vector<float> asVector (const std::array<float, 5>& a) { return { a.begin(), a.end() }; }
} // namespace

TEST (StormholdNmsv, LzfCodingAndItsStoppingRules)
{
    Bytes payload (33);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = (std::uint8_t) (i * 7 + 1);
    const auto packed = nmsv::encodeLzfLiterals (payload);
    ASSERT_EQ (packed.size(), 35u);
    EXPECT_EQ (packed[0], 0x1F);
    EXPECT_EQ (packed[33], 0x00);
    EXPECT_EQ (packed[34], payload[32]);
    EXPECT_EQ (nmsv::decodeLzf (packed.data(), packed.size(), payload.size()), payload);
    EXPECT_TRUE (nmsv::encodeLzfLiterals ({}).empty());

    // A back reference of distance 1 repeats the last byte; one of distance 3
    // over a 2-byte output stops the decoder; a literal run past the input too.
    const Bytes overlap { 0x01, 'a', 'b', 0x20, 0x01 }; // "ab", then 3 bytes from 2 back
    EXPECT_EQ (nmsv::decodeLzf (overlap.data(), overlap.size(), 100), (Bytes { 'a', 'b', 'a', 'b', 'a' }));
    const Bytes tooFar { 0x01, 'a', 'b', 0x20, 0x02 };
    EXPECT_EQ (nmsv::decodeLzf (tooFar.data(), tooFar.size(), 100).size(), 2u);
    const Bytes shortRun { 0x05, 'a', 'b' };
    EXPECT_TRUE (nmsv::decodeLzf (shortRun.data(), shortRun.size(), 100).empty());
    // The expected size stops it before the next control byte.
    const Bytes twoRuns { 0x00, 'a', 0x00, 'b' };
    EXPECT_EQ (nmsv::decodeLzf (twoRuns.data(), twoRuns.size(), 1).size(), 1u);
}

TEST (StormholdNmsv, ValueTablesAndSourceNumbersMapBothWays)
{
    // Modulation sources: the file numbers macros 13..20, the note sources
    // 21..24, the gate ramp 12 and the internal envelopes 8..11.
    const int fileOfSource[] = { 0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 12, 8, 9, 10, 11 };
    for (int s = 0; s < 25; ++s)
    {
        EXPECT_EQ (nmsv::sourceToFile (s), fileOfSource[s]) << s;
        EXPECT_EQ (nmsv::sourceFromFile (fileOfSource[s]), s) << s;
    }
    for (int s : { -1, 25, 40 })
        EXPECT_EQ (nmsv::sourceToFile (s), -1) << s;
    for (int f : { -1, 25, 40 })
        EXPECT_EQ (nmsv::sourceFromFile (f), -1) << f;

    // Index = the sound's value, entry = the file's value; a value past the
    // table writes its out-of-range entry, a file value not in it reads as
    // the table's fallback.
    struct Row
    {
        const char* what;
        const nmsv::ValueTable& table;
        std::vector<std::int32_t> entries;
        std::int32_t outOfRange, notFound;
    };
    const Row rows[] = {
        { "oscillator mode", nmsv::oscModeTable(), { 5, 2, 3, 4, 1 }, 5, 0 },
        { "filter type", nmsv::filterTypeTable(), { 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 }, 11, 0 },
        { "insert type", nmsv::insertTypeTable(), { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 0, 0 },
        { "feedback tap", nmsv::feedbackTapTable(), { -1, 0, 1, 2, 3 }, -1, 0 },
        { "effect type", nmsv::effectTypeTable(), { 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 16 }, 17, 0 },
        { "wavetable", nmsv::wavetableTable(),
          { -2, -4, 0,  73, 31, 1,  51, 44, 46, 35, 41, 50, 47, 57, 52, 36, 76, 34, 37, 38, 39, 45, 77, 48, 49, 56, 83, 9,  63,
            21, 22, 23, 27, 28, 2,  3,  19, 16, 70, 29, 69, 68, 60, 8,  72, 6,  14, 59, 62, 7,  81, 54, 4,  18, 12, 53, 65, 66,
            5,  17, 11, 71, 20, 24, 25, 80, 26, 32, 33, 43, 10, 30, 40, 42, 58, 74, 67, 64, 75, 78, 79, 15, 61, 13, 55, 82, 84 },
          0, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_EQ (row.table.size, (int) row.entries.size());
        for (int v = 0; v < (int) row.entries.size(); ++v)
        {
            EXPECT_EQ (row.table.toFile (v), row.entries[(size_t) v]) << v;
            EXPECT_EQ (row.table.fromFile (row.entries[(size_t) v]), v) << v;
        }
        EXPECT_EQ (row.table.toFile ((int) row.entries.size()), row.outOfRange);
        EXPECT_EQ (row.table.toFile (-1), row.outOfRange);
        EXPECT_EQ (row.table.fromFile (999), row.notFound);
    }
}

TEST (StormholdNmsv, ReaderTakesEveryStructureOfTheFile)
{
    Layout at;
    const auto file = makeFile (Options(), &at);
    const auto p = readOk (file);
    const Patch defaults;

    EXPECT_EQ (p.name, "Fixture");
    EXPECT_EQ (p.knobs[0], 1.0f);                     // 1.0005 clamped
    EXPECT_EQ (p.knobs[1], defaults.knobs[1]);        // 1.002 refused
    EXPECT_EQ (p.knobs[2], defaults.knobs[2]);        // NaN refused
    EXPECT_EQ (p.knobs[3], 0.25f);
    {
        // The bounds -0.001 and 1.001 are decimal numbers: the floats nearest
        // them lie just outside, and the floats just inside them are taken.
        // Knobs 8 and 9 are chosen for defaults away from both ends.
        Options edges;
        edges.knobs[4] = 1.001f;
        edges.knobs[8] = -0.001f;
        edges.knobs[6] = std::nextafter (1.001f, 0.0f);
        edges.knobs[9] = std::nextafter (-0.001f, 0.0f);
        ASSERT_GT (defaults.knobs[8], 0.0f);
        ASSERT_GT (defaults.knobs[9], 0.0f);
        ASSERT_LT (defaults.knobs[4], 1.0f);
        const auto q = readOk (makeFile (edges));
        EXPECT_EQ (q.knobs[4], defaults.knobs[4]);
        EXPECT_EQ (q.knobs[8], defaults.knobs[8]);
        EXPECT_EQ (q.knobs[6], 1.0f);
        EXPECT_EQ (q.knobs[9], 0.0f);
    }

    EXPECT_EQ (p.oscMode[0], 1); // file value 2
    EXPECT_EQ (p.oscWavetable[0], 3);
    EXPECT_EQ (p.insertPosition, (std::array<std::int32_t, 2> { 2, 4 }));
    EXPECT_TRUE (p.insertOn[1]);

    // Modulation: a macro route, and an envelope route with a side chain.
    EXPECT_EQ (p.mods[11].slots[0].source, source::macro1);
    EXPECT_EQ (p.mods[11].slots[0].depth, 0.5f);
    EXPECT_FALSE (p.mods[11].sideChain);
    EXPECT_EQ (p.mods[10].slots[0].source, source::envelope1);
    EXPECT_EQ (p.mods[10].slots[0].depth, 0.25f);
    EXPECT_EQ (p.mods[10].slots[2].source, source::macro1 + 1);
    EXPECT_EQ (p.mods[10].slots[2].depth, 0.75f);
    EXPECT_TRUE (p.mods[10].sideChain);
    EXPECT_EQ (p.mods[10].scaledBySideChain, (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ (p.mods[43].slots[0].source, -1); // its only entry is off
    EXPECT_EQ (p.ampMods.slots[0].source, 3);   // no amplifier record: Env 4 at full depth
    EXPECT_EQ (p.ampMods.slots[0].depth, 1.0f);

    // Curves: three points become five; keytracks and the kept bytes.
    EXPECT_EQ (asVector (p.oscCurve.x), (std::vector<float> { 0.0f, 31.75f, 63.5f, 95.25f, 127.0f }));
    EXPECT_NEAR (p.oscCurve.y[1], 0.3f * 127.0f, 1.0e-4);
    EXPECT_NEAR (p.fltCut[0].y[0], 0.1f * 127.0f, 1.0e-4);
    EXPECT_NEAR (p.fltRes[1].y[0], 0.4f * 127.0f, 1.0e-4);
    EXPECT_EQ (p.oscKeytrack, (std::array<std::int32_t, 5> { 0, 1, 2, 0, 1 }));
    EXPECT_EQ (p.filterKeytrack, (std::array<std::int32_t, 2> { 2, 0 }));
    EXPECT_EQ (p.nmsvKeep, (std::vector<std::uint8_t> { 0x0A, 0x1B }));

    // Macro names (Latin-1 to UTF-8) and the performance bytes before them.
    EXPECT_EQ (p.macroNames[0], "Cutoff");
    EXPECT_EQ (p.macroNames[1], "Cr\xC3\xA8me");
    EXPECT_EQ (p.unison, 4);
    EXPECT_EQ (p.voiceMode, 1);
    EXPECT_TRUE (p.uniPitchOn);
    EXPECT_FALSE (p.uniChordSpread);
    EXPECT_EQ (p.bendDown, -7.0f);
    EXPECT_EQ (p.bendUp, 5.0f);
    EXPECT_TRUE (p.glideRate);
    EXPECT_FALSE (p.restartPhase);

    // Start phases and the modulator area: plain, performer, stepper, plain.
    EXPECT_EQ (p.startPhase, (std::array<float, 4> { 0.25f, 0.5f, 0.75f, 1.0f }));
    EXPECT_EQ (p.modType, (std::array<std::int32_t, 4> { 0, 2, 1, 0 }));
    EXPECT_EQ (p.lfo[0].phaseA, 0.5f);
    EXPECT_EQ (p.lfo[0].phaseB, 0.0f);
    EXPECT_EQ (p.lfo[0].curveA, 7);
    EXPECT_EQ (p.lfo[0].curveB, 34);
    EXPECT_EQ (p.perf[1].levelA[0], 0.25f);
    EXPECT_EQ (p.perf[1].curveA[0], 15);
    EXPECT_EQ (p.perf[1].levelB[3], 0.5f);
    EXPECT_EQ (p.perf[1].curveB[3], 3);
    EXPECT_TRUE (p.perf[1].xfade[1]);
    EXPECT_FALSE (p.perf[1].xfade[2]);
    EXPECT_TRUE (p.perf[1].ampMod[1]);
    EXPECT_EQ (p.perf[1].nmsvLoopInfo, 5);
    EXPECT_EQ (p.step[2].values[5], 0.25f);
    EXPECT_EQ (p.step[2].values[15], 0.0f); // 2.0 refused
    EXPECT_TRUE (p.step[2].glide[3]);
    EXPECT_TRUE (p.step[2].ampMod[4]);
    EXPECT_EQ (p.step[2].nmsvLoopInfo, 9);
    EXPECT_EQ (p.lfo[3].curveB, 2);

    EXPECT_EQ (p.bpm, 128.0f);
}

TEST (StormholdNmsv, ReaderFallsBackFieldByField)
{
    struct Row
    {
        const char* what;
        std::function<void (Options&)> change;
        std::function<void (const Patch&)> check;
    };
    const Patch defaults;
    const std::vector<Row> rows {
        { "a wavetable id the table lacks gives slot 2, an unknown mode 0",
          [] (Options& o) {
              o.wavetable0 = 999;
              o.oscMode0 = 9;
          },
          [] (const Patch& p) {
              EXPECT_EQ (p.oscWavetable[0], 2);
              EXPECT_EQ (p.oscMode[0], 0);
          } },
        { "a routing slot of 2 leaves both insert positions",
          [] (Options& o) { o.insertSlots = { -1, 0, 2, 1, -1, -1, -1 }; },
          [&] (const Patch& p) { EXPECT_EQ (p.insertPosition, defaults.insertPosition); } },
        { "a third block of type 7 leaves every modulator",
          [] (Options& o) { o.thirdBlockType = 7; },
          [&] (const Patch& p) {
              EXPECT_EQ (p.modType, defaults.modType);
              EXPECT_EQ (p.lfo[0].curveA, defaults.lfo[0].curveA);
              EXPECT_EQ (p.startPhase[0], 0.25f); // read apart from the area
          } },
        { "an area not ended by 3 leaves every modulator",
          [] (Options& o) { o.terminator = false; },
          [&] (const Patch& p) { EXPECT_EQ (p.modType, defaults.modType); } },
        { "decreasing curve x values: that record is skipped, the rest shift, no five curves",
          [] (Options& o) { o.curve0 = { { 0.0f, 0.2f }, { 0.7f, 0.4f }, { 0.3f, 0.5f }, { 1.0f, 1.0f } }; },
          [&] (const Patch& p) {
              EXPECT_EQ (asVector (p.oscCurve.x), asVector (defaults.oscCurve.x));
              EXPECT_EQ (p.filterKeytrack, defaults.filterKeytrack);
              EXPECT_TRUE (p.nmsvKeep.empty());
          } },
        { "a tempo outside 20..999 keeps the default",
          [] (Options& o) { o.bpm = 1500.0f; },
          [&] (const Patch& p) { EXPECT_EQ (p.bpm, defaults.bpm); } },
        { "a unison byte of 0 becomes 1",
          [] (Options& o) { o.unison = 0; },
          [] (const Patch& p) { EXPECT_EQ (p.unison, 1); } },
        { "a macro name holding byte 127 is no macro block: names and performance stay",
          [] (Options& o) { o.macroNames[2] = "a\x7F"; },
          [&] (const Patch& p) {
              EXPECT_EQ (p.macroNames[0], defaults.macroNames[0]);
              EXPECT_EQ (p.unison, defaults.unison);
              EXPECT_TRUE (p.nmsvKeep.empty()); // kept only with the performance bytes
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Options o;
        row.change (o);
        row.check (readOk (makeFile (o)));
    }
}

TEST (StormholdNmsv, PayloadSizeAndNameChunk)
{
    for (const auto& [size, accepted] : { std::pair { 1315, false }, { 1316, true } })
    {
        Bytes payload (192, 0);
        payload.resize ((size_t) size, 0);
        Patch p;
        p.name = "Untouched";
        std::string error;
        EXPECT_EQ (nmsv::readNmsvSound (wrapPayload (payload, "Small"), p, &error), accepted) << size;
        EXPECT_EQ (p.name, accepted ? "Small" : "Untouched");
        if (! accepted)
            EXPECT_EQ (error, "payload too small");
    }

    // A name chunk holding a unit below 32 is passed over for the next one;
    // without any the name stays "Init".
    auto file = makeFile();
    const std::int64_t firstUnit = 64;
    file[(size_t) firstUnit] = 0x1F;
    EXPECT_EQ (readOk (file).name, "Init");

    // UTF-16 units convert one by one; a lone surrogate becomes U+FFFD.
    Options o;
    o.name = "AB";
    file = makeFile (o);
    file[64] = 0xE8; // "è" as one unit
    file[67] = 0xD8; // a lone high surrogate
    EXPECT_EQ (readOk (file).name, "\xC3\xA8\xEF\xBF\xBD");

    // A name chunk whose tag ends the packed data and whose units end the
    // file (the header's own chunk spoilt): its last unit is read too.
    Bytes payload (1400, 0);
    std::memcpy (payload.data() + payload.size() - 4, "DSIN", 4);
    file = wrapPayload (payload, "Header");
    file.resize (file.size() - 8); // the fixture's tail
    file[28] = 'X';
    file.resize (file.size() + 28, 0x41);
    putU32 (file, 3);
    for (char c : std::string ("xyz"))
    {
        putU8 (file, (std::uint8_t) c);
        putU8 (file, 0);
    }
    EXPECT_EQ (readOk (file).name, "xyz");
}

//==============================================================================
TEST (StormholdNmsv, WriterChangesOnlyWhatDiffers)
{
    const auto templ = makeFile();
    const auto own = readOk (templ);
    const auto oldPayload = payloadOf (templ);

    // The template's own sound comes back as the template, byte for byte.
    Bytes out;
    std::string error;
    ASSERT_TRUE (nmsv::writeNmsvSound (own, templ, out, &error)) << error;
    EXPECT_EQ (out, templ);

    // One knob: only its four payload bytes change; the enclosing chunk grows
    // by what the packed block grew.
    auto edited = own;
    edited.knobs[40] = 0.125f;
    ASSERT_TRUE (nmsv::writeNmsvSound (edited, templ, out, &error)) << error;
    const auto newPayload = payloadOf (out);
    ASSERT_EQ (newPayload.size(), oldPayload.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < newPayload.size(); ++i)
        if (newPayload[i] != oldPayload[i])
            changed.push_back (i);
    ASSERT_FALSE (changed.empty());
    EXPECT_GE (changed.front(), 192u + 4 * 40);
    EXPECT_LT (changed.back(), 192u + 4 * 41);
    EXPECT_EQ (readOk (out).knobs[40], 0.125f);
    std::uint64_t chunkSize = 0;
    std::memcpy (&chunkSize, out.data(), 8);
    EXPECT_EQ (chunkSize, out.size());

    // A longer name grows the name chunk and the one around it; a name of
    // characters outside 32..55295 only leaves the old one.
    edited = own;
    edited.name = "A much longer name";
    ASSERT_TRUE (nmsv::writeNmsvSound (edited, templ, out, &error));
    EXPECT_EQ (readOk (out).name, "A much longer name");
    std::memcpy (&chunkSize, out.data(), 8);
    EXPECT_EQ (chunkSize, out.size());
    std::memcpy (&chunkSize, out.data() + 16, 8);
    EXPECT_EQ (chunkSize, 48u + 2 * 18);
    edited.name = "\xF0\x9F\x8E\xB9";
    ASSERT_TRUE (nmsv::writeNmsvSound (edited, templ, out, &error));
    EXPECT_EQ (out, templ);

    // A macro name in Latin-1, cut to 24 bytes, "?" for what Latin-1 lacks.
    edited = own;
    edited.macroNames[1] = "Cr\xC3\xA8me";
    edited.macroNames[0] = "Cr\xC3\xA8me\xE6\xB0\xB4 and a very long tail of text";
    ASSERT_TRUE (nmsv::writeNmsvSound (edited, templ, out, &error));
    const auto back = readOk (out);
    EXPECT_EQ (back.macroNames[1], "Cr\xC3\xA8me");
    EXPECT_EQ (back.macroNames[0], "Cr\xC3\xA8me? and a very long t");
    const auto payload = payloadOf (out);
    const Bytes creme { 0x05, 0, 0, 0, 0x43, 0x72, 0xE8, 0x6D, 0x65 };
    EXPECT_NE (std::search (payload.begin(), payload.end(), creme.begin(), creme.end()), payload.end());

    // Sizes in the payload's head that reach its end, or 8 or 24 bytes short
    // of it, move with a change of its length; others stay.
    {
        Layout at;
        auto sized = makePayload (Options(), at);
        const auto length = (std::uint32_t) sized.size();
        nmsv::writeU32 (sized, 8, length - 8);
        nmsv::writeU32 (sized, 24, length - 24 - 24);
        nmsv::writeU32 (sized, 40, length - 40 - 16); // not one of the three ends
        const auto sizedTemplate = wrapPayload (sized, "Sized");
        auto longer = readOk (sizedTemplate);
        longer.macroNames[7] = "Seven";
        ASSERT_TRUE (nmsv::writeNmsvSound (longer, sizedTemplate, out, &error)) << error;
        const auto grown = payloadOf (out);
        ASSERT_EQ (grown.size(), sized.size() + 5);
        EXPECT_EQ (nmsv::readU32 (grown, 8), length + 5 - 8);
        EXPECT_EQ (nmsv::readU32 (grown, 24), length + 5 - 48);
        EXPECT_EQ (nmsv::readU32 (grown, 40), length - 56);
    }
}

TEST (StormholdNmsv, WrittenSoundsReadBackAsWritten)
{
    const auto templ = makeFile();
    auto sound = readOk (templ);
    sound.name = "Written";
    sound.knobs[57] = 0.75f;
    sound.oscMode[0] = 4;
    sound.oscWavetable[0] = 40;
    sound.insertPosition = { 5, 1 };
    sound.mods[11].slots[0] = { source::velocity, -0.5f };
    sound.mods[10].slots[0] = { source::modulator5, 0.125f };
    sound.oscCurve.y[2] = 100.0f;
    sound.fltRes[1].x[1] = 10.0f;
    sound.oscKeytrack[4] = 2;
    sound.filterKeytrack = { 1, 2 };
    sound.modType = { 1, 0, 2, 1 };
    sound.step[0].values[7] = 0.5f;
    sound.perf[2].levelB[9] = 0.375f;
    sound.lfo[1].curveA = 12;
    sound.startPhase[2] = 0.125f;
    sound.unison = 7;
    sound.bendUp = 12.0f;
    sound.macroNames[3] = "Wobble";
    sound.bpm = 87.5f;

    Bytes out;
    std::string error;
    ASSERT_TRUE (nmsv::writeNmsvSound (sound, templ, out, &error)) << error;
    const auto back = readOk (out);
    EXPECT_EQ (back.name, "Written");
    EXPECT_EQ (back.knobs, sound.knobs);
    EXPECT_EQ (back.oscMode[0], 4);
    EXPECT_EQ (back.oscWavetable[0], 40);
    EXPECT_EQ (back.insertPosition, sound.insertPosition);
    EXPECT_EQ (back.mods[11].slots[0].source, source::velocity);
    EXPECT_EQ (back.mods[11].slots[0].depth, -0.5f);
    EXPECT_EQ (back.mods[10].slots[0].source, source::modulator5);
    EXPECT_TRUE (back.mods[10].sideChain);
    EXPECT_NEAR (back.oscCurve.y[2], 100.0f, 1.0e-3);
    EXPECT_NEAR (back.fltRes[1].x[1], 10.0f, 1.0e-3);
    EXPECT_EQ (back.oscKeytrack, sound.oscKeytrack);
    EXPECT_EQ (back.filterKeytrack, sound.filterKeytrack);
    EXPECT_EQ (back.modType, sound.modType);
    EXPECT_EQ (back.step[0].values[7], 0.5f);
    EXPECT_EQ (back.perf[2].levelB[9], 0.375f);
    EXPECT_EQ (back.lfo[1].curveA, 12);
    EXPECT_EQ (back.startPhase[2], 0.125f);
    EXPECT_EQ (back.unison, 7);
    EXPECT_EQ (back.bendUp, 12.0f);
    EXPECT_EQ (back.macroNames[3], "Wobble");
    EXPECT_EQ (back.bpm, 87.5f);
    EXPECT_EQ (back.nmsvKeep, sound.nmsvKeep);

    // A template without sound data, or too small a one.
    Bytes noise (4000, 0x55);
    EXPECT_FALSE (nmsv::writeNmsvSound (sound, noise, out, &error));
    EXPECT_EQ (error, "the template has no sound data");
    EXPECT_FALSE (nmsv::writeNmsvSound (sound, wrapPayload (Bytes (1000, 0), "x"), out, &error));
    EXPECT_EQ (error, "payload too small");
}

//==============================================================================
TEST (StormholdNmsv, HostileFilesEndQuicklyWithAReason)
{
    const auto good = makeFile();
    struct Row
    {
        const char* what;
        Bytes bytes;
        const char* reason; // null: reads (partly default)
    };
    std::vector<Row> rows;
    rows.push_back ({ "empty", {}, "no compressed payload found" });
    rows.push_back ({ "one byte", { 0x01 }, "no compressed payload found" });
    rows.push_back ({ "cut in the packed block", Bytes (good.begin(), good.begin() + (std::ptrdiff_t) good.size() / 2),
                      "no compressed payload found" });
    {
        auto lying = good; // raw size one more than the data decodes to
        const auto b = (size_t) nmsv::findPackedSound (good).offset;
        ASSERT_EQ (lying[b], 0x01);
        lying[b + 1] += 1;
        rows.push_back ({ "raw size one more than the data", lying, "no compressed payload found" });
    }
    {
        // A candidate every 9 bytes, each claiming the rest of a 4 MiB file.
        Bytes crafted (4u << 20, 0x00);
        for (size_t b = 0; b + 9 + 49 < crafted.size(); b += 9)
        {
            const auto rest = (std::uint32_t) (crafted.size() - b - 9);
            crafted[b] = 0x01;
            std::memcpy (crafted.data() + b + 1, &rest, 4);
            std::memcpy (crafted.data() + b + 5, &rest, 4);
        }
        rows.push_back ({ "a packed-block candidate every 9 bytes", crafted, "no compressed payload found" });
    }
    {
        // Back references that repeat one byte up to a 9,999,999-byte payload.
        Bytes crafted { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00 };
        const std::uint32_t raw = 9999999;
        while (crafted.size() < 100000)
            crafted.insert (crafted.end(), { 0xE0, 0xFF, 0x00 });
        const auto packed = (std::uint32_t) (crafted.size() - 9);
        std::memcpy (crafted.data() + 1, &raw, 4);
        std::memcpy (crafted.data() + 5, &packed, 4);
        rows.push_back ({ "a packed block claiming 10 MB", crafted, "no compressed payload found" });
    }
    {
        auto names = good; // a name chunk whose count runs past the file
        names[60] = 0xFF;
        rows.push_back ({ "a name count past its units", names, nullptr });
    }
    {
        // Every record recogniser fed a payload of nothing but small integers.
        Bytes payload;
        for (int i = 0; payload.size() < 60000; ++i)
            putU32 (payload, (std::uint32_t) (i % 5));
        rows.push_back ({ "a payload of small integers", wrapPayload (payload, "Ints"), nullptr });
        Bytes ones (60000, 0x01);
        rows.push_back ({ "a payload of 0x01 bytes", wrapPayload (ones, "Ones"), nullptr });
    }

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Patch p;
        p.name = "Untouched";
        p.knobs[5] = 0.123f;
        std::string error;
        const std::int64_t plenty = (std::int64_t) 1 << 40;
        std::int64_t budget = plenty;
        const bool ok = nmsv::readNmsvSound (row.bytes, p, &error, &budget);
        EXPECT_EQ (ok, row.reason == nullptr) << error;
        if (row.reason != nullptr)
        {
            EXPECT_EQ (error, row.reason);
            EXPECT_EQ (p.name, "Untouched");
            EXPECT_EQ (p.knobs[5], 0.123f);
        }
        // At most 64 candidates decoded, whatever the file offers.
        EXPECT_LE (plenty - budget, (std::int64_t) nmsv::maxBlockDecodes * 9999999);
        for (float k : p.knobs)
            EXPECT_TRUE (std::isfinite (k));

        // As a template: refused with a reason, or written and read back.
        Bytes out;
        if (ok)
        {
            ASSERT_TRUE (nmsv::writeNmsvSound (p, row.bytes, out, &error)) << error;
            Patch again;
            EXPECT_TRUE (nmsv::readNmsvSound (out, again, &error));
        }
        else
            EXPECT_FALSE (nmsv::writeNmsvSound (Patch(), row.bytes, out, &error));
    }
}

//==============================================================================
namespace
{
void setU32 (Bytes& b, size_t at, std::uint32_t v) { nmsv::writeU32 (b, (std::int64_t) at, v); }
void setF32 (Bytes& b, size_t at, float v) { nmsv::writeF32 (b, (std::int64_t) at, v); }
void setEntry (Bytes& b, size_t at, float depth, std::int32_t source)
{
    setF32 (b, at, depth);
    setU32 (b, at + 4, (std::uint32_t) source);
    b[at + 8] = b[at + 9] = 0;
}

// A range record in the four-float form at 0: low, span, low again, high.
Bytes fourFloatRecord (float lowAgain, float high, float low = 0.25f, float span = 0.5f)
{
    Bytes b (64, 0);
    setU32 (b, 0, 2);
    setF32 (b, 4, low);
    setF32 (b, 8, span);
    setF32 (b, 12, lowAgain);
    setF32 (b, 16, high);
    setU32 (b, 20, 1);
    setEntry (b, 24, 0.5f, 3);
    setU32 (b, 34, 50);
    return b;
}

// A header record at 0 (id 56, value 1) whose one entry sits after a gap of `gap`.
Bytes headerRecord (int gap, bool anotherHeaderFollows)
{
    Bytes b (80, 0);
    setU32 (b, 0, 56);
    setU32 (b, 5, 1);
    setU32 (b, (size_t) gap + 9, 1);
    setEntry (b, (size_t) gap + 13, 1.0f, 5);
    if (anotherHeaderFollows)
    {
        const size_t q = (size_t) gap + 23;
        setU32 (b, q, 10);
        setU32 (b, q + 5, 1);
    }
    return b;
}

// Eight one-letter macro names from `start`, and the marker at 900 (so the
// names must end at 896).
Bytes macroNames (size_t start)
{
    Bytes b (1000, 0);
    for (size_t i = 0; i < 8; ++i)
    {
        setU32 (b, start + 5 * i, 1);
        b[start + 5 * i + 4] = (std::uint8_t) ('A' + i);
    }
    setF32 (b, 904, 10.5833f);
    return b;
}
} // namespace

TEST (StormholdNmsv, RecognisersAcceptOnlyWhatTheirTestsAllow)
{
    // Range records: the four-float form is taken when the two-float entry
    // test fails and low + span matches the high float.
    {
        const auto records = nmsv::findRangeRecords (fourFloatRecord (0.25f, 0.75f));
        ASSERT_EQ (records.size(), 1u);
        EXPECT_EQ (records[0].id, 50);
        EXPECT_EQ (records[0].offset, 34);
        EXPECT_EQ (records[0].low, 0.25f);
        EXPECT_EQ (records[0].high, 0.75f);
        ASSERT_EQ (records[0].entries.size(), 1u);
        EXPECT_EQ (records[0].entries[0].source, 3);
        EXPECT_TRUE (nmsv::findRangeRecords (fourFloatRecord (0.3f, 0.75f)).empty()) << "low repeated wrongly";
        EXPECT_TRUE (nmsv::findRangeRecords (fourFloatRecord (0.25f, 0.8f)).empty()) << "high is not low + span";
        // The float nearest 0.0001 lies just below it: a span of it over a
        // high equal to low still matches.
        EXPECT_EQ (nmsv::findRangeRecords (fourFloatRecord (0.0f, 0.0f, 0.0f, 0.0001f)).size(), 1u);
        EXPECT_TRUE (nmsv::findRangeRecords (fourFloatRecord (0.0f, 0.0f, 0.0f, 0.00011f)).empty());
    }

    // Header records: a gap is taken only with a score above 0 (a header
    // right after its entries, or a gap of 8, 12 or 16).
    {
        struct Row
        {
            int gap;
            bool followed;
            int expectedGap; // -1: not reported
        };
        const Row rows[] = { { 0, false, -1 }, { 0, true, 0 }, { 8, false, 8 }, { 20, false, -1 }, { 20, true, 20 } };
        for (const auto& row : rows)
        {
            const auto headers = nmsv::findHeaderRecords (headerRecord (row.gap, row.followed));
            const nmsv::HeaderRecord* found = nullptr;
            for (const auto& h : headers)
                if (h.offset == 0)
                    found = &h;
            SCOPED_TRACE (testing::Message() << "gap " << row.gap << (row.followed ? ", followed" : ""));
            if (row.expectedGap < 0)
            {
                EXPECT_EQ (found, nullptr);
                continue;
            }
            ASSERT_NE (found, nullptr);
            EXPECT_EQ (found->id, 56);
            EXPECT_EQ (found->gap, row.expectedGap);
            ASSERT_EQ (found->entries.size(), 1u);
            EXPECT_EQ (found->entries[0].source, 5);
        }
    }

    // A kind 2 curve of two points holds y0 and y1 and spans 21 bytes.
    {
        Bytes b (320, 0);
        setU32 (b, 256, 2);
        setU32 (b, 260, 128);
        setU32 (b, 264, 128);
        b[268] = 2;
        setF32 (b, 269, 0.25f);
        setF32 (b, 273, 0.75f);
        nmsv::CurveRecord curve;
        ASSERT_TRUE (nmsv::curveRecordAt (b, 256, curve));
        EXPECT_EQ (curve.end, 277);
        EXPECT_EQ (curve.points, 2);
        EXPECT_EQ (curve.values, (std::vector<float> { 0.25f, 0.75f }));
        setF32 (b, 273, 1.02f);
        EXPECT_FALSE (nmsv::curveRecordAt (b, 256, curve)) << "a value beyond 1.01";
    }

    // The macro names must end exactly 4 bytes before the marker.
    {
        struct Row
        {
            size_t start;
            bool found;
        };
        for (const auto& row : { Row { 856, true }, Row { 855, false }, Row { 857, false } })
        {
            const auto block = nmsv::findMacroBlock (macroNames (row.start));
            EXPECT_EQ (block.found, row.found) << row.start;
            if (row.found)
            {
                EXPECT_EQ (block.start, 856);
                EXPECT_EQ (block.names[0], "A");
                EXPECT_EQ (block.names[7], "H");
            }
        }
    }

    // Of two range records with one id, only the first counts.
    {
        Bytes b (96, 0);
        for (const size_t at : { (size_t) 0, (size_t) 40 })
        {
            setU32 (b, at, 2);
            setF32 (b, at + 4, 0.0f);
            setF32 (b, at + 8, 1.0f);
            setU32 (b, at + 12, 1);
            setEntry (b, at + 16, at == 0 ? 0.5f : -0.5f, 2);
            setU32 (b, at + 26, 23);
        }
        const nmsv::RecordIndex index (b);
        ASSERT_EQ (index.ranges.size(), 2u);
        EXPECT_EQ (index.B (23), 26);
        EXPECT_EQ (index.R (23), 26);
        EXPECT_EQ (index.firstRange (23)->entries[0].depth, 0.5f);
    }

    // The tempo trailer's eight signature bytes: any one changed, no trailer.
    {
        Bytes b (300, 0);
        const std::uint8_t signature[] = { 0x00, 0x00, 0x0D, 0x62, 0x65, 0x85, 0x01, 0x00 };
        std::copy (std::begin (signature), std::end (signature), b.end() - 14);
        EXPECT_TRUE (nmsv::hasTempoTrailer (b));
        for (size_t i = 0; i < 8; ++i)
        {
            auto changed = b;
            changed[changed.size() - 14 + i] ^= 0x10;
            EXPECT_FALSE (nmsv::hasTempoTrailer (changed)) << "byte " << i;
        }
        EXPECT_FALSE (nmsv::hasTempoTrailer (Bytes (199, 0))) << "too short to hold one";
    }
}

//==============================================================================
namespace
{
// A payload holding one record for every choice and switch of the field map,
// each behind 120 filler bytes (for the fields that sit before their record),
// and the amplifier's header record; `at` maps each id to its record offset.
struct FieldMapFile
{
    Bytes payload;
    std::map<int, size_t> at;
    size_t amp = 0; // the header record of id 56
};

FieldMapFile fieldMapFile()
{
    FieldMapFile f;
    auto& p = f.payload;
    p.assign (192, 0);
    for (int i = 0; i < 137; ++i)
        putF32 (p, 0.5f);
    pad (p, 800);
    auto record = [&] (int id, size_t values, float low = 0.0f, float high = 1.0f) {
        pad (p, p.size() + 120);
        f.at[id] = rangeRecord (p, (std::uint32_t) id, { { 0.0f, -1, 1, 0 } }, Bytes (values, 0xEE), low, high);
    };
    for (int id : { 21, 35, 38, 41, 28, 26, 23, 44, 48, 47, 51, 128, 58, 59, 60, 61, 70, 122 })
        record (id, 80);
    record (129, 8, 0.25f, 0.5f);

    pad (p, p.size() + 120);
    f.amp = p.size();
    putU32 (p, 56);
    putU8 (p, 0);
    putU32 (p, 3);
    pad (p, p.size() + 8);
    putU32 (p, 2);
    putEntry (p, 0.0f, 5, 0, 0);  // modulator 6, depth 0 (taken as full depth)
    putEntry (p, 0.5f, 13, 0, 0); // macro 1
    pad (p, p.size() + 200);

    auto u32 = [&] (int id, int offset, std::uint32_t v) { setU32 (p, f.at[id] + (size_t) (std::int64_t) offset, v); };
    auto u8 = [&] (int id, int offset, std::uint8_t v) { p[(size_t) ((std::int64_t) f.at[id] + offset)] = v; };
    u32 (21, 5, 3);   // oscMode[2]: file 3 is "Bend -/+"
    u32 (21, 9, 31);  // oscWavetable[2]: file 31 is slot 4
    u32 (21, 17, 5);  // filterType[0]: file 5 is 6
    u32 (35, 5, 12);  // filterType[1]
    u32 (38, 9, 7);   // insertType[0]
    u8 (41, 5, 1);    // insertOn[0] off
    u32 (41, 10, 4);  // insertType[1]
    u32 (28, 9, 2);   // ring to target 3
    u32 (28, 13, 0xFFFFFFFFu); // phase off
    u32 (28, 17, 0);  // position to target 1
    u32 (28, 21, 1);  // filter FM to target 2
    u32 (26, 5, 1);   // feedback tap 2
    u32 (23, 5, 7);   // noise type
    u8 (23, 9, 0);
    u8 (23, 10, 1);
    u8 (23, 11, 0);   // oscillators on, off, on
    u8 (23, 12, 1);   // noise off
    u8 (23, 17, 1);   // EQ on
    u8 (23, -82, 0);  // feedback on (the filler around it reads off)
    u32 (44, -40, 13); // fxType[0]: file 13 is 15
    u32 (48, -40, 0);  // fxType[1]: file 0 is 1
    for (const auto& [id, sync] : { std::pair { 47, std::array<std::uint8_t, 4> { 3, 3, 5, 2 } },
                                    std::pair { 51, std::array<std::uint8_t, 4> { 7, 4, 1, 0 } } })
        for (int i = 0; i < 4; ++i)
            u8 (id, 6 + 4 * i, sync[(size_t) i]);
    u8 (47, 5, 3);    // fxOn[0] off
    u8 (51, 5, 0);    // fxOn[1] on
    u8 (51, 30, 1);   // filterOn[0] off
    u8 (51, 31, 0);   // filterOn[1] on
    u8 (128, 5, 1);   // vibrato mono
    for (int k = 0; k < 4; ++k)
    {
        u32 (58 + k, 8, (std::uint32_t) k + 2); // sync numerator at +g-3 (g = 11)
        u32 (58 + k, 12, (std::uint32_t) k + 1); // its exponent at +g+1
    }
    for (int i = 0; i < 5; ++i)
    {
        u32 (61, 16 + 12 * i, 2);
        setF32 (p, f.at[61] + 20 + 12 * (size_t) i, 0.125f * (float) (i + 1));
        setF32 (p, f.at[61] + 24 + 12 * (size_t) i, 0.0625f * (float) (i + 1));
    }
    u32 (70, 5, 2);
    u32 (70, 9, 9);
    u8 (70, 13, 1);
    u32 (122, 5, 5);
    u32 (122, 9, 6);
    u32 (122, 13, 7);
    u8 (122, 17, 0);
    u8 (122, 18, 1);
    u8 (122, 19, 2);
    p[f.amp + 46] = 5; // bypass target (at most 2)
    p[f.amp + 47] = 4; // bypass off (on only for 0)
    p[f.amp + 48] = 1; // bypass source
    return f;
}
} // namespace

// Every choice and switch of the field map, read at its place and coding and
// written back there: a record lookup, an offset or a coding broken shows here.
TEST (StormholdNmsv, FieldMapPlacesAndCodesEveryChoiceAndSwitch)
{
    const auto f = fieldMapFile();
    {
        const nmsv::RecordIndex index (f.payload);
        for (const auto& [id, offset] : f.at)
            ASSERT_EQ (index.B (id), (std::int64_t) offset) << "record " << id;
        ASSERT_NE (index.H (56), nullptr);
        ASSERT_EQ (index.R (56), (std::int64_t) f.amp);
        ASSERT_EQ (index.H (56)->gap, 8);
    }
    const auto templ = wrapPayload (f.payload, "Map");
    const auto p = readOk (templ);

    EXPECT_EQ (p.oscMode[2], 2);
    EXPECT_EQ (p.oscWavetable[2], 4);
    EXPECT_EQ (p.filterType, (std::array<std::int32_t, 2> { 6, 12 }));
    EXPECT_EQ (p.insertType, (std::array<std::int32_t, 2> { 7, 4 }));
    EXPECT_EQ (p.insertOn, (std::array<bool, 2> { false, true }));
    EXPECT_EQ (p.ringModTarget, 3);
    EXPECT_EQ (p.phaseModTarget, 0);
    EXPECT_EQ (p.positionModTarget, 1);
    EXPECT_EQ (p.filterFmTarget, 2);
    EXPECT_EQ (p.feedbackTap, 2);
    EXPECT_EQ (p.noiseType, 7);
    EXPECT_EQ (p.oscOn, (std::array<bool, 3> { true, false, true }));
    EXPECT_FALSE (p.noiseOn);
    EXPECT_TRUE (p.eqOn);
    EXPECT_TRUE (p.feedbackOn);
    EXPECT_EQ (p.fxType, (std::array<std::int32_t, 2> { 15, 1 }));
    EXPECT_EQ (p.fxOn, (std::array<bool, 2> { false, true }));
    EXPECT_EQ (p.fxSync[0], (std::array<std::int32_t, 4> { 3, 8, 5, 4 }));
    EXPECT_EQ (p.fxSync[1], (std::array<std::int32_t, 4> { 7, 16, 1, 1 }));
    EXPECT_EQ (p.filterOn, (std::array<bool, 2> { false, true }));
    EXPECT_TRUE (p.vibMono);
    EXPECT_EQ (p.uniPitchRangeMin, 3.0f);
    EXPECT_EQ (p.uniPitchRangeMax, 6.0f);
    {
        // A width just under 8 is taken, whether a float difference would
        // round it to 8 or even a double one would (a high of 8 over a tiny
        // low); a width of 8 or over is not.
        const Patch defaults;
        struct Range
        {
            float low, high;
            bool taken;
        };
        for (const auto& [low, high, taken] :
             { Range { 0.0549004f, 8.0549002f, true }, Range { 0.0549004f, 8.0549011f, false },
               Range { 1.0e-30f, 8.0f, true }, Range { 0.0f, 8.0f, false }, Range { -1.0e-30f, 8.0f, false } })
        {
            auto wide = f.payload;
            setF32 (wide, f.at.at (129) - 22, low);
            setF32 (wide, f.at.at (129) - 18, high);
            const auto q = readOk (wrapPayload (wide, "Map"));
            EXPECT_EQ (q.uniPitchRangeMin, taken ? low * 12.0f : defaults.uniPitchRangeMin) << low << " " << high;
            EXPECT_EQ (q.uniPitchRangeMax, taken ? high * 12.0f : defaults.uniPitchRangeMax) << low << " " << high;
        }
    }
    EXPECT_EQ (p.syncNumerator, (std::array<std::int32_t, 4> { 2, 3, 4, 5 }));
    EXPECT_EQ (p.syncDenominator, (std::array<std::int32_t, 4> { 2, 4, 8, 16 }));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (p.intEnvAttack[(size_t) i], 0.125f * (float) (i + 1)) << i;
        EXPECT_EQ (p.intEnvRelease[(size_t) i], 0.0625f * (float) (i + 1)) << i;
    }
    EXPECT_EQ (p.step[0].loopStart, 2);
    EXPECT_EQ (p.perf[0].loopEnd, 9);
    EXPECT_TRUE (p.lfo[0].lfoFlag);
    EXPECT_TRUE (p.step[0].nmsvLoopFlag);
    EXPECT_EQ (p.env[0].loopShapeA, 5);
    EXPECT_EQ (p.env[0].loopShapeB, 6);
    EXPECT_EQ (p.env[0].loopCount, 7);
    EXPECT_FALSE (p.env[0].retrigger);
    EXPECT_TRUE (p.env[0].linearDecay);
    EXPECT_EQ (p.env[0].mode, 2);
    EXPECT_EQ (p.bypassTarget, 2);
    EXPECT_FALSE (p.bypassOn);
    EXPECT_EQ (p.bypassSource, 1);
    EXPECT_EQ (p.ampMods.slots[0].source, source::modulator5 + 1);
    EXPECT_EQ (p.ampMods.slots[0].depth, 1.0f);
    EXPECT_EQ (p.ampMods.slots[1].source, source::macro1);
    EXPECT_EQ (p.ampMods.slots[1].depth, 0.5f);

    // Written back: each changed field lands at its place in its coding.
    auto s = p;
    s.oscMode[2] = 4;
    s.oscWavetable[2] = 0;
    s.filterType = { 0, 1 };
    s.insertType = { 2, 9 };
    s.ringModTarget = 0;
    s.filterFmTarget = 1;
    s.feedbackTap = 0;
    s.noiseType = 20;
    s.fxType[0] = 17;
    s.bypassTarget = 1;
    s.bypassOn = true;
    s.bypassSource = 5;
    s.oscOn[1] = true;
    s.eqOn = false;
    s.feedbackOn = false;
    s.vibMono = false;
    s.fxSync[0] = { 40, 3, 2, 200 };
    s.env[0].loopShapeA = 30;
    s.env[0].mode = 5;
    s.intEnvAttack[2] = 1.5f;
    s.syncNumerator[1] = 100;
    s.syncDenominator[1] = 5;
    s.knobs[74 + 2] = 0.9f; // Mod 7 Sync
    s.knobs[78 + 0] = 0.9f; // Mod 5 Restart
    s.perf[0].loopStart = 4; // a plain modulator's loop comes from its performer page
    s.perf[0].loopEnd = 3;
    s.lfo[0].lfoFlag = false;
    s.ampMods.slots[0] = { source::velocity, 0.25f };
    s.ampMods.slots[1] = {};
    s.uniPitchRangeMax = 9.0f; // the two-float form is not written

    Bytes out;
    std::string error;
    ASSERT_TRUE (nmsv::writeNmsvSound (s, templ, out, &error)) << error;
    const auto w = payloadOf (out);
    ASSERT_EQ (w.size(), f.payload.size());
    auto at = [&] (int id, int offset) { return (std::int64_t) f.at.at (id) + offset; };
    struct Row
    {
        const char* field;
        std::int64_t pos;
        int width;
        std::int64_t expected;
    };
    const auto amp = (std::int64_t) f.amp;
    const Row rows[] = {
        { "oscMode[2]", at (21, 5), 4, 1 },
        { "oscWavetable[2]", at (21, 9), 4, -2 },
        { "filterType[0]", at (21, 17), 4, 11 },
        { "filterType[1]", at (35, 5), 4, 0 },
        { "insertType[0]", at (38, 9), 4, 2 },
        { "insertType[1] out of range", at (41, 10), 4, 0 },
        { "ringModTarget off", at (28, 9), 4, -1 },
        { "phaseModTarget unchanged", at (28, 13), 4, -1 },
        { "filterFmTarget", at (28, 21), 4, 0 },
        { "feedbackTap none", at (26, 5), 4, -1 },
        { "noiseType clamped", at (23, 5), 4, 11 },
        { "fxType[0]", at (44, -40), 4, 16 },
        { "fxType[1] unchanged", at (48, -40), 4, 0 },
        { "bypassTarget", amp + 46, 1, 1 },
        { "bypassOn inverted", amp + 47, 1, 0 },
        { "bypassSource clamped", amp + 48, 1, 3 },
        { "oscOn[1] inverted", at (23, 10), 1, 0 },
        { "eqOn", at (23, 17), 1, 0 },
        { "feedbackOn inverted", at (23, -82), 1, 1 },
        { "vibMono", at (128, 5), 1, 0 },
        { "fxSync left numerator clamped", at (47, 6), 1, 32 },
        { "fxSync left denominator as exponent", at (47, 10), 1, 2 },
        { "fxSync right numerator", at (47, 14), 1, 2 },
        { "fxSync right denominator past 2^7", at (47, 18), 1, 7 },
        { "loopShapeA clamped", at (122, 5), 4, 21 },
        { "loopShapeB", at (122, 9), 4, 6 },
        { "retrigger", at (122, 17), 1, 0 },
        { "envelope mode clamped", at (122, 19), 1, 2 },
        { "syncNumerator clamped", at (59, 8), 4, 64 },
        { "syncDenominator as exponent", at (59, 12), 4, 3 },
        { "Mod 7 Sync knob", at (60, 5), 1, 1 },
        { "Mod 5 Restart knob", at (58, 7), 1, 1 },
        { "loop start", at (70, 5), 4, 4 },
        { "loop end at least the start", at (70, 9), 4, 4 },
        { "loop flag", at (70, 13), 1, 0 },
        { "amplifier slot 1 source", amp + 21 + 4, 4, 22 },
        { "amplifier slot 2 emptied", amp + 31 + 4, 4, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.field);
        const std::int64_t v = row.width == 1 ? (std::int64_t) nmsv::readU8 (w, row.pos) : (std::int64_t) nmsv::readI32 (w, row.pos);
        EXPECT_EQ (v, row.expected);
    }
    EXPECT_EQ (nmsv::readF32 (w, at (61, 20 + 24)), 1.0f) << "envelope pair attack clamped";
    EXPECT_EQ (nmsv::readF32 (w, amp + 21), 0.25f);
    EXPECT_EQ (nmsv::readF32 (w, amp + 31), 0.0f);
    for (std::int64_t i = at (129, -22); i < at (129, 0); ++i)
        EXPECT_EQ (w[(size_t) i], f.payload[(size_t) i]) << "unison range byte " << i;
}
