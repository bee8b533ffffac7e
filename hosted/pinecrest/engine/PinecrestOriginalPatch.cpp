/*
 * Binds the live "a3_" parameters, reads them into an OriginalPatch and writes one back. Binding
 * looks up each value once by id; after that toPatch only loads the values, clamps choice indices
 * and runs knob positions through the exponential, sustain, velocity and fade laws. Writing
 * applies the inverse laws and passes each result to setParameterPlain. The two directions have to
 * mirror each other: an offset, scale or curve constant changed in one needs the same change in
 * the other, or a patch written and read back comes out different.
 */
#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <cmath>

namespace brvl_pinecrest
{
// The references point into `state`, which has to outlive this object. An id the state does not
// know gives a null reference, and toPatch then uses its fallback.
void OriginalParamRefs::bind (juce::AudioProcessorValueTreeState& state)
{
    const auto ref = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };
    // Slots are packed as osc * 2 + b, so wave B of the second oscillator sits at index 3; toPatch
    // uses the same formula.
    for (int osc = 0; osc < 2; ++osc)
        for (int b = 0; b < 2; ++b)
        {
            waves[osc * 2 + b] = ref (originalWaveId (osc, b == 1));
            ranges[osc * 2 + b] = ref (originalRangeId (osc, b == 1));
        }
    mixes[0] = ref (originalMixId (0));
    mixes[1] = ref (originalMixId (1));
    balance = ref (ids::a3_balance);
    detune = ref (ids::a3_detune);
    spread = ref (ids::a3_spread);
    drive = ref (ids::a3_drive);
    filterType = ref (ids::a3_f_type);
    cutoff = ref (ids::a3_f_cut);
    resonance = ref (ids::a3_f_res);
    envDepth = ref (ids::a3_f_depth);
    // The order matters: toPatch reads these five by position, 0 attack, 1 decay, 2 sustain, 3
    // fade, 4 release.
    const char* suffixes[5] = { "att", "dec", "sus", "fade", "rel" };
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 5; ++k)
            envelopes[e][k] = ref (originalEnvelopeId (e == 1, suffixes[k]));
    volume = ref (ids::a3_volume);
    velocity = ref (ids::a3_velocity);
    glideMode = ref (ids::a3_glide_mode);
    glideTime = ref (ids::a3_glide_time);
    glideBend = ref (ids::a3_glide_bend);
    voices = ref (ids::a3_voices);
    chorusWet = ref (ids::a3_ch_wet);
    chorusTime = ref (ids::a3_ch_time);
    chorusRate = ref (ids::a3_ch_rate);
    lfoWave = ref (ids::a3_lfo_wave);
    lfoRate = ref (ids::a3_lfo_rate);
    lfoSync = ref (ids::a3_lfo_sync);
    lfoAttack = ref (ids::a3_lfo_att);
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        matrixSources[k] = ref (originalMatrixSrcId (k));
        matrixAmounts[k] = ref (originalMatrixAmtId (k));
        matrixDestinations[k] = ref (originalMatrixDstId (k));
    }
}

namespace
{
using Ref = std::atomic<float>*;

// The parameter's value, or `fallback` for a reference that was not bound.
double boundValue (Ref r, double fallback) noexcept { return r != nullptr ? (double) r->load() : fallback; }

// The nearest integer (halves to even) clamped to lo..hi; not a number gives lo.
int indexOf (Ref r, int fallback, int lo, int hi) noexcept
{
    const double v = std::nearbyint (boundValue (r, fallback));
    if (! (v >= lo))
        return lo;
    // The upper limit is tested while the value is still a double, because converting a double
    // beyond int's range is undefined.
    return v > hi ? hi : (int) v;
}
} // namespace

// Starts from a default patch, whose fields double as fallbacks for unbound references. The field
// bendRange has no parameter here and keeps its default of 2.
OriginalPatch OriginalParamRefs::toPatch (double tempo) const noexcept
{
    OriginalPatch p;
    for (int osc = 0; osc < 2; ++osc)
        for (int b = 0; b < 2; ++b)
        {
            p.setWave (osc, b == 1, indexOf (waves[osc * 2 + b], p.wave (osc, b == 1), 0, 29));
            // The choice index 0..4 stands for octaves -2..2, so index 3 becomes +1. The fallback
            // is shifted up by 2 first because indexOf works on indices.
            p.setRange (osc, b == 1, indexOf (ranges[osc * 2 + b], p.range (osc, b == 1) + 2, 0, 4) - 2);
        }
    p.osc1Mix = boundValue (mixes[0], p.osc1Mix);
    p.osc2Mix = boundValue (mixes[1], p.osc2Mix);
    p.balance = boundValue (balance, p.balance);
    p.drive = boundValue (drive, p.drive);
    // Cutoff remains a 0..1 position in the patch, unlike the envelope times and LFO rate below,
    // which become seconds and hertz.
    p.cutoff = boundValue (cutoff, p.cutoff);
    p.resonance = boundValue (resonance, p.resonance);
    p.envDepth = boundValue (envDepth, p.envDepth);
    p.volume = boundValue (volume, p.volume);
    p.chorusWet = boundValue (chorusWet, p.chorusWet);
    p.filterType = indexOf (filterType, p.filterType, 0, 4);

    for (int e = 0; e < 2; ++e)
    {
        auto& env = e == 0 ? p.ampEnvelope : p.filterEnvelope;
        const auto* r = envelopes[e];
        // Position 0 gives 0.001 s, 1 gives 10 s and 0.5 about 1.19 s, so the lower half of the
        // travel covers the short times finely.
        env.attack = expLaw (boundValue (r[0], 0.0), 4.0, 0.001, 10.0);
        env.decay = expLaw (boundValue (r[1], 0.0), 4.0, 0.001, 10.0);
        env.sustain = sustainLaw (boundValue (r[2], 1.0));
        env.fade = fadeLaw (boundValue (r[3], 0.5));
        env.release = expLaw (boundValue (r[4], 0.0), 4.0, 0.001, 10.0);
    }

    p.lfoWave = indexOf (lfoWave, p.lfoWave, 0, 5);
    // The fallback must be a position as well, so the default rate goes through the inverse law
    // first and comes back as 1 Hz.
    p.lfoRate = expLaw (boundValue (lfoRate, lfoRateNormalised (p.lfoRate)), 4.0, 0.01, 32.0);
    p.lfoSync = indexOf (lfoSync, 0, 0, 39);
    p.lfoAttack = expLaw (boundValue (lfoAttack, 0.0), 4.0, 0.0, 10.0);
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        auto& slot = p.matrix[(size_t) k];
        slot.source = indexOf (matrixSources[k], 0, 0, 10);
        slot.destination = indexOf (matrixDestinations[k], 0, 0, 19);
        slot.amount = juce::jlimit (-1.0, 1.0, boundValue (matrixAmounts[k], 0.0) / 100.0);
        // Infinities were already clamped to -1 or 1 above; this catches NaN, which passes through
        // jlimit.
        if (! std::isfinite (slot.amount))
            slot.amount = 0.0;
    }
    p.velocity = velocityLaw (boundValue (velocity, velocityNormalised (p.velocity)));
    p.glideMode = indexOf (glideMode, 0, 0, 3);
    p.glideTime = expLaw (boundValue (glideTime, glideTimeNormalised (p.glideTime)), 5.0, 0.001, 4.0);
    p.glideBend = std::round (boundValue (glideBend, 0.0));
    p.spread = expLaw (boundValue (spread, 0.0), 4.0, 0.0, 50.0);
    p.detune = expLaw (boundValue (detune, 0.0), 5.0, 0.0, 100.0);
    // Index 0..11 means 1..12 voices, and the last index, 12, becomes 0, the patch's value for all
    // voices.
    const int voiceIndex = indexOf (voices, 12, 0, 12);
    p.voices = voiceIndex < 12 ? voiceIndex + 1 : 0;
    p.chorusTime = expLaw (boundValue (chorusTime, chorusTimeNormalised (p.chorusTime)), 4.0, 0.01, 6.0);
    p.chorusRate = expLaw (boundValue (chorusRate, chorusRateNormalised (p.chorusRate)), 4.0, 0.02, 4.0);
    // Zero, negative and NaN tempos all fail the comparison and become 120.
    p.tempo = tempo > 0.0 ? tempo : 120.0;
    return p;
}

//==============================================================================
void setParameterPlain (juce::AudioProcessorValueTreeState& state, const juce::String& id, double plain, bool gesture)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
    if (ranged == nullptr)
        return;
    const auto& range = ranged->getNormalisableRange();
    // JUCE's clamps let NaN through, and a NaN parameter would be rendered and saved.
    const float value = std::isfinite (plain) ? range.snapToLegalValue ((float) plain)
                                              : range.convertFrom0to1 (ranged->getDefaultValue());
    // This snap also covers the default, which has not been snapped yet. With a range of -48..48
    // in steps of 1, 12.4 snaps to 12 and is sent as 60 / 96 = 0.625.
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));
    if (gesture)
        ranged->beginChangeGesture();
    ranged->setValueNotifyingHost (normalised);
    if (gesture)
        ranged->endChangeGesture();
}

// Each parameter is written in a change gesture of its own. The patch's bendRange and tempo have
// no "a3_" parameter and are not written.
void applyOriginalPatch (juce::AudioProcessorValueTreeState& state, const OriginalPatch& patch)
{
    const auto set = [&state] (const juce::String& id, double v) { setParameterPlain (state, id, v); };
    for (int osc = 0; osc < 2; ++osc)
    {
        set (originalWaveId (osc, false), patch.wave (osc, false));
        // Undoes the shift in toPatch: octave -1 is stored as index 1.
        set (originalRangeId (osc, false), patch.range (osc, false) + 2);
        set (originalWaveId (osc, true), patch.wave (osc, true));
        set (originalRangeId (osc, true), patch.range (osc, true) + 2);
        set (originalMixId (osc), patch.mix (osc));
    }
    set (ids::a3_balance, patch.balance);
    set (ids::a3_detune, detuneNormalised (patch.detune));
    set (ids::a3_spread, spreadNormalised (patch.spread));
    set (ids::a3_drive, patch.drive);
    set (ids::a3_f_type, patch.filterType);
    set (ids::a3_f_cut, patch.cutoff);
    set (ids::a3_f_res, patch.resonance);
    set (ids::a3_f_depth, patch.envDepth);
    for (int e = 0; e < 2; ++e)
    {
        const auto& env = e == 0 ? patch.ampEnvelope : patch.filterEnvelope;
        set (originalEnvelopeId (e == 1, "att"), envelopeTimeNormalised (env.attack));
        set (originalEnvelopeId (e == 1, "dec"), envelopeTimeNormalised (env.decay));
        // Inside the law's domain first: a logarithm of a negative number is NaN.
        set (originalEnvelopeId (e == 1, "sus"), sustainNormalised (juce::jlimit (0.0, 1.0, env.sustain)));
        set (originalEnvelopeId (e == 1, "fade"), fadeNormalised (env.fade));
        set (originalEnvelopeId (e == 1, "rel"), envelopeTimeNormalised (env.release));
    }
    set (ids::a3_volume, patch.volume);
    // Clamped first because above about 1.157 the inverse law would take the logarithm of a
    // negative number.
    set (ids::a3_velocity, velocityNormalised (juce::jlimit (0.0, 1.0, patch.velocity)));
    set (ids::a3_glide_mode, patch.glideMode);
    set (ids::a3_glide_time, glideTimeNormalised (patch.glideTime));
    set (ids::a3_glide_bend, patch.glideBend);
    // 0 (all) goes to index 12, negative counts to 0 (mono), and other counts to count - 1. The
    // limit of 11 keeps a count such as 20 at twelve voices instead of reaching the "all" entry.
    set (ids::a3_voices, patch.voices == 0 ? 12 : patch.voices < 0 ? 0 : juce::jmin (patch.voices - 1, 11));
    set (ids::a3_ch_wet, patch.chorusWet);
    set (ids::a3_ch_time, chorusTimeNormalised (patch.chorusTime));
    set (ids::a3_ch_rate, chorusRateNormalised (patch.chorusRate));
    set (ids::a3_lfo_wave, patch.lfoWave);
    set (ids::a3_lfo_rate, lfoRateNormalised (patch.lfoRate));
    set (ids::a3_lfo_sync, patch.lfoSync);
    set (ids::a3_lfo_att, lfoAttackNormalised (patch.lfoAttack));
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        const auto& slot = patch.matrix[(size_t) k];
        set (originalMatrixSrcId (k), slot.source);
        // The patch holds -1..1 and the parameter percent, so 0.25 is written as 25.
        set (originalMatrixAmtId (k), slot.amount * 100.0);
        set (originalMatrixDstId (k), slot.destination);
    }
}
} // namespace brvl_pinecrest
