#pragma once

// The built form of every Gullwind wave and its per-voice reader.
//
// A Wave is immutable once built and travels as a shared pointer to const:
// the builder thread makes it, the wave bank publishes it, voices play it.
// The player runs on the audio thread: start and next neither allocate nor
// lock (start only swaps shared pointers; the bank makes sure the voice never
// holds the last one, so no wave is freed there).

#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct WaveZone
{
    static constexpr int maxLevels = 7;

    // Level 0 at the wave's rate, level k at rate / 2^k, each made from the
    // one before by the halving filter.
    std::vector<std::vector<float>> levels;
    float rootFrequency = 261.63f; // Hz of level 0 at its own rate
    float topNote = 127.0f;        // the highest (fractional) note the zone serves
    int loopStart = 0, loopEnd = 0; // level-0 samples, end exclusive; both the length for a one-shot
};

struct Wave
{
    std::vector<WaveZone> zones; // in rising pitch order; none plays silence
    double sampleRate = 44100.0;
    bool oneShot = false;
};

using WavePtr = std::shared_ptr<const Wave>;

// The 31-tap half-band kernel (sums to 1), built once.
const float* getHalvingKernel();
// The next mip level of a level of n samples: (n + 1) / 2 samples. Reads past
// the end continue into the loop [loopStart, loopEnd) when looping.
std::vector<float> halveLevel (const std::vector<float>& level, int loopStart, int loopEnd, bool looping);
// Appends levels 1 to 6 while the last one has at least 256 samples.
void appendMipLevels (WaveZone& zone, bool looping);

//==============================================================================
class WavePlayer
{
public:
    // Takes the wave (it may be empty) and chooses the zone for the note.
    void start (WavePtr newWave, float note, bool skipAttack, bool playReverse);
    // The next sample at `increment` level-0 samples per output sample.
    float next (double increment) noexcept;
    // Drops the zone (keeps the wave, so nothing is freed here).
    void stop() noexcept
    {
        finished = true;
        zone = nullptr;
    }

    bool isFinished() const noexcept { return finished; }
    // Level-0 samples per output sample that play the note `semitones` (MIDI
    // numbers) from the zone being read, at most `maxIncrement`; 0 when the
    // result is not finite. A zone without a sane root counts as 261.63 Hz.
    double incrementFor (float semitones, double outputRate, double maxIncrement) const noexcept;
    const WaveZone* getZone() const noexcept { return zone; }
    const Wave* getWave() const noexcept { return wave.get(); }
    double getPosition() const noexcept { return position; }
    bool isInLoop() const noexcept { return inLoop; }

private:
    float readLevel (const std::vector<float>& level, int b, std::int64_t index) const noexcept;

    WavePtr wave;
    const WaveZone* zone = nullptr;
    double position = 0.0;
    bool reverse = false;
    bool finished = true;
    bool inLoop = false;
    bool looped = false;
    double levelIncrement = -1.0, levelScale = 1.0;
    int levelIndex = 0;
};

// The four-point Catmull-Rom interpolation at fraction x between y0 and y1.
inline float catmullRom (float ym1, float y0, float y1, float y2, float x) noexcept
{
    return ((x * ((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f) + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
            + (y1 - ym1) * 0.5f)
               * x
           + y0;
}
} // namespace brvl_gullwind::gwnd
