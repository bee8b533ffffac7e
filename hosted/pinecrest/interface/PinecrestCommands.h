#pragma once

// What the Pinecrest editor's buttons, selectors and menus do once they fire:
// own presets, the Ridgeline import and export, the engine transfer, the
// factory programs, the matrix views, the theme colours, the wavetable load
// and the blend of two preset files. Each command is a function over a small
// view of the editor (EditorView), and each dialog's completion takes the
// chosen file, so the editor only wires controls and dialogs to them.
//
// Threads: message thread.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosting/PresetFileChoice.h"

#include <functional>

namespace brvl_pinecrest
{
class PinecrestAudioProcessor;

// The part of the editor the commands report to and refresh.
struct EditorView
{
    virtual ~EditorView() = default;
    virtual PinecrestAudioProcessor& getProcessor() = 0;
    // The status line of the editor's own matrix view.
    virtual void showStatus (const juce::String& text) = 0;
    // The panel of the modelled engine, which an editor may not have.
    virtual bool hasOriginalPanel() const = 0;
    virtual void showOriginalStatus (const juce::String& text) = 0;
    virtual int getFactorySelection() const = 0; // 0: none
    // With `notify` the selector's change runs loadFactoryPreset before returning.
    virtual void setFactorySelection (int id, bool notify) = 0;
    virtual void refreshControls() = 0;
    virtual void applyThemeColours() {}
    // Asked when the extension a save adds names another existing file,
    // which the dialog's own question did not cover.
    virtual brimvale::plugins::OverwriteQuestion overwriteQuestion() { return brimvale::plugins::askBeforeReplacing(); }
};

// The folder the preset dialogs start in (never created).
juce::File pinecrestPresetFolder();

// Own presets: the completions of the SAVE and LOAD dialogs.
void writePinecrestPresetFile (EditorView& view, const juce::File& chosen);
void readPinecrestPresetFile (EditorView& view, const juce::File& chosen);

// TRANSFER: the sound into the other engine, which is then selected.
void transferEngine (EditorView& view);

// The factory programs of the modelled engine (selector ids 1..56).
void loadFactoryPreset (EditorView& view);
void selectPreviousFactoryPreset (EditorView& view);
void selectNextFactoryPreset (EditorView& view);

// The RANDOM kind selector's item, kept with the state (-1: none).
void rememberRandomKind (PinecrestAudioProcessor& processor, int itemIndex);

// The fixed RANDOM kinds after the native recipes, in their order.
enum class RandomExtra
{
    keys,
    fx,
    drum,
    anything,
    superRandom,
    mutate,
    blendFactory,
    blendFiles
};
// The kind box's item stored with the state; "Anything" when none is.
int storedRandomKind (PinecrestAudioProcessor& processor);
// RANDOM for an item of the kind box (recipes first, then the fixed kinds)
// into the engine that plays; the other engine's parameters are as they
// were. The blend of two files needs its dialogs and is not made here. The
// new patch name.
juce::String runRandomKind (EditorView& view, int itemIndex, unsigned seed);
// Every native float parameter but the matrix, the table positions, the bend
// range and the tuning moved by at most 0.08 of its range.
void mutateNativePatch (PinecrestAudioProcessor& processor, juce::Random& random);

// Matrix views: three ids per row; results of the row and choice menus.
struct MatrixIds
{
    std::function<juce::String (int)> source, amount, destination;
};
MatrixIds nativeMatrixIds();
MatrixIds originalMatrixIds();
void clearMatrixSlot (juce::AudioProcessorValueTreeState& state, const MatrixIds& ids, int slot, int menuResult);
void applyMatrixChoice (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, int menuResult);
juce::String originalMatrixAmountText (float amount, int destination);

// The engine switch's index for a value of "engine".
int engineIndexFromValue (float value);

// Theme colours (ARGB): stored opaque in the processor, then applied.
void setThemeColours (EditorView& view, juce::Colour background, juce::Colour highlights);
void resetThemeColours (EditorView& view);

// Ridgeline programs: the completions of the IMPORT and EXPORT dialogs. The
// import reads the file once into both engines: exactly into the modelled
// one, approximately into the NATIVE one, whose report is written to
// ridgelineImportReportFile; the status line of the engine that plays says
// what happened to that engine.
void importRidgelineFile (EditorView& view, const juce::File& chosen);
// The folder of the NATIVE import's reports (created when one is written) and
// the report of one chosen file there, named after the file alone.
juce::File ridgelineImportReportFolder();
juce::File ridgelineImportReportFile (const juce::File& imported);
void writeRidgelineExportFile (EditorView& view, const juce::File& chosen, bool bank);
juce::File ridgelineExportStartFile (PinecrestAudioProcessor& processor, bool bank);

// A ".pcpreset" (read into the modelled engine's terms, translated when it
// was made for the native engine) or a Ridgeline program, as an OriginalPatch;
// the processor is as it was afterwards.
OriginalFxpResult readPresetAsOriginalPatch (PinecrestAudioProcessor& processor, const juce::File& file);

// The blend of two preset files (the completion of the second dialog); the
// coin is asked once per block, true taking it from the second file.
void blendExternalPresets (EditorView& view, const juce::File& first, const juce::File& second,
                           const std::function<bool()>& coin);

// What each of the editor's file dialogs shows: its title, where it starts,
// its file patterns and whether it saves.
struct DialogSetup
{
    juce::String title;
    juce::File start;
    juce::String patterns;
    bool saving = false;
};
enum class Dialog
{
    savePreset,
    loadPreset,
    loadWavetable, // for the slot given
    importRidgeline,
    exportProgram,
    exportBank,
    firstBlendPreset,
    secondBlendPreset // starts in the folder of the first file given
};
DialogSetup dialogSetup (Dialog dialog, PinecrestAudioProcessor& processor, int slot = 0, const juce::File& first = {});

// The completion of a wavetable slot's load dialog (slot 0..3).
void loadWavetableCommand (EditorView& view, int slot, const juce::File& chosen, int frameSize);
juce::String wavetableSlotLabel (int slot);
} // namespace brvl_pinecrest
