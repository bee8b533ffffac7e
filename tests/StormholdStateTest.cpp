// Stormhold's presets and state: round trips (bytes and sound), damaged and
// hostile documents, the "Extra" block's grammar, the "Tables" block and the
// legacy table attribute, the remembered settings and the sound bundle.

#include "StormholdTestRig.h"
#include "engine/PatchFiles.h"
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/processor/ExtraBlock.h"

#include <sys/resource.h>
#include <sys/stat.h>

using namespace stormhold_test;

namespace
{
// Saves the way a host would, through getStateInformation. Tests compare the returned blocks byte
// for byte, so a save that put a clock time or a counter into the archive would break most of what
// follows.
juce::MemoryBlock stateOf (StormholdProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// The block holds a copy of the bytes, without a terminating zero, so the text may be a temporary.
// Its size is counted in UTF-8 bytes and not in characters, which matters once a name holds a
// letter outside ASCII.
juce::MemoryBlock utf8 (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

// The document inside a state or preset.
juce::ValueTree documentOf (const juce::MemoryBlock& archive)
{
    // The stream reads the caller's block in place (no copy) and the zip reads through the stream
    // without owning it. The three therefore have to be declared in this order, so that each
    // outlives the one that uses it.
    juce::MemoryInputStream in (archive, false);
    juce::ZipFile zip (in);
    // A name the zip lacks gives index -1, for which JUCE returns no stream. The function then
    // returns an invalid tree, so a test on its type or properties fails and nothing crashes. The
    // name has to match letter for letter.
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (zip.getIndexOfFileName ("stormhold.xml")));
    if (entry == nullptr)
        return {};
    // Reading through XML turns each property into text, so a number saved as 3 comes back as "3".
    // It also makes JUCE decode "base64:" attributes, so a test that plants one has to do so on
    // the XML element after this call.
    return juce::ValueTree::fromXml (entry->readEntireStreamAsString());
}

// A state made from a document (and sample entries).
juce::MemoryBlock archiveOf (const juce::ValueTree& root, std::vector<std::pair<juce::String, juce::MemoryBlock>> more = {})
{
    // The document goes in front of the other entries. `more` is the function's own copy, so the
    // caller's list stays as it was. The root must be a valid tree, since createXml gives a null
    // pointer for an invalid one.
    more.insert (more.begin(), { "stormhold.xml", utf8 (root.createXml()->toString()) });
    return zipOf (more);
}

// A note played by a fresh processor that was given these states in turn.
Stereo renderAfter (const std::vector<juce::MemoryBlock>& states)
{
    // A fresh rig for each call means that the sound can come from nothing but the given states.
    // The list may hold a state that is refused: the one before it should then be what is heard.
    ProcessorRig rig;
    for (const auto& state : states)
        rig->setStateInformation (state.getData(), (int) state.getSize());
    // The states go in before prepareToPlay. A test that compares this render with one of its own
    // has to use the same rate, block size and playNote arguments, because the buffers are
    // compared for exact equality.
    rig->prepareToPlay (rate, 32);
    return rig.playNote (57, 9600, 14400);
}

// A sound with many fields moved off their defaults, so a field lost on the way shows up as a
// difference. Several tests quote its values as literals ("Busy", knob 33 at 0.61, modulation
// target 33, a tempo of 97), so a change here needs the same change there.
Patch busySound()
{
    Patch s;
    s.name = "Busy";
    s.knobs[33] = 0.61f;
    s.filterType[0] = 1;
    s.oscWavetable = { 3, 47, 81 };
    s.knobs[16] = 0.4f;
    // Slots 0 and 2 are filled and slot 1 is left out, so the written text has to carry slot
    // numbers and cannot rely on position. Source 0 in the first slot is a real source; an empty
    // slot has -1.
    s.mods[33].slots[0] = { 0, 0.5f };
    s.mods[33].slots[2] = { 17, 1.0f };
    s.mods[33].sideChain = true;
    s.mods[33].scaledBySideChain = { true, false, false };
    s.macroNames[1] = "Growl";
    s.env[2] = { 1, false, true, 3, 4, 7 };
    s.lfo[1] = { 12, 3, 0.25f, 0.75f, true };
    // This has more digits than the "Extra" block writes. It reads back as 0.1235, so tests
    // compare the written blocks, or use the rounded number, and do not compare this field with
    // the original.
    s.step[3].values[5] = 0.123456f;
    s.step[3].glide[5] = true;
    s.step[3].loopStart = 2;
    s.step[3].loopEnd = 9;
    s.perf[0].curveA[3] = 9;
    s.perf[0].levelB[3] = 0.5f;
    s.syncNumerator[2] = 3;
    s.syncDenominator[2] = 8;
    s.fxSync[1] = { 3, 16, 1, 8 };
    s.uniPitchRangeMax = 2.5f;
    s.uniChordSpread = true;
    s.bendDown = -12.0f;
    // Two bytes, written as the hex text "0a1b". The reader takes two bytes: a longer text is cut
    // to its first two and a shorter one leaves the field empty.
    s.nmsvKeep = { 0x0a, 0x1b };
    s.glideRate = true;
    s.startPhase[2] = 0.25f;
    s.restartPhase = false;
    s.oscKeytrack = { 0, 2, 1, 0, 1 };
    s.filterKeytrack = { 2, 0 };
    s.oscCurve.y[2] = 70.0f;
    s.fltCut[1].x[1] = 40.0f;
    s.fltRes[0].y[4] = 100.0f;
    s.tune = -0.5f;
    s.bpm = 97.0f;
    s.intEnvAttack[4] = 0.3f;
    return s;
}
} // namespace

TEST (StormholdState, PresetRoundTripKeepsSoundAndTables)
{
    StormholdProcessor a;
    // busySound puts the oscillators on slots 3, 47 and 81. The recipe below goes to slot 47 and
    // the user file to slot 81, so both changed slots are ones the sound plays.
    a.setSound (busySound());
    a.setSlotRecipe (47, { 11, 0.5f, 0.25f, 0.75f, 9, 6 });
    juce::String error;
    // A user file on oscillator 3 (an unknown name).
    std::vector<float> frames = generateWavetable (9);
    float peak = 0.0f;
    // The oscillator index counts from zero and the return value is the slot that received the
    // file. Index 2 is the third oscillator, which stands on slot 81, so 81 is expected.
    ASSERT_EQ (a.loadWavetableFileForOscillator (2, encodeFramesAsWav16 (frames, peak), "Mine.wav", error), 81);
    a.factoryIndex = 4;
    a.fromImport = true;

    const auto preset = a.createPresetData();
    EXPECT_EQ (documentOf (preset).getType().toString(), "StormholdPreset");

    StormholdProcessor b;
    // The reader starts with 3 and the saved processor has 4. The -1 expected after the load can
    // therefore be neither a leftover nor a value carried over in the preset.
    b.factoryIndex = 3;
    // The second argument tells a preset (true) from a state (false). Reading as a preset resets
    // factoryIndex and fromImport, while the state form takes both from the document's attributes,
    // as OlderFormsAndRootAttributes checks.
    ASSERT_TRUE (b.readPresetData (preset, true, error)) << error;
    EXPECT_EQ (b.factoryIndex, -1);
    EXPECT_FALSE (b.fromImport);
    for (auto* p : a.getParameters())
    {
        // Parameters are matched by identifier and not by position. The cast result is used
        // without a check, so each parameter of the processor has to be one that carries an ID.
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getParameterID();
        EXPECT_EQ (b.parameters.getParameter (id)->getValue(), p->getValue()) << id;
    }
    // The sounds are compared in their written form, since fixed digits round some fields. The
    // step value 0.123456 is written as 0.1235 by the first processor, read as that by the second,
    // and written as 0.1235 again.
    EXPECT_TRUE (writeExtraBlock (a.captureSound()).isEquivalentTo (writeExtraBlock (b.captureSound())));
    EXPECT_EQ (b.getSlotSummary (47).recipe, (WavetableRecipe { 11, 0.5f, 0.25f, 0.75f, 9, 6 }));
    // No divisor was given for this recipe, so 16 is the value such a slot gets by itself.
    // ReadingElementsAndLegacyRecords shows the same 16 for recipe 11, and a "div" attribute
    // replacing it.
    EXPECT_EQ (b.getSlotSummary (47).divisor, 16.0f);
    // Slot 47 is stored as a recipe and not as samples, so exact equality here needs the generator
    // to give the same frames each time it runs with the same numbers.
    EXPECT_EQ (b.getSlotFrames (47), a.getSlotFrames (47));
    // Source codes as the tests use them: 0 is the built-in table, 1 an original table from a
    // folder, preset or legacy record, 2 a generated one and 3 a file the user loaded.
    EXPECT_EQ (b.getSlotSummary (81).source, 3);
    EXPECT_EQ (b.getSlotSummary (81).fileName, "Mine.wav");
    EXPECT_EQ (b.getSlotFrames (81), a.getSlotFrames (81));
    EXPECT_EQ (b.createPresetData(), preset) << "equal content gives equal archives";
}

TEST (StormholdState, StateRestoresBitExactAndCachesItsText)
{
    ProcessorRig rig;
    rig->setSound (busySound());
    rig->setSlotRecipe (47, { 3, 0.5f, 0.5f, 0.5f, 2, 8 });
    // These two are fields of the processor and are not set through setSound, so they show that a
    // state carries more than the sound.
    rig->uiGlow = 0xff102030u;
    rig->genType = 12;
    const auto state = stateOf (*rig);
    EXPECT_EQ (stateOf (*rig), state);
    EXPECT_EQ (rig->createStateXml (false), state) << "written twice, byte for byte";

    StormholdProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (stateOf (restored), state);
    EXPECT_EQ (restored.uiGlow, 0xff102030u);
    EXPECT_EQ (restored.genType, 12);

    // The sound comes back sample for sample.
    rig->prepareToPlay (rate, 32);
    // This render has to come before the edits further down, which change the rig's sound. The
    // peak check guards the comparison after it: two silent buffers would be equal as well.
    const auto live = rig.playNote (57, 9600, 14400);
    EXPECT_GT (brimvale::test::peakOf (live.left), 0.01f);
    EXPECT_EQ (renderAfter ({ state }).left, live.left);

    // The text is made again only when something it holds changed.
    rig->setKnobParameter (40, 0.3f);
    const auto changed = stateOf (*rig);
    EXPECT_NE (changed, state);
    // Knob 40 goes back to where busySound left it, its default of 0. The text is then the first
    // one again, so it depends on what the processor holds and not on how many edits were made.
    rig->setKnobParameter (40, 0.0f);
    EXPECT_EQ (stateOf (*rig), state);
    // A direct write into currentSound is not counted as a change, so the next save still returns
    // the old text. Code that edits the sound has to go through a call that counts the change, or
    // the edit is missing from the saved state.
    rig->currentSound.macroNames[7] = "unannounced";
    EXPECT_EQ (stateOf (*rig), state) << "the cached text stands until a change is counted";
    rig->changeProgramName (0, "Renamed");
    EXPECT_NE (stateOf (*rig), state);
}

TEST (StormholdState, DamagedStatesLeaveTheSoundThatWasThere)
{
    StormholdProcessor reference;
    reference.setSound (busySound());
    const auto good = stateOf (reference);
    const auto heard = renderAfter ({ good });

    auto document = documentOf (good);
    auto renamed = document.createCopy();
    auto withoutParams = document.createCopy();
    // The root name is right and just the "Params" child is gone, so a refusal can have no other
    // cause. The next tree is the reverse case: it has the parameters under a foreign root.
    withoutParams.removeChild (withoutParams.getChildWithName ("Params"), nullptr);
    juce::ValueTree otherRoot ("SomethingElse");
    otherRoot.appendChild (document.getChildWithName ("Params").createCopy(), nullptr);
    // A zip keeps its directory at the end of the file. Cutting the archive in half loses the
    // directory, even though the first entries' bytes may still be there.
    juce::MemoryBlock half (good.getData(), good.getSize() / 2);
    // JUCE's binary XML starts with a four-byte mark and a four-byte little-endian length. The
    // length here is 2147483647, followed by 12 bytes of text. The 20 is the size of all three
    // parts, so it has to follow any change to the text.
    juce::MemoryBlock badBinary ("VC2!\xff\xff\xff\x7f<Stormhold/>", 20);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> damaged = {
        { "half of the archive", half },
        { "no document", zipOf ({ { "other.xml", utf8 ("<Stormhold/>") } }) },
        { "the document's name in other letters", zipOf ({ { "Stormhold.xml", utf8 (document.createXml()->toString()) } }) },
        { "a document that is not XML", zipOf ({ { "stormhold.xml", utf8 ("<Stormhold><Params>") } }) },
        { "another root", archiveOf (otherRoot) },
        { "no parameters", archiveOf (withoutParams) },
        { "a binary block that overstates its length", badBinary },
        { "bare text", utf8 ("hello") },
        { "a DTD", utf8 ("<!DOCTYPE x [<!ENTITY a 'aaaa'>]><Stormhold><Params/></Stormhold>") },
        { "zip signature and noise", juce::MemoryBlock ("PK\x03\x04garbage", 11) },
    };
    for (const auto& [what, bytes] : damaged)
    {
        // Each case starts from a processor that holds the good state, because the claim is that a
        // refused load changes nothing. A fresh processor would only show that the defaults
        // survive.
        StormholdProcessor p;
        p.setStateInformation (good.getData(), (int) good.getSize());
        juce::String error;
        // readPresetData reports the refusal, with the same message for each kind of damage.
        // setStateInformation returns nothing, so its refusal can be seen only in the state and
        // sound compared below.
        EXPECT_FALSE (p.readPresetData (bytes, false, error)) << what;
        EXPECT_EQ (error, "Not a Stormhold preset.") << what;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Two more calls that carry no data: a null pointer with a size, and a valid pointer with
        // size 0. Neither may reach the data or reset the sound.
        p.setStateInformation (nullptr, 10);
        p.setStateInformation (bytes.getData(), 0);
        // This check comes after the failed preset read and the three state calls, so one
        // comparison covers all four. The render on the next line repeats the case on another
        // processor, in case the text is right and the engine is not.
        EXPECT_EQ (p.createStateXml (false), good) << what;
        EXPECT_EQ (renderAfter ({ good, bytes }).left, heard.left) << what;
    }
}

// "base64:" attributes are decoded by the value tree at whatever size their
// text claims; a state carrying them reads as if they were not there.
TEST (StormholdState, LyingBinaryAttributesAreDropped)
{
    StormholdProcessor reference;
    reference.setSound (busySound());
    const auto good = stateOf (reference);
    const auto heard = renderAfter ({ good });
    // The claim is added to the XML element and the archive is built from its text. archiveOf
    // cannot be used here: it takes a value tree, and a tree made from this XML would already have
    // decoded the attribute.
    auto xml = documentOf (good).createXml();
    // In JUCE's base64 form the number before the dot is the decoded size in bytes. One claim is
    // negative, the other two billion, and both are followed by just four characters of data.
    for (const char* claim : { "-1.AAAA", "2000000000.AAAA" })
    {
        auto copy = std::make_unique<juce::XmlElement> (*xml);
        copy->setAttribute (juce::String ("base64:lie"), claim);
        // The attribute goes on the root and on "Params" too, so dropping it at the top level
        // alone would not be enough.
        if (auto* params = copy->getChildByName ("Params"))
            params->setAttribute (juce::String ("base64:lie"), claim);
        const auto bytes = zipOf ({ { "stormhold.xml", utf8 (copy->toString()) } });
        StormholdProcessor p;
        // The throw guarded against is a failed allocation: -1 taken as an unsigned size asks for
        // more memory than any machine has.
        EXPECT_NO_THROW (p.setStateInformation (bytes.getData(), (int) bytes.getSize())) << claim;
        EXPECT_EQ (renderAfter ({ bytes }).left, heard.left) << claim;
    }
}

// The same in every form a state or preset arrives in (the zipped document,
// bare XML text, JUCE's binary XML), with a claim large enough to be granted:
// the load keeps to a bounded memory (the attribute is never decoded) and
// plays the sound the document holds.
TEST (StormholdState, AHugeBinaryAttributeInAnyFormLoadsInBoundedMemory)
{
    StormholdProcessor reference;
    reference.setSound (busySound());
    const auto good = stateOf (reference);
    const auto heard = renderAfter ({ good });
    const auto goodPreset = reference.createPresetData();
    juce::String error;
    // Presets are compared with a preset's render and states with a state's, each loaded through
    // the same call as the damaged form. The inner scope ends this rig before memory is measured.
    Stereo heardPreset;
    {
        ProcessorRig rig;
        ASSERT_TRUE (rig->loadPresetFromBytes (goodPreset, {}, error)) << error;
        rig->prepareToPlay (rate, 32);
        heardPreset = rig.playNote (57, 9600, 14400);
    }

    // 1.5 GB claimed: decoded, it would be zeroed, page by page.
    const juce::String claim = "1500000000.AAAA";
    // Puts the claim on the root and on each of its direct children. Elements deeper down, such as
    // single parameters, are left alone. The result is XML, for the reason that documentOf would
    // decode the attribute.
    auto withClaim = [&] (const juce::MemoryBlock& archive) {
        auto xml = documentOf (archive).createXml();
        xml->setAttribute (juce::String ("base64:lie"), claim);
        for (auto* child : xml->getChildIterator())
            child->setAttribute (juce::String ("base64:lie"), claim);
        return xml;
    };
    auto binaryOf = [] (const juce::XmlElement& xml) {
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (xml, bytes);
        return bytes;
    };
    const auto stateXml = withClaim (good), presetXml = withClaim (goodPreset);

    struct Form
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool preset;
    };
    // Two documents in three containers each. `preset` picks the load call and the render to
    // compare with, so it has to agree with the XML used in the row.
    const Form forms[] = {
        { "zipped state", zipOf ({ { "stormhold.xml", utf8 (stateXml->toString()) } }), false },
        { "bare XML state", utf8 (stateXml->toString()), false },
        { "binary XML state", binaryOf (*stateXml), false },
        { "zipped preset", zipOf ({ { "stormhold.xml", utf8 (presetXml->toString()) } }), true },
        { "bare XML preset", utf8 (presetXml->toString()), true },
        { "binary XML preset", binaryOf (*presetXml), true },
    };
    // ru_maxrss is the process's high-water mark, in kilobytes on Linux, and it does not fall when
    // memory is freed. Growth is therefore measured across a single load, with `before` read after
    // the rig exists.
    auto peakKilobytes = [] {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (long) usage.ru_maxrss;
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.what);
        ProcessorRig rig;
        const long before = peakKilobytes();
        if (form.preset)
        {
            EXPECT_NO_THROW (EXPECT_TRUE (rig->loadPresetFromBytes (form.bytes, {}, error)) << error);
        }
        else
        {
            EXPECT_NO_THROW (rig->setStateInformation (form.bytes.getData(), (int) form.bytes.getSize()));
        }
        // The limit is 262144 kB, or 256 MB. Zeroing the claimed 1500000000 bytes would add about
        // 1464844 kB, more than five times as much, while an ordinary load stays far below.
        EXPECT_LT (peakKilobytes() - before, 256L * 1024L) << "the claimed bytes were never allocated";
        EXPECT_EQ (rig->captureSound().name, "Busy");
        rig->prepareToPlay (rate, 32);
        const auto played = rig.playNote (57, 9600, 14400);
        EXPECT_GT (brimvale::test::peakOf (played.left), 1e-3f) << "it sounds";
        EXPECT_EQ (played.left, (form.preset ? heardPreset : heard).left) << "the document's own sound";
    }
}

TEST (StormholdState, OlderFormsAndRootAttributes)
{
    StormholdProcessor source;
    source.setSound (busySound());
    source.setSlotRecipe (81, { 2, 0.1f, 0.2f, 0.3f, 4, 5 });
    auto document = documentOf (source.createPresetData());

    // Bare XML of an earlier version: recipes come back, samples cannot.
    document = document.createCopy();
    // A value tree is a handle to shared data, so the child appended to `tables` becomes part of
    // `document`. The binary form and the attribute rows further down therefore carry the slot 3
    // entry as well.
    auto tables = document.getChildWithName ("Tables");
    juce::ValueTree sampleTable ("Table");
    sampleTable.setProperty ("slot", 3, nullptr);
    sampleTable.setProperty ("kind", "loaded", nullptr);
    sampleTable.setProperty ("file", "samples/x.wav", nullptr);
    tables.appendChild (sampleTable, nullptr);
    // The older root name is still accepted. Sent as bare XML there is no archive to take
    // "samples/x.wav" from, so slot 3 keeps its built-in table (source 0), while slot 81 needs
    // only the numbers of its recipe (source 2).
    auto old = juce::ValueTree ("BrimStormholdPreset");
    old.copyPropertiesAndChildrenFrom (document, nullptr);
    StormholdProcessor bare;
    juce::String error;
    ASSERT_TRUE (bare.readPresetData (utf8 (old.createXml()->toString()), true, error)) << error;
    EXPECT_EQ (bare.getSlotSummary (81).source, 2);
    EXPECT_EQ (bare.getSlotSummary (3).source, 0);
    EXPECT_EQ (bare.captureSound().name, "Busy");

    // JUCE's binary block of the same document.
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (*document.createXml(), binary);
    StormholdProcessor fromBinary;
    ASSERT_TRUE (fromBinary.readPresetData (binary, true, error)) << error;
    // The identifier of a knob's parameter is "k" and its index, so this is knobs[33] of
    // busySound.
    EXPECT_FLOAT_EQ (rawValue (fromBinary, "k33"), 0.61f);

    // State attributes held to their ranges, colours migrated.
    struct Row
    {
        juce::String genType, genGenre, metal, glow;
        int type, genre;
        std::uint32_t metalAfter, glowAfter;
    };
    // genType is held to 0..35 (40 gives 35, -3 gives 0) and genGenre to 0..11 (12 gives 11). Text
    // is read up to the first character that is no digit, so "7x" is 7 and "nan" is 0. In colours,
    // characters that are not hex digits are skipped and the result is opaque: "#00ff00" becomes
    // ff00ff00. Two old colours are replaced by new ones: a4b5be and 3ab0ff.
    const Row rows[] = {
        { "40", "12", "a4b5be", "ff3fe0f5", 35, 11, 0xffb8bdc8u, 0xff3fe0f5u },
        { "-3", "-1", "ffb8bdc8", "3ab0ff", 0, 0, 0xffb8bdc8u, 0xff3fe0f5u },
        { "7x", "nan", "zz123456", "#00ff00", 7, 0, 0xff123456u, 0xff00ff00u },
    };
    for (const auto& row : rows)
    {
        juce::ValueTree root ("Stormhold");
        root.copyPropertiesAndChildrenFrom (document, nullptr);
        root.setProperty ("genType", row.genType, nullptr);
        root.setProperty ("genGenre", row.genGenre, nullptr);
        root.setProperty ("uiMetal", row.metal, nullptr);
        root.setProperty ("uiGlow", row.glow, nullptr);
        // A relative path is dropped on reading. An absolute one is kept as it came, as the
        // "/dev/zero" case in AStoredFolderIsWalkedOnlyWhenTheUserChoseItHere shows.
        root.setProperty ("presetFile", "relative/path.stormhold", nullptr);
        StormholdProcessor p;
        ASSERT_TRUE (p.readPresetData (archiveOf (root), false, error)) << row.genType;
        EXPECT_EQ (p.genType, row.type);
        EXPECT_EQ (p.genGenre, row.genre);
        EXPECT_EQ (p.uiMetal, row.metalAfter) << row.metal;
        EXPECT_EQ (p.uiGlow, row.glowAfter) << row.glow;
        EXPECT_TRUE (p.presetFile.isEmpty());
    }

    // "fromImport" is read as JUCE's truth value of its text, "factory" as
    // an integer of any size.
    auto loadWith = [&] (const char* attribute, const char* text, const std::function<void (StormholdProcessor&)>& check) {
        juce::ValueTree root ("Stormhold");
        root.copyPropertiesAndChildrenFrom (document, nullptr);
        root.setProperty (attribute, text, nullptr);
        StormholdProcessor p;
        ASSERT_TRUE (p.readPresetData (archiveOf (root), false, error)) << text;
        check (p);
    };
    // Text is true when its leading whole number is not zero, or when it is "true" or "yes" after
    // trimming, in any letter case. "0.5" is therefore false: its whole number is 0.
    const std::pair<const char*, bool> truths[] = { { "true", true }, { "yes", true }, { " Yes ", true }, { "1", true },
                                                    { "-2", true }, { "0", false }, { "0.5", false }, { "false", false },
                                                    { "", false } };
    // The names of a structured binding are copied into captures of their own, because C++17 does
    // not let a lambda capture them directly.
    for (const auto& [text, expected] : truths)
        loadWith ("fromImport", text, [&, t = text, e = expected] (StormholdProcessor& p) { EXPECT_EQ (p.fromImport, e) << t; });
    // The index is not limited to the presets there are: 2000000 and -5 come through unchanged.
    // Text without a number gives 0, which is a different value from the -1 a preset load leaves.
    const std::pair<const char*, int> factories[] = { { "5", 5 }, { "2000000", 2000000 }, { "2147483647", 2147483647 },
                                                      { "-5", -5 }, { "x", 0 } };
    for (const auto& [text, expected] : factories)
        loadWith ("factory", text, [&, t = text, e = expected] (StormholdProcessor& p) { EXPECT_EQ (p.factoryIndex, e) << t; });
}

// A save reads the folder's table files anew: one rewritten on disk since the
// last save is saved with its new bytes, whether its size moved or not.
TEST (StormholdState, ATableFileRewrittenOnDiskIsSavedWithItsNewBytes)
{
    EmptyDefaultFolder clean;
    const auto file = getDefaultWavetableFolder().getChildFile ("va-pwm.wav");
    // The modification time is set by hand, so the test does not depend on how fast it runs or how
    // finely the file system stores times. The returned bytes are what a save has to contain.
    auto writeTable = [&file] (int frames, float level, juce::int64 time) {
        std::vector<float> x ((size_t) frames * 2048);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = level * std::sin ((float) i * 0.01f);
        float peak = 0.0f;
        const auto bytes = encodeFramesAsWav16 (x, peak);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (time)));
        return bytes;
    };
    // Gives an empty block when the archive lacks the entry. That differs from each file written
    // here, so a table missing from the save fails the comparison like a wrong one.
    auto savedTable = [] (const juce::MemoryBlock& state) {
        juce::MemoryInputStream in (state, false);
        juce::ZipFile zip (in);
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (zip.getIndexOfFileName ("samples/va-pwm.wav")));
        juce::MemoryBlock bytes;
        if (entry != nullptr)
            entry->readIntoMemoryBlock (bytes);
        return bytes;
    };

    // Ten minutes back, so that the three write times, one second apart, all lie in the past.
    const juce::int64 start = juce::Time::getCurrentTime().toMilliseconds() - 600'000;
    const auto first = writeTable (2, 0.5f, start);
    // The processor is made after the file exists and finds it by itself: slot 0 reports source 1
    // with no load call in between. Written later, the file would not be what this assertion sees.
    StormholdProcessor p;
    p.setChoiceParameter ("wt1", 0);
    ASSERT_EQ (p.getSlotSummary (0).source, 1);
    EXPECT_EQ (savedTable (stateOf (p)), first);

    const auto longer = writeTable (3, 0.5f, start + 1000);
    EXPECT_EQ (savedTable (stateOf (p)), longer) << "rewritten with another size";
    const auto sameSize = writeTable (3, 0.25f, start + 2000);
    // Makes sure the last step tests what it says. With equal sizes, the difference left between
    // the two files is in their samples and their modification times.
    ASSERT_EQ (sameSize.getSize(), longer.getSize());
    EXPECT_EQ (savedTable (stateOf (p)), sameSize) << "rewritten with the same size";
}

TEST (StormholdState, TheStatesFolderIsLoadedWhenItDiffersIgnoringCase)
{
    EmptyDefaultFolder clean;
    brimvale::test::TemporaryFolder root;
    auto write = [] (const juce::File& file) {
        std::vector<float> x (2 * 2048);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * std::sin ((float) i * 0.01f);
        float peak = 0.0f;
        const auto bytes = encodeFramesAsWav16 (x, peak);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };
    // The first and third folder differ in letter case alone, and each holds a table for a
    // different slot. The test needs a file system that keeps such names apart; otherwise slot 83
    // would load together with slot 33.
    const auto a = root.folder.getChildFile ("Tables"), b = root.folder.getChildFile ("Other"),
               c = root.folder.getChildFile ("TABLES");
    write (a.getChildFile ("crude.wav"));  // slot 33
    write (b.getChildFile ("frozen.wav")); // slot 46
    write (c.getChildFile ("iron.wav"));   // slot 83
    // Choosing the parent covers the three folders inside it. Without this the states below would
    // restore with their folders unread.
    rememberChosenFolder (root.folder);

    auto stateNaming = [] (const juce::File& folder) {
        StormholdProcessor saving;
        EXPECT_GT (saving.loadWavetableFolder (folder), 0);
        juce::MemoryBlock state;
        saving.getStateInformation (state);
        return state;
    };
    {
        StormholdProcessor p;
        ASSERT_GT (p.loadWavetableFolder (a), 0);
        const auto state = stateNaming (b);
        p.setStateInformation (state.getData(), (int) state.getSize());
        // Loading the state's folder replaces the one before it: slot 46 now comes from the new
        // folder, and slot 33, which the new folder does not have, goes back to its built-in
        // table.
        EXPECT_EQ (p.wavetableFolder, b.getFullPathName());
        EXPECT_EQ (p.getSlotSummary (46).source, 1);
        EXPECT_EQ (p.getSlotSummary (33).source, 0);
    }
    {
        // The same folder but for the case of its letters: left as it is.
        StormholdProcessor p;
        ASSERT_GT (p.loadWavetableFolder (a), 0);
        const auto state = stateNaming (c);
        p.setStateInformation (state.getData(), (int) state.getSize());
        // The processor keeps its own spelling of the path. Slot 83 staying built-in shows that
        // the state's folder was not read, since that folder holds a table for it.
        EXPECT_EQ (p.wavetableFolder, a.getFullPathName());
        EXPECT_EQ (p.getSlotSummary (33).source, 1);
        EXPECT_EQ (p.getSlotSummary (83).source, 0);
    }
}

// A state made elsewhere names folders and files of someone else's computer:
// it restores with none of them walked or read, keeps the folder it had and
// plays. Once the user chose a folder here, a state naming it (or a folder
// inside it) loads its tables.
TEST (StormholdState, AStoredFolderIsWalkedOnlyWhenTheUserChoseItHere)
{
    EmptyDefaultFolder clean;
    brimvale::test::TemporaryFolder theirs, pipes;
    std::vector<float> x (2 * 2048, 0.25f);
    float peak = 0.0f;
    const auto table = encodeFramesAsWav16 (x, peak);
    const auto tables = theirs.folder.getChildFile ("Tables");
    tables.createDirectory();
    ASSERT_TRUE (tables.getChildFile ("crude.wav").replaceWithData (table.getData(), table.getSize()));
    // Named pipes with the names of wavetable files. Opening a pipe to read waits until someone
    // writes to it, so code that opened one of these would hang the test.
    for (const char* name : { "va-pwm.wav", "acid.wav", "frozen.flac" })
        ASSERT_EQ (::mkfifo (pipes.folder.getChildFile (name).getFullPathName().toRawUTF8(), 0600), 0);

    // Writes the three attributes into the document of an ordinary state, so a processor can be
    // given a path that no processor on this computer has loaded.
    auto stateNaming = [] (const juce::String& folder, const juce::String& presetFile) {
        StormholdProcessor source;
        auto root = documentOf (stateOf (source));
        root.setProperty ("folder", folder, nullptr);
        root.setProperty ("presetFile", presetFile, nullptr);
        root.setProperty ("fromImport", 1, nullptr);
        return archiveOf (root);
    };
    // The last folder is an ordinary one with a readable table. Its refusal shows that the choice
    // of the user decides, not whether the contents could be read.
    for (const auto& folder : { juce::String ("/proc/self"), juce::String ("/dev"), pipes.folder.getFullPathName(),
                                tables.getFullPathName() })
    {
        StormholdProcessor p;
        const auto before = p.wavetableFolder;
        const int loaded = p.countLoadedWavetables();
        const auto state = stateNaming (folder, "/dev/zero");
        // The scope has to be open during the load to collect its notes. It is made after
        // stateNaming has run, so whatever the source processor did is not in it.
        StateNoteScope notes;
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"), "names a wavetable folder that was not chosen on this computer ("
                                                                + folder + "); it was not read: choose it again to load it.");
        EXPECT_EQ (p.wavetableFolder, before) << folder;
        EXPECT_EQ (p.countLoadedWavetables(), loaded) << folder;
        EXPECT_EQ (p.presetFile, "/dev/zero") << "the path is kept as it came";
        EXPECT_FALSE (p.mayReadPresetFile());
        EXPECT_FALSE (p.canExportSound()) << "the named file is not taken as the export layout";
    }

    rememberChosenFolder (theirs.folder);
    StormholdProcessor p;
    // The preset path lies inside the chosen folder, but no file is created there.
    // mayReadPresetFile is true all the same, so it answers for the place of the path and not for
    // whether the file exists.
    const auto state = stateNaming (tables.getFullPathName(), tables.getChildFile ("Mine.nmsv").getFullPathName());
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p.wavetableFolder, tables.getFullPathName());
    EXPECT_EQ (p.getSlotSummary (33).source, 1);
    EXPECT_TRUE (p.mayReadPresetFile());

    // A chosen folder of pipes is walked to its end and none of them opened.
    rememberChosenFolder (pipes.folder);
    EXPECT_EQ (p.loadWavetableFolder (pipes.folder), 0);
    EXPECT_FALSE (p.folderWalkStoppedEarly());
}

TEST (StormholdState, BundleTravelsWithTheState)
{
    // A zeroed block: in this test the size of an entry matters and its contents do not.
    auto sound = [] (int size) { return juce::MemoryBlock ((size_t) size, true); };
    // Four of the eight entries count as sounds. A backslash separates folders like a slash and
    // the extension may be in capitals. Dropped are the "__MACOSX" folder, names starting with
    // "._", other extensions and entries under 64 bytes: 63 is out, 64 is in.
    const auto bundle = zipOf ({ { "Pads/Warm.nmsv", sound (80) },
                                 { "Bass/Sub 10.nmsv", sound (70) },
                                 { "Bass\\Sub 2.nmsv", sound (90) },
                                 { "__MACOSX/Bass/Sub 3.nmsv", sound (90) },
                                 { "Bass/._Sub 4.nmsv", sound (90) },
                                 { "Bass/Tiny.nmsv", sound (63) },
                                 { "Root.NMSV", sound (64) },
                                 { "notes.txt", sound (100) } });
    std::vector<BundleEntry> entries;
    ASSERT_TRUE (StormholdProcessor::readBundleEntries (bundle, entries));
    std::vector<juce::String> order;
    for (const auto& e : entries)
        order.push_back (e.folder + "|" + e.name);
    // Entries outside any folder come first, then folders by name. Inside a folder numbers sort by
    // value, so "Sub 2" stands before "Sub 10", which plain text order would reverse. bundleIndex
    // counts in this order, so a change to it would point saved states at other sounds.
    EXPECT_EQ (order, (std::vector<juce::String> { "|Root", "Bass|Sub 2", "Bass|Sub 10", "Pads|Warm" }));
    EXPECT_FALSE (StormholdProcessor::readBundleEntries (juce::MemoryBlock ("PK", 2), entries));

    StormholdProcessor source;
    const auto plain = documentOf (stateOf (source));
    // The index is held to the four entries there are: 99 becomes 3, the last one. A negative
    // index becomes -1, which is also the value without a bundle.
    for (const auto& [index, expected] : { std::pair { "-5", -1 }, { "99", 3 }, { "2", 2 } })
    {
        juce::ValueTree root ("Stormhold");
        root.copyPropertiesAndChildrenFrom (plain, nullptr);
        root.setProperty ("bundleName", "Pack", nullptr);
        root.setProperty ("bundleIndex", index, nullptr);
        StormholdProcessor p;
        juce::String error;
        ASSERT_TRUE (p.readPresetData (archiveOf (root, { { "bundle.zip", bundle } }), false, error));
        EXPECT_EQ (p.bundleEntries.size(), 4u);
        EXPECT_EQ (p.bundleName, "Pack");
        EXPECT_EQ (p.bundleIndex, expected) << index;
        EXPECT_EQ (p.bundleBytes, bundle);

        // Saved again with the bundle; a state without one clears it.
        const auto again = documentOf (stateOf (p));
        EXPECT_EQ (again.getProperty ("bundleIndex").toString(), juce::String (expected));
        const auto withoutBundle = stateOf (source);
        EXPECT_FALSE (documentOf (withoutBundle).hasProperty ("bundleName"));
        // Loaded into the processor that still holds the bundle, so empty entries afterwards mean
        // that the load removed them.
        p.setStateInformation (withoutBundle.getData(), (int) withoutBundle.getSize());
        EXPECT_TRUE (p.bundleEntries.empty());
        EXPECT_EQ (p.bundleIndex, -1);
    }
}

TEST (StormholdExtra, WrittenAndReadBack)
{
    const auto sound = busySound();
    const auto extra = writeExtraBlock (sound);
    // Each filled slot is written as target:slot:source:depth, with five decimals, and the empty
    // slot 1 is left out. The "sc" entry follows with its flags as digits: the first is on and the
    // second off, giving "10".
    EXPECT_EQ (extra.getProperty ("mods").toString(), "33:0:0:0.50000;33:2:17:1.00000;33:sc:10;");
    // Eight names are joined by seven bars, empty ones included, so a name is found by counting
    // bars. The second name stands after the first bar.
    EXPECT_EQ (extra.getProperty ("macroNames").toString(), "|Growl||||||");
    EXPECT_EQ (extra.getProperty ("nmsvKeep").toString(), "0a1b");
    EXPECT_TRUE (extra.getProperty ("intEnv").toString().endsWith (","));
    EXPECT_EQ (extra.getProperty ("sync2").toString(), "3/8");
    // The order of the attributes is part of the saved bytes. Moving one, or adding one in the
    // middle, changes the text of each saved state, so this list has to be changed on purpose.
    juce::StringArray order;
    for (int i = 0; i < extra.getNumProperties(); ++i)
        order.add (extra.getPropertyName (i).toString());
    juce::String pages;
    for (int n = 0; n < 4; ++n)
        for (const char* name : { "env", "lfo", "step", "perf", "sync" })
            pages << name << n << " ";
    EXPECT_EQ (order.joinIntoString (" "), "name macroNames mods ampMod " + pages
                                               + "fxSync0 fxSync1 uniRange bend nmsvKeep glideRate phase keytrack intEnv "
                                                 "oscCurve fltCut0 fltRes0 fltCut1 fltRes1 tune bpm");

    Patch read;
    readExtraBlock (extra, read);
    // Rounding happens on the first write alone. A value already cut to the fixed digits is
    // written the same way again, so repeated saving does not let a sound drift.
    EXPECT_TRUE (writeExtraBlock (read).isEquivalentTo (extra));
    EXPECT_FLOAT_EQ (read.step[3].values[5], 0.1235f) << "fixed digits";
    EXPECT_EQ (read.mods[33].scaledBySideChain, (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ (read.bpm, 97.0f);
    EXPECT_EQ (read.nmsvKeep, sound.nmsvKeep);

    // Without modulation: an empty "mods"; a missing block: the default sound.
    EXPECT_EQ (writeExtraBlock (Patch()).getProperty ("mods").toString(), "");
    // The sound starts with a name that is not the default, so a reader that filled in a name for
    // the invalid tree would be noticed.
    Patch untouched = busySound();
    readExtraBlock (juce::ValueTree(), untouched);
    EXPECT_EQ (untouched.name, "Busy");

    // A "|" in a macro name would shift the others: it is written as "/".
    Patch piped;
    piped.macroNames[0] = "A|B";
    // The last name is the one that would fall off the end if the bar in the first were kept, so
    // it is checked along with it.
    piped.macroNames[7] = "Last";
    Patch back;
    readExtraBlock (writeExtraBlock (piped), back);
    EXPECT_EQ (back.macroNames[0], "A/B");
    EXPECT_EQ (back.macroNames[7], "Last");
}

TEST (StormholdExtra, MalformedAttributes)
{
    // Each row: one attribute on an otherwise empty "Extra", and what it leaves.
    struct Row
    {
        const char* attribute;
        juce::String text;
        std::function<void (const Patch&)> check;
    };
    // Sixteen groups of three numbers, each closed by ";". For "step" attributes that is a full
    // set of steps; for "perf" attributes, whose steps have six numbers, the same text is sixteen
    // groups that are too short.
    const juce::String sixteen = [] {
        juce::String t;
        for (int k = 0; k < 16; ++k)
            t += "0.5,1,0;";
        return t;
    }();
    // Each row starts from a default sound, so an expected value is either one read from the text
    // or the default that stands when the text is refused. Two rows hold 1048576 separators: empty
    // entries in "mods" are skipped and the entry behind them is still read, while the empty
    // second field of "bend" reads as 0.
    const std::vector<Row> rows = {
        { "mods", "5:sc:11", [] (const Patch& p) { EXPECT_TRUE (p.mods[5].sideChain && p.mods[5].scaledBySideChain[0] && p.mods[5].scaledBySideChain[1]); } },
        { "mods", "5:sc", [] (const Patch& p) { EXPECT_TRUE (p.mods[5].sideChain && p.mods[5].scaledBySideChain[1] && ! p.mods[5].scaledBySideChain[2]); } },
        { "mods", "5:sc:1", [] (const Patch& p) { EXPECT_TRUE (p.mods[5].sideChain && p.mods[5].scaledBySideChain[0]); } },
        { "mods", "137:0:3:0.5;5:3:3:0.5;-1:0:3:0.5;5:0:3", [] (const Patch& p) {
             // Four entries, each wrong in one way: target 137 and target -1 are outside 0..136,
             // slot 3 is outside 0..2, and the last has no depth. So none of the slots may get a
             // source.
             for (const auto& m : p.mods)
                 for (const auto& s : m.slots)
                     EXPECT_EQ (s.source, -1);
         } },
        { "mods", "5:1:3:nan;6:1:3:inf;7:1:3:0.25;7:1:4:1e999", [] (const Patch& p) {
             // An entry is checked as a whole before it replaces anything. The second one for
             // target 7 has source 4 and a depth too large to be finite, so the slot keeps source
             // 3 with depth 0.25 and does not end up with a mix of the two.
             EXPECT_EQ (p.mods[5].slots[1].source, -1);
             EXPECT_EQ (p.mods[6].slots[1].source, -1);
             EXPECT_EQ (p.mods[7].slots[1].source, 3);
             EXPECT_EQ (p.mods[7].slots[1].depth, 0.25f);
         } },
        { "mods", "8:0:99999999999999:1e3", [] (const Patch& p) { EXPECT_EQ (p.mods[8].slots[0].depth, 1000.0f); } },
        { "ampMod", "", [] (const Patch& p) { EXPECT_EQ (p.ampMods.slots[0].source, -1); } },
        { "ampMod", "1:0.5;2:nan;", [] (const Patch& p) {
             // Slots of "ampMod" go by position, as source and depth. The refused depth in the
             // second entry leaves that slot empty and does not disturb the first.
             EXPECT_EQ (p.ampMods.slots[0].source, 1);
             EXPECT_EQ (p.ampMods.slots[1].source, -1);
         } },
        { "sync0", "3/0", [] (const Patch& p) { EXPECT_TRUE (p.syncNumerator[0] == 3 && p.syncDenominator[0] == 1); } },
        { "sync0", "4", [] (const Patch& p) { EXPECT_TRUE (p.syncNumerator[0] == 1 && p.syncDenominator[0] == 1); } },
        { "sync0", "1/2/3", [] (const Patch& p) { EXPECT_EQ (p.syncDenominator[0], 1); } },
        { "lfo2", "40,-2,0.25,1", [] (const Patch& p) {
             // Curve numbers are held to 0..34, so 40 becomes 34 and -2 becomes 0. The text has
             // four numbers instead of five and is still accepted, with the missing second phase
             // at 0.
             const auto& l = p.lfo[2];
             EXPECT_TRUE (l.curveA == 34 && l.curveB == 0 && l.phaseA == 0.25f && l.lfoFlag && l.phaseB == 0.0f);
         } },
        { "lfo2", "3,4,nan,1", [] (const Patch& p) { EXPECT_EQ (p.lfo[2].curveA, 0); } },
        // Beyond the curves, slots and sync values nothing is limited on reading.
        { "lfo1", "3,4,1.25,0,-0.5", [] (const Patch& p) { EXPECT_TRUE (p.lfo[1].phaseA == 1.25f && p.lfo[1].phaseB == -0.5f); } },
        { "env0", "7,0,0,40,25,-3", [] (const Patch& p) {
             const auto& e = p.env[0];
             EXPECT_TRUE (e.mode == 7 && e.loopCount == 40 && e.loopShapeA == 25 && e.loopShapeB == -3);
         } },
        { "perf1", juce::String::repeatedString ("20,-1,0.5,0.5,0,0;", 16), [] (const Patch& p) {
             EXPECT_TRUE (p.perf[1].curveA[15] == 20 && p.perf[1].curveB[15] == -1);
         } },
        { "step1", sixteen.dropLastCharacters (1), [] (const Patch& p) { EXPECT_FLOAT_EQ (p.step[1].values[0], 0.0f); } },
        { "step1", sixteen, [] (const Patch& p) {
             // Loop points are optional after the sixteenth ";". Without them the end stays at its
             // default of 15. The row above lacks that last ";" and is ignored as a whole.
             EXPECT_FLOAT_EQ (p.step[1].values[15], 0.5f);
             EXPECT_EQ (p.step[1].loopEnd, 15);
         } },
        { "step1", sixteen + "-2147483648,-7", [] (const Patch& p) {
             EXPECT_EQ (p.step[1].loopStart, std::numeric_limits<int>::min());
             EXPECT_EQ (p.step[1].loopEnd, -7);
         } },
        { "perf0", sixteen + "4,2", [] (const Patch& p) {
             EXPECT_EQ (p.perf[0].curveA[0], 1) << "steps with fewer than six numbers keep their values";
             EXPECT_EQ (p.perf[0].loopStart, 4);
             EXPECT_EQ (p.perf[0].loopEnd, 2) << "loop points are taken as written";
         } },
        { "nmsvKeep", "0a1b2c", [] (const Patch& p) { EXPECT_EQ (p.nmsvKeep, (std::vector<std::uint8_t> { 0x0a, 0x1b })); } },
        { "nmsvKeep", "0a", [] (const Patch& p) { EXPECT_TRUE (p.nmsvKeep.empty()); } },
        { "nmsvKeep", "abc", [] (const Patch& p) { EXPECT_TRUE (p.nmsvKeep.empty()); } },
        { "intEnv", "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9", [] (const Patch& p) { EXPECT_EQ (p.intEnvAttack[0], 0.5f); } },
        { "tune", "nan", [] (const Patch& p) { EXPECT_EQ (p.tune, 0.0f); } },
        { "tune", "1e999", [] (const Patch& p) { EXPECT_EQ (p.tune, 0.0f); } },
        { "tune", "200", [] (const Patch& p) { EXPECT_EQ (p.tune, 200.0f); } },
        { "bpm", "inf", [] (const Patch& p) { EXPECT_EQ (p.bpm, 120.0f); } },
        { "bpm", "5", [] (const Patch& p) { EXPECT_EQ (p.bpm, 5.0f); } },
        { "bend", "nan,3", [] (const Patch& p) { EXPECT_TRUE (p.bendDown == -2.0f && p.bendUp == 2.0f); } },
        { "phase", "0.5,2,-1,0.1,0", [] (const Patch& p) { EXPECT_TRUE (p.startPhase[1] == 2.0f && p.startPhase[2] == -1.0f && ! p.restartPhase); } },
        { "keytrack", "7,-1,2,1,1,7,3", [] (const Patch& p) {
             // The first five numbers belong to the oscillators and the next two to the filters.
             // The sixth number, 7, is therefore filterKeytrack[0].
             EXPECT_EQ (p.oscKeytrack[0], 7);
             EXPECT_EQ (p.oscKeytrack[1], -1);
             EXPECT_EQ (p.filterKeytrack[0], 7);
         } },
        { "fltCut0", "0:0,nan:3,64:inf,96:96,200:130,1:1,", [] (const Patch& p) {
             // Numbers that are not finite keep the default of that coordinate: x stays 32 in the
             // second point and y stays 64 in the third. The curve has five points, so the sixth
             // pair is dropped, and 200 is kept although it is out of the usual range.
             EXPECT_EQ (p.fltCut[0].x[1], 32.0f);
             EXPECT_EQ (p.fltCut[0].y[2], 64.0f);
             EXPECT_EQ (p.fltCut[0].x[4], 200.0f);
         } },
        { "fxSync1", "0,-4,1e20,2", [] (const Patch& p) {
             // Sync numbers are at least 1, so 0 and -4 both become 1. A number too large for the
             // integer type stops at its maximum, 2147483647, and does not wrap round.
             EXPECT_EQ (p.fxSync[1], (std::array<std::int32_t, 4> { 1, 1, 2147483647, 2 }));
         } },
        { "uniRange", "0,100,1", [] (const Patch& p) { EXPECT_EQ (p.uniPitchRangeMax, 100.0f); } },
        { "bend", "-60,3e38", [] (const Patch& p) { EXPECT_TRUE (p.bendDown == -60.0f && p.bendUp == 3e38f); } },
        { "intEnv", "2,-1,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1e300", [] (const Patch& p) {
             // Ten numbers, attack and release in turn for five envelopes. 1e300 is the last of
             // them, so it belongs to release 4, which keeps its default. The row with nine
             // numbers is ignored as a whole.
             EXPECT_TRUE (p.intEnvAttack[0] == 2.0f && p.intEnvRelease[0] == -1.0f);
             EXPECT_EQ (p.intEnvRelease[4], 0.5f) << "a number no float holds keeps the field";
         } },
        { "glideRate", "1", [] (const Patch& p) { EXPECT_TRUE (p.glideRate); } },
        { "mods", juce::String::repeatedString (";", 1 << 20) + "9:1:2:0.5;", [] (const Patch& p) { EXPECT_EQ (p.mods[9].slots[1].source, 2); } },
        { "bend", "1," + juce::String::repeatedString (",", 1 << 20), [] (const Patch& p) { EXPECT_EQ (p.bendUp, 0.0f); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.attribute) + "=" + row.text);
        // The block has a single attribute, so the name and the amplitude modulation checked below
        // have to come from the defaults. An absent "ampMod" keeps the default, while an empty
        // one, as in a row above, clears it.
        juce::ValueTree extra ("Extra");
        extra.setProperty (row.attribute, row.text, nullptr);
        Patch p;
        readExtraBlock (extra, p);
        EXPECT_EQ (p.name, "Init");
        if (juce::String (row.attribute) != "ampMod")
            EXPECT_EQ (p.ampMods.slots[0].source, 3) << "absent ampMod keeps envelope 4";
        row.check (p);
    }
}

// Values read as written beyond their usual ranges (loop counts and shapes,
// keytrack modes, loop points, phases, tempo) meet the engine's own limits:
// a note still plays, finite and audible, with modulators 5 to 8 running.
TEST (StormholdExtra, ValuesBeyondTheirRangesPlayWithinTheEnginesLimits)
{
    juce::ValueTree extra ("Extra");
    for (int n = 0; n < 4; ++n)
    {
        extra.setProperty ("env" + juce::String (n), "9,1,0,40,25,-3", nullptr);
        extra.setProperty ("lfo" + juce::String (n), "3,4,7.25,1,-3.5", nullptr);
        extra.setProperty ("step" + juce::String (n), juce::String::repeatedString ("0.5,0,0;", 16) + "-40,99", nullptr);
        extra.setProperty ("perf" + juce::String (n), juce::String::repeatedString ("20,-1,0.5,0.5,0,0;", 16) + "12,3", nullptr);
    }
    extra.setProperty ("phase", "2.5,-1,9,0.1,1", nullptr);
    extra.setProperty ("keytrack", "7,-1,9,3,-4,7,-2", nullptr);
    extra.setProperty ("bpm", "2", nullptr);
    Patch sound;
    readExtraBlock (extra, sound);
    // Confirms that the extreme values really reached the sound. If the reader had limited them,
    // the render below would pass without testing the engine's own limits.
    ASSERT_EQ (sound.env[3].loopCount, 40);
    ASSERT_EQ (sound.oscKeytrack[2], 9);
    // The four modulators get types 0, 1, 2 and 0, so three types run in the same render.
    for (int m = 0; m < 4; ++m)
        sound.modType[(size_t) m] = m % 3;

    EngineRig rig (sound.params());
    rig.engine.noteOn (57, 100);
    const auto out = rig.render (48000);
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    EXPECT_GT (brimvale::test::peakOf (out.left, 0), 0.05f);

    // Numbers as large as a float holds (tuning, tempo, bends, unison range,
    // internal envelopes, steps, levels, curves, depths) stay finite too.
    extra.setProperty ("tune", "3e38", nullptr);
    extra.setProperty ("bpm", "3e38", nullptr);
    extra.setProperty ("bend", "-3e38,3e38", nullptr);
    extra.setProperty ("uniRange", "-3e38,3e38,1", nullptr);
    extra.setProperty ("intEnv", juce::String::repeatedString ("3e38,-3e38,", 5), nullptr);
    for (int n = 0; n < 4; ++n)
    {
        // Eight repeats of two steps make the sixteen groups a step attribute needs. With fewer
        // the whole text would be ignored and the large values would not arrive.
        extra.setProperty ("step" + juce::String (n), juce::String::repeatedString ("3e38,1,1;-3e38,0,1;", 8) + "0,15", nullptr);
        extra.setProperty ("perf" + juce::String (n), juce::String::repeatedString ("3,4,3e38,-3e38,1,1;", 16) + "0,15", nullptr);
    }
    for (const char* curve : { "oscCurve", "fltCut0", "fltRes0", "fltCut1", "fltRes1" })
        extra.setProperty (curve, "0:-3e38,3e38:3e38,-3e38:0,64:3e38,3e38:-3e38,", nullptr);
    juce::String mods;
    // Fills all three slots of each of the 137 targets. The sources walk through 0..24: target 20,
    // for example, gets sources 20, 2 (27 modulo 25) and 17.
    for (int k = 0; k < 137; ++k)
        mods << k << ":0:" << (k % 25) << ":3e38;" << k << ":1:" << ((k + 7) % 25) << ":-3e38;" << k << ":2:17:3e38;";
    extra.setProperty ("mods", mods, nullptr);
    extra.setProperty ("ampMod", "3:3e38;20:-3e38;17:3e38;", nullptr);
    // Read into the same sound, so the modulator types set above stay, and so do the out-of-range
    // envelope and LFO attributes, which are still in `extra`.
    readExtraBlock (extra, sound);
    ASSERT_EQ (sound.tune, 3e38f);
    ASSERT_EQ (sound.bendUp, 3e38f);
    ASSERT_EQ (sound.mods[5].slots[1].depth, -3e38f);
    // A new engine, so nothing of the first render carries over. The bend wheel is moved up so
    // that the huge bend range takes part. Just finiteness is asked for here, not a level.
    EngineRig far (sound.params());
    far.engine.setPitchBend (1.0f);
    far.engine.noteOn (57, 100);
    far.engine.noteOn (64, 30);
    const auto high = far.render (24000);
    EXPECT_TRUE (allFinite (high.left) && allFinite (high.right));
}

namespace
{
// The legacy "tables" attribute: a zlib stream of little-endian records.
juce::String legacyTables (const std::vector<std::tuple<int, int, std::vector<std::int16_t>>>& records, int count = -1)
{
    juce::MemoryOutputStream raw;
    {
        // The inner scope ends the compressor before the result is read: its destructor writes the
        // last of the compressed data, and without that the stream would be cut short.
        juce::GZIPCompressorOutputStream zlib (raw, 6);
        zlib.writeInt (count >= 0 ? count : (int) records.size());
        for (const auto& [slot, kind, samples] : records)
        {
            // Slot and kind share one integer, with the slot in the low 16 bits. In the kind, the
            // low four bits are the type and the bits above them the power of two of the divisor:
            // 2 | (3 << 4) is a generated table with divisor 8.
            zlib.writeInt (slot | (kind << 16));
            zlib.writeInt ((int) samples.size());
            for (auto s : samples)
                zlib.writeShort (s);
        }
    }
    // JUCE puts the decoded size and a dot in front of the base64 text. The hostile texts tested
    // later write a false size in that place.
    return raw.getMemoryBlock().toBase64Encoding();
}

// One sine period for every 2048 samples, which is one frame, so a length of 4096 gives two
// frames. The amplitude is in 16-bit units and has to stay within 32767 to fit the sample type.
std::vector<std::int16_t> sineRecord (int length, double amplitude)
{
    std::vector<std::int16_t> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (std::int16_t) std::lround (amplitude * std::sin (2.0 * 3.14159265358979 * i / 2048.0));
    return s;
}

juce::ValueTree tableElement (int slot, const char* kind)
{
    juce::ValueTree t ("Table");
    t.setProperty ("slot", slot, nullptr);
    t.setProperty ("kind", kind, nullptr);
    return t;
}
} // namespace

TEST (StormholdTables, WhatTheBlockStores)
{
    EmptyDefaultFolder clean;
    StormholdProcessor plain;
    std::vector<EmbeddedSample> samples;
    EXPECT_EQ (plain.writeTablesBlock (samples).getNumChildren(), 0) << "built-in slots are not stored";

    // Three oscillators on one generated slot: stored once, as its recipe.
    StormholdProcessor same;
    // The choice value is the slot number itself, so the three oscillators now share slot 47.
    for (const char* id : { "wt1", "wt2", "wt3" })
        same.setChoiceParameter (id, 47);
    same.setSlotRecipe (47, { 5, 0.5f, 0.5f, 0.5f, 1, 4 });
    const auto one = same.writeTablesBlock (samples);
    ASSERT_EQ (one.getNumChildren(), 1);
    EXPECT_EQ (one.getChild (0).getProperty ("kind").toString(), "generated");
    EXPECT_EQ (one.getChild (0).getProperty ("table").toString(), "Vulgar");
    EXPECT_TRUE (samples.empty());

    // User files share a name: numbered, ignoring letter case; no dot, no extension.
    struct Case
    {
        std::vector<juce::String> names;
        std::vector<juce::String> stored;
    };
    // Names are compared without regard to letter case, but each keeps its own letters: the third
    // "PAD.WAV" becomes "PAD 3.WAV". The number goes before the extension, or at the end when
    // there is none. Folders in the given name are dropped.
    const Case cases[] = { { { "Pad.wav", "Pad.wav", "PAD.WAV" }, { "samples/Pad.wav", "samples/Pad 2.wav", "samples/PAD 3.WAV" } },
                           { { "Noise", "Noise", "other/dir/Noise" }, { "samples/Noise", "samples/Noise 2", "samples/Noise 3" } } };
    float peak = 0.0f;
    const auto bytes = encodeFramesAsWav16 (generateWavetable (9), peak);
    for (const auto& c : cases)
    {
        StormholdProcessor p;
        juce::String error;
        for (int osc = 0; osc < 3; ++osc)
        {
            // Each oscillator is put on a slot of its own (10, 20, 30) before its file is loaded.
            // The file goes to the oscillator's current slot, so on a shared slot one file would
            // take the place of another.
            p.setChoiceParameter ("wt" + juce::String (osc + 1), 10 * (osc + 1));
            ASSERT_EQ (p.loadWavetableFileForOscillator (osc, bytes, c.names[(size_t) osc], error), 10 * (osc + 1));
        }
        samples.clear();
        const auto block = p.writeTablesBlock (samples);
        ASSERT_EQ (samples.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (block.getChild (i).getProperty ("file").toString(), c.stored[(size_t) i]);
            EXPECT_EQ (samples[(size_t) i].name, c.stored[(size_t) i]);
            EXPECT_EQ (samples[(size_t) i].bytes, bytes) << "the file's own bytes";
        }
    }
}

TEST (StormholdTables, EncodedFramesCarryTheirGain)
{
    // A record of this kind plays at twice its stored level. 0.8 becomes 1.6, which does not fit a
    // 16-bit file, so it is divided by its peak and the peak is saved as "gain". 0.4 becomes 0.8,
    // which fits, and no gain is written.
    for (const auto& [amplitude, gain] : { std::pair { 0.8 * 32767.0, 1.6 }, { 0.4 * 32767.0, 1.0 } })
    {
        StormholdProcessor p;
        p.readLegacyTables (legacyTables ({ { 12, 0, sineRecord (2048, amplitude) } }));
        p.setChoiceParameter ("wt1", 12);
        const auto before = p.getSlotFrames (12);
        const auto preset = p.createPresetData();
        const auto element = documentOf (preset).getChildWithName ("Tables").getChild (0);
        EXPECT_EQ (element.getProperty ("kind").toString(), "original");
        EXPECT_EQ (element.getProperty ("file").toString(), "samples/Esca I.wav");
        EXPECT_EQ (element.hasProperty ("gain"), gain != 1.0);
        float largest = 0.0f;
        for (float x : before)
            largest = std::max (largest, std::abs (x));
        if (gain != 1.0)
            EXPECT_EQ ((float) (double) element.getProperty ("gain"), largest) << "the divisor the encoding used";
        EXPECT_NEAR (largest, gain == 1.0 ? 0.8 : gain, 1.0e-3);

        // Read, saved again and read again: the level stays.
        StormholdProcessor q, r;
        // Two generations: the second preset is made from the first one read back. A gain that was
        // lost or applied twice would show in one of them. The tolerance leaves room for 16-bit
        // rounding, which at this level is about 0.00005 a step.
        juce::String error;
        ASSERT_TRUE (q.readPresetData (preset, true, error));
        ASSERT_TRUE (r.readPresetData (q.createPresetData(), true, error));
        for (auto* p2 : { &q, &r })
        {
            const auto after = p2->getSlotFrames (12);
            ASSERT_EQ (after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_NEAR (after[i], before[i], 4.0e-4f);
        }
    }
}

TEST (StormholdTables, AnyStoredGainScalesTheTable)
{
    std::vector<float> frame (2048);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0.5f * std::sin (2.0f * 3.14159265f * (float) i / 2048.0f);
    float peak = 0.0f;
    const auto bytes = encodeFramesAsWav16 (frame, peak);
    // Takes the place of the archive: it knows one name and returns false for any other, as a
    // reader does for an entry that is not there.
    const ZipEntryReader reader = [&bytes] (const juce::String& name, juce::MemoryBlock& data) {
        if (name != "samples/Mine.wav")
            return false;
        data = bytes;
        return true;
    };
    // The gain is used as it stands, without a range. The sine peaks at 0.5 in sample 512 and at
    // -0.5 in sample 1536, so 2.5 gives 1.25 and -1.25, -1 turns the wave over and 0 silences it.
    for (const double gain : { -1.0, 0.0, 2.5 })
    {
        StormholdProcessor p;
        juce::ValueTree tables ("Tables");
        auto table = tableElement (20, "loaded");
        table.setProperty ("file", "samples/Mine.wav", nullptr);
        table.setProperty ("gain", gain, nullptr);
        tables.appendChild (table, nullptr);
        p.readTablesBlock (tables, reader);
        ASSERT_EQ (p.getSlotSummary (20).source, 3) << gain;
        const auto read = p.getSlotFrames (20);
        ASSERT_EQ (read.size(), 2048u);
        EXPECT_NEAR (read[512], gain * 0.5, 1.0e-4) << gain;
        EXPECT_NEAR (read[1536], gain * -0.5, 1.0e-4) << gain;
    }
}

TEST (StormholdTables, OriginalsPreferTheUsersFolder)
{
    EmptyDefaultFolder clean;
    auto writeTable = [] (int frames) {
        std::vector<float> x ((size_t) frames * 2048);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * std::sin ((float) i * 0.01f);
        float peak = 0.0f;
        const auto bytes = encodeFramesAsWav16 (x, peak);
        getDefaultWavetableFolder().createDirectory();
        ASSERT_TRUE (getDefaultWavetableFolder().getChildFile ("va-pwm.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    };
    writeTable (2);
    StormholdProcessor saving;
    saving.setChoiceParameter ("wt1", 0);
    ASSERT_EQ (saving.getSlotSummary (0).source, 1);
    const auto preset = saving.createPresetData();
    EXPECT_EQ (documentOf (preset).getChildWithName ("Tables").getChild (0).getProperty ("file").toString(), "samples/va-pwm.wav");

    // The folder's file now has three frames and the preset's copy two, so the frame count alone
    // tells which one a processor ended up with.
    writeTable (3);
    StormholdProcessor withFolder;
    juce::String error;
    ASSERT_TRUE (withFolder.readPresetData (preset, true, error));
    EXPECT_EQ (withFolder.getSlotSummary (0).frameCount, 3) << "the folder's own table stays";

    // The folder has to go before the next processor is made, since a processor picks up the
    // folder's tables by itself.
    getDefaultWavetableFolder().deleteRecursively();
    StormholdProcessor without;
    ASSERT_TRUE (without.readPresetData (preset, true, error));
    EXPECT_EQ (without.getSlotSummary (0).source, 1);
    EXPECT_EQ (without.getSlotSummary (0).frameCount, 2) << "the preset's table comes in";
    EXPECT_GT (without.getSlotSummary (0).fileDataSize, 0u);
}

TEST (StormholdTables, ReadingElementsAndLegacyRecords)
{
    StormholdProcessor p;
    const auto base = documentOf (p.createPresetData());
    int tablesBuilt = -1;
    // Builds a preset from the given table elements, legacy text and archive entries, reads it
    // into a fresh processor and returns a summary of each slot. It also sets tablesBuilt, so that
    // count belongs to the latest call.
    auto withTables = [&] (std::vector<juce::ValueTree> elements, const juce::String& legacy = {},
                           std::vector<std::pair<juce::String, juce::MemoryBlock>> entries = {}) {
        juce::ValueTree root ("StormholdPreset");
        root.copyPropertiesAndChildrenFrom (base, nullptr);
        auto tables = root.getChildWithName ("Tables");
        for (auto& e : elements)
            tables.appendChild (e, nullptr);
        if (legacy.isNotEmpty())
            root.setProperty ("tables", legacy, nullptr);
        StormholdProcessor reader;
        juce::String error;
        EXPECT_TRUE (reader.readPresetData (archiveOf (root, std::move (entries)), true, error)) << error;
        tablesBuilt = reader.getTablesBuiltByLastRead();
        return std::make_unique<std::array<SlotSummary, numWavetableSlots>> ([&] {
            std::array<SlotSummary, numWavetableSlots> s;
            for (int i = 0; i < numWavetableSlots; ++i)
                s[(size_t) i] = reader.getSlotSummary (i);
            return s;
        }());
    };

    auto chord = tableElement (20, "generated");
    chord.setProperty ("recipe", 11, nullptr);
    auto halved = chord.createCopy();
    halved.setProperty ("slot", 21, nullptr);
    halved.setProperty ("div", 2.0, nullptr);
    // Each number of a recipe is repaired by itself: "a" is not a number and becomes 0, "c" is
    // held to 1, the absent ones become 0 and the 64 frames are accepted. The slot still gets its
    // table.
    auto hostile = tableElement (22, "generated");
    hostile.setProperty ("recipe", 3, nullptr);
    hostile.setProperty ("a", "nan", nullptr);
    hostile.setProperty ("c", "1e9", nullptr);
    hostile.setProperty ("frames", 64, nullptr);
    // Slots run from 0 to 86, so this is the first number past the end and the element is skipped.
    auto outside = tableElement (87, "generated");
    outside.setProperty ("recipe", 1, nullptr);
    // Two ways for a sample to fail: this entry is not in the archive at all, while the next one
    // is there but holds plain words. Both slots keep their built-in table.
    auto missingSample = tableElement (23, "loaded");
    missingSample.setProperty ("file", "samples/none.wav", nullptr);
    auto unreadable = tableElement (24, "loaded");
    unreadable.setProperty ("file", "samples/words.wav", nullptr);
    // Slot 25 listed twice: each child is applied in turn, so the last stands.
    auto firstOf25 = tableElement (25, "generated");
    firstOf25.setProperty ("recipe", 11, nullptr);
    auto lastOf25 = tableElement (25, "generated");
    lastOf25.setProperty ("recipe", 1, nullptr);
    std::vector<juce::ValueTree> elements { chord, halved, hostile, outside, missingSample, unreadable, firstOf25, lastOf25 };
    for (int i = 0; i < 5000; ++i) // repeats of one slot cost nothing more
    {
        // Copies are needed because a value tree node can have just one parent. The 10000 extra
        // elements must leave the count of built tables at ten.
        elements.push_back (hostile.createCopy());
        elements.push_back (unreadable.createCopy());
    }
    // A later child that is skipped leaves the earlier one standing, and an
    // "original" child gives way to an earlier original one, never to a
    // generated or loaded table.
    auto withFile = [] (int slot, const char* kind, const char* file) {
        auto e = tableElement (slot, kind);
        e.setProperty ("file", file, nullptr);
        return e;
    };
    auto recipeOf26 = tableElement (26, "generated");
    recipeOf26.setProperty ("recipe", 11, nullptr);
    for (auto e : { recipeOf26, withFile (26, "loaded", "samples/none.wav"),
                    withFile (27, "original", "samples/one.wav"), withFile (27, "original", "samples/three.wav"),
                    withFile (28, "loaded", "samples/three.wav"), withFile (28, "original", "samples/none.wav"),
                    withFile (28, "original", "samples/three.wav"), withFile (28, "original", "samples/one.wav"),
                    withFile (29, "original", "samples/one.wav"), withFile (29, "loaded", "samples/words.wav") })
        elements.push_back (e);
    // The files have one and three frames, so a slot's frame count shows which of them it took.
    auto framesFile = [] (int frames) {
        std::vector<float> x ((size_t) frames * 2048);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * std::sin ((float) i * 0.01f);
        float peak = 0.0f;
        return encodeFramesAsWav16 (x, peak);
    };

    auto slots = withTables (elements, {}, { { "samples/words.wav", utf8 ("these words are not a sound") },
                                             { "samples/one.wav", framesFile (1) }, { "samples/three.wav", framesFile (3) } });
    EXPECT_EQ (tablesBuilt, 10) << "slots 20, 21, 22, 24, 25, 26, 27, 29 once each, 28 twice; slot 87 and "
                                   "the missing sample never";
    EXPECT_EQ ((*slots)[25].recipe.kind, 1) << "the last of slot 25's two tables";
    struct Standing
    {
        int slot, source, recipe, frames;
    };
    // Slot 26 keeps its recipe because the later file is missing. Slot 27 keeps the first original
    // (1 frame). In slot 28 an original replaces the loaded table and the next original gives way
    // to it (3 frames). Slot 29 keeps its original because the later file cannot be read. A recipe
    // of -1 means there is none.
    for (const auto& c : { Standing { 26, 2, 11, 2 }, Standing { 27, 1, -1, 1 }, Standing { 28, 1, -1, 3 }, Standing { 29, 1, -1, 1 } })
    {
        EXPECT_EQ ((*slots)[(size_t) c.slot].source, c.source) << c.slot;
        EXPECT_EQ ((*slots)[(size_t) c.slot].recipe.kind, c.recipe) << c.slot;
        EXPECT_EQ ((*slots)[(size_t) c.slot].frameCount, c.frames) << c.slot;
    }
    EXPECT_EQ ((*slots)[20].divisor, 16.0f);
    EXPECT_EQ ((*slots)[21].divisor, 2.0f);
    EXPECT_EQ ((*slots)[22].recipe, (WavetableRecipe { 3, 0.0f, 0.0f, 1.0f, 0, 64 }));
    EXPECT_EQ ((*slots)[22].frameCount, 64);
    EXPECT_EQ ((*slots)[23].source, 0);
    EXPECT_EQ ((*slots)[24].source, 0);

    // Legacy records: applied in order until one names a slot past 86.
    const auto legacy = legacyTables ({ { 5, 0, sineRecord (4096, 20000) }, { 9, 2 | (3 << 4), sineRecord (2048, 1000) },
                                        { 90, 0, sineRecord (2048, 1000) }, { 6, 0, sineRecord (2048, 1000) } });
    slots = withTables ({}, legacy);
    EXPECT_EQ ((*slots)[5].source, 1);
    // 4096 samples make two frames of 2048. The record for slot 6 was valid but came after the one
    // for slot 90, so slot 6 keeps its built-in table.
    EXPECT_EQ ((*slots)[5].frameCount, 2);
    EXPECT_EQ ((*slots)[9].source, 2);
    EXPECT_EQ ((*slots)[9].divisor, 8.0f);
    EXPECT_EQ ((*slots)[6].source, 0);

    // Hostile legacy texts: a size that lies, a count past the data, a record too long.
    for (const auto& text : { juce::String ("2000000000.AAAA"), juce::String ("-5.AAAA"), legacyTables ({}, 1000000),
                              legacyTables ({ { 4, 0, sineRecord (10, 1) } }, 3), juce::String ("12.@@@@") })
    {
        StormholdProcessor reader;
        // There is nothing to compare here: the test passes when the call returns without a crash
        // or an exception. Each text gets its own processor, so one cannot affect the next.
        reader.readLegacyTables (text);
    }

    // A stored source shorter than a frame plays the slot's built-in table.
    StormholdProcessor shortRecord;
    shortRecord.readLegacyTables (legacyTables ({ { 7, 0, sineRecord (100, 1000) } }));
    ASSERT_EQ (shortRecord.getSlotSummary (7).source, 1);
    const auto table = shortRecord.buildSlotTable (7);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frameCount, 9);
    EXPECT_EQ (shortRecord.buildSlotTable (7), table) << "built once";
}

TEST (StormholdState, NonFiniteParameterValuesBecomeDefaults)
{
    StormholdProcessor p;
    auto document = documentOf (stateOf (p)).createCopy();
    auto params = document.getChildWithName ("Params");
    // `child` is a handle, so setting a property on it changes the document itself.
    for (auto child : params)
    {
        const auto id = child.getProperty ("id").toString();
        if (id == "k33")
            child.setProperty ("value", "nan", nullptr);
        else if (id == "k57")
            child.setProperty ("value", "inf", nullptr);
        else if (id == "k9")
            child.setProperty ("value", "0.75", nullptr);
        else if (id == "unison")
            child.setProperty ("value", "-inf", nullptr);
    }
    // Repeats of a parameter (any number of them) stay in the tree, and none
    // of them brings a value that is not a number, whichever one is read.
    for (int i = 0; i < 20000; ++i)
    {
        juce::ValueTree repeat ("PARAM");
        repeat.setProperty ("id", "k10", nullptr);
        repeat.setProperty ("value", i % 2 == 0 ? "nan" : "inf", nullptr);
        params.appendChild (repeat, nullptr);
    }
    juce::String error;
    ASSERT_TRUE (p.readPresetData (archiveOf (document), false, error));
    // 186 is the number of parameters a state holds. It has to change whenever a parameter is
    // added or removed, as does the count of the repeats, which includes the parameter's own
    // entry: 20001.
    EXPECT_EQ (p.parameters.state.getNumChildren(), 186 + 20000);
    // Values that are not finite give the parameter's own default, which differs from one to the
    // next: 0, 0.5 and 1. Knob 9 has an ordinary value and keeps it, so the repair does not touch
    // its neighbours.
    EXPECT_EQ (rawValue (p, "k33"), 0.0f);
    EXPECT_EQ (rawValue (p, "k57"), 0.5f);
    EXPECT_EQ (rawValue (p, "k9"), 0.75f);
    EXPECT_EQ (rawValue (p, "unison"), 1.0f);
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
    int repeats = 0;
    // Saving is checked as well, since the repeats go back into the document. A "nan" left in one
    // of them would come back with the next load.
    for (const auto& child : documentOf (stateOf (p)).getChildWithName ("Params"))
        if (child.getProperty ("id").toString() == "k10")
        {
            ++repeats;
            EXPECT_TRUE (std::isfinite ((double) child.getProperty ("value"))) << child.getProperty ("value").toString();
        }
    EXPECT_EQ (repeats, 20001);
}

// A state from a newer version keeps what this one does not know through a
// load and the next save: a parameter it lacks, and another kind of entry.
TEST (StormholdState, UnknownParameterEntriesSurviveASave)
{
    StormholdProcessor source;
    auto document = documentOf (stateOf (source)).createCopy();
    auto params = document.getChildWithName ("Params");
    juce::ValueTree unknown ("PARAM");
    unknown.setProperty ("id", "k999", nullptr);
    unknown.setProperty ("value", "0.3", nullptr);
    // One unknown entry goes in front of the known parameters and the other behind them, so the
    // load may not rely on an entry's position.
    params.addChild (unknown, 0, nullptr);
    juce::ValueTree foreign ("Lanes");
    foreign.setProperty ("count", 4, nullptr);
    foreign.appendChild (juce::ValueTree ("Lane").setProperty ("name", "Drift", nullptr), nullptr);
    params.appendChild (foreign, nullptr);

    // Both ways of loading and saving read the same document, whose root is that of a state.
    for (const bool presetForm : { false, true })
    {
        StormholdProcessor p;
        juce::String error;
        ASSERT_TRUE (p.readPresetData (archiveOf (document), presetForm, error)) << error;
        const auto saved = documentOf (presetForm ? p.createPresetData() : stateOf (p)).getChildWithName ("Params");
        const auto keptParam = saved.getChildWithProperty ("id", "k999");
        ASSERT_TRUE (keptParam.isValid()) << presetForm;
        EXPECT_EQ (keptParam.getProperty ("value").toString(), "0.3");
        const auto keptLanes = saved.getChildWithName ("Lanes");
        ASSERT_TRUE (keptLanes.isValid()) << presetForm;
        // The comparison includes the nested child and its name, so the foreign entry has to be
        // kept whole.
        EXPECT_TRUE (keptLanes.isEquivalentTo (foreign));
        // The counts agree only if nothing was dropped or added: the known parameters and the two
        // entries put in above.
        EXPECT_EQ (saved.getNumChildren(), params.getNumChildren());
    }
}
