// Feeds arbitrary bytes to Fernhollow's two readers: the first byte picks
// the saved state ('s') or a preset file ('p'). A finding is a crash, a
// sanitizer report, a hang, runaway memory, a refused input that changed
// something, a value that is not finite or a curve point outside 0..1
// reaching the processor, a block that plays something not finite, or a
// saved state that does not read back to itself.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_fernhollow::FernhollowAudioProcessor;

// One processor for the whole run, never destroyed: JUCE's singletons go
// with the process.
FernhollowAudioProcessor& first()
{
    static auto* p = [] {
        auto* made = new FernhollowAudioProcessor();
        made->getValueTreeState().getParameter ("midimode")->setValueNotifyingHost (0.0f);
        made->prepareToPlay (48000.0, 64);
        return made;
    }();
    return *p;
}

using brimvale::fuzz::stateOf;

juce::File scratchFile()
{
    static const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("fernhollow-fuzz-" + juce::String (juce::Time::getCurrentTime().toMilliseconds()) + ".xml");
    return file;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    FernhollowAudioProcessor p;
    p.getPresetStore().loadPreset (p.getPresetStore().presetNames().indexOf ("Frog Pond"));
    p.pitchCurve (0).set (3, 0.9f);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 's', state.getData(), state.getSize());
    auto xml = p.createDocument();
    xml->createNewChildElement ("NIGHT")->setAttribute ("s0_rate", 0.7);
    const auto text = xml->toString();
    brimvale::fuzz::writeKindSeed (folder, "preset", 'p', text.toRawUTF8(), text.getNumBytesAsUTF8());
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
    auto& p = first();
    const auto before = stateOf (p);
    bool accepted = false;
    if (data[0] == 's')
    {
        auto parsed = parseBinaryXmlSafely (data + 1, size - 1);
        accepted = parsed != nullptr && parsed->hasTagName ("FERNHOLLOW");
        p.setStateInformation (data + 1, (int) size - 1);
    }
    else
    {
        scratchFile().replaceWithData (data + 1, size - 1);
        accepted = p.getPresetStore().loadPresetFile (scratchFile());
    }
    const auto after = stateOf (p);
    if (! accepted && after != before)
        std::abort(); // an input that is not ours changed something

    brimvale::fuzz::requireFiniteParameters (p);
    for (int slot = 0; slot < 3; ++slot)
        for (int i = 0; i < 64; ++i)
            for (float v : { p.pitchCurve (slot).valueAt (i, false), p.ampCurve (slot).valueAt (i, false) })
                if (! (v >= 0.0f && v <= 1.0f))
                    std::abort();

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    brimvale::fuzz::requireStateReadsBackItself<FernhollowAudioProcessor> (after);
    return 0;
}
