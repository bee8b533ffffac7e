/*
 * Splices chord modules into an existing patch, working directly on the processor's modules and
 * cables. The chord tool sorts the synths into groups by the exact set of sockets feeding their
 * note input, then moves each group's cables onto one new module that plays the whole group. The
 * Midi Add tool leaves existing cables alone and only adds new ones into the Add Midi In sockets.
 * Both look for targets before they change anything, so a patch without one is left as it was and
 * the label comes back empty.
 */
#include "generators/MidiTools.h"

#include "generators/EffectChains.h"

#include <algorithm>
#include <map>

namespace brimvale::presets
{
namespace
{
// Each row holds the values for note1 to note4 of one Midi Add. The row count must match the 8 in
// the dice call of applyMidiAddTool.
const int midiAddVoicings[8][4] = { { 7, 12, 19, -12 }, { 4, 7, 12, -12 }, { 3, 7, 10, 12 }, { 5, 7, 12, 17 },
                                    { 7, 14, 19, 24 },  { 4, 11, 14, -12 }, { 3, 10, 14, 17 }, { 7, 12, 16, 24 } };

constexpr int farAway = 1 << 30;

using Source = std::pair<int, juce::String>; // module id, socket id

struct SourceLess
{
    bool operator() (const Source& a, const Source& b) const
    {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.compare (b.second) < 0;
    }
};

struct KeyLess
{
    bool operator() (const std::vector<Source>& a, const std::vector<Source>& b) const
    {
        return std::lexicographical_compare (a.begin(), a.end(), b.begin(), b.end(), SourceLess());
    }
};

// An acid line playing its own pattern, or a mono one, takes no chord.
bool playsItsOwnLine (const ModuleInstance& m)
{
    if (m.info->id != "osc.acid303" || m.module == nullptr)
        return false;
    // The pattern switch is asked first. A module without a voiceMode parameter counts as mono,
    // and so does one whose voiceMode is below 0.5.
    const auto& mod = *m.module;
    if (mod.findParamIndex ("play") >= 0 && mod.getKnobValue ("play") > 0.5f)
        return true;
    return mod.findParamIndex ("voiceMode") < 0 || mod.getKnobValue ("voiceMode") < 0.5f;
}
} // namespace

juce::String chordInputPort (const ModuleInfo& info)
{
    // Tested ahead of the category, so this module is accepted whatever category it is listed
    // under.
    if (info.id == "plugin.belltrove.bank")
        return "midiIn";
    if (info.category != soundGeneration)
        return {};
    // Wins over the exclusions below: a module with both addMidiIn and trigIn still takes a chord.
    if (info.hasInput ("addMidiIn"))
        return "addMidiIn";
    if (info.id == "osc.noise" || info.id == "osc.plinkfall" || info.id == "plugin.bayrhythm" || info.id.startsWith ("plugin.fernhollow")
        || info.hasInput ("trigIn") || info.hasOutput ("midiOut"))
        return {};
    return info.hasInput ("midiIn") ? "midiIn" : juce::String();
}

juce::String applyChordTool (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t)
{
    int minX = farAway, minY = farAway;
    std::map<std::vector<Source>, std::vector<Source>, KeyLess> groups;
    for (int id : processor.getModuleIds())
    {
        auto* m = processor.findModule (id);
        if (m == nullptr || m->info == nullptr)
            continue;
        minX = std::min (minX, m->x);
        minY = std::min (minY, m->y);
        const auto input = chordInputPort (*m->info);
        if (input.isEmpty() || playsItsOwnLine (*m))
            continue;
        std::vector<Source> key;
        for (auto& c : processor.cables)
            if (c.toModule == id && c.toSocket == input)
                key.push_back ({ c.fromModule, c.fromSocket });
        // Cables are stored in no particular order, so the key is sorted; synths fed by the same
        // two sources then share a group whichever was patched first. Synths with nothing cabled
        // share the empty key and get one module together.
        std::sort (key.begin(), key.end(), SourceLess());
        groups[key].push_back ({ id, input });
    }
    if (groups.empty())
        return {};

    int g = 0;
    for (auto& [key, members] : groups)
    {
        // Modules stack downwards to the left of the patch: with minX 100 and minY 40, the second
        // group's lands at -220, 300.
        const int w = processor.addModule ("util.graphicmidiadd", minX - 320, minY + g * 260);
        ++g;
        // Skipping here, before any cable is removed, leaves this group wired as it was.
        if (w < 0)
            continue;
        std::vector<int> feeds;
        for (int i = 0; i < (int) processor.cables.size(); ++i)
        {
            const auto& c = processor.cables[(size_t) i];
            for (auto& member : members)
                if (c.toModule == member.first && c.toSocket == member.second)
                {
                    feeds.push_back (i);
                    break;
                }
        }
        // The indices were collected in rising order. Removing from the highest down keeps the
        // lower ones still waiting pointed at the right cables.
        for (auto it = feeds.rbegin(); it != feeds.rend(); ++it)
            processor.removeCable (*it);
        for (auto& source : key)
            processor.addCable (source.first, source.second, w, "midiIn");
        for (auto& member : members)
            processor.addCable (w, "midiOut", member.first, member.second);
    }
    return "Chord";
}

juce::String applyMidiAddTool (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    int minX = farAway, minY = farAway;
    std::vector<int> targets;
    for (auto& m : processor.modules)
    {
        minX = std::min (minX, m->x);
        minY = std::min (minY, m->y);
        if (m->info != nullptr && m->info->hasInput ("addMidiIn"))
            targets.push_back (m->id);
    }
    if (targets.empty())
        return {};
    PatchSketch sketch (processor);
    const int id = sketch.add ("util.midiadd", 0);
    if (id < 0)
        return {};
    Dice dice (seed);
    const auto& row = midiAddVoicings[dice.nextInt (8)];
    // Row 0, for example, sets note1 to 7, note2 to 12, note3 to 19 and note4 to -12.
    for (int k = 0; k < 4; ++k)
        setSketchParam (sketch, id, "note" + juce::String (k + 1), (float) row[k]);
    processor.setModulePosition (id, minX - 300, minY);
    for (int target : targets)
        processor.addCable (id, "midiOut", target, "addMidiIn");
    return "Midi Add";
}
} // namespace brimvale::presets
