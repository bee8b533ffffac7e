/*
 * Turns sideways mouse movement into a phase, reports it to the listeners during and at the end of
 * a drag, and redraws the ticks from it.
 */
#include "hosted/lumaro/interface/wavetable/PhaseEditor.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
}

PhaseEditor::PhaseEditor() : OpenGlMultiQuad (kNumTicks, Shaders::kColor)
{
    setInterceptsMouseClicks (true, false);
    refreshTicks();
}

void PhaseEditor::showPhase (float newPhase)
{
    phase = newPhase;
    refreshTicks();
}

void PhaseEditor::refreshTicks()
{
    const float w = (float) std::max (1, getWidth());
    for (int i = 0; i < kNumTicks; ++i)
    {
        // Taking floor away also wraps negative phases: at minus a quarter turn, tick 0 gets f =
        // 0.75 and lands at x = 0.5.
        const float t = phase / kTwoPi + (float) i * 0.0625f;
        const float f = t - std::floor (t);
        float h = 2.0f * tickHeight;
        // Each divisor that fails halves the height: with a tickHeight of 0.2, ticks 0 and 8 get
        // 0.4, 4 and 12 get 0.2, and odd ones 0.05.
        for (int divisor : { 2, 4, 8 })
            if (i % divisor != 0)
                h *= 0.5f;
        setQuad (i, 2.0f * f - 1.0f, -1.0f, 2.0f / w, h);
    }
    markDirty();
}

void PhaseEditor::dragPhase (const juce::MouseEvent& e)
{
    const float w = (float) std::max (1, getWidth());
    phase += (float) (e.x - lastMouse.x) * kTwoPi / w;
    lastMouse = e.getPosition();
    for (auto* listener : listeners)
        listener->phaseEdited (phase, false);
    refreshTicks();
}

void PhaseEditor::mouseDown (const juce::MouseEvent& e) { lastMouse = e.getPosition(); }

void PhaseEditor::mouseDrag (const juce::MouseEvent& e) { dragPhase (e); }

void PhaseEditor::mouseUp (const juce::MouseEvent& e)
{
    // The last movement is applied first, so the finished report carries the final phase.
    dragPhase (e);
    for (auto* listener : listeners)
        listener->phaseEdited (phase, true);
}

void PhaseEditor::resized()
{
    OpenGlMultiQuad::resized();
    refreshTicks();
}
} // namespace brvl_lumaro
