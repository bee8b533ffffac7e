/*
 * Paints Tesselwave's dials, buttons and labels, and runs the wave display and the 32-point curve
 * editor. Both views ask the processor for what they show at each paint and keep no copy of it.
 * Edits travel the other way: a mouse position or a button press becomes a point or parameter
 * change, a dropped file becomes an import, and the following paint shows the result. What the
 * views do remember between paints includes the hovering file drag and the point being dragged,
 * which serve the highlights.
 */
#include "hosted/tesselwave/interface/TesselwaveWidgets.h"

#include "hosting/CurveLabelPlace.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_tesselwave
{
namespace
{
const juce::Colour pink { 0xffff6ec7 }, cyan { 0xff6ec6ff };

juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

// Gives the parameter's value in its own range, not scaled to 0..1, or the fallback when the tree
// holds no such id, so a paint needs no check of its own.
float rawValue (juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    if (const auto* v = tree.getRawParameterValue (id))
        return v->load();
    return fallback;
}

// The gradient runs from corner to corner. Its end colour, 0xff051030, is repeated where the hint
// and the axis labels measure their contrast, so the three must change together.
void fillBackground (juce::Graphics& g, float w, float h)
{
    g.setGradientFill ({ juce::Colour (0xff0d0520), 0.0f, 0.0f, juce::Colour (0xff051030), w, h, false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
}

const juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

//==============================================================================
TesselwaveLookAndFeel::TesselwaveLookAndFeel()
{
    // Defaults only: a component that sets one of these colours for itself keeps its own, since
    // findColour asks the component before the look and feel.
    setColour (juce::Label::textColourId, juce::Colour (0xd9ffffff));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xb2ffffff));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x33000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a1a6e));
    setColour (juce::TextButton::textColourOffId, pink);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1a0a2e));
    setColour (juce::TextEditor::textColourId, cyan);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff6040a0));
}

void TesselwaveLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool down)
{
    // Two pixels less than the button leaves a one-pixel margin on each side for the outline. A
    // button narrower than that gets a width of 0, not a negative one.
    const float w = juce::jmax ((float) button.getWidth() - 2.0f, 0.0f);
    const float h = juce::jmax ((float) button.getHeight() - 2.0f, 0.0f);
    const bool on = button.getToggleState();
    // Pressed is tested before hovered, and hovered before switched on, so a switch that is on
    // drops from 0.85 to 0.75 while the mouse is over it. The far end of the gradient gets 0.7 of
    // this, for example 0.35 for an idle button.
    const float f = down ? 0.95f : highlighted ? 0.75f : on ? 0.85f : 0.5f;
    const auto first = on ? cyan : pink, second = on ? pink : cyan;
    g.setGradientFill ({ first.withAlpha (f), 1.0f, 1.0f, second.withAlpha (0.7f * f), w + 1.0f, h + 1.0f, false });
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xccff6ec7));
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 4.0f, on ? 1.5f : 1.0f);
}

void TesselwaveLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (plainFont (11.5f));
    g.setColour (juce::Colour (0xf2ffffff));
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1, 0.0f);
}

juce::Font TesselwaveLookAndFeel::getLabelFont (juce::Label&) { return plainFont (11.0f); }

void TesselwaveLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The font comes from getLabelFont, which ignores the label, so a font set on a label itself
    // has no effect on what is drawn here.
    const auto font = getLabelFont (label);
    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId));
    // As many lines as fit the height, and at least one: a label 16 high gets one line of the
    // 11-high font, one 24 high gets two.
    const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
    g.drawFittedText (label.getText(), 0, 0, label.getWidth(), label.getHeight(), label.getJustificationType(), lines);
}

void TesselwaveLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p,
                                              float startAngle, float endAngle, juce::Slider&)
{
    // The ring sits 4 pixels inside the cell on each side, which leaves room for the glow. A width
    // of 70 gives a ring 62 wide and a horizontal radius of 31.
    const float w8 = (float) juce::jmax (width - 8, 0), h8 = (float) juce::jmax (height - 8, 0);
    const float rx = w8 / 2.0f;
    const float cx = (float) x + 4.0f + rx, cy = (float) y + 4.0f + h8 / 2.0f;

    g.setGradientFill ({ knobStartColour.withAlpha (0.35f), cx, cy, knobEndColour.withAlpha (0.0f), cx + rx, cy, true });
    g.fillEllipse ((float) x, (float) y, w8 + 8.0f, h8 + 8.0f);

    const auto ring = knobStartColour.interpolatedWith (knobEndColour, p);
    g.setColour (ring);
    g.drawEllipse ((float) x + 4.0f, (float) y + 4.0f, w8, h8, 2.0f);

    // The light end of this radial gradient is set up and to the left of the centre and the dark
    // end down and to the right, so the body looks lit from above. Both offsets use the horizontal
    // radius.
    g.setGradientFill ({ knobBodyColour.brighter (0.15f), cx - 0.3f * rx, cy - 0.4f * rx, knobBodyColour.darker (0.3f),
                         cx + 0.3f * rx, cy + 0.4f * rx, true });
    g.fillEllipse ((float) x + 6.0f, (float) y + 6.0f, juce::jmax (w8 - 4.0f, 0.0f), juce::jmax (h8 - 4.0f, 0.0f));

    // p is the slider's position from 0 to 1. Angles count clockwise from twelve o'clock, hence
    // sine for x and minus cosine for y, which grows downwards.
    const float a = startAngle + p * (endAngle - startAngle);
    // The pointer's length follows the horizontal radius; in a wide knob
    // (the editor's dials are 70 x 50) its rise stops at the vertical
    // radius, or near the top it would run out past the ring and its tip
    // be cut off at the cell's edge.
    const float rise = juce::jmin (rx - 4.0f, juce::jmax (h8 / 2.0f - 4.0f, 0.0f));
    // The tip travels on an ellipse: at 70 x 50 it reaches 27 pixels sideways but 17 up or down,
    // and an angle of 0 puts it 17 straight above the centre.
    const juce::Point<float> tip (cx + (rx - 4.0f) * std::sin (a), cy - rise * std::cos (a));
    juce::Path pointer;
    pointer.startNewSubPath (cx, cy);
    pointer.lineTo (tip);
    g.setColour (ring.brighter (0.5f));
    g.strokePath (pointer, roundStroke (2.5f));
    g.setColour (juce::Colour (0xe6ffffff));
    g.fillEllipse (tip.x - 2.5f, tip.y - 2.5f, 5.0f, 5.0f);
}

//==============================================================================
TesselwaveKnob::TesselwaveKnob (const juce::String& captionText, juce::AudioProcessorValueTreeState& tree,
                                const juce::String& parameterId, juce::LookAndFeel& lookAndFeel)
{
    // The look and feel is borrowed, not owned, so it must outlive this knob. The slider is styled
    // first and attached last, when the attachment gives it the parameter's range and current
    // value.
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 14);
    slider.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (slider);
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (caption);
    // An id the tree does not hold leaves a dial that changes nothing.
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
}

void TesselwaveKnob::resized()
{
    // The caption is served first, from the bottom up. A knob 66 high gives it 16 and the slider
    // 50; one under 16 high is all caption, and the slider's height is 0.
    const int c = juce::jmin (getHeight(), 16);
    caption.setBounds (0, getHeight() - c, getWidth(), c);
    slider.setBounds (0, 0, getWidth(), getHeight() - c);
}

//==============================================================================
WavetableDisplay::WavetableDisplay (TranswaveAudioProcessor& p, int slot, const juce::String& captionText)
    : slotIndex (slot), caption (captionText), processor (p)
{
    // About thirty ticks a second.
    startTimer (33);
}

WavetableDisplay::~WavetableDisplay() { stopTimer(); }

// A mix of exactly 0.5 counts for slot 0, so of slots 0 and 1 one is in front at any mix, never
// both and never neither. The fallback of 0.5 also picks slot 0.
bool WavetableDisplay::isInFront() const
{
    const float mix = rawValue (processor.getParameters(), "oscMix", 0.5f);
    return slotIndex == 1 ? mix > 0.5f : mix <= 0.5f;
}

void WavetableDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    fillBackground (g, w, h);
    const bool front = isInFront();
    g.setColour (juce::Colour (front ? 0xe6ff6ec7 : 0x806040a0));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, front ? 1.5f : 1.0f);

    // The front badge's pink and cyan darkened just enough for its white
    // caption to read at 3:1.
    g.setGradientFill ({ juce::Colour (front ? 0xffe061afu : 0xff6040a0u), 6.0f, 5.0f,
                         juce::Colour (front ? 0xff5395bfu : 0xff2a1060u), 48.0f, 20.0f, false });
    g.fillRoundedRectangle (6.0f, 5.0f, 42.0f, 15.0f, 3.0f);
    g.setColour (juce::Colour (0xf2ffffff));
    g.setFont (plainFont (10.5f));
    g.drawText (caption, juce::Rectangle<float> (6.0f, 5.0f, 42.0f, 15.0f), juce::Justification::centred, true);

    // While a file hovers, the prompt takes the place of the name and the wave; the frame and the
    // badge are already drawn and stay visible.
    if (dragHover)
    {
        g.setColour (juce::Colour (0x44ffffff));
        g.fillRoundedRectangle (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), 6.0f);
        g.setColour (pink);
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 6.0f, 2.0f);
        g.setColour (juce::Colour (0xe6ffffff));
        g.setFont (plainFont (13.0f));
        g.drawText ("Drop .wav here", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // One look at the slot per paint: its bookkeeping under the lock once, and
    // the table it plays held for the whole waveform.
    const auto info = processor.getSlotInfo (slotIndex);
    const auto table = processor.getSlotTable (slotIndex);
    // The two answers come from separate calls, so neither vouches for the other. Past this point
    // the table may be dereferenced.
    if (! info.loaded || table == nullptr)
    {
        // The hint's violet lightened until its letters read on the dark slot.
        g.setColour (brimvale::readableTextOn (juce::Colour (0xb29478d0), juce::Colour (0xff051030)));
        g.setFont (plainFont (12.0f));
        g.drawText ("Drop .wav  or  LOAD", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (juce::Colour (0xaaff6ec7));
    g.setFont (plainFont (11.0f));
    // Starts 6 pixels right of the badge, which ends at 48, and gives up the same 54 on the right.
    g.drawText (info.displayName, juce::Rectangle<float> (54.0f, 5.0f, (float) juce::roundToInt (juce::jmax (w - 108.0f, 0.0f)), 15.0f),
                juce::Justification::centredLeft, true);
    const int frames = table->numFrames;
    g.setColour (juce::Colour (0xaa6ec6ff));
    g.setFont (plainFont (10.0f));
    g.drawText (juce::String (frames) + " fr  " + juce::String (table->cycleSize) + " smp",
                juce::Rectangle<float> (4.0f, 5.0f, juce::jmax (w - 8.0f, 0.0f), 14.0f), juce::Justification::topRight, true);

    const int n = (int) w;
    // Without frames the position below would start from index -1, and without columns there is no
    // path to draw.
    if (frames <= 0 || n <= 0)
        return;
    // The evolution phase is common to both slots, but each reads it through its own curve. The
    // result scales to the last frame's index and may fall between frames: 64 frames and a curve
    // value of 0.5 give 31.5.
    const float framePos = (float) (frames - 1) * processor.evoCurveValue (processor.getEvoPhase(), slotIndex != 0);
    juce::Path wave;
    for (int i = 0; i < n; ++i)
    {
        // One point per pixel column, with the first at phase 0 and the last at exactly 1. A
        // display one pixel wide would divide by zero, so it uses 0.
        const double phase = n > 1 ? (double) i / (double) (n - 1) : 0.0;
        const float v = TranswaveAudioProcessor::sampleSlot (table.get(), framePos, phase, false, 0.0f);
        // Full scale takes 0.38 of the height either side of the middle: in a display 100 high, 1
        // lands at 12 and -1 at 88.
        const float y = h * 0.5f - h * 0.38f * v;
        if (i == 0)
            wave.startNewSubPath (0.0f, y);
        else
            wave.lineTo ((float) i, y);
    }
    if (front)
        g.setGradientFill ({ pink, 0.0f, 0.0f, cyan, w, h, false });
    else
        g.setColour (juce::Colour (0x996040a0));
    g.strokePath (wave, roundStroke (1.8f));
}

// One matching name among the files is enough, and only the names are compared. Whether the file
// exists is left to filesDropped.
bool WavetableDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (path.endsWithIgnoreCase (".wav"))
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

void WavetableDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared before any path is examined, so a drop with nothing usable in it still removes the
    // highlight.
    dragHover = false;
    repaint();
    for (const auto& path : files)
    {
        // juce::File expects an absolute path, so anything else is passed over before one is
        // built.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (! file.hasFileExtension ("wav") || ! file.existsAsFile())
            continue;
        // With no source set the cycle is 2048, and a size under 16 is replaced by 2048 as well: 0
        // becomes 2048, while 16 goes through unchanged.
        int cycle = cycleSizeSource ? cycleSizeSource() : 2048;
        if (cycle < 16)
            cycle = 2048;
        // The first usable file is the one imported; the rest of the drop is ignored, since a slot
        // holds one table.
        processor.importWavetable (file, cycle, slotIndex);
        return;
    }
}

//==============================================================================
EvoCurveEditor::EvoCurveEditor (TranswaveAudioProcessor& p, int curve, const juce::String& titleText)
    : processor (&p), curveIndex (curve), title (titleText)
{
    startTimer (33);
    flatButton.onClick = [this] { setFlat(); };
    rampButton.onClick = [this] { setRamp(); };
    stepButton.onClick = [this] { toggleStepped(); };
    for (auto* b : { &flatButton, &rampButton, &stepButton })
        addAndMakeVisible (*b);
}

EvoCurveEditor::~EvoCurveEditor() { stopTimer(); }

// Leaves 50 pixels on top for the title and buttons and 4 on the other sides, so a 260 x 204
// editor has a 252 x 150 plot. The mouse code and paint repeat the 4 and the 50 as plain numbers,
// so all must change together.
juce::Rectangle<float> EvoCurveEditor::plotArea() const
{
    return { 4.0f, 50.0f, juce::jmax ((float) getWidth() - 8.0f, 0.0f), juce::jmax ((float) getHeight() - 54.0f, 0.0f) };
}

bool EvoCurveEditor::isStepped() const
{
    return rawValue (processor->getParameters(), curveIndex != 0 ? "evoSteppedB" : "evoStepped", 0.0f) > 0.5f;
}

void EvoCurveEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    // At a width of 200 the gap is 4 and a button 42, which puts the three at 4, 50 and 96, the
    // last one a gap wider. Below a width of 192 the buttons stop shrinking at 40.
    const int gap = juce::jmax (w / 50, 2), bw = juce::jmax (w / 4 - 8, 40), bh = juce::jmax (h / 15, 16);
    flatButton.setBounds (gap, 24, bw, bh);
    rampButton.setBounds (2 * gap + bw, 24, bw, bh);
    stepButton.setBounds (3 * gap + 2 * bw, 24, bw + gap, bh);
}

void EvoCurveEditor::setPointFromMouse (juce::Point<int> position)
{
    const auto plot = plotArea();
    // Both sizes are divisors below, so an editor too small to have a plot ignores the mouse.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;
    const float pw = plot.getWidth(), ph = plot.getHeight();
    // Takes the nearest point: in a plot 310 wide, x = 104 is 100 pixels in and gives point 10.
    // The limits let a drag beyond the plot keep setting the end points, and likewise hold the
    // value within 0 and 1.
    const int i = juce::jlimit (0, 31, (int) std::round (((float) position.x - 4.0f) / pw * 31.0f));
    // Screen y grows downwards, so the value is measured up from the plot's bottom: with a height
    // of 150, y = 50 gives 1, y = 125 gives 0.5 and y = 200 gives 0.
    const float v = juce::jlimit (0.0f, 1.0f, (ph + 50.0f - (float) position.y) / ph);
    dragIndex = i;
    processor->setEvoPoint (i, v, curveIndex != 0);
    repaint();
}

void EvoCurveEditor::mouseDown (const juce::MouseEvent& e) { setPointFromMouse (e.getPosition()); }
void EvoCurveEditor::mouseDrag (const juce::MouseEvent& e) { setPointFromMouse (e.getPosition()); }

void EvoCurveEditor::mouseUp (const juce::MouseEvent&)
{
    // No point has index -1, so the next paint highlights none.
    dragIndex = -1;
    repaint();
}

void EvoCurveEditor::setFlat()
{
    for (int i = 0; i < 32; ++i)
        processor->setEvoPoint (i, 0.5f, curveIndex != 0);
    repaint();
}

void EvoCurveEditor::setRamp()
{
    // Dividing by 31, the last index, makes the ramp end at exactly 1; 32 would stop it at about
    // 0.97.
    for (int i = 0; i < 32; ++i)
        processor->setEvoPoint (i, (float) i / 31.0f, curveIndex != 0);
    repaint();
}

void EvoCurveEditor::toggleStepped()
{
    // The state lives in the parameter alone, and the host is told of the change. getValue is on
    // the 0..1 scale, so anything over a half counts as on.
    if (auto* p = processor->getParameters().getParameter (curveIndex != 0 ? "evoSteppedB" : "evoStepped"))
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}

void EvoCurveEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto plot = plotArea();
    const float pw = plot.getWidth(), ph = plot.getHeight();
    const bool curveB = curveIndex != 0;
    // These two are the inverse of the sums in setPointFromMouse. If one side changes without the
    // other, points no longer appear under the mouse that set them.
    auto xOf = [pw] (int i) { return 4.0f + (float) i / 31.0f * pw; };
    auto yOf = [ph] (float v) { return 50.0f + ph - v * ph; };

    fillBackground (g, w, h);
    g.setColour (juce::Colour (0x806040a0));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    g.setFont (plainFont (11.5f));
    g.setColour (juce::Colour (0xd9ff6ec7));
    g.drawText (title, juce::Rectangle<float> (6.0f, 2.0f, (float) juce::roundToInt (juce::jmax (w - 12.0f, 0.0f)), 16.0f),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0x0fffffff));
    if (pw > 0.0f)
        for (int k = 0; k <= 4; ++k)
        {
            const int y = (int) (50.0f + ph - ph * (float) k * 0.25f);
            g.drawHorizontalLine (y, 4.0f, 4.0f + pw);
        }
    if (ph > 0.0f)
        for (int i = 0; i < 32; i += 8)
            g.drawVerticalLine ((int) xOf (i), 50.0f, 50.0f + ph);

    float curve[32];
    // Read once, so that the fill, the line, the dots and the label placement all describe the
    // same curve even if a point changes during the paint.
    for (int i = 0; i < 32; ++i)
        curve[i] = processor->getEvoPoint (i, curveB);
    const bool stepped = isStepped();

    // Gathers the same corners as the stroked line, plus the points, for placing the axis labels.
    // A corner added to the line has to be added here too, or a label may sit on it.
    brimvale::plugins::CurveAsDrawn drawn;
    juce::Path area, line;
    area.startNewSubPath (4.0f, 50.0f + ph);
    line.startNewSubPath (xOf (0), yOf (curve[0]));
    drawn.line.push_back ({ xOf (0), yOf (curve[0]) });
    for (int i = 0; i < 32; ++i)
    {
        // A stepped curve first runs level at the previous value up to this point's x, then jumps.
        // With 0.2 followed by 0.8, the line stays at 0.2 until the second point and rises there
        // vertically.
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
    // Down to the plot's bottom right corner; closing the path then runs along the bottom to where
    // it began.
    area.lineTo (4.0f + pw, 50.0f + ph);
    area.closeSubPath();
    g.setGradientFill ({ juce::Colour (0x2eff6ec7), 0.0f, 50.0f, juce::Colour (0x0a6ec6ff), 0.0f, 50.0f + ph, false });
    g.fillPath (area);
    g.setGradientFill ({ pink, 4.0f, 50.0f, cyan, 4.0f + pw, 50.0f, false });
    g.strokePath (line, roundStroke (2.0f));

    for (int j = 0; j < 32; ++j)
    {
        const float px = xOf (j), py = yOf (curve[j]);
        g.setColour (j == dragIndex ? pink : juce::Colour (0x8cffffff));
        g.fillEllipse (px - 3.5f, py - 3.5f, 7.0f, 7.0f);
        if (j == dragIndex)
        {
            g.setColour (juce::Colour (0x99ff6ec7));
            g.drawEllipse (px - 5.0f, py - 5.0f, 10.0f, 10.0f, 1.5f);
        }
    }

    // The one marker: where the first sounding voice last was, kept after the
    // voices stop.
    const float e = juce::jlimit (0.0f, 1.0f, processor->getEvoPhase());
    const float mx = 4.0f + e * pw;
    if (ph > 0.0f)
    {
        g.setColour (juce::Colour (0x59ffffff));
        g.drawVerticalLine ((int) mx, 50.0f, 50.0f + ph);
    }
    // The height comes from the processor's own reading of the curve, not from the array above, so
    // between two points the marker shows the value the wave display also uses.
    const float my = yOf (processor->evoCurveValue (e, curveB));
    g.setColour (pink);
    g.fillEllipse (mx - 4.0f, my - 4.0f, 8.0f, 8.0f);

    // The axis labels' white stronger than 0.3, under which their small
    // letters vanish on the graph: as strong as they need. Each sits at the plot's left edge, or at
    // its right edge in the same row where the curve's line or points run
    // through the left one (a ramp starts on the 0.0 corner).
    const auto font = plainFont (10.0f);
    g.setFont (font);
    g.setColour (brimvale::readableTextOn (juce::Colour (0x5cffffff), juce::Colour (0xff051030)));
    const auto place = [&] (const juce::String& text, float top) {
        // Rounded up with a pixel to spare, so the text is not cut. The two candidate boxes end at
        // x = 28 and 2 pixels inside the plot's right edge, and the left one is offered first.
        const float width = std::ceil (font.getStringWidthFloat (text)) + 1.0f;
        return brimvale::plugins::firstClearPlace ({ { 28.0f - width, top, width, 12.0f },
                                                     { 2.0f + pw - width, top, width, 12.0f } },
                                                   drawn);
    };
    g.drawText ("1.0", place ("1.0", 50.0f), juce::Justification::centredRight, false);
    // The plot's bottom is cut to a whole pixel before the label's height of 12 comes off: a plot
    // 150 high ends at 200, so the label's top is 188.
    g.drawText ("0.0", place ("0.0", (float) (int) (50.0f + ph) - 12.0f), juce::Justification::centredRight, false);
}
} // namespace brvl_tesselwave
