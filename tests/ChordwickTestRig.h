#pragma once

// A Chordwick processor at 48 kHz driven block by block, with the notes it
// sends collected by absolute sample position.

#include "hosted/chordwick/ChordwickProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ChordwickTest
{
struct Sent
{
    juce::int64 at;
    bool on;
    int channel, note, velocity;
};

struct Rig
{
    brvl_chordwick::ChordwickProcessor p;
    juce::int64 now = 0;
    std::vector<Sent> sent;

    explicit Rig (int seed = 1)
    {
        p.prepareToPlay (48000.0, 32);
        p.random.setSeed (seed);
    }

    void set (const juce::String& id, float plain)
    {
        auto* parameter = p.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // C major, three notes stacked in 3rds.
    void scaleMode()
    {
        set ("mode", 1.0f);
        set ("count", 3.0f);
        set ("harmonicmode", 1.0f);
    }

    std::vector<int> chordOf (int note)
    {
        brvl_chordwick::ChordNotes chord;
        p.buildChord (note, chord);
        return { chord.begin(), chord.end() };
    }

    // One block with `in` at its positions; returns what it sent.
    std::vector<Sent> block (int samples, const std::vector<std::pair<int, juce::MidiMessage>>& in = {})
    {
        juce::AudioBuffer<float> audio (2, samples);
        juce::MidiBuffer midi;
        for (auto& [position, message] : in)
            midi.addEvent (message, position);
        p.processBlock (audio, midi);
        std::vector<Sent> out;
        for (const auto m : midi)
        {
            const auto message = m.getMessage();
            if (message.isNoteOnOrOff())
                out.push_back ({ now + m.samplePosition, message.isNoteOn(), message.getChannel(),
                                 message.getNoteNumber(), message.getVelocity() });
        }
        now += samples;
        sent.insert (sent.end(), out.begin(), out.end());
        return out;
    }

    void run (int samples, int blockSize = 512)
    {
        while (samples > 0)
        {
            block (juce::jmin (samples, blockSize));
            samples -= blockSize;
        }
    }

    static juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }
    static juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

    // Notes of `list` that are note-ons, in order.
    static std::vector<int> onNotes (const std::vector<Sent>& list)
    {
        std::vector<int> notes;
        for (auto& s : list)
            if (s.on)
                notes.push_back (s.note);
        return notes;
    }

    // Per channel and pitch: note-ons minus note-offs of everything sent.
    std::map<std::pair<int, int>, int> balance() const
    {
        std::map<std::pair<int, int>, int> b;
        for (auto& s : sent)
            b[{ s.channel, s.note }] += s.on ? 1 : -1;
        return b;
    }
};
} // namespace ChordwickTest
