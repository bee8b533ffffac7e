/*
 * Holds the settings of one synthesised wave and compares them field by field. The defaults alone
 * describe a looped tone near middle C with noise, breath, click, thump and events off. Noise,
 * breath, click and thump count as off at -90 dB or below, which is why those levels start at
 * -100. formantCount and sweepCount tell the renderers how many slots of the fixed arrays are in
 * use, so a slot and its count have to be set together.
 */
#pragma once

// The recipe of a synthesised Gullwind wave: a plain record copied by value,
// filled by the catalogue's recipes and by the archetype generator, turned
// into audio by buildWave (WaveSynthesis.h). Units: seconds, Hz, cents, dB,
// cycles per loop (see WaveSynthesis.h for what each field does).

#include <array>

namespace brvl_gullwind::gwnd
{
// One moving bump in the spectrum, added in dB. The centre travels between from and to in equal
// musical steps, and width is the distance at which the boost has dropped to about 61 % of gain.
struct WaveSweep
{
    float from = 0.0f;  // Hz
    float to = 0.0f;    // Hz
    float width = 1.0f; // octaves
    float gain = 0.0f;  // dB
    // Unlike the vibrato, tremolo and drift rates, this is not rounded to the loop. A whole number
    // brings the sweep back to its starting point at the loop end.
    float rate = 1.0f;  // cycles per loop
    int shape = 0;      // 1 rising ramp, 2 falling ramp, 3 raised cosine, else triangle
    float phase = 0.0f; // cycles

    // Exact float comparison, so a sweep holding a NaN is unequal even to itself.
    bool operator== (const WaveSweep& o) const noexcept
    {
        return from == o.from && to == o.to && width == o.width && gain == o.gain && rate == o.rate
               && shape == o.shape && phase == o.phase;
    }
};

struct WaveSpec
{
    // partialLevel divides by a literal 32 for the partials above the table, so the two must
    // change together.
    static constexpr int numPartialLevels = 32;
    static constexpr int maxFormants = 4;
    static constexpr int maxSweeps = 2;
    // The pulse and call renderers loop up to a literal 12 over this array.
    static constexpr int numEventHarmonics = 12;

    float frequency = 261.63f;
    float loopStart = 0.4f;
    float loopLength = 2.0f;
    float loopXfade = 0.3f;
    float fadeIn = 0.05f;
    bool oneShot = false;
    // One-shots only: the time after the fade-in at which the level has fallen by 60 dB.
    float decayTime = 1.5f;
    float toneLevel = 0.0f;
    // Zero means 0 dB, not silence: by default partials 1 to 32 are equally loud and partialSlope
    // only acts above 32.
    std::array<float, numPartialLevels> partialLevels {};
    float partialSlope = -6.0f;
    float evenOffset = 0.0f;
    float inharmonicity = 0.0f;
    int maxPartials = 200;
    int unison = 1;
    float unisonDetune = 0.0f;
    float vibratoRate = 0.0f;
    float vibratoDepth = 0.0f;
    float driftDepth = 0.0f;
    float driftRate = 0.3f;
    float pitchEnvDepth = 0.0f;
    // About 5 % of pitchEnvDepth is left after this time, because the time constant is a third of
    // it.
    float pitchEnvTime = 0.1f;
    float tremoloRate = 0.0f;
    float tremoloDepth = 0.0f;
    int formantCount = 0;
    std::array<float, maxFormants> formantFreq {}, formantWidth {}, formantGain {};
    // A target frequency of 0 keeps that formant's frequency and gain still. The width morphs only
    // if its own target is above 0.
    std::array<float, maxFormants> formantFreqTo {}, formantWidthTo {}, formantGainTo {};
    float formantMorphRate = 0.0f;
    float formantFloor = -30.0f;
    int sweepCount = 0;
    std::array<WaveSweep, maxSweeps> sweeps {};
    // Relative to the RMS of the tone over the loop, not to full scale.
    float noiseLevel = -100.0f;
    float noiseLowCut = 100.0f;
    float noiseHighCut = 12000.0f;
    float noiseSlope = 0.0f;
    float noisePitched = 0.0f;
    float noisePitchWidth = 0.08f;
    bool noiseFormants = true;
    bool noiseSweeps = true;
    float noiseTremoloRate = 0.0f;
    float noiseTremoloDepth = 0.0f;
    float breathLevel = -100.0f;
    float breathDecay = 0.08f;
    int eventMode = 0; // 0 none, 1 pulses, 2 bubbles, 3 calls
    float eventRate = 3.0f;
    float eventLevel = 0.0f;
    float eventDecay = 0.03f;
    // Bit p % 8 accents pulse p; a clear bit halves it. 15 accents the first four of each eight.
    int accentMask = 15;
    std::array<float, numEventHarmonics> eventHarmonics { 0.0f,   -6.0f,  -12.0f, -18.0f, -24.0f, -30.0f,
                                                          -36.0f, -42.0f, -48.0f, -54.0f, -60.0f, -66.0f };
    // 0 derives the event length from eventDecay: 7 decays for a pulse, 4 for a call syllable.
    float eventHold = 0.0f;
    float clickLevel = -100.0f;
    float thumpLevel = -100.0f;
    float thumpRatio = 0.3f;
    float eventRatio = 1.0f;
    float bubbleMinRatio = 2.0f;
    float bubbleMaxRatio = 8.0f;
    float bubbleGlide = 0.15f;
    bool bubbleHarmonic = true;
    bool noTone = false;
    int callPhrases = 2;
    float callLength = 1.6f;
    float callPitch = 1500.0f;
    // An exponent on the pitch ratio: 0 keeps calls at callPitch, 1 follows the note fully. At
    // 0.3, a zone one octave up raises 1500 Hz to about 1847 Hz.
    float callPitchTracking = 0.3f;
    float callRateTracking = 0.25f;
    float callContour = 0.25f;
    float ampLfoCycles = 0.0f;
    float ampLfoDepth = 0.0f;
    // Semitones between zone roots; 0 or less renders a single zone for the whole keyboard.
    int zoneSpacing = 0;
    float lowestNote = 24.0f;
    int seed = 1;
    float outputLevel = 0.0f;

    // Each field is listed by hand, so a new one must be added here or specs differing only in it
    // will compare equal. Array slots beyond formantCount or sweepCount are compared too.
    bool operator== (const WaveSpec& o) const noexcept
    {
        return frequency == o.frequency && loopStart == o.loopStart && loopLength == o.loopLength
               && loopXfade == o.loopXfade && fadeIn == o.fadeIn && oneShot == o.oneShot && decayTime == o.decayTime
               && toneLevel == o.toneLevel && partialLevels == o.partialLevels && partialSlope == o.partialSlope
               && evenOffset == o.evenOffset && inharmonicity == o.inharmonicity && maxPartials == o.maxPartials
               && unison == o.unison && unisonDetune == o.unisonDetune && vibratoRate == o.vibratoRate
               && vibratoDepth == o.vibratoDepth && driftDepth == o.driftDepth && driftRate == o.driftRate
               && pitchEnvDepth == o.pitchEnvDepth && pitchEnvTime == o.pitchEnvTime && tremoloRate == o.tremoloRate
               && tremoloDepth == o.tremoloDepth && formantCount == o.formantCount && formantFreq == o.formantFreq
               && formantWidth == o.formantWidth && formantGain == o.formantGain && formantFreqTo == o.formantFreqTo
               && formantWidthTo == o.formantWidthTo && formantGainTo == o.formantGainTo
               && formantMorphRate == o.formantMorphRate && formantFloor == o.formantFloor
               && sweepCount == o.sweepCount && sweeps == o.sweeps && noiseLevel == o.noiseLevel
               && noiseLowCut == o.noiseLowCut && noiseHighCut == o.noiseHighCut && noiseSlope == o.noiseSlope
               && noisePitched == o.noisePitched && noisePitchWidth == o.noisePitchWidth
               && noiseFormants == o.noiseFormants && noiseSweeps == o.noiseSweeps
               && noiseTremoloRate == o.noiseTremoloRate && noiseTremoloDepth == o.noiseTremoloDepth
               && breathLevel == o.breathLevel && breathDecay == o.breathDecay && eventMode == o.eventMode
               && eventRate == o.eventRate && eventLevel == o.eventLevel && eventDecay == o.eventDecay
               && accentMask == o.accentMask && eventHarmonics == o.eventHarmonics && eventHold == o.eventHold
               && clickLevel == o.clickLevel && thumpLevel == o.thumpLevel && thumpRatio == o.thumpRatio
               && eventRatio == o.eventRatio && bubbleMinRatio == o.bubbleMinRatio
               && bubbleMaxRatio == o.bubbleMaxRatio && bubbleGlide == o.bubbleGlide
               && bubbleHarmonic == o.bubbleHarmonic && noTone == o.noTone && callPhrases == o.callPhrases
               && callLength == o.callLength && callPitch == o.callPitch && callPitchTracking == o.callPitchTracking
               && callRateTracking == o.callRateTracking && callContour == o.callContour
               && ampLfoCycles == o.ampLfoCycles && ampLfoDepth == o.ampLfoDepth && zoneSpacing == o.zoneSpacing
               && lowestNote == o.lowestNote && seed == o.seed && outputLevel == o.outputLevel;
    }
    bool operator!= (const WaveSpec& o) const noexcept { return ! (*this == o); }
};
} // namespace brvl_gullwind::gwnd
