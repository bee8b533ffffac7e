/*
 * Maps frames to pixels and back for the ruler. A mouse position becomes a frame, setFrame stores
 * it and tells the listeners, and placeLine turns the stored frame into the line's x. Width,
 * padding and frame count feed both directions, so a change of size or padding places the line
 * again.
 */
#include "hosted/lumaro/interface/wavetable/WavetablePlayhead.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
// A count below one is taken as one, which keeps the clamp range in frameForX valid.
WavetablePlayhead::WavetablePlayhead (int frames)
    : SynthSection ("Playhead"), line (Shaders::kColor), frameCount (std::max (1, frames))
{
    line.setInterceptsMouseClicks (false, false);
    addOpenGlComponent (&line);
}

void WavetablePlayhead::setFrame (int f)
{
    frame = f;
    for (auto* listener : listeners)
        listener->playheadFrameChanged (f);
    placeLine();
}

void WavetablePlayhead::setPadding (float p)
{
    padding = p;
    placeLine();
}

int WavetablePlayhead::xForFrame (int f) const
{
    // At least 1, so a one-frame table does not divide by zero.
    const int last = std::max (1, frameCount - 1);
    return (int) (span() * (float) f / (float) last + padding - 0.5f);
}

int WavetablePlayhead::frameForX (int x) const
{
    const float s = span();
    // Padding wider than the ruler leaves no span to divide by; the negated test also catches a
    // NaN.
    if (! (s > 0.0f))
        return 0;
    const float exact = ((float) x - padding) * (float) (frameCount - 1) / s;
    return juce::jlimit (0, frameCount - 1, (int) std::round (exact));
}

void WavetablePlayhead::placeLine() { line.setBounds (xForFrame (frame), 0, 1, getHeight()); }

void WavetablePlayhead::seekToMouse (const juce::MouseEvent& e) { setFrame (frameForX (e.x)); }

void WavetablePlayhead::resized()
{
    SynthSection::resized();
    placeLine();
}

void WavetablePlayhead::paintBackground (juce::Graphics& g)
{
    g.setColour (findColour (Skin::kLightenScreen, true));
    const int h = getHeight();
    for (int f = 0; f < frameCount; f += 4)
    {
        const int tick = f % 16 == 0 ? 2 * (h / 3) : h / 3;
        g.fillRect (xForFrame (f), h - tick, 1, tick);
    }
    line.setColor (findColour (Skin::kWidgetPrimary1, true));
}
} // namespace brvl_lumaro
