// The playlist's two file buttons: Load Sample and Save Region.

#include "engine/FileBytes.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

namespace brvl_pomerill
{
// Only the last path component counts, so a dot in a folder name is not taken for an extension:
// for "/a.b/kick", start is 5 and dot is 2, and the name is "kick".
juce::String PomerillEditor::Playlist::sampleNameOf (const juce::File& file)
{
    // The text after the last separator up to the last dot: a file named
    // ".wav" gives a sample of no name.
    const auto path = file.getFullPathName();
    // lastIndexOfChar gives -1 when there is no separator, so start becomes 0 and the whole path
    // is used.
    const int start = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const int dot = path.lastIndexOfChar ('.');
    auto name = dot >= start ? path.substring (start, dot) : path.substring (start);
    if (name.indexOfChar ('.') > 0)
        name = name.upToFirstOccurrenceOf (".", false, false);
    return name;
}

// Returns 0 when nothing was imported, else the number importSample gave. A cancelled dialog
// arrives here as an empty File and returns without a message; only a file that exists but yields
// 0 is reported to the user.
int PomerillEditor::Playlist::loadSampleFrom (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory() || ! file.existsAsFile())
        return 0;
    const int n = editor.processor.importSample (file.createInputStream(), sampleNameOf (file));
    if (n == 0)
        editor.tellUser (juce::MessageBoxIconType::InfoIcon, "That file could not be read as audio.");
    editor.refreshWindows();
    return n;
}

void PomerillEditor::Playlist::loadSample()
{
    // The dialog runs after this function returns, so the chooser has to live in a member; a local
    // one would be destroyed and close it.
    chooser =
        std::make_unique<juce::FileChooser> ("Load Sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // The playlist can be deleted while the dialog is open. The SafePointer then turns null and
    // the callback does nothing, where a captured this would dangle.
    juce::Component::SafePointer<Playlist> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->loadSampleFrom (fc.getResult());
                          });
}

// Returns a whole stereo 24-bit FLAC file in memory, or an empty block on any failure, so callers
// need only test isEmpty().
juce::MemoryBlock PomerillEditor::Playlist::encodeRegion (const juce::AudioBuffer<float>& region, double rate)
{
    juce::MemoryBlock bytes;
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (region.getNumSamples() <= 0 || region.getNumChannels() <= 0 || ! (rate > 0.0))
        return bytes;
    juce::FlacAudioFormat flac;
    try
    {
        // The writer owns the stream, which writes into bytes. It must be destroyed before bytes
        // is returned, since that is when the encoder finishes and the block is trimmed to its
        // final size; the try scope sees to this.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return {};
        // A mono buffer is written to both channels.
        const float* channels[] = { region.getReadPointer (0),
                                    region.getReadPointer (juce::jmin (1, region.getNumChannels() - 1)), nullptr };
        if (! writer->writeFromFloatArrays (channels, 2, region.getNumSamples()))
            return {};
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    return bytes;
}

juce::String PomerillEditor::Playlist::saveRegionTo (const juce::URL& target, const juce::AudioBuffer<float>& region,
                                                     double rate)
{
    // Encoding finishes before the target is touched, so a failed encode leaves an existing file
    // as it was. An empty reason means success.
    const auto bytes = encodeRegion (region, rate);
    const auto reason = bytes.isEmpty() ? juce::String ("it could not be encoded")
                                        : writeFileBytes (target, bytes.getData(), bytes.getSize());
    if (reason.isNotEmpty())
        editor.tellUser (juce::MessageBoxIconType::WarningIcon, "Could not save the region: " + reason + ".");
    return reason;
}

void PomerillEditor::Playlist::saveRegion()
{
    // Audio and rate are shared with the callback, which runs after this function has returned.
    // The region is rendered before the dialog opens, so later edits to the song do not change
    // what is saved.
    auto rate = std::make_shared<double> (48000.0);
    auto region = std::make_shared<juce::AudioBuffer<float>> (editor.processor.renderRegion (*rate));
    if (region->getNumSamples() == 0)
    {
        // A song with clips renders nothing only when the region is too long
        // (or memory ran out while rendering it).
        const auto& song = editor.processor.song;
        if (song.clips.empty() && song.autos.empty())
            editor.tellUser (juce::MessageBoxIconType::InfoIcon, "There is nothing on the playlist to save yet.");
        else
            editor.tellUser (juce::MessageBoxIconType::WarningIcon,
                             "Could not save the region: it is too long to render.");
        return;
    }
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const juce::String fileName ("Pomerill DAW region.flac");
    const auto suggested = documents.isDirectory() ? documents.getChildFile (fileName)
                                                   : juce::File::getCurrentWorkingDirectory().getChildFile (fileName);
    chooser = std::make_unique<juce::FileChooser> ("Save Region as FLAC", suggested, "*.flac");
    juce::Component::SafePointer<Playlist> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe, region, rate] (const juce::FileChooser& fc) {
                              // Cancelling gives an empty URL, and nothing is written.
                              const auto url = fc.getURLResult();
                              if (safe != nullptr && ! url.isEmpty())
                                  safe->saveRegionTo (url, *region, *rate);
                          });
}
} // namespace brvl_pomerill
