// The voices' sound path: the producers (three oscillators and the sampler)
// into the two filters and the effects and direct buses. Built where the
// library holds the producers and filter modules.

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"

// BRVL_LUMARO_HAS_*: set by the library's CMakeLists for the parts it holds.
#if defined(BRVL_LUMARO_HAS_PRODUCERS) && defined(BRVL_LUMARO_HAS_FILTER_MODULE)
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/SampleSource.h"
#ifdef BRVL_LUMARO_HAS_OSCILLATOR_MODULE
#include "hosted/lumaro/engine/OscillatorModule.h"
#endif

#include <string>
#include <type_traits>
#include <utility>

namespace brvl_lumaro::rozoz
{
class OscillatorModule;

namespace
{
template <typename T, typename = void>
struct IsDefined : std::false_type
{
};
template <typename T>
struct IsDefined<T, std::void_t<decltype (sizeof (T))>> : std::true_type
{
};

// The wavetable oscillator module where this library defines one.
template <typename Module = OscillatorModule>
ProducerModule* makeWavetableOscillator (const std::string& prefix)
{
    if constexpr (IsDefined<Module>::value)
        if constexpr (std::is_base_of_v<ProducerModule, Module> && std::is_constructible_v<Module, std::string>)
            return new Module (prefix);
    return nullptr;
}

// Stands in while no oscillator module is bound: its two controls, silence.
class SilentOscillatorModule : public ProducerModule
{
public:
    explicit SilentOscillatorModule (std::string p) : ProducerModule (4, 2), prefix (std::move (p)) {}
    Processor* clone() const override { return new SilentOscillatorModule (*this); }
    void init() override
    {
        onControl = makeControlValue (prefix + "_on", false, false);
        type = makeControlValue (prefix + "_distortion_type", false, false);
        SynthModule::init();
    }
    Value* getDistortionTypeControl() const override { return type; }

private:
    std::string prefix;
    Value* type = nullptr;
};

// Initialised as soon as it sits in the voice router, so the producers can
// take the filters' on switches before any voice copy is made.
class EarlyFilters : public FiltersModule
{
public:
    Processor* clone() const override { return new EarlyFilters (*this); }
    void init() override
    {
        if (! isInitialised())
            FiltersModule::init();
    }
};

ProducerModule* makeOscillator (const std::string& prefix)
{
    if (auto make = EffectParts::get().makeOscillatorModule)
    {
        SynthModule* made = make (prefix);
        if (auto* oscillator = dynamic_cast<ProducerModule*> (made))
            return oscillator;
        delete made;
    }
    if (ProducerModule* oscillator = makeWavetableOscillator (prefix))
        return oscillator;
    return new SilentOscillatorModule (prefix);
}
} // namespace

std::shared_ptr<Sample> SynthVoiceHandler::getSample() const
{
    auto* made = static_cast<ProducersModule*> (producers);
    return made != nullptr ? made->getSampleModule()->getSource()->getSample() : nullptr;
}

bool SynthVoiceHandler::hasOscillators() const
{
    auto* made = static_cast<ProducersModule*> (producers);
    return made != nullptr && dynamic_cast<SilentOscillatorModule*> (made->getOscillator (0)) == nullptr;
}

void SynthVoiceHandler::buildProducers()
{
    auto* producers = new ProducersModule (makeOscillator);
    this->producers = producers;
    producers->plug (voiceOutput (kVoiceReset), ProducersModule::kReset);
    producers->plug (voiceOutput (kRetrigger), ProducersModule::kRetrigger);
    producers->plug (noteSum->output(), ProducersModule::kNoteSum);
    producers->plug (voiceOutput (kActive), ProducersModule::kActive);
    producers->plug (voiceOutput (kNoteSerial), ProducersModule::kNoteId);
    addSubmodule (producers);
    addProcessor (producers);
    // Where the newest voice plays the sample: the sample display lights up
    // the stretch it has just passed.
    addStatusProbe ("sample_phase", producers->getSampleModule()->getSource()->getPositionOutput());
}

void SynthVoiceHandler::buildFilters()
{
    auto* producers = static_cast<ProducersModule*> (this->producers);
    if (producers == nullptr)
        return;
    auto* filters = new EarlyFilters();
    filters->plug (producers->output (ProducersModule::kFilter1Bus), FiltersModule::kFilter1Audio);
    filters->plug (producers->output (ProducersModule::kFilter2Bus), FiltersModule::kFilter2Audio);
    filters->plug (noteFromReference->output(), FiltersModule::kKeytrack);
    filters->plug (noteSum->output(), FiltersModule::kPitch);
    filters->plug (voiceOutput (kVoiceReset), FiltersModule::kReset);
    addSubmodule (filters);
    addProcessor (filters);
    filters->init();
    filters->inputsChanged();
    producers->setFilterOnControls (filters->getFilter (0)->getOnValue(), filters->getFilter (1)->getOnValue());

    voiceAudio->plug (filters->output (0), 0);
    voiceAudio->plug (producers->output (ProducersModule::kEffectsBus), 1);
    directAudio->plug (producers->output (ProducersModule::kDirectBus), 0);
}
} // namespace brvl_lumaro::rozoz
#else
namespace brvl_lumaro::rozoz
{
void SynthVoiceHandler::buildProducers() {}
void SynthVoiceHandler::buildFilters() {}
std::shared_ptr<Sample> SynthVoiceHandler::getSample() const { return nullptr; }
bool SynthVoiceHandler::hasOscillators() const { return false; }
} // namespace brvl_lumaro::rozoz
#endif
