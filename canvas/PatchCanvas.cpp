#include "canvas/PatchCanvas.h"
#include "editor/LookAndFeels.h"

#include <cmath>

PatchCanvas::PatchCanvas (BrimvaleZuzaderAudioProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
    // The glass backdrop is the editor's; the canvas paints over it.
    setOpaque (false);
}

PatchCanvas::~PatchCanvas() = default;

void PatchCanvas::askParentToLayOut()
{
    if (auto* parent = getParentComponent())
        parent->resized();
}

void PatchCanvas::updateCardTransforms()
{
    const auto t = juce::AffineTransform::scale (zoom).translated ((float) panX, (float) panY);
    for (auto& card : cards)
        card->setTransform (t);
}

juce::Point<float> PatchCanvas::viewToPatch (juce::Point<float> p) const
{
    return { (p.x - (float) panX) / zoom, (p.y - (float) panY) / zoom };
}

juce::Point<float> PatchCanvas::patchToView (juce::Point<float> p) const
{
    return { p.x * zoom + (float) panX, p.y * zoom + (float) panY };
}

void PatchCanvas::setZoom (float newZoom, juce::Point<float> fixedPoint)
{
    if (! std::isfinite (newZoom))
        return;
    const auto anchor = viewToPatch (fixedPoint);
    zoom = juce::jlimit (0.1f, 2.0f, newZoom);
    panX = juce::roundToInt (fixedPoint.x - anchor.x * zoom);
    panY = juce::roundToInt (fixedPoint.y - anchor.y * zoom);
    updateCardTransforms();
    repaint();
    askParentToLayOut();
}

void PatchCanvas::resetView()
{
    zoom = 1.0f;
    panX = panY = 0;
    updateCardTransforms();
    repaint();
    askParentToLayOut();
}

void PatchCanvas::setRegionSelect (bool on)
{
    regionSelectMode = on;
    if (! on)
        regionSelection.clear();
    repaint();
}

void PatchCanvas::setMoveOnly (bool on)
{
    moveOnlyMode = on;
    // Nothing in the patch may be touched: the cards stop taking the mouse.
    for (auto& card : cards)
        card->setInterceptsMouseClicks (! on, ! on);
}

void PatchCanvas::rebuildCards()
{
    movingStart.clear();
    cards.clear();
    for (auto& m : processor.modules)
    {
        if (m == nullptr)
            continue;
        auto card = std::make_unique<ModuleComponent> (processor, *this, m->id);
        card->setTopLeftPosition (m->x, m->y);
        card->setInterceptsMouseClicks (! moveOnlyMode, ! moveOnlyMode);
        addAndMakeVisible (*card);
        cards.push_back (std::move (card));
    }
    updateCardTransforms();
    selectedModule = -1;
    regionSelection.clear();
    selectedCable = -1;
    selectedParamCable = -1;
    repaint();
}

void PatchCanvas::zoomToFit()
{
    if (cards.empty())
    {
        resetView();
        return;
    }

    juce::Rectangle<int> bounds = cards.front()->getBounds();
    for (auto& card : cards)
        bounds = bounds.getUnion (card->getBounds());

    const auto avail = getLocalBounds().withTrimmedTop (topMargin).reduced (20).toFloat();
    float z = 1.0f;
    if (bounds.getWidth() > 0 && bounds.getHeight() > 0 && ! avail.isEmpty())
        z = juce::jmin (avail.getWidth() / (float) bounds.getWidth(), avail.getHeight() / (float) bounds.getHeight());
    zoom = juce::jlimit (0.2f, 1.0f, z);
    const auto centre = bounds.toFloat().getCentre();
    panX = juce::roundToInt (avail.getCentreX() - centre.x * zoom);
    panY = juce::roundToInt (avail.getCentreY() - centre.y * zoom);
    updateCardTransforms();
    repaint();
    askParentToLayOut();
}

void PatchCanvas::selectModule (int moduleId)
{
    selectedModule = moduleId;
    selectedCable = -1;
    regionSelection.clear();
    repaint();
}

ModuleComponent* PatchCanvas::findCard (int moduleId) const
{
    for (auto& card : cards)
        if (card->moduleId == moduleId)
            return card.get();
    return nullptr;
}

std::vector<int> PatchCanvas::modulesTouching (juce::Rectangle<float> viewArea) const
{
    std::vector<int> ids;
    for (auto& card : cards)
        if (card->getBoundsInParent().toFloat().intersects (viewArea))
            ids.push_back (card->moduleId);
    return ids;
}

//==============================================================================
void PatchCanvas::cardPressed (ModuleComponent& card, const juce::MouseEvent&)
{
    grabKeyboardFocus();
    const bool inRegion =
        std::find (regionSelection.begin(), regionSelection.end(), card.moduleId) != regionSelection.end();
    movingStart.clear();
    if (regionSelectMode && inRegion)
    {
        selectedModule = card.moduleId;
        for (int id : regionSelection)
            if (auto* m = processor.findModule (id))
                movingStart.push_back ({ id, { m->x, m->y } });
    }
    else
    {
        selectModule (card.moduleId);
        if (auto* m = processor.findModule (card.moduleId))
            movingStart.push_back ({ card.moduleId, { m->x, m->y } });
    }
    repaint();
}

void PatchCanvas::cardDragged (ModuleComponent&, juce::Point<int> offset)
{
    for (auto& [id, start] : movingStart)
    {
        const auto to = start + offset;
        processor.setModulePosition (id, to.x, to.y);
        if (auto* card = findCard (id))
            card->setTopLeftPosition (to);
    }
    repaint();
}

void PatchCanvas::cardReleased (ModuleComponent&) { movingStart.clear(); }

void PatchCanvas::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    panAtDragStart = { panX, panY };
    const bool panButton = e.mods.isMiddleButtonDown();
    if (regionSelectMode && ! moveOnlyMode && ! panButton && e.mods.isLeftButtonDown())
    {
        drag = Drag::region;
        regionBox = { e.position, e.position };
        regionSelection.clear();
        selectedModule = -1;
    }
    else
    {
        drag = Drag::pan;
        if (! moveOnlyMode && ! panButton)
            selectModule (-1);
    }
    repaint();
}

void PatchCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (drag == Drag::pan)
    {
        const auto offset = e.getOffsetFromDragStart();
        panX = panAtDragStart.x + offset.x;
        panY = panAtDragStart.y + offset.y;
        updateCardTransforms();
        repaint();
    }
    else if (drag == Drag::region)
    {
        regionBox = juce::Rectangle<float> (e.mouseDownPosition, e.position);
        regionSelection = modulesTouching (regionBox);
        repaint();
    }
}

void PatchCanvas::mouseUp (const juce::MouseEvent&)
{
    if (drag == Drag::region)
        selectedModule = regionSelection.empty() ? -1 : regionSelection.front();
    drag = Drag::none;
    repaint();
}

void PatchCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float d = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    if (d != 0.0f)
        setZoom (zoom * std::exp (0.6f * d), e.position);
}

void PatchCanvas::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    setZoom (zoom * scaleFactor, e.position);
}

bool PatchCanvas::keyPressed (const juce::KeyPress& key) { return onKey ? onKey (key) : false; }

void PatchCanvas::resized() {}

//==============================================================================
void PatchCanvas::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto background = theme.activeColour (ThemeColour::background);
    if (! theme.glass)
        g.fillAll (background);

    if (theme.grid)
    {
        const float step = 40.0f * zoom;
        if (step >= 6.0f)
        {
            g.setColour (theme.textColourOn (background, 0.6f).withAlpha (theme.glass ? 0.08f : 0.05f));
            const float w = (float) getWidth(), h = (float) getHeight();
            for (float x = std::fmod ((float) panX, step); x < w; x += step)
                if (x >= 0.0f)
                    g.drawVerticalLine ((int) x, 0.0f, h);
            for (float y = std::fmod ((float) panY, step); y < h; y += step)
                if (y >= 0.0f)
                    g.drawHorizontalLine ((int) y, 0.0f, w);
        }
    }
}

void PatchCanvas::paintOverChildren (juce::Graphics& g)
{
    paintCables (g);

    if (drag == Drag::region)
    {
        g.setColour (juce::Colour (0x334fc3f7));
        g.fillRect (regionBox);
        g.setColour (juce::Colour (0xcc4fc3f7));
        g.drawRect (regionBox, 1.0f);
    }
}

void PatchCanvas::paintCables (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    auto colourOf = [this] (int id) {
        auto* m = processor.findModule (id);
        if (m != nullptr && (m->colour >> 24) != 0)
            return juce::Colour (m->colour);
        return m != nullptr && m->info != nullptr ? m->info->getEffectiveColour() : juce::Colour (0xff808080);
    };

    for (size_t i = 0; i < processor.cables.size(); ++i)
    {
        const auto& c = processor.cables[i];
        auto* from = findCard (c.fromModule);
        auto* to = findCard (c.toModule);
        if (from == nullptr || to == nullptr)
            continue;
        const auto a = getLocalPoint (from, from->getOutputPosition (c.fromSocket));
        const auto b = getLocalPoint (to, to->getInputPosition (c.toSocket));

        juce::Path path;
        path.startNewSubPath (a);
        if (theme.wires)
            path.lineTo (b);
        else
        {
            const float sag = 0.25f * a.getDistanceFrom (b) + 10.0f * zoom;
            path.cubicTo (a.translated (0.0f, sag), b.translated (0.0f, sag), b);
        }
        g.setColour (colourOf (c.fromModule).withAlpha ((int) i == selectedCable ? 1.0f : 0.85f));
        g.strokePath (path, juce::PathStrokeType (juce::jmax (1.5f, 3.0f * zoom), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    for (size_t i = 0; i < processor.paramCables.size(); ++i)
    {
        const auto& l = processor.paramCables[i];
        auto* from = findCard (l.fromModule);
        auto* to = findCard (l.toModule);
        if (from == nullptr || to == nullptr)
            continue;
        const auto a = getLocalPoint (from, from->getOutputPosition (l.fromSocket));
        const auto b = getLocalPoint (to, to->getParamPosition (l.param));
        juce::Path line;
        line.startNewSubPath (a);
        line.lineTo (b);
        juce::Path dashed;
        const float dashes[] = { 6.0f * zoom + 1.0f, 4.0f * zoom + 1.0f };
        juce::PathStrokeType stroke (juce::jmax (1.0f, 2.0f * zoom));
        stroke.createDashedStroke (dashed, line, dashes, 2);
        g.setColour (colourOf (l.fromModule).withAlpha ((int) i == selectedParamCable ? 1.0f : 0.7f));
        g.fillPath (dashed);
    }
}
