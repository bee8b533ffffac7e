// Feeds arbitrary text to the state readers of the hosting layer: a hosted
// card's "w=...;h=...;" text with its processor state, a kit stage module's
// processor state, a drawn curve, and the raw bytes as Opaltone's processor
// state (seeded with its three forms), and as Binsqueeze's, Binwise's, Binspread's and Lookwell's, which then play a few
// blocks (a finding there is also a sample that is not finite). Each is saved
// again after the restore. Penstroke also renders the drawing, which must end
// or stop within moments however the state was crafted.
// A finding is a crash, a sanitizer report, a hang or runaway memory.

#include "SeedFiles.h"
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
    // A stored path is read only when it was chosen in this settings folder: none is.
    brimvale::fuzz::useTemporaryUserFolder ("brimvale-hostedstate-fuzz-");
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        // Opaltone's three state forms: the tree (a user bank, an edit and
        // both paths), the fixed layout with its indexes, and the element of
        // the states written before the tree.
        const juce::File f { juce::String (folder) };
        f.createDirectory();
        brvl_opaltone::OPLTAudioProcessor opaltone;
        juce::MemoryBlock bank (4104, true);
        auto* b = static_cast<juce::uint8*> (bank.getData());
        b[0] = 0xf0, b[1] = 0x43, b[3] = 0x09, b[4] = 0x20, b[4103] = 0xf7;
        for (int i = 0; i < 4096; ++i)
            b[6 + i] = (juce::uint8) ((i * 37) & 0x7f);
        opaltone.importBankSysEx (bank.getData(), bank.getSize(), "Seed");
        opaltone.setVoiceParameter (134, 9);
        juce::MemoryBlock tree;
        opaltone.getStateInformation (tree);
        auto xml = juce::AudioProcessor::getXmlFromBinary (tree.getData(), (int) tree.getSize());
        xml->setAttribute ("romPath", "/nowhere/opaltone.bin");
        xml->setAttribute ("voicesPath", "/nowhere/voices.bin");
        juce::AudioProcessor::copyXmlToBinary (*xml, tree);
        f.getChildFile ("opaltone-tree").replaceWithData (tree.getData(), tree.getSize());

        juce::MemoryBlock fixed ("TLPO", 4);
        const auto voice = opaltone.getEditedVced();
        fixed.append (voice.data(), voice.size());
        const juce::uint8 indexes[8] = { 3, 0, 0, 0, 9, 0, 0, 0 };
        fixed.append (indexes, 8);
        f.getChildFile ("opaltone-fixed").replaceWithData (fixed.getData(), fixed.getSize());

        juce::XmlElement element ("Opaltone");
        element.setAttribute ("version", 1);
        element.setAttribute ("bankName", "Seed");
        element.setAttribute ("slot", 2);
        element.setAttribute ("userBank", "held");
        const auto hex = juce::String::toHexString (voice.data(), (int) voice.size(), 0);
        element.createNewChildElement ("Voice")->addTextElement (hex);
        element.createNewChildElement ("Edited")->addTextElement (hex);
        auto* voices = element.createNewChildElement ("Bank");
        for (int v = 0; v < 32; ++v)
            voices->createNewChildElement ("Voice")->addTextElement (hex);
        element.createNewChildElement ("Params")->setAttribute ("fxDelayOn", 1.0);
        juce::MemoryBlock earlier;
        juce::AudioProcessor::copyXmlToBinary (element, earlier);
        f.getChildFile ("opaltone-element").replaceWithData (earlier.getData(), earlier.getSize());
    }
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
