/*
 * Carries out the editor's commands on sounds, files and colours. A typical command takes the
 * EditorView, gets the processor from it, changes the parameter state, then refreshes the controls
 * and shows a status line. Native and original parameters live side by side in one state, and the
 * selected engine decides which set a command such as the random one works on and where its
 * message appears. Where a native result is made by way of the original parameters, those are
 * captured first and restored afterwards.
 */
#include "hosted/pinecrest/interface/PinecrestCommands.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/Platform.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestOriginalGenerator.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestRandomPreset.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"
#include "hosted/pinecrest/engine/PinecrestWavetableImport.h"
#include "hosted/pinecrest/interface/PinecrestRidgelineImport.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
// 64 MiB, passed as the read limit for preset files. Four full wavetables, 2 MiB of floats each,
// come to about 11.2 million base-64 characters and fit well inside it.
constexpr juce::int64 maxPresetBytes = (juce::int64) 64 << 20;

bool isExistingFile (const juce::File& f) { return f.getFullPathName().isNotEmpty() && f.existsAsFile(); }

void showOnOriginalPanel (EditorView& view, const juce::String& text)
{
    if (view.hasOriginalPanel())
        view.showOriginalStatus (text);
}

void setEngine (PinecrestAudioProcessor& p, int engine)
{
    // 0 selects the native engine and 1 the original one. A state without the parameter is left
    // alone.
    if (p.state.getParameter (ids::engine) != nullptr)
        setParameterPlain (p.state, ids::engine, engine);
}
} // namespace

juce::File pinecrestPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Pinecrest");
}

//==============================================================================
void writePinecrestPresetFile (EditorView& view, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    brimvale::plugins::completePresetFileChoice (chosen, "pcpreset", [&view] (const juce::File& file) {
        auto& p = view.getProcessor();
        // Set before the state is serialised, so the file carries the name it is saved under.
        PinecrestAudioProcessor::setPatchName (p.state, file.getFileNameWithoutExtension());
        juce::MemoryBlock block;
        stateToBinary (p.state, block);
        // A failed write must not pass for a saved preset.
        if (block.isEmpty() || writeFileBytes (juce::URL (file), block.getData(), block.getSize()).isNotEmpty())
            view.showStatus ("SAVE FAILED");
    }, view.overwriteQuestion(), brimvale::plugins::ExtensionRule::replaceAlways);
}

void readPinecrestPresetFile (EditorView& view, const juce::File& chosen)
{
    if (! isExistingFile (chosen))
        return;
    auto& p = view.getProcessor();
    juce::MemoryBlock bytes;
    // Bytes that are not a Pinecrest state change nothing and say so.
    if (readRegularFile (chosen, bytes, maxPresetBytes).isNotEmpty()
        || ! p.tryRestoreState (bytes.getData(), (int) bytes.getSize()))
    {
        view.showStatus ("PRESET ERROR");
        return;
    }
    // A preset that carries the name "init" takes its file's name instead.
    if (PinecrestAudioProcessor::getPatchName (p.state) == "init")
        PinecrestAudioProcessor::setPatchName (p.state, chosen.getFileNameWithoutExtension());
    view.refreshControls();
    view.showStatus ("LOADED " + chosen.getFileNameWithoutExtension().toUpperCase());
}

//==============================================================================
void transferEngine (EditorView& view)
{
    auto& p = view.getProcessor();
    // Read before setEngine changes the selection, since it decides both the direction of the copy
    // and the engine to switch to.
    const bool wasOriginal = p.isOriginalSelected();
    const auto message = wasOriginal ? transferOriginalToNative (p.state) : transferNativeToOriginal (p.state);
    setEngine (p, wasOriginal ? 0 : 1);
    if (view.hasOriginalPanel())
        view.setFactorySelection (0, false);
    view.refreshControls();
    // Asks the processor again: setEngine does nothing when the parameter is absent, so the
    // selection need not have changed.
    if (p.isOriginalSelected())
        showOnOriginalPanel (view, message);
    else
        view.showStatus (message);
}

//==============================================================================
void loadFactoryPreset (EditorView& view)
{
    // Selections count from 1, with 0 for none, while the program list and origPresetIndex count
    // from 0: selection 5 is entry 4.
    const int id = view.getFactorySelection();
    if (id < 1 || id > numFactoryPrograms)
        return;
    const auto& program = getFactoryPrograms()[(size_t) id - 1];
    // Parsed before anything is written, so an image that cannot be read leaves the current sound
    // alone.
    const auto result = readOriginalFxp (program.image.data(), program.image.size());
    if (! result.ok)
    {
        showOnOriginalPanel (view, "PRESET ERROR");
        return;
    }
    auto& p = view.getProcessor();
    applyOriginalPatch (p.state, result.patch);
    PinecrestAudioProcessor::setPatchName (p.state, program.name);
    p.state.state.setProperty ("origPresetIndex", id - 1, nullptr);
    if (view.getFactorySelection() != id)
        view.setFactorySelection (id, false);
    showOnOriginalPanel (view, juce::String (program.category).toUpperCase() + ": "
                                   + juce::String (program.name).toUpperCase());
}

void selectPreviousFactoryPreset (EditorView& view)
{
    const int id = view.getFactorySelection();
    // Wraps round: 1, and also 0 for no selection, goes to the last program.
    view.setFactorySelection (id > 1 ? id - 1 : numFactoryPrograms, true);
}

void selectNextFactoryPreset (EditorView& view)
{
    const int id = view.getFactorySelection();
    // From the last program, or from no selection, this goes to program 1.
    view.setFactorySelection (id >= 1 && id < numFactoryPrograms ? id + 1 : 1, true);
}

void rememberRandomKind (PinecrestAudioProcessor& processor, int itemIndex)
{
    processor.state.state.setProperty ("randomMenu", itemIndex, nullptr);
}

int storedRandomKind (PinecrestAudioProcessor& processor)
{
    const int recipes = (int) getPatchRecipes().size();
    // Items are numbered recipes first, then the RandomExtra kinds, so the fallback for a state
    // without the property is offset by the recipe count.
    return (int) processor.state.state.getProperty ("randomMenu", recipes + (int) RandomExtra::anything);
}

void mutateNativePatch (PinecrestAudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
    {
        // Parameters of other types, such as choices and switches, keep their values.
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (f == nullptr)
            continue;
        const auto id = f->getParameterID();
        if (id.startsWith ("a3_") || id.startsWith ("mm") || id.contains ("wt_pos") || id == ids::engine
            || id == ids::bend_range || id == ids::tune)
            continue;
        // Drawn after the exclusions, so a seed's sequence is spent only on parameters that move;
        // adding or reordering such parameters changes what a seed gives.
        const float r = random.nextFloat();
        // AudioParameterFloat makes getValue private, so it is called through the base class.
        const float now = static_cast<juce::AudioProcessorParameter*> (f)->getValue();
        // Moves by at most 0.08 of the normalised range either way: 0.97 with r = 0.9 becomes
        // 1.034 and is held at 1.
        f->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, now + (r - 0.5f) * 0.16f));
    }
}

juce::String runRandomKind (EditorView& view, int itemIndex, unsigned seed)
{
    auto& p = view.getProcessor();
    const int recipes = (int) getPatchRecipes().size();
    // d is negative for a recipe and a RandomExtra value otherwise: with 20 recipes, item 3 gives
    // -17 and item 22 gives 2.
    const int item = juce::jmax (0, itemIndex), d = item - recipes;
    std::uint64_t random = seed;
    juce::String name;
    // The fixed kinds the registry's roller has no slot for.
    const auto fromOriginalGenerator = [&] (unsigned mode) {
        // The original parameters serve as scratch space: they must be captured before the
        // generator overwrites them and put back only after the native side has been translated
        // from them.
        const auto originalSide = captureEngineParameters (p, EngineSide::original);
        name = generateOriginalPatch (p.state, random, mode);
        transferOriginalToNative (p.state);
        restoreEngineParameters (originalSide);
    };
    if (p.isOriginalSelected())
    {
        // Mutating and blending on the original engine go straight to its generator, as modes 7
        // and 8; the other kinds go through the roller.
        if (d == (int) RandomExtra::mutate || d == (int) RandomExtra::blendFactory)
            name = generateOriginalPatch (p.state, random, d == (int) RandomExtra::mutate ? 7u : 8u);
        else
            name = rollRandomPreset (p, item, 0, 1, seed);
        if (view.hasOriginalPanel())
            view.setFactorySelection (0, false);
    }
    else if (d == (int) RandomExtra::mutate)
    {
        juce::Random r ((juce::int64) seed);
        mutateNativePatch (p, r);
        const auto current = PinecrestAudioProcessor::getPatchName (p.state);
        // Cuts an earlier mark before adding one, so mutating "Lead *" gives "Lead *" again and
        // not "Lead * *".
        const int star = current.indexOf (" *");
        name = (star >= 0 ? current.substring (0, star) : current) + " *";
    }
    else if (d == (int) RandomExtra::blendFactory)
    {
        fromOriginalGenerator (8u);
        if (view.hasOriginalPanel())
            view.setFactorySelection (0, false);
    }
    else
    {
        name = rollRandomPreset (p, item, 0, 0, seed);
        // Recipes, with d below 0, leave the factory selection as it is; the extra kinds up to
        // drum clear it.
        if (d >= 0 && d <= (int) RandomExtra::drum && view.hasOriginalPanel())
            view.setFactorySelection (0, false);
    }
    PinecrestAudioProcessor::setPatchName (p.state, name);
    view.refreshControls();
    const auto status = "RANDOM: " + name.toUpperCase();
    if (p.isOriginalSelected())
        showOnOriginalPanel (view, status);
    else
        view.showStatus (status);
    return name;
}

//==============================================================================
MatrixIds nativeMatrixIds() { return { matrixSrcId, matrixAmtId, matrixDstId }; }
// Each member maps a slot number to a parameter id, which lets clearMatrixSlot work on either
// engine's matrix.
MatrixIds originalMatrixIds() { return { originalMatrixSrcId, originalMatrixAmtId, originalMatrixDstId }; }

void clearMatrixSlot (juce::AudioProcessorValueTreeState& state, const MatrixIds& matrix, int slot, int menuResult)
{
    // Only result 1 clears the slot; 0 is what a dismissed JUCE menu returns.
    if (menuResult != 1)
        return;
    for (const auto* idOf : { &matrix.source, &matrix.amount, &matrix.destination })
        setParameterPlain (state, (*idOf) (slot), 0.0);
}

void applyMatrixChoice (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, int menuResult)
{
    // Menu results start at 1 because 0 means dismissed, so item 1 sets value 0.
    if (menuResult >= 1)
        setParameterPlain (state, paramId, menuResult - 1);
}

juce::String originalMatrixAmountText (float amount, int destination)
{
    // These three destinations show semitones: an amount of 50 gives 50 * 0.01 * 48.18, shown as
    // "+24.09st". For the others the same amount reads "+50.00".
    if (destination == 2 || destination == 5 || destination == 10)
    {
        const float v = amount * 0.01f * 48.18f;
        return juce::String (v < 0.0f ? "-" : "+") + juce::String (std::abs (v), 2) + "st";
    }
    return juce::String (amount < 0.0f ? "-" : "+") + juce::String (std::abs (amount), 2);
}

// In the default rounding mode a half goes to the even neighbour: 0.5 gives 0 and 1.5 gives 2.
int engineIndexFromValue (float value) { return (int) std::nearbyint (value); }

//==============================================================================
void setThemeColours (EditorView& view, juce::Colour background, juce::Colour highlights)
{
    auto& p = view.getProcessor();
    // Both colours are forced opaque; the cast selects the 0 to 255 overload of withAlpha, not the
    // float one. They are stored first because applyThemeColours is not handed them.
    p.uiThemeGrey = background.withAlpha ((juce::uint8) 0xff).getARGB();
    p.uiThemeBlue = highlights.withAlpha ((juce::uint8) 0xff).getARGB();
    view.applyThemeColours();
}

void resetThemeColours (EditorView& view)
{
    setThemeColours (view, juce::Colour (0xffcdd2da), juce::Colour (0xff3ab0ff));
}

//==============================================================================
juce::File ridgelineImportReportFolder()
{
    return brimvale::platform::getUserAppDataFolder().getChildFile ("Pinecrest").getChildFile ("Import reports");
}

juce::File ridgelineImportReportFile (const juce::File& imported)
{
    const auto folder = ridgelineImportReportFolder();
    // Only the chosen file's own name goes into the report's name, made legal
    // and short, so no name can leave the folder.
    auto stem = juce::File::createLegalFileName (imported.getFileNameWithoutExtension())
                    .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-+=()[]{}.!&'")
                    .substring (0, 80)
                    .trim();
    // Leading dots go, so a file called "..Lead.fxp" is reported in "Lead - import report.txt". A
    // name with nothing left falls back to "Ridgeline".
    while (stem.startsWithChar ('.'))
        stem = stem.substring (1);
    if (stem.isEmpty())
        stem = "Ridgeline";
    const auto file = folder.getChildFile (stem + " - import report.txt");
    // The result must sit directly in the report folder; if it does not, a fixed name is used.
    return file.getParentDirectory() == folder ? file : folder.getChildFile ("Ridgeline - import report.txt");
}

void importRidgelineFile (EditorView& view, const juce::File& chosen)
{
    if (! isExistingFile (chosen))
        return;
    auto& p = view.getProcessor();
    // Read once, with a bound; both readers get the same bytes.
    juce::MemoryBlock bytes;
    const auto readError = readRegularFile (chosen, bytes, RidgelineImportReport::maxFileBytes);
    // After a failed read the native reader below is given no bytes, not a partial file.
    if (readError.isNotEmpty())
        bytes.reset();
    // The native and the exact reading are judged separately, so a file may succeed in one and
    // fail in the other.
    const RidgelineImportReport native (bytes.getData(), bytes.getSize(), chosen, p.state);
    OriginalFxpResult exact;
    if (readError.isEmpty())
        exact = readOriginalFxp (bytes.getData(), bytes.getSize());
    else
        exact.message = readError.toStdString();

    if (exact.ok)
    {
        applyOriginalPatch (p.state, exact.patch);
        if (view.hasOriginalPanel())
            view.setFactorySelection (0, false);
    }
    const auto exactName = exact.ok ? textFromUntrustedBytes (exact.name.data(), exact.name.size()) : juce::String();
    // The exact reader's name comes first, then the native reader's if it succeeded, and the file
    // name last.
    const auto name = exactName.isNotEmpty() ? exactName
                      : native.succeeded     ? native.patchName
                                             : chosen.getFileNameWithoutExtension();
    if (exact.ok || native.succeeded)
        PinecrestAudioProcessor::setPatchName (p.state, name);

    auto nativeStatus = native.statusText;
    if (native.succeeded)
    {
        // The status points at the report only when there is one to read.
        const auto reportFile = ridgelineImportReportFile (chosen);
        const auto report = native.reportText.toStdString();
        // The order in the && matters: the folder is made first, and no write is tried if that
        // fails.
        const bool written = reportFile.getParentDirectory().createDirectory().wasOk()
                             && writeFileBytes (juce::URL (reportFile), report.data(), report.size()).isEmpty();
        if (! written)
            nativeStatus = nativeStatus.replace ("  (see report)", "  (report not written)");
    }
    view.refreshControls();

    // The message follows the selected engine: the original panel reports the exact reading alone,
    // while the native display reports the native one and adds a note if the exact one also
    // worked.
    if (p.isOriginalSelected())
        showOnOriginalPanel (view, exact.ok ? "IMPORTED " + name.toUpperCase() + " (EXACT)"
                                            : "IMPORT FAILED: " + juce::String (exact.message).toUpperCase());
    else
        view.showStatus (nativeStatus + (exact.ok ? "  (ORIGINAL ENGINE: EXACT)" : ""));
}

juce::File ridgelineExportStartFile (PinecrestAudioProcessor& processor, bool bank)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (PinecrestAudioProcessor::getPatchName (processor.state) + (bank ? ".fxb" : ".fxp"));
}

void writeRidgelineExportFile (EditorView& view, const juce::File& chosen, bool bank)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    const auto write = [&view, bank] (const juce::File& file) {
        auto& p = view.getProcessor();
        OriginalParamRefs refs;
        // The references must be bound to this state before toPatch reads through them. The export
        // takes the original parameters as they stand, with no transfer from the native side.
        refs.bind (p.state);
        const auto patch = refs.toPatch (120.0);
        const auto name = PinecrestAudioProcessor::getPatchName (p.state).toStdString();
        const auto bytes = bank ? writeOriginalFxb (patch, name) : writeOriginalFxp (patch, name);
        // An empty result from the writer counts as a failure, so no zero-length file is written.
        const bool ok = ! bytes.empty() && writeFileBytes (juce::URL (file), bytes.data(), bytes.size()).isEmpty();
        showOnOriginalPanel (view,
                             ok ? "EXPORTED " + file.getFileName().toUpperCase() : juce::String ("EXPORT FAILED"));
    };
    brimvale::plugins::completePresetFileChoice (chosen, bank ? "fxb" : "fxp", write, view.overwriteQuestion(),
                                                 brimvale::plugins::ExtensionRule::replaceAlways);
}

//==============================================================================
OriginalFxpResult readPresetAsOriginalPatch (PinecrestAudioProcessor& processor, const juce::File& file)
{
    OriginalFxpResult result;
    juce::MemoryBlock bytes;
    const auto error = readRegularFile (file, bytes, maxPresetBytes);
    if (error.isNotEmpty())
    {
        result.message = error.toStdString();
        return result;
    }
    // The extension alone decides the format: anything but .pcpreset goes to the program reader.
    if (! file.hasFileExtension ("pcpreset"))
        return readOriginalFxp (bytes.getData(), bytes.getSize());

    // A preset is JUCE's binary XML, as SAVE writes it and LOAD reads it.
    const auto xml = parseBinaryXmlSafely (bytes.getData(), bytes.getSize());
    if (xml == nullptr)
    {
        result.message = "it is not a Pinecrest preset";
        return result;
    }
    // Read and translated in a processor of its own, so the one playing
    // neither sounds nor reports a parameter of the file meanwhile. It starts
    // from the playing sound, so what the file leaves out comes from there.
    PinecrestAudioProcessor scratch;
    auto& state = scratch.state;
    // Values are copied by parameter id in normalised form, and an id that scratch does not have
    // is passed over.
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (auto* copy = state.getParameter (ranged->getParameterID()))
                copy->setValueNotifyingHost (ranged->getValue());
    // Stays false when the preset has no engine entry, which then counts as native.
    bool presetOnOriginal = false;
    for (auto* param : xml->getChildIterator())
    {
        if (! param->getTagName().equalsIgnoreCase ("PARAM"))
            continue;
        const auto id = param->getStringAttribute ("id");
        // A missing value reads as 0; only a value that is not a number is passed over.
        const double value = param->getDoubleAttribute ("value", 0.0);
        // The preset's engine is noted but not set in scratch; it only decides below whether a
        // translation is needed.
        if (id == ids::engine)
            presetOnOriginal = value > 0.5;
        else if (std::isfinite (value))
            setParameterPlain (state, id, value, false);
    }
    // A preset made on the original engine already has its sound in the original parameters;
    // translating would overwrite that with the native side.
    if (! presetOnOriginal)
        transferNativeToOriginal (state);
    OriginalParamRefs refs;
    refs.bind (state);
    result.patch = refs.toPatch (120.0);
    result.ok = true;
    return result;
}

void blendExternalPresets (EditorView& view, const juce::File& first, const juce::File& second,
                           const std::function<bool()>& coin)
{
    if (! isExistingFile (first) || ! isExistingFile (second))
        return;
    auto& p = view.getProcessor();
    const auto a = readPresetAsOriginalPatch (p, first);
    // The second file is not read once the first has failed, and the error below relies on that to
    // name the right file.
    const auto b = a.ok ? readPresetAsOriginalPatch (p, second) : OriginalFxpResult {};
    const bool onOriginal = p.isOriginalSelected();
    const auto show = [&] (const juce::String& text) {
        // Without its panel a read failure still shows, on the editor's own display.
        if (onOriginal && view.hasOriginalPanel())
            view.showOriginalStatus (text);
        else
            view.showStatus (text);
    };
    if (! a.ok || ! b.ok)
    {
        show ("BLEND: COULD NOT READ " + (a.ok ? second : first).getFileName().toUpperCase());
        return;
    }
    const auto blended = crossOriginalPatches (a.patch, b.patch, coin);
    const auto name = first.getFileNameWithoutExtension() + " x " + second.getFileNameWithoutExtension();
    if (onOriginal)
    {
        applyOriginalPatch (p.state, blended);
        if (view.hasOriginalPanel())
        {
            view.setFactorySelection (0, false);
            view.showOriginalStatus ("BLEND: " + name.toUpperCase());
        }
    }
    else
    {
        // The modelled engine serves for the translation and is put back.
        const auto originalSide = captureEngineParameters (p, EngineSide::original);
        applyOriginalPatch (p.state, blended);
        transferOriginalToNative (p.state);
        restoreEngineParameters (originalSide);
        view.refreshControls();
        view.showStatus ("BLEND: " + name.toUpperCase());
    }
    PinecrestAudioProcessor::setPatchName (p.state, name);
}

//==============================================================================
juce::String wavetableSlotLabel (int slot)
{
    // Slot 3 gives 3 / 2 + 1 = 2 with a remainder of 1, so "OSC 2 B"; slot 0 gives "OSC 1 A".
    return "OSC " + juce::String (slot / 2 + 1) + ((slot % 2) == 0 ? " A" : " B");
}

DialogSetup dialogSetup (Dialog dialog, PinecrestAudioProcessor& processor, int slot, const juce::File& first)
{
    // The last field is true for dialogs that write a file. processor matters only for the two
    // exports, slot only for wavetables and first only for the second blend dialog.
    switch (dialog)
    {
        case Dialog::savePreset:
            return { "Save preset", pinecrestPresetFolder(), "*.pcpreset", true };
        case Dialog::loadPreset: return { "Load preset", pinecrestPresetFolder(), "*.pcpreset", false };
        case Dialog::loadWavetable:
            return { "Load wavetable for " + wavetableSlotLabel (slot), {}, "*.wav;*.aif;*.aiff;*.flac", false };
        case Dialog::importRidgeline: return { "Import Ridgeline preset", {}, "*.fxp;*.fxb", false };
        case Dialog::exportProgram:
            return { "Export for Ridgeline", ridgelineExportStartFile (processor, false), "*.fxp", true };
        case Dialog::exportBank:
            return { "Export for Ridgeline", ridgelineExportStartFile (processor, true), "*.fxb", true };
        case Dialog::firstBlendPreset:
            return { "Blend: choose the FIRST preset (.pcpreset / .fxp)", pinecrestPresetFolder(), "*.pcpreset;*.fxp",
                     false };
        case Dialog::secondBlendPreset:
            return { "Blend: choose the SECOND preset (.pcpreset / .fxp)", first.getParentDirectory(),
                     "*.pcpreset;*.fxp", false };
    }
    return {};
}

void loadWavetableCommand (EditorView& view, int slot, const juce::File& chosen, int frameSize)
{
    // The slot is checked here because it indexes waveIds below.
    if (! isExistingFile (chosen) || slot < 0 || slot > 3)
        return;
    auto& p = view.getProcessor();
    // Loading comes before the wave parameter is touched, so after an error the oscillator keeps
    // its wave.
    const auto error = loadWavetableIntoSlot (p, slot, chosen, frameSize);
    if (error.isNotEmpty())
    {
        view.showStatus ("WT ERROR: " + error.toUpperCase());
        return;
    }
    // In slot order, matching wavetableSlotLabel: slot 2 is oscillator 2, wave A.
    const juce::String* waveIds[4] = { &ids::o1_wave_a, &ids::o1_wave_b, &ids::o2_wave_a, &ids::o2_wave_b };
    setParameterPlain (p.state, *waveIds[slot], 5); // "Table"
    view.showStatus (wavetableSlotLabel (slot) + " TABLE: " + chosen.getFileNameWithoutExtension().toUpperCase());
}
} // namespace brvl_pinecrest
