#pragma once

// One Glint12 voice: twelve operators joined by a 12 x 12 routing matrix.
// All modulation inside a voice is one sample late, so the order in which
// operators are computed never matters and the matrix may hold cycles.
//
// Threads: audio thread only (inside the processor's processBlock), except
// construction on the message thread.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace brvl_glint12
{
class Glint12SynthAudioProcessor;

constexpr int numOperators = 12;
constexpr int sineTableSize = 2048;
constexpr int userTableCapacity = 2048;

juce::String makeOperatorParamId (int n, const juce::String& name);
juce::String makeFeedbackParamId (int n);
juce::String makeRouteParamId (int from, int to);

// Shape 0 triangle, 1 saw down, 2 saw up, 3 square, 4 sine, 5 and any other
// sample and hold (a value fixed per cycle count).
float lfoShape (int shape, double phase, std::int64_t cycle);
// Reflects a frequency into 0 to limit.
float foldFrequency (float frequency, float limit);
// The process-wide 2048-entry sine table (filled on first use).
const float* sineTable();

// The user tables as the voices read them: written only on the audio thread
// between blocks (the processor copies a finished set in), so a voice never
// reads a table while the message thread writes it.
struct UserWaveSet
{
    std::array<std::array<float, userTableCapacity>, numOperators> samples {};
    std::array<int, numOperators> sizes {};
};

struct OpaltoneModeEnvelope
{
    int stage = 0;
    float levelDb = -96.0f;
    float attack = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.0f;
    float sustainDb = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    double sampleRate = 44100.0;

    void start();
    void noteOff();
    float next();
    bool isIdle() const noexcept { return stage == 0; }
};

struct Glint12Sound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class Glint12Voice : public juce::SynthesiserVoice
{
public:
    Glint12Voice (Glint12SynthAudioProcessor& processor, const UserWaveSet& waves);
    ~Glint12Voice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    bool isVoiceActive() const override { return isActive; }
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    void setCurrentPlaybackSampleRate (double newRate) override;

    float getPitchBendSemitones() const noexcept { return pitchBendSemitones; }

private:
    struct Operator
    {
        juce::SmoothedValue<float> levelSmoother;
        float phase = 0, basePhase = 0, lastWave = 0, modWave = 0, output = 0;
        bool isCarrier = true;
        juce::ADSR adsr;
        OpaltoneModeEnvelope dxEnvelope;
        float envOutput = 0, envOutputPrevious = 0;
        std::array<float, 4096> feedbackHistory {};
        int historyWriteIndex = 0;
        float feedbackState = 0;
        float delayRemaining = 0;
        bool started = false;

        std::atomic<float>* ratio = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* feedback = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* sustain = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* cancel = nullptr;
        std::atomic<float>* delay = nullptr;
        std::atomic<float>* osc = nullptr;
    };

    void startOperator (Operator&);
    float operatorWave (int n, float p) const noexcept;
    void endVoice();

    Glint12SynthAudioProcessor& processor;
    const UserWaveSet& waves;
    const float* sine;

    std::atomic<float>* masterVol = nullptr;
    std::atomic<float>* nyquistLimit = nullptr;
    std::atomic<float>* fmEngineMode = nullptr;
    std::atomic<float>* feedbackModeExp = nullptr;
    std::atomic<float>* opaltoneMode = nullptr;
    std::atomic<float>* lfoWave = nullptr;
    std::atomic<float>* lfoRate = nullptr;
    std::atomic<float>* lfoDelay = nullptr;
    std::atomic<float>* lfoPitch = nullptr;
    std::atomic<float>* lfoWheel = nullptr;
    std::atomic<float>* lfoAmp = nullptr;
    std::atomic<float>* lfoAmpTarget = nullptr;
    std::atomic<float>* lfoSync = nullptr;
    std::atomic<float>* peStart = nullptr;
    std::atomic<float>* peTime = nullptr;
    std::array<std::array<std::atomic<float>*, numOperators>, numOperators> route {};

    double sampleRate = 44100.0;
    int noteNumber = 0;
    float velocity = 0;
    bool isActive = false, dxMode = false, keyHeld = false;
    float pitchBendSemitones = 0;
    double lfoPhase = 0;
    std::int64_t lfoCycle = 0;
    float lfoClock = 0, pitchEnvClock = 0;
    juce::SmoothedValue<float> masterSmoother;
    bool fadingOut = false;
    int fadeCounter = 0;
    float dcPreviousInput = 0, dcState = 0;
    std::vector<std::pair<int, int>> routes;
    std::array<Operator, numOperators> ops;
};
} // namespace brvl_glint12
