/*
 * Renders patches to audio files with Job and checks length, format, samples and error texts. In
 * most tests a live processor is given a patch, a Job copies it, runToEnd runs the job's thread
 * and moves the file into place, and the file is read back. The expected samples come from the
 * same saved state played through another processor by renderBlockByBlock and rounded by
 * through24Bits, so that files can be compared exactly. Where a test changes something
 * process-wide (the module registry, the patch limits, HOME), it puts it back before it ends. A
 * job leaves its temporary file on disk, so tests that stop a job delete that file themselves.
 */
#include "ConditionWait.h"
#include "render/RenderJob.h"
#include "HostedTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/HostedPlugins.h"
#include "engine/PatchFiles.h"
#include "engine/Platform.h"
#include "engine/SongPlayer.h"
#include "modules/midi/PianoRollModule.h"
#include "tools/render/DemoPatches.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <future>
#include <thread>

using namespace brimvale::render;
using namespace brimvale::test;

namespace
{
using Channels = std::array<std::vector<float>, 2>;

// A folder of its own for each instance, named with a fresh Uuid so that tests running side by
// side do not meet in it. It goes with all its contents at the end of the scope, also when an
// ASSERT leaves the test early.
struct RenderJobScratchFolder
{
    juce::File folder =
        brimvale::platform::getTempFolder().getChildFile ("brimvale-job-test-" + juce::Uuid().toString());
    RenderJobScratchFolder() { folder.createDirectory(); }
    ~RenderJobScratchFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    // Counts files and folders directly inside, not in subfolders. The tests use it to show that a
    // render leaves nothing beside its target.
    int count() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }
};

// The id must be that of a Piano Roll in this processor, because the lookup and the cast are both
// dereferenced. The reference is valid only as long as the module stays in the patch.
PianoRollModule& rollOf (BrimvaleZuzaderAudioProcessor& p, int id)
{
    auto* roll = dynamic_cast<PianoRollModule*> (p.findModule (id)->module.get());
    EXPECT_NE (roll, nullptr);
    return *roll;
}

// The defaults give one bar of four beats at 120 BPM, which is 2 s: A3 for beat 0 to 1 and E4 from
// beat 2 to the bar's end. The second note is held to the very end so that its release falls in
// the tail. Tests fill this by position, as in { 4, 120.0f }, so bars and tempo must stay the
// first two fields.
struct RollOptions
{
    int bars = 1;
    float tempo = 120.0f;
    std::vector<PianoRollNote> notes { { 0.0, 1.0, 57, 0.8f }, { 2.0, 2.0, 64, 0.9f } };
    float releaseMs = 250.0f;
    // Without its cable the roll drives nothing and is not counted as a render source.
    bool cabled = true;
};

// A Piano Roll playing a sine voice through an envelope into the output.
// Returns the roll's id.
int buildRollPatch (BrimvaleZuzaderAudioProcessor& p, const RollOptions& o = {})
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int roll = p.addModule ("util.pianoroll", 0, 0);
    const int osc = p.addModule ("osc.basic", 200, 0);
    const int env = p.addModule ("util.adsr", 200, 200);
    const int sum = p.addModule ("util.polysum", 400, 0);
    const int out = p.addModule ("io.audioOut", 600, 0);
    if (o.cabled)
        p.addCable (roll, "midiOut", osc, "addMidiIn");
    // The release set below shapes the sound through this cable, so it decides how long the tail
    // rings after the last note.
    p.addCable (env, "modOut", osc, "envIn");
    p.addCable (osc, "audioOut", sum, "audioIn");
    p.addCable (sum, "audioOut", out, "audioIn");
    p.setModuleParameter (roll, "bars", (float) o.bars);
    p.setModuleParameter (roll, "tempo", o.tempo);
    p.setModuleParameter (env, "release", o.releaseMs);
    rollOf (p, roll).setNotes (o.notes);
    return roll;
}

// Reads the whole file as two channels, or gives two empty vectors when no format can open it. The
// length goes through an int, which is ample for the short files read here.
Channels readAudio (const juce::File& f, juce::AudioFormatReader** info = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    Channels c;
    for (int ch = 0; ch < 2; ++ch)
        c[(size_t) ch].assign (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
    // The reader is handed over with its ownership, so the caller must delete it. When the file
    // could not be read, `info` is left as it was.
    if (info != nullptr)
        *info = reader.release();
    return c;
}

// All zeros stand for a file that could not be read, so a check for more than 0 frames also checks
// that the file opens.
struct FileFacts
{
    double rate = 0.0;
    unsigned bits = 0, channels = 0;
    juce::int64 frames = 0;
};

FileFacts factsOf (const juce::File& f)
{
    // Stays null if readAudio cannot open the file, which is how the failure is noticed below.
    juce::AudioFormatReader* raw = nullptr;
    readAudio (f, &raw);
    std::unique_ptr<juce::AudioFormatReader> reader (raw);
    if (reader == nullptr)
        return {};
    return { reader->sampleRate, reader->bitsPerSample, reader->numChannels, reader->lengthInSamples };
}

// What a 24-bit file holds of these samples.
Channels through24Bits (const Channels& x, double rate)
{
    // A trip through a WAV in memory gives the reference the same rounding to 24 bits as the
    // rendered file, which is what allows a comparison with == instead of a tolerance. FLAC is
    // lossless, so the same reference serves both formats.
    juce::MemoryBlock data;
    {
        // The writer owns its stream, and both end with this scope. That completes the WAV header
        // and the data block, so the scope must close before the block is read back.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), rate, 2, 24, {}, 0));
        // The frame count below is taken from the first channel, so both channels must be equally
        // long.
        const float* channels[] = { x[0].data(), x[1].data() };
        writer->writeFromFloatArrays (channels, 2, (int) x[0].size());
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
    juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    Channels c;
    for (int ch = 0; ch < 2; ++ch)
        c[(size_t) ch].assign (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
    return c;
}

// The same patch played here block by block, the way a render plays it:
// every roll stopped, one short discarded block, the transport started for
// `played` frames (with `notes` fed in), then stopped for `tail` frames.
Channels renderBlockByBlock (const juce::MemoryBlock& state, double rate, juce::int64 played, juce::int64 tail,
                             const juce::MidiMessageSequence& notes = {})
{
    // A processor of its own, loaded from the saved state, keeps the reference apart from both the
    // live patch and the copy inside the job.
    BrimvaleZuzaderAudioProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.setNonRealtime (true);
    // No later block is longer than the size announced here; only the last one of each part can be
    // shorter.
    p.prepareToPlay (rate, Job::blockSize);
    for (auto& m : p.modules)
        if (m->module->isPianoRoll())
            m->module->setParameter ("playing", 0.0f);

    // These 64 frames are not added to the result. The reference starts with the first frame after
    // the transport is started.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);

    Channels out;
    // Shared by both calls of play below, so the tail goes on with the first event that the played
    // part did not reach.
    int next = 0;
    // `offset` is the number of frames played before this call. It turns an event's time since the
    // start into a position within this part: at 44.1 kHz with 88200 frames played, an event at
    // 2.5 s falls at 110250 - 88200 = 22050.
    auto play = [&] (juce::int64 frames, juce::int64 offset) {
        for (juce::int64 pos = 0; pos < frames; pos += Job::blockSize)
        {
            // The last block is cut to what remains, so the transport stops exactly after `played`
            // frames and not at the next full block.
            const int n = (int) juce::jmin<juce::int64> (Job::blockSize, frames - pos);
            // The memory is reused without being cleared, so the buffer must be emptied afterwards
            // or the last block's sound would be fed in as input.
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            while (next < notes.getNumEvents())
            {
                const auto& m = notes.getEventPointer (next)->message;
                const auto at = (juce::int64) std::llround (m.getTimeStamp() * rate) - offset;
                // The sequence is in order of time, so the first event past this block ends the
                // search, and it stays next in line for a later block.
                if (at >= pos + n)
                    break;
                // An event's position counts from the start of its block. The lower bound of 0
                // puts an event whose time is already past on the block's first frame.
                midi.addEvent (m, (int) juce::jmax<juce::int64> (0, at - pos));
                ++next;
            }
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                         buffer.getReadPointer (ch) + n);
        }
    };
    // The order matters for an exact match: the transport starts before the first kept frame and
    // stops between two blocks, so the tail holds only what is still ringing.
    p.setTransportRunning (true);
    play (played, 0);
    p.setTransportRunning (false);
    play (tail, played);
    return out;
}

// Runs the job to its end on its thread, moves its file into place as its
// owner does, and returns its error text.
juce::String runToEnd (Job& job)
{
    // An error found while the job was constructed is returned at once and the thread is never
    // started.
    if (job.error.isNotEmpty())
        return job.error;
    job.startThread();
    // -1 waits without a limit. The file may be moved only after the thread has ended, because
    // until then it is still being written.
    job.waitForThreadToExit (-1);
    return job.moveIntoPlace();
}

// Dispatches messages until `done` holds.
void dispatchUntil (const std::function<bool()>& done) { EXPECT_TRUE (brimvale::test::runMessagesUntil (done)); }

// Waits until the running job's progress passes `mark`; false when it ended first.
bool waitForProgress (Job& job, float mark)
{
    // Asks about once a millisecond, and the wait itself tells whether the thread has ended. The
    // job must be started first, since a thread that is not running counts as ended.
    while (job.progress.load() <= mark)
        if (job.waitForThreadToExit (1))
            return false;
    return true;
}

// The bound is about -90 dB of full scale, and a frame is quiet only when both channels are below
// it.
bool quiet (const Channels& c, size_t i) { return std::abs (c[0][i]) < 3.2e-5f && std::abs (c[1][i]) < 3.2e-5f; }
} // namespace

//==============================================================================
TEST (RenderJob, EveryRateHasItsLengthAndMatchesTheBlocksPlayedHere)
{
    RenderJobScratchFolder scratch;
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        for (bool flac : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (flac ? " FLAC" : " WAV"));
            // The patch's own Piano Roll, then its tail.
            BrimvaleZuzaderAudioProcessor live;
            buildRollPatch (live);
            // Taken before the job is made, so that the reference plays the patch as it stood when
            // the job copied it.
            juce::MemoryBlock state;
            live.getStateInformation (state);

            Settings settings;
            settings.sampleRate = rate;
            settings.flac = flac;
            const auto target = scratch / (flac ? "roll.flac" : "roll.wav");
            // About 2.2 MB of text under the target's name. The render has to replace it whole, or
            // the format and samples read back below would not match.
            target.replaceWithText (juce::String::repeatedString ("an older, longer take ", 100000));

            Job job (live, settings, target);
            EXPECT_DOUBLE_EQ (job.lengthSeconds, 2.0); // one bar at 120 BPM
            ASSERT_EQ (runToEnd (job), juce::String());
            EXPECT_EQ (job.progress.load(), 1.0f);

            // The played part is rounded up to whole frames. At these rates 2 s comes out even:
            // 88200 frames at 44.1 kHz, 192000 at 96 kHz.
            const auto played = (juce::int64) std::ceil (rate * 2.0);
            // Three seconds of tail are far more than the 250 ms release needs, so the last sound
            // can be looked for in the reference itself.
            const auto reference = renderBlockByBlock (state, rate, played, (juce::int64) (rate * 3.0));
            // The file keeps the tail up to its last sound and 50 ms of the silence after it.
            size_t lastSound = 0;
            // Begins at the tail, since a pause within the played part does not shorten the file.
            // If the tail were silent, lastSound would stay 0 and the ASSERT below would stop the
            // test.
            for (size_t i = (size_t) played; i < reference[0].size(); ++i)
                if (! quiet (reference, i))
                    lastSound = i;
            ASSERT_GT (lastSound, (size_t) played + (size_t) (rate * 0.1)); // the release rings into the tail
            // The 1 turns the index of the last sound into a count. At 48 kHz the silence kept
            // after it is 2400 frames.
            const auto frames = (juce::int64) lastSound + 1 + (int) (0.05 * rate);

            const auto facts = factsOf (target);
            EXPECT_EQ (facts.rate, rate);
            EXPECT_EQ (facts.bits, 24u);
            EXPECT_EQ (facts.channels, 2u);
            EXPECT_EQ (facts.frames, frames);
            // renderedSeconds covers the tail too, whereas lengthSeconds, checked above, is the 2
            // s of the played part alone.
            EXPECT_DOUBLE_EQ (job.renderedSeconds, (double) frames / rate);

            // The reference is cut to the file's length first, because == on the channels also
            // compares their sizes.
            auto expected = reference;
            for (auto& ch : expected)
                ch.resize ((size_t) frames);
            const auto file = readAudio (target);
            EXPECT_TRUE (file == through24Bits (expected, rate));
            // Two silent results would be equal as well, so the file must be shown to hold sound.
            EXPECT_GT (peakOf (file[0]), 0.05f);
            EXPECT_EQ (scratch.count(), 1); // nothing left beside it
            // The next format has another file name, and with this one still there the count of 1
            // would fail.
            target.deleteFile();
        }
    }
}

TEST (RenderJob, FixedNotesRenderMatchesTheBlocksPlayedHere)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    buildSubtractivePoly (live);
    juce::MemoryBlock state;
    live.getStateInformation (state);

    FixedNotes notes;
    // With fixed notes the length is given rather than taken from the patch, and no tail follows:
    // the file ends at 1.3 s, 0.3 s after the last note is released.
    notes.seconds = 1.3;
    notes.events.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0.0);
    notes.events.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 0.25);
    notes.events.addEvent (juce::MidiMessage::noteOff (1, 48), 0.8);
    notes.events.addEvent (juce::MidiMessage::noteOff (1, 55), 1.0);

    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Settings settings;
        settings.sampleRate = rate;
        const auto target = scratch / "chord.wav";
        // This job starts from a saved state and a list of notes instead of a live processor. The
        // second rate renders onto the file left by the first.
        Job job (state, settings, target, notes);
        ASSERT_EQ (runToEnd (job), juce::String());

        // 57330 frames at 44.1 kHz and 124800 at 96 kHz.
        const auto frames = (juce::int64) std::llround (1.3 * rate);
        EXPECT_EQ (factsOf (target).frames, frames);
        const auto file = readAudio (target);
        // A tail of 0 frames makes the reference play only the given length, with the same events
        // fed in at the same frames.
        EXPECT_TRUE (file == through24Bits (renderBlockByBlock (state, rate, frames, 0, notes.events), rate));
        EXPECT_GT (peakOf (file[0]), 0.05f);
    }
}

TEST (RenderJob, SourcesAndPlayedLength)
{
    // Builds a patch in which every cabled roll drives the one oscillator, and returns the ids in
    // the order of the list. There is no output module, so a roll counts as a source by its cable
    // and notes without being heard.
    auto rollsWith = [] (BrimvaleZuzaderAudioProcessor& p, std::initializer_list<RollOptions> rolls) {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        const int osc = p.addModule ("osc.basic", 0, 400);
        std::vector<int> ids;
        for (auto& o : rolls)
        {
            const int roll = p.addModule ("util.pianoroll", 0, 0);
            if (o.cabled)
                p.addCable (roll, "midiOut", osc, "addMidiIn");
            p.setModuleParameter (roll, "bars", (float) o.bars);
            p.setModuleParameter (roll, "tempo", o.tempo);
            rollOf (p, roll).setNotes (o.notes);
            ids.push_back (roll);
        }
        return ids;
    };
    const std::vector<PianoRollNote> none;

    {
        SCOPED_TRACE ("two rolls, each at its own tempo or one for all");
        BrimvaleZuzaderAudioProcessor p;
        // Four bars are 16 beats, 8 s at 120 BPM; two bars are 8 beats, also 8 s at 60 BPM. At
        // each roll's own tempo the two end together.
        const auto ids = rollsWith (p, { { 4, 120.0f }, { 2, 60.0f } });
        const auto sources = findRenderSources (p);
        ASSERT_EQ (sources.size(), 2u);
        EXPECT_EQ (sources[0].moduleId, ids[0]);
        EXPECT_EQ (sources[0].beats, 16.0);
        EXPECT_EQ (sources[1].tempo, 60.0);
        Settings s;
        EXPECT_DOUBLE_EQ (lengthSeconds (sources, s), 8.0);
        s.tempoForAll = true;
        s.bpm = 100.0;
        // At 100 BPM the rolls last 9.6 s and 4.8 s. The longer one sets the length; they are not
        // added up.
        EXPECT_DOUBLE_EQ (lengthSeconds (sources, s), 9.6);
    }
    {
        SCOPED_TRACE ("an uncabled roll and an empty roll are no sources");
        BrimvaleZuzaderAudioProcessor p;
        RollOptions loose;
        loose.cabled = false;
        RollOptions empty;
        empty.notes = none;
        rollsWith (p, { loose, empty });
        EXPECT_TRUE (findRenderSources (p).empty());
        // No sources give a length of 0.
        EXPECT_EQ (lengthSeconds ({}, {}), 0.0);
    }
    {
        SCOPED_TRACE ("bars are whole and at most 256");
        BrimvaleZuzaderAudioProcessor p;
        const auto ids = rollsWith (p, { {}, {} });
        // 0.4 bars count as one bar of 4 beats, and the 300 below as 256 bars, which are 1024
        // beats.
        p.setModuleParameter (ids[0], "bars", 0.4f);
        p.setModuleParameter (ids[1], "bars", 300.0f);
        const auto sources = findRenderSources (p);
        ASSERT_EQ (sources.size(), 2u);
        EXPECT_EQ (sources[0].beats, 4.0);
        EXPECT_EQ (sources[1].beats, 1024.0);
    }
    {
        SCOPED_TRACE ("a roll on the host tempo is measured at its own (the render has no host)");
        BrimvaleZuzaderAudioProcessor p;
        const auto ids = rollsWith (p, { { 1, 120.0f } });
        p.setModuleParameter (ids[0], "sync", 1.0f);
        // Differs from the roll's 120 BPM so that the two can be told apart: 4 beats would last
        // 2.67 s at 90 BPM but last 2 s at the roll's own tempo.
        p.patchTempo = 90.0;
        const auto sources = findRenderSources (p);
        ASSERT_EQ (sources.size(), 1u);
        EXPECT_EQ (sources[0].tempo, 120.0);
        EXPECT_DOUBLE_EQ (lengthSeconds (sources, {}), 4.0 * 60.0 / 120.0);
    }
    {
        SCOPED_TRACE ("a tempo for all counts from 1 to 999 BPM");
        Settings s;
        s.tempoForAll = true;
        // Each pair is the tempo asked for and the one counted with. 5000 BPM counts as 999, and
        // 0.5 BPM as 1, which makes the four beats last 240 s.
        for (auto [bpm, counted] : { std::pair { 5000.0, 999.0 }, { 350.0, 350.0 }, { 0.5, 1.0 } })
        {
            s.bpm = bpm;
            EXPECT_DOUBLE_EQ (lengthSeconds ({ { 1, 120.0, 4.0 } }, s), 4.0 * 60.0 / counted) << bpm;
        }
    }
}

TEST (RenderJob, SongPlayersCountAfterTheRolls)
{
    // A hosted card whose processor plays a song as long as the card's knob says.
    struct SongProcessor : brimvale::test::PlainTestProcessor, brimvale::plugins::SongPlayer
    {
        // At 0 the card plays no song and is not a source; the card called `silent` below is left
        // that way.
        double beats = 0.0;
        double getSongLengthBeats() override { return beats; }
        const juce::String getName() const override { return "song"; }
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };
    // The card is not a song player itself. Its length is reached through the processor it returns
    // from getHostedProcessor.
    struct Card : brimvale::SynthModule, brimvale::plugins::HostedCard
    {
        std::shared_ptr<SongProcessor> song = std::make_shared<SongProcessor>();
        juce::String getPluginId() const override { return "testsong"; }
        std::shared_ptr<juce::AudioProcessor> getHostedProcessor() const override { return song; }
    };
    auto& registry = getModuleRegistry();
    // The registry is shared by the whole test program. New types go to its end, so cutting it
    // back to this size removes just the one added here.
    const auto before = registry.size();
    ModuleInfo info;
    info.id = "util.testsong";
    info.name = "Test Song";
    info.listed = false;
    addModuleType (registry, std::move (info), [] { return std::make_unique<Card>(); });
    {
        BrimvaleZuzaderAudioProcessor p;
        // Both song cards are added before the roll, so the order of the sources checked below is
        // not simply the order in which the modules were added.
        const int silent = p.addModule ("util.testsong", 0, 0);
        const int song = p.addModule ("util.testsong", 0, 0);
        const int roll = p.addModule ("util.pianoroll", 0, 0);
        const int osc = p.addModule ("osc.basic", 0, 0);
        p.addCable (roll, "midiOut", osc, "addMidiIn");
        // The braces hold one note with its default values. With no note at all the roll would not
        // be a source.
        rollOf (p, roll).setNotes ({ {} });
        dynamic_cast<Card&> (*p.findModule (song)->module).song->beats = 32.0;
        // Above the 400 BPM at which the song is then counted, so this also shows the upper limit
        // of the patch tempo.
        p.patchTempo = 500.0;
        ASSERT_GT (silent, 0);

        const auto sources = findRenderSources (p);
        ASSERT_EQ (sources.size(), 2u);
        EXPECT_EQ (sources[0].moduleId, roll);
        EXPECT_EQ (sources[1].moduleId, song);
        EXPECT_EQ (sources[1].tempo, 400.0);
        EXPECT_EQ (sources[1].beats, 32.0);

        // A song of two hours is rendered as long as it is; only one of more
        // beats than any file can count frames for is refused, before
        // anything is copied or written.
        RenderJobScratchFolder scratch;
        // 48000 beats at 400 BPM are 120 minutes, or 7200 s.
        dynamic_cast<Card&> (*p.findModule (song)->module).song->beats = 48000.0;
        {
            Job job (p, {}, scratch / "long.wav");
            EXPECT_EQ (job.error, juce::String());
            EXPECT_DOUBLE_EQ (job.lengthSeconds, 48000.0 * 60.0 / 400.0);
        }
        // The refusal comes from the constructor: the error is there without the thread having
        // been started, and no temporary file exists.
        dynamic_cast<Card&> (*p.findModule (song)->module).song->beats = 1.0e300;
        Job job (p, {}, scratch / "endless.wav");
        EXPECT_TRUE (job.error.endsWith ("s, more sample frames than a file can count")) << job.error;
        EXPECT_FALSE (job.tempFile.exists());
    }
    // The scope above has already destroyed the processor and its cards, so no module outlives its
    // type in the registry.
    registry.resize (before);
}

namespace
{
// Background work a test lets finish: ready once `finished` is set.
struct TestWorker : brimvale::OfflineReadiness
{
    // Atomic because the test sets it from its own thread while another thread waits on it.
    std::atomic<bool> finished { false };
    std::atomic<int> asked { 0 };
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override
    {
        // Counts calls, not turns of the loop, so a test can tell that the wait has begun and that
        // a worker is asked just once.
        ++asked;
        while (! finished.load())
        {
            // Looked at only while the work is unfinished: a finished worker reports ready even
            // when the time limit has already passed.
            if (Clock::now() > giveUpAt)
                return "its worker did not finish";
            std::this_thread::yield();
        }
        return {};
    }
};

// Here the module itself is the worker, while WorkingCard below has it in its hosted processor.
// The wait has to find both kinds.
struct WorkingModule : brimvale::SynthModule, TestWorker
{
};

struct WorkingProcessor : PlainTestProcessor, TestWorker
{
    const juce::String getName() const override { return "working"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct WorkingCard : brimvale::SynthModule, brimvale::plugins::HostedCard
{
    // Shared with whoever asks for the hosted processor, so the test and the wait see the same
    // worker.
    std::shared_ptr<WorkingProcessor> working = std::make_shared<WorkingProcessor>();
    juce::String getPluginId() const override { return "testworking"; }
    std::shared_ptr<juce::AudioProcessor> getHostedProcessor() const override { return working; }
};
} // namespace

TEST (RenderJob, TheBackgroundWorkOfModulesAndCardsIsDoneBeforeTheFirstBlock)
{
    auto& registry = getModuleRegistry();
    const auto before = registry.size();
    // The modules are made through addModule, which knows them by id, so each type has to be
    // registered before the patch is built.
    const auto add = [&registry] (const char* id, const char* name, ModuleFactory factory) {
        ModuleInfo info;
        info.id = id;
        info.name = name;
        info.listed = false;
        addModuleType (registry, std::move (info), std::move (factory));
    };
    add ("util.testworking", "Test Working", [] { return std::make_unique<WorkingModule>(); });
    add ("util.testworkingcard", "Test Working Card", [] { return std::make_unique<WorkingCard>(); });
    {
        BrimvaleZuzaderAudioProcessor p;
        const int moduleId = p.addModule ("util.testworking", 0, 0);
        const int cardId = p.addModule ("util.testworkingcard", 0, 0);
        // Both references are fetched before the second thread starts, so the test does not search
        // the patch while the wait goes through it.
        auto& module = dynamic_cast<WorkingModule&> (*p.findModule (moduleId)->module);
        auto& card = *dynamic_cast<WorkingCard&> (*p.findModule (cardId)->module).working;

        // The wait ends only once both workers have finished, in whatever order.
        auto waiting = std::async (std::launch::async, [&p] {
            // The call blocks until both workers are done, so it needs a thread of its own for the
            // test to finish them one at a time.
            return waitUntilReadyForOfflineRender (p, brimvale::OfflineReadiness::Clock::now() + brimvale::offlineReadinessGuard);
        });
        // Makes sure the wait has reached the module's worker before the card's is finished;
        // otherwise the check below could pass without the wait having started.
        ASSERT_TRUE (waitUntil ([&module] { return module.asked.load() == 1; }));
        card.finished = true;
        // A wait of 0 s only looks at the state: the result must still be missing, although the
        // card's worker is done.
        EXPECT_EQ (waiting.wait_for (std::chrono::seconds (0)), std::future_status::timeout)
            << "the module's worker has not finished";
        module.finished = true;
        EXPECT_TRUE (waiting.get().isEmpty());
        EXPECT_EQ (card.asked.load(), 1);

        // A worker that never finishes is given up at the limit, and named.
        module.finished = false;
        // The limit is the present moment, so the unfinished module is given up almost at once.
        // The card's worker is still finished and adds no line, which leaves one message.
        const auto notReady = waitUntilReadyForOfflineRender (p, brimvale::OfflineReadiness::Clock::now());
        ASSERT_EQ (notReady.size(), 1);
        EXPECT_EQ (notReady[0], "Test Working " + juce::String (moduleId) + ": its worker did not finish");
    }
    registry.resize (before);
}

TEST (RenderJob, APatchWithoutSourcesRendersNothingAndSaysWhy)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    RollOptions loose;
    loose.cabled = false;
    buildRollPatch (live, loose);

    bool finished = false;
    {
        Job job (live, {}, scratch / "none.wav");
        // The reason is already known when the constructor returns.
        EXPECT_EQ (job.error, juce::String (noSourceText));
        job.onFinished = [&finished] { finished = true; };
        // Started directly, because runToEnd would return at once for a job with an error. A job
        // with nothing to render must still report its end.
        job.startThread();
        job.waitForThreadToExit (-1);
        // onFinished comes through the message loop, so messages have to be dispatched after the
        // thread has ended for it to run.
        dispatchUntil ([&] { return finished; });
        EXPECT_TRUE (finished);
        EXPECT_EQ (job.error, juce::String (noSourceText));
    }
    EXPECT_EQ (scratch.count(), 0);
}

TEST (RenderJob, APatchTooLargeForItsStateIsToldAndNotRenderedAsSilence)
{
    // The plug-in state counts its text in 32 bits and comes back through an
    // int: past that bound (lowered here) nothing is written but the reason,
    // and the render, which copies the patch through that state, stops with
    // it instead of playing an empty copy.
    struct ScopedStateBound
    {
        // The limits are shared by the whole test program. Saved here and put back by the
        // destructor, they are restored even when an ASSERT ends the test early.
        juce::int64 saved = getPatchLimits().maxPluginStateBytes;
        ~ScopedStateBound() { getPatchLimits().maxPluginStateBytes = saved; }
    } bound;
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    buildRollPatch (live);
    juce::MemoryBlock whole;
    live.getStateInformation (whole);
    // Keeps the first bound of 64 bytes truly below the size of the state.
    ASSERT_GT (whole.getSize(), 64u);

    const auto tooLarge = "The patch is too large to save as plug-in state: its state would pass the 2 GB a host can "
                          "give back.";
    juce::MemoryBlock state;
    // Far past the bound (refused before it is written) and just past it.
    for (const auto bytes : { (juce::int64) 64, (juce::int64) whole.getSize() - 1 })
    {
        getPatchLimits().maxPluginStateBytes = bytes;
        // Filled beforehand, so the check for an empty block shows that the old contents were
        // removed and not merely that nothing was written.
        state = whole;
        live.getStateInformation (state);
        EXPECT_TRUE (state.isEmpty()) << bytes;
        EXPECT_EQ (live.getLastSaveReport(), juce::StringArray (tooLarge)) << bytes;
    }

    // The bound is still one byte short from the last turn of the loop, so the job cannot copy the
    // patch.
    Job job (live, {}, scratch / "large.wav");
    EXPECT_EQ (job.error, "the patch could not be copied for the render: " + juce::String (tooLarge));
    EXPECT_NE (runToEnd (job), juce::String());
    EXPECT_FALSE ((scratch / "large.wav").exists());

    // A state exactly as large as the bound is allowed, and comes out the same as before.
    getPatchLimits().maxPluginStateBytes = (juce::int64) whole.getSize();
    live.getStateInformation (state);
    EXPECT_EQ (state, whole);
}

TEST (RenderJob, ATailThatNeverEndsStopsAtEightSecondsFadingOut)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    RollOptions drone;
    // The note fills the whole bar, and its 20 s release is still sounding when the 8 s limit of
    // the tail is reached.
    drone.notes = { { 0.0, 4.0, 45, 1.0f } };
    drone.releaseMs = 20000.0f;
    buildRollPatch (live, drone);
    juce::MemoryBlock state;
    live.getStateInformation (state);

    constexpr double rate = 44100.0;
    Settings settings;
    settings.sampleRate = rate;
    Job job (live, settings, scratch / "drone.wav");
    ASSERT_EQ (runToEnd (job), juce::String());

    // 2 s and 8 s at 44.1 kHz, 441000 frames in all.
    const juce::int64 played = 88200, tail = 8 * 44100;
    const auto file = readAudio (scratch / "drone.wav");
    ASSERT_EQ ((juce::int64) file[0].size(), played + tail);

    const auto reference = through24Bits (renderBlockByBlock (state, rate, played, tail), rate);
    // The fade takes the last half second, 22050 frames.
    const size_t fadeStart = (size_t) (played + tail) - 22050;
    // Before the fade the file must match exactly. Looking at every 97th frame is enough to notice
    // a shift or a change of level.
    for (size_t i = 0; i < fadeStart; i += 97)
        ASSERT_EQ (file[0][i], reference[0][i]) << i;
    float last = 0.0f;
    for (size_t k = 0; k < 22050; ++k)
    {
        // The gain falls in a straight line from 1 on the first frame of the fade to 1/22050,
        // about 4.5e-5, on the last, and does not quite reach 0.
        const float gain = 1.0f - (float) k / 22050.0f;
        // The reference was rounded before the gain and the file after it, so they can differ
        // slightly. The tolerance is about two and a half steps of 24 bits, each about 1.2e-7.
        ASSERT_NEAR (file[0][fadeStart + k], reference[0][fadeStart + k] * gain, 3.0e-7f) << k;
        last = std::abs (file[0][fadeStart + k]);
    }
    EXPECT_GT (peakOf (reference[0], fadeStart), 0.05f); // it was still sounding
    EXPECT_LT (last, 1.0e-4f);
}

// A stopped render says "cancelled" and leaves what it wrote in its temporary
// file, a readable file of the frames so far, which stays on disk when the
// job is deleted (its owner removes it); the target is never touched. The
// played part has no length limit.
TEST (RenderJob, AStoppedRenderLeavesWhatItWroteInItsTemporaryFile)
{
    struct Case
    {
        const char* what;
        RollOptions patch;
        double tempoForAll; // 0: each roll at its own
        // Passed to waitForProgress. 0 stops as soon as the render has moved at all; the drone's
        // 0.48 lies just past the 0.475 at which its played part ends, so it is stopped early in
        // the tail.
        float stopAfterProgress;
        // Leaves the stopping to the job's destructor instead of asking the thread to exit first.
        bool destroyOnly;
    };
    RollOptions longRoll;
    // 256 bars are 1024 beats, or 3072 s at 20 BPM, so the render is still running when the test
    // stops it.
    longRoll.bars = 256;
    longRoll.tempo = 20.0f;
    RollOptions drone;
    drone.notes = { { 0.0, 4.0, 45, 1.0f } };
    drone.releaseMs = 20000.0f;
    // At 44.1 kHz the played part of the drone ends at 0.95 × 88200 / (88200 + 352800 / 4).
    const Case cases[] = {
        { "stopped while playing", longRoll, 0.0, 0.0f, false },
        { "stopped while playing more than an hour (256 bars at 10 BPM)", longRoll, 10.0, 0.0f, false },
        { "stopped in the tail", drone, 0.0, 0.48f, false },
        { "destroyed while playing", longRoll, 0.0, 0.0f, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderJobScratchFolder scratch;
        const auto target = scratch / "take.wav";
        target.replaceWithText ("the take from yesterday");

        BrimvaleZuzaderAudioProcessor live;
        buildRollPatch (live, c.patch);
        Settings settings;
        settings.sampleRate = 44100.0;
        settings.tempoForAll = c.tempoForAll > 0.0;
        settings.bpm = c.tempoForAll;
        juce::File written;
        {
            Job job (live, settings, target);
            // 6144 s, since the one tempo of 10 BPM replaces the roll's own 20.
            if (c.tempoForAll > 0.0)
                EXPECT_DOUBLE_EQ (job.lengthSeconds, 1024.0 * 60.0 / 10.0);
            ASSERT_EQ (job.error, juce::String());
            // Copied now, because the file is looked at again after the job is gone.
            written = job.tempFile;
            job.startThread();
            ASSERT_TRUE (waitForProgress (job, c.stopAfterProgress));
            if (! c.destroyOnly)
            {
                job.signalThreadShouldExit();
                job.waitForThreadToExit (-1);
                EXPECT_EQ (job.error, "cancelled");
                EXPECT_LT (job.progress.load(), 1.0f);
                // Read after the thread has ended. A header that can be read shows that the file
                // was closed properly although the render did not finish.
                const auto facts = factsOf (job.tempFile);
                EXPECT_EQ (facts.rate, 44100.0);
                EXPECT_EQ (facts.bits, 24u);
                EXPECT_EQ (facts.channels, 2u);
                // Stopping in the tail leaves the file at the 88200 frames of the played part.
                // Stopping earlier leaves a whole number of blocks, since no block is written in
                // part.
                if (c.stopAfterProgress > 0.0f)
                    EXPECT_EQ (facts.frames, 88200) << "the played part, none of the tail";
                else
                    EXPECT_TRUE (facts.frames > 0 && facts.frames % Job::blockSize == 0) << facts.frames;
            }
        }
        // Also covers the case that was only destroyed: its file must be readable too.
        ASSERT_TRUE (written.existsAsFile()) << "deleting the job leaves its file";
        const auto left = factsOf (written);
        EXPECT_EQ (left.channels, 2u);
        EXPECT_GT (left.frames, 0);
        EXPECT_TRUE (written.deleteFile());
        EXPECT_EQ (target.loadFileAsString(), "the take from yesterday");
        EXPECT_EQ (scratch.count(), 1);
    }
}

TEST (RenderJob, AnUnwritablePlaceRendersAndThenSaysWhereItCouldNotBeSaved)
{
    RenderJobScratchFolder scratch;
    // A plain file used as the parent folder makes the target's path impossible to create,
    // whatever rights the user running the tests has.
    const auto notAFolder = scratch / "notes.txt";
    notAFolder.replaceWithText ("a file where a folder should be");
    const auto folderInTheWay = scratch / "taken.wav";
    folderInTheWay.createDirectory();

    struct Case
    {
        const char* what;
        juce::File target;
        juce::String message;
    };
    const Case cases[] = {
        { "the folder cannot be written", notAFolder.getChildFile ("out.wav"),
          "it could not be saved to " + notAFolder.getChildFile ("out.wav").getFullPathName() },
        { "a folder has the target's name", folderInTheWay,
          "it could not be saved to " + folderInTheWay.getFullPathName() },
    };
    BrimvaleZuzaderAudioProcessor live;
    buildRollPatch (live);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::File written;
        {
            Job job (live, {}, c.target);
            // Rendered whole into a file of the temporary folder, which stays
            // for the job's owner to remove; only the move into place failed.
            written = job.tempFile;
            EXPECT_EQ (job.tempFile.getParentDirectory(),
                       juce::File::getSpecialLocation (juce::File::tempDirectory));
            EXPECT_TRUE (job.tempFile.getFileName().startsWith ("temp_"));
            EXPECT_EQ (job.tempFile.getFileExtension(), ".wav");
            // The thread itself ends without an error here; the message comes from moveIntoPlace,
            // after the render is complete.
            EXPECT_EQ (runToEnd (job), c.message);
            EXPECT_GT (factsOf (job.tempFile).frames, 0);
        }
        EXPECT_GT (factsOf (written).frames, 0) << "deleting the job leaves its file";
        EXPECT_TRUE (written.deleteFile());
        // The two obstacles made above are the only things in the folder.
        EXPECT_EQ (scratch.count(), 2);
        EXPECT_TRUE (folderInTheWay.isDirectory());
        EXPECT_EQ (notAFolder.loadFileAsString(), "a file where a folder should be");
    }
}

TEST (RenderJob, TheLivePatchPlaysOnUndisturbed)
{
    // Two identical live processors: one plays alone, the other while a long
    // render of its own patch runs beside it.
    constexpr double rate = 48000.0;
    // 400 blocks of 256 frames are 102400 frames, about 2.1 s at 48 kHz.
    constexpr int block = 256, blocks = 400;
    // Both processors get exactly the same blocks and notes, so any difference in the result comes
    // from the render running beside one of them.
    auto playLive = [&] (BrimvaleZuzaderAudioProcessor& p, const std::function<void()>& whilePlaying) {
        Channels out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            // A new note every 50 blocks, a whole tone higher each time: 48, 50, 52 and so on to
            // 62. It starts on frame 7 so that it does not coincide with the start of a block.
            if (b % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b / 25, (juce::uint8) 100), 7);
            // All notes are let go after 30 of every 50 blocks, so releases are part of the
            // comparison as well as held notes.
            if (b % 50 == 30)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                         buffer.getReadPointer (ch) + block);
            if (whilePlaying)
                whilePlaying();
        }
        return out;
    };
    auto makeLive = [&] (BrimvaleZuzaderAudioProcessor& p) {
        buildSubtractivePoly (p);
        const int roll = p.addModule ("util.pianoroll", 0, 400);
        // This oscillator gets no cable to an output. It is there to make the roll a source, and
        // so to give the job 3072 s to render.
        p.addCable (roll, "midiOut", p.addModule ("osc.basic", 200, 400), "addMidiIn");
        rollOf (p, roll).setNotes ({ {} });
        p.setModuleParameter (roll, "bars", 256.0f);
        p.setModuleParameter (roll, "tempo", 20.0f);
        p.prepareToPlay (rate, block);
    };

    BrimvaleZuzaderAudioProcessor alone;
    makeLive (alone);
    const auto expected = playLive (alone, {});

    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor beside;
    makeLive (beside);
    // Taken before the job is made, so it would show a change from copying the patch as well as
    // one from rendering it.
    const auto signature = beside.getPatchSignature();
    Job job (beside, {}, scratch / "long.wav");
    job.startThread();
    // Without this the live patch might be played to its end before the render had started.
    ASSERT_TRUE (waitForProgress (job, 0.0f));
    // Giving way after each block lets the render thread run in between, even on a machine with
    // few cores.
    const auto heard = playLive (beside, [] { juce::Thread::yield(); });
    EXPECT_TRUE (job.isThreadRunning()); // the render ran all along
    job.signalThreadShouldExit();
    job.waitForThreadToExit (-1);
    // The file was never moved into place, and deleting the job would leave it in the temporary
    // folder.
    job.tempFile.deleteFile();

    EXPECT_TRUE (heard == expected);
    EXPECT_GT (peakOf (heard[0]), 0.05f);
    EXPECT_EQ (beside.getPatchSignature(), signature);
}

TEST (RenderJob, TheEndReachesTheMessageThreadOnlyFromALiveJob)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    buildRollPatch (live);

    // Declared outside the scope of the first job, so a late call would have a valid counter to
    // raise and would be seen.
    int firstCalls = 0, secondCalls = 0;
    juce::uint32 firstSerial = 0;
    {
        auto first = std::make_unique<Job> (live, Settings {}, scratch / "first.wav");
        firstSerial = first->getSerial();
        first->onFinished = [&firstCalls] { ++firstCalls; };
        first->startThread();
        // No messages are dispatched between here and the end of the scope, so the job is deleted
        // before its report can be delivered.
        first->waitForThreadToExit (-1);
        EXPECT_TRUE (first->hasEnded());
        first->tempFile.deleteFile();
        // Its report is on its way; the job goes before it arrives.
    }

    Job second (live, Settings {}, scratch / "second.wav");
    // The second job must not share the first one's serial, although the first no longer exists.
    EXPECT_NE (second.getSerial(), firstSerial);
    second.onFinished = [&] {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        // The job thread leaves the file in the temporary folder; its owner
        // moves it into place here, on the message thread.
        EXPECT_FALSE ((scratch / "second.wav").exists());
        EXPECT_TRUE (second.tempFile.existsAsFile());
        EXPECT_EQ (second.moveIntoPlace(), juce::String());
        ++secondCalls;
    };
    second.startThread (juce::Thread::Priority::low);
    // The first job's report was posted earlier, so it has had its turn by the time the second one
    // arrives. That gives the check for 0 first calls its meaning.
    dispatchUntil ([&] { return secondCalls > 0; });
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (second.error, juce::String());
    EXPECT_TRUE ((scratch / "second.wav").existsAsFile());
}

TEST (RenderJob, OneForAllPlaysEveryRollAtThatTempo)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    RollOptions o;
    // A4, 440 Hz, held for the whole bar: 1 s at the roll's own 240 BPM, 4 s at the 60 BPM asked
    // for.
    o.notes = { { 0.0, 4.0, 69, 1.0f } };
    o.tempo = 240.0f;
    o.releaseMs = 1.0f;
    buildRollPatch (live, o);

    Settings settings;
    settings.tempoForAll = true;
    settings.bpm = 60.0; // one bar is 4 s rather than 1 s
    Job job (live, settings, scratch / "slow.wav");
    EXPECT_DOUBLE_EQ (job.lengthSeconds, 4.0);
    ASSERT_EQ (runToEnd (job), juce::String());

    const auto file = readAudio (scratch / "slow.wav");
    // The settings leave the sample rate at its default, and the positions below are counted at 48
    // kHz.
    ASSERT_GT (file[0].size(), (size_t) 4 * 48000);
    // The note sounds until the end of the slow bar, not of a 240 BPM one.
    EXPECT_GT (peakOf (file[0], 3 * 48000, 4 * 48000 - 2400), 0.05f);
    // The pitch is measured between 1 s and 2 s, away from the start and the end of the note. A
    // change of tempo must not change it.
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (file[0].begin() + 48000, file[0].begin() + 96000), 48000.0),
                 440.0, 0.5);
    // The live roll is left as it was.
    EXPECT_EQ (rollOf (live, live.getModuleIds().front()).getKnobValue ("tempo"), 240.0f);
}

namespace
{
// The tempo the patch plays at, as the last block handed it to modules.
struct TempoProbe : brimvale::SynthModule
{
    // Static because the probe that plays belongs to the job's copy of the patch, which the test
    // cannot reach. Atomic because it is written on the job's thread.
    static inline std::atomic<double> lastTempo { 0.0 };
    void beginBlock() override { lastTempo = tempo; }
};
} // namespace

// Every roll plays at the tempo its length was counted at. "One for all",
// also past the roll knob's 300 BPM: the patch plays at that tempo (20 to
// 400) and so does every roll. "Each its own": a roll on the host tempo plays
// at its own, as it does wherever no host gives one.
TEST (RenderJob, RollsPlayAtTheTempoTheirLengthIsCountedAt)
{
    // The job makes its copy of the patch from saved state, so the probe's type must be registered
    // or the copy would have no probe.
    auto& registry = getModuleRegistry();
    const auto before = registry.size();
    ModuleInfo info;
    info.id = "util.testtempoprobe";
    info.name = "Test Tempo Probe";
    info.listed = false;
    addModuleType (registry, std::move (info), [] { return std::make_unique<TempoProbe>(); });
    {
        struct Case
        {
            const char* what;
            double forAll; // 0: each its own
            bool hostSynced;
            float rollTempo;
            // `patchTempo` is what the probe should see, `played` the tempo of the roll. They part
            // in two cases: at 450 BPM the patch stops at 400, and a roll keeping its own 240 BPM
            // plays in a patch at 90.
            double patchTempo, played;
        };
        const Case cases[] = {
            { "one for all at 350", 350.0, false, 120.0f, 350.0, 350.0 },
            { "one for all at 450", 450.0, false, 120.0f, 400.0, 450.0 },
            { "each its own, a roll on the host tempo", 0.0, true, 240.0f, 90.0, 240.0 },
        };
        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            RenderJobScratchFolder scratch;
            BrimvaleZuzaderAudioProcessor live;
            RollOptions o;
            // A2 for the first half of the bar, A4 for the second.
            o.notes = { { 0.0, 2.0, 45, 1.0f }, { 2.0, 2.0, 69, 1.0f } };
            o.releaseMs = 1.0f;
            o.tempo = c.rollTempo;
            const int roll = buildRollPatch (live, o);
            live.setModuleParameter (roll, "sync", c.hostSynced ? 1.0f : 0.0f);
            // No case plays its roll at 90 BPM, so a roll that wrongly followed the patch would
            // show up in both length and pitch.
            live.patchTempo = 90.0;
            live.addModule ("util.testtempoprobe", 0, 600);

            Settings settings;
            settings.tempoForAll = c.forAll > 0.0;
            settings.bpm = c.forAll;
            // The value survives from one case to the next, and an old one could hide a probe that
            // never ran.
            TempoProbe::lastTempo = 0.0;
            Job job (live, settings, scratch / "take.wav");
            EXPECT_DOUBLE_EQ (job.lengthSeconds, 4.0 * 60.0 / c.played);
            ASSERT_EQ (runToEnd (job), juce::String());
            EXPECT_EQ (TempoProbe::lastTempo.load(), c.patchTempo);

            // The second note starts half a bar in: 0.343 s at 350 BPM
            // (0.4 s at 300), 0.267 s at 450, 0.5 s at 240 (1.33 s at 90).
            const auto file = readAudio (scratch / "take.wav");
            const double secondNote = 2.0 * 60.0 / c.played;
            // A window of 40 ms starting 10 ms into the second note. At 350 BPM it runs from 0.353
            // s to 0.393 s, where a roll held at 300 BPM would still be playing the 110 Hz note.
            const auto from = (size_t) ((secondNote + 0.01) * 48000.0), to = (size_t) ((secondNote + 0.05) * 48000.0);
            ASSERT_GT (file[0].size(), to);
            // The window holds only about 17 periods of 440 Hz, hence the wide tolerance of 15 Hz,
            // which is still far from 110 Hz.
            EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (file[0].begin() + (long) from,
                                                                    file[0].begin() + (long) to),
                                                48000.0),
                         440.0, 15.0);
        }
    }
    registry.resize (before);
}

TEST (RenderJob, DefaultFileIsNamedAfterThePatch)
{
    // A home without a music folder yet: the file is still proposed in the
    // music folder the system names, not beside it.
    RenderJobScratchFolder scratch;
    struct HomeAt
    {
        // Members are initialised before the constructor's body runs, so the old value is read
        // before HOME is changed. The destructor puts it back even after a failed ASSERT.
        const juce::String old = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        explicit HomeAt (const juce::File& f) { ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
        ~HomeAt() { ::setenv ("HOME", old.toRawUTF8(), 1); }
    } home (scratch.folder);
    const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Checked first, so that a system which names another folder stops the test here and not in
    // every case below.
    ASSERT_EQ (folder, scratch.folder.getChildFile ("Music"));
    ASSERT_FALSE (folder.exists());
    struct Case
    {
        const char* patch;
        bool flac;
        const char* file;
    };
    // A patch called Init or left blank counts as unnamed and gives Render. As "Init:" does so
    // too, the name is compared after the forbidden characters are taken out.
    for (auto& c : { Case { "Init", false, "Render.wav" }, Case { "  ", true, "Render.flac" },
                     Case { "Bass: low/high", false, "Bass lowhigh.wav" }, Case { " Pad ", true, "Pad.flac" },
                     // Trimmed first, then the characters taken out: what stood
                     // beside them stays.
                     Case { "Lead :", false, "Lead .wav" }, Case { "Init:", false, "Render.wav" } })
    {
        SCOPED_TRACE (c.patch);
        const auto f = defaultRenderFile (c.patch, c.flac);
        EXPECT_EQ (f.getFileName(), c.file);
        EXPECT_EQ (f.getParentDirectory(), folder);
    }
}

namespace
{
// The first sample from `from` on that is not silent, or -1.
juce::int64 firstSound (const Channels& c, size_t from, size_t to)
{
    // `to` may lie past the end of the audio. The result is an index into the whole channel, not a
    // distance from `from`.
    for (size_t i = from; i < std::min (to, c[0].size()); ++i)
        if (! quiet (c, i))
            return (juce::int64) i;
    return -1;
}

std::vector<float> slice (const std::vector<float>& x, double from, double to, double rate)
{
    // Times are in seconds, and both ends are held to the length of x: a range past the end gives
    // fewer samples or none. `from` must not be later than `to`.
    const auto a = std::min (x.size(), (size_t) (from * rate)), b = std::min (x.size(), (size_t) (to * rate));
    return { x.begin() + (std::ptrdiff_t) a, x.begin() + (std::ptrdiff_t) b };
}

// Notes at 0 and 1 s (beats 0 and 2 at 120 BPM), each half a second long with
// a short release: sound, pitch and silence sit where the roll puts them.
void expectNotesWhereTheRollPutsThem (const Channels& audio, double rate)
{
    // The pitches of MIDI notes 57 and 64, which the calling test puts in the roll.
    const double a3 = 220.0, e4 = 329.6276;
    // Covers the second note, which ends at 1.5 s, so the slices below are full. A failure here
    // leaves only this function; the test that called it goes on.
    ASSERT_GE (audio[0].size(), (size_t) (1.6 * rate));
    EXPECT_LE (firstSound (audio, 0, audio[0].size()), (juce::int64) (0.002 * rate));
    // The search starts at 0.7 s, when the first note and its 20 ms release are over, so what it
    // finds is the second note. At 48 kHz it must be within 96 frames of frame 48000.
    const auto second = firstSound (audio, (size_t) (0.7 * rate), audio[0].size());
    EXPECT_NEAR ((double) second, rate, 0.002 * rate);
    // Stops 10 ms short of the second note, so that the small tolerance in its start does not
    // count as sound in the pause.
    EXPECT_EQ (firstSound (audio, (size_t) (0.6 * rate), (size_t) (0.99 * rate)), -1);

    // Each slice keeps 50 ms away from both ends of its note, leaving out the attack and the
    // release.
    const auto first = slice (audio[0], 0.05, 0.45, rate), later = slice (audio[0], 1.05, 1.45, rate);
    // Each note must be ten times, or 20 dB, stronger than the other one in its own slice. This
    // catches swapped notes, and also a silent slice, since 0 is not greater than 0.
    EXPECT_GT (toneAmplitude (first, a3, rate), 10.0 * toneAmplitude (first, e4, rate));
    EXPECT_GT (toneAmplitude (later, e4, rate), 10.0 * toneAmplitude (later, a3, rate));
}
} // namespace

TEST (RenderJob, APatchDrivenByARollHasItsNotesWhereTheRollPutsThem)
{
    RenderJobScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor live;
    RollOptions o;
    // The second note lasts one beat here instead of the default two, so it too ends within the
    // bar.
    o.notes = { { 0.0, 1.0, 57, 0.8f }, { 2.0, 1.0, 64, 0.8f } };
    // Short enough for the first note to have died away before the silence is checked from 0.6 s
    // on.
    o.releaseMs = 20.0f;
    buildRollPatch (live, o);
    juce::MemoryBlock state;
    live.getStateInformation (state);

    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Settings settings;
        settings.sampleRate = rate;
        const auto target = scratch / "notes.wav";
        Job job (live, settings, target);
        ASSERT_EQ (runToEnd (job), juce::String());
        SCOPED_TRACE ("through the render job");
        expectNotesWhereTheRollPutsThem (readAudio (target), rate);
    }

    SCOPED_TRACE ("driving the processor block by block");
    // The same checks on 2 s of playing and 1 s of tail without a job. If only the rendered files
    // fail them, the cause lies in the render and not in the roll.
    expectNotesWhereTheRollPutsThem (renderBlockByBlock (state, 48000.0, 96000, 48000), 48000.0);
}
