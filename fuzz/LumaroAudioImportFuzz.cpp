// Feeds arbitrary bytes to Lumaro's wavetable import as a sound file; the
// last byte also picks the load and fade styles. A
// finding is a crash, a sanitizer report, a hang, a refusal that changed
// the table or gave no reason, or an imported table with a frame count
// outside 1..257, a non-finite sample, or a document that does not load
// back to the same text.

#include "LumaroWavetableChecks.h"
#include "SoundSeeds.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A single 2048-sample cycle and a short tone, the commonest imports.
    brimvale::fuzz::writeSoundSeedsIfAsked (44100.0, 2048, [] (int c, int i) {
        return (float) (0.7 * std::sin (i * 6.283185307 / 2048.0 * (c + 1)) + 0.2 * std::sin (i * 0.3));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4 << 20))
        return 0;
    const int loadStyle = 1 + (data[size - 1] & 3);
    const int fadeStyle = (data[size - 1] >> 2) & 3;

    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.init();
    const auto before = creator.stateToJson().dump();
    const auto framesBefore = sink.frames;
    std::string error;
    if (! creator.buildFromAudioStream (std::make_unique<juce::MemoryInputStream> (data, size, false), loadStyle,
                                        fadeStyle, &error))
    {
        if (error.empty() || creator.stateToJson().dump() != before || sink.frames != framesBefore)
            std::abort();
        return 0;
    }
    brimvale::fuzz::checkLoadedWavetable (creator, sink);
    return 0;
}
