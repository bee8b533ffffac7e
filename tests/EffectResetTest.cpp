// Every effect type of the registry, reset after a second of loud noise (as a
// new process graph resets it), is as quiet on silence as a fresh instance:
// no tail from the old graph bleeds into the new one. Cards of hosted
// instruments are left out: they forward to the instrument's own processor.

#include "SignalTestSupport.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/KitInstanceModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace effect_reset_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int silentSamples = 4800;

bool hasAudioInput (const ModuleInfo& info)
{
    return std::any_of (info.ports.begin(), info.ports.end(), [] (const PortInfo& p) {
        return p.direction == PortInfo::input && p.kind == PortInfo::audio;
    });
}

// Peak of the first output port over silentSamples of silence.
float peakOnSilence (brimvale::test::ModuleDriver& d)
{
    float peak = 0.0f;
    for (int i = 0; i < silentSamples; ++i)
    {
        std::fill (d.inputs.begin(), d.inputs.end(), StereoFrame {});
        const auto o = d.global();
        peak = std::max ({ peak, std::abs (o.left), std::abs (o.right) });
    }
    return peak;
}
} // namespace

TEST (EffectReset, NoTailOutlivesAReset)
{
    int checked = 0;
    for (auto& entry : getModuleRegistry())
    {
        const auto& info = entry.info;
        if (info.category != effects || ! hasAudioInput (info) || info.id.startsWith ("plugin."))
            continue;
        SCOPED_TRACE (info.id);

        brimvale::test::ModuleDriver fresh (info.id, rate);
        if (fresh.module == nullptr || fresh->getVoiceMode() != 0
            || dynamic_cast<brimvale::plugins::HostedPluginModule*> (fresh.module.get()) != nullptr
            || dynamic_cast<brimvale::plugins::kit::InstanceModule*> (fresh.module.get()) != nullptr)
            continue;
        for (int i = 0; i < fresh->getNumInputFrames(); ++i)
            fresh.connect (i);
        const float quiet = peakOnSilence (fresh);

        brimvale::test::ModuleDriver used (info.id, rate);
        for (int i = 0; i < used->getNumInputFrames(); ++i)
            used.connect (i);
        juce::Random random (17);
        for (int i = 0; i < (int) rate; ++i)
        {
            for (auto& frame : used.inputs)
                frame = { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
            used.global();
        }
        used->reset();
        EXPECT_LE (peakOnSilence (used), 2.0f * quiet + 1.0e-4f);
        ++checked;
    }
    EXPECT_GT (checked, 20);
}
} // namespace effect_reset_test
