/*
 * Paints the editor's widgets in one palette and builds them, from the parameter table, into
 * section and group panels. A GroupPanel owns RegionPanels, a RegionPanel makes a ParamControl for
 * each table row of its section, and a ParamControl ties one widget to the parameter state through
 * an attachment. Controls steer the drawing through the component properties "caption" and
 * "bipolar", which the look and feel reads back. Row heights and drawn captions both rest on
 * captionLines, so measuring and painting must use the same font, border and scale. Lock,
 * highlight and dimming state all pass through RegionPanel::refreshNoteLockState, which is driven
 * by a timer, by visibility changes and by the layer manager's change messages.
 */
#include "hosted/wavelorn/editor/WavelornControls.h"

#include "hosted/wavelorn/model/PatchMutation.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/ValueLists.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{

namespace palette
{
// ParamControl and StepGrid repeat several of these values as literals (caption, mint, track,
// accent, disabledPointer, border), so a change of colour here has to be made there as well.
const juce::Colour window (0xff13271e), track (0xff10241b), knobBody (0xff1f3a2d), buttonBase (0xff264736),
    outline (0xff44775c), medium (0xff37a870), accent (0xff54efa0), mint (0xff9dffd0), disabledPointer (0xff7fa091),
    caption (0xffabd0bd), light (0xffe6f5ec), panelTop (0xff1a3026), panelBottom (0xff234032), border (0xff0d1d15);
// A knob's ring in the track's green taken darker: in the track colour it
// reads at 1.2:1 on the panels, and a knob at zero shows only its pointer.
const juce::Colour knobRing (0xff020403);
}

// Both ends share the same x, so the colour varies with y alone; x matters only as the place where
// the gradient line stands.
static juce::ColourGradient topToBottom (juce::Colour top, float y0, juce::Colour bottom, float y1, float x = 0.0f)
{
    return juce::ColourGradient (top, x, y0, bottom, x, y1, false);
}

WavelornLookAndFeel::WavelornLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::window);
    setColour (juce::Label::textColourId, palette::caption);
    setColour (juce::ComboBox::backgroundColourId, palette::buttonBase);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::ComboBox::textColourId, palette::light);
    setColour (juce::ComboBox::arrowColourId, palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, palette::panelTop);
    setColour (juce::PopupMenu::textColourId, palette::light);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::medium);
    setColour (juce::TextButton::buttonColourId, palette::buttonBase);
    setColour (juce::TextButton::textColourOffId, palette::caption);
    // Dark text for the on state, because drawButtonBackground fills a button that is on with the
    // bright mint and accent colours.
    setColour (juce::TextButton::textColourOnId, palette::window);
    setColour (juce::TextEditor::backgroundColourId, palette::track);
    setColour (juce::TextEditor::textColourId, palette::light);
}

void WavelornLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                         bool vertical, int thumbStart, int thumbSize, bool over, bool down)
{
    // When the visible range covers the whole limit there is nothing to scroll, so no thumb is
    // drawn.
    if (bar.getCurrentRange().getLength() >= bar.getRangeLimit().getLength())
        return;
    g.setColour (over || down ? palette::accent : palette::medium.withAlpha (0.8f));
    // The thumb is inset by 2 px on each side and its size is held at zero or more: a 10 px wide
    // bar with a 40 px thumb gives 6 by 36, with corners of radius 3.
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x + 2.0f, (float) thumbStart + 2.0f,
                                                          (float) juce::jmax (width - 4, 0), (float) juce::jmax (thumbSize - 4, 0))
                                : juce::Rectangle<float> ((float) thumbStart + 2.0f, (float) y + 2.0f,
                                                          (float) juce::jmax (thumbSize - 4, 0), (float) juce::jmax (height - 4, 0));
    g.fillRoundedRectangle (thumb, juce::jmin (thumb.getWidth(), thumb.getHeight()) / 2.0f);
}

void WavelornLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool highlighted, bool down)
{
    // One pixel less in size and a half pixel offset put the 1 px outline on whole pixels: a width
    // of 80 gives edges at 0.5 and 79.5, so the stroke covers 0 to 80.
    const float w = (float) juce::jmax (button.getWidth() - 1, 0), h = (float) juce::jmax (button.getHeight() - 1, 0);
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);
    // A pressed button looks the same as one toggled on. The background colour JUCE passes in is
    // ignored; the fill comes from the palette alone.
    const bool on = down || button.getToggleState();
    g.setGradientFill (on ? topToBottom (palette::mint, 0.0f, palette::accent, h)
                          : topToBottom (palette::buttonBase.brighter (highlighted ? 0.16f : 0.08f), 0.0f,
                                         palette::buttonBase.darker (0.2f), h));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (on ? palette::mint : palette::outline);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

juce::Font WavelornLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text is 60% of the button's height up to 13: a height of 18 gives 10.8, while 22 would give
    // 13.2 and is held at 13.
    return juce::Font (juce::jmin (0.6f * (float) buttonHeight, 13.0f));
}

void WavelornLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const float W = (float) width, H = (float) height;
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setGradientFill (topToBottom (palette::buttonBase.brighter (0.1f), 0.0f, palette::buttonBase.darker (0.2f), H));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (box.hasKeyboardFocus (false) ? palette::accent : palette::outline);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    juce::Path arrow;
    // An 8 by 5 px triangle that ends 6 px from the right edge; in a box 22 high it runs from y 9
    // down to its tip at 14.
    arrow.addTriangle (W - 14.0f, H / 2.0f - 2.0f, W - 6.0f, H / 2.0f - 2.0f, W - 10.0f, H / 2.0f + 3.0f);
    g.setColour (palette::accent);
    g.fillPath (arrow);
}

juce::Font WavelornLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (12.0f); }

void WavelornLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends where the arrow begins: in a box 100 wide the label covers 6 to 86 and the
    // arrow 86 to 94. Change these numbers together with those in drawComboBox.
    label.setBounds (6, 0, box.getWidth() - 20, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

juce::Font WavelornLookAndFeel::getLabelFont (juce::Label& label)
{
    // Labels left at JUCE's default size get the editor's small caption size.
    if (std::abs (label.getFont().getHeight() - juce::Font (14.0f).getHeight()) < 0.01f)
        return juce::Font (11.0f);
    // Other sizes pass unchanged, such as the 10.5 of the parameter captions. Only the height is
    // compared, so a label set to 14 on purpose is also drawn at 11.
    return label.getFont();
}

void WavelornLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A missing property reads as false, so ordinary labels take the JUCE path. A label being
    // edited does too, since the code below would draw its text regardless of the editor.
    if (! (bool) label.getProperties()["caption"] || label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    // Font, border and minimum scale have to match those captionLinesAt measures with; otherwise a
    // row could reserve room for another number of lines than is drawn here.
    const auto font = getLabelFont (label);
    g.setFont (font);
    for (const auto& [line, box] : captionLayout (label.getText(), font,
                                                  getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()),
                                                  label.getMinimumHorizontalScale()))
        g.drawFittedText (line, box, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

juce::StringArray captionLines (const juce::String& text, const juce::Font& font, float width, float minimumScale)
{
    // The test the fitted text of JUCE makes for a line.
    const auto fits = [&] (const juce::String& line) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, line, 0.0f, 0.0f);
        const int n = glyphs.getNumGlyphs();
        // The text's width at its tightest squash must stay strictly below the room: 60 px at
        // scale 0.7 needs 42, so it fits in 43 but not in 42. Empty text has no glyphs and fits
        // any width.
        return n == 0 || (glyphs.getGlyph (n - 1).getRight() - glyphs.getGlyph (0).getLeft()) * minimumScale < width;
    };
    const auto whole = text.trim();
    if (fits (whole))
        return { whole };
    juce::StringArray best;
    float bestWidth = 0.0f;
    // Tries each break that leaves text on both sides and keeps the most even one. The loop starts
    // at 1 because a break is judged by the character before it.
    for (int i = 1; i < whole.length(); ++i)
    {
        const auto before = whole[i - 1];
        if (before != ' ' && before != '/')
            continue;
        // The break character goes to the first part, where a blank is trimmed off but a "/"
        // stays: "Attack/Decay" becomes "Attack/" and "Decay".
        const auto first = whole.substring (0, i).trimEnd(), second = whole.substring (i).trimStart();
        if (first.isEmpty() || second.isEmpty() || ! fits (first) || ! fits (second))
            continue;
        // The longer part decides, measured without squashing. Parts of 50 and 20 lose to parts of
        // 30 and 40, as 40 is less than 50; on a tie the earlier break stays.
        const float longer = juce::jmax (font.getStringWidthFloat (first), font.getStringWidthFloat (second));
        if (best.isEmpty() || longer < bestWidth)
        {
            best = { first, second };
            bestWidth = longer;
        }
    }
    // The result holds one or two lines and is not empty, even for an empty text, so callers can
    // rely on its first entry.
    return best.isEmpty() ? juce::StringArray { whole } : best;
}

std::vector<std::pair<juce::String, juce::Rectangle<int>>> captionLayout (const juce::String& text, const juce::Font& font,
                                                                          juce::Rectangle<int> area, float minimumScale)
{
    const auto lines = captionLines (text, font, (float) area.getWidth(), minimumScale);
    // Two lines need twice the font's height: 21 px for the 10.5 caption font. A 13 px caption is
    // too low for that; a 24 px one leaves 22 inside a border of one pixel above and below.
    if (lines.size() < 2 || (float) area.getHeight() < 2.0f * font.getHeight())
        return { { text, area } };
    // removeFromTop also shrinks `area`, which from here on is the second line's box. With an odd
    // height the spare pixel goes to that line: 23 splits into 11 and 12.
    const auto first = area.removeFromTop (area.getHeight() / 2);
    return { { lines[0], first }, { lines[1], area } };
}

void WavelornLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const float top = (float) y + (float) (height - 8) / 2.0f;
    g.setColour (palette::track);
    g.fillRoundedRectangle ((float) x, top, (float) width, 8.0f, 2.0f);
    // The gradient spans the whole track and not just the filled part, so the colour at a given
    // spot stays the same while the value moves.
    g.setGradientFill (juce::ColourGradient (palette::accent, (float) x, 0.0f, palette::medium, (float) (x + width), 0.0f,
                                             false));
    g.fillRoundedRectangle (juce::jmin (sliderPos, (float) x), top, juce::jmax (sliderPos - (float) x, 0.0f), 8.0f, 2.0f);
}

void WavelornLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                            float a0, float a1, juce::Slider& slider)
{
    // The knob is a circle in the shorter side of the area, after a 2 px margin all round.
    const float w = (float) juce::jmax (width - 4, 0), h = (float) juce::jmax (height - 4, 0);
    const float cx = (float) x + 2.0f + w / 2.0f, cy = (float) y + 2.0f + h / 2.0f, r = juce::jmin (w, h) / 2.0f;
    const float av = a0 + pos * (a1 - a0);
    const bool bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    // `av` is the angle of the value and `az` the angle the value ring starts from. With a0 = 4,
    // a1 = 8 and pos = 0.25, av is 5; a plain knob fills from 4 to 5, a bipolar one has az = 6 and
    // fills between 5 and 6.
    const float az = bipolar ? a0 + (a1 - a0) / 2.0f : a0;
    // The ring's thickness grows with the knob but stays at 2 px or more: a radius of 20 gives
    // 3.2.
    const float ra = r - 2.0f, t = juce::jmax (0.16f * r, 2.0f);
    const bool enabled = slider.isEnabled();
    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setGradientFill (topToBottom (palette::knobBody.brighter (0.1f), cy - r, palette::knobBody.darker (0.35f), cy + r, cx));
    g.fillEllipse (cx - r + 1.0f, cy - r + 1.0f, 2.0f * (r - 1.0f), 2.0f * (r - 1.0f));

    juce::Path trackArc;
    trackArc.addCentredArc (cx, cy, ra, ra, 0.0f, a0, a1, true);
    g.setColour (palette::knobRing);
    g.strokePath (trackArc, stroke);

    if (std::abs (av - az) > 0.001f)
    {
        juce::Path ring;
        // The arc runs from the smaller angle to the larger, which lets a bipolar knob below its
        // centre fill backwards from the middle.
        ring.addCentredArc (cx, cy, ra, ra, 0.0f, juce::jmin (av, az), juce::jmax (av, az), true);
        const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
        g.setColour (enabled ? fill : fill.withAlpha (0.3f));
        g.strokePath (ring, stroke);
    }

    const float pw = juce::jmax (0.11f * r, 1.5f);
    juce::Path pointer;
    // The pointer is built upright around the origin, then turned and only after that moved to the
    // knob's centre; the other order would swing it around the component's corner. For a radius of
    // 20 it reaches from 18 px to 4.4 px from the centre.
    pointer.addRoundedRectangle (-pw / 2.0f, 2.0f - r, pw, 0.68f * r, pw / 2.0f, pw / 2.0f);
    g.setColour (enabled ? palette::light : palette::disabledPointer);
    g.fillPath (pointer, juce::AffineTransform::rotation (av).translated (cx, cy));
}

juce::Label* WavelornLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class allocates the label and the slider that asks for it takes ownership, so it
    // must not be kept or deleted here.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setColour (juce::Label::textColourId, palette::accent);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::TextEditor::highlightColourId, palette::medium);
    label->setColour (juce::TextEditor::backgroundColourId, palette::track);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (juce::Font (11.0f));
    return label;
}

juce::Slider::SliderLayout WavelornLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int W = slider.getWidth(), H = slider.getHeight();
    juce::Slider::SliderLayout layout;
    if (! slider.isRotary())
    {
        // A linear slider gives up to 42 px on the right to its value: a width of 100 splits into
        // 58 and 42, while at 42 or less the track gets nothing.
        const int tw = juce::jmin (W, 42), sw = W - tw;
        layout.sliderBounds = { 0, 0, sw, H };
        layout.textBoxBounds = { sw, 0, tw, H };
    }
    else if (slider.getTextBoxPosition() == juce::Slider::TextBoxRight)
    {
        const int bw = slider.getTextBoxWidth(), bh = slider.getTextBoxHeight();
        const int tb = juce::jmin (W, bw), sw = W - tb, th = juce::jmin (bh, H);
        layout.sliderBounds = { 0, 0, sw, H };
        // The box keeps its requested width and is centred on the space it got. With W = 40 and bw
        // = 60, tb is 40 and x becomes -10, so 10 px go over at either side.
        layout.textBoxBounds = { sw + (tb - bw) / 2, (H - th) / 2, bw, th };
    }
    else
    {
        // The value takes the bottom 14 px over the full width. The size given to setTextBoxStyle
        // is not read on this path.
        const int th = juce::jmin (H, 14), sh = H - th;
        layout.sliderBounds = { 0, 0, W, sh };
        layout.textBoxBounds = { 0, sh, W, th };
    }
    return layout;
}

void drawPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, juce::Colour accent)
{
    const auto b = bounds.toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    g.setGradientFill (topToBottom (palette::panelTop, y, palette::panelBottom, b.getBottom(), x));
    g.fillRoundedRectangle (b, 4.0f);
    if (title.isNotEmpty())
    {
        // The band is up to 26 px high. RegionPanel and GroupPanel start their contents at 26 or
        // lower, so a taller band needs their offsets changed too.
        const float hh = juce::jmin (h, 26.0f);
        juce::Path header;
        // Only the top corners are rounded, and the radius is held to half the band's size so that
        // a tiny panel still gets a valid shape.
        header.addRoundedRectangle (x, y, w, hh, juce::jmin (w / 2.0f, 4.0f), juce::jmin (hh / 2.0f, 4.0f), true, true,
                                    false, false);
        g.setGradientFill (topToBottom (accent.withAlpha (0.35f), y, accent.withAlpha (0.12f), y + hh, x));
        g.fillPath (header);
        g.setColour (accent);
        g.fillRect (x + 1.0f, y + hh - 1.0f, w - 2.0f, 1.0f);
        g.setColour (palette::light);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (title.toUpperCase(), juce::Rectangle<float> (x + 7.0f, y, juce::jmax (w - 14.0f, 0.0f), hh),
                    juce::Justification::centredLeft, false);
    }
    // The border comes last so that it lies over the edges of the body and the header band.
    g.setColour (palette::border);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
}

//==============================================================================
ChoiceBoxAttachment::ChoiceBoxAttachment (juce::RangedAudioParameter& p, juce::ComboBox& b)
    : box (b), parameter (p), attachment (p, [this] (float v) { show (v); })
{
    box.addListener (this);
    // This calls show(), which uses `updating`. That member is declared after the attachment and
    // so initialised after it, which is why the first update waits for the constructor's body.
    attachment.sendInitialUpdate();
}

// The box is still used here, so it has to outlive this object; ParamControl sees to that by
// dropping its attachments first.
ChoiceBoxAttachment::~ChoiceBoxAttachment() { box.removeListener (this); }

void ChoiceBoxAttachment::show (float plainValue)
{
    // Marks the change as coming from the parameter, so comboBoxChanged does not write it back.
    // The old flag value returns when the scope ends.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    // Ids start at 1 because JUCE uses 0 for no selection: value 3 selects id 4. A value without
    // an item leaves the box with nothing selected and the parameter untouched.
    box.setSelectedId ((int) std::lround (plainValue) + 1, juce::dontSendNotification);
}

void ChoiceBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    // An id of 0 means that no item is selected, which is no value to send.
    if (updating || box.getSelectedId() <= 0)
        return;
    // Sends the plain value, not a normalised one, and wraps it in a begin and end gesture so the
    // host sees one finished edit: id 4 sends 3.
    attachment.setValueAsCompleteGesture ((float) (box.getSelectedId() - 1));
}

//==============================================================================
ParamControl::ParamControl (juce::AudioProcessorValueTreeState& state, const PatchParameterDef& d, juce::Colour accent,
                            NoteLayerManager* l)
    : def (d), layers (l), paramIndex (findPatchParameterIndex (d.id)),
      isGlobal (paramIndex >= 0 && parameterScope (paramIndex) == ParameterScope::global)
{
    // `isGlobal` is computed from `paramIndex`, so the order of those members in the class
    // matters. A row whose id is not found has a negative index and counts as not global. `def` is
    // a reference, so the table row must outlive the control.
    caption.setText (juce::String (def.name), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffabd0bd));
    caption.setFont (juce::Font (10.5f, juce::Font::plain));
    caption.setInterceptsMouseClicks (false, false);
    caption.setMinimumHorizontalScale (0.7f);
    // Sends the label through the caption branch of WavelornLookAndFeel::drawLabel, which may
    // break it into two lines.
    caption.getProperties().set ("caption", true);
    addAndMakeVisible (caption);

    // May be null for an id the state does not hold; the widget is then still built, but without
    // an attachment.
    auto* parameter = state.getParameter (def.id);
    // The kind picks a choice box first; after that only the range counts. A row from 0 to 127
    // gets a knob, one from 0 to 1 a toggle button.
    if (def.kind == PatchParameterKind::choice)
    {
        choice = std::make_unique<juce::ComboBox>();
        // The row's own texts, cut to its range; a shorter list stays as it is.
        choice->addItemList (fitValueList (getValueTextList (def.valueList), def.minValue, def.maxValue, false), 1);
        choice->setTooltip (def.description);
        addAndMakeVisible (*choice);
        if (parameter != nullptr)
            choiceAttachment = std::make_unique<ChoiceBoxAttachment> (*parameter, *choice);
    }
    else if (def.minValue != 0 || def.maxValue != 1)
    {
        knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
        knob->setColour (juce::Slider::rotarySliderFillColourId, accent);
        // Read back by drawRotarySlider, which then starts the value ring in the middle.
        knob->getProperties().set ("bipolar", def.kind == PatchParameterKind::bipolar
                                                  || def.kind == PatchParameterKind::bipolarPercent);
        knob->setTooltip (def.description);
        addAndMakeVisible (*knob);
        if (parameter != nullptr)
            sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, def.id, *knob);
    }
    else
    {
        toggle = std::make_unique<juce::TextButton>();
        toggle->setClickingTogglesState (true);
        toggle->setTooltip (def.description);
        addAndMakeVisible (*toggle);
        if (parameter != nullptr)
            buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, def.id, *toggle);
        // The callback keeps a bare pointer to the button that stores it, so the pointer stays
        // valid for as long as the callback can run.
        auto* button = toggle.get();
        const auto showState = [button] {
            const juce::String text = button->getToggleState() ? "On" : "Off";
            // onStateChange also fires for hovering and pressing, so the text is set only when the
            // toggle state has really changed it.
            if (button->getButtonText() != text)
                button->setButtonText (text);
        };
        // Called once by hand, because the attachment has already set the initial state before the
        // callback is installed.
        showState();
        toggle->onStateChange = showState;
    }
}

ParamControl::~ParamControl()
{
    // Attachments hold references to the widgets and are registered with them, so they go while
    // the widgets still exist.
    choiceAttachment.reset();
    sliderAttachment.reset();
    buttonAttachment.reset();
}

// Exactly one of the three widgets exists after construction, so the order of the tests does not
// matter.
juce::Component* ParamControl::getWidget() const noexcept
{
    if (knob != nullptr)
        return knob.get();
    if (choice != nullptr)
        return choice.get();
    return toggle.get();
}

int ParamControl::captionLinesAt (int width) const
{
    // Uses the same text, border and scale as drawing does. A width smaller than the border fits
    // nothing and so counts as one line.
    return captionLines (caption.getText(), caption.getFont(),
                         (float) (width - caption.getBorderSize().getLeftAndRight()), caption.getMinimumHorizontalScale())
        .size();
}

void ParamControl::setCaptionRoom (int lines)
{
    // Stores the new room and lays out again only if it differs. The call is needed because
    // setBounds triggers resized() only when the size changes.
    if (std::exchange (captionRoom, lines) != lines)
        resized();
}

void ParamControl::resized()
{
    const int w = getWidth(), h = getHeight();
    // The caption gets 13 px, or 24 with room for two lines, and `r` is what remains. A knob row
    // of 64 and a taller one of 75 both leave 51, so the widget keeps its size.
    const int c = juce::jmin (h, captionRoom > 1 ? 13 + extraCaptionHeight : 13), r = h - c;
    caption.setBounds (0, 0, w, c);
    if (toggle != nullptr)
    {
        const int b = juce::jmin (w - 8, 54);
        // At most 54 px wide, centred across and set a little above the middle of the rest: with c
        // = 13 and r = 51 the button starts at y 23.
        toggle->setBounds ((w - b) / 2, c - 4 + (r - 22) / 2, b, 22);
    }
    if (choice != nullptr)
        choice->setBounds (2, c + 1, juce::jmax (0, w - 4), juce::jmax (0, juce::jmin (r, 22) - 2));
    if (knob != nullptr)
    {
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmax (w, 46), 14);
        knob->setBounds (0, c, w, r);
    }
}

void ParamControl::paint (juce::Graphics& g)
{
    if (! highlighted)
        return;
    g.setColour (juce::Colour (0xff9dffd0).withAlpha (0.85f));
    g.drawRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (0, getWidth() - 3), (float) juce::jmax (0, getHeight() - 3),
                            5.0f, 1.4f);
}

//==============================================================================
StepGrid::StepGrid (juce::AudioProcessorValueTreeState& s, NoteLayerManager* l) : state (s), layers (l)
{
    // Nothing here listens to the parameters; a repaint every 50 ms picks up changes from the host
    // or a loaded patch.
    startTimer (50);
}

int StepGrid::read (const juce::String& id, int fallback) const
{
    auto* p = state.getParameter (id);
    // Turns the normalised value back into the parameter's own range and rounds it; the fallback
    // stands in for an id the state does not hold.
    return p != nullptr ? juce::roundToInt (p->convertFrom0to1 (p->getValue())) : fallback;
}

void StepGrid::write (const juce::String& id, int value)
{
    if (auto* p = state.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
}

int StepGrid::stepAt (float x) const noexcept
{
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    // A width of 640 gives 20 px per step, so x = 100 is step 5. A drag beyond either end is held
    // at step 0 or 31.
    return juce::jlimit (0, 31, (int) (x / w * 32.0f));
}

int StepGrid::valueAt (float y) const noexcept
{
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    // The top edge is 127 and the bottom 0: in a grid 46 high, y = 11.5 gives 0.75 * 127 = 95.25,
    // so 95.
    return juce::roundToInt ((1.0f - juce::jlimit (0.0f, 1.0f, y / h)) * 127.0f);
}

void StepGrid::edit (const juce::MouseEvent& e)
{
    // Parameter ids count from 1 while stepAt counts from 0, so the first step is "Step1".
    const juce::String step = "Step" + juce::String (stepAt (e.position.x) + 1);
    const int v = valueAt (e.position.y);
    // With shift only the length is written; the step's on/off state and velocity stay as they
    // are.
    if (e.mods.isShiftDown())
    {
        write (step + "Length", v);
        return;
    }
    // Velocity is written only when switching on, so a step that is switched off keeps its
    // velocity for later.
    write (step + "Bitfield", paintOn ? 1 : 0);
    if (paintOn)
        write (step + "Velocity", v);
}

void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    if (stillForNoteLock())
        return;
    // The state of the step first pressed settles the whole drag: starting on a step that is on
    // makes `paintOn` false, and the steps touched after it are switched off. edit() reads the
    // flag, so it has to be set first.
    if (! e.mods.isShiftDown())
        paintOn = read ("Step" + juce::String (stepAt (e.position.x) + 1) + "Bitfield", 0) == 0;
    edit (e);
}

void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    // Tested again on each move, as Note Lock may come on while the button is held.
    if (! stillForNoteLock())
        edit (e);
}

void StepGrid::paint (juce::Graphics& g)
{
    const bool dimmed = stillForNoteLock() || read ("ArpMode", 0) == 0;
    // The layer opened here must be closed at the end of the method, so nothing in between may
    // return early.
    if (dimmed)
        g.beginTransparencyLayer (0.38f);
    const float W = (float) getWidth(), H = (float) getHeight();
    // The parameter holds the length less one: 15 means 16 active steps. Steps beyond it are drawn
    // faint and without a bar.
    const int length = read ("ArpeggiatorUserpatternlength", 15) + 1;
    const float hh = juce::jmax (H - 2.0f, 0.0f), cw = juce::jmax (W - 2.0f, 0.0f) / 32.0f;
    for (int d = 0; d < 32; ++d)
    {
        const float x = (float) d * cw + 1.0f;
        // The cast selects the 0 to 255 overload of withAlpha instead of the 0 to 1 float one.
        g.setColour (juce::Colour (0xff10241b).withAlpha ((juce::uint8) (d < length ? 255 : 89)));
        g.fillRect (x, 1.0f, cw - 1.0f, hh);
        const juce::String step = "Step" + juce::String (d + 1);
        if (d < length && read (step + "Bitfield", 0) > 0)
        {
            // Velocity sets the bar's top: with hh = 44, a velocity of 100 gives about 10.4 and a
            // bar about 34.6 high, while 127 fills the step from y 1.
            const float top = (1.0f - (float) read (step + "Velocity", 100) / 127.0f) * hh + 1.0f;
            const float barH = juce::jmax (hh + 1.0f - top, 0.0f);
            // The width runs from a quarter of the step to all of it, and not below 2 px. A length
            // of 64 gives about 0.63 of the step, so even length 0 remains visible.
            const float barW = juce::jmax ((cw - 1.0f) * ((float) read (step + "Length", 64) / 127.0f * 0.75f + 0.25f), 2.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9dffd0), 0.0f, top, juce::Colour (0xff54efa0), 0.0f,
                                                     top + barH, false));
            g.fillRect (x, top, barW, barH);
        }
        // A small tick marks every fourth step, starting with the first.
        if (d % 4 == 0)
        {
            g.setColour (juce::Colour (0xff7fa091).withAlpha ((juce::uint8) 128));
            g.fillRect (x, 1.0f, 1.0f, 3.0f);
        }
    }
    g.setColour (juce::Colour (0xff0d1d15));
    g.drawRect (0.0f, 0.0f, W, H, 1.0f);
    if (dimmed)
        g.endTransparencyLayer();
}

//==============================================================================
RegionPanel::RegionPanel (juce::AudioProcessorValueTreeState& st, const SectionDef& s, bool header,
                          NoteLayerManager* layers)
    : key (s.key), name (s.name), columns (s.columns), accent (getSectionColour (key)), state (st), showHeader (header),
      manager (layers)
{
    if (key == "arp")
    {
        stepGrid = std::make_unique<StepGrid> (state, manager);
        stepGrid->setTooltip ("User pattern (Arp Pattern 0): click to toggle a step, drag up or down for velocity. "
                              "Shift-drag up or down sets the step's note length (the bar's width).");
        addAndMakeVisible (*stepGrid);
    }
    // The rows come with the choices first (in table order), then the rest.
    const auto& defs = getPatchParameterDefs();
    // Each control keeps a reference to its table row and a pointer to the manager, so both must
    // outlive the panel.
    for (const int row : sectionParameterRows (key))
    {
        controls.push_back (std::make_unique<ParamControl> (state, defs[(size_t) row], accent, manager));
        addAndMakeVisible (*controls.back());
    }
    // Brings the new controls to their right state at once; without it they would look unlocked
    // and active until the first timer tick with the panel showing.
    refreshNoteLockState();
    // Whether a parameter has an effect depends on the values of others, which send no message to
    // this panel, so it polls. Changes in the manager arrive at once through the listener below.
    startTimer (166);
    if (manager != nullptr)
        manager->addChangeListener (this);
}

RegionPanel::~RegionPanel()
{
    // Timer and listener are stopped first, so neither can call into controls that are being
    // destroyed.
    stopTimer();
    if (manager != nullptr)
        manager->removeChangeListener (this);
}

void RegionPanel::timerCallback()
{
    // Hidden panels skip the polling; visibilityChanged catches up when one is shown again.
    if (isShowing())
        refreshNoteLockState();
}

void RegionPanel::visibilityChanged()
{
    if (isShowing())
        refreshNoteLockState();
}

int RegionPanel::layout (juce::Rectangle<int> area, bool apply)
{
    const int x = area.getX(), w = area.getWidth();
    const int header = showHeader ? juce::jmin (24, area.getHeight()) : 0;
    int y = area.getY() + header;
    const int perRow = juce::jmax (1, columns);
    // Cells are at least 52 px wide: a width of 240 in 4 columns gives 60, while 200 gives 52 and
    // not 50.
    const int cell = juce::jmax (w / perRow, 52);

    // Splitting keeps the order within each kind, so the controls appear in the order they were
    // created.
    std::vector<ParamControl*> choices, others;
    for (auto& c : controls)
        (c->choice != nullptr ? choices : others).push_back (c.get());

    // A row whose captions need two lines is taller by the second line.
    const auto extraFor = [] (const std::vector<ParamControl*>& list, size_t from, size_t count, int width) {
        // One long caption is enough to make the row taller. The bound covers a last row with
        // fewer controls than `count`.
        for (size_t i = from; i < std::min (list.size(), from + count); ++i)
            if (list[i]->captionLinesAt (width) > 1)
                return ParamControl::extraCaptionHeight;
        return 0;
    };

    // Choice boxes two to a row, 40 high; an odd last one takes the width.
    for (size_t i = 0; i < choices.size(); i += 2)
    {
        const bool pair = i + 1 < choices.size();
        const int extra = extraFor (choices, i, pair ? 2 : 1, pair ? w / 2 : w), rowHeight = 40 + extra;
        // Positions are worked out in the same way whether or not they are applied, so a measuring
        // call returns the height a real layout would take.
        if (apply)
        {
            // Every caption in the row gets the same room, which keeps the widgets beside each
            // other on one line.
            for (size_t j = i; j < i + (pair ? 2 : 1); ++j)
                choices[j]->setCaptionRoom (extra > 0 ? 2 : 1);
            if (pair)
            {
                choices[i]->setBounds (x, y, w / 2, rowHeight);
                // The second box takes the odd pixel: a width of 201 splits into 100 and 101.
                choices[i + 1]->setBounds (x + w / 2, y, w - w / 2, rowHeight);
            }
            else
                choices[i]->setBounds (x, y, w, rowHeight);
        }
        y += rowHeight;
    }
    // The 7 px gap is added only between the two kinds, not when one of them is missing.
    if (! choices.empty() && ! others.empty())
        y += 7;
    for (size_t i = 0; i < others.size(); i += (size_t) perRow)
    {
        if (i > 0)
            y += 5;
        const int extra = extraFor (others, i, (size_t) perRow, cell), rowHeight = 64 + extra;
        for (size_t j = i; j < std::min (others.size(), i + (size_t) perRow); ++j)
            if (apply)
            {
                others[j]->setCaptionRoom (extra > 0 ? 2 : 1);
                others[j]->setBounds (x + cell * (int) (j - i), y, cell, rowHeight);
            }
        y += rowHeight;
    }
    if (stepGrid != nullptr)
    {
        if (apply)
            stepGrid->setBounds (x, y + 8, w, 46);
        // 54 is the gap of 8 above the grid plus its height of 46; keep it in step with the bounds
        // above.
        y += 54;
    }
    // The 12 covers the 4 px margins resized() leaves above and below, plus 4 spare; a header adds
    // its 24. One pair of choices and one row of knobs with short captions give 40 + 7 + 64 = 111,
    // so 123 without a header.
    preferredHeight = y - (area.getY() + header) + (showHeader ? 36 : 12);
    return preferredHeight;
}

void RegionPanel::paint (juce::Graphics& g)
{
    // Without a header the panel draws no frame, as the surrounding GroupPanel paints one.
    if (showHeader)
        drawPanelFrame (g, getLocalBounds(), name, accent);
}

void RegionPanel::refreshNoteLockState()
{
    const bool lockOn = manager != nullptr && manager->isNoteLockOn();
    // Lets getInactiveReason look up current values by id; an id the state does not hold reads as
    // 0.
    const ParameterValueFunction value = [this] (const juce::String& id) {
        auto* p = state.getParameter (id);
        return p != nullptr ? juce::roundToInt (p->convertFrom0to1 (p->getValue())) : 0;
    };
    for (auto& control : controls)
    {
        const bool noteLock = control->layers != nullptr && lockOn;
        const bool lockedNow = noteLock && control->isGlobal;
        // `noteLock` is tested first and implies that `layers` is not null, so the call after it
        // can rely on the pointer.
        const bool edited = noteLock && ! control->isGlobal && control->layers->isParameterEdited (control->paramIndex);
        // The outline is handled before the early `continue` below, since it can change while
        // reason and lock stay the same.
        if (edited != control->highlighted)
        {
            control->highlighted = edited;
            control->repaint();
        }
        // The lock takes precedence: a global control under Note Lock shows that reason even if it
        // also has no effect in this patch.
        const auto reason = lockedNow ? juce::String (lockedReason) : getInactiveReason (control->def.id, value);
        // Skips unchanged controls, as this runs several times a second. `inactiveReason` starts
        // as "?", so the first pass goes on to set tooltip and alpha even when the reason is
        // empty.
        if (reason == control->inactiveReason && lockedNow == control->locked)
            continue;
        control->inactiveReason = reason;
        control->locked = lockedNow;
        // Dimmed to half: fainter, its caption and value read under 3:1 on the panel.
        control->setAlpha (reason.isNotEmpty() ? 0.5f : 1.0f);
        const juce::String tip = juce::String (control->def.description)
                                 + (reason.isNotEmpty() ? "\n(inactive: " + reason + ")" : juce::String());
        for (juce::Component* w : { (juce::Component*) control->knob.get(), (juce::Component*) control->choice.get(),
                                    (juce::Component*) control->toggle.get() })
            if (w != nullptr)
            {
                // Only the lock disables a widget. A control without effect is dimmed but can
                // still be edited.
                w->setEnabled (! lockedNow);
                // Component itself has no tooltip setter, so the cast finds the tooltip side of
                // whichever widget this is.
                if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (w))
                    t->setTooltip (tip);
            }
    }
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

//==============================================================================
GroupPanel::GroupPanel (juce::AudioProcessorValueTreeState& state, const juce::String& t,
                        const std::vector<const SectionDef*>& sections, bool selectorShown, NoteLayerManager* layers)
    : title (t), accent (getSectionColour (sections.empty() ? "" : sections.front()->key)), showSelector (selectorShown)
{
    for (const auto* s : sections)
    {
        // Regions are made without headers because the group paints the frame, and they are added
        // hidden; showSection decides which one appears.
        regions.push_back (std::make_unique<RegionPanel> (state, *s, false, layers));
        addChildComponent (*regions.back());
        // A section without a name has its panel but no entry.
        if (juce::String (s->name).isNotEmpty())
            selector.addItem (s->name, selector.getNumItems() + 1);
    }
    selector.setSelectedItemIndex (0, juce::dontSendNotification);
    // The item's index is used directly as an index into `regions`, so sections with a name have
    // to come before those without.
    selector.onChange = [this] { showSection (selector.getSelectedItemIndex()); };
    if (showSelector)
        addAndMakeVisible (selector);
    // Needed because the first item was selected without a notification, and it also shows the
    // first region when there is no selector.
    showSection (0);
}

void GroupPanel::showSection (int index)
{
    // An index outside the list, such as the -1 of an empty selection, hides every region.
    for (int i = 0; i < (int) regions.size(); ++i)
        regions[(size_t) i]->setVisible (i == index);
}

void GroupPanel::resized()
{
    // Worked example with a selector at 308 by 208: w = 300 and rest = 200, the header takes 22
    // and the gap 4, so the regions start at y 30 and are 174 high, ending 4 px above the bottom.
    const int w = juce::jmax (getWidth() - 8, 0);
    int rest = juce::jmax (getHeight() - 8, 0);
    int header = juce::jmin (rest, 22);
    rest -= header;
    if (showSelector)
    {
        const int sel = juce::jmax (w / 3, 64);
        selector.setBounds (sel + 4, 5, juce::jmax (w - sel, 0), juce::jmax (header - 2, 0));
        const int gap = juce::jmin (rest, 4);
        rest -= gap;
        header += gap;
    }
    // Hidden regions get the same bounds too, so switching sections needs no new layout.
    for (auto& r : regions)
        r->setBounds (4, header + 4, w, rest);
}

void GroupPanel::paint (juce::Graphics& g) { drawPanelFrame (g, getLocalBounds(), title, accent); }

} // namespace brvl_wavelorn::wavelorn
