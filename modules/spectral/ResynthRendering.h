#pragma once

// Per-voice sound generators of spectral resynthesis. A voice plays from a
// small output block; when it is used up, renderNextBlock fills the next one
// from the Model the audio thread took at the start of its block:
//   Partials: 32 samples from a bank of up to 1024 complex-rotator sines with
//   per-partial pan and detune, plus 24 band-pass filtered noise bands;
//   Bins: hopSize samples by inverse FFT and overlap-add with propagated,
//   peak-locked phases (an unedited sound at speed 1 replays as analysed).
//
// Audio thread only, after prepare (message thread), which sizes everything
// for the largest FFT so that rendering allocates nothing.

#include "engine/RealFft.h"
#include "modules/spectral/ResynthModel.h"

#include <atomic>

namespace brimvale::spectral
{
// The playback knobs both renderers read, taken once per block by the module
// (modulation included).
struct ResynthPlayParams
{
    enum LoopMode
    {
        once,
        loop,
        pingPong
    };

    double sampleRate = 48000.0;
    float speed = 1.0f, start = 0.0f, end = 1.0f;
    int loopMode = once;
    bool freeze = false;
    float position = 0.0f;
    float shiftHz = 0.0f, scatter = 0.0f, tilt = 0.0f, lowCut = 20.0f, highCut = 20000.0f;
    float sines = 1.0f, noise = 1.0f, spread = 0.0f;
    int partials = 1024;
};

// Tilt, low cut and high cut of a frequency (the cuts fall to 0 over a third
// of an octave).
float toneWeight (float hz, const ResynthPlayParams& p) noexcept;

struct ResynthVoice
{
    static constexpr int partialsBlock = 32;
    static constexpr int maxOscillators = 1024;
    static constexpr int slotFloats = 8;

    double position = 0.0; // seconds (Partials) or frames (Bins)
    int direction = 1;
    bool finished = false;
    uint32_t seed = 0;
    int blockIndex = 1 << 30, blockSize = 0;
    uint32_t modelId = 0;
    bool hasModel = false;

    int slotCount = 0;
    std::vector<float> slots, nextSlots; // slotFloats per oscillator
    float noiseState[2][numNoiseBands] = {};
    uint32_t noiseSeed = 22222u;
    float lastSpread = 0.0f;
    float noiseLevel[numNoiseBands] = {};

    std::vector<float> outputLeft, outputRight;

    // Bins.
    std::vector<float> phaseAccumulator[2];
    std::vector<float> overlapAdd[2];
    std::atomic<bool> started { false };
    int lastSyncFrame = -1000000;
    std::atomic<int> lastFrame { -1000000 };
    int fftSizeSeen = 0;
    double startPosition = 0.0;

    // What the card shows: the play position in seconds.
    std::atomic<float> playSeconds { 0.0f };

    // Message thread: sizes every buffer for FFTs up to 2^maxLog2Fft.
    void prepare (int maxLog2Fft = 14);
    // Note-on: fresh state, start position from the Model (when there is one).
    void start (uint32_t voiceSeed, const ResynthModel* model, const ResynthPlayParams& params);
};

class ResynthRenderer
{
public:
    static constexpr int minLog2Fft = 10, maxLog2Fft = 14;
    static constexpr int maxMerged = 2048;

    // Message thread: plans the transforms and sizes the scratch memory.
    void prepare();

    // Fills the voice's output block (blockSize samples) from `model` (may be
    // null); `ratio` is the voice's pitch ratio.
    void renderNextBlock (ResynthVoice& voice, const ResynthModel* model, const ResynthPlayParams& params, float ratio) noexcept;

    void renderPartialsBlock (ResynthVoice& voice, const ResynthModel* model, const ResynthPlayParams& params, float ratio) noexcept;
    void renderBinsBlock (ResynthVoice& voice, const ResynthModel& model, const ResynthPlayParams& params, float ratio) noexcept;

    // The next sample of a voice (both channels), rendering a block when the
    // current one is used up.
    void nextSample (ResynthVoice& voice, const ResynthModel* model, const ResynthPlayParams& params, float ratio,
                     float& left, float& right) noexcept
    {
        if (voice.blockIndex >= voice.blockSize)
        {
            renderNextBlock (voice, model, params, ratio);
            voice.blockIndex = 0;
        }
        left = voice.outputLeft[(size_t) voice.blockIndex];
        right = voice.outputRight[(size_t) voice.blockIndex];
        ++voice.blockIndex;
    }

    // Inverse transforms run so far (one per channel and Bins frame): the
    // audio thread's transform budget made visible.
    juce::int64 getInverseTransformCount() const noexcept { return inverseTransforms; }

private:
    void synthesiseBinsFrame (ResynthVoice& voice, const BinModel& bins, const ResynthPlayParams& params, float ratio,
                              double x, int offset) noexcept;

    std::unique_ptr<RealFft> ffts[maxLog2Fft - minLog2Fft + 1];
    juce::int64 inverseTransforms = 0;

    // Partials scratch.
    std::vector<PartialPoint> merged;
    std::vector<float> oscRe, oscIm, oscCos, oscSin, oscAmp, oscStep, oscLeft, oscRight;
    std::vector<float> targetFrequency, targetAmplitude;

    // Bins scratch.
    int windowSize = 0;
    std::vector<float> window, gain, mag, phase, freq, outMag, outPhase, timeSamples;
    std::vector<int> peaks;
    std::vector<std::complex<float>> spectrum;
};

// The voice's new play position after moving by `amount` within start..end,
// obeying loop mode, freeze and position.
double advanceVoicePosition (ResynthVoice& voice, double amount, double start, double end, const ResynthPlayParams& p) noexcept;
} // namespace brimvale::spectral
