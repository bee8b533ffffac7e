#include "modules/osc/TranswaveModule.h"

const juce::StringArray& TranswaveModule::getArchetypeNames()
{
    static const juce::StringArray names { "Auto",         "Resonant Sweep", "Formant",        "Bell Stack",
                                           "Analog Smooth", "Unrelated",     "Hollow",         "Comb Groove",
                                           "Organ Drawbar", "Metallic Sweep", "Inharmonic Bell", "Spectral Grit",
                                           "Vocal Morph" };
    return names;
}

TranswaveModule::TranswaveModule() { rebuilder = std::make_unique<Rebuilder> (*this); }

// The audio side lets go first, then the trigger that could rebuild, then the
// tables only the message thread ever held.
TranswaveModule::~TranswaveModule()
{
    rebuilder->cancelPendingUpdate();
    tables.releaseCurrent();
    rebuilder.reset();
    tables.releaseAll();
}

void TranswaveModule::rebuildTable()
{
    const int archetype = (int) std::round (getKnobValue ("archetype"));
    const int frames = (int) std::round (getKnobValue ("frames"));

    if (auto pending = tables.getPending())
        if (pending->seed == seed && pending->archetype == archetype && pending->frames == frames)
            return;

    if (tableBuilder)
        if (auto table = tableBuilder (seed, archetype, frames))
            tables.publish (std::move (table));
}

void TranswaveModule::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    if (id == "archetype" || id == "frames")
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
            rebuilder->triggerAsyncUpdate();
        else
            rebuildRequested = true;
    }
}

std::unique_ptr<juce::Component> TranswaveModule::createExtraContentComponent()
{
    rebuildTable();
    return createTranswaveDisplay (*this);
}
