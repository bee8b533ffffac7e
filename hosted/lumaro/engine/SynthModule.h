#pragma once

// A router that publishes its parts by name: controls, modulation sources,
// destinations and switches, status values. Lookups search the module and
// then its sub-modules in order; every clone shares one ModuleData.

#include "hosted/lumaro/engine/ProcessorRouter.h"
#include "hosted/lumaro/engine/Smoothing.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro::rozoz
{
class SynthModule;

// A value the interface reads back. The audio thread refreshes it after a
// block; other threads read it lane by lane without tearing a lane.
struct StatusProbe
{
    explicit StatusProbe (const Output* src) : source (src) {}

    void refresh() { store (source->buffer[0]); }
    void store (poly_float v)
    {
        for (int i = 0; i < 4; ++i)
            lanes[i].store (v[i], std::memory_order_relaxed);
    }
    poly_float value() const
    {
        return poly_float (lanes[0].load (std::memory_order_relaxed), lanes[1].load (std::memory_order_relaxed),
                           lanes[2].load (std::memory_order_relaxed), lanes[3].load (std::memory_order_relaxed));
    }

    const Output* source;
    std::atomic<float> lanes[4] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
};

using ControlMap = std::map<std::string, Value*>;
using OutputMap = std::map<std::string, Output*>;

struct ModuleData
{
    std::vector<Processor*> monoProcessors;
    std::vector<SynthModule*> submodules;
    ControlMap controls;
    OutputMap modulationSources;
    std::map<std::string, std::unique_ptr<StatusProbe>> statusOutputs;
    // The modulated value of every modulatable control, published once per
    // block: the mono total (control value plus mono modulation) and, in the
    // voice handler, the newest voice's per-voice modulation.
    std::map<std::string, std::unique_ptr<StatusProbe>> monoReadouts, polyReadouts;
    std::map<std::string, Processor*> monoModDestinations;
    std::map<std::string, Processor*> polyModDestinations;
    OutputMap monoModulationTotals;
    OutputMap polyModulationTotals;
    std::map<std::string, ValueSwitch*> monoModSwitches;
    std::map<std::string, ValueSwitch*> polyModSwitches;
};

class SynthModule : public ProcessorRouter
{
public:
    SynthModule (int numInputs = 0, int numOutputs = 0);
    SynthModule (const SynthModule& other) = default;

    Processor* clone() const override { return new SynthModule (*this); }
    void setEnabled (bool enabled) override;

    virtual OutputMap& collectMonoModulationTotals();
    virtual OutputMap& collectPolyModulationTotals();
    virtual void alignToTime (double seconds) {}

    void addSubmodule (SynthModule* module) { data->submodules.push_back (module); }
    void placeInMonoRouter (Processor* p, bool listed);
    void setListedEnabled (bool enabled);

    ControlMap getControls() const;
    Output* getModulationSource (const std::string& name) const;
    StatusProbe* getStatusOutput (const std::string& name) const;
    const StatusProbe* getModulationReadout (const std::string& name, bool poly) const;
    Processor* getMonoModulationDestination (const std::string& name) const;
    Processor* getPolyModulationDestination (const std::string& name) const;
    ValueSwitch* getMonoModulationSwitch (const std::string& name) const;
    ValueSwitch* getPolyModulationSwitch (const std::string& name) const;
    OutputMap& collectModulationSources();
    void updateAllModulationSwitches();
    void addStatusProbe (const std::string& name, const Output* source);

    Value* makeControlValue (const std::string& name, bool audioRate, bool smooth);
    Output* makeMonoModulatedValue (const std::string& name, bool audioRate, bool smooth, Output* internalModulation);
    Output* makeMonoControl (const std::string& name, bool audioRate, bool smooth, Output* internalModulation = nullptr);
    Output* makePolyControl (const std::string& name, bool audioRate, bool smooth, Output* internalModulation = nullptr,
                             Input* reset = nullptr);
    Output* makeTempoSwitch (const std::string& name, Processor* freeFrequency, const Output* beatsPerSecond,
                             bool perVoice, Input* midiNote = nullptr);

    ModuleData& getData() const { return *data; }
    void registerModulationSource (const std::string& name, Output* out) { data->modulationSources[name] = out; }
    void registerControl (const std::string& name, Value* v) { data->controls[name] = v; }

    // The scaling stage a control-rate control gets for its scale kind.
    static Processor* makeScalingProcessor (int valueScale, float postOffset, float minimum, float maximum);

protected:
    std::shared_ptr<ModuleData> data;
};
} // namespace brvl_lumaro::rozoz
