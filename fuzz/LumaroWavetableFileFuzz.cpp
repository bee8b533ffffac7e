// Feeds arbitrary bytes to the wavetable editor's file loader as a file of
// one of the names it is offered (the last byte picks the name, and so
// whether the bytes are read as a sound or as a wavetable document). A
// finding is a crash, a sanitizer report, a hang, a refusal that changed
// the table or gave no reason, or a loaded table without the file's name,
// with a frame count outside 1..257, a non-finite sample, or a document
// that does not load back to the same text.

#include "LumaroWavetableChecks.h"
#include "hosted/lumaro/interface/wavetable/WavetableFileActions.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4 << 20))
        return 0;
    static const char* const names[] = { "t.verivivuva", "t.wav", "t.WAV", "t.flac", "t", "t.Verivivuva", "t.aiff",
                                         "t.txt" };
    const juce::File file ("/fuzz/" + juce::String (names[data[size - 1] & 7]));
    const juce::MemoryBlock bytes (data, size - 1);
    const bool asAudio = brvl_lumaro::WavetableFileActions::isAudioFile (file);

    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.init();
    const auto before = creator.stateToJson().dump();
    const auto framesBefore = sink.frames;
    const juce::String failure = brvl_lumaro::WavetableFileActions::loadWavetableBytes (
        creator, file.getFileNameWithoutExtension(), bytes, asAudio, 1);
    if (failure.isNotEmpty())
    {
        if (creator.stateToJson().dump() != before || sink.frames != framesBefore)
            std::abort();
        return 0;
    }
    if (creator.getName() != "t")
        std::abort();
    brimvale::fuzz::checkLoadedWavetable (creator, sink);
    return 0;
}
