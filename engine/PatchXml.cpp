// The processor's side of patches: the patch XML writer and reader, and the
// patch files, streams and archives built on them.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/FileBytes.h"
#include "engine/HostedPlugins.h"
#include "engine/LegacyMigration.h"
#include "engine/ModuleState.h"
#include "engine/NestedInstances.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "engine/Theme.h"
#include "engine/XmlAttributes.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace
{
// The writer names the root element with this, and both readPatchXml and loadPatchFromZip refuse a
// document whose root differs, so changing it would shut out patches saved before.
const char* const rootTag = "BrimvalePatch";
// A stored tempo is read within the range the tempo box offers.
constexpr double minTempo = 20.0, maxTempo = 400.0;
// Module positions are clamped to this distance from the origin on either side, 16777216 units,
// which leaves plenty of room in an int for later sums on x and y.
constexpr int maxCanvasCoordinate = 1 << 24;

// Module 7 of type "a.b" in "flac" format gives "samples/7_a_b.flac". The writer calls this twice,
// to reserve the name and to store the entry, so both calls must build the same text.
juce::String embeddedSamplePath (int id, const juce::String& typeId, const juce::String& format)
{
    return "samples/" + juce::String (id) + "_" + typeId.replaceCharacter ('.', '_') + "." + format;
}

// Names a module in report sentences, as in "module 7 (a.b)". A null info is tolerated and shows
// as "?".
juce::String describe (int id, const ModuleInfo* info)
{
    return "module " + juce::String (id) + " (" + (info != nullptr ? info->id : juce::String ("?")) + ")";
}

// The singular form is taken for exactly 1, so 0 reads as "0 modules". The caller passes whole
// phrases, verb included, where the verb has to agree with the count.
juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}

// An absent attribute returns the fallback as it is, without clamping it. A present one is parsed
// in 64 bits and clamped before the cast, so "99999999999" with hi at INT_MAX becomes INT_MAX and
// does not wrap to an unrelated number.
int readInt (const juce::XmlElement& e, const char* name, int fallback, int lo, int hi)
{
    if (! e.hasAttribute (name))
        return fallback;
    return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, readLeadingInteger (e.getStringAttribute (name)));
}


// What one read skipped, corrected or could not restore, turned into plain
// sentences at the end.
struct LoadReport
{
    // Caps two lists separately: the unknown types that get a sentence each, and the per-module
    // notes. A damaged file with hundreds of problems therefore still gives a report of readable
    // length.
    static constexpr int maxListed = 8;

    // Types from a file can be any text: only a short form goes into a sentence.
    static juce::String shortType (const juce::String& type)
    {
        // A name of 60 characters becomes its first 48 plus "...". The result is also the key of
        // unknownTypes, so two long names that agree in their first 48 characters are counted as
        // one type.
        return type.length() > 48 ? type.substring (0, 48) + "..." : type;
    }

    std::map<juce::String, int> unknownTypes;
    // Holds, for each type, how many modules were skipped and why. One reason is kept per type: a
    // later refusal of the same type raises the count and replaces the text.
    std::map<juce::String, std::pair<int, juce::String>> refusedTypes;
    int excessModules = 0, excessCables = 0, excessLinks = 0;
    int newIds = 0;
    int correctedValues = 0;
    int droppedCables = 0, repeatedCables = 0, droppedLinks = 0;
    bool tempoCorrected = false;
    double tempo = 120.0;
    juce::StringArray notes;

    // Builds the text from the counters without changing them. Modules come first, then values and
    // tempo, the notes, cables and links. A read that skipped and corrected nothing gives an empty
    // list, which is how callers can tell there is nothing to show.
    juce::StringArray sentences() const
    {
        juce::StringArray out;
        if (unknownTypes.size() <= maxListed)
        {
            for (auto& [type, n] : unknownTypes)
                out.add ("Skipped " + plural (n, "module", "modules") + " of the unknown module type \"" + type + "\".");
        }
        else
        {
            // More than eight unknown types share one sentence with the total and the first three
            // names in map order. Nine types with two modules each read as "Skipped 18 modules of
            // 9 unknown module types, among them ...".
            int total = 0;
            juce::StringArray some;
            for (auto& [type, n] : unknownTypes)
            {
                total += n;
                if (some.size() < 3)
                    some.add ("\"" + type + "\"");
            }
            out.add ("Skipped " + plural (total, "module", "modules") + " of "
                     + juce::String ((int) unknownTypes.size()) + " unknown module types, among them "
                     + some.joinIntoString (", ") + ".");
        }
        for (auto& [type, entry] : refusedTypes)
            out.add ("Skipped " + plural (entry.first, "module", "modules") + " of the type \"" + type + "\". "
                     + entry.second);
        if (excessModules > 0)
            out.add ("The patch holds too many modules; " + plural (excessModules, "module was", "modules were")
                     + " skipped.");
        if (newIds > 0)
            out.add (plural (newIds, "module had a missing, repeated or out-of-range id and was",
                             "modules had missing, repeated or out-of-range ids and were")
                     + " given a new one.");
        if (correctedValues > 0)
            out.add (plural (correctedValues, "value was", "values were") + " not a number or out of range and "
                     + (correctedValues == 1 ? "was" : "were") + " corrected.");
        if (tempoCorrected)
            out.add ("The tempo was not usable and was set to " + juce::String (tempo) + " BPM.");
        // The first eight notes appear as written and the rest only as a number: 11 notes give
        // eight sentences and a closing one that counts 3.
        for (int i = 0; i < juce::jmin (notes.size(), maxListed); ++i)
            out.add (notes[i]);
        if (notes.size() > maxListed)
            out.add (plural (notes.size() - maxListed, "further module", "further modules")
                     + " lost a sample or a saved state.");
        if (droppedCables > 0)
            out.add (plural (droppedCables, "cable named a module that does not exist and was",
                             "cables named modules that do not exist and were")
                     + " dropped.");
        if (repeatedCables > 0)
            out.add (plural (repeatedCables, "repeated cable was", "repeated cables were") + " dropped.");
        if (excessCables > 0)
            out.add ("The patch holds too many cables; " + plural (excessCables, "cable was", "cables were")
                     + " skipped.");
        if (droppedLinks > 0)
            out.add (plural (droppedLinks, "modulation link named a module that does not exist and was",
                             "modulation links named modules that do not exist and were")
                     + " dropped.");
        if (excessLinks > 0)
            out.add ("The patch holds too many modulation links; " + plural (excessLinks, "link was", "links were")
                     + " skipped.");
        return out;
    }
};

// The patch being read, complete before it replaces the current one.
struct StagedPatch
{
    // Owns the instances while the patch is staged. byId holds plain pointers into them, so an
    // instance that is given up must leave byId as well.
    std::vector<std::shared_ptr<ModuleInstance>> modules;
    std::vector<Cable> cables;
    std::vector<ParamCable> paramCables;
    // Holds just the modules that kept their id from the file. A module given a fresh id is
    // absent, so cables and links that name a repeated id reach the first module that had it.
    std::map<int, ModuleInstance*> byId;
    // Old and new parameter names for each kept module id, recorded while modules are read and
    // used by readLinks, since links name their target parameter by its stored name.
    std::map<int, std::vector<std::pair<juce::String, juce::String>>> renames;
    int nextModuleId = 1;
    double tempo = 120.0;
    // Index and value of the host modulation parameters, held back until the staged patch is
    // committed so that a read that breaks off leaves the parameters alone.
    std::vector<std::pair<int, float>> hostValues;
    // Points into the XML document being read, which has to outlive the staged patch. Null means
    // the theme is left as it is.
    const juce::XmlElement* colours = nullptr;

    // Lookups that keep reading linear in the number of cables and links.
    using Key = std::tuple<int, juce::String, int, juce::String>;
    std::set<Key> cableKeys;
    // Maps a link to its position in paramCables. A position stays right when the vector grows and
    // moves its elements, where a pointer would not.
    std::map<Key, size_t> linkIndex;

    ModuleInstance* find (int id) const
    {
        auto it = byId.find (id);
        return it != byId.end() ? it->second : nullptr;
    }
};

// Later steps override earlier ones: first the values in the file, then missingValue for
// parameters the file does not mention, and last the extra values the migration asks for. Needs a
// non-null module and info.
void readParameters (const juce::XmlElement& element, ModuleInstance& instance, const LegacyMigration& migration,
                     LoadReport& report)
{
    auto& module = *instance.module;
    const auto& info = *instance.info;
    std::set<juce::String> seen;

    for (auto* param : element.getChildWithTagNameIterator ("Param"))
    {
        auto id = param->getStringAttribute ("id");
        // The first matching rename ends the search, so a name is translated once: with a to b and
        // b to c in the list, a stored "a" becomes "b" and not "c".
        for (auto& [from, to] : migration.renames)
            if (from == id)
            {
                id = to;
                break;
            }
        // Recorded under the new name and before the value is judged. A parameter that is present
        // but unusable therefore counts as seen, and the missingValue step below does not touch
        // it.
        seen.insert (id);

        const auto text = param->getStringAttribute ("value");
        // May be null for an id the module type does not know. The value is still passed to the
        // module by id, but it is not looked up as an option or counted as corrected.
        const auto* p = info.findParam (id);
        double value = text.getDoubleValue();
        // Options are stored by their text and matched by text first: with the options "1", "2"
        // and "4", a stored "4" gives index 2, not the number 4. Text that is neither a current
        // nor a legacy option keeps its numeric reading, which is 0 where it does not start with a
        // number.
        if (p != nullptr && (p->type == ParamInfo::stepped || p->type == ParamInfo::choice) && ! p->options.isEmpty())
        {
            const int option = p->options.indexOf (text);
            const int legacy = option < 0 ? findLegacyChoiceIndex (info.id, id, text) : -1;
            if (option >= 0)
                value = option;
            else if (legacy >= 0)
                value = legacy;
        }

        // Stored as read, also beyond the knob's range; a value that is no
        // finite float (a number past the float range too) keeps the default.
        const auto v = (float) value;
        // The test is on the float, after the cast: 1e39 is finite as a double but infinite as a
        // float, and so counts as corrected.
        if (p != nullptr && ! std::isfinite (v))
            ++report.correctedValues;
        if (std::isfinite (v))
            module.setParameter (id, v);
    }

    // missingValue may differ from the default, so that a patch written without this parameter
    // gets the value meant for such patches and not the one a new module starts with.
    for (auto& p : info.params)
        if (p.hasMissingValue && seen.count (p.id) == 0)
            module.setParameter (p.id, p.missingValue);

    // Comes last because these values are the migration's decision and must win over both the file
    // and missingValue.
    for (auto& [id, value] : migration.extraValues)
        module.setParameter (id, value);
}

// Takes CustomState before State; where both are present, State is not read. Problems become notes
// in the report and the module stays in the patch.
void readState (const juce::XmlElement& element, ModuleInstance& instance, const PatchEntryLoader& loader,
                LoadReport& report)
{
    // What the card's readers cut from its state on the way in.
    StateNoteScope cuts;
    if (auto* custom = element.getChildByName ("CustomState"))
    {
        // Bounded as a structured state is, before the text is gathered.
        juce::int64 bytes = 0;
        // Adds up the UTF-8 size of the direct text children only, without joining them, so an
        // oversized state is turned down before a second copy of its text is made.
        for (auto* child = custom->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (child->isTextElement())
                bytes += (juce::int64) brimvale::utf8Length (child->getText());
        // Exactly two text children are the writer's prefix and payload and go back separately.
        // One text, or another shape, is gathered into a single string for restoreExtraState. The
        // writer omits an empty part, so a state with just one part takes this second way.
        auto* first = custom->getFirstChildElement();
        auto* second = first != nullptr ? first->getNextElement() : nullptr;
        if (bytes > getPatchLimits().maxStateBytes)
            report.notes.add ("The saved state of " + describe (instance.id, instance.info)
                              + " is too large and was not restored; it starts as new.");
        else if (second != nullptr && second->getNextElement() == nullptr && first->isTextElement()
                 && second->isTextElement())
            // A state written in two parts (a patch of this session's history)
            // goes back in its two parts.
            instance.module->restoreExtraStateParts (first->getText(), second->getText());
        else
            instance.module->restoreExtraState (custom->getAllSubText());
    }
    else if (auto* state = element.getChildByName ("State"))
    {
        juce::String prefix, payload;
        // These counters run on across states, so the difference taken after decoding is what this
        // state alone added.
        const int missingBefore = TokenBudget::getMissingFiles();
        const int unreadableBefore = TokenBudget::getUnreadableFiles();
        bool tooLarge = false, tooManyFiles = false;
        // Prefix and payload reach the module only when the whole element decodes. On failure the
        // file-count reason is reported ahead of the size reason, and the general sentence is used
        // when neither flag is set.
        if (decodeStateElement (*state, loader, instance.info->id, prefix, payload, &tooLarge, &tooManyFiles))
            instance.module->restoreExtraStateParts (prefix, payload);
        else
            report.notes.add ("The saved state of " + describe (instance.id, instance.info)
                              + (tooManyFiles ? " names more sample data than one state may hold ("
                                                    + juce::String (getPatchLimits().maxStateFileTokens) + " in all, "
                                                    + juce::String (getPatchLimits().maxListFileTokens)
                                                    + " in one list) and was not restored; it starts as new."
                                 : tooLarge   ? " would make the patch too large and was not restored; it starts as new."
                                              : " could not be restored; it starts as new."));
        // Stands outside the branch above, so sample files that were absent are reported both when
        // the state was restored and when it was refused.
        if (const int missing = TokenBudget::getMissingFiles() - missingBefore; missing > 0)
            report.notes.add ("The saved state of " + describe (instance.id, instance.info) + " names "
                              + plural (missing, "sample file", "sample files")
                              + " that the patch does not hold; they were left out.");
        if (const int unreadable = TokenBudget::getUnreadableFiles() - unreadableBefore; unreadable > 0)
            report.notes.add ("The saved state of " + describe (instance.id, instance.info) + " names "
                              + plural (unreadable, "sample file", "sample files")
                              + (unreadable == 1 ? " that could not be read; it was left out."
                                                 : " that could not be read; they were left out."));
    }

    // A nested instance read a patch of its own: what went wrong there belongs
    // in this report too.
    if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance.module.get()))
        if (auto hosted = card->getHostedProcessor())
        {
            // The inner lines are finished sentences and get a prefix here. As a nested instance
            // does the same for its own cards, a problem two levels down carries one prefix per
            // level.
            if (auto* nested = dynamic_cast<BrimvaleZuzaderAudioProcessor*> (hosted.get()))
                for (auto& line : nested->getLastLoadReport())
                    report.notes.add ("In the nested instance " + describe (instance.id, instance.info) + ": " + line);
            // A hosted card that could not apply its state keeps a sound of its own.
            if (auto* reporter = dynamic_cast<brimvale::plugins::StateRestoreReporter*> (hosted.get()))
                if (const auto problem = reporter->getLastStateError(); problem.isNotEmpty())
                    report.notes.add ("The saved state of " + describe (instance.id, instance.info)
                                      + " could not be applied (" + problem.trimCharactersAtEnd (".")
                                      + "); the card plays as it was.");
            if (auto* notes = dynamic_cast<brimvale::plugins::StateRestoreNotes*> (hosted.get()))
                for (auto& line : notes->getLastStateNotes())
                    report.notes.add ("The saved state of " + describe (instance.id, instance.info) + " was cut. " + line);
        }

    // Read at the end because the scope gathers clauses throughout the function. Each clause lacks
    // a subject and completes the sentence begun here.
    for (const auto& clause : cuts.getNotes())
        report.notes.add ("The saved state of " + describe (instance.id, instance.info) + " " + clause);
}

// A module without this element is left alone. When both attributes are present, base64 wins over
// file. A failure adds a note and returns, and the module then keeps the sample it had, if there
// was one.
void readEmbeddedSample (const juce::XmlElement& element, ModuleInstance& instance, const PatchEntryLoader& loader,
                         LoadReport& report)
{
    auto* sample = element.getChildByName ("EmbeddedSample");
    if (sample == nullptr)
        return;

    const auto who = describe (instance.id, instance.info);
    juce::MemoryBlock bytes;
    const auto base64 = sample->getStringAttribute ("base64");
    const auto file = sample->getStringAttribute ("file");
    if (base64.isNotEmpty())
    {
        // Estimates the decoded size from the text, as four base64 characters hold three bytes:
        // 4,000,000 characters give 3,000,000 bytes. An oversized sample is refused here before
        // memory is taken for it.
        if ((juce::int64) brimvale::utf8Length (base64) / 4 * 3 > getPatchLimits().maxEntryBytes)
        {
            report.notes.add ("The embedded sample of " + who + " is too large and was not loaded.");
            return;
        }
        // The stream writes straight into bytes and cuts the block to its real length when it is
        // destroyed. It has to go out of scope with this branch, before the block's size is used
        // for decoding below.
        juce::MemoryOutputStream out (bytes, false);
        if (! juce::Base64::convertFromBase64 (out, base64))
        {
            report.notes.add ("The embedded sample of " + who + " is damaged and was not loaded.");
            return;
        }
    }
    else if (file.isNotEmpty())
    {
        // An empty loader counts as a missing file. That is the case for plain XML read from a
        // stream, where there is no folder or archive to look in.
        if (! loader || ! loader (file, bytes))
        {
            report.notes.add ("The embedded sample of " + who + " (" + file + ") is missing.");
            return;
        }
    }
    else
    {
        // With neither attribute there is nothing to load, and no note is made. The writer
        // produces such an element when it runs for neither a plugin state nor an archive.
        return;
    }

    double rate = 44100.0;
    StateNoteScope cuts;
    if (auto buffer = decodeEmbeddedSample (bytes.getData(), bytes.getSize(), rate))
    {
        instance.module->setEmbeddedSample (std::move (buffer), rate);
        for (const auto& clause : cuts.getNotes())
            report.notes.add ("The embedded sample of " + who + " " + clause);
    }
    else
    {
        // A null buffer has two causes, and the load budget tells them apart: either it was
        // exceeded, or the data itself could not be decoded.
        report.notes.add ("The embedded sample of " + who
                          + (TokenBudget::wasExceeded() ? " would make the patch too large and was not loaded."
                                                        : " could not be decoded."));
    }
}

// A null module, missing info or an unknown socket all give false. Callers negate the result, so a
// link from an output that cannot be identified becomes bipolar.
bool outputIsUnipolar (const ModuleInstance* m, const juce::String& socket)
{
    auto* port = m != nullptr && m->info != nullptr ? m->info->findOutput (socket) : nullptr;
    return port != nullptr && port->unipolar;
}

// A second link onto the same parameter from the same output updates the first.
void addLink (StagedPatch& staged, ParamCable link)
{
    // Two entries for the same output and parameter, with depth 0.2 and then 0.6, leave one link
    // with depth 0.6 at the first one's position in the list.
    const StagedPatch::Key key { link.fromModule, link.fromSocket, link.toModule, link.param };
    auto it = staged.linkIndex.find (key);
    if (it != staged.linkIndex.end())
    {
        auto& existing = staged.paramCables[it->second];
        existing.depth = link.depth;
        existing.bipolar = link.bipolar;
        return;
    }
    // Must come before push_back: the size at this moment is the position the new link will take.
    // The key was built from the link earlier, so moving the link away afterwards does no harm.
    staged.linkIndex.emplace (key, staged.paramCables.size());
    staged.paramCables.push_back (std::move (link));
}

// Needs the modules staged first, since both ends are looked up by id and old inputs read the
// target's parameter values. A patch without a cable list simply has no cables.
void readCables (const juce::XmlElement* list, StagedPatch& staged, LoadReport& report)
{
    if (list == nullptr)
        return;
    const int limit = getPatchLimits().maxCables;
    int count = 0;

    for (auto* c : list->getChildWithTagNameIterator ("Cable"))
    {
        // Counts entries, not accepted cables, so dropped and repeated ones use up the limit too.
        // With a limit of 100, a list of 103 entries reports 3 as excess.
        if (++count > limit)
        {
            ++report.excessCables;
            continue;
        }

        // A missing module attribute reads as 0, which finds no module because kept ids start at
        // 1, so the entry ends up among the dropped cables.
        const int fromId = readInt (*c, "fromModule", 0, INT_MIN, INT_MAX);
        const int toId = readInt (*c, "toModule", 0, INT_MIN, INT_MAX);
        const auto fromSocket = c->getStringAttribute ("fromSocket");
        const auto toSocket = c->getStringAttribute ("toSocket");
        auto* source = staged.find (fromId);
        auto* target = staged.find (toId);

        if (source != nullptr && target != nullptr && ! target->info->hasInput (toSocket))
        {
            // Inputs of earlier versions that are modulation links now.
            if (auto* row = findLegacyModInput (target->info->id, toSocket))
            {
                // The old input is known, but the parameter it should drive is not part of this
                // module type. The entry counts as a dropped link and is not kept as a cable.
                if (target->info->findParam (row->targetParam) == nullptr)
                {
                    ++report.droppedLinks;
                    continue;
                }
                float depth = row->fixedDepth;
                // The old depth knob is scaled into a link depth: a knob at 0.5 with a scale of 2
                // gives 1.0. Without such a knob the fixed depth stands. The parameters have been
                // read by now, which this lookup relies on.
                if (row->depthParam != nullptr)
                    depth = target->module->getLegacyParamValue (row->depthParam, row->depthDefault) * row->depthScale;
                ParamCable link;
                link.fromModule = fromId;
                link.fromSocket = fromSocket;
                link.toModule = toId;
                link.param = row->targetParam;
                // Old knobs and scales can multiply to more than a link allows, so 1.5 becomes
                // 1.0. A result that is no finite number becomes full depth.
                link.depth = std::isfinite (depth) ? juce::jlimit (-1.0f, 1.0f, depth) : 1.0f;
                link.bipolar = ! outputIsUnipolar (source, fromSocket);
                addLink (staged, std::move (link));
                continue;
            }
        }

        // Kept as read, also where a socket is missing or MIDI meets audio:
        // the compile leaves out what it cannot join, and the next save keeps it.
        if (source == nullptr || target == nullptr)
        {
            ++report.droppedCables;
            continue;
        }

        // insert() reports false in its second member when the same four values are already there,
        // so one set operation both tests and records the cable.
        if (! staged.cableKeys.insert ({ fromId, fromSocket, toId, toSocket }).second)
        {
            ++report.repeatedCables;
            continue;
        }
        staged.cables.push_back ({ fromId, fromSocket, toId, toSocket });
    }
}

// Runs after readCables, which may already have turned old cables into links. When this list names
// the same output and parameter, addLink lets the entry read here replace that depth and polarity.
void readLinks (const juce::XmlElement* list, StagedPatch& staged, LoadReport& report)
{
    if (list == nullptr)
        return;
    const int limit = getPatchLimits().maxParamCables;
    int count = 0;

    for (auto* c : list->getChildWithTagNameIterator ("ParamCable"))
    {
        if (++count > limit)
        {
            ++report.excessLinks;
            continue;
        }

        ParamCable link;
        link.fromModule = readInt (*c, "fromModule", 0, INT_MIN, INT_MAX);
        link.fromSocket = c->getStringAttribute ("fromSocket");
        link.toModule = readInt (*c, "toModule", 0, INT_MIN, INT_MAX);
        link.param = c->getStringAttribute ("param");
        // Has to precede addLink, which compares parameter names: a link stored under the old name
        // and one under the new name must meet as the same link. As in readParameters, the first
        // matching rename is the one used.
        if (auto it = staged.renames.find (link.toModule); it != staged.renames.end())
            for (auto& [from, to] : it->second)
                if (from == link.param)
                {
                    link.param = to;
                    break;
                }

        // Kept as read once both modules exist: a socket or parameter the
        // compile cannot join is left out of the graph, not out of the patch.
        auto* source = staged.find (link.fromModule);
        auto* target = staged.find (link.toModule);
        if (source == nullptr || target == nullptr)
        {
            ++report.droppedLinks;
            continue;
        }

        // Stands for an absent depth, which is not reported, and for one that is no finite number,
        // which is counted as a corrected value.
        double depth = 0.3;
        if (c->hasAttribute ("depth"))
        {
            depth = c->getStringAttribute ("depth").getDoubleValue();
            if (! std::isfinite (depth))
            {
                ++report.correctedValues;
                depth = 0.3;
            }
            else if (depth < -1.0 || depth > 1.0)
            {
                // Only counts the correction; the clamp that follows does the work. A stored 1.7
                // is reported here and becomes 1.0.
                ++report.correctedValues;
            }
        }
        link.depth = (float) juce::jlimit (-1.0, 1.0, depth);
        // A depth within 0.001 of 0.3 is taken as the unset default, whether it was absent or
        // written out, and becomes full depth when the source has absolute outputs. A depth of
        // 0.3005 turns into 1.0, while 0.32 is kept.
        if (std::abs (link.depth - 0.3f) <= 0.001f && source->module->hasAbsoluteOutputs())
            link.depth = 1.0f;

        // Without the attribute, the polarity follows the source output: a unipolar output gives a
        // unipolar link. With it, "0" means unipolar and other whole numbers mean bipolar.
        link.bipolar = c->hasAttribute ("bipolar") ? readLeadingInteger (c->getStringAttribute ("bipolar")) != 0
                                                   : ! outputIsUnipolar (source, link.fromSocket);
        addLink (staged, std::move (link));
    }
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> BrimvaleZuzaderAudioProcessor::writePatchXml (bool forPluginState,
                                                                                juce::ZipFile::Builder* archive)
{
    // Held until the document is complete, so modules, cables and links are written from one
    // consistent moment for code that changes them under the same lock.
    const juce::ScopedLock sl (patchLock);
    // Emptied at the start of a write, so savePatchFile can add its own failure after the notes
    // about single modules.
    lastSaveReport.clear();

    // Stays null without an archive. States are then written as verbatim text, since
    // encodeStateElement needs a place to put sample files.
    std::unique_ptr<SampleArchive> samples;
    if (archive != nullptr)
        samples = std::make_unique<SampleArchive> (*archive);

    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", 1);
    root->setAttribute ("bpm", patchTempo.load());

    auto& theme = Theme::get();
    auto* colours = root->createNewChildElement ("Colours");
    // The colours are written without their alpha, as six hex digits; readPatchXml sets them
    // opaque again.
    for (int i = 0; i < numThemeColours; ++i)
        colours->setAttribute (Theme::getColourName ((ThemeColour) i),
                               theme.colours[(size_t) i].toDisplayString (false));
    colours->setAttribute ("grid", theme.grid ? 1 : 0);
    colours->setAttribute ("wires", theme.wires ? 1 : 0);
    colours->setAttribute ("leaves", theme.leaves ? 1 : 0);

    // The last long state encoded, and what it became (none: verbatim).
    struct EncodedState
    {
        // Holding the payload string keeps its text alive. The address comparison below depends on
        // that: were the text freed, another one could be allocated at the same address and be
        // mistaken for it.
        juce::String type, prefix, payload;
        std::unique_ptr<juce::XmlElement> element;
    } lastEncoded;
    constexpr size_t longStateBytes = 1 << 16;

    auto* moduleList = root->createNewChildElement ("Modules");
    for (auto& m : modules)
    {
        if (m == nullptr || m->info == nullptr || m->module == nullptr)
            continue;
        auto& module = *m->module;
        const auto& info = *m->info;

        auto* e = moduleList->createNewChildElement ("Module");
        e->setAttribute ("id", m->id);
        e->setAttribute ("type", info.id);
        e->setAttribute ("x", m->x);
        e->setAttribute ("y", m->y);
        // Written only when set. The reader's fallbacks, 0 for collapsed and graph and 1 for
        // graphView, fill in the rest, so they have to stay in step with what is left out here.
        if (m->collapsed)
            e->setAttribute ("collapsed", 1);
        if (m->showGraph)
        {
            e->setAttribute ("graph", 1);
            e->setAttribute ("graphView", m->graphView);
        }
        // The alpha byte tells whether the module has a colour of its own: 0xff3366cc is written
        // as "3366CC", while 0x003366cc counts as none and is left out.
        if ((m->colour >> 24) != 0)
            e->setAttribute ("colour", juce::Colour (m->colour).toDisplayString (false));

        for (auto& p : info.params)
        {
            if (p.type == ParamInfo::button)
                continue;
            // A parameter the module does not hold gives a negative index and is written from 0. A
            // value that is no finite number is replaced by the default, so the file does not
            // carry it on.
            const int index = module.findParamIndex (p.id);
            float v = index >= 0 ? module.knobs[(size_t) index] : 0.0f;
            if (! std::isfinite (v))
                v = p.defaultValue;

            auto* pe = e->createNewChildElement ("Param");
            pe->setAttribute ("id", p.id);
            if ((p.type == ParamInfo::stepped || p.type == ParamInfo::choice) && ! p.options.isEmpty())
            {
                // Converting a float beyond the range of int is undefined behaviour, so the value
                // is limited before the cast and then to the list of options. With four options,
                // 1.9 writes option 1 and 7.9 writes option 3.
                const auto truncated = juce::jlimit (-1.0e9f, 1.0e9f, v);
                pe->setAttribute ("value", p.options[juce::jlimit (0, p.options.size() - 1, (int) truncated)]);
            }
            else
            {
                pe->setAttribute ("value", (double) v);
            }
        }

        // While a snapshot is being captured the sample is left out of the document, even if the
        // module has one to save.
        const bool storesSample = module.hasSampleToSave() && ! capturingSnapshot;
        // The format is known only once the sample is encoded, which happens after the state has
        // been written. Both possible names are therefore reserved now, before the state's own
        // files are given theirs.
        if (samples != nullptr && storesSample)
            for (auto* format : { "flac", "wav" })
                samples->reservePath (embeddedSamplePath (m->id, info.id, format));

        // A state or sample too large to copy now leaves this module's part out;
        // the rest of the patch is still written, and the report says so.
        try
        {
            const auto state = module.saveExtraStateParts();
            if (state.prefix.isNotEmpty() || state.payload.isNotEmpty())
            {
                std::unique_ptr<juce::XmlElement> structured;
                // Only texts of 64 characters or more are worth structuring: a prefix of 10 and a
                // payload of 54 just qualify. lengthUpTo(64) stops counting there, so a payload of
                // many megabytes is not scanned for this test.
                if (! forPluginState && samples != nullptr
                    && state.prefix.length() + (int) state.payload.getCharPointer().lengthUpTo (64) >= 64)
                {
                    // Cards of one type that keep the very same long text
                    // (one kept state many cards share) write the same
                    // element: the text is encoded, checked and held once.
                    const bool same = lastEncoded.type == info.id && lastEncoded.prefix == state.prefix
                                      && lastEncoded.payload.getCharPointer().getAddress()
                                             == state.payload.getCharPointer().getAddress();
                    // An XML element can have only one parent, so a repeated state gets a copy. A
                    // null element is remembered too: it means the encoder declined this text, and
                    // it is written verbatim again without another attempt.
                    if (same)
                        structured.reset (lastEncoded.element != nullptr ? new juce::XmlElement (*lastEncoded.element)
                                                                         : nullptr);
                    else
                        structured = encodeStateElement (m->id, info.id, state.prefix, state.payload, *samples);
                    // Only payloads above 65536 bytes are remembered. A short state in between
                    // does not displace the last long one, so the long one can still be matched by
                    // a later card.
                    if (! same && state.payload.getCharPointer().sizeInBytes() > longStateBytes)
                        lastEncoded = { info.id, state.prefix, state.payload,
                                        structured != nullptr ? std::make_unique<juce::XmlElement> (*structured)
                                                              : nullptr };
                }
                // release() is needed because the parent element takes over ownership of its
                // child.
                if (structured != nullptr)
                {
                    e->addChildElement (structured.release());
                }
                else
                {
                    // Written as one text; kept in two parts, a payload shared
                    // by many cards stays one text in this document too.
                    auto* custom = e->createNewChildElement ("CustomState");
                    // Two text children exist exactly when both parts are non-empty. readState
                    // recognises the split form by that count, so no third child may be added
                    // here.
                    if (state.prefix.isNotEmpty())
                        custom->addTextElement (state.prefix);
                    if (state.payload.isNotEmpty())
                        custom->addTextElement (state.payload);
                }
            }

            if (storesSample)
            {
                double rate = 44100.0;
                // A null buffer writes no element and no note, although the module said it had a
                // sample. A failure to encode, by contrast, is reported.
                if (auto buffer = module.getEmbeddedSample (&rate))
                {
                    juce::MemoryBlock encoded;
                    // Only a starting value: the encoder may replace it, so the attribute and the
                    // path are built after it has returned.
                    juce::String format ("wav");
                    if (encodeEmbeddedSample (*buffer, rate, encoded, format))
                    {
                        auto* se = e->createNewChildElement ("EmbeddedSample");
                        se->setAttribute ("format", format);
                        // A plugin state is a single document, so the sample travels inside it as
                        // base64. An archive takes it as an entry of its own, and the element
                        // merely names the path.
                        if (forPluginState)
                        {
                            se->setAttribute ("base64", juce::Base64::toBase64 (encoded.getData(), encoded.getSize()));
                        }
                        else if (archive != nullptr)
                        {
                            const auto path = embeddedSamplePath (m->id, info.id, format);
                            se->setAttribute ("file", path);
                            // The archive is written long after this block has ended, so the
                            // stream must keep its own copy of the data, which the second argument
                            // requests. The builder takes ownership of the stream.
                            archive->addEntry (new juce::MemoryInputStream (encoded, true), 5, path,
                                               juce::Time::getCurrentTime());
                        }
                    }
                    else
                    {
                        lastSaveReport.add ("The sample of " + describe (m->id, m->info)
                                            + " could not be encoded and was not saved.");
                    }
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            // What was added to the module's element before memory ran out remains, so its
            // position and parameters are still saved, and the loop goes on with the next module.
            lastSaveReport.add ("There was not enough memory to save the state of " + describe (m->id, m->info)
                                + "; it was left out.");
        }
    }

    if (forPluginState)
    {
        auto* hostMods = root->createNewChildElement ("HostMods");
        // Names count from one: index 0 is written as "m1". The reader builds them the same way,
        // and slots without a parameter are skipped on both sides.
        for (int i = 0; i < numDawModParams; ++i)
            if (auto* param = dawModParams[(size_t) i])
                hostMods->setAttribute ("m" + juce::String (i + 1), (double) param->get());
    }

    auto* cableList = root->createNewChildElement ("Cables");
    for (auto& c : cables)
    {
        auto* e = cableList->createNewChildElement ("Cable");
        e->setAttribute ("fromModule", c.fromModule);
        e->setAttribute ("fromSocket", c.fromSocket);
        e->setAttribute ("toModule", c.toModule);
        e->setAttribute ("toSocket", c.toSocket);
    }

    auto* linkList = root->createNewChildElement ("ParamCables");
    for (auto& l : paramCables)
    {
        auto* e = linkList->createNewChildElement ("ParamCable");
        e->setAttribute ("fromModule", l.fromModule);
        e->setAttribute ("fromSocket", l.fromSocket);
        e->setAttribute ("toModule", l.toModule);
        e->setAttribute ("param", l.param);
        e->setAttribute ("depth", (double) l.depth);
        e->setAttribute ("bipolar", l.bipolar ? 1 : 0);
    }
    return root;
}

//==============================================================================
bool BrimvaleZuzaderAudioProcessor::readPatchXml (const juce::XmlElement& root, const PatchEntryLoader& loader)
{
    // A refusal here leaves the current patch as it was. The same holds further down: the module,
    // cable and link lists are not replaced until the staged patch is complete.
    if (! root.hasTagName (rootTag))
    {
        lastLoadReport = juce::StringArray ("The document is not a Brimvale Duzozud patch.");
        return false;
    }

    const auto& limits = getPatchLimits();
    LoadReport report;
    StagedPatch staged;
    // Everything the patch's states and samples decode to, together.
    TokenBudget loadBudget (limits.maxLoadBytes);
    const SilenceScope silence;

    if (root.hasAttribute ("bpm"))
    {
        // A finite tempo outside the range is clamped without a report, so 1000 becomes 400. Only
        // a tempo that is no finite number falls back to 120 and is mentioned. Without the
        // attribute the tempo is 120 as well.
        const double bpm = root.getStringAttribute ("bpm").getDoubleValue();
        staged.tempo = std::isfinite (bpm) ? juce::jlimit (minTempo, maxTempo, bpm) : 120.0;
        if (! std::isfinite (bpm))
        {
            report.tempoCorrected = true;
            report.tempo = staged.tempo;
        }
    }

    // The theme is one object shared by the outer processor and its nested instances. Only the
    // outermost patch may set it, or loading a nested card would recolour everything.
    if (nestingLevel == 0)
        staged.colours = root.getChildByName ("Colours");

    // Modules. Ids from the file are kept when they are positive, in range and
    // not taken yet; the others get fresh ids after the largest kept one.
    std::vector<ModuleInstance*> needIds;
    int largestId = 0, moduleCount = 0;
    // What one card of each hosted type took, and the refusal of those that
    // did not fit: a type whose card is larger than what is left is not built
    // again.
    std::map<juce::String, juce::int64> hostedFootprint;
    // Counts the module under its type and states the limit in whole megabytes. The shift by 20
    // divides by 1048576.
    auto refuseForMemory = [&report, &limits] (const juce::String& type) {
        auto& entry = report.refusedTypes[type];
        ++entry.first;
        entry.second = "Together they would take more memory than one patch may ("
                       + juce::String ((int) (limits.maxLoadBytes >> 20)) + " MB).";
    };
    if (auto* list = root.getChildByName ("Modules"))
    {
        for (auto* element : list->getChildWithTagNameIterator ("Module"))
        {
            // Entries beyond the limit are still visited, just to count them for the report.
            // Skipped and unknown modules count towards the limit as well.
            if (++moduleCount > limits.maxModules)
            {
                ++report.excessModules;
                continue;
            }

            // From here on the migrated type decides what is built. The report names an unknown
            // type as the file spelled it, shortened, since a user can find that text in the file.
            const auto migration = migrateLegacyModule (element->getStringAttribute ("type"), *element);
            const auto typeText = LoadReport::shortType (element->getStringAttribute ("type"));
            if (findModuleType (getModuleRegistry(), migration.type) == nullptr)
            {
                ++report.unknownTypes[typeText];
                continue;
            }
            const auto refusal = getModuleTypeRefusal (migration.type);
            if (refusal.isNotEmpty())
            {
                auto& entry = report.refusedTypes[migration.type];
                ++entry.first;
                entry.second = refusal;
                continue;
            }

            // Uses the largest amount that one card of this type has taken so far. The first card
            // of a type has no such figure and is built to find out.
            if (auto known = hostedFootprint.find (migration.type);
                known != hostedFootprint.end() && ! TokenBudget::wouldFit (known->second))
            {
                refuseForMemory (migration.type);
                continue;
            }
            // Measured before the instance is created, so that the growth taken further down
            // includes building the card, its state and its sample.
            const auto heapBefore = TokenBudget::heapBytesInUse();
            const auto fileId =
                element->hasAttribute ("id") ? readLeadingInteger (element->getStringAttribute ("id")) : 0;
            // The id is checked in 64 bits before it is narrowed to int. With ids 5, 5 and 0 in
            // the file, the first module keeps 5 and the others receive 6 and 7 after the loop.
            const bool keepsId = fileId >= 1 && fileId <= limits.maxModuleId && staged.find ((int) fileId) == nullptr;

            auto instance = createInstance (migration.type, keepsId ? (int) fileId : 0,
                                            readInt (*element, "x", 0, -maxCanvasCoordinate, maxCanvasCoordinate),
                                            readInt (*element, "y", 0, -maxCanvasCoordinate, maxCanvasCoordinate));
            // The type is registered, yet no usable instance came back. It is reported with the
            // unknown types, and nothing has been staged for it at this point.
            if (instance == nullptr || instance->module == nullptr || instance->info == nullptr)
            {
                ++report.unknownTypes[typeText];
                continue;
            }

            instance->collapsed = readInt (*element, "collapsed", 0, INT_MIN, INT_MAX) != 0;
            instance->showGraph = readInt (*element, "graph", 0, INT_MIN, INT_MAX) != 0;
            instance->graphView = readInt (*element, "graphView", 1, INT_MIN, INT_MAX);
            // The file has no alpha, so it is set to full. That also marks the colour as set for
            // the writer, which looks at the alpha byte.
            if (element->hasAttribute ("colour"))
                instance->colour =
                    juce::Colour::fromString ("ff" + element->getStringAttribute ("colour")).withAlpha (1.0f).getARGB();

            if (keepsId)
            {
                largestId = juce::jmax (largestId, (int) fileId);
                // Registered right away, so that the next module with the same id fails the
                // keepsId test and is given a fresh one.
                staged.byId[(int) fileId] = instance.get();
                if (! migration.renames.empty())
                    staged.renames[(int) fileId] = migration.renames;
            }
            else
            {
                ++report.newIds;
                needIds.push_back (instance.get());
            }

            // Parameters go in before the state and the sample, and prepare() follows them all.
            readParameters (*element, *instance, migration, report);
            // The handler covers one module, so a state too big for memory costs only that module
            // its contents while the rest of the patch goes on loading.
            try
            {
                readState (*element, *instance, loader, report);
                readEmbeddedSample (*element, *instance, loader, report);
            }
            catch (const std::bad_alloc&)
            {
                // The module keeps whatever it had taken before memory ran out.
                report.notes.add ("There was not enough memory for the state or sample of "
                                  + describe (instance->id, instance->info) + "; it was not fully restored.");
            }
            // Prepared again now that parameters, state and sample are in place.
            if (prepared)
                instance->module->prepare (currentSampleRate);

            // A hosted card's memory is its own affair, so what it took is
            // charged as measured (a nested instance charges its own load).
            if (dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) != nullptr
                && ! brimvale::isNestedInstanceType (migration.type))
            {
                // The footprint keeps the largest growth seen for the type: cards that took 40 MB
                // and then 55 MB leave 55 MB as the figure the next card has to fit.
                const auto grown = TokenBudget::heapBytesInUse() - heapBefore;
                auto& footprint = hostedFootprint[migration.type];
                footprint = juce::jmax (footprint, grown);
                if (grown > 0 && ! TokenBudget::charge (grown))
                {
                    refuseForMemory (migration.type);
                    // Undoes the registration before the instance is destroyed by leaving this
                    // pass of the loop; otherwise byId or needIds would hold a dangling pointer.
                    // pop_back removes the right entry because this module was the last one added.
                    // largestId is not lowered, which merely leaves a gap in the ids.
                    if (keepsId)
                    {
                        staged.byId.erase ((int) fileId);
                        staged.renames.erase ((int) fileId);
                    }
                    else
                    {
                        needIds.pop_back();
                        --report.newIds;
                    }
                    continue;
                }
            }
            // Moving the owner does not move the instance itself, so the pointers in byId and
            // needIds remain valid.
            staged.modules.push_back (std::move (instance));
        }
    }

    // Runs after the loop because only then is the largest kept id known. With 2 and 9 kept, two
    // waiting modules become 10 and 11, and nextModuleId is 12.
    for (auto* instance : needIds)
        instance->id = ++largestId;
    staged.nextModuleId = largestId + 1;

    readCables (root.getChildByName ("Cables"), staged, report);

    if (auto* hostMods = root.getChildByName ("HostMods"))
    {
        for (int i = 0; i < numDawModParams; ++i)
        {
            const auto name = "m" + juce::String (i + 1);
            // Skipping empty slots here is what allows the commit below to dereference the stored
            // indices without another check.
            if (dawModParams[(size_t) i] == nullptr || ! hostMods->hasAttribute (name))
                continue;
            const double v = hostMods->getStringAttribute (name).getDoubleValue();
            // A value of 1.4 is counted and stored as 1.0. One that is no finite number is counted
            // but not stored, so that host parameter keeps its present value.
            if (! std::isfinite (v) || v < 0.0 || v > 1.0)
                ++report.correctedValues;
            if (std::isfinite (v))
                staged.hostValues.emplace_back (i, (float) juce::jlimit (0.0, 1.0, v));
        }
    }

    readLinks (root.getChildByName ("ParamCables"), staged, report);

    // The staged patch is complete: it replaces the current one in one step.
    {
        // The batch spans the whole exchange. clearPatch() comes first, as it would otherwise
        // empty the lists that have just been moved in.
        EditBatch batch (*this);
        clearPatch();
        modules = std::move (staged.modules);
        cables = std::move (staged.cables);
        paramCables = std::move (staged.paramCables);
        nextModuleId = staged.nextModuleId;
        // A placeholder; the file and stream loaders put the real name in after this function has
        // returned true.
        patchName = "Patch";
        patchTempo.store (staged.tempo);

        if (staged.colours != nullptr)
        {
            auto& theme = Theme::get();
            for (int i = 0; i < numThemeColours; ++i)
            {
                const auto* name = Theme::getColourName ((ThemeColour) i);
                // A colour the patch does not mention keeps its present value. The same goes for
                // wires and leaves, whereas a missing grid attribute turns the grid on.
                if (staged.colours->hasAttribute (name))
                    theme.colours[(size_t) i] =
                        juce::Colour::fromString (staged.colours->getStringAttribute (name)).withAlpha (1.0f);
            }
            theme.grid = readInt (*staged.colours, "grid", 1, INT_MIN, INT_MAX) != 0;
            if (staged.colours->hasAttribute ("wires"))
                theme.wires = readInt (*staged.colours, "wires", 0, INT_MIN, INT_MAX) != 0;
            if (staged.colours->hasAttribute ("leaves"))
                theme.leaves = readInt (*staged.colours, "leaves", 0, INT_MIN, INT_MAX) != 0;
        }

        for (auto& [index, value] : staged.hostValues)
            *dawModParams[(size_t) index] = value;

        // One compile when the outermost batch ends, and the reset only after
        // that graph is published, so it is spent on the new patch.
        resetAfterPublish = true;
        rebuildProcessGraph();
        // Replaces the former report as a whole, so a read without problems also clears the
        // messages of an earlier one.
        lastLoadReport = report.sentences();
    }
    // Sent once the batch's scope has ended, so the change is announced after the edits are
    // complete and not in the middle of them.
    sendChangeMessage();
    return true;
}

//==============================================================================
bool BrimvaleZuzaderAudioProcessor::writePatchZip (juce::OutputStream& out)
{
    // Collects the entries first and writes them at the end. writePatchXml adds the sample files
    // while it builds the document that names them, so the builder must exist before the XML does.
    juce::ZipFile::Builder builder;
    auto xml = writePatchXml (false, &builder);
    if (xml == nullptr)
        return false;

    // The inner scope destroys the text stream, which cuts the block to the length actually
    // written. Used earlier, the block could still have spare bytes at its end.
    juce::MemoryBlock utf8;
    {
        juce::MemoryOutputStream text (utf8, false);
        brimvale::xml::writeXml (*xml, text);
    }
    builder.addEntry (new juce::MemoryInputStream (utf8, true), 5, "patch.xml", juce::Time::getCurrentTime());
    return builder.writeToStream (out, nullptr);
}

bool BrimvaleZuzaderAudioProcessor::savePatchFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    // The previous file stays until the new one is complete on disk.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    // The scope below closes the output stream before the replacement, because some systems do not
    // let an open file be moved.
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.openedOk() && writePatchZip (out))
        {
            // Up to 16384 bytes may still sit in the stream's buffer, and a full disk may show
            // only when they are flushed. The status is therefore read after the flush.
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    if (written && temp.getFile().replaceFileIn (file))
        return true;
    // Reached when writing failed and also when the finished file could not take the old one's
    // place. The temporary file is removed when temp is destroyed.
    lastSaveReport.add ("The patch could not be written to " + file.getFullPathName()
                        + "; the previous file is unchanged.");
    return false;
}

bool BrimvaleZuzaderAudioProcessor::loadPatchFromZip (juce::ZipFile& zip)
{
    juce::String prefix;
    // A negative index means that no usable patch.xml was found. Otherwise prefix is handed on to
    // the archive loader, which finds the sample entries with it.
    const int index = findPatchXmlEntry (zip, prefix);
    if (index < 0)
    {
        // This search only chooses the message: an archive whose patch.xml is a symbolic link is
        // told apart from one that has none. Entries under __MACOSX are passed over, as macOS puts
        // its metadata there.
        bool link = false;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (auto* e = zip.getEntry (i); e != nullptr && e->isSymbolicLink
                                            && (e->filename == "patch.xml"
                                                || (e->filename.endsWithIgnoreCase ("/patch.xml")
                                                    && ! e->filename.startsWith ("__MACOSX"))))
                link = true;
        lastLoadReport = juce::StringArray (link ? "The archive's patch.xml is a link, so it was not read."
                                                 : "The archive holds no patch.xml.");
        return false;
    }

    // The same budget is given to the read of patch.xml and to the sample loader. It is declared
    // here so that it lives as long as that loader is in use.
    juce::int64 budget = getPatchLimits().maxTotalEntryBytes;
    juce::MemoryBlock bytes;
    if (! readZipEntryBounded (zip, index, bytes, budget))
    {
        lastLoadReport = juce::StringArray ("The archive's patch.xml is damaged or too large.");
        return false;
    }

    juce::String error;
    auto root = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()), &error, false);
    // readPatchXml checks the tag too, but checking here allows a message about the archive. Text
    // that is not XML at all reports the parser's own error.
    if (root == nullptr || ! root->hasTagName (rootTag))
    {
        lastLoadReport = juce::StringArray (root == nullptr ? error : "The archive's patch.xml holds no patch.");
        return false;
    }
    return readPatchXml (*root, makeArchiveLoader (zip, prefix, budget));
}

bool BrimvaleZuzaderAudioProcessor::loadPatchFile (const juce::File& file)
{
    // Catches memory failures that readPatchXml did not already turn into a note about one module.
    // Other exceptions pass through to the caller.
    try
    {
        return loadPatchFileOrThrow (file);
    }
    catch (const std::bad_alloc&)
    {
        lastLoadReport = juce::StringArray (notEnoughMemoryToLoadText);
        return false;
    }
}

bool BrimvaleZuzaderAudioProcessor::loadPatchFileOrThrow (const juce::File& file)
{
    if (! file.exists())
    {
        lastLoadReport = juce::StringArray ("The file could not be found.");
        return false;
    }
    juce::MemoryBlock data;
    const auto problem = readRegularFile (file, data, getPatchLimits().maxFileBytes);
    if (problem.isNotEmpty())
    {
        // The problem is recognised by its exact wording, so these strings must match what
        // readRegularFile returns. A changed wording there would fall through to the general
        // sentence.
        lastLoadReport = juce::StringArray (problem == "the file is too large" ? juce::String ("The file is too large to be a patch.")
                                            : problem == "it is not a regular file"
                                                ? juce::String ("The file is not a regular file (a folder, pipe or device), so it was not read.")
                                                : juce::String ("The file could not be read."));
        return false;
    }

    // Serves the branch for plain XML, whose samples lie beside the file; loadPatchFromZip has a
    // budget of its own. It is declared ahead of the callback that captures it by reference.
    juce::int64 budget = getPatchLimits().maxTotalEntryBytes;
    // Kept apart from handled because the XML callback returns nothing, so this flag is how its
    // result gets out. Loading succeeds only when both are true.
    bool read = false;
    juce::String failure;
    const bool handled = loadPatchFromMemory (
        data, file.getParentDirectory().getFullPathName(),
        [this, &read] (juce::ZipFile& zip) { return read = loadPatchFromZip (zip); },
        [this, &read, &budget] (const juce::XmlElement& root, const juce::String& folder) {
            read = readPatchXml (root,
                                 makeFolderLoader (folder.isNotEmpty() ? juce::File (folder) : juce::File(), budget));
        },
        &failure);

    if (! handled || ! read)
    {
        // An empty failure text means that the reader itself gave up and has already written
        // lastLoadReport, which must not be overwritten.
        if (failure.isNotEmpty())
            lastLoadReport = juce::StringArray (failure);
        return false;
    }
    // Has to follow the read, which sets the name to "Patch". A file called "Pad.zip" gives the
    // patch the name "Pad".
    patchName = file.getFileNameWithoutExtension();
    return true;
}

bool BrimvaleZuzaderAudioProcessor::loadPatchFromStream (juce::InputStream& in, const juce::String& name)
{
    try
    {
        return loadPatchFromStreamOrThrow (in, name);
    }
    catch (const std::bad_alloc&)
    {
        lastLoadReport = juce::StringArray (notEnoughMemoryToLoadText);
        return false;
    }
}

bool BrimvaleZuzaderAudioProcessor::loadPatchFromStreamOrThrow (juce::InputStream& in, const juce::String& name)
{
    juce::MemoryBlock data;
    // The stream may not know its length in advance, so the limit is applied while reading.
    if (! readStreamBounded (in, data, getPatchLimits().maxFileBytes))
    {
        lastLoadReport = juce::StringArray ("The data is too large to be a patch.");
        return false;
    }

    bool read = false;
    juce::String failure;
    // A stream has no folder, so plain XML gets an empty loader: samples held as base64 still
    // load, while those named by file are noted as missing. An archive brings its own entries and
    // is read as from disk.
    const bool handled = loadPatchFromMemory (
        data, {}, [this, &read] (juce::ZipFile& zip) { return read = loadPatchFromZip (zip); },
        [this, &read] (const juce::XmlElement& root, const juce::String&) { read = readPatchXml (root, {}); },
        &failure);

    if (! handled || ! read)
    {
        if (failure.isNotEmpty())
            lastLoadReport = juce::StringArray (failure);
        return false;
    }
    // An empty name leaves the "Patch" that readPatchXml has set.
    if (name.isNotEmpty())
        patchName = name;
    return true;
}
