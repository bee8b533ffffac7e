/*
 * Joins the processor model to the devices around it, with plain memory as the meeting place.
 * After each instruction step() moves serial bytes between the MIDI rings and the processor,
 * offers a latched event to the firmware, and passes the address of a store to writeHook(), which
 * turns it into calls on the tone chips or the display. MachineQueue carries messages between two
 * threads without a lock. The reporting methods build their text in one shared buffer, so each
 * must write it out before another starts.
 */
#include "hosted/opaltone/emulator/OpaltoneMachine.h"

namespace brvl_opaltone
{
// For one sending and one receiving thread: each side stores only its own index. One of the
// capacity + 1 slots stays free, so equal indices mean empty and a full queue can be told apart;
// when full, the message is not taken and the result is false.
bool MachineQueue::send (MachineMessage m) noexcept
{
    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto next = (w + 1) % (capacity + 1);
    if (next == readIndex.load (std::memory_order_acquire))
        return false;
    slots[w] = m;
    // The release store comes after the slot is filled, so a receiver that sees the new index also
    // sees the whole message.
    writeIndex.store (next, std::memory_order_release);
    return true;
}

bool MachineQueue::receive (MachineMessage& m) noexcept
{
    const auto r = readIndex.load (std::memory_order_relaxed);
    if (r == writeIndex.load (std::memory_order_acquire))
        return false;
    m = slots[r];
    // Moving the index hands the slot back to the sender, so the message must be copied out first.
    readIndex.store ((r + 1) % (capacity + 1), std::memory_order_release);
    return true;
}

// The chips get a pointer into this object's own memory at 0x3000, so they see the firmware's
// stores there without a copy.
Opaltone::Opaltone (MachineQueue& q) : chips (memory.data() + 0x3000), queue (q)
{
    diagnostics = &diagnosticRing;
    errors = &errorRing;
}

void Opaltone::diagnosticDump()
{
    auto& t = diagnosticText;
    const auto at = [this] (int address) { return (unsigned) memory[(size_t) (address & 0xffff)]; };
    // Words are stored high byte first.
    const auto word = [&] (int address) { return at (address) << 8 | at (address + 1); };
    t.clear();
    t.put ('\n');
    for (int v = 0; v < 16; ++v)
    {
        const unsigned pitch = word (0x3000 + 2 * v);
        t.text ("V=");
        t.dec (v, 2);
        t.text (" 0x");
        t.hex (pitch, 4);
        t.text (" VOICE_PITCH=0x");
        // The pitch word has a flag in bit 0 and the pitch from bit 2 up: 0x1235 prints as pitch
        // 0x048D with R=1.
        t.hex (pitch >> 2, 4);
        t.text (" R=");
        t.dec (pitch & 1);
        t.text (" EG=");
        t.hex (word (0x2140 + 2 * v), 4);
        t.text (" EGS_OP_LEVELS=");
        for (int k = 0; k < 6; ++k)
        {
            t.put (' ');
            // Levels are grouped by operator, 16 voices to a group: k = 2, v = 3 reads 0x30A3.
            t.hex (at (0x3080 + 16 * k + v), 2);
        }
        t.put ('\n');
    }
    for (int k = 0; k < 6; ++k)
    {
        t.text ("OP=");
        // The tables start with operator 6, so k = 0 prints as OP=6.
        t.dec (6 - k);
        t.text (" OP_DETUNE=");
        t.hex (at (0x3030 + k), 2);
        t.text (" OP_PITCH=0x");
        t.hex (word (0x3020 + 2 * k), 4);
        t.text (" SENS=");
        t.hex (at (0x30e0 + k) >> 3, 2);
        t.text (" SCALING=");
        t.hex (at (0x30e0 + k) & 7, 2);
        t.text (" \n");
    }
    for (int k = 0; k < 6; ++k)
    {
        t.text ("OP=");
        t.dec (6 - k);
        t.text (" EGS_OP_EG_RATES= ");
        for (int i = 0; i < 4; ++i)
        {
            t.hex (at (0x3040 + 4 * k + i), 2);
            t.put (' ');
        }
        t.text ("EGS_OP_EG_LEVELS= ");
        for (int i = 0; i < 4; ++i)
        {
            t.hex (at (0x3060 + 4 * k + i), 2);
            t.put (' ');
        }
        t.put ('\n');
    }
    t.text ("AMP_MOD=0x");
    t.hex (at (0x30f0), 2);
    t.text (" (");
    t.dec ((long) at (0x30f0));
    t.text (")\nVOICE_EVENTS=");
    t.hex (at (0x30f1) >> 2, 2);
    t.text (" OFF=");
    t.dec ((long) (at (0x30f1) & 2));
    t.text (" ON=");
    t.dec ((long) (at (0x30f1) & 1));
    t.text ("\nPITCH_MOD=0x");
    t.hex (at (0x30f2), 2);
    t.hex (at (0x30f3), 2);
    t.text ("\nM_NOTE_KEY=0x");
    t.hex (at (0x0081), 2);
    t.text (" PITCH=0x");
    t.hex (at (0x009d), 2);
    t.hex (at (0x009e), 2);
    t.text ("\nMASTER_TUNE=0x");
    t.hex (at (0x2311), 2);
    t.hex (at (0x2312), 2);
    t.text ("\nALGORITHM Mode=0x");
    t.hex (at (0x2804), 2);
    t.text (" Alg=");
    t.dec ((long) (at (0x2805) >> 3), 2);
    t.text (" Fbk=");
    t.dec ((long) (at (0x2805) & 7));
    t.text ("\nM_VOICE_STATUS: ");
    for (int i = 0; i < 16; ++i)
    {
        t.hex (at (0x20b0 + 2 * i), 2);
        t.hex (at (0x20b1 + 2 * i), 2);
        t.put (' ');
    }
    t.text ("\nM_KEY_EVENT:    ");
    for (int i = 0; i < 16; ++i)
    {
        // Bit 7 is printed apart from the key number: 0xBC gives 1 3C.
        t.dec ((long) (at (0x2168 + i) >> 7));
        t.put (' ');
        t.hex (at (0x2168 + i) & 0x7f, 2);
        t.put (' ');
    }
    t.put ('\n');
    diagnosticRing.write (t);
}

void Opaltone::setMasterTune (int offset)
{
    // The tune is stored as a word centred on 256: offset 0 gives 0x0100 and -1 gives 0x00FF. An
    // offset out of range leaves the stored tune alone, and the current one is still told.
    if (offset >= -256 && offset <= 255)
    {
        const int w = offset + 256;
        memory[0x2311] = (std::uint8_t) (w >> 8);
        memory[0x2312] = (std::uint8_t) w;
    }
    tellMasterTune();
}

void Opaltone::tellMasterTune()
{
    auto& t = diagnosticText;
    t.clear();
    t.text ("Setting Master Tune 0x");
    // The high byte with as many digits as it needs: the firmware may have
    // left any value there.
    t.hex (memory[0x2311], memory[0x2311] > 0x0f ? 2 : 1);
    t.hex (memory[0x2312], 2);
    t.put ('\n');
    errorRing.write (t);
}

void Opaltone::tell (const char* line)
{
    auto& t = diagnosticText;
    t.clear();
    t.text (line);
    errorRing.write (t);
}

void Opaltone::tellStackFault()
{
    // Each stack pointer value is told once (the first 64 of them): a
    // firmware that runs with its stack in RAM would repeat it every step.
    if (! stackReported.first (SP))
        return;
    auto& t = diagnosticText;
    t.clear();
    t.text ("Stack smashed 0x");
    t.hex (SP, 4);
    t.put ('\n');
    diagnosticRing.write (t);
}

void Opaltone::selectRomBank (int bank)
{
    const auto set = voiceSet;
    // Bank 3 is bytes 12288 to 16383 of the voice set. With no set, or one too short for the bank,
    // the window at 0x4000 and the bit in 0x2802 both stay as they were.
    const size_t start = (size_t) (bank & 7) * 4096;
    if (set == nullptr || set->size() < start + 4096)
        return;
    std::copy (set->begin() + (std::ptrdiff_t) start, set->begin() + (std::ptrdiff_t) (start + 4096), memory.begin() + 0x4000);
    memory[0x2802] &= (std::uint8_t) ~0x20;
}

bool Opaltone::push (Ring& ring, std::uint8_t byte)
{
    ring.bytes[(size_t) ring.write] = byte;
    ring.write = (ring.write + 1) % ringBytes;
    if (ring.write == ring.read)
    {
        ++midiOverflows;
        tell ("MidiBuffer overflow\n");
        return false;
    }
    return true;
}

void Opaltone::midiInput (const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        push (midiIn, bytes[i]);
}

bool Opaltone::midiOutput (std::uint8_t& byte)
{
    if (midiOut.empty())
        return false;
    byte = midiOut.bytes[(size_t) midiOut.read];
    midiOut.read = (midiOut.read + 1) % ringBytes;
    return true;
}

// One event is held at a time; a new one replaces it and starts again with the type byte.
void Opaltone::latchEvent (std::uint8_t type, std::uint8_t value)
{
    eventType = type;
    eventValue = value;
    eventPending = true;
    firstByteDelivered = false;
}

void Opaltone::step()
{
    // The instruction must run first, since everything below works on the state it leaves.
    HD6303R::step();
    if (sciTxCycles >= byteCycles)
    {
        std::uint8_t b = 0;
        if (sciTakeTransmitted (b))
            push (midiOut, b);
    }
    // A byte is handed over only after a full byte time and while the receive-full flag (bit 7 of
    // 0x11) is clear, so an unread byte is not overwritten.
    if (sciRxCycles >= byteCycles && ! midiIn.empty() && (memory[0x11] & 0x80) == 0)
    {
        sciReceive (midiIn.bytes[(size_t) midiIn.read]);
        midiIn.read = (midiIn.read + 1) % ringBytes;
    }
    // A stack pointer of 0, its initial value, is not counted as a fault.
    if (SP >= 0x0001 && SP <= 0x263f)
    {
        ++stackFaults;
        tellStackFault();
    }
    // The type byte waits until the firmware sets bit 0 of 0x03; pulling the interrupt line low
    // then announces it.
    if ((memory[0x03] & 0x01) && eventPending && ! firstByteDelivered)
    {
        memory[0x02] = eventType;
        memory[0x03] &= (std::uint8_t) ~0x02;
        irq1Line = false;
        firstByteDelivered = true;
    }
    // A trap or a halted period runs no handler, so its step must not set off the hook.
    if (executed && currentEntry->writesMemory)
        writeHook (addr);
}

void Opaltone::writeHook (std::uint16_t at)
{
    if (at >= 0x3000 && at <= 0x30ff)
    {
        chips.writeHook (at - 0x3000);
        return;
    }
    switch (at)
    {
        case 0x2800:
            // Only the store to 0x2800 acts, so the selector in 0x2801 has to be in place before
            // it.
            if (memory[0x2801] == 4)
                lcd.instruction (memory[0x2800]);
            else if (memory[0x2801] == 5)
                lcd.data (memory[0x2800]);
            break;
        case 0x2805:
        {
            const auto mode = memory[0x2804], value = memory[0x2805];
            if (mode & 0x84)
                break;
            if (mode & 0x40)
                chips.setKeySync (false);
            else if (mode & 0x20)
                chips.setKeySync (true);
            // The value 0x2F gives algorithm 5 and feedback 7; mode bit 4 applies them to all
            // voices, otherwise the low mode bits pick one.
            const int alg = value >> 3, fb = value & 7;
            if (mode & 0x10)
                for (int v = 0; v < ToneChips::voices; ++v)
                    chips.setAlgorithm (v, alg, fb);
            else
                chips.setAlgorithm (mode & 0x0f, alg, fb);
            break;
        }
        case 0x280a: dacVolume = memory[0x280a] & 7; break;
        case 0x280c:
            // The first store here swaps the type byte for the value byte, the second ends the
            // event and releases the line. In between, bit 0 of 0x03 must be clear, or step()
            // offers the type again.
            if (firstByteDelivered)
            {
                memory[0x02] = eventValue;
                memory[0x03] &= (std::uint8_t) ~0x02;
                firstByteDelivered = false;
            }
            else
            {
                eventPending = false;
                irq1Line = true;
            }
            break;
        default: break;
    }
}
} // namespace brvl_opaltone
