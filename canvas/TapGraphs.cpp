/*
 * Draws a module's newest input and output as a triggered trace and switches between that trace
 * and a spectrum. A timer calls update(), which copies the scope ring, picks window, trigger and
 * scale and leaves them in members that paint() reads. TapGraphs holds both views, draws the tabs
 * over them and handles the clicks. The tab positions stand as plain numbers in hitTest, mouseUp
 * and paintOverChildren, so the three must change together.
 */
#include "canvas/TapGraphs.h"

#include "engine/ScopeDrawing.h"
#include "engine/Theme.h"

#include <cmath>

TapWaveform::TapWaveform (brimvale::SynthModule* m, std::function<juce::Colour()> colours)
    : module (m), colourSource (std::move (colours))
{
    // Clicks fall through to the parent, which owns the tabs drawn over this view.
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

TapWaveform::~TapWaveform() { stopTimer(); }

void TapWaveform::update()
{
    // The module can be deleted while its graph is still open; the last snapshot then stays on
    // show.
    auto* m = module.get();
    if (m == nullptr)
        return;
    constexpr int size = brimvale::ScopeRing::size;
    input.assign ((size_t) size, 0.0f);
    output.assign ((size_t) size, 0.0f);
    m->readScope (input.data(), output.data(), size);
    const double sr = m->sampleRate > 0.0 ? m->sampleRate : 48000.0;

    // Both gains go back to 1 first, so a module without these parameters is drawn unscaled.
    driveGain = ceilingGain = 1.0f;
    if (m->info != nullptr)
        for (const auto& p : m->info->params)
            if (p.id == "drive" || p.id == "ceiling")
            {
                // The knobs are in decibels: 6 gives 10^0.3, about 2.0. At -100 or below the gain
                // is exactly 0.
                const float k = m->getKnobValue (p.id);
                (p.id == "drive" ? driveGain : ceilingGain) = k > -100.0f ? std::pow (10.0f, k / 20.0f) : 0.0f;
            }

    // The input is scaled by Drive here, so the peak, the trigger and the trace below all see the
    // driven signal.
    for (auto& v : input)
        v *= driveGain;
    float d = 0.0f;
    // The peak covers the newest 4096 samples, so the ring must hold at least that many.
    for (int i = size - 4096; i < size; ++i)
        d = juce::jmax (d, std::abs (input[(size_t) i]), std::abs (output[(size_t) i]));
    hasSignal = d > 0.0001f;
    if (hasSignal)
    {
        // Two periods of the input, from its two newest upward zero crossings.
        const auto risesAt = [this] (int i) { return input[(size_t) i - 1] < 0.0f && input[(size_t) i] >= 0.0f; };
        // g is the newest crossing and f the next older one more than 8 samples away; closer ones
        // are passed over as ripple around zero.
        int g = -1, f = -1;
        for (int i = size - 1; i >= 1; --i)
            if (risesAt (i))
            {
                if (g < 0)
                    g = i;
                else if (g - i > 8)
                {
                    f = i;
                    break;
                }
            }
        // The window is kept between 1 and 60 ms. At 48000 Hz, crossings 100 samples apart give
        // 200 samples, about 4.2 ms; without two crossings it is 20 ms.
        windowSamples = g >= 0 && f >= 0 ? juce::jlimit (0.001 * sr, 0.06 * sr, 2.0 * (g - f)) : 0.02 * sr;
        windowMs = windowSamples * 1000.0 / sr;

        // x is the latest start that still leaves a whole window of samples before the end of the
        // ring.
        const double x = size - windowSamples;
        triggerPosition = juce::jmax (x, 0.0);
        if (x >= 1.0)
        {
            // The search runs back from x for at most 80 ms and stops at index 1, because risesAt
            // reads the sample before. If it finds no crossing, the trace starts at x.
            const int from = (int) std::floor (x), to = juce::jmax (from - (int) (0.08 * sr), 1);
            for (int j = from; j >= to; --j)
                if (j < size && risesAt (j))
                {
                    const float a = input[(size_t) j - 1], b = input[(size_t) j];
                    // The crossing is placed between the two samples so that the trace does not
                    // jitter by whole samples: a = -0.25 and b = 0.75 give j - 1 + 0.25. As a is
                    // below 0 and b is not, b - a is never 0.
                    triggerPosition = (j - 1) + (0.0 - a) / (double) (b - a);
                    break;
                }
        }

        if (fixedScale)
            displayScale = 0.92f;
        else
        {
            // Leaves headroom above the ceiling lines: with a ceiling of 1 and a peak of 0.5 the
            // scale is 0.92 / 1.15 = 0.8. The peak is above 0.0001 here, so a ceiling of 0 cannot
            // cause a division by zero.
            const float target = 0.92f / juce::jmax (d, 1.15f * ceilingGain);
            // Each step closes a quarter of the gap, so the picture does not pump with the level.
            // A scale of 0 means none is set yet, and the target is taken at once.
            displayScale = displayScale > 0.0f ? displayScale + (target - displayScale) * 0.25f : target;
        }
    }
    repaint();
}

void TapWaveform::paint (juce::Graphics& g)
{
    const bool glass = Theme::get().glass;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto white = [] (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); };
    g.setColour (glass ? juce::Colour (0x38000000) : juce::Colour (0xd1141210));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (white (glass ? 51 : 36));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const float pw = juce::jmax (w - 12.0f, 0.0f);
    // The 9 px taken off last are the caption row under the plot.
    const float ph = juce::jmax (juce::jmax (h - 10.0f, 0.0f) - 9.0f, 0.0f);
    const float y0 = 5.0f + ph / 2.0f;
    const auto c = colourSource ? colourSource() : juce::Colour (0xff74cc8a);
    // Share is how much of the colour's distance from white remains: a channel of 116 at two
    // thirds becomes 255 - 139 * 0.667, about 162.
    const auto towardsWhite = [&c] (float share, int alpha) {
        auto ch = [share] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) * share); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), (juce::uint8) alpha);
    };
    g.setColour (white (36));
    g.fillRect (6.0f, y0, pw, 1.0f);

    for (const float v : { ceilingGain, -ceilingGain })
    {
        // Uses the same scale as the traces, so an output peak at the ceiling touches the line.
        const float y = y0 - displayScale * v * ph / 2.0f;
        const float dashes[] = { 4.0f, 3.0f };
        g.setColour (towardsWhite (0.71428573f, 115));
        g.drawDashedLine ({ 6.0f, y, pw + 6.0f, y }, dashes, 2, 1.0f);
    }

    g.setColour (white (102));
    g.setFont (juce::Font (8.5f));
    if (hasSignal)
        g.drawText (brimvale::timeText (windowMs) + " across", juce::Rectangle<float> (6.0f, ph + 6.0f, 120.0f, 9.0f),
                    juce::Justification::centredLeft, false);
    const juce::String right = fixedScale ? "fixed: -1 .. +1"
                               : (driveGain > 1.001f || driveGain < 0.999f) ? "faint: in x Drive" : "faint: in";
    g.drawText (right, juce::Rectangle<float> (pw - 114.0f, ph + 6.0f, 120.0f, 9.0f), juce::Justification::centredRight, false);

    if (fixedScale)
        for (const float v : { 1.0f, -1.0f })
        {
            const float y = y0 - v * displayScale * ph / 2.0f;
            g.setColour (white (46));
            g.fillRect (6.0f, y, pw, 1.0f);
            g.setColour (white (115));
            // The +1 label hangs below its line and the -1 label sits above, which keeps both
            // inside the plot.
            g.drawText (v > 0.0f ? "+1" : "-1", juce::Rectangle<float> (8.0f, v > 0.0f ? y + 1.0f : y - 10.0f, 18.0f, 9.0f),
                        juce::Justification::topLeft, false);
        }

    // Also covers a paint before the first update, when the buffers are still empty.
    if (! hasSignal || output.empty())
    {
        g.setColour (white (102));
        g.setFont (juce::Font (10.5f));
        g.drawText ("Play something through it", juce::Rectangle<float> (6.0f, 5.0f, pw, ph), juce::Justification::centred,
                    false);
        return;
    }

    juce::Graphics::ScopedSaveState saved (g);
    // At the fixed scale a sample above about 1.09 leaves the plot (1 / 0.92), so the traces are
    // clipped, with a pixel to spare above and below.
    g.reduceClipRegion (juce::Rectangle<int> (6, 4, juce::roundToInt (pw), juce::roundToInt (ph) + 2));
    const juce::Rectangle<float> plot (6.0f, 5.0f, pw, ph);
    if (! fixedScale)
        brimvale::drawTrace (g, plot, input, triggerPosition, windowSamples, displayScale, white (89), 1.0f);
    // Drawn after the input so that the output lies on top.
    brimvale::drawTrace (g, plot, output, triggerPosition, windowSamples, displayScale, towardsWhite (0.6666667f, 242), 1.6f);
}

//==============================================================================
TapGraphs::TapGraphs (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource, int storedView,
                      std::function<void (int)> viewChanged)
    : spectrum (module, colourSource), wave (module, colourSource), onViewChanged (std::move (viewChanged))
{
    // Any stored value other than 0 opens the wave tab, and 2 also fixes its scale.
    mode = storedView == 0 ? 0 : 1;
    fixed = storedView == 2;
    wave.fixedScale = fixed;
    wave.displayScale = fixed ? 0.92f : 0.0f;
    addChildComponent (spectrum);
    addChildComponent (wave);
    showMode();
}

void TapGraphs::showMode()
{
    // The hidden wave view keeps its timer, so its snapshot is current when the tab comes back.
    spectrum.setVisible (mode == 0);
    wave.setVisible (mode == 1);
    repaint();
}

void TapGraphs::resized()
{
    spectrum.setBounds (getLocalBounds());
    wave.setBounds (getLocalBounds());
}

// Just the tabs, and the Fixed switch while the wave shows, take the mouse; elsewhere it goes to
// what lies behind the panel. At a width of 300 the tabs span x 196 to 293 and the switch 148 to
// 191.
bool TapGraphs::hitTest (int x, int y)
{
    const int w = getWidth();
    if (x >= w - 104 && x < w - 6 && y >= 4 && y <= 18)
        return true;
    return mode == 1 && x >= w - 152 && x < w - 108 && y >= 4 && y <= 18;
}

void TapGraphs::mouseUp (const juce::MouseEvent& e)
{
    const int w = getWidth();
    const auto p = e.getPosition();
    if (mode == 1 && p.x >= w - 152 && p.x < w - 108 && p.y > 3 && p.y < 19)
    {
        fixed = ! fixed;
        wave.fixedScale = fixed;
        // Fixed shows its scale at once; 0 lets the next update with a signal jump to its target
        // instead of gliding there.
        wave.displayScale = fixed ? 0.92f : 0.0f;
        wave.repaint();
    }
    else if (p.x >= w - 104 && p.x < w - 6 && p.y >= 4 && p.y <= 18)
    {
        // The tabs are 49 px each, so the split lies at w - 104 + 49 = w - 55.
        mode = p.x >= w - 55 ? 1 : 0;
    }
    else
    {
        // The button may be released away from where it went down; outside the controls nothing
        // changes or is reported.
        return;
    }
    showMode();
    // The spectrum is reported as 0 even while fixed is set, though this panel keeps the flag for
    // a return to the wave tab.
    if (onViewChanged)
        onViewChanged (mode == 1 && fixed ? 2 : mode);
}

void TapGraphs::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (w - 104.0f, 4.0f, 98.0f, 15.0f, 7.5f);
    g.setColour (juce::Colour (0x38ffffff));
    g.fillRoundedRectangle (mode == 1 ? w - 55.0f : w - 104.0f, 4.0f, 49.0f, 15.0f, 7.5f);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    auto label = [&g] (const char* text, juce::Rectangle<float> r, bool selected) {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 242 : 140)));
        g.drawText (text, r, juce::Justification::centred, true);
    };
    label ("Spectrum", { w - 104.0f, 4.0f, 49.0f, 15.0f }, mode == 0);
    label ("Wave", { w - 55.0f, 4.0f, 49.0f, 15.0f }, mode == 1);
    if (mode == 1)
    {
        g.setColour (juce::Colour (fixed ? 0x4cffffff : 0x80000000));
        g.fillRoundedRectangle (w - 152.0f, 4.0f, 44.0f, 15.0f, 7.5f);
        label ("Fixed", { w - 152.0f, 4.0f, 44.0f, 15.0f }, fixed);
    }
}
