#include "render/RenderJob.h"

#include "engine/DecimalText.h"
#include "engine/HostedPlugins.h"
#include "engine/MidiFiles.h"
#include "engine/SongPlayer.h"
#include "hosting/KitInstanceModule.h"
#include "modules/midi/PianoRollModule.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace brimvale::render
{
const char* const noSourceText = "no Piano Roll with notes is patched to anything (and no Pomerill DAW song)";

namespace
{
constexpr float quietLevel = 3.2e-5f; // about -90 dB
constexpr int warmUpFrames = 64;

std::atomic<juce::uint32> serialCounter { 0 };

PianoRollModule* asPianoRoll (const ModuleInstance& instance)
{
    return instance.module != nullptr && instance.module->isPianoRoll()
               ? dynamic_cast<PianoRollModule*> (instance.module.get())
               : nullptr;
}

// The hosted card's processor, when it plays a song; held for the question only.
std::shared_ptr<juce::AudioProcessor> songProcessorOf (const ModuleInstance& instance)
{
    if (auto* card = dynamic_cast<plugins::HostedCard*> (instance.module.get()))
        if (auto hosted = card->getHostedProcessor(); dynamic_cast<plugins::SongPlayer*> (hosted.get()) != nullptr)
            return hosted;
    return nullptr;
}

bool hasMidiOutCable (const BrimvaleZuzaderAudioProcessor& p, int moduleId)
{
    for (auto& c : p.cables)
        if (c.fromModule == moduleId && c.fromSocket == "midiOut")
            return true;
    return false;
}

// A new file of the target's extension in the system's temporary folder.
juce::File temporaryFor (const juce::File& target) { return juce::File::createTempFile (target.getFileExtension()); }

Settings normalised (Settings s)
{
    if (! std::isfinite (s.bpm))
        s.bpm = 120.0;
    return s;
}

juce::String formatName (const Settings& s) { return s.flac ? "FLAC" : "WAV"; }

// The played part has no length limit of its own; only a length whose frames
// a 64-bit count cannot hold (billions of years) is refused.
bool fitsInFrames (double seconds, double rate) { return seconds * rate < 4.0e18; }

juce::String tooLongText (double seconds)
{
    return "the patch plays for " + decimalText (seconds, 0) + " s, more sample frames than a file can count";
}

// The temporary files being written now, as plain bytes a signal handler may
// read: a slot is filled before its file is created and emptied once the file
// is gone or kept.
struct TemporaryFileSlot
{
    std::atomic<bool> used { false };
    char path[2048] {};
};
std::array<TemporaryFileSlot, 16> temporarySlots;

struct RegisteredTemporaryFile
{
    explicit RegisteredTemporaryFile (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        if (path.size() >= sizeof (TemporaryFileSlot::path))
            return;
        for (auto& s : temporarySlots)
        {
            bool expected = false;
            if (s.used.load() || ! s.used.compare_exchange_strong (expected, true))
                continue;
            std::memcpy (s.path, path.c_str(), path.size() + 1);
            std::atomic_signal_fence (std::memory_order_seq_cst);
            slot = &s;
            break;
        }
    }
    ~RegisteredTemporaryFile()
    {
        if (slot != nullptr)
        {
            slot->path[0] = 0;
            slot->used.store (false);
        }
    }
    TemporaryFileSlot* slot = nullptr;
    JUCE_DECLARE_NON_COPYABLE (RegisteredTemporaryFile)
};

#if ! JUCE_WINDOWS
extern "C" void removeTemporaryFilesAndStop (int signalNumber)
{
    for (auto& s : temporarySlots)
        if (s.used.load() && s.path[0] != 0)
            ::unlink (s.path);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
#endif
} // namespace

void removeTemporaryFilesOnInterrupt()
{
#if ! JUCE_WINDOWS
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        std::signal (s, removeTemporaryFilesAndStop);
#endif
}

bool isSupportedRenderRate (double sampleRate)
{
    for (double r : { 44100.0, 48000.0, 88200.0, 96000.0 })
        if (sampleRate == r)
            return true;
    return false;
}

double sharedRollTempo (const Settings& settings)
{
    return std::isfinite (settings.bpm) ? juce::jlimit (1.0, 999.0, settings.bpm) : 120.0;
}

std::vector<Source> findRenderSources (const BrimvaleZuzaderAudioProcessor& processor)
{
    std::vector<Source> rolls, songs;
    const double patchTempo = processor.patchTempo.load();
    for (auto& instance : processor.modules)
    {
        if (instance == nullptr)
            continue;
        if (auto* roll = asPianoRoll (*instance))
        {
            if (roll->notes.empty() || ! hasMidiOutCable (processor, instance->id))
                continue;
            // Also for a roll on the host tempo: the copy has no host, so it
            // plays at its own.
            const double tempo = roll->getKnobValue ("tempo");
            rolls.push_back ({ instance->id, juce::jlimit (1.0, 999.0, std::isfinite (tempo) ? tempo : 1.0),
                               4.0 * roll->loopBars() });
        }
        else if (auto song = songProcessorOf (*instance))
        {
            const double beats = dynamic_cast<plugins::SongPlayer&> (*song).getSongLengthBeats();
            if (beats > 0.0 && std::isfinite (beats))
                songs.push_back ({ instance->id, juce::jlimit (20.0, 400.0, patchTempo), beats });
        }
    }
    rolls.insert (rolls.end(), songs.begin(), songs.end());
    return rolls;
}

double lengthSeconds (const std::vector<Source>& sources, const Settings& settings)
{
    double longest = 0.0;
    for (auto& s : sources)
    {
        const double t = settings.tempoForAll ? sharedRollTempo (settings) : s.tempo;
        if (t > 0.0)
            longest = juce::jmax (longest, s.beats * 60.0 / t);
    }
    return longest;
}

namespace
{
void addNotReady (juce::StringArray& out, const juce::String& who, const juce::String& problem)
{
    if (problem.isNotEmpty())
        out.add (who + ": " + problem);
}

void waitForProcessor (juce::AudioProcessor* hosted, const juce::String& who,
                       OfflineReadiness::Clock::time_point giveUpAt, juce::StringArray& out, int depth);

void waitForPatch (BrimvaleZuzaderAudioProcessor& processor, const juce::String& within,
                   OfflineReadiness::Clock::time_point giveUpAt, juce::StringArray& out, int depth)
{
    for (auto& instance : processor.modules)
    {
        if (instance == nullptr || instance->module == nullptr)
            continue;
        auto who = (instance->info != nullptr ? instance->info->name : juce::String ("a module")) + " "
                   + juce::String (instance->id);
        if (within.isNotEmpty())
            who = within + ", " + who;
        auto* module = instance->module.get();
        if (auto* ready = dynamic_cast<OfflineReadiness*> (module))
            addNotReady (out, who, ready->waitUntilReadyForOfflineRender (giveUpAt));
        if (auto* card = dynamic_cast<plugins::HostedCard*> (module))
            waitForProcessor (card->getHostedProcessor().get(), who, giveUpAt, out, depth);
        else if (auto* stage = dynamic_cast<plugins::kit::InstanceModule*> (module))
            waitForProcessor (stage->getProcessor(), who, giveUpAt, out, depth);
    }
}

void waitForProcessor (juce::AudioProcessor* hosted, const juce::String& who,
                       OfflineReadiness::Clock::time_point giveUpAt, juce::StringArray& out, int depth)
{
    if (hosted == nullptr)
        return;
    if (auto* ready = dynamic_cast<OfflineReadiness*> (hosted))
        addNotReady (out, who, ready->waitUntilReadyForOfflineRender (giveUpAt));
    // A nested patch's own cards; nesting is bounded when patches load, and
    // here as well.
    if (auto* nested = dynamic_cast<BrimvaleZuzaderAudioProcessor*> (hosted); nested != nullptr && depth < 8)
        waitForPatch (*nested, who, giveUpAt, out, depth + 1);
}
} // namespace

juce::StringArray waitUntilReadyForOfflineRender (BrimvaleZuzaderAudioProcessor& processor,
                                                  OfflineReadiness::Clock::time_point giveUpAt)
{
    juce::StringArray notReady;
    waitForPatch (processor, {}, giveUpAt, notReady, 0);
    return notReady;
}

juce::File defaultRenderFile (const juce::String& patchName, bool flac)
{
    auto name = juce::File::createLegalFileName (patchName.trim());
    if (name.isEmpty() || name == "Init")
        name = "Render";
    name += flac ? ".flac" : ".wav";
    // The music folder the system names, whether or not it was made yet; a
    // system that names none gets the bare name.
    const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    if (folder == juce::File())
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    return folder.getChildFile (name);
}

bool replaceFile (const juce::File& from, const juce::File& to)
{
    if (! from.existsAsFile() || to.isDirectory())
        return false;
#if JUCE_WINDOWS
    if (from.replaceFileIn (to))
        return true;
#else
    // rename() swaps the directory entry in one step; JUCE's fallbacks copy
    // over the old file, which a failure halfway would leave truncated.
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
#endif
    // On another file system: copied beside the target, then renamed over
    // it, so an old file stays whole until the new one is complete.
    juce::TemporaryFile beside (to, juce::TemporaryFile::useHiddenFile);
    return from.copyFileTo (beside.getFile()) && beside.overwriteTargetFileWithTemporary();
}

//==============================================================================
Job::Job (BrimvaleZuzaderAudioProcessor& live, const Settings& s, const juce::File& targetFile)
    : juce::Thread ("Brimvale render"), settings (normalised (s)), target (targetFile),
      tempFile (temporaryFor (targetFile)), serial (++serialCounter), fromSources (true),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    readSources (live);
    if (error.isEmpty())
    {
        live.getStateInformation (patchState);
        // An empty state would render the Init patch's silence as if it were
        // this patch.
        if (patchState.isEmpty())
        {
            error = "the patch could not be copied for the render";
            if (! live.getLastSaveReport().isEmpty())
                error << ": " << live.getLastSaveReport().joinIntoString (" ");
        }
    }
}

Job::Job (std::unique_ptr<BrimvaleZuzaderAudioProcessor> loaded, const Settings& s, const juce::File& targetFile)
    : juce::Thread ("Brimvale render"), settings (normalised (s)), target (targetFile),
      tempFile (temporaryFor (targetFile)), serial (++serialCounter), fromSources (true),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    jassert (loaded != nullptr);
    readSources (*loaded);
    processor = std::move (loaded);
}

Job::Job (std::unique_ptr<BrimvaleZuzaderAudioProcessor> loaded, const Settings& s, const juce::File& targetFile,
          FixedNotes notes)
    : Job (juce::MemoryBlock(), s, targetFile, std::move (notes))
{
    jassert (loaded != nullptr);
    acceptedLoadProblems = loaded->getLastLoadReport();
    processor = std::move (loaded);
}

void Job::readSources (BrimvaleZuzaderAudioProcessor& live)
{
    const auto sources = findRenderSources (live);
    lengthSeconds = brimvale::render::lengthSeconds (sources, settings);
    if (sources.empty())
    {
        error = noSourceText;
        return;
    }
    if (! fitsInFrames (lengthSeconds, settings.sampleRate))
    {
        error = tooLongText (lengthSeconds);
        return;
    }
    if (! isSupportedRenderRate (settings.sampleRate))
    {
        error = "this sample rate cannot be written as " + formatName (settings);
        return;
    }

    effectVariant = live.isEffectVariant;
    acceptedLoadProblems = live.getLastLoadReport();
}

Job::Job (const juce::MemoryBlock& state, const Settings& s, const juce::File& targetFile, FixedNotes notes)
    : juce::Thread ("Brimvale render"), settings (normalised (s)), target (targetFile),
      tempFile (temporaryFor (targetFile)), serial (++serialCounter), patchState (state), fromSources (false),
      fixedNotes (std::move (notes)), alive (std::make_shared<std::atomic<bool>> (true))
{
    lengthSeconds = fixedNotes.seconds;
    if (! (lengthSeconds > 0.0) || ! std::isfinite (lengthSeconds))
        error = "nothing to render: the length is not above 0";
    else if (! fitsInFrames (lengthSeconds, settings.sampleRate))
        error = tooLongText (lengthSeconds);
    else if (! isSupportedRenderRate (settings.sampleRate))
        error = "this sample rate cannot be written as " + formatName (settings);
}

Job::~Job()
{
    alive->store (false);
    // Cooperative: the render looks at this request before every block, so
    // the wait ends within one block. The copy is freed only once `run` has
    // returned; a thread killed on a time-out could be inside it.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    processor.reset();
}

void Job::run()
{
    // JUCE's thread entry would swallow an exception, leaving an empty error
    // that reads as success; the output is closed by then.
    if (error.isEmpty())
    {
        try
        {
            error = render();
        }
        catch (const std::bad_alloc&)
        {
            error = "there was not enough memory for the render";
        }
        catch (const std::exception& e)
        {
            error = "the render failed: " + juce::String (e.what());
        }
        catch (...)
        {
            error = "the render failed";
        }
        if (error.isNotEmpty())
            renderedSeconds = 0.0;
    }
    ended.store (true);

    if (onFinished)
    {
        auto callback = onFinished;
        auto stillThere = alive;
        juce::MessageManager::callAsync ([callback, stillThere] {
            if (stillThere->load())
                callback();
        });
    }
}

void Job::prepareCopy()
{
    auto& p = *processor;
    if (fromSources && settings.tempoForAll)
    {
        p.patchTempo.store (juce::jlimit (20.0, 400.0, settings.bpm));
        for (auto& instance : p.modules)
            if (instance != nullptr && asPianoRoll (*instance) != nullptr)
            {
                instance->module->setParameter ("sync", 0.0f);
                instance->module->setParameter ("tempo", (float) settings.bpm);
            }
    }
}

juce::String Job::checkWrittenFile (juce::int64 frames) const
{
    std::unique_ptr<juce::AudioFormat> format;
    if (settings.flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::FileInputStream (tempFile), true));
    if (reader == nullptr || reader->numChannels != 2 || reader->sampleRate != settings.sampleRate
        || reader->bitsPerSample != 24 || reader->lengthInSamples != frames)
        return "writing the file failed";
    return {};
}

juce::String Job::render()
{
    const double rate = settings.sampleRate;

    if (processor == nullptr)
    {
        // The copy is built here, away from the message thread.
        processor = std::make_unique<BrimvaleZuzaderAudioProcessor> (effectVariant);
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->setStateInformation (patchState.getData(), (int) patchState.getSize());
        if (threadShouldExit())
            return "cancelled";
        // The copy is made from a state the system wrote itself: anything its
        // load had to skip or correct, beyond what the patch's own load said,
        // would make the render differ from the patch.
        juce::StringArray unexpected;
        for (auto& line : processor->getLastLoadReport())
            if (! acceptedLoadProblems.contains (line))
                unexpected.add (line);
        if (! unexpected.isEmpty())
            return "the render's copy of the patch did not load as the patch did: " + unexpected.joinIntoString (" ");
        patchState.reset();
    }
    prepareCopy();

    auto& p = *processor;
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);

    // Closes the file on every way out. What a failed or stopped render wrote
    // stays in the temporary file for the job's owner to remove.
    struct Output
    {
        explicit Output (const juce::File& f) : file (f) {}
        const juce::File& file;
        RegisteredTemporaryFile registered { file };
        std::unique_ptr<juce::AudioFormatWriter> writer;
        ~Output() { writer.reset(); }
    } output (tempFile);

    {
        if (tempFile.exists() && ! tempFile.deleteFile())
            return "the file could not be written";
        auto stream = std::make_unique<juce::FileOutputStream> (tempFile, 16384);
        // FileOutputStream appends to what is there: start from nothing.
        if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
            return "the file could not be written";

        std::unique_ptr<juce::AudioFormat> format;
        if (settings.flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        output.writer.reset (format->createWriterFor (stream.get(), rate, 2, 24, {}, settings.flac ? 8 : 0));
        if (output.writer == nullptr)
            return "this sample rate cannot be written as " + formatName (settings);
        stream.release(); // the writer owns it now
    }

    for (auto& instance : p.modules)
        if (instance != nullptr && asPianoRoll (*instance) != nullptr)
            instance->module->setParameter ("playing", 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // One discarded block lets every module see the transport counter as it
    // is, so the start below is a change they all act on.
    buffer.setSize (2, warmUpFrames, false, false, true);
    buffer.clear();
    p.processBlock (buffer, midi);

    // Whatever the cards do in the background (render an image, build their
    // tables) is done before the first kept block, however busy the machine.
    notReady = waitUntilReadyForOfflineRender (p, OfflineReadiness::Clock::now() + offlineReadinessGuard);
    if (threadShouldExit())
        return "cancelled";

    p.setTransportRunning (true);

    const auto playedFrames = fromSources ? (juce::int64) std::ceil (rate * lengthSeconds)
                                          : (juce::int64) std::llround (lengthSeconds * rate);
    const int tailMax = fromSources ? (int) (rate * tailLimitSeconds) : 0;
    const double denominator = (double) juce::jmax<juce::int64> (1, playedFrames + tailMax / 4);
    // Room for the tail in the bar; a render without one fills it.
    const double share = tailMax > 0 ? 0.95 : 1.0;

    const auto& events = fixedNotes.events;
    int nextEvent = 0;

    for (juce::int64 pos = 0; pos < playedFrames; pos += blockSize)
    {
        if (threadShouldExit())
            return "cancelled";
        const int n = (int) juce::jmin<juce::int64> (blockSize, playedFrames - pos);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            const auto at = (juce::int64) std::llround (message.getTimeStamp() * rate);
            if (at >= pos + n)
                break;
            brimvale::appendMidiInOrder (midi, message, (int) juce::jmax<juce::int64> (0, at - pos));
            ++nextEvent;
        }
        p.processBlock (buffer, midi);
        if (! output.writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), 2, n))
            return "writing the file failed";
        progress.exchange ((float) ((double) (pos + n) * share / denominator));
    }

    p.setTransportRunning (false);

    int kept = 0;
    if (tailMax > 0)
    {
        juce::AudioBuffer<float> tail (2, tailMax);
        tail.clear();
        const int quietRun = (int) (rate * 0.5);
        int quietFrames = 0;
        bool quiet = false;
        midi.clear();
        for (;;)
        {
            if (quietFrames >= quietRun)
            {
                quiet = true;
                break;
            }
            if (threadShouldExit())
                return "cancelled";
            const int n = juce::jmin (blockSize, tailMax - kept);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
            tail.copyFrom (0, kept, buffer, 0, 0, n);
            tail.copyFrom (1, kept, buffer, 1, 0, n);
            const float* l = buffer.getReadPointer (0);
            const float* r = buffer.getReadPointer (1);
            for (int k = 0; k < n; ++k)
                quietFrames = std::abs (l[k]) < quietLevel && std::abs (r[k]) < quietLevel ? quietFrames + 1 : 0;
            kept += n;
            progress.exchange ((float) juce::jmin (0.99, (double) (playedFrames + kept / 4) * 0.95 / denominator));
            if (kept >= tailMax)
            {
                quiet = quietFrames >= quietRun;
                break;
            }
        }

        if (quiet)
        {
            kept = juce::jmax (0, kept - quietFrames + (int) (0.05 * rate));
        }
        else
        {
            // Eight seconds without half a second of silence: fade the last half second.
            const int m = juce::jmin (quietRun, kept);
            for (int k = 0; k < m; ++k)
            {
                const float gain = 1.0f - (float) k / (float) m;
                tail.setSample (0, kept - m + k, tail.getSample (0, kept - m + k) * gain);
                tail.setSample (1, kept - m + k, tail.getSample (1, kept - m + k) * gain);
            }
        }
        if (kept >= 1 && ! output.writer->writeFromFloatArrays (tail.getArrayOfReadPointers(), 2, kept))
            return "writing the file failed";
    }

    p.releaseResources();
    output.writer.reset(); // completes the header and closes the file

    const auto frames = playedFrames + kept;
    if (auto problem = checkWrittenFile (frames); problem.isNotEmpty())
        return problem;

    renderedSeconds = (double) frames / rate;
    progress.exchange (1.0f);
    return {};
}

juce::String Job::moveIntoPlace()
{
    // Moved, or else copied, into place; what is left of it stays for the job's owner.
    if (error.isEmpty() && ! replaceFile (tempFile, target))
        error = "it could not be saved to " + target.getFullPathName();
    return error;
}
} // namespace brimvale::render
