// Feeds arbitrary bytes to Lumaro's wavetable WAV import (the "clm " chunk
// scan, then the audio); the last byte picks the load style. A finding is a
// crash, a sanitizer report, a hang, a refusal that changed the table or
// gave no reason, a chunk text longer than the bytes, or an imported table
// without the given name and the chunk's author, with a frame count outside
// 1..257, a non-finite sample, or a document that does not load back to the
// same text.

#include "LumaroWavetableChecks.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void putLe (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* p = static_cast<juce::uint8*> (b.getData()) + at;
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}

// The export cut to its first `frames` frames, sizes written to match.
juce::MemoryBlock shortened (const juce::MemoryBlock& full, int frames)
{
    const auto* p = static_cast<const char*> (full.getData());
    size_t data = 12;
    while (data + 8 <= full.getSize() && std::memcmp (p + data, "data", 4) != 0)
    {
        const size_t length = juce::ByteOrder::littleEndianInt (p + data + 4);
        data += 8 + length + (length & 1); // chunks start on even offsets
    }
    const auto bytes = (juce::uint32) (frames * brvl_lumaro::wavetableWav::kFrameSize * 2);
    juce::MemoryBlock out (full.getData(), data + 8 + bytes);
    putLe (out, 4, (juce::uint32) (out.getSize() - 8));
    putLe (out, data + 4, bytes);
    return out;
}

// Our own exports when BRIMVALE_FUZZ_WRITE_SEEDS names a folder: the full
// 256 frames, and short files of 1 and 4 frames keeping the chunk.
void writeSeedsIfAsked()
{
    const char* where = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS");
    if (where == nullptr)
        return;
    const juce::File folder { juce::String (where) };
    folder.createDirectory();
    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.initWithPresetShapes();
    creator.render();
    const auto full = brvl_lumaro::wavetableWav::toBytes (creator);
    folder.getChildFile ("export256.wav").replaceWithData (full.getData(), full.getSize());
    for (int frames : { 1, 4 })
    {
        const auto cut = shortened (full, frames);
        folder.getChildFile ("export" + juce::String (frames) + ".wav").replaceWithData (cut.getData(), cut.getSize());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    writeSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4 << 20))
        return 0;
    const int loadStyle = 1 + (data[size - 1] & 3);

    const auto clm = brvl_lumaro::wavetableWav::readClmText (data, size);
    if ((size_t) clm.getNumBytesAsUTF8() > size * 3)
        std::abort();

    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.init();
    const auto before = creator.stateToJson().dump();
    const auto framesBefore = sink.frames;
    std::string error;
    if (! brvl_lumaro::wavetableWav::import (
            creator, "Fuzzed", std::make_unique<juce::MemoryInputStream> (data, size, false), loadStyle, &error))
    {
        if (error.empty() || creator.stateToJson().dump() != before || sink.frames != framesBefore)
            std::abort();
        return 0;
    }
    if (creator.getName() != "Fuzzed"
        || creator.getAuthor() != brvl_lumaro::wavetableWav::authorFor (clm).toStdString())
        std::abort();
    brimvale::fuzz::checkLoadedWavetable (creator, sink);
    return 0;
}
