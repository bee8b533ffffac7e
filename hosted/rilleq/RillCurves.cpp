/*
 * Supplies the curves' raw material: tempo divisions in seconds, interpolated reads of a circular
 * table, and wavetables loaded from files, FLAC text or buffers. File and FLAC loads meet in
 * loadFromReader, which cuts, pads and cleans the samples of a temporary set that replaces the
 * current one after success. encodeAsFlac turns a table into the text that loadFromEncodedFlac
 * reads back.
 */
#include "hosted/rilleq/RillCurves.h"

#include "engine/FileBytes.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"
#include "modules/fx/DelayLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace brvl_rilleq
{
const std::vector<SyncDivision>& getSyncDivisions()
{
    // Built on the first call and kept, so references to it stay valid. Each base adds three
    // neighbours: index 9 is 1/4 with 1 beat, 10 is 1/4T with 2/3 and 11 is 1/4D with 1.5. The
    // order matters, because divisions are picked by index.
    static const std::vector<SyncDivision> divisions = [] {
        const std::pair<const char*, double> bases[] = { { "1/32", 0.125 }, { "1/16", 0.25 }, { "1/8", 0.5 },
                                                         { "1/4", 1.0 },    { "1/2", 2.0 },   { "1/1", 4.0 },
                                                         { "2/1", 8.0 },    { "4/1", 16.0 },  { "8/1", 32.0 } };
        std::vector<SyncDivision> list;
        for (const auto& [name, beats] : bases)
        {
            list.push_back ({ name, beats });
            list.push_back ({ juce::String (name) + "T", beats * 2.0 / 3.0 });
            list.push_back ({ juce::String (name) + "D", beats * 1.5 });
        }
        return list;
    }();
    return divisions;
}

juce::StringArray syncDivisionNames()
{
    juce::StringArray names;
    for (const auto& d : getSyncDivisions())
        names.add (d.name);
    return names;
}

double divisionSeconds (int index, double bpm) noexcept
{
    const auto& list = getSyncDivisions();
    const int i = juce::jlimit (0, (int) list.size() - 1, index);
    const double tempo = std::isnan (bpm) ? 120.0 : std::max (bpm, 1.0);
    // At 120 bpm a beat lasts 0.5 s, so index 9 (1/4) gives 0.5 s and index 11 (1/4D) gives 0.75
    // s.
    return 60.0 / tempo * list[(size_t) i].beats;
}

namespace
{
template <typename Read>
float catmullRomAt (int count, double phase, Read read) noexcept
{
    const double p = (phase >= 0.0 ? std::min (phase, 0.999999) : 0.0) * count; // NaN reads as 0
    const int i = juce::jlimit (0, count - 1, (int) p);
    const float t = (float) (p - i);
    // The neighbours wrap round the table, so the end of the cycle joins its start: in a table of
    // 2048, k = -1 reads point 2047 and k = 2048 reads point 0. Adding count before the second
    // remainder turns a negative one positive.
    const auto at = [&] (int k) { return read ((k % count + count) % count); };
    const float v = brimvale::fxdsp::catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
    // Catmull-Rom can overshoot the points it passes through, hence the clamp. Testing for v > 0
    // also turns NaN into 0.
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}
} // namespace

float evaluateWavetableFrame (const float* frame, double phase) noexcept
{
    return catmullRomAt (frameLength, phase, [frame] (int k) { return frame[k] * 0.5f + 0.5f; });
}

const float* WavetableSet::getFrame (int index) const noexcept
{
    // The buffer is checked against the frame count as well, so the pointer returned has
    // frameLength samples behind it.
    if (numFrames <= 0 || samples.getNumSamples() < numFrames * frameLength)
        return nullptr;
    return samples.getReadPointer (0) + (size_t) juce::jlimit (0, numFrames - 1, index) * frameLength;
}

juce::String wavetableNameFromPath (const juce::String& path)
{
    const int slash = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    auto file = path.substring (slash + 1);
    const int dot = file.lastIndexOfChar ('.');
    // A dot in first place belongs to the name: "Saw.v2.wav" becomes "Saw.v2", but ".wav" stays
    // whole.
    return dot > 0 ? file.substring (0, dot) : file;
}

bool WavetableSet::loadFromReader (juce::AudioFormatReader& reader, juce::int64 frames, juce::int64 held)
{
    if (frames < 1 || reader.numChannels < 1)
        return false;
    const int count = (int) std::min<juce::int64> (frames, maxWavetableSamples);
    samplesLeftOut = frames - count;
    // Rounded up to whole frames: 2049 samples make two frames, the second nearly all silence.
    const int whole = (count + frameLength - 1) / frameLength;
    // Only the first channel is read, however many the file has, and only
    // what its bytes hold: past them a reader gives no silence for every
    // format (8-bit PCM reads its missing bytes as -1).
    const int present = (int) juce::jlimit<juce::int64> (0, count, held);
    juce::AudioBuffer<float> read (1, juce::jmax (1, present));
    read.clear();
    if (present > 0 && ! reader.read (&read, 0, present, 0, true, false))
        return false;
    // Cleared after sizing, because the copy below fills no more than the present samples and the
    // rest has to be silent.
    samples.setSize (1, whole * frameLength);
    samples.clear();
    auto* out = samples.getWritePointer (0);
    const auto* in = read.getReadPointer (0);
    for (int i = 0; i < present; ++i)
        out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
    numFrames = whole;
    return true;
}

juce::String WavetableSet::leftOutText() const
{
    if (samplesLeftOut <= 0)
        return {};
    return "Only the first " + juce::String (maxWavetableSamples / frameLength) + " frames ("
           + juce::String (maxWavetableSamples) + " samples) of " + name + " were loaded: a wavetable holds no more.";
}

void WavetableSet::noteLeftOut() const
{
    if (samplesLeftOut > 0)
        StateNoteScope::note ("names a wavetable longer than a wavetable holds (" + name + "); only its first "
                              + juce::String (maxWavetableSamples / frameLength) + " frames were read.");
}

bool WavetableSet::loadFromFile (const juce::String& absolutePath)
{
    // A path from a patch may come from another system; only an absolute one
    // of this system names a file here.
    if (absolutePath.isEmpty() || ! juce::File::isAbsolutePath (absolutePath))
        return false;
    return loadFromFile (juce::File (absolutePath));
}

bool WavetableSet::loadFromFile (const juce::File& file)
{
    // A pipe or a device could block the read for good. The file is read as
    // a stream, so its size does not matter: only its first samples are kept.
    if (! isRegularFile (file))
        return false;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk() || stream->getTotalLength() <= 0)
        return false;
    // Taken now, because the stream is handed over to the reader on the next line.
    const auto size = (size_t) stream->getTotalLength();
    auto reader = createSoundFileReader (std::move (stream));
    if (reader == nullptr)
        return false;
    // The table is as long as the file says; a recording cut short (a
    // header that claims more frames than the file holds) is silent after
    // what its bytes hold.
    const auto held = plausibleAudioFrames (*reader, size);
    // Loaded into a local set first, so a file that fails at any step leaves the current table as
    // it was.
    WavetableSet loaded;
    if (reader->lengthInSamples < 1 || ! loaded.loadFromReader (*reader, reader->lengthInSamples, held))
        return false;
    loaded.path = file.getFullPathName();
    loaded.name = file.getFileNameWithoutExtension();
    *this = std::move (loaded);
    return true;
}

bool WavetableSet::loadFromEncodedFlac (const juce::String& text, const juce::String& newName, const juce::String& newPath)
{
    juce::MemoryBlock bytes;
    if (text.isEmpty() || ! decodeStandardBase64 (text, bytes) || bytes.getSize() == 0)
        return false;
    // Only a FLAC stream; its stated length is not taken on trust.
    juce::FlacAudioFormat flac;
    // The input stream refers to bytes without copying them, so bytes must outlive the reader;
    // being declared earlier, it is destroyed later. The released stream belongs to
    // createReaderFor from here on, which also deletes it if no reader comes of it.
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (
        withoutStatedFlacLength (std::make_unique<juce::MemoryInputStream> (bytes, false)).release(), true));
    if (reader == nullptr)
        return false;
    WavetableSet loaded;
    const auto frames = plausibleAudioFrames (*reader, bytes.getSize());
    if (! loaded.loadFromReader (*reader, frames, frames))
        return false;
    loaded.name = newName;
    loaded.path = newPath;
    *this = std::move (loaded);
    return true;
}

bool WavetableSet::loadFromBuffer (const juce::AudioBuffer<float>& buffer, const juce::String& newPath)
{
    // The one test that can fail stands before the first change, so a refused buffer leaves the
    // set untouched. Unlike a file, a buffer must hold at least one full frame.
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < frameLength)
        return false;
    const int count = std::min (buffer.getNumSamples(), maxWavetableSamples);
    samplesLeftOut = buffer.getNumSamples() - count;
    const int whole = (count + frameLength - 1) / frameLength;
    samples.setSize (1, whole * frameLength);
    samples.clear();
    const auto* in = buffer.getReadPointer (0);
    auto* out = samples.getWritePointer (0);
    for (int i = 0; i < count; ++i)
        out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
    numFrames = whole;
    path = newPath;
    name = wavetableNameFromPath (newPath);
    return true;
}

juce::String WavetableSet::encodeAsFlac() const
{
    if (numFrames <= 0)
        return {};
    juce::MemoryBlock bytes;
    {
        // The inner scope ends the writer before bytes is encoded: its destructor finishes the
        // FLAC stream and deletes the output stream, which sets the final size of bytes. Encoding
        // inside the scope could miss the end of the data.
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream, 48000.0, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            // The writer owns the stream only once it has been made, so it is deleted by hand
            // here.
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (samples, 0, numFrames * frameLength);
    }
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}
} // namespace brvl_rilleq
