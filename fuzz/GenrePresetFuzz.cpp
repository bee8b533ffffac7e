// Feeds arbitrary bytes, read as a JSON text, to the genre preset builder as
// one preset record and builds its patch. The library itself is embedded, but
// the builder treats records as untrusted: a finding is a crash, a sanitizer
// report (float-to-int overflow included), a hang or runaway memory.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/GenrePresetLibrary.h"
#include "generators/PresetPatchBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto& library = brimvale::presets::getGenrePresetLibrary();
    for (int i = 0; i < library.size(); i += 13)
        folder.getChildFile ("preset" + juce::String (i) + ".json").replaceWithText (juce::JSON::toString (library[i], true));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor expects a message manager; never torn down.
    new juce::ScopedJuceInitialiser_GUI();
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto record = juce::JSON::parse (juce::String::fromUTF8 ((const char*) data, (int) size));
    BrimvaleZuzaderAudioProcessor processor;
    for (std::uint32_t seed : { 0u, 5u })
        processor.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
            brimvale::presets::PresetPatchContext context (p, record, seed);
            juce::String label;
            return brimvale::presets::buildPresetPatch (context, label);
        });
    return 0;
}
