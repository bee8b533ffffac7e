// Tesselwave's window: its size kept with the processor (and written back
// only when it changed), the cycle boxes, the curve editors' points and
// buttons, the slot menu and its actions, the preset and export file ends
// (called with the chosen file, as no native dialog runs here), drops on the
// window and on the displays, the card's full-size view, and the curve's
// axis numbers clear of its points.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "engine/ModuleRegistry.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/interface/TesselwaveEditor.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"

using namespace brimvale::test;
using brvl_tesselwave::TranswaveAudioProcessor;
using brvl_tesselwave::TranswaveAudioProcessorEditor;

namespace
{
using Rig = InstrumentEditorRig<TranswaveAudioProcessor, TranswaveAudioProcessorEditor>;

void setRaw (TranswaveAudioProcessor& p, const char* id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().getParameter (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float raw (TranswaveAudioProcessor& p, const char* id) { return p.getParameters().getRawParameterValue (id)->load(); }

struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    explicit ChangeCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangeCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    juce::AudioProcessorParameter& parameter;
    int changes = 0;
};

using ScratchFolder = TemporaryFolder;

// A one-frame sine table of `cycle` samples.
juce::File writeSineWav (const juce::File& file, int cycle)
{
    juce::AudioBuffer<float> buffer (1, cycle);
    for (int i = 0; i < cycle; ++i)
        buffer.setSample (0, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * i / cycle));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 48000.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, cycle);
    return file;
}

juce::PopupMenu::Item* findItem (juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST (TesselwaveEditor, OpensAtTheStoredWidthAndWritesItBackAtEveryLayout)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    struct Case
    {
        float stored;
        int width, height;
    };
    for (const auto& c : { Case { 1190.0f, 1190, 804 }, Case { 1000.0f, 1000, 676 }, Case { 595.0f, 595, 402 },
                           Case { 2380.0f, 2380, 1608 } })
    {
        TranswaveAudioProcessor p;
        setRaw (p, "guiWidth", c.stored);
        TranswaveAudioProcessorEditor e (p);
        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.height) << c.stored;
        p.editorBeingDeleted (&e);
    }

    Rig rig;
    auto& e = *rig.editor;
    ChangeCounter counter (*rig.processor.getParameters().getParameter ("guiWidth"));
    // Every layout writes the width, a height change at the stored width
    // too; the timer's ticks write nothing.
    e.setSize (1190, 700);
    for (int tick = 0; tick < 20; ++tick)
        e.followProcessor();
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (raw (rig.processor, "guiWidth"), 1190.0f);

    // Dragged to 900 x 700: stored, the height kept until a rebuild.
    e.setSize (900, 700);
    for (int tick = 0; tick < 20; ++tick)
        e.followProcessor();
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (raw (rig.processor, "guiWidth"), 900.0f);
    EXPECT_EQ (e.getHeight(), 700);
    rig.rebuild();
    EXPECT_EQ (rig.editor->getWidth(), 900);
    EXPECT_EQ (rig.editor->getHeight(), 608);

    // A width brought in by the host is followed at the next tick.
    setRaw (rig.processor, "guiWidth", 1300.0f);
    rig.editor->followProcessor();
    EXPECT_EQ (rig.editor->getWidth(), 1300);
    EXPECT_EQ (rig.editor->getHeight(), 878);
}

TEST (TesselwaveEditor, DoubleClickOnTheTitleResetsTheSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    e.setSize (1600, 900);
    const auto title = e.scaled (18, 8, 280, 28).toFloat();

    // On the INTERP button, which lies inside the title's rectangle: nothing.
    const auto onButton = e.interpButton.getBounds().getCentre().toFloat();
    ASSERT_TRUE (title.contains (onButton));
    e.mouseDoubleClick (mouseEvent (e.interpButton, e.interpButton.getLocalBounds().getCentre().toFloat(), {}));
    EXPECT_EQ (e.getWidth(), 1600);
    e.mouseDoubleClick (mouseEvent (e, { title.getX() + 150.0f * 1600.0f / 1190.0f, 600.0f }, {}));
    EXPECT_EQ (e.getWidth(), 1600) << "below the title";

    e.mouseDoubleClick (mouseEvent (e, title.getTopLeft() + juce::Point<float> (5.0f, 5.0f), {}));
    EXPECT_EQ (e.getWidth(), 1190);
    EXPECT_EQ (e.getHeight(), 804);
    EXPECT_EQ (raw (rig.processor, "guiWidth"), 1190.0f);
}

TEST (TesselwaveEditor, CycleBoxesCommitRevertAndFeedTheSlotActions)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    EXPECT_EQ (e.cycleBoxA.getText(), "2048");

    struct Case
    {
        const char* typed;
        int stored;      // the cycle size afterwards
        const char* box; // the box afterwards
        int forActions;  // what generation and import take
    };
    for (const auto& c : { Case { "15", 2048, "2048", 2048 }, Case { "", 2048, "2048", 2048 },
                           Case { "16", 16, "16", 16 }, Case { "999999", 65536, "999999", 999999 },
                           Case { "4096", 4096, "4096", 4096 } })
    {
        setRaw (p, "cycleSizeB", 2048.0f);
        e.cycleBoxB.setText (c.typed, juce::dontSendNotification);
        EXPECT_EQ (e.getCycleSizeFromBox (1), c.forActions) << c.typed;
        e.commitCycleBox (1);
        EXPECT_EQ (p.getCycleSize (1), c.stored) << c.typed;
        EXPECT_EQ (e.cycleBoxB.getText(), c.box) << c.typed;
    }
    // Once the box is left, the timer shows the clamped value.
    e.followProcessor();
    EXPECT_EQ (e.cycleBoxB.getText(), "4096");
    setRaw (p, "cycleSizeB", 65536.0f);
    e.followProcessor();
    EXPECT_EQ (e.cycleBoxB.getText(), "65536");

    // Escape brings back the stored size and leaves slot A alone.
    e.cycleBoxB.setText ("777", juce::dontSendNotification);
    e.revertCycleBox (1);
    EXPECT_EQ (e.cycleBoxB.getText(), "65536");
    EXPECT_EQ (p.getCycleSize (0), 2048);

    // The box only takes digits, at most six.
    e.cycleBoxA.setText ({}, juce::dontSendNotification);
    e.cycleBoxA.insertTextAtCaret ("12a34567");
    EXPECT_EQ (e.cycleBoxA.getText(), "123456");
}

TEST (TesselwaveEditor, CurveEditorPointsAndButtons)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    auto& curve = rig.editor->curveEditorB;
    curve.setSize (312, 300);
    const auto plot = curve.plotArea();
    ASSERT_EQ (plot, juce::Rectangle<float> (4, 50, 304, 246));

    p.setEvoPoint (7, 0.25f, false);
    curve.setRamp();
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (p.getEvoPoint (i, true), (float) i / 31.0f, 0.0005f) << i; // the points' 0.001 steps
    EXPECT_FLOAT_EQ (raw (p, "evoPointB_31"), 1.0f);
    EXPECT_FLOAT_EQ (p.getEvoPoint (7, false), 0.25f) << "curve A untouched";
    curve.setFlat();
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (p.getEvoPoint (i, true), 0.5f) << i;

    struct Press
    {
        juce::Point<int> at;
        int index;
        float value;
    };
    for (const auto& c : { Press { { -20, 20 }, 0, 1.0f }, Press { { 400, 350 }, 31, 0.0f },
                           Press { { 4 + 152, 50 + 123 }, 16, 0.5f }, Press { { 4 + 9, 296 }, 1, 0.0f } })
    {
        curve.setPointFromMouse (c.at);
        EXPECT_EQ (curve.dragIndex, c.index);
        EXPECT_NEAR (p.getEvoPoint (c.index, true), c.value, 1.0e-6f) << c.index;
    }
    curve.mouseUp (mouseEvent (curve, {}, {}));
    EXPECT_EQ (curve.dragIndex, -1);

    // A plot with no height takes no press.
    curve.setFlat();
    curve.setSize (312, 54);
    curve.setPointFromMouse ({ 10, 10 });
    EXPECT_EQ (curve.dragIndex, -1);
    EXPECT_FLOAT_EQ (p.getEvoPoint (0, true), 0.5f);

    EXPECT_EQ (raw (p, "evoSteppedB"), 0.0f);
    curve.stepButton.triggerClick();
    drainMessages();
    EXPECT_EQ (raw (p, "evoSteppedB"), 1.0f);
    curve.toggleStepped();
    EXPECT_EQ (raw (p, "evoSteppedB"), 0.0f);
    EXPECT_EQ (raw (p, "evoStepped"), 0.0f);
}

TEST (TesselwaveEditor, TheCurveMarkerStandsAtThePublishedEvolutionPosition)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    ScratchFolder folder;
    p.importWavetable (writeSineWav (folder.folder.getChildFile ("sine.wav"), 256), 256, 0);
    ASSERT_TRUE (p.isSlotLoaded (0));
    setRaw (p, "evoTime", 0.1f); // a whole scan in 4800 samples
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int block = 0; block < 4; ++block)
    {
        p.processBlock (buffer, midi);
        midi.clear();
    }
    const float e = p.getEvoPhase();
    ASSERT_GT (e, 0.2f);
    ASSERT_LT (e, 0.6f);

    // One marker: a faint white line down the plot at 4 + e x pw, over
    // the dark screen that the columns beside it keep.
    auto& curve = rig.editor->curveEditorA;
    curve.setSize (312, 300);
    const auto image = curve.createComponentSnapshot (curve.getLocalBounds(), true, 1.0f);
    const int x = (int) (4.0f + e * curve.plotArea().getWidth());
    auto brightness = [&image] (int px) { return image.getPixelAt (px, 70).getPerceivedBrightness(); };
    for (int beside : { x - 12, x + 12 })
        EXPECT_GT (brightness (x), brightness (beside) + 0.15f) << "marker at " << x << ", beside " << beside;
}

TEST (TesselwaveEditor, SwitchesStartFromAndSetTheirParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    EXPECT_TRUE (rig.editor->interpButton.getToggleState()); // frameInterp defaults on
    EXPECT_FALSE (rig.editor->perVoiceFilterButton.getToggleState());
    rig.editor->perVoiceFilterButton.triggerClick();
    rig.editor->interpButton.triggerClick();
    drainMessages();
    EXPECT_EQ (raw (p, "filterPerVoice"), 1.0f);
    EXPECT_EQ (raw (p, "frameInterp"), 0.0f);
    // A change from elsewhere shows only in an editor built again.
    setRaw (p, "velToFrame", 1.0f);
    EXPECT_FALSE (rig.editor->velToFrameButton.getToggleState());
    rig.rebuild();
    EXPECT_TRUE (rig.editor->velToFrameButton.getToggleState());
    EXPECT_TRUE (rig.editor->perVoiceFilterButton.getToggleState());
}

TEST (TesselwaveEditor, SlotMenuFollowsTheSlotAndItsResultsReachTheProcessor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;

    auto empty = e.makeSlotMenu (0);
    ASSERT_NE (findItem (empty, 9102), nullptr);
    EXPECT_FALSE (findItem (empty, 9102)->isEnabled);
    EXPECT_EQ (findItem (empty, 9102)->text, "Re-roll");
    EXPECT_FALSE (findItem (empty, 9103)->isEnabled);
    EXPECT_TRUE (findItem (empty, 9202)->isTicked); // 32 frames
    EXPECT_TRUE (findItem (empty, 9300)->isTicked); // Auto
    EXPECT_EQ (findItem (empty, 9312)->text, "Vocal Morph");

    e.handleSlotMenuResult (9201, 0);
    e.handleSlotMenuResult (9305, 0);
    e.handleSlotMenuResult (9110, 0);
    EXPECT_EQ (p.genFramesSetting.load(), 16);
    EXPECT_EQ (p.genArchetypeSetting.load(), 5);
    EXPECT_TRUE (p.genSliceSetting.load());
    e.handleSlotMenuResult (4242, 0);
    EXPECT_EQ (p.genFramesSetting.load(), 16);

    e.cycleBoxA.setText ("256", juce::dontSendNotification);
    e.handleSlotMenuResult (9100, 0);
    ASSERT_TRUE (p.slotHasWavetable (0));
    EXPECT_EQ (p.getSlotFrameCount (0), 16);
    EXPECT_EQ (p.getSlotCycleSize (0), 256);
    EXPECT_NE (e.fileLabelA.getText(), "No file loaded");
    EXPECT_EQ (e.fileLabelA.getText(), p.getSlotInfo (0).displayName);

    auto filled = e.makeSlotMenu (0);
    EXPECT_TRUE (findItem (filled, 9102)->isEnabled);
    EXPECT_EQ (findItem (filled, 9102)->text, "Re-roll (new seed)");
    EXPECT_TRUE (findItem (filled, 9103)->isEnabled);
    EXPECT_TRUE (findItem (filled, 9201)->isTicked);
    EXPECT_TRUE (findItem (filled, 9305)->isTicked);
    EXPECT_TRUE (findItem (filled, 9110)->isTicked);

    // A slot filled from a file cannot be re-rolled.
    ScratchFolder scratch;
    e.importChosenWavetable (1, writeSineWav (scratch.folder.getChildFile ("sine.wav"), 512));
    EXPECT_EQ (e.fileLabelB.getText(), "sine");
    auto fromFile = e.makeSlotMenu (1);
    EXPECT_FALSE (findItem (fromFile, 9102)->isEnabled);
    EXPECT_TRUE (findItem (fromFile, 9103)->isEnabled);
}

TEST (TesselwaveEditor, PresetFilesLoadSaveAndSayWhenTheyFail)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    ScratchFolder scratch;
    EXPECT_EQ (e.presetNameLabel.getText(), "- init -");

    setRaw (p, "filterFreq", 1234.0f);
    e.savePresetChosen (scratch.folder.getChildFile ("My Bank"));
    EXPECT_TRUE (scratch.folder.getChildFile ("My Bank.tessel").existsAsFile());
    EXPECT_EQ (p.getPresetName(), "My Bank");
    e.savePresetChosen (scratch.folder.getChildFile ("sound.xml"));
    EXPECT_TRUE (scratch.folder.getChildFile ("sound.tessel").existsAsFile());
    EXPECT_FALSE (scratch.folder.getChildFile ("sound.xml").exists());

    // A damaged file changes nothing and says so; the stored name comes back
    // at the next tick.
    const auto damaged = scratch.folder.getChildFile ("broken.tessel");
    damaged.replaceWithText ("PK\x03\x04 not really an archive");
    setRaw (p, "filterFreq", 777.0f);
    juce::MemoryBlock before;
    p.getStateInformation (before);
    e.loadPresetFile (damaged);
    EXPECT_EQ (e.presetNameLabel.getText(), "Load failed!");
    EXPECT_EQ (p.getPresetName(), "sound");
    EXPECT_EQ (raw (p, "filterFreq"), 777.0f);
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (before, after);
    e.followProcessor();
    EXPECT_EQ (e.presetNameLabel.getText(), "sound");

    // A good one: the name, the values and the slot labels follow.
    e.loadPresetFile (scratch.folder.getChildFile ("My Bank.tessel"));
    EXPECT_EQ (e.presetNameLabel.getText(), "My Bank");
    EXPECT_EQ (p.getPresetName(), "My Bank");
    EXPECT_EQ (raw (p, "filterFreq"), 1234.0f);
    EXPECT_EQ (e.fileLabelA.getText(), "No file loaded");

    // A failed save is also the stored name.
    e.savePresetChosen (scratch.folder.getChildFile ("missing-folder").getChildFile ("x.tessel"));
    EXPECT_EQ (p.getPresetName(), "Save failed!");
    rig.rebuild();
    rig.editor->followProcessor();
    EXPECT_EQ (rig.editor->presetNameLabel.getText(), "Save failed!");
}

TEST (TesselwaveEditor, AChangedExtensionThatNamesAnExistingFileIsAskedAgain)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    ScratchFolder scratch;
    int asked = 0;
    std::function<void()> pending;
    e.confirmReplace = [&] (const juce::File&, std::function<void()> proceed) {
        ++asked;
        pending = proceed;
    };

    const auto existing = scratch.folder.getChildFile ("song.tessel");
    existing.replaceWithText ("keep me");
    e.savePresetChosen (scratch.folder.getChildFile ("song.txt"));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (existing.loadFileAsString(), "keep me") << "nothing written before the answer";
    pending();
    EXPECT_NE (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (rig.processor.getPresetName(), "song");

    // A name kept as typed was confirmed by the dialog itself.
    e.savePresetChosen (existing);
    EXPECT_EQ (asked, 1);

    // Export: pad.aif writes pad.wav; pad.WAV keeps its name.
    juce::String message;
    ASSERT_TRUE (rig.processor.generateTranswave (0, 7, 8, 256, message));
    e.exportChosenFile (0, scratch.folder.getChildFile ("pad.aif"));
    EXPECT_TRUE (scratch.folder.getChildFile ("pad.wav").existsAsFile());
    EXPECT_FALSE (scratch.folder.getChildFile ("pad.aif").exists());
    EXPECT_EQ (asked, 1);
    e.exportChosenFile (0, scratch.folder.getChildFile ("pad.aiff"));
    EXPECT_EQ (asked, 2) << "pad.wav exists now";
}

// The export dialog proposes the slot's own name + ".wav" in the sample
// folder: commas, "#" and the like stay; only a path separator goes, and a
// name starting with "~" is still a file in that folder.
TEST (TesselwaveEditor, TheExportProposesTheSlotsOwnNameInTheSampleFolder)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ScratchFolder scratch;
    rig.processor.setSampleFolder (scratch.folder.getFullPathName());
    const std::vector<std::vector<float>> frames (2, std::vector<float> (256, 0.25f));
    const struct
    {
        const char* slotName;
        const char* proposed;
    } cases[] = {
        { "Bass, Deep #2", "Bass, Deep #2.wav" },
        { "Pad: wide (v3) & more!", "Pad: wide (v3) & more!.wav" },
        { "~draft", "~draft.wav" },
        { "../up/there", "..upthere.wav" },
        { "a\\b", "ab.wav" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (rig.processor.installGeneratedWavetable (0, frames, 256, c.slotName, 1, 7, 2, false, {}));
        const auto proposal = rig.editor->exportProposal (0);
        EXPECT_EQ (proposal.getFileName(), juce::String (c.proposed)) << c.slotName;
        EXPECT_EQ (proposal.getParentDirectory(), scratch.folder) << c.slotName;
    }
}

// The stored folders are the folders they name, written as they are: one
// named relative to the working folder is that folder, not the default.
TEST (TesselwaveEditor, TheStoredFoldersAreTheFoldersTheyName)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ScratchFolder scratch;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto relative = scratch.folder.getRelativePathFrom (here);
    ASSERT_FALSE (juce::File::isAbsolutePath (relative));
    rig.processor.setSampleFolder (relative);
    rig.processor.setPresetFolderSetting (relative);
    EXPECT_EQ (rig.editor->sampleFolder(), scratch.folder);
    EXPECT_EQ (rig.editor->presetFolder(), scratch.folder);
    EXPECT_EQ (rig.processor.getPresetFolder(), scratch.folder);
    rig.processor.setSampleFolder (scratch.folder.getFullPathName());
    EXPECT_EQ (rig.editor->sampleFolder(), scratch.folder);
}

TEST (TesselwaveEditor, DropsOnTheWindowAndOnTheDisplays)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    ScratchFolder scratch;

    // The display takes WAV files only, in any case of the extension.
    auto& display = e.displayB;
    EXPECT_FALSE (display.isInterestedInFileDrag ({ "/x/a.aif", "/x/b.mp3" }));
    EXPECT_TRUE (display.isInterestedInFileDrag ({ "/x/a.aif", "/x/B.WAV" }));
    const auto wav = writeSineWav (scratch.folder.getChildFile ("Loop.WAV"), 600);
    e.cycleBoxB.setText ("300", juce::dontSendNotification);
    display.filesDropped ({ scratch.folder.getChildFile ("gone.wav").getFullPathName(), "relative.wav",
                            wav.getFullPathName() },
                          0, 0);
    ASSERT_TRUE (p.slotHasWavetable (1));
    EXPECT_EQ (p.getSlotCycleSize (1), 300);
    EXPECT_EQ (p.getSlotFrameCount (1), 2);
    EXPECT_FALSE (p.slotHasWavetable (0));

    // A cycle the box holds beyond the parameter's range cuts the drop all the same.
    const auto long75 = writeSineWav (scratch.folder.getChildFile ("long.wav"), 150000);
    e.cycleBoxA.setText ("75000", juce::dontSendNotification);
    e.displayA.filesDropped ({ long75.getFullPathName() }, 0, 0);
    EXPECT_EQ (p.getSlotCycleSize (0), 75000);
    EXPECT_EQ (p.getSlotFrameCount (0), 2);

    // With oscMix at 0.5 the slot-A display is in front.
    EXPECT_TRUE (e.displayA.isInFront());
    EXPECT_FALSE (e.displayB.isInFront());
    setRaw (p, "oscMix", 0.6f);
    EXPECT_FALSE (e.displayA.isInFront());
    EXPECT_TRUE (e.displayB.isInFront());

    // The window takes presets: a.wav and b.TESSEL together load b.TESSEL.
    e.savePresetChosen (scratch.folder.getChildFile ("b.TESSEL"));
    p.setPresetName ({});
    EXPECT_FALSE (e.isInterestedInFileDrag ({ wav.getFullPathName() }));
    const juce::StringArray both { wav.getFullPathName(), scratch.folder.getChildFile ("b.TESSEL").getFullPathName() };
    EXPECT_TRUE (e.isInterestedInFileDrag (both));
    e.filesDropped (both, 10, 10);
    EXPECT_EQ (e.presetNameLabel.getText(), "b");
}

TEST (TesselwaveEditor, DrawsAFullPanelAndOpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    juce::String message;
    ASSERT_TRUE (rig.processor.generateTranswave (0, 3, 16, 512, message));
    const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds());
    // The knob rings are pink to cyan: both hues appear on the panel.
    int pinkish = 0, cyanish = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            pinkish += c.getRed() > 200 && c.getBlue() > 150 && c.getGreen() < 140;
            cyanish += c.getBlue() > 200 && c.getGreen() > 160 && c.getRed() < 140;
        }
    EXPECT_GT (pinkish, 200);
    EXPECT_GT (cyanish, 200);
    EXPECT_EQ (rig.editor->knobs.size(), 60u);
    for (const auto& knob : rig.editor->knobs)
        EXPECT_NE (knob->attachment, nullptr) << knob->caption.getText();

    expectFullSizeViewShows ("plugin.tesselwave");
}

TEST (TesselwaveEditor, TheTitleIsPlainAtItsHeight)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    const float sx = (float) e.getWidth() / 1190.0f, sy = (float) e.getHeight() / 804.0f; // of the design size
    const auto area = juce::Rectangle<float> (18.0f * sx, 8.0f * sy, 170.0f * sx, 28.0f * sy).toNearestInt();
    const auto bright = [] (const juce::Image& image, juce::Rectangle<int> r) {
        int count = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.5f;
        return count;
    };
    // The same word drawn plain and bold at the title's height, for scale.
    const auto reference = [&] (bool bold) {
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (juce::jmax (12.0f, 22.0f * sy), bold ? juce::Font::bold : juce::Font::plain));
        g.drawText ("Tesselwave", image.getBounds(), juce::Justification::centredLeft, true);
        return bright (image, image.getBounds());
    };
    const int shown = bright (e.createComponentSnapshot (e.getLocalBounds()), area);
    const int plain = reference (false), bold = reference (true);
    ASSERT_GT (bold, plain);
    EXPECT_LT (std::abs (shown - plain), std::abs (shown - bold)) << shown << " " << plain << " " << bold;
}

TEST (TesselwaveEditor, DisplaysDrawTheSlotsWaveAndTheMenuTakesTheEditorsLookAndOutlivesNoEditor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    juce::String message;
    ASSERT_TRUE (rig.processor.generateTranswave (0, 11, 8, 256, message));
    auto strokePixels = [] (juce::Component& display) {
        const auto image = display.createComponentSnapshot (display.getLocalBounds());
        int count = 0;
        // Below the badge row only the waveform's pink is strong in red there;
        // an empty slot's hint is a violet.
        for (int y = 24; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                count += image.getPixelAt (x, y).getFloatRed() > 0.7f;
        return count;
    };
    EXPECT_GT (strokePixels (rig.editor->displayA), 300) << "slot A's wave across the display";
    EXPECT_LT (strokePixels (rig.editor->displayB), 20) << "slot B is empty";

    // The menu opens drawn with the editor's look-and-feel; left open when
    // the editor goes, it answers nobody.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    rig.editor->showSlotMenu (0);
    juce::Component* menuWindow = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
            menuWindow = c;
    ASSERT_NE (menuWindow, nullptr);
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &rig.editor->lookAndFeel);
    rig.processor.editorBeingDeleted (rig.editor.get());
    rig.editor.reset();
    drainMessages();
    EXPECT_EQ (rig.processor.genFramesSetting.load(), 32);
}

// The oscillator card's Load WT asks for a wavetable and lists the wave,
// AIFF and FLAC files of a folder (no Ogg or MP3); the file opened becomes
// the table, cut at the Cycle knob.
TEST (TesselwaveEditor, LoadWtAsksForAWavetableOfItsFormats)
{
    BRIMVALE_NEEDS_DISPLAY ("a file dialog is opened");
    ScratchFolder folder;
    writeSineWav (folder.folder.getChildFile ("a.wav"), 2048);
    for (const char* name : { "b.aif", "c.aiff", "d.flac", "e.ogg", "f.mp3" })
        ASSERT_TRUE (folder.folder.getChildFile (name).replaceWithText ("not sound"));

    auto made = createModule (getModuleRegistry(), "plugin.tesselwave.osc");
    auto* osc = dynamic_cast<brvl_tesselwave::TesselwaveOscModule*> (made.get());
    ASSERT_NE (osc, nullptr);
    osc->prepare (48000.0);
    osc->setParameter ("cycle", 512.0f);
    osc->buttonPressed ("loadWT");
    auto* box = onDesktop<juce::FileChooserDialogBox> ("Load a wavetable");
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    for (const char* name : { "a.wav", "b.aif", "c.aiff", "d.flac" })
        EXPECT_TRUE (browser->isFileSuitable (folder.folder.getChildFile (name))) << name;
    for (const char* name : { "e.ogg", "f.mp3" })
        EXPECT_FALSE (browser->isFileSuitable (folder.folder.getChildFile (name))) << name;

    browser->setRoot (folder.folder);
    auto* display = browser->getDisplayComponent();
    ASSERT_NE (display, nullptr);
    const auto wav = folder.folder.getChildFile ("a.wav");
    ASSERT_TRUE (runMessagesUntil ([&] {
        display->setSelectedFile (wav);
        return display->getNumSelectedFiles() == 1 && display->getSelectedFile (0) == wav;
    }));
    auto* open = buttonNamed (*box, "Open");
    ASSERT_NE (open, nullptr);
    open->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return osc->getTable() != nullptr; }));
    EXPECT_EQ (osc->getTable()->cycleSize, 512);
    EXPECT_EQ (osc->getTable()->numFrames, 4);
}

// The curve editors' axis numbers sit where the curve's points leave them
// clear: a ramp starts on the 0.0 corner and ends on the 1.0 one at the
// right, so its 0.0 moves to the plot's right edge, a falling ramp's 1.0 too.
TEST (TesselwaveEditor, TheCurvesAxisNumbersLieClearOfItsPoints)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& curve = rig.editor->curveEditorA;
    struct Case
    {
        const char* what;
        std::function<float (int)> point;
    };
    const Case cases[] = { { "the ramp", [] (int i) { return (float) i / 31.0f; } },
                           { "a falling ramp", [] (int i) { return 1.0f - (float) i / 31.0f; } },
                           { "flat", [] (int) { return 0.5f; } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (int i = 0; i < 32; ++i)
            rig.processor.setEvoPoint (i, c.point (i), false);
        EXPECT_EQ (expectPlotNumbersClearOfPoints (curve, curve.plotArea(), 32), 6) << "1.0 and 0.0";
    }
}

// The scanner card's content: two tabbed curves, "Curve A" in the
// instrument's colour lightened (FFCE98DA, selected) and "Curve B" in
// FF9FD0FF, and a play line that follows the newest note's scan (here 0.3
// of the way in), drawn on the dark plot.
TEST (TesselwaveEditor, TheScannerCardShowsBothCurvesAndTheNewestScan)
{
    auto made = createModule (getModuleRegistry(), "plugin.tesselwave.scanner");
    auto* scanner = dynamic_cast<brvl_tesselwave::TesselwaveScannerModule*> (made.get());
    ASSERT_NE (scanner, nullptr);
    EXPECT_EQ (scanner->getExtraContentHeight(), 110);
    scanner->prepare (1000.0);
    scanner->setParameter ("evoTime", 1.0f);
    std::vector<StereoFrame> in ((size_t) scanner->getNumInputFrames()), out ((size_t) scanner->getNumOutputFrames());
    scanner->noteOn (2, 60, false);
    for (int i = 0; i < 300; ++i)
        scanner->processVoice (2, in.data(), out.data());

    auto content = scanner->createExtraContentComponent();
    ASSERT_NE (content, nullptr);
    content->setSize (200, 110);
    juce::Image image (juce::Image::ARGB, 200, 110, true);
    {
        juce::Graphics g (image);
        content->paintEntireComponent (g, false);
    }
    const auto near = [] (juce::Colour got, juce::Colour want) {
        return std::abs (got.getAlpha() - want.getAlpha()) <= 2 && std::abs (got.getRed() - want.getRed()) <= 2
               && std::abs (got.getGreen() - want.getGreen()) <= 2 && std::abs (got.getBlue() - want.getBlue()) <= 2;
    };
    const auto tabA = image.getPixelAt (3, 3), tabB = image.getPixelAt (103, 3);
    EXPECT_TRUE (near (tabA, juce::Colour (0xffce98da).withAlpha (0.85f))) << tabA.toDisplayString (true);
    EXPECT_TRUE (near (tabB, juce::Colour (0xff9fd0ff).withAlpha (0.25f))) << tabB.toDisplayString (true);

    // The play line at 0.3 of the plot's width, above the rising curves.
    const auto line = image.getPixelAt (60, 25), beside = image.getPixelAt (50, 25);
    EXPECT_TRUE (near (beside, juce::Colour (0xff141414))) << beside.toDisplayString (true);
    EXPECT_TRUE (near (line, juce::Colour (0xff141414).overlaidWith (juce::Colours::white.withAlpha (0.25f))))
        << line.toDisplayString (true);
}

// A knob in the editor's cell of 70 x 80 has a dial area wider than tall:
// its glow, ring and body are ellipses that fill it, and its pointer and the
// white dot at its tip stay inside the ring whatever the value. Near the top
// a pointer as long as the wide radius would run out past the ring and lose
// the dot at the cell's edge.
TEST (TesselwaveEditor, AKnobInAWideCellIsAnEllipseWithItsPointerAndTipInsideTheRing)
{
    TranswaveAudioProcessor p;
    brvl_tesselwave::TesselwaveLookAndFeel look;
    brvl_tesselwave::TesselwaveKnob knob ("Detune ct", p.getParameters(), {}, look);
    knob.setBounds (0, 0, 70, 80);
    const auto area = look.getSliderLayout (knob.slider).sliderBounds;
    ASSERT_GT (area.getWidth(), area.getHeight() + 10) << area.toString();
    const auto rotary = knob.slider.getRotaryParameters();
    const auto centre = area.getCentre().toFloat();
    const float ringX = (area.getWidth() - 8) / 2.0f, ringY = (area.getHeight() - 8) / 2.0f;
    for (const float position : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        juce::Image image (juce::Image::ARGB, knob.slider.getWidth(), knob.slider.getHeight(), true);
        {
            juce::Graphics g (image);
            look.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                   rotary.startAngleRadians, rotary.endAngleRadians, knob.slider);
        }
        // The knob spans the whole width of the area, not a centred square.
        juce::Rectangle<int> painted, tip;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 0x20)
                    painted = painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : painted.getUnion ({ x, y, 1, 1 });
                // The tip: the near-white dot 5 pixels across.
                if (c.getAlpha() > 0xc0 && c.getRed() > 0xe4 && c.getGreen() > 0xe4 && c.getBlue() > 0xe4)
                    tip = tip.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : tip.getUnion ({ x, y, 1, 1 });
            }
        EXPECT_GE (painted.getWidth(), area.getWidth() - 8) << position << " " << painted.toString();
        EXPECT_LE (painted.getHeight(), area.getHeight()) << position << " " << painted.toString();
        EXPECT_GE (tip.getWidth(), 4) << position << " " << tip.toString();
        EXPECT_GE (tip.getHeight(), 4) << position << " " << tip.toString();
        EXPECT_TRUE (area.reduced (1).contains (tip)) << position << " " << tip.toString() << " in " << area.toString();
        // Inside the elliptical ring, with room for the dot.
        const auto t = tip.toFloat().getCentre() - centre;
        const float dx = t.x / (ringX - 2.5f), dy = t.y / (ringY - 2.5f);
        EXPECT_LT (dx * dx + dy * dy, 1.0f) << position << " " << tip.toString();
    }
}
