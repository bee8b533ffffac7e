/*
 * Brings parameter changes into the engine and hands them on to the modules. updateParameters
 * takes over a newly published layer set, reads the parameter sources and marks the layer records
 * that are out of date. ensureLayerParams rebuilds a stale record only when it is needed, and
 * pushParamsToModules sends one layer's record to the modules, skipping cached values that have
 * not changed. The fresh flags and currentLayerIndex tie these steps together: a record is trusted
 * while fresh, and an index of -1 makes the next voice start load the modules again.
 */
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"

namespace brvl_wavelorn
{
namespace
{
// NaN-aware: two NaNs are the same, a NaN and a number differ.
inline bool differs (float a, float b) noexcept { return a != b && ! (std::isnan (a) && std::isnan (b)); }
} // namespace

const float* Engine::baseValues() const noexcept
{
    // The set's own values are used only if their count matches, because callers index either
    // array with the same parameter indices.
    if (noteLayers->hasOwnValues && noteLayers->ownValues.size() == paramValues.size())
        return noteLayers->ownValues.data();
    return paramValues.data();
}

void Engine::updateParameters() noexcept
{
    bool setChanged = false;
    if (auto* published = noteLayerHandoff.takeOver();
        published != nullptr && published != noteLayers && published->isAdoptable())
    {
        noteLayers = published;
        layerSetTag = published->id;
        takenNoteLayerId.store (published->id);
        setChanged = true;
    }
    // The exchange consumes the request, so each one causes a single refresh.
    if (layerRefreshRequested.exchange (false))
        setChanged = true;

    bool valuesChanged = false;
    for (size_t i = 0; i < paramSources.size(); ++i)
        if (auto* source = paramSources[i])
        {
            const float v = source->load (std::memory_order_relaxed);
            // A value that is not finite is no change: the last finite one stays.
            if (std::isfinite (v) && differs (v, paramValues[i]))
            {
                paramValues[i] = v;
                valuesChanged = true;
            }
        }

    const float clock = clockTempoIndex >= 0 ? baseValues()[clockTempoIndex] : 57.0f;
    // A valid host tempo wins. Otherwise the clock parameter maps 0 to 63, 57 to about 142.4 and
    // 127 to about 240.
    const double newTempo = hostTempoValid ? hostTempo : (double) (clock * 1.3937008f + 63.0f);
    const bool tempoChanged = newTempo != tempo;
    tempo = newTempo;

    const int numLayers = (int) noteLayers->layers.size();
    // A new set or tempo makes every layer stale.
    if (setChanged || tempoChanged)
    {
        for (auto& lp : layerParams)
            lp.fresh = false;
        currentLayerIndex = -1;
    }
    else if (valuesChanged)
    {
        // Without own values, the patch values are the base of every layer, so all of them go
        // stale. With own values in use, only layers that follow the patch copy from the patch
        // values, so the others stay fresh.
        if (! noteLayers->hasOwnValues)
        {
            for (auto& lp : layerParams)
                lp.fresh = false;
            currentLayerIndex = -1;
        }
        else
        {
            for (int b = 1; b < numLayers; ++b)
                if (noteLayers->layers[(size_t) b].followsPatch)
                    layerParams[(size_t) b].fresh = false;
            if (currentLayerIndex > 0 && ! layerParams[(size_t) currentLayerIndex].fresh)
                currentLayerIndex = -1;
        }
    }

    // Layer 0 must be rebuilt before the follower, the pattern and the LFO rates below read from
    // it.
    ensureLayerParams (0);
    updateFollowerAndPattern();

    for (int i = 0; i < 3; ++i)
    {
        const float rate = layerParams[0].lfo[i].rateHz;
        // LFO rates come from layer 0 on every call and bypass pushParamsToModules. Outside the
        // original mode a rate of 0 is raised to 0.01.
        lfo (i).setValueClamped (lfoIndices[0], original ? rate : std::max (rate, 0.01f));
    }

    for (int v = 0; v < engineVoices; ++v)
    {
        auto& voice = voices[v];
        if (! voice.active)
            continue;
        // A new set can assign the same note to another layer, so sounding voices are mapped
        // again.
        int layer = noteLayers->layerOfNote[juce::jlimit (0, 127, voice.note)];
        ensureLayerParams (layer);
        layer = std::min (layer, numLayers - 1);
        voice.layerIndex = layer;
        const int part = assignPart (layer);
        if (part != voice.partIndex)
        {
            voice.partIndex = part;
            if (auto* p = partSlots[part].load (std::memory_order_acquire);
                p != nullptr && p->lastSerial < voice.serial)
            {
                p->currentVoice = v;
                p->lastSerial = voice.serial;
            }
        }
    }
    voiceListDirty = true;
    maintainParts();
}

// Rebuilds the values and derived record of one layer if it is stale, clamping the index to the
// existing layers. It leaves currentValues pointing at the rebuilt layer, so code that reads
// another layer must set the pointer first, as updateFollowerAndPattern does.
void Engine::ensureLayerParams (int layer) noexcept
{
    const int numLayers = (int) noteLayers->layers.size();
    const int b = layer < 0 ? 0 : std::min (layer, numLayers - 1);
    auto& record = layerParams[(size_t) b];
    if (record.fresh)
        return;
    // Other layers compare themselves with layer 0 and copy LFO rates from it, so it has to be
    // fresh first. The recursion ends there, as layer 0 does not call itself.
    if (b != 0)
        ensureLayerParams (0);

    const auto& entry = noteLayers->layers[(size_t) b];
    auto& values = layerValues[(size_t) b];
    const float* base = baseValues();
    const size_t n = paramValues.size();
    if (b == 0)
        std::copy (base, base + n, values.begin());
    else if (entry.followsPatch)
    {
        std::copy (paramValues.begin(), paramValues.end(), values.begin());
        for (int i : parametersOfScope ((int) ParameterScope::global))
            values[(size_t) i] = base[i];
    }
    else
    {
        std::copy (base, base + n, values.begin());
        // Overrides with an index out of range, a global parameter or a value that is not finite
        // are skipped, and the base value stays.
        for (auto& [index, value] : entry.overrides)
            if (index >= 0 && index < (int) n && parameterScope (index) != ParameterScope::global
                && std::isfinite (value))
                values[(size_t) index] = value;
    }

    record.layerId = entry.id;
    currentValues = values.data();
    computeLayerParams (record);

    if (b == 0)
        record.sameAsBase = true;
    else
    {
        const auto& baseLayer = layerValues[0];
        bool same = true;
        // Written as a negated equality so that a NaN counts as a difference.
        for (int i : parametersOfScope ((int) ParameterScope::effect))
            if (! (values[(size_t) i] == baseLayer[(size_t) i]))
            {
                same = false;
                break;
            }
        record.sameAsBase = same;

        const auto& baseRecord = layerParams[0];
        // A mono LFO takes its rate from layer 0, matching the rate updateParameters sends to the
        // LFO modules.
        for (int i = 0; i < 3; ++i)
            if (record.lfo[i].mono > 0.5f)
            {
                record.lfo[i].rate = baseRecord.lfo[i].rate;
                record.lfo[i].syncedHz = baseRecord.lfo[i].syncedHz;
                record.lfo[i].rateHz = baseRecord.lfo[i].rateHz;
                record.lfo[i].keyfollow = baseRecord.lfo[i].keyfollow;
            }
    }
    record.fresh = true;
    // The modules may still hold this layer's old values, so they must be loaded again.
    if (b == currentLayerIndex)
        currentLayerIndex = -1;
}

void Engine::pushParamsToModules (const LayerParams& p) noexcept
{
    // The cache is addressed by call order, so every push must run on every call. The slot
    // advances even for a negative index; a push inside a condition would shift all later entries
    // onto the wrong parameters.
    int slot = 0;
    auto push = [this, &slot] (brimvale::SynthModule& m, int index, float value) {
        float& cached = pushCache[slot++];
        if (index < 0 || ! differs (value, cached))
            return;
        m.setValueClamped (index, value);
        cached = value;
    };
    for (int o = 0; o < 2; ++o)
    {
        auto& osc = oscillator (o);
        const auto& x = oscIndices[o];
        const auto& stack = p.stack[o];
        push (osc, x.unison, stack.count);
        push (osc, x.detune, stack.detune);
        push (osc, x.spread, stack.panSpread);
        push (osc, x.mode, stack.kind);
        push (osc, x.formant, p.formantRatio[o]);
        // In the original mode any positive start phase of oscillator 0 is sent as 0.000001, while
        // 0 passes through unchanged.
        push (osc, x.initPhase, original && o == 0 && p.initialPhase > 0.0f ? 0.000001f : p.initialPhase);
    }
    auto& o3 = oscillator (2);
    push (o3, oscIndices[2].initPhase, p.initialPhase);
    // These conditional writes go straight to the module and use no slots, which keeps the cache
    // positions fixed.
    if (p.osc3Mode > 1)
    {
        o3.setValueClamped (oscIndices[2].wave, p.osc3Wave);
        o3.setValueClamped (oscIndices[2].shape, p.osc3Shape);
        o3.setValueClamped (oscIndices[2].pulseWidth, 0.5f);
    }
    push (*module (subOsc), subOscIndices[1], p.subShape);
    push (*module (filter1), filterIndices[0][2], p.filterTypeCode[0]);
    push (*module (filter2), filterIndices[1][2], p.filterTypeCode[1]);
    for (int e = 0; e < 2; ++e)
    {
        auto& env = *module ((Slot) (envelope3 + e));
        const auto& v = p.extraEnvelope[e];
        push (env, envelopeIndices[0], v.attackMs);
        push (env, envelopeIndices[1], v.decayMs);
        push (env, envelopeIndices[2], v.sustain);
        push (env, envelopeIndices[4], v.slope);
        push (env, envelopeIndices[3], v.releaseMs);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto& l = lfo (i);
        const auto& v = p.lfo[i];
        push (l, lfoIndices[2], v.shape);
        push (l, lfoIndices[3], v.mono);
        push (l, lfoIndices[4], p.unisonLfoPhase);
        push (l, lfoIndices[5], v.envMode);
        push (l, lfoIndices[6], v.keytrigger);
    }
    // One call uses 41 slots: 12 for the first two oscillators, 4 for the third, the sub and the
    // filters, 10 for the envelopes and 15 for the LFOs. The cache must grow with each added push.
    jassert (slot <= (int) std::size (pushCache));
}

// Reads from layer 0 whatever layer was computed last, so the follower and step pattern are common
// to all layers.
void Engine::updateFollowerAndPattern() noexcept
{
    currentValues = layerValues[0].data();
    auto unit = [] (float v) { return juce::jlimit (0.0f, 1.0f, v / 127.0f); };
    auto& f = *module (follower);
    const float a = unit (getParamValue ("InputFollowerAttack", 64.0f));
    const float r = unit (getParamValue ("InputFollowerRelease", 64.0f));
    const float g = unit (getParamValue ("InputFollowerLevel", 0.0f));
    // Squaring gives finer control at short times: a setting of 64 yields about 38.2, where 127
    // yields 150.1.
    f.setValueClamped (followerIndices[0], 150.0f * a * a + 0.1f);
    f.setValueClamped (followerIndices[1], 1500.0f * r * r + 1.0f);
    f.setValueClamped (followerIndices[2], 7.0f * g + 1.0f);

    const float length = getParamValue ("ArpeggiatorUserpatternlength", 15.0f);
    // The parameter holds the length minus one, so 15 means 16 steps. Results are limited to 1 to
    // 32, and a value that is not finite gives 16.
    userPatternLength = std::isfinite (length) ? juce::jlimit (1, 32, (int) std::nearbyint (length) + 1) : 16;

    auto read = [this] (int index, float fallback) { return index >= 0 ? currentValues[index] : fallback; };
    for (int n = 0; n < 32; ++n)
    {
        stepOn[n] = read (stepParamIndices[n][2], 1.0f) > 0.5f;
        stepVelocity[n] = unit (read (stepParamIndices[n][1], 100.0f));
        stepLength[n] = unit (read (stepParamIndices[n][0], 64.0f));
    }

    const bool arpOn = layerParams[0].arpMode > 0;
    // Acts only on the change from on to off. Sounding arpeggiator notes must be ended here,
    // because keyUp no longer touches the arpeggiator once its mode is 0.
    if (arpWasOn && ! arpOn)
    {
        releaseArpNotes();
        arpNoteCount = 0;
        stepIndex = 0;
        stepCounter = 0;
        stepCountdown = 0.0;
    }
    arpWasOn = arpOn;
}

} // namespace brvl_wavelorn
