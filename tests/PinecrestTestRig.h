#pragma once

// Drives a Pinecrest processor the way its card does: prepared blocks, notes
// at sample positions, parameters set by their plain values.

#include "hosted/pinecrest/engine/PinecrestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace PinecrestTest
{
using brvl_pinecrest::PinecrestAudioProcessor;

inline void set (PinecrestAudioProcessor& p, const juce::String& id, double plain)
{
    ASSERT_NE (p.state.getParameter (id), nullptr) << id;
    brvl_pinecrest::setParameterPlain (p.state, id, plain);
}

inline float plain (PinecrestAudioProcessor& p, const juce::String& id)
{
    auto* value = p.state.getRawParameterValue (id);
    return value != nullptr ? value->load() : std::nanf ("");
}

struct Note
{
    int at = 0; // samples from the start of the render
    int note = 69;
    int velocity = 127; // 0: note-off
};

// Left and right of `numSamples` samples in blocks of `block`, with notes.
struct Render
{
    std::vector<float> left, right;
};

inline Render render (PinecrestAudioProcessor& p, int numSamples, const std::vector<Note>& notes = {}, int block = 256,
                      int channels = 2)
{
    Render out;
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += block)
    {
        const int n = juce::jmin (block, numSamples - start);
        buffer.setSize (channels, n, false, false, true);
        midi.clear();
        for (const auto& note : notes)
            if (note.at >= start && note.at < start + n)
                midi.addEvent (note.velocity > 0 ? juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity)
                                                 : juce::MidiMessage::noteOff (1, note.note),
                               note.at - start);
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (channels > 1 ? 1 : 0, i));
        }
    }
    return out;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float s : x)
        if (! std::isfinite (s))
            return false;
    return true;
}

inline std::vector<float> slice (const std::vector<float>& x, size_t from, size_t to)
{
    return std::vector<float> (x.begin() + (std::ptrdiff_t) from,
                               x.begin() + (std::ptrdiff_t) juce::jmin (to, x.size()));
}

// A native patch that plays a plain saw at the note's pitch: octaves 0,
// no detune, no chorus or width, an open filter without resonance.
inline void plainNativeSaw (PinecrestAudioProcessor& p)
{
    namespace ids = brvl_pinecrest::ids;
    set (p, ids::engine, 0);
    for (const auto& id : { ids::o1_oct_a, ids::o1_oct_b, ids::o2_oct_a, ids::o2_oct_b })
        set (p, id, 2);
    for (const auto& id : { ids::o1_wave_a, ids::o1_wave_b, ids::o2_wave_a, ids::o2_wave_b })
        set (p, id, 2);
    set (p, ids::o1_detune, 0);
    set (p, ids::h_wet, 0);
    set (p, ids::spread, 0);
    set (p, ids::f_cut, 1500);
    set (p, ids::f_res, 0);
    set (p, ids::f_depth, 0);
    set (p, ids::f_type, 1);
    set (p, ids::drive, 0);
    set (p, ids::a_att, 0.001);
    set (p, ids::a_sus, 1.0);
    set (p, ids::a_rel, 0.05);
}
} // namespace PinecrestTest
