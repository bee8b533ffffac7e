/*
 * Builds the nested popups for choosing a module type and the action menu of a loaded one. The
 * type menu puts hosted plugins in a flat submenu and passes the rest through the grouped builder,
 * with a filter selecting what each submenu shows. Every submenu is built from the same full list,
 * so an item id means the same choice wherever it was picked.
 */
#include "hosted/pomerill/editor/PomerillMenus.h"

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "canvas/ModuleGroups.h"

namespace brvl_pomerill
{
namespace
{
const ModuleInfo* registered (const juce::String& id)
{
    for (auto& entry : getModuleRegistry())
        if (entry.info.id == id)
            return &entry.info;
    return nullptr;
}
} // namespace

// A choice missing from the registry counts as no filter, so the effects menu lists it under
// "Effects" unless it is hosted.
bool isFilterType (const PomerillProcessor::Choice& choice)
{
    const auto* info = registered (choice.id);
    return info != nullptr && info->category == filters;
}

// The categories only set the order of the groups; what appears is up to the filter. Groups of the
// given categories come first, the others follow in the order they were first met, and groups
// without items are left out.
juce::PopupMenu buildGroupedTypeMenu (const std::vector<PomerillProcessor::Choice>& choices, const std::vector<int>& categories,
                                      const std::function<bool (const PomerillProcessor::Choice&)>& filter)
{
    juce::StringArray preferred;
    for (int c : categories)
        preferred.addArray (groupNamesOfCategory (c));

    juce::StringArray used;
    std::map<juce::String, juce::PopupMenu> groups;
    for (size_t i = 0; i < choices.size(); ++i)
    {
        // The index keeps counting over rejected choices: if only entries 0 and 2 pass, their ids
        // are 1 and 3. Ids cannot start at 0, which a JUCE menu returns when it is dismissed.
        const auto& choice = choices[i];
        if (! filter (choice))
            continue;
        // "More" stays in place for a choice the registry does not know.
        juce::String group = "More";
        if (const auto* info = registered (choice.id))
            group = choice.id == "fx.externalplugin" ? juce::String ("VST3") : moduleGroupName (*info);
        groups[group].addItem ((int) i + 1, choice.name);
        used.addIfNotAlreadyThere (group);
    }

    juce::PopupMenu menu;
    for (auto& name : preferred)
        if (used.contains (name))
        {
            menu.addSubMenu (name, groups[name]);
            // Removing the name stops a group that two categories share from being added twice,
            // and leaves only the unplaced groups for the loop below.
            used.removeString (name);
        }
    for (auto& name : used)
        menu.addSubMenu (name, groups[name]);
    return menu;
}

juce::PopupMenu buildModuleTypeMenu (const std::vector<PomerillProcessor::Choice>& choices, bool forEffects)
{
    juce::PopupMenu plugins;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].hosted)
            plugins.addItem ((int) i + 1, choices[i].name);

    juce::PopupMenu menu;
    if (forEffects)
    {
        // The two filters are exact opposites for built-in choices, so each lands in either
        // "Effects" or "Filters", never both.
        menu.addSubMenu ("Effects", buildGroupedTypeMenu (choices, { effects, utilities }, [] (const auto& c) {
                             return ! c.hosted && ! isFilterType (c);
                         }));
        menu.addSubMenu ("Filters", buildGroupedTypeMenu (choices, { filters }, [] (const auto& c) {
                             return ! c.hosted && isFilterType (c);
                         }));
        menu.addSubMenu ("Effect Plugins", plugins);
    }
    else
    {
        menu.addSubMenu ("Sound Generation", buildGroupedTypeMenu (choices, { soundGeneration, utilities }, [] (const auto& c) {
                             return ! c.hosted;
                         }));
        menu.addSubMenu ("Synth Plugins", plugins);
    }
    return menu;
}

// Returns at once; the choice arrives later in the callback, which therefore owns copies of the
// title and both functions. Both must be callable, as they are invoked without a test.
void showModuleActionMenu (juce::Component& target, PomerillEditor& editor, int moduleId, const juce::String& title,
                           std::function<void()> replace, std::function<void()> remove)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Open / Close");
    menu.addItem (2, "Replace...");
    menu.addItem (3, "Remove");
    juce::Component::SafePointer<juce::Component> safe (&target);
    auto* ed = &editor;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe, ed, moduleId, title, replace = std::move (replace), remove = std::move (remove)] (int k) {
                            // This test must precede any use of ed, a raw pointer that is good
                            // only as long as the target inside the editor exists. A dismissed
                            // menu gives 0 and matches no branch.
                            if (safe == nullptr)
                                return;
                            if (k == 1)
                                ed->toggleSlotCard (moduleId, title);
                            else if (k == 2)
                                replace();
                            else if (k == 3)
                            {
                                // The card goes first so that it is not left open on a removed
                                // module; the refresh comes last to show the emptied place.
                                ed->closeSlotCard (moduleId);
                                remove();
                                ed->refreshWindows();
                            }
                        });
}
} // namespace brvl_pomerill
