#pragma once

// The small displays of the chorus and the delay: the band of the effect's
// filter, the delay's taps, and the delay time of each chorus voice.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <vector>

namespace brvl_lumaro
{
class SynthSlider;

// The effect signal's filter: a first-order high-pass and low-pass around
// the cutoff, spread apart by the spread.
class DelayFilterViewer : public OpenGlLineRenderer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // Fractions of the display's width and height (up is positive).
        virtual void filterViewDragged (float dx, float dy) = 0;
    };

    explicit DelayFilterViewer (int numPoints);
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override { last = e.getPosition(); }
    void mouseDrag (const juce::MouseEvent& e) override;
    // The value popups the drag showed go with the release.
    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setSliders (SynthSlider* cutoff, SynthSlider* spread);
    void setActive (bool a) { active = a; }
    // Fills the curve for the band from note `low` to note `high`.
    void computeCurve (float low, float high);

private:
    std::vector<Listener*> listeners;
    SynthSlider *cutoff = nullptr, *spread = nullptr;
    juce::Point<int> last;
    bool active = true;
};

// The delay's taps: the dry bar at the left edge and the echoes after it,
// the left channel above the centre line and the right one below.
class DelayViewer : public BarRenderer
{
public:
    enum Control { kFeedback, kMix, kTempo, kFrequency, kSync, kAuxTempo, kAuxFrequency, kAuxSync, kStyle, kNumControls };

    explicit DelayViewer (int numBars);
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override { last = e.getPosition(); }
    // Up raises the feedback (by its range over the display's width),
    // showing its value until the release.
    void mouseDrag (const juce::MouseEvent& e) override;
    void setControl (int id, SynthSlider* slider) { controls[(size_t) id] = slider; }
    void setActive (bool a) { active = a; }
    // Places the bars of one channel (0 left, 1 right).
    void computeTaps (int channel);
    float tempoMultiplier (int channel) const;
    float rateValue (int channel) const;

private:
    float value (int id, int lane) const;
    std::array<SynthSlider*, kNumControls> controls {};
    juce::Point<int> last;
    bool active = true;
};

// The delay time of every chorus voice as a bar, 0 to 70 ms left to right.
class ChorusViewer : public BarRenderer
{
public:
    static constexpr int kNumBars = 16;
    ChorusViewer();
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void setVoices (SynthSlider* voices) { voiceCount = voices; }
    void setActive (bool a) { active = a; }
    // Places the bars from the voices' frequencies (Hz), four per group.
    void placeBars (const float* frequencies, int numVoicesShown);

private:
    SynthSlider* voiceCount = nullptr;
    bool active = true;
};
} // namespace brvl_lumaro
