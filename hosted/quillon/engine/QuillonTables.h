#pragma once

// Band-limited copies of a slot's frames, for the "Band-limited" oscillator
// engine: ten levels per frame with fewer and fewer harmonics, of which a
// note reads the fullest one whose harmonics all lie below half the rate.
//
// A table set is immutable once built and shared: the slot record that plays
// it and a small process-wide cache of the last eight sets built, so frames
// that come back (a state loaded again, the same wave in two slots) are not
// transformed again.
//
// Threads: building and the cache run on the message thread (the cache has
// its own mutex, shared by every processor of the process). The audio thread
// reads a set only through sampleMipTables, which allocates and locks nothing.

#include "hosted/quillon/QuillonCommon.h"

#include <array>
#include <memory>
#include <vector>

namespace brvl_quillon
{
constexpr int numMipLevels = 10;
constexpr int mipBaseSize = 2048;
constexpr int maxCachedTableSets = 8;

// Harmonics kept at a level: 1023 at level 0, else 1024 >> level.
int mipHarmonics (int level) noexcept;
// Samples of one cycle at a level: 2048 >> level, at least 64. Each level is
// stored with one more sample, a copy of its first.
int mipLength (int level) noexcept;

// For each frame, its ten levels.
using MipFrame = std::array<std::vector<float>, numMipLevels>;
using MipTableSet = std::vector<MipFrame>;
using MipTablesPtr = std::shared_ptr<const MipTableSet>;

// The levels of every frame of `cycleSize` samples (none for no frames or a
// cycle below 1). No level holds DC.
MipTablesPtr buildMipTables (const WaveFrames& frames, int cycleSize);

// The cache: a hit needs the same cycle, the same number of frames and every
// sample equal (a NaN never is); it becomes the most recent entry. Storing a
// ninth set drops the least recently used one.
MipTablesPtr findCachedTables (const WaveFrames& frames, int cycleSize);
void storeCachedTables (const WaveFrames& frames, int cycleSize, MipTablesPtr tables);
// The cached set, else a new one that the cache then keeps; nothing for no
// frames or a cycle below 1. A level set costs 11 transforms and 17 KB a
// frame; slot loading has made sure the machine holds one for its frames.
MipTablesPtr obtainMipTables (const WaveFrames& frames, int cycleSize);
int numCachedTableSets();

// One sample of the level at a frame position (clamped to the frames) and a
// phase (wrapped), read linearly within a level and across two frames.
float sampleMipTables (const MipTableSet& tables, int level, float framePos, double phase) noexcept;
} // namespace brvl_quillon
