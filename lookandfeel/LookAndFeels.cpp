/*
 * Paints buttons, lists, sliders and their value boxes for several JUCE looks, and renders the
 * coloured ground behind the glass look. JUCE calls the overrides: positionComboBoxText first
 * places a list's label, and the bounds it leaves there later tell the painting, font and border
 * code whether the list is a narrow one. No flag records that choice, so measuring and drawing
 * have to agree on font, inset and squeeze. Theme colours are read while painting, so a new
 * palette shows at the next repaint. The ground is kept as an image and rendered again when its
 * size or the palette changes.
 */
#include "lookandfeel/LookAndFeels.h"

namespace
{
using namespace brimvale::styleColours;

// Replaces the colour's alpha instead of multiplying it; a runs from 0 to 255, so 0x40 is about 25
// %. The cast picks the 8-bit overload of withAlpha; a plain int would be ambiguous between that
// one and the float one, which expects 0 to 1.
juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }
juce::Colour white (int a) { return alpha (juce::Colours::white, a); }
juce::Colour black (int a) { return alpha (juce::Colours::black, a); }

juce::Colour active (ThemeColour c) { return Theme::get().activeColour (c); }

// A gradient between two equal points has no direction; such an area is empty anyway.
void fillVertical (juce::Graphics& g, juce::Colour top, float y0, juce::Colour bottom, float y1,
                   juce::Rectangle<float> area, float corner)
{
    if (area.isEmpty())
        return;
    // Equal ends occur for a button 3 px high or less, whose h becomes 0; the bottom colour then
    // stands in for the gradient.
    if (y1 <= y0)
        g.setColour (bottom);
    else
        g.setGradientFill (juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false));
    // Callers pass radii such as r - 1, which drop below zero on tiny controls: an Aero button
    // with h = 2 has r = 0.84 and would ask for -0.16.
    g.fillRoundedRectangle (area, juce::jmax (0.0f, corner));
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Looks at the direct parent only. A label without a parent gives false, because dynamic_cast of a
// null pointer yields null.
bool parentIs (const juce::Component& c, bool slider)
{
    auto* parent = c.getParentComponent();
    return slider ? dynamic_cast<juce::Slider*> (parent) != nullptr : dynamic_cast<juce::ComboBox*> (parent) != nullptr;
}

// Null for a label that does not sit directly in a list, so the result has to be tested before
// use.
juce::ComboBox* listOf (const juce::Label& label) { return dynamic_cast<juce::ComboBox*> (label.getParentComponent()); }

bool inListOrSlider (const juce::Label& label) { return parentIs (label, true) || parentIs (label, false); }

// A list's text label at x, `standardWidth` wide, unless some option would not
// show whole there (`inset` px kept on either side of the text, at `font`
// squeezed to `scale`): then it runs from the box's left edge to the narrow
// arrow zone.
void placeListText (juce::ComboBox& box, juce::Label& label, int x, int standardWidth, int inset, juce::Font font,
                    float scale)
{
    using namespace brimvale::textfit;
    const int h = box.getHeight() - 2;
    // The room is what remains between the insets: a standard width of 90 with an inset of 5
    // leaves 80 px. A list without items never overflows and so keeps the standard place.
    if (widestOptionOverflows (box, font, (float) (standardWidth - 2 * inset), scale))
    {
        // Starting at x = 1, this width puts the label's right edge exactly narrowArrowZone px
        // from the box's right edge. That is the distance isNarrowList tests for, so changing the
        // 1 in one place only would make a widened list pass as a standard one.
        const int narrowWidth = box.getWidth() - narrowArrowZone - 1;
        // Widening is worth it only if it gains room; otherwise the standard place is used even
        // though some option overflows.
        if (narrowWidth > standardWidth)
        {
            label.setBounds (1, 1, narrowWidth, h);
            return;
        }
    }
    label.setBounds (x, 1, standardWidth, h);
}

// The text border of a label drawn the standard way: a narrow list's text
// keeps only a small inset.
juce::BorderSize<int> standardTextBorder (juce::Label& label)
{
    // Starts from the label's own border, so labels in sliders or elsewhere pass through
    // unchanged, and a narrow list keeps its top and bottom.
    auto border = label.getBorderSize();
    if (auto* box = listOf (label); box != nullptr && brimvale::textfit::isNarrowList (*box, label))
        border = { border.getTop(), brimvale::textfit::narrowTextInset, border.getBottom(),
                   brimvale::textfit::narrowTextInset };
    return border;
}

// The font a list's or value box's label is drawn in the standard way: its
// own, made smaller when its text would not show whole otherwise.
juce::Font standardTextFont (juce::LookAndFeel& look, juce::Label& label)
{
    if (! inListOrSlider (label))
        return label.getFont();
    // Asks the look for the border, not the label, so that the small inset of a narrow list counts
    // as room. The base class's drawLabel takes its text area from the same call, which keeps the
    // measured and the painted width equal.
    const auto room = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).getWidth();
    return brimvale::textfit::fontToFit (label.getFont(), label.getText(), (float) room,
                                         label.getMinimumHorizontalScale());
}

// The down arrow of a narrow list, in its last pixels.
juce::Path narrowChevron (int width, float middleY)
{
    // The tip lies 6.5 px into the zone and the right end 9.5 px in; with half of a 1.6 px stroke
    // added, the zone has to be at least 10.3 px wide to hold the arrow.
    const float x0 = (float) (width - brimvale::textfit::narrowArrowZone);
    juce::Path p;
    p.startNewSubPath (x0 + 3.5f, middleY - 1.5f);
    p.lineTo (x0 + 6.5f, middleY + 2.0f);
    p.lineTo (x0 + 9.5f, middleY - 1.5f);
    return p;
}

// The value screens' text: bold, 70 % of the label's height within 9.5 .. 12.5.
juce::Font screenFont (float labelHeight)
{
    // A label 16 px high gets 11.2. Below about 13.6 px the lower limit holds, above about 17.9 px
    // the upper one.
    return { juce::jlimit (9.5f, 12.5f, 0.7f * labelHeight), juce::Font::bold };
}
// The narrowest horizontal scale for screen text. Choosing the list's layout, fitting the font and
// drawing all use it; if one of them differed, a text judged to fit could still be cut.
constexpr float screenSqueeze = 0.55f;

// Angles are in radians, clockwise from twelve o'clock, as JUCE passes them to rotary sliders. The
// final true starts a new sub-path; without it a line from the origin would lead into the arc.
juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}
} // namespace

namespace brimvale
{
namespace textfit
{
// Tells whether at least one option is too wide for the room even when squeezed, and stops at the
// first such option. Spaces at an option's ends do not count.
bool widestOptionOverflows (juce::ComboBox& box, juce::Font font, float room, float minimumScale)
{
    // Zero is JUCE's way for a label to say "use the default scale"; taken literally it would make
    // any text measure as zero wide.
    if (minimumScale <= 0.0f)
        minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    // An exact fit counts as overflow: a text of 100 px at scale 0.7 needs 70 px and is reported
    // for a room of 70.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (font.getStringWidthFloat (box.getItemText (i).trim()) * minimumScale >= room)
            return true;
    return false;
}

// Reads the choice made by placeListText back from the label's bounds, so it is meaningful only
// once the label has been placed. Standard places leave 29 px in the plain look and, from a box
// width of 26 px up, 15 in glass and 16 in skeuo; narrowArrowZone has to stay below the smallest
// of these or standard lists would be taken for narrow ones.
bool isNarrowList (const juce::ComboBox& box, const juce::Label& label)
{
    return box.getWidth() - label.getRight() <= narrowArrowZone;
}
} // namespace textfit

// Works from the active palette at the moment of the call: 60 % of the way from the knob's start
// colour to its end colour, then slightly brighter.
juce::Colour skeuoAccent()
{
    return active (ThemeColour::knobStart).interpolatedWith (active (ThemeColour::knobEnd), 0.6f).brighter (0.1f);
}

// Lays three translucent strokes over each other, widest first, to imitate a blur: a width of 3
// gives strokes of 10, 7.5 and 5 px. Their alphas add up towards the middle, to about 29 % where
// all three overlap. The glow belongs under the solid line, so callers draw it before stroking the
// value.
void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    if (path.isEmpty())
        return;
    g.setColour (colour.withAlpha (0.05f));
    g.strokePath (path, roundStroke (width + 7.0f));
    g.setColour (colour.withAlpha (0.09f));
    g.strokePath (path, roundStroke (width + 4.5f));
    g.setColour (colour.withAlpha (0.18f));
    g.strokePath (path, roundStroke (width + 2.0f));
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float c = juce::jmin (4.0f, 0.3f * r.getHeight());
    // The light shape sits 1 px lower and is then covered by the dark body, so that only a thin
    // bright edge remains along the bottom.
    g.setColour (white (0x59));
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f), c);
    g.setColour (juce::Colour (0xff05080d));
    g.fillRoundedRectangle (r, c);

    // The glass lies 1.2 px inside the frame. The limits turn a very small screen into an empty
    // rectangle, which ends the drawing after the frame.
    const juce::Rectangle<float> in (r.getX() + 1.2f, r.getY() + 1.2f, juce::jmax (0.0f, r.getWidth() - 2.4f),
                                     juce::jmax (0.0f, r.getHeight() - 2.4f));
    if (in.isEmpty())
        return;
    // A radial gradient: its centre is 30 % down the glass and the second point, the lower left
    // corner, sets the radius, so the corners at the bottom come out darkest.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff12304a), in.getCentreX(),
                                             in.getY() + 0.3f * in.getHeight(), juce::Colour (0xff050f1a), in.getX(),
                                             in.getBottom(), true));
    g.fillRoundedRectangle (in, juce::jmax (0.0f, c - 1.0f));

    g.setColour (alpha (juce::Colour (screenCyan), 0x0f));
    for (float y = in.getY() + 1.5f; y < in.getBottom() - 1.0f; y += 2.0f)
        g.fillRect (juce::Rectangle<float> (in.getX() + 1.5f, y, in.getWidth() - 3.0f, 0.7f));

    // The sheen fades out at half height, and its area ends there too.
    fillVertical (g, white (0x17), in.getY(), white (0), in.getY() + in.getHeight() / 2.0f,
                  { in.getX(), in.getY(), in.getWidth(), juce::jmax (0.0f, in.getHeight() / 2.0f) }, c - 1.0f);
}
} // namespace brimvale

//==============================================================================
void AeroButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // The body is 3 px lower than the button so that its shadow stays inside: at a height of 24
    // the body runs from 1.5 to 22.5 and the shadow, 1.2 px further down, ends at 23.7.
    const float h = (float) juce::jmax (0, button.getHeight() - 3), w = (float) juce::jmax (0, button.getWidth() - 2);
    const float r = juce::jmin (6.0f, 0.42f * h);
    const bool enabled = button.isEnabled();

    // Any transparency of the given colour is dropped here, since o alone decides how opaque the
    // body is.
    auto b = backgroundColour.withAlpha (1.0f);
    if (! enabled)
        b = b.withMultipliedSaturation (0.4f);
    if (highlighted)
        b = b.brighter (0.12f);
    // Applied on top of the hover brightening, so a button pressed under the mouse gets both
    // changes, in this order.
    if (down)
        b = b.darker (0.18f);
    const float o = enabled ? 0.92f : 0.55f;

    g.setColour (black (0x47));
    g.fillRoundedRectangle ({ 1.0f, 2.7f, w, h }, r);

    fillVertical (g, b.brighter (0.3f).withAlpha (o), 1.5f, b.darker (0.3f).withAlpha (o), h + 1.5f,
                  { 1.0f, 1.5f, w, h }, r);
    // Light gathering in the lower half: above the gradient's start point JUCE keeps using the
    // first colour, which is fully transparent, so the upper half stays as it was.
    fillVertical (g, b.withAlpha ((juce::uint8) 0), 0.5f * h + 1.5f, alpha (b.brighter (0.7f), 0x73), h + 1.5f,
                  { 2.0f, 2.5f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) }, r - 1.0f);
    // The bright reflection on the upper half is left out while the button is held, which makes it
    // look pressed in.
    if (! down)
        fillVertical (g, white (0x8c), 2.5f, white (0x14), 0.48f * h + 2.5f,
                      { 3.0f, 2.5f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, 0.48f * h) },
                      juce::jmax (1.0f, r - 1.5f));

    g.setColour (alpha (b.darker (0.7f), 0xd9));
    g.drawRoundedRectangle ({ 1.5f, 2.0f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, r, 1.0f);
    g.setColour (white (0x40));
    g.drawRoundedRectangle ({ 2.5f, 3.0f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f) },
                            juce::jmax (1.0f, r - 1.0f), 0.7f);
}

//==============================================================================
void PlainCardLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                                         int buttonW, int buttonH, juce::ComboBox& box)
{
    // JUCE passes the space to the right of the label as buttonW, so this is the same test as
    // isNarrowList. The base class's arrow is laid out for the wider standard zone and is used
    // only there.
    if (buttonW > brimvale::textfit::narrowArrowZone)
    {
        LookAndFeel_V4::drawComboBox (g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }
    // The standard box with the arrow in the narrow zone.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), 3.0f, 1.0f);
    // withAlpha replaces the arrow colour's own alpha; a translucent arrow colour therefore comes
    // out at 90 % or, when disabled, 20 %.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (narrowChevron (width, (float) height / 2.0f), juce::PathStrokeType (1.6f));
}

void PlainCardLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto font = getComboBoxFont (box);
    // Takes the label's own border, not getLabelBorderSize, because that one depends on where the
    // label lies now; a list that was narrow before would otherwise influence its own new
    // placement.
    const auto border = label.getBorderSize();
    // The base class's usual place: a box 120 px wide gets a label of 90 px. With side borders of
    // 5 px the options have 80 px of room.
    placeListText (box, label, 1, box.getWidth() - 30, (border.getLeft() + border.getRight()) / 2, font,
                   label.getMinimumHorizontalScale());
    // The label keeps the full-size font. Shrinking happens in getLabelFont at each call, so a
    // later, shorter text returns to full size without a new layout.
    label.setFont (font);
}

// Passes itself on so that the room is measured with this look's border. The border function does
// not ask for the font, so the two cannot call each other in a circle.
juce::Font PlainCardLookAndFeel::getLabelFont (juce::Label& label) { return standardTextFont (*this, label); }

juce::BorderSize<int> PlainCardLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    return standardTextBorder (label);
}

//==============================================================================
GlassLookAndFeel::GlassLookAndFeel()
{
    // Mostly white at various alphas, so the ground shows through the controls. The popup menu is
    // the exception at 0xf0, about 94 % opaque.
    setColour (juce::Label::textColourId, white (0xf0));
    setColour (juce::ComboBox::textColourId, white (0xf0));
    setColour (juce::ComboBox::backgroundColourId, white (0x1f));
    setColour (juce::ComboBox::outlineColourId, white (0x40));
    setColour (juce::ComboBox::arrowColourId, white (0xa8));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf0123a30));
    setColour (juce::PopupMenu::textColourId, white (0xf0));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, alpha (juce::Colour (glassGreen), 0x8c));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxTextColourId, white (0xf0));
    // The value box's outline and background stay transparent because drawLabel paints its own
    // rounded shape there.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, white (0xf0));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, white (0xf0));
}

void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    const float h = (float) juce::jmax (0, button.getHeight() - 3), w = (float) juce::jmax (0, button.getWidth() - 2);
    const float r = juce::jmin (8.0f, 0.45f * h);
    const juce::Rectangle<float> shape (1.0f, 1.5f, w, h);

    // The background colour handed in is ignored: a switched-on button takes its tint from
    // buttonOnColourId. Hovering changes the fill only while the button is off; when it is on,
    // only the outline shows it.
    if (button.getToggleState())
        g.setColour (alpha (button.findColour (juce::TextButton::buttonOnColourId), 0x9e));
    else
        g.setColour (white (highlighted ? 0x33 : 0x21));
    g.fillRoundedRectangle (shape, r);

    // Held down, the shine gives way to an even darkening of the same shape.
    if (! down)
        fillVertical (g, white (0x2e), 1.5f, white (0), 0.5f * h + 1.5f, shape, r);
    else
    {
        g.setColour (black (0x26));
        g.fillRoundedRectangle (shape, r);
    }

    g.setColour (juce::Colours::white.withAlpha ((highlighted ? 0.45f : 0.28f) * (button.isEnabled() ? 1.0f : 0.5f)));
    g.drawRoundedRectangle ({ 1.5f, 2.0f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, r, 1.0f);
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The colour is fixed here, so text colours set on a single button have no effect in this
    // look; disabled text keeps 45 % of its alpha.
    g.setColour (white (0xf0).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f));
    g.drawFittedText (button.getButtonText(),
                      { 4, 2, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight() - 4) },
                      juce::Justification::centred, 2);
}

void GlassLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float W = (float) button.getWidth(), H = (float) button.getHeight();
    // The switch gets a column of at most 34 px, so its 30 px track has 2 px on either side and
    // the text starts at 38.
    const float sw = juce::jmin (W, 34.0f);
    const juce::Rectangle<float> track ((sw - 30.0f) / 2.0f, (H - 16.0f) / 2.0f, 30.0f, 16.0f);
    const bool on = button.getToggleState();

    // Reads the glass palette directly instead of going through activeColour, so the tint does not
    // depend on which palette is active.
    g.setColour (on ? alpha (Theme::get().glassColours[(size_t) ThemeColour::oscillator], 0xbf) : white (0x29));
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (white (highlighted ? 0x73 : 0x47));
    g.drawRoundedRectangle (track, 8.0f, 1.0f);

    // The knob's centre is 8.5 px from the track's end and its radius 6.5, which leaves a rim of 2
    // px. With the track at x = 2, it sits at 10.5 when off and 23.5 when on.
    const float cx = on ? track.getRight() - 8.5f : track.getX() + 8.5f;
    g.setColour (white (0xeb));
    g.fillEllipse (cx - 6.5f, track.getCentreY() - 6.5f, 13.0f, 13.0f);

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (white (0xa8));
        g.setFont (juce::Font (12.0f, juce::Font::plain));
        g.drawText (button.getButtonText(), juce::Rectangle<float> (sw + 4.0f, 0.0f, W - sw, H),
                    juce::Justification::centredLeft, false);
    }
}

void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int buttonW, int,
                                     juce::ComboBox& box)
{
    const float h = (float) juce::jmax (0, height - 2), w = (float) juce::jmax (0, width - 1);
    const float r = juce::jmin (8.0f, 0.45f * h);
    // Background and outline are fixed whites; the box's own colours for them are not consulted
    // here.
    g.setColour (white (0x21));
    g.fillRoundedRectangle ({ 0.5f, 1.0f, w, h }, r);
    g.setColour (white (0x42));
    g.drawRoundedRectangle ({ 0.5f, 1.0f, w, h }, r, 1.0f);

    const float my = (float) height / 2.0f;
    juce::Path chevron;
    // The same narrow test as in the plain look; the arrow has to match the place
    // positionComboBoxText gave the label, or the text would run under it.
    if (buttonW <= brimvale::textfit::narrowArrowZone)
    {
        chevron = narrowChevron (width, my);
    }
    else
    {
        chevron.startNewSubPath ((float) width - 13.5f, my - 1.8f);
        chevron.lineTo ((float) width - 10.0f, my + 2.5f);
        chevron.lineTo ((float) width - 6.5f, my - 1.8f);
    }
    g.setColour (white (box.isEnabled() ? 0xa8 : 0x54));
    g.strokePath (chevron, roundStroke (1.6f));
}

void GlassLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto font = getComboBoxFont (box);
    const auto border = label.getBorderSize();
    // A box of 100 px gets a label from 3 to 85, clear of the standard chevron, which starts at
    // 86.5. The minimum of 8 keeps a usable label in boxes narrower than 26 px.
    placeListText (box, label, 3, juce::jmax (8, box.getWidth() - 18), (border.getLeft() + border.getRight()) / 2, font,
                   label.getMinimumHorizontalScale());
    label.setFont (font);
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label) { return standardTextFont (*this, label); }

juce::BorderSize<int> GlassLookAndFeel::getLabelBorderSize (juce::Label& label) { return standardTextBorder (label); }

void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only a slider's value box is painted here. Other labels, those in lists included, go to the
    // base class, which calls back into getLabelFont and getLabelBorderSize and so still gets the
    // fitted font and the narrow inset.
    if (! parentIs (label, true))
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const float W = (float) label.getWidth(), H = (float) label.getHeight();
    const float h = juce::jmax (0.0f, H - 1.0f), w = juce::jmax (0.0f, W - 2.0f), r = juce::jmin (6.0f, 0.5f * h);
    g.setColour (black (0x33));
    g.fillRoundedRectangle ({ 1.0f, 0.5f, w, h }, r);
    g.setColour (white (0x24));
    g.drawRoundedRectangle ({ 1.5f, 1.0f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, r, 0.8f);

    // The open editor shows the text itself; painting it here too would put the old value behind
    // the one being typed.
    if (label.isBeingEdited())
        return;
    // The label's own font is not used: the size follows the height, 12.24 for a box 18 px high.
    // The width less 4 and the scale 0.6 repeat the values of the drawing call below and have to
    // change together with them.
    g.setFont (brimvale::textfit::fontToFit (juce::Font (juce::jlimit (9.5f, 12.5f, 0.68f * H), juce::Font::plain),
                                             label.getText(), W - 4.0f, 0.6f));
    g.setColour (white (label.isEnabled() ? 0xf0 : 0x78));
    g.drawFittedText (label.getText(),
                      { 2, 0, juce::jmax (0, label.getWidth() - 4), juce::jmax (0, label.getHeight()) },
                      juce::Justification::centred, 1, 0.6f);
}

void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    // Vertical, bar and multi-thumb styles are left to the base class; the code below assumes one
    // thumb moving from left to right.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float t = juce::jmin (7.0f, (float) height);
    const juce::Rectangle<float> track ((float) x, (float) y + ((float) height - t) / 2.0f, (float) width, t);
    g.setColour (black (0x42));
    g.fillRoundedRectangle (track, t / 2.0f);

    g.setColour (slider.isEnabled()
                     ? alpha (slider.findColour (juce::Slider::rotarySliderFillColourId).brighter (0.3f), 0xeb)
                     : juce::Colour (0xeb808080));
    // The fill is never shorter than the track is thick, so at the minimum a round dot remains and
    // not a squashed sliver.
    g.fillRoundedRectangle ({ track.getX(), track.getY(), juce::jmax (t, sliderPos - track.getX()), t }, t / 2.0f);

    const float thumbH = juce::jmin (18.0f, 0.82f * (float) height);
    // Keeps the 4 px wide thumb inside the track: on a track from 0 to 100 its centre moves
    // between 4 and 96, even when sliderPos lies at the very end.
    const float cx = juce::jlimit (track.getX() + 4.0f, track.getX() + (float) width - 4.0f, sliderPos);
    g.setColour (white (0xf0));
    g.fillRoundedRectangle ({ cx - 2.0f, track.getCentreY() - thumbH / 2.0f, 4.0f, thumbH }, 2.0f);
}

void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    // The dial keeps 5 px free on each side for halos and uses the shorter side: 60 by 50 gives d
    // = 40, R = 20 and an arc radius a of 18.5, so the 3 px stroke ends just at R.
    const float d = juce::jmin ((float) juce::jmax (0, width - 10), (float) juce::jmax (0, height - 10));
    const auto c =
        juce::Rectangle<float> ((float) x + 5.0f, (float) y + 5.0f, (float) width - 10.0f, (float) height - 10.0f)
            .getCentre();
    const float R = d / 2.0f, a = R - 1.5f;
    // Position runs from 0 to 1. With JUCE's default angles of 1.2 and 2.8 pi, the middle position
    // gives 2 pi, which points straight up.
    const float angle = startAngle + position * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();

    g.setColour (black (0x42));
    g.strokePath (arc (c, a, startAngle, endAngle), roundStroke (3.0f));

    // At zero the rounded stroke ends would still leave a coloured dot, so the value arc is
    // skipped there.
    if (position > 0.002f)
    {
        const auto f = enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId).brighter (0.35f)
                               : juce::Colour (0xff808080);
        const auto value = arc (c, a, startAngle, angle);
        g.setColour (alpha (f, 0x38));
        g.strokePath (value, roundStroke (6.0f));
        g.setColour (alpha (f, 0xf2));
        g.strokePath (value, roundStroke (2.8f));
    }

    // The knob is inset by 24 % of the radius: for R = 20 that is 4.8 px, leaving a knob 30.4 px
    // wide inside the arc.
    const float k = 0.24f * R, kd = juce::jmax (0.0f, d - 2.0f * k);
    const juce::Rectangle<float> knob (c.x - R + k, c.y - R + k, kd, kd);
    if (! knob.isEmpty())
    {
        g.setGradientFill (
            juce::ColourGradient (white (0x4c), 0.0f, knob.getY(), black (0x4c), 0.0f, knob.getBottom(), false));
        g.fillEllipse (knob);
        g.setColour (white (0x52));
        g.drawEllipse (knob.reduced (0.5f), 1.0f);
    }

    juce::Path pointer;
    pointer.addRoundedRectangle (-1.0f, -0.72f * R, 2.0f, 0.42f * R, 1.0f);
    // The pointer is built upright around the origin, so it has to be rotated first and moved to
    // the centre afterwards; the other order would swing it around the component's corner. For R =
    // 20 it spans 6 to 14.4 px from the centre.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (c.x, c.y));
    g.setColour (white (enabled ? 0xeb : 0x80));
    g.fillPath (pointer);
}

juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and the slider takes ownership of it. Colours set on the
    // label itself win over those of the look.
    auto* l = LookAndFeel_V4::createSliderTextBox (slider);
    l->setColour (juce::Label::textColourId, white (0xf0));
    l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The TextEditor and caret colours are set on the label because JUCE's Label copies its
    // explicitly set colours to the editor it opens for typing.
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xe0123a30));
    l->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xe0123a30));
    l->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    l->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    l->setColour (juce::TextEditor::highlightColourId, alpha (juce::Colour (glassGreen), 0x66));
    l->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::focusedOutlineColourId, alpha (juce::Colour (glassCyan), 0x99));
    l->setColour (juce::Label::outlineWhenEditingColourId, alpha (juce::Colour (glassCyan), 0x99));
    l->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    return l;
}

//==============================================================================
void SkeuoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    const float h = (float) juce::jmax (0, button.getHeight() - 3), w = (float) juce::jmax (0, button.getWidth() - 2);
    const float r = juce::jmin (4.0f, 0.3f * h);

    const bool on = button.getToggleState();
    auto top = juce::Colour (on ? 0xffbaf0ff : 0xffe1e5ec);
    auto bottom = juce::Colour (on ? 0xff2ab8f5 : 0xffb9bfca);
    if (highlighted)
    {
        top = top.brighter (0.05f);
        bottom = bottom.brighter (0.05f);
    }
    // Swapping after the hover change turns the light around, so the face looks sunken while any
    // brightening is kept.
    if (down)
        std::swap (top, bottom);

    g.setColour (black (0x38));
    g.fillRoundedRectangle ({ 1.0f, 2.5f, w, h }, r);
    fillVertical (g, top, 1.5f, bottom, h + 1.5f, { 1.0f, 1.5f, w, h }, r);

    g.setColour (white (0x99));
    // The light line along the top edge stops at the start of the rounded corners; running it full
    // width would draw outside the shape.
    g.drawLine (r + 1.0f, 2.5f, w + 1.0f - r, 2.5f, 1.0f);
    g.setColour (alpha (juce::Colour (0xff5a6372), button.isEnabled() ? 0xe6 : 0x80));
    g.drawRoundedRectangle ({ 1.0f, 1.5f, w, h }, r, 1.0f);
}

void SkeuoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.isEnabled() ? juce::Colour (0xff1e2230) : alpha (juce::Colour (0xff1e2230), 0x73));
    g.drawFittedText (button.getButtonText(),
                      { 4, 2, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight() - 4) },
                      juce::Justification::centred, 2);
}

void SkeuoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int buttonW, int,
                                     juce::ComboBox& box)
{
    brimvale::drawScreen (g, { 1.0f, 1.5f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 3) });
    // The middle of the screen just painted, not of an assumed box: at a height of 24 it is 10.5 +
    // 1.5 = 12.
    const float my = (float) juce::jmax (0, height - 3) / 2.0f + 1.5f;
    juce::Path triangle;
    if (buttonW <= brimvale::textfit::narrowArrowZone)
    {
        // Same tip position, 6.5 px into the zone, as narrowChevron uses in the other looks.
        const float ax = (float) (width - brimvale::textfit::narrowArrowZone) + 6.5f;
        triangle.addTriangle (ax - 3.0f, my - 2.0f, ax + 3.0f, my - 2.0f, ax, my + 2.5f);
    }
    else
    {
        // In a box of width W the triangle spans W - 14 to W - 6, while the standard label ends at
        // W - 16, so 2 px stay free between them.
        const float ax = (float) juce::jmax (0, width - 2) - 8.0f;
        triangle.addTriangle (ax - 4.0f, my - 2.5f, ax + 4.0f, my - 2.5f, ax, my + 3.0f);
    }
    g.setColour (alpha (juce::Colour (screenCyan), box.isEnabled() ? 0xe6 : 0x66));
    g.fillPath (triangle);
}

juce::Font SkeuoLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jlimit (10.0f, 13.5f, 0.55f * (float) box.getHeight()), juce::Font::bold);
}

void SkeuoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text is drawn 2 px inside the label, in the value screens' font.
    placeListText (box, label, 2, juce::jmax (8, box.getWidth() - 18), 2, screenFont ((float) box.getHeight() - 2.0f),
                   screenSqueeze);
    // Sets the label's own font only; the visible text in the list is drawn by drawLabel with
    // screenFont.
    label.setFont (getComboBoxFont (box));
}

void SkeuoLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool inSlider = parentIs (label, true), inCombo = parentIs (label, false);
    if (! inSlider && ! inCombo)
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const float W = (float) label.getWidth(), H = (float) label.getHeight();
    // A list has already painted its screen in drawComboBox, below the label; a second one here
    // would cover part of it and end short of the arrow.
    if (inSlider)
        brimvale::drawScreen (g, { 1.0f, 0.5f, juce::jmax (0.0f, W - 2.0f), juce::jmax (0.0f, H - 1.0f) });
    if (label.isBeingEdited())
        return;

    const float e = label.isEnabled() ? 1.0f : 0.5f;
    const auto justification = inSlider ? juce::Justification::centred : juce::Justification::centredLeft;
    const juce::Rectangle<int> area (2, 0, juce::jmax (0, label.getWidth() - 4), juce::jmax (0, label.getHeight()));
    // Fits the text to the very area used for drawing, with the same squeeze, so the glow copies
    // and the text on top have equal size.
    g.setFont (brimvale::textfit::fontToFit (screenFont (H), label.getText(), (float) area.getWidth(), screenSqueeze));

    g.setColour (juce::Colour (screenCyan).withAlpha (0.22f * e));
    // Four faint copies, shifted by 1 px to the left, right, top and bottom, form the glow. They
    // come before the bright text so that it stays sharp; when disabled their alpha falls from 22
    // to 11 %.
    for (auto offset : { juce::Point<int> (-1, 0), { 1, 0 }, { 0, -1 }, { 0, 1 } })
        g.drawFittedText (label.getText(), area + offset, justification, 1, screenSqueeze);
    g.setColour (juce::Colour (screenIce).withAlpha (e));
    g.drawFittedText (label.getText(), area, justification, 1, screenSqueeze);
}

void SkeuoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float fx = (float) x, fw = (float) width, my = (float) y + (float) height / 2.0f;
    g.setColour (alpha (juce::Colour (slate), 0xd9));
    g.fillRoundedRectangle ({ fx, my - 3.0f, fw, 6.0f }, 3.0f);

    // A disabled slider shows only the bare groove, and within 1 px of the left end there is no
    // value worth drawing.
    if (slider.isEnabled() && sliderPos > fx + 1.0f)
    {
        juce::Path value;
        value.startNewSubPath (fx + 3.0f, my);
        // The line starts 3 px in, so that its rounded end stays inside the groove; the limit
        // keeps it from running backwards while the thumb is nearer to the edge than that.
        value.lineTo (juce::jmax (sliderPos, fx + 3.0f), my);
        brimvale::drawGlow (g, value, brimvale::skeuoAccent(), 3.0f);
        const auto start = active (ThemeColour::knobStart), end = active (ThemeColour::knobEnd);
        // The gradient spans the whole groove and not just the value, so a given spot keeps its
        // colour while the thumb moves and the end colour is reached only at the far right.
        juce::ColourGradient gradient (start, fx, my, end, fx + fw, my, false);
        gradient.addColour (0.5, start.interpolatedWith (end, 0.5f));
        g.setGradientFill (gradient);
        g.strokePath (value, roundStroke (3.2f));
    }

    // Drawn last and centred on sliderPos, so it covers the end of the value line and its glow.
    const juce::Rectangle<float> cap (sliderPos - 5.0f, my - 8.0f, 10.0f, 16.0f);
    g.setColour (black (0x47));
    g.fillRoundedRectangle (cap.translated (0.5f, 1.5f), 3.0f);
    juce::ColourGradient body (juce::Colour (satinTop), 0.0f, cap.getY(), juce::Colour (satinBottom), 0.0f,
                               cap.getBottom(), false);
    body.addColour (0.5, juce::Colour (satinMid));
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (juce::Colour (knobRim));
    g.drawRoundedRectangle (cap, 3.0f, 1.0f);
    g.setColour (white (0xe6));
    g.fillRect (juce::Rectangle<float> (sliderPos - 0.75f, my - 4.0f, 1.5f, 8.0f));
}

void SkeuoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    const float d = juce::jmin ((float) juce::jmax (0, width - 10), (float) juce::jmax (0, height - 10));
    const auto c =
        juce::Rectangle<float> ((float) x + 5.0f, (float) y + 5.0f, (float) width - 10.0f, (float) height - 10.0f)
            .getCentre();
    // q is the ring's radius and k the knob's. For a 50 by 50 area d is 40, q = 18 and k = 13.5,
    // leaving 2.7 px between the ring's inner edge and the knob. Either can reach zero on small
    // dials, so each part checks its own: at d = 13 the knob is gone but the ring remains.
    const float q = d / 2.0f - 2.0f, k = d / 2.0f - 6.5f;
    const float angle = startAngle + position * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();
    const auto start = active (ThemeColour::knobStart), end = active (ThemeColour::knobEnd);

    if (q > 0.0f)
    {
        g.setColour (alpha (juce::Colour (slate), 0xd9));
        g.strokePath (arc (c, q, startAngle, endAngle), roundStroke (3.6f));
    }

    if (enabled && position > 0.002f && q > 0.0f)
    {
        const auto value = arc (c, q, startAngle, angle);
        brimvale::drawGlow (g, value, brimvale::skeuoAccent(), 3.0f);
        // Runs from the ring's left to its right edge, not along the arc, and does not depend on
        // the position; turning the knob uncovers more of a fixed colour pattern.
        juce::ColourGradient gradient (start, c.x - q, c.y, end, c.x + q, c.y, false);
        gradient.addColour (0.4, start.interpolatedWith (end, 0.4f));
        gradient.addColour (0.75, start.interpolatedWith (end, 0.75f));
        g.setGradientFill (gradient);
        g.strokePath (value, roundStroke (3.2f));

        // Angle 0 is up and grows clockwise, hence sine for x and negative cosine for y: at 2 pi
        // the tip lies at the top, q above the centre.
        const juce::Point<float> tip (c.x + q * std::sin (angle), c.y - q * std::cos (angle));
        g.setColour (alpha (brimvale::skeuoAccent(), 0x4c));
        g.fillEllipse (tip.x - 5.0f, tip.y - 5.0f, 10.0f, 10.0f);
        g.setColour (end.brighter (0.25f));
        g.fillEllipse (tip.x - 2.4f, tip.y - 2.4f, 4.8f, 4.8f);
    }

    if (k > 0.0f)
    {
        const juce::Rectangle<float> knob (c.x - k, c.y - k, 2.0f * k, 2.0f * k);
        g.setColour (black (0x4c));
        g.fillEllipse (knob.translated (1.2f, 2.2f));
        // The light falls from the upper left: the gradient's ends are placed in proportion to k,
        // so the shading looks alike at any knob size.
        juce::ColourGradient satin (juce::Colour (satinTop), c.x - 0.4f * k, c.y - 0.5f * k, juce::Colour (satinBottom),
                                    c.x + 0.5f * k, c.y + 0.6f * k, false);
        satin.addColour (0.45, juce::Colour (satinMid));
        satin.addColour (0.7, juce::Colour (satinLow));
        g.setGradientFill (satin);
        g.fillEllipse (knob);
        g.setColour (white (0x33));
        g.fillEllipse (c.x - 0.7f * k, c.y - 0.75f * k, 0.9f * k, 0.65f * k);
        g.setColour (juce::Colour (knobRim));
        g.drawEllipse (knob, 1.3f);

        // A unit vector in the same direction as the ring's tip, so pointer and value end always
        // line up.
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        g.setColour (white (enabled ? 0xeb : 0x80));
        g.drawLine ({ c + dir * (0.25f * k), c + dir * (0.8f * k) }, 2.0f);
    }

    // The centre dot has a fixed size and is outside the check on k, so it appears even when the
    // knob itself is too small to draw.
    g.setColour (enabled ? start.interpolatedWith (end, 0.35f) : juce::Colour (satinLow));
    g.fillEllipse (c.x - 2.2f, c.y - 2.2f, 4.4f, 4.4f);
}

juce::Label* SkeuoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // As in the glass look, the label stays transparent because drawLabel paints the screen, and
    // the editor colours reach the editor through the label. Here the editor's background is
    // opaque.
    auto* l = LookAndFeel_V4::createSliderTextBox (slider);
    l->setColour (juce::Label::textColourId, juce::Colour (screenIce));
    l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff07121d));
    l->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff07121d));
    l->setColour (juce::TextEditor::textColourId, juce::Colour (screenIce));
    l->setColour (juce::Label::textWhenEditingColourId, juce::Colour (screenIce));
    l->setColour (juce::TextEditor::highlightColourId, alpha (juce::Colour (screenCyan), 0x59));
    l->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::focusedOutlineColourId, alpha (juce::Colour (screenCyan), 0x99));
    l->setColour (juce::Label::outlineWhenEditingColourId, alpha (juce::Colour (screenCyan), 0x99));
    l->setColour (juce::CaretComponent::caretColourId, juce::Colour (screenIce));
    return l;
}

//==============================================================================
namespace glass
{
juce::uint64 Backdrop::paletteHash (const Theme& theme)
{
    // FNV-1a over the 13 colours as 32-bit values.
    juce::uint64 h = 1469598103934665603ull;
    // The order of the colours counts, so two entries trading places normally change the key too.
    for (auto c : theme.glassColours)
    {
        const auto v = c.getARGB();
        for (int byte = 0; byte < 4; ++byte)
        {
            // Shifting takes the lowest byte first whatever the machine's byte order, so equal
            // palettes give equal keys everywhere.
            h ^= (v >> (8 * byte)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Paints the whole image from the theme passed in and touches no member, which leaves draw in
// charge of the cache. Positions and radii are fractions of the image size, so the picture keeps
// its composition when resized.
void Backdrop::render (juce::Image& image, const Theme& theme)
{
    const float w = (float) image.getWidth(), h = (float) image.getHeight();
    // The enum value serves as the index into the palette, so the order of ThemeColour and that of
    // glassColours have to match.
    auto c = [&theme] (ThemeColour k) { return theme.glassColours[(size_t) k]; };

    juce::Graphics g (image);
    juce::ColourGradient gradient (c (ThemeColour::background), 0.15f * w, 0.0f, c (ThemeColour::sidebar), 0.85f * w, h,
                                   false);
    // The colours in between are mixed from the palette and darkened, so that a new palette
    // carries over to the whole ground without extra entries.
    const auto second = c (ThemeColour::filter).interpolatedWith (c (ThemeColour::oscillator), 0.55f).darker (0.38f);
    const auto third = c (ThemeColour::oscillator).interpolatedWith (c (ThemeColour::effect), 0.2f).darker (0.52f);
    gradient.addColour (0.26, second);
    gradient.addColour (0.52, third);
    gradient.addColour (0.78, third.interpolatedWith (c (ThemeColour::sidebar), 0.6f));
    g.setGradientFill (gradient);
    g.fillAll();

    // The scale for the glow radii. An image of 1000 by 600 gives 1000; a tall one of 400 by 800
    // gives 640, so the glows do not shrink to its narrow width.
    const float s = juce::jmax (w, 0.8f * h);
    struct Glow
    {
        ThemeColour colour;
        // Centre as fractions of width and height, radius as a fraction of s, and the opacity in
        // the middle. The first glow on a 1000 by 600 image sits at 200, 72 with a radius of 340
        // px.
        float cx, cy, radius, alpha;
    };
    const Glow glows[] = { { ThemeColour::effect, 0.2f, 0.12f, 0.34f, 0.16f },
                           { ThemeColour::io, 0.82f, 0.3f, 0.3f, 0.14f },
                           { ThemeColour::oscillator, 0.55f, 0.92f, 0.38f, 0.2f },
                           { ThemeColour::filter, 0.08f, 0.62f, 0.26f, 0.12f } };
    for (const auto& glow : glows)
    {
        const juce::Point<float> centre (glow.cx * w, glow.cy * h);
        const float radius = glow.radius * s;
        if (radius <= 0.0f)
            continue;
        const auto colour = c (glow.colour);
        // The same colour fades to alpha 0 exactly at the radius where the ellipse ends, so no rim
        // is visible.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (glow.alpha), centre, colour.withAlpha (0.0f),
                                                 centre.translated (radius, 0.0f), true));
        g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    }
}

void Backdrop::draw (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    const auto& theme = Theme::get();
    const auto key = paletteHash (theme);
    // Only the size and the palette count: moving the area reuses the image, and comparing the
    // palette by its hash on each call means nobody has to announce a theme change.
    if (! image.isValid() || image.getWidth() != area.getWidth() || image.getHeight() != area.getHeight()
        || key != paletteKey)
    {
        image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        render (image, theme);
        // Stored together with the image it describes; without this the next call would render
        // again.
        paletteKey = key;
        ++renderCount;
    }

    // Checked after the refresh, so the image is brought up to date even when nothing of it has to
    // be painted now.
    if (! g.getClipBounds().isEmpty())
        g.drawImageAt (image, area.getX(), area.getY());
}
} // namespace glass
