// Chordwick's preset documents (".cwstate"): what they keep, how they are
// read back, and what a hostile or broken file is allowed to change.
#include "ChordwickTestRig.h"
#include "TestSupport.h"

#include "hosted/chordwick/ChordwickFiles.h"

using ChordwickTest::Rig;

namespace
{
// The host-facing value is normalized to 0..1, so it is converted back to the plain number the
// cases are written in. The id must name an existing parameter, as the pointer is used unchecked.
float valueOf (brvl_chordwick::ChordwickProcessor& p, const juce::String& id)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Every parameter's plain value, by id.
std::map<juce::String, float> valuesOf (brvl_chordwick::ChordwickProcessor& p)
{
    // The map holds copies, so one taken before a load can be compared with one taken after it.
    // Parameters that carry no id fail the cast and are left out.
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[withId->getParameterID()] = withId->convertFrom0to1 (withId->getValue());
    return values;
}

// Loads `text` as a preset file into a fresh processor.
struct Loaded
{
    // The struct is handed out by pointer, so the rig stays at one address and never has to be
    // copied or moved.
    Rig rig;
    bool ok = false;
};
std::unique_ptr<Loaded> loadText (const juce::String& text)
{
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("p.cwstate");
    file.replaceWithText (text);
    // The outcome is stored rather than asserted here, because callers expect refusals as well as
    // successes.
    auto loaded = std::make_unique<Loaded>();
    loaded->ok = loaded->rig.p.loadPresetFile (file);
    return loaded;
}

// This is put before the test bodies that are meant to be XML; the "not XML" and empty-file cases
// go without it.
const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
} // namespace

TEST (ChordwickPreset, ARoundTripRestoresItsSettingsAndLeavesTheOthers)
{
    brimvale::test::TemporaryFolder temp;
    Rig rig;
    // Every setting the document holds moves away from its default.
    const std::vector<std::pair<const char*, float>> saved {
        { "humanizetime", 12 }, { "humanizevel", 9 }, { "globaltranspose", -4 }, { "enabled3", 1 }, { "semi3", -7 },
        { "oct6", 2 }, { "root", 5 }, { "scale", 11 }, { "count", 6 }, { "harmonicmode", 4 }, { "discard", 2 },
        { "discardInput", 1 }, { "randomskip", 1 }, { "lockbass", 1 }, { "scaletransposeroot", 1 }, { "invmode", 5 },
        { "invpicker", 6 }, { "animmode", 3 }, { "animsync", 0 }, { "animrate", 7 }, { "animratefree", 333 },
        { "wanderprob", 8 }, { "wandermax", 5 }, { "clouddensity", 6 }, { "cloudspread", 11 }, { "cloudvelmin", 3 },
        { "cloudvelmax", 8 }, { "clouddecay", 777 }, { "manimmode", 2 }, { "mcloudoctave", 3 }, { "mclouddecay", 55 },
        { "pnanimmode", 3 }, { "pncloudoctave", 0 }, { "pnanimratefree", 1234 }, { "notecolor3", 16725815 },
        { "pnchord7", 14 }, { "pnchord11", 9 },
    };
    // These are set on the receiving processor only. Since the document does not carry them, the
    // load must neither change them nor reset them to defaults.
    const std::vector<std::pair<const char*, float>> unsaved {
        { "mode", 2 }, { "scaletranspose", 5 }, { "addlength", 2.5f }, { "harmonicmode2", 3 }, { "animuptovar", 1 },
        { "pnanimuptovar", 1 }, { "cloudmuteinput", 1 }, { "clustdecay", 900 }, { "pnclustlownotes", 9 },
    };
    for (auto [id, value] : saved)
        rig.set (id, value);
    // The quotes, ampersand and angle brackets must be escaped in XML, and the blanks at both ends
    // must survive, so this one string covers escaping and trimming together.
    rig.p.setCustomChordText (7, "  4, \"7\" & <11>  ");
    // The expected values are read back from the parameters, not taken from the table: a value
    // passes through the 0..1 range when set, and the comparison below is exact.
    const auto expected = valuesOf (rig.p);

    const auto file = temp.folder.getChildFile ("mine.cwstate");
    ASSERT_EQ (brvl_chordwick::savePresetFile (rig.p, file), juce::String());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("<ChordwickPreset>")) << text;
    // The next two checks pin the written number formats: the free rate 333 keeps one decimal,
    // while note colour 3 is a plain whole number.
    EXPECT_TRUE (text.contains ("rateFree=\"333.0\"")) << text;
    EXPECT_TRUE (text.contains ("pc3=\"16725815\"")) << text;

    // A second processor receives the file, so a saved setting that matches can only have come
    // from the document.
    Rig other;
    for (auto [id, value] : unsaved)
        other.set (id, value);
    // This must be taken after the unsaved settings are made and before the load, or the second
    // loop would compare against the wrong state.
    const auto before = valuesOf (other.p);
    ASSERT_TRUE (other.p.loadPresetFile (file));
    const auto after = valuesOf (other.p);
    for (auto [id, value] : saved)
        EXPECT_EQ (after.at (id), expected.at (id)) << id;
    for (auto [id, value] : unsaved)
        EXPECT_EQ (after.at (id), before.at (id)) << id << " is not in the document";
    EXPECT_EQ (other.p.getCustomChordText (7), "  4, \"7\" & <11>  ");
    // Slot 2 was never given a text, so it must come back empty rather than pick up the text of
    // slot 7.
    EXPECT_EQ (other.p.getCustomChordText (2), juce::String());
}

TEST (ChordwickPreset, SavingGivesTheExtensionAsksBeforeReplacingAndReportsFailure)
{
    brimvale::test::TemporaryFolder temp;
    Rig rig;
    struct Case
    {
        const char* chosen;
        bool existing, replace;
        const char* written;
        int questions;
    };
    // The first three names all lead to bass.cwstate: another extension is replaced, a missing one
    // is added and capitals are normalized. The last two have an existing target, once with the
    // replacement declined and once accepted.
    for (auto c : { Case { "bass.txt", false, false, "bass.cwstate", 0 }, Case { "bass", false, false, "bass.cwstate", 0 },
                    Case { "bass.CWSTATE", false, false, "bass.cwstate", 0 }, Case { "lead.txt", true, false, nullptr, 1 },
                    Case { "keys.txt", true, true, "keys.cwstate", 1 } })
    {
        const auto chosen = temp.folder.getChildFile (c.chosen);
        const auto target = chosen.withFileExtension ("cwstate");
        // The cases share one folder. Without this, "bass" would find the file written for
        // "bass.txt" and ask a question where none is expected.
        target.deleteFile();
        if (c.existing)
            target.replaceWithText ("old");
        int questions = 0;
        // An empty result means success, so the starting text has to be something else to show
        // that the callback never ran.
        juce::String result = "not called";
        brvl_chordwick::completePresetSave (
            rig.p, chosen, [&] (const juce::String& r) { result = r; },
            [&] (const juce::File&, std::function<void (bool)> answer) {
                // The answer is given at once, inside the question, so the outcome can be checked
                // as soon as the call returns.
                ++questions;
                answer (c.replace);
            });
        EXPECT_EQ (questions, c.questions) << c.chosen;
        EXPECT_FALSE (chosen.withFileExtension ("txt").existsAsFile()) << c.chosen;
        if (c.written != nullptr && chosen.getFileName() != c.written)
            EXPECT_FALSE (chosen.existsAsFile()) << c.chosen << " is written under its corrected name only";
        if (c.written != nullptr)
        {
            EXPECT_EQ (result, juce::String()) << c.chosen;
            EXPECT_TRUE (temp.folder.getChildFile (c.written).loadFileAsString().contains ("ChordwickPreset"));
        }
        else
        {
            // Declining is not reported as an error: the callback stays silent and the old content
            // remains.
            EXPECT_EQ (result, "not called") << c.chosen;
            EXPECT_EQ (target.loadFileAsString(), "old");
        }
    }

    // The parent folders do not exist, so the write fails and the message comes back in place of
    // the empty string.
    EXPECT_EQ (brvl_chordwick::savePresetFile (rig.p, temp.folder.getChildFile ("no/such/folder/x.cwstate")),
               "The preset could not be saved.");
}

TEST (ChordwickPreset, ValuesAreReadLenientlyAndClamped)
{
    struct Case
    {
        const char* what;
        juce::String body;
        std::vector<std::pair<const char*, float>> expected;
    };
    // Whole numbers clamp and drop their fraction: 40 becomes 12, -3.9 becomes -3, and 25 digits
    // end at 12 instead of wrapping. Decimals round, so "350.6ms" gives 351. For PC, an index of
    // 12 clamped to the range would show up in pnchord11, and -1 or a missing index in pnchord0;
    // both staying 0 proves such entries are dropped.
    const std::vector<Case> cases {
        { "semi 40 and -3.9", "<Manual><Row enabled=\"1\" semi=\"40\"/><Row semi=\"-3.9\" oct=\"x\"/></Manual>",
          { { "enabled0", 1 }, { "semi0", 12 }, { "semi1", -3 }, { "oct1", 0 } } },
        { "a 25-digit integer", "<Manual><Row semi=\"9999999999999999999999999\"/></Manual>", { { "semi0", 12 } } },
        { "rows under the root, an eighth ignored",
          "<Row semi=\"1\"/><Row semi=\"2\"/><Row semi=\"3\"/><Row semi=\"4\"/><Row semi=\"5\"/><Row semi=\"6\"/>"
          "<Row semi=\"7\"/><Row semi=\"8\"/>",
          { { "semi0", 1 }, { "semi6", 7 } } },
        { "an empty AnimationScale gives the defaults", "<AnimationScale/>",
          { { "animmode", 0 }, { "animsync", 1 }, { "animrate", 3 }, { "animratefree", 200 }, { "wanderprob", 4 },
            { "wandermax", 2 }, { "clouddensity", 1 }, { "cloudspread", 3 }, { "cloudvelmin", 1 },
            { "cloudvelmax", 4 }, { "clouddecay", 200 } } },
        { "rateFree nan and cloudDecay 1e999 keep their defaults",
          "<AnimationScale rateFree=\"nan\" cloudDecay=\"1e999\"/>", { { "animratefree", 200 }, { "clouddecay", 200 } } },
        { "decimals read as far as they are numbers", "<AnimationManual rateFree=\"x\" cloudDecay=\"350.6ms\"/>",
          { { "manimratefree", 10 }, { "mclouddecay", 351 } } },
        { "a legacy Animation block", "<Animation mode=\"4\" rate=\"1\"/>", { { "animmode", 4 }, { "animrate", 1 } } },
        { "Animation beside an empty AnimationManual is ignored",
          "<Animation mode=\"4\"/><AnimationManual/>", { { "animmode", 2 }, { "manimmode", 0 } } },
        { "a Scale without count", "<Scale root=\"2\"/>", { { "count", 3 }, { "harmonicmode", 1 }, { "root", 2 } } },
        { "PC index 12, -1, none; the later 4 wins",
          "<PerNote><PC index=\"12\" chordType=\"5\"/><PC index=\"-1\" chordType=\"5\"/><PC chordType=\"5\"/>"
          "<PC index=\"4\" chordType=\"2\"/><PC index=\"4\" chordType=\"3\"/></PerNote>",
          { { "pnchord4", 3 }, { "pnchord0", 0 }, { "pnchord11", 0 } } },
        { "one note colour", "<NoteColors pc3=\"255\"/>", { { "notecolor3", 255 }, { "notecolor4", 0x1ED250 } } },
    };
    for (auto& c : cases)
    {
        brimvale::test::TemporaryFolder temp;
        const auto file = temp.folder.getChildFile ("p.cwstate");
        file.replaceWithText (head + "<ChordwickPreset>" + c.body + "</ChordwickPreset>");
        Rig rig;
        // These three start away from their defaults, so a reset can be told from a setting left
        // alone. An empty AnimationScale must bring animmode from 2 to 0, whereas the ignored
        // Animation block must leave it at 2; a Scale without count must bring count from 5 to 3.
        rig.set ("animmode", 2);
        rig.set ("count", 5);
        rig.set ("harmonicmode", 3);
        ASSERT_TRUE (rig.p.loadPresetFile (file)) << c.what;
        for (auto [id, value] : c.expected)
            EXPECT_EQ (valueOf (rig.p, id), value) << c.what << ": " << id;
    }

    // Another root name with valid sections reads the same.
    const auto other = loadText (head + "<Whatever><Global transpose=\"5\"/></Whatever>");
    EXPECT_TRUE (other->ok);
    // The sections decide what is read, so the value 5 arrives although the root is not called
    // ChordwickPreset.
    EXPECT_EQ (valueOf (other->rig.p, "globaltranspose"), 5.0f);
}

TEST (ChordwickPreset, HostileFilesAreRefusedAndChangeNothing)
{
    brimvale::test::TemporaryFolder temp;
    // If the entity were expanded, this file's content would turn up as the custom chord text of
    // note 0, which the loop below requires to be empty.
    const auto secret = temp.folder.getChildFile ("secret.txt");
    secret.replaceWithText ("hunter2");
    juce::String deep;
    // The tags are closed again in equal number, so the document is well formed and only its depth
    // can be the reason for refusal.
    for (int i = 0; i < 300; ++i)
        deep << "<a>";
    for (int i = 0; i < 300; ++i)
        deep << "</a>";
    // The comment holds 2 << 20, or 2097152, characters around an otherwise valid preset, leaving
    // size as the only ground for refusing it.
    const juce::String huge = head + "<ChordwickPreset><Global transpose=\"5\"/><!--"
                              + juce::String::repeatedString ("x", 2 << 20) + "--></ChordwickPreset>";

    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Apart from the empty file, each text asks for a transposition of 5. A value still at 0
    // therefore shows that nothing was applied before the refusal, even in the cut document, where
    // the setting comes ahead of the break.
    const std::vector<Case> cases {
        { "a SYSTEM entity",
          head + "<!DOCTYPE p [<!ENTITY s SYSTEM \"" + secret.getFullPathName()
              + "\">]><ChordwickPreset><Global transpose=\"5\"/><PerNote><PC index=\"0\" custom=\"&s;\"/></PerNote>"
                "</ChordwickPreset>" },
        { "a DOCTYPE", head + "<!DOCTYPE ChordwickPreset><ChordwickPreset><Global transpose=\"5\"/></ChordwickPreset>" },
        { "300-deep nesting", head + "<ChordwickPreset><Global transpose=\"5\"/>" + deep + "</ChordwickPreset>" },
        { "a 2 MB file", huge },
        { "not XML", "transpose=5" },
        { "an empty file", "" },
        { "a cut document", head + "<ChordwickPreset><Global transpose=\"5\"" },
    };
    for (auto& c : cases)
    {
        // Each case gets a new processor, so a change let through by one text cannot hide or cause
        // a failure in the next.
        const auto loaded = loadText (c.text);
        EXPECT_FALSE (loaded->ok) << c.what;
        EXPECT_EQ (valueOf (loaded->rig.p, "globaltranspose"), 0.0f) << c.what;
        EXPECT_EQ (loaded->rig.p.getCustomChordText (0), juce::String()) << c.what;
    }

    Rig rig;
    // A path that is no readable file, be it a folder or a missing name, has to return false as
    // well.
    EXPECT_FALSE (rig.p.loadPresetFile (temp.folder)) << "a folder";
    EXPECT_FALSE (rig.p.loadPresetFile (temp.folder.getChildFile ("absent.cwstate")));

    // The processor's own state is no preset, and a preset is no state.
    juce::MemoryBlock state;
    // A value other than 0 is needed here: if the state were read as a preset, the 7 would appear
    // in the reader.
    rig.set ("globaltranspose", 7);
    rig.p.getStateInformation (state);
    const auto asPreset = temp.folder.getChildFile ("state.cwstate");
    asPreset.replaceWithData (state.getData(), state.getSize());
    Rig reader;
    // The return value is not checked; what counts is that the reader's transposition stays at 0.
    reader.p.loadPresetFile (asPreset);
    EXPECT_EQ (valueOf (reader.p, "globaltranspose"), 0.0f);
}
