#pragma once

// What the wavetable editor and the oscillator section do with files for one
// oscillator's table: open a wavetable document or a sound file, take a
// library entry, export the table as a document or as a WAV file, and turn
// the synth's current sound into a table. The model is always the
// oscillator's WavetableCreator, reached through the synth behind the owner.
//
// Message thread only. The resynthesis renders the synth's own sound there
// under the synth's lock, so the synth plays nothing until it is done.
//
// Loads never leave half a table: a file that cannot be used keeps the table
// that was there, and the reason is shown. Exports go through a temporary
// file that replaces the target only once it is complete.

#include "hosted/lumaro/interface/widgets/PopupItems.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace brvl_lumaro
{
class SynthBase;
class WavetableCreator;

class WavetableFileActions
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // Before a load may replace the model (whatever points into it lets go).
        virtual void wavetableAboutToChange() {}
        // After a load replaced the model and rendered it.
        virtual void wavetableChanged() {}
        // After a load that was announced did not happen: the model is the
        // one there was before.
        virtual void wavetableKept() {}
    };

    // The load style of files opened here and of library entries with audio,
    // and of the resynthesis.
    static constexpr int kFileLoadStyle = 1;
    static constexpr int kResynthesisLoadStyle = 4;
    static constexpr const char* kResynthesisName = "Resynthesize";

    // `owner` leads to the synth through its parents and asks the choosers.
    WavetableFileActions (juce::Component& owner, int oscillator);
    // A synth without an interface (tests, the command line).
    WavetableFileActions (SynthBase& synth, int oscillator);
    ~WavetableFileActions();

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener);
    int getOscillator() const { return oscillator; }
    SynthBase* findSynth() const;
    WavetableCreator* findCreator() const;

    // A sound file by its extension ("wav" or "flac", as written), else a
    // wavetable document. Empty on success, else the reason, also shown.
    juce::String openFile (const juce::File& file);
    // The table built from the audio in the stream (read bounded), named
    // `name`; false keeps the table.
    bool importAudioStream (const juce::String& name, std::unique_ptr<juce::InputStream> stream, int loadStyle);
    bool importWavetableJson (const nlohmann::json& data);
    bool loadLibraryEntry (const LumaroLibrary::Entry& entry);

    // The file a chosen export name is written to: its extension replaced by
    // the kind's, the folder as chosen.
    static juce::File exportTarget (const juce::File& chosen, const juce::String& extension);
    // Each writes through a temporary file; empty on success, else the
    // reason (shown too). The old file stays whole when a write fails.
    juce::String exportWavetableFile (const juce::File& chosen);
    juce::String exportToWavFile (const juce::File& chosen);

    // Renders four seconds of the synth's current sound, holding the synth's
    // lock throughout, and builds the table from them; false when there is
    // no synth or no table was built.
    bool resynthesizeToWavetable();

    // The choosers of the editor's menus and the library's "Load File...".
    void chooseImportFile();
    void chooseWavetableExportFile();
    void chooseWavExportFile();
    // The frame's save dialog, asking a name for the table; false without one.
    bool openSaveDialog();

    // The editor's main menu, in its order.
    enum MenuItem
    {
        kSaveAsWavetable = 1,
        kImportWavetable,
        kExportWavetable,
        kExportWav,
        kSynthesizePreset
    };
    static PopupItems menuItems();
    // Carries out a chosen item; other ids do nothing.
    void handleMenuItem (int id);

    // Loads file bytes into a creator: a sound file when `asAudio`, else a
    // wavetable document. Empty on success, else why the table stayed.
    static juce::String loadWavetableBytes (WavetableCreator& creator, const juce::String& name,
                                            const juce::MemoryBlock& bytes, bool asAudio, int loadStyle);
    // Whether a file is read as a sound (else as a wavetable document): a
    // sound file extension the import dialog offers, exactly as written.
    static bool isAudioFile (const juce::File& file);

private:
    // A wavetable document, the table named `name` when one is given.
    bool loadJson (const nlohmann::json& data, const juce::String& name);
    void tellAboutToChange();
    void tellChanged();
    void tellKept();
    void report (const juce::String& title, const juce::String& failure) const;
    // Asks before replacing a file other than the one chosen, then writes.
    void exportChosen (const juce::File& chosen, const juce::String& extension, bool wav);

    juce::Component::SafePointer<juce::Component> owner;
    bool hasOwner = false;
    SynthBase* fixedSynth = nullptr;
    int oscillator;
    std::vector<Listener*> listeners;
    std::shared_ptr<WavetableFileActions*> self;
};
} // namespace brvl_lumaro
