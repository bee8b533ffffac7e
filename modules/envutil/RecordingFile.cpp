#include "modules/envutil/RecordingFile.h"

#include <cmath>
#include <vector>

namespace brimvale::envutil
{
juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& folder, const juce::String& name, int flacQuality)
{
    const auto target = folder == juce::File() || name.isEmpty() ? juce::File() : folder.getChildFile (name);
    return writeRecordingFile (take, sampleRate, flac, bits, target, flacQuality);
}

juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& target, int flacQuality)
{
    if (target == juce::File())
        return "no file was chosen";
    if (take.getNumSamples() < 1 || take.getNumChannels() < 1 || ! (sampleRate > 0.0))
        return "there was nothing to write";
    // A folder of that name, or a folder that takes no new file: the destination cannot be written.
    if (target.isDirectory())
        return "the file could not be written";

    // A fresh file beside the target: never appended to, and renamed over the target only when complete.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 32768);
    if (! stream->openedOk())
        return "the file could not be written";

    std::unique_ptr<juce::AudioFormat> format;
    if (flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, flac ? juce::jlimit (0, 8, flacQuality) : 0));
    if (writer == nullptr)
        return "the file could not be written";
    stream.release(); // the writer owns it now

    // Quantised here, at 2^(bits - 1) per full scale, so the file holds exactly
    // round(x * 2^(bits - 1)) (clamped): the writer's own float path scales by
    // 2^31 - 1 and would move full-scale values by a step.
    const int channelsIn = take.getNumChannels();
    const int shift = 32 - bits;
    const double scale = std::ldexp (1.0, bits - 1);
    const int hi = (1 << (bits - 1)) - 1, lo = -(1 << (bits - 1));
    constexpr int chunk = 4096;
    std::vector<int> left ((size_t) chunk), right ((size_t) chunk);
    bool written = true;
    for (int start = 0; start < take.getNumSamples() && written; start += chunk)
    {
        const int n = juce::jmin (chunk, take.getNumSamples() - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* source = take.getReadPointer (juce::jmin (ch, channelsIn - 1), start);
            auto& dest = ch == 0 ? left : right;
            for (int i = 0; i < n; ++i)
            {
                const float x = std::isfinite (source[i]) ? source[i] : 0.0f;
                const int q = (int) juce::jlimit ((double) lo, (double) hi, std::round (x * scale));
                dest[(size_t) i] = (int) ((unsigned int) q << shift);
            }
        }
        const int* pointers[] = { left.data(), right.data(), nullptr };
        written = writer->write (pointers, n);
    }
    writer.reset();
    if (! written)
        return "writing failed";
    if (temp.getFile().getSize() <= 0 || ! temp.overwriteTargetFileWithTemporary())
        return "the file could not be written";
    return {};
}
} // namespace brimvale::envutil
