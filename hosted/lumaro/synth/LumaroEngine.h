#pragma once

// What the synth base needs of a sound engine: its controls by name, one
// rendered stereo block at a time, the voice section that takes notes,
// pedals and wheels, and the modulation routing. The synth base talks to
// the engine only through this, so the engine behind it can change.

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/VoiceHandler.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro
{
class LineGenerator;
class Tuning;
class WavetableFrameSink;
namespace rozoz
{
class Sample;
class StereoRing;
}

class LumaroEngine
{
public:
    static constexpr int kMaxBlock = 128;
    static constexpr int kNumOscillators = 3;

    virtual ~LumaroEngine() = default;

    virtual rozoz::ControlMap getControls() const = 0;
    virtual void setSampleRate (int rate) = 0;
    virtual int getSampleRate() const = 0;
    virtual void updateAllModulationSwitches() = 0;
    virtual void setOversamplingAmount (int amount, int sampleRate) = 0;
    // Whether that factor at that rate is what the engine last applied.
    virtual bool isOversamplingApplied (int amount, int sampleRate) const { return false; }
    virtual void setBpm (float bpm) = 0;
    virtual void correctToTime (double seconds) = 0;

    // Renders at most kMaxBlock samples; the frames hold left in lane 0 and
    // right in lane 1.
    virtual void process (int numSamples) = 0;
    virtual const rozoz::poly_float* getOutputFrames() const = 0;

    virtual rozoz::VoiceHandler& getVoiceHandler() = 0;
    virtual void allSoundsOff() = 0;
    virtual void setTuning (const Tuning* tuning) = 0;

    virtual rozoz::Output* getModulationSource (const std::string& name) const = 0;
    virtual rozoz::Processor* getMonoModulationDestination (const std::string& name) const = 0;
    virtual rozoz::Processor* getPolyModulationDestination (const std::string& name) const = 0;
    virtual rozoz::ValueSwitch* getMonoModulationSwitch (const std::string& name) const = 0;
    virtual rozoz::ValueSwitch* getPolyModulationSwitch (const std::string& name) const = 0;
    virtual rozoz::StatusProbe* getStatusOutput (const std::string& name) const = 0;
    // Any thread: a modulatable control's modulated value as the audio
    // thread last published it (mono: value plus mono modulation; poly: the
    // newest voice's own modulation, or the no-voice marker). Null for a
    // name that is no modulatable control.
    virtual const rozoz::StatusProbe* getModulationReadout (const std::string& name, bool poly) const = 0;
    // Message thread: the engine's outputs by name (modulation sources, and
    // the total and per-voice modulation of every modulatable control), as
    // an interface reads them back. They live as long as the engine.
    virtual rozoz::OutputMap getModulationSources() = 0;
    virtual rozoz::OutputMap getMonoModulationOutputs() = 0;
    virtual rozoz::OutputMap getPolyModulationOutputs() = 0;
    // Audio thread (or with processing paused).
    virtual void connectModulation (const rozoz::modulation_change& change) = 0;
    virtual void disconnectModulation (const rozoz::modulation_change& change) = 0;
    virtual std::vector<std::unique_ptr<rozoz::ModulationConnection>>& getModulationBank() = 0;
    virtual bool isSourceOwnerEnabled (const std::string& name) const = 0;
    virtual void enableSourceOwner (const std::string& name) = 0;
    virtual void disableSourceOwner (const std::string& name) = 0;
    virtual void disableUnnecessaryModSources() = 0;

    virtual LineGenerator* getLfoShape (int index) = 0;
    // The oscillator's frame store, or null when the engine has none.
    virtual WavetableFrameSink* getWavetable (int oscillator) = 0;
    virtual void setOscillatorShape (int oscillator, LineGenerator* shape) = 0;
    virtual void setOscillatorRandomSeed (int oscillator, int seed) = 0;

    // The sampler's sample as its JSON object; loading answers false with a
    // reason and leaves the sample as it was.
    virtual nlohmann::json sampleToJson() const = 0;
    virtual bool sampleFromJson (const nlohmann::json& data, std::string& error) = 0;
    virtual void initSample() = 0;
    // The sampler's sample the interface shows and loads in place, or null.
    virtual rozoz::Sample* getSample() { return nullptr; }
    // Audio thread: the equalizer's input ring (null without an equalizer)
    // and the oversampling factor the engine last applied.
    virtual const rozoz::StereoRing* getEqualizerMemory() const { return nullptr; }
    virtual int getOversamplingAmount() const { return 1; }
};

// The engine a new synth base gets.
std::unique_ptr<LumaroEngine> createLumaroEngine();
} // namespace brvl_lumaro
