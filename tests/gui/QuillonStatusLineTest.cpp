// Quillon's status line: the last message of a slot action (generation,
// Transwavify, re-roll, export), drawn on the TRANSWAVES row. A preset or
// wave file that does not load changes nothing and says nothing, whether it
// came through a dialog or a drop, and a file that loads leaves the line.

#include "QuillonEditorRig.h"

using namespace brimvale::test;
using namespace brimvale::test::quillon;
using namespace brvl_quillon;

namespace
{
// The paths are default member initialisers, so they are set before the constructor body writes to
// them. scratch has to stay the first member because every path below is built from its folder.
struct Files
{
    Files()
    {
        Rig maker;
        juce::String message;
        // exportSlot writes slot 0, so the slot is filled first. The good wave and the good preset
        // both come from this one processor, and are real files rather than hand-made bytes.
        EXPECT_TRUE (maker.processor.generateTranswave (0, 5, 4, 256, message, -1));
        EXPECT_TRUE (maker.processor.exportSlot (0, wave, message)) << message;
        EXPECT_TRUE (maker.processor.savePresetFile (preset));
        // The text opens with the four-byte signature of a zip archive, so a loader that looked at
        // the first bytes alone would take it for one.
        EXPECT_TRUE (damagedPreset.replaceWithText ("PK\x03\x04 not an archive"));
        EXPECT_TRUE (textWave.replaceWithText ("not audio"));
        // A directory with a wave's extension: a test of the name accepts it, and it exists, yet
        // there is nothing to read.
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

// Counts reddish pixels by adding each comparison as 0 or 1. The caller passes the area in the
// image's own coordinates.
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

TEST (QuillonStatusLine, AFileThatDoesNotLoadChangesNothingAndSaysNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Files files;
    Rig rig;
    auto& e = *rig.editor;
    auto& slotDisplay = *e.displays[1];
    // Takes the drop interface rather than a concrete class, so one helper serves both a wave
    // display and the editor window.
    auto drop = [] (juce::FileDragAndDropTarget& target, const juce::File& file) {
        target.filesDropped ({ file.getFullPathName() }, 0, 0);
    };
    // Loading the good preset first fixes the LCD text that each step is held to. The last step
    // loads the same preset again, which is why its LCD text can be compared too.
    e.openPresetFile (files.preset);
    const auto lcdBefore = e.lcd.getText();
    e.showStatus ("Exported pad.wav");

    struct Step
    {
        const char* what;
        std::function<void()> action;
    };
    // The steps share one rig and run in order, so state carries over: the drops after the good
    // wavetable must leave that wave in place, not just a fresh slot.
    const Step steps[] = {
        { "a damaged preset", [&] { e.openPresetFile (files.damagedPreset); } },
        { "a missing preset", [&] { e.openPresetFile (files.missingPreset); } },
        { "text chosen as a wavetable", [&] { e.importWavetableChosen (files.textWave, 1); } },
        { "a good wavetable", [&] { e.importWavetableChosen (files.wave, 1); } },
        { "text dropped on a display", [&] { drop (slotDisplay, files.textWave); } },
        { "a missing wave dropped", [&] { drop (slotDisplay, files.missingWave); } },
        { "a folder dropped", [&] { drop (slotDisplay, files.folderWave); } },
        { "a damaged preset dropped on the window", [&] { drop (e, files.damagedPreset); } },
        { "a good preset", [&] { e.openPresetFile (files.preset); } },
    };
    for (auto& step : steps)
    {
        // The state is taken anew before each step, since the good wavetable changes it halfway
        // through the list.
        const auto before = [&] { juce::MemoryBlock b; rig.processor.getStateInformation (b); return b; }();
        step.action();
        EXPECT_EQ (e.statusText, "Exported pad.wav") << step.what;
        EXPECT_EQ (e.lcd.getText(), lcdBefore) << step.what;
        // A file that loads does change the state, so the comparison below is for failures. The
        // choice goes by the wording: a failing step whose text began with "a good" would skip its
        // check.
        if (juce::String (step.what).startsWithIgnoreCase ("a good"))
            continue;
        juce::MemoryBlock after;
        rig.processor.getStateInformation (after);
        EXPECT_EQ (after, before) << "a failure keeps the sound: " << step.what;
    }
}

TEST (QuillonStatusLine, TheSentenceIsDrawnOnTheTranswavesRowAndGoesWithIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_TRUE (e.statusArea().isEmpty());

    for (int width : { 900, 1300, 2600 })
    {
        // Keeps the 1300 by 714 proportion: a width of 900 gives 494.3, rounded to 494, and 2600
        // gives 1428.
        e.setSize (width, (int) std::lround (width * 714.0 / 1300.0));
        // Emptied on each pass so that the sentence found below is this pass's own and not left
        // from the previous width.
        e.statusText = {};
        e.exportWaveChosen (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("none.wav"), 3);
        ASSERT_TRUE (e.statusText.isNotEmpty()) << "an empty slot's export says so";
        const auto area = e.statusArea();
        ASSERT_FALSE (area.isEmpty()) << width;
        EXPECT_TRUE (e.getLocalBounds().contains (area)) << width;
        EXPECT_LE (area.getBottom(), e.displays[0]->getY()) << "above the displays at " << width;
        EXPECT_GE (area.getY(), e.panels[18]->getBottom()) << "below the realtime screen at " << width;
        // The margin grows with the window: 90 pixels at a width of 900, 260 at 2600.
        EXPECT_GT (area.getX(), e.panels[19]->getX() + e.getWidth() / 10) << "clear of the caption at " << width;

        auto image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_GT (redPixelsIn (image, area), 10) << "the sentence is drawn at " << width;

        // The local area keeps the old rectangle, as statusArea() turns empty with the text. The
        // second count therefore looks where the sentence was.
        e.statusText = {};
        e.repaint();
        EXPECT_TRUE (e.statusArea().isEmpty());
        image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_EQ (redPixelsIn (image, area), 0) << "and goes with it at " << width;
    }

    // A long sentence stays inside the row.
    e.setSize (1300, 714);
    // Forty times 17 characters makes 680, far more than the row can show at this width.
    e.showStatus (juce::String::repeatedString ("very long reason ", 40));
    EXPECT_TRUE (e.getLocalBounds().contains (e.statusArea()));
    EXPECT_GT (e.statusArea().getX(), e.panels[19]->getX() + 100);
}
