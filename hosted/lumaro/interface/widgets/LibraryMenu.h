#pragma once

// The in-patch library as the sections that load shapes reach it: the
// library of the synth behind a component, stepping through one kind of
// entry, adding a chosen file, and the menu of "Load File...", "Add to
// Library" and the entries. Message thread; a component outside an editor
// reaches no library and every call does nothing.

#include "hosted/lumaro/interface/widgets/PopupItems.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

#include <functional>

namespace juce
{
class Component;
}

namespace brvl_lumaro
{
class SynthSection;

enum LibraryMenuId
{
    kLibraryLoadFile = 1,
    kLibraryAdd = 2,
    kLibraryFirstEntry = 1000
};

LumaroLibrary* findLumaroLibrary (const juce::Component* component);
// True when the file was taken into the library.
bool addFileToLumaroLibrary (const juce::Component* component, const juce::String& path, LumaroLibrary::Kind kind);
void stepLumaroLibraryEntry (const juce::Component* component, LumaroLibrary::Kind kind, const juce::String& current,
                             int step, const std::function<void (const LumaroLibrary::Entry&)>& load);

// The menu's items for a kind (the add item only with an add callback).
PopupItems createLumaroLibraryItems (const LumaroLibrary& library, LumaroLibrary::Kind kind,
                                     const juce::String& current, bool canAdd);
// Carries out a chosen id; what the section's menu calls back.
void handleLumaroLibraryChoice (SynthSection* section, LumaroLibrary::Kind kind, const juce::String& current,
                                int id, const std::function<void()>& loadFile,
                                const std::function<void (const LumaroLibrary::Entry&)>& loadEntry,
                                const std::function<void (nlohmann::json&)>& add);
void showLumaroLibraryPopup (SynthSection* section, juce::Component* anchor, LumaroLibrary::Kind kind,
                             const juce::String& current, std::function<void()> loadFile,
                             std::function<void (const LumaroLibrary::Entry&)> loadEntry,
                             std::function<void (nlohmann::json&)> add);
} // namespace brvl_lumaro
