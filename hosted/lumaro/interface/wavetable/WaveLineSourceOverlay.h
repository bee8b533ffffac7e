#pragma once

// The panel of a line source: the focused keyframe's line shape, edited in
// a line editor over the waveform display, its pull power, and the editor's
// grid. Every keyframe of a line source keeps the same number of points, so
// a point added or removed in the edited keyframe is added or removed in
// all the others.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/IncrementerButtons.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/wavetable/WaveLineSource.h"

#include <functional>

namespace brvl_lumaro
{
class WaveLineSourceOverlay : public TypedComponentOverlay<WaveLineSource, WaveLineSource::WaveLineSourceKeyframe, 1>,
                              public LineEditor::Listener
{
public:
    static constexpr int kDefaultGridX = 6, kDefaultGridY = 4, kMaxGrid = 16;
    static constexpr float kMaxPullPower = 5.0f;

    WaveLineSourceOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    bool placeTimeDomainEditor (juce::Rectangle<int> area) override;
    void resized() override;
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    // The line editor's reports.
    void lineEditorScrolled (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void pointChanged (int index, juce::Point<float> position, bool finished) override;
    void powersChanged (bool finished) override;
    void pointAdded (int index, juce::Point<float> position) override;
    void pointRemoved (int index) override;
    // A run of `count` points added or removed at `index` in the edited
    // keyframe.
    void pointsAdded (int index, int count) override;
    void pointsRemoved (int index, int count) override;

    LineEditor& getLineEditor() { return editor; }
    LineGenerator& getIdleLine() { return idleLine; }
    SynthSlider& getPullPower() { return pullPower; }
    SynthSlider& getHorizontalGrid() { return horizontalGrid; }
    SynthSlider& getVerticalGrid() { return verticalGrid; }

protected:
    void loadKeyframe() override;
    void keyframeLost() override;

private:
    // The points of `line` at `index`: halfway between its neighbours, on
    // the line (the shape there keeps its value).
    static void insertMiddlePoint (LineGenerator& line, int index);
    // After a point count change in the edited keyframe: the component's
    // count follows it and `edit` gives every other keyframe the same
    // change; a finished edit.
    void matchOtherKeyframes (const std::function<void (LineGenerator&)>& edit);

    LineGenerator idleLine { LineGenerator::kDefaultResolution };
    LineEditor editor { &idleLine };
    SynthSlider pullPower { "wave_line_source_pull_power" };
    SynthSlider horizontalGrid { "wave_line_source_horizontal_grid" };
    SynthSlider verticalGrid { "wave_line_source_vertical_grid" };
    IncrementerButtons horizontalSteps { &horizontalGrid };
    IncrementerButtons verticalSteps { &verticalGrid };
};
} // namespace brvl_lumaro
