#pragma once

// Stormhold's band-limited wavetables and the fixed identities of the 87 bank
// slots.
//
// A `Wavetable` is immutable once built and always shared as a pointer to
// const, so a table can be read on the audio thread while the message thread
// drops its own reference. Building one costs eleven 2048-point FFTs per frame
// and runs off the audio thread.

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brvl_stormhold::stormhold
{
constexpr int frameLength = 2048;
constexpr int numTableLevels = 10;
constexpr int levelLength = frameLength + 1;           // sample 2048 repeats sample 0
constexpr int frameStride = numTableLevels * levelLength; // 20490 floats per frame
constexpr int numWavetableSlots = 87;

struct Wavetable
{
    std::string name;
    std::int32_t frameCount = 1;
    float cyclesPerFrame = 1.0f;
    std::vector<float> data; // frameCount x 10 levels x 2049 samples

    const float* level (int frame, int levelIndex) const noexcept
    {
        return data.data() + ((size_t) frame * numTableLevels + (size_t) levelIndex) * levelLength;
    }
};

using WavetablePtr = std::shared_ptr<const Wavetable>;

struct WavetableRecipe
{
    std::int32_t kind = -1; // -1: no recipe
    float a = 0.0f, b = 0.0f, c = 0.0f;
    std::int32_t seed = 0;
    std::int32_t frames = 0;

    bool operator== (const WavetableRecipe& o) const noexcept
    {
        return kind == o.kind && a == o.a && b == o.b && c == o.c && seed == o.seed && frames == o.frames;
    }
};

struct WavetableSlotInfo
{
    const char* shortName;
    const char* fileName; // what a file must normalise to
    float divisor;
    int group;
};

const std::array<WavetableSlotInfo, numWavetableSlots>& wavetableNames();

// The iterative radix-2 transform of the tables: bit reversal, then butterflies
// of span 2, 4 .. N; the inverse divides by N. The size must be a power of two.
void fftInPlace (std::vector<std::complex<double>>& data, bool inverse);

// Null when `frames` holds fewer than 2048 samples. `cancel`, when given and
// set while the build runs, abandons it (null as well).
WavetablePtr makeWavetable (const std::string& name, const std::vector<float>& frames, float cyclesPerFrame,
                            const std::atomic<bool>* cancel = nullptr);

// The procedural substitute of a slot (0..86; others are clamped), not cached.
WavetablePtr makeBuiltinWavetable (int slot);

} // namespace brvl_stormhold::stormhold
