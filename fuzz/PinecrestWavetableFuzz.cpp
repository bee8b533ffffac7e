// Feeds arbitrary bytes, as a ".wav" file, to Pinecrest's wavetable import
// (the audio reader, the "clm " frame-size probe, framing and resampling).
// A finding is a crash, a sanitizer report, a hang, runaway memory, a table
// outside 1..256 frames or a sample that is not finite, or a failure without
// a message.

#include "hosted/pinecrest/engine/PinecrestWavetableImport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeWav (const juce::File& f, int length, int channels, const juce::String& clm = {})
{
    juce::MemoryOutputStream pcm;
    for (int i = 0; i < length * channels; ++i)
        pcm.writeShort ((short) (12000.0 * std::sin (0.013 * i)));
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    if (clm.isNotEmpty())
    {
        body.write ("clm ", 4);
        body.writeInt (clm.length());
        body.write (clm.toRawUTF8(), (size_t) clm.length());
        if (clm.length() & 1)
            body.writeByte (0);
    }
    body.write ("fmt ", 4);
    body.writeInt (16);
    body.writeShort (1);
    body.writeShort ((short) channels);
    body.writeInt (44100);
    body.writeInt (44100 * 2 * channels);
    body.writeShort ((short) (2 * channels));
    body.writeShort (16);
    body.write ("data", 4);
    body.writeInt ((int) pcm.getDataSize());
    body.write (pcm.getData(), pcm.getDataSize());
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    f.replaceWithData (file.getData(), file.getDataSize());
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    writeWav (folder.getChildFile ("one-frame.wav"), 3000, 1);
    writeWav (folder.getChildFile ("two-frames.wav"), 4096, 1);
    writeWav (folder.getChildFile ("stereo.wav"), 5000, 2);
    writeWav (folder.getChildFile ("marked.wav"), 4096, 1, "<!>256 frames");
    writeWav (folder.getChildFile ("odd-mark.wav"), 2048, 1, "<!>1024");
}

// One file for the whole run, removed when the run ends.
struct ScratchFile
{
    juce::File file = juce::File::createTempFile ("pinecrest-wt.wav");
    ~ScratchFile() { file.deleteFile(); }
};

const juce::File& scratchFile()
{
    static const ScratchFile scratch;
    return scratch.file;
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
    const auto& file = scratchFile();
    file.replaceWithData (data, size);
    (void) brvl_pinecrest::readClmFrameSize (file);
    for (const int frameSize : { 0, 256 })
    {
        juce::String error;
        auto table = brvl_pinecrest::loadWavetableFile (file, error, frameSize);
        if (table == nullptr)
        {
            if (error.isEmpty())
                std::abort();
            continue;
        }
        if (table->getNumFrames() < 1 || table->getNumFrames() > brvl_pinecrest::Wavetable::maxFrames)
            std::abort();
        for (float s : table->getFrames())
            if (! std::isfinite (s))
                std::abort();
    }
    return 0;
}
