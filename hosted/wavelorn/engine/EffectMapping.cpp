/*
 * Turns the stored 0..127 patch values of one layer into effect settings in working units: times,
 * rates, gains and finished filter coefficients. Values are read by id, scaled by the three small
 * helpers below and written into the layer's effect fields, whose modelled phaser and delay
 * settings the units in EffectUnits.cpp read sample by sample. The flag "original" picks the
 * modelled engine's curves over the native ones. The two sides often fill different fields, and a
 * field of the side not taken keeps the value it held before. Tempo and sample rate feed some
 * results, so a change of either calls for a new pass.
 */
#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{
using namespace curves;

namespace
{
// 127 maps to exactly 1, but 64 maps to 64 / 127 = 0.504, so a control at its middle sits slightly
// above one half. Use centred() where 64 has to be neutral.
inline float unit (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v / 127.0f); }
// 64 gives exactly 0 and 0 gives -1, while 127 reaches just 63 / 64 = 0.984, so the upper end of a
// two-sided control stops a little short.
inline float centred (float v) noexcept { return juce::jlimit (-1.0f, 1.0f, (v - 64.0f) / 64.0f); }
// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Converting a NaN or an infinity to int is undefined, so those become 0 first.
inline int whole (float v) noexcept { return std::isfinite (v) ? (int) std::nearbyint (v) : 0; }

// These go to filterCoefficients as plain ints, so the numbers must stay in step with the types
// that function takes.
enum Design
{
    lowShelf = 0,
    highShelf = 1,
    peak = 2,
    lowPass = 3,
    highPass = 4
};

// The clock's note values by "DelayClock" (0 is no clock).
const float delayClockNotes[17] = { 0.0f,     1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4,
                                    1.0f / 2, 3.0f / 64, 3.0f / 32, 3.0f / 16, 3.0f / 8, 1.0f / 24,
                                    1.0f / 12, 1.0f / 6, 1.0f / 3, 2.0f / 3, 3.0f / 4 };
// The patterns a+b of the delay modes 6 .. 22.
const int patternA[17] = { 1, 2, 3, 4, 5, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5 };
// Both tables are read with mode - 6: mode 12 takes entry 6, which is 2 and 5. The modelled delay
// counts them in halves of the base time, the native one uses their ratio.
const int patternB[17] = { 1, 1, 1, 1, 1, 3, 5, 2, 3, 4, 5, 3, 5, 2, 3, 4, 5 };
} // namespace

void Engine::computeEffectFields (LayerParams& p) noexcept
{
    auto v = [this] (const char* id, float fallback) { return getParamValue (id, fallback); };
    auto& e = p.effects;
    const double sr = sampleRate;
    const auto design = [sr] (int type, double hz, double q, double db) {
        return filterCoefficients (type, sr, hz, q, db);
    };

    // The lower half of the control has no effect: 0 to 64 all give 0, 96 gives 0.5.
    e.secondOutputBalance = std::max (0.0f, centred (v ("SecondOutputBalance", 0)));

    // Distortion.
    e.distortionCurve = juce::jlimit (0, 25, whole (v ("DistortionCurve", 0)));
    e.distortionIntensity = unit (v ("DistortionIntensity", 0));
    e.distortionMix = unit (v ("PatchDistortionMix", 127));
    const float tone = v ("PatchDistortionTone127", 64);
    e.distortionTone = unit (tone);
    e.distortionHighCut = unit (v ("PatchDistortionHighCut", 127));
    // The corner is held under 0.45 of the sample rate to stay below Nyquist, which matters only
    // at rates under about 5.6 kHz. The booster can lift but not cut, from 0 to 15 dB.
    e.distortionPre = design (highShelf, std::min (2500.0, 0.45 * sr), 0.7,
                              15.0 * unit (v ("PatchDistortionTrebleBooster", 0)));
    // Tone tilts the top in both directions: 0 gives -12 dB, 64 gives 0 dB and 127 gives about
    // 11.8 dB.
    e.distortionPost = design (highShelf, 1200.0, 0.6, 12.0 * centred (tone));
    // One whole step away from 64 is 1 / 64 = 0.0156 and already passes the threshold, so among
    // whole values only 64 switches the post filter off.
    e.distortionPostOn = std::abs (centred (tone)) > 0.01f;

    // Filter bank.
    const float f = unit (v ("FilterBankResonance", 64));
    const float phase = centred (v ("FilterBankStereoPhase", 64));
    e.filterBankType = juce::jlimit (0, 11, whole (v ("FilterBankType", 0)));
    e.filterBankFrequency = unit (v ("FilterBankFrequency", 64));
    e.filterBankResonance = f;
    e.filterBankMix = unit (v ("FilterBankMix", 127));
    e.filterBankPoles = unit (v ("FilterBankPoles", 0));
    e.filterBankSlope = unit (v ("FilterBankSlope", 0));
    e.filterBankStereoPhase = phase;
    // The one resonance value serves several filter kinds with ranges of their own: 40 to 98 for
    // the vowel, 0 to 97 for the comb feedback, which therefore stops short of 100.
    e.vowelResonance = 40.0f + 58.0f * f;
    e.vowelSize = 6.0f * phase;
    e.combFeedback = 97.0f * f;

    // Vocoder.
    e.vocoderMode = whole (v ("VocoderMode", 0));
    e.vocoderBalance = unit (v ("VocoderBalance", 64));
    const int bands = whole (v ("VocoderBands", 31));
    // The band control selects one of three settings: up to 10, 11 to 21, and 22 upwards. The
    // default of 31 lands in the last.
    e.vocoderBands = bands <= 10 ? 0.0f : bands <= 21 ? 1.0f : 2.0f;
    const float a = unit (v ("VocoderAttack", 0)), r = unit (v ("VocoderRelease", 46));
    // Squaring gives the short times most of the travel, and the added constant keeps both above
    // zero. Attack runs 0.1 to 99.1 and release 1 to 500; the default release of 46 gives about
    // 66.5.
    e.vocoderAttack = 99.0f * a * a + 0.1f;
    e.vocoderRelease = 499.0f * r * r + 1.0f;
    e.vocoderBright = 100.0f * unit (v ("VocoderSpectralBalance", 64));
    const float carrier = 100.0f * std::pow (50.0f, unit (v ("VocoderCarrierCenterFrequency", 64)));
    e.vocoderCarrierCentre = carrier;
    // Unlinked, the modulator has a centre of its own on the carrier's curve. Linked, it follows
    // the carrier by up to two octaves: an offset of 96 doubles it. The limit below is needed for
    // the linked case, where a carrier at 5000 with a raised offset would leave the range.
    const float mod = whole (v ("VocoderLink", 1)) < 1
                          ? 100.0f * std::pow (50.0f, unit (v ("VocoderModulatorCenterFrequency", 64)))
                          : carrier * std::exp2 (2.0f * centred (v ("VocoderModulatorFrequencyOffset", 64)));
    e.vocoderModCentre = juce::jlimit (100.0f, 5000.0f, mod);
    e.vocoderCarrierSpread = 55.0f + 45.0f * unit (v ("CarrierFrequencySpread", 0));
    e.vocoderModSpread = 55.0f + 45.0f * unit (v ("VocoderModulatorFrequencySpread", 127));
    e.vocoderCarrierQ = 0.2f + 5.8f * unit (v ("VocoderCarrierQFactor", 64));
    e.vocoderModQ = 0.2f + 5.8f * unit (v ("VocoderModulatorQFactor", 64));

    // Character.
    const int type = juce::jlimit (0, 8, whole (v ("CharacterType", 0)));
    const float intensityRaw = v ("BassIntensity", 0), tuneRaw = v ("BassTune", 32);
    const float bi = unit (intensityRaw), t = unit (tuneRaw);
    e.characterType = type;
    e.bassIntensity = bi;
    // A peak of 0 dB serves as the neutral filter. Every type sets both characterA and characterB,
    // so that no filter of a previously chosen type lingers; a new type has to do the same.
    const auto flat = design (peak, 1000.0, 0.7, 0.0);
    switch (type)
    {
        case 0:
            if (original)
            {
                // This curve takes the raw 0..127 values, not the scaled bi and t used by the
                // other types.
                const auto shelves = bassToneShelves (intensityRaw, tuneRaw);
                e.characterA = design (lowShelf, shelves.lowShelfHz, 0.5, shelves.lowShelfDb);
                e.characterB = design (highShelf, 5000.0, 0.5, shelves.highShelfDb);
            }
            else
            {
                // Tune moves the corner by ratio from 40 to 240 Hz, and intensity lifts it by up
                // to 12 dB.
                e.characterA = design (lowShelf, 40.0 * std::pow (6.0, t), 0.7, 12.0 * bi);
                e.characterB = design (peak, 1000.0, 0.7, 0.0);
            }
            break;
        case 1:
        case 2:
        case 3:
            // The type number divides the corner, so the three types differ in darkness alone. At
            // the default tune of 32 the corners are about 13.5, 6.8 and 4.5 kHz.
            e.characterA = design (lowPass, 18000.0 / type * (t + 0.5), 0.6, 0.0);
            e.characterB = design (lowShelf, 120.0, 0.7, 3.0 * bi);
            break;
        case 4:
            e.characterA = design (highShelf, 2000.0 * std::pow (5.0, t), 0.7, 9.0 * bi);
            e.characterB = design (peak, 300.0, 0.8, -3.0 * bi);
            break;
        case 5:
            e.characterA = design (peak, 600.0 * std::pow (6.0, t), 1.1, 8.0 * bi);
            e.characterB = design (lowShelf, 150.0, 0.7, -3.0 * bi);
            break;
        case 6:
            e.characterA = design (lowShelf, 50.0 * std::pow (4.0, t), 0.8, 9.0 * bi);
            e.characterB = design (peak, 800.0, 1.0, 2.0 * bi);
            break;
        case 7:
            // Type 7 does its work through the widener fields set after the switch, so both
            // filters stay neutral.
            e.characterA = flat;
            e.characterB = flat;
            break;
        default:
            // Reached by type 8 alone, as the type is limited to 0..8. Intensity narrows the band
            // from both ends: at full tune it goes from 70..7000 Hz at zero to 220..4500 Hz at
            // full.
            e.characterA = design (lowPass, (1.0 - 0.5 * bi) * 5000.0 * t + 2000.0, 0.9, 0.0);
            e.characterB = design (highPass, 70.0 + 150.0 * bi, 0.8, 0.0);
            break;
    }
    // Types other than 7 must put the widener back to its resting values, 100 and 0.
    e.widenerWidth = type == 7 ? 100.0f + 100.0f * bi : 100.0f;
    e.widenerBassMono = type == 7 ? 60.0f + 200.0f * t : 0.0f;

    // Equaliser.
    {
        const float gl = centred (v ("LoweqGain", 64)), gm = centred (v ("MideqGain", 64)),
                    gh = centred (v ("HigheqGain", 64));
        const float lf = v ("LoweqFrequency", 5), mf = v ("MideqFrequency", 84), hf = v ("HigheqFrequency", 0);
        const float mq = v ("MideqQFactor", 32);
        double lowHz, midHz, highHz, midQ, shelfQ;
        float lowDb = 16.0f * gl, midDb = 16.0f * gm, highDb = 16.0f * gh;
        if (original)
        {
            // The y values are base-2 logarithms of hertz, undone by exp2 below: 5.6 stands for
            // about 48.5 Hz and 9.6 for about 776 Hz. The high band's table works alike.
            static const float lx[4] = { 0, 32, 64, 127 };
            static const float ly[4] = { 5.6f, 6.25f, 6.95f, 9.6f };
            static const float hx[5] = { 0, 32, 64, 96, 127 };
            static const float hy[5] = { 9.03f, 10.1f, 11.16f, 12.2f, 15.0f };
            lowHz = std::exp2 (evaluateBreakpoints (lx, ly, lf));
            // 64 is 665 Hz and an octave takes about 12.4 steps. At 0 the formula gives 18.6 Hz,
            // which the floor raises to 20.
            midHz = std::max (665.0 * std::exp2 (0.0806 * (mf - 64.0)), 20.0);
            highHz = std::exp2 (evaluateBreakpoints (hx, hy, hf));
            midQ = 0.15 * std::pow (9.67, unit (mq));
            shelfQ = 0.47;
            // The second term adds almost nothing near the centre and much at the ends while
            // keeping the sign: gl = 0.5 gives 8.125 dB, gl = -1 gives -24 dB.
            lowDb = 16.0f * gl + 8.0f * gl * std::pow (std::abs (gl), 5.0f);
            // A band whose frequency lies too near Nyquist is flattened instead of being moved
            // down. At 48 kHz the bound is 21.6 kHz, and mid frequency 127 asks for about 22.5
            // kHz.
            if (midHz >= 0.45 * sr)
                midDb = 0.0f;
            if (highHz >= 0.45 * sr)
                highDb = 0.0f;
        }
        else
        {
            lowHz = lowEqFrequencyHz (lf);
            midHz = midEqFrequencyHz (mf);
            highHz = highEqFrequencyHz (hf);
            midQ = midEqQ (mq);
            shelfQ = 0.7;
        }
        e.eqLow = design (lowShelf, lowHz, shelfQ, lowDb);
        e.eqMid = design (peak, midHz, midQ, midDb);
        e.eqHigh = design (highShelf, highHz, shelfQ, highDb);
        // Tested on the final gains, after any flattening above, so an equaliser left with no
        // effect counts as off.
        e.eqOn = std::abs (lowDb) > 0.01f || std::abs (midDb) > 0.01f || std::abs (highDb) > 0.01f;
    }

    // Phaser.
    {
        const float mode = v ("PhaserMode", 3), rate = v ("PhaserRate", 36), depth = v ("PhaserDepth", 112);
        const float freq = v ("PhaserFrequency", 64), feedback = v ("PhaserFeedback", 64);
        const float spread = v ("PhaserSpread", 127);
        e.phaserMix = unit (v ("PhaserMix", 0));
        e.phaserStages = (float) juce::jlimit (0, 5, whole (mode));
        e.phaserRate = 0.05f * std::pow (200.0f, unit (rate));
        e.phaserDepth = 100.0f * unit (depth);
        e.phaserCentre = 100.0f * std::pow (100.0f, unit (freq));
        e.phaserFeedback = 95.0f * unit (feedback);
        e.phaserSpread = 100.0f * unit (spread);
        // The mode counts from zero: mode 3 means four stages. ModelledPhaser applies the same
        // 1..6 limit before it indexes its stages.
        e.phaserStageCount = juce::jlimit (1, 6, whole (mode) + 1);
        e.phaserBaseFrequency = e.phaserCentre;
        e.phaserStageSpread = 1.68f * unit (spread);
        // Q falls as the stages move apart, from 2.9 at no spread to 0.78 at full spread.
        e.phaserQ = 2.9f * std::pow (0.2689655f, unit (spread));
        // Each half is divided by its own length, 64 steps down and 63 up, so the ends land
        // exactly on -0.88 and 0.93. The magnitude has to stay below 1 or the feedback loop would
        // grow.
        const float w = feedback - 64.0f;
        e.phaserFeedbackAmount = juce::jlimit (-0.995f, 0.995f, w < 0.0f ? 0.88f * w / 64.0f : 0.93f * w / 63.0f);
        // An exponential rate in cycles per second: the default of 36 gives about 0.14 Hz, 127
        // nearly 18 Hz. The depth below it is in octaves.
        e.phaserLfoRate = 0.0204f * std::exp (0.0533f * rate);
        e.phaserLfoDepth = 3.76f * unit (depth);
    }

    // Chorus; the modelled engine has no "Off" type, its mix switches it.
    {
        int y = juce::jlimit (0, 6, whole (v ("ChorusType", 1)));
        if (original && y == 0)
            y = 1;
        const float rate = 0.1f * std::pow (100.0f, unit (v ("ChorusRate", 64)));
        const float delay = unit (v ("ChorusDelay", 64));
        const int shape = whole (v ("ChorusLfoShape", 1));
        e.chorusType = y;
        e.chorusMix = unit (v ("ChorusMix", 0));
        // Type 6 runs at double speed with a floor: a rate of 0.1 would become 0.2 and is raised
        // to 0.7.
        e.chorusRate = y == 6 ? std::max (2.0f * rate, 0.7f) : rate;
        e.chorusDepth = 100.0f * unit (v ("ChorusDepth", 16));
        e.chorusBaseDelay = original ? 0.1f + 19.9f * delay : 1.0f + 19.0f * delay;
        e.chorusSpread = y == 5 ? 0.0f : 100.0f;
        e.chorusVoices = y == 5 ? 1.0f : y == 3 ? 4.0f : y == 4 ? 3.0f : 2.0f;
        // The modelled engine takes the six shapes that ModelledChorus::process switches on. The
        // native one has four, and its type 2 overrides the shape control with shape 1.
        e.chorusLfoShape = original ? (float) juce::jlimit (0, 5, shape)
                                    : (y == 2 ? 1.0f : (float) juce::jlimit (0, 3, shape));
        e.chorusFeedbackAmount = original ? 0.97f * centred (v ("ChorusFeedback", 64)) : 0.0f;
    }

    // Delay and tape.
    {
        const int mode = juce::jlimit (0, 22, whole (v ("DelayMode", 1)));
        const int k = whole (v ("DelayType", 0));
        const float m = unit (v ("DelayTapeDelayModulation", 12));
        const int clock = juce::jlimit (0, 16, whole (v ("DelayClock", 0)));
        // 60000 / tempo is a quarter note in milliseconds, and the factor 4 makes it a whole note.
        // At tempo 120, clock 5 (1/4) gives 500 ms and clock 9 (3/16) gives 375 ms.
        const float clocked = clock > 0 ? (float) (60000.0 / tempo * delayClockNotes[clock] * 4.0) : 0.0f;
        const float time = v ("DelayTime", 64), feedback = v ("DelayFeedback", 0);
        const float rate = v ("DlyRateRevDecay", 16), depth = v ("DlyDepth", 12);
        e.delayMode = mode;
        e.delaySend = unit (v ("DelaySend", 0));
        e.delayTape = k != 0;
        e.tapeWow = k != 0 ? 60.0f * m + (k == 3 ? 40.0f : 10.0f) : 0.0f;
        e.tapeFlutter = k != 0 ? 30.0f * m + 10.0f : 0.0f;
        e.tapeDrive = k != 0 ? 25.0f : 0.0f;
        if (original)
        {
            static const float tx[5] = { 0, 20, 64, 110, 127 };
            static const float ty[5] = { 1.0f, 111.0f, 343.0f, 592.0f, 686.0f };
            // The largest pattern factor is 5 * 0.5 = 2.5, so the 2400 ms limit leads to at most
            // 6000 ms, the length of the lines ModelledDelay::prepare allocates. Raise one and the
            // other has to follow.
            const float T = juce::jlimit (1.0f, 2400.0f, clock > 0 ? clocked : evaluateBreakpoints (tx, ty, time));
            float left = T, right = T, back = T;
            switch (mode)
            {
                // Modes 2 to 5 shorten the right side alone; with a base of 500 ms, mode 3 puts it
                // at 375 ms.
                case 2: right = T * 0.5f; break;
                case 3: right = T * 0.75f; break;
                case 4: right = T * 0.25f; break;
                case 5: right = T * 0.875f; break;
                default:
                    if (mode >= 6)
                    {
                        // Mode 13 is the pattern 3+2: a base of 500 ms gives 750 ms left and 500
                        // ms right. Both sides repeat at the left side's time.
                        left = back = (float) patternA[mode - 6] * T * 0.5f;
                        right = (float) patternB[mode - 6] * T * 0.5f;
                    }
                    break;
            }
            e.delayLeftTime = left;
            e.delayRightTime = right;
            e.delayFeedbackTime = back;
            e.delayFeedbackAmount = 0.88f * unit (feedback);
            e.delayLfoRate = 0.38f * std::exp (0.0595f * (rate - 64.0f));
            e.delayLfoDepth = 34.0f * unit (depth);
            const auto colour = delayColourFilter (v ("DelayColor", 64));
            // Keeps the corner clear of Nyquist, where the tangent below would shoot up.
            const double fc = juce::jlimit (5.0, 0.45 * sr, (double) colour.frequency);
            e.delayColourKind = colour.mode;
            // The two kinds are different one-pole filters in ModelledDelay, so the coefficient is
            // meaningful only together with delayColourKind. For kind 2 a corner at a quarter of
            // the rate gives tan = 1 and a coefficient of 0.5.
            if (colour.mode == 1)
                e.delayColourCoefficient = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * fc / sr));
            else if (colour.mode == 2)
            {
                const double tn = std::tan (juce::MathConstants<double>::pi * fc / sr);
                e.delayColourCoefficient = (float) (tn / (1.0 + tn));
            }
            else
                e.delayColourCoefficient = 0.0f;
            // The feedback time needs no place here because it equals the left time in every mode.
            e.longestDelayMs = std::max (left, right);
        }
        else
        {
            const float d = unit (time);
            e.delayColour = centred (v ("DelayColor", 64));
            // The free time follows a square from 1 to 1500 ms, about 382 ms at 64. The 5000 ms
            // limit can therefore act only on clocked times.
            e.delayTime = juce::jlimit (1.0f, 5000.0f, clock > 0 ? clocked : 1.0f + 1499.0f * d * d);
            e.delayTapVolume = 95.0f * unit (feedback);
            e.delayModRate = 8.0f * unit (rate) * unit (rate);
            e.delayModDepth = 100.0f * unit (depth);
            float g = 1.0f;
            if (mode == 2 || mode == 4)
                g = 0.5f;
            else if (mode == 3)
                g = 0.75f;
            else if (mode == 5)
                g = 0.875f;
            else if (mode >= 6)
                g = (float) patternB[mode - 6] / (float) patternA[mode - 6];
            // Stored as the distance from equal times: mode 3 gives -0.25. Wide patterns are cut
            // off, as in mode 12, where 5 / 2 - 1 = 1.5 becomes 0.5.
            e.delayRatio = juce::jlimit (-0.5f, 0.5f, g - 1.0f);
            e.delayTapMode = mode == 2 || mode == 3 || mode == 5 ? 2.0f : mode == 4 ? 3.0f : 1.0f;
            e.longestDelayMs = e.delayTime;
        }
    }

    // Reverb.
    {
        const float time = v ("ReverbTime", 64);
        const float g = unit (time);
        const int M = whole (v ("ReverbMode", 1));
        static const float rooms[4] = { 25.0f, 50.0f, 75.0f, 100.0f };
        const float predelay = v ("ReverbPredelay", 20);
        const float colourRaw = v ("ReverbColor", 64);
        e.reverbOn = M > 0;
        e.reverbSend = unit (v ("ReverbSend", 0));
        // The type sets the ceiling and the time scales it between 40 and 100 percent: type 2 runs
        // from 30 to 75.
        e.reverbRoomSize = (0.4f + 0.6f * g) * rooms[juce::jlimit (0, 3, whole (v ("ReverbType", 0)))];
        e.reverbDecay = 0.3f + 19.7f * g * std::sqrt (g);
        e.reverbDamping = 100.0f * unit (v ("ReverbDamping", 10));
        // Reaches its ceiling of 200 at a control value of 92; the default of 20 gives about 43.5.
        e.reverbPreDelay = juce::jlimit (0.0f, 200.0f, 200.0f * predelay / 92.0f);
        e.reverbColour = centred (colourRaw);
        e.reverbFeedback = M >= 2 ? 90.0f * unit (v ("ReverbFeedback", 64)) : 0.0f;
        if (original)
        {
            static const float rx[10] = { 0, 16, 32, 48, 64, 80, 96, 112, 120, 127 };
            static const float ry[10] = { -2.9f, -1.6f, -0.51f, 0.4f, 1.23f, 2.0f, 2.7f, 3.9f, 5.0f, 9.0f };
            static const float gx[5] = { 0, 32, 64, 96, 127 };
            static const float gy[5] = { 8.0f, 8.0f, 0.0f, -0.4f, -9.9f };
            // The table holds base-2 logarithms of seconds: 64 gives about 2.3 s, 120 gives 32 s
            // and 127 gives 512 s. Past 200, ModelledReverb::process stops decaying altogether.
            e.reverbDecaySeconds = std::exp2 (evaluateBreakpoints (rx, ry, time));
            e.reverbInputGain = dbToGain (evaluateBreakpoints (gx, gy, time));
            e.reverbPreDelayMs = 3.0f * juce::jlimit (0.0f, 64.0f, predelay);
            const float x = e.reverbColour;
            // Below centre the corner falls from 16 kHz by up to six octaves, to 250 Hz; above it
            // the corner rises from 20 Hz to about 4.7 kHz. The sign tells ModelledReverb whether
            // to keep the lows or the highs, and 0 skips the filter.
            const double fc = x < 0.0f ? 16000.0 * std::exp2 (6.0 * x) : 20.0 * std::exp2 (8.0 * x);
            e.reverbColourCoefficient = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * fc / sr));
            e.reverbColourSign = std::abs (colourRaw - 64.0f) < 0.5f ? 0 : colourRaw < 64.0f ? -1 : 1;
        }
    }

    // Granulator.
    e.atomizer = unit (v ("Atomizer", 0));
    e.grains = 1.0f + 23.0f * unit (v ("GranulatorGrains", 40));
    e.grainSize = 5.0f * std::pow (100.0f, unit (v ("GranulatorSize", 48)));
    e.grainPosition = 100.0f * unit (v ("GranulatorPosition", 0));
    e.grainSpray = 100.0f * unit (v ("GranulatorSpray", 12));
    // Behaves as a switch: any value that rounds to 1 or more freezes.
    e.grainFreeze = whole (v ("GranulatorFreeze", 0)) >= 1 ? 1.0f : 0.0f;
    e.grainPitch = 24.0f * centred (v ("GranulatorPitch", 64));
    e.grainPitchDisp = 100.0f * unit (v ("GranulatorPitchDisp", 0));
    e.grainStereo = 100.0f * unit (v ("GranulatorStereo", 38));
}

} // namespace brvl_wavelorn
