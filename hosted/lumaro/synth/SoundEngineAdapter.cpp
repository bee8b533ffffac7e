// The synth base's engine: Lumaro's sound engine, with every control of
// the parameter table that no processor of it reads yet held as a plain
// value, so presets keep those settings until their processors exist.
// The oscillators' frame stores and the sampler's sample are held here
// until the engine carries its producers.

#include "hosted/lumaro/engine/SoundEngine.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <array>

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
        initSample();
    }

    ControlMap getControls() const override { return controls; }
    void setSampleRate (int rate) override { engine.setSampleRate (std::max (1, rate)); }
    int getSampleRate() const override { return engine.getSampleRate(); }
    void updateAllModulationSwitches() override { engine.updateAllModulationSwitches(); }
    void setOversamplingAmount (int amount, int rate) override { engine.setOversamplingAmount (amount, rate); }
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
    void connectModulation (const modulation_change& c) override { engine.connectModulation (c); }
    void disconnectModulation (const modulation_change& c) override { engine.disconnectModulation (c); }
    std::vector<std::unique_ptr<ModulationConnection>>& getModulationBank() override
    {
        return engine.getModulationBank();
    }
    bool isSourceOwnerEnabled (const std::string& n) const override { return engine.isSourceOwnerEnabled (n); }
    void enableSourceOwner (const std::string& n) override { engine.enableSourceOwner (n); }
    void disableSourceOwner (const std::string& n) override { engine.disableSourceOwner (n); }
    void disableUnnecessaryModSources() override
    {
        for (const auto& [name, source] : engine.collectModulationSources())
        {
            bool used = false;
            for (const auto& c : engine.getModulationBank())
                used = used || c->sourceName == name;
            if (! used)
                engine.disableSourceOwner (name);
        }
    }

    LineGenerator* getLfoShape (int i) override { return engine.getLfoShape (std::clamp (i, 0, 7)); }
    WavetableFrameSink* getWavetable (int i) override { return &wavetables[(size_t) std::clamp (i, 0, 2)]; }
    void setOscillatorShape (int, LineGenerator*) override {}
    void setOscillatorRandomSeed (int, int) override {}

    nlohmann::json sampleToJson() const override { return sample; }
    bool sampleFromJson (const nlohmann::json& data, std::string& error) override
    {
        if (! data.is_object() || ! data.contains ("samples") || ! data["samples"].is_string()
            || ! data.contains ("sample_rate") || ! data["sample_rate"].is_number() || ! data.contains ("length")
            || ! data["length"].is_number())
        {
            error = "The sample is missing its length, rate or samples.";
            return false;
        }
        sample = data;
        return true;
    }
    void initSample() override
    {
        sample = { { "length", 0 }, { "name", "" }, { "sample_rate", 44100 }, { "samples", "" } };
    }

private:
    SoundEngine engine;
    std::map<std::string, std::unique_ptr<cr::Value>> extra;
    ControlMap controls;
    std::array<MemoryFrameSink, kNumOscillators> wavetables;
    nlohmann::json sample;
};
} // namespace

std::unique_ptr<LumaroEngine> createLumaroEngine() { return std::make_unique<SoundEngineAdapter>(); }
} // namespace brvl_lumaro
