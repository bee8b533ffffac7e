/*
 * Builds, lays out and paints the effect's editor, and ties its controls to the processor's
 * parameters by id. The mode parameter drives the switch, whose callback runs applyMode; that
 * swaps the two chorus knob pairs, dims the resonance curve box and repaints the headings.
 * Construction order matters, because the switch calls back while it is being built and the final
 * setSize triggers the layout. The layout and the painting use the same fixed column positions, so
 * a column moved in one must move in the other.
 */
#include "hosted/pinecrestfx/PinecrestFXEditor.h"

#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_pinecrestfx
{
//==============================================================================
FXModeSwitch::FXModeSwitch (juce::RangedAudioParameter& mode, std::function<void (int)> change)
    : onChange (std::move (change)), attachment (mode, [this] (float value) {
          // Runs for host automation as well as for clicks. The click handler leaves selected
          // alone, so the picture follows the parameter and not the mouse.
          selected = (int) std::lround (value);
          repaint();
          if (onChange)
              onChange (selected);
      })
{
    setTooltip ("NATIVE: the Pinecrest drive, filters and chorus.  ORIGINAL: the model of the Ridgeline Free drive, "
                "filters and chorus, as in the synth's ORIGINAL engine.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Calls the callback at once, so onChange runs inside this constructor, before the owner holds
    // a pointer to the switch. The owner's handler must not use that pointer.
    attachment.sendInitialUpdate();
}

void FXModeSwitch::mouseDown (const juce::MouseEvent& e)
{
    // At a width of 156, x from 78 upwards picks the right half.
    const int chosen = e.getPosition().x >= getWidth() / 2 ? 1 : 0;
    // A click on the half already chosen sends nothing, so the host sees no empty gesture.
    if (chosen != selected)
        attachment.setValueAsCompleteGesture ((float) chosen);
}

void FXModeSwitch::paint (juce::Graphics& g)
{
    // One pixel less than the component, because the outline is drawn at an offset of 0.5: a 156
    // wide switch spans 0.5 to 155.5 and its 1 pixel line stays inside. The lower limit of 0
    // avoids negative sizes.
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float half = w / 2.0f;
    // At 156 wide, half is 77.5 and each segment 73.5, so the two run from 2.5 to 76 and from 80
    // to 153.5.
    const float s = juce::jmax (juce::jmax (half, 0.0f) - 4.0f, 0.0f), t = juce::jmax (h - 4.0f, 0.0f);

    g.setColour (juce::Colour (0xff0b0e14u));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 5.0f);
    g.setFont (fxFont (10.0f, true));
    for (int i = 0; i < 2; ++i)
    {
        const float x = half * (float) i + 2.5f;
        const bool chosen = i == selected;
        if (chosen)
        {
            g.setGradientFill (
                juce::ColourGradient (fxpalette::accent, x, 2.5f, fxpalette::accentDeep, x, t + 2.5f, false));
            g.fillRoundedRectangle (x, 2.5f, s, t, 4.0f);
        }
        g.setColour (chosen ? fxpalette::white : fxpalette::dimText.withAlpha ((juce::uint8) 178));
        g.drawText (i == 0 ? "NATIVE" : "ORIGINAL", juce::Rectangle<float> (x, 2.5f, s, t),
                    juce::Justification::centred, false);
    }
    g.setColour (fxpalette::accentDeep.withAlpha ((juce::uint8) 230));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 5.0f, 1.0f);
}

//==============================================================================
FXLKnob::FXLKnob (const juce::String& text) : caption (text)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible (slider);
}

// The slider covers the caption strip too. Children paint over their parent, so the caption shows
// only because the look leaves the bottom 13 pixels free.
void FXLKnob::resized() { slider.setBounds (getLocalBounds()); }

void FXLKnob::paint (juce::Graphics& g)
{
    g.setFont (fxFont (9.5f));
    // The caption grey taken as far darker as its small letters need on the
    // panel.
    g.setColour (brimvale::readableTextOn (juce::Colour (0xff606a7au), juce::Colour (0xffcdd2dau)));
    // The 13 must match the strip that drawRotarySlider keeps clear.
    g.drawText (caption, 0, getHeight() - 13, getWidth(), 13, juce::Justification::centred, false);
}

//==============================================================================
PinecrestFXAudioProcessorEditor::PinecrestFXAudioProcessorEditor (PinecrestFXAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setLookAndFeel (&laf);

    for (auto* knob : { &driveKnob, &cutoffKnob, &resonanceKnob, &wetKnob, &timeKnob, &rateKnob, &attackKnob,
                        &decayKnob, &sustainKnob, &releaseKnob, &amountKnob, &retriggerKnob })
        addAndMakeVisible (*knob);
    // Added hidden in the places of the native time and rate knobs. They stay hidden if there is
    // no mode parameter to call applyMode.
    addChildComponent (originalTimeKnob);
    addChildComponent (originalRateKnob);

    // Item ids start at 1 because a combo box uses 0 for no selection. The items must be in before
    // the attachments are made, since an attachment turns the parameter's value into an item index
    // using the item count.
    filterTypeBox.addItemList ({ "LP12", "LP24", "LP24+", "BP", "HP" }, 1);
    resonanceCurveBox.addItemList ({ "Quadratic", "Cubic" }, 1);
    addAndMakeVisible (filterTypeBox);
    addAndMakeVisible (resonanceCurveBox);

    envelopeSwitch.setButtonText ("ENV");
    midiSwitch.setName ("midi");
    midiSwitch.setButtonText ("MIDI");
    addAndMakeVisible (envelopeSwitch);
    addAndMakeVisible (midiSwitch);

    auto& state = p.parameters;
    const std::pair<const char*, FXLKnob*> sliders[] = {
        { "drive", &driveKnob },           { "f_cut", &cutoffKnob },
        { "f_res", &resonanceKnob },       { "h_wet", &wetKnob },
        { "h_time", &timeKnob },           { "h_rate", &rateKnob },
        { "env_atk", &attackKnob },        { "env_dcy", &decayKnob },
        { "env_sus", &sustainKnob },       { "env_rel", &releaseKnob },
        { "env_amt", &amountKnob },        { "env_rtg", &retriggerKnob },
        { "o_h_time", &originalTimeKnob }, { "o_h_rate", &originalRateKnob },
    };
    // An id the state does not hold leaves its knob visible but unattached.
    for (const auto& [id, knob] : sliders)
        if (state.getParameter (id) != nullptr)
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (state, id, knob->slider));
    for (const auto& [id, box] : { std::pair { "f_type", &filterTypeBox }, std::pair { "r_type", &resonanceCurveBox } })
        if (state.getParameter (id) != nullptr)
            boxAttachments.push_back (std::make_unique<ComboBoxAttachment> (state, id, *box));
    for (const auto& [id, button] : { std::pair { "env_on", &envelopeSwitch }, std::pair { "env_midi", &midiSwitch } })
        if (state.getParameter (id) != nullptr)
            buttonAttachments.push_back (std::make_unique<ButtonAttachment> (state, id, *button));

    // Made after the knobs and boxes are set up, because building the switch already runs
    // applyMode on them. Without the parameter the pointer stays null and the native view remains.
    if (auto* mode = state.getParameter ("mode"))
    {
        modeSwitch = std::make_unique<FXModeSwitch> (*mode, [this] (int m) { applyMode (m); });
        addAndMakeVisible (*modeSwitch);
    }

    // Comes last because it triggers resized, which can place the mode switch only once it exists.
    setSize (designWidth, designHeight);
}

// The look is a member and dies with the editor, so it is taken off first; a component must not be
// left pointing at a destroyed look.
PinecrestFXAudioProcessorEditor::~PinecrestFXAudioProcessorEditor()
{
    // The attachments are declared last, so they go before the controls they
    // hold on to.
    setLookAndFeel (nullptr);
}

// Includes both chorus pairs, whichever is showing. The pointers refer to members and are valid
// only while the editor lives.
std::vector<FXLKnob*> PinecrestFXAudioProcessorEditor::allKnobs()
{
    return { &driveKnob,        &cutoffKnob, &resonanceKnob, &wetKnob,     &timeKnob,    &rateKnob,   &originalTimeKnob,
             &originalRateKnob, &attackKnob, &decayKnob,     &sustainKnob, &releaseKnob, &amountKnob, &retriggerKnob };
}

void PinecrestFXAudioProcessorEditor::applyMode (int mode)
{
    // Any value other than 1 shows the native view.
    showingOriginal = mode == 1;
    timeKnob.setVisible (! showingOriginal);
    rateKnob.setVisible (! showingOriginal);
    originalTimeKnob.setVisible (showingOriginal);
    originalRateKnob.setVisible (showingOriginal);
    resonanceCurveBox.setEnabled (! showingOriginal);
    resonanceCurveBox.setAlpha (showingOriginal ? 0.35f : 1.0f);
    resonanceCurveBox.setTooltip (showingOriginal ? "Native mode only: the original filter has its own resonance law"
                                                  : "");
    filterTypeBox.setTooltip (
        showingOriginal ? "Original mode: Chamberlin SVF; LP24+ is the original's 'alternative' 24 dB low-pass" : "");
    // The headings and the subtitle are painted from showingOriginal, so they change only with a
    // repaint.
    repaint();
}

void PinecrestFXAudioProcessorEditor::resized()
{
    // Below the top 50 pixels lie two equal rows: knobs in the upper one, boxes and switches in
    // the lower.
    const int rowHeight = (getHeight() - 50) / 2;
    driveKnob.setBounds (0, 50, 95, rowHeight);
    cutoffKnob.setBounds (117, 50, 95, rowHeight);
    resonanceKnob.setBounds (212, 50, 95, rowHeight);
    wetKnob.setBounds (329, 50, 95, rowHeight);
    timeKnob.setBounds (424, 50, 95, rowHeight);
    // Same place as the native time knob; applyMode shows one of the two at a time.
    originalTimeKnob.setBounds (424, 50, 95, rowHeight);
    rateKnob.setBounds (519, 50, 95, rowHeight);
    originalRateKnob.setBounds (519, 50, 95, rowHeight);
    int i = 0;
    // Six knobs of 80 side by side, from 636 to 1116.
    for (auto* knob : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &amountKnob, &retriggerKnob })
        knob->setBounds (636 + 80 * i++, 50, 80, rowHeight);

    const int boxY = 50 + rowHeight + (rowHeight - 22) / 2;
    // Each 87 wide box is centred under a 95 wide knob, 4 pixels in: 117 + 4 = 121 and 212 + 4 =
    // 216.
    filterTypeBox.setBounds (121, boxY, 87, 22);
    resonanceCurveBox.setBounds (216, boxY, 87, 22);

    // The 37 is the top 50 less half the switch height of 26, which puts the switches on the
    // centre line of the boxes. At a height of 250, 187 + 13 and 189 + 11 both give 200.
    const int switchY = (getHeight() - 50) / 2 + (getHeight() - 50) / 4 + 37;
    // The pair spans 780 to 972, centred on 876 like the six envelope knobs above.
    envelopeSwitch.setBounds (780, switchY, 90, 26);
    midiSwitch.setBounds (882, switchY, 90, 26);

    if (modeSwitch != nullptr)
        modeSwitch->setBounds (140, 6, 156, 22);
}

void PinecrestFXAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // Knob captions pick their readable grey against this same colour, so the two must change
    // together.
    g.setColour (juce::Colour (0xffcdd2dau));
    g.fillRect (0, 34, w, h - 34);
    g.setColour (juce::Colour (0xffc5cad5u));
    // The gaps fill the spaces between the knob groups: 95 to 117, 307 to 329 and 614 to 636.
    for (const int gap : { 95, 307, 614 })
        g.fillRect (gap, 34, 22, h - 34);
    g.setColour (fxpalette::accentDeep.withAlpha ((juce::uint8) 64));
    // The first and last pixel column of each gap, such as 95 and 116.
    for (const int line : { 95, 116, 307, 328, 614, 635 })
        g.fillRect (line, 34, 1, h - 34);
    // Nearly transparent, so it only tints the panel and has to be painted after it.
    g.setColour (fxpalette::envGreen.withAlpha ((juce::uint8) 11));
    g.fillRect (636, 34, w - 636, h - 34);

    g.setFont (fxFont (9.5f, true));
    g.setColour (juce::Colour (0xff606a7au));
    g.drawText ("DRIVE", 0, 37, 95, 12, juce::Justification::centred, false);
    g.drawText (showingOriginal ? "FILTER  (ORIGINAL)" : "FILTER", 117, 37, 190, 12, juce::Justification::centred,
                false);
    g.drawText (showingOriginal ? "CHORUS  (ORIGINAL)" : "CHORUS", 329, 37, 285, 12, juce::Justification::centred,
                false);
    g.setColour (fxpalette::envGreen.darker (0.9f));
    g.drawText ("FILTER ENVELOPE", 636, 37, w - 636, 12, juce::Justification::centred, false);

    g.setColour (juce::Colour (0xff141820u));
    g.fillRect (0, 0, w, 34);
    // Both gradient points share one y, so the colour runs from left to right along the header's
    // last two pixels.
    g.setGradientFill (juce::ColourGradient (fxpalette::accent.withAlpha ((juce::uint8) 230), 0.0f, 34.0f,
                                             fxpalette::accentLight.withAlpha ((juce::uint8) 128), (float) w, 34.0f,
                                             false));
    g.fillRect (0, 32, w, 2);

    g.setFont (fxFont (15.0f, true));
    g.setColour (fxpalette::accent);
    g.drawText ("PINE", 10, 0, 72, 34, juce::Justification::centredLeft, true);
    g.setColour (fxpalette::accentLight);
    g.drawText ("CREST", 57, 0, 55, 34, juce::Justification::centredLeft, true);
    g.setColour (fxpalette::accent.withAlpha ((juce::uint8) 178));
    // "FX" follows "CREST" with a gap, where the bold face makes "CREST" wider
    // than its place before 101 leaves.
    const int fxLeft = juce::jmax (101, 57 + (int) std::ceil (g.getCurrentFont().getStringWidthFloat ("CREST")) + 3);
    // The width is measured with the bold 15 point face still set. A width of 44.2 gives 57 + 45 +
    // 3 = 105, while anything up to 41 stays at 101.
    g.drawText ("FX", fxLeft, 0, 32, 34, juce::Justification::centredLeft, true);

    g.setFont (fxFont (8.5f));
    // The subtitle's small letters at 0.6 all but vanish on the header: its
    // alpha is raised as far as they need.
    g.setColour (
        brimvale::readableTextOn (fxpalette::dimText.withAlpha ((juce::uint8) 153), juce::Colour (0xff141820u)));
    // Starts at 310, clear of the mode switch that ends at 296, and stops 10 pixels short of the
    // right edge.
    g.drawText (showingOriginal ? "Stereo Drive + Filter + Chorus  |  Filter Envelope  |  Ridgeline Free model"
                                : "Stereo Drive + Filter + Chorus  |  Filter Envelope",
                310, 0, w - 320, 34, juce::Justification::centredLeft, true);
}
} // namespace brvl_pinecrestfx
