// The Chordwick card: its registration, the card playing a chord one block
// late, the example patch rendered as the render command does, and the
// processor state (bit-exact round trips, damaged states that change nothing).

#include "ChordwickTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/chordwick/ChordwickRegistration.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace ChordwickTest;
using namespace brimvale::test;
using brvl_chordwick::ChordwickProcessor;

// Follows the card through each way it can be reached: the registry entry, the plugin info, the
// processor made by name, the module made by type id, and the editor. The same id and size are
// checked in more than one of them, so a change to only one fails here.
TEST (ChordwickCard, RegistersOneCardWithItsPortsAndProcessor)
{
    // Counts matches over the whole registry, because the lookup below hands back a single entry
    // and would not reveal a second registration under the same id.
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        found += entry.info.id == "plugin.chordwick" ? 1 : 0;
    EXPECT_EQ (found, 1);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.chordwick");
    ASSERT_NE (entry, nullptr);
    // Joining the ids into one string checks the port order as well as the names.
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.id);
    EXPECT_EQ (ports.joinIntoString (", "), "midiIn, audioOut, midiOut");
    EXPECT_EQ (entry->info.name, "Chordwick");
    EXPECT_EQ (entry->info.category, 4);

    const auto& info = brvl_chordwick::getChordwickPluginInfo();
    EXPECT_EQ (info.typeId, "plugin.chordwick");
    EXPECT_EQ (info.width, 560);
    EXPECT_EQ (info.height, 592);

    auto processor = brimvale::plugins::createHostedProcessor ("chordwick", 48000.0);
    ASSERT_NE (dynamic_cast<ChordwickProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (brimvale::plugins::createHostedProcessor ("chordwick-none", 48000.0), nullptr);

    // Two cards from one type must each have their own processor; with a shared one, a parameter
    // set on one card would change the other.
    auto a = createModule (getModuleRegistry(), "plugin.chordwick");
    auto b = createModule (getModuleRegistry(), "plugin.chordwick");
    auto* cardA = dynamic_cast<brimvale::plugins::HostedPluginModule*> (a.get());
    auto* cardB = dynamic_cast<brimvale::plugins::HostedPluginModule*> (b.get());
    ASSERT_TRUE (cardA != nullptr && cardB != nullptr);
    EXPECT_NE (cardA->getHostedProcessor(), cardB->getHostedProcessor());
    EXPECT_TRUE (cardA->producesMidi() && cardA->acceptsMidi());

    // Declared after the processor, so it is destroyed first: a JUCE editor refers to its
    // processor and must not outlive it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 560);
    EXPECT_EQ (editor->getHeight(), 592);
}

// Drives the card one frame at a time, as an engine would, and notes the frame at which each MIDI
// event comes out. No note-off is sent, so every event seen must be a note-on.
TEST (ChordwickCard, PlaysTheChordOfAnA4OneBlockLate)
{
    auto module = createModule (getModuleRegistry(), "plugin.chordwick");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    auto& processor = dynamic_cast<ChordwickProcessor&> (*card->getHostedProcessor());
    // The values are in plain units; setValueNotifyingHost takes 0 to 1, hence the conversion
    // through the parameter's own range.
    for (auto [id, value] : { std::pair { "mode", 1.0f }, { "count", 3.0f }, { "harmonicmode", 1.0f } })
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    card->prepare (48000.0);
    // At least one frame each way, so that data() points at real storage and out[0] exists even
    // for a card with no audio ports on that side.
    std::vector<StereoFrame> in ((size_t) juce::jmax (1, card->info->getNumInputs())),
        out ((size_t) juce::jmax (1, card->info->getNumOutputs()));

    card->handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
    std::vector<std::pair<int, MidiNoteEvent>> seen;
    MidiNoteEvent events[64];
    float loudest = 0.0f;
    // 96 frames are three spans of 32, long enough for a repeated or later event to turn up in the
    // list and break the count of four.
    for (int n = 0; n < 96; ++n)
    {
        // Events are collected before the frame is processed, so n is the number of frames already
        // processed. The note goes in before frame 0 and its chord is expected at n = 32.
        const int k = card->generateMidi (48000.0, events, 64);
        for (int i = 0; i < k; ++i)
            seen.push_back ({ n, events[i] });
        card->process (in.data(), out.data());
        loudest = juce::jmax (loudest, std::abs (out[0].left), std::abs (out[0].right));
    }
    ASSERT_EQ (seen.size(), 4u);
    std::vector<int> notes;
    for (auto& [at, e] : seen)
    {
        EXPECT_EQ (at, 32);
        EXPECT_TRUE (e.on);
        notes.push_back (e.note);
    }
    // Played note first, then the added ones: 69 with steps of 3, 4 and 3 semitones gives 72, 76
    // and 79. With count at 3 that makes four notes in all.
    EXPECT_EQ (notes, (std::vector<int> { 69, 72, 76, 79 }));
    EXPECT_EQ (loudest, 0.0f); // the audio output is silent
}

TEST (ChordwickCard, TheExamplePatchRendersTheFourNotesOfTheChord)
{
    TemporaryFolder temp;
    const auto midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (midiFile));
    brimvale::render::RenderRequest request;
    request.patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/chordwick-card.brim");
    request.midiFile = midiFile;
    request.strict = true;
    request.output = temp.folder.getChildFile ("out.wav");
    const auto result = brimvale::render::renderToFile (request);
    // Compared with an empty string rather than tested as a flag, so a failure prints the render's
    // own error text.
    ASSERT_EQ (result.error, juce::String());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Samples 4800 to 19200 are 0.1 s to 0.4 s at 48 kHz, inside the half-second note, which keeps
    // its attack and release out of the measurement.
    const std::vector<float> held (audio.getReadPointer (0) + 4800, audio.getReadPointer (0) + 4800 + 14400);
    // The equal-tempered pitches of MIDI notes 69, 72, 76 and 79, the same chord as in the card
    // test above.
    for (double f : { 440.0, 523.25, 659.26, 783.99 })
    {
        const double level = toneAmplitude (held, f, 48000.0);
        EXPECT_GT (level, 0.02) << f;
        // A semitone above each note (none of them) is far quieter.
        EXPECT_GT (level, 6.0 * toneAmplitude (held, f * 1.0595, 48000.0)) << f;
    }
    for (float x : held)
        ASSERT_TRUE (std::isfinite (x));
}

namespace
{
juce::MemoryBlock stateOf (ChordwickProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Binary XML around a text as it stands, without asking any parser first.
juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length is counted in UTF-8 bytes, not characters, plus one for the terminating zero that
    // is written with the text.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() + 1);
    return block;
}

// Moves parameters and texts away from what a new instance holds (clustdecay is 2000 by default,
// addlength 0), so a load that does nothing cannot pass for a good one. count is left alone; a
// later test relies on that.
void setUp (Rig& rig)
{
    for (auto [id, value] : std::vector<std::pair<const char*, float>> { { "mode", 2 },
                                                                         { "pnchord3", 14 },
                                                                         { "addlength", 1.25f },
                                                                         { "clustdecay", 777 },
                                                                         { "notecolor5", 1234 },
                                                                         { "enabled4", 1 },
                                                                         { "semi4", -9 } })
        rig.set (id, value);
    // The angle brackets, ampersand and quotes have to be escaped in the XML and come back
    // unchanged.
    rig.p.setCustomChordText (3, "-5, 3, <7> & \"9\"");
    rig.p.setCustomChordText (11, "12");
}
} // namespace

TEST (ChordwickState, RoundTripsBitExactWithItsTexts)
{
    Rig a;
    setUp (a);
    const auto saved = stateOf (a.p);
    Rig b;
    b.p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (b.p), saved);
    // Compares the stored 0 to 1 floats exactly, with no tolerance, since the state promises the
    // same bits and not just a close value.
    for (int i = 0; i < brvl_chordwick::parameterCount; ++i)
        EXPECT_EQ (a.p.getParameters()[i]->getValue(), b.p.getParameters()[i]->getValue()) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (a.p.getCustomChordText (i), b.p.getCustomChordText (i)) << i;

    // The loaded text plays.
    b.block (32);
    // Note 63 uses text 3, as 63 % 12 = 3. The pieces add -5, 3 and 0, giving 58, 66 and 63 in the
    // order of the text, not sorted by pitch.
    EXPECT_EQ (b.chordOf (63), (std::vector<int> { 58, 66, 63 })); // a piece without digits reads as 0

    // A state holding only the first text empties the others.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (int i = 1; i < 12; ++i)
        xml->removeAttribute ("pnCustom" + juce::String (i));
    xml->setAttribute ("pnCustom0", "7");
    juce::MemoryBlock partial;
    juce::AudioProcessor::copyXmlToBinary (*xml, partial);
    // Loaded into b, which still holds texts 3 and 11 from the first load; a new instance would
    // have them empty anyway and prove nothing.
    b.p.setStateInformation (partial.getData(), (int) partial.getSize());
    EXPECT_EQ (b.p.getCustomChordText (0), "7");
    EXPECT_EQ (b.p.getCustomChordText (3), "");
    EXPECT_EQ (b.p.getCustomChordText (11), "");
}

// A parameter that a state leaves out, or names without a value, takes its
// default, whatever the instance held before; the next save says so.
TEST (ChordwickState, AParameterTheStateLeavesOutTakesItsDefault)
{
    Rig a;
    setUp (a);
    const auto saved = stateOf (a.p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // Two kinds of gap are made: addlength keeps its element but loses the value, while count
    // loses the whole element.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "addlength")
            param->removeAttribute ("value");
    if (auto* count = xml->getChildByAttribute ("id", "count"))
        xml->removeChildElement (count, true);
    juce::MemoryBlock partial;
    juce::AudioProcessor::copyXmlToBinary (*xml, partial);

    Rig b;
    // Neither value is the default, so the defaults checked below can only come from the load.
    b.set ("count", 6.0f);
    b.set ("addlength", 3.0f);
    b.p.setStateInformation (partial.getData(), (int) partial.getSize());
    auto plain = [&] (const char* id) {
        auto* parameter = b.p.getValueTreeState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };
    // setUp never touches count, so 3 here is its default and not a value read from the state; b
    // held 6 until the load.
    EXPECT_FLOAT_EQ (plain ("count"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("addlength"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("semi4"), -9.0f); // the rest of the state loads
    EXPECT_FLOAT_EQ (plain ("clustdecay"), 777.0f);

    const auto again = stateOf (b.p);
    auto written = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (written, nullptr);
    auto* count = written->getChildByAttribute ("id", "count");
    ASSERT_NE (count, nullptr);
    // The default must be written out in the next save, not left as a gap again.
    ASSERT_TRUE (count->hasAttribute ("value"));
    EXPECT_DOUBLE_EQ (count->getDoubleAttribute ("value"), 3.0);
}

// A custom chord of more offsets than a chord holds keeps its text whole and
// plays its first 64; restoring it says so in the load report. Sixty-four,
// with empty pieces after them, is no cut.
TEST (ChordwickState, ACustomChordPastWhatAChordHoldsIsNamedWhenRestored)
{
    // Builds a list such as "0,1,2,3,4,0,1," with a comma after each number, so even with no tail
    // it ends in an empty piece, which must not count as an offset.
    const auto offsets = [] (int count, const char* tail) {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << (i % 5) << ",";
        return text + tail;
    };
    const struct
    {
        juce::String text;
        // 64 is the last count that fits and 65 the first that is cut, so the pair fixes the limit
        // exactly.
        bool cut;
    } cases[] = { { offsets (70, ""), true }, { offsets (64, " , ,"), false }, { offsets (65, ""), true } };
    for (const auto& c : cases)
    {
        Rig a;
        a.p.setCustomChordText (4, c.text);
        const auto saved = stateOf (a.p);
        Rig b;
        // Must be in place before the load, since it gathers the notes that the load reports.
        StateNoteScope notes;
        b.p.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (b.p.getCustomChordText (4), c.text);
        // Text 4 is reported as E, counting semitones up from C at 0.
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   c.cut ? "has a custom chord of more than 64 notes for E; only its first 64 are played." : "")
            << c.text;
    }
}

TEST (ChordwickState, HostileStatesChangeNothing)
{
    Rig rig;
    setUp (rig);
    const auto before = stateOf (rig.p);

    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<PARAM>";
    juce::MemoryBlock random (4000);
    // A fixed seed gives the same 4000 bytes in every run, so a failure can be repeated.
    juce::Random r (7);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) r.nextInt (256);

    // The preset and DOCTYPE entries carry mode 0 where setUp chose 2, so accepting either would
    // show up in the saved bytes.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> hostile {
        { "empty", {} },
        { "random bytes", random },
        { "a preset document", binaryOf ("<ChordwickPreset><PARAM id=\"mode\" value=\"0\"/></ChordwickPreset>") },
        { "a DOCTYPE", binaryOf ("<!DOCTYPE Chordwick [<!ENTITY x \"y\">]><Chordwick pnCustom0=\"&x;\">"
                                 "<PARAM id=\"mode\" value=\"0\"/></Chordwick>") },
        { "300-deep nesting", binaryOf ("<Chordwick>" + deep) },
        { "a header that claims more bytes",
          [] {
              juce::MemoryBlock b;
              juce::MemoryOutputStream out (b, false);
              out.writeInt (0x21324356);
              // Claims 1073741824 bytes while only 12 follow.
              out.writeInt (1 << 30);
              out.write ("<Chordwick/>", 12);
              return b;
          }() },
    };
    for (auto& [what, block] : hostile)
    {
        // Restores the good state before each case, so one block that does get through cannot make
        // the later cases fail as well.
        rig.p.setStateInformation (before.getData(), (int) before.getSize());
        rig.p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (rig.p), before) << what;
    }

    // A PARAM that is not a number takes its parameter's default; the rest of
    // the state loads.
    auto xml = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        // setUp left clustdecay at 777, so the 2000 expected below shows that the default was
        // taken and the old value was not kept.
        if (param->getStringAttribute ("id") == "clustdecay")
            param->setAttribute ("value", "nan");
        // Too large for a double, so it would read as infinity; the default 0 is expected instead.
        if (param->getStringAttribute ("id") == "humanizetime")
            param->setAttribute ("value", "1e999");
        // The control case: a valid number in the same state must still load, replacing the -9
        // from setUp.
        if (param->getStringAttribute ("id") == "semi4")
            param->setAttribute ("value", "-3");
        if (param->getStringAttribute ("id") == "notecolor1")
            param->setAttribute ("value", "1.6:46255e7"); // a number with junk after it
        if (param->getStringAttribute ("id") == "count")
            param->setAttribute ("value", "2.6"); // between the steps
    }
    juce::MemoryBlock odd;
    juce::AudioProcessor::copyXmlToBinary (*xml, odd);
    rig.p.setStateInformation (odd.getData(), (int) odd.getSize());
    auto plain = [&] (const char* id) {
        auto* parameter = rig.p.getValueTreeState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };
    EXPECT_FLOAT_EQ (plain ("clustdecay"), 2000.0f);
    EXPECT_FLOAT_EQ (plain ("humanizetime"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("semi4"), -3.0f);
    for (auto* parameter : rig.p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // What it saves then reads back to itself in an instance that held
    // other values before, also when the odd state came over values it
    // already held.
    rig.p.setStateInformation (odd.getData(), (int) odd.getSize());
    const auto saved = stateOf (rig.p);
    Rig other;
    // Pushes both parameters to the far end of their range, so they cannot already agree with the
    // saved state by chance.
    for (const auto* id : { "notecolor1", "count" })
        if (auto* parameter = other.p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    other.p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (other.p), saved);
}

// Repeats the damaged-state check one level up, through the text a card stores in a patch, where
// size and plugin state share one string.
TEST (ChordwickState, TheCardKeepsItsSoundThroughADamagedState)
{
    auto module = createModule (getModuleRegistry(), "plugin.chordwick");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    auto& processor = dynamic_cast<ChordwickProcessor&> (*card->getHostedProcessor());
    auto* count = processor.getValueTreeState().getParameter ("count");
    count->setValueNotifyingHost (count->convertTo0to1 (5.0f));
    processor.setCustomChordText (2, "1,2,3");
    const auto saved = card->saveExtraState();

    auto other = createModule (getModuleRegistry(), "plugin.chordwick");
    other->restoreExtraState (saved);
    EXPECT_EQ (other->saveExtraState(), saved);
    // The reference is used again after the later restores, so restoreExtraState has to keep the
    // same processor object. A cast to the wrong type throws, which fails the test.
    auto& restored = dynamic_cast<ChordwickProcessor&> (
        *dynamic_cast<brimvale::plugins::HostedPluginModule&> (*other).getHostedProcessor());
    const auto sound = stateOf (restored);
    EXPECT_EQ (sound, stateOf (processor));

    juce::MemoryOutputStream junk;
    juce::Base64::convertToBase64 (junk, "not a state at all", 18);
    // Three kinds of damage: valid Base64 around bytes that are no state, characters outside the
    // Base64 alphabet, and no text at all.
    for (auto text :
         { juce::String ("w=560;h=592;") + junk.toString(), juce::String ("w=560;h=592;%%%"), juce::String() })
    {
        other->restoreExtraState (text);
        EXPECT_EQ (stateOf (restored), sound) << text;
    }
}
