#pragma once

// What the rack's displays show, computed from the units' settings alone (a
// display never listens to the audio): the delay's echoes of an impulse, the
// reverb's decay time and tail spectrum, and the texts of the phaser and
// chorus displays. The long analyses run a private unit of their own and ask
// `stop` at least every 512 samples; they give nothing when it says so.
//
// Threads: pure functions, run on a display's worker (or anywhere in tests).

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace brvl_opaltone::opltui
{
using StopCheck = std::function<bool()>;

// The largest gain of one trip round the delay's feedback path (the delayed
// signal read by linear interpolation, less its one-pole low-pass, times the
// feedback), over 512 frequencies up to half the rate.
float peakLoopGain (float feedback, float highPassHz, float timeMs, double sampleRate);

struct DelayAnalysisParams
{
    float timeLeftMs = -1.0f, timeRightMs = -1.0f, feedback = 0.0f, highPassHz = 0.0f;
    double sampleRate = 0.0;
    bool operator== (const DelayAnalysisParams& o) const noexcept
    {
        return timeLeftMs == o.timeLeftMs && timeRightMs == o.timeRightMs && feedback == o.feedback
               && highPassHz == o.highPassHz && sampleRate == o.sampleRate;
    }
};

struct EchoTap
{
    float time = 0.0f, level = 0.0f;
};

struct EchoAnalysis
{
    float span = 0.0f;
    int echoCount = 0; // down to -60 dB; -1 when the loop gains
    float loopGain = 0.0f;
    std::vector<EchoTap> left, right;
};

// The feedback as the delay runs it: above 1 only with self-feedback.
float cappedDelayFeedback (float feedback, bool selfFeedback) noexcept;
// Echoes down to -60 dB of a loop gain g: -1 at g >= 1, 1 below 0.0001.
int echoCountOf (float loopGain) noexcept;
// "runaway", "1 echo", "6 echoes", "999+ echoes".
juce::String echoCountText (int count);
std::optional<EchoAnalysis> analyseDelay (const DelayAnalysisParams& p, const StopCheck& stop);

struct ReverbAnalysisParams
{
    float size = -1.0f, feedback = 0.0f, damping = 0.0f, modRateHz = 0.0f, modDepth = 0.0f;
    double sampleRate = 0.0;
    bool operator== (const ReverbAnalysisParams& o) const noexcept
    {
        return size == o.size && feedback == o.feedback && damping == o.damping && modRateHz == o.modRateHz
               && modDepth == o.modDepth && sampleRate == o.sampleRate;
    }
};

struct ReverbAnalysis
{
    float displaySeconds = 0.0f, rt60 = 0.0f;
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> grid; // frames x 1025 bins of tail power
    std::vector<float> burstSpectrum;     // 1025 bins of the exciting burst
};

// The decay time from the -5 dB to the -35 dB point of the Schroeder curve of
// an impulse response, extended to 60 dB; the estimate from the loop when
// the response gives none. Negative when stopped.
float measureRt60 (const ReverbAnalysisParams& p, const StopCheck& stop);
float estimatedRt60 (const ReverbAnalysisParams& p) noexcept;
std::optional<ReverbAnalysis> analyseReverbTail (const ReverbAnalysisParams& p, const StopCheck& stop);
// "FROZEN", or "RT60 " and the time.
juce::String rt60Text (float rt60, bool frozen);

// The chorus: "4.4–11.6 ms" (the delay alone at depth 0), "detune ±19 ct" /
// "detune ±13.1 st" / "no detune" (the pitch change at the sweep's steepest
// point), and "6 voices  0.50 Hz" (the rate alone for one voice).
juce::String chorusRangeText (float delayMs, float depth);
double chorusDetuneCents (float delayMs, float depth, float rateHz) noexcept;
juce::String chorusDetuneText (float delayMs, float depth, float rateHz);
juce::String chorusReadoutText (int voices, float rateHz);

// Opaltone's chord unit on a played C3 (note 60): the distinct intervals
// (nearest, -36..36, 0 left out) in order, the notes with 60 among them, and
// the keyboard shown (whole octaves from a C, at least two).
struct ChordPicture
{
    std::vector<int> intervals, notes;
    int low = 60, high = 83;
};
ChordPicture chordOnC3 (const float* noteValues, int count);
juce::String noteName (int note); // 60 -> "C3", 61 -> "C#3"
juce::String chordNamesText (const ChordPicture& chord);
juce::String chordReadoutText (const ChordPicture& chord, bool hold); // "4 notes  hold"
juce::String chordIntervalText (const ChordPicture& chord);           // "-12 +3 +7 st"
bool isBlackKey (int note) noexcept;

// The phaser's sweep ends (depth 1 sweeps two octaves either way), held to
// 30 Hz .. 0.45 x rate.
struct PhaserSweep
{
    float lo = 0.0f, hi = 0.0f;
};
PhaserSweep phaserSweep (float centreHz, float depth, double sampleRate) noexcept;
// "sweep 200 Hz – 3.20 kHz", or "fixed at 800 Hz" at depth 0.
juce::String phaserSweepText (float centreHz, float depth, double sampleRate);
// Stage choice index -> "1 notch" .. "6 notches".
int phaserStagesOf (float choiceIndex) noexcept;
juce::String phaserNotchText (int stages);
// "4 stages  0.50 Hz".
juce::String phaserReadoutText (int stages, float rateHz);
} // namespace brvl_opaltone::opltui
