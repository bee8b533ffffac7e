// Lookwell's six views and the small drawing kit they share: the colour
// scheme, the 3D projection and axes, glowing dots and segments, trails and
// point labels.

#include "engine/DecimalText.h"
#include "engine/ReadableColour.h"
#include "hosted/lookwell/LookwellEditor.h"

#include <array>
#include <cmath>

namespace brvl_lookwell
{
namespace
{
// The highest index a full history can have, kept as a float because depths and the Time range
// divide by it or end at it.
constexpr float lastIndex = (float) (LookwellAudioProcessor::historySize - 1);

// Spreads a frame's index over the cube's depth, -1 for index 0 and 1 for the last slot of a full
// history. The divisor is the history's capacity and not frameCount, so while the history fills up
// the frames take only the first part of the depth and do not shift as others join them.
float depthOf (int i) { return ((float) i / lastIndex - 0.5f) * 2.0f; }

juce::Rectangle<float> box (float x, float y, float w, float h)
{
    // Only the corner is cut to whole pixels, towards zero (100.7 becomes 100), while width and
    // height stay as given. Small text placed at fractions of a pixel would otherwise change its
    // look from one tick to the next.
    return { (float) (int) x, (float) (int) y, w, h };
}
} // namespace

using Editor = LookwellAudioProcessorEditor;

//==============================================================================
// Primitives

juce::Colour Editor::ink (int alpha) const
{
    // The cast picks the overload that takes 0 to 255; the float overload reads its argument as 0
    // to 1.
    return (settings.white ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) alpha);
}

// The views' numbers, nine-pixel letters in a see-through ink, all but
// vanish on the background at the ink's own strength: it is raised until
// they read, a lone "1" whose one thin stroke falls between two pixels too
// (6:1).
juce::Colour Editor::textInk (int alpha) const
{
    return ::brimvale::readableOn (ink (alpha), backgroundColour(), 6.0f);
}

// Two straight blends that meet at the middle colour: 0.25 is halfway from low to mid, 0.5 is mid
// itself and 0.75 is halfway from mid to high. Values outside 0 to 1 take the nearest end colour.
juce::Colour Editor::schemeColour (float v) const
{
    const float a = juce::jlimit (0.0f, 1.0f, v);
    return a < 0.5f ? settings.low.interpolatedWith (settings.mid, 2.0f * a)
                    : settings.mid.interpolatedWith (settings.high, 2.0f * (a - 0.5f));
}

// Takes the colour of schemeColour and dims it by a curve that lifts small values: 0.25 keeps
// about 0.47 of the brightness. Below about 0.08 the floor of 0.25 takes over, so a value of zero
// still leaves a visible dot.
juce::Colour Editor::brightSchemeColour (float v) const
{
    const float a = juce::jlimit (0.0f, 1.0f, v);
    const float b = juce::jlimit (0.0f, 1.0f, std::pow (a, 0.55f));
    return schemeColour (a).withMultipliedBrightness (juce::jmax (b, 0.25f));
}

// Blends towards white only the newest frame, which is the last index held, and by as much as
// newestFlash says. The other frames, and the newest once the flash has died down, keep their
// colour unchanged.
juce::Colour Editor::freshened (juce::Colour c, int frameIndex) const
{
    return frameIndex == frameCount - 1 && newestFlash > 0.001f ? c.interpolatedWith (juce::Colours::white, newestFlash)
                                                               : c;
}

// Both the drawing loops and axisRange ask this, so a quiet frame that is hidden does not stretch
// a normalised axis either. A frame at exactly -90 dB counts as quiet.
bool Editor::isFrameShown (const SpectralFrame& f) const { return ! settings.hideQuiet || f.levelDb > -90.0f; }

int Editor::firstShownFrame() const
{
    // The limit counts back from the newest frame: with 400 frames held and a pointCount of 100
    // the views start at index 300, and a pointCount above 400 starts them at 0.
    const int n = settings.pointCount;
    return n > 0 ? frameCount - std::min (n, frameCount) : frameCount - 1;
}

// Finds the range of one axis. With normalise on it spans the values of the shown frames;
// otherwise, or when no frame is shown or they all share one value, the caller's low and high
// stand. The scan covers the whole history and not just the frames from firstShownFrame on, so
// changing the point count does not rescale an axis.
Editor::Range Editor::axisRange (const std::function<float (const SpectralFrame&, int)>& selector, float low,
                                 float high) const
{
    if (settings.normalise)
    {
        float lo = 0.0f, hi = 0.0f;
        bool any = false;
        for (int i = 0; i < frameCount; ++i)
        {
            const auto& f = (*frames)[(size_t) i];
            if (! isFrameShown (f))
                continue;
            const float v = selector (f, i);
            // The first value replaces the starting zeros instead of being compared with them.
            // Values between 300 and 500 therefore give 300 to 500, not 0 to 500.
            lo = any ? std::min (lo, v) : v;
            hi = any ? std::max (hi, v) : v;
            any = true;
        }
        if (any && lo < hi)
            return { lo, hi };
    }
    return { low, high };
}

// The title and the fixed range of a grid field. The numbering must agree with gridFieldValue, or
// an axis would carry the title and range of another quantity; a number outside 0 to 7 means Time
// in both.
Editor::FieldInfo Editor::gridFieldInfo (int field) const
{
    switch (field)
    {
        // The upper end is held at least 1 Hz above the lower one, so a maximum set at or below
        // the minimum still gives a range that can be divided by.
        case 0: return { "Spectral Centroid (Hz)", { settings.freqMin, std::max (settings.freqMax, settings.freqMin + 1.0f) } };
        case 1: return { "Spectral Spread (Hz)", { 0.0f, settings.spreadMax } };
        case 2: return { "Spectral Entropy", { 0.0f, 1.0f } };
        case 3: return { "Spectral Flatness", { 0.0f, 1.0f } };
        case 4: return { "Amplitude", { 0.0f, 1.0f } };
        case 5: return { "Spectral Skewness", { 0.0f, 1.0f } };
        case 6: return { "Spectral Crest", { 0.0f, 1.0f } };
        case 7: return { "Spectral Slope", { 0.0f, 1.0f } };
        default: return { "Time", { 0.0f, lastIndex } };
    }
}

// The frame itself supplies fields 0 to 7. Time is not stored in a frame, so it is read from the
// frame's index, on the same scale as the range that gridFieldInfo gives for it.
float Editor::gridFieldValue (int field, const SpectralFrame& f, int index)
{
    switch (field)
    {
        case 0: return f.centroidHz;
        case 1: return f.spreadHz;
        case 2: return f.entropy;
        case 3: return f.flatness;
        case 4: return f.amplitude;
        case 5: return f.skewness;
        case 6: return f.crest;
        case 7: return f.slope;
        default: return (float) index;
    }
}

// The size without its sign decides the decimals, so -3.5 gets two and -250 gets none.
juce::String Editor::formatValue (float v) { return ::brimvale::decimalText (v, std::abs (v) < 10.0f ? 2 : 0); }

// Works in three passes: all texts are placed, then the lines are drawn with those places cut out,
// then the tick dots and the texts go on top. The passes cannot be merged, since a line has to
// break round the texts of all three axes, including those laid out after its own.
void Editor::drawAxes3D (juce::Graphics& g, juce::Point<float> c, float s, float yaw, float pitch,
                         const std::array<juce::String, 3>& labels, const std::array<Range, 3>& ranges,
                         bool zTicks) const
{
    const juce::Font tickFont (9.0f), labelFont (11.5f, juce::Font::bold);
    struct Text
    {
        juce::String text;
        juce::Rectangle<float> box;
        // True for an axis title, false for a tick's number. It picks the font for measuring and
        // drawing, and keeps titles out of the search for numbers that collide.
        bool label;
    };
    // The texts are laid out first: a tick's number that would fall on one
    // placed before it, or come closer to it than half a line (the axes
    // cross at their middle ticks, where "2000" would lie on "0.50"), goes
    // under it with that clear gap, which keeps them apart also where the
    // view is shown smaller (a card fitted to the canvas); and the axis lines
    // break round every text, and round the gap between two so stacked,
    // rather than run through their letters or between them.
    std::vector<Text> texts;
    std::vector<juce::Rectangle<float>> stackGaps;
    const float clearGap = 0.5f * tickFont.getHeight();
    std::array<std::vector<juce::Point<float>>, 3> ticks;
    // Estimates the area the letters cover, which is smaller than the box they are centred in:
    // their width, at most the box's, by the font's ascent, with a little padding. Collisions and
    // the gaps in the lines both rest on it, so it needs the same font the text is later drawn in.
    const auto inkOf = [] (const Text& t, const juce::Font& font) {
        const float w = std::min (t.box.getWidth(), font.getStringWidthFloat (t.text));
        return juce::Rectangle<float> (w, font.getAscent()).withCentre (t.box.getCentre()).expanded (1.5f, 1.0f);
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        // The point at k along this axis with the other two coordinates at zero, so the three axes
        // cross at k = 0, in the middle of the cube.
        const auto at = [&] (float k) {
            return projectPoint (axis == 0 ? k : 0.0f, axis == 1 ? k : 0.0f, axis == 2 ? k : 0.0f, yaw, pitch, c, s);
        };
        // A third axis without zTicks gets its line and title but no numbers or dots.
        if (axis < 2 || zTicks)
        {
            const auto [low, high] = ranges[(size_t) axis];
            for (int t = 0; t <= 4; ++t)
            {
                // Five ticks at -1, -0.5, 0, 0.5 and 1. For a range of 0 to 8000 they carry 0,
                // 2000, 4000, 6000 and 8000.
                const auto p = at ((float) t / 2.0f - 1.0f);
                ticks[(size_t) axis].push_back (p);
                const float value = low + (high - low) * (float) t / 4.0f;
                // Values of ten and more read as whole numbers.
                Text text { ::brimvale::decimalText (value, value < 10.0f ? 2 : 0),
                            box (p.x - 22.0f, p.y + 3.0f, 44.0f, 12.0f), false };
                // Moving below one number can bring the text onto another, so the search runs
                // again after each move. Three moves at most keep the loop finite in a crowded
                // view.
                for (int tries = 0; tries < 3; ++tries)
                {
                    // Measured afresh in each round, because the box has moved since the last one.
                    const auto mine = inkOf (text, tickFont);
                    const auto other = std::find_if (texts.begin(), texts.end(), [&] (const Text& o) {
                        return ! o.label && mine.expanded (0.0f, clearGap).intersects (inkOf (o, tickFont));
                    });
                    if (other == texts.end())
                        break;
                    const auto below = inkOf (*other, tickFont);
                    // Puts the top of this number's letters clearGap below the other's. With the
                    // other ending at 50, a gap of 4.5 and this one starting at 44, it moves down
                    // by 10.5.
                    text.box.translate (0.0f, below.getBottom() + clearGap - mine.getY());
                    // The union of the two numbers also covers the gap between them, which their
                    // separate areas would leave open to a line.
                    stackGaps.push_back (below.getUnion (inkOf (text, tickFont)));
                }
                texts.push_back (text);
            }
        }
        const auto q = at (1.0f);
        // Squeezed into its box rather than losing its unit's end, and the
        // box moved inside the panel, below its title strip (22 px, in the
        // panel's own zoom), where the plot's zoom takes the axis's end near
        // an edge.
        auto room = g.getClipBounds();
        // The clip bounds are in the plot's own units, so the strip's height is divided by the
        // zoom: at a zoom of 2 it takes 11 units. The lower limit of 0.01 avoids a division by
        // zero.
        room.removeFromTop (juce::roundToInt (22.0f / std::max (panelZoomNow, 0.01f)));
        const auto labelBox = juce::Rectangle<float> (q.x - 55.0f, q.y - 22.0f, 110.0f, 16.0f)
                                  .getSmallestIntegerContainer()
                                  .constrainedWithin (room);
        texts.push_back ({ labels[(size_t) axis], labelBox.toFloat(), true });
    }

    for (int axis = 0; axis < 3; ++axis)
    {
        const auto at = [&] (float k) {
            return projectPoint (axis == 0 ? k : 0.0f, axis == 1 ? k : 0.0f, axis == 2 ? k : 0.0f, yaw, pitch, c, s);
        };
        // Restores the clip after each axis. If the cut-outs stayed in force, the numbers and
        // titles drawn further down would be clipped away by their own gaps.
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& t : texts)
            g.excludeClipRegion (inkOf (t, t.label ? labelFont : tickFont).getSmallestIntegerContainer());
        for (const auto& gap : stackGaps)
            g.excludeClipRegion (gap.getSmallestIntegerContainer());
        g.setColour (ink (61));
        g.drawLine ({ at (-1.0f), at (1.0f) }, 1.0f);
    }
    // The dots are drawn with the full clip back in force, so a dot beside its number stays whole
    // although the line breaks there.
    for (const auto& axisTicks : ticks)
        for (const auto& p : axisTicks)
        {
            g.setColour (ink (76));
            g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (p));
        }
    for (const auto& t : texts)
    {
        if (t.label)
        {
            g.setFont (labelFont);
            g.setColour (ink (178));
            // Fitted text may be squeezed to stay on its one line, which long titles with units
            // need.
            g.drawFittedText (t.text, t.box.getSmallestIntegerContainer(), juce::Justification::centred, 1);
        }
        else
        {
            g.setFont (tickFont);
            // Numbers take the raised ink, since their letters are small and thin; the bold titles
            // above use plain ink.
            g.setColour (textInk (107));
            g.drawText (t.text, t.box, juce::Justification::centred, false);
        }
    }
}

namespace
{
// The share of a pixel that a circle of radius r covers, the pixel's centre
// at (x, y) from the circle's, d away. Circles of a pixel and more take the
// distance of their edge; smaller ones are sampled 8 x 8, since there the
// edge crosses the whole pixel.
float circleCoverage (float x, float y, float d, float r)
{
    // The edge is a ramp one pixel wide. For a radius of 2 a pixel centre 1.5 away is fully
    // covered, one 2 away is half covered and one 2.5 away is left empty.
    if (r >= 1.0f)
        return juce::jlimit (0.0f, 1.0f, r + 0.5f - d);
    // Half a pixel's diagonal is just under 0.71, so a pixel farther out than this cannot touch
    // the circle and needs no sampling.
    if (d >= r + 0.71f)
        return 0.0f;
    int inside = 0;
    for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx)
        {
            // The samples sit at the centres of an 8 x 8 grid within the pixel, from -0.4375 to
            // 0.4375 of a pixel on either side of its centre.
            const float u = x + ((float) sx - 3.5f) / 8.0f, v = y + ((float) sy - 3.5f) / 8.0f;
            inside += u * u + v * v < r * r ? 1 : 0;
        }
    return (float) inside / 64.0f;
}

// Concentric filled circles of one colour's RGB, each with an alpha of its
// own, as premultiplied pixels of `area` (whose top left is the first pixel
// of `pixels`), drawn around `centre`. Circles of one colour drawn over each
// other leave it over what was there by 1 - (1 - a4 c4) ... (1 - a0 c0), a the
// alpha and c the coverage of circle n: one pass instead of a fill per circle.
void paintConcentricCircles (juce::Image::BitmapData& pixels, juce::Rectangle<int> area, juce::Point<float> centre,
                             const std::array<float, 5>& radii, const std::array<float, 5>& alphas, int count,
                             juce::Colour colour)
{
    const auto red = (float) colour.getRed(), green = (float) colour.getGreen(), blue = (float) colour.getBlue();
    const int width = area.getWidth();
    // The radii must come in ascending order, as this takes the last one for the largest. The
    // margin of 0.75 exceeds both the half-pixel ramp and the 0.71 of circleCoverage, so no partly
    // covered pixel is cut off.
    const float reach = radii[(size_t) count - 1] + 0.75f;
#if JUCE_USE_SSE_INTRINSICS
    // Four pixels at a time where no circle is smaller than a pixel: most
    // of what a render of the views costs is this loop.
    static_assert (sizeof (juce::PixelARGB) == 4);
    // Looking at the smallest circle is enough, again because the radii ascend. Below one pixel
    // the coverage comes from sampling, which only the loop for single pixels does.
    const bool fourAtATime = radii[0] >= 1.0f;
    __m128 edges[5], weights[5];
    for (int n = 0; n < 5; ++n)
    {
        edges[n] = _mm_set1_ps (radii[(size_t) n] + 0.5f);
        weights[n] = _mm_set1_ps (alphas[(size_t) n]);
    }
    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps (0.5f),
                 step = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    // What a fully covered pixel holds in each channel. Scaling all four by the same k gives
    // premultiplied colour directly.
    const __m128 full[4] { _mm_set1_ps (255.0f), _mm_set1_ps (red), _mm_set1_ps (green), _mm_set1_ps (blue) };
    // The byte positions come from PixelARGB, so the packed word follows the platform's channel
    // order.
    const int shifts[4] { 8 * juce::PixelARGB::indexA, 8 * juce::PixelARGB::indexR,
                                      8 * juce::PixelARGB::indexG, 8 * juce::PixelARGB::indexB };
#endif
    for (int row = 0; row < area.getHeight(); ++row)
    {
        // Distances are measured from pixel centres, hence the half pixel here and in x0.
        const float y = (float) (area.getY() + row) + 0.5f - centre.y;
        const float x0 = (float) area.getX() + 0.5f - centre.x;
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (row));
        // Only the pixels the largest circle reaches need working out.
        const float span = y * y < reach * reach ? std::sqrt (reach * reach - y * y) : -1.0f;
        const int first = span < 0.0f ? width : juce::jlimit (0, width, (int) std::floor (-span - x0));
        // The end is exclusive, hence the added one, and it is never below first, so the clearing
        // and the loops below get valid ranges even when the circle lies outside the area.
        const int end = span < 0.0f ? width : juce::jlimit (first, width, (int) std::ceil (span - x0) + 1);
        // The pixels on both sides must be written too: the image is reused from dot to dot and
        // would otherwise show parts of an earlier one.
        std::fill (line, line + first, juce::PixelARGB (0, 0, 0, 0));
        std::fill (line + end, line + width, juce::PixelARGB (0, 0, 0, 0));
        int column = first;
#if JUCE_USE_SSE_INTRINSICS
        if (fourAtATime)
        {
            const __m128 yy = _mm_set1_ps (y * y);
            // Takes only whole groups of four. Up to three pixels are left for the loop below,
            // which uses the same edge formula at these radii, so no seam shows between the two.
            for (; column + 4 <= end; column += 4)
            {
                const __m128 x = _mm_add_ps (_mm_set1_ps (x0 + (float) column), step);
                const __m128 d = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (x, x), yy));
                // The share of the background that still shows through, multiplied down circle by
                // circle. Two circles of alpha 0.5 that both cover a pixel leave 0.25, so k is
                // 0.75.
                __m128 through = one;
                for (int n = 0; n < count; ++n)
                {
                    const __m128 covered = _mm_min_ps (one, _mm_max_ps (zero, _mm_sub_ps (edges[n], d)));
                    through = _mm_mul_ps (through, _mm_sub_ps (one, _mm_mul_ps (weights[n], covered)));
                }
                const __m128 k = _mm_sub_ps (one, through);
                __m128i packed = _mm_setzero_si128();
                // Adding a half before truncating rounds to the nearest whole value. Each result
                // is at most 255 and so stays within its own byte when the channels are joined.
                for (int channel = 0; channel < 4; ++channel)
                    packed = _mm_or_si128 (packed, _mm_slli_epi32 (_mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (k, full[channel]), half)),
                                                                   shifts[channel]));
                // A row's first pixel can lie at any address, so the store must not demand
                // alignment.
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (line + column), packed);
            }
        }
#endif
        for (; column < end; ++column)
        {
            const float x = x0 + (float) column;
            const float d = std::sqrt (x * x + y * y);
            float through = 1.0f;
            for (int n = 0; n < count; ++n)
                through *= 1.0f - alphas[(size_t) n] * circleCoverage (x, y, d, radii[(size_t) n]);
            const float k = 1.0f - through;
            line[column].setARGB ((juce::uint8) (255.0f * k + 0.5f), (juce::uint8) (red * k + 0.5f),
                                  (juce::uint8) (green * k + 0.5f), (juce::uint8) (blue * k + 0.5f));
        }
    }
}
} // namespace

// Draws a core with fainter halos round it. The circles are normally blended in the scratch image
// dotPixels and drawn as one stamp; where the context's scale does not match the panel's zoom they
// are filled one by one. The scratch image is kept between calls although the method is const, so
// dots must not be drawn from two threads at once.
void Editor::drawDot (juce::Graphics& g, juce::Point<float> p, float radius, juce::Colour colour) const
{
    const float base = settings.pointSize * radius * settings.glowSize;
    const float strength = colour.getFloatAlpha() * settings.glowIntensity;
    const int layers = settings.white ? 1 : 4;
    std::array<float, 5> alphas {}, radii {};
    for (int n = 0; n <= layers; ++n)
    {
        // The core takes nine tenths of the strength and halo n a tenth divided by n. At full
        // strength that is 0.9, then 0.1, 0.05, 0.033 and 0.025; on white the single halo gets
        // 0.05.
        const float a = n == 0 ? strength * 0.9f : strength * 0.1f / (float) n * (settings.white ? 0.5f : 1.0f);
        // The detour through a Colour rounds the alpha to the steps a Colour can hold, so the
        // stamp and the filled circles use the same values.
        alphas[(size_t) n] = colour.withAlpha (juce::jlimit (0.0f, 1.0f, a)).getFloatAlpha();
        // The circles have 1, 2.6, 4.2, 5.8 and 7.4 times the base radius. This growth gives
        // paintConcentricCircles the ascending order it relies on.
        radii[(size_t) n] = base * (1.0f + 1.6f * (float) n);
    }
    const float outer = radii[(size_t) layers];
    // Written as a negated comparison so that a NaN radius is caught as well. Values that are not
    // finite must not reach the conversions to whole pixels below.
    if (! (outer > 0.0f) || ! std::isfinite (outer) || ! std::isfinite (p.x) || ! std::isfinite (p.y))
        return;

    // The dot is drawn in device pixels, centred on its exact point: under a
    // panel's zoom its centre and radii are taken there, so it is stamped
    // rather than resampled. A context scaled in some other way (not the
    // trail image's) gets the circles themselves, filled where it draws.
    const bool zoomed = panelZoomNow != 1.0f || ! panelPanNow.isOrigin();
    const float z = zoomed ? panelZoomNow : 1.0f;
    // The tolerance is relative to the zoom. A display with two device pixels to a unit, for
    // instance, fails the test for an unzoomed panel and gets filled circles, which the context
    // renders at its own resolution.
    if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - std::abs (z)) > 1.0e-4f * std::abs (z))
    {
        for (int n = layers; n >= 0; --n)
        {
            const float r = radii[(size_t) n];
            g.setColour (colour.withAlpha (alphas[(size_t) n]));
            g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
        }
        return;
    }
    const auto c = panelCentreNow;
    // Shifts by the pan and then scales about the panel's centre. With the centre at 100, a pan of
    // 10 and a zoom of 2, a point at 120 lands on 160.
    const auto toDevice = [&] (juce::Point<float> q) { return zoomed ? c + (q + panelPanNow - c) * z : q; };
    const auto centre = toDevice (p);
    const auto clip = g.getClipBounds().toFloat();
    const auto shown = juce::Rectangle<float> (toDevice (clip.getTopLeft()), toDevice (clip.getBottomRight()));
    const float reach = outer * z + 1.25f;
    // Cut to the visible part, so a dot enlarged by a strong zoom costs no more than the pixels
    // that can be seen of it.
    const auto area = juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach)
                          .getIntersection (shown.expanded (1.0f))
                          .getSmallestIntegerContainer();
    if (area.isEmpty())
        return;
    // The scratch image only ever grows, and each side keeps its larger size, so a mix of wide and
    // tall dots does not allocate again and again. It need not be cleared, since
    // paintConcentricCircles writes every pixel of the area.
    if (dotPixels.getWidth() < area.getWidth() || dotPixels.getHeight() < area.getHeight())
        dotPixels = juce::Image (juce::Image::ARGB, juce::jmax (area.getWidth(), dotPixels.getWidth()),
                                 juce::jmax (area.getHeight(), dotPixels.getHeight()), false);
    // Scaled only now: the branch with filled circles draws in the panel's units and needs the
    // radii as they were.
    for (auto& r : radii)
        r *= z;
    {
        // The inner block ends this access to the pixels before the image is drawn from.
        juce::Image::BitmapData pixels (dotPixels, 0, 0, area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::writeOnly);
        paintConcentricCircles (pixels, area, centre, radii, alphas, layers + 1, colour);
    }
    // The scratch image may be larger than this dot, and what lies beyond the area belongs to
    // earlier dots.
    const auto stamp = dotPixels.getClippedImage ({ area.getWidth(), area.getHeight() });
    if (! zoomed)
    {
        g.drawImageAt (stamp, area.getX(), area.getY());
        return;
    }
    juce::Graphics::ScopedSaveState save (g);
    // The exact inverse of toDevice, which cancels the panel's transform: 160 goes back to 120 in
    // the example above. The stamp's pixels then fall one to one on device pixels. Any change to
    // the way the panel is zoomed has to be made in both places.
    g.addTransform (juce::AffineTransform::translation (-c.x, -c.y)
                        .scaled (1.0f / z)
                        .translated (c.x - panelPanNow.x, c.y - panelPanNow.y));
    g.drawImageAt (stamp, area.getX(), area.getY());
}

// A wide faint line under a narrow stronger one. A lineThick of 2 and a factor of 1.2 give a line
// of 2.4 in a glow of 7.2, or 4.32 on white. The alphas set here replace the colour's own, so a
// fade in the colour has no effect.
void Editor::drawGlowSegment (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour,
                              float factor) const
{
    const float w = settings.lineThick * factor;
    const juce::Line<float> line (a, b);
    g.setColour (colour.withAlpha (settings.white ? 0.05f : 0.1f));
    g.drawLine (line, (settings.white ? 1.8f : 3.0f) * w);
    g.setColour (colour.withAlpha (settings.white ? 0.55f : 0.35f));
    g.drawLine (line, w);
}

void Editor::drawConnector (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b) const
{
    g.setColour (ink (89));
    g.drawLine ({ a, b }, 0.5f);
}

// Draws a smooth curve through all points of the run, ten short lines to each gap, and a dot at
// its newest end only. An empty run draws nothing and a single point becomes a plain dot.
void Editor::drawSplineTrail (juce::Graphics& g, const PointRun& run, bool glow, float w, float tail,
                              float head) const
{
    const int n = (int) run.size();
    if (n == 0)
        return;
    if (n == 1)
    {
        drawDot (g, run.points[0], run.radii[0], run.colours[0]);
        return;
    }
    const int samples = 10 * (n - 1);
    juce::Point<float> previous;
    for (int s = 0; s <= samples; ++s)
    {
        const float t = (float) s / 10.0f;
        // The upper limit matters for the very last sample: with four points t reaches 3, k stays
        // at 2 and u becomes 1, which is the end of the last gap rather than a gap past it.
        const int k = juce::jlimit (0, n - 2, (int) std::floor (t));
        const float u = t - (float) k;
        // At both ends the missing neighbour is replaced by the end point itself.
        const auto p0 = run.points[(size_t) std::max (k - 1, 0)], p1 = run.points[(size_t) k],
                   p2 = run.points[(size_t) k + 1], p3 = run.points[(size_t) std::min (k + 2, n - 1)];
        // A Catmull-Rom curve: at u = 0 it gives p1 and at u = 1 it gives p2, so it passes through
        // the measured points and joins up from gap to gap.
        const auto point = (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (u * u)
                            + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (u * u * u))
                           * 0.5f;
        const auto colour = run.colours[(size_t) k].interpolatedWith (run.colours[(size_t) k + 1], u);
        // Rises evenly from tail to head along the run: with 0.2 and 1 the middle gets 0.6. Only
        // the plain line uses it, as drawGlowSegment sets alphas of its own.
        const float brightness =
            juce::jlimit (0.0f, 1.0f, tail + (head - tail) * (float) s / (float) std::max (samples, 1));
        if (s > 0)
        {
            if (glow)
                drawGlowSegment (g, previous, point, colour, w);
            else
            {
                g.setColour (colour.withAlpha ((juce::uint8) std::min (
                    255, juce::roundToInt ((float) colour.getAlpha() * brightness))));
                g.drawLine ({ previous, point }, w);
            }
        }
        previous = point;
    }
    const auto last = (size_t) n - 1;
    const auto headColour = run.colours[last].withAlpha ((juce::uint8) std::min (
        255, juce::roundToInt ((float) run.colours[last].getAlpha() * juce::jlimit (0.0f, 1.0f, head))));
    drawDot (g, run.points[last], run.radii[last] * 1.15f, headColour);
}

// Draws the collected points and empties the run, so a view can go on adding to the same object.
// Views call it at each hidden frame, which keeps lines from bridging a silence; several hidden
// frames in a row just pass an empty run.
void Editor::drawPointRun (juce::Graphics& g, PointRun& run, bool spline, bool glow, float thickness) const
{
    if (spline)
        drawSplineTrail (g, run, glow, thickness, settings.tail, settings.head);
    else
        for (size_t i = 0; i < run.size(); ++i)
        {
            if (i > 0)
            {
                if (glow)
                    drawGlowSegment (g, run.points[i - 1], run.points[i], run.colours[i], thickness);
                // The thin connector lies on top of the glow, and each segment is drawn before the
                // dot it leads to.
                drawConnector (g, run.points[i - 1], run.points[i]);
            }
            drawDot (g, run.points[i], run.radii[i], run.colours[i]);
        }
    run.clear();
}

void Editor::drawPointLabel (juce::Graphics& g, juce::Point<float> p, float a, float b, float c, int index,
                             bool everySixth) const
{
    // With everySixth only the frames at index 0, 6, 12 and so on are labelled, which keeps a
    // dense trail readable.
    if (! settings.labels || (everySixth && index % 6 != 0))
        return;
    const auto text = "[" + formatValue (a) + ", " + formatValue (b) + ", " + formatValue (c) + "]";
    // The width is estimated from the number of characters rather than measured: 16 characters get
    // 99 pixels. Text that turns out wider ends in an ellipsis.
    const juce::Rectangle<float> area ((float) juce::roundToInt (p.x + 4.0f), (float) juce::roundToInt (p.y - 13.0f),
                                       (float) juce::roundToInt ((float) text.length() * 5.3f + 14.0f), 13.0f);
    g.setColour (backgroundColour().withAlpha ((juce::uint8) 153));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (ink (230));
    g.setFont (juce::Font (9.5f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

// One loop serves both directions: step j places a vertical line with its number below and, at the
// same fraction of the height, a number on the left. The left scale always runs from 0.00 to 1.00,
// while bottomText turns the fraction into the caller's unit.
void Editor::drawFlatAxes (juce::Graphics& g, juce::Rectangle<float> plot, int divisions, float halfBox,
                           bool horizontalLines, const juce::String& title, float halfTitle,
                           const std::function<juce::String (float)>& bottomText) const
{
    const float L = plot.getX(), T = plot.getY(), W = plot.getWidth(), H = plot.getHeight(), B = T + H;
    g.setFont (juce::Font (9.5f));
    const auto text = textInk (115);
    for (int j = 0; j <= divisions; ++j)
    {
        const float d = (float) j / (float) divisions;
        g.setColour (ink (26));
        g.drawLine (L + W * d, T, L + W * d, B, 0.5f);
        g.setColour (text);
        g.drawText (bottomText (d), box (L + W * d - halfBox, B + 4.0f, 2.0f * halfBox, 12.0f),
                    juce::Justification::centred, false);
        if (horizontalLines)
        {
            g.setColour (ink (26));
            g.drawLine (L, B - H * d, L + W, B - H * d, 0.5f);
            // The grid line changed the colour, so the text's ink is set again for the number on
            // the left.
            g.setColour (text);
        }
        g.drawText (juce::String (d, 2), box (L - 26.0f, B - H * d - 6.0f, 24.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.setColour (ink (178));
    g.drawText (title, box (L + W / 2.0f - halfTitle, B + 16.0f, 2.0f * halfTitle, 14.0f), juce::Justification::centred,
                false);
}

//==============================================================================
// Views

void Editor::drawSpreadEntropyPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto c = r.getCentre();
    const float s = std::min (r.getWidth(), r.getHeight()) * 0.85f * settings.scale * zoomFactor;
    // These ranges place the points as well as label the ticks, so the numbers on the axes hold
    // for the trail.
    const auto xr = axisRange ([] (const SpectralFrame& f, int) { return f.spreadHz; }, 0.0f, settings.spreadMax);
    const auto yr = axisRange ([] (const SpectralFrame& f, int) { return f.entropy; }, 0.0f, 1.0f);
    // The angle and the rotation are the ones drawCustomGridPanel uses, so the two views turn
    // together.
    const float yaw = autoAngleA + panelARotation.x, pitch = panelARotation.y + 0.5f;
    if (settings.showAxes)
        drawAxes3D (g, c, s, yaw, pitch, { "Spectral Spread (Hz)", "Spectral Entropy", "Time" },
                    { xr, yr, Range { 0.0f, 1.0f } }, false);
    PointRun run;
    for (int i = firstShownFrame(); i < frameCount; ++i)
    {
        const auto& f = (*frames)[(size_t) i];
        if (! isFrameShown (f))
        {
            drawPointRun (g, run, settings.spline, true, 1.2f);
            continue;
        }
        // The value becomes a fraction of the range, is clamped, and is then stretched to -1 to 1:
        // 3000 in a range of 0 to 4000 gives 0.75 and then 0.5. The lower limit on the divisor
        // covers a range without width.
        const float x = (juce::jlimit (0.0f, 1.0f, (f.spreadHz - xr.first) / std::max (xr.second - xr.first, 1.0f)) - 0.5f) * 2.0f;
        const float y = (juce::jlimit (0.0f, 1.0f, (f.entropy - yr.first) / std::max (yr.second - yr.first, 0.0001f)) - 0.5f) * 2.0f;
        const auto p = projectPoint (x, y, depthOf (i), yaw, pitch, c, s);
        run.add (p, freshened (schemeColour (f.amplitude), i), f.amplitude * 3.0f + 1.9f);
        drawPointLabel (g, p, f.spreadHz, f.entropy, (float) i, i, true);
    }
    // The loop only draws a run when it meets a hidden frame, so the run that reaches the newest
    // frame is still waiting here.
    drawPointRun (g, run, settings.spline, true, 1.2f);
}

void Editor::drawToneMapPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float w0 = std::max (0.0f, r.getWidth() - 36.0f), h0 = std::max (0.0f, r.getHeight() - 36.0f);
    // The plot grows and shrinks about its own centre. At a scale of 1.5 k is 0.25, so a width of
    // 400 becomes 600 and the left edge moves 100 to the left.
    const float k = (settings.scale - 1.0f) * 0.5f;
    const float W = std::max (0.0f, w0 + 2.0f * k * w0), H = std::max (0.0f, h0 + 2.0f * k * h0);
    const float L = r.getX() + 18.0f - k * w0, T = r.getY() + 18.0f - k * h0, B = T + H;
    const float fmin = settings.freqMin, fmax = std::max (settings.freqMax, fmin + 1.0f);
    if (settings.showAxes)
        drawFlatAxes (g, { L, T, W, H }, 5, 24.0f, true, "SPECTRAL CENTROID", 70.0f, [&] (float d) {
            return juce::String ((int) (fmin + (fmax - fmin) * d)) + "Hz";
        });
    PointRun run;
    for (int i = firstShownFrame(); i < frameCount; ++i)
    {
        const auto& f = (*frames)[(size_t) i];
        if (! isFrameShown (f))
        {
            drawPointRun (g, run, settings.spline, false, 1.5f);
            continue;
        }
        // Frequency sets both the place from left to right and the colour; amplitude sets the
        // height and the size of the dot.
        const float d = juce::jlimit (0.0f, 1.0f, (f.centroidHz - fmin) / (fmax - fmin));
        const float a = juce::jlimit (0.0f, 1.0f, f.amplitude);
        const juce::Point<float> p (L + W * d, B - H * a);
        run.add (p, freshened (schemeColour (d), i), a * 2.4f + 1.5f);
        drawPointLabel (g, p, f.centroidHz, f.amplitude, (float) i, i, true);
    }
    drawPointRun (g, run, settings.spline, false, 1.5f);
}

void Editor::drawCubePanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The change in amplitude since the frame before, times the scale from the settings. Index 0
    // has no frame before it and counts as no change.
    const auto am = [this] (const SpectralFrame&, int i) {
        return i >= 1 ? ((*frames)[(size_t) i].amplitude - (*frames)[(size_t) i - 1].amplitude) * settings.amModScale
                      : 0.0f;
    };
    const auto c = r.getCentre();
    const float s = std::min (r.getWidth(), r.getHeight()) * 0.85f * settings.scale * zoomFactor;
    const float fmin = settings.freqMin, fmax = std::max (settings.freqMax, fmin + 1.0f);
    const auto xr = axisRange ([] (const SpectralFrame& f, int) { return f.centroidHz; }, fmin, fmax);
    const auto yr = axisRange (am, -1.0f, 1.0f);
    const float yaw = autoAngleB + panelCRotation.x, pitch = panelCRotation.y + 0.45f;
    if (settings.showAxes)
        drawAxes3D (g, c, s, yaw, pitch, { "Spectral Centroid (Hz)", "AM Modulation", "Time" },
                    { xr, yr, Range { 0.0f, 1.0f } }, false);
    PointRun run;
    // Starts at 1 at the earliest, because the first frame has no change to show.
    for (int i = std::max (1, firstShownFrame()); i < frameCount; ++i)
    {
        const auto& f = (*frames)[(size_t) i];
        if (! isFrameShown (f))
        {
            drawPointRun (g, run, settings.spline, false, 1.5f);
            continue;
        }
        const float mod = am (f, i);
        const float x = (juce::jlimit (0.0f, 1.0f, (f.centroidHz - xr.first) / std::max (xr.second - xr.first, 1.0f)) - 0.5f) * 2.0f;
        // Maps the range straight onto -1 to 1: in a range of -1 to 1 a change of 0.5 stays at
        // 0.5.
        const float y = juce::jlimit (-1.0f, 1.0f, (mod - yr.first) * 2.0f / std::max (yr.second - yr.first, 0.0001f) - 1.0f);
        const auto p = projectPoint (x, y, depthOf (i), yaw, pitch, c, s);
        run.add (p, freshened (schemeColour (f.flatness), i), f.amplitude * 2.4f + 1.6f);
        drawPointLabel (g, p, f.centroidHz, mod, (float) i, i, true);
    }
    drawPointRun (g, run, settings.spline, false, 1.5f);
}

void Editor::drawCustomGridPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    const int fields[] = { settings.gridX, settings.gridY, settings.gridZ };
    std::array<juce::String, 3> labels;
    std::array<Range, 3> ranges;
    for (size_t a = 0; a < 3; ++a)
    {
        const auto info = gridFieldInfo (fields[a]);
        labels[a] = info.label;
        const int field = fields[a];
        ranges[a] = axisRange ([field] (const SpectralFrame& f, int i) { return gridFieldValue (field, f, i); },
                               info.range.first, info.range.second);
    }
    const auto c = r.getCentre();
    const float s = std::min (r.getWidth(), r.getHeight()) * 0.85f * settings.scale * zoomFactor;
    const float yaw = autoAngleA + panelARotation.x, pitch = panelARotation.y + 0.5f;
    // Here the third axis is a chosen field with a range of its own, so its ticks are drawn as
    // well.
    if (settings.showAxes)
        drawAxes3D (g, c, s, yaw, pitch, labels, ranges, true);
    PointRun run;
    for (int i = firstShownFrame(); i < frameCount; ++i)
    {
        const auto& f = (*frames)[(size_t) i];
        if (! isFrameShown (f))
        {
            drawPointRun (g, run, settings.spline, true, 1.2f);
            continue;
        }
        float v[3], u[3];
        for (size_t a = 0; a < 3; ++a)
        {
            v[a] = gridFieldValue (fields[a], f, i);
            const auto [lo, hi] = ranges[a];
            // A range without width puts the point in the middle of that axis instead of dividing
            // by zero.
            u[a] = hi > lo ? juce::jlimit (0.0f, 1.0f, (v[a] - lo) / (hi - lo)) : 0.5f;
        }
        const auto p = projectPoint ((u[0] - 0.5f) * 2.0f, (u[1] - 0.5f) * 2.0f, (u[2] - 0.5f) * 2.0f, yaw, pitch, c, s);
        run.add (p, freshened (schemeColour (f.amplitude), i), f.amplitude * 3.0f + 1.9f);
        // The label shows the values as measured, not their clamped places in the cube.
        drawPointLabel (g, p, v[0], v[1], v[2], i, true);
    }
    drawPointRun (g, run, settings.spline, true, 1.2f);
}

void Editor::drawCepstrogramPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The plot starts below the panel's title strip (which ends 22 px down),
    // so that its top value is not drawn under it, and ends where the axis
    // title below it still fits inside the panel.
    const float w = r.getWidth() - 48.0f, h = r.getHeight() - 60.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;
    const float L = r.getX() + 24.0f, T = r.getY() + 30.0f, B = T + h;
    const int m = smoothedCepstrumCount < 2 ? 1 : smoothedCepstrumCount;
    // Rounds up, so at most 512 points are drawn: 1024 values are taken in steps of 2 and 1025 in
    // steps of 3.
    const int step = std::max (1, (m + 511) / 512);
    // The last index, so that it falls on the right edge; at least 1, so that a single value does
    // not divide by zero.
    const float q = (float) std::max (m - 1, 1);
    juce::Path path;
    juce::Point<float> previous;
    for (int d = 0; d < m; d += step)
    {
        const float v = juce::jlimit (0.0f, 1.0f, smoothedCepstrum[(size_t) d]);
        const juce::Point<float> p (L + w * (float) d / q, B - h * v);
        if (d == 0)
            path.startNewSubPath (p);
        else
        {
            path.lineTo (p);
            drawConnector (g, previous, p);
        }
        drawDot (g, p, v * 1.6f + 1.0f, brightSchemeColour (v));
        // Only values that are drawn can be labelled: in steps of 3 the labels come at every 96th
        // value.
        if (d % 32 == 0)
            drawPointLabel (g, p, (float) d, v, 0.0f, d, false);
        previous = p;
    }
    g.setColour (brightSchemeColour (0.9f).withAlpha ((juce::uint8) 204));
    // Stroked after the loop, so the curve lies over the dots and connectors.
    g.strokePath (path, juce::PathStrokeType (1.4f));
    if (settings.showAxes)
        drawFlatAxes (g, { L, T, w, h }, 4, 20.0f, false, "QUEFRENCY", 50.0f,
                      [&] (float d) { return juce::String ((int) ((float) m * d)); });
}

void Editor::drawRadarPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The order must match that of radarValues, as spoke j takes its name from here and its value
    // from there.
    static const juce::StringArray names { "SPECTRAL SKEWNESS", "SPECTRAL ENTROPY", "SPECTRAL CREST", "SPECTRAL SLOPE",
                                           "SPECTRAL FLATNESS" };
    const auto c = r.getCentre();
    // No larger than leaves the top spoke's name (22 px above the rim) below
    // the panel's title strip (22 px down): at the default scale it would be
    // cut by the panel's top edge.
    const float R = std::min (std::min (r.getWidth(), r.getHeight()) * 0.4f * settings.scale,
                              std::max (0.0f, r.getHeight() * 0.5f - 44.0f));
    const auto spokePoint = [&] (int j, float radius) {
        // Spokes are a fifth of a turn apart and start a quarter turn back, which points the first
        // one up. With y running down the screen the others follow clockwise.
        const float theta = (float) j * 1.2566371f - 1.5707964f;
        return juce::Point<float> (c.x + radius * std::cos (theta), c.y + radius * std::sin (theta));
    };
    // Takes a radius for each spoke, so the same code draws the even rings and the uneven shape of
    // the values.
    const auto pentagon = [&] (const std::function<float (int)>& radiusOf) {
        juce::Path p;
        for (int j = 0; j < 5; ++j)
            j == 0 ? p.startNewSubPath (spokePoint (j, radiusOf (j))) : p.lineTo (spokePoint (j, radiusOf (j)));
        p.closeSubPath();
        return p;
    };
    if (settings.showAxes)
    {
        g.setColour (ink (36));
        for (int ring = 1; ring <= 4; ++ring)
            g.strokePath (pentagon ([&] (int) { return R * (float) ring / 4.0f; }), juce::PathStrokeType (1.0f));
        for (int j = 0; j < 5; ++j)
        {
            const auto rim = spokePoint (j, R);
            g.setColour (ink (56));
            g.drawLine ({ c, rim }, 1.0f);
            g.setFont (juce::Font (8.5f));
            g.setColour (textInk (102));
            for (int ring = 1; ring <= 4; ++ring)
            {
                const auto p = spokePoint (j, R * (float) ring / 4.0f);
                g.drawText (juce::String ((float) ring / 4.0f, 2), box (p.x - 15.0f, p.y - 11.0f, 30.0f, 12.0f),
                            juce::Justification::centred, false);
            }
            const float theta = (float) j * 1.2566371f - 1.5707964f;
            g.setFont (juce::Font (10.5f, juce::Font::bold));
            g.setColour (ink (191));
            // The names are pushed out farther sideways than up or down, because the text is much
            // wider than it is high.
            g.drawText (names[j], box (rim.x + 24.0f * std::cos (theta) - 62.0f, rim.y + 14.0f * std::sin (theta) - 8.0f,
                                       124.0f, 16.0f),
                        juce::Justification::centred, false);
        }
    }
    const juce::Colour signature (0xffd83ccd);
    // Clamped to the rim, and the dots below use the same clamp, so each sits on a corner of the
    // shape.
    const auto shape = pentagon ([&] (int j) { return R * juce::jlimit (0.0f, 1.0f, radarValues[(size_t) j]); });
    g.setColour (signature.withAlpha ((juce::uint8) 82));
    g.fillPath (shape);
    g.setColour (signature.withAlpha ((juce::uint8) 230));
    g.strokePath (shape, juce::PathStrokeType (1.6f));
    for (int j = 0; j < 5; ++j)
    {
        const float value = juce::jlimit (0.0f, 1.0f, radarValues[(size_t) j]);
        const auto p = spokePoint (j, R * value);
        drawDot (g, p, 2.2f, signature);
        if (settings.labels)
        {
            g.setFont (juce::Font (9.0f));
            g.setColour (ink (178));
            g.drawText (juce::String (value, 2), juce::Rectangle<float> (p.x - 15.0f, p.y - 14.0f, 30.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }
}

void Editor::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title)
{
    g.setColour (ink (71));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    // The strip ends 22 pixels below the panel's top, the distance that the axis titles, the
    // cepstrum plot and the radar keep clear. Changing its height means changing those places too.
    const juce::Rectangle<float> strip (r.getX() + 6.0f, r.getY() + 4.0f, r.getWidth() - 12.0f, 18.0f);
    g.setColour (backgroundColour().withAlpha ((juce::uint8) 153));
    // The fill is see-through, so a trail already drawn there is dimmed behind the title rather
    // than cut off.
    g.fillRect (strip);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.setColour (juce::Colours::orange.withAlpha ((juce::uint8) 230));
    g.drawText (title, strip, juce::Justification::centredLeft, true);
}
} // namespace brvl_lookwell
