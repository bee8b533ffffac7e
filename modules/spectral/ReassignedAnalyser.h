#pragma once

// The analysis engine of the spectrum analysers: one channel of windowed FFT
// frames whose bins are moved to their true frequency (and time) by spectral
// reassignment; the lock-free sample queue that carries a module's input from
// the audio thread to the analysis thread; and the scaffolding both analyser
// module types share (three inputs, three queues, three analysers, the
// process-wide analysis thread).
//
// Threads: SampleFifo::push on the audio thread, read on the analysis thread.
// A ReassignedAnalyser belongs to the analysis thread once prepared.

#include "engine/RealFft.h"
#include "engine/SpectralAnalysisThread.h"
#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace brimvale::spectral
{
struct ReassignedPoint
{
    float frequencyHz = 0.0f;
    float levelDb = 0.0f;
    float timeOffset = 0.0f; // in hops; 0 without time reassignment
};

// A point of the resynthesis Partials analysis: also the bin it came from.
struct BinnedReassignedPoint
{
    float frequencyHz = 0.0f;
    float levelDb = 0.0f;
    float timeOffset = 0.0f;
    int bin = 0;
};

// One analysis channel. Point is ReassignedPoint for the analyser modules or
// BinnedReassignedPoint for the resynthesis analysis; pointCapacity is the
// room `points` gets in prepare.
template <typename Point, int pointCapacity>
class BasicReassignedAnalyser
{
public:
    static constexpr int minOrder = 10, maxOrder = 14;
    static constexpr int maxFrame = 1 << maxOrder;
    // What the spectrum holds before the first frame, and for a bin whose
    // level is not a number.
    static constexpr float noLevelDb = -200.0f;

    struct Config
    {
        int fftOrder = 12;
        int overlap = 8;
        int window = 3; // 0 Hann, 1 Blackman-Harris, 2 Nuttall, else Kaiser
        int decimation = 1;
        bool timeReassign = true;
        float maxShiftBins = 1.0f;
        float floorDb = -60.0f;
        bool keepSpectrum = false;

        bool sameStructure (const Config& o) const noexcept
        {
            return fftOrder == o.fftOrder && overlap == o.overlap && window == o.window && decimation == o.decimation;
        }
    };

    BasicReassignedAnalyser();
    ~BasicReassignedAnalyser();

    // Before the analysing thread uses it: allocates everything.
    void prepare (double sampleRate);
    void configure (const Config& c);
    void markUnconfigured() noexcept { configured = false; }

    // One input sample; true when it completed a hop with a full frame held.
    bool pushSample (float x) noexcept;

    const Config& getConfig() const noexcept { return config; }
    int getFrameLength() const noexcept { return frameLength; }
    int getHop() const noexcept { return hop; }
    float getGainDb() const noexcept { return gainDb; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getEffectiveRate() const noexcept { return sampleRate / std::max (1, config.decimation); }
    int getPointCount() const noexcept { return pointCount; }
    const Point* getPoints() const noexcept { return points.data(); }
    const float* getSpectrumDb() const noexcept { return spectrumDb.data(); }
    float getAttenuation (int index) const noexcept { return attenuationTable[(size_t) index]; }

protected:
    // Analyses the newest N samples, keeping at most pointLimit points.
    void analyse (int pointLimit) noexcept;

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    std::array<float, 202> attenuationTable {};
    double sampleRate = 44100.0;
    Config config;
    bool configured = false;
    int frameLength = 4096;
    int hop = 512;
    int mask = 4095;
    int writePos = 0, hopCounter = 0, filled = 0, decimationCounter = 0;
    float gainDb = 0.0f;
    std::array<std::unique_ptr<RealFft>, maxOrder - minOrder + 1> ffts;
    std::vector<float> ring, frame, window, dWindow, tWindow, work;
    std::vector<std::complex<float>> fftA, fftB, fftC;
    std::vector<float> spectrumDb;
    std::vector<Point> points;
    int pointCount = 0;
    std::array<Biquad, 4> lowPass;
};

// The analyser of the spectrum compare and spectrogram modules: at most 3072
// points a frame.
class ReassignedAnalyser : public BasicReassignedAnalyser<ReassignedPoint, 3072>
{
public:
    static constexpr int maxPoints = 3072;
    void analyseFrame() noexcept { analyse (maxPoints); }
};

// The frame analyser of the resynthesis Partials analysis: each point keeps
// its bin, and the analysis sets how many points a frame may keep.
class PartialsFrameAnalyser : public BasicReassignedAnalyser<BinnedReassignedPoint, (1 << 14) / 2>
{
public:
    int maxPoints = 3072;
    void analyseFrame() noexcept { analyse (juce::jlimit (0, maxFrame / 2, maxPoints)); }
};

// Single producer, single consumer; one slot stays empty, so it holds at most
// capacity - 1 samples. A full queue drops what is pushed.
class SampleFifo
{
public:
    SampleFifo() { reset (2); }
    void reset (int capacity);
    void push (float x) noexcept;
    int read (float* dest, int maxCount) noexcept;
    int available() const noexcept;

private:
    int capacity = 2;
    std::atomic<int> readPos { 0 }, writePos { 0 };
    std::vector<float> buffer;
};

// Descriptor helpers of the analyser types: a choice that no link modulates,
// a value a patch without the parameter gets, the FFT sizes 1024..16384.
ParamInfo analysisChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                          int defaultIndex, int group, int width);
ParamInfo withAbsentValue (ParamInfo p, float value);
const juce::StringArray& analysisFftSizeNames();

// "12.5 kHz", "1.25 kHz", "440 Hz", "20.0 Hz".
juce::String formatFrequency (float hz);
// "-" at or below -399 dB, else one decimal and " dB".
juce::String formatLevel (float db);

// The one analysis thread, shared by every analyser module.
std::shared_ptr<AnalysisThread> sharedAnalysisThread();

// What both analyser module types share: three audio inputs ("in1".."in3")
// fed into three queues, three analysers, the analysis thread. The first
// input passes to "thru" unchanged. The module joins the analysis thread in
// prepare; subclasses call detachFromAnalysis() first in their destructor, so
// no slice runs while their own members go.
class ReassignedAnalysisModule : public SynthModule, public juce::TimeSliceClient
{
public:
    static constexpr int numChannels = 3;
    static constexpr int fifoCapacity = 131072;
    static constexpr int chunk = 4096;

    ReassignedAnalysisModule();
    ~ReassignedAnalysisModule() override;

    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    int connectedMask() const noexcept;
    const ReassignedAnalyser& getAnalyser (int i) const noexcept { return analysers[(size_t) i]; }

    // The analysis thread's progress (any thread): slices finished so far,
    // and the samples queued that no slice has read yet. Once nothing waits,
    // everything queued is analysed when the slice running then has ended.
    int getSlicesServed() const noexcept { return slicesServed.load(); }
    int getSamplesWaiting() const noexcept;

    // Analysis thread: one slice of analyseSlice, counted.
    int useTimeSlice() final;

protected:
    // One slice of the analysis; returns the time until the next, as
    // useTimeSlice does.
    virtual int analyseSlice() = 0;
    // Under the subclass's own lock: its published results back to empty.
    virtual void resetResults() = 0;
    void detachFromAnalysis();
    // Empties an unconnected input's queue.
    void drain (int channel) noexcept;
    int knob (int index) const noexcept { return (int) knobs[(size_t) index]; }

    std::shared_ptr<AnalysisThread> analysisThread;
    std::array<SampleFifo, numChannels> fifos;
    std::array<ReassignedAnalyser, numChannels> analysers;
    std::array<std::vector<float>, numChannels> scratch;

private:
    std::atomic<int> slicesServed { 0 };
};
} // namespace brimvale::spectral
