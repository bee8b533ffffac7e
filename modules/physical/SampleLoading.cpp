/*
 * Brings an audio file into a module as its embedded sample. openSampleChooser asks for a file
 * asynchronously, loadSampleInto opens it, and decodeSampleStream checks and decodes it into a
 * buffer of one or two channels. A null buffer is the sign of failure along this path, with the
 * reason in error; the module's sample is replaced only after a complete decode.
 */
#include "modules/physical/SampleLoading.h"

#include "engine/SampleArchive.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace brimvale::physical
{
DecodedSample decodeSampleStream (std::unique_ptr<juce::InputStream> stream, juce::int64 totalBytes, double maxSeconds)
{
    DecodedSample result;
    if (stream == nullptr || totalBytes <= 0)
    {
        result.error = "The file is empty.";
        return result;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        result.error = "The file is not audio in a format this program reads.";
        return result;
    }
    // Written as a negated comparison so that a NaN rate is refused too.
    if (! (reader->sampleRate > 0.0) || ! std::isfinite (reader->sampleRate) || reader->numChannels < 1)
    {
        result.error = "The file's header names no sample rate or no channels.";
        return result;
    }
    auto frames = plausibleAudioFrames (*reader, (size_t) totalBytes);
    // The shortest of three lengths wins: the plausible one, the caller's time limit (10 s at
    // 48000 Hz is 480000 frames) and what an int can count, which the casts below rely on. A
    // negative limit counts as zero and ends in the error below.
    frames = juce::jmin (frames, (juce::int64) (juce::jmax (0.0, maxSeconds) * reader->sampleRate),
                         (juce::int64) std::numeric_limits<int>::max());
    if (frames <= 0)
    {
        result.error = "The file holds no audio.";
        return result;
    }
    // Files with more than two channels are cut to their first two.
    const int channels = reader->numChannels == 1 ? 1 : 2;
    try
    {
        result.buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        result.error = "There is not enough memory for this file.";
        return result;
    }
    result.buffer->clear();
    if (! reader->read (result.buffer.get(), 0, (int) frames, 0, true, channels > 1))
    {
        // Callers test the buffer and not the error text, so a partly read one must not be left
        // behind.
        result.buffer.reset();
        result.error = "The file could not be read to its end.";
        return result;
    }
    result.rate = reader->sampleRate;
    return result;
}

bool loadSampleInto (SynthModule& module, const juce::File& file, juce::String* error)
{
    auto decoded = decodeSampleStream (file.createInputStream(), file.getSize(), module.getMaxLoadSeconds());
    if (decoded.buffer == nullptr)
    {
        if (error != nullptr)
            *error = decoded.error;
        return false;
    }
    // Buffer and rate are handed over together, since the rate is valid only for that buffer.
    module.setEmbeddedSample (std::move (decoded.buffer), decoded.rate);
    return true;
}

void openSampleChooser (SynthModule& module)
{
    // The module owns the chooser, because the dialog stays open after this function returns.
    module.fileChooser =
        std::make_unique<juce::FileChooser> ("Load Sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // The module may be deleted while the dialog is open; the weak reference then yields null and
    // the callback does nothing.
    juce::WeakReference<SynthModule> self (&module);
    module.fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [self] (const juce::FileChooser& chooser) {
                                         const auto file = chooser.getResult();
                                         auto* m = self.get();
                                         // Cancelling leaves no existing file, so it ends here
                                         // without a message.
                                         if (m == nullptr || ! file.existsAsFile())
                                             return;
                                         juce::String why;
                                         if (! loadSampleInto (*m, file, &why))
                                             juce::AlertWindow::showMessageBoxAsync (
                                                 juce::MessageBoxIconType::WarningIcon, "Load Sample",
                                                 file.getFileName() + " was not loaded: " + why);
                                     });
}
} // namespace brimvale::physical
