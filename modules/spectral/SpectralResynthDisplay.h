#pragma once

// The card of "Spectral Resynthesis": the analysed sound on a linear time and
// logarithmic frequency axis, zoomed and panned with the wheel, the buttons
// and two range bars; boxes, drawn shapes and tapped notes select what the
// region and note edits act on; two markers move Start and End. It keeps no
// sound of its own: it polls the module's published Model every 33 ms and
// writes only the selection, the picked note, the edit list and Start/End.
// Message thread only.

#include "engine/SynthModule.h"
#include "modules/spectral/RangeBar.h"
#include "modules/spectral/ResynthModel.h"

namespace brimvale::spectral
{
class SpectralResynthModule;

class SpectralResynthDisplay : public juce::Component, public ExtraContentParamListener, private juce::Timer
{
public:
    enum class DragMode
    {
        none,
        box,
        lasso,
        startMarker,
        endMarker,
        notePick
    };

    explicit SpectralResynthDisplay (SpectralResynthModule& module);
    ~SpectralResynthDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    // The gestures by panel position (the mouse handlers call these).
    void pressAt (juce::Point<float> position);
    void dragTo (juce::Point<float> position);
    void releaseAt (juce::Point<float> position);
    void wheelAt (juce::Point<float> position, float dx, float dy, bool shift);
    void resetView();

    // One poll of the module (the timer's tick).
    void refresh();

    float timeToX (float t) const noexcept;
    float xToTime (float x) const noexcept;
    float yToFrequency (float y) const noexcept;
    float frequencyToY (float f) const noexcept;
    juce::Rectangle<float> regionBounds (const Region& r) const noexcept;

    void setFrequencyView (float lo, float hi, bool updateBars);
    void setTimeView (float t0, float t1);
    void zoomFrequency (float factor, float pivot);
    void shiftFrequency (float fraction);

    juce::String headerText() const;
    // What the header says when an edit does not fit in the list.
    static juce::String fullListText();
    // A region the user made joins the selection while an edit can take it.
    void addToSelection (std::vector<Region>& regions, Region region);
    juce::String editListText() const;

    enum class Tool
    {
        select,
        draw,
        note
    };
    void setTool (Tool tool);

    // The buttons and sliders by what they do (tests and the layout).
    juce::TextButton selectButton { "Select" }, drawButton { "Draw" }, noteButton { "Note" };
    juce::TextButton clearSelectionButton { "Clear Selection" }, undoButton { "Undo" }, resetButton { "Reset" };
    juce::TextButton zoomInButton { "+" }, zoomOutButton { "-" };
    juce::TextButton shiftUpButton, shiftDownButton;
    std::array<juce::TextButton, 7> regionEditButtons, noteEditButtons;
    AmountSlider pitchAmount { -48.0, 48.0, 1.0, 12.0, " st" }, turnAmount { -180.0, 180.0, 15.0, 90.0, juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) },
        gainAmount { -48.0, 24.0, 1.0, -6.0, " dB" }, smearAmount { 20.0, 4000.0, 10.0, 400.0, " ms" },
        voicesAmount { 2.0, 7.0, 1.0, 3.0, "" }, detuneAmount { 1.0, 100.0, 1.0, 12.0, " ct" };
    RangeBar timeBar { false }, frequencyBar { true };

    juce::Rectangle<int> getSpectrumArea() const noexcept { return spectrumArea; }
    float getMinFrequency() const noexcept { return minFrequency; }
    float getMaxFrequency() const noexcept { return maxFrequency; }
    float getViewStart() const noexcept { return viewStart; }
    float getViewEnd() const noexcept { return viewEnd; }
    juce::String getStatusText() const { return statusText; }
    std::shared_ptr<const ResynthModel> getModel() const { return model; }

private:
    void timerCallback() override { refresh(); }
    SpectralResynthModule* getModule() const noexcept;
    float topFrequency() const noexcept;
    double duration() const noexcept;
    void updateRangeBars();
    void refreshPicture();
    void setAmounts (EditStep& edit) const; // from the sliders, by op
    void applyRegionEdit (int index);
    void applyNoteEdit (int index);
    void renderBinImage (int w, int h);
    void renderPartialImage (int w);
    bool inside (juce::Point<float> p) const noexcept;

    juce::WeakReference<SynthModule> module;
    juce::Rectangle<int> headerArea, spectrumArea, selectionLabelArea, noteLabelArea, editListArea;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> amountLabels;
    std::shared_ptr<const ResynthModel> model;
    juce::String statusText;
    int shownPartials = -1, shownEditCount = 0;
    size_t shownNoteLength = 0;
    float shownNoteStart = -1.0f;
    float minFrequency = 30.0f, maxFrequency = 20000.0f;
    float viewStart = 0.0f, viewEnd = 1.0f;
    double shownDuration = -1.0;
    std::vector<juce::Point<float>> lassoPoints;
    float shownStart = -1.0f, shownEnd = -1.0f;
    bool shownPlaying = false, shownBusy = false;
    bool imageDirty = true;
    juce::Image image;
    DragMode dragMode = DragMode::none;
    juce::Point<int> downPosition, dragPosition;
};
} // namespace brimvale::spectral
