// The mixer window's channel strips.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillViews.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{
const juce::Colour stripsBackground { 0xff254d45 }, knobSelected { 0xff40f0ee }, knobPlain { 0xffd5f4f7 },
    panBox { 0xff1d3c38 };
// Two pixels less than the pitch, which leaves a thin line of background between strips.
constexpr int stripWidth = 44;
} // namespace

// The 2 px gap belongs to the strip on its left, and a point beyond either end gives the nearest
// track, so the result is always a valid index. Scrolled by 100, x = 50 gives 150 / 46, track 3.
int PomerillEditor::Mixer::Strips::stripAt (float x) const noexcept
{
    return juce::jlimit (0, PomerillProcessor::numTracks - 1, (int) ((scrollX + x) / (float) pitch));
}

// Two decimals below 10 ms, one from there on: at 48000 Hz, 48 samples read "1.00 ms" and 960 read
// "20.0 ms". A rate of zero or less is replaced by 48000 to avoid dividing by it.
juce::String PomerillEditor::Mixer::Strips::latencyText (int samples, double rate)
{
    if (samples <= 0)
        return "smp";
    const double ms = samples * 1000.0 / (rate > 0.0 ? rate : 48000.0);
    return juce::String (ms, ms < 10.0 ? 2 : 1) + " ms";
}

// The square root gives quiet signals more of the bar: a peak of 0.25 fills half. A peak that is
// not finite shows as empty.
float PomerillEditor::Mixer::Strips::meterFill (float peak) noexcept
{
    return juce::jlimit (0.0f, 1.0f, std::isfinite (peak) ? std::sqrt (juce::jmax (0.0f, peak)) : 0.0f);
}

// Each strip is laid out from its left edge x. Number and name hang from the top, pan, polarity
// and latency are measured up from the bottom, and only the fader area between them stretches with
// the height. The mouse handlers repeat these positions as plain numbers, so a control moved here
// must be moved there too.
void PomerillEditor::Mixer::Strips::paint (juce::Graphics& g)
{
    auto& p = editor.processor;
    const float W = (float) getWidth(), H = (float) getHeight(), L = travel();
    g.fillAll (stripsBackground);
    for (int i = 0; i < PomerillProcessor::numTracks; ++i)
    {
        const float x = (float) (pitch * i) - scrollX;
        // Strips wholly out of view are skipped; at a width of 460 and no scroll, 11 of them are
        // drawn.
        if (x + stripWidth < 0.0f || x > W)
            continue;
        const bool selected = i == *editor.selectedMixerTrack;
        const auto base = selected ? palette::deep.brighter (0.22f) : palette::deep;
        g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), x, 0.0f, base.darker (0.12f), x + stripWidth, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, (float) stripWidth, H));
        g.setColour (white.withAlpha ((juce::uint8) 18));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, H));

        g.setColour (lightTextColour);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (i == 0 ? juce::String ("M") : juce::String (i), juce::Rectangle<float> (x, 0.0f, (float) stripWidth, 20.0f),
                    juce::Justification::centred, true);

        {
            juce::Graphics::ScopedSaveState save (g);
            // A quarter turn anticlockwise about the centre of the name's 88 by 16 box, so the
            // name reads upwards between 22 and 110 px, under the number and above the meter. The
            // saved state ends with this block; without it the rest of the strip would be turned
            // as well.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, x + 22.0f, 66.0f));
            const bool exists = i == 0 || p.tracks[(size_t) i].exists();
            // A track that does not exist is named at 180 (at 89 it reads under 3:1).
            g.setColour (lightTextColour.withAlpha ((juce::uint8) (exists ? 217 : 180)));
            g.setFont (juce::Font (12.0f));
            g.drawText (p.getTrackName (i), juce::Rectangle<float> (x - 22.0f, 58.0f, 88.0f, 16.0f), juce::Justification::centred, true);
        }

        // A window too low for any travel still shows the knob; the bars
        // and the rail then have no height.
        {
            const float peak = p.getTrackPeak (i);
            const float v = meterFill (peak);
            g.setColour (black.withAlpha ((juce::uint8) 102));
            g.fillRect (juce::Rectangle<float> (x + 4.0f, (float) meterTop, 5.0f, juce::jmax (0.0f, L)));
            // The bar changes colour above a fill of 0.97, which is a peak of about 0.94.
            g.setColour (v > 0.97f ? palette::rust.brighter (0.4f) : accentColour);
            // The bar grows up from the bottom of the travel: with L = 200 and v = 0.5 it starts
            // at 212 and is 100 high.
            g.fillRect (juce::Rectangle<float> (x + 4.0f, meterTop + (1.0f - v) * L, 5.0f, juce::jmax (0.0f, L - (1.0f - v) * L)));

            g.setColour (black.withAlpha ((juce::uint8) 115));
            if (L > 0.0f)
                g.fillRoundedRectangle (x + 20.0f, (float) meterTop, 4.0f, L, 2.0f);
            g.setColour (white.withAlpha ((juce::uint8) 20));
            g.fillRect (juce::Rectangle<float> (x + 24.0f, (float) meterTop, 1.0f, juce::jmax (0.0f, L)));

            const float level = p.getTrackVolume (i);
            // Full travel stands for a volume of 1.25, the same range mouseDrag uses. With L =
            // 200, a volume of 1 gives f = 0.8 and puts the knob line at 152. A level that is not
            // finite is drawn at the bottom.
            const float f = juce::jlimit (0.0f, 1.0f, std::isfinite (level) ? level / 1.25f : 0.0f);
            const float k = meterTop + L - f * L;
            g.setColour (black.withAlpha ((juce::uint8) 76));
            g.fillRoundedRectangle (x + 9.0f, k - 4.0f, 26.0f, 13.0f, 2.0f);
            paintRaised (g, { x + 9.0f, k - 7.0f, 26.0f, 13.0f }, 2.0f, selected ? knobSelected : knobPlain, 1.3f);
            g.setColour (darkTextColour.withAlpha ((juce::uint8) 153));
            g.fillRect (juce::Rectangle<float> (x + 12.0f, (float) (int) k, 20.0f, 1.0f));
        }

        paintSunken (g, { x + 4.0f, H - 66.0f, 36.0f, 12.0f }, 3.0f, panBox, 0.8f);
        // Full pan moves the knob 16 px from the centre, so 0.5 lies 8 px to the right. The
        // coloured bar runs from the centre to the knob and is left out when the pan is
        // practically central.
        const float q = p.getTrackPan (i), c = x + 22.0f, u = c + 16.0f * q;
        if (std::abs (q) > 0.005f)
        {
            g.setColour (accentColour.withAlpha ((juce::uint8) 217));
            g.fillRect (juce::Rectangle<float> (juce::jmin (u, c), H - 63.0f, std::abs (u - c), 6.0f));
        }
        g.setColour (lightTextColour.withAlpha ((juce::uint8) 89));
        g.fillRect (juce::Rectangle<float> (c - 0.5f, H - 64.0f, 1.0f, 8.0f));
        paintRaised (g, { u - 3.0f, H - 65.0f, 6.0f, 10.0f }, 1.5f, knobPlain, 1.0f);

        const juce::Rectangle<float> polarity (x + 10.0f, H - 49.0f, 24.0f, 17.0f);
        const bool inverted = p.isTrackInverted (i);
        if (inverted)
            paintRaised (g, polarity, 3.0f, palette::rust.brighter (0.1f), 1.0f);
        else
            paintSunken (g, polarity, 3.0f, panBox, 0.8f);
        g.setColour (lightTextColour.withAlpha ((juce::uint8) (inverted ? 255 : 140)));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 ("\xc3\x98"), polarity, juce::Justification::centred, false);

        const int n = p.getInsertLatency (i);
        // No latency is shown at 180: at 115 it reads under 3:1.
        g.setColour (lightTextColour.withAlpha ((juce::uint8) (n > 0 ? 230 : 180)));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (juce::String (n), juce::Rectangle<float> (x + 1.0f, H - 29.0f, 42.0f, 12.0f), juce::Justification::centred, true);
        g.setFont (juce::Font (9.0f));
        g.drawText (latencyText (n, p.sampleRate), juce::Rectangle<float> (x + 1.0f, H - 17.0f, 42.0f, 13.0f),
                    juce::Justification::centred, true);
    }

    // The strips scroll sideways: a bar along the bottom, drawn as the
    // slots panel draws its own, shows that the last strip cut by the edge
    // is not the last there is.
    if (4600.0f > W && W > 0.0f)
    {
        // 4600 is 100 tracks times the pitch of 46, the same figure maxScroll uses, so they must
        // change together. The thumb is the visible share of the width: at W = 920 it is 184 px
        // long, and a scroll of 1840, half the range, puts it midway along the rail.
        const float rail = juce::jmax (0.0f, W - 4.0f), m = juce::jmin (rail, W * W / 4600.0f);
        g.setColour (black.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (2.0f, H - 4.0f, rail, 3.0f, 1.5f);
        g.setColour (lightTextColour.withAlpha ((juce::uint8) 178));
        g.fillRoundedRectangle (2.0f + (rail - m) * juce::jlimit (0.0f, 1.0f, scrollX / (4600.0f - W)), H - 4.0f, m,
                                3.0f, 1.5f);
    }
}

// Any press selects the strip under it; where it lands then decides what a drag does: 1 volume, 3
// pan, 4 nothing, 0 scrolls the strips.
void PomerillEditor::Mixer::Strips::mouseDown (const juce::MouseEvent& e)
{
    auto& p = editor.processor;
    const float px = e.position.x, py = e.position.y, H = (float) getHeight();
    const int i = stripAt (px);
    *editor.selectedMixerTrack = i;
    dragMode = 0;
    const float f = (float) (pitch * i) - scrollX;
    const bool inStrip = px >= f + 2.0f && px < f + 42.0f;
    // The fader zone reaches 8 px beyond both ends of the travel, so the knob can be caught at its
    // extremes. It overlaps the pan zone by 4 px and wins there, being tested first.
    if (inStrip && py >= 104.0f && py < 104.0f + juce::jmax (0.0f, H - 170.0f))
    {
        // The volume at the press is kept because mouseDrag works from the whole distance since
        // then, not from step to step.
        dragMode = 1;
        dragStart = p.getTrackVolume (i);
    }
    else if (inStrip && py >= H - 70.0f && py < H - 50.0f)
    {
        dragMode = 3;
        dragStart = p.getTrackPan (i);
    }
    else if (px >= f + 8.0f && px < f + 36.0f && py >= H - 51.0f && py < H - 30.0f)
    {
        // Polarity flips on the press itself, in an area 2 px larger on each side than the drawn
        // box. Mode 4 keeps a following drag from scrolling.
        p.setTrackInverted (i, ! p.isTrackInverted (i));
        dragMode = 4;
    }
    dragTrack = i;
    editor.mixer->refresh();
}

void PomerillEditor::Mixer::Strips::mouseDrag (const juce::MouseEvent& e)
{
    // The track is the one pressed, so a drag that wanders over a neighbouring strip still changes
    // the first.
    if (dragTrack < 0)
        return;
    auto& p = editor.processor;
    const float dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const float dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Dragging up raises the volume: with a travel of 200, 40 px up adds 0.25. Pan adds both
    // directions, right and up going right, and 46 px is half a side. Scrolling subtracts 0.15 of
    // the total distance at every drag event, so it runs faster the further the pointer is from
    // the press.
    if (dragMode == 1)
    {
        // Strips too low for a travel of a pixel move nothing (no division
        // by a travel of zero or less).
        const float L = travel();
        if (L >= 1.0f)
            p.setTrackVolume (dragTrack, juce::jlimit (0.0f, 1.25f, dragStart - dy / L * 1.25f));
    }
    else if (dragMode == 3)
        p.setTrackPan (dragTrack, juce::jlimit (-1.0f, 1.0f, dragStart + (dx - dy) / 92.0f));
    else if (dragMode == 0)
        scrollX = juce::jlimit (0.0f, maxScroll(), scrollX - 0.15f * dx);
    repaint();
}

void PomerillEditor::Mixer::Strips::mouseUp (const juce::MouseEvent&)
{
    // Only the track is cleared; the next press sets the mode anew.
    dragTrack = -1;
    repaint();
}

// Resets the volume to 0.8 or the pan to the centre, using the zones of mouseDown. The polarity
// box is left alone here, since both presses of the double click have already flipped it.
void PomerillEditor::Mixer::Strips::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto& p = editor.processor;
    const float px = e.position.x, py = e.position.y, H = (float) getHeight();
    const int i = stripAt (px);
    const float f = (float) (pitch * i) - scrollX;
    if (px < f + 2.0f || px >= f + 42.0f)
        return;
    if (py >= 104.0f && py < 104.0f + juce::jmax (0.0f, H - 170.0f))
        p.setTrackVolume (i, 0.8f);
    else if (py >= H - 70.0f && py < H - 50.0f)
        p.setTrackPan (i, 0.0f);
    else
        return;
    repaint();
}

void PomerillEditor::Mixer::Strips::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w)
{
    // The stronger axis wins, so a vertical wheel scrolls sideways too; a delta of 0.5 moves 100
    // px towards the first strip. When all strips fit, maxScroll is 0 and the position stays
    // there.
    const float delta = std::abs (w.deltaX) > std::abs (w.deltaY) ? w.deltaX : w.deltaY;
    scrollX = juce::jlimit (0.0f, maxScroll(), scrollX - 200.0f * delta);
    repaint();
}
} // namespace brvl_pomerill
