#pragma once

// The Mutator strip under the toolbar: Mutate nudges every eligible parameter
// of the patch by the Amount, Store A / Store B keep two sets of values,
// Breed AxB crosses them and mutates the result a little, Recall brings a set
// back, and Undo steps back through the Mutator's own history (64 steps).
//
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

class PatchCanvas;

// Module id -> parameter id -> value.
using MutatorSnapshot = std::map<int, std::map<juce::String, float>>;

class MutatorPanel : public juce::Component
{
public:
    MutatorPanel (BrimvaleZuzaderAudioProcessor& processor, PatchCanvas& canvas);
    ~MutatorPanel() override;

    // One pass over the whole patch; no undo step, no refresh.
    void mutate (float amount);
    // An undo step, three passes, every card refreshed (after a generator
    // built a patch with "With Mutation" on).
    void mutateThreeTimes (float amount);
    void pushUndoSnapshot();
    MutatorSnapshot takeSnapshot() const;
    void applySnapshot (const MutatorSnapshot& snapshot);
    void breed();
    void undo();
    void storeA();
    void storeB();
    void recallA();
    void recallB();

    int getNumUndoSnapshots() const noexcept { return (int) undoSnapshots.size(); }

    // The buttons the editor styles like its toolbar buttons.
    juce::Array<juce::Button*> getButtons();
    juce::Slider& getAmountSlider() noexcept { return amount; }

    // The slider's colours from the toolbar's button colours (themed) or the
    // look-and-feel's own.
    void applyColours (bool themed, juce::Colour buttonColour, juce::Colour buttonOnColour);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    bool isEligible (const ModuleInstance& m) const;
    juce::Colour baseColour() const;
    void refreshCards();

    BrimvaleZuzaderAudioProcessor& processor;
    PatchCanvas& canvas;
    juce::Slider amount;
    juce::TextButton mutateButton { "Mutate" }, undoButton { "Undo" }, storeAButton { "Store A" },
        storeBButton { "Store B" }, recallAButton { "Recall A" }, recallBButton { "Recall B" }, breedButton { "Breed AxB" };
    MutatorSnapshot snapshotA, snapshotB;
    bool storedA = false, storedB = false;
    std::vector<MutatorSnapshot> undoSnapshots;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MutatorPanel)
};
