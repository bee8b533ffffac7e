// Quillon's status line: a preset or wave file that fails to load, by a
// dialog's handler or a preset drop, says why in one sentence on the
// TRANSWAVES row; the next file that loads clears it. A drop on a wave
// display says nothing.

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

TEST (QuillonStatusLine, AFileThatFailsSaysWhyAndTheNextGoodOneClearsIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Files files;
    Rig rig;
    auto& e = *rig.editor;
    auto& slotDisplay = *e.displays[1];
    auto drop = [] (juce::FileDragAndDropTarget& target, const juce::File& file) {
        target.filesDropped ({ file.getFullPathName() }, 0, 0);
    };
    const juce::String notASound = "Could not load notes.wav: the file is not a sound this system reads.";

    struct Step
    {
        const char* what;
        std::function<void()> action;
        juce::String status;
    };
    const Step steps[] = {
        { "a damaged preset", [&] { e.openPresetFile (files.damagedPreset); },
          "Could not load Broken Bell.quillon: it is not a Quillon preset." },
        { "a good preset", [&] { e.openPresetFile (files.preset); }, {} },
        { "a missing preset", [&] { e.openPresetFile (files.missingPreset); },
          "Could not load gone.quillon: the file does not exist." },
        { "text chosen as a wavetable", [&] { e.importWavetableChosen (files.textWave, 1); }, notASound },
        { "a good wavetable", [&] { e.importWavetableChosen (files.wave, 1); }, {} },
        { "text chosen again", [&] { e.importWavetableChosen (files.textWave, 1); }, notASound },
        { "text dropped on a display", [&] { drop (slotDisplay, files.textWave); }, notASound },
        { "a missing wave dropped", [&] { drop (slotDisplay, files.missingWave); }, notASound },
        { "a folder dropped", [&] { drop (slotDisplay, files.folderWave); }, notASound },
        { "a good wave dropped", [&] { drop (slotDisplay, files.wave); }, notASound }, // the same frames again
        { "a damaged preset dropped on the window", [&] { drop (e, files.damagedPreset); },
          "Could not load Broken Bell.quillon: it is not a Quillon preset." },
        { "a good preset dropped on the window", [&] { drop (e, files.preset); }, {} },
    };
    for (auto& step : steps)
    {
        const int framesBefore = rig.processor.getSlotNumFrames (1);
        step.action();
        EXPECT_EQ (e.statusText, step.status) << step.what;
        if (step.status.isNotEmpty())
            EXPECT_EQ (rig.processor.getSlotNumFrames (1), framesBefore) << "a failure keeps the slot: " << step.what;
    }

    // Messages that are not about a file keep the line as it was when empty.
    e.openPresetFile (files.damagedPreset);
    e.showStatus ({});
    EXPECT_TRUE (e.statusText.startsWith ("Could not load"));
    e.timerCallback();
    EXPECT_TRUE (e.statusText.startsWith ("Could not load")) << "a tick leaves the sentence";
}

TEST (QuillonStatusLine, TheSentenceIsDrawnOnTheTranswavesRowAndGoesWithIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Files files;
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_TRUE (e.statusArea().isEmpty());

    for (int width : { 900, 1300, 2600 })
    {
        e.setSize (width, (int) std::lround (width * 714.0 / 1300.0));
        e.openPresetFile (files.damagedPreset);
        const auto area = e.statusArea();
        ASSERT_FALSE (area.isEmpty()) << width;
        EXPECT_TRUE (e.getLocalBounds().contains (area)) << width;
        EXPECT_LE (area.getBottom(), e.displays[0]->getY()) << "above the displays at " << width;
        EXPECT_GE (area.getY(), e.panels[18]->getBottom()) << "below the realtime screen at " << width;
        EXPECT_GT (area.getX(), e.panels[19]->getX() + e.getWidth() / 10) << "clear of the caption at " << width;

        auto image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_GT (redPixelsIn (image, area), 10) << "the sentence is drawn at " << width;

        e.openPresetFile (files.preset);
        EXPECT_TRUE (e.statusArea().isEmpty());
        image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_EQ (redPixelsIn (image, area), 0) << "and is gone after a good load at " << width;
    }

    // A long sentence stays inside the row.
    e.setSize (1300, 714);
    e.showFileResult (juce::String::repeatedString ("very long reason ", 40));
    EXPECT_TRUE (e.getLocalBounds().contains (e.statusArea()));
    EXPECT_GT (e.statusArea().getX(), e.panels[19]->getX() + 100);
}
