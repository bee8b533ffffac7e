#pragma once

// The popup of module types for an empty rack row or mixer slot, grouped as
// the module browser groups them, whole sub-instruments in a submenu of their
// own. An item's id is its entry's position in the list plus one.

#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace brvl_pomerill
{
juce::PopupMenu buildModuleTypeMenu (const std::vector<PomerillProcessor::Choice>& choices, bool forEffects);
juce::PopupMenu buildGroupedTypeMenu (const std::vector<PomerillProcessor::Choice>& choices, const std::vector<int>& categories,
                                      const std::function<bool (const PomerillProcessor::Choice&)>& filter);
bool isFilterType (const PomerillProcessor::Choice& choice);

class PomerillEditor;
// The menu of a loaded rack row or insert slot: "Open / Close" its card,
// "Replace..." its module, "Remove" it (after its card is closed). Nothing is
// done once `target`, which lives inside the editor, is gone.
void showModuleActionMenu (juce::Component& target, PomerillEditor& editor, int moduleId, const juce::String& title,
                           std::function<void()> replace, std::function<void()> remove);
} // namespace brvl_pomerill
