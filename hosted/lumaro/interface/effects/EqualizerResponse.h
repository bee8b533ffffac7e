#pragma once

// The response of a three-band equalizer (the equalizer's bands, or the
// reverb's two shelves) drawn from three digital state-variable filters set
// up as the engine's equalizer sets up its own, with a handle per band:
// dragging a handle moves its cutoff and gain, the wheel over it its
// resonance.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace brvl_lumaro
{
class SynthSlider;
namespace rozoz
{
class DigitalSvf;
}

class EqualizerResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 128;
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void lowBandPicked() {}
        virtual void midBandPicked() {}
        virtual void highBandPicked() {}
    };

    EqualizerResponse();
    ~EqualizerResponse() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The low band's gain range fixes the dB axis, so it is set first.
    void setLowBandSliders (SynthSlider* cutoff, SynthSlider* resonance, SynthSlider* gain);
    void setMidBandSliders (SynthSlider* cutoff, SynthSlider* resonance, SynthSlider* gain);
    void setHighBandSliders (SynthSlider* cutoff, SynthSlider* resonance, SynthSlider* gain);
    void setActive (bool a) { active = a; }
    void setLowCutMode (bool m) { lowCut = m; }
    void setMidNotchMode (bool m) { midNotch = m; }
    void setHighCutMode (bool m) { highCut = m; }
    void setSelectedBand (int band) { selected = band; }
    int getSelectedBand() const { return selected; }
    void setAxisExtension (float ratio) { extension = ratio; }
    void setDrawFrequencyLines (bool draw) { frequencyLines = draw; }
    void addListener (Listener* listener) { listeners.push_back (listener); }

    // The band whose handle is nearest a point (ties to the lower band), -1
    // when none is within reach.
    int bandAtPosition (juce::Point<float> p) const;
    juce::Point<float> handlePosition (int band) const;
    // Sets the filters up from what a channel shows (lane 0 left, 1 right)
    // and fills the curve (gains in dB).
    void computeCurve (int lane = 0);
    float getMinimumDb() const { return minimumDb; }
    float getMaximumDb() const { return maximumDb; }
    float levelAt (int i) const { return levels[(size_t) i]; }
    // Where the last frame drew a band's handle, and which one it drew
    // filled. While no band is picked the handles stay where they were.
    juce::Point<float> drawnHandle (int band) const { return placed[(size_t) std::clamp (band, 0, 2)]; }
    int drawnSelectedBand() const { return placedSelected; }

private:
    struct Band
    {
        SynthSlider *cutoff = nullptr, *resonance = nullptr, *gain = nullptr;
    };
    // A band's control as a channel shows it: while the display is active
    // and animates, where the engine holds the control; else the knob's.
    float valueOf (const SynthSlider* slider, int lane) const;
    void configure (int band, int lane);
    void drawCurve (OpenGlWrapper& wrapper, int lane);

    std::array<Band, 3> bands;
    std::array<std::unique_ptr<rozoz::DigitalSvf>, 3> filters;
    std::array<float, kResolution> levels {};
    std::vector<Listener*> listeners;
    bool active = true, lowCut = false, midNotch = false, highCut = false, frequencyLines = true;
    int selected = 0;
    bool animateFlag = false;
    float extension = 0.2f, minimumDb = 0.0f, maximumDb = 1.0f;
    SynthSlider *dragCutoff = nullptr, *dragGain = nullptr;
    std::array<juce::Point<float>, 3> placed {};
    int placedSelected = 0;
};
} // namespace brvl_lumaro
