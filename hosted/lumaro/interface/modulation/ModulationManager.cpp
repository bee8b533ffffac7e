/*
 * Lays the modulation layer over the synth's controls: it ties source buttons to drop targets,
 * amount knobs, meters and highlights, and writes the user's edits into the engine's connection
 * bank. The slot number is the shared key, since it picks a bank entry, its engine controls and
 * one knob in each of three knob families. Drags and knob moves end in connectModulation,
 * disconnectModulation or setModulationValues, which raise changingConnections so that reset and
 * setModulationAmounts stay out until the write is done. When a connection modulates another
 * connection's amount, auxTargets and auxSources link the two slots and their knobs show one depth
 * at different scales. A source must be pressed, which sets currentSource, before a drag can
 * connect anything; the drag then runs through dragOutStarted, dragOutMoved and dragOutEnded. The
 * drawing methods ease their fades by a step per frame.
 */
#include "hosted/lumaro/interface/modulation/ModulationManager.h"

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>
#include <set>

namespace brvl_lumaro
{
namespace
{
// Slots count from 0 here but from 1 in the control names, so slot 0 gives "modulation_1_amount".
// The same string names the slot's knobs and is the destination name of a connection that
// modulates this amount.
std::string amountName (int slot) { return "modulation_" + std::to_string (slot + 1) + "_amount"; }

// Takes in JUCE's four rotary styles, so the drag direction a knob uses does not change the shape
// of its target.
bool isRotaryStyle (const juce::Slider& s)
{
    const auto style = s.getSliderStyle();
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}
} // namespace

//==============================================================================
ModulationDestination::ModulationDestination (SynthSlider* c)
    : control (c), rectangle (c->isTextSlider() || c->isCurveSlider()), rotary (isRotaryStyle (*c)),
      sizeScale (c->sizeScaleForKnob())
{
    // The target carries its control's name because dragOutMoved looks up the component under the
    // pointer by name.
    setName (c->getName());
}

// Gives the part of the target that is drawn, in the target's own coordinates. The full bounds win
// for text and curve sliders and once the target spans a companion; after that the shape follows
// the slider's style.
juce::Rectangle<float> ModulationDestination::getTargetRectangle() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (rectangle || spansCompanion)
        return { 0.0f, 0.0f, w, h };
    if (rotary)
    {
        // The square has the size of the knob's meter arc, scaled like the knob, and sits in the
        // middle of the bounds but moved vertically by the skin's knob offset.
        const float s = control->sliderSkinValue (Skin::kKnobModMeterArcSize) * sizeScale;
        return { (w - s) / 2.0f, (h - s) / 2.0f + control->sliderSkinValue (Skin::kKnobOffset), s, s };
    }
    if (control->getSliderStyle() == juce::Slider::LinearBar)
    {
        // The band is 2.6 times 0.26 of the height and ends up centred. With h = 100, f is 26, the
        // top is 37 - 20.8 = 16.2 and the height is 67.6, so it ends at 83.8, as far from the
        // bottom as it starts from the top.
        const float f = 0.26f * h;
        return { (float) margin, 0.5f * 0.74f * h - 2.0f * 0.4f * f, w - 2.0f * (float) margin, f * 1.6f + f };
    }
    // The same band turned upright: the width takes the part of the height, and the margin is cut
    // from the top and bottom instead of the sides.
    const float f = 0.26f * w;
    return { 0.5f * 0.74f * w - 2.0f * 0.4f * f, (float) margin, f * 1.6f + f, h - 2.0f * (float) margin };
}

//==============================================================================
ModulationManager::ModulationManager (const std::map<std::string, ModulationButton*>& buttons,
                                      const std::map<std::string, SynthSlider*>& sliders,
                                      const OutputMap& monoModulations, const OutputMap& polyModulations)
    : SynthSection ("modulation_manager")
{
    // Just the names are kept. buildMeters uses them to decide whether to ask the engine for a
    // poly readout as well as the mono one.
    for (const auto& [name, output] : polyModulations)
        if (output != nullptr)
            polyDestinations.insert (name);
    setSkinOverride (Skin::kModulationDragDrop);
    for (const auto& [name, button] : buttons)
        if (button != nullptr)
        {
            modulationButtons[name] = button;
            button->addListener (this);
            // Each source gets its own expand button, hidden until positionSourceKnobs finds more
            // connections than the source's tile can hold.
            auto expand = std::make_unique<ExpandModulationButton>();
            expand->addListener (this);
            addChildComponent (*expand);
            addOpenGlComponent (expand->getGlComponent());
            expandButtons[name] = std::move (expand);
        }
    addOpenGlComponent (&expansionBox);
    expansionBox.setVisible (false);
    expansionBox.addListener (this);
    // Starts the clock for smoothSourceValues, so its first step measures from here and not from
    // zero.
    lastFrameTime = juce::Time::getMillisecondCounterHiRes();
    // The amount ranges fade in from nothing the first time they show.
    rotaryHighlight.setAlpha (0.0f, true);
    linearHighlight.setAlpha (0.0f, true);

    for (const auto& [name, slider] : sliders)
    {
        // A slider counts as modulatable only with a mono output under its own name. The others
        // get no listener, no target and no entry in modulatableSliders, so sliderNamed gives null
        // for them.
        auto readout = monoModulations.find (name);
        if (slider == nullptr || readout == monoModulations.end() || readout->second == nullptr)
            continue;
        modulatableSliders[name] = slider;
        slider->addSliderListener (this);
        // Kept apart from modulatableSliders for the destructor, which skips the entries whose
        // slider is gone by then.
        listenedSliders.emplace_back (slider);
        destinationList.push_back (std::make_unique<ModulationDestination> (slider));
        destinationHolder.addAndMakeVisible (*destinationList.back());
        destinations[name] = destinationList.back().get();
    }
    addChildComponent (destinationHolder);
    // The holder lets clicks through but its children take them, so getComponentAt finds a target
    // where there is one and otherwise what lies under the holder.
    destinationHolder.setInterceptsMouseClicks (false, true);

    for (int n = 0; n < kNumSlots; ++n)
    {
        // The three knobs of a slot share one name and one index. The name therefore tells the
        // slot but not the family, which is why isKnob compares pointers.
        const juce::String name (amountName (n));
        for (KnobArray* family : { &amountKnobs, &hoverKnobs, &sourceKnobs })
        {
            auto knob = std::make_unique<ModulationAmountKnob> (name, n);
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            addSlider (knob.get(), false);
            addChildComponent (knob.get());
            // Value changes of any family arrive in sliderValueChanged, so code that merely shows
            // a value has to set it with dontSendNotification.
            knob->addSliderListener (this);
            knob->addKnobListener (this);
            (*family)[(size_t) n] = std::move (knob);
        }
        for (KnobArray* family : { &hoverKnobs, &sourceKnobs })
        {
            // Hover and source knobs come and go with the pointer and the chosen source. They
            // start fully transparent, and their quads may draw while the component is hidden; the
            // amount knobs in the tiles are left as they are.
            auto& quad = (*family)[(size_t) n]->getQuadComponent();
            quad.setAlpha (0.0f, true);
            quad.setDrawWhenNotVisible (true);
        }
        // Maps an amount's control name back to its slot. rebuildAuxLinks relies on it to spot
        // connections whose destination is another connection's amount.
        amountKnobsByName[name.toStdString()] = amountKnobs[(size_t) n].get();
    }
    // Clicks reach the knobs and targets; everywhere else they go through
    // to the controls below.
    setInterceptsMouseClicks (false, true);
}

ModulationManager::~ModulationManager()
{
    // The frame may have destroyed the controls' sections already.
    for (auto& slider : listenedSliders)
        if (slider != nullptr)
            slider->removeSliderListener (this);
}

// Gives null as long as the overlay is not inside a synth interface, for instance during
// construction, so callers test the result before use.
SynthBase* ModulationManager::getSynthBase() const
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    return gui != nullptr ? gui->getSynth() : nullptr;
}

SynthSlider* ModulationManager::sliderNamed (const std::string& name) const
{
    auto found = modulatableSliders.find (name);
    return found != modulatableSliders.end() ? found->second : nullptr;
}

ModulationDestination* ModulationManager::getDestination (const std::string& name) const
{
    auto found = destinations.find (name);
    return found != destinations.end() ? found->second : nullptr;
}

// Reads one engine control of a slot, such as "_amount" or "_bypass" for suffix. A missing synth
// or control reads as 0, which callers then take as a zero amount or a flag that is off.
float ModulationManager::slotControl (int slot, const char* suffix) const
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return 0.0f;
    auto found = synth->getControls().find ("modulation_" + std::to_string (slot + 1) + suffix);
    return found != synth->getControls().end() && found->second != nullptr ? found->second->getValue()[0] : 0.0f;
}

// A slot is free only when both names are empty; one that still has a source or a destination
// counts as taken. An index outside the bank, or no synth, gives false.
bool ModulationManager::slotIsFree (int slot) const
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return false;
    auto& bank = synth->getModulationBank();
    return slot >= 0 && slot < (int) bank.size() && bank[(size_t) slot]->sourceName.empty()
           && bank[(size_t) slot]->destinationName.empty();
}

bool ModulationManager::anySlotFree() const
{
    for (int n = 0; n < kNumSlots; ++n)
        if (slotIsFree (n))
            return true;
    return false;
}

// True only for a knob this manager owns. Matching the pointer against the three families makes
// the static_casts after this test valid and keeps the knob's index within 0 to kNumSlots - 1. A
// null component gives false.
bool ModulationManager::isKnob (const juce::Component* c) const
{
    const auto* knob = dynamic_cast<const ModulationAmountKnob*> (c);
    if (knob == nullptr)
        return false;
    const int i = knob->getIndex();
    return i >= 0 && i < kNumSlots
           && (knob == amountKnobs[(size_t) i].get() || knob == hoverKnobs[(size_t) i].get()
               || knob == sourceKnobs[(size_t) i].get());
}

// Follows the links from one slot to the end of its chain and leaves the start out. With links 2
// to 5 and 5 to 7, starting at 2 gives {5, 7} and starting at 7 gives an empty list. The visited
// set ends the walk if the links run in a circle: 2 to 5 and 5 to 2 gives just {5}.
std::vector<int> ModulationManager::walk (const std::map<int, int>& links, int from)
{
    std::vector<int> chain;
    std::set<int> visited { from };
    for (auto link = links.find (from); link != links.end(); link = links.find (link->second))
    {
        if (! visited.insert (link->second).second)
            break;
        chain.push_back (link->second);
    }
    return chain;
}

//==============================================================================
void ModulationManager::parentHierarchyChanged()
{
    SynthSection::parentHierarchyChanged();
    // The meters need the engine's readouts, which are within reach only once the overlay has a
    // parent interface. Being moved to another parent later does not build them a second time.
    if (meters.empty())
        if (SynthBase* synth = getSynthBase())
            buildMeters (*synth);
    if (! smoothedSourceValues.empty())
        return;
    // Seeds one entry per source at zero, once, so that the smoothed levels survive later changes
    // of the hierarchy.
    for (auto& [name, button] : modulationButtons)
        smoothedSourceValues[name] = { 0.0f, 0.0f, 0.0f, 0.0f };
}

void ModulationManager::resized()
{
    expansionBox.setColor (findColour (Skin::kBody, true));
    destinationHolder.setBounds (getLocalBounds());
    positionMeters();
    // The source knobs were placed for the old size, so the chosen source is dropped and they are
    // hidden. They get new bounds when a source is pressed again.
    clearCurrentSource();
    SynthSection::resized();
    // Comes last because the tiles' knobs, and an open expansion box, are placed from the bounds
    // that the steps above have settled.
    positionAmountKnobs();
}

// Draws nothing itself; a repaint of the background is used as the moment to put the meters and
// amount knobs back over their controls.
void ModulationManager::paintBackground (juce::Graphics&) { positionAmountKnobs(); }

void ModulationManager::reset()
{
    // A connect, disconnect or write in progress brings the knobs and meters up to date itself.
    // Refreshing here in the middle of it would read values that are only partly written.
    if (changingConnections)
        return;
    for (auto& [name, button] : modulationButtons)
        if (button != nullptr)
            button->setForceEnableModulationSource();
    setModulationAmounts();
    // Before the first layout there is no size to place knobs in; resized does it then.
    if (getWidth() > 0)
        positionAmountKnobs();
    rebuildAuxLinks();
    // A connection made elsewhere (the matrix, a host undo) shows or hides
    // its meter now, not at the next layout.
    positionMeters();
}

//==============================================================================
void ModulationManager::connectModulation (const std::string& source, const std::string& destination)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr || source.empty() || destination.empty())
        return;
    // If the interface calls back into reset or setModulationAmounts while it connects, they
    // return at once and the knobs keep their values.
    changingConnections = true;
    // The link reuses the pair's active connection or claims the first
    // free slot (never the one whose own amount is the destination), gives
    // a new one a linear remap and tells the interface.
    gui->connectModulation (source, destination);
    modulationsChanged (destination);
    changingConnections = false;
}

// Takes a connection away and, if it modulated another connection's amount, first hands the depth
// back to that connection. A pair that is not connected just has the knobs placed again.
void ModulationManager::disconnectModulation (const std::string& source, const std::string& destination)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr || source.empty() || destination.empty())
        return;
    rozoz::ModulationConnection* connection = findConnection (source, destination);
    if (connection == nullptr)
    {
        positionAmountKnobs();
        return;
    }
    const int a = connection->processor->getIndex();
    if (auto target = auxTargets.find (a); target != auxTargets.end())
    {
        // The modulated connection takes back the depth the aux showed.
        const int m = target->second;
        // Read while the connection still exists, and before the link is cut, because this slot
        // holds the depth that has to be handed back.
        const float x = slotControl (a, "_amount");
        // The link has to go before the knob is set. sliderValueChanged walks the links to find
        // the slot to write, and with the link in place it would write back to the aux instead of
        // to slot m.
        clearAuxLink (a);
        if (ModulationAmountKnob* knob = getAmountKnob (m))
        {
            // JUCE sends no change for a value the slider already has, and the knob normally shows
            // 2x already. A silent detour through another value makes the next call notify: with x
            // = 0.3 it goes to -0.3 and then 0.6. With x = 0 both would be 0, so the detour is 1.
            knob->setValue (x == 0.0f ? 1.0 : -x, juce::dontSendNotification);
            knob->setValue (2.0 * x, juce::sendNotificationSync);
        }
    }
    // The flag is not counted. The knob change above runs through setModulationValues, which
    // lowers the flag when it ends, so it is raised only after that.
    changingConnections = true;
    gui->disconnectModulation (source, destination);
    modulationsChanged (destination);
    changingConnections = false;
    positionAmountKnobs();
}

// Writes the four controls of a connection to the synth, then lets the frame, the matrix row and
// the knobs show them. An empty name or an amount that is not finite changes nothing, so an unused
// slot can be passed in without harm to the others.
void ModulationManager::setModulationValues (const std::string& source, const std::string& destination, float amount,
                                             bool bipolar, bool stereo, bool bypass)
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr || source.empty() || destination.empty() || ! std::isfinite (amount))
        return;
    changingConnections = true;
    const int n = synth->getConnectionIndex (source, destination);
    if (n >= 0)
    {
        const std::string prefix = "modulation_" + std::to_string (n + 1);
        const std::pair<std::string, float> values[] = { { prefix + "_amount", amount },
                                                         { prefix + "_bipolar", bipolar ? 1.0f : 0.0f },
                                                         { prefix + "_stereo", stereo ? 1.0f : 0.0f },
                                                         { prefix + "_bypass", bypass ? 1.0f : 0.0f } };
        // The synth gets the values first. The frame's controls are then set without a
        // notification, so showing them does not come back as another edit.
        for (const auto& [name, value] : values)
            synth->valueChanged (name, value);
        if (FullInterface* frame = findParentFullInterface (this))
            for (const auto& [name, value] : values)
                frame->setValue (name, value, juce::dontSendNotification);
    }
    // The connection's matrix row shows the values and is chosen; the knobs
    // keep theirs until the write ends.
    const int k = connectionIndex (source, destination);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->refreshModulationRow (k);
    if (k >= 0)
    {
        // Called for this slot directly, since setModulationAmounts would return while the flag is
        // up. It also updates the knobs of slots linked to this one.
        setModulationAmount (k, amount);
        for (ModulationAmountKnob* knob : { getAmountKnob (k), getHoverKnob (k), getSourceKnob (k) })
            knob->setBipolarFlag (bipolar);
    }
    changingConnections = false;
}

// Shows an amount on the knobs of a slot and of the slots linked to it. Nothing is written to the
// engine, and no notification is sent that would lead back to sliderValueChanged.
void ModulationManager::setModulationAmount (int index, float amount)
{
    if (index < 0 || index >= kNumSlots || ! std::isfinite (amount))
        return;
    auto show = [this] (int slot, float value) {
        for (ModulationAmountKnob* knob : { getAmountKnob (slot), getHoverKnob (slot), getSourceKnob (slot) })
        {
            knob->setValue (value, juce::dontSendNotification);
            knob->redoImage();
        }
    };
    show (index, amount);
    float value = amount;
    // Each link towards a target doubles the value. If slot 3 holds 0.25 and modulates the amount
    // of slot 5, slot 5 shows 0.5; if slot 5 in turn modulated slot 8, that would show 1.0.
    for (int target : walk (auxTargets, index))
        show (target, value *= 2.0f);
    // Towards the sources the value halves at each link, the reverse of the step above. value has
    // to start from amount again because the loop before has changed it.
    value = amount;
    for (int source : walk (auxSources, index))
        show (source, value *= 0.5f);

    // The end of the chain is the connection that reaches a real parameter; the ones before it
    // point at amounts. factor is 2 for each link on the way there, so no link gives 1 and two
    // links give 4.
    const auto targets = walk (auxTargets, index);
    const int last = targets.empty() ? index : targets.back();
    const float factor = std::ldexp (1.0f, (int) targets.size());
    float multiplier = 1.0f;
    if (SynthBase* synth = getSynthBase())
    {
        auto& bank = synth->getModulationBank();
        if (last < (int) bank.size())
        {
            const std::string& destination = bank[(size_t) last]->destinationName;
            if (Parameters::isParameter (destination))
            {
                const ValueDetails& d = Parameters::getDetails (destination);
                // On linear and indexed parameters the knob's readout is scaled to the parameter's
                // range. With a range of 0 to 100 and one link the multiplier is 200, so the aux's
                // 0.25 stands for 50, just as 0.5 does on the slot it modulates. For other scales,
                // or with no parameter at the end, it stays 1.
                if (d.valueScale == ValueDetails::kIndexed || d.valueScale == ValueDetails::kLinear)
                    multiplier = (d.maximum - d.minimum) * factor;
            }
        }
    }
    for (ModulationAmountKnob* knob : { getAmountKnob (index), getHoverKnob (index), getSourceKnob (index) })
        knob->setDisplayMultiplyOverride (multiplier);
}

// Loads the knobs from the engine's controls. It does nothing during a write, which would
// otherwise have its knobs overwritten by old values.
void ModulationManager::setModulationAmounts()
{
    if (changingConnections || getSynthBase() == nullptr)
        return;
    // A slot whose amount is modulated by another is left out: its depth is held by the aux, and
    // its own control was set to zero when the link was made. The call for the slot at the head of
    // the chain fills in its knobs.
    for (int n = 0; n < kNumSlots; ++n)
        if (auxSources.count (n) == 0)
            setModulationAmount (n, slotControl (n, "_amount"));
    // Source knobs are not touched here; showSourceKnobs sets their flags when it shows them.
    for (int n = 0; n < kNumSlots; ++n)
        for (ModulationAmountKnob* knob : { getAmountKnob (n), getHoverKnob (n) })
        {
            knob->setBipolarFlag (slotControl (n, "_bipolar") != 0.0f);
            knob->setStereo (slotControl (n, "_stereo") != 0.0f);
            knob->setBypass (slotControl (n, "_bypass") != 0.0f);
            knob->setColors();
        }
}

// Records that slot a modulates the amount of slot m. The maps hold the link in both directions
// and must change together, since walk is used on both. A link of a slot to itself or to an index
// out of range is refused.
void ModulationManager::setAuxLink (int a, int m)
{
    if (a == m || a < 0 || m < 0 || a >= kNumSlots || m >= kNumSlots)
        return;
    auxSources[m] = a;
    auxTargets[a] = m;
    // The knobs of slot m stand for the aux's amount from now on. dragOutMoved reads the alternate
    // name to refuse a second aux on the same knob.
    for (ModulationAmountKnob* knob : { getHoverKnob (m), getAmountKnob (m) })
        knob->setAlternateControl (amountName (a));
}

void ModulationManager::clearAuxLink (int a)
{
    auto target = auxTargets.find (a);
    if (target == auxTargets.end())
        return;
    // Copied before the erase, which invalidates the iterator it is read from.
    const int m = target->second;
    for (ModulationAmountKnob* knob : { getHoverKnob (m), getAmountKnob (m) })
        knob->clearAlternateControl();
    auxTargets.erase (target);
    auxSources.erase (m);
}

// Derives the links afresh from the bank, so connections made or removed by other means than a
// drag are covered as well. Without a synth the links simply end up empty.
void ModulationManager::rebuildAuxLinks()
{
    for (int n = 0; n < kNumSlots; ++n)
        for (ModulationAmountKnob* knob : { getAmountKnob (n), getHoverKnob (n), getSourceKnob (n) })
            knob->clearAlternateControl();
    auxTargets.clear();
    auxSources.clear();
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return;
    auto& bank = synth->getModulationBank();
    // A destination that is the name of an amount marks an aux connection. If slot 3 has the
    // destination "modulation_6_amount", the link made is 3 to 5.
    for (size_t n = 0; n < bank.size() && n < (size_t) kNumSlots; ++n)
        if (auto knob = amountKnobsByName.find (bank[n]->destinationName); knob != amountKnobsByName.end())
            setAuxLink ((int) n, knob->second->getIndex());
}

// Searches among the source's connections and gives null when the pair is not connected. The bank
// owns the result.
rozoz::ModulationConnection* ModulationManager::findConnection (const std::string& source,
                                                                 const std::string& destination) const
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return nullptr;
    for (auto* connection : synth->getSourceConnections (source))
        if (connection->destinationName == destination)
            return connection;
    return nullptr;
}

// Gives the slot of a connected pair, found through the destination's connections, or -1.
int ModulationManager::connectionIndex (const std::string& source, const std::string& destination) const
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return -1;
    for (auto* connection : synth->getDestinationConnections (destination))
        if (connection->sourceName == source)
            return connection->processor->getIndex();
    return -1;
}

// Finds the connection a knob edits. For a knob whose amount is modulated this is the aux at the
// far end of the chain, because that slot holds the depth. The entry may be an unused one with
// empty names, so callers check the names; null means the component is no amount knob or there is
// no synth.
rozoz::ModulationConnection* ModulationManager::connectionOfKnob (const juce::Component* component) const
{
    const auto* knob = dynamic_cast<const ModulationAmountKnob*> (component);
    SynthBase* synth = getSynthBase();
    if (knob == nullptr || knob->getIndex() < 0 || synth == nullptr)
        return nullptr;
    const auto chain = walk (auxSources, knob->getIndex());
    const int slot = chain.empty() ? knob->getIndex() : chain.back();
    auto& bank = synth->getModulationBank();
    return slot < (int) bank.size() ? bank[(size_t) slot].get() : nullptr;
}

//==============================================================================
void ModulationManager::refreshKnobFlags (ModulationAmountKnob* knob,
                                          const rozoz::ModulationConnection* connection) const
{
    // The flags come from the slot of the connection passed in, which need not be the knob's own
    // slot.
    const int slot = connection->processor->getIndex();
    knob->setBipolarFlag (slotControl (slot, "_bipolar") != 0.0f);
    knob->setStereo (slotControl (slot, "_stereo") != 0.0f);
    knob->setBypass (slotControl (slot, "_bypass") != 0.0f);
    knob->setColors();
}

void ModulationManager::positionAmountKnobs()
{
    positionMeters();
    // Everything is hidden first, so the knob of a connection that no longer exists stays hidden.
    // The pass over the sources then shows those in use, including the ones in an open expansion
    // box.
    for (auto& knob : amountKnobs)
        knob->setVisible (false);
    for (auto& [name, button] : modulationButtons)
        if (button != nullptr)
            positionSourceKnobs (button);
}

// Lays out the knobs of one source in its tile, or swaps them for the expand button when there are
// too many.
void ModulationManager::positionSourceKnobs (ModulationButton* button)
{
    SynthBase* synth = getSynthBase();
    if (synth == nullptr || button == nullptr)
        return;
    const juce::Rectangle<int> area = button->getModulationAreaBounds();
    const auto connections = synth->getSourceConnections (button->getName().toStdString());
    const int n = (int) connections.size();
    // Knobs are a third of the tile's width and square, so the tile holds three per whole row. An
    // area of 60 by 40 has floor(120 / 60) = 2 rows and takes 6 knobs; a seventh connection brings
    // in the expand button. The max avoids a division by zero before the tile has a width.
    const int capacity = 3 * (int) std::floor (3.0 * area.getHeight() / std::max (area.getWidth(), 1));
    const bool showing = button->isShowing() || isShowingInHierarchy (button);
    ExpandModulationButton* expand = getExpandButton (button->getName().toStdString());
    if (n > capacity)
    {
        // More than the tile holds: the knobs move to the expansion box and
        // a button with a dot per connection takes their place.
        std::vector<ModulationAmountKnob*> knobs;
        std::vector<juce::Colour> colours;
        for (auto* connection : connections)
            if (ModulationAmountKnob* knob = getAmountKnob (connection->processor->getIndex()))
            {
                knob->attachDestination (sliderNamed (connection->destinationName), connection->destinationName);
                knob->setVisible (false);
                knobs.push_back (knob);
                colours.push_back (knob->findColour (Skin::kRotaryArc, true));
            }
        if (expand != nullptr)
        {
            expand->setBounds (getLocalArea (button, area));
            expand->setVisible (showing);
            expand->toFront (false);
            // The list has to be handed over before openExpansion below, which lays out the knobs
            // it reads from this button.
            expand->setKnobs (std::move (knobs), std::move (colours));
            // An open box is laid out again, as its knobs were just hidden and connections may
            // have been added or removed.
            if (openExpandButton == expand)
                openExpansion (button->getName().toStdString());
        }
        return;
    }
    if (expand != nullptr)
    {
        // The connections fit in the tile again, so a box still open for this source is closed
        // before its knobs are placed in the tile.
        expand->setVisible (false);
        if (openExpandButton == expand)
            closeExpansion();
    }
    const juce::Point<int> origin = getLocalPoint (button, juce::Point<int>());
    const int w = area.getWidth();
    for (int i = 0; i < n; ++i)
    {
        ModulationAmountKnob* knob = getAmountKnob (connections[(size_t) i]->processor->getIndex());
        if (knob == nullptr)
            continue;
        // Knobs fill rows of three from the left, starting with the bottom row.
        const int col = i % 3, row = i / 3;
        // Taking the floor of both edges leaves no gap or overlap when the width does not divide
        // by three: a width of 50 gives edges 0, 16, 33 and 50, so the knobs are 16, 17 and 17
        // wide.
        const int left = (int) std::floor (col * w / 3.0);
        const int size = (int) std::floor ((col + 1) * w / 3.0) - left;
        const int x = origin.x + area.getX() + left;
        const int y = origin.y + area.getY() + area.getHeight() - (row + 1) * size;
        knob->setBounds (x, y, size, size);
        knob->setVisible (showing);
        // Within 150 pixels of a side edge the popup opens towards the middle; the right edge is
        // tested first.
        if (getWidth() - knob->getRight() < 150)
            knob->setPopupPlacement (juce::BubbleComponent::left);
        else if (knob->getX() < 150)
            knob->setPopupPlacement (juce::BubbleComponent::right);
        else
            knob->setPopupPlacement (juce::BubbleComponent::below);
        const std::string& destination = connections[(size_t) i]->destinationName;
        knob->attachDestination (sliderNamed (destination), destination);
        knob->setMouseClickGrabsKeyboardFocus (true);
        knob->redoImage();
    }
}

// Lines up one hover knob for each connection of a control along the side its placement names, and
// hides the hover knobs of other controls.
void ModulationManager::showHoverKnobs (SynthSlider* control, bool shown)
{
    SynthBase* synth = getSynthBase();
    // The row stays as it is while an amount is being edited. The last test lets through only the
    // very slider that is registered under its name, so a knob or an unregistered control gets no
    // row.
    if (editingAmount || synth == nullptr || control == nullptr
        || sliderNamed (control->getName().toStdString()) != control)
        return;
    const int d = (int) (getSizeRatio() * 24.0f);
    std::vector<ModulationAmountKnob*> list;
    bool gap = false;
    for (auto* connection : synth->getDestinationConnections (control->getName().toStdString()))
    {
        ModulationAmountKnob* knob = getHoverKnob (connection->processor->getIndex());
        // The chosen source already has its own knob at this control, placed by showSourceKnobs,
        // so its hover knob is left out and a gap is kept for it.
        if (currentSource != nullptr && connection->sourceName == currentSource->getName().toStdString())
            gap = true;
        else
            list.push_back (knob);
        // A knob whose amount is modulated keeps the chain value that setModulationAmount gave it;
        // reading its own control would show the zero left there.
        if (knob->getAlternateName().isEmpty())
        {
            knob->setValue (slotControl (connection->processor->getIndex(), "_amount"), juce::dontSendNotification);
            knob->redoImage();
        }
        knob->showSourcePrefix (connection->sourceName);
        refreshKnobFlags (knob, connection);
    }
    if (gap)
    {
        // Puts the gap exactly in the middle, where the source knob sits. Knobs A and B become A,
        // gap, B. With A, B and C the gap goes in at index 2, which makes four entries, and an
        // empty one at the end makes five, so index 2 is the middle again.
        list.insert (list.begin() + (std::ptrdiff_t) ((list.size() + 1) / 2), nullptr);
        if (list.size() % 2 == 0)
            list.push_back (nullptr);
    }
    const auto b = getLocalArea (control->getParentComponent(), control->getBounds());
    const int placement = control->getModulationPlacement();
    // Half the length of the row, to centre it on the control. Three places of 24 give 36, so the
    // middle place starts 12 before the centre, the same spot showSourceKnobs works out.
    const int m = ((int) list.size() * d) / 2;
    juce::Point<int> start, step;
    if (placement == juce::BubbleComponent::below)
        start = { b.getCentreX() - m, b.getBottom() }, step = { d, 0 };
    else if (placement == juce::BubbleComponent::above)
        start = { b.getCentreX() - m, b.getY() - d }, step = { d, 0 };
    else if (placement == juce::BubbleComponent::left)
        start = { b.getX() - d, b.getCentreY() - m }, step = { 0, d };
    else
        start = { b.getRight(), b.getCentreY() - m }, step = { 0, d };

    for (auto& knob : hoverKnobs)
        if (knob->isVisible() && std::find (list.begin(), list.end(), knob.get()) == list.end())
            knob->setShownState (false);
    // Empty entries draw nothing but still count in k, which is what keeps the gap open.
    for (size_t k = 0; k < list.size(); ++k)
        if (ModulationAmountKnob* knob = list[k])
        {
            knob->setPopupPlacement (placement);
            knob->setBounds (start.x + (int) k * step.x, start.y + (int) k * step.y, d, d);
            knob->setHoverShown (shown);
            knob->setShownState (shown);
            knob->redoImage();
        }
}

// Shows one knob of the current source beside each control it modulates. Without a current source
// it changes nothing.
void ModulationManager::showSourceKnobs()
{
    SynthBase* synth = getSynthBase();
    if (currentSource == nullptr || synth == nullptr)
        return;
    const int d = (int) (getSizeRatio() * 24.0f);
    const std::string sourceName = currentSource->getName().toStdString();
    std::set<ModulationAmountKnob*> used;
    for (auto* connection : synth->getSourceConnections (sourceName))
    {
        ModulationAmountKnob* knob = getSourceKnob (connection->processor->getIndex());
        // dragOutMoved looks at this mark and does not treat the pointer crossing such a knob as
        // leaving the target.
        knob->markCurrentModulator (true);
        if (knob->getAlternateName().isEmpty())
            knob->setValue (slotControl (connection->processor->getIndex(), "_amount"), juce::dontSendNotification);
        knob->showSourcePrefix (sourceName);
        refreshKnobFlags (knob, connection);
        // A destination without a registered slider, such as another connection's amount, has no
        // control to sit beside. Its knob is not added to used and is hidden at the end.
        auto found = modulatableSliders.find (connection->destinationName);
        if (found == modulatableSliders.end())
            continue;
        SynthSlider* control = found->second;
        if (control == nullptr)
            return;
        const auto b = getLocalArea (control->getParentComponent(), control->getBounds());
        const int placement = control->getModulationPlacement();
        knob->setPopupPlacement (placement);
        // Below the control is the starting position; the branches change just the coordinates
        // that differ for the other sides.
        int x = b.getCentreX() - d / 2, y = b.getBottom();
        if (placement == juce::BubbleComponent::above)
            y = b.getY() - d;
        else if (placement == juce::BubbleComponent::left || placement == juce::BubbleComponent::right)
        {
            y = b.getCentreY() - d / 2;
            x = placement == juce::BubbleComponent::left ? b.getX() - d : b.getRight();
        }
        knob->setBounds (x, y, d, d);
        knob->setShownState (isShowingInHierarchy (control));
        used.insert (knob);
    }
    for (auto& knob : sourceKnobs)
        if (used.count (knob.get()) == 0)
            knob->setShownState (false);
}

// Takes away the hover knobs of slots that lost their connection or whose control is no longer on
// screen. showHoverKnobs cannot do this alone, as it runs only for a control that is being shown.
void ModulationManager::hideStaleHoverKnobs()
{
    SynthBase* synth = getSynthBase();
    if (editingAmount || synth == nullptr)
        return;
    auto& bank = synth->getModulationBank();
    for (int n = 0; n < kNumSlots && n < (int) bank.size(); ++n)
    {
        const auto& c = *bank[(size_t) n];
        SynthSlider* control = c.destinationName.empty() ? nullptr : sliderNamed (c.destinationName);
        // No source, no registered slider or a hidden control each make the knob stale.
        if (c.sourceName.empty() || control == nullptr || ! isShowingInHierarchy (control))
            getHoverKnob (n)->vanishNow();
    }
}

// Lets go of the pressed source, hides its knobs and reloads the knob values from the engine.
void ModulationManager::clearCurrentSource()
{
    if (currentSource != nullptr)
        for (auto& knob : sourceKnobs)
            if (knob->isVisible())
                knob->setShownState (false);
    currentSource = nullptr;
    setModulationAmounts();
}

ExpandModulationButton* ModulationManager::getExpandButton (const std::string& source) const
{
    auto found = expandButtons.find (source);
    return found != expandButtons.end() ? found->second.get() : nullptr;
}

void ModulationManager::openExpansion (const std::string& source)
{
    ExpandModulationButton* expand = getExpandButton (source);
    auto button = modulationButtons.find (source);
    if (expand == nullptr || button == modulationButtons.end() || button->second == nullptr)
        return;
    openExpandButton = expand;
    const auto& knobs = expand->getKnobs();
    const int n = (int) knobs.size();
    // Height over width of the button decides the number of columns; the max covers a button
    // without a width.
    const float aspect = (float) expand->getHeight() / (float) std::max (1, expand->getWidth());
    const int c = ExpandModulationButton::columnsFor (n, aspect);
    // Cells are 30 pixels with a border of 5 around them, and the rows are rounded up. Seven knobs
    // in 3 columns need (7 + 2) / 3 = 3 rows, so the box is 100 by 100.
    const int width = 30 * c + 10, height = 30 * ((n + c - 1) / c) + 10;
    const auto tile = getLocalArea (button->second->getParentComponent(), button->second->getBounds());
    // Centred under the source's tile, then pushed back inside the overlay. The limit at the right
    // is applied after the one at the left.
    int x = std::max (0, tile.getX() + (tile.getWidth() - width) / 2);
    x = std::min (x, getWidth() - width);
    const int y = std::min (tile.getBottom(), getHeight() - height);
    expansionBox.setKnobs (knobs);
    expansionBox.setBounds (x, y, width, height);
    expansionBox.setRounding (2.0f * findValue (Skin::kBodyRounding));
    expansionBox.setVisible (true);
    expansionBox.toFront (false);
    for (int k = 0; k < n; ++k)
    {
        ModulationAmountKnob* knob = knobs[(size_t) k];
        // Fills from the bottom row upwards, as in the tiles. In the 100 by 100 box, knob 0 has
        // its top at y + 65 and knob 4, in the second column and row, lies at x + 35, y + 35.
        knob->setBounds (x + 5 + 30 * (k % c), y + height - 35 - 30 * (k / c), 30, 30);
        // The box takes the keyboard focus below, and a click on one of its knobs should not pull
        // it away. positionSourceKnobs turns this on again for knobs that go back to a tile.
        knob->setMouseClickGrabsKeyboardFocus (false);
        knob->setVisible (true);
        knob->toFront (false);
        knob->redoImage();
        // The box draws with the widgets on top; its knobs come after it.
        knob->getQuadComponent().setAlwaysOnTop (true);
    }
    if (expansionBox.isShowing())
        expansionBox.grabKeyboardFocus();
}

void ModulationManager::closeExpansion()
{
    if (openExpandButton == nullptr)
        return;
    // Undoes what openExpansion did to the knobs, so it has to run while the box still has its
    // list.
    for (ModulationAmountKnob* knob : expansionBox.getKnobs())
    {
        knob->setVisible (false);
        knob->getQuadComponent().setAlwaysOnTop (false);
    }
    expansionBox.setKnobs ({});
    expansionBox.setVisible (false);
    openExpandButton = nullptr;
}

void ModulationManager::buttonClicked (juce::Button* clicked)
{
    for (auto& [source, expand] : expandButtons)
        if (expand.get() == clicked)
        {
            // closeExpansion clears openExpandButton, so the old value is kept to tell the two
            // cases apart: a click on the button of the open box only closes it, while a click on
            // another closes the first box and opens the new one.
            ExpandModulationButton* wasOpen = openExpandButton;
            closeExpansion();
            if (wasOpen != expand.get())
                openExpansion (source);
            return;
        }
    SynthSection::buttonClicked (clicked);
}

void ModulationManager::buildMeters (SynthBase& synth)
{
    // A knob's meter is a ring around it, any other control's a bar; each
    // scrolling view gets sets of its own, clipped to it.
    struct Entry
    {
        SynthSlider* slider;
        const rozoz::StatusProbe *mono, *poly;
        juce::Viewport* viewport;
        bool rotary;
    };
    // Two passes are needed because a multi-quad is told its number of quads when it is built. The
    // first pass counts the meters per view and shape, and the second hands out the places.
    std::vector<std::pair<std::string, Entry>> entries;
    std::map<std::pair<juce::Viewport*, bool>, int> counts;
    for (const auto& [name, slider] : modulatableSliders)
    {
        // A control without a mono readout in the engine gets no meter.
        const rozoz::StatusProbe* mono = synth.getEngine().getModulationReadout (name, false);
        if (mono == nullptr || slider == nullptr)
            continue;
        const rozoz::StatusProbe* poly =
            polyDestinations.count (name) > 0 ? synth.getEngine().getModulationReadout (name, true) : nullptr;
        const auto style = slider->getSliderStyle();
        // Text and curve sliders may use a rotary style but are not drawn as knobs, so they get
        // the bar.
        const bool rotary =
            (style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
             || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag)
            && ! slider->isTextSlider() && ! slider->isCurveSlider();
        auto* viewport = slider->findParentComponentOfClass<juce::Viewport>();
        entries.push_back ({ name, { slider, mono, poly, viewport, rotary } });
        ++counts[{ viewport, rotary }];
    }
    std::map<std::pair<juce::Viewport*, bool>, OpenGlMultiQuad*> sets;
    for (const auto& [key, count] : counts)
    {
        MeterSet set;
        set.viewport = key.first;
        set.rotary = key.second;
        set.quads = std::make_unique<OpenGlMultiQuad> (
            count, key.second ? Shaders::kRotaryModulation : Shaders::kLinearModulation, "meters");
        set.quads->setTargetComponent (this);
        // The viewport is null for controls outside a scrolling view, and that value forms a group
        // of its own.
        set.quads->setScissorComponent (key.first);
        // The raw pointer stays good after the set is moved into meterSets, since the move passes
        // on ownership and leaves the quad where it is on the heap.
        sets[key] = set.quads.get();
        meterSets.push_back (std::move (set));
    }
    for (auto& [name, e] : entries)
    {
        // The counts are used up as places are given out: three meters in a group get the indices
        // 2, 1 and 0, so none is shared.
        const int index = --counts[{ e.viewport, e.rotary }];
        auto meter =
            std::make_unique<ModulationMeter> (e.mono, e.poly, e.slider, sets[{ e.viewport, e.rotary }], index);
        addChildComponent (*meter);
        // Keeps the meters behind the knobs and targets, which have to receive the pointer.
        meter->toBack();
        meters[name] = std::move (meter);
    }
    setMeterColours();
    positionMeters();
}

// Reads the colours from the skin each time. drawMeters calls it per frame, so a change of the
// skin shows without the meters being rebuilt.
void ModulationManager::setMeterColours()
{
    const juce::Colour left = findColour (Skin::kModulationMeterLeft, true);
    const juce::Colour right = findColour (Skin::kModulationMeterRight, true);
    const juce::Colour both = findColour (Skin::kModulationMeter, true);
    const float thickness = findValue (Skin::kKnobModMeterArcThickness);
    for (auto& set : meterSets)
    {
        set.quads->setColor (left);
        set.quads->setAltColor (right);
        set.quads->setModColor (both);
        if (set.rotary)
            set.quads->setThickness (thickness, true);
    }
    for (OpenGlQuad* highlight : { &rotaryHighlight, &linearHighlight })
    {
        highlight->setColor (both);
        highlight->setAltColor (both);
        highlight->setModColor (both);
    }
}

ModulationMeter* ModulationManager::getMeter (const std::string& name) const
{
    auto found = meters.find (name);
    return found != meters.end() ? found->second.get() : nullptr;
}

// Places the meters over their controls and shows those with at least one connection. Controls
// that have no parent at the moment are skipped, as their position cannot be converted.
void ModulationManager::positionMeters()
{
    SynthBase* synth = getSynthBase();
    for (auto& [name, meter] : meters)
    {
        SynthSlider* control = meter->getControl();
        if (control == nullptr || control->getParentComponent() == nullptr)
            continue;
        meter->setBounds (getLocalArea (control, control->getModulationMeterBounds()));
        const bool modulated = synth != nullptr && ! synth->getDestinationConnections (name).empty();
        meter->setModulated (modulated);
        meter->setVisible (modulated);
    }
}

// Refreshes whether one control's meter shows, without moving any meters.
void ModulationManager::updateMetersOf (const std::string& name)
{
    ModulationMeter* meter = getMeter (name);
    SynthBase* synth = getSynthBase();
    if (meter == nullptr || synth == nullptr)
        return;
    const bool modulated = ! synth->getDestinationConnections (name).empty();
    meter->setModulated (modulated);
    meter->setVisible (modulated);
}

// Draws the range of a knob's amount over the meter of the control it modulates. It leaves things
// as they are if the slot's destination has no meter, as with another connection's amount, or if
// the control is hidden.
void ModulationManager::showAmountHighlight (ModulationAmountKnob* knob)
{
    SynthBase* synth = getSynthBase();
    if (knob == nullptr || synth == nullptr)
        return;
    auto& bank = synth->getModulationBank();
    const int slot = knob->getIndex();
    if (slot < 0 || slot >= (int) bank.size())
        return;
    ModulationMeter* meter = getMeter (bank[(size_t) slot]->destinationName);
    if (meter == nullptr || meter->getControl() == nullptr || ! isShowingInHierarchy (meter->getControl()))
        return;
    // The quad takes its shape from the meter's bounds, so these have to be current first.
    positionMeters();
    highlightMeter = meter;
    // Ring and bar each have their own quad, and just one is active. The target component set here
    // stays after the highlight is cleared, and renderOpenGlComponents uses it while the range
    // fades.
    OpenGlQuad& shown = meter->isRotary() ? rotaryHighlight : linearHighlight;
    OpenGlQuad& other = meter->isRotary() ? linearHighlight : rotaryHighlight;
    other.setActive (false);
    shown.setTargetComponent (meter);
    meter->setAmountQuadVertices (shown);
    meter->setModulationAmountQuad (shown, (float) knob->getValue(), knob->isBipolarFlag());
    if (meter->isRotary())
        shown.setThickness (2.0f);
    shown.setAlpha (1.0f);
    shown.setActive (true);
}

void ModulationManager::clearAmountHighlight()
{
    // While an amount is dragged its range stays, even when the pointer wanders off the knob.
    if (editingAmount)
        return;
    // The ranges fade out over the meter they were drawn on.
    highlightMeter = nullptr;
    rotaryHighlight.setAlpha (0.0f);
    linearHighlight.setAlpha (0.0f);
}

// Turns the time since the last frame into the share of the remaining distance to cover, so the
// pace hardly depends on the frame rate. 16 ms gives 0.24, and from about 67 ms on it is 1, a jump
// to the target. The limits keep a clock that stands still or runs back from moving the value the
// wrong way.
float ModulationManager::smoothingFactor (double elapsedMs)
{
    if (! std::isfinite (elapsedMs))
        return 1.0f;
    return (float) juce::jlimit (0.0, 1.0, elapsedMs / 1000.0 * 0.25 * 60.0);
}

// Points into the manager's own map and is null for an unknown source. The values are in the range
// 0 to 1, one per lane.
const std::array<float, 4>* ModulationManager::getSmoothedSourceValues (const std::string& name) const
{
    auto found = smoothedSourceValues.find (name);
    return found != smoothedSourceValues.end() ? &found->second : nullptr;
}

// The dot stands in for the source only while the drag is over nothing that has taken it. The
// first test also lets the drawing code use dragSourceButton without another check.
bool ModulationManager::isDragDotShown() const
{
    return dragSourceButton != nullptr && currentDestination == nullptr && currentAuxKnob == nullptr;
}

//==============================================================================
void ModulationManager::dragOutStarted (ModulationButton* button, const juce::MouseEvent& e)
{
    // Without a free slot the drag could not connect anything. dragging stays false, so the later
    // moves return at once.
    if (! anySlotFree())
        return;
    dragPosition = e.getEventRelativeTo (this).getPosition();
    dragSourceButton = button;
    dragging = true;
    destinationHolder.setBounds (getLocalBounds());
    destinationHolder.setVisible (true);
    // The targets come to the front and the amount knobs go above them, so a drag can land on a
    // knob and modulate its amount.
    destinationHolder.toFront (false);
    for (auto& knob : amountKnobs)
        knob->toFront (false);

    const int margin = (int) findValue (Skin::kWidgetMargin);
    std::set<std::string> connected;
    if (SynthBase* synth = getSynthBase())
        for (auto* connection : synth->getSourceConnections (button->getName().toStdString()))
            connected.insert (connection->destinationName);
    // Collected anew for each drag. A null entry stands for the targets outside any scrolling
    // view; drawDestinations goes through this list, so a missing entry would leave its targets
    // undrawn.
    destinationViewports.clear();
    for (auto& [name, destination] : destinations)
    {
        SynthSlider* control = sliderNamed (name);
        SynthSection* section = control != nullptr ? control->getSectionParent() : nullptr;
        // A control its section keeps out of the interface (a formant control
        // while the filter has another model) is in no window: not showing.
        const bool shown = control != nullptr && isShowingInHierarchy (control)
                           && (control->getTopLevelComponent() == getTopLevelComponent() || control->isShowing())
                           && (section == nullptr || section->isActive()) && name != button->getName().toStdString();
        destination->setVisible (shown);
        destination->setConnected (connected.count (name) > 0);
        destination->setMargin (margin);
        // Has to be cleared before getTargetRectangle is asked below. If it were left set by an
        // earlier drag, that would return the full bounds instead of the control's own shape.
        destination->setSpansCompanion (false);
        destination->setViewport (control != nullptr ? control->findParentComponentOfClass<juce::Viewport>() : nullptr);
        if (shown
            && std::find (destinationViewports.begin(), destinationViewports.end(), destination->getViewport())
                   == destinationViewports.end())
            destinationViewports.push_back (destination->getViewport());
        if (control == nullptr)
            continue;
        const auto bounds = getLocalArea (control->getParentComponent(), control->getBounds());
        // Set first because getTargetRectangle works from the target's current size.
        destination->setBounds (bounds);
        // A drop companion (the filter's response for its cutoff) takes the
        // source as well: the target spans both.
        juce::Component* companion = control->getDropCompanion();
        if (companion == nullptr || companion->getParentComponent() == nullptr)
            continue;
        // Moves the control's drawn shape into overlay coordinates, so that it can be joined with
        // the companion's area.
        const auto target = destination->getTargetRectangle().toNearestInt() + bounds.getPosition();
        const auto other = getLocalArea (companion->getParentComponent(), companion->getBounds());
        // A side that is empty is left out, so that its position cannot stretch the union.
        destination->setBounds (target.isEmpty() ? other : other.isEmpty() ? target : target.getUnion (other));
        destination->setSpansCompanion (true);
    }
}

// Connects for real as soon as the pointer is over a target, so the user hears the result, and
// undoes that when the pointer leaves. Releasing the button then simply keeps what is connected.
void ModulationManager::dragOutMoved (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    dragPosition = e.getEventRelativeTo (this).getPosition();
    juce::Component* hit = getComponentAt (dragPosition);
    ModulationAmountKnob* hitKnob = isKnob (hit) ? static_cast<ModulationAmountKnob*> (hit) : nullptr;
    // The chosen source's own knob appears right beside the target. Returning before the steps
    // below keeps the trial connection while the pointer crosses it.
    if (hitKnob != nullptr && hitKnob->isCurrentModulator())
        return;
    // Any of Shift, Ctrl or Alt makes the trial connection bipolar.
    const bool bipolar = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown();
    const std::string sourceName = currentSource != nullptr ? currentSource->getName().toStdString() : std::string();

    // Picks a depth that just reaches the end of the control's range. At 0.7 of the range a
    // one-sided amount is 0.3, and a two-sided one is 2 * 0.3 = 0.6, which is 0.3 to either side.
    // At least 0.25 is used, so a control near its top still moves visibly.
    auto trialAmount = [] (SynthSlider* control, bool twoSided) {
        const double u = control->valueToProportionOfLength (control->getValue());
        const double amount = twoSided ? 2.0 * std::min (u, 1.0 - u) : 1.0 - u;
        return (float) std::max (0.25, amount);
    };

    // The pointer has left the target, so the connection made on entering it is taken back.
    if (currentDestination != nullptr && currentDestination != hit && currentSource != nullptr)
    {
        currentDestination->setConnected (false);
        currentDestination = nullptr;
        if (currentDestinationSlider != nullptr)
            disconnectModulation (sourceName, currentDestinationSlider->getName().toStdString());
        currentDestinationSlider = nullptr;
        clearAmountHighlight();
    }
    if (currentAuxKnob != nullptr && currentAuxKnob != hit)
    {
        if (currentSource != nullptr)
        {
            // disconnectModulation also gives the knob back the depth it had before the aux took
            // it over.
            disconnectModulation (sourceName, currentAuxKnob->getOwnName().toStdString());
            currentAuxKnob = nullptr;
        }
    }
    else if (currentDestinationSlider != nullptr && bipolar != currentBipolar && currentSource != nullptr
             && hit == currentDestination)
    {
        // Still over the same target but with the modifier keys changed: the connection stays, and
        // gets its polarity and a newly computed amount.
        const std::string destination = currentDestinationSlider->getName().toStdString();
        setModulationValues (sourceName, destination, trialAmount (currentDestinationSlider, bipolar), bipolar,
                             false, false);
        currentBipolar = bipolar;
        showAmountHighlight (getSourceKnob (connectionIndex (sourceName, destination)));
    }

    if (hitKnob != nullptr)
    {
        const std::string own = hitKnob->getOwnName().toStdString();
        // A knob takes an aux only if it has none yet and this source is not connected to it. The
        // last test stops further moves over the same knob from repeating the steps.
        if (! hitKnob->isCurrentModulator() && hitKnob->getAlternateName().isEmpty() && currentSource != nullptr
            && findConnection (sourceName, own) == nullptr && currentAuxKnob != hitKnob)
        {
            // The depth moves from the knob's slot to the aux. A knob at 0.6 gives half = 0.3, its
            // own amount goes to 0, and once the link stands the knob shows 2 * 0.3 = 0.6 again.
            const float half = (float) hitKnob->getValue() * 0.5f;
            // Sent with a notification so that the zero reaches the engine. It has to happen
            // before setAuxLink; with the link in place sliderValueChanged would write to the
            // aux's slot.
            hitKnob->setValue (0.0, juce::sendNotificationSync);
            currentAuxKnob = hitKnob;
            connectModulation (sourceName, own);
            setModulationValues (sourceName, own, half, false, false, false);
            if (rozoz::ModulationConnection* connection = findConnection (sourceName, own))
            {
                const int a = connection->processor->getIndex();
                setAuxLink (a, hitKnob->getIndex());
                // Repeated after the link is set: the write above came too early to find the
                // linked knob.
                setModulationAmount (a, half);
            }
        }
        return;
    }

    if (hit == nullptr || currentSource == nullptr)
        return;
    ModulationDestination* destination = getDestination (hit->getName().toStdString());
    // Names are not unique among components, so the target found by name must also be the one
    // under the pointer.
    if (destination == nullptr || destination != hit)
        return;
    const std::string name = destination->getName().toStdString();
    // An existing connection is left as it is. currentDestination is not set for one made earlier,
    // so moving away does not remove it; further moves over the target just connected end here
    // too.
    if (findConnection (sourceName, name) != nullptr)
    {
        modulationsChanged (name);
        return;
    }
    SynthSlider* control = destination->getControl();
    const float amount = trialAmount (control, bipolar);
    currentDestination = destination;
    currentDestinationSlider = control;
    currentBipolar = bipolar;
    connectModulation (sourceName, name);
    setModulationValues (sourceName, name, amount, bipolar, false, false);
    destination->setConnected (true);
    positionMeters();
    showHoverKnobs (control, true);
    if (SynthBase* synth = getSynthBase())
        for (auto* connection : synth->getDestinationConnections (name))
            if (connection->sourceName == sourceName)
                showAmountHighlight (getSourceKnob (connection->processor->getIndex()));
}

// Forgets the trial target without disconnecting it, and that is what makes the connection stay.
void ModulationManager::dragOutEnded()
{
    currentDestination = nullptr;
    currentDestinationSlider = nullptr;
    currentAuxKnob = nullptr;
    dragging = false;
    setModulationAmounts();
    positionAmountKnobs();
    dragSourceButton = nullptr;
    destinationHolder.setVisible (false);
    // Lets the ring of the next drag's dot grow from nothing.
    dragDotThickness = 0.0f;
    clearAmountHighlight();
}

// Lets the wheel set the depth in the middle of a drag. The event goes to the source's knob for
// the trial connection, and its change reaches the engine through sliderValueChanged.
void ModulationManager::sourceWheelMoved (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! dragging || currentSource == nullptr || currentDestination == nullptr)
        return;
    const int k = connectionIndex (currentSource->getName().toStdString(), currentDestination->getName().toStdString());
    if (ModulationAmountKnob* knob = getSourceKnob (k))
        knob->mouseWheelMove (e.getEventRelativeTo (knob), wheel);
}

void ModulationManager::sourcePressed (ModulationButton* button)
{
    // Only the pressed source keeps running for its readouts; every button
    // remembers so, and tells the synth.
    for (auto& [name, other] : modulationButtons)
        if (other != nullptr)
            other->setSourceActive (other == button);
    // Has to be set before showSourceKnobs, which does nothing without a current source.
    currentSource = button;
    for (auto& knob : hoverKnobs)
        if (knob->isVisible())
            knob->setShownState (false);
    showSourceKnobs();
    setModulationAmounts();
    positionAmountKnobs();
}

void ModulationManager::sourceFocusLost (ModulationButton* button)
{
    if (button != nullptr)
        button->setSourceActive (false);
    clearCurrentSource();
}

void ModulationManager::sourceClicked (ModulationButton*)
{
    hideStaleHoverKnobs();
    positionAmountKnobs();
}

void ModulationManager::connectionRemoved (const rozoz::ModulationConnection* connection, bool lastOfDestination)
{
    if (currentSource == nullptr || connection == nullptr)
        return;
    // The caller says whether this was the control's last connection, so the meter is switched
    // from that and the bank is not searched.
    if (ModulationMeter* meter = getMeter (connection->destinationName))
    {
        meter->setModulated (! lastOfDestination);
        meter->setVisible (! lastOfDestination);
    }
}

void ModulationManager::destinationCleared() { showSourceKnobs(); }

//==============================================================================
void ModulationManager::removeRequested (ModulationAmountKnob* knob)
{
    // Removing an aux makes the chain's next slot the knob's connection, so
    // the loop removes the whole chain; a pass that removes nothing (a slot
    // with names but no active connection) ends it.
    for (int pass = 0; pass < kNumSlots; ++pass)
    {
        rozoz::ModulationConnection* connection = connectionOfKnob (knob);
        if (connection == nullptr || connection->sourceName.empty() || connection->destinationName.empty())
            break;
        // Copied, because the connection's own names may change while it is being disconnected,
        // and the check below compares them with the old ones.
        const std::string source = connection->sourceName, destination = connection->destinationName;
        disconnectModulation (source, destination);
        if (connection->sourceName == source && connection->destinationName == destination
            && connectionOfKnob (knob) == connection)
            break;
    }
    setModulationAmounts();
}

// The bool is not needed: the knob already carries its new flags, and bipolarToggled reads the
// three of them from it.
void ModulationManager::bypassToggled (ModulationAmountKnob* knob, bool) { bipolarToggled (knob, knob->isBipolarFlag()); }

void ModulationManager::stereoToggled (ModulationAmountKnob* knob, bool) { bipolarToggled (knob, knob->isBipolarFlag()); }

void ModulationManager::bipolarToggled (ModulationAmountKnob* knob, bool)
{
    rozoz::ModulationConnection* connection = connectionOfKnob (knob);
    const int i = knob->getIndex();
    // The slot's knobs in the other families take over the flags first, even if no connection is
    // written afterwards.
    for (ModulationAmountKnob* other : { getAmountKnob (i), getHoverKnob (i), getSourceKnob (i) })
    {
        other->setBypass (knob->isBypass());
        other->setStereo (knob->isStereo());
        other->setBipolarFlag (knob->isBipolarFlag());
        other->setColors();
    }
    if (connection == nullptr || connection->sourceName.empty())
        return;
    // For a knob with an aux this is the aux's slot and not the knob's own. The amount is read
    // back and passed on unchanged, because setModulationValues writes all four values together.
    const int slot = connection->processor->getIndex();
    setModulationValues (connection->sourceName, connection->destinationName, slotControl (slot, "_amount"),
                         knob->isBipolarFlag(), knob->isStereo(), knob->isBypass());
}

//==============================================================================
bool ModulationManager::anyKnobTextEntryOpen() const
{
    for (const KnobArray* family : { &amountKnobs, &hoverKnobs, &sourceKnobs })
        for (const auto& knob : *family)
            for (auto* child : knob->getChildren())
                if (dynamic_cast<juce::TextEditor*> (child) != nullptr && child->isVisible())
                    return true;
    return false;
}

// Returns the keyboard focus to the pressed source after another control was used. JUCE gives
// focus only to a component that is showing, hence the test.
void ModulationManager::focusCurrentSource()
{
    if (ModulationButton* source = currentSource.getComponent(); source != nullptr && source->isShowing())
        source->grabKeyboardFocus();
}

void ModulationManager::hoverStarted (SynthSlider* slider)
{
    if (editingAmount)
        return;
    // A knob's typed value keeps its row of knobs where it is.
    if (! anyKnobTextEntryOpen())
        showHoverKnobs (slider, true);
    if (isKnob (slider))
        showAmountHighlight (static_cast<ModulationAmountKnob*> (slider));
    else
        clearAmountHighlight();
}

void ModulationManager::hoverEnded (SynthSlider*) { clearAmountHighlight(); }

void ModulationManager::mouseDown (SynthSlider* slider)
{
    // With the expansion box open a press leaves the chosen source and the hover knobs alone.
    if (slider == nullptr || slotKnob (hoverKnobs, -1) == slider || expansionBox.isVisible())
        return;
    // A press on a hover knob edits an amount; choosing its source here would hide the row the
    // knob belongs to.
    for (auto& knob : hoverKnobs)
        if (knob.get() == slider)
            return;
    // Pressing any other connected knob chooses its source, as if the source's button had been
    // pressed. For a modulated amount that is the source of the aux.
    if (rozoz::ModulationConnection* connection = isKnob (slider) ? connectionOfKnob (slider) : nullptr;
        connection != nullptr && ! connection->sourceName.empty() && ! connection->destinationName.empty())
    {
        auto button = modulationButtons.find (connection->sourceName);
        if (button != modulationButtons.end() && button->second != nullptr)
            sourcePressed (button->second.getComponent());
        return;
    }
    // A press on an ordinary control ends the choice of a source and shows the control's own
    // connections.
    clearCurrentSource();
    clearAmountHighlight();
    showHoverKnobs (slider, true);
}

void ModulationManager::mouseUp (SynthSlider*) { focusCurrentSource(); }

void ModulationManager::menuFinished (SynthSlider*) { focusCurrentSource(); }

// While this is set, the hover knobs and the amount range stay where they are.
void ModulationManager::beginModulationEdit (SynthSlider*) { editingAmount = true; }

void ModulationManager::endModulationEdit (SynthSlider*)
{
    // Lowered first, since clearAmountHighlight does nothing while it is set.
    editingAmount = false;
    clearAmountHighlight();
}

void ModulationManager::doubleClick (SynthSlider* slider)
{
    // The first click may have begun an edit. If the flag stayed up, the hover knobs would not be
    // refreshed by the disconnect below.
    editingAmount = false;
    if (isKnob (slider))
        if (rozoz::ModulationConnection* connection = connectionOfKnob (slider);
            connection != nullptr && ! connection->sourceName.empty())
        {
            // Takes off one connection only. On a knob with an aux that is the aux, and the knob
            // keeps its depth, whereas removeRequested goes on to the end of the chain.
            const std::string source = connection->sourceName, destination = connection->destinationName;
            disconnectModulation (source, destination);
        }
    setModulationAmounts();
    focusCurrentSource();
}

// Brings the meter and the knobs in line after a destination gained or lost a connection. With a
// source chosen its knobs are laid out again, otherwise the hover knobs of the control.
void ModulationManager::modulationsChanged (const std::string& name)
{
    updateMetersOf (name);
    hideStaleHoverKnobs();
    if (currentSource != nullptr)
        showSourceKnobs();
    else if (SynthSlider* control = sliderNamed (name))
        showHoverKnobs (control, isShowingInHierarchy (control));
}

// The way from a moved amount knob to the engine. Values set without a notification do not come
// here; sliders that are not the manager's knobs are ignored.
void ModulationManager::sliderValueChanged (juce::Slider* slider)
{
    auto* knob = dynamic_cast<ModulationAmountKnob*> (slider);
    if (! isKnob (knob))
        return;
    const auto chain = walk (auxSources, knob->getIndex());
    // Undoes the doubling on display to get the amount of the slot that holds the depth. A knob
    // moved to 0.5 with one aux writes 0.25 to the aux's slot; without an aux the value goes
    // unchanged to its own slot.
    const float amount = std::ldexp ((float) knob->getValue(), -(int) chain.size());
    const int root = chain.empty() ? knob->getIndex() : chain.back();
    SynthBase* synth = getSynthBase();
    if (synth == nullptr)
        return;
    auto& bank = synth->getModulationBank();
    if (root >= (int) bank.size())
        return;
    // Copies, so the names hold even if the write changes the bank entry. For an unused slot they
    // are empty, and setModulationValues does nothing.
    const std::string source = bank[(size_t) root]->sourceName, destination = bank[(size_t) root]->destinationName;
    setModulationValues (source, destination, amount, slotControl (root, "_bipolar") != 0.0f,
                         slotControl (root, "_stereo") != 0.0f, slotControl (root, "_bypass") != 0.0f);
    showAmountHighlight (knob);
    if (! source.empty())
        synth->valueChangedInternal (amountName (root), amount);
}

//==============================================================================
juce::Point<float> ModulationManager::originInFrame() const
{
    const juce::Component* frame = findParentFullInterface (this);
    if (frame == nullptr)
        frame = getTopLevelComponent();
    return frame->getLocalPoint (this, juce::Point<int>()).toFloat();
}

void ModulationManager::smoothSourceValues (SynthBase& synth)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const float factor = smoothingFactor (now - lastFrameTime);
    // Each call uses up the time since the last one, so a second call within a frame would hardly
    // move the values.
    lastFrameTime = now;
    for (auto& [name, button] : modulationButtons)
    {
        const rozoz::StatusProbe* output = synth.getEngine().getStatusOutput (name);
        if (output == nullptr)
            continue;
        const auto value = output->value();
        bool active = true;
        // The marker in any one lane means the source has no voice. Its smoothed values are then
        // held as they are, and not pulled towards the marker.
        for (int lane = 0; lane < 4; ++lane)
            active = active && value[lane] != rozoz::SynthVoiceHandler::kNoVoiceMarker;
        auto& smoothed = smoothedSourceValues[name];
        if (active)
            for (int lane = 0; lane < 4; ++lane)
            {
                // Something that is not finite counts as 0, because once mixed into the smoothed
                // value it would never leave it.
                const float target = std::isfinite (value[lane]) ? juce::jlimit (0.0f, 1.0f, value[lane]) : 0.0f;
                // Covers a share of the remaining distance: at 0.2 with a target of 0.6 and a
                // factor of 0.25 the next value is 0.3.
                smoothed[(size_t) lane] += factor * (target - smoothed[(size_t) lane]);
            }
        sourceActive[name] = active;
    }
}

void ModulationManager::drawSourceMeters (juce::Graphics& g, SynthBase& synth, int lane, juce::Colour colour)
{
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    g.setColour (colour);
    for (auto& [name, button] : modulationButtons)
    {
        // A source the engine does not report draws no bar.
        const rozoz::StatusProbe* output = synth.getEngine().getStatusOutput (name);
        if (button == nullptr || output == nullptr)
            continue;
        const float value = output->value()[lane];
        const bool valid = std::isfinite (value) && value != rozoz::SynthVoiceHandler::kNoVoiceMarker;
        const float m = valid ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
        auto& smoothed = smoothedSourceValues[name];
        // sourceActive still holds the state of the previous frame, so this catches a source that
        // has just started.
        if (! sourceActive[name] && valid)
            smoothed[(size_t) lane] = m;
        const float level = smoothed[(size_t) lane];
        if (! valid || ! isShowingInHierarchy (button.getComponent()) || ! (button->isSourceActive() || button->hasConnections()))
            continue;
        const auto strip = getLocalArea (button, button->getMeterArea()).toFloat();
        // Drawn in by 0.1 % of the overlay's width on each side and of its
        // height at the top and bottom, from a pixel left of the strip.
        const float width = strip.getWidth() - 0.002f * w;
        if (width <= 0.0f)
            continue;
        const float left = strip.getX() - 1.0f + 0.001f * w;
        const float top = strip.getY() + 0.001f * h, span = strip.getHeight() - 0.002f * h;
        // A short mark between the smoothed and the live level: it stretches
        // while the value moves and is 0.5 % of the height at rest.
        const float a = top + (1.0f - level) * span;
        const float b = top + (1.0f - m) * span;
        const float pad = 0.0025f * h;
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, std::min (a, b) - pad, left + width,
                                                                std::max (a, b) + pad));
    }
}

void ModulationManager::drawDestinations (juce::Graphics& g)
{
    const float destinationTarget = dragging ? 1.0f : 0.0f;
    // Moves by 0.2 per frame without passing the target, so the veils take five frames to appear
    // or vanish.
    destinationAlpha = destinationAlpha < destinationTarget ? std::min (destinationTarget, destinationAlpha + 0.2f)
                                                            : std::max (destinationTarget, destinationAlpha - 0.2f);
    if (destinationAlpha <= 0.0f)
        return;
    g.setColour (findColour (Skin::kLightenScreen, true).withMultipliedAlpha (destinationAlpha));
    const float rounding = 2.0f * findValue (Skin::kLabelBackgroundRounding);
    const auto origin = originInFrame().toInt();
    // The targets of each view are clipped to what shows of it, so those
    // scrolled out of it leave the header and the panes around it alone.
    for (juce::Viewport* viewport : destinationViewports)
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (viewport != nullptr)
        {
            juce::Point<int> unused;
            // The visible area comes in the frame's coordinates. The context has been moved to the
            // overlay, so the origin is taken off before clipping.
            const auto shown =
                OpenGlComponent::getVisibleAreaInInterface (viewport, viewport->getLocalBounds(), unused);
            if (shown.isEmpty() || ! g.reduceClipRegion (shown - origin))
                continue;
        }
        for (auto& [name, destination] : destinations)
            if (destination->getViewport() == viewport && destination->isVisible() && ! destination->isConnected())
            {
                const auto r = destination->getTargetRectangle() + destination->getPosition().toFloat();
                if (destination->isRotary() && ! destination->isRectangle())
                    g.fillEllipse (r);
                else
                    g.fillRoundedRectangle (r, rounding);
            }
    }
}

void ModulationManager::drawMeters (OpenGlWrapper& wrapper, bool animate)
{
    // With animation off no meter is drawn.
    SynthBase* synth = getSynthBase();
    if (! animate || synth == nullptr || ! isShowingInHierarchy (this))
        return;
    wrapper.restoreViewPort();
    const rozoz::StatusProbe* voices = synth->getEngine().getStatusOutput ("num_voices");
    // If the engine reports no voice count the meters are drawn as active; a count that is
    // reported but not finite counts as no voices.
    const float count = voices != nullptr ? voices->value()[0] : 1.0f;
    const bool voicesActive = voices == nullptr || (std::isfinite (count) && (int) std::max (count, 0.0f) != 0);
    for (auto& [name, meter] : meters)
    {
        SynthSlider* control = meter->getControl();
        // The meters of a group share one multi-quad that is rendered as a whole. A meter that
        // should not show has to collapse its own quad, or the last shape would still be drawn.
        if (meter->isModulated() && control != nullptr && isShowingInHierarchy (control) && control->isActive())
        {
            meter->setVertices();
            meter->updateDrawing (voicesActive);
        }
        else
            meter->collapseVertices();
    }
    setMeterColours();
    for (auto& set : meterSets)
        set.quads->render (wrapper, true);
    // The quads may leave the viewport set to their own area, so it is put back for whatever draws
    // next.
    wrapper.restoreViewPort();
}

void ModulationManager::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    juce::Graphics& g = wrapper.context;
    const bool onScreen = isShowingInHierarchy (this) && getWidth() > 0 && getHeight() > 0;
    const juce::Point<float> origin = onScreen ? originInFrame() : juce::Point<float>();
    // Without animation there are no outline, veils, source bars, ranges or drag dot, just the
    // section's own components.
    if (! animate)
    {
        SynthSection::renderOpenGlComponents (wrapper, animate);
        return;
    }

    ModulationButton* source = currentSource.getComponent();
    const bool outlined = source != nullptr && isShowingInHierarchy (source);
    // The area is kept up to date only while a source is shown, so the outline fades out at the
    // place where it last was.
    if (outlined)
        outlineArea = getLocalArea (source, source->getLocalBounds()).toFloat().reduced (0.5f);
    const float outlineTarget = outlined ? 1.0f : 0.0f;
    outlineAlpha = outlineAlpha < outlineTarget ? std::min (outlineTarget, outlineAlpha + 0.2f)
                                                : std::max (outlineTarget, outlineAlpha - 0.2f);
    // Covers 40 % of the remaining distance per frame. When a drag starts, the thickness goes from
    // 1 to 1.64, then 2.02, on towards 2.6.
    outlineThickness += 0.4f * ((dragging ? 2.6f : 1.0f) - outlineThickness);
    if (onScreen)
    {
        wrapper.restoreViewPort();
        juce::Graphics::ScopedSaveState saved (g);
        // Shifts the context so that the code below can draw in the overlay's own coordinates. The
        // saved state takes the shift back at the end of the block.
        g.addTransform (juce::AffineTransform::translation (origin));
        if (outlineAlpha > 0.0f && ! outlineArea.isEmpty())
        {
            g.setColour (findColour (Skin::kModulationMeterControl, true).withMultipliedAlpha (outlineAlpha));
            g.drawRoundedRectangle (outlineArea, findValue (Skin::kLabelBackgroundRounding), outlineThickness);
        }
        for (auto& [name, expand] : expandButtons)
            if (expand->isVisible())
                expand->drawDots (g);
        // The drop targets' veils and the source bars come in this pass, after
        // the sections under the overlay: they lie over the controls.
        drawDestinations (g);
        if (SynthBase* synth = getSynthBase())
        {
            // The bars draw from what was smoothed up to the last frame (a
            // source that was not running jumps to its value), then the
            // smoothing steps.
            drawSourceMeters (g, *synth, 1, findColour (Skin::kWidgetPrimary2, true));
            drawSourceMeters (g, *synth, 0, findColour (Skin::kWidgetPrimary1, true));
            smoothSourceValues (*synth);
        }
    }
    // Each range draws over the meter it was last set on while it fades.
    for (OpenGlQuad* highlight : { &rotaryHighlight, &linearHighlight })
    {
        // showAmountHighlight sets the target; before its first call there is no meter here and
        // nothing is drawn.
        const auto* meter = dynamic_cast<const ModulationMeter*> (highlight->getTargetComponent());
        if (onScreen && meter != nullptr && meter->getControl() != nullptr && isShowingInHierarchy (meter->getControl()))
            highlight->render (wrapper, animate);
    }

    // Comes after the outline, the bars and the ranges so that the knobs lie above them; the drag
    // dot follows and lies on top of it all.
    SynthSection::renderOpenGlComponents (wrapper, animate);

    if (onScreen && isDragDotShown())
    {
        wrapper.restoreViewPort();
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (origin));
        float h = 0.0f;
        if (SynthBase* synth = getSynthBase())
            if (const rozoz::StatusProbe* output = synth->getEngine().getStatusOutput (dragSourceButton->getName().toStdString()))
                h = output->value()[0];
        h = std::isfinite (h) && h != rozoz::SynthVoiceHandler::kNoVoiceMarker ? juce::jlimit (0.0f, 1.0f, h) : 0.0f;
        const juce::Colour ring = findColour (Skin::kModulationMeterControl, true);
        // The dot shows the source's level: at 0 it has the background colour, at 1 that of the
        // ring, and it blends between them.
        const juce::Colour fill = findColour (Skin::kWidgetBackground, true).interpolatedWith (ring, h);
        // Eases in like the outline. On an overlay 1000 wide the aim is 3, so the ring goes 1.2,
        // 1.92 and on, around a dot 22 across.
        dragDotThickness += 0.4f * ((float) getWidth() * 0.003f - dragDotThickness);
        const float diameter = 0.022f * (float) getWidth();
        const auto dot = juce::Rectangle<float> (diameter, diameter).withCentre (dragPosition.toFloat());
        g.setColour (fill);
        g.fillEllipse (dot);
        g.setColour (ring);
        g.drawEllipse (dot, dragDotThickness);
    }
}
} // namespace brvl_lumaro
