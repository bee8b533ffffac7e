/*
 * Turns notes into sound: a note-on picks voice slots and starts them, rendering adds up the
 * active voices, and a master stage finishes the sum. `prepare` sizes the memory and resets the
 * voices, and `setSound` installs a cleaned-up copy of the sound that the rest reads. Within a
 * voice, sources move first, then knobs, then audio, in short sub-blocks. `renderVoices` also
 * leaves the master knobs and effect offsets that `renderMaster` needs, so it must run first for
 * each block; `render` does both in pieces that fit the scratch buffers.
 */
#include "hosted/stormhold/engine/StormholdEngine.h"

#include "hosted/stormhold/engine/Interpolation.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr float halfPi = 1.57079632679489662f;

using brimvale::wrapPhase;

// Equal temperament around note 69 at 440 Hz; fractions are allowed, and 81 gives 880 Hz.
inline float noteFrequency (float semitones) noexcept { return 440.0f * std::exp2 ((semitones - 69.0f) / 12.0f); }

inline float polyBlep (float t, float dt) noexcept { return (float) brimvale::polyBlepResidual (t, dt); }

// A linear congruential step that relies on unsigned arithmetic wrapping modulo 2^32.
inline std::uint32_t nextPageSeed (std::uint32_t x) noexcept { return x * 1664525u + 1013904223u; }

// One bad coordinate resets the whole curve, so default points are not mixed in among custom ones.
void makeCurveFinite (KeyCurve& curve) noexcept
{
    for (size_t i = 0; i < 5; ++i)
        if (! std::isfinite (curve.x[i]) || ! std::isfinite (curve.y[i]))
        {
            curve = KeyCurve();
            return;
        }
}

// Every number of a sound the engine reads, made finite: a NaN that reached a
// phase or a table index would stay for good.
void makeSoundFinite (SoundParams& s) noexcept
{
    // Each bad knob falls back to its own default, not to zero. The first eight knobs are the
    // macros, so `setSound` must run this before it copies them.
    for (int k = 0; k < numKnobs; ++k)
        s.knobs[(size_t) k] = std::isfinite (s.knobs[(size_t) k]) ? s.knobs[(size_t) k] : knobDefault (k);
    auto depths = [] (KnobModulation& m) {
        for (auto& slot : m.slots)
            slot.depth = finiteOr (slot.depth, 0.0f);
    };
    for (auto& m : s.mods)
        depths (m);
    depths (s.ampMods);
    for (auto& l : s.lfo)
    {
        l.phaseA = finiteOr (l.phaseA, 0.0f);
        l.phaseB = finiteOr (l.phaseB, 0.0f);
    }
    for (auto& page : s.step)
        for (auto& v : page.values)
            v = finiteOr (v, 0.0f);
    for (auto& page : s.perf)
        for (size_t k = 0; k < (size_t) numPageSteps; ++k)
        {
            page.levelA[k] = finiteOr (page.levelA[k], 1.0f);
            page.levelB[k] = finiteOr (page.levelB[k], 1.0f);
        }
    for (size_t i = 0; i < 5; ++i)
    {
        s.intEnvAttack[i] = finiteOr (s.intEnvAttack[i], 0.5f);
        s.intEnvRelease[i] = finiteOr (s.intEnvRelease[i], 0.5f);
    }
    for (auto& p : s.startPhase)
        p = finiteOr (p, 0.0f);
    s.uniPitchRangeMin = finiteOr (s.uniPitchRangeMin, 0.0f);
    s.uniPitchRangeMax = finiteOr (s.uniPitchRangeMax, 1.0f);
    s.bendUp = finiteOr (s.bendUp, 2.0f);
    s.bendDown = finiteOr (s.bendDown, -2.0f);
    s.tune = finiteOr (s.tune, 0.0f);
    // The tempo must be positive as well as finite, because `renderVoices` falls back on it when
    // the caller passes no usable tempo.
    s.bpm = std::isfinite (s.bpm) && s.bpm > 0.0f ? s.bpm : 120.0f;
    makeCurveFinite (s.oscCurve);
    for (auto& c : s.fltCut)
        makeCurveFinite (c);
    for (auto& c : s.fltRes)
        makeCurveFinite (c);
}
} // namespace

// Maps the glide knob to seconds. The low part is a fourth power for fine control of short times:
// 0.15 gives 0.031 / 16, about 0.002 s. Both parts give 0.031 s at 0.3, so the time doesn't jump
// there.
float glideTimeOfKnob (float g) noexcept
{
    g = clampUnit (g);
    if (g <= 0.3f)
    {
        const float r = g / 0.3f;
        return 0.031f * r * r * r * r;
    }
    static const float xs[] = { 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f };
    static const float ys[] = { 0.031f, 0.076f, 0.185f, 0.43f, 0.78f, 1.5f, 5.5f };
    return logInterpolate (xs, ys, g);
}

// The result is in cycles per second, as the callers multiply it by seconds to advance a phase.
float vibratoRateOfKnob (float v) noexcept
{
    static const float xs[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    static const float ys[] = { 0.05f, 1.66f, 3.88f, 11.3f, 32.7f };
    return logInterpolate (xs, ys, clampUnit (v));
}

// Straight lines between five points, held flat outside them. Between (40, 50) and (60, 70), p =
// 45 gives 50 + 5 / 20 * 20 = 55. The points must be in ascending order of x for the segment
// search to work.
float evaluateKeyCurve (const KeyCurve& c, float p) noexcept
{
    if (p <= c.x[0])
        return c.y[0];
    if (p > c.x[4])
        return c.y[4];
    // The first segment that ends at or after p is the one that holds it. Points closer than 0.001
    // count as 0.001 apart, which bounds the division.
    for (size_t h = 0; h < 4; ++h)
        if (c.x[h + 1] >= p)
            return c.y[h] + (p - c.x[h]) / std::max (c.x[h + 1] - c.x[h], 0.001f) * (c.y[h + 1] - c.y[h]);
    return c.y[4];
}

// Keeps the feedback loop from running away. Up to 8 the sample passes unchanged; beyond that it
// bends over towards about 10. For x = 10, y is 1, s is 28 / 36 and the result about 9.56. A
// non-finite sample becomes 0, as it would otherwise go round the loop for good.
float limitFeedback (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    const float a = std::abs (x);
    if (a <= 8.0f)
        return x;
    // The halving here and the doubling below cancel at the joint, so the curve leaves 8 with the
    // slope of the straight part.
    const float y = (a - 8.0f) / 2.0f;
    const float s = y <= 4.5f ? y * (y * y + 27.0f) / (9.0f * y * y + 27.0f) : 1.0f;
    return (x < 0.0f ? -1.0f : 1.0f) * (8.0f + 2.0f * s);
}

//==============================================================================
StormholdEngine::StormholdEngine()
{
    // Reserved once so that note-ons don't allocate: `appendHeldNote` works within this room, and
    // its compaction leaves at most 128 entries, one for each key.
    heldNotes.reserve (256);
    setSound (SoundParams());
}

StormholdEngine::~StormholdEngine() = default;

// Allocates memory and replaces every voice, so it must not overlap with rendering or note calls.
// Sounding notes are lost, but the sound stays.
void StormholdEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (float) (newSampleRate > 0.0 ? newSampleRate : 44100.0);
    maxBlock = std::max (maximumBlockSize, 1);

    // Each filter gets its own comb line of 60 ms plus 8 samples, cut from one block: two for each
    // voice slot.
    const int combLength = (int) (sampleRate * 0.06f) + 8;
    combMemory.assign ((size_t) combLength * numVoiceSlots * 2, 0.0f);

    const int delayLength = (int) (sampleRate * 0.55f) + 8;
    // Stored lines of another length can't be cut up by the new one. The published pointer is
    // cleared before the memory goes, so a later load finds null. `ensureInsertDelayLines` must
    // then be called again to get lines of the new length.
    if (delayStorage != nullptr && delayLength != delayLineLength)
    {
        delayLines.store (nullptr, std::memory_order_release);
        delayStorage.reset();
    }
    delayLineLength = delayLength;
    // The voices below start without delay lines. Forgetting the attached pointer makes the next
    // `renderVoices` hand the lines out again even when the storage itself was kept.
    attachedDelayLines = nullptr;
    if (delayStorage != nullptr)
        delayLines.store (delayStorage.get(), std::memory_order_release);

    // The fixed start makes the page seeds the same after each `prepare`, while each page of each
    // voice gets a seed of its own.
    std::uint32_t lcg = 0x9E3779B9u;
    for (int v = 0; v < numVoiceSlots; ++v)
    {
        auto& voice = voices[(size_t) v];
        voice = StormholdVoice();
        for (int f = 0; f < 2; ++f)
        {
            auto& filter = voice.filters[(size_t) f];
            filter.sampleRate = sampleRate;
            // Slices run voice by voice, then filter by filter: voice 3, filter 1 owns slice 7.
            filter.combLine = combMemory.data() + ((size_t) v * 2 + (size_t) f) * (size_t) combLength;
            filter.combLength = combLength;
            filter.clear();
            auto& insert = voice.inserts[(size_t) f];
            insert.sampleRate = sampleRate;
            insert.delayLine = nullptr;
            insert.delayLength = 0;
            insert.clear();
        }
        for (auto& page : voice.pages)
        {
            lcg = nextPageSeed (lcg);
            page.seed = lcg;
        }
    }

    master.prepare (sampleRate);
    scratchLeft.assign ((size_t) maxBlock, 0.0f);
    scratchRight.assign ((size_t) maxBlock, 0.0f);
    scratchBypassLeft.assign ((size_t) maxBlock, 0.0f);
    scratchBypassRight.assign ((size_t) maxBlock, 0.0f);
    sharedVibratoPhase = 0.0f;
}

// Allocates the insert delay memory on first need, so sounds without it don't pay for it. It must
// not be called from the audio thread; later calls return at once while the memory exists.
void StormholdEngine::ensureInsertDelayLines()
{
    if (delayStorage != nullptr)
        return;
    // Before `prepare` has run there is no length yet, so it is worked out from the current rate
    // in the same way.
    if (delayLineLength == 0)
        delayLineLength = (int) (sampleRate * 0.55f) + 8;
    const size_t total = (size_t) delayLineLength * numVoiceSlots * 2;
    delayStorage.reset (new float[total]());
    // The release store comes after the zeroing and the length, and pairs with the acquire load in
    // `renderVoices`: a renderer that sees the pointer also sees zeroed lines.
    delayLines.store (delayStorage.get(), std::memory_order_release);
}

// Copies the sound, then makes it finite before anything is derived from it. The live macro values
// are overwritten by those of the new sound, while playing voices carry on with the new settings.
void StormholdEngine::setSound (const SoundParams& newSound) noexcept
{
    sound = newSound;
    makeSoundFinite (sound);
    for (int m = 0; m < 8; ++m)
        macroValues[(size_t) m] = sound.knobs[(size_t) m];
    for (int k = 0; k < numKnobs; ++k)
    {
        // A third slot used as side chain only scales the other two, so on its own it doesn't
        // count as modulation. Knobs with no modulation skip the slot sums in every later
        // evaluation.
        const auto& r = sound.mods[(size_t) k];
        knobModulated[(size_t) k] = r.slots[0].source >= 0 || r.slots[1].source >= 0
                                    || (r.slots[2].source >= 0 && ! r.sideChain);
    }
}

//==============================================================================
float StormholdEngine::sourceValue (const StormholdVoice& voice, int s) const noexcept
{
    // The array is indexed by `s` itself, not by its distance from envelope1, so this relies on
    // envelope1 being 0.
    if (s >= source::envelope1 && s < source::envelope1 + 4)
        return voice.envelopes[(size_t) s].output();
    if (s >= source::modulator5 && s < source::modulator5 + 4)
        return voice.pages[(size_t) (s - source::modulator5)].output;
    if (s >= source::macro1 && s < source::macro1 + 8)
        return macroValues[(size_t) (s - source::macro1)];
    switch (s)
    {
        // Tracks the key that was struck, not the gliding pitch: note 127 gives 1, whatever the
        // glide or bend.
        case source::keyTracking: return (float) voice.note / 127.0f;
        case source::velocity: return voice.velocity;
        case source::aftertouch: return aftertouch;
        case source::triggerRandom: return voice.triggerRandom;
        // The fifth internal envelope has its own source name; the other four are reached by index
        // below.
        case source::gateRamp: return voice.internal[4].value;
        default: break;
    }
    if (s >= source::internalEnvelope1 && s < source::internalEnvelope1 + 4)
        return voice.internal[(size_t) (s - source::internalEnvelope1)].value;
    return 0.0f;
}

// The first eight knobs are macros, read from their live values and not from the stored sound.
float StormholdEngine::plainKnob (int k) const noexcept
{
    return k < 8 ? macroValues[(size_t) k] : sound.knobs[(size_t) k];
}

float StormholdEngine::modulatedKnob (const StormholdVoice& voice, int k) const noexcept
{
    const float b = plainKnob (k);
    const auto& r = sound.mods[(size_t) k];
    float sum = 0.0f;
    bool any = false;
    for (int i = 0; i < 3; ++i)
    {
        const auto& slot = r.slots[(size_t) i];
        if (slot.source < 0 || (i == 2 && r.sideChain))
            continue;
        float c = sourceValue (voice, slot.source) * slot.depth;
        if (r.sideChain && r.slots[2].source >= 0 && r.scaledBySideChain[(size_t) i])
            c *= std::clamp (sourceValue (voice, r.slots[2].source), -1.0f, 1.0f);
        sum += c;
        any = true;
    }
    return any ? clampUnit (b + sum) : b;
}

// Settings shared by all voices need one voice to modulate them, and that is the one started last.
// `age` is a start number, so the largest is the newest. Ended voices count too, so the value
// doesn't jump to another voice when the newest one dies.
float StormholdEngine::globalKnob (int k) const noexcept
{
    if (! knobModulated[(size_t) k])
        return plainKnob (k);
    size_t newest = 0;
    for (size_t v = 1; v < voices.size(); ++v)
        if (voices[v].age > voices[newest].age)
            newest = v;
    return modulatedKnob (voices[newest], k);
}

float StormholdEngine::modulatedKnobOf (int slot, int k) const noexcept
{
    return knobModulated[(size_t) k] ? modulatedKnob (voices[(size_t) slot], k) : plainKnob (k);
}

// Fills the voice's own copy of a range of knobs. The values hold until the next call, so the
// sources a range depends on must have been advanced before it.
void StormholdEngine::evaluateKnobs (StormholdVoice& voice, int first, int last) const noexcept
{
    for (int k = first; k <= last; ++k)
        voice.knobValues[(size_t) k] = knobModulated[(size_t) k] ? modulatedKnob (voice, k) : plainKnob (k);
}

//==============================================================================
int StormholdEngine::freeOrOldest() const noexcept
{
    // The first inactive slot wins; only when all are busy does the one with the lowest start
    // number give way.
    int oldest = 0;
    for (int v = 0; v < numVoiceSlots; ++v)
    {
        if (! voices[(size_t) v].active)
            return v;
        if (voices[(size_t) v].age < voices[(size_t) oldest].age)
            oldest = v;
    }
    return oldest;
}

// Unlike `freeOrOldest`, this passes over free slots, so a new voice replaces a sounding one. With
// no active voice it falls back to a free slot.
int StormholdEngine::oldestActive() const noexcept
{
    int oldest = -1;
    for (int v = 0; v < numVoiceSlots; ++v)
        if (voices[(size_t) v].active && (oldest < 0 || voices[(size_t) v].age < voices[(size_t) oldest].age))
            oldest = v;
    return oldest < 0 ? freeOrOldest() : oldest;
}

// Works out the spread while the voice is still being started. Only macros, key and velocity are
// settled by then; envelopes and pages still hold the state of the previous note, so slots fed by
// them are left out.
float StormholdEngine::unisonSpreadKnob (const StormholdVoice& voice) const noexcept
{
    const auto& r = sound.mods[(size_t) knob::unisonPitchSpread];
    auto noteOnSource = [&] (int s, bool& known) {
        known = (s >= source::macro1 && s < source::macro1 + 8) || s == source::keyTracking || s == source::velocity;
        return known ? sourceValue (voice, s) : 0.0f;
    };
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto& slot = r.slots[(size_t) i];
        if (slot.source < 0 || (i == 2 && r.sideChain))
            continue;
        bool known = false;
        float c = noteOnSource (slot.source, known) * slot.depth;
        if (! known)
            continue;
        // When the side source isn't known yet, the slot adds its full amount instead of being
        // dropped.
        if (r.sideChain && r.slots[2].source >= 0 && r.scaledBySideChain[(size_t) i])
        {
            bool sideKnown = false;
            const float side = noteOnSource (r.slots[2].source, sideKnown);
            if (sideKnown)
                c *= std::clamp (side, -1.0f, 1.0f);
        }
        sum += c;
    }
    return clampUnit (sound.knobs[(size_t) knob::unisonPitchSpread] + sum);
}

// The glide starts wherever the pitch is now, so a new target in the middle of a glide causes no
// jump.
void StormholdEngine::startGlide (StormholdVoice& voice, float target, float time) noexcept
{
    voice.glideStart = voice.pitch;
    voice.glideTarget = target;
    voice.glideElapsed = 0.0f;
    // In this mode the time is for one octave: 0.1 s over 7 semitones lasts about 0.058 s, over 24
    // semitones 0.2 s.
    if (sound.glideRate)
        time = std::abs (target - voice.glideStart) * time / 12.0f;
    voice.glideTime = time;
    voice.gliding = time > 0.0001f;
    if (! voice.gliding)
        voice.pitch = target;
}

// Starts a slot or takes it over. With `legato` the slot is assumed to be sounding already: its
// filters and inserts keep their state, and its envelopes run on unless the sound retriggers on
// each note. A `previousPitch` of -100 or less means there is nothing to glide from; the callers
// pass -999 or -1000 for that.
void StormholdEngine::startVoice (StormholdVoice& voice, int note, float velocity, int unisonIndex, int unisonCount,
                                  bool legato, float previousPitch) noexcept
{
    voice.active = voice.gate = true;
    voice.note = note;
    voice.velocity = velocity;
    // Start numbers only grow, which is what the searches for the oldest and newest voice rely on.
    voice.age = ++noteCounter;
    voice.unisonIndex = unisonIndex;
    voice.unisonCount = unisonCount;
    voice.fadeGain = 1.0f;
    voice.fadingOut = false;
    voice.uniPitchOffset = voice.uniWtOffset = voice.uniPanOffset = 0.0f;

    // Offsets are centred on the note: four voices get -1.5, -0.5, 0.5 and 1.5, which divided by c
    // run from -1 to 1. A single voice must stay out, as c would be 0.
    if (unisonCount > 1)
    {
        const float c = (float) (unisonCount - 1) / 2.0f;
        const float offset = (float) unisonIndex - c;
        if (sound.uniPitchOn)
        {
            const float spread = unisonSpreadKnob (voice);
            const float w = sound.uniPitchRangeMin + (sound.uniPitchRangeMax - sound.uniPitchRangeMin) * spread;
            // Plain spread places the voices evenly around the note. Chord spread leaves voice 0
            // on the note and puts the others at +w, -w, +2w, -2w and so on.
            if (! sound.uniChordSpread)
                voice.uniPitchOffset = w * offset;
            else if (unisonIndex > 0)
                voice.uniPitchOffset = w * (float) ((unisonIndex + 1) / 2) * (unisonIndex % 2 == 1 ? 1.0f : -1.0f);
        }
        if (sound.uniWtOn)
            voice.uniWtOffset = offset / c * 0.5f * sound.knobs[(size_t) knob::unisonWtSpread];
        // The pan knob is neutral at 0.5; below it the two sides swap.
        if (sound.uniPanOn)
            voice.uniPanOffset = offset / c * (sound.knobs[(size_t) knob::unisonPanSpread] * 2.0f - 1.0f);
    }

    const float glide = glideTimeOfKnob (sound.knobs[(size_t) knob::glide]);
    if (legato && glide > 0.0005f && previousPitch > -100.0f)
    {
        voice.pitch = previousPitch;
        startGlide (voice, (float) note, glide);
    }
    else
    {
        voice.pitch = voice.glideStart = voice.glideTarget = (float) note;
        voice.gliding = false;
    }

    // Drawn for each start, legato ones included, so this source changes even when the envelopes
    // run on.
    voice.triggerRandom = (float) (random() >> 8) * (1.0f / 16777216.0f);

    // With trigger 0 every note restarts the envelopes and pages, even one that slides out of
    // another.
    if (! legato || sound.trigger == 0)
    {
        for (int j = 0; j < 4; ++j)
        {
            auto& e = voice.envelopes[(size_t) j];
            const float v = sound.knobs[(size_t) (knob::envVelocity + j)];
            const float k = sound.knobs[(size_t) (knob::envKeytrack + j)];
            // Key tracking lowers the level only above note 69. With k = 0.5, note 85 is 16
            // semitones up and gets 1 - 0.5 * 16 / 31, about 0.74; with k = 1 the level reaches 0
            // at note 100.
            const float d = note >= 70 ? (float) (note - 69) : 0.0f;
            // The velocity knob blends between a fixed level and velocity: at 0.5, a velocity of
            // 0.5 gives 0.75.
            e.level = (v * velocity + (1.0f - v)) * std::clamp (1.0f - k * d / 31.0f, 0.0f, 1.0f);
            // Without retrigger a running envelope keeps its value, and the attack starts from
            // there instead of dropping to zero.
            if (sound.env[(size_t) j].retrigger || e.stage == EnvelopeState::idle)
                e.value = 0.0f;
            e.startLevel = e.value;
            e.progress = 0.0f;
            e.loopsDone = 0;
            e.forward = true;
            e.stage = sound.knobs[(size_t) (knob::envDelay + j)] > 0.0005f ? EnvelopeState::delay : EnvelopeState::attack;
        }
        for (int j = 0; j < 4; ++j)
        {
            auto& page = voice.pages[(size_t) j];
            if (sound.knobs[(size_t) (knob::modRestart + j)] > 0.5f)
            {
                const auto type = sound.modType[(size_t) j];
                // Each page type has a loop start of its own; types other than 1 and 2 begin at 0.
                page.position = type == 1   ? (double) sound.step[(size_t) j].loopStart
                                : type == 2 ? (double) sound.perf[(size_t) j].loopStart
                                            : 0.0;
                page.previousStep = -1;
            }
            // Moves on even when the page keeps its position, so repeated notes don't replay the
            // same random values.
            page.seed = nextPageSeed (page.seed);
        }
        for (auto& e : voice.internal)
            e = InternalEnvelope();
        // The fourth phase belongs to the modulation oscillator.
        if (sound.restartPhase)
            for (size_t p = 0; p < 4; ++p)
                voice.phase[p] = wrapPhase (sound.startPhase[p]);
        // Filter and delay contents go only when a new note begins. Clearing them within a legato
        // line would cut the sound off in mid-note.
        if (! legato)
        {
            for (auto& f : voice.filters)
                f.clear();
            for (auto& i : voice.inserts)
                i.clear();
        }
    }

    // The noise generator shifts and xors this seed, and from 0 it would stay at 0 for good;
    // setting the lowest bit rules that out.
    voice.noiseSeed = (std::uint32_t) random() | 1u;
}

// A key pressed again while it is held (two overlapping notes of one pitch)
// is appended again; a note-off takes every entry of it. The list never grows
// here: when its room is used up each key keeps only its latest entry, which
// changes neither which keys are held nor which of them is the last.
void StormholdEngine::appendHeldNote (int note) noexcept
{
    if (heldNotes.size() >= heldNotes.capacity())
    {
        std::array<bool, 128> seen {};
        size_t kept = heldNotes.size();
        // Walks from the newest entry back and packs the survivors at the end. 60, 62, 60, 64
        // becomes 62, 60, 64. `kept` doesn't fall below `i`, so no unread entry is overwritten.
        for (size_t i = heldNotes.size(); i-- > 0;)
        {
            const int key = heldNotes[i];
            if (! seen[(size_t) key])
            {
                seen[(size_t) key] = true;
                heldNotes[--kept] = key;
            }
        }
        heldNotes.erase (heldNotes.begin(), heldNotes.begin() + (long) kept);
    }
    if (heldNotes.size() < heldNotes.capacity())
        heldNotes.push_back (note);
}

// Velocity 0 is raised to 1 and starts a note; the caller must turn such messages into `noteOff`
// itself. Voice modes 1 and 2 play one note at a time, and any other value plays chords.
void StormholdEngine::noteOn (int note, int velocity) noexcept
{
    note = std::clamp (note, 0, 127);
    const float vel = (float) std::clamp (velocity, 1, 127) / 127.0f;
    const int n = std::clamp ((int) sound.unison, 1, 16);

    if (sound.voiceMode != 1 && sound.voiceMode != 2)
    {
        // The limit counts voices, not keys: with a limit of 8 and a unison of 4, two keys fill
        // it.
        const int limit = std::clamp ((int) sound.voices, 1, numVoiceSlots);
        for (int i = 0; i < n; ++i)
        {
            // Counted afresh for each unison voice, since the one just started changes the count.
            int gated = 0;
            for (const auto& v : voices)
                gated += v.active && v.gate ? 1 : 0;
            const int slot = gated < limit ? freeOrOldest() : oldestActive();
            startVoice (voices[(size_t) slot], note, vel, i, n, false, -999.0f);
        }
        return;
    }

    // Finds out whether a voice is still gated and where its pitch is, before the code below
    // changes any voice.
    float p0 = -999.0f;
    for (const auto& v : voices)
        if (v.active && v.gate)
        {
            p0 = v.pitch;
            break;
        }
    // Must be read before the new key is appended, or the list would hold at least that key and
    // each note would look like an overlapping one.
    const bool heldBefore = ! heldNotes.empty();
    appendHeldNote (note);
    const bool legatoMode = heldBefore && sound.trigger != 0;
    const bool glideFrom = heldBefore || p0 > -100.0f;

    if (sound.voiceMode == 2)
    {
        // In this mode the old voices are ungated and fade out over 4 ms while the new ones start
        // in other slots as long as any are free, so the two notes cross without a click.
        for (auto& v : voices)
            if (v.active && v.gate)
            {
                v.gate = false;
                v.fadingOut = true;
            }
        for (int i = 0; i < n; ++i)
            startVoice (voices[(size_t) freeOrOldest()], note, vel, i, n, false, -999.0f);
        return;
    }

    // Mode 1 reuses voices in place: unison voice j takes over the slot that played index j in a
    // stack of the same size. The search goes on from the last hit, so a slot isn't taken twice.
    int from = 0;
    for (int j = 0; j < n; ++j)
    {
        int found = -1;
        for (int s = from; s < numVoiceSlots; ++s)
        {
            const auto& v = voices[(size_t) s];
            if (v.active && v.unisonCount == n && v.unisonIndex == j && (v.gate || ! legatoMode))
            {
                found = s;
                break;
            }
        }
        if (found < 0)
        {
            // Once one index is missing, the search range is emptied and the remaining voices all
            // start fresh, instead of mixing old and new ones.
            from = numVoiceSlots;
            startVoice (voices[(size_t) freeOrOldest()], note, vel, j, n, false, -999.0f);
            continue;
        }
        auto& v = voices[(size_t) found];
        const bool legato = v.gate || legatoMode;
        // Each voice glides from its own pitch, so a stack caught in the middle of a glide keeps
        // its places. -1000 suppresses the glide.
        startVoice (v, note, vel, j, n, legato, glideFrom ? v.pitch : -1000.0f);
        from = found + 1;
    }
}

void StormholdEngine::noteOff (int note) noexcept
{
    note = std::clamp (note, 0, 127);
    if (sound.voiceMode == 1 || sound.voiceMode == 2)
    {
        // Removes each entry of the key, as one key can be listed more than once.
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
        if (! heldNotes.empty())
        {
            const int last = heldNotes.back();
            const float glide = glideTimeOfKnob (sound.knobs[(size_t) knob::glide]);
            // While another key is held, the voices go back to the latest one with the gate still
            // open, so no release starts. Releasing a key that isn't the sounding one changes no
            // voice.
            for (auto& v : voices)
                if (v.active && v.gate && v.note == note)
                {
                    v.note = last;
                    if (glide > 0.0005f)
                        startGlide (v, (float) last, glide);
                    else
                    {
                        v.pitch = v.glideStart = v.glideTarget = (float) last;
                        v.gliding = false;
                    }
                }
            return;
        }
    }
    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
        {
            v.gate = false;
            for (int j = 0; j < 4; ++j)
            {
                auto& e = v.envelopes[(size_t) j];
                // Only envelopes of mode 0 respond to the key going up; those of other modes run
                // on.
                if (sound.env[(size_t) j].mode == 0 && e.stage != EnvelopeState::idle)
                    e.enterRelease();
            }
        }
}

// Lets sounding voices die away by their own releases. Unlike `noteOff`, it releases envelopes of
// every mode, so looping ones end too.
void StormholdEngine::releaseAll() noexcept
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        v.gate = false;
        for (auto& e : v.envelopes)
            if (e.stage != EnvelopeState::idle)
                e.enterRelease();
    }
    heldNotes.clear();
}

// Stops at once, with no release or fade. Filter and insert contents remain until the slot is
// started by a new note or `clearVoiceStates` runs.
void StormholdEngine::silenceAll() noexcept
{
    for (auto& v : voices)
    {
        v.active = false;
        v.gate = false;
    }
    heldNotes.clear();
}

//==============================================================================
int StormholdEngine::getNumActiveVoices() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

// Returns -1 when nothing sounds, so callers must check before they index with it.
int StormholdEngine::getNewestActiveVoice() const noexcept
{
    int newest = -1;
    for (int v = 0; v < numVoiceSlots; ++v)
        if (voices[(size_t) v].active && (newest < 0 || voices[(size_t) v].age > voices[(size_t) newest].age))
            newest = v;
    return newest;
}

// Empties everything that can hold on to a bad sample while leaving the notes playing.
// `renderMaster` uses it when the master stage reports failure.
void StormholdEngine::clearVoiceStates() noexcept
{
    for (auto& v : voices)
    {
        for (auto& f : v.filters)
            f.clear();
        for (auto& i : v.inserts)
            i.clear();
        v.feedbackSample = 0.0f;
    }
}

//==============================================================================
void StormholdEngine::setUpOscillator (OscillatorSetup& osc, int index, const StormholdVoice& voice, float f) const noexcept
{
    const int base = knob::oscBase + knob::oscStride * index;
    const auto* table = oscTables[(size_t) index].get();
    // Slots 0 and 1 are waves computed on the fly; from 2 up the table is read. `hasSound` asks
    // for a loaded table in either case.
    const int slot = std::clamp ((int) sound.oscWavetable[(size_t) index], 0, numWavetableSlots - 1);
    const float V = voice.knobValues[(size_t) (base + knob::oscIntensity)];
    const float amp = voice.knobValues[(size_t) (base + knob::oscAmp)];

    osc.slot = slot;
    osc.table = table;
    osc.hasSound = sound.oscOn[(size_t) index] && table != nullptr;
    // The amplitude knob is squared for a more even feel of loudness: 0.5 gives 0.25.
    osc.level = osc.hasSound ? amp * amp : 0.0f;
    osc.intensity = clampUnit (V);
    osc.position = clampUnit (voice.knobValues[(size_t) (base + knob::oscPosition)] + voice.uniWtOffset);
    osc.spectralGain = 1.0f;
    osc.shaping = false;
    osc.formant = false;
    osc.syncGain = 1.0f;

    // A frame can hold several cycles, so it must be read that much slower to keep the pitch: four
    // cycles at 440 Hz need 110 frames a second.
    if (table != nullptr && slot >= 2)
        f /= std::max (table->cyclesPerFrame, 0.0001f);
    osc.frequency = std::isfinite (f) ? f : 0.0f;

    if (slot < 2)
    {
        // Harder sync is turned down slightly, from no cut at 0.53 to 3.5 dB from about 0.9; 0.7
        // gives about 1.6 dB.
        if (slot == 1)
            osc.syncGain = std::pow (10.0f, -std::clamp ((V - 0.53f) * 9.5f, 0.0f, 3.5f) / 20.0f);
        return;
    }

    // 10 lies above the highest level, 9, so unless the intensity lowers it, only the pitch limits
    // the level.
    float B = 10.0f;
    float bandFrequency = osc.frequency;
    bool bendAmount = false;
    switch (std::clamp ((int) sound.oscMode[(size_t) index], 0, 4))
    {
        case 0:
            if (V < 0.999f)
            {
                // Here intensity works as a low-pass: it lowers the table level, measured in
                // octaves above the oscillator. At 100 Hz and 0.5, B is about 4.19, v about 10.48,
                // and the gain lies between -0.5 and -0.3 dB, at about -0.4.
                B = std::log2 (33488.0f / std::max (osc.frequency, 1.0f)) * V;
                static const float gains[] = { -6.0f, -5.1f, -4.4f, -3.6f, -2.8f, -2.0f, -1.6f,
                                               -1.2f, -0.9f, -0.7f, -0.5f, -0.3f, -0.1f, 0.0f };
                // Stopping below 13 keeps i + 1 within the 14 gains.
                const float v = std::clamp (B / 0.4f, 0.0f, 12.999f);
                const int i = (int) v;
                const float dB = gains[i] + (gains[i + 1] - gains[i]) * (v - (float) i);
                osc.spectralGain = std::pow (10.0f, dB / 20.0f);
            }
            break;
        case 1: case 2: case 3:
        {
            // Modes 1 and 3 each bend one way over the whole knob; mode 2 does both, with its rest
            // position at 0.5. Exponent 1 means no bend, growing to 4 on the plus side and 2.92 on
            // the other.
            const int mode = (int) sound.oscMode[(size_t) index];
            float a = V;
            bool plus = mode == 1;
            if (mode == 2)
            {
                a = std::abs (V - 0.5f) * 2.0f;
                plus = V >= 0.5f;
            }
            const float rest = mode == 2 ? 0.5f : 0.0f;
            bendAmount = std::abs (V - rest) > 0.001f;
            if (a > 0.0f)
            {
                osc.shaping = true;
                osc.plusSide = plus;
                osc.exponent = plus ? std::exp2 (2.0f * a) : std::pow (2.92f, a);
            }
            break;
        }
        case 4:
            osc.formant = true;
            osc.formantRatio = std::exp2 (4.0f * V);
            // Reading the frame faster raises its harmonics by the same ratio, so the level must
            // be chosen for the raised frequency. A ratio of 16 costs four octaves.
            bandFrequency *= osc.formantRatio;
            break;
        default: break;
    }

    // Picks the level by how often the oscillator frequency fits under 0.45 of the sample rate. At
    // 48000 Hz and 100 Hz, c is log2(217), about 7.76, so L is 7.26: levels 7 and 8, with a
    // quarter of the way to 8. A bent phase takes level 9 at any pitch.
    const float c = std::log2 (std::max (sampleRate * 0.45f / std::max (bandFrequency, 1.0f) + 1.0f, 1.0f));
    float L = bendAmount ? 9.0f : std::min (c - 0.5f, B);
    L = std::clamp (finiteOr (L, 0.0f), 0.0f, 9.0f);
    osc.levelLow = (int) L;
    osc.levelHigh = std::min (osc.levelLow + 1, 9);
    osc.levelFraction = L - (float) osc.levelLow;
}

float StormholdEngine::readOscillator (const OscillatorSetup& osc, double phase) const noexcept
{
    float z = (float) phase;
    // A double just below 1 can round up to 1.0f, and the negated test also catches NaN; either
    // would give a wrong index further down.
    if (! (z >= 0.0f && z < 1.0f))
        z = 0.0f;

    if (osc.slot < 2)
    {
        // The lower bound keeps the divisions by the phase step finite, even at frequency 0.
        const float dt = std::clamp (osc.frequency / sampleRate, 0.000001f, 0.45f);
        const float h = osc.position;
        const float l = osc.intensity;
        if (osc.slot == 0)
        {
            const float saw = 2.0f * z - 1.0f - polyBlep (z, dt);
            float pulse = 0.0f;
            // At either end the pulse would be a constant, so it is left at zero there. Its two
            // edges, at 0 and at l, each get a correction of opposite sign.
            if (l > 0.0005f && l < 0.9995f)
            {
                float shifted = z - l;
                shifted -= std::floor (shifted);
                pulse = (z < l ? -1.0f : 1.0f) - polyBlep (z, dt) + polyBlep (shifted, dt);
            }
            return saw * h + pulse * (1.0f - h);
        }

        // Hard sync: a second wave runs 1 to 64 times per cycle and restarts with it; intensity
        // 0.5 gives 8. The cap keeps its step within 0.45 of a cycle, even for high notes.
        const float o = std::min (std::exp2 (6.0f * l), 0.45f / dt);
        const float s = o * z;
        const float n = std::floor (s);
        const float f = s - n;
        const float v = dt * o;
        float c = 0.0f;
        // Smooths the inner wave's own wraps. The start of the first run is left to the restart
        // correction `r`, and the end of a run counts only if the wrap comes before the restart.
        if (f < v && n > 0.0f)
            c = 2.0f * (f / v) - (f / v) * (f / v) - 1.0f;
        else if (f > 1.0f - v && o - 0.0001f > n + 1.0f)
            c = ((f - 1.0f) / v) * ((f - 1.0f) / v) + 2.0f * (f - 1.0f) / v + 1.0f;
        // The restart drops the saw from wherever it is, so the correction scales with that
        // height: a ratio of 2.5 stops halfway and takes half. A whole ratio ends on a full wrap
        // and takes all of it.
        const float fracO = o - std::floor (o);
        const float r = polyBlep (z, dt) * (fracO < 0.0001f ? 1.0f : fracO);
        float square = f < 0.5f ? -1.0f : 1.0f;
        // The last run may be cut before its middle, and then the rising edge doesn't happen and
        // needs no correction.
        if (o > n + 0.5f)
        {
            float edge = f - 0.5f;
            edge -= std::floor (edge);
            square += polyBlep (edge, v);
        }
        square -= c;
        // The square falls at the restart only if it was in its high half by then.
        if (fracO < 0.0001f || fracO >= 0.5f)
            square -= polyBlep (z, dt);
        const float saw = 2.0f * f - 1.0f - c - r;
        return (saw * h + square * (1.0f - h)) * osc.syncGain;
    }

    const Wavetable& table = *osc.table;
    float w = 1.0f;
    if (osc.shaping)
    {
        // Bends the phase towards the ends of the cycle, so with exponent 2 a phase of 0.25 reads
        // at 0.125. The other side bends towards the middle, giving 0.375. The points 0, 0.5 and 1
        // stay put, so the pitch holds.
        if (osc.plusSide)
            z = z < 0.5f ? std::pow (2.0f * z, osc.exponent) / 2.0f : 1.0f - std::pow (2.0f * (1.0f - z), osc.exponent) / 2.0f;
        else
        {
            const float u = 2.0f * z - 1.0f;
            z = (u < 0.0f ? -1.0f : 1.0f) * std::pow (std::abs (u), osc.exponent) / 2.0f + 0.5f;
        }
    }
    else if (osc.formant)
    {
        // The frame is cut off wherever it is when the cycle ends. This window is zero at both
        // ends of the cycle and hides that jump; it must be taken from the phase before `z` is
        // replaced.
        w = 0.5f - 0.5f * (float) std::cos (twoPi * z);
        const float y = z * osc.formantRatio + 0.5f;
        z = y - std::floor (y);
    }
    // Bending can round to exactly 1, which is the start of the next cycle.
    if (! (z >= 0.0f && z < 1.0f))
        z = 0.0f;

    const int N = std::max ((int) table.frameCount, 1);
    // Position runs across the frames: with 5 frames, 0.6 gives 2.4, so frame 2 blended 0.4 of the
    // way into frame 3.
    const float d = (float) (N - 1) * osc.position;
    const int a = std::min ((int) d, N - 1);
    const int b = std::min (a + 1, N - 1);
    const float t = d - (float) a;
    const float scaled = z * (float) frameLength;
    const int k = std::min ((int) scaled, frameLength - 1);
    const float u = scaled - (float) k;

    auto at = [&] (int frame, int levelIndex) {
        const float* x = table.level (frame, levelIndex);
        // `k` can be the last sample of the frame, so every level must have one more sample after
        // its frameLength samples.
        return x[k] + (x[k + 1] - x[k]) * u;
    };
    auto frameValue = [&] (int frame) {
        float v = at (frame, osc.levelLow);
        if (osc.levelFraction > 0.0f)
            v += (at (frame, osc.levelHigh) - v) * osc.levelFraction;
        return v;
    };
    float value = frameValue (a);
    if (t > 0.0f && b != a)
        value += (frameValue (b) - value) * t;
    return value * osc.spectralGain * w;
}

// Runs the inserts placed at this point of the voice, in slot order when both share it. Positions:
// 1 and 2 before each filter, 3 after filter 1, 4 on the way from filter 1 to filter 2, 5 after
// filter 2, 6 in the feedback path, 7 after the filter mix.
float StormholdEngine::runInserts (StormholdVoice& voice, int position, float x) noexcept
{
    for (int i = 0; i < 2; ++i)
    {
        const int type = sound.insertType[(size_t) i];
        if (! sound.insertOn[(size_t) i] || type < 1 || type > 8 || sound.insertPosition[(size_t) i] != position)
            continue;
        x = processInsert (voice.inserts[(size_t) i], type, x, voice.knobValues[(size_t) (knob::insert1Knob1 + 2 * i + 1)]);
    }
    return x;
}

// Adds one voice to buffers that already hold the others. Knobs and frequencies are fixed within a
// sub-block; the gain and the modulation oscillator move with each sample.
void StormholdEngine::renderVoice (StormholdVoice& voice, float* outL, float* outR, float* bypassL, float* bypassR,
                                   int numSamples, double bpm) noexcept
{
    const float sr = sampleRate;
    for (int offset = 0; offset < numSamples && voice.active;)
    {
        const int n = std::min (subBlockLength, numSamples - offset);
        const float dt = (float) n / sr;

        // 1-4: envelopes, internal envelopes, pages, then every knob.
        evaluateKnobs (voice, knob::envVelocity, knob::envRelease + 3);
        // The envelopes' own knobs were evaluated just before, from sources as the last sub-block
        // left them, so an envelope that modulates its own times acts one sub-block late. Pages
        // follow the envelopes and see their new values.
        for (int j = 0; j < 4; ++j)
            advanceEnvelope (voice.envelopes[(size_t) j], sound.env[(size_t) j], voice.knobValues.data(), j, dt);
        for (int k = 0; k < 5; ++k)
            advanceInternalEnvelope (voice.internal[(size_t) k], sound.intEnvAttack[(size_t) k], sound.intEnvRelease[(size_t) k], dt);
        evaluateKnobs (voice, knob::modRate, knob::modRestart + 3);
        for (int j = 0; j < 4; ++j)
            advancePage (voice.pages[(size_t) j], sound, voice.knobValues.data(), j, n, sr, bpm);
        // Evaluated again in full now that all sources have moved; the rest of the sub-block reads
        // only these values.
        evaluateKnobs (voice, 0, numKnobs - 1);
        const auto& kv = voice.knobValues;

        // 5: the amplifier's target.
        const auto& ampSlot = sound.ampMods.slots[0];
        // With no source, or with the amplifier switched off, the voice simply opens and closes
        // with the key.
        const bool followsGate = ampSlot.source < 0 || ! sound.ampOn;
        float a = voice.gate ? 1.0f : 0.0f;
        if (! followsGate)
            a = std::clamp (sourceValue (voice, ampSlot.source) * ampSlot.depth, 0.0f, 1.0f);
        const float targetGain = a * a;
        // A voice may end itself only if the fourth envelope drives the amplifier and has
        // finished. The gate is tested again after the samples, so a held key keeps its voice.
        const bool mayEnd = ampSlot.source == source::envelope1 + 3 && voice.envelopes[3].stage == EnvelopeState::idle;

        // 6-8: glide, vibrato, pitch.
        if (voice.gliding)
        {
            voice.glideElapsed += dt;
            if (voice.glideElapsed < voice.glideTime)
            {
                // Moves fast at first and settles slowly: halfway through the time, r is 0.5 and
                // about 71% of the way is done.
                const float r = 1.0f - voice.glideElapsed / voice.glideTime;
                voice.pitch = voice.glideStart + (voice.glideTarget - voice.glideStart) * (1.0f - std::pow (r, 1.8f));
            }
            else
            {
                voice.pitch = voice.glideTarget;
                voice.gliding = false;
            }
        }
        const float vibratoRate = vibratoRateOfKnob (kv[(size_t) knob::vibratoRate]);
        float vibratoPhase;
        if (sound.vibMono)
        {
            // One phase for all voices: the shared one moves once per block
            // (in renderVoices); a voice reads it at its own place in the block.
            vibratoPhase = (float) wrapPhase (sharedVibratoPhase + vibratoRate * (float) (offset + n) / sr);
        }
        else
        {
            voice.vibratoPhase = (float) wrapPhase (voice.vibratoPhase + vibratoRate * dt);
            vibratoPhase = voice.vibratoPhase;
        }
        const float vib = (float) std::sin (twoPi * vibratoPhase);
        const float P = voice.pitch;
        // `bendDown` is a negative number of semitones, so its sign is turned: a full bend down
        // with -2 gives -2.
        const float bend = pitchBend >= 0.0f ? pitchBend * sound.bendUp : pitchBend * -sound.bendDown;
        const float R = bend + P + sound.tune + voice.uniPitchOffset + 2.0f * kv[(size_t) knob::vibratoDepth] * vib;

        // 9-12: key bases and frequencies.
        OscillatorSetup osc[3];
        for (int i = 0; i < 3; ++i)
        {
            float keyBase = R;
            switch (std::clamp ((int) sound.oscKeytrack[(size_t) i], 0, 2))
            {
                // R - P drops the key but keeps bend, tuning, unison and vibrato, so an oscillator
                // on a fixed note still follows the wheel. Mode 2 puts the key back through the
                // curve.
                case 0: keyBase = R - P + 64.0f; break;
                case 2: keyBase = R - P + evaluateKeyCurve (sound.oscCurve, P); break;
                default: break;
            }
            const float pitchKnob = kv[(size_t) (knob::oscBase + knob::oscStride * i + knob::oscPitch)];
            // The pitch knob rests at 0.5 and spans 128 semitones, so 0.59375 is one octave up.
            setUpOscillator (osc[i], i, voice, noteFrequency ((pitchKnob - 0.5f) * 128.0f + keyBase));
        }
        const float modBase = sound.oscKeytrack[3] != 0 ? R : R - P + 64.0f;
        const float modFrequency = noteFrequency ((kv[(size_t) knob::modOscPitch] - 0.5f) * 128.0f + modBase);
        const float keyFrequency = noteFrequency (sound.oscKeytrack[4] != 0 ? R : 64.0f);

        // 13: filters.
        bool filterActive[2];
        for (int f = 0; f < 2; ++f)
        {
            int type = sound.filterOn[(size_t) f] ? (int) sound.filterType[(size_t) f] : 0;
            if (type < 0 || type > filtertype::acid)
                type = 0;
            float cutoffKnob = kv[(size_t) (knob::filter1Cutoff + 3 * f)];
            const int keytrack = std::clamp ((int) sound.filterKeytrack[(size_t) f], 0, 2);
            // A curve value of 60 leaves the cutoff alone; 72 raises the knob by 0.1.
            if (keytrack > 0)
                cutoffKnob += (evaluateKeyCurve (sound.fltCut[(size_t) (keytrack - 1)], P) - 60.0f) / 120.0f;
            setFilter (voice.filters[(size_t) f], type, cutoffKnob, kv[(size_t) (knob::filter1Cutoff + 3 * f + 1)],
                       kv[(size_t) (knob::filter1Cutoff + 3 * f + 2)]);
            filterActive[f] = type != 0;
        }
        for (int i = 0; i < 2; ++i)
            if (sound.insertOn[(size_t) i])
                prepareInsert (voice.inserts[(size_t) i], sound.insertType[(size_t) i], kv[(size_t) (knob::insert1Knob1 + 2 * i)],
                               kv[(size_t) (knob::insert1Knob1 + 2 * i + 1)], keyFrequency);

        // 14: gains.
        const float noiseLevel = sound.noiseOn ? kv[(size_t) knob::noiseAmp] * kv[(size_t) knob::noiseAmp] : 0.0f;
        const float feedbackLevel = sound.feedbackOn && sound.feedbackTap != 0
                                        ? kv[(size_t) knob::feedbackAmp] * kv[(size_t) knob::feedbackAmp]
                                        : 0.0f;
        float into1[5], into2[5];
        const int routingKnobs[5] = { knob::oscBase + knob::oscRouting, knob::oscBase + knob::oscStride + knob::oscRouting,
                                      knob::oscBase + 2 * knob::oscStride + knob::oscRouting, knob::noiseRouting,
                                      knob::feedbackRouting };
        for (int s = 0; s < 5; ++s)
        {
            const float r = kv[(size_t) routingKnobs[s]];
            // At 0.5 a source feeds both paths in full. Turning away lowers only one: 0.25 gives
            // half to the first and all to the second.
            into1[s] = std::min (2.0f * r, 1.0f);
            into2[s] = std::min (2.0f * (1.0f - r), 1.0f);
        }
        const float serPar = kv[(size_t) knob::serPar];
        // Sine and cosine keep the summed power constant across the knob. At 1 filter 2 hears only
        // filter 1 (series), at 0 only its own input (parallel).
        const float sS = std::sin (serPar * halfPi), sP = std::cos (serPar * halfPi);
        const float mix = kv[(size_t) knob::filterMix];
        const float m1 = std::sin (mix * halfPi), m2 = std::cos (mix * halfPi);
        // 0.8 is unity gain; the top of the knob gives 1.5625.
        const float out1 = (kv[(size_t) knob::filter1Out] / 0.8f) * (kv[(size_t) knob::filter1Out] / 0.8f);
        const float out2 = (kv[(size_t) knob::filter2Out] / 0.8f) * (kv[(size_t) knob::filter2Out] / 0.8f);
        const float u = std::clamp (voice.uniPanOffset * 0.5f + kv[(size_t) knob::pan], 0.0f, 1.0f);
        const float panL = std::cos (u * halfPi), panR = std::sin (u * halfPi);
        const float ringAmount = sound.modOscOn ? kv[(size_t) knob::modOscRing] : 0.0f;
        const float phaseAmount = sound.modOscOn ? kv[(size_t) knob::modOscPhase] * 1.5f : 0.0f;
        const float positionAmount = sound.modOscOn ? kv[(size_t) knob::modOscPosition] : 0.0f;
        const float fmDepth = sound.modOscOn ? kv[(size_t) knob::modOscFilterFm] * kv[(size_t) knob::modOscFilterFm] * 7470.0f : 0.0f;
        const float bypass = sound.bypassOn ? kv[(size_t) knob::bypassAmount] * kv[(size_t) knob::bypassAmount] : 0.0f;
        const int bypassSource = std::clamp ((int) sound.bypassSource, 0, 3);
        const int ringTarget = sound.ringModTarget, phaseTarget = sound.phaseModTarget, positionTarget = sound.positionModTarget;
        const bool ringUsed = ringAmount != 0.0f && ringTarget >= 1 && ringTarget <= 3;
        const bool positionUsed = positionAmount != 0.0f && positionTarget >= 1 && positionTarget <= 3;
        const bool phaseUsed = phaseAmount != 0.0f && phaseTarget >= 1 && phaseTarget <= 3;
        int fmFilter = -1;
        if (sound.filterFmTarget >= 1 && sound.filterFmTarget <= 2 && fmDepth > 0.0f)
        {
            const int f = sound.filterFmTarget - 1;
            // Filter modulation needs a running filter that supports it; otherwise the index stays
            // -1 and the sample loop skips it.
            if (filterActive[f] && voice.filters[(size_t) f].fmCapable)
                fmFilter = f;
        }
        const float fadeStep = 1.0f / (sr * 0.004f);
        float gain = voice.ampGain;
        // The gain moves in a straight line to the target over the sub-block, so stepwise control
        // values cause no clicks.
        const float gainStep = (targetGain - voice.ampGain) / (float) n;
        const double modIncrement = (double) modFrequency / sr;
        double increments[3];
        bool computed[3];
        for (int i = 0; i < 3; ++i)
        {
            increments[i] = (double) osc[i].frequency / sr;
            // An oscillator turned down in the mix must still be computed when the bypass takes
            // its signal from it.
            computed[i] = osc[i].level != 0.0f || (bypassSource == i && bypass > 0.0f && osc[i].hasSound);
        }
        const bool noiseComputed = noiseLevel != 0.0f || (bypassSource == 3 && bypass > 0.0f && sound.noiseOn);
        // Share of a new random value per sample: the knob at 0 draws one every 64 samples, at 0.5
        // one every 8, and at 1 almost one per sample.
        const double noiseRate = std::min (std::exp2 ((kv[(size_t) knob::noiseColor] - 1.0) * 6.0), 0.9993);

        // 15: the samples.
        for (int s = 0; s < n; ++s)
        {
            voice.phase[3] = wrapPhase (voice.phase[3] + modIncrement);
            const double modPhase = voice.phase[3];
            // One sine serves both ring and position modulation. It is read a fixed time of 8.7 /
            // 44100 s behind the phase, whereas phase modulation lags by a fixed part of a cycle.
            const float q = ringUsed || positionUsed ? (float) std::sin (twoPi * (modPhase - 8.7 / 44100.0 * modFrequency)) : 0.0f;
            const float pm = phaseUsed ? (float) std::sin (twoPi * (modPhase - 0.085)) * phaseAmount : 0.0f;
            if (fmFilter >= 0)
                setFilterFmCutoff (voice.filters[(size_t) fmFilter], (float) std::sin (twoPi * modPhase) * fmDepth);

            float raw[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            float contribution[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
            for (int i = 0; i < 3; ++i)
            {
                // The phase moves on even when the oscillator isn't computed, so it is in the
                // right place when its level comes up.
                voice.phase[(size_t) i] = wrapPhase (voice.phase[(size_t) i] + increments[i]);
                if (! computed[i] || ! osc[i].hasSound)
                    continue;
                const double readPhase = phaseTarget == i + 1 ? wrapPhase (voice.phase[(size_t) i] + pm) : voice.phase[(size_t) i];
                // A copy, so that the position modulation of this sample doesn't build up over the
                // following ones.
                auto setup = osc[i];
                if (positionTarget == i + 1 && positionUsed)
                    setup.position = clampUnit (setup.position + q * positionAmount);
                float sample = readOscillator (setup, readPhase);
                if (ringTarget == i + 1 && ringUsed)
                    sample *= 1.0f - ringAmount + ringAmount * q;
                // Taken before the level is applied, since the bypass has an amount of its own.
                raw[i] = sample;
                contribution[i] = sample * osc[i].level;
            }

            if (noiseComputed)
            {
                voice.noisePhase += noiseRate;
                // The rate is below 1, so at most one value is drawn per sample. In between, the
                // output runs in a straight line from the previous value to the next.
                while (voice.noisePhase >= 1.0)
                {
                    voice.noisePhase -= 1.0;
                    auto& seed = voice.noiseSeed;
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    voice.noisePrev = voice.noiseNext;
                    voice.noiseNext = (float) (seed & 0xFFFFFFu) / 8388607.5f - 1.0f;
                }
                raw[3] = voice.noisePrev + (voice.noiseNext - voice.noisePrev) * (float) voice.noisePhase;
                contribution[3] = raw[3] * noiseLevel;
            }

            // This is the output of the previous sample; that delay of one sample is what makes
            // the loop computable.
            float fb = voice.feedbackSample;
            if (feedbackLevel != 0.0f)
                fb = runInserts (voice, 6, fb);
            contribution[4] = fb * feedbackLevel;

            float in1 = 0.0f, in2 = 0.0f;
            for (int i = 0; i < 5; ++i)
            {
                in1 += contribution[i] * into1[i];
                in2 += contribution[i] * into2[i];
            }
            in1 = runInserts (voice, 1, in1);
            in2 = runInserts (voice, 2, in2);
            float x1 = (filterActive[0] ? processFilter (voice.filters[0], in1) : in1) * out1;
            x1 = runInserts (voice, 3, x1);
            // Kept before position 4, so an insert there colours only what enters filter 2 and not
            // filter 1's share of the mix.
            const float y1 = x1;
            x1 = runInserts (voice, 4, x1);
            const float into = x1 * sS + in2 * sP;
            float x2 = (filterActive[1] ? processFilter (voice.filters[1], into) : into) * out2;
            x2 = runInserts (voice, 5, x2);
            // Tap 1 takes the signal after filter 1, 2 after filter 2, 3 after the mix and its
            // insert, 4 after the amplifier. Each passes through the limiter before it is stored.
            if (sound.feedbackTap == 1)
                voice.feedbackSample = limitFeedback (y1);
            else if (sound.feedbackTap == 2)
                voice.feedbackSample = limitFeedback (x2);
            float z = y1 * m1 + x2 * m2;
            z = runInserts (voice, 7, z);
            if (sound.feedbackTap == 3)
                voice.feedbackSample = limitFeedback (z);
            gain += gainStep;
            const float out = z * gain * voice.fadeGain;
            if (sound.feedbackTap == 4)
                voice.feedbackSample = limitFeedback (out);
            outL[offset + s] += out * panL;
            outR[offset + s] += out * panR;
            if (bypass > 0.0f)
            {
                // The bypass skips filters, inserts and pan, but still follows the amplifier and
                // the fade, so it ends with its voice.
                const float d = bypass * raw[bypassSource] * gain * voice.fadeGain * 1.12f;
                bypassL[offset + s] += d;
                bypassR[offset + s] += d;
            }
            if (voice.fadingOut)
            {
                voice.fadeGain -= fadeStep;
                if (voice.fadeGain <= 0.0f)
                {
                    // The rest of the sub-block still runs, silently, since the gain stays at 0;
                    // the outer loop then stops.
                    voice.fadeGain = 0.0f;
                    voice.active = false;
                }
            }
        }

        // Set exactly, so rounding in the ramp doesn't add up from one sub-block to the next.
        voice.ampGain = targetGain;
        if (mayEnd && ! voice.gate)
            voice.active = false;
        offset += n;
    }
}

//==============================================================================
void StormholdEngine::renderVoices (float* outL, float* outR, float* bypassL, float* bypassR, int numSamples,
                                    double bpm) noexcept
{
    if (numSamples <= 0)
        return;
    // The buffers are overwritten, not added to; whatever the caller had in them is lost.
    std::fill (outL, outL + numSamples, 0.0f);
    std::fill (outR, outR + numSamples, 0.0f);
    std::fill (bypassL, bypassL + numSamples, 0.0f);
    std::fill (bypassR, bypassR + numSamples, 0.0f);
    const double tempo = bpm > 0.0 ? bpm : (double) sound.bpm;

    // Delay lines allocated elsewhere are picked up here, at a block boundary. The comparison
    // limits the work to blocks where the pointer has changed.
    if (auto* lines = delayLines.load (std::memory_order_acquire); lines != attachedDelayLines)
    {
        attachedDelayLines = lines;
        for (size_t v = 0; v < voices.size(); ++v)
            for (size_t i = 0; i < 2; ++i)
            {
                auto& insert = voices[v].inserts[i];
                insert.delayLine = lines != nullptr ? lines + (v * 2 + i) * (size_t) delayLineLength : nullptr;
                insert.delayLength = lines != nullptr ? delayLineLength : 0;
                insert.delayDirty = true;
            }
    }

    for (auto& voice : voices)
        if (voice.active)
            renderVoice (voice, outL, outR, bypassL, bypassR, numSamples, tempo);

    // Moved only after all voices have rendered, because each of them reads it as the phase at the
    // start of the block.
    if (sound.vibMono)
        sharedVibratoPhase = (float) wrapPhase (sharedVibratoPhase
                                               + vibratoRateOfKnob (globalKnob (knob::vibratoRate)) * (float) numSamples / sampleRate);

    // Read after the voices so that the newest voice's current sources count. The order must match
    // that in which the master stage reads them.
    master.knobValues = { globalKnob (knob::eqLow), globalKnob (knob::eqPeak), globalKnob (knob::eqPeakFreq),
                          globalKnob (knob::eqHigh), globalKnob (knob::masterVolume) };
    for (int i = 0; i < 8; ++i)
        fxKnobOffsets[(size_t) i] = globalKnob (knob::fx1DryWet + i) - sound.knobs[(size_t) (knob::fx1DryWet + i)];
}

void StormholdEngine::renderMaster (float* left, float* right, const float* bypassL, const float* bypassR, int numSamples,
                                    double bpm, const float* offsets) noexcept
{
    if (numSamples <= 0)
        return;
    // A false result leads to the voice states being emptied, so that whatever spoiled the output
    // isn't fed into the next block.
    if (! master.process (sound, left, right, bypassL, bypassR, numSamples, bpm, offsets))
        clearVoiceStates();
}

void StormholdEngine::render (float* left, float* right, int numSamples, double bpm) noexcept
{
    // Pieces must fit the scratch buffers: with a block size of 512, 1200 samples run as 512, 512
    // and 176.
    const int piece = std::max (std::min (maxBlock, (int) scratchBypassLeft.size()), 1);
    // Before `prepare` there are no scratch buffers, so the output is silence.
    if (scratchBypassLeft.empty())
    {
        std::fill (left, left + std::max (numSamples, 0), 0.0f);
        std::fill (right, right + std::max (numSamples, 0), 0.0f);
        return;
    }
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (piece, numSamples - done);
        // Both calls belong to the same piece: the second uses the bypass signal and effect
        // offsets the first has just written.
        renderVoices (left + done, right + done, scratchBypassLeft.data(), scratchBypassRight.data(), n, bpm);
        renderMaster (left + done, right + done, scratchBypassLeft.data(), scratchBypassRight.data(), n, bpm,
                      fxKnobOffsets.data());
        done += n;
    }
}
} // namespace brvl_stormhold::stormhold
