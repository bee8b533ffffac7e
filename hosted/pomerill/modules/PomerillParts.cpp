/*
 * Gives each card of a split workspace its module and its on-screen content. The split id arrives
 * through restoreExtraState; the holder then retries attachToProcessor until a hosted processor in
 * the patch carries the same id. That processor is handed to the module as its MIDI target and
 * gets an editor built on it for the card's part. From then on the view's size is written back to
 * the module, and the view can be lent out and taken back. The registrations at the end make the
 * four part types known by their ids.
 */
#include "hosted/pomerill/modules/PomerillParts.h"

#include <algorithm>
#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosting/HostedPluginModule.h"

namespace brvl_pomerill
{
PomerillPartModule::PomerillPartModule (int part)
    : cardPart (part), cardWidth (PomerillEditor::defaultSize (part).x), cardHeight (PomerillEditor::defaultSize (part).y)
{
}

PomerillPartModule::~PomerillPartModule()
{
    // Taking the lock lets a reader that is still using the id finish before the string is
    // released.
    const juce::SpinLock::ScopedLockType sl (idLock);
    cardSplitId = {};
}

juce::String PomerillPartModule::getLinkedGroup() const
{
    // The returned copy is made while the lock is still held, so a restore on another thread can't
    // change the string halfway through.
    const juce::SpinLock::ScopedLockType sl (idLock);
    return cardSplitId;
}

void PomerillPartModule::restoreExtraState (const juce::String& text)
{
    {
        // The same id again returns early and keeps the workspace already found. The inner scope
        // ends the lock before the pointer is reset, so the lock covers the string alone.
        const juce::SpinLock::ScopedLockType sl (idLock);
        if (cardSplitId == text)
            return;
        cardSplitId = text;
    }
    // Another group: its workspace is looked for again.
    workspace.store (nullptr);
}

void PomerillPartModule::attachWorkspace (std::shared_ptr<juce::AudioProcessor> processor)
{
    // The cast gives null for an empty share or another kind of processor; the card then keeps the
    // workspace it had.
    auto* found = dynamic_cast<PomerillProcessor*> (processor.get());
    if (found == nullptr)
        return;
    // A workspace that is found again is not stored twice. The share goes into the list before the
    // pointer is published below, so the audio thread can't see a workspace this card doesn't hold
    // yet. The pointer was taken from the share earlier, because the move empties it.
    if (std::find (workspaceKeeps.begin(), workspaceKeeps.end(), processor) == workspaceKeeps.end())
        workspaceKeeps.push_back (std::move (processor));
    workspace.store (found);
}

void PomerillPartModule::handleMidi (const juce::MidiMessage& message)
{
    // Part 1 is the rack, the one card with a MIDI socket; the other parts ignore messages.
    if (cardPart != 1)
        return;
    // The workspace found in this card's own patch; until a holder has found
    // it, the one that carries the split id.
    if (auto* own = workspace.load())
    {
        PomerillProcessor::pushPartMidiTo (own, message);
        return;
    }
    // Only tries the lock, so the audio thread never waits for a restore: a message that meets a
    // held lock is dropped, as is one that comes before the card has an id.
    const juce::SpinLock::ScopedTryLockType sl (idLock);
    if (! sl.isLocked() || cardSplitId.isEmpty())
        return;
    PomerillProcessor::pushPartMidi (cardSplitId, message);
}

std::unique_ptr<juce::Component> PomerillPartModule::createExtraContentComponent()
{
    return std::make_unique<PomerillPartHolder> (*this);
}

//==============================================================================
PomerillPartHolder::PomerillPartHolder (PomerillPartModule& module) : cardModule (&module), cardPart (module.cardPart)
{
    setOpaque (false);
    setSize (module.cardWidth.load(), module.cardHeight.load());
    // Keeps looking while the card, its id or the workspace isn't there yet; attachToProcessor
    // stops it once a view exists.
    startTimer (150);
}

PomerillPartHolder::~PomerillPartHolder()
{
    stopTimer();
    if (view != nullptr)
    {
        // The listener goes first so that taking the view down sends nothing back here. The parent
        // is asked for rather than assumed, since a lent view may sit in another component.
        view->removeComponentListener (this);
        if (auto* parent = view->getParentComponent())
            parent->removeChildComponent (view.get());
        view.reset();
    }
    // Let go after the view, because the editor was built on a reference to this processor.
    processorRef.reset();
}

void PomerillPartHolder::attachToProcessor()
{
    if (view != nullptr)
    {
        stopTimer();
        return;
    }
    // The module is held weakly and may be gone before its holder; the cast then gives null.
    auto* module = dynamic_cast<PomerillPartModule*> (cardModule.get());
    if (module == nullptr)
        return;
    const auto id = module->getLinkedGroup();
    if (id.isEmpty())
        return;

    // findPatch wins when it is set. Otherwise the canvas counts only if the holder sits inside a
    // module card; with neither, the search ends and the timer tries again.
    BrimvaleZuzaderAudioProcessor* patch = nullptr;
    if (findPatch)
        patch = findPatch();
    else if (findParentComponentOfClass<ModuleComponent>() != nullptr)
        if (auto* canvas = findParentComponentOfClass<PatchCanvas>())
            patch = &canvas->getProcessor();
    if (patch == nullptr)
        return;

    // Each step may give null (no instance, not a hosted card, no processor, another kind of
    // processor), and the loop then moves on. The first workspace with the same id is taken.
    for (int moduleId : patch->getModuleIds())
    {
        auto* instance = patch->findModule (moduleId);
        auto* card = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedPluginModule*> (instance->module.get()) : nullptr;
        auto shared = card != nullptr ? card->getHostedProcessor() : nullptr;
        auto* workspace = dynamic_cast<PomerillProcessor*> (shared.get());
        if (workspace == nullptr || workspace->getLinkedGroup() != id)
            continue;
        // The holder's own share comes before the editor, which needs the processor alive for as
        // long as it exists.
        processorRef = shared;
        module->attachWorkspace (shared);
        view = std::make_unique<PomerillEditor> (*workspace, cardPart);
        // Sized from the module's stored values before the listener is added, so this first sizing
        // isn't reported back as a change.
        view->setSize (module->cardWidth.load(), module->cardHeight.load());
        view->setTopLeftPosition (0, 0);
        addAndMakeVisible (*view);
        view->addComponentListener (this);
        stopTimer();
        repaint();
        return;
    }
}

void PomerillPartHolder::paint (juce::Graphics& g)
{
    // The text shows in two cases: no view yet, or a view that is lent out and leaves the card
    // empty.
    if (view != nullptr && ! lent)
        return;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    g.setFont (juce::Font());
    g.drawText (view != nullptr ? "Shown in full size" : "Looking for its Pomerill DAW ...", getLocalBounds(),
                juce::Justification::centred, true);
}

void PomerillPartHolder::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Plain moves are ignored, and so is a resize while lent, which would otherwise give the card
    // the size of the full-size view.
    if (&component != view.get() || ! wasResized || lent)
        return;
    if (auto* module = dynamic_cast<PomerillPartModule*> (cardModule.get()))
    {
        // Stored before the refresh below, since the card's content width and height are read from
        // these two values.
        module->cardWidth.exchange (view->getWidth());
        module->cardHeight.exchange (view->getHeight());
    }
    setSize (view->getWidth(), view->getHeight());
    // The refresh runs later from the message queue, after this resize has finished; the safe
    // pointer turns it into nothing if the holder is deleted in the meantime.
    juce::Component::SafePointer<PomerillPartHolder> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr && self->refreshAllControls)
            self->refreshAllControls();
    });
}

juce::Component* PomerillPartHolder::lendEditor()
{
    // Null tells the caller there is nothing to borrow: no view yet, or it is already out.
    if (view == nullptr || lent)
        return nullptr;
    // Only the place in the component tree changes hands; the holder still owns the view and
    // deletes it.
    lent = true;
    removeChildComponent (view.get());
    repaint();
    return view.get();
}

void PomerillPartHolder::takeEditorBack()
{
    if (view == nullptr || ! lent)
        return;
    lent = false;
    // Clears any scaling or offset set while the view was out, so that it fills the card from the
    // top left again.
    view->setTransform ({});
    view->setTopLeftPosition (0, 0);
    addAndMakeVisible (*view);
    repaint();
}

namespace
{
// What the four cards share. No ports are added here, so a card has sockets only if its own
// function sets them.
ModuleInfo partInfo (const char* id, const char* name)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.description = "One of the four cards of Pomerill DAW's patch version: the channel rack (which has the sockets), "
                       "the piano roll, the playlist and the mixer. They work as one and are deleted together.";
    info.category = soundGeneration;
    info.colour = 0xff1fd5c9;
    info.listed = false;
    info.sortOrder = 0;
    return info;
}

ModuleInfo makeRackPartInfo()
{
    // The port id "midiIn" and the type id are repeated as plain strings in
    // buildModulesFromHostedInstance; change them in both places or the split loses the card or
    // its cable.
    auto info = partInfo ("pomerill.part.rack", "Pomerill DAW - Channel Rack");
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In") };
    return info;
}
ModuleInfo makeRollPartInfo() { return partInfo ("pomerill.part.roll", "Pomerill DAW - Piano Roll"); }
ModuleInfo makePlaylistPartInfo() { return partInfo ("pomerill.part.playlist", "Pomerill DAW - Playlist"); }
ModuleInfo makeMixerPartInfo() { return partInfo ("pomerill.part.mixer", "Pomerill DAW - Mixer"); }
} // namespace
} // namespace brvl_pomerill

namespace
{
using brvl_pomerill::makeMixerPartInfo;
using brvl_pomerill::makePlaylistPartInfo;
using brvl_pomerill::makeRackPartInfo;
using brvl_pomerill::makeRollPartInfo;
using brvl_pomerill::PomerillMixerPart;
using brvl_pomerill::PomerillPlaylistPart;
using brvl_pomerill::PomerillRackPart;
using brvl_pomerill::PomerillRollPart;
} // namespace

BRIMVALE_REGISTER_MODULE (PomerillRackPart, makeRackPartInfo)
BRIMVALE_REGISTER_MODULE (PomerillRollPart, makeRollPartInfo)
BRIMVALE_REGISTER_MODULE (PomerillPlaylistPart, makePlaylistPartInfo)
BRIMVALE_REGISTER_MODULE (PomerillMixerPart, makeMixerPartInfo)
