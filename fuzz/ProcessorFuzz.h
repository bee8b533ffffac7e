#pragma once

// What the fuzz targets of the hosted sub-instruments' states share.

#include "engine/PatchFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// A target's libFuzzer start-up that does no more than write its seed files
// when asked.
#define BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS(writeSeeds)                                                                \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                                                \
    {                                                                                                                  \
        brimvale::fuzz::writeSeedsWhenAsked (writeSeeds);                                                              \
        return 0;                                                                                                      \
    }

namespace brimvale::fuzz
{
// Where the fuzz script asks for seed files (BRIMVALE_FUZZ_WRITE_SEEDS names
// a folder), hands that folder to the target's writer of them.
inline void writeSeedsWhenAsked (void (*writeSeeds) (const juce::File&))
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
}

// One prepared processor for the whole run, never destroyed: JUCE's
// singletons go with the process, and a processor that outlived them would
// crash on the way out.
template <typename Processor>
Processor& processorForTheRun (double sampleRate = 48000.0, int blockSize = 32)
{
    static auto* p = [=] {
        auto* made = new Processor();
        made->prepareToPlay (sampleRate, blockSize);
        return made;
    }();
    return *p;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
// A state in JUCE's binary XML form or as XML text, or null.
inline std::unique_ptr<juce::XmlElement> xmlOfState (const juce::MemoryBlock& state)
{
    if (state.getSize() >= 8 && std::memcmp (state.getData(), "VC2!", 4) == 0)
        return parseBinaryXmlSafely (state.getData(), state.getSize());
    const auto text = textFromUntrustedBytes (state.getData(), state.getSize());
    return text.trimStart().startsWithChar ('<') ? parseXmlSafely (text) : nullptr;
}

// Two attribute texts that are the same, or the same number up to a float's
// rounding. A parameter's stored text stays as it came while its value does
// not move, so one of the two may be a number with more after it ("0.009S"),
// which every reader takes as the number it starts with.
inline bool sameAttributeText (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return true;
    auto numeric = [] (const juce::String& t) {
        return t.isNotEmpty() && t.containsOnly ("0123456789.-+eE") && t.containsAnyOf ("0123456789");
    };
    auto startsAsNumber = [] (const juce::String& t) {
        const auto start = t.trimStart();
        return start.isNotEmpty() && juce::String ("0123456789.-+").containsChar (start[0])
               && start.initialSectionContainingOnly ("0123456789.-+eE").containsAnyOf ("0123456789");
    };
    if (! (numeric (a) && startsAsNumber (b)) && ! (numeric (b) && startsAsNumber (a)))
        return false;
    const auto x = a.getDoubleValue(), y = b.getDoubleValue();
    return std::isfinite (x) && std::isfinite (y)
           && std::abs (x - y) <= 1.0e-5 * std::max ({ 1.0e-30, std::abs (x), std::abs (y) });
}

// Where two elements first differ, as a path and what each holds there, or
// an empty text when they are the same (numbers up to a float's rounding).
inline juce::String xmlDifference (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& path = {})
{
    if (a.isTextElement() || b.isTextElement())
        return a.isTextElement() && b.isTextElement() && a.getText() == b.getText()
                   ? juce::String()
                   : path + ": text \"" + a.getText().substring (0, 80) + "\" against \""
                         + b.getText().substring (0, 80) + "\"";
    const auto here = path + "/" + a.getTagName();
    if (a.getTagName() != b.getTagName())
        return here + ": tag " + b.getTagName();
    if (a.getNumAttributes() != b.getNumAttributes())
        return here + ": " + juce::String (a.getNumAttributes()) + " attributes against "
               + juce::String (b.getNumAttributes());
    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i)
            || ! sameAttributeText (a.getAttributeValue (i), b.getAttributeValue (i)))
            return here + ": " + a.getAttributeName (i) + "=\"" + a.getAttributeValue (i).substring (0, 80)
                   + "\" against " + b.getAttributeName (i) + "=\"" + b.getAttributeValue (i).substring (0, 80) + "\"";
    if (a.getNumChildElements() != b.getNumChildElements())
        return here + ": " + juce::String (a.getNumChildElements()) + " children against "
               + juce::String (b.getNumChildElements());
    int index = 0;
    for (auto *x = a.getFirstChildElement(), *y = b.getFirstChildElement(); x != nullptr;
         x = x->getNextElement(), y = y->getNextElement(), ++index)
        if (auto difference = xmlDifference (*x, *y, here + "[" + juce::String (index) + "]"); difference.isNotEmpty())
            return difference;
    return {};
}

// A fresh instance given a saved state must save that state again. In an
// XML state a number may come back one float rounding away: JUCE writes a
// stored value back only when its parameter moves, so an instance that held
// a value next to it before keeps the stored text, and a fresh one writes
// the value it holds. Every other byte must be the same, except what the
// processor's reader is meant to leave out: forgetReadLosses removes that
// from both states before they are compared.
template <typename Processor>
void requireStateReadsBackItself (const juce::MemoryBlock& state,
                                  void (*forgetReadLosses) (juce::XmlElement&) = nullptr)
{
    Processor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    const auto again = stateOf (q);
    if (again == state)
        return;
    const auto a = xmlOfState (state), b = xmlOfState (again);
    if (a == nullptr || b == nullptr)
        std::abort();
    if (forgetReadLosses != nullptr)
    {
        forgetReadLosses (*a);
        forgetReadLosses (*b);
    }
    if (const auto difference = xmlDifference (*a, *b); difference.isNotEmpty())
    {
        std::fprintf (stderr, "the state read back differs at %s\n", difference.toRawUTF8());
        std::abort();
    }
}

// No restore may leave a parameter without a finite value.
inline void requireFiniteParameters (juce::AudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();
}

// One 32-sample block of a quiet stereo sine through the processor must come
// out finite; an instrument is given a note to play (noteToPlay >= 0).
inline void requireFiniteQuietBlock (juce::AudioProcessor& p, int noteToPlay = -1)
{
    juce::AudioBuffer<float> buffer (2, 32);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (c, i, 0.3f * std::sin (0.2f * (float) (i + c)));
    juce::MidiBuffer midi;
    if (noteToPlay >= 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, noteToPlay, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();
}

// The whole check of a processor whose state is its parameter tree: the
// bytes restored into the run's instance, then finite parameters, a finite
// block and a state that reads back to itself.
template <typename Processor>
void requireParameterStateSurvives (const void* data, size_t size)
{
    auto& p = processorForTheRun<Processor>();
    p.setStateInformation (data, (int) size);
    requireFiniteParameters (p);
    requireFiniteQuietBlock (p);
    requireStateReadsBackItself<Processor> (stateOf (p));
}
} // namespace brimvale::fuzz
