// Feeds arbitrary text to the state readers of the hosting layer: a hosted
// card's "w=...;h=...;" text with its processor state, a kit stage module's
// processor state, a drawn curve, and the raw bytes as Opaltone's processor
// state. Each is saved again after the restore.
// A finding is a crash, a sanitizer report, a hang or runaway memory.

#include "engine/PatchFiles.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosting/CurveDisplay.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/KitInstanceModule.h"
#include "tests/HostedTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const brimvale::plugins::HostedPluginInfo& fuzzInfo()
{
    static const auto info = [] {
        auto i = brimvale::plugins::makeHostedPluginInfo ("coilhall");
        i.createProcessor = [] { return (juce::AudioProcessor*) new brimvale::test::TestHostedProcessor(); };
        return i;
    }();
    return info;
}

struct FuzzKit : brimvale::plugins::kit::InstanceModule
{
    FuzzKit() : brimvale::plugins::kit::InstanceModule ("fuzz.kit") {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::plugins::registerProcessorFactory ("fuzz.kit", [] { return (juce::AudioProcessor*) new brimvale::test::TestHostedProcessor(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Patch text reaches these readers only through the patch reader's text rule.
    const auto text = textFromUntrustedBytes (data, size);

    brimvale::plugins::HostedPluginModule card (fuzzInfo());
    card.restoreExtraState (text);
    card.restoreExtraState (card.saveExtraState());

    FuzzKit kit;
    kit.restoreExtraState (text);
    kit.restoreExtraState (kit.saveExtraState());

    brimvale::plugins::DrawnCurve curve (64, -1.0f, 1.0f, 0.0f);
    if (curve.restoreFromBase64 (text))
        curve.restoreFromBase64 (curve.toBase64());

    // One processor for the run: each would leave a change message queued.
    static auto* opaltone = new brvl_opaltone::OPLTAudioProcessor();
    opaltone->setStateInformation (data, (int) juce::jmin<size_t> (size, 1 << 24));
    juce::MemoryBlock saved;
    opaltone->getStateInformation (saved);
    opaltone->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    opaltone->getStateInformation (again);
    if (again != saved)
        std::abort();
    return 0;
}
