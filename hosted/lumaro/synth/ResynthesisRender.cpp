// The resynthesis note: the current sound played offline, one held low note
// whose first channel the wavetable editor cuts into frames.

#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr int kBlock = 64;
constexpr int kPreRollBlocks = 690;
constexpr int kNote = 16;
constexpr float kVelocity = 0.7f;
constexpr float kSmallestPeak = 0.01f;

void renderNote (LumaroEngine& engine, float* buffer, int numSamples)
{
    const double dt = 1.0 / std::max (1, engine.getSampleRate());
    double t = -44100.0 * dt;
    // The voices stop and the effects and the decimator start afresh, so
    // nothing played before rings into the note.
    engine.allSoundsOff();

    for (int i = 0; i < kPreRollBlocks; ++i)
    {
        engine.correctToTime (t);
        t += kBlock * dt;
        engine.process (kBlock);
    }
    engine.getVoiceHandler().noteOn (kNote, kVelocity, 0, 0);

    float peak = kSmallestPeak;
    for (int s = 0; s < numSamples; s += kBlock)
    {
        const int m = std::min (kBlock, numSamples - s);
        engine.correctToTime (t);
        t += m * dt;
        engine.process (m);
        const rozoz::poly_float* frames = engine.getOutputFrames();
        for (int i = 0; i < m; ++i)
        {
            const float sample = frames[i][0];
            buffer[s + i] = sample;
            // A non-finite sample is kept out of the peak; the wavetable
            // import refuses such a recording with its own message.
            if (std::isfinite (sample))
                peak = std::max (peak, std::abs (sample));
        }
    }
    const float scale = 1.0f / peak;
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= scale;
    engine.allSoundsOff();
}
} // namespace

void SynthBase::renderNoteForResynthesis (float* buffer, int numSamples)
{
    if (buffer == nullptr)
        numSamples = 0;
    const juce::ScopedLock processing (getCriticalSection());
    renderNote (*engine, buffer, std::max (0, numSamples));
}
} // namespace brvl_lumaro
