/*
 * Turns notes into sound with a fixed set of voices that read the engine's patch, controllers and
 * drive table. A note-on picks or steals a voice, or retunes the single one in mono mode, and held
 * notes are remembered so that mono play can return to them. Rendering goes slice by slice: each
 * voice works out its modulation once per slice, ramps towards it sample by sample and adds itself
 * to the left buffer. The mono sum then passes through volume, chorus, DC blocker and limiter, and
 * a last check clears the output memories if a value is not finite.
 */
#include "hosted/pinecrest/engine/PinecrestOriginalEngine.h"

#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
double frac (double x) noexcept { return x - std::floor (x); }

// The table needs 1025 entries, since index 1023 also reads its right neighbour. A missing table
// reads as silence.
double readTable (const float* table, double t) noexcept
{
    if (table == nullptr)
        return 0.0;
    const double scaled = 1024.0 * t;
    int i = (int) scaled;
    i = i < 0 ? 0 : (i > 1023 ? 1023 : i);
    return (float) (table[i] + (table[i + 1] - table[i]) * (scaled - i));
}

} // namespace

//==============================================================================
void PinecrestOriginalVoice::start (int n, int v, const PinecrestOriginalEngine& engine, double sourcePitch, bool glide,
                                    std::int32_t noteCounter) noexcept
{
    const auto& p = engine.patch;
    // Read before the voice is changed. A voice still sounding keeps its filter state and envelope
    // levels, so the new attack continues from them without a jump.
    const bool wasSounding = isSounding();
    note = n;
    velocity = v;
    keyHeld = true;
    targetPitch = n;
    if (p.glideMode == 3)
    {
        // This mode ignores the previous note: it starts glideBend semitones away and slides to
        // the note. A bend of -12 over 0.5 seconds moves at 24 semitones per second.
        pitch = n + p.glideBend;
        glideRate = std::abs (p.glideBend) / juce::jmax (p.glideTime, 0.0001);
    }
    else if (glide)
    {
        pitch = sourcePitch;
        // The rate is set so that the distance takes glideTime, whatever its size. The lower bound
        // keeps a time of 0 from dividing by zero.
        glideRate = std::abs (n - sourcePitch) / juce::jmax (p.glideTime, 0.0001);
    }
    else
    {
        pitch = n;
        glideRate = 0.0;
    }
    phase1 = phase2 = 0.0;
    unison1[0] = unison1[1] = unison2[0] = unison2[1] = 0.0;
    if (! wasSounding)
    {
        filter.clear();
        ampEnvelope.level = 0.0;
        filterEnvelope.level = 0.0;
    }
    ampEnvelope.start (p.ampEnvelope);
    filterEnvelope.start (p.filterEnvelope);
    lfo.seed (noteCounter);
    selectTables (p);
    // Tells render to take its first targets directly and not ramp from the values of the last
    // note.
    firstBlock = true;
}

// Changes the pitch alone: envelopes, phases and LFO run on, which makes the change legato. A
// glide starts from the current pitch, even in the middle of another glide.
void PinecrestOriginalVoice::retune (int n, const PinecrestOriginalEngine& engine, bool glide) noexcept
{
    note = n;
    targetPitch = n;
    if (glide)
    {
        glideRate = std::abs (n - pitch) / juce::jmax (engine.patch.glideTime, 0.0001);
    }
    else
    {
        pitch = n;
        glideRate = 0.0;
    }
    selectTables (engine.patch);
}

// The voice goes on sounding through its release. The key flag marks it as the first kind to be
// stolen.
void PinecrestOriginalVoice::release (const PinecrestOriginalEngine& engine) noexcept
{
    keyHeld = false;
    ampEnvelope.noteOff (engine.patch.ampEnvelope);
    filterEnvelope.noteOff (engine.patch.filterEnvelope);
}

void PinecrestOriginalVoice::selectTables (const OriginalPatch& p) noexcept
{
    for (int osc = 0; osc < 2; ++osc)
    {
        const int rangeA = p.range (osc, false), rangeB = p.range (osc, true);
        minRange[osc] = juce::jmin (rangeA, rangeB);
        for (int b = 0; b < 2; ++b)
        {
            const int r = b == 0 ? rangeA : rangeB;
            // Both waves of an oscillator share one phase that runs at the lower range, and the
            // higher wave is read several times per cycle. Ranges of -1 and 1 give factors of 1
            // and 4.
            multiplier[osc][b] = 1 << juce::jlimit (0, 4, r - minRange[osc]);
            // Note 69 at range 0 is 440 Hz, which is band 9.
            band[osc][b] = bandIndexForFrequency (440.0 * std::pow (2.0, (note - 69) / 12.0 + r));
            table[osc][b] = waveCache != nullptr
                                ? bandLimitedTable (waveCache, juce::jlimit (0, 29, p.wave (osc, b == 1)), band[osc][b])
                                : nullptr;
        }
    }
}

double PinecrestOriginalVoice::renderOscillator (int osc, double& p, double increment, double s,
                                                 double m) const noexcept
{
    // The same bend as skewPhase. The symmetry limits set in render keep both divisors above zero.
    const double w = p < s ? 0.5 * p / s : 0.5 + 0.5 * (p - s) / (1.0 - s);
    // At a mix of exactly 0 or 1 the unheard table is not read.
    const double a = m < 1.0 ? readTable (table[osc][0], frac (multiplier[osc][0] * w)) : 0.0;
    const double b = m > 0.0 ? readTable (table[osc][1], frac (multiplier[osc][1] * w)) : 0.0;
    p += increment;
    if (p >= 1.0)
        p -= std::floor (p);
    return a + (b - a) * m;
}

void PinecrestOriginalVoice::render (float* out, int count, const PinecrestOriginalEngine& engine) noexcept
{
    if (! isSounding())
        return;
    const auto& P = engine.patch;
    const double dt = 1.0 / sampleRate;

    if (glideRate > 0.0)
    {
        // The glide moves once per slice by the whole slice's distance, and a step that would
        // overshoot lands on the target and ends the glide.
        const double step = glideRate * dt * count;
        const double distance = targetPitch - pitch;
        if (step >= std::abs (distance))
        {
            pitch = targetPitch;
            glideRate = 0.0;
        }
        else
        {
            pitch += distance > 0.0 ? step : -step;
        }
    }

    // A synced LFO turns beats into a rate: 120 beats per minute and a division of half a beat
    // give 4 Hz.
    double lfoRate = P.lfoSync < 1 ? P.lfoRate : (P.tempo / 60.0) / syncDivisionBeats (juce::jmin (P.lfoSync, 39));

    // Indexed by a slot's source number. Keys are centred on 63 and velocity 127 gives 1. The
    // envelope and LFO entries hold their values from the end of the previous slice.
    const double sources[11] = { 0.0,
                                 (note - 63) / 48.0,
                                 (note - 63) / 48.0,
                                 2.0 * velocity / 127.0 - 1.0,
                                 engine.aftertouch,
                                 engine.pitchBend,
                                 engine.modWheel,
                                 ampEnvelope.level,
                                 filterEnvelope.level,
                                 lfoOut,
                                 1.0 };
    const auto sourceValue = [&sources] (int s) { return s >= 0 && s < 11 ? sources[s] : 0.0; };

    // Destinations 11 to 18 change the amounts of the first eight slots, so this pass has to
    // finish before the slots are applied. Destination 11 lands in depth[1] and belongs to slot 0.
    double depth[9] {};
    for (const auto& slot : P.matrix)
        if (slot.source != 0 && slot.destination >= 11 && slot.destination <= 18)
            depth[slot.destination - 10] += sourceValue (slot.source) * slot.amount;

    double osc1Level = 1.0, osc2Level = 1.0, mainLevel = 1.0, resonanceFactor = 1.0;
    double osc1Pitch = 0.0, osc2Pitch = 0.0, mainPitch = 0.0, osc1Sym = 0.0, osc2Sym = 0.0, cutoffMod = 0.0,
           lfoSpeed = 0.0;
    for (int k = 0; k < (int) P.matrix.size(); ++k)
    {
        const auto& slot = P.matrix[(size_t) k];
        if (slot.source == 0 || slot.destination == 0 || (slot.destination >= 11 && slot.destination <= 18))
            continue;
        double u = slot.amount + (k < 8 ? depth[k + 1] : 0.0);
        u *= sourceValue (slot.source);
        // Levels and resonance multiply, so several slots scale one another, while pitch,
        // symmetry, cutoff and speed add up.
        switch (slot.destination)
        {
            case 1: osc1Level *= 1.0 + u; break;
            case 2: osc1Pitch += u; break;
            case 3: osc1Sym += u; break;
            case 4: osc2Level *= 1.0 + u; break;
            case 5: osc2Pitch += u; break;
            case 6: osc2Sym += u; break;
            case 7: cutoffMod += u; break;
            case 8: resonanceFactor *= 1.0 + u; break;
            case 9: mainLevel *= 1.0 + u; break;
            case 10: mainPitch += u; break;
            case 19: lfoSpeed += u; break;
            default: break;
        }
    }
    // A sum of 1 speeds the LFO up by four octaves, 16 times.
    lfoRate *= std::pow (2.0, 4.0 * lfoSpeed);

    const double base = P.bendRange * engine.pitchBend + pitch;
    // Detune counts in whole tenths and moves the oscillators apart: a value of 10 raises the
    // first and lowers the second by about 0.4 semitones. The small addend keeps a tenth from
    // being lost to rounding.
    const double detune = std::floor (P.detune * 10.0 + 0.000001) * 4.015 / 1000.0;
    for (int osc = 0; osc < 2; ++osc)
    {
        const int rangeA = P.range (osc, false), rangeB = P.range (osc, true);
        minRange[osc] = juce::jmin (rangeA, rangeB);
        multiplier[osc][0] = 1 << juce::jlimit (0, 4, rangeA - minRange[osc]);
        multiplier[osc][1] = 1 << juce::jlimit (0, 4, rangeB - minRange[osc]);
    }
    // The pitch curve limits its input to -1..1, so the matrix moves the pitch by about 48
    // semitones at most, while bend and glide are added outside that limit.
    const double f1 =
        440.0
        * std::pow (2.0, (originalPitchCurve (mainPitch + osc1Pitch) + base + detune - 69.0) / 12.0 + minRange[0]);
    const double f2 =
        440.0
        * std::pow (2.0, (originalPitchCurve (mainPitch + osc2Pitch) + base - detune - 69.0) / 12.0 + minRange[1]);
    for (int osc = 0; osc < 2; ++osc)
        for (int b = 0; b < 2; ++b)
        {
            // The band follows the frequency a wave really sounds at, including its factor, and is
            // chosen anew for each slice as pitch moves.
            band[osc][b] = bandIndexForFrequency (multiplier[osc][b] * (osc == 0 ? f1 : f2));
            table[osc][b] = waveCache != nullptr
                                ? bandLimitedTable (waveCache, juce::jlimit (0, 29, P.wave (osc, b == 1)), band[osc][b])
                                : nullptr;
        }

    double target[numSmoothed];
    target[increment1] = f1 / sampleRate;
    target[increment2] = f2 / sampleRate;
    target[symmetry1] = juce::jlimit (0.026, 0.974, 0.48985 + 0.482 * osc1Sym);
    target[symmetry2] = juce::jlimit (0.026, 0.974, 0.48985 + 0.482 * osc2Sym);

    // Counts eighths of octaves above 78.125 Hz: 20 kHz is 8 octaves up and gives 1.
    double x = std::log2 (cutoffHz (P.cutoff) / 78.125) * 0.125 + cutoffMod;
    const double env = P.envDepth * filterEnvelope.level;
    // A positive depth moves the cutoff towards 1, a negative one towards 0. From x = 0.4 at full
    // envelope, a depth of 0.5 gives 0.7 and one of -0.5 gives 0.2.
    x = P.envDepth >= 0.0 ? x + (1.0 - x) * env : x * (1.0 + env);
    target[coefficient] = cutoffCoefficient (x, sampleRate);

    const double r = juce::jlimit (0.0, 1.0, P.resonance * resonanceFactor);
    // The damping falls from 1 without resonance to 0.01 at full resonance.
    target[damping] = (1.0 - 0.9 * r) * (1.0 - 0.9 * r);
    target[resonance] = r;
    target[Smoothed::osc1Level] = osc1Level;
    target[Smoothed::osc2Level] = osc2Level;
    target[Smoothed::mainLevel] = mainLevel;

    if (firstBlock)
    {
        for (int i = 0; i < numSmoothed; ++i)
            smoothed[i] = target[i];
        firstBlock = false;
    }
    // Equal steps that arrive at the target on the slice's last sample, which hides the slice-wise
    // updates. The count must be above 0.
    for (int i = 0; i < numSmoothed; ++i)
        smoothStep[i] = (target[i] - smoothed[i]) / count;

    const bool unison = P.spread > 0.000001;
    // With P.velocity at 0 each note plays at full level; at 1 the level follows the key velocity
    // in proportion.
    const double velocityFactor = 1.0 - (1.0 - velocity / 127.0) * P.velocity;
    const double detuneFactors[2][2] = { { 1.0 - 0.001008 * P.spread, 1.0 + 0.000948 * P.spread },
                                         { 1.0 - 0.0011704 * P.spread, 1.0 + 0.0010982 * P.spread } };
    for (int j = 0; j < count; ++j)
    {
        double osc[2];
        for (int o = 0; o < 2; ++o)
        {
            const double inc = smoothed[o == 0 ? increment1 : increment2];
            const double sym = smoothed[o == 0 ? symmetry1 : symmetry2];
            double& mainPhase = o == 0 ? phase1 : phase2;
            double* copies = o == 0 ? unison1 : unison2;
            const double m = P.mix (o);
            if (! unison)
            {
                osc[o] = renderOscillator (o, mainPhase, inc, sym, m);
            }
            else
            {
                // The main phase and two copies tuned slightly below and above it, each with a
                // phase of its own.
                osc[o] = 0.5
                         * (renderOscillator (o, mainPhase, inc, sym, m)
                            + renderOscillator (o, copies[0], inc * detuneFactors[o][0], sym, m)
                            + renderOscillator (o, copies[1], inc * detuneFactors[o][1], sym, m));
            }
        }
        for (int i = 0; i < numSmoothed; ++i)
            smoothed[i] += smoothStep[i];

        const double mixed = ((1.0 - P.balance) * osc[0] * smoothed[Smoothed::osc1Level]
                              + P.balance * osc[1] * smoothed[Smoothed::osc2Level])
                             * 0.35;
        const double shaped = engine.drive.process (mixed);
        const double filtered =
            filter.process (P.filterType, shaped, smoothed[coefficient], smoothed[damping], smoothed[resonance]);
        const double amp = ampEnvelope.process (P.ampEnvelope);
        // The result is not needed here. The call advances the envelope, whose level the next
        // slice reads for the cutoff and the matrix.
        filterEnvelope.process (P.filterEnvelope);
        lfoOut = lfo.process (P.lfoWave, lfoRate, P.lfoAttack, dt);
        out[j] += (float) (amp * filtered * velocityFactor * smoothed[Smoothed::mainLevel]);
        // The voice adds to out, so stopping early leaves the other voices' samples in the rest of
        // the slice as they are.
        if (! isSounding())
        {
            note = -1;
            break;
        }
    }
}

//==============================================================================
PinecrestOriginalEngine::PinecrestOriginalEngine()
{
    const float* cache = getBandLimitedWaves (44100.0);
    for (auto& v : voices)
        v.waveCache = cache;
}

void PinecrestOriginalEngine::prepare (double rate, const OriginalPatch& initialPatch)
{
    // The patch has to be in place before the reset below, which takes the chorus rate from it.
    patch = initialPatch;
    sampleRate = rate;
    const float* cache = getBandLimitedWaves (rate);
    for (auto& v : voices)
    {
        v.sampleRate = rate;
        v.waveCache = cache;
        v.ampEnvelope.prepare (rate);
        v.filterEnvelope.prepare (rate);
    }
    chorus.prepare (rate);
    limiter.prepare (rate);
    // Sets the pole of the DC blocker at the end of renderBlock, with a corner near 9.6 Hz at the
    // usual rates.
    dcCoefficient = 1.0 - 60.130083389708645 / rate;
    dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0;
    reset();
}

void PinecrestOriginalEngine::reset() noexcept
{
    for (auto& v : voices)
        v.silence();
    chorus.reset (patch.chorusRate);
    numHeldNotes = 0;
}

void PinecrestOriginalEngine::removeHeld (int note) noexcept
{
    int kept = 0;
    // Closes the gaps in place and keeps the order in which the keys were pressed.
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[i] != note)
            heldNotes[kept++] = heldNotes[i];
    numHeldNotes = kept;
}

void PinecrestOriginalEngine::appendHeld (int note) noexcept
{
    // Removing first keeps a note from standing in the list twice and moves a repeated one to the
    // end as the newest. When the list is full the note is not remembered.
    removeHeld (note);
    if (numHeldNotes < maxHeldNotes)
        heldNotes[numHeldNotes++] = note;
}

void PinecrestOriginalEngine::noteOn (int note, int velocity) noexcept
{
    // MIDI lets a note-on with velocity 0 stand for a note-off.
    if (velocity <= 0)
    {
        noteOff (note);
        return;
    }
    const int limit = patch.voices <= 0 ? numVoices : juce::jmin (patch.voices, numVoices);
    // Mode 2 glides on each note, mode 1 while another key is held. It must be worked out before
    // the new note joins the list, or the list would not be empty.
    const bool glide = patch.glideMode == 2 || (patch.glideMode == 1 && numHeldNotes > 0);
    // Counting in unsigned arithmetic lets the counter wrap without signed overflow.
    const auto nextNoteCounter = [this] { return noteCounter = (std::int32_t) ((std::uint32_t) noteCounter + 1u); };

    if (limit == 1)
    {
        auto& v = voices[0];
        // Like the glide, this has to look at the held notes before the new one is added.
        const bool legato = v.isSounding() && numHeldNotes > 0;
        appendHeld (note);
        if (legato)
        {
            v.retune (note, *this, glide);
            v.keyHeld = true;
            lastNote = note;
            return;
        }
        v.silence();
        v.start (note, velocity, *this, lastNote, glide && lastNote > 0.0, nextNoteCounter());
        lastNote = note;
        return;
    }

    appendHeld (note);
    // The order of choice is a voice already playing this note, then a silent voice while the
    // limit allows one, and last a stolen voice.
    PinecrestOriginalVoice* chosen = nullptr;
    int sounding = 0;
    for (auto& v : voices)
        if (v.isSounding())
        {
            ++sounding;
            if (chosen == nullptr && v.note == note)
                chosen = &v;
        }
    if (chosen == nullptr && sounding < limit)
        for (auto& v : voices)
            if (! v.isSounding())
            {
                chosen = &v;
                break;
            }
    if (chosen == nullptr)
    {
        // The first pass considers voices whose key is up, the second takes any. Within a pass the
        // smallest age wins, which is the voice started longest ago.
        for (bool keyUpOnly : { true, false })
        {
            for (auto& v : voices)
                if (v.isSounding() && (! keyUpOnly || ! v.keyHeld) && (chosen == nullptr || v.age < chosen->age))
                    chosen = &v;
            if (chosen != nullptr)
                break;
        }
        if (chosen != nullptr)
            chosen->silence();
    }
    if (chosen == nullptr)
        return;
    chosen->age = ++ageCounter;
    chosen->start (note, velocity, *this, lastNote, glide && lastNote > 0.0, nextNoteCounter());
    lastNote = note;
}

void PinecrestOriginalEngine::noteOff (int note) noexcept
{
    removeHeld (note);
    const int limit = patch.voices <= 0 ? numVoices : juce::jmin (patch.voices, numVoices);
    if (limit > 1)
    {
        // The key test skips voices that are already in their release.
        for (auto& v : voices)
            if (v.isSounding() && v.note == note && v.keyHeld)
                v.release (*this);
        return;
    }
    auto& v = voices[0];
    // Letting go of a key that is not the one heard takes it off the held list and changes nothing
    // else.
    if (v.note != note)
        return;
    if (numHeldNotes == 0)
    {
        v.release (*this);
        return;
    }
    // Returns to the most recently pressed key still down. The envelopes are not restarted.
    const int previous = heldNotes[numHeldNotes - 1];
    v.retune (previous, *this, patch.glideMode == 1 || patch.glideMode == 2);
    lastNote = previous;
}

void PinecrestOriginalEngine::allNotesOff() noexcept
{
    // Emptied as well, so that the next mono note starts afresh and does not count as legato.
    numHeldNotes = 0;
    for (auto& v : voices)
        if (v.isSounding())
            v.release (*this);
}

int PinecrestOriginalEngine::getNumSoundingVoices() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.isSounding() ? 1 : 0;
    return n;
}

void PinecrestOriginalEngine::renderBlock (float* left, float* right, int count) noexcept
{
    // The voices read the drive table while rendering, so it must match the patch before the first
    // slice.
    drive.prepare (patch.drive);
    std::fill (left, left + count, 0.0f);
    // Modulation is worked out once per slice, so sliceLength sets how often the matrix, glide and
    // cutoff are updated.
    for (int start = 0; start < count; start += sliceLength)
    {
        const int n = juce::jmin (sliceLength, count - start);
        for (auto& v : voices)
        {
            if (! v.isSounding())
                continue;
            v.render (left + start, n, *this);
            // The self-oscillating LP24+ driven hot overflows within a second;
            // restarting its state keeps the voice, and the patch, playing.
            if (v.filter.hasRunAway())
                v.filter.clear();
        }
    }

    // The volume moves in steps of 0.2 dB: 0.5 gives 0 dB and 1 gives 18 dB, while 0 is full
    // silence.
    const double gain =
        patch.volume <= 0.0 ? 0.0 : std::pow (10.0, (std::floor (181.0 * patch.volume + 0.5) - 91.0) * 0.2 / 20.0);
    for (int i = 0; i < count; ++i)
        left[i] = (float) (left[i] * gain);
    std::copy (left, left + count, right);

    // Runs at wet 0 too, so the delay line already holds recent sound when the chorus is turned
    // up.
    chorus.process (left, right, count, patch.chorusWet > 0.000001 ? patch.chorusWet : 0.0, patch.chorusTime,
                    patch.chorusRate);

    for (int i = 0; i < count; ++i)
    {
        // The inputs are saved first because the loop writes over both buffers and still needs
        // them as the previous input of the next sample.
        const double inL = left[i], inR = right[i];
        dcOutLeft = dcCoefficient * dcOutLeft + inL - dcInLeft;
        dcOutRight = dcCoefficient * dcOutRight + inR - dcInRight;
        dcInLeft = inL;
        dcInRight = inR;
        left[i] = (float) dcOutLeft;
        right[i] = (float) dcOutRight;
    }

    limiter.process (left, right, count);
    // Comes last because it also inspects the limiter's envelope and the finished samples.
    recoverFromNonFinite (left, right, count);
}

void PinecrestOriginalEngine::recoverFromNonFinite (float* left, float* right, int count) noexcept
{
    // The memories are tested as well as the output, since a bad value there would reach the next
    // block.
    bool finite = std::isfinite (dcInLeft) && std::isfinite (dcInRight) && std::isfinite (dcOutLeft)
                  && std::isfinite (dcOutRight) && std::isfinite (limiter.envelope);
    for (int i = 0; finite && i < count; ++i)
        finite = std::isfinite (left[i]) && std::isfinite (right[i]);
    if (finite)
        return;
    // A NaN in any memory would stay there for good and the host would mute
    // every block of the patch from then on.
    dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0;
    limiter.envelope = 0.0;
    std::fill (chorus.buffer.begin(), chorus.buffer.end(), 0.0f);
    // The whole block is muted, not just the samples found bad. Notes and voices are left alone,
    // so playing resumes with the next block.
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);
}
} // namespace brvl_pinecrest
