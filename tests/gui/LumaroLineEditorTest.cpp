// Lumaro's curve editors and the panels around them: the envelope editor's
// points and voice positions, the LFO shape's clipboard and files, the
// macros' names and the on-screen keyboard when the editor goes.

#include "GuiTestSupport.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/KeyboardInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/interface/widgets/MidiKeyboard.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;

namespace
{
// A synth and one panel under test, with the skin's colours.
template <class Panel>
struct PanelBench : juce::Component, SynthGuiInterface
{
    template <typename... Args>
    explicit PanelBench (Args&&... args) : panel (std::forward<Args> (args)...)
    {
        setSize (600, 400);
        skin.setComponentColors (this);
        addAndMakeVisible (panel);
        panel.setSkinValues (skin, true);
        panel.setBounds (getLocalBounds());
        panel.reset();
    }
    void updateFullGui() override {}
    void updateGuiControl (const std::string&, float) override {}
    void markPresetModified() override {}
    void markPresetFresh() override {}
    SynthBase* getSynth() const override { return const_cast<SynthPlugin*> (&plugin); }
    FullInterface* getFullInterface() const override { return nullptr; }

    SynthPlugin plugin;
    Skin skin;
    Panel panel;
};

// The first LFO's panel on that LFO's shape.
struct LfoBench : juce::Component, SynthGuiInterface
{
    LfoBench() : panel ("LFO 1", "lfo_1", plugin.getLfoSource (0))
    {
        setSize (600, 400);
        skin.setComponentColors (this);
        addAndMakeVisible (panel);
        panel.setSkinValues (skin, true);
        panel.setBounds (getLocalBounds());
    }
    void updateFullGui() override {}
    void updateGuiControl (const std::string&, float) override {}
    void markPresetModified() override {}
    void markPresetFresh() override {}
    SynthBase* getSynth() const override { return const_cast<SynthPlugin*> (&plugin); }
    FullInterface* getFullInterface() const override { return nullptr; }

    SynthPlugin plugin;
    Skin skin;
    LfoSection panel;
};

juce::MouseEvent at (juce::Component& c, juce::Point<float> p,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return mouseEvent (c, p, p, mods);
}

struct TempFolder
{
    TempFolder() : folder (juce::File::createTempFile ("lumaro-shapes")) { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

TEST (LumaroEnvelopeEditor, DraggingTheAttackPointWritesTheAttackKnob)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    ASSERT_GT (editor.getWidth(), 100);
    SynthSlider* attack = bench.panel.getSlider ("_attack");
    ASSERT_NE (attack, nullptr);
    const float W = (float) editor.getWidth(), H = (float) editor.getHeight();
    // The attack point sits at the end of the attack, at full level.
    const juce::Point<float> point (0.009f * W + 0.982f * editor.getSliderAttackX(), 0.03f * H);
    editor.updateHover (point);
    ASSERT_TRUE (editor.isHovered (EnvelopeEditor::kAttackPoint));
    editor.mouseDown (at (editor, point));
    const float targetX = editor.getSliderDelayX() + W * 0.5f / editor.getWindowTime();
    editor.mouseDrag (at (editor, { targetX, point.y }));
    editor.mouseUp (at (editor, { targetX, point.y }));
    drainMessages();
    EXPECT_NEAR (attack->getAdjustedValue (attack->getValue()), 0.5, 1e-3);
    EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("env_1_attack")->getValue()[0], (float) attack->getValue());
    // The attack and hold drags never change the window; the release does.
    EXPECT_EQ (editor.getWindowTime(), 4.0f);
}

TEST (LumaroEnvelopeEditor, VoicePositionsZoomAndHoverRules)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    bench.panel.getSlider ("_delay")->setValue (bench.panel.getSlider ("_delay")->getValueFromAdjusted (0.25));
    bench.panel.getSlider ("_attack")->setValue (bench.panel.getSlider ("_attack")->getValueFromAdjusted (1.0));
    const float W = (float) editor.getWidth(), T = editor.getWindowTime();
    // Phase 2.5: halfway through the attack, on the attack curve.
    const auto mid = editor.positionOfPhase (2.5f);
    ASSERT_TRUE (mid.has_value());
    EXPECT_NEAR (mid->x, 0.982f * (2.0f * (0.25f + 0.5f) / T - 1.0f), 1e-3);
    const float qyMid = 0.97f * (1.0f - 2.0f * editor.getAttackY (0.5f) / (float) editor.getHeight()) - 0.03f;
    EXPECT_NEAR (mid->y, qyMid, 1e-4);
    const float start = 0.982f * (2.0f * editor.getSliderDelayX() / W - 1.0f);
    const float end = 0.982f * (2.0f * editor.getSliderAttackX() / W - 1.0f);
    EXPECT_NEAR (mid->x, (start + end) / 2.0f, 1e-3);
    // Inactive, not yet started, finished and non-finite phases draw nothing.
    for (float phase : { EnvelopeEditor::kNoPhase, 1.5f, 6.0f, std::nanf (""), INFINITY })
        EXPECT_FALSE (editor.positionOfPhase (phase).has_value()) << phase;

    // Wheel steps halve the window, within 1/8 s and 64 s.
    editor.mouseWheelMove (at (editor, { 10, 10 }), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_EQ (editor.getWindowTime(), 2.0f);
    for (int i = 0; i < 12; ++i)
        editor.zoom (0.5f);
    EXPECT_EQ (editor.getWindowTime(), EnvelopeEditor::kMinWindow);
    editor.zoom (std::nanf (""));
    EXPECT_EQ (editor.getWindowTime(), EnvelopeEditor::kMinWindow);
    // A fit with no width keeps a finite window.
    editor.setSize (0, 0);
    editor.zoomToFit();
    EXPECT_TRUE (std::isfinite (editor.getWindowTime()));

    // A hold of 0 leaves the hold point out; the delay point counts once
    // there is a delay.
    editor.setSize (400, 200);
    editor.updateHover ({ 0.009f * 400.0f + 0.982f * editor.getSliderHoldX(), 6.0f });
    EXPECT_FALSE (editor.isHovered (EnvelopeEditor::kHoldPoint));
    EXPECT_TRUE (editor.isHovered (EnvelopeEditor::kAttackPoint));
}

TEST (LumaroLfoEditor, CopyThenPasteRoundTripsAndAStillPhaseDrawsFinite)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.addPoint (1, { 0.25f, 0.2f });
    shape.render();
    LfoEditor editor ("lfo_1", &shape);
    editor.setSize (300, 150);
    const auto original = shape.stateToJson();
    editor.respondToMenuCallback (-1, -1, LineEditor::kCopy);
    ASSERT_TRUE (LineEditor::lineFromClipboard().has_value());
    editor.respondToMenuCallback (-1, -1, LineEditor::kFlipVertical);
    EXPECT_NE (shape.stateToJson(), original);
    editor.respondToMenuCallback (-1, -1, LineEditor::kPaste);
    EXPECT_EQ (shape.stateToJson(), original);

    // A still LFO (phase 0) has no marker; every drawn point stays finite.
    EXPECT_FALSE (editor.positionAt (0.0f).has_value());
    EXPECT_FALSE (editor.positionAt (std::nanf ("")).has_value());
    ASSERT_TRUE (editor.positionAt (0.5f).has_value());
    juce::Image image (juce::Image::ARGB, 300, 150, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    editor.render (wrapper, true);
    for (int i = 0; i < editor.getNumPoints(); ++i)
        ASSERT_TRUE (std::isfinite (editor.getXAt (i)) && std::isfinite (editor.getYAt (i))) << i;

    // Text that is no curve never offers "Paste".
    for (const char* text : { "", "nan", "{\"num_points\": 1000, \"points\": [], \"powers\": []}",
                              "{\"num_points\": 2, \"points\": [0, 1e999, 1, 0], \"powers\": [0, 0]}" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        EXPECT_FALSE (LineEditor::lineFromClipboard().has_value()) << text;
        for (const auto& item : editor.createMenu (-1, -1).items)
            EXPECT_NE (item.id, LineEditor::kPaste) << text;
    }
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("[", 100000));
    EXPECT_FALSE (LineEditor::lineFromClipboard().has_value());
}

TEST (LumaroLfoEditor, PointsDragAddRemoveAndTypedValues)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.render();
    LineEditor editor (&shape);
    editor.setSize (200, 112);
    const auto pixel = [&] (int i) { return editor.pixelOf (shape.getPoint (i).x, shape.getPoint (i).y); };
    // The middle point follows a drag; the first point keeps x = 0.
    editor.mouseDown (at (editor, pixel (1)));
    ASSERT_EQ (editor.getActivePoint(), 1);
    editor.mouseDrag (at (editor, { 60.0f, 56.0f }));
    editor.mouseUp (at (editor, { 60.0f, 56.0f }));
    EXPECT_NEAR (shape.getPoint (1).x, 0.3f, 1e-5);
    EXPECT_NEAR (shape.getPoint (1).y, 0.5f, 1e-5);
    editor.movePoint (0, { 50.0f, 0.0f }, false);
    EXPECT_EQ (shape.getPoint (0).x, 0.0f);
    // Dragging the first point of a looped curve moves the last with it.
    EXPECT_EQ (shape.getPoint (shape.getNumPoints() - 1).y, 0.0f);

    // Double clicks: empty space adds, an end point stays.
    const int n = shape.getNumPoints();
    editor.mouseDoubleClick (at (editor, { 150.0f, 100.0f }));
    EXPECT_EQ (shape.getNumPoints(), n + 1);
    editor.mouseDoubleClick (at (editor, pixel (0)));
    EXPECT_EQ (shape.getNumPoints(), n + 1);

    // Typed values: a number sets the value; "nan", "inf" and words change nothing.
    struct Case
    {
        const char* text;
        float y;
    };
    for (const Case& c : { Case { "0.25", 0.75f }, Case { "nan", 0.75f }, Case { "inf", 0.75f },
                           Case { "-inf", 0.75f }, Case { "abc", 0.75f }, Case { "2", 0.0f } })
    {
        editor.respondToMenuCallback (1, -1, LineEditor::kEnterValue);
        editor.getValueEntry().setText (c.text, false);
        editor.applyTextEntry();
        EXPECT_FLOAT_EQ (shape.getPoint (1).y, c.y) << c.text;
        EXPECT_FALSE (editor.getValueEntry().isVisible());
    }
}

TEST (LumaroLfoShapeFiles, ExportImportAndHostileFilesKeepTheShape)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    TempFolder temp;

    shape.setName ("Wobble");
    shape.addPoint (1, { 0.3f, 0.7f });
    shape.render();
    // Export gives the file the shape extension and names the shape after it.
    ASSERT_TRUE (bench.panel.exportShapeFile (temp.folder.getChildFile ("shape.txt")));
    const juce::File written = temp.folder.getChildFile ("shape.reduzezi");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (shape.getName(), "shape");
    EXPECT_EQ (bench.panel.getShapeSelector().getText(), "shape");
    EXPECT_FALSE (temp.folder.getChildFile ("shape.txt").exists());
    EXPECT_TRUE (written.loadFileAsString().contains ("Wobble"));
    const auto exported = shape.stateToJson();

    shape.initLinear();
    ASSERT_TRUE (bench.panel.loadShapeFile (written));
    EXPECT_EQ (shape.getNumPoints(), (int) exported["num_points"]);
    EXPECT_EQ (shape.stateToJson()["points"], exported["points"]);
    EXPECT_EQ (bench.panel.currentFile(), written);
    EXPECT_EQ (shape.getLastFile(), written.getFullPathName().toStdString());

    struct Hostile
    {
        const char* name;
        std::string text;
    };
    const std::string twoMegabytes (2 << 20, ' ');
    const Hostile hostile[] = {
        { "empty", "" },
        { "empty object", "{}" },
        { "truncated", "{\"num_points\": 2, \"points\": [0, 1" },
        { "one point", "{\"num_points\": 1, \"points\": [0, 1], \"powers\": [0]}" },
        { "too many points", "{\"num_points\": 101, \"points\": [], \"powers\": []}" },
        { "short arrays", "{\"num_points\": 3, \"points\": [0, 1, 1, 0], \"powers\": [0, 0, 0]}" },
        { "texts for numbers", "{\"num_points\": 2, \"points\": [\"0\", 1, 1, 0], \"powers\": [0, 0]}" },
        { "infinite", "{\"num_points\": 2, \"points\": [0, 1e400, 1, 0], \"powers\": [0, 0]}" },
        { "deep nesting", std::string (100000, '[') },
        { "binary", std::string ("\x00\xff\xfe{", 4) },
        { "too large", "{\"num_points\": 2, \"points\": [0, 1, 1, 0], \"powers\": [0, 0]}" + twoMegabytes },
    };
    const auto before = shape.stateToJson();
    for (const auto& file : hostile)
    {
        const juce::File f = temp.folder.getChildFile (juce::String (file.name) + ".reduzezi");
        f.replaceWithData (file.text.data(), file.text.size());
        EXPECT_FALSE (bench.panel.loadShapeFile (f)) << file.name;
        EXPECT_EQ (shape.stateToJson(), before) << file.name;
        EXPECT_EQ (bench.panel.currentFile(), written) << file.name;
    }
    EXPECT_FALSE (bench.panel.loadShapeFile (temp.folder));
    EXPECT_FALSE (bench.panel.loadShapeFile (temp.folder.getChildFile ("missing.reduzezi")));
    EXPECT_EQ (shape.stateToJson(), before);

    // A folder in the way of an export fails and the shape keeps its name.
    temp.folder.getChildFile ("blocked.reduzezi").getChildFile ("inside").create();
    EXPECT_FALSE (bench.panel.exportShapeFile (temp.folder.getChildFile ("blocked")));
    EXPECT_EQ (shape.getName(), "shape");
}

TEST (LumaroMacros, RenameEscapeAndEmptyNames)
{
    PanelBench<MacroKnobSection> bench ("MACRO");
    auto& synth = bench.plugin;
    for (int i = 0; i < 4; ++i)
    {
        SingleMacroSection& macro = *bench.panel.getMacro (i);
        EXPECT_EQ (macro.getLabelText(), "MACRO " + juce::String (i + 1));
        macro.startRename();
        ASSERT_TRUE (macro.getNameEditor().isVisible());
        macro.getNameEditor().setText ("  bass sweep " + juce::String (i) + " ", false);
        macro.textEditorReturnKeyPressed (macro.getNameEditor());
        EXPECT_FALSE (macro.getNameEditor().isVisible());
        EXPECT_EQ (macro.getLabelText(), "BASS SWEEP " + juce::String (i));
        EXPECT_EQ (synth.getMacroName (i), "BASS SWEEP " + juce::String (i));
    }
    SingleMacroSection& second = *bench.panel.getMacro (1);
    // Escape cancels, and the focus loss that hiding the field brings
    // stores nothing either.
    second.startRename();
    second.getNameEditor().setText ("lead", false);
    second.textEditorEscapeKeyPressed (second.getNameEditor());
    second.textEditorFocusLost (second.getNameEditor());
    EXPECT_EQ (second.getLabelText(), "BASS SWEEP 1");
    EXPECT_EQ (synth.getMacroName (1), "BASS SWEEP 1");
    // An empty name keeps the old one; a second edit commits the open one.
    second.startRename();
    second.getNameEditor().setText ("   ", false);
    second.textEditorReturnKeyPressed (second.getNameEditor());
    EXPECT_EQ (synth.getMacroName (1), "BASS SWEEP 1");
    second.startRename();
    second.getNameEditor().setText ("pad", false);
    second.startRename();
    EXPECT_EQ (synth.getMacroName (1), "PAD");
    // A blank stored name shows the default after a reset.
    synth.setMacroName (2, "  ");
    bench.panel.getMacro (2)->reset();
    EXPECT_EQ (bench.panel.getMacro (2)->getLabelText(), "MACRO 3");
}

TEST (LumaroKeyboard, AKeyHeldWithTheMouseIsReleasedWhenTheEditorCloses)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1400, 820);
    MidiKeyboard* keyboard = editor->getFullInterface()->getKeyboardInterface()->getKeyboard();
    ASSERT_NE (keyboard, nullptr);
    const juce::Point<float> key (keyboard->getWidth() * 0.5f, keyboard->getHeight() * 0.9f);
    const int note = keyboard->getNoteAtPosition (key);
    ASSERT_GE (note, 0);
    keyboard->mouseDown (at (*keyboard, key));
    EXPECT_TRUE (plugin.getKeyboardState().isNoteOnForChannels (0xffff, note));
    editor.reset();
    EXPECT_FALSE (plugin.getKeyboardState().isNoteOnForChannels (0xffff, note));
}

TEST (LumaroEnvelopeEditor, TheMagnifyingGlassZoomsAndFits)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    DragMagnifyingGlass& glass = bench.panel.getMagnifyingGlass();
    ASSERT_TRUE (glass.isVisible());
    EXPECT_TRUE (editor.getBounds().contains (glass.getBounds()));
    // Dragging down zooms out by 2^(0.02 per pixel).
    glass.mouseDown (at (glass, { 5, 5 }));
    glass.mouseDrag (at (glass, { 5, 55 }));
    glass.mouseUp (at (glass, { 5, 55 }));
    EXPECT_NEAR (editor.getWindowTime(), 8.0f, 1e-4);
    // A double click fits the whole envelope into 80 % of the width.
    const float expected = juce::jlimit (EnvelopeEditor::kMinWindow, EnvelopeEditor::kMaxWindow,
                                         8.0f * editor.getSliderReleaseX() * 1.25f / (float) editor.getWidth());
    glass.mouseDoubleClick (at (glass, { 5, 5 }));
    EXPECT_NEAR (editor.getWindowTime(), expected, 1e-3);
}
