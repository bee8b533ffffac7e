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
#include "hosted/wavelorn/model/PatchMutation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <bitset>
#include <functional>
#include <map>
#include <set>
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

// Note Lock: the locked notes are being edited on the knobs. The base patch
// (what every other note plays) is kept here until the edit is kept as a
// layer or dropped.
struct NoteLockState
{
    bool on = false;
    int id = 0;
    std::bitset<128> notes;
    std::vector<float> baseValues, startValues;
    std::set<int> storedParameters;
    bool full = false, forcedEdit = false;
};

class NoteLayerManager : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    static constexpr int maxHistorySteps = 64;

    NoteLayerManager (juce::AudioProcessorValueTreeState& parameters, NativeEngine& native);
    ~NoteLayerManager() override;

    void setOriginalEngine (OriginalEngine& engine);

    juce::CriticalSection& getLock() noexcept { return lock; }

    std::vector<NoteLayer> getLayers() const;
    void setLayers (std::vector<NoteLayer> layers);

    // One plain value per patch parameter row (0 where no host parameter).
    std::vector<float> captureValues() const;
    // What a preset written now stores: the base patch while Note Lock is on.
    std::vector<float> copyBaseValues() const;
    // Host edits (one gesture each) of every value that differs.
    void applyValuesToParameters (const std::vector<float>& values, bool skipGlobals);

    int getLayerForNote (int note) const;
    bool isNoteLockOn() const;
    std::bitset<128> getLockedNotes() const;
    bool isNoteLocked (int note) const;
    juce::String describeLockedNotes() const;
    bool isParameterEdited (int index) const;
    bool hasLockedEdits() const;
    int nextFreeLayerNumber() const;

    void setLockedNotes (const std::bitset<128>& notes);
    void setNoteLocked (int note, bool locked);
    void lockLayerNotes (int number);
    void commitLockedNotes();
    void cancelNoteLock();
    void returnNotesToBase (const std::bitset<128>& notes);
    void returnLockedNotesToBase();
    void clearAllLayers();

    // The back/forward steps: the whole patch with its layers while Note
    // Lock is off, the locked notes' values while it is on.
    void pushHistory (int owner, bool withLayers);
    void stepBack();
    void stepForward();
    bool canStepBack() const;
    bool canStepForward() const;
    int getHistorySize() const noexcept { return (int) history.size(); }

    // Mutate: the base patch (or, under Note Lock, the locked notes' sound);
    // mutateNotes gives the locked notes one shared mutation as a layer, or
    // without Note Lock every key a mutation and a layer of its own.
    void mutate (int strength);
    void mutateNotes (int strength);

    // The layers as a save now stores them (a Note Lock edit as if kept).
    std::vector<NoteLayer> getLayersForSaving() const;

    // The two saved forms.
    juce::ValueTree createStateTree() const;
    juce::var layersToVar() const;
    void writeStateTree (juce::ValueTree& tree) const;
    void readStateTree (const juce::ValueTree& tree);
    static std::vector<NoteLayer> readLayersFromVar (const juce::var& layers);
    static std::vector<NoteLayer> readLayersFromTree (const juce::ValueTree& tree);
    static std::vector<NoteLayer> normaliseLayers (std::vector<NoteLayer> layers);

    // Applies a patch, then makes `layers` (a preset's "noteLayers", or void
    // for none) the list. While Note Lock is on the patch goes to the locked
    // notes only (the layers argument is not read) and global parameters
    // keep their base values.
    void loadPatch (const std::function<void()>& applyPatch, const juce::var& layers);
    // The result of the "Different patch" menu or its file dialog, which can
    // arrive after Note Lock ended: then it changes nothing (a load with Note
    // Lock off would replace the layers and forget the history).
    bool loadPatchForLockedNotes (const std::function<void()>& applyPatch);

    // The parameter tree the manager writes its "NoteLayers" child into;
    // state copies take the manager's lock so they never see it half-done.
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

    void publishNoteMap();
    // Message thread: grows the playing engine's racks to what the layers
    // need and recycles retired racks. Elsewhere it only frees consumed maps.
    void releaseConsumedSnapshots();
    // The racks the published layers call for; it only ever rises.
    int getRequiredParts() const noexcept { return requiredParts.load(); }

    // Called after every publication (message thread).
    std::function<void()> onPublished;

private:
    struct HistoryStep
    {
        std::vector<float> values;
        std::vector<NoteLayer> layers;
        bool operator== (const HistoryStep& o) const { return values == o.values && layers == o.layers; }
    };

    void timerCallback() override { releaseConsumedSnapshots(); }
    void growEngines();
    void install (std::vector<NoteLayer> layers);
    void loadLockedNotesValues();
    void discardNoteLock();
    void clearHistory() noexcept;
    void restoreHistoryEntry (const HistoryStep& step);
    std::map<int, float> collectLockedValues (const std::vector<float>& values) const;
    std::vector<NoteLayer> mergeLockedEdits (const std::vector<float>& values) const;
    bool hasLockedEditsLocked() const;
    int currentHistoryOwner() const;

    juce::AudioProcessorValueTreeState& parameters;
    NativeEngine& nativeEngine;
    OriginalEngine* originalEngine = nullptr;
    std::atomic<int> requiredParts { 1 };
    std::vector<std::atomic<float>*> rawValues;
    std::vector<juce::RangedAudioParameter*> hostParameters;

    mutable juce::CriticalSection lock;
    std::vector<NoteLayer> layers;
    int layerCounter = 0;
    NoteLockState noteLock;
    std::vector<HistoryStep> history;
    Mutator mutator;
    int historyIndex = -1, historyOwner = -1;
    std::uint64_t snapshotCounter = 0;
};

} // namespace brvl_wavelorn::wavelorn
