/*
 * Gives a module instance default frames for its ports, at least one each way even without module
 * info, and per-voice frames only where the module has a voice mode.
 */
#include "engine/PatchModel.h"

void allocatePortBuffers (ModuleInstance& instance)
{
    const int numIn = instance.info != nullptr ? instance.info->getNumInputs() : 0;
    const int numOut = instance.info != nullptr ? instance.info->getNumOutputs() : 0;
    instance.numInputs = juce::jmax (1, numIn);
    instance.numOutputs = juce::jmax (1, numOut);
    instance.inputs.assign ((size_t) instance.numInputs, {});
    instance.outputs.assign ((size_t) instance.numOutputs, {});
    instance.prevOutputs.assign ((size_t) instance.numOutputs, {});

    if (instance.module != nullptr && instance.module->getVoiceMode() != 0)
    {
        // Laid out voice by voice, as voiceRow() indexes it: with three outputs, output 1 of voice
        // 2 sits at 2 * 3 + 1 = 7.
        instance.voiceOutputs.assign ((size_t) (maxVoices * instance.numOutputs), {});
        instance.prevVoiceOutputs.assign ((size_t) (maxVoices * instance.numOutputs), {});
    }
    else
    {
        instance.voiceOutputs.clear();
        instance.prevVoiceOutputs.clear();
    }
}
