// Lumaro's voice handler: voice pool, note events as per-voice triggers,
// stealing under a polyphony limit, freeing silent voices, summed and
// last-voice outputs.

#include "LumaroTestRig.h"
#include "hosted/lumaro/state/Tuning.h"

#include <gtest/gtest.h>

#include <set>

using namespace brvl_lumaro::rozoz;
using LumaroTest::Rig;
using LumaroTest::Gate;


namespace
{
// Checks the pool's invariant: no voice is listed twice and none is lost. The ASSERT macros return
// from this helper only, so a failure here marks the test as failed but the calling test runs on.
void expectConsistentPool (const Rig& rig)
{
    const VoiceHandler& handler = rig.handler;
    std::set<const Voice*> seen;
    for (int i = 0; i < handler.getActiveVoices().size(); ++i)
        ASSERT_TRUE (seen.insert (handler.getActiveVoices()[i]).second) << "a voice is active twice";
    // This sum can also come out right when one voice is listed twice and another is lost, which
    // is why the duplicate check runs first.
    ASSERT_EQ (handler.getNumActiveVoices() + handler.getNumFreeVoices(), handler.getNumVoices())
        << "every voice is either active or free";
    ASSERT_LE (handler.getNumPressedNotes(), VoiceHandler::kMaxKeys);
}
} // namespace

TEST (LumaroVoiceHandler, BuildsItsPool)
{
    Rig rig;
    // Two voices share a pair, so 17 pairs make 34 voices: two more than the rig's polyphony of
    // 32. The spare ones let a new note start while the voice it displaces is still fading out.
    EXPECT_EQ (rig.handler.getNumVoices(), 34);
    EXPECT_EQ (rig.handler.getNumPairs(), 17);
    EXPECT_EQ (rig.handler.getNumFreeVoices(), 34);
    EXPECT_TRUE (rig.handler.isPerVoiceChild (rig.handler.getVoiceRouter()));
    EXPECT_TRUE (rig.gate->runsPerVoice());
}

TEST (LumaroVoiceHandler, ThirtyThreeNotesKeepThirtyTwoVoices)
{
    Rig rig;
    // Notes 40 to 72 are 33 keys, one above the limit. No block runs in between, so the count
    // below shows what noteOn does by itself.
    for (int note = 40; note < 73; ++note)
        rig.handler.noteOn (note, 0.8f, 0, 0);
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 33) << "with Kill the 33rd note takes a free voice";
    rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 32);
    EXPECT_FALSE (rig.handler.isNotePlaying (40)) << "the oldest note was cut";
    EXPECT_TRUE (rig.handler.isNotePlaying (72));
    // The rig sums the kActive value, which is 1 for a sounding voice, so this output counts
    // voices: 32 that stay plus the one being cut.
    EXPECT_FLOAT_EQ (rig.summed->buffer[0][0], 33.0f) << "the cut voice still plays the block that frees it";
    for (int i = 0; i < 4; ++i)
        rig.block();
    EXPECT_FLOAT_EQ (rig.summed->buffer[0][0], 32.0f) << "the summed output holds every sounding voice";
    // Lanes 0 and 2 both carry the full sum, so either half of the output can be read alone.
    EXPECT_FLOAT_EQ (rig.summed->buffer[0][2], 32.0f);
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 32);
    expectConsistentPool (rig);

    for (int note = 40; note < 73; ++note)
        rig.handler.noteOff (note, 0.5f, 0, 0);
    // The note offs close the gates in this block, and the gate is the voice killer, so the voices
    // are freed at its end. They still play the block that frees them, so silence is only expected
    // after one more.
    rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);
    rig.block();
    EXPECT_EQ (rig.summed->buffer[0][0], 0.0f);
}

TEST (LumaroVoiceHandler, TwoHundredNotesOnTwoChannelsCorruptNothing)
{
    Rig rig;
    // The index yields 200 different keys: notes 20 to 119, each on channels 0 and 1. A block runs
    // after every tenth note only, so the pool also has to cope with bursts of notes at mixed
    // sample offsets.
    for (int i = 0; i < 200; ++i)
    {
        rig.handler.noteOn (20 + i / 2, 1.0f, i % 7, i % 2);
        if (i % 10 == 9)
            rig.block();
        expectConsistentPool (rig);
    }
    EXPECT_EQ (rig.handler.getNumPressedNotes(), VoiceHandler::kMaxKeys) << "the newest keys are kept";
    const auto& keys = rig.handler.getPressedKeys();
    // A pressed key is stored as note + 256 * channel. The last one is i = 199: note 20 + 99 = 119
    // on channel 1, so 119 + 256 = 375.
    EXPECT_EQ (keys[keys.size() - 1], (20 + 199 / 2) + 256 * 1);
    EXPECT_LE (rig.handler.getNumActiveVoices(), 33);

    // With 34 voices for 200 keys, most of these note offs find no voice of their own and must
    // leave the pool intact.
    for (int i = 0; i < 200; ++i)
        rig.handler.noteOff (20 + i / 2, 0.5f, 0, i % 2);
    expectConsistentPool (rig);
    for (int i = 0; i < 3; ++i)
        rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);
    EXPECT_EQ (rig.handler.getNumPressedNotes(), 0);
    expectConsistentPool (rig);
}

TEST (LumaroVoiceHandler, EventsFireAtTheirSample)
{
    Rig rig;
    // Event positions are given in base-rate samples, while block lengths and trigger offsets
    // count oversampled ones. At a factor of 2, the first block of 16 covers base samples 0 to 7,
    // so the note at 10 has to wait. In the second block it lies 10 - 8 = 2 base samples in, which
    // is offset 4.
    rig.handler.setOversampleAmount (2);
    rig.handler.noteOn (60, 1.0f, 10, 0);
    cr::Output* events = rig.handler.voiceOutput (VoiceHandler::kVoiceEvent);
    rig.block (16); // 8 base-rate samples
    EXPECT_FALSE (events->triggerMask.any());
    rig.block (16);
    ASSERT_TRUE (events->triggerMask.lane (0));
    EXPECT_EQ (events->triggerOffset[0], 4);
    // 2 is the value of a note on, the same one the rig's gate compares with.
    EXPECT_EQ (events->triggerValue[0], 2.0f);
    EXPECT_EQ (rig.handler.voiceOutput (VoiceHandler::kVoiceReset)->triggerValue[0], 2.0f) << "a dead voice starts from silence";
}

TEST (LumaroVoiceHandler, PerVoiceValues)
{
    Rig rig;
    // Wheel and bend are set before the note starts, so the new voice has to pick up its channel's
    // stored values.
    rig.handler.setPitchWheel (0.0f, 0);
    rig.handler.setPerNoteBend (0.5f, 0);
    rig.handler.noteOn (61, 1.0f, 0, 0);
    rig.block();
    // 61 is one semitone above a C, and 61 mod 12 = 1 gives 1/12 of an octave. The resting wheel
    // reads as 0.5, and the bend of 0.5 comes out as 24, which fits a scale of 48.
    EXPECT_NEAR (rig.handler.voiceOutput (VoiceHandler::kNoteInOctave)->buffer[0][0], 1.0f / 12.0f, 1e-6f);
    EXPECT_EQ (rig.handler.voiceOutput (VoiceHandler::kPitchWheelPercent)->buffer[0][0], 0.5f);
    EXPECT_EQ (rig.handler.voiceOutput (VoiceHandler::kLocalPitchBend)->buffer[0][0], 24.0f);

    // The output is registered after init and after a block has run, so the handler must accept a
    // late registration.
    Output* lastNote = rig.handler.registerLastVoiceOutput (rig.handler.voiceOutput (VoiceHandler::kNote), true);
    rig.handler.noteOn (64, 1.0f, 0, 0); // the dead voice of the busy pair: lane 1
    rig.block();
    ASSERT_EQ (rig.handler.getActiveVoices()[1]->laneIndex, 1);
    // The pair also runs the voice of note 61, so reading 64 in all four lanes shows that the last
    // voice's value replaced its neighbour's.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (lastNote->buffer[0][lane], 64.0f) << "the last voice's lanes in both halves";
    EXPECT_EQ (rig.handler.getLastPlayedNote()[0], 64.0f);
}

TEST (LumaroVoiceHandler, LegatoStealsWithoutRetrigger)
{
    Rig rig;
    rig.polyphony.set (1.0f);
    rig.handler.setLegato (true);
    rig.handler.noteOn (60, 1.0f, 0, 0);
    rig.block();
    rig.handler.noteOn (62, 1.0f, 0, 0);
    rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 1);
    // The voice event still fires, so the voice learns of the new note; only the retrigger and
    // reset signals stay quiet, which lets the sound continue unbroken.
    EXPECT_TRUE (rig.handler.voiceOutput (VoiceHandler::kVoiceEvent)->triggerMask.any());
    EXPECT_FALSE (rig.handler.voiceOutput (VoiceHandler::kRetrigger)->triggerMask.any());
    EXPECT_FALSE (rig.handler.voiceOutput (VoiceHandler::kVoiceReset)->triggerMask.any());

    rig.handler.noteOff (62, 0.5f, 0, 0);
    // No block runs between the note off and this check, so the voice is handed back within
    // noteOff itself.
    EXPECT_TRUE (rig.handler.isNotePlaying (60, 0)) << "releasing the key hands the voice back to the held key";
}

TEST (LumaroVoiceHandler, SustainAndAllSoundsOff)
{
    Rig rig;
    rig.handler.sustainOn (0);
    rig.handler.noteOn (60, 1.0f, 0, 0);
    rig.block();
    rig.handler.noteOff (60, 0.5f, 0, 0);
    rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 1) << "the pedal holds the note";
    // The pedal is released at sample 3 on channel 0. The key is already up, so the voice has
    // nothing left to hold it and the next block frees it.
    rig.handler.sustainOff (3, 0);
    rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);

    rig.handler.noteOn (60, 1.0f, 0, 0);
    rig.handler.noteOn (61, 1.0f, 0, 1);
    // Unlike a note off, this frees the voices of both channels at once, with no block needed.
    rig.handler.allSoundsOff();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);
    expectConsistentPool (rig);
}

TEST (LumaroVoiceHandler, HostileTuningNeverGivesNonFinitePitch)
{
    Rig rig;
    brvl_lumaro::Tuning tuning;
    nlohmann::json state = tuning.stateToJson();
    // The scale starts far above the MIDI range and has a step of 1000. The load must succeed, or
    // the notes below would run without this scale and prove nothing. Notes 300 and -5 lie outside
    // the MIDI range as well.
    state["scale_start_midi_note"] = 500;
    state["scale"] = { 0.0, 1000.0 };
    ASSERT_TRUE (tuning.jsonToState (state));
    rig.handler.setTuning (&tuning);
    for (int note : { 0, 60, 127, 300, -5 })
    {
        rig.handler.noteOn (note, 1.0f, 0, 0);
        rig.block();
        ASSERT_TRUE (std::isfinite (rig.handler.getLastActiveNote())) << note;
    }
}

TEST (LumaroVoiceHandler, SlideAndPressureFireOnce)
{
    Rig rig;
    rig.handler.noteOn (60, 1.0f, 0, 2);
    rig.block();
    rig.handler.setSlide (0.75f, 3, 2);
    rig.handler.setAftertouch (0.25f, 0, 5); // another channel: no event here
    rig.block();
    cr::Output* slide = rig.handler.voiceOutput (VoiceHandler::kSlide);
    ASSERT_TRUE (slide->triggerMask.lane (0));
    EXPECT_EQ (slide->triggerOffset[0], 3);
    // The value already stands at the start of the block, although the change is at sample 3; the
    // exact position is carried by the trigger offset alone.
    EXPECT_EQ (slide->buffer[0][0], 0.75f);
    EXPECT_FALSE (rig.handler.voiceOutput (VoiceHandler::kAftertouch)->triggerMask.any());
    rig.block();
    EXPECT_FALSE (slide->triggerMask.any()) << "a change fires once";
    EXPECT_EQ (slide->buffer[0][0], 0.75f) << "the value stays";
}

TEST (LumaroVoiceHandler, MonophonicKillHandsTheVoiceBackToTheHeldKey)
{
    Rig rig;
    rig.polyphony.set (1.0f);
    rig.override_.set (0.0f); // "Kill"
    rig.handler.noteOn (60, 1.0f, 0, 0);
    rig.block();
    rig.handler.noteOn (64, 1.0f, 0, 0);
    // A killed voice plays on until a block frees it, so a few blocks pass before the old note is
    // expected to be gone.
    for (int b = 0; b < 4; ++b)
        rig.block();
    EXPECT_TRUE (rig.handler.isNotePlaying (64, 0));
    EXPECT_FALSE (rig.handler.isNotePlaying (60, 0)) << "the new key took the only voice";

    rig.handler.noteOff (64, 0.5f, 0, 0);
    rig.block();
    EXPECT_TRUE (rig.handler.isNotePlaying (60, 0)) << "releasing it hands the voice back to the held key";
    EXPECT_FALSE (rig.handler.isNotePlaying (64, 0));
    EXPECT_GT (rig.summed->buffer[0][0] + rig.summed->buffer[0][2], 0.0f) << "and the voice sounds";

    rig.handler.noteOff (60, 0.5f, 0, 0);
    for (int b = 0; b < 4; ++b)
        rig.block();
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);
}

// Which note a new key steals and which held key a released voice goes back
// to, under each voice priority: two voices ("Steal"), keys 60, 72, 48 and 55
// pressed in turn and held, then 55 released.
TEST (LumaroVoiceHandler, EachPriorityStealsAndHandsBackItsOwnNotes)
{
    struct Case
    {
        const char* name;
        float priority;
        // The note that loses its voice when 48 is pressed, and then the one that loses it when 55
        // is pressed.
        int stolenBy48, stolenBy55;
        std::set<int> soundingAfterRelease;
    };
    // Traced for "Newest": 48 takes the voice of 60, 55 takes that of 72, leaving 48 and 55.
    // Releasing 55 returns its voice to 72, the newest held key without one. "Round Robin" steals
    // the same notes but returns the voice to 60, the oldest such key. "Highest" gives up the
    // lowest sounding note and returns to the highest silent key; "Lowest" does the reverse.
    const Case cases[] = {
        { "Newest", 0.0f, 60, 72, { 48, 72 } },
        { "Oldest", 1.0f, 72, 48, { 60, 72 } },
        { "Highest", 2.0f, 60, 48, { 60, 72 } },
        { "Lowest", 3.0f, 72, 60, { 48, 60 } },
        { "Round Robin", 4.0f, 60, 72, { 48, 60 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.polyphony.set (2.0f);
        rig.priority.set (c.priority);
        rig.override_.set (1.0f); // "Steal"
        // The inputs are read by a block that has voices to run.
        rig.handler.noteOn (60, 1.0f, 0, 0);
        rig.block();
        rig.handler.noteOn (72, 1.0f, 0, 0);
        // By now both voices are in use and the limit of 2 has been read, so the next key has to
        // steal.
        rig.block();

        auto sounding = [&] {
            std::set<int> notes;
            for (int note : { 48, 55, 60, 72 })
                if (rig.handler.isNotePlaying (note, 0))
                    notes.insert (note);
            return notes;
        };
        // Takes its set by value, so it can edit a copy and calls can be nested, as the second
        // check below does.
        auto without = [] (std::set<int> notes, int note) {
            notes.erase (note);
            return notes;
        };
        rig.handler.noteOn (48, 1.0f, 0, 0);
        rig.block();
        EXPECT_EQ (sounding(), without ({ 48, 60, 72 }, c.stolenBy48));
        rig.handler.noteOn (55, 1.0f, 0, 0);
        rig.block();
        EXPECT_EQ (sounding(), without (without ({ 48, 55, 60, 72 }, c.stolenBy48), c.stolenBy55));
        // The set above cannot show two voices on one note, nor a note outside the four keys; the
        // count does.
        EXPECT_EQ (rig.handler.getNumActiveVoices(), 2);

        rig.handler.noteOff (55, 0.5f, 0, 0);
        rig.block();
        EXPECT_EQ (sounding(), c.soundingAfterRelease);
        EXPECT_EQ (rig.handler.getNumActiveVoices(), 2);
        expectConsistentPool (rig);
    }
}

// The pedal and held-key rules at their edges: a key pressed twice, the
// sostenuto pedal alone, all notes off on one channel, the first note's glide.
TEST (LumaroVoiceHandler, HeldKeysAndPedalsAtTheirEdges)
{
    // Collects the key state of each active voice on the note. A multiset keeps two voices on one
    // note apart, and a voice that was freed gives an empty set, so a comparison also fails when
    // the voice is gone.
    auto states = [] (const Rig& rig, int note) {
        std::multiset<int> s;
        for (int i = 0; i < rig.handler.getActiveVoices().size(); ++i)
            if (const Voice* v = rig.handler.getActiveVoices()[i]; v->note == note)
                s.insert (v->keyState);
        return s;
    };
    {
        SCOPED_TRACE ("a key pressed again while held");
        Rig rig;
        rig.handler.noteOn (60, 1.0f, 0, 0);
        rig.handler.noteOn (64, 1.0f, 0, 0);
        rig.handler.noteOn (60, 1.0f, 0, 0);
        rig.block();
        // Three note ons leave two entries, since a repeated key is moved rather than stored
        // twice, even though it gets a second voice.
        ASSERT_EQ (rig.handler.getPressedKeys().size(), 2);
        EXPECT_EQ (rig.handler.getPressedKeys()[0], 64);
        EXPECT_EQ (rig.handler.getPressedKeys()[1], 60) << "moved to the back";
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kHeld, Voice::kHeld })) << "both voices sound";
        rig.handler.noteOff (60, 0.5f, 7, 0);
        // Read before the next block, because that block would close the gates and free the
        // released voices, leaving no state to compare.
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kReleased, Voice::kReleased })) << "one note off releases both";
        EXPECT_EQ (states (rig, 64), (std::multiset<int> { Voice::kHeld }));
    }
    {
        SCOPED_TRACE ("the sostenuto pedal alone");
        Rig rig;
        rig.handler.noteOn (60, 1.0f, 0, 0);
        rig.block();
        // The key is down when the pedal is pressed, so the pedal does catch this voice; still,
        // the note off below releases it.
        rig.handler.sostenutoOn (0);
        rig.handler.noteOff (60, 0.5f, 0, 0);
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kReleased })) << "only the sustain flag keeps a voice at note off";
    }
    {
        SCOPED_TRACE ("the sostenuto pedal under the sustain pedal");
        Rig rig;
        rig.handler.noteOn (60, 1.0f, 0, 0);
        rig.block();
        rig.handler.sostenutoOn (0); // 60 is down: it is kept from a later sustain release
        rig.handler.sustainOn (0);
        // Pressed after the sostenuto pedal, so only the sustain pedal holds this note. That
        // difference decides which of the two voices survives sustainOff.
        rig.handler.noteOn (62, 1.0f, 0, 0);
        rig.block();
        rig.handler.noteOff (60, 0.5f, 0, 0);
        rig.handler.noteOff (62, 0.5f, 0, 0);
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kSustained }));
        EXPECT_EQ (states (rig, 62), (std::multiset<int> { Voice::kSustained }));
        rig.handler.sustainOff (3, 0);
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kSustained })) << "held by the sostenuto pedal";
        EXPECT_EQ (states (rig, 62), (std::multiset<int> { Voice::kReleased })) << "pressed after the sostenuto pedal";
        rig.handler.sostenutoOff (4, 0);
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kReleased })) << "the sustain pedal is up by now";
    }
    {
        SCOPED_TRACE ("all notes off on one channel");
        Rig rig;
        rig.handler.noteOn (60, 1.0f, 0, 3);
        rig.handler.noteOn (62, 1.0f, 0, 4);
        rig.block();
        // Acts at sample 5 on channel 3. The voices are picked by channel but the list of held
        // keys is emptied as a whole, so the voice of 62 stays held while its key is no longer
        // listed.
        rig.handler.allNotesOffOnChannel (5, 3);
        EXPECT_EQ (states (rig, 60), (std::multiset<int> { Voice::kReleased }));
        EXPECT_EQ (states (rig, 62), (std::multiset<int> { Voice::kHeld })) << "the other channel's voice plays on";
        EXPECT_EQ (rig.handler.getNumPressedNotes(), 0) << "the held keys of every channel are forgotten";
    }
    {
        SCOPED_TRACE ("the first note after building");
        Rig rig;
        rig.handler.noteOn (67, 1.0f, 0, 0);
        ASSERT_EQ (rig.handler.getActiveVoices().size(), 1);
        // Read before any block: noteOn itself sets the glide's starting note, here to the note's
        // own pitch.
        const poly_float last = rig.handler.getActiveVoices()[0]->lastNote;
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ (last[lane], 67.0f) << "no glide from the starting -1";
        rig.block();
        rig.handler.noteOn (70, 1.0f, 0, 0);
        EXPECT_EQ (rig.handler.getActiveVoices()[1]->lastNote[0], 67.0f) << "the next one glides from the last note";
    }
}
