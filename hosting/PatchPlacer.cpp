/*
 * Places stage modules in a patch around one origin and fills them from a hosted processor.
 * PatchPlacer holds only references and the origin, so additions, cables and lookups go straight
 * to the patch's processor, and the ids returned by add feed the later calls. Parameter copies go
 * through getPluginParamValue for the reading and setParam for the range.
 */
#include "hosting/PatchPlacer.h"

#include <climits>

namespace brimvale::plugins
{
namespace
{
// Sums in 64 bits and then limits, because a plain int addition that overflows is undefined:
// INT_MAX plus 10 stays INT_MAX.
int offset (int value, int by)
{
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value + by);
}
} // namespace

int PatchPlacer::add (const juce::String& typeId, int dx, int dy)
{
    return processor.addModule (typeId, offset (origin.x, dx), offset (origin.y, dy));
}

bool PatchPlacer::connect (int fromModule, const juce::String& fromPort, int toModule, const juce::String& toPort)
{
    return processor.addCable (fromModule, fromPort, toModule, toPort);
}

bool PatchPlacer::modulate (int fromModule, const juce::String& fromPort, int toModule, const juce::String& paramId,
                            float depth)
{
    return processor.addParamCable (fromModule, fromPort, toModule, paramId, juce::jlimit (-1.0f, 1.0f, depth));
}

SynthModule* PatchPlacer::getModule (int moduleId) const
{
    auto* instance = processor.findModule (moduleId);
    return instance != nullptr ? instance->module.get() : nullptr;
}

void PatchPlacer::setParam (int moduleId, const juce::String& paramId, float value)
{
    // An id with no module behind it is ignored. A parameter that the descriptor does not list is
    // passed on unclamped; with a listed range of 0 to 1, a value of 1.5 arrives as 1.
    auto* module = getModule (moduleId);
    if (module == nullptr)
        return;
    if (module->info != nullptr)
        if (auto* param = module->info->findParam (paramId))
            value = param->min > value ? param->min : juce::jmin (value, param->max);
    module->setParameter (paramId, value);
}

void PatchPlacer::setExtraState (int moduleId, const juce::String& text)
{
    if (auto* module = getModule (moduleId))
        module->restoreExtraState (text);
}

int PatchPlacer::copyParamsFromPlugin (int moduleId, juce::AudioProcessor& hosted,
                                       const std::function<juce::String (const ParamInfo&)>& renaming)
{
    auto* module = getModule (moduleId);
    if (module == nullptr || module->info == nullptr)
        return 0;
    int count = 0;
    for (const auto& param : module->info->params)
    {
        // An empty answer from the renaming leaves that parameter out of the copy.
        const auto id = renaming ? renaming (param) : param.id;
        if (id.isEmpty() || findPluginParameter (hosted, id) == nullptr)
            continue;
        // The check above has already found the parameter, so the 0.0f fallback is not what gets
        // copied. The value is written under the module's own id and not the hosted one.
        setParam (moduleId, param.id, getPluginParamValue (hosted, id, 0.0f));
        ++count;
    }
    return count;
}

juce::String pluginPartDisplayName (const juce::String& pluginId, const juce::String& partName)
{
    return makeHostedPluginInfo (pluginId).name + " - " + partName;
}

float getPluginParamValue (juce::AudioProcessor& hosted, const juce::String& paramId, float fallback)
{
    auto* param = findPluginParameter (hosted, paramId);
    if (param == nullptr)
        return fallback;
    // The specific types are tested first, as the last line would accept them too. A switch counts
    // as on from a normalised 0.5 upwards.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        return (float) choice->getIndex();
    if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        return param->getValue() >= 0.5f ? 1.0f : 0.0f;
    if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (param))
        return (float) integer->get();
    return param->convertFrom0to1 (param->getValue());
}

void adoptPluginState (SynthModule& module, juce::AudioProcessor& hosted)
{
    juce::MemoryBlock state;
    hosted.getStateInformation (state);
    module.restoreExtraState (state.toBase64Encoding());
}

ParamInfo makeOffOnParam (const juce::String& id, const juce::String& name, int defaultIndex, int column)
{
    return ParamInfo::makeChoice (id, name, { "Off", "On" }, defaultIndex, column, 1);
}
} // namespace brimvale::plugins
