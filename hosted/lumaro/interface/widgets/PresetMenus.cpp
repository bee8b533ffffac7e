/*
 * Builds the preset menus from the present state of the synth and its library, and carries out the
 * id that comes back. Ids below kFirstLibraryPreset are commands and those from it upwards are
 * library positions, so building and handling have to agree on them. Choices that need a file or
 * an answer finish later in a callback, by which time the selector may be gone. Where a choice
 * syncs, resets or removes a library entry, it holds the synth's state lock and releases it before
 * the interface is updated or a dialog opens.
 */
#include "hosted/lumaro/interface/widgets/PresetMenus.h"

#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
bool libraryHasEntries (const LumaroLibrary& library) { return ! library.isEmpty(); }

juce::String pattern (const char* kind) { return juce::String ("*.") + kind; }
} // namespace

juce::String librarySizeText (juce::int64 bytes)
{
    // From 1048576 bytes up the size is in MB with one decimal, so 1572864 gives 1.5 MB. Below
    // that it is whole KB, rounded down but never to 0: 5000 bytes give 4 KB and 0 bytes give 1
    // KB.
    if (bytes > 1048575)
        return juce::String ((double) bytes / 1048576.0, 1) + " MB";
    return juce::String (bytes < 2048 ? 1 : (int) (bytes / 1024)) + " KB";
}

PresetQuestion clearLibraryQuestion()
{
    return { "Clear Library",
             "Remove all presets, wavetables, LFOs and samples from Lumaro's library? The sound playing now stays.", "OK",
             "Cancel" };
}

PopupItems createPresetMainMenu (SynthBase& synth)
{
    const LumaroLibrary& library = synth.getLibrary();
    PopupItems menu;
    menu.addItem (kOpenPreset, "Open Preset...");
    menu.addItem (kSavePreset, "Save Preset...");
    menu.addItem (-1, "");
    menu.addItem (kImportBank, "Import Bank...");
    // Entries that would have nothing to act on are left out, so the menu is right only for the
    // state it was built from.
    if (libraryHasEntries (library))
        menu.addItem (kExportBank, "Export Library as Bank...");
    if (library.currentPresetIndex >= 0)
        menu.addItem (kRemovePreset, "Remove Preset from Library");
    if (libraryHasEntries (library))
        menu.addItem (kClearLibrary, "Clear Library");
    std::string keep = library.keepInPatch ? "Keep Library in Patch: On" : "Keep Library in Patch: Off";
    if (libraryHasEntries (library))
        keep += " (" + librarySizeText (library.estimateStoredSize()).toStdString() + ")";
    menu.addItem (kKeepLibrary, keep);
    menu.addItem (-1, "");
    menu.addItem (kInitializePreset, "Initialize Preset");
    menu.addItem (-1, "");
    menu.addItem (kLoadTuning, "Load Tuning File...");
    if (! synth.getTuning().isDefault())
        menu.addItem (kClearTuning, "Clear Tuning: " + synth.getTuning().getName());
    return menu;
}

PopupItems createPresetLibraryList (SynthBase& synth)
{
    const LumaroLibrary& library = synth.getLibrary();
    PopupItems list;
    list.addItem (kOpenPreset, "Open Preset...");
    list.addItem (kImportBank, "Import Bank...");
    const auto& presets = library.entries (LumaroLibrary::kPresets);
    if (! presets.empty())
        list.addItem (-1, "");
    // The id carries the position: the third preset gets 1002, and handlePresetMenuChoice
    // subtracts 1000 again. The star marks an edited entry.
    for (size_t i = 0; i < presets.size(); ++i)
        list.addItem (kFirstLibraryPreset + (int) i,
                      (presets[i].displayName() + (presets[i].edited ? " *" : "")).toStdString(),
                      (int) i == library.currentPresetIndex);
    return list;
}

void exportBankToChosenFile (SynthBase& synth, const juce::File& chosen,
                             const std::function<void (const juce::String&, std::function<void()>)>& confirm)
{
    const juce::File target = chosen.withFileExtension (bankFileKind);
    // Holds the target by value but the synth by reference. confirm may run it after this function
    // has returned, so the synth has to live until then.
    auto write = [&synth, target] { synth.exportBankFile (target); };
    if (target != chosen && target.exists())
        confirm (target.getFileName() + " already exists. Do you want to replace it?", write);
    else
        write();
}

void handlePresetMenuChoice (juce::Component::SafePointer<SynthPresetSelector> selector, int id)
{
    if (selector == nullptr)
        return;
    SynthBase* synth = findParentSynth (selector.getComponent());
    if (synth == nullptr)
        return;
    LumaroLibrary& library = synth->getLibrary();
    // After any change of the sound the frame shows every control again.
    auto refresh = [selector, synth] {
        // Runs from the file callbacks too, after this function has returned, so it holds copies
        // and tests the selector again before using synth, a plain pointer.
        if (selector == nullptr)
            return;
        if (FullInterface* frame = findParentFullInterface (selector.getComponent()))
        {
            frame->setAllValues (synth->getControls());
            frame->reset();
            frame->markPresetUnmodified();
        }
        selector->resetText();
    };

    if (id >= kFirstLibraryPreset)
    {
        // The library may have become shorter since the menu was built.
        if (library.isValidPresetIndex (id - kFirstLibraryPreset))
            selector->loadLibraryPreset (id - kFirstLibraryPreset);
        return;
    }
    switch (id)
    {
        case kInitializePreset:
        {
            {
                // The lock covers the whole change, so no other holder of it meets a half-reset
                // state. The old entry is synced while currentPresetIndex still points to it; the
                // -1 then leaves the initial sound tied to no library entry.
                std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
                synth->syncCurrentLibraryEntry();
                library.currentPresetIndex = -1;
                synth->resetToInitPreset();
                synth->refreshStateHash();
                synth->markStateChanged();
            }
            refresh();
            break;
        }
        case kSavePreset:
            if (auto* frame = findParentFullInterface (selector.getComponent()))
                if (SaveSection* save = frame->getSaveSection())
                {
                    // Mode first, so the section is already set for presets when it appears.
                    save->setSavePresetMode (true);
                    save->setVisible (true);
                }
            break;
        case kOpenPreset:
            showFileChooser (selector.getComponent(), 0, "Open Preset", {}, pattern (presetFileKind),
                             [selector, synth, refresh] (const juce::File& file) {
                                 // The dialog may outlast the editor; with the selector gone,
                                 // synth is not touched.
                                 if (selector == nullptr)
                                     return;
                                 // When the file does not open, the controls are left alone and
                                 // just the text is put back.
                                 if (synth->openPresetFile (file))
                                     refresh();
                                 else
                                     selector->resetText();
                             });
            break;
        case kImportBank:
            showFileChooser (selector.getComponent(), 0, "Import Bank", {}, pattern (bankFileKind),
                             [selector, synth, refresh] (const juce::File& file) {
                                 // The selector is tested first, so && skips the import when it is
                                 // gone. A failed import refreshes nothing.
                                 if (selector != nullptr && synth->importBankFile (file))
                                     refresh();
                             });
            break;
        case kExportBank:
        {
            // The bank holds the sound as it is when the dialog opens.
            {
                // Held for the sync alone: keeping it while the dialog is open would block
                // whatever else waits for it.
                std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
                synth->syncCurrentLibraryEntry();
            }
            showFileChooser (
                selector.getComponent(), 1, "Export Bank", {}, pattern (bankFileKind), [selector, synth] (const juce::File& file) {
                    // yes is the write made in exportBankToChosenFile. The box's callback keeps a
                    // copy, because this lambda returns without waiting for the answer.
                    exportBankToChosenFile (*synth, file, [selector] (const juce::String& question, std::function<void()> yes) {
                        // The question outlives the editor when the synth goes
                        // while it is open: an answer then writes nothing.
                        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Export Bank", question,
                                                            "Replace", "Cancel", nullptr,
                                                            juce::ModalCallbackFunction::create ([selector, yes] (int result) {
                                                                if (result != 0 && selector != nullptr)
                                                                    yes();
                                                            }));
                    });
                });
            break;
        }
        case kRemovePreset:
            // currentPresetIndex is -1 when the sound belongs to no entry, so it is checked before
            // the removal.
            if (library.isValidPresetIndex (library.currentPresetIndex))
            {
                std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
                library.removePreset (library.currentPresetIndex);
                synth->markStateChanged();
            }
            selector->resetText();
            break;
        case kClearLibrary:
        {
            const PresetQuestion q = clearLibraryQuestion();
            // With a callback given, the call returns at once, and the answer reaches
            // handleClearLibraryResult with a SafePointer that may be null by then.
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, q.title, q.message, q.ok, q.cancel,
                                                nullptr, juce::ModalCallbackFunction::create ([selector] (int result) {
                                                    handleClearLibraryResult (result, selector);
                                                }));
            break;
        }
        case kKeepLibrary:
            // Just the flag changes, not the library's entries; the menu's text follows when it is
            // next built.
            library.keepInPatch = ! library.keepInPatch;
            synth->markStateChanged();
            break;
        case kLoadTuning:
            showFileChooser (selector.getComponent(), 0, "Load Tuning", {}, Tuning::allFileExtensions(),
                             [synth] (const juce::File& file) { synth->loadChosenTuningFile (file); });
            break;
        case kClearTuning:
            synth->getTuning().setDefaultTuning();
            synth->markStateChanged();
            break;
        // Separators carry -1 and end here without effect.
        default: break;
    }
}
} // namespace brvl_lumaro
