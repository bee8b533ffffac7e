/*
 * Turns six-operator voice data into Glint12 parameter values in three stages. readSyxVoices walks
 * a file's bytes, unpacks banks and lets addVcedVoiceIfUsable decide which 155-byte images to
 * keep. convertOpaltoneVoice computes an OpaltoneConversion from one image without touching a
 * processor; it simulates each operator's envelope and searches for the attack and decay that come
 * closest. applyOpaltoneConversion then writes the result, and loadOpaltoneVoice joins the last
 * two so that an inaudible voice is turned down before a parameter changes.
 */
#include "hosted/glint12/Glint12OpaltoneImport.h"

#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12Processor.h"
#include "modules/envutil/DXEnvelope.h"

#include <cmath>

namespace brvl_glint12
{
using brimvale::VcedVoice;

bool addVcedVoiceIfUsable (std::vector<VcedVoice>& list, const juce::uint8* v)
{
    // These three bytes are the algorithm, feedback and transpose that convertOpaltoneVoice reads.
    // An image with one of them out of range is refused whole, not clamped.
    if (v[134] > 31 || v[135] > 7 || v[144] > 48)
        return false;
    // The first eight bytes of each 21-byte operator block are four rates and four levels, which
    // end at 99.
    for (int op = 0; op < 6; ++op)
        for (int i = 0; i < 8; ++i)
            if (v[op * 21 + i] > 99)
                return false;
    juce::String name;
    for (int i = 145; i < 155; ++i)
        name += (juce::juce_wchar) (v[i] >= 32 && v[i] <= 126 ? v[i] : ' ');
    name = name.trim();
    if (name.equalsIgnoreCase ("INIT VOICE"))
        return false;
    // A full list still answers true, so the caller's count of usable voices goes on past what is
    // kept.
    if (list.size() >= maxSyxVoices)
        return true;
    // The number is the place in the list, not in the file: a blank name after two kept voices
    // becomes "Voice 3".
    if (name.isEmpty())
        name = "Voice " + juce::String ((int) list.size() + 1);
    VcedVoice voice;
    std::copy (v, v + 155, voice.image.begin());
    voice.name = name;
    list.push_back (std::move (voice));
    return true;
}

std::vector<VcedVoice> readSyxVoices (const void* data, size_t size, size_t* usable)
{
    // The list and the count are kept apart because the list stops at maxSyxVoices while the count
    // does not.
    std::vector<VcedVoice> voices;
    size_t counted = 0;
    const auto done = [&] {
        if (usable != nullptr)
            *usable = counted;
        return voices;
    };
    if (data == nullptr || size > maxSyxFileBytes)
        return done();
    const auto* b = static_cast<const juce::uint8*> (data);
    std::array<juce::uint8, 155> image {};
    const auto offerBank = [&] (const juce::uint8* packed) {
        for (int k = 0; k < 32; ++k)
        {
            brimvale::spreadVmemBits (packed + 128 * k, image.data());
            counted += addVcedVoiceIfUsable (voices, image.data()) ? 1 : 0;
        }
    };
    // A file of exactly 4096 bytes is taken as a bare bank without a SysEx header: 32 packed
    // voices of 128 bytes.
    if (size == 4096)
    {
        offerBank (b);
        return done();
    }
    if (size < 6)
        return done();
    size_t p = 0;
    while (p + 6 <= size)
    {
        if (b[p] == 0xF0 && b[p + 1] == 0x43)
        {
            const int format = b[p + 3];
            // Six header bytes and 4096 of data make 4102, so a bank at the end of a file is read
            // even when the two bytes after the data are cut off. The step of 4104 passes those
            // two as well; if it lands beyond the end, the loop stops.
            if (format == 9 && p + 4102 <= size)
            {
                offerBank (b + p + 6);
                p += 4104;
                continue;
            }
            // The same rule for a single voice: 6 + 155 = 161 bytes must be there, and 163 are
            // stepped over.
            if (format == 0 && p + 161 <= size)
            {
                counted += addVcedVoiceIfUsable (voices, b + p + 6) ? 1 : 0;
                p += 163;
                continue;
            }
        }
        // Whatever is not a complete dump of either kind is passed one byte at a time, so foreign
        // data between dumps does not hide the next one.
        ++p;
    }
    return done();
}

namespace
{
struct AlgorithmRow
{
    int modulatorsOf[6]; // bit j: operator j + 1 modulates this one
    int carriers;        // bit j: operator j + 1 is heard
    int feedbackOperator; // 0-based
    int carrierCount;
};

AlgorithmRow algorithmRow (int algorithm)
{
    // Clamped because convertOpaltoneVoice also accepts images that have not been through
    // addVcedVoiceIfUsable.
    const auto& row = brimvale::kOpaltoneAlgorithms[(size_t) juce::jlimit (0, 31, algorithm)];
    AlgorithmRow r {};
    for (int i = 0; i < 6; ++i)
        r.modulatorsOf[i] = row[(size_t) i];
    r.carriers = row[6];
    // Where the feedback lands: the operator that takes the voice's feedback.
    r.feedbackOperator = row[8];
    // At least 1, since levels and feedback are divided by it.
    r.carrierCount = juce::jmax (1, (int) row[9]);
    return r;
}

// Shared by simulate and fitEnvelope. Both also spell out the 10 ms step as 0.01f, so a change of
// step has to be made in both.
constexpr int steps = 400;

// The envelope of one operator, as decibels every 10 ms for 4 s, held at
// level 3 (the release is not simulated).
std::array<float, steps> simulate (const juce::uint8* block, float rateOffset)
{
    brimvale::DXEnvelope env;
    const int rates[4] = { block[0], block[1], block[2], block[3] };
    const int levels[4] = { block[4], block[5], block[6], block[7] };
    brimvale::dxEnvelopeSetRatesLevels (env, rates, levels, rateOffset);
    env.restart();
    std::array<float, steps> out {};
    for (auto& x : out)
        x = env.advance (0.01f);
    return out;
}

struct Fit
{
    float attack = 0, decay = 0, peak = 0;
};

// Tries every combination of start level Q, attack A and decay D against the simulated curve and
// keeps the one with the smallest weighted error. With a peak of 0 dB and a sustain of -30 dB, Q
// runs from 0 to -18 in half decibels: 37 levels times 5 attacks times 49 decays.
Fit fitEnvelope (const std::array<float, steps>& sim, float sustainDb)
{
    int peakIndex = 0;
    // The strict comparison finds the first of equal peaks, so a curve that stays at its maximum
    // gives the shortest attack time.
    for (int i = 1; i < steps; ++i)
        if (sim[(size_t) i] > sim[(size_t) peakIndex])
            peakIndex = i;
    const float P = sim[(size_t) peakIndex];
    const float t0 = (float) peakIndex * 0.01f;
    const float floorDb = P - 60.0f;
    const float S = std::min (P, sustainDb);

    // Entry 0 stays at zero, meaning no decay. The others are spaced by equal ratios from 0.002 s
    // to 0.002 * 15000 = 30 s, the top of the decay parameter.
    std::array<float, 49> decays {};
    for (int k = 1; k <= 48; ++k)
        decays[(size_t) k] = std::pow (15000.0f, (float) (k - 1) / 47.0f) * 0.002f;
    const float factors[] = { 0.6f, 0.8f, 1.0f, 1.25f, 1.6f };

    double best = 1.0e30;
    Fit fit { 0.0f, 0.0f, P };
    // The start level goes no lower than the sustain level, or 18 dB under the peak. The extra
    // 0.01 keeps rounding from losing the last step.
    const float lowest = std::max (P - 18.0f, S) - 0.01f;
    for (float Q = P; Q >= lowest; Q -= 0.5f)
        for (const float factor : factors)
        {
            const float A = t0 * factor;
            for (const float D : decays)
            {
                double error = 0.0;
                // Every second sample is enough for the comparison, and a candidate is dropped as
                // soon as its error reaches the best so far.
                for (int n = 0; n < steps && error < best; n += 2)
                {
                    const float t = (float) n * 0.01f;
                    const float target = std::max (floorDb, sim[(size_t) n]);
                    float model;
                    // The attack curve starts about 53 dB below its target at t = 0 and arrives at
                    // about 0 dB at t = A. The decay is a straight line in decibels from Q to S,
                    // after which the model stays at S.
                    if (A > 0.0005f && t < A)
                        model = std::min (0.0f, 96.0f * ((17.0f - 10.296875f * std::exp (-10.48f * 15.0f * t / (96.0f * A))) / 15.0f - 1.0f));
                    else if (D > 0.0005f && t - A < D)
                        model = (t - A) / D * (S - Q);
                    else
                        model = S - Q;
                    const float value = std::max (floorDb, model + Q);
                    // Loud parts weigh more: an error at the peak, 60 dB over the floor, counts
                    // three times as much as one at the floor.
                    error += std::abs (target - value) * ((target - floorDb) / 30.0f + 1.0f);
                }
                if (error < best)
                {
                    best = error;
                    fit = { juce::jlimit (0.0f, 10.0f, A), juce::jlimit (0.0f, 30.0f, D), Q };
                }
            }
        }
    return fit;
}
} // namespace

OpaltoneConversion convertOpaltoneVoice (const VcedVoice& voice)
{
    OpaltoneConversion c;
    const auto* v = voice.image.data();
    const auto row = algorithmRow (v[134]);
    const int transpose = std::min<int> (v[144], 48) - 24;
    const int feedback = std::min<int> (v[135], 7);
    float carrierSum = 0.0f;
    std::array<bool, 6> counted {};

    for (int k = 0; k < 6; ++k)
    {
        // The image holds the operator blocks in reverse, so k = 0 reads the block at byte 105 and
        // k = 5 the one at byte 0.
        const juce::uint8* b = v + (5 - k) * 21;
        auto& fit = c.operators[(size_t) k];
        fit.isCarrier = (row.carriers >> k) & 1;

        // Detune is centred on 7 at 1.7 cents a step, so 14 gives +11.9 cents.
        const float detune = std::exp2 ((float) (std::min<int> (b[20], 14) - 7) * 1.7f / 1200.0f);
        const int fine = std::min<int> (b[19], 99);
        float ratio;
        // A fixed frequency in Hz becomes a ratio to middle C: coarse 2 and fine 0 give 100 Hz, or
        // about 0.382. Transpose does not enter here.
        if ((b[17] & 1) != 0)
            ratio = std::pow (10.0f, (float) fine / 100.0f + (float) (b[18] & 3)) / 261.6256f;
        else
        {
            const int coarse = b[18] & 31;
            // Coarse 0 stands for one half. With no transpose, coarse 2 and fine 50 give 2 * 1.5 =
            // 3.
            ratio = std::exp2 ((float) transpose / 12.0f) * (1.0f + (float) fine / 100.0f) * (coarse == 0 ? 0.5f : (float) coarse);
        }
        fit.ratio = juce::jlimit (0.0f, 20.0f, ratio * detune);

        // Rate scaling here and level scaling below are both taken at note 60 and frozen into the
        // result.
        const float rateOffset = brimvale::dxKeyboardRateScaling (b[13] & 7, 60);
        const auto sim = simulate (b, rateOffset);
        const auto env = fitEnvelope (sim, brimvale::dxLevelToDb (b[6]));
        const float P = *std::max_element (sim.begin(), sim.end());
        const float S = std::min (P, brimvale::dxLevelToDb (b[6]));
        fit.attack = env.attack;
        fit.decay = env.decay;
        // Sustain is relative to the fitted start level, whose decibels go into the amplitude
        // below; the two must use the same env.peak. A sustain 6 dB under it gives about 0.5.
        fit.sustain = S <= -95.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, std::pow (10.0f, (S - env.peak) / 20.0f));
        const float releaseSpeed = brimvale::dxRateToDbPerSecond (juce::jlimit (0.0f, 99.0f, (float) b[3] + rateOffset));
        // Time to fall from sustain to 96 dB under the start level: from 6 dB down at 30 dB per
        // second, 90 / 30 = 3 s.
        fit.release = juce::jlimit (0.0f, 30.0f, (fit.sustain > 0.0f ? (S - env.peak) + 96.0f : 96.0f) / releaseSpeed);

        const int scaling = brimvale::dxKeyboardLevelScaling (60, b[8], b[9], b[10], b[11] & 3, b[12] & 3);
        const int level = std::min (brimvale::dxScaledLevel (b[16]) + scaling, 127);
        const float levelDb = (float) (level - 127) * 0.75f;
        const int velocity = b[15] & 7;
        const float velocityDb = (float) velocity * -5.625f / 7.0f;
        const float amplitude = std::pow (10.0f, (levelDb + velocityDb + env.peak) / 20.0f);

        if (fit.isCarrier)
        {
            // Carriers share the full scale: four at full amplitude get 0.25 each.
            fit.level = juce::jlimit (0.0f, 1.0f, amplitude / (float) row.carrierCount);
            carrierSum += fit.level;
        }
        else
            fit.level = juce::jlimit (0.0f, 1.0f, amplitude * 2.07f / 21.0f);
        // Each feedback step below 7 halves the amount, so 6 gives half and 1 gives 1/64.
        if (feedback > 0 && k == row.feedbackOperator)
            fit.feedback = juce::jlimit (0.0f, 1.0f, std::exp2 ((float) (feedback - 7)) * amplitude / (fit.isCarrier ? (float) row.carrierCount : 1.0f));
        counted[(size_t) k] = (b[14] & 3) != 0 && fit.level > 0.0f;
    }

    for (int target = 0; target < 6; ++target)
        for (int m = 0; m < 6; ++m)
            if (m != target && ((row.modulatorsOf[target] >> m) & 1) != 0)
                c.routes.emplace_back (m, target);

    // Speed is capped at 99 before the lookup. The delay below grows with the square of its value:
    // 50 gives about 1.53 s, 99 the full 6 s.
    c.lfoRate = brimvale::dxLfoSpeedHz (std::min<int> (v[137], 99));
    const float delayShare = (float) std::min<int> (v[138], 99) / 99.0f;
    c.lfoDelay = 6.0f * delayShare * delayShare;
    c.lfoWave = std::min<int> (v[142], 5);
    c.lfoSync = v[141] != 0;
    const float m = brimvale::dxPitchModSensSemitones (v[143] & 7);
    c.lfoPitch = (float) std::min<int> (v[139], 99) / 99.0f * m * 100.0f;
    c.lfoWheel = m * 0.5f * 100.0f;
    static constexpr float amsDb[4] = { 0.0f, 11.0f, 22.0f, 44.0f };
    float largest = 0.0f;
    bool carrierCounted = false, modulatorCounted = false;
    for (int k = 0; k < 6; ++k)
        if (counted[(size_t) k])
        {
            largest = std::max (largest, amsDb[v[(5 - k) * 21 + 14] & 3]);
            (c.operators[(size_t) k].isCarrier ? carrierCounted : modulatorCounted) = true;
        }
    // One depth serves all operators, so the most sensitive counted one sets it. A 22 dB
    // sensitivity at depth 50 gives about 3 dB.
    c.lfoAmp = juce::jlimit (0.0f, 44.0f, largest * std::pow ((float) std::min<int> (v[140], 99) / 99.0f, 2.9f));
    c.lfoAmpTarget = carrierCounted && modulatorCounted ? 2 : (modulatorCounted ? 1 : 0);

    brimvale::DXPitchEnvelope pitch;
    const int rates[4] = { v[126], v[127], v[128], v[129] };
    const int levels[4] = { v[130], v[131], v[132], v[133] };
    pitch.setRatesLevels (rates, levels);
    // The lower bound keeps the divisions below away from zero.
    const auto speed = [&pitch] (int i) { return std::max (pitch.speeds[(size_t) i], 0.5f); };
    const float l1 = pitch.levels[0], l2 = pitch.levels[1], l4 = pitch.levels[3];
    // With a nonzero fourth level the pitch glides from there to the first. Otherwise a first
    // level reached in under 50 ms is treated as the start of a glide to the second; failing both,
    // the struct's defaults stay.
    if (std::abs (l4) > 0.01f)
    {
        c.peStart = l4;
        c.peTime = std::abs (l4 - l1) / speed (0);
    }
    else if (std::abs (l1) > 0.01f && std::abs (l1) / speed (0) < 0.05f)
    {
        c.peStart = l1;
        c.peTime = std::abs (l1 - l2) / speed (1);
    }
    c.peStart = juce::jlimit (-48.0f, 48.0f, c.peStart);
    c.peTime = juce::jlimit (0.0f, 10.0f, c.peTime);
    c.audible = carrierSum > 0.0005f;
    return c;
}

namespace
{
void write (Glint12SynthAudioProcessor& p, const juce::String& id, float plain) { setGlint12Parameter (p, id, plain); }
} // namespace

void applyOpaltoneConversion (Glint12SynthAudioProcessor& p, const OpaltoneConversion& c)
{
    // All operators are silenced and unrouted first, so those beyond the sixth add nothing from
    // the previous patch. The voice's own values must follow, or this loop would erase them.
    for (int n = 0; n < numOperators; ++n)
    {
        write (p, makeOperatorParamId (n, "level"), 0.0f);
        write (p, makeFeedbackParamId (n), 0.0f);
        write (p, makeOperatorParamId (n, "cancel"), 0.0f);
        write (p, makeOperatorParamId (n, "delay"), 0.0f);
        write (p, makeOperatorParamId (n, "osc"), 0.0f);
        for (int m = 0; m < numOperators; ++m)
            if (m != n)
                write (p, makeRouteParamId (n, m), 0.0f);
    }
    for (int k = 0; k < 6; ++k)
    {
        const auto& fit = c.operators[(size_t) k];
        write (p, makeOperatorParamId (k, "attack"), fit.attack);
        write (p, makeOperatorParamId (k, "decay"), fit.decay);
        write (p, makeOperatorParamId (k, "sustain"), fit.sustain);
        write (p, makeOperatorParamId (k, "release"), fit.release);
        write (p, makeOperatorParamId (k, "level"), fit.level);
        write (p, makeOperatorParamId (k, "ratio"), fit.ratio);
        write (p, makeFeedbackParamId (k), fit.feedback);
    }
    for (const auto& [from, to] : c.routes)
        write (p, makeRouteParamId (from, to), 1.0f);
    write (p, "lfoWave", (float) c.lfoWave);
    write (p, "lfoRate", juce::jlimit (0.05f, 50.0f, c.lfoRate));
    write (p, "lfoDelay", c.lfoDelay);
    write (p, "lfoPitch", c.lfoPitch);
    write (p, "lfoWheel", c.lfoWheel);
    write (p, "lfoAmp", c.lfoAmp);
    write (p, "lfoAmpTarget", (float) c.lfoAmpTarget);
    write (p, "lfoSync", c.lfoSync ? 1.0f : 0.0f);
    write (p, "peStart", c.peStart);
    write (p, "peTime", c.peTime);
    // Puts the global settings in a known state, with choice 0, phase modulation, as the engine
    // mode. No chorus parameter is written here.
    write (p, "opaltoneMode", 1.0f);
    write (p, "fmEngineMode", 0.0f);
    write (p, "feedbackModeExp", 0.0f);
    write (p, "nyquistLimit", 24000.0f);
    write (p, "masterVol", 0.8f);
}

bool loadOpaltoneVoice (Glint12SynthAudioProcessor& p, const VcedVoice& voice)
{
    // Conversion comes first because the audible flag has to be known before anything is written.
    const auto c = convertOpaltoneVoice (voice);
    if (! c.audible)
        return false;
    applyOpaltoneConversion (p, c);
    p.setVoiceName (voice.name);
    return true;
}
} // namespace brvl_glint12
