/*
 * Holds one shared set of tinted colours and draws the editor's controls from it. A change of
 * theme starts when the current grey or blue in the shared theme is set; rebuildThemePalette then
 * derives the palette again from the fixed design colours. Code that paints reads the palette at
 * paint time and picks the change up at its next repaint. Colours handed to JUCE through setColour
 * are copies, so applyThemeColours must run again on each wavetable slot and on the look-and-feel
 * after a rebuild. The wavetable slot learns its table's name by polling a callback and passes
 * load and clear requests out through others.
 */
#include "hosted/pinecrest/interface/PinecrestTheme.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_pinecrest
{
// Maps a saturation or brightness so that `from` lands exactly on `to` while one end of the 0 to 1
// range stays put, which keeps the order of the shades around it.
float mapThemeRatio (float v, float from, float to)
{
    // Going down scales towards 0: with from 0.5 and to 0.25, 0.8 becomes 0.4. A `from` near 0
    // returns v unchanged, since the division would have nothing to scale by.
    if (from >= to)
        return from > 0.0001f ? v * to / from : v;
    // Going up shrinks the distance to 1 instead, so 1 stays 1: with from 0.5 and to 0.75, 0.8
    // becomes 0.25 * 0.2 / 0.5 + 0.8 = 0.9. The test on `from` keeps the divisor 1 - from away
    // from 0.
    return from < 0.9999f ? (to - from) * (1.0f - v) / (1.0f - from) + v : v;
}

// Moves a colour by the same step that leads from `from` to `to`: the hue is shifted, the
// saturation and brightness are mapped by ratio. The alpha is the colour's own, so a translucent
// entry stays as translucent as it was designed.
juce::Colour retintColour (juce::Colour colour, juce::Colour from, juce::Colour to, bool keepBrightness)
{
    // With an unchanged theme the design colour comes back bit for bit, without the rounding of a
    // trip through HSV.
    if (from.getARGB() == to.getARGB())
        return colour;
    // Hue is a circle from 0 to 1, so the shifted value is wrapped by taking off its floor: 1.1
    // becomes 0.1, and -0.2, whose floor is -1, becomes 0.8.
    float hue = colour.getHue() + to.getHue() - from.getHue();
    hue -= std::floor (hue);
    const float saturation =
        juce::jlimit (0.0f, 1.0f, mapThemeRatio (colour.getSaturation(), from.getSaturation(), to.getSaturation()));
    const float brightness =
        keepBrightness ? colour.getBrightness()
                       : juce::jlimit (0.0f, 1.0f,
                                       mapThemeRatio (colour.getBrightness(), from.getBrightness(), to.getBrightness()));
    return juce::Colour::fromHSV (hue, saturation, brightness, colour.getFloatAlpha());
}

namespace
{
// One row ties a palette member to its design colour and to the way it is tinted: `blue` picks the
// blue pair of theme colours over the grey one, and `keepBrightness` lets only hue and saturation
// follow the theme.
struct Entry
{
    // A pointer to member, so one loop can write or read every listed colour through
    // `palette.*member`.
    juce::Colour ThemePalette::*member;
    juce::uint32 design;
    bool blue, keepBrightness;
};

// Each palette member needs a row here: one without it would stay JUCE's default transparent
// black. The design values also serve as the keys of paletteColour, so they must differ from each
// other; accent and accentGlow differ in their alpha alone.
const Entry paletteEntries[] = {
    { &ThemePalette::face, 0xffcdd2da, false, false },       { &ThemePalette::faceShade, 0xffb8bdc8, false, false },
    { &ThemePalette::faceDeep, 0xffb0b5c0, false, false },   { &ThemePalette::faceLight, 0xffd8dce6, false, false },
    { &ThemePalette::faceDim, 0xff9ea5b2, false, false },    { &ThemePalette::slate, 0xff5e6570, false, false },
    { &ThemePalette::rim, 0xff3a3e4a, false, false },        { &ThemePalette::track, 0xff454a56, false, false },
    { &ThemePalette::accent, 0xff3ab0ff, true, false },      { &ThemePalette::accentDeep, 0xff1a70cc, true, false },
    { &ThemePalette::accentLight, 0xff55c4ff, true, false }, { &ThemePalette::accentPale, 0xffaaeaff, true, false },
    { &ThemePalette::accentGlow, 0x443ab0ff, true, false },  { &ThemePalette::ink, 0xff1e2230, false, true },
    { &ThemePalette::caption, 0xff606a7a, false, true },     { &ThemePalette::hint, 0xff8daabb, false, true },
    { &ThemePalette::inkDeep, 0xff141820, false, true },     { &ThemePalette::accentDark, 0xff1a78cc, true, false },
    { &ThemePalette::faceMid, 0xffc5cad5, false, false },
};

// Takes the design colours as they are, which agrees with a Theme whose current grey and blue
// still have their default values.
Theme makeTheme()
{
    Theme t;
    for (const auto& e : paletteEntries)
        t.palette.*e.member = juce::Colour (e.design);
    return t;
}
} // namespace

Theme& getTheme()
{
    // Built on the first call and kept until the process ends, so references from getTheme and
    // getPalette stay valid while a rebuild changes the colours behind them.
    static Theme theme = makeTheme();
    return theme;
}

const ThemePalette& getPalette() { return getTheme().palette; }

// Starts from the design colours each time, not from the palette in use, so repeated theme changes
// do not pile up rounding and going back to the design grey and blue restores the exact originals.
void rebuildThemePalette()
{
    auto& t = getTheme();
    for (const auto& e : paletteEntries)
        t.palette.*e.member = retintColour (juce::Colour (e.design), juce::Colour (e.blue ? designBlue : designGrey),
                                            e.blue ? t.currentThemeBlue : t.currentThemeGrey, e.keepBrightness);
    // Raised after all entries are written, so code that remembers the last number it saw can tell
    // that its colours are stale.
    ++t.paletteGeneration;
}

juce::Colour paletteColour (juce::uint32 design)
{
    // The whole ARGB value must match, alpha included: 0x443ab0ff finds accentGlow and 0xff3ab0ff
    // finds accent.
    for (const auto& e : paletteEntries)
        if (e.design == design)
            return getPalette().*e.member;
    return juce::Colour (design);
}

// Computes the tint anew on each call, so the result follows the current grey even for colours
// that have no palette row.
juce::Colour greyTinted (juce::uint32 design, bool keepBrightness)
{
    return retintColour (juce::Colour (design), juce::Colour (designGrey), getTheme().currentThemeGrey, keepBrightness);
}

juce::Font pinecrestFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

//==============================================================================
WtSlot::WtSlot (const juce::String& l) : label (l)
{
    position.setSliderStyle (juce::Slider::LinearHorizontal);
    position.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    position.setTooltip ("Wavetable position (scans the frames of the loaded table)");
    addAndMakeVisible (position);
    applyThemeColours();
    // Polls the name four times a second; a table loaded or cleared elsewhere shows up within
    // about that time.
    startTimer (250);
}

// Ends the polling before the members that refreshName uses are destroyed.
WtSlot::~WtSlot() { stopTimer(); }

// The slider keeps its own copies of these colours, while paint reads the palette itself, hence
// the repaint at the end.
void WtSlot::applyThemeColours()
{
    const auto& p = getPalette();
    position.setColour (juce::Slider::thumbColourId, p.accent);
    // The cast picks withAlpha's byte overload; a plain int would be ambiguous between that and
    // the float one.
    position.setColour (juce::Slider::trackColourId, p.accent.withAlpha ((juce::uint8) 0xb2));
    position.setColour (juce::Slider::backgroundColourId, greyTinted (0xff252a38, true));
    repaint();
}

// Splits the width into button, gap and slider. At a width of 200 the button takes 96, the gap 8
// and the slider the remaining 96 from x = 104. Below a width of 8 the button's width turns
// negative, which is why paint clamps its sizes; the gap is never more than what is left, so the
// slider's width does not go below 0.
void WtSlot::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (w, w / 2 - 4);
    const int gap = juce::jmin (w - b, 8);
    buttonArea = { 0, 0, b, h };
    position.setBounds (b + gap, 0, w - b - gap, h);
}

void WtSlot::paint (juce::Graphics& g)
{
    const auto& p = getPalette();
    const auto r = buttonArea.toFloat();
    // The half-pixel inset keeps the one-pixel outline inside the button area.
    const juce::Rectangle<float> box (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                      juce::jmax (r.getHeight() - 1.0f, 0.0f));
    g.setColour (greyTinted (0xff252a38, true));
    g.fillRoundedRectangle (box, 4.0f);
    const bool loaded = shownName.isNotEmpty();
    g.setColour (loaded ? p.accent : p.accentDeep.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
    g.setFont (pinecrestFont (9.0f, true));
    const int x = buttonArea.getX(), y = buttonArea.getY(), w = buttonArea.getWidth(), h = buttonArea.getHeight();
    // Five pixels stay free on either side, then the label gets up to 10 and the name the rest. A
    // button 96 wide leaves t = 86, l = 10 and 76 for the name.
    const int t = juce::jmax (w - 10, 0), l = juce::jmin (t, 10);
    g.setColour (p.caption);
    g.drawText (label, x + 5, y, l, juce::jmax (h, 0), juce::Justification::centredLeft, false);
    g.setColour (loaded ? p.accentPale : p.hint);
    g.drawFittedText (loaded ? shownName.toUpperCase() : juce::String ("LOAD WT"), x + 5 + l, y, t - l,
                      juce::jmax (h, 0), juce::Justification::centred, 1, 0.75f);
}

juce::PopupMenu WtSlot::makeMenu() const
{
    juce::PopupMenu menu, sizes;
    menu.addItem (1, "Load wavetable (auto frame size)...");
    // The frame size doubles as the item id, so any size added here must stay above 255 to reach
    // the load branch of handleMenuResult and not clash with ids 1 and 2.
    for (const int n : { 256, 512, 1024, 2048, 4096 })
        sizes.addItem (n, juce::String (n) + " samples per frame");
    menu.addSubMenu ("Load with frame size", sizes);
    menu.addSeparator();
    menu.addItem (2, "Clear wavetable", shownName.isNotEmpty());
    return menu;
}

// Each callback is tested first because calling an empty std::function throws. A dismissed menu
// gives 0, which matches no branch.
void WtSlot::handleMenuResult (int result)
{
    if (result == 1 && onLoad)
        onLoad (0);
    else if (result > 255 && onLoad)
        onLoad (result);
    else if (result == 2 && onClear)
        onClear();
}

void WtSlot::mouseDown (const juce::MouseEvent& e)
{
    if (! buttonArea.contains (e.getPosition()))
        return;
    if (e.mods.isPopupMenu())
    {
        // The menu is asynchronous and the slot may be deleted while it is open; the safe pointer
        // then reads null and the result is dropped.
        juce::Component::SafePointer<WtSlot> safe (this);
        makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result) {
            if (safe != nullptr)
                safe->handleMenuResult (result);
        });
    }
    else if (onLoad)
        onLoad (0);
}

// Keeps the name in shownName, which both paint and makeMenu use, so the drawn text and the
// enabled state of the clear item agree. Without a getLoadedName callback the slot counts as
// empty.
void WtSlot::refreshName()
{
    const auto name = getLoadedName ? getLoadedName() : juce::String();
    if (name != shownName)
    {
        shownName = name;
        repaint();
    }
}

//==============================================================================
LKnob::LKnob (const juce::String& c) : caption (c)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseDragSensitivity (250);
    knob.setSliderSnapsToMousePosition (false);
    addAndMakeVisible (knob);
}

// The knob is a square of at most 66 with a 12-pixel caption below. An area 80 by 100 gives k =
// 66, a block 78 high and a top margin of 11. The same arithmetic stands in resized and paint, so
// all three must change together.
juce::Rectangle<int> LKnob::getKnobArea (juce::Rectangle<int> area)
{
    const int k = juce::jmin (area.getHeight() - 12, area.getWidth(), 66);
    return { area.getX(), area.getY() + (area.getHeight() - (k + 12)) / 2, area.getWidth(), k + 12 };
}

void LKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    const int k = juce::jmin (h - 12, w, 66);
    knob.setBounds ((w - k) / 2, (h - (k + 12)) / 2, k, k);
}

void LKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int k = juce::jmin (h - 12, w, 66);
    g.setFont (pinecrestFont (9.0f));
    // Darker than the caption grey, as the boxes' captions: as far as its
    // small letters need to read on the darkest box.
    g.setColour (brimvale::readableTextOn (getPalette().caption, getPalette().faceShade));
    // The caption begins where the knob's square ends: at a height of 100 with k = 66 that is y =
    // 11 + 66 = 77.
    g.drawText (caption, 0, (h - (k + 12)) / 2 + k, w, 12, juce::Justification::centredTop, false);
}

LfoControls::LfoControls() = default;

LfoControls::~LfoControls()
{
    // No attachment may outlive its control.
    waveAttachment.reset();
    // The attachments are also declared after the controls, so normal member destruction would
    // release them first too; these resets keep that order independent of the declarations.
    syncAttachment.reset();
    modeAttachment.reset();
    rateAttachment.reset();
    attackAttachment.reset();
}

//==============================================================================
namespace
{
juce::Colour scaled (juce::Colour c, float factor)
{
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}
} // namespace

PineLAF::PineLAF() { applyThemeColours(); }

// Fills the look-and-feel's colour table for code that looks colours up by id. The draw methods
// below mostly read the palette directly.
void PineLAF::applyThemeColours()
{
    const auto& p = getPalette();
    setColour (juce::ComboBox::backgroundColourId, p.face);
    setColour (juce::ComboBox::textColourId, p.ink);
    setColour (juce::ComboBox::arrowColourId, p.accent);
    setColour (juce::ComboBox::outlineColourId, p.track);
    setColour (juce::ComboBox::focusedOutlineColourId, p.accent);
    setColour (juce::PopupMenu::backgroundColourId, greyTinted (0xff1c2030, true));
    setColour (juce::PopupMenu::textColourId, greyTinted (0xffcdd2da, true));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.accentDeep);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

void PineLAF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over, bool down)
{
    const auto& p = getPalette();
    const float w = juce::jmax ((float) b.getWidth() - 2.0f, 0.0f), h = juce::jmax ((float) b.getHeight() - 2.0f, 0.0f);
    // A pressed button is normally hovered as well, so `down` is tested before `over`.
    const juce::Colour top = down ? p.accentDeep : over ? p.accent : greyTinted (0xff3a4050, true);
    const juce::Colour bottom = down ? scaled (p.accent, 0.7692308f) : over ? p.accentLight : greyTinted (0xff252a38, true);
    const juce::Rectangle<float> r (1.0f, 1.0f, w, h);
    g.setGradientFill (juce::ColourGradient (top, 1.0f, 1.0f, bottom, 1.0f, h + 1.0f, false));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (down || over ? p.accent : p.accentDeep.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (r, 5.0f, down ? 2.0f : 1.3f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 10 : 20)));
    // The highlight runs 6 pixels in from both ends of the box, which spans 1 to w + 1, and so
    // clears the 5-pixel corners.
    g.drawLine (7.0f, 2.5f, w - 5.0f, 2.5f, 1.0f);
}

void PineLAF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool over, bool)
{
    g.setFont (pinecrestFont (10.5f, true));
    g.setColour (over ? getPalette().accentPale : getPalette().accent);
    g.drawText (b.getButtonText(), 0, 0, b.getWidth(), b.getHeight(), juce::Justification::centred, false);
}

void PineLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (getPalette().face);
    g.fillRect (0, 0, width, height);
}

void PineLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (greyTinted (0xff1c2030, true));
    g.setColour (getPalette().accentDeep.withAlpha ((juce::uint8) 0x99));
    g.drawRect (0, 0, width, height, 1);
}

// Draws only the separator, highlight, text and tick. The submenu flag, shortcut, icon and item
// colour are unnamed parameters, so setting them has no effect here.
void PineLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                 bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                 const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto& p = getPalette();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        g.setColour (p.track);
        g.fillRect (x, y + h / 2, w, 1);
        return;
    }
    // A disabled item gets no highlight bar; its text is faded to about 35 percent below, whether
    // hovered or not.
    if (isHighlighted && isActive)
    {
        g.setGradientFill (juce::ColourGradient (p.accentDeep, (float) x, 0.0f, scaled (p.accentDeep, 0.8333333f),
                                                 (float) (x + w), 0.0f, false));
        g.fillRect (area);
    }
    auto colour = isHighlighted ? juce::Colours::white : greyTinted (0xffcdd2da, true);
    if (! isActive)
        colour = colour.withAlpha ((juce::uint8) 0x59);
    g.setColour (colour);
    g.setFont (pinecrestFont (10.5f));
    g.drawText (text, x + 10, y, juce::jmax (w - 20, 0), juce::jmax (h, 0), juce::Justification::centredLeft, true);
    if (isTicked)
    {
        g.setColour (p.accent);
        g.fillEllipse (4.0f, (float) (y + h / 2 - 3), 6.0f, 6.0f);
    }
}

void PineLAF::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = getPalette();
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setGradientFill (juce::ColourGradient (greyTinted (down ? 0xffc8cdda : 0xffd6dae4, false), 0.0f, 0.0f,
                                             greyTinted (down ? 0xffb8bdc8 : 0xffc0c5d0, false), 0.0f, (float) height,
                                             false));
    g.fillRoundedRectangle (r, 4.0f);
    const bool open = box.isPopupActive();
    g.setColour (open ? p.accent : greyTinted (0xff7a8090, false));
    g.drawRoundedRectangle (r, 4.0f, open ? 1.8f : 1.1f);
    juce::Path arrow;
    const float mid = (float) height / 2.0f;
    // The arrow spans from 17 to 9 pixels before the right edge; positionComboBoxText has to leave
    // that strip free.
    arrow.addTriangle ((float) width - 17.0f, mid - 2.5f, (float) width - 9.0f, mid - 2.5f, (float) width - 13.0f,
                       mid + 3.5f);
    // The accent reads at 1.5:1 on the light box: its hue, darkened until
    // it reads at 3:1 down to the box's bottom.
    const auto boxBottom = greyTinted (down ? 0xffb8bdc8 : 0xffc0c5d0, false);
    g.setColour (brimvale::readableOn (open ? p.accentPale : p.accent, boxBottom));
    g.fillPath (arrow);
}

juce::Font PineLAF::getComboBoxFont (juce::ComboBox&) { return pinecrestFont (10.5f); }

void PineLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends at width - 19, two pixels before the arrow: in a box 120 wide it covers 5 to
    // 101 and the arrow begins at 103.
    label.setBounds (5, 0, box.getWidth() - 24, box.getHeight());
    label.setJustificationType (juce::Justification::centredLeft);
}

void PineLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setFont (getLabelFont (label));
    // A list's text lies on its light face, down to the pressed face's
    // shade: there the caption grey is taken as far darker as it needs.
    const auto& p = getPalette();
    g.setColour (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr
                     ? brimvale::readableTextOn (p.caption, p.faceShade)
                     : p.caption);
    g.drawText (label.getText(), 0, 0, label.getWidth(), label.getHeight(), label.getJustificationType(), true);
}

// drawLabel uses this font for the labels inside combo boxes as well.
juce::Font PineLAF::getLabelFont (juce::Label&) { return pinecrestFont (10.0f); }

void PineLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float start,
                                float end, juce::Slider&)
{
    const auto& p = getPalette();
    // The 8-pixel margin holds the value arc, which lies 4 pixels outside the body and is 3.8
    // thick, so it reaches r + 5.9. A 66-pixel square gives r = 25.
    const float f = (float) juce::jmax (width - 16, 0), gh = (float) juce::jmax (height - 16, 0);
    const float cx = (float) x + 8.0f + f / 2.0f, cy = (float) y + 8.0f + gh / 2.0f;
    const float r = juce::jmin (f, gh) / 2.0f;
    const float a = start + pos * (end - start);
    // Angles run clockwise from the top, as JUCE's arcs do: 0 points up and a quarter turn points
    // right.
    const auto at = [cx, cy] (float angle, float d) { return juce::Point<float> (cx + d * std::sin (angle), cy - d * std::cos (angle)); };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x50));
    g.fillEllipse (cx - r + 1.5f, cy - r + 2.5f, 2.0f * r, 2.0f * r);
    juce::ColourGradient body (p.faceLight, cx - 0.4f * r, cy - 0.5f * r, p.slate, cx + 0.5f * r, cy + 0.6f * r, false);
    body.addColour (0.45, greyTinted (0xffb0b8c4, false));
    body.addColour (0.7, greyTinted (0xff747d8a, false));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillEllipse (cx - 0.7f * r, cy - 0.75f * r, 0.9f * r, 0.65f * r);
    g.setColour (p.rim);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);

    const float big = r + 4.0f;
    const juce::PathStrokeType stroke (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, big, big, 0.0f, start, end, true);
    g.setColour (p.track);
    g.strokePath (track, stroke);
    if (pos > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, big, big, 0.0f, start, a, true);
        // The deep accent at the arc's start reads at 1.7:1 on the dark
        // track: lightened until it reads at 3:1 there.
        juce::ColourGradient arc (brimvale::readableOn (p.accentDeep, p.track), cx - big, cy, p.accentPale, cx + big, cy, false);
        arc.addColour (0.4, p.accent);
        arc.addColour (0.75, p.accentLight);
        g.setGradientFill (arc);
        g.strokePath (value, stroke);
        const auto tip = at (a, big);
        g.setColour (p.accentPale);
        g.fillEllipse (tip.x - 2.8f, tip.y - 2.8f, 5.6f, 5.6f);
        g.setColour (p.accentGlow);
        g.fillEllipse (tip.x - 5.5f, tip.y - 5.5f, 11.0f, 11.0f);
    }
    // The white pointer reads on the body's dark side, not on its light one
    // (2:1): there it takes the lightness that reads at 3:1 on the body
    // where the pointer's middle lies.
    const auto middle = at (a, 0.52f * r);
    // These points must equal the end points of the body gradient above, because the pointer's
    // middle is projected onto that axis to find the body colour beneath it. The radius cancels
    // out: pointing straight up gives (0.4 * 0.9 - 0.02 * 1.1) / 2.02, about 0.17, near the light
    // end; pointing right gives about 0.68, on the dark side.
    const juce::Point<float> from (cx - 0.4f * r, cy - 0.5f * r), to (cx + 0.5f * r, cy + 0.6f * r);
    const auto axis = to - from;
    const float along = ((middle - from).x * axis.x + (middle - from).y * axis.y) / (axis.x * axis.x + axis.y * axis.y);
    g.setColour (brimvale::readableOn (juce::Colours::white.withAlpha ((juce::uint8) 0xe6),
                                       body.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) along))));
    g.drawLine (juce::Line<float> (at (a, 0.25f * r), at (a, 0.8f * r)), 2.0f);
    g.setColour (p.accent);
    g.fillEllipse (cx - 2.2f, cy - 2.2f, 4.4f, 4.4f);
}
} // namespace brvl_pinecrest
