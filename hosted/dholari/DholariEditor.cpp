/*
 * Draws Dholari's window and turns mouse gestures on two drawn drums into strokes and pitch slides
 * for the processor. The editor builds a knob for each table entry, ties it to its parameter and
 * lays the knobs out four to a row between the title strip and the pad. In the pad, a press and a
 * plain drag go through the same hit test, which records the drum touched; sliding and releasing
 * then act on that record. Painting and hit testing share the two bounds functions, so a drum is
 * struck where it is seen. A 33 ms timer repaints the pad, as hit levels are read only while
 * painting.
 */
#include "hosted/dholari/DholariEditor.h"

#include <cmath>

namespace brvl_dholari
{
namespace
{
const juce::Colour background (0xff2a211c);
const juce::Colour panel (0xff3a2c24);
const juce::Colour accent (0xffcc785c);
const juce::Colour cream (0xffe9ddca);
// A shade lighter than 0xff4a382c, which on the panel's 0xff3a2c24 reads at
// 1.2:1: a knob at zero showed only its thumb.
const juce::Colour knobOutline (0xff5b4536);
const juce::Colour knobThumb (0xffe8d5b0);
const juce::Colour shell (0xff8a6f4a);
const juce::Colour syahiBlack (0xff211a15);

struct KnobSpec
{
    // Must equal the parameter's id in the processor's tree; with an id the tree lacks, the knob
    // still turns but controls nothing.
    const char* id;
    const char* label;
};
// Screen order, left to right and then down: resized places knobs by their index.
constexpr KnobSpec knobSpecs[] = {
    { "tuning", "Tuning" },       { "tension", "Tension" },    { "syahi", "Syahi" },       { "size", "Size" },
    { "damping", "Damping" },     { "brightness", "Bright" },  { "strikepos", "Strike" },  { "hardness", "Hardness" },
    { "pressure", "Pressure" },   { "bodyres", "Body" },       { "airres", "Air" },        { "sympathetic", "Sympath" },
    { "basscoupling", "Bass Cpl" }, { "randomness", "Random" }, { "articulation", "Artic" }, { "sustain", "Sustain" },
    { "decay", "Decay" },         { "velresponse", "Vel" },    { "output", "Output" },     { "width", "Width" },
};
} // namespace

//==============================================================================
DholariPad::DholariPad (DholariAudioProcessor& p) : processor (p) { startTimer (33); }

// The square around the skin, limited by height or width, whichever is tighter. A pad of 540 x 266
// gives a = 238 and b = 512, so the side is min (214.2, 235.5) = 214.2. The 14 px margin also
// leaves room for the 7 px shell.
juce::Rectangle<float> DholariPad::bayanBounds() const noexcept
{
    const float a = (float) std::max (0, getHeight() - 28), b = (float) std::max (0, getWidth() - 28);
    const float side = std::min (0.9f * a, 0.46f * b);
    return { 14.0f + 0.02f * b, 14.0f + 0.5f * a - 0.5f * side, side, side };
}

// Mirrors the bayan from the right edge. The two sides take at most 0.46 and 0.36 of b and the
// insets 0.04, so at least 0.14 of b stays free between the drums.
juce::Rectangle<float> DholariPad::dayanBounds() const noexcept
{
    const float a = (float) std::max (0, getHeight() - 28), b = (float) std::max (0, getWidth() - 28);
    const float side = std::min (0.72f * a, 0.36f * b);
    return { 14.0f + b - side - 0.02f * b, 14.0f + 0.5f * a - 0.5f * side, side, side };
}

bool DholariPad::tryDrum (juce::Rectangle<float> square, int drum, juce::Point<float> p, float velocity)
{
    // 0 at the centre, 1 at the skin's edge. A square of no width gives infinity or NaN, and the
    // negated comparison below turns both away.
    const float r = p.getDistanceFrom (square.getCentre()) / (0.5f * square.getWidth());
    if (! (r <= 1.02f))
        return false;
    // The 2 % of tolerance outside the edge counts as a strike on the edge itself.
    processor.queuePadHit (drum, juce::jlimit (0.0f, 1.0f, r), velocity);
    touchedDrum = drum;
    return true;
}

void DholariPad::hitAt (juce::Point<float> p)
{
    // Higher on the pad is louder: at a height of 266, y = 66.5 gives 0.75. The floor of 0.15
    // keeps a hit near the bottom audible as a stroke.
    const float v = juce::jlimit (0.15f, 1.0f, 1.0f - p.y / (float) std::max (1, getHeight()));
    // Cleared first, so a point that misses both drums leaves no drum for a later slide.
    touchedDrum = -1;
    if (! tryDrum (dayanBounds(), dayanDrum, p, v))
        tryDrum (bayanBounds(), bayanDrum, p, v);
}

void DholariPad::pressAt (juce::Point<float> p)
{
    hitAt (p);
    // A press beside the drums stays unpressed, and dragging from there in Slide Mode does
    // nothing.
    pressed = touchedDrum >= 0;
    pressPosition = p;
}

// With Slide Mode off, a drag strikes again at each mouse event that lies on a drum. With it on,
// the distance from the press point sets the slide whatever the direction: 50 px gives 3, and 100
// px or more gives the limit of 6.
void DholariPad::dragTo (juce::Point<float> p)
{
    if (! slideMode)
        hitAt (p);
    else if (pressed && touchedDrum >= 0)
        processor.setSlide (touchedDrum == dayanDrum,
                            juce::jlimit (0.0f, 6.0f, 0.06f * p.getDistanceFrom (pressPosition)));
}

void DholariPad::release()
{
    // Takes the slide back to zero, or the drum would stay bent after the button is up. The mode
    // is not consulted, so a plain press sends a zero as well.
    if (pressed && touchedDrum >= 0)
        processor.setSlide (touchedDrum == dayanDrum, 0.0f);
    pressed = false;
    touchedDrum = -1;
}

void DholariPad::paint (juce::Graphics& g)
{
    drawDrum (g, bayanBounds(), 0.5f, "BAYAN (bass)", processor.getHitLevel (bayanDrum));
    drawDrum (g, dayanBounds(), 0.42f, "DAYAN (treble)", processor.getHitLevel (dayanDrum));
}

// Paints from back to front: shell, skin, hit ring, black patch, outline, label. syahiRatio is the
// patch's diameter as a share of the skin's.
void DholariPad::drawDrum (juce::Graphics& g, juce::Rectangle<float> r, float syahiRatio, const juce::String& label,
                           float level) const
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto centre = r.getCentre();

    g.setColour (shell);
    g.fillEllipse (x - 7.0f, y - 7.0f, std::max (0.0f, w + 14.0f), std::max (0.0f, h + 14.0f));

    // A radial gradient that ends at the square's corner, about 0.71 w from the centre; the skin's
    // edge at 0.5 w therefore stops short of the darkest shade.
    g.setGradientFill (juce::ColourGradient (knobThumb.brighter (0.1f), centre.x, centre.y, knobThumb.darker (0.25f), x,
                                             y + h, true));
    g.fillEllipse (r);

    if (level > 0.01f)
    {
        // The cast picks the 0..255 overload of withAlpha; a float argument would be taken as
        // 0..1. Level 0.5 gives an alpha of 64.
        const auto alpha = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, level * 0.5f) * 255.0f);
        g.setColour (accent.withAlpha (alpha));
        // The inset for a ring of radius w * (0.2 + 0.4 * (1 - level)), which grows as the level
        // falls: 0.2 w at level 1, the skin's edge at 0.25, and beyond it below that.
        const float d = 0.5f * w - w * (0.2f + 0.4f * (1.0f - level));
        g.drawEllipse (x + d, y + d, std::max (0.0f, w - 2.0f * d), std::max (0.0f, h - 2.0f * d), 3.0f);
    }

    // Painted over the ring, so on the bayan (ratio 0.5) the ring comes out from under the patch
    // once the level drops below about 0.875.
    const float s = w * syahiRatio;
    g.setGradientFill (juce::ColourGradient (syahiBlack.brighter (0.15f), centre.x, centre.y, syahiBlack,
                                             centre.x - 0.5f * s, centre.y + 0.5f * s, true));
    g.fillEllipse (centre.x - 0.5f * s, centre.y - 0.5f * s, s, s);

    g.setColour (shell.withAlpha (0.6f));
    g.drawEllipse (r, 1.5f);

    g.setColour (cream.withAlpha (0.85f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // Under the shell, 7 px wider than the skin all round, rather than 2 px
    // under the skin, where the shell's rim ran into the letters' tops.
    g.drawFittedText (label, juce::Rectangle<float> (x, y + h + 7.0f, w, 18.0f).toNearestInt(),
                      juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
DholariAudioProcessorEditor::DholariAudioProcessorEditor (DholariAudioProcessor& p)
    : juce::AudioProcessorEditor (p), pad (p)
{
    title.setText ("D H O L A R I", juce::dontSendNotification);
    title.setFont (juce::Font (22.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, accent);
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);

    slideModeButton.setColour (juce::ToggleButton::textColourId, cream);
    slideModeButton.setColour (juce::ToggleButton::tickColourId, accent);
    slideModeButton.setClickingTogglesState (true);
    slideModeButton.onClick = [this] { pad.setSlideMode (slideModeButton.getToggleState()); };
    addAndMakeVisible (slideModeButton);

    for (const auto& spec : knobSpecs)
        addKnob (spec.id, spec.label);

    addAndMakeVisible (pad);
    // Last, because setSize calls resized at once, and that needs the knobs to exist already.
    setSize (560, 620);
}

DholariAudioProcessorEditor::~DholariAudioProcessorEditor() = default;

void DholariAudioProcessorEditor::addKnob (const juce::String& parameterId, const juce::String& label)
{
    // Owned by no one until knobs.add at the end takes it over.
    auto* knob = new Knob();
    auto& slider = knob->slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, knobOutline);
    slider.setColour (juce::Slider::thumbColourId, knobThumb);
    addAndMakeVisible (slider);

    knob->nameLabel.setText (label, juce::dontSendNotification);
    knob->nameLabel.setJustificationType (juce::Justification::centredLeft);
    knob->nameLabel.setColour (juce::Label::textColourId, cream.withAlpha (0.9f));
    knob->nameLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (knob->nameLabel);

    knob->valueLabel.setJustificationType (juce::Justification::centredLeft);
    knob->valueLabel.setColour (juce::Label::textColourId, accent);
    knob->valueLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    addAndMakeVisible (knob->valueLabel);

    // The callback holds the addresses of two members of the same heap object, which stay valid
    // because the array stores pointers and never moves the Knob itself.
    auto* valueLabel = &knob->valueLabel;
    slider.onValueChange = [valueLabel, &slider] {
        valueLabel->setText (juce::String (slider.getValue(), 3), juce::dontSendNotification);
    };
    auto& tree = static_cast<DholariAudioProcessor&> (processor).getParameterTree();
    // Made after onValueChange is set, so the parameter's first value already reaches the label.
    if (tree.getParameter (parameterId) != nullptr)
        knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId,
                                                                                                   slider);
    // Covers the cases where no callback came: no such parameter, or a value equal to the slider's
    // own.
    knob->valueLabel.setText (juce::String (slider.getValue(), 3), juce::dontSendNotification);
    knobs.add (knob);
}

void DholariAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (panel);
    // 334 is the 34 px title strip plus the 300 px knob area of resized; change them together.
    g.fillRoundedRectangle (8.0f, 8.0f, (float) std::max (0, getWidth() - 16),
                            (float) std::max (0, std::min (getHeight(), 334) - 16), 10.0f);
}

void DholariAudioProcessorEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int t = std::min (H, 34);
    const int r = std::min (W, 140);
    slideModeButton.setBounds (W - r + 4, 4, std::max (0, r - 8), std::max (0, t - 8));
    title.setBounds (16, 4, std::max (0, W - r - 32), std::max (0, t - 8));

    const int k = std::min (H - t, 300);
    const int n = knobs.size();
    // Rows of four, rounded up: 20 knobs give 5. At least 1, since the row height divides by it.
    const int q = std::max (1, (n + 3) / 4);
    const int c = std::max (0, W - 28) / 4;
    const int h = std::max (0, k - 12) / q;
    const int kh = std::max (0, h - 8);
    const int cw = std::max (0, c - 12);
    // The dial is square where it can be and takes at most half the cell. At 560 x 620 a cell is
    // 133 x 57, the dial 49 and the text beside it 60 wide.
    const int s = std::min (kh, cw / 2);
    const int lw = std::max (0, cw - s - 12);
    const int nh = kh / 2;
    for (int i = 0; i < n; ++i)
    {
        const int x = 20 + (i % 4) * c, y = t + 10 + (i / 4) * h;
        auto& knob = *knobs[i];
        knob.slider.setBounds (x, y, s, kh);
        knob.nameLabel.setBounds (x + s + 6, y, lw, nh);
        knob.valueLabel.setBounds (x + s + 6, y + nh, lw, kh - nh);
    }
    // The pad gets what is left below the knobs: 540 x 266 from y = 344 at the default size.
    pad.setBounds (10, t + k + 10, std::max (0, W - 20), std::max (0, H - t - k - 20));
}
} // namespace brvl_dholari
