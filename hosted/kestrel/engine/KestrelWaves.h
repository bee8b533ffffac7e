#pragma once

#include <cstdint>

namespace brvl_kestrel
{
// Per-oscillator, per-copy state of the three noise waves.
struct KestrelNoiseState
{
    uint32_t seed = 0x12345678u;
    double held = 0.0;    // held level of "C64", previous white value of "HpNs"
    int32_t lastStep = -1; // last eighth of the cycle "C64" drew in
    double lastOut = 0.0; // previous output of the "HpNs" filter
};

constexpr int numWaves = 32;

double parabolicSine (double x);
double squareWave (double x);

// One sample of a wave at phase p in [0, 1) with shape s in 0..1, given the
// phase step of the last sample and whether the phase has just wrapped.
// Only the noise waves touch the state.
double kestrelWaveSample (int wave, double p, double s, double step, bool wrapped, KestrelNoiseState& state);

// The stored cycles the waves read: the three single-cycle tables (row 0,
// 1024 values) and the five morph tables (rows 0..20, 256 values each).
enum class StoredWave
{
    comb2,
    comb3,
    comb4,
    fmSquare,
    fm,
    am,
    digital,
    syncNoise,
};
int storedWaveRows (StoredWave table);
int storedWaveLength (StoredWave table);
// 0 outside the table.
float storedWaveValue (StoredWave table, int row, int index);

// The mean of wave w over one cycle at shape l / 64 (0 for the waves whose
// offset the voice leaves in). Built once, on first use of any engine.
float waveDcOffset (int wave, int shapeIndex);
void prepareWaveTables();
} // namespace brvl_kestrel
