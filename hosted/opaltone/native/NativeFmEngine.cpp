/*
 * Plays an FM voice from raw MIDI messages, using a fixed set of voice slots rendered block by
 * block. handleMidi turns a message into a note, a controller value, a tuning change or new voice
 * bytes, and changed bytes are turned into the params that the slots are started and rendered
 * with. render advances one LFO for all slots, gathers it with bend and controllers in one
 * modulation record and hands that to each active slot. dcBlock is a separate step on a buffer.
 * heldKeys, sustainPedal and the filtered note flags carry state from a note-on to its note-off.
 */
#include "hosted/opaltone/native/NativeFmEngine.h"

#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_opaltone
{
namespace
{
// The glide curve: time constants and delays for portamento times 0, 3, .., 99.
constexpr float glideTimeConstants[34] = { 0.0005f, 0.013f,  0.0167f, 0.0192f, 0.0217f, 0.0241f, 0.0279f,
                                           0.0327f, 0.0368f, 0.0406f, 0.0476f, 0.0502f, 0.0565f, 0.0621f,
                                           0.0675f, 0.077f,  0.0864f, 0.0958f, 0.1081f, 0.1221f, 0.1421f,
                                           0.1598f, 0.183f,  0.2049f, 0.2319f, 0.264f,  0.3077f, 0.3367f,
                                           0.412f,  0.4649f, 0.6207f, 0.7443f, 1.2434f, 3.7914f };
constexpr float glideDelays[34] = { 0.0f,    0.0011f, 0.0015f, 0.0019f, 0.0019f, 0.0019f, 0.0019f, 0.0019f, 0.0019f,
                                    0.0028f, 0.0028f, 0.0042f, 0.0042f, 0.0057f, 0.0057f, 0.0057f, 0.0063f, 0.0082f,
                                    0.009f,  0.0102f, 0.0114f, 0.0144f, 0.0178f, 0.0204f, 0.0207f, 0.0237f, 0.0297f,
                                    0.0334f, 0.0401f, 0.0443f, 0.0565f, 0.0675f, 0.117f,  0.3235f };

// Bits 0, 1 and 2 of the assignment stand for pitch, amplitude and EG bias, so 5 switches on pitch
// and EG bias. The range 0..99 becomes 0..1.
ControllerRoute routeOf (const ControllerSetting& c) noexcept
{
    return { (float) juce::jlimit (0, 99, c.range) / 99.0f, (c.assignment & 1) != 0, (c.assignment & 2) != 0,
             (c.assignment & 4) != 0 };
}
} // namespace

oplt::Voice nativeStartVoice() noexcept
{
    oplt::Voice v;
    oplt::fillInitVoice (v);
    // Writes the same position in six consecutive blocks of 21 bytes: 3, 24, 45, 66, 87 and 108.
    for (int k = 0; k < 6; ++k)
        v[(size_t) (21 * k + 3)] = 99;
    return v;
}

// The portamento part computes the same law as portamentoTimeLaw in the stage modules, from tables
// with the same values. A change to one has to be made in the other too, or the engine and the
// modules would glide differently.
NativeFmSettings nativeSettingsFromFunctions (const FunctionSettings& f) noexcept
{
    NativeFmSettings s;
    s.mono = f.mono;
    s.portamentoMode = f.portamentoMode != 0;
    s.glissando = f.glissando;
    const int t = juce::jlimit (0, 99, f.portamentoTime);
    // Time 0 needs its own case: the first table entry is 0.0005 s, while noteOn takes exactly 0
    // as no glide.
    if (t == 0)
        s.portamentoTime = s.portamentoDelay = 0.0f;
    else
    {
        const float m = (float) t / 3.0f;
        const int i = juce::jmin ((int) m, 32);
        const float frac = m - (float) i;
        s.portamentoTime =
            std::exp (std::log (glideTimeConstants[i])
                      + (std::log (glideTimeConstants[i + 1]) - std::log (glideTimeConstants[i])) * frac);
        s.portamentoDelay = glideDelays[i] + (glideDelays[i + 1] - glideDelays[i]) * frac;
    }
    s.bendRange = (float) juce::jlimit (0, 12, f.pitchBendRange);
    s.bendStep = juce::jlimit (0, 12, f.pitchBendStep);
    // In cents, from -75 at -256 to about 74.7 at 255.
    s.fineTuneCents = (float) juce::jlimit (-256, 255, f.masterTune) * 0.29296875f;
    s.modWheel = routeOf (f.controllers[0]);
    s.foot = routeOf (f.controllers[1]);
    s.breath = routeOf (f.controllers[2]);
    s.aftertouch = routeOf (f.controllers[3]);
    return s;
}

std::array<juce::uint8, 128> makeVelocityCurve (float exponent) noexcept
{
    // Written as a negated range check so that a NaN, which fails every comparison, also falls
    // back to the straight curve.
    if (! (exponent >= 0.25f && exponent <= 4.0f))
        exponent = 1.0f;
    std::array<juce::uint8, 128> curve {};
    // Adding 0.5 before the cast rounds to the nearest step. With exponent 2, velocity 64 becomes
    // 32; 0 and 127 stay as they are for any exponent.
    for (int i = 0; i < 128; ++i)
        curve[(size_t) i] = (juce::uint8) (int) (std::pow ((double) i / 127.0, (double) exponent) * 127.0 + 0.5);
    return curve;
}

// Needs room for 17 characters in out: 16 padded with spaces and the closing zero. Characters
// outside printable ASCII become spaces, and a null text gives a blank line.
void formatLcdLine (char* out, const char* text) noexcept
{
    int i = 0;
    for (; text != nullptr && i < 16 && text[i] != 0; ++i)
        out[i] = text[i] >= 32 && text[i] <= 126 ? text[i] : ' ';
    for (; i < 16; ++i)
        out[i] = ' ';
    out[16] = 0;
}

//==============================================================================
void NativeFmEngine::setLcdLines (const char* line1, const char* line2) noexcept
{
    // The field is zeroed first and at most 23 characters are copied, so the text is closed by a
    // zero whatever its length; null empties the field.
    const auto copy = [] (char (&field)[24], const char* text) {
        std::fill (std::begin (field), std::end (field), (char) 0);
        for (size_t i = 0; text != nullptr && i + 1 < sizeof (field) && text[i] != 0; ++i)
            field[i] = text[i];
    };
    copy (lcdLine1, line1);
    copy (lcdLine2, line2);
}

NativeFmEngine::NativeFmEngine() noexcept
{
    sineTable(); // built on the creating thread, never first on the audio thread
    voice = nativeStartVoice();
    deriveVoiceParams (params, voice);
    modulation.tuning = &tuning;
}

void NativeFmEngine::setVoice (const oplt::Voice& newVoice) noexcept
{
    voice = newVoice;
    deriveVoiceParams (params, voice);
}

// An index outside the voice is ignored, and a value is only held to 0..127, not to the range of
// its parameter. The params are derived again at once, so the next block already uses the new
// byte.
void NativeFmEngine::setVoiceByte (int index, int value) noexcept
{
    if (index < 0 || index >= oplt::voiceBytes)
        return;
    voice[(size_t) index] = (juce::uint8) juce::jlimit (0, 127, value);
    deriveVoiceParams (params, voice);
}

int NativeFmEngine::activeSlots() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

// Returns true only when the message changed the voice bytes. Notes, controllers and tuning
// messages return false even though they are acted on. The channel of a channel message is
// ignored.
bool NativeFmEngine::handleMidi (const juce::uint8* d, int length) noexcept
{
    if (d == nullptr || length <= 0)
        return false;
    const int status = d[0];
    if (status == 0xf0)
    {
        if (length >= 2 && (d[1] == 0x7e || d[1] == 0x7f))
            applyTuningSysEx (tuning, d, length);
        else if (length >= 7 && d[1] == 0x43 && (d[2] & 0xf0) == 0x10)
        {
            if ((d[3] & 0x7c) != 0)
                return false;
            // The voice has more bytes than seven bits can address, so the low two bits of d[3]
            // extend the index: d[3] = 1 and d[4] = 6 give 134.
            const int index = (d[3] & 3) * 128 + (d[4] & 0x7f);
            if (index >= oplt::voiceBytes)
                return false;
            setVoiceByte (index, d[5] & 0x7f);
            return true;
        }
        else if (length >= oplt::singleVoiceDumpBytes && d[1] == 0x43 && (d[2] & 0xf0) == 0 && d[3] == 0
                 && ! memoryProtect)
        {
            // The voice bytes start after a header of six. memoryProtect holds off only this
            // whole-voice path; the single byte change above goes through regardless.
            oplt::Voice v;
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = d[6 + i] & 0x7f;
            setVoice (v);
            return true;
        }
        return false;
    }

    const int type = status & 0xf0;
    const auto value = [&] (int i) { return d[i] & 0x7f; };
    switch (type)
    {
        case 0x90:
            // In MIDI a note-on with velocity 0 is a note-off.
            if (length >= 3 && value (2) > 0)
                noteOn (value (1), value (2));
            else if (length >= 2)
                noteOff (value (1));
            break;
        case 0x80:
            if (length >= 2)
                noteOff (value (1));
            break;
        case 0xa0:
            // The pressure of a single key goes into the same value as channel pressure, so it
            // acts on all slots.
            if (length >= 3)
                aftertouch = (float) value (2) / 127.0f;
            break;
        case 0xd0:
            if (length >= 2)
                aftertouch = (float) value (1) / 127.0f;
            break;
        case 0xe0:
            // Two 7-bit halves, low one first: 8192 is the centre and gives 0, 0 gives -1, and the
            // top value 16383 gives just under 1.
            if (length >= 3)
                pitchBend = (float) (value (2) * 128 + value (1) - 8192) / 8192.0f;
            break;
        case 0xb0:
        {
            if (length < 3)
                break;
            const int cc = value (1);
            const float v = (float) value (2) / 127.0f;
            switch (cc)
            {
                case 1: modWheel = v; break;
                case 2: breath = v; break;
                case 4: foot = v; break;
                case 64:
                    sustainPedal = (d[2] & 0x40) != 0;
                    // Lifting the pedal ends only the slots whose key was let go meanwhile; keys
                    // still down keep sounding.
                    if (! sustainPedal)
                        for (auto& slot : voices)
                            if (slot.active && slot.sustained)
                                slot.release();
                    break;
                case 120: allNotesOff (true); break;
                case 121:
                    pitchBend = modWheel = breath = foot = aftertouch = 0.0f;
                    sustainPedal = false;
                    break;
                case 123:
                    // Lets the slots run through their release, including those the pedal holds,
                    // whereas controller 120 silences them at once.
                    for (auto& slot : voices)
                        if (slot.active && ! slot.released)
                            slot.release();
                    heldKeys = 0;
                    break;
                default: break;
            }
            break;
        }
        default: break;
    }
    return false;
}

void NativeFmEngine::startSlot (NativeFmVoice& slot, int note, int velocity, float glideFrom) noexcept
{
    slot.start (params, note, velocity, noteOnCount, glideFrom);
    lastNote = (float) note;
}

void NativeFmEngine::noteOn (int note, int velocity) noexcept
{
    note = juce::jlimit (0, 127, note);
    // A filtered note starts nothing and is not counted in heldKeys. The flag makes its note-off
    // skip the count as well, so the two stay in step.
    if (tuning.noteFilter && tuning.noteFilter (note))
    {
        filteredNotes[(size_t) note] = true;
        return;
    }
    filteredNotes[(size_t) note] = false;
    ++noteOnCount;
    // Tested before the count goes up: only the first key of a group starts the LFO delay again,
    // so notes added to a held chord do not fade the LFO in anew.
    if (heldKeys == 0)
        lfoDelayTime = 0.0f;
    if (params.lfoSync)
        lfoPhase = 0.0f;
    ++heldKeys;
    const bool glide = settings.portamentoTime > 0.0f;

    // Mono takes over the slot that is still sounding and hands it its own last pitch as the
    // starting point. With none sounding it uses slot 0, which starts from lastNote only when
    // there is a portamento time and portamentoMode is set.
    if (settings.mono)
    {
        for (auto& slot : voices)
            if (slot.active && ! slot.released)
            {
                startSlot (slot, note, velocity, slot.lastPitch);
                return;
            }
        startSlot (voices[0], note, velocity, glide && settings.portamentoMode ? lastNote : -1.0f);
        return;
    }

    // In this mode the slots held only by the pedal are given the new note and their glide timer
    // is set back. Their note number changes too, so the new key's note-off now matches them.
    if (glide && settings.portamentoMode)
        for (auto& slot : voices)
            if (slot.active && ! slot.released && slot.sustained)
            {
                slot.note = note;
                slot.glideTimer = -1.0f;
            }

    // A free slot comes first. With every slot in use and start counts 5, 6 and 7, of which only 6
    // is released, 6 is taken although 5 is older. The second pass accepts any slot, so chosen is
    // set by the time it is used.
    NativeFmVoice* chosen = nullptr;
    for (auto& slot : voices)
        if (! slot.active)
        {
            chosen = &slot;
            break;
        }
    // All sounding: the oldest released slot, else the oldest.
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass)
        for (auto& slot : voices)
            if ((pass == 1 || slot.released) && (chosen == nullptr || slot.age < chosen->age))
                chosen = &slot;
    chosen->active = false;
    startSlot (*chosen, note, velocity, glide ? lastNote : -1.0f);
}

void NativeFmEngine::noteOff (int note) noexcept
{
    note = juce::jlimit (0, 127, note);
    if (filteredNotes[(size_t) note])
    {
        filteredNotes[(size_t) note] = false;
        return;
    }
    // Note-offs can still arrive for keys that were down when the count was set to 0. Going below
    // 0 would spoil the first-key test in noteOn.
    if (heldKeys > 0)
        --heldKeys;
    // There is no early exit, because a note struck twice can sound in more than one slot.
    for (auto& slot : voices)
        if (slot.active && ! slot.released && slot.note == note)
        {
            if (sustainPedal)
                slot.sustained = true;
            else
                slot.release();
        }
}

void NativeFmEngine::clearSlots() noexcept
{
    for (auto& slot : voices)
        slot.active = false;
    heldKeys = 0;
    sustainPedal = false;
    filteredNotes.fill (false);
}

void NativeFmEngine::allNotesOff (bool hard) noexcept
{
    if (hard)
    {
        clearSlots();
        return;
    }
    for (auto& slot : voices)
        if (slot.active && ! slot.released)
            slot.release();
}

// A rate of 0 or less falls back to 48000 Hz. Sounding slots are dropped without a release, so no
// note carries on across the change of rate.
void NativeFmEngine::setSampleRate (double rate) noexcept
{
    sampleRate = rate > 0.0 ? (float) rate : 48000.0f;
    clearSlots();
}

void NativeFmEngine::render (float* out, int count) noexcept
{
    count = juce::jlimit (0, maxBlock, count);
    if (count == 0)
        return;
    // LFO and controllers move once per block, not per sample: 64 frames at 48000 Hz advance them
    // by 1.33 ms. Shorter blocks therefore give a finer LFO.
    const float dt = (float) count / sampleRate;

    lfoPhase += dt * params.lfoSpeedHz;
    // A fast LFO in a long block can wrap more than once; each wrap draws a new random value.
    while (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        // The unsigned arithmetic wraps by design of the generator. Sixteen of its bits, 0..65535,
        // are scaled to -1..1 for the sample and hold value.
        randomState = randomState * 1664525u + 1013904223u;
        sampleHoldValue = (float) ((randomState >> 9) & 0xffffu) / 32767.5f - 1.0f;
    }
    lfoDelayTime += dt;
    lfoDelayRamp = brimvale::dxLfoDelayRamp (params.lfoDelayHold, params.lfoDelayFade, lfoDelayTime);

    float pitchControl = 0.0f, ampControl = 0.0f, egBias = 0.0f;
    const std::pair<const ControllerRoute*, float> routes[4] = { { &settings.modWheel, modWheel },
                                                                 { &settings.foot, foot },
                                                                 { &settings.breath, breath },
                                                                 { &settings.aftertouch, aftertouch } };
    for (const auto& [route, v] : routes)
    {
        if (route->toPitch)
            pitchControl += v * route->range;
        if (route->toAmplitude)
            ampControl += v * route->range;
        // A controller at rest gives the full bias and one at its top gives none, as in the
        // function module.
        if (route->toEgBias)
            egBias += (1.0f - v) * route->range;
    }

    float bend = 0.0f;
    if (settings.bendStep <= 0)
        bend = pitchBend * settings.bendRange;
    else if (std::abs (pitchBend) >= 0.02f)
    {
        // The same stepping as functionBendSemitones: a step of 4 at half bend gives n = ceil
        // (1.4999) = 2, so 8 semitones.
        const int s = juce::jmin (settings.bendStep, 12);
        const int n = juce::jlimit (1, 12 / s, (int) std::ceil (std::abs (pitchBend) * 12.0f / (float) s - 0.0001f));
        bend = (float) (n * s) * (pitchBend < 0.0f ? -1.0f : 1.0f);
    }

    const float w = brimvale::dxLfoWave (params.lfoWave, lfoPhase, sampleHoldValue);
    modulation.sampleRate = sampleRate;
    modulation.dt = dt;
    modulation.bendSemitones = bend;
    modulation.pitchLfo = w * lfoDelayRamp;
    modulation.pitchModControl = juce::jlimit (0.0f, 1.0f, pitchControl);
    // The wave of -1..1 is moved to 0..1 for amplitude before the delay ramp scales it, while
    // pitch keeps both signs.
    modulation.ampLfo = juce::jlimit (0.0f, 1.0f, (w * 0.5f + 0.5f) * lfoDelayRamp);
    modulation.ampModControl = juce::jlimit (0.0f, 1.0f, ampControl);
    modulation.tuning = &tuning;
    modulation.egBias = juce::jlimit (0.0f, 1.0f, egBias);

    for (auto& slot : voices)
        if (slot.active)
            slot.renderBlock (out, count, params, settings, modulation);
}

void NativeFmEngine::dcBlock (float* buffer, int count) noexcept
{
    // A one-pole low-pass follows the slow offset of the signal, and subtracting it leaves a
    // high-pass. dcState carries over from block to block, so the buffers must come in order.
    if (dcCutoffHz > 0.0f)
    {
        const float a = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * dcCutoffHz / sampleRate);
        for (int i = 0; i < count; ++i)
        {
            dcState += (buffer[i] - dcState) * a;
            buffer[i] -= dcState;
        }
    }
    else if (dcState != 0.0f)
    {
        // With the cutoff switched off, the offset still being subtracted fades with a time
        // constant of 10 ms (480 samples at 48000 Hz); dropping it at once would put a step into
        // the signal.
        const float c = std::exp (-1.0f / (sampleRate * 0.01f));
        for (int i = 0; i < count; ++i)
        {
            dcState *= c;
            buffer[i] -= dcState;
        }
        // Ends the fade, so that later blocks skip both branches.
        if (std::abs (dcState) < 1.0e-9f)
            dcState = 0.0f;
    }
    // One sample that is not finite would otherwise stay in the state and spoil every block after
    // it.
    if (! std::isfinite (dcState))
        dcState = 0.0f;
}
} // namespace brvl_opaltone
