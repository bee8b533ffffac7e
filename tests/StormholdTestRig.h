#pragma once

// Small drivers for Stormhold's tests: an engine rendered in blocks with
// notes at given samples, and a prepared processor run block by block.

#include "SignalTestSupport.h"
#include "ConditionWait.h"
#include "TestSupport.h"
#include "hosted/stormhold/engine/StormholdEngine.h"
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/engine/WavetableGenerator.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace stormhold_test
{
using namespace brvl_stormhold;
using namespace brvl_stormhold::stormhold;

constexpr double rate = 48000.0;

// The built-in table of a slot, built once for all of this binary's tests.
inline WavetablePtr builtinTable (int slot)
{
    static std::array<WavetablePtr, numWavetableSlots> built;
    static std::mutex lock;
    slot = std::clamp (slot, 0, numWavetableSlots - 1);
    const std::lock_guard<std::mutex> guard (lock);
    auto& table = built[(size_t) slot];
    if (table == nullptr)
        table = makeBuiltinWavetable (slot);
    return table;
}

struct Stereo
{
    std::vector<float> left, right;
};

// An engine at 48 kHz playing `sound` with the built-in table of each
// oscillator's slot.
struct EngineRig
{
    StormholdEngine engine;
    SoundParams sound;

    explicit EngineRig (const SoundParams& s = SoundParams(), int block = 512) : sound (s)
    {
        engine.prepare (rate, block);
        engine.ensureInsertDelayLines();
        setSound (s);
    }

    void setSound (const SoundParams& s)
    {
        sound = s;
        for (int i = 0; i < 3; ++i)
            engine.oscTables[(size_t) i] = builtinTable (s.oscWavetable[(size_t) i]);
        engine.setSound (sound);
    }

    // `n` samples; `atSample` (relative to this call) is called before each
    // block of `block` samples starts.
    Stereo render (int n, int block = 256, const std::function<void (int)>& atBlock = {}, double bpm = 0.0)
    {
        Stereo out;
        out.left.resize ((size_t) n);
        out.right.resize ((size_t) n);
        for (int done = 0; done < n;)
        {
            if (atBlock)
                atBlock (done);
            const int m = std::min (block, n - done);
            engine.setSound (sound);
            engine.render (out.left.data() + done, out.right.data() + done, m, bpm);
            done += m;
        }
        return out;
    }
};

// A processor prepared at 48 kHz in blocks of 32, as the card runs it.
struct ProcessorRig
{
    std::unique_ptr<StormholdProcessor> processor = std::make_unique<StormholdProcessor>();
    int block = 32;
    juce::AudioBuffer<float> blockBuffer { 2, block };
    juce::MidiBuffer noMidi;

    explicit ProcessorRig (int blockSize = 32) : block (blockSize) { processor->prepareToPlay (rate, block); }

    StormholdProcessor& operator*() { return *processor; }
    StormholdProcessor* operator->() { return processor.get(); }

    // Runs `n` samples in blocks; `midiAt` adds events for the block starting at a sample.
    Stereo run (int n, const std::function<void (int, juce::MidiBuffer&)>& midiAt = {})
    {
        Stereo out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < n; done += block)
        {
            buffer.clear();
            midi.clear();
            if (midiAt)
                midiAt (done, midi);
            processor->processBlock (buffer, midi);
            for (int i = 0; i < block && done + i < n; ++i)
            {
                out.left.push_back (buffer.getSample (0, i));
                out.right.push_back (buffer.getSample (1, i));
            }
        }
        return out;
    }

    // A note held from sample 0 for `held` samples, then released; `n` in all.
    Stereo playNote (int note, int held, int n, int velocity = 100)
    {
        return run (n, [&] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
            if (start <= held && held < start + block)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), held - start);
        });
    }

    // One block with no notes, on a buffer kept from block to block as the
    // card keeps its own.
    void processBlock() { processor->processBlock (blockBuffer, noMidi); }

    // The timer's work and the table builds, done now.
    void settle()
    {
        processor->timerCallback();
        ASSERT_TRUE (processor->waitForTableBuilds (brimvale::test::stoppedWorkerGuardMs));
        processor->timerCallback();
    }
};

// Keeps the default wavetable folder of this test process empty around a
// test (processors made meanwhile read it at construction).
struct EmptyDefaultFolder
{
    EmptyDefaultFolder() { getDefaultWavetableFolder().deleteRecursively(); }
    ~EmptyDefaultFolder() { getDefaultWavetableFolder().deleteRecursively(); }
};

// A zip archive of the entries, in order.
inline juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 6, name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline juce::AudioParameterFloat* knobParameter (StormholdProcessor& p, int index)
{
    return dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter ("k" + juce::String (index)));
}

inline float rawValue (StormholdProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace stormhold_test
