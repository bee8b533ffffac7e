/*
 * Rebuilds a synth preset as a patch of separate stage modules joined by cables and modulations.
 * The hosted instance is saved to JSON, the stages are placed and cabled along the signal path,
 * and the modulation records are resolved last against what was placed. One SplitContext carries
 * the build: it remembers the module id of each stage, with -1 for one that is absent, and its
 * connect skips absent ends. Order matters throughout, since a cable or a modulation can only
 * reach a stage that already has its id.
 */
#include "hosted/lumaro/modules/SoundSplit.h"

#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/modules/StageTypes.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>
#include <map>

namespace brvl_lumaro
{
namespace stages
{
namespace
{
using brimvale::plugins::PatchPlacer;
using brimvale::plugins::PatchPorts;
using nlohmann::json;

// A preset value as a whole number, held inside [lo, hi] before it is truncated.
int wholeNumber (double v, int lo, int hi)
{
    // Clamping before the cast keeps the conversion within int. With the range 0 to 64, 2.9 gives
    // 2 and 100 gives 64; NaN and infinities give the lower bound.
    if (! std::isfinite (v))
        return lo;
    return (int) std::trunc (std::clamp (v, (double) lo, (double) hi));
}

// numbered ("osc_", 2, "_on") gives "osc_2_on", the form of the preset's setting names.
std::string numbered (const char* head, int n, const char* tail) { return head + std::to_string (n) + tail; }

// The state of one build. The placer and the preset are held by reference and must outlive it,
// while the settings are a copy. stageInfos keeps pointers to the descriptions given to addStage,
// so those have to outlive it too.
struct SplitContext
{
    PatchPlacer& placer;
    const json& preset;
    json settings;
    std::map<int, const StageInfo*> stageInfos;
    int lanes = 8;
    int voiceId = -1, ampId = -1, samplerId = -1, outputId = -1, monoVoiceId = -1, macrosId = -1;
    // Arrays are indexed from 0 while preset names count from 1, so oscillator 3 is oscIds[2]. The
    // arrays without an initializer here are filled with -1 by the constructor.
    int oscIds[3] = { -1, -1, -1 }, filterIds[2] = { -1, -1 }, effectIds[9];
    int envIds[6], monoEnvIds[6], lfoIds[8], monoLfoIds[8], randomIds[4], monoRandomIds[4];
    std::vector<int> midiInputs;

    SplitContext (PatchPlacer& p, const json& pr) : placer (p), preset (pr)
    {
        // A preset without a settings object gets an empty one, so the lookups below find nothing
        // and fall back to defaults.
        settings = preset.is_object() && preset.contains ("settings") && preset["settings"].is_object() ? preset["settings"]
                                                                                                           : json::object();
        std::fill (std::begin (effectIds), std::end (effectIds), -1);
        std::fill (std::begin (envIds), std::end (envIds), -1);
        std::fill (std::begin (monoEnvIds), std::end (monoEnvIds), -1);
        std::fill (std::begin (lfoIds), std::end (lfoIds), -1);
        std::fill (std::begin (monoLfoIds), std::end (monoLfoIds), -1);
        std::fill (std::begin (randomIds), std::end (randomIds), -1);
        std::fill (std::begin (monoRandomIds), std::end (monoRandomIds), -1);
    }

    // A number in the preset wins, then the parameter's own default. The caller's fallback counts
    // only for a name that Parameters does not know, so a fallback of 0 does not mean that a
    // missing setting reads as 0.
    double readSetting (const std::string& name, double fallback) const
    {
        const auto it = settings.find (name);
        if (it != settings.end() && it->is_number())
            return it->get<double>();
        if (Parameters::isParameter (name))
            return Parameters::getDetails (name).defaultValue;
        return fallback;
    }

    // Returns null when the key is missing, is no array or is too short; the index counts from 0
    // and must not be negative. The pointer refers into settings and is valid as long as that is
    // left unchanged.
    const json* settingsArrayEntry (const char* key, int index) const
    {
        const auto it = settings.find (key);
        if (it == settings.end() || ! it->is_array() || (int) it->size() <= index)
            return nullptr;
        return &(*it)[(size_t) index];
    }

    // Places a stage and fills its knobs from the preset, returning -1 when the placer gives no
    // id. The descriptions are written for number 1, so the template prefix is exchanged for the
    // wanted one: with "osc_1_" and "osc_3_", the binding "osc_1_level" reads "osc_3_level".
    // Bindings and parameters are parallel lists that share an index.
    int addStage (const juce::String& typeId, int dx, int dy, const StageInfo& info, const std::string& templatePrefix = {},
                  const std::string& prefix = {})
    {
        const int id = placer.add (typeId, dx, dy);
        if (id < 0)
            return -1;
        for (size_t i = 0; i < info.bindings.size(); ++i)
        {
            std::string name = info.bindings[i].lumaroName;
            // A binding without a preset name belongs to a knob the preset does not describe,
            // which keeps the value it was placed with.
            if (name.empty())
                continue;
            if (! templatePrefix.empty() && name.rfind (templatePrefix, 0) == 0)
                name = prefix + name.substr (templatePrefix.size());
            double value = 0.0;
            const auto it = settings.find (name);
            if (it != settings.end() && it->is_number())
                value = it->get<double>();
            else if (Parameters::isParameter (name))
                value = Parameters::getDetails (name).defaultValue;
            // Replaces a value that is not finite with the knob's own default, since it would
            // otherwise reach the stage unchecked.
            if (! std::isfinite (value))
                value = info.info.params[i].defaultValue;
            // Preset and knob scales can differ by a constant: with an offset of 10, a preset
            // value of 60 sets the knob to 50.
            placer.setParam (id, info.info.params[i].id, (float) (value - info.bindings[i].offset));
        }
        stageInfos[id] = &info;
        if (info.findParam ("lanes") >= 0)
            placer.setParam (id, "lanes", (float) lanes);
        return id;
    }

    // Callers may pass the id of a stage that was never placed; the cable is then dropped, which
    // saves them a test at every connection.
    void connect (int from, const juce::String& fromPort, int to, const juce::String& toPort)
    {
        if (from >= 0 && to >= 0)
            placer.connect (from, fromPort, to, toPort);
    }

    // Mono stages are listed as MIDI inputs of the finished patch. Poly stages hang on the voice
    // stage's pitch output instead, except envelopes, for which the caller passes takesPitch as
    // false.
    void afterNumberedStage (int id, int n, bool mono, bool takesPitch)
    {
        if (id < 0)
            return;
        placer.setParam (id, "number", (float) n);
        if (mono)
            midiInputs.push_back (id);
        else if (takesPitch)
            connect (voiceId, "pitchOut", id, "pitchIn");
    }

    // Places the envelope on first request and returns the same id afterwards. Poly and mono
    // versions have separate slots, so one preset envelope can end up as two stages with the same
    // settings. The number must lie within 1 to 6, because it indexes the slot unchecked.
    int ensureEnvStage (int n, bool mono)
    {
        int& id = (mono ? monoEnvIds : envIds)[n - 1];
        if (id < 0)
        {
            id = mono ? addStage ("plugin.lumaro.monoenv", 1700 + 340 * n, 1300, envStageInfo (1), "env_1_", numbered ("env_", n, "_"))
                      : addStage ("plugin.lumaro.env", 680, 280 + 360 * n, envStageInfo (0), "env_1_", numbered ("env_", n, "_"));
            afterNumberedStage (id, n, mono, false);
        }
        return id;
    }

    // Works like ensureEnvStage for numbers 1 to 8, with the drawn shape added as extra state.
    int ensureLfoStage (int n, bool mono)
    {
        int& id = (mono ? monoLfoIds : lfoIds)[n - 1];
        if (id < 0)
        {
            id = mono ? addStage ("plugin.lumaro.monolfo", 1700 + 340 * n, 1700, lfoStageInfo (1), "lfo_1_", numbered ("lfo_", n, "_"))
                      : addStage ("plugin.lumaro.lfo", 340, 460 * n - 460, lfoStageInfo (0), "lfo_1_", numbered ("lfo_", n, "_"));
            // The preset keeps the shapes in an array apart from the knob values. Without an entry
            // for this LFO, no extra state is set.
            if (id >= 0)
                if (const json* shape = settingsArrayEntry ("lfos", n - 1))
                    placer.setExtraState (id, juce::String (shape->dump()));
            afterNumberedStage (id, n, mono, true);
        }
        return id;
    }

    // Works like ensureEnvStage for numbers 1 to 4. These stages take the voice's pitch in their
    // poly form.
    int ensureRandomStage (int n, bool mono)
    {
        int& id = (mono ? monoRandomIds : randomIds)[n - 1];
        if (id < 0)
        {
            id = mono ? addStage ("plugin.lumaro.monorandom", 1700 + 340 * n, 2200, randomStageInfo (1), "random_1_",
                                  numbered ("random_", n, "_"))
                      : addStage ("plugin.lumaro.random", 0, 300 * n - 300, randomStageInfo (0), "random_1_",
                                  numbered ("random_", n, "_"));
            afterNumberedStage (id, n, mono, true);
        }
        return id;
    }

    // The poly voice stage is placed at the start of the build, whereas its mono twin appears only
    // when a modulation asks for it.
    int ensureVoiceStage (bool mono)
    {
        if (! mono)
            return voiceId;
        if (monoVoiceId < 0)
        {
            monoVoiceId = addStage ("plugin.lumaro.monovoice", 1700, 1300, voiceStageInfo (1));
            if (monoVoiceId >= 0)
                midiInputs.push_back (monoVoiceId);
        }
        return monoVoiceId;
    }

    // A single macro stage serves all four macros, so there is one id and no poly or mono choice.
    int ensureMacrosStage()
    {
        if (macrosId < 0)
            macrosId = addStage ("plugin.lumaro.macros", 0, 1300, macrosStageInfo());
        return macrosId;
    }

    bool filterPlaced (int k) const { return filterIds[k] >= 0; }

    void feedFilter (int moduleId, int k) { connect (moduleId, "audioOut", filterIds[k], "audioIn"); }

    // Destinations 0 and 1 are the two filters, 2 is both of them, 3 the amp and 4 the amp's
    // direct input; other values leave the source without this cable. A filter that was not placed
    // is bypassed into the amp, so the filters must be placed before this is called.
    void routeOscillatorOutput (int moduleId, int destination)
    {
        switch (destination)
        {
            case 0:
            case 1:
                if (filterPlaced (destination))
                    feedFilter (moduleId, destination);
                else
                    connect (moduleId, "audioOut", ampId, "audioIn");
                break;
            // With one filter placed, the source feeds that one alone; the amp is the substitute
            // only when both are absent.
            case 2:
                if (! filterPlaced (0) && ! filterPlaced (1))
                    connect (moduleId, "audioOut", ampId, "audioIn");
                for (int k = 0; k < 2; ++k)
                    if (filterPlaced (k))
                        feedFilter (moduleId, k);
                break;
            case 3: connect (moduleId, "audioOut", ampId, "audioIn"); break;
            case 4: connect (moduleId, "audioOut", ampId, "directIn"); break;
            default: break;
        }
    }
};

// The value of a run of decimal digits, held just past `limit` once it is beyond it.
int digitsValue (const std::string& text, size_t from, size_t to, int limit)
{
    int n = 0;
    // Capping at each step keeps a long run of digits from overflowing. With a limit of 6, "123"
    // goes 1, 7, 7, and 7 still tells the caller that it is out of range.
    for (size_t i = from; i < to; ++i)
        n = juce::jmin (n * 10 + (text[i] - '0'), limit + 1);
    return n;
}

// "env_3" with head "env_" and 1 <= n <= limit gives n; anything else 0.
int parseNumberedName (const std::string& name, const std::string& head, int limit)
{
    // An rfind from position 0 tests for a prefix. Leading zeros are accepted, so "env_03" gives
    // 3, while "env_7" with a limit of 6 gives 0.
    if (name.rfind (head, 0) != 0 || name.size() == head.size())
        return 0;
    for (size_t i = head.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return 0;
    const int n = digitsValue (name, head.size(), name.size(), limit);
    return n >= 1 && n <= limit ? n : 0;
}

// "<head><n>_<rest>" with 1 <= n <= limit: n and the rest.
int numberedPrefix (const std::string& name, const std::string& head, int limit, std::string& rest)
{
    // "env_3_attack" gives 3 and the rest "attack". "filter_fx_model" gives 0, because "fx" is no
    // number, and so does "lfo_2", which has no second underscore. The rest is written only on
    // success.
    if (name.rfind (head, 0) != 0)
        return 0;
    const size_t underscore = name.find ('_', head.size());
    if (underscore == std::string::npos)
        return 0;
    const int n = parseNumberedName (name.substr (0, underscore), head, limit);
    if (n > 0)
        rest = name.substr (underscore + 1);
    return n;
}

// Where a modulation ends. The mono flag later decides whether its source is a mono stage or a
// per-voice one.
struct StageTarget
{
    int moduleId = -1;
    juce::String paramId;
    bool mono = false;

    bool usable() const { return moduleId >= 0 && paramId.isNotEmpty(); }
};

// One entry of the preset's modulation list together with its numbered settings. The line mapping
// stays null when the entry has none.
struct ModulationRecord
{
    std::string source, destination;
    json lineMapping;
    double amount = 0, power = 0;
    bool bipolar = false, bypass = false;

    bool active() const { return ! source.empty() && ! destination.empty() && ! bypass; }
};

// Translates a preset parameter name into a placed stage and one of its knobs. It places nothing
// itself, so stages made on demand must exist beforehand. Names that match nothing give a target
// that is not usable.
StageTarget resolveModulationTarget (SplitContext& c, const std::string& destination)
{
    StageTarget t;
    std::string rest;
    const auto pick = [&] (int id, const std::string& param, bool mono) {
        t.moduleId = id;
        t.mono = mono;
        const auto it = c.stageInfos.find (id);
        // The knob name is kept only if the stage's description has it; an empty paramId makes the
        // target unusable.
        t.paramId = id >= 0 && it != c.stageInfos.end() && it->second->findParam (param) >= 0 ? juce::String (param)
                                                                                             : juce::String();
    };
    if (int i = numberedPrefix (destination, "osc_", 3, rest))
        pick (c.oscIds[i - 1], rest, false);
    else if (int k = numberedPrefix (destination, "filter_", 2, rest))
        pick (c.filterIds[k - 1], rest, false);
    else if (destination.rfind ("sample_", 0) == 0)
        pick (c.samplerId, destination.substr (7), false);
    else if (int j = numberedPrefix (destination, "env_", 6, rest); j > 0 && c.envIds[j - 1] >= 0)
        pick (c.envIds[j - 1], rest, false);
    else if (int m = numberedPrefix (destination, "lfo_", 8, rest); m > 0 && c.lfoIds[m - 1] >= 0)
        pick (c.lfoIds[m - 1], rest, false);
    else if (int l = numberedPrefix (destination, "random_", 4, rest); l > 0 && c.randomIds[l - 1] >= 0)
        pick (c.randomIds[l - 1], rest, false);
    else
    {
        for (int e = 0; e < 9; ++e)
        {
            const std::string head = std::string (effectName (e)) + "_";
            // "filter_fx_" would also start "filter_"; numbered filters were taken above.
            if (destination.rfind (head, 0) == 0)
            {
                // The effects work on the summed voices, so their targets are marked mono, as are
                // macros and the output stage.
                pick (c.effectIds[e], destination.substr (head.size()), true);
                return t;
            }
        }
        // "macro_control_2" becomes the knob "macro2" of the shared macro stage.
        if (int n = parseNumberedName (destination, "macro_control_", 4); n > 0 && c.macrosId >= 0)
            pick (c.macrosId, "macro" + std::to_string (n), true);
        else if (destination == "volume" || destination == "stereo_routing")
            pick (c.outputId, destination, true);
        else if (destination == "velocity_track" || destination == "voice_amplitude")
            pick (c.ampId, destination, false);
        else if (destination.rfind ("portamento_", 0) == 0 || destination == "pitch_bend_range"
                 || destination == "voice_tune" || destination == "voice_transpose")
            pick (c.voiceId, destination, false);
    }
    return t;
}

// Returns the module and output port for a source, placing its stage when this is the first use.
// The mono flag picks between the poly and mono twins, except for macros. An unknown source gives
// the id -1.
std::pair<int, juce::String> resolveModulationSource (SplitContext& c, const std::string& source, bool mono)
{
    if (int n = parseNumberedName (source, "env_", 6))
        return { c.ensureEnvStage (n, mono), "out" };
    if (int n = parseNumberedName (source, "lfo_", 8))
        return { c.ensureLfoStage (n, mono), "out" };
    if (int n = parseNumberedName (source, "random_", 4))
        return { c.ensureRandomStage (n, mono), "out" };
    if (int n = parseNumberedName (source, "macro_control_", 4))
        return { c.ensureMacrosStage(), "macro" + juce::String (n) };
    // Matched by whole name after the numbered sources, so "random" is the voice stage's output
    // while "random_2" has already gone to a random stage.
    static const std::pair<const char*, const char*> voiceSources[] = {
        { "velocity", "velocity" },   { "note", "note" },           { "note_in_octave", "noteInOctave" },
        { "aftertouch", "aftertouch" }, { "mod_wheel", "modWheel" }, { "pitch_wheel", "pitchWheel" },
        { "random", "random" },       { "lift", "lift" },           { "slide", "slide" }
    };
    for (const auto& s : voiceSources)
        if (source == s.first)
            return { c.ensureVoiceStage (mono), s.second };
    return { -1, {} };
}

// Destination stages a record names are made before any target is resolved,
// so modulations of envelopes, LFOs, random stages and macros keep their target.
void ensureDestinationStages (SplitContext& c, const std::string& destination)
{
    std::string rest;
    // The poly versions are made, because resolveModulationTarget looks only at the poly ids.
    if (int j = numberedPrefix (destination, "env_", 6, rest))
        c.ensureEnvStage (j, false);
    else if (int m = numberedPrefix (destination, "lfo_", 8, rest))
        c.ensureLfoStage (m, false);
    else if (int l = numberedPrefix (destination, "random_", 4, rest))
        c.ensureRandomStage (l, false);
    else if (parseNumberedName (destination, "macro_control_", 4) > 0)
        c.ensureMacrosStage();
}

// Works in passes over the same list: read the records, place the stages they modulate, resolve
// targets and place modulation stages, then connect. Connecting has to wait, since a record may
// modulate the amount of one that stands later in the list.
void buildModulationRouting (SplitContext& c)
{
    const auto it = c.settings.find ("modulations");
    if (it == c.settings.end() || ! it->is_array())
        return;
    std::vector<ModulationRecord> records;
    // An entry that is no object still gets a record. Positions must be kept, because entry i
    // belongs to the settings numbered i + 1 and other records refer to it by that number.
    for (size_t i = 0; i < it->size(); ++i)
    {
        const json& entry = (*it)[i];
        ModulationRecord r;
        if (entry.is_object())
        {
            if (entry.contains ("source") && entry["source"].is_string())
                r.source = entry["source"].get<std::string>();
            if (entry.contains ("destination") && entry["destination"].is_string())
                r.destination = entry["destination"].get<std::string>();
            if (entry.contains ("line_mapping"))
                r.lineMapping = entry["line_mapping"];
        }
        const int n = (int) i + 1;
        r.amount = c.readSetting (numbered ("modulation_", n, "_amount"), 0);
        r.power = c.readSetting (numbered ("modulation_", n, "_power"), 0);
        r.bipolar = c.readSetting (numbered ("modulation_", n, "_bipolar"), 0) >= 0.5;
        r.bypass = c.readSetting (numbered ("modulation_", n, "_bypass"), 0) >= 0.5;
        records.push_back (std::move (r));
    }
    const int count = (int) records.size();
    // Tells whether some active record drives the amount or power of number n. Those two knobs
    // exist only on a modulation stage, so such a record cannot become a plain connection.
    const auto isModulated = [&] (int n) {
        const std::string amount = numbered ("modulation_", n, "_amount"), power = numbered ("modulation_", n, "_power");
        for (const auto& r : records)
            if (r.active() && (r.destination == amount || r.destination == power))
                return true;
        return false;
    };

    // Destinations beginning with "modulation_" are other records rather than stages, and are
    // handled in the last pass.
    for (const auto& r : records)
        if (r.active() && r.destination.rfind ("modulation_", 0) != 0)
            ensureDestinationStages (c, r.destination);

    // Both lists run parallel to records; an id of -1 marks a record without a modulation stage of
    // its own.
    std::vector<StageTarget> targets ((size_t) count);
    std::vector<int> modIds ((size_t) count, -1);
    int x = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& r = records[(size_t) i];
        if (! r.active() || r.destination.rfind ("modulation_", 0) == 0)
            continue;
        targets[(size_t) i] = resolveModulationTarget (c, r.destination);
        if (! targets[(size_t) i].usable())
            continue;
        // A direct modulation carries just an amount. Polarity, a power of at least 0.005 in size,
        // a line mapping or a modulated amount needs a stage in between; a power of 0.003 counts
        // as straight.
        if (r.bipolar || std::abs (r.power) >= 0.005 || r.lineMapping.is_object() || isModulated (i + 1))
        {
            const int id = c.placer.add ("plugin.lumaro.mod", x, 2700);
            // When no id comes back, the record keeps -1 and the last pass connects it directly
            // with its amount.
            if (id < 0)
                continue;
            modIds[(size_t) i] = id;
            c.stageInfos[id] = &modStageInfo();
            c.placer.setParam (id, "amount", (float) r.amount);
            c.placer.setParam (id, "power", (float) r.power);
            c.placer.setParam (id, "bipolar", r.bipolar ? 1.0f : 0.0f);
            if (r.lineMapping.is_object())
                c.placer.setExtraState (id, juce::String (r.lineMapping.dump()));
            x += 300;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& r = records[(size_t) i];
        if (! r.active())
            continue;
        StageTarget target;
        if (r.destination.rfind ("modulation_", 0) == 0)
        {
            // The prefix is eleven characters long, so "modulation_5_amount" leaves "5_amount".
            const std::string rest = r.destination.substr (11);
            const size_t underscore = rest.find ('_');
            if (underscore == std::string::npos)
                continue;
            size_t digits = 0;
            while (digits < underscore && rest[digits] >= '0' && rest[digits] <= '9')
                ++digits;
            // The record count serves as the limit, so an oversized number ends up at count + 1. A
            // name without leading digits gives 0. Both are refused by the range test below.
            const int m = digitsValue (rest, 0, digits, count);
            const std::string tail = rest.substr (underscore + 1);
            if (m < 1 || m > count || modIds[(size_t) m - 1] < 0 || (tail != "amount" && tail != "power"))
                continue;
            // The target becomes the knob of the other record's modulation stage, and the mono
            // flag is taken from what that record modulates, so the whole chain uses matching
            // sources.
            target = { modIds[(size_t) m - 1], tail, targets[(size_t) m - 1].mono };
        }
        else
            target = targets[(size_t) i];
        if (! target.usable())
            continue;
        const auto [sourceId, port] = resolveModulationSource (c, r.source, target.mono);
        if (sourceId < 0)
            continue;
        // Without a stage the connection itself holds the amount, clamped to -1 to 1. With one,
        // the amount already sits on the stage's knob, so its output is connected at full depth to
        // avoid scaling twice.
        if (modIds[(size_t) i] < 0)
            c.placer.modulate (sourceId, port, target.moduleId, target.paramId, (float) std::clamp (r.amount, -1.0, 1.0));
        else
        {
            c.connect (sourceId, port, modIds[(size_t) i], "in");
            c.placer.modulate (modIds[(size_t) i], "out", target.moduleId, target.paramId, 1.0f);
        }
    }
}
} // namespace

// Allows four lanes more than the voices, up to 24: 8 voices give 12 lanes and 32 give 24. One
// voice or fewer gives 3, as does a polyphony that is not finite.
int splitLaneCount (double polyphony)
{
    const int p = wholeNumber (polyphony, 0, 64);
    return p > 1 ? juce::jlimit (2, 24, p + 4) : 3;
}

// Places voice, amp, oscillators, sampler, filters, effects and output in that order, cabling them
// as their ids become known, and leaves modulation for the end. Stages that are switched off in
// the preset are not placed and keep the id -1.
PatchPorts buildStagesFromPreset (PatchPlacer& placer, const json& preset)
{
    SplitContext c (placer, preset);
    const double polyphony = c.readSetting ("polyphony", 8);
    // Set before the first addStage, which copies it to the "lanes" knob of the stages that have
    // one.
    c.lanes = splitLaneCount (polyphony);

    c.voiceId = c.addStage ("plugin.lumaro.voice", 680, 0, voiceStageInfo (0));
    c.ampId = c.addStage ("plugin.lumaro.amp", 1700, 0, ampStageInfo());
    if (c.ampId >= 0)
        placer.setParam (c.ampId, "voices", (float) wholeNumber (polyphony, 1, 24));
    // Envelope 1 is placed for every preset, as it shapes the amp whether or not a modulation
    // mentions it.
    c.connect (c.ensureEnvStage (1, false), "out", c.ampId, "envIn");

    for (int i = 1; i <= 3; ++i)
    {
        if (c.readSetting (numbered ("osc_", i, "_on"), 0) < 0.5)
            continue;
        const int id = c.addStage ("plugin.lumaro.osc", 1020, (i - 1) * 800, oscStageInfo(), "osc_1_", numbered ("osc_", i, "_"));
        c.oscIds[i - 1] = id;
        if (id < 0)
            continue;
        // The member names match what OscStage::restoreExtraState reads. A member the preset lacks
        // is left out, and the stage then keeps its own.
        json extra = json::object();
        if (const json* table = c.settingsArrayEntry ("wavetables", i - 1))
            extra["wavetable"] = *table;
        if (const json* seeds = c.settingsArrayEntry ("random_values", i - 1); seeds != nullptr && seeds->is_object()
                                                                                  && seeds->contains ("seed"))
            extra["seed"] = (*seeds)["seed"];
        if (const json* warp = c.settingsArrayEntry ("custom_warps", i - 1))
            extra["warp"] = *warp;
        placer.setExtraState (id, juce::String (extra.dump()));
        placer.setParam (id, "number", (float) i);
        c.connect (c.voiceId, "pitchOut", id, "pitchIn");
    }

    if (c.readSetting ("sample_on", 0) >= 0.5)
    {
        c.samplerId = c.addStage ("plugin.lumaro.sampler", 1020, 2400, samplerStageInfo());
        if (c.samplerId >= 0 && c.settings.contains ("sample"))
            placer.setExtraState (c.samplerId, juce::String (c.settings["sample"].dump()));
        c.connect (c.voiceId, "pitchOut", c.samplerId, "pitchIn");
    }

    // Runs as a second loop because an oscillator can be modulated by one with a higher number or
    // by the sampler, whose ids are known only now.
    for (int i = 1; i <= 3; ++i)
    {
        const int id = c.oscIds[i - 1];
        if (id < 0)
            continue;
        const int d = wholeNumber (c.readSetting (numbered ("osc_", i, "_distortion_type"), 0), -1, 64);
        // a and b are the two other oscillators in rising order: 2 and 3 for oscillator 1, 1 and 3
        // for oscillator 2, 1 and 2 for oscillator 3. Warp types 7 and 10 take a, 8 and 11 take b,
        // and 9 and 12 take the sampler.
        const int a = i == 1 ? 2 : 1, b = i == 3 ? 2 : 3;
        if (d == 7 || d == 10)
            c.connect (c.oscIds[a - 1], "rawOut", id, "modAIn");
        else if (d == 8 || d == 11)
            c.connect (c.oscIds[b - 1], "rawOut", id, "modBIn");
        else if (d == 9 || d == 12)
            c.connect (c.samplerId, "rawOut", id, "sampleIn");
    }

    for (int k = 1; k <= 2; ++k)
    {
        if (c.readSetting (numbered ("filter_", k, "_on"), 0) < 0.5)
            continue;
        const int id = c.addStage ("plugin.lumaro.filter", 1360, (k - 1) * 520, filterStageInfo(), "filter_1_",
                                   numbered ("filter_", k, "_"));
        c.filterIds[k - 1] = id;
        if (id < 0)
            continue;
        placer.setParam (id, "number", (float) k);
        const int model = wholeNumber (c.readSetting (numbered ("filter_", k, "_model"), 0), -1, 64);
        const int style = wholeNumber (c.readSetting (numbered ("filter_", k, "_style"), 0), -1, 64);
        // The preset stores model and style separately, while the stage has one type knob, so the
        // pair is turned into its index. The stage does the reverse when it renders.
        placer.setParam (id, "type", (float) findFilterTypeIndex (model, style));
        c.connect (c.voiceId, "pitchOut", id, "pitchIn");
    }

    // Runs after the filters are placed, since the routing sends a source to the amp where its
    // filter is absent.
    for (int i = 1; i <= 3; ++i)
        if (c.oscIds[i - 1] >= 0)
            c.routeOscillatorOutput (c.oscIds[i - 1], wholeNumber (c.readSetting (numbered ("osc_", i, "_destination"), 0), -1, 64));
    if (c.samplerId >= 0)
        c.routeOscillatorOutput (c.samplerId, wholeNumber (c.readSetting ("sample_destination", 3), -1, 64));

    // Every placed filter is cabled, whether or not an oscillator feeds it:
    // the one in front of the other into it, the last of the chain (or each
    // filter, when they run side by side) into the amp.
    const auto chain = [&c] (int from, int to) {
        // If the first filter is not placed, this cable is dropped and the second still reaches
        // the amp.
        c.connect (c.filterIds[from], "audioOut", c.filterIds[to], "audioIn");
        c.connect (c.filterIds[to], "audioOut", c.ampId, "audioIn");
    };
    // The first test wins when both filters ask for the other's output, so the two cannot be
    // cabled into a loop.
    if (c.filterPlaced (0) && c.readSetting ("filter_1_filter_input", 0) >= 0.5)
        chain (1, 0);
    else if (c.filterPlaced (1) && c.readSetting ("filter_2_filter_input", 0) >= 0.5)
        chain (0, 1);
    else
        for (int k = 0; k < 2; ++k)
            if (c.filterPlaced (k))
                c.connect (c.filterIds[k], "audioOut", c.ampId, "audioIn");

    const auto order = rozoz::ReorderableEffectChain::decodeOrder ((float) c.readSetting ("effect_chain_order", 0));
    // previous is the last stage placed in the audio path. It starts at the amp, so with no effect
    // switched on the amp feeds the output directly.
    int x = 2040, previous = c.ampId;
    for (int e : order)
    {
        if (c.readSetting (std::string (effectName (e)) + "_on", 0) < 0.5)
            continue;
        const auto& info = effectStageInfo (e);
        const int id = c.addStage (info.info.id, x, 0, info);
        c.effectIds[e] = id;
        // A failed placement leaves previous where it was, so the next effect is joined across the
        // gap.
        if (id < 0)
            continue;
        // Effect 5 is the filter effect, which needs the same model and style conversion as the
        // numbered filters.
        if (e == 5)
        {
            const int model = wholeNumber (c.readSetting ("filter_fx_model", 0), -1, 64);
            const int style = wholeNumber (c.readSetting ("filter_fx_style", 0), -1, 64);
            placer.setParam (id, "type", (float) findFilterTypeIndex (model, style));
        }
        c.connect (previous, "audioOut", id, "audioIn");
        previous = id;
        x += 340;
    }
    c.outputId = c.addStage ("plugin.lumaro.output", x, 0, outputStageInfo());
    c.connect (previous, "audioOut", c.outputId, "audioIn");
    // The direct output joins behind the last effect, so sources with destination 4 bypass filters
    // and effects.
    c.connect (c.ampId, "directOut", c.outputId, "audioIn");

    // Comes after the output stage, because modulations of volume and stereo routing need its id.
    buildModulationRouting (c);

    PatchPorts ports;
    // A preset that is no object gives the end iterator, so it takes the same path as one without
    // a name and is called plain "Lumaro".
    const auto name = preset.is_object() ? preset.find ("preset_name") : preset.end();
    ports.name = name != preset.end() && name->is_string() && ! name->get<std::string>().empty()
                     ? "Lumaro - " + juce::String (name->get<std::string>())
                     : juce::String ("Lumaro");
    if (c.outputId >= 0)
        ports.audioOuts.push_back ({ c.outputId, "audioOut" });
    // These are the mono stages collected during the build, most of them by the modulation pass,
    // so the list is complete only after it.
    for (int id : c.midiInputs)
        ports.midiIns.push_back ({ id, "midiIn" });
    return ports;
}
} // namespace stages

// Returns empty ports and places nothing when the hosted processor is not a SynthBase. Otherwise
// its saved state is split, with stage positions handed to a placer that starts from the origin.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& main,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    auto* synth = dynamic_cast<SynthBase*> (&hosted);
    if (synth == nullptr)
        return {};
    brimvale::plugins::PatchPlacer placer (main, origin);
    return stages::buildStagesFromPreset (placer, synth->saveToJson());
}
} // namespace brvl_lumaro
