#pragma once

// The way the drum-like sources are played: a rising edge on the first input
// (above 0.5) or a note-on restarts a voice. Run once for the patch, the module
// plays voice 0 from that input and up to 23 pool voices from notes, whose
// copy of the first input is held at 0 so a gate only ever plays voice 0.
//
// Audio thread only; nothing here allocates.

#include "modules/osc/OscVoiceHelpers.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace brimvale::physical
{

// Adds the voices that keys started on a global module to its outputs. The
// pool renders into a buffer of its own (renderVoiceSlots clears what it
// writes) from a copy of the inputs whose first one, the trigger, is held at 0.
inline void addOwnVoices (SynthModule& module, const StereoFrame* in, StereoFrame* out)
{
    if (module.heldSlotCount <= 0 || module.info == nullptr)
        return;
    StereoFrame inputs[maxConnectedInputs];
    const int n = juce::jlimit (1, maxConnectedInputs, module.getNumInputFrames());
    for (int i = 0; i < n; ++i)
        inputs[i] = in[i];
    inputs[0] = {};

    StereoFrame pool[maxConnectedInputs];
    module.renderVoiceSlots (inputs, pool);
    const int m = juce::jlimit (1, maxConnectedInputs, module.getNumOutputFrames());
    for (int i = 0; i < m; ++i)
    {
        out[i].left += pool[i].left;
        out[i].right += pool[i].right;
    }
}

class TriggeredVoiceModule : public PerVoiceStateModule<2>
{
public:
    TriggeredVoiceModule()
    {
        random.setSeed (1);
        random.setSeedRandomly();
    }

    // The exciter noise starts from a random seed per instance; a fixed one
    // makes a take repeatable.
    void setNoiseSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    bool takesNotesWhenGlobal() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        processVoice (0, in, out);
        runPoolVoices (in, out);
    }

    void noteOn (int voice, int note, bool) override
    {
        limiterNoteOn (voice);
        restart (voice, note);
    }

    void resetVoice (int voice) override
    {
        limiter.resetVoice (voice);
        limiter.restoreGain (voice);
        previousTrigger[voice] = 0.0f;
        clearVoice (voice);
    }

protected:
    // A restart from a note (note >= 0) or from a trigger edge (note = -1).
    virtual void restart (int voice, int note) = 0;
    virtual void clearVoice (int voice) = 0;

    void limiterNoteOn (int voice) noexcept
    {
        limiter.setVoiceCount (StandardVoices::voicesValue (*this));
        limiter.noteOn (voice);
    }

    // Note-off of the pitched members: released voices are muted first.
    void limiterNoteOff (int voice) noexcept
    {
        if (limiter.isHeld (voice))
            limiter.noteOff (voice);
    }

    // The voice's limiter gain, or a negative value when it is muted and
    // silent (then nothing else of the voice may be updated).
    float headGain (int voice) noexcept
    {
        const float g = limiter.gain (voice, sampleRate);
        return (limiter.isMuted (voice) && g <= 0.0f) ? -1.0f : g;
    }

    // The common start of a voice's sample: the limiter gain, or a negative
    // value after writing silence when the voice is muted and silent; then
    // the restart on a rising edge of the first input.
    float voiceHead (int voice, const StereoFrame* in, StereoFrame* out) noexcept
    {
        const float gain = headGain (voice);
        if (gain < 0.0f)
        {
            out[0] = {};
            return gain;
        }
        if (triggerEdge (voice, in[0].left))
            restart (voice, -1);
        return gain;
    }

    // Stores the trigger value and answers whether it rose through 0.5.
    bool triggerEdge (int voice, float value) noexcept
    {
        const bool edge = value > 0.5f && ! (previousTrigger[voice] > 0.5f);
        previousTrigger[voice] = value;
        return edge;
    }

    float noise() noexcept { return 2.0f * juce::jmin (random.nextFloat(), 0.99999994f) - 1.0f; }
    float uniform() noexcept { return juce::jmin (random.nextFloat(), 0.99999994f); }

    float gaussian() noexcept
    {
        const float u1 = uniform();
        const float u2 = uniform();
        return std::sqrt (-2.0f * std::log (juce::jmax (u1, 0.0000001f)))
               * std::cos (juce::MathConstants<float>::twoPi * u2);
    }

    static float decayFactor (float ms, float floorMs, double sr) noexcept
    {
        return (float) std::exp (-1.0 / ((double) juce::jmax (ms, floorMs) * 0.001 * sr));
    }

    VoiceLimiter limiter;
    juce::Random random;
    float previousTrigger[maxVoices] = {};

private:
    void runPoolVoices (const StereoFrame* in, StereoFrame* out) { addOwnVoices (*this, in, out); }
};

// The larger of the channel pressure and the voice's own pressure.
inline float voicePressure (const SynthModule& m, int voice) noexcept
{
    if (m.controllers == nullptr)
        return 0.0f;
    return juce::jmax (finiteOr0 (m.controllers->pressure), finiteOr0 (m.controllers->voicePressure[voice]));
}

// Fractional read d samples behind `writeIndex` in a ring of n samples.
inline float readLine (const float* line, int n, int writeIndex, double d) noexcept
{
    double q = writeIndex - d;
    while (q < 0.0)
        q += n;
    const int i = (int) q % n;
    const float t = (float) (q - std::floor (q));
    return line[i] * (1.0f - t) + line[(i + 1) % n] * t;
}

// One mono sample on both sides of the frame.
inline void writeMono (StereoFrame* out, float y) noexcept { out[0].left = out[0].right = y; }

// The standard port set of the triggered sources: first input, optional second
// control input, "audioOut", "midiIn".
inline std::vector<PortInfo> triggeredPorts (const juce::String& firstId, const juce::String& firstName,
                                             const juce::String& secondId = {}, const juce::String& secondName = {})
{
    std::vector<PortInfo> p { PortInfo::controlIn (firstId, firstName) };
    if (secondId.isNotEmpty())
        p.push_back (PortInfo::controlIn (secondId, secondName));
    p.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    p.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    return p;
}

inline ParamInfo logParam (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit)
{
    return ParamInfo (id, name, lo, hi, def, row, unit, true);
}

inline ParamInfo linParam (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit)
{
    return ParamInfo (id, name, lo, hi, def, row, unit, false);
}

} // namespace brimvale::physical
