/*
 * Draws the ShiftwellEQ window and ties its controls to the processor's parameters. A 16 ms timer
 * repaints the curve, and each paint reads the bands' values, phases and spots from the processor
 * and designs the bells anew, so the plot follows the movement without keeping state. Edits go the
 * other way, through attachments that pair controls and parameters by position: slider k, label k
 * and parameter base k belong together, so the text table, the layout and the binding must keep
 * one order. Within a row, slider 5 decides whether slider 6 can be used.
 */
#include "hosted/shiftwelleq/ShiftwellEQEditor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_shiftwelleq
{
namespace
{
// Half of this is 22050 Hz, so the whole drawn range, which ends at 20 kHz, lies below it.
constexpr double displayRate = 44100.0;
// The top of the editor's gradient: a light part reads least on it.
const juce::Colour lightestTeal (0xff00a296);
} // namespace

//==============================================================================
ResponseCurveComponent::ResponseCurveComponent (ShiftwellEQAudioProcessor& p) : processor (p) { startTimer (16); }

ResponseCurveComponent::~ResponseCurveComponent() { stopTimer(); }

// Turns the band's present state into one filter: the parameter values, phase and spots give a
// morph position, and the bell at that position is designed for the display rate. The processor is
// read again on each call, so two calls may give different bells.
brimvale::filtermath::BiquadCoefficients<float> ResponseCurveComponent::bandDesign (int band) const
{
    const auto values = processor.readBand (band);
    auto spots = processor.getBandSpots (band);
    // No generator: the display reads the spots the audio thread left.
    const float m = morphPosition (values, processor.getBandPhase (band), spots, nullptr);
    return designBell (displayRate, bellAt (values, m, 20000.0f));
}

// Gives a linear gain, not dB: 1 means unchanged. The frequency becomes an angle per sample, so
// 11025 Hz is pi / 2. The bell is designed again for each call, which is why curveDb does not use
// this for its columns.
float ResponseCurveComponent::bandMagnitude (int band, float frequency) const
{
    const double w = 2.0 * brimvale::filtermath::pi * (double) frequency / displayRate;
    return (float) std::abs (bandDesign (band).response (w));
}

std::vector<float> ResponseCurveComponent::curveDb (int width) const
{
    // The seven bells are designed once for the whole curve.
    brimvale::filtermath::BiquadCoefficients<float> designs[numBands];
    for (int b = 0; b < numBands; ++b)
        designs[b] = bandDesign (b);
    // A width of 0 or less gives an empty result, and the loop that divides by the width never
    // runs.
    std::vector<float> levels ((size_t) std::max (0, width));
    for (int x = 0; x < width; ++x)
    {
        // Columns are spaced evenly in pitch over three decades: column 0 is 20 Hz, the middle one
        // about 632 Hz, and the last stops just short of 20 kHz.
        const float f = 20.0f * std::pow (1000.0f, (float) x / (float) width);
        const double w = 2.0 * brimvale::filtermath::pi * (double) f / displayRate;
        // The bells are in series, so their gains multiply: two bands at a gain of 2 give 4, about
        // 12 dB.
        double total = 1.0;
        for (auto& d : designs)
            total *= std::abs (d.response (w));
        // The test keeps zero out of the logarithm and also sends a NaN to the floor, since a NaN
        // compares false. Anything quieter than -100 dB is drawn as -100.
        levels[(size_t) x] = total > 0.0 ? (float) std::max (20.0 * std::log10 (total), -100.0) : -100.0f;
    }
    return levels;
}

void ResponseCurveComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0x1a000000));

    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous between
    // that and the float one.
    g.setColour (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x80));
    // One line per octave, from 20 Hz to 10240 Hz. The position undoes the mapping in curveDb, so
    // lines and curve agree: at a width of 1000, 40 Hz falls at x = 100. Change both together.
    if (h > 0)
        for (float f = 20.0f; f < 20000.0f; f *= 2.0f)
            g.fillRect (juce::Rectangle<float> ((float) (int) (std::log (f / 20.0f) / std::log (1000.0f) * (float) w),
                                                0.0f, 1.0f, (float) h));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    if (w > 0)
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (h / 2), (float) w, 1.0f));

    juce::Path path;
    const auto levels = curveDb (w);
    for (int x = 0; x < w; ++x)
    {
        // The height spans 48 dB, with 0 dB on the middle line. At a height of 200, +12 dB gives y
        // = 50 and +24 dB gives y = 0; larger boosts or cuts run out of the component and are
        // clipped.
        const float y = (float) h * (0.5f - levels[(size_t) x] / 48.0f);
        if (x == 0)
            path.startNewSubPath ((float) x, y);
        else
            path.lineTo ((float) x, y);
    }
    g.setColour (juce::Colour (0xff00ffff));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);
}

//==============================================================================
FilterRowComponent::FilterRowComponent (int bandIndex) : band (bandIndex)
{
    // The order is fixed by other code: the editor binds entry k to bandParamBases[k], and entries
    // 5 and 6 are addressed by number as Speed and Pos.
    const char* texts[7][2] = { { "Start Freq", " Hz" }, { "End Freq", " Hz" }, { "Start Vol", "" }, { "End Vol", "" },
                                { "Q", "" },             { "Speed", " s" },     { "Pos", " %" } };
    for (int k = 0; k < 7; ++k)
        setupSlider (sliders[k], texts[k][0], texts[k][1]);
    addAndMakeVisible (shape);
    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    shape.addItemList (shapeNames(), 1);
    // Added after the seven slider labels, so it is labels[7], which resized() places above the
    // shape box.
    auto* wave = labels.add (new juce::Label());
    addAndMakeVisible (wave);
    wave->setText ("Wave", juce::dontSendNotification);
    wave->setFont (juce::Font (12.0f));
    wave->setJustificationType (juce::Justification::centredLeft);

    // Position counts only while the band is held: Speed at 1 ms or less.
    auto& position = sliders[6];
    position.setEnabled (false);
    // Only greys out Position; its value stays as it is. The slider attachment listens separately,
    // so setting this callback does not displace it.
    sliders[5].onValueChange = [this] {
        const bool manual = isManualSpeed ((float) sliders[5].getValue());
        sliders[6].setEnabled (manual);
        sliders[6].setAlpha (manual ? 1.0f : 0.5f);
    };
}

// Appends one label per call, so labels[k] belongs to sliders[k] only while sliders are set up in
// index order. No range is set here: the attachment takes it from the parameter.
void FilterRowComponent::setupSlider (juce::Slider& slider, const juce::String& label, const juce::String& suffix)
{
    addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    slider.setTextValueSuffix (suffix);
    // The look's blue thumb reads at 1.2:1 on the teal: its hue, lightened
    // until it reads at 3:1 there.
    slider.setColour (juce::Slider::thumbColourId,
                      brimvale::readableOn (slider.findColour (juce::Slider::thumbColourId), lightestTeal));
    auto* l = labels.add (new juce::Label());
    addAndMakeVisible (l);
    l->setText (label, juce::dontSendNotification);
    l->setFont (juce::Font (12.0f));
    l->setJustificationType (juce::Justification::centredLeft);
}

void FilterRowComponent::resized()
{
    const int column = getWidth() / 8;
    // Leaves 2 pixels above and below. The label takes at most 15 of the rest and the control what
    // remains: a row 61 high gives 57, split into 15 and 42.
    const int c = std::max (0, getHeight() - 4);
    const int labelHeight = std::min (c, 15);
    auto area = getLocalBounds();
    for (int k = 0; k < 8; ++k)
    {
        const auto cell = area.removeFromLeft (std::min (area.getWidth(), column)).reduced (2);
        labels[k]->setBounds (cell.getX(), 2, cell.getWidth(), labelHeight);
        // Slider and ComboBox have no common type the conditional could pick, so both are cast to
        // their base.
        juce::Component& control = k < 7 ? (juce::Component&) sliders[k] : (juce::Component&) shape;
        control.setBounds (cell.getX(), labelHeight + 2, cell.getWidth(), c - labelHeight);
    }
}

//==============================================================================
ShiftwellEQAudioProcessorEditor::ShiftwellEQAudioProcessorEditor (ShiftwellEQAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), curve (p)
{
    addAndMakeVisible (curve);

    addAndMakeVisible (wetOnly);
    wetOnly.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    // The cyan tick and the look's grey box read at 2.6:1 and 1.8:1 on the
    // teal: each lightened until it reads at 3:1 there.
    wetOnly.setColour (juce::ToggleButton::tickColourId, brimvale::readableOn (juce::Colour (0xff00ffff), lightestTeal));
    wetOnly.setColour (juce::ToggleButton::tickDisabledColourId,
                       brimvale::readableOn (wetOnly.findColour (juce::ToggleButton::tickDisabledColourId), lightestTeal));
    wetOnlyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.apvts, "wet_only", wetOnly);

    addAndMakeVisible (randomize);
    randomize.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff009999));
    randomize.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    randomize.onClick = [this] { processor.randomizeParameters(); };

    for (int b = 0; b < numBands; ++b)
    {
        auto* row = rows.add (new FilterRowComponent (b));
        addAndMakeVisible (row);
        for (int k = 0; k < 7; ++k)
            sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
                p.apvts, bandParamId (bandParamBases[k], b), row->sliders[k]));
        // The attachment turns the parameter value into an item index using the number of items,
        // so the box must be filled first, as the row's constructor does.
        comboAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (
            p.apvts, bandParamId ("waveform", b), row->shape));
        // The speed the attachment set may equal the slider's own start.
        row->sliders[5].onValueChange();
    }
    // Comes last because setSize calls resized(): rows added afterwards would stay without bounds
    // until the next resize.
    setSize (1100, 700);
}

ShiftwellEQAudioProcessorEditor::~ShiftwellEQAudioProcessorEditor()
{
    // The attachments go before the controls they are bound to.
    sliderAttachments.clear();
    comboAttachments.clear();
    wetOnlyAttachment.reset();
}

void ShiftwellEQAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The top of the gradient in its own hue, dark enough for the white texts
    // to read at 3:1 (0xff00eedd leaves them at 1.5:1).
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00a296), 0.0f, 0.0f, juce::Colour (0xff009999), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("ShiftwellEQ by brimvale | For Manual Position Mode set Speed = 0", juce::Rectangle<int> (0, 5, getWidth(), 30),
                juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff00ffff).withAlpha ((juce::uint8) 0x4c));
    if (getWidth() > 0)
        g.fillRect (juce::Rectangle<float> (0.0f, 38.0f, (float) getWidth(), 1.0f));
}

void ShiftwellEQAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (std::min (area.getHeight(), 40));
    randomize.setBounds (top.removeFromLeft (std::min (top.getWidth(), 120)).reduced (5));
    wetOnly.setBounds (top.removeFromRight (std::min (top.getWidth(), 120)).reduced (5));
    curve.setBounds (area.removeFromTop (std::min (area.getHeight(), 200)).reduced (10));
    // Whole pixels only: at 700 high, 460 remain under the bar and the curve, so seven rows get 65
    // each and 5 pixels stay empty at the bottom.
    const int rowHeight = area.getHeight() / numBands;
    for (auto* row : rows)
        row->setBounds (area.removeFromTop (std::min (area.getHeight(), rowHeight)).reduced (5, 2));
}
} // namespace brvl_shiftwelleq
