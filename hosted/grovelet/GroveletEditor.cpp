/*
 * Draws and runs the panel of a sample player: gradient background, load and unload buttons with a
 * pool counter, eleven rotary knobs in three rows and two pill buttons that step through tempo
 * divisions. The editor builds its knobs from one table, binds them to parameters by id and places
 * them by their position in that table. Knob moves reach the processor through the attachments,
 * while the tempo locks go through onChange callbacks. The processor holds the pool, and the panel
 * only asks for its count, after its own buttons act and on a timer. The knobs must exist before
 * the size is set and be gone before the look-and-feel they point at.
 */
#include "hosted/grovelet/GroveletEditor.h"

#include "engine/ReadableColour.h"

namespace brvl_grovelet
{
namespace
{
const juce::Colour cyan (0xff00c8e0), deepCyan (0xff0099b0), pale (0xffd0eff5), paleOutline (0xffb0eef5),
    captionText (0xff4a7a85),
    // The light end of a button's gradient and the value text, darker cyans
    // that white text and the pale value box read against at 3:1.
    buttonCyan (0xff00a8bf), valueCyan (0xff0092a8);

juce::Font arial (float height, bool bold) { return juce::Font ("Arial", height, bold ? juce::Font::bold : juce::Font::plain); }

// Takes `height` (or what is left) from the top of `area`.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); }

struct KnobRow
{
    const char* caption;
    const char* id;
};
// The order is part of the layout: resized() puts entries 0 to 3 in the global row, 4 to 7 in the
// random row and 8 to 10 in the delay row, and the two lock buttons sit under entries 3 and 8. A
// row inserted in the middle shifts every knob after it. The id picks both the parameter and the
// value's text format.
constexpr KnobRow knobRows[] = { { "Pan", "pan" },           { "Rate", "rate" },         { "Volume", "vol" },
                                 { "Time", "time" },         { "Pan Rnd", "panRnd" },    { "Rate Rnd", "rateRnd" },
                                 { "Vol Rnd", "volRnd" },    { "Skip", "skip" },         { "Delay Time", "delayTime" },
                                 { "Delay Vol", "delayVol" }, { "Delay Prob", "delayProb" } };
} // namespace

//==============================================================================
GroveletLookAndFeel::GroveletLookAndFeel()
{
    // The draw methods below take their colours from the constants above and not from these
    // entries, so a change here alone does not recolour the knobs or the buttons.
    setColour (juce::Slider::thumbColourId, cyan);
    setColour (juce::Slider::rotarySliderFillColourId, paleOutline);
    setColour (juce::Slider::rotarySliderOutlineColourId, pale);
    setColour (juce::Label::textColourId, juce::Colour (0xff1a3a40));
    setColour (juce::TextButton::buttonColourId, cyan);
    setColour (juce::TextButton::buttonOnColourId, deepCyan);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

void GroveletLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                                bool down)
{
    // The body is inset by one pixel on each side, and the jmax keeps a tiny button from giving a
    // negative size. The layers go from back to front: shadow two pixels lower, body gradient,
    // gloss, outline.
    const float w = (float) juce::jmax (0, b.getWidth() - 2), h = (float) juce::jmax (0, b.getHeight() - 2);
    g.setColour (juce::Colour (0x400099b0));
    g.fillRoundedRectangle (1.0f, 3.0f, w, h, 8.0f);
    // Pressing swaps the two ends of the resting gradient, so the button looks sunk in. Down is
    // tested first and therefore wins over highlighted.
    const auto top = down ? deepCyan : highlighted ? juce::Colour (0xff1ea9bd) : buttonCyan;
    const auto bottom = down ? buttonCyan : highlighted ? juce::Colour (0xff1593a6) : deepCyan;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 1.0f, bottom, 0.0f, h + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 8.0f);
    // The gloss fades out at half the height: a 34-pixel button has h = 32, so it runs from y = 1
    // to y = 17. Held down, its starting alpha drops from 51 to 13.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) (down ? 13 : 51)), 0.0f, 1.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, h / 2.0f + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 8.0f);
    g.setColour (juce::Colour (0x990099b0));
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 8.0f, 1.0f);
}

void GroveletLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool down)
{
    g.setFont (arial (11.5f, true));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 217 : 255)));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, false);
}

void GroveletLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1,
                                            juce::Slider&)
{
    const float cx = (float) x + (float) w / 2.0f, cy = (float) y + (float) h / 2.0f;
    // The four pixels taken off leave room for half of the 4-pixel stroke and part of the glow. A
    // slider area of 78 x 69 gives r = 34.5 - 4 = 30.5, and an area of 8 pixels or less draws
    // nothing at all.
    const float r = (float) juce::jmin (w, h) / 2.0f - 4.0f;
    if (r <= 0.0f)
        return;
    // Maps the 0 to 1 proportion linearly onto the arc. With a0 = 1.2 pi and a1 = 2.8 pi, p = 0.5
    // gives 2 pi, which is straight up.
    const float a = a0 + p * (a1 - a0);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x73b0eef5), cx, cy, juce::Colour (0x00b0eef5), cx + 1.25f * r, cy, true));
    g.fillEllipse (cx - r - 5.0f, cy - r - 5.0f, 2.0f * (r + 5.0f), 2.0f * (r + 5.0f));
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, a0, a1, true);
    g.setColour (pale);
    g.strokePath (track, stroke);
    // The stroke has rounded ends, so even a sliver of arc would show as a dot about 4 pixels
    // wide. At the bottom of the range only the pale track is left.
    if (p > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, r, r, 0.0f, a0, a, true);
        g.setGradientFill (juce::ColourGradient (cyan, 0.0f, cy - r, deepCyan, 0.0f, cy + r, false));
        g.strokePath (value, stroke);
    }
    const float k = 0.78f * r;
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, cx - 0.3f * r, cy - 0.3f * r, juce::Colour (0xffcdf4f8),
                                             cx + 0.3f * r, cy + 0.3f * r, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour (juce::Colour (0x6600c8e0));
    g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);
    // JUCE measures arc angles clockwise from twelve o'clock, hence sine for x and minus cosine
    // for y. At a = 2 pi the pointer ends at (cx, cy - 0.55 r), inside the cap's radius of 0.78 r,
    // and it lines up with the end of the value arc.
    const float px = cx + std::sin (a) * 0.55f * r, py = cy - std::cos (a) * 0.55f * r;
    g.setColour (cyan);
    g.drawLine (cx, cy, px, py, 2.5f);
    g.setColour (deepCyan);
    g.fillEllipse (px - 3.5f, py - 3.5f, 7.0f, 7.0f);
}

//==============================================================================
LabelledKnob::LabelledKnob (const juce::String& text, const juce::String& id, juce::LookAndFeel& lookAndFeel)
    : parameterId (id)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, captionText);
    caption.setJustificationType (juce::Justification::centred);
    // The value's small letters take the cyan as far darker as they need on
    // the pale box.
    value.setColour (juce::Label::textColourId, brimvale::readableTextOn (valueCyan, pale));
    value.setColour (juce::Label::backgroundColourId, pale);
    value.setColour (juce::Label::outlineColourId, paleOutline);
    value.setJustificationType (juce::Justification::centred);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The slider's own text box is off because the value label below it shows the text, formatted
    // by parameter id.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Only the slider is given the look-and-feel directly. The two labels pick theirs up from the
    // parent once the knob has been added to the editor.
    slider.setLookAndFeel (&lookAndFeel);
    slider.addListener (this);
    for (auto* c : { (juce::Component*) &caption, (juce::Component*) &slider, (juce::Component*) &value })
        addAndMakeVisible (c);
    // A slider calls its listeners only when its value changes, so the text for the starting value
    // is filled in by hand. Without this the box would stay blank until the first move.
    sliderValueChanged (&slider);
}

LabelledKnob::~LabelledKnob()
{
    // The look-and-feel is borrowed, so the slider has to let go of it here, and whoever owns it
    // must keep it alive until this destructor has run.
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

void LabelledKnob::sliderValueChanged (juce::Slider*)
{
    value.setText (formatKnobValue (parameterId, slider.getValue()), juce::dontSendNotification);
}

void LabelledKnob::resized()
{
    // In the editor's 78 x 100 cell the caption takes y 0 to 15, the slider 15 to 84 and the value
    // box 86 to 98, 62 pixels wide. When the height runs short the caption is served first, then
    // the value, and the slider gets what is left, down to zero.
    const int w = getWidth(), h = getHeight();
    const int captionHeight = juce::jmin (h, 15);
    caption.setBounds (0, 0, w, captionHeight);
    const int rest = juce::jmax (0, h - 15);
    const int valueHeight = juce::jmin (rest, 16);
    value.setBounds (8, h - valueHeight + 2, juce::jmax (0, w - 16), juce::jmax (0, valueHeight - 4));
    slider.setBounds (0, captionHeight, w, juce::jmax (0, rest - valueHeight));
    // JUCE centres the font's whole line in the 12-pixel box, and its ascent
    // leaves room over the digits, which then sit on the box's bottom
    // border: the label's two pixels of top and bottom border are shared so
    // that the digits' ink is centred in the box.
    const auto font = value.getLookAndFeel().getLabelFont (value);
    // The line is laid out with its baseline at y = 0, so the ink's centre comes out negative,
    // that is, above the baseline. One digit stands for all the text.
    juce::GlyphArrangement digit;
    digit.addLineOfText (font, "0", 0.0f, 0.0f);
    juce::Path ink;
    digit.createPath (ink);
    const float inkCentre = ink.getBounds().getCentreY(), boxHeight = (float) value.getHeight();
    // Solves top + (boxHeight - 2 - font height) / 2 + ascent + inkCentre = boxHeight / 2 for top.
    // As an example, a box of 12, a font height of 10, an ascent of 9 and an ink centre of -3 give
    // 6 + 3 - 9 - 0 = 0, so both spare pixels go below the text. The limit keeps both borders from
    // going negative.
    const int top = juce::jlimit (0, 2, juce::roundToInt (boxHeight / 2.0f - inkCentre - font.getAscent()
                                                          - (boxHeight - 2.0f - font.getHeight()) / 2.0f));
    // Top and bottom always add up to 2, so the text area keeps the height that the formula above
    // assumed.
    value.setBorderSize ({ top, 5, 2 - top, 5 });

}

void LabelledKnob::paint (juce::Graphics& g)
{
    const auto r = value.getBounds().toFloat();
    g.setColour (pale);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (paleOutline);
    g.drawRoundedRectangle (r, 4.0f, 0.8f);
}

//==============================================================================
void TempoLockButton::setSteps (int n)
{
    // Sets the state without calling onChange, so the editor can show the processor's value
    // without writing it back. Values out of range are clamped: 12 becomes 8.
    steps = juce::jlimit (0, 8, n);
    repaint();
}

void TempoLockButton::advance()
{
    // There are nine states, 0 to 8, so 8 goes to 9 % 9 = 0. The new count is stored before
    // onChange runs, so a callback that reads getSteps() sees the same number it was passed.
    steps = (steps + 1) % 9;
    repaint();
    if (onChange)
        onChange (steps);
}

void TempoLockButton::paint (juce::Graphics& g)
{
    // The pill is inset by a pixel so that its outline is not cut off at the component's edge.
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    g.setColour (juce::Colour (0x2e0099b0));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 6.0f);
    if (steps == 0)
        g.setColour (pale);
    else
        g.setGradientFill (juce::ColourGradient (buttonCyan, 0.0f, 1.0f, deepCyan, 0.0f, (float) getHeight() - 1.0f, false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (steps == 0 ? juce::Colour (0xe6b0eef5) : juce::Colour (0xb20099b0));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
    g.setFont (arial (9.5f, true));
    g.setColour (steps == 0 ? captionText : juce::Colours::white);
    // Centred, and squeezed where it would otherwise run onto the pill's
    // rounded ends ("TEMPO LOCK: OFF" is about as wide as the button).
    g.drawFittedText (steps == 0 ? juce::String ("TEMPO LOCK: OFF") : "TEMPO: " + juce::String (steps) + "/8",
                      getLocalBounds().reduced (3, 0), juce::Justification::centred, 1, 0.7f);
}

void SectionHeader::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x8000c8e0));
    g.fillRect (0.0f, (float) getHeight() / 2.0f - 0.5f, (float) getWidth(), 1.0f);
    const auto font = arial (9.0f, true);
    // The rule is drawn across the full width first, then an opaque patch hides it behind the
    // title with 7 pixels to spare on either side. A title 36 pixels wide in a 444-pixel header
    // gets a 50-pixel patch starting at x = 197. The patch colour is fixed, so it has to be kept
    // close to the panel's shade.
    const float w = font.getStringWidthFloat (title) + 14.0f;
    g.setColour (juce::Colour (0xffeaf9fc));
    g.fillRect (((float) getWidth() - w) / 2.0f, 0.0f, w, (float) getHeight());
    g.setFont (font);
    g.setColour (captionText);
    g.drawText (title, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
GroveletAudioProcessorEditor::GroveletAudioProcessorEditor (GroveletAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (unloadButton);
    countLabel.setColour (juce::Label::textColourId, captionText);
    countLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (countLabel);
    for (auto* h : { &globalHeader, &randomHeader, &delayHeader })
        addAndMakeVisible (h);

    for (const auto& row : knobRows)
    {
        // A knob is added even when its id has no parameter, since resized() finds knobs by index.
        // Such a knob simply gets no attachment. Where there is one, the attachment sets the
        // slider's range and value, and the knob's listener then updates the text.
        knobs.push_back (std::make_unique<LabelledKnob> (row.caption, row.id, lookAndFeel));
        addAndMakeVisible (*knobs.back());
        if (processor.getValueTreeState().getParameter (row.id) != nullptr)
            attachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                processor.getValueTreeState(), row.id, knobs.back()->slider));
    }
    timeLockButton.setSteps (processor.getTempoLockSteps());
    // The button is a member of this editor, so the captured pointer cannot outlive it.
    timeLockButton.onChange = [this] (int n) { processor.setTempoLockSteps (n); };
    delayLockButton.setSteps (processor.getDelayTempoLockSteps());
    delayLockButton.onChange = [this] (int n) { processor.setDelayTempoLockSteps (n); };
    addAndMakeVisible (timeLockButton);
    addAndMakeVisible (delayLockButton);

    loadButton.onClick = [this] {
        // launchAsync returns at once, so the chooser is kept in a member to stay alive until the
        // dialog closes.
        chooser = std::make_unique<juce::FileChooser> ("Load samples",
                                                       juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                       samplePatterns);
        // The editor may be closed while the dialog is open, so the callback holds a pointer that
        // turns null with it and not a plain this.
        juce::Component::SafePointer<GroveletAudioProcessorEditor> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [self] (const juce::FileChooser& c) {
                                  juce::StringArray paths;
                                  for (const auto& f : c.getResults())
                                      paths.add (f.getFullPathName());
                                  // A cancelled dialog returns no files and leaves the pool as it
                                  // was.
                                  if (self == nullptr || paths.isEmpty())
                                      return;
                                  self->processor.loadSamples (paths);
                                  self->updateCountLabel();
                                  // The figure describes the last load, so it has to be read after
                                  // loadSamples.
                                  if (const int left = self->processor.getSamplesLeftOutByLastLoad(); left > 0)
                                      juce::AlertWindow::showMessageBoxAsync (
                                          juce::MessageBoxIconType::InfoIcon, "Load samples",
                                          GroveletAudioProcessor::poolFullText (left));
                              });
    };
    unloadButton.onClick = [this] {
        processor.clearSamples();
        updateCountLabel();
    };

    updateCountLabel();
    // Polling picks up pool changes that did not come from this panel's buttons, within about a
    // quarter of a second.
    startTimer (250);
    // Must stay last: setSize calls resized(), which indexes all eleven knobs without checking
    // that they exist.
    setSize (480, 560);
}

GroveletAudioProcessorEditor::~GroveletAudioProcessorEditor()
{
    stopTimer();
    // The order matters. The attachments refer to the sliders, so they go first. The knobs are
    // declared before the look-and-feel and would otherwise be destroyed after it, with their
    // sliders still pointing at it.
    attachments.clear();
    knobs.clear();
    setLookAndFeel (nullptr);
}

void GroveletAudioProcessorEditor::updateCountLabel()
{
    countLabel.setText (juce::String (processor.getSampleCount()) + " / 128 samples", juce::dontSendNotification);
}

void GroveletAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4f7fb), 0.0f, 0.0f, juce::Colour (0xffcceff7), 0.0f, h, false));
    g.fillAll();
    // A radial glow centred 40 pixels from the top, its radius being the distance between the two
    // points, 160 pixels.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 140), w / 2.0f, 40.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), w / 2.0f, 200.0f, true));
    g.fillAll();
    const juce::Rectangle<float> panel (10.0f, 10.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, h - 20.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setColour (juce::Colour (0xccb0eef5));
    g.drawRoundedRectangle (panel, 14.0f, 1.2f);
    // The gloss fades out 40 percent of the way down the panel: at a height of 560 the panel is
    // 540 high and the fade ends at y = 10 + 216 = 226.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 115), 0.0f, 10.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f,
                                             10.0f + 0.4f * panel.getHeight(), false));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setGradientFill (juce::ColourGradient (cyan, 0.0f, 28.0f, deepCyan, 0.0f, 46.0f, false));
    g.setFont (arial (18.0f, true));
    g.drawText ("G R O V E L E T", 0, 0, getWidth(), 56, juce::Justification::centred, false);
}

void GroveletAudioProcessorEditor::resized()
{
    // Every strip is cut from the top of what remains, so changing one height moves everything
    // below it. At 480 x 560 the area is 444 x 524 and starts at y = 18. The rows of knobs then
    // start at y = 127, 281 and 415.
    auto area = getLocalBounds().reduced (18);
    takeTop (area, 45);
    auto row = takeTop (area, 34);
    loadButton.setBounds (row.removeFromLeft (juce::jmin (140, row.getWidth())));
    row.removeFromLeft (juce::jmin (8, row.getWidth()));
    unloadButton.setBounds (row.removeFromLeft (juce::jmin (140, row.getWidth())));
    row.removeFromLeft (juce::jmin (8, row.getWidth()));
    countLabel.setBounds (row);

    // Centres a row of four knobs, which is 3 * 90 + 78 = 348 pixels wide. At a width of 480 this
    // gives x0 = 66, and the row ends at 414. The delay row has three knobs and starts at the same
    // x0, so it is aligned left and not centred.
    const int x0 = 18 + (getWidth() - 384) / 2;
    const auto placeKnobs = [&] (int first, int count, int top) {
        for (int i = 0; i < count; ++i)
            knobs[(size_t) (first + i)]->setBounds (x0 + 90 * i, top, 78, 100);
    };
    takeTop (area, 12);
    globalHeader.setBounds (takeTop (area, 14));
    takeTop (area, 4);
    auto global = takeTop (area, 136);
    placeKnobs (0, 4, global.getY());
    // 270 is three steps of 90, which puts the button under the fourth knob, Time. The strip's 136
    // pixels hold the 100-pixel knob, a gap of 2 and the 20-pixel button.
    timeLockButton.setBounds (x0 + 270, global.getY() + 102, 78, 20);
    randomHeader.setBounds (takeTop (area, 14));
    takeTop (area, 4);
    placeKnobs (4, 4, takeTop (area, 116).getY());
    delayHeader.setBounds (takeTop (area, 14));
    takeTop (area, 4);
    const int delayTop = area.getY();
    placeKnobs (8, 3, delayTop);
    // Under the first delay knob, Delay Time. At the default size it ends at y = 537, just inside
    // the area's bottom edge at 542.
    delayLockButton.setBounds (x0, delayTop + 102, 78, 20);
}

juce::AudioProcessorEditor* GroveletAudioProcessor::createEditor() { return new GroveletAudioProcessorEditor (*this); }
} // namespace brvl_grovelet
