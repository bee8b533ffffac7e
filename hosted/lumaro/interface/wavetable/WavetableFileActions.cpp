/*
 * Brings wavetables into one oscillator's creator and writes them out again, as documents or as
 * sound. A load looks up the creator, warns the listeners so they drop their pointers into the
 * model, applies the new data, and then reports either a change or that the old table stayed. That
 * order matters: a listener that was warned has let go and waits for one of the two answers.
 * Exports leave the model alone and tell no listener. Dialog callbacks come back through a weak
 * handle to this object, so an answer that arrives after its destruction does nothing.
 */
#include "hosted/lumaro/interface/wavetable/WavetableFileActions.h"

#include "engine/FileBytes.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/SaveSection.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// These titles head both the dialogs and the alerts about their failures.
constexpr const char* kImportTitle = "Import Wavetable";
constexpr const char* kExportTitle = "Export Wavetable";
constexpr const char* kWavExportTitle = "Export to .wav File";

// The resynthesis reads its recording as a tone at the period of MIDI note
// 16: 8.175799 Hz raised by 16 semitones.
double resynthesisWindow (int sampleRate) { return sampleRate / (std::pow (2.0, 4.0 / 3.0) * 8.175799); }

} // namespace

// The synth is not looked up here but at each use. `self` holds a pointer to this object;
// callbacks receive weak copies of it.
WavetableFileActions::WavetableFileActions (juce::Component& o, int index)
    : owner (&o), hasOwner (true), oscillator (index), self (std::make_shared<WavetableFileActions*> (this))
{
}

// With a fixed synth `owner` stays null and `hasOwner` false, so the choosers open without a
// parent component and openSaveDialog returns false. The synth must outlive this object.
WavetableFileActions::WavetableFileActions (SynthBase& synth, int index)
    : fixedSynth (&synth), oscillator (index), self (std::make_shared<WavetableFileActions*> (this))
{
}

// Dropping the handle expires the weak copies held by pending callbacks.
WavetableFileActions::~WavetableFileActions() { self.reset(); }

void WavetableFileActions::removeListener (Listener* listener)
{
    // Removes every entry for this listener. addListener does not check for duplicates, so one
    // added twice is told twice, yet a single removal is enough. An unknown listener changes
    // nothing.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

SynthBase* WavetableFileActions::findSynth() const
{
    if (fixedSynth != nullptr)
        return fixedSynth;
    // `owner` is a SafePointer and turns null when its component is deleted; from then on there is
    // no synth, and loads and exports give up early.
    return hasOwner && owner != nullptr ? findParentSynth (owner.getComponent()) : nullptr;
}

WavetableCreator* WavetableFileActions::findCreator() const
{
    SynthBase* synth = findSynth();
    return synth != nullptr ? synth->getWavetableCreator (oscillator) : nullptr;
}

void WavetableFileActions::tellAboutToChange()
{
    // Iterates over a copy, so a listener may add or remove listeners while being told. One
    // removed during the round is still called from the copy and has to stay alive until the round
    // ends.
    for (Listener* l : std::vector<Listener*> (listeners))
        l->wavetableAboutToChange();
}

void WavetableFileActions::tellChanged()
{
    // The synth's state is marked as changed here and not in tellKept, so a failed load does not
    // count as an edit.
    if (SynthBase* synth = findSynth())
        synth->markStateChanged();
    for (Listener* l : std::vector<Listener*> (listeners))
        l->wavetableChanged();
}

void WavetableFileActions::tellKept()
{
    for (Listener* l : std::vector<Listener*> (listeners))
        l->wavetableKept();
}

void WavetableFileActions::report (const juce::String& title, const juce::String& failure) const
{
    // An empty failure means success, which lets exportToWavFile pass its result on without
    // testing it first.
    if (failure.isNotEmpty())
        showWarningAlert (title, failure);
}

//==============================================================================
bool WavetableFileActions::isAudioFile (const juce::File& file)
{
    // The two sound kinds the import dialog offers, as written: any other
    // spelling ("BELL.WAV") is read as a document.
    const juce::String extension = file.getFileExtension();
    return extension == ".wav" || extension == ".flac";
}

// Tells no listener and shows no alert; the caller does both, as openFile shows.
juce::String WavetableFileActions::loadWavetableBytes (WavetableCreator& creator, const juce::String& name,
                                                       const juce::MemoryBlock& bytes, bool asAudio, int loadStyle)
{
    if (asAudio)
    {
        std::string error;
        // The stream reads `bytes` in place without copying, so the block has to outlive the
        // import. A failure that comes without a reason gets a general text, because an empty
        // result would pass for success.
        if (! wavetableWav::import (creator, name, std::make_unique<juce::MemoryInputStream> (bytes, false),
                                    loadStyle, &error))
            return error.empty() ? juce::String ("The sound could not be read.") : juce::String (error);
        return {};
    }
    bool parsed = false;
    // The string is built with an explicit size, since the file's bytes carry no terminating zero.
    const nlohmann::json data = tryParseJson (std::string ((const char*) bytes.getData(), bytes.getSize()), parsed);
    if (! parsed)
        return "The file is no wavetable: it does not read as a wavetable document.";
    std::string error;
    if (! creator.jsonToState (data, &error))
        return "The wavetable could not be loaded: " + juce::String (error);
    // Named only after the document was accepted, so a rejected one does not rename the table.
    creator.setName (name.toStdString());
    return {};
}

juce::String WavetableFileActions::openFile (const juce::File& file)
{
    WavetableCreator* creator = findCreator();
    if (creator == nullptr)
        return "There is no wavetable to load into.";
    juce::MemoryBlock bytes;
    // Reading comes before the announcement: a file that is unreadable or too large never makes
    // the listeners let go of the model.
    juce::String failure = readRegularFile (file, bytes, LumaroLibrary::kMaxFileBytes);
    if (failure.isEmpty())
    {
        tellAboutToChange();
        failure = loadWavetableBytes (*creator, file.getFileNameWithoutExtension(), bytes, isAudioFile (file),
                                      kFileLoadStyle);
        // Only a load that was announced is taken back; a failed read skips this.
        if (failure.isNotEmpty())
            tellKept();
    }
    if (failure.isNotEmpty())
    {
        report (kImportTitle, "\"" + file.getFileName() + "\" was not loaded. " + failure);
        return failure;
    }
    // Set after success and before the listeners are told, so they already find the new path.
    creator->setLoadedFile (file.getFullPathName().toStdString());
    tellChanged();
    return {};
}

bool WavetableFileActions::importAudioStream (const juce::String& name, std::unique_ptr<juce::InputStream> stream,
                                              int loadStyle)
{
    WavetableCreator* creator = findCreator();
    // Without a creator or a stream nothing is announced and no alert appears.
    if (creator == nullptr || stream == nullptr)
        return false;
    tellAboutToChange();
    std::string error;
    if (! wavetableWav::import (*creator, name, std::move (stream), loadStyle, &error))
    {
        tellKept();
        report (kImportTitle, "\"" + name + "\" was not loaded. " + juce::String (error));
        return false;
    }
    tellChanged();
    return true;
}

// The empty name makes loadJson skip setName.
bool WavetableFileActions::importWavetableJson (const nlohmann::json& data) { return loadJson (data, {}); }

bool WavetableFileActions::loadJson (const nlohmann::json& data, const juce::String& name)
{
    WavetableCreator* creator = findCreator();
    if (creator == nullptr)
        return false;
    tellAboutToChange();
    std::string error;
    if (! creator->jsonToState (data, &error))
    {
        tellKept();
        report (kImportTitle, "The wavetable could not be loaded: " + juce::String (error));
        return false;
    }
    if (name.isNotEmpty())
        creator->setName (name.toStdString());
    tellChanged();
    return true;
}

bool WavetableFileActions::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    // An entry with audio is loaded as sound even if it also holds a document. The stream keeps
    // its own copy of the bytes, so it does not depend on the entry while listeners run.
    if (entry.audio.getSize() > 0)
        return importAudioStream (entry.name, std::make_unique<juce::MemoryInputStream> (entry.audio, true),
                                  kFileLoadStyle);
    return loadJson (entry.data, entry.name);
}

//==============================================================================
juce::File WavetableFileActions::exportTarget (const juce::File& chosen, const juce::String& extension)
{
    // Takes the extension with or without its dot: "Bell.flac" with "wav" becomes "Bell.wav".
    // Applying it twice gives the same file, which exportChosen relies on, as the export methods
    // apply it again to its target.
    return chosen.withFileExtension (extension.startsWithChar ('.') ? extension : "." + extension);
}

juce::String WavetableFileActions::exportWavetableFile (const juce::File& chosen)
{
    WavetableCreator* creator = findCreator();
    if (creator == nullptr)
        return "There is no wavetable to export.";
    const juce::File file = exportTarget (chosen, wavetableFileKind);
    if (writeTextFileSafely (file, dumpCompact (creator->stateToJson())))
        return {};
    const juce::String failure = "The wavetable could not be written to \"" + file.getFullPathName() + "\".";
    report (kExportTitle, failure);
    return failure;
}

juce::String WavetableFileActions::exportToWavFile (const juce::File& chosen)
{
    WavetableCreator* creator = findCreator();
    if (creator == nullptr)
        return "There is no wavetable to export.";
    const juce::String failure = wavetableWav::write (*creator, exportTarget (chosen, "wav"));
    report (kWavExportTitle, failure);
    return failure;
}

void WavetableFileActions::exportChosen (const juce::File& chosen, const juce::String& extension, bool wav)
{
    const juce::File target = exportTarget (chosen, extension);
    // The write may wait for an answer to the replace question, so it holds a weak handle instead
    // of `this`.
    std::weak_ptr<WavetableFileActions*> weak (self);
    auto write = [weak, target, wav] {
        if (auto alive = weak.lock())
            wav ? (*alive)->exportToWavFile (target) : (*alive)->exportWavetableFile (target);
    };
    // The dialog asked about the name it was given; a corrected extension
    // names another file, which is never replaced unasked.
    writeWithoutReplacingUnasked (wav ? kWavExportTitle : kExportTitle, chosen, target, write);
}

//==============================================================================
bool WavetableFileActions::resynthesizeToWavetable()
{
    SynthBase* synth = findSynth();
    WavetableCreator* creator = findCreator();
    if (synth == nullptr || creator == nullptr)
        return false;
    const int rate = synth->getSampleRate();
    // Four seconds of mono samples: 176400 at 44100 Hz. A negative rate counts as zero and gives
    // an empty buffer.
    std::vector<float> recording ((size_t) std::max (0, rate) * 4, 0.0f);
    // The current sound may depend on the very table about to be replaced, so it is recorded
    // before the model is touched.
    synth->renderNoteForResynthesis (recording.data(), (int) recording.size());

    tellAboutToChange();
    std::string error;
    if (! creator->buildFromAudio (recording.data(), (int) recording.size(), rate, kResynthesisLoadStyle, 0, &error))
    {
        tellKept();
        report ("Resynthesize", juce::String (error));
        return false;
    }
    creator->setName (kResynthesisName);
    // The window belongs to a file source alone, hence the checks for a first component and its
    // type. At 44100 Hz the tone of about 20.6 Hz gives a window of about 2140.6 samples.
    if (creator->numGroups() > 0 && creator->group (0)->numComponents() > 0)
        if (auto* source = dynamic_cast<FileSource*> (creator->group (0)->component (0)))
            source->setWindowSize (resynthesisWindow (rate));
    // The window size was changed after the build, so the frames are rendered again before
    // listeners show them.
    creator->render();
    tellChanged();
    return true;
}

//==============================================================================
void WavetableFileActions::chooseImportFile()
{
    std::weak_ptr<WavetableFileActions*> weak (self);
    showFileChooser (owner.getComponent(), 0, kImportTitle, {}, wavetableFileFilter, [weak] (const juce::File& file) {
        auto alive = weak.lock();
        // An empty path means no file was chosen.
        if (alive == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;
        // The handle holds a pointer to this object, hence the two dereferences.
        WavetableFileActions& actions = **alive;
        // The file goes into the patch's library first; the load runs either way.
        if (actions.owner != nullptr)
            addFileToLumaroLibrary (actions.owner.getComponent(), file.getFullPathName(), LumaroLibrary::kWavetables);
        actions.openFile (file);
    });
}

void WavetableFileActions::chooseWavetableExportFile()
{
    std::weak_ptr<WavetableFileActions*> weak (self);
    showFileChooser (owner.getComponent(), 1, kExportTitle, {},
                     juce::String ("*.") + wavetableFileKind, [weak] (const juce::File& file) {
                         if (auto alive = weak.lock())
                             (*alive)->exportChosen (file, wavetableFileKind, false);
                     });
}

void WavetableFileActions::chooseWavExportFile()
{
    std::weak_ptr<WavetableFileActions*> weak (self);
    showFileChooser (owner.getComponent(), 1, kWavExportTitle, {}, "*.wav",
                     [weak] (const juce::File& file) {
                         if (auto alive = weak.lock())
                             (*alive)->exportChosen (file, "wav", true);
                     });
}

bool WavetableFileActions::openSaveDialog()
{
    FullInterface* full = hasOwner && owner != nullptr ? findParentFullInterface (owner.getComponent()) : nullptr;
    SaveSection* save = full != nullptr ? full->getSaveSection() : nullptr;
    const WavetableCreator* creator = findCreator();
    if (save == nullptr || creator == nullptr)
        return false;
    save->setSavePresetMode (false);
    save->setFileExtension (wavetableFileKind);
    save->setFileTypeText ("Wavetable");
    // Hands over the table as it is when the dialog opens. The dialog is filled completely before
    // it is shown.
    save->setFileData (creator->stateToJson());
    save->setVisible (true);
    return true;
}

PopupItems WavetableFileActions::menuItems()
{
    // The ids, not the positions, tie these items to handleMenuItem, so both have to change
    // together when an item is added.
    PopupItems items;
    items.addItem (kSaveAsWavetable, "Save As Wavetable");
    items.addItem (kImportWavetable, "Import Wavetable");
    items.addItem (kExportWavetable, "Export Wavetable");
    items.addItem (kExportWav, "Export to .wav File");
    items.addItem (kSynthesizePreset, "Synthesize Preset to Table");
    return items;
}

void WavetableFileActions::handleMenuItem (int id)
{
    switch (id)
    {
        case kSaveAsWavetable: openSaveDialog(); break;
        case kImportWavetable: chooseImportFile(); break;
        case kExportWavetable: chooseWavetableExportFile(); break;
        case kExportWav: chooseWavExportFile(); break;
        case kSynthesizePreset: resynthesizeToWavetable(); break;
        default: break;
    }
}
} // namespace brvl_lumaro
