#pragma once

// The two sound chips of the Opaltone machine: the envelope and pitch chip,
// whose 256 registers the firmware writes, and the operator chip, which runs
// six operators for each of 16 voices through one of 32 algorithms and sends
// the voices, one after another, to the DAC and its analog filter. One mono
// sample comes out per 96 operator slots, that is per 24 processor cycles.
//
// Integer arithmetic on the chips' widths, the output filter in float. A
// register value never leads outside a table or into an undefined shift:
// the firmware may write anything.
//
// Threads: the machine's.

#include <array>
#include <cstddef>
#include <cstdint>

namespace brvl_opaltone
{
struct AlgorithmStep
{
    std::uint8_t route = 0;  // 0 zero, 1 output, 2 new sum, 3 old sum, 4 feedback memory, 5 feedback term
    bool keep = false;
    bool takeSum = false;
    bool addOutput = false;
    std::uint8_t attenuation = 0;
};

class ToneChips
{
public:
    static constexpr int voices = 16;
    static constexpr int operators = 6;

    static const std::array<std::uint16_t, 1024>& logSineTable();
    static const std::array<std::uint32_t, 16384>& expTable();
    static const std::array<std::array<AlgorithmStep, 6>, 32>& algorithmTable();

    // regs: the 256 register bytes inside the machine's memory.
    explicit ToneChips (std::uint8_t* regs);

    void writeHook (int reg);
    void setAlgorithm (int voice, int algorithm, int feedback);
    void setKeySync (bool on) { keySync = on; }
    void setClean (bool on) { clean = on; filterBypass = on; }
    bool isClean() const { return clean; }
    // Runs `slots` operator slots; each completed sample is appended while
    // `count` is below `capacity`.
    void clock (int slots, float* out, int& count, int capacity);

    struct Envelope
    {
        bool gateOff = true;
        std::uint8_t rateScaling = 0;
        std::int32_t current = 4080, target = 4080;
        bool rising = false;
        int stage = 3;
        bool attackInterrupted = true;
        std::uint8_t clockShift = 0, stepShift = 0;
        std::uint16_t clockMask = 0;
        std::uint8_t clockPattern = 0;
    };

    const Envelope& envelope (int op, int voice) const { return env[(size_t) op][(size_t) voice]; }
    std::uint16_t voicePitch (int v) const { return pitch[(size_t) v]; }
    std::uint16_t frequency (int op, int voice) const { return freq[(size_t) op][(size_t) voice]; }
    std::uint16_t sampleCounter() const { return counter; }
    int algorithmOf (int voice) const { return algorithm[(size_t) voice]; }
    int feedbackOf (int voice) const { return feedbackLevel[(size_t) voice]; }
    bool keySyncOn() const { return keySync; }

private:
    void recomputeVoice (int v);
    void rateScalingOf (int k, int v);
    void computeRate (int k, int v);
    void computeTarget (int k, int v);
    void advanceStage (int k, int v);
    void keyEvent (std::uint8_t value);
    void slot (int k, int v);
    float filterSample();

    std::uint8_t* reg;
    std::array<std::uint16_t, voices> pitch {};
    std::array<std::uint16_t, 8> opPitch {};
    std::int16_t pitchMod = 0;
    std::array<std::array<Envelope, voices>, operators> env {};
    int slotOp = 0, slotVoice = 0;
    std::uint16_t counter = 0;
    std::array<std::array<std::uint16_t, voices>, operators> freq {};
    std::array<std::array<std::uint16_t, voices>, operators> level {};
    std::array<std::int32_t, voices> outputSlot {};
    std::array<std::array<std::uint32_t, voices>, operators> phase {};
    std::array<std::int32_t, voices> feedback1 {}, feedback2 {}, sum {}, modInput {};
    std::array<std::uint8_t, voices> attenuationIndex {}, algorithm {}, feedbackLevel {};
    bool keySync = false, clean = false, filterBypass = false;

    float x1 = 0, y1 = 0;
    float b2 = 0, yb1 = 0, yb2 = 0;
    float c1 = 0, c2 = 0, yc1 = 0, yc2 = 0;
};
} // namespace brvl_opaltone
