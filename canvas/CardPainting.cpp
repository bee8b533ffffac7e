// The card's painting in the plain, skeuomorphic and glass styles, and the
// modulation ranges drawn over linked knobs.

#include "canvas/CardLooks.h"
#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "canvas/SidebarHeader.h"
#include "engine/TextFit.h"

#include <cmath>

namespace
{
using brimvale::cardlooks::Style;

// Draws a module card in layers and, after its children are painted, marks on linked knobs how far
// modulation can move them. paint() looks up the module instance and the card's two colours, then
// draws body, header, title, pills and sockets, and, on an open card, sections and captions; later
// layers cover earlier ones. Helpers that depend on the style read it afresh. Positions are in the
// card's own pixels, and the title fitting repeats the port name and pill positions used when
// drawing them, so those must change together.
juce::uint8 alphaOf (float fraction)
{
    // The clamp comes before the narrowing cast, so a fraction above 1 becomes 255 instead of
    // wrapping round. 0.16 gives 40.8, rounded to 41.
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, fraction) * 255.0f);
}

juce::Colour white (float a) { return juce::Colour (0xffffffff).withAlpha (alphaOf (a)); }

juce::Colour black (float a) { return juce::Colour (0xff000000).withAlpha (alphaOf (a)); }

// Shrinks each channel's distance to 255 by 1 + k, so a channel can approach white but not pass
// it, and k = 0 changes nothing. With k = 0.3, a channel of 100 becomes 255 - 155 / 1.3 = 135
// after truncation. Alpha is kept.
juce::Colour brighter (juce::Colour c, float k)
{
    auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) / (1.0f + k)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// Scales the channels toward black and keeps alpha. With 25/27, a channel of 200 becomes 185. The
// clamp matters for factors above 1, where the product could pass 255 and wrap in the cast.
juce::Colour darker (juce::Colour c, float factor)
{
    auto ch = [factor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, v * factor); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// `keep` is the share of the distance to white that remains: 1 leaves the colour alone and 0 gives
// white. With 2/3, a channel of 100 becomes 255 - 103.3, truncated to 151.
juce::Colour towardWhite (juce::Colour c, float keep)
{
    auto ch = [keep] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) * keep); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// x and y are the centre and `size` is the full width. Kinds other than audio and control fall
// through to the rounded square, whose corners scale with the size: 3.75 at size 15.
juce::Path socketShape (int kind, float x, float y, float size)
{
    juce::Path p;
    const float h = size * 0.5f;
    if (kind == PortInfo::audio)
        p.addEllipse (x - h, y - h, size, size);
    else if (kind == PortInfo::control)
        p.addRectangle (x - h, y - h, size, size);
    else
        p.addRoundedRectangle (x - h, y - h, size, size, size * 0.25f);
    return p;
}

// Inputs and outputs are looked up separately, so the direction must match the socket's. Callers
// check the result for null and then leave out the port's name.
const PortInfo* findPortInfo (const ModuleInfo& info, const juce::String& id, bool isInput)
{
    return isInput ? info.findInput (id) : info.findOutput (id);
}

// Two texts closer than two spaces of the larger one's font read as one.
float clearance (const juce::Font& font) { return 2.0f * font.getStringWidthFloat (" ") + 1.0f; }

// Whether `arrangement` holds every character of `text`: none left out, no ellipsis.
bool holdsWhole (juce::GlyphArrangement& arrangement, const juce::String& text)
{
    // Whitespace is dropped on both sides because breaking a title into lines may lose the space
    // at the break. What remains is compared in order, so a missing character or an added ellipsis
    // makes the strings differ.
    juce::String drawn, wanted;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        if (! arrangement.getGlyph (i).isWhitespace())
            drawn += juce::String::charToString (arrangement.getGlyph (i).getCharacter());
    for (int i = 0; i < text.length(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
            wanted += juce::String::charToString (text[i]);
    return drawn == wanted;
}
} // namespace

juce::Colour ModuleComponent::getTextColour() const
{
    // Glass uses one near-white for each card, whatever its colour, since the translucent body
    // takes only a small part of its tint from that colour. The other styles ask the theme for a
    // text colour to suit the card.
    if (brimvale::cardlooks::currentStyle() == Style::glass)
        return juce::Colour (0xffffffff).withAlpha ((juce::uint8) 240);
    return Theme::get().textColourOn (getCardColour(), 0.33f);
}

//==============================================================================
void ModuleComponent::paint (juce::Graphics& g)
{
    // The lookup is repeated on each paint, and nothing is drawn when the instance or its info is
    // absent. The module itself may still be null further down; the title is then just the info's
    // name, without a subtitle.
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return;

    const auto c = getCardColour();
    const auto t = getTextColour();
    // Stores the body colour under a colour ID, so a findColour() lookup on this card gives the
    // colour being painted. JUCE calls colourChanged() only when the stored value differs, so
    // repeating this on each paint sends no needless notices.
    setColour (cardBodyColourId, c);
    const bool selected = canvas.isSelected (moduleId);
    // The body fills nearly the whole card, so it has to come first; drawn later it would hide the
    // header, title and sockets.
    paintBody (g, c, selected);
    paintHeader (g, c, t);

    juce::String title = instance->info->name;
    if (instance->module != nullptr)
        title += instance->module->getSubtitle() + instance->module->getGeneratedNotesLeftOutText();
    g.setColour (t);
    paintTitle (g, title);
    const int w = getWidth();

    // Full Size and To Patch pills.
    auto pill = [&g] (juce::Rectangle<float> shape, juce::Rectangle<int> textArea, const juce::String& text) {
        g.setColour (black (0.35f));
        g.fillRoundedRectangle (shape, 10.5f);
        g.setColour (white (0.9f));
        g.drawRoundedRectangle (shape, 10.5f, 1.0f);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (text, textArea, juce::Justification::centred, false);
    };
    // paintTitle() holds these same pill rectangles as obstacles. Moving one here without moving
    // it there would let the title run into it.
    if (canShowFullSize())
        pill ({ 88.5f, 22.5f, 83.0f, 21.0f }, { 88, 22, 84, 22 }, "Full Size");
    // Mirrors the left pill: its right edge is w - 88.5. On a card 400 wide it spans 228.5 to
    // 311.5.
    if (canExplodeToPatch())
        pill ({ (float) w - 171.5f, 22.5f, 83.0f, 21.0f }, { w - 172, 22, 84, 22 }, "To Patch");

    // Sockets and their names stay on a collapsed card; section labels and captions belong to the
    // part that is folded away.
    paintSockets (g, t);
    if (! instance->collapsed)
        paintSectionsAndCaptions (g, t);
}

void ModuleComponent::paintBody (juce::Graphics& g, juce::Colour c, bool selected)
{
    // M and N are the body's size inside a 1 px margin, so its right and bottom edges lie at M + 1
    // and N + 1; a width of 300 gives 1 to 299. They stop at 0 for a tiny card, keeping the shapes
    // from getting negative sizes. S is the y of the separator, where the top tints end too.
    const float w = (float) getWidth(), h = (float) getHeight();
    const float M = juce::jmax (w - 2.0f, 0.0f), N = juce::jmax (h - 2.0f, 0.0f);
    const float S = (float) (portAreaHeight + 19);
    const auto style = brimvale::cardlooks::currentStyle();
    auto& theme = Theme::get();

    if (style == Style::glass)
    {
        // The shadow has the body's size but sits 2 px lower. It must be laid down first, as the
        // body drawn over it is translucent and lets it darken the card.
        g.setColour (black (0.16f));
        g.fillRoundedRectangle (1.0f, 3.0f, M, N, 12.0f);

        // The fill is 82 % darkened theme colour and 18 % card colour, at an alpha of 0.66. An
        // even sheen and then one fading downward go on top, so changing the order changes the
        // blend.
        const auto bottom = darker (theme.glassColours[1], 10.0f / 11.0f);
        g.setColour (bottom.interpolatedWith (c, 0.18f).withAlpha (alphaOf (0.66f)));
        g.fillRoundedRectangle (1.0f, 1.0f, M, N, 12.0f);
        const auto sheen = theme.glassColours[12];
        g.setColour (sheen.withAlpha (alphaOf (0.1f)));
        g.fillRoundedRectangle (1.0f, 1.0f, M, N, 12.0f);
        g.setGradientFill (juce::ColourGradient::vertical (sheen.withAlpha (alphaOf (0.16f)), 1.0f,
                                                           sheen.withAlpha (alphaOf (0.02f)), N + 1.0f));
        g.fillRoundedRectangle (1.0f, 1.0f, M, N, 12.0f);

        // Starting at 1.5 centres the 1 px stroke between pixel edges, covering 1 to 2, which
        // keeps the line crisp. The size is 1 less to match on the far side.
        g.setColour (sheen.withAlpha (alphaOf (0.3f)));
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (M - 1.0f, 0.0f), juce::jmax (N - 1.0f, 0.0f), 12.0f, 1.0f);

        {
            // The tint below is a plain rectangle, so without the rounded clip it would show
            // outside the top corners. The saved state ends with this block, and the leaf and
            // selection outline are drawn with the former clip again.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path body;
            body.addRoundedRectangle (1.0f, 1.0f, M, N, 12.0f);
            g.reduceClipRegion (body);
            g.setGradientFill (
                juce::ColourGradient::vertical (c.withAlpha (alphaOf (0.3f)), 1.0f, c.withAlpha (alphaOf (0.06f)), S));
            g.fillRect (1.0f, 1.0f, M, juce::jmax (S - 1.0f, 0.0f));
        }

        // The browser header's leaf.
        ::drawLeafIcon (g, { 8.0f, N - 14.0f, 12.0f, 10.0f }, brighter (c, 0.3f));

        // The glow is stroked 4 px wide along the card's outer edge, so only its inner 2 px lie
        // within the card. The white outline follows, so that it stays on top of the glow.
        if (selected)
        {
            g.setColour (theme.glassColours[4].withAlpha (alphaOf (0.35f)));
            g.drawRoundedRectangle (0.0f, 0.0f, M + 2.0f, N + 2.0f, 13.0f, 4.0f);
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (1.0f, 1.0f, M, N, 12.0f, 2.0f);
        }
    }
    else
    {
        if (style == Style::skeuomorphic)
        {
            // The colour runs from a lighter to a darker shade at nearly full opacity, so a little
            // of what lies behind the card shows through.
            g.setGradientFill (juce::ColourGradient::vertical (brighter (c, 0.16f).withAlpha (alphaOf (0.93f)), 1.0f,
                                                               darker (c, 25.0f / 27.0f).withAlpha (alphaOf (0.9f)),
                                                               N + 1.0f));
            g.fillRoundedRectangle (1.0f, 1.0f, M, N, 8.0f);
            {
                // Both the gloss and the light at the foot are square-cornered rectangles, and
                // this clip trims them to the body's rounded corners. It ends with the block,
                // before the bevel is stroked.
                juce::Graphics::ScopedSaveState saved (g);
                juce::Path body;
                body.addRoundedRectangle (1.0f, 1.0f, M, N, 8.0f);
                g.reduceClipRegion (body);
                // The gloss fades from white through a weaker white halfway down to a trace of
                // black at the separator, so the port area looks curved.
                juce::ColourGradient gloss (white (0.3f), 0.0f, 1.0f, black (0.05f), 0.0f, S, false);
                gloss.addColour (0.5, white (0.1f));
                g.setGradientFill (gloss);
                g.fillRect (1.0f, 1.0f, M, juce::jmax (S - 1.0f, 0.0f));
                // The light along the foot takes a fifth of the body's height up to 22 px: a body
                // 60 high gets 12, and from 110 upward it stays at 22. It starts fully
                // transparent, so no upper edge shows.
                const float b = juce::jmin (0.2f * N, 22.0f);
                g.setGradientFill (
                    juce::ColourGradient::vertical (brighter (c, 0.5f).withAlpha ((juce::uint8) 0), N + 1.0f - b,
                                                    brighter (c, 0.6f).withAlpha (alphaOf (0.22f)), N + 1.0f));
                g.fillRect (1.0f, N + 1.0f - b, M, b);
            }
            // Light at the top and dark at the bottom make the edge look raised and lit from
            // above. The line lies 2.5 px in, with a radius of 7 instead of 8 to follow the outer
            // corner.
            juce::ColourGradient bevel (white (0.55f), 0.0f, 2.5f, black (0.25f), 0.0f, N + 1.0f, false);
            bevel.addColour (0.3, white (0.05f));
            g.setGradientFill (bevel);
            g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (M - 3.0f, 0.0f), juce::jmax (N - 3.0f, 0.0f), 7.0f, 1.0f);

            // Draws a small slotted screw head 8 px in from each corner. The dark disc goes first,
            // slightly larger and 0.3 px lower, so a thin shadow remains visible round the head.
            for (auto [x, y] : { std::pair<float, float> { 8.0f, 8.0f },
                                 { w - 8.0f, 8.0f },
                                 { 8.0f, h - 8.0f },
                                 { w - 8.0f, h - 8.0f } })
            {
                g.setColour (black (0.18f));
                g.fillEllipse (x - 2.6f, y - 2.3f, 5.2f, 5.2f);
                g.setGradientFill (juce::ColourGradient (towardWhite (c, 2.0f / 3.0f), x - 1.5f, y - 2.0f,
                                                         darker (c, 20.0f / 27.0f), x + 2.0f, y + 2.5f, false));
                g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
                g.setColour (black (0.35f));
                g.drawLine (x - 1.6f, y + 1.0f, x + 1.6f, y - 1.0f, 0.8f);
            }
        }
        else
        {
            g.setColour (c);
            g.fillRoundedRectangle (1.0f, 1.0f, M, N, 8.0f);
        }

        // Plain and skeuomorphic cards share this outline. Selection replaces the dark line with a
        // wider white one instead of adding a second stroke.
        if (selected)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (1.0f, 1.0f, M, N, 8.0f, 2.5f);
        }
        else
        {
            g.setColour (black (0.6f));
            g.drawRoundedRectangle (1.0f, 1.0f, M, N, 8.0f, 1.2f);
        }
    }

    // Separator under the port area.
    g.setColour (black (style == Style::glass ? 0.16f : 0.28f));
    g.fillRect (6.0f, S, juce::jmax (0.0f, w - 12.0f), 1.0f);
    if (style != Style::plain)
    {
        // A light line directly under the dark one makes the separator look like a groove; the
        // plain style leaves it out to stay flat.
        g.setColour (white (style == Style::glass ? 0.22f : 0.4f));
        g.fillRect (6.0f, S + 1.0f, juce::jmax (0.0f, w - 12.0f), 1.0f);
    }
}

void ModuleComponent::paintHeader (juce::Graphics& g, juce::Colour, juce::Colour t)
{
    const float w = (float) getWidth();
    g.setColour (black (0.45f));
    // The two collapsed bars span the same 30 px as the single open one, with a 3 px gap in the
    // middle, so the handle keeps its place when the card folds.
    if (isCollapsed())
    {
        g.fillRoundedRectangle (w / 2 - 15.0f, 6.0f, 13.5f, 6.0f, 2.5f);
        g.fillRoundedRectangle (w / 2 + 1.5f, 6.0f, 13.5f, 6.0f, 2.5f);
    }
    else
    {
        g.fillRoundedRectangle (w / 2 - 15.0f, 6.0f, 30.0f, 6.0f, 2.5f);
    }

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    if (canRandomise())
    {
        // The label depends on whether a snapshot is stored for this module. randomise() stores it
        // and revertRandom() erases it, and each repaints the card so that this pill changes with
        // it.
        const bool revert = hasRevertSnapshot();
        g.setColour (black (revert ? 0.45f : 0.18f));
        g.fillRoundedRectangle (10.0f, 2.0f, 62.0f, 14.0f, 7.0f);
        g.setColour (revert ? juce::Colours::white : t.withAlpha (alphaOf (0.85f)));
        g.drawText (revert ? "Revert" : "Random", juce::Rectangle<float> (10.0f, 2.0f, 62.0f, 14.0f),
                    juce::Justification::centred, false);
    }
    if (hasGraph())
    {
        // The pill is darker with white text while a graph view exists, so it shows the current
        // state as well as naming the button. Its position follows the card's right edge.
        const bool shown = graphView != nullptr;
        g.setColour (black (shown ? 0.45f : 0.18f));
        g.fillRoundedRectangle (w - 63.5f, 1.5f, 53.0f, 14.0f, 7.0f);
        g.setColour (shown ? juce::Colours::white : t.withAlpha (alphaOf (0.85f)));
        g.drawText ("Graph", juce::Rectangle<float> (w - 63.5f, 1.5f, 53.0f, 14.0f), juce::Justification::centred,
                    false);
    }
}

void ModuleComponent::paintSockets (juce::Graphics& g, juce::Colour t)
{
    auto* instance = findInstance();
    const auto style = brimvale::cardlooks::currentStyle();
    auto& theme = Theme::get();
    g.setFont (juce::Font (9.5f));

    for (auto& s : sockets)
    {
        const float x = (float) s.centre.x, y = (float) s.centre.y;
        if (style == Style::plain)
        {
            const auto shape = socketShape (s.kind, x, y, 15.0f);
            g.setColour (juce::Colours::black);
            g.fillPath (shape);
            g.setColour (s.kind == PortInfo::midi ? juce::Colour (0xff00ffff) : juce::Colours::white);
            g.strokePath (shape, juce::PathStrokeType (1.3f));
        }
        else
        {
            // White stands for audio and control alike, which are told apart by shape; only MIDI
            // has its own colour, and that depends on the style.
            juce::Colour k = juce::Colours::white;
            if (s.kind == PortInfo::midi)
                k = style == Style::glass ? theme.glassColours[4] : juce::Colour (0xff00c8ff);
            juce::Path halo;
            // The halo is 20 px wide behind a socket of 15 * 0.72 = 10.8 px, leaving a rim of 4.6
            // px on each side. Its outline follows the socket's kind, with control corners sharper
            // than MIDI ones.
            if (s.kind == PortInfo::audio)
                halo.addEllipse (x - 10.0f, y - 10.0f, 20.0f, 20.0f);
            else
                halo.addRoundedRectangle (x - 10.0f, y - 10.0f, 20.0f, 20.0f,
                                          s.kind == PortInfo::control ? 2.5f : 5.0f);
            g.setGradientFill (juce::ColourGradient::vertical (k.withAlpha ((juce::uint8) 107), y - 10.0f,
                                                               juce::Colour (0xff000000).withAlpha ((juce::uint8) 71),
                                                               y + 10.0f));
            g.fillPath (halo);
            g.setColour (k.withAlpha ((juce::uint8) 140));
            g.strokePath (halo, juce::PathStrokeType (1.0f));
            const auto shape = socketShape (s.kind, x, y, 15.0f * 0.72f);
            g.setColour (juce::Colour (0xff000000).withAlpha ((juce::uint8) 158));
            g.fillPath (shape);
            g.setColour (juce::Colour (0xffffffff).withAlpha ((juce::uint8) 64));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }

        if (instance != nullptr && instance->info != nullptr)
        {
            // A socket whose port is not found is still drawn, just without a name. The 10 px
            // offset, the 65 px limit and the 9.5 font are used again in paintTitle() to work out
            // where these names lie.
            if (auto* port = findPortInfo (*instance->info, s.portId, s.isInput))
            {
                g.setColour (t);
                if (s.isInput)
                    g.drawText (port->name, juce::Rectangle<int> (s.centre.x + 10, s.centre.y - 7, 65, 14),
                                juce::Justification::centredLeft, true);
                else
                    g.drawText (port->name, juce::Rectangle<int> (s.centre.x - 75, s.centre.y - 7, 65, 14),
                                juce::Justification::centredRight, true);
            }
        }
    }
}

void ModuleComponent::paintSectionsAndCaptions (juce::Graphics& g, juce::Colour t)
{
    const auto style = brimvale::cardlooks::currentStyle();
    const int w = getWidth();
    const juce::Font sectionFont (11.0f, juce::Font::bold);
    g.setFont (sectionFont);
    for (auto& label : sectionLabels)
    {
        // L is the text width plus 6 px of air on each side. Text 48 wide gives L = 60, so it sits
        // in 14 to 74, with the left rule ending at 14 and the right one starting at 74. The
        // rules' y is the middle of the 16 px text box.
        const float tw = sectionFont.getStringWidthFloat (label.text);
        const float L = tw + 12.0f;
        const float y = (float) label.y + 10.0f;
        g.setColour (black (style == Style::glass ? 0.16f : 0.3f));
        g.drawLine (8.0f, y, 14.0f, y, 1.0f);
        g.drawLine (L + 14.0f, y, (float) w - 8.0f, y, 1.0f);
        if (style != Style::plain)
        {
            g.setColour (juce::Colour (0xffffffff).withAlpha ((juce::uint8) 102));
            g.drawLine (8.0f, y + 1.0f, 14.0f, y + 1.0f, 1.0f);
            g.drawLine (L + 14.0f, y + 1.0f, (float) w - 8.0f, y + 1.0f, 1.0f);
        }
        g.setColour (t.withAlpha ((juce::uint8) 204));
        g.drawText (label.text, juce::Rectangle<float> (14.0f, (float) label.y + 2.0f, L, 16.0f),
                    juce::Justification::centred, false);
    }

    const juce::Font captionFont (10.5f);
    const float gap = clearance (captionFont);
    g.setColour (t);
    for (auto& c : controls)
    {
        if (! c.visible || c.captionBounds.isEmpty())
            continue;
        // A caption takes the middle of its place that stays clear of the
        // captions beside it: where both are too wide, each gets half the
        // room between their middles; a narrower one leaves the rest to it.
        const auto& name = c.param->name;
        const float middle = c.captionBounds.toFloat().getCentreX();
        float half = 0.5f * (float) c.captionBounds.getWidth();
        for (auto& other : controls)
        {
            const auto& b = other.captionBounds;
            // Only captions in the same row whose edges meet exactly count as neighbours; with
            // even 1 px between the two boxes, the other caption sets no limit.
            if (&other == &c || ! other.visible || b.isEmpty() || b.getY() != c.captionBounds.getY()
                || (b.getRight() != c.captionBounds.getX() && b.getX() != c.captionBounds.getRight()))
                continue;
            // Say two places 60 wide touch and the gap is 7, so `between` is 53. Against a name 80
            // wide, half = 53 - 26.5 = 26.5 and the room is 53. Against one 20 wide, 53 - 10 = 43
            // is more than the caption's own half of 30, so it keeps all 60.
            const float between = std::abs (b.toFloat().getCentreX() - middle) - gap;
            const float theirs = 0.5f * captionFont.getStringWidthFloat (other.param->name.trim());
            half = juce::jmin (half, between - juce::jmin (theirs, 0.5f * between));
        }
        // Half can fall below zero when the middles are closer than the gap, so it is stopped at 0
        // before it becomes a width.
        const float room = 2.0f * juce::jmax (0.0f, half);
        // A name that fits is drawn in the normal font within its full bounds. Only the others go
        // through the fitting below, where the box is the narrower room round the same middle.
        if (captionFont.getStringWidthFloat (name.trim()) <= room)
        {
            g.setFont (captionFont);
            g.drawText (name, c.captionBounds, juce::Justification::centred, true);
            continue;
        }
        const auto font = brimvale::textfit::fontToFit (captionFont, name, room, 0.0f);
        juce::GlyphArrangement line;
        line.addFittedText (font, name, middle - 0.5f * room, (float) c.captionBounds.getY(), room,
                            (float) c.captionBounds.getHeight(), juce::Justification::centred, 1, 0.0f);
        g.setFont (font);
        line.draw (g);
    }
}

void ModuleComponent::paintTitle (juce::Graphics& g, const juce::String& title)
{
    const int w = getWidth();
    // The title leaves 76 px free on each side, so a card 152 wide or less has no place for one.
    if (w - 152 <= 0)
        return;
    const juce::Rectangle<float> place (76.0f, (float) headerHeight, (float) (w - 152), (float) portAreaHeight);
    const juce::Font titleFont (14.0f, juce::Font::bold);
    const auto centred = juce::Justification::centred;

    // What the title keeps clear of: the port names beside it (as far as two
    // texts must be apart) and the buttons in the port area (a space's width).
    struct Neighbour
    {
        juce::Rectangle<float> box;
        bool isText;
    };
    std::vector<Neighbour> others;
    if (auto* instance = findInstance(); instance != nullptr && instance->info != nullptr)
    {
        const juce::Font portFont (9.5f);
        for (auto& s : sockets)
        {
            if (auto* port = findPortInfo (*instance->info, s.portId, s.isInput))
            {
                // Rebuilds the box that paintSockets() gives the name: input text starts 10 px
                // right of the socket and output text ends 10 px left of it. The width stops at 65
                // because longer names are cut there.
                const float tw = juce::jmin (65.0f, portFont.getStringWidthFloat (port->name));
                const float x = s.isInput ? (float) s.centre.x + 10.0f : (float) s.centre.x - 10.0f - tw;
                others.push_back (
                    { { x, (float) s.centre.y - 0.5f * portFont.getHeight(), tw, portFont.getHeight() }, true });
            }
        }
    }
    if (canShowFullSize())
        others.push_back ({ { 88.5f, 22.5f, 83.0f, 21.0f }, false });
    if (canExplodeToPatch())
        others.push_back ({ { (float) w - 171.5f, 22.5f, 83.0f, 21.0f }, false });

    // The title stays centred where it is; where it would run into something
    // beside it, its room narrows on both sides until it is clear (it may
    // take its second line or squeeze), and where no room holds it whole
    // the font steps down.
    const float middle = place.getCentreX();
    // Larger fonts are tried first, and each size starts again from the full width, so the first
    // layout that is whole and clear has the largest font that works. The narrowing stops after 8
    // passes at most, which bounds the work done in a paint.
    for (float height = titleFont.getHeight(); height >= brimvale::textfit::smallestFont; height -= 0.5f)
    {
        const auto font = titleFont.withHeight (height);
        const float textGap = clearance (font);
        const float buttonGap = font.getStringWidthFloat (" ") + 1.0f;
        auto room = place;
        for (int narrowing = 0; narrowing < 8 && room.getWidth() > 0.0f; ++narrowing)
        {
            juce::GlyphArrangement lines;
            lines.addFittedText (font, title, room.getX(), room.getY(), room.getWidth(), room.getHeight(), centred,
                                 2, 0.9f);
            // A narrower room would not help a title that is already cut, so the search goes
            // straight on to the next smaller font.
            if (! holdsWhole (lines, title))
                break;
            float half = 0.5f * room.getWidth();
            bool clear = true;
            for (int i = 0; i < lines.getNumGlyphs(); ++i)
            {
                const auto& glyph = lines.getGlyph (i);
                if (glyph.isWhitespace())
                    continue;
                const auto box = glyph.getBounds();
                for (auto& [other, isText] : others)
                {
                    const float gap = isText ? textGap : buttonGap;
                    // Glyphs are tested one by one, so a short second line may pass beneath
                    // something that the first line would hit. Heights need 1 px between them, and
                    // widths the full gap.
                    if (box.getBottom() + 1.0f <= other.getY() || box.getY() - 1.0f >= other.getBottom()
                        || box.getRight() + gap <= other.getX() || box.getX() - gap >= other.getRight())
                        continue;
                    clear = false;
                    // The nearest obstacle on either side sets the half width for both. With the
                    // middle at 200, a name ending at 110 and a gap of 8, half is 82 and the room
                    // 164. An obstacle across the middle can make it negative; the width then
                    // becomes 0 and ends the narrowing.
                    half = juce::jmin (half, other.getCentreX() < middle ? middle - other.getRight() - gap
                                                                         : other.getX() - gap - middle);
                }
            }
            if (clear)
            {
                g.setFont (font);
                lines.draw (g);
                return;
            }
            // Takes off at least 1 px per side, so each pass makes progress even if the obstacles
            // gave no smaller value.
            half = juce::jmin (half, 0.5f * room.getWidth() - 1.0f);
            room = place.withSizeKeepingCentre (2.0f * juce::jmax (0.0f, half), place.getHeight());
        }
    }

    // No room holds it whole and clear: as it always was.
    g.setFont (titleFont);
    g.drawFittedText (title, place.toNearestInt(), centred, 2, 0.9f);
}

//==============================================================================
void ModuleComponent::paintOverChildren (juce::Graphics& g)
{
    // Runs after the child components are painted, so the ranges lie over the sliders instead of
    // being hidden by them. A collapsed card shows none.
    auto* instance = findInstance();
    if (instance == nullptr || instance->collapsed)
        return;
    auto* module = instance->module.get();
    const auto style = brimvale::cardlooks::currentStyle();

    for (auto& c : controls)
    {
        auto* slider = c.slider.get();
        const auto& param = *c.param;
        if (! c.visible || slider == nullptr)
            continue;
        if (! (param.type == ParamInfo::continuous || param.type == ParamInfo::stepped
               || param.type == ParamInfo::rangeEnd))
            continue;

        // The range is drawn round the knob's own setting, or round the default value while there
        // is no module to ask.
        const float u = module != nullptr ? module->getKnobValue (param.id) : param.defaultValue;
        const float span = param.max - param.min;
        float down = 0.0f, up = 0.0f;
        bool any = false;
        for (auto& link : processor.paramCables)
        {
            if (link.toModule != moduleId || link.param != param.id)
                continue;
            // A link counts even at depth 0. It adds nothing to the range, but the knob still gets
            // the smallest mark, which shows that it is linked.
            any = true;
            const float d = link.depth;
            auto* source = processor.findModule (link.fromModule);
            if (source != nullptr && source->module != nullptr && source->module->hasAbsoluteOutputs())
            {
                // An absolute source pulls the value toward the ends of the parameter's range. For
                // a range of 0 to 10, a knob at 4 and a depth of 0.5, down is -2 and up is 3, so
                // the mark runs from 2 to 7.
                down += (param.min - u) * std::abs (d);
                up += (param.max - u) * std::abs (d);
            }
            else if (link.bipolar)
            {
                // A bipolar link reaches equally far both ways, so the sign of its depth does not
                // matter here. A span of 10 and a depth of 0.25 add 2.5 on each side.
                down -= std::abs (d) * span;
                up += std::abs (d) * span;
            }
            else if (d > 0.0f)
            {
                up += d * span;
            }
            else
            {
                down += d * span;
            }
        }
        if (! any)
            continue;

        // Links are summed first and limited afterwards, so opposite directions each keep their
        // full reach until the end. A knob at 8 with 5 upward stops at a maximum of 10.
        const double lo = juce::jlimit (param.min, param.max, u + down);
        const double hi = juce::jlimit (param.min, param.max, u + up);
        // The slider's own mapping turns values into positions, so the marks agree with its thumb
        // even where its scale is skewed.
        const float pLo = (float) slider->valueToProportionOfLength (lo);
        const float pHi = (float) slider->valueToProportionOfLength (hi);
        const auto layout = slider->getLookAndFeel().getSliderLayout (*slider);

        if (param.type == ParamInfo::rangeEnd)
        {
            // The layout is relative to the slider, and adding the slider's position moves it into
            // the card's coordinates, in which this method draws. The bar is at least 2 px wide,
            // so an empty range stays visible.
            const auto track = layout.sliderBounds.toFloat() + slider->getPosition().toFloat();
            const float x0 = track.getX() + pLo * track.getWidth();
            const float x1 = track.getX() + pHi * track.getWidth();
            const juce::Rectangle<float> r (x0, track.getCentreY() - 7.0f, juce::jmax (x1 - x0, 2.0f), 14.0f);
            g.setColour (juce::Colour (0x61d970b0));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (juce::Colour (0xe6d970b0));
            g.drawRoundedRectangle (r, 3.0f, 1.2f);
            continue;
        }

        const float f = style == Style::glass ? 6.5f : style == Style::skeuomorphic ? 5.0f : 10.0f;
        const auto area = (layout.sliderBounds.toFloat() + slider->getPosition().toFloat()).reduced (f);
        const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
        if (r <= 0.0f)
            continue;
        const auto centre = area.getCentre();
        const auto params = slider->getRotaryParameters();
        // Proportions become angles between the slider's own end points. From 1.2 pi to 2.8 pi, a
        // proportion of 0.5 gives 2 pi, straight up. The end is kept at least 0.02 radians past
        // the start, so the ring does not vanish.
        const float a0 = params.startAngleRadians + pLo * (params.endAngleRadians - params.startAngleRadians);
        const float a1 = juce::jmax (a0 + 0.02f, params.startAngleRadians
                                                     + pHi * (params.endAngleRadians - params.startAngleRadians));
        const float R = r + (style == Style::plain ? 5.5f : 4.0f);
        juce::Path ring;
        // The last argument is the hole's size as a share of the outer radius. Dividing by R keeps
        // the hole at 0.55 * r whatever the style adds outside: with r = 20 in the plain style,
        // the ring runs from 11 to 25.5.
        ring.addPieSegment (centre.x - R, centre.y - R, R * 2.0f, R * 2.0f, a0, a1, (0.55f * r) / R);
        g.setColour (juce::Colour (0x61d970b0));
        g.fillPath (ring);
        g.setColour (juce::Colour (0xe6d970b0));
        g.strokePath (ring, juce::PathStrokeType (1.2f));
    }
}
