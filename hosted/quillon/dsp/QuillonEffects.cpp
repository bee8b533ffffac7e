/*
 * Runs stereo audio one sample at a time through one of 41 insert algorithms, or through the
 * reverb on its own. The insert keeps a cleaned dry copy, chains one to three stages that rewrite
 * the left and right sample in place, then scales, limits and mixes the result with the dry copy.
 * Both parts need a prepare call first, since it sizes the delay memory for the sample rate. The
 * stages share a small pool of phases, followers, filters and delay lines, and this state carries
 * over when the algorithm changes; a reset, or a wet sample that is not finite, clears it.
 */
#include "hosted/quillon/dsp/QuillonEffects.h"

#include "modules/fx/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace brvl_quillon
{
using brimvale::fxdsp::finiteOrZero;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Limits to lo .. hi; a value that is not a number gives lo.
inline float limit (float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// Phases here count turns, not radians: 0.25 gives 1 and 0.75 gives -1.
inline float sinOf (double phase) noexcept { return (float) std::sin (twoPi * phase); }
} // namespace

//==============================================================================
void FxDelayLine::prepare (int newLength)
{
    // A negative length becomes an empty line, which read answers with silence. The assign may
    // allocate, so this belongs outside the audio callback.
    length = std::max (0, newLength);
    buffer.assign ((size_t) length, 0.0f);
    writePos = 0;
}

// Silences the line without changing its length, so it does no allocation.
void FxDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
}

float FxDelayLine::read (double delay) const noexcept
{
    // A line that was never given a length has no samples to index.
    if (length < 1)
        return 0.0f;
    return brimvale::fxdsp::readLinearWrapped (buffer, writePos, delay);
}

// Remembers one base and exponent pair, so a stage that asks every sample with a steady variation
// pays for std::pow once. Each use needs its own object: two alternating exponents on one object
// would recompute at every call.
float CachedPow::get (float base, float exponent) noexcept
{
    // The valid flag keeps the initial field values from passing as a result. An exponent that is
    // not a number never compares equal, so it is recomputed each time.
    if (! valid || (double) base != lastBase || (double) exponent != lastExponent)
    {
        lastBase = base;
        lastExponent = exponent;
        lastResult = std::pow (base, exponent);
        valid = true;
    }
    return lastResult;
}

// Stages call this for every sample; the coefficients are worked out again only when one of the
// five inputs differs. The filter's history is left alone, so a moving cutoff carries on from the
// running signal.
void FxBiquad::design (int newKind, float freq, float q, float gainDb, double rate) noexcept
{
    // Compares the values as requested, before the limits below, so a frequency outside the range
    // is also recognised as unchanged.
    if (newKind == kind && freq == designFreq && q == designQ && gainDb == designGain && rate == designRate)
        return;
    kind = newKind;
    designFreq = freq;
    designQ = q;
    designGain = gainDb;
    designRate = rate;

    // Keeps the centre between 20 Hz and 0.45 of the rate, 21600 Hz at 48 kHz, below the half-rate
    // point where the design breaks down.
    const float f = std::max (20.0f, std::min (freq, 0.45f * (float) rate));
    // The floor on q keeps the division for alpha finite when q is 0.
    const float qq = std::max (q, 0.05f);
    const float w = 6.2831855f * f / (float) rate;
    const float c = std::cos (w), alpha = std::sin (w) / (2.0f * qq);
    float nb0, nb1, nb2, a0, na1 = -2.0f * c, na2;
    switch (newKind)
    {
        // With alpha as the outer coefficients the gain at the centre is 1 whatever q is, so a
        // higher q narrows the band without making it louder.
        case bandPass:
            nb0 = alpha;
            nb1 = 0.0f;
            nb2 = -alpha;
            a0 = 1.0f + alpha;
            na2 = 1.0f - alpha;
            break;
        case peak:
        {
            // The root is taken over 40, not 20, because A acts in both numerator and denominator:
            // the centre gain is A squared. For 6 dB, A is about 1.413 and the gain about 2.
            const float A = std::pow (10.0f, gainDb / 40.0f);
            nb0 = 1.0f + alpha * A;
            nb1 = -2.0f * c;
            nb2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            na2 = 1.0f - alpha / A;
            break;
        }
        // Unity gain at 0 Hz.
        case lowPass:
            nb0 = (1.0f - c) * 0.5f;
            nb1 = 1.0f - c;
            nb2 = nb0;
            a0 = 1.0f + alpha;
            na2 = 1.0f - alpha;
            break;
        // A kind other than the three above is designed as a high pass, with unity gain at half
        // the sample rate.
        default:
            nb0 = (1.0f + c) * 0.5f;
            nb1 = -(1.0f + c);
            nb2 = nb0;
            a0 = 1.0f + alpha;
            na2 = 1.0f - alpha;
            break;
    }
    // Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

//==============================================================================
QuillonReverb::Settings QuillonReverb::variationSettings (int variation) noexcept
{
    static constexpr Settings table[8] = {
        { 0.95f, 0.86f, 0.16f, 0.55f, 3.0f }, { 2.2f, 0.9f, 0.3f, 0.22f, 6.0f },  { 1.45f, 0.84f, 0.38f, 0.26f, 4.5f },
        { 1.1f, 0.8f, 0.44f, 0.3f, 3.5f },    { 0.55f, 0.66f, 0.55f, 0.35f, 2.0f }, { 0.4f, 0.35f, 0.3f, 0.1f, 1.0f },
        { 1.3f, 0.85f, 0.06f, 0.4f, 4.0f },   { 4.2f, 0.95f, 0.22f, 0.15f, 9.0f },
    };
    // A number outside the table takes the nearest row: -1 gives row 0 and 9 gives row 7.
    return table[std::clamp (variation, 0, 7)];
}

void QuillonReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Room for the longest line, 79.7 ms, stretched by a size of 8, plus 512 samples: 31116 at 48
    // kHz. The largest size in the variation table is 4.2, so its delays stay well inside.
    lineLength = 512 + (int) (sampleRate * 0.0797 * 8.0);
    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);
    // Each allpass buffer's length is its delay, 226 samples for 0.0047 s at 48 kHz, and at least
    // 4 so that very low rates still leave something to index.
    static constexpr double allpassSeconds[numAllpasses] = { 0.0047, 0.0036, 0.0127, 0.0093 };
    for (auto& channel : allpass)
        for (int i = 0; i < numAllpasses; ++i)
            channel[i].assign ((size_t) std::max (4, 1 + (int) (allpassSeconds[i] * sampleRate)), 0.0f);
    clear();
}

// Empties the sound but leaves the current and target settings, so the room is the same
// afterwards.
void QuillonReverb::clear() noexcept
{
    for (int j = 0; j < numLines; ++j)
    {
        std::fill (lines[j].begin(), lines[j].end(), 0.0f);
        writePos[j] = 0;
        dampState[j] = 0.0f;
        // The eight modulators start an eighth of a turn apart, so the line lengths do not all
        // swell together.
        modPhase[j] = j * 0.125;
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numAllpasses; ++i)
        {
            std::fill (allpass[ch][i].begin(), allpass[ch][i].end(), 0.0f);
            allpassPos[ch][i] = 0;
        }
}

// Moves only the target; process glides the current settings towards it, which avoids a jump in
// the delay times.
void QuillonReverb::setVariation (int variation) noexcept { target = variationSettings (variation); }

void QuillonReverb::process (float& left, float& right, float wet) noexcept
{
    // Leaves the samples untouched when unprepared or when wet is near zero; the negated
    // comparison also catches a wet that is not a number. The network stands still meanwhile, so
    // an old tail resumes once wet rises again.
    if (lineLength < 512 || ! (wet > 0.0001f))
        return;
    const float inL = finiteOrZero (left), inR = finiteOrZero (right);

    // The exponential is computed only when the sample rate changes.
    if (sampleRate != glideRate)
    {
        // A time constant of 20 ms, about 0.00104 per sample at 48 kHz.
        glide = 1.0f - std::exp (-1.0f / (float) (sampleRate * 0.02));
        glideRate = sampleRate;
    }
    current.size += (target.size - current.size) * glide;
    current.feedback += (target.feedback - current.feedback) * glide;
    current.damping += (target.damping - current.damping) * glide;
    current.rate += (target.rate - current.rate) * glide;
    current.depth += (target.depth - current.depth) * glide;

    // Turns damping into the one-pole coefficient used below: 0.3 gives 0.73, and more damping
    // gives a smaller step and a darker tail.
    const float d = std::clamp (1.0f - 0.9f * current.damping, 0.05f, 1.0f);
    // Held below 1 so that the recirculating sound decays.
    const float g = std::clamp (current.feedback, 0.0f, 0.98f);

    float diffused[2] = { inL, inR };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numAllpasses; ++i)
        {
            auto& b = allpass[ch][i];
            int& pos = allpassPos[ch][i];
            const float x = diffused[ch];
            // A Schroeder allpass: the slot is read before it is overwritten, so it holds the
            // value from one buffer length ago. It smears the input in time without changing its
            // spectrum's level.
            const float y = b[(size_t) pos] - 0.62f * x;
            b[(size_t) pos] = x + 0.62f * y;
            if (++pos >= (int) b.size())
                pos = 0;
            diffused[ch] = y;
        }

    static constexpr double lineMs[numLines] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.7 };
    const double step = current.rate / sampleRate;
    // Milliseconds to samples, scaled by the room size: the 29.7 ms line is 1425.6 samples at 48
    // kHz and size 1.
    const double msToSamples = 0.001 * sampleRate * current.size;
    const double maxDelay = lineLength - 4;
    float taps[numLines];
    float sum = 0.0f;
    // All eight taps are read before a line is written, because the mix below needs their complete
    // sum.
    for (int j = 0; j < numLines; ++j)
    {
        double& ph = modPhase[j];
        ph += step;
        ph -= std::floor (ph);
        // Catches a phase that is not a number, or one that rounding has left at exactly 1.
        if (! (ph >= 0.0 && ph < 1.0))
            ph = 0.0;
        // The depth is in samples. The limits keep the modulated delay inside the buffer, with a
        // few samples to spare at the far end.
        const double delay = std::clamp (std::sin (twoPi * ph) * current.depth + lineMs[j] * msToSamples, 16.0, maxDelay);
        taps[j] = brimvale::fxdsp::readLinearWrapped (lines[j], writePos[j], delay);
        sum += taps[j];
    }

    for (int j = 0; j < numLines; ++j)
    {
        // Subtracting a quarter of the sum is a Householder mix for eight lines (2 / 8 = 0.25): it
        // spreads each tap over the lines without adding energy, so only g and the damping set the
        // decay.
        dampState[j] += (taps[j] - 0.25f * sum - dampState[j]) * d;
        // Even lines take the left input and odd lines the right. The limit of 4 bounds what can
        // circulate.
        const float in = std::clamp (0.5f * diffused[j & 1] + dampState[j] * g, -4.0f, 4.0f);
        lines[j][(size_t) writePos[j]] = in;
        if (++writePos[j] >= lineLength)
            writePos[j] = 0;
    }

    // Left listens to the odd lines and right to the even ones, so the first echo of a side comes
    // out opposite, and the mix then fills in both.
    left = 0.4f * wet * (taps[1] + taps[3] + taps[5] + taps[7]) + (1.0f - wet) * inL;
    right = 0.4f * wet * (taps[0] + taps[2] + taps[4] + taps[6]) + (1.0f - wet) * inR;
    if (! std::isfinite (left) || ! std::isfinite (right))
    {
        // A bad value in the lines would feed back for good, so the network is emptied and this
        // sample is silent, dry part included.
        clear();
        left = right = 0.0f;
    }
}

//==============================================================================
float QuillonInsertFx::algorithmGain (int algorithm) noexcept
{
    static constexpr float gains[numAlgorithms] = {
        0.9f,  0.85f, 0.85f, 0.9f,  0.85f, 0.9f,  0.85f, 0.8f,  0.9f,  0.9f,  0.8f,  0.8f,  0.8f,  0.85f,
        0.8f,  0.8f,  0.85f, 0.8f,  0.8f,  0.75f, 0.75f, 0.8f,  0.85f, 0.7f,  0.45f, 0.45f, 0.5f,  0.45f,
        0.55f, 0.35f, 0.85f, 0.7f,  0.75f, 0.85f, 0.85f, 0.5f,  0.4f,  0.7f,  0.75f, 0.7f,  0.8f,
    };
    // Indexed by algorithm number; a number outside the table takes the nearest entry.
    return gains[std::clamp (algorithm, 0, numAlgorithms - 1)];
}

QuillonInsertFx::QuillonInsertFx() = default;

void QuillonInsertFx::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The longest read is the right side of ddl, about 0.561 s at full variation, so 1.2 s leaves
    // ample room.
    for (auto& line : longLines)
        line.prepare (8 + (int) (1.2 * sampleRate));
    // The deepest read is the ensemble's, 14 ms plus a 9.5 ms swing.
    for (auto& line : shortLines)
        line.prepare (8 + (int) (0.05 * sampleRate));
    // Must hold the 45 ms window of pitchDetune plus its offset of 4 samples.
    for (auto& line : pitchLines)
        line.prepare (8 + (int) (0.1 * sampleRate));
    reverb.prepare (sampleRate);
    reset();
}

// Returns the running state to rest. Filter designs and cached powers are not touched here, as
// they depend on settings and not on past sound. A new stage with memory of its own needs clearing
// here, since process relies on this to recover from bad values.
void QuillonInsertFx::reset() noexcept
{
    for (auto* set : { longLines, shortLines, pitchLines })
        for (int ch = 0; ch < 2; ++ch)
            set[ch].clear();
    for (auto& channel : phaserState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    for (auto* b : { &formantL[0], &formantL[1], &formantL[2], &formantR[0], &formantR[1], &formantR[2], &peakL,
                     &peakR, &lowL, &lowR, &highL, &highR, &vcfL, &vcfR })
        b->clearState();
    phaseA = phaseB = phaseC = 0.0;
    pitchPosL = pitchPosR = 0.0;
    envA = envB = envC = gateGain = 0.0f;
    feedbackL = feedbackR = 0.0f;
    vowel = 0.0f;
    // At zero the next chatterBox sample draws a fresh vowel at once.
    holdCounter = 0;
    amplitude = 1.0f;
    reverb.clear();
}

// Moves a phase, in turns, by one sample and keeps it in 0 .. 1, with 1 excluded.
void QuillonInsertFx::advance (double& phase, double hz) const noexcept
{
    phase += hz / sampleRate;
    if (phase >= 1.0 || phase < 0.0)
        phase -= std::floor (phase);
    // Also catches a phase that is not a number, which the test above lets through.
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
}

void QuillonInsertFx::process (float& left, float& right, int algorithm, float variation, float mix,
                               float effectMod) noexcept
{
    // Without a wet share the stages do not run, so echoes and phases stay frozen until the mix
    // comes back. A mix that is not a number ends here too.
    if (! (mix > 0.0001f))
        return;
    const float dryL = finiteOrZero (left), dryR = finiteOrZero (right);
    float l = dryL, r = dryR;
    // The modulation counts for half: variation 0.4 with a modulation of 0.5 runs at 0.65.
    const float v = limit (variation + 0.5f * finiteOrZero (effectMod), 0.0f, 1.0f);
    const int algo = algorithm < 0 ? 0 : std::min (algorithm, numAlgorithms - 1);
    runAlgorithm (algo, l, r, v, dryL, dryR);

    if (! std::isfinite (l) || ! std::isfinite (r))
    {
        // Bad values would otherwise live on in filters and feedback lines. Only the wet part is
        // silenced; the dry part still passes through the mix below.
        reset();
        l = r = 0.0f;
    }
    const float gain = algorithmGain (algo);
    // Past full scale a wet sample leaves as its sign.
    const auto limitWet = [gain] (float x) {
        x *= gain;
        return std::abs (x) > 1.0f ? std::copysign (1.0f, x) : x;
    };
    l = limitWet (l);
    r = limitWet (r);
    const float m = std::min (mix, 1.0f);
    left = m * l + (1.0f - m) * dryL;
    right = m * r + (1.0f - m) * dryR;
}

// The stages of one algorithm run in the order written, each on the output of the one before. No
// case combines two stages that use the same phase, delay line, filter or follower; a new
// combination must keep to that, or one stage would advance or overwrite the other's state.
void QuillonInsertFx::runAlgorithm (int algorithm, float& l, float& r, float v, float dryL, float dryR) noexcept
{
    switch (algorithm)
    {
        case 0: eq (l, r, v); break;
        case 1: reverbRow (0, l, r, v); break;
        case 2: reverbRow (1, l, r, v); break;
        case 3: reverbRow (2, l, r, v); break;
        case 4: reverbRow (3, l, r, v); break;
        case 5: reverbRow (4, l, r, v); break;
        case 6: reverbRow (5, l, r, v); break;
        case 7: reverbRow (6, l, r, v); break;
        case 8: reverbRow (7, l, r, v); break;
        case 9: stereoChorus (l, r, v); break;
        case 10: ensemble (l, r, v); break;
        case 11: reverbRow (0, l, r, v); stereoChorus (l, r, v); break;
        case 12: reverbRow (0, l, r, v); flanger (l, r, v); break;
        case 13: reverbRow (0, l, r, v); phaser (l, r, v); break;
        case 14: stereoChorus (l, r, v); reverbRow (0, l, r, v); break;
        case 15: flanger (l, r, v); reverbRow (0, l, r, v); break;
        case 16: phaser (l, r, v); reverbRow (0, l, r, v); break;
        case 17: eq (l, r, v); reverbRow (0, l, r, v); break;
        case 18: spinner (l, r, v); break;
        case 19: ddl (l, r, v); stereoChorus (l, r, v); break;
        case 20: ddl (l, r, v); flanger (l, r, v); break;
        case 21: ddl (l, r, v); phaser (l, r, v); break;
        case 22: ddl (l, r, v); eq (l, r, v); break;
        case 23: multiTap (l, r, v); break;
        case 24: distortion (l, r, v); stereoChorus (l, r, v); break;
        case 25: distortion (l, r, v); flanger (l, r, v); break;
        case 26: distortion (l, r, v); phaser (l, r, v); break;
        case 27: distortion (l, r, v); autowah (l, r, v); break;
        // The scaled variation shortens and calms the echo: at 1 it is 0.394 s with feedback 0.57,
        // instead of 0.55 s and 0.75.
        case 28: resonantVcf (l, r, v); ddl (l, r, 0.7f * v); break;
        case 29: distortion (l, r, v); resonantVcf (l, r, v); ddl (l, r, 0.7f * v); break;
        case 30: pitchDetune (l, r, v); break;
        case 31: chatterBox (l, r, v); break;
        case 32:
            // A slow oscillator, 0.05 to 1.25 Hz, glides through the whole vowel range and back.
            advance (phaseA, 1.2 * v + 0.05);
            formantBank (l, r, limit (0.5f * sinOf (phaseA) + 0.5f, 0.0f, 0.9999f), 8.0f, 0.9f);
            break;
        case 33: rotary (l, r, v); break;
        case 34: speaker (l, r, v); break;
        case 35: guitarAmp (l, r, v); break;
        case 36: distortion (l, r, v); ddl (l, r, 0.6f * v); tremolo (l, r, v); break;
        case 37: compressor (l, r, v); ddl (l, r, 0.6f * v); tremolo (l, r, v); break;
        case 38: eq (l, r, v); compressor (l, r, v); gate (l, r, v); break;
        case 39: eq (l, r, v); stereoChorus (l, r, v); ddl (l, r, 0.6f * v); break;
        // Only algorithm 40 arrives here from process, which limits the number first.
        default:
        {
            // The vocoder: the dry level opens the vowel.
            const float m = (std::abs (dryL) + std::abs (dryR)) * 0.5f;
            // Rises quickly and falls slowly. As in the other followers, the factors are per
            // sample, so the times in seconds depend on the sample rate.
            envA += (m - envA) * (m > envA ? 0.01f : 0.0009f);
            formantBank (l, r, limit (envA * (10.0f * v + 3.0f), 0.0f, 0.9999f), 14.0f, 1.0f);
            break;
        }
    }
}

// One control moves both frequency and gain: 200 Hz at -6 dB for 0, about 1095 Hz and flat for
// 0.5, 6000 Hz at +6 dB for 1.
void QuillonInsertFx::eq (float& l, float& r, float v) noexcept
{
    const float f = 200.0f * eqFreqPow.get (30.0f, v);
    const float g = 12.0f * v - 6.0f;
    peakL.setPeak (f, 1.2f, g, sampleRate);
    peakR.setPeak (f, 1.2f, g, sampleRate);
    l = peakL.process (l);
    r = peakR.process (r);
    if (g > 0.0f)
    {
        // Takes back half of a boost in dB, so +6 dB at the centre lowers the whole signal by 3
        // dB. Cuts are not made up.
        const float makeUp = eqGainPow.get (10.0f, -g / 40.0f);
        l *= makeUp;
        r *= makeUp;
    }
}

// Runs the shared reverb fully wet with a row of its own table, which is separate from the
// variation table. Rows 0 to 4 are plain rooms; 5 and 6 step the tail's level and 7 gates it.
void QuillonInsertFx::reverbRow (int row, float& l, float& r, float v) noexcept
{
    static constexpr QuillonReverb::Settings rows[8] = {
        { 2.3f, 0.9f, 0.3f, 0.22f, 6.0f },  { 1.25f, 0.84f, 0.4f, 0.28f, 4.0f }, { 0.6f, 0.7f, 0.52f, 0.34f, 2.0f },
        { 1.4f, 0.88f, 0.1f, 0.5f, 4.0f },  { 0.8f, 0.8f, 0.14f, 0.55f, 3.0f },  { 1.1f, 0.92f, 0.2f, 0.2f, 3.0f },
        { 1.6f, 0.94f, 0.16f, 0.18f, 4.0f }, { 1.0f, 0.9f, 0.3f, 0.25f, 3.0f },
    };
    auto s = rows[row];
    s.size = (0.6f + 0.9f * v) * s.size;
    // The variation can lift feedback by 5 percent, so row 6 would reach 0.987; the limit brings
    // it to 0.97.
    s.feedback = std::clamp ((0.85f + 0.2f * v) * s.feedback, 0.0f, 0.97f);
    reverb.setSettingsNow (s);
    // Measured before the reverb overwrites both samples, so the follower tracks the input and not
    // the tail.
    const float m = (std::abs (l) + std::abs (r)) * 0.5f;
    reverb.process (l, r, 1.0f);
    if (row < 5)
        return;
    envB += (m - envB) * (m > envB ? 0.02f : 0.00012f);
    float gain;
    if (row == 7)
    {
        // The gate opens above 0.004 to 0.024, depending on variation, and gateGain eases towards
        // the result to avoid a click.
        const float open = envB > 0.02f * v + 0.004f ? 1.0f : 0.0f;
        gateGain += (open - gateGain) * 0.02f;
        gain = gateGain;
    }
    else
    {
        // The level is cut into sixths: in row 5, k = 0.5 gives 3 / 6 and a gain of 0.55 + 0.45 x
        // 0.5 = 0.775. Quiet input leaves the floor, 0.55 or 0.75.
        const float k = limit (envB * (40.0f * v + 18.0f), 0.0f, 1.0f);
        const float c = row == 5 ? 0.55f : 0.75f;
        gain = c + (1.0f - c) * std::floor (6.0f * k) / 6.0f;
    }
    l *= gain;
    r *= gain;
}

void QuillonInsertFx::stereoChorus (float& l, float& r, float v) noexcept
{
    advance (phaseA, 1.6 * v + 0.15);
    // The swing of 2 to 10 ms stays below the 12 ms centre, so the delay never drops under 2 ms.
    // The right side runs a quarter turn ahead for width.
    const double depth = (8.0 * v + 2.0) * 0.001 * sampleRate, base = 0.012 * sampleRate;
    shortLines[0].write (l);
    shortLines[1].write (r);
    l = 0.7f * shortLines[0].read (std::sin (twoPi * phaseA) * depth + base) + 0.5f * l;
    r = 0.7f * shortLines[1].read (std::sin (twoPi * (phaseA + 0.25)) * depth + base) + 0.5f * r;
}

void QuillonInsertFx::ensemble (float& l, float& r, float v) noexcept
{
    advance (phaseA, 0.9 * v + 0.1);
    const double depth = (7.0 * v + 2.5) * 0.001 * sampleRate, base = 0.014 * sampleRate;
    shortLines[0].write (l);
    shortLines[1].write (r);
    float even = 0.0f, odd = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // Eight taps spread evenly over one turn: the even ones read the left line, the odd ones
        // the right, so each side hears four voices at different points of the sweep.
        const double delay = std::sin (twoPi * (phaseA + 0.125 * i)) * depth + base;
        if ((i & 1) == 0)
            even += shortLines[0].read (delay);
        else
            odd += shortLines[1].read (delay);
    }
    l = 0.32f * even + 0.45f * l;
    r = 0.32f * odd + 0.45f * r;
}

// The feedback is the tap found on the previous sample, so the lines are written before feedbackL
// and feedbackR are renewed. The sweep runs from 1.2 to 6.7 ms.
void QuillonInsertFx::flanger (float& l, float& r, float v) noexcept
{
    advance (phaseA, 0.9 * v + 0.05);
    const float feedback = 0.35f * v + 0.55f;
    shortLines[0].writeWithFeedback (l, feedback, feedbackL);
    shortLines[1].writeWithFeedback (r, feedback, feedbackR);
    const double sweep = 0.0055 * sampleRate, base = 0.0012 * sampleRate;
    feedbackL = shortLines[0].read ((0.5 * std::sin (twoPi * phaseA) + 0.5) * sweep + base);
    feedbackR = shortLines[1].read ((0.5 * std::sin (twoPi * (phaseA + 0.15)) + 0.5) * sweep + base);
    l = 0.7f * feedbackL + 0.6f * l;
    r = 0.7f * feedbackR + 0.6f * r;
}

// Sends each side through a chain of first-order allpasses and adds the input back, so frequencies
// that come out in opposite phase cancel. The end of the chain feeds the next sample's input, by
// 0.3 to 0.8. The two sides share one coefficient but keep separate states.
void QuillonInsertFx::phaser (float& l, float& r, float v) noexcept
{
    advance (phaseA, 1.2 * v + 0.08);
    const double f = (0.5 * std::sin (twoPi * phaseA) + 0.5) * (3000.0 * v + 1800.0) + 220.0;
    const float t = (float) std::tan (brimvale::fxdsp::pi * f / sampleRate);
    const float a = (1.0f - t) / (1.0f + t);
    const float amount = 0.5f * v + 0.3f;
    float* memory[2] = { &feedbackL, &feedbackR };
    float* io[2] = { &l, &r };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        float u = x + amount * *memory[ch];
        for (auto& s : phaserState[ch])
        {
            const float y = a * u + s;
            s = u - a * y;
            u = y;
        }
        *memory[ch] = u;
        *io[ch] = 0.7f * u + 0.6f * x;
    }
}

// Reads both taps before crossFeed writes the lines. The right echo is 2 percent longer than the
// left, so the two do not coincide.
void QuillonInsertFx::ddl (float& l, float& r, float v) noexcept
{
    const double t = (0.52 * v + 0.03) * sampleRate;
    const float tapL = longLines[0].read (t), tapR = longLines[1].read (1.02 * t);
    crossFeed (l, r, tapL, tapR, 0.6f * v + 0.15f, 0.8f);
}

void QuillonInsertFx::crossFeed (float& l, float& r, float wetL, float wetR, float feedback, float level) noexcept
{
    // Each side's echo feeds the other line: the repeats bounce across.
    longLines[0].writeWithFeedback (l, feedback, wetR);
    longLines[1].writeWithFeedback (r, feedback, wetL);
    // Added after the lines were written: done earlier, the echo would enter the lines a second
    // time along with the input.
    l += level * wetL;
    r += level * wetR;
}

// The four taps alternate between the sides: at full variation they fall at 100 ms left, 200
// right, 300 left and 400 right.
void QuillonInsertFx::multiTap (float& l, float& r, float v) noexcept
{
    const double t = (0.35 * v + 0.05) * sampleRate;
    const float wetL = 0.85f * longLines[0].read (0.25 * t) + 0.5f * longLines[0].read (0.75 * t);
    const float wetR = 0.65f * longLines[1].read (0.5 * t) + 0.38f * longLines[1].read (t);
    crossFeed (l, r, wetL, wetR, 0.35f * v + 0.1f, 0.7f);
}

void QuillonInsertFx::distortion (float& l, float& r, float v) noexcept
{
    // Drive runs from 1.5 to 31.5. Dividing by its square root offsets only part of the added
    // level, so quiet input still gets louder as drive rises.
    const float a = 30.0f * v + 1.5f, norm = 1.0f / std::sqrt (a);
    highL.setHighPass (120.0f, 0.7f, sampleRate);
    highR.setHighPass (120.0f, 0.7f, sampleRate);
    // More drive makes more harmonics, so the low pass comes down from 8400 to 2400 Hz.
    const float cutoff = (1.0f - v) * 6000.0f + 2400.0f;
    lowL.setLowPass (cutoff, 0.7f, sampleRate);
    lowR.setLowPass (cutoff, 0.7f, sampleRate);
    l = lowL.process (std::tanh (a * highL.process (l)) * norm);
    r = lowR.process (std::tanh (a * highR.process (r)) * norm);
}

void QuillonInsertFx::guitarAmp (float& l, float& r, float v) noexcept
{
    const float a = 40.0f * v + 2.0f, norm = 1.0f / std::sqrt (a);
    highL.setHighPass (90.0f, 0.7f, sampleRate);
    highR.setHighPass (90.0f, 0.7f, sampleRate);
    peakL.setPeak (2200.0f, 1.6f, 3.0f, sampleRate);
    peakR.setPeak (2200.0f, 1.6f, 3.0f, sampleRate);
    lowL.setLowPass (4200.0f, 1.1f, sampleRate);
    lowR.setLowPass (4200.0f, 1.1f, sampleRate);
    const auto saturate = [a] (float y) {
        const float x = a * y;
        // The negative half is driven less and tops out at 0.85; this asymmetry adds even
        // harmonics, which a plain tanh does not produce.
        return x >= 0.0f ? std::tanh (x) : 0.85f * std::tanh (0.8f * x);
    };
    l = lowL.process (peakL.process (saturate (highL.process (l)))) * norm;
    r = lowR.process (peakR.process (saturate (highR.process (r)))) * norm;
}

void QuillonInsertFx::resonantVcf (float& l, float& r, float v) noexcept
{
    // Exponential sweep, 150 Hz at 0 to 6000 Hz at 1, so equal steps of variation are equal
    // musical intervals. Resonance rises along with it, from 3 to 11.
    const float f = 150.0f * vcfFreqPow.get (40.0f, v), q = 8.0f * v + 3.0f;
    vcfL.setLowPass (f, q, sampleRate);
    vcfR.setLowPass (f, q, sampleRate);
    l = vcfL.process (l);
    r = vcfR.process (r);
}

// A narrow 14 dB peak, placed between 120 and 2400 Hz, goes into tanh, so that band saturates
// first; the low pass then takes off the top.
void QuillonInsertFx::speaker (float& l, float& r, float v) noexcept
{
    const float f = 120.0f * speakerFreqPow.get (20.0f, v);
    peakL.setPeak (f, 6.0f, 14.0f, sampleRate);
    peakR.setPeak (f, 6.0f, 14.0f, sampleRate);
    lowL.setLowPass (3800.0f, 0.9f, sampleRate);
    lowR.setLowPass (3800.0f, 0.9f, sampleRate);
    l = lowL.process (std::tanh (1.6f * peakL.process (l)));
    r = lowR.process (std::tanh (1.6f * peakR.process (r)));
}

void QuillonInsertFx::compressor (float& l, float& r, float v) noexcept
{
    // Both sides share the louder one's level and therefore one gain, which keeps the stereo image
    // still.
    const float m = std::max (std::abs (l), std::abs (r));
    envC += (m - envC) * (m > envC ? 0.02f : 0.0008f);
    const float threshold = 0.3f - 0.25f * v;
    // The ratio goes from 2 to 10. At variation 0 a level of 0.6 is twice the threshold, giving 2
    // to the power -0.5, about 0.707. The second test keeps the division and power away from a
    // level near zero.
    const float gain = envC > threshold && envC > 0.000001f
                           ? std::pow (envC / threshold, 1.0f / (8.0f * v + 2.0f) - 1.0f)
                           : 1.0f;
    const float g = gain * (1.5f * v + 1.0f);
    l *= g;
    r *= g;
}

// Raises the left side and lowers the right by 3 to 25 cents, by letting the read delay drift: a
// shrinking delay plays faster, a growing one slower.
void QuillonInsertFx::pitchDetune (float& l, float& r, float v) noexcept
{
    const float cents = 22.0f * v + 3.0f;
    const double up = detuneUpPow.get (2.0f, cents / 1200.0f), down = detuneDownPow.get (2.0f, -cents / 1200.0f);
    const double window = 0.045 * sampleRate;
    pitchLines[0].write (l);
    pitchLines[1].write (r);
    const auto wrap = [window] (double& p) {
        if (p >= window || p < 0.0)
            p -= std::floor (p / window) * window;
        // Also resets a position that is not a number, or one that rounding put on the window's
        // edge.
        if (! (p >= 0.0 && p < window))
            p = 0.0;
    };
    pitchPosL += 1.0 - up;
    pitchPosR += 1.0 - down;
    wrap (pitchPosL);
    wrap (pitchPosR);
    const auto tap = [window] (const FxDelayLine& line, double p) {
        double q = p + window * 0.5;
        if (q >= window)
            q -= window;
        // Two heads half a window apart with triangular weights that add up to 1. A head's weight
        // is zero at the moment its position wraps, so the jump is not heard.
        const float wp = (float) (1.0 - std::abs (2.0 * p / window - 1.0));
        const float wq = (float) (1.0 - std::abs (2.0 * q / window - 1.0));
        // The offset of 4 keeps the read a few samples behind the newest one.
        return line.read (p + 4.0) * wp + line.read (q + 4.0) * wq;
    };
    l = 0.75f * tap (pitchLines[0], pitchPosL) + 0.55f * l;
    r = 0.75f * tap (pitchLines[1], pitchPosR) + 0.55f * r;
}

// Splits the sound at 800 Hz: the upper part moves in delay and level, the lower part only in
// level and at 0.28 of the speed. The sides move in opposition, as if the source turned from one
// to the other.
void QuillonInsertFx::rotary (float& l, float& r, float v) noexcept
{
    const double speed = 6.5 * v + 0.8;
    advance (phaseA, speed);
    advance (phaseB, speed * 0.28);
    shortLines[0].write (l);
    shortLines[1].write (r);
    const float sa = sinOf (phaseA), sb = sinOf (phaseB);
    const double sweep = 0.0016 * sampleRate, base = 0.004 * sampleRate;
    highL.setHighPass (800.0f, 0.7f, sampleRate);
    highR.setHighPass (800.0f, 0.7f, sampleRate);
    lowL.setLowPass (800.0f, 0.7f, sampleRate);
    lowR.setLowPass (800.0f, 0.7f, sampleRate);
    const float hornL = highL.process (shortLines[0].read ((0.5f * sa + 0.5f) * sweep + base));
    const float hornR = highR.process (shortLines[1].read ((0.5f - 0.5f * sa) * sweep + base));
    const float drumL = lowL.process (l), drumR = lowR.process (r);
    l = (0.7f + 0.3f * sa) * hornL + (0.8f + 0.2f * sb) * drumL;
    r = (0.8f - 0.2f * sb) * drumR + (0.7f - 0.3f * sa) * hornR;
}

void QuillonInsertFx::spinner (float& l, float& r, float v) noexcept
{
    advance (phaseC, 9.0 * v + 2.0);
    shortLines[0].write (l);
    shortLines[1].write (r);
    // The level follows the cosine and the delay the sine, so loudness and pitch movement are a
    // quarter turn apart.
    const float s = 0.5f * sinOf (phaseC), c = (float) std::cos (twoPi * phaseC);
    const double sweep = 0.0026 * sampleRate, base = 0.003 * sampleRate;
    l = shortLines[0].read ((s + 0.5f) * sweep + base) * (0.6f + 0.4f * c);
    r = shortLines[1].read ((0.5f - s) * sweep + base) * (0.6f - 0.4f * c);
    reverbRow (0, l, r, v);
}

// Blends between five vowels with three band passes a side; w is the wet share and q the sharpness
// of the bands.
void QuillonInsertFx::formantBank (float& l, float& r, float u, float q, float w) noexcept
{
    static constexpr float vowels[5][3] = {
        { 730.0f, 1090.0f, 2440.0f }, { 530.0f, 1840.0f, 2480.0f }, { 270.0f, 2290.0f, 3010.0f },
        { 570.0f, 840.0f, 2410.0f },  { 300.0f, 870.0f, 2240.0f },
    };
    // The range 0 .. 0.9999 spans four gaps between vowels: u = 0.6 gives p = 2.4, so i = 2 and
    // frac = 0.4, and the first band lies at 270 + 300 x 0.4 = 390 Hz.
    const float p = 4.0f * limit (u, 0.0f, 0.9999f);
    const int i = std::min ((int) p, 3);
    const int n = std::min (i + 1, 4);
    const float frac = p - (float) i;
    static constexpr float weights[3] = { 1.0f, 0.65f, 0.35f };
    float yl = 0.0f, yr = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float f = vowels[i][k] + (vowels[n][k] - vowels[i][k]) * frac;
        formantL[k].setBandPass (f, q, sampleRate);
        formantR[k].setBandPass (f, q, sampleRate);
        yl += weights[k] * formantL[k].process (l);
        yr += weights[k] * formantR[k].process (r);
    }
    l = 3.0f * w * yl + (1.0f - w) * l;
    r = 3.0f * w * yr + (1.0f - w) * r;
}

void QuillonInsertFx::chatterBox (float& l, float& r, float v) noexcept
{
    if (--holdCounter < 1)
    {
        // A new syllable 4 to 24 times a second, every 12000 samples at 48 kHz and variation 0,
        // and no shorter than 16 samples.
        holdCounter = std::max (16, (int) (sampleRate / (20.0 * v + 4.0)));
        vowel = random.nextFloat();
        // About one syllable in four is drawn quiet, which breaks up the rhythm.
        amplitude = random.nextFloat() > 0.25f ? 1.0f : 0.15f;
    }
    formantBank (l, r, vowel, 12.0f, 1.0f);
    l *= amplitude;
    r *= amplitude;
}

void QuillonInsertFx::tremolo (float& l, float& r, float v) noexcept
{
    advance (phaseB, 11.0 * v + 0.3);
    const float c = 0.5f * sinOf (phaseB);
    l *= 0.5f + c;
    // Below half variation both sides pulse together; from 0.5 up they pulse in opposition, so the
    // sound swings from side to side.
    r *= v < 0.5f ? 0.5f + c : 0.5f - c;
}

void QuillonInsertFx::autowah (float& l, float& r, float v) noexcept
{
    const float m = (std::abs (l) + std::abs (r)) * 0.5f;
    envA += (m - envA) * (m > envA ? 0.005f : 0.0005f);
    // The level sets the centre, from 200 to 3400 Hz: at variation 0 a level of 0.1 gives 0.4 and
    // so 1480 Hz.
    const float f = limit (envA * (14.0f * v + 4.0f), 0.0f, 1.0f) * 3200.0f + 200.0f, q = 6.0f * v + 2.0f;
    // Borrows the peak filters as band passes; design takes the kind into account, so coming from
    // another algorithm forces new coefficients.
    peakL.setBandPass (f, q, sampleRate);
    peakR.setBandPass (f, q, sampleRate);
    l = peakL.process (l) * 2.2f;
    r = peakR.process (r) * 2.2f;
}

void QuillonInsertFx::gate (float& l, float& r, float v) noexcept
{
    const float m = std::max (std::abs (l), std::abs (r));
    envA += (m - envA) * (m > envA ? 0.05f : 0.0006f);
    const float open = envA > 0.06f * v + 0.005f ? 1.0f : 0.0f;
    // Opens more than ten times faster than it closes, so attacks get through while releases fade.
    gateGain += (open - gateGain) * (open > gateGain ? 0.05f : 0.004f);
    l *= gateGain;
    r *= gateGain;
}
} // namespace brvl_quillon
