/*
 * Translates a layer's patch values, mostly on a 0 to 127 scale, into the units the engine works
 * with: ratios, milliseconds, hertz, counts and signed amounts. One long pass reads each value by
 * name from the currently selected layer and writes it to a LayerParams. Many values have two
 * laws, a simple one for the native kind and a curve or table for the original kind. Some fields
 * depend on ones written earlier in the pass, so its sections can't be reordered freely. Tempo and
 * sample rate are also inputs, so a change in either makes earlier results stale.
 */
#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{
using namespace curves;

namespace
{
// Maps 0 to 127 onto 0 to 1 and clamps anything outside.
inline float unipolar (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v / 127.0f); }
// Centred on 64: 0 gives -1 and 64 gives 0, but 127 gives 63/64, about 0.984, so the top of the
// range stops just short of +1.
inline float bipolar (float v) noexcept { return juce::jlimit (-1.0f, 1.0f, (v - 64.0f) / 64.0f); }
// Converting NaN or infinity to int is undefined, so those become 0. Under the default rounding
// mode halves go to the even neighbour: 2.5 gives 2.
inline int rounded (float v) noexcept { return std::isfinite (v) ? (int) std::nearbyint (v) : 0; }
// Guards the table lookups below: the result can be used as an index whenever lo and hi are the
// table's bounds.
inline int roundedIn (float v, int lo, int hi) noexcept { return juce::jlimit (lo, hi, rounded (v)); }
inline float timeMs (float v) noexcept { return envTimeMsNative (v); }

// Cycle lengths in whole notes of the LFO clock and the arpeggiator clock.
const float lfoClock[22] = { 0.0f,      1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8,  1.0f / 4, 1.0f / 2, 3.0f / 64,
                             3.0f / 32, 3.0f / 16, 3.0f / 8,  1.0f / 24, 1.0f / 12, 1.0f / 6, 1.0f / 3, 2.0f / 3,
                             3.0f / 4,  1.0f,      2.0f,      4.0f,      8.0f,      16.0f };
// Entry 0 repeats entry 4 (1/16) instead of holding 0 as in the LFO table, so an arpeggiator step
// can't have zero length.
const float arpClock[18] = { 1.0f / 16, 1.0f / 128, 1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8,
                             1.0f / 4,  3.0f / 128, 3.0f / 64, 3.0f / 32, 3.0f / 16, 1.0f / 48,
                             1.0f / 24, 1.0f / 12,  1.0f / 6,  1.0f / 3,  3.0f / 8,  1.0f / 2 };

// Translates the patch's mode number to the filter module's type number. Modes 4 and 5 share type
// 0, and anything outside 0 to 6 falls to type 2.
int mapFilterMode (int mode) noexcept
{
    switch (mode)
    {
        case 0: return 5;
        case 1: return 4;
        case 2: return 3;
        case 3: return 6;
        case 4:
        case 5: return 0;
        case 6: return 1;
        default: return 2;
    }
}

// Spreads the table numbers over waves 2 to 55, and keeps 0 for table 0 or below. Table 1 gives 7
// % 54 + 2 = 9 and table 10 gives 70 % 54 + 2 = 18. Tables 54 apart land on the same wave.
float wavetableWave (float v) noexcept
{
    const int s = rounded (v);
    return s <= 0 ? 0.0f : (float) ((std::min (s, 99) * 7) % 54 + 2);
}

// Level by number of stacked saws, falling as the stack grows. Counts not listed, even ones
// included, get 1.
float multiSawLevel (int sawCount) noexcept
{
    switch (sawCount)
    {
        case 3: return 1.43f;
        case 5: return 1.25f;
        case 7: return 1.06f;
        case 9: return 0.9f;
        default: return 1.0f;
    }
}
} // namespace

// Reads through currentValues, so the caller must have pointed that at the wanted layer first;
// otherwise the fallbacks are used. The result depends on the engine's kind, tempo and sample rate
// as well as on the patch.
void Engine::computeLayerParams (LayerParams& p) noexcept
{
    auto v = [this] (const char* id, float fallback) { return getParamValue (id, fallback); };
    const bool native = ! original;

    // Oscillators.
    p.oscMode[0] = rounded (v ("Osc1Mode", 0));
    p.oscMode[1] = rounded (v ("Osc2Mode", 0));
    p.osc3Mode = rounded (v ("Osc3Mode", 0));
    // 64 is the centre, so 64 means no shift and 76 means twelve semitones up.
    p.semitone[0] = v ("Osc1Semitone", 64) - 64.0f;
    p.semitone[1] = v ("Osc2Semitone", 64) - 64.0f;
    p.semitone[2] = v ("Osc3Semitone", 64) - 64.0f;
    // Only oscillators 2 and 3 have a fine detune; entry 0 isn't written here.
    for (int o = 1; o <= 2; ++o)
    {
        const float d = v (o == 1 ? "Osc2Detune" : "Osc3Detune", 32);
        const float u = unipolar (d);
        // The square gives finer control near zero: the default 32 yields about 0.252 * 0.252 *
        // 100 = 6.3 in the native kind.
        p.fineDetune[o] = native ? u * u * 100.0f : detuneCents (d);
    }
    for (int o = 0; o < 2; ++o)
    {
        const bool first = o == 0;
        const float kf = v (first ? "Osc1Keyfollow" : "Osc2Keyfollow", 96);
        // In the native kind 96 is full tracking (1.0), and higher values track more than the
        // keyboard.
        p.keyfollow[o] = native ? kf / 96.0f : keyfollowAmount (kf);
        p.shape[o] = unipolar (v (first ? "Osc1Shape" : "Osc2Shape", 64));
        p.shapeVelocity[o] = bipolar (v (first ? "Osc1ShapeVelocity" : "Osc2ShapeVelocity", 64));
        p.pulseWidth[o] = unipolar (v (first ? "Osc1Pulsewidth" : "Osc2Pulsewidth", 0));
        p.waveNumber[o] = (float) roundedIn (v (first ? "Osc1WaveSelect" : "Osc2WaveSelect", 0), 0, 63);
        const float table = v (first ? "Osc1WavetableWavetableselect" : "Osc2WavetableWavetableselect", 0);
        p.wavetableWave[o] = wavetableWave (table);
        // The original kind keeps the table number itself, while the native kind works from the
        // single wave chosen on the line above.
        p.wavetableNumber[o] = original ? roundedIn (table, 0, 99) : 0;
        p.wavetableIndex[o] = unipolar (v (first ? "Osc1WavetableWavetableindex" : "Osc2WavetableWavetableindex", 0));
        p.interpolation[o] = unipolar (v (first ? "Osc1WavetableInterpolation" : "Osc2WavetableInterpolation", 0));
        p.formantSpread[o] = unipolar (v (first ? "Osc1WavetableSync" : "Osc2WavetableSync", 0));
        // Native range is about 0.35 (2 to the power -1.5) at 0, through 1 at 64, to about 2.78 at
        // 127.
        p.formantRatio[o] =
            native
                ? std::exp2 (1.5f * bipolar (v (first ? "Osc1WavetableFormantshift" : "Osc2WavetableFormantshift", 64)))
                : 1.0f;
    }
    p.pulseWidthVelocity = bipolar (v ("PulsewidthVelocity", 64));
    p.osc2Sync = v ("Osc2Sync", 0) > 0.5f;
    p.syncFrequency = unipolar (v ("Osc2HypersawCrossoscsyncfreq", 0));
    p.filterEnvToSync = bipolar (v ("Osc2HsawFiltEnvSyncFreq", 64));
    p.filterEnvToOsc2Pitch = bipolar (v ("Osc2FiltEnvAmt", 64));
    p.fmAmount = unipolar (v ("Osc2FmAmount", 0));
    p.filterEnvToFm = bipolar (v ("FmFiltEnvAmt", 64));
    p.velocityToFm = bipolar (v ("FmAmountVelocity", 64));
    p.fmMode = rounded (v ("OscFmMode", 0));
    p.initialPhase = unipolar (v ("OscInitPhase", 0));

    const int m3 = p.osc3Mode;
    // Modes 0 and 1 leave the third oscillator off here.
    p.osc3On = m3 >= 2;
    // Modes 2 and 3 pick a shape, and the others leave it at 0.
    p.osc3Shape = m3 == 2 ? 0.5f : m3 == 3 ? 1.0f : 0.0f;
    // Mode 5 selects wave 1 and mode 6 wave 2 (6 - 4), rising by one per mode up to a cap of 63.
    // Mode 4 ends with both shape and wave at 0.
    p.osc3Wave = m3 == 5 ? 1.0f : m3 >= 6 ? (float) std::min (m3 - 4, 63) : 0.0f;

    // Mixer.
    p.oscBalance = unipolar (v ("OscBalance", 64));
    p.oscVolumeRaw = v ("OscMainvolume", 64);
    p.oscVolume = bipolar (p.oscVolumeRaw);
    p.subVolume = unipolar (v ("SuboscillatorVolume", 0));
    p.noiseVolume = unipolar (v ("NoiseVolume", 0));
    p.ringVolume = unipolar (v ("RingmodulatorVolume", 0));
    p.osc3Volume = unipolar (v ("Osc3Volume", 64));
    p.noiseColour = bipolar (v ("NoiseColor", 64));
    p.subShape = rounded (v ("SuboscillatorShape", 0)) != 0 ? 1.0f : 3.0f;

    // Unison and the stacks of oscillators 1 and 2.
    const int u = juce::jlimit (1, 9, rounded (v ("UnisonMode", 0)) + 1);
    // The native kind reports a single voice, but u still raises the stack count below in both
    // kinds.
    p.unisonCount = original ? u : 1;
    // Grows with the square root of the count: four voices give 0.8 * 2 = 1.6.
    p.unisonLevel = original && u >= 2 ? 0.8f * std::sqrt ((float) u) : 1.0f;
    const float detuneValue = v ("UnisonDetune", 48);
    const float du = unipolar (detuneValue);
    p.unisonDetune = native ? du * du * 50.0f : unisonDetuneAmount (detuneValue);
    const float panSpread = unipolar (v ("UnisonPanSpread", 127));
    for (int o = 0; o < 2; ++o)
    {
        const int a = p.oscMode[o];
        const float d = unipolar (v (o == 0 ? "Osc1HypersawDensity" : "Osc2HypersawDensity", 0));
        const float s = unipolar (v (o == 0 ? "Osc1HypersawDetunespread" : "Osc2HypersawDetunespread", 64));
        auto& st = p.stack[o];
        int n;
        // In mode 1 density sets 3 to 9 voices, in higher modes 1 to 9. The original kind stacks
        // in mode 1 only.
        if (native)
            n = a == 0 ? 1 : a == 1 ? (int) std::nearbyint (d * 6.0f) + 3 : (int) std::nearbyint (d * 8.0f) + 1;
        else
            n = a == 1 ? unisonVoiceCount (d * 127.0f) : 1;
        // Stack and unison share one set of voices, so the larger count wins and they aren't
        // multiplied: n = 5 with u = 3 gives 5.
        const int count = juce::jlimit (1, 9, std::max (n, u));
        st.count = (float) count;
        float g = 0.0f;
        if (native)
            g = a > 0 ? s * s * 60.0f : 0.0f;
        else if (a == 1)
        {
            static const float wx[5] = { 0, 32, 64, 96, 127 };
            static const float wy[5] = { 0.37f, 0.37f, 0.47f, 0.66f, 1.0f };
            // Spread bends steeply and density scales it: a spread of 64 at density 0 gives about
            // 0.074 * 137 * 0.37 = 3.75, while both at 127 give 137. Density goes back to 0 to 127
            // to match the breakpoints.
            g = std::pow (s, 3.8f) * 137.0f * evaluateBreakpoints (wx, wy, d * 127.0f);
        }
        const float unisonPart = u >= 2 ? (native ? p.unisonDetune : 1.17f * p.unisonDetune) : 0.0f;
        // The wider of the two detunes is used, not their sum, so turning up the narrower one
        // changes nothing until it overtakes the other.
        st.detune = std::max (unisonPart, g);
        if (native)
            st.panSpread = count >= 2 ? panSpread : 0.0f;
        else
        {
            // Full width is reached at a spread of 0.55, and the curve rises fast at first: 0.275
            // gives q = 0.5 and a result of 0.75.
            const float q = juce::jlimit (0.0f, 1.0f, panSpread / 0.55f);
            st.panSpread = u >= 2 ? 1.0f - (1.0f - q) * (1.0f - q) : 0.0f;
        }
        st.kind = a == 0 ? 0.0f : a == 1 ? 1.0f : 2.0f;
        // Uses n, the saw count before unison raised it, so unison voices don't alter this level.
        p.multiSawLevel[o] = original && a == 1 ? multiSawLevel (n) : 1.0f;
    }

    // Filters and saturation.
    p.cutoff[0] = unipolar (v ("Cutoff", 127));
    p.cutoff[1] = unipolar (v ("Cutoff2", 64));
    for (int f = 0; f < 2; ++f)
    {
        const bool first = f == 0;
        p.resonance[f] = unipolar (v (first ? "Filter1Resonance" : "Filter2Resonance", 0));
        p.envAmount[f] = unipolar (v (first ? "Filter1EnvAmt" : "Filter2EnvAmt", 0));
        p.velocityToEnvAmount[f] = bipolar (v (first ? "Flt1EnvamtVelocity" : "Flt2EnvamtVelocity", 64));
        p.velocityToResonance[f] = bipolar (v (first ? "Resonance1Velocity" : "Resonance2Velocity", 64));
        p.keyTrack[f] = bipolar (v (first ? "Filter1Keyfollow" : "Filter2Keyfollow", 64));
        p.envPolarity[f] = rounded (v (first ? "Filter1EnvPolarity" : "Filter2EnvPolarity", 1)) != 0 ? 1.0f : -1.0f;
        const int mode = rounded (v (first ? "Filter1Mode" : "Filter2Mode", 0));
        // The type is mapped from the unclamped mode. The field filterMode below keeps the patch's
        // own number, limited to 7 for the first filter and 3 for the second, and is 0 in the
        // native kind.
        p.filterType[f] = mapFilterMode (mode);
        p.filterTypeCode[f] = (float) p.filterType[f];
        p.filterMode[f] = original ? juce::jlimit (0, first ? 7 : 3, mode) : 0;
    }
    p.keyTrackBase = (float) rounded (v ("FilterKeytrackBase", 60));
    p.filter2FollowsCutoff = rounded (v ("Filter2CutoffLink", 1)) > 0;
    const float offset = v ("OffsetForFilterlink", 64);
    // The original law is a signed square: 80 gives 16 * 16 / 32 = 8, 96 gives 32 and 0 gives
    // -128. The native law is linear and stays within half a unit either way.
    p.linkOffset = native ? bipolar (offset) * 0.5f : (offset - 64.0f) * std::abs (offset - 64.0f) / 32.0f;
    p.filterRouting = roundedIn (v ("FilterRouting", 0), 0, 3);
    p.filterBalance = unipolar (v ("FilterBalance", 64));
    p.saturationCurve = roundedIn (v ("SaturationCurve", 0), 0, 14);
    p.bothFilters = original && rounded (v ("FilterSelect", 2)) == 2;
    // Must come after the loop that fills both entries, since it overwrites the second filter's.
    // Cutoff, envelope polarity and filter type are left separate.
    if (p.bothFilters)
    {
        p.resonance[1] = p.resonance[0];
        p.envAmount[1] = p.envAmount[0];
        p.velocityToEnvAmount[1] = p.velocityToEnvAmount[0];
        p.velocityToResonance[1] = p.velocityToResonance[0];
        p.keyTrack[1] = p.keyTrack[0];
    }
    if (original)
    {
        const int c = p.saturationCurve;
        p.saturationDrive = driveFactorByType (c, p.oscVolumeRaw);
        // Curves 1 to 6 have a level and a compensation that both follow the raw oscillator
        // volume, curve 7 has a fixed gain, and the rest pass at 1.
        p.saturationMakeup =
            c >= 1 && c <= 6 ? driveLevelByType (c, p.oscVolumeRaw) * saturationGainCompensationAt (c, p.oscVolumeRaw)
            : c == 7         ? 0.81f
                             : 1.0f;
    }

    // Envelopes.
    static const char* const envIds[2][5] = {
        { "FilterEnvAttack", "FilterEnvDecay", "FilterEnvSustain", "FilterEnvSustainTime", "FilterEnvRelease" },
        { "AmpEnvAttack", "AmpEnvDecay", "AmpEnvSustain", "AmpEnvSustainTime", "AmpEnvRelease" }
    };
    // Same column order as the names above: attack, decay, sustain, sustain time, release.
    static const float envFallbacks[2][5] = { { 0, 46, 0, 64, 40 }, { 0, 127, 127, 64, 4 } };
    for (int e = 0; e < 2; ++e)
    {
        auto& env = p.envelope[e];
        // Raw patch values are kept next to the converted times below, so both forms are available
        // for these two envelopes.
        env.attack = v (envIds[e][0], envFallbacks[e][0]);
        env.decay = v (envIds[e][1], envFallbacks[e][1]);
        env.sustain = v (envIds[e][2], envFallbacks[e][2]);
        env.slope = v (envIds[e][3], envFallbacks[e][3]);
        env.release = v (envIds[e][4], envFallbacks[e][4]);
        env.attackMs = timeMs (env.attack);
        env.decayMs = timeMs (env.decay);
        env.releaseMs = timeMs (env.release);
    }
    static const char* const extraIds[2][5] = {
        { "Envelope3Attack", "Envelope3Decay", "Envelope3Sustain", "Envelope3SustainTime", "Envelope3Release" },
        { "Envelope4Attack", "Envelope4Decay", "Envelope4Sustain", "Envelope4SustainTime", "Envelope4Release" }
    };
    for (int e = 0; e < 2; ++e)
    {
        // Unlike the first two envelopes, these keep converted values only: sustain as 0 to 1 and
        // slope as a signed amount.
        auto& x = p.extraEnvelope[e];
        x.attackMs = timeMs (v (extraIds[e][0], 20));
        x.decayMs = timeMs (v (extraIds[e][1], 70));
        x.sustain = unipolar (v (extraIds[e][2], 64));
        x.slope = bipolar (v (extraIds[e][3], 64));
        x.releaseMs = timeMs (v (extraIds[e][4], 70));
    }

    // LFOs.
    static const char* const lfoIds[3][5] = { { "Lfo1Rate", "Lfo1Clock", "Lfo1Keyfollow", "Lfo1Shape", "Lfo1Mode" },
                                              { "Lfo2Rate", "Lfo2Clock", "Lfo2Keyfollow", "Lfo2Shape", "Lfo2Mode" },
                                              { "Lfo3Rate", "Lfo3Clock", "Lfo3Keyfollow", "Lfo3Shape", "Lfo3Mode" } };
    for (int i = 0; i < 3; ++i)
    {
        auto& l = p.lfo[i];
        l.rate = v (lfoIds[i][0], 48);
        // Entry 0 is zero, meaning free running. The test on the next line therefore also prevents
        // a division by zero.
        const float t = lfoClock[roundedIn (v (lfoIds[i][1], 0), 0, 21)];
        // A whole note is four beats: at tempo 120 a cycle of 1/4 gives 120 / 60 / (0.25 * 4) = 2
        // Hz.
        l.syncedHz = t > 0.0f ? (float) (tempo / 60.0 / (t * 4.0)) : 0.0f;
        // A synced rate takes precedence over the rate knob, which counts only when the clock is
        // off.
        l.rateHz = l.syncedHz > 0.0f ? l.syncedHz
                   : native          ? lfoRateHzNative (l.rate)
                                     : interpolateCurve17 (lfoRateTable, juce::jlimit (0.0f, 127.0f, l.rate), true);
        l.keyfollow = unipolar (v (lfoIds[i][2], 0));
        l.shape = (float) roundedIn (v (lfoIds[i][3], 1), 0, 67);
        l.mono = rounded (v (lfoIds[i][4], 0)) >= 1 ? 1.0f : 0.0f;
        // Neutral values for all three LFOs. The next loop replaces them for the first two, and
        // the third keeps them.
        l.symmetry = 0.0f;
        l.envMode = 0.0f;
        l.keytrigger = 0.0f;
    }
    for (int i = 0; i < 2; ++i)
    {
        const bool first = i == 0;
        auto& l = p.lfo[i];
        l.symmetry = bipolar (v (first ? "Lfo1Symmetry" : "Lfo2Symmetry", 64));
        l.envMode = rounded (v (first ? "Lfo1EnvMode" : "Lfo2EnvMode", 0)) >= 1 ? 1.0f : 0.0f;
        const int k = rounded (v (first ? "Lfo1Keytrigger" : "Lfo2Keytrigger", 0));
        // -1 marks the trigger as off, because 0 is a valid position: k = 1 gives 0. At k = 127
        // the native kind reaches exactly 1 and the original kind 126/127.
        l.keytrigger = k == 0 ? -1.0f : (float) (k - 1) / (native ? 126.0f : 127.0f);
    }
    p.unisonLfoPhase = unipolar (v ("UnisonLfoPhase", 64));
    static const char* const lfo1Targets[6] = { "Osc1Lfo1Amount", "Osc2Lfo1Amount",     "PwLfo1Amount",
                                                "ResoLfo1Amount", "FiltgainLfo1Amount", "Lfo1AssignAmount" };
    static const char* const lfo2Targets[6] = { "ShapeLfo2Amount",   "FmLfo2Amount",  "Cutoff1Lfo2Amount",
                                                "Cutoff2Lfo2Amount", "PanLfo2Amount", "Lfo2AssignAmount" };
    // The place in the name lists is the index in the amount arrays, so reordering the names would
    // route an amount to another target.
    for (int i = 0; i < 6; ++i)
    {
        p.lfo1Amount[i] = bipolar (v (lfo1Targets[i], 64));
        p.lfo2Amount[i] = bipolar (v (lfo2Targets[i], 64));
    }
    p.assignDestination[0] = rounded (v ("Lfo1AssignDest", 0));
    p.assignDestination[1] = rounded (v ("Lfo2AssignDest", 0));
    p.lfo3Amount = unipolar (v ("OscLfo3Amount", 0));
    p.lfo3Destination = rounded (v ("Lfo3Destination", 1));
    p.lfo3FadeInSeconds = fadeInSeconds (v ("Lfo3FadeInTime", 0));

    // Amplifier, pan, pitch, keys and glide.
    p.patchVolumeRaw = v ("PatchVolume", 100);
    p.patchVolume = native ? unipolar (p.patchVolumeRaw) : patchVolumeGain (p.patchVolumeRaw) * 0.355f;
    const float pan = v ("Panorama", 64);
    // The original kind divides the right half by 63, so 127 reaches exactly +1; the native kind
    // stops at 63/64.
    p.pan = native ? bipolar (pan) : (pan < 64.0f ? (pan - 64.0f) / 64.0f : (pan - 64.0f) / 63.0f);
    p.velocityToPan = bipolar (v ("PanoramaVelocity", 64));
    p.velocityToLevel = bipolar (v ("AmpVelocity", 64));
    p.punch = unipolar (v ("PunchIntensity", 0));
    p.transpose = v ("Transpose", 64) - 64.0f;
    p.bendUp = v ("BenderRangeUp", 66) - 64.0f;
    // Subtracted the other way round from the upward range, so both come out positive for ordinary
    // settings: the defaults 66 and 62 each give 2.
    p.bendDown = 64.0f - v ("BenderRangeDown", 62);
    p.bendExponential = rounded (v ("BenderScale", 1)) > 0;
    p.keyMode = roundedIn (v ("KeyMode", 0), 0, 5);
    const float glide = v ("PortamentoTime", 0);
    p.glideOn = glide > 0.5f;
    // The time doubles every 11 steps: 55 gives 32 ms in the native kind and 80 ms in the
    // original.
    const double glideMs = (original ? 2.5 : 1.0) * std::exp2 (glide / 11.0);
    // Per-sample coefficient of an exponential approach. Since exp(-4.6) is about 0.01, roughly 1%
    // of the distance remains after the glide time. The time is at least 1 ms for settings from 0
    // up, so the divisor isn't zero at a valid sample rate.
    p.glideCoefficient = (float) std::exp (-4.6 / (glideMs * 0.001 * sampleRate));

    // Arpeggiator.
    p.arpMode = roundedIn (v ("ArpMode", 0), 0, 7);
    p.arpPattern = roundedIn (v ("ArpPatternSelct", 1), 0, 63);
    p.arpOctaves = juce::jlimit (1, 4, rounded (v ("ArpOctaveRange", 0)) + 1);
    // The table is in whole notes and the step in beats, hence the 4: the default entry 1/16 gives
    // 0.25 beats.
    p.arpStepBeats = 4.0f * arpClock[roundedIn (v ("ArpClock", 4), 0, 17)];
    p.arpNoteLength = arpNoteLengthFraction (v ("ArpNoteLength", 64));
    const float swing = v ("ArpSwing", 0);
    // Full swing is 0.33 in the native kind and 0.5 in the original.
    p.arpSwing = native ? unipolar (swing) * 0.33f : swing * 0.5f / 127.0f;
    p.arpHold = rounded (v ("ArpHoldEnable", 0)) > 0;

    // Audio input.
    p.inputMode = rounded (v ("InputMode", 0));
    p.inputSelect = rounded (v ("InputSelect", 1));
    p.inputRingModulation = unipolar (v ("InputRingmodulator", 0));
    p.followerMode = rounded (v ("InputFollowerMode", 0));

    // The remaining fields of the same LayerParams are filled by these two calls, so p isn't
    // complete until both have returned.
    computeEffectFields (p);
    readModSlots (p);
}

} // namespace brvl_wavelorn
