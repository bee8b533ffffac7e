/*
 * Draws the plugin's editor and ties its controls to the processor's parameter tree. The
 * constructor makes a knob for each parameter id in a list, then three equaliser pads, each a
 * painted area with a Q knob, and lays them out at fixed pixel positions. Sliders and the
 * frequency box follow their parameters through attachments. The pads have none for frequency and
 * gain: mouse events write those parameters directly, and painting reads them back. A timer
 * repaints the pads and renames the tone button, so changes made elsewhere show too. Knobs must
 * exist before labels and layout, which look them up by id.
 */
#include "hosted/humtape/HumtapeEditor.h"

#include "hosted/humtape/HumtapeProcessor.h"

#include <cstdio>

namespace brvl_humtape
{
namespace
{
// One knob's place in the grid. labelY is the top of the label and size the side of the square
// knob beneath it. "Hum Vol" has column 0, labelY 100 and size 65, so its label starts at x 15, y
// 100 and its knob at x 28, y 118.
struct Cell
{
    const char* label;
    const char* paramId;
    int column, labelY, size;
};

// The knob grid: six columns 92 wide from x 15, the label 18 high above the
// knob.
const Cell cells[] = {
    { "Hum Vol", "humVol", 0, 100, 65 },
    { "Hum Pan", "humPan", 1, 100, 65 },
    { "Hum Stereo", "humStereo", 2, 100, 65 },
    { "Hum Drift", "humDrift", 3, 100, 65 },
    { "H/N Mult", "mix", 5, 100, 65 },
    // Two pixels below the value boxes of the knobs above, which their
    // captions would touch at 180.
    { "Drift Rate", "humDriftRate", 3, 182, 45 },
    { "Drift Depth", "humDriftDepth", 4, 182, 45 },
    { "Saturation", "saturation", 5, 182, 45 },
    { "Noise Vol", "noiseVol", 0, 450, 65 },
    { "Noise Pan", "noisePan", 1, 450, 65 },
    { "Noise Stereo", "noiseStereo", 2, 450, 65 },
    { "Input Mix", "inputVol", 3, 450, 65 },
    { "Input Drift", "inputDrift", 4, 450, 65 },
    { "Wobble", "inputWobble", 5, 450, 65 },
    { "Drift Rate", "inputDriftRate", 0, 540, 45 },
    { "Drift Depth", "inputDriftDepth", 1, 540, 45 },
    { "Wob Rate", "inputWobbleRate", 2, 540, 45 },
    { "Wob Depth", "inputWobbleDepth", 3, 540, 45 },
    { "Delay Base", "inputDelayBase", 4, 540, 45 },
    { "Delay Mod", "inputDelayMod", 5, 540, 45 },
};

const juce::uint32 bandColours[3] = { 0xff6699ff, 0xff99ff66, 0xffff9966 };
const char* const bandNames[3] = { "LOW", "MID", "HIGH" };

// Left edge of a 92 px column: column 0 starts at 15 and column 5 at 475, so the last one ends at
// 567, inside the 580 px editor.
int columnX (int column) { return 15 + 92 * column; }

// Gives null for an id the tree doesn't hold, so callers test the result before using it.
juce::RangedAudioParameter* param (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getParameter (id);
}
} // namespace

// Order matters here. setSize already triggers resized, which returns at once because no knobs
// exist yet; labels can be set only after the knobs they look up are made; and the layout is run
// by hand at the end, as the size doesn't change again.
HumtapeAudioProcessorEditor::HumtapeAudioProcessorEditor (HumtapeAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (580, 620);
    auto& tree = processor.getParameterTree();

    // Each id here gets one knob. The ids must cover those in the cell table and the three per
    // harmonic (level, RandAmt, RandSpd) that the layout looks up. An id listed twice would make
    // two knobs, of which findKnob would reach only the first.
    juce::StringArray order { "mix",      "humVol",       "humPan",        "humStereo",
                              "humDrift", "humDriftRate", "humDriftDepth", "saturation" };
    for (int n = 1; n <= 6; ++n)
        order.addArray (
            { "h" + juce::String (n), "h" + juce::String (n) + "RandAmt", "h" + juce::String (n) + "RandSpd" });
    order.addArray ({ "noiseVol", "noisePan", "noiseStereo", "inputVol", "inputDrift", "inputDriftRate",
                      "inputDriftDepth", "inputWobble", "inputWobbleRate", "inputWobbleDepth", "inputDelayBase",
                      "inputDelayMod" });
    for (const auto& id : order)
    {
        // Held by pointer so that the slider and label keep their addresses when the vector grows;
        // the editor's child list and the attachment both refer to them.
        auto knob = std::make_unique<Knob>();
        knob->paramId = id;
        knob->slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->slider.setLookAndFeel (&look);
        knob->label.setJustificationType (juce::Justification::centred);
        knob->attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, knob->slider);
        addAndMakeVisible (knob->slider);
        addAndMakeVisible (knob->label);
        knobs.push_back (std::move (knob));
    }
    for (const auto& cell : cells)
        if (auto* k = findKnob (cell.paramId))
            k->label.setText (cell.label, juce::dontSendNotification);
    for (int n = 1; n <= 6; ++n)
    {
        // These lookups aren't tested for null: they rely on the loop above having added the same
        // ids for n from 1 to 6.
        findKnob ("h" + juce::String (n))->label.setText (juce::String (n) + "x", juce::dontSendNotification);
        findKnob ("h" + juce::String (n) + "RandAmt")->label.setText ("Flc", juce::dontSendNotification);
        findKnob ("h" + juce::String (n) + "RandSpd")->label.setText ("Spd", juce::dontSendNotification);
    }
    for (auto& knob : knobs)
    {
        // Picks out by name the knobs laid out small: those of size 45 in the cell table and the
        // harmonics' 46 px wide pairs. A new small knob whose id fits none of these patterns would
        // get the larger value box.
        const bool small = knob->paramId.contains ("Rand") || knob->paramId.endsWith ("Rate")
                           || knob->paramId.endsWith ("Depth") || knob->paramId == "saturation"
                           || knob->paramId.startsWith ("inputDelay");
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, small ? 60 : 70, small ? 14 : 16);
    }

    for (int b = 0; b < 3; ++b)
    {
        auto& pad = pads[(size_t) b];
        pad.colour = juce::Colour (bandColours[b]);
        pad.name.setText (bandNames[b], juce::dontSendNotification);
        pad.name.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (pad.name);
        pad.q.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        pad.q.setLookAndFeel (&padLook);
        // No value box, since the readout painted under the pad already shows Q.
        pad.q.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        pad.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            tree, "eqQ" + juce::String (b + 1), pad.q);
        addAndMakeVisible (pad.q);
    }

    baseFreqLabel.setText ("Base Freq", juce::dontSendNotification);
    baseFreqLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (baseFreqLabel);
    // The items must be in the box before the attachment is made, because the attachment selects
    // the current value's item as it is constructed.
    baseFreqBox.addItem ("50 Hz", 1);
    baseFreqBox.addItem ("60 Hz", 2);
    baseFreqAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "freqMode", baseFreqBox);
    addAndMakeVisible (baseFreqBox);
    randomToneButton.setButtonText ("Rand");
    randomToneButton.onClick = [this] { processor.toggleRandomTone(); };
    addAndMakeVisible (randomToneButton);

    resized();
    // About 30 ticks a second.
    startTimer (33);
}

HumtapeAudioProcessorEditor::~HumtapeAudioProcessorEditor()
{
    // The destructor body runs before the members are destroyed, so the sliders let go of the look
    // objects while these still exist, whatever order the members are declared in.
    stopTimer();
    for (auto& knob : knobs)
        knob->slider.setLookAndFeel (nullptr);
    for (auto& pad : pads)
        pad.q.setLookAndFeel (nullptr);
}

HumtapeLook::HumtapeLook (int m) : margin (m)
{
    // Takes over the colours of the application's default look when that is a V4 one. This has to
    // come before the setColour calls below, since setting a scheme resets the widget colours.
    if (auto* current = dynamic_cast<juce::LookAndFeel_V4*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        setColourScheme (current->getCurrentColourScheme());
    // The standard look's ring (0xff263238) reads at 1.3:1 on this panel's
    // 0xff1a1a1a and its value arc (0xff181f22) not at all: a knob showed its
    // thumb alone. Each is taken lighter, hue kept, the ring until it reads
    // on the panel and the header, the arc until it reads on them and along
    // the ring.
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff314148));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff475c64));
}

void HumtapeLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    // The base look draws in its bounds less 10 px a side.
    const int grow = 10 - margin;
    // Widening the bounds by 10 less the margin leaves just the margin after the base look's own
    // inset. With a margin of 4, grow is 6: a 30 px knob is passed on as 42 px, the base takes off
    // 20, and the ring is 22 px across, 4 px clear on each side.
    LookAndFeel_V4::drawRotarySlider (g, x - grow, y - grow, width + 2 * grow, height + 2 * grow, position, startAngle,
                                      endAngle, slider);
}

// Linear search by parameter id; null when no knob has it.
HumtapeAudioProcessorEditor::Knob* HumtapeAudioProcessorEditor::findKnob (const juce::String& paramId)
{
    for (auto& k : knobs)
        if (k->paramId == paramId)
            return k.get();
    return nullptr;
}

// "Restore" while the harmonics are off their defaults (a roll is playing).
void HumtapeAudioProcessorEditor::showToneButtonState()
{
    // Only h1 is compared. Both values are normalised to 0 to 1, so the tolerance is a thousandth
    // of the range and absorbs float rounding.
    if (auto* h1 = param (processor.getParameterTree(), "h1"))
        randomToneButton.setButtonText (std::abs (h1->getValue() - h1->getDefaultValue()) > 0.001f ? "Restore"
                                                                                                   : "Rand Tone");
}

void HumtapeAudioProcessorEditor::timerCallback()
{
    showToneButtonState();
    // The pads are painted straight from the parameters and hear of no changes, so host automation
    // shows only through this repaint.
    repaint (eqRepaintArea);
}

void HumtapeAudioProcessorEditor::mouseDown (const juce::MouseEvent& e) { setEqBandFromMouse (e); }
void HumtapeAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e) { setEqBandFromMouse (e); }

// Shared by press and drag. The pad is looked up afresh for each event, so a drag changes nothing
// while it is outside the pads, and one that crosses into another pad moves that pad's band.
void HumtapeAudioProcessorEditor::setEqBandFromMouse (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;
    const auto point = e.position;
    auto& tree = processor.getParameterTree();
    for (int b = 0; b < 3; ++b)
    {
        const auto& area = pads[(size_t) b].area;
        if (! area.contains (point))
            continue;
        const auto n = juce::String (b + 1);
        // The position in the pad is the normalised value, with y turned over so that the top is
        // the highest gain. In the first pad (x 200, y 25, 100 by 35) a click at 225, 32 sets
        // frequency to 0.25 and gain to 1 - 7/35 = 0.8.
        if (auto* f = param (tree, "eqFreq" + n))
            f->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (point.x - area.getX()) / area.getWidth()));
        if (auto* g = param (tree, "eqGain" + n))
            g->setValueNotifyingHost (1.0f - juce::jlimit (0.0f, 1.0f, (point.y - area.getY()) / area.getHeight()));
    }
}

juce::String HumtapeAudioProcessorEditor::frequencyText (float hz)
{
    if (hz < 1000.0f)
    {
        char text[32];
        // %g drops trailing zeros, so 250 gives "250Hz" and 62.5 gives "62.5Hz". From 1000 up the
        // text has one decimal in kHz: 2500 gives "2.5kHz".
        std::snprintf (text, sizeof (text), "%g", (double) hz);
        return juce::String (text) + "Hz";
    }
    return juce::String (hz / 1000.0f, 1) + "kHz";
}

juce::String HumtapeAudioProcessorEditor::bandReadout (int band) const
{
    auto& tree = processor.getParameterTree();
    const auto n = juce::String (band + 1);
    auto* f = param (tree, "eqFreq" + n);
    auto* g = param (tree, "eqGain" + n);
    if (f == nullptr || g == nullptr)
        return {};
    // Parameters hold normalised values; this turns them into hertz and decibels for display. A
    // full readout looks like "250Hz| -3.5dB| Q 0.7".
    const float hz = f->convertFrom0to1 (f->getValue());
    const float db = g->convertFrom0to1 (g->getValue());
    return frequencyText (hz) + "| " + juce::String (db, 1) + "dB| Q "
           + juce::String (pads[(size_t) band].q.getValue(), 1);
}

// Paints from back to front: background, quarter grid, centre line, border, cross lines, handle,
// readout. Position uses the same mapping as the mouse code, run backwards, so the cross lines
// meet where the pointer was.
void HumtapeAudioProcessorEditor::drawEqBandPad (juce::Graphics& g, int band) const
{
    auto& tree = processor.getParameterTree();
    const auto n = juce::String (band + 1);
    auto* f = param (tree, "eqFreq" + n);
    auto* gain = param (tree, "eqGain" + n);
    if (f == nullptr || gain == nullptr)
        return;
    const auto& pad = pads[(size_t) band];
    const auto a = pad.area;
    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRect (a);
    g.setColour (juce::Colour (0xff333333));
    for (int i = 1; i <= 3; ++i)
    {
        g.drawLine (a.getX() + a.getWidth() * (float) i / 4.0f, a.getY(), a.getX() + a.getWidth() * (float) i / 4.0f,
                    a.getBottom(), 1.0f);
        g.drawLine (a.getX(), a.getY() + a.getHeight() * (float) i / 4.0f, a.getRight(),
                    a.getY() + a.getHeight() * (float) i / 4.0f, 1.0f);
    }
    g.setColour (juce::Colour (0xff555555));
    g.drawLine (a.getX(), a.getCentreY(), a.getRight(), a.getCentreY(), 1.5f);
    g.setColour (juce::Colour (0xff444444));
    g.drawRect (a, 2.0f);

    const float X = a.getX() + a.getWidth() * f->getValue();
    const float Y = a.getY() + a.getHeight() * (1.0f - gain->getValue());
    // The cast selects the 0 to 255 overload of withAlpha; a bare int would be ambiguous between
    // that and the float one.
    g.setColour (pad.colour.withAlpha ((juce::uint8) 0x4c));
    g.drawLine (X, a.getY(), X, a.getBottom(), 1.0f);
    g.drawLine (a.getX(), Y, a.getRight(), Y, 1.0f);
    g.setColour (pad.colour);
    // The handle, ring and all, stays whole inside the pad's border at the
    // ends of the ranges; the cross lines above mark the exact point.
    constexpr float inset = 2.0f + 7.0f;
    // The inset is the 2 px border plus the handle's 6 px radius and half its 2 px ring. In a pad
    // from 200 to 300 the handle's centre stays within 209 to 291. The inner jmax keeps the upper
    // limit from falling below the lower one when the pad is narrower than two insets.
    const float hx = juce::jlimit (a.getX() + inset, juce::jmax (a.getX() + inset, a.getRight() - inset), X);
    const float hy = juce::jlimit (a.getY() + inset, juce::jmax (a.getY() + inset, a.getBottom() - inset), Y);
    g.fillEllipse (hx - 6.0f, hy - 6.0f, 12.0f, 12.0f);
    // Moves a channel a third of the way to white: 102 becomes 255 - 153 * 2 / 3 = 153, and 255
    // stays as it is.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 2 / 3); };
    g.setColour (juce::Colour (lighten (pad.colour.getRed()), lighten (pad.colour.getGreen()),
                               lighten (pad.colour.getBlue()), pad.colour.getAlpha()));
    g.drawEllipse (hx - 6.0f, hy - 6.0f, 12.0f, 12.0f, 2.0f);

    // The readout is centred under the pad unless the Q knob on the pad's
    // left edge would run into its first letters: then it starts just right
    // of the knob's drawn ring.
    g.setColour (juce::Colours::white);
    const juce::Font font (10.0f);
    g.setFont (font);
    const auto text = bandReadout (band);
    // Rounded up with 2 px to spare, so that text which fits isn't cut to an ellipsis by its own
    // box.
    const float width = std::ceil (font.getStringWidthFloat (text)) + 2.0f;
    // The framework's ring: its radius within the look's margin, its thumb
    // reaching half its line width beyond it.
    const float radius = (float) (juce::jmin (pad.q.getWidth(), pad.q.getHeight()) - 2 * padLook.margin) / 2.0f;
    // Knob centre plus radius, thumb overhang and a 2 px gap. If the margin were 5, a 30 px knob
    // centred at 200 would have radius 10 and overhang 2.5, giving 214.5; a readout 80 px wide,
    // centred from 210, would then start at 214.5 instead.
    const float knobRight = (float) pad.q.getX() + (float) pad.q.getWidth() / 2.0f + radius
                            + juce::jmin (8.0f, radius * 0.5f) / 2.0f + 2.0f;
    const float left = juce::jmax (a.getX() + (a.getWidth() - width) / 2.0f, knobRight);
    g.drawText (text, juce::Rectangle<float> (left, a.getBottom() + 2.0f, juce::jmin (width, a.getWidth()), 15.0f),
                juce::Justification::centredLeft, true);
}

void HumtapeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colour (0xff222222));
    // The header band goes down before the pads, which lie on it.
    g.fillRect (0, 0, getWidth(), 90);
    g.setColour (juce::Colour (0xffcc9966));
    g.setFont (juce::Font (26.0f, juce::Font::bold));
    g.drawText ("Humtape", 20, 15, 200, 30, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff888888));
    g.setFont (juce::Font (12.0f));
    g.drawText ("Tape & Power Hum", 20, 42, 200, 20, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xb2cc9966));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("HUM & MAIN", 15, 85, 150, 20, juce::Justification::centredLeft, true);
    g.drawText ("RESONANCES", 15, 245, 150, 20, juce::Justification::centredLeft, true);
    g.drawText ("NOISE & INPUT", 15, 435, 150, 20, juce::Justification::centredLeft, true);
    for (int b = 0; b < 3; ++b)
        drawEqBandPad (g, b);
}

// Places everything at constants matched to the 580 by 620 size; nothing here scales with the
// editor.
void HumtapeAudioProcessorEditor::resized()
{
    // The size is set before the knobs are made.
    if (knobs.empty())
        return;
    for (const auto& cell : cells)
        if (auto* k = findKnob (cell.paramId))
        {
            const int x = columnX (cell.column);
            k->label.setBounds (x, cell.labelY, 92, 18);
            k->slider.setBounds (x + (92 - cell.size) / 2, cell.labelY + 18, cell.size, cell.size);
        }
    for (int n = 1; n <= 6; ++n)
    {
        const int x = columnX (n - 1);
        auto* level = findKnob ("h" + juce::String (n));
        auto* depth = findKnob ("h" + juce::String (n) + "RandAmt");
        auto* speed = findKnob ("h" + juce::String (n) + "RandSpd");
        level->label.setBounds (x, 260, 92, 18);
        // A 70 px knob centred in the 92 px column, hence the offset of 11.
        level->slider.setBounds (x + 11, 278, 70, 70);
        depth->label.setBounds (x, 354, 46, 14);
        // Side by side in the column's two halves, each knob and value box
        // clear of its neighbours'.
        depth->slider.setBounds (x, 368, 46, 50);
        speed->label.setBounds (x + 46, 354, 46, 14);
        speed->slider.setBounds (x + 46, 368, 46, 50);
    }
    // These three fill column 4 of the top row, whose x is 383 and which the cell table leaves
    // empty.
    baseFreqLabel.setBounds (383, 100, 92, 18);
    baseFreqBox.setBounds (383, 122, 82, 24);
    randomToneButton.setBounds (383, 152, 82, 24);
    const int padX[3] = { 200, 320, 440 };
    for (int b = 0; b < 3; ++b)
    {
        auto& pad = pads[(size_t) b];
        // This rectangle serves both the painting and the mouse hit test, so moving a pad here
        // moves both.
        pad.area = { (float) padX[b], 25.0f, 100.0f, 35.0f };
        pad.name.setBounds (padX[b], 9, 100, 14);
        // Centred on the pad's left edge and starting 2 px below its bottom, level with the
        // readout, which is why the readout may have to shift right.
        pad.q.setBounds (padX[b] - 15, 62, 30, 30);
    }
}
} // namespace brvl_humtape
