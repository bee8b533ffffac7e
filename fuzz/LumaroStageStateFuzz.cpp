// Feeds arbitrary text to the extra states of Lumaro's stage modules (the
// oscillator's seed, warp and wavetable, the sampler's sample, an LFO's
// shape, a modulation connection's curve) and to the split of a Lumaro
// preset into stages. The first byte picks the reader. A finding is a crash,
// a sanitizer report, a hang, a saved state that does not read back to
// itself, or a non-finite sample from the stage afterwards.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/lumaro/modules/SoundSplit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const char* const types[] = { "plugin.lumaro.osc", "plugin.lumaro.sampler", "plugin.lumaro.lfo", "plugin.lumaro.mod" };

std::unique_ptr<brimvale::SynthModule> makeStage (int kind)
{
    auto module = createModule (getModuleRegistry(), types[kind]);
    if (module == nullptr)
        std::abort();
    module->prepare (48000.0);
    return module;
}

// One stage of each kind for the whole run, never destroyed: JUCE's
// singletons go with the process.
brimvale::SynthModule& first (int kind)
{
    static brimvale::SynthModule* stages[4] = { makeStage (0).release(), makeStage (1).release(), makeStage (2).release(),
                                                makeStage (3).release() };
    return *stages[kind];
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    folder.getChildFile ("osc").replaceWithText (juce::String ("\x00", 1) + first (0).saveExtraState());
    folder.getChildFile ("lfo").replaceWithText (juce::String ("\x02", 1) + first (2).saveExtraState());
    folder.getChildFile ("curve").replaceWithText (
        "\x03{\"name\":\"c\",\"num_points\":3,\"points\":[0,0,0.5,0.8,1,1],\"powers\":[0,1,0],\"smooth\":true}");
    folder.getChildFile ("preset").replaceWithText (
        "\x04{\"preset_name\":\"x\",\"settings\":{\"osc_1_on\":1,\"filter_1_on\":1,\"reverb_on\":1,\"modulations\":"
        "[{\"source\":\"env_1\",\"destination\":\"filter_1_cutoff\"}],\"modulation_1_amount\":0.5}}");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    // The stages are made here, not in the first input: a sampler builds its
    // default sample at every rate, which a sanitizer build on a loaded
    // machine takes longer than one input's time limit to do.
    first (0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 18))
        return 0;
    const int kind = data[0] % 5;
    const auto text = juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1);
    if (kind == 4)
    {
        const auto preset = nlohmann::json::parse (text.toStdString(), nullptr, false);
        static auto* processor = new BrimvaleZuzaderAudioProcessor();
        {
            BrimvaleZuzaderAudioProcessor::EditBatch batch (*processor);
            processor->clearPatch();
            brimvale::plugins::PatchPlacer placer (*processor, { 0, 0 });
            brvl_lumaro::stages::buildStagesFromPreset (placer, preset);
        }
        return 0;
    }
    auto& stage = first (kind);
    stage.restoreExtraState (text);
    const auto saved = stage.saveExtraState();
    auto other = makeStage (kind);
    other->restoreExtraState (saved);
    if (other->saveExtraState() != saved)
        std::abort();

    StereoFrame in[4] = {}, out[4] = {};
    stage.inputConnected[0] = true;
    stage.noteOn (0, 69, false);
    for (int n = 0; n < 96; ++n)
    {
        in[0] = { (float) (n % 7) * 0.3f - 1.0f, 0.5f };
        stage.processVoice (0, in, out);
        stage.process (in, out);
        for (const auto& f : out)
            if (! std::isfinite (f.left) || ! std::isfinite (f.right))
                std::abort();
    }
    stage.resetVoice (0);
    return 0;
}
