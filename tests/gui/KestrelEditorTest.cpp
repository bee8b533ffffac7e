// Kestrel's own window: its size and scale box, the text it draws on this
// system's fonts, the choice mapping of its lists, the preset list and its
// behaviour when closed while a menu or a change notice is pending.

#include "GuiTestSupport.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/editor/KestrelEditor.h"
#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_kestrel::KestrelEditor;
using brvl_kestrel::KestrelProcessor;

TEST (KestrelEditor, SizeScaleBoxAndTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    auto editor = std::make_unique<KestrelEditor> (processor);
    EXPECT_EQ (editor->getWidth(), 1112);
    EXPECT_EQ (editor->getHeight(), 850);
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 80);
    EXPECT_EQ (editor->getNumControls(), 87); // 86 controls and the gate steps

    editor->setSize (1209, 924);
    EXPECT_EQ (editor->getSizeBox().getText(), "87 %");
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 0);
    editor->getSizeBox().setSelectedId (150, juce::sendNotificationSync); // the box's own action
    EXPECT_EQ (editor->getWidth(), 2085);
    EXPECT_EQ (editor->getHeight(), 1593);
    EXPECT_FLOAT_EQ (processor.uiScale, 1.5f);

    editor->setTheme (1);
    EXPECT_EQ (processor.uiTheme, 1);
    editor->setTheme (7);
    EXPECT_EQ (processor.uiTheme, 0);
    editor.reset();
    // The next editor opens at the stored size.
    KestrelEditor again (processor);
    EXPECT_EQ (again.getWidth(), 2085);
}

TEST (KestrelEditor, DrawsTextWithTheFontsThisSystemHas)
{
    BRIMVALE_NEEDS_DISPLAY ("fonts come from the system");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    const juce::Font caption (14.0f, juce::Font::bold);
    EXPECT_GT (caption.getStringWidthFloat ("KESTREL"), 10.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (caption, "KESTREL", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
    juce::TextButton button ("RANDOM");
    EXPECT_GT (editor.getLook().getTextButtonFont (button, 36).getStringWidthFloat ("RANDOM"), 10.0f);

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 8u) << "the window draws itself";
}

TEST (KestrelEditor, ChoiceValuesMapToTheirEntries)
{
    using brvl_kestrel::choiceIndexForValue;
    using brvl_kestrel::choiceValueForIndex;
    // options, steps, index, value
    for (const auto& [options, steps, index, value] : { std::tuple { 32, 32, 0, 0.5f / 32.0f }, { 32, 32, 31, 31.5f / 32.0f },
                                                        { 21, 20, 0, 0.0f }, { 21, 20, 20, 1.0f }, { 27, 26, 13, 0.5f },
                                                        { 4, 4, 2, 0.625f } })
    {
        EXPECT_FLOAT_EQ (choiceValueForIndex (index, options, steps), value) << options << "/" << steps << " " << index;
        EXPECT_EQ (choiceIndexForValue (value, options, steps), index) << options << "/" << steps << " " << value;
    }
    // Just below a whole step still selects it; out-of-range and NaN stay in the list.
    EXPECT_EQ (choiceIndexForValue (2.99995f / 4.0f, 4, 4), 3);
    EXPECT_EQ (choiceIndexForValue (1.5f, 4, 4), 3);
    EXPECT_EQ (choiceIndexForValue (std::nanf (""), 13, 13), 0);
}

TEST (KestrelEditor, PresetListAndKinds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    processor.randomMenu = 12; // "Mutate current" is not offered as a kind
    KestrelEditor editor (processor);
    EXPECT_EQ (processor.randomMenu, 0);
    EXPECT_EQ (editor.getKindBox().getText(), "Lead");
    EXPECT_EQ (editor.getPresetBox().getNumItems(), 1);
    EXPECT_EQ (editor.getPresetBox().getItemText (0), "001  Init");
    processor.programName = "Renamed";
    editor.refreshPresetBox();
    EXPECT_EQ (editor.getPresetBox().getText(), "Renamed");
    EXPECT_EQ (editor.getPresetBox().getSelectedId(), 0);
}

TEST (KestrelEditor, ClosingWithAPendingNoticeOrMenuCallsNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    {
        KestrelEditor editor (processor);
        processor.randomizeProgram (0, 0.0f); // posts a refresh
        editor.showSaveMenu (false);
    }
    EXPECT_FALSE (processor.hasProgramChangeCallback());
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages(); // the posted refresh and the menu's answer find no editor
    SUCCEED();
}

TEST (KestrelEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.kestrel", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u);
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

namespace
{
struct GestureCount : juce::AudioProcessorListener
{
    explicit GestureCount (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCount() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    juce::AudioProcessor& processor;
    int begun = 0;
};

juce::RangedAudioParameter& param (KestrelProcessor& p, int index)
{
    return *p.getParameterTree().getParameter ("p" + juce::String (index));
}
} // namespace

TEST (KestrelEditorWidgets, KnobsShowTheParameterText)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    brvl_kestrel::Knob cutoff (processor, 7, "Cutoff"), pan (processor, 60, "Pan"), vol (processor, 14, "> Vol");
    cutoff.setBounds (0, 0, 86, 98);
    EXPECT_EQ (cutoff.valueLabel.getBounds(), juce::Rectangle<int> (9, 80, 68, 18));
    EXPECT_EQ (cutoff.slider.getBounds(), juce::Rectangle<int> (0, 16, 86, 63));
    EXPECT_TRUE ((bool) pan.slider.getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) vol.slider.getProperties()["bipolar"]);

    param (processor, 7).setValueNotifyingHost (1.0f);
    drainMessages(); // the attachment hands the change over asynchronously only off the message thread
    EXPECT_EQ (cutoff.valueLabel.getText(), "22.05kHz");
    pan.slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (pan.valueLabel.getText(), "L64");
    EXPECT_FLOAT_EQ (param (processor, 60).getValue(), 0.0f);
    // Double-click returns to the init value.
    EXPECT_FLOAT_EQ ((float) pan.slider.getDoubleClickReturnValue(), param (processor, 60).getDefaultValue());
    EXPECT_EQ (pan.slider.getTooltip(), param (processor, 60).getName (64));
}

TEST (KestrelEditorWidgets, ChoicesAndSwitchesMapTheirValues)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    juce::StringArray waves, notes;
    for (int i = 0; i < 32; ++i)
        waves.add (brvl_kestrel::formatParameterValue (0, (i + 0.5f) / 32.0f));
    for (int i = 0; i < 21; ++i)
        notes.add (brvl_kestrel::formatParameterValue (48, (float) i / 20.0f));
    brvl_kestrel::Choice osc (processor, 0, "Osc 1", waves, 32), speed (processor, 48, "Speed", notes, 20);
    brvl_kestrel::Switch arp (processor, 45, "On");

    param (processor, 0).setValueNotifyingHost (0.5f);
    EXPECT_EQ (osc.box.getSelectedItemIndex(), 16);
    EXPECT_EQ (osc.box.getText(), "QVSa");
    osc.box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (param (processor, 0).getValue(), 0.109375f);
    EXPECT_EQ (osc.box.getText(), "Saw");

    for (const auto& [value, text] : { std::pair { 1.0f, "1/1." }, { 0.0f, "1/64" } })
    {
        param (processor, 48).setValueNotifyingHost (value);
        EXPECT_EQ (speed.box.getText(), juce::String (text)) << value;
    }

    for (const auto& [value, on] : { std::pair { 0.5f, true }, { 0.4999f, false }, { 1.0f, true }, { 0.0f, false } })
    {
        param (processor, 45).setValueNotifyingHost (value);
        EXPECT_EQ (arp.button.getToggleState(), on) << value;
    }
    arp.button.setToggleState (true, juce::sendNotificationSync);
    arp.button.triggerClick();
    drainMessages();
    EXPECT_EQ (param (processor, 45).getValue(), 0.0f) << "a click writes exactly 0 or 1";
    arp.button.triggerClick();
    drainMessages();
    EXPECT_EQ (param (processor, 45).getValue(), 1.0f);
}

TEST (KestrelEditorWidgets, GateStepsPaintADragToTheFirstStepsState)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    brvl_kestrel::GateSteps gate (processor);
    gate.setBounds (0, 0, 422, 40);
    EXPECT_EQ (gate.getMask(), 0x7575) << "lit: 1, 3, 5, 6, 7, 9, 11, 13, 14, 15";

    GestureCount gestures (processor);
    const float sw = 422.0f / 16.0f;
    gate.mouseDown (mouseEvent (gate, { sw * 0.5f, 20.0f }, { sw * 0.5f, 20.0f }));
    for (int step = 1; step <= 3; ++step)
        gate.mouseDrag (mouseEvent (gate, { sw * ((float) step + 0.5f), 20.0f }, { sw * 0.5f, 20.0f }, {}, 1.0f, true));
    EXPECT_EQ (gate.getMask(), 0x7575 & ~0x5) << "steps 1 and 3 cleared, 2 and 4 stay off";
    EXPECT_EQ (gestures.begun, 2) << "each changed step is its own gesture";
    EXPECT_FLOAT_EQ (param (processor, 64).getValue(), (float) ((0x7575 & ~0x5) / 65535.0));

    for (const auto& [value, mask] : { std::pair { 1.0f, 0xFFFF }, { 0.0f, 0 } })
    {
        param (processor, 64).setValueNotifyingHost (value);
        EXPECT_EQ (gate.getMask(), mask) << value;
    }
    EXPECT_EQ (gate.stepAt (-10.0f), 0);
    EXPECT_EQ (gate.stepAt (5000.0f), 15);
}

TEST (KestrelEditorWidgets, TheLogoBoxTogglesTheTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    auto& canvas = editor.getCanvas();
    for (const auto& [x, y, toggles] : { std::tuple { 283, 103, true }, { 284, 103, false }, { 14, 8, true }, { 13, 50, false },
                                         { 100, 104, false } })
    {
        const int before = processor.uiTheme;
        canvas.mouseDown (mouseEvent (canvas, { (float) x, (float) y }, { (float) x, (float) y }));
        EXPECT_EQ (processor.uiTheme != before, toggles) << x << "," << y;
    }
    // Two clicks come back to the first theme; the choice travels with the state.
    processor.uiTheme = 0;
    editor.setTheme (0);
    canvas.mouseDown (mouseEvent (canvas, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    KestrelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.uiTheme, 1);
    canvas.mouseDown (mouseEvent (canvas, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    EXPECT_EQ (processor.uiTheme, 0);
}

TEST (KestrelEditorWidgets, DrawsPanelsAndBackdropInBothThemes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    editor.setScale (1.0f);
    // Inside the "Oscillators" panel below its controls, and in the gap
    // between it and "Unison".
    const juce::Point<int> panel { 150, 440 }, gap { 299, 300 };
    editor.setTheme (0);
    const auto light = editor.createComponentSnapshot (editor.getLocalBounds());
    editor.setTheme (1);
    const auto dark = editor.createComponentSnapshot (editor.getLocalBounds());

    const auto lightPanel = light.getPixelAt (panel.x, panel.y), darkPanel = dark.getPixelAt (panel.x, panel.y);
    EXPECT_GT (lightPanel.getBrightness(), 0.8f) << "a pale panel";
    EXPECT_GT (lightPanel.getBrightness(), light.getPixelAt (gap.x, gap.y).getBrightness());
    EXPECT_LT (darkPanel.getBrightness(), 0.7f);
    EXPECT_GT (darkPanel.getGreen(), darkPanel.getRed()) << "dark green";
    EXPECT_NE (light.getPixelAt (gap.x, gap.y), dark.getPixelAt (gap.x, gap.y));
    for (const auto* image : { &light, &dark })
        for (int y = 0; y < image->getHeight(); y += 97)
            for (int x = 0; x < image->getWidth(); x += 89)
                EXPECT_EQ (image->getPixelAt (x, y).getAlpha(), 255) << "the backdrop covers the window at " << x << "," << y;
}

namespace
{
// An editor whose warnings are collected instead of shown, in a scratch
// folder of its own.
struct FileActionRig
{
    FileActionRig()
    {
        folder.createDirectory();
        editor.onWarning = [this] (const juce::String& w) { warnings.add (w); };
    }
    ~FileActionRig() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A bank of `names` written as Kestrel XML and loaded through the editor.
    void loadBank (const juce::StringArray& names)
    {
        juce::XmlElement bank ("Bank");
        for (int i = 0; i < names.size(); ++i)
        {
            auto values = brvl_kestrel::defaultValues();
            values[7] = 0.1f * (float) i;
            bank.addChildElement (brvl_kestrel::presetToXml (names[i], values).release());
        }
        const auto path = file ("bank.xml");
        ASSERT_TRUE (bank.writeTo (path));
        editor.loadChosenFile (path);
        ASSERT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrel-editor-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    KestrelProcessor processor;
    KestrelEditor editor { processor };
    juce::StringArray warnings;
};

brimvale::plugins::OverwriteQuestion answer (bool replace, int& asked)
{
    return [replace, &asked] (const juce::File&, std::function<void (bool)> reply) {
        ++asked;
        reply (replace);
    };
}
} // namespace

TEST (KestrelEditorFiles, SavedPresetsAndBanksHaveTheirSizesAndReadBack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    rig.loadBank ({ "One", "Two", "Three" });
    EXPECT_EQ (rig.processor.getNumPrograms(), 3);
    EXPECT_EQ (rig.editor.getPresetBox().getItemText (2), "003  Three");

    int asked = 0;
    rig.editor.writeChosenFile (rig.file ("all.txt"), true, true, answer (true, asked));
    const auto bank = rig.file ("all.fxb");
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_EQ (bank.getSize(), 1548);
    juce::MemoryBlock bytes;
    bank.loadFileAsData (bytes);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (static_cast<const char*> (bytes.getData()) + 4), 1540u);
    EXPECT_EQ (rig.processor.programName, "One") << "a bank keeps the sound's name";

    param (rig.processor, 7).setValueNotifyingHost (0.625f);
    rig.editor.writeChosenFile (rig.file ("Brass"), false, true, answer (true, asked));
    const auto brass = rig.file ("Brass.fxp");
    ASSERT_TRUE (brass.existsAsFile());
    EXPECT_EQ (brass.getSize(), 464);
    EXPECT_EQ (rig.processor.programName, "Brass");
    EXPECT_EQ (rig.editor.getPresetBox().getText(), "Brass") << "the box names the saved sound";
    EXPECT_EQ (rig.editor.getPresetBox().getSelectedId(), 0);

    brvl_kestrel::ParameterValues saved {};
    rig.processor.captureParameterValues (saved);
    param (rig.processor, 7).setValueNotifyingHost (0.0f);
    rig.processor.programName = "Else";
    rig.editor.loadChosenFile (brass);
    brvl_kestrel::ParameterValues loaded {};
    rig.processor.captureParameterValues (loaded);
    EXPECT_EQ (saved, loaded);
    EXPECT_EQ (rig.processor.programName, "Brass");

    // The extension follows the format whatever was typed.
    rig.editor.writeChosenFile (rig.file ("lead.xml"), false, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("lead.fxp").existsAsFile());
    EXPECT_FALSE (rig.file ("lead.xml").existsAsFile());
    rig.editor.writeChosenFile (rig.file ("pad.fxp"), false, false, answer (true, asked));
    EXPECT_TRUE (rig.file ("pad.xml").existsAsFile());
    // An extension typed in capitals is replaced too.
    rig.editor.writeChosenFile (rig.file ("song.FXP"), false, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("song.fxp").existsAsFile());
    EXPECT_FALSE (rig.file ("song.FXP").existsAsFile());
    EXPECT_EQ (rig.processor.programName, "song");
    rig.editor.writeChosenFile (rig.file ("ALL.FXB"), true, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("ALL.fxb").existsAsFile());
    EXPECT_FALSE (rig.file ("ALL.FXB").existsAsFile());
    EXPECT_EQ (asked, 0) << "no file that only the corrected name reaches existed";
    EXPECT_TRUE (rig.warnings.isEmpty()) << rig.warnings.joinIntoString ("; ");
}

TEST (KestrelEditorFiles, AFileOnlyTheCorrectedNameReachesIsAskedAbout)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    const auto existing = rig.file ("keep.fxp");
    ASSERT_TRUE (existing.replaceWithText ("precious"));
    int asked = 0;
    rig.editor.writeChosenFile (rig.file ("keep.txt"), false, true, answer (false, asked));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (existing.loadFileAsString(), "precious");
    EXPECT_EQ (rig.processor.programName, "Init") << "a refused save renames nothing";

    rig.editor.writeChosenFile (rig.file ("keep.txt"), false, true, answer (true, asked));
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (existing.getSize(), 464);
    EXPECT_EQ (rig.processor.programName, "keep");

    // Cancelling the dialog does nothing.
    rig.editor.writeChosenFile (juce::File(), false, true, answer (true, asked));
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (rig.warnings.isEmpty());
}

TEST (KestrelEditorFiles, FailuresShowTheirSentenceAndChangeNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    param (rig.processor, 7).setValueNotifyingHost (0.25f);
    juce::MemoryBlock sixty (60, true);
    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& b) {
        const auto f = rig.file (name);
        f.replaceWithData (b.getData(), b.getSize());
        return f;
    };
    juce::MemoryBlock short59 (59, true);
    std::memcpy (short59.getData(), "CcnK", 4);
    // file, warning ("" for none)
    for (const auto& [file, warning] : { std::pair { write ("notes.XML", juce::MemoryBlock ("just text", 9)), "Not a valid XML file" },
                                         { write ("short.fxp", short59), "Could not read file" },
                                         { write ("zeros.fxb", sixty), "Not an FXB/FXP file" },
                                         { rig.folder, "" },
                                         { juce::File(), "" } })
    {
        rig.warnings.clear();
        rig.editor.loadChosenFile (file);
        EXPECT_EQ (rig.warnings.joinIntoString ("|"), juce::String (warning)) << file.getFileName();
        EXPECT_FLOAT_EQ (param (rig.processor, 7).getValue(), 0.25f);
        EXPECT_EQ (rig.processor.programName, "Init");
    }

    // A target inside a plain file cannot be written.
    const auto blocker = write ("blocker", juce::MemoryBlock ("x", 1));
    rig.warnings.clear();
    int asked = 0;
    rig.editor.writeChosenFile (blocker.getChildFile ("x.fxb"), true, true, answer (true, asked));
    EXPECT_EQ (rig.warnings.joinIntoString ("|"), "Could not write " + blocker.getChildFile ("x.fxb").getFullPathName());
}

TEST (KestrelEditorFiles, StepButtonsWrapAroundTheBank)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    rig.loadBank ({ "A", "B", "C" });
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    // presses, current program after them, box text
    for (const auto& [previous, program, text] : { std::tuple { true, 2, "003  C" }, { false, 0, "001  A" }, { false, 1, "002  B" } })
    {
        previous ? rig.editor.previousProgram() : rig.editor.nextProgram();
        EXPECT_EQ (rig.processor.getCurrentProgram(), program);
        EXPECT_EQ (rig.editor.getPresetBox().getText(), juce::String (text));
    }
    rig.editor.getPresetBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 2);
    EXPECT_EQ (rig.processor.programName, "C");
}

TEST (KestrelEditor, MutatingKeepsTheRandomKindAndThePitch)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    auto& strength = editor.getStrengthSlider();
    for (const auto& [value, text] : { std::pair { 0.0, "MUTATE STRENGTH 0%" }, { 1.0, "MUTATE STRENGTH 100%" },
                                       { 0.35, "MUTATE STRENGTH 35%" } })
    {
        strength.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (editor.getStrengthLabel().getText(), juce::String (text));
        EXPECT_FLOAT_EQ (processor.randomVariation, (float) value);
    }

    editor.getKindBox().setSelectedId (6, juce::sendNotificationSync);
    ASSERT_EQ (editor.getKindBox().getText(), "Pad");
    EXPECT_EQ (processor.randomMenu, 5);
    processor.programName = "Warm Pad";
    std::array<float, 3> semis {};
    for (int i = 0; i < 3; ++i)
        semis[(size_t) i] = param (processor, 4 + i).getValue();
    brvl_kestrel::ParameterValues before {}, after {};
    processor.captureParameterValues (before);
    for (int press = 0; press < 2; ++press)
    {
        editor.getMutateButton().triggerClick();
        drainMessages();
        EXPECT_EQ (processor.programName, "Warm Pad *") << "marked once";
        EXPECT_EQ (processor.randomMenu, 5) << "mutating leaves the kind RANDOM makes";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (param (processor, 4 + i).getValue(), semis[(size_t) i]) << "semitone " << i;
    }
    processor.captureParameterValues (after);
    EXPECT_NE (before, after) << "the sound moved";
    editor.getRandomButton().triggerClick();
    drainMessages();
    EXPECT_EQ (processor.randomMenu, 5);
    EXPECT_EQ (editor.getKindBox().getText(), "Pad");
    EXPECT_FALSE (processor.programName.endsWith ("*")) << "a rolled patch gets a new name";
}
