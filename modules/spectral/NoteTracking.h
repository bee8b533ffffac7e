#pragma once

// A tap on the resynthesis card becomes a note: the peaks of one model frame,
// the fundamental behind the tapped peak (by harmonic templates), refined
// from its harmonics and followed frame to frame while it stays within 60
// cents. Message thread; works on a published (immutable) Model.

#include "modules/spectral/ResynthModel.h"

namespace brimvale::spectral
{
// Frames, frame period and top frequency of either kind of Model.
int modelFrameCount (const ResynthModel& model) noexcept;
double modelFrameSeconds (const ResynthModel& model) noexcept;
float modelTopFrequency (const ResynthModel& model) noexcept;

float centsBetween (float x, float y) noexcept;

// The peaks of frame `frame`, strongest first, at most 160.
std::vector<SpectralPeak> framePeaks (const ResynthModel& model, int frame);

// Amplitude of the peak nearest `hz` within 35 cents (0 for none).
float amplitudeNear (const std::vector<SpectralPeak>& peaks, float hz, float* foundHz = nullptr);

// Correlation of harmonic amplitudes h[0..n-1] (harmonics 1..n) with 1/k^2
// over the odd harmonics.
float templateScore (const float* h, int n);

float refineFundamental (const std::vector<SpectralPeak>& peaks, float f0, float maxFrequency);

struct FundamentalGuess
{
    bool found = false;
    float hz = 0.0f;
    int harmonic = 0; // of the tapped peak
};

FundamentalGuess findFundamental (const std::vector<SpectralPeak>& peaks, float peakHz, float maxFrequency);

// Empty when no note is found there.
std::vector<NotePoint> trackNote (const ResynthModel& model, float time, float hz);

// 0 for an empty track.
inline float trackFrequencyAt (const std::vector<NotePoint>& track, float time) { return noteFundamentalAt (track, time); }

// Harmonic number of (time, hz) on the track, 0 for none.
int harmonicNumberAt (const std::vector<NotePoint>& track, float time, float hz, float tolerance);
} // namespace brimvale::spectral
