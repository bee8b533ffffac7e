/*
 * Renders a patch offline to a 24-bit stereo file. findRenderSources lists what will play, and
 * playedSeconds turns that list into a length. A Job captures the patch when constructed; start()
 * then runs render() on the job's thread, which pulls blocks from a second processor and writes
 * them to the partial file. The outcome string passes from render() to finish(), which stores it
 * under resultLock and posts it to the message thread. The shared `alive` flag lets a message that
 * is still queued outlive the job.
 */
#include "editor/RenderJob.h"

#include <cmath>

namespace brimvale::render
{
namespace
{
bool feedsACable (const BrimvaleZuzaderAudioProcessor& p, int moduleId, const juce::String& socket)
{
    for (auto& c : p.cables)
        if (c.fromModule == moduleId && c.fromSocket == socket)
            return true;
    return false;
}
} // namespace

// Rolls and songs are gathered separately and joined at the end, so songs follow the rolls even
// where the patch mixes them.
std::vector<Source> findRenderSources (BrimvaleZuzaderAudioProcessor& p)
{
    std::vector<Source> rolls, songs;
    for (auto& m : p.modules)
    {
        if (m == nullptr || m->module == nullptr)
            continue;
        auto* module = m->module.get();

        if (module->isPianoRoll())
            if (auto* holder = dynamic_cast<const NoteHolder*> (module);
                holder != nullptr && holder->holdsNotes() && feedsACable (p, m->id, "midiOut"))
            {
                // A roll without a "tempo" parameter follows the patch tempo.
                double bpm = p.patchTempo.load();
                if (m->info != nullptr && m->info->findParam ("tempo") != nullptr)
                    bpm = module->getKnobValue ("tempo");
                // jlimit lets NaN through, so a non-finite tempo becomes 120 first. A bar counts
                // as four beats: 8 bars give 32.
                rolls.push_back ({ m->id, juce::jlimit (1.0, 999.0, std::isfinite (bpm) ? bpm : 120.0),
                                   4.0 * juce::jmax (0, holder->getNumBars()), false });
            }

        if (auto* song = dynamic_cast<const SongPlayer*> (module))
        {
            const double beats = song->getSongLengthBeats();
            // An infinite length would give the render loop no end, so such a song is left out, as
            // is an empty one.
            if (beats > 0.0 && std::isfinite (beats))
                songs.push_back ({ m->id, juce::jlimit (20.0, 400.0, p.patchTempo.load()), beats, true });
        }
    }
    rolls.insert (rolls.end(), songs.begin(), songs.end());
    return rolls;
}

// Sources sound together, so the longest one counts, not the sum: 32 beats at 120 BPM (16 s)
// beside 8 beats at 60 BPM (8 s) give 16 s. An empty list gives 0.
double playedSeconds (const std::vector<Source>& sources, const Settings& settings)
{
    double seconds = 0.0;
    for (auto& s : sources)
    {
        const double bpm = settings.tempoForAll && ! s.songPlayer ? settings.bpm : s.bpm;
        if (bpm > 0.0 && std::isfinite (bpm))
            seconds = juce::jmax (seconds, s.lengthBeats * 60.0 / bpm);
    }
    return seconds;
}

//==============================================================================
Job::Job (BrimvaleZuzaderAudioProcessor& source, const Settings& s, const juce::File& out,
          std::function<void (const juce::String&)> finished)
    : juce::Thread ("Brimvale render"), snapshot (source.capturePatchSnapshot()), patchTempo (source.patchTempo.load()),
      effectVariant (source.isEffectVariant), settings (s), sources (findRenderSources (source)), output (out),
      partial (out.getSiblingFile (out.getFileName() + ".partial")), onFinished (std::move (finished)),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

// The thread is stopped before the flag is cleared. A result already queued by finish() then finds
// the flag false and leaves the job alone.
Job::~Job()
{
    stopThread (10000);
    alive->store (false);
}

void Job::start() { startThread(); }

// Empty until finish() has run.
juce::String Job::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void Job::run() { finish (render()); }

void Job::finish (const juce::String& r)
{
    {
        const juce::ScopedLock sl (resultLock);
        result = r;
    }
    // Reaches 1.0 on failure and cancellation too; the result string tells them apart.
    progress.store (1.0);
    // The lambda holds its own reference to the flag and reads it before touching `this`, which
    // may be gone by then.
    auto flag = alive;
    juce::MessageManager::callAsync ([flag, this, r] {
        // A copy: the callback may destroy this job.
        if (auto callback = flag->load() ? onFinished : nullptr)
            callback (r);
    });
}

juce::String Job::render()
{
    const double rate = settings.sampleRate;
    // Written as a negated range so that NaN is refused as well.
    if (! (rate >= 8000.0 && rate <= 384000.0))
        return "The sample rate is not one a render can use.";

    // A processor of its own, made on this thread, so it has no latency watch.
    auto processor = std::make_unique<BrimvaleZuzaderAudioProcessor> (effectVariant);
    processor->applySnapshot (snapshot);
    processor->patchTempo = settings.tempoForAll ? settings.bpm : patchTempo;
    // A roll may have a tempo knob of its own, so the shared tempo is also sent to the rolls one
    // by one. This relies on module ids being the same in the copied patch.
    if (settings.tempoForAll)
        for (auto& s : sources)
            if (! s.songPlayer)
                processor->setModuleParameter (s.moduleId, "tempo", (float) settings.bpm);
    processor->setNonRealtime (true);
    processor->prepareToPlay (rate, blockSize);

    // A JUCE output stream appends to an existing file, so a leftover partial file has to go
    // first.
    partial.deleteFile();
    auto stream = partial.createOutputStream();
    if (stream == nullptr)
        return "The file " + output.getFullPathName() + " could not be written.";

    std::unique_ptr<juce::AudioFormat> format;
    if (settings.flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        // No writer was made, so the stream is still owned here; it is closed before its file is
        // deleted.
        stream.reset();
        partial.deleteFile();
        return format->getFormatName() + " cannot be written at " + juce::String (rate, 0) + " Hz.";
    }
    stream.release(); // the writer owns it now

    auto abandon = [this, &writer] (const juce::String& why) {
        // The writer holds the file open, so it goes before the delete.
        writer.reset();
        partial.deleteFile();
        return why;
    };

    // In samples: 16 s at 48 kHz is 768000, the tail limit 480000 and the silence that ends it
    // 24000.
    const auto played = (juce::int64) std::ceil (playedSeconds (sources, settings) * rate);
    const auto maxTail = (juce::int64) (maxTailSeconds * rate);
    const auto silenceNeeded = (juce::int64) (0.5 * rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    processor->setTransportRunning (true);
    juce::int64 done = 0, tail = 0, silent = 0;
    bool ok = true;
    while (ok)
    {
        if (threadShouldExit())
        {
            processor->setTransportRunning (false);
            return abandon ("cancelled");
        }
        const bool inTail = done >= played;
        if (inTail && (tail >= maxTail || silent >= silenceNeeded))
            break;

        // Blocks are cut short at the end of the played part and at the tail limit: 1000 played
        // samples run as 512 and 488, so no block straddles the boundary.
        const int n = (int) juce::jmin ((juce::int64) blockSize, inTail ? maxTail - tail : played - done);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        processor->processBlock (buffer, midi);
        ok = writer->writeFromAudioSampleBuffer (buffer, 0, n);

        if (inTail)
        {
            tail += n;
            const float level = juce::jmax (buffer.getMagnitude (0, 0, n), buffer.getMagnitude (1, 0, n));
            // Counts unbroken quiet, below about -90 dBFS in both channels; one louder block
            // starts it again. At 48 kHz the tail ends after 47 quiet blocks (24064 samples).
            silent = level < 3.0e-5f ? silent + n : 0;
            // The tail fills the last tenth of the bar, and an early silence ends it before 1.0.
            progress.store (0.9 + 0.1 * (double) tail / (double) juce::jmax ((juce::int64) 1, maxTail));
        }
        else
        {
            done += n;
            progress.store (0.9 * (double) done / (double) juce::jmax ((juce::int64) 1, played));
        }
    }
    processor->setTransportRunning (false);
    processor->releaseResources();

    if (! ok)
        return abandon ("Writing " + output.getFullPathName() + " failed.");
    // Destroying the writer completes and closes the file, which must happen before the move.
    writer.reset();
    if (! partial.moveFileTo (output))
    {
        partial.deleteFile();
        return "The render could not be moved to " + output.getFullPathName() + ".";
    }
    return "done";
}
} // namespace brimvale::render
