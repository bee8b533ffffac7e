/*
 * Shows a patch as module cards with cables and parameter links drawn over them, under one pan and
 * zoom. Cards keep their bounds in patch coordinates and share a single view transform, so cable
 * ends, hit tests and outlines are all worked out in patch units. Cable shapes are derived from
 * the current card and socket positions, and painting and hit testing build them with the same
 * function. Rebuilding destroys every card, so work that leads to it can be posted and run later
 * from the message loop.
 */
#include "canvas/PatchCanvas.h"
#include "engine/Theme.h"

#include <algorithm>
#include <cmath>

namespace
{
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven (double v) { return (int) std::nearbyint (v); }

// How far the control points hang below the ends: ends 200 units apart give 200 * 0.15 + 30 = 60.
// The drawn curve and the visibility test share this value, so a change here keeps them in step.
float cableSag (juce::Point<float> from, juce::Point<float> to)
{
    return std::hypot (to.x - from.x, to.y - from.y) * 0.15f + 30.0f;
}

juce::Colour withAlpha (juce::Colour c, juce::uint8 alpha)
{
    return juce::Colour (c.getRed(), c.getGreen(), c.getBlue(), alpha);
}

void glowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour c)
{
    const juce::PathStrokeType wide (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType narrow (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (withAlpha (c, 0x59));
    g.strokePath (path, wide);
    g.setColour (c);
    g.strokePath (path, narrow);
}

void outlineCard (juce::Graphics& g, juce::Rectangle<int> b, juce::Colour c, juce::uint8 outerAlpha,
                  juce::uint8 innerAlpha)
{
    const auto r = b.toFloat();
    g.setColour (withAlpha (c, outerAlpha));
    // The line is centred 7 units outside the card and 6 wide, so it covers 4 to 10 units beyond
    // the edge. The inner line covers 2.5 to 5.5, leaving the card's own face uncovered.
    g.drawRoundedRectangle (r.getX() - 7, r.getY() - 7, r.getWidth() + 14, r.getHeight() + 14, 10.0f, 6.0f);
    g.setColour (withAlpha (c, innerAlpha));
    g.drawRoundedRectangle (r.getX() - 4, r.getY() - 4, r.getWidth() + 8, r.getHeight() + 8, 8.0f, 3.0f);
}

bool pathHasSegments (const juce::Path& path)
{
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}
} // namespace

//==============================================================================
PatchCanvas::PatchCanvas (BrimvaleZuzaderAudioProcessor& p)
    : selectedCable (p.cables), selectedParamCable (p.paramCables), processor (p)
{
    setWantsKeyboardFocus (true);
    // An opaque component must fill its whole area when it paints, since JUCE draws nothing behind
    // it.
    setOpaque (true);
}

PatchCanvas::~PatchCanvas()
{
    // Stops a queued update first, so no posted step can run during teardown. The cards go next,
    // while the canvas members they refer to still exist.
    cancelPendingUpdate();
    postedSteps.clear();
    cards.clear();
    moveShield.reset();
    leaves.reset();
    onKey = nullptr;
    onOpenFullView = nullptr;
}

//==============================================================================
juce::AffineTransform PatchCanvas::getViewTransform() const noexcept
{
    // view = patch * zoom + pan, with pan in whole view pixels. viewToPatch and patchToView repeat
    // this formula and must change along with it.
    return juce::AffineTransform (zoom, 0.0f, (float) panX, 0.0f, zoom, (float) panY);
}

juce::Point<float> PatchCanvas::viewToPatch (juce::Point<float> p) const noexcept
{
    // Divides by the zoom, which must therefore never be zero; setZoom keeps it at 0.1 or more.
    return { (p.x - (float) panX) / zoom, (p.y - (float) panY) / zoom };
}

juce::Point<float> PatchCanvas::patchToView (juce::Point<float> p) const noexcept
{
    return { p.x * zoom + (float) panX, p.y * zoom + (float) panY };
}

void PatchCanvas::applyViewTransform()
{
    const auto t = getViewTransform();
    for (auto& card : cards)
    {
        // A card whose module has gone keeps its last bounds and transform until the cards are
        // rebuilt.
        if (auto* instance = processor.findModule (card->moduleId))
        {
            // The bounds stay unscaled and the transform does the scaling, which is why getBounds
            // and getPosition of a card can be used as patch coordinates elsewhere.
            card->setBounds (instance->x, instance->y, card->getWidth(), card->getHeight());
            card->setTransform (t);
        }
    }
    // Keeps the shield above the cards; false means it does not take the keyboard focus.
    if (moveShield != nullptr)
        moveShield->toFront (false);
}

void PatchCanvas::zoomChanged()
{
    applyViewTransform();
    rebuildGridCache();
    repaint();
    if (auto* parent = getParentComponent())
        parent->resized();
}

void PatchCanvas::setZoom (float newZoom, juce::Point<float> anchor)
{
    // A NaN would pass through the limit and the comparison below and end up in every card's
    // transform.
    if (! std::isfinite (newZoom))
        return;
    const float z = juce::jlimit (0.1f, 2.0f, newZoom);
    // Changes too small to see, or requests beyond a limit already reached, skip the grid and
    // layout work.
    if (std::abs (z - zoom) < 1.0e-4f)
        return;
    // Keeps the patch point under the anchor in place. With pan 0, zoom 1 and anchor 100, going to
    // zoom 2 gives pan 100 - 100 * 2 = -100, and patch point 100 still lands at 200 - 100 = 100.
    // Both lines need the old zoom, so it is replaced only afterwards.
    panY = roundHalfEven (anchor.y - (anchor.y - (float) panY) / zoom * z);
    panX = roundHalfEven (anchor.x - (anchor.x - (float) panX) / zoom * z);
    zoom = z;
    zoomChanged();
}

void PatchCanvas::zoomBy (float factor)
{
    // Anchors on the middle of the canvas, so the centre of the view stays put.
    setZoom (zoom * factor, { (float) (getWidth() / 2), (float) (getHeight() / 2) });
}

void PatchCanvas::resetView()
{
    zoom = 1.0f;
    setPan ({});
    panning = false;
    zoomChanged();
}

void PatchCanvas::zoomToFit()
{
    juce::Rectangle<int> u;
    for (auto& card : cards)
    {
        const auto b = card->getBounds();
        // Starts from the first card with an area; cards without one are left out, so they cannot
        // stretch the union towards their position.
        if (u.getWidth() <= 0 || u.getHeight() <= 0)
            u = b;
        else if (b.getWidth() > 0 && b.getHeight() > 0)
            u = u.getUnion (b);
    }
    if (cards.empty() || u.getWidth() <= 0 || u.getHeight() <= 0 || getWidth() <= 0 || getHeight() <= 0)
    {
        resetView();
        return;
    }

    // Leaves 16 pixels at each side, 46 above and 16 below. The minimum of 100 keeps the computed
    // zoom positive in a very small window.
    const int availW = juce::jmax (getWidth() - 32, 100);
    const int availH = juce::jmax (getHeight() - 62, 100);
    // The tighter direction decides: cards spanning 1600 x 400 in an 832 x 662 view give min (600
    // / 400, 800 / 1600) = 0.5. Small patches are not enlarged beyond 1, and very large ones stop
    // at 0.2 and may run past the edges.
    const float z = juce::jlimit (
        0.2f, 1.0f, juce::jmin ((float) availH / (float) u.getHeight(), (float) availW / (float) u.getWidth()));
    panning = false;
    zoom = z;
    // Puts the top of the union at view y 46, while the next line centres it across the available
    // width. In the example above with the union at x 100, panX is 0 + 16 - 50 = -34, so its left
    // edge shows at 50 - 34 = 16.
    panY = roundHalfEven (46.0f - (float) u.getY() * z);
    panX = roundHalfEven (((float) availW - (float) u.getWidth() * z) * 0.5f + 16.0f - (float) u.getX() * z);
    zoomChanged();
}

//==============================================================================
void PatchCanvas::rebuildCards()
{
    // Every card pointer held elsewhere dangles from here on. A card's own callback must use
    // rebuildCardsLater instead, or it would return into a destroyed object.
    cards.clear();
    // New cards start with nothing selected: no module, region, cable or
    // link, so Delete Selected after an undo or a load acts on nothing.
    selectedModule = -1;
    regionSelection.clear();
    selectedCable = -1;
    selectedParamCable = -1;

    const auto ids = processor.getModuleIds();
    for (const int id : ids)
    {
        auto card = std::make_unique<ModuleComponent> (processor, *this, id);
        addAndMakeVisible (*card);
        // Later ids end up on top where cards overlap.
        card->toFront (false);
        cards.push_back (std::move (card));
    }

    applyViewTransform();
    repaint();
}

void PatchCanvas::refreshAllCards()
{
    for (auto& card : cards)
        card->refreshControlsFromModule();
    repaint();
}

// The result is owned by the canvas and lasts only until the next rebuild; null means no card has
// this id.
ModuleComponent* PatchCanvas::findCard (int moduleId) const
{
    for (auto& card : cards)
        if (card->moduleId == moduleId)
            return card.get();
    return nullptr;
}

juce::Colour PatchCanvas::cardColour (const ModuleInstance& instance)
{
    // Zero alpha means the module has no colour of its own, so even a stored colour with red,
    // green and blue set is ignored then.
    if ((instance.colour >> 24) != 0)
        return juce::Colour (instance.colour);
    if (instance.info == nullptr)
        return juce::Colour (ModuleComponent::fallbackColour);
    return instance.info->getEffectiveColour();
}

//==============================================================================
juce::Path PatchCanvas::makeCablePath (juce::Point<float> from, juce::Point<float> to)
{
    juce::Path path;
    path.startNewSubPath (from);
    // The wires setting of the theme replaces the hanging curve with a straight line, for hit
    // testing as well as drawing.
    if (Theme::get().wires)
    {
        path.lineTo (to);
        return path;
    }
    const float sag = cableSag (from, to);
    // Both control points hang by the same sag, so a level cable dips by three quarters of it: 200
    // units long, sag 60, lowest point 45 below the ends.
    path.cubicTo (from.x, from.y + sag, to.x, to.y + sag, to.x, to.y);
    return path;
}

bool PatchCanvas::isCableOnScreen (juce::Rectangle<float> visible, juce::Point<float> from, juce::Point<float> to) const
{
    const juce::Rectangle<float> b1 (juce::jmin (from.x, to.x), juce::jmin (from.y, to.y), std::abs (to.x - from.x),
                                     std::abs (to.y - from.y));
    // A cubic curve stays within the hull of its end and control points. The box of the ends
    // joined with the same box moved down by the sag holds all four, and so also holds a straight
    // wire. The margin of 4 makes room for the stroke and gives level or vertical wires an area.
    const auto b2 = b1.translated (0.0f, cableSag (from, to));
    auto b = b1.getUnion (b2).expanded (4.0f);
    b.setSize (juce::jmax (0.0f, b.getWidth()), juce::jmax (0.0f, b.getHeight()));
    return b.intersects (visible) && b.getWidth() > 0 && b.getHeight() > 0 && visible.getWidth() > 0
           && visible.getHeight() > 0;
}

// Dashing is costly, so each index keeps its last outline and reuses it until an end moves. Only
// the ends are compared, so one cache must always be used with one dash and gap. The returned
// reference is valid until the cache next grows.
const juce::Path& PatchCanvas::dashedCablePath (std::vector<DashCacheEntry>& cache, int index, juce::Point<float> from,
                                                juce::Point<float> to, float dash, float gap) const
{
    // The cache grows but does not shrink. When a cable is removed and later ones move down an
    // index, the comparison of the ends makes their entries rebuild.
    if ((int) cache.size() < index + 1)
        cache.resize ((size_t) index + 1);
    auto& entry = cache[(size_t) index];
    if (! entry.path.isEmpty() && entry.from == from && entry.to == to)
        return entry.path;

    entry.from = from;
    entry.to = to;
    entry.path.clear();
    const float pattern[] = { dash, gap };
    // The result is the outline of the dashes, to be filled rather than stroked. Lengths are in
    // patch units, so dashes scale with the zoom.
    juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (entry.path, makeCablePath (from, to), pattern, 2, {}, 1.0f);
    return entry.path;
}

// Gives both ends in patch coordinates, output first. On false neither point has been set, so
// callers must not use them.
bool PatchCanvas::cableEndpoints (const Cable& cable, juce::Point<float>& from, juce::Point<float>& to) const
{
    auto* source = findCard (cable.fromModule);
    auto* target = findCard (cable.toModule);
    if (source == nullptr || target == nullptr)
        return false;
    from = source->getSocketPosition (cable.fromSocket, false).toFloat();
    to = target->getSocketPosition (cable.toSocket, true).toFloat();
    return true;
}

bool PatchCanvas::linkEndpoints (const ParamCable& link, juce::Point<float>& from, juce::Point<float>& to) const
{
    auto* source = findCard (link.fromModule);
    auto* target = findCard (link.toModule);
    if (source == nullptr || target == nullptr)
        return false;
    // A link starts at a socket but ends at a parameter's anchor; if the socket is not on the
    // card, the card's centre stands in for it.
    if (auto* socket = source->findSocket (link.fromSocket, false))
        from = (source->getPosition() + socket->centre).toFloat();
    else
        from = source->getBounds().getCentre().toFloat();
    to = target->getParamAnchor (link.param).toFloat();
    return true;
}

namespace
{
// Whether the cable drawn from `from` to `to` passes within `distance` of p.
bool cablePassesNear (juce::Point<float> from, juce::Point<float> to, juce::Point<float> p, float distance)
{
    juce::Point<float> nearest;
    PatchCanvas::makeCablePath (from, to).getNearestPoint (p, nearest, {}, 0.6f);
    return nearest.getDistanceFrom (p) <= distance;
}
} // namespace

int PatchCanvas::cableAt (juce::Point<float> p, float tolerance) const
{
    // The point is in patch units but the tolerance is in view pixels: 8 pixels at zoom 0.5 become
    // 16 units, so cables are equally easy to hit at each zoom.
    const float t = tolerance / juce::jmax (zoom, 0.01f);
    for (int i = 0; i < (int) processor.cables.size(); ++i)
    {
        juce::Point<float> from, to;
        // Where cables cross, the lowest index wins, although later ones are painted on top.
        if (cableEndpoints (processor.cables[(size_t) i], from, to) && cablePassesNear (from, to, p, t))
            return i;
    }
    return -1;
}

int PatchCanvas::linkAt (juce::Point<float> p, float tolerance) const
{
    const float t = tolerance / juce::jmax (zoom, 0.01f);
    for (int i = 0; i < (int) processor.paramCables.size(); ++i)
    {
        auto& link = processor.paramCables[(size_t) i];
        auto* target = findCard (link.toModule);
        juce::Point<float> from, to;
        // A link to a parameter the card does not show is not painted, so it must not be hit
        // either.
        if (target != nullptr && target->isParamShown (link.param) && linkEndpoints (link, from, to)
            && cablePassesNear (from, to, p, t))
            return i;
    }
    return -1;
}

//==============================================================================
void PatchCanvas::paintOverChildren (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (getViewTransform());
    // Read after the transform is added, so the clip is in patch units like the cable ends it is
    // tested against.
    const auto visible = g.getClipBounds().toFloat().expanded (6.0f);

    // Later calls paint over earlier ones: cables cover links, and the drag feedback lies above
    // both.
    paintLinks (g, visible);
    paintCables (g, visible);
    paintDropPreview (g);
    paintRubberBand (g);
    paintMarquee (g);
}

void PatchCanvas::paintLinks (juce::Graphics& g, juce::Rectangle<float> visible)
{
    const int selected = getSelectedLink();
    for (int i = 0; i < (int) processor.paramCables.size(); ++i)
    {
        auto& link = processor.paramCables[(size_t) i];
        auto* target = findCard (link.toModule);
        juce::Point<float> from, to;
        if (target == nullptr || ! target->isParamShown (link.param) || ! linkEndpoints (link, from, to))
            continue;
        if (! isCableOnScreen (visible, from, to))
            continue;
        g.setColour (i == selected ? juce::Colours::white : juce::Colour (0xccd970b0));
        g.fillPath (dashedCablePath (linkDashCache, i, from, to, 5.0f, 4.0f));
        g.fillEllipse (to.x - 3.0f, to.y - 3.0f, 6.0f, 6.0f);
    }
}

void PatchCanvas::paintCables (juce::Graphics& g, juce::Rectangle<float> visible)
{
    const int selected = getSelectedCable();
    for (int i = 0; i < (int) processor.cables.size(); ++i)
    {
        auto& cable = processor.cables[(size_t) i];
        juce::Point<float> from, to;
        if (! cableEndpoints (cable, from, to) || ! isCableOnScreen (visible, from, to))
            continue;
        auto* source = processor.findModule (cable.fromModule);
        if (source == nullptr || processor.findModule (cable.toModule) == nullptr)
            continue;

        const auto base = i == selected ? juce::Colours::white : cardColour (*source);
        g.setColour (withAlpha (base, 0xeb));

        // Only cables from a known audio output are solid. Other kinds are dashed, and so is a
        // cable whose module type or port cannot be found.
        const PortInfo* port = source->info != nullptr ? source->info->findOutput (cable.fromSocket) : nullptr;
        if (port != nullptr && port->kind == PortInfo::audio)
            g.strokePath (makeCablePath (from, to),
                          juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        else
            g.fillPath (dashedCablePath (cableDashCache, i, from, to, 6.0f, 5.0f));
    }
}

void PatchCanvas::paintDropPreview (juce::Graphics& g)
{
    if (! dropPlan.hasWork())
        return;

    auto& plan = dropPlan;
    auto colourOfModule = [this] (int id) -> std::optional<juce::Colour> {
        if (auto* m = processor.findModule (id))
            return cardColour (*m);
        return std::nullopt;
    };

    std::optional<juce::Colour> c;
    // The highlight takes the colour of the module feeding the cable or link about to be used,
    // otherwise that of the target module, and light blue if that module is gone. The ranges are
    // checked because the plan stores plain indexes into lists that can change.
    if (plan.highlightCable >= 0 && plan.highlightCable < (int) processor.cables.size())
        c = colourOfModule (processor.cables[(size_t) plan.highlightCable].fromModule);
    else if (plan.highlightLink >= 0 && plan.highlightLink < (int) processor.paramCables.size())
        c = colourOfModule (processor.paramCables[(size_t) plan.highlightLink].fromModule);
    else
        c = colourOfModule (plan.targetModule);
    const auto highlight = c.value_or (juce::Colour (0xff4fc3f7));

    if (plan.highlightCable >= 0 && plan.highlightCable < (int) processor.cables.size())
    {
        juce::Point<float> from, to;
        if (cableEndpoints (processor.cables[(size_t) plan.highlightCable], from, to))
            glowStroke (g, makeCablePath (from, to), highlight);
    }
    if (plan.highlightLink >= 0 && plan.highlightLink < (int) processor.paramCables.size())
    {
        juce::Point<float> from, to;
        if (linkEndpoints (processor.paramCables[(size_t) plan.highlightLink], from, to))
            glowStroke (g, makeCablePath (from, to), highlight);
    }

    // The modules in the plan get a strong outline and the dragged card a fainter one, so the two
    // can be told apart.
    for (const int id : plan.highlightModules)
        if (auto* card = findCard (id))
            outlineCard (g, card->getBounds(), highlight, 76, 255);
    if (auto* dragged = findCard (plan.draggedModule))
        outlineCard (g, dragged->getBounds(), highlight, 46, 153);

    if (plan.targetParam.isNotEmpty())
    {
        if (auto* target = findCard (plan.targetModule))
        {
            const auto a = target->getParamAnchor (plan.targetParam).toFloat();
            g.setColour (withAlpha (highlight, 0x59));
            g.drawEllipse (a.x - 17.0f, a.y - 17.0f, 34.0f, 34.0f, 6.0f);
            // Moves a channel two sevenths of the way to white: 0 becomes 72 and 255 stays 255.
            // The thin inner ring thus stands out from the glow around it.
            auto lighten = [] (juce::uint8 ch) { return (juce::uint8) (int) (255.0f - (255.0f - ch) * 0.71428573f); };
            g.setColour (juce::Colour (lighten (highlight.getRed()), lighten (highlight.getGreen()),
                                       lighten (highlight.getBlue()), highlight.getAlpha()));
            g.drawEllipse (a.x - 14.0f, a.y - 14.0f, 28.0f, 28.0f, 2.5f);
        }
    }
}

void PatchCanvas::paintRubberBand (juce::Graphics& g)
{
    if (! cableDrag.active)
        return;
    auto* card = findCard (cableDrag.fromModule);
    if (card == nullptr)
        return;
    juce::Point<float> socket;
    if (auto* s = card->findSocket (cableDrag.fromSocket, cableDrag.fromIsInput))
        socket = (card->getPosition() + s->centre).toFloat();
    else
        socket = card->getBounds().getCentre().toFloat();
    const auto end = cableDrag.end.toFloat();
    // The path runs from output to input whichever end the drag began at, in the same direction as
    // a finished cable.
    const auto path = cableDrag.fromIsInput ? makeCablePath (end, socket) : makeCablePath (socket, end);
    if (! pathHasSegments (path))
        return;
    // The cast selects the overload that takes alpha from 0 to 255 rather than the one that takes
    // a fraction.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void PatchCanvas::paintMarquee (juce::Graphics& g)
{
    if (! marqueeActive)
        return;
    // The corners are held in view coordinates and converted at each paint, because the graphics
    // context is already in patch units.
    const auto a = viewToPatch (marqueeStart), b = viewToPatch (marqueeEnd);
    // Sorting the corners lets the marquee be dragged in any direction.
    const juce::Rectangle<float> r (juce::jmin (a.x, b.x), juce::jmin (a.y, b.y), std::abs (b.x - a.x),
                                    std::abs (b.y - a.y));
    g.setColour (juce::Colour (0x1f4fc3f7));
    g.fillRect (r);

    const float z = juce::jmax (zoom, 0.05f);
    juce::Path outline, dashed;
    outline.addRectangle (r);
    // Dividing by the zoom keeps dashes and line width constant on screen: at zoom 0.5 the dash is
    // 12 units, which shows as 6 pixels.
    const float pattern[] = { 6.0f / z, 4.0f / z };
    juce::PathStrokeType (1.5f / z, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, pattern, 2);
    g.setColour (juce::Colour (0xe64fc3f7));
    g.fillPath (dashed);
}

//==============================================================================
void PatchCanvas::resized()
{
    rebuildGridCache();
    if (moveShield != nullptr)
        moveShield->setBounds (getLocalBounds());
}

//==============================================================================
void PatchCanvas::post (std::function<void()> step)
{
    // Steps run in the order they were posted. Several posts before the message loop gets round to
    // them share one update.
    postedSteps.push_back (std::move (step));
    triggerAsyncUpdate();
}

// Runs the waiting steps at once instead of waiting for the message loop; with no update pending
// it does nothing.
void PatchCanvas::runPostedSteps() { handleUpdateNowIfNeeded(); }

void PatchCanvas::handleAsyncUpdate()
{
    // A step may post again or destroy cards; take the list first.
    auto steps = std::move (postedSteps);
    postedSteps.clear();
    // A step may delete the canvas itself. The list being walked is a local, so it survives that,
    // and the check before each step ends the loop.
    juce::Component::SafePointer<PatchCanvas> self (this);
    for (auto& step : steps)
    {
        if (self == nullptr)
            return;
        step();
    }
}

void PatchCanvas::rebuildCardsLater()
{
    // The step may run after the canvas has gone, so it holds a pointer that turns null then, not
    // a plain this.
    juce::Component::SafePointer<PatchCanvas> self (this);
    post ([self] {
        if (self != nullptr)
            self->rebuildCards();
    });
}

void PatchCanvas::explodeToPatchLater (int moduleId)
{
    juce::Component::SafePointer<PatchCanvas> self (this);
    // Carries the module id rather than a card pointer, since a step run earlier may have rebuilt
    // the cards.
    post ([self, moduleId] {
        if (self != nullptr)
            self->explodeToPatchNow (moduleId);
    });
}

void PatchCanvas::replaceWithPluginCardLater (int moduleId)
{
    juce::Component::SafePointer<PatchCanvas> self (this);
    post ([self, moduleId] {
        if (self != nullptr)
            self->replaceWithPluginCardNow (moduleId);
    });
}

void PatchCanvas::explodeToPatchNow (int moduleId)
{
    // The processor builds the stage modules first and removes the card only
    // once they exist; a failed conversion leaves the patch as it was.
    const auto name = processor.explodeToPatch (moduleId);
    // An empty name leaves the patch name alone. The cards are rebuilt in either case, which also
    // clears the selection.
    if (name.isNotEmpty())
        processor.patchName = name;
    rebuildCards();
}

void PatchCanvas::replaceWithPluginCardNow (int moduleId)
{
    // The new card is added and given its state before the random-preset
    // module goes, so a refused card keeps the module and its cables.
    processor.replaceWithPluginCard (moduleId);
    // Runs whether or not the replacement worked, so the cards match the patch in both cases.
    rebuildCards();
}
