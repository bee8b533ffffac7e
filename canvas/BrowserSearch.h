#pragma once

// The module browser's search: terms, scoring and the result rows. Pure.
//
// Threads: message thread (reads the registry and the hosted plug-in entries).

#include "canvas/SidebarRows.h"

struct SidebarSearchHit
{
    int score = 0; // 0 name, 1 tags, 2 description only
    SidebarRow row;
};

// Lower-cased terms split at spaces; a run in double quotes is one term (its
// quotes removed, so it matches as a phrase); empty terms are dropped.
juce::StringArray searchTerms (const juce::String& searchText);

// The worst place any term was found: 0 in the name, 1 in the tags, 2 in the
// description; -1 when some term is found nowhere. Texts are compared
// lower-cased, as plain substrings.
int searchScore (const juce::StringArray& terms, const juce::String& name, const juce::String& tags,
                 const juce::String& description);

// Every matching hosted plug-in and listed module type, best first: hits found
// only in the description are dropped when any better hit exists, then a
// stable sort by score and by label in natural order.
std::vector<SidebarSearchHit> findSearchHits (const juce::String& searchText, const BrowserSources& sources);

// Appends the summary row and the hit rows from y0 for a list width W; returns
// the running y below the last row.
int layoutSearchRows (std::vector<SidebarRow>& rows, const std::vector<SidebarSearchHit>& hits, int y0, int width);
