#pragma once

// Quillon's shared effect DSP: the eight-line feedback-delay-network reverb,
// the 41-algorithm insert effect (which holds a reverb of its own) and their
// building blocks. The processor owns one of each for its buses; the Insert
// and Reverb stage modules own their own.
//
// What owners may rely on:
// - construct, prepare whenever the rate is known or changes (the only call
//   that allocates), then process one stereo sample at a time on the audio
//   thread: no allocation, lock or system call there;
// - before prepare the reverb passes its input and the insert's lines are
//   empty (reads give 0, writes are skipped);
// - a sample that is not a finite number enters no state: it counts as 0,
//   and should a state still turn non-finite the engine clears itself and
//   that sample leaves as silence, so one bad sample never silences a patch;
// - the insert's output stays within +-1 whenever mix is above 0.0001, and
//   a mix at or below 0.0001 (or not a number) leaves the samples untouched,
//   bit for bit; the reverb with wet at or below 0.0001 does the same;
// - reset and clear keep the parameters, coefficients, design caches and the
//   chatter box's random sequence.

#include "engine/Lcg48.h"

#include <cstddef>
#include <vector>

namespace brvl_quillon
{
// A ring of fixed length set by prepare; a length below 1 reads 0 and
// ignores writes.
struct FxDelayLine
{
    std::vector<float> buffer;
    int writePos = 0;
    int length = 0;

    void prepare (int newLength);
    void clear() noexcept;
    void write (float x) noexcept
    {
        if (length < 1)
            return;
        buffer[(size_t) writePos] = x;
        if (++writePos >= length)
            writePos = 0;
    }
    void writeWithFeedback (float input, float a, float b) noexcept { write (input + a * b); }
    // `delay` samples behind the write position, linearly interpolated; right
    // after a write, delay 1 is the sample just written.
    float read (double delay) const noexcept;
};

// powf (base, exponent), worked out again only when either changes.
struct CachedPow
{
    bool valid = false;
    double lastBase = 0.0, lastExponent = 0.0;
    float lastResult = 1.0f;

    float get (float base, float exponent) noexcept;
};

// One channel of a cookbook second-order section (direct form I) whose design
// is worked out again only when its inputs change.
struct FxBiquad
{
    enum Kind { none = -1, bandPass = 0, peak = 1, lowPass = 2, highPass = 3 };

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    int kind = none;
    float designFreq = 0.0f, designQ = 0.0f, designGain = 0.0f;
    double designRate = 0.0;

    void setBandPass (float freq, float q, double sampleRate) noexcept { design (bandPass, freq, q, 0.0f, sampleRate); }
    void setPeak (float freq, float q, float gainDb, double sampleRate) noexcept
    {
        design (peak, freq, q, gainDb, sampleRate);
    }
    void setLowPass (float freq, float q, double sampleRate) noexcept { design (lowPass, freq, q, 0.0f, sampleRate); }
    void setHighPass (float freq, float q, double sampleRate) noexcept { design (highPass, freq, q, 0.0f, sampleRate); }

    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clearState() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

private:
    void design (int newKind, float freq, float q, float gainDb, double sampleRate) noexcept;
};

//==============================================================================
class QuillonReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numAllpasses = 4;

    struct Settings
    {
        float size = 1.0f, feedback = 0.8f, damping = 0.4f, rate = 0.25f, depth = 4.0f;
    };

    // The eight variations, in the order of the reverb-variation choices.
    static Settings variationSettings (int variation) noexcept;

    void prepare (double newSampleRate);
    void clear() noexcept;
    // Sets the targets; the current values glide there over about 20 ms.
    void setVariation (int variation) noexcept;
    // Current and target at once, no glide (the insert's reverb rows).
    void setSettingsNow (const Settings& s) noexcept
    {
        current = s;
        target = s;
    }
    void process (float& left, float& right, float wet) noexcept;

    int getLineLength() const noexcept { return lineLength; }
    int getAllpassLength (int channel, int index) const noexcept
    {
        return (int) allpass[channel][index].size();
    }
    const Settings& getCurrent() const noexcept { return current; }
    const Settings& getTarget() const noexcept { return target; }

private:
    std::vector<float> lines[numLines];
    int writePos[numLines] = {};
    float dampState[numLines] = {};
    double modPhase[numLines] = {};
    std::vector<float> allpass[2][numAllpasses];
    int allpassPos[2][numAllpasses] = {};
    int lineLength = 0;
    double sampleRate = 44100.0;
    double glideRate = 0.0;
    float glide = 0.0f;
    Settings current, target;
};

//==============================================================================
class QuillonInsertFx
{
public:
    static constexpr int numAlgorithms = 41;

    // Output gain of each algorithm.
    static float algorithmGain (int algorithm) noexcept;

    QuillonInsertFx();

    void prepare (double newSampleRate);
    void reset() noexcept;
    void process (float& left, float& right, int algorithm, float variation, float mix, float effectMod) noexcept;

    const FxDelayLine& longLine (int channel) const noexcept { return longLines[channel]; }
    const FxDelayLine& shortLine (int channel) const noexcept { return shortLines[channel]; }
    const FxDelayLine& pitchLine (int channel) const noexcept { return pitchLines[channel]; }
    const QuillonReverb& innerReverb() const noexcept { return reverb; }
    float getChatterVowel() const noexcept { return vowel; }
    float getChatterAmplitude() const noexcept { return amplitude; }

private:
    void runAlgorithm (int algorithm, float& l, float& r, float v, float dryL, float dryR) noexcept;
    void eq (float& l, float& r, float v) noexcept;
    void reverbRow (int row, float& l, float& r, float v) noexcept;
    void stereoChorus (float& l, float& r, float v) noexcept;
    void ensemble (float& l, float& r, float v) noexcept;
    void flanger (float& l, float& r, float v) noexcept;
    void phaser (float& l, float& r, float v) noexcept;
    void ddl (float& l, float& r, float v) noexcept;
    void multiTap (float& l, float& r, float v) noexcept;
    void crossFeed (float& l, float& r, float wetL, float wetR, float feedback, float level) noexcept;
    void distortion (float& l, float& r, float v) noexcept;
    void guitarAmp (float& l, float& r, float v) noexcept;
    void resonantVcf (float& l, float& r, float v) noexcept;
    void speaker (float& l, float& r, float v) noexcept;
    void compressor (float& l, float& r, float v) noexcept;
    void pitchDetune (float& l, float& r, float v) noexcept;
    void rotary (float& l, float& r, float v) noexcept;
    void spinner (float& l, float& r, float v) noexcept;
    void formantBank (float& l, float& r, float u, float q, float w) noexcept;
    void chatterBox (float& l, float& r, float v) noexcept;
    void tremolo (float& l, float& r, float v) noexcept;
    void autowah (float& l, float& r, float v) noexcept;
    void gate (float& l, float& r, float v) noexcept;

    void advance (double& phase, double hz) const noexcept;

    double sampleRate = 44100.0;
    FxDelayLine longLines[2], shortLines[2], pitchLines[2];
    FxBiquad formantL[3], formantR[3], peakL, peakR, lowL, lowR, highL, highR, vcfL, vcfR;
    CachedPow eqFreqPow, eqGainPow, vcfFreqPow, speakerFreqPow, detuneUpPow, detuneDownPow;
    QuillonReverb reverb;
    double phaseA = 0.0, phaseB = 0.0, phaseC = 0.0;
    double pitchPosL = 0.0, pitchPosR = 0.0;
    float phaserState[2][6] = {};
    float feedbackL = 0.0f, feedbackR = 0.0f;
    float envA = 0.0f, envB = 0.0f, envC = 0.0f, gateGain = 0.0f;
    float vowel = 0.0f, amplitude = 1.0f;
    int holdCounter = 0;
    brimvale::Lcg48 random { 5317391 };
};

} // namespace brvl_quillon
