/*
 * Builds, lays out and paints the plugin window for a synth with two oscillator banks. The
 * constructor calls buildBlock() for both banks, which ties their controls to the processor's
 * parameters through attachments, then sets the size, which runs resized(). A 30 Hz timer compares
 * two parameters per bank with cached values, rebinds or relabels controls when they differ, and
 * asks for a repaint. paint() reads the last note and the partials from the processor at that
 * moment and draws them on a logarithmic frequency scale. resized() and paint() share the two
 * separator positions, while displayArea() works out the display rectangle again from the same row
 * heights.
 */
#include "hosted/loomtine/LoomtineEditor.h"

#include "hosted/loomtine/LoomtineProcessor.h"

#include <cmath>

namespace brvl_loomtine
{
namespace
{
// Mint marks the first bank throughout: its section name, its knob fill and its fundamental line.
// The second bank uses white in those places.
const juce::Colour mint (0xff00f5d4u), teal (0xff00c4aau), navy (0xff1a1a2eu),
    green (0xff00a573u);
// The background runs from the mint to the blue at three fifths of their
// lightness; on the bright ones the white texts and the mint section name
// read under 3:1. The boxes' green is a shade darker for their white text.
const juce::Colour backgroundTop (0xff00937fu), backgroundBottom (0xff00476du);

// Alpha counts from 0 to 255, so whiteAt (55) is about 22 % opaque. The cast picks the integer
// overload of withAlpha(); the float overload takes a fraction from 0 to 1, and a plain int would
// be ambiguous between the two.
juce::Colour whiteAt (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

// Gives the parameter's plain value, not the normalised one: a choice comes back as its index and
// a switch as 0 or 1. An id the state doesn't know reads as 0 instead of crashing.
float raw (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    const auto* v = state.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

// Second-bank parameters carry the first bank's id plus "2", as in "volume" and "volume2". The ids
// built here must match those the processor registers.
juce::String suffixOf (int bank) { return bank == 0 ? juce::String() : juce::String ("2"); }

// Styling only: the value range and the binding come from the attachment made later. The owner
// shows knob and caption as children but doesn't own them, so both must outlive their use there.
void setupKnob (juce::Component& owner, juce::Slider& knob, juce::Label& caption, const juce::String& text, int bank)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
    knob.setColour (juce::Slider::rotarySliderFillColourId, bank == 0 ? mint : whiteAt (191));
    knob.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // The ring in white at 55 rather than 31: at 31 it reads at 1.3:1 on the
    // teal, and a knob at its start shows a lone thumb.
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, whiteAt (55));
    owner.addAndMakeVisible (knob);
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (12.5f));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, whiteAt (217));
    owner.addAndMakeVisible (caption);
}

void setupChoiceBox (juce::Component& owner, juce::ComboBox& box, juce::Label& caption, const juce::String& text,
                     const juce::StringArray& items)
{
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; code that wants a parameter
    // index has to subtract 1. The items must be in place before a ComboBoxAttachment is made,
    // since it maps the parameter across the number of items.
    box.addItemList (items, 1);
    box.setColour (juce::ComboBox::backgroundColourId, green);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    owner.addAndMakeVisible (box);
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (13.0f));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    owner.addAndMakeVisible (caption);
}

void setupToggle (juce::Component& owner, juce::TextButton& toggle, const juce::String& text)
{
    toggle.setButtonText (text);
    // Without this a click would leave the toggle state as it was, and the button attachment would
    // have no new state to pass to the parameter.
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonColourId, navy);
    toggle.setColour (juce::TextButton::buttonOnColourId, mint);
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    toggle.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    owner.addAndMakeVisible (toggle);
}

// Nearest whole pixel, ties to even.
int nearestEven (double x) { return (int) std::nearbyint (x); }
} // namespace

LoomtineAudioProcessorEditor::LoomtineAudioProcessorEditor (LoomtineAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    buildBlock (0);
    buildBlock (1);

    title.setText ("Loomtine", juce::dontSendNotification);
    title.setFont (juce::Font (26.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);
    subtitle.setText ("additive synth  //  by brimvale", juce::dontSendNotification);
    subtitle.setFont (juce::Font (12.0f, juce::Font::italic));
    subtitle.setJustificationType (juce::Justification::centredLeft);
    // Stronger than the alpha of 140, which reads under 3:1 on the mint.
    subtitle.setColour (juce::Label::textColourId, whiteAt (205));
    addAndMakeVisible (subtitle);

    // Setting the size runs resized() at once, which places the children and sets the separator
    // positions that paint() needs. The rows add up to 742 px, plus 30 for the margins, so 787
    // leaves 15 px spare at the bottom.
    setSize (700, 787);
    startTimerHz (30);
}

LoomtineAudioProcessorEditor::~LoomtineAudioProcessorEditor()
{
    // Stopped first so that no tick can rebind a spread knob while the attachments are being taken
    // down.
    stopTimer();
    for (auto& b : blocks)
    {
        // An attachment refers to its control and unregisters from it when destroyed, so it has to
        // go while the control still exists. Resetting them here keeps that order whatever the
        // order of the members in Block.
        b.harmonicsAttachment.reset();
        b.hpAttachment.reset();
        b.spreadHzAttachment.reset();
        b.spreadRatioAttachment.reset();
        b.volumeAttachment.reset();
        b.attackAttachment.reset();
        b.releaseAttachment.reset();
        b.rolloffAttachment.reset();
        b.tuneAttachment.reset();
        b.directionAttachment.reset();
        b.noteLockAttachment.reset();
        b.spreadModeAttachment.reset();
        b.freqModeAttachment.reset();
        b.harmonicFilterAttachment.reset();
    }
}

// Order matters here: controls get their style and items first, then the attachments, which push
// the current parameter values into them, then the handlers, and last the state that the handlers
// would otherwise have set.
void LoomtineAudioProcessorEditor::buildBlock (int bank)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    auto& b = block (bank);
    auto& state = processor.parameters;
    const auto sfx = suffixOf (bank);

    b.section.setText (bank == 0 ? "OSC 1" : "OSC 2", juce::dontSendNotification);
    b.section.setFont (juce::Font (13.0f, juce::Font::bold));
    b.section.setJustificationType (juce::Justification::centredLeft);
    b.section.setColour (juce::Label::textColourId, bank == 0 ? mint : whiteAt (204));
    addAndMakeVisible (b.section);

    setupKnob (*this, b.attack, b.attackCaption, "Attack (ms)", bank);
    setupKnob (*this, b.release, b.releaseCaption, "Release (ms)", bank);
    setupKnob (*this, b.hpCutoff, b.hpCutoffCaption, "HP Cutoff", bank);
    setupKnob (*this, b.volume, b.volumeCaption, "Volume (dB)", bank);
    setupKnob (*this, b.harmonics, b.harmonicsCaption, "Harmonics", bank);
    b.harmonics.setRange (0.0, 128.0, 1.0);
    setupKnob (*this, b.spread, b.spreadCaption, "Spread (Hz)", bank);
    setupKnob (*this, b.rolloff, b.rolloffCaption, "Rolloff", bank);
    setupKnob (*this, b.tune, b.tuneCaption, "Fine Tune", bank);

    setupToggle (*this, b.direction, "Onedirectional");
    setupToggle (*this, b.noteLock, "Note Lock");
    setupChoiceBox (*this, b.spreadMode, b.spreadModeCaption, "Spread Mode", { "Linear", "Exponential", "Harmonics" });
    setupChoiceBox (*this, b.freqMode, b.freqModeCaption, "Freq Mode", { "Regular", "Wrap", "Mirror" });
    setupChoiceBox (*this, b.harmonicFilter, b.harmonicFilterCaption, "Harmonic Filter",
                    { "All", "Evens Only", "Odds Only" });

    // The spread knob is left out of this list because its parameter depends on the mode;
    // bindSpreadKnob() attaches it below.
    b.harmonicsAttachment = std::make_unique<SliderAttachment> (state, "amount" + sfx, b.harmonics);
    b.hpAttachment = std::make_unique<SliderAttachment> (state, "hpFreq" + sfx, b.hpCutoff);
    b.volumeAttachment = std::make_unique<SliderAttachment> (state, "volume" + sfx, b.volume);
    b.attackAttachment = std::make_unique<SliderAttachment> (state, "attack" + sfx, b.attack);
    b.releaseAttachment = std::make_unique<SliderAttachment> (state, "release" + sfx, b.release);
    b.rolloffAttachment = std::make_unique<SliderAttachment> (state, "rolloff" + sfx, b.rolloff);
    b.tuneAttachment = std::make_unique<SliderAttachment> (state, "tune" + sfx, b.tune);
    b.directionAttachment = std::make_unique<ButtonAttachment> (state, "bidirectional" + sfx, b.direction);
    b.noteLockAttachment = std::make_unique<ButtonAttachment> (state, "noteLock" + sfx, b.noteLock);
    b.spreadModeAttachment = std::make_unique<ComboBoxAttachment> (state, "spreadMode" + sfx, b.spreadMode);
    b.freqModeAttachment = std::make_unique<ComboBoxAttachment> (state, "freqMode" + sfx, b.freqMode);
    b.harmonicFilterAttachment = std::make_unique<ComboBoxAttachment> (state, "harmonicFilter" + sfx, b.harmonicFilter);

    // Only the text is handled here; the attachment carries the state to the parameter. The
    // captured reference points into the editor's own blocks, so it stays valid as long as the
    // button does.
    b.direction.onClick = [&b] {
        b.direction.setButtonText (b.direction.getToggleState() ? "Bidirectional" : "Onedirectional");
    };
    // Turns the 1-based item id into a 0-based mode: "Exponential" has id 2 and gives mode 1. The
    // order of the items in the box must therefore agree with the mode constants that
    // bindSpreadKnob() compares.
    b.spreadMode.onChange = [this, bank] { bindSpreadKnob (bank, block (bank).spreadMode.getSelectedId() - 1); };

    // The handlers were installed after the attachments had pushed their first values, so they
    // missed them. The spread binding, the cached values and the button text are set by hand, and
    // the first timer tick then finds nothing to change.
    bindSpreadKnob (bank, (int) raw (state, "spreadMode" + sfx));
    b.lastBidirectional = raw (state, "bidirectional" + sfx) > 0.5f;
    b.direction.setToggleState (b.lastBidirectional, juce::dontSendNotification);
    b.direction.setButtonText (b.lastBidirectional ? "Bidirectional" : "Onedirectional");
}

// One knob serves two parameters, the spread in Hz and the spread as a ratio, and this swaps which
// one it drives. It runs on construction, when the box changes and when the timer sees a new mode.
// A mode that is neither exponential nor harmonics falls through to Hz.
void LoomtineAudioProcessorEditor::bindSpreadKnob (int bank, int mode)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    auto& b = block (bank);
    const auto sfx = suffixOf (bank);
    // Both are dropped before a new one is made. An old attachment still listening would take the
    // range and value set by the new one as a user's move and write them to the wrong parameter.
    b.spreadHzAttachment.reset();
    b.spreadRatioAttachment.reset();
    if (mode == spreadExponential)
    {
        b.spreadRatioAttachment = std::make_unique<SliderAttachment> (processor.parameters, "spreadRatio" + sfx, b.spread);
        b.spreadCaption.setText ("Spread (Ratio)", juce::dontSendNotification);
        b.spread.setEnabled (true);
    }
    else if (mode == spreadHarmonics)
    {
        // No attachment in this mode: the knob is greyed out and neither spread parameter changes,
        // so each still holds its value when another mode binds it again.
        b.spreadCaption.setText ("Spread (N/A)", juce::dontSendNotification);
        b.spread.setEnabled (false);
    }
    else
    {
        b.spreadHzAttachment = std::make_unique<SliderAttachment> (processor.parameters, "spreadHz" + sfx, b.spread);
        b.spreadCaption.setText ("Spread (Hz)", juce::dontSendNotification);
        b.spread.setEnabled (true);
    }
    // Remembered so that timerCallback() doesn't bind the same mode a second time.
    b.lastSpreadMode = mode;
}

// Polling catches changes that don't start in the editor, such as automation or a loaded state.
void LoomtineAudioProcessorEditor::timerCallback()
{
    for (int bank = 0; bank < 2; ++bank)
    {
        auto& b = block (bank);
        const auto sfx = suffixOf (bank);
        const int mode = (int) raw (processor.parameters, "spreadMode" + sfx);
        // Rebinding only on a change matters: doing it on each tick would destroy the attachment
        // under a knob the user is dragging.
        if (mode != b.lastSpreadMode)
            bindSpreadKnob (bank, mode);
        const bool both = raw (processor.parameters, "bidirectional" + sfx) > 0.5f;
        if (both != b.lastBidirectional)
        {
            // No notification, so the new state isn't sent back to the parameter as if the user
            // had clicked. That also keeps onClick from running, hence the text is set here too.
            b.direction.setToggleState (both, juce::dontSendNotification);
            b.direction.setButtonText (both ? "Bidirectional" : "Onedirectional");
            b.lastBidirectional = both;
        }
    }
    // Unconditional, because the note and the partials are read only in paint() and aren't
    // compared with anything here.
    repaint();
}

// Hands out rows from top to bottom inside a 15 px margin. At the default height the display
// covers y 72 to 257, the first block 292 to 507 and the second 542 to 757, with the separators at
// 264 and 514.
void LoomtineAudioProcessorEditor::resized()
{
    const int w = std::max (0, getWidth() - 30);
    int remaining = std::max (0, getHeight() - 30);
    int y = 15;
    // Grants at most what is left, so in a window that is too low the bottom rows shrink to zero
    // instead of getting negative heights.
    auto take = [&remaining] (int want) {
        const int got = std::min (remaining, want);
        remaining -= got;
        return got;
    };
    const int header = take (42);
    const int titleHeight = std::min (header, 26);
    title.setBounds (15, y, w, titleHeight);
    subtitle.setBounds (15, y + titleHeight, w, header - titleHeight);
    y += header;
    y += take (15);
    // Only reserves the space; paint() gets the rectangle from displayArea(). A change to the
    // header, the gap or this height has to be made there as well.
    const int display = take (185);
    y += display;
    // Puts the line in the middle of the 15 px gap that is taken next.
    separatorOneY = y + 7;
    y += take (15);
    const int labelOne = take (20);
    blocks[0].section.setBounds (15, y, w, labelOne);
    y += labelOne;
    const int blockOne = take (215);
    layoutOscillatorBlock (blocks[0], 15, y, w, blockOne);
    y += blockOne;
    separatorTwoY = y + 7;
    y += take (15);
    const int labelTwo = take (20);
    blocks[1].section.setBounds (15, y, w, labelTwo);
    y += labelTwo;
    layoutOscillatorBlock (blocks[1], 15, y, w, take (215));
}

// Splits a block into four knob columns in two rows, with a column up to 140 px wide for toggles
// and boxes on the right. At the default width of 670 the knobs get 670 - 140 - 15 = 515 px.
void LoomtineAudioProcessorEditor::layoutOscillatorBlock (Block& b, int x, int y, int w, int h)
{
    const int rc = std::min (w, 140);
    const int xr = x + w - rc;
    const int knobArea = (w - rc) - std::min (w - rc, 15);
    const int cw = knobArea / 4;
    int columnX[4], columnW[4];
    int left = knobArea, cx = x;
    for (int c = 0; c < 4; ++c)
    {
        // The last column takes what the integer division leaves over: 515 px gives 128, 128, 128
        // and 131.
        columnW[c] = c < 3 ? std::min (left, cw) : left;
        columnX[c] = cx;
        cx += columnW[c];
        left -= columnW[c];
    }
    const int r1 = std::min (h, 100);
    const int gap = std::min (h - r1, 15);
    const int r2 = h - r1 - gap;
    auto cell = [] (juce::Label& caption, juce::Slider& knob, int cellX, int cellY, int cellW, int cellH) {
        const int c = std::min (cellH, 16);
        caption.setBounds (cellX, cellY, cellW, c);
        knob.setBounds (cellX, cellY + c, cellW, cellH - c);
    };
    // Captions and knobs are paired by index, so both arrays of a row must keep the same order.
    // That order is also the one on screen.
    juce::Label* rowOneCaptions[] = { &b.attackCaption, &b.releaseCaption, &b.hpCutoffCaption, &b.volumeCaption };
    juce::Slider* rowOneKnobs[] = { &b.attack, &b.release, &b.hpCutoff, &b.volume };
    juce::Label* rowTwoCaptions[] = { &b.harmonicsCaption, &b.spreadCaption, &b.rolloffCaption, &b.tuneCaption };
    juce::Slider* rowTwoKnobs[] = { &b.harmonics, &b.spread, &b.rolloff, &b.tune };
    for (int c = 0; c < 4; ++c)
    {
        cell (*rowOneCaptions[c], *rowOneKnobs[c], columnX[c], y, columnW[c], r1);
        cell (*rowTwoCaptions[c], *rowTwoKnobs[c], columnX[c], y + r1 + gap, columnW[c], r2);
    }

    // The right column is made of five slots of 43 px, which fill the block's 215 px exactly: two
    // toggles inset by 5 px above and below, then three boxes.
    const int r = std::min (h, 43);
    b.direction.setBounds (xr, y + 5, rc, std::max (0, r - 10));
    b.noteLock.setBounds (xr, y + r + 5, rc, std::max (0, std::min (h - r, 43) - 10));
    int slotY = y + r + std::min (h - r, 43);
    int rest = h - r - std::min (h - r, 43);
    juce::ComboBox* boxes[] = { &b.spreadMode, &b.freqMode, &b.harmonicFilter };
    juce::Label* captions[] = { &b.spreadModeCaption, &b.freqModeCaption, &b.harmonicFilterCaption };
    for (int s = 0; s < 3; ++s)
    {
        // The last slot takes the remainder, so rounding or a changed block height ends up there.
        const int slot = s < 2 ? std::min (rest, 43) : rest;
        const int c = std::min (slot, 16);
        captions[s]->setBounds (xr, slotY, rc, c);
        // Centres the 24 px box below its caption: in a 43 px slot with a 16 px caption, 3 px are
        // left over, of which 1 goes above the box.
        boxes[s]->setBounds (xr + 4, slotY + c + (slot - c - 24) / 2, rc - 8, 24);
        slotY += slot;
        rest -= slot;
    }
}

// Must agree with the rows in resized(): 57 is the 42 px header plus the 15 px gap. The default
// window gives x 15, y 72, 670 by 185.
juce::Rectangle<int> LoomtineAudioProcessorEditor::displayArea() const
{
    const int w = std::max (0, getWidth() - 30);
    const int h = std::max (0, getHeight() - 30);
    const int above = std::min (h, 57);
    return { 15, 15 + above, w, std::min (h - above, 185) };
}

// Logarithmic scale over three decades, with 20 Hz at the left edge and 20 kHz at the right. In a
// 670 px wide area starting at 15, 100 Hz falls on x 171 and 1 kHz on 394. The frequency must be
// above zero, as the logarithm has no finite value there.
int LoomtineAudioProcessorEditor::xOf (float hz, juce::Rectangle<int> area) const
{
    return nearestEven (area.getX()
                        + area.getWidth() * std::log10 ((double) hz / 20.0) / std::log10 (20000.0 / 20.0));
}

// Draws one bank's partials as thin bars standing on the bottom of the display. Heights come from
// the rolloff and the partial's index alone, not from measured audio.
void LoomtineAudioProcessorEditor::drawPartialLines (juce::Graphics& g, int bank, juce::Colour fundamental,
                                                     juce::Colour partial, float glow, juce::Rectangle<int> area)
{
    const auto freqs = processor.partialFrequencies (processor.lastNoteHz.load(), bank);
    if (freqs.empty())
        return;
    // Level ratio between one partial and the next: a rolloff of 0 gives 1, so all are equal, and
    // a rolloff of 1 gives 0.05.
    const float r = 1.0f - 0.95f * raw (processor.parameters, "rolloff" + suffixOf (bank));
    // Sums the squared levels so that norm can scale them to a total power of 1. Sixteen equal
    // partials thus get a level of 0.25 each, which makes bars of 0.625 of the height.
    double sum = 0.0;
    for (size_t j = 0; j < freqs.size(); ++j)
        sum += std::pow ((double) r, 2.0 * (double) j);
    const double norm = sum > 1e-9 ? 1.0 / std::sqrt (sum) : 0.0;
    const float height = (float) area.getHeight(), bottom = (float) area.getBottom();
    for (size_t j = 0; j < freqs.size(); ++j)
    {
        const float f = freqs[j];
        // Partials outside the scale aren't drawn, but they still count in the sum above and keep
        // their index, so the visible bars have the same height either way.
        if (f < 20.0f || f > 20000.0f)
            continue;
        const float a = (float) (norm * std::pow ((double) r, (double) j));
        // The factor 2.5 makes levels from 0.4 upwards fill the display; weak partials keep at
        // least 2 px so they can still be seen. The inner min keeps the lower limit from passing
        // the upper one when the display is under 2 px high.
        const float bar = juce::jlimit (std::min (2.0f, height), height, height * a * 2.5f);
        const float x = (float) xOf (f, area);
        g.setColour (j == 0 ? fundamental : partial.withAlpha ((juce::uint8) 178));
        g.fillRect (x, bottom - bar, 1.0f, bar);
        if (j == 0 && glow > 0.0f)
        {
            // The glow is a fraction from 0 to 1, unlike the 0 to 255 alpha above. It lays a faint
            // strip 3 px wide over the fundamental's line.
            g.setColour (fundamental.withAlpha (glow));
            g.fillRect (x - 1.5f, bottom - bar, 3.0f, bar);
        }
    }
}

void LoomtineAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (backgroundTop, 0.0f, 0.0f, backgroundBottom, 0.0f, (float) getHeight(), false));
    // Without a colour argument this fills with the current brush, which is the gradient set just
    // before.
    g.fillAll();

    const auto area = displayArea();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    g.fillRoundedRectangle (area.toFloat(), 6.0f);

    // Where the display's texts lie: the partials' lines, drawn after the
    // axis numbers and under the headline, leave their letters clear rather
    // than run through them.
    juce::RectangleList<int> letters;
    // Records where each glyph will appear. Font, box width, curtailing and justification must
    // match the drawText() call for the same text, or the gaps in the lines will miss the letters.
    const auto inkOf = [&letters] (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box) {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) box.getWidth(), true);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                              (float) box.getHeight(), juce::Justification::centredLeft);
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            juce::Path ink;
            glyphs.getGlyph (i).createPath (ink);
            // Spaces have no outline and are skipped. The others get 1.5 px of room and are
            // rounded outwards to whole pixels; as each glyph has its own rectangle, lines can
            // still show between words.
            if (! ink.isEmpty())
                letters.add (ink.getBounds().expanded (1.5f).getSmallestIntegerContainer());
        }
    };
    for (float f : { 100.0f, 1000.0f, 10000.0f })
    {
        const int x = xOf (f, area);
        g.setColour (whiteAt (31));
        g.fillRect (x, area.getY(), 1, area.getHeight());
        // Stronger than 89, so the axis numbers read at 3:1 on the display.
        g.setColour (whiteAt (153));
        g.setFont (10.0f);
        // Whole thousands are shortened: 1000 becomes "1k" and 10000 becomes "10k", while 100
        // stays "100".
        const auto label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        const juce::Rectangle<int> box (x + 3, area.getBottom() - 15, 32, 13);
        g.drawText (label, box, juce::Justification::centredLeft, true);
        inkOf (label, g.getCurrentFont(), box);
    }
    g.setColour (mint.withAlpha ((juce::uint8) 46));
    for (float f : { 20.0f, 20000.0f })
        g.fillRect (xOf (f, area), area.getY(), 1, area.getHeight());

    const float noteHz = processor.lastNoteHz.load();
    // With no note frequency set, the display shows only the grid and its numbers.
    if (noteHz > 0.0f)
    {
        float f[partialCapacity], a[partialCapacity];
        // Only the returned counts are used, for the headline. The two arrays are scratch space,
        // and the second call may overwrite what the first one left.
        const int one = processor.generatePartials (processor.readOscSettings (0), noteHz, f, a);
        const int two = processor.generatePartials (processor.readOscSettings (1), noteHz, f, a);
        const auto headline =
            juce::String (noteHz, 1) + " Hz  //  " + juce::String (one) + " + " + juce::String (two) + " partials";
        const juce::Font headlineFont (12.0f, juce::Font::bold);
        const juce::Rectangle<int> headlineBox (area.getX() + 8, area.getY() + 6, 280, 16);
        // The headline's letters are recorded before the partials are drawn, although its text is
        // drawn after them; otherwise the lines would already run through its place.
        inkOf (headline, headlineFont, headlineBox);
        {
            // The exclusions must end with this scope. If they stayed in force, the headline drawn
            // next would be clipped away exactly where its letters are.
            juce::Graphics::ScopedSaveState state (g);
            for (const auto& r : letters)
                g.excludeClipRegion (r);
            // The second bank goes first, so the first bank's mint and teal stay on top where
            // lines of both fall on the same pixel.
            drawPartialLines (g, 1, juce::Colours::white, juce::Colours::white, 0.1f, area);
            drawPartialLines (g, 0, mint, teal, 0.18f, area);
        }
        g.setColour (whiteAt (191));
        g.setFont (headlineFont);
        g.drawText (headline, headlineBox, juce::Justification::centredLeft, true);
    }

    const int w = std::max (0, getWidth() - 30);
    g.setColour (whiteAt (18));
    // Both separators use positions stored by the last resized(), so a change of layout moves them
    // without any change here.
    g.fillRect (15, separatorOneY, w, 1);
    g.setColour (whiteAt (31));
    g.fillRect (15, separatorTwoY, w, 1);
}
} // namespace brvl_loomtine
