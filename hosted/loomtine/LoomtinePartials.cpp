/*
 * Turns one note and one bank's settings into partial frequencies and raw amplitudes. The
 * fundamental is placed first, then every step of the series takes one shared path: fold or drop,
 * snap, check the band, thin by parity, store. The helpers keep no state, so the order within that
 * path is what shapes the result.
 */
#include "hosted/loomtine/LoomtinePartials.h"

#include <cmath>

namespace brvl_loomtine
{
bool OscSettings::operator== (const OscSettings& o) const noexcept
{
    // processBlock compares settings with this to decide whether held notes keep their partials,
    // so a new field that shapes the series must be added here.
    return harmonics == o.harmonics && hpCutoffHz == o.hpCutoffHz && spreadMode == o.spreadMode && spread == o.spread
           && gain == o.gain && bidirectional == o.bidirectional && freqMode == o.freqMode && attackMs == o.attackMs
           && releaseMs == o.releaseMs && rolloff == o.rolloff && tuneCents == o.tuneCents && noteLock == o.noteLock
           && harmonicFilter == o.harmonicFilter;
}

float partialTopHz (double sampleRate) noexcept { return (float) (sampleRate * 0.475); }

float snapToSemitone (float hz) noexcept
{
    // Kept in float throughout: a value with no key (NaN, a negative
    // frequency) comes out NaN and 0 comes out 0, for the caller to drop.
    const float key = std::round (12.0f * std::log (hz / 440.0f) / std::log (2.0f) + 69.0f);
    return 440.0f * std::pow (2.0f, (key - 69.0f) / 12.0f);
}

float wrapIntoRange (float x, float low, float high) noexcept
{
    // fmod keeps the sign of x - low: for 20 to 2000, -100 gives -120, then 1860, and returns
    // 1880.
    float d = std::fmod (x - low, high - low);
    if (d < 0.0f)
        d += high - low;
    return d + low;
}

float mirrorIntoRange (float x, float low, float high) noexcept
{
    // One period runs up and back: for 20 to 2000, 2500 gives 2480, past the span of 1980, so 3960
    // - 2480 = 1480 and the result is 1500.
    const float span = high - low;
    float d = std::fmod (x - low, 2.0f * span);
    if (d < 0.0f)
        d += 2.0f * span;
    if (d > span)
        d = 2.0f * span - d;
    return d + low;
}

int generatePartials (const OscSettings& s, float noteHz, float maxHz, float* frequencies, float* amplitudes) noexcept
{
    const float base = noteHz * std::pow (2.0f, s.tuneCents / 1200.0f);
    const float r = 1.0f - 0.95f * s.rolloff;
    int count = 0;

    const float fundamental = s.noteLock ? snapToSemitone (base) : base;
    // The fundamental is never folded, and as harmonic 1 it is dropped by keepEvens.
    if (std::isfinite (fundamental) && fundamental >= 20.0f && fundamental <= maxHz && s.harmonicFilter != keepEvens)
    {
        frequencies[count] = fundamental;
        amplitudes[count] = 1.0f;
        ++count;
    }

    const int steps = s.harmonics < 1 ? 0 : (s.harmonics > maxHarmonics ? maxHarmonics : s.harmonics);
    auto add = [&] (float x, int n) {
        if (s.freqMode == freqWrap)
            x = wrapIntoRange (x, 20.0f, maxHz);
        else if (s.freqMode == freqMirror)
            x = mirrorIntoRange (x, 20.0f, maxHz);
        else if (! (x >= 20.0f && x <= maxHz))
            return;
        if (s.noteLock)
            x = snapToSemitone (x);
        // Snapping can push a value near an edge out of the band, and NaN passes through both
        // folds, so the check comes last.
        if (! std::isfinite (x) || x < 20.0f || x > maxHz)
            return;
        // Step n counts as harmonic n + 1, so odd steps are the even harmonics.
        const bool odd = (n % 2) == 1;
        if ((s.harmonicFilter == keepEvens && ! odd) || (s.harmonicFilter == keepOdds && odd))
            return;
        frequencies[count] = x;
        amplitudes[count] = std::pow (r, (float) n);
        ++count;
    };

    for (int n = 1; n <= steps && count < partialCapacity; ++n)
    {
        const float x = s.spreadMode == spreadExponential ? base * std::pow (s.spread, (float) n)
                        : s.spreadMode == spreadHarmonics ? base * (float) (n + 1)
                                                          : base + (float) n * s.spread;
        add (x, n);
    }
    if (s.bidirectional)
        for (int n = 1; n <= steps && count < partialCapacity; ++n)
        {
            // Linear steps can reach zero or below here; add folds or drops them.
            const float x = s.spreadMode == spreadExponential ? base / std::pow (s.spread, (float) n)
                            : s.spreadMode == spreadHarmonics ? base / (float) (n + 1)
                                                              : base - (float) n * s.spread;
            add (x, n);
        }
    return count;
}
} // namespace brvl_loomtine
