#pragma once

// The emulated Opaltone as an engine: the machine, the run loop that steps
// it for one host buffer's worth of machine cycles and clocks its tone chips
// alongside, the conversion of their 49096 Hz output to the host rate in
// blocks of 128 samples, and the mapping of host MIDI onto the emulated
// keyboard and panel (notes and controllers on the machine's receive
// channel) or its serial MIDI input (everything else).
//
// Bounded whatever the image does: a run-loop call runs at most its budget
// of cycles and every step costs at least one, and it always hands the
// converter at least one sample. Nothing here allocates after construction.
//
// Threads: one at a time (the boot thread, then the audio thread).

#include "hosted/opaltone/emulator/OpaltoneMachine.h"

#include <array>
#include <cstdint>

struct SRC_STATE_tag;

namespace brvl_opaltone
{
// Cuts the machine's MIDI output bytes into whole messages: two- and
// three-byte channel messages, each with its own status (data bytes with no
// status before them are ignored), and system exclusive up to 4104 bytes (a
// longer one is handed on at that size; the bytes after it have no status).
// Real-time and system common bytes are ignored, and so are status bytes
// other than its end inside a system exclusive. A status byte is never taken
// as a data byte: one that arrives inside a channel message drops the
// unfinished message and is read afresh, unless it is a real-time byte.
class MidiStreamParser
{
public:
    static constexpr int maxMessage = 4104;

    // True when the byte completed a message: message() and size() hold it
    // until the next call.
    bool take (std::uint8_t byte) noexcept;
    const std::uint8_t* message() const noexcept { return bytes.data(); }
    int size() const noexcept { return length; }
    void reset() noexcept;

private:
    enum class State { idle, firstData, secondData, systemExclusive };

    bool complete() noexcept;

    std::array<std::uint8_t, maxMessage> bytes {};
    int length = 0, expected = 0;
    State state = State::idle;
    bool justCompleted = false;
};

class OpaltoneSynth
{
public:
    static constexpr double machineClock = 1178312.5;
    static constexpr double chipRate = 49096.0;
    static constexpr int blockFrames = 128;
    static constexpr int runBufferFrames = 256;

    // Throws std::runtime_error ("libsamplerate") when the converter cannot be made.
    explicit OpaltoneSynth (MachineQueue& queue);
    ~OpaltoneSynth();
    OpaltoneSynth (const OpaltoneSynth&) = delete;
    OpaltoneSynth& operator= (const OpaltoneSynth&) = delete;

    void setSampleRate (double rate);
    // 128 samples at the host rate into output().
    void render();
    const float* output() const { return out.data(); }
    void handleMidi (const std::uint8_t* bytes, int length);
    // The next whole message the firmware sent (true, with `data` and
    // `length` set until the next call), or false once its output holds no
    // whole message; an unfinished one waits for the next call.
    bool pollMidiOut (int& length, const std::uint8_t*& data) noexcept;
    // Drops whatever the firmware sent (a boot's output goes nowhere).
    void discardMidiOut() noexcept;

    double cyclesPerBuffer() const { return cyclesPerBuf; }
    double ratio() const { return conversionRatio; }
    double sampleRate() const { return hostRate; }

    // One call of the run loop, as the converter makes it.
    long runLoop (float** data);

    Opaltone machine;
    MachineQueue& queue;
    double budget = 0.0;
    std::uint32_t shortBlocks = 0;

private:
    void sendKeyUps();

    std::array<float, blockFrames> out {};
    std::array<float, runBufferFrames> run {};
    // Until the first setSampleRate the machine runs no cycles.
    double hostRate = 48000.0;
    double conversionRatio = 48000.0 / chipRate;
    double cyclesPerBuf = 0.0;
    SRC_STATE_tag* converter = nullptr;
    float expression = 0.0f;
    float smoothing = 0.0f, gain = 0.0f;
    std::array<std::uint8_t, 128> velocityCurve {};
    MidiStreamParser midiOut;
};
} // namespace brvl_opaltone
