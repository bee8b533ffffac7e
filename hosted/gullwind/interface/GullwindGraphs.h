#pragma once

// The passive displays of Gullwind's editor pages: the wave of a layer or of
// the wave list's selection, an LFO's shape, a layer filter's response, an
// envelope's shape and the signal chain with its effects. They take no input,
// have no timer or listener: every paint reads the parameters afresh (atomic
// loads of the raw values) and the built wave from the bank, and the page
// repaints them on each tick of the editor's timer. Message thread only.

#include "hosted/gullwind/engine/GullwindProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace brvl_gullwind::gwndui
{
// Every display below derives from this, so a page can find them by type.
class Graph : public juce::Component
{
public:
    Graph() { setInterceptsMouseClicks (false, false); }
};

// The magnitude of a two-pole low-pass at f with corner fc and quality q.
double lowpassMagnitude (double f, double fc, double q);
// The filter display's level in dB (clamped to -48..24) at f for the layer
// filter's type, cutoff steps A and B and resonance R.
double filterGraphLevel (int type, int cutoffA, int cutoffB, int resonance, double f);

class LfoGraph : public Graph
{
public:
    LfoGraph (const juce::AudioProcessorValueTreeState& s, const juce::String& shapeId) : state (s), shapeParamId (shapeId) {}
    void paint (juce::Graphics&) override;

    const juce::AudioProcessorValueTreeState& state;
    juce::String shapeParamId;
};

class FilterGraph : public Graph
{
public:
    FilterGraph (const juce::AudioProcessorValueTreeState& s, int layerIndex) : state (s), layer (layerIndex) {}
    void paint (juce::Graphics&) override;

    const juce::AudioProcessorValueTreeState& state;
    int layer;
};

struct EgSegment
{
    juce::String timeParamId, levelParamId; // an empty level id reaches fixedLevel
    float fixedLevel = 0.0f;
};

class EgGraph : public Graph
{
public:
    EgGraph (const juce::AudioProcessorValueTreeState& s, const juce::String& startId, std::vector<EgSegment> segs,
             bool isBipolar)
        : state (s), startLevelParamId (startId), segments (std::move (segs)), bipolar (isBipolar)
    {
    }
    void paint (juce::Graphics&) override;
    // The drawn points for a graph area of w' x h' (the start, the sustain
    // plateau before the last segment, and every segment's end).
    std::vector<juce::Point<float>> pointsFor (float w, float h) const;
    float levelY (float level, float h) const;

    const juce::AudioProcessorValueTreeState& state;
    juce::String startLevelParamId;
    std::vector<EgSegment> segments;
    bool bipolar;
};

// The envelope display of a page: 0 the layer's filter envelope, 1 its amp
// envelope, 2 the shared pitch envelope.
std::unique_ptr<EgGraph> makeEnvelopeGraph (const juce::AudioProcessorValueTreeState& state, int envelope, int layer);

class WaveView : public Graph
{
public:
    WaveView (GullwindAudioProcessor& p, std::function<int()> indexSource);
    void paint (juce::Graphics&) override;
    // The information line (or, with no built wave, the centred text).
    juce::String describe (int index, const gwnd::Wave* wave) const;
    // The zone drawn (the wave has zones): the first reaching note 60, else the last.
    static const gwnd::WaveZone& shownZone (const gwnd::Wave& wave);
    int getScans() const noexcept { return scans; }

    GullwindAudioProcessor& processor;
    std::function<int()> waveIndexSource;
    const gwnd::WaveZone* cachedZone = nullptr;
    int cachedColumns = 0;
    float peakScale = 1.0f;
    std::vector<std::pair<float, float>> peaks;
    gwnd::WavePtr cachedWave; // keeps the scanned zone alive while its peaks are cached

private:
    void scan (const gwnd::WaveZone& zone, int columns);
    int scans = 0;
};

class ChainView : public Graph
{
public:
    explicit ChainView (const juce::AudioProcessorValueTreeState& s) : state (s) {}
    void paint (juce::Graphics&) override;

    struct Box
    {
        juce::Rectangle<int> area;
        juce::String label;
        bool active = false;
    };
    // The boxes from top to bottom (the two sends side by side).
    std::vector<Box> boxes() const;

    const juce::AudioProcessorValueTreeState& state;
};
} // namespace brvl_gullwind::gwndui
