#pragma once

// Choplet's waveform with its region bars and slice markers, edited with the
// mouse (drag a marker, right-click to delete, double-click to add or, in
// play mode, click to audition and double-click for the random stream), and
// the look of the editor's five knobs.
//
// The display keeps no copy of the slices: it reads and edits the
// processor's list. It keeps only the outline drawn for the loop at the size
// it last drew, so a repaint does not read the whole loop again.
//
// Threads: message thread only.

#include "hosted/choplet/ChopletProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_choplet
{
class WaveformDisplay : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit WaveformDisplay (ChopletAudioProcessor& p) : processor (p) {}

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The mouse rules on a press at x (right button, click count), for
    // callers without a real mouse event.
    void pressAt (int x, bool rightButton, int clickCount);
    void dragTo (int x);
    void release();

    // The sample under x, clamped to the loop; the drawing width W.
    int sampleAt (int x) const;
    int drawingWidth() const noexcept { return juce::jmax (0, getWidth() - 8); }
    int markerX (int sliceIndex) const;

    int draggedSlice = -1;
    bool draggingRegionStart = false, draggingRegionEnd = false;

private:
    void rebuildColumns (int width);

    ChopletAudioProcessor& processor;
    const juce::AudioBuffer<float>* columnsOf = nullptr;
    std::shared_ptr<const juce::AudioBuffer<float>> columnsHeld;
    int columnsWidth = -1;
    std::vector<float> peaks, troughs;
    int outlineHeight = -1;
    juce::Path outline, outlineStroke;
};

class CustomKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The note name of slice `index` on its key (note index + 36, 60 = C4), as
// the markers and the status line write it.
juce::String sliceNoteName (int index);
} // namespace brvl_choplet
