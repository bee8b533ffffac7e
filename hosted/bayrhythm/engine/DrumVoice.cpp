/*
 * Plays single drum hits: trigger turns a lane and model into a sound family, resets the voice and
 * runs that family's setup, and render then makes one stereo sample per call. Setup and render
 * share the scratch arrays p, env and envCoef and the filters svf, and the meaning of a slot
 * changes with lane and model, so the two branches for a sound must be edited together. The setups
 * bake the sample rate into coefficients, so the rate has to be set before trigger. A voice ends
 * when its envelope fades out, its choke fade reaches zero or maxLength passes.
 */
#include "hosted/bayrhythm/engine/DrumVoice.h"

#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;

const char* const laneNames[numLanes] = { "Kick", "Bass", "Clap", "Closed Hat", "Open Hat", "Cymbal", "Perc", "FX" };

// The column order is tied to the family choice in trigger: 0 to 7 are synthesized or fitted, 8
// and 9 modal, 10 the sample player, 11 to 13 the machine family. Moving a name without moving its
// code mislabels the sound.
const char* const modelNames[numLanes][numModels] = {
    { "Hard", "Long", "Tight", "Round", "Analog", "Hybrid", "Kit", "Crunch", "Gated", "Drop", "Sample", "808 Kick",
      "909 Kick", "707 Kick" },
    { "Sub", "Saw", "Pulse", "Rumble", "Analog", "Acid", "Reese", "Fingered", "Gate Rumble", "Verb Rumble", "Sample",
      "808 Boom", "808 Low Tom", "909 Low Tom" },
    { "Clap", "Snap", "Room", "Snare", "Analog Clap", "Hybrid Clap", "Hybrid Snare", "Kit Snare", "Gate Clap",
      "Verb Clap", "Sample", "808 Snare", "909 Snare", "909 Clap" },
    { "Metal", "Dark", "Noise", "Tick", "Analog", "Hybrid", "Kit", "Pedal", "Crisp", "Ring Tick", "Sample", "808 Hat",
      "909 Hat", "707 Hat" },
    { "Metal", "Bright", "Noise", "Sizzle", "Analog", "Hybrid", "Kit", "Half Open", "Wash", "Ring", "Sample",
      "808 Open", "909 Open", "707 Open" },
    { "Ride", "Crash", "Shaker", "Rev Crash", "Analog Cym", "Hybrid Ride", "Kit Ride", "Kit Crash", "Dark Crash",
      "Swell", "Sample", "808 Cymbal", "909 Ride", "909 Crash" },
    { "Conga", "Tom", "Bongo", "Rim", "Cowbell", "Analog Tom", "Clave", "Kit Tom", "Gate Tom", "Gate Hit", "Sample",
      "808 Cowbell", "808 Rim", "909 Tom" },
    { "Zap", "Stab", "Noise", "Blip", "Tamb", "Maracas", "Riser", "Metal", "Gate FX", "Reverb", "Sample", "808 Clave",
      "808 Maracas", "707 Tamb" },
};

// The synthesized metal bank's squares (Hz, before the base factor).
const float metalTableA[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

// Lane 0: f0, sweep ratio, sweep time, hold, tail, click, drive, click filter, noise, partial.
struct KickRow
{
    // Rows are filled by position, so the field order is part of the data. Frequencies are in Hz
    // and times in seconds; hold and tail are stretched by the decay setting during setup.
    float f0, ratio, sweep, hold, tail, click, drive, clickFilter, noise, partial;
};
// Rows 4 and 5 are empty because presetIndexFor sends those kick models to the fitted family. An
// empty row reaching setUpSynth would give zero drive, and the normaliser 1/tanh(0) is infinite,
// so a change in presetIndexFor needs a filled row here.
const KickRow kickRows[8] = {
    { 50, 6, 0.04f, 0.2f, 0.02f, 0.45f, 3.2f, 2600, 0.3f, 0 },   { 46, 5.2f, 0.052f, 0.33f, 0.14f, 0.3f, 2, 2600, 0.3f, 0 },
    { 56, 7, 0.024f, 0.1f, 0.03f, 0.6f, 3, 2600, 0.3f, 0 },      { 48, 3.2f, 0.03f, 0, 0.45f, 0.15f, 1, 2600, 0, 0 },
    {},                                                          {},
    { 60, 1.4f, 0.012f, 0, 0.3f, 0.7f, 0.9f, 1800, 0.1f, 0.4f }, { 52, 5, 0.034f, 0.12f, 0.25f, 0.65f, 7, 3200, 0.35f, 0 },
};

// Lane 2, models 0..3: bursts, spacing, centre, Q, tail, tail level, tail ratio, tail Q, body.
struct ClapRow
{
    float bursts, spacing, centre, q, tail, tailLevel, tailRatio, tailQ, body;
};
// Four rows suffice for this lane: models 4 to 6 are fitted and model 7 has its own branch in
// setUpSynth with its numbers written inline.
const ClapRow clapRows[4] = {
    { 3, 0.0095f, 1550, 1.1f, 0.13f, 0.5f, 1, 1.1f, 0 },
    { 1, 0.0095f, 1550, 1, 0.06f, 0.5f, 1, 1, 0 },
    { 3, 0.0095f, 1550, 1.1f, 0.26f, 0.6f, 0.7f, 0.8f, 0 },
    { 3, 0.0095f, 3410, 1.1f, 0.11f, 0.5f, 1, 1.1f, 0.7f },
};

// Lanes 3 and 4: centre, high-pass, Q, noise mix, hold, decay, gate, metal, ring, rate, click, gain.
struct HatRow
{
    float centre, hp, q, noise, hold, decay, gate, metal, ring, rate, click, gain;
};
// The zero rows 4 and 5 stand for fitted models, as in the kick table, and keep the model number
// usable as a direct index. The same holds for the open hat and cymbal tables.
const HatRow closedHatRows[8] = {
    { 2900, 1300, 0.8f, 0.35f, 0, 0.029f, 0, 1, 0, 31, 0, 1 },  { 2400, 900, 0.8f, 0.35f, 0, 0.029f, 0, 1, 0, 31, 0, 1 },
    { 7000, 3000, 0.7f, 1, 0, 0.029f, 0, 1, 0, 31, 0, 1 },      { 9000, 5000, 0.8f, 0.35f, 0, 0.012f, 0, 1.6f, 0, 31, 0, 1 },
    {},                                                         {},
    { 8500, 4000, 0.5f, 0.85f, 0, 0.045f, 0, 3.3f, 0, 31, 1, 0.65f },
    { 6000, 2500, 0.6f, 0.7f, 0, 0.02f, 0, 3, 0, 31, 0.6f, 0.7f },
};
const HatRow openHatRows[8] = {
    { 7000, 2200, 0.6f, 0.3f, 0.035f, 0.045f, 0.19f, 1, 0, 31, 0, 1 },
    { 10500, 5000, 0.6f, 0.3f, 0.035f, 0.045f, 0.19f, 1.3f, 0, 31, 0, 1 },
    { 7000, 2200, 0.6f, 1, 0.035f, 0.045f, 0.19f, 1, 0, 31, 0, 1 },
    { 7000, 2200, 0.6f, 0.6f, 0.05f, 0.11f, 0, 1, 1, 31, 0, 1 },
    {},
    {},
    { 8000, 3500, 0.45f, 0.8f, 0.05f, 0.4f, 0, 3.3f, 0, 31, 0.8f, 0.6f },
    { 7500, 3500, 0.5f, 0.8f, 0.01f, 0.16f, 0, 3, 2, 18, 0.6f, 1 },
};

// Lane 5: centre, high-pass, Q, decay, metal, noise, bell 1, bell 2, bell level, bell decay, swell.
struct CymbalRow
{
    float centre, hp, q, decay, metal, noise, bell1, bell2, bell, bellDecay, swell;
};
const CymbalRow cymbalRows[8] = {
    { 5200, 2500, 0.6f, 0.45f, 1.9f, 0.25f, 2780, 4010, 0.16f, 0.35f, 0 },
    { 6000, 1500, 0.4f, 0.33f, 2, 0.4f, 0, 0, 0, 0.35f, 1 },
    { 7500, 4000, 1.4f, 0.04f, 1.9f, 1, 0, 0, 0, 0.35f, 0 },
    { 6500, 2200, 0.4f, 0.25f, 2, 0.45f, 0, 0, 0, 0.35f, 0 },
    {},
    {},
    { 6000, 3000, 0.5f, 0.7f, 2.4f, 0.4f, 2400, 3650, 0.12f, 0.7f, 0.5f },
    { 5000, 1800, 0.35f, 0.8f, 2.8f, 0.6f, 0, 0, 0, 0.35f, 1 },
};

// Lane 6: frequency, sweep ratio, sweep, decay, partial, noise centre, noise, noise time, noise Q, partial ratio,
// partial time.
struct PercRow
{
    float freq, ratio, sweep, decay, partial, noiseCentre, noise, noiseTime, noiseQ, partialRatio, partialTime;
};
// Rows 4 to 6 are blank since this lane has three fitted models. They also hold a zero noise time,
// which renderSynth divides by.
const PercRow percRows[8] = {
    { 196, 1.4f, 0.01f, 0.11f, 0.35f, 2200, 0.55f, 0.004f, 1.2f, 1.59f, 0.03f },
    { 118, 1.6f, 0.02f, 0.24f, 0.25f, 1500, 0.35f, 0.005f, 1.2f, 1.59f, 0.03f },
    { 392, 1.25f, 0.006f, 0.07f, 0.3f, 3500, 0.6f, 0.003f, 1.2f, 1.59f, 0.03f },
    { 820, 1, 0.005f, 0.012f, 0, 1700, 1.2f, 0.006f, 6, 1.59f, 0.03f },
    {},
    {},
    {},
    { 105, 1.35f, 0.03f, 0.3f, 0.45f, 3000, 0.45f, 0.004f, 1.2f, 1.5f, 0.08f },
};

// Takes a phase in cycles, not radians: 0.25 gives 1. Whole multiples of a wrapped phase may be
// passed, as sine repeats every cycle.
inline float sine (float cycles) noexcept { return std::sin (twoPi * cycles); }
// Subtracting the floor keeps the phase from 0 up to 1 even when an increment exceeds a full
// cycle, so float precision does not fade during a long note.
inline void advance (float& ph, float increment) noexcept
{
    ph += increment;
    ph -= std::floor (ph);
}
// The second argument is the phase step per sample, which sets the width of the smoothed edge;
// callers pass the same step they gave to advance.
inline float blepSaw (float ph, float d) noexcept { return brimvale::polyBlepSaw (ph, d); }
inline float blepSquare (float ph, float d) noexcept { return brimvale::polyBlepPulse (ph, d, 0.5); }
} // namespace

const char* laneName (int lane) noexcept { return laneNames[std::clamp (lane, 0, numLanes - 1)]; }

const char* soundModelName (int lane, int model) noexcept
{
    lane = std::clamp (lane, 0, numLanes - 1);
    // The three machine models pass through and any other number is pulled into 0 to 10, so model
    // 20 reads as "Sample" and model -3 as the lane's first name.
    if (model < 11 || model > 13)
        model = std::clamp (model, 0, 10);
    return modelNames[lane][model];
}

// Numbers the fitted presets 0 to 15 across the lanes, with -1 for a model that has none. Lane 2,
// model 5 gives 3 + 5 - 4 = 4. trigger relies on the sign alone to pick the fitted family, so a
// new index here also changes which setup runs.
int presetIndexFor (int lane, int model) noexcept
{
    switch (lane)
    {
        case 0: return model == 4 ? 0 : model == 5 ? 1 : -1;
        case 1: return model == 4 ? 2 : -1;
        case 2: return model >= 4 && model <= 6 ? 3 + model - 4 : -1;
        case 3: return model == 4 ? 6 : model == 5 ? 7 : -1;
        case 4: return model == 4 ? 8 : model == 5 ? 9 : -1;
        case 5: return model == 4 ? 10 : model == 5 ? 11 : -1;
        case 6: return model >= 4 && model <= 6 ? 12 + model - 4 : -1;
        case 7: return model == 5 ? 15 : -1;
        default: return -1;
    }
}

// Computes the coefficients of a trapezoidal state-variable filter, with damping as the inverse of
// Q. The filter's running state is left alone, which lets the renders retune a filter in the
// middle of a note.
void VoiceSvf::setK (float sampleRate, float frequency, float damping) noexcept
{
    // The tangent below grows without bound towards half the sample rate, so the frequency stops
    // at 0.49 of it. At a quarter of the rate g is 1.
    const float f = std::clamp (frequency, 10.0f, 0.49f * sampleRate);
    const float g = std::tan (3.14159265358979f * f / sampleRate);
    k = damping;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void VoiceSvf::set (float sampleRate, float frequency, float q) noexcept
{
    // The floor on Q avoids a division by zero and limits the damping to 20.
    setK (sampleRate, frequency, 1.0f / std::max (q, 0.05f));
}

//==============================================================================
void DrumVoice::setSampleRate (double rate) noexcept
{
    // A zero, negative or non-finite rate is ignored and the previous one kept, because nearly
    // every time and frequency below is divided by or multiplied with sr.
    if (std::isfinite (rate) && rate > 0.0)
        sr = (float) rate;
}

// Also drops the voice's hold on its sample, so code that calls this must not touch sample
// afterwards.
void DrumVoice::stop() noexcept
{
    active = false;
    sample.reset();
}

// Per-sample multiplier that falls to 1/e after the given time: 0.01 s at 48 kHz is exp(-1/480),
// about 0.9979. The time must be above zero.
float DrumVoice::coef (float seconds) const noexcept { return std::exp (-1.0f / (seconds * sr)); }
// Same idea, but the time is the one to reach about a thousandth, or -60 dB, since exp(-6.9) is
// about 0.001. It suits releases, where the stated time is the audible length.
float DrumVoice::coef60 (float seconds) const noexcept { return std::exp (-6.9f / (seconds * sr)); }

// Keeps the top 24 bits, which a float holds exactly, and maps them to -1 up to just below 1. Each
// generator has its own state, so two of them drawn in the same sample can give the left and right
// sides different noise.
float DrumVoice::noise1() noexcept
{
    return (float) (brimvale::xorshift32 (rng1) >> 8) * (1.0f / 8388608.0f) - 1.0f;
}
float DrumVoice::noise2() noexcept
{
    return (float) (brimvale::xorshift32 (rng2) >> 8) * (1.0f / 8388608.0f) - 1.0f;
}
float DrumVoice::noise3() noexcept
{
    return (float) (brimvale::xorshift32 (rng3) >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

// Sums six square waves at unrelated frequencies for the inharmonic base of hats, cymbals and the
// tambourine. The phases live in the voice, so a render should call this once per sample at most.
float DrumVoice::metalBank (const float* table, float factor, bool clampIncrement) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        float d = table[i] * factor / sr;
        // Holds a partial below half the sample rate. The 800 Hz entry with factor 3.3, three
        // octaves up, is 21120 Hz, or 0.479 of a 44.1 kHz rate, and is held at 0.45.
        if (clampIncrement)
            d = std::min (d, 0.45f);
        advance (metalPhase[i], d);
        sum += blepSquare (metalPhase[i], d);
    }
    return sum / 6.0f;
}

// Restarts the voice at once, cutting off whatever it was playing. The order matters: the setups
// read pitch, decay, tone and second, overwrite parts of the reset arrays, and the sample setup
// may call stop, so active has to be raised before them.
void DrumVoice::trigger (int lane, const DrumVoiceSettings& settings, float velocity, bool secondNote,
                         int seed) noexcept
{
    laneIndex = std::clamp (lane, 0, numLanes - 1);
    modelIndex = std::clamp (settings.model, 0, numModels - 1);
    second = secondNote;
    t = 0;
    active = true;
    // Without this a voice that was being choked would carry its fade into the new note.
    chokeLevel = 1.0f;
    chokeStep = 0.0f;

    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f; // NaN plays as 0
    // Maps velocity to loudness with a floor: 1 gives 1, 0.5 gives 0.88 * 0.25 * 1.5 + 0.12 =
    // 0.45, and 0 still sounds at 0.12.
    gain = 0.88f * v * v * (2.0f - v) + 0.12f;
    // Clamping would let NaN through, so non-finite settings are swapped for a neutral value
    // first. An infinite tune therefore plays untuned, not at the 36 semitone limit.
    auto finiteOr = [] (float x, float fallback) { return std::isfinite (x) ? x : fallback; };
    // Frequency factor from semitones: 12 gives 2, and the limits give 1/8 and 8.
    pitch = std::pow (2.0f, std::clamp (finiteOr (settings.tune, 0.0f), -36.0f, 36.0f) / 12.0f);
    // A multiplier on the model's own times, not a time in seconds. The lower limit keeps it above
    // zero, which the divisions by decay need.
    decay = std::clamp (finiteOr (settings.decay, 1.0f), 0.1f, 6.0f);
    tone = std::clamp (finiteOr (settings.tone, 0.5f), 0.0f, 1.0f);

    // The same seed gives the same three noise streams, so a hit can be repeated exactly. The
    // unsigned type makes the wrapping products below well defined.
    const auto s = (std::uint32_t) seed;
    rng1 = 17u - s * 1640531535u;
    rng2 = 91u - s * 2048144777u;
    rng3 = 7u - s * 1640531535u;
    // A xorshift generator at zero stays at zero and would put out a constant -1 instead of noise,
    // so a zero state is moved to 1.
    rng1 += rng1 == 0 ? 1u : 0u;
    rng2 += rng2 == 0 ? 1u : 0u;
    rng3 += rng3 == 0 ? 1u : 0u;

    for (auto& f : svf)
        f = VoiceSvf {};
    std::fill (std::begin (phase), std::end (phase), 0.0f);
    std::fill (std::begin (metalPhase), std::end (metalPhase), 0.0f);
    // Envelopes start at full level with a coefficient of 1, meaning no decay, until a setup says
    // otherwise. The p array is not cleared here, so a setup has to write each slot its render
    // will read.
    std::fill (std::begin (env), std::end (env), 1.0f);
    std::fill (std::begin (envCoef), std::end (envCoef), 1.0f);
    std::fill (std::begin (smooth), std::end (smooth), 0.0f);
    std::fill (std::begin (bandOn), std::end (bandOn), false);
    for (auto& b : band)
        b = brimvale::fxdsp::Biquad {};
    // Starting from zero makes the first rendered sample pass the counter % 8 test, so the models
    // that retune filters every eighth sample have coefficients from the start.
    counter = 0;
    sampleFilter = 1;
    sampleCorner = 0.0f;

    // The tests run from specific to general: the sample test has to precede the >= 8 test, and
    // the fitted lookup comes before the synthesized fallback. Lane 0, model 4 has preset 0 and
    // becomes fitted, while lane 7, model 4 has none and is synthesized.
    if (modelIndex >= 11)
    {
        familyKind = machine;
        variant = modelIndex - 11;
    }
    else if (modelIndex == sampleModel)
        familyKind = sampled;
    else if (modelIndex >= 8)
        familyKind = modal;
    else if (presetIndexFor (laneIndex, modelIndex) >= 0)
        familyKind = fitted;
    else
        familyKind = synthesized;

    // A sample left over from the previous note would otherwise stay held for as long as the new
    // note plays.
    if (familyKind != sampled)
        sample.reset();
    switch (familyKind)
    {
        case machine: setUpMachine(); break;
        case sampled: setUpSample (settings); break;
        case modal: setUpModal(); break;
        case fitted: setUpFitted(); break;
        default: setUpSynth(); break;
    }
}

// Starts or hastens a linear fade that render carries out; an idle voice is left alone.
void DrumVoice::fadeOut (float seconds) noexcept
{
    if (! active)
        return;
    // The fade lasts at least one sample, so zero, negative or NaN seconds silence the voice on
    // the next render call. At 48 kHz, 0.01 s gives a step of 1/480.
    const float step = 1.0f / std::max (sr * (std::isfinite (seconds) ? seconds : 0.0f), 1.0f);
    // The steeper fade wins, so a later and longer request cannot stretch a choke already under
    // way.
    if (chokeStep <= 0.0f || step > chokeStep)
        chokeStep = step;
}

// Makes one sample and moves the note on by one. A family may call stop while rendering, in which
// case the values it has put into h and r are still sent out for this last sample.
void DrumVoice::render (float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (! active)
        return;
    // Time comes from the sample count in double precision, so rounding does not pile up as it
    // would with a running float sum.
    const float ts = (float) ((double) t / (double) sr);
    float h = 0.0f, r = 0.0f;
    switch (familyKind)
    {
        case machine: renderMachine (ts, h, r); break;
        case sampled: renderSample (h, r); break;
        case modal: renderModal (ts, h, r); break;
        case fitted: renderFitted (ts, h, r); break;
        default: renderSynth (ts, h, r); break;
    }
    // Counting after the family has run lets the first sample see a time of exactly zero, where
    // the attack ramps start.
    ++t;
    if (chokeStep > 0.0f)
    {
        chokeLevel -= chokeStep;
        if (chokeLevel <= 0.0f)
        {
            stop();
            return;
        }
    }
    left = gain * h * chokeLevel;
    right = gain * r * chokeLevel;
    // A backstop for sounds whose envelope has not yet reached its own stop threshold. It cuts
    // without a fade, so maxLength has to lie where the sound is already very quiet.
    if ((double) ts > maxLength)
        stop();
}

//==============================================================================
void DrumVoice::setUpSample (const DrumVoiceSettings& settings) noexcept
{
    sample = settings.sample;
    // Linear interpolation needs two neighbouring frames, so an absent sample or one of a single
    // frame ends the note before it begins.
    if (sample == nullptr || sample->frames() < 2)
    {
        stop();
        maxLength = 0.0;
        return;
    }
    // Here sampleRate is the step in source frames per output sample, not a rate in Hz: a 44.1 kHz
    // sample on a 48 kHz output moves 0.91875 frames, and 1.8375 an octave up.
    sampleRate = sample->sampleRate / (double) sr * (double) pitch;
    samplePos = 0.0;
    // Length in output samples. Decay shortens the playback and values above 1 add nothing: 48001
    // frames at a step of 1 with decay 0.5 play for 24000 samples.
    sampleLength = (double) (sample->frames() - 1) / sampleRate * std::min (decay, 1.0f);
    sampleGain = second ? 1.5f : 1.0f;
    curve = settings.curve;
    // Tone is a two-way filter with a dead zone around the middle. Below it a low-pass falls from
    // near 20 kHz, with 1250 Hz at 0.25 and 78 Hz at 0; above it a high-pass climbs to 5120 Hz at
    // 1.
    if (tone < 0.48f)
    {
        sampleFilter = 0;
        sampleCorner = 20000.0f * std::pow (2.0f, -(0.5f - tone) * 16.0f);
    }
    else if (tone > 0.52f)
    {
        sampleFilter = 2;
        sampleCorner = 20.0f * std::pow (2.0f, (tone - 0.5f) * 16.0f);
    }
    sampleCorner = std::clamp (sampleCorner, 10.0f, 0.45f * sr);
    sampleCoef = 1.0f - std::exp (-twoPi * sampleCorner / sr);
    // The extra 10 ms leaves the normal ending to renderSample, after its closing fade.
    maxLength = sampleLength / sr + 0.01;
}

void DrumVoice::renderSample (float& h, float& r) noexcept
{
    const int frames = sample->frames();
    const auto i = (std::int64_t) samplePos;
    // The index test keeps i + 1 inside the data, since both channels read the next frame. The
    // return has to follow stop directly, because stop has reset the sample pointer.
    if ((double) t >= sampleLength || i >= frames - 1)
    {
        stop();
        return;
    }
    const float frac = (float) (samplePos - (double) i);
    const float* L = sample->left.data();
    // A sample without a right channel plays its left one on both sides.
    const float* R = sample->right.empty() ? L : sample->right.data();
    float l = L[i] + frac * (L[i + 1] - L[i]);
    float rr = R[i] + frac * (R[i + 1] - R[i]);
    samplePos += sampleRate;
    if (sampleFilter != 1)
    {
        // Two one-pole low-passes in series per side, slots 0 and 1 for the left and 2 and 3 for
        // the right. The high-pass is the input minus that result, so both modes share this state.
        smooth[0] += sampleCoef * (l - smooth[0]);
        smooth[1] += sampleCoef * (smooth[0] - smooth[1]);
        smooth[2] += sampleCoef * (rr - smooth[2]);
        smooth[3] += sampleCoef * (smooth[2] - smooth[3]);
        l = sampleFilter == 0 ? smooth[1] : l - smooth[1];
        rr = sampleFilter == 0 ? smooth[3] : rr - smooth[3];
    }
    // The curve is read over the played length, from 0 to 1, and a 3 ms linear ramp closes the
    // note so a shortened sample does not click. At 48 kHz, with 72 samples left of the ramp's
    // 144, the ramp is at 0.5.
    const float g = curve.evaluate ((float) ((double) t / sampleLength))
                    * (float) std::min (1.0, (sampleLength - (double) t) / (0.003 * sr)) * sampleGain;
    h = l * g;
    r = rr * g;
}

//==============================================================================
// The synthesized family: each lane's own recipes. p[] holds the numbers of
// the model, env[] the envelope levels and envCoef[] their coefficients.
void DrumVoice::setUpSynth() noexcept
{
    const float nyq = 0.49f * sr;
    const int m = modelIndex;
    switch (laneIndex)
    {
        case 0:
        {
            const auto& k = kickRows[m];
            // Decay stretches the hold: model 0 with decay 2 holds for 0.4 s.
            const float H = k.hold * decay;
            p[0] = k.f0 * pitch;
            p[1] = H;
            // At tone 0.5 the factors for click, noise and partial are all 1, so the table gives
            // the middle setting; the drive factor is 1.2 there.
            p[2] = (1.4f * tone + 0.3f) * k.click;
            p[3] = (1.2f * tone + 0.6f) * k.drive;
            // Undoes the level change of the tanh stage, so an input of 1 comes out as 1 before
            // the final gains, whatever the drive.
            p[4] = 1.0f / std::tanh (p[3]);
            p[5] = (1.2f * tone + 0.4f) * k.noise;
            p[6] = (tone + 0.5f) * k.partial;
            p[7] = m == 6 ? 1.5f : 1.0f;
            p[8] = k.ratio;
            envCoef[0] = coef (k.sweep);
            // During the hold the level sags slowly instead of standing still: with a 0.2 s hold
            // the time constant is 0.8 s, which leaves about 0.78 at its end.
            envCoef[1] = coef (std::max (4.0f * H, 0.05f));
            // Decay scales the tail of a kick without a hold. With a hold, decay has already
            // lengthened that part and the tail keeps its table time.
            envCoef[2] = coef60 (std::max ((H > 0.0f ? 1.0f : decay) * k.tail, 0.004f));
            svf[0].setK (sr, std::clamp (k.clickFilter, 10.0f, nyq), 1.25f);
            svf[1].setK (sr, std::min (3000.0f, nyq), 2.0f);
            maxLength = 3.0 * k.tail * decay + H + 0.05;
            break;
        }
        case 1:
        {
            // The bass starts from 55 Hz, and a second note plays an octave higher.
            p[0] = pitch * 55.0f * (second ? 2.0f : 1.0f);
            p[1] = 0.14f * decay;
            envCoef[0] = coef (0.008f);
            envCoef[1] = coef60 (0.025f);
            svf[0].set (sr, tone * tone * 3200.0f + 180.0f, 1.3f);
            svf[1].set (sr, std::min (90.0f, nyq), 0.7f);
            p[2] = 2.5f * tone + 1.0f;
            maxLength = 0.14 * decay + 0.2;
            if (m == 5)
            {
                envCoef[2] = coef (0.09f * decay);
                // The filter sweep for model 5: p[4] is the resting cutoff and p[5] the height
                // above it. At tone 0.5 the rest is 90 * 4 = 360 Hz, so the sweep falls from about
                // 2960 Hz, or 4160 Hz on a second note.
                p[4] = 90.0f * std::pow (2.0f, 4.0f * tone);
                p[5] = second ? 3800.0f : 2600.0f;
                p[2] = 1.5f * tone + 1.6f;
            }
            else if (m == 6)
                svf[0].set (sr, 300.0f * std::pow (2.0f, 3.0f * tone), 0.8f);
            else if (m == 7)
            {
                p[1] = 0.35f * decay;
                envCoef[1] = coef60 (0.05f);
                svf[1].set (sr, 700.0f, 0.7f);
                // Six harmonics use env and envCoef slots 3 to 8. Higher ones start softer and die
                // sooner: at tone 0.5 the levels go 1, 0.55, 0.3025 and so on, and the decay rate
                // rises from 2.1 per second for the first to 33.6 for the sixth at decay 1.
                for (int n = 1; n <= 6; ++n)
                {
                    env[2 + n] = std::pow (0.4f * tone + 0.35f, (float) (n - 1));
                    envCoef[2 + n] = std::exp (-(0.9f * (float) (n * n) + 1.2f) / (decay * sr));
                }
                p[2] = tone + 1.0f;
                maxLength = p[1] + 0.3;
            }
            // Has to come after the model branches, since models 5 and 7 replace the drive in p[2]
            // that this normaliser is made from.
            p[3] = 1.0f / std::tanh (p[2]);
            break;
        }
        case 2:
        {
            if (m <= 3)
            {
                const auto& c = clapRows[m];
                const float centre = std::pow (2.0f, (tone - 0.5f) * 1.6f) * pitch * c.centre;
                // Filters 0 and 2 serve the left side and 1 and 3 the right, the first pair for
                // the bursts and the second for the tail.
                svf[0].set (sr, centre, c.q);
                svf[1].set (sr, centre, c.q);
                svf[2].set (sr, centre * c.tailRatio, c.tailQ);
                svf[3].set (sr, centre * c.tailRatio, c.tailQ);
                envCoef[0] = coef (decay * c.tail);
                clapCount = (int) c.bursts;
                p[0] = c.spacing;
                p[1] = c.tailLevel;
                p[2] = c.body;
                // The tail begins 2 ms after the last burst starts: with three bursts 9.5 ms apart
                // that is 0.021 s.
                p[3] = (c.bursts - 1.0f) * c.spacing + 0.002f;
                p[4] = 1.0f - std::exp (-twoPi * std::min (600.0f, nyq) / sr);
                maxLength = 7.0 * decay * c.tail + 0.03;
            }
            else // "Kit Snare"
            {
                // Four drum modes, each with its own level and decay, in env slots 0 to 3; slot 4
                // is the noise envelope.
                const float amps[4] = { 1.0f, 0.55f, 0.35f, 0.25f }, times[4] = { 0.16f, 0.07f, 0.05f, 0.035f };
                for (int i = 0; i < 4; ++i)
                {
                    env[i] = amps[i];
                    envCoef[i] = coef (decay * times[i]);
                }
                p[0] = tone + 0.6f;
                envCoef[4] = coef (0.16f * decay);
                svf[0].set (sr, std::min (5200.0f, nyq), 0.5f);
                svf[1].set (sr, std::min (5200.0f, nyq), 0.5f);
                svf[2].set (sr, std::min (1800.0f, nyq), 0.7f);
                svf[3].set (sr, std::min (1800.0f, nyq), 0.7f);
                maxLength = 1.1 * decay + 0.05;
            }
            break;
        }
        case 3:
        case 4:
        {
            const auto& h = laneIndex == 3 ? closedHatRows[m] : openHatRows[m];
            // Tone moves the band-pass and high-pass together by up to 0.7 octave either way,
            // while the metal bank in p[2] follows pitch alone.
            const float tf = std::pow (2.0f, (tone - 0.5f) * 1.4f);
            svf[0].set (sr, tf * h.centre * pitch, h.q);
            svf[1].set (sr, tf * h.centre * pitch, h.q);
            svf[2].set (sr, std::clamp (tf * h.hp * pitch, 10.0f, nyq), 0.7f);
            svf[3].set (sr, std::clamp (tf * h.hp * pitch, 10.0f, nyq), 0.7f);
            p[0] = h.hold * decay;
            p[1] = h.gate * decay;
            p[2] = h.metal * pitch;
            // One-pole low-pass at 900 Hz; the render subtracts its output from the noise to get
            // the bright click.
            p[3] = 1.0f - std::exp (-twoPi * std::min (900.0f, nyq) / sr);
            p[4] = (tone + 0.5f) * h.click;
            p[5] = h.noise;
            p[6] = h.ring;
            p[7] = h.rate;
            p[8] = h.gain;
            envCoef[0] = coef (decay * h.decay);
            maxLength = 9.0 * decay * h.decay + p[0] + 0.01;
            break;
        }
        case 5:
        {
            const auto& c = cymbalRows[m];
            const float tf = std::pow (2.0f, (tone - 0.5f) * 1.2f) * pitch;
            p[0] = c.metal * pitch;
            svf[0].set (sr, tf * c.centre, c.q);
            svf[1].set (sr, tf * c.centre, c.q);
            svf[2].set (sr, std::clamp (tf * c.hp, 10.0f, nyq), 0.7f);
            svf[3].set (sr, std::clamp (tf * c.hp, 10.0f, nyq), 0.7f);
            envCoef[0] = coef (decay * c.decay);
            envCoef[1] = coef (decay * c.bellDecay);
            // The reversed crash is the one cymbal with a rise time. For the others p[1] is zero
            // and adds nothing to maxLength.
            p[1] = m == 3 ? 0.65f * decay : 0.0f;
            p[2] = c.noise;
            p[3] = c.bell;
            p[4] = c.swell;
            const float bf = std::pow (2.0f, (tone - 0.5f) * 0.5f);
            // Bell frequencies stored as phase steps per sample, since they do not glide: 2780 Hz
            // at 48 kHz is about 0.058. Tone shifts them by at most a quarter octave.
            p[5] = bf * pitch * c.bell1 / sr;
            p[6] = bf * pitch * c.bell2 / sr;
            // Eight time constants leave about 0.0003 of the level, so the backstop falls close to
            // the render's own threshold of 0.0001.
            maxLength = 8.0 * decay * c.decay + p[1] + 0.02;
            break;
        }
        case 6:
        {
            const auto& c = percRows[m];
            // A second note sounds about five semitones higher: 196 Hz becomes roughly 262 Hz.
            p[0] = pitch * c.freq * (second ? 1.335f : 1.0f);
            p[1] = c.ratio;
            p[2] = c.partial;
            p[3] = c.partialRatio;
            p[4] = (1.4f * tone + 0.3f) * c.noise;
            p[5] = c.noiseTime;
            envCoef[0] = coef (c.sweep);
            envCoef[1] = coef (decay * c.decay);
            envCoef[2] = coef (c.partialTime);
            // The noise centre follows tone but not pitch, so retuning the drum leaves its attack
            // noise in place.
            svf[0].set (sr, std::pow (2.0f, tone - 0.5f) * c.noiseCentre, c.noiseQ);
            maxLength = 8.0 * decay * c.decay + 0.02;
            break;
        }
        default:
        {
            maxLength = 1.5 * decay + 0.1;
            if (m <= 3)
            {
                svf[0].set (sr, std::clamp (170.0f * std::pow (2.0f, 3.5f * tone), 10.0f, nyq), 1.6f);
                p[0] = 2.0f * tone + 2.5f;
                p[1] = 1.0f / std::tanh (p[0]);
            }
            const float toneFactor = std::pow (2.0f, tone - 0.5f);
            p[5] = toneFactor;
            // Model 5 has no case because it is a fitted preset in this lane, which leaves model 7
            // for the default. Slot p[2] is a time for models 0, 2 and 3 but the metal bank's
            // factor for model 4.
            switch (m)
            {
                case 0: envCoef[0] = coef (0.07f * decay); p[2] = 0.022f; break;
                case 1: p[3] = 0.3f * decay; envCoef[0] = coef60 (0.04f); break;
                case 2: envCoef[0] = coef (0.12f * decay); p[2] = 0.06f * decay; break;
                case 3: envCoef[0] = coef (0.05f * decay); p[2] = 0.015f; break;
                case 4:
                {
                    const float tf = std::pow (2.0f, (tone - 0.5f) * 1.2f) * pitch;
                    p[2] = 6.0f * pitch;
                    svf[0].set (sr, 9000.0f * tf, 0.8f);
                    svf[1].set (sr, 9000.0f * tf, 0.8f);
                    svf[2].set (sr, 5000.0f * tf, 0.7f);
                    svf[3].set (sr, 5000.0f * tf, 0.7f);
                    envCoef[0] = coef (0.1f * decay);
                    break;
                }
                case 6: p[3] = 0.9f * decay; envCoef[0] = coef60 (0.006f); break;
                default: // "Metal"
                {
                    const float ratios[4] = { 1.0f, 2.756f, 5.404f, 8.933f }, times[4] = { 0.45f, 0.25f, 0.12f, 0.06f };
                    for (int k = 0; k < 4; ++k)
                    {
                        const float f = 330.0f * pitch * ratios[k];
                        p[10 + k] = f / sr;
                        // A mode at or above 0.45 of the sample rate is muted, as it would fold
                        // back to a wrong pitch. Three octaves up, the fourth mode is 330 * 8 *
                        // 8.933, about 23.6 kHz, and is silent at 48 kHz.
                        env[k] = f >= 0.45f * sr ? 0.0f : std::pow (0.5f * tone + 0.3f, (float) k);
                        envCoef[k] = coef (decay * times[k]);
                    }
                    break;
                }
            }
            break;
        }
    }
}

// Envelopes, phases and noise move on with each call, so this has to run exactly once per output
// sample. Where a model fades out, its branch calls stop after the level falls below a small
// threshold.
void DrumVoice::renderSynth (float ts, float& h, float& r) noexcept
{
    const int m = modelIndex;
    switch (laneIndex)
    {
        case 0:
        {
            env[0] *= envCoef[0];
            // The pitch falls from ratio times f0 to f0: model 0 starts near 300 Hz, is at about
            // 142 Hz after 0.04 s and settles at 50 Hz.
            const float f = ((p[8] - 1.0f) * env[0] + 1.0f) * p[0];
            advance (phase[0], f / sr);
            // One level serves both stages, so the tail starts from wherever the hold has sagged
            // to and there is no jump.
            env[1] *= ts < p[1] ? envCoef[1] : envCoef[2];
            const float level = env[1];
            const float n = noise1();
            const float a = std::min (ts / 0.0004f, 1.0f);
            svf[0].process (n);
            svf[1].process (n);
            const float click = svf[0].band * std::exp (-ts / 0.003f);
            const float body = std::exp (-ts / 0.06f) * svf[1].band * p[5] * 1.6f * a * level;
            float x = body + sine (phase[0]) * a * level + p[2] * click;
            if (p[6] > 0.0f)
            {
                advance (phase[1], 1.59f * f / sr);
                x += sine (phase[1]) * p[6] * std::exp (-ts / 0.035f) * a;
            }
            h = r = std::tanh (p[3] * x) * p[4] * 0.92f * p[7];
            // Waits for the end of the hold, so the stop belongs to the tail.
            if (ts > p[1] && level < 0.0001f)
                stop();
            break;
        }
        case 1:
        {
            env[0] *= envCoef[0];
            // The note starts 18 percent sharp and settles within a few hundredths of a second,
            // which gives the bass its attack.
            const float d = (0.18f * env[0] + 1.0f) * p[0] / sr;
            float s = 0.0f;
            switch (m)
            {
                case 0:
                    advance (phase[0], d);
                    s = sine (phase[0]) + 0.3f * tone * sine (2.0f * phase[0]);
                    break;
                case 1:
                    advance (phase[0], d);
                    s = 1.4f * svf[0].process (blepSaw (phase[0], d));
                    break;
                case 2:
                    advance (phase[0], d);
                    s = 1.2f * svf[0].process (blepSquare (phase[0], d));
                    break;
                case 3:
                    advance (phase[0], d);
                    svf[1].process (noise1());
                    s = sine (phase[0]) + 2.5f * (tone + 0.4f) * svf[1].band;
                    break;
                case 5:
                    env[2] *= envCoef[2];
                    // Retuning costs a tangent, so it happens every eighth sample while the
                    // envelope itself still moves on each one.
                    if (counter++ % 8 == 0)
                        svf[0].set (sr, env[2] * p[5] + p[4], 5.0f);
                    advance (phase[0], d);
                    s = 1.1f * svf[0].process (blepSaw (phase[0], d));
                    break;
                case 6:
                {
                    // Two saws 0.7 percent above and below the note, about 12 cents each way, beat
                    // against each other; the sine on phase 0 holds the true pitch.
                    advance (phase[1], 1.007f * d);
                    advance (phase[2], 0.993f * d);
                    const float low = svf[0].process (blepSaw (phase[1], 1.007f * d) + blepSaw (phase[2], 0.993f * d));
                    advance (phase[0], d);
                    s = 0.8f * sine (phase[0]) + 1.1f * low;
                    break;
                }
                default:
                {
                    advance (phase[0], d);
                    // All harmonics are read from one phase, so they stay locked together.
                    for (int n = 1; n <= 6; ++n)
                    {
                        s += env[2 + n] * sine ((float) n * phase[0]);
                        env[2 + n] *= envCoef[2 + n];
                    }
                    svf[1].process (noise1());
                    s += 0.8f * svf[1].band * std::exp (-ts / 0.006f);
                    break;
                }
            }
            if (ts >= p[1])
                env[1] *= envCoef[1];
            // The envelope sits inside the tanh, so the sound grows less saturated as it fades,
            // and the 2 ms ramp softens the start.
            h = r = std::tanh (p[2] * s * std::min (ts / 0.002f, 1.0f) * env[1]) * p[3] * 0.8f;
            if (ts > p[1] && env[1] <= 0.0001f)
                stop();
            break;
        }
        case 2:
        {
            const float c = noise1(), d = noise2();
            if (m <= 3)
            {
                // The second noise is added on one side and subtracted on the other, which gives
                // width around a shared centre.
                const float ln = 0.9f * c + 0.25f * d, rn = 0.9f * c - 0.25f * d;
                float burst = 0.0f;
                // Each burst is a 2.8 ms decay that starts at its own time, the first one louder.
                // With 9.5 ms spacing the first has dropped from 1.6 to about 0.05 when the second
                // begins.
                for (int i = 0; i < clapCount; ++i)
                {
                    const float start = (float) i * p[0];
                    if (ts >= start)
                        burst += std::exp (-(ts - start) / 0.0028f) * (i == 0 ? 1.6f : 1.25f);
                }
                float tail = 0.0f;
                if (ts >= p[3])
                {
                    // The tail envelope stands at 1 until its start time, so its length does not
                    // depend on the number of bursts.
                    env[0] *= envCoef[0];
                    tail = env[0] * p[1] * std::min ((ts - p[3]) / 0.002f, 1.0f);
                }
                svf[0].process (ln);
                svf[2].process (ln);
                svf[1].process (rn);
                svf[3].process (rn);
                h = svf[0].band * burst + svf[2].band * tail;
                r = svf[1].band * burst + svf[3].band * tail;
                if (p[2] > 0.0f)
                {
                    // The body tone drops from about 278 Hz to 185 Hz, before pitch, within a few
                    // milliseconds. Of the clap rows, the fourth alone has a body level.
                    advance (phase[0], (0.5f * std::exp (-ts / 0.006f) + 1.0f) * 185.0f * pitch / sr);
                    const float body = sine (phase[0]) * std::exp (-ts / (0.05f * decay)) * p[2];
                    h += body;
                    r += body;
                }
                if (m == 2)
                {
                    smooth[0] += (c - smooth[0]) * p[4];
                    const float room = 0.4f * smooth[0] * (0.5f * burst + tail);
                    h += room;
                    r += room;
                }
                h *= 3.1f;
                r *= 3.1f;
                if (ts > p[3] + 0.01f && env[0] < 0.0002f && ts > 0.05f)
                    stop();
            }
            else
            {
                const float bend = 0.08f * std::exp (-ts / 0.008f) + 1.0f;
                const float ratios[4] = { 1.0f, 1.59f, 2.14f, 2.65f };
                float body = 0.0f;
                for (int i = 0; i < 4; ++i)
                {
                    advance (phase[i], 195.0f * pitch * ratios[i] * bend / sr);
                    body += env[i] * sine (phase[i]);
                    env[i] *= envCoef[i];
                }
                body *= 0.9f;
                env[4] *= envCoef[4];
                const float L = 0.85f * c + 0.3f * d, R = 0.85f * c - 0.3f * d;
                svf[0].process (L);
                svf[2].process (L);
                svf[1].process (R);
                svf[3].process (R);
                const float nl = p[0] * (0.8f * svf[0].band + 0.5f * svf[2].band) * env[4];
                const float nr = p[0] * (0.8f * svf[1].band + 0.5f * svf[3].band) * env[4];
                const float click = 1.2f * std::exp (-ts / 0.0025f) * c;
                const float a = std::min (ts / 0.0007f, 1.0f) * 1.25f;
                h = (nl + body + click) * a;
                r = (nr + body + click) * a;
                // Mode 0 has the longest decay of the four, so testing it together with the noise
                // covers the whole sound.
                if (ts > 0.02f && env[4] < 0.0001f && env[0] < 0.0001f)
                    stop();
            }
            break;
        }
        case 3:
        case 4:
        {
            const float u1 = noise1(), u2 = noise2();
            const float mix = p[5];
            const float metal = metalBank (metalTableA, p[2], true);
            const float L = (0.35f * u2 + 0.8f * u1) * mix + (1.0f - mix) * metal;
            const float R = (0.8f * u1 - 0.35f * u2) * mix + (1.0f - mix) * metal;
            // Two filters in series per side: the second takes the band output of the first, so
            // the first must have run for this sample. The output then reads the high output of
            // the second.
            svf[0].process (L);
            svf[2].process (svf[0].band);
            svf[1].process (R);
            svf[3].process (svf[1].band);
            float a = std::min (ts / (laneIndex == 4 ? 0.001f : 0.0005f), 1.0f);
            if (ts >= p[0])
                env[0] *= envCoef[0];
            // The ring value selects a tremolo depth: 2 swings the level between 0.4 and 1, and 1
            // between 0.7 and 1, at the row's rate in Hz.
            if (p[6] > 1.5f)
                a *= 0.7f + 0.3f * sine (p[7] * ts);
            else if (p[6] > 0.0f)
                a *= 0.85f + 0.15f * sine (p[7] * ts);
            // The gate closes over 12 ms: with 0.19 s at decay 1 the hat is silent from 0.202 s.
            // The click below is added after it.
            if (p[1] > 0.0f && ts > p[1])
                a *= std::max (0.0f, 1.0f - (ts - p[1]) / 0.012f);
            const float g = env[0] * a * 5.2f * p[8];
            h = g * svf[2].high;
            r = g * svf[3].high;
            // Past 30 ms the click has decayed to about 0.0006, so the work is skipped.
            if (ts < 0.03f && p[4] > 0.0f)
            {
                smooth[0] += (u1 - smooth[0]) * p[3];
                const float click = std::exp (-ts / 0.004f) * (u1 - smooth[0]) * p[4] * 0.6f;
                h += click;
                r += click;
            }
            if (ts > p[0] && env[0] < 0.0001f)
                stop();
            break;
        }
        case 5:
        {
            const float u1 = noise1(), u2 = noise2();
            const float mix = p[2];
            const float metal = m == 2 ? 0.0f : metalBank (metalTableA, p[0], true);
            const float L = (0.3f * u2 + 0.85f * u1) * mix + (1.0f - mix) * metal;
            const float R = (0.85f * u1 - 0.3f * u2) * mix + (1.0f - mix) * metal;
            svf[0].process (L);
            svf[2].process (svf[0].band);
            svf[1].process (R);
            svf[3].process (svf[1].band);
            float E;
            if (m == 3)
            {
                // The reversed crash climbs exponentially and reaches 1 exactly at p[1], where the
                // untouched env[0] takes over from 1, so the join is smooth. At decay 1 it starts
                // near 0.017.
                if (ts < p[1])
                    E = std::exp ((ts - p[1]) / 0.16f);
                else
                {
                    env[0] *= envCoef[0];
                    E = env[0];
                    if (env[0] < 0.0001f)
                        stop();
                }
            }
            else
            {
                env[0] *= envCoef[0];
                E = env[0];
                if (m == 2)
                    E *= std::min (ts / 0.008f, 1.0f);
                else if (p[4] > 0.0f)
                    E *= 1.0f - std::exp (-ts / (0.03f * p[4])) + 0.7f * std::exp (-ts / 0.01f);
                else
                    E *= std::min (ts / 0.0008f, 1.0f);
            }
            h = E * svf[2].high * 5.6f;
            r = E * svf[3].high * 5.6f;
            if (p[3] > 0.0f)
            {
                env[1] *= envCoef[1];
                advance (phase[0], p[5]);
                advance (phase[1], p[6]);
                const float bell = (sine (phase[0]) + 0.6f * sine (phase[1])) * p[3] * env[1]
                                   * std::min (ts / 0.0005f, 1.0f);
                h += bell;
                r += bell;
            }
            // Model 3 is left out because it makes its own check after the rise.
            if (m != 3 && ts > 0.01f && env[0] < 0.0001f)
                stop();
            break;
        }
        case 6:
        {
            env[0] *= envCoef[0];
            const float f = ((p[1] - 1.0f) * env[0] + 1.0f) * p[0];
            advance (phase[0], f / sr);
            advance (phase[1], f * p[3] / sr);
            env[1] *= envCoef[1];
            env[2] *= envCoef[2];
            svf[0].process (noise1());
            // The partial is multiplied by both envelopes, so it fades faster than the main tone
            // whatever its own time is.
            const float x = sine (phase[0]) * env[1] + sine (phase[1]) * p[2] * env[2] * env[1]
                            + svf[0].band * std::exp (-ts / p[5]) * p[4];
            h = r = x * std::min (ts / 0.0006f, 1.0f) * 0.85f;
            if (ts > 0.01f && env[1] <= 0.0001f)
                stop();
            break;
        }
        default:
        {
            switch (m)
            {
                case 0:
                {
                    const float f = (2300.0f * std::exp (-ts / 0.022f) + 250.0f) * pitch;
                    advance (phase[0], f / sr);
                    // The noise band follows the falling tone but stays at 700 Hz or above before
                    // the tone factor, so the zap keeps some hiss after its pitch has dropped to
                    // 250 Hz. The sweep is fast, hence a retune on each sample.
                    svf[1].set (sr, p[5] * std::max (f, 700.0f), 1.2f);
                    env[0] *= envCoef[0];
                    svf[1].process (noise1());
                    h = r = std::tanh ((1.2f * svf[1].band + std::exp (-ts / 0.05f) * sine (phase[0])) * env[0] * 1.5f);
                    break;
                }
                case 1:
                {
                    const float f = 98.0f * pitch / sr;
                    advance (phase[0], f);
                    // The second saw is a tempered fifth above the first, 98 Hz and about 147 Hz,
                    // and the third a slightly sharp copy that thickens the root.
                    advance (phase[1], f * 1.4983f);
                    advance (phase[2], f * 1.006f);
                    const float low = svf[0].process (blepSaw (phase[0], f) + blepSaw (phase[1], f * 1.4983f)
                                                      + 0.7f * blepSaw (phase[2], f * 1.006f));
                    if (ts > p[3])
                        env[0] *= envCoef[0];
                    h = r = std::tanh (low * p[0] * 0.5f * std::min (ts / 0.002f, 1.0f) * env[0]) * p[1] * 0.8f;
                    if (ts > p[3] && env[0] < 0.0001f)
                        stop();
                    break;
                }
                case 2:
                    svf[1].set (sr, (5200.0f * std::exp (-ts / p[2]) + 800.0f) * pitch * p[5], 2.5f);
                    env[0] *= envCoef[0];
                    svf[1].process (noise1());
                    h = r = 2.5f * svf[1].band * env[0] * std::min (ts / 0.002f, 1.0f);
                    break;
                case 3:
                {
                    const float f = (700.0f * std::exp (-ts / 0.015f) + 700.0f) * pitch * p[5];
                    advance (phase[0], f / sr);
                    env[0] *= envCoef[0];
                    h = r = 0.8f * sine (phase[0]) * env[0] * std::min (ts / 0.0005f, 1.0f);
                    break;
                }
                case 4:
                {
                    const float u1 = noise1(), u2 = noise2();
                    const float metal = metalBank (metalTableA, p[2], true);
                    const float L = (0.8f * u1 + 0.35f * u2) * 0.5f + 0.5f * metal;
                    const float R = (0.8f * u1 - 0.35f * u2) * 0.5f + 0.5f * metal;
                    svf[0].process (L);
                    svf[2].process (svf[0].band);
                    svf[1].process (R);
                    svf[3].process (svf[1].band);
                    env[0] *= envCoef[0];
                    float jingle = 0.0f;
                    // Three short strokes at 0, 7 and 16 ms imitate jingles that do not land
                    // together; the longer env[0] carries the ring behind them.
                    for (float start : { 0.0f, 0.007f, 0.016f })
                        if (ts >= start)
                            jingle += std::exp (-(ts - start) / 0.012f);
                    const float J = 0.5f * env[0] + 0.6f * jingle;
                    h = 4.0f * J * svf[2].high;
                    r = 4.0f * J * svf[3].high;
                    if (ts > 0.03f && env[0] < 0.0001f)
                        stop();
                    break;
                }
                case 6:
                {
                    // Progress of the rise from 0 to 1, which then stays at 1 during the release.
                    // The cutoff runs from 400 Hz through about 1790 Hz halfway to 8000 Hz, before
                    // pitch and tone.
                    const float K = std::min (ts / std::max (p[3], 0.01f), 1.0f);
                    if (counter++ % 8 == 0)
                    {
                        const float f = 400.0f * std::pow (20.0f, K) * pitch * p[5];
                        svf[1].set (sr, f, 2.5f);
                        svf[2].set (sr, f, 2.5f);
                    }
                    if (ts > p[3])
                        env[0] *= envCoef[0];
                    const float u1 = noise1(), u2 = noise2();
                    // Loudness grows with the square of the progress, from 0.15 to 1, so most of
                    // the build comes late.
                    const float g = (0.85f * K * K + 0.15f) * env[0];
                    svf[1].process (0.8f * u1 + 0.35f * u2);
                    svf[2].process (0.8f * u1 - 0.35f * u2);
                    h = 1.1f * g * svf[1].band;
                    r = 1.1f * g * svf[2].band;
                    if (ts > p[3] && env[0] < 0.0001f)
                        stop();
                    break;
                }
                default:
                {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k)
                    {
                        env[k] *= envCoef[k];
                        advance (phase[k], p[10 + k]);
                        sum += env[k] * sine (phase[k]);
                    }
                    h = r = 0.3f * std::exp (-ts / 0.002f) * noise1() + 0.55f * std::min (ts / 0.0004f, 1.0f) * sum;
                    break;
                }
            }
            // Shared ending for the models without a check in their own case. For model 7 env[0]
            // is the lowest and longest mode, so the others have faded before it.
            if ((m == 0 || m == 2 || m == 3 || m == 7) && ts > 0.01f && env[0] < 0.0001f)
                stop();
            break;
        }
    }
}
} // namespace brvl_bayrhythm
