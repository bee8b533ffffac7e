/*
 * Turns an audio file into the content of a wavetable slot. loadWavetableFile decodes and mixes
 * the file, settles the cycle length, picks frames, brings each to 2048 samples and hands them to
 * makeWavetable; readClmFrameSize is asked for a length only when the caller gave none.
 * loadWavetableIntoSlot stores the table once that whole chain has succeeded.
 */
#include "hosted/pinecrest/engine/PinecrestWavetableImport.h"

#include "hosted/pinecrest/engine/PinecrestProcessor.h"

#include "engine/PatchFiles.h"

#include <cstring>

namespace brvl_pinecrest
{
void resampleFrameTo2048 (const float* source, int length, float* destination)
{
    for (int j = 0; j < Wavetable::frameSize; ++j)
    {
        // The product is formed in double. t stays below length, so k is a valid index, and the
        // last stretch leans on sample 0: for length 1024, j = 2047 gives t = 1023.5, halfway
        // between samples 1023 and 0.
        const double t = (double) j * length / Wavetable::frameSize;
        const int k = (int) t;
        const float a = source[k];
        const float b = source[(k + 1) % length];
        destination[j] = a + (b - a) * (float) (t - k);
    }
}

int readClmFrameSize (const juce::File& file)
{
    if (! file.hasFileExtension ("wav"))
        return 0;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return 0;
    const juce::int64 total = in.getTotalLength();
    char header[12] {};
    if (total < 20 || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return 0;
    juce::int64 pos = 12;
    while (total - pos >= 8)
    {
        char id[4] {};
        in.setPosition (pos);
        if (in.read (id, 4) != 4)
            return 0;
        // Going through uint32 keeps sizes of 2 GiB and more positive.
        const juce::int64 size = (juce::int64) (juce::uint32) in.readInt();
        // RIFF chunks are padded to an even length: a size of 5 occupies 6 bytes.
        const juce::int64 padded = size + (size & 1);
        if (std::memcmp (id, "clm ", 4) == 0)
        {
            if (size > total - pos - 8)
                return 0;
            // One byte longer than the largest read below, so the text stays zero-terminated.
            char text[65] {};
            in.read (text, (int) juce::jmin<juce::int64> (size, 64));
            const auto s = textFromUntrustedBytes (text, std::strlen (text));
            if (! s.startsWith ("<!>"))
                return 0;
            auto rest = s.substring (3).trimStart();
            juce::int64 n = 0;
            // Stops once n passes 65536, so a long run of digits cannot overflow. A text of
            // "<!>2048 " followed by other words gives 2048.
            for (int i = 0; i < rest.length() && juce::CharacterFunctions::isDigit (rest[i]) && n <= 65536; ++i)
                n = n * 10 + (rest[i] - '0');
            return (n >= 16 && n <= 65536) ? (int) n : 0;
        }
        // A chunk that claims more than the file holds ends the walk.
        if (total - pos < 16 + padded)
            return 0;
        // The check above left room for another chunk header, and each step moves at least 8
        // bytes, so the walk ends.
        pos += 8 + padded;
    }
    return 0;
}

Wavetable::Ptr loadWavetableFile (const juce::File& file, juce::String& error, int frameSize, juce::int64* framesRead)
{
    if (framesRead != nullptr)
        *framesRead = 0;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const int channels = reader != nullptr ? (int) reader->numChannels : 0;
    if (reader == nullptr || channels < 1 || channels > maxWavetableImportChannels || reader->lengthInSamples < 0)
    {
        error = "Can't read " + file.getFileName();
        return nullptr;
    }
    const int count = (int) juce::jmin<juce::int64> (reader->lengthInSamples, maxWavetableImportSamples);
    if (count < 16)
    {
        error = "File is too short";
        return nullptr;
    }

    // Read in pieces so that only the mono mix is ever whole in memory.
    std::vector<float> mono ((size_t) count, 0.0f);
    constexpr int piece = 8192;
    juce::AudioBuffer<float> block (channels, piece);
    for (int start = 0; start < count; start += piece)
    {
        const int n = juce::jmin (piece, count - start);
        block.clear();
        reader->read (&block, 0, n, start, true, true);
        if (framesRead != nullptr)
            *framesRead += n;
        for (int c = 0; c < channels; ++c)
        {
            const float* src = block.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                mono[(size_t) (start + i)] += src[i] / (float) channels;
        }
    }
    // Closes the file before readClmFrameSize opens it again.
    reader.reset();

    // The cycle length, between 16 and count on each path. Without a request or a mark, a file of
    // 600 samples is one cycle, 4096 samples are two of 2048, and 10000 samples are four with the
    // last 1808 left out.
    int e = 0;
    if (frameSize > 0)
        e = frameSize < 16 ? 16 : juce::jmin (count, frameSize);
    else if (const int marked = readClmFrameSize (file); marked > 0)
        e = juce::jmin (count, marked);
    else if (count % Wavetable::frameSize != 0 && count <= 8192)
        e = count;
    else
        e = juce::jmin (count, Wavetable::frameSize);

    const int frames = juce::jmax (1, count / e);
    const int picks = juce::jmin (frames, Wavetable::maxFrames);
    std::vector<float> out ((size_t) picks * Wavetable::frameSize);
    for (int i = 0; i < picks; ++i)
    {
        // Beyond 256 frames the picks are spread so that the first and last are included: of 1024
        // frames, i = 1 takes frame 4 and i = 255 takes frame 1023.
        const int frame = frames <= Wavetable::maxFrames ? i : (int) ((juce::int64) (frames - 1) * i / 255);
        const float* src = mono.data() + (size_t) frame * (size_t) e;
        float* dst = out.data() + (size_t) i * Wavetable::frameSize;
        if (e == Wavetable::frameSize)
            std::copy (src, src + e, dst);
        else
            resampleFrameTo2048 (src, e, dst);
    }
    auto table = makeWavetable (file.getFileNameWithoutExtension(), std::move (out));
    if (table == nullptr)
        error = "No usable frames in " + file.getFileName();
    return table;
}

juce::String loadWavetableIntoSlot (PinecrestAudioProcessor& processor, int slot, const juce::File& file,
                                    int frameSize)
{
    juce::String error;
    auto table = loadWavetableFile (file, error, frameSize);
    if (table == nullptr)
        return error;
    processor.storeWavetable (slot, table);
    return {};
}

juce::String PinecrestAudioProcessor::loadWavetable (int slot, const juce::File& file, int frameSize)
{
    return loadWavetableIntoSlot (*this, slot, file, frameSize);
}
} // namespace brvl_pinecrest
