/*
 * Connects interface components to the library of the synth they belong to. A popup is built from
 * the library's entries, and the id it returns is carried out by handleLumaroLibraryChoice, which
 * either calls the caller's load callbacks or adds the current shape as a new entry. Stepping and
 * file import reach the library the same way, through findLumaroLibrary. The library is looked up
 * afresh when a choice arrives, so an open menu keeps no pointer to it.
 */
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
LumaroLibrary* findLumaroLibrary (const juce::Component* component)
{
    SynthGuiInterface* gui = component != nullptr ? findParentSynthGuiInterface (component) : nullptr;
    SynthBase* synth = gui != nullptr ? gui->getSynth() : nullptr;
    return synth != nullptr ? &synth->getLibrary() : nullptr;
}

bool addFileToLumaroLibrary (const juce::Component* component, const juce::String& path, LumaroLibrary::Kind kind)
{
    LumaroLibrary* library = findLumaroLibrary (component);
    // Tested before the juce::File is made, since that class expects an absolute path.
    if (library == nullptr || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;
    // The import reports the entry's index and kind through these; callers are told just whether
    // it succeeded.
    int index = -1;
    LumaroLibrary::Kind found = kind;
    return importFileIntoLibrary (*library, file, index, found);
}

void stepLumaroLibraryEntry (const juce::Component* component, LumaroLibrary::Kind kind, const juce::String& current,
                             int step, const std::function<void (const LumaroLibrary::Entry&)>& load)
{
    const LumaroLibrary* library = findLumaroLibrary (component);
    if (library == nullptr)
        return;
    const int index = library->stepEntry (kind, current, step);
    // A copy is handed over, so the callback may change the library without pulling the entry from
    // under itself.
    if (index >= 0 && load)
        load (LumaroLibrary::Entry (library->entries (kind)[(size_t) index]));
}

PopupItems createLumaroLibraryItems (const LumaroLibrary& library, LumaroLibrary::Kind kind,
                                     const juce::String& current, bool canAdd)
{
    PopupItems items;
    items.addItem (kLibraryLoadFile, "Load File...");
    if (canAdd)
        items.addItem (kLibraryAdd, "Add to Library");
    const auto& entries = library.entries (kind);
    if (! entries.empty())
        items.addItem (-1, "");
    // An entry's place is coded in its id: the third one gets 1000 + 2 = 1002, which
    // handleLumaroLibraryChoice turns back into index 2.
    for (size_t i = 0; i < entries.size(); ++i)
        items.addItem (kLibraryFirstEntry + (int) i, entries[i].displayName().toStdString(),
                       entries[i].name == current);
    return items;
}

void handleLumaroLibraryChoice (SynthSection* section, LumaroLibrary::Kind kind, const juce::String& current,
                                int id, const std::function<void()>& loadFile,
                                const std::function<void (const LumaroLibrary::Entry&)>& loadEntry,
                                const std::function<void (nlohmann::json&)>& add)
{
    LumaroLibrary* library = findLumaroLibrary (section);
    if (library == nullptr)
        return;
    if (id == kLibraryLoadFile)
    {
        if (loadFile)
            loadFile();
    }
    else if (id == kLibraryAdd && add)
    {
        // The callback writes the shape into entry.data; the name and an extension for the kind
        // are filled in here before the entry is moved into the library. Kinds other than kLfos
        // get the wavetable extension.
        LumaroLibrary::Entry entry;
        entry.name = current;
        add (entry.data);
        entry.extension = LumaroLibrary::defaultExtension (kind == LumaroLibrary::kLfos ? LumaroLibrary::kLfos
                                                                                           : LumaroLibrary::kWavetables);
        library->addEntry (kind, std::move (entry));
    }
    else if (id >= kLibraryFirstEntry)
    {
        // The library may have changed while the menu was open.
        const auto& entries = library->entries (kind);
        // An index past the end, as after a removal, loads nothing.
        const size_t index = (size_t) (id - kLibraryFirstEntry);
        if (index < entries.size() && loadEntry)
            loadEntry (LumaroLibrary::Entry (entries[index]));
    }
}

void showLumaroLibraryPopup (SynthSection* section, juce::Component* anchor, LumaroLibrary::Kind kind,
                             const juce::String& current, std::function<void()> loadFile,
                             std::function<void (const LumaroLibrary::Entry&)> loadEntry,
                             std::function<void (nlohmann::json&)> add)
{
    const LumaroLibrary* library = findLumaroLibrary (section);
    if (library == nullptr || anchor == nullptr)
        return;
    const PopupItems items = createLumaroLibraryItems (*library, kind, current, (bool) add);
    // The choice arrives later, when the section may be gone; the lambda then does nothing. The
    // callbacks are captured by value for the same reason.
    juce::Component::SafePointer<SynthSection> safe (section);
    section->showPopupSelector (anchor, { 0, anchor->getHeight() }, items,
                                [safe, kind, current, loadFile, loadEntry, add] (int id) {
                                    if (safe != nullptr)
                                        handleLumaroLibraryChoice (safe.getComponent(), kind, current, id, loadFile,
                                                                   loadEntry, add);
                                });
}
} // namespace brvl_lumaro
