// Placeholder until the edit operations land; removed by that merge.
#include "engine/BrimvaleZuzaderAudioProcessor.h"
ModuleInstance* BrimvaleZuzaderAudioProcessor::findModule (int id) const
{
    for (auto& m : modules)
        if (m->id == id)
            return m.get();
    return nullptr;
}
