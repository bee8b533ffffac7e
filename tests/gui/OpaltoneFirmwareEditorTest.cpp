// Opaltone's window with a firmware image: the status line names the engine
// that plays and the image, and the display shows the machine's lines.
#include "GuiTestSupport.h"
#include "OpaltoneTestFirmware.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"

using namespace brimvale;

namespace
{
// A processor prepared at 48 kHz in blocks of 32, and its own editor.
struct WithEditor
{
    WithEditor()
    {
        processor.prepareToPlay (48000.0, 32);
        created.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<brvl_opaltone::OpaltoneEditor*> (created.get());
    }

    brvl_opaltone::OPLTAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    brvl_opaltone::OpaltoneEditor* editor = nullptr;
};
} // namespace

TEST (OpaltoneFirmwareEditor, ShowsTheStatusAndTheMachinesDisplay)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WithEditor opened;
    auto& processor = opened.processor;
    auto* editor = opened.editor;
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
    // Booted: the machine's lines show at once, before any block has played it.
    editor->refreshStatus();
    editor->display.refresh();
    EXPECT_EQ (editor->shownStatus(), "Emulator (firmware ROM)");
    EXPECT_TRUE (editor->display.shownReady) << "no block has run yet";
    EXPECT_TRUE (juce::String (editor->display.lines[0]).contains ("HELLO")) << editor->display.lines[0];
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor->refreshStatus();
    EXPECT_EQ (editor->shownStatus(), "Emulator (firmware ROM)");
    EXPECT_TRUE (editor->display.shownReady);
    EXPECT_TRUE (juce::String (editor->display.lines[0]).contains ("HELLO")) << editor->display.lines[0];
}

TEST (OpaltoneFirmwareEditor, TheFunctionRowReadsItsValuesAndTheRomButtonTellsTheEngine)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WithEditor opened;
    auto& processor = opened.processor;
    auto* editor = opened.editor;
    ASSERT_NE (editor, nullptr);
    auto& e = *editor;
    ASSERT_EQ (e.functionControlCount(), 16);
    auto& tree = processor.getParameterTree();
    const auto set = [&tree] (const char* id, float plain) {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };

    // VOL: the nearest whole dB on the knob, one decimal in the tooltip.
    auto& volume = dynamic_cast<juce::Slider&> (e.functionControl (0));
    auto& tune = dynamic_cast<juce::Slider&> (e.functionControl (1));
    auto& dcBlock = dynamic_cast<juce::Slider&> (e.functionControl (15));
    const std::pair<double, const char*> volumeTexts[] = { { 3.4, "+3" }, { -2.6, "-3" }, { 0.0, "0" } };
    for (const auto& [value, text] : volumeTexts)
        EXPECT_EQ (volume.getTextFromValue (value), text) << value;
    set ("fnMasterVolume", -5.3f);
    EXPECT_EQ (volume.getTooltip(), "Master Volume: -5.3 dB. The whole instrument after the effects, -12 to +12 dB. "
                                    "Drag up / down or scroll, click twice for 0 dB.");
    const std::pair<double, const char*> tuneTexts[] = { { 128.0, "+37.5" }, { -256.0, "-75.0" }, { 0.0, "0.0" } };
    for (const auto& [value, text] : tuneTexts)
        EXPECT_EQ (tune.getTextFromValue (value), text) << value;
    EXPECT_EQ (dcBlock.getTextFromValue (0.0), "DC");
    EXPECT_EQ (dcBlock.getTextFromValue (2.34), "2.3");

    // POLY and the portamento mode name what they do in either play mode.
    auto& poly = dynamic_cast<juce::Button&> (e.functionControl (2));
    auto& mode = dynamic_cast<juce::Button&> (e.functionControl (3));
    const struct
    {
        float mono, follow;
        const char *polyText, *modeText;
    } modes[] = { { 0, 0, "POLY", "RETAIN" }, { 0, 1, "POLY", "FOLLOW" }, { 1, 1, "MONO", "FULL" }, { 1, 0, "MONO", "FINGER" } };
    for (const auto& m : modes)
    {
        set ("fnPolyMono", m.mono);
        set ("fnPortaMode", m.follow);
        EXPECT_EQ (poly.getButtonText(), m.polyText) << m.mono << m.follow;
        EXPECT_EQ (mode.getButtonText(), m.modeText) << m.mono << m.follow;
    }

    // The ROM button: amber while the native engine plays, green with a firmware image, and DC Block dimmed then.
    EXPECT_EQ (e.romButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffe0912f));
    EXPECT_EQ (e.romButton.getTooltip(), "No firmware ROM - running the native FM engine. Click to load opaltone.bin.");
    EXPECT_EQ (dcBlock.getAlpha(), 1.0f);
    const auto image = opaltonetest::testFirmware();
    juce::String error;
    ASSERT_TRUE (processor.loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    e.syncBankSelection();
    EXPECT_EQ (e.romButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff7fd39b));
    EXPECT_EQ (e.romButton.getTooltip(), "Firmware ROM loaded - running the bit-accurate engine");
    EXPECT_FLOAT_EQ (dcBlock.getAlpha(), 0.4f);
}

// Without an image the display shows the native engine's two texts, which the
// audio thread writes whenever the engine takes a voice: the name is that of
// the voice the engine plays, so a voice shows there from the block that takes it.
TEST (OpaltoneFirmwareEditor, WithoutAnImageTheDisplayNamesTheVoiceTheNativeEnginePlays)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WithEditor opened;
    auto& processor = opened.processor;
    auto* editor = opened.editor;
    ASSERT_NE (editor, nullptr);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    const auto shown = [editor] {
        editor->display.refresh();
        return std::pair<juce::String, juce::String> (editor->display.lines[0], editor->display.lines[1]);
    };
    using Lines = std::pair<juce::String, juce::String>;
    EXPECT_EQ (shown(), Lines ("NATIVE FM ENGINE", "INIT VOICE      ")) << "the engine's own voice until a block";
    processor.processBlock (buffer, midi);
    EXPECT_EQ (shown(), Lines ("NATIVE FM ENGINE", "SUITCASE        "));

    auto glass = brvl_opaltone::oplt::voiceFromBank (brvl_opaltone::oplt::starterBank(), 1);
    processor.setCurrentVoice (glass);
    EXPECT_EQ (shown().second, juce::String ("SUITCASE        ")) << "the engine has not taken the voice yet";
    processor.processBlock (buffer, midi);
    EXPECT_EQ (shown(), Lines ("NATIVE FM ENGINE", "GLASS KEYS      "));

    // A voice taken while an image is loaded reaches the display once the image is unloaded.
    const auto image = opaltonetest::testFirmware();
    juce::String error;
    ASSERT_TRUE (processor.loadRomFile (image.data(), image.size(), "/roms/test.bin", error));
    processor.getEngineHost().waitForBoot();
    auto named = glass;
    brvl_opaltone::oplt::setVoiceName (named, "  BRIGHT 2");
    processor.setCurrentVoice (named);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (shown().first.contains ("HELLO")) << "the machine's lines while its image plays";
    processor.unloadRom();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (shown(), Lines ("NATIVE FM ENGINE", "  BRIGHT 2      ")) << "the name's own leading blanks stay";
}
