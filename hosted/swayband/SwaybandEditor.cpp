/*
 * Shows the controls of a moving bandpass effect and a live graph of its band. The constructor
 * ties knobs, note buttons and the seed box to processor parameters, so user changes travel
 * through the attachments. In the other direction a timer fetches the held notes and repaints the
 * graph, for which paint() reads the current centre, pan and limits from the processor. Layout is
 * in fixed pixels: paint() takes the knob labels from the bounds resized() has set, while the
 * graph has its own constants. The look-and-feel draws knobs and buttons and learns of black keys
 * and held notes through component properties.
 */
#include "hosted/swayband/SwaybandEditor.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <cmath>

namespace brvl_swayband
{
namespace
{
const juce::Colour text (0xffe9eef0), base (0xff3b3e41), panel (0xff2e3133), accent (0xff2fd1c0),
    dimText (0xffa5b0b4), white (0xffffffff);

// The panel spans x 40 to 950 and y 486 to 606. Grid, note marks, curve and readout in paint(),
// and the timer's repaint area, use literal positions that fit these values, so moving the graph
// means changing them too.
constexpr int graphX = 40, graphY = 486, graphW = 910, graphH = 120;

// A missing parameter and a non-finite value both give the fallback, so the drawing code always
// has a usable number. Relaxed order is enough, as each value is read on its own.
float rawValue (SwaybandAudioProcessor& p, const char* id, float fallback)
{
    const auto* v = p.parameters.getRawParameterValue (id);
    const float x = v != nullptr ? v->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (x) ? x : fallback;
}

// Parameter id and visible label. An id added here also needs a place() call in resized(), or its
// knob keeps empty bounds and cannot be seen.
const std::pair<const char*, const char*> knobNames[] = {
    { "volDry", "Vol Dry" },       { "volWet", "Vol Wet" },       { "lowLimit", "Low Limit" },
    { "highLimit", "High Limit" }, { "fine", "Fine" },            { "speed", "Speed" },
    { "modType", "Mod Type" },     { "bandwidth", "Bandwidth" },  { "strength", "Strength" },
    { "dist", "Dist" },            { "delaySpeed", "Delay Speed" }, { "delayVol", "Delay Vol" },
    { "autopan", "Autopan" },      { "skewSpeed", "Skew Speed" }, { "skewAmt", "Skew Amt" },
};
} // namespace

juce::String bandReadout (float centreHz, float pan)
{
    const float centre = std::isfinite (centreHz) && centreHz > 0.0f ? centreHz : 1000.0f;
    // Nearest note number, counted so that 440 Hz is 69. The octave is the whole number of twelves
    // less one: 69 / 12 - 1 gives 4.
    const int m = juce::roundToInt (12.0f * std::log2 (centre / 440.0f) + 69.0f);
    juce::String s;
    s << juce::roundToInt (centre) << " Hz  " << getPitchClassName (m) << (m / 12 - 1) << "   pan ";
    // Anything under 2 percent from the middle, or not finite, reads as centred; -0.35 reads "35
    // L".
    if (! std::isfinite (pan) || std::abs (pan) < 0.02f)
        s << "C";
    else
        s << juce::roundToInt (100.0f * std::abs (pan)) << (pan < 0.0f ? " L" : " R");
    return s;
}

// A logarithmic scale with three decades, 20 Hz to 20 kHz, across the graph's width. 200 Hz is one
// decade up, so it lands a third of the way along, at about 343. The frequency must be above zero,
// and values outside the range are not clamped to the panel.
float SwaybandAudioProcessorEditor::xForFrequency (float hz) noexcept
{
    return (float) graphX + (float) graphW * std::log (hz / 20.0f) / std::log (1000.0f);
}

SwaybandAudioProcessorEditor::SwaybandAudioProcessorEditor (SwaybandAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lnf);
    for (const auto& [id, name] : knobNames)
    {
        auto entry = std::make_unique<KnobEntry>();
        entry->label = name;
        auto& s = entry->slider;
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The knobs have no text box, so this popup is where the value appears, on dragging and on
        // hovering.
        s.setPopupDisplayEnabled (true, true, this, 2000);
        s.setTooltip (name);
        addAndMakeVisible (s);
        // With no such parameter the knob is still shown, but moves nothing.
        if (processor.parameters.getParameter (id) != nullptr)
            entry->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                processor.parameters, id, s);
        knobs[id] = std::move (entry);
    }

    addAndMakeVisible (noteLock);
    addAndMakeVisible (midiIn);
    noteLockAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, "noteLock", noteLock);
    midiInAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, "midiLock", midiIn);
    midiIn.setTooltip ("Lock to the notes held on Midi In (while any are held)");

    for (int i = 0; i < 12; ++i)
    {
        auto& t = notes[(size_t) i];
        t.setButtonText (getPitchClassName (i));
        // drawToggleButton reads this to give the sharps a darker face.
        t.getProperties().set ("black", t.getButtonText().contains ("#"));
        addAndMakeVisible (t);
        noteAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, "note" + juce::String (i), t);
    }

    seedBox.setSliderStyle (juce::Slider::IncDecButtons);
    seedBox.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 44, 22);
    seedBox.setColour (juce::Slider::textBoxTextColourId, text);
    seedBox.setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.4f));
    seedBox.setTooltip ("Seed: which of the generator's fixed random sequences the band follows");
    addAndMakeVisible (seedBox);
    seedAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, "seed",
                                                                                            seedBox);
    // Setting the size triggers resized(), so it has to follow the creation of the knobs; findKnob
    // would find none before that, and they would stay without bounds.
    setSize (990, 700);
    // About 30 ticks a second.
    startTimer (33);
}

SwaybandAudioProcessorEditor::~SwaybandAudioProcessorEditor()
{
    stopTimer();
    // Lets go of lnf before it is destroyed with the other members, since components must not
    // point at a look-and-feel that is gone.
    setLookAndFeel (nullptr);
}

// Null for an unknown id; the slider stays owned by the editor.
juce::Slider* SwaybandAudioProcessorEditor::findKnob (const juce::String& id) const
{
    const auto found = knobs.find (id);
    return found != knobs.end() ? &found->second->slider : nullptr;
}

void SwaybandAudioProcessorEditor::resized()
{
    // Knobs are square, and an id without a knob is passed over.
    auto place = [this] (const char* id, int x, int y, int size) {
        if (auto* k = findKnob (id))
            k->setBounds (x, y, size, size);
    };
    place ("volDry", 715, 12, 76);
    place ("volWet", 835, 12, 76);
    const char* row1[] = { "lowLimit", "highLimit", "fine", "speed", "modType", "bandwidth", "strength" };
    // Steps of 130 put the seventh knob at 837 to 933, inside the headings' right edge at 950.
    for (int i = 0; i < 7; ++i)
        place (row1[i], 57 + 130 * i, 158, 96);
    const char* fx[] = { "dist", "delaySpeed", "delayVol" };
    const char* mod[] = { "autopan", "skewSpeed", "skewAmt" };
    for (int i = 0; i < 3; ++i)
    {
        place (fx[i], 53 + 123 * i, 356, 96);
        place (mod[i], 585 + 127 * i, 356, 96);
    }
    noteLock.setBounds (40, 640, 104, 28);
    // The twelfth button ends at 700, which leaves 10 pixels before the Midi In button.
    for (int i = 0; i < 12; ++i)
        notes[(size_t) i].setBounds (152 + 46 * i, 640, 42, 28);
    midiIn.setBounds (710, 640, 72, 28);
    seedBox.setBounds (840, 640, 110, 26);
}

// Only the position and width of the rectangle count; the text height and the rule 22 pixels down
// are fixed.
void SwaybandAudioProcessorEditor::drawSectionHeading (juce::Graphics& g, juce::Rectangle<int> b, const juce::String& t)
{
    g.setColour (text);
    g.setFont (15.0f);
    g.drawText (t, b.getX(), b.getY(), b.getWidth(), 18, juce::Justification::centred, true);
    g.setColour (accent.withAlpha (0.75f));
    g.fillRect (b.getX(), b.getY() + 22, b.getWidth(), 2);
}

void SwaybandAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (base.brighter (0.06f), 0.0f, 0.0f, base.darker (0.12f), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();

    g.setColour (text);
    g.setFont (44.0f);
    g.drawText ("Shiftwell Swayband", 40, 18, 700, 56, juce::Justification::left, true);
    g.setFont (16.0f);
    g.drawText ("by brimvale", 560, 62, 160, 20, juce::Justification::left, true);

    drawSectionHeading (g, { 40, 118, 910, 24 }, "Bandpass Settings (Low/High interchangeable, Default Mod: Random)");
    drawSectionHeading (g, { 40, 318, 370, 24 }, "FX");
    drawSectionHeading (g, { 570, 318, 380, 24 }, "Modulation");

    for (const auto& [id, entry] : knobs)
    {
        const auto b = entry->slider.getBounds();
        g.setColour (text);
        g.setFont (19.0f);
        // Labels may be wider than their knob, so they get 30 pixels more on either side.
        g.drawText (entry->label, b.getX() - 30, b.getBottom() - 2, b.getWidth() + 60, 24, juce::Justification::centred,
                    true);
        if (id == "speed" || id == "modType" || id == "delaySpeed")
            if (auto* parameter = processor.parameters.getParameter (id))
            {
                g.setColour (accent);
                g.setFont (12.0f);
                // For the delay knob this line runs from 471 to 486 and ends exactly where the
                // graph begins, so there is no room for a taller one.
                g.drawText (parameter->getCurrentValueAsText(), b.getX() - 30, b.getBottom() + 19, b.getWidth() + 60,
                            15, juce::Justification::centred, true);
            }
    }

    g.setColour (panel);
    g.fillRoundedRectangle ((float) graphX, (float) graphY, (float) graphW, (float) graphH, 6.0f);

    // Either limit may be the higher one. Sorting them here gives the band a positive width and
    // makes the range test for the note marks work.
    float lo = rawValue (processor, "lowLimit", 200.0f), hi = rawValue (processor, "highLimit", 4000.0f);
    if (lo > hi)
        std::swap (lo, hi);
    {
        const float x = xForFrequency (lo);
        g.setColour (juce::Colour (0x142fd1c0));
        // At least 2 pixels wide, so the band can still be seen when both limits are equal.
        g.fillRect (x, (float) graphY, std::max (xForFrequency (hi) - x, 2.0f), (float) graphH);
    }

    // Loaded once, so the readout and the curve in this paint show the same centre even if the
    // processor moves it meanwhile. The negated test also catches NaN.
    float centre = processor.currentCentreHz.load();
    if (! (std::isfinite (centre) && centre > 0.0f))
        centre = 1000.0f;
    // The readout at the grid's top right: the grid lines break round it
    // rather than run through its letters.
    const auto readout = bandReadout (centre, processor.currentPan.load());
    const juce::Font readoutFont (13.0f);
    const int readoutWidth = (int) std::ceil (readoutFont.getStringWidthFloat (readout));
    // Covers the readout's text with 2 pixels to spare at each side. Its right edge and top must
    // agree with the drawText call further down, which aligns to x 940 and y 502.
    const juce::Rectangle<int> readoutInk (940 - readoutWidth - 2, 502, readoutWidth + 4,
                                           (int) std::ceil (readoutFont.getHeight()) + 1);

    g.setColour (dimText.withAlpha (0.5f));
    g.setFont (10.0f);
    {
        // Restores the clip at the end of this block; otherwise the hole would also be cut from
        // the labels, the curve and the readout itself.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (readoutInk);
        for (const int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
        {
            const int x = (int) xForFrequency ((float) f);
            g.fillRect (x, 500, 1, 106);
        }
    }
    // The labels in a lighter dim text at the grid's alpha: half the dim
    // text itself reads under 3:1 on the panel. And as strong as their
    // small letters need there.
    g.setColour (brimvale::readableTextOn (juce::Colour (0x80c9d0d2), panel));
    for (const int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const int x = (int) xForFrequency ((float) f);
        // 5000 becomes "5k". The division is in whole numbers, so a line at 1500 would be labelled
        // "1k".
        g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f), x - 16, 488, 32, 12,
                    juce::Justification::centred, false);
    }

    if (rawValue (processor, "noteLock", 0.0f) > 0.5f)
    {
        g.setColour (juce::Colour (0x592fd1c0));
        // Note 12 is about 16 Hz and 135 about 19.9 kHz, so the loop covers the whole axis, beyond
        // MIDI's top note 127.
        for (int n = 12; n < 136; ++n)
        {
            // The remainder picks the pitch class: note 69 is governed by "note9".
            if (rawValue (processor, ("note" + juce::String (n % 12)).toRawUTF8(), 0.0f) <= 0.5f)
                continue;
            const float f = 440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f);
            if (f >= lo && f <= hi)
                g.fillRect (xForFrequency (f) - 0.5f, 596.0f, 1.5f, 8.0f);
        }
    }

    // The floor keeps the division in yAt away from zero.
    const float bw = std::max (rawValue (processor, "bandwidth", 0.35f), 0.02f);
    // Turns a pixel column back into a frequency, the inverse of xForFrequency, and gives the
    // curve's height there. The shape is computed for display, not taken from the filter. At the
    // centre d is 0 and y is 506, the peak; at d = 0.5 the height is halved and y is 553, so the
    // bandwidth is the width in octaves at half height.
    auto yAt = [centre, bw] (int j) {
        const float f = 20.0f * std::pow (1000.0f, (float) j / (float) graphW);
        const float d = std::log2 (f / centre) / bw;
        return 600.0f - 94.0f / (1.0f + 4.0f * d * d);
    };
    juce::Path curve;
    curve.startNewSubPath ((float) graphX, yAt (0));
    // The graph's width is even, so steps of 2 end exactly on its right edge.
    for (int j = 2; j <= graphW; j += 2)
        curve.lineTo ((float) (graphX + j), yAt (j));
    // The sine is shifted into 0 to 1, so the line swings between white and the accent.
    g.setColour (white.interpolatedWith (accent, 0.5f + 0.5f * std::sin (glowPhase)));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Drawn after the curve, so the text stays on top where they meet.
    g.setColour (text);
    g.setFont (readoutFont);
    // Below the grid's labels (488 to 500), which it would otherwise cover.
    g.drawText (readout, 50, 502, 890, 100, juce::Justification::topRight, false);

    g.setColour (dimText);
    g.drawText ("Seed", 788, 640, 44, 26, juce::Justification::centredRight, false);
}

void SwaybandAudioProcessorEditor::timerCallback()
{
    // A full swing of the glow takes about 314 ticks, or some ten seconds.
    glowPhase += 0.02f;
    // Bit i stands for note button i: the value 129 has bits 0 and 7 set and marks those two as
    // held.
    const int held = processor.heldPitchClasses.load();
    for (int i = 0; i < 12; ++i)
    {
        auto& t = notes[(size_t) i];
        const bool on = ((held >> i) & 1) != 0;
        // Compared with the last state, so a button is repainted only when its note is pressed or
        // released.
        if ((bool) t.getProperties().getWithDefault ("held", false) != on)
        {
            t.getProperties().set ("held", on);
            t.repaint();
        }
    }
    // Just the graph with a margin of 4 pixels all round, which spares the rest of the window a
    // redraw at every tick.
    repaint (36, 482, 918, 128);
}

void SwaybandAudioProcessorEditor::LNF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                          bool highlighted, bool down)
{
    // The inset leaves room for the 2 pixel outline, and the lower bound of 0 keeps tiny buttons
    // from giving a negative size.
    const juce::Rectangle<float> r (1.5f, 1.5f, std::max ((float) button.getWidth() - 3.0f, 0.0f),
                                    std::max ((float) button.getHeight() - 3.0f, 0.0f));
    const bool on = button.getToggleState();
    // Buttons without these properties, such as the note lock, read as neither black nor held.
    const bool black = (bool) button.getProperties().getWithDefault ("black", false);
    const bool held = (bool) button.getProperties().getWithDefault ("held", false);
    g.setColour (on ? accent.withAlpha (black ? 0.75f : 0.9f) : (black ? panel.darker (0.4f) : panel));
    g.fillRoundedRectangle (r, 4.0f);
    // A held note's white outline takes the place of the hover outline, so it looks the same with
    // the pointer over it.
    if (held)
    {
        g.setColour (white);
        g.drawRoundedRectangle (r, 4.0f, 2.0f);
    }
    else
    {
        g.setColour (accent.withAlpha (highlighted || down ? 0.8f : 0.45f));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }
    // Dark letters on the lit accent face, light ones on the dark face.
    g.setColour (on ? panel : text);
    g.setFont (13.0f);
    g.drawText (button.getButtonText(), r, juce::Justification::centred, true);
}

void SwaybandAudioProcessorEditor::LNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                          float position, float startAngle, float endAngle,
                                                          juce::Slider& slider)
{
    const float size = (float) std::min (width, height);
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;
    const float ring = 0.47f * size, kr = 0.32f * size;
    const float angle = startAngle + position * (endAngle - startAngle);
    // Angles run clockwise from the top: 0 gives the point straight above the centre.
    auto at = [cx, cy] (float a, float q) { return juce::Point<float> (cx + q * std::sin (a), cy - q * std::cos (a)); };

    // The unlit dots mark the knob's range: at 0.12 of the accent they read
    // at 1.25:1 on the panel and a knob at zero shows a lone dot, so they take
    // 0.25, and the pointer's hover still lights them further.
    const float unlit = slider.isMouseOverOrDragging() ? 0.35f : 0.25f;
    for (int i = 0; i <= 30; ++i)
    {
        const auto p = at (startAngle + (endAngle - startAngle) * (float) i / 30.0f, ring);
        // Each fifth of the 31 dots is larger, which marks the range in sixths.
        const float d = i % 5 == 0 ? 3.6f : 2.6f;
        // The small margin keeps rounding from leaving the dot at the exact position unlit. At
        // 0.5, dots 0 to 15 are lit; at 0 only the first is.
        g.setColour (position + 0.001f >= (float) i / 30.0f ? accent : accent.withAlpha (unlit));
        g.fillEllipse (p.x - d * 0.5f, p.y - d * 0.5f, d, d);
    }
    g.setColour (juce::Colour (0x73000000));
    // A shadow 3 pixels wider than the knob and set lower, so most of it shows below. It has to be
    // drawn before the face that covers its middle.
    g.fillEllipse (cx - kr - 1.5f, cy - kr + 1.0f, std::max (2.0f * kr + 3.0f, 0.0f), std::max (2.0f * kr + 3.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4f53), cx, cy - kr, juce::Colour (0xff1f2224), cx,
                                             cy + kr, false));
    g.fillEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);
    g.setColour (juce::Colour (0x995b6166));
    g.drawEllipse (cx - kr + 0.5f, cy - kr + 0.5f, std::max (2.0f * kr - 1.0f, 0.0f), std::max (2.0f * kr - 1.0f, 0.0f),
                   1.0f);
    const auto tip = at (angle, 0.68f * kr);
    g.setColour (accent);
    g.fillEllipse (tip.x - 2.25f, tip.y - 2.25f, 4.5f, 4.5f);
}
} // namespace brvl_swayband
