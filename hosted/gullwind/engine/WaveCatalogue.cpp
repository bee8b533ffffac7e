/*
 * Holds the recipes of the built-in waves and the index scheme that puts the user slots behind
 * them. Each recipe function fills a WaveSpec with numbers and returns it by value; no audio is
 * made here. A recipe starts from a default WaveSpec or from a copy of another recipe, so a field
 * it doesn't set keeps the value it started with. The small helpers write the partial, sweep and
 * formant tables, and some overwrite what an earlier call wrote, so their order matters. The
 * catalogue pairs each recipe with a name and a group, and a wave's position there is its index.
 */
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <cmath>

namespace brvl_gullwind::gwnd
{
//==============================================================================
void setPartialLevels (WaveSpec& spec, std::initializer_list<float> levels)
{
    // Entry i holds partial i + 1. The padding reads partialSlope during the call, so a recipe
    // that wants its own slope there must set it first; a later assignment leaves the table as it
    // is. In glassChoir the sixteen levels end at -99 with a slope of -14, so partial 17 gets
    // about -100.2 and partial 32 gets -113, one octave above partial 16.
    auto& p = spec.partialLevels;
    int i = 0;
    for (float level : levels)
    {
        // Surplus levels are dropped, which keeps the write inside the array.
        if (i >= WaveSpec::numPartialLevels)
            break;
        p[(size_t) i++] = level;
    }
    // An empty list still needs a first level, because the padding reads the entry before the one
    // it writes.
    if (i == 0)
        p[(size_t) i++] = 0.0f;
    // The rest continue the curve at the slope in force now.
    for (; i < WaveSpec::numPartialLevels; ++i)
        p[(size_t) i] = p[(size_t) i - 1] + spec.partialSlope * std::log2 ((float) (i + 1) / (float) i);
}

// Replaces the whole level table, so adjustments to single levels or to all of them must come
// after this call. The slope is in dB per octave: with -6, partial 1 is at 0, partial 2 at -6,
// partial 4 at -12.
void setPartialLaw (WaveSpec& spec, float slope, float even)
{
    for (int n = 1; n <= WaveSpec::numPartialLevels; ++n)
        spec.partialLevels[(size_t) n - 1] = slope * std::log2 ((float) n);
    spec.partialSlope = slope;
    // The even offset is only stored; the levels written above don't contain it. With -6 and -9,
    // as in detunedPwm, the table still has -6 for partial 2.
    spec.evenOffset = even;
}

// Appends to the sweeps already in the spec, so a recipe copied from another one keeps the sweeps
// of its base. The ends are stored in the order given, and from may be higher than to.
void addSweep (WaveSpec& spec, float from, float to, float width, float gain, float rate, int shape, float phase)
{
    // A full table ignores the sweep without telling the caller. The test for a negative count
    // protects the conversion to size_t below, which would turn it into a huge index.
    if (spec.sweepCount < 0 || spec.sweepCount >= WaveSpec::maxSweeps)
        return;
    spec.sweeps[(size_t) spec.sweepCount++] = { from, to, width, gain, rate, shape, phase };
}

namespace
{
// Overwrites only as many entries as the list has and ignores values past the end of the array.
// Entries after a short list keep their former values.
void copyList (std::array<float, WaveSpec::maxFormants>& into, std::initializer_list<float> values)
{
    size_t i = 0;
    for (float v : values)
        if (i < into.size())
            into[i++] = v;
}

// Expects a positive number of dB to lower by. The distances between the partials and partialSlope
// stay as they were, so only the overall height of the curve moves.
void lowerAllPartials (WaveSpec& spec, float db)
{
    for (auto& level : spec.partialLevels)
        level -= db;
}

// The level in dB of partial n of a pulse wave, |sin(n * angle)| / n, where the angle is pi times
// the duty cycle. At a quarter, partial 1 is near -3 dB and partial 2 near -6 dB. Partial 4 falls
// on a zero of the sine.
float pulseLevel (int n, float pulseAngle)
{
    // The small addend keeps the logarithm finite at those zeros: such a partial ends near -120 dB
    // instead of minus infinity.
    const float a = std::abs (std::sin ((float) n * pulseAngle)) / (float) n + 0.000001f;
    return 20.0f * std::log10 (std::max (a, 0.000000001f));
}
} // namespace

void setFormants (WaveSpec& spec, std::initializer_list<float> freqs, std::initializer_list<float> widths,
                  std::initializer_list<float> gains)
{
    // The count comes from the frequencies alone. Widths and gains should have as many values, or
    // the last formants use whatever those arrays held before.
    spec.formantCount = (int) std::min<size_t> (freqs.size(), WaveSpec::maxFormants);
    copyList (spec.formantFreq, freqs);
    copyList (spec.formantWidth, widths);
    copyList (spec.formantGain, gains);
}

// Sets the far end of a formant movement and its rate. It leaves formantCount alone, so it belongs
// with a setFormants call whose lists are equally long, as in choirOoh (four) and whaleSong
// (three).
void setFormantMorph (WaveSpec& spec, std::initializer_list<float> freqsTo, std::initializer_list<float> widthsTo,
                      std::initializer_list<float> gainsTo, float rate)
{
    copyList (spec.formantFreqTo, freqsTo);
    copyList (spec.formantWidthTo, widthsTo);
    copyList (spec.formantGainTo, gainsTo);
    spec.formantMorphRate = rate;
}

// The six plain waveforms, kinds 0 to 5, share loop and fade settings and differ in their
// partials. Every other kind, negative ones included, falls to the last branch and gives the
// narrow pulse.
WaveSpec basicWave (int kind)
{
    WaveSpec s;
    s.loopStart = 0.2f;
    s.loopLength = 0.5f;
    s.loopXfade = 0.1f;
    s.fadeIn = 0.002f;
    s.seed = 500 + kind;
    // The loops below write 32 entries through this reference with a fixed bound, so the table
    // must never be shorter than that.
    auto& p = s.partialLevels;
    switch (kind)
    {
        case 0:
            // Only the fundamental sounds: the others are filled with -200 dB first, then partial
            // 1 is raised to 0. The reverse order would silence it too.
            p.fill (-200.0f);
            p[0] = 0.0f;
            s.partialSlope = -200.0f;
            break;
        case 1:
            // Odd partials fall by 12 dB per octave, close to the 1/n² of a triangle: partial 3
            // gets about -19 dB. Even ones are put at -200.
            for (int n = 1; n <= 32; ++n)
                p[(size_t) n - 1] = n % 2 == 1 ? -12.0f * std::log2 ((float) n) : -200.0f;
            s.partialSlope = -12.0f;
            break;
        case 2: setPartialLaw (s, -6.0f, 0.0f); break;
        case 3:
            // The same odd-only pattern at 6 dB per octave, close to 1/n: partial 3 gets about
            // -9.5 dB.
            for (int n = 1; n <= 32; ++n)
                p[(size_t) n - 1] = n % 2 == 1 ? -6.0f * std::log2 ((float) n) : -200.0f;
            s.partialSlope = -6.0f;
            break;
        default:
        {
            // Pi times the duty cycle, a quarter for kind 4 and a tenth otherwise. The second puts
            // its gaps at partials 10, 20 and 30.
            const float angle = kind == 4 ? 3.14159265f / 4.0f : 3.14159265f / 10.0f;
            for (int n = 1; n <= 32; ++n)
                p[(size_t) n - 1] = pulseLevel (n, angle);
            s.partialSlope = -6.0f;
            break;
        }
    }
    return s;
}

//==============================================================================
WaveSpec airyVox()
{
    WaveSpec s;
    s.seed = 101;
    s.partialSlope = -3.0f;
    // This list gives 32 levels, so the slope set above matters only for table entries after
    // those.
    setPartialLevels (s, { 0,   -4,  -14, -31, -21, -36, -48, -36, -39, -34, -33, -35, -41, -32, -35, -45,
                           -38, -40, -42, -41, -43, -44, -43, -45, -46, -46, -47, -48, -48, -49, -49, -50 });
    s.loopStart = 0.5f;
    s.loopLength = 2.36f;
    s.fadeIn = 0.04f;
    s.unison = 3;
    s.unisonDetune = 13.0f;
    s.vibratoRate = 4.8f;
    s.vibratoDepth = 2.5f;
    s.noiseLevel = -19.0f;
    s.noiseLowCut = 300.0f;
    s.noiseHighCut = 16000.0f;
    s.noiseSlope = 1.0f;
    s.noisePitched = 0.55f;
    s.noisePitchWidth = 0.12f;
    s.noiseFormants = false;
    return s;
}

WaveSpec glassChoir()
{
    WaveSpec s;
    s.seed = 102;
    s.partialSlope = -14.0f;
    setPartialLevels (s, { 0, -32, -19, -50, -60, -61, -45, -58, -56, -69, -85, -79, -89, -91, -94, -99 });
    s.loopStart = 0.5f;
    s.loopLength = 2.4f;
    s.fadeIn = 0.06f;
    s.unison = 2;
    s.unisonDetune = 5.5f;
    s.vibratoRate = 4.0f;
    s.vibratoDepth = 3.0f;
    s.driftDepth = 2.0f;
    s.driftRate = 0.4f;
    s.noiseLevel = -37.0f;
    s.noiseLowCut = 60.0f;
    s.noiseHighCut = 9000.0f;
    s.noiseSlope = -4.0f;
    s.noisePitched = 0.6f;
    return s;
}

WaveSpec softAh()
{
    WaveSpec s;
    s.seed = 103;
    setPartialLaw (s, -6.0f);
    s.loopStart = 0.45f;
    s.fadeIn = 0.08f;
    s.unison = 3;
    s.unisonDetune = 9.0f;
    s.vibratoRate = 5.2f;
    s.vibratoDepth = 4.0f;
    s.driftDepth = 3.0f;
    s.driftRate = 0.5f;
    s.pitchEnvDepth = -25.0f;
    s.pitchEnvTime = 0.12f;
    setFormants (s, { 280, 720, 1150, 2600 }, { 360, 220, 300, 600 }, { 0, -1, -3, -9 });
    s.formantFloor = -24.0f;
    s.noiseLevel = -24.0f;
    s.noiseLowCut = 50.0f;
    s.noiseHighCut = 9000.0f;
    s.noisePitched = 0.45f;
    s.noisePitchWidth = 0.1f;
    s.zoneSpacing = 12;
    s.lowestNote = 48.0f;
    return s;
}

WaveSpec bambooBreath()
{
    WaveSpec s;
    s.seed = 104;
    setPartialLevels (s, { 0, -22, -12, -48, -43, -60, -53, -63, -58, -68, -67, -70, -70, -71, -72, -73 });
    s.partialSlope = -12.0f;
    s.loopLength = 1.43f;
    // This rate and the noise tremolo rate below are both 0.7, and 0.7 times the loop length of
    // 1.43 is almost exactly 1. Changing the loop length alone moves both products off a whole
    // number.
    s.vibratoRate = 0.7f;
    s.vibratoDepth = 18.0f;
    s.driftDepth = 6.0f;
    s.driftRate = 1.4f;
    s.pitchEnvDepth = -57.0f;
    s.noiseLevel = -14.0f;
    s.noiseLowCut = 240.0f;
    s.noiseHighCut = 1600.0f;
    s.noiseSlope = -6.0f;
    s.noisePitched = 0.3f;
    s.noisePitchWidth = 0.25f;
    s.noiseFormants = false;
    s.noiseTremoloRate = 0.7f;
    s.noiseTremoloDepth = 6.0f;
    s.breathLevel = -6.0f;
    s.breathDecay = 0.06f;
    s.ampLfoCycles = 2.0f;
    s.ampLfoDepth = 13.0f;
    return s;
}

WaveSpec tideSweep()
{
    WaveSpec s;
    s.seed = 105;
    setPartialLaw (s, -9.0f);
    // Has to follow setPartialLaw, which would overwrite the lowered levels. Partial 1 ends at -10
    // and partial 2 at -19, which leaves room for the sweep gains of 18 and 12 added below.
    lowerAllPartials (s, 10.0f);
    s.loopStart = 0.35f;
    s.loopLength = 1.44f;
    s.fadeIn = 0.02f;
    addSweep (s, 300, 2600, 0.35f, 18, 1, 1);
    addSweep (s, 600, 3400, 0.3f, 12, 3, 0, 0.45f);
    s.noiseLevel = -34.0f;
    s.noiseLowCut = 300.0f;
    s.noiseHighCut = 10000.0f;
    return s;
}

WaveSpec sonarClicks()
{
    WaveSpec s;
    s.seed = 106;
    // No partial levels are set here: the events are described by their own harmonics list further
    // down.
    s.noTone = true;
    s.loopStart = 0.3f;
    s.loopLength = 2.31f;
    s.fadeIn = 0.001f;
    s.eventMode = 1;
    s.eventRate = 3.46f;
    s.eventDecay = 0.035f;
    // 85 is binary 1010101, so bits 0, 2, 4 and 6 are set, every other one of eight. The event
    // rate times the loop length, 3.46 x 2.31, is also about 8; keep the three values in step when
    // changing one.
    s.accentMask = 85;
    s.eventHold = 0.045f;
    s.eventHarmonics = { -40, 0, -39, -57, -63, -48, -19, -48, -60, -49, -23, -62 };
    s.clickLevel = -18.0f;
    s.thumpLevel = -17.0f;
    return s;
}

WaveSpec ensembleStrings()
{
    WaveSpec s;
    s.seed = 201;
    setPartialLaw (s, -6.0f);
    s.loopStart = 0.5f;
    s.loopLength = 2.6f;
    s.fadeIn = 0.12f;
    s.unison = 5;
    s.unisonDetune = 11.0f;
    s.vibratoRate = 5.4f;
    s.vibratoDepth = 6.0f;
    s.driftDepth = 5.0f;
    s.driftRate = 0.6f;
    setFormants (s, { 280, 1000, 2600, 4200 }, { 200, 500, 900, 1400 }, { 0, -2, -6, -14 });
    s.formantFloor = -12.0f;
    s.noiseLevel = -30.0f;
    s.noiseLowCut = 1500.0f;
    s.noiseHighCut = 11000.0f;
    s.zoneSpacing = 12;
    s.lowestNote = 36.0f;
    return s;
}

WaveSpec analogStrings()
{
    WaveSpec s;
    s.seed = 202;
    setPartialLaw (s, -6.5f);
    s.loopLength = 2.2f;
    s.fadeIn = 0.08f;
    s.unison = 3;
    s.unisonDetune = 14.0f;
    s.driftDepth = 3.0f;
    // The only sweep in the catalogue with a negative gain.
    addSweep (s, 500, 2500, 1.2f, -6, 1, 3);
    return s;
}

WaveSpec whitePad()
{
    WaveSpec s;
    s.seed = 203;
    setPartialLaw (s, -5.0f);
    s.loopStart = 0.5f;
    s.loopLength = 3.0f;
    s.fadeIn = 0.15f;
    s.unison = 4;
    s.unisonDetune = 9.0f;
    addSweep (s, 1200, 4000, 0.8f, 6);
    s.noiseLevel = -13.0f;
    s.noiseLowCut = 1800.0f;
    s.noiseHighCut = 16000.0f;
    s.noisePitched = 0.3f;
    return s;
}

namespace
{
WaveSpec dreamStrings()
{
    // Starts from a copy, so the formants, unison, vibrato, drift and note zones follow any change
    // made to ensembleStrings. Only the fields assigned below are independent of it.
    WaveSpec s = ensembleStrings();
    s.seed = 204;
    s.loopLength = 3.4f;
    s.noiseLevel = -18.0f;
    s.noiseLowCut = 2500.0f;
    s.noiseHighCut = 16000.0f;
    addSweep (s, 900, 3600, 0.6f, 8, 1, 3);
    return s;
}
} // namespace

WaveSpec superSaw()
{
    WaveSpec s;
    s.seed = 205;
    setPartialLaw (s, -6.0f);
    s.loopStart = 0.3f;
    s.fadeIn = 0.005f;
    s.unison = 5;
    s.unisonDetune = 24.0f;
    return s;
}

WaveSpec detunedPwm()
{
    WaveSpec s;
    s.seed = 206;
    setPartialLaw (s, -6.0f, -9.0f);
    s.loopStart = 0.3f;
    s.fadeIn = 0.005f;
    s.unison = 3;
    s.unisonDetune = 12.0f;
    addSweep (s, 800, 3000, 0.5f, 5, 2, 3);
    return s;
}

WaveSpec choirOoh()
{
    WaveSpec s;
    s.seed = 207;
    setPartialLaw (s, -7.0f);
    s.loopStart = 0.5f;
    s.loopLength = 2.8f;
    s.fadeIn = 0.15f;
    s.unison = 4;
    s.unisonDetune = 9.0f;
    s.vibratoRate = 5.0f;
    s.vibratoDepth = 7.0f;
    s.driftDepth = 5.0f;
    setFormants (s, { 330, 870, 2250, 3000 }, { 90, 160, 260, 350 }, { 0, -10, -24, -30 });
    // The targets pair up by position with the formants above: the first moves between 330 and
    // 420, the second between 870 and 950, and so on.
    setFormantMorph (s, { 420, 950, 2350, 3100 }, { 110, 180, 280, 380 }, { 0, -7, -22, -28 }, 1.0f);
    s.formantFloor = -40.0f;
    s.noiseLevel = -22.0f;
    s.noiseLowCut = 2200.0f;
    s.noiseHighCut = 14000.0f;
    s.noiseSlope = -2.0f;
    s.noiseFormants = false;
    return s;
}

WaveSpec breakwaterWhistle()
{
    WaveSpec s;
    s.seed = 208;
    setPartialLevels (s, { 0, -24, -30, -42, -50, -60 });
    s.loopStart = 0.6f;
    s.loopLength = 3.2f;
    s.fadeIn = 0.3f;
    s.unison = 2;
    s.unisonDetune = 4.0f;
    s.vibratoRate = 0.9f;
    s.vibratoDepth = 22.0f;
    s.driftDepth = 10.0f;
    s.driftRate = 0.25f;
    addSweep (s, 1200, 4500, 0.4f, 12);
    s.noiseLevel = -18.0f;
    s.noiseLowCut = 1500.0f;
    s.noiseHighCut = 9000.0f;
    s.noisePitched = 0.35f;
    return s;
}

WaveSpec airVortex()
{
    WaveSpec s;
    s.seed = 209;
    setPartialLaw (s, -9.0f);
    s.loopLength = 3.0f;
    s.fadeIn = 0.2f;
    addSweep (s, 400, 7000, 0.45f, 18);
    // Runs from high to low while the first sweep climbs, and has a phase of 0.3.
    addSweep (s, 6000, 900, 0.5f, 10, 1, 0, 0.3f);
    s.noiseLevel = 4.0f;
    s.noiseLowCut = 200.0f;
    s.noiseHighCut = 14000.0f;
    s.noisePitched = 0.25f;
    return s;
}

WaveSpec noiseSpectrum()
{
    WaveSpec s;
    s.seed = 210;
    setPartialLaw (s, -12.0f);
    // The lowering comes after the law for the same reason as in tideSweep. Partial 1 ends at -20
    // and partial 2 at -32, well under the noise level of 10 set below.
    lowerAllPartials (s, 20.0f);
    s.loopStart = 0.35f;
    s.loopLength = 2.5f;
    addSweep (s, 300, 6000, 0.6f, 14, 1, 3);
    s.noiseLevel = 10.0f;
    s.noiseLowCut = 150.0f;
    s.noisePitched = 1.0f;
    s.noisePitchWidth = 0.025f;
    return s;
}

namespace
{
WaveSpec swish()
{
    WaveSpec s;
    s.seed = 211;
    // The tone is turned down to -100 rather than switched off with noTone; surfSwell and
    // streamFlow do the same.
    s.toneLevel = -100.0f;
    s.loopStart = 0.3f;
    s.fadeIn = 0.1f;
    addSweep (s, 900, 11000, 0.35f, 20, 2, 1);
    s.noiseLevel = 0.0f;
    s.noiseLowCut = 500.0f;
    s.noiseHighCut = 15000.0f;
    s.ampLfoCycles = 2.0f;
    s.ampLfoDepth = 8.0f;
    return s;
}
} // namespace

WaveSpec digitalBell()
{
    WaveSpec s;
    s.seed = 301;
    setPartialLevels (s, { 0, -6, -10, -14, -20, -24, -30, -36 });
    s.oneShot = true;
    // In the three one-shot recipes (this one, glassBell and tineKeys) the decay time equals the
    // loop length. Change them together to keep that.
    s.decayTime = 3.5f;
    s.loopStart = 0.05f;
    s.loopLength = 3.5f;
    s.fadeIn = 0.002f;
    s.inharmonicity = 0.226f;
    // More partials than the eight levels listed: the ninth and tenth take the values
    // setPartialLevels padded in.
    s.maxPartials = 10;
    s.unison = 2;
    s.unisonDetune = 3.0f;
    return s;
}

WaveSpec glassBell()
{
    WaveSpec s;
    s.seed = 302;
    setPartialLevels (s, { 0, -14, -8, -20, -26, -18, -32, -40 });
    s.oneShot = true;
    s.decayTime = 4.5f;
    s.loopStart = 0.05f;
    s.loopLength = 4.5f;
    s.fadeIn = 0.001f;
    s.inharmonicity = 0.012f;
    s.maxPartials = 14;
    s.unison = 2;
    s.unisonDetune = 2.0f;
    return s;
}

namespace
{
WaveSpec tineKeys()
{
    WaveSpec s;
    s.seed = 303;
    setPartialLevels (s, { 0, -14, -22, -28, -36, -42, -46, -50 });
    s.partialSlope = -12.0f;
    s.oneShot = true;
    s.decayTime = 3.0f;
    s.loopStart = 0.05f;
    s.loopLength = 3.0f;
    s.fadeIn = 0.001f;
    s.breathLevel = 2.0f;
    s.breathDecay = 0.01f;
    s.noiseLowCut = 1500.0f;
    s.noiseHighCut = 8000.0f;
    return s;
}

WaveSpec drawbarOrgan()
{
    WaveSpec s;
    s.seed = 304;
    // Partials 1, 2, 3, 4, 6, 8, 12 and 16 carry the sound. The -100 entries are placeholders that
    // keep each level at its partial's position, so none can be left out.
    setPartialLevels (s, { 0, -4, -6, -8, -100, -10, -100, -12, -100, -100, -100, -18, -100, -100, -100, -22 });
    s.partialSlope = -40.0f;
    s.loopStart = 0.2f;
    s.loopLength = 1.0f;
    s.fadeIn = 0.003f;
    s.breathLevel = -8.0f;
    s.breathDecay = 0.005f;
    s.noiseLowCut = 800.0f;
    return s;
}
} // namespace

WaveSpec bubbleChoir()
{
    // A copy of glassChoir with bubble events added; its partials, unison, vibrato and noise
    // change whenever that recipe does.
    WaveSpec s = glassChoir();
    s.seed = 401;
    s.loopLength = 3.0f;
    s.eventMode = 2;
    s.eventRate = 14.0f;
    s.eventLevel = -6.0f;
    s.bubbleMaxRatio = 12.0f;
    s.bubbleGlide = 0.18f;
    return s;
}

WaveSpec surfSwell()
{
    WaveSpec s;
    s.seed = 402;
    s.toneLevel = -100.0f;
    s.loopStart = 0.6f;
    s.loopLength = 6.0f;
    s.fadeIn = 0.5f;
    addSweep (s, 400, 3000, 1.0f, 8);
    s.noiseLevel = 0.0f;
    s.noiseLowCut = 120.0f;
    s.noiseHighCut = 9000.0f;
    s.noiseSlope = -2.0f;
    s.eventMode = 2;
    s.eventRate = 30.0f;
    s.eventLevel = -12.0f;
    s.eventDecay = 0.02f;
    s.bubbleMinRatio = 3.0f;
    s.bubbleMaxRatio = 24.0f;
    s.bubbleGlide = 0.25f;
    s.bubbleHarmonic = false;
    s.ampLfoCycles = 1.0f;
    s.ampLfoDepth = 14.0f;
    return s;
}

WaveSpec dolphinWhistle()
{
    WaveSpec s;
    s.seed = 403;
    setPartialLevels (s, { 0, -18, -30, -42 });
    s.loopLength = 2.5f;
    s.fadeIn = 0.03f;
    // The vibrato and tremolo rates times the loop length of 2.5 give 3 and 6, both whole numbers.
    // A new loop length calls for new rates if that is to hold.
    s.vibratoRate = 1.2f;
    s.vibratoDepth = 260.0f;
    s.pitchEnvDepth = -300.0f;
    s.pitchEnvTime = 0.25f;
    s.tremoloRate = 2.4f;
    s.tremoloDepth = 9.0f;
    s.noiseLevel = -26.0f;
    s.noiseLowCut = 2000.0f;
    return s;
}

WaveSpec dolphinClicks()
{
    WaveSpec s;
    s.seed = 409;
    s.noTone = true;
    s.loopStart = 1.2f;
    s.loopLength = 6.4f;
    s.fadeIn = 0.001f;
    s.eventMode = 3;
    s.eventRate = 21.0f;
    s.eventDecay = 0.004f;
    s.eventHold = 0.012f;
    s.eventHarmonics = { 0, -100, -5, -100, -8, -100, -14, -100, -19, -100, -26, -100 };
    s.callLength = 2.2f;
    s.callContour = 0.28f;
    s.zoneSpacing = 12;
    s.lowestNote = 48.0f;
    return s;
}

WaveSpec whaleSong()
{
    WaveSpec s;
    s.seed = 404;
    setPartialLaw (s, -8.0f);
    s.loopStart = 0.8f;
    s.loopLength = 5.0f;
    s.fadeIn = 0.5f;
    s.unison = 2;
    s.unisonDetune = 6.0f;
    // 0.2 times the loop length of 5 is exactly 1, so this slow movement and the loop belong
    // together.
    s.vibratoRate = 0.2f;
    s.vibratoDepth = 140.0f;
    s.driftDepth = 20.0f;
    s.driftRate = 0.15f;
    setFormants (s, { 380, 900, 2300 }, { 120, 220, 320 }, { 0, -6, -18 });
    setFormantMorph (s, { 650, 1300, 2600 }, { 140, 240, 340 }, { 0, -3, -14 }, 1.0f);
    s.noiseLevel = -24.0f;
    s.noiseHighCut = 3000.0f;
    return s;
}

WaveSpec reefSparkle()
{
    WaveSpec s;
    s.seed = 405;
    s.noTone = true;
    s.loopStart = 0.3f;
    s.loopLength = 3.0f;
    s.fadeIn = 0.01f;
    s.eventMode = 2;
    s.eventRate = 22.0f;
    s.eventDecay = 0.05f;
    s.bubbleMinRatio = 4.0f;
    s.bubbleMaxRatio = 20.0f;
    s.bubbleGlide = 0.12f;
    return s;
}

WaveSpec streamFlow()
{
    WaveSpec s;
    s.seed = 406;
    s.toneLevel = -100.0f;
    s.loopStart = 0.3f;
    s.loopLength = 3.0f;
    s.noiseLevel = 0.0f;
    s.noiseLowCut = 300.0f;
    s.noiseHighCut = 13000.0f;
    s.noiseSlope = -1.5f;
    s.eventMode = 2;
    s.eventRate = 45.0f;
    s.eventLevel = 2.0f;
    s.eventDecay = 0.015f;
    s.bubbleMaxRatio = 14.0f;
    s.bubbleGlide = 0.3f;
    s.bubbleHarmonic = false;
    return s;
}

namespace
{
WaveSpec hydrophone()
{
    WaveSpec s;
    s.seed = 407;
    setPartialLevels (s, { 0, -10, -20, -30, -40 });
    s.loopStart = 0.6f;
    s.loopLength = 5.0f;
    s.fadeIn = 0.3f;
    s.unison = 2;
    s.unisonDetune = 3.0f;
    // Here too the rate fits the loop: 0.4 times 5 is 2.
    s.tremoloRate = 0.4f;
    s.tremoloDepth = 5.0f;
    s.noiseLevel = -10.0f;
    s.noiseLowCut = 30.0f;
    s.noiseHighCut = 600.0f;
    s.noiseSlope = -4.0f;
    return s;
}
} // namespace

//==============================================================================
const std::vector<WaveCatalogueEntry>& getWaveCatalogue()
{
    // Built once, on the first call, which the language makes safe when threads race for it; the
    // returned reference then stays valid. Entries hold the recipe functions, not finished specs.
    // Reordering or inserting entries renumbers the waves after them, and even an addition at the
    // end shifts the indices of all user slots. The basic waves need lambdas because basicWave
    // takes an argument.
    static const std::vector<WaveCatalogueEntry> catalogue {
        { "Airy Vox", "Air", airyVox },
        { "Glass Choir", "Voice", glassChoir },
        { "Soft Ah", "Voice", softAh },
        { "Bamboo Breath", "Air", bambooBreath },
        { "Tide Sweep", "Motion", tideSweep },
        { "Sonar Clicks", "Motion", sonarClicks },
        { "Ensemble Strings", "Strings", ensembleStrings },
        { "Analog Strings", "Strings", analogStrings },
        { "White Pad", "Air", whitePad },
        { "Dream Strings", "Strings", dreamStrings },
        { "Super Saw", "Synth", superSaw },
        { "Detuned PWM", "Synth", detunedPwm },
        { "Choir Ooh", "Voice", choirOoh },
        { "Breakwater Whistle", "Air", breakwaterWhistle },
        { "Air Vortex", "Motion", airVortex },
        { "Noise Spectrum", "Motion", noiseSpectrum },
        { "Swish", "Motion", swish },
        { "Digital Bell", "Bell", digitalBell },
        { "Glass Bell", "Bell", glassBell },
        { "Tine Keys", "Bell", tineKeys },
        { "Drawbar Organ", "Synth", drawbarOrgan },
        { "Bubble Choir", "Water", bubbleChoir },
        { "Surf Swell", "Water", surfSwell },
        { "Dolphin Whistle", "Water", dolphinWhistle },
        { "Dolphin Clicks", "Water", dolphinClicks },
        { "Whale Song", "Water", whaleSong },
        { "Reef Sparkle", "Water", reefSparkle },
        { "Stream Flow", "Water", streamFlow },
        { "Hydrophone", "Water", hydrophone },
        { "Sine", "Basic", [] { return basicWave (0); } },
        { "Triangle", "Basic", [] { return basicWave (1); } },
        { "Saw", "Basic", [] { return basicWave (2); } },
        { "Square", "Basic", [] { return basicWave (3); } },
        { "Pulse 25%", "Basic", [] { return basicWave (4); } },
        { "Pulse 10%", "Basic", [] { return basicWave (5); } },
    };
    return catalogue;
}

// Catalogue and user slots together: 35 + 16 = 51, so valid indices are 0 to 50.
int getWaveCount() { return (int) getWaveCatalogue().size() + numUserWaveSlots; }

// True for the indices right after the catalogue, 35 to 50 with the present 35 entries. Negative
// and larger indices give false.
bool isUserWaveIndex (int index)
{
    const int size = (int) getWaveCatalogue().size();
    return index >= size && index < size + numUserWaveSlots;
}

// Plain subtraction without a range check: 35 gives slot 0, but 34 gives -1. Ask isUserWaveIndex
// first when the index may be a catalogue wave.
int userSlotOfWave (int index) { return index - (int) getWaveCatalogue().size(); }

// The inverse of userSlotOfWave, equally unchecked: slot 15 gives 50.
int waveIndexOfUserSlot (int slot) { return slot + (int) getWaveCatalogue().size(); }

// Searches catalogue names only, with an exact, case-sensitive comparison; the first match wins,
// so a name used twice would hide the later entry.
int findWaveIndex (const juce::String& name)
{
    const auto& catalogue = getWaveCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (name == catalogue[i].name)
            return (int) i;
    // An unknown name falls back to the first wave. The caller can't tell this from a real match
    // of that wave's name.
    return 0;
}
} // namespace brvl_gullwind::gwnd
