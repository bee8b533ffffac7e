// Feeds arbitrary bytes to the way a ".starwell" file becomes a patch: the
// registered preset loader reads them into a fresh processor, and a file it
// takes is split into stage modules and played. A finding is a crash, a
// sanitizer report, a hang, runaway memory, a refused file that changed the
// processor, a split that does not end in its output stage, or a sound that
// is not finite.

#include "SeedFiles.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/starwell/StarwellProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_starwell::starwell::StarwellProcessor;

juce::File scratchFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("starwell-split-fuzz-" + juce::String (juce::Time::currentTimeMillis()))
                                 .withFileExtension ("starwell");
    return file;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    StarwellProcessor p;
    // Ring modulator, arpeggiator, vocoder on an input and a chained effect order.
    for (const auto& [id, value] : { std::pair { "RingMod1x3MixLevel", 40.0f }, { "ArpEnabled", 1.0f },
                                     { "VocoderBalance", 60.0f }, { "FxOrder", 15.0f }, { "Osc2Type", 3.0f } })
        if (auto* parameter = p.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    const auto file = folder.getChildFile ("seed.starwell");
    if (p.savePatchFile (file))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.deleteFile();
        brimvale::fuzz::writeKindSeed (folder, "patch", 0, bytes.getData(), bytes.getSize());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20))
        return 0;
    const auto* entry = brimvale::plugins::findPluginEntry ("starwell");
    if (entry == nullptr || ! entry->presetLoader || ! entry->patchConverter)
        std::abort();

    auto hosted = brimvale::plugins::createHostedProcessor ("starwell", 48000.0);
    if (hosted == nullptr)
        std::abort();
    const auto before = brimvale::fuzz::stateOf (*hosted);
    const auto file = scratchFile();
    file.replaceWithData (data + 1, size - 1);
    const bool loaded = entry->presetLoader (*hosted, file);
    file.deleteFile();
    if (! loaded)
    {
        if (brimvale::fuzz::stateOf (*hosted) != before)
            std::abort(); // a refused file changed the processor
        return 0;
    }

    BrimvaleZuzaderAudioProcessor& patch = brimvale::fuzz::processorForTheRun<BrimvaleZuzaderAudioProcessor>();
    bool ended = false;
    patch.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
        const auto ports = entry->patchConverter (p, *hosted, { 60, 60 });
        ended = ports.audioOuts.size() == 1 && p.findModule (ports.audioOuts[0].moduleId) != nullptr;
        p.wirePatchPorts (ports, false);
        return ports.name;
    });
    if (! ended)
        std::abort();

    // A few blocks with a note, started on the first byte's key.
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 24 + data[0] % 84, (juce::uint8) 100), 0);
    for (int b = 0; b < 8; ++b)
    {
        buffer.clear();
        patch.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort();
    }
    return 0;
}
