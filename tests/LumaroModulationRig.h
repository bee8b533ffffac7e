/*
 * Builds a small voice graph in which an LFO can be linked to one per-voice control and the result
 * observed from outside. The constructor wires the modules, initialises the handler and fills in a
 * modulation change, but leaves the link unmade. A test plays a note, passes that change to the
 * links object to connect or disconnect it, and renders blocks while reading the summed output.
 * The destructor takes the connection's processor out of the handler before either is destroyed.
 */
#pragma once

// A voice handler with an LFO, a per-voice control ("osc_1_transpose") read
// back through a summed output, and one modulation connection between them.

#include "LumaroTestRig.h"
#include "hosted/lumaro/engine/Lfo.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/state/LineGenerator.h"

namespace LumaroTest
{
struct LinkedLfoRig
{
    Rig rig;
    brvl_lumaro::LineGenerator shape;
    cr::Value beatsPerSecond { 8.0f };
    // Index 0 goes with the control names starting "modulation_1_". Declared after the rig, the
    // connection is destroyed before the handler that runs its processor.
    ModulationConnection connection { 0 };
    ModulationLinks links;
    modulation_change change;
    Output* heard = nullptr;

    LinkedLfoRig()
    {
        shape.initTriangle();
        shape.render();
        VoiceHandler& handler = rig.handler;
        auto* lfo = new LfoModule ("lfo_1", &shape, beatsPerSecond.output());
        // The LFO takes its note trigger from the handler's retrigger output, so it follows the
        // voices' notes.
        lfo->plug (handler.voiceOutput (VoiceHandler::kRetrigger), LfoModule::kNoteTrigger);
        handler.addProcessor (lfo);
        handler.addSubmodule (lfo);

        auto* destination = new SynthModule();
        handler.addProcessor (destination);
        handler.addSubmodule (destination);
        auto* probe = new Spread();
        // The control is created on the inner module, yet the lookups below find its sums and
        // switches by name through the handler.
        probe->plug (destination->makePolyControl ("osc_1_transpose", false, false), 0);
        handler.addProcessor (probe);
        // The test reads this registered output, not the probe's per-voice buffer.
        heard = handler.registerOutput (probe->output());

        ModulationConnectionProcessor* processor = connection.processor.get();
        handler.addProcessor (processor);
        handler.addSubmodule (processor);
        processor->plug (handler.makePolyControl ("modulation_1_amount", false, false), ModulationConnectionProcessor::kModulationAmount);
        processor->plug (handler.makePolyControl ("modulation_1_power", false, false), ModulationConnectionProcessor::kModulationPower);
        processor->plug (handler.voiceOutput (VoiceHandler::kVoiceReset), ModulationConnectionProcessor::kReset);
        // One spare input per modulation sum, made now, so linking allocates nothing.
        handler.getMonoModulationDestination ("osc_1_transpose")->reserveInputs (2);
        handler.getPolyModulationDestination ("osc_1_transpose")->reserveInputs (2);
        handler.init();
        // The processor starts disabled, so until a link is made the control holds still.
        processor->setEnabled (false);
        handler.getControls()["modulation_1_amount"]->set (1.0f);

        change.source = lfo->output (0);
        change.monoDestination = handler.getMonoModulationDestination ("osc_1_transpose");
        change.polyDestination = handler.getPolyModulationDestination ("osc_1_transpose");
        change.monoSwitch = handler.getMonoModulationSwitch ("osc_1_transpose");
        change.polySwitch = handler.getPolyModulationSwitch ("osc_1_transpose");
        // With the amount at 1, a source swing of 1 moves the control by 10 units, far above the
        // movement of 1 the test looks for.
        change.destinationScale = 10.0f;
        change.processor = processor;
    }

    // The connection's processor belongs to the bank, not to the router.
    ~LinkedLfoRig() { rig.handler.removeProcessor (connection.processor.get()); }
};
} // namespace LumaroTest
