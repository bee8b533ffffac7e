#pragma once

// The arrangement the song workspace plays. Positions and lengths are beats
// (quarter notes, a bar is 4); velocities and curve values run 0..1.
// Patterns and synth slots are numbered 1..99 (entry 0 is never used),
// samples from 1 in list order. The message thread owns the editable copy;
// the audio thread only ever reads published copies that never change.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_pomerill
{
struct Note
{
    double start = 0.0;
    double length = 1.0;
    int note = 60;
    float velocity = 0.8f;
};

struct Pattern
{
    std::vector<Note> notes;
    double length = 16.0;
    int slot = 1;

    bool isDefault() const noexcept { return notes.empty() && slot == 1 && length == 16.0; }
};

struct Clip
{
    int track = 1;
    double start = 0.0;
    double length = 16.0;
    double offset = 0.0;
    int pattern = 1;
    int sample = 0; // 1 or more: an audio clip of that sample
};

struct CurvePoint
{
    float x = 0.0f;
    float y = 0.5f;
};

struct AutoClip
{
    int track = 1;
    double start = 0.0;
    double length = 16.0;
    int module = -1;
    int param = -1;
    int pluginParam = -1; // wins over param when 0 or more
    // The hosted parameter's id, stored beside its index: a song finds its
    // parameter again when the sub-instrument's order changes.
    juce::String pluginParamId;
    juce::String label;
    std::vector<CurvePoint> points;
};

struct Sample
{
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    double sampleRate = 48000.0;
    juce::String name;
    double bpm = 0.0;
    int insert = 0;
    juce::String flacText;
    bool synced = false;
    std::shared_ptr<juce::AudioBuffer<float>> stretched;
    double stretchedBpm = 0.0;
    // Why the last stretch was not made, empty when it was (or none was asked).
    juce::String stretchRefusal;

    double lengthBeats (double tempo) const noexcept;
    // Rebuilds `stretched` for the song tempo.
    void restretch (double tempo);
};

struct Song
{
    static constexpr int numPatterns = 100;
    static constexpr int maxSamples = 99;

    std::array<Pattern, numPatterns> patterns;
    std::vector<Clip> clips;
    std::vector<AutoClip> autos;
    std::vector<Sample> samples;
    double loopStart = 0.0, loopEnd = 0.0;

    bool hasLoop() const noexcept { return loopEnd > loopStart + 0.01; }
    // Whole bars, at least one.
    double lengthBeats() const noexcept;
};

// Uniform Catmull-Rom through the points, clamped to 0..1; 0.5 without points.
float evaluateCurve (const std::vector<CurvePoint>& points, float x) noexcept;
// The same value for points whose x never falls, found by binary search.
float evaluateSortedCurve (const std::vector<CurvePoint>& points, float x) noexcept;
bool isCurveSorted (const std::vector<CurvePoint>& points) noexcept;

// The notes of a pattern that can sound (those starting inside its length,
// at least a quarter beat), ordered by start; notes of one start keep their
// order in the pattern. A block finds the notes of its span here by binary
// search instead of walking the pattern. Built on the message thread.
struct PatternIndex
{
    std::vector<double> starts;
    std::vector<int> notes; // the index into Pattern::notes of each entry of `starts`
    double length = 16.0;
    // False when a note starts before the pattern: such a pattern is walked.
    bool usable = true;
};

std::shared_ptr<const PatternIndex> indexPattern (const Pattern& p);
// Whether `index` still describes `p` (the starts and the length it read).
bool indexMatches (const PatternIndex& index, const Pattern& p) noexcept;

// Whole bars at or after `beats` (an end on a bar line stays there).
double roundUpToBar (double beats) noexcept;

// The time-stretch of `audio` by `ratio` (output length over input length),
// null for fewer than 16 frames, a ratio not above 0, or an output that one
// buffer cannot index or the computer cannot hold.
std::shared_ptr<juce::AudioBuffer<float>> stretchBuffer (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                         double ratio);
} // namespace brvl_pomerill
