#pragma once

// The menus of the header's preset bar: the main menu (open, save, banks,
// library upkeep, initialise, tuning) and the list of the in-patch
// library's presets, with what each choice does.

#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_lumaro
{
class SynthBase;
class SynthPresetSelector;

enum PresetMenuId
{
    kInitializePreset = 1,
    kSavePreset = 2,
    kOpenPreset = 3,
    kImportBank = 4,
    kExportBank = 5,
    kRemovePreset = 6,
    kClearLibrary = 7,
    kKeepLibrary = 8,
    kLoadTuning = 9,
    kClearTuning = 10,
    kFirstLibraryPreset = 1000
};

PopupItems createPresetMainMenu (SynthBase& synth);
// The question "Clear Library" asks before the library goes.
struct PresetQuestion
{
    juce::String title, message, ok, cancel;
};
PresetQuestion clearLibraryQuestion();
PopupItems createPresetLibraryList (SynthBase& synth);
// The library's share of a saved patch as the menu shows it ("12 KB", "3.4 MB").
juce::String librarySizeText (juce::int64 bytes);
// The bank export once a file was chosen: the bank's extension is put on
// the name first, and when that names another file that exists, `confirm`
// is asked before it is replaced (the dialog only asked about the name as
// typed). `confirm` calls its second argument to go ahead.
void exportBankToChosenFile (SynthBase& synth, const juce::File& chosen,
                             const std::function<void (const juce::String&, std::function<void()>)>& confirm);
// What a choice of either menu does for the selector's synth; nothing once
// the selector is gone or has no synth.
void handlePresetMenuChoice (juce::Component::SafePointer<SynthPresetSelector> selector, int id);
} // namespace brvl_lumaro
