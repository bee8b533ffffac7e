/*
 * Turns raw voice bytes into ready-to-use operator parameters, and plays one note from them by
 * phase modulation of a sine table. deriveVoiceParams raises a generation count, and renderBlock
 * compares it with the one the slot last loaded, so an edit reaches notes already sounding. A slot
 * renders nothing until start has run; release only moves the envelopes on, and renderBlock itself
 * ends the slot. Each block first settles pitch, modulation and six target gains, then runs the
 * sample loop with operators from index 5 down to 0.
 */
#include "hosted/opaltone/native/NativeFmVoice.h"

#include "engine/OpaltoneVoices.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
constexpr float modulationDepth = 2.07f; // a modulator at full gain moves the phase by 2.07 cycles
constexpr float outputScale = 0.175f;

// Only the top needs a limit, since an unsigned byte cannot be below 0.
int upTo (juce::uint8 value, int limit) noexcept { return juce::jmin ((int) value, limit); }
} // namespace

const std::array<std::array<juce::uint8, 10>, 32>& dxAlgorithmTable() noexcept { return brimvale::kOpaltoneAlgorithms; }

const std::array<float, 2049>& sineTable()
{
    static const auto table = [] {
        std::array<float, 2049> t {};
        for (int j = 0; j <= 2048; ++j)
            t[(size_t) j] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * j / 2048.0);
        return t;
    }();
    return table;
}

void deriveVoiceParams (NativeVoiceParams& p, const oplt::Voice& v) noexcept
{
    static constexpr float ampModDepths[4] = { 0.0f, 11.0f, 22.0f, 44.0f };
    for (int k = 0; k < 6; ++k)
    {
        // Operators lie in 21-byte groups, the last one first: k = 0 reads from byte 105 and k = 5
        // from byte 0.
        const juce::uint8* b = v.data() + 105 - 21 * k;
        auto& op = p.operators[(size_t) k];
        for (size_t i = 0; i < 4; ++i)
        {
            op.rates[i] = b[i];
            op.levels[i] = b[4 + i];
        }
        op.breakPoint = b[8];
        op.leftDepth = b[9];
        op.rightDepth = b[10];
        op.leftCurve = b[11] & 3;
        op.rightCurve = b[12] & 3;
        op.rateScaling = b[13] & 7;
        op.ampModDepthDb = ampModDepths[b[14] & 3];
        op.velocitySens = b[15] & 7;
        op.outputLevel = brimvale::dxScaledLevel (upTo (b[16], 99));
        const int coarse = upTo (b[18], 31), fine = upTo (b[19], 99);
        if ((b[17] & 1) != 0)
        {
            // Only the low two bits of coarse pick the decade, and fine moves within it: coarse 5
            // and fine 50 give 10^1.5, about 31.6 Hz.
            op.fixedHz = std::pow (10.0f, (float) (coarse & 3) + (float) fine / 100.0f);
            op.ratio = 1.0f;
        }
        else
        {
            op.fixedHz = 0.0f;
            op.ratio = brimvale::dxOperatorRatio (coarse, fine);
        }
        // Byte 7 is the centre and each step is 1.7 cents, so 14 raises the operator by 11.9
        // cents.
        op.detune = std::exp2 ((float) (upTo (b[20], 14) - 7) * 1.7f / 1200.0f);
    }
    for (size_t i = 0; i < 4; ++i)
    {
        p.pitchEnvRates[i] = v[126 + i];
        p.pitchEnvLevels[i] = v[130 + i];
    }
    p.algorithm = upTo (v[134], 31);
    p.feedback = upTo (v[135], 7);
    p.oscSync = (v[136] & 1) != 0;
    p.lfoSpeedHz = brimvale::dxLfoSpeedHz (upTo (v[137], 99));
    const int delay = upTo (v[138], 99);
    p.lfoDelayHold = brimvale::dxLfoDelayHoldSeconds (delay);
    p.lfoDelayFade = brimvale::dxLfoDelayFadeSeconds (delay);
    p.lfoPitchDepth = (float) upTo (v[139], 99) / 99.0f;
    // The power keeps low settings gentle: 50 gives a depth of about 0.14, not 0.5.
    p.lfoAmpDepth = std::pow ((float) upTo (v[140], 99) / 99.0f, 2.9f);
    p.lfoSync = (v[141] & 1) != 0;
    p.lfoWave = upTo (v[142], 5);
    p.pitchModSens = brimvale::dxPitchModSensSemitones (upTo (v[143], 7));
    p.transpose = upTo (v[144], 48);
    // Each step below 7 halves the amount: 7 gives 2.07 cycles, 6 gives 1.035. 0 is a true off,
    // which the formula alone would not give.
    p.feedbackAmount = p.feedback > 0 ? std::exp2 ((float) (p.feedback - 7)) * modulationDepth : 0.0f;
    ++p.generation;
}

void NativeFmVoice::loadEnvelopes (const NativeVoiceParams& params) noexcept
{
    // Rate scaling depends on the key as well as the voice, so both the generation and the note
    // are remembered for the reload test in renderBlock.
    for (size_t k = 0; k < 6; ++k)
    {
        const auto& op = params.operators[k];
        brimvale::dxEnvelopeSetRatesLevels (envelopes[k], op.rates.data(), op.levels.data(),
                                            brimvale::dxKeyboardRateScaling (op.rateScaling, note));
    }
    pitchEnvelope.setRatesLevels (params.pitchEnvRates.data(), params.pitchEnvLevels.data());
    loadedGeneration = params.generation;
    loadedNote = note;
}

void NativeFmVoice::start (const NativeVoiceParams& params, int newNote, int newVelocity, juce::uint32 newAge,
                           float glideFrom) noexcept
{
    note = newNote;
    age = newAge;
    active = true;
    released = sustained = false;
    glidePitch = glideFrom >= 0.0f ? glideFrom : (float) newNote;
    // Negative means the delay has not been armed yet; renderBlock loads it on the first block
    // that needs a glide.
    glideTimer = -1.0f;
    // Must follow the assignment of note, which the rate scaling reads, and precede the use of the
    // pitch envelope's levels below.
    loadEnvelopes (params);
    for (size_t k = 0; k < 6; ++k)
    {
        // Without sync the phases run on from whatever the slot played before.
        if (params.oscSync)
            phase[k] = 0.0f;
        envelopes[k].restart();
        // The first block then ramps up from silence, whatever gain the previous note left behind.
        gain[k] = 0.0f;
    }
    velocity = newVelocity;
    pitchEnvelope.value = pitchEnvelope.levels[3];
    pitchEnvelope.stage = 0;
    pitchEnvelope.released = false;
    feedbackNewest = feedbackPrevious = 0.0f;
}

void NativeFmVoice::release() noexcept
{
    // A repeated release must not send the pitch envelope back to the start of its last stage.
    if (released)
        return;
    released = true;
    sustained = false;
    for (auto& e : envelopes)
        e.release();
    pitchEnvelope.released = true;
    pitchEnvelope.stage = 3;
}

bool NativeFmVoice::renderBlock (float* out, int count, const NativeVoiceParams& p, const NativeFmSettings& s,
                                 const BlockModulation& m) noexcept
{
    if (! active)
        return false;

    if (loadedGeneration != p.generation || loadedNote != note)
        loadEnvelopes (p);
    const float pitchEnvSemis = pitchEnvelope.advance (m.dt);

    if (s.portamentoTime > 0.0f && glidePitch != (float) note)
    {
        if (glideTimer < 0.0f)
            glideTimer = s.portamentoDelay;
        if (glideTimer > 0.0f)
            glideTimer = juce::jmax (glideTimer - m.dt, 0.0f);
        else
        {
            // Covers a fixed share of the remaining distance per block, whatever its length: with
            // a time constant of 0.1 s, 32 samples at 48 kHz cover about 0.66 percent.
            glidePitch += ((float) note - glidePitch) * (1.0f - std::exp (-m.dt / s.portamentoTime));
            // An exponential approach never quite arrives, so the last thousandth of a semitone is
            // snapped; the equality test above then ends the glide.
            if (std::abs ((float) note - glidePitch) < 0.001f)
                glidePitch = (float) note;
        }
    }
    else
        glidePitch = (float) note;

    const float pitchDepth = juce::jlimit (0.0f, 1.0f, m.pitchModControl + p.lfoPitchDepth);
    const float lfoSemis = m.pitchLfo * pitchDepth * p.pitchModSens;

    lastPitch = glidePitch;
    // Only the sounding pitch is stepped; glidePitch goes on moving smoothly underneath.
    const float pitch = s.glissando ? std::round (glidePitch) : glidePitch;
    // A transpose of 24 is neutral: note 60 with 36 plays as 72. The limit keeps the tuning lookup
    // within 0..127.
    const float keyPitch = juce::jlimit (0.0f, 127.0f, pitch + (float) (p.transpose - 24));
    const int i = (int) keyPitch;
    const float frac = keyPitch - (float) i;
    const float f0 = m.tuning != nullptr ? m.tuning->noteFrequency (i) : 440.0f;
    float f = f0;
    if (frac > 0.0f)
    {
        const float f1 = m.tuning != nullptr ? m.tuning->noteFrequency (juce::jmin (i + 1, 127)) : f0;
        // Blending logarithms keeps the glide even in pitch: in equal temperament 69.5 gives about
        // 452.9 Hz, the geometric mean of its neighbours.
        f = std::exp2 (std::log2 (f0) + (std::log2 (f1) - std::log2 (f0)) * frac);
    }
    const float base = f * std::exp2 (s.fineTuneCents / 1200.0f + (pitchEnvSemis + m.bendSemitones + lfoSemis) / 12.0f);

    // The larger of bias and LFO wins; they are not added.
    const float ampDepth = juce::jmax (m.egBias, m.ampLfo * juce::jlimit (0.0f, 1.0f, m.ampModControl + p.lfoAmpDepth));

    std::array<float, 6> target {}, increment {};
    bool audible = false, allFinished = true;
    for (size_t k = 0; k < 6; ++k)
    {
        const auto& op = p.operators[k];
        auto& env = envelopes[k];
        const float envDb = env.advance (m.dt);
        allFinished = allFinished && env.finished;
        const int scaled =
            juce::jmin (op.outputLevel
                            + brimvale::dxKeyboardLevelScaling (note, op.breakPoint, op.leftDepth, op.rightDepth,
                                                                op.leftCurve, op.rightCurve),
                        127);
        // Each level step is 0.75 dB: 127 is 0 dB, 99 is -21 dB, and 0 is -95.25 dB, the point at
        // which the gain below becomes exactly zero.
        const float levelDb = (float) (scaled - 127) * 0.75f;
        const float velDb = brimvale::dxVelocityAttenuationDb (velocity, op.velocitySens);
        const float e = velDb + levelDb + envDb - ampDepth * op.ampModDepthDb;
        target[k] = e <= -95.25f ? 0.0f : std::pow (10.0f, juce::jmin (e, 6.0f) / 20.0f);
        audible = audible || target[k] > 0.00001f;
        // A fixed-frequency operator ignores key, bend, pitch envelope and LFO, but its detune
        // still applies.
        const float hz = op.fixedHz > 0.0f ? op.fixedHz : base * op.ratio;
        const float inc = hz * op.detune / m.sampleRate;
        increment[k] = inc >= 0.0f && inc < 1.0e6f ? inc : 0.0f; // also false for NaN
    }
    // Both conditions are needed: an envelope may finish at a level that still sounds, and a
    // silent operator may still have stages to run.
    if (allFinished && ! audible)
    {
        active = false;
        return false;
    }

    const auto& row = dxAlgorithmTable()[(size_t) p.algorithm];
    const int fbSource = row[7], fbDestination = row[8];
    // Held to at least 1 because carrier outputs are divided by it.
    const float carriers = (float) juce::jmax<int> (1, row[9]);
    const bool feedbackOn = p.feedbackAmount > 0.0f;
    const float* sine = sineTable().data();

    // The modulators of each operator as a list, and the gain steps.
    std::array<std::array<int, 6>, 6> sources {};
    std::array<int, 6> sourceCount {};
    std::array<float, 6> step {};
    for (size_t k = 0; k < 6; ++k)
    {
        for (int j = 0; j < 6; ++j)
            if (((row[k] >> j) & 1) != 0)
                sources[k][(size_t) sourceCount[k]++] = j;
        // Gains move linearly from the last block's end to the new targets, which avoids a step at
        // each block edge.
        step[k] = (target[k] - gain[k]) / (float) juce::jmax (1, count);
    }

    for (int n = 0; n < count; ++n)
    {
        // Left unset on purpose of speed is not assumed here: the downward loop fills each entry
        // before use only while every modulator in the table has a higher index than the operator
        // it feeds.
        float y[6];
        float total = 0.0f;
        for (int k = 5; k >= 0; --k)
        {
            const auto ku = (size_t) k;
            float mod = 0.0f;
            for (int j = 0; j < sourceCount[ku]; ++j)
                mod += y[sources[ku][(size_t) j]];
            mod *= modulationDepth;
            // Feedback is the mean of the source's last two stored outputs, which damps
            // sample-to-sample alternation at high settings.
            if (k == fbDestination && feedbackOn)
                mod += (feedbackNewest + feedbackPrevious) * 0.5f * p.feedbackAmount;

            phase[ku] += increment[ku];
            // Removes all whole cycles at once, as an increment may exceed one cycle per sample.
            if (phase[ku] >= 1.0f)
                phase[ku] -= (float) (int) phase[ku];
            gain[ku] += step[ku];

            // The wrap by truncation, floored for negative values (floor itself
            // is a library call here); a value out of any sane range reads 0.
            float t = phase[ku] + mod;
            if (! (std::abs (t) < 1.0e6f))
                t = 0.0f;
            // For -0.25, whole is 0 and exceeds t, so -1 is subtracted and t becomes 0.75; 2.75
            // also becomes 0.75.
            const int whole = (int) t;
            t -= (float) (whole - ((float) whole > t ? 1 : 0));
            if (! (t < 1.0f)) // rounding can land on 1
                t = 0.0f;
            const float position = t * 2048.0f;
            // Capped at 2047 so that index + 1 reaches at most the guard entry.
            const int index = juce::jmin ((int) position, 2047);
            const float frac = position - (float) index;
            const float s = sine[index] + frac * (sine[index + 1] - sine[index]);

            const bool carrier = ((row[6] >> k) & 1) != 0;
            float value = s * gain[ku];
            // Sharing the level among the carriers keeps the sum's peak alike across algorithms.
            // It happens before the value is stored, so feedback taken from a carrier is reduced
            // too.
            if (carrier)
                value /= carriers;
            y[k] = value;
            if (k == fbSource)
            {
                feedbackPrevious = feedbackNewest;
                feedbackNewest = value;
            }
            if (carrier)
                total += value;
        }
        out[n] += total * outputScale;
    }
    // Drops the rounding error gathered by the repeated steps.
    gain = target;
    return true;
}
} // namespace brvl_opaltone
