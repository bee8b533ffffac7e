/*
 * Turns a list of spectral edits into one line of XML text and back, and words each edit as a
 * short label for display. Writing nests region and note elements inside one element per edit,
 * under a single root. Reading walks the same shape but holds it to limits per outline, per edit
 * and per list, reporting what it drops for a limit through StateNoteScope::note and keeping what
 * came before. The table of operation names serves both directions, so text written here reads
 * back to the same kinds.
 */
#include "modules/spectral/ResynthEditText.h"
#include "modules/spectral/SpectrogramView.h"

#include "engine/PatchFiles.h"

#include <cmath>
#include <cstdio>

namespace brimvale::spectral
{
namespace
{
// Indexed by the value of EditKind, so the order must follow the enum. The strings are also what
// saved text holds: after a rename, edits saved under the old name would no longer be recognised
// and would be skipped on reading.
const char* const opNames[] = { "delete",        "keep",       "gain",         "transpose",  "reverse",
                                "rotate",        "smear",      "noteRemove",   "noteGain",   "noteTranspose",
                                "noteUnison",    "noteFundOnly", "noteNoFund", "noteOddOnly" };
constexpr int numOps = (int) (sizeof (opNames) / sizeof (opNames[0]));
// Catches a kind added or removed without its name, as long as oddHarmonicsOnly stays the last
// enumerator. It can't catch two names swapped.
static_assert (numOps == (int) EditKind::oddHarmonicsOnly + 1);


// Six significant digits without trailing zeros: 3.0 gives "3" and -1.5 gives "-1.5".
juce::String general (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

// A missing attribute, a NaN, an infinity or a huge value all become 0. The 1e30 bound lies below
// the largest float (about 3.4e38), so the cast can't overflow.
float finiteAttribute (const juce::XmlElement& e, const char* name)
{
    const double v = e.getDoubleAttribute (name, 0.0);
    return std::isfinite (v) && std::abs (v) < 1.0e30 ? (float) v : 0.0f;
}

float parseNumber (const juce::String& token)
{
    const double v = token.getDoubleValue();
    return std::isfinite (v) && std::abs (v) < 1.0e30 ? (float) v : 0.0f;
}

// JUCE appends a child by walking its list to the end, so the children are
// made last first and put at the front: a long note track is written in time
// proportional to its length.
juce::XmlElement* regionElement (const Region& r)
{
    auto* e = new juce::XmlElement ("R");
    e->setAttribute ("t0", (double) r.t0);
    e->setAttribute ("t1", (double) r.t1);
    e->setAttribute ("f0", (double) r.f0);
    e->setAttribute ("f1", (double) r.f1);
    if (r.hasOutline())
    {
        // Points are rounded as they are written, x to four decimals and y to two, so 0.123456 is
        // stored as 0.1235. On reading, the bounds are worked out again from these rounded points.
        juce::StringArray points;
        for (const auto& p : r.outline)
            points.add (juce::String (p.x, 4) + "," + juce::String (p.y, 2));
        e->setAttribute ("shape", points.joinIntoString (" "));
    }
    return e;
}

// The caller takes over the returned element by adding it to a parent. Notes go in before regions,
// and each list is walked backwards, so the finished element holds regions first, then notes, both
// in their original order.
juce::XmlElement* editElement (const EditStep& edit)
{
    auto* e = new juce::XmlElement ("E");
    e->setAttribute ("op", editOpName (edit.kind));
    // A zero amount can be left out because the reader takes a missing attribute as 0.
    if (edit.amount != 0.0f)
        e->setAttribute ("a", (double) edit.amount);
    if (edit.amount2 != 0.0f)
        e->setAttribute ("b", (double) edit.amount2);
    for (auto p = edit.notes.rbegin(); p != edit.notes.rend(); ++p)
    {
        auto* n = new juce::XmlElement ("N");
        n->setAttribute ("t", (double) p->time);
        n->setAttribute ("f", (double) p->fundamental);
        e->prependChildElement (n);
    }
    for (auto r = edit.regions.rbegin(); r != edit.regions.rend(); ++r)
        e->prependChildElement (regionElement (*r));
    return e;
}

void noteTooManyRegions()
{
    StateNoteScope::note ("has an edit of more than " + juce::String (maxRegionsPerEdit)
                          + " regions; the regions after those were left out.");
}

void readChildren (const juce::XmlElement& e, std::vector<Region>& regions, std::vector<NotePoint>& note)
{
    for (auto* r : e.getChildWithTagNameIterator ("R"))
    {
        if ((int) regions.size() >= maxRegionsPerEdit)
        {
            // Noted once for the edit, not once for each region dropped.
            noteTooManyRegions();
            break;
        }
        regions.push_back (readRegionXml (*r));
    }
    for (auto* n : e.getChildWithTagNameIterator ("N"))
        note.push_back ({ finiteAttribute (*n, "t"), finiteAttribute (*n, "f") });
}
} // namespace

juce::String editOpName (EditKind kind)
{
    const int i = (int) kind;
    return i >= 0 && i < numOps ? opNames[i] : "";
}

// The match is exact, including case. On failure kind keeps the value it had.
bool editOpFromName (const juce::String& name, EditKind& kind)
{
    for (int i = 0; i < numOps; ++i)
        if (name == opNames[i])
        {
            kind = (EditKind) i;
            return true;
        }
    return false;
}

// Adds the plus sign that printf formatting omits: 3 gives "+3", -3 gives "-3" and 0 stays "0".
juce::String formatSigned (float value) { return (value > 0.0f ? "+" : "") + general (value); }

juce::String describeEdit (const EditStep& e)
{
    juce::String prefix, suffix;
    // Note kinds open with the name of the note at the track's first point. Region kinds mention a
    // count only when it isn't one, so an edit without regions reads "(0 regions)".
    if (e.isNoteKind())
        prefix = "note " + noteNameOf (e.notes.empty() ? 0.0f : noteFundamentalAt (e.notes, e.notes.front().time)) + ": ";
    else if (e.regions.size() != 1)
        suffix = " (" + juce::String ((int) e.regions.size()) + " regions)";
    const juce::String degree (juce::CharPointer_UTF8 ("\xc2\xb0"));
    switch (e.kind)
    {
        case EditKind::remove: return "Delete" + suffix;
        case EditKind::keep: return "Keep" + suffix;
        case EditKind::gain: return "Gain " + formatSigned (e.amount) + " dB" + suffix;
        case EditKind::transpose: return "Transpose " + formatSigned (e.amount) + " st" + suffix;
        case EditKind::reverse: return "Reverse" + suffix;
        case EditKind::rotate: return "Rotate " + juce::String (juce::roundToInt (e.amount)) + degree + suffix;
        case EditKind::smear: return "Smear " + juce::String (juce::roundToInt (e.amount)) + " ms" + suffix;
        case EditKind::noteRemove: return prefix + "Remove";
        case EditKind::noteGain: return prefix + "Gain " + formatSigned (e.amount) + " dB";
        case EditKind::noteTranspose: return prefix + "Transpose " + formatSigned (e.amount) + " st";
        case EditKind::noteUnison:
            return prefix + "Unison " + juce::String ((int) e.amount) + " x " + general (e.amount2) + " ct";
        case EditKind::fundamentalOnly: return prefix + "Fundamental Only";
        case EditKind::noFundamental: return prefix + "No Fundamental";
        case EditKind::oddHarmonicsOnly: return prefix + "Odd Harmonics Only";
    }
    return {};
}

// Makes the bounds the box around the outline: points (1, 200), (3, 100) and (2, 400) give t0 1,
// t1 3, f0 100, f1 400. Fewer than three points enclose no area, so they are dropped and the
// bounds stay as the caller set them.
void updateRegionBounds (Region& r)
{
    if (r.outline.size() < 3)
    {
        r.outline.clear();
        return;
    }
    r.t0 = r.t1 = r.outline.front().x;
    r.f0 = r.f1 = r.outline.front().y;
    for (const auto& p : r.outline)
    {
        r.t0 = std::min (r.t0, p.x);
        r.t1 = std::max (r.t1, p.x);
        r.f0 = std::min (r.f0, p.y);
        r.f1 = std::max (r.f1, p.y);
    }
}

Region readRegionXml (const juce::XmlElement& e)
{
    Region r;
    // These bounds last only if the region has no usable outline; otherwise updateRegionBounds
    // replaces them at the end.
    r.t0 = finiteAttribute (e, "t0");
    r.t1 = finiteAttribute (e, "t1");
    r.f0 = finiteAttribute (e, "f0");
    r.f1 = finiteAttribute (e, "f1");
    // Point by point through the text, and no further than an outline may go.
    const auto shape = e.getStringAttribute ("shape");
    auto p = shape.getCharPointer();
    for (; ! p.isEmpty() && (int) r.outline.size() < maxOutlinePoints;)
    {
        while (*p == ' ')
            ++p;
        auto end = p, comma = p;
        bool hasComma = false;
        while (! end.isEmpty() && *end != ' ')
        {
            // Only the first comma splits a point into x and y.
            if (! hasComma && *end == ',')
            {
                hasComma = true;
                comma = end;
            }
            ++end;
        }
        // A token without a comma is passed over and doesn't count towards the limit.
        if (hasComma)
            r.outline.push_back (
                { parseNumber (juce::String (p, comma)), parseNumber (juce::String (comma + 1, end)) });
        // Now at a space or the end of the text, so the next pass moves on or the loop ends.
        p = end;
    }
    // Text remains here only if the limit stopped the loop. A comma in it means a point was lost;
    // trailing spaces alone raise no note.
    for (; ! p.isEmpty(); ++p)
        if (*p == ',')
        {
            StateNoteScope::note ("has a region of more than " + juce::String (maxOutlinePoints)
                                  + " outline points; the points after those were left out.");
            break;
        }
    updateRegionBounds (r);
    return r;
}

// No edits give an empty string, which readEditState turns back into an empty state.
juce::String writeEditState (const ResynthEditState& state)
{
    if (state.edits.empty())
        return {};
    juce::XmlElement root ("SpectralResynth");
    root.setAttribute ("version", "2");
    for (auto edit = state.edits.rbegin(); edit != state.edits.rend(); ++edit)
        root.prependChildElement (editElement (*edit));
    return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

ResynthEditState readEditState (const juce::String& text)
{
    ResynthEditState state;
    if (text.isEmpty())
        return state;
    // Bounded as every module state of a patch is (a long note track of a
    // long sound, in every edit made on it, is a few megabytes).
    if ((juce::int64) text.getNumBytesAsUTF8() > getPatchLimits().maxStateBytes)
    {
        StateNoteScope::note ("is too large to read; its edits were left out.");
        return state;
    }
    auto root = parseXmlSafely (text);
    if (root == nullptr || ! root->hasTagName ("SpectralResynth"))
        return state;

    size_t outlinePoints = 0, regionCount = 0;
    for (auto* e : root->getChildWithTagNameIterator ("E"))
    {
        if ((int) state.edits.size() >= maxEdits)
        {
            StateNoteScope::note ("holds more than " + juce::String (maxEdits) + " edits; those after the first "
                                  + juce::String (maxEdits) + " were left out.");
            break;
        }
        EditStep step;
        // An unknown operation is skipped without a note, and the edits after it are still read.
        if (! editOpFromName (e->getStringAttribute ("op"), step.kind))
            continue;
        step.amount = finiteAttribute (*e, "a");
        step.amount2 = finiteAttribute (*e, "b");
        readChildren (*e, step.regions, step.notes);
        size_t stepPoints = 0;
        for (const auto& region : step.regions)
            stepPoints += region.outline.size();
        // Stops instead of skipping ahead. With a limit of 1000 and 900 points already taken, an
        // edit of 150 ends the reading, even if the next one has only 10.
        if (outlinePoints + stepPoints > (size_t) maxOutlinePointsInList)
        {
            StateNoteScope::note ("holds edits of more than " + juce::String (maxOutlinePointsInList)
                                  + " outline points in all; the edits from the one past that on were left out.");
            break;
        }
        if (regionCount + step.regions.size() > (size_t) maxRegionsInList)
        {
            StateNoteScope::note ("holds edits of more than " + juce::String (maxRegionsInList)
                                  + " regions in all; the edits from the one past that on were left out.");
            break;
        }
        // Totals grow only once an edit has passed both checks, and before the move below empties
        // the step.
        outlinePoints += stepPoints;
        regionCount += step.regions.size();
        state.edits.push_back (std::move (step));
    }

    // The older form keeps its regions as B elements directly under the root. They are gathered
    // into at most two steps, one removing and one keeping, chosen by the "keep" attribute.
    EditStep removed, kept;
    removed.kind = EditKind::remove;
    kept.kind = EditKind::keep;
    for (auto* b : root->getChildWithTagNameIterator ("B"))
    {
        auto& regions = (b->getIntAttribute ("keep") != 0 ? kept : removed).regions;
        if ((int) regions.size() < maxRegionsPerEdit)
            regions.push_back (readRegionXml (*b));
        else
            noteTooManyRegions();
    }
    // The older form's regions come after the edits, within the same limits.
    for (auto* step : { &removed, &kept })
    {
        // Without this, text with no B elements would gain two edits that have no regions.
        if (step->regions.empty())
            continue;
        if ((int) state.edits.size() >= maxEdits
            || outlinePoints + (size_t) outlinePointsOf ({ *step }) > (size_t) maxOutlinePointsInList
            || regionCount + step->regions.size() > (size_t) maxRegionsInList)
        {
            StateNoteScope::note ("holds more than its edits can; the older form's regions were left out.");
            // If the remove step doesn't fit, the keep step isn't tried either.
            break;
        }
        outlinePoints += (size_t) outlinePointsOf ({ *step });
        regionCount += step->regions.size();
        state.edits.push_back (std::move (*step));
    }
    return state;
}
} // namespace brimvale::spectral
