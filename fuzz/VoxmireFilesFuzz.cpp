// Feeds arbitrary bytes to Voxmire's readers: the processor state (binary XML
// with two curves), a ".xmpreset" file and the vocoder module's extra state.
// A finding is a crash, a sanitizer report, a hang, runaway memory, a value
// that is not finite reaching a parameter, a curve or the output, or a saved
// state that does not read back to itself.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/voxmire/VoxmireModule.h"
#include "hosted/voxmire/VoxmirePresets.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_voxmire::VoxmireAudioProcessor;
using brimvale::fuzz::stateOf;

void requireFiniteCurves (VoxmireAudioProcessor& p)
{
    for (int i = 0; i < brvl_voxmire::maxBands; ++i)
        if (! std::isfinite (p.getBandWidth (i)) || ! std::isfinite (p.getBandVolume (i)))
            std::abort();
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    VoxmireAudioProcessor p;
    p.setBandWidth (3, 0.9f);
    p.setBandVolume (4, 0.2f);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    const auto preset = brvl_voxmire::presetText (p, 3);
    brimvale::fuzz::writeKindSeed (folder, "preset", 1, preset.toRawUTF8(), preset.getNumBytesAsUTF8());
    brvl_voxmire::VoxmireVocoderModule module;
    const auto extra = module.saveExtraState();
    brimvale::fuzz::writeKindSeed (folder, "extra", 2, extra.toRawUTF8(), extra.getNumBytesAsUTF8());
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
    if (size == 0 || size > (1 << 20))
        return 0;
    const int kind = data[0] % 3;
    if (kind == 2)
    {
        brvl_voxmire::VoxmireVocoderModule module;
        module.prepare (48000.0);
        module.restoreExtraState (textFromUntrustedBytes (data + 1, size - 1));
        StereoFrame in[2] = { { 0.1f, -0.1f }, { 0.2f, 0.2f } }, out[1];
        for (int i = 0; i < 64; ++i)
        {
            module.process (in, out);
            if (! std::isfinite (out[0].left) || ! std::isfinite (out[0].right))
                std::abort();
        }
        return 0;
    }

    auto& p = brimvale::fuzz::processorForTheRun<VoxmireAudioProcessor>();
    if (kind == 1)
    {
        static const auto file
            = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("voxmire-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + ".xmpreset");
        if (! file.replaceWithData (data + 1, size - 1))
            return 0;
        brvl_voxmire::loadPresetFile (p, file);
    }
    else
    {
        p.setStateInformation (data + 1, (int) size - 1);
    }
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);
    requireFiniteCurves (p);
    brimvale::fuzz::requireFiniteQuietBlock (p);
    brimvale::fuzz::requireStateReadsBackItself<VoxmireAudioProcessor> (after);
    return 0;
}
