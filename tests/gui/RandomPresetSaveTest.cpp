// The random-preset card's Save Preset: the file chosen in its dialog gets
// the preset the sub-instrument writes (its extension added when missing);
// only a failure is reported, in a box titled "Random Plugin Preset".

#include "GuiTestSupport.h"
#include "RandomPresetTestSupport.h"
#include "hosting/RandomPresetModule.h"

namespace random_preset_save
{
using namespace brimvale;
using namespace brimvale::test;

const bool registered = registerTestPresetGenerators();

struct SaveRig
{
    SaveRig()
    {
        auto made = createModule (getModuleRegistry(), "osc.randompreset");
        module.reset (dynamic_cast<plugins::RandomPresetModule*> (made.release()));
        module->prepare (48000.0);
        module->selectPlugin ("coilhall");
        module->roll(); // "Roll <kind>" on the stand-in
    }

    TestHostedProcessor& hosted() { return dynamic_cast<TestHostedProcessor&> (*module->getPluginProcessor()); }

    ScopedHostedCardType card { "coilhall" };
    std::unique_ptr<plugins::RandomPresetModule> module;
};

juce::FileChooserDialogBox* saveDialog()
{
    auto* box = onDesktop<juce::FileChooserDialogBox> ("Save the Rollstand preset");
    return box != nullptr && box->isCurrentlyModal() ? box : nullptr;
}

// Opens Save Preset, picks `name` in `folder` and presses `button`.
::testing::AssertionResult saveAs (SaveRig& rig, const juce::File& folder, const juce::String& name,
                                   const juce::String& button = "Save")
{
    rig.module->savePresetFile();
    auto* box = saveDialog();
    if (box == nullptr)
        return ::testing::AssertionFailure() << "no save dialog";
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    if (browser == nullptr)
        return ::testing::AssertionFailure() << "no file browser";
    browser->setRoot (folder);
    browser->setFileName (name);
    auto* pressed = buttonNamed (*box, button);
    if (pressed == nullptr)
        return ::testing::AssertionFailure() << "no " << button << " button";
    pressed->triggerClick();
    drainMessages();
    return ::testing::AssertionSuccess();
}

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}

TEST (RandomPresetSave, TheChosenFileGetsThePresetWithItsExtension)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    ASSERT_TRUE (registered);
    TemporaryFolder temp;
    SaveRig rig;
    const auto name = rig.module->presetName;
    ASSERT_TRUE (name.startsWith ("Roll ")) << name;
    const auto preset = name + ":" + rig.hosted().state;

    // A name without the extension gets it; one with it is written as chosen.
    ASSERT_TRUE (saveAs (rig, temp.folder, "mine"));
    EXPECT_EQ (temp.folder.getChildFile ("mine.tug").loadFileAsString(), preset);
    EXPECT_FALSE (temp.folder.getChildFile ("mine").exists());
    ASSERT_TRUE (saveAs (rig, temp.folder, "named.tug"));
    EXPECT_EQ (temp.folder.getChildFile ("named.tug").loadFileAsString(), preset);
    EXPECT_EQ (filesIn (temp.folder), 2);
    EXPECT_EQ (closeMessageBox ("Random Plugin Preset"), "") << "a saved preset says nothing";

    // Cancelled: nothing written, nothing said.
    ASSERT_TRUE (saveAs (rig, temp.folder, "cancelled", "Cancel"));
    EXPECT_EQ (filesIn (temp.folder), 2);
    EXPECT_EQ (closeMessageBox ("Random Plugin Preset"), "");
    EXPECT_EQ (rig.module->presetName, name);
}

TEST (RandomPresetSave, AFailedSaveSaysWhyAndWritesNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    ASSERT_TRUE (registered);
    TemporaryFolder temp;
    SaveRig rig;
    struct Case
    {
        const char* state; // the stand-in refuses with "nosave", writes nothing with "empty"
        const char* reason;
    };
    const Case cases[] = { { "empty", "there was nothing to write" }, { "nosave", "the plugin could not write it" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        rig.hosted().state = c.state;
        ASSERT_TRUE (saveAs (rig, temp.folder, juce::String (c.state) + ".tug"));
        const auto told = closeMessageBox ("Random Plugin Preset");
        EXPECT_TRUE (told.endsWith ("The preset was not saved: " + juce::String (c.reason) + ".")) << told;
        EXPECT_EQ (rig.hosted().state, c.state) << "the sub-instrument is left as it was";
    }
    EXPECT_EQ (filesIn (temp.folder), 0);

    // The card deleted while its dialog is open: no file, no message.
    rig.hosted().state = "k1";
    rig.module->savePresetFile();
    ASSERT_NE (saveDialog(), nullptr);
    rig.module.reset();
    drainMessages();
    if (auto* box = saveDialog())
        if (auto* save = buttonNamed (*box, "Save"))
            save->triggerClick();
    drainMessages();
    EXPECT_EQ (filesIn (temp.folder), 0);
    EXPECT_EQ (closeMessageBox ("Random Plugin Preset"), "");
}
} // namespace random_preset_save
