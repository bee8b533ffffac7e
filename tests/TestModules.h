#pragma once

// Small module types registered by the test binaries only ("util.test*"),
// and a back door into the processor for tests of the engine core.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace brimvale::test
{
// Live instances of every test module type, to catch leaks and early frees.
std::atomic<int>& liveTestModules();

struct Counted : SynthModule
{
    Counted() { ++liveTestModules(); }
    ~Counted() override { --liveTestModules(); }
};

struct TestOscillator : Counted
{
    double phase[maxVoices] = {};
    double freq[maxVoices] = {};
    float level[maxVoices] = {};
    int noteOns = 0, noteOffs = 0, voiceResets = 0, retriggers = 0;

    int getVoiceMode() const override { return 1; }
    double getReleaseSeconds() const override { return 0.1; }
    void noteOn (int v, int note, bool retrigger) override
    {
        ++noteOns;
        retriggers += retrigger ? 1 : 0;
        freq[v] = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }
    void setVelocity (int v, float velocity) override { level[v] = velocity; }
    void noteOff (int) override { ++noteOffs; }
    void resetVoice (int v) override
    {
        ++voiceResets;
        phase[v] = 0.0;
        level[v] = 0.0f;
    }
    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        const float s = (float) std::sin (phase[v] * juce::MathConstants<double>::twoPi) * level[v]
                        * getParamValue (0);
        phase[v] += freq[v] / sampleRate;
        phase[v] -= std::floor (phase[v]);
        out[0] = { s, s };
    }
};

struct TestOutput : Counted
{
    StereoFrame last;
    bool isAudioOutput() const override { return true; }
    float getSoftClipAmount() const override { return knobs[0]; }
    void process (const StereoFrame* in, StereoFrame*) override { last = in[0]; }
    void getAudioOutput (float& l, float& r) override
    {
        l = last.left;
        r = last.right;
    }
};

// Passes its input on; runs per voice when fed by a per-voice module.
struct TestGain : Counted
{
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { out[0] = { in[0].left * knobs[0], in[0].right * knobs[0] }; }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override { process (in, out); }
    int getLatencySamples() const override { return (int) knobs[1]; }
};

// Produces a non-finite sample when its "poison" knob is set.
struct TestPoison : Counted
{
    int resets = 0;
    void reset() override { ++resets; }
    void process (const StereoFrame*, StereoFrame* out) override
    {
        const float v = knobs[0] > 0.5f ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
        out[0] = { v, v };
    }
};

// A slow LFO that follows the voices of what it is wired to.
struct TestLfo : Counted
{
    int getVoiceMode() const override { return 1; }
    bool followsWiredVoices() const override { return true; }
    void process (const StereoFrame*, StereoFrame* out) override { out[0] = { 0.5f, 0.5f }; }
    void processVoice (int, const StereoFrame*, StereoFrame* out) override { out[0] = { 0.5f, 0.5f }; }
};

// A constant control source with absolute or relative outputs.
struct TestConstant : Counted
{
    bool hasAbsoluteOutputs() const override { return knobs[1] > 0.5f; }
    void process (const StereoFrame*, StereoFrame* out) override { out[0] = { knobs[0], knobs[0] }; }
};
} // namespace brimvale::test

struct ProcessorTestAccess
{
    using P = BrimvaleZuzaderAudioProcessor;

    // Adds an instance straight into the patch (no edit operation) and returns its id.
    static int add (P& p, const juce::String& typeId, int id = -1);
    static void cable (P& p, int from, const juce::String& out, int to, const juce::String& in)
    {
        p.cables.push_back ({ from, out, to, in });
    }
    static void link (P& p, int from, const juce::String& out, int to, const juce::String& param, float depth,
                      bool bipolar = true)
    {
        ParamCable c;
        c.fromModule = from;
        c.fromSocket = out;
        c.toModule = to;
        c.param = param;
        c.depth = depth;
        c.bipolar = bipolar;
        p.paramCables.push_back (c);
    }
    static size_t retiredCount (const P& p) { return p.retiredObjects.size(); }
    static std::shared_ptr<P::ProcessGraph> graph (const P& p) { return p.currentGraph; }
    static void setAudioInBlock (P& p, bool inBlock) { p.audioInBlock.store (inBlock); }
    static juce::uint64 ackGeneration (const P& p) { return p.ackGeneration.load(); }
    static bool resetPending (const P& p) { return p.resetRequested.load(); }
    static bool heldByPedal (const P& p, int note) { return p.sustainedNotes[note]; }
    static juce::SpinLock& uiMidiLock (P& p) { return p.uiMidiLock; }
    // Takes an instance out of the patch the way removal does (retired, not freed).
    static void removeForTest (P& p, int id)
    {
        for (auto it = p.modules.begin(); it != p.modules.end(); ++it)
            if ((*it)->id == id)
            {
                p.retireInstance (*it);
                p.modules.erase (it);
                return;
            }
    }
};
