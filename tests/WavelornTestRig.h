#pragma once

// Drives a Wavelorn engine without a processor: live parameter values held
// here, bound the way the processor binds its host parameters, and blocks of
// MIDI rendered into a buffer. Subclasses of the engines stand in for the
// voice render where a test needs a known voice signal.

#include "hosted/wavelorn/engine/WavelornEngine.h"
#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <gtest/gtest.h>

#include <deque>

namespace WavelornTest
{
using namespace brvl_wavelorn;

struct LiveValues
{
    std::deque<std::atomic<float>> values;

    LiveValues()
    {
        for (auto& row : getPatchParameterDefs())
            values.emplace_back (
                (float) (row.defaultValue - (row.kind == PatchParameterKind::choice ? row.minValue : 0)));
    }

    std::atomic<float>* find (const char* id)
    {
        const int i = findPatchParameterIndex (id);
        return i >= 0 ? &values[(size_t) i] : nullptr;
    }
    std::atomic<float>* find (const juce::String& id) { return find (id.toRawUTF8()); }

    void set (const char* id, float v)
    {
        auto* p = find (id);
        ASSERT_NE (p, nullptr) << id;
        p->store (v);
    }
};

// An engine whose voices each sound a constant, so the sample step's sums,
// fades and output stage can be read off directly.
template <typename Base>
struct SignalEngine : Base
{
    float level = 0.25f;
    int nanVoiceSamples = 0; // the next voice samples to come out as NaN

    void renderVoice (int v, const LayerParams& p, float& l, float& r, float* scratch) noexcept override
    {
        Base::renderVoice (v, p, l, r, scratch);
        l = r = level;
        if (nanVoiceSamples > 0)
        {
            --nanVoiceSamples;
            l = r = std::numeric_limits<float>::quiet_NaN();
        }
    }
};

template <typename EngineType>
struct Rig
{
    LiveValues live;
    EngineType engine;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;

    explicit Rig (double rate = 48000.0)
    {
        engine.bindPatchParameters ([this] (const juce::String& id) { return live.find (id); });
        engine.prepare (rate);
    }

    // One block of n samples of silent input with the queued MIDI.
    void render (int n = 64)
    {
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        engine.renderBlock (buffer, midi);
        midi.clear();
    }

    void note (int n, int velocity = 100, int at = 0)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) velocity), at);
    }
    void release (int n, int at = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, n), at); }
    void cc (int number, int value, int at = 0)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), at);
    }

    int voiceOf (int noteNumber) const
    {
        for (int v = 0; v < engineVoices; ++v)
            if (engine.voices[v].active && engine.voices[v].note == noteNumber)
                return v;
        return -1;
    }
};

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

} // namespace WavelornTest
