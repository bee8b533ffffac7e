#pragma once

// A voice handler with a small per-voice graph: a gate that follows each
// voice's note events (the voice killer) and a per-voice level that is
// summed over the voices.

#include "hosted/lumaro/engine/VoiceHandler.h"


namespace LumaroTest
{
using namespace brvl_lumaro::rozoz;
// Per voice: 1 from a note on until its note off or kill, then 0. Serves
// as the voice killer.
struct Gate : Processor
{
    Gate() : Processor (1, 1, true) {}
    Processor* clone() const override { return new Gate (*this); }
    void process (int) override
    {
        const Output* events = source (0);
        const poly_float on = select (poly_lane_mask::equal (events->triggerValue, 2.0f), 1.0f, 0.0f);
        gate = select (events->triggerMask, on, gate);
        outputBuffer()[0] = gate;
    }
    poly_float gate;
};

// Copies a per-voice control value into an audio-rate block.
struct Spread : Processor
{
    Spread() : Processor (1, 1, false) {}
    Processor* clone() const override { return new Spread (*this); }
    void process (int n) override
    {
        for (int k = 0; k < n; ++k)
            outputBuffer()[k] = inputValue (0);
    }
};

struct Rig
{
    VoiceHandler handler;
    cr::Value polyphony { 32.0f }, priority { 4.0f }, override_ { 0.0f };
    Gate* gate = new Gate();
    Spread* level = new Spread();
    Output* summed = nullptr;

    Rig()
    {
        handler.plug (polyphony.output(), VoiceHandler::kPolyphony);
        handler.plug (priority.output(), VoiceHandler::kVoicePriority);
        handler.plug (override_.output(), VoiceHandler::kVoiceOverride);
        gate->plug (handler.voiceOutput (VoiceHandler::kVoiceEvent), 0);
        handler.addProcessor (gate);
        level->plug (handler.voiceOutput (VoiceHandler::kActive), 0);
        handler.addProcessor (level);
        handler.setVoiceKiller (gate->output());
        summed = handler.registerOutput (level->output());
        handler.init();
    }

    void block (int n = 64) { handler.process (n); }
};
} // namespace LumaroTest
