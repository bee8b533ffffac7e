// The Pinecrest editor's commands over a recording view: own presets, the
// transfer, the factory programs, the matrix texts and clears, the theme,
// Ridgeline import and export, the wavetable load, the blend of two files and
// the RANDOM kinds.
// Completions are called with the chosen file, as the dialogs would.

#include "PinecrestRidgelineFixture.h"
#include "PinecrestTestRig.h"
#include "TestSupport.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/interface/PinecrestCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Takes the editor's place for the commands: it owns a processor for them to change, and notes
// messages, refreshes and theme calls instead of drawing. The two message lists are separate so
// that a test can tell which display a text went to. Most expectations count lines from the start,
// so a test that needs clean lists makes a new view.
struct RecordingView : EditorView
{
    PinecrestAudioProcessor processor;
    juce::StringArray status, originalStatus;
    bool panel = true;
    // Program ids start at 1 and 0 means that no program is chosen, so id 1 is the first entry of
    // the factory list, at index 0.
    int selection = 0;
    int refreshes = 0, themeApplied = 0;

    PinecrestAudioProcessor& getProcessor() override { return processor; }
    void showStatus (const juce::String& t) override { status.add (t); }
    bool hasOriginalPanel() const override { return panel; }
    void showOriginalStatus (const juce::String& t) override { originalStatus.add (t); }
    int getFactorySelection() const override { return selection; }
    // The new id is stored before the load because loadFactoryPreset is handed nothing but the
    // view and so has to find the chosen program there. With `notify` false only the number
    // changes and the sound stays.
    void setFactorySelection (int id, bool notify) override
    {
        selection = id;
        if (notify)
            loadFactoryPreset (*this);
    }
    void refreshControls() override { ++refreshes; }
    void applyThemeColours() override { ++themeApplied; }
    juce::Array<juce::File> asked;
    bool answerOk = false;
    // Answers on the spot instead of waiting for a dialog, so a test can look at the file as soon
    // as the command returns. `answerOk` starts as false, which plays the part of Cancel. The
    // returned function holds `this`, so it must not outlive the view.
    brimvale::plugins::OverwriteQuestion overwriteQuestion() override
    {
        return [this] (const juce::File& file, std::function<void (bool)> answer) {
            asked.add (file);
            answer (answerOk);
        };
    }
};

struct TempFolder : brimvale::test::TemporaryFolder
{
    // Only builds a path and creates nothing, so it also serves for files that must be missing and
    // for folders that do not exist.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

// Encodes the patch with writeOriginalFxp, the counterpart of the readOriginalFxp that the tests
// use for reading back, and returns the same file so that a test can write and name it in one
// statement.
juce::File writeFxp (const juce::File& f, const OriginalPatch& patch, const std::string& name)
{
    const auto bytes = writeOriginalFxp (patch, name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}
} // namespace

// The file dialogs' titles, patterns, start places and modes, as the editor
// opens them.
TEST (PinecrestCommands, FileDialogsShowTheirTitlesPatternsAndStartPlaces)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessor::setPatchName (p.state, "Warm Keys");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto presets = documents.getChildFile ("Pinecrest");
    // This file is never created. Only its parent counts, since the second blend dialog is
    // expected to open in the folder the first file was chosen from.
    const auto first = presets.getChildFile ("Blends").getChildFile ("one.pcpreset");

    struct Case
    {
        DialogSetup got;
        const char* title;
        juce::File start;
        const char* patterns;
        bool saving;
    };
    // The setups are made while this table is filled, which is why the patch name is set
    // beforehand: "Warm Keys" becomes the suggested "Warm Keys.fxp" or "Warm Keys.fxb". An empty
    // start means that no place is proposed. Slots count by oscillator and then by wave, so 0 is
    // OSC 1 A and 3 is OSC 2 B.
    const Case cases[] = {
        { dialogSetup (Dialog::savePreset, p), "Save preset", presets, "*.pcpreset", true },
        { dialogSetup (Dialog::loadPreset, p), "Load preset", presets, "*.pcpreset", false },
        { dialogSetup (Dialog::loadWavetable, p, 0),
          "Load wavetable for OSC 1 A",
          {},
          "*.wav;*.aif;*.aiff;*.flac",
          false },
        { dialogSetup (Dialog::loadWavetable, p, 3),
          "Load wavetable for OSC 2 B",
          {},
          "*.wav;*.aif;*.aiff;*.flac",
          false },
        { dialogSetup (Dialog::importRidgeline, p), "Import Ridgeline preset", {}, "*.fxp;*.fxb", false },
        { dialogSetup (Dialog::exportProgram, p), "Export for Ridgeline", documents.getChildFile ("Warm Keys.fxp"),
          "*.fxp", true },
        { dialogSetup (Dialog::exportBank, p), "Export for Ridgeline", documents.getChildFile ("Warm Keys.fxb"),
          "*.fxb", true },
        { dialogSetup (Dialog::firstBlendPreset, p), "Blend: choose the FIRST preset (.pcpreset / .fxp)", presets,
          "*.pcpreset;*.fxp", false },
        { dialogSetup (Dialog::secondBlendPreset, p, 0, first), "Blend: choose the SECOND preset (.pcpreset / .fxp)",
          presets.getChildFile ("Blends"), "*.pcpreset;*.fxp", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        EXPECT_EQ (c.got.title, c.title);
        EXPECT_EQ (c.got.start, c.start);
        EXPECT_EQ (c.got.patterns, c.patterns);
        EXPECT_EQ (c.got.saving, c.saving);
    }
}

TEST (PinecrestCommands, OwnPresetsSaveUnderTheirExtensionAndLoadReportsTheFile)
{
    TempFolder tmp;
    RecordingView view;
    set (view.processor, ids::f_cut, 1234);
    // The typed .txt ending is replaced by .pcpreset and the patch takes the bare file name. A
    // save that works writes no status line, unlike a load.
    writePinecrestPresetFile (view, tmp.file ("My Sound.txt"));
    const auto saved = tmp.file ("My Sound.pcpreset");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), "My Sound");
    EXPECT_TRUE (view.status.isEmpty());

    // Loading into a second view makes sure that the cutoff and the name come from the file and
    // not from the processor that saved it.
    RecordingView other;
    readPinecrestPresetFile (other, saved);
    EXPECT_NEAR (plain (other.processor, ids::f_cut), 1234.0f, 0.5f);
    EXPECT_EQ (other.status.joinIntoString ("|"), "LOADED MY SOUND");
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (other.processor.state), "My Sound");

    // Not a state: the sound stays and the failure is said.
    const auto junk = tmp.file ("junk.pcpreset");
    junk.replaceWithText ("garbage");
    readPinecrestPresetFile (other, junk);
    EXPECT_EQ (other.status[1], "PRESET ERROR");
    EXPECT_NEAR (plain (other.processor, ids::f_cut), 1234.0f, 0.5f);
    // Whatever its name, a file holding a state loads as one.
    const auto renamed = tmp.file ("renamed.bin");
    saved.copyFileTo (renamed);
    // The cutoff is moved away first. It already stood at 1234, so without this step a load that
    // did nothing would pass.
    set (other.processor, ids::f_cut, 300);
    readPinecrestPresetFile (other, renamed);
    EXPECT_NEAR (plain (other.processor, ids::f_cut), 1234.0f, 0.5f);
    EXPECT_EQ (other.status[2], "LOADED RENAMED");
    // Dropping the third line leaves two, so the size check below shows that neither the folder
    // nor the missing file added a message.
    other.status.remove (2);
    readPinecrestPresetFile (other, tmp.folder); // a folder: nothing
    readPinecrestPresetFile (other, tmp.file ("missing.pcpreset"));
    EXPECT_EQ (other.status.size(), 2);

    // "x.txt" was asked about; the existing "x.pcpreset" it becomes is asked about again.
    const auto existing = tmp.file ("Other.pcpreset");
    existing.replaceWithText ("keep me");
    // The name typed was "Other.txt" but the file to be written is "Other.pcpreset", which exists,
    // so the view is asked about that one. The recorded answer is still false here, and the old
    // text has to survive.
    writePinecrestPresetFile (view, tmp.file ("Other.txt"));
    EXPECT_EQ (existing.loadFileAsString(), "keep me") << "Cancel keeps the file";
    ASSERT_EQ (view.asked.size(), 1);
    EXPECT_EQ (view.asked[0], existing);
    view.answerOk = true;
    writePinecrestPresetFile (view, tmp.file ("Other.txt"));
    EXPECT_NE (existing.loadFileAsString(), "keep me");
    // Here the chosen file already has the right extension, so no other file is about to be
    // replaced and the count of questions stays at 2.
    writePinecrestPresetFile (view, existing); // the name asked about already: no second question
    EXPECT_EQ (view.asked.size(), 2);

    // A write that cannot happen is not silent.
    writePinecrestPresetFile (view, tmp.file ("no/such/folder/x.pcpreset"));
    EXPECT_EQ (view.status.joinIntoString ("|"), "SAVE FAILED");

    // Nor one that stops part-way (a full disk): the old file stays whole.
    existing.replaceWithText ("keep me");
    {
        // The limit stands only inside this block, so that the checks after it run without it. A
        // preset does not fit in 16 bytes, which makes the write stop after it has begun.
        const brimvale::test::FileSizeLimit limit (16);
        writePinecrestPresetFile (view, existing);
    }
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (view.status.joinIntoString ("|"), "SAVE FAILED|SAVE FAILED");
}

// A loaded state still named "init" takes the file's name; one with a name of
// its own keeps it. Either way the status line names the file.
TEST (PinecrestCommands, LoadNamesAnInitPatchAfterItsFileAndKeepsAnyOtherName)
{
    TempFolder tmp;
    struct Case
    {
        const char* storedName;
        const char* fileName;
        const char* nameAfter;
        const char* status;
    };
    const Case cases[] = {
        { "init", "Warm Pad.pcpreset", "Warm Pad", "LOADED WARM PAD" },
        { "Glass Lead", "old take.pcpreset", "Glass Lead", "LOADED OLD TAKE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        PinecrestAudioProcessor maker;
        // The state is written out directly and not through writePinecrestPresetFile, because that
        // command names the patch after its file and the stored name under test would be lost.
        PinecrestAudioProcessor::setPatchName (maker.state, c.storedName);
        juce::MemoryBlock bytes;
        stateToBinary (maker.state, bytes);
        const auto file = tmp.file (c.fileName);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        RecordingView view;
        // A third name, found in neither the file nor its path, shows whether the load set the
        // name at all.
        PinecrestAudioProcessor::setPatchName (view.processor.state, "Before");
        readPinecrestPresetFile (view, file);
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), c.nameAfter);
        EXPECT_EQ (view.status.joinIntoString ("|"), c.status);
        EXPECT_EQ (view.refreshes, 1);
    }
}

// A new processor starts on the modelled engine, so the first transfer goes to the native one and
// the second comes back. Each message appears on the display of the engine that plays afterwards,
// which is why the two texts end up in different lists. Every transfer refreshes the controls
// once.
TEST (PinecrestCommands, TransferSwitchesEngineClearsTheProgramAndReportsWhereItLands)
{
    RecordingView view;
    // Starts from some chosen program so that the clearing to 0 can be seen.
    view.selection = 7;
    ASSERT_TRUE (view.processor.isOriginalSelected());
    transferEngine (view);
    EXPECT_FALSE (view.processor.isOriginalSelected());
    EXPECT_EQ (view.selection, 0);
    EXPECT_EQ (view.status.joinIntoString ("|"), "TRANSFERRED TO NATIVE");
    transferEngine (view);
    EXPECT_TRUE (view.processor.isOriginalSelected());
    EXPECT_EQ (view.originalStatus.joinIntoString ("|"), "TRANSFERRED TO ORIGINAL");
    EXPECT_EQ (view.refreshes, 2);
}

TEST (PinecrestCommands, FactoryProgramsStepAndWrap)
{
    RecordingView view;
    struct Case
    {
        int from;
        bool next;
        int to;
    };
    // The ids run from 1 to 56. Both ends wrap, and from 0, where nothing is chosen, next goes to
    // 1 and previous to 56. The last case is a plain step in the middle.
    for (const auto& c : { Case { 1, false, 56 }, Case { 56, true, 1 }, Case { 0, false, 56 }, Case { 0, true, 1 },
                           Case { 10, true, 11 } })
    {
        view.selection = c.from;
        c.next ? selectNextFactoryPreset (view) : selectPreviousFactoryPreset (view);
        EXPECT_EQ (view.selection, c.to);
        // The id is one more than the list index: id 56 is entry 55. The state property
        // origPresetIndex holds the index, not the id.
        const auto& program = getFactoryPrograms()[(size_t) c.to - 1];
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), program.name);
        EXPECT_EQ ((int) view.processor.state.state.getProperty ("origPresetIndex"), c.to - 1);
        // One view serves all cases and its list keeps growing, so only the newest message is
        // compared.
        EXPECT_EQ (view.originalStatus[view.originalStatus.size() - 1],
                   juce::String (program.category).toUpperCase() + ": " + juce::String (program.name).toUpperCase());
    }
    const auto engineBefore = plain (view.processor, ids::engine);
    // The engine is set to native by hand before the program is loaded. A program fills the
    // modelled engine, so a load that also switched engines would turn this 0 into 1.
    set (view.processor, ids::engine, 0);
    view.selection = 3;
    loadFactoryPreset (view);
    EXPECT_EQ (plain (view.processor, ids::engine), 0.0f) << "loading a program leaves the engine";
    (void) engineBefore;
}

TEST (PinecrestCommands, MatrixTextsClearsAndChoices)
{
    // With 2 and 10 as second argument the amount is shown in semitones, at about 0.4818 for each
    // unit: 50 gives 24.09 and -100 gives -48.18. With 1 and 3 it stays a bare number. The sign is
    // always written out, even for zero.
    EXPECT_EQ (originalMatrixAmountText (50.0f, 2), "+24.09st");
    EXPECT_EQ (originalMatrixAmountText (-100.0f, 10), "-48.18st");
    EXPECT_EQ (originalMatrixAmountText (-25.0f, 1), "-25.00");
    EXPECT_EQ (originalMatrixAmountText (0.0f, 3), "+0.00");
    // The engine parameter arrives as a float and goes to the nearer index: 0.4 falls to 0 and 0.6
    // rises to 1.
    EXPECT_EQ (engineIndexFromValue (0.4f), 0);
    EXPECT_EQ (engineIndexFromValue (0.6f), 1);

    PinecrestAudioProcessor p;
    set (p, originalMatrixSrcId (2), 3);
    set (p, originalMatrixAmtId (2), 40);
    set (p, originalMatrixDstId (2), 7);
    // The last argument is the menu's result, where 0 means closed without a choice and 1 is the
    // clear entry. Clearing has to reset source, amount and destination together.
    clearMatrixSlot (p.state, originalMatrixIds(), 2, 0);
    EXPECT_EQ (plain (p, originalMatrixSrcId (2)), 3.0f) << "a dismissed menu does nothing";
    clearMatrixSlot (p.state, originalMatrixIds(), 2, 1);
    for (const auto& id : { originalMatrixSrcId (2), originalMatrixAmtId (2), originalMatrixDstId (2) })
        EXPECT_EQ (plain (p, id), 0.0f) << id;
    // Menu entries are numbered from 1 because 0 is taken by a dismissed menu, so choosing entry
    // 10 stores the value 9.
    applyMatrixChoice (p.state, matrixDstId (0), 10);
    EXPECT_EQ (plain (p, matrixDstId (0)), 9.0f);
    applyMatrixChoice (p.state, "no_such_id", 3); // nothing, no crash
}

TEST (PinecrestCommands, ThemeColoursAreStoredOpaqueAndResetToTheDesign)
{
    RecordingView view;
    // Both colours come in partly transparent, and only the alpha byte may change: 0x80112233 is
    // kept as 0xff112233.
    setThemeColours (view, juce::Colour (0x80112233), juce::Colour (0x10445566));
    EXPECT_EQ (view.processor.uiThemeGrey, 0xff112233u);
    EXPECT_EQ (view.processor.uiThemeBlue, 0xff445566u);
    resetThemeColours (view);
    EXPECT_EQ (view.processor.uiThemeGrey, 0xffcdd2dau);
    EXPECT_EQ (view.processor.uiThemeBlue, 0xff3ab0ffu);
    // Setting and resetting each hand the colours to the editor once, which makes two.
    EXPECT_EQ (view.themeApplied, 2);
}

TEST (PinecrestCommands, RidgelineImportAndExport)
{
    TempFolder tmp;
    OriginalPatch patch;
    // The wave and the filter type are two marked values that the checks look for after the
    // import, one on each engine.
    patch.osc1WaveA = 11;
    patch.filterType = 3;
    const auto program = writeFxp (tmp.file ("prog.fxp"), patch, "Deep Thing");

    RecordingView view; // on the modelled engine
    importRidgelineFile (view, program);
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 11);
    EXPECT_EQ (view.originalStatus.joinIntoString ("|"), "IMPORTED DEEP THING (EXACT)");
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), "Deep Thing");

    RecordingView native;
    // The engine is chosen before the import because it decides which display gets the message and
    // how it is worded. The file goes to both engines whichever one plays, so the native line
    // reports the exact reading as well.
    set (native.processor, ids::engine, 0);
    importRidgelineFile (native, program);
    EXPECT_EQ (native.status.joinIntoString ("|"), "IMPORTED DEEP THING  (see report)  (ORIGINAL ENGINE: EXACT)");
    // The NATIVE engine read the same file: the filter type text of the program.
    EXPECT_EQ ((int) plain (native.processor, ids::f_type), 3);

    const auto notAProgram = tmp.file ("bad.fxp");
    notAProgram.replaceWithText ("hello");
    const auto before = plain (view.processor, originalWaveId (0, false));
    // Only the start of the message is fixed here, since the reason that follows comes from the
    // reader. The wave must be the one from the earlier good import.
    importRidgelineFile (view, notAProgram);
    EXPECT_TRUE (view.originalStatus[1].startsWith ("IMPORT FAILED: ")) << view.originalStatus[1];
    EXPECT_EQ (plain (view.processor, originalWaveId (0, false)), before);

    // Export: the extension follows the kind, and the modelled settings are written.
    set (native.processor, ids::a3_f_type, 4);
    // The last argument asks for a bank, so "out.txt" is written as "out.fxb". The import left the
    // filter type at 3, so finding 4 in the file shows that the current settings were exported.
    // The message goes to the modelled engine's display even though the native one plays.
    writeRidgelineExportFile (native, tmp.file ("out.txt"), true);
    const auto bank = tmp.file ("out.fxb");
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_EQ (native.originalStatus.joinIntoString ("|"), "EXPORTED OUT.FXB");
    juce::MemoryBlock bytes;
    bank.loadFileAsData (bytes);
    const auto back = readOriginalFxp (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (back.ok) << back.message;
    EXPECT_EQ (back.patch.filterType, 4);
    writeRidgelineExportFile (native, tmp.file ("no/such/dir/x.fxp"), false);
    EXPECT_EQ (native.originalStatus[1], "EXPORT FAILED");
    // An export that stops part-way leaves the bank that was there.
    {
        // `bytes` still holds the bank as it was first exported, so comparing it with the file
        // afterwards shows whether the stopped export touched it.
        const brimvale::test::FileSizeLimit limit (16);
        writeRidgelineExportFile (native, bank, true);
    }
    EXPECT_EQ (native.originalStatus[2], "EXPORT FAILED");
    juce::MemoryBlock kept;
    bank.loadFileAsData (kept);
    EXPECT_EQ (kept, bytes);
    // The suggested name comes from the patch name, which the import had set to "Deep Thing".
    EXPECT_EQ (ridgelineExportStartFile (native.processor, false).getFileName(), "Deep Thing.fxp");
}

// A save or an export writes its format's extension exactly as the format
// spells it, whatever case the typed name's extension had.
TEST (PinecrestCommands, SavesAndExportsWriteTheirExtensionInItsOwnCase)
{
    struct Case
    {
        const char* typed;
        const char* written;
        std::function<void (RecordingView&, const juce::File&)> action;
    };
    const Case cases[] = {
        { "Loud.PCPRESET", "Loud.pcpreset", [] (RecordingView& v, const juce::File& f) { writePinecrestPresetFile (v, f); } },
        { "Lead.FXP", "Lead.fxp", [] (RecordingView& v, const juce::File& f) { writeRidgelineExportFile (v, f, false); } },
        { "Pad.Fxb", "Pad.fxb", [] (RecordingView& v, const juce::File& f) { writeRidgelineExportFile (v, f, true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Every case gets a new folder because the listing below has to hold exactly one file. The
        // names are read from the folder, since on a file system that ignores case an existence
        // check would succeed for either spelling.
        TempFolder tmp;
        RecordingView view;
        c.action (view, tmp.file (c.typed));
        juce::StringArray names;
        for (const auto& f : tmp.folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        EXPECT_EQ (names.joinIntoString ("|"), c.written);
    }
}

// Each engine's status line says what happened to that engine, and a file
// that neither reader takes changes nothing.
TEST (PinecrestCommands, RidgelineImportReportsWhatHappenedToThePlayingEngine)
{
    TempFolder tmp;
    // The fixture table supplies file names with their bytes, and `write` puts the named one in
    // the temporary folder. An unknown name is noted with ADD_FAILURE and an empty file is
    // returned, because ASSERT cannot be used in a lambda that returns a value.
    const auto table = pinecrest_ridgeline_fixture::importTable();
    const auto write = [&] (const char* name) {
        for (const auto& c : table)
            if (juce::String (c.file) == name)
            {
                const auto f = tmp.file (name);
                f.replaceWithData (c.bytes.data(), c.bytes.size());
                return f;
            }
        ADD_FAILURE() << name;
        return juce::File();
    };
    const auto known = write ("Known.fxp");
    const auto magic = write ("Magic.fxp");
    const auto params = write ("Params.fxp");
    const auto noMarker = write ("No Marker.fxp");
    const auto shortBank = write ("Short Bank.fxb");
    juce::MemoryBlock knownBytes;
    ASSERT_TRUE (known.loadFileAsData (knownBytes));
    // What the exact reader makes of this file is found out here, not taken for granted, and the
    // expected messages and names below are built from its answer.
    const auto exact = readOriginalFxp (knownBytes.getData(), knownBytes.getSize());
    const auto exactName = juce::String (exact.name);

    // Takes every ranged parameter's normalised value by id, so that a single map comparison shows
    // that nothing at all has moved.
    const auto values = [] (PinecrestAudioProcessor& p) {
        std::map<juce::String, float> v;
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                v[ranged->getParameterID()] = ranged->getValue();
        return v;
    };

    {
        RecordingView native;
        set (native.processor, ids::engine, 0);
        // The filter type starts at 4 so that the 1 expected after the import can only have come
        // from the file.
        set (native.processor, ids::f_type, 4);
        importRidgelineFile (native, known);
        EXPECT_EQ (native.status.joinIntoString ("|"),
                   "IMPORTED GLASS KEYS  (see report)" + juce::String (exact.ok ? "  (ORIGINAL ENGINE: EXACT)" : ""));
        EXPECT_TRUE (native.originalStatus.isEmpty());
        EXPECT_EQ ((int) plain (native.processor, ids::f_type), 1) << "the NATIVE engine got the file";
        // The name found by the exact reader takes precedence. The native reading's name is used
        // only if the exact reader refused the file or found no name in it.
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (native.processor.state),
                   exact.ok && exactName.isNotEmpty() ? exactName : juce::String ("Glass Keys"));
        // The report's path follows from the imported file's name, "Known.fxp" giving "Known -
        // import report.txt", and it lies in the report folder, not beside the import.
        const auto report = ridgelineImportReportFile (known);
        EXPECT_TRUE (report.isAChildOf (ridgelineImportReportFolder()));
        EXPECT_EQ (report.getFileName(), "Known - import report.txt");
        EXPECT_TRUE (report.loadFileAsString().startsWith ("Pinecrest - Ridgeline import report\nFile:  "
                                                           + known.getFullPathName() + "\n"));

        // Refused by both readers: the text says so, nothing changes.
        const auto before = values (native.processor);
        const auto name = PinecrestAudioProcessor::getPatchName (native.processor.state);
        const int refreshes = native.refreshes;
        importRidgelineFile (native, magic);
        importRidgelineFile (native, params);
        importRidgelineFile (native, noMarker);
        EXPECT_EQ (native.status[1], "IMPORT FAILED: not an fxp/fxb file");
        EXPECT_EQ (native.status[2], "IMPORT FAILED: 'FxCk' presets are not supported (need a chunk preset)");
        EXPECT_EQ (native.status[3], "IMPORT FAILED: no Ridgeline data found");
        EXPECT_EQ (values (native.processor), before);
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (native.processor.state), name);
        // A refused file still refreshes the controls once, so three refusals add three. None of
        // them leaves a report.
        EXPECT_EQ (native.refreshes, refreshes + 3);
        for (const auto& f : { magic, params, noMarker })
            EXPECT_FALSE (ridgelineImportReportFile (f).exists()) << f.getFileName();
        importRidgelineFile (native, tmp.folder); // a folder: nothing at all
        importRidgelineFile (native, tmp.file ("missing.fxp"));
        // One import and three refusals make four lines. The folder and the missing file add none,
        // which keeps the index 4 used further down correct.
        EXPECT_EQ (native.status.size(), 4);

        // A bank cut short inside its header: the NATIVE import finds no
        // chunk, while the exact reader (which looks for its records anywhere
        // in a bank) takes it. The line says so, and the NATIVE sound stays.
        const auto exactShort = [&] {
            juce::MemoryBlock b;
            shortBank.loadFileAsData (b);
            return readOriginalFxp (b.getData(), b.getSize());
        }();
        importRidgelineFile (native, shortBank);
        EXPECT_EQ (native.status[4], "IMPORT FAILED: no Ridgeline data found"
                                         + juce::String (exactShort.ok ? "  (ORIGINAL ENGINE: EXACT)" : ""));
        // Values whose id starts with "a3_" are left out because the exact reader may have set
        // them from this bank. All the others must be as they were.
        for (const auto& [id, value] : values (native.processor))
            if (! id.startsWith ("a3_"))
                EXPECT_EQ (value, before.at (id)) << id;
        EXPECT_FALSE (ridgelineImportReportFile (shortBank).exists());
    }
    {
        // With the modelled engine playing, the same refusal goes to its own display and the plain
        // status list stays empty.
        RecordingView original; // the modelled engine plays
        set (original.processor, ids::a3_f_type, 2);
        const auto before = values (original.processor);
        importRidgelineFile (original, magic);
        ASSERT_EQ (original.originalStatus.size(), 1);
        EXPECT_TRUE (original.originalStatus[0].startsWith ("IMPORT FAILED: ")) << original.originalStatus[0];
        EXPECT_TRUE (original.status.isEmpty());
        EXPECT_EQ (values (original.processor), before);

        importRidgelineFile (original, known);
        // Here only the exact reading counts for the message, so it is either an exact import or a
        // failure in upper case. The native side takes the file in both cases.
        EXPECT_EQ (original.originalStatus[1], exact.ok ? "IMPORTED " + exactName.toUpperCase() + " (EXACT)"
                                                        : "IMPORT FAILED: " + juce::String (exact.message).toUpperCase());
        EXPECT_EQ ((int) plain (original.processor, ids::f_type), 1) << "the NATIVE engine got it all the same";
    }
    {
        // A report that cannot be written is not pointed at.
        const auto folder = ridgelineImportReportFolder();
        // The report folder lies outside the temporary folder and may hold earlier reports, so it
        // is moved aside and put back at the end. In between, a plain file with the folder's name
        // keeps reports from being written there.
        const bool existed = folder.isDirectory();
        if (existed)
            ASSERT_TRUE (folder.moveFileTo (folder.getSiblingFile ("moved reports")));
        // The parent may not exist yet, and without it the blocking file could not be written.
        ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (folder.replaceWithText ("in the way"));
        RecordingView native;
        set (native.processor, ids::engine, 0);
        importRidgelineFile (native, known);
        // Only the beginning is compared, since a note about the exact reading may follow it.
        EXPECT_TRUE (native.status[0].startsWith ("IMPORTED GLASS KEYS  (report not written)")) << native.status[0];
        // The blocking file has to go first, because the moved folder returns to the very same
        // path.
        EXPECT_TRUE (folder.deleteFile());
        if (existed)
            ASSERT_TRUE (folder.getSiblingFile ("moved reports").moveFileTo (folder));
    }
}

TEST (PinecrestCommands, RidgelineReportNamesStayInTheirFolder)
{
    const auto folder = ridgelineImportReportFolder();
    // The names try to climb out of the folder, have nothing or only blanks before the extension,
    // or hold separators of another system. Comparing the direct parent rules out subfolders as
    // well as places outside, and the ending shows that even an empty name gives a usable report
    // name.
    for (const auto* name : { "../../etc/passwd.fxp", "..fxp", ".fxp", "a/b.fxp", "C:\\x.fxp", "   .fxp" })
    {
        const auto f = ridgelineImportReportFile (juce::File ("/tmp").getChildFile (name));
        EXPECT_EQ (f.getParentDirectory(), folder) << name;
        EXPECT_TRUE (f.getFileName().endsWith (" - import report.txt")) << name;
    }
}

TEST (PinecrestCommands, BlendNamesAfterBothFilesAndKeepsTheOtherEngine)
{
    TempFolder tmp;
    OriginalPatch a, b;
    // The two patches differ in an oscillator setting and in a filter setting, so each value in
    // the result tells which file it came from.
    a.osc1WaveA = 5, a.filterType = 1;
    b.osc1WaveA = 20, b.filterType = 4;
    const auto fa = writeFxp (tmp.file ("a.fxp"), a, "A");
    const auto fb = writeFxp (tmp.file ("b.fxp"), b, "B");

    RecordingView view;
    // The callback is asked for each group of settings: false keeps the first file's values and
    // true takes the second's. Always false therefore gives a's wave, 5. The message is in upper
    // case while the patch name keeps the files' own case.
    blendExternalPresets (view, fa, fb, [] { return false; });
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 5);
    EXPECT_EQ (view.originalStatus.joinIntoString ("|"), "BLEND: A X B");
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), "a x b");
    int n = 0;
    // The counter makes only the first answer true. The oscillators are asked about first, so the
    // wave becomes 20 from b while the filter type stays 1 from a. A change in the order of the
    // groups would change this result.
    blendExternalPresets (view, fa, fb, [&n] { return n++ == 0; }); // only the oscillators from b
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 20);
    EXPECT_EQ ((int) plain (view.processor, ids::a3_f_type), 1);

    RecordingView native;
    set (native.processor, ids::engine, 0);
    // The modelled engine's values are gathered in parameter order, and the loop after the blend
    // walks the same order, so `i` pairs each value with its own parameter.
    std::vector<float> modelled;
    for (auto* param : native.processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID().startsWith ("a3_"))
            modelled.push_back (param->getValue());
    blendExternalPresets (native, fa, fb, [] { return true; });
    size_t i = 0;
    for (auto* param : native.processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID().startsWith ("a3_"))
            EXPECT_EQ (param->getValue(), modelled[i++]);
    EXPECT_EQ ((int) plain (native.processor, ids::f_type), 4) << "the native engine got b's filter";
    EXPECT_EQ (native.status.joinIntoString ("|"), "BLEND: A X B");

    // Where the file system ignores case this is the same file as "b.fxp", which is not read again
    // after this point.
    const auto broken = tmp.file ("B.fxp");
    broken.replaceWithText ("nope");
    blendExternalPresets (view, fa, broken, [] { return true; });
    EXPECT_EQ (view.originalStatus[view.originalStatus.size() - 1], "BLEND: COULD NOT READ B.FXP");

    // A native .pcpreset arrives in the modelled engine's terms.
    RecordingView maker;
    // The native engine is selected before saving, so the file holds a native sound whose filter
    // type has to be carried over into an OriginalPatch.
    set (maker.processor, ids::engine, 0);
    set (maker.processor, ids::f_type, 3);
    writePinecrestPresetFile (maker, tmp.file ("n.pcpreset"));
    const auto asOriginal = readPresetAsOriginalPatch (view.processor, tmp.file ("n.pcpreset"));
    ASSERT_TRUE (asOriginal.ok);
    EXPECT_EQ (asOriginal.patch.filterType, 3);
    // The blends on `view` changed only the modelled side, so its native filter type should still
    // equal that of an untouched processor.
    RecordingView fresh;
    EXPECT_EQ ((int) plain (view.processor, ids::f_type), (int) plain (fresh.processor, ids::f_type))
        << "the reading processor is as it was";
}

// A preset file is read for what it holds, whatever its root element is called
// and however its PARAM tags are written: a value left out reads as 0, an id the
// processor lacks is passed over, and what the file does not name comes from the
// sound that is playing.
TEST (PinecrestCommands, BlendReadsAnyPresetRootWithMissingValuesAsZero)
{
    TempFolder tmp;
    const auto file = tmp.file ("hand.pcpreset");
    // Three spellings of the PARAM tag stand side by side, one without a value and one with an
    // unknown id. The OTHER element names a real parameter, but it is no PARAM, so its resonance
    // of 1 must not be picked up.
    const auto xml = juce::parseXML ("<Preset><param id=\"engine\" value=\"1\"/>"
                                     "<PARAM id=\"a3_f_type\" value=\"3\"/><Param id=\"a3_f_cut\"/>"
                                     "<PARAM id=\"no_such_id\" value=\"9\"/><OTHER id=\"a3_f_res\" value=\"1\"/></Preset>");
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    RecordingView view;
    // The playing resonance is 0.25 and differs from the 1 in the OTHER element, so the result
    // shows which of them was used. Both values must be above zero, or the checks against 0 and
    // against the playing value could pass by accident.
    set (view.processor, ids::a3_f_res, 0.25);
    const float resonance = plain (view.processor, ids::a3_f_res), cutoff = plain (view.processor, ids::a3_f_cut);
    ASSERT_GT (resonance, 0.0f);
    ASSERT_GT (cutoff, 0.0f);
    const auto read = readPresetAsOriginalPatch (view.processor, file);
    ASSERT_TRUE (read.ok);
    EXPECT_EQ (read.patch.filterType, 3);
    EXPECT_FLOAT_EQ ((float) read.patch.cutoff, 0.0f) << "a PARAM without a value sets 0";
    EXPECT_FLOAT_EQ ((float) read.patch.resonance, resonance) << "an unnamed parameter keeps the playing value";
    EXPECT_FLOAT_EQ (plain (view.processor, ids::a3_f_cut), cutoff) << "the playing sound is untouched";
}

// With the original engine selected but its panel not there, the blend's
// message, and its failure, go to the editor's own display.
// Without the modelled engine's panel a blend on that engine is applied and
// named without a word, while a file that does not read is still reported.
TEST (PinecrestCommands, BlendWithoutTheOriginalPanelReportsOnlyAFileItCannotRead)
{
    TempFolder tmp;
    OriginalPatch a, b;
    a.filterType = 1;
    b.filterType = 4;
    const auto fa = writeFxp (tmp.file ("a.fxp"), a, "A");
    const auto fb = writeFxp (tmp.file ("b.fxp"), b, "B");
    const auto broken = tmp.file ("c.fxp");
    broken.replaceWithText ("nope");

    RecordingView view;
    // Taking the panel away is the only change from the usual view. The modelled engine stays
    // selected, so a blend still goes to it.
    view.panel = false;
    blendExternalPresets (view, fa, fb, [] { return true; });
    EXPECT_EQ ((int) plain (view.processor, ids::a3_f_type), 4);
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), "a x b");
    EXPECT_TRUE (view.status.isEmpty());
    // The failure goes to the ordinary status list because the panel that would show it is not
    // there, and nothing may be sent to the missing display.
    blendExternalPresets (view, fa, broken, [] { return true; });
    EXPECT_EQ (view.status.joinIntoString ("|"), "BLEND: COULD NOT READ C.FXP");
    EXPECT_TRUE (view.originalStatus.isEmpty());
    EXPECT_EQ (view.selection, 0);
}

TEST (PinecrestCommands, WavetableLoadSetsTheWaveAndReports)
{
    TempFolder tmp;
    RecordingView view;
    const auto f = tmp.file ("mywave.wav");
    {
        // Writes a real WAV file of 4096 samples holding a sine at half level, long enough to be
        // accepted as a table.
        juce::AudioBuffer<float> buffer (1, 4096);
        for (int i = 0; i < 4096; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (0.01 * i));
        juce::WavAudioFormat wav;
        // The writer takes over the stream, and the WAV is finished only when the writer is
        // destroyed. The block therefore has to end before the file is loaded.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 4096);
    }
    // A load does two things: it stores the table under the bare file name and switches the
    // oscillator's wave to "Table", so that it is heard. The choice is looked up by its text, so
    // the check does not depend on its place in the list.
    loadWavetableCommand (view, 0, f, 0);
    EXPECT_EQ (view.status.joinIntoString ("|"), "OSC 1 A TABLE: MYWAVE");
    EXPECT_EQ (getOscWaveChoices()[(int) plain (view.processor, ids::o1_wave_a)], "Table");
    EXPECT_EQ (view.processor.getWavetableName (0), "mywave");

    const auto tiny = tmp.file ("tiny.wav");
    {
        // Eight samples make a valid WAV that is too short for a table, so the refusal is about
        // length and not about the format.
        juce::AudioBuffer<float> buffer (1, 8);
        buffer.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (tiny), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 8);
    }
    loadWavetableCommand (view, 3, tiny, 0);
    EXPECT_EQ (view.status[1], "WT ERROR: FILE IS TOO SHORT");
    EXPECT_EQ (wavetableSlotLabel (3), "OSC 2 B");
    // A folder is passed over without a message, so the list still has the two lines from the
    // loads before.
    loadWavetableCommand (view, 1, tmp.folder, 0);
    EXPECT_EQ (view.status.size(), 2);
}

//==============================================================================
namespace
{
// Gives the value on the 0 to 1 scale, on which the mutation limits further down are stated. The
// id must exist, because the parameter is used without a check.
float normalised (PinecrestAudioProcessor& p, const juce::String& id) { return p.state.getParameter (id)->getValue(); }

// Splits the parameters by the "a3_" prefix: true collects the modelled engine's side and false
// all the rest. The engine switch belongs to neither, since it says which side plays and is not
// part of a sound.
std::map<juce::String, float> sideValues (PinecrestAudioProcessor& p, bool original)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            if (id != ids::engine && id.startsWith ("a3_") == original)
                values[id] = ranged->getValue();
        }
    return values;
}

// Kinds are numbered with the recipes first, in their own order, and then the seven extras in the
// order written here. With R recipes, "Keys" is R and "Blend two presets" is R + 6. An unknown
// name gives -1. The list must follow the numbering that runRandomKind uses.
int kindIndexOf (const juce::String& name)
{
    const int recipes = (int) getPatchRecipes().size();
    for (int i = 0; i < recipes; ++i)
        if (getPatchRecipes()[(size_t) i].name == name)
            return i;
    const juce::StringArray extras { "Keys", "FX", "Drum", "Anything", "Super Random", "Mutate current", "Blend two presets" };
    return extras.contains (name) ? recipes + extras.indexOf (name) : -1;
}
} // namespace

TEST (PinecrestCommands, RandomKindsLandInThePlayingEngineAndLeaveTheOtherAsItWas)
{
    struct Case
    {
        const char* kind;
        bool original;
    };
    for (const auto& c : { Case { "Keys", false }, Case { "Drum", false }, Case { "Blend two presets", false },
                           Case { "Sub Bass", true }, Case { "Super Random", true }, Case { "Bass", true },
                           Case { "Mutate current", true } })
    {
        RecordingView view;
        auto& p = view.processor;
        // The engine is set before the snapshots, since it decides which side should change and
        // which should stay. The program number is set to 7 so that its clearing can be seen.
        setParameterPlain (p.state, ids::engine, c.original ? 1 : 0);
        view.selection = 7;
        const int kind = kindIndexOf (c.kind);
        ASSERT_GE (kind, 0) << c.kind;
        const auto otherBefore = sideValues (p, ! c.original);
        const auto playingBefore = sideValues (p, c.original);
        const auto name = runRandomKind (view, kind, 1234u);

        EXPECT_TRUE (name.isNotEmpty()) << c.kind;
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), name) << c.kind;
        // Put back through its range, a value may come back a rounding step away.
        for (const auto& [id, v] : sideValues (p, ! c.original))
            EXPECT_NEAR (v, otherBefore.at (id), 1.0e-6f) << c.kind << " " << id;
        // Without this check a kind that only renamed the patch would pass all the others.
        EXPECT_NE (sideValues (p, c.original), playingBefore) << c.kind;
        EXPECT_EQ (view.selection, 0) << c.kind;
        EXPECT_EQ (view.refreshes, 1) << c.kind;
        // The message has to appear on the display of the engine that plays, so the list to check
        // is picked by the same flag.
        const auto& lines = c.original ? view.originalStatus : view.status;
        ASSERT_EQ (lines.size(), 1) << c.kind;
        EXPECT_EQ (lines[0], "RANDOM: " + name.toUpperCase()) << c.kind;
        EXPECT_EQ (p.isOriginalSelected(), c.original) << c.kind;
    }
}

TEST (PinecrestCommands, EveryRandomKindOnBothEnginesReportsItsNewName)
{
    // The 7 stands for the extras listed in kindIndexOf. A new extra has to be counted in both
    // places, or it goes untested here.
    const int kinds = (int) getPatchRecipes().size() + 7;
    for (const int engine : { 0, 1 })
        for (int kind = 0; kind < kinds; ++kind)
        {
            // A new view for each pair keeps one kind's result from feeding into the next and
            // makes exactly one message the right count.
            RecordingView view;
            setParameterPlain (view.processor.state, ids::engine, engine);
            const auto name = runRandomKind (view, kind, (unsigned) (100 + kind));
            const auto& lines = engine == 1 ? view.originalStatus : view.status;
            ASSERT_EQ (lines.size(), 1) << engine << " " << kind;
            EXPECT_EQ (lines[0], "RANDOM: " + name.toUpperCase()) << engine << " " << kind;
            EXPECT_TRUE (name.isNotEmpty()) << engine << " " << kind;
        }
}

TEST (PinecrestCommands, MutateNudgesTheNativeSoundAndKeepsMatrixTablesTuningAndName)
{
    RecordingView view;
    auto& p = view.processor;
    setParameterPlain (p.state, ids::engine, 0);
    PinecrestAudioProcessor::setPatchName (p.state, "Warm Pad");
    const int mutate = kindIndexOf ("Mutate current");
    // Taken before either press, so the differences below are the sum of two mutations.
    std::map<juce::String, float> before;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            before[ranged->getParameterID()] = ranged->getValue();

    // The first press adds " *" to the name. The second finds it there already and does not add
    // another.
    EXPECT_EQ (runRandomKind (view, mutate, 7u), "Warm Pad *");
    EXPECT_EQ (runRandomKind (view, mutate, 8u), "Warm Pad *");
    int moved = 0;
    for (const auto& [id, was] : before)
    {
        const float now = normalised (p, id);
        // Lists what a mutation has to leave alone: the modelled engine, the matrix, the wavetable
        // positions, the engine switch, the bend range and the tuning. Parameters that are not
        // floats, such as choices, have to stay exactly equal too.
        const bool fixed = id.startsWith ("a3_") || id.startsWith ("mm") || id.contains ("wt_pos") || id == ids::engine
                           || id == ids::bend_range || id == ids::tune;
        if (fixed || dynamic_cast<juce::AudioParameterFloat*> (p.state.getParameter (id)) == nullptr)
            EXPECT_EQ (now, was) << id;
        else
            EXPECT_LE (std::abs (now - was), 0.16f + 1.0e-6f) << id; // two presses of at most 0.08
        moved += now != was ? 1 : 0;
    }
    // The limits above would also hold if nothing had moved, so this asks for more than 20 changed
    // values.
    EXPECT_GT (moved, 20);

    // One press moves nothing by more than 0.08.
    PinecrestAudioProcessor::setPatchName (p.state, "Warm Pad *");
    // A second snapshot, taken after the two presses, so that the next press is measured by itself
    // against the single limit of 0.08. The small extra allowance covers float rounding.
    std::map<juce::String, float> once;
    for (const auto& entry : before)
        once[entry.first] = normalised (p, entry.first);
    runRandomKind (view, mutate, 9u);
    for (const auto& [id, was] : once)
        EXPECT_LE (std::abs (normalised (p, id) - was), 0.08f + 1.0e-6f) << id;
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "Warm Pad *");
}
