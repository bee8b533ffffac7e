#pragma once

// Note layers: sets of notes that play their own variation of the patch. The
// host parameters hold the base patch; a layer stores other values for some
// non-global parameters. The manager keeps the list, reads and writes it in
// the state tree and preset forms, and after every change publishes an
// immutable note map to both engines.
//
// Threads: message thread (and the host's state thread for the state
// forms); every access to the list is under the manager's lock, which is
// always taken before the parameter tree's. The engines read only the
// published maps, on the audio thread.

#include "hosted/wavelorn/engine/WavelornEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <bitset>
#include <functional>
#include <map>
#include <vector>

namespace brvl_wavelorn::wavelorn
{

struct NoteLayer
{
    int number = 0;
    int id = 0; // runtime only: which layer a note-map entry belongs to
    std::bitset<128> notes;
    std::map<int, float> values; // parameter index -> plain value, never a global parameter
    bool full = false;

    bool operator== (const NoteLayer& o) const
    {
        return number == o.number && notes == o.notes && values == o.values && full == o.full;
    }
};

class NoteLayerManager : private juce::Timer
{
public:
    NoteLayerManager (juce::AudioProcessorValueTreeState& parameters, NativeEngine& native);
    ~NoteLayerManager() override;

    void setOriginalEngine (OriginalEngine& engine);

    juce::CriticalSection& getLock() noexcept { return lock; }

    std::vector<NoteLayer> getLayers() const;
    void setLayers (std::vector<NoteLayer> layers);

    // One plain value per patch parameter row (0 where no host parameter).
    std::vector<float> captureValues() const;
    std::vector<float> copyBaseValues() const { return captureValues(); }

    // The two saved forms.
    juce::ValueTree createStateTree() const;
    juce::var layersToVar() const;
    void writeStateTree (juce::ValueTree& tree) const;
    void readStateTree (const juce::ValueTree& tree);
    static std::vector<NoteLayer> readLayersFromVar (const juce::var& layers);
    static std::vector<NoteLayer> readLayersFromTree (const juce::ValueTree& tree);
    static std::vector<NoteLayer> normaliseLayers (std::vector<NoteLayer> layers);

    // Applies a patch, then makes `layers` (a preset's "noteLayers", or void
    // for none) the list.
    void loadPatch (const std::function<void()>& applyPatch, const juce::var& layers);

    void publishNoteMap();
    void releaseConsumedSnapshots();

    // Called after every publication (message thread).
    std::function<void()> onPublished;

private:
    void timerCallback() override { releaseConsumedSnapshots(); }
    void install (std::vector<NoteLayer> layers);

    juce::AudioProcessorValueTreeState& parameters;
    NativeEngine& nativeEngine;
    OriginalEngine* originalEngine = nullptr;
    std::vector<std::atomic<float>*> rawValues;

    mutable juce::CriticalSection lock;
    std::vector<NoteLayer> layers;
    int layerCounter = 0;
    std::uint64_t snapshotCounter = 0;
};

} // namespace brvl_wavelorn::wavelorn
