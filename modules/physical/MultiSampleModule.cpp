/*
 * Plays up to eight audio files from one position counted in seconds, and packs them into a single
 * buffer plus a text for saving. setTrack changes the table under the lock and then raises
 * trackVersion; beginBlock sees the new number and copies the table to the audio side, which
 * process reads without locking. Saving joins the tracks end to end in getEmbeddedSample, while
 * saveExtraState writes the lengths needed to cut them apart. On loading, text and buffer may
 * arrive in either order, and applyPending acts once both are there.
 */
#include "modules/physical/MultiSampleModule.h"
#include "engine/StateText.h"

#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "modules/spectral/SampleFileLoading.h"

#include <thread>

namespace brimvale::physical
{
namespace
{
ModuleInfo makeMultiSampleInfo()
{
    ModuleInfo info;
    info.id = "osc.multisample";
    info.name = "Multi Sample";
    info.category = soundGeneration;
    info.sortOrder = 1;
    info.description =
        "Up to eight audio files played side by side from one common position, and Track for which one goes out: All, "
        "or one of them. Switch while it plays and it stays in place - for comparing takes or renders, for stems, or as "
        "a test-signal player in front of an effect. Tap an empty row to load a file, a loaded row to hear it alone "
        "(again for all), long-press / right-click for another file, x to remove it. Shorter files are silent after "
        "their end; with Loop off it plays once and waits at the start. The files (up to 10 minutes each) are saved "
        "with the patch.";
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    // The order must match the Param enum, whose values index the parameters in process.
    auto& p = info.params;
    p.push_back (ParamInfo::makeChoice ("playing", "Play", { "Stopped", "Playing" }, 0, 0, 2));
    p.push_back (ParamInfo::makeChoice ("loop", "Loop", { "Off", "On" }, 1, 0, 2));
    p.push_back (ParamInfo::makeChoice ("track", "Track", { "All", "1", "2", "3", "4", "5", "6", "7", "8" }, 0, 1, 2));
    p.push_back (ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f, 1));
    p.push_back (ParamInfo::makeButton ("restart", "From Start", 1, 2));
    return info;
}

// A missing buffer or a rate of 0 counts as 0 s, which also avoids the division; 96000 samples at
// 48000 give 2 s.
double durationOf (const std::shared_ptr<juce::AudioBuffer<float>>& b, double rate)
{
    return b != nullptr && rate > 0.0 ? b->getNumSamples() / rate : 0.0;
}
} // namespace

// Spins for the first 20 failed tries, then yields between tries. The lock isn't recursive: code
// holding it must not call getTrack, saveExtraState or another method that takes it.
void MultiSampleModule::TrackLock::enter() noexcept
{
    for (int attempt = 0; ! tryEnter(); ++attempt)
        if (attempt >= 20)
            std::this_thread::yield();
}

MultiSampleModule::~MultiSampleModule() = default;

void MultiSampleModule::setTrack (int index, Track track)
{
    if (index < 0 || index >= numTracks)
        return;
    {
        const ScopedTrackLock lock (trackLock);
        if (tracks[index].buffer != nullptr)
        {
            // The audio side may still hold this buffer until its next copy, so a reference is
            // kept here. The list is bounded: on reaching 17 entries it drops the oldest 8.
            retired.push_back (tracks[index].buffer);
            if (retired.size() >= 17)
                retired.erase (retired.begin(), retired.begin() + 8);
        }
        tracks[index] = std::move (track);
    }
    // Raised only after the new track is in place, since beginBlock takes a changed number as the
    // sign that there is something to copy.
    ++trackVersion;
}

// Returns a copy whose shared pointer keeps the samples alive after the lock is released. An index
// out of range is clamped here, whereas setTrack ignores it.
MultiSampleModule::Track MultiSampleModule::getTrack (int index) const
{
    const ScopedTrackLock lock (trackLock);
    return tracks[juce::jlimit (0, numTracks - 1, index)];
}

double MultiSampleModule::getLongestSeconds() const
{
    const ScopedTrackLock lock (trackLock);
    double l = 0.0;
    for (const auto& t : tracks)
        l = juce::jmax (l, durationOf (t.buffer, t.rate));
    return l;
}

void MultiSampleModule::beginBlock()
{
    // Read before the copy: if a track changes in between, the recorded number is too old and the
    // next block merely copies again. Read afterwards, it could mark a change as copied that was
    // not.
    const int version = trackVersion.load (std::memory_order_acquire);
    // A busy lock is not waited for; the block plays on with the previous copies, and
    // copiedVersion stays behind so the next block tries again.
    if (version == copiedVersion || ! trackLock.tryEnter())
        return;
    // The message side still references every buffer it replaced (the retired
    // list), so dropping the previous copies here frees nothing.
    longest = 0.0;
    for (int i = 0; i < numTracks; ++i)
    {
        audioBuffers[i] = tracks[i].buffer;
        audioRates[i] = tracks[i].rate;
        longest = juce::jmax (longest, durationOf (audioBuffers[i], audioRates[i]));
    }
    // The new tracks may all end before the current position, or none may be left; playback then
    // starts over.
    if (longest <= position)
        position = 0.0;
    copiedVersion = version;
    trackLock.exit();
}

void MultiSampleModule::process (const StereoFrame*, StereoFrame* out)
{
    out[0] = {};
    // The exchange uses up the request, so one press gives one jump, and it works while stopped
    // too.
    if (restartRequest.exchange (false))
        position = 0.0;
    if (getParamValue (pPlaying) <= 0.5f || longest <= 0.0)
    {
        publishedPosition.store (position, std::memory_order_relaxed);
        return;
    }

    const int t = juce::jlimit (0, 8, (int) std::lround (getParamValue (pTrack)));
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < numTracks; ++i)
    {
        const auto* b = audioBuffers[i].get();
        if (b == nullptr || b->getNumChannels() < 1 || (t != 0 && t != i + 1))
            continue;
        // Position is in seconds, so files of different rates stay aligned: 2 s is index 88200 at
        // 44100 and 96000 at 48000.
        const double idx = position * audioRates[i];
        const int n = b->getNumSamples();
        if (! (idx < (double) n)) // before the cast: a track far shorter than the longest is past its end
            continue;
        const juce::int64 k = (juce::int64) idx;
        const float f = (float) (idx - (double) k);
        // Linear interpolation between neighbours: idx 2.25 takes 0.75 of sample 2 and 0.25 of
        // sample 3. At the last sample the neighbour is that sample itself, so nothing is read
        // past the end.
        const int k1 = (int) juce::jmin<juce::int64> (k + 1, n - 1);
        const float* c0 = b->getReadPointer (0);
        // A mono file feeds both sides; channels beyond the second are not played.
        const float* c1 = b->getNumChannels() > 1 ? b->getReadPointer (1) : c0;
        left += c0[k] + (c0[k1] - c0[k]) * f;
        right += c1[k] + (c1[k1] - c1[k]) * f;
    }
    const float level = getParamValue (pLevel);
    out[0] = { left * level, right * level };

    // Advances by one engine sample per call, whatever the files' own rates are.
    position += 1.0 / engineRate;
    if (longest <= position)
    {
        position = 0.0;
        // With Loop off the end switches Play back to Stopped, the position already being at the
        // start.
        if (getParamValue (pLoop) < 0.5f)
            knobs[(size_t) pPlaying] = 0.0f;
    }
    publishedPosition.store (position, std::memory_order_relaxed);
}

std::shared_ptr<juce::AudioBuffer<float>> MultiSampleModule::getEmbeddedSample (double* rate) const
{
    if (rate != nullptr)
        *rate = 48000.0;
    const ScopedTrackLock lock (trackLock);
    const int version = trackVersion.load();
    // A null result is remembered as well, so an empty table isn't summed again until a track
    // changes.
    if (packedVersion == version)
        return packed;

    juce::int64 total = 0;
    for (const auto& t : tracks)
        if (t.buffer != nullptr && t.buffer->getNumChannels() > 0)
            total += t.buffer->getNumSamples();
    packed.reset();
    // A buffer's length is an int, so a larger total, like an empty one, yields null.
    if (total > 0 && total <= std::numeric_limits<int>::max())
    {
        packed = std::make_shared<juce::AudioBuffer<float>> (2, (int) total);
        int offset = 0;
        for (const auto& t : tracks)
        {
            if (t.buffer == nullptr || t.buffer->getNumChannels() < 1)
                continue;
            const int n = t.buffer->getNumSamples();
            packed->copyFrom (0, offset, *t.buffer, 0, 0, n);
            // The packed buffer always has two channels, so a mono track is written to both.
            packed->copyFrom (1, offset, *t.buffer, t.buffer->getNumChannels() > 1 ? 1 : 0, 0, n);
            offset += n;
        }
    }
    packedVersion = version;
    return packed;
}

juce::String MultiSampleModule::saveExtraState() const
{
    const ScopedTrackLock lock (trackLock);
    juce::StringArray entries;
    for (const auto& t : tracks)
    {
        // The same test as in getEmbeddedSample, so a track skipped there is written here with
        // length 0 and the lengths add up to the packed buffer.
        const bool loaded = t.buffer != nullptr && t.buffer->getNumChannels() > 0;
        const auto name = t.name.toStdString();
        // Base64 contains neither comma nor semicolon, so a file name can't upset the splitting.
        // An empty, unnamed track gives "0,48000.000,", and its entry is still needed because
        // place in the list is the track index.
        entries.add (juce::String (loaded ? t.buffer->getNumSamples() : 0) + "," + juce::String (loaded ? t.rate : 48000.0, 3)
                     + "," + juce::Base64::toBase64 (name.data(), name.size()));
    }
    return "v1|" + entries.joinIntoString (";");
}

void MultiSampleModule::restoreExtraState (const juce::String& text)
{
    // Kept because the audio may come later; if it is already waiting, applyPending below uses
    // both at once.
    pendingText = text;
    if (text.startsWith ("v1|"))
    {
        // Any track with a length means there is audio to wait for; summing
        // lengths from a patch could overflow.
        bool anyLength = false;
        for (const auto& entry : brimvale::splitStateText (text, ';', numTracks, false, 3))
            anyLength = anyLength || entry.upToFirstOccurrenceOf (",", false, false).getLargeIntValue() > 0;
        if (anyLength)
            return applyPending();
    }
    // No audio is announced, so waiting would never end: the tracks are emptied and a buffer left
    // pending is dropped.
    for (int i = 0; i < numTracks; ++i)
        setTrack (i, {});
    pendingText.clear();
    pendingBuffer.reset();
}

void MultiSampleModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // While chooseFileForTrack runs the loader, the buffer is one file for one track and not a
    // packed set, so it goes to the base class.
    if (loadingTrack)
        return SynthModule::setEmbeddedSample (std::move (sample), rate);
    pendingBuffer = std::move (sample);
    applyPending();
}

void MultiSampleModule::applyPending()
{
    if (pendingBuffer == nullptr || ! pendingText.startsWith ("v1|"))
        return;
    // A snapshot handing back the very buffer this state packed changes nothing.
    if (pendingBuffer == packed && packedVersion == trackVersion.load() && pendingText == saveExtraState())
    {
        pendingBuffer.reset();
        pendingText.clear();
        return;
    }

    const auto entries = brimvale::splitStateText (pendingText, ';', numTracks, false, 3);
    const auto& source = *pendingBuffer;
    juce::int64 offset = 0;
    bool allTaken = true;
    for (int i = 0; i < numTracks; ++i)
    {
        // Missing entries or fields fall back to empty text, hence length 0, so a short list
        // clears the remaining tracks.
        const auto fields = brimvale::splitStateText (i < entries.size() ? entries[i] : juce::String(), ',', 3);
        const juce::int64 g = fields.size() > 0 ? fields[0].getLargeIntValue() : 0;
        // A rate that is not a number could not be written back; any other is
        // kept as stored, at least 1 kHz (a read past a track's end is
        // skipped before its index is cast).
        double rate = juce::jmax (1000.0, fields.size() > 1 ? fields[1].getDoubleValue() : 0.0);
        if (! std::isfinite (rate))
            rate = 48000.0;
        // Compared with what is left rather than by adding to offset, which a huge stored length
        // could overflow. With 100000 samples and 96000 taken, 4000 remain, and an entry of 5000
        // is refused.
        if (g > 0 && source.getNumChannels() > 0 && g <= (juce::int64) source.getNumSamples() - offset)
        {
            Track t;
            t.buffer = std::make_shared<juce::AudioBuffer<float>> (source.getNumChannels(), (int) g);
            for (int c = 0; c < source.getNumChannels(); ++c)
                t.buffer->copyFrom (c, 0, source, c, (int) offset, (int) g);
            // Passes the source's cleared mark on to the slice.
            if (source.hasBeenCleared())
                t.buffer->clear();
            t.rate = rate;
            juce::MemoryOutputStream name;
            if (fields.size() > 2 && juce::Base64::convertFromBase64 (name, fields[2]))
                t.name = textFromUntrustedBytes (name.getData(), name.getDataSize());
            setTrack (i, std::move (t));
            offset += g;
        }
        else
        {
            // An empty entry is no failure; only a positive length that could not be taken counts.
            allTaken = allTaken && g <= 0;
            setTrack (i, {});
        }
    }
    // The buffer just unpacked is what this state packs to: kept for saving,
    // unless a track did not fit in it.
    packed = allTaken ? pendingBuffer : nullptr;
    // Must follow the loop, as each setTrack raises the version. The -1 matches no version, so the
    // next getEmbeddedSample packs afresh from the tracks.
    packedVersion = allTaken ? trackVersion.load() : -1;
    pendingBuffer.reset();
    pendingText.clear();
}

void MultiSampleModule::buttonPressed (const juce::String& paramId)
{
    // Only a flag is set; process, which owns the position, does the jump.
    if (paramId == "restart")
        restartRequest = true;
}

void MultiSampleModule::chooseFileForTrack (int index)
{
    // Held in a member because the chooser has to outlive this call while its dialog is open.
    fileChooser = std::make_unique<juce::FileChooser> ("Load into track " + juce::String (index + 1), juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // The module may be deleted before a file is picked, so the callback looks it up again rather
    // than capturing this.
    juce::WeakReference<SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self, index] (const juce::FileChooser& chooser) {
                                  auto* m = dynamic_cast<MultiSampleModule*> (self.get());
                                  const auto file = chooser.getResult();
                                  if (m == nullptr || ! file.existsAsFile())
                                      return;
                                  // Set around the load only, so that setEmbeddedSample leaves the
                                  // other tracks alone; a failed load returns with the chosen
                                  // track unchanged.
                                  m->loadingTrack = true;
                                  const bool loaded = loadSampleFile (*m, file).isEmpty();
                                  m->loadingTrack = false;
                                  if (! loaded)
                                      return;
                                  double rate = 48000.0;
                                  // The qualified call reads the base slot the loader filled; the
                                  // override would return the packed tracks.
                                  auto buffer = m->SynthModule::getEmbeddedSample (&rate);
                                  if (buffer != nullptr)
                                  {
                                      auto name = file.getFileName();
                                      m->setTrack (index, { buffer, rate, name.isEmpty() ? "File " + juce::String (index + 1) : name });
                                  }
                                  // Empties the base slot again; the track has its own reference
                                  // to the buffer.
                                  m->SynthModule::setEmbeddedSample (nullptr, 48000.0);
                              });
}

} // namespace brimvale::physical

using brimvale::physical::MultiSampleModule;
using brimvale::physical::makeMultiSampleInfo;
// Stands outside the namespace, so the using declarations above make both names visible to it.
BRIMVALE_REGISTER_MODULE (MultiSampleModule, makeMultiSampleInfo)
