/*
 * Writes to the registers are turned by writeHook into pitches, envelope rates, targets and key
 * events, and clock then runs the operators from that state. Each slot advances one envelope and
 * one phase, looks up a sine in the logarithmic domain, and passes its result to the voice's next
 * operator as the algorithm table directs. After the last operator a voice's sum goes to its
 * output slot, and once all 96 slots have run the filter turns the 16 sums into one sample. Levels
 * are attenuations throughout: 0 is loudest, and 1024 units of table index halve the amplitude.
 */
#include "hosted/opaltone/emulator/ToneChips.h"

#include <algorithm>
#include <cmath>

namespace brvl_opaltone
{
namespace
{
// Which of eight envelope ticks take a step: 4, 5, 6 or 7 of them. This gives the quarter steps
// between rates that double.
constexpr std::uint8_t ratePatterns[4] = { 0xaa, 0xea, 0xee, 0xfe };
// Indexed by the number of summed carriers less one, 1024 units to a halving: 0x400 is a half,
// 0x680 about a third, 0xa80 about a sixth. The sum of carriers so stays near the level of one.
constexpr std::uint16_t carrierAttenuation[6] = { 0, 0x400, 0x680, 0x800, 0x980, 0xa80 };
// The voice number with its four bits reversed, so voice 1 goes to slot 8 and voice 3 to slot 12.
// The filter runs through the slots in order, so the order affects the sound.
constexpr int slotMap[16] = { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 };

// One five-digit code per step, operator 6 first: route, keep, take sum, add output, attenuation.
constexpr int algorithmCodes[32][6] = {
    { 11000, 10000, 10001, 10, 10101, 50110 },  { 10000, 10000, 10001, 50010, 11101, 110 },
    { 11000, 10001, 10, 10100, 10101, 50110 },  { 10000, 10001, 1010, 10100, 10101, 50110 },
    { 11002, 10, 10102, 110, 10102, 50110 },    { 10002, 1010, 10102, 110, 10102, 50110 },
    { 11000, 10, 20111, 10, 10101, 50110 },     { 10000, 50010, 21111, 10, 10101, 110 },
    { 10000, 10, 20111, 50010, 11101, 110 },    { 10, 20111, 50010, 11100, 10101, 110 },
    { 1010, 20111, 10, 10100, 10101, 50110 },   { 10, 110, 20111, 50010, 11101, 110 },
    { 1010, 110, 20111, 10, 10101, 50110 },     { 1010, 20110, 10001, 10, 10101, 50110 },
    { 10, 20110, 10001, 50010, 11101, 110 },    { 11000, 10, 10100, 110, 20110, 50010 },
    { 10000, 10, 10100, 50110, 21110, 10 },     { 10000, 10000, 50010, 1110, 20110, 10 },
    { 11002, 40012, 110, 10100, 10102, 50110 }, { 10, 20112, 50010, 11102, 40112, 110 },
    { 10013, 30013, 50110, 11103, 40113, 110 }, { 11003, 40013, 40113, 110, 10103, 50110 },
    { 11003, 40013, 110, 10103, 113, 50110 },   { 11004, 40014, 40114, 114, 114, 50110 },
    { 11004, 40014, 114, 114, 114, 50110 },     { 1010, 20112, 10, 10102, 112, 50110 },
    { 10, 20112, 50010, 11102, 112, 110 },      { 50010, 11100, 10102, 110, 10102, 112 },
    { 11003, 10, 10103, 113, 113, 50110 },      { 50010, 11100, 10103, 113, 113, 113 },
    { 11004, 14, 114, 114, 114, 50110 },        { 1015, 115, 115, 115, 115, 50115 },
};
} // namespace

const std::array<std::uint16_t, 1024>& ToneChips::logSineTable()
{
    static const auto table = []
    {
        std::array<std::uint16_t, 1024> t {};
        for (int i = 0; i < 1024; ++i)
        {
            // A quarter wave as minus log2, 1024 units to a halving. The half-step offset keeps
            // the sine above zero, where the logarithm would be infinite: entry 0 is about 10597
            // and entry 1023 is 0.
            const double v = 0.5002 - std::log2 (std::sin ((i + 0.5) / 1024.0 * M_PI / 2.0)) * 1024.0;
            t[(size_t) i] = (std::uint16_t) v;
        }
        return t;
    }();
    return table;
}

const std::array<std::uint32_t, 16384>& ToneChips::expTable()
{
    static const auto table = []
    {
        std::array<std::uint32_t, 16384> t {};
        for (int i = 0; i < 16384; ++i)
        {
            const auto m = (std::uint32_t) (std::pow (2.0, (i & 1023) / 1024.0) * 2048.0 + 0.5);
            // The upper four index bits are the octave and the lower ten the fraction: entry 0 is
            // 64, entry 1024 is 128. The same table turns pitch into phase increment and
            // attenuation into amplitude.
            t[(size_t) i] = (m << (i >> 10)) >> 5;
        }
        return t;
    }();
    return table;
}

const std::array<std::array<AlgorithmStep, 6>, 32>& ToneChips::algorithmTable()
{
    static const auto table = []
    {
        std::array<std::array<AlgorithmStep, 6>, 32> t {};
        for (int a = 0; a < 32; ++a)
            for (int k = 0; k < 6; ++k)
            {
                // Decimal digits, left to right: 50110 is route 5, no keep, take sum, add output,
                // attenuation 0. Shorter codes lack their leading zeros, which would make them
                // octal in C++.
                const int code = algorithmCodes[a][k];
                auto& s = t[(size_t) a][(size_t) k];
                s.route = (std::uint8_t) (code / 10000);
                s.keep = (code / 1000) % 10 != 0;
                s.takeSum = (code / 100) % 10 != 0;
                s.addOutput = (code / 10) % 10 != 0;
                s.attenuation = (std::uint8_t) (code % 10);
            }
        return t;
    }();
    return table;
}

// The registers belong to the caller and must outlive this object. Touching the tables here builds
// them now, not in the first audio call.
ToneChips::ToneChips (std::uint8_t* regs) : reg (regs)
{
    (void) logSineTable();
    (void) expTable();
    (void) algorithmTable();
    std::fill (reg, reg + 256, (std::uint8_t) 0xff);
}

void ToneChips::setAlgorithm (int voice, int alg, int fb)
{
    if (voice < 0 || voice >= voices)
        return;
    // The masks keep the algorithm inside its table and the feedback shift, 8 minus the level,
    // between 1 and 8.
    algorithm[(size_t) voice] = (std::uint8_t) (alg & 31);
    feedbackLevel[(size_t) voice] = (std::uint8_t) (fb & 7);
}

void ToneChips::recomputeVoice (int v)
{
    for (int k = 0; k < operators; ++k)
    {
        const auto detuneByte = reg[0x30 + k];
        // Bit 3 is the sign, so 0x0b is -3 and 0x03 is +3. With the bit clear the whole byte
        // counts.
        const int detune = (detuneByte & 0x08) ? -(detuneByte & 7) : detuneByte;
        int f = (opPitch[(size_t) k] >> 2) + detune;
        // A clear low bit means the operator follows the voice's pitch and the pitch modulation; a
        // set one fixes its frequency.
        if ((opPitch[(size_t) k] & 1) == 0)
            f += pitch[(size_t) v] + pitchMod;
        // The clamp keeps the value a valid index into expTable.
        freq[(size_t) k][(size_t) v] = (std::uint16_t) std::clamp (f, 0, 16383);
    }
}

void ToneChips::rateScalingOf (int k, int v)
{
    // Pitch counts in quarter octaves here. Pitch 8192 gives 32 - 16 = 16, and sensitivity 3 makes
    // that 3 * 16 / 7, rounded to 7. The result is used from the next computeRate on.
    const int s = std::clamp ((pitch[(size_t) v] >> 8) - 16, 0, 27);
    env[(size_t) k][(size_t) v].rateScaling = (std::uint8_t) ((reg[0xe0 + k] & 7) * s / 7.0 + 0.5);
}

void ToneChips::computeRate (int k, int v)
{
    auto& e = env[(size_t) k][(size_t) v];
    // One rate register per stage, four per operator. The sum is kept to 8 bits, so it wraps past
    // 255.
    int r = (std::uint8_t) (reg[0x40 + 4 * k + e.stage] + e.rateScaling);
    if (r > 63)
    {
        r = 63;
        e.stepShift = 4;
        e.clockShift = 0;
        e.clockMask = 0;
    }
    else if (r >= 44)
    {
        e.stepShift = (std::uint8_t) ((r >> 2) - 11);
        e.clockShift = 0;
        e.clockMask = 0;
    }
    else
    {
        // Slow rates thin out the ticks and fast ones enlarge the step. Rate 20 gives a shift of
        // 6, a tick every 64 samples; rate 50, in the branch above, ticks on every sample with a
        // step of 2.
        e.clockShift = (std::uint8_t) (11 - (r >> 2));
        e.clockMask = (std::uint16_t) ((1 << e.clockShift) - 1);
        e.stepShift = 0;
    }
    e.clockPattern = ratePatterns[r & 3];
}

void ToneChips::computeTarget (int k, int v)
{
    auto& e = env[(size_t) k][(size_t) v];
    const std::uint8_t* L = reg + 0x60 + 4 * k;
    const int o = reg[0x80 + 16 * k + v];
    // Stage level 10 with a level offset of 5 gives (40 + 5) << 4 = 720. The cap of 4080 is the
    // quietest target.
    const int t = std::min ((int) (std::uint16_t) (((L[e.stage] << 2) + o) << 4), 4080);
    e.target = t;
    // When both the previous level and this one are 40 or more in the first two stages, the
    // envelope is used as a timer: it counts up 479 units, or 15 after an interrupted attack. Near
    // the top it starts from 3601 or 4065 so that the count still ends exactly at 4080.
    if (e.stage < 2 && L[e.stage] >= 40 && L[(e.stage + 3) & 3] >= 40)
    {
        const bool interrupted = e.stage == 0 && e.attackInterrupted;
        const int add = interrupted ? 15 : 479, jump = interrupted ? 4065 : 3601;
        e.target = e.current + add;
        if (e.target > 4080)
        {
            e.current = jump;
            e.target = 4080;
        }
        e.rising = false;
        return;
    }
    // Rising means getting louder, which is a falling attenuation.
    e.rising = t < e.current;
}

void ToneChips::advanceStage (int k, int v)
{
    auto& e = env[(size_t) k][(size_t) v];
    const int before = e.stage;
    if (! e.gateOff)
    {
        if (e.stage == 0)
            e.attackInterrupted = false;
        // With the key held, stages run 0, 1, 2 and stay at 2; stage 3 is the release.
        e.stage = e.stage == 0 ? 1 : e.stage == 1 ? 2 : e.stage == 3 ? 0 : 2;
    }
    else
    {
        if (e.stage == 0)
            e.attackInterrupted = true;
        e.stage = 3;
    }
    if (e.stage == before)
        return;
    computeTarget (k, v);
    computeRate (k, v);
}

void ToneChips::keyEvent (std::uint8_t value)
{
    // The voice is in the bits from 2 up and the key state in bit 0: 0x0d is voice 3 on, 0x0c
    // voice 3 off.
    const int v = value >> 2;
    if (v >= voices)
        return; // no such voice
    const bool on = (value & 1) != 0;
    for (int k = 0; k < operators; ++k)
    {
        auto& e = env[(size_t) k][(size_t) v];
        if (on)
        {
            e.gateOff = false;
            if (e.stage == 2)
                continue;
            if (e.stage == 0)
                e.attackInterrupted = false;
            // From the release a key-on restarts at stage 0. On a voice already in stage 0 or 1 it
            // moves one stage on.
            e.stage = e.stage == 0 ? 1 : e.stage == 1 ? 2 : 0;
        }
        else
        {
            e.gateOff = true;
            if (e.stage == 3)
                continue;
            // Remembered through the release, so that the next stage 0 uses the short count in
            // computeTarget.
            if (e.stage == 0)
                e.attackInterrupted = true;
            e.stage = 3;
        }
        computeTarget (k, v);
        computeRate (k, v);
    }
    // Starts the voice's operators at the same point of their waves, giving each note the same
    // attack.
    if (on && keySync)
        for (int k = 0; k < operators; ++k)
            phase[(size_t) k][(size_t) v] = 0;
}

// Called after the register byte is stored. Multi-byte values take effect on their last byte, so
// the firmware has to write the others first. Registers without a branch here are read when they
// are next needed.
void ToneChips::writeHook (int r)
{
    r &= 0xff;
    if (r < 0x20)
    {
        if ((r & 1) == 0)
            return;
        const int v = r >> 1;
        // A 14-bit pitch, 1024 units to the octave: bytes 0x80 and 0x00 give 8192.
        pitch[(size_t) v] = (std::uint16_t) ((reg[2 * v] << 6 | reg[2 * v + 1] >> 2) & 0x3fff);
        recomputeVoice (v);
        for (int k = 0; k < operators; ++k)
            rateScalingOf (k, v);
    }
    else if (r < 0x40)
    {
        // Operator pitches are the pairs at 0x20..0x2B; 0x30..0x35 are the
        // detunes, read as they stand.
        if ((r & 1) != 0 && r < 0x2c)
            opPitch[(size_t) ((r >> 1) & 7)] = (std::uint16_t) (reg[r - 1] << 8 | reg[r]);
    }
    else if (r < 0x58)
    {
        if ((r & 3) == 3)
            for (int v = 0; v < voices; ++v)
                computeRate ((r - 0x40) >> 2, v);
    }
    else if (r >= 0x60 && r < 0x78)
    {
        if ((r & 3) == 3)
            for (int v = 0; v < voices; ++v)
                computeTarget ((r - 0x60) >> 2, v);
    }
    else if (r >= 0xe0 && r <= 0xe5)
    {
        for (int v = 0; v < voices; ++v)
            rateScalingOf (r - 0xe0, v);
    }
    else if (r == 0xf1)
        keyEvent (reg[0xf1]);
    else if (r == 0xf3)
    {
        // Signed: 0xff00 is -256 and becomes -16, a sixty-fourth of an octave down. The operator
        // frequencies include it, so all voices are recomputed.
        pitchMod = (std::int16_t) ((std::int16_t) (reg[0xf2] << 8 | reg[0xf3]) / 16);
        for (int v = 0; v < voices; ++v)
            recomputeVoice (v);
    }
}

void ToneChips::slot (int k, int v)
{
    auto& e = env[(size_t) k][(size_t) v];
    // Stages 2 and 3 rest once they reach their target. Stages 0 and 1 must keep ticking even
    // there, because the tick is what leads to the next stage.
    if (e.stage < 2 || e.current != e.target)
    {
        const int c = counter;
        // At rate 20 the counter must be a multiple of 64, and the next three counter bits then
        // pick a bit of 0xaa, so a step falls every 128 samples.
        if ((c & e.clockMask) == 0 && ((e.clockPattern >> ((c >> e.clockShift) & 7)) & 1))
        {
            if (e.rising)
            {
                if (e.current > 2380)
                    e.current = 2380;
                // Steps shrink as the sound gets louder, from 11 units at 2380 to 2 near zero,
                // which curves the attack. The branch below falls by equal steps.
                e.current -= ((e.current >> 8) + 2) << e.stepShift;
                if (e.current <= e.target)
                {
                    e.current = e.target;
                    advanceStage (k, v);
                }
            }
            else
            {
                e.current += 1 << e.stepShift;
                if (e.current >= e.target)
                {
                    e.current = e.target;
                    advanceStage (k, v);
                }
            }
        }
    }

    // The amplitude modulation term is added in 16 bits, as the chip adds it:
    // a sum past 0xFFFF wraps. The shift (up to 31) is taken in 32 unsigned
    // bits, where it is defined for any register value.
    std::uint16_t out = (std::uint16_t) e.current;
    // The low three bits of this register are the rate scaling; the upper five are the modulation
    // shift, with 0 for no modulation.
    const auto sens = reg[0xe0 + k];
    if (sens >= 8)
        out = (std::uint16_t) (out + ((std::uint32_t) reg[0xf0] << (sens >> 3)));
    level[(size_t) k][(size_t) v] = std::min<std::uint16_t> (out, 4095);

    const auto p = phase[(size_t) k][(size_t) v];
    phase[(size_t) k][(size_t) v] = (p + expTable()[freq[(size_t) k][(size_t) v]]) & 0x7fffff;
    // The top 12 of the 23 phase bits, shifted by the previous operator's output. Bit 0x800 gives
    // the sign, bit 0x400 mirrors the quarter wave, and the masks wrap negative sums correctly.
    const std::int32_t x = modInput[(size_t) v] + (std::int32_t) (p >> 11);
    const auto a = (std::uint16_t) ((level[(size_t) k][(size_t) v] << 2)
                                    + logSineTable()[(size_t) (((x & 0x400) ? ~x : x) & 0x3ff)]
                                    + carrierAttenuation[attenuationIndex[(size_t) v] % 6]);
    std::int32_t o = 0;
    // The sum is at most about 29665, so bit 14 alone marks everything too quiet to sound.
    if ((a & 0x4000) == 0)
    {
        std::int32_t m = (std::int32_t) (expTable()[(size_t) ((a ^ 0x3fff) & 0x3fff)] >> 8);
        // Larger values lose more low bits, as in a floating-point DAC: 5003 becomes 5000, while
        // values below 1024 stay whole.
        if (! clean)
            m = m >= 4096 ? (m & ~7) : m >= 2048 ? (m & ~3) : m >= 1024 ? (m & ~1) : m;
        o = (x & 0x800) ? -m : m;
    }

    const auto& s = algorithmTable()[algorithm[(size_t) v]][(size_t) k];
    const std::int32_t P = s.takeSum ? sum[(size_t) v] : 0;
    const std::int32_t Q = s.addOutput ? P + o : P;
    // Sets the modulation for this voice's next operator; the last step sets it for the first
    // operator of the next sample. It has to run before sum and the feedback memory are updated,
    // since routes 3 to 5 read their old values.
    switch (s.route)
    {
        case 0: modInput[(size_t) v] = 0; break;
        case 1: modInput[(size_t) v] = o; break;
        case 2: modInput[(size_t) v] = Q; break;
        case 3: modInput[(size_t) v] = sum[(size_t) v]; break;
        case 4: modInput[(size_t) v] = feedback1[(size_t) v]; break;
        // Level 7 shifts by one, the mean of the two kept outputs; each level below halves it.
        default: modInput[(size_t) v] = (feedback2[(size_t) v] + feedback1[(size_t) v]) >> (8 - feedbackLevel[(size_t) v]); break;
    }
    sum[(size_t) v] = Q;
    if (s.keep)
    {
        feedback2[(size_t) v] = feedback1[(size_t) v];
        feedback1[(size_t) v] = o;
    }
    // Also meant for the next operator: this one has already used the index left by the step
    // before it.
    attenuationIndex[(size_t) v] = s.attenuation;
    if (k == 5)
        outputSlot[(size_t) slotMap[v]] = sum[(size_t) v];
}

float ToneChips::filterSample()
{
    if (filterBypass)
    {
        std::int64_t total = 0;
        for (auto s : outputSlot)
            total += s;
        return (float) total * (1.0f / 32768.0f);
    }
    float y3 = 0.0f;
    // The slots enter the filter one after another, so it runs at 16 times the sample rate and
    // only its last output is kept. A first-order section feeds two second-order ones.
    for (auto s : outputSlot)
    {
        const float x = (float) s * (1.0f / 2048.0f);
        const float y1n = x + 1.0000066f * x1 + 0.94714946f * y1;
        x1 = x;
        const float y2n = y1n + 1.9999934f * y1 + 0.9999934f * b2 + 1.9047158f * yb1 - 0.91292131f * yb2;
        // The old y1 must be saved before it is replaced, as it is the second section's input from
        // two steps back on the next pass.
        b2 = y1;
        y1 = y1n;
        yb2 = yb1;
        yb1 = y2n;
        y3 = y2n + 2.0f * c1 + 1.0f * c2 + 1.9531729f * yc1 - 0.96940255f * yc2;
        c2 = c1;
        c1 = y2n;
        yc2 = yc1;
        yc1 = y3;
    }
    return y3 * 2.199462e-07f;
}

void ToneChips::clock (int slots, float* out, int& count, int capacity)
{
    for (int i = 0; i < slots; ++i)
    {
        // All 16 voices run one operator before any runs the next, which is why the modulation
        // input, sum and feedback are held per voice.
        slot (slotOp, slotVoice);
        if (++slotVoice == voices)
        {
            slotVoice = 0;
            if (++slotOp == operators)
            {
                slotOp = 0;
                // Runs even when the buffer is full, so the filter state and the envelope counter
                // keep time although the sample is dropped.
                const float sample = filterSample();
                if (count < capacity)
                    out[count++] = sample;
                ++counter;
            }
        }
    }
}
} // namespace brvl_opaltone
