// Stormhold's processor: MIDI at its samples, the output channels, values
// that are not finite, the sound and table hand-overs, the two stage modes
// and the wavetable bank's slots.

#include "StormholdTestRig.h"

#include <cmath>
#include <future>
#include <thread>

using namespace stormhold_test;
using brimvale::test::peakOf;

namespace
{
float peakBetween (const std::vector<float>& x, int from, int to) { return peakOf (x, (size_t) from, (size_t) to); }

// Oscillator 1 on `slot`, its table built and handed over; returns that table.
WavetablePtr playSlot (ProcessorRig& rig, int slot)
{
    rig->setChoiceParameter ("wt1", slot);
    rig.settle();
    rig.processBlock();
    EXPECT_EQ (rig->getEngineTableSlot (0), slot);
    return rig->getEngine().oscTables[0];
}
} // namespace

TEST (StormholdProcessor, PlainAnswers)
{
    StormholdProcessor p;
    EXPECT_EQ (p.getName(), "Stormhold");
    EXPECT_EQ (p.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& [set, ok] : { std::pair { juce::AudioChannelSet::stereo(), true }, { juce::AudioChannelSet::mono(), true },
                                   { juce::AudioChannelSet::create5point1(), false } })
    {
        layout.outputBuses = { set };
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), ok) << set.getDescription();
    }
}

TEST (StormholdProcessor, MidiEventsActAtTheirSamples)
{
    ProcessorRig rig;
    // Note-on at sample 10 of the first block, velocity 0 at sample 5 of block 40.
    const auto out = rig.run (48000, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (3, 69, (juce::uint8) 100), 10);
        if (start == 32 * 40)
            midi.addEvent (juce::MidiMessage::noteOn (9, 69, (juce::uint8) 0), 5);
    });
    EXPECT_EQ (peakBetween (out.left, 0, 10), 0.0f);
    EXPECT_GT (peakBetween (out.left, 10, 32 * 40), 0.01f) << "MIDI channels are not told apart";
    EXPECT_LT (peakBetween (out.left, 24000, 48000), 1.0e-6f) << "velocity 0 ends the note";
    EXPECT_EQ (rig->activeVoiceCount.load(), 0);

    // An event stamped past the block acts after the whole block.
    ProcessorRig late;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 42);
    late->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
    EXPECT_TRUE (midi.isEmpty()) << "nothing passes through";
    EXPECT_EQ (late->activeVoiceCount.load(), 1);
    buffer.clear();
    late->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 32), 0.0f);

    // Controllers other than 120 and 123 do nothing; 123 releases, 120 silences.
    ProcessorRig held;
    const auto controlled = held.run (9600, [] (int start, juce::MidiBuffer& m) {
        if (start == 0)
        {
            m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            m.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
            m.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 2);
        }
        if (start == 4800)
            m.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
    });
    EXPECT_GT (peakBetween (controlled.left, 2400, 4800), 0.01f);
    EXPECT_LT (peakBetween (controlled.left, 4800 + 2400, 9600), 1.0e-3f) << "only the output stage's decay";
}

TEST (StormholdProcessor, PitchWheelAndPressureReachTheVoices)
{
    // The wheel's 14 bits centred on 8192 bend by up to the sound's range of
    // 2 semitones; either kind of pressure is a source, here raising
    // "Osc 1 Pitch" by up to an octave.
    Patch pressed;
    pressed.mods[(size_t) (knob::oscBase + knob::oscPitch)].slots[0] = { source::aftertouch, 12.0f / 128.0f };
    struct Case
    {
        const char* what;
        bool pressureRouted;
        juce::MidiMessage before;
        double hz;
    };
    const Case cases[] = {
        { "wheel at the top", false, juce::MidiMessage::pitchWheel (1, 16383), 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
        { "wheel at the bottom", false, juce::MidiMessage::pitchWheel (2, 0), 440.0 * std::pow (2.0, -2.0 / 12.0) },
        { "wheel centred", false, juce::MidiMessage::pitchWheel (1, 8192), 440.0 },
        { "full channel pressure", true, juce::MidiMessage::channelPressureChange (1, 127), 880.0 },
        { "full key pressure, any key", true, juce::MidiMessage::aftertouchChange (1, 40, 127), 880.0 },
        { "no pressure", true, juce::MidiMessage::channelPressureChange (1, 0), 440.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        if (c.pressureRouted)
        {
            rig->setSound (pressed);
            rig.settle();
        }
        const auto out = rig.run (24000, [&] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
            {
                midi.addEvent (c.before, 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 1);
            }
        });
        const std::vector<float> tail (out.left.begin() + 4800, out.left.end());
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (tail, rate), c.hz, c.hz * 0.003);
    }
}

// The first block after a prepare already plays the tables the sound wants:
// an offline render starts at once and must not depend on how soon a worker
// builds them.
TEST (StormholdProcessor, TheFirstBlockAfterPreparePlaysTheWantedTables)
{
    StormholdProcessor p;
    p.setChoiceParameter ("wt1", 5);
    p.setChoiceParameter ("wt2", 40);
    p.setChoiceParameter ("wt3", 77);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (const auto& [oscillator, slot] : { std::pair { 0, 5 }, std::pair { 1, 40 }, std::pair { 2, 77 } })
    {
        EXPECT_EQ (p.getEngineTableSlot (oscillator), slot) << oscillator;
        EXPECT_NE (p.getEngine().oscTables[(size_t) oscillator], nullptr) << oscillator;
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 32), 0.0f);
}

TEST (StormholdProcessor, MonoBufferGetsTheAverageOfBothSides)
{
    ProcessorRig stereo;
    ProcessorRig mono;
    for (auto* rig : { &stereo, &mono })
        (*rig)->setKnobParameter (knob::pan, 0.0f); // hard left: the sides differ
    juce::AudioBuffer<float> two (2, 32), one (1, 32);
    for (int b = 0; b < 100; ++b)
    {
        juce::MidiBuffer midiA, midiB;
        if (b == 0)
        {
            midiA.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midiB = midiA;
        }
        two.clear();
        one.clear();
        stereo->processBlock (two, midiA);
        mono->processBlock (one, midiB);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (one.getSample (0, i), (two.getSample (0, i) + two.getSample (1, i)) * 0.5f);
    }
    EXPECT_GT (one.getMagnitude (0, 32), 0.0f);
}

TEST (StormholdProcessor, NonFiniteKnobsAndSamplesGiveFiniteOutput)
{
    ProcessorRig rig;
    // A NaN reaching a knob parameter's raw value plays as the knob's default.
    rig->parameters.getRawParameterValue ("k8")->store (std::numeric_limits<float>::quiet_NaN());
    rig->parameters.getRawParameterValue ("k9")->store (std::numeric_limits<float>::infinity());
    rig->parameters.getRawParameterValue ("wt1")->store (std::numeric_limits<float>::quiet_NaN());
    const auto out = rig.playNote (69, 24000, 24000);
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (out.left.begin() + 2400, out.left.end()), rate), 440.0, 1.0);

    // A NaN sample reaching the effects stage: that block is finite, and so
    // is everything after the master section's reset.
    ProcessorRig effects;
    effects->renderMode = 2;
    effects->setChoiceParameter ("fx1Type", 1);
    effects->setKnobParameter (44, 0.5f);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        for (int i = 0; i < 32; ++i)
            buffer.setSample (0, i, 0.3f * std::sin (0.2f * (float) (b * 32 + i)));
        buffer.copyFrom (1, 0, buffer, 0, 0, 32);
        if (b == 3)
            buffer.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());
        effects->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << b;
    }
    EXPECT_GT (buffer.getMagnitude (0, 32), 0.0f);
}

TEST (StormholdProcessor, EffectsStageTakesTheFirst64Samples)
{
    ProcessorRig rig (100);
    rig->renderMode = 2;
    juce::AudioBuffer<float> buffer (2, 100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
            buffer.setSample (c, i, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig->processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_NEAR (buffer.getSample (0, 0), 0.5f * 0.2242f / (1.0f + 59.06194f / 48000.0f), 1.0e-6f);
    for (int i = 64; i < 100; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.5f);
    EXPECT_EQ (rig->activeVoiceCount.load(), 0) << "no voice runs in this stage";
}

TEST (StormholdProcessor, VoiceAndEffectsStagesTogetherEqualTheWholeInstrument)
{
    auto configure = [] (StormholdProcessor& p) {
        p.setChoiceParameter ("fx1Type", 7); // chorus
        p.setKnobParameter (44, 0.6f);
        p.setChoiceParameter ("fx2Type", 13);
        p.setKnobParameter (48, 0.4f);
        p.setKnobParameter (knob::bypassAmount, 0.7f);
        p.setChoiceParameter ("bypassTgt", 1);
        p.setChoiceParameter ("eqOn", 1);
        p.setKnobParameter (knob::eqLow, 0.8f);
    };
    ProcessorRig whole, voices, effects;
    for (auto* rig : { &whole, &voices, &effects })
        configure (**rig);
    voices->renderMode = 1;
    effects->renderMode = 2;
    whole->fallbackBpm = voices->fallbackBpm = effects->fallbackBpm = 100.0;

    juce::AudioBuffer<float> a (2, 32), b (2, 32);
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer ma, mb;
        if (block == 1)
        {
            ma.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 90), 13);
            mb = ma;
        }
        a.clear();
        b.clear();
        whole->processBlock (a, ma);
        voices->processBlock (b, mb);
        effects->bypassLeft = voices->bypassLeft;
        effects->bypassRight = voices->bypassRight;
        effects->fxModulation = voices->fxModulation;
        juce::MidiBuffer none;
        effects->processBlock (b, none);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << block << " " << i;
    }
    EXPECT_GT (a.getMagnitude (0, 32), 0.0f);
}

TEST (StormholdProcessor, AnUnbuiltSlotIsSilentUntilItsTableArrives)
{
    ProcessorRig rig;
    rig.settle();
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int b = 0; b < 20; ++b)
    {
        rig->processBlock (buffer, midi);
        midi.clear();
    }
    EXPECT_GT (buffer.getMagnitude (0, 32), 0.01f);
    // A table only the engine holds, as a replaced one would be.
    std::weak_ptr<const Wavetable> previous;
    {
        auto own = makeWavetable ("own", makeSawWave(), 1.0f);
        previous = own;
        ASSERT_TRUE (rig->setEngineTable (0, std::move (own)));
    }

    rig->setChoiceParameter ("wt1", 50);
    float loudest = 0.0f;
    for (int b = 0; b < 150; ++b)
    {
        rig->processBlock (buffer, midi);
        if (b >= 100)
            loudest = std::max (loudest, buffer.getMagnitude (0, 32));
    }
    EXPECT_LT (loudest, 1.0e-3f) << "no table for the new slot yet";
    EXPECT_EQ (rig->getEngine().oscTables[0], nullptr);
    EXPECT_FALSE (previous.expired()) << "the replaced table waits for the timer";

    rig.settle();
    for (int b = 0; b < 4; ++b)
        rig->processBlock (buffer, midi);
    EXPECT_EQ (rig->getEngineTableSlot (0), 50);
    ASSERT_NE (rig->getEngine().oscTables[0], nullptr);
    EXPECT_EQ (rig->getEngine().oscTables[0]->name, "Carbon");
    EXPECT_GT (buffer.getMagnitude (0, 32), 0.01f);
    EXPECT_TRUE (previous.expired()) << "released on the message thread, not the audio thread";
}

TEST (StormholdProcessor, ReplacedTablesWaitWhenTheQueueIsFull)
{
    ProcessorRig rig;
    rig.settle();
    rig.processBlock();
    ASSERT_NE (rig->getEngine().oscTables[0], nullptr);

    std::vector<WavetablePtr> offered;
    for (int i = 0; i < 16; ++i)
        offered.push_back (makeWavetable ("t" + std::to_string (i), makeSineWave(), 1.0f));
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE (rig->setEngineTable (0, offered[(size_t) i])) << i;
    EXPECT_FALSE (rig->setEngineTable (0, offered[15])) << "15 tables wait: the swap waits too";
    EXPECT_EQ (rig->getEngine().oscTables[0], offered[14]);
    rig->timerCallback();
    EXPECT_TRUE (rig->setEngineTable (0, offered[15]));
}

TEST (StormholdBank, SlotsTablesAndRecipes)
{
    StormholdProcessor p;
    EXPECT_EQ (p.getSlotTable (87), nullptr);
    EXPECT_EQ (p.getSlotTable (-1), nullptr);
    EXPECT_EQ (p.buildSlotTable (-1)->name, "VA-PWM");
    EXPECT_EQ (p.buildSlotTable (200)->name, "Luna");
    EXPECT_NE (p.getSlotTable (0), nullptr);
    EXPECT_EQ (p.getSlotTableOrBuiltin (30)->name, "Grn II");
    EXPECT_EQ (p.getSlotTable (30), nullptr) << "the built-in table is not stored";
    EXPECT_EQ (p.countLoadedWavetables(), 0);

    // Built-in tables are the bank's own: each call of the uncached form
    // makes a new one, and another processor builds its slots for itself,
    // from its timer's build job, the same numbers in other tables.
    const auto fresh = p.getSlotTableOrBuiltin (30);
    EXPECT_NE (fresh.get(), p.getSlotTableOrBuiltin (30).get()) << "not cached";
    ASSERT_NE (p.buildSlotTable (2), nullptr);
    {
        StormholdProcessor other;
        std::atomic<int> builtForOther { 0 };
        other.onTableBuiltForTests = [&builtForOther] (int slot) { builtForOther += slot == 2 ? 1 : 0; };
        ASSERT_EQ (other.getSlotTable (2), nullptr);
        other.timerCallback();
        ASSERT_TRUE (other.waitForTableBuilds (60000));
        EXPECT_EQ (builtForOther.load(), 1) << "the slot wanted by the oscillators is built by the job";
        const auto own = other.getSlotTable (2);
        ASSERT_NE (own, nullptr);
        EXPECT_NE (own.get(), p.getSlotTable (2).get()) << "not the other processor's table";
        EXPECT_EQ (own->data, p.getSlotTable (2)->data);
        EXPECT_EQ (other.buildSlotTable (0)->data, p.getSlotTable (0)->data);
        EXPECT_NE (other.getSlotTable (0).get(), p.getSlotTable (0).get());
        other.onTableBuiltForTests = nullptr;
    }

    // A recipe on the slot oscillator 1 plays: every hand-over is cleared,
    // the oscillator plays its older table meanwhile, and the new table
    // reaches the engine after the next tick and build.
    ProcessorRig rig;
    const auto before = playSlot (rig, 5);
    ASSERT_NE (before, nullptr);
    rig->setSlotRecipe (5, { 11, 0.5f, 0.5f, 0.5f, 3, 4 });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig->getEngineTableSlot (i), -1);
    rig.processBlock();
    EXPECT_EQ (rig->getEngine().oscTables[0], before) << "the older table plays on while the new one is built";
    rig.settle();
    rig.processBlock();
    ASSERT_NE (rig->getEngine().oscTables[0], before);
    EXPECT_EQ (rig->getEngine().oscTables[0]->frameCount, 4);
    EXPECT_EQ (rig->getEngine().oscTables[0]->cyclesPerFrame, 16.0f);
    EXPECT_EQ (rig->getSlotSummary (5).source, 2);

    // A new sound returns generated and loaded slots to their built-in tables.
    rig->setSlotRecipe (87, { 1, 0.5f, 0.5f, 0.5f, 3, 4 }); // does nothing
    rig->loadInitSound();
    EXPECT_EQ (rig->getSlotSummary (5).source, 0);
    EXPECT_EQ (rig->getSlotFrames (5), generateWavetable (5));
}

// A note held while its oscillator's slot is built again (a recipe edit)
// plays on through its older table, at the level it had, until the new
// table comes; it does not fall silent for the length of the build.
TEST (StormholdBank, ANoteHeldThroughAnEditOfItsSlotPlaysOnWhileTheTableIsBuilt)
{
    ProcessorRig rig;
    rig->setChoiceParameter ("wt1", 5);
    rig.settle();
    const auto before = rig.run (4800, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    });
    rig->setSlotRecipe (5, { 11, 0.5f, 0.5f, 0.5f, 3, 4 });
    const auto during = rig.run (1600);
    ASSERT_EQ (rig->getEngineTableSlot (0), -1) << "the new table is not built yet";
    const auto rms = [] (const std::vector<float>& x, size_t from) {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - from));
    };
    const double held = rms (before.left, before.left.size() - 1600);
    ASSERT_GT (held, 0.01);
    EXPECT_GT (rms (during.left, 0), 0.5 * held) << "the note fell silent while its slot was built";
}

// Whatever clears the hand-overs, an oscillator keeps the table it holds
// only while it still wants that table's slot: sent to another slot
// meanwhile, by the user or by the loaded state, it plays no table until
// that slot's table comes; either way the wanted slot's new table comes
// after the next tick and build.
TEST (StormholdBank, AnOscillatorKeepsItsTableThroughARebuildOnlyWhileItWantsThatSlot)
{
    // States in which oscillator 1 plays a recipe table in slot 5, or the
    // built-in table of slot 70 (unbuilt in a processor that played slot 5).
    const auto stateWith = [] (int slot) {
        StormholdProcessor saving;
        saving.setSlotRecipe (5, { 11, 0.5f, 0.5f, 0.5f, 3, 4 });
        saving.setChoiceParameter ("wt1", slot);
        juce::MemoryBlock state;
        saving.getStateInformation (state);
        return state;
    };
    const auto onSlot5 = stateWith (5), onSlot70 = stateWith (70);
    struct Case
    {
        const char* what;
        std::function<void (StormholdProcessor&)> change;
        int wanted;
    };
    const Case cases[] = {
        { "a recipe edit of its slot", [] (StormholdProcessor& p) { p.setSlotRecipe (5, { 11, 0.5f, 0.5f, 0.5f, 3, 4 }); }, 5 },
        { "a recipe edit, then another slot",
          [] (StormholdProcessor& p) {
              p.setSlotRecipe (5, { 11, 0.5f, 0.5f, 0.5f, 3, 4 });
              p.setChoiceParameter ("wt1", 70);
          },
          70 },
        { "a state load that builds its slot again",
          [&] (StormholdProcessor& p) { p.setStateInformation (onSlot5.getData(), (int) onSlot5.getSize()); }, 5 },
        { "a state load that chooses another slot",
          [&] (StormholdProcessor& p) { p.setStateInformation (onSlot70.getData(), (int) onSlot70.getSize()); }, 70 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        const auto before = playSlot (rig, 5);
        ASSERT_NE (before, nullptr);
        ASSERT_EQ (rig->getSlotTable (70), nullptr);

        c.change (*rig);
        ASSERT_EQ (rig->getSlotTable (c.wanted), nullptr) << "the wanted slot's table is built anew";
        for (int b = 0; b < 3; ++b)
            rig.processBlock();
        EXPECT_EQ (rig->getEngineTableSlot (0), -1);
        if (c.wanted == 5)
            EXPECT_EQ (rig->getEngine().oscTables[0], before) << "the older table plays on";
        else
            EXPECT_EQ (rig->getEngine().oscTables[0], nullptr) << "another slot's table is not played";

        rig.settle();
        rig.processBlock();
        EXPECT_EQ (rig->getEngineTableSlot (0), c.wanted);
        ASSERT_NE (rig->getEngine().oscTables[0], nullptr);
        EXPECT_EQ (rig->getEngine().oscTables[0], rig->getSlotTable (c.wanted));
        EXPECT_EQ (rig->getEngine().oscTables[0]->frameCount, c.wanted == 5 ? 4 : (int) (generateWavetable (70).size() / frameLength));
    }
}

TEST (StormholdBank, TwoOscillatorsOnOneUnbuiltSlotShareItsTable)
{
    ProcessorRig rig;
    rig->setChoiceParameter ("wt1", 60);
    rig->setChoiceParameter ("wt2", 60);
    for (int tick = 0; tick < 3; ++tick)
    {
        rig.settle();
        rig.processBlock();
    }
    EXPECT_EQ (rig->getEngineTableSlot (0), 60);
    EXPECT_EQ (rig->getEngineTableSlot (1), 60);
    EXPECT_EQ (rig->getEngine().oscTables[0], rig->getEngine().oscTables[1]);
}

TEST (StormholdProcessor, DisplayValuesFollowTheNewestVoice)
{
    ProcessorRig rig;
    rig->setKnobParameter (9, 0.25f);
    rig.playNote (60, 4800, 4800);
    EXPECT_EQ (rig->activeVoiceCount.load(), 1);
    EXPECT_FLOAT_EQ (rig->displayPositions[0].load(), 0.25f);
    EXPECT_GT (rig->envOutputs[3].load(), 0.0f);
    EXPECT_GT (rig->outputPeak.load(), 0.0f);
}

// A build holds the bank from start to end: a slot replaced meanwhile is
// replaced after it, so the table of the old frames is dropped at once and
// never played; the next build, of the new frames, is both kept and played.
TEST (StormholdBank, ASlotReplacedWhileItsTableBuildsPlaysOnlyTheNewFrames)
{
    ProcessorRig rig;
    ASSERT_TRUE (rig->waitForTableBuilds (60000));
    constexpr int slot = 40;
    rig->setSlotRecipe (slot, { 0, 0.5f, 0.5f, 0.5f, 1, 4 });
    rig->setChoiceParameter ("wt1", slot);

    // The first build of the slot waits, once built, until it is let go.
    std::promise<void> built;
    std::atomic<int> builds { 0 };
    auto replaced = std::make_shared<std::promise<void>>();
    auto go = replaced->get_future().share();
    struct Release
    {
        std::shared_ptr<std::promise<void>> gate;
        bool done = false;
        void operator()() { if (! std::exchange (done, true)) gate->set_value(); }
        ~Release() { (*this)(); }
    } release { replaced };
    rig->onTableBuiltForTests = [&built, &builds, go] (int s) {
        if (s == slot && builds++ == 0)
        {
            built.set_value();
            go.wait();
        }
    };
    rig->timerCallback();
    ASSERT_EQ (built.get_future().wait_for (std::chrono::minutes (1)), std::future_status::ready) << "no build began";
    EXPECT_TRUE (rig->isBankBusyForTests()) << "a change of the bank waits for the build";
    std::atomic<bool> writerDone { false };
    std::thread writer ([&] {
        rig->setSlotRecipe (slot, { 0, 0.5f, 0.5f, 0.5f, 1, 2 });
        writerDone = true;
    });
    release();
    writer.join();
    ASSERT_TRUE (writerDone.load());
    ASSERT_TRUE (rig->waitForTableBuilds (60000));
    EXPECT_EQ (rig->getSlotTable (slot), nullptr) << "the old frames' table is not kept";
    rig.processBlock();
    EXPECT_NE (rig->getEngineTableSlot (0), slot) << "nor handed to the oscillator";
    if (const auto playing = rig->getEngine().oscTables[0])
        EXPECT_NE (playing->frameCount, 4);

    rig->timerCallback();
    ASSERT_TRUE (rig->waitForTableBuilds (60000));
    rig.processBlock();
    EXPECT_EQ (builds.load(), 2);
    EXPECT_EQ (rig->getEngineTableSlot (0), slot);
    ASSERT_NE (rig->getEngine().oscTables[0], nullptr);
    EXPECT_EQ (rig->getEngine().oscTables[0]->frameCount, 2);
    EXPECT_EQ (rig->getSlotTable (slot), rig->getEngine().oscTables[0]);
    rig->onTableBuiltForTests = nullptr;
}

TEST (StormholdBank, BuiltTablesStayCachedUntilTheirSlotIsReplaced)
{
    ProcessorRig rig;
    // Seven loaded tables of 256 frames, 20 MiB each once built: none of them
    // leaves the cache, and an oscillator that goes back to the first plays
    // that very table on the next block, with nothing built again.
    const int firstSlot = 20, count = 7;
    std::vector<WavetablePtr> built;
    for (int i = 0; i < count; ++i)
    {
        std::vector<float> frames ((size_t) 256 * frameLength);
        for (size_t j = 0; j < frames.size(); ++j)
            frames[j] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) ((i + 1) * (j % frameLength)) / frameLength);
        float peak = 0.0f;
        juce::String error;
        rig->setChoiceParameter ("wt2", firstSlot + i);
        ASSERT_EQ (rig->loadWavetableFileForOscillator (1, encodeFramesAsWav16 (frames, peak), "Mine.wav", error),
                   firstSlot + i) << error;
        built.push_back (rig->buildSlotTable (firstSlot + i));
        ASSERT_NE (built.back(), nullptr);
        ASSERT_EQ (built.back()->frameCount, 256);
    }
    rig->setChoiceParameter ("wt2", 0);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE (rig->getSlotSummary (firstSlot + i).built) << firstSlot + i;
        EXPECT_EQ (rig->getSlotTable (firstSlot + i), built[(size_t) i]) << firstSlot + i;
    }

    rig->setChoiceParameter ("wt1", firstSlot);
    rig->timerCallback();
    rig.processBlock();
    EXPECT_EQ (rig->getEngineTableSlot (0), firstSlot);
    EXPECT_EQ (rig->getEngine().oscTables[0], built.front());

    // Replacing a slot is what ends its table.
    rig->setSlotRecipe (firstSlot + 1, { 0, 0.5f, 0.5f, 0.5f, 1, 2 });
    EXPECT_FALSE (rig->getSlotSummary (firstSlot + 1).built);
    const auto again = rig->buildSlotTable (firstSlot + 1);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->frameCount, 2);
    EXPECT_TRUE (rig->getSlotSummary (firstSlot + 2).built);
}

// How many cycles a frame of a built table holds depends on where its frames
// came from: a slot's own table file keeps the count its name stands for, a
// user's file for the sound and a slot with no frames of its own hold one.
TEST (StormholdBank, ATablesCyclesPerFrameFollowWhereItsFramesCameFrom)
{
    EmptyDefaultFolder clean;
    ProcessorRig rig;
    std::vector<float> frames ((size_t) 2 * frameLength);
    for (size_t j = 0; j < frames.size(); ++j)
        frames[j] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) (j % frameLength) / frameLength);
    float peak = 0.0f;
    const auto wav = encodeFramesAsWav16 (frames, peak);
    juce::String error;

    // "colors" is the name of slot 82, whose frames hold 16 cycles.
    ASSERT_EQ (wavetableNames()[82].divisor, 16.0f);
    ASSERT_EQ (rig->loadWavetableFileForOscillator (0, wav, "colors.wav", error), 82) << error;
    ASSERT_EQ (rig->getSlotSummary (82).source, 1);

    // A file of no known name goes to the slot oscillator 2 plays, here 84,
    // another slot of 16 cycles.
    ASSERT_EQ (wavetableNames()[84].divisor, 16.0f);
    rig->setChoiceParameter ("wt2", 84);
    ASSERT_EQ (rig->loadWavetableFileForOscillator (1, wav, "Mine.wav", error), 84) << error;
    ASSERT_EQ (rig->getSlotSummary (84).source, 3);

    struct Case
    {
        int slot;
        float cycles;
    };
    for (const auto& c : { Case { 82, 16.0f }, Case { 84, 1.0f }, Case { 86, 1.0f } })
    {
        const auto table = rig->buildSlotTable (c.slot);
        ASSERT_NE (table, nullptr) << c.slot;
        EXPECT_EQ (table->cyclesPerFrame, c.cycles) << c.slot;
    }
    EXPECT_EQ (rig->getSlotTableOrBuiltin (85)->cyclesPerFrame, 1.0f) << "a substitute holds one cycle";

    // The oscillators play them so: both reach the engine.
    rig->setChoiceParameter ("wt1", 82);
    rig.settle();
    rig.processBlock();
    ASSERT_NE (rig->getEngine().oscTables[0], nullptr);
    ASSERT_NE (rig->getEngine().oscTables[1], nullptr);
    EXPECT_EQ (rig->getEngine().oscTables[0]->cyclesPerFrame, 16.0f);
    EXPECT_EQ (rig->getEngine().oscTables[1]->cyclesPerFrame, 1.0f);
}
