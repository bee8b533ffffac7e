#pragma once

// Penstroke test helpers: states built by hand, waiting for the render
// thread, and playing the processor in the card's 32-sample blocks.

#include "ConditionWait.h"
#include "hosted/penstroke/PenstrokeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace penstroke_test
{
using namespace brvl_penstroke;

inline juce::MemoryBlock stateOf (const DrawingState& s)
{
    juce::MemoryBlock m;
    writeDrawingState (s, m);
    return m;
}

inline juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (xml, m);
    return m;
}

// JUCE's binary wrapper around any text, well-formed or not.
inline juce::MemoryBlock binaryOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    const auto utf8 = text.toRawUTF8();
    const auto length = (int) std::strlen (utf8);
    out.writeInt (length + 1);
    out.write (utf8, (size_t) length + 1);
    return out.getMemoryBlock();
}

inline void restore (PenstrokeAudioProcessor& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); }

// Waits until the published image holds every render request made so far:
// the processor counts both, so no guess about the render thread's pace is
// needed. False only when the render thread has stopped for good.
inline bool waitForRender (const PenstrokeAudioProcessor& p)
{
    return brimvale::test::waitUntil ([&p] { return p.isImageCurrent(); });
}

// Plays `samples` in 32-sample blocks; returns the left channel (and the
// right in `right`, when given).
inline std::vector<float> play (PenstrokeAudioProcessor& p, int samples, std::vector<float>* right = nullptr, int channels = 2)
{
    std::vector<float> left;
    juce::AudioBuffer<float> block (channels, 32);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += 32)
    {
        p.processBlock (block, midi);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 32);
        if (right != nullptr)
            right->insert (right->end(), block.getReadPointer (channels - 1), block.getReadPointer (channels - 1) + 32);
    }
    return left;
}
} // namespace penstroke_test
