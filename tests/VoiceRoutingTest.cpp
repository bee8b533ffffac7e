// Which voices reach which per-voice nodes (their MIDI cables, the sources a
// voice group shares, an extra MIDI input), and what a MIDI receiver gets of
// a generated note.

#include "TestModules.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace brimvale::test
{
// Hands out the notes it was given, all on the first sample it is asked.
struct ScriptedNotes : Counted
{
    std::vector<MidiNoteEvent> pending;

    bool isMidiGenerator() const override { return true; }
    bool producesMidi() const override { return true; }
    int generateMidi (double, MidiNoteEvent* out, int capacity) override
    {
        int n = 0;
        for (auto& e : pending)
            if (n < capacity)
                out[n++] = e;
        pending.clear();
        return n;
    }
};

// A per-voice source that sounds 0.25 on a held voice and keeps the notes it
// was given.
struct NoteTaker : Counted
{
    std::vector<int> notes;
    bool held[maxVoices] = {};

    int getVoiceMode() const override { return 1; }
    void noteOn (int v, int note, bool) override
    {
        notes.push_back (note);
        held[v] = true;
    }
    void noteOff (int v) override { held[v] = false; }
    void resetVoice (int v) override { held[v] = false; }
    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        const float s = held[v] ? 0.25f : 0.0f;
        out[0] = { s, s };
    }
};

// Runs per voice when fed by a per-voice node; adds its audio and control
// inputs and keeps the notes it was given.
struct VoiceProbe : Counted
{
    std::vector<int> notes;

    int getVoiceMode() const override { return 2; }
    void noteOn (int, int note, bool) override { notes.push_back (note); }
    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float s = in[0].left + in[1].left;
        out[0] = { s, s };
    }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override { process (in, out); }
};

// Takes MIDI messages and keeps their bytes.
struct MidiListener : Counted
{
    std::vector<std::vector<int>> messages;

    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& m) override
    {
        const auto* d = m.getRawData();
        messages.emplace_back (d, d + m.getRawDataSize());
    }
};

// A MIDI input and nothing else: notes cabled to it drive the voices.
struct VoiceKeys : Counted
{
};

inline ModuleInfo makeRoutingInfo (const char* id, std::vector<PortInfo> ports)
{
    ModuleInfo info;
    info.id = id;
    info.name = id;
    info.listed = false;
    info.ports = std::move (ports);
    return info;
}

inline ModuleInfo makeScriptedNotesInfo() { return makeRoutingInfo ("util.testscriptnotes", { PortInfo::midiOut() }); }
inline ModuleInfo makeNoteTakerInfo()
{
    return makeRoutingInfo ("util.testnotetaker",
                            { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") });
}
inline ModuleInfo makeAddedNoteTakerInfo()
{
    return makeRoutingInfo ("util.testaddnotetaker", { PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                                                       PortInfo::audioOut ("audioOut", "Audio Out") });
}
inline ModuleInfo makeVoiceProbeInfo()
{
    return makeRoutingInfo ("util.testvoiceprobe",
                            { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cvIn", "CV In"),
                              PortInfo::audioOut ("audioOut", "Audio Out") });
}
inline ModuleInfo makeMidiListenerInfo()
{
    return makeRoutingInfo ("util.testmidilistener", { PortInfo::midiIn ("midiIn", "Midi In") });
}
inline ModuleInfo makeVoiceKeysInfo() { return makeRoutingInfo ("util.testvoicekeys", { PortInfo::midiIn ("midiIn", "Midi In") }); }

// The added-input taker is the same class under a type of its own.
struct AddedNoteTaker : NoteTaker
{
};
} // namespace brimvale::test

using namespace brimvale::test;

BRIMVALE_REGISTER_MODULE (ScriptedNotes, makeScriptedNotesInfo)
BRIMVALE_REGISTER_MODULE (NoteTaker, makeNoteTakerInfo)
BRIMVALE_REGISTER_MODULE (AddedNoteTaker, makeAddedNoteTakerInfo)
BRIMVALE_REGISTER_MODULE (VoiceProbe, makeVoiceProbeInfo)
BRIMVALE_REGISTER_MODULE (MidiListener, makeMidiListenerInfo)
BRIMVALE_REGISTER_MODULE (VoiceKeys, makeVoiceKeysInfo)

namespace
{
using Access = ProcessorTestAccess;

template <typename T>
T& moduleOf (BrimvaleZuzaderAudioProcessor& p, int id)
{
    return *dynamic_cast<T*> (p.findModule (id)->module.get());
}
} // namespace

TEST (VoiceRouting, AGeneratedNoteReachesAReceiverAsAChannelOneMessage)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    const int gen = Access::add (p, "util.testscriptnotes");
    const int ear = Access::add (p, "util.testmidilistener");
    Access::cable (p, gen, "midiOut", ear, "midiIn");
    p.rebuildProcessGraph();

    // A note-on so soft that its byte form would round to velocity 0 stays a
    // note-on: velocity 0 in a note-on reads as a note-off.
    moduleOf<ScriptedNotes> (p, gen).pending = { { 60, 0.5f, true }, { 62, 0.001f, true }, { 60, 0.0f, false } };
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    const std::vector<std::vector<int>> expected { { 0x90, 60, 64 }, { 0x90, 62, 1 }, { 0x80, 60, 0 } };
    EXPECT_EQ (moduleOf<MidiListener> (p, ear).messages, expected);
}

TEST (VoiceRouting, AVoiceReachesTheNodesItsSourceIsCabledTo)
{
    // A key played at the patch's input (64) and a note of a generator (60).
    // The taker sounds 0.25 on each voice it takes; the probe after it adds
    // a constant 0.5 on each voice routed to it, so the output is the sum
    // over the voices that reach the probe.
    struct Case
    {
        const char* name;
        const char* takerType;
        bool generatorIntoTaker; // else into a voice-driving MIDI input of its own
        std::vector<int> takerNotes, probeNotes;
        float output;
    };
    const Case cases[] = {
        // Cabled: the taker plays the generator only, and the probe, which has
        // no MIDI input, takes the sources of its voice group.
        { "cabled", "util.testnotetaker", true, { 60 }, { 60 }, 0.25f + 0.5f },
        // Not cabled: the taker listens to the input and to every note that
        // drives voices; so does the probe.
        { "listening", "util.testnotetaker", false, { 64, 60 }, { 64, 60 }, 2 * (0.25f + 0.5f) },
        // An added MIDI input only: the input's notes, no generated ones, while
        // the probe beside it takes both.
        { "added input", "util.testaddnotetaker", false, { 64 }, { 64, 60 }, (0.25f + 0.5f) + 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrimvaleZuzaderAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        const int gen = Access::add (p, "util.testscriptnotes");
        const int taker = Access::add (p, c.takerType);
        const int probe = Access::add (p, "util.testvoiceprobe");
        const int level = Access::add (p, "util.testconst");
        const int out = Access::add (p, "util.testout");
        if (c.generatorIntoTaker)
        {
            Access::cable (p, gen, "midiOut", taker, "midiIn");
        }
        else
        {
            const int keys = Access::add (p, "util.testvoicekeys");
            Access::cable (p, gen, "midiOut", keys, "midiIn");
        }
        Access::cable (p, taker, "audioOut", probe, "audioIn");
        Access::cable (p, level, "cvOut", probe, "cvIn");
        Access::cable (p, probe, "audioOut", out, "audioIn");
        p.findModule (level)->module->setParameter ("value", 0.5f);
        p.rebuildProcessGraph();

        moduleOf<ScriptedNotes> (p, gen).pending = { { 60, 0.85f, true } };
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);

        ASSERT_EQ (p.getNumActiveVoices(), 2);
        EXPECT_EQ (moduleOf<NoteTaker> (p, taker).notes, c.takerNotes);
        EXPECT_EQ (moduleOf<VoiceProbe> (p, probe).notes, c.probeNotes);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 63), c.output);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 63), c.output);
    }
}
