#pragma once

// The synthesis (render thread and export only, never the audio thread):
// every grain, and every 5 ms step of a stroke, is an exponentially decaying
// sine that starts at zero phase at its time, summed into a mono buffer that
// spans the whole drawing; the sum is shaped into the stereo image by a soft
// clipper that never passes 0.9.

#include "hosted/penstroke/PenstrokeModel.h"

#include <functional>

namespace brvl_penstroke
{
// Grains stop once their envelope would fall below this (140 dB under 1).
constexpr double grainFloor = 1.0e-7;
// The loudest a grain sounds. A restored amplitude is taken as it stands up
// to this (600 dB over full scale, far past where the shaping gives 0.9);
// beyond it the float sum would reach infinity, and two grains of opposite
// sign there give a sample that is not a number.
constexpr double loudestGrain = 1.0e30;
// Decay used when no blur of at least this is in force.
constexpr double shortestBlurSecs = 0.05;
constexpr double plainDecaySecs = 0.04;
// Render passes check for a stop at least this often.
constexpr int grainsPerCheck = 256;

// A mono target with the range of samples the pings touched.
struct PingTarget
{
    double rate = 0.0;
    int length = 0;
    float* samples = nullptr;
    int minIndex = 0; // [minIndex, maxIndex) touched; empty when min >= max
    int maxIndex = 0;
    long long grains = 0; // grains offered to addPing, added or not

    void clearTouched() { minIndex = length; maxIndex = 0; }
};

// The per-sample factor that lets a grain fall by e^-5 in `seconds`.
double decayFactor (double seconds, double rate);

// One grain of amplitude `a` starting at `t` seconds with factor `x`; adds
// nothing when its start is outside the target or it is too quiet. Samples
// returned: how many were added.
int addPing (PingTarget& target, double t, double frequency, double a, double x);

struct RenderSettings
{
    double rate = 48000.0;
    int engine = 1;       // 0 renders strokes and each grain's own blur
    bool blurOn = false;
    float blurSecs = 0.0f;
};

// Renders grains (in the order given) and, for engine 0, strokes into the
// target. `shouldStop` is asked at least every 256 grains (and after a
// stretch of long grains); returns false when it said stop.
bool renderDrawing (PingTarget& target, const std::vector<DrawnEvent>& events, const std::vector<DrawnPath>& paths,
                    const RenderSettings& settings, const std::function<bool()>& shouldStop);

// The grains of one stroke, a step every 5 ms along each segment that
// advances in time (one step for a segment under 10 ms), one grain per
// harmonic at f * h (held to 20..20000 Hz) with amplitude / harmonics / h.
// `ping` (t, f, a) and `afterSegment` return false to stop; so does this.
bool strokePings (const DrawnPath& p, const std::function<bool (double, double, double)>& ping,
                  const std::function<bool()>& afterSegment = {});

// The soft clipper: tanh (0.6 x) * 0.9 of mono samples [first, last) into
// both channels.
void shapeRange (const float* mono, float* left, float* right, int first, int last);
} // namespace brvl_penstroke
