/*
 * Audio is pulled rather than pushed: render asks libsamplerate for a block, the converter calls
 * back into runLoop as often as it needs input, and runLoop steps the processor and the tone
 * chips. Host MIDI meets that loop in two ways, either as queued messages handed over one at a
 * time between processor steps, or as raw bytes for the serial receiver. In the other direction,
 * bytes the firmware sends are cut into messages by the parser. setSampleRate has to come before
 * the first useful render, because it sets the cycle budget and the gain smoothing.
 */
#include "hosted/opaltone/emulator/OpaltoneSynth.h"

#include "hosted/opaltone/native/NativeFmEngine.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace brvl_opaltone
{
namespace
{
// Indexed by the three volume bits with the lowest bit weighing most, so the gains rise in the
// order 0, 4, 2, 6, 1, 5, 3, 7 and must not be sorted.
constexpr float dacGains[8] = { 0.0f, 0.14822547f, 0.041753653f, 0.54070979f, 0.020876827f, 0.29018790f, 0.079331942f, 1.0f };
constexpr float volumeFactor = 0.68179283f;

long converterInput (void* data, float** samples) { return static_cast<OpaltoneSynth*> (data)->runLoop (samples); }
} // namespace

OpaltoneSynth::OpaltoneSynth (MachineQueue& q) : machine (q), queue (q)
{
    velocityCurve = makeVelocityCurve (0.4f);
    int error = 0;
    // The converter keeps this object's address for its callback, so the object has to stay where
    // it was built.
    converter = src_callback_new (converterInput, SRC_SINC_FASTEST, 1, &error, this);
    if (converter == nullptr)
    {
        // Made on the message thread: this one line may go to the stream directly.
        std::fprintf (stderr, "src_callback_new failed: %s\n", src_strerror (error));
        throw std::runtime_error ("libsamplerate");
    }
}

OpaltoneSynth::~OpaltoneSynth() { src_delete (converter); }

void OpaltoneSynth::setSampleRate (double rate)
{
    // The negated test also catches NaN, which compares false with everything.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = 48000.0;
    hostRate = rate;
    conversionRatio = rate / chipRate;
    // At 48000 Hz this is about 3142.17 cycles a block. The fraction matters: runLoop carries it
    // over in its budget.
    cyclesPerBuf = machineClock / rate * blockFrames;
    // Per-sample coefficient of a one-pole smoother with its corner at 10.6 Hz, about 0.0014 at
    // 48000 Hz.
    smoothing = (float) (1.0 - std::exp (-2.0 * M_PI * 10.6 / rate));
    auto& t = machine.diagnosticText;
    t.clear();
    t.text ("Sample Rate = ");
    t.fixed (rate, 0);
    t.text ("\ncpuCyclesPerBuf = ");
    t.fixed (cyclesPerBuf, 6);
    t.put ('\n');
    machine.errorRing.write (t);
}

long OpaltoneSynth::runLoop (float** data)
{
    *data = run.data();
    int produced = 0;
    // Adds to what the last call left. The final step usually overshoots, leaving the budget below
    // zero, and the next call then runs that much less, so the average speed stays exact.
    budget += cyclesPerBuf;
    while (budget > 0.0)
    {
        // A message is taken only once the firmware has accepted the previous event; otherwise the
        // latch would be overwritten. The rest wait in the queue in order.
        if (! machine.eventPending)
        {
            MachineMessage m = 0;
            if (queue.receive (m))
            {
                // Types 42 and 43 set or clear a bit in memory, and the others go through the
                // event latch. Key types, 159 and up, carry their velocity turned round: 100 is
                // latched as 28 and 1 as 127, while 0 stays 0 for a key-up.
                const int type = m & 0xff, argument = m >> 8;
                if (type == 42 || type == 43)
                {
                    const auto bit = (std::uint8_t) (type == 42 ? 0x01 : 0x02);
                    if (argument != 0)
                        machine.memory[0x2802] |= bit;
                    else
                        machine.memory[0x2802] &= (std::uint8_t) ~bit;
                }
                else
                    machine.latchEvent ((std::uint8_t) type,
                                        (std::uint8_t) (type < 159 || argument == 0 ? argument : (128 - argument) & 0xff));
            }
        }
        machine.step();
        const int cycles = std::max (1, machine.lastCycles);
        // Four operator slots per cycle, so 24 cycles complete the 96 slots of one sample. Most
        // steps add none, and the chips keep their place between calls.
        if (produced < runBufferFrames)
            machine.chips.clock (4 * cycles, run.data(), produced, runBufferFrames);
        budget -= cycles;
    }
    // The converter reads a call without samples as the end of its input.
    if (produced == 0)
        run[(size_t) produced++] = 0.0f;
    return produced;
}

void OpaltoneSynth::render()
{
    const long got = src_callback_read (converter, conversionRatio, blockFrames, out.data());
    // A negative count is treated as no samples, which leads into the short-block path.
    const int frames = got < 0 ? 0 : (int) std::min<long> (got, blockFrames);
    if (frames < blockFrames)
    {
        // The rest of the buffer keeps what it held; no gain this block.
        ++shortBlocks;
        auto& t = machine.diagnosticText;
        t.clear();
        t.text ("src_callback_read: short output (");
        t.dec (frames);
        t.text (" != ");
        t.dec (blockFrames);
        t.text (")\n");
        machine.errorRing.write (t);
        return;
    }
    // Expression adds to the DAC gain: setting 1 with controller value 64 gives 0.148 + 0.504 =
    // 0.652. The tiny constant keeps the target above zero, so a muted gain settles near 1e-18 and
    // does not decay into slow denormal numbers.
    const float target = std::min (1.0f, dacGains[machine.dacVolume & 7] + expression + 1e-18f);
    for (auto& s : out)
    {
        gain = gain * (1.0f - smoothing) + target * smoothing;
        s *= gain * volumeFactor;
    }
}

bool OpaltoneSynth::pollMidiOut (int& length, const std::uint8_t*& data) noexcept
{
    std::uint8_t b = 0;
    while (machine.midiOutput (b))
        if (midiOut.take (b))
        {
            length = midiOut.size();
            data = midiOut.message();
            return true;
        }
    return false;
}

void OpaltoneSynth::discardMidiOut() noexcept
{
    std::uint8_t b = 0;
    while (machine.midiOutput (b))
    {
    }
    // Without this, the start of a dropped message would be joined to the next bytes.
    midiOut.reset();
}

//==============================================================================
void MidiStreamParser::reset() noexcept
{
    length = expected = 0;
    state = State::idle;
    justCompleted = false;
}

bool MidiStreamParser::complete() noexcept
{
    state = State::idle;
    justCompleted = true;
    return true;
}

bool MidiStreamParser::take (std::uint8_t b) noexcept
{
    if (justCompleted)
    {
        // The last message was handed on: this byte starts afresh.
        justCompleted = false;
        length = 0;
    }
    const bool status = (b & 0x80) != 0;
    switch (state)
    {
        case State::systemExclusive:
            if (status && b != 0xf7)
                return false;
            // The index stays in range because a message is completed as soon as it reaches
            // maxMessage.
            bytes[(size_t) length++] = b;
            return b == 0xf7 || length >= maxMessage ? complete() : false;
        case State::firstData:
        case State::secondData:
            if (! status)
            {
                bytes[(size_t) length++] = b;
                if (length >= expected)
                    return complete();
                state = State::secondData;
                return false;
            }
            if (b >= 0xf8)
                return false;
            // Falls out of the switch so that the new status is read below: 90 3C 80 3C 00 yields
            // only 80 3C 00.
            state = State::idle;
            length = 0;
            break;
        case State::idle: break;
    }
    if (b < 0x80 || b > 0xf0)
        return false;
    bytes[0] = b;
    length = 1;
    if (b == 0xf0)
        state = State::systemExclusive;
    else
    {
        // True for 0xC0 to 0xDF, program change and channel pressure, which have one data byte.
        expected = (b & 0xe0) == 0xc0 ? 2 : 3;
        state = State::firstData;
    }
    return false;
}

void OpaltoneSynth::sendKeyUps()
{
    // The same numbers handleMidi gives notes 36 to 96, with 0 for key-up.
    for (int k = 0; k < 61; ++k)
        queue.send (machineMessage (159 + k, 0));
}

void OpaltoneSynth::handleMidi (const std::uint8_t* d, int length)
{
    if (d == nullptr || length <= 0)
        return;
    const int status = d[0];
    // Controller 99, on any channel, writes the diagnostic dump and goes no further.
    if (length >= 2 && (status & 0xf0) == 0xb0 && (d[1] & 0x7f) == 99)
    {
        machine.diagnosticDump();
        return;
    }
    // The channel is read afresh for each message, so a change made in the firmware applies from
    // the next one.
    if (length <= 3 && status >= 0x80 && status < 0xf0 && (status & 0x0f) == machine.receiveChannel())
    {
        const int kind = status & 0xf0;
        const int d1 = length > 1 ? d[1] & 0x7f : 0, d2 = length > 2 ? d[2] & 0x7f : 0;
        if (kind == 0x80 || kind == 0x90)
        {
            // Notes outside the 61 keys are dropped here and do not reach the serial input either.
            if (d1 < 36 || d1 > 96)
                return;
            const bool down = kind == 0x90 && d2 > 0;
            // Note 60 becomes type 183. A note-on with velocity 0 counts as a key-up.
            queue.send (machineMessage (d1 + 123, down ? velocityCurve[(size_t) d2] : 0));
            return;
        }
        if (kind == 0xd0)
        {
            queue.send (machineMessage (149, d1));
            return;
        }
        if (kind == 0xe0)
        {
            // Only the upper seven bits of the bend are used, so the centre position is 64.
            queue.send (machineMessage (145, d2));
            return;
        }
        if (kind == 0xb0)
        {
            switch (d1)
            {
                case 0: return;
                case 1: queue.send (machineMessage (146, d2)); return;
                case 2: queue.send (machineMessage (148, d2)); return;
                case 4: queue.send (machineMessage (147, d2)); return;
                case 6: queue.send (machineMessage (144, d2)); return;
                // Skips the queue and the firmware: render adds it to the output gain.
                case 11: expression = (float) d2 / 127.0f; return;
                case 32: machine.selectRomBank (d2 & 7); return;
                case 64: queue.send (machineMessage (42, d2)); return;
                case 65: queue.send (machineMessage (43, d2)); return;
                case 98:
                    // The chips' clean mode: no output quantisation, no output filter.
                    machine.chips.setClean (d2 != 0);
                    {
                        auto& line = machine.diagnosticText;
                        line.clear();
                        line.text ("clean=");
                        line.dec (d2 != 0 ? 1 : 0);
                        line.put ('\n');
                        machine.diagnosticRing.write (line);
                    }
                    return;
                // A key-up for each of the 61 keys, then the firmware's own MIDI.
                case 123:
                    machine.tell ("all notes off\n");
                    sendKeyUps();
                    break;
                default: break;
            }
        }
    }
    // Reached by other channels, system messages, program changes, polyphonic pressure and the
    // controllers that did not return above.
    machine.midiInput (d, length);
}
} // namespace brvl_opaltone
