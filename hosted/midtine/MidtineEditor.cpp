/*
 * Shows the filter bank's controls and draws its frequency response above them. Attachments tie
 * the controls to the processor's parameters, and a timer repaints about 30 times a second so the
 * curve follows the processor's gliding values. One spread knob serves two parameters and is bound
 * again when the spread mode changes. The curve is computed here from the current settings, not
 * measured from audio.
 */
#include "hosted/midtine/MidtineEditor.h"

#include "hosted/midtine/MidtineProcessor.h"
#include "modules/filter/FilterMath.h"

#include <cmath>

namespace brvl_midtine
{
namespace
{
const juce::Colour cyan (0xff00ffffu);
// The cyan at the lightness where white text on it reads at 3:1.
const juce::Colour cyanUnderWhite (0xff009e9eu);

// An unknown id reads as 0 instead of following a null pointer.
float raw (const juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* v = state.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}
} // namespace

MidtineAudioProcessorEditor::MidtineAudioProcessorEditor (MidtineAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    auto& state = processor.parameters;
    setupKnob (gain, gainCaption, "Main Gain (dB)");
    setupKnob (centre, centreCaption, "Center Freq");
    setupKnob (tines, tinesCaption, "Tines");
    setupKnob (spread, spreadCaption, "Spread (Hz)");
    setupKnob (resonance, resonanceCaption, "Resonance");
    setupKnob (dampening, dampeningCaption, "Dampening");
    gainAttachment = std::make_unique<SliderAttachment> (state, "gain", gain);
    centreAttachment = std::make_unique<SliderAttachment> (state, "freq", centre);
    tinesAttachment = std::make_unique<SliderAttachment> (state, "amount", tines);
    resonanceAttachment = std::make_unique<SliderAttachment> (state, "q", resonance);
    dampeningAttachment = std::make_unique<SliderAttachment> (state, "damp", dampening);

    // This attachment needs a reference to the parameter itself, so it is made only when the
    // parameter exists.
    if (auto* linear = state.getParameter ("linear"))
        linearAttachment = std::make_unique<juce::ButtonParameterAttachment> (*linear, linearView, state.undoManager);
    linearView.setClickingTogglesState (true);
    linearView.setColour (juce::TextButton::buttonOnColourId, cyanUnderWhite);
    linearView.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (linearView);

    // Item ids start at 1 because JUCE keeps 0 for "nothing selected". The order of the items
    // matters more than the ids: Regular, Wrap and Mirror stand for the parameter values 0, 1 and
    // 2.
    mode.addItem ("Regular Mode", 1);
    mode.addItem ("Wrap Mode", 2);
    mode.addItem ("Mirror Mode", 3);
    mode.setSelectedId (1, juce::dontSendNotification);
    mode.setColour (juce::ComboBox::backgroundColourId, cyanUnderWhite);
    mode.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    mode.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    mode.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    addAndMakeVisible (mode);
    // Made after the items are added, since the attachment picks the entry from the parameter's
    // value and the number of items.
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "freqMode", mode);

    title.setText ("Midtine by brimvale", juce::dontSendNotification);
    title.setFont (juce::Font (28.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    warning.setText ("Using Wrap/Mirror Mode while Multiplicative is active is an experimental feature!",
                     juce::dontSendNotification);
    warning.setFont (juce::Font (12.0f, juce::Font::italic));
    warning.setColour (juce::Label::textColourId, juce::Colour (0xe6ffffffu));
    warning.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (warning);

    for (auto* toggle : { &multiplicative, &wet, &limiter })
    {
        toggle->setClickingTogglesState (true);
        toggle->setColour (juce::TextButton::buttonOnColourId, cyan);
        addAndMakeVisible (*toggle);
    }
    limiter.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    multiplicativeAttachment = std::make_unique<ButtonAttachment> (state, "spreadMode", multiplicative);
    wetAttachment = std::make_unique<ButtonAttachment> (state, "wetOnly", wet);
    limiterAttachment = std::make_unique<ButtonAttachment> (state, "hardLimiter", limiter);

    multiplicative.onClick = [this] { bindSpreadKnob(); };
    // Called once by hand after the switch has its attachment, so the toggle already shows the
    // stored mode and the knob starts on the right parameter.
    bindSpreadKnob();

    setupKnob (smoothing, smoothingCaption, "Transition Smoothing Time");
    // Has to follow setupKnob(), which gives each knob a text box; the caption's smaller font
    // below overrides it in the same way.
    smoothing.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    smoothingCaption.setFont (juce::Font (12.0f));
    smoothingCaption.setColour (juce::Label::textColourId, juce::Colours::white);
    smoothingAttachment = std::make_unique<SliderAttachment> (state, "smoothTime", smoothing);

    // Setting the size calls resized(), so it comes after the controls are set up.
    setSize (600, 550);
    startTimer (33);
}

MidtineAudioProcessorEditor::~MidtineAudioProcessorEditor()
{
    // The timer stops first, because its callback could otherwise bind the spread knob again
    // during the teardown. The attachments then go while their controls still exist, as each one
    // has to unregister from its control.
    stopTimer();
    gainAttachment.reset();
    centreAttachment.reset();
    tinesAttachment.reset();
    resonanceAttachment.reset();
    dampeningAttachment.reset();
    smoothingAttachment.reset();
    spreadHzAttachment.reset();
    spreadRatioAttachment.reset();
    linearAttachment.reset();
    multiplicativeAttachment.reset();
    wetAttachment.reset();
    limiterAttachment.reset();
    modeAttachment.reset();
}

// Gives a knob and its caption the common look and makes both visible. It sets no range or value;
// those come from the attachment made afterwards.
void MidtineAudioProcessorEditor::setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
    knob.setColour (juce::Slider::rotarySliderFillColourId, cyan);
    knob.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    addAndMakeVisible (knob);
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (14.0f));
    addAndMakeVisible (caption);
}

void MidtineAudioProcessorEditor::bindSpreadKnob()
{
    // Both bindings are dropped before a new one is made. With two attachments on the slider, one
    // drag would write both parameters, and each parameter would pull the knob to its own value.
    // The new attachment also brings its parameter's range to the knob.
    spreadHzAttachment.reset();
    spreadRatioAttachment.reset();
    if (multiplicative.getToggleState())
        spreadRatioAttachment = std::make_unique<SliderAttachment> (processor.parameters, "spreadRatio", spread);
    else
        spreadHzAttachment = std::make_unique<SliderAttachment> (processor.parameters, "spreadHz", spread);
}

void MidtineAudioProcessorEditor::timerCallback()
{
    const bool ratio = raw (processor.parameters, "spreadMode") > 0.5f;
    // Host automation turns the switch without a click: follow it here.
    if (ratio != (spreadRatioAttachment != nullptr))
        bindSpreadKnob();
    const juce::String suffix = ratio ? " x" : " Hz";
    // The suffix is set only when it changes, so the text box is not refreshed at every tick.
    if (spread.getTextValueSuffix() != suffix)
        spread.setTextValueSuffix (suffix);
    // Repaints even when no control moved, because the processor's current values may still be
    // gliding.
    repaint();
}

void MidtineAudioProcessorEditor::resized()
{
    auto inner = getLocalBounds().reduced (20);
    // The margin of 20 and the height of 180 match displayBox(), which draws in the space left
    // free here.
    inner.removeFromTop (180);
    auto heading = inner.removeFromTop (60);
    title.setBounds (heading.removeFromTop (35));
    warning.setBounds (heading.removeFromTop (25));
    inner.removeFromTop (15);

    auto right = inner.removeFromRight (150);
    auto left = inner;
    left.removeFromRight (20);
    // At 600 by 550 the knob area is 560 - 150 - 20 = 390 wide, so a column takes 130. The last
    // cell of each row takes what remains, and with it the pixels lost in the division.
    const int column = left.getWidth() / 3;
    auto rowOne = left.removeFromTop (left.getHeight() / 2);
    auto rowTwo = left;
    // The cell arrives by value, so cutting off the 20 pixel caption strip leaves the caller's row
    // untouched.
    auto place = [] (juce::Rectangle<int> cell, juce::Label& caption, juce::Slider& knob) {
        caption.setBounds (cell.removeFromTop (20));
        knob.setBounds (cell);
    };
    place (rowOne.removeFromLeft (column), centreCaption, centre);
    place (rowOne.removeFromLeft (column), gainCaption, gain);
    place (rowOne, resonanceCaption, resonance);
    place (rowTwo.removeFromLeft (column), tinesCaption, tines);
    place (rowTwo.removeFromLeft (column), spreadCaption, spread);
    place (rowTwo, dampeningCaption, dampening);

    linearView.setBounds (right.removeFromTop (25));
    right.removeFromTop (5);
    limiter.setBounds (right.removeFromTop (25));
    right.removeFromTop (5);
    multiplicative.setBounds (right.removeFromTop (25));
    right.removeFromTop (5);
    wet.setBounds (right.removeFromTop (25));
    right.removeFromTop (5);
    mode.setBounds (right.removeFromTop (25));
    right.removeFromTop (10);
    smoothingCaption.setBounds (right.removeFromTop (20));
    // The smoothing knob takes the height that is left, but never more than its width. At 600 by
    // 550 the column has 255 - 175 = 80 pixels left, so the knob is 130 wide and 80 high. The
    // lower bound of 0 guards against a negative width in a tiny window.
    const int knobWidth = std::max (0, right.getWidth() - 20);
    smoothing.setBounds (right.getX() + 10, right.getY(), knobWidth, std::min (right.getHeight(), knobWidth));
}

// Clamped so that a window smaller than its margins gives an empty box, not a negative one. At 600
// by 550 it is 560 by 180.
juce::Rectangle<float> MidtineAudioProcessorEditor::displayBox() const
{
    return { 20.0f, 20.0f, (float) std::max (getWidth() - 40, 0), (float) std::min (std::max (getHeight() - 40, 0), 180) };
}

// Maps 10 Hz to the left edge and 20 kHz to the right one. On the logarithmic scale 1000 Hz lies
// at 2 / 3.301 = 0.606 of the width, on the linear one at 990 / 19990 = 0.05. The result is not
// clamped, and the logarithm needs a frequency above zero.
float MidtineAudioProcessorEditor::frequencyToX (float hz) const
{
    const auto box = displayBox();
    const float t = raw (processor.parameters, "linear") > 0.5f ? (hz - 10.0f) / (20000.0f - 10.0f)
                                                                : std::log10 (hz / 10.0f) / std::log10 (20000.0f / 10.0f);
    return box.getX() + box.getWidth() * t;
}

void MidtineAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The turquoise to blue at four fifths of their lightness: the white
    // texts over the upper half read under 3:1 on the brighter ones.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00c4aau), 0.0f, 0.0f, juce::Colour (0xff005f92u), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    const auto box = displayBox();
    g.setColour (juce::Colour (0x66000000u));
    g.fillRoundedRectangle (box, 6.0f);
    drawResponse (g, box);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
}

// Draws the grid, then rebuilds the bells from the current settings and plots their summed
// response. Wet Only and the limiter do not enter into the curve. The pixel loop inverts the
// mapping of frequencyToX(), so the two formulas have to change together or the curve will drift
// from the grid.
void MidtineAudioProcessorEditor::drawResponse (juce::Graphics& g, juce::Rectangle<float> box)
{
    const float left = box.getX(), right = box.getRight(), top = box.getY(), bottom = box.getBottom();
    g.setColour (juce::Colour (0x33ffffffu));
    for (float f : { 10.0f, 100.0f, 1000.0f, 10000.0f })
    {
        const float x = frequencyToX (f);
        if (x < left || x > right)
            continue;
        const int xi = juce::roundToInt (x);
        g.fillRect ((float) xi, top, 1.0f, box.getHeight());
        // Stronger than 0x66, so the axis numbers read at 3:1 on the display.
        g.setColour (juce::Colour (0x99ffffffu));
        g.setFont (11.0f);
        const juce::String label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        g.drawText (label, juce::Rectangle<float> ((float) xi + 3.0f, bottom - 15.0f, 40.0f, 15.0f),
                    juce::Justification::centredLeft, true);
        // Goes back to the faint line colour, since the label has just set a stronger one for its
        // text.
        g.setColour (juce::Colour (0x33ffffffu));
    }
    g.setColour (juce::Colour (0x3300ffffu));
    for (float f : { 20.0f, 20000.0f })
        g.fillRect ((float) juce::roundToInt (frequencyToX (f)), top, 1.0f, box.getHeight());

    // A box narrower than two pixels has no curve to draw (and would divide
    // by its width).
    if (box.getWidth() < 2.0f)
        return;

    const auto& state = processor.parameters;
    const int perSide = std::clamp ((int) raw (state, "amount"), 0, maxTinesPerSide);
    const int foldMode = (int) raw (state, "freqMode");
    const bool multiplicativeSpread = raw (state, "spreadMode") > 0.5f;
    // Gain, centre, Q, damp and spread are the processor's current values, while count and modes
    // come straight from the parameters. A knob turn therefore glides across the display, but a
    // mode change jumps.
    const float gainDb = processor.currentGainDb();
    const float centreHz = processor.currentCentreHz();
    const float q = std::max (processor.currentQ(), 0.1f);
    const float damp = processor.currentDamp();
    // Kept above zero because the multiplicative spread raises it to negative powers, and zero
    // would give infinity there.
    const float spreadValue = std::max (processor.currentSpread(), 0.0001f);
    // The picture uses a fixed rate, so the curve does not depend on the rate the processor runs
    // at. The band top, the bell design and the response below must all use this same value.
    constexpr double displayRate = 44100.0;
    const float top44 = bandTopHz (displayRate);

    std::vector<brimvale::filtermath::BiquadCoefficients<float>> shown;
    shown.reserve ((size_t) tineCapacity);
    for (int i = 0; i <= 2 * perSide; ++i)
    {
        // d runs from -perSide to perSide with the centre at 0, so 2 pairs make 5 bells. Around
        // 1000 Hz a linear spread of 100 Hz gives 800, 900, 1000, 1100 and 1200; a ratio of 1.05
        // puts the first upper bell at 1050 and the second at 1102.5.
        const int d = i - perSide;
        const double rawHz = multiplicativeSpread ? centreHz * std::pow ((double) spreadValue, (double) d)
                                                  : centreHz + d * (double) spreadValue;
        float f = (float) rawHz;
        // Wrap and Mirror bring a bell that left the band back inside. In regular mode it stays
        // where it is and is dropped by the check below.
        if (foldMode == foldWrap)
            f = wrapIntoRangeF (f, bandLowHz, top44);
        else if (foldMode == foldMirror)
            f = mirrorIntoRangeF (f, bandLowHz, top44);
        if (! std::isfinite (f) || f < bandLowHz || f > top44)
            continue;
        // Damping shrinks the decibel gain with the distance from the centre. With 2 pairs, damp
        // 0.5 and 12 dB, the centre keeps 12, the next bells get (1 - 1/3 * 0.5) * 12 = 10 and the
        // outer ones 8. Dividing by perSide + 1 leaves the outermost bells some gain even at full
        // damp, here 4 dB, and avoids a division by zero when there are no pairs.
        const float tineDb = (1.0f - (float) std::abs (d) / (float) (perSide + 1) * damp) * gainDb;
        const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
            displayRate, f, q, juce::Decibels::decibelsToGain (tineDb));
        // JUCE returns b0, b1, b2, a0, a1, a2. The response needs a0 to be 1, so the other five
        // are divided by it and a0 itself is left out.
        const float a0inv = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
        shown.push_back ({ c[0] * a0inv, c[1] * a0inv, c[2] * a0inv, c[4] * a0inv, c[5] * a0inv });
    }

    const bool linear = raw (state, "linear") > 0.5f;
    juce::Path curve;
    bool first = true;
    // One point for each whole pixel column inside the box. In the default layout column 20 stands
    // for 10 Hz and column 580 for 20 kHz.
    for (int px = (int) std::ceil (left); px <= (int) std::floor (right); ++px)
    {
        const float t = ((float) px - left) / box.getWidth();
        const double hz = linear ? 10.0 + 19990.0 * t : 10.0 * std::pow (2000.0, (double) t);
        const double w = 2.0 * brimvale::filtermath::pi * hz / displayRate;
        // Bells in series multiply their magnitudes, so their decibels are added. Without any
        // bells the sum stays 0 and the curve is a flat line at mid height.
        double sum = 0.0;
        for (const auto& c : shown)
        {
            const double m = std::abs (c.response (w));
            // Each bell is held at -100 dB or above, since the logarithm of a zero magnitude would
            // be minus infinity and spoil the path.
            sum += m > 0.0 ? std::max (20.0 * std::log10 (m), -100.0) : -100.0;
        }
        // The box covers -40 dB at the bottom to +40 dB at the top. In a box 180 high, 0 dB lies
        // 90 pixels above the bottom and +20 dB lies 135. Larger sums are not clamped and run past
        // the edge.
        const float y = bottom - box.getHeight() * (float) (sum + 40.0) / 80.0f;
        // The first point starts the path (a path holding only its start
        // still counts as empty, so that cannot be the test).
        if (first)
            curve.startNewSubPath ((float) px, y);
        else
            curve.lineTo ((float) px, y);
        first = false;
    }
    g.setColour (cyan);
    g.strokePath (curve, juce::PathStrokeType (2.5f));
}
} // namespace brvl_midtine
