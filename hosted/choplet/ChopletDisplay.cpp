/*
 * Draws the loop as a filled outline with region shading and slice lines, turns presses and drags
 * into edits on the processor, and paints round knobs. paint() has rebuildColumns() find a peak
 * and a trough per pixel column and makes a path of them; both are kept between repaints. Mouse
 * events pass through pressAt(), dragTo() and release(): the press picks what is held, the drag
 * moves it, the release lets go. Drawing and hit testing use the same mapping, the loop spread
 * over drawingWidth() pixels that begin 4 pixels from the left edge.
 */
#include "hosted/choplet/ChopletDisplay.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"

namespace brvl_choplet
{
// Index 15 gives note 36 + 15 = 51, which is D#3.
juce::String sliceNoteName (int index) { return getMidiNoteName (index + ChopletAudioProcessor::firstSliceNote); }

//==============================================================================
void WaveformDisplay::rebuildColumns (int width)
{
    const auto held = processor.getSample();
    // The cache is keyed on the buffer's address and the width, so a buffer whose contents changed
    // in place would not be noticed; a new loop has to come as a new buffer.
    if (held.get() == columnsOf && width == columnsWidth)
        return;
    // Holding the shared pointer keeps the old buffer alive, so a new one can't turn up at the
    // same address and pass for the loop already drawn.
    columnsHeld = held;
    columnsOf = held.get();
    columnsWidth = width;
    // Forces paint() to build the path again even when the height is the same, as the path was
    // made from the old columns.
    outlineHeight = -1;
    // Sized and zeroed before the early return, so paint() can index them for each column up to
    // the width.
    peaks.assign ((size_t) juce::jmax (0, width), 0.0f);
    troughs.assign ((size_t) juce::jmax (0, width), 0.0f);
    if (held == nullptr || width <= 0)
        return;
    const auto& audio = *held;
    const juce::int64 n = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    for (int p = 0; p < width; ++p)
    {
        // Multiplying before dividing leaves no gap or overlap between columns: 1000 samples over
        // 300 columns give 0-3, 3-6, 6-10 and so on. The product needs 64 bits, since 700 columns
        // times 10 million samples is past the range of int. With fewer samples than columns, some
        // ranges are empty and their column stays at 0.
        const juce::int64 s0 = (juce::int64) p * n / width;
        const juce::int64 s1 = juce::jmin (n, (juce::int64) (p + 1) * n / width);
        // Both start at 0, so a column that lies wholly above or below zero is still drawn from
        // the middle line.
        float peak = 0.0f, trough = 0.0f;
        for (juce::int64 s = s0; s < s1; ++s)
        {
            // The channels are averaged into one curve, so equal and opposite left and right
            // samples show as silence.
            float mean = 0.0f;
            for (int c = 0; c < channels; ++c)
                mean += audio.getReadPointer (c)[s];
            mean /= (float) channels;
            peak = juce::jmax (peak, mean);
            trough = juce::jmin (trough, mean);
        }
        peaks[(size_t) p] = peak;
        troughs[(size_t) p] = trough;
    }
}

int WaveformDisplay::sampleAt (int x) const
{
    const int n = processor.getNumFrames(), w = drawingWidth();
    if (n <= 0 || w <= 0)
        return 0;
    // The inverse of markerX(): with n = 1000 and w = 100, x = 54 gives 500. x = 104 gives 1000,
    // which the last clamp brings down to 999.
    const float v = (float) n * ((float) (x - 4) / (float) w);
    // The inner clamp comes before the cast, because converting a float outside the range of int
    // is undefined; the outer one keeps the result a valid sample index.
    return juce::jlimit (0, n - 1, std::isfinite (v) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, v) : 0);
}

int WaveformDisplay::markerX (int sliceIndex) const
{
    const int n = processor.getNumFrames();
    const auto& slices = processor.getSlices();
    // A bad index or an empty loop gives the left edge of the drawing instead of reading past the
    // list.
    if (n <= 0 || sliceIndex < 0 || sliceIndex >= (int) slices.size())
        return 4;
    // Has to stay the same formula as the one for the lines in paint(), or presses would miss the
    // lines on screen. Start 250 of 1000 over 400 pixels is 100 + 4 = 104.
    return (int) ((float) drawingWidth() * ((float) slices[(size_t) sliceIndex].startSample / (float) n)) + 4;
}

namespace
{
// A vertical line of `thickness` centred on x: the pixels drawLine gives,
// as one rectangle fill instead of a stroked path.
void verticalLine (juce::Graphics& g, float x, float top, float bottom, float thickness)
{
    g.fillRect (juce::Rectangle<float> (x - thickness * 0.5f, top, thickness, bottom - top));
}
} // namespace

void WaveformDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int W = juce::jmax (0, w - 8), H = juce::jmax (0, h - 8);
    // The bottom of the vertical lines. In a component 8 pixels high or less it equals their top,
    // so they have no length.
    const int B = h > 8 ? h - 4 : 4;
    g.fillAll (juce::Colour (0xff1a6633));
    g.setColour (juce::Colour (0xff2a2a2a));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);

    const int n = processor.getNumFrames();
    // Returning here also keeps the divisions by n further down from meeting zero.
    if (n <= 0)
    {
        // A lighter grey than 0xff808080, which reads under 3:1 on the green.
        g.setColour (juce::Colour (0xffb0b0b0));
        g.setFont (14.0f);
        g.drawText ("Drag and drop an audio file here or click 'Load Sample'", getLocalBounds(),
                    juce::Justification::centred, true);
        return;
    }

    // Must run before the height test, since new columns reset outlineHeight to -1.
    rebuildColumns (W);
    if (outlineHeight != h)
    {
        // The outline follows the columns and the height; its stroke is the
        // dearest part of a paint, so both are kept until either changes.
        outlineHeight = h;
        // With h = 208, H is 200 and mid is 104; a peak of 1.0 is drawn at 104 - 90 = 14, so full
        // scale leaves a margin above and below.
        const int mid = H / 2 + 4;
        outline.clear();
        for (int p = 0; p < W; ++p)
        {
            const float y = (float) mid - (float) H * peaks[(size_t) p] * 0.45f;
            if (p == 0)
                outline.startNewSubPath (4.0f, y);
            else
                outline.lineTo ((float) (p + 4), y);
        }
        // Runs back from right to left along the troughs, so that top and bottom edges close into
        // one fillable shape.
        for (int p = W - 1; p >= 0; --p)
            outline.lineTo ((float) (p + 4), (float) mid - (float) H * troughs[(size_t) p] * 0.45f);
        if (! outline.isEmpty())
            outline.closeSubPath();
        outlineStroke.clear();
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outlineStroke, outline);
    }
    g.setColour (juce::Colour (0xff00ffff).withAlpha ((juce::uint8) 153));
    g.fillPath (outline);
    g.setColour (juce::Colour (0xff00ffff).withAlpha ((juce::uint8) 230));
    g.fillPath (outlineStroke);

    // Turns a region fraction into a sample position, clamped before the cast for the same reason
    // as in sampleAt().
    const auto regionAt = [n] (float fraction) {
        const float v = (float) n * fraction;
        return std::isfinite (v) ? (juce::int64) juce::jlimit (-2.0e9f, 2.0e9f, v) : (juce::int64) 0;
    };
    const auto rs = regionAt (processor.rawValue ("regionStart")), re = regionAt (processor.rawValue ("regionEnd"));
    const int sx = (int) ((juce::int64) W * rs / n), ex = (int) ((juce::int64) W * re / n);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    if (sx > 0)
        g.fillRect (4, 4, sx, H);
    // With the region end at 1.0, ex + 4 is w - 4, the right edge of the drawing, and nothing is
    // shaded.
    if (ex + 4 < (w > 8 ? w - 4 : 4))
        g.fillRect (ex + 4, 4, W - ex, H);
    g.setColour (juce::Colour (0xffffff00).withAlpha ((juce::uint8) 204));
    verticalLine (g, (float) sx + 4.0f, 4.0f, (float) B, 2.0f);
    verticalLine (g, (float) ex + 4.0f, 4.0f, (float) B, 2.0f);

    const auto& slices = processor.getSlices();
    const auto cyan = juce::Colour (0xff00ffff);
    for (int i = 0; i < (int) slices.size(); ++i)
    {
        // A disabled slice gets neither line nor label. The others keep the number of their place
        // in the list, so with the second disabled the labels read 1, 3.
        if (! slices[(size_t) i].enabled)
            continue;
        const int x = (int) ((float) W * ((float) slices[(size_t) i].startSample / (float) n));
        const float lx = (float) x + 4.0f;
        const bool playing = processor.isSlicePlaying (i);
        if (playing)
        {
            g.setColour (cyan.brighter (0.4f));
            verticalLine (g, lx, 4.0f, (float) B, 3.0f);
            g.setColour (cyan.withAlpha ((juce::uint8) 76));
            // A glow of eight faint lines from x to x + 8, leaving out x + 4, where the bright
            // line stands.
            for (const int dx : { 3, 5, 2, 6, 1, 7, 0, 8 })
                verticalLine (g, (float) (x + dx), 4.0f, (float) B, 1.0f);
            g.setColour (cyan.brighter (0.4f));
        }
        else
        {
            g.setColour (i == 0 ? juce::Colour (0xff00ff00) : juce::Colour (0xffffa500));
            verticalLine (g, lx, 4.0f, (float) B, 2.0f);
        }
        // The number and the note start just right of the line: centred on
        // it, in its own colour, the line ran through their letters. That
        // colour is taken as far lighter as their small letters need on the
        // display.
        const int left = x + 4 + 3;
        g.setFont (10.0f);
        if (! playing)
            g.setColour (brimvale::readableTextOn (i == 0 ? juce::Colour (0xff00ff00) : juce::Colour (0xffffa500),
                                                   juce::Colour (0xff1a6633)));
        if (playing)
        {
            g.setColour (cyan.withAlpha ((juce::uint8) 128));
            g.fillRect (left - 2, 7, 24, 17);
            g.setColour (juce::Colours::white);
        }
        g.drawText (juce::String (i + 1), left, 9, 20, 15, juce::Justification::centredLeft, true);
        // Slices past this note have no key of their own, so they show their number but no note
        // name.
        if (i + ChopletAudioProcessor::firstSliceNote <= ChopletAudioProcessor::sharedVoice)
        {
            g.setFont (9.0f);
            g.drawText (sliceNoteName (i), left, h > 8 ? h - 24 : -16, 30, 15, juce::Justification::centredLeft, true);
        }
    }
}

//==============================================================================
void WaveformDisplay::pressAt (int x, bool rightButton, int clickCount)
{
    const int n = processor.getNumFrames(), W = drawingWidth();
    if (n <= 0 || W <= 0)
        return;
    const int pos = sampleAt (x);
    const int hs = (int) ((juce::int64) W * processor.getRegionStartSample() / n) + 4;
    const int he = (int) ((juce::int64) W * processor.getRegionEndSample() / n) + 4;
    // The region bars are tested before the markers and with either button. With the region
    // starting at 0, a slice at sample 0 shares its x of 4, and a press there takes the bar.
    if (std::abs (x - hs) < 10)
    {
        draggingRegionStart = true;
        return;
    }
    if (std::abs (x - he) < 10)
    {
        draggingRegionEnd = true;
        return;
    }
    const auto& slices = processor.getSlices();
    for (int i = 0; i < (int) slices.size(); ++i)
        if (std::abs (x - markerX (i)) < 10)
        {
            if (rightButton)
            {
                // The return below leaves the loop at once, as the list it walks has just changed.
                processor.removeSlice (i);
                repaint();
            }
            else
                draggedSlice = i;
            return;
        }

    const bool playMode = processor.rawValue ("interactionMode") >= 0.5f;
    if (! playMode)
    {
        if (clickCount >= 2)
        {
            processor.addSlice (pos);
            repaint();
        }
        return;
    }
    // The first press of a double click comes with a count of 1 and has already gone on to the
    // code below; the second one switches the stream.
    if (clickCount >= 2)
    {
        if (processor.isRandomStreamActive())
            processor.stopRandomStream();
        else
            processor.startRandomStream();
        return;
    }
    if (processor.isRandomStreamActive())
        return;
    int j = -1;
    // Searching from the back finds the slice under the pointer as long as the list is in order of
    // start: with starts 0, 1000 and 2000, position 1500 gives index 1. Before the first start j
    // stays -1 and nothing plays.
    for (int i = (int) slices.size() - 1; i >= 0; --i)
        if (slices[(size_t) i].startSample <= pos)
        {
            j = i;
            break;
        }
    if (j < 0)
        return;
    // In loop mode a second click on a sounding slice stops it; otherwise a click plays it from
    // the code below at 1.0.
    if (processor.rawValue ("loopMode") > 0.5f && processor.isSlicePlaying (j))
        processor.stopSlice (j);
    else
        processor.playSlice (j, 1.0f);
}

void WaveformDisplay::dragTo (int x)
{
    const int n = processor.getNumFrames(), W = drawingWidth();
    if (n <= 0 || W <= 0)
        return;
    const float frac = (float) (x - 4) / (float) W;
    const int pos = sampleAt (x);
    if (draggingRegionStart || draggingRegionEnd)
    {
        if (auto* p = processor.parameters.getParameter (draggingRegionStart ? "regionStart" : "regionEnd"))
            p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, frac));
        repaint();
        return;
    }
    if (draggedSlice >= 0)
    {
        processor.moveSlice (draggedSlice, pos);
        repaint();
    }
}

void WaveformDisplay::release()
{
    // pressAt() sets these but doesn't clear them, so without this reset a later press on empty
    // ground and a drag would move the old marker or bar.
    draggedSlice = -1;
    draggingRegionStart = draggingRegionEnd = false;
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    pressAt (e.x, e.mods.isRightButtonDown(), e.getNumberOfClicks());
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e) { dragTo (e.x); }

void WaveformDisplay::mouseUp (const juce::MouseEvent&) { release(); }

bool WaveformDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One file with a listed ending is enough to accept the whole drag.
    for (const auto& f : files)
        for (const char* ext : { ".wav", ".mp3", ".aif", ".aiff", ".flac", ".ogg" })
            if (f.endsWith (ext))
                return true;
    return false;
}

void WaveformDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    // Of several files dropped together, the first alone is loaded.
    processor.loadFile (juce::File (files[0]));
    repaint();
}

//==============================================================================
void CustomKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p,
                                              float start, float end, juce::Slider&)
{
    // The 10 pixels left free on each side hold the halo, which reaches 3 pixels past the radius,
    // and half of the 4 pixel stroke.
    const float w = (float) juce::jmax (0, width - 20), h = (float) juce::jmax (0, height - 20);
    const float r = juce::jmin (w, h) * 0.5f;
    const float cx = (float) x + 10.0f + w * 0.5f, cy = (float) y + 10.0f + h * 0.5f;
    // With JUCE's default angles of 1.2 pi to 2.8 pi, p = 0.5 gives 2 pi, which points straight
    // up.
    const float a = start + p * (end - start);

    g.setColour (juce::Colour (0xff66bb77).withAlpha ((juce::uint8) 76));
    g.fillEllipse (cx - r - 3.0f, cy - r - 3.0f, 2.0f * r + 6.0f, 2.0f * r + 6.0f);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, start, end, true);
    g.setColour (juce::Colour (0xff1a2520));
    g.strokePath (track, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, start, a, true);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff88dd99), cx - r, cy, juce::Colour (0xff44aa66), cx + r, cy, false));
    g.strokePath (value, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float k = 0.6f * r;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9eff00), cx, cy - k, juce::Colour (0xff66bb77), cx, cy + k, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    g.fillEllipse (cx - k + 2.0f, cy - k + 2.0f, 2.0f * k - 4.0f, 2.0f * k - 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 102), cx - 0.3f * k, cy - 0.7f * k,
                                             juce::Colour (0x00ffffff), cx, cy, true));
    g.fillEllipse (cx - 0.9f * k, cy - 0.9f * k, 1.2f * k, 1.2f * k);

    juce::Path pointer;
    // Laid out pointing up from the origin, 0.15 r to 0.55 r away from it. The rotation has to
    // come before the move to the centre, or the pointer would swing around the component's
    // corner.
    pointer.addRectangle (-1.5f, -0.55f * r, 3.0f, 0.4f * r);
    pointer.applyTransform (juce::AffineTransform::rotation (a).translated (cx, cy));
    g.setColour (juce::Colour (0xff2a3f2f));
    g.fillPath (pointer);
}
} // namespace brvl_choplet
