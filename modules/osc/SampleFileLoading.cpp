/*
 * Lets the user pick an audio file and loads its start into a module as a sample buffer. The
 * chooser runs asynchronously and hands an existing file to the loader, which can also be called
 * directly. The module's sample is replaced only after a complete read, so a failed load leaves it
 * as it was.
 */
#include "modules/osc/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace brimvale
{
void chooseSampleFile (SynthModule& module)
{
    // The module owns the chooser because it must outlive this call while the dialog is open.
    module.fileChooser =
        std::make_unique<juce::FileChooser> ("Load Sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // The module may be deleted before the callback runs; the weak reference then gives null and
    // nothing is loaded.
    juce::WeakReference<SynthModule> self (&module);
    module.fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [self] (const juce::FileChooser& chooser) {
                                         const auto file = chooser.getResult();
                                         if (auto* m = self.get())
                                             if (file.existsAsFile())
                                                 loadSampleFile (*m, file);
                                     });
}

bool loadSampleFile (SynthModule& module, const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The negated comparison also rejects a NaN sample rate.
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return false;

    const double limit = juce::jmax (0.0, module.getMaxLoadSeconds()) * reader->sampleRate;
    // Limits the length before narrowing to int: at 44100 Hz, a 10 second limit gives at most
    // 441000 frames.
    const auto frames = (int) juce::jmin<juce::int64> (reader->lengthInSamples, (juce::int64) limit,
                                                       (juce::int64) std::numeric_limits<int>::max());
    if (frames <= 0)
        return false;
    // Files with more than two channels keep just the first two.
    const int channels = reader->numChannels == 1 ? 1 : 2;
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    if (! reader->read (buffer.get(), 0, frames, 0, true, channels > 1))
        return false;
    module.setEmbeddedSample (std::move (buffer), reader->sampleRate);
    return true;
}
} // namespace brimvale
