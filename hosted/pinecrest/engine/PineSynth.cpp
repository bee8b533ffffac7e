/*
 * Turns MIDI events into audio by way of voices that add into the caller's buffer. Poly hands
 * notes to the base synthesiser, while Mono and Legato play voice 0 alone and choose its pitch
 * from a list of held keys. In a voice, a control step of at most 16 samples works out LFOs,
 * matrix sums and pitch ratios from the shared modulation state. The sample loop then runs
 * oscillators, noise, drive, filter and envelopes on those values. The amplitude envelope's stage
 * decides a voice's life: it sounds until that stage returns to 0, even after its note is gone.
 */
#include "hosted/pinecrest/engine/PineSynth.h"

#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <atomic>
#include <cmath>

namespace brvl_pinecrest
{
// Each step can be undone, so different keys give different 64-bit values. The top 53 bits fit a
// double exactly; the narrowing to float can round up to 1, so both -1 and 1 can come out. Key 0
// stays 0 and gives -1.
float hashToBipolar (std::uint64_t x) noexcept
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    const double u = (double) (x >> 11) * (1.0 / 9007199254740992.0);
    return (float) u * 2.0f - 1.0f;
}

namespace
{
// A voice that lost its note fades out in this time rather than droning on.
constexpr float lostNoteRelease = 0.005f;

// The whole-cycle count of an LFO phase as the 64-bit key of its random
// shapes, wrapping; a phase beyond the 64-bit range (hours of a per-voice
// LFO driven to its top speed) wraps instead of overflowing the conversion.
std::uint64_t cycleKey (double cycles) noexcept
{
    constexpr double two63 = 9223372036854775808.0, two64 = 18446744073709551616.0;
    // Negative counts go through the signed type, since converting a negative double straight to
    // unsigned is undefined. Cycle -1 becomes 2^64 - 1, whose successor wraps to 0, the key of
    // cycle 0.
    if (cycles >= -two63 && cycles < two63)
        return (std::uint64_t) (std::int64_t) cycles;
    double wrapped = std::fmod (cycles, two64);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into 0..2^64.
    if (wrapped < 0.0)
        wrapped += two64;
    return wrapped >= two63 ? (std::uint64_t) (wrapped - two63) + (1ULL << 63) : (std::uint64_t) wrapped;
}
} // namespace

// Moves the level by one sample along straight lines and returns it. The set times are for the
// full 0..1 range, so a 0.3 s decay to a sustain of 0.7 takes 0.09 s, and a 0.5 s release from
// there 0.35 s.
float PineEnvelopeState::step (const PineEnvelopeSettings& s) noexcept
{
    // Times up to 0.1 ms cross the whole range in one sample, which also keeps a time of zero out
    // of the division.
    const auto perSample = [this] (float seconds) { return seconds <= 0.0001f ? 1.0f : 1.0f / (seconds * sampleRate); };
    switch (stage)
    {
        case 1:
            // The attack climbs from whatever level it finds, so a restarted voice goes on from
            // where it was.
            level += perSample (s.attack);
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = 2;
            }
            break;
        case 2:
            level -= perSample (s.decay);
            if (level <= s.sustain)
            {
                level = s.sustain;
                stage = 3;
            }
            break;
        case 3:
            // Sustain is not read again here: the level only drifts, except between 0.48 and 0.52,
            // where it holds. A fade of 0 falls by 0.3 per second and 1 rises as fast. A level
            // that reaches 0 stays in this stage until the release.
            if (s.fade < 0.48f)
                level = juce::jmax (0.0f, level - (0.5f - s.fade) * 2.0f * 0.3f / sampleRate);
            else if (s.fade > 0.52f)
                level = juce::jmin (1.0f, level + (s.fade - 0.5f) * 2.0f * 0.3f / sampleRate);
            break;
        case 4:
            level -= perSample (releaseOverride > 0.0f ? releaseOverride : s.release);
            if (level <= 0.0f)
            {
                // Stage 0 is what renderNextBlock looks for to end the voice. The override lasts
                // for one release, so it is cleared here.
                stage = 0;
                level = 0.0f;
                releaseOverride = 0.0f;
            }
            break;
        default: level = 0.0f; break;
    }
    return level;
}

//==============================================================================
namespace
{
// Note starts of every voice of every processor in the program; processors
// can play on different threads, so it counts atomically.
std::atomic<std::uint64_t> sharedNoteCounter { 0 };
// A counter built on a hidden lock could make an audio thread wait, so such a platform fails to
// compile.
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
} // namespace

// juce::Random's default constructor seeds itself randomly, so two voices (or
// two cards of one patch) never play the same detune and drift.
PineVoice::PineVoice (int index) : voiceIndex (index) {}

bool PineVoice::canPlaySound (juce::SynthesiserSound* sound) { return dynamic_cast<PineSound*> (sound) != nullptr; }

// The envelopes and filters keep their own copy of the rate, while renderNextBlock asks
// getSampleRate() for the rest. Both have to hold the same rate, or envelope times and cutoff no
// longer match the pitch.
void PineVoice::setSampleRateOfParts (float rate) noexcept
{
    filterEnv.sampleRate = ampEnv.sampleRate = rate;
    ladder.sampleRate = svf.sampleRate = rate;
}

// Starts a note on an idle voice or restarts a sounding one. Only an idle voice has its oscillator
// phases, filters and levels reset; a sounding one keeps them, so the waveform does not jump.
void PineVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    note = midiNoteNumber;
    aftertouch = 0.0f;
    velocity = newVelocity;
    const float f = 440.0f * std::pow (2.0f, (float) (midiNoteNumber - 69) / 12.0f);
    // A glide starts from the pitch the voice last had; without one the pitch is set at once.
    if (! (glideOnStart && settings.glide > 0.001f && currentFreq > 10.0f))
        currentFreq = f;
    targetFreq = f;

    const float r1 = random.nextFloat(), r2 = random.nextFloat();
    // With analog at 1 a note lands within 6 cents of its pitch and its cutoff within 0.2 octave
    // of the setting.
    noteOffsetCents = (2.0f * r1 - 1.0f) * settings.analog * 6.0f;
    cutoffFactor = std::pow (2.0f, (2.0f * r2 - 1.0f) * settings.analog * 0.2f);

    // Read before the stage is set to 1 below, after which an idle voice could no longer be told
    // from a sounding one.
    const bool idle = ampEnv.stage == 0;
    if (idle)
    {
        // The side copies start at phases that differ between neighbouring voices. The largest
        // offset, 0.28, gives 0.59 and 0.90, so the phases stay below one cycle.
        const int k = voiceIndex % 5;
        for (int layer = 0; layer < 4; ++layer)
        {
            oscillators[layer * 3].phase = 0.0f;
            oscillators[layer * 3 + 1].phase = 0.31f + 0.07f * (float) k;
            oscillators[layer * 3 + 2].phase = 0.62f + 0.07f * (float) k;
        }
        for (auto& o : oscillators)
            o.integrator = -1.0f;
        ladder.clear();
        svf.clear();
    }
    // A negative depth skips the attack: the filter starts fully pulled down and opens as the
    // envelope decays.
    if (settings.filterEnvDepth < -0.001f)
    {
        filterEnv.stage = 2;
        filterEnv.level = 1.0f;
    }
    else
    {
        filterEnv.stage = 1;
        if (idle)
            filterEnv.level = 0.0f;
    }
    if (idle)
        ampEnv.level = 0.0f;
    ampEnv.stage = 1;
    filterEnv.releaseOverride = ampEnv.releaseOverride = 0.0f;

    // Only the uniqueness of the number matters, not its order against other memory, so relaxed is
    // enough.
    const std::uint64_t count = sharedNoteCounter.fetch_add (1, std::memory_order_relaxed) + 1;
    for (auto& p : lfoPhase)
        p = 0.0;
    elapsed = 0.0f;
    // A spent countdown makes the first sample run updateControl, and firstControl makes it set
    // the smoothed values outright.
    controlCountdown = 0;
    firstControl = true;
    // Steps of 7919 leave room for the voice index, so while indices are below that, two note
    // starts do not share a seed.
    lfoSeed = (std::int64_t) (count * 7919u + (std::uint64_t) voiceIndex);
    active = true;
}

// With a tail the note stays current and the voice active until the amplitude envelope has run out
// in renderNextBlock.
void PineVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        filterEnv.release();
        ampEnv.release();
        return;
    }
    // JUCE's voice start stops a voice this way right before it restarts it,
    // so the levels stay for the new note to start from.
    clearCurrentNote();
    // The envelope stage is left alone: startNote sees a sounding voice, and if none follows,
    // renderNextBlock fades the rest out.
    active = false;
}

// Changes the pitch only. Envelopes, LFO phases and velocity run on, which is what ties two notes
// together.
void PineVoice::glideToNote (int midiNoteNumber) noexcept
{
    note = midiNoteNumber;
    targetFreq = 440.0f * std::pow (2.0f, (float) (midiNoteNumber - 69) / 12.0f);
    if (settings.glide <= 0.001f)
        currentFreq = targetFreq;
}

// Gives the current value of one matrix source. It reads modState unchecked, so callers must have
// tested it for null, as updateControl does.
float PineVoice::modSourceValue (int source, const float* lfo) const noexcept
{
    const auto cc = [this] (int n) { return modState->controllers[n]; };
    switch (source)
    {
        // Exponential key tracking: note 60 gives 0, 84 gives 1 and 36 gives -0.5.
        case 1: return juce::jlimit (-1.0f, 1.0f, std::pow (2.0f, (float) (note - 60) / 24.0f) - 1.0f);
        case 2: return juce::jlimit (-1.0f, 1.0f, (float) (note - 60) / 60.0f);
        case 3: return velocity;
        case 4: return juce::jmax (modState->pressure, aftertouch);
        case 5: return modState->bend;
        case 6: return cc (1);
        case 7: return cc (2);
        case 8: return cc (4);
        case 9: return cc (11);
        // Sources 10 to 13 read controllers 16 to 19, stretched from 0..1 to -1..1.
        case 10:
        case 11:
        case 12:
        case 13: return 2.0f * cc (16 + source - 10) - 1.0f;
        case 14: return ampEnvOut;
        // The envelope outputs are those of the last rendered sample, since the control step runs
        // before the envelopes move.
        case 15: return filterEnvOut;
        case 16:
        case 17:
        case 18: return lfo[source - 16];
        case 19: return 1.0f;
        default: return 0.0f;
    }
}

// Works out the modulation for the next n samples; n must be at least 1, as the ramps divide by
// it. The order matters: LFO values feed the slot scalers, those feed the destination sums in D,
// and the sums feed everything after. Without a modState the sums stay 0 and the plain settings
// apply.
void PineVoice::updateControl (int position, int n, float sr) noexcept
{
    float D[22] {};
    if (modState != nullptr)
    {
        float lfo[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto& s = modState->lfo[i];
            // A shared LFO is computed from the buffer position, so voices agree on its phase; a
            // per-voice one uses the phase kept since the note began.
            const double phase =
                s.perVoice ? lfoPhase[i] : modState->lfoStartPhase[i] + position * modState->lfoIncrement[i];
            // The fixed 1000 gives voices the same random sequence for a shared LFO, while the
            // seed gives each note its own.
            const std::uint64_t c = s.perVoice ? (std::uint64_t) lfoSeed * 31u : 1000u;
            const double k = std::floor (phase);
            const float x = (float) (phase - k);
            const std::uint64_t key =
                0x9E3779B97F4A7C15ULL * (c + (std::uint64_t) i) + cycleKey (k);
            float v;
            switch (s.wave)
            {
                case 0: v = std::sin (juce::MathConstants<float>::twoPi * x); break;
                // The triangle starts at 0, peaks at a quarter cycle and reaches -1 at three
                // quarters.
                case 1: v = x < 0.25f ? 4.0f * x : x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f; break;
                case 2: v = 2.0f * x - 1.0f; break;
                case 3: v = x < 0.5f ? 1.0f : -1.0f; break;
                case 4:
                {
                    // The next cycle's key is this one plus 1, so each curve ends on the value
                    // where the next begins.
                    const float a = hashToBipolar (key), b = hashToBipolar (key + 1);
                    v = a + (b - a) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x));
                    break;
                }
                case 5: v = hashToBipolar (key); break;
                default: v = 0.0f; break;
            }
            // The fade-in counts from this voice's note start, for shared LFOs too.
            if (s.attack > 0.001f)
                v *= juce::jmin (elapsed / s.attack, 1.0f);
            lfo[i] = v;
        }

        float Q[3] {};
        bool flagged[3] {};
        // Destinations 14 to 16 do not change the sound directly; they scale slots 0 to 2. They
        // are summed first so that the order of the slots does not matter.
        for (const auto& slot : modState->matrix)
            if (slot.source != 0 && slot.destination >= 14 && slot.destination <= 16)
            {
                Q[slot.destination - 14] += modSourceValue (slot.source, lfo) * slot.amount;
                flagged[slot.destination - 14] = true;
            }
        for (int k = 0; k < 11; ++k)
        {
            const auto& slot = modState->matrix[k];
            if (slot.source == 0 || slot.destination <= 0 || slot.destination >= 22
                || (slot.destination >= 14 && slot.destination <= 16))
                continue;
            // If slot 0 is scaled by a source at 0.5 through an amount of 0.5, it passes a quarter
            // of its effect. A slot nobody scales passes in full.
            const float m = k < 3 && flagged[k] ? juce::jlimit (-1.0f, 1.0f, Q[k]) : 1.0f;
            D[slot.destination] += modSourceValue (slot.source, lfo) * m * slot.amount;
        }

        for (int i = 0; i < 3; ++i)
        {
            const auto& s = modState->lfo[i];
            if (! s.perVoice)
                continue;
            // A synced rate turns beats into Hz: at tempo 120, 4 beats give 120 / 60 / 4 = 0.5 Hz.
            const double rate = s.sync > 0.0 ? modState->tempo / 60.0 / s.sync : (double) s.rate;
            // Full modulation is four octaves, 16 times the speed. It acts from the next control
            // step, since this step's values are already taken.
            const double speed = i < 2 ? std::pow (2.0, 4.0 * D[17 + i]) : 1.0;
            lfoPhase[i] += n * speed * rate / sr;
        }
    }

    const float t = (float) n / sr;
    elapsed += t;
    if (settings.analog > 0.0001f)
    {
        // Every 0.15 to 0.45 s a new random target is drawn, and the drift closes in on it
        // gradually; the limit of 1 keeps a long step from overshooting.
        driftCountdown -= t;
        if (driftCountdown <= 0.0f)
        {
            const float r1 = random.nextFloat(), r2 = random.nextFloat();
            driftTarget = 2.0f * r1 - 1.0f;
            driftCountdown = 0.3f * r2 + 0.15f;
        }
        driftCurrent += (driftTarget - driftCurrent) * juce::jmin (3.0f * t, 1.0f);
    }

    const float bendTerm = modState != nullptr ? modState->bendRange * modState->bend : 0.0f;
    // Summed in semitones: cents times 0.01, up to 24 from a full matrix sum, and the bend. A full
    // bend over a range of 2 gives 2^(2/12), about 1.122.
    masterRatio = std::pow (2.0f, ((4.0f * settings.analog * driftCurrent + noteOffsetCents + settings.tune) * 0.01f
                                   + 24.0f * D[13] + bendTerm)
                                      / 12.0f);
    // Pitch is in semitones and becomes octaves here, while detune is in cents, hence the 1200
    // below.
    const float p1 = (24.0f * D[2] + settings.pitch1) / 12.0f, p2 = (24.0f * D[5] + settings.pitch2) / 12.0f;
    oscRatio[0] = std::pow (2.0f, p1 + (float) settings.octaves[0]);
    oscRatio[1] = std::pow (2.0f, p1 + (float) settings.octaves[1] + settings.detune1 / 1200.0f);
    oscRatio[2] = std::pow (2.0f, p2 + (float) settings.octaves[2]);
    oscRatio[3] = std::pow (2.0f, p2 + (float) settings.octaves[3] + settings.detune2 / 1200.0f);

    const float u = juce::jlimit (0.0f, 1.0f, D[19] + settings.unison);
    unisonOn = u > 0.0005f;
    for (int w = 0; w < 2; ++w)
    {
        unisonLfoPhase[w] += (w == 0 ? 0.13f : 0.19f) * t;
        if (unisonLfoPhase[w] > 1.0f)
            unisonLfoPhase[w] -= 1.0f;
    }
    const float width = 30.0f * u;
    const float twoPi = juce::MathConstants<float>::twoPi;
    // One copy goes up and the other down by 0.70 to 1.00 of the width, so 21 to 30 cents at full
    // unison. Copy 0 keeps its ratio of 1.
    unisonRatio[1] = std::pow (2.0f, (0.15f * std::sin (twoPi * unisonLfoPhase[0]) + 0.85f) * width / 1200.0f);
    unisonRatio[2] = std::pow (2.0f, -(0.15f * std::sin (twoPi * unisonLfoPhase[1]) + 0.85f) * width / 1200.0f);

    wtPosition[0] = juce::jlimit (0.0f, 1.0f, D[20] + settings.wtPos[0]);
    wtPosition[1] = juce::jlimit (0.0f, 1.0f, D[20] + settings.wtPos[1]);
    wtPosition[2] = juce::jlimit (0.0f, 1.0f, D[21] + settings.wtPos[2]);
    wtPosition[3] = juce::jlimit (0.0f, 1.0f, D[21] + settings.wtPos[3]);
    symmetry1 = juce::jlimit (0.05f, 0.95f, 0.45f * D[3] + 0.5f);
    symmetry2 = juce::jlimit (0.05f, 0.95f, 0.45f * D[6] + 0.5f);
    resolvedResonance = juce::jlimit (0.0f, 1.0f, D[11] + settings.resonance);
    resolvedFilterFm = juce::jlimit (0.0f, 1.0f, D[10] + settings.filterFm);

    // Gains rest at 1 and the matrix adds to them, so a sum of -1 silences an oscillator. The side
    // copies reach full level at a unison of 1/12; beyond that only their detune grows.
    const std::pair<Smoothed*, float> targets[] = {
        { &osc1Level, juce::jlimit (0.0f, 4.0f, D[1] + 1.0f) },
        { &osc2Level, juce::jlimit (0.0f, 4.0f, D[4] + 1.0f) },
        { &mainLevel, juce::jlimit (0.0f, 4.0f, D[12] + 1.0f) },
        { &noiseLevel, juce::jlimit (0.0f, 1.0f, D[8] + settings.noise) },
        { &ringLevel, juce::jlimit (0.0f, 1.0f, D[7] + settings.ringmod) },
        { &cutoffMod, 5.0f * D[9] },
        { &unisonLevel, juce::jmin (12.0f * u, 1.0f) },
    };
    for (const auto& [smoothed, target] : targets)
    {
        // A new note takes its targets at once instead of sliding from the last note's values;
        // later steps arrive exactly after n samples.
        if (firstControl)
        {
            smoothed->value = target;
            smoothed->step = 0.0f;
        }
        else
        {
            smoothed->step = (target - smoothed->value) / (float) n;
        }
    }
    firstControl = false;
}

// Adds this voice to the buffer. It also has to run for voices without a note, because a
// hard-stopped one finishes its fade here.
void PineVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! active)
    {
        if (ampEnv.stage == 0)
        {
            clearCurrentNote();
            return;
        }
        // The note is gone (an engine switch, a new sample rate, a hard
        // stop), so no note-off can reach this voice any more. One already
        // releasing ends by its own release; any other stage would hold its
        // sustain for ever, so it fades out quickly instead.
        if (ampEnv.stage != 4)
        {
            ampEnv.stage = 4;
            ampEnv.releaseOverride = lostNoteRelease;
            if (filterEnv.stage != 0)
            {
                filterEnv.stage = 4;
                filterEnv.releaseOverride = lostNoteRelease;
            }
        }
    }

    const auto& builtIn = getBuiltInWavetables();
    const Wavetable* layerTable[4];
    for (int layer = 0; layer < 4; ++layer)
    {
        const int wave = settings.waves[layer];
        for (int c = 0; c < 3; ++c)
            oscillators[layer * 3 + c].wave = wave;
        // Wave 5 reads the table from the settings and 6 upwards the built-in ones, so 6 is entry
        // 0. A number past the list gets no table.
        if (wave == 5)
            layerTable[layer] = settings.tables[layer];
        else if (wave >= 6 && wave - 6 < (int) builtIn.size())
            layerTable[layer] = builtIn[(size_t) (wave - 6)].get();
        else
            layerTable[layer] = nullptr;
    }

    const float sr = (float) getSampleRate();
    // Per-sample share of the remaining distance: after the glide time about 63% is covered. A
    // share of 1 jumps at once.
    const float glideCoefficient = settings.glide > 0.001f ? 1.0f - std::exp (-1.0f / (sr * settings.glide)) : 1.0f;
    float gainL = 1.0f, gainR = 1.0f;
    if (settings.spread > 0.001f)
    {
        // Even voices lean right and odd ones left. At full spread an even voice gets about 0.55
        // left and 0.84 right, and the squares add up to 1.
        const float v = settings.spread * ((voiceIndex & 1) != 0 ? -1.0f : 1.0f) * 0.4f;
        gainL = std::sqrt ((1.0f - v) * 0.5f);
        gainR = std::sqrt ((1.0f + v) * 0.5f);
    }
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const float fm = settings.fm;
    // The share of oscillator 2 in the mix. Phase modulation lowers it, so at full depth that
    // oscillator is heard only through oscillator 1.
    const float a = (1.0f - juce::jlimit (0.0f, 1.0f, fm)) * settings.oscMix;

    for (int i = 0; i < numSamples; ++i)
    {
        const int p = startSample + i;
        if (controlCountdown <= 0)
        {
            // Cut short at the end of the call, so a control step never spans two calls and
            // settings written between blocks apply from the first sample.
            const int n = juce::jmin (16, numSamples - i);
            updateControl (p, n, sr);
            controlCountdown = n;
        }
        --controlCountdown;

        unisonLevel.next();
        ringLevel.next();
        osc1Level.next();
        osc2Level.next();

        currentFreq += (targetFreq - currentFreq) * glideCoefficient;
        const float base = currentFreq * masterRatio;
        // The side copies run on while their level is still ramping down, so switching unison off
        // does not cut them.
        const int copies = unisonLevel.value > 0.0001f || unisonOn ? 3 : 1;

        float sum = 0.0f, o1First = 0.0f, o2First = 0.0f;
        for (int j = 0; j < copies; ++j)
        {
            const float fj = base * unisonRatio[j];
            const auto layer = [&] (int l, float offset, float symmetry) {
                return oscillators[l * 3 + j].next (fj * oscRatio[l], sr, offset, symmetry, layerTable[l],
                                                    wtPosition[l]);
            };
            // Oscillator 2 comes first because its output modulates the phase of oscillator 1.
            // Both layers run at any morph, which keeps their phases moving.
            const float o2 =
                (1.0f - settings.morph2) * layer (2, 0.0f, symmetry2) + settings.morph2 * layer (3, 0.0f, symmetry2);
            const float pm = o2 * fm;
            const float o1 =
                (1.0f - settings.morph1) * layer (0, pm, symmetry1) + settings.morph1 * layer (1, pm, symmetry1);
            const float y = (ringLevel.value * o1 * o2 + (1.0f - ringLevel.value) * o2) * a * osc2Level.value
                            + o1 * (1.0f - a) * osc1Level.value;
            if (j == 0)
            {
                sum = y;
                o1First = o1;
                o2First = o2;
            }
            else
            {
                sum += y * unisonLevel.value;
            }
        }
        // Keeps the loudness about even as copies fade in: the divisor goes from 1 with silent
        // side copies to the square root of 3 at full level.
        if (copies > 1)
            sum /= std::sqrt (2.0f * unisonLevel.value * unisonLevel.value + 1.0f);

        // A xorshift generator, which must never hold 0 as it would stay there. Read as signed and
        // scaled, it gives noise in -1..1.
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const float w = (float) (std::int32_t) noiseState * (1.0f / 2147483648.0f);
        noiseLevel.next();
        // Drive raises the level into the saturator by up to 7 times; the division by up to 1.6
        // takes part of that back.
        const float x = ((1.0f - noiseLevel.value) * sum + noiseLevel.value * w) * (settings.drive * 6.0f + 1.0f);
        const float d = pineSaturate (x) / (1.0f + 0.6f * settings.drive);

        filterEnvOut = filterEnv.step (settings.filterEnv);
        cutoffMod.next();
        // Counted in octaves around the cutoff: a full envelope at depth 1 adds 4, so 1000 Hz
        // becomes 16000 Hz.
        float octaves = filterEnvOut * settings.filterEnvDepth * 4.0f + cutoffMod.value;
        if (resolvedFilterFm > 0.0001f)
        {
            const float s = settings.filterFmSource == 0 ? o1First : settings.filterFmSource == 1 ? o2First : w;
            octaves += resolvedFilterFm * s * 4.0f;
        }
        const float fc = juce::jlimit (20.0f, 20000.0f, std::pow (2.0f, octaves) * cutoffFactor * settings.cutoff);

        float e;
        ladder.resCurve = svf.resCurve = settings.resCurve;
        // Types 3 and 4 share the state variable filter and differ by its last argument; other
        // types go to the ladder.
        if (settings.filterType == 3 || settings.filterType == 4)
            e = svf.process (d, fc, resolvedResonance, settings.filterType == 4);
        else
            e = ladder.process (d, fc, resolvedResonance, settings.filterType);

        ampEnvOut = ampEnv.step (settings.ampEnv);
        mainLevel.next();
        // The velocity amount blends between full level and the key's velocity: 0.5 for both gives
        // a factor of 0.75.
        const float out = (settings.velocityAmount * velocity + 1.0f - settings.velocityAmount) * ampEnvOut * e
                          * settings.volume * 0.5f * mainLevel.value;
        left[p] += out * gainL;
        if (right != nullptr)
            right[p] += out * gainR;

        // The voice may end in the middle of a block. Clearing the note frees it for the
        // synthesiser, and the remaining samples need nothing, as voices only add.
        if (ampEnv.stage == 0)
        {
            clearCurrentNote();
            active = false;
            return;
        }
    }
}

//==============================================================================
PineSynth::PineSynth() = default;

// Closes the gaps in place, keeping the rest in the order they were pressed.
void PineSynth::removeHeld (int n) noexcept
{
    int kept = 0;
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[i] != n)
            heldNotes[kept++] = heldNotes[i];
    numHeldNotes = kept;
}

// In Mono and Legato the newest key sounds on voice 0. Legato only moves the pitch while another
// key is down, so the new velocity is ignored there.
void PineSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    if (voiceMode == 0)
    {
        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
        return;
    }
    const juce::ScopedLock sl (lock);
    auto* voice = dynamic_cast<PineVoice*> (getVoice (0));
    auto* sound = getSound (0).get();
    if (voice == nullptr || sound == nullptr)
        return;
    // Has to be read before the list changes, as the new key would otherwise count as one already
    // held.
    const bool wasSounding = numHeldNotes > 0 && voice->getCurrentlyPlayingNote() >= 0;
    // Removing the key first moves a repeated one to the end and keeps it listed once.
    removeHeld (midiNoteNumber);
    if (numHeldNotes < maxHeldNotes)
        heldNotes[numHeldNotes++] = midiNoteNumber;
    if (voiceMode == 2 && wasSounding)
    {
        voice->glideToNote (midiNoteNumber);
        return;
    }
    voice->glideOnStart = voiceMode == 1;
    startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
}

// With 60, 64 and 67 held in Mono or Legato, letting go of 67 glides back to 64, letting go of 60
// changes nothing, and only the last key up starts the release.
void PineSynth::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    if (voiceMode == 0)
    {
        juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
        return;
    }
    const juce::ScopedLock sl (lock);
    const bool wasTop = numHeldNotes > 0 && heldNotes[numHeldNotes - 1] == midiNoteNumber;
    removeHeld (midiNoteNumber);
    auto* voice = dynamic_cast<PineVoice*> (getVoice (0));
    if (voice == nullptr)
        return;
    if (numHeldNotes == 0)
        voice->stopNote (velocity, allowTailOff);
    else if (wasTop)
        voice->glideToNote (heldNotes[numHeldNotes - 1]);
}

void PineSynth::allNotesOff (int midiChannel, bool allowTailOff)
{
    // A key left in the list would make a later note-off glide to it.
    numHeldNotes = 0;
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
}

void PineSynth::handlePitchWheel (int midiChannel, int wheelValue)
{
    // The centre 8192 gives 0 and 16383 gives 1; 0 falls just past -1, hence the limit.
    if (modState != nullptr)
        modState->bend = juce::jlimit (-1.0f, 1.0f, (float) (wheelValue - 8192) / 8191.0f);
    juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);
}

void PineSynth::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    // The number indexes an array of 128, so others are not stored, though the base class still
    // gets them.
    if (modState != nullptr && controllerNumber >= 0 && controllerNumber < 128)
        modState->controllers[controllerNumber] = (float) controllerValue / 127.0f;
    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}

void PineSynth::handleChannelPressure (int midiChannel, int channelPressureValue)
{
    if (modState != nullptr)
        modState->pressure = (float) channelPressureValue / 127.0f;
    juce::Synthesiser::handleChannelPressure (midiChannel, channelPressureValue);
}
} // namespace brvl_pinecrest
