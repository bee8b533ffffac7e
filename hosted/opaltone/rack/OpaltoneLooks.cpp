/*
 * Paints the rack's knobs, bars, buttons, combo boxes and scope screens with JUCE, in one shared
 * palette. Properties set on a component steer the drawing: a caption, for one, turns a header
 * knob into a dial with a text pill. The preferred-width functions repeat the fonts and margins of
 * the header drawing, so the two must change together. drawScopeScreen paints the frame and
 * returns the area left for the plot, and drawScopeReadout adds text to the caption's row. The
 * drawing keeps no state between paints; it reads the value, focus and enablement afresh.
 */
#include "hosted/opaltone/rack/OpaltoneLooks.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_opaltone::opltui
{
namespace
{
// Tests presence only: a property set to false still counts as set.
bool hasProperty (const juce::Component& c, const juce::Identifier& id) { return c.getProperties().contains (id); }

// Climbs from the component to the top of its tree; one disabled ancestor is enough for false, so
// a control inside a disabled panel is dimmed too.
bool isEnabledWithParents (const juce::Component& c)
{
    for (const auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

// Replaces the colour's own alpha. The byte type selects JUCE's 0..255 overload; the float one
// takes 0..1.
juce::Colour withByte (juce::uint32 argb, juce::uint8 alpha) { return juce::Colour (argb).withAlpha (alpha); }

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    // Angles are radians clockwise from twelve o'clock, as JUCE passes them to rotary sliders. The
    // final true starts a new sub-path, without which a line could lead into the arc. The rounded
    // caps reach half the thickness past both ends.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillCircle (juce::Graphics& g, float cx, float cy, float r) { g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r); }
void outlineCircle (juce::Graphics& g, float cx, float cy, float r, float t) { g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, t); }

// The small knob of the compact and header looks, drawn into `area`.
void drawCompactKnob (juce::Graphics& g, juce::Rectangle<float> A, float pos, float startAngle, float endAngle,
                      juce::Slider& slider)
{
    // Everything nests inside r: the dark disc fills it, the body covers 0.8 r, and the arcs run
    // at 0.9 r in the ring between.
    const float r = juce::jmin (A.getWidth(), A.getHeight()) / 2.0f;
    const auto c = A.getCentre();
    const float a = startAngle + pos * (endAngle - startAngle);
    // Cut to a whole number, so 0.6 counts as 0: no value arc, and a dim number unless the slider
    // has the lit-at-zero property.
    const int v = (int) slider.getValue();
    const bool focused = slider.hasKeyboardFocus (false);
    g.setColour (juce::Colour (palette::nearBlack));
    fillCircle (g, c.x, c.y, r);
    g.setColour (juce::Colour (focused ? palette::focusBody : palette::body));
    fillCircle (g, c.x, c.y, 0.8f * r);
    // The faint track spans the whole range and is drawn first, so that the brighter value arc
    // lies on top of it.
    g.setColour (withByte (palette::darkAmber, 115));
    strokeArc (g, c.x, c.y, 0.9f * r, startAngle, endAngle, 2.2f);
    if (v > 0)
    {
        g.setColour (juce::Colour (palette::amber));
        strokeArc (g, c.x, c.y, 0.9f * r, startAngle, a, 2.4f);
    }
    if (focused)
    {
        g.setColour (withByte (palette::amber, 153));
        outlineCircle (g, c.x, c.y, r, 1.2f);
    }
    g.setColour (juce::Colour (v > 0 || hasProperty (slider, litAtZeroProperty()) ? palette::cream : palette::dim));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (slider.getTextFromValue (slider.getValue()), A, juce::Justification::centred, false);
}
} // namespace

// Set on a label that is to keep its own font; DXLookAndFeel::getLabelFont gives other labels the
// common size. The static is built once and shared, so callers can hold the reference.
const juce::Identifier& keepFontProperty()
{
    static const juce::Identifier id ("opltKeepFont");
    return id;
}
// Holds the text that the header look draws beside a value. On a rotary slider a non-empty caption
// also changes the layout and the drawing.
const juce::Identifier& captionProperty()
{
    static const juce::Identifier id ("opltCaption");
    return id;
}
// Makes the header look fill from the middle of the range rather than from its start, in bars and
// in captioned dials.
const juce::Identifier& bipolarProperty()
{
    static const juce::Identifier id ("opltBipolar");
    return id;
}
// Read by the compact knob only: its number stays cream at 0, for sliders where 0 is a setting
// like the others.
const juce::Identifier& litAtZeroProperty()
{
    static const juce::Identifier id ("opltLitAtZero");
    return id;
}

juce::uint8 alphaByte (float f) noexcept
{
    // The negated test sends NaN to 0 along with zero and negative values, so the conversion below
    // sees only fractions between 0 and 1. For example, 0.45 gives 114.75 and so 115.
    if (! (f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (f * 255.0f); // as juce::Colour::withAlpha (float) rounds
}

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // From glyph 0, -1 takes in all the rest, and true counts whitespace, so leading and trailing
    // blanks add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

int headerBarPreferredWidth (juce::Slider& slider, const juce::String& caption)
{
    // A caption passed in wins over the one stored on the slider, so a width can be worked out
    // before the property is set.
    const auto text = caption.isNotEmpty() ? caption : slider.getProperties()[captionProperty()].toString();
    const juce::Font bold (10.5f, juce::Font::bold);
    // Both ends of the range are measured because either text may be the wider, as a minus sign
    // makes it. Texts of values in between are not looked at.
    const float w = juce::jmax (measureTextWidth (bold, slider.getTextFromValue (slider.getMinimum())),
                                measureTextWidth (bold, slider.getTextFromValue (slider.getMaximum())));
    // 12 is what drawLinearSlider loses to its insets, 0.5 + 1.5 + 4 on each side, and 5 is its
    // gap before the value. With a caption of 30 and a value of 20 the sum is 67: 55 remain
    // inside, 25 go to the value and its gap, and the caption gets its 30.
    return (int) std::ceil (measureTextWidth (juce::Font (10.0f), text) + 12.0f + 5.0f + w);
}

int headerKnobPreferredWidth (juce::Slider& slider, int rowHeight)
{
    const auto caption = slider.getProperties()[captionProperty()].toString();
    // The dial takes a square of the row's height and the caption the rest. drawRotarySlider
    // spends 6.5 of the 9 extra pixels before the text, which leaves 2.5 spare.
    return rowHeight + (int) std::ceil (measureTextWidth (juce::Font (10.0f), caption) + 9.0f);
}

//==============================================================================
void RackKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                      float startAngle, float endAngle, juce::Slider& slider)
{
    // Margins of 6 at the sides and 14 above and below. A 60 by 76 area leaves 48 by 48: radius
    // 24, centre at x + 30, y + 38. The radius is held to at least 6, so in a very small area the
    // knob reaches into the margins rather than vanish.
    const float w = (float) juce::jmax (width - 12, 0), h = (float) juce::jmax (height - 28, 0);
    const float r = juce::jmax (juce::jmin (w, h) / 2.0f, 6.0f);
    const float cx = (float) x + 6.0f + w / 2.0f, cy = (float) y + 14.0f + h / 2.0f;
    const float a = startAngle + pos * (endAngle - startAngle);
    const bool focused = slider.hasKeyboardFocus (false);
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (focused ? palette::focusBody : palette::body));
    g.fillEllipse (cx - 0.86f * r, cy - 0.86f * r, 1.72f * r, 1.72f * r);
    if (focused)
    {
        g.setColour (juce::Colour (palette::amber).withAlpha ((juce::uint8) 153));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);
    }
    juce::Path arc;
    arc.addCentredArc (cx, cy, 0.98f * r, 0.98f * r, 0.0f, startAngle, a, true);
    g.setColour (juce::Colour (palette::amber));
    g.strokePath (arc, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::Path pointer;
    // Built pointing straight up around the origin, from 0.82 r to 0.32 r out, then turned by the
    // same angle that ends the arc and moved to the centre. Rotation has to come first, or the
    // pointer would swing around the component's corner.
    pointer.addRoundedRectangle (-1.4f, -0.82f * r, 2.8f, 0.5f * r, 1.4f);
    g.setColour (juce::Colour (palette::cream));
    g.fillPath (pointer, juce::AffineTransform::rotation (a).translated (cx, cy));
}

juce::Rectangle<float> drawScopeScreen (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption)
{
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (area, 5.0f);
    // Sizes are held at 0 or more, here and below, so an area smaller than its frame gives empty
    // rectangles and not negative ones.
    const juce::Rectangle<float> screen (area.getX() + 2.5f, area.getY() + 2.5f, juce::jmax (area.getWidth() - 5.0f, 0.0f),
                                         juce::jmax (area.getHeight() - 5.0f, 0.0f));
    fillScreenGradient (g, screen, 3.5f);
    // Screen captions and scale labels in mint at 135: at 115 they read under 3:1 on the screen.
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 135));
    g.setFont (juce::Font (9.0f));
    g.drawText (caption,
                juce::Rectangle<float> (screen.getX() + 6.0f, screen.getY() + 2.0f, juce::jmax (screen.getWidth() - 12.0f, 0.0f),
                                        juce::jmin (juce::jmax (screen.getHeight() - 4.0f, 0.0f), 10.0f)),
                juce::Justification::centredLeft, false);
    // The plot starts 13 below the screen's top, clear of the caption's row, which ends at 12, and
    // stops 2 above its bottom. An area of 100 by 60 at the origin returns x 8.5, y 15.5, width
    // 83, height 40.
    return { screen.getX() + 6.0f, screen.getY() + 13.0f, juce::jmax (screen.getWidth() - 12.0f, 0.0f),
             juce::jmax (screen.getHeight() - 15.0f, 0.0f) };
}

void drawScopeReadout (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 204));
    g.setFont (juce::Font (9.0f));
    // Takes the same outer area as drawScopeScreen and repeats its insets, 2.5 + 6 across and 2.5
    // + 2 down, so the readout shares the caption's line. A change to one set of margins needs the
    // same change in the other.
    const float w = juce::jmax (juce::jmax (area.getWidth() - 5.0f, 0.0f) - 12.0f, 0.0f);
    const float h = juce::jmin (juce::jmax (juce::jmax (area.getHeight() - 5.0f, 0.0f) - 4.0f, 0.0f), 10.0f);
    g.drawText (text, juce::Rectangle<float> (area.getX() + 8.5f, area.getY() + 4.5f, w, h),
                juce::Justification::centredRight, false);
}


//==============================================================================
DXLookAndFeel::DXLookAndFeel()
{
    using namespace palette;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::Slider::textBoxTextColourId, cream },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Label::textColourId, cream },
        { juce::ComboBox::backgroundColourId, body },
        { juce::ComboBox::textColourId, cream },
        { juce::ComboBox::outlineColourId, nearBlack },
        { juce::ComboBox::arrowColourId, amber },
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, cream },
        { juce::PopupMenu::headerTextColourId, amber },
        { juce::PopupMenu::highlightedBackgroundColourId, darkAmber },
        { juce::PopupMenu::highlightedTextColourId, cream },
        { juce::AlertWindow::backgroundColourId, panel },
        { juce::AlertWindow::textColourId, cream },
        { juce::AlertWindow::outlineColourId, darkAmber },
        { juce::TextEditor::backgroundColourId, field },
        { juce::TextEditor::textColourId, cream },
        { juce::TextEditor::outlineColourId, nearBlack },
        { juce::TextEditor::focusedOutlineColourId, amber },
        { juce::TextEditor::highlightColourId, darkAmber },
        { juce::CaretComponent::caretColourId, amber },
        { juce::TextButton::buttonColourId, body },
        { juce::TextButton::textColourOnId, cream },
        { juce::TextButton::textColourOffId, cream },
        { juce::TooltipWindow::backgroundColourId, body },
        { juce::TooltipWindow::textColourId, cream },
        { juce::TooltipWindow::outlineColourId, darkAmber },
    };
    // Set on the look-and-feel, these are defaults: a component with a colour of its own for the
    // same id keeps that colour.
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

juce::Font DXLookAndFeel::getLabelFont (juce::Label& label)
{
    return hasProperty (label, keepFontProperty()) ? label.getFont() : juce::Font (12.0f);
}

juce::Font CompactLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button's height, up to 13.5: a height of 20 gives 10, and from 27 on the size stays
    // the same.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.5f, 13.5f));
}

void CompactLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // The inset of 1.5 on each side leaves room for the focus ring, which is stroked on the knob's
    // edge and so reaches 0.6 beyond it.
    drawCompactKnob (g, { (float) x + 1.5f, (float) y + 1.5f, (float) juce::jmax (width - 3, 0), (float) juce::jmax (height - 3, 0) },
                     pos, startAngle, endAngle, slider);
}

juce::Font HeaderLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return juce::Font (10.5f, juce::Font::bold); }

void HeaderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! isEnabledWithParents (button))
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (1, 2), juce::Justification::centred, 1, 0.8f);
}

void HeaderLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 4.0f);
    // true also counts focus held by a child, such as the box's text label while it is being
    // edited.
    g.setColour (juce::Colour (box.hasKeyboardFocus (true) ? palette::focusBody : palette::body));
    g.fillRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), 3.0f);
    juce::Path chevron;
    // Measured from the right edge, from w - 12.5 to w - 5.5. positionComboBoxText relies on this:
    // its label ends at w - 13, just short of the arrow.
    chevron.startNewSubPath (w - 12.5f, h / 2.0f - 1.5f);
    chevron.lineTo (w - 9.0f, h / 2.0f + 2.0f);
    chevron.lineTo (w - 5.5f, h / 2.0f - 1.5f);
    g.setColour (juce::Colour (palette::amber));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void HeaderLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (3, 1, box.getWidth() - 16, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void HeaderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minPos, float maxPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the bar style is drawn here; other linear styles keep JUCE's standard look.
    if (style != juce::Slider::LinearBar)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minPos, maxPos, style, slider);
        return;
    }
    const bool enabled = isEnabledWithParents (slider);
    const bool focused = slider.hasKeyboardFocus (false);
    const juce::Rectangle<float> O ((float) x + 0.5f, (float) y + 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (O, 4.0f);
    const juce::Rectangle<float> I (O.getX() + 1.5f, O.getY() + 1.5f, juce::jmax (0.0f, O.getWidth() - 3.0f),
                                    juce::jmax (0.0f, O.getHeight() - 3.0f));
    g.setColour (juce::Colour (focused ? palette::focusBody : palette::body));
    g.fillRoundedRectangle (I, 3.0f);
    // The position may fall on the dark frame around the inner bar, so it is held inside. z is
    // where the fill starts: the middle for a bipolar slider, otherwise the left edge.
    const float p = juce::jlimit (I.getX(), I.getRight(), sliderPos);
    const float z = hasProperty (slider, bipolarProperty()) ? I.getX() + I.getWidth() / 2.0f : I.getX();

    const auto valueText = slider.getTextFromValue (slider.getValue());
    const juce::Font bold (10.5f, juce::Font::bold), plain (10.0f);
    const juce::Rectangle<float> T (I.getX() + 4.0f, I.getY(), juce::jmax (0.0f, I.getWidth() - 8.0f), I.getHeight());
    const auto caption = slider.getProperties()[captionProperty()].toString();
    const float valueWidth = measureTextWidth (bold, valueText);
    // The value has precedence: the caption gets what is left after the value and a gap of 5, and
    // never less than 0. At 4 pixels or fewer it is not drawn, and the tests below then leave it
    // out as well.
    const float captionWidth = T.getWidth() - juce::jmin (T.getWidth(), valueWidth + 5.0f);
    // The texts' line, centred in the bar, and the runs of letters on it.
    const float letters = juce::jmax (bold.getHeight(), plain.getHeight()) / 2.0f;
    // Where the caption's letters really end. A caption too long for its space is squeezed into
    // it, hence the smaller of the two widths.
    const float captionRight = T.getX() + juce::jmin (captionWidth, measureTextWidth (plain, caption));
    const juce::Range<float> texts[] = { { T.getX(), captionWidth > 4.0f ? captionRight : T.getX() },
                                         { T.getRight() - valueWidth, T.getRight() } };

    // The value fill; where its end falls among a text's letters, the
    // text's line is left unfilled across that text, so that the end runs
    // above and below the letters rather than through one of them.
    {
        // Limits the clip to this block, so the gaps cut for the fill do not also cut the thumb
        // line and the texts drawn later.
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& run : texts)
            for (const float end : { juce::jmin (p, z), juce::jmax (p, z) })
                if (! run.isEmpty() && end > run.getStart() - 1.0f && end < run.getEnd() + 1.0f && end > I.getX() + 0.5f
                    && end < I.getRight() - 0.5f)
                    g.excludeClipRegion (juce::Rectangle<float> (run.getStart() - 1.0f, T.getCentreY() - letters,
                                                                 run.getLength() + 2.0f, 2.0f * letters)
                                             .getSmallestIntegerContainer());
        g.setColour (withByte (palette::amber, enabled ? 89 : 38));
        // p may lie left of z on a bipolar slider, so the smaller of the two is the fill's left
        // edge and the width is the absolute distance.
        g.fillRoundedRectangle (juce::jmin (p, z), I.getY(), std::abs (p - z), I.getHeight(), 3.0f);
    }

    // The thumb line; where it crosses the caption's or the value's letters
    // it leaves them clear, a tick above and below, so that no letter's stem
    // vanishes into it.
    g.setColour (withByte (palette::amber, enabled ? 229 : 102));
    const juce::Rectangle<float> thumb (p - 1.0f, I.getY() + 2.0f, 2.0f, juce::jmax (0.0f, I.getHeight() - 4.0f));
    const auto crosses = [&thumb] (float left, float right) {
        // Keeps a pixel clear on both sides of the line. An empty run, with right not beyond left,
        // is never crossed.
        return right > left && thumb.getRight() + 1.0f > left && thumb.getX() - 1.0f < right;
    };
    if (crosses (T.getRight() - valueWidth, T.getRight()) || (captionWidth > 4.0f && crosses (T.getX(), captionRight)))
    {
        // For a bar 24 high at y 0, the line runs from 4 to 20 and the letters take 5.25 on either
        // side of 12, so the ticks cover 4 to 6.75 and 17.25 to 20. The limits make a tick empty
        // when the letters are taller than the line.
        g.fillRect (thumb.withBottom (juce::jmax (thumb.getY(), T.getCentreY() - letters)));
        g.fillRect (thumb.withTop (juce::jmin (thumb.getBottom(), T.getCentreY() + letters)));
    }
    else
    {
        g.fillRect (thumb);
    }

    g.setFont (bold);
    g.setColour (withByte (palette::cream, enabled ? 255 : 128));
    g.drawText (valueText, T, juce::Justification::centredRight, false);
    if (captionWidth > 4.0f)
    {
        g.setFont (plain);
        // A lighter dim than the captions elsewhere: this one lies over the
        // amber fill, where the dim grey reads under 3:1; and as light as its
        // small letters need there.
        const auto fill =
            juce::Colour (focused ? palette::focusBody : palette::body).overlaidWith (withByte (palette::amber, 89));
        g.setColour (enabled ? brimvale::readableTextOn (juce::Colour (0xffb3ab9c), fill) : withByte (0xffb3ab9c, 128));
        // The text may be squeezed to 0.7 of its width before JUCE shortens it.
        g.drawFittedText (caption, juce::Rectangle<float> (T.getX(), T.getY(), captionWidth, T.getHeight()).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
    }
}

juce::Slider::SliderLayout HeaderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = CompactLookAndFeel::getSliderLayout (slider);
    if (slider.isRotary() && slider.getProperties()[captionProperty()].toString().isNotEmpty())
    {
        const auto b = slider.getLocalBounds();
        const int side = juce::jmin (b.getWidth(), b.getHeight());
        // The dial gets the largest square at the right end, centred in height, and the rest is
        // left for the caption: a slider of 90 by 24 puts it at x 66 with side 24.
        // drawRotarySlider is handed this square, not the whole slider.
        layout.sliderBounds = { b.getRight() - side, b.getY() + (b.getHeight() - side) / 2, side, side };
    }
    return layout;
}

void HeaderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const auto caption = slider.getProperties()[captionProperty()].toString();
    if (caption.isEmpty())
    {
        CompactLookAndFeel::drawRotarySlider (g, x, y, width, height, pos, startAngle, endAngle, slider);
        return;
    }
    // The dial is drawn in its square; the caption's pill runs from the
    // slider's left edge to the dial's centre.
    const int left = juce::jmin (x, slider.getLocalBounds().getX());
    width += x - left;
    x = left;
    const juce::uint8 t = isEnabledWithParents (slider) ? 255 : 128;
    const bool focused = slider.hasKeyboardFocus (false);
    const float D = (float) juce::jmin (width, height);
    const float kx = (float) (x + width) - D, cx = kx + D / 2.0f, cy = (float) y + (float) height / 2.0f;
    const float R = (float) height / 2.0f - 0.5f;
    // The pill runs on to the dial's centre so that no gap shows beside the round edge. The dial
    // is drawn later and covers that end.
    const juce::Rectangle<float> P (juce::jmin (cx, (float) x) + 0.5f, (float) y + 0.5f,
                                    juce::jmax (juce::jmax (cx - (float) x, 0.0f) - 1.0f, 0.0f), (float) height - 1.0f);
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (P, 4.0f);
    g.setColour (juce::Colour (focused ? palette::focusBody : palette::body));
    g.fillRoundedRectangle (P.reduced (1.5f), 3.0f);
    g.setFont (juce::Font (10.0f));
    g.setColour (withByte (palette::dim, t));
    // The text stops at the dial's square, not at the pill's end, so the dial drawn afterwards
    // cannot cover its letters.
    g.drawText (caption, juce::Rectangle<float> (juce::jmin (kx, P.getX()) + 6.0f, P.getY(),
                                                 juce::jmax (kx - P.getX(), 0.0f) - 6.0f, P.getHeight()),
                juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (palette::nearBlack));
    fillCircle (g, cx, cy, R);
    g.setColour (juce::Colour (focused ? palette::focusBody : palette::body));
    fillCircle (g, cx, cy, 0.8f * R);
    g.setColour (withByte (palette::darkAmber, 115));
    strokeArc (g, cx, cy, 0.9f * R, startAngle, endAngle, 2.2f);
    const float a = startAngle + pos * (endAngle - startAngle);
    // The arc grows from the middle of the sweep for a bipolar knob, otherwise from its start. The
    // smaller angle is passed first, so values below the middle draw as well.
    const float f = hasProperty (slider, bipolarProperty()) ? (startAngle + endAngle) / 2.0f : startAngle;
    // At the resting point the arc has no length, and its rounded caps would leave a dot there.
    if (std::abs (a - f) > 0.01f)
    {
        g.setColour (withByte (palette::amber, t));
        strokeArc (g, cx, cy, 0.9f * R, juce::jmin (a, f), juce::jmax (a, f), 2.4f);
    }
    if (focused)
    {
        g.setColour (withByte (palette::amber, 153));
        outlineCircle (g, cx, cy, R, 1.2f);
    }
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.setColour (withByte (palette::cream, t));
    g.drawText (slider.getTextFromValue (slider.getValue()), juce::Rectangle<float> (kx, (float) y, D, (float) height),
                juce::Justification::centred, false);
}

void fillScreenGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // The final true makes the gradient radial: it starts at the centre and reaches the edge
    // colour at the corners. On a screen of 95 by 55 that radius is about 55, so the middle of the
    // top edge, 27.5 away, is only half way to the edge colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (palette::screenCentre), area.getCentre(),
                                             juce::Colour (palette::screenEdge), area.getTopLeft(), true));
    g.fillRoundedRectangle (area, cornerSize);
}
} // namespace brvl_opaltone::opltui
