/*
 * Works out one voice's LFOs and modulation destinations for a single sample, and holds small
 * helpers for passing oscillator values and choosing an FM source. The caller's envelope outputs
 * must already be in the signals struct, because the matrix reads them as sources next to the LFOs
 * computed here. LFO rate and symmetry take their modulation from the voice's prevDest, since this
 * sample's sums exist only after the LFOs have run. The noise generator's state belongs to the
 * engine, so each draw by one voice shifts what the next one gets.
 */
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{

void Engine::setOscillator (int o, float fmRatio, float wave, float shape, float pulseWidth, float sync,
                            float syncRatio) noexcept
{
    auto& osc = oscillator (o);
    const auto& x = oscIndices[o];
    osc.setValueClamped (x.fmRatio, fmRatio);
    osc.setValueClamped (x.wave, wave);
    osc.setValueClamped (x.shape, shape);
    osc.setValueClamped (x.pulseWidth, pulseWidth);
    osc.setValueClamped (x.sync, sync);
    osc.setValueClamped (x.syncRatio, syncRatio);
}

float Engine::nextNoise() noexcept
{
    // A linear congruential step modulo 2^48. The 64-bit product may overflow harmlessly, because
    // the mask keeps only low bits.
    noiseRandom = (noiseRandom * 25214903917ull + 11ull) & ((1ull << 48) - 1);
    // Uses bits 16 to 47, as the low bits of such a generator repeat quickly. Rounding to float
    // can give exactly 1, so the cap keeps the result below 1.
    const float r = std::min ((float) ((double) (std::uint32_t) (noiseRandom >> 16) * (1.0 / 4294967296.0)), 0.9999999f);
    return r * 2.0f - 1.0f;
}

float Engine::fmModulator (int mode, float triangle, float wave) noexcept
{
    switch (mode)
    {
        case 0: return triangle * 0.5f + 0.5f;
        case 1: return triangle;
        case 2: return wave;
        case 3: return nextNoise();
        case 4: return inputLeft;
        case 5: return (inputLeft + inputRight) * 0.5f;
        case 6: return inputRight;
        default: return 0.0f;
    }
}

void Engine::runLfosAndMatrix (int v, const LayerParams& p, VoiceSignals& s, float* d) noexcept
{
    auto& voice = voices[v];
    const float* pd = voice.prevDest;
    const float n = (float) voice.note;
    brimvale::StereoFrame out[1];

    static const int rateDest[3] = { 42, 50, 58 };
    static const int contourDest[2] = { 43, 51 };
    for (int i = 0; i < 3; ++i)
    {
        float rate = p.lfo[i].rateHz;
        // The exponent is in octaves: note 72 with keyfollow 1 and no modulation gives 1, which
        // doubles the rate.
        const float e = pd[rateDest[i]] * 9.97f + (n - 60.0f) / 12.0f * p.lfo[i].keyfollow;
        if (e != 0.0f)
        {
            // Written as a negated equality so that the NaN a new voice starts with counts as a
            // change and fills the factor.
            if (! (e == voice.lfoRateCache[i]))
            {
                voice.lfoRateCache[i] = e;
                voice.lfoRateFactor[i] = std::exp2 (e);
            }
            rate *= voice.lfoRateFactor[i];
        }
        auto& l = lfo (i);
        l.setValueClamped (lfoIndices[0], std::max (rate, 0.01f));
        // Only the first two LFOs have a contour destination. Symmetry 0.5 with modulation 0.25
        // reaches 1 and is sent as 0.95, so the extremes are never passed on.
        if (i < 2)
            l.setValueClamped (lfoIndices[1],
                               juce::jlimit (-1.0f, 1.0f, pd[contourDest[i]] * 2.0f + p.lfo[i].symmetry) * 0.95f);
        l.processVoice (v, moduleIn, out);
        s.lfo[i] = out[0].left;
    }
    // A linear ramp, one step per call: at 48000 Hz the shortest fade, 0.02 s, adds 1/960 each
    // time. It is applied before the sources are gathered, so the matrix sees the faded LFO 3 too,
    // and its unipolar form rests at 0.5 while silent.
    if (voice.lfo3FadeLevel < 1.0f)
        voice.lfo3FadeLevel = std::min (
            1.0f, voice.lfo3FadeLevel
                      + (float) (1.0 / (std::max (p.lfo3FadeInSeconds, 0.02f) * sampleRate)));
    s.lfo[2] *= voice.lfo3FadeLevel;

    const auto& c = controllers;
    // Indexed by a slot's sourceId, so the order is fixed: 19 to 22 are the envelopes, 23 to 25
    // the LFOs, 26 to 28 their unipolar forms, 33 and 34 constants.
    const float sources[35] = { 0.0f,
                                c.pitchBend,
                                c.pressure,
                                c.cc[1],
                                c.cc[2],
                                c.cc[3],
                                c.cc[4],
                                c.cc[6],
                                c.cc[8],
                                c.cc[9],
                                c.cc[11],
                                c.cc[12],
                                c.cc[13],
                                c.cc[14],
                                c.cc[15],
                                c.cc[16],
                                c.cc[64],
                                c.cc[65],
                                c.cc[66],
                                s.ampEnv,
                                s.filterEnv,
                                s.env3,
                                s.env4,
                                s.lfo[0],
                                s.lfo[1],
                                s.lfo[2],
                                s.lfo[0] * 0.5f + 0.5f,
                                s.lfo[1] * 0.5f + 0.5f,
                                s.lfo[2] * 0.5f + 0.5f,
                                voice.velocity,
                                voice.releaseVelocity,
                                (n - 60.0f) / 64.0f,
                                voice.randomValue,
                                0.01f,
                                0.1f };

    for (int k = 0; k < numModDestinations; ++k)
        d[k] = 0.0f;
    for (const auto& slot : p.slots)
    {
        if (slot.sourceId <= 0 || slot.sourceId > 34)
            continue;
        const float value = sources[slot.sourceId];
        for (int t = 0; t < 3; ++t)
        {
            const int dest = slot.destinationId[t];
            // Destination 0 means none. Several slots may share a destination; their contributions
            // add up without a limit here.
            if (dest > 0 && dest < numModDestinations)
                d[dest] += value * slot.amount[t];
        }
    }
    const float g = 64.0f / 127.0f;
    for (int i = 0; i < 2; ++i)
    {
        const int target = p.assignDestination[i];
        if (target <= 0)
            continue;
        // The cap keeps the index inside destMap, whose entries must themselves be valid indices
        // into d.
        const int dest = destMap[std::min (target, 127)];
        const float own = i == 0 ? p.lfo1Amount[5] : p.lfo2Amount[5];
        // Runs after the slots so that they can modulate this depth: 0.5 of its own plus a sum of
        // 0.1 gives 0.7. LFO 1 goes first, so its output can still reach LFO 2's depth at 57 in
        // this sample, but not the reverse.
        const float amount = juce::jlimit (-1.0f, 1.0f, d[i == 0 ? 49 : 57] * 2.0f + own);
        d[dest] += amount * s.lfo[i] * g;
    }
    // Targets that map to 0 have added into this entry, so it is cleared again.
    d[0] = 0.0f;
}

} // namespace brvl_wavelorn
