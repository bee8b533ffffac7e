#pragma once

// A phase angle set by dragging sideways: a ruler of 16 ticks that slides
// with the phase and wraps around, so a drag across the full width turns
// the phase once. The phase itself is never wrapped.

#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <vector>

namespace brvl_lumaro
{
class PhaseEditor : public OpenGlMultiQuad
{
public:
    static constexpr int kNumTicks = 16;
    static constexpr float kDefaultTickHeight = 0.2f;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void phaseEdited (float phase, bool finished) = 0;
    };

    PhaseEditor();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    // Shows a phase without telling anyone.
    void showPhase (float phase);
    float getPhase() const { return phase; }
    void setTickHeight (float height) { tickHeight = height; }
    float getTickHeight() const { return tickHeight; }
    void refreshTicks();

private:
    void dragPhase (const juce::MouseEvent& e);

    std::vector<Listener*> listeners;
    juce::Point<int> lastMouse;
    float phase = 0.0f;
    float tickHeight = kDefaultTickHeight;
};
} // namespace brvl_lumaro
