/*
 * Draws a module's filter response as a curve with a level and frequency grid. A 50 ms timer runs
 * the check, which compares a hash of knobs, sample rate and width with the stored one and, on a
 * difference, recomputes and repaints. Recomputing reduces the response to a maximum and a minimum
 * per pixel column and picks the top of the scale; painting only reads these. When the module is
 * gone or gives no response the columns are empty, and just the panel and its grid appear.
 */
#include "canvas/FilterCurve.h"

#include "engine/ReadableColour.h"
#include "engine/Theme.h"

#include <cmath>
#include <cstring>

FilterCurve::FilterCurve (brimvale::SynthModule* m, std::function<juce::Colour()> colours)
    : module (m), colourSource (std::move (colours))
{
    // Clicks pass through to whatever lies behind the curve.
    setInterceptsMouseClicks (false, false);
    startTimer (50);
}

FilterCurve::~FilterCurve() { stopTimer(); }

// Folds each knob in turn by xor and multiply, so the order counts and two knobs that swap values
// normally change the result. The height is left out because the computed columns do not depend on
// it.
juce::uint64 FilterCurve::computeStateHash() const
{
    constexpr juce::uint64 prime = 0x100000001b3ull;
    juce::uint64 h = 0x14650fb0739d0383ull;
    auto* m = module.get();
    double rate = 0.0;
    if (m != nullptr)
    {
        if (m->info != nullptr)
        {
            for (auto& p : m->info->params)
            {
                const int i = m->findParamIndex (p.id);
                // A parameter without a knob index still takes part, with zero bits.
                juce::uint32 bits = 0;
                if (i >= 0)
                {
                    const float v = m->knobs[(size_t) i];
                    // The raw bits of the float are hashed, so even the smallest change of a knob
                    // is noticed without any tolerance.
                    std::memcpy (&bits, &v, sizeof (bits));
                }
                h = (h ^ bits) * prime;
            }
        }
        rate = m->sampleRate;
    }
    // The rate counts in whole hertz, and a negative one as 0.
    const auto s = (juce::uint64) juce::jmax (0.0, rate);
    return ((juce::uint64) (juce::uint32) getWidth() ^ ((h ^ s) * prime)) * prime;
}

// Gives the top of the scale in steps of 12, with at least 3 above the peak until the cap of 54. A
// peak of 15 gives 18; 20 gives ceil (5 / 12) * 12 + 18 = 30; 60 would give 66 and is held at 54.
float FilterCurve::topLevelFor (float peak)
{
    if (peak <= 15.0f)
        return 18.0f;
    return juce::jmin (std::ceil ((peak - 15.0f) / 12.0f) * 12.0f + 18.0f, 54.0f);
}

void FilterCurve::recompute()
{
    ++computeCount;
    // Stored before the early returns, so a module that gives no response is not asked again on
    // every tick, but only once its state changes.
    stateHash = computeStateHash();
    // One column per pixel between margins of 6 on each side.
    const int c = juce::jmax (getWidth() - 12, 0);
    auto* m = module.get();
    if (c <= 1 || m == nullptr)
    {
        columnMaxima.clear();
        columnMinima.clear();
        return;
    }
    // Four frequencies per column, so a peak or notch narrower than a pixel is more likely to show
    // in the column's maximum or minimum.
    const int n = 4 * c;
    frequencies.resize ((size_t) n);
    responses.assign ((size_t) n, 0.0f);
    // Spaces the frequencies evenly on a logarithmic scale from 20 Hz to 20 kHz, each at the
    // middle of its step. Halfway along lies about 20 * sqrt (1000) = 632 Hz.
    for (int i = 0; i < n; ++i)
        frequencies[(size_t) i] = 20.0f * std::exp (((float) i + 0.5f) * std::log (1000.0f) / (float) n);
    if (! m->getFilterResponse (frequencies.data(), responses.data(), n))
    {
        columnMaxima.clear();
        columnMinima.clear();
        return;
    }
    columnMaxima.assign ((size_t) c, -1000.0f);
    columnMinima.assign ((size_t) c, 1000.0f);
    for (int i = 0; i < n; ++i)
    {
        float v = responses[(size_t) i];
        // An infinite or undefined value becomes -200, below the lowest scale bottom of -48, so it
        // is drawn at the bottom edge and cannot upset the scale.
        if (! std::isfinite (v))
            v = -200.0f;
        auto& hi = columnMaxima[(size_t) (i / 4)];
        auto& lo = columnMinima[(size_t) (i / 4)];
        hi = juce::jmax (hi, v);
        lo = juce::jmin (lo, v);
    }
    float peak = -1000.0f;
    for (auto v : columnMaxima)
        peak = juce::jmax (peak, v);
    topLevel = topLevelFor (peak);
}

void FilterCurve::resized()
{
    stateHash = 0;
    recompute();
    repaint();
}

void FilterCurve::check()
{
    if (computeStateHash() != stateHash)
    {
        recompute();
        repaint();
    }
}

void FilterCurve::paint (juce::Graphics& g)
{
    const bool glass = Theme::get().glass;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto panel = glass ? juce::Colour (0x38000000) : juce::Colour (0xd1141210);
    g.setColour (panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    // The scale's small white numbers lie on the panel over the card, and
    // under the curve's see-through area: at their own faint alphas they
    // vanish there, and are drawn as strong as their letters need on the
    // lighter of the two, the zero level still the strongest.
    const auto cardColour = colourSource ? colourSource() : juce::Colour (0xff74cc8a);
    const auto ground = cardColour.overlaidWith (panel).overlaidWith (cardColour.withAlpha ((juce::uint8) 0x3d));
    const auto scaleText = [&ground] (float alpha) {
        return brimvale::readableTextOn (juce::Colours::white.withAlpha (alpha), ground).getFloatAlpha();
    };
    // The zero level is at least 0.18 stronger than the others, up to full opacity: 0.4 for the
    // others gives it 0.58 or more.
    const float levelAlpha = scaleText (0.32f),
                zeroAlpha = juce::jmax (scaleText (0.5f), juce::jmin (1.0f, levelAlpha + 0.18f));
    g.setColour (juce::Colours::white.withAlpha (glass ? 0.2f : 0.14f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const float pw = juce::jmax (w - 12.0f, 0.0f);
    // Leaves 5 above and below and 9 for the frequency labels: a height of 100 gives a plot of 81
    // with its bottom at 86.
    const float ph = juce::jmax (juce::jmax (h - 10.0f, 0.0f) - 9.0f, 0.0f);
    const float b = 5.0f + ph;
    const float bottomLevel = topLevel - 66.0f;
    // The plot spans 66 below topLevel, and values beyond are held at its edges. With a top of 18
    // the bottom is -48, and -15 lies at half height.
    auto yOf = [&] (float v) { return b - juce::jlimit (0.0f, 1.0f, (v - bottomLevel) / 66.0f) * ph; };

    g.setFont (juce::Font (8.5f));
    for (auto [f, label] : { std::pair<float, const char*> { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } })
    {
        // The same logarithmic scale as the frequencies in recompute, so grid and curve agree: 100
        // Hz lies at log (5) / log (1000), about 23 % of the width.
        const float x = 6.0f + pw * std::log (f / 20.0f) / std::log (1000.0f);
        g.setColour (juce::Colour (0x1affffff));
        g.fillRect (x, 5.0f, 1.0f, ph);
        g.setColour (juce::Colours::white.withAlpha (scaleText (0x61 / 255.0f)));
        g.drawText (label, juce::Rectangle<float> (x - 14.0f, b + 1.0f, 28.0f, 9.0f), juce::Justification::centred,
                    false);
    }
    // The level numbers stand a pixel right of the plot's left edge, where
    // the curve's area begins, rather than on it; where the curve runs
    // through one, it and its area break round the number's letters.
    std::vector<juce::Rectangle<float>> numbers;
    // topLevel is 18 plus a multiple of 12, so these steps always meet 0. A top of 18 gives 12, 0,
    // -12, -24 and -36.
    for (int d = (int) topLevel - 6; (float) d > bottomLevel + 6.0f; d -= 12)
    {
        const float y = yOf ((float) d);
        g.setColour (juce::Colours::white.withAlpha (d == 0 ? 0.22f : 0.08f));
        g.fillRect (6.0f, y, pw, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (d == 0 ? zeroAlpha : levelAlpha));
        const auto number = (d >= 1 ? "+" : "") + juce::String (d);
        const juce::Rectangle<float> box (8.0f, y + 1.0f, 24.0f, 9.0f);
        g.drawText (number, box, juce::Justification::topLeft, false);
        // Lays the number out a second time to get the bounds of its letters, which are tighter
        // than the text box, so the curve breaks no wider than needed.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (g.getCurrentFont(), number, box.getX(), 0.0f);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                              juce::Justification::topLeft);
        juce::Path ink;
        glyphs.createPath (ink);
        numbers.push_back (ink.getBounds());
    }

    const int c = (int) columnMaxima.size();
    if (c < 2)
        return;
    juce::Path area, line, bars;
    area.startNewSubPath (6.5f, b);
    for (int k = 0; k < c; ++k)
    {
        const float x = (float) k + 6.5f;
        const float y = yOf (columnMaxima[(size_t) k]);
        area.lineTo (x, y);
        if (k == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
        // The line follows the maxima alone; a bar shows how far the response drops within a
        // column when that is more than 1.5.
        if (columnMaxima[(size_t) k] - columnMinima[(size_t) k] > 1.5f)
            bars.addRectangle ((float) k + 6.0f, y, 1.0f, juce::jmax (yOf (columnMinima[(size_t) k]) - y, 1.0f));
    }
    area.lineTo ((float) (c - 1) + 6.5f, b);
    area.closeSubPath();

    const auto accent = colourSource ? colourSource() : juce::Colour (0xff74cc8a);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (6.0f, 4.0f, pw, ph + 2.0f).toNearestInt());
    for (const auto& number : numbers)
    {
        // The line's heights over the number, from one column before it to
        // one after, with the range bars of those columns.
        const int first = juce::jlimit (0, c - 1, (int) std::floor (number.getX() - 6.5f) - 1);
        const int last = juce::jlimit (0, c - 1, (int) std::ceil (number.getRight() - 6.5f) + 1);
        bool crossed = false;
        for (int k = first; k <= last && ! crossed; ++k)
        {
            // Covers the line's stretch to the next column, so a steep segment that passes the
            // number between two columns counts too.
            const float y0 = yOf (columnMaxima[(size_t) k]), y1 = k < last ? yOf (columnMaxima[(size_t) k + 1]) : y0;
            float top = juce::jmin (y0, y1), bottom = juce::jmax (y0, y1);
            if (columnMaxima[(size_t) k] - columnMinima[(size_t) k] > 1.5f)
                bottom = juce::jmax (bottom, yOf (columnMinima[(size_t) k]));
            // Half the line's width and half a pixel of smoothing.
            crossed = top - 1.4f < number.getBottom() && bottom + 1.4f > number.getY();
        }
        // The exclusions add up over the numbers and hold for the area, the bars and the line
        // drawn below, until the saved state is restored.
        if (crossed)
            g.excludeClipRegion (number.expanded (1.5f).getSmallestIntegerContainer());
    }
    g.setColour (accent.withAlpha ((juce::uint8) 0x3d));
    g.fillPath (area);
    if (! bars.isEmpty())
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
        g.fillPath (bars);
    }
    // Moves a channel a third of the way to white: 90 becomes 255 - 165 * 2 / 3 = 145.
    auto ch = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - v) * 2.0f / 3.0f); };
    g.setColour (
        juce::Colour (ch (accent.getRed()), ch (accent.getGreen()), ch (accent.getBlue()), (juce::uint8) 0xf2));
    g.strokePath (line, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
