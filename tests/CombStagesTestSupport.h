#pragma once

// Small fixtures of the Midtine and Loomtine stage-module tests: the modules
// of a patch with their places, its cables, the processor behind a card, and
// a module run sample by sample.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedPluginModule.h"

#include <functional>
#include <memory>
#include <vector>

namespace combstages
{
using brimvale::SynthModule;

struct Placed
{
    juce::String type;
    int id, x, y;
};

inline std::vector<Placed> modulesOf (BrimvaleZuzaderAudioProcessor& p)
{
    std::vector<Placed> list;
    for (int id : p.getModuleIds())
        if (auto* m = p.findModule (id))
            list.push_back ({ m->info->id, id, m->x, m->y });
    return list;
}

inline std::vector<Placed> modulesOfType (BrimvaleZuzaderAudioProcessor& p, const juce::String& type)
{
    std::vector<Placed> list;
    for (const auto& m : modulesOf (p))
        if (m.type == type)
            list.push_back (m);
    return list;
}

inline bool hasCable (BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (const auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

inline std::shared_ptr<juce::AudioProcessor> hostedOf (BrimvaleZuzaderAudioProcessor& p, int card)
{
    if (auto* instance = p.findModule (card))
        if (auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            return hosted->getHostedProcessor();
    return nullptr;
}

inline SynthModule* moduleOf (BrimvaleZuzaderAudioProcessor& p, int id)
{
    auto* instance = p.findModule (id);
    return instance != nullptr ? instance->module.get() : nullptr;
}

// `n` samples of a module whose first input takes `input (i)` on both sides
// (nothing when it has no input); its first output's left side back.
inline std::vector<float> runModule (SynthModule& m, int n, const std::function<float (int)>& input = {},
                                     const std::function<void (int)>& before = {})
{
    std::vector<StereoFrame> in ((size_t) std::max (1, m.getNumInputFrames())),
        out ((size_t) std::max (1, m.getNumOutputFrames()));
    std::vector<float> left ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        if (before)
            before (i);
        const float x = input ? input (i) : 0.0f;
        in[0] = { x, x };
        m.process (in.data(), out.data());
        left[(size_t) i] = out[0].left;
    }
    return left;
}
} // namespace combstages
