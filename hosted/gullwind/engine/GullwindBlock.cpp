// Gullwind's audio block: the record refresh, tempo, global LFO phases, the
// on-screen keyboard, the arpeggiator, MIDI at its sample positions to the
// voices, the insert and send effects, the master EQ, the output gain, the
// soft clipper and the meter. Audio thread only.

#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind
{
namespace
{
// Types whose output is taken as pure effect on a send; for the others runEffects first subtracts
// half of the input.
bool wetOnlySend (int type) noexcept { return type == 6 || type == 13 || type == 14 || type == 15 || type == 17; }
} // namespace

// Leaves levels up to 0.8 untouched and bends the rest towards 1. The slope of the curve at 0.8 is
// 0.2 * 5 = 1, so it joins the straight part without a corner. An input of 1.0 gives 0.8 + 0.2 *
// tanh (1), about 0.952, and -1.0 gives the same with a minus sign.
float GullwindAudioProcessor::softClip (float y) noexcept
{
    const float m = std::abs (y);
    if (m <= 0.8f)
        return y;
    return std::copysign (0.8f + 0.2f * std::tanh (5.0f * (m - 0.8f)), y);
}

// JUCE reports a note-on with velocity 0 as a note-off, so such messages take the second branch.
void GullwindAudioProcessor::applyEvent (const juce::MidiMessage& m) noexcept
{
    if (m.isNoteOn())
    {
        noteOn (m.getNoteNumber(), m.getVelocity() / 127.0f);
    }
    else if (m.isNoteOff())
    {
        noteOff (m.getNoteNumber());
    }
    else if (m.isController())
    {
        const int number = m.getControllerNumber();
        if (number == 64)
        {
            sustainPedal = m.getControllerValue() >= 64;
            // Only voices that were waiting for the pedal are released; notes whose keys are still
            // down play on.
            if (! sustainPedal)
                for (auto& v : voices)
                    if (v.active && v.sustained)
                    {
                        v.sustained = false;
                        releaseVoice (v);
                    }
        }
        else if (number == 123 || number == 120)
        {
            // Both controllers let each active voice go through releaseVoice, whether or not its
            // key is still held.
            for (auto& v : voices)
                if (v.active)
                    releaseVoice (v);
        }
    }
    else if (m.isPitchWheel())
    {
        // The centre 8192 gives 0, the lowest value 0 gives -bend, and the top 16383 ends just
        // short of +bend. The range is read when the message arrives, so a changed range applies
        // from the next wheel message.
        bendOffset = (float) (m.getPitchWheelValue() - 8192) / 8192.0f * (float) record.bend;
    }
}

void GullwindAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const gwnd::AudioThreadScope audioThread;
    const int n = buffer.getNumSamples();
    // Cleared before the early return, so a layout without two channels gets silence.
    buffer.clear();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return;

    if (isNonRealtime())
    {
        // Offline the block may wait; a builder that never finishes is
        // waited for once, not on every block.
        runPendingUpdates();
        if (! buildWaitGivenUp && waveBank.getPendingJobs() > 0 && ! waveBank.waitForBuilds())
            buildWaitGivenUp = true;
    }

    // Comes before anything that reads record, so tempo, LFOs, voices and effects of this block
    // share one set of values.
    gwnd::refreshRecord (bindings);

    blockTempo = (double) record.arpTempo;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            // A tempo of zero or below, or not a number, would stop or reverse
            // the synced rates and delays: the program's own tempo plays then.
            if (auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                blockTempo = *bpm;
    currentBpm.store (blockTempo);

    for (int layer = 0; layer < 2; ++layer)
        for (int k = 0; k < 2; ++k)
        {
            auto& phase = globalLfoPhase[layer][k];
            // Advances by whole blocks: 512 samples of a 3 Hz LFO at 48000 Hz add 0.032 of a
            // cycle. Taking off the floor also copes with a block that spans several cycles.
            phase += (float) (n * lfoRate (record.layers[layer].lfo[k]) / sampleRate);
            phase -= std::floor (phase);
            if (! std::isfinite (phase))
                phase = 0.0f;
        }

    // Merges on-screen notes into midi, so it has to run before the arpeggiator or the voices read
    // that buffer.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    const juce::MidiBuffer* events = &midi;
    if (record.arpOn)
    {
        // Keys pressed before the arpeggiator came on send their key-ups to it:
        // the voices they started let go now instead of hanging.
        if (! arpWasRunning)
            for (auto& v : voices)
                if (v.active && v.gate)
                    releaseVoice (v);
        arpOutput.clear();
        for (const auto meta : midi)
        {
            if (meta.numBytes > 3)
                continue; // SysEx and other long messages stay out (and would cost an allocation)
            // Key changes are passed on without their sample position, so the arpeggiator sees the
            // keys of the whole block before process runs. Other short messages keep their
            // position.
            const auto m = meta.getMessage();
            if (m.isNoteOn())
                arpeggiator.keyDown (m.getNoteNumber(), m.getVelocity() / 127.0f, record.arpLatch);
            else if (m.isNoteOff())
                arpeggiator.keyUp (m.getNoteNumber(), record.arpLatch);
            else
                gwnd::Arpeggiator::addIfRoom (arpOutput, gwnd::Arpeggiator::defaultOutputBytes, meta.data,
                                              meta.numBytes, meta.samplePosition);
        }
        gwnd::ArpSettings settings;
        settings.pattern = record.arpPat;
        settings.resolution = record.arpRes;
        settings.octaves = record.arpOct;
        settings.gate = record.arpGate;
        settings.velocity = record.arpVel;
        settings.swing = record.arpSwing;
        settings.latch = record.arpLatch;
        arpeggiator.process (settings, blockTempo, sampleRate, n, arpOutput);
        arpWasRunning = true;
        events = &arpOutput;
    }
    else if (arpWasRunning)
    {
        // The arpeggiator has just been switched off. Its sounding notes are ended here at once,
        // before the events of this block, which come straight from midi again.
        arpOutput.clear();
        arpeggiator.allNotesOff (arpOutput);
        for (const auto meta : arpOutput)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOff())
                noteOff (m.getNoteNumber());
        }
        arpWasRunning = false;
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    int position = 0;
    for (const auto meta : *events)
    {
        if (meta.numBytes > 3)
            continue; // nothing a voice takes is longer
        // Events arrive in time order, so the length is never negative. With n = 64 and events at
        // 10, 10 and 40, the pieces are 10, 0, 30 and finally 24 samples.
        const int at = std::clamp (meta.samplePosition, 0, n);
        renderVoices (left + position, right + position, at - position);
        position = at;
        applyEvent (meta.getMessage());
    }
    renderVoices (left + position, right + position, n - position);

    // Reading and clearing in one step turns several misses into one request and keeps a miss
    // raised meanwhile for the next block.
    if (waveMissing.exchange (false, std::memory_order_relaxed))
        requestUpdates();

    // The audio thread does not wait for this lock. If it is taken, the block goes out without
    // effects, but still with EQ, gain and clipping.
    const bool locked = tryLockEffects();
    if (locked)
    {
        if (effectResetPending)
        {
            for (auto& slot : effectSlots)
                if (slot.effect != nullptr)
                    slot.effect->reset();
            effectResetPending = false;
        }
        // A block longer than announced runs its effects in pieces the work
        // buffers hold; the output stage below always runs.
        const int piece = std::max (1, sendBuffer.getNumSamples());
        // With room for 512 samples, a block of 1200 runs as 512, 512 and 176. An empty buffer
        // gives a step of 1, so the loop still ends, and runEffects returns at once.
        for (int start = 0; start < n; start += piece)
            runEffects (left + start, right + start, std::min (piece, n - start));
    }
    runMasterEq (left, right, n);

    bool finite = true;
    // Checked after the EQ, so that a bad value from any earlier stage is caught. One such sample
    // rejects the whole block.
    for (int i = 0; i < n && finite; ++i)
        finite = std::isfinite (left[i]) && std::isfinite (right[i]);
    // Volume follows a square law: 127 gives 1.2, 105 about 0.82 and 0 silence.
    const float g = 1.2f * std::pow (record.volume / 127.0f, 2.0f);
    float peak = 0.0f;
    if (finite)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = softClip (left[i] * g);
            right[i] = softClip (right[i] * g);
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        }
    }
    else
    {
        // Filter and effect states that went non-finite would stay so: they
        // start again from silence, and so does this block.
        buffer.clear();
        peak = 0.0f;
        recoverFromNonFinite();
        if (locked)
        {
            for (auto& slot : effectSlots)
                if (slot.effect != nullptr)
                    slot.effect->reset();
        }
        else
        {
            // Without the lock the effects must not be touched, so their reset waits for the next
            // block that gets it.
            effectResetPending = true;
        }
    }
    // Rises at once and falls by a tenth per block: 1.0, 0.9, 0.81.
    outputLevel.store (std::max (peak, 0.9f * outputLevel.load (std::memory_order_relaxed)), std::memory_order_relaxed);

    if (locked)
        unlockEffects();
}

// Runs the inserts in series, then feeds both sends from the same copy of the result, so neither
// send hears the other. The caller must hold the effect lock.
void GullwindAudioProcessor::runEffects (float* left, float* right, int n) noexcept
{
    if (n > sendBuffer.getNumSamples())
        return;
    float* dryL = scratchBuffer.getWritePointer (0);
    float* dryR = scratchBuffer.getWritePointer (1);
    float params[5];
    auto ready = [&] (int s) {
        const auto& slot = effectSlots[(size_t) s];
        const auto& r = record.slots[s];
        // The type differs while the effect for a newly chosen type is not yet in place; the slot
        // is passed over until they agree.
        if (slot.effect == nullptr || r.type != slot.currentType || ! r.on || r.type == 0)
            return false;
        for (int m = 0; m < 5; ++m)
            params[m] = r.p[m] * 0.01f;
        slot.effect->setParams (params, blockTempo);
        return true;
    };

    for (int s = 0; s < gwnd::numInsertSlots; ++s)
    {
        if (! ready (s))
            continue;
        std::copy (left, left + n, dryL);
        std::copy (right, right + n, dryR);
        effectSlots[(size_t) s].effect->process (left, right, n);
        // Mix 35 keeps 0.65 of the dry signal and adds 0.35 of the processed one.
        const float m = record.slots[s].mix * 0.01f;
        for (int i = 0; i < n; ++i)
        {
            left[i] = (1.0f - m) * dryL[i] + m * left[i];
            right[i] = (1.0f - m) * dryR[i] + m * right[i];
        }
    }

    float* sendL = sendBuffer.getWritePointer (0);
    float* sendR = sendBuffer.getWritePointer (1);
    std::copy (left, left + n, sendL);
    std::copy (right, right + n, sendR);
    for (int s = gwnd::numInsertSlots; s < gwnd::numEffectSlots; ++s)
    {
        // A send at 0 is skipped before its effect runs, so the effect's state stands still.
        if (record.slots[s].send == 0 || ! ready (s))
            continue;
        const float amount = record.slots[s].send / 127.0f;
        const float ret = record.slots[s].ret / 127.0f;
        for (int i = 0; i < n; ++i)
        {
            dryL[i] = amount * sendL[i];
            dryR[i] = amount * sendR[i];
        }
        effectSlots[(size_t) s].effect->process (dryL, dryR, n);
        const bool wetOnly = wetOnlySend (record.slots[s].type);
        for (int i = 0; i < n; ++i)
        {
            // For effects not listed in wetOnlySend, half of what was fed in is taken off again,
            // because the dry signal is already in left and right.
            left[i] += ret * (wetOnly ? dryL[i] : dryL[i] - 0.5f * amount * sendL[i]);
            right[i] += ret * (wetOnly ? dryR[i] : dryR[i] - 0.5f * amount * sendR[i]);
        }
    }
}

void GullwindAudioProcessor::runMasterEq (float* left, float* right, int n) noexcept
{
    if (record.eqLo == 0 && record.eqMid == 0 && record.eqHi == 0)
        return;
    // Keeps the tangent below its pole at half the sample rate. At 8000 Hz the limit is 3600, so
    // the 6000 Hz band moves down to it.
    const double limit = 0.45 * sampleRate;
    const double frequencies[3] = { std::min (150.0, limit), std::clamp ((double) record.eqMidHz, 10.0, limit),
                                    std::min (6000.0, limit) };
    const float dampings[3] = { 1.6666666f, 1.25f, 1.6666666f };
    // Decibels to factors: 0 gives 1, +6 about 2 and -20 gives 0.1.
    const float gains[3] = { std::pow (10.0f, record.eqLo / 20.0f), std::pow (10.0f, record.eqMid / 20.0f),
                             std::pow (10.0f, record.eqHi / 20.0f) };
    float* channels[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* stages = eqStates[ch];
        for (int s = 0; s < 3; ++s)
            stages[s].setCoefficients ((float) std::tan (3.14159265358979 * frequencies[s] / sampleRate), dampings[s]);
        float* x = channels[ch];
        for (int i = 0; i < n; ++i)
        {
            float v = x[i];
            const auto low = stages[0].tick (v);
            // Adds only the difference from unity, so a band at 0 dB changes nothing. Each stage
            // works on the output of the one before.
            v = v + (gains[0] - 1.0f) * low.low;
            const auto mid = stages[1].tick (v);
            v = v + (gains[1] - 1.0f) * mid.band;
            const auto high = stages[2].tick (v);
            v = v + (gains[2] - 1.0f) * high.high;
            x[i] = v;
        }
    }
}

// Effects are left to the caller, since resetting them needs the lock.
void GullwindAudioProcessor::recoverFromNonFinite() noexcept
{
    for (auto& voice : voices)
        for (auto& layer : voice.layers)
            layer.filter.clear();
    for (auto& channel : eqStates)
        for (auto& stage : channel)
            stage.clear();
}
} // namespace brvl_gullwind
