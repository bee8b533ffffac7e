// The engine a synth base runs until the full sound engine takes its
// place: the synthesizer's voice section (notes, envelopes, LFOs, random
// sources, macros, the modulation bank) with every other control of the
// parameter table held as a plain value. It has no sound producers yet,
// so its output is silent; routing, state and MIDI behave as they will.

#include "hosted/lumaro/engine/SynthVoiceHandler.h"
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

// The control map holds raw pointers to values owned by the handler, by extra and by tempo. Only
// the constructor fills it, so a pointer handed out by getControls stays good for as long as the
// engine lives.
class VoiceSectionEngine final : public LumaroEngine
{
public:
    // The members are built in declaration order: tempo first because the handler takes its
    // output, then the handler because the links take its address. Reordering the fields would
    // break this.
    VoiceSectionEngine() : handler (tempo.output()), links (&handler)
    {
        // A name the handler already has is skipped, so the handler's own value stays the one that
        // is heard. The tempo is left out too, because a dedicated member serves it.
        for (const ValueDetails* d : Parameters::getDetailsList())
            if (handler.getControls().count (d->id) == 0 && d->id != "beats_per_minute")
                extra.emplace (d->id, std::make_unique<cr::Value> (d->defaultValue));
        controls = handler.getControls();
        controls["beats_per_minute"] = &tempo;
        tempo.set (Parameters::getDetails ("beats_per_minute").defaultValue);
        for (auto& [name, value] : extra)
            controls[name] = value.get();
        // These look-ups have to wait until the map is complete, since each name may come from the
        // handler or from extra. An unknown name would make operator[] insert a null pointer,
        // which is then dereferenced.
        handler.plug (controls["polyphony"]->output(), VoiceHandler::kPolyphony);
        handler.plug (controls["voice_priority"]->output(), VoiceHandler::kVoicePriority);
        handler.plug (controls["voice_override"]->output(), VoiceHandler::kVoiceOverride);
        handler.setSampleRate (44100);
        handler.init();
        handler.disableOptionalModulators();
        // Cleared once and not written again, so getOutputFrames can hand out the same buffer at
        // any time.
        for (auto& frame : silence)
            frame = 0.0f;
        initSample();
    }

    ControlMap getControls() const override { return controls; }
    void setSampleRate (int rate) override { handler.setSampleRate (std::max (1, rate)); }
    int getSampleRate() const override { return handler.getSampleRate(); }
    void updateAllModulationSwitches() override { handler.updateAllModulationSwitches(); }
    void setOversamplingAmount (int, int) override {}
    // The control holds beats per second: 120 bpm is stored as 2. An unchanged tempo is not set
    // again.
    void setBpm (float bpm) override
    {
        const float bps = bpm / 60.0f;
        if (tempo.getValue()[0] != bps)
            tempo.set (bps);
    }
    void correctToTime (double seconds) override { handler.alignToTime (seconds); }

    // Legato is passed on before the voices run, so a change takes effect from the start of the
    // next block. At most kMaxBlock frames are processed per call; a caller with more has to split
    // them.
    void process (int n) override
    {
        handler.setLegato (controls["legato"]->getValue()[0] != 0.0f);
        handler.process (std::min (n, (int) kMaxBlock));
    }
    const poly_float* getOutputFrames() const override { return silence.data(); }

    VoiceHandler& getVoiceHandler() override { return handler; }
    void allSoundsOff() override { handler.allSoundsOff(); }
    void setTuning (const Tuning* t) override { handler.setTuning (t); }

    Output* getModulationSource (const std::string& n) const override { return handler.getModulationSource (n); }
    Processor* getMonoModulationDestination (const std::string& n) const override
    {
        return handler.getMonoModulationDestination (n);
    }
    Processor* getPolyModulationDestination (const std::string& n) const override
    {
        return handler.getPolyModulationDestination (n);
    }
    ValueSwitch* getMonoModulationSwitch (const std::string& n) const override { return handler.getMonoModulationSwitch (n); }
    ValueSwitch* getPolyModulationSwitch (const std::string& n) const override { return handler.getPolyModulationSwitch (n); }
    StatusProbe* getStatusOutput (const std::string& n) const override { return handler.getStatusOutput (n); }

    // Compares membership before and after, because the links may leave the active set as it was.
    // The handler is told only when the processor really joined, so connecting it again does not
    // add it twice.
    void connectModulation (const modulation_change& change) override
    {
        const bool was = links.getActive().contains (change.processor);
        links.connect (change);
        if (! was && links.getActive().contains (change.processor))
            handler.addModulationProcessor (change.processor);
    }
    // The mirror of connectModulation: the processor leaves the handler only if it was active
    // before and is not any more.
    void disconnectModulation (const modulation_change& change) override
    {
        const bool was = links.getActive().contains (change.processor);
        links.disconnect (change);
        if (was && ! links.getActive().contains (change.processor))
            handler.removeModulationProcessor (change.processor);
    }
    std::vector<std::unique_ptr<ModulationConnection>>& getModulationBank() override { return handler.getModulationBank(); }
    // An unknown name and a source without an owner both count as disabled.
    bool isSourceOwnerEnabled (const std::string& n) const override
    {
        const Output* s = handler.getModulationSource (n);
        return s != nullptr && s->owner != nullptr && s->owner->isEnabled();
    }
    void enableSourceOwner (const std::string& n) override
    {
        if (Output* s = handler.getModulationSource (n); s != nullptr && s->owner != nullptr)
            s->owner->setEnabled (true);
    }
    void disableSourceOwner (const std::string& n) override { handler.disableSourceOwner (n); }
    void disableUnnecessaryModSources() override
    {
        for (const auto& [name, source] : handler.collectModulationSources())
        {
            // A source counts as used as soon as one connection in the bank names it, whether or
            // not that connection is active.
            bool used = false;
            for (const auto& c : handler.getModulationBank())
                used = used || c->sourceName == name;
            if (! used)
                handler.disableSourceOwner (name);
        }
    }

    // An index out of range gets the nearest shape: -1 reads 0 and 9 reads 7.
    LineGenerator* getLfoShape (int i) override { return handler.getLfoShape (std::clamp (i, 0, 7)); }
    WavetableFrameSink* getWavetable (int i) override { return &wavetables[(size_t) std::clamp (i, 0, 2)]; }
    void setOscillatorShape (int, LineGenerator*) override {}
    void setOscillatorRandomSeed (int, int) override {}

    nlohmann::json sampleToJson() const override { return sample; }
    // Checks everything before storing, so a refused document leaves the present sample in place.
    // Only the presence and type of the three fields are checked, not whether the text can be
    // decoded.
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
    // Builds an empty sample that sampleFromJson would itself accept, so a state saved before any
    // sample was loaded can be read back.
    void initSample() override
    {
        sample = nlohmann::json::object();
        sample["length"] = 0;
        sample["name"] = "";
        sample["sample_rate"] = 44100;
        sample["samples"] = "";
    }

private:
    cr::Value tempo { 2.0f };
    SynthVoiceHandler handler;
    ModulationLinks links;
    // Each value has its own allocation, so the pointers copied into the control map do not move
    // as the map grows.
    std::map<std::string, std::unique_ptr<cr::Value>> extra;
    ControlMap controls;
    std::array<poly_float, kMaxBlock> silence;
    std::array<MemoryFrameSink, kNumOscillators> wavetables;
    nlohmann::json sample;
};
} // namespace

std::unique_ptr<LumaroEngine> createLumaroEngine() { return std::make_unique<VoiceSectionEngine>(); }
} // namespace brvl_lumaro
