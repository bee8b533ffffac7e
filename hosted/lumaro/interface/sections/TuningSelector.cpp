/*
 * Turns the selector's value into a tuning on the parent synth and shows the name of the tuning in
 * use. A pick from the popup sets the value, valueChanged passes it to chooseTuning, and that
 * loads a built-in scale or opens the file dialog. The last name slot doubles as the display for
 * whatever tuning the synth holds. Without a parent synth the control only redraws itself, which
 * lets the constructor set a value without side effects.
 */
#include "hosted/lumaro/interface/sections/TuningSelector.h"

#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// The position is the selector's value, and positions 1 to 3 must stay in step with kScales, which
// is read at index - 1.
const std::string kTuningNames[TuningSelector::kNumTunings] = { "Default", "Just - 7 Limit", "Just - 5 Limit",
                                                                "Pythagorean", "Custom" };

const char* const kScales[] = {
    "7-limit scaling\n 12\n!\n 15/14\n 8/7\n 6/5\n 5/4\n 4/3\n 7/5\n 3/2\n 8/5\n 5/3\n 7/4\n 15/8\n 2/1\n",
    "5-limit scaling\n 12\n!\n 16/15\n 9/8\n 6/5\n 5/4\n 4/3\n 45/32\n 3/2\n 8/5\n 5/3\n 9/5\n 15/8\n 2/1\n",
    ("Pythagorean scaling\n 12\n!\n 256/243\n 9/8\n 32/27\n 81/64\n 4/3\n 729/512\n 3/2\n 128/81\n 27/16\n 16/9\n"
     " 243/128\n 2/1\n"),
};
} // namespace

const std::string* TuningSelector::tuningNames() { return kTuningNames; }

juce::StringArray TuningSelector::builtInScale (int index)
{
    juce::StringArray lines;
    if (index >= 1 && index <= 3)
    {
        lines.addTokens (kScales[index - 1], "\n", "");
        // Splitting at the final newline leaves an empty last token, which is dropped here; lines
        // with any text keep their leading space.
        lines.removeEmptyStrings (false);
    }
    return lines;
}

TuningSelector::TuningSelector (const juce::String& name) : TextSelector (name)
{
    setRange (0.0, kCustom, 1.0);
    // Each selector keeps its own copy of the names because the custom slot is overwritten with
    // the loaded tuning's name.
    for (int i = 0; i < kNumTunings; ++i)
        names[i] = kTuningNames[i];
    setStringLookup (names, kNumTunings);
    // Not inside a synth's interface yet, so no tuning is touched.
    setValue (kCustom, juce::sendNotificationAsync);
}

void TuningSelector::setCustomTuningName (const juce::String& name)
{
    names[kCustom] = name.toStdString();
    redoImage();
    repaint();
}

void TuningSelector::showSynthTuning()
{
    if (findParentSynth (this) == nullptr)
        return;
    // With a notification, valueChanged would pass kCustom to chooseTuning and open the file
    // dialog on a patch load.
    setValue (kCustom, juce::dontSendNotification);
    setCustomTuningName (currentTuningName());
}

juce::String TuningSelector::currentTuningName() const
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return kTuningNames[kCustom];
    const std::string name = synth->getTuning().getName();
    return name.empty() ? juce::String (kTuningNames[kDefault]) : juce::String (name);
}

void TuningSelector::chooseTuning (int index)
{
    if (index == kCustom)
    {
        setCustomTuningName (kTuningNames[kCustom]);
        askForTuningFile();
        return;
    }
    if (index < 0 || index > kCustom)
        return;
    // Index 0 sends the name "Default" with an empty list of scale lines, as builtInScale has none
    // for it.
    if (SynthBase* synth = findParentSynth (this))
        synth->loadBuiltInTuning (kTuningNames[index], builtInScale (index));
}

bool TuningSelector::loadTuningFromFile (const juce::File& file)
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return false;
    const bool loaded = synth->loadChosenTuningFile (file);
    // The name is read back from the synth whether or not the load succeeded, so the text follows
    // the tuning actually in use.
    setCustomTuningName (currentTuningName());
    return loaded;
}

void TuningSelector::askForTuningFile()
{
    // The dialog can outlive this selector; the safe pointer turns null on deletion and the
    // callback then does nothing.
    juce::Component::SafePointer<TuningSelector> self (this);
    showFileChooser (this, 0, "Load Tuning", {}, Tuning::allFileExtensions(), [self] (const juce::File& file) {
        if (self != nullptr)
            self->loadTuningFromFile (file);
    });
}

PopupItems TuningSelector::createSelectionItems() const
{
    const std::string* lookup = getLongStringLookup() != nullptr ? getLongStringLookup() : names;
    PopupItems items;
    for (int i = 0; i < kCustom; ++i)
        items.addItem (i, lookup[i]);
    // The separator's id of -1 is below the range handleSelection accepts, so it can never select
    // a tuning.
    items.addItem (-1, "");
    items.addItem (kCustom, "Load Tuning File...");
    return items;
}

void TuningSelector::handleSelection (int id)
{
    if (id < 0 || id > kCustom)
        return;
    if (id != (int) getValue())
        setValue (id, juce::sendNotificationAsync);
    else if (id == kCustom)
        chooseTuning (kCustom);
}

void TuningSelector::showSelections()
{
    SynthSection* section = getSectionParent();
    if (section == nullptr)
        return;
    juce::Component::SafePointer<TuningSelector> self (this);
    section->showPopupSelector (this, getMouseXYRelative(), createSelectionItems(), [self] (int id) {
        if (self != nullptr)
            self->handleSelection (id);
    });
}

void TuningSelector::parentHierarchyChanged()
{
    // Entering a synth's interface replaces the placeholder "Custom" with the name of the synth's
    // tuning; the selector's value is left alone.
    setCustomTuningName (currentTuningName());
    TextSelector::parentHierarchyChanged();
}

void TuningSelector::valueChanged()
{
    redoImage();
    TextSelector::valueChanged();
    if (findParentSynth (this) != nullptr)
        chooseTuning ((int) getValue());
}
} // namespace brvl_lumaro
