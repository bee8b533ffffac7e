// Opaltone's function and chord canvas modules: the glide law, the bend in
// range and in steps, tune and the controllers' routes, legato after a
// retrigger and a steal; the chord's added notes, re-strikes, sustain, and
// that every added note gets its note-off whatever the room.

#include "engine/ModuleRegistry.h"
#include "hosted/opaltone/modules/OpaltoneStageModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace brvl_opaltone;

namespace
{
std::unique_ptr<brimvale::SynthModule> makeModule (const char* type)
{
    auto m = createModule (getModuleRegistry(), type);
    EXPECT_NE (m, nullptr) << type;
    if (m != nullptr)
        m->prepare (48000.0);
    return m;
}

// Four outputs of one voice after `samples` samples; the pitch in semitones.
struct FunctionRig
{
    FunctionRig() : module (makeModule ("plugin.opaltone.function"))
    {
        module->controllers = &controls;
    }
    void set (const char* id, float v) { module->setParameter (id, v); }
    std::array<StereoFrame, 4> run (int voice, int samples)
    {
        std::array<StereoFrame, 4> out {};
        for (int i = 0; i < samples; ++i)
            module->processVoice (voice, nullptr, out.data());
        return out;
    }
    float semitones (int voice, int samples = 1) { return run (voice, samples)[0].left * 60.0f; }

    MidiControllerState controls;
    std::unique_ptr<brimvale::SynthModule> module;
};

std::vector<MidiNoteEvent> generate (brimvale::SynthModule& m, int calls, int room = 160)
{
    std::vector<MidiNoteEvent> all;
    std::vector<MidiNoteEvent> out ((size_t) juce::jmax (1, room));
    for (int i = 0; i < calls; ++i)
    {
        const int k = m.generateMidi (48000.0, out.data(), room);
        all.insert (all.end(), out.begin(), out.begin() + k);
    }
    return all;
}

std::vector<MidiNoteEvent> transform (brimvale::SynthModule& m, int note, bool on, int room = 16)
{
    std::vector<MidiNoteEvent> out ((size_t) juce::jmax (1, room));
    const int k = m.transformMidi ({ note, 0.8f, on }, out.data(), room);
    return { out.begin(), out.begin() + k };
}

std::vector<int> notesOf (const std::vector<MidiNoteEvent>& events, bool on)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.on == on)
            notes.push_back (e.note);
    return notes;
}
} // namespace

TEST (OpaltoneFunctionModule, TheGlideLawAndTheBendFollowTheirTables)
{
    struct Glide
    {
        float time, tau, delay;
    };
    for (const auto& c : { Glide { 0, 0, 0 }, Glide { 3, 0.013f, 0.0011f }, Glide { 99, 3.7914f, 0.3235f },
                           Glide { 1.6f, 0.0005f * std::pow (0.013f / 0.0005f, 2.0f / 3.0f), 0.0011f * 2.0f / 3.0f } })
    {
        const auto law = portamentoTimeLaw (c.time);
        EXPECT_NEAR (law.tau, c.tau, 1e-5f) << c.time;
        EXPECT_NEAR (law.delay, c.delay, 1e-6f) << c.time;
    }
    struct Bend
    {
        float wheel;
        int range, steps;
        float semitones;
    };
    for (const auto& c : { Bend { 1, 2, 2, 12 }, Bend { 1, 2, 5, 10 }, Bend { -1, 12, 0, -12 }, Bend { 0.01f, 2, 3, 0 },
                           Bend { -0.01f, 2, 3, 0 }, Bend { 0.5f, 2, 0, 1 }, Bend { 0.3f, 0, 4, 4 },
                           Bend { -0.7f, 0, 1, -9 }, Bend { 1, 12, 13, 12 } })
        EXPECT_FLOAT_EQ (functionBendSemitones (c.wheel, c.range, c.steps), c.semitones)
            << c.wheel << " range " << c.range << " steps " << c.steps;
}

TEST (OpaltoneFunctionModule, PitchOutCarriesBendAndTuneInSixtiethsAndTheRightChannelsStayAtZero)
{
    FunctionRig rig;
    rig.module->noteOn (0, 60, false);
    EXPECT_NEAR (rig.semitones (0), 0.0f, 1e-6f) << "no porta: the voice starts at its note";
    rig.set ("fnMasterTune", 255);
    EXPECT_NEAR (rig.semitones (0), 0.747f, 1e-3f);
    rig.set ("fnMasterTune", 0);
    rig.set ("fnPbRange", 12);
    rig.controls.bendRange = 0.0f; // a patch range of 0: Pitch Out is this module's bend alone
    rig.controls.bend = -1.0f;
    EXPECT_NEAR (rig.semitones (0), -12.0f, 1e-4f);
    rig.set ("fnPbStep", 2);
    rig.controls.bend = 1.0f;
    EXPECT_NEAR (rig.semitones (0), 12.0f, 1e-4f);
    rig.set ("fnPbStep", 0);
    // Pitch Out is this module's bend whatever the patch's own range is (the
    // patch's Midi Controls holds its range at 0 for the operators).
    for (const float patchRange : { 0.0f, 2.0f, 7.0f, 24.0f })
    {
        rig.controls.bendRange = patchRange;
        rig.controls.bend = 0.5f;
        EXPECT_NEAR (rig.semitones (0), 6.0f, 1e-4f) << patchRange;
    }
    rig.controls.bendRange = 2.0f;
    rig.controls.bend = 0.0f;

    rig.controls.modWheel = 1.0f;
    rig.set ("fnFcEgBias", 1); // the foot controller stays at 0
    rig.set ("fnFcRange", 33);
    const auto out = rig.run (0, 1);
    EXPECT_FLOAT_EQ (out[1].left, 1.0f) << "the wheel at full range with Pitch on";
    EXPECT_FLOAT_EQ (out[2].left, 0.0f);
    EXPECT_NEAR (out[3].left, 33.0f / 99.0f, 1e-6f);
    for (const auto& o : out)
        EXPECT_EQ (o.right, 0.0f);
}

// Each controller reaches the three control outputs through its own range and
// its PITCH / AMP / EG BIAS switches: the wheel, the foot controller (CC 4),
// the breath controller (CC 2) and aftertouch. One controller at 0.6 with its
// range at 66 and all three switches on gives 0.4 on LFO Depth and Amp Bias
// and (1 - 0.6) x 66 / 99 on EG Hold; the others, at 0, add nothing.
TEST (OpaltoneFunctionModule, EveryControllerReachesItsOutputsThroughItsRangeAndSwitches)
{
    struct Case
    {
        const char* prefix;
        void (*move) (MidiControllerState&, float);
    };
    const Case cases[] = {
        { "fnMw", [] (MidiControllerState& c, float v) { c.modWheel = v; } },
        { "fnFc", [] (MidiControllerState& c, float v) { c.cc[4] = v; } },
        { "fnBc", [] (MidiControllerState& c, float v) { c.cc[2] = v; } },
        { "fnAt", [] (MidiControllerState& c, float v) { c.pressure = v; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        FunctionRig rig;
        rig.module->noteOn (0, 60, false);
        const juce::String prefix (c.prefix);
        for (const char* suffix : { "Pitch", "Amp", "EgBias" })
            rig.module->setParameter (prefix + suffix, 1.0f);
        rig.module->setParameter (prefix + "Range", 66.0f);
        // A neighbouring controller moved without its switches changes nothing.
        rig.controls.cc[1] = 1.0f;
        rig.controls.cc[3] = 1.0f;
        c.move (rig.controls, 0.6f);
        const auto out = rig.run (0, 1);
        EXPECT_NEAR (out[1].left, 0.4f, 1e-6f) << "LFO Depth";
        EXPECT_NEAR (out[2].left, 0.4f, 1e-6f) << "Amp Bias";
        EXPECT_NEAR (out[3].left, 0.4f * 66.0f / 99.0f, 1e-6f) << "EG Hold";

        // The switches off: that controller's share goes.
        for (const char* suffix : { "Pitch", "Amp", "EgBias" })
            rig.module->setParameter (prefix + suffix, 0.0f);
        const auto off = rig.run (0, 1);
        EXPECT_EQ (off[1].left, 0.0f);
        EXPECT_EQ (off[2].left, 0.0f);
        EXPECT_EQ (off[3].left, 0.0f);
    }
}

TEST (OpaltoneFunctionModule, PolyGlidesFromTheLastNoteAfterTheStartDelay)
{
    FunctionRig rig;
    rig.set ("fnPortaTime", 99);
    rig.module->noteOn (0, 60, false);
    EXPECT_NEAR (rig.semitones (0), 0.0f, 1e-6f) << "the first note has nothing to glide from";
    rig.module->noteOn (1, 72, false);
    EXPECT_NEAR (rig.semitones (1), -12.0f, 1e-4f);
    // Still at the start after 0.3 s of the 0.3235 s delay, then one time
    // constant takes it 63 % of the way.
    EXPECT_NEAR (rig.semitones (1, 14400), -12.0f, 1e-4f);
    const float later = rig.semitones (1, (int) std::lround ((0.3235 - 0.3 + 3.7914) * 48000.0));
    EXPECT_NEAR (later, -12.0f * std::exp (-1.0f), 0.05f);
    rig.module->reset();
    rig.module->noteOn (2, 40, false);
    EXPECT_NEAR (rig.semitones (2), 0.0f, 1e-6f) << "a reset forgets the last note";
}

TEST (OpaltoneFunctionModule, MonoFingeredGlidesOnlyLegatoEvenAfterARetriggerAndASteal)
{
    FunctionRig rig;
    rig.set ("fnPolyMono", 1);
    rig.set ("fnPortaTime", 50);
    rig.module->noteOn (0, 60, false);
    rig.module->noteOn (0, 60, true); // the same key struck again on its voice
    rig.module->noteOn (1, 64, false); // legato: 60 is still held
    EXPECT_NEAR (rig.semitones (1), -4.0f, 1e-4f);
    rig.module->resetVoice (1); // stolen, without a note-off
    rig.module->noteOff (0);
    rig.module->noteOn (2, 67, false);
    EXPECT_NEAR (rig.semitones (2), 0.0f, 1e-6f) << "a detached note starts at its own pitch";

    rig.set ("fnPortaMode", 1); // Full time: every note glides
    rig.module->noteOff (2);
    rig.module->noteOn (3, 55, false);
    EXPECT_NEAR (rig.semitones (3), 12.0f, 1e-4f);
}

TEST (OpaltoneFunctionModule, GlissandoMovesInWholeSemitones)
{
    FunctionRig rig;
    rig.set ("fnPortaTime", 60);
    rig.set ("fnPortaGliss", 1);
    rig.module->noteOn (0, 60, false);
    rig.module->noteOn (1, 67, false);
    for (int i = 0; i < 200; ++i)
    {
        const float s = rig.semitones (1, 97);
        ASSERT_NEAR (s, std::round (s), 1e-4f) << i;
    }
}

//==============================================================================
TEST (OpaltoneChordModule, AddsItsIntervalsAndEndsThemWithTheRoot)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 4);
    chord->setParameter ("fxChordNote2", 7);
    auto on = transform (*chord, 60, true);
    ASSERT_EQ (on.size(), 3u);
    EXPECT_EQ (notesOf (on, true), (std::vector<int> { 60, 64, 67 }));
    EXPECT_NEAR (on[1].velocity, on[0].velocity, 0.5f / 127.0f);
    EXPECT_EQ (notesOf (transform (*chord, 60, false), false), (std::vector<int> { 60, 64, 67 }));

    chord->setParameter ("fxChordNote1", 7);
    EXPECT_EQ (notesOf (transform (*chord, 125, true), true), (std::vector<int> { 125, 127, 127 }));
    EXPECT_EQ (notesOf (transform (*chord, 50, false), false), (std::vector<int> { 50 }))
        << "a note-off without a chord passes alone";
}

TEST (OpaltoneChordModule, MovingAnIntervalReStrikesItWithinThirtyTwoSamples)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote2", 7);
    transform (*chord, 60, true);
    chord->setParameter ("fxChordNote2", 5);
    const auto events = generate (*chord, 32);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[0].note, 67);
    EXPECT_TRUE (events[1].on);
    EXPECT_EQ (events[1].note, 65);
}

TEST (OpaltoneChordModule, SettingsAreReadOnEveryThirtySecondCallCountedAcrossAReset)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 4);
    EXPECT_TRUE (generate (*chord, 10).empty());
    chord->reset(); // clears the chords and what waits, not the count of calls
    transform (*chord, 60, true);
    chord->setParameter ("fxChordNote1", 5);
    EXPECT_TRUE (generate (*chord, 21).empty()) << "calls 11 to 31";
    const auto events = generate (*chord, 1);
    ASSERT_EQ (events.size(), 2u) << "the 32nd call reads the new interval";
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[0].note, 64);
    EXPECT_TRUE (events[1].on);
    EXPECT_EQ (events[1].note, 65);
}

TEST (OpaltoneChordModule, EveryAddedNoteGetsItsNoteOffWhateverTheRoom)
{
    struct Case
    {
        const char* what;
        int roomOfTransform;
    };
    for (const auto& c : { Case { "chord switched off", 16 }, Case { "roots released into a room of 1", 1 },
                           Case { "roots released into no room", 0 } })
    {
        auto chord = makeModule ("plugin.opaltone.chord");
        chord->setParameter ("fxChordOn", 1);
        for (int i = 1; i <= 6; ++i)
            chord->setParameter (("fxChordNote" + juce::String (i)).toRawUTF8(), (float) (i * 2 - 13));
        std::map<int, int> sounding; // note -> notes on minus notes off
        auto count = [&sounding] (const std::vector<MidiNoteEvent>& events) {
            for (const auto& e : events)
                sounding[e.note] += e.on ? 1 : -1;
        };
        for (int k = 0; k < 40; ++k)
            count (transform (*chord, 40 + k, true));
        count (generate (*chord, 64));
        if (juce::String (c.what).startsWith ("chord"))
        {
            chord->setParameter ("fxChordOn", 0);
            count (generate (*chord, 64)); // 240 note-offs through rooms of 160
            for (int k = 0; k < 40; ++k)
                count (transform (*chord, 40 + k, false));
        }
        else
            for (int k = 0; k < 40; ++k)
                count (transform (*chord, 40 + k, false, c.roomOfTransform));
        count (generate (*chord, 64));
        for (const auto& [note, n] : sounding)
            EXPECT_EQ (n, 0) << c.what << ": note " << note;
        EXPECT_EQ (dynamic_cast<OPLTChordModule&> (*chord).pendingCount(), 0) << c.what;
    }
}

TEST (OpaltoneChordModule, SustainHoldsNoteOffsAndReleasesThemWithTheirChords)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 12);
    chord->setParameter ("fxChordSustain", 1);
    transform (*chord, 60, true);
    transform (*chord, 62, true);
    EXPECT_TRUE (transform (*chord, 60, false).empty());
    EXPECT_TRUE (transform (*chord, 62, false).empty());
    // Struck again while held back: the held-back note-off is dropped and a
    // second chord sounds beside the first.
    const auto again = transform (*chord, 62, true);
    ASSERT_EQ (again.size(), 2u);
    EXPECT_EQ (notesOf (again, true), (std::vector<int> { 62, 74 }));

    chord->setParameter ("fxChordSustain", 0);
    const auto released = generate (*chord, 32);
    EXPECT_EQ (notesOf (released, false), (std::vector<int> { 60, 72 })) << "62 has no held-back note-off left";
    EXPECT_TRUE (notesOf (released, true).empty());
    EXPECT_EQ (notesOf (transform (*chord, 62, false), false), (std::vector<int> { 62, 74, 74 }))
        << "both chords of the key end with it";
    EXPECT_TRUE (generate (*chord, 64).empty());

    // Without sustain too, a key struck twice holds two chords until its note-off.
    transform (*chord, 50, true);
    EXPECT_EQ (notesOf (transform (*chord, 50, true), true), (std::vector<int> { 50, 62 }));
    EXPECT_EQ (notesOf (transform (*chord, 50, false), false), (std::vector<int> { 50, 62, 62 }));
}

TEST (OpaltoneChordModule, SustainReleasesEachHeldKeyWithItsChordInTheOrderTheKeysWereLetGo)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 12);
    chord->setParameter ("fxChordNote2", 7);
    chord->setParameter ("fxChordSustain", 1);
    transform (*chord, 60, true);
    transform (*chord, 64, true);
    generate (*chord, 32);
    EXPECT_TRUE (transform (*chord, 64, false).empty());
    EXPECT_TRUE (transform (*chord, 60, false).empty());
    EXPECT_TRUE (generate (*chord, 31).empty()) << "held-back note-offs wait for the switch";

    chord->setParameter ("fxChordSustain", 0);
    const auto released = generate (*chord, 32);
    std::vector<int> order;
    for (const auto& e : released)
    {
        EXPECT_FALSE (e.on) << e.note;
        order.push_back (e.note);
    }
    EXPECT_EQ (order, (std::vector<int> { 64, 76, 71, 60, 72, 67 }));
}

TEST (OpaltoneChordModule, SwitchingTheChordOffAndOnStrikesTheHeldNotesAgain)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordNote3", -5);
    EXPECT_EQ (notesOf (transform (*chord, 60, true), true), (std::vector<int> { 60 })) << "off: nothing is added";
    chord->setParameter ("fxChordOn", 1);
    EXPECT_EQ (notesOf (generate (*chord, 32), true), (std::vector<int> { 55 }));
    chord->setParameter ("fxChordOn", 0);
    EXPECT_EQ (notesOf (generate (*chord, 32), false), (std::vector<int> { 55 }));
    chord->allNotesOff();
    chord->setParameter ("fxChordOn", 1);
    EXPECT_TRUE (generate (*chord, 32).empty()) << "all notes off forgets the held chords";
}

// The event that comes in goes on as it came, even a note-on too soft to be
// a byte (the chord takes it for a key let go and ends its added notes).
TEST (OpaltoneChordModule, TheIncomingEventPassesAsItCame)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 7);
    EXPECT_EQ (notesOf (transform (*chord, 60, true), true), (std::vector<int> { 60, 67 }));
    std::vector<MidiNoteEvent> out (16);
    const int k = chord->transformMidi ({ 60, 0.001f, true }, out.data(), 16);
    ASSERT_GE (k, 1);
    EXPECT_EQ (out[0].note, 60);
    EXPECT_TRUE (out[0].on);
    EXPECT_FLOAT_EQ (out[0].velocity, 0.001f);
    EXPECT_EQ (notesOf ({ out.begin() + 1, out.begin() + k }, false), (std::vector<int> { 67 }));
    EXPECT_TRUE (notesOf ({ out.begin() + 1, out.begin() + k }, true).empty());
}

// All notes off forgets the chords; a note-on still waiting for room would
// start a note that nothing ends any more, so only the waiting note-offs go.
TEST (OpaltoneChordModule, AllNotesOffLetsNoWaitingNoteOnOut)
{
    auto chord = makeModule ("plugin.opaltone.chord");
    chord->setParameter ("fxChordOn", 1);
    chord->setParameter ("fxChordNote1", 4);
    chord->setParameter ("fxChordNote2", 7);
    transform (*chord, 50, true);
    EXPECT_TRUE (transform (*chord, 50, false, 0).empty()) << "no room: the three note-offs wait";
    EXPECT_TRUE (transform (*chord, 60, true, 0).empty()) << "and so do three note-ons";
    chord->allNotesOff();
    const auto after = generate (*chord, 64);
    EXPECT_TRUE (notesOf (after, true).empty());
    EXPECT_EQ (notesOf (after, false), (std::vector<int> { 50, 54, 57 }));
}
