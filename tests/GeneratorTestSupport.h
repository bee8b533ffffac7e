#pragma once

// What the generator tests share: a patch's text for comparing two builds,
// and a rendered chord for hearing one.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <vector>

namespace brimvale::test
{
// The patch's modules of one type, in patch order.
inline std::vector<ModuleInstance*> ofType (BrimvaleZuzaderAudioProcessor& p, const juce::String& type)
{
    std::vector<ModuleInstance*> found;
    for (auto& m : p.modules)
        if (m->info->id == type)
            found.push_back (m.get());
    return found;
}

inline juce::String patchText (BrimvaleZuzaderAudioProcessor& p)
{
    auto xml = p.writePatchXml (false, nullptr);
    return xml != nullptr ? xml->toString() : juce::String();
}

// Renders a second of a C major chord through the patch.
inline std::vector<float> renderChord (BrimvaleZuzaderAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    for (int note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 94; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
    }
    return out;
}
// Renders `blocks` blocks of 512 of one held key (none when `key` < 0), offline
// as the render command does, so cards that build their tables in the
// background have them before they play.
inline std::vector<float> renderKey (BrimvaleZuzaderAudioProcessor& p, int key = 60, int blocks = 94)
{
    p.setNonRealtime (true);
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    if (key >= 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
    }
    return out;
}
} // namespace brimvale::test
