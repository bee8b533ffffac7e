/*
 * Paints the editor's controls, menus and section panels in two themes, 1 being dark and 0 light.
 * The current theme and its palette are the state that drawing depends on: setTheme fills both and
 * copies part of the palette into JUCE's colour ids, and the draw methods then branch on the
 * theme. Controls choose a variant through the component properties "hot" and "bipolar", read at
 * paint time. Panels are rendered into images instead, by two static functions that get their
 * colours as arguments. Code that holds only a component reaches a look through of, which falls
 * back to one shared instance.
 */
#include "hosted/kestrel/editor/KestrelLook.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_kestrel
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Rectangle;

using namespace paint;

// Walks from the component up to its top-level parent and stops at the first disabled one, so a
// control inside a disabled section is drawn dimmed too.
bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

// A component that never set the property reads as false, so plain buttons and sliders need no
// set-up.
bool flag (const juce::Component& c, const char* name) { return (bool) c.getProperties().getWithDefault (name, false); }

void fillRounded (juce::Graphics& g, Rectangle<float> r, float corner, const ColourGradient& gradient)
{
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, corner);
}

// The shadow also lies beneath the path itself, so callers draw it before the shape that covers
// its middle. The alpha byte of argb sets its strength, and dy moves it down.
void shadowFor (juce::Graphics& g, const juce::Path& path, juce::uint32 argb, int radius, int dy)
{
    juce::DropShadow (Colour (argb), radius, { 0, dy }).drawForPath (g, path);
}

juce::Path roundedPath (Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

juce::Path circlePath (Rectangle<float> r)
{
    juce::Path p;
    p.addEllipse (r);
    return p;
}

// Angles are in radians, clockwise from twelve o'clock, as JUCE gives them for rotary sliders;
// that is why sine goes with x and cosine is subtracted from y. With radius 10, angle 0 gives (cx,
// cy - 10) and half of pi gives (cx + 10, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

Rectangle<float> centredCircle (juce::Point<float> c, float diameter)
{
    return { c.x - diameter * 0.5f, c.y - diameter * 0.5f, diameter, diameter };
}

// Takes the same angles as onCircle, so dots and arcs line up. The final true starts a new
// sub-path at the arc's first point; without it a line would lead in from the path's origin.
juce::Path arcPath (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

const juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Holder of the fallback look. JUCE deletes it at shutdown, so it must be created with new and
// never be owned elsewhere. The destructor clears the pointer, so that a later call to of builds a
// new one instead of using a deleted one.
struct SharedLook : juce::DeletedAtShutdown
{
    SharedLook() { instance = this; }
    ~SharedLook() override { instance = nullptr; }
    KestrelLook look;
    static inline SharedLook* instance = nullptr;
};
} // namespace

// Starts in the light theme, so the palette has values before anything is painted.
KestrelLook::KestrelLook()
{
    adoptPreferredTypeface (*this);
    setTheme (0);
}

// getLookAndFeel already searches the parents, so a component inside the editor finds the editor's
// own look and its theme. Elsewhere the shared look answers, which stays light unless someone
// changes its theme. Creation takes no lock, so this belongs on the message thread.
KestrelLook& KestrelLook::of (juce::Component& component)
{
    if (auto* own = dynamic_cast<KestrelLook*> (&component.getLookAndFeel()))
        return *own;
    // The result is not stored here because the constructor puts itself into instance.
    if (SharedLook::instance == nullptr)
        new SharedLook();
    return SharedLook::instance->look;
}

// Listing the installed fonts is slow, so the answer is found once and kept for the life of the
// process. Without the font the look keeps its default typeface, and the caller learns of it by
// false.
bool KestrelLook::adoptPreferredTypeface (juce::LookAndFeel& look)
{
    static const bool available = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
    if (available)
        look.setDefaultSansSerifTypefaceName ("Segoe UI");
    return available;
}

// Any value but 1 means light, so 2 or -1 ends as 0. The colour ids hold copies, so changing a
// palette member alone would not reach widgets that look up an id. Nothing is repainted here, and
// panel images rendered earlier keep their old colours.
void KestrelLook::setTheme (int newTheme)
{
    theme = newTheme == 1 ? 1 : 0;
    const bool dark = theme == 1;
    // The dark colour comes first, the light one second.
    auto pick = [dark] (juce::uint32 d, juce::uint32 l) { return juce::Colour (dark ? d : l); };
    background = pick (0xFF236F3E, 0xFF2E9E4A);
    panelTop = pick (0xFF62C27D, 0xFFF2FFF6);
    panelBottom = pick (0xFF2B8048, 0xFFC6EFD4);
    controlText = pick (0xFFF3FFF2, 0xFF0F4D2B);
    text = pick (0xFFE6FBE6, 0xFF1D5E3A);
    accent = pick (0xFFBDF07E, 0xFF3FD45F);
    accentDim = pick (0xFF35603A, 0xFFA9D8B8);
    lcd = pick (0xFF0A2213, 0xFFF7FFFA);
    lcdText = pick (0xFFC6F5A4, 0xFF0F4D2B);
    pillTop = pick (0xFFDCF5A8, 0xFF9DF27A);
    pillBottom = pick (0xFF6F9F42, 0xFF17923F);
    outline = pick (0xFF10301C, 0xFF6FBF8A);
    const auto menu = pick (0xFF0A2213, 0xFFF6FFF9);

    setColour (juce::ComboBox::backgroundColourId, lcd);
    setColour (juce::ComboBox::textColourId, dark ? lcdText : controlText);
    // Transparent because drawComboBox strokes its own border from the palette.
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::arrowColourId, dark ? accent : juce::Colours::white);
    setColour (juce::PopupMenu::backgroundColourId, menu);
    setColour (juce::PopupMenu::textColourId, controlText);
    setColour (juce::PopupMenu::headerTextColourId, dark ? accent : juce::Colour (0xFF1C8A45));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, dark ? juce::Colour (0xFF3A9A58) : accent);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, panelBottom);
    setColour (juce::TextButton::textColourOffId, controlText);
    setColour (juce::TextButton::textColourOnId, controlText);
    setColour (juce::Label::textColourId, controlText);
    setColour (juce::ToggleButton::textColourId, controlText);
    setColour (juce::TooltipWindow::backgroundColourId, menu);
    setColour (juce::TooltipWindow::textColourId, dark ? lcdText : controlText);
    setColour (juce::TooltipWindow::outlineColourId, dark ? panelTop : outline);
}

// The seed matters only to the dark panel, whose grain is random; the light one comes out the same
// for any seed.
juce::Image KestrelLook::renderPanel (int w, int h, int seed) const
{
    return theme == 1 ? renderPanelDark (w, h, 10.0f, panelTop, panelBottom, seed)
                      : renderPanelLight (w, h, 18.0f, panelTop, panelBottom, outline);
}

// Layers from the bottom up: the vertical body, a brighter glow rising from the bottom centre, the
// gloss on the upper half, and a dark rim last so that the fills do not cover it. The glow is
// radial with a radius of 0.7 of the height, so a pill 20 high glows 14 upwards.
void KestrelLook::fillGlossyPill (juce::Graphics& g, Rectangle<float> r, float corner, Colour base, Colour edge)
{
    fillRounded (g, r, corner, ColourGradient::vertical (base, r.getY(), edge, r.getBottom()));
    fillRounded (g, r, corner,
                 ColourGradient (alpha (base.brighter (0.4f), 0x8C), r.getCentreX(), r.getBottom(), alpha (base, 0),
                                 r.getCentreX(), r.getBottom() - 0.7f * r.getHeight(), true));
    drawGloss (g, r, corner, 0.8f, 0.48f);
    g.setColour (alpha (edge.darker (0.35f), 0xCC));
    g.drawRoundedRectangle (r, corner, 1.0f);
}

// Lays a white band over the top part of r, inset by 1.5 with its corner reduced by the same
// amount to stay parallel to the rim. Its opacity falls to 12% of a at the lower edge: 0.8 fades
// to 0.096. Sizes are held at zero or more, so tiny shapes give an empty band.
void KestrelLook::drawGloss (juce::Graphics& g, Rectangle<float> r, float corner, float a, float fraction)
{
    const Rectangle<float> band { r.getX() + 1.5f, r.getY() + 1.5f, juce::jmax (r.getWidth() - 3.0f, 0.0f),
                                  juce::jmax (fraction * r.getHeight(), 0.0f) };
    const auto top = white.withAlpha (juce::jlimit (0.0f, 1.0f, a));
    const auto bottom = white.withAlpha (juce::jlimit (0.0f, 1.0f, a * 0.12f));
    fillRounded (g, band, juce::jmax (corner - 1.5f, 0.0f), ColourGradient::vertical (top, band.getY(), bottom, band.getBottom()));
}

// Draws the text twice, first one pixel lower as a soft edge that is dark in the dark theme and
// light in the light one. The font is the caller's to set beforehand; text too long for the area
// ends in an ellipsis.
void KestrelLook::drawCaption (juce::Graphics& g, const juce::String& caption, Rectangle<float> area,
                               juce::Justification justification) const
{
    g.setColour (theme == 1 ? alpha (black, 0x80) : alpha (white, 0xBF));
    g.drawText (caption, area.translated (0.0f, 1.0f), justification, true);
    g.setColour (text);
    g.drawText (caption, area, justification, true);
}

// The caption starts at 29, below the switch, whose track ends at 25 at the latest. It gets what
// height is left, at most 16: a button 40 high leaves 11, one 60 high gives 16, and one under 29
// gives none.
Rectangle<float> KestrelLook::toggleTextArea (int w, int h)
{
    return { 0.0f, 29.0f, (float) w, (float) juce::jmin (juce::jmax (h - 29, 0), 16) };
}

// The switch is centred across the button but sits at a fixed height from the top, matching
// toggleTextArea. Moving one means moving the other.
void KestrelLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const float cx = (float) w * 0.5f;
    const bool on = button.getToggleState();
    if (theme == 1)
    {
        const float x0 = cx - 18.0f;
        g.setColour (lcd);
        g.fillRoundedRectangle ({ x0, 7.0f, 36.0f, 16.0f }, 8.0f);
        g.setColour (alpha (black, 0xA6));
        g.drawRoundedRectangle ({ x0, 7.0f, 36.0f, 16.0f }, 8.0f, 1.0f);
        if (on)
        {
            g.setColour (alpha (accent, 0x47));
            g.fillRoundedRectangle ({ x0 - 0.5f, 6.5f, 37.0f, 17.0f }, 9.0f);
            g.setColour (accent);
            g.fillRoundedRectangle ({ x0 + 2.5f, 9.5f, 31.0f, 11.0f }, 6.0f);
        }
        else if (highlighted)
        {
            g.setColour (alpha (accent, 0x2E));
            g.fillRoundedRectangle ({ x0 + 2.5f, 9.5f, 31.0f, 11.0f }, 6.0f);
        }
    }
    else
    {
        const Rectangle<float> track { cx - 21.0f, 5.0f, 42.0f, 20.0f };
        // The thumb is 18 wide in a track from cx - 21 to cx + 21: off it spans cx - 20 to cx - 2,
        // on cx + 2 to cx + 20, leaving a gap of 1 at either end.
        float thumbX = cx - 20.0f;
        if (on)
        {
            fillGlossyPill (g, track, 10.0f, highlighted ? pillTop.brighter (0.1f) : pillTop, pillBottom);
            thumbX = cx + 2.0f;
        }
        else
        {
            fillRounded (g, track, 10.0f, ColourGradient::vertical (Colour (0xFFC8DCCF), 5.0f, Colour (0xFFF4FBF6), 25.0f));
            // An empty switch shows by its outline, which reads at 2:1 on
            // the light panel: the lightness of it that reads at 3:1 down to
            // the panel's bottom.
            g.setColour (brimvale::readableOn (highlighted ? accent : outline,
                                               background.overlaidWith (alpha (panelBottom, 0xDB))));
            g.drawRoundedRectangle (track, 10.0f, 1.0f);
        }
        const Rectangle<float> thumb { thumbX, 6.0f, 18.0f, 18.0f };
        shadowFor (g, circlePath (thumb), 0x50063A1A, 3, 1);
        g.setGradientFill (ColourGradient::vertical (white, 6.0f, Colour (0xFFD0EADB), 24.0f));
        g.fillEllipse (thumb);
        g.setColour (Colour (0xFF7FAE90));
        g.drawEllipse (thumb, 0.9f);
    }
    // Must come before drawCaption, which uses whatever font is current.
    g.setFont (makeFont (12.5f, juce::Font::bold));
    drawCaption (g, button.getButtonText(), toggleTextArea (w, h), juce::Justification::centredTop);
}

// The background colour JUCE passes is ignored: the "hot" property picks between the accent pill
// colours and the plain ones.
void KestrelLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour&, bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool hot = flag (button, "hot");
    if (theme == 1)
    {
        const Rectangle<float> r { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
        Colour top = hot ? pillTop : Colour (0xFFB2E6BF), bottom = hot ? pillBottom : Colour (0xFF3A8F55);
        if (highlighted)
            top = top.brighter (0.12f), bottom = bottom.brighter (0.12f);
        // A pressed button swaps the ends of its gradient, so the light seems to fall from below
        // and the face looks pushed in.
        fillRounded (g, r, 5.0f,
                     down ? ColourGradient::vertical (bottom, r.getY(), top, r.getBottom())
                          : ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
        // On a button 9 wide or less the top highlight would have no width left, so it is skipped.
        if (w - 9.0f > 0.0f)
        {
            g.setColour (alpha (white, 0x73));
            g.fillRect (Rectangle<float> { 4.5f, 1.0f, w - 9.0f, 1.0f });
        }
        g.setColour (alpha (black, 0x99));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
        return;
    }
    // The face is 3 shorter than the button, 1.5 at the top and at the bottom, which leaves room
    // for part of the shadow. A button 30 high gets a face of 27 with corners of 13.5, fully round
    // ends.
    const float ph = juce::jmax (h - 3.0f, 0.0f), corner = ph * 0.5f;
    const Rectangle<float> r { 1.0f, 1.5f, juce::jmax (w - 2.0f, 0.0f), ph };
    // Pressed, the button loses its shadow and so seems to lie flat on the panel.
    if (! down)
        shadowFor (g, roundedPath (r, corner), 0x38063A1A, 4, 2);
    Colour first = hot ? pillTop : white, second = hot ? pillBottom : Colour (0xFFC9ECD5);
    if (highlighted)
        first = first.brighter (0.12f), second = second.brighter (0.12f);
    if (down)
        first = first.darker (0.12f), second = second.darker (0.12f);
    // fillGlossyPill brings its own gloss and rim, so the steps below would draw them twice.
    if (hot)
    {
        fillGlossyPill (g, r, corner, first, second);
        return;
    }
    fillRounded (g, r, corner, ColourGradient::vertical (first, r.getY(), second, r.getBottom()));
    drawGloss (g, r, corner, 0.85f, 0.48f);
    g.setColour (outline);
    g.drawRoundedRectangle (r, corner, 1.0f);
}

void KestrelLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    const Rectangle<float> area { 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() };
    // This local is the caption and hides the palette colour of the same name, so the colours
    // below are given explicitly.
    const auto text = button.getButtonText();
    const bool hot = flag (button, "hot");
    // The shadow goes first, one pixel lower, so that the face lies on top of it.
    auto shadowed = [&] (Colour shadow, Colour face) {
        g.setColour (shadow);
        g.drawText (text, area.translated (0.0f, 1.0f), juce::Justification::centred, true);
        g.setColour (face);
        g.drawText (text, area, juce::Justification::centred, true);
    };
    if (theme == 1)
        shadowed (alpha (white, 0x59), Colour (hot ? 0xFF22400C : 0xFF0B2A15));
    else if (hot)
        // White does not read on the light glossy pill: its shadow's dark
        // green at full strength, with a soft white edge, as the titles.
        shadowed (alpha (white, 0x59), Colour (0xFF0A4A20));
    else
    {
        g.setColour (controlText);
        g.drawText (text, area, juce::Justification::centred, true);
    }
}

// The button rectangle and pressed state from JUCE are not used; the arrow is placed from the
// right edge and the box's height.
void KestrelLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    const bool enabled = enabledWithParents (box);
    if (theme == 1)
    {
        const Rectangle<float> r { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
        g.setColour (lcd);
        g.fillRoundedRectangle (r, 4.0f);
        fillRounded (g, r, 4.0f, ColourGradient::vertical (alpha (black, 0x80), 0.0f, Colour (0x00000000), 0.4f * h));
        g.setColour (alpha (black, 0xA6));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
        // The light line along the bottom is inset by 4 at both ends, so a box of 8 or less has no
        // room for it.
        if (w > 8.0f)
        {
            g.setColour (alpha (white, 0x40));
            g.fillRect (Rectangle<float> { 4.0f, h - 1.0f, w - 8.0f, 1.0f });
        }
        juce::Path arrow;
        arrow.addTriangle (w - 16.5f, h * 0.5f - 2.0f, w - 7.5f, h * 0.5f - 2.0f, w - 12.0f, h * 0.5f + 3.5f);
        g.setColour (enabled ? accent : accentDim);
        g.fillPath (arrow);
        return;
    }
    const float pw = juce::jmax (w - 2.0f, 0.0f), ph = juce::jmax (h - 2.0f, 0.0f), corner = ph * 0.5f;
    const Rectangle<float> r { 1.0f, 1.0f, pw, ph };
    fillRounded (g, r, corner, ColourGradient::vertical (white, 1.0f, Colour (0xFFDFF4E6), ph + 1.0f));
    drawGloss (g, r, corner, 0.7f, 0.45f);
    g.setColour (box.hasKeyboardFocus (true) ? accent : outline);
    g.drawRoundedRectangle (r, corner, 1.0f);
    // The round arrow button shares its centre with the pill's right-hand end. For a box of 120 x
    // 28, pw is 118 and ph 26, so cx is 106: 13 from the pill's edge at 119, which is the corner
    // radius. Its diameter of 20 leaves a ring of 3 all round.
    const float d = ph - 6.0f, cx = pw + 1.0f - ph * 0.5f, cy = 1.0f + ph * 0.5f;
    // Up to a height of 8 there is no room for the disc, and only the chevron is drawn.
    if (d > 0.0f)
        fillGlossyPill (g, centredCircle ({ cx, cy }, d), d * 0.5f, enabled ? pillTop : accentDim,
                        enabled ? pillBottom : accentDim.darker (0.3f));
    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.5f, cy - 1.0f);
    chevron.lineTo (cx, cy + 2.8f);
    chevron.lineTo (cx + 3.5f, cy - 1.0f);
    // White reads at 1.8:1 on the middle of the light pill: the lightness
    // that reads at 3:1 there.
    g.setColour (brimvale::readableOn (white, (enabled ? pillTop : accentDim)
                                                  .interpolatedWith (enabled ? pillBottom : accentDim.darker (0.3f), 0.5f)));
    g.strokePath (chevron, roundStroke (1.8f));
}

void KestrelLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (theme == 1)
    {
        g.fillAll (lcd);
        g.setColour (panelTop);
    }
    else
    {
        g.setGradientFill (ColourGradient::vertical (white, 0.0f, Colour (0xFFE2F6EA), (float) height));
        g.fillAll();
        g.setColour (outline);
    }
    // Uses the colour left by the branch above: panelTop in dark, outline in light.
    g.drawRect (Rectangle<float> { 0.0f, 0.0f, (float) width, (float) height }, 1.0f);
}

// Only the highlighted, active item of the light theme is drawn specially; everything else goes to
// JUCE with its arguments unchanged.
void KestrelLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& itemText,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const Colour* textColour)
{
    if (theme == 0 && isActive && isHighlighted && ! isSeparator)
    {
        const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
        fillGlossyPill (g, { x + 3.0f, y + 1.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, (h - 2.0f) * 0.5f,
                        pillTop, pillBottom);
        const Colour onPill = white;
        // Passed on as not highlighted, or the base class would fill its own highlight over the
        // pill. It would then use the normal text colour, so white is handed over explicitly.
        LookAndFeel_V4::drawPopupMenuItem (g, area, false, true, false, isTicked, hasSubMenu, itemText, shortcutKeyText,
                                           icon, &onPill);
        return;
    }
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, itemText,
                                       shortcutKeyText, icon, textColour);
}

// p is the value's position in pixels, in the same coordinates as xi, not a proportion. The style
// is ignored and the bar is always horizontal, 14 high and centred in the given height.
void KestrelLook::drawLinearSlider (juce::Graphics& g, int xi, int yi, int width, int height, float p, float, float,
                                    juce::Slider::SliderStyle, juce::Slider&)
{
    const float x = (float) xi, ty = (float) yi + (float) height * 0.5f - 7.0f, w = (float) width;
    const Rectangle<float> track { x, ty, w, 14.0f };
    if (theme == 1)
    {
        g.setColour (lcd);
        g.fillRoundedRectangle (track, 4.0f);
        g.setColour (alpha (black, 0x99));
        g.drawRoundedRectangle (track, 4.0f, 1.0f);
        // The bar starts 2 inside the track and ends at p: with x at 0 and p at 50 it starts at 2
        // and is 48 wide. At p = 0 both start and width are 0, so the width never goes negative,
        // and only a glow 3 wide remains.
        const float fx = juce::jmin (x + 2.0f, p), fw = juce::jmax (p - (x + 2.0f), 0.0f);
        g.setColour (alpha (accent, 0x38));
        g.fillRoundedRectangle ({ fx - 1.5f, ty + 0.5f, juce::jmax (fw + 3.0f, 0.0f), 13.0f }, 3.0f);
        g.setColour (accent);
        g.fillRoundedRectangle ({ fx, ty + 2.0f, fw, 10.0f }, 3.0f);
        return;
    }
    fillRounded (g, track, 7.0f, ColourGradient::vertical (Colour (0xFFD3E8DB), ty, white, ty + 14.0f));
    g.setColour (outline);
    g.drawRoundedRectangle (track, 7.0f, 1.0f);
    // The fill reaches at least to x + 12, so its width does not drop below 10.5 and the pill
    // keeps its shape at the minimum, where the thumb covers it.
    const float e = juce::jmax (p, x + 12.0f), fx = juce::jmin (x + 1.5f, e), fw = juce::jmax (e - (x + 1.5f), 0.0f);
    fillGlossyPill (g, { fx, ty + 1.5f, fw, 11.0f }, 5.5f, pillTop, pillBottom);
    // Keeps the thumb, 20 wide, inside the track. With x at 0 and a width of 100, a p of 3 puts
    // its centre at 10 and a p of 98 at 90. Near the ends it therefore stands still while the
    // value moves on.
    const float tx = p < x + 10.0f ? x + 10.0f : juce::jmin (p, x + w - 10.0f);
    const Rectangle<float> thumb { tx - 10.0f, ty - 3.0f, 20.0f, 20.0f };
    shadowFor (g, circlePath (thumb), 0x55063A1A, 4, 2);
    g.setGradientFill (ColourGradient::vertical (white, thumb.getY(), Colour (0xFFC5E6D0), thumb.getBottom()));
    g.fillEllipse (thumb);
    g.setColour (outline.darker (0.2f));
    g.drawEllipse (thumb, 1.0f);
    drawGloss (g, thumb, 10.0f, 0.8f, 0.5f);
}

// p is the value from 0 to 1, s and e the angles at the ends of the travel. The lit range runs
// from the rest angle z to the value's angle a: z is the start, or the middle for a "bipolar"
// slider. With s = -2.4, e = 2.4 and p = 0.75, a is 1.2, so a bipolar dial lights 0 to 1.2 and a
// plain one -2.4 to 1.2.
void KestrelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p, float s, float e,
                                    juce::Slider& slider)
{
    const float size = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;
    const float a = s + p * (e - s);
    const float z = flag (slider, "bipolar") ? (s + e) * 0.5f : s;
    const float lo = juce::jmin (a, z), hi = juce::jmax (a, z);
    const bool enabled = enabledWithParents (slider);
    if (theme == 1)
    {
        const float R = size * 0.5f - 3.0f;
        // 25 dots in 24 equal steps put a dot on each end and, as number 12, one exactly in the
        // middle, where a bipolar dial rests.
        for (int i = 0; i <= 24; ++i)
        {
            const float t = s + (e - s) * (float) i / 24.0f;
            const auto point = onCircle (cx, cy, R, t);
            // The margin of 0.001 keeps rounding from dropping a dot that lies right at an end of
            // the range. It also leaves the dot at z lit when the value is at rest and the range
            // is empty.
            bool lit = enabled && t >= lo - 0.001f && t <= hi + 0.001f;
            if (hi - lo <= 0.02f)
                lit = lit && std::abs (t - z) <= 0.05f;
            if (lit)
            {
                g.setColour (alpha (accent, 0x40));
                g.fillEllipse (centredCircle (point, 7.6f));
                g.setColour (accent);
                g.fillEllipse (centredCircle (point, 3.6f));
            }
            else
            {
                g.setColour (alpha (black, 0x66));
                g.fillEllipse (centredCircle (point, 3.6f));
                g.setColour (alpha (white, 0x1F));
                g.fillEllipse (centredCircle (point.translated (-0.3f, -0.3f), 1.4f));
            }
        }
        // The body stays 7 inside the ring of dots, whose glow reaches 3.8 inwards. At a size of
        // 60 the ring's radius is 27 and the body's 20.
        const float Rb = R - 7.0f, D = 2.0f * Rb;
        const Rectangle<float> body { cx - Rb, cy - Rb, D, D };
        g.setColour (alpha (black, 0x66));
        g.fillEllipse ({ cx - Rb - 1.5f, cy - Rb + 1.0f, D + 3.0f, D + 3.0f });
        // The rim runs from dark at the top left to light at the bottom right, against the dome
        // drawn next, which makes the dome stand out from it.
        g.setGradientFill (ColourGradient (Colour (0xFF17462A), body.getX(), body.getY(), Colour (0xFFA9E2B8), body.getRight(),
                                           body.getBottom(), false));
        g.fillEllipse (body);
        const auto dome = body.reduced (0.12f * Rb);
        const float Dd = juce::jmax (D - 0.24f * Rb, 0.0f);
        ColourGradient domeFill (Colour (0xFFF4FFF4), dome.getX() + 0.3f * Dd, dome.getY() + 0.25f * Dd, Colour (0xFF4A7F5A),
                                 dome.getRight(), dome.getBottom(), true);
        domeFill.addColour (0.35, Colour (0xFFCBE6D0));
        domeFill.addColour (0.7, Colour (0xFF7BAB8A));
        g.setGradientFill (domeFill);
        g.fillEllipse (dome);
        g.setColour (alpha (black, 0x59));
        g.drawEllipse (dome, 0.8f);
        g.setColour (alpha (white, 0x1A));
        for (const float share : { 0.35f, 0.55f, 0.75f })
            g.drawEllipse (centredCircle (dome.getCentre(), Dd * share), 0.6f);
        // The pointer lies along the value's angle, from 0.35 to 0.82 of the body's radius, with a
        // glowing tip at its outer end.
        const auto inner = onCircle (cx, cy, 0.35f * Rb, a), outer = onCircle (cx, cy, 0.82f * Rb, a);
        g.setColour (Colour (0xFF12321D));
        g.drawLine ({ inner, outer }, 3.0f);
        g.setColour (alpha (accent, 0x4C));
        g.fillEllipse (centredCircle (outer, 8.5f));
        g.setColour (accent);
        g.fillEllipse (centredCircle (outer, 4.5f));
        return;
    }
    // The margin of 5 keeps the track's stroke of 7.5, which reaches 3.75 beyond the radius,
    // inside the square.
    const float R = size * 0.5f - 5.0f;
    const auto track = arcPath (cx, cy, R, s, e);
    g.setColour (Colour (0x2A0F4D2B));
    g.strokePath (track, roundStroke (7.5f));
    g.setColour (alpha (white, 0xB2));
    g.strokePath (track, roundStroke (4.0f));
    // Round line ends would turn an almost empty arc into a visible blob, so a value at rest draws
    // none. A disabled dial shows just the empty track.
    if (std::abs (a - z) > 0.01f && enabled)
    {
        const auto value = arcPath (cx, cy, R, lo, hi);
        g.setColour (Colour (0x3355E0A0));
        g.strokePath (value, roundStroke (11.0f));
        // The gradient spans the whole dial rather than the lit arc, so a given angle keeps its
        // colour while the value moves.
        g.setGradientFill (ColourGradient (Colour (0xFF35C8C0), cx - R, cy + R, Colour (0xFF5FE04A), cx + R, cy - R, false));
        g.strokePath (value, roundStroke (6.0f));
        g.setColour (alpha (white, 0x8C));
        g.strokePath (value, roundStroke (1.6f), juce::AffineTransform::translation (0.0f, -1.2f));
    }
    // At a size of 27 or less no radius is left for the knob, and the dial ends with its arc. A
    // size of 60 gives an arc of radius 25 and a knob of 16.5.
    const float Rk = R - 8.5f;
    if (Rk <= 0.0f)
        return;
    const Rectangle<float> knob { cx - Rk, cy - Rk, 2.0f * Rk, 2.0f * Rk };
    shadowFor (g, circlePath (knob), 0x55063A1A, 6, 3);
    // Radial, centred 0.75 Rk below the middle and reaching 1.2 Rk above it, a radius of 1.95 Rk.
    // The dot's contrast below is worked out from these same figures, so they must change
    // together.
    ColourGradient body (Colour (0xFFC4FF8F), cx, cy + 0.75f * Rk, Colour (0xFF137A36), cx, cy - 1.2f * Rk, true);
    body.addColour (0.55, Colour (0xFF3FC25A));
    g.setGradientFill (body);
    g.fillEllipse (knob);
    g.setGradientFill (ColourGradient::vertical (alpha (white, 0xEB), cy - 0.92f * Rk, alpha (white, 0x14), cy + 0.03f * Rk));
    g.fillEllipse ({ cx - 0.7f * Rk, cy - 0.92f * Rk, 1.4f * Rk, 0.95f * Rk });
    g.setColour (Colour (0xB20D5A28));
    g.drawEllipse (knob, 1.0f);
    g.setColour (alpha (white, 0x59));
    g.drawEllipse (knob.reduced (1.2f), 0.8f);
    const auto dot = onCircle (cx, cy, 0.64f * Rk, a);
    // The dot's white face reads at 2:1 on the light body, and its shadow
    // at 1.9:1: the shadow made as much stronger as it must to read at 3:1
    // on the body where the dot lies (3.5:1 on the gradient alone, for the
    // gloss over it), so that the dot shows by its rim.
    const double t = dot.getDistanceFrom ({ cx, cy + 0.75f * Rk }) / (1.95f * Rk);
    // t is the dot's place on the body's gradient. Pointing straight up, the dot is 0.64 + 0.75 =
    // 1.39 Rk from the gradient's centre, so t is about 0.71; straight down it is 0.11 Rk away and
    // t is about 0.06.
    auto shadow = Colour (0x66063A1A);
    // The body under the shadow, from the dot's middle to its far edge.
    for (const double at : { t, t + 5.0 / (1.95 * Rk) })
        shadow = brimvale::readableOn (shadow, body.getColourAtPosition (juce::jlimit (0.0, 1.0, at)), 3.5f);
    // Each pass of the loop starts from the shadow of the one before, so the second only adjusts
    // what the first settled. The 5 there is about the shadow's reach: half of 8.1 plus its shift
    // of 1.
    g.setColour (shadow);
    g.fillEllipse (centredCircle (dot.translated (0.0f, 1.0f), 8.1f));
    const auto face = centredCircle (dot, 6.5f);
    g.setGradientFill (ColourGradient (white, face.getX(), face.getY(), Colour (0xFFCFE9D6), face.getRight(), face.getBottom(),
                                       false));
    g.fillEllipse (face);
}

// The panel is inset by 5 at the sides, 4 at the top and 6 at the bottom, room for the shadow to
// fade within the image. An image of 200 x 100 holds a panel of 190 x 90. Around it the image
// stays transparent, so it can be laid over the background.
juce::Image KestrelLook::renderPanelLight (int w, int h, float corner, Colour top, Colour bottom, Colour border)
{
    // An image needs at least one pixel each way, so zero or negative sizes become 1.
    juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    const float W = (float) juce::jmax (w - 10, 0), M = (float) juce::jmax (juce::jmax (h - 8, 0) - 2, 0);
    const Rectangle<float> P { 5.0f, 4.0f, W, M };
    const auto panel = roundedPath (P, corner);
    shadowFor (g, panel, 0x40063A1A, 9, 3);
    g.setGradientFill (ColourGradient::vertical (alpha (top, 0xED), 4.0f, alpha (bottom, 0xDB), 4.0f + M));
    g.fillPath (panel);
    {
        // The sheen has square upper corners that would stick out of the rounded panel. The clip
        // ends with this block, because the rims below lie partly outside the path and would be
        // cut.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel);
        // The sheen takes 42% of the panel's height but no more than 60: a panel of 90 gets 37.8,
        // one of 200 gets 60.
        const float B = juce::jmin (0.42f * M, 60.0f);
        juce::Path sheen;
        sheen.startNewSubPath (5.0f, 4.0f);
        sheen.lineTo (5.0f + W, 4.0f);
        sheen.lineTo (5.0f + W, 4.0f + 0.55f * B);
        sheen.quadraticTo (5.0f + W * 0.5f, 4.0f + 1.25f * B, 5.0f, 4.0f + 0.7f * B);
        sheen.closeSubPath();
        g.setGradientFill (ColourGradient::vertical (alpha (white, 0xBF), 4.0f, alpha (white, 0x26), 4.0f + B));
        g.fillPath (sheen);
        g.setGradientFill (ColourGradient::vertical (Colour (0x0055E0C8), 4.0f + 0.65f * M, Colour (0x3055E0C8), 4.0f + M));
        g.fillPath (panel);
    }
    g.setColour (alpha (white, 0xF2));
    g.strokePath (panel, juce::PathStrokeType (1.6f));
    g.setColour (alpha (border, 0x73));
    // This border lies 0.8 outside the panel on every side, and its corner grows by the same
    // amount to stay parallel to it.
    g.drawRoundedRectangle ({ 4.2f, 3.2f, W + 1.6f, M + 1.6f }, corner + 0.8f, 0.8f);
    return image;
}

// Unlike the light panel this one fills the image to within half a pixel and casts no shadow.
juce::Image KestrelLook::renderPanelDark (int w, int h, float corner, Colour top, Colour bottom, int seed)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    const float fw = (float) w, fh = (float) h;
    const auto panel = roundedPath ({ 0.5f, 0.5f, juce::jmax (fw - 1.0f, 0.0f), juce::jmax (fh - 1.0f, 0.0f) }, corner);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel);
        ColourGradient fill = ColourGradient::vertical (top, 0.0f, bottom, fh);
        // Halfway down, the colour has gone only 35% of the way to the bottom one, so the upper
        // half stays light and the darkening gathers below.
        fill.addColour (0.5, top.interpolatedWith (bottom, 0.35f));
        g.setGradientFill (fill);
        g.fillAll();
        // The same seed and size give the same grain, so a panel does not change its look when it
        // is rendered again. Each row takes four draws in a fixed order; adding, dropping or
        // moving one changes every streak after it.
        juce::Random random (seed);
        for (int row = 0; row < h; ++row)
        {
            const float a = random.nextFloat() * 0.06f;
            const Colour c = (random.nextBool() ? white : black).withAlpha (a);
            const float x0 = fw * random.nextFloat() * 0.3f;
            // A streak starts within the first 30% of the width and is 0.5 to 1.2 widths long, cut
            // off at the right edge. At a width of 200, draws of 0.5 and 0 give a streak from 30
            // to 130.
            const float x1 = juce::jmin (x0 + (0.5f + 0.7f * random.nextFloat()) * fw, fw);
            if (x0 < x1)
            {
                g.setColour (c);
                g.fillRect (Rectangle<float> { x0, (float) row, x1 - x0, 1.0f });
            }
        }
        g.setGradientFill (ColourGradient::vertical (alpha (white, 0x33), 0.0f, alpha (white, 0), 0.42f * fh));
        g.fillAll();
        g.setGradientFill (ColourGradient (alpha (white, 0), 0.55f * fw, 0.0f, alpha (white, 0x12), fw, 0.3f * fh, false));
        g.fillAll();
    }
    // Drawn after the clip is lifted, since half of the line's width lies outside the path.
    g.setColour (alpha (white, 0x59));
    g.strokePath (panel, juce::PathStrokeType (1.0f));
    g.setColour (alpha (black, 0x80));
    g.drawRoundedRectangle ({ 1.0f, 2.0f, juce::jmax (fw - 2.0f, 0.0f), juce::jmax (fh - 2.0f, 0.0f) }, corner, 1.2f);
    return image;
}
} // namespace brvl_kestrel
