// The card's pointer handling: selection, header pills, the colour panel,
// cable drags from sockets, card moves with their drop plan, and the menu of a
// parameter's incoming links.

#include "canvas/CardColourPanel.h"
#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "engine/HostedPlugins.h"
#include "hosting/PluginEditorLender.h"

namespace
{
constexpr int longPressMs = 550;
constexpr int linkLongPressMs = 500;
} // namespace

// One hook shared by all cards. When set, it receives the link menu instead of the menu being
// shown. The menu dies when showLinkMenu returns, so the hook must not keep the reference.
std::function<void (ModuleComponent&, juce::PopupMenu&)> ModuleComponent::menuPresenter;

//==============================================================================
bool ModuleComponent::canShowFullSize() const
{
    // The cast of a null pointer gives null, so a card without extra content simply answers false.
    auto* lender = dynamic_cast<brimvale::plugins::PluginEditorLender*> (extraContent.get());
    return lender != nullptr && lender->canLend() && ! isCollapsed();
}

bool ModuleComponent::canExplodeToPatch() const
{
    // True only for a hosted card outside any linked group whose plugin entry carries a patch
    // converter.
    auto* module = findModuleObject();
    if (module == nullptr)
        return false;
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (module);
    if (card == nullptr || module->getLinkedGroup().isNotEmpty())
        return false;
    auto* entry = brimvale::plugins::findPluginEntry (card->getPluginId());
    return entry != nullptr && static_cast<bool> (entry->patchConverter);
}

//==============================================================================
void ModuleComponent::mouseDown (const juce::MouseEvent& event)
{
    // Presses on knobs and some extra content are forwarded here too. Positions are converted to
    // the card's coordinates, and onSelf limits pills, title and dragging to presses on the card
    // itself.
    const bool onSelf = event.eventComponent == this;
    const auto e = event.getEventRelativeTo (this);
    const auto p = e.getPosition();
    const bool right = e.mods.isRightButtonDown();
    const int w = getWidth();
    const int eh = portAreaHeight;
    // Kept in canvas coordinates because the card moves under the pointer during a drag, which
    // would make a distance measured in its own coordinates useless.
    pressPosition = event.getEventRelativeTo (&canvas).getPosition();

    canvas.selectFromCardPress (moduleId);

    if (onSelf && ! right)
    {
        // A 54 pixel wide pill in the middle of the header: on a card 300 wide it covers x from
        // 123 to 176. Each pill clears the click count, so quick presses on it never add up to a
        // triple click.
        if (p.x >= w / 2 - 27 && p.x < w / 2 + 27 && p.y >= 0 && p.y < headerHeight)
        {
            clickCount = 0;
            toggleCollapsed();
            return;
        }
        if (hasGraph() && p.x >= w - 64 && p.x < w - 10 && p.y > 0 && p.y < 16)
        {
            clickCount = 0;
            toggleGraph();
            return;
        }
        if (canRandomise() && p.x >= 10 && p.x < 72 && p.y >= 0 && p.y < headerHeight)
        {
            clickCount = 0;
            // The same pill does both jobs: while a snapshot is held it restores the earlier
            // values, otherwise it randomises.
            if (hasRevertSnapshot())
                revertRandom();
            else
                randomise();
            return;
        }
    }

    // Presses that get this far, releases and drags beyond 6 pixels all advance this counter. A
    // long-press timer remembers its value and does nothing if it has moved on.
    ++pressCounter;

    const bool onFullSize = canShowFullSize() && p.x >= 88 && p.x < 172 && p.y >= 22 && p.y < 44;
    const bool onToPatch = canExplodeToPatch() && p.x >= w - 172 && p.x < w - 88 && p.y > 21 && p.y < 44;
    const bool inTitle = p.x >= 76 && p.x < w - 76 && p.y >= headerHeight && p.y < eh + headerHeight;

    if (onSelf && inTitle && ! onFullSize && ! onToPatch)
    {
        if (right)
        {
            showColourPanel();
            return;
        }
        // The timer cannot be cancelled and may fire after the card is deleted, so it holds a
        // SafePointer.
        juce::Component::SafePointer<ModuleComponent> self (this);
        const int counter = pressCounter;
        juce::Timer::callAfterDelay (longPressMs, [self, counter] {
            if (self != nullptr)
                self->longPressCheck (counter);
        });
    }

    // Tested before the full-size button, which settles overlaps on narrow cards: at a width of
    // 260 both buttons span x from 88 to 171, and this one wins.
    if (onSelf && ! right && onToPatch)
    {
        canvas.explodeToPatchLater (moduleId);
        return;
    }
    if (onSelf && ! right && onFullSize)
    {
        if (canvas.onOpenFullView)
            canvas.onOpenFullView (moduleId);
        return;
    }

    if (! right)
    {
        const auto t = e.eventTime.toMilliseconds();
        const auto screen = e.getScreenPosition();
        // A press with the same time and screen position as the last one counted is that same
        // press arriving again, not a further click.
        if (! (t == lastClickTime && screen == lastClickPosition))
        {
            // Each gap is measured from the previous press, so presses at 0, 300 and 700 ms count
            // as three, while one at 900 ms after the one at 300 starts again at 1. Moving 5
            // pixels or more also starts again.
            if (clickCount < 1 || t - lastClickTime > 500)
                clickCount = 1;
            else if ((int) screen.toFloat().getDistanceFrom (lastClickPosition.toFloat()) <= 4)
                ++clickCount;
            else
                clickCount = 1;
            lastClickTime = t;
            lastClickPosition = screen;
            if (clickCount >= 3)
            {
                clickCount = 0;
                // A triple click deletes the cables from this card to itself. If there were none,
                // the press carries on below like any other.
                if (removeSelfCables())
                {
                    canvas.repaint();
                    return;
                }
            }
        }
    }

    // A right press never drags the card or a cable; on a parameter it opens
    // that parameter's link menu.
    if (right)
    {
        if (auto* param = paramAt (p))
            showLinkMenu (*param);
        return;
    }

    pendingLinkParam.clear();
    pendingLinkCancelled = false;
    // Placed before the onSelf test because a touch on a knob arrives from the child. A held touch
    // takes the place of the right press.
    if (e.source.isTouch())
        touchPressOnParam (p);

    // Presses from child components end here, so turning a knob never drags the card.
    if (! onSelf)
        return;

    // Sockets come before the card move. The socket's centre is relative to the card, so the
    // card's position is added for the canvas.
    if (auto* socket = socketAt (p))
    {
        draggingCable = true;
        canvas.beginCableDrag (moduleId, socket->portId, socket->isInput, socket->kind, getPosition() + socket->centre);
        canvas.repaint();
        return;
    }
    draggingCard = true;
    dragger.startDraggingComponent (this, e);
}

void ModuleComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto inCanvas = event.getEventRelativeTo (&canvas);
    const int distance = juce::roundToInt (inCanvas.position.getDistanceFrom (pressPosition.toFloat()));
    // Moving further than 6 pixels makes the pending title long press stale.
    if (distance > 6)
        ++pressCounter;
    // The flag stays set for the rest of the press, so returning to the starting point does not
    // revive the link menu.
    if (pendingLinkParam.isNotEmpty() && distance > 8)
        pendingLinkCancelled = true;

    if (draggingCable)
    {
        canvas.updateCableDrag (inCanvas.position);
        return;
    }
    if (! draggingCard)
        return;

    // The dragger moves this card only. The difference between its positions before and after is
    // passed on so that the rest of the selection moves by the same amount.
    const auto before = getPosition();
    dragger.dragComponent (this, event.getEventRelativeTo (this), nullptr);
    processor.setModulePosition (moduleId, getX(), getY());
    const auto delta = getPosition() - before;
    if (! delta.isOrigin())
        canvas.moveSelectionBy (moduleId, delta);

    // A region selection has no drop plan. For a card on its own, the plan follows the pointer, in
    // patch coordinates, and not the card's corner.
    if (canvas.regionSelect)
        canvas.dropPlan = {};
    else
        canvas.dropPlan = canvas.computeDropPlan (moduleId, canvas.viewToPatch (inCanvas.position));
    canvas.repaint();
}

void ModuleComponent::mouseUp (const juce::MouseEvent& event)
{
    // Clearing the parameter and advancing the counter disarms both timers, so a release before
    // the delay opens nothing.
    pendingLinkParam.clear();
    ++pressCounter;

    if (draggingCable)
    {
        canvas.endCableDrag (event.getEventRelativeTo (&canvas).position);
        canvas.repaint();
        draggingCable = false;
    }
    if (draggingCard)
    {
        draggingCard = false;
        // Uses the plan left by the last drag step.
        canvas.applyDropPlan (moduleId);
    }
}

bool ModuleComponent::removeSelfCables()
{
    auto& cables = processor.cables;
    bool removed = false;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
    // Runs backwards because removing a cable shifts the later ones down: with matches at 1 and 2,
    // removing 2 first leaves 1 where it was.
    for (int i = (int) cables.size() - 1; i >= 0; --i)
    {
        if (cables[(size_t) i].fromModule == moduleId && cables[(size_t) i].toModule == moduleId)
        {
            processor.removeCable (i);
            removed = true;
        }
    }
    return removed;
}

void ModuleComponent::touchPressOnParam (juce::Point<int> p)
{
    pendingLinkParam.clear();
    pendingLinkCancelled = false;
    auto* param = paramAt (p);
    if (param == nullptr)
        return;
    const bool linked =
        std::any_of (processor.paramCables.begin(), processor.paramCables.end(),
                     [&] (const ParamCable& l) { return l.toModule == moduleId && l.param == param->id; });
    // Without an incoming link there would be nothing to show, so no timer is started.
    if (! linked)
        return;
    pendingLinkParam = param->id;
    juce::Component::SafePointer<ModuleComponent> self (this);
    const juce::String id = param->id;
    juce::Timer::callAfterDelay (linkLongPressMs, [self, id] {
        if (self != nullptr)
            self->pendingLinkCheck (id);
    });
}

void ModuleComponent::longPressCheck (int counterAtPress)
{
    if (pressCounter != counterAtPress)
        return;
    // Ends the card move begun by the same press, so the card stays put if the pointer moves while
    // the panel is open.
    draggingCard = false;
    showColourPanel();
}

void ModuleComponent::pendingLinkCheck (const juce::String& paramId)
{
    if (pendingLinkCancelled || pendingLinkParam != paramId)
        return;
    // Looked up again by id, since the instance may have gone while the timer ran.
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return;
    if (auto* param = instance->info->findParam (paramId))
        showLinkMenu (*param);
}

//==============================================================================
std::unique_ptr<juce::PopupMenu> ModuleComponent::buildLinkMenu (const ParamInfo& param)
{
    // Builds one submenu per link into this parameter, and returns null when there are none so
    // that callers never show an empty menu.
    auto menu = std::make_unique<juce::PopupMenu>();
    juce::Component::SafePointer<ModuleComponent> self (this);
    auto& proc = processor;
    juce::Component::SafePointer<PatchCanvas> canvasPointer (&canvas);
    int count = 0;

    for (auto& link : processor.paramCables)
    {
        if (link.toModule != moduleId || link.param != param.id)
            continue;
        ++count;
        // An index could point at another link by the time an item is chosen, as the list may
        // change while the menu is open. The key is searched for at that moment, and a link that
        // has vanished is ignored.
        const auto key = LinkKey::of (link);

        auto* source = processor.findModule (link.fromModule);
        const juce::String label = source != nullptr && source->info != nullptr
                                       ? source->info->name + " / " + link.fromSocket
                                       : "module " + juce::String (link.fromModule);
        const bool absolute = source != nullptr && source->module != nullptr && source->module->hasAbsoluteOutputs();

        // Every item finds its link again by what it connects when chosen.
        auto withLink = [self, &proc, key] (std::function<void (int)> action) {
            return [self, &proc, key, action] {
                if (self == nullptr)
                    return;
                const int index = key.findIn (proc.paramCables);
                if (index >= 0)
                    action (index);
            };
        };

        juce::PopupMenu sub;
        for (const float depth : { 1.0f, 0.5f, 0.25f, 0.1f, -0.1f, -0.25f, -0.5f, -1.0f })
        {
            juce::PopupMenu::Item item (juce::String ((int) (depth * 100.0f)) + " %");
            // The tolerance absorbs small deviations: a depth of 0.26 still ticks 25 %.
            // Neighbouring presets are at least 0.15 apart, so two can never be ticked together.
            item.setTicked (std::abs (link.depth - depth) < 0.011f);
            item.setAction (withLink ([&proc, depth] (int index) { proc.setParamCableDepth (index, depth); }));
            sub.addItem (item);
        }
        sub.addSeparator();
        // Sources with absolute outputs are not offered the bipolar switch.
        if (! absolute)
        {
            // Captured when the menu is built, so the item sets the opposite of the tick the user
            // saw.
            const bool wasBipolar = link.bipolar;
            juce::PopupMenu::Item item ("Bipolar");
            item.setTicked (wasBipolar);
            item.setAction (
                withLink ([&proc, wasBipolar] (int index) { proc.setParamCableBipolar (index, ! wasBipolar); }));
            sub.addItem (item);
        }
        juce::PopupMenu::Item remove ("Remove");
        remove.setAction (withLink ([&proc, canvasPointer] (int index) {
            proc.removeParamCable (index);
            if (canvasPointer != nullptr)
                canvasPointer->repaint();
        }));
        sub.addItem (remove);

        menu->addSubMenu (label + "  (" + juce::String ((int) (link.depth * 100.0f)) + " %)", sub);
    }

    if (count == 0)
        return nullptr;
    return menu;
}

void ModuleComponent::showLinkMenu (const ParamInfo& param)
{
    auto menu = buildLinkMenu (param);
    if (menu == nullptr)
        return;
    if (menuPresenter)
        menuPresenter (*this, *menu);
    else
        menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

//==============================================================================
void ModuleComponent::showColourPanel()
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return;

    const auto typeColour = instance->info->getEffectiveColour();
    // The top byte is alpha: 0xff204060 gives 255 and is used as the card's own colour, while
    // 0x00000000 gives 0 and falls back to the type's colour.
    const auto current = (instance->colour >> 24) != 0 ? juce::Colour (instance->colour) : typeColour;
    auto* top = getTopLevelComponent();
    const juce::Point<int> size (top->getWidth(), top->getHeight());

    juce::Component::SafePointer<ModuleComponent> self (this);
    juce::Component::SafePointer<PatchCanvas> canvasPointer (&canvas);
    auto& proc = processor;
    const int id = moduleId;
    auto panel = std::make_unique<CardColourPanel> (current, typeColour, size,
                                                    [self, canvasPointer, &proc, id] (juce::Colour c) {
                                                        // The colour is stored through the module id, so it
                                                        // is kept even if this card has been rebuilt since
                                                        // the panel opened. Only the restyling and
                                                        // repainting need the card.
                                                        if (auto* m = proc.findModule (id))
                                                            m->colour = c.getARGB();
                                                        if (self != nullptr)
                                                        {
                                                            self->applyStyle();
                                                            self->repaint();
                                                            if (canvasPointer != nullptr)
                                                                canvasPointer->repaint();
                                                        }
                                                    });

    // The same area as inTitle in mouseDown: 76 pixels are left free on each side, so a card 300
    // wide gives 148. It is converted to the top-level component's coordinates because the box
    // becomes a child of that component, and the box takes ownership of the panel.
    const juce::Rectangle<int> title (76, headerHeight, getWidth() - 152, portAreaHeight);
    juce::CallOutBox::launchAsynchronously (std::move (panel), top->getLocalArea (this, title), top);
}
