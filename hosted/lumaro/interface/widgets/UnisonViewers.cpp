/*
 * Turns the knob values of an oscillator's unison voices into bar positions in a view that runs
 * from -1 to 1 on both axes. Both render methods call updateBars first and then
 * BarRenderer::render, so the bars follow the values of that frame. The number of bars is fixed at
 * construction, so bars without a voice are moved to x = -2, outside the view. The detune picture
 * is drawn on each render, while the spread picture is skipped when updateBars returns false.
 */
#include "hosted/lumaro/interface/widgets/UnisonViewers.h"

#include "hosted/lumaro/engine/OscillatorAmounts.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// A voice count, kept to what the bars can show: a count read from a
// damaged patch or a wide modulation never writes past the bars.
int voiceCount (float v, int lowest)
{
    // Clamped as a float first: a huge value never reaches the conversion.
    return (int) juce::jlimit ((float) lowest, (float) UnisonViewer::kMaxVoices, v);
}

// All four corners get the same x, so the visible width comes from setBarWidth alone.
void setBarX (BarRenderer& bars, int bar, float x)
{
    for (int corner = 0; corner < 4; ++corner)
        bars.setX (bar, corner, x);
}
} // namespace

UnisonViewer::UnisonViewer (int oscillatorIndex) : BarRenderer (kMaxVoices, true), index (oscillatorIndex)
{
    // The height never depends on a knob, so it is set once here and updateBars only has to move
    // x.
    for (int bar = 0; bar < kMaxVoices; ++bar)
    {
        setY (bar, 0, 0.7f);
        setY (bar, 1, 0.7f);
        setY (bar, 2, -0.7f);
        setY (bar, 3, -0.7f);
    }
}

void UnisonViewer::updateBars (bool animate)
{
    // At least one voice, and fractions are cut off: 4.7 gives 4 bars.
    const int n = voiceCount (liveValue (voices, 1.0f, animate)[0], 1);
    const float d = liveValue (detune, 0.0f, animate)[0];
    const float p = liveValue (detunePower, 0.0f, animate)[0];
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    const juce::Colour primary = findColour (Skin::kWidgetPrimary1, true);
    setColor (primary.withAlpha ((juce::uint8) std::min (255, (int) std::lround (primary.getAlpha() * 0.5f))));
    setBarWidth (1.0f / w);
    // The view is 2 units wide, so one pixel is 2 / w and this is half a pixel to the left.
    const float centre = -1.0f / w;
    if (n == 1)
        setBarX (*this, 0, centre);
    else
    {
        for (int j = 0; j < n; ++j)
        {
            // Spreads the voices evenly from -1 to 1: four voices give -1, -1/3, 1/3 and 1. One
            // voice is handled above because n - 1 would be 0.
            const float position = 2.0f * (float) j / (float) (n - 1) - 1.0f;
            const float magnitude = std::abs (position);
            float e = magnitude;
            // Near p = 0 the divisor exp (p) - 1 approaches 0, so the even spacing stays.
            // Otherwise the ends keep their place and the inner voices shift: p = 2 moves 1/3 to
            // about 0.15.
            if (std::abs (p) >= 0.01f)
                e = (rozoz::fastExp2 (magnitude * p * 1.442695f) - 1.0f) / (std::exp (p) - 1.0f);
            const float sign = position < 0.0f ? -1.0f : (position > 0.0f ? 1.0f : 0.0f);
            // The aspect term keeps the outer bars off the edge. With w = 100, h = 50 and d = 10
            // they reach 0.75 either side of the centre.
            const float x = sign * e * (1.0f - h / (2.0f * w)) * (d * 0.1f) + centre;
            setBarX (*this, j, std::isfinite (x) ? x : centre);
        }
    }
    // An earlier call may have placed more voices, so the rest must be moved out each time.
    for (int j = n; j < kMaxVoices; ++j)
        setBarX (*this, j, -2.0f);
}

void UnisonViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    updateBars (animate);
    BarRenderer::render (wrapper, animate);
}

//==============================================================================
SpreadVisualizer::SpreadVisualizer (int oscillatorNumber)
    : BarRenderer (kBarsPerRow * kRows, true), number (oscillatorNumber)
{
}

// On false the bars keep their earlier positions, so render must not draw them.
bool SpreadVisualizer::updateBars (bool animate)
{
    if (voices == nullptr)
        return false;
    int n = voiceCount (liveValue (voices, 1.0f, animate)[0], 0);
    if (n < 3)
        return false;
    // Voices are shown as left and right pairs, so 5 becomes 6. The limit of 16 is even, so this
    // cannot pass kBarsPerRow.
    n += n % 2;
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    setColor (findColour (Skin::kWidgetSecondary1, true));
    setBarWidth (2.0f / w);
    SynthSection* parent = findParentSynthSection (this);
    const float margin = parent != nullptr ? parent->findValue (Skin::kWidgetMargin) : 0.0f;
    const float m = 2.0f * margin / h;
    // Three rows and four margins fill the height of 2: m = 0.1 gives rows of about 0.533. Row 0
    // has the lowest y.
    const float r = (2.0f - m) / 3.0f - m;
    for (int row = 0; row < kRows; ++row)
    {
        const float low = -1.0f + m + (float) row * (r + m), high = low + r;
        for (int bar = row * kBarsPerRow; bar < (row + 1) * kBarsPerRow; ++bar)
        {
            setY (bar, 0, low);
            setY (bar, 1, low);
            setY (bar, 2, high);
            setY (bar, 3, high);
        }
    }
    const float mx = 2.0f * margin / w;
    const float usable = 2.0f - 2.0f * mx;
    const float left = mx - 1.0f - 1.0f / w;
    // The frame and its spread are divided by 256 to share the 0 to 1 scale of the other rows:
    // frame 128 lands at 0.5.
    const rozoz::poly_float values[kRows] = { liveValue (frame, 0.0f, animate) * (1.0f / 256.0f),
                                              liveValue (morph, 0.0f, animate), liveValue (distortion, 0.0f, animate) };
    const rozoz::poly_float spreads[kRows] = { liveValue (frameSpread, 0.0f, animate) * (1.0f / 256.0f),
                                               liveValue (morphSpread, 0.0f, animate),
                                               liveValue (distortionSpread, 0.0f, animate) };
    for (int j = 0; j + 1 < n; j += 2)
    {
        // Runs from 0 for the first pair to 2 for the last: six bars give 0, 1 and 2. The count is
        // at least 4 here, so n - 2 is never 0.
        const float t = 2.0f * (float) j / (float) (n - 2);
        for (int row = 0; row < kRows; ++row)
            for (int lane = 0; lane < 2; ++lane)
            {
                // A value pushed past either end by its spread stops at the margin.
                const float a = juce::jlimit (0.0f, 1.0f, values[row][lane] + spreads[row][lane] * t);
                setBarX (*this, row * kBarsPerRow + j + lane, a * usable + left);
            }
    }
    for (int row = 0; row < kRows; ++row)
        for (int j = n; j < kBarsPerRow; ++j)
            setBarX (*this, row * kBarsPerRow + j, -2.0f);
    return true;
}

void SpreadVisualizer::render (OpenGlWrapper& wrapper, bool animate)
{
    if (updateBars (animate))
        BarRenderer::render (wrapper, animate);
}

void SpreadVisualizer::paintBackground (juce::Graphics& g)
{
    if (! isVisible())
        return;
    SynthSection* parent = findParentSynthSection (this);
    g.setColour (findColour (Skin::kWidgetBackground, true));
    g.fillRoundedRectangle (getLocalBounds().toFloat(),
                            parent != nullptr ? parent->findValue (Skin::kWidgetRoundedCorner) : 0.0f);
}
} // namespace brvl_lumaro
