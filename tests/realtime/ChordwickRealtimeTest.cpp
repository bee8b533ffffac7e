// Chordwick's note engine neither allocates nor frees on the audio thread:
// humanized and lengthened notes, every mode and animation kind, a full
// pending queue, custom chords of a 100 kB text and texts changed while it
// plays; the editor's controls automated from the audio thread.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/interface/ChordwickEditor.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"

#include "ConditionWait.h"

#include <thread>

#include <vector>

namespace
{
// A missing id fails the test, but the assertion returns from this helper only, so the caller
// carries on with its next line.
void setChordwick (brvl_chordwick::ChordwickProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

// Eight rounds of 200 blocks run on one processor that is never reset, so notes still sounding or
// waiting from one mode meet the settings of the next. Settings change between rounds and between
// blocks, and only processBlock runs under the counter.
TEST (AudioThread, ChordwickBlocksNeitherAllocateNorFree)
{
    brvl_chordwick::ChordwickProcessor chordwick;
    juce::String longText;
    // Writes the numbers -12 to 12 over and over with commas between, and stops once the text has
    // reached 100000 characters.
    for (int i = 0; longText.length() < 100000; ++i)
        longText << (i % 25 - 12) << ", ";
    for (int pc = 0; pc < 12; ++pc)
    {
        setChordwick (chordwick, "pnchord" + juce::String (pc), 14.0f);
        chordwick.setCustomChordText (pc, longText);
    }
    setChordwick (chordwick, "humanizetime", 20.0f);
    setChordwick (chordwick, "humanizevel", 30.0f);
    setChordwick (chordwick, "addlength", 3.0f);
    for (int row = 0; row < 7; ++row)
    {
        setChordwick (chordwick, "enabled" + juce::String (row), 1.0f);
        // The rows get -6, -4, -2, 0, 2, 4 and 6, so the shifts go both ways and one of them is
        // zero.
        setChordwick (chordwick, "semi" + juce::String (row), (float) (row * 2 - 6));
    }
    chordwick.prepareToPlay (48000.0, 32);

    // Eight input blocks built ahead and then played in turn. Pitches are spread by steps of 7 and
    // 11: b = 2, n = 3 gives 30 + 47 = 77.
    std::vector<juce::MidiBuffer> notes (8);
    for (int b = 0; b < 8; ++b)
    {
        for (int n = 0; n < 6; ++n)
            notes[(size_t) b].addEvent (
                juce::MidiMessage::noteOn (1 + n % 3, 30 + (b * 7 + n * 11) % 70, (juce::uint8) 90), n * 5);
        // This releases the first note of the same block. The other five get no note-off of their
        // own in any of the eight blocks, so sounding notes pile up.
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 30 + (b * 7) % 70), 31);
        if (b == 7)
            notes[(size_t) b].addEvent (juce::MidiMessage::allNotesOff (1), 20);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // processBlock writes its output into this same buffer, so it needs the full reserve before
    // the first block.
    midi.ensureSize (brvl_chordwick::ChordwickProcessor::outputReserveBytes);
    int played = 0;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    // Mode, scale settings and animation kind change between rounds (the
    // message thread's part), so every path and every kind change is walked.
    const std::vector<std::vector<std::pair<const char*, float>>> rounds {
        { { "mode", 2 } },
        { { "mode", 0 } },
        { { "mode", 0 }, { "manimmode", 2 }, { "cloudmuteinput", 1 } },
        { { "mode", 1 }, { "count", 7 }, { "harmonicmode2", 3 }, { "invmode", 2 }, { "randomskip", 1 } },
        { { "mode", 1 }, { "invmode", 6 }, { "discard", 2 }, { "lockbass", 1 }, { "scaletranspose", 3 } },
        { { "mode", 1 }, { "animmode", 5 }, { "discard", 1 }, { "scaletransposeroot", 1 } },
        { { "mode", 2 }, { "pnanimmode", 3 }, { "discardInput", 1 } },
        { { "mode", 2 }, { "pnanimmode", 0 }, { "addlength", 20 } },
    };
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        const auto& round = rounds[r];
        // Round r replaces the text of pitch class r, so 0 to 7 go from the long text to a short
        // one as the rounds pass, while 8 to 11 keep the long one to the end.
        chordwick.setCustomChordText ((int) r, "4, 7, 11");
        // A round writes only the settings it lists and the rest carry over: lockbass, set in the
        // fifth round, is still on in the last.
        for (auto [id, value] : round)
            setChordwick (chordwick, id, value);
        // Sets 16 bits in four groups of four. They are cleared at block 100, so half of every
        // round runs with them and half without.
        chordwick.editorKeyMask[0] = 0x0F0F0F0Full;
        for (int b = 0; b < 200; ++b)
        {
            // Every tenth block is 512 samples long and the others 32, so blocks of uneven length
            // follow one another.
            const int n = b % 10 == 9 ? 512 : 32;
            // The last argument keeps the storage made for 512 samples, so going down to 32 and
            // back reuses it.
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            midi.addEvents (notes[(size_t) (b % 8)], 0, -1, 0);
            if (b == 100)
                chordwick.editorKeyMask[0] = 0;
            // The scope lasts to the end of the loop body, so everything that uses the heap to set
            // up a block must stay above this line.
            CountingScope counting;
            chordwick.processBlock (buffer, midi);
            played += midi.getNumEvents();
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    // Over 1600 blocks this asks for more than six events a block on average. Without it, an
    // engine that fell silent would pass the zero counts.
    EXPECT_GT (played, 10000);
}

namespace
{
// Reports a tempo and nothing else, which gives the synced animations a rate to follow; no
// position or playing state is filled in.
struct ChordwickTempoHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (137.0);
        return info;
    }
};
} // namespace

// The moving half: every animation kind (with up-to variation), clouds and
// clusters at their cap, transpose sweeps while chords sound, the audition
// tone, the recorder and long SysEx in the input.
TEST (AudioThread, ChordwickAnimationsTranspositionAndTapsNeitherAllocateNorFree)
{
    // Rounds of 150 blocks, each choosing a mode and its animation kind. The preview tone and the
    // recorder are on throughout, and notes are still held when the settings move.
    brvl_chordwick::ChordwickProcessor chordwick;
    ChordwickTempoHead head;
    chordwick.setPlayHead (&head);
    setChordwick (chordwick, "humanizetime", 5.0f);
    setChordwick (chordwick, "humanizevel", 10.0f);
    setChordwick (chordwick, "count", 7.0f);
    for (auto* id : { "clouddensity", "mclouddensity", "pnclouddensity" })
        setChordwick (chordwick, id, 7.0f);
    for (auto* id : { "clustlownotes", "clusthighnotes", "pnclustlownotes", "pnclusthighnotes" })
        setChordwick (chordwick, id, 12.0f);
    for (int pc = 0; pc < 12; ++pc)
        setChordwick (chordwick, "pnchord" + juce::String (pc), (float) (1 + pc % 13));
    setChordwick (chordwick, "enabled0", 1.0f);
    setChordwick (chordwick, "semi0", 4.0f);
    chordwick.prepareToPlay (48000.0, 32);
    chordwick.previewEnabled = true;
    chordwick.startRecording();

    // 300 bytes with the proper start and end marks. The filler is below 0x80, as data bytes
    // inside a SysEx message must be.
    std::vector<juce::uint8> sysex (300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (brvl_chordwick::ChordwickProcessor::outputReserveBytes);
    std::vector<brvl_chordwick::ChordwickProcessor::RecordedEvent> drained;
    // Reserved once and emptied after each read, so the same storage serves the whole run.
    drained.reserve (100000);

    const std::vector<std::vector<std::pair<const char*, float>>> rounds {
        { { "mode", 1 }, { "animmode", 1 }, { "animsync", 0 }, { "animratefree", 10 } },
        { { "mode", 1 }, { "animmode", 2 }, { "wanderprob", 9 }, { "animuptovar", 1 } },
        { { "mode", 1 }, { "animmode", 3 }, { "animsync", 1 }, { "animrate", 8 } },
        { { "mode", 1 }, { "animmode", 4 }, { "animsync", 0 }, { "animuptovar", 0 } },
        { { "mode", 1 }, { "animmode", 5 }, { "clustdecay", 20 } },
        { { "mode", 0 }, { "manimmode", 2 }, { "manimsync", 0 }, { "manimratefree", 10 } },
        { { "mode", 2 }, { "pnanimmode", 3 }, { "pnanimuptovar", 1 } },
        { { "mode", 2 }, { "pnanimmode", 2 }, { "pnanimsync", 0 }, { "pnanimratefree", 10 } },
    };
    int played = 0;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        for (auto [id, value] : rounds[r])
            setChordwick (chordwick, id, value);
        for (int b = 0; b < 150; ++b)
        {
            // The message thread's part: transpose sweeps and queue reads.
            if (b % 25 == 0)
            {
                // Walks through -6, -3, 0, 3 and 6, then starts again at block 125. Notes from
                // earlier blocks are still held at each step.
                setChordwick (chordwick, "globaltranspose", (float) ((b / 25) % 5 * 3 - 6));
                // Adding the round number shifts the cycle of -1, 0 and 1, so the two
                // transpositions meet in different pairs from round to round.
                setChordwick (chordwick, "scaletranspose", (float) ((b / 25 + (int) r) % 3 - 1));
                chordwick.readRecordedEvents (drained);
                drained.clear();
            }
            const int n = b % 10 == 9 ? 512 : 32;
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            if (b % 20 < 16)
                midi.addEvent (juce::MidiMessage::noteOn (1 + b % 2, 36 + (b * 5) % 60, (juce::uint8) 100), 0);
            // The last four blocks of every twenty release what was started 16 blocks before, on
            // the same channel because 16 is even: block 17 ends the note 41 on channel 2 that
            // block 1 began.
            if (b % 20 >= 16)
                midi.addEvent (juce::MidiMessage::noteOff (1 + b % 2, 36 + ((b - 16) * 5) % 60), 1);
            if (b % 30 == 7)
                midi.addEvent (sysex.data(), (int) sysex.size(), 3);
            {
                CountingScope counting;
                chordwick.processBlock (buffer, midi);
            }
            played += midi.getNumEvents();
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    // Shows that the 1200 blocks really produced notes, so the zero counts above are not those of
    // an idle engine.
    EXPECT_GT (played, 5000);
    // head is declared after chordwick and is destroyed before it, so the pointer is taken back
    // first.
    chordwick.setPlayHead (nullptr);
}

namespace
{
// An unknown type id gives null, which callers must check; otherwise the module comes back
// prepared at 48 kHz and owned by the caller.
std::unique_ptr<brimvale::SynthModule> preparedStage (const juce::String& typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    if (module != nullptr)
        module->prepare (48000.0);
    return module;
}
} // namespace

// A stage whose output is not wired is never asked for its notes, so its
// block never runs: whatever arrives must still not grow its input buffer.
TEST (AudioThread, ChordwickUnwiredStageTakesTenThousandNotesWithoutAllocating)
{
    auto stage = preparedStage ("plugin.chordwick.scale");
    ASSERT_NE (stage, nullptr);
    expectNoAudioThreadAllocations ([&] {
        // 90 is even, so i and i % 90 are odd or even together: even pitches only ever start and
        // odd ones only ever stop. No note-on gets a matching note-off, which leaves the stage
        // nothing to pair up.
        for (int i = 0; i < 10000; ++i)
            stage->transformMidi ({ 20 + i % 90, 0.7f, i % 2 == 0 }, nullptr, 16);
    });
}

// Played stages: chords, a full output queue, busy callers and resets.
TEST (AudioThread, ChordwickStagesPlayWithoutAllocating)
{
    for (auto* typeId : { "plugin.chordwick.filter", "plugin.chordwick.chord", "plugin.chordwick.manual",
                          "plugin.chordwick.scale", "plugin.chordwick.pernote", "plugin.chordwick.transpose" })
    {
        // Adds the type id to failure messages, as all six stages run through the same lines.
        SCOPED_TRACE (typeId);
        auto stage = preparedStage (typeId);
        ASSERT_NE (stage, nullptr);
        for (auto* id : { "count", "humanizetime", "addlength" })
            stage->setParameter (id, 3.0f);
        for (int row = 0; row < 7; ++row)
            stage->setParameter ("enabled" + juce::String (row), 1.0f);
        for (int pc = 0; pc < 12; ++pc)
            stage->setParameter ("pnchord" + juce::String (pc), 14.0f);
        // Only stages of this class take the text. Its first three fields hold chords of three,
        // three and five numbers and the remaining fields are empty, so filled and empty entries
        // are both met.
        if (auto* s = dynamic_cast<brvl_chordwick::ChordwickStage*> (stage.get()))
            s->restoreExtraState ("0 4 7|0 3 7|0 5 9 12 16|||||||||");
        // Matches the largest count passed to generateMidi below; raising one means raising the
        // other.
        MidiNoteEvent out[160];
        long produced = 0;
        expectNoAudioThreadAllocations ([&] {
            for (int t = 0; t < 48000; ++t)
            {
                // An input event every seventh sample, two note-ons and then a note-off, with the
                // pitch moving up by one each time and wrapping after 70.
                if (t % 7 == 0)
                    stage->transformMidi ({ 30 + (t / 7) % 70, 0.8f, (t / 7) % 3 != 2 }, nullptr, 16);
                // On every fifth sample the caller has room for two events only, so a chord with
                // more notes than that cannot be handed over in one call.
                produced += stage->generateMidi (48000.0, out, t % 5 == 0 ? 2 : 160);
                // The reset comes halfway with notes still arriving, so the second half also shows
                // that a stage plays on after it without needing the heap.
                if (t == 24000)
                    stage->reset();
                if (t % 9000 == 0)
                    stage->allNotesOff();
            }
        });
        // Checked for each stage by itself, so one that stays silent fails even when the others
        // play.
        EXPECT_GT (produced, 100);
    }
}

// A host automating "mode" on the audio thread while the editor is open: the
// change only raises the editor's flag there, and the panels follow on the
// message thread's next tick.
TEST (AudioThread, ChordwickModeChangesReachTheEditorWithoutAllocating)
{
    brvl_chordwick::ChordwickProcessor p;
    p.prepareToPlay (48000.0, 64);
    // Declared after p, so the editor is gone before the processor it watches.
    brvl_chordwick::ChordwickEditor editor (p);
    // Fixes the starting point: the manual rows are showing before the first change of mode.
    ASSERT_TRUE (editor.rows[0].semitoneBox.isVisible());
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (brvl_chordwick::ChordwickProcessor::outputReserveBytes); // a host's buffer has room
    auto* modeParameter = p.getValueTreeState().getParameter ("mode");
    // Each entry differs from the one before it, so every pass after the first is a real change,
    // and mode 1 is reached from two different modes.
    for (int mode : { 1, 2, 0, 1 })
    {
        midi.clear();
        expectNoAudioThreadAllocations ([&] {
            // Listeners are called from inside this call, on the calling thread, so it belongs in
            // the measured part along with the block.
            modeParameter->setValueNotifyingHost (modeParameter->convertTo0to1 ((float) mode));
            p.processBlock (audio, midi);
        });
        // Runs the waiting refresh directly instead of waiting for a tick, so the checks below do
        // not depend on timing.
        editor.runPendingRefresh();
        // Each box must show in its own mode and be hidden in the others; in mode 0 both are
        // hidden.
        EXPECT_EQ (editor.rootBox.isVisible(), mode == 1) << mode;
        EXPECT_EQ (editor.customRows[0].chordBox.isVisible(), mode == 2) << mode;
    }
}

// A host automating the editor's sliders, boxes and buttons from its audio
// thread while the editor is open: nothing is posted or allocated there, and
// the controls show the new values on the message thread.
TEST (AudioThread, ChordwickControlsFollowAudioThreadAutomationWithoutAllocating)
{
    brvl_chordwick::ChordwickProcessor p;
    p.prepareToPlay (48000.0, 64);
    brvl_chordwick::ChordwickEditor editor (p);
    // Asks the panel's own set-up for the id, so the test moves the same parameter that the sync
    // button stands for.
    const auto syncId = brvl_chordwick::AnimationPanel::manualSetup().sync;
    auto& state = p.getValueTreeState();
    // Checked up front because the audio thread uses these pointers without a test of its own.
    for (const char* id : { "humanizetime", "root" })
        ASSERT_NE (state.getParameter (id), nullptr) << id;
    ASSERT_NE (state.getParameter (syncId), nullptr);
    // The new value is chosen as the opposite of the present state, so the button has to move
    // whatever its default is.
    const bool syncWas = editor.manualAnimation.sync.getToggleState();

    // These are normalised values: 1.0 for root means the last entry of its list, which the final
    // check compares with the box's last index.
    const std::pair<juce::RangedAudioParameter*, float> changes[] = {
        { state.getParameter ("humanizetime"), 0.75f },
        { state.getParameter ("root"), 1.0f },
        { state.getParameter (syncId), syncWas ? 0.0f : 1.0f },
    };
    // Starting at -1 means that the checks for zero pass only if the thread really stored its
    // results.
    long allocations = -1, frees = -1;
    // A separate thread is needed because the test itself runs on the message thread, where a
    // control could be updated at once and the case of automation from elsewhere would not arise.
    std::thread audio ([&] {
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        {
            CountingScope counting;
            for (const auto& [parameter, normalised] : changes)
                parameter->setValueNotifyingHost (normalised);
        }
        allocations = audioThreadAllocations.load();
        frees = audioThreadFrees.load();
    });
    // The join comes before the two plain longs are read, so they need not be atomic.
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    auto* humanize = state.getParameter ("humanizetime");
    // Takes the expected slider value from the parameter's own range, so it stays right if that
    // range changes.
    const double wanted = humanize->convertFrom0to1 (0.75f);
    // The controls follow only while messages are being run. The wait ends when all three agree,
    // so their order of updating does not matter.
    ASSERT_TRUE (brimvale::test::runMessagesUntil ([&] {
        return std::abs (editor.humanizeTime.slider.getValue() - wanted) < 1.0e-6
               && editor.rootBox.getSelectedItemIndex() == editor.rootBox.getNumItems() - 1
               && editor.manualAnimation.sync.getToggleState() != syncWas;
    }));
}
