#pragma once

// Dholari's sound engine: one modal drum skin (the bayan or the dayan), the
// bols that strike it, the bell filters of its body and air, the stereo
// widener after the drums, the queue of strokes that wait for their moment
// and the oversampled soft saturation. Both the processor and the stage
// modules run these on their audio thread; nothing here allocates after
// prepare.

#include "modules/filter/FilterMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_dholari
{
constexpr int bayanDrum = 0;
constexpr int dayanDrum = 1;
constexpr int maxModes = 30;
constexpr int numBols = 12;
constexpr int firstBolNote = 60;
constexpr int maxStrokesPerBol = 4;
// A drum stage module keeps at most 64 strokes waiting; the processor room
// for more than any run of notes can fill (a Tirakita waits 165 ms).
constexpr int maxWaitingStrokes = 64;
constexpr int processorWaitingStrokes = 4096;

struct Stroke
{
    int drum = dayanDrum;
    float position = 0.0f;
    float velocity = 0.0f;
    float hardness = 0.0f;
    float durationMs = 1.0f;
    float brightness = 0.5f;
    float mute = 0.0f;
    float decayScale = 1.0f;
    float bend = 0.0f;
    float delayMs = 0.0f;
};

// The strokes of one bol, in the order they are listed.
struct BolStrokes
{
    std::array<Stroke, maxStrokesPerBol> strokes {};
    int count = 0;

    const Stroke* begin() const noexcept { return strokes.data(); }
    const Stroke* end() const noexcept { return strokes.data() + count; }
};

// Bol 0 (Na) to 11 (Tirakita) at velocity v (already shaped); any other bol
// has no strokes.
BolStrokes strokesForBol (int bol, float velocity) noexcept;

// The bol's name ("Na" ... "Tirakita"), empty outside 0..11.
const char* bolName (int bol) noexcept;

// The cookbook bell, held to 20 Hz .. 0.45 x rate and a Q of at least 0.1.
class BellFilter
{
public:
    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    void setPeaking (float frequency, float q, float gainDb) noexcept;
    float processSample (float x) noexcept { return state.process (coefficients, x); }
    void clear() noexcept { state = {}; }
    const brimvale::filtermath::BiquadCoefficients<float>& getCoefficients() const noexcept { return coefficients; }

private:
    double sampleRate = 48000.0;
    brimvale::filtermath::BiquadCoefficients<float> coefficients;
    brimvale::filtermath::BiquadState<float> state;
};

class DrumModel
{
public:
    void prepare (double rate, int drumKind);
    void reset() noexcept;
    void setParameters (float tuning, float syahi, float size, float damping, float brightness, float sustain,
                        float decay) noexcept;
    void strike (const Stroke& stroke, float brightnessOffset, float articulation, juce::Random& random,
                 float randomness) noexcept;
    float process (float input, float tension, float bodyRes, float airRes, juce::Random& random) noexcept;
    void updateCoefficients() noexcept;

    // Written by the owner (pressure, wheels, slides) and by strike.
    float bendTarget = 0.0f;

    int getDrum() const noexcept { return drum; }
    int getActiveModes() const noexcept { return activeModes; }
    float getModeFrequency (int i) const noexcept { return modeFreq[(size_t) i]; }
    float getModeDecay (int i) const noexcept { return modeDecay[(size_t) i]; }
    float getModeGain (int i) const noexcept { return modeGain[(size_t) i]; }
    float getStrikeWeight (int i) const noexcept { return strikeWeight[(size_t) i]; }
    float getModeState (int i) const noexcept { return y1[(size_t) i]; }
    float getBend() const noexcept { return bend; }
    float getDecayFactorTarget() const noexcept { return decayFactorTarget; }
    float getPitchFactorTarget() const noexcept { return pitchFactorTarget; }
    int getExcitationLength() const noexcept { return excitationLength; }
    int getExcitationLeft() const noexcept { return excitationLeft; }
    float getExcitationLevel() const noexcept { return excitationLevel; }
    float getExcitationHardness() const noexcept { return excitationHardness; }
    // Whether nothing rings: every mode and the burst at rest.
    bool isSilent() const noexcept;

private:
    using Modes = std::array<float, maxModes>;

    double sampleRate = 48000.0;
    int drum = dayanDrum;
    double coefficientRate = 48000.0;
    int activeModes = 0;
    int numModes = 0;
    Modes modeFreq {}, modeDecay {}, modeGain {}, strikeWeight {}, a1 {}, a2 {}, b0 {}, y1 {}, y2 {};
    BellFilter body1, body2, air;
    int excitationLeft = 0;
    int excitationLength = 1;
    float excitationLevel = 0.0f;
    float excitationHardness = 0.0f;
    float noiseLowpass = 0.0f;
    float envelope = 0.0f;
    float pitchFactor = 1.0f, pitchFactorTarget = 1.0f;
    float decayFactor = 1.0f, decayFactorTarget = 1.0f;
    float bend = 0.0f;
};

// Two all-pass diffusers per side, then mid/side widening.
class StereoWidener
{
public:
    static constexpr int numLines = 4;

    void prepare (double rate);
    void process (float& left, float& right, float width) noexcept;
    int getLineLength (int line) const noexcept { return lines[(size_t) line].length; }

private:
    struct Line
    {
        std::vector<float> samples = std::vector<float> (1, 0.0f);
        int position = 0;
        int length = 1;
        float feedback = 0.55f;

        float process (float x) noexcept;
    };
    std::array<Line, numLines> lines;
};

// Strokes waiting for the sample they are due at, in the order they arrived;
// a full queue drops the newcomer. Its room is taken once, when it is made.
struct WaitingStroke
{
    Stroke stroke;
    std::int64_t dueSample = 0;
};

class StrokeQueue
{
public:
    explicit StrokeQueue (int capacity = maxWaitingStrokes) : entries ((size_t) std::max (1, capacity)) {}

    // False (and nothing kept) when the queue is full.
    bool add (const Stroke& stroke, std::int64_t dueSample) noexcept;
    int capacity() const noexcept { return (int) entries.size(); }
    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }

    // Calls fire (stroke) for every entry due at `now`, from the newest to the
    // oldest, and removes them; later entries keep their order.
    template <typename Fire>
    void fireDue (std::int64_t now, Fire&& fire) noexcept
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (entries[(size_t) i].dueSample > now)
                continue;
            const Stroke s = entries[(size_t) i].stroke;
            for (int k = i + 1; k < count; ++k)
                entries[(size_t) (k - 1)] = entries[(size_t) k];
            --count;
            fire (s);
        }
    }

    const WaitingStroke& operator[] (int i) const noexcept { return entries[(size_t) i]; }

private:
    std::vector<WaitingStroke> entries;
    int count = 0;
};

// The one 2x oversampler both owners run the saturation in: two channels,
// a half-band polyphase IIR stage at maximum quality, fractional latency.
std::unique_ptr<juce::dsp::Oversampling<float>> makeSaturationOversampler (int maximumBlockSize);

// tanh (drive x) / drive over the block, 2x oversampled. The block must not
// be longer than the oversampler was prepared for.
void saturate (juce::dsp::Oversampling<float>& oversampler, juce::dsp::AudioBlock<float> block, float drive) noexcept;

// The owners' strike position: the stroke's point blended with Strike Pos.
inline float blendedPosition (float strokePosition, float strikePos) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 0.7f * strokePosition + 0.3f * strikePos);
}

// Samples of a stroke's delay at `rate`, truncated toward zero.
inline std::int64_t delaySamples (float delayMs, double rate) noexcept
{
    return (std::int64_t) ((double) delayMs * 0.001 * rate);
}
} // namespace brvl_dholari
