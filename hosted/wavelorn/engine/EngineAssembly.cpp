/*
 * Builds a ready-to-play engine in its constructor: it creates one module per slot, publishes the
 * first effect part, looks up parameter indices once, pins the module settings the engine doesn't
 * expose, and fills the parameter tables with their defaults. The order matters, because later
 * steps dereference modules, reuse stored indices and take addresses into vectors sized earlier.
 * The small accessors turn a slot number into a typed module by an unchecked cast, so they rely on
 * the type table in the constructor. The destructor's one job is to stop callbacks from the wave
 * store.
 */
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"
#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/modules/OscillatorModule.h"

#include <cstdlib>

namespace brvl_wavelorn
{

Engine::Engine (Kind k) : kind (k), original (k == Kind::original)
{
    // The registrations must all be linked before any module is asked for.
    (void) linkAllModuleTypes();

    auto& factory = ModuleFactory::instance();
    // Indexed by slot number, so the order here must match the slot constants. The accessors cast
    // by slot without checking: a type moved to another row would be used as the wrong class.
    static const char* const nativeTypes[numSlots] = { "osc.lornwave",      "osc.lornwave",     "osc.lornwave",
                                                       "osc.basic",         "osc.noise",        "filter.brimfilter",
                                                       "filter.brimfilter", "util.lornwaveenv", "util.lornwaveenv",
                                                       "util.lornwaveenv",  "util.lornwaveenv", "util.lornwavelfo",
                                                       "util.lornwavelfo",  "util.lornwavelfo", "util.envfollow" };
    for (int s = 0; s < numSlots; ++s)
    {
        const char* type = nativeTypes[s];
        // Only these two envelopes differ by kind; the other two envelope slots keep the table's
        // type in both.
        if (original && (s == filterEnvelope || s == ampEnvelope))
            type = "util.measuredenv";
        modules[(size_t) s] = factory.createInstance (type);
    }
    // Everything below dereferences modules without a null test, so a failed creation has to end
    // here.
    for (auto& m : modules)
        if (m == nullptr)
        {
            juce::Logger::writeToLog (
                "FATAL: Wavelorn could not create one of its modules - a module is probably missing "
                "from the build.");
            std::abort();
        }

    auto part0 = std::make_unique<LayerPart> (! original);
    part0->context = &effectContext;
    part0->createEffectModules();
    part0->layerId = 0;
    part0->setState (PartState::inUse);
    // The raw pointer is published with release order once the part has its context, effect
    // modules and state. Moving the unique_ptr into storage afterwards leaves the object's address
    // unchanged, so the published pointer stays valid.
    partSlots[0].store (part0.get(), std::memory_order_release);
    partStorage[0] = std::move (part0);
    requestedPartCount.exchange (1);
    partCount.store (1, std::memory_order_release);

    if (original)
    {
        // Reached through the casting accessor, hence only after the null check above.
        for (int i = 0; i < 3; ++i)
        {
            lfo (i).modelledShapes = true;
            lfo (i).modelledEnvMode = true;
        }
        waveStore = std::make_unique<SampledWaveStore>();
        // May come from the table builder's thread: an atomic request only.
        waveStore->onTablesChanged = [this] { requestLayerRefresh(); };
    }

    for (int i = 0; i < 3; ++i)
    {
        auto& o = oscillator (i);
        o.cacheParameterIndices();
        auto& x = oscIndices[i];
        // Filled by position, so this order must follow the member order of the index struct. All
        // lookups by name happen here, and later code can set values by index.
        x = { o.getParameterIndex ("fmRatio"),    o.getParameterIndex ("wave"),    o.getParameterIndex ("shape"),
              o.getParameterIndex ("pulseWidth"), o.getParameterIndex ("sync"),    o.getParameterIndex ("syncRatio"),
              o.getParameterIndex ("detune"),     o.getParameterIndex ("spread"),  o.getParameterIndex ("unison"),
              o.getParameterIndex ("mode"),       o.getParameterIndex ("formant"), o.getParameterIndex ("volume"),
              o.getParameterIndex ("initPhase") };
    }
    subOscIndices[0] = module (subOsc)->getParameterIndex ("fmRatio");
    subOscIndices[1] = module (subOsc)->getParameterIndex ("waveform");
    for (int f = 0; f < 2; ++f)
    {
        // Positions are 0 cutoff, 1 resonance and 2 type, for both filters.
        auto* m = module (f == 0 ? filter1 : filter2);
        filterIndices[f][0] = m->getParameterIndex ("cutoff");
        filterIndices[f][1] = m->getParameterIndex ("resonance");
        filterIndices[f][2] = m->getParameterIndex ("type");
    }
    {
        static const char* const ids[6] = { "attack", "decay", "sustain", "release", "sustainTime", "modulator" };
        for (int i = 0; i < 6; ++i)
            envelopeIndices[i] = module (ampEnvelope)->getParameterIndex (ids[i]);
        for (int e = 0; e < 4; ++e)
            envelope (e).cacheParameterIndices();
    }
    {
        static const char* const ids[7] = {
            "rate", "symmetry", "shape", "mode", "phaseSpread", "envMode", "keytrigger"
        };
        for (int i = 0; i < 7; ++i)
            lfoIndices[i] = module (lfo1)->getParameterIndex (ids[i]);
        for (int i = 0; i < 3; ++i)
            lfo (i).cacheParameterIndices();
    }
    {
        static const char* const ids[3] = { "attack", "release", "gain" };
        for (int i = 0; i < 3; ++i)
            followerIndices[i] = module (follower)->getParameterIndex (ids[i]);
    }
    {
        auto* p0 = partStorage[0].get();
        effectIndices[0] = p0->rackModule (LayerPart::distortion)->getParameterIndex ("drive");
        effectIndices[1] = p0->rackModule (LayerPart::phaser)->getParameterIndex ("dryWet");
        effectIndices[2] = p0->rackModule (LayerPart::chorus)->getParameterIndex ("dryWet");
        effectIndices[3] = p0->rackModule (LayerPart::comb)->getParameterIndex ("freq");
        effectIndices[4] = p0->rackModule (LayerPart::vowel)->getParameterIndex ("vowel");
        // Part 0 already holds a pointer to effectContext, so it sees these indices without being
        // told again.
        effectContext.distortionDrive = effectIndices[0];
        effectContext.phaserDryWet = effectIndices[1];
        effectContext.chorusDryWet = effectIndices[2];
        effectContext.combFreq = effectIndices[3];
        effectContext.vowelVowel = effectIndices[4];
        effectContext.random = &random;
    }

    for (auto s : { osc1, osc2, osc3, subOsc, noise })
    {
        // Glide inside the modules is switched off; computeLayerParams derives a glide coefficient
        // for the engine instead.
        module (s)->setParameter ("voices", 24.0f);
        module (s)->setParameter ("glide", 0.0f);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto& o = oscillator (i);
        o.setParameter ("volume", 1.0f);
        o.setParameter ("drift", original ? 0.0f : 0.5f);
        if (original)
            o.setParameter ("panMode", 1.0f);
        o.setParameter ("syncEnvAmount", 0.0f);
        o.setParameter ("syncOut", 0.0f);
        if (original)
        {
            // Unsigned arithmetic wraps modulo 2^32, which gives each oscillator a different but
            // repeatable start: 495056334, 2630644195 and 471264760 for i = 0, 1 and 2.
            const auto start = (std::uint32_t) (2654435769u + (std::uint32_t) (i + 1) * 2135587861u);
            o.randomStartValue = o.randomState = start;
            o.classicWaveGain = 1.5f;
            o.classicPulseGain = 1.52f;
            o.pulseWidthMargin = 0.0f;
            o.modelledSync = o.throughZeroFm = o.hardGate = true;
        }
    }
    if (original)
    {
        static_cast<OscillatorModule*> (module (subOsc))->hardGate = true;
        // Index 1 is the second oscillator; the other two keep their own reset phase.
        oscillator (1).syncResetPhase = 0.25;
    }

    auto& o3 = oscillator (2);
    // The third oscillator has no patch controls for these, so they are fixed here. The indices
    // must already have been looked up by the loop above.
    o3.setValueClamped (oscIndices[2].unison, 1.0f);
    o3.setValueClamped (oscIndices[2].detune, 0.0f);
    o3.setValueClamped (oscIndices[2].mode, 0.0f);
    o3.setValueClamped (oscIndices[2].sync, 0.0f);
    o3.setValueClamped (oscIndices[2].pulseWidth, 0.5f);
    o3.setValueClamped (oscIndices[2].formant, 1.0f);
    // Index 1 is symmetry. The lookup was made on the first LFO but serves the third too, because
    // all three slots hold the same module type.
    lfo (2).setValueClamped (lfoIndices[1], 0.0f);

    module (subOsc)->setParameter ("volume", 1.0f);
    module (noise)->setParameter ("type", 0.0f);
    module (noise)->setParameter ("level", 1.0f);
    for (auto s : { filter1, filter2 })
    {
        module (s)->setParameter ("drive", 0.0f);
        module (s)->setParameter ("resCurve", 0.0f);
        module (s)->setParameter ("modDepth", 0.0f);
    }

    for (auto& c : controllers.cc)
        c = 0.0f;
    // In MIDI's numbering these are volume, balance and expression: full, centred and full. The
    // other controllers start at 0.
    controllers.cc[7] = 1.0f;
    controllers.cc[8] = 0.5f;
    controllers.cc[11] = 1.0f;

    const auto& defs = getPatchParameterDefs();
    const size_t n = defs.size();
    // Sized before the address of element 0 is handed to part 0 below. Growing this vector later
    // would leave that pointer dangling.
    layerParams.assign (NoteLayerSet::maxLayers, LayerParams {});
    layerValues.assign (NoteLayerSet::maxLayers, std::vector<float> (n, 0.0f));
    paramValues.assign (n, 0.0f);
    paramSources.assign (n, nullptr);
    for (size_t i = 0; i < n; ++i)
    {
        paramIndexByName.add (defs[i].id, (int) i);
        // Choices are stored as an offset from their minimum, so a default of 3 with a minimum of
        // 1 becomes 2. Other kinds keep the default as it is. The index added to the name map is
        // the position in this same array.
        paramValues[i] =
            (float) (defs[i].defaultValue - (defs[i].kind == PatchParameterKind::choice ? defs[i].minValue : 0));
    }
    partStorage[0]->layerParams = &layerParams[0];

    // First uses of the shared lookups happen here, never on the audio thread.
    (void) parametersOfScope (0);
    (void) parametersOfScope (1);
    (void) parametersOfScope (2);
    (void) parameterScope (0);
    clockTempoIndex = findPatchParameterIndex ("ClockTempo");
    (void) curves::saturationGainCompensationAt (0, 0.0f);

    // Room for one entry per MIDI note, so up to 128 entries fit without allocating.
    monoNotes.reserve (128);
    buildModulationMaps();
    // NaN compares unequal to every number, itself included, so an equality test against a fresh
    // entry can't report a match.
    for (auto& c : pushCache)
        c = std::numeric_limits<float>::quiet_NaN();
    currentLayerIndex = -1;
    noteLayers = &ownNoteLayers;
    random.setSeedRandomly();
}

// The native kind has no wave store, and resetting an empty pointer does nothing.
Engine::~Engine()
{
    // First: a table finished on the builder's thread may still report to us.
    waveStore.reset();
}

// Accepts 0 to 2 unchecked, and needs the three oscillator slots to be consecutive.
wavelorn::LornwaveOscModule& Engine::oscillator (int i) const noexcept
{
    return *static_cast<wavelorn::LornwaveOscModule*> (modules[(size_t) (osc1 + i)].get());
}

wavelorn::LornwaveLfoModule& Engine::lfo (int i) const noexcept
{
    return *static_cast<wavelorn::LornwaveLfoModule*> (modules[(size_t) (lfo1 + i)].get());
}

// Accepts 0 to 3: filter, amplifier, then the two extra envelopes. It returns the base class
// because the first two are of another type in the original kind.
wavelorn::EnvelopeModuleBase& Engine::envelope (int i) const noexcept
{
    return *static_cast<wavelorn::EnvelopeModuleBase*> (modules[(size_t) (filterEnvelope + i)].get());
}

// Looks the name up in the map built by the constructor and reads that index from whichever value
// array currentValues points to. An unknown name, or no array selected yet, gives the fallback.
float Engine::getParamValue (const char* id, float fallback) const noexcept
{
    const int i = paramIndexByName.find (id);
    return i >= 0 && currentValues != nullptr ? currentValues[i] : fallback;
}

} // namespace brvl_wavelorn
