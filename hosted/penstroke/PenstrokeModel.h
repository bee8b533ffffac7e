#pragma once

// The drawing: grains (decaying sine partials with a start time) and strokes
// (polylines of time/frequency points rendered as a grain every 5 ms), with
// the limits every drawn value passes, and the saved state (whose values are
// kept as they stand).

#include <juce_core/juce_core.h>

#include <limits>
#include <utility>
#include <vector>

namespace brvl_penstroke
{
constexpr double drawingSeconds = 30.0;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
constexpr float longestBlurSecs = 10.0f;
constexpr int mostHarmonics = 64;

struct DrawnEvent
{
    double time = 0.0;       // seconds from the left edge
    double frequency = 440.0; // Hz
    double amplitude = 0.25;  // linear peak
    bool blur = false;        // carries its own decay time
    float blurSecs = 0.0f;
};

using TimeFrequency = std::pair<double, double>; // seconds, Hz

struct DrawnPath
{
    std::vector<TimeFrequency> points;
    int harmonics = 1;
    double amplitude = 0.25; // shared out over the harmonics
    bool blur = false;
    float blurSecs = 0.0f;
};

// A blur time as the drawing keeps it: finite, 0..10 s (anything else is 0).
float settledBlurSeconds (float seconds);
int settledHarmonics (int count);

// Brings a drawn grain inside the drawing's limits; false when it has no
// place in it (a time outside 0..30 s, or a time, frequency or amplitude that
// is not a number). Frequencies are clamped to 20..20000 Hz, amplitudes to
// 0..1.
bool settleEvent (DrawnEvent& e);

// The same for a drawn stroke: points that are not numbers go, the others
// are held to the drawing's area; harmonics 1..64, amplitude 0..1.
void settlePath (DrawnPath& p);

// Ascending time, with times that are not a number after all others (a
// restored list may hold them): an order a sort can rely on.
bool earlierTime (double a, double b) noexcept;
// Grain lists in ascending time; a new grain goes before grains of equal time.
void sortByTime (std::vector<DrawnEvent>& events);

// The settings and drawing a state holds.
struct DrawingState
{
    int harmonics = 1;
    float blurSecs = 0.0f;
    int engine = 1;
    std::vector<DrawnEvent> events;
    std::vector<DrawnPath> paths;
};

// Saved form: JUCE's binary XML of a "Penstroke" element.
void writeDrawingState (const DrawingState& s, juce::MemoryBlock& dest);

// Reads a state back, bounded in depth and size; grains, strokes and the blur
// time are kept as they stand (the sound takes them as they are), the
// harmonics held to 1..64 and the engine to 0 or 1. False (and `s`
// untouched) when the data is no Penstroke state.
bool readDrawingState (const void* data, size_t size, DrawingState& s);

// As large as any module state a patch may carry, so a drawing the patch
// holds is read whole.
constexpr size_t largestStateBytes = (size_t) std::numeric_limits<int>::max();
} // namespace brvl_penstroke
