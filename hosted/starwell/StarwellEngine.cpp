/*
 * Turns MIDI and the input signal into finished stereo sound. processBlock() cuts the buffer into
 * pieces of the prepared size; processPiece() renders the voices up to each event before applying
 * it, then runs the piece through DC blocking, effects, gain and soft limiting. Voices,
 * arpeggiator and effects read numbered parameter values through reader(), refreshed once per
 * piece. Voice output replaces the input in the buffer, so the input and the vocoder's modulator
 * travel in side buffers indexed from the start of the piece. prepare() has to run first, as it
 * sizes those buffers.
 */
#include "hosted/starwell/StarwellEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_starwell::starwell
{
namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

// division counts from 1 and is clamped to the table: 10 is one beat and 34 is 48 beats. The
// entries are not in order of length, as 11 (8/3 beats) is longer than 12 (3/2), so a larger
// division need not mean a longer time.
double starwellSyncBeats (int division) noexcept
{
    static constexpr double beats[34] = { 1.0 / 6, 1.0 / 8, 1.0 / 3, 1.0 / 4, 2.0 / 3, 3.0 / 8, 1.0 / 2, 4.0 / 3, 3.0 / 4,
                                          1,       8.0 / 3, 3.0 / 2, 2,       16.0 / 3, 3,      4,       32.0 / 3, 6,
                                          8,       64.0 / 3, 12,     80.0 / 3, 16,     18,      112.0 / 3, 20,     128.0 / 3,
                                          24,      28,      30,      32,      36,      42,      48 };
    return beats[std::clamp (division, 1, 34) - 1];
}

// At 120 bpm division 10 lasts 0.5 s. Tempos under 20 count as 20, which keeps the divisor away
// from zero.
double syncedSeconds (int division, double bpm) noexcept
{
    return 60.0 / std::max (bpm, 20.0) * starwellSyncBeats (division);
}

// One cycle per synced length: division 10 at 120 bpm gives 2 Hz. The 1 ms floor limits the rate
// to 1000 Hz.
float syncedRateHz (int division, double bpm) noexcept
{
    return (float) (1.0 / std::max (syncedSeconds (division, bpm), 0.001));
}

float starwellDelaySeconds (int delayTime, int delaySync, double bpm) noexcept
{
    // Sync 0 means a free time that starts at 2 ms; other values are beat divisions that follow
    // the tempo.
    return delaySync == 0 ? starwellUnsigned (delayTime) * 2.4f + 0.002f : (float) syncedSeconds (delaySync, bpm);
}

//==============================================================================
bool StarwellNoteList::contains (int note) const noexcept
{
    // Only the first size entries count; whatever lies behind them is left over.
    return std::find (notes.begin(), notes.begin() + size, note) != notes.begin() + size;
}

// Drops a note that is already listed or that arrives when the list is full. New notes go last, so
// the list keeps the order of playing, which some arpeggiator orderings use.
void StarwellNoteList::add (int note) noexcept
{
    if (size < (int) notes.size() && ! contains (note))
        notes[(size_t) size++] = note;
}

// Closes the gap and keeps the order of the rest. A note that is not listed changes nothing.
void StarwellNoteList::remove (int note) noexcept
{
    size = (int) (std::remove (notes.begin(), notes.begin() + size, note) - notes.begin());
}

//==============================================================================
void StarwellVoice::seed (std::uint64_t s) noexcept
{
    // Each generator gets its own seed derived from s, so that noise and LFOs do not all draw the
    // same sequence. The products may wrap, which is well defined for unsigned values.
    random = brimvale::Lcg48 (s);
    noise.random = brimvale::Lcg48 (s * 3 + 1);
    lfos[0].random = brimvale::Lcg48 (s * 5 + 2);
    lfos[1].random = brimvale::Lcg48 (s * 7 + 3);
}

void StarwellVoice::prepare (double rate) noexcept
{
    sampleRate = rate;
    for (auto& o : oscillators)
        o.sampleRate = rate;
    noise.sampleRate = rate;
    filter.sampleRate = rate;
    for (auto& e : envelopes)
        e.sampleRate = rate;
    for (auto& l : lfos)
        l.sampleRate = rate;
    reset();
}

// Silences the voice at once, without a release stage. glidePitch is kept, so a later glide can
// still start from the old pitch.
void StarwellVoice::reset() noexcept
{
    for (auto& o : oscillators)
        o.setPhases (0.0f);
    filter.reset();
    for (auto& e : envelopes)
    {
        e.stage = StarwellEnvelope::idle;
        e.level = 0.0f;
    }
    for (auto& l : lfos)
        l.reset();
    gate = false;
}

void StarwellVoice::start (int newNote, float newVelocity, float newDetune, float newPan) noexcept
{
    // Has to be read before gate is set below, or a fresh note would be taken for a legato one.
    const bool legato = gate && envelopes[0].isActive();
    velocity = newVelocity;
    detuneCents = newDetune;
    pan = newPan;
    note = newNote;
    gate = true;

    // A bit mask: 4 belongs to the first envelope, 2 to the second and 1 to the third. For an
    // envelope whose bit is set, a legato note passes false as the last argument of start(); a
    // value of 5 covers the first and third.
    const int triggering = p.value (238);
    auto settingsAt = [this] (int base, int delayNumber, int keyNumber, int repeatNumber, int timeNumber,
                              int rateNumber) {
        StarwellEnvelopeSettings s;
        s.attack = p.value (base);
        s.decay = p.value (base + 1);
        s.sustain = p.value (base + 2);
        s.release = p.value (base + 3);
        s.velocity = p.u (base + 4);
        // A delayNumber of 0 marks an envelope without a delay parameter, as in the first of the
        // three calls below.
        s.delay = delayNumber > 0 ? p.value (delayNumber) : 0;
        s.keyTrack = p.u (keyNumber);
        s.adRepeat = p.value (repeatNumber);
        s.sustainTime = p.value (timeNumber);
        s.sustainRate = p.s (rateNumber);
        return s;
    };
    const StarwellEnvelopeSettings settings[3] = { settingsAt (201, 0, 208, 209, 210, 212),
                                                   settingsAt (214, 219, 220, 221, 222, 224),
                                                   settingsAt (226, 231, 232, 233, 234, 236) };
    for (int e = 0; e < 3; ++e)
    {
        const bool single = (triggering & (4 >> e)) != 0;
        envelopes[e].start (settings[e], velocity, note, ! (single && legato));
    }

    const int trigger[2] = { 158, 172 }, delayTrigger[2] = { 156, 170 };
    for (int l = 0; l < 2; ++l)
    {
        // Two independent switches per LFO: this one restarts the wave, the next restarts its
        // delay and fade-in. Without them the LFO runs on through the new note.
        if (p.value (trigger[l]) == 1)
            lfos[l].phase = 0.0f;
        if (p.value (delayTrigger[l]) == 0)
        {
            lfos[l].delayCounter = 0;
            lfos[l].fadeLevel = 0.0f;
        }
    }

    targetPitch = (float) note;
    // Chooses where the glide begins. Types 2 to 9 start at a fixed distance from the new note:
    // type 7 on note 60 starts at 67 and falls to 60. Type 1 glides only on legato notes. With
    // other types glidePitch is left alone, so the glide starts from the voice's last pitch.
    const int glideType = p.value (276);
    static constexpr int glideOffsets[8] = { -2, 2, -5, 5, -7, 7, -12, 12 };
    if (p.value (272) == 0)
        glidePitch = (float) note;
    else if (glideType >= 2 && glideType <= 9)
        glidePitch = (float) (note + glideOffsets[glideType - 2]);
    else if (glideType == 1 && ! legato)
        glidePitch = (float) note;

    // A value above 0 sets one common phase for all three oscillators, such as 64 / 128 = 0.5. At
    // 0 each oscillator's own switch (35, 75 or 115) decides whether it restarts at 0 or keeps its
    // running phase.
    const int startPhase = p.value (121);
    for (int k = 0; k < 3; ++k)
    {
        if (startPhase > 0)
            oscillators[k].setPhases (std::min (0.999f, (float) startPhase / 128.0f));
        else if (p.value (35 + 40 * k) > 0)
            oscillators[k].setPhases (0.0f);
    }
    // A random point in the drift cycle, so that voices do not pick new drift values at the same
    // moment.
    driftPhase = random.nextFloat();
}

// The gate drops in either case, but the envelopes enter release only when parameter 327 is 0;
// otherwise they run their own course after the key is up.
void StarwellVoice::release() noexcept
{
    gate = false;
    if (p.value (327) == 0)
        for (auto& e : envelopes)
            e.release();
}

// Computes one sample of the voice. Envelopes go first, since envelope 3 bends the LFO rates; LFOs
// and glide then set the pitch, and the oscillators feed the cross-modulation, the mix, the
// filter, the first envelope's level and the pan, in that order. The modulator output bypasses
// filter and envelope.
void StarwellVoice::tick (float inLeft, float inRight, float& outLeft, float& outRight, float& modulator) noexcept
{
    const float env1 = envelopes[0].tick();
    const float env2 = envelopes[1].tick();
    const float env3 = envelopes[2].tick();
    const float at = aftertouch;

    auto lfoRate = [this] (int sync, int speed, int range) {
        const int division = p.value (sync);
        return division > 0 ? syncedRateHz (division, tempo) : lfoRateHz (p.value (speed), p.value (range));
    };
    // The depths act in octaves: a depth and source of 1 multiply the rate by 2^4 = 16, and depths
    // add up before the power is taken.
    const float rate1 = lfoRate (160, 147, 159)
                        * std::exp2 (4.0f * p.s (149) * env3 + 4.0f * p.s (152) * wheel + 4.0f * p.s (151) * at);
    const float rate2 = lfoRate (174, 161, 173)
                        * std::exp2 (4.0f * p.s (166) * wheel + 4.0f * p.s (163) * env3 + 4.0f * p.s (165) * at);
    const float lfo1 = lfos[0].tick (rate1, p.value (157), p.value (148), p.value (154) != 0, p.s (150), p.u (153));
    const float lfo2 = lfos[1].tick (rate2, p.value (171), p.value (162), p.value (168) != 0, p.s (164), p.u (167));

    // A new random offset is drawn every 1 / 0.6 = 1.67 s and held in between. At full amount it
    // stays within 0.04 semitones, or 4 cents.
    driftPhase += (float) (0.6 / sampleRate);
    if (driftPhase >= 1.0f)
    {
        driftPhase -= 1.0f;
        driftValue = 2.0f * random.nextFloat() - 1.0f;
    }
    const float drift = p.u (274) * driftValue * 0.04f;

    const int portaTime = p.value (272);
    if (portaTime > 0)
    {
        // Glide time in samples, from about 2 ms up to 10 s at 127.
        const float n = (float) std::max (std::pow (5000.0, portaTime / 127.0) * 0.002 * sampleRate, 1.0);
        const float difference = targetPitch - glidePitch;
        // Mode 1 closes a fixed share of the gap per sample, so it slows down near the target. The
        // other mode moves at a steady 24 semitones per n samples, so an octave takes half of n,
        // and the clamp stops it from overshooting.
        if (p.value (269) == 1)
            glidePitch += (1.0f - std::exp (-1.0f / n)) * difference;
        else
            glidePitch += std::clamp (difference, -24.0f / n, 24.0f / n);
    }
    else
        glidePitch = targetPitch;
    // Rounding gives a glide in semitone steps. glidePitch itself keeps its fraction, or a slow
    // glide could never leave its first step.
    const float pitch = p.value (268) == 1 ? std::round (glidePitch) : glidePitch;

    // Modulated amounts: a base plus env2, env3, lfo1, lfo2 and wheel depths.
    auto modulated = [&] (float base, int e2, int e3, int l1, int l2, int wh, float lo, float hi) {
        // The clamp acts on the finished sum, so opposite depths cancel first: 0.9 + 0.5 - 0.5
        // stays 0.9.
        return std::clamp (base + p.s (e2) * env2 + p.s (e3) * env3 + p.s (l1) * lfo1 + p.s (l2) * lfo2
                               + p.s (wh) * wheel,
                           lo, hi);
    };

    // The third oscillator takes part in both ring products and receives the cross-modulation, so
    // these settings keep it running even when its own level is silent.
    const bool osc3Needed = p.value (134) > 0 || p.value (140) > 0 || p.value (146) != 0 || p.value (347) != 0;
    float out[3] {}, level[3] {};
    for (int k = 0; k < 3; ++k)
    {
        const int b = 40 * k;
        // Silent means level 0 with all five depths at 64, their neutral value. A skipped
        // oscillator saves its work, holds its phase and leaves 0 in out and level.
        const bool silent = p.value (b + 5) == 0 && p.value (b + 6) == 64 && p.value (b + 7) == 64
                            && p.value (b + 8) == 64 && p.value (b + 9) == 64 && p.value (b + 10) == 64;
        if (silent && ! (k == 2 && osc3Needed))
            continue;
        // Sums the pitch in semitones. Octave, semitone and fine settings are neutral at 2, 12 and
        // 64; envelopes reach 24 semitones at full depth, LFOs and wheel 12.
        const float semis = (float) ((p.value (b + 2) - 2) * 12 + (p.value (b + 3) - 12))
                            + (float) (p.value (b + 4) - 64) / 64.0f + p.s (b + 16) * 12.0f + p.s (b + 11) * env2 * 24.0f
                            + p.s (b + 12) * env3 * 24.0f + p.s (b + 13) * lfo1 * 12.0f + p.s (b + 14) * lfo2 * 12.0f
                            + p.s (b + 15) * wheel * 12.0f + drift + pitch + bend + detuneCents / 100.0f;
        // Note 69 is 440 Hz, so 60 gives about 261.6 Hz.
        const float frequency = 440.0f * std::exp2 ((semis - 69.0f) / 12.0f);
        const float width = modulated (p.u (b + 17), b + 18, b + 21, b + 19, b + 20, b + 22, 0.02f, 0.98f);
        const float sync = modulated (p.u (b + 32), b + 33, b + 23, b + 34, b + 24, b + 25, 0.0f, 1.0f);
        const float soften = modulated (p.u (b + 38), b + 39, b + 26, b + 27, b + 28, b + 29, 0.0f, 1.0f);
        level[k] = modulated (p.u (b + 5), b + 6, b + 7, b + 8, b + 9, b + 10, 0.0f, 1.0f);
        // Types 2 and 3 replace the oscillator with the left or right input, which then passes
        // through level, mix and filter like a generated wave.
        const int type = p.value (b + 1);
        if (type == 2)
            out[k] = inLeft;
        else if (type == 3)
            out[k] = inRight;
        else
            out[k] = oscillators[k].tick (frequency, type, width, sync, p.u (b + 36), p.u (b + 37), soften);
    }

    const float noiseLevel = modulated (p.u (123), 124, 130, 131, 132, 133, 0.0f, 1.0f);
    // Parameter 348 sends the noise into the third oscillator, so it keeps the generator running
    // even at zero level.
    const bool noiseSilent = p.value (123) == 0 && p.value (124) == 64 && p.value (130) == 64 && p.value (131) == 64
                             && p.value (132) == 64 && p.value (133) == 64 && p.value (348) == 0;
    const float noiseOut = noiseSilent ? 0.0f : noise.tick (p.u (122));

    const bool fm13 = p.value (146) != 0, fm23 = p.value (347) != 0, fmNoise = p.value (348) != 0;
    // Adds the chosen sources to the third oscillator's output and saturates the sum, so it stays
    // within -1 to 1; its frequency is not changed. This comes before the ring products and the
    // modulator choice, so both use the new value.
    if (fm13 || fm23 || fmNoise)
        out[2] = std::tanh (0.7f * ((fm13 ? out[0] : 0.0f) + (fm23 ? out[1] : 0.0f) + (fmNoise ? noiseOut : 0.0f))
                            + out[2]);

    const float r13 = modulated (p.u (134), 135, 136, 137, 138, 139, 0.0f, 1.0f);
    const float r23 = modulated (p.u (140), 141, 142, 143, 144, 145, 0.0f, 1.0f);

    // Picks the vocoder's modulator from the raw oscillators. Value 0 gives silence here, and
    // renderVoices() puts the input in its place.
    switch (p.value (325))
    {
        case 1: modulator = out[0]; break;
        case 2: modulator = out[1]; break;
        case 3: modulator = out[2]; break;
        case 4: modulator = 0.7f * (out[0] + out[1]); break;
        case 5: modulator = 0.7f * (out[2] + out[0]); break;
        case 6: modulator = 0.7f * (out[2] + out[1]); break;
        case 7: modulator = noiseOut; break;
        default: modulator = 0.0f; break;
    }

    // Divides by the sum of the levels, but never by less than 1, so quiet settings are not
    // raised. Three oscillators at full level are each scaled by 0.9 / 3 = 0.3.
    const float mix = (level[0] * out[0] + level[1] * out[1] + level[2] * out[2] + noiseLevel * noiseOut
                       + r13 * out[0] * out[2] + r23 * out[1] * out[2])
                      * 0.9f / std::max (level[0] + level[1] + level[2] + noiseLevel + r13 + r23, 1.0f);

    // Cutoff in octaves above 8.1758 Hz, the pitch of note 0. The base setting alone spans 132
    // semitones: 127 gives 11 octaves, about 16.7 kHz. Key tracking is neutral at note 60.
    const float c = (p.s (177) * env3 * 96.0f + p.s (186) * env2 * 96.0f + p.s (178) * lfo1 * 48.0f
                     + p.s (176) * lfo2 * 48.0f + p.s (187) * wheel * 48.0f + p.s (193) * at * 48.0f
                     + (float) (note - 60) * p.s (175) + (float) p.value (184) * 132.0f / 127.0f)
                    / 12.0f;
    float cutoff = 8.1758f * std::exp2 (c);
    // Kept under half the sample rate, where a digital filter's range ends.
    cutoff = cutoff < 15.0f ? 15.0f : std::min (cutoff, (float) (0.48 * sampleRate));
    const float resonance = std::clamp (p.u (185) + p.s (179) * env2 + p.s (181) * env3 + p.s (180) * lfo1
                                            + p.s (182) * lfo2 + p.s (188) * wheel + p.s (194) * at,
                                        0.0f, 1.0f);
    const float filtered = filter.process (mix, cutoff, resonance, p.value (200), p.value (199), p.u (195), p.u (183),
                                           p.u (196), p.u (197));
    // Blends the unfiltered mix back in. The envelope comes afterwards, so it shapes both parts
    // alike.
    const float bypass = p.u (198);
    float y = bypass > 0.0f ? (1.0f - bypass) * filtered + bypass * mix : filtered;
    y *= env1 * unisonGain;
    // Equal-power pan: a pan of 0 gives each side 0.707.
    const float angle = (pan + 1.0f) * (float) (pi / 4.0);
    outLeft = std::cos (angle) * y;
    outRight = std::sin (angle) * y;
}

//==============================================================================
StarwellEngine::StarwellEngine()
{
    params.fill (nullptr);
    auto& system = juce::Random::getSystemRandom();
    for (auto& v : voices)
    {
        v.p = reader();
        // Each voice gets its own random seed, so their noise and drift differ.
        v.seed ((std::uint64_t) system.nextInt64());
    }
}

// Allocates everything the audio path needs and puts all state back to rest. The parameters are
// refreshed first.
void StarwellEngine::prepare (double rate, int maxBlockSize)
{
    refreshParameters();
    // A zero, negative or non-finite rate falls back to 44100, as the rate is a divisor
    // throughout.
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
    for (auto& v : voices)
    {
        v.p = reader();
        v.prepare (sampleRate);
    }
    vocoder.prepare (sampleRate);
    eq.sampleRate = sampleRate;
    eq.reset();
    comb.prepare (sampleRate);
    chorus.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    panner.sampleRate = sampleRate;
    panner.phase = 0.0f;
    // Both blockers start at 1 Hz; processPiece() sets the speed again for each piece while they
    // are on.
    for (auto* dc : { &dcA, &dcB })
    {
        dc->sampleRate = std::max (sampleRate, 8000.0);
        dc->setSpeed (1.0);
        dc->reset();
    }
    // At least 64, rounded up to a multiple of 4: 100 stays 100 and 101 becomes 104. The side
    // buffers have this length, so no piece may be longer.
    capacity = (std::max (maxBlockSize, 64) + 3) / 4 * 4;
    scratch.setSize (2, capacity);
    auxiliary.setSize (1, capacity);
    clearNotesAndArpeggiator();
}

void StarwellEngine::setTempo (double bpm) noexcept
{
    // A non-finite tempo is ignored and the previous one stays in force.
    if (std::isfinite (bpm))
        tempo = std::clamp (bpm, 20.0, 999.0);
}

int StarwellEngine::activeVoiceCount() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const StarwellVoice& v) { return v.isActive(); });
}

void StarwellEngine::reset() noexcept
{
    resetVoices();
    vocoder.prepare (sampleRate); // no allocation: clears and redesigns
    comb.lines.clear();
    chorus.reset();
    delay.reset();
    reverb.reset();
    panner.phase = 0.0f;
    dcA.reset();
    dcB.reset();
}

// Clears voices, notes, arpeggiator and EQ but leaves delay and reverb tails ringing; reset()
// clears those as well.
void StarwellEngine::resetVoices() noexcept
{
    for (auto& v : voices)
        v.reset();
    clearNotesAndArpeggiator();
    eq.reset();
}

// Forgets the notes without releasing any voice, so both callers reset the voices first. An
// arpNote of -1 means that no arpeggio note is sounding.
void StarwellEngine::clearNotesAndArpeggiator() noexcept
{
    heldNotes.clear();
    latchedNotes.clear();
    monoSize = 0;
    latchArmed = false;
    arpPhase = arpGateLeft = 0.0;
    arpStep = arpOctave = 0;
    arpNote = -1;
}


// Lets the voices fade through their own release. arpNote stays set, and runArpeggiator() ends
// that note on its next pass.
void StarwellEngine::releaseAll() noexcept
{
    for (auto& v : voices)
        if (v.isActive())
            v.release();
    heldNotes.clear();
    latchedNotes.clear();
    monoSize = 0;
    latchArmed = false;
}

//==============================================================================
int StarwellEngine::unisonCount() const noexcept
{
    const int u = std::clamp (reader().value (267), 0, 8);
    // Settings 0 to 8 become voice counts, where both 1 and 2 give two voices.
    return u == 0 ? 1 : u == 1 ? 2 : u;
}

// Prefers an idle voice, then the oldest one whose key is up, then the oldest of all; a smaller
// age means an earlier start. The choice is not reserved, so the voice has to be started before
// the next call.
StarwellVoice& StarwellEngine::chooseVoice() noexcept
{
    for (auto& v : voices)
        if (! v.isActive())
            return v;
    StarwellVoice* best = nullptr;
    for (auto& v : voices)
        if (! v.gate && (best == nullptr || v.age < best->age))
            best = &v;
    if (best != nullptr)
        return *best;
    best = &voices[0];
    for (auto& v : voices)
        if (v.age < best->age)
            best = &v;
    return *best;
}

void StarwellEngine::startVoice (StarwellVoice& v, int note, float velocity, int k, int n) noexcept
{
    const float spread = reader().u (266) * 40.0f;
    float detune = 0.0f, pan = 0.0f;
    // Spreads n voices evenly: three of them at full spread get -40, 0 and 40 cents and pans of
    // -0.7, 0 and 0.7. A single voice skips this, as n - 1 would be a zero divisor.
    if (n >= 2)
    {
        const float g = (float) k / (float) (n - 1);
        detune = (2.0f * g - 1.0f) * spread;
        pan = (2.0f * g - 1.0f) * 0.7f;
    }
    // Keeps the loudness of stacked voices roughly even: four voices play at half level each.
    v.unisonGain = 1.0f / std::sqrt ((float) n);
    v.age = ++voiceCounter;
    v.wheel = wheel;
    v.aftertouch = aftertouch;
    v.bend = bend;
    v.tempo = tempo;
    v.start (note, velocity, detune, pan);
}

// Needs at least one entry in the mono stack. Sounding voices are reused, so that start() can
// detect legato and glide from their pitch.
void StarwellEngine::playMonoTop() noexcept
{
    const auto top = monoStack[(size_t) monoSize - 1];
    const int n = unisonCount();
    StarwellVoice* collected[numVoices];
    int count = 0;
    // Collected before any voice starts, since starting one sets its gate and would change the
    // count.
    for (auto& v : voices)
        if (v.gate && v.isActive())
            collected[count++] = &v;
    for (int k = 0; k < n; ++k)
        startVoice (k < count ? *collected[k] : chooseVoice(), top.note, top.velocity, k, n);
    // When unison has shrunk, the surplus voices are released: with n = 2 and three sounding, the
    // third goes.
    for (int k = n; k < count; ++k)
        collected[k]->release();
}

void StarwellEngine::removeFromMonoStack (int note) noexcept
{
    int kept = 0;
    for (int i = 0; i < monoSize; ++i)
        if (monoStack[(size_t) i].note != note)
            monoStack[(size_t) kept++] = monoStack[(size_t) i];
    monoSize = kept;
}

void StarwellEngine::noteOn (int note, float velocity) noexcept
{
    if (reader().value (344) == 1)
    {
        // Removing the note first keeps it in the stack once, now on top. When the stack is full
        // the newest entry gives way.
        removeFromMonoStack (note);
        monoSize = std::min (monoSize, (int) monoStack.size() - 1);
        monoStack[(size_t) monoSize++] = { note, velocity };
        playMonoTop();
        return;
    }
    const int n = unisonCount();
    for (int k = 0; k < n; ++k)
        startVoice (chooseVoice(), note, velocity, k, n);
}

void StarwellEngine::noteOff (int note) noexcept
{
    if (reader().value (344) == 1)
    {
        removeFromMonoStack (note);
        // With other keys still down the latest of them takes over; only the last key up releases
        // the sound.
        if (monoSize > 0)
            playMonoTop();
        else
            for (auto& v : voices)
                if (v.gate && v.isActive())
                    v.release();
        return;
    }
    // Ends every unison voice of the note. The gate test leaves out voices already released.
    for (auto& v : voices)
        if (v.isActive() && v.gate && v.note == note)
            v.release();
}

void StarwellEngine::handleMidi (const juce::MidiMessage& m) noexcept
{
    const auto p = reader();
    // JUCE treats a note-on with velocity 0 as a note-off, so it lands in the branch below.
    if (m.isNoteOn())
    {
        const int note = m.getNoteNumber();
        // Recorded even while the arpeggiator is off, so switching it on in mid-chord finds the
        // held keys.
        heldNotes.add (note);
        if (p.value (245) == 0)
            noteOn (note, (float) m.getVelocity() / 127.0f);
        else if (p.value (241) != 0)
        {
            // The first key after all keys were up starts a new latched set; further keys join it.
            // Holding 60 and 64, letting go and pressing 67 leaves only 67.
            if (! latchArmed)
            {
                latchedNotes.clear();
                latchArmed = true;
            }
            latchedNotes.add (note);
        }
    }
    else if (m.isNoteOff())
    {
        const int note = m.getNoteNumber();
        heldNotes.remove (note);
        if (p.value (245) == 0)
            noteOff (note);
        if (heldNotes.empty())
            latchArmed = false;
    }
    else if (m.isAllSoundOff() || m.isAllNotesOff())
        releaseAll();
    else if (m.isPitchWheel())
    {
        // The wheel's centre is 8192 and parameter 40 is neutral at 12: a value of 14 gives a
        // range of 2 semitones each way.
        bend = (float) (m.getPitchWheelValue() - 8192) / 8192.0f * (float) (p.value (40) - 12);
        for (auto& v : voices)
            v.bend = bend;
    }
    else if (m.isController() && m.getControllerNumber() == 1)
    {
        wheel = (float) m.getControllerValue() / 127.0f;
        for (auto& v : voices)
            v.wheel = wheel;
    }
    else if (m.isAftertouch() || m.isChannelPressure())
    {
        // Pressure on one key and on the whole channel share one value, which goes to all voices.
        aftertouch = (float) (m.isAftertouch() ? m.getAfterTouchValue() : m.getChannelPressureValue()) / 127.0f;
        for (auto& v : voices)
            v.aftertouch = aftertouch;
    }
}

//==============================================================================
double StarwellEngine::arpStepSeconds() const noexcept
{
    const auto p = reader();
    double seconds;
    // The arpeggiator's own tempo is the parameter plus 64 bpm, in steps of a quarter beat: 56
    // gives 120 bpm and 0.125 s.
    if (p.value (246) != 0 || p.value (243) == 0)
        seconds = 60.0 / (std::clamp (p.value (240), 0, 127) + 64) * 0.25;
    else
        seconds = syncedSeconds (p.value (243), tempo);
    // A floor keeps the step loop finite at any tempo.
    return std::max (seconds, 0.001);
}

// Moves the arpeggiator on by the samples about to be rendered, so its note changes take effect at
// the start of that stretch. Called before renderVoices() for the same stretch.
void StarwellEngine::runArpeggiator (int numSamples) noexcept
{
    const auto p = reader();
    if (p.value (245) == 0)
    {
        // Switching the arpeggiator off has to end its last note, as no key release will.
        if (arpNote >= 0)
        {
            noteOff (arpNote);
            arpNote = -1;
        }
        return;
    }
    const auto& source = (p.value (241) != 0 && ! latchedNotes.empty()) ? latchedNotes : heldNotes;
    if (source.empty())
    {
        if (arpNote >= 0)
            noteOff (arpNote);
        arpNote = -1;
        arpStep = arpOctave = 0;
        return;
    }
    std::array<int, 128> list;
    const int size = source.size;
    std::copy (source.notes.begin(), source.notes.begin() + size, list.begin());
    // Sorts a copy, so the source keeps its playing order: 2 and 3 run downwards, 4 and 5 as
    // played, the rest upwards.
    const int ordering = p.value (255);
    if (ordering == 2 || ordering == 3)
        std::sort (list.begin(), list.begin() + size, std::greater<int>());
    else if (ordering != 4 && ordering != 5)
        std::sort (list.begin(), list.begin() + size);

    const double step = arpStepSeconds();
    const double dt = numSamples / sampleRate;
    if (arpGateLeft > 0.0)
    {
        arpGateLeft -= dt;
        if (arpGateLeft <= 0.0 && arpNote >= 0)
        {
            noteOff (arpNote);
            arpNote = -1;
        }
    }
    arpPhase += dt;
    // A loop, because a long stretch can hold several steps. The old note ends before the next
    // begins, whatever its gate length.
    while (arpPhase >= step)
    {
        arpPhase -= step;
        ++arpStepsPlayed;
        if (arpNote >= 0)
            noteOff (arpNote);
        int note;
        // Past the last note the list restarts an octave up. Notes 60 and 64 with parameter 256 at
        // 1 play 60, 64, 72, 76 and then 60 again. The test also catches a list that has become
        // shorter.
        if (arpStep < size)
            note = list[(size_t) arpStep];
        else
        {
            arpStep = 0;
            if (++arpOctave >= std::clamp (p.value (256), 0, 3) + 1)
                arpOctave = 0;
            note = list[0];
        }
        note = std::clamp (note + 12 * arpOctave, 0, 127);
        ++arpStep;
        const int v = p.value (250);
        noteOn (note, v == 1 ? 1.0f : v == 2 ? 0.5f : 0.8f);
        arpNote = note;
        // The note sounds for a share of the step, at least 5 percent.
        arpGateLeft = std::max ((double) p.u (242), 0.05) * step;
    }
}

//==============================================================================
void StarwellEngine::renderVoices (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    // The side buffers hold one piece: in a piece that starts at 512, sample 600 is at index 88.
    const int local = start - pieceOffset;
    auto* inLeft = scratch.getWritePointer (0) + local;
    auto* inRight = scratch.getWritePointer (1) + local;
    auto* aux = auxiliary.getWritePointer (0) + local;
    // The input is copied before the buffer is cleared, as voices add their output there while
    // still reading the input.
    std::copy (left + start, left + start + count, inLeft);
    std::copy (right + start, right + start + count, inRight);
    std::fill (left + start, left + start + count, 0.0f);
    std::fill (right + start, right + start + count, 0.0f);
    std::fill (aux, aux + count, 0.0f);
    for (auto& v : voices)
    {
        if (! v.isActive())
            continue;
        for (int i = 0; i < count; ++i)
        {
            float l = 0.0f, r = 0.0f, m = 0.0f;
            v.tick (inLeft[i], inRight[i], l, r, m);
            left[start + i] += l;
            right[start + i] += r;
            aux[i] += m;
        }
    }
    const auto p = reader();
    // The vocoder then listens to one input channel instead of the voices.
    if (p.value (325) == 0)
        std::copy_n (p.value (322) != 0 ? inRight : inLeft, count, aux);
}

void StarwellEngine::processEffects (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    const auto p = reader();
    if (p.value (279) != 0)
        return;
    auto* left = buffer.getWritePointer (0) + start;
    auto* right = buffer.getWritePointer (1) + start;
    const auto* aux = auxiliary.getReadPointer (0) + (start - pieceOffset);

    const float balance = p.u (320);
    if (balance > 0.001f)
        for (int i = 0; i < count; ++i)
            vocoder.process (left[i], right[i], aux[i], balance, 1.0f - p.u (337), (float) p.value (324) / 15.0f,
                             (float) p.value (323) / 15.0f, p.value (321) != 0);

    const float morph = p.u (277);
    const int order = p.value (346);
    // The three groups share no value, so one link at most is active. With other orders chorus,
    // delay and reverb run side by side on the same signal.
    const bool chorusIntoDelay = order == 5 || order == 6 || order == 11 || order == 12 || order == 15;
    const bool delayIntoReverb = order == 1 || order == 3 || order == 7 || order == 13;
    const bool reverbIntoDelay = order == 4 || order == 10 || order == 14;
    const float delaySeconds = starwellDelaySeconds (p.value (312), p.value (317), tempo);
    for (int i = 0; i < count; ++i)
    {
        float l = left[i], r = right[i];
        // EQ, distortion and comb run in series and change the signal that also serves as dry
        // sound below.
        eq.process (l, r, p.s (297), p.s (298));
        starwellDistortion (l, r, p.u (273), p.u (294), p.u (295), p.s (296));
        comb.process (l, r, p.u (299), p.u (300), p.u (302), p.u (303), p.u (304));
        float cl = l, cr = r;
        chorus.process (cl, cr, p.u (283), p.u (280), p.u (281), p.u (282), p.u (285), p.u (289), p.value (292));
        float dl = chorusIntoDelay ? l + morph * cl : l, dr = chorusIntoDelay ? r + morph * cr : r;
        delay.process (dl, dr, p.u (311), delaySeconds, p.u (313), p.u (314), p.u (316), p.value (319));
        float rl = delayIntoReverb ? l + morph * dl : l, rr = delayIntoReverb ? r + morph * dr : r;
        reverb.process (rl, rr, p.u (307), p.u (308), p.u (309), (float) p.value (310) / 7.0f, p.value (345));
        if (reverbIntoDelay)
        {
            // Added after the delay has run, so this part is not echoed; at morph 1 the reverb is
            // heard at 1.5 times its level.
            dl += 0.5f * morph * rl;
            dr += 0.5f * morph * rr;
        }
        const float dry = p.u (278);
        float ml = l * dry + cl + dl + rl, mr = r * dry + cr + dr + rr;
        panner.process (ml, mr, p.s (259), p.value (260), p.u (264), p.u (265));
        left[i] = ml;
        right[i] = mr;
    }
}

//==============================================================================
void StarwellEngine::processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    // Without two channels, or before prepare(), the buffer is left as it is.
    if (buffer.getNumChannels() < 2 || capacity <= 0)
        return;
    for (auto& v : voices)
        v.tempo = tempo;
    const int total = buffer.getNumSamples();
    // Pieces of at most the prepared size; each event belongs to the piece it
    // falls in (events past the end to the last).
    if (total <= 0)
    {
        // An empty block can still carry events, and a note-off dropped here would leave a note
        // hanging.
        refreshParameters();
        for (const auto metadata : midi)
            if (metadata.numBytes <= 3)
                handleMidi (metadata.getMessage());
        playQueuedModWheel();
        return;
    }
    for (int start = 0; start < total; start += capacity)
    {
        const int count = std::min (capacity, total - start);
        processPiece (buffer, start, count, midi, start,
                      start + count >= total ? std::numeric_limits<int>::max() : start + count);
    }
}

void StarwellEngine::playQueuedModWheel() noexcept
{
    // A value of -1 means that nothing is waiting. The queued move takes the same path as a MIDI
    // controller 1 message.
    if (pendingModWheel < 0)
        return;
    handleMidi (juce::MidiMessage::controllerEvent (1, 1, pendingModWheel));
    pendingModWheel = -1;
}

void StarwellEngine::processPiece (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi,
                                   int eventsFrom, int eventsTo) noexcept
{
    refreshParameters();
    // Set before any rendering, because renderVoices() and processEffects() use it to index the
    // side buffers.
    pieceOffset = start;
    int c = start;
    const int end = start + count;
    for (const auto metadata : midi)
    {
        const int raw = std::max (metadata.samplePosition, 0);
        if (raw < eventsFrom || raw >= eventsTo)
            continue;
        const int position = std::clamp (raw, start, end);
        // Sound up to the event is rendered with the old state first, which places the event on
        // its exact sample. Events at the same position share one stretch.
        if (position > c)
        {
            playQueuedModWheel();
            runArpeggiator (position - c);
            renderVoices (buffer, c, position - c);
            c = position;
        }
        // Only short messages matter; building a long one would allocate.
        if (metadata.numBytes <= 3)
            handleMidi (metadata.getMessage());
    }
    playQueuedModWheel();
    if (end > c)
    {
        runArpeggiator (end - c);
        renderVoices (buffer, c, end - c);
    }
    if (count <= 0)
        return;

    auto* left = buffer.getWritePointer (0) + start;
    auto* right = buffer.getWritePointer (1) + start;
    // The blocker counts as on when no parameter is connected, with a speed of 1 Hz.
    const bool dcOn = dcBlock == nullptr || dcBlock->load (std::memory_order_relaxed) > 0.5f;
    if (dcOn)
    {
        float speed = dcSpeed != nullptr ? dcSpeed->load (std::memory_order_relaxed) : 1.0f;
        if (! std::isfinite (speed))
            speed = 1.0f;
        dcA.setSpeed (speed);
        dcB.setSpeed (speed);
        // This first pass clears offsets ahead of the effects; the second, after the gain, clears
        // those the effects add.
        dcA.processBlock (left, right, count);
    }
    processEffects (buffer, start, count);
    const auto p = reader();
    const float gain = p.u (262) * p.u (263);
    for (int i = 0; i < count; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
    if (dcOn)
        dcB.processBlock (left, right, count);
    else
    {
        // Cleared while off, so switching on again does not start from old samples.
        dcA.reset();
        dcB.reset();
    }
    // Last in line, so that no later gain can lift the output above the limit.
    softLimitBlock (left, right, count);
}
} // namespace brvl_starwell::starwell
