// Swayband's window: it opens in the full-size view, lays its controls out
// where they belong, outlines the notes held at Midi In on its timer and
// draws the band's curve in the graph.

#include "GuiTestSupport.h"
#include "hosted/swayband/SwaybandEditor.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <set>

using namespace brimvale::test;

TEST (SwaybandEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.swayband");
}

TEST (SwaybandEditor, LayoutHeldNotesAndTheBandCurve)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_swayband::SwaybandAudioProcessor processor;
    brvl_swayband::SwaybandAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 990);
    EXPECT_EQ (editor.getHeight(), 700);
    ASSERT_NE (editor.findKnob ("bandwidth"), nullptr);
    EXPECT_EQ (editor.findKnob ("volWet")->getBounds(), juce::Rectangle<int> (835, 12, 76, 76));
    EXPECT_EQ (editor.findKnob ("strength")->getBounds(), juce::Rectangle<int> (837, 158, 96, 96));
    EXPECT_EQ (editor.findKnob ("skewAmt")->getBounds(), juce::Rectangle<int> (839, 356, 96, 96));
    EXPECT_EQ (editor.noteToggle (11).getBounds(), juce::Rectangle<int> (658, 640, 42, 28));
    EXPECT_EQ (editor.findKnob ("nothing"), nullptr);

    // A held C# outlines its toggle at the next tick and clears after release.
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 0);
    processor.processBlock (buffer, midi);
    editor.timerCallback();
    EXPECT_TRUE ((bool) editor.noteToggle (1).getProperties()["held"]);
    EXPECT_FALSE ((bool) editor.noteToggle (0).getProperties().getWithDefault ("held", false));
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 61), 0);
    processor.processBlock (buffer, midi);
    editor.timerCallback();
    EXPECT_FALSE ((bool) editor.noteToggle (1).getProperties()["held"]);

    // The bell's peak sits above the band's centre in the graph.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const int peakX = juce::roundToInt (brvl_swayband::SwaybandAudioProcessorEditor::xForFrequency (
        processor.currentCentreHz.load()));
    auto brightestRow = [&image] (int x) {
        int best = 0;
        float bright = -1.0f;
        for (int y = 500; y < 604; ++y)
            if (const float b = image.getPixelAt (x, y).getBrightness(); b > bright)
            {
                bright = b;
                best = y;
            }
        return best;
    };
    EXPECT_LT (brightestRow (peakX), 515);
    EXPECT_GT (brightestRow (60), 585);
}
