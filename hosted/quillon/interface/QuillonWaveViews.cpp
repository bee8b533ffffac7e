/*
 * Draws two live screens: one oscillator slot's wave and one evolution curve that is edited with
 * the mouse. Both poll the processor rather than listen to it: a 33 ms timer asks for a repaint,
 * and paint reads the slot, the curve points and the parameters afresh. Edits go the other way,
 * straight into the processor, from a dropped file, a mouse drag or one of the curve's four
 * buttons, and the next paint shows them. The only state kept here for painting is what the mouse
 * is doing, namely the drop hover and the point being dragged.
 */
#include "hosted/quillon/interface/QuillonWaveViews.h"

#include "hosted/quillon/interface/QuillonControls.h"
#include "hosting/CurveLabelPlace.h"

#include <cmath>

namespace brvl_quillon
{
namespace
{
// Full ARGB values with opaque alpha; where a fainter tone is wanted, the drawing code replaces
// the alpha with withAlpha.
constexpr juce::uint32 pink = 0xffff6ec7, sky = 0xff6ec6ff, violet = 0xff6040a0, hotPink = 0xffff2e93,
                       lilac = 0xff8a5bff;
// Texts on the screens: the front badge's pink and sky darker, the empty
// slot's violet lighter and the axis labels' white a little stronger, each
// just enough to read at 3:1.
constexpr juce::uint32 badgePink = 0xffff25ab, badgeSky = 0xff0090ed, hintViolet = 0xff9075c8;
// The axis numbers are drawn twice in EvoCurveEditor::paint: everywhere with the first alpha, then
// with the second one clipped to the curve's line.
constexpr float axisAlpha = 0.35f, axisOnLineAlpha = 0.93f;

// Leaves its gradient set as the fill of g, so a caller has to choose its own colour before it
// draws anything else.
void fillScreen (juce::Graphics& g, float w, float h)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d0520), 0.0f, 0.0f, juce::Colour (0xff051030), w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
}

// An inset of half the stroke's width keeps the whole stroke inside the component: 200 x 100 with
// inset 0.5 gives 199 x 99 at (0.5, 0.5). The size stops at zero, so a tiny component yields an
// empty rectangle and not a negative one.
juce::Rectangle<float> outline (float w, float h, float inset)
{
    return { inset, inset, juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f) };
}

// Gives the value in the parameter's own range, not normalised to 0..1, which is why choices can
// be rounded straight to an index. An id the tree doesn't know yields the fallback instead of a
// null dereference.
float rawParameter (QuillonAudioProcessor& processor, const juce::String& id, float fallback)
{
    auto* value = processor.getTree().getRawParameterValue (id);
    return value != nullptr ? value->load() : fallback;
}

// The drag check accepts this list, while filesDropped handles wav by itself and the rest through
// the list below. An extension added only here would be accepted on hover and then ignored on the
// drop.
const char* const waveExtensions = "wav;aif;aiff;flac;ogg;mp3;m4a";
const char* const transwavifyExtensions = "aif;aiff;flac;ogg;mp3;m4a";
} // namespace

//==============================================================================
WavetableDisplay::WavetableDisplay (QuillonAudioProcessor& p, int slot, const juce::String& c)
    : slotIndex (slot), caption (c), processor (p)
{
    startTimer (33);
}

WavetableDisplay::~WavetableDisplay()
{
    stopTimer();
}

void WavetableDisplay::timerCallback()
{
    repaint();
}

// Even slots belong to oscillator 1 and odd ones to oscillator 2. With a mix of 0.7, slot 3 is in
// front and slot 2 is not; at exactly 0.5 the even slot wins, so one slot of a pair is in front at
// a time.
bool WavetableDisplay::isInFront() const
{
    const float mix = rawParameter (processor, "oscMix", 0.5f);
    return (slotIndex % 2 == 1) == (mix > 0.5f);
}

// Works from back to front and leaves early twice: a hovering file hides the wave behind the drop
// prompt, and an empty slot shows only its hint. The texts come before the wave because the wave's
// clip depends on where their letters fell.
void WavetableDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    fillScreen (g, w, h);
    const bool front = isInFront();
    g.setColour (front ? juce::Colour (pink).withAlpha (0.9f) : juce::Colour (violet).withAlpha (0.5f));
    g.drawRoundedRectangle (outline (w, h, 0.5f), 6.0f, front ? 1.5f : 1.0f);

    // The badge is as wide and as high as its name needs where the window's
    // scale makes the font outgrow the 58 x 15 pixels, so that the name is
    // never cut.
    const auto badgeFont = makeQuillonFont (12.0f, true);
    // Two slots make one sound: slot 5 reads "S3 OSC2", from 5 / 2 + 1 and 5 % 2 + 1.
    const auto badgeText = "S" + juce::String (slotIndex / 2 + 1) + " OSC" + juce::String (slotIndex % 2 + 1);
    const juce::Rectangle<float> badge (6.0f, 5.0f,
                                        juce::jmax (58.0f, std::ceil (badgeFont.getStringWidthFloat (badgeText)) + 6.0f),
                                        juce::jmax (15.0f, std::ceil (badgeFont.getHeight()) + 1.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (front ? badgePink : violet), 6.0f, 5.0f,
                                             juce::Colour (front ? badgeSky : 0xff2a1060u), badge.getRight(),
                                             badge.getBottom(), false));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.setFont (badgeFont);
    g.drawText (badgeText, badge, juce::Justification::centred, true);

    if (dragHover)
    {
        g.setColour (juce::Colour (0x44ffffffu));
        g.fillRoundedRectangle (outline (w, h, 2.0f), 6.0f);
        g.setColour (juce::Colour (hotPink));
        g.drawRoundedRectangle (outline (w, h, 1.5f), 6.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.setFont (makeQuillonFont (13.0f, true));
        g.drawText ("Drop .wav here", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        return;
    }

    // One snapshot of the slot for the whole paint: no lock per column, and
    // the name, counts and wave all come from the same content.
    const int slot = juce::jlimit (0, numWaveSlots - 1, slotIndex);
    // A null content and one without frames both count as empty. Past this check there is at least
    // one frame, so the frame position below can't start from -1.
    const auto content = processor.getSlotContent (slot);
    if (content == nullptr || content->numFrames() == 0)
    {
        g.setColour (juce::Colour (hintViolet).withAlpha (0.7f));
        g.setFont (makeQuillonFont (12.0f, true));
        g.drawText ("Drop .wav  or  LOAD", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        return;
    }

    // Where the name's and the counts' letters lie: the wave, drawn after
    // them, leaves them clear rather than run through them.
    juce::RectangleList<int> letters;
    // Lays the text out again as drawText does, shortened to the box and justified in it, and
    // records a box around each glyph, grown by 2 pixels and rounded outwards. It must get the
    // same text, font, box and justification as the drawText call beside it, or the gaps in the
    // wave would miss the letters.
    const auto inkOf = [&letters] (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                                   juce::Justification j) {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), true);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), j);
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            letters.add (glyphs.getBoundingBox (i, 1, true).expanded (2.0f).getSmallestIntegerContainer());
    };
    const auto nameFont = makeQuillonFont (12.0f, true), countFont = makeQuillonFont (11.0f, false);
    // The badge starts at 6 and is at least 58 wide, so at that width it ends at 64 and leaves 8
    // pixels before the name. Another 8 stay free on the right: a width of 300 gives a box of 220,
    // and a width under 80 gives an empty one.
    const juce::Rectangle<float> nameBox (
        72.0f, 5.0f, (float) juce::roundToInt (juce::jmax (juce::jmax (w - 72.0f, 0.0f) - 8.0f, 0.0f)), 15.0f);
    const juce::Rectangle<float> countBox (4.0f, 5.0f, juce::jmax (w - 8.0f, 0.0f), 14.0f);
    g.setColour (juce::Colour (0xaaff6ec7u));
    g.setFont (nameFont);
    g.drawText (processor.getSlotName (slot), nameBox, juce::Justification::centredLeft, true);
    inkOf (processor.getSlotName (slot), nameFont, nameBox, juce::Justification::centredLeft);
    const int frames = content->numFrames();
    const auto counts = juce::String (frames) + " fr  " + juce::String (content->cycle) + " smp";
    g.setColour (juce::Colour (0xaa6ec6ffu));
    g.setFont (countFont);
    g.drawText (counts, countBox, juce::Justification::topRight, true);
    inkOf (counts, countFont, countBox, juce::Justification::topRight);

    // One sample is taken for each pixel column; a component narrower than a pixel has nothing to
    // plot.
    const int columns = (int) w;
    if (columns <= 0)
        return;
    // Scales the displayed position to a fractional frame index: with 64 frames, 0.5 becomes 31.5.
    // A single frame gives 0.
    const float framePosition = (float) (frames - 1) * processor.getDisplayedFramePosition (slot);
    juce::Path wave;
    for (int i = 0; i < columns; ++i)
    {
        // Runs from 0 in the first column to exactly 1 in the last, so 201 columns put 0.5 at
        // column 100. A lone column takes phase 0, which avoids a division by zero.
        const double phase = columns > 1 ? (double) i / (double) (columns - 1) : 0.0;
        const float v = sampleSlot (*content, framePosition, phase, false, 0.0f, -1);
        // Pixels grow downwards, hence the minus. At a height of 100, samples of 1 and -1 land at
        // y 12 and 88. Louder ones are held at 2, which is already off the screen, and NaN or
        // infinity is drawn on the centre line because clamping alone would let a NaN into the
        // path.
        const float y = h * 0.5f - h * 0.38f * (std::isfinite (v) ? juce::jlimit (-2.0f, 2.0f, v) : 0.0f);
        if (i == 0)
            wave.startNewSubPath (0.0f, y);
        else
            wave.lineTo ((float) i, y);
    }
    if (front)
        g.setGradientFill (juce::ColourGradient (juce::Colour (pink), 0.0f, 0.0f, juce::Colour (sky), w, h, false));
    else
        g.setColour (juce::Colour (violet).withAlpha (0.6f));
    // The exclusions last only until this state is restored, at the end of the method.
    juce::Graphics::ScopedSaveState state (g);
    for (const auto& r : letters)
        g.excludeClipRegion (r);
    g.strokePath (wave, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// One usable path among several is enough. Only the name is tested here; whether the file exists
// is checked on the drop. The absolute path test comes first because juce::File expects a full
// path.
bool WavetableDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& f : files)
        if (juce::File::isAbsolutePath (f) && juce::File (f).hasFileExtension (waveExtensions))
            return true;
    return false;
}

void WavetableDisplay::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void WavetableDisplay::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

// The hover flag is cleared here as well as in fileDragExit, since JUCE need not call that after a
// drop.
void WavetableDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();
    // Only the first usable file counts; what became of it shows in the slot.
    for (auto& path : files)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (! file.existsAsFile())
            continue;
        // Without a source, or with a size under 16, the cycle becomes 2048: a source returning 8
        // gives 2048, while 16 is kept.
        int cycle = cycleSizeSource != nullptr ? cycleSizeSource() : 2048;
        if (cycle < 16)
            cycle = 2048;
        // A wav is cut by the cycle size alone, whereas the other formats also take the
        // generator's frame count and slice setting. Either branch ends the search, so a file that
        // fails to load is not followed by a try at the next one.
        if (file.hasFileExtension ("wav"))
        {
            processor.loadSlotFromFile (file, cycle, slotIndex);
            return;
        }
        if (file.hasFileExtension (transwavifyExtensions))
        {
            const int frames = (int) rawParameter (processor, "genFrames", 32.0f);
            const bool slice = rawParameter (processor, "genUnpitched", 0.0f) > 0.5f;
            juce::String status;
            processor.transwavify (slotIndex, file, frames, cycle, slice, status);
            return;
        }
    }
}

//==============================================================================
EvoCurveEditor::EvoCurveEditor (QuillonAudioProcessor& p, int curve, const juce::String& t)
    : curveIndex (curve), title (t), processor (p)
{
    flatButton.onClick = [this] { setFlat(); };
    rampButton.onClick = [this] { setRamp(); };
    stepButton.onClick = [this] { toggleStepped(); };
    modeButton.onClick = [this] { cycleMode(); };
    // JUCE delivers timer ticks on the message thread, so when the editor is built there the first
    // tick can't arrive before the constructor is done.
    startTimer (33);
    modeButton.showLamp = false;
    for (auto* b : { &flatButton, &rampButton, &stepButton, &modeButton })
        addAndMakeVisible (*b);
    // Sets the label at once; otherwise the button would have no mode text until the first tick.
    updateModeButtonText();
}

float EvoCurveEditor::rawOr (const juce::String& parameterId, float fallback) const
{
    return rawParameter (processor, parameterId, fallback);
}

// Leaves 4 pixels at the left, right and bottom and 50 at the top for the title and buttons: 300 x
// 200 gives a plot of 292 x 146. The mouse and paint code repeat the 4 and the 50 in their own
// sums, so these have to change together.
juce::Rectangle<float> EvoCurveEditor::plotArea() const
{
    return { 4.0f, 50.0f, juce::jmax ((float) getWidth() - 8.0f, 0.0f), juce::jmax ((float) getHeight() - 54.0f, 0.0f) };
}

// At 300 x 200 the gap is 6, q is 67 and each button is 50 x 16, which places them at x 6, 62, 118
// and 174. Narrow panels, where q is 40 or less, use a width of 30.
void EvoCurveEditor::resized()
{
    const int width = getWidth(), height = getHeight();
    const int gap = juce::jmax (width / 50, 2);
    const int q = width / 4 - 8;
    const int bw = juce::jmax (q > 40 ? 3 * q / 4 : 30, 28);
    const int bh = juce::jmax (height / 15, 16);
    int x = gap;
    for (auto* b : { &flatButton, &rampButton, &stepButton, &modeButton })
    {
        b->setBounds (x, 24, bw, bh);
        x += bw + gap;
    }
}

// The last argument of setCurvePoint selects the curve: true for index 1, false otherwise. The
// same test is used wherever points are read or written.
void EvoCurveEditor::setFlat()
{
    for (int i = 0; i < numCurvePoints; ++i)
        processor.setCurvePoint (i, 0.5f, curveIndex == 1);
    repaint();
}

// The first point gets 0 and the last exactly 1, because the divisor is the last index and not the
// number of points.
void EvoCurveEditor::setRamp()
{
    for (int i = 0; i < numCurvePoints; ++i)
        processor.setCurvePoint (i, (float) i / (float) (numCurvePoints - 1), curveIndex == 1);
    repaint();
}

// getValue and setValueNotifyingHost both work on the normalised value, so on and off are 1 and 0
// here; the host is told of the change too.
void EvoCurveEditor::toggleStepped()
{
    if (auto* parameter = processor.getTree().getParameter (id ("evoStepped", "evoSteppedB")))
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}

// Reads the plain mode 0..3 but must write a normalised value, hence the division by 3: mode 1
// writes 2/3, mode 2 writes 1, and mode 3 wraps round to 0.
void EvoCurveEditor::cycleMode()
{
    if (auto* parameter = processor.getTree().getParameter (id ("evoMode", "evoModeB")))
    {
        const int m = juce::roundToInt (rawOr (id ("evoMode", "evoModeB"), 0.0f));
        parameter->setValueNotifyingHost ((float) ((m + 1) % 4) / 3.0f);
        updateModeButtonText();
    }
    repaint();
}

// The order of the names is the order of the mode values, and the clamp keeps the index inside the
// table. Since this runs on every tick, the text is compared first and the button is left alone
// when nothing changed.
void EvoCurveEditor::updateModeButtonText()
{
    static const char* const names[] = { "EVO: NORM", "EVO: RAND", "EVO: LOCK", "EVO: FIX" };
    const int m = juce::jlimit (0, 3, juce::roundToInt (rawOr (id ("evoMode", "evoModeB"), 0.0f)));
    if (modeButton.getButtonText() != names[m])
        modeButton.setButtonText (names[m]);
}

// Only the fractional part of the position counts, so 1.25 and 0.25 read the same spot: t is 7.75,
// and the result lies three quarters of the way from point 7 to point 8. Stepped curves hold point
// 7 until point 8 is reached. A tiny negative position can round up to 1.0; then both indices end
// at 31 and no point past the end is read.
float EvoCurveEditor::curveAt (float position) const
{
    const bool b = curveIndex == 1;
    const float f = position - std::floor (position);
    const float t = juce::jmin (f, 1.0f) * 31.0f;
    const int i = juce::jlimit (0, 31, (int) t);
    const int j = juce::jmin (i + 1, 31);
    const float a = processor.getCurvePoint (i, b);
    if (rawOr (id ("evoStepped", "evoSteppedB"), 0.0f) > 0.5f)
        return a;
    return a + (processor.getCurvePoint (j, b) - a) * (t - (float) i);
}

// Mode 3 has one shared scan phase for the sound and so yields a single marker; the other modes
// yield one for each voice playing the edited sound, possibly none. Positions are not wrapped
// here, so the caller has to take the fractional part. The alpha also tells paint which case it
// got, and may be null if not wanted.
std::vector<float> EvoCurveEditor::markerPositions (float* alpha) const
{
    const float off = rawOr (id ("evoPhaseOff", "evoBPhaseOff"), 0.0f);
    const int mode = juce::jlimit (0, 3, juce::roundToInt (rawOr (id ("evoMode", "evoModeB"), 0.0f)));
    const int sound = processor.getEditSound();
    std::vector<float> positions;
    if (mode == 3)
    {
        positions.push_back (off + processor.getSharedScanPhase (sound, curveIndex));
        if (alpha != nullptr)
            *alpha = 0.4f;
        return positions;
    }
    for (int v = 0; v < numQuillonVoices; ++v)
        if (processor.getVoiceSound (v) == sound)
            positions.push_back (off + processor.getVoiceScanPosition (v, curveIndex));
    if (alpha != nullptr)
        *alpha = 0.28f;
    return positions;
}

EvoCurveEditor::~EvoCurveEditor()
{
    stopTimer();
}

// A mode set elsewhere (automation, a preset, a Sound switch) shows on the next tick.
void EvoCurveEditor::timerCallback()
{
    updateModeButtonText();
    repaint();
}

// The inverse of the mapping in paint: in a plot 310 wide and 100 high, a click at (104, 75) sets
// point 10 to 0.75. Positions outside the plot clamp to the end points and to 0..1, so a drag may
// leave it. Each event sets one point, and points skipped by a fast drag keep their values.
void EvoCurveEditor::setPointFromMouse (juce::Point<int> position)
{
    const auto plot = plotArea();
    const float pw = plot.getWidth(), ph = plot.getHeight();
    // A plot without width or height would make the divisions below fail.
    if (pw <= 0.0f || ph <= 0.0f)
        return;
    const int i = juce::jlimit (0, 31, (int) std::round (((float) position.x - 4.0f) / pw * 31.0f));
    const float v = juce::jlimit (0.0f, 1.0f, (ph + 50.0f - (float) position.y) / ph);
    dragIndex = i;
    processor.setCurvePoint (i, v, curveIndex == 1);
    repaint();
}

void EvoCurveEditor::mouseDown (const juce::MouseEvent& e) { setPointFromMouse (e.getPosition()); }
void EvoCurveEditor::mouseDrag (const juce::MouseEvent& e) { setPointFromMouse (e.getPosition()); }

void EvoCurveEditor::mouseUp (const juce::MouseEvent&)
{
    // No point has index -1, so paint highlights none.
    dragIndex = -1;
    repaint();
}

// The captions' clip is set before the curve and stays until the method returns, so it also covers
// the points, the markers and the axis numbers. Those numbers come last, because their places
// depend on the finished line.
void EvoCurveEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto plot = plotArea();
    const float pw = plot.getWidth(), ph = plot.getHeight();
    const auto xOf = [pw] (int i) { return 4.0f + (float) i / 31.0f * pw; };
    const auto yOf = [ph] (float v) { return 50.0f + ph - v * ph; };

    fillScreen (g, w, h);
    g.setColour (juce::Colour (violet).withAlpha (0.5f));
    g.drawRoundedRectangle (outline (w, h, 0.5f), 6.0f, 1.0f);
    g.setFont (makeQuillonFont (12.0f, true));
    g.setColour (juce::Colour (hotPink).withAlpha (0.85f));
    g.drawText (title, juce::Rectangle<float> (6.0f, 2.0f, (float) juce::roundToInt (juce::jmax (w - 12.0f, 0.0f)), 16.0f),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0x0fffffffu));
    if (pw > 0.0f)
        for (int k = 0; k <= 4; ++k)
            g.drawHorizontalLine ((int) (50.0f + ph - ph * (float) k * 0.25f), 4.0f, 4.0f + pw);
    // The vertical lines go through the same mapping as the points, so they pass exactly through
    // points 0, 8, 16 and 24.
    if (ph > 0.0f)
        for (int i : { 0, 8, 16, 24 })
            g.drawVerticalLine ((int) xOf (i), 50.0f, 50.0f + ph);

    // The knobs laid over the plot's top (SLW and OFS): the curve, its area,
    // points and markers leave their captions' letters clear, so that they
    // read on the plain screen, and the axis numbers keep out of them.
    std::vector<juce::Rectangle<float>> knobsOver, captionsOver;
    // Later children are drawn on top in JUCE, so the search starts just after this component. A
    // knob added to the parent before the curve would not be found.
    if (auto* parent = getParentComponent())
        for (int i = parent->getIndexOfChildComponent (this) + 1; i < parent->getNumChildComponents(); ++i)
            if (auto* knob = dynamic_cast<QlKnob*> (parent->getChildComponent (i));
                knob != nullptr && knob->isVisible() && knob->getBounds().intersects (getBounds()))
            {
                knobsOver.push_back ((knob->getBounds() - getPosition()).toFloat());
                const auto& caption = knob->caption;
                // The look-and-feel is asked for the font so that the measured width is that of
                // the caption as drawn; the cast is there because getLabelFont takes a non-const
                // label.
                const auto font = caption.getLookAndFeel().getLabelFont (const_cast<juce::Label&> (caption));
                // The caption's bounds are relative to its knob, so the knob's position is added
                // and this component's subtracted to reach local coordinates. The box then shrinks
                // to the text itself, taken as centred.
                const auto box = (caption.getBounds() + knob->getPosition() - getPosition()).toFloat();
                const float width = juce::jmin (box.getWidth(), font.getStringWidthFloat (caption.getText()));
                captionsOver.push_back (box.withSizeKeepingCentre (width, font.getHeight()).expanded (2.0f));
            }

    const bool b = curveIndex == 1;
    float curve[numCurvePoints];
    // Copied once, so that the area, the line and the point handles agree within one paint.
    for (int i = 0; i < numCurvePoints; ++i)
        curve[i] = processor.getCurvePoint (i, b);
    const bool stepped = rawOr (id ("evoStepped", "evoSteppedB"), 0.0f) > 0.5f;

    // Records the same corners as the line path, for the label placement. Each lineTo on the line
    // needs its push_back here, or a label could be put on top of the curve.
    brimvale::plugins::CurveAsDrawn drawn;
    juce::Path area, line;
    area.startNewSubPath (4.0f, 50.0f + ph);
    line.startNewSubPath (xOf (0), yOf (curve[0]));
    drawn.line.push_back ({ xOf (0), yOf (curve[0]) });
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // A stepped curve gets an extra corner at the new x with the old value: going from 0.2 to
        // 0.8, the line runs level at 0.2 up to the next point and then jumps.
        if (stepped && i > 0)
        {
            area.lineTo (xOf (i), yOf (curve[i - 1]));
            line.lineTo (xOf (i), yOf (curve[i - 1]));
            drawn.line.push_back ({ xOf (i), yOf (curve[i - 1]) });
        }
        area.lineTo (xOf (i), yOf (curve[i]));
        if (i > 0)
        {
            line.lineTo (xOf (i), yOf (curve[i]));
            drawn.line.push_back ({ xOf (i), yOf (curve[i]) });
        }
        drawn.points.push_back ({ xOf (i), yOf (curve[i]) });
    }
    area.lineTo (4.0f + pw, 50.0f + ph);
    area.closeSubPath();
    juce::Graphics::ScopedSaveState clearOfCaptions (g);
    for (const auto& over : captionsOver)
        g.excludeClipRegion (over.getSmallestIntegerContainer());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x2eff2e93u), 0.0f, 50.0f, juce::Colour (0x0a8a5bffu), 0.0f,
                                             50.0f + ph, false));
    g.fillPath (area);
    g.setGradientFill (juce::ColourGradient (juce::Colour (hotPink), 4.0f, 50.0f, juce::Colour (lilac), 4.0f + pw, 50.0f, false));
    g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (int j = 0; j < numCurvePoints; ++j)
    {
        const float x = xOf (j), y = yOf (curve[j]);
        g.setColour (j == dragIndex ? juce::Colour (hotPink) : juce::Colours::white.withAlpha (0.55f));
        g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        if (j == dragIndex)
        {
            g.setColour (juce::Colour (0x99ff2e93u));
            g.drawEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f, 1.5f);
        }
    }

    float alpha = 0.28f;
    const auto markers = markerPositions (&alpha);
    // Only the shared marker's alpha of 0.4 passes this test, so it is drawn slightly larger than
    // the voices' markers.
    const float radius = alpha > 0.3f ? 4.5f : 4.0f;
    for (float position : markers)
    {
        const float f = position - std::floor (position);
        // The height comes from curveAt, which knows about stepping, so the dot follows the curve
        // in both styles.
        const float mx = 4.0f + f * pw, my = yOf (curveAt (position));
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawVerticalLine ((int) mx, 50.0f, 50.0f + ph);
        g.setColour (juce::Colour (hotPink));
        g.fillEllipse (mx - radius, my - radius, 2.0f * radius, 2.0f * radius);
    }

    // Each axis number at the plot's left edge, or at its right edge in the
    // same row where the curve runs through the left one (a ramp starts on
    // the 0.0 corner) and leaves the right one clear of it and of the knobs.
    const auto font = makeQuillonFont (11.0f, false);
    g.setFont (font);
    // Offers two boxes in order of preference: one ending at x 28, and one ending 2 pixels inside
    // the plot's right edge.
    const auto place = [&] (const juce::String& text, float top) {
        const float width = std::ceil (font.getStringWidthFloat (text)) + 1.0f;
        return brimvale::plugins::firstClearPlace ({ { 28.0f - width, top, width, 12.0f },
                                                     { 2.0f + pw - width, top, width, 12.0f } },
                                                   drawn, knobsOver);
    };
    // "1.0" hangs from the plot's top and "0.0" stands on its bottom: with a plot 146 high, the
    // lower row starts at 196 - 12 = 184.
    const auto one = place ("1.0", 50.0f), zero = place ("0.0", (float) (int) (50.0f + ph) - 12.0f);
    const auto axisLabels = [&g, one, zero] (float a) {
        g.setColour (juce::Colours::white.withAlpha (a));
        g.drawText ("1.0", one, juce::Justification::centredRight, false);
        g.drawText ("0.0", zero, juce::Justification::centredRight, false);
    };
    axisLabels (axisAlpha);
    // Where the curve's line runs under a label, the faint white would melt
    // into its pink: there the label is drawn as strong as it must be to
    // read at 3:1 against the line.
    juce::Path under;
    // Has to use the same stroke as the line drawn above, so that the strong pass covers just the
    // pixels of that line.
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (under, line);
    juce::Graphics::ScopedSaveState keep (g);
    // Narrows the clip already in force, so the captions stay clear in this second pass too.
    g.reduceClipRegion (under);
    axisLabels (axisOnLineAlpha);
}
} // namespace brvl_quillon
