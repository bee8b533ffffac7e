// Lumaro as a hosted processor and card: registration, block processing,
// host parameters, MIDI input and learn, and the plug-in state with its
// damaged-state handling and its cache.

#include "HostedTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosting/HostedPluginModule.h"

#include "engine/PatchFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace brvl_lumaro;
using json = nlohmann::json;

namespace
{
// Records each call the MidiManager makes to its listener, in call order, so a test can check how
// many came and in which order as well as the values. Tests declare it before the MidiManager that
// refers to it, so it is destroyed after it.
struct Captured : MidiManager::Listener
{
    std::vector<std::pair<std::string, float>> values;
    std::vector<float> pitch, mod;
    void valueChangedThroughMidi (const std::string& n, float v) override { values.emplace_back (n, v); }
    void pitchWheelMidiChanged (float v) override { pitch.push_back (v); }
    void modWheelMidiChanged (float v) override { mod.push_back (v); }
};

// Stands in for the host listening to one parameter. The starting value -1 lies outside the
// normalised range 0..1, so a listener that heard nothing cannot pass for one that heard 0. It is
// registered by pointer and declared after the plug-in, so it is destroyed first: a test has to
// remove it from the bridge before it ends.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    float last = -1.0f;
    void parameterValueChanged (int, float v) override
    {
        ++changes;
        last = v;
    }
    void parameterGestureChanged (int, bool) override {}
};

// The learned map sits in the stored configuration, which outlives a single test and which another
// MidiManager can load. Tests that learn call this to leave nothing behind for the next one, and
// some call it first to start from an empty map.
void forgetMidiLearn()
{
    json config = LoadSave::getConfigJson();
    // Erasing by key throws on JSON that is not an object, so a configuration of another kind is
    // written back as it was read.
    if (config.is_object())
        config.erase ("midi_learn");
    LoadSave::setConfigJson (config);
}

juce::MemoryBlock stateOf (SynthPlugin& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Parses the saved state as JSON. The string is built from a bare char pointer, so it relies on
// the zero byte that ends the saved block; without that byte the read would run past the block.
json stateJson (SynthPlugin& p)
{
    const auto block = stateOf (p);
    return json::parse (std::string ((const char*) block.getData()));
}

// Plays one block from a silent stereo buffer and drops the sound, for tests that only look at
// controls, listeners or the clock afterwards. The MIDI is taken by value, so callers can pass {}
// for none.
void play (SynthPlugin& p, juce::MidiBuffer midi, int samples = 128)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    p.processBlock (buffer, midi);
}

// Reads the first lane of a control in engine units, not the host's 0..1: a volume set to 3000
// reads 3000 here, while the host hears its normalised form.
float value (SynthPlugin& p, const std::string& name) { return p.getControls().at (name)->getValue()[0]; }

// An edited sound with a sample in its library.
LumaroLibrary::Entry editSound (SynthPlugin& p, float volume, const char* lfo, size_t sampleBytes)
{
    // One edit for each part of the saved state: a control, a text field, a modulation and a
    // library entry, so a round trip that loses any of them shows up.
    p.valueChanged ("volume", volume);
    p.setAuthor ("Someone");
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so only
    // compile in functions returning void.
    EXPECT_TRUE (p.connectModulation (lfo, "voice_tune"));
    LumaroLibrary::Entry sample;
    sample.name = "hit";
    sample.extension = "wav";
    // The bytes run a to j and start again, so 10 bytes give "abcdefghij" and 4000 bytes the same
    // ten letters 400 times. A restored sample that is cut short or shifted then differs from this
    // one.
    for (size_t i = 0; i < sampleBytes; ++i)
    {
        const char letter = (char) ('a' + i % 10);
        sample.audio.append (&letter, 1);
    }
    // The entry is also returned, so the caller can compare the restored audio with exactly what
    // went in.
    p.getLibrary().addEntry (LumaroLibrary::kSamples, sample);
    return sample;
}
} // namespace

TEST (LumaroHosting, RegistersFactoryCardAndPresetLoader)
{
    using namespace brimvale::plugins;
    const auto& factories = getHostedProcessorFactoryMap();
    // Checked first because at() throws on a missing key, which would end the test with an
    // exception in place of a readable failure.
    ASSERT_EQ (factories.count ("lumaro"), 1u);
    std::unique_ptr<juce::AudioProcessor> a (factories.at ("lumaro")()), b (factories.at ("lumaro")());
    ASSERT_NE (dynamic_cast<SynthPlugin*> (a.get()), nullptr);
    ASSERT_NE (dynamic_cast<SynthPlugin*> (b.get()), nullptr);
    EXPECT_NE (a.get(), b.get());
    // Two processors from one factory must not share controls: the volume is set in the first and
    // must not turn up in the second.
    dynamic_cast<SynthPlugin&> (*a).valueChanged ("volume", 10.0f);
    EXPECT_NE (value (dynamic_cast<SynthPlugin&> (*b), "volume"), 10.0f);

    auto card = createModule (getModuleRegistry(), "plugin.lumaro");
    auto* hosted = dynamic_cast<HostedPluginModule*> (card.get());
    ASSERT_NE (hosted, nullptr);
    EXPECT_NE (dynamic_cast<SynthPlugin*> (hosted->getHostedProcessor().get()), nullptr);
    EXPECT_EQ (hosted->getInfo().name, "Lumaro");

    // Lumaro's row of the sub-instrument table.
    const auto& info = hosted->getInfo();
    EXPECT_EQ (info.colour, 0xff7b8cdeu);
    EXPECT_EQ (info.category, 1);
    EXPECT_TRUE (info.midiIn);
    // One check over the three flags joined with "or": it fails as soon as a single one of them is
    // set.
    EXPECT_FALSE (info.midiOut || info.audioIn || info.sideIn);
    EXPECT_EQ (info.width, 1260);
    EXPECT_EQ (info.height, 738);
    for (const char* word : { "oscillators", "spectral morphs", "warps", "sampler", "filters", "envelopes", "LFOs",
                              "random sources", "modulation matrix", "effects", "interface on the card",
                              ".rozoz presets" })
        EXPECT_TRUE (info.description.contains (word)) << word;

    const auto* entry = findPluginEntry ("lumaro");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->presetPatterns, "*.rozoz");
    ASSERT_TRUE (entry->presetLoader != nullptr);
    // A processor of another type stands in for a wrong target. The loader must refuse it and
    // leave its state text at "fresh".
    brimvale::test::TestHostedProcessor other;
    EXPECT_FALSE (entry->presetLoader (other, juce::File()));
    EXPECT_EQ (other.state, "fresh");
}

TEST (LumaroPlugin, AnswersAsAStereoInstrumentWithItsControlsAsParameters)
{
    SynthPlugin p;
    EXPECT_EQ (p.getName(), "Lumaro");
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_TRUE (p.acceptsMidi() && p.supportsMPE() && ! p.producesMidi());
    // Also guards the index 0 on the next line, which needs a parameter to be there. The order
    // matters as well: the tempo control has to be the first parameter.
    ASSERT_GT (p.getParameters().size(), 100);
    EXPECT_EQ (dynamic_cast<ValueBridge*> (p.getParameters()[0])->getControlName(), "beats_per_minute");
    ASSERT_NE (p.getBypassParameter(), nullptr);
    EXPECT_EQ (dynamic_cast<ValueBridge*> (p.getBypassParameter())->getControlName(), "bypass");
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    // The older per-channel queries, asked through the base class as a host does.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::AudioProcessor& asked = p;
    // Channels 1 and 5 are asked for although the instrument has no inputs and two outputs, so the
    // answers must not depend on a channel existing. Names count from one: channel 0 is "1",
    // channel 5 is "6".
    for (int channel : { 0, 1, 5 })
    {
        EXPECT_EQ (asked.getInputChannelName (channel), juce::String (channel + 1));
        EXPECT_EQ (asked.getOutputChannelName (channel), juce::String (channel + 1));
        EXPECT_TRUE (asked.isInputChannelStereoPair (channel));
        EXPECT_TRUE (asked.isOutputChannelStereoPair (channel));
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    juce::AudioProcessor::BusesLayout five;
    // Five output channels stand for a layout other than stereo, which must be refused.
    five.outputBuses.add (juce::AudioChannelSet::create5point0());
    EXPECT_FALSE (p.isBusesLayoutSupported (five));
}

// Each filter slot set to the comb through its control, as a patch or the
// interface sets it, rings in the plug-in.
TEST (LumaroPlugin, EveryFilterSlotSetToTheCombRings)
{
    for (const std::string slot : { "filter_1", "filter_2", "filter_fx" })
    {
        SCOPED_TRACE (slot);
        // A new plug-in for each slot, so sound left over from one filter cannot make the next one
        // pass.
        SynthPlugin p;
        p.prepareToPlay (48000.0, 512);
        // Oscillator 1 has to be sent to filter 2 to be heard through it. The other two slots are
        // tested with the routing the default sound has.
        if (slot == "filter_2")
            p.valueChanged ("osc_1_destination", 1.0f);
        p.valueChanged (slot + "_on", 1.0f);
        p.valueChanged (slot + "_model", 6.0f);
        p.valueChanged (slot + "_mix", 1.0f);
        p.valueChanged (slot + "_resonance", 0.8f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            p.processBlock (buffer, midi);
            // The same MIDI buffer is used for each block, so it is emptied after the first;
            // otherwise the note would start again every 512 samples. The 40 blocks make 20480
            // samples, about 0.43 s at 48 kHz, for the comb to ring in.
            midi.clear();
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
                peak = std::max (peak, std::abs (buffer.getSample (0, i)));
            }
        }
        EXPECT_GT (peak, 0.01f);
    }
}

TEST (LumaroPlugin, BypassSilencesAndHoldsQueuedConnections)
{
    SynthPlugin p;
    p.prepareToPlay (48000.0, 512);
    // Connecting only queues the change for the audio side, so the switch of the destination still
    // reads 0 two lines further down.
    ASSERT_TRUE (p.connectModulation ("lfo_3", "voice_tune"));
    auto* switched = p.getEngine().getMonoModulationSwitch ("voice_tune");
    ASSERT_NE (switched, nullptr);
    EXPECT_EQ (switched->getValue()[0], 0.0f);
    p.getBypassParameter()->setValue (1.0f);
    juce::AudioBuffer<float> buffer (2, 300);
    buffer.clear();
    // A non-zero sample in the buffer shows that a bypassed block is cleared and not merely left
    // as it came.
    buffer.setSample (0, 5, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 300), 0.0f);
    EXPECT_EQ (switched->getValue()[0], 0.0f) << "the change waits while bypassed";
    EXPECT_EQ (p.getLastHostTime(), 0.0);
    p.getBypassParameter()->setValue (0.0f);
    // The first block after bypass applies the waiting connection and moves the clock by its own
    // 300 samples, which is 0.00625 s at 48 kHz. The bypassed block before it added nothing.
    p.processBlock (buffer, midi);
    EXPECT_EQ (switched->getValue()[0], 1.0f);
    EXPECT_NEAR (p.getLastHostTime(), 300.0 / 48000.0, 1e-9);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

TEST (LumaroPlugin, ConnectionsFollowTheBankRules)
{
    SynthPlugin p;
    struct Case
    {
        const char* source;
        float bipolar;
    };
    int k = 0;
    // The order of the cases matters: each connection takes the next free place, so the k-th case
    // is read back from modulation_k_bipolar. The bipolar switch is set from the kind of source
    // when the connection is made.
    for (const Case c : { Case { "lfo_1", 1.0f }, Case { "env_2", 0.0f }, Case { "random", 1.0f },
                          Case { "mod_wheel", 0.0f }, Case { "pitch_wheel", 1.0f } })
    {
        ASSERT_TRUE (p.connectModulation (c.source, "voice_tune")) << c.source;
        EXPECT_EQ (value (p, "modulation_" + std::to_string (++k) + "_bipolar"), c.bipolar) << c.source;
    }
    // The same source and destination are refused a second time, and the count of five below shows
    // that the refused call left nothing behind.
    EXPECT_FALSE (p.connectModulation ("lfo_1", "voice_tune")) << "already active";
    EXPECT_EQ (p.getNumModulations ("voice_tune"), 5);
    p.disconnectModulation ("env_2", "voice_tune");
    EXPECT_EQ (p.getNumModulations ("voice_tune"), 4) << "at once, before the audio thread applied it";
    EXPECT_EQ (p.getConnectionIndex ("env_2", "voice_tune"), -1);

    // Connection 2 is free again; its own amount is not a place for it.
    auto* c = p.createConnection ("lfo_2", "modulation_2_amount");
    // Places 1, 3, 4 and 5 are taken and 2 was freed by the disconnect. A connection aimed at
    // modulation_2_amount would modulate itself in place 2, so it goes to the sixth, index 5.
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c, p.getModulationBank()[5].get());
    // A place counts as unused when both its names are empty, so clearing them hands this one back
    // by hand.
    c->sourceName.clear();
    c->destinationName.clear();
    p.clearModulations();
    // Unlike connectModulation, createConnection accepts the same pair again, which lets one pair
    // fill all 64 places. The next call finds no free place and returns null.
    for (int i = 0; i < 64; ++i)
        ASSERT_NE (p.createConnection ("lfo_1", "voice_tune"), nullptr);
    EXPECT_EQ (p.createConnection ("lfo_1", "voice_tune"), nullptr);
}

// Clearing removes every connection at once: the active list empties, the
// engine unplugs each one there and then (not through the queue), a connect
// still waiting in the queue is never applied, every line mapping of the
// bank is linear again, even of connections never used, and the optional
// sources nothing uses any more stop.
TEST (LumaroPlugin, ClearingModulationsLeavesNothingConnected)
{
    SynthPlugin p;
    p.prepareToPlay (48000.0, 512);
    const std::pair<const char*, const char*> applied[] = { { "lfo_1", "voice_tune" },
                                                            { "env_2", "osc_1_level" },
                                                            { "lfo_4", "filter_1_cutoff" } };
    for (auto [source, destination] : applied)
        ASSERT_TRUE (p.connectModulation (source, destination)) << source;
    // Applies the queued connections directly, without rendering a block, so the processors below
    // are already enabled.
    p.processModulationChanges();
    // The processors are remembered here because getConnection finds nothing by name once the
    // connections are cleared, and the test still has to ask the engine side about them.
    std::vector<brvl_lumaro::rozoz::ModulationConnectionProcessor*> plugged;
    for (auto [source, destination] : applied)
    {
        plugged.push_back (p.getConnection (source, destination)->processor.get());
        ASSERT_TRUE (plugged.back()->isEnabled()) << source;
    }
    ASSERT_TRUE (p.isModSourceEnabled ("lfo_4")) << "a connected source runs";
    ASSERT_TRUE (p.connectModulation ("lfo_3", "osc_2_level")); // queued, not yet applied
    auto* waiting = p.getConnection ("lfo_3", "osc_2_level")->processor.get();
    ASSERT_FALSE (waiting->isEnabled());
    auto& bank = p.getModulationBank();
    // Index 0 belongs to the first connection made above and index 40 was never used; both get a
    // bent line so that the reset is seen on used and unused places alike.
    for (int i : { 0, 40 })
        bank[(size_t) i]->processor->getLineMap()->initTriangle();

    p.clearModulations();

    for (auto [source, destination] : applied)
    {
        EXPECT_EQ (p.getConnection (source, destination), nullptr) << source;
        EXPECT_EQ (p.getNumModulations (destination), 0) << destination;
    }
    for (auto* processor : plugged)
        EXPECT_FALSE (processor->isEnabled()) << "still connected in the engine";
    // The switch of the destination has to fall back to 0 as soon as the clear returns, with no
    // block and no queue run in between.
    EXPECT_EQ (p.getEngine().getMonoModulationSwitch ("voice_tune")->getValue()[0], 0.0f);
    EXPECT_EQ (p.getNumModulations ("osc_2_level"), 0);
    for (const auto& c : bank)
    {
        EXPECT_TRUE (c->sourceName.empty() && c->destinationName.empty());
        EXPECT_TRUE (c->processor->getLineMap()->isLinear());
    }
    EXPECT_FALSE (p.isModSourceEnabled ("lfo_4"));
    // The first envelope keeps running although nothing is connected to it, unlike lfo_4 on the
    // line before.
    EXPECT_TRUE (p.isModSourceEnabled ("env_1"));
    // Runs whatever the queue still holds. The connect of lfo_3 was queued before the clear, so
    // this is the point where it would come back to life.
    p.processModulationChanges();
    EXPECT_FALSE (waiting->isEnabled()) << "a stale connect was applied";
}

// Forcing a source to show switches its processor on with nothing
// connected; letting go switches it off again unless it is connected, and
// never touches "env_1". A connect alone makes its source run.
TEST (LumaroPlugin, ForceShowModulationSwitchesAnUnconnectedSource)
{
    SynthPlugin p;
    p.prepareToPlay (48000.0, 512);
    // Switched on and off twice, so that a source which was let go once can still be shown again.
    p.forceShowModulation ("lfo_2", true);
    EXPECT_TRUE (p.isModSourceEnabled ("lfo_2"));
    p.forceShowModulation ("lfo_2", false);
    EXPECT_FALSE (p.isModSourceEnabled ("lfo_2"));
    p.forceShowModulation ("lfo_2", true);
    EXPECT_TRUE (p.isModSourceEnabled ("lfo_2"));
    p.forceShowModulation ("lfo_2", false);

    // The same letting go as above, now with a connection in place: the connection alone has to
    // keep the source running.
    ASSERT_TRUE (p.connectModulation ("lfo_2", "voice_tune"));
    p.processModulationChanges();
    EXPECT_TRUE (p.isModSourceEnabled ("lfo_2")) << "a connected source runs";
    p.forceShowModulation ("lfo_2", false);
    EXPECT_TRUE (p.isModSourceEnabled ("lfo_2")) << "a connected source keeps running";

    ASSERT_TRUE (p.isModSourceEnabled ("env_1"));
    p.forceShowModulation ("env_1", false);
    EXPECT_TRUE (p.isModSourceEnabled ("env_1")) << "env_1 was switched off";
}

TEST (LumaroPlugin, HostHearsInterfaceChangesOnceAndNotItsOwnEcho)
{
    SynthPlugin p;
    HostListener host;
    auto* bridge = p.getBridge ("volume");
    ASSERT_NE (bridge, nullptr);
    bridge->addListener (&host);
    // The path of an edit made in the interface: the engine takes the value and the host is told
    // once, at once and in normalised form.
    p.valueChangedInternal ("volume", 3000.0f);
    EXPECT_EQ (host.changes, 1);
    EXPECT_NEAR (host.last, bridge->toNormalised (3000.0f), 1e-6f);
    EXPECT_EQ (value (p, "volume"), 3000.0f);

    // A host change goes into the engine; the interface hears of it later.
    bridge->setValue (0.5f);
    EXPECT_NEAR (value (p, "volume"), bridge->toEngine (0.5f), 1e-3f);
    // Two changes have now come from outside, one through the bridge and one through this call.
    // After the flush the host's count must still be 1, or host and plug-in would keep sending
    // each other the same change.
    p.valueChangedExternal ("volume", 1.0f);
    p.flushPendingChanges();
    EXPECT_EQ (host.changes, 1) << "changes from the host are not sent back to it";
    // A NaN from the host must not reach the control, since the engine would carry it into the
    // sound.
    bridge->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (value (p, "volume")));
    // The listener is destroyed before the plug-in, so the bridge must let go of it here.
    bridge->removeListener (&host);
}

TEST (LumaroMidi, MessagesScaleAndRouteAsSpecified)
{
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    // An empty map, so that a mapping stored in the configuration cannot route the messages of
    // this test.
    midi.setMidiLearnMap ({});
    midi.processMidiMessage (juce::MidiMessage::pitchWheel (1, 8192), 0);
    midi.processMidiMessage (juce::MidiMessage::pitchWheel (1, 0), 0);
    midi.processMidiMessage (juce::MidiMessage::pitchWheel (1, 16383), 0);
    ASSERT_EQ (listener.pitch.size(), 3u);
    // The 14-bit wheel is scaled by its full span 16383, so both ends are exact and the middle is
    // not quite zero: 8192 / 16383 x 2 - 1 is about 0.00006.
    EXPECT_NEAR (listener.pitch[0], 8192.0f / 16383.0f * 2.0f - 1.0f, 1e-7f);
    EXPECT_EQ (listener.pitch[1], -1.0f);
    EXPECT_EQ (listener.pitch[2], 1.0f);

    midi.setMpeEnabled (true);
    midi.processMidiMessage (juce::MidiMessage::pitchWheel (6, 100), 0);
    EXPECT_EQ (listener.pitch.size(), 3u) << "a member channel's bend is per note";
    midi.processMidiMessage (juce::MidiMessage::pitchWheel (1, 100), 0);
    EXPECT_EQ (listener.pitch.size(), 4u) << "the master channel's bend is the wheel";

    // The modulation wheel, unlike the bend, is told to the listener from a member channel too
    // while MPE is on.
    midi.processMidiMessage (juce::MidiMessage::controllerEvent (2, 1, 127), 0);
    ASSERT_EQ (listener.mod.size(), 1u);
    EXPECT_EQ (listener.mod[0], 1.0f);

    const ValueDetails& wide = Parameters::getDetails ("volume");
    const ValueDetails& indexed = Parameters::getDetails ("polyphony");
    ASSERT_EQ (indexed.valueScale, ValueDetails::kIndexed);
    // One controller moves two controls. They are entered with volume first, so the order checked
    // below comes from the map and not from this line.
    midi.setMidiLearnMap ({ { 20, { { "volume", &wide }, { "polyphony", &indexed } } } });
    listener.values.clear();
    midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
    ASSERT_EQ (listener.values.size(), 2u);
    EXPECT_EQ (listener.values[0].first, "polyphony") << "in name order";
    // The polyphony control takes whole values, so its share of the range, 64 / 127 or about
    // 0.504, is rounded after it is scaled.
    EXPECT_EQ (listener.values[0].second,
               std::round (indexed.minimum + (indexed.maximum - indexed.minimum) * 64.0f / 127.0f));
    // The wider tolerance allows for float rounding, as the volume runs over a range of thousands.
    EXPECT_NEAR (listener.values[1].second, wide.minimum + (wide.maximum - wide.minimum) * 64.0f / 127.0f, 1e-2f);

    // Bank and folder selects, and the all-notes-off controllers, never learn.
    midi.armMidiLearn ("stereo_routing");
    // Each message carries the value 5, which the bank and folder then read. None of the four may
    // use up the armed control: there must be nothing to apply and the control must still be
    // armed.
    for (int cc : { 0, 32, 121, 123 })
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, cc, 5), 0);
    EXPECT_EQ (midi.getCurrentBank(), 5);
    EXPECT_EQ (midi.getCurrentFolder(), 5);
    EXPECT_FALSE (midi.applyPendingLearns());
    EXPECT_NE (midi.getArmedControl(), nullptr);
    // An ordinary controller is then learned by the control that is still armed, and applying it
    // disarms the control.
    midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 7, 5), 0);
    EXPECT_TRUE (midi.applyPendingLearns());
    EXPECT_TRUE (midi.isMidiMapped ("stereo_routing"));
    EXPECT_EQ (midi.getArmedControl(), nullptr);
    forgetMidiLearn();
}

// A learned controller spans its control's whole range over 0..127, and an
// indexed control takes the nearest whole value.
TEST (LumaroMidi, ALearnedControllerSpansTheRangeAndIndexedControlsTakeTheNearestValue)
{
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    // The expected numbers below are worked out by hand from these ranges, so a changed range
    // stops the test here with a clear reason.
    ASSERT_EQ (Parameters::getDetails ("voice_tune").minimum, -1.0f);
    ASSERT_EQ (Parameters::getDetails ("voice_tune").maximum, 1.0f);
    ASSERT_EQ (Parameters::getDetails ("delay_style").maximum, 3.0f);
    ASSERT_EQ (Parameters::getDetails ("delay_style").valueScale, ValueDetails::kIndexed);
    midi.setMidiLearnMap ({ { 20, { { "voice_tune", &Parameters::getDetails ("voice_tune") } } },
                            { 21, { { "delay_style", &Parameters::getDetails ("delay_style") } } } });
    struct Case
    {
        int controller, value;
        float expected;
    };
    // Worked from the ranges: -1 + 2 x 64 / 127 is 0.007874. For the indexed control 3 x 64 / 127
    // is 1.51 and goes to 2, while 3 x 21 / 127 is 0.496 and goes to 0.
    const Case cases[] = { { 20, 0, -1.0f }, { 20, 127, 1.0f }, { 20, 64, 0.007874f },
                           { 21, 64, 2.0f },  { 21, 21, 0.0f },  { 21, 127, 3.0f } };
    for (const auto& c : cases)
    {
        listener.values.clear();
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, c.controller, c.value), 0);
        ASSERT_EQ (listener.values.size(), 1u) << c.controller << " " << c.value;
        EXPECT_NEAR (listener.values[0].second, c.expected, 1e-6f) << c.controller << " " << c.value;
    }
}

TEST (LumaroMidi, LearnedMapIsStoredInTheConfigurationAndCleared)
{
    forgetMidiLearn();
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    // The same control is learned on two controllers in turn. The second does not replace the
    // first: both turn up in the stored map.
    for (int cc : { 3, 9 })
    {
        midi.armMidiLearn ("stereo_routing");
        // Feeds the controller in directly, without a MIDI message. Only applyPendingLearns turns
        // it into a mapping and stores it.
        midi.midiInput (cc, 10);
        midi.applyPendingLearns();
    }
    const std::string stored = dumpCompact (LoadSave::getConfigJson()["midi_learn"]);
    // rfind at position 0 tests how the text starts. The compared text stops before the number of
    // max_range, so the order of the keys is fixed here but not that value.
    EXPECT_EQ (stored.rfind ("[{\"destinations\":[{\"destination\":\"stereo_routing\",\"max_range\":", 0), 0u)
        << stored;
    EXPECT_NE (stored.find ("\"source\":9"), std::string::npos);

    Captured other;
    MidiManager fresh (*engine, other);
    // A second manager that learned nothing itself reads the map back, which shows that the
    // configuration holds all it needs.
    fresh.loadMidiLearn();
    EXPECT_TRUE (fresh.isMidiMapped ("stereo_routing"));
    midi.clearMidiLearn ("stereo_routing");
    EXPECT_FALSE (midi.isMidiMapped ("stereo_routing"));
    // Clearing a control removes it from its controllers but leaves the controllers in the stored
    // list with no destinations.
    EXPECT_EQ (LoadSave::getConfigJson()["midi_learn"],
               json::parse ("[{\"destinations\":[],\"source\":3},{\"destinations\":[],\"source\":9}]"));
    forgetMidiLearn();
}

// Controls learned on one controller move, and are stored, in name order,
// whichever was learned last: also on the message that learns one.
TEST (LumaroMidi, ControlsOfOneControllerMoveAndAreStoredInNameOrderWhicheverWasLearnedLast)
{
    struct Case
    {
        const char* first;
        const char* second;
    };
    // Each pair is learned in both orders, so a result that merely follows the order of learning
    // fails in one of the two.
    for (const Case c : { Case { "polyphony", "volume" }, Case { "volume", "polyphony" },
                          Case { "delay_style", "voice_tune" }, Case { "voice_tune", "delay_style" } })
    {
        forgetMidiLearn();
        auto engine = createLumaroEngine();
        Captured listener;
        MidiManager midi (*engine, listener);
        // The template argument is needed: without it the two char pointers would be compared by
        // address and not by their text.
        const std::string low = std::min<std::string> (c.first, c.second);
        const std::string high = std::max<std::string> (c.first, c.second);
        midi.armMidiLearn (c.first);
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 30), 0);
        ASSERT_TRUE (midi.applyPendingLearns());

        listener.values.clear();
        midi.armMidiLearn (c.second);
        // This message arrives while the second control is armed. It has to move both the control
        // mapped already and the one being learned, in name order, before applyPendingLearns has
        // put the new one into the map.
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 40), 0);
        ASSERT_EQ (listener.values.size(), 2u) << c.second;
        EXPECT_EQ (listener.values[0].first, low) << "learning " << c.second;
        EXPECT_EQ (listener.values[1].first, high) << "learning " << c.second;
        ASSERT_TRUE (midi.applyPendingLearns());

        listener.values.clear();
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 50), 0);
        ASSERT_EQ (listener.values.size(), 2u);
        EXPECT_EQ (listener.values[0].first, low);
        EXPECT_EQ (listener.values[1].first, high);

        // One entry is expected for controller 20, holding both controls, and not one entry for
        // each control learned.
        const json stored = LoadSave::getConfigJson()["midi_learn"];
        ASSERT_EQ (stored.size(), 1u) << stored.dump();
        ASSERT_EQ (stored[0]["destinations"].size(), 2u) << stored.dump();
        EXPECT_EQ (stored[0]["destinations"][0]["destination"], low) << stored.dump();
        EXPECT_EQ (stored[0]["destinations"][1]["destination"], high) << stored.dump();
        EXPECT_EQ (stored[0]["source"], 20);
    }
    forgetMidiLearn();
}

TEST (LumaroMidi, ALearnedControllerMovesItsControlAndTheHostHearsOnTheMessageThread)
{
    forgetMidiLearn();
    SynthPlugin p;
    p.prepareToPlay (48000.0, 128);
    HostListener host;
    p.getBridge ("stereo_routing")->addListener (&host);
    p.getMidiManager().armMidiLearn ("stereo_routing");
    juce::MidiBuffer learn;
    // Value 3 is small but not zero, and the control must read exactly 3 / 127 after the block.
    // That shows the message which teaches the controller is also played.
    learn.addEvent (juce::MidiMessage::controllerEvent (1, 20, 3), 10);
    play (p, learn);
    EXPECT_EQ (value (p, "stereo_routing"), 3.0f / 127.0f) << "the learning message moves the control";
    // Flushing does the message thread's share: it puts the learned controller into the map and
    // tells the host of the new value. One learned move must make exactly one host change.
    p.flushPendingChanges();
    ASSERT_TRUE (p.getMidiManager().isMidiMapped ("stereo_routing"));
    EXPECT_EQ (host.changes, 1);

    juce::MidiBuffer move;
    // Position 200 of 300 lies past the first 128 samples, so the controller is also taken from a
    // later piece of the host block.
    move.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 200);
    play (p, move, 300);
    EXPECT_EQ (value (p, "stereo_routing"), Parameters::getDetails ("stereo_routing").maximum);
    EXPECT_EQ (host.changes, 1) << "nothing is sent to the host from the audio thread";
    p.flushPendingChanges();
    EXPECT_EQ (host.changes, 2);
    EXPECT_EQ (host.last, 1.0f);
    p.getBridge ("stereo_routing")->removeListener (&host);
    forgetMidiLearn();
}

//==============================================================================
TEST (LumaroPluginState, IsCompactJsonWithOneZeroByteAndRoundTrips)
{
    SynthPlugin a;
    const auto sample = editSound (a, 5900.0f, "lfo_1", 10);
    const auto block = stateOf (a);
    ASSERT_GT (block.getSize(), 2u);
    const char* bytes = (const char*) block.getData();
    EXPECT_EQ (bytes[block.getSize() - 1], '\0');
    // Exactly one zero byte, and it is the last one: readers that treat the block as text stop at
    // its end and not inside it.
    EXPECT_EQ (std::count (bytes, bytes + block.getSize(), '\0'), 1);
    const json state = json::parse (std::string (bytes));
    EXPECT_EQ (state["lumaro_library"]["keep_in_patch"], true);
    // The audio is stored in JUCE's own base64 form, which puts the byte count and a point in
    // front of the characters.
    EXPECT_EQ (state["lumaro_library"]["Samples"][0]["audio"], sample.audio.toBase64Encoding().toStdString());

    SynthPlugin b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (b.getLastStateError().isEmpty());
    // Compares the sound by its hash; the library is not part of that and is checked on the next
    // line.
    EXPECT_EQ (hashStateJson (b.saveToJson()), hashStateJson (a.saveToJson()));
    EXPECT_EQ (b.getLibrary().entries (LumaroLibrary::kSamples)[0].audio, sample.audio);
    // Saving the restored plug-in again must give the same bytes, so nothing is added, dropped or
    // reordered by one trip.
    EXPECT_EQ (stateOf (b), block);
}

TEST (LumaroPluginState, LibraryRulesOnRestore)
{
    SynthPlugin a;
    // With this switch off the saved state carries the switch alone: the preset added on the next
    // line must not appear in it.
    a.getLibrary().keepInPatch = false;
    a.getLibrary().addEntry (LumaroLibrary::kPresets, { "P", "", "", "rozoz", json::object(), {}, false });
    json state = stateJson (a);
    EXPECT_EQ (state["lumaro_library"], json ({ { "keep_in_patch", false } }));
    SynthPlugin b;
    // The receiver starts with an entry of its own, because restoring replaces the library and
    // does not merge into it.
    b.getLibrary().addEntry (LumaroLibrary::kPresets, { "Old", "", "", "rozoz", json::object(), {}, false });
    std::string text = dumpCompact (state);
    // The text is handed over by its length without a closing zero byte, so restoring must not
    // depend on finding one.
    b.setStateInformation (text.data(), (int) text.size());
    EXPECT_TRUE (b.getLibrary().isEmpty());
    EXPECT_FALSE (b.getLibrary().keepInPatch);

    // A hand-made library: the current preset 5 points past three entries, so it becomes -1, none.
    // The sample has both audio and data, and "3.xxxx" stands for three bytes of audio. The
    // missing keep_in_patch counts as true, although the receiver had it off.
    state["lumaro_library"] = {
        { "current_preset", 5 },
        { "Presets", json::array ({ { { "name", "A" } }, { { "name", "B" } }, { { "name", "C" } } }) },
        { "Samples", json::array ({ { { "name", "S" }, { "audio", "3.xxxx" }, { "data", 7 } } }) }
    };
    text = dumpCompact (state);
    b.setStateInformation (text.data(), (int) text.size());
    EXPECT_TRUE (b.getLibrary().keepInPatch);
    EXPECT_EQ (b.getLibrary().entries (LumaroLibrary::kPresets).size(), 3u);
    EXPECT_EQ (b.getLibrary().currentPresetIndex, -1);
    ASSERT_EQ (b.getLibrary().entries (LumaroLibrary::kSamples).size(), 1u);
    EXPECT_EQ (b.getLibrary().entries (LumaroLibrary::kSamples)[0].audio.getSize(), 3u) << "audio wins over data";
    EXPECT_TRUE (b.getLibrary().entries (LumaroLibrary::kSamples)[0].data.is_null());
}

// A library gathered from several banks: two thousand presets hold some
// two and a half million JSON values, and the state restores them all.
TEST (LumaroPluginState, ALibraryOfThousandsOfPresetsRestoresWhole)
{
    SynthPlugin a;
    json preset = a.saveToJson();
    // Takes the tables out of the preset that is copied, which leaves some 1300 JSON values in
    // each; 2000 copies then make the two and a half million.
    preset["settings"].erase ("wavetables");
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        a.getLibrary().addEntry (LumaroLibrary::kPresets,
                                 { "Preset " + juce::String (i), "Bank " + juce::String (i / 200), "", "rozoz", preset, {}, false });
    const auto block = stateOf (a);
    SynthPlugin b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    // Compared with an empty string and not merely tested for emptiness, so a failure prints the
    // error text.
    EXPECT_EQ (b.getLastStateError(), juce::String());
    ASSERT_EQ (b.getLibrary().entries (LumaroLibrary::kPresets).size(), (size_t) count);
    // The last entry is compared as a whole, as a library cut off at some limit would lose its end
    // first.
    EXPECT_EQ (b.getLibrary().entries (LumaroLibrary::kPresets)[count - 1].data, preset);
}

// A state from elsewhere may name any folder in its library's banks and
// folders: they stay names. Restoring reads nothing there (a named pipe
// read would never end, /proc/self/root leads into the whole file system),
// and a bank made of them keeps every member inside the bank.
TEST (LumaroPluginState, FoldersAStateNamesAreNeverRead)
{
    brimvale::test::TemporaryFolder temp;
    const juce::File pipes = temp.folder.getChildFile ("pipes");
    ASSERT_TRUE (pipes.createDirectory());
    // Opening a named pipe for reading waits until somebody writes to it, so a restore that reads
    // one of these makes the test hang. One is called Presets, like the folder that a bank keeps
    // its presets in.
    for (const char* name : { "a", "b", "Presets" })
        ASSERT_EQ (mkfifo (pipes.getChildFile (name).getFullPathName().toRawUTF8(), 0600), 0);
    const juce::String named[] = { "/proc/self/root", "/proc/self", "/dev", pipes.getFullPathName(),
                                   pipes.getChildFile ("a").getFullPathName() };
    SynthPlugin a;
    // The same path is used as the bank and as the folder of an entry, so both fields are covered
    // by each of the five paths.
    for (const auto& folder : named)
        a.getLibrary().addEntry (LumaroLibrary::kPresets, { "P", folder, folder, "rozoz", a.saveToJson(), {}, false });
    const auto block = stateOf (a);

    SynthPlugin b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (b.getLastStateError(), juce::String());
    const auto& presets = b.getLibrary().entries (LumaroLibrary::kPresets);
    ASSERT_EQ (presets.size(), std::size (named));
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The paths come back letter for letter: they are kept as plain names and neither cleaned
        // up nor dropped.
        EXPECT_EQ (presets[i].bank, named[i]);
        EXPECT_EQ (presets[i].folder, named[i]);
    }
    const juce::File bank = temp.folder.getChildFile ("Live.zip");
    ASSERT_TRUE (b.exportBankFile (bank));
    // The bank is written with the extension of its file kind in place of the .zip that was asked
    // for, so the test opens that name.
    juce::ZipFile zip (bank.withFileExtension (bankFileKind));
    EXPECT_EQ (zip.getNumEntries(), (int) std::size (named));
    // The absolute paths must not show up as the start of a member's name, or unpacking the bank
    // could write outside its own folder.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        EXPECT_TRUE (zip.getEntry (i)->filename.startsWith ("Live/Presets/")) << zip.getEntry (i)->filename;
    // Still the three pipes made above: neither the restore nor the export added or removed a file
    // there.
    EXPECT_EQ (pipes.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST (LumaroPluginState, ADamagedStateLeavesSoundAndLibraryAndSaysSo)
{
    SynthPlugin source;
    const std::string good = dumpCompact (stateJson (source));
    // Each case parses the good text anew and makes one edit, so a case has a single fault and
    // earlier edits do not pile up.
    auto edited = [&] (const std::function<void (json&)>& edit) {
        json s = json::parse (good);
        edit (s);
        return dumpCompact (s);
    };
    const std::vector<std::tuple<const char*, std::string, const char*>> blocks {
        { "empty", "", SynthPlugin::kCorruptedStateText },
        { "truncated", good.substr (0, good.size() / 2), SynthPlugin::kCorruptedStateText },
        { "not an object", "[1]", SynthPlugin::kCorruptedStateText },
        { "NaN written as null", edited ([] (json& s) { s["settings"]["volume"] = nullptr; }),
          SynthPlugin::kCorruptedStateText },
        { "newer version", edited ([] (json& s) { s["synth_version"] = "1.6.0"; }), SynthPlugin::kNewerStateText },
        { "entry not an object", edited ([] (json& s) { s["lumaro_library"]["Presets"] = { 5 }; }),
          SynthPlugin::kCorruptedStateText },
        { "audio not text", edited ([] (json& s) {
              // The nested braces build an array with one object in it, the shape of a real
              // Samples list; only the type of its audio is wrong.
              s["lumaro_library"]["Samples"] = { { { "audio", 5 } } };
          }),
          SynthPlugin::kCorruptedStateText },
        { "audio count too large", edited ([] (json& s) {
              // The number before the point is the byte count that the text claims, here two
              // thousand million bytes against three characters.
              s["lumaro_library"]["Samples"] = { { { "audio", "2000000000.abc" } } };
          }),
          SynthPlugin::kCorruptedStateText },
        { "deep nesting", std::string (5000, '[') + std::string (5000, ']'), SynthPlugin::kCorruptedStateText },
    };
    for (const auto& [what, text, message] : blocks)
    {
        SynthPlugin p;
        // A sound and a library of its own, both away from the defaults, so that a restore which
        // resets the plug-in before it fails is noticed.
        p.valueChanged ("volume", 4321.0f);
        p.getLibrary().addEntry (LumaroLibrary::kPresets, { "Mine", "", "", "rozoz", json::object(), {}, false });
        const std::string soundBefore = dumpCompact (p.saveToJson());
        p.setStateInformation (text.data(), (int) text.size());
        EXPECT_EQ (dumpCompact (p.saveToJson()), soundBefore) << what;
        ASSERT_EQ (p.getLibrary().entries (LumaroLibrary::kPresets).size(), 1u) << what;
        EXPECT_EQ (p.getLibrary().entries (LumaroLibrary::kPresets)[0].name, "Mine") << what;
        EXPECT_EQ (p.getLastStateError(), message) << what;
        // A restore that gives up half way must not leave the processor suspended, as it would
        // then stay silent.
        EXPECT_TRUE (p.isSuspended() == false) << what;
        // An empty block leaves no text to hand back, so the rest of the checks apply only to the
        // other cases.
        if (text.empty())
            continue;
        // Saved back unchanged until the sound is edited.
        const auto saved = stateOf (p);
        // The compared text includes its length, so not even a closing zero byte may be added: the
        // host gets back exactly what it gave, and a project saved again does not lose a state
        // that could not be read here.
        EXPECT_EQ (std::string ((const char*) saved.getData(), saved.getSize()), text) << what;
        // The first edit ends that: from then on the plug-in saves its own sound and no longer the
        // text it failed to read.
        p.valueChanged ("volume", 1.0f);
        const auto after = stateOf (p);
        EXPECT_NE (std::string ((const char*) after.getData(), after.getSize()), text) << what;
    }
}

// A large library restores whole: more than 2^24 values (some 13,000
// presets' worth) and more than ten thousand entries of a kind are a library
// a user gathers, far inside what the computer's memory holds.
TEST (LumaroPluginState, ALargeLibraryRestoresWhole)
{
    {
        // The limits are shared by the whole process and are changed through a reference, so the
        // old values are put back before the block ends and the rest of the test runs with them.
        const auto saved = getPatchLimits();
        getPatchLimits().maxLoadBytes = (juce::int64) 16 << 30;
        // Some 1300 JSON values make up one preset, so this asks for room for at least 78 million
        // values.
        EXPECT_GT (maxJsonValues() / 1300, 60'000) << "presets' worth on a computer of 16 GB";
        getPatchLimits() = saved;
    }

    SynthPlugin source;
    json state = stateJson (source);
    auto& lfos = state["lumaro_library"]["LFOs"];
    lfos = json::array();
    // More than ten thousand entries of one kind, each with a name that carries its number, so the
    // last one can be recognised after the restore.
    for (int i = 0; i < 12'000; ++i)
        lfos.push_back ({ { "name", "shape " + std::to_string (i) }, { "data", json::object() } });
    auto& tables = state["lumaro_library"]["Wavetables"];
    tables = json::array();
    // A single entry with 2^24 + 4096 = 16,781,312 numbers, just past the count that the whole
    // library has to be able to exceed.
    tables.push_back ({ { "name", "long" }, { "data", { { "samples", std::vector<int> ((1 << 24) + 4096, 0) } } } });
    const std::string text = dumpCompact (state);
    // Lets go of the parsed document, millions of values, before the plug-in builds its own copy
    // from the text.
    state = json();

    SynthPlugin p;
    p.setStateInformation (text.data(), (int) text.size());
    EXPECT_EQ (p.getLastStateError(), juce::String());
    ASSERT_EQ (p.getLibrary().entries (LumaroLibrary::kLfos).size(), 12'000u);
    EXPECT_EQ (p.getLibrary().entries (LumaroLibrary::kLfos).back().name, "shape 11999");
    ASSERT_EQ (p.getLibrary().entries (LumaroLibrary::kWavetables).size(), 1u);
    EXPECT_EQ (p.getLibrary().entries (LumaroLibrary::kWavetables)[0].data["samples"].size(), (size_t) (1 << 24) + 4096);
}

TEST (LumaroPluginState, RepeatedSavesReuseTheTextUntilSomethingChanges)
{
    SynthPlugin p;
    const auto first = stateOf (p);
    EXPECT_EQ (p.getStateBuildCount(), 1);
    EXPECT_EQ (stateOf (p), first);
    // The count stays at 1: the second save returned the text of the first. A change to a control
    // or to a text field has to make the next save build it anew, and only that one.
    EXPECT_EQ (p.getStateBuildCount(), 1);
    p.valueChanged ("volume", 77.0f);
    EXPECT_NE (stateOf (p), first);
    EXPECT_EQ (p.getStateBuildCount(), 2);
    p.setComments ("new");
    stateOf (p);
    EXPECT_EQ (p.getStateBuildCount(), 3);
    stateOf (p);
    EXPECT_EQ (p.getStateBuildCount(), 3);
}

// The interface edits shapes, curves, tables and the sample in place: the
// saved state holds each edit, whatever text an earlier save reused.
TEST (LumaroPluginState, TheSavedStateHoldsEditsMadeInPlace)
{
    // An edit made behind the plug-in's back, through a pointer into it, and a reader for the part
    // it changed. The reader runs on the edited plug-in and on the restored one, and both must
    // agree.
    struct Edit
    {
        const char* what;
        std::function<void (SynthPlugin&)> apply;
        std::function<json (SynthPlugin&)> read;
    };
    const Edit edits[] = {
        { "an LFO shape's point",
          [] (SynthPlugin& p) {
              // The reference leads straight into the plug-in's own shape, so no setter of the
              // plug-in is called that could mark the saved text as out of date.
              LineGenerator& shape = *p.getLfoSource (2);
              shape.setPoint (0, { 0.0f, 0.25f });
              shape.render();
          },
          [] (SynthPlugin& p) { return p.getLfoSource (2)->stateToJson(); } },
        { "a spectral warp curve",
          [] (SynthPlugin& p) {
              LineGenerator& curve = *p.getCustomWarp (1);
              curve.flipVertical();
              curve.render();
          },
          [] (SynthPlugin& p) { return p.getCustomWarp (1)->stateToJson(); } },
        { "a wavetable",
          [] (SynthPlugin& p) {
              WavetableCreator& creator = *p.getWavetableCreator (0);
              creator.setName ("Renamed");
              creator.render();
          },
          [] (SynthPlugin& p) { return p.getWavetableCreator (0)->stateToJson(); } },
        { "the sample",
          [] (SynthPlugin& p) {
              // 3000 samples rising evenly from -0.5 to just under 0.5, at a rate other than the
              // usual ones, so that the rate has to survive the trip too.
              std::vector<float> ramp (3000);
              for (size_t i = 0; i < ramp.size(); ++i)
                  ramp[i] = (float) i / 3000.0f - 0.5f;
              p.getEngine().getSample()->loadMono (ramp.data(), (int) ramp.size(), 22050);
          },
          [] (SynthPlugin& p) { return p.getEngine().getSample()->stateToJson(); } },
        // What "Add to Library" in an LFO's menu does.
        { "an LFO shape added to the library",
          [] (SynthPlugin& p) {
              LumaroLibrary::Entry entry;
              entry.name = "Added";
              entry.data = p.getLfoSource (0)->stateToJson();
              entry.extension = LumaroLibrary::defaultExtension (LumaroLibrary::kLfos);
              p.getLibrary().addEntry (LumaroLibrary::kLfos, std::move (entry));
          },
          [] (SynthPlugin& p) {
              // Only the names are read, enough to see that the added shape came along.
              json names = json::array();
              for (const auto& e : p.getLibrary().entries (LumaroLibrary::kLfos))
                  names.push_back (e.name.toStdString());
              return names;
          } },
    };
    for (const Edit& edit : edits)
    {
        SynthPlugin p;
        // Saving first makes sure there is an older text that could be reused by mistake; without
        // it the save after the edit would be built anew in any case.
        const auto before = stateOf (p);
        edit.apply (p);
        const auto after = stateOf (p);
        EXPECT_NE (after, before) << edit.what;
        SynthPlugin restored;
        restored.setStateInformation (after.getData(), (int) after.getSize());
        EXPECT_EQ (edit.read (restored), edit.read (p)) << edit.what;
    }
}

TEST (LumaroPluginState, TheCardTravelsInAPatchWithAnEqualStateHash)
{
    using P = BrimvaleZuzaderAudioProcessor;
    P top;
    top.clearPatch();
    const int id = top.addModule ("plugin.lumaro", 0, 0);
    ASSERT_GE (id, 0);
    auto& card = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*top.findModule (id)->module);
    auto& synth = dynamic_cast<SynthPlugin&> (*card.getHostedProcessor());
    // The sample of 4000 bytes travels inside the card's state, which in turn travels inside the
    // patch, so the audio must come through both layers unchanged.
    const auto sample = editSound (synth, 6400.0f, "lfo_4", 4000);

    juce::MemoryBlock patch;
    top.getStateInformation (patch);
    P again;
    again.setStateInformation (patch.getData(), (int) patch.getSize());
    // The card is looked up by its type, so the test does not depend on the restored patch giving
    // it the same id.
    const int restoredId = again.findModuleOfType ("plugin.lumaro");
    ASSERT_GE (restoredId, 0);
    auto& restoredCard = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*again.findModule (restoredId)->module);
    auto& restored = dynamic_cast<SynthPlugin&> (*restoredCard.getHostedProcessor());
    EXPECT_EQ (hashStateJson (restored.saveToJson()), hashStateJson (synth.saveToJson()));
    EXPECT_EQ (restored.getLibrary().entries (LumaroLibrary::kSamples)[0].audio, sample.audio);
}

//==============================================================================
TEST (LumaroSynthBase, StartsWithItsDefaultsAndResetKeepsSeedsAndWarps)
{
    SynthPlugin p;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (p.getRandomSeed (i), 4);
        EXPECT_EQ (p.getCustomWarp (i)->getName(), "Triangle");
        EXPECT_EQ (p.getCustomWarp (i)->getNumPoints(), 3);
    }
    EXPECT_EQ (p.getNumActiveConnections(), 0);
    EXPECT_TRUE (p.getPresetName().isEmpty());

    // Three kinds of setting are changed ahead of the reset: a seed and a warp that have to
    // survive it, and an LFO shape and a control that must go back to their defaults.
    p.setRandomSeed (1, 99);
    p.setCustomWarp (2, { { "name", "Bent" },
                          { "num_points", 2 },
                          { "points", { 0.0, 0.0, 1.0, 1.0 } },
                          { "powers", { 2.0, 0.0 } },
                          { "smooth", false } });
    EXPECT_EQ (p.getCustomWarp (2)->getName(), "Bent");
    // This curve has no powers and so is not valid. The slot is given the default curve, and the
    // call does not fail.
    p.setCustomWarp (0, { { "name", "NoPowers" }, { "num_points", 2 }, { "points", { 0.0, 0.0, 1.0, 1.0 } } });
    EXPECT_EQ (p.getCustomWarp (0)->getName(), "Triangle") << "an invalid curve gives the default";
    p.getLfoSource (3)->initLinear();
    p.valueChanged ("volume", 12.0f);
    p.resetEngine();
    EXPECT_EQ (p.getRandomSeed (1), 99);
    EXPECT_EQ (p.getCustomWarp (2)->getName(), "Bent");
    EXPECT_EQ (p.getLfoSource (3)->getName(), "Triangle");
    EXPECT_EQ (value (p, "volume"), Parameters::getDetails ("volume").defaultValue);
}

// The seed and the custom warp an oscillator is given reach the voices:
// Random Amplitudes plays the seed's table, Spectral Filter the warp's
// curve. Given back the defaults, the sound is the default one again.
TEST (LumaroSynthBase, AnOscillatorPlaysItsSeedAndItsCustomWarp)
{
    // A setting is changed and then put back. The morph type picks the mode in which the
    // oscillator makes use of that setting, since a change to it would not be heard otherwise.
    struct Case
    {
        const char* name;
        float morphType;
        std::function<void (SynthPlugin&)> change, restore;
    };
    const Case cases[] = {
        { "seed", 6.0f, [] (SynthPlugin& p) { p.setRandomSeed (0, 977); }, [] (SynthPlugin& p) { p.setRandomSeed (0, 4); } },
        { "custom warp", 13.0f,
          [] (SynthPlugin& p) {
              p.setCustomWarp (0, { { "name", "Bend" }, { "num_points", 3 }, { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.7 } },
                                    { "powers", { 2.0, -1.0, 0.0 } }, { "smooth", false } });
          },
          [] (SynthPlugin& p) { p.setCustomWarp (0, SynthBase::defaultCustomWarpJson()); } },
    };
    const auto render = [] (float morphType, const std::function<void (SynthPlugin&)>& edit) {
        SynthPlugin p;
        // Each instance draws its own start phases; compared renders start at 0.
        p.valueChanged ("osc_1_random_phase", 0.0f);
        p.valueChanged ("osc_1_spectral_morph_type", morphType);
        p.valueChanged ("osc_1_spectral_morph_amount", 0.7f);
        // An empty std::function counts as false, so the plain render passes {} and plays without
        // any edit.
        if (edit)
            edit (p);
        p.prepareToPlay (48000.0, 256);
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            // The note comes in the second block, after a first one has been rendered with the
            // edited settings. 39 blocks of 256 samples are then left for it, about 0.2 s.
            if (block == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        }
        return left;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = render (c.morphType, {});
        const auto changed = render (c.morphType, c.change);
        // Changes the setting and takes it back before playing, so any trace the change leaves
        // behind would be heard.
        const auto back = render (c.morphType, [&] (SynthPlugin& p) {
            c.change (p);
            c.restore (p);
        });
        double signal = 0.0, difference = 0.0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (changed[i]));
            signal += (double) plain[i] * plain[i];
            difference += ((double) plain[i] - changed[i]) * ((double) plain[i] - changed[i]);
        }
        ASSERT_GT (signal, 1.0) << "the oscillator plays";
        // The energy of the difference is set against that of the plain sound: more than -20 dB
        // means more than a hundredth of the energy, about a tenth in level. Rounding alone would
        // stay far below that.
        EXPECT_GT (10.0 * std::log10 (difference / signal), -20.0) << "the sound follows the setting";
        // Sample for sample equal and not merely close, which is possible because the start phase
        // is held at 0.
        EXPECT_EQ (back, plain);
    }
}

// A block reads the curve it found at its start. Replaced twice within
// that block, the curve it reads stays whole until blocks have moved past
// it; a thousand replacements while blocks play keep only a few curves.
TEST (LumaroSynthBase, AReplacedCustomWarpLivesUntilTheBlocksHaveMovedOn)
{
    const json bend = { { "name", "Bend" }, { "num_points", 3 }, { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.7 } },
                        { "powers", { 2.0, -1.0, 0.0 } }, { "smooth", false } };
    SynthPlugin p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // One block is played first, so that the curve fetched below is one that a block has really
    // worked with.
    p.processBlock (buffer, midi);

    // Kept as a bare pointer across two replacements with no block in between. It stays valid only
    // if the plug-in holds on to the replaced curve.
    const LineGenerator* reading = p.getCustomWarp (0);
    p.setCustomWarp (0, bend);
    p.setCustomWarp (0, SynthBase::defaultCustomWarpJson());
    EXPECT_EQ (reading->getNumPoints(), 3) << "the curve a block may still read is whole";

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // A plain bool is enough: only the audio thread writes it while it runs, and the test reads it
    // after the join.
    bool finite = true;
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        while (! stop.load())
        {
            p.processBlock (b, m);
            m.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    finite = finite && std::isfinite (b.getSample (c, i));
            ++blocks;
        }
    });
    p.valueChanged ("osc_1_spectral_morph_type", 13.0f);
    for (int k = 0; k < 1000; ++k)
    {
        // Each replacement waits for a block to end, so the blocks move on.
        const int seen = blocks.load();
        // Goes round the three oscillators while the curve changes from one step to the next, so
        // over six steps each oscillator is given both curves.
        p.setCustomWarp (k % 3, k % 2 == 0 ? bend : SynthBase::defaultCustomWarpJson());
        while (blocks.load() == seen)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite);
    // A fixed small number after a thousand replacements shows that old curves are let go while
    // blocks pass and do not pile up until the end.
    EXPECT_LE (p.numRetiredWarps(), 9);
}

TEST (LumaroSynthBase, MacroNamesAndSaveInfo)
{
    SynthPlugin p;
    // A name of blanks alone counts as no name and gives the numbered default, while the blanks
    // around a real name below are kept.
    p.setMacroName (0, "  ");
    EXPECT_EQ (p.getMacroName (0), "MACRO 1");
    p.setMacroName (0, " Bass ");
    EXPECT_EQ (p.getMacroName (0), " Bass ");
    p.setStyle ("Pad");
    p.setComments ("warm");
    const json state = p.saveToJson();
    EXPECT_EQ (state["preset_style"], "Pad");
    // Macros count from 0 in the calls and from 1 in the stored keys, so the name given to index 0
    // is found under macro1.
    EXPECT_EQ (state["macro1"], " Bass ");
    EXPECT_EQ (state["macro2"], "MACRO 2");

    // A document without an author keeps the author; a missing macro name
    // becomes the numbered default.
    SynthPlugin q;
    q.setAuthor ("Kept");
    q.setMacroName (1, "Old");
    json other = state;
    other.erase ("author");
    other.erase ("macro2");
    ASSERT_TRUE (q.loadStateJson (other));
    EXPECT_EQ (q.getAuthor(), "Kept");
    EXPECT_EQ (q.getMacroName (1), "MACRO 2");
    EXPECT_EQ (q.getStyle(), "Pad");
}

TEST (LumaroSynthBase, OscilloscopeWindowFollowsTheNoteAndTheAudioMemoryKeepsTheNewest)
{
    // The increment is the step in samples between two points of the scope: two at the usual
    // rates, four at double rate and one at half rate or below.
    for (auto [rate, increment] : { std::pair { 44100.0, 2 }, std::pair { 48000.0, 2 }, std::pair { 96000.0, 4 },
                                    std::pair { 22050.0, 1 }, std::pair { 11025.0, 1 } })
    {
        // With no voice the note counts as 16.
        SynthPlugin p;
        p.prepareToPlay (rate, 128);
        play (p, {});
        // Note 16 is 8.1758 x 2^(16/12), about 20.6 Hz.
        const float frequency = 8.175799f * std::pow (2.0f, 16.0f / 12.0f);
        float period = (float) rate / frequency;
        // The period is doubled until it covers 512 steps and then held to at most 1024 steps. At
        // 44.1 kHz it is 2140.6 samples, long enough already, and is held to 2048. At 11025 Hz it
        // is 535.1 samples, which lies between the two bounds and stays.
        while (period < 512.0f * (float) increment)
            period += period;
        EXPECT_NEAR (p.getMemoryResetPeriod(), std::min (2.0f * 512.0f * (float) increment, period), 1e-2f) << rate;
    }
    SynthPlugin p;
    p.prepareToPlay (44100.0, 128);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    play (p, note);
    // 44100 / 440 is 100.2 samples, and four doublings give 1603.6, the first value of at least
    // 1024.
    EXPECT_NEAR (p.getMemoryResetPeriod(), 1603.6f, 0.1f) << "note 69: 440 Hz, period doubled four times";

    std::vector<rozoz::poly_float> frames (128);
    for (int start = 0; start < 40000; start += 128)
    {
        const int n = std::min (128, 40000 - start);
        // Each sample holds its own running number, negated on the right, so a value read back
        // from the memory tells which sample it was and from which channel.
        for (int i = 0; i < n; ++i)
            frames[(size_t) i] = rozoz::poly_float ((float) (start + i), (float) -(start + i), 0.0f, 0.0f);
        p.updateMemoryOutput (n, frames.data());
    }
    // Of 40000 samples the memory keeps the newest 32768, so its oldest one is number 7232. The
    // feeding ends with a piece of 64 samples, so the wrap round is not always in step with the
    // blocks.
    EXPECT_EQ (p.getAudioMemorySample (0, 0), 40000.0f - 32768.0f);
    EXPECT_EQ (p.getAudioMemorySample (0, SynthBase::kAudioMemorySize - 1), 39999.0f);
    EXPECT_EQ (p.getAudioMemorySample (1, SynthBase::kAudioMemorySize - 1), -39999.0f);
}

// With no voice the window is the reset period of note 16; the scope then
// holds every increment-th output sample of the last whole window.
TEST (LumaroSynthBase, TheOscilloscopeHoldsEveryStepOfTheLastWholeWindow)
{
    struct Case
    {
        double rate;
        int increment;
        float window; // samples
    } cases[] = { { 44100.0, 2, 2048.0f }, { 96000.0, 4, 4096.0f }, { 22050.0, 1, 1024.0f } };
    for (const auto& c : cases)
    {
        SynthPlugin p;
        // Blocks of 100 samples do not divide the windows of 1024, 2048 or 4096, so the window
        // borders fall inside blocks.
        p.prepareToPlay (c.rate, 100);
        std::vector<rozoz::poly_float> frames (100);
        // Two and a half windows are fed: two are whole, and the half one must not show in the
        // scope yet.
        const int total = (int) (2.5f * c.window);
        for (int start = 0; start < total; start += 100)
        {
            for (int i = 0; i < 100; ++i)
                frames[(size_t) i] = rozoz::poly_float ((float) (start + i), (float) -(start + i), 0.0f, 0.0f);
            p.updateMemoryOutput (100, frames.data());
        }
        EXPECT_FLOAT_EQ (p.getMemoryResetPeriod(), c.window) << c.rate;
        // Windows start at 0, window, 2 x window...; the third is not whole yet.
        for (int j : { 0, 1, 511, 1023 })
        {
            // At 44.1 kHz frame 1023 is sample 2048 + 2 x 1023 = 4094, the last step inside the
            // second window, which runs from 2048 to 4095.
            EXPECT_EQ (p.getOscilloscopeSample (j, 0), c.window + (float) (c.increment * j)) << c.rate << " frame " << j;
            EXPECT_EQ (p.getOscilloscopeSample (j, 1), -(c.window + (float) (c.increment * j))) << c.rate;
        }
    }
}

TEST (LumaroSynthBase, ExternalWheelChangesReachTheInterfaceButNotTheHost)
{
    SynthPlugin p;
    HostListener host;
    p.getBridge ("mod_wheel")->addListener (&host);
    p.valueChangedExternal ("mod_wheel", 0.5f);
    EXPECT_EQ (value (p, "mod_wheel"), 0.5f);
    p.flushPendingChanges();
    EXPECT_EQ (host.changes, 0);
    // A name that no control has is ignored, and so is an infinite value for one that exists: the
    // wheel keeps its 0.5 and the host hears nothing.
    p.valueChangedInternal ("nosuchcontrol", 1.0f);
    p.valueChangedInternal ("mod_wheel", std::numeric_limits<float>::infinity());
    EXPECT_EQ (value (p, "mod_wheel"), 0.5f);
    EXPECT_EQ (host.changes, 0);
    p.getBridge ("mod_wheel")->removeListener (&host);
}

namespace
{
// A host transport whose public fields a test changes between blocks. The three fields are the
// only ones filled in; the rest of the position stays unset, as with a host that does not report
// them.
struct TestPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0, ppq = 0.0;
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};
} // namespace

TEST (LumaroPlugin, FollowsTheHostTempoAndSongPosition)
{
    SynthPlugin p;
    TestPlayHead head;
    p.setPlayHead (&head);
    p.setRateAndBufferSizeDetails (48000.0, 480);
    p.prepareToPlay (48000.0, 480);
    play (p, {}, 480);
    // The tempo control counts beats per second, so 120 beats a minute reads 2.
    EXPECT_NEAR (value (p, "beats_per_minute"), 2.0f, 1e-6f);
    EXPECT_NEAR (p.getLastHostTime(), 0.01, 1e-9) << "stopped: the time runs with the rendered samples";
    head.bpm = 90.0;
    head.ppq = 3.0;
    head.playing = true;
    play (p, {}, 480);
    EXPECT_NEAR (value (p, "beats_per_minute"), 1.5f, 1e-6f);
    // Three beats at 1.5 beats per second are 2 s, and the block of 480 samples adds 0.01 s. The
    // time is the one at the end of the block, not at its start.
    EXPECT_NEAR (p.getLastHostTime(), 3.0 / 1.5 + 0.01, 1e-9) << "playing: the host's position, then the block";
    head.bpm = 0.0;
    // The block is empty, so only the transport is read: a tempo of 0 must not reach the control,
    // whose value divides the song position.
    play (p, {}, 0);
    EXPECT_NEAR (value (p, "beats_per_minute"), 1.5f, 1e-6f) << "a tempo of 0 changes nothing";
    // The host's tempo is taken as it is, beyond the tempo knob's range too.
    for (const double bpm : { 400.0, 999.0, 5.0 })
    {
        head.bpm = bpm;
        play (p, {}, 32);
        EXPECT_NEAR (value (p, "beats_per_minute"), (float) (bpm / 60.0), 1e-5f) << bpm;
    }
    // The play head is destroyed before the plug-in, so the plug-in must not keep the pointer.
    p.setPlayHead (nullptr);
}

TEST (LumaroHosting, PresetHookLoadsAPresetFile)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin source;
    source.valueChanged ("volume", 4444.0f);
    // The file is named without an extension and loaded below as Hooked.rozoz, so saving has to
    // add the extension itself.
    ASSERT_TRUE (source.savePresetFile (temp.folder.getChildFile ("Hooked")));
    const auto* entry = brimvale::plugins::findPluginEntry ("lumaro");
    ASSERT_NE (entry, nullptr);
    SynthPlugin target;
    EXPECT_TRUE (entry->presetLoader (target, temp.folder.getChildFile ("Hooked.rozoz")));
    EXPECT_EQ (value (target, "volume"), 4444.0f);
    // A file that does not exist gives false, which the caller can tell from a preset that was
    // loaded.
    EXPECT_FALSE (entry->presetLoader (target, temp.folder.getChildFile ("none.rozoz")));
}

TEST (LumaroMidi, SustainHoldsAReleasedKeyAndSostenutoOutlastsTheSustainPedal)
{
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    auto& voices = engine->getVoiceHandler();
    // Finds the state of a note's key among the active voices. A note that has no voice any more
    // counts as dead; the cast gives each return the same type, as a lambda without a declared
    // return type needs.
    auto keyState = [&] (int note) {
        for (int i = 0; i < voices.getActiveVoices().size(); ++i)
            if (voices.getActiveVoices()[i]->note == note)
                return voices.getActiveVoices()[i]->keyState;
        return (int) rozoz::Voice::kDead;
    };
    auto cc = [&] (int number, int value) {
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, number, value), 0);
    };
    midi.processMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    engine->process (32);
    // A pedal counts as down from 64 upwards, so 63 here and 64 below test the two sides of the
    // border.
    cc (64, 63);
    midi.processMidiMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 0);
    engine->process (32);
    EXPECT_EQ (keyState (60), rozoz::Voice::kReleased) << "63 is pedal up";

    midi.processMidiMessage (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    engine->process (32);
    cc (64, 64);
    // The sostenuto pedal goes down while the key of note 62 is still held, since it catches the
    // keys held at that moment. Releasing the key afterwards leaves it held by both pedals.
    cc (66, 127);
    midi.processMidiMessage (juce::MidiMessage::noteOff (1, 62, (juce::uint8) 64), 0);
    engine->process (32);
    EXPECT_EQ (keyState (62), rozoz::Voice::kSustained);
    cc (64, 0);
    engine->process (32);
    EXPECT_EQ (keyState (62), rozoz::Voice::kSustained) << "sostenuto still holds it";
    // With the sustain pedal up already, the sostenuto pedal is the last thing that holds the
    // note, and letting it go releases the key.
    cc (66, 0);
    engine->process (32);
    EXPECT_EQ (keyState (62), rozoz::Voice::kReleased);
}

// An MPE zone master's slide and pressure reach every voice on the zone's
// member channels, a voice the sustain pedal keeps included; off MPE (or
// on a member channel) only the held voices of that channel move.
TEST (LumaroMidi, AZoneMastersSlideAndPressureReachSustainedMemberVoices)
{
    // The pointer to a member lets one test body cover both values: it names the field of a voice
    // that the message is meant to change.
    struct Case
    {
        const char* what;
        float rozoz::Voice::*field;
        std::function<juce::MidiMessage (int channel)> message; // the value 127 on a MIDI channel
    };
    const Case cases[] = {
        { "slide", &rozoz::Voice::slide, [] (int c) { return juce::MidiMessage::controllerEvent (c, 74, 127); } },
        { "pressure", &rozoz::Voice::aftertouch, [] (int c) { return juce::MidiMessage::channelPressureChange (c, 127); } },
    };
    for (const auto& c : cases)
    {
        auto engine = createLumaroEngine();
        Captured listener;
        MidiManager midi (*engine, listener);
        midi.setMpeEnabled (true);
        auto& voices = engine->getVoiceHandler();
        auto valueOf = [&] (int note) {
            for (int i = 0; i < voices.getActiveVoices().size(); ++i)
                if (voices.getActiveVoices()[i]->note == note)
                    return voices.getActiveVoices()[i]->*c.field;
            // -1 lies outside the values a voice can have here, so a missing voice cannot pass for
            // one that stayed at 0.
            return -1.0f;
        };
        auto keyStateOf = [&] (int note) {
            for (int i = 0; i < voices.getActiveVoices().size(); ++i)
                if (voices.getActiveVoices()[i]->note == note)
                    return voices.getActiveVoices()[i]->keyState;
            return (int) rozoz::Voice::kDead;
        };
        // Note 60 on member channel 2 is released under its sustain pedal,
        // note 64 is held on member channel 3, note 67 plays on the master.
        midi.processMidiMessage (juce::MidiMessage::controllerEvent (2, 64, 127), 0);
        midi.processMidiMessage (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
        midi.processMidiMessage (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), 0);
        midi.processMidiMessage (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);
        engine->process (32);
        midi.processMidiMessage (juce::MidiMessage::noteOff (2, 60, (juce::uint8) 64), 0);
        engine->process (32);
        ASSERT_EQ (keyStateOf (60), rozoz::Voice::kSustained) << c.what;

        // Sent on channel 1, the zone's master. It comes after note 60 has been released under its
        // pedal, so a route that looks only for held keys would miss that voice.
        midi.processMidiMessage (c.message (1), 40);
        EXPECT_EQ (valueOf (60), 1.0f) << c.what << ": the master reaches the sustained member voice";
        EXPECT_EQ (valueOf (64), 1.0f) << c.what << ": and the held one";
        EXPECT_EQ (valueOf (67), 0.0f) << c.what << ": the master's own voice is no member";
    }

    // Without MPE a channel's value moves only the held voices of that channel.
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    auto& voices = engine->getVoiceHandler();
    midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.processMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.processMidiMessage (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    engine->process (32);
    midi.processMidiMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 0);
    engine->process (32);
    midi.processMidiMessage (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    for (int i = 0; i < voices.getActiveVoices().size(); ++i)
    {
        const auto* v = voices.getActiveVoices()[i];
        // The sustained note 60 must stay at 0 while the held note 64 moves, the opposite of what
        // the master's message does for a sustained voice.
        EXPECT_EQ (v->slide, v->note == 64 ? 1.0f : 0.0f) << "note " << v->note;
    }
}

TEST (LumaroPlugin, TheDefaultSoundPlaysA4At440HzInCardSizedBlocks)
{
    SynthPlugin p;
    p.setRateAndBufferSizeDetails (48000.0, 32);
    p.prepareToPlay (48000.0, 32);
    std::vector<float> left;
    // 1500 blocks of 32 samples, one second in all, with the note in the first block only.
    for (int block = 0; block < 48000 / 32; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i)));
            left.push_back (buffer.getSample (0, i));
        }
    }
    // Leaves out the first 0.1 s, so the start of the note does not disturb the measured level and
    // pitch.
    const std::vector<float> held (left.begin() + 4800, left.end());
    EXPECT_GT (brimvale::test::peakOf (held), 0.01f) << "the default sound is not silent";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), 440.0, 2.0);
}

// A modulation may aim at another modulation's amount: macro 2 through
// connection 2 moves the amount of connection 1, which carries macro 1 into
// the voice's transpose. The default sound's A3 (220 Hz) moves by
// 96 x (amount 1 + macro 2 x amount 2 x the amount's range) semitones.
TEST (LumaroPlugin, AModulationOfAnotherModulationsAmountScalesWhatThatOneDoes)
{
    const auto& transpose = Parameters::getDetails ("voice_transpose");
    const auto& amount = Parameters::getDetails ("modulation_1_amount");
    // Makes sure that the details found belong to the names asked for before their ranges go into
    // the expected pitch.
    ASSERT_EQ (transpose.id, "voice_transpose");
    ASSERT_EQ (amount.id, "modulation_1_amount");
    const float transposeRange = transpose.maximum - transpose.minimum, amountRange = amount.maximum - amount.minimum;
    const struct
    {
        float amount1, macro2, amount2;
    } cases[] = {
        { 0.125f, 0.0f, 0.25f },
        { 0.125f, 1.0f, 0.125f / amountRange },
        { 0.125f, 0.5f, -0.25f / amountRange },
        { 0.0f, 1.0f, 0.0625f / amountRange },
    };
    for (const auto& c : cases)
    {
        // With a range of 96 semitones the four cases give 12, 24, 0 and 6: the second adds as
        // much again as the first amount gives, the third takes all of it away, and the fourth
        // starts from an amount of 0. From 220 Hz that is 440, 880, 220 and about 311 Hz.
        const double semitones = transposeRange * (c.amount1 + c.macro2 * c.amount2 * amountRange);
        SCOPED_TRACE (semitones);
        SynthPlugin p;
        p.setRateAndBufferSizeDetails (48000.0, 32);
        p.prepareToPlay (48000.0, 32);
        ASSERT_TRUE (p.connectModulation ("macro_control_1", "voice_transpose"));
        ASSERT_TRUE (p.connectModulation ("macro_control_2", "modulation_1_amount"));
        // The controls are called by place, modulation_1 and modulation_2, so the connections must
        // really sit in places 0 and 1 for the names below to reach them.
        ASSERT_EQ (p.getConnectionIndex ("macro_control_1", "voice_transpose"), 0);
        ASSERT_EQ (p.getConnectionIndex ("macro_control_2", "modulation_1_amount"), 1);
        // The formula holds for connections that are not bipolar, where a macro of 0 adds nothing.
        EXPECT_EQ (value (p, "modulation_1_bipolar"), 0.0f);
        EXPECT_EQ (value (p, "modulation_2_bipolar"), 0.0f);
        p.valueChanged ("modulation_1_amount", c.amount1);
        p.valueChanged ("modulation_2_amount", c.amount2);
        p.valueChanged ("macro_control_1", 1.0f);
        p.valueChanged ("macro_control_2", c.macro2);
        std::vector<float> left;
        for (int block = 0; block < 48000 / 32; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);
            juce::AudioBuffer<float> buffer (2, 32);
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int i = 0; i < 32; ++i)
                left.push_back (buffer.getSample (0, i));
        }
        // Leaves out the first 0.2 s, so the pitch is measured after the start of the note.
        const std::vector<float> held (left.begin() + 9600, left.end());
        ASSERT_GT (brimvale::test::peakOf (held), 0.01f);
        const double expected = 220.0 * std::pow (2.0, semitones / 12.0);
        // The strongest partial between 100 Hz and 1.9 kHz is the played pitch.
        const double found = brimvale::test::strongestFrequencyNear (held, 48000.0, 1000.0, 0.9);
        // A tolerance of 0.2 per cent is about 3.5 cents, far less than the semitones between the
        // cases.
        EXPECT_NEAR (found, expected, expected * 0.002);
    }
}

TEST (LumaroSynthPlugin, EditingAnLfoShapeWhileTheEngineRendersStaysFinite)
{
    SynthPlugin p;
    p.prepareToPlay (44100.0, 64);
    // The shape has to be heard somewhere for the test to mean anything, so the LFO is connected
    // to the level of an oscillator.
    p.connectModulation ("lfo_1", "osc_1_level");
    brvl_lumaro::LineGenerator& shape = *p.getLfoSource (0);
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, bad { 0 };
    std::atomic<float> peak { 0.0f };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int block = 0; block < 10000; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    bad += std::isfinite (v) ? 0 : 1;
                    // Reading and writing back are two steps here, which is enough because only
                    // the audio thread writes the peak.
                    peak = std::max (peak.load(), std::abs (v));
                }
            ++blocks;
        }
        // Set after the last block, which ends the loop of edits; so edits go on for as long as
        // blocks are played.
        done = true;
    });
    // The editor's edits: points added, moved and removed, bends and flips,
    // each followed by the render that hands the engine the new shape.
    int edits = 0;
    while (! done.load())
    {
        // A round of four edits adds one point and takes one away, so the shape does not grow
        // however long the test runs. The check on the number of points leaves at least two.
        switch (edits++ % 4)
        {
            case 0: shape.addPoint (1, { 0.3f, 0.8f }); break;
            case 1: shape.setPower (0, 6.0f); shape.flipVertical(); break;
            case 2: shape.flipHorizontal(); break;
            default: if (shape.getNumPoints() > 2) shape.removePoint (1); shape.setPower (0, 0.0f); break;
        }
        shape.render();
    }
    audio.join();
    EXPECT_EQ (blocks.load(), 10000);
    EXPECT_EQ (bad.load(), 0);
    EXPECT_GT (peak.load(), 0.0f);
    EXPECT_GT (edits, 0);
}

// A host block is played in pieces of at most 128 samples, each with its own
// slice of the block's MIDI: a note at sample 130 of a 300-sample block starts
// at position 2 of the second piece, so the block's output starts there; an
// event at the block's end or later is never played.
TEST (LumaroPlugin, AHostBlocksMidiIsSlicedWithItsPieces)
{
    // Returns the position of the first sample that is not exactly zero, counted over all blocks,
    // or -1 when everything stays silent.
    auto firstSound = [] (int notePosition) {
        SynthPlugin p;
        p.prepareToPlay (48000.0, 300);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), notePosition);
        // Four blocks are played although the note comes in the first, so an event past the end
        // that was carried over into a later block would be heard.
        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 300);
            buffer.clear();
            p.processBlock (buffer, midi);
            midi.clear();
            for (int i = 0; i < 300; ++i)
                if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
                    return b * 300 + i;
        }
        return -1;
    };
    // The pieces cover 0 to 127, 128 to 255 and 256 to 299. The positions lie on both sides of the
    // first border, on the second one and at the very end of the block.
    for (int at : { 0, 2, 127, 128, 130, 256, 299 })
        EXPECT_EQ (firstSound (at), at) << "a note at " << at;
    EXPECT_EQ (firstSound (300), -1) << "past the block's end";
    EXPECT_EQ (firstSound (450), -1);
}

namespace
{
// Voices count their channels from 0 while MIDI messages count from 1, so a note sent on channel 2
// is looked up here with 1. Gives null when no such voice is active.
const rozoz::Voice* voiceOf (rozoz::VoiceHandler& voices, int note, int channel)
{
    for (int i = 0; i < voices.getActiveVoices().size(); ++i)
        if (voices.getActiveVoices()[i]->note == note && voices.getActiveVoices()[i]->channel == channel)
            return voices.getActiveVoices()[i];
    return nullptr;
}
} // namespace

// What one message hands a voice: note-on velocity and note-off lift as
// byte / 127 (a note-on of velocity 0 is a note-off of lift 0), poly
// aftertouch to the voice of that note and channel only, and the 14-bit
// slide and pressure: MSB / 127 until an LSB came, then (MSB x 128 + LSB) / 16383.
TEST (LumaroMidi, VelocityLiftAftertouchAndFourteenBitValuesReachTheirVoices)
{
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    auto& voices = engine->getVoiceHandler();
    auto send = [&] (const juce::MidiMessage& m, int sample = 0) { midi.processMidiMessage (m, sample); };

    send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    send (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127));
    send (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    // The same note as the line before on another channel, so that each later message can be
    // checked to move just one of the two.
    send (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90));
    engine->process (32);
    ASSERT_NE (voiceOf (voices, 60, 0), nullptr);
    EXPECT_FLOAT_EQ (voiceOf (voices, 60, 0)->velocity, 100.0f / 127.0f);

    // Sent at sample 7, which the voice has to remember as the place of its release within the
    // block. The aftertouch below does the same with 9 in a field of its own.
    send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 7);
    EXPECT_EQ (voiceOf (voices, 60, 0)->keyState, rozoz::Voice::kReleased) << "velocity 0 is a note-off";
    EXPECT_EQ (voiceOf (voices, 60, 0)->lift, 0.0f);
    EXPECT_EQ (voiceOf (voices, 60, 0)->eventSample, 7);
    send (juce::MidiMessage::noteOff (1, 62, (juce::uint8) 64));
    EXPECT_EQ (voiceOf (voices, 62, 0)->keyState, rozoz::Voice::kReleased);
    EXPECT_FLOAT_EQ (voiceOf (voices, 62, 0)->lift, 64.0f / 127.0f);

    send (juce::MidiMessage::aftertouchChange (1, 64, 127), 9);
    EXPECT_EQ (voiceOf (voices, 64, 0)->aftertouch, 1.0f);
    EXPECT_EQ (voiceOf (voices, 64, 0)->aftertouchSample, 9);
    EXPECT_EQ (voiceOf (voices, 64, 1)->aftertouch, 0.0f) << "the same note on another channel";

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        float rozoz::Voice::*field;
        float expected;
    };
    // The order matters, as each message builds on those before it: the slide of 64 alone gives 64
    // / 127, about 0.504. Once its low part has come, even as 0, the same 64 gives 8192 / 16383,
    // about 0.50003. From then on the high part alone uses the finer scale too, and 127 gives
    // 16256 / 16383, about 0.992.
    const Case cases[] = {
        { "slide MSB", juce::MidiMessage::controllerEvent (1, 74, 64), &rozoz::Voice::slide, 64.0f / 127.0f },
        { "slide LSB", juce::MidiMessage::controllerEvent (1, 106, 0), &rozoz::Voice::slide, 8192.0f / 16383.0f },
        { "pressure MSB", juce::MidiMessage::channelPressureChange (1, 64), &rozoz::Voice::aftertouch, 64.0f / 127.0f },
        { "pressure LSB", juce::MidiMessage::controllerEvent (1, 102, 0), &rozoz::Voice::aftertouch, 8192.0f / 16383.0f },
        { "slide MSB after its LSB", juce::MidiMessage::controllerEvent (1, 74, 127), &rozoz::Voice::slide,
          (127.0f * 128.0f) / 16383.0f },
    };
    for (const auto& c : cases)
    {
        send (c.message);
        EXPECT_NEAR (voiceOf (voices, 64, 0)->*c.field, c.expected, 1e-6f) << c.what;
        EXPECT_EQ (voiceOf (voices, 64, 1)->*c.field, 0.0f) << c.what << ": another channel's voice";
    }
}

// Channel-wide messages: all-notes-off releases the voices of its channel
// (of an MPE zone's member channels when it comes on the zone's master),
// all-sounds-off stops every voice and still learns, and an MPE member
// channel's bend moves its held voices without telling the listener.
TEST (LumaroMidi, AllNotesOffAllSoundsOffAndPerNoteBendActOnTheirChannels)
{
    forgetMidiLearn();
    auto engine = createLumaroEngine();
    Captured listener;
    MidiManager midi (*engine, listener);
    auto& voices = engine->getVoiceHandler();
    auto send = [&] (const juce::MidiMessage& m) { midi.processMidiMessage (m, 0); };
    auto held = [&] (int note, int channel) {
        // A released voice may still sound and be found, so being held is decided by the key
        // state; a voice that is gone counts as not held.
        const rozoz::Voice* v = voiceOf (voices, note, channel);
        return v != nullptr && v->keyState == rozoz::Voice::kHeld;
    };

    // Both controllers have to release the keys of their channel, 121 just as 123.
    for (int cc : { 123, 121 })
    {
        send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        send (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100));
        engine->process (32);
        send (juce::MidiMessage::controllerEvent (1, cc, 0));
        EXPECT_FALSE (held (60, 0)) << cc;
        EXPECT_TRUE (held (62, 1)) << cc << ": another channel plays on";
        // Stops the voices of this round, the one on channel 2 included, so that the second round
        // starts with none of them left.
        send (juce::MidiMessage::controllerEvent (1, 120, 0));
        engine->process (32);
    }

    midi.setMpeEnabled (true);
    send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)); // the lower zone's master
    send (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100)); // a member channel
    send (juce::MidiMessage::noteOn (16, 64, (juce::uint8) 100)); // its last member channel
    engine->process (32);
    // The number of bends told so far; it has to stay the same after a bend that belongs to single
    // notes.
    const size_t told = listener.pitch.size();
    send (juce::MidiMessage::pitchWheel (3, 16383));
    EXPECT_EQ (voiceOf (voices, 62, 2)->pitchBend, 1.0f);
    EXPECT_EQ (voiceOf (voices, 60, 0)->pitchBend, 0.0f);
    EXPECT_EQ (listener.pitch.size(), told) << "a member channel's bend is not the wheel";
    // The same message that released channel 1 itself without MPE now goes to the member channels,
    // and the voice on the master channel plays on.
    send (juce::MidiMessage::controllerEvent (1, 123, 0));
    EXPECT_TRUE (held (60, 0)) << "the master's own voice is no member";
    EXPECT_FALSE (held (62, 2));
    EXPECT_FALSE (held (64, 15));

    midi.armMidiLearn ("volume");
    // One message has to do two things: stop the voices at once, with no block rendered before the
    // count is read, and be learned by the armed control.
    send (juce::MidiMessage::controllerEvent (1, 120, 5));
    EXPECT_EQ (voices.getNumActiveVoices(), 0) << "all sounds off";
    EXPECT_TRUE (midi.applyPendingLearns()) << "then the learn step";
    EXPECT_TRUE (midi.isMidiMapped ("volume"));
    forgetMidiLearn();
}

// A host change of a wheel's parameter is the wheel of every MIDI channel.
TEST (LumaroPlugin, AHostWheelParameterMovesTheWheelOfEveryChannel)
{
    // The pointer to a member function picks the getter that reads one wheel for a given channel,
    // so a single loop covers both wheels.
    struct Case
    {
        const char* name;
        float normalised, expected;
        float (rozoz::VoiceHandler::*read) (int) const;
    };
    // The pitch wheel runs from -1 to 1, so the host's 0.75 becomes 0.5. The modulation wheel runs
    // from 0 to 1 and keeps its 0.25.
    const Case cases[] = {
        { "mod_wheel", 0.25f, 0.25f, &rozoz::VoiceHandler::getModWheel },
        { "pitch_wheel", 0.75f, 0.5f, &rozoz::VoiceHandler::getPitchWheel },
    };
    for (const auto& c : cases)
    {
        SynthPlugin p;
        ASSERT_NE (p.getBridge (c.name), nullptr) << c.name;
        p.getBridge (c.name)->setValue (c.normalised);
        EXPECT_FLOAT_EQ (value (p, c.name), c.expected) << c.name;
        // A host parameter belongs to no MIDI channel, so each of the sixteen must read the new
        // value.
        for (int channel = 0; channel < 16; ++channel)
            EXPECT_FLOAT_EQ ((p.getEngine().getVoiceHandler().*c.read) (channel), c.expected) << c.name << " " << channel;
    }
}
