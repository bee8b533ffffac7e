// Feeds arbitrary bytes to RillEQ's readers: the processor state (binary XML
// with curve texts and FLAC wavetables) and a curve module's extra state. A
// finding is a crash, a sanitizer report, a hang, runaway memory, a value that
// is not finite reaching a parameter or the output, or a saved state that
// does not read back to itself.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/rilleq/RillEQModules.h"
#include "hosted/rilleq/RillEQProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_rilleq::RillEQAudioProcessor;

RillEQAudioProcessor& first()
{
    static auto* p = [] {
        auto* made = new RillEQAudioProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    return *p;
}

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    RillEQAudioProcessor p;
    p.getCurve (1, 1).set (10, 0.9f);
    brvl_rilleq::WavetableSet table;
    juce::AudioBuffer<float> saw (1, 4096);
    for (int i = 0; i < 4096; ++i)
        saw.setSample (0, i, (float) (i % 2048) / 1024.0f - 1.0f);
    table.loadFromBuffer (saw, {});
    p.loadWavetableData (0, 0, table.encodeAsFlac(), "saw", {});
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    brvl_rilleq::RillEQCurveModule module;
    const auto extra = module.saveExtraState();
    brimvale::fuzz::writeKindSeed (folder, "curve", 1, extra.toRawUTF8(), extra.getNumBytesAsUTF8());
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
    if (data[0] % 2 == 1)
    {
        brvl_rilleq::RillEQCurveModule module;
        module.prepare (48000.0);
        module.restoreExtraState (textFromUntrustedBytes (data + 1, size - 1));
        StereoFrame out[1];
        for (int i = 0; i < 64; ++i)
        {
            module.process (nullptr, out);
            if (! std::isfinite (out[0].left) || out[0].left < 0.0f || out[0].left > 1.0f)
                std::abort();
        }
        return 0;
    }

    auto& p = first();
    p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);

    brimvale::fuzz::requireFiniteQuietBlock (p);

    brimvale::fuzz::requireStateReadsBackItself<RillEQAudioProcessor> (after);
    return 0;
}
