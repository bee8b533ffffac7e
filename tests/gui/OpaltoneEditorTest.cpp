// Opaltone's window: the bank and program boxes kept in line with the
// processor, the operator and effects pages, the voice knobs both ways, the
// file actions' ends (import, export, save into a bank file, ROM and voice
// files refused with their reasons), the card's full-size view, the design
// layout letterboxed at the smallest size, and a voice saved into slot 7 of a
// file with two dumps and a trailer; the operator's frequency readout.

#include "GuiTestSupport.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"
#include "hosted/opaltone/voice/RomStore.h"
#include "hosting/HostedPluginModule.h"

#include <cstring>
#include <set>

#include <unistd.h>

using namespace brimvale::test;
using brvl_opaltone::OpaltoneEditor;
using brvl_opaltone::OPLTAudioProcessor;
namespace oplt = brvl_opaltone::oplt;

namespace
{
// A processor and its editor, made afresh for each test. The editor member is the same object as
// created, cast to its real type so that the tests can reach its controls, and it is null if that
// cast fails. It must not be used after created is gone.
struct Rig
{
    // The fields below are initialised in their declared order whatever the order here: the
    // processor first, then the editor it creates, then the cast. On the way out the editor is
    // destroyed before the processor it came from.
    Rig() : created (processor.createEditorIfNeeded()), editor (dynamic_cast<OpaltoneEditor*> (created.get())) {}
    OPLTAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    OpaltoneEditor* editor;
};

// A raw voice image: packed voices back to back, with no SysEx header or checksum, named "FACTORY
// 1" to "FACTORY 32". The names differ from the starter bank's, so a test can tell by name alone
// which bank a voice came from.
juce::MemoryBlock factoryVoices()
{
    // The block's contents are undefined at this point, so the loop has to pack a voice into every
    // place before the bytes are used.
    juce::MemoryBlock bytes ((size_t) oplt::bankBytes);
    for (int v = 0; v < oplt::bankVoices; ++v)
    {
        oplt::Voice voice;
        oplt::fillInitVoice (voice);
        oplt::setVoiceName (voice, "FACTORY " + juce::String (v + 1));
        oplt::packVoice (voice, static_cast<juce::uint8*> (bytes.getData()) + (size_t) v * oplt::packedVoiceBytes);
    }
    return bytes;
}

// Returns the file it was given so that a write can be nested in the call that reads it. The check
// is an EXPECT because GoogleTest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// Takes the expected name from the starter bank itself, with slots counted from 0, so the tests
// keep holding if the starter voices are renamed.
juce::String starterName (int slot) { return brvl_opaltone::vcedName (oplt::voiceFromBank (oplt::starterBank(), slot)); }

// A user's bank of 32 voices named "MINE 1" to "MINE 32".
oplt::Bank mineBank()
{
    oplt::Bank bank;
    for (int v = 0; v < 32; ++v)
    {
        oplt::Voice voice;
        oplt::fillInitVoice (voice);
        oplt::setVoiceName (voice, "MINE " + juce::String (v + 1));
        // Voice v starts v packed voices into the bank, so "MINE 3" lies at index 2.
        oplt::packVoice (voice, bank.data() + (size_t) v * oplt::packedVoiceBytes);
    }
    return bank;
}
} // namespace

// Checks the selection in both directions: a choice in a box must reach the processor, and a
// change in the processor must come back to the boxes. The second direction is read after
// drainMessages, since the editor catches up through the message queue.
TEST (OpaltoneEditor, BankAndProgramBoxesFollowTheProcessor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    auto& p = rig.processor;
    // The window opens at its design size, where the scale is 1.
    EXPECT_EQ (e.getWidth(), 1180);
    EXPECT_EQ (e.getHeight(), 594);
    // Without factory voices or a user bank the starter bank is the only entry, and it has id 1.
    ASSERT_EQ (e.bankBox.getNumItems(), 1);
    EXPECT_EQ (e.bankBox.getItemText (0), "STARTER");
    ASSERT_EQ (e.programBox.getNumItems(), 32);
    EXPECT_EQ (e.programBox.getItemText (0), "01 " + starterName (0));

    // Ids count from 1 because a JUCE ComboBox keeps 0 for "nothing selected", so id 5 is voice
    // index 4. The synchronous notification runs the box's handler inside this call, and the
    // processor can be checked on the next line.
    e.programBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (p.getSelectedBankVoice(), 4);
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), starterName (4));

    // Stepping wraps round the bank.
    p.selectBankVoice (0, 31);
    // From the last voice, index 31, one step forward lands on 0, and one step back from 0 lands
    // on 31 again.
    e.stepProgram (1);
    EXPECT_EQ (p.getSelectedBankVoice(), 0);
    e.stepProgram (-1);
    EXPECT_EQ (p.getSelectedBankVoice(), 31);
    drainMessages();
    EXPECT_EQ (e.programBox.getSelectedId(), 32);

    // Factory voices: ROM1A..ROM4B and STARTER, the starter bank kept selected.
    const auto voices = factoryVoices();
    juce::String error;
    // The bytes are handed over from memory. The path only accompanies them, and the test creates
    // no file there.
    ASSERT_TRUE (p.loadVoicesFile (voices.getData(), voices.getSize(), "/v/voices.bin", error));
    drainMessages();
    // Four ROMs with an A and a B side make eight entries, and STARTER makes nine. STARTER moves
    // from id 1 to id 9, and the selection has to move with it rather than stay on an id that now
    // means ROM1A.
    ASSERT_EQ (e.bankBox.getNumItems(), 9);
    EXPECT_EQ (e.bankBox.getItemText (2), "ROM2A");
    EXPECT_EQ (e.bankBox.getSelectedId(), 9);
    // Id 3 is bank index 2. Choosing a bank also starts it at its first voice, whatever program
    // was selected before.
    e.bankBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.getBankIndex(), 2);
    EXPECT_EQ (p.getSelectedBankVoice(), 0);
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "FACTORY 1");

    // A user bank gets entry 100, renamed (not added again) by a second import.
    TemporaryFolder folder;
    const auto bank = mineBank();
    // The entry is labelled with the file name without its extension, and an upper-case extension
    // is dropped as well.
    e.importBankFile (writeFile (folder.folder.getChildFile ("My Bank.SYX"), oplt::makeBankSysEx (bank)));
    // The user bank has a fixed id, so its entry can be found however many factory banks stand
    // before it.
    EXPECT_EQ (e.bankBox.getSelectedId(), OpaltoneEditor::userBankId);
    EXPECT_EQ (e.bankBox.getText(), "USER: My Bank");
    EXPECT_EQ (e.programBox.getItemText (1), "02 MINE 2");
    // The dump is the same and only the file name differs, so a changed label can come only from
    // the name. The count of 10 is the nine entries from before plus one user entry.
    e.importBankFile (writeFile (folder.folder.getChildFile ("Other.syx"), oplt::makeBankSysEx (bank)));
    EXPECT_EQ (e.bankBox.getNumItems(), 10);
    EXPECT_EQ (e.bankBox.getText(), "USER: Other");
    // Stepping stays in the user bank: from "MINE 1" it goes on to "MINE 2" and not to a voice of
    // a factory or starter bank.
    e.stepProgram (1);
    EXPECT_TRUE (p.isUserBankActive());
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "MINE 2");

    // INIT changes the voice, not the selection.
    drainMessages();
    // The handler is called directly, so it has run by the time the call returns. The queue is
    // drained before and after so that a late update from the step above cannot be taken for an
    // effect of INIT.
    e.initButton.onClick();
    drainMessages();
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "INIT VOICE");
    EXPECT_EQ (e.programBox.getSelectedId(), 2);

    // Unloading the factory voices with STARTER chosen keeps STARTER, now as 1.
    e.bankBox.setSelectedId (9, juce::sendNotificationSync);
    // Choosing STARTER stops the user bank from playing, but the bank stays loaded and keeps its
    // entry, which the count at the end relies on.
    EXPECT_FALSE (p.isUserBankActive());
    // 6 is the id of "Unload Factory Voices" in the ROM menu. Calling the result handler stands in
    // for a choice in the menu, which would otherwise have to be opened on screen.
    e.handleRomMenuResult (6);
    EXPECT_EQ (e.bankBox.getSelectedId(), 1);
    EXPECT_EQ (e.bankBox.getText(), "STARTER");
    // What is left is STARTER and the user bank. The eight ROM entries are gone.
    EXPECT_EQ (e.bankBox.getNumItems(), 2);
}

// Follows one editor through its pages, a click on the envelope view, edits from both sides and
// two window sizes. Later steps build on earlier ones, as the effects page has to return to the
// operator opened before it.
TEST (OpaltoneEditor, OperatorAndEffectsPagesAndTheVoiceKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    // Returns the numbers of all visible operator panels rather than the first one found, so two
    // panels shown at once would fail the comparison just as none would.
    const auto visiblePanels = [&] {
        std::vector<int> shown;
        for (auto& panel : e.operatorPanels)
            if (panel->isVisible())
                shown.push_back (panel->number);
        return shown;
    };
    // triggerClick posts the click instead of running it, so nothing has changed until the
    // messages are drained.
    e.operatorButtons[2].triggerClick();
    drainMessages();
    EXPECT_EQ (visiblePanels(), std::vector<int> { 3 });
    // The FX button works as a toggle. The first click hides the operator panels and the algorithm
    // card, and the second brings back operator 3, the page that was open, rather than operator 1.
    e.fxButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (visiblePanels().empty());
    EXPECT_TRUE (e.effectsPanel->isVisible());
    EXPECT_FALSE (e.algorithmCard.isVisible());
    e.fxButton.triggerClick();
    drainMessages();
    EXPECT_EQ (visiblePanels(), std::vector<int> { 3 });

    // A click on operator 5's curve chooses it: its envelope alone decays.
    auto voice = brvl_opaltone::makeInitVoice();
    // Each operator takes 21 bytes and operator 6 comes first, so operator 5's block starts at 21.
    // Within a block the second rate is at 1, the second level at 5 and the output level at 16,
    // which gives bytes 22, 26 and 37.
    voice[21 + 1] = 40; // operator 5's second rate
    voice[21 + 5] = 30; // ... down to a low second level
    voice[21 + 16] = 99; // ... and sounding
    p.setCurrentVoice (voice);
    drainMessages();
    // Refreshed by hand so that the curves searched below are those of the voice just set.
    e.envelopeView.refresh();
    juce::Point<float> onFive;
    // The centre of the plot between margins of 10: with a view 330 wide this is 10 + 310 / 2 =
    // 165. A lowered second level sets operator 5's curve apart from the others there.
    const float middle = 10.0f + (float) (e.envelopeView.getWidth() - 20) / 2.0f;
    // Walks down the column one pixel at a time and stops at the first point that belongs to
    // operator index 4. The origin serves as "not found yet", which works because middle is never
    // 0.
    for (float y = 18.0f; y < (float) e.envelopeView.getHeight() && onFive.isOrigin(); y += 1.0f)
        if (e.envelopeView.operatorAt ({ middle, y }) == 4)
            onFive = { middle, y };
    ASSERT_FALSE (onFive.isOrigin());
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A single click without a drag, built by hand at the point found above, so no real pointer
    // has to be moved.
    const juce::MouseEvent click (source, onFive, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &e.envelopeView, &e.envelopeView,
                                  juce::Time::getCurrentTime(), onFive, juce::Time::getCurrentTime(), 1, false);
    // Press and release are both sent, as for a real click.
    e.envelopeView.mouseDown (click);
    e.envelopeView.mouseUp (click);
    // selectedOperator counts from 0, so 4 is operator 5. The loop below also checks that the
    // other five buttons are off.
    EXPECT_EQ (e.selectedOperator, 4);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ (e.operatorButtons[(size_t) n].getToggleState(), n == 4) << n;

    // A knob edits the voice; an edit made elsewhere moves the knobs.
    auto& level = e.outputKnobs[0]->slider; // operator 1's output level
    level.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (p.getEditedVced()[121], 50);
    // An edit that does not come from the knob. Byte 134 is the algorithm, stored from 0 and shown
    // from 1, so the stored 9 reads as "10" on its knob.
    p.setVoiceParameter (121, 70);
    p.setVoiceParameter (134, 9);
    drainMessages();
    EXPECT_EQ ((int) level.getValue(), 70);
    EXPECT_EQ ((int) e.outputKnobs[0]->slider.getValue(), 70);
    EXPECT_EQ ((int) e.algorithmCard.algorithmKnob.getValue(), 9);
    EXPECT_EQ (e.algorithmCard.algorithmKnob.getTextFromValue (9.0), "10");

    // The window scales its design to fit, centred.
    e.setSize (2400, 1600);
    // Here the width is the limit: 2400 / 1180 is about 2.03, while the height would allow 1600 /
    // 594, about 2.69. At 960 x 480 below, the height is the limit instead.
    EXPECT_NEAR (e.getChildComponent (0)->getTransform().mat00, 2400.0f / 1180.0f, 1.0e-4f);
    e.setSize (960, 480);
    EXPECT_NEAR (e.getChildComponent (0)->getTransform().mat00, 480.0f / 594.0f, 1.0e-4f);
}

// Works on real files in a temporary folder. The successful writes come first because later steps
// reuse their results: out.syx and voice.syx are the files that failed writes must leave whole,
// and the saved bank supplies the damaged dump for the refusals.
TEST (OpaltoneEditor, FileActionsWriteWhatPlaysAndRefuseWithTheirReasons)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    TemporaryFolder folder;
    // Voice 7 of the starter bank with one byte edited, so the edited voice differs from the
    // bank's stored copy and an export of the wrong one would show.
    p.selectBankVoice (0, 6);
    p.setVoiceParameter (135, 5);

    const auto bankFile = folder.folder.getChildFile ("out.syx");
    // True exports the whole bank and false the single voice, here and in exportBytes.
    e.exportTo (bankFile, true);
    juce::MemoryBlock written;
    ASSERT_TRUE (bankFile.loadFileAsData (written));
    // A second processor reads the dump back, so the check rests on the file alone and not on
    // anything the first one still holds.
    OPLTAudioProcessor reader;
    ASSERT_TRUE (reader.importBankSysEx (written.getData(), written.getSize(), "x"));
    // The edited voice must have taken its own place in the dump, index 6, while its neighbour at
    // 7 goes out as the bank has it.
    EXPECT_EQ (reader.getBank()[6], p.getEditedVced());
    EXPECT_EQ (reader.getBank()[7], p.playingBank()[7]);

    // The export dialog is a plain save dialog: it asks nothing of its own
    // before a chosen file is replaced.
    EXPECT_EQ (OpaltoneEditor::exportDialogFlags(),
               juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);

    // An export writes the voice as it was when its dialog opened.
    const auto taken = e.exportBytes (false);
    p.setVoiceParameter (135, 2);
    const auto voiceFile = folder.folder.getChildFile ("voice.syx");
    e.writeExport (voiceFile, *taken);
    juce::MemoryBlock voiceDump;
    ASSERT_TRUE (voiceFile.loadFileAsData (voiceDump));
    ASSERT_EQ (voiceDump.getSize(), 163u);
    // The dump has 6 header bytes before the voice, so voice byte 135 is file byte 141.
    EXPECT_EQ (static_cast<const juce::uint8*> (voiceDump.getData())[6 + 135], 5) << "feedback as at the opening";
    // A write that fails says so: a silent one would leave the voice unsaved
    // while it looks saved.
    e.writeExport (folder.folder, *taken);
    // The target above is the folder itself, which cannot be replaced by a file, so the write
    // fails on any machine without special permissions being set up.
    EXPECT_EQ (e.lastAlert(), "Export failed: Could not write to that location.");
    p.setVoiceParameter (135, 5);

    // Saving into slot 3 under a typed name changes only the file.
    const auto before = p.getEditedVced();
    // Slot index 2 is slot 3 in the alert.
    e.saveVoiceIntoSlot (bankFile, 2, "Brass");
    EXPECT_EQ (e.lastAlert(), "Saved: \"Brass\" written to slot 3 of\nout.syx");
    written.reset(); // loading appends
    ASSERT_TRUE (bankFile.loadFileAsData (written));
    oplt::Bank bank;
    ASSERT_TRUE (oplt::findBankSysEx (written.getData(), written.getSize(), bank));
    EXPECT_EQ (oplt::getVoiceName (oplt::voiceFromBank (bank, 2)), "Brass");
    EXPECT_EQ (p.getEditedVced(), before);

    // A save or an export that stops part-way (a full disk) says so and
    // leaves the file that was there whole.
    {
        // The limit of 4096 bytes is 8 less than a bank dump needs, so a write starts and then
        // fails near its end. The braces end the limit before the files are read back and before
        // the larger files below are written.
        const brimvale::test::FileSizeLimit limit (4096);
        e.saveVoiceIntoSlot (bankFile, 3, "Cut");
        EXPECT_EQ (e.lastAlert(), "Save failed: Could not write to that location.");
        // A bank is exported over the voice file on purpose. A voice dump has only 163 bytes and
        // would fit under the limit, so the write would succeed and prove nothing.
        e.writeExport (voiceFile, *e.exportBytes (true));
        EXPECT_EQ (e.lastAlert(), "Export failed: Could not write to that location.");
    }
    juce::MemoryBlock afterCut;
    ASSERT_TRUE (bankFile.loadFileAsData (afterCut));
    // The file must equal its contents from before the failed save, with "Brass" in slot 3 and no
    // trace of "Cut".
    EXPECT_EQ (afterCut, written);
    juce::MemoryBlock voiceAfter;
    ASSERT_TRUE (voiceFile.loadFileAsData (voiceAfter));
    EXPECT_EQ (voiceAfter, voiceDump);

    // Returns the processor's whole saved state at the moment of the call. Comparing complete
    // states catches a change anywhere in it, not just in the voice or the bank.
    const auto stateBefore = [&] {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    };
    const auto held = stateBefore();
    // One byte less than the 4104 of a full dump, so only the last byte is missing and everything
    // before it is in order.
    juce::MemoryBlock shortDump (written.getData(), 4103);
    juce::MemoryBlock big (3 * 1024 * 1024, true);
    juce::MemoryBlock notRom (16384, true);
    // Neither size is a whole number of 4096-byte banks: 5000 is one bank and 904 bytes, and 40000
    // is nine banks and 3136 bytes. The first is refused, while the second is accepted at the end
    // of this test.
    juce::MemoryBlock oddVoices (5000, true), longOddVoices (40000, true);
    // Creates a file of no bytes, which is a different case from a file that does not exist: the
    // empty one must raise an alert.
    const auto emptyFile = [&] (const char* name) {
        const auto f = folder.folder.getChildFile (name);
        EXPECT_TRUE (f.create());
        return f;
    };
    // One refused action. The function delays the action until the loop runs it, and alert is only
    // the beginning of the expected message, so a case can leave the detailed reason open.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* alert;
    };
    // The functions capture the rig and the buffers by reference, so they may only run while this
    // test's locals are alive, as they do in the loop below.
    const Case refused[] = {
        { "a dump one byte short",
          [&] { e.importBankFile (writeFile (folder.folder.getChildFile ("short.syx"), shortDump)); },
          "Import failed: No 32-voice Opaltone bank (a 4104-byte SysEx dump) was found in that file." },
        { "saving into a file without a bank",
          [&] { e.saveVoiceIntoBankFile (writeFile (folder.folder.getChildFile ("s.syx"), shortDump)); },
          "Not a bank: No 32-voice Opaltone bank (a 4104-byte SysEx dump) was found in that file." },
        { "a long blank file, read as far as the load looks",
          [&] { e.loadRomOrVoicesFile (writeFile (folder.folder.getChildFile ("big.bin"), big), true); },
          "Not a firmware ROM: " },
        { "a blank image", [&] { e.loadRomOrVoicesFile (writeFile (folder.folder.getChildFile ("z.bin"), notRom), true); },
          "Not a firmware ROM: " },
        { "an empty bank file", [&] { e.importBankFile (emptyFile ("empty.syx")); },
          "Import failed: No 32-voice Opaltone bank (a 4104-byte SysEx dump) was found in that file." },
        { "saving into an empty file", [&] { e.saveVoiceIntoBankFile (emptyFile ("empty2.syx")); },
          "Not a bank: No 32-voice Opaltone bank (a 4104-byte SysEx dump) was found in that file." },
        { "an empty firmware file", [&] { e.loadRomOrVoicesFile (emptyFile ("empty.bin"), true); },
          "Not a firmware ROM: The file could not be read." },
        { "an empty voice file", [&] { e.loadRomOrVoicesFile (emptyFile ("empty-voices.bin"), false); },
          "Not a voice bank: That file is too small to contain a 32-voice bank." },
        { "voices of no whole bank",
          [&] { e.loadRomOrVoicesFile (writeFile (folder.folder.getChildFile ("v.bin"), oddVoices), false); },
          "Not a voice bank: " },
    };
    // Every refusal is compared with the same state, so a change left by one case would also fail
    // the cases after it.
    for (const auto& c : refused)
    {
        c.act();
        EXPECT_TRUE (e.lastAlert().startsWith (c.alert)) << c.what << ": " << e.lastAlert();
        EXPECT_EQ (stateBefore(), held) << c.what;
    }
    // A bank file that cannot be read imports nothing and shows no message.
    const auto shown = e.lastAlert();
    // This file was never created. The alert must still be the one from the last refused case.
    e.importBankFile (folder.folder.getChildFile ("none.syx"));
    EXPECT_EQ (e.lastAlert(), shown) << "a missing bank file";
    EXPECT_EQ (stateBefore(), held) << "a missing bank file";
    // Still only STARTER, so none of the refused files has added an entry.
    EXPECT_EQ (e.bankBox.getNumItems(), 1);
    // Eight banks and a tail: the first eight are taken, the tail is not looked at.
    e.loadRomOrVoicesFile (writeFile (folder.folder.getChildFile ("tail.bin"), longOddVoices), false);
    // Eight banks take 8 x 4096 = 32768 of the 40000 bytes, and the other 7232 are ignored. The
    // box then has those eight and STARTER.
    EXPECT_EQ (p.getRomStore().bankCount(), 8) << e.lastAlert();
    EXPECT_EQ (e.bankBox.getNumItems(), 9);
    drainMessages();
}

// Covers both ends of the size check: a large but real collection has to be read and written back
// whole, and a file one byte past the limit has to be turned away by the import and by both ways
// of saving.
TEST (OpaltoneEditor, ABankFileOfAFewHundredBanksIsReadWholeAndOnePastAnyCollectionSaysWhy)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    TemporaryFolder folder;
    oplt::Bank first {}, other {};
    // Fills both banks in one pass with voices that differ only in name, so a name read back tells
    // which dump it came from.
    for (int v = 0; v < oplt::bankVoices; ++v)
        for (const auto& [bank, name] : { std::pair { &first, "FIRST " }, std::pair { &other, "OTHER " } })
        {
            oplt::Voice voice;
            oplt::fillInitVoice (voice);
            oplt::setVoiceName (voice, name + juce::String (v + 1));
            oplt::packVoice (voice, bank->data() + (size_t) v * oplt::packedVoiceBytes);
        }
    // 320 banks, 1.3 MB: the first is imported, the slot saved into it, the
    // other 319 written back as they were.
    auto bytes = oplt::makeBankSysEx (first);
    const auto next = oplt::makeBankSysEx (other);
    // Starts at 1 because bytes already holds the first dump. The total is 320 x 4104 = 1313280
    // bytes.
    for (int n = 1; n < 320; ++n)
        bytes.append (next.getData(), next.getSize());
    const auto file = writeFile (folder.folder.getChildFile ("Collection.syx"), bytes);

    e.importBankFile (file);
    EXPECT_EQ (e.bankBox.getText(), "USER: Collection");
    // The file holds 320 banks, and the name shows that the first one was taken.
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "FIRST 1");
    // Saves over the very file that was imported. Index 4 is slot 5.
    e.saveVoiceIntoSlot (file, 4, "Kept");
    EXPECT_EQ (e.lastAlert(), "Saved: \"Kept\" written to slot 5 of\nCollection.syx");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // A save replaces bytes in place, so the file must neither grow nor lose the dumps behind the
    // first.
    ASSERT_EQ (after.getSize(), bytes.getSize());
    oplt::Bank read;
    ASSERT_TRUE (oplt::findBankSysEx (after.getData(), after.getSize(), read));
    EXPECT_EQ (oplt::getVoiceName (oplt::voiceFromBank (read, 4)), "Kept");
    // Compares everything from the second dump on: 319 x 4104 = 1309176 bytes. The first dump is
    // left out because its slot and checksum were meant to change.
    EXPECT_EQ (std::memcmp (static_cast<const char*> (after.getData()) + next.getSize(),
                            static_cast<const char*> (bytes.getData()) + next.getSize(), bytes.getSize() - next.getSize()),
               0);

    // Past the size of half a million voices the file is not read, and the
    // alert says why; nothing changes.
    juce::MemoryBlock held;
    p.getStateInformation (held);
    const auto huge = folder.folder.getChildFile ("huge.syx");
    ASSERT_TRUE (huge.create());
    // Extending a file with truncate sets its length without writing the contents, so a file just
    // one byte over the limit costs little time to make.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), (off_t) brimvale::maxOpaltoneSysExBytes + 1), 0);
    // The reason is the same for the three calls and only the opening words tell an import from a
    // save. The slot save is tried directly as well, so it has to check the size on its own and
    // not rely on an earlier step having done so.
    e.importBankFile (huge);
    EXPECT_EQ (e.lastAlert(), "Import failed: That file is too large to be an Opaltone file.");
    e.saveVoiceIntoBankFile (huge);
    EXPECT_EQ (e.lastAlert(), "Save failed: That file is too large to be an Opaltone file.");
    e.saveVoiceIntoSlot (huge, 0, "X");
    EXPECT_EQ (e.lastAlert(), "Save failed: That file is too large to be an Opaltone file.");
    // The refused saves must not have shortened or rewritten the file.
    EXPECT_EQ (huge.getSize(), (juce::int64) brimvale::maxOpaltoneSysExBytes + 1);
    juce::MemoryBlock now;
    p.getStateInformation (now);
    EXPECT_EQ (now, held);
    drainMessages();
}

// A restored state can name files that this machine has never read. The editor offers such a path
// as the starting place of the matching dialog, and drops it once that file has been loaded. True
// asks for the firmware dialog and false for the one for voices.
TEST (OpaltoneEditor, TheRomDialogsOpenAtTheFilesAPatchNamesButThatWereNotReadHere)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    EXPECT_EQ (e.romChooserStart (true), juce::File()) << "nothing named: JUCE's default";
    EXPECT_EQ (e.romChooserStart (false), juce::File());

    // A patch from elsewhere names both files; neither was chosen here.
    TemporaryFolder folder;
    const auto image = folder.folder.getChildFile ("their.bin"), voices = folder.folder.getChildFile ("their-voices.bin");
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // The saved state is XML in JUCE's binary wrapping. It is unwrapped, given the two paths and
    // wrapped again into the same block, so everything else in it stays as the processor wrote it.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("romPath", image.getFullPathName());
    xml->setAttribute ("voicesPath", voices.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    // Neither file exists yet, so the restore can only remember the names.
    EXPECT_FALSE (p.isRomLoaded());
    EXPECT_EQ (e.romChooserStart (true), image);
    EXPECT_EQ (e.romChooserStart (false), voices);

    // Once the voices are chosen and read, that dialog opens where JUCE likes.
    e.loadRomOrVoicesFile (writeFile (voices, factoryVoices()), false);
    EXPECT_TRUE (p.getRomStore().hasFactoryVoices());
    // Only the voices have been read, so only their dialog loses its starting place. The firmware
    // path must stay, which shows that the two are tracked separately.
    EXPECT_EQ (e.romChooserStart (false), juce::File());
    EXPECT_EQ (e.romChooserStart (true), image);
    drainMessages();
}

// Opens the instrument from its card on the canvas, as a user of the host would, instead of
// through a bare processor.
TEST (OpaltoneEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.opaltone", 100, 100);
    ASSERT_GT (card, 0);
    // The module was added behind the canvas's back, so the cards are rebuilt before one of them
    // is opened.
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // Every seventh pixel in each direction is enough to tell a drawn instrument from an empty
    // panel, and far quicker than reading them all.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u) << "the whole instrument is drawn, not a blank panel";
    // The view is checked only after the queue is drained, so that a close posted from the
    // button's handler has had time to finish.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// Three window sizes in turn: the design size, where the table's numbers can be read directly,
// then the smallest and the largest, where only the transform of the first child may change and
// not the bounds inside it.
TEST (OpaltoneEditorLayout, TheDesignRowsStandWhereTheyBelongAndScaleTogether)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    e.setSize (1180, 594);
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* what;
        juce::Component* c;
        R bounds;
    };
    // The rows add up within the design: the operator card ends at 94 + 106 = 200, the envelopes
    // start 8 lower at 208, and the keyboard ends at 514 + 72 = 586, 8 above the bottom edge. The
    // effects page covers the area of all the cards and panels between header and keyboard.
    const Case cases[] = {
        { "LCD", &e.display, { 792, 8, 380, 78 } },
        { "OP1 button", &e.operatorButtons[0], { 14, 122, 65, 34 } },
        { "OP1 level", e.outputKnobs[0].get(), { 82, 122, 34, 34 } },
        { "OP2 button", &e.operatorButtons[1], { 122, 122, 65, 34 } },
        { "OP3 level", e.outputKnobs[2].get(), { 298, 122, 34, 34 } },
        { "OP4 button", &e.operatorButtons[3], { 14, 162, 65, 34 } },
        { "operator card", &e.outputCard, { 8, 94, 330, 106 } },
        { "envelopes", &e.envelopeView, { 8, 208, 330, 122 } },
        { "algorithm card", &e.algorithmCard, { 8, 338, 330, 168 } },
        { "operator panel", e.operatorPanels[0].get(), { 346, 94, 826, 236 } },
        { "global panel", e.globalPanel.get(), { 346, 338, 826, 168 } },
        { "keyboard", e.keyboard.get(), { 8, 514, 1164, 72 } },
        { "effects page", e.effectsPanel.get(), { 8, 94, 1164, 412 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;
    // The on-screen keyboard reaches every note, as JUCE's keyboard does.
    EXPECT_EQ (e.keyboard->getRangeStart(), 0);
    EXPECT_EQ (e.keyboard->getRangeEnd(), 127);
    struct Left
    {
        const char* what;
        juce::Component* c;
        int x, width;
    };
    // Fixed positions from the right end of the row. Since ">" ends at 564 + 32 = 596, there are
    // 10 before INIT at 606, while "<" ends at 560, only 4 before ">".
    for (const auto& c : { Left { "chevron", &e.romButton, 748, 34 }, Left { "FILE", &e.fileButton, 672, 70 },
                           Left { "INIT", &e.initButton, 606, 58 }, Left { ">", &e.nextButton, 564, 32 },
                           Left { "<", &e.previousButton, 528, 32 } })
    {
        EXPECT_EQ (c.c->getX(), c.x) << c.what;
        EXPECT_EQ (c.c->getWidth(), c.width) << c.what;
        EXPECT_EQ (c.c->getY(), 8) << c.what;
        EXPECT_EQ (c.c->getHeight(), 32) << c.what;
    }
    // Title, FX, bank and voice boxes fill the row up to "<" with their gaps.
    EXPECT_EQ (e.fxButton.getX(), e.title.getRight() + 6);
    EXPECT_EQ (e.bankBox.getX(), e.fxButton.getRight() + 10);
    EXPECT_EQ (e.bankBox.getWidth(), 140);
    EXPECT_EQ (e.programBox.getX(), e.bankBox.getRight() + 6);
    // The title's own width is not fixed here. The checks link each control to its neighbour, and
    // 522 pins the end of the chain 6 before "<".
    EXPECT_EQ (e.programBox.getRight(), 522);

    // At the smallest window the design scales by 480 / 594, centred: about 3 px each side.
    e.setSize (960, 480);
    // The horizontal offset follows from the scale: 1180 x 480 / 594 is about 953.5, which leaves
    // 6.5 of the 960, half of it on each side. The height is filled completely, so the vertical
    // offset is 0.
    const auto t = e.getChildComponent (0)->getTransform();
    EXPECT_NEAR (t.mat00, 480.0f / 594.0f, 1e-5f);
    EXPECT_NEAR (t.mat11, 480.0f / 594.0f, 1e-5f);
    EXPECT_NEAR (t.mat02, (960.0f - 1180.0f * 480.0f / 594.0f) / 2.0f, 1e-3f);
    EXPECT_NEAR (t.mat02, 3.23f, 0.01f);
    EXPECT_NEAR (t.mat12, 0.0f, 1e-3f);
    EXPECT_EQ (e.display.getBounds(), R (792, 8, 380, 78)) << "the design itself does not move";

    // The largest window: the width decides (2.03, though the height would allow 2.69), bands above and below.
    ASSERT_TRUE (e.isResizable());
    ASSERT_NE (e.getConstrainer(), nullptr);
    // These limits are the two extreme sizes laid out in this test. If they change, the sizes used
    // here have to change with them.
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 960);
    EXPECT_EQ (e.getConstrainer()->getMinimumHeight(), 480);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 2400);
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 1600);
    e.setSize (2400, 1600);
    const auto large = e.getChildComponent (0)->getTransform();
    EXPECT_NEAR (large.mat00, 2400.0f / 1180.0f, 1e-5f);
    EXPECT_NEAR (large.mat02, 0.0f, 1e-3f);
    // At this scale the design is about 1208.1 high, so bands of about 195.9 remain above and
    // below.
    EXPECT_NEAR (large.mat12, (1600.0f - 594.0f * 2400.0f / 1180.0f) / 2.0f, 1e-3f);
    // Back to the smallest size, which also gives a small picture to sample: 192 x 96 points at a
    // step of 5.
    e.setSize (960, 480);

    const auto snapshot = e.createComponentSnapshot (e.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u) << "not one flat colour";
}

// The function row under the top row: VOL, TUNE, POLY, RETAIN, PORTA,
// PitchB, four controller columns, MORE, and DC Block at the right end; the
// seven bars share what the fixed widths leave, so MORE keeps its 58.
TEST (OpaltoneEditorLayout, TheFunctionRowSharesItsWidthAmongTheBars)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    e.setSize (1180, 594);
    // The controls are counted from 0 at the left, with VOL at 0, MORE at 14 and DC Block at 15.
    // The numbers below rely on this order.
    ASSERT_EQ (e.functionControlCount(), 16);
    const auto bounds = [&e] (int i) { return e.functionControl (i).getBounds(); };
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (bounds (i).getY(), 52) << i;
        EXPECT_EQ (bounds (i).getHeight(), 30) << i;
    }
    using R = juce::Rectangle<int>;
    // Ends at 752 + 30 = 782, 10 before the display at 792.
    EXPECT_EQ (bounds (15), R (752, 52, 30, 30)) << "DC Block";
    // The caption's width depends on the font the system supplies, so it is measured in the same
    // way as the layout does it instead of being written as a number.
    const int k = (int) std::ceil (brvl_opaltone::opltui::measureTextWidth (juce::Font (10.0f), "VOL") + 9.0f);
    EXPECT_EQ (bounds (0), R (8, 52, 30 + k, 30)) << "VOL: the knob and its caption";
    // Each entry ties a control's left edge to the right edge of the one before it. Together they
    // form an unbroken chain from VOL to MORE, so one bar of the wrong width would push the rest
    // along and miss MORE's fixed place.
    const struct
    {
        int from, to, gap;
    } gaps[] = { { 0, 1, 6 }, { 1, 2, 4 }, { 2, 3, 4 }, { 3, 4, 4 }, { 4, 5, 4 }, { 5, 6, 6 }, { 6, 7, 2 },
                 { 7, 8, 4 }, { 8, 9, 2 }, { 9, 10, 4 }, { 10, 11, 2 }, { 11, 12, 4 }, { 12, 13, 2 }, { 13, 14, 6 } };
    for (const auto& g : gaps)
        EXPECT_EQ (bounds (g.to).getX(), bounds (g.from).getRight() + g.gap) << g.from << " to " << g.to;
    EXPECT_EQ (bounds (2).getWidth(), 44) << "POLY";
    EXPECT_EQ (bounds (3).getWidth(), 52) << "RETAIN";
    // The four assignment buttons stand at the odd places from 7 to 13, each 2 to the right of the
    // bar it belongs to.
    for (const int menu : { 7, 9, 11, 13 })
        EXPECT_EQ (bounds (menu).getWidth(), 16) << menu;
    // The row from 8 to 748 is 740 wide. Gaps take 54, the fixed controls 44 + 52 + 4 x 16 + 58 =
    // 218 and VOL 30 + k, which leaves 438 - k for the seven bars to share.
    EXPECT_EQ (bounds (14), R (690, 52, 58, 30)) << "MORE, 4 short of DC Block";
    // The bars stay where they are whether PORTA reads PORTA or GLISS.
    std::vector<R> before;
    for (int i = 0; i < 16; ++i)
        before.push_back (bounds (i));
    auto& tree = rig.processor.getParameterTree();
    auto* gliss = tree.getParameter ("fnPortaGliss");
    // The value is normalised, so 1 switches glissando on.
    gliss->setValueNotifyingHost (1.0f);
    drainMessages();
    // Laid out again by hand, since unchanged bounds would mean nothing if no layout had run after
    // the switch.
    e.resized();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (bounds (i), before[(size_t) i]) << i;
    // Proves that the caption did change; without it the comparison above could pass with the
    // control still reading PORTA.
    EXPECT_EQ (e.functionControl (4).getProperties()[brvl_opaltone::opltui::captionProperty()].toString(), "GLISS");
}

// Protects a user's file: a save may touch the 128 bytes of one slot and the checksum of the dump
// that holds it. The second dump and the bytes after it stand for whatever else such a file
// contains.
TEST (OpaltoneEditorLayout, SavingIntoSlotSevenChangesOnlyThatSlotAndItsChecksumInPlace)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    TemporaryFolder folder;
    oplt::Bank first {}, second {};
    juce::Random random (77);
    // The same seed gives the same bytes on each run, so a failure can be repeated. Seven-bit
    // values keep the banks valid as SysEx data.
    for (auto* bank : { &first, &second })
        for (auto& b : *bank)
            b = (juce::uint8) random.nextInt (128);
    auto bytes = oplt::makeBankSysEx (first);
    const auto next = oplt::makeBankSysEx (second);
    bytes.append (next.getData(), next.getSize());
    // Bytes that belong to no bank dump. They have to come back unchanged at the end of the file.
    const juce::uint8 trailer[] = { 0xf0, 0x43, 0x10, 0x7f, 0xf7, 0x00, 0x55 };
    bytes.append (trailer, sizeof (trailer));
    const auto file = folder.folder.getChildFile ("two.syx");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // Bank 0 is the starter bank here and 3 is its fourth voice, which has nothing to do with the
    // random bytes in the file.
    rig.processor.selectBankVoice (0, 3);
    rig.editor->saveVoiceIntoSlot (file, 6, "Organ");
    EXPECT_EQ (rig.editor->lastAlert(), "Saved: \"Organ\" written to slot 7 of\ntwo.syx");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    ASSERT_EQ (after.getSize(), bytes.getSize());
    const auto* a = static_cast<const juce::uint8*> (after.getData());
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // Offsets in the first dump: slot 7 runs from 6 + 768 = 774 up to but not including 902, and
    // the checksum is at 4102, right after the data.
    const size_t slotStart = 6 + 6 * 128, slotEnd = slotStart + 128, checksum = 6 + 4096;
    int changed = 0;
    for (size_t i = 0; i < after.getSize(); ++i)
    {
        // Some bytes in the slot may happen to match the old ones, so they are counted and at
        // least one must differ. A stray change elsewhere stops the test at its first byte instead
        // of reporting thousands.
        if (i >= slotStart && i < slotEnd)
            changed += a[i] != b[i] ? 1 : 0;
        else if (i != checksum)
            ASSERT_EQ (a[i], b[i]) << "byte " << i << " lies outside slot 7 of the first dump";
    }
    EXPECT_GT (changed, 0);
    // The sum runs over the new file, so a checksum left from before the save would almost surely
    // fail. It reaches 4096 x 127 = 520192 at most and fits an int, and masking the negative
    // difference still gives its value modulo 128.
    EXPECT_EQ (a[checksum], (juce::uint8) ((0x100 - [&] {
                                                int sum = 0;
                                                for (size_t i = 6; i < 6 + 4096; ++i)
                                                    sum += a[i];
                                                return sum;
                                            }()) & 0x7f));
    oplt::Bank read;
    // The search returns the first dump, which is the one the save must have changed.
    ASSERT_TRUE (oplt::findBankSysEx (after.getData(), after.getSize(), read));
    EXPECT_EQ (brvl_opaltone::vcedName (oplt::voiceFromBank (read, 6)).trim(), "Organ");
    // Written through a temporary file beside it, which is gone again.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// No messages are drained between the parameter change and the checks, so the bar and both
// tooltips must follow at once.
TEST (OpaltoneEditorLayout, ABendStepDimsThePitchBendBarAndSaysWhy)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto* content = rig.editor->getChildComponent (0);
    // Searches the design's direct children and returns the first whose tooltip begins with the
    // given text, or null. The controls have no public names here, so a reworded tooltip would
    // break the search.
    auto findByTooltip = [content] (const juce::String& start) -> juce::Component* {
        for (auto* c : content->getChildren())
            if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (c); t != nullptr && t->getTooltip().startsWith (start))
                return c;
        return nullptr;
    };
    auto* bend = findByTooltip ("Pitch Bend Range");
    auto* more = findByTooltip ("Pitch Bend Step:");
    ASSERT_NE (bend, nullptr);
    ASSERT_NE (more, nullptr);
    EXPECT_FLOAT_EQ (bend->getAlpha(), 1.0f);
    auto* step = rig.processor.getParameterTree().getParameter ("fnPbStep");
    // The host interface takes values from 0 to 1, so 3 semitones are converted first. Passing 3
    // directly would be outside that range.
    step->setValueNotifyingHost (step->convertTo0to1 (3.0f));
    // The tolerance is needed because JUCE keeps a component's alpha in 256 steps, so 0.45 does
    // not come back exactly.
    EXPECT_NEAR (bend->getAlpha(), 0.45f, 0.01f);
    EXPECT_TRUE (dynamic_cast<juce::SettableTooltipClient*> (bend)->getTooltip().contains ("not in use while Pitch Bend Step is 3"));
    EXPECT_TRUE (dynamic_cast<juce::SettableTooltipClient*> (more)->getTooltip().startsWith ("Pitch Bend Step: 3 st, "));
}

// Tests the text function on its own, so no display is needed. The lines are joined with "|" to
// compare each readout as one string.
TEST (OpaltoneEditorLayout, TheFrequencyReadoutSaysWhatTheOperatorPlays)
{
    struct Case
    {
        int mode, coarse, fine, detune;
        const char* lines;
    };
    // Ratio mode: coarse 0 counts as 0.5 and fine adds hundredths of the ratio, so 0 and 3 give
    // 0.5 x 1.03 = 0.515. Detune is centred at 7 and moves 1.7 cents a step, 11.9 at either end.
    // Fixed mode: the power of ten is coarse modulo 4 plus fine / 100, so 3 and 50 give 10 to the
    // 3.5, about 3162 Hz, and coarse 4 starts over at 1 Hz.
    for (const auto& c : { Case { 0, 1, 0, 7, "RATIO  x1.00|at C3  261.6 Hz|DETUNE centre" },
                           Case { 0, 0, 0, 7, "RATIO  x0.50|at C3  130.8 Hz|DETUNE centre" },
                           // The ratio the operator plays, in single precision: 0.505 is a hair below.
                           Case { 0, 0, 1, 7, "RATIO  x0.50|at C3  132.1 Hz|DETUNE centre" },
                           Case { 0, 0, 3, 7, "RATIO  x0.51|at C3  134.7 Hz|DETUNE centre" },
                           Case { 0, 1, 0, 0, "RATIO  x1.00|at C3  259.8 Hz|DETUNE -11.9 ct" },
                           Case { 0, 1, 0, 14, "RATIO  x1.00|at C3  263.4 Hz|DETUNE +11.9 ct" },
                           Case { 1, 2, 0, 7, "FIXED  100.0 Hz|on every key|DETUNE centre" },
                           Case { 1, 3, 50, 7, "FIXED  3.16 kHz|on every key|DETUNE centre" },
                           Case { 1, 4, 0, 7, "FIXED  1.0 Hz|on every key|DETUNE centre" } })
        EXPECT_EQ (brvl_opaltone::opltui::frequencyReadoutLines (c.mode, c.coarse, c.fine, c.detune).joinIntoString ("|"),
                   c.lines)
            << c.mode << " " << c.coarse << " " << c.fine << " " << c.detune;
}

// Feedback is held to 0 to 7, so -3 looks like 0 and 9 like 7. Only 0 is dashed. The line grows
// from 1.1 by 0.5 over seven steps, which makes feedback 1 come out at 1.1 + 0.5 / 7 = 1.1714.
TEST (OpaltoneEditorLayout, TheFeedbackLoopGrowsFromAFaintDashToASolidLine)
{
    struct Case
    {
        int feedback, alphaByte;
        float thickness;
        bool dashed;
    };
    for (const auto& c : { Case { 0, 89, 1.1f, true }, Case { -3, 89, 1.1f, true }, Case { 1, 157, 1.1714f, false },
                           Case { 7, 255, 1.6f, false }, Case { 9, 255, 1.6f, false } })
    {
        const auto style = brvl_opaltone::opltui::feedbackLoopStyle (c.feedback);
        // The alpha is compared as a byte, the precision a colour has, so differences too small to
        // be drawn do not fail the test.
        EXPECT_EQ (juce::roundToInt (style.alpha * 255.0f), c.alphaByte) << c.feedback;
        EXPECT_NEAR (style.thickness, c.thickness, 1e-3f) << c.feedback;
        EXPECT_EQ (style.dashed, c.dashed) << c.feedback;
    }
}

// One digit is padded with a space, while 105 keeps its last two digits with the zero: "05". Zero
// and negative numbers give two spaces, so the text is two characters wide in each case.
TEST (OpaltoneEditorLayout, TheDisplayNumberShowsTwoDigitsAtMost)
{
    struct Case
    {
        int number;
        const char* digits;
    };
    for (const auto& c : { Case { 1, " 1" }, Case { 32, "32" }, Case { 0, "  " }, Case { 105, "05" }, Case { -4, "  " } })
        EXPECT_EQ (brvl_opaltone::opltui::lcdNumberDigits (c.number), c.digits) << c.number;
}

namespace
{
// A menu's entries as text: "# header", "-" for a separator, "[x] item" when
// ticked, "> title" for a submenu.
juce::StringArray menuEntries (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    // Reads the top level only, so a submenu appears as its title. The iterator stands before the
    // first item, so next has to succeed before getItem may be called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Headers, separators and submenus are sorted out first, because only a plain entry is
        // given its tick here.
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            out.add ("# " + item.text);
        else if (item.isSeparator)
            out.add ("-");
        else if (item.subMenu != nullptr)
            out.add ("> " + item.text);
        else
            out.add ((item.isTicked ? "[x] " : "") + item.text);
    }
    return out;
}

// Finds an entry by its exact text, also inside submenus, or returns null. The pointer leads into
// the menu passed in, so it is valid only as long as that menu lives. A menu returned straight
// into the call lasts to the end of the statement, which is long enough to run the entry's action.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}
} // namespace

// Runs the entries' actions without opening a menu on screen. Each call of controllerMenu or
// moreMenu builds a new menu from the current settings, while a menu already held keeps its old
// ticks and titles.
TEST (OpaltoneEditorLayout, TheFunctionMenusNameTheirSettingsAndChangeThem)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    auto& tree = rig.processor.getParameterTree();
    // Turns the parameter's normalised value back into its own units, so channel 5 reads as 5 and
    // a switch as 0 or 1.
    const auto value = [&tree] (const char* id) {
        auto* p = tree.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    };

    // A controller's assignments, the mod wheel's pitch on by default.
    auto wheel = e.controllerMenu (0);
    EXPECT_EQ (menuEntries (wheel), juce::StringArray ({ "# Mod Wheel", "[x] Pitch  (vibrato depth)",
                                                         "Amplitude  (tremolo depth)",
                                                         "EG Bias  (level of operators with Amp Mod Sens)" }));
    const auto* amp = findItem (wheel, "Amplitude  (tremolo depth)");
    ASSERT_NE (amp, nullptr);
    // Runs the entry as a choice in the menu would. Pitch was on already and stays on, so the
    // assignments can be combined, as the tooltip below shows.
    amp->action();
    EXPECT_EQ (value ("fnMwAmp"), 1.0f);
    auto* content = e.getChildComponent (0);
    juce::Component* wheelButton = nullptr;
    for (auto* c : content->getChildren())
        if (c->getTitle() == "Mod Wheel assignment")
            wheelButton = c;
    ASSERT_NE (wheelButton, nullptr);
    EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (wheelButton)->getTooltip(),
               "Mod Wheel assignment: Pitch, Amplitude. Click to change, twice to reset.");
    // Both were on, so choosing each again turns it off and leaves the wheel with nothing
    // assigned. The tooltip has to say so without any messages being drained.
    findItem (e.controllerMenu (0), "Pitch  (vibrato depth)")->action();
    findItem (e.controllerMenu (0), "Amplitude  (tremolo depth)")->action();
    EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (wheelButton)->getTooltip(),
               "Mod Wheel assignment: nothing. Click to change, twice to reset.");
    // Aftertouch has the same three entries but none ticked: only the mod wheel starts with an
    // assignment.
    EXPECT_EQ (menuEntries (e.controllerMenu (3)).joinIntoString ("|"),
               "# Aftertouch|Pitch  (vibrato depth)|Amplitude  (tremolo depth)|EG Bias  (level of operators with Amp Mod Sens)");

    // MORE: its four settings under their headings, each submenu titled with what is set.
    const auto more = e.moreMenu();
    EXPECT_EQ (menuEntries (more), juce::StringArray ({ "# Pitch Bend", "> Pitch Bend Step:  Off", "# Portamento",
                                                        "Glissando  (glide in semitone steps)", "# MIDI",
                                                        "> Receive Channel:  Omni", "# Memory",
                                                        "Memory Protect  (refuse voice / bank dumps arriving over MIDI)" }));
    juce::PopupMenu::MenuItemIterator top (more);
    // Collected from the top level in menu order, so index 0 is Pitch Bend Step and index 1 is
    // Receive Channel.
    std::vector<juce::StringArray> submenus;
    while (top.next())
        if (top.getItem().subMenu != nullptr)
            submenus.push_back (menuEntries (*top.getItem().subMenu));
    ASSERT_EQ (submenus.size(), 2u);
    // "Off", a separator and the twelve steps; the channels likewise.
    EXPECT_EQ (submenus[0].size(), 14);
    // After "Off" and the separator, a step of n semitones is at index n + 1. The reach in
    // brackets is the largest multiple of the step within an octave: 5 gives 10, since 15 would
    // pass 12.
    EXPECT_EQ (submenus[0][0], "[x] Off  (smooth bend over PitchB's range)");
    EXPECT_EQ (submenus[0][1], "-");
    EXPECT_EQ (submenus[0][2], "1 semitone  (up to an octave)");
    EXPECT_EQ (submenus[0][6], "5 semitones  (up to 10 semitones)");
    EXPECT_EQ (submenus[0][13], "12 semitones  (up to an octave)");
    EXPECT_EQ (submenus[1].size(), 18);
    EXPECT_EQ (submenus[1][0], "[x] Omni  (every channel)");
    EXPECT_EQ (submenus[1][1], "-");
    // Channel c is likewise at index c + 1, so channel 16 is the last of the 18 entries.
    EXPECT_EQ (submenus[1][17], "Channel 16");

    // The menu built earlier is used for all three choices. Its actions still reach the parameters
    // even though its own ticks and titles are out of date by then.
    findItem (more, "Channel 5")->action();
    findItem (more, "Memory Protect  (refuse voice / bank dumps arriving over MIDI)")->action();
    findItem (more, "4 semitones  (up to an octave)")->action();
    EXPECT_EQ (value ("fnMidiChannel"), 5.0f);
    EXPECT_EQ (value ("fnMemProtect"), 1.0f);
    EXPECT_EQ (value ("fnPbStep"), 4.0f);
    // Built anew, because the new values can only be seen in a menu made after the changes.
    const auto again = menuEntries (e.moreMenu());
    EXPECT_TRUE (again.contains ("> Receive Channel:  5"));
    EXPECT_TRUE (again.contains ("> Pitch Bend Step:  4 st"));
    EXPECT_TRUE (again.contains ("[x] Memory Protect  (refuse voice / bank dumps arriving over MIDI)"));
    findItem (e.moreMenu(), "Memory Protect  (refuse voice / bank dumps arriving over MIDI)")->action();
    EXPECT_EQ (value ("fnMemProtect"), 0.0f) << "choosing it again turns it off";

    // Twice on a menu button resets what its menu sets, and the tooltips follow at once.
    const auto menuButton = [content] (const juce::String& title) {
        for (auto* c : content->getChildren())
            if (c->getTitle() == title)
                return dynamic_cast<brvl_opaltone::opltui::MenuButton*> (c);
        return (brvl_opaltone::opltui::MenuButton*) nullptr;
    };
    // Pitch and amplitude are both off by now, so with EG Bias on the wheel differs from its
    // defaults in two places. The reset has to switch one on and the other off, and clearing
    // everything would fail.
    findItem (e.controllerMenu (0), "EG Bias  (level of operators with Amp Mod Sens)")->action();
    auto* wheelMenu = menuButton ("Mod Wheel assignment");
    ASSERT_NE (wheelMenu, nullptr);
    ASSERT_TRUE (wheelMenu->onDoubleClick);
    wheelMenu->onDoubleClick();
    EXPECT_EQ (value ("fnMwPitch"), 1.0f) << "the wheel's pitch is on by default";
    EXPECT_EQ (value ("fnMwAmp"), 0.0f);
    EXPECT_EQ (value ("fnMwEgBias"), 0.0f);
    EXPECT_EQ (wheelMenu->getTooltip(), "Mod Wheel assignment: Pitch. Click to change, twice to reset.");
    EXPECT_TRUE (wheelMenu->isLit);
    // The bend step is still 4 from above, so three of the four settings are away from their
    // defaults when the reset runs. Only Memory Protect is off already.
    findItem (e.moreMenu(), "Channel 9")->action();
    findItem (e.moreMenu(), "Glissando  (glide in semitone steps)")->action();
    auto* moreMenuButton = menuButton ("More function settings");
    ASSERT_NE (moreMenuButton, nullptr);
    moreMenuButton->onDoubleClick();
    // All four have 0 as their default, which means no bend step, no glissando, every channel and
    // no protection.
    for (const auto* id : { "fnPbStep", "fnPortaGliss", "fnMidiChannel", "fnMemProtect" })
        EXPECT_EQ (value (id), 0.0f) << id;
    EXPECT_EQ (moreMenuButton->getTooltip(), "Pitch Bend Step: off, Glissando: off, MIDI channel: Omni, Memory Protect: "
                                             "off. Click for the menu, twice to reset them all.");
}

// Compares complete menus, ids included, because handleRomMenuResult acts on the id alone: an
// entry with the right text and the wrong id would do something else.
TEST (OpaltoneEditorLayout, TheFileAndRomMenusListTheirItemsAndWhatIsLoaded)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    // Each entry with its id, a disabled one in parentheses.
    const auto entries = [] (const juce::PopupMenu& menu) {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            const auto text = item.isSectionHeader ? "# " + item.text
                              : item.isSeparator   ? juce::String ("-")
                                                   : juce::String (item.itemID) + " " + item.text;
            // Headers and separators are left without parentheses whatever their enabled flag
            // says, since they cannot be chosen anyway.
            out.add (item.isEnabled || item.isSeparator || item.isSectionHeader ? text : "(" + text + ")");
        }
        return out;
    };
    EXPECT_EQ (entries (e.fileMenu()),
               juce::StringArray ({ "1 Import bank (.syx)...", "-", "2 Export current voice (.syx)...",
                                    "3 Export bank (.syx)...", "-", "4 Save voice into existing bank (.syx)..." }));

    // Entries 3 and 4 only report what is loaded and are never meant to be chosen, so they are
    // disabled. Entries 5 and 6 are disabled here because there is nothing to unload.
    juce::StringArray rom ({ "1 Load firmware ROM (opaltone.bin)...", "2 Load factory voices (voices.bin)...", "-",
                             "(3 Firmware: not loaded)", "(4 Voices: not loaded (starter bank))", "-",
                             "(5 Unload Firmware)", "(6 Unload Factory Voices)" });
    // The header repeats the processor's status, so it is taken from there. Its opening words are
    // checked separately below.
    rom.insert (0, "# " + rig.processor.getStatusText());
    EXPECT_EQ (entries (e.romMenu()), rom);
    EXPECT_TRUE (rig.processor.getStatusText().startsWith ("Native FM (no ROM)"));

    // Factory voices from a file with a long name: the line shows its last 28
    // characters, and they can be unloaded.
    TemporaryFolder folder;
    // The name has 37 characters. Its last 28 are "factory-voices-cartridge.bin", so the leading
    // "opaltone-" is cut from the menu line.
    e.loadRomOrVoicesFile (writeFile (folder.folder.getChildFile ("opaltone-factory-voices-cartridge.bin"), factoryVoices()),
                           false);
    const auto loaded = entries (e.romMenu());
    // The header and the eight entries. Counting the separators too, the voices line is at index 5
    // and the unload entries at 7 and 8.
    ASSERT_EQ (loaded.size(), 9);
    EXPECT_EQ (loaded[5], "(4 Voices: factory-voices-cartridge.bin)");
    // Loading voices must not enable the entry that unloads the firmware, since no firmware has
    // been loaded.
    EXPECT_EQ (loaded[7], "(5 Unload Firmware)");
    EXPECT_EQ (loaded[8], "6 Unload Factory Voices");
    e.handleRomMenuResult (6);
    EXPECT_EQ (entries (e.romMenu())[5], "(4 Voices: not loaded (starter bank))");
    drainMessages();
}

TEST (OpaltoneEditor, AnUnnamedUserBankAndABlankVoiceNameAreListedPlainly)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    oplt::Bank bank;
    for (int v = 0; v < 32; ++v)
    {
        oplt::Voice voice;
        oplt::fillInitVoice (voice);
        // Only the first voice has a name made of spaces. The second keeps a normal one, so the
        // test shows that a blank name does not upset the list after it.
        oplt::setVoiceName (voice, v == 0 ? juce::String ("          ") : "V" + juce::String (v + 1));
        oplt::packVoice (voice, bank.data() + (size_t) v * oplt::packedVoiceBytes);
    }
    const auto dump = oplt::makeBankSysEx (bank);
    ASSERT_TRUE (rig.processor.importBankSysEx (dump.getData(), dump.getSize(), {}));
    drainMessages();
    EXPECT_EQ (e.bankBox.getSelectedId(), OpaltoneEditor::userBankId);
    // With no name passed to the import, the entry falls back to the word "bank".
    EXPECT_EQ (e.bankBox.getText(), "USER: bank");
    // The spaces are trimmed from the name, but the number and the space after it stay, so the
    // entry can still be chosen.
    EXPECT_EQ (e.programBox.getItemText (0), "01 ");
    EXPECT_EQ (e.programBox.getItemText (1), "02 V2");
    EXPECT_EQ (e.programBox.getSelectedId(), 1);

    // The processor names its bank anew (a restored state, a bank from the
    // canvas): the entry follows instead of showing a name the bank no longer has.
    ASSERT_TRUE (rig.processor.importBankSysEx (dump.getData(), dump.getSize(), "Renamed"));
    drainMessages();
    EXPECT_EQ (e.bankBox.getText(), "USER: Renamed");
    // STARTER and the one user entry, relabelled and not added a second time.
    EXPECT_EQ (e.bankBox.getNumItems(), 2);
}

// While the bank box shows the user bank, a program chosen in the program box
// plays that voice of the user bank; choosing the user bank again in the bank
// box plays its first voice and makes it the bank that plays.
TEST (OpaltoneEditor, TheProgramBoxPlaysFromTheUserBankTheBankBoxShows)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    auto& p = rig.processor;
    const auto bank = mineBank();
    const auto dump = oplt::makeBankSysEx (bank);
    ASSERT_TRUE (p.importBankSysEx (dump.getData(), dump.getSize(), "Mine"));
    drainMessages();
    ASSERT_EQ (e.bankBox.getSelectedId(), OpaltoneEditor::userBankId);

    // Id 3 is voice index 2. The user bank has to remain the bank that plays, or the name below
    // would come from the starter bank.
    e.programBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (p.isUserBankActive());
    EXPECT_EQ (p.getSelectedBankVoice(), 2);
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "MINE 3");

    // Away to the starter bank and back: the user bank's voice 1 plays.
    e.bankBox.setSelectedId (1, juce::sendNotificationSync);
    drainMessages();
    EXPECT_FALSE (p.isUserBankActive());
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), starterName (0));
    // Checked on the starter bank as well, so the program box is seen to follow the bank box after
    // each change of bank. It also leaves voice index 3 selected, which makes the return to voice
    // 0 below mean something.
    e.programBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), starterName (3));
    e.bankBox.setSelectedId (OpaltoneEditor::userBankId, juce::sendNotificationSync);
    // The notification is synchronous, so the processor and the program box must both be right
    // without draining messages.
    EXPECT_TRUE (p.isUserBankActive());
    EXPECT_EQ (p.getSelectedBankVoice(), 0);
    EXPECT_EQ (e.programBox.getSelectedId(), 1);
    // The box has to list the user bank again, not only play from it.
    EXPECT_EQ (e.programBox.getItemText (3), "04 MINE 4");
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), "MINE 1");
}

// What the header and the operator card tell a screen reader and a pointer
// that rests on them, and how the title and the OP buttons are dressed.
TEST (OpaltoneEditor, TheHeaderAndOperatorControlsNameThemselves)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    // What one control says about itself. A null title or tooltip means that it is not checked,
    // not that the control has none.
    struct Named
    {
        juce::Component* c;
        const char *title, *tooltip; // nullptr: none asked for
    };
    const Named named[] = {
        { &e.bankBox, "Bank", nullptr },
        { &e.programBox, "Program", nullptr },
        { &e.previousButton, "Previous program", "Previous program" },
        { &e.nextButton, "Next program", "Next program" },
        { &e.initButton, nullptr, "Load a blank INIT voice" },
        { &e.fileButton, nullptr, "Import / export SysEx (.syx)" },
        { &e.fxButton, "Effects page", "Show the global effects (chorus, delay, phaser, reverb)" },
        { &e.romButton, "ROM menu", "No firmware ROM - running the native FM engine. Click to load opaltone.bin." },
        { &e.display, "Opaltone display", nullptr },
        { e.keyboard.get(), "On-screen keyboard", nullptr },
    };
    for (const auto& n : named)
    {
        // Puts the control's name into any failure message. A row must therefore have a title or a
        // tooltip, since a null pointer cannot be traced as text.
        SCOPED_TRACE (n.title != nullptr ? n.title : n.tooltip);
        if (n.title != nullptr)
            EXPECT_EQ (n.c->getTitle(), n.title);
        if (n.tooltip != nullptr)
        {
            // A control without tooltip support gives null here and fails cleanly instead of being
            // dereferenced.
            auto* tip = dynamic_cast<juce::TooltipClient*> (n.c);
            ASSERT_NE (tip, nullptr);
            EXPECT_EQ (tip->getTooltip(), n.tooltip);
        }
    }
    EXPECT_EQ (e.previousButton.getButtonText(), "<");
    EXPECT_EQ (e.nextButton.getButtonText(), ">");

    EXPECT_EQ (e.title.getText(), "Opaltone");
    EXPECT_EQ (e.title.getFont().getHeight(), 22.0f);
    EXPECT_TRUE (e.title.getFont().isBold());
    EXPECT_TRUE ((bool) e.title.getProperties()["opltKeepFont"]) << "the look leaves its font alone";
    EXPECT_EQ (e.title.findColour (juce::Label::textColourId), juce::Colour (0xffe0912f));
    // A long title may be squeezed to 85 % of its width before JUCE shortens the text.
    EXPECT_EQ (e.title.getMinimumHorizontalScale(), 0.85f);
    EXPECT_EQ (e.title.getBorderSize(), juce::BorderSize<int> (0, 2, 0, 0));
    EXPECT_EQ (e.fxButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffe0912f));
    EXPECT_EQ (e.fxButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff211d18));

    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE (n);
        auto& b = e.operatorButtons[(size_t) n - 1];
        EXPECT_EQ (b.getButtonText(), "OP " + juce::String (n));
        EXPECT_EQ (b.getTitle(), "Operator " + juce::String (n));
        // Buttons with the same radio group id under one parent switch each other off, which keeps
        // a single operator selected. The number itself only has to be shared by the six and
        // differ from other groups.
        EXPECT_EQ (b.getRadioGroupId(), 9001);
        EXPECT_EQ (b.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff2f8a4e));
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
        EXPECT_EQ (b.getToggleState(), n == 1) << "operator 1 at first";
        auto& knob = e.outputKnobs[(size_t) n - 1]->slider;
        EXPECT_EQ (knob.getTitle(), "OP" + juce::String (n) + " Output Level");
        EXPECT_EQ (knob.getTooltip(), "OP" + juce::String (n) + " Output Level  (0-99)");
        EXPECT_EQ (knob.getMinimum(), 0.0);
        EXPECT_EQ (knob.getMaximum(), 99.0);
        EXPECT_EQ (knob.getInterval(), 1.0);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Bound to its operator's output level byte, 121 - 21 (n - 1).
        const int byte = 121 - 21 * (n - 1);
        // Each operator gets a value of its own, 41 to 46, so a knob bound to another operator's
        // byte would show the wrong number. For n = 3 the byte is 121 - 42 = 79 and the value 43.
        rig.processor.setVoiceParameter (byte, 40 + n);
        drainMessages();
        EXPECT_EQ ((int) knob.getValue(), 40 + n);
        // The operator's own panel must read the same level as the knob on the card.
        EXPECT_EQ (e.operatorPanels[(size_t) n - 1]->readouts.levelSource(), 40 + n);
        EXPECT_EQ (e.operatorPanels[(size_t) n - 1]->number, n);
        // block counts from operator 6, so operator 1 has block 5, and 5 x 21 + 16 is the level
        // byte 121 used above.
        EXPECT_EQ (e.operatorPanels[(size_t) n - 1]->block, 6 - n) << "operator 6 comes first in the voice";
    }
    EXPECT_EQ (e.outputCard.caption, "OPERATORS  |  VOLUME");

    e.setSize (2400, 1000); // bands left and right of the design
    // The height decides the scale here, 1000 / 594 or about 1.68, so the design is about 1987
    // wide and leaves bands of about 207. The four pixels at the left edge lie well inside one,
    // where no part of the design is drawn.
    const auto band = e.createComponentSnapshot ({ 0, 500, 4, 4 });
    EXPECT_EQ (band.getPixelAt (1, 1), juce::Colour (0xff211d18)) << "the editor's own ground";
}

// A restored state without a user bank leaves the box's user entry behind.
// Chosen, it can only play the starter bank (the highest bank there is), so
// that is what the program box lists: a list of the last factory bank above
// the starter bank's sound would name voices that are not the ones playing.
TEST (OpaltoneEditor, AUserEntryLeftByARestoreListsTheBankThatPlays)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    auto& p = rig.processor;
    const auto voices = factoryVoices();
    juce::String error;
    // Factory voices are needed for the test to mean anything: with them loaded, a factory bank
    // and the starter bank have different names to list.
    ASSERT_TRUE (p.loadVoicesFile (voices.getData(), voices.getSize(), "/v/voices.bin", error));
    // Saved before the user bank is imported, so restoring this state later takes the bank away
    // again.
    juce::MemoryBlock withoutUserBank;
    p.getStateInformation (withoutUserBank);
    const auto bank = mineBank();
    const auto dump = oplt::makeBankSysEx (bank);
    ASSERT_TRUE (p.importBankSysEx (dump.getData(), dump.getSize(), "Mine"));
    drainMessages();
    // The messages are drained before and after the restore. The first time the box gains its user
    // entry, and the second time the editor sees that the bank behind it has gone.
    p.setStateInformation (withoutUserBank.getData(), (int) withoutUserBank.getSize());
    drainMessages();
    // These three checks establish the situation being tested: no user bank, factory voices still
    // loaded, and the user entry still in the box.
    ASSERT_FALSE (p.hasUserBank());
    ASSERT_TRUE (p.getRomStore().hasFactoryVoices());
    ASSERT_GE (e.bankBox.indexOfItemId (OpaltoneEditor::userBankId), 0);

    e.bankBox.setSelectedId (OpaltoneEditor::userBankId, juce::sendNotificationSync);
    // The sound and the list are checked separately, because the voice could be right while the
    // program box still named voices of another bank.
    EXPECT_EQ (brvl_opaltone::vcedName (p.getEditedVced()), starterName (0));
    EXPECT_EQ (e.programBox.getItemText (0), "01 " + starterName (0));
    EXPECT_EQ (e.programBox.getItemText (2), "03 " + starterName (2));
}
