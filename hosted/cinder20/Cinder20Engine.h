#pragma once

// Cinder20's sound: 64 voice slots, each a whole two-oscillator voice with
// its own set of jack values, rendered one internal sample at a time.

#include "hosted/cinder20/Cinder20Panel.h"
#include "hosted/cinder20/Cinder20Params.h"

#include <array>
#include <cstdint>

namespace brvl_cinder20
{
constexpr int numVoices = 64;
constexpr int halfbandTaps = 47;

// The 47-tap half-band low-pass of the 2x decimator (Kaiser, beta 8, unit DC gain).
std::array<float, halfbandTaps> designHalfbandFir();

struct Cinder20Filter
{
    bool highPass = false;
    float G = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, a = 0.0f, b = 0.0f, k = 0.01f, norm = 1.0f, drive = 1.0f;

    void design (float fc, float resonance, double rate) noexcept;
    float process (float x) noexcept;
    void clear() noexcept { s1 = s2 = s3 = 0.0f; }
};

struct EspBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct Cinder20Voice
{
    int note = -1;
    std::uint64_t group = 0;
    float velocity = 0.0f;
    bool gate = false, active = false;
    std::uint64_t age = 0;
    int unisonIndex = 0;
    float detune = 0.0f, spread = 0.0f, drift1 = 0.0f, drift2 = 0.0f, slowDrift = 0.0f;
    float pitch = 60.0f, targetPitch = 60.0f;
    float phase1 = 0.0f, phase2 = 0.0f, noiseLow = 0.0f;
    float mix1 = 0.0f, mix2 = 0.0f, mixCoef = 0.5f;
    std::uint32_t seed = 1;
    float pink0 = 0.0f, pink1 = 0.0f, pink2 = 0.0f;
    Cinder20Filter hpf, lpf;
    std::uint32_t counter = 0; // wraps; the modulo-4 and -32 tests stay aligned
    float freq1 = 261.6f, freq2 = 261.6f;
    int eg1Stage = 0, eg2Stage = 0;
    float eg1Level = 0.0f, eg1Timer = 0.0f, eg2Level = 0.0f, eg2Timer = 0.0f;
    bool eg1TrigWas = false, trigWas = false;
    // In double, as the shared phase: a 32-bit phase loses the rate of a
    // slow cycle (the increment rounds to a few steps of its last bit), so a
    // tempo-synced MG would drift off the host's beat.
    double mgPhaseOwn = 0.0;
    float shValue = 0.0f;
    bool shClockWas = false;
    struct Esp
    {
        std::array<EspBiquad, 4> stages;
        float env = 0.0f, previous = 0.0f, pitchValue = 0.0f;
        bool triggered = false;
        std::uint32_t period = 0;
    } esp;
    std::array<float, numJacks> jacks {};
};

class Cinder20Engine
{
public:
    Cinder20Engine();

    void prepare (double hostRate) noexcept;
    // The conversions of the parameters; the processor runs it every 16 host samples.
    void updateControls() noexcept;
    void handleMidi (const std::uint8_t* data, int size) noexcept;
    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void renderSample (float& left, float& right) noexcept;
    // One host sample: the internal samples, the decimator and the DC blocker.
    void renderHostSample (float& left, float& right) noexcept;
    void setJackLists (const JackLists& lists) noexcept { jackLists = lists; }

    std::array<float, numParameters> params {};
    bool highQuality = true;
    double hostRate = 48000.0, rate = 96000.0;
    int oversampling = 2;
    double tempo = 120.0;
    std::array<Cinder20Voice, numVoices> voices;
    float bend = 0.0f, pressure = 0.0f, breath = 0.0f, cc16 = 0.0f, cc17 = 0.0f, modWheel = 0.0f;
    bool switchDown = false;
    int unisonCount = 1, polyNotes = 8;
    bool polyMode = true, multiTrigger = false;
    float voiceGain = 0.7f;

    int activeVoiceCount() const noexcept;
    const std::array<float, halfbandTaps>& halfband() const noexcept { return fir; }

private:
    struct Decimator
    {
        std::array<float, 2 * halfbandTaps> history {};
        int index = 0;
        void push (float x) noexcept
        {
            history[(size_t) index] = history[(size_t) index + halfbandTaps] = x;
            index = (index + 1) % halfbandTaps;
        }
    };

    void startVoice (Cinder20Voice& v, int note, float velocity, std::uint64_t group, int unisonIndex, bool retrigger,
                     bool restart) noexcept;
    void resetVoice (Cinder20Voice& v) noexcept;
    void stopAll() noexcept;
    int mapNote (int note) const noexcept;
    float readInput (const Cinder20Voice& v, int jack, float normal) const noexcept;
    bool triggerActive (const Cinder20Voice& v, int jack) const noexcept;
    void renderVoice (Cinder20Voice& v, float& left, float& right) noexcept;
    void processEsp (Cinder20Voice& v, float input) noexcept;
    float decimate (const Decimator& d) const noexcept;

    std::array<float, halfbandTaps> fir {};
    Decimator decimatorLeft, decimatorRight;
    float dcLeft = 0.0f, dcRight = 0.0f;
    JackLists jackLists;
    std::array<int, 128> heldNotes {};
    int heldCount = 0;
    std::uint64_t ageCounter = 0, noteCounter = 0;
    int lastNote = 60;
    float volumeSmoothed = 1.0f, panSmoothed = 0.5f;
    // The phase and its step in double: see the voice's own phase.
    double mgPhase = 0.0, mgIncrement = 0.0;
    float mgTri = 0.0f, mgRect = 0.0f, wheelValue = -1.0f;
    bool voiceMgSync = false;

    // Control values, refreshed by updateControls.
    float portaCoef = 1.0f, bendSemis = 0.0f, fineTune = 0.0f, scale1 = 0.0f, scale2 = 0.0f, vco2Pitch = 0.0f;
    int wave1 = 1, wave2 = 0;
    float level1 = 0.0f, level2 = 0.0f, pitchMgAmount = 0.0f, pitchEg1Amount = 0.0f;
    float hpfMgAmount = 0.0f, hpfEg2Amount = 0.0f, lpfMgAmount = 0.0f, lpfEg2Amount = 0.0f;
    float hpfBase = 0.0f, lpfBase = 0.0f, hpfRes = 0.0f, lpfRes = 0.0f, sustain = 1.1f;
    float eg2Att = 1.0f, eg2Dec = 1.0f, eg2Rel = 1.0f, eg1Att = 1.0f, eg1Rel = 1.0f;
    int source1 = 0, source2 = 0;
    std::array<float, 10> routing {};
    float volumeTarget = 1.0f, panTarget = 0.5f, mgSymmetry = 0.5f;
    float espGain = 1.0f, espLow = 50.0f, espHigh = 5000.0f, espCv = 0.0f, espThreshold = 0.02f;
};
} // namespace brvl_cinder20
