/*
 * Draws a scrolling spectrogram of three coloured layers and the overlays on top of it. A timer
 * drains the module's queue of analysed frames under its lock; each frame is painted as one to
 * eight pixel columns into an image used as a ring, and also feeds slow per-row envelopes.
 * Painting unrolls that ring so the newest column sits at the right edge, then adds envelopes,
 * grid, legend and crosshair. Rendering works from knob values copied into members just before the
 * queue is drained, while painting reads the knobs directly.
 */
#include "modules/spectral/SpectrogramView.h"
#include "engine/NoteNames.h"

#include <cmath>

namespace brimvale::spectral
{
namespace
{
using M = ReassignedSpectrogramModule;
const juce::Colour background (0xff0b0d10);
// Cyan, pink and yellow, indexed by layer. In delta mode the yellow slot shows the difference
// between the first two layers.
const float layerColours[3][3] = { { 0.0f, 1.0f, 1.0f }, { 1.0f, 0.35f, 0.75f }, { 1.0f, 1.0f, 0.0f } };

juce::Colour colourOf (const float* c, float alpha)
{
    return juce::Colour::fromFloatRGBA (c[0], c[1], c[2], alpha);
}
} // namespace

juce::String noteNameOf (float hz)
{
    // Written as a negated test so that NaN is turned away along with zero and negatives.
    if (! (hz > 0.0f))
        return {};
    // Fractional MIDI note number with 440 Hz at 69. For 450 Hz, n is 69.39, so the note is 69 and
    // the rest reads "+39 ct".
    const double n = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const int note = (int) std::lround (n);
    const int cents = (int) std::lround ((n - note) * 100.0);
    // Integer division truncates towards zero, so negative notes are shifted by 11 first to round
    // down: note -1 gives -12 / 12 = -1, hence octave -2, while note 0 is octave -1.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    juce::String text = juce::String (getPitchClassName (note)) + juce::String (octave);
    // Only the plus sign is added by hand, as a negative number prints its own minus; exactly on
    // pitch prints no cents at all.
    if (cents > 0)
        text << " +" << cents << " ct";
    else if (cents < 0)
        text << " " << cents << " ct";
    return text;
}

SpectrogramView::SpectrogramView (ReassignedSpectrogramModule& m) : module (&m)
{
    // Holds because paint() fills the whole area with the background before anything else.
    setOpaque (true);
    startTimer (33);
}

// A frequency axis over R rows: row 0 is fMax, row R - 1 is fMin.
struct SpectrogramAxis
{
    // The log formulas need fMin above zero and fMax different from fMin; axisOf() ensures both.
    float fMin, fMax;
    bool log;
    int R;

    float rowToHz (float r) const noexcept
    {
        // c runs from 1 at the top row to 0 at the bottom. With 20 to 20000 Hz over 101 rows, row
        // 50 is about 632 Hz on the log axis and 10010 Hz on the linear one. The max avoids
        // dividing by zero for a single row.
        const float c = 1.0f - r / (float) std::max (1, R - 1);
        return log ? fMin * std::pow (fMax / fMin, c) : fMin + (fMax - fMin) * c;
    }

    float fraction (float f) const noexcept
    {
        // Not clamped: frequencies outside the axis give values below 0 or above 1, which callers
        // use to drop them. The inner max keeps the logarithm defined at 0 Hz.
        return log ? std::log (std::max (f, 1.0f) / fMin) / std::log (fMax / fMin) : (f - fMin) / (fMax - fMin);
    }

    float hzToRow (float f) const noexcept { return (float) (R - 1) * (1.0f - fraction (f)); }

    std::vector<float> gridLines() const
    {
        std::vector<float> lines;
        if (log)
        {
            // The 1-2-5 series from 10 to 50000 Hz, whatever the axis covers; paint() skips the
            // lines that fall outside.
            for (float decade = 10.0f; decade <= 50000.0f; decade *= 10.0f)
                for (float m : { 1.0f, 2.0f, 5.0f })
                    if (decade * m <= 50000.0f)
                        lines.push_back (decade * m);
            return lines;
        }
        // Aims at six divisions and rounds the step down to 1, 2 or 5 times a power of ten. For 20
        // to 20000 Hz, s is 3330 and p is 1000, so the step is 2000 and the lines run from 2000 to
        // 20000.
        const float s = (fMax - fMin) / 6.0f;
        const float p = std::pow (10.0f, std::floor (std::log10 (s)));
        const float step = s / p < 2.0f ? p : (s / p < 5.0f ? 2.0f * p : 5.0f * p);
        for (float f = std::ceil (fMin / step) * step; f <= fMax; f += step)
            lines.push_back (f);
        return lines;
    }
};

namespace
{
// The axis the knobs ask for, over the rows of a view of `height` pixels.
SpectrogramAxis axisOf (const ReassignedSpectrogramModule& m, int height)
{
    // The two knobs may be crossed, so they are sorted here. The floor of 1 Hz and the minimum
    // span of 1 Hz keep the axis divisions and logarithms valid. The 18 pixels left out are a 2
    // pixel margin above and below the picture plus the 14 pixel legend.
    const float low = m.knobs[M::pLow], high = m.knobs[M::pHigh];
    const float fMin = std::max (1.0f, std::min (low, high));
    return { fMin, std::max (std::max (low, high), fMin + 1.0f), m.knobs[M::pScale] < 0.5f, std::max (0, height - 18) };
}
} // namespace

// The axis the current image was built with, which can lag behind the knobs until the next
// takeFrames().
SpectrogramAxis SpectrogramView::basisAxis() const noexcept { return { basisMin, basisMax, basisLog, basisR }; }

float SpectrogramView::rowToHz (float r) const noexcept { return basisAxis().rowToHz (r); }

float SpectrogramView::hzToRow (float f) const noexcept { return basisAxis().hzToRow (f); }

float SpectrogramView::brightness (float level) const noexcept
{
    // Maps -gain - range to 0 and -gain to 1, then applies a smoothstep curve. With gain 0 and
    // range 80, -40 dB gives 0.5 and -60 dB gives about 0.16. takeFrames() keeps range at 1 or
    // more, so the division holds.
    const float x = juce::jlimit (0.0f, 1.0f, (level + gain + range) / range);
    return (3.0f - 2.0f * x) * x * x;
}

float SpectrogramView::rowLevel (const float* s, int n, double h, int row) const noexcept
{
    // A row covers half a row either side of its centre; f1 is the lower edge in frequency because
    // rows count downwards from fMax.
    const double f1 = rowToHz ((float) row + 0.5f), f2 = rowToHz ((float) row - 0.5f), fc = rowToHz ((float) row);
    const int lo = (int) std::floor (std::min (f1, f2) / h), hi = (int) std::ceil (std::max (f1, f2) / h);
    const double e = fc / h;
    // The row spans too few bins to search, so it is read at its centre, interpolated or from the
    // nearest bin. At e = 100.4 these give a 60/40 mix of bins 100 and 101, or bin 100 alone. Bin
    // 0 is left out here and in the search below.
    if (hi - lo < 3)
    {
        if (smooth)
        {
            const int k = juce::jlimit (1, std::max (1, n - 2), (int) std::floor (e));
            return k + 1 < n ? s[k] + (s[k + 1] - s[k]) * (float) (e - k) : s[k];
        }
        return s[juce::jlimit (1, n - 1, (int) std::lround (e))];
    }
    // A row spanning many bins takes the loudest, so a narrow peak is not lost between rows. With
    // 10 Hz bins, a row from 1000 to 1100 Hz searches bins 100 to 110. A row wholly past the
    // spectrum returns -200.
    float level = -200.0f;
    bool any = false;
    for (int j = std::max (1, lo); j <= std::min (hi, n - 1); ++j)
    {
        level = any ? std::max (level, s[j]) : s[j];
        any = true;
    }
    return any ? level : -200.0f;
}

std::vector<float> SpectrogramView::gridLines() const { return basisAxis().gridLines(); }

void SpectrogramView::timerCallback()
{
    // A hideTime of 0 means the mouse is still held, so the crosshair stays. The repaint is needed
    // here because no new frame may come to cause one.
    if (crosshairShown && hideTime != 0 && juce::Time::getMillisecondCounter() > hideTime)
    {
        crosshairShown = false;
        repaint();
    }
    if (takeFrames() > 0)
        repaint();
}

int SpectrogramView::takeFrames()
{
    auto* m = dynamic_cast<M*> (module.get());
    // Also covers an empty module handle, since dynamic_cast of null gives null.
    if (m == nullptr)
        return 0;
    const int W = std::max (0, getWidth() - 4), R = std::max (0, getHeight() - 18);
    if (W < 4 || R < 4)
        return 0;

    const auto axis = axisOf (*m, getHeight());
    const float fMin = axis.fMin, fMax = axis.fMax;
    const bool logAxis = axis.log;
    const int generation = m->generation.load();
    // Finished pixels cannot be remapped to another axis or size, so any such change starts an
    // empty picture. The basis values must be updated together with the image: renderFrame() uses
    // them as its row count and ring width.
    if (! image.isValid() || fMin != basisMin || fMax != basisMax || logAxis != basisLog || W != basisW || R != basisR
        || generation != basisGeneration)
    {
        basisMin = fMin;
        basisMax = fMax;
        basisLog = logAxis;
        basisW = W;
        basisR = R;
        basisGeneration = generation;
        image = juce::Image (juce::Image::RGB, W, R, false);
        image.clear (image.getBounds(), background);
        writeColumn = 0;
    }

    // Copied once per drain so that every frame in it is drawn with the same settings. The lower
    // bound of 1 protects the divisions by range.
    range = std::max (m->knobs[M::pRange], 1.0f);
    gain = m->knobs[M::pGain];
    speed = juce::jlimit (1, 8, (int) m->knobs[M::pSpeed]);
    reassign = m->knobs[M::pReassign] > 0.5f;
    smooth = m->knobs[M::pDraw] > 0.5f;
    delta = m->knobs[M::pDelta] > 0.5f;
    // Envelopes restart only when the row count changes. The value -200 marks a row without
    // history, which renderFrame() then sets directly instead of smoothing.
    for (auto& e : envelopes)
        if ((int) e.size() != R)
            e.assign ((size_t) R, -200.0f);

    int drawn = 0;
    // Held while drawing, because renderFrame() reads the frames in place in the queue rather than
    // from copies.
    const juce::ScopedLock sl (m->resultLock);
    // Every waiting frame is drawn, oldest first; a new generation only starts
    // a fresh picture (above). A frame queued before the change carries its
    // own bin width and spectrum lengths, so it draws as what it measured.
    while (m->frameCount > 0)
    {
        renderFrame (m->frames[(size_t) m->frameHead]);
        ++drawn;
        m->frameHead = (m->frameHead + 1) % M::queueSize;
        --m->frameCount;
    }
    return drawn;
}

void SpectrogramView::deposit (int column, int row, float weight, const float* colour) noexcept
{
    // Callers spread points past the edges and rely on out-of-range cells being dropped here. The
    // negated test also rejects NaN weights.
    if (column < 0 || column >= speed || row < 0 || row >= basisR || ! (weight > 0.0f))
        return;
    float* px = &columns[(size_t) ((column * basisR + row) * 3)];
    // Takes the maximum, not the sum, so overlapping points do not pile up. Across layers, full
    // cyan over full pink gives white. The factor 1.6 makes a full channel saturate from a weight
    // of 0.625.
    for (int c = 0; c < 3; ++c)
        px[c] = std::max (px[c], weight * colour[c] * 1.6f);
}

void SpectrogramView::renderFrame (const SpectrogramFrame& frame)
{
    const int R = basisR;
    columns.assign ((size_t) (speed * R * 3), 0.0f);
    // Loudest level in dB per layer and row, collected while drawing and used for the envelopes at
    // the end.
    rowLevels.assign ((size_t) (3 * R), -200.0f);

    for (int layer = 0; layer < 3; ++layer)
    {
        // The third layer's row levels are filled by the delta pass below instead.
        if (layer == 2 && delta)
            continue;
        const float* colour = layerColours[layer];
        float* levels = &rowLevels[(size_t) (layer * R)];
        if (reassign)
        {
            const auto& points = frame.points[(size_t) layer];
            for (int p = 0; p < frame.pointCount[(size_t) layer]; ++p)
            {
                const auto& point = points[(size_t) p];
                const float I = brightness (point.levelDb);
                if (I <= 0.0f)
                    continue;
                const float E = hzToRow (point.frequencyHz);
                // The smooth spread reaches from two rows above to three below i0, so points just
                // outside the picture can still touch its edge rows.
                if (E < -3.0f || E > (float) R + 2.0f)
                    continue;
                auto& rl = levels[juce::jlimit (0, R - 1, (int) std::lround (E))];
                rl = std::max (rl, point.levelDb);
                const int i0 = (int) std::floor (E);
                const float F = E - (float) i0;
                // Places the point among the frame's columns, with offset 0 at their centre: at
                // speed 4, offset 0 gives 1.5 and offset 0.25 gives 2.5.
                const float V = (float) speed * point.timeOffset + (float) (speed - 1) / 2.0f;
                for (int j = 0; j < speed; ++j)
                {
                    float b = 1.0f;
                    if (speed > 1 && ! smooth)
                    {
                        // Fades columns with distance from the point's time. At speed 4 and V =
                        // 1.5, column 1 gets 0.98 and column 0 gets 0.86. Smooth drawing skips
                        // this and weights all columns alike.
                        const float d = std::abs ((float) j - V) / (float) speed;
                        b = std::max (0.0f, 1.0f - d * d);
                    }
                    if (b <= 0.0f)
                        continue;
                    // Smooth drawing spreads a bell over six rows around the exact position.
                    if (smooth)
                        for (int k = -2; k <= 3; ++k)
                            deposit (j, i0 + k, std::exp (-0.6f * ((float) k - F) * ((float) k - F)) * b * I, colour);
                    else
                    {
                        // Splits the point between its two nearest rows: E = 10.25 gives 0.75 to
                        // row 10 and 0.25 to row 11.
                        deposit (j, i0, (1.0f - F) * b * I, colour);
                        deposit (j, i0 + 1, F * b * I, colour);
                    }
                }
            }
        }
        else
        {
            const int n = frame.binCount[(size_t) layer];
            // rowLevel() needs at least three bins for its index limits.
            if (n < 3)
                continue;
            const float* s = frame.spectrumDb[(size_t) layer].data();
            for (int i = 0; i < R; ++i)
            {
                const float a = rowLevel (s, n, frame.binHz, i);
                levels[i] = a;
                const float w = brightness (a);
                for (int j = 0; j < speed; ++j)
                    deposit (j, i, w, colour);
            }
        }
    }

    // Uses the plain spectra even when the layers themselves are drawn from reassigned points.
    if (delta && frame.binCount[0] > 2 && frame.binCount[1] > 2)
    {
        const float* s0 = frame.spectrumDb[0].data();
        const float* s1 = frame.spectrumDb[1].data();
        for (int i = 0; i < R; ++i)
        {
            const float c = rowLevel (s0, frame.binCount[0], frame.binHz, i);
            const float d = rowLevel (s1, frame.binCount[1], frame.binHz, i);
            const float top = std::max (c, d);
            const float f = juce::jlimit (0.0f, 1.0f, (top + gain + range) / range);
            // A difference of 24 dB or more counts as full.
            const float e = juce::jlimit (0.0f, 1.0f, std::abs (c - d) / 24.0f);
            // Lowers the louder level by how alike the two are, so the envelope shows difference.
            // With -30 and -42 dB and range 80, e is 0.5 and the row becomes -70; equal levels
            // land a full range below the louder one.
            rowLevels[(size_t) (2 * R + i)] = top - (1.0f - e) * range;
            const float O = (3.0f - 2.0f * f) * f * f * e;
            if (O > 0.0f)
                for (int j = 0; j < speed; ++j)
                {
                    // Red and green only, which makes the yellow of the third layer; blue keeps
                    // what the other layers left.
                    float* px = &columns[(size_t) ((j * R + i) * 3)];
                    px[0] = std::max (px[0], O * 1.6f);
                    px[1] = std::max (px[1], O * 1.6f);
                }
        }
    }

    // Stops 6 dB below the visible range, so a silent row does not sink towards -200 and then take
    // long to climb back.
    const float floor = -gain - range - 6.0f;
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < R; ++i)
        {
            const float t = std::max (rowLevels[(size_t) (layer * R + i)], floor);
            auto& env = envelopes[(size_t) layer][(size_t) i];
            // The first value is taken as it is; later ones move 4 % of the way per frame, about
            // half the distance in 17 frames.
            env = env <= -199.0f ? t : env + (t - env) * 0.04f;
        }

    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int j = 0; j < speed; ++j)
    {
        const int x = writeColumn;
        // After the wrap, writeColumn points at the oldest column, which paint() relies on. With
        // width 100 and speed 4, starting at 98 fills 98, 99, 0 and 1.
        writeColumn = (x + 1) % basisW;
        for (int i = 0; i < R; ++i)
        {
            const float* px = &columns[(size_t) ((j * R + i) * 3)];
            // The offsets are the background colour's channels (11, 13 and 16 of 255), so silent
            // cells match the cleared image.
            bitmap.setPixelColour (x, i, juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, px[0] + 0.043f),
                                                                      juce::jlimit (0.0f, 1.0f, px[1] + 0.051f),
                                                                      juce::jlimit (0.0f, 1.0f, px[2] + 0.063f), 1.0f));
        }
    }
}

void SpectrogramView::paint (juce::Graphics& g)
{
    g.fillAll (background);
    auto* m = dynamic_cast<M*> (module.get());
    if (m == nullptr)
        return;
    const int width = getWidth(), height = getHeight();
    const int W = std::max (0, width - 4), R = std::max (0, height - 18);
    const bool haveImage = image.isValid() && W == basisW && R == basisR;
    // The grid, the envelopes and the read-out follow the knobs and the size
    // now, also before a picture has been built for them.
    const auto axis = axisOf (*m, height);

    if (haveImage)
    {
        // Unrolls the ring in two pieces: columns from p to the end are older and go left, those
        // before p follow on the right.
        const int p = writeColumn;
        g.drawImage (image, 2, 2, W - p, R, p, 0, W - p, R);
        if (p > 0)
            g.drawImage (image, 2 + W - p, 2, p, R, 0, 0, p, R);
    }

    const bool live[3] = { m->inputConnected[0], m->inputConnected[1], m->inputConnected[2] };
    const float knobGain = m->knobs[M::pGain], knobRange = std::max (m->knobs[M::pRange], 1.0f);
    const bool deltaOn = m->knobs[M::pDelta] > 0.5f;

    if (m->knobs[M::pEnvelope] > 0.5f)
        for (int layer = 0; layer < 3; ++layer)
        {
            const auto& env = envelopes[(size_t) layer];
            // The size test guards the indexing below, as the envelopes get their R entries only
            // in takeFrames(). In delta mode the third one is shown without its own input.
            if ((int) env.size() != R || ! (live[layer] || (layer == 2 && deltaOn)))
                continue;
            juce::Path path;
            bool open = false;
            for (int i = 0; i < R; ++i)
            {
                const float level = juce::jlimit (0.0f, 1.0f, (env[(size_t) i] + knobGain + knobRange) / knobRange);
                // Breaks the line at near-silent rows, so separate peaks are not joined across the
                // gap.
                if (level <= 0.01f)
                {
                    open = false;
                    continue;
                }
                // Grows leftwards from the picture's right edge by up to 22 % of its width.
                const float x = (float) (width - 4) - level * 0.22f * (float) W, y = (float) i + 2.0f;
                if (open)
                    path.lineTo (x, y);
                else
                    path.startNewSubPath (x, y);
                open = true;
            }
            g.setColour (colourOf (layerColours[layer], 128.0f / 255.0f));
            g.strokePath (path, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

    g.setFont (juce::Font (9.5f));
    if (m->knobs[M::pLabels] > 0.5f)
        for (float f : axis.gridLines())
        {
            const float u = axis.fraction (f);
            const float y = (1.0f - u) * (float) (R - 1) + 2.0f;
            // Drops lines outside the axis and those too close to the top for the label, which
            // sits above its line.
            if (y < 6.0f || y > (float) (R - 2))
                continue;
            if (width > 4)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
                g.fillRect (2, (int) y, width - 4, 1);
            }
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 140));
            g.drawText (formatFrequency (f), 5, (int) y - 11, 70, 11, juce::Justification::bottomLeft, false);
        }

    // Legend.
    const int S = std::min (height, 14), y0 = height - S;
    // The space left shrinks as items are placed; the range text gets the remainder.
    int x = 4, available = std::max (0, width - 8);
    const juce::String names[3] = { "Cyan", "Pink", deltaOn ? "Cyan / Pink" : "Yellow" };
    for (int item = 0; item < 3; ++item)
    {
        const int D = item == 2 && deltaOn ? 76 : std::min (available, 48);
        // The difference needs both the first and second inputs, so its legend entry is dimmed
        // unless both are connected.
        const bool on = item == 2 && deltaOn ? live[0] && live[1] : live[item];
        g.setColour (colourOf (layerColours[item], on ? 1.0f : 64.0f / 255.0f));
        const int dot = std::min (D, 10);
        g.fillEllipse ((float) ((dot - 7) / 2 + x), (float) ((S - 7) / 2 + y0), 7.0f, 7.0f);
        g.drawText (names[item], x + dot, y0, D - dot, S, juce::Justification::centredLeft, false);
        x += D;
        available -= D;
    }
    const float low = m->knobs[M::pLow], high = m->knobs[M::pHigh];
    juce::String rangeText = formatFrequency (std::min (low, high)) + " - " + formatFrequency (std::max (low, high));
    if (m->knobs[M::pFreeze] > 0.5f)
        rangeText << "   FROZEN";
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 115));
    g.drawText (rangeText, x, y0, std::max (0, available), S, juce::Justification::centredRight, false);

    if (crosshairShown)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 153));
        g.fillRect (2, (int) crosshairY, W, 1);
        // Takes off the picture's 2 pixel top margin to get a row. The knobs' axis is used, so the
        // read-out agrees with the grid.
        const float f = axis.rowToHz (crosshairY - 2.0f);
        const auto text = formatFrequency (f) + "  " + noteNameOf (f);
        const int boxW = std::min (W, 150), boxH = std::min (R, 18);
        // Centres the 150 pixel box on the pointer and puts it above the line, pushed back inside
        // the picture near the edges.
        const int bx = juce::jlimit (2, std::max (0, width - 154) + 2, (int) crosshairX - 75);
        const int by = juce::jlimit (2, R > 18 ? R - 16 : 2, (int) crosshairY - 25);
        g.setColour (juce::Colour (0xcc000000));
        g.fillRoundedRectangle ((float) bx, (float) by, (float) boxW, (float) boxH, 3.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (text, bx, by, boxW, boxH, juce::Justification::centred, false);
    }
}

// Dropping the image makes the next takeFrames() build one for the new size; until then paint()
// draws only the overlays.
void SpectrogramView::resized() { image = {}; }

void SpectrogramView::showCrosshair (juce::Point<float> at)
{
    const int R = std::max (0, getHeight() - 18);
    crosshairShown = true;
    crosshairX = at.x;
    // Keeps the line on the picture, so the read-out stays within rows 0 to R - 1 even when a drag
    // leaves the view.
    crosshairY = juce::jlimit (2.0f, (float) R + 1.0f, at.y);
    hideTime = 0;
    repaint();
}

void SpectrogramView::mouseDown (const juce::MouseEvent& e) { showCrosshair (e.position); }
void SpectrogramView::mouseDrag (const juce::MouseEvent& e) { showCrosshair (e.position); }
// Sets a deadline 1.5 seconds ahead that timerCallback() acts on; a new press clears it.
void SpectrogramView::mouseUp (const juce::MouseEvent&) { hideTime = juce::Time::getMillisecondCounter() + 1500; }
} // namespace brimvale::spectral
