// Opaltone's window with a firmware image: the status line names the engine
// that plays and the image, the display shows the machine's lines, and the
// function settings are knobs on the parameters.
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
    int knobs = 0;
    for (auto* child : editor->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
            ++knobs;
    EXPECT_EQ (knobs, 27);

    const auto image = opaltonetest::testFirmware();
    juce::String error;
    ASSERT_TRUE (processor.loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    editor->refreshStatus();
    EXPECT_EQ (editor->shownStatus(), "Emulator (booting...)");
    processor.getEngineHost().waitForBoot();
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor->refreshStatus();
    EXPECT_EQ (editor->shownStatus(), "Emulator (firmware ROM) - test.bin");
}
