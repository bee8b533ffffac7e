#pragma once

// The overlay of a wave source (and of a Shepard tone source, edited the
// same way): the focused keyframe's cycle in a free-hand waveform editor
// over the waveform display and in two bar editors over the spectrum
// displays, harmonic amplitudes and phases. An edit in either domain
// rewrites the keyframe's frame in both and is announced at once. Its
// strip holds the source's interpolation and the waveform editor's grid.
//
// Message thread only. The overlay never owns the source or its keyframes;
// binding another source forgets the frame it was editing.

#include "hosted/lumaro/interface/wavetable/BarEditor.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceEditor.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"

#include <memory>

namespace brvl_lumaro
{
class IncrementerButtons;
class SynthSlider;
class TextSelector;
class WaveSource;
class WavetableKeyframe;
struct WaveFrame;

class WaveSourceOverlay : public WavetableComponentOverlay,
                          public WaveSourceEditor::Listener,
                          public BarEditor::Listener
{
public:
    static constexpr int kDefaultGridX = 6;
    static constexpr int kDefaultGridY = 4;
    static constexpr float kPhaseClearValue = -0.5f;

    WaveSourceOverlay();
    ~WaveSourceOverlay() override;

    // Edits `source` (a wave source or a Shepard tone source) from now on,
    // with no keyframe until one is focused.
    void bindComponent (WaveSource* source);
    // The keyframe to edit, or none; a keyframe of another component is
    // ignored.
    void keyframeFocused (WavetableKeyframe* keyframe) override;

    void setEditBounds (juce::Rectangle<int> bounds) override;
    bool setTimeDomainBounds (juce::Rectangle<int> bounds) override;
    bool setFrequencyAmplitudeBounds (juce::Rectangle<int> bounds) override;
    bool setPhaseBounds (juce::Rectangle<int> bounds) override;
    void setPowerScale (bool on) override;
    void setFrequencyZoom (float zoom) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider*) override {}
    void barRangeEdited (int first, int last, bool finished) override;
    void sampleRangeEdited (int first, int last, bool finished) override;

    // The spectrum the bars show, written into the frame (both domains);
    // a wave louder than full scale comes down to it, a quieter one stays.
    void writeSpectrumFromBars (WaveFrame& frame) const;
    // Shows the frame's spectrum in both bar editors.
    void loadBarsFromSpectrum (const WaveFrame& frame);

    WaveSource* getEditedSource() const { return source; }
    WaveFrame* getCurrentFrame() const { return currentFrame; }
    WaveSourceEditor& getWaveformEditor() { return waveformEditor; }
    BarEditor& getAmplitudeBars() { return amplitudeBars; }
    BarEditor& getPhaseBars() { return phaseBars; }
    TextSelector& getInterpolationSelector() { return *interpolation; }
    SynthSlider& getHorizontalGrid() { return *horizontalGrid; }
    SynthSlider& getVerticalGrid() { return *verticalGrid; }

protected:
    void bindEditedComponent (WavetableComponent* component) override;

private:
    void showEditors (bool show);

    WaveSource* source = nullptr;
    WaveFrame* currentFrame = nullptr;
    WaveSourceEditor waveformEditor;
    BarEditor amplitudeBars, phaseBars;
    std::unique_ptr<TextSelector> interpolation;
    std::unique_ptr<SynthSlider> horizontalGrid, verticalGrid;
    std::unique_ptr<IncrementerButtons> horizontalArrows, verticalArrows;
    bool powerScale = false;
};
} // namespace brvl_lumaro
