#include "modules/envutil/RecordingFile.h"

namespace brimvale::envutil
{
juce::File resolveRecordingFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    auto clean = juce::File::createLegalFileName (name.trim()).trimCharactersAtStart (". ").trimEnd();
    if (clean.isEmpty())
        return {};
    if (! clean.endsWithIgnoreCase (extension))
        clean += extension;

    const auto file = folder.getChildFile (clean);
    // Belt and braces: whatever the name held, the result must sit directly in the folder.
    if (file.getParentDirectory() != folder || file.isDirectory())
        return {};
    return file;
}

juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& folder, const juce::String& name)
{
    const auto target = resolveRecordingFile (folder, name, flac ? ".flac" : ".wav");
    if (target == juce::File())
        return "no file was chosen";
    if (take.getNumSamples() < 1 || take.getNumChannels() < 1 || ! (sampleRate > 0.0))
        return "there was nothing to write";

    // A fresh file beside the target: never appended to, and renamed over the target only when complete.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 32768);
    if (! stream->openedOk())
        return "the file could not be opened for writing";

    std::unique_ptr<juce::AudioFormat> format;
    if (flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        return "the file could not be written";
    stream.release(); // the writer owns it now

    const float* channels[2] = { take.getReadPointer (0), take.getReadPointer (juce::jmin (1, take.getNumChannels() - 1)) };
    const bool written = writer->writeFromFloatArrays (channels, 2, take.getNumSamples()) && writer->flush();
    writer.reset();
    if (! written)
        return "writing failed";
    if (temp.getFile().getSize() <= 0 || ! temp.overwriteTargetFileWithTemporary())
        return "the file could not be written";
    return {};
}
} // namespace brimvale::envutil
