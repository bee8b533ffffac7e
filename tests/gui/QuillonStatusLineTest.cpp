// Quillon's status line on the TRANSWAVES row: it holds the last message of
// the generator, Transwavify, re-roll, export and random-preset actions. A
// preset or wave file that fails to load, by a dialog's handler or a drop,
// changes nothing and says nothing.

#include "QuillonEditorRig.h"

using namespace brimvale::test;
using namespace brimvale::test::quillon;
using namespace brvl_quillon;

namespace
{
struct Files
{
    Files()
    {
        Rig maker;
        juce::String message;
        EXPECT_TRUE (maker.processor.generateTranswave (0, 5, 4, 256, message, -1));
        EXPECT_TRUE (maker.processor.exportSlot (0, wave, message)) << message;
        EXPECT_TRUE (maker.processor.savePresetFile (preset));
        EXPECT_TRUE (damagedPreset.replaceWithText ("PK\x03\x04 not an archive"));
        EXPECT_TRUE (textWave.replaceWithText ("not audio"));
        EXPECT_TRUE (folderWave.createDirectory());
    }
    ScratchFolder scratch;
    juce::File wave = scratch.folder.getChildFile ("pad.wav");
    juce::File preset = scratch.folder.getChildFile ("song.quillon");
    juce::File damagedPreset = scratch.folder.getChildFile ("Broken Bell.quillon");
    juce::File missingPreset = scratch.folder.getChildFile ("gone.quillon");
    juce::File textWave = scratch.folder.getChildFile ("notes.wav");
    juce::File missingWave = scratch.folder.getChildFile ("missing.wav");
    juce::File folderWave = scratch.folder.getChildFile ("folder.wav");
};

int redPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += c.getRed() > 200 && c.getGreen() < 170 && c.getBlue() < 140;
        }
    return count;
}
} // namespace

TEST (QuillonStatusLine, AFileThatFailsChangesAndShowsNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Files files;
    Rig rig;
    auto& e = *rig.editor;
    auto& slotDisplay = *e.displays[1];
    auto drop = [] (juce::FileDragAndDropTarget& target, const juce::File& file) {
        target.filesDropped ({ file.getFullPathName() }, 0, 0);
    };
    e.openPresetFile (files.preset);
    ASSERT_EQ (e.lcd.getText(), "SONG");
    // The line holds the last message of an action that has one.
    e.exportWaveChosen (files.scratch.folder.getChildFile ("none.wav"), 5);
    const auto kept = e.statusText;
    ASSERT_FALSE (kept.isEmpty());

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool loads;
    };
    const Step steps[] = {
        { "a damaged preset", [&] { e.openPresetFile (files.damagedPreset); }, false },
        { "a missing preset", [&] { e.openPresetFile (files.missingPreset); }, false },
        { "a good preset", [&] { e.openPresetFile (files.preset); }, true },
        { "text chosen as a wavetable", [&] { e.importWavetableChosen (files.textWave, 1); }, false },
        { "a missing wavetable", [&] { e.importWavetableChosen (files.missingWave, 1); }, false },
        { "a good wavetable", [&] {
             e.importWavetableChosen (files.wave, 1);
             // 1024 samples at the dialog's cycle of 2048: one frame of 1024.
             EXPECT_EQ (rig.processor.getSlotNumFrames (1), 1) << "the good wave loaded";
             EXPECT_EQ (rig.processor.getSlotCycle (1), 1024);
         },
          true },
        { "text dropped on a display", [&] { drop (slotDisplay, files.textWave); }, false },
        { "a folder dropped", [&] { drop (slotDisplay, files.folderWave); }, false },
        { "a damaged preset dropped on the window", [&] { drop (e, files.damagedPreset); }, false },
        { "a good preset dropped on the window", [&] { drop (e, files.preset); }, true },
    };
    for (auto& step : steps)
    {
        const int framesBefore = rig.processor.getSlotNumFrames (1);
        step.action();
        EXPECT_EQ (e.statusText, kept) << step.what;
        EXPECT_EQ (e.lcd.getText(), "SONG") << step.what;
        if (! step.loads)
            EXPECT_EQ (rig.processor.getSlotNumFrames (1), framesBefore) << "a failure keeps the slot: " << step.what;
    }
    // An empty message keeps the line; a tick leaves it.
    e.showStatus ({});
    e.timerCallback();
    EXPECT_EQ (e.statusText, kept);
}

TEST (QuillonStatusLine, TheSentenceIsDrawnOnTheTranswavesRow)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Files files;
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_TRUE (e.statusArea().isEmpty());

    for (int width : { 900, 1300, 2600 })
    {
        e.setSize (width, (int) std::lround (width * 714.0 / 1300.0));
        e.exportWaveChosen (files.scratch.folder.getChildFile ("none.wav"), 5);
        const auto area = e.statusArea();
        ASSERT_FALSE (area.isEmpty()) << width;
        EXPECT_TRUE (e.getLocalBounds().contains (area)) << width;
        EXPECT_LE (area.getBottom(), e.displays[0]->getY()) << "above the displays at " << width;
        EXPECT_GE (area.getY(), e.panels[18]->getBottom()) << "below the realtime screen at " << width;
        EXPECT_GT (area.getX(), e.panels[19]->getX() + e.getWidth() / 10) << "clear of the caption at " << width;

        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_GT (redPixelsIn (image, area), 10) << "the sentence is drawn at " << width;
    }

    // A long sentence stays inside the row.
    e.setSize (1300, 714);
    e.showStatus (juce::String::repeatedString ("very long reason ", 40));
    EXPECT_TRUE (e.getLocalBounds().contains (e.statusArea()));
    EXPECT_GT (e.statusArea().getX(), e.panels[19]->getX() + 100);
}
