// Feeds arbitrary text to the state readers of the hosting layer: a hosted
// card's "w=...;h=...;" text with its processor state, a kit stage module's
// processor state, a drawn curve, and the raw bytes as Opaltone's processor
// state, and as Binsqueeze's, Binwise's, Binspread's and Lookwell's, which then play a few
// blocks (a finding there is also a sample that is not finite). Each is saved
// again after the restore. Penstroke also renders the drawing, which must end
// or stop within moments however the state was crafted.
// A finding is a crash, a sanitizer report, a hang or runaway memory.

#include "engine/PatchFiles.h"
#include "hosted/binspread/BinspreadProcessor.h"
#include "hosted/binsqueeze/BinsqueezeProcessor.h"
#include "hosted/binwise/BinwiseProcessor.h"
#include "hosted/lookwell/LookwellProcessor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/penstroke/PenstrokeProcessor.h"
#include "hosting/CurveDisplay.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/KitInstanceModule.h"
#include "tests/HostedTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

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

// The bytes as the processor's state; what it then saves reads back to itself.
void restoreAndReadBack (juce::AudioProcessor& p, const uint8_t* data, size_t size)
{
    p.setStateInformation (data, (int) juce::jmin<size_t> (size, 1 << 24));
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (again != saved)
        std::abort();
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
    restoreAndReadBack (*opaltone, data, size);

    static auto* binsqueeze = [] {
        auto* made = new brvl_binsqueeze::BinsqueezeAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    static auto* binwise = [] {
        auto* made = new brvl_binwise::BinwiseAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    static auto* binspread = [] {
        auto* made = new brvl_binspread::BinspreadAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    static auto* lookwell = [] {
        auto* made = new brvl_lookwell::LookwellAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    static auto* penstroke = [] {
        auto* made = new brvl_penstroke::PenstrokeAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        made->setPlaying (true);
        return made;
    }();
    for (juce::AudioProcessor* processor : { (juce::AudioProcessor*) binsqueeze, (juce::AudioProcessor*) binwise,
                                             (juce::AudioProcessor*) binspread, (juce::AudioProcessor*) lookwell,
                                             (juce::AudioProcessor*) penstroke })
    {
        restoreAndReadBack (*processor, data, size);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        for (int block = 0; block < 8; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.2f * (float) (block * 32 + i + c)));
            processor->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        std::abort();
        }
    }

    // However long the drawing takes to render, clearing it stops the pass
    // within moments.
    auto settles = [] (double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (penstroke->hasRenderWork())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    };
    if (! settles (1.0))
    {
        penstroke->clearDrawing();
        if (! settles (2.0))
            std::abort();
    }
    return 0;
}
