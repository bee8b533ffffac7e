/*
 * Boots an emulated instrument from a firmware image on a worker thread and passes the finished
 * machine to the audio thread through atomic pointers. start launches boot; the result waits in
 * handoff until beginBlock makes it live, and the machine it replaces waits in retired until
 * collect deletes it. Voice sets travel the same way through pendingVoices and retiredVoices.
 * beginBlock comes before render, whose first call after a takeover primes the machine with the
 * host's voice and settings. Panel presses wait in one queue that render works through once per
 * machine block.
 */
#include "hosted/opaltone/processor/EngineHost.h"

#include "hosted/opaltone/fx/ChordUnit.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brvl_opaltone
{
namespace
{
constexpr int machineBlock = OpaltoneSynth::blockFrames;
constexpr int pressMessage = 152, releaseMessage = 153;

// Sixteen blanks and a zero per line, so getLcdText can copy 17 bytes and give a terminated string
// before any machine has drawn.
void blankDisplay (char (&d)[2][17])
{
    for (auto& line : d)
    {
        std::memset (line, ' ', 16);
        line[16] = 0;
    }
}
} // namespace

EngineHost::EngineHost (RomStore& s) : store (s)
{
    blankDisplay (display);
    oplt::fillInitVoice (hostVoice);
    // -1 lies outside the clamped values that sendFunctionSettings builds, which start at 0, so a
    // comparison with it always finds a change.
    for (int i = 0; i < 14; ++i)
        sentValues[(size_t) i] = -1;
    present = store.hasFirmware();
}

EngineHost::~EngineHost()
{
    // The boot thread may still store into handoff, so it is joined before the slots are emptied.
    // Deleting null does nothing, so empty slots need no test.
    stopBoot();
    delete handoff.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete pendingVoices.exchange (nullptr);
    delete retiredVoices.exchange (nullptr);
    // There is no handshake with the audio thread here: no block may be running any more.
    delete live;
}

void EngineHost::stopBoot()
{
    if (bootThread.joinable())
    {
        cancel = true;
        bootThread.join();
    }
    // After the join, bootDone tells who owns the machine. False means the boot gave up and the
    // machine is still to be deleted here; true means the pointer went into handoff, and deleting
    // it here as well would free it twice.
    if (bootingMachine != nullptr && ! bootDone.load())
        delete bootingMachine;
    bootingMachine = nullptr;
    // Cleared only after the join; left set, it would make the next boot give up before its first
    // block.
    cancel = false;
}

void EngineHost::start()
{
    // Joins a boot that has ended and empties the retired slot, which beginBlock needs empty
    // before it takes another machine.
    collect();
    const auto image = store.firmwareSnapshot();
    present = image != nullptr;
    if (image == nullptr)
    {
        // Native: the audio thread, which owns the native engine and the
        // host's voice, writes the display again at its next block.
        nativeDisplayWanted = true;
        return;
    }
    // Published before the test for a known image, so that newly loaded voices reach a playing
    // machine even when no boot follows.
    const auto voices = publishVoices();
    // Compares the snapshots' pointers, not their bytes. bootedImage keeps its image alive, so
    // another image cannot turn up at the same address.
    if (image == bootedImage)
        return; // the machine for this image is (being) booted already

    // Another image: a machine of its own. An older booted machine that the
    // audio thread has not taken over yet is no longer wanted.
    stopBoot();
    delete handoff.exchange (nullptr);
    std::unique_ptr<Machine> m;
    try
    {
        m = std::make_unique<Machine>();
    }
    catch (const std::exception&)
    {
        return; // the converter could not be made: the native engine plays
    }
    m->firmware = image;
    m->synth.machine.voiceSet = voices;
    bootedImage = image;
    bootDone = false;
    bootingMachine = m.release();
    // The rate is fixed for this boot. If it changes meanwhile, render sets the new one when it
    // primes the machine.
    const double rate = hostRate.load();
    bootThread = std::thread ([this, rate, machine = bootingMachine] {
        if (boot (*machine, rate))
        {
            bootDone = true;
            // Read while the machine still belongs to this thread: once handoff holds it, another
            // thread may take it over or delete it.
            bootBlocks = machine->bootBlocks;
            handoff.store (machine);
        }
    });
}

namespace
{
juce::String readRing (DiagnosticRing& ring)
{
    // Reads until the ring gives nothing more, so text longer than one chunk still comes out in a
    // single string.
    juce::String text;
    char chunk[1024];
    for (int n; (n = ring.read (chunk, (int) sizeof (chunk))) > 0;)
        text += juce::String (juce::CharPointer_UTF8 (chunk), (size_t) n);
    return text;
}

void print (const juce::String& text, std::FILE* stream)
{
    if (text.isEmpty())
        return;
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}
} // namespace

juce::String EngineHost::takeDiagnostics()
{
    // The live machine is freed only here, on this thread, so it stays while it is read.
    auto* m = liveShared.load();
    return m != nullptr ? readRing (m->synth.machine.diagnosticRing) : juce::String();
}

juce::String EngineHost::takeErrors()
{
    auto* m = liveShared.load();
    return m != nullptr ? readRing (m->synth.machine.errorRing) : juce::String();
}

RomStore::Snapshot EngineHost::publishVoices()
{
    // With no voices loaded the fallback set stands in, so a machine is not given a null set.
    auto voices = store.voicesSnapshot();
    if (voices == nullptr)
        voices = std::make_shared<const RomStore::Bytes> (oplt::fallbackVoiceSet().begin(), oplt::fallbackVoiceSet().end());
    // A set the audio thread has not taken yet is simply replaced.
    delete pendingVoices.exchange (new RomStore::Snapshot (voices));
    return voices;
}

void EngineHost::takeVoices() noexcept
{
    // Sets are swapped, never copied or dropped here, so nothing is freed on
    // this thread.
    if (retiredVoices.load() != nullptr)
        return; // the last set let go is not freed yet
    if (auto* next = pendingVoices.exchange (nullptr))
    {
        // After the swap, next holds the set the machine was playing; it goes to retiredVoices for
        // collect to delete.
        std::swap (live->synth.machine.voiceSet, *next);
        retiredVoices.store (next);
    }
}

void EngineHost::collect()
{
    print (takeDiagnostics(), stdout);
    print (takeErrors(), stderr);
    delete retired.exchange (nullptr);
    delete retiredVoices.exchange (nullptr);
    // bootDone is set near the end of the boot thread, so this join waits only for its last few
    // statements. A boot still running is left alone.
    if (bootDone.load() && bootThread.joinable())
    {
        bootThread.join();
        bootingMachine = nullptr;
    }
}

void EngineHost::waitForBoot()
{
    if (bootThread.joinable())
        bootThread.join();
    // A boot that gave up leaves bootingMachine set, so that stopBoot can still delete it.
    if (bootDone.load())
        bootingMachine = nullptr;
}

bool EngineHost::isBooted() const
{
    if (! present.load())
        return false;
    const auto image = store.firmwareSnapshot();
    const auto* m = liveShared.load();
    // Ready once its boot has ended, also before a block has taken it over
    // (and while none runs).
    return (m != nullptr && m->firmware == image) || (bootDone.load() && bootedImage == image);
}

juce::String EngineHost::statusText() const
{
    if (! present.load())
        return "Native FM (no ROM)";
    if (isBooted())
        return "Emulator (firmware ROM)";
    return bootingMachine != nullptr ? "Emulator (booting...)" : "Native FM (no ROM)";
}

void EngineHost::getLcdText (char* line1, char* line2) const
{
    const juce::SpinLock::ScopedLockType lock (displayLock);
    std::memcpy (line1, display[0], 17);
    std::memcpy (line2, display[1], 17);
}

void EngineHost::copyDisplay (const Machine& m) noexcept
{
    {
        // The audio thread must not wait for a reader in getLcdText, so it skips the text while
        // the lock is taken; the next render copies it again. The LED bytes are atomic and need no
        // lock.
        const juce::SpinLock::ScopedTryLockType lock (displayLock);
        if (lock.isLocked())
            m.synth.machine.lcd.lines (display[0], display[1]);
    }
    leds[0].store (m.synth.machine.memory[0x280e], std::memory_order_relaxed);
    leds[1].store (m.synth.machine.memory[0x280f], std::memory_order_relaxed);
}

void EngineHost::setSampleRate (double rate)
{
    // Written as a negation so that NaN falls back to 48000 as zero and negative rates do.
    if (! (rate > 0.0))
        rate = 48000.0;
    hostRate = rate;
    if (live != nullptr)
        live->synth.setSampleRate (rate);
}

//==============================================================================
bool EngineHost::runFor (Machine& m, double seconds, double rate)
{
    // Whole blocks only: 2.5 seconds at 48000 Hz are 120000 frames or 937.5 blocks, so 937 run.
    const int n = (int) (seconds * rate / machineBlock);
    for (int i = 0; i < n; ++i)
    {
        if (cancel.load (std::memory_order_relaxed))
            return false;
        m.synth.render();
        m.synth.discardMidiOut();
        ++m.bootBlocks;
        if (afterBootBlockForTests)
            afterBootBlockForTests (m.bootBlocks);
    }
    return true;
}

// The blocks rendered after each message give the firmware time to act on it: at 48000 Hz, 22 with
// the button down and 37 after its release. The results of runFor are dropped here because boot
// tests cancel after each tap.
void EngineHost::tapButton (Machine& m, int code, double rate)
{
    m.queue.send (machineMessage (pressMessage, 80 + code));
    runFor (m, 0.06, rate);
    m.queue.send (machineMessage (releaseMessage, 80 + code));
    runFor (m, 0.1, rate);
}

bool EngineHost::boot (Machine& m, double rate)
{
    auto& mc = m.synth.machine;
    // The image is copied and the RAM cleared before the reset, so the firmware starts from known
    // memory.
    std::copy (m.firmware->begin(), m.firmware->begin() + RomStore::firmwareBytes, mc.memory.begin() + 0xc000);
    m.queue.send (machineMessage (150, 49));
    std::fill (mc.memory.begin() + 0x1000, mc.memory.begin() + 0x2800, (std::uint8_t) 0);
    // 01 00 is a master tune of 0 in the form sendFunctionSettings writes: 0 + 256 = 0x0100.
    mc.memory[0x2311] = 0x01;
    mc.memory[0x2312] = 0x00;
    mc.tellMasterTune();
    mc.memory[0x2802] = 0x62;
    mc.reset();
    // Copied after the reset to 0x1000, where setVoice and render later write the host's voice
    // over the start of the bank.
    const auto bank0 = store.bankData (store.hasFactoryVoices() ? 0 : 8);
    std::copy (bank0.begin(), bank0.end(), mc.memory.begin() + 0x1000);
    m.queue.send (machineMessage (150, 82));
    m.synth.setSampleRate (rate);
    if (! runFor (m, 2.5, rate))
        return false;
    mc.setMasterTune (0);
    // The tail matches sequences used while playing: 33, 40 is what sendFunctionSettings presses
    // to turn memory protection off, and 37, 0 is what selectInternalVoice presses for slot 0.
    for (int code : { 39, 7, 7, 41, 33, 40, 37, 0 })
    {
        tapButton (m, code, rate);
        if (cancel.load())
            return false;
    }
    if (! runFor (m, 0.1, rate))
        return false;
    copyDisplay (m);
    return true;
}

//==============================================================================
bool EngineHost::beginBlock() noexcept
{
    // While retired is full there is nowhere to put the present machine, so the new one waits in
    // handoff for a later block.
    if (retired.load() == nullptr)
        if (auto* next = handoff.exchange (nullptr))
        {
            // The machine taking over plays the set the one before it
            // played: that one may have taken voices loaded after the new
            // one was made. Swapped before the old machine is let go.
            if (live != nullptr)
                std::swap (live->synth.machine.voiceSet, next->synth.machine.voiceSet);
            retired.store (live);
            live = next;
            liveShared.store (next);
            // Nothing carries over from the old machine: its waiting button presses are dropped,
            // readPosition at the block's end makes render fetch a fresh block, and primed makes
            // it write the voice and settings.
            primed = false;
            buttonCount = 0;
            readPosition = machineBlock;
            for (auto& v : sentValues)
                v = -1;
        }
    if (live != nullptr)
        takeVoices();
    if (! present.load() || live == nullptr)
    {
        primed = false;
        return false;
    }
    return true;
}

void EngineHost::pressButton (int code) noexcept
{
    // A button needs two entries, so it is refused whole when both do not fit; a press without its
    // release would leave the button held.
    if (buttonCount + 2 > (int) buttons.size())
        return;
    int delay = 0;
    // Queues behind the latest event waiting. From an empty queue the first button is pressed at 0
    // and released at 20, the second pressed at 28 and released at 48.
    for (int i = 0; i < buttonCount; ++i)
        delay = std::max (delay, buttons[(size_t) i].delay + buttonGap);
    buttons[(size_t) buttonCount++] = { delay, (juce::uint8) code, true };
    buttons[(size_t) buttonCount++] = { delay + buttonHold, (juce::uint8) code, false };
}

void EngineHost::processButtonQueue() noexcept
{
    // Waiting events move down over those already sent, in their old order. kept never passes i,
    // so no unread entry is overwritten.
    int kept = 0;
    for (int i = 0; i < buttonCount; ++i)
    {
        auto e = buttons[(size_t) i];
        if (e.delay > 0)
        {
            --e.delay;
            buttons[(size_t) kept++] = e;
        }
        else
            live->queue.send (machineMessage (e.press ? pressMessage : releaseMessage, 80 + e.code));
    }
    buttonCount = kept;
}

void EngineHost::setVoice (const oplt::Voice& voice) noexcept
{
    // Kept even when no machine plays, so that the next one to take over is primed with it.
    hostVoice = voice;
    if (live == nullptr || ! primed)
        return; // priming writes it
    oplt::packVoice (hostVoice, live->synth.machine.memory.data() + 0x1000);
    // One selection of internal voice 1 at a time is enough: it reads the RAM when it lands.
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[(size_t) i].press && buttons[(size_t) i].code == 37)
            return;
    selectInternalVoice (0);
}

void EngineHost::selectInternalVoice (int slot) noexcept
{
    pressButton (37);
    pressButton (std::clamp (slot, 0, 31));
}

void EngineHost::setVoiceParameter (int index, int value, bool playing) noexcept
{
    if (! juce::isPositiveAndBelow (index, oplt::voiceBytes))
        return;
    hostVoice[(size_t) index] = (juce::uint8) (value & 0x7f);
    if (! playing || live == nullptr || ! primed || ! present.load())
        return; // priming writes the whole voice
    // The index is split into two seven-bit data bytes: 130 goes out as group 1, number 2.
    const juce::uint8 sysex[7] = { 0xf0, 0x43, 0x10, (juce::uint8) (index > 127 ? 1 : 0), (juce::uint8) (index & 0x7f),
                                   (juce::uint8) (value & 0x7f), 0xf7 };
    live->synth.handleMidi (sysex, 7);
}

void EngineHost::setFunctionSettings (const FunctionSettings& s) noexcept
{
    settings = s;
    if (live != nullptr && primed && present.load())
        sendFunctionSettings (false);
}

void EngineHost::sendFunctionSettings (bool force) noexcept
{
    const auto& s = settings;
    const auto& c = s.controllers;
    const int values[14] = { s.mono ? 1 : 0,
                             std::clamp (s.pitchBendRange, 0, 12),
                             std::clamp (s.pitchBendStep, 0, 12),
                             s.portamentoMode != 0 ? 1 : 0,
                             s.glissando ? 1 : 0,
                             std::clamp (s.portamentoTime, 0, 99),
                             std::clamp (c[0].range, 0, 99), std::clamp (c[0].assignment, 0, 7),
                             std::clamp (c[1].range, 0, 99), std::clamp (c[1].assignment, 0, 7),
                             std::clamp (c[2].range, 0, 99), std::clamp (c[2].assignment, 0, 7),
                             std::clamp (c[3].range, 0, 99), std::clamp (c[3].assignment, 0, 7) };
    // The order of values is the protocol: entry i is sent as parameter 64 + i, so a new bend
    // range alone sends one message, for parameter 65. Reordering the table would set the wrong
    // functions.
    for (int i = 0; i < 14; ++i)
        if (force || values[i] != sentValues[(size_t) i])
        {
            sentValues[(size_t) i] = values[i];
            const juce::uint8 sysex[7] = { 0xf0, 0x43, 0x10, 0x08, (juce::uint8) (64 + i), (juce::uint8) (values[i] & 0x7f), 0xf7 };
            live->synth.handleMidi (sysex, 7);
        }
    const int tune = std::clamp (s.masterTune, -256, 255);
    if (force || tune != sentTune)
    {
        sentTune = tune;
        // The tune is stored 256 higher, high byte first: -256 gives 00 00, 0 gives 01 00 and 255
        // gives 01 FF.
        live->synth.machine.memory[0x2311] = (std::uint8_t) ((tune + 256) >> 8);
        live->synth.machine.memory[0x2312] = (std::uint8_t) (tune + 256);
        live->synth.machine.tellMasterTune();
    }
    // boot ends with protection off, so a forced send presses the buttons only when protection is
    // wanted; otherwise only a change does.
    if (force ? s.memoryProtect : s.memoryProtect != sentProtect)
    {
        pressButton (33);
        pressButton (s.memoryProtect ? 41 : 40);
        pressButton (37);
    }
    sentProtect = s.memoryProtect;
}

void EngineHost::handleMidi (const juce::uint8* data, int length) noexcept
{
    if (length <= 0 || live == nullptr || ! present.load())
        return;
    // A key number past 127 is the top key, not that number's low seven bits.
    if (length == 3 && ((data[0] & 0xf0) == 0x80 || (data[0] & 0xf0) == 0x90) && data[1] > 127)
    {
        const juce::uint8 limited[3] = { data[0], 127, data[2] };
        live->synth.handleMidi (limited, 3);
        return;
    }
    live->synth.handleMidi (data, length);
}

void EngineHost::render (float* out, int count) noexcept
{
    if (live == nullptr)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }
    auto& synth = live->synth;
    if (! primed)
    {
        primed = true;
        if (synth.sampleRate() != hostRate.load())
            synth.setSampleRate (hostRate.load());
        // The voice must be in RAM before slot 0 is selected, because the firmware reads it when
        // the selection lands.
        oplt::packVoice (hostVoice, synth.machine.memory.data() + 0x1000);
        selectInternalVoice (0);
        sendFunctionSettings (true);
    }
    // The host's count need not match the machine's block. For 300 frames from a fresh start,
    // blocks give 128, 128 and 44; readPosition stays at 44 and the next call starts with the
    // remaining 84.
    for (int written = 0; written < count;)
    {
        if (readPosition >= machineBlock)
        {
            processButtonQueue();
            synth.render();
            std::copy (synth.output(), synth.output() + machineBlock, block.begin());
            readPosition = 0;
            // The instrument sends no MIDI: what the firmware sent is taken
            // and dropped, so its output ring never overflows.
            int length = 0;
            const std::uint8_t* message = nullptr;
            while (synth.pollMidiOut (length, message))
                if (firmwareSentForTests)
                    firmwareSentForTests (message, length);
        }
        const int n = std::min (count - written, machineBlock - readPosition);
        std::copy (block.begin() + readPosition, block.begin() + readPosition + n, out + written);
        readPosition += n;
        written += n;
    }
    copyDisplay (*live);
}
} // namespace brvl_opaltone
