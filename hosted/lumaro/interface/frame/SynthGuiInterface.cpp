// The link's routing edits: they change the synth's connections and tell
// the open interface, whichever editor the link is.

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
// Does nothing while no interface is open, so the edits below can call it unconditionally.
void SynthGuiInterface::tellModulationsChanged()
{
    if (FullInterface* frame = getFullInterface())
        frame->modulationChanged();
}

// The same connection appears in two places, the matrix row and the manager's amounts. Either may
// be absent and is then skipped.
void SynthGuiInterface::refreshModulationRow (int index)
{
    FullInterface* frame = getFullInterface();
    if (frame == nullptr)
        return;
    if (ModulationMatrix* matrix = frame->getModulationMatrix())
        matrix->refreshConnectionValue (index);
    if (ModulationManager* manager = frame->getModulationManager())
        manager->setModulationAmounts();
}

// Reuses an existing connection between the two names with its values intact, and creates one
// otherwise. The lock spans lookup, creation, first values and connecting, so they form one step
// for other holders of it. It is released before the interface is told.
void SynthGuiInterface::connectModulation (const std::string& source, const std::string& destination)
{
    SynthBase* synth = getSynth();
    if (synth != nullptr)
    {
        std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
        rozoz::ModulationConnection* connection = synth->getConnection (source, destination);
        const bool created = connection == nullptr;
        if (created)
            connection = synth->createConnection (source, destination);
        // A new connection gets its first values before the audio thread
        // can play it.
        if (connection != nullptr && created)
            resetNewConnectionValues (source, destination);
        // Still null if no connection could be created; the interface is refreshed all the same.
        if (connection != nullptr)
            synth->connectModulation (connection);
    }
    tellModulationsChanged();
}

void SynthGuiInterface::connectModulation (rozoz::ModulationConnection* connection)
{
    if (SynthBase* synth = getSynth(); synth != nullptr && connection != nullptr)
        synth->connectModulation (connection);
    tellModulationsChanged();
}

// An unknown pair of names leaves the synth unchanged.
void SynthGuiInterface::disconnectModulation (const std::string& source, const std::string& destination)
{
    if (SynthBase* synth = getSynth())
        if (rozoz::ModulationConnection* connection = synth->getConnection (source, destination))
            synth->disconnectModulation (connection);
    tellModulationsChanged();
}

void SynthGuiInterface::disconnectModulation (rozoz::ModulationConnection* connection)
{
    if (SynthBase* synth = getSynth(); synth != nullptr && connection != nullptr)
        synth->disconnectModulation (connection);
    tellModulationsChanged();
}

// Gives a connection a linear map and a power of zero, so that it does not start with the shape
// left by an earlier use of its slot. The connection must already exist, since its slot is looked
// up by the two names; a slot outside the bank is ignored.
void SynthGuiInterface::resetNewConnectionValues (const std::string& source, const std::string& destination)
{
    SynthBase* synth = getSynth();
    if (synth == nullptr)
        return;
    const int index = synth->getConnectionIndex (source, destination);
    if (index < 0)
        return;
    auto& bank = synth->getModulationBank();
    if (index >= (int) bank.size())
        return;
    if (auto* processor = bank[(size_t) index]->processor.get())
        if (LineGenerator* map = processor->getLineMap())
            map->initLinear();
    // Slots count from 0 but control names from 1: slot 4 uses "modulation_5_power".
    const std::string power = "modulation_" + std::to_string (index + 1) + "_power";
    synth->valueChanged (power, 0.0f);
    // The synth has the value already, so the interface is updated without a notification.
    if (FullInterface* frame = getFullInterface())
        frame->setValue (power, 0.0f, juce::dontSendNotification);
}
} // namespace brvl_lumaro
