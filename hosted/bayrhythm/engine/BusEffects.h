#pragma once

// The groove box's output chain: a phaser and a moving band-pass on the top
// bus, a tempo delay fed by the send bus whose repeats join the top bus, the
// dry bus added, a drive per channel and the output volume.
//
// Threads: prepare on the message thread (it sizes the delay); process and
// reset on the audio thread, without allocation. The settings are plain
// fields the owner writes on the audio thread before it processes.

#include "modules/fx/DriveModule.h"

#include <cstdint>
#include <vector>

namespace brvl_bayrhythm
{
class BusEffects
{
public:
    struct Settings
    {
        float phaserAmount = 0.3f, phaserRate = 0.25f, phaserBase = 900.0f;
        float filterFreq = 1800.0f, filterReso = 0.3f, filterMotion = 0.0f, filterMix = 0.0f;
        int filterShape = 0; // 0 sine, 1 ramp, 2 random walk
        float filterBars = 2.0f;
        float delaySixteenths = 3.0f, delayFeedback = 0.45f, delayTone = 5000.0f, delayMix = 0.25f;
        bool delayPing = true;
        brimvale::DriveSettings drive;
        float volume = 0.8f;
    };

    Settings settings;

    BusEffects() { settings.drive.bias = 0.2f; }

    void prepare (double sampleRate);
    // Clears the running states (a fault or a new graph): the band-pass keeps
    // its coefficients, counter and cycle, the delay its size.
    void reset() noexcept;

    // One sample: the three stereo busses, the song position in sixteenths
    // and the tempo in BPM.
    void process (float dryL, float dryR, float topL, float topR, float sendL, float sendR, double position,
                  double bpm, float& outL, float& outR) noexcept;

    // The parts one by one, in the chain's order.
    void phaser (float& l, float& r) noexcept;
    void delay (float sendL, float sendR, double bpm, float& outL, float& outR) noexcept;
    void motionFilter (float& l, float& r, double phase) noexcept;
    // The delay length in samples for a tempo (glide aside).
    double delayTargetSamples (double bpm) const noexcept;

private:
    double rate = 48000.0;

    double lfoPhase = 0.0;
    float phaserState[2][6] = {};
    float phaserFeedback[2] = {};

    struct Band
    {
        float a1 = 0, a2 = 0, a3 = 0, k = 1, ic1 = 0, ic2 = 0;
    } band[2];
    bool bandReady = false;
    int bandCounter = 0;
    double cycle = -1.0;
    std::uint32_t walk = 12648430u;
    float walkPrevious = 0.0f, walkCurrent = 0.0f;

    std::vector<float> lineL, lineR;
    int writeIndex = 0;
    double delayLength = -1.0;
    float c250 = 0.0f;
    float lowL = 0.0f, lowR = 0.0f, fbL = 0.0f, fbR = 0.0f;

    brimvale::DriveStage driveL, driveR;
};
} // namespace brvl_bayrhythm
