/*
 * Draws the module browser in the sidebar and turns clicks and hovers into choices. rebuildList
 * has buildBrowserList lay out the sections, items and footer into rows, and painting, clicks and
 * hovers all read that one list. A click on a section title opens or closes it and lays the list
 * out again; an item has to be clicked twice within a short window before onItemChosen hears of
 * it, while the mutation switch reacts at once. A timer compares the clock with the last hover and
 * puts a tooltip on the top-level component once the pointer has rested long enough. Change the
 * open sections, search text, sources or footer first and call rebuildList afterwards, since rows
 * are not updated on their own.
 */
#include "canvas/SidebarComponent.h"

#include "canvas/ColourContrast.h"
#include "engine/Theme.h"

#include <cmath>

namespace
{
juce::Colour sidebarColour() { return Theme::get().activeColour (ThemeColour::sidebar); }

juce::Colour textColour() { return Theme::get().textColourOn (sidebarColour(), 0.6f); }

// Decorated themes get the extra panel pass in paint and different inks in the row painters; only
// the glass one also leaves the background unfilled.
bool isDecorated() { return Theme::get().skeuomorphic || Theme::get().glass; }

constexpr const char* mutationTitle = "With Mutation";
constexpr const char* mutationText =
    "When on, every patch Random Preset builds is then run through the Mutator: three mutations in a row at 50 %, "
    "so the sound wanders further from the engine's own. The Mutator's Undo brings back the patch as it was built.";

// Returns the first generator with this id, or null. The pointer leads into the list of the
// sources passed in, so it must not be used after that list is gone.
const brimvale::presets::PatchGenerator* findGenerator (const BrowserSources& src, const juce::String& id)
{
    for (auto& g : src.generators)
        if (g.id == id)
            return &g;
    return nullptr;
}

const brimvale::presets::PatchTool* findPatchTool (const BrowserSources& src, const juce::String& id)
{
    for (auto& t : src.tools)
        if (t.id == id)
            return &t;
    return nullptr;
}

void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}

// Draws one pill-shaped zone of a plugin row. A disabled zone is still drawn, just fainter, so the
// columns line up from row to row.
void drawZoneButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool enabled,
                     juce::Colour rowColour, juce::Colour T)
{
    // Half a pixel in on each side keeps the 1 px outline inside r. The corner is half the reduced
    // height, which makes the ends fully round: a 20 px high r gives a 19 px pill with a corner of
    // 9.5.
    const auto pill = r.reduced (0.5f);
    const float corner = (r.getHeight() - 1.0f) * 0.5f;
    g.setColour (rowColour.withAlpha (enabled ? 0.25f : 0.08f));
    g.fillRoundedRectangle (pill, corner);
    g.setColour (rowColour.withAlpha (enabled ? 0.9f : 0.3f));
    g.drawRoundedRectangle (pill, corner, 1.0f);
    g.setColour (T.withAlpha (enabled ? 0.95f : 0.35f));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (text, r, juce::Justification::centred, false);
}
} // namespace

//==============================================================================
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint, float corner, float s)
{
    // The layers go from back to front: a shadow 1.5 px lower, the tinted body, a glow, a sheen,
    // then two outlines. Each is translucent and shows what lies beneath, so changing the order
    // changes the look.
    g.setColour (juce::Colours::black.withAlpha (0.22f * s));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), corner);

    g.setGradientFill (juce::ColourGradient (tint.withAlpha (0.34f * s), 0.0f, r.getY(), tint.withAlpha (0.14f * s),
                                             0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    const auto glow = r.reduced (1.0f);
    // The glow starts fully transparent at the middle and grows towards the bottom. Above the
    // middle the gradient holds its first colour, so the upper half is left as it was.
    g.setGradientFill (juce::ColourGradient (tint.withAlpha (0.0f), 0.0f, glow.getCentreY(),
                                             brimvale::lightenedToward (tint, 1.4f).withAlpha (0.32f * s), 0.0f,
                                             glow.getBottom(), false));
    g.fillRoundedRectangle (glow, corner - 1.0f);

    const juce::Rectangle<float> sheen (r.getX() + 2.0f, r.getY() + 1.0f, r.getWidth() - 4.0f, r.getHeight() * 0.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.42f * s), 0.0f, sheen.getY(),
                                             juce::Colours::white.withAlpha (0.05f * s), 0.0f, sheen.getBottom(),
                                             false));
    g.fillRoundedRectangle (sheen, juce::jmax (corner - 1.5f, 1.0f));

    // The outline fades less than the other layers when s drops: its alpha is 0.7 at s = 1 and
    // still 0.49 at s = 0.5, so a weak panel keeps a visible edge.
    g.setColour (tint.withAlpha ((0.6f * s + 0.4f) * 0.7f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.28f * s));
    g.drawRoundedRectangle (r.reduced (1.5f), juce::jmax (corner - 1.0f, 1.0f), 0.6f);
}

//==============================================================================
SidebarTooltip::SidebarTooltip() { setInterceptsMouseClicks (false, false); }

// Lays out the text first and takes the height from the result, so the component has its final
// size when this returns; updateTooltip relies on that to place it. The 20 px taken from the width
// are 10 px margins left and right: a width of 340 leaves 320 for the text.
void SidebarTooltip::setContent (const juce::String& title, const juce::String& text, int width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (1.5f);
    s.append (title + "\n", juce::Font (15.5f, juce::Font::bold), juce::Colours::white);
    s.append (text, juce::Font (14.0f), juce::Colours::white.withAlpha ((juce::uint8) 209));
    layout.createLayout (s, (float) juce::jmax (1, width - 20));
    setSize (width, (int) std::ceil (layout.getHeight()) + 20);
}

void SidebarTooltip::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xf01a1a1a));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
    // The width has to stay the one setContent laid the text out for, the component's width less
    // 20, or the lines would no longer fit the box.
    layout.draw (g, { 10.0f, 11.0f, r.getWidth() - 20.0f, r.getHeight() - 20.0f });
}

//==============================================================================
SidebarComponent::SidebarComponent (ItemCallback chosen)
    : onItemChosen (std::move (chosen)), clock ([] { return juce::Time::getMillisecondCounter(); }),
      pointerIsOver ([this] { return isMouseOver (true); })
{
    // No parent exists yet, so this first list gets the fallback width of 208. It takes a later
    // rebuildList, once the sidebar sits in a viewport, to pick up the real width.
    rebuildList();
    // The tooltip delay is polled, so a tooltip can appear up to about one 100 ms tick after its
    // delay has passed.
    startTimer (100);
}

SidebarComponent::~SidebarComponent()
{
    // The tooltip is a child of the top-level component, not of the sidebar, so it is taken down
    // here explicitly. The footer is not owned: it is detached and left alive for whoever holds
    // it.
    stopTimer();
    tooltip.reset();
    if (footer != nullptr)
        removeChildComponent (footer.getComponent());
}

// Stores the sources without touching the rows; the list shows them after the next rebuildList.
void SidebarComponent::useSources (const BrowserSources& custom) { customSources.emplace (custom); }

BrowserSources SidebarComponent::sources() const
{
    return customSources.has_value() ? *customSources : BrowserSources::global();
}

// Swaps the footer without taking ownership; null removes it. The new one is added without being
// made visible, and rebuildList then gives it its bounds and shows or hides it, so that call has
// to follow.
void SidebarComponent::setFooter (juce::Component* newFooter)
{
    if (footer.getComponent() == newFooter)
        return;
    if (footer != nullptr)
        removeChildComponent (footer.getComponent());
    footer = newFooter;
    if (footer != nullptr)
        addChildComponent (newFooter);
}

// Finds the nearest enclosing viewport and leaves room for its scroll bar, at least 12 px, whether
// or not the bar is showing. A 240 px viewport with an 8 px bar gives 228; one of 150 px gives the
// minimum of 160. Without a viewport, or before it has a width, the result is 208.
int SidebarComponent::availableListWidth() const
{
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (p))
        {
            if (viewport->getWidth() <= 0)
                return 208;
            return juce::jmax (160, viewport->getWidth() - juce::jmax (12, viewport->getScrollBarThickness()));
        }
    return 208;
}

// Replaces rows, so pointers and references into the old list are invalid afterwards; callers that
// still need a row must copy it first.
void SidebarComponent::rebuildList()
{
    BrowserListState state;
    state.openSections = openSections;
    state.searchText = searchText;
    state.width = availableListWidth();
    // The footer's current height goes into the layout, so it must be sized before this call; -1
    // stands for no footer.
    state.footerHeight = footer != nullptr ? footer->getHeight() : -1;
    // Measured in the bold 14 font that paintPlainRow uses for rows without an item id; change one
    // and the other has to follow.
    state.randomPresetTitleWidth = juce::Font (14.0f, juce::Font::bold).getStringWidthFloat ("Random Preset");

    auto layout = buildBrowserList (state, sources());
    rows = std::move (layout.rows);
    footerLineY = layout.footerLineY;
    footerLineWidth = layout.footerLineWidth;
    if (footer != nullptr)
    {
        if (layout.footerVisible)
            footer->setBounds (layout.footerBounds);
        footer->setVisible (layout.footerVisible);
    }
    // Keeps the position and takes the new size, which lets an enclosing viewport adjust its
    // scroll range.
    setBounds (getX(), getY(), state.width, layout.height);
}

void SidebarComponent::closeTooltip() { tooltip.reset(); }

// Returns the first row in list order that has an item id and contains the point, so section
// titles without an id are passed over. The pointer is valid until the next rebuildList.
const SidebarRow* SidebarComponent::itemRowAt (juce::Point<int> p) const
{
    for (auto& row : rows)
        if (row.itemId.isNotEmpty() && row.bounds.contains (p))
            return &row;
    return nullptr;
}

//==============================================================================
void SidebarComponent::handleClick (juce::Point<int> p, bool rightButton, bool dragged)
{
    // A press that turned into a drag is not a click and must neither arm nor choose an item.
    if (dragged)
        return;

    for (auto& row : rows)
    {
        if (row.sectionKey.isEmpty() || ! row.bounds.contains (p))
            continue;
        // The mutation switch can lie inside a section title's bounds. A click on it must not fold
        // the section, so the search for sections ends there and the item handling below takes
        // over.
        bool onSwitch = false;
        for (auto& other : rows)
            onSwitch = onSwitch || (other.isToggle && other.bounds.contains (p));
        if (onSwitch)
            break;

        const auto key = row.sectionKey;
        if (openSections.contains (key, false))
            openSections.removeString (key, false);
        else
            openSections.add (key);
        // The tooltip was placed beside a row that is about to move or vanish.
        closeTooltip();
        // This replaces the rows the loop is walking over, so the function has to return without
        // another pass.
        rebuildList();
        // The list may come out at the same size as before, in which case setBounds alone would
        // not redraw it.
        repaint();
        if (onOpenSectionsChanged)
            onOpenSectionsChanged (openSections);
        return;
    }

    auto* hit = itemRowAt (p);
    if (hit == nullptr)
        return;
    const SidebarRow row = *hit; // a callback below may rebuild the list

    const auto now = clock();
    if (! row.isToggle)
    {
        const auto part = rowPartKey (row, p);
        // The first click on a part arms it and ends here. A second click counts if it gives the
        // same key within the window; a different key or a late click arms afresh.
        if (part != armedKey || now - armedTime > secondClickWindowMs)
        {
            armedKey = part;
            armedTime = now;
            repaint();
            // Paint leaves out the highlight once the window has passed, but something has to
            // trigger that paint; the extra 20 ms make sure the time is really up. The sidebar may
            // be deleted in the meantime, hence the safe pointer.
            juce::Timer::callAfterDelay ((int) secondClickWindowMs + 20,
                                         [safe = juce::Component::SafePointer<SidebarComponent> (this)] {
                                             if (safe != nullptr)
                                                 safe->repaint();
                                         });
            return;
        }
        // Disarmed before the choice is passed on, so a third quick click starts over instead of
        // choosing the item again.
        armedKey.clear();
        repaint();
    }

    closeTooltip();
    // Restarts the hover delay, or the tooltip just closed could come back on the next timer tick.
    hoverTime = now;

    if (row.isToggle)
    {
        withMutation = ! withMutation;
        repaint();
        if (onWithMutationChanged)
            onWithMutationChanged (withMutation);
        return;
    }

    const auto chosen = chosenItemFor (row, p, rightButton);
    // Called last, because the callback may rebuild the list; from here on nothing in rows is
    // used.
    if (chosen.item.isNotEmpty() && onItemChosen)
        onItemChosen (chosen.item, chosen.menuRequested);
}

void SidebarComponent::handleHover (juce::Point<int> p)
{
    auto* row = itemRowAt (p);
    const auto id = row != nullptr ? row->itemId : juce::String();
    // Movement of less than 4 px within the same item does not restart the delay. The distance is
    // taken from the last accepted point, so small steps add up: two moves of 3 px in one
    // direction are 6 px, and the second one restarts it.
    if (id == hoveredItemId && (int) p.getDistanceFrom (hoverPoint) < 4)
        return;
    // An open tooltip stays while the pointer moves about inside its item and goes when the item
    // changes.
    if (id != hoveredItemId)
        closeTooltip();
    hoveredItemId = id;
    hoverPoint = p;
    hoverTime = clock();
}

void SidebarComponent::handleExit()
{
    hoveredItemId.clear();
    closeTooltip();
}

void SidebarComponent::mouseMove (const juce::MouseEvent& e) { handleHover (e.getPosition()); }

void SidebarComponent::mouseExit (const juce::MouseEvent&) { handleExit(); }

void SidebarComponent::mouseUp (const juce::MouseEvent& e)
{
    handleClick (e.getPosition(), e.mods.isRightButtonDown(), e.mouseWasDraggedSinceMouseDown());
}

//==============================================================================
void SidebarComponent::timerCallback() { updateTooltip(); }

void SidebarComponent::updateTooltip()
{
    if (tooltip != nullptr || hoveredItemId.isEmpty())
        return;
    // If the pointer is gone although the hover was never cleared, the hover is dropped here, so
    // no tooltip appears for a place the pointer has left.
    if (! pointerIsOver())
    {
        hoveredItemId.clear();
        return;
    }
    if (clock() - hoverTime < (juce::uint32) tooltipDelayMs)
        return;

    const SidebarRow* row = nullptr;
    // Both tests are needed: an id can occur in more than one row, and the list may have been
    // rebuilt since the hover, leaving another row or none at that point. Without a match there is
    // no tooltip.
    for (auto& r : rows)
        if (r.itemId == hoveredItemId && r.bounds.contains (hoverPoint))
        {
            row = &r;
            break;
        }
    if (row == nullptr)
        return;

    juce::String title, text;
    // Kept in a local for the whole lookup, since the entries found below are pointers into its
    // lists.
    const auto src = sources();
    const ModuleTypeEntry* type = nullptr;
    // The first match decides: switch, generator, tool, then module type. A module type without a
    // description gets no tooltip, whereas generators and tools get one with their title even if
    // the text is empty.
    if (row->isToggle)
    {
        title = mutationTitle;
        text = mutationText;
    }
    else if (auto* generator = findGenerator (src, row->itemId))
    {
        title = generator->title.isNotEmpty() ? generator->title : generator->name;
        text = generator->description;
    }
    else if (auto* tool = findPatchTool (src, row->itemId))
    {
        title = "Add " + tool->name;
        text = tool->description;
    }
    else if ((type = findModuleType (src.registry, row->itemId)) != nullptr && type->info.description.isNotEmpty())
    {
        title = type->info.name;
        text = type->info.description;
    }
    else
        return;

    auto* top = getTopLevelComponent();
    // The sidebar's scale relative to the top-level component. The tooltip is added there with
    // this scale as its transform, so its text appears as large as the sidebar's. Size and
    // position below are therefore in units before scaling, which is why the top-level size is
    // divided by k.
    const float k = juce::jmax (0.1f, juce::Component::getApproximateScaleFactorForComponent (this)
                                          / juce::Component::getApproximateScaleFactorForComponent (top));
    const int TW = juce::roundToInt ((float) top->getWidth() / k);
    const int TH = juce::roundToInt ((float) top->getHeight() / k);

    tooltip = std::make_unique<SidebarTooltip>();
    // With a top-level width of 1200 and k = 1.5, TW is 800, so tw is capped at 340, x is 226 and
    // the tooltip starts at pixel 339. With TW = 400, tw is raised to 200 and x drops to 194,
    // which keeps 6 px free on the right.
    const int tw = juce::jlimit (200, 340, TW - 244);
    tooltip->setContent (title, text, tw);
    const int th = tooltip->getHeight();

    const int x = juce::jmin (226, TW - tw - 6);
    const float rowTop = (float) top->getLocalPoint (this, row->bounds.getTopLeft()).y / k;
    // Centres the tooltip on its row and keeps it 6 px from the top and bottom. The inner jmax
    // keeps the upper limit from falling below the lower one: with TH = 100 and th = 120 the limit
    // would be -26, so y becomes 6 and the tooltip runs off the bottom.
    const int y = juce::jlimit (6, juce::jmax (6, TH - th - 6),
                                juce::roundToInt (rowTop + row->bounds.getHeight() * 0.5f - th * 0.5f));
    tooltip->setTopLeftPosition (x, y);
    tooltip->setTransform (juce::AffineTransform::scale (k));
    top->addAndMakeVisible (*tooltip);
    tooltip->toFront (false);
}

//==============================================================================
void SidebarComponent::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto T = textColour();
    const bool decorated = isDecorated();

    // In the glass theme the background stays unpainted, so what lies behind the sidebar shows
    // through.
    if (! theme.glass)
        g.fillAll (sidebarColour());

    // A negative footerLineY means that the layout has no line.
    if (footerLineY >= 0)
    {
        g.setColour (T.withAlpha (0.35f));
        g.fillRect (10, footerLineY, footerLineWidth, 1);
    }

    if (armedKey.isNotEmpty() && clock() - armedTime <= secondClickWindowMs - 1)
        for (auto& row : rows)
            if (row.itemId.isNotEmpty() && armedKey.startsWith (row.itemId + "|"))
            {
                g.setColour (T.withAlpha (0.16f));
                g.fillRoundedRectangle (row.bounds.toFloat().expanded (2.0f, 1.0f), 4.0f);
            }

    // The panels reach up to 4 px beyond their rows, so they are all drawn before the first row's
    // text; drawn row by row, a panel could cover part of its neighbour.
    if (decorated)
        for (auto& row : rows)
        {
            const juce::Colour colour (row.colour);
            // Tested before sectionKey because group headers carry a section key too, and would
            // otherwise get the full glass panel instead of this light band.
            if (row.isGroupHeader == 1)
            {
                const auto R = row.bounds.toFloat().expanded (4.0f, 1.0f);
                const float c = R.getHeight() * 0.35f;
                juce::ColourGradient body (colour.withAlpha (0.3f), R.getX(), 0.0f, colour.withAlpha (0.0f),
                                           R.getRight(), 0.0f, false);
                body.addColour (0.55, colour.withAlpha (0.14f));
                g.setGradientFill (body);
                g.fillRoundedRectangle (R, c);
                const juce::Rectangle<float> sheen (R.getX() + 1.5f, R.getY() + 1.0f, R.getWidth() - 3.0f,
                                                    R.getHeight() * 0.42f);
                g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.3f), R.getX(), 0.0f,
                                                         juce::Colours::white.withAlpha (0.0f),
                                                         R.getX() + R.getWidth() * 0.8f, 0.0f, false));
                g.fillRoundedRectangle (sheen, 0.6f * c);
                g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.65f), R.getX(), 0.0f,
                                                         colour.withAlpha (0.0f), R.getRight(), 0.0f, false));
                g.drawRoundedRectangle (R.reduced (0.5f), c, 0.8f);
            }
            else if (row.sectionKey.isNotEmpty())
            {
                // Opaque white marks a row without a colour of its own, which then takes the text
                // colour; paintPlainRow reads it the same way.
                const auto tint = row.colour == 0xffffffff ? T : colour;
                drawGlassPanel (g, row.bounds.toFloat().expanded (3.0f, 1.0f), tint, 7.0f, theme.glass ? 1.0f : 0.5f);
            }
        }

    for (auto& row : rows)
        paintRow (g, row, decorated);
}

// The order of the tests matters for rows with more than one flag: the first that applies decides
// how the row is drawn.
void SidebarComponent::paintRow (juce::Graphics& g, const SidebarRow& row, bool decorated) const
{
    const auto T = textColour();
    const juce::Colour colour (row.colour);

    if (row.isToggle)
    {
        const auto pill = row.bounds.toFloat().reduced (0.5f);
        const float corner = pill.getHeight() * 0.5f;
        if (withMutation)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (pill, corner);
            g.setColour (juce::Colours::black);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 140));
            g.drawRoundedRectangle (pill, corner, 1.0f);
            g.setColour (T.withAlpha ((juce::uint8) 153));
        }
        g.setFont (juce::Font (10.5f, withMutation ? juce::Font::bold : juce::Font::plain));
        g.drawText (row.label, row.bounds, juce::Justification::centred, false);
    }
    else if (row.isAction)
        paintActionRow (g, row, decorated);
    else if (row.isPlugin)
        paintPluginRow (g, row);
    else if (row.isGroupHeader == 1)
        paintGroupHeader (g, row, decorated);
    else
        paintPlainRow (g, row, decorated);
}

void SidebarComponent::paintActionRow (juce::Graphics& g, const SidebarRow& row, bool decorated) const
{
    const auto T = textColour();
    const juce::Colour colour (row.colour);
    const auto r = row.bounds.toFloat();
    const int w = row.bounds.getWidth();

    if (decorated)
        drawGlassPanel (g, r, colour, 6.0f, 1.0f);
    else
    {
        g.setColour (colour.withAlpha ((juce::uint8) 51));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.2f);
    }

    // The label starts 6 px in, and the 30 px on the right belong to the menu arrow. A row without
    // a menu keeps the same box unless wideText is set, so its label is centred like those of its
    // neighbours: 164 px of a 200 px row, or 188 with wideText.
    int textWidth;
    if (row.hasMenu)
    {
        const float x = r.getRight() - 30.0f;
        g.setColour (colour.withAlpha ((juce::uint8) 140));
        g.fillRect (juce::Rectangle<float> (x, r.getY() + 5.0f, 1.0f, juce::jmax (0.0f, r.getHeight() - 10.0f)));
        const float cy = r.getCentreY();
        g.setColour (T.withAlpha ((juce::uint8) 217));
        fillTriangle (g, r.getRight() - 20.0f, cy - 2.5f, r.getRight() - 10.0f, cy - 2.5f, r.getRight() - 15.0f,
                      cy + 3.5f);
        textWidth = w < 7 ? 0 : juce::jmax (0, w - 36);
    }
    else
        textWidth = juce::jmax (0, row.wideText ? w - 12 : w - 36);

    const juce::Rectangle<int> box (row.bounds.getX() + 6, row.bounds.getY(), textWidth, row.bounds.getHeight());
    // Laying out text is costly, so it is skipped when the label is outside the area being
    // redrawn.
    if (! g.clipRegionIntersects (box))
        return;

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::none);
    s.append (row.label, juce::Font (12.5f, juce::Font::bold), T);
    if (auto* generator = findGenerator (sources(), row.itemId); generator != nullptr && generator->statusText)
        s.append ("  " + generator->statusText(), juce::Font (11.0f), T.withAlpha ((juce::uint8) 140));
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (1, textWidth));
    layout.draw (g, box.toFloat().withSizeKeepingCentre ((float) textWidth, layout.getHeight()));
}

void SidebarComponent::paintPluginRow (juce::Graphics& g, const SidebarRow& row) const
{
    const auto T = textColour();
    const juce::Colour colour (row.colour);
    const auto& b = row.bounds;
    const float cy = (float) b.getCentreY();

    g.setColour (colour);
    g.fillEllipse ((float) b.getX() + 1.0f, cy - 2.5f, 5.0f, 5.0f);
    g.setColour (T);
    g.setFont (juce::Font (12.5f));
    // The 99 px are the 11 px before the label plus 88 on the right: 46 for Patch, 34 for GUI and
    // a 4 px gap before each. The zones are only drawn here; handleClick finds the part that was
    // hit through rowPartKey and chosenItemFor, so a change of these widths has to be matched
    // there.
    g.drawText (row.label,
                juce::Rectangle<int> (b.getX() + 11, b.getY(), juce::jmax (0, b.getWidth() - 99), b.getHeight()),
                juce::Justification::centredLeft, true);
    drawZoneButton (g,
                    juce::Rectangle<float> ((float) b.getRight() - 84.0f, (float) b.getY() + 2.0f, 34.0f,
                                            (float) b.getHeight() - 4.0f),
                    "GUI", true, colour, T);
    // Drawn faint when the plugin has no patch version.
    drawZoneButton (g,
                    juce::Rectangle<float> ((float) b.getRight() - 46.0f, (float) b.getY() + 2.0f, 46.0f,
                                            (float) b.getHeight() - 4.0f),
                    "Patch", row.hasPatchVersion, colour, T);
}

void SidebarComponent::paintGroupHeader (juce::Graphics& g, const SidebarRow& row, bool decorated) const
{
    const auto T = textColour();
    const auto S = sidebarColour();
    const juce::Colour colour (row.colour);
    const auto accent = decorated ? colour.interpolatedWith (juce::Colours::white, 0.4f) : colour.withAlpha (0.8f);

    const auto& b = row.bounds;
    float x = decorated ? (float) b.getX() + 2.0f : (float) b.getX();
    float w = decorated ? (float) b.getWidth() - 2.0f : (float) b.getWidth();
    const float cy = (float) b.getCentreY();

    g.setColour (T.withAlpha (0.8f));
    // The triangle points down for an open group and right for a closed one; the text then starts
    // 12 px further in.
    if (openSections.contains (row.sectionKey, false))
        fillTriangle (g, x + 0.5f, cy - 2.0f, x + 7.5f, cy - 2.0f, x + 4.0f, cy + 2.8f);
    else
        fillTriangle (g, x + 2.0f, cy - 3.5f, x + 2.0f, cy + 3.5f, x + 6.8f, cy);
    x += 12.0f;
    w -= 12.0f;

    const juce::Rectangle<float> box (x, (float) b.getY(), juce::jmax (0.0f, w), (float) b.getHeight());
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    const auto text = row.label.toUpperCase();
    // The accent may be translucent, so it is first laid over the sidebar colour and the contrast
    // taken from what would actually be seen. Below 3 the label falls back to the text colour, in
    // decorated themes with a faint copy one pixel lower.
    if (brimvale::contrastRatio (S.overlaidWith (accent), S) >= 3.0f)
    {
        g.setColour (accent);
        g.drawText (text, box, juce::Justification::centredLeft, true);
    }
    else if (decorated)
    {
        g.setColour (juce::Colour (0xff003c78).withAlpha (0.3f));
        g.drawText (text, box.translated (0.0f, 1.0f), juce::Justification::centredLeft, true);
        g.setColour (T);
        g.drawText (text, box, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (T.withAlpha (0.85f));
        g.drawText (text, box, juce::Justification::centredLeft, true);
    }
}

void SidebarComponent::paintPlainRow (juce::Graphics& g, const SidebarRow& row, bool decorated) const
{
    const auto T = textColour();
    const auto S = sidebarColour();
    auto ink = row.colour == 0xffffffff ? T : juce::Colour (row.colour);
    // A row colour too close to the sidebar colour would be unreadable, so the text colour
    // replaces it.
    if (brimvale::contrastRatio (ink, S) < 2.2f)
        ink = T;

    const auto& b = row.bounds;
    int hintWidth = 0;
    if (row.hint.isNotEmpty())
    {
        const juce::Font hintFont (10.0f);
        hintWidth = (int) std::ceil (hintFont.getStringWidthFloat (row.hint));
        g.setFont (hintFont);
        g.setColour (T.withAlpha (0.45f));
        g.drawText (row.hint, b, juce::Justification::centredRight, false);
    }

    const juce::Font font = row.itemId.isNotEmpty() ? juce::Font (12.5f) : juce::Font (14.0f, juce::Font::bold);
    g.setFont (font);

    if (row.sectionKey.isNotEmpty())
    {
        const float x = (float) b.getX(), cy = (float) b.getCentreY();
        const bool open = openSections.contains (row.sectionKey, false);
        const juce::Rectangle<int> titleBox (b.getX() + 16, b.getY(), juce::jmax (0, b.getWidth() - 16), b.getHeight());
        // Draws the triangle and title together, so that the shadow pass can repeat both at a
        // vertical offset.
        auto drawBoth = [&] (juce::Colour c, float dy) {
            g.setColour (c);
            if (open)
                fillTriangle (g, x + 0.5f, cy - 2.5f + dy, x + 9.5f, cy - 2.5f + dy, x + 5.0f, cy + 3.5f + dy);
            else
                fillTriangle (g, x + 2.5f, cy - 4.5f + dy, x + 2.5f, cy + 4.5f + dy, x + 8.5f, cy + dy);
            g.drawText (row.label, titleBox.toFloat().translated (0.0f, dy), juce::Justification::centredLeft, true);
        };
        if (decorated)
        {
            // The shadow is the opposite of the text, black under bright and white under dark, and
            // is drawn first so that the title lies on top. The title uses T rather than ink
            // because paint has already put the row's colour into the panel behind it.
            const auto shadow = brimvale::perceivedBrightness (T) > 0.5f ? juce::Colours::black : juce::Colours::white;
            drawBoth (shadow.withAlpha (0.45f), 1.0f);
            drawBoth (T, 0.0f);
        }
        else
            drawBoth (ink, 0.0f);
        return;
    }

    // The label ends 6 px before the hint: a 200 px row with a 25 px hint leaves it 169 px.
    const int w = row.hint.isNotEmpty() ? b.getWidth() - (hintWidth + 6) : b.getWidth();
    g.setColour (ink);
    // A label that is too long is squeezed to as little as 85 % of its width on its single line
    // before it is cut short.
    g.drawFittedText (row.label, { b.getX(), b.getY(), juce::jmax (0, w), b.getHeight() },
                      juce::Justification::centredLeft, 1, 0.85f);
}
