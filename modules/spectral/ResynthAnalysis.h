#pragma once

// The two analyses of the spectral resynthesis path, run on a worker thread:
// Bins (a short-time spectrum in 16-bit codes at the playing rate) and
// Partials (reassigned peaks per frame plus 24 noise bands). Both estimate
// the sound's fundamental, publish their progress and give up (an empty
// result) as soon as the caller's abandon test says so.

#include "engine/RealFft.h"
#include "modules/spectral/ReassignedAnalyser.h"
#include "modules/spectral/ResynthModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace brimvale::spectral
{
struct AnalysisSettings
{
    int engine = 0;        // 0 Bins, 1 Partials
    int log2FftSize = 12;  // 10..14
    int hopDivisor = 4;    // Partials: 4, 8 or 16
    int window = 0;        // Partials: 0 Hann, 1 Blackman-Harris, 2 Nuttall, 3 Kaiser
    int decimation = 1;    // Partials: 1, 2, 4 or 8
    int maxPeaks = 64;     // Partials: 4..256
    int minLength = 4;     // Partials: 1..32
    int floorDb = -60;     // Partials
    double sampleRate = 0; // Bins: the playing rate (0: the sound's own)
    int soundVersion = 0;

    bool operator== (const AnalysisSettings& o) const noexcept
    {
        return engine == o.engine && log2FftSize == o.log2FftSize && hopDivisor == o.hopDivisor && window == o.window
               && decimation == o.decimation && maxPeaks == o.maxPeaks && minLength == o.minLength
               && floorDb == o.floorDb && sampleRate == o.sampleRate && soundVersion == o.soundVersion;
    }
    bool operator!= (const AnalysisSettings& o) const noexcept { return ! (*this == o); }
};

// What the analyses report to and ask of their caller. Either may be empty.
struct AnalysisControl
{
    std::atomic<float>* progress = nullptr;
    std::function<bool()> shouldAbandon;

    bool publish (float value) const
    {
        if (progress != nullptr)
            progress->store (value);
        return shouldAbandon && shouldAbandon();
    }
};

struct PitchEstimate
{
    float hz = 0.0f;
    float confidence = 0.0f;
};

struct PitchEnergy
{
    float hz;
    float energy;
};

// Analysis windows: value at i of N, and the half-width of a marked peak.
double analysisWindowValue (int window, double i, int n) noexcept;
int analysisWindowHalfWidth (int window) noexcept;

PitchEstimate estimateFramePitch (const std::vector<SpectralPeak>& peaksByFallingAmplitude);
PitchEstimate combineRootPitch (const std::vector<PitchEnergy>& pairs, double totalEnergy);
std::vector<SpectralPeak> binFramePeaks (const BinModel& model, int frame);

std::shared_ptr<BinModel> analyseBins (const AnalysisSettings& settings, const juce::AudioBuffer<float>& sound,
                                       double soundRate, float& rootHz, float& rootConfidence,
                                       const AnalysisControl& control = {});

std::shared_ptr<PeakBase> analysePartials (const AnalysisSettings& settings, const juce::AudioBuffer<float>& sound,
                                           double soundRate, const AnalysisControl& control = {});
} // namespace brimvale::spectral
