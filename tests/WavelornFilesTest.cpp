// Wavelorn's files: its preset written and read back (note layers, the
// patch's own waves, the trim), the hardware's SysEx dumps alone and inside
// MIDI files, VST2 banks, and a table of crafted files, each of which ends
// in time with a plain sentence and leaves the sound that was there.

#include "WavelornBankFixtures.h"
#include "WavelornProcessorRig.h"

#include "TestSupport.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PresetFormat.h"
#include "hosted/wavelorn/model/SysExImport.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <filesystem>
#include <map>

using namespace WavelornBankFixtures;
using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;

namespace
{
juce::MemoryBlock stateOf (WavelornProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

const PatchParameterDef& rowOf (const char* id) { return getPatchParameterDefs()[(size_t) findPatchParameterIndex (id)]; }

// A single-program dump of 267 bytes: data byte i is (i * 5 + 3) % 120,
// the name in bytes 240..249.
Bytes singleDump (const char* name = "Glass Pad ", std::uint8_t nameStart = 0)
{
    Bytes m { 0xf0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x00 };
    for (int i = 0; i < 256; ++i)
        m.push_back ((std::uint8_t) ((i * 5 + 3) % 120));
    for (int i = 0; i < 10; ++i)
        m[(size_t) (9 + 240 + i)] = (std::uint8_t) name[i];
    if (nameStart != 0)
        m[9 + 240] = nameStart;
    m.push_back (0x00);
    m.push_back (0xf7);
    return m;
}

void appendQuantity (Bytes& b, std::uint32_t v)
{
    Bytes groups;
    do
    {
        groups.insert (groups.begin(), (std::uint8_t) (v & 0x7f));
        v >>= 7;
    } while (v != 0);
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    b.insert (b.end(), groups.begin(), groups.end());
}

// A format-0 MIDI file whose one track holds `events`; the stated track
// length is the real one unless given.
Bytes midiFile (const Bytes& events, std::int64_t statedTrackLength = -1)
{
    Bytes f { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k' };
    append32be (f, statedTrackLength >= 0 ? (std::uint32_t) statedTrackLength : (std::uint32_t) events.size() + 4);
    f.insert (f.end(), events.begin(), events.end());
    for (auto b : { 0x00, 0xff, 0x2f, 0x00 })
        f.push_back ((std::uint8_t) b);
    return f;
}

Bytes sysExEvent (const Bytes& dump)
{
    Bytes e { 0x00, 0xf0 };
    appendQuantity (e, (std::uint32_t) dump.size() - 1);
    e.insert (e.end(), dump.begin() + 1, dump.end());
    return e;
}

Bytes prefix (const Bytes& b, size_t n) { return Bytes (b.begin(), b.begin() + (std::ptrdiff_t) std::min (n, b.size())); }

} // namespace

TEST (WavelornFiles, ALayeredPresetWithItsOwnWavesReadsBackToTheSameValues)
{
    ::brimvale::test::TemporaryFolder temp;
    WavelornProcessor a;
    setParameter (a, "Cutoff", 33.0f);
    setParameter (a, "Osc1Semitone", 70.0f);
    setParameter (a, "FilterEnvAttack", 100.0f);
    a.setTrimDb (-4.5f);
    wavelorn::NoteLayer layer;
    layer.number = 1;
    for (int n = 36; n < 48; ++n)
        layer.notes.set ((size_t) n);
    layer.values[findPatchParameterIndex ("Cutoff")] = 101.0f;
    layer.values[findPatchParameterIndex ("Osc1Shape")] = 12.0f;
    a.noteLayers.setLayers ({ layer });
    std::array<CustomWave, 3> waves;
    waves[1].name = "Steps";
    waves[1].isWavetable = true;
    waves[1].waveNumber = 2;
    for (int i = 0; i < 2048; ++i)
        waves[1].samples.push_back ((float) std::sin (i * 0.0123) * 0.9f);
    a.setCustomWaves (waves);
    a.waitForWaveTables();

    const auto file = temp.folder.getChildFile ("Layered.json");
    ASSERT_TRUE (a.createPresetJson (file, "Layered"));
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n")) << "written with CR LF";

    WavelornProcessor b;
    ASSERT_EQ (b.importPresetOrBank (file), 1) << b.importMessage;
    b.waitForWaveTables();
    EXPECT_EQ (b.importNames[0], "Layered");
    EXPECT_EQ (b.selectedImport, 0);
    for (auto* parameter : a.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
        if (id == "EngineMode" || id == "MasterVolume")
            continue;
        EXPECT_EQ (parameter->getValue(), b.parameters.getParameter (id)->getValue()) << id;
    }
    EXPECT_EQ (b.getTrimDb(), -4.5f);
    ASSERT_EQ (b.noteLayers.getLayers().size(), 1u);
    EXPECT_EQ (b.noteLayers.getLayers()[0], a.noteLayers.getLayers()[0]);
    const auto wave = b.originalEngine.getWaveStore()->getCustomWave (1);
    EXPECT_TRUE (wave.isWavetable);
    EXPECT_EQ (wave.name, "Steps");
    ASSERT_EQ (wave.samples.size(), waves[1].samples.size());
    for (size_t i = 0; i < wave.samples.size(); ++i)
        ASSERT_NEAR (wave.samples[i], waves[1].samples[i], 1.0f / (1 << 23)) << i;
}

// The members of a "customWaves" element read as their types read any
// value: one without "osc" is passed over (it does not replace oscillator
// 0's), one without "slot" plays in slot 2; an "osc" outside 0..2 is passed
// over while the others load.
TEST (WavelornFiles, CustomWaveMembersReadAsTheirTypesAndOtherOscillatorsAreSkipped)
{
    ::brimvale::test::TemporaryFolder temp;
    std::vector<float> samples;
    for (int i = 0; i < 64; ++i)
        samples.push_back ((float) std::sin (i * 0.1) * 0.5f);
    const auto audio = encodeWaveText (samples.data(), (int) samples.size());
    const auto file = write (temp.folder, "Waves.json",
                             "{\"format\": \"WavelornPreset\", \"version\": 1, \"name\": \"Waves\", "
                             "\"parameters\": {}, \"customWaves\": ["
                             "{\"osc\": 0, \"wavetable\": true, \"name\": \"No Slot\", \"audio\": \"" + audio + "\"}, "
                             "{\"wavetable\": false, \"slot\": 9, \"name\": \"No Osc\", \"audio\": \"" + audio + "\"}, "
                             "{\"osc\": 3, \"slot\": 5, \"name\": \"Fourth\", \"audio\": \"" + audio + "\"}, "
                             "{\"osc\": 2, \"slot\": 7, \"name\": \"Third\", \"audio\": \"" + audio + "\"}]}");
    WavelornProcessor p;
    ASSERT_EQ (p.importPresetOrBank (file), 1) << p.importMessage;
    p.waitForWaveTables();
    const auto* store = p.originalEngine.getWaveStore();
    const auto first = store->getCustomWave (0);
    EXPECT_EQ (first.name, "No Slot");
    EXPECT_TRUE (first.isWavetable);
    EXPECT_EQ (first.waveNumber, 2);
    EXPECT_EQ (first.samples.size(), samples.size());
    EXPECT_TRUE (store->getCustomWave (1).samples.empty());
    const auto third = store->getCustomWave (2);
    EXPECT_EQ (third.name, "Third");
    EXPECT_FALSE (third.isWavetable);
    EXPECT_EQ (third.waveNumber, 7);
    EXPECT_EQ (third.samples.size(), samples.size());
}

// What the preset file holds and in which order: "format", "version",
// "name", "parameters", then "noteLayers" only with a layer (and "version"
// 2), "customWaves" only for a wave of 16 samples or more, "trimDb" only for
// a trim beyond 0.001 dB. An empty name lists the file under its own name.
TEST (WavelornFiles, APresetFileHoldsItsMembersInOrderAndOnlyThoseThatApply)
{
    ::brimvale::test::TemporaryFolder temp;
    const struct
    {
        const char* what;
        bool layered;
        size_t waveSamples;
        float trim;
        const char* name;
        juce::StringArray keys;
        int version;
    } cases[] = {
        { "nothing beyond the values", false, 15, 0.0005f, "Plain", { "format", "version", "name", "parameters" }, 1 },
        { "a layer, a wave of 16 and a trim of 0.002 dB", true, 16, 0.002f, "Full",
          { "format", "version", "name", "parameters", "noteLayers", "customWaves", "trimDb" }, 2 },
        { "an empty name", false, 0, 0.0f, "", { "format", "version", "name", "parameters" }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WavelornProcessor a;
        a.setTrimDb (c.trim);
        if (c.layered)
        {
            wavelorn::NoteLayer layer;
            layer.number = 1;
            layer.notes.set (60);
            layer.values[findPatchParameterIndex ("Cutoff")] = 101.0f;
            a.noteLayers.setLayers ({ layer });
        }
        std::array<CustomWave, 3> waves;
        waves[0].name = "Short";
        waves[0].waveNumber = 2;
        waves[0].samples.assign (c.waveSamples, 0.25f);
        a.setCustomWaves (waves);
        a.waitForWaveTables();
        const auto folder = temp.folder.getChildFile (juce::String (c.version) + (c.layered ? "l" : "") + c.name);
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("Saved As.json");
        ASSERT_TRUE (a.createPresetJson (file, c.name));

        const auto doc = juce::JSON::parse (file.loadFileAsString());
        ASSERT_NE (doc.getDynamicObject(), nullptr);
        juce::StringArray keys;
        for (const auto& member : doc.getDynamicObject()->getProperties())
            keys.add (member.name.toString());
        EXPECT_EQ (keys, c.keys);
        EXPECT_EQ ((int) doc["version"], c.version);
        EXPECT_EQ (doc["format"].toString(), "WavelornPreset");
        if (c.keys.contains ("trimDb"))
            EXPECT_NEAR ((double) doc["trimDb"], c.trim, 1e-6);
        if (c.keys.contains ("customWaves"))
        {
            ASSERT_EQ (doc["customWaves"].size(), 1);
            EXPECT_EQ ((int) doc["customWaves"][0]["osc"], 0);
        }

        WavelornProcessor b;
        ASSERT_EQ (b.importPresetOrBank (file), 1) << b.importMessage;
        EXPECT_EQ (b.importNames[0], juce::String (c.name).isEmpty() ? juce::String ("Saved As") : juce::String (c.name));
    }

    // A "format" that differs only in letter case is no preset.
    WavelornProcessor p;
    EXPECT_FALSE (applyPresetJson (juce::String ("{\"format\": \"wavelornPreset\", \"parameters\": {\"Cutoff\": 1}}"),
                                   p.parameters));
    EXPECT_TRUE (applyPresetJson (juce::String ("{\"format\": \"WavelornPreset\", \"parameters\": {\"Cutoff\": 1}}"),
                                  p.parameters));
}

TEST (WavelornFiles, DumpsBanksAndMidiFilesListTheirProgramsAndLoadTheFirst)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto& cutoff = rowOf ("Cutoff");
    ASSERT_GE (recordOffset (cutoff), 0);
    ASSERT_LT (recordOffset (cutoff), 256) << "a byte the short dump carries";
    const int expectedCutoff = juce::jlimit (cutoff.minValue, cutoff.maxValue, (recordOffset (cutoff) * 5 + 3) % 120);

    auto two = singleDump();
    // Only the trailing blanks of a name go: the leading one stays.
    const auto second = singleDump (" Bell Keys");
    two.insert (two.end(), second.begin(), second.end());
    auto midiEvents = sysExEvent (singleDump());
    const auto more = sysExEvent (singleDump (" Bell Keys"));
    midiEvents.insert (midiEvents.end(), more.begin(), more.end());

    const struct
    {
        const char* file;
        Bytes bytes;
        juce::StringArray names;
    } cases[] = {
        { "two.syx", two, { "Glass Pad", " Bell Keys" } },
        { "two.mid", midiFile (midiEvents), { "Glass Pad", " Bell Keys" } },
        { "bank.fxb", fxb (bankChunk ({ "First", "Second", "Third" })), { "First", "Second", "Third" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        WavelornProcessor p;
        setParameter (p, "GranulatorPitch", 10.0f);
        const auto file = write (temp.folder, c.file, c.bytes);
        ASSERT_EQ (p.importPresetOrBank (file), c.names.size()) << p.importMessage;
        EXPECT_EQ (p.importNames, c.names);
        EXPECT_EQ (p.selectedImport, 0);
        EXPECT_EQ (p.importMessage, juce::String());
        EXPECT_EQ (p.getImportedBankPath(), file.getFullPathName());
        if (! juce::String (c.file).endsWith (".fxb"))
            EXPECT_EQ (p.getParameterAsInt ("Cutoff"), expectedCutoff);
        // The rows without a byte in the record read 0, whatever their
        // defaults (64, 40, 48, 64, 64) and the value held before.
        for (auto* id : { "GranulatorPitch", "GranulatorGrains", "GranulatorSize", "PartVolume", "PartDetune" })
            EXPECT_EQ (p.getParameterAsInt (id), 0) << id;
        p.loadImportEntry (1);
        EXPECT_EQ (p.selectedImport, 1);
        p.loadImportEntry (99);
        EXPECT_EQ (p.selectedImport, 1) << "an entry past the list is no change";
    }
}

// Selecting a program of a hardware bank: every parameter of pages 112, 113,
// 110 and 111 reads byte 0, 128, 256 or 384 + its index of the record,
// clamped to its range and normalised by (max - min), or by 1 when that is
// below 2; the record's trim comes with it. An index past the bank changes
// nothing.
TEST (WavelornFiles, ABankProgramReadsEachParameterFromItsPagesByte)
{
    WavelornProcessor p;
    for (int r = 0; r < 3; ++r)
    {
        SingleRecord record;
        for (int i = 0; i < 512; ++i)
            record.data[(size_t) i] = (std::uint8_t) ((i * 7 + 11 + 40 * r) % 128);
        record.trimDb = -3.5f + (float) r;
        record.name = "Program " + juce::String (r);
        p.bankPrograms.push_back (record);
        p.importNames.add (record.name);
    }
    p.loadImportEntry (1);
    ASSERT_EQ (p.selectedImport, 1);
    EXPECT_FLOAT_EQ (p.getTrimDb(), -2.5f);
    int checked = 0, clamped = 0, twoValued = 0;
    for (const auto& row : getPatchParameterDefs())
    {
        int base = -1;
        switch (row.page)
        {
            case 112: base = 0; break;
            case 113: base = 128; break;
            case 110: base = 256; break;
            case 111: base = 384; break;
            default: break;
        }
        auto* parameter = p.parameters.getParameter (row.id);
        if (base < 0 || parameter == nullptr || base + row.index > 511)
            continue;
        const int b = (base + row.index) * 7 + 11 + 40;
        const int byte = b % 128;
        const int span = row.maxValue - row.minValue;
        const float expected = (float) (juce::jlimit (row.minValue, row.maxValue, byte) - row.minValue) / (float) (span < 2 ? 1 : span);
        EXPECT_NEAR (parameter->getValue(), juce::jlimit (0.0f, 1.0f, expected), 1.0e-6f) << row.id << " byte " << byte;
        ++checked;
        clamped += byte > row.maxValue || byte < row.minValue ? 1 : 0;
        twoValued += span < 2 ? 1 : 0;
    }
    EXPECT_GT (checked, 200);
    EXPECT_GT (clamped, 10) << "bytes beyond a row's range are held to it";
    EXPECT_GT (twoValued, 3);

    p.loadImportEntry (3);
    EXPECT_EQ (p.selectedImport, 1) << "a bank of three has no fourth";
    EXPECT_FLOAT_EQ (p.getTrimDb(), -2.5f);
}

// A collection of dumps is read whole, however many it holds: 5000 dumps in
// one raw SysEx file and in one MIDI track all come back, the last one too,
// also after many other messages.
TEST (WavelornFiles, EveryDumpOfALargeCollectionIsListed)
{
    constexpr int dumps = 5000;
    Bytes raw, events;
    for (int i = 0; i < dumps; ++i)
    {
        const auto dump = singleDump (i == dumps - 1 ? "Last Patch" : "Glass Pad ");
        raw.insert (raw.end(), dump.begin(), dump.end());
        const auto event = sysExEvent (dump);
        events.insert (events.end(), event.begin(), event.end());
    }
    struct Case
    {
        const char* form;
        Bytes bytes;
    };
    std::vector<Case> cases { { "raw", raw }, { "midi", midiFile (events) } };
    // Seventy thousand other SysEx messages before the dumps hide none of them.
    Bytes others;
    for (int i = 0; i < 70000; ++i)
        for (auto b : { 0x00, 0xf0, 0x02, 0x01, 0xf7 })
            others.push_back ((std::uint8_t) b);
    ASSERT_EQ (extractSysExFromMidiFile (midiFile (others).data(), midiFile (others).size()).size(), 70000u);
    others.insert (others.end(), events.begin(), events.end());
    cases.push_back ({ "midi after other messages", midiFile (others) });
    // Nor do a million and one of them: no count of messages ends the walk.
    Bytes million;
    million.reserve (5000005 + events.size());
    for (int i = 0; i < 1000001; ++i)
        for (auto b : { 0x00, 0xf0, 0x02, 0x01, 0xf7 })
            million.push_back ((std::uint8_t) b);
    million.insert (million.end(), events.begin(), events.end());
    cases.push_back ({ "midi after a million other messages", midiFile (million) });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form);
        const auto records = readSysExBank (c.bytes.data(), c.bytes.size());
        ASSERT_EQ (records.size(), (size_t) dumps);
        EXPECT_EQ (recordDisplayName (records.front()), "Glass Pad");
        EXPECT_EQ (recordDisplayName (records.back()), "Last Patch");
    }
}

// A dump's name in the bank list: its ten bytes, each outside 32..127 a
// blank, with only the trailing blanks removed; a record that carries a
// name of its own shows that.
TEST (WavelornFiles, BankListNamesLoseOnlyTheirTrailingBlanks)
{
    const struct
    {
        const char* bytes; // ten of them
        const char* shown;
    } cases[] = {
        { "  Pad 2   ", "  Pad 2" },
        { "Glass Pad ", "Glass Pad" },
        { " \x01Lead\x7f  ", "  Lead\x7f" },
        { "          ", "" },
        { "Full Name!", "Full Name!" },
    };
    for (const auto& c : cases)
    {
        SingleRecord record;
        for (int i = 0; i < 10; ++i)
            record.data[(size_t) (240 + i)] = (std::uint8_t) c.bytes[i];
        EXPECT_EQ (recordDisplayName (record), juce::String (c.shown)) << c.bytes;
    }
    SingleRecord named;
    named.name = " Own ";
    EXPECT_EQ (recordDisplayName (named), " Own ");
}

// The message's length decides its form: 524 bytes or more carry all four
// pages as they are; a shorter one (523 too) takes pages C and D from the
// table's defaults and moves its combined delay and reverb setting into the
// reverb's own values.
TEST (WavelornFiles, ADumpsLengthDecidesItsFormAndTheShortFormMovesItsReverb)
{
    const auto dumpOf = [] (size_t length, std::uint8_t delayMode) {
        Bytes m { 0xf0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x00 };
        while (m.size() < length - 1)
            m.push_back ((std::uint8_t) ((m.size() * 7 + 1) % 100));
        m.push_back (0xf7);
        m[9 + 240] = 'N';
        m[9 + 112] = delayMode;
        return m;
    };
    {
        const auto message = dumpOf (524, 3);
        SingleRecord r;
        ASSERT_TRUE (decodeSingleDump (message.data(), message.size(), r));
        EXPECT_TRUE (r.is512);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (r.data[(size_t) i], message[(size_t) (9 + i)]) << i;
            ASSERT_EQ (r.data[(size_t) (256 + i)], message[(size_t) (266 + i)]) << 256 + i;
        }
    }
    struct Case
    {
        std::uint8_t delayMode;
        int reverbMode, delayModeAfter;
        bool feedback;
    };
    for (const auto c : { Case { 3, 2, 0, true }, Case { 2, 1, 0, false }, Case { 4, 3, 0, true }, Case { 1, 0, 1, false },
                          Case { 7, 0, 4, false }, Case { 30, 0, 22, false } })
    {
        SCOPED_TRACE ((int) c.delayMode);
        const auto message = dumpOf (523, c.delayMode);
        SingleRecord r;
        ASSERT_TRUE (decodeSingleDump (message.data(), message.size(), r));
        EXPECT_FALSE (r.is512);
        const auto page = [&] (int offset, int index) { return (int) r.data[(size_t) (offset + index)]; };
        const auto sent = [&] (int index) { return (int) message[(size_t) (9 + index)]; };
        EXPECT_EQ (page (0, 112), c.delayModeAfter);
        EXPECT_EQ (page (256, 1), c.reverbMode);
        if (c.reverbMode > 0)
        {
            EXPECT_EQ (page (0, 113), 0) << "the delay's send moves to the reverb";
            EXPECT_EQ (page (256, 2), sent (113));
            EXPECT_EQ (page (256, 3), std::min (sent (117), 3));
            EXPECT_EQ (page (256, 4), sent (116));
            EXPECT_EQ (page (256, 5), sent (118));
            EXPECT_EQ (page (256, 6), sent (119));
            EXPECT_EQ (page (256, 7), std::min (sent (114), 92));
            EXPECT_EQ (page (256, 9), c.feedback ? sent (115) : 0);
        }
        else
        {
            EXPECT_EQ (page (256, 2), 0);
            EXPECT_EQ (page (0, 113), sent (113));
        }
        // The rest of pages C and D are the table's defaults, row by row in
        // table order (rows that share a byte: the later one's).
        std::map<int, int> defaults;
        for (const auto& row : getPatchParameterDefs())
            if (row.page == 110 || row.page == 111)
                defaults[(row.page == 110 ? 256 : 384) + row.index] = juce::jlimit (0, 127, (int) row.defaultValue);
        for (const auto& [at, value] : defaults)
            if (at > 256 + 9)
                EXPECT_EQ ((int) r.data[(size_t) at], value) << "byte " << at;
    }
}

// The track walk of a MIDI file: channel messages are skipped by their
// lengths (one data byte for C0..DF) and set the running status, a SysEx or
// meta event clears it, data bytes with no status in force or a status
// F1..FE other than F7 and FF end the track, and the chunk walk stops at the
// first chunk that is not a track.
TEST (WavelornFiles, TheTrackWalkSkipsChannelAndMetaEventsAndStopsWhereItCannotRead)
{
    const auto dump = sysExEvent (singleDump());
    auto join = [] (std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes noteOn { 0x00, 0x90, 0x3c, 0x40 }, running { 0x00, 0x3e, 0x40 }, program { 0x00, 0xc0, 0x05 },
        pressure { 0x00, 0xd0, 0x30 }, meta { 0x00, 0xff, 0x03, 0x01, 'A' }, songPosition { 0x00, 0xf2, 0x00, 0x00 };
    const struct
    {
        const char* what;
        Bytes events;
        size_t messages;
    } cases[] = {
        { "a note-on and a running-status note before the dump", join ({ noteOn, running, dump }), 1 },
        { "program change and channel pressure carry one data byte", join ({ program, pressure, dump, dump }), 2 },
        { "a meta event, then data bytes without a status", join ({ noteOn, meta, running, dump }), 0 },
        { "no running status after a dump", join ({ noteOn, dump, running, dump }), 1 },
        { "a system message other than F7 and FF", join ({ dump, songPosition, dump }), 1 },
        { "a delta time of six bytes", join ({ Bytes { 0x81, 0x80, 0x80, 0x80, 0x80 }, dump }), 1 },
        { "a dump length written in six bytes", join ({ Bytes { 0x00, 0xf0, 0x80, 0x80, 0x80, 0x80 },
                                                         Bytes (dump.begin() + 2, dump.end()) }), 1 },
        { "a meta length written in six bytes, then the dump",
          join ({ Bytes { 0x00, 0xff, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 'H', 'i' }, dump }), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = midiFile (c.events);
        EXPECT_EQ (extractSysExFromMidiFile (file.data(), file.size()).size(), c.messages);
    }

    // Two tracks both give their dumps; a chunk of another kind ends the walk.
    auto track = [] (const char* id, const Bytes& events) {
        Bytes t (id, id + 4);
        append32be (t, (std::uint32_t) events.size());
        t.insert (t.end(), events.begin(), events.end());
        return t;
    };
    const Bytes header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96 };
    const auto twoTracks = join ({ header, track ("MTrk", dump), track ("MTrk", join ({ dump, dump })) });
    EXPECT_EQ (extractSysExFromMidiFile (twoTracks.data(), twoTracks.size()).size(), 3u);
    const auto otherChunk = join ({ header, track ("MTrk", dump), track ("XFIH", dump), track ("MTrk", dump) });
    EXPECT_EQ (extractSysExFromMidiFile (otherChunk.data(), otherChunk.size()).size(), 1u);
}

// A dump split over an F0 event and F7 continuation packets in a MIDI file
// is joined into one message; one left unfinished at the track's end is
// dropped.
TEST (WavelornFiles, ContinuationPacketsJoinTheirDump)
{
    const auto dump = singleDump();
    Bytes events { 0x00, 0xf0 };
    appendQuantity (events, 100);
    events.insert (events.end(), dump.begin() + 1, dump.begin() + 101);
    for (size_t from = 101; from < dump.size(); from += 80)
    {
        const size_t n = std::min<size_t> (80, dump.size() - from);
        events.push_back (0x00);
        events.push_back (0xf7);
        appendQuantity (events, (std::uint32_t) n);
        events.insert (events.end(), dump.begin() + (std::ptrdiff_t) from, dump.begin() + (std::ptrdiff_t) (from + n));
    }
    const auto file = midiFile (events);
    const auto messages = extractSysExFromMidiFile (file.data(), file.size());
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0], dump);
    EXPECT_EQ (readSysExBank (file.data(), file.size()).size(), 1u);

    // The last packet missing: nothing.
    Bytes unfinished { 0x00, 0xf0 };
    appendQuantity (unfinished, 100);
    unfinished.insert (unfinished.end(), dump.begin() + 1, dump.begin() + 101);
    const auto cut = midiFile (unfinished);
    EXPECT_TRUE (extractSysExFromMidiFile (cut.data(), cut.size()).empty());
}

TEST (WavelornFiles, CraftedFilesEndInTimeWithASentenceAndKeepTheSound)
{
    ::brimvale::test::TemporaryFolder temp;
    auto noEnd = singleDump();
    noEnd.pop_back();
    auto shortDump = singleDump();
    shortDump.erase (shortDump.begin() + 100, shortDump.end() - 1);
    Bytes longQuantity { 0x00 };
    longQuantity.insert (longQuantity.end(), 200, 0x80);
    Bytes sysExPastEnd { 0x00, 0xf0, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x20, 0x33 };
    Bytes tinyMessages;
    for (int i = 0; i < 70000; ++i)
        for (auto b : { 0x00, 0xf0, 0x01, 0x01, 0xf7 })
            tinyMessages.push_back ((std::uint8_t) b);
    auto headerPastEnd = midiFile (sysExEvent (singleDump()));
    headerPastEnd[4] = headerPastEnd[5] = headerPastEnd[6] = 0xff;
    const auto cutTrack = prefix (headerPastEnd, 17);
    Bytes programsPastEnd { '/', 'C', '/', 0, 'F', 's', 'C', 'a' };
    append32le (programsPastEnd, 1);
    append32le (programsPastEnd, 1024);
    programsPastEnd.insert (programsPastEnd.end(), 20, 3);
    auto entriesPastEnd = bankChunk ({ "A" }, 246);
    entriesPastEnd.resize (entriesPastEnd.size() / 2);
    Bytes listsPastEnd { '/', 'C', '/', 0, 'F', 's', 'C', 'a' };
    append32le (listsPastEnd, 1);
    append32le (listsPastEnd, 1);
    listsPastEnd.push_back (1);
    listsPastEnd.push_back ('A');
    append32le (listsPastEnd, 4096);
    for (int i = 0; i < 3; ++i)
    {
        append32le (listsPastEnd, 1);
        append32le (listsPastEnd, 1);
        append32le (listsPastEnd, 4096);
    }
    const Bytes randomBytes = [] {
        Bytes b;
        juce::Random r (58);
        for (int i = 0; i < 100000; ++i)
            b.push_back ((std::uint8_t) r.nextInt (256));
        return b;
    }();

    const struct
    {
        const char* file;
        Bytes bytes;
        juce::String text;
    } cases[] = {
        { "empty.syx", {}, {} },
        { "no end.syx", noEnd, {} },
        { "short dump.syx", shortDump, {} },
        { "unprintable name.syx", singleDump ("Glass Pad ", 0x05), {} },
        { "noise.syx", randomBytes, {} },
        { "header past the end.mid", headerPastEnd, {} },
        { "track cut in its header.mid", cutTrack, {} },
        { "long quantity.mid", midiFile (longQuantity), {} },
        { "sysex longer than the file.mid", midiFile (sysExPastEnd), {} },
        { "seventy thousand messages.mid", midiFile (tinyMessages), {} },
        { "dump in a cut track.mid", midiFile (prefix (sysExEvent (singleDump()), 120)), {} },
        { "chunk size past the end.fxb", fxb (prefix (bankChunk ({ "A" }), 300), 0xffffffff), {} },
        { "programs past the end.fxb", fxb (programsPastEnd), {} },
        { "entries past the end.fxb", fxb (entriesPastEnd), {} },
        { "lists past the end.fxb", fxb (listsPastEnd), {} },
        { "too few entries.fxb", fxb (bankChunk ({ "A", "B" }, 245)), {} },
        { "nested.json", {}, juce::String::repeatedString ("[", 200000) },
        { "nested after a close.json", {}, "[]" + juce::String::repeatedString ("]", 1000) + juce::String::repeatedString ("[", 200000) },
        { "not json.json", {}, "format: WavelornPreset" },
        { "another format.json", {}, "{\"format\": \"SomethingElse\", \"parameters\": {\"Cutoff\": 0.5}}" },
        { "noise.json", randomBytes, {} },
    };

    WavelornProcessor reference;
    setParameter (reference, "Cutoff", 21.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto folder = temp.folder.getChildFile (juce::String (c.file).upToFirstOccurrenceOf (".", false, false));
        ASSERT_TRUE (folder.createDirectory());
        const auto file = c.text.isNotEmpty() ? write (folder, c.file, c.text) : write (folder, c.file, c.bytes);

        WavelornProcessor p;
        setParameter (p, "Cutoff", 21.0f);
        const auto before = stateOf (p);
        EXPECT_EQ (p.importPresetOrBank (file), 0);
        EXPECT_LE (p.importBytesRead, file.getSize()) << "each file is read once, never past its end";
        EXPECT_TRUE (p.importMessage.endsWith (".")) << p.importMessage;
        EXPECT_TRUE (p.importNames.isEmpty());
        EXPECT_EQ (stateOf (p), before);
    }

    // A file of the preset format is listed even when its values are no
    // object; choosing it changes nothing.
    for (const juce::String text : { "{\"format\": \"WavelornPreset\", \"parameters\": [1, 2, 3]}",
                                     "{\"format\": \"WavelornPreset\"}" })
    {
        SCOPED_TRACE (text);
        const auto folder = temp.folder.getChildFile ("listed").getNonexistentSibling();
        ASSERT_TRUE (folder.createDirectory());
        const auto file = write (folder, "no parameters.json", text);
        WavelornProcessor listing;
        setParameter (listing, "Cutoff", 21.0f);
        const auto before = stateOf (listing);
        EXPECT_EQ (listing.importPresetOrBank (file), 1);
        EXPECT_EQ (listing.importNames, juce::StringArray { "no parameters" });
        EXPECT_EQ (stateOf (listing), before);
    }

    // A track whose stated length wraps past the file still gives the dump it holds.
    WavelornProcessor p;
    const auto wrapping = write (temp.folder, "wrapping.mid", midiFile (sysExEvent (singleDump()), 0xffffffff));
    EXPECT_EQ (p.importPresetOrBank (wrapping), 1);
    EXPECT_EQ (p.importNames, juce::StringArray { "Glass Pad" });

    // Nothing at the path.
    EXPECT_EQ (p.importPresetOrBank (temp.folder.getChildFile ("gone/none.json")), 0);
    EXPECT_TRUE (p.importMessage.startsWith ("There is no file")) << p.importMessage;
}

// Ordinary files are read whole: a dump file that two dumps and a long
// stretch between them make larger than 64 MiB gives both programs, and a
// folder of more than four thousand presets lists every one. A preset is
// found among its folder's by its path with letter case ignored.
TEST (WavelornFiles, LargeBanksAndPresetFoldersAreReadWholeAndAPresetIsMatchedIgnoringCase)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto bank = write (temp.folder.getChildFile ("bank"), "two far apart.syx", singleDump ("First One "));
    {
        std::error_code error;
        std::filesystem::resize_file (bank.getFullPathName().toStdString(), (std::uintmax_t) 65 << 20, error);
        ASSERT_FALSE (error) << error.message();
        const auto second = singleDump ("Second One");
        ASSERT_TRUE (bank.appendData (second.data(), second.size()));
    }
    {
        WavelornProcessor p;
        EXPECT_EQ (p.importPresetOrBank (bank), 2) << p.importMessage;
        EXPECT_EQ (p.importNames, (juce::StringArray { "First One", "Second One" }));
        EXPECT_EQ (p.selectedImport, 0);
    }
    ASSERT_TRUE (bank.deleteFile());

    const auto presets = temp.folder.getChildFile ("presets");
    constexpr int count = 4100;
    for (int i = 0; i < count; ++i)
        write (presets, "p" + juce::String (i).paddedLeft ('0', 4) + ".json",
               "{\"format\": \"WavelornPreset\", \"name\": \"P" + juce::String (i) + "\", \"parameters\": {}}");
    WavelornProcessor q;
    EXPECT_EQ (q.importPresetOrBank (presets), count) << q.importMessage;
    EXPECT_EQ (q.importNames[count - 1], "P" + juce::String (count - 1));
    EXPECT_EQ (q.importPresetOrBank (presets.getChildFile ("P0003.JSON")), count);
    EXPECT_EQ (q.selectedImport, 3) << "the file the path names, written in other letters";
}

// A folder is listed whole: past four thousand presets, and past a quarter
// of a gigabyte of files read (sparse files of zeros, which are no presets
// and take no room on the disk), the preset that sorts last is still there.
TEST (WavelornFiles, AFolderIsListedWholeHoweverManyAndLargeItsFiles)
{
    ::brimvale::test::TemporaryFolder temp;
    const juce::String preset = "{\"format\": \"WavelornPreset\", \"parameters\": {}}";

    const auto many = temp.folder.getChildFile ("many");
    ASSERT_TRUE (many.createDirectory());
    constexpr int presets = 4200;
    for (int i = 0; i < presets; ++i)
        write (many, "p" + juce::String (i).paddedLeft ('0', 5) + ".json", preset);

    const auto large = temp.folder.getChildFile ("large");
    ASSERT_TRUE (large.createDirectory());
    for (int i = 0; i < 20; ++i)
    {
        const auto zeros = large.getChildFile ("a" + juce::String (i).paddedLeft ('0', 2) + ".json");
        ASSERT_TRUE (zeros.create());
        std::filesystem::resize_file (zeros.getFullPathName().toStdString(), 15u << 20);
    }
    write (large, "z last.json", preset);

    const struct
    {
        juce::File folder;
        int listed;
        juce::String last;
    } cases[] = { { many, presets, "p04199" }, { large, 1, "z last" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder.getFileName());
        WavelornProcessor p;
        EXPECT_EQ (p.importPresetOrBank (c.folder), c.listed) << p.importMessage;
        EXPECT_EQ (p.importNames.isEmpty() ? juce::String() : p.importNames[p.importNames.size() - 1], c.last);
        EXPECT_EQ (p.importMessage, juce::String());
        EXPECT_EQ (p.selectedImport, 0);
    }
}

// A .json larger than any preset the instrument writes is not read, and the
// import says which: by name for one, by count and the first names for more.
TEST (WavelornFiles, APresetFileTooLargeToReadIsNamedInTheImportMessage)
{
    ::brimvale::test::TemporaryFolder temp;
    const juce::String preset = "{\"format\": \"WavelornPreset\", \"parameters\": {}}";
    const auto folder = temp.folder.getChildFile ("presets");
    write (folder, "mine.json", preset);
    auto sparse = [&folder] (const juce::String& name) {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.create());
        std::filesystem::resize_file (file.getFullPathName().toStdString(), 17u << 20);
    };
    sparse ("huge.json");
    {
        WavelornProcessor p;
        EXPECT_EQ (p.importPresetOrBank (folder), 1);
        EXPECT_EQ (p.importMessage, "huge.json is larger than 16 MB and was not read as a Wavelorn preset.");
    }
    for (const char* name : { "huge2.json", "huge3.json", "huge4.json" })
        sparse (name);
    WavelornProcessor p;
    EXPECT_EQ (p.importPresetOrBank (folder.getChildFile ("huge.json")), 1);
    EXPECT_EQ (p.importMessage, "4 files (huge.json, huge2.json, huge3.json, ...) are larger than 16 MB and were not read "
                                "as Wavelorn presets.");
    EXPECT_EQ (p.selectedImport, 0) << "the one preset that was read";
}

// Loading an entry of either kind first releases the notes of both engines:
// a held note fades out through its amp envelope exactly as when its key is
// let go, and the loaded patch then plays. A preset file that no longer
// reads as one changes nothing else, but its notes are released all the same.
TEST (WavelornFiles, EveryEntryLoadReleasesTheNotesThroughTheirEnvelopes)
{
    ::brimvale::test::TemporaryFolder temp;
    const juce::String preset = "{\"format\": \"WavelornPreset\", \"name\": \"%\", \"parameters\": {}}";
    const auto first = write (temp.folder, "1 First.json", preset.replace ("%", "First"));
    const auto second = write (temp.folder, "2 Second.json", preset.replace ("%", "Second"));

    // A bank program of the patch that plays: its bytes, the rows set here
    // written last where rows share a byte.
    const std::pair<const char*, float> settings[] = { { "DelaySend", 0.0f }, { "ReverbSend", 0.0f }, { "ChorusMix", 0.0f },
                                                       { "AmpEnvSustain", 127.0f }, { "AmpEnvRelease", 80.0f } };
    const auto programOf = [&] (WavelornProcessor& p) {
        SingleRecord record;
        record.is512 = true;
        record.name = "Same";
        const auto byteOf = [&p] (const PatchParameterDef& row) {
            auto* parameter = p.parameters.getParameter (row.id);
            return (std::uint8_t) juce::roundToInt ((float) row.minValue
                                                    + parameter->getValue() * (float) (row.maxValue - row.minValue));
        };
        for (const auto& row : getPatchParameterDefs())
            if (const int at = recordOffset (row); at >= 0 && p.parameters.getParameter (row.id) != nullptr)
                record.data[(size_t) at] = byteOf (row);
        for (const auto& [id, value] : settings)
            record.data[(size_t) recordOffset (rowOf (id))] = byteOf (rowOf (id));
        return record;
    };
    constexpr int block = 256, held = block * 8, tail = block * 96;
    const auto setUp = [&] (WavelornProcessor& p) {
        p.prepareToPlay (48000.0, block);
        for (const auto& [id, value] : settings)
            setParameter (p, id, value);
        // The patch made exactly what a program of it loads.
        p.bankPrograms = { programOf (p) };
        p.loadImportEntry (0);
        ASSERT_EQ (p.importPresetOrBank (first), 2) << p.importMessage;
        ASSERT_EQ (p.selectedImport, 0);
        play (p, held, 57);
    };
    // The tail after the held note, its key let go at the tail's start when
    // `release` is set.
    const auto tailOf = [&] (WavelornProcessor& p, bool release) {
        juce::AudioBuffer<float> buffer (2, block);
        std::vector<float> out;
        for (int start = 0; start < tail; start += block)
        {
            juce::MidiBuffer midi;
            if (release && start == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return out;
    };
    const auto rms = [] (const std::vector<float>& x, size_t from, size_t n) {
        double sum = 0.0;
        for (size_t i = from; i < from + n; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) n);
    };

    WavelornProcessor keyUp;
    setUp (keyUp);
    const auto released = tailOf (keyUp, true);
    // The release is the envelope's: the first block after the key is still
    // near the held level, and the tail dies away well before its end.
    const double start = rms (released, 0, block), end = rms (released, (size_t) (tail - 8 * block), 8 * block);
    ASSERT_GT (start, 0.05);
    ASSERT_GT (rms (released, (size_t) (4 * block), block), 0.3 * start) << "no cut: the release takes its time";
    ASSERT_LT (end, 0.01 * start) << "and ends";

    struct Case
    {
        const char* what;
        std::function<void (WavelornProcessor&)> load;
        int selected;
    };
    const Case cases[] = {
        { "a preset that loads", [] (WavelornProcessor& p) { p.loadImportEntry (1); }, 1 },
        { "a preset that no longer reads as one", [&] (WavelornProcessor& p) {
              ASSERT_TRUE (second.replaceWithText ("{\"format\": \"SomethingElse\"}"));
              p.loadImportEntry (1);
              ASSERT_TRUE (second.replaceWithText (preset.replace ("%", "Second")));
          },
          0 },
        { "a bank program", [&] (WavelornProcessor& p) {
              p.presetFiles.clear();
              p.bankPrograms = { programOf (p) };
              p.loadImportEntry (0);
          },
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WavelornProcessor p;
        setUp (p);
        c.load (p);
        EXPECT_EQ (p.selectedImport, c.selected);
        const auto out = tailOf (p, false);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - released[i]));
        EXPECT_LT (worst, 1.0e-6) << "the same release as the key's";
    }

    // Out of range or negative: nothing is loaded and the note plays on as
    // it does when nothing is asked.
    WavelornProcessor untouched, p;
    setUp (untouched);
    setUp (p);
    p.loadImportEntry (5);
    p.loadImportEntry (-1);
    EXPECT_EQ (tailOf (p, false), tailOf (untouched, false));
}

// A preset listed by an import that no longer reads as one when its entry
// is chosen loads nothing: the note layers of the patch that plays and the
// steps back to them stay (the layer step of a load would replace the
// layers with the file's, here none, and forget every step back).
TEST (WavelornFiles, AnEntryThatNoLongerReadsAsAPresetKeepsTheLayersAndTheStepsBack)
{
    ::brimvale::test::TemporaryFolder temp;
    const juce::String preset = "{\"format\": \"WavelornPreset\", \"name\": \"%\", \"parameters\": {}}";
    write (temp.folder, "1 First.json", preset.replace ("%", "First"));
    const auto second = write (temp.folder, "2 Second.json", preset.replace ("%", "Second"));
    WavelornProcessor p;
    ASSERT_EQ (p.importPresetOrBank (temp.folder), 2);
    auto& m = p.noteLayers;
    NoteLayer layer;
    layer.number = 1;
    layer.notes.set (60);
    layer.values[findPatchParameterIndex ("Cutoff")] = 30.0f;
    m.setLayers ({ layer });
    m.pushHistory (0, true);
    setParameter (p, "Cutoff", 90.0f);
    m.pushHistory (0, true);
    ASSERT_TRUE (m.canStepBack());

    for (const auto* text : { "{\"format\": \"SomethingElse\"}", "not json", "" })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (second.replaceWithText (text));
        p.loadImportEntry (1);
        EXPECT_EQ (p.selectedImport, 0) << "the entry that was loaded";
        EXPECT_EQ (m.getLayers(), std::vector<NoteLayer> { layer });
        EXPECT_TRUE (m.canStepBack());
        EXPECT_EQ (p.getParameterAsInt ("Cutoff"), 90);
    }
}

// Each value of "parameters" is read as a number the way the JSON value
// reads: a text as its leading number, a word, an object or null as 0, all
// clamped to 0..1 (1e999 gives 1). Only a text that reads as not-a-number
// moves nothing.
TEST (WavelornFiles, PresetValuesWrittenAsTextsLoadAsTheirNumbers)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto asTexts = write (temp.folder, "Texts/Texts.json",
                                juce::String ("{\"format\": \"WavelornPreset\", \"version\": 1, \"name\": \"Texts\", "
                                              "\"parameters\": {\"Cutoff\": \"0.25\", \"Osc1Semitone\": \" 1.7 \", "
                                              "\"Filter1Resonance\": \"1e-1\", \"PatchVolume\": \"-0.2\", "
                                              "\"FilterEnvAttack\": \"soft\", \"Osc1Shape\": {\"v\": 1}, "
                                              "\"AmpEnvRelease\": null, \"NoiseVolume\": \"0.5 dB\", "
                                              "\"LoweqGain\": \"nan\", \"HigheqGain\": 1e999}}"));
    const auto asNumbers = write (temp.folder, "Numbers/Numbers.json",
                                  juce::String ("{\"format\": \"WavelornPreset\", \"version\": 1, \"name\": \"Numbers\", "
                                                "\"parameters\": {\"Cutoff\": 0.25, \"Osc1Semitone\": 1.0, "
                                                "\"Filter1Resonance\": 0.1, \"PatchVolume\": 0.0, "
                                                "\"FilterEnvAttack\": 0, \"Osc1Shape\": 0, \"AmpEnvRelease\": 0, "
                                                "\"NoiseVolume\": 0.5, \"HigheqGain\": 1}}"));
    WavelornProcessor texts, numbers;
    for (auto* p : { &texts, &numbers })
    {
        setParameter (*p, "FilterEnvAttack", 21.0f);
        setParameter (*p, "Osc1Shape", 22.0f);
        setParameter (*p, "AmpEnvRelease", 23.0f);
        setParameter (*p, "NoiseVolume", 24.0f);
        setParameter (*p, "LoweqGain", 25.0f);
        setParameter (*p, "HigheqGain", 26.0f);
    }
    ASSERT_EQ (texts.importPresetOrBank (asTexts), 1) << texts.importMessage;
    ASSERT_EQ (numbers.importPresetOrBank (asNumbers), 1) << numbers.importMessage;
    ASSERT_EQ (texts.selectedImport, 0);
    for (auto* parameter : numbers.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
        EXPECT_EQ (texts.parameters.getParameter (id)->getValue(), parameter->getValue()) << id;
    }
    const auto plain = [&texts] (const char* id) {
        auto* parameter = texts.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };
    const struct
    {
        const char* id;
        float value;
    } expected[] = {
        { "Cutoff", 32.0f },         // 0.25 of 0..127
        { "Osc1Semitone", 112.0f },  // 1.7 clamped to 1: the top of 16..112
        { "PatchVolume", 0.0f },     // -0.2 clamped to 0
        { "FilterEnvAttack", 0.0f }, // a word reads as 0
        { "Osc1Shape", 0.0f },       // an object reads as 0
        { "AmpEnvRelease", 0.0f },   // null reads as 0
        { "NoiseVolume", 64.0f },    // the leading number 0.5
        { "LoweqGain", 25.0f },      // not a number: unchanged
        { "HigheqGain", 127.0f },    // 1e999 clamped to 1
    };
    for (const auto& e : expected)
        EXPECT_EQ (plain (e.id), e.value) << e.id;
}
