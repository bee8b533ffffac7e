// Opaltone's window with a firmware image: the status line names the engine
// that plays and the image, and the display shows the machine's lines.
#include "GuiTestSupport.h"
#include "OpaltoneTestFirmware.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"

using namespace brimvale;

TEST (OpaltoneFirmwareEditor, ShowsTheStatusAndTheMachinesDisplay)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_opaltone::OPLTAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<brvl_opaltone::OpaltoneEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->shownStatus(), "Native FM (no ROM)");
    EXPECT_EQ (juce::String (editor->display.lines[0]), "NATIVE FM ENGINE");
    EXPECT_TRUE (editor->display.shownReady);

    const auto image = opaltonetest::testFirmware();
    juce::String error;
    ASSERT_TRUE (processor.loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    editor->refreshStatus();
    EXPECT_EQ (editor->shownStatus(), "Emulator (booting...)");
    EXPECT_FALSE (editor->display.shownReady) << "the display says it is not ready during the boot";
    EXPECT_EQ (juce::String (editor->display.lines[0]), "  OPLT  BOOT... ");
    EXPECT_EQ (juce::String (editor->display.lines[1]), " loading  ROM   ");
    processor.getEngineHost().waitForBoot();
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor->refreshStatus();
    EXPECT_EQ (editor->shownStatus(), "Emulator (firmware ROM)");
    EXPECT_TRUE (editor->display.shownReady);
    EXPECT_TRUE (juce::String (editor->display.lines[0]).contains ("HELLO")) << editor->display.lines[0];
}
