/*
 * Turns the fields of a patch into the text attributes of an "Extra" tree and reads them back. The
 * writer and the reader share the order of the numbers and the separators by convention only, so
 * the two must change together. Reading goes through splitters with an item limit and number
 * readers that mark bad values as NaN, and most lists are taken only if enough of their leading
 * numbers are finite. A missing or bad list usually leaves the patch's values alone, but the name,
 * modulation slots, kept bytes, glide flag, tune and tempo fall back to defaults.
 */
#include "hosted/stormhold/processor/ExtraBlock.h"

#include "engine/PatchFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
// Calls f (item) for each item between separators, empty ones included
// ("a;;b;" gives "a", "", "b", ""), and at most `limit` times: an attribute
// made of a million separators costs no more than the items a reader uses.
template <typename F>
void forEachItem (const juce::String& text, juce::juce_wchar separator, int limit, F&& f)
{
    auto start = text.getCharPointer();
    auto p = start;
    for (int n = 0; n < limit; ++n)
    {
        auto end = p;
        // The end-of-text test must come first; it is also what ends the last item, which has no
        // separator after it.
        while (! end.isEmpty() && *end != separator)
            ++end;
        f (juce::String (p, end));
        // Tested after the call, so a text that ends in a separator yields a final empty item, and
        // an empty text yields one empty item.
        if (end.isEmpty())
            return;
        p = end + 1;
    }
}

// The first `limit` items; `limit` + 1 tells "exactly n" apart from "more".
juce::StringArray splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator, int limit)
{
    // Items past the limit are dropped, not joined to the last one: "a:b:c:d" with limit 3 gives
    // a, b and c. A caller that wants exactly two parts therefore asks for three and checks the
    // size.
    juce::StringArray items;
    forEachItem (text, separator, limit, [&items] (const juce::String& item) { items.add (item); });
    return items;
}

// Only the first `count` values matter; longer lists pass. An empty list fails for the counts used
// here, which is how a missing attribute gets skipped.
bool allFinite (const std::vector<double>& values, size_t count)
{
    if (values.size() < count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;
    return true;
}

// A number as read; one too large for a float keeps the field's value.
float asFloat (double v, float fallback)
{
    // Tested before the cast, because converting a double outside float's range is undefined. 1e39
    // gives the fallback, and so does a NaN, for which the comparison is false.
    return std::abs (v) <= (double) std::numeric_limits<float>::max() ? (float) v : fallback;
}

juce::String joinNumbers (std::initializer_list<juce::String> items)
{
    juce::StringArray a;
    for (const auto& i : items)
        a.add (i);
    return a.joinIntoString (",");
}

juce::String intText (int v) { return juce::String (v); }

// Only texts the writer made, or lists of numbers, are read as lists.
std::vector<double> listOf (const juce::ValueTree& tree, const char* name)
{
    // An empty result fails allFinite, so callers need no separate test for a missing attribute.
    if (! tree.hasProperty (name))
        return {};
    return parseFloatList (tree.getProperty (name).toString());
}

void readCurveAttribute (const juce::ValueTree& tree, const juce::String& name, KeyCurve& curve)
{
    if (tree.hasProperty (name))
        parseCurvePoints (tree.getProperty (name).toString(), curve);
}

// "step" + n and "perf" + n: more than 16 items split at ";" or nothing is
// read; each of the first 16 a step of at least `numbers` numbers (a shorter
// one keeps its values), item 16 the loop.
template <typename Page, typename ReadStep>
void readPageAttribute (const juce::ValueTree& tree, const juce::String& name, size_t numbers, Page& page, ReadStep&& readStep)
{
    if (! tree.hasProperty (name))
        return;
    // Seventeen items are the 16 steps and the loop; whatever follows is ignored.
    const auto items = splitKeepingEmpty (tree.getProperty (name).toString(), ';', 17);
    // Without the loop item the whole attribute is refused, before any step is written.
    if (items.size() <= 16)
        return;
    // Steps are judged one by one, so a bad step keeps its old values while its neighbours are
    // still read.
    for (int k = 0; k < numPageSteps; ++k)
        if (const auto v = parseFloatList (items[k]); allFinite (v, numbers))
            readStep ((size_t) k, v);
    // The loop is judged on its own as well: if it is bad, the steps read above stay and the old
    // loop is kept.
    if (const auto v = parseFloatList (items[16]); allFinite (v, 2))
    {
        page.loopStart = truncatedInt (v[0], 0);
        page.loopEnd = truncatedInt (v[1], 15);
    }
}
} // namespace

//==============================================================================
double readFiniteNumber (const juce::String& text)
{
    // Gives callers a single failure value to test for, whichever sign of infinity or NaN the text
    // led to. Text without a number reads as 0 and so counts as valid, an empty list item
    // included.
    const double v = text.getDoubleValue();
    return std::isfinite (v) ? v : std::numeric_limits<double>::quiet_NaN();
}

int readLeadingInt (const juce::String& text)
{
    const auto v = readLeadingInteger (text);
    // Limited while still 64 bits wide: 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    return (int) std::clamp<juce::int64> (v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. The limit comes before the cast, which is
// undefined for a double outside int's range.
int truncatedInt (double value, int fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    return (int) std::clamp (std::trunc (value), (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

juce::String fixedNumber (double value, int digits)
{
    // Keeps "nan" and "inf" out of the written text; such a value is stored as 0.
    if (! std::isfinite (value))
        value = 0.0;
    // A value in float range has at most 39 digits before the point, so with a sign, the point and
    // 5 decimals, the most asked for here, 46 characters are enough.
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is a point everywhere and cannot be
    // confused with the commas between list items. 0.5 with 4 digits gives "0.5000".
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, digits);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

std::vector<double> parseFloatList (const juce::String& text, int maxItems)
{
    std::vector<double> values;
    // Without this the splitter would hand over one empty item, and the list would hold a single 0
    // instead of nothing.
    if (text.isEmpty())
        return values;
    // An item that is not finite stays in the list as a NaN, so the numbers after it keep their
    // positions.
    forEachItem (text, ',', maxItems, [&values] (const juce::String& item) { values.push_back (readFiniteNumber (item)); });
    return values;
}

// Reads up to five "x:y" points. A point is taken by its position in the text, and a malformed one
// such as "1:2:3" keeps the curve's old point without moving the others. The comma that
// formatCurvePoints leaves at the end makes a sixth item, which the limit of five drops.
void parseCurvePoints (const juce::String& text, KeyCurve& curve)
{
    const auto items = splitKeepingEmpty (text, ',', 5);
    for (int i = 0; i < 5 && i < items.size(); ++i)
    {
        const auto parts = splitKeepingEmpty (items[i], ':', 3);
        if (parts.size() != 2)
            continue;
        const double x = readFiniteNumber (parts[0]), y = readFiniteNumber (parts[1]);
        if (! std::isfinite (x) || ! std::isfinite (y))
            continue;
        curve.x[(size_t) i] = asFloat (x, curve.x[(size_t) i]);
        curve.y[(size_t) i] = asFloat (y, curve.y[(size_t) i]);
    }
}

// Two decimals mean that a point comes back rounded to 0.01: 0.256 is stored as "0.26".
juce::String formatCurvePoints (const KeyCurve& curve)
{
    juce::String text;
    for (size_t i = 0; i < 5; ++i)
        text << fixedNumber (curve.x[i], 2) << ":" << fixedNumber (curve.y[i], 2) << ",";
    return text;
}

//==============================================================================
juce::ValueTree writeExtraBlock (const Patch& s)
{
    // Attributes are set without an undo manager, hence the nullptr in each call.
    juce::ValueTree extra ("Extra");
    extra.setProperty ("name", juce::String::fromUTF8 (s.name.c_str()), nullptr);

    juce::StringArray macroNames;
    // The bar separates the names, so one inside a name would shift all later names on reading. It
    // is replaced for good: "A|B" comes back as "A/B".
    for (const auto& name : s.macroNames)
        macroNames.add (juce::String::fromUTF8 (name.c_str()).replaceCharacter ('|', '/'));
    extra.setProperty ("macroNames", macroNames.joinIntoString ("|"), nullptr);

    // One entry for each slot in use, "knob:slot:source:depth;", such as "12:0:3:0.50000;". Slots
    // with a negative source are left out; the reader resets all slots first, so a missing entry
    // means an empty slot.
    juce::String mods;
    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& r = s.mods[(size_t) k];
        for (int j = 0; j < 3; ++j)
            if (r.slots[(size_t) j].source >= 0)
                mods << k << ":" << j << ":" << r.slots[(size_t) j].source << ":" << fixedNumber (r.slots[(size_t) j].depth, 5) << ";";
        // The side-chain entry has "sc" in place of the slot number and two flag digits:
        // "12:sc:10;" scales the first slot flag but not the second.
        if (r.sideChain)
            mods << k << ":sc:" << (r.scaledBySideChain[0] ? "1" : "0") << (r.scaledBySideChain[1] ? "1" : "0") << ";";
    }
    extra.setProperty ("mods", mods, nullptr);

    // Unlike the knob entries these carry no slot number, so empty slots are written too: the
    // reader assigns them by position.
    juce::String amp;
    for (const auto& slot : s.ampMods.slots)
        amp << slot.source << ":" << fixedNumber (slot.depth, 5) << ";";
    extra.setProperty ("ampMod", amp, nullptr);

    for (int n = 0; n < 4; ++n)
    {
        const auto& e = s.env[(size_t) n];
        extra.setProperty ("env" + juce::String (n),
                           joinNumbers ({ intText (e.mode), intText (e.retrigger ? 1 : 0), intText (e.linearDecay ? 1 : 0),
                                          intText (e.loopCount), intText (e.loopShapeA), intText (e.loopShapeB) }),
                           nullptr);
        const auto& l = s.lfo[(size_t) n];
        // phaseB comes after the flag, not beside phaseA, because the reader also accepts lists of
        // four that end with the flag.
        extra.setProperty ("lfo" + juce::String (n),
                           joinNumbers ({ intText (l.curveA), intText (l.curveB), fixedNumber (l.phaseA, 4),
                                          intText (l.lfoFlag ? 1 : 0), fixedNumber (l.phaseB, 4) }),
                           nullptr);
        // Sixteen groups such as "0.5000,1,0;" and then the loop, such as "0,15", with no
        // separator after it. That makes the seventeen items readPageAttribute insists on.
        juce::String step;
        const auto& st = s.step[(size_t) n];
        for (int k = 0; k < numPageSteps; ++k)
            step << fixedNumber (st.values[(size_t) k], 4) << "," << (st.glide[(size_t) k] ? 1 : 0) << ","
                 << (st.ampMod[(size_t) k] ? 1 : 0) << ";";
        step << st.loopStart << "," << st.loopEnd;
        extra.setProperty ("step" + juce::String (n), step, nullptr);
        // The same layout with six numbers per step: both curves, both levels and the two
        // switches.
        juce::String perf;
        const auto& pf = s.perf[(size_t) n];
        for (int k = 0; k < numPageSteps; ++k)
            perf << pf.curveA[(size_t) k] << "," << pf.curveB[(size_t) k] << "," << fixedNumber (pf.levelA[(size_t) k], 3) << ","
                 << fixedNumber (pf.levelB[(size_t) k], 3) << "," << (pf.xfade[(size_t) k] ? 1 : 0) << ","
                 << (pf.ampMod[(size_t) k] ? 1 : 0) << ";";
        perf << pf.loopStart << "," << pf.loopEnd;
        extra.setProperty ("perf" + juce::String (n), perf, nullptr);
        extra.setProperty ("sync" + juce::String (n),
                           juce::String (s.syncNumerator[(size_t) n]) + "/" + juce::String (s.syncDenominator[(size_t) n]), nullptr);
    }

    for (int n = 0; n < 2; ++n)
    {
        const auto& f = s.fxSync[(size_t) n];
        extra.setProperty ("fxSync" + juce::String (n), joinNumbers ({ intText (f[0]), intText (f[1]), intText (f[2]), intText (f[3]) }),
                           nullptr);
    }
    extra.setProperty ("uniRange",
                       joinNumbers ({ fixedNumber (s.uniPitchRangeMin, 3), fixedNumber (s.uniPitchRangeMax, 3),
                                      intText (s.uniChordSpread ? 1 : 0) }),
                       nullptr);
    extra.setProperty ("bend", joinNumbers ({ fixedNumber (s.bendDown, 3), fixedNumber (s.bendUp, 3) }), nullptr);
    // Written only when there is something to keep; the reader clears the bytes if the attribute
    // is missing.
    if (! s.nmsvKeep.empty())
    {
        juce::String hex;
        // The padding keeps each byte at two digits, 10 as "0a"; the reader cuts the text into
        // pairs and would otherwise lose step.
        for (auto b : s.nmsvKeep)
            hex << juce::String::toHexString ((int) b).paddedLeft ('0', 2);
        extra.setProperty ("nmsvKeep", hex, nullptr);
    }
    extra.setProperty ("glideRate", s.glideRate ? 1 : 0, nullptr);
    extra.setProperty ("phase",
                       joinNumbers ({ fixedNumber (s.startPhase[0], 4), fixedNumber (s.startPhase[1], 4), fixedNumber (s.startPhase[2], 4),
                                      fixedNumber (s.startPhase[3], 4), intText (s.restartPhase ? 1 : 0) }),
                       nullptr);
    // One list of seven, the five oscillator entries first; the reader finds the filter entries at
    // index 5 and 6.
    extra.setProperty ("keytrack",
                       joinNumbers ({ intText (s.oscKeytrack[0]), intText (s.oscKeytrack[1]), intText (s.oscKeytrack[2]),
                                      intText (s.oscKeytrack[3]), intText (s.oscKeytrack[4]), intText (s.filterKeytrack[0]),
                                      intText (s.filterKeytrack[1]) }),
                       nullptr);
    // Attack and release alternate, ten numbers in all. The comma at the end adds an empty item
    // that the reader does not use.
    juce::String intEnv;
    for (size_t i = 0; i < 5; ++i)
        intEnv << fixedNumber (s.intEnvAttack[i], 4) << "," << fixedNumber (s.intEnvRelease[i], 4) << ",";
    extra.setProperty ("intEnv", intEnv, nullptr);
    extra.setProperty ("oscCurve", formatCurvePoints (s.oscCurve), nullptr);
    extra.setProperty ("fltCut0", formatCurvePoints (s.fltCut[0]), nullptr);
    extra.setProperty ("fltRes0", formatCurvePoints (s.fltRes[0]), nullptr);
    extra.setProperty ("fltCut1", formatCurvePoints (s.fltCut[1]), nullptr);
    extra.setProperty ("fltRes1", formatCurvePoints (s.fltRes[1]), nullptr);
    // Stored as numbers and not as fixed-digit text, so they are not rounded; that also bypasses
    // fixedNumber, hence the check for finite values here.
    extra.setProperty ("tune", (double) (std::isfinite (s.tune) ? s.tune : 0.0f), nullptr);
    extra.setProperty ("bpm", (double) (std::isfinite (s.bpm) ? s.bpm : 120.0f), nullptr);
    return extra;
}

//==============================================================================
void readExtraBlock (const juce::ValueTree& extra, Patch& s)
{
    // Without a valid tree the patch stays entirely as it was, so not even the defaults below are
    // applied.
    if (! extra.isValid())
        return;

    s.name = extra.hasProperty ("name") ? extra.getProperty ("name").toString().toStdString() : std::string ("Init");

    if (extra.hasProperty ("macroNames"))
    {
        // If the attribute is there, all eight names are replaced, and those beyond the end of the
        // text become empty.
        const auto names = splitKeepingEmpty (extra.getProperty ("macroNames").toString(), '|', 8);
        for (int i = 0; i < 8; ++i)
            s.macroNames[(size_t) i] = i < names.size() ? names[i].toStdString() : std::string();
    }

    // Done even when the attribute is missing, so no modulation of an earlier patch survives a
    // read.
    for (auto& m : s.mods)
        m.reset();
    // No item limit here, since the number of entries depends on the patch. A return in the
    // callback skips one entry only, and a later entry for the same slot overwrites an earlier
    // one.
    if (extra.hasProperty ("mods"))
        forEachItem (extra.getProperty ("mods").toString(), ';', std::numeric_limits<int>::max(), [&s] (const juce::String& entry) {
            // Four parts make a slot entry; asking for five exposes an entry with too many, which
            // is then ignored.
            const auto parts = splitKeepingEmpty (entry, ':', 5);
            if (parts.size() >= 2 && parts[1] == "sc")
            {
                const int k = readLeadingInt (parts[0]);
                if (k < 0 || k >= numKnobs)
                    return;
                auto& r = s.mods[(size_t) k];
                // The entry alone switches the side chain on. If its flags are not exactly two
                // characters, they stay as the reset left them.
                r.sideChain = true;
                if (parts.size() == 3 && parts[2].length() == 2)
                {
                    r.scaledBySideChain[0] = parts[2][0] == '1';
                    r.scaledBySideChain[1] = parts[2][1] == '1';
                }
            }
            else if (parts.size() == 4)
            {
                const int k = readLeadingInt (parts[0]), j = readLeadingInt (parts[1]);
                const double depth = readFiniteNumber (parts[3]);
                // Knob and slot numbers come from the text and become indexes, so they are checked
                // first. The source number is taken as it reads.
                if (k < 0 || k >= numKnobs || j < 0 || j > 2 || ! std::isfinite (depth))
                    return;
                s.mods[(size_t) k].slots[(size_t) j] = { readLeadingInt (parts[2]), asFloat (depth, 0.0f) };
            }
        });

    if (extra.hasProperty ("ampMod"))
    {
        // Reset only if the attribute exists; otherwise the patch keeps its amp slots, unlike the
        // knob slots above.
        s.ampMods.reset();
        // The writer's closing ";" would make a fourth, empty item; the limit of three leaves it
        // out.
        const auto entries = splitKeepingEmpty (extra.getProperty ("ampMod").toString(), ';', 3);
        for (int j = 0; j < 3 && j < entries.size(); ++j)
        {
            const auto parts = splitKeepingEmpty (entries[j], ':', 3);
            const double depth = parts.size() == 2 ? readFiniteNumber (parts[1]) : 0.0;
            // A malformed entry leaves its slot in the reset state and does not move the later
            // ones up.
            if (parts.size() == 2 && std::isfinite (depth))
                s.ampMods.slots[(size_t) j] = { readLeadingInt (parts[0]), asFloat (depth, 0.0f) };
        }
    }

    for (int n = 0; n < 4; ++n)
    {
        const auto suffix = juce::String (n);
        // The temporary string behind toRawUTF8 lives until the end of this initialiser, by which
        // time listOf has used it. All six numbers must be finite or the envelope keeps its
        // settings.
        if (const auto v = listOf (extra, ("env" + suffix).toRawUTF8()); allFinite (v, 6))
        {
            auto& e = s.env[(size_t) n];
            e.mode = truncatedInt (v[0], 0);
            e.retrigger = v[1] != 0.0;
            e.linearDecay = v[2] != 0.0;
            e.loopCount = truncatedInt (v[3], 0);
            e.loopShapeA = truncatedInt (v[4], 0);
            e.loopShapeB = truncatedInt (v[5], 1);
        }
        // Four numbers are enough, but a fifth that is present and not finite rejects the whole
        // list.
        if (const auto v = listOf (extra, ("lfo" + suffix).toRawUTF8()); allFinite (v, 4) && (v.size() < 5 || std::isfinite (v[4])))
        {
            auto& l = s.lfo[(size_t) n];
            // Limited here because the curve view hands these numbers on to the shape function
            // unchecked.
            l.curveA = std::clamp (truncatedInt (v[0], 0), 0, 34);
            l.curveB = std::clamp (truncatedInt (v[1], 0), 0, 34);
            l.phaseA = asFloat (v[2], l.phaseA);
            l.lfoFlag = v[3] != 0.0;
            // A list of four means a phase of 0, not the phase the patch held before.
            l.phaseB = v.size() >= 5 ? asFloat (v[4], l.phaseB) : 0.0f;
        }
        readPageAttribute (extra, "step" + suffix, 3, s.step[(size_t) n], [&st = s.step[(size_t) n]] (size_t k, const std::vector<double>& v) {
            st.values[k] = asFloat (v[0], st.values[k]);
            st.glide[k] = v[1] != 0.0;
            st.ampMod[k] = v[2] != 0.0;
        });
        // The curve numbers get no range limit here; the step editor limits them to 0..15 when it
        // draws.
        readPageAttribute (extra, "perf" + suffix, 6, s.perf[(size_t) n], [&pf = s.perf[(size_t) n]] (size_t k, const std::vector<double>& v) {
            pf.curveA[k] = truncatedInt (v[0], 1);
            pf.curveB[k] = truncatedInt (v[1], 5);
            pf.levelA[k] = asFloat (v[2], pf.levelA[k]);
            pf.levelB[k] = asFloat (v[3], pf.levelB[k]);
            pf.xfade[k] = v[4] != 0.0;
            pf.ampMod[k] = v[5] != 0.0;
        });
        if (extra.hasProperty ("sync" + suffix))
        {
            const auto parts = splitKeepingEmpty (extra.getProperty ("sync" + suffix).toString(), '/', 3);
            if (parts.size() == 2)
            {
                // Both parts are raised to at least 1, so "0/4" becomes 1/4 and the denominator
                // cannot be zero. Text without exactly one "/" leaves the pair as it was.
                s.syncNumerator[(size_t) n] = std::max (readLeadingInt (parts[0]), 1);
                s.syncDenominator[(size_t) n] = std::max (readLeadingInt (parts[1]), 1);
            }
        }
    }

    if (const auto v = listOf (extra, "intEnv"); allFinite (v, 10))
        for (size_t i = 0; i < 5; ++i)
        {
            // Undoes the alternation: i = 1 takes its attack from item 2 and its release from item
            // 3.
            s.intEnvAttack[i] = asFloat (v[2 * i], s.intEnvAttack[i]);
            s.intEnvRelease[i] = asFloat (v[2 * i + 1], s.intEnvRelease[i]);
        }
    // As with the modulator sync, values below 1 are raised to 1. One bad number among the four
    // leaves that whole set unchanged.
    for (int n = 0; n < 2; ++n)
        if (const auto v = listOf (extra, ("fxSync" + juce::String (n)).toRawUTF8()); allFinite (v, 4))
            for (size_t i = 0; i < 4; ++i)
                s.fxSync[(size_t) n][i] = std::max (truncatedInt (v[i], 1), 1);
    if (const auto v = listOf (extra, "uniRange"); allFinite (v, 3))
    {
        s.uniPitchRangeMin = asFloat (v[0], s.uniPitchRangeMin);
        s.uniPitchRangeMax = asFloat (v[1], s.uniPitchRangeMax);
        s.uniChordSpread = v[2] != 0.0;
    }
    if (const auto v = listOf (extra, "bend"); allFinite (v, 2))
    {
        s.bendDown = asFloat (v[0], s.bendDown);
        s.bendUp = asFloat (v[1], s.bendUp);
    }

    // Cleared first, so bytes of an earlier patch do not carry over when the attribute is missing.
    s.nmsvKeep.clear();
    if (extra.hasProperty ("nmsvKeep"))
    {
        const auto text = extra.getProperty ("nmsvKeep").toString();
        // Takes two digits per byte; an odd digit at the end is ignored.
        for (int i = 0; i + 1 < text.length(); i += 2)
            s.nmsvKeep.push_back ((std::uint8_t) text.substring (i, i + 2).getHexValue32());
        // The result has exactly two bytes or none: "0a1bff" keeps 0a and 1b, while "0a" alone is
        // dropped.
        if (s.nmsvKeep.size() >= 2)
            s.nmsvKeep.resize (2);
        else
            s.nmsvKeep.clear();
    }

    // Going through toString reads the attribute the same way whether the tree holds a number or
    // text. Missing or not finite means off, and any other value but 0 means on.
    const double glideRate = extra.hasProperty ("glideRate") ? readFiniteNumber (extra.getProperty ("glideRate").toString()) : 0.0;
    s.glideRate = std::isfinite (glideRate) && glideRate != 0.0;
    // Four start phases and the restart flag are taken together; with fewer than five finite
    // numbers none of them changes.
    if (const auto v = listOf (extra, "phase"); allFinite (v, 5))
    {
        for (size_t i = 0; i < 4; ++i)
            s.startPhase[i] = asFloat (v[i], s.startPhase[i]);
        s.restartPhase = v[4] != 0.0;
    }
    if (const auto v = listOf (extra, "keytrack"); allFinite (v, 7))
    {
        for (size_t i = 0; i < 5; ++i)
            s.oscKeytrack[i] = truncatedInt (v[i], 1);
        for (size_t i = 0; i < 2; ++i)
            s.filterKeytrack[i] = truncatedInt (v[5 + i], 1);
    }
    readCurveAttribute (extra, "oscCurve", s.oscCurve);
    readCurveAttribute (extra, "fltCut0", s.fltCut[0]);
    readCurveAttribute (extra, "fltRes0", s.fltRes[0]);
    readCurveAttribute (extra, "fltCut1", s.fltCut[1]);
    readCurveAttribute (extra, "fltRes1", s.fltRes[1]);

    // Set before reading, so a missing or unusable tune gives 0 and not the previous patch's
    // value. The tempo below falls back to 120 in the same way.
    s.tune = 0.0f;
    if (extra.hasProperty ("tune"))
        if (const double t = readFiniteNumber (extra.getProperty ("tune").toString()); std::isfinite (t))
            s.tune = asFloat (t, 0.0f);
    s.bpm = 120.0f;
    if (extra.hasProperty ("bpm"))
        if (const double b = readFiniteNumber (extra.getProperty ("bpm").toString()); std::isfinite (b))
            s.bpm = asFloat (b, 120.0f);
}
} // namespace brvl_stormhold
