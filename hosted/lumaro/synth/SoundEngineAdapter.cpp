// The synth base's engine: Lumaro's sound engine, with every control of
// the parameter table that no processor of it reads yet held as a plain
// value, so presets keep those settings until their processors exist.

#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SoundEngine.h"
#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <juce_core/juce_core.h>

namespace brvl_lumaro
{
namespace
{
using namespace rozoz;

class SoundEngineAdapter final : public LumaroEngine
{
public:
    SoundEngineAdapter()
    {
        controls = engine.getControls();
        for (const ValueDetails* d : Parameters::getDetailsList())
            if (controls.count (d->id) == 0)
            {
                auto& held = extra[d->id];
                held = std::make_unique<cr::Value> (d->defaultValue);
                controls[d->id] = held.get();
            }
    }

    ControlMap getControls() const override { return controls; }
    void setSampleRate (int rate) override { engine.setSampleRate (std::max (1, rate)); }
    int getSampleRate() const override { return engine.getSampleRate(); }
    void updateAllModulationSwitches() override { engine.updateAllModulationSwitches(); }
    void setOversamplingAmount (int amount, int rate) override { engine.setOversamplingAmount (amount, rate); }
    int getOversamplingAmount() const override { return std::max (1, engine.getLastOversamplingAmount()); }
    const rozoz::StereoRing* getEqualizerMemory() const override { return engine.equalizerSpectrumMemory(); }
    bool isOversamplingApplied (int amount, int rate) const override
    {
        return engine.getLastOversamplingAmount() == amount && engine.getLastSampleRate() == rate;
    }
    void setBpm (float bpm) override { engine.setBpm (bpm); }
    void correctToTime (double seconds) override { engine.alignToTime (seconds); }
    void process (int n) override { engine.process (std::min (n, (int) kMaxBlock)); }
    const poly_float* getOutputFrames() const override { return engine.output (0)->buffer; }

    VoiceHandler& getVoiceHandler() override { return *engine.getVoiceHandler(); }
    void allSoundsOff() override { engine.allSoundsOff(); }
    void setTuning (const Tuning* t) override { engine.setTuning (t); }

    Output* getModulationSource (const std::string& n) const override { return engine.getModulationSource (n); }
    Processor* getMonoModulationDestination (const std::string& n) const override
    {
        return engine.getMonoModulationDestination (n);
    }
    Processor* getPolyModulationDestination (const std::string& n) const override
    {
        return engine.getPolyModulationDestination (n);
    }
    ValueSwitch* getMonoModulationSwitch (const std::string& n) const override
    {
        return engine.getMonoModulationSwitch (n);
    }
    ValueSwitch* getPolyModulationSwitch (const std::string& n) const override
    {
        return engine.getPolyModulationSwitch (n);
    }
    StatusProbe* getStatusOutput (const std::string& n) const override { return engine.getStatusOutput (n); }
    const StatusProbe* getModulationReadout (const std::string& n, bool poly) const override
    {
        return engine.getModulationReadout (n, poly);
    }
    OutputMap getModulationSources() override { return engine.collectModulationSources(); }
    OutputMap getMonoModulationOutputs() override { return engine.collectMonoModulationTotals(); }
    OutputMap getPolyModulationOutputs() override { return engine.collectPolyModulationTotals(); }
    void connectModulation (const modulation_change& c) override { engine.connectModulation (c); }
    void disconnectModulation (const modulation_change& c) override { engine.disconnectModulation (c); }
    std::vector<std::unique_ptr<ModulationConnection>>& getModulationBank() override
    {
        return engine.getModulationBank();
    }
    bool isSourceOwnerEnabled (const std::string& n) const override { return engine.isSourceOwnerEnabled (n); }
    void enableSourceOwner (const std::string& n) override { engine.enableSourceOwner (n); }
    void disableSourceOwner (const std::string& n) override { engine.disableSourceOwner (n); }
    // The optional modulators only (LFOs, envelopes 2 to 6, the random
    // sources): the voice router and the controls that own the other
    // sources keep running. A later connect switches on what it needs.
    void disableUnnecessaryModSources() override { engine.disableOptionalModulators(); }

    LineGenerator* getLfoShape (int i) override { return engine.getLfoShape (std::clamp (i, 0, 7)); }
    WavetableFrameSink* getWavetable (int i) override
    {
        if (auto* oscillator = findOscillatorModule (std::clamp (i, 0, 2)))
            return oscillator->getWavetable().get();
        return nullptr;
    }
    // The custom warp and the random table reach every voice's copy of the
    // oscillator: the copies share the prototype's slots. The seed is read
    // as the stage modules read it, so a split plays the same table.
    void setOscillatorShape (int i, LineGenerator* shape) override
    {
        if (auto* oscillator = findOscillator (i))
            oscillator->setMorphCurve (shape);
    }
    void setOscillatorRandomSeed (int i, int seed) override
    {
        if (auto* oscillator = findOscillator (i))
            oscillator->setRandomValues (RandomValues::getForSeed (seed & 0x7fffffff));
    }

    rozoz::Sample* getSample() override { return engine.getSample().get(); }
    nlohmann::json sampleToJson() const override
    {
        const auto sample = engine.getSample();
        return sample != nullptr ? sample->stateToJson() : nlohmann::json::object();
    }
    bool sampleFromJson (const nlohmann::json& data, std::string& error) override
    {
        const auto sample = engine.getSample();
        if (sample == nullptr)
            return true;
        if (! data.is_object())
        {
            error = "The sample is not an object.";
            return false;
        }
        return sample->jsonToState (data, &error);
    }
    // The sample a new sampler holds: a second of white noise from a fresh
    // generator, which takes the next value of the engine's seed counter.
    void initSample() override
    {
        if (const auto sample = engine.getSample())
            sample->fillDefaultNoise();
    }

private:
    OscillatorModule* findOscillatorModule (int i)
    {
        if (i < 0 || i > 2)
            return nullptr;
        if (auto* producers = dynamic_cast<ProducersModule*> (engine.getVoiceHandler()->getProducers()))
            return dynamic_cast<OscillatorModule*> (producers->getOscillator (i));
        return nullptr;
    }
    SynthOscillator* findOscillator (int i)
    {
        auto* module = findOscillatorModule (i);
        return module != nullptr ? module->getOscillator() : nullptr;
    }

    SoundEngine engine;
    std::map<std::string, std::unique_ptr<cr::Value>> extra;
    ControlMap controls;
};
} // namespace

std::unique_ptr<LumaroEngine> createLumaroEngine() { return std::make_unique<SoundEngineAdapter>(); }
} // namespace brvl_lumaro
