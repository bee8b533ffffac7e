/*
 * Translates a sound between the native parameters and an OriginalPatch. Native to modelled is
 * read in full into a patch before anything is written; the other way takes the patch first,
 * resets the native side to defaults and then writes the translated values over them. The formulas
 * of the two directions largely mirror each other, so a constant changed in one has to change in
 * the other. Limits, rounding and unmatched matrix routes make a round trip lossy. The capture and
 * restore pair works on normalised values and knows nothing of these conversions.
 */
#include "hosted/pinecrest/engine/PinecrestTransfer.h"

#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
constexpr double e4Minus1 = 53.598150033144236; // e^4 - 1

// The plain value of a parameter, 0 when the state lacks it.
double plainOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* value = state.getRawParameterValue (id);
    return value != nullptr ? (double) value->load() : 0.0;
}

// Rounds because the state keeps an index as a float: 1.9999 must give 2, where a plain cast would
// give 1. A value that is not finite becomes 0, as it has no meaningful integer conversion.
int indexOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    const double v = plainOf (state, id);
    return std::isfinite (v) ? (int) std::lround (v) : 0;
}

// An exponential sweep: position 0 gives 40 Hz, 0.5 about 2419 Hz and 1 gives 20000 Hz.
// nativeToOriginalPatch solves the same formula for the position.
double cutoffPositionToHz (double cutoff) { return 40.0 + 19960.0 * (std::exp (4.0 * cutoff) - 1.0) / e4Minus1; }

// The modelled cutoff curve's own position (log2 of hz / 78.125 over 8 octaves).
double curvePosition (double hz) { return std::log2 (juce::jmax (hz, 1.0e-9) / 78.125) / 8.0; }

// Matrix sources and destinations of the native lists and their modelled
// counterparts (0: none); the same correspondence serves both directions.
int originalSourceOf (int s)
{
    switch (s)
    {
        case 1: return 2;
        case 2: return 1;
        case 3: case 4: case 5: case 6: return s;
        case 14: return 7;
        case 15: return 8;
        case 16: return 9;
        case 19: return 10;
        default: return 0;
    }
}

// The inverse of originalSourceOf for every source that has a counterpart. The two switches must
// be edited as a pair, or a route changes its source on a round trip.
int nativeSourceOf (int s)
{
    switch (s)
    {
        case 1: return 2;
        case 2: return 1;
        case 3: case 4: case 5: case 6: return s;
        case 7: return 14;
        case 8: return 15;
        case 9: return 16;
        case 10: return 19;
        default: return 0;
    }
}

// Native destination 10 has no counterpart and gives 0, which makes the caller drop the route.
// nativeDestinationOf is the inverse, with the same need to stay in step.
int originalDestinationOf (int d)
{
    if (d >= 1 && d <= 6)
        return d;
    switch (d)
    {
        case 9: return 7;
        case 11: return 8;
        case 12: return 9;
        case 13: return 10;
        case 14: return 11;
        case 15: return 12;
        case 16: return 13;
        case 17: return 19;
        default: return 0;
    }
}

int nativeDestinationOf (int d)
{
    if (d >= 1 && d <= 6)
        return d;
    switch (d)
    {
        case 7: return 9;
        case 8: return 11;
        case 9: return 12;
        case 10: return 13;
        case 11: return 14;
        case 12: return 15;
        case 13: return 16;
        case 19: return 17;
        default: return 0;
    }
}

// The modelled engine scales its sources and destinations differently from
// the native one; an amount carries this factor between them.
double amountScale (int originalSource, int originalDestination)
{
    // Both arguments are modelled numbers, so a native route has to be mapped before it is scaled.
    // Source 3 onto destination 2 gives 2.0 * 2.0075 = 4.015: a native amount of 50 becomes 0.5 /
    // 4.015, about 0.125, and the way back multiplies by the same factor.
    const double x = (originalSource == 1 || originalSource == 2) ? 1.25 : originalSource == 3 ? 2.0 : 1.0;
    double y = 1.0;
    if (originalDestination == 2 || originalDestination == 5 || originalDestination == 10)
        y = 2.0075;
    else if (originalDestination == 3 || originalDestination == 6)
        y = 1.0711111111111111;
    else if (originalDestination == 7)
        y = 1.6;
    return x * y;
}

// Both tables are indexed by k, with k / 2 the oscillator and k % 2 the first or second wave, so
// their order must match.
const juce::String* const nativeWaveIds[4] = { &ids::o1_wave_a, &ids::o1_wave_b, &ids::o2_wave_a, &ids::o2_wave_b };
const juce::String* const nativeOctaveIds[4] = { &ids::o1_oct_a, &ids::o1_oct_b, &ids::o2_oct_a, &ids::o2_oct_b };
} // namespace

void nativeEnvelopeToOriginal (juce::AudioProcessorValueTreeState& state, PinecrestEnvelopeParams& out,
                               const juce::String& attackId, const juce::String& decayId,
                               const juce::String& sustainId, const juce::String& releaseId,
                               const juce::String& fadeId)
{
    out.attack = juce::jlimit (0.001, 10.0, plainOf (state, attackId) / 0.78);
    out.decay = juce::jlimit (0.001, 10.0, plainOf (state, decayId) / 0.41);
    out.release = juce::jlimit (0.001, 10.0, plainOf (state, releaseId) / 0.41);
    // The sustain has to be stored before the fade is worked out below, which depends on it.
    out.sustain = plainOf (state, sustainId);
    const double f = plainOf (state, fadeId);
    // The native fade is centred on 0.5, and anything within 0.01 of the centre counts as no fade;
    // this also keeps the division below away from zero.
    const double s = std::abs (f - 0.5) * 0.6;
    if (s < 0.006)
    {
        out.fade = 0.0;
        return;
    }
    // With sustain 0.5 and a native fade of 0.75, s is 0.15, m is 3.33 and the result is +6.67.
    // Capping m at 9.95 keeps the magnitude at 0.05 or more, the smallest that
    // transferOriginalToNative still reads as a fade.
    const double m = (f > 0.5 ? 1.0 - out.sustain : out.sustain) / s;
    out.fade = (f > 0.5 ? 1.0 : -1.0) * juce::jlimit (0.05, 10.0, 10.0 - juce::jmin (m, 9.95));
}

OriginalPatch nativeToOriginalPatch (juce::AudioProcessorValueTreeState& state)
{
    OriginalPatch p;
    const auto v = [&state] (const juce::String& id) { return plainOf (state, id); };
    const auto waves = getOscWaveChoices();

    for (int k = 0; k < 4; ++k)
    {
        // Waves are matched by name because the two lists number them differently. Names without a
        // counterpart fall back to index 2, and octave indices 0 to 4 become -2 to 2.
        const int index = indexOf (state, *nativeWaveIds[k]);
        juce::String name = juce::isPositiveAndBelow (index, waves.size()) ? waves[index] : juce::String();
        if (name == "Tri")
            name = "Triangle";
        else if (name == "Saw" || name == "Noise" || name == "Table")
            name = "Sawtooth";
        else if (name == "Square")
            name = "Square1";
        const int wave = findExactName (a3WaveNames, 30, name.toStdString());
        p.setWave (k / 2, (k % 2) == 1, wave >= 0 ? wave : 2);
        p.setRange (k / 2, (k % 2) == 1, juce::jlimit (-2, 2, indexOf (state, *nativeOctaveIds[k]) - 2));
    }

    p.osc1Mix = v (ids::o1_morph);
    p.osc2Mix = v (ids::o2_morph);
    p.balance = v (ids::osc_mix);
    p.drive = v (ids::drive);
    p.resonance = v (ids::f_res);
    p.velocity = v (ids::a_vel);
    // The modelled engine detunes both oscillators oppositely, 4.015 cents a unit each.
    p.detune = juce::jlimit (0.0, 100.0, std::abs (v (ids::o1_detune) - v (ids::o2_detune)) * 0.5 / 4.015);
    // Full unison, 1, gives about 17.3. Modelled spreads above that all come back as 1.
    p.spread = juce::jlimit (0.0, 50.0, v (ids::unison) * 30.0 / 1.73);
    p.filterType = juce::jlimit (0, 4, indexOf (state, ids::f_type));

    // Match the coefficients at 44.1 kHz: the modelled filter cannot go above
    // 7350 Hz, LP24+ sounds 0.76 of its setting.
    double fc = v (ids::f_cut);
    if (p.filterType == 2)
        fc /= 0.76;
    // The coefficient reaches exactly 1 at 7350 Hz, a sixth of the sample rate, since 2 * sin(pi /
    // 6) = 1. The bisection below finds the curve position with that coefficient and relies on
    // cutoffCoefficient44k rising with position; 40 halvings shrink the interval to under 1e-11.
    const double target = 2.0 * std::sin (juce::MathConstants<double>::pi * juce::jmin (fc, 7350.0) / 44100.0);
    double lo = 0.0, hi = 0.992;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if (cutoffCoefficient44k (mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    // Converts the curve position to Hz, then inverts cutoffPositionToHz. The lowest result is
    // 78.125 Hz, a cutoff of about 0.024, so the logarithm always gets a positive argument.
    const double hz = 78.125 * std::pow (2.0, 8.0 * lo);
    p.cutoff = juce::jlimit (0.0, 1.0, std::log ((hz - 40.0) * e4Minus1 / 19960.0 + 1.0) / 4.0);

    // The depth is rescaled by the room left above or below the cutoff, so the cutoff must be
    // final here. At u = 0.75 a native depth of 0.4 becomes 0.4 / 0.5 = 0.8, while -0.4 becomes
    // -0.4 / 1.5, about -0.27. The floor of 0.05 prevents a division by zero at the ends.
    const double u = curvePosition (cutoffPositionToHz (p.cutoff));
    double depth = v (ids::f_depth);
    depth = depth >= 0.0 ? depth / juce::jmax (2.0 * (1.0 - u), 0.05) : depth / juce::jmax (2.0 * u, 0.05);
    p.envDepth = juce::jlimit (-1.0, 1.0, depth);

    nativeEnvelopeToOriginal (state, p.ampEnvelope, ids::a_att, ids::a_dec, ids::a_sus, ids::a_rel, ids::a_fade);
    nativeEnvelopeToOriginal (state, p.filterEnvelope, ids::f_att, ids::f_dec, ids::f_sus, ids::f_rel, ids::f_fade);

    const double volume = v (ids::a_vol);
    // Volume is counted in steps of 0.2 dB, with step 91 of 181 standing for a native 0.7.
    // Near-silent values skip the logarithm, which has no finite value at 0.
    p.volume = volume <= 0.0005 ? 0.0
                                : juce::jlimit (0.0, 1.0, (20.0 * std::log10 (volume / 0.7) / 0.2 + 91.0) / 181.0);

    const double w = v (ids::h_wet);
    // Solves w = 2x / (2x + 1) for x, so 0.5 stays 0.5 and everything from 2/3 up ends at 1. The
    // floor of 0.02 covers a fully wet 1, where the divisor would be zero.
    p.chorusWet = juce::jlimit (0.0, 1.0, w / juce::jmax (2.0 * (1.0 - w), 0.02));
    p.chorusTime = juce::jlimit (0.01, 6.0, (v (ids::h_time) - 0.18) / 1.2);
    p.chorusRate = juce::jlimit (0.02, 4.0, v (ids::h_rate));

    const int mode = indexOf (state, ids::voice_mode);
    p.voices = (mode == 1 || mode == 2) ? 1 : 0;
    const double glide = v (ids::glide);
    // Voice mode 2 takes glideMode 1 whatever the glide time; the other modes take 2 only when the
    // glide is longer than 0.001.
    p.glideMode = mode == 2 ? 1 : (glide > 0.001 ? 2 : 0);
    p.glideTime = juce::jlimit (0.001, 4.0, glide);

    p.lfoWave = juce::jlimit (0, 5, indexOf (state, lfoWaveId (0)));
    p.lfoRate = juce::jlimit (0.01, 32.0, v (lfoRateId (0)));
    p.lfoSync = juce::jlimit (0, 39, indexOf (state, lfoSyncId (0)));
    p.lfoAttack = juce::jlimit (0.0, 10.0, v (lfoAttackId (0)));

    // Counts the routes kept, so that skipped slots leave no gaps in the modelled matrix.
    int filled = 0;
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        const int s = indexOf (state, matrixSrcId (k));
        const int d = indexOf (state, matrixDstId (k));
        double a = v (matrixAmtId (k)) / 100.0;
        if (s == 0 || d == 0 || std::abs (a) < 0.00001)
            continue;
        const int os = originalSourceOf (s);
        const int od = originalDestinationOf (d);
        if (os == 0 || od == 0)
            continue;
        a /= amountScale (os, od);
        // Destination 8 is relative to the resonance in the modelled engine, so p.resonance must
        // already be set. With resonance 0.5, a native 25 at scale 1 becomes 0.25 / 0.5 = 0.5. The
        // floor of 0.2 bounds the gain and avoids dividing by zero.
        if (od == 8)
            a /= juce::jmax (p.resonance, 0.2);
        if (filled < numMatrixSlots)
            p.matrix[(size_t) filled++] = { os, od, juce::jlimit (-1.0, 1.0, a) };
    }
    // Fixed pitch offsets become constant routes onto the oscillator pitches.
    const std::pair<const juce::String*, int> pitches[2] = { { &ids::o1_pitch, 2 }, { &ids::o2_pitch, 5 } };
    for (const auto& [id, destination] : pitches)
    {
        const double semitones = v (*id);
        // The matrix routes have first claim on the slots; a pitch offset that finds none free is
        // dropped.
        if (std::abs (semitones) > 0.005 && filled < numMatrixSlots)
            p.matrix[(size_t) filled++] = { 10, destination,
                                            juce::jlimit (-1.0, 1.0, pitchToConstantAmount (semitones)) };
    }
    return p;
}

juce::String transferNativeToOriginal (juce::AudioProcessorValueTreeState& state)
{
    applyOriginalPatch (state, nativeToOriginalPatch (state));
    return "TRANSFERRED TO ORIGINAL";
}

juce::String transferOriginalToNative (juce::AudioProcessorValueTreeState& state)
{
    OriginalParamRefs refs;
    refs.bind (state);
    const OriginalPatch p = refs.toPatch (120.0);
    const auto set = [&state] (const juce::String& id, double plain) { setParameterPlain (state, id, plain); };

    // Whatever the steps below leave alone sounds as a new native patch does;
    // the bend range, the tuning and the wavetable positions are the player's.
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            if (id.startsWith ("a3_") || id == ids::engine || id == ids::bend_range || id == ids::tune
                || id.contains ("wt_pos"))
                continue;
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
        }

    // All writes from here on must follow the reset above, which would otherwise put them back to
    // defaults.
    const auto waves = getOscWaveChoices();
    for (int k = 0; k < 4; ++k)
    {
        const int wave = p.wave (k / 2, (k % 2) == 1);
        juce::String name = juce::isPositiveAndBelow (wave, 30) ? juce::String (a3WaveNames[wave]) : juce::String();
        if (name == "Triangle")
            name = "Tri";
        else if (name == "Sawtooth")
            name = "Saw";
        else if (name == "Square1")
            name = "Square";
        // indexOf gives -1 for a name the native list lacks, and the wave then falls back to index
        // 2.
        const int index = waves.indexOf (name);
        set (*nativeWaveIds[k], index >= 0 ? index : 2);
        set (*nativeOctaveIds[k], p.range (k / 2, (k % 2) == 1) + 2);
    }
    set (ids::o1_morph, p.osc1Mix);
    set (ids::o2_morph, p.osc2Mix);
    set (ids::osc_mix, p.balance);
    set (ids::drive, p.drive);
    set (ids::fm, 0.0);
    set (ids::noise, 0.0);
    set (ids::ringmod, 0.0);

    // Detune counts in whole tenths: 2.37 is cut to 23 tenths, giving 9.2345 cents up on one
    // oscillator and down on the other. The tiny addend stops a rounding error from losing a step.
    const double cents = std::floor (p.detune * 10.0 + 0.000001) * 4.015 / 10.0;
    set (ids::o1_detune, cents);
    set (ids::o2_detune, -cents);
    set (ids::unison, juce::jlimit (0.0, 1.0, p.spread * 1.73 / 30.0));
    set (ids::f_type, p.filterType);

    const double u = curvePosition (cutoffPositionToHz (p.cutoff));
    // Inverts the coefficient formula of nativeToOriginalPatch. A coefficient limited to 1 gives
    // at most 7350 Hz, or 5586 Hz for filter type 2.
    double fc = std::asin (0.5 * juce::jlimit (0.0, 1.0, cutoffCoefficient44k (u))) * 44100.0
              / juce::MathConstants<double>::pi;
    if (p.filterType == 2)
        fc *= 0.76;
    set (ids::f_cut, juce::jlimit (20.0, 20000.0, fc));
    set (ids::f_res, p.resonance);
    set (ids::f_depth,
         juce::jlimit (-1.0, 1.0, p.envDepth >= 0.0 ? 2.0 * p.envDepth * (1.0 - u) : 2.0 * p.envDepth * u));

    const auto setEnvelope = [&] (const PinecrestEnvelopeParams& e, const juce::String& att, const juce::String& dec,
                                  const juce::String& sus, const juce::String& rel, const juce::String& fade) {
        set (att, juce::jlimit (0.001, 10.0, e.attack * 0.78));
        set (dec, juce::jlimit (0.001, 10.0, e.decay * 0.41));
        set (sus, e.sustain);
        set (rel, juce::jlimit (0.001, 10.0, e.release * 0.41));
        // Undoes the fade conversion of nativeEnvelopeToOriginal: sustain 0.5 with a fade of 6.67
        // gives 0.75 again. The floor on the divisor covers a fade of magnitude 10.
        double f = 0.5;
        if (std::abs (e.fade) >= 0.05)
            f = (e.fade > 0.0 ? 1.0 - e.sustain : e.sustain) / juce::jmax (10.0 - std::abs (e.fade), 0.05)
                  * (e.fade > 0.0 ? 1.0 : -1.0) / 0.6
              + 0.5;
        set (fade, juce::jlimit (0.0, 1.0, f));
    };
    setEnvelope (p.ampEnvelope, ids::a_att, ids::a_dec, ids::a_sus, ids::a_rel, ids::a_fade);
    setEnvelope (p.filterEnvelope, ids::f_att, ids::f_dec, ids::f_sus, ids::f_rel, ids::f_fade);

    // A volume of 0.5 rounds to step 91, which is 0 dB and a native 0.7. From step 107, or 3.2 dB,
    // the result exceeds 1 and is limited.
    const double db = p.volume <= 0.0 ? -60.0 : (std::floor (p.volume * 181.0 + 0.5) - 91.0) * 0.2;
    set (ids::a_vol, juce::jlimit (0.0, 1.0, 0.7 * std::pow (10.0, db / 20.0)));
    set (ids::a_vel, p.velocity);

    set (ids::h_wet, 2.0 * p.chorusWet / (2.0 * p.chorusWet + 1.0));
    set (ids::h_time, juce::jlimit (1.0, 50.0, p.chorusTime * 1.2 + 0.18));
    set (ids::h_rate, juce::jlimit (0.1, 10.0, p.chorusRate));

    set (ids::voice_mode, p.voices == 1 ? (p.glideMode == 1 ? 2 : 1) : 0);
    set (ids::glide, p.glideMode != 0 ? juce::jlimit (0.0, 2.0, p.glideTime) : 0.0);

    set (lfoWaveId (0), p.lfoWave);
    set (lfoRateId (0), juce::jlimit (0.01, 32.0, p.lfoRate));
    set (lfoSyncId (0), p.lfoSync);
    set (lfoAttackId (0), p.lfoAttack);
    set (lfoModeId (0), 1);

    double pitch1 = 0.0, pitch2 = 0.0;
    int next = 0;
    for (const auto& slot : p.matrix)
    {
        const int s = slot.source, d = slot.destination;
        if (s == 0 || d == 0 || std::abs (slot.amount) < 0.00001)
            continue;
        // A constant onto pitch becomes a fixed offset and uses no native slot. Destination 2 adds
        // to the first oscillator, 5 to the second and 10 to both; several such routes add up
        // before the final limit of 24 either way.
        if (s == 10 && (d == 2 || d == 5 || d == 10))
        {
            const double t = originalPitchCurve (juce::jlimit (-1.0, 1.0, slot.amount));
            if (d != 5)
                pitch1 += t;
            if (d != 2)
                pitch2 += t;
            continue;
        }
        const int nd = nativeDestinationOf (d);
        const int ns = nativeSourceOf (s);
        // Only a kept route advances next, so the native slots fill from 0 without gaps and the
        // unused ones keep their defaults.
        if (nd == 0 || ns == 0 || next >= numMatrixSlots)
            continue;
        double amount = slot.amount * 100.0 * amountScale (s, d);
        if (d == 8)
            amount *= juce::jmax (p.resonance, 0.2);
        set (matrixSrcId (next), ns);
        set (matrixAmtId (next), juce::jlimit (-100.0, 100.0, amount));
        set (matrixDstId (next), nd);
        ++next;
    }
    set (ids::o1_pitch, juce::jlimit (-24.0, 24.0, pitch1));
    set (ids::o2_pitch, juce::jlimit (-24.0, 24.0, pitch2));
    return "TRANSFERRED TO NATIVE";
}

std::vector<EngineParamValue> captureEngineParameters (juce::AudioProcessor& processor, EngineSide side)
{
    std::vector<EngineParamValue> snapshot;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            const bool original = id.startsWith ("a3_");
            // "engine" belongs to neither side, so a restore never switches the engine.
            if (id == ids::engine || original != (side == EngineSide::original))
                continue;
            snapshot.push_back ({ ranged, ranged->getValue(), 0 });
        }
    return snapshot;
}

void restoreEngineParameters (const std::vector<EngineParamValue>& snapshot)
{
    // The pointers belong to the processor, so a snapshot must not outlive it. The values were
    // captured normalised, which is what this call expects.
    for (const auto& entry : snapshot)
        entry.parameter->setValueNotifyingHost (entry.value);
}
} // namespace brvl_pinecrest
