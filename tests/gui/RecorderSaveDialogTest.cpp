// The recorder's Save button: its "Save Recording" dialog starts on a new
// "Recording" file in the documents folder, and the file chosen there gets
// the take as it was when Save was pressed, in the chosen format and depth.
// Cancelling, or deleting the card while the dialog is open, writes nothing.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/RecordModule.h"

#include <gtest/gtest.h>

namespace recorder_save_dialog
{
using namespace brimvale::test;

struct RecorderRig
{
    RecorderRig()
    {
        auto made = createModule (getModuleRegistry(), "util.record");
        recorder.reset (dynamic_cast<RecordModule*> (made.release()));
        recorder->prepare (48000.0);
    }

    // `frames` frames of a ramp that differs on the two sides.
    void record (int frames)
    {
        recorder->buttonPressed ("start");
        StereoFrame in[1], out[1];
        for (int i = 0; i < frames; ++i)
        {
            in[0] = { (float) (i % 1000) / 2000.0f, -(float) (i % 500) / 1000.0f };
            recorder->process (in, out);
        }
        recorder->buttonPressed ("stop");
    }

    std::unique_ptr<RecordModule> recorder;
};

juce::FileChooserDialogBox* saveDialog()
{
    auto* box = onDesktop<juce::FileChooserDialogBox> ("Save Recording");
    return box != nullptr && box->isCurrentlyModal() ? box : nullptr;
}

juce::FileBrowserComponent* browserOf (juce::FileChooserDialogBox& box)
{
    return findChild<juce::FileBrowserComponent> (box);
}

// Picks `name` in `folder` in the open dialog and presses `button`.
::testing::AssertionResult choose (const juce::File& folder, const juce::String& name,
                                   const juce::String& button = "Save")
{
    auto* box = saveDialog();
    if (box == nullptr)
        return ::testing::AssertionFailure() << "no \"Save Recording\" dialog";
    auto* browser = browserOf (*box);
    if (browser == nullptr)
        return ::testing::AssertionFailure() << "no file browser";
    browser->setRoot (folder);
    browser->setFileName (name);
    auto* pressed = buttonNamed (*box, button);
    if (pressed == nullptr)
        return ::testing::AssertionFailure() << "no " << button << " button";
    pressed->triggerClick();
    return ::testing::AssertionSuccess();
}

struct Written
{
    juce::String format;
    double rate = 0.0;
    int bits = 0, channels = 0;
    juce::int64 length = 0;
};

Written readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    return { reader->getFormatName(), reader->sampleRate, (int) reader->bitsPerSample, (int) reader->numChannels,
             reader->lengthInSamples };
}

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}

TEST (RecorderSaveDialog, WritesTheTakeOfTheSaveClickInTheChosenFormat)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder temp;
    RecorderRig rig;
    auto& r = *rig.recorder;

    // Start, 3 s at 48 kHz, Stop; Save as FLAC 24 bit.
    rig.record (3 * 48000);
    r.setParameter ("format", 1.0f);
    r.setParameter ("bitDepth", 1.0f);
    r.buttonPressed ("save");
    auto* box = saveDialog();
    ASSERT_NE (box, nullptr);
    auto* browser = browserOf (*box);
    ASSERT_NE (browser, nullptr);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto proposed = browser->getSelectedFile (0);
    EXPECT_EQ (proposed.getParentDirectory(), documents);
    EXPECT_TRUE (proposed.getFileName().startsWith ("Recording")) << proposed.getFileName();
    EXPECT_EQ (proposed.getFileExtension(), ".flac");
    EXPECT_FALSE (proposed.exists()) << "a new name";

    // A take started while the dialog is open does not change what is written.
    rig.record (100);
    ASSERT_TRUE (choose (temp.folder, "take.flac"));
    const auto file = temp.folder.getChildFile ("take.flac");
    ASSERT_TRUE (runMessagesUntil (
        [&] { return file.existsAsFile() && file.getSize() > 0 && ! readBack (file).format.isEmpty(); }));
    const auto written = readBack (file);
    EXPECT_EQ (written.format, "FLAC file");
    EXPECT_EQ (written.rate, 48000.0);
    EXPECT_EQ (written.bits, 24);
    EXPECT_EQ (written.channels, 2);
    EXPECT_EQ (written.length, 144000);
    EXPECT_EQ (filesIn (temp.folder), 1) << "nothing else is left beside it";

    // WAV at 16 bits, proposed as a ".wav" file.
    r.setParameter ("format", 0.0f);
    r.setParameter ("bitDepth", 0.0f);
    r.buttonPressed ("save");
    ASSERT_NE (saveDialog(), nullptr);
    EXPECT_EQ (browserOf (*saveDialog())->getSelectedFile (0).getFileExtension(), ".wav");
    ASSERT_TRUE (choose (temp.folder, "short.wav"));
    const auto wav = temp.folder.getChildFile ("short.wav");
    ASSERT_TRUE (runMessagesUntil ([&] { return ! readBack (wav).format.isEmpty(); }));
    const auto second = readBack (wav);
    EXPECT_EQ (second.format, "WAV file");
    EXPECT_EQ (second.bits, 16);
    EXPECT_EQ (second.channels, 2);
    EXPECT_EQ (second.length, 100);
}

TEST (RecorderSaveDialog, CancellingOrDeletingTheCardWritesNothingAndAnExistingFileIsAskedFor)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder temp;
    RecorderRig rig;
    rig.record (4800);

    // Cancelled: nothing written, the take as it was.
    rig.recorder->buttonPressed ("save");
    ASSERT_TRUE (choose (temp.folder, "cancelled.wav", "Cancel"));
    drainMessages();
    EXPECT_EQ (filesIn (temp.folder), 0);
    EXPECT_EQ (rig.recorder->getRecordedLength(), 4800);
    EXPECT_EQ (saveDialog(), nullptr);

    // Saving over a file that is there asks first.
    const auto existing = temp.folder.getChildFile ("there.wav");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    rig.recorder->buttonPressed ("save");
    ASSERT_TRUE (choose (temp.folder, "there.wav"));
    ASSERT_TRUE (runMessagesUntil ([] { return onDesktop<juce::AlertWindow>() != nullptr; }));
    onDesktop<juce::AlertWindow>()->exitModalState (0);
    drainMessages();
    EXPECT_EQ (existing.loadFileAsString(), "old");
    if (auto* still = saveDialog())
        still->exitModalState (0);
    drainMessages();

    // The card deleted while its dialog is open: the choice writes nothing.
    rig.recorder->buttonPressed ("save");
    auto* box = saveDialog();
    ASSERT_NE (box, nullptr);
    auto* browser = browserOf (*box);
    browser->setRoot (temp.folder);
    browser->setFileName ("orphan.wav");
    auto* save = buttonNamed (*box, "Save");
    ASSERT_NE (save, nullptr);
    juce::Component::SafePointer<juce::TextButton> button (save);
    rig.recorder.reset(); // its dialog goes with it
    if (button != nullptr)
        button->triggerClick();
    drainMessages();
    EXPECT_FALSE (temp.folder.getChildFile ("orphan.wav").exists());
    EXPECT_EQ (filesIn (temp.folder), 1);
}

// A destination that cannot be written is reported in a box titled "Record".
TEST (RecorderSaveDialog, AFileThatCannotBeWrittenIsReported)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder temp;
    RecorderRig rig;
    rig.record (480);
    rig.recorder->buttonPressed ("save");
    ASSERT_TRUE (choose (temp.folder, "no such folder/take.wav"));
    ASSERT_TRUE (runMessagesUntil ([] { return onDesktop<juce::AlertWindow> ("Record") != nullptr; }));
    const auto told = closeMessageBox ("Record");
    EXPECT_TRUE (told.endsWith ("The recording could not be saved: the file could not be written.")) << told;
    EXPECT_FALSE (temp.folder.getChildFile ("no such folder").getChildFile ("take.wav").exists());
    EXPECT_EQ (rig.recorder->getRecordedLength(), 480);
}
} // namespace recorder_save_dialog
