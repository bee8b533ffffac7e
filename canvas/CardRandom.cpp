// The card's Random pill and its Revert.

#include "canvas/ModuleComponent.h"

// Gives a module's parameters random changes that one revert can undo. randomise() stores the knob
// values in processor.revertValues under the module's ID and refuses to run again while they are
// there; revertRandom() writes them back and erases them.
bool ModuleComponent::canRandomise() const
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return false;
    const auto& info = *instance->info;
    if (info.category == inputOutput || info.id == "util.pianoroll" || info.id == "util.spectrogram"
        || info.id == "util.spectrumcompare")
        return false;
    for (auto& p : info.params)
        if (! info.isMutationExcluded (p))
            return true;
    return false;
}

bool ModuleComponent::hasRevertSnapshot() const { return processor.revertValues.count (moduleId) > 0; }

void ModuleComponent::randomise()
{
    auto* instance = findInstance();
    // A second run would replace the snapshot with values that are already randomised, losing the
    // ones to return to.
    if (instance == nullptr || instance->info == nullptr || instance->module == nullptr || hasRevertSnapshot())
        return;
    auto& module = *instance->module;
    const auto& info = *instance->info;

    // Taken before the edits, and including parameters that mutation skips, so a revert also
    // undoes later turns of those knobs.
    std::map<juce::String, float> snapshot;
    for (auto& p : info.params)
        if (p.type != ParamInfo::button)
            snapshot[p.id] = module.getKnobValue (p.id);

    juce::Random random;
    random.setSeedRandomly();
    const float amount = juce::jlimit (0.01f, 1.0f, processor.mutationAmount);
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        for (auto& p : info.params)
            if (! info.isMutationExcluded (p))
                processor.setModuleParameter (moduleId, p.id, p.mutate (module.getKnobValue (p.id), amount, random));
    }

    processor.revertValues[moduleId] = std::move (snapshot);
    refreshControlsFromModule();
    repaint();
}

void ModuleComponent::revertRandom()
{
    auto it = processor.revertValues.find (moduleId);
    if (it == processor.revertValues.end() || findInstance() == nullptr)
        return;
    // Iterating over a copy keeps the loop independent of the map entry while parameters are being
    // set.
    const auto snapshot = it->second;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        for (auto& [id, value] : snapshot)
            processor.setModuleParameter (moduleId, id, value);
    }
    processor.revertValues.erase (moduleId);
    refreshControlsFromModule();
    repaint();
}
