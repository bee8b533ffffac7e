#pragma once

// Drives a Kestrel engine or processor directly: notes in, samples out.

#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/engine/KestrelEngine.h"
#include "SignalTestSupport.h"

#include <cmath>
#include <vector>

namespace KestrelTest
{
using namespace brvl_kestrel;
using brimvale::test::rmsOf;
using brimvale::test::zeroCrossingFrequency;

inline KestrelMidiEvent event (int offset, int status, int data1, int data2)
{
    KestrelMidiEvent e;
    e.offset = offset;
    e.status = (uint8_t) status;
    e.data1 = (uint8_t) data1;
    e.data2 = (uint8_t) data2;
    return e;
}

// Renders `numSamples` (left channel) in blocks of `block`, the events given
// all going into the first block.
inline std::vector<float> render (KestrelEngine& engine, int numSamples, std::vector<KestrelMidiEvent> events = {},
                                  int block = 256, std::vector<float>* rightOut = nullptr)
{
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        engine.renderBlock (left.data() + start, right.data() + start, n, events.data(), (int) events.size());
        events.clear();
    }
    if (rightOut != nullptr) *rightOut = right;
    return left;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v)) return false;
    return true;
}

// One clean oscillator (a sine, no unison, second oscillator off) so that the
// rendered pitch reads straight off the zero crossings.
inline void singleSine (KestrelEngine& engine)
{
    engine.params[0] = 10.5f / 32.0f; // "Sin"
    engine.params[1] = 0.0f;
    engine.params[3] = 0.0f;
}

inline uint64_t newestStamp (const KestrelEngine& engine)
{
    uint64_t newest = 0;
    for (int i = 0; i < KestrelEngine::numVoices; ++i)
        newest = std::max (newest, engine.voice (i).startStamp);
    return newest;
}
} // namespace KestrelTest
