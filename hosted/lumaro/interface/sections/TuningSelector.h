#pragma once

// The voice settings' "TUNING" control: shows the synth's tuning by name and
// switches it between equal temperament, three scales held in the program
// and a tuning file the user picks. It writes no synth control; the choice
// goes into the synth's tuning, which the synth's state keeps.

#include "hosted/lumaro/interface/widgets/ValueSelectors.h"

#include <string>

namespace brvl_lumaro
{
class TuningSelector : public TextSelector
{
public:
    static constexpr int kDefault = 0, kCustom = 4, kNumTunings = 5;
    // The five names the list shows ("Custom" stands for a loaded file).
    static const std::string* tuningNames();
    // The Scala lines of a built-in scale (1..3); empty for any other index.
    static juce::StringArray builtInScale (int index);

    explicit TuningSelector (const juce::String& name);

    void setCustomTuningName (const juce::String& name);
    // After a patch load: the custom entry takes the synth tuning's name
    // and is shown, without touching the tuning the patch brought.
    void showSynthTuning();
    // The synth tuning's name ("Default" when it has none), or "Custom"
    // outside a synth's interface.
    juce::String currentTuningName() const;
    void chooseTuning (int index);
    bool loadTuningFromFile (const juce::File& file);

    // The list: the four fixed tunings, a separator, "Load Tuning File...".
    PopupItems createSelectionItems() const;
    // What picking `id` from the list does: a new value chooses it; the file
    // entry chosen again opens the dialog again.
    void handleSelection (int id);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void parentHierarchyChanged() override;
    void valueChanged() override;

protected:
    void showSelections() override;
    // Opens the tuning file dialog; the chosen file is loaded.
    virtual void askForTuningFile();

private:
    std::string names[kNumTunings];
};
} // namespace brvl_lumaro
