/*
 * Renders a patch to a WAV or FLAC file faster or slower than real time, driven by a MIDI file,
 * the patch's own note sources or a built-in chord, in that order of preference. renderToFile
 * loads the patch into a processor of its own, while renderProcessorToFile takes one from the
 * caller; both end in render, which picks the notes and length, runs a Job on its thread and then
 * reopens the output to count its frames. playOffline is the plain block loop, passing audio to a
 * callback. Problems travel as text, and an empty string means success.
 */
#include "tools/render/OfflineRender.h"

#include "engine/FileBytes.h"
#include "engine/MidiFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace brimvale::render
{
namespace
{
constexpr double chordSeconds = 4.0;
constexpr double midiTailSeconds = 2.0;

// The longest render: what a FLAC file can count (its stream info states the
// frames in 36 bits), 198 hours at 96 kHz. A WAV file holds as much (JUCE's
// writer turns to RF64 past 4 GB). The bound also stops a few bytes of MIDI
// that hold a note lasting years.
constexpr juce::int64 longestRenderFrames = ((juce::int64) 1 << 36) - 1;
// The limit in seconds shrinks as the rate grows: about 715827.88 s at 96 kHz. It divides by the
// rate, so checkRequest tests the rate first.
double longestRenderSeconds (double sampleRate) { return (double) longestRenderFrames / sampleRate; }
juce::String longestRenderText (double sampleRate)
{
    // Both figures are cut down, not rounded, so the text never promises more than the check
    // allows: 96 kHz gives "715827 s, 198 hours at 96000 Hz".
    return juce::String ((juce::int64) std::floor (longestRenderSeconds (sampleRate))) + " s, "
           + juce::String ((juce::int64) (longestRenderSeconds (sampleRate) / 3600.0)) + " hours at "
           + juce::String ((int) sampleRate) + " Hz: the most sample frames a FLAC file can count";
}

bool isFlac (const juce::File& f) { return f.hasFileExtension ("flac"); }
bool isWav (const juce::File& f) { return f.hasFileExtension ("wav"); }

// An explicit length wins; 0 means none was given. A MIDI file then plays to its last event plus
// the tail, so a file ending at 10 s renders 12 s.
double renderLength (const RenderRequest& request, const juce::MidiMessageSequence& notes)
{
    if (request.seconds > 0.0)
        return request.seconds;
    if (request.midiFile != juce::File())
        return notes.getEndTime() + midiTailSeconds;
    return chordSeconds;
}
} // namespace

juce::MidiMessageSequence makeBuiltInChord (double seconds)
{
    juce::MidiMessageSequence chord;
    // The last quarter is left for the release to ring out: a 4 s chord lets go at 3 s.
    const double off = seconds * 0.75;
    for (int note : { 48, 55, 60, 63, 67, 70 })
    {
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        chord.addEvent (juce::MidiMessage::noteOff (1, note), off);
    }
    // Ties each note-on to its note-off, which the sequence does not do by itself as events are
    // added.
    chord.updateMatchedPairs();
    return chord;
}

juce::String readMidiFile (const juce::File& file, juce::MidiMessageSequence& notes)
{
    // Cleared before anything can fail, so a file that cannot be read does not leave the caller
    // with notes from an earlier one.
    notes.clear();
    // No more than a MIDI file reader reads at all (JUCE's takes 200 MB).
    juce::MemoryBlock bytes;
    if (auto problem = readRegularFile (file, bytes, (juce::int64) brimvale::midiFileReadBytes); problem.isNotEmpty())
        return "cannot read the MIDI file " + file.getFullPathName() + ": " + problem
               + (problem.contains ("too large") ? " (a MIDI file reader reads at most 200 MB)" : "");
    if (auto problem = brimvale::readMidiFileNotes (bytes.getData(), bytes.getSize(), notes);
        problem.isNotEmpty())
        return file.getFullPathName() + " cannot be played. " + problem;
    return {};
}

// Returns the first problem found, or an empty string. An empty patch or MIDI file means "not
// given" and passes. renderToFile calls this before it builds a processor, and render calls it
// again because renderProcessorToFile comes straight there.
juce::String checkRequest (const RenderRequest& request)
{
    if (request.output == juce::File())
        return "no output file was given";
    // The extension alone picks the format. Since nothing else gets past this test, render can
    // treat "not FLAC" as WAV.
    if (! isWav (request.output) && ! isFlac (request.output))
        return "the output file must end in .wav or .flac: " + request.output.getFileName();
    if (request.output.isDirectory())
        return request.output.getFullPathName() + " is a folder";
    if (! isSupportedRenderRate (request.sampleRate))
        return "the sample rate must be 44100, 48000, 88200 or 96000 Hz";
    // Written as a negated >= so that NaN, which fails every comparison, is refused along with
    // negative lengths.
    if (! (request.seconds >= 0.0) || request.seconds > longestRenderSeconds (request.sampleRate))
        return "the length must be between 0 and " + longestRenderText (request.sampleRate);
    if (request.patch != juce::File() && ! request.patch.existsAsFile())
        return "the patch file does not exist: " + request.patch.getFullPathName();
    if (request.midiFile != juce::File() && ! request.midiFile.existsAsFile())
        return "the MIDI file does not exist: " + request.midiFile.getFullPathName();
    for (auto* file : { &request.patch, &request.midiFile })
        if (*file != juce::File() && ! isRegularFile (*file))
            return file->getFullPathName() + " is not a regular file (a pipe or device), so it is not read";
    return {};
}

// Plays `notes` through the processor for numSamples frames and returns what was not ready at the
// start. It does not call prepareToPlay, so the processor must already be prepared for this rate
// and block size. blockSize must be above zero or the loop never advances. Events at or past
// numSamples are not sent.
juce::StringArray playOffline (BrimvaleZuzaderAudioProcessor& processor, const juce::MidiMessageSequence& notes, double sampleRate,
                  juce::int64 numSamples, int blockSize,
                  const std::function<bool (const juce::AudioBuffer<float>&, int)>& sink,
                  const std::function<void (double)>& progress)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    int nextEvent = 0;
    const int numEvents = notes.getNumEvents();
    int lastReported = -1;

    // The patch's background work is done before the first block, so the
    // result never depends on how fast those workers ran.
    auto notReady = waitUntilReadyForOfflineRender (processor, OfflineReadiness::Clock::now() + offlineReadinessGuard);

    for (juce::int64 start = 0; start < numSamples; start += blockSize)
    {
        const int n = (int) juce::jmin<juce::int64> (blockSize, numSamples - start);
        // The last block may be shorter. The final argument keeps the allocated memory, so
        // shrinking the buffer does not reallocate.
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        // nextEvent carries over between blocks, so each event is sent once; this relies on the
        // sequence being in time order. With blocks of 512 at 48 kHz, an event at 0.5 s is frame
        // 24000 and lands in the block starting at 23552, at offset 448.
        while (nextEvent < numEvents)
        {
            const auto& message = notes.getEventPointer (nextEvent)->message;
            const auto at = (juce::int64) std::llround (message.getTimeStamp() * sampleRate);
            if (at >= start + n)
                break;
            // The clamp puts an event with a negative time on the block's first frame instead of
            // before the buffer.
            brimvale::appendMidiInOrder (midi, message, (int) juce::jmax<juce::int64> (0, at - start));
            ++nextEvent;
        }

        processor.processBlock (buffer, midi);
        // A sink that returns false ends the loop early. The return value is the same as for a
        // full run, so a caller that needs to know must remember it in the sink.
        if (sink && ! sink (buffer, n))
            return notReady;

        if (progress)
        {
            // The integer division comes before the last multiplication, so percent moves in steps
            // of ten. For 192000 frames in blocks of 512, the first block reports at 0 and the
            // next report comes at frame 19456, the first block end past 10 %.
            const int percent = (int) (10 * (start + n) / juce::jmax<juce::int64> (1, numSamples)) * 10;
            if (percent != lastReported)
            {
                lastReported = percent;
                progress ((double) (start + n) / (double) numSamples);
            }
        }
    }
    return notReady;
}

namespace
{
juce::String describeSources (const BrimvaleZuzaderAudioProcessor& processor, const std::vector<Source>& sources)
{
    juce::StringArray names;
    // A source whose module is no longer found, or has no info, is left out of the text.
    for (auto& source : sources)
        if (auto* instance = processor.findModule (source.moduleId); instance != nullptr && instance->info != nullptr)
            names.add (instance->info->name + " " + juce::String (source.moduleId));
    return "the patch's own note sources (" + names.joinIntoString (", ") + ")";
}

// `owned`, when given, holds `processor`, which the job then takes over and
// plays itself: the patch is not saved and read again for a copy, and the
// process never holds the patch twice.
RenderResult render (BrimvaleZuzaderAudioProcessor& processor, const RenderRequest& request,
                     const std::function<void (double)>& progress, const LoadedCallback& loaded, RenderResult result,
                     std::unique_ptr<BrimvaleZuzaderAudioProcessor>* owned = nullptr)
{
    jassert (owned == nullptr || owned->get() == &processor);
    if (auto problem = checkRequest (request); problem.isNotEmpty())
    {
        result.error = problem;
        return result;
    }

    // A MIDI file takes precedence: the patch's sources are not even looked up, so `sources` stays
    // empty and the fixed-notes path below is taken.
    const auto sources = request.midiFile == juce::File() ? findRenderSources (processor) : std::vector<Source>();
    FixedNotes notes;
    if (request.midiFile != juce::File())
    {
        if (auto problem = readMidiFile (request.midiFile, notes.events); problem.isNotEmpty())
        {
            result.error = problem;
            return result;
        }
        result.notesPlayed = "the MIDI file " + request.midiFile.getFileName();
    }
    else if (! sources.empty())
    {
        result.notesPlayed = describeSources (processor, sources);
    }
    else
    {
        result.notesPlayed = "the built-in chord (the patch has no note source of its own)";
    }
    if (sources.empty())
    {
        notes.seconds = renderLength (request, notes.events);
        // A file's own length gets the same check as --seconds: a few bytes
        // can hold a note that lasts for years.
        if (request.seconds <= 0.0 && request.midiFile != juce::File())
        {
            const double fileSeconds = notes.events.getEndTime();
            const double longest = longestRenderSeconds (request.sampleRate);
            // Only the file's own length is tested, without the tail; the negated <= also refuses
            // NaN.
            if (! (fileSeconds <= longest))
            {
                result.error = "the MIDI file lasts " + juce::String (fileSeconds, 1)
                               + " s, longer than a render can be (" + longestRenderText (request.sampleRate)
                               + "); give --seconds to render a part of it";
                return result;
            }
            // The tail may still cross the limit and is then cut: at 96 kHz a file of 715827 s
            // plus 2 s is held to about 715827.88 s.
            notes.seconds = juce::jmin (notes.seconds, longest);
        }
        // Built only now because the chord's note-offs depend on the final length.
        if (request.midiFile == juce::File())
            notes.events = makeBuiltInChord (notes.seconds);
    }

    // Called before the strict test, so the caller can show the load report and the chosen notes
    // even when strict then stops the render.
    if (loaded)
        loaded (result);
    if (request.strict && ! result.loadReport.isEmpty())
    {
        result.error = "the patch did not load cleanly (--strict); nothing was rendered";
        return result;
    }

    const auto& target = request.output;
    if (! target.getParentDirectory().createDirectory())
    {
        result.error = "cannot create the folder " + target.getParentDirectory().getFullPathName();
        return result;
    }

    Settings settings;
    settings.flac = isFlac (target);
    settings.sampleRate = request.sampleRate;

    std::unique_ptr<Job> job;
    if (! sources.empty())
    {
        // Moving from `owned` empties the caller's pointer and hands the processor to the job, so
        // `processor` is not used after this in either owning case.
        job = owned != nullptr ? std::make_unique<Job> (std::move (*owned), settings, target)
                               : std::make_unique<Job> (processor, settings, target);
    }
    else if (owned != nullptr)
    {
        job = std::make_unique<Job> (std::move (*owned), settings, target, std::move (notes));
    }
    else
    {
        // The caller keeps this processor, so fixed notes are played on a copy made from its saved
        // state. The problems of the caller's own load are passed on as already accepted.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        job = std::make_unique<Job> (state, settings, target, std::move (notes));
        job->acceptedLoadProblems = processor.getLastLoadReport();
    }

    const auto began = std::chrono::steady_clock::now();
    int lastPercent = -1;
    // Lets through one call per whole percent, though the loop below polls every 20 ms. Starting
    // at -1 means 0 % is reported too.
    auto report = [&] (double done) {
        const int percent = (int) (done * 100.0);
        if (progress && percent != lastPercent)
        {
            lastPercent = percent;
            progress (done);
        }
    };
    // A job that already holds an error after construction is never started; its error is picked
    // up below.
    if (job->error.isEmpty())
    {
        job->startThread();
        while (! job->waitForThreadToExit (20))
            report (job->progress.load());
        // Runs only after the thread has exited, so the file is no longer being written when it is
        // moved.
        job->moveIntoPlace();
    }
    result.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    // What a failed render wrote (or a file that could not be moved) stays
    // behind the job; this program removes it.
    job->tempFile.deleteFile();

    // Read after moveIntoPlace, so an error set by that step counts as well.
    result.error = job->error;
    result.notReady = job->notReady;
    if (result.error.isEmpty())
    {
        // Success is reported only for a file that is there with every frame.
        const auto frames = (juce::int64) std::llround (job->renderedSeconds * settings.sampleRate);
        std::unique_ptr<juce::AudioFormat> format;
        if (settings.flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        std::unique_ptr<juce::AudioFormatReader> reader;
        // The type is tested before opening, and the reader owns the stream; on failure
        // createReaderFor deletes it, as its second argument asks.
        if (isRegularFile (target))
            reader.reset (format->createReaderFor (new juce::FileInputStream (target), true));
        if (frames <= 0 || reader == nullptr || reader->lengthInSamples != frames)
        {
            result.error = "the render ended without writing " + target.getFullPathName();
            return result;
        }
        report (1.0);
        result.audioSeconds = job->renderedSeconds;
    }
    return result;
}
} // namespace

// The caller keeps ownership, and the call blocks until the job has finished, so the processor
// must outlive it.
RenderResult renderProcessorToFile (BrimvaleZuzaderAudioProcessor& processor, const RenderRequest& request,
                                    const std::function<void (double)>& progress, const LoadedCallback& loaded)
{
    return render (processor, request, progress, loaded, {});
}

RenderResult renderToFile (const RenderRequest& request, const std::function<void (double)>& progress,
                           const LoadedCallback& loaded)
{
    RenderResult result;
    if (auto problem = checkRequest (request); problem.isNotEmpty())
    {
        result.error = problem;
        return result;
    }

    auto processor = std::make_unique<BrimvaleZuzaderAudioProcessor>();
    // Set offline mode and prepare before loading, so the patch is loaded into a processor that
    // already knows its rate and block size.
    processor->setNonRealtime (true);
    processor->prepareToPlay (request.sampleRate, Job::blockSize);
    if (request.patch != juce::File() && ! processor->loadPatchFile (request.patch))
    {
        result.error = "cannot read the patch " + request.patch.getFullPathName();
        for (auto& line : processor->getLastLoadReport())
            result.error << "\n  " << line;
        return result;
    }
    if (request.patch != juce::File())
        result.loadReport = processor->getLastLoadReport();
    // The reference is taken from the pointer first, because render may move the processor out of
    // `processor` into the job.
    auto& live = *processor;
    return render (live, request, progress, loaded, result, &processor);
}
} // namespace brimvale::render
