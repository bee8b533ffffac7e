/*
 * Handles the mouse, menu and display state of a knob for one modulation connection. A choice in
 * the popup menu or a middle click flips a flag here first and then passes the new value to the
 * knob listeners, while drags, hover exits and menu endings go to the slider listeners. The
 * dragging flag ties mouseDown, mouseUp and mouseExit together: as long as it is set, leaving the
 * knob does not end the modulation edit. Separately, the knob can take another control's name for
 * a time and return to its own.
 */
#include "hosted/lumaro/interface/widgets/ModulationAmountKnob.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/PointerReturn.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SourceNames.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
// Walks up recursively and stops at the component without a parent, whose own visibility flag is
// therefore not consulted.
bool isShowingInHierarchy (const juce::Component* component)
{
    if (component == nullptr || component->getParentComponent() == nullptr)
        return true;
    return component->isVisible() && isShowingInHierarchy (component->getParentComponent());
}

// ownName keeps the original name because setAlternateControl renames the component itself.
ModulationAmountKnob::ModulationAmountKnob (const juce::String& name, int knobIndex)
    : SynthSlider (name), ownName (name), index (knobIndex)
{
    setModulationKnob (true);
    setShowPopupOnHover (true);
    setTextEntryWidthPercent (2.0f);
    setTextEntryHeightPercent (1.0f);
    redoImage();
    // Passing false switches off the slider's reset on double-click.
    setDoubleClickReturnValue (false, 0.0);
    setWantsKeyboardFocus (false);
}

// Each toggle is labelled with what choosing it will do, so the wording is the opposite of the
// present state. The MIDI entries need a parameter behind the knob, and the mapping is looked up
// under the current name, which is the alternate one while that is set.
PopupItems ModulationAmountKnob::createAmountMenu() const
{
    PopupItems options;
    options.addItem (kRemove, "Remove");
    options.addItem (kToggleBypass, bypass ? "Unbypass" : "Bypass");
    options.addItem (kToggleBipolar, bipolarFlag ? "Make Unipolar" : "Make Bipolar");
    options.addItem (kToggleStereo, stereo ? "Make Mono" : "Make Stereo");
    options.addItem (-1, "");
    SynthGuiInterface* gui = getSynthInterface();
    if (hasParameter())
    {
        options.addItem (kArmMidiLearn, "Learn MIDI Assignment");
        if (gui != nullptr && gui->getSynth() != nullptr
            && gui->getSynth()->getMidiManager().isMidiMapped (getName().toStdString()))
            options.addItem (kClearMidiLearn, "Clear MIDI Assignment");
    }
    options.addItem (kManualEntry, "Enter Value");
    return options;
}

// Flags are flipped before the listeners are told, so they receive the new value. An id that
// matches no branch changes nothing but still reports the menu as finished.
void ModulationAmountKnob::handleAmountMenuResult (int id)
{
    // A listener may delete the knob in answer to the call, most plausibly on removal; this
    // pointer then turns null and the end of the method leaves the members alone.
    juce::Component::SafePointer<ModulationAmountKnob> self (this);
    if (id == kRemove)
    {
        // Looping over a copy lets a listener change the list during the call without invalidating
        // the iteration.
        for (auto* listener : std::vector<Listener*> (listeners))
            listener->removeRequested (this);
    }
    else if (id == kToggleBypass)
        flipBypass();
    else if (id == kToggleBipolar)
    {
        bipolarFlag = ! bipolarFlag;
        for (auto* listener : std::vector<Listener*> (listeners))
            listener->bipolarToggled (this, bipolarFlag);
    }
    else if (id == kToggleStereo)
    {
        stereo = ! stereo;
        for (auto* listener : std::vector<Listener*> (listeners))
            listener->stereoToggled (this, stereo);
    }
    else if (id == kArmMidiLearn || id == kClearMidiLearn || id == kManualEntry)
        handlePopupResult (id);

    // The entry keeps the interaction open; every other answer ends it.
    if (id == kManualEntry || self == nullptr)
        return;
    for (auto* listener : getSliderListeners())
        listener->menuFinished (this);
}

// Unlike setBypass, which only stores the flag, this also informs the listeners and renews the
// colours and the image. A knob without a width yet has no image to renew.
void ModulationAmountKnob::flipBypass()
{
    bypass = ! bypass;
    for (auto* listener : std::vector<Listener*> (listeners))
        listener->bypassToggled (this, bypass);
    if (getWidth() >= 1)
    {
        setColors();
        redoImage();
    }
}

// Drops the saturation but keeps the HSB brightness, which is the largest channel: pure red (255,
// 0, 0) becomes white, and (128, 0, 0) becomes the grey (128, 128, 128).
juce::Colour ModulationAmountKnob::greyed (juce::Colour c)
{
    return juce::Colour (c.getHue(), 0.0f, c.getBrightness(), c.getFloatAlpha());
}

juce::Colour ModulationAmountKnob::colourForUnselected() const
{
    const juce::Colour c = SynthSlider::colourForUnselected();
    return bypass ? greyed (c) : c;
}

juce::Colour ModulationAmountKnob::colourForSelected() const
{
    const juce::Colour c = SynthSlider::colourForSelected();
    return bypass ? greyed (c) : c;
}

juce::Colour ModulationAmountKnob::colourForThumb() const
{
    const juce::Colour c = SynthSlider::colourForThumb();
    return bypass ? greyed (c) : c;
}

void ModulationAmountKnob::mouseDown (const juce::MouseEvent& e)
{
    // There is no return here: a middle press flips the bypass and then goes on as an ordinary
    // press.
    if (e.mods.isMiddleButtonDown())
        flipBypass();

    if (e.mods.isPopupMenu())
    {
        // Calls the base class directly, because this class's own mouseExit would also send
        // endModulationEdit and hide the display.
        SynthSlider::mouseExit (e);
        // The menu answers later through callbacks, by which time the knob may be gone, so both of
        // them check this pointer.
        juce::Component::SafePointer<ModulationAmountKnob> self (this);
        if (SynthSection* section = getSectionParent())
            section->showPopupSelector (
                this, e.getPosition(), createAmountMenu(),
                [self] (int id) {
                    if (self != nullptr)
                        self->handleAmountMenuResult (id);
                },
                [self] {
                    if (self != nullptr)
                        for (auto* listener : self->getSliderListeners())
                            listener->menuFinished (self.getComponent());
                });
        hoverShown = false;
        redoImage();
        for (auto* listener : getSliderListeners())
            listener->mouseDown (this);
        // Leaving here means that a menu press neither reaches the slider's own mouseDown nor
        // starts a drag.
        return;
    }

    SynthSlider::mouseDown (e);
    // Touch and pen input skip the pointer handling, and they do not report beginModulationEdit
    // either.
    if (e.source.isMouse())
    {
        dragging = true;
        // The pointer hides while the amount is dragged, the drag runs past
        // the screen's edges, and the pointer returns where the press began;
        // where the window system cannot move the pointer the drag still
        // works.
        setMouseCursor (juce::MouseCursor::NoCursor);
        e.source.enableUnboundedMouseMovement (true);
        pressPosition = e.getScreenPosition();
        for (auto* listener : getSliderListeners())
            listener->beginModulationEdit (this);
    }
}

void ModulationAmountKnob::mouseUp (const juce::MouseEvent& e)
{
    // A right press only opened the menu, so there is no drag to close.
    if (e.mods.isRightButtonDown())
        return;
    SynthSlider::mouseUp (e);
    if (e.source.isMouse())
    {
        e.source.enableUnboundedMouseMovement (false);
        setMouseCursor (juce::MouseCursor::ParentCursor);
        // After a release outside the knob dragging stays set, so a mouseExit that follows does
        // not send endModulationEdit.
        if (getScreenBounds().contains (e.getScreenPosition()))
            dragging = false;
        returnPointerTo (pressPosition);
    }
}

// The end of the edit is reported before the base class handles the exit, and only when no drag is
// in progress.
void ModulationAmountKnob::mouseExit (const juce::MouseEvent& e)
{
    if (! dragging)
        for (auto* listener : getSliderListeners())
            listener->endModulationEdit (this);
    SynthSlider::mouseExit (e);
    hideDisplay();
}

void ModulationAmountKnob::hideDisplay()
{
    if (SynthSection* section = getSectionParent())
        section->hideDisplay (true);
}

void ModulationAmountKnob::showSourcePrefix (const std::string& source)
{
    setPopupPrefix (formatModulationSourceName (source) + ": ");
    repaint();
}

// Shares the popup prefix with showSourcePrefix, so the later of the two calls decides what is
// shown. A control name that is not a parameter is looked up as a modulation source instead. A
// null destination leaves the arc colour as it was.
void ModulationAmountKnob::attachDestination (juce::Component* newDestination, const std::string& controlName)
{
    destination = newDestination;
    const std::string shown = Parameters::isParameter (controlName) ? Parameters::getDetails (controlName).displayName
                                                                    : getUiSourceDisplayName (controlName);
    setPopupPrefix (juce::String (shown) + ": ");
    if (destination != nullptr)
        setColour (Skin::kRotaryArc, destination->findColour (Skin::kRotaryArc, true));
}

// Renaming the component is what redirects lookups by getName, such as the MIDI mapping in
// createAmountMenu. The amount is set to 1 here and to 0 in clearAlternateControl, so a previous
// amount is not restored.
void ModulationAmountKnob::setAlternateControl (const juce::String& name)
{
    alternateName = name;
    setName (name);
    setModulationAmount (1.0f);
    redoImage();
}

void ModulationAmountKnob::clearAlternateControl()
{
    alternateName = {};
    setName (ownName);
    setModulationAmount (0.0f);
    redoImage();
}

// The early return means that a change made through setHoverShown reaches the opacity only at the
// next real change of the shown state.
void ModulationAmountKnob::setShownState (bool show)
{
    if (show == shown)
        return;
    shown = show;
    setVisible (show);
    getQuadComponent().setAlpha (shown || hoverShown ? 1.0f : 0.0f);
}

// Sets the opacity to 0 whatever the flags say, then clears both of them, so that a later
// setShownState (true) gets past its early return.
void ModulationAmountKnob::vanishNow()
{
    getQuadComponent().setAlpha (0.0f, true);
    shown = false;
    hoverShown = false;
    setVisible (false);
}

void ModulationAmountKnob::markCurrentModulator (bool current)
{
    if (current == currentModulator)
        return;
    setColour (Skin::kRotaryArc, findColour (Skin::kModulationMeterControl, true));
    currentModulator = current;
}
} // namespace brvl_lumaro
