// Wavelorn's editor with files: the bank browser lists every entry and stops
// at its ends, a load says what it could not read or find, the waves folder
// looks for the current patch's own waveforms again, a save writes JSON, and
// the header's texts and the note-lock strip's place.

#include "../WavelornBankFixtures.h"
#include "GuiTestSupport.h"
#include "hosted/wavelorn/editor/WavelornEditor.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>

using namespace brimvale::test;
using namespace brvl_wavelorn::wavelorn;
using namespace WavelornBankFixtures;

namespace
{
// One message the editor asked to show. Icon and text are kept together because the tests check
// the severity as well as the exact wording.
struct Told
{
    juce::MessageBoxIconType icon;
    juce::String text;
};

// Members are built in the order they stand: the editor is constructed from the processor, so the
// processor comes first. Destruction runs backwards, so the editor goes before the processor it
// refers to, and the temporary folder goes after both.
struct WavelornEditorFilesRig
{
    WavelornEditorFilesRig()
    {
        // Replacing the callback turns messages into data: each one is appended to told, so an
        // index is the order of arrival and the size is the running total for the whole test. The
        // lambda holds this, so the rig must stay where it was built.
        editor.showMessage = [this] (juce::MessageBoxIconType icon, const juce::String& text) { told.push_back ({ icon, text }); };
    }
    TemporaryFolder temp;
    WavelornProcessor processor;
    WavelornEditor editor { processor };
    std::vector<Told> told;
};

// Writes one full sine period across the whole file, at half of full scale. With length 300,
// sample 75 is a quarter of the way round and holds the peak of 0.5. The asserts leave only this
// helper when they fail; the calling test goes on.
void writeWav (const juce::File& file, int length)
{
    juce::AudioBuffer<float> b (1, length);
    for (int i = 0; i < length; ++i)
        b.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * i / length));
    // The output stream does not create missing folders, so the parent has to exist before the
    // stream is opened.
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    // 44.1 kHz, one channel, 24 bits. The writer takes over the stream and completes the WAV
    // header when it is destroyed, so the file is ready to read once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 24, {}, 0));
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->writeFromAudioSampleBuffer (b, 0, length));
}
} // namespace

// Walks one bank of three entries through the box, the processor and the name label. Box ids count
// from 1 and selectedImport counts from 0, so the two differ by one at each stop.
TEST (WavelornEditorFiles, BankBrowserListsEveryEntryAndStopsAtItsEnds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    auto& e = rig.editor;
    auto& box = e.bankPresetBox;
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No presets loaded");
    // Stepping through an empty list must leave the box at id 0, which is JUCE's value for no
    // selection.
    e.nextPreset();
    drainMessages();
    EXPECT_EQ (box.getSelectedId(), 0) << "nothing to choose";

    // The middle name is empty on purpose: a list that dropped it would number "Third" as 002, and
    // each index behind it would point at the wrong entry of the bank.
    e.loadPresetFile (write (rig.temp.folder, "three.fxb", fxb (bankChunk ({ "First", "", "Third" }))));
    EXPECT_TRUE (rig.told.empty());
    ASSERT_EQ (box.getNumItems(), 3) << "an entry without a name keeps its place";
    EXPECT_EQ (box.getItemText (0), "001  First");
    EXPECT_EQ (box.getItemText (1), "002  ");
    EXPECT_EQ (box.getItemText (2), "003  Third");
    // Ids are the position plus one, since a combo box reserves 0 for nothing selected.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (box.getItemId (i), i + 1);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (e.presetNameLabel.getText(), "First");

    // The first entry is selected here, so a step back has nowhere to go. Both the box and the
    // processor's index are checked, as either could move without the other.
    e.previousPreset();
    drainMessages();
    EXPECT_EQ (box.getSelectedId(), 1) << "no wrap-around at the first entry";
    EXPECT_EQ (rig.processor.selectedImport, 0);

    e.nextPreset();
    drainMessages();
    EXPECT_EQ (box.getSelectedId(), 2) << "the nameless entry can be chosen";
    EXPECT_EQ (rig.processor.selectedImport, 1);
    EXPECT_EQ (e.presetNameLabel.getText(), "");
    e.nextPreset();
    drainMessages();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (rig.processor.selectedImport, 2);
    EXPECT_EQ (e.presetNameLabel.getText(), "Third");
    e.nextPreset();
    drainMessages();
    EXPECT_EQ (box.getSelectedId(), 3) << "no wrap-around at the last entry";
    EXPECT_EQ (rig.processor.selectedImport, 2);

    // Two steps lead from index 2 over the nameless entry at index 1 to index 0. Messages are
    // drained after each step, so the first change has been handled before the second begins.
    for (int step = 0; step < 2; ++step)
    {
        e.previousPreset();
        drainMessages();
    }
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (rig.processor.selectedImport, 0);
    EXPECT_EQ (e.presetNameLabel.getText(), "First");

    // The nameless entry chosen elsewhere shows as selected.
    rig.processor.loadImportEntry (1);
    // The entry was loaded on the processor, past the box, so the list is refreshed by hand before
    // it is checked. Index 1 must then show as id 2, although its name is empty.
    e.refreshBankList();
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (e.presetNameLabel.getText(), "");

    // While Note Lock is on a bank entry goes to the locked notes and the name stays.
    std::bitset<128> one;
    // A single locked note is enough to turn Note Lock on.
    one.set (60);
    rig.processor.noteLayers.setLockedNotes (one);
    // A text that no entry of the bank carries, so any overwrite by the selection below would
    // show.
    e.presetNameLabel.setText ("Kept", juce::dontSendNotification);
    // Synchronous notification runs the box's change handler inside this call, so the label can be
    // checked without draining messages. With Note Lock off this choice would have put "Third" in
    // the label.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (e.presetNameLabel.getText(), "Kept");
}

// A preset folder holding a file too large to read: the presets load, and
// the user is told which file was not read.
TEST (WavelornEditorFiles, LoadNamesAPresetFileTooLargeToRead)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    const auto folder = rig.temp.folder.getChildFile ("presets");
    // A preset with its format mark and an empty parameter list. It is enough to load, so the one
    // entry counted at the end is this file.
    const auto mine = write (folder, "mine.json", "{\"format\": \"WavelornPreset\", \"parameters\": {}}");
    const auto huge = folder.getChildFile ("huge.json");
    ASSERT_TRUE (huge.create());
    // 17u << 20 is 17,825,792 bytes, just past the 16 MB named in the message. Resizing sets the
    // length without the test having to write the content, but it needs a file that exists, hence
    // the create above.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 17u << 20);
    // Only mine.json is handed over, yet its neighbour is reported: loading one preset lists the
    // folder it lies in. The message has the info icon because the load itself worked.
    rig.editor.loadPresetFile (mine);
    ASSERT_EQ (rig.told.size(), 1u);
    EXPECT_EQ (rig.told[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.told[0].text, "huge.json is larger than 16 MB and was not read as a Wavelorn preset.");
    EXPECT_EQ (rig.editor.bankPresetBox.getNumItems(), 1);
}

// Messages add up over the whole test, so each stage checks the new total first and then the
// entries it added. A warning marks a step that found nothing usable; an info message marks a load
// that worked but lacks something.
TEST (WavelornEditorFiles, LoadSaysWhatItCouldNotReadAndNamesTheFirstMissingWaveform)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    auto& e = rig.editor;
    // 300 equal bytes are neither a preset nor a bank. The load must warn and leave the list
    // empty.
    e.loadPresetFile (write (rig.temp.folder.getChildFile ("noise"), "noise.syx", Bytes (300, 0x11)));
    ASSERT_EQ (rig.told.size(), 1u);
    EXPECT_EQ (rig.told[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.told[0].text, "That doesn't look like a Wavelorn preset or a sound bank.");
    EXPECT_EQ (e.bankPresetBox.getNumItems(), 0);

    const auto bankFolder = rig.temp.folder.getChildFile ("bank");
    const juce::String own = "C:\\Banks\\Waveforms\\Glass.wav";
    // The first patch names a waveform by a full Windows path, and the message has to quote that
    // path unchanged. The bank lies in a folder of its own, because the later steps place the
    // waveform relative to it.
    e.loadPresetFile (write (bankFolder, "own.fxb", fxb (bankChunk ({ "Own", "Plain" }, 246, { { 44, { own, "" } } }))));
    ASSERT_EQ (rig.told.size(), 2u);
    EXPECT_EQ (rig.told[1].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.told[1].text, "This bank's patches play waveforms of their own (" + own
                                     + "). Choose the folder that holds the bank's Waveforms and Wavetables folders with "
                                       "the Waves button; until then those oscillators play a sine.");

    // A folder without numbered waves is said so; the patch's own waveform
    // is looked for again and still missing. The search also walks the
    // folder's parent and grandparent: both lie inside this test's own
    // folder, so no other test's waves are found.
    const auto waves = rig.temp.folder.getChildFile ("chosen/by/waves");
    ASSERT_TRUE (waves.createDirectory());
    // One call adds two messages in a fixed order: first the warning about the numbered waves,
    // then the note about the patch's own waveform. That takes the total from two to four.
    e.useWavesFolder (waves);
    ASSERT_EQ (rig.told.size(), 4u);
    EXPECT_EQ (rig.told[2].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.told[2].text, "No sampled waveforms (Wave 03.wav .. Wave 64.wav) found in that folder.");
    EXPECT_EQ (rig.told[3].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.told[3].text, "This patch's own waveform " + own
                                     + " is not in that folder. Choose the folder that holds the bank's Waveforms and "
                                       "Wavetables folders.");

    // Once the file is beside the bank, the next folder choice installs it.
    writeWav (bankFolder.getChildFile ("Waveforms/Glass.wav"), 300);
    // The numbered wave is needed as well, or the first of the two messages would come again and
    // the total would not stay at four. Number 03 is the lowest that the message names.
    writeWav (waves.getChildFile ("Wave 03.wav"), 300);
    // The chosen folder's parent and grandparent are "chosen/by" and "chosen", which do not
    // contain "bank". Glass.wav is therefore found from where the bank was loaded, not from the
    // folder given here.
    e.useWavesFolder (waves);
    EXPECT_EQ (rig.told.size(), 4u) << "waves found, nothing missing";
    EXPECT_TRUE (rig.processor.missingWaveforms.isEmpty());
    // 300 samples is the length that was written, so the wave is stored without resampling. It
    // keeps the full path from the bank as its name, although the file was read from another
    // place.
    const auto wave = rig.processor.originalEngine.getWaveStore()->getCustomWave (2);
    EXPECT_EQ (wave.samples.size(), 300u);
    EXPECT_EQ (wave.name, own);
    // The count covers the numbered waves only: Wave 03.wav makes one, and Glass.wav, installed by
    // the same call, does not add to it.
    EXPECT_TRUE (e.wavesButton.getTooltip().startsWith ("Original engine: 1 sampled waveforms loaded from\n"))
        << e.wavesButton.getTooltip();
    EXPECT_EQ (e.wavesButton.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff54efa0u);

    // A cancelled dialog (no folder) does nothing.
    e.useWavesFolder (juce::File());
    EXPECT_EQ (rig.told.size(), 4u);
}

// Covers both kinds of save, a new file and an existing one. Afterwards the box must list the
// folder's presets with the saved one selected.
TEST (WavelornEditorFiles, SaveWritesJsonAndListsItsFolder)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    auto& e = rig.editor;
    // The file names start with "a" and "b" so that their order in the list is known. The texts
    // shown later come from the name stored inside each file: "001  Other", not "a Other".
    write (rig.temp.folder, "a Other.json", juce::String ("{\"format\": \"WavelornPreset\", \"name\": \"Other\", "
                                                         "\"parameters\": {}}"));
    e.presetNameLabel.setText ("Mine", juce::dontSendNotification);
    // The extension is replaced, not added to: asking for "b Mine.txt" writes "b Mine.json" and
    // leaves no .txt file behind.
    ASSERT_TRUE (e.savePresetTo (rig.temp.folder.getChildFile ("b Mine.txt")));
    EXPECT_FALSE (rig.temp.folder.getChildFile ("b Mine.txt").exists());
    const auto saved = rig.temp.folder.getChildFile ("b Mine.json");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (saved.loadFileAsString().contains ("\"name\": \"Mine\""));
    // Two entries, although the editor was never asked to load the other file: a save lists the
    // folder it wrote to.
    ASSERT_EQ (e.bankPresetBox.getNumItems(), 2);
    EXPECT_EQ (e.bankPresetBox.getItemText (0), "001  Other");
    // getText gives the selected entry's text, so this checks the selection along with the name.
    EXPECT_EQ (e.bankPresetBox.getText(), "002  Mine");
    EXPECT_EQ (rig.processor.selectedImport, 1);
    EXPECT_TRUE (rig.told.empty()) << "a save says nothing when it works";

    // Saving over a preset of the folder replaces it without a question, and
    // its entry stays the one selected.
    EXPECT_EQ (WavelornEditor::saveDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    // The flags are a bit mask, so each option is tested on its own: the overwrite warning must be
    // absent and save mode present.
    EXPECT_NE (WavelornEditor::saveDialogFlags & juce::FileBrowserComponent::saveMode, 0);
    e.presetNameLabel.setText ("Mine Again", juce::dontSendNotification);
    ASSERT_TRUE (e.savePresetTo (saved));
    EXPECT_TRUE (saved.loadFileAsString().contains ("\"name\": \"Mine Again\""));
    EXPECT_EQ (e.bankPresetBox.getText(), "002  Mine Again");
}

TEST (WavelornEditorFiles, HeaderTextsFactoryBoxAndTheStripsPlace)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    auto& e = rig.editor;
    EXPECT_EQ (e.characterBox.getText(), "Pad");
    EXPECT_EQ (e.strengthBox.getText(), "Medium");
    EXPECT_EQ (e.factoryPresetBox.getTextWhenNothingSelected(), "Factory presets");
    // One box item for each template in table order, so id 2 further down means index 1 of the
    // table.
    EXPECT_EQ (e.factoryPresetBox.getNumItems(), (int) getFactoryTemplates().size());
    EXPECT_EQ (e.engineButton.getTooltip(),
               "Native: Wavelorn's own engine.\nOriginal: an engine calibrated by measurement - filter, envelopes, levels, "
               "unison and saturation behave the way classic hardware patches expect.");
    EXPECT_EQ (e.masterSlider.getDoubleClickReturnValue(), 0.0);
    // The look-and-feel draws the value ring according to this property. Without it a slider
    // resting at its middle would show a ring as if it had been turned up.
    EXPECT_TRUE ((bool) e.masterSlider.getProperties()["bipolar"]);

    // A factory template names the patch, and the box shows its text again.
    e.factoryPresetBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (e.presetNameLabel.getText(), getFactoryTemplates()[1].name);
    EXPECT_EQ (e.factoryPresetBox.getSelectedId(), 0);

    // The strip sits under the header, scaled with it.
    e.setSize (1720, 700);
    e.noteLockButton.triggerClick();
    drainMessages();
    ASSERT_TRUE (e.noteLockStrip->isVisible());
    EXPECT_EQ (e.getPanelViewport().getY(), 158);
    e.setSize (900, 700);
    EXPECT_EQ (e.getPanelViewport().getY(), juce::roundToInt (108.0f * 900.0f / 1720.0f) + 50);
    // Measured on screen, so any transform that scales the strip is included. The strip must span
    // the whole width of the editor.
    EXPECT_EQ (e.noteLockStrip->getScreenBounds().getWidth(), 900);
    e.noteLockButton.triggerClick();
    drainMessages();
    EXPECT_EQ (e.getPanelViewport().getY(), 46);

    // The engine switch rewrites every knob's value text for the other engine.
    std::map<brvl_wavelorn::wavelorn::ParamControl*, juce::String> before;
    // The map keeps pointers to the controls and uses them again after the switch, so the switch
    // has to change the texts of the existing controls and not rebuild them.
    for (auto* c : e.getControls())
        if (c->knob != nullptr)
            before[c] = c->knob->getTextFromValue (c->knob->getValue());
    e.engineButton.triggerClick();
    drainMessages();
    EXPECT_EQ (e.engineButton.getButtonText(), "ORIGINAL");
    int changed = 0;
    for (const auto& [c, text] : before)
        changed += c->knob->getTextFromValue (c->knob->getValue()) != text ? 1 : 0;
    // One changed text is enough here, so the test also holds when some knobs read the same in
    // both engines.
    EXPECT_GT (changed, 0);
}

// Compares the locked choice with the same template chosen without a lock, then checks the split
// after the commit: the template on the two locked notes, the base patch everywhere else that is
// sampled.
TEST (WavelornEditorFiles, AFactoryTemplateChosenUnderNoteLockChangesOnlyTheLockedNotes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornEditorFilesRig rig;
    auto& e = rig.editor;
    auto& p = rig.processor;
    auto& layers = p.noteLayers;
    // Parameters hold values from 0 to 1; this converts to the parameter's own units, and set
    // below does the reverse.
    const auto valueOf = [] (WavelornProcessor& q, const char* id) {
        auto* parameter = q.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };
    const auto set = [] (WavelornProcessor& q, const char* id, float value) {
        auto* parameter = q.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    // Two marks on the base patch: Cutoff is stored per layer and must differ between base and
    // layer later, while ArpMode is global and must come through untouched.
    set (p, "Cutoff", 50.0f);
    set (p, "ArpMode", 2.0f);
    e.presetNameLabel.setText ("My Base", juce::dontSendNotification);

    // What the template is, chosen without Note Lock in another editor.
    WavelornProcessor other;
    WavelornEditor plain { other };
    // The second processor starts from the same cutoff, so the check that the template's value is
    // not 50 shows that the template itself changed it. If it did not, the comparisons further
    // down would prove nothing.
    set (other, "Cutoff", 50.0f);
    plain.factoryPresetBox.setSelectedId (2, juce::sendNotificationSync);
    const float templateCutoff = valueOf (other, "Cutoff");
    ASSERT_NE (templateCutoff, 50.0f) << "the template sets a cutoff of its own";

    std::bitset<128> locked;
    locked.set (60);
    locked.set (64);
    layers.setLockedNotes (locked);
    ASSERT_TRUE (layers.isNoteLockOn());
    e.factoryPresetBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (e.presetNameLabel.getText(), "My Base") << "the patch keeps its name";
    EXPECT_EQ (e.factoryPresetBox.getSelectedId(), 0);
    EXPECT_EQ (valueOf (p, "Cutoff"), templateCutoff) << "the knobs show the locked notes' patch";
    EXPECT_EQ (valueOf (p, "ArpMode"), 2.0f) << "global parameters stay the base patch's";

    // Kept, the template is the locked notes' layer; every other note plays
    // the base patch, which is unchanged.
    layers.commitLockedNotes();
    EXPECT_EQ (valueOf (p, "Cutoff"), 50.0f);
    ASSERT_EQ (layers.getLayers().size(), 1u);
    // A copy, so the checks below do not depend on the list staying as it is.
    const auto layer = layers.getLayers()[0];
    EXPECT_EQ (layer.notes, locked);
    EXPECT_TRUE (layer.full);
    EXPECT_EQ (layer.values.at (brvl_wavelorn::findPatchParameterIndex ("Cutoff")), templateCutoff);
    // The sample takes the direct neighbours of both locked notes, the note midway between them
    // and the octave above 60. Layer number 0 stands for the base patch.
    for (const int note : { 59, 61, 62, 63, 65, 72 })
        EXPECT_EQ (layers.getLayerForNote (note), 0) << note;
    EXPECT_EQ (layers.getLayerForNote (60), layer.number);
    EXPECT_EQ (layers.getLayerForNote (64), layer.number);
    // The base values are indexed with the same parameter index that keys the layer's values, so
    // both sides of the split are read for the same parameter.
    EXPECT_EQ (layers.copyBaseValues()[(size_t) brvl_wavelorn::findPatchParameterIndex ("Cutoff")], 50.0f);
}
