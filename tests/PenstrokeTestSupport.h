#pragma once

// Penstroke test helpers: states built by hand, waiting for the render
// thread, and playing the processor in the card's 32-sample blocks.

#include "hosted/penstroke/PenstrokeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <thread>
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

// Waits until the render thread has nothing left; false after `seconds`.
inline bool waitForRender (const PenstrokeAudioProcessor& p, double seconds = 10.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    // A request is taken a moment after it is made: settle twice in a row.
    int quiet = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        quiet = p.hasRenderWork() ? 0 : quiet + 1;
        if (quiet >= 3)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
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
