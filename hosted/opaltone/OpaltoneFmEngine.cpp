/*
 * Plays up to 16 notes of six sine operators that modulate each other's phase. A voice is unpacked
 * into clamped integers shared by every note, and a note refers back to them while it sounds, so
 * voice changes reach held notes too. For each sample the shared LFO moves first, then each active
 * note is rendered and added to the mix. Slow work such as envelopes, levels and pitch runs once
 * per 32 samples per note, and amplitude ramps fill the gap. A released note keeps its slot until
 * its carriers' envelopes have finished.
 */
#include "hosted/opaltone/OpaltoneFmEngine.h"

#include "engine/OpaltoneVoices.h"
#include "modules/envutil/DXLFOModule.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
constexpr int controlInterval = 32;
constexpr int sineSize = 4096;

// One cycle of sine with a guard entry, so reads need no wrap.
const float* sineTable()
{
    static const auto table = [] {
        std::array<float, sineSize + 1> t {};
        for (int i = 0; i <= sineSize; ++i)
            t[(size_t) i] = (float) std::sin ((double) i * juce::MathConstants<double>::twoPi / sineSize);
        return t;
    }();
    return table.data();
}

inline float sineOf (double cycles) noexcept
{
    double p = cycles - std::floor (cycles);
    // Catches NaN and infinity, and also a tiny negative input: -1e-20 minus its floor of -1
    // rounds to exactly 1.0, which is outside the range.
    if (! (p >= 0.0 && p < 1.0))
        p = 0.0;
    const double x = p * sineSize;
    const int i = juce::jlimit (0, sineSize - 1, (int) x);
    const float* t = sineTable();
    return t[i] + (float) (x - i) * (t[i + 1] - t[i]);
}

inline int upTo (juce::uint8 value, int limit) noexcept { return juce::jmin ((int) value, limit); }
} // namespace

FmEngine::FmEngine()
{
    // Built here on the creating thread, never first on the audio thread.
    sineTable();
    Vced init {};
    setVoice (init);
}

void FmEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // The increment depends on the sample rate, so it is worked out again here as well as in
    // setVoice.
    lfoIncrement = DXLFOModule::speedToHz (lfoSpeed) / (float) sampleRate;
    reset();
}

void FmEngine::setVoice (const Vced& v) noexcept
{
    for (int op = 0; op < 6; ++op)
    {
        // The image holds operator 6 first.
        const juce::uint8* b = v.data() + (5 - op) * 21;
        auto& p = patch[(size_t) op];
        for (int i = 0; i < 4; ++i)
        {
            p.rates[i] = upTo (b[i], 99);
            p.levels[i] = upTo (b[4 + i], 99);
        }
        p.breakPoint = upTo (b[8], 99);
        p.leftDepth = upTo (b[9], 99);
        p.rightDepth = upTo (b[10], 99);
        p.leftCurve = b[11] & 3;
        p.rightCurve = b[12] & 3;
        p.rateScale = upTo (b[13], 7);
        p.ams = b[14] & 3;
        p.velSens = upTo (b[15], 7);
        p.level = upTo (b[16], 99);
        p.fixed = b[17] & 1;
        p.coarse = upTo (b[18], 31);
        p.fine = upTo (b[19], 99);
        p.detune = upTo (b[20], 14);
    }
    for (int i = 0; i < 4; ++i)
    {
        pitchRates[i] = upTo (v[(size_t) (126 + i)], 99);
        pitchLevels[i] = upTo (v[(size_t) (130 + i)], 99);
    }
    algorithm = upTo (v[134], 31);
    feedback = upTo (v[135], 7);
    // Each feedback step doubles the gain: 7 gives 1, 6 gives 0.5. Setting 0 would still give
    // 1/128, so renderNote tests for it separately.
    feedbackGain = std::exp2 ((float) (feedback - 7));
    keySync = v[136] != 0;
    transpose = upTo (v[144], 48) - 24;
    lfoSpeed = upTo (v[137], 99);
    lfoIncrement = DXLFOModule::speedToHz (lfoSpeed) / (float) sampleRate;
    lfoDelay = upTo (v[138], 99);
    lfoPitchDepth = (float) upTo (v[139], 99) / 99.0f * DXLFOModule::pmsDepth (upTo (v[143], 7));
    // The power curve keeps low settings subtle: 50 gives about 0.14, 99 gives 1.
    lfoAmDepth = std::pow ((float) upTo (v[140], 99) / 99.0f, 2.9f);
    lfoKeySync = v[141] != 0;
    lfoWave = upTo (v[142], 5);
    // Pitch envelopes keep their own copy of the rates and levels, so sounding notes need them
    // handed over. Operator envelopes get theirs at every control update.
    for (auto& n : notes)
        n.pitchEnvelope.setRatesLevels (pitchRates, pitchLevels);
}

void FmEngine::noteOn (int note, int velocity) noexcept
{
    // Never null after the search below, because its second pass accepts any note. A note kept up
    // only by the pedal counts as released there and can be taken before a held one.
    Note* chosen = nullptr;
    for (auto& n : notes)
        if (! n.active)
        {
            chosen = &n;
            break;
        }
    // All sounding: the oldest released note goes first, else the oldest.
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass)
        for (auto& n : notes)
            if ((pass == 1 || ! n.held) && (chosen == nullptr || n.age < chosen->age))
                chosen = &n;

    // Looked up before the new note is marked held. The LFO's delay starts over only when no key
    // is down; notes on the pedal do not count.
    bool anotherHeld = false;
    for (auto& other : notes)
        anotherHeld = anotherHeld || (other.active && other.held);
    if (! anotherHeld)
        lfoPhraseTime = 0.0f;
    if (lfoKeySync)
        lfoPhase = 0.0f;

    auto& n = *chosen;
    // A stolen slot keeps its amplitude and feedback history, so the new note ramps on from the
    // old level instead of jumping to zero.
    const bool wasActive = n.active;
    n.active = n.held = true;
    n.sustained = false;
    n.note = juce::jlimit (0, 127, note);
    // Velocity 0 is raised to 1 and still starts a note; it is not taken as a note-off.
    n.velocity = juce::jlimit (1, 127, velocity);
    n.age = ++ageCounter;
    // Forces a control update before the first sample, so pitch and ramps belong to the new note.
    n.countdown = 0;
    n.pitchEnvelope.setRatesLevels (pitchRates, pitchLevels);
    n.pitchEnvelope.value = n.pitchEnvelope.levels[3];
    n.pitchEnvelope.stage = 0;
    n.pitchEnvelope.released = false;
    for (auto& op : n.ops)
    {
        op.envelope.restart();
        if (keySync || ! wasActive)
            op.phase = 0.0;
        if (! wasActive)
            op.amplitude = op.step = op.out = 0.0f;
    }
    if (! wasActive)
        n.feedback1 = n.feedback2 = 0.0f;
}

void FmEngine::startRelease (Note& n) noexcept
{
    n.held = n.sustained = false;
    n.pitchEnvelope.released = true;
    n.pitchEnvelope.stage = 3;
    for (auto& op : n.ops)
        op.envelope.release();
}

void FmEngine::noteOff (int note) noexcept
{
    // Releases every held copy of the note, so a key struck twice leaves none behind.
    for (auto& n : notes)
        if (n.active && n.held && n.note == note)
        {
            if (sustainDown)
            {
                n.held = false;
                n.sustained = true;
            }
            else
                startRelease (n);
        }
}

void FmEngine::setSustain (bool down) noexcept
{
    sustainDown = down;
    if (! down)
        for (auto& n : notes)
            if (n.active && n.sustained)
                startRelease (n);
}

void FmEngine::setPitchBend (float semitones) noexcept { bend = std::isfinite (semitones) ? semitones : 0.0f; }

void FmEngine::releaseAll() noexcept
{
    // Lifted first, so that later note-offs release at once.
    sustainDown = false;
    for (auto& n : notes)
        if (n.active && (n.held || n.sustained))
            startRelease (n);
}

void FmEngine::reset() noexcept
{
    for (auto& n : notes)
        n = Note {};
    sustainDown = false;
    bend = 0.0f;
    lfoPhase = lfoPhraseTime = lfoPitch = lfoAm = 0.0f;
    // The fresh notes above lost their pitch envelope settings, so these are loaded again from the
    // current voice.
    for (auto& n : notes)
        n.pitchEnvelope.setRatesLevels (pitchRates, pitchLevels);
}

int FmEngine::getSoundingNotes() const noexcept
{
    int count = 0;
    for (auto& n : notes)
        count += n.active ? 1 : 0;
    return count;
}

// Every 32 samples: envelopes, levels and frequencies, the levels reached by
// a linear ramp over the next 32 samples.
void FmEngine::updateControl (Note& n) noexcept
{
    const float dt = (float) (controlInterval / sampleRate);
    const float pitch = n.pitchEnvelope.advance (dt);
    const double key = (double) n.note + transpose + pitch + bend + lfoPitch;
    const double noteFrequency = 440.0 * std::exp2 ((juce::jlimit (-100.0, 250.0, key) - 69.0) / 12.0);

    // Entries 0 to 5 are bit masks of the operators modulating each one, and entry 6 is the mask
    // of carriers. renderNote also uses 7 and 8 for the feedback source and target, and 9 as the
    // mix divisor.
    const auto& row = brimvale::kOpaltoneAlgorithms[(size_t) algorithm];
    bool anyCarrierSounding = false;
    for (int k = 0; k < 6; ++k)
    {
        const auto& p = patch[(size_t) k];
        auto& op = n.ops[(size_t) k];
        brimvale::dxEnvelopeSetRatesLevels (op.envelope, p.rates, p.levels,
                                            brimvale::dxKeyboardRateScaling (p.rateScale, n.note));
        const float eg = op.envelope.advance (dt);
        const int scaling = brimvale::dxKeyboardLevelScaling (n.note, p.breakPoint, p.leftDepth, p.rightDepth,
                                                              p.leftCurve, p.rightCurve);
        const int scaled = juce::jlimit (0, 127, brimvale::dxScaledLevel (p.level) + scaling);
        static constexpr float amsDb[] = { 0.0f, 11.0f, 22.0f, 44.0f };
        // Everything is summed in decibels. A scaled level of 127 adds nothing, 99 adds -21 dB and
        // 0 adds -95.25 dB, the point at which the target becomes true silence.
        const float total = eg + (float) (scaled - 127) * 0.75f
                            + brimvale::dxVelocityAttenuationDb (n.velocity, p.velSens) - lfoAm * amsDb[p.ams];
        const float target = total <= -95.25f ? 0.0f : std::pow (10.0f, juce::jmin (total, 0.0f) / 20.0f);
        op.step = (target - op.amplitude) / (float) controlInterval;

        const double detune = std::exp2 ((p.detune - 7) * 1.7 / 1200.0);
        // Fixed mode ignores the key: coarse 1, fine 50 gives 10^1.5, about 31.6 Hz. In ratio mode
        // coarse 2, fine 50 gives 3 times the note's frequency, and coarse 0 means one half.
        const double frequency =
            p.fixed != 0 ? std::pow (10.0, (double) (p.coarse % 4) + p.fine / 100.0)
                         : (p.coarse == 0 ? 0.5 : (double) p.coarse) * (1.0 + p.fine / 100.0) * noteFrequency;
        op.increment = juce::jlimit (0.0, 0.5, frequency * detune / sampleRate);

        if (((row[6] >> k) & 1) != 0 && ! op.envelope.finished)
            anyCarrierSounding = true;
    }
    // Only carriers count, since modulators are not heard by themselves. A held or sustained note
    // stays active even when its envelopes have finished.
    if (! anyCarrierSounding && ! n.held && ! n.sustained)
        n.active = false;
    n.countdown = controlInterval;
}

float FmEngine::renderNote (Note& n) noexcept
{
    if (n.countdown <= 0)
    {
        updateControl (n);
        if (! n.active)
            return 0.0f;
    }
    --n.countdown;
    const auto& row = brimvale::kOpaltoneAlgorithms[(size_t) algorithm];
    const int feedbackSource = row[7], feedbackTarget = row[8];
    // A modulator's output in cycles of its target's phase: full level is a
    // modulation index of about 13 radians.
    constexpr float depth = 2.07f;
    float sum = 0.0f;
    // Runs downwards, so a modulator with a higher index supplies this sample's output, while one
    // with a lower index supplies the previous sample's.
    for (int k = 5; k >= 0; --k)
    {
        auto& op = n.ops[(size_t) k];
        float offset = 0.0f;
        for (int j = 0; j < 6; ++j)
            if (((row[(size_t) k] >> j) & 1) != 0)
                offset += n.ops[(size_t) j].out;
        offset *= depth;
        // Uses the mean of the source's last two outputs, read before this operator's own result
        // is stored.
        if (k == feedbackTarget && feedback > 0)
            offset += (n.feedback1 + n.feedback2) * 0.5f * depth * feedbackGain;

        op.phase += op.increment;
        op.phase -= std::floor (op.phase);
        op.amplitude = juce::jmax (0.0f, op.amplitude + op.step);
        op.out = sineOf (op.phase + offset) * op.amplitude;
        if (k == feedbackSource)
        {
            n.feedback2 = n.feedback1;
            n.feedback1 = op.out;
        }
        if (((row[6] >> k) & 1) != 0)
            sum += op.out;
    }
    return sum / (float) juce::jmax<int> (1, row[9]);
}

void FmEngine::advanceLfo() noexcept
{
    lfoPhase += lfoIncrement;
    while (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        lfoNoise = lfoNoise * 1664525u + 1013904223u;
        // Maps 0..65535 to -1..1. A new value is drawn once per LFO cycle and held until the next.
        lfoSampleHold = (float) ((lfoNoise >> 9) % 65536u) / 32767.5f - 1.0f;
    }
    lfoPhraseTime += (float) (1.0 / sampleRate);
    const float fade = DXLFOModule::fadeAt (lfoDelay, lfoPhraseTime);
    const float value = DXLFOModule::waveValue (lfoWave, lfoPhase, lfoSampleHold);
    lfoPitch = value * fade * lfoPitchDepth;
    lfoAm = juce::jlimit (0.0f, 1.0f, (value * 0.5f + 0.5f) * fade) * lfoAmDepth;
}

void FmEngine::render (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Once per sample, not per note, or the LFO would speed up with the number of notes.
        advanceLfo();
        float mix = 0.0f;
        for (auto& n : notes)
            if (n.active)
                mix += renderNote (n);
        // A NaN or infinite mix becomes a silent sample.
        const float y = std::isfinite (mix) ? 0.5f * mix : 0.0f;
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
}
} // namespace brvl_opaltone
