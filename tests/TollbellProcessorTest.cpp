// Tollbell's processor: its state and how old layouts migrate, the tuning an
// engine change carries over, and the processing block (engine crossfade and
// retirement, the mix, layouts, non-finite input, long blocks).

#include "ConditionWait.h"
#include "SignalTestSupport.h"
#include "TollbellTestRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brvl_tollbell;
using namespace TollbellTest;
using namespace brimvale::test;

namespace
{
// An entry of a saved state as the XML holds it. Both halves are text, so a test can write ids and
// layouts of any age without going through the processor's own parameters.
struct Param
{
    const char* id;
    const char* value;
};

// Builds the blob a host would hand back: one PARAM child per entry, in list order, packed by
// copyXmlToBinary, the JUCE framing that getXmlFromBinary reads. The entries are not checked
// against real parameters, which lets the migration tests pass ids from old layouts.
juce::MemoryBlock stateOf (std::initializer_list<Param> params, const char* root = "PARAMETERS")
{
    juce::XmlElement xml (root);
    for (auto& p : params)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", p.id);
        child->setAttribute ("value", p.value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Goes in by the entry point a host uses, so unpacking, migration and applying the values all run.
// The cast is there because setStateInformation takes its size as an int.
void restore (TollbellAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

TEST (TollbellProcessor, StateRoundTripsBitExactInLayoutOrder)
{
    TollbellAudioProcessor a;
    auto xml = stateXml (a);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // The count is asserted before the loop because the loop pairs child number i with parameter
    // number i. It fixes the saved order as well as the set of ids: moving a parameter in the
    // layout shows up as an id mismatch.
    ASSERT_EQ (xml->getNumChildElements(), 272);
    int index = 0;
    for (auto* child : xml->getChildIterator())
    {
        const auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (a.getParameters()[index++]);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), param->paramID);
    }

    // One value from several of the sets plus the shared gain. 93.37 and -12.3 have no exact
    // binary form, so a save that rounds its text would come back as a different float.
    set (a, "engine", 2.0f);
    set (a, "crs_decay", 93.37f);
    set (a, "drk_res5_fine", -12.3f);
    set (a, "nat_filter_type", 3.0f);
    set (a, "gain", -7.5f);
    // A property of the state tree, not a parameter. It has to travel in the same blob, which the
    // last check of this test reads back from b.
    a.getValueTreeState().state.setProperty ("ui_scale", 1.25, nullptr);
    const auto saved = stateBytes (a);

    TollbellAudioProcessor b;
    restore (b, saved);
    EXPECT_EQ (stateBytes (b), saved);
    EXPECT_EQ (b.getEngine(), 2);
    // Compares the normalised values with exact equality, not a tolerance; a difference in the
    // last bit of one parameter fails, and the index printed tells which.
    for (int i = 0; i < 272; ++i)
        EXPECT_EQ (a.getParameters()[i]->getValue(), b.getParameters()[i]->getValue()) << i;
    EXPECT_EQ ((double) b.getValueTreeState().state["ui_scale"], 1.25);
}

TEST (TollbellProcessor, OldLayoutsMigrate)
{
    // What a parameter must read after the restore. A NaN value stands for "no parameter with this
    // id may exist".
    struct Expect
    {
        const char* id;
        float value;
    };
    struct Case
    {
        const char* name;
        std::initializer_list<Param> state;
        std::initializer_list<Expect> after;
    };
    // In the first case 33 lands in crs_decay, while decay keeps the 12 set before the restore and
    // res1_note stays at 48. In the second, decay 40 is found both in decay and nat_decay;
    // drk_decay keeps the 20 it came with, and drywet, shared by the engines, gets no nat_ twin.
    // In the third, nat_decay 20 is already there, so the 40 is not copied over it, and nat_color
    // stays at 45.
    const Case cases[] = {
        { "no prefixes, with the Crisp-only ones: the Crisp set, Crisp selected",
          { { "decay", "33" }, { "lfo_rate", "1.5" }, { "res1_note", "70" }, { "gain", "-6" }, { "res2_pitch", "5" } },
          { { "engine", 2.0f },
            { "crs_decay", 33.0f },
            { "crs_lfo_rate", 1.5f },
            { "crs_res1_note", 70.0f },
            { "crs_res2_pitch", 5.0f },
            { "gain", -6.0f },
            { "decay", 12.0f },
            { "res1_note", 48.0f } } },
        { "an engine and no Native set: the unprefixed set copied to Native",
          { { "engine", "3" }, { "decay", "40" }, { "res3_gain", "-9" }, { "drk_decay", "20" }, { "drywet", "70" } },
          { { "engine", 3.0f },
            { "decay", 40.0f },
            { "nat_decay", 40.0f },
            { "nat_res3_gain", -9.0f },
            { "drk_decay", 20.0f },
            { "nat_drywet", std::nanf ("") },
            { "drywet", 70.0f },
            { "crs_decay", 80.0f } } },
        { "an engine and a Native set: unchanged",
          { { "engine", "1" }, { "decay", "40" }, { "nat_decay", "20" } },
          { { "engine", 1.0f }, { "decay", 40.0f }, { "nat_decay", 20.0f }, { "nat_color", 45.0f } } },
    };
    for (const auto& c : cases)
    {
        TollbellAudioProcessor p;
        // Moves decay to a known value first, so the first case can tell that the old unprefixed
        // 33 went to the Crisp set and did not also land here.
        set (p, "decay", 12.0f);
        restore (p, stateOf (c.state));
        for (auto& e : c.after)
        {
            // The NaN test has to come first: a comparison with NaN cannot succeed, and an id
            // without a parameter has no value to read.
            if (std::isnan (e.value))
                EXPECT_EQ (p.getValueTreeState().getParameter (e.id), nullptr) << c.name << ": " << e.id;
            else
                EXPECT_NEAR (get (p, e.id), e.value, 1e-4f) << c.name << ": " << e.id;
        }
        // The engine the processor reports has to agree with the parameter, also in the first
        // case, where the state has no engine entry and migration chooses 2.
        EXPECT_EQ (p.getEngine(), (int) get (p, "engine")) << c.name;
    }

    // The migration itself: copies appended after the originals, which stay.
    juce::XmlElement xml ("PARAMETERS");
    // Four entries go in and five come out: of these, decay alone gains a copy. The engine entry
    // and the already prefixed crs_decay do not.
    for (auto [id, value] : { std::pair { "engine", "0" }, { "decay", "40" }, { "crs_decay", "5" }, { "", "1" } })
    {
        auto* child = xml.createNewChildElement ("PARAM");
        // Leaves the attribute off altogether instead of writing an empty one, so migration can
        // also meet an element that has no id.
        if (*id != 0)
            child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }
    TollbellAudioProcessor::migrateLegacyState (xml);
    ASSERT_EQ (xml.getNumChildElements(), 5);
    EXPECT_EQ (xml.getChildElement (1)->getStringAttribute ("id"), "decay");
    EXPECT_EQ (xml.getChildElement (4)->getStringAttribute ("id"), "nat_decay");
    EXPECT_EQ (xml.getChildElement (4)->getStringAttribute ("value"), "40");

    // An old entry without a value is not copied; the state saved after it
    // reads back to the same bytes.
    TollbellAudioProcessor p;
    // Set beforehand so that a write to nat_decay would show: 61 before and 61 after means the
    // entry without a value produced no copy that was then applied.
    set (p, "nat_decay", 61.0f);
    juce::XmlElement valueless ("PARAMETERS");
    valueless.createNewChildElement ("P")->setAttribute ("id", "engine");
    valueless.createNewChildElement ("P")->setAttribute ("id", "decay");
    ASSERT_TRUE (p.applyStateXml (valueless));
    EXPECT_NEAR (get (p, "nat_decay"), 61.0f, 1e-4f);
    const auto saved = stateBytes (p);
    TollbellAudioProcessor q;
    restore (q, saved);
    EXPECT_EQ (stateBytes (q), saved);
}

TEST (TollbellProcessor, AnEngineChangeCarriesTheTuningButARestoreDoesNot)
{
    TollbellAudioProcessor p;
    // Sets the tuning of engine 0, whose ids have no prefix. Selecting engine 3 then copies note,
    // pitch and fine tune into the drk_ set; decay is no part of the tuning, so drk_decay stays at
    // 75 despite the 20 here, and the nat_ set, not being selected, stays at 48.
    set (p, "res1_note", 60.0f);
    set (p, "res4_pitch", 7.0f);
    set (p, "res2_fine", 12.5f);
    set (p, "decay", 20.0f);
    set (p, "engine", 3.0f);
    EXPECT_EQ (get (p, "drk_res1_note"), 60.0f);
    EXPECT_EQ (get (p, "drk_res4_pitch"), 7.0f);
    EXPECT_NEAR (get (p, "drk_res2_fine"), 12.5f, 1e-4f);
    EXPECT_EQ (get (p, "drk_decay"), 75.0f) << "every engine keeps its own decay";
    EXPECT_EQ (get (p, "nat_res1_note"), 48.0f);

    // A state that selects another engine brings its own tuning along.
    TollbellAudioProcessor q;
    // The 66 is a marker: if the restore counted as an ordinary engine change, it would be carried
    // over the 50 that the state holds for nat_res1_note.
    set (q, "res1_note", 66.0f);
    restore (q, stateOf ({ { "engine", "1" }, { "nat_res1_note", "50" }, { "nat_decay", "30" } }));
    EXPECT_EQ (q.getEngine(), 1);
    EXPECT_EQ (get (q, "nat_res1_note"), 50.0f);
    // And the engine it follows from then on is the restored one.
    set (q, "engine", 0.0f);
    EXPECT_EQ (get (q, "res1_note"), 50.0f);
}

// A host automating "engine" sets it on its audio thread: the new set plays
// the carried tuning from that block on, and its parameters take it on the
// message thread, where hosts and editors hear parameter changes (setting
// them on the audio thread takes the listeners' locks there). A restore
// between the two carries nothing over.
TEST (TollbellProcessor, AnEngineChangeOnTheAudioThreadCarriesTheTuningOnTheMessageThread)
{
    // Counts notifications and notes which thread they came from. The counters are atomic because
    // callbacks may arrive on the audio thread while the test runs on the message thread.
    struct Watch : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> changes { 0 }, offMessageThread { 0 };
        void parameterValueChanged (int, float) override
        {
            // Counted before changes is raised, so whoever sees the third change also sees whether
            // one of the three came from the wrong thread.
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
            ++changes;
        }
        void parameterGestureChanged (int, bool) override {}
    };

    struct Case
    {
        const char* what;
        bool restoreBetween;
    };
    for (const auto c : { Case { "plain", false }, Case { "restore between", true } })
    {
        TollbellAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        set (p, "res1_note", 57.0f);
        set (p, "res4_pitch", 7.0f);
        set (p, "res2_fine", 12.5f);
        Watch watch;
        // The engine parameter is left out on purpose: the test sets it from the audio thread
        // itself, which would count as a change off the message thread.
        for (auto* id : { "drk_res1_note", "drk_res4_pitch", "drk_res2_fine" })
            p.getValueTreeState().getParameter (id)->addListener (&watch);

        // The audio thread: the change, then a block that plays the new engine.
        std::thread audio ([&p] {
            auto* engine = p.getValueTreeState().getParameter ("engine");
            // Hosts pass normalised values, so the plain engine number 3 is converted to the 0 to
            // 1 range first.
            engine->setValueNotifyingHost (engine->convertTo0to1 (3.0f));
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        });
        // The message thread blocks here and dispatches nothing before the checks that follow, so
        // the copy to the parameters must still be pending when they run.
        audio.join();
        EXPECT_EQ (p.getEngine(), 3) << c.what;
        EXPECT_EQ (watch.offMessageThread.load(), 0) << c.what << ": no parameter was set on the audio thread";
        EXPECT_TRUE (p.isTuningCopyPending()) << c.what;
        // What the signal path reads of the new set holds the carried tuning
        // from that block on.
        auto& tree = p.getValueTreeState();
        // Reads the atomics that back the parameters. They already hold 57, 7 and 12.5 although
        // the parameters' listeners have not been called from the audio thread.
        EXPECT_EQ (tree.getRawParameterValue ("drk_res1_note")->load(), 57.0f) << c.what;
        EXPECT_EQ (tree.getRawParameterValue ("drk_res4_pitch")->load(), 7.0f) << c.what;
        EXPECT_NEAR (tree.getRawParameterValue ("drk_res2_fine")->load(), 12.5f, 1e-4f) << c.what;

        if (c.restoreBetween)
        {
            // The state names drk_res1_note but not drk_res4_pitch. The first must read 50. The
            // second must read 0, because the carried 7 had reached the raw value and not yet the
            // parameter. A pending copy that outlived the restore would bring back 57 and 7.
            restore (p, stateOf ({ { "engine", "3" }, { "drk_res1_note", "50" } }));
            EXPECT_FALSE (p.isTuningCopyPending()) << "the restored sets stand as they are";
            // Messages run (the processor's timer among them) leave them so.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            EXPECT_EQ (get (p, "drk_res1_note"), 50.0f) << c.what;
            EXPECT_EQ (get (p, "drk_res4_pitch"), 0.0f) << c.what;
        }
        else
        {
            // Three changes, one for each watched parameter. The wait dispatches messages, without
            // which the processor's timer could not run and the copy would stay pending.
            ASSERT_TRUE (runMessagesUntil ([&] { return watch.changes.load() >= 3; })) << c.what;
            EXPECT_EQ (get (p, "drk_res1_note"), 57.0f) << c.what;
            EXPECT_EQ (get (p, "drk_res4_pitch"), 7.0f) << c.what;
            EXPECT_NEAR (get (p, "drk_res2_fine"), 12.5f, 1e-4f) << c.what;
            EXPECT_FALSE (p.isTuningCopyPending()) << c.what;
        }
        EXPECT_EQ (watch.offMessageThread.load(), 0) << c.what;
        // The watch is declared after the processor and so destroyed before it; a listener still
        // registered would leave the parameters with a dangling pointer.
        for (auto* id : { "drk_res1_note", "drk_res4_pitch", "drk_res2_fine" })
            p.getValueTreeState().getParameter (id)->removeListener (&watch);
    }
}

TEST (TollbellProcessor, MidiNotesRetuneOnlyWhileMidiIsOn)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    // Gives the notes a second resonator to go to. Of 60, 62 and 64, the last takes the first
    // resonator from 60, so the slots end as 64 and 62.
    set (p, "res2_enabled", 1.0f);
    auto notes = [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            for (int note : { 60, 62, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
        // Falls in the second block of 64, at its sample 3, after the three notes have been
        // assigned.
        if (start == 64)
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 3);
    };
    run (p, 128, 64, noise(), notes);
    EXPECT_EQ (p.getDisplayNote (0), 64);
    EXPECT_EQ (p.getDisplayNote (1), 62);
    EXPECT_EQ (p.getResonatorMidiNote (0), 64.0) << "a released note keeps its pitch";

    set (p, "midi_enabled", 0.0f);
    run (p, 64, 64, noise());
    // With MIDI off, -1 means "no MIDI note" for the pitch as well as the display. The assignment
    // itself is kept: once MIDI is on again the second resonator reports 62 without a new note.
    for (int i = 0; i < numResonators; ++i)
    {
        EXPECT_EQ (p.getResonatorMidiNote (i), -1.0) << i;
        EXPECT_EQ (p.getDisplayNote (i), -1) << i;
    }
    set (p, "midi_enabled", 1.0f);
    run (p, 64, 64, noise());
    EXPECT_EQ (p.getResonatorMidiNote (1), 62.0);

    // A block of no samples changes nothing, its notes included.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 90), 0);
    p.processBlock (empty, midi);
    run (p, 64, 64, noise());
    EXPECT_EQ (p.getDisplayNote (0), 64);
    EXPECT_EQ (p.getDisplayNote (1), 62);
}

TEST (TollbellProcessor, TheNoteOfAResonatorComesFromMidiThroughTheWholeBlock)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    set (p, "decay", 90.0f);
    auto burst = noise (0.5f);
    auto a4 = [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 90), 470);
    };
    const auto out = run (p, 24000, 480, [&] (int i, int c) { return i < 2400 ? burst (i, c) : 0.0f; }, a4);
    // The burst ends at sample 2400. Measuring from 4800 leaves out the noise, which contains both
    // frequencies, and keeps just the ringing that the high decay sustains.
    const std::vector<float> tail (out.left.begin() + 4800, out.left.end());
    EXPECT_GT (toneAmplitude (tail, 440.0, 48000.0), 30.0 * toneAmplitude (tail, 130.8128, 48000.0))
        << "rings at A4, not at its own C3";
}

//==============================================================================
TEST (TollbellProcessor, PreparationStartsTheCurrentEngineAlone)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
    // At 48 kHz the input ramp of 240 samples is 5 ms and the output ramp of 14400 is 300 ms.
    // Inactive engines have their input closed but their output at full level, so switching to one
    // needs an input ramp and no output ramp.
    for (int e = 0; e < numEngines; ++e)
    {
        const auto s = p.getEngineSlotState (e);
        EXPECT_EQ (s.active, e == 0) << e;
        EXPECT_EQ (s.inputRampSamples, 240) << e;
        EXPECT_EQ (s.outputRampSamples, 14400) << e;
        EXPECT_EQ (s.inputLevel, e == 0 ? 1.0f : 0.0f) << e;
        EXPECT_EQ (s.outputLevel, 1.0f) << e;
    }

    juce::AudioProcessor::BusesLayout layout;
    auto accepts = [&] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        layout.inputBuses = { in };
        layout.outputBuses = { out };
        return p.checkBusesLayoutSupported (layout);
    };
    EXPECT_TRUE (accepts (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    EXPECT_TRUE (accepts (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    EXPECT_FALSE (accepts (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    EXPECT_FALSE (accepts (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()));
}

// Engine 0 has been fed nothing, so it counts as silent from the first sample. Ten blocks of 480
// make the 4800 samples (100 ms) that start the fade; its 1440 samples (30 ms) take the next three
// blocks, so the slot is still active after twelve and retired after thirteen. The output level is
// back at 1 then, ready for the next selection.
TEST (TollbellProcessor, AReplacedEngineIsRetiredOnceSilent)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    const int resetsBefore = p.getEngineSlotState (0).resets;
    set (p, "engine", 3.0f);
    auto blocks = [&] (int count) { run (p, 480 * count, 480, {}); };

    blocks (9);
    auto s = p.getEngineSlotState (0);
    EXPECT_TRUE (s.active);
    EXPECT_EQ (s.silentSamples, 4320);
    EXPECT_EQ (s.outputTarget, 1.0f);

    blocks (1);
    s = p.getEngineSlotState (0);
    EXPECT_EQ (s.silentSamples, 4800);
    EXPECT_EQ (s.outputTarget, 0.0f) << "the fade starts at 4800 silent samples";
    EXPECT_EQ (s.outputRampSamples, 1440);

    blocks (2);
    EXPECT_TRUE (p.getEngineSlotState (0).active) << "still fading";
    blocks (1);
    s = p.getEngineSlotState (0);
    EXPECT_FALSE (s.active) << "retired after a 1440-sample fade";
    EXPECT_EQ (s.resets, resetsBefore + 1);
    EXPECT_EQ (s.outputLevel, 1.0f);
    EXPECT_TRUE (p.getEngineSlotState (3).active);
}

// An engine that still sounds ten seconds after it was replaced fades out
// over 300 ms, then retires.
TEST (TollbellProcessor, AReplacedEngineStillRingingAfterTenSecondsFadesOverThreeHundredMilliseconds)
{
    TollbellAudioProcessor p;
    // Engine and ringing are set before preparation, which makes engine 1 the one that starts
    // active; the burst then excites it at full input level from the first sample.
    set (p, "engine", 1.0f);
    set (p, "nat_decay", 100.0f);
    set (p, "nat_color", 100.0f);
    p.prepareToPlay (48000.0, 480);
    auto burst = noise (0.5f);
    run (p, 4800, 480, [&] (int i, int c) { return burst (i, c); });
    set (p, "engine", 0.0f);

    auto blocks = [&] (int count) { run (p, 480 * count, 480, {}); };
    // 1000 blocks of 480 are exactly 480000 samples, or ten seconds. The limit has to be exceeded,
    // not reached, so the fade is set off by block 1001 and its 14400 samples take 30 more blocks.
    blocks (1000);
    auto s = p.getEngineSlotState (1);
    ASSERT_TRUE (s.active);
    EXPECT_EQ (s.idleSamples, 480000);
    EXPECT_EQ (s.silentSamples, 0) << "still above -70 dB";
    EXPECT_EQ (s.outputTarget, 1.0f) << "not before ten seconds have passed";

    blocks (1);
    s = p.getEngineSlotState (1);
    EXPECT_EQ (s.outputTarget, 0.0f) << "the fade starts once ten seconds are exceeded";
    EXPECT_EQ (s.outputRampSamples, 14400);
    blocks (29);
    EXPECT_TRUE (p.getEngineSlotState (1).active) << "still fading";
    blocks (1);
    s = p.getEngineSlotState (1);
    EXPECT_FALSE (s.active) << "retired after the 14400-sample fade";
    EXPECT_EQ (s.outputLevel, 1.0f);
}

// A block of no samples leaves everything as it was, the note slots too.
TEST (TollbellProcessor, AnEmptyBlockChangesNothing)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    set (p, "engine", 3.0f);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    // Setting the parameter does not switch the slots; processBlock does that. Without samples it
    // must leave engine 0 with its input open and engine 3 inactive, although both a new engine
    // and a note are waiting.
    p.processBlock (empty, midi);
    EXPECT_FALSE (p.getEngineSlotState (3).active);
    EXPECT_TRUE (p.getEngineSlotState (0).active);
    EXPECT_EQ (p.getEngineSlotState (0).inputTarget, 1.0f);
    for (int i = 0; i < numResonators; ++i)
        EXPECT_EQ (p.getDisplayNote (i), -1) << i;

    run (p, 256, 256, {}, [] (int, juce::MidiBuffer& m) { m.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0); });
    EXPECT_TRUE (p.getEngineSlotState (3).active) << "a block with samples does both";
    EXPECT_EQ (p.getDisplayNote (0), 64);
}

TEST (TollbellProcessor, SwitchingBackBeforeRetirementKeepsTheRinging)
{
    TollbellAudioProcessor p;
    // One block equals the input ramp of 240 samples, so a single block after a change takes the
    // old engine's input to 0 and the new one's to 1.
    p.prepareToPlay (48000.0, 240);
    set (p, "decay", 100.0f);
    const int resetsBefore = p.getEngineSlotState (0).resets;
    run (p, 4800, 240, noise());

    set (p, "engine", 3.0f);
    run (p, 240, 240, noise());
    EXPECT_EQ (p.getEngineSlotState (0).inputLevel, 0.0f) << "ramped out in 5 ms";
    EXPECT_EQ (p.getEngineSlotState (3).inputLevel, 1.0f);

    set (p, "engine", 0.0f);
    // Half a ramp: 120 of 240 samples bring the input level to 0.5. The engine resumes from where
    // its input stood, with its resonators untouched, since it had not been retired.
    run (p, 120, 240, noise());
    EXPECT_NEAR (p.getEngineSlotState (0).inputLevel, 0.5f, 1e-5f);
    const auto out = run (p, 2400, 240, {});
    EXPECT_EQ (p.getEngineSlotState (0).inputLevel, 1.0f);
    EXPECT_EQ (p.getEngineSlotState (0).resets, resetsBefore) << "Modelled was never reset";
    EXPECT_GT (peakOf (out.left), 1e-3f) << "and still rings";
}

TEST (TollbellProcessor, TheMixOfDryAndWet)
{
    // The expected output is dry times the input plus wet times a reference render. Wet only
    // removes the dry part without raising the wet one: drywet 50 gives 0 and 0.5. Gain acts on
    // the wet part alone: -6 dB is a factor of 0.501187, so wet becomes about 0.2506 while dry
    // stays at 0.5.
    struct Case
    {
        const char* name;
        float dryWet, gainDb;
        bool wetOnly;
        double dry, wet; // expected weights of input and of the plain wet signal
    };
    const Case cases[] = {
        { "drywet 0", 0, 0, false, 1.0, 0.0 },           { "drywet 0, wet only", 0, 0, true, 0.0, 0.0 },
        { "drywet 50, wet only", 50, 0, true, 0.0, 0.5 }, { "drywet 50", 50, 0, false, 0.5, 0.5 },
        { "gain -6 dB on wet alone", 50, -6, false, 0.5, 0.5 * 0.501187 },
    };
    // A new processor for every render, so that all start from the same state and their outputs
    // can be compared sample by sample.
    auto render = [] (float dryWet, float gainDb, bool wetOnly) {
        TollbellAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        set (p, "drywet", dryWet);
        set (p, "gain", gainDb);
        set (p, "wet_only", wetOnly ? 1.0f : 0.0f);
        return run (p, 4800, 256, noise()).left;
    };
    // Rebuilds the input by index. This relies on noise() giving the same value for the same
    // sample each time it is created; a generator with a varying seed would break the comparison.
    std::vector<float> dry (4800);
    for (int i = 0; i < 4800; ++i)
        dry[(size_t) i] = noise() (i, 0);
    const auto wet = render (100, 0, true);
    // If the reference were silent, the wet weights would go untested: any factor would match.
    ASSERT_GT (peakOf (wet), 1e-3f);
    for (const auto& c : cases)
    {
        const auto out = render (c.dryWet, c.gainDb, c.wetOnly);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - (c.dry * dry[i] + c.wet * wet[i])));
        EXPECT_LT (worst, 2e-6) << c.name;
    }
}

//==============================================================================
TEST (TollbellProcessor, OneNonFiniteInputSampleLeavesEveryEngineRinging)
{
    // Each engine is selected before preparation and so starts at full input level. The two bad
    // samples fall inside the first block; in a resonator's feedback a single NaN would circulate
    // for good. The peak from sample 12 on rules out muting the rest of that block, the one from
    // 9000 on a resonator that died later.
    for (int engine = 0; engine < numEngines; ++engine)
    {
        TollbellAudioProcessor p;
        set (p, "engine", (float) engine);
        p.prepareToPlay (48000.0, 512);
        const auto sine = [] (int i, int) {
            if (i == 10)
                return std::numeric_limits<float>::quiet_NaN();
            if (i == 11)
                return std::numeric_limits<float>::infinity();
            return 0.4f * (float) std::sin (i * 2.0 * juce::MathConstants<double>::pi * 261.6256 / 48000.0);
        };
        const auto out = run (p, 9600, 512, sine);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << engine;
        EXPECT_GT (peakOf (out.left, 12, 512), 1e-3f) << engine << " sounds within the first block";
        EXPECT_GT (peakOf (out.left, 9000), 1e-3f) << engine << " and keeps ringing";
    }
}

TEST (TollbellProcessor, ALongBlockIsRenderedInPreparedPiecesWithTheSameResult)
{
    for (bool oversample : { true, false })
    {
        // Both are prepared for 32 samples, but one gets all 4096 in a single call, which makes
        // 128 pieces. Equality is exact, so state such as the chorus and oversampler must advance
        // the same way in both; the prepared size staying at 32 shows that the long block did not
        // enlarge it.
        TollbellAudioProcessor whole, pieces;
        for (auto* p : { &whole, &pieces })
        {
            set (*p, "engine", 2.0f);
            set (*p, "crs_oversample_2x", oversample ? 1.0f : 0.0f);
            set (*p, "crs_chorus", 40.0f);
            set (*p, "crs_res2_enabled", 1.0f);
            p->prepareToPlay (48000.0, 32);
        }
        const auto a = run (whole, 4096, 4096, noise());
        const auto b = run (pieces, 4096, 32, noise());
        EXPECT_EQ (a.left, b.left) << oversample;
        EXPECT_EQ (a.right, b.right) << oversample;
        EXPECT_EQ (whole.getPreparedBlockSize(), 32);
    }
}

// The half-band pair delays Crisp's wet path by a few samples; the processor
// reports no latency and leaves the dry path as it is.
TEST (TollbellProcessor, CrispOversamplingDelaysOnlyTheWetPath)
{
    auto render = [] (bool oversample) {
        TollbellAudioProcessor p;
        set (p, "engine", 2.0f);
        set (p, "crs_decay", 0.0f);
        set (p, "crs_oversample_2x", oversample ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getLatencySamples(), 0);
        // A single impulse at sample 100 turns delay into a position: the peak of the output tells
        // how late the wet path is. With the decay at 0 there is little ringing to blur it.
        const auto out = run (p, 512, 256, [] (int i, int) { return i == 100 ? 0.5f : 0.0f; });
        return std::make_pair (out.left, p.getCrispBank().getOversamplerLatency());
    };
    // Searches by magnitude, since the strongest sample may be negative.
    auto peakAt = [] (const std::vector<float>& x) {
        return (int) (std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })
                      - x.begin());
    };
    const auto plain = render (false).first;
    const auto [oversampled, latency] = render (true);
    EXPECT_EQ (peakAt (plain), 101) << "one sample of the input and output smoothing";
    EXPECT_GT (latency, 0);
    // The shift of the peak must match what the bank itself reports as its oversampler's latency,
    // so a change to the filters cannot leave that number behind.
    EXPECT_EQ (peakAt (oversampled) - peakAt (plain), latency);
}
