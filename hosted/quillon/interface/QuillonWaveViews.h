#pragma once

// The two views of an oscillator's wave material on Quillon's panel: the
// wave display (the frame the voices read, taking dropped audio) and the
// evolution curve editor (32 points with the voices' scan markers). Both
// read the processor directly and keep no copy of its data; the editor's
// tick asks them to refresh, and they draw again only when what they show
// has changed.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/interface/QuillonControls.h"

#include <functional>
#include <vector>

namespace brvl_quillon
{
class WavetableDisplay : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    WavetableDisplay (QuillonAudioProcessor& processor, int slotIndex, const juce::String& caption);
    void paint (juce::Graphics&) override;

    // Repaints when the slot, its frame position or the front oscillator
    // changed since the last paint; true when it did.
    bool refresh();

    // The oscillator that dominates the A/B mix draws in front.
    bool isInFront() const;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    // The first existing file of the drop that fits: a WAV loads as frames,
    // other audio turns into a transwave.
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int slotIndex;
    juce::String caption;
    std::function<int()> cycleSizeSource;
    // Told what became of a drop: a sentence saying why it failed, the
    // transwavifier's own note, or empty for a plain load.
    std::function<void (const juce::String&)> onFileResult;
    bool dragHover = false;

private:
    struct Shown
    {
        std::shared_ptr<const SlotContent> content; // held, so a new one never reuses its address
        float framePosition = -1.0f;
        bool front = false;
        int slot = -1;
        bool operator!= (const Shown& o) const
        {
            return content != o.content || framePosition != o.framePosition || front != o.front || slot != o.slot;
        }
    };
    Shown whatIsShown() const;

    QuillonAudioProcessor& processor;
    Shown shown;
};

// The 32 points that map an oscillator's scan position to a frame position.
class EvoCurveEditor : public juce::Component
{
public:
    EvoCurveEditor (QuillonAudioProcessor& processor, int curveIndex, const juce::String& title);
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The point nearest the position takes its height; a plot with no area
    // takes nothing.
    void setPointFromMouse (juce::Point<int> position);
    void setFlat();
    void setRamp();
    void toggleStepped();
    void cycleMode();
    void updateModeButtonText();
    // The mode text, then a repaint when the curve or a marker moved since
    // the last paint; true when it did.
    bool refresh();

    juce::Rectangle<float> plotArea() const;
    // The positions (0..1 and beyond, before wrapping) of the markers drawn
    // now, and the alpha they are drawn at.
    std::vector<float> markerPositions (float* alpha = nullptr) const;
    float curveAt (float position) const;

    const int curveIndex;
    juce::String title;
    int dragIndex = -1;
    QlButton flatButton { "FLAT" }, rampButton { "RAMP" }, stepButton { "STEP" }, modeButton { "EVO: NORM" };

private:
    float rawOr (const juce::String& id, float fallback) const;
    juce::String id (const char* a, const char* b) const { return curveIndex == 0 ? a : b; }
    std::vector<float> whatIsShown() const;

    QuillonAudioProcessor& processor;
    std::vector<float> shown;
};

// The sentence the editor shows for a file that did not load: its name and
// why, as one sentence.
juce::String couldNotLoad (const juce::File& file, const juce::String& why);
} // namespace brvl_quillon
