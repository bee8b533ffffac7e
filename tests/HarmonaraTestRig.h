/*
 * Plays a HarmonaraProcessor directly, without a host, so that a test can set it up, hear it and
 * inspect it. Parameters go in as plain values and a note comes back as a vector of samples. The
 * state leaves as bytes or as XML, and XML can be loaded back through the same binary form, which
 * lets a test edit a saved state before restoring it.
 */
#pragma once

// Shared helpers of the Harmonara tests: setting plain values, rendering a
// held note, and the processor's state as bytes.

#include "hosted/harmonara/HarmonaraProcessor.h"

#include <vector>

namespace HarmonaraTest
{
using brvl_harmonara::HarmonaraProcessor;

inline void set (HarmonaraProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    // A fatal assertion leaves only this helper: an unknown id fails the test, but the caller's
    // next lines still run.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline juce::MemoryBlock stateOf (HarmonaraProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXmlOf (HarmonaraProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void restore (HarmonaraProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Left channel of `seconds` of one note held from sample 0, in blocks of
// `block` samples.
inline std::vector<float> renderNote (HarmonaraProcessor& p, double rate, int note, double seconds, int block = 512,
                                      float velocity = 0.8f)
{
    p.prepareToPlay (rate, block);
    const int total = (int) (seconds * rate);
    std::vector<float> left;
    left.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < total; done += block)
    {
        juce::MidiBuffer midi;
        // No note-off ever follows, so the note is still held when the render returns.
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        // The last block is processed whole but only its wanted part is kept: 480 samples in
        // blocks of 512 make one block, cut to 480.
        const int n = std::min (block, total - done);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return left;
}

inline brvl_harmonara::HarmonaraVoice* soundingVoice (HarmonaraProcessor& p)
{
    for (int i = 0; i < brvl_harmonara::numVoices; ++i)
        if (auto* v = p.getHarmonaraVoice (i))
            if (v->engines[0].isSounding() || v->engines[1].isSounding())
                return v;
    return nullptr;
}
} // namespace HarmonaraTest
