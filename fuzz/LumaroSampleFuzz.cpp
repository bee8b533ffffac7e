// Feeds arbitrary bytes to Lumaro's sample JSON reader. A finding is a
// crash, a sanitizer report, a hang, a refused load that changed the
// sample, or a loaded sample outside the length limits, with a
// non-finite sample, or that does not save and load back to itself.

#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/Sample.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    brvl_lumaro::rozoz::Sample mono;
    std::vector<float> tone (300);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (0.1 * (double) i);
    mono.loadMono (tone.data(), (int) tone.size(), 44100);
    folder.getChildFile ("mono.json").replaceWithText (mono.stateToJson().dump());
    mono.loadStereo (tone.data(), tone.data(), (int) tone.size(), 48000);
    folder.getChildFile ("stereo.json").replaceWithText (mono.stateToJson().dump());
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
    using brvl_lumaro::rozoz::Sample;
    if (size > 1 << 20)
        return 0;
    const auto document = nlohmann::json::parse (data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    // A stored length is loaded whole (zeros past the data); lengths that
    // need more memory than a fuzzing run has are not this reader's faults.
    if (document.is_object() && document.contains ("length") && document["length"].is_number()
        && document["length"].get<double>() > 1 << 22)
        return 0;
    brvl_lumaro::rozoz::ScopedLightConstruction light; // a small starting sample
    Sample sample;
    const auto before = sample.stateToJson().dump();
    std::string error;
    if (! sample.jsonToState (document, &error))
    {
        if (error.empty() || sample.stateToJson().dump() != before)
            std::abort();
        return 0;
    }
    if (sample.getLength() < 1 || sample.getLength() > Sample::kMaxStoredLength
        || (! sample.isStereo() && sample.getLength() > Sample::kMaxSamples))
        std::abort();
    for (int c = 0; c < (sample.isStereo() ? 2 : 1); ++c)
        for (int i = 0; i < sample.getLength(); ++i)
            if (! std::isfinite (sample.getChannel (c)[i]))
                std::abort();
    const auto saved = sample.stateToJson();
    Sample again;
    if (! again.jsonToState (saved) || again.stateToJson() != saved)
        std::abort();
    return 0;
}
