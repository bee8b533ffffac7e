/*
 * Builds, lays out and paints the resonator strips and ties their knobs to the processor's
 * parameters. The constructor creates a strip's controls once; bindToPrefix later swaps just the
 * attachments, so the same knobs can serve another engine set. Moving a slider leads to
 * updateNoteText, while refreshMidiNote has to be called from outside to pick up the processor's
 * display note. The index given at construction decides which tuning knob a strip uses, and
 * binding, layout and greying all test it again.
 */
#include "hosted/tollbell/TollbellStrips.h"

namespace brvl_tollbell
{
void setControlActive (juce::Component& component, bool active)
{
    component.setEnabled (active);
    component.setAlpha (active ? 1.0f : 0.38f);
}

juce::String romanNumeral (int resonator)
{
    static const char* const numerals[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    // Numerals count from 1 and the array from 0, so 7 reads numerals[6], "VII". For 0 or 8 the
    // range test picks the decimal text and the array is not read.
    return resonator >= 1 && resonator <= 7 ? juce::String (numerals[resonator - 1]) : juce::String (resonator);
}

//==============================================================================
TollbellKnob::TollbellKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 18);
    // Angles run clockwise from the top: 1.2 pi is 216 degrees, at the lower left, and 2.8 pi is
    // 504, which is 144 at the lower right. The sweep is 288 degrees with the middle value
    // pointing straight up, and the last argument stops the drag at the ends.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
}

TollbellLabel::TollbellLabel (const juce::String& text) : juce::Label ({}, {})
{
    setText (text, juce::dontSendNotification);
    setJustificationType (juce::Justification::centred);
}

//==============================================================================
void ValueDisplay::setText (const juce::String& newText)
{
    if (text != newText)
    {
        text = newText;
        repaint();
    }
}

void ValueDisplay::setShowsPrefix (bool shows)
{
    prefix = shows;
    repaint();
}

void ValueDisplay::paint (juce::Graphics& g)
{
    const auto justification = juce::Justification::centredLeft;
    if (! prefix)
    {
        g.setColour (juce::Colour (0xff00d4ff));
        g.setFont (juce::Font (12.0f));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    auto area = getLocalBounds();
    // An inset of 30 pixels before the prefix. A narrower display leaves zero-width areas, so
    // neither text shows.
    area.removeFromLeft (std::min (30, area.getWidth()));
    const juce::Font small (12.0f);
    const juce::String label ("Note: ");
    g.setColour (juce::Colours::black);
    g.setFont (small);
    // The prefix takes its measured width, so the note text starts right after it in its larger
    // font.
    const auto labelArea = area.removeFromLeft (std::min (area.getWidth(), (int) small.getStringWidthFloat (label)));
    g.drawText (label, labelArea, justification, true);
    // Its cyan, darkened until the note reads at 3:1 on the pale panel.
    g.setColour (juce::Colour (0xff007a7a));
    g.setFont (juce::Font (16.0f));
    g.drawText (text, area, justification, true);
}

//==============================================================================
bool MidiNoteDisplay::setNote (int newNote)
{
    if (newNote == note)
        return false;
    note = newNote;
    repaint();
    return true;
}

void MidiNoteDisplay::paint (juce::Graphics& g)
{
    // The starting value -1 is also what refreshMidiNote passes when no note applies, so the plate
    // vanishes with the text.
    if (note < 0)
        return;
    // The alpha 0x2e is 46 of 255, about 18 percent, which lets the strip show through the plate.
    g.setColour (juce::Colour (0x2e00aaaa));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f); // reduced() never goes below 0
    g.setColour (juce::Colour (0xff007e8a));
    g.setFont (juce::Font (11.0f));
    g.drawText ("MIDI " + midiNoteName (note), getLocalBounds(), juce::Justification::centred, true);
}

void BrandingPanel::paint (juce::Graphics& g)
{
    // A grey that reads at 3:1 on the pale panel, where white does not.
    g.setColour (juce::Colour (0xff707070));
    g.setFont (juce::Font (16.0f));
    const juce::String house ("brimvale"), product ("tollbell");
    const auto left = juce::Justification::centredLeft;
    // Each word is split after four letters into two rows of 20 pixels. The second word starts at
    // x = 42, inside the first one's 60 pixel box, so a larger font can make the two columns
    // collide.
    g.drawText (house.substring (0, 4), 0, 0, 60, 20, left, false);
    g.drawText (house.substring (4), 0, 20, 60, 20, left, false);
    g.drawText (product.substring (0, 4), 42, 0, 60, 20, left, false);
    g.drawText (product.substring (4), 42, 20, 60, 20, left, false);
}

//==============================================================================
TollbellChannel::TollbellChannel (TollbellAudioProcessor& p, int i) : index (i), processor (p)
{
    title.setText (romanNumeral (index + 1), juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (title);
    addAndMakeVisible (onSwitch);
    addAndMakeVisible (midiDisplay);

    if (index == 0)
    {
        addAndMakeVisible (noteKnob);
        addAndMakeVisible (noteDisplay);
        noteDisplay.setShowsPrefix (true);
        noteKnob.setRange (0.0, 127.0, 1.0);
        noteKnob.addListener (this);
        noteKnob.textFromValueFunction = [] (double v) { return midiNoteName ((int) v); };
    }
    else
    {
        addAndMakeVisible (pitchKnob);
        addAndMakeVisible (pitchCaption);
        pitchKnob.setRange (-24.0, 24.0, 1.0);
        pitchKnob.setTextValueSuffix (" st");
        pitchKnob.addListener (this);
    }

    addAndMakeVisible (fineKnob);
    addAndMakeVisible (fineCaption);
    fineKnob.setRange (-50.0, 50.0, 0.1);
    fineKnob.setTextValueSuffix (" c");
    fineKnob.addListener (this);
    addAndMakeVisible (gainKnob);
    addAndMakeVisible (gainCaption);
    gainKnob.setRange (-48.0, 12.0, 0.1);
    gainKnob.setTextValueSuffix (" dB");
    gainKnob.addListener (this);

    // Added without being made visible, which matches perResonator starting as false;
    // setPerResonatorMode shows them.
    for (auto* c : perResonatorRows())
        addChildComponent (c);
    decayKnob.setRange (0.0, 100.0, 0.1);
    colourKnob.setRange (0.0, 100.0, 0.1);
    panKnob.setRange (-100.0, 100.0, 0.1);
    panKnob.textFromValueFunction = [] (double v) { return panText ((float) v); };
    for (auto* k : { &decayKnob, &colourKnob, &panKnob })
        k->addListener (this);

    // Runs last because a new attachment moves its knob to the parameter's value, and
    // updateNoteText then reads the note knob.
    bindToPrefix ({});
}

// Attachments refer to the knobs and to the processor's state and detach themselves when
// destroyed, so they are released while both still exist.
TollbellChannel::~TollbellChannel() { releaseAttachments(); }

std::array<juce::Component*, 7> TollbellChannel::perResonatorRows() noexcept
{
    return { &decayKnob, &decayCaption, &colourKnob, &colourCaption, &constToggle, &panKnob, &panCaption };
}

void TollbellChannel::releaseAttachments()
{
    // Slots may be empty, such as pitchAttachment in strip I; resetting an empty pointer does
    // nothing.
    for (auto* a : { &noteAttachment, &pitchAttachment, &fineAttachment, &gainAttachment, &decayAttachment,
                     &colourAttachment, &panAttachment })
        a->reset();
    constAttachment.reset();
    onAttachment.reset();
}

void TollbellChannel::attach (std::unique_ptr<SliderAttachment>& slot, juce::Slider& slider, const juce::String& id)
{
    auto& state = processor.getValueTreeState();
    // An id that the engine set lacks leaves the slot empty: the control stays usable but drives
    // no parameter.
    if (state.getParameter (id) != nullptr)
        slot = std::make_unique<SliderAttachment> (state, id, slider);
}

void TollbellChannel::attach (std::unique_ptr<ButtonAttachment>& slot, juce::Button& button, const juce::String& id)
{
    auto& state = processor.getValueTreeState();
    if (state.getParameter (id) != nullptr)
        slot = std::make_unique<ButtonAttachment> (state, id, button);
}

void TollbellChannel::bindToPrefix (const juce::String& prefix)
{
    // The old attachments must go first. A new one sets the knob as it is made, and an old one
    // still listening would write that value into the previous set's parameter.
    releaseAttachments();
    // Ids count resonators from 1: index 2 gives the prefix followed by "res3", and so
    // "res3_pitch" or "res3_decay" after it.
    const auto base = prefix + "res" + juce::String (index + 1);
    if (index == 0)
        attach (noteAttachment, noteKnob, prefix + "res1_note");
    else
        attach (pitchAttachment, pitchKnob, base + "_pitch");
    attach (fineAttachment, fineKnob, base + "_fine");
    attach (gainAttachment, gainKnob, base + "_gain");
    attach (onAttachment, onSwitch, base + "_enabled");
    attach (decayAttachment, decayKnob, base + "_decay");
    attach (colourAttachment, colourKnob, base + "_color");
    attach (constAttachment, constToggle, base + "_const");
    attach (panAttachment, panKnob, base + "_pan");
    updateNoteText();
}

void TollbellChannel::updateNoteText()
{
    // Sliders of the other strips arrive here too, through sliderValueChanged, but those strips
    // have no note text.
    if (index != 0)
        return;
    noteDisplay.setText (midiNoteName ((int) noteKnob.getValue()));
    noteDisplay.repaint();
}

void TollbellChannel::refreshMidiNote()
{
    // The range test keeps a strip whose index has no resonator from asking the processor; it gets
    // -1, as if no note were held, and its tuning controls stay enabled.
    const int note = index >= 0 && index < numResonators ? processor.getDisplayNote (index) : -1;
    midiDisplay.setNote (note);
    const bool free = note == -1;
    if (index == 0)
    {
        setControlActive (noteKnob, free);
        setControlActive (noteDisplay, free);
    }
    else
    {
        setControlActive (pitchKnob, free);
        setControlActive (pitchCaption, free);
    }
}

void TollbellChannel::setPerResonatorMode (bool on)
{
    perResonator = on;
    for (auto* c : perResonatorRows())
        c->setVisible (on);
    // The strip's own size has not changed, so JUCE would not call this by itself, and the rows
    // just shown would keep stale bounds.
    resized();
}

void TollbellChannel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xffc8d0d8));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xffa0a8b0));
    // A one pixel line is centred on its path, so the half pixel inset keeps it inside the strip.
    // The max holds the size at 0 for an empty component.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f, 1.0f);
}

void TollbellChannel::resized()
{
    auto area = getLocalBounds().reduced (4);
    // Rows are taken from the top in call order, at most what is left, so a strip that is too
    // short squeezes its last rows to zero height. The basic rows need 38 + 3 * 108 = 362 pixels,
    // 370 with the margins; per-resonator mode adds 284, making 654.
    auto cut = [&area] (int height) { return area.removeFromTop (std::min (height, area.getHeight())); };
    midiDisplay.setBounds (cut (14));
    cut (2);
    auto header = cut (22);
    title.setBounds (header.removeFromLeft (std::min (35, header.getWidth())));
    header.removeFromLeft (std::min (2, header.getWidth()));
    onSwitch.setBounds (header.removeFromLeft (std::min (50, header.getWidth())));
    auto captioned = [&cut] (int gapBefore, juce::Component& caption, juce::Component& control, int height) {
        cut (gapBefore);
        caption.setBounds (cut (14));
        control.setBounds (cut (height));
    };
    captioned (4, index == 0 ? static_cast<juce::Component&> (noteDisplay) : pitchCaption, tuningKnob(), 90);
    captioned (4, fineCaption, fineKnob, 90);
    captioned (4, gainCaption, gainKnob, 90);
    // The remaining rows are hidden in this mode, so their old bounds do no harm.
    if (! perResonator)
        return;
    captioned (2, decayCaption, decayKnob, 70);
    cut (2);
    constToggle.setBounds (cut (24));
    captioned (2, colourCaption, colourKnob, 70);
    captioned (2, panCaption, panKnob, 70);
}
} // namespace brvl_tollbell
