#pragma once

// The Mutator strip under the toolbar. For now it keeps the mutation itself
// (an undo snapshot of all parameter values and a random move of them); its
// controls come with the patch generators.
//
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

class PatchCanvas;

class MutatorPanel : public juce::Component
{
public:
    MutatorPanel (BrimvaleZuzaderAudioProcessor& processor, PatchCanvas& canvas);
    ~MutatorPanel() override;

    // The buttons the editor styles like its toolbar buttons.
    juce::Array<juce::Button*> getButtons();

    // Removes the amount slider's colour overrides; when custom, colours it
    // from the two colours.
    void applyLook (bool custom, juce::Colour buttonColour, juce::Colour accent);

    // Copies every module's parameter values onto the Mutator's own undo stack.
    void pushUndoSnapshot();
    int getNumUndoSnapshots() const noexcept { return (int) undoSnapshots.size(); }

    // Moves each parameter that may be mutated by up to `amount` of its range,
    // for every module but the input/output ones and a few analysis types.
    void mutateBy (float amount);

    void paint (juce::Graphics&) override;

private:
    BrimvaleZuzaderAudioProcessor& processor;
    PatchCanvas& canvas;
    std::vector<std::map<int, std::vector<float>>> undoSnapshots;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MutatorPanel)
};
