// The preset state document: the whole sound as one JSON object, written
// compact with its keys in byte order, and read back in a fixed order.

#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
using json = nlohmann::json;

namespace
{
[[noreturn]] void damaged (const char* what, const json& context)
{
    throw json::type_error::create (302, what, &context);
}

bool has (const json& o, const char* k) { return o.is_object() && o.contains (k) && ! o[k].is_null(); }

// A list member of the settings: anything with elements must be an array.
// An empty object or null has none, and nothing is read from it.
bool hasElements (const json& list, const char* what, const json& context)
{
    if (list.is_array())
        return ! list.empty();
    if (list.size() > 0)
        damaged (what, context);
    return false;
}

// A stored value for a control: numbers and booleans as they are, past the
// control's range too (every reader of a choice holds it to its table). A
// null is how a writer puts down a value that was not finite: the document
// is damaged. A number too large for a float reads as the default, since an
// infinity would reach the signal.
float controlValueFrom (const json& v, const ValueDetails& details)
{
    float value = details.defaultValue;
    if (v.is_boolean())
        value = v.get<bool>() ? 1.0f : 0.0f;
    else if (v.is_number())
        value = (float) v.get<double>();
    else
        damaged ("a control value is neither a number nor a boolean", v);
    return std::isfinite (value) ? value : details.defaultValue;
}
} // namespace

json SynthBase::saveToJson() const
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    json settings = json::object();
    for (size_t i = 0; i < controlNames.size(); ++i)
    {
        const float v = controlValues[i]->getValue()[0];
        // A value that is not finite would be written as null, which no
        // reader accepts: the default stands in.
        settings[controlNames[i]] =
            (double) (std::isfinite (v) ? v : Parameters::getDetails (controlNames[i]).defaultValue);
    }
    settings["sample"] = engine->sampleToJson();

    json modulations = json::array();
    for (const auto& c : engine->getModulationBank())
    {
        json m = { { "source", c->sourceName }, { "destination", c->destinationName } };
        if (const LineGenerator* map = c->processor->getLineMap(); map != nullptr && ! map->isLinear())
            m["line_mapping"] = map->stateToJson();
        modulations.push_back (m);
    }
    settings["modulations"] = modulations;

    if (creators[0] != nullptr)
    {
        json tables = json::array();
        for (const auto& creator : creators)
            tables.push_back (creator != nullptr ? creator->stateToJson() : json::object());
        settings["wavetables"] = tables;
    }
    json lfos = json::array();
    for (int i = 0; i < 8; ++i)
        lfos.push_back (const_cast<LumaroEngine&> (*engine).getLfoShape (i)->stateToJson());
    settings["lfos"] = lfos;
    json seeds = json::array(), warps = json::array();
    for (int i = 0; i < kNumOscillators; ++i)
    {
        seeds.push_back ({ { "seed", randomSeeds[(size_t) i] } });
        warps.push_back (customWarps[(size_t) i]->stateToJson());
    }
    settings["random_values"] = seeds;
    settings["custom_warps"] = warps;

    auto info = [this] (const char* key) {
        const auto it = saveInfo.find (key);
        return it != saveInfo.end() ? it->second.toStdString() : std::string();
    };
    json state = json::object();
    state["synth_version"] = kSynthVersion;
    state["preset_name"] = info ("preset_name");
    state["author"] = info ("author");
    state["comments"] = info ("comments");
    state["preset_style"] = info ("style");
    for (int i = 0; i < 4; ++i)
        state["macro" + std::to_string (i + 1)] = getMacroName (i).toStdString();
    state["settings"] = settings;
    state["tuning"] = tuning.stateToJson();
    return state;
}

void SynthBase::initSaveInfo()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    for (const char* key : { "preset_name", "author", "comments", "style" })
        saveInfo[key] = juce::String();
    for (int n = 1; n <= 4; ++n)
        saveInfo["macro" + std::to_string (n)] = "MACRO " + juce::String (n);
    markStateChanged();
}

void SynthBase::loadSaveInfo (SaveInfo& info, const json& state) const
{
    // A key that is there must hold a string (null included: it is no text).
    auto text = [&] (const char* key) { return juce::String::fromUTF8 (state.at (key).get<std::string>().c_str()); };
    if (state.contains ("preset_name"))
        info["preset_name"] = text ("preset_name");
    if (state.contains ("author"))
        info["author"] = text ("author");
    if (state.contains ("comments"))
        info["comments"] = text ("comments");
    if (state.contains ("preset_style"))
        info["style"] = text ("preset_style");
    for (int n = 1; n <= 4; ++n)
    {
        const std::string key = "macro" + std::to_string (n);
        info[key] = state.contains (key) ? text (key.c_str()) : "MACRO " + juce::String (n);
    }
}

void SynthBase::loadControlValues (const json& settings)
{
    for (size_t i = 0; i < controlNames.size(); ++i)
    {
        const ValueDetails& details = Parameters::getDetails (controlNames[i]);
        const auto it = settings.find (controlNames[i]);
        controlValues[i]->set (it != settings.end() ? controlValueFrom (*it, details) : details.defaultValue);
    }
    const int wheel = controlIndex ("mod_wheel");
    if (wheel >= 0)
        for (int c = 0; c < 16; ++c)
            engine->getVoiceHandler().setModWheel (controlValues[(size_t) wheel]->getValue()[0], c);
}

void SynthBase::loadModulations (const json& modulations)
{
    clearModulations();
    if (! hasElements (modulations, "modulations is not an array", modulations))
        return;
    auto& bank = engine->getModulationBank();
    const size_t count = std::min (modulations.size(), bank.size());
    for (size_t i = 0; i < count; ++i)
    {
        const json& m = modulations[i];
        if (! m.is_object())
            damaged ("a modulation is not an object", m);
        // Both names are text; an element without one is damage.
        if (! m.contains ("source") || ! m["source"].is_string() || ! m.contains ("destination")
            || ! m["destination"].is_string())
            damaged ("a modulation's source or destination is not text", m);
        const std::string source = m["source"].get<std::string>();
        const std::string destination = m["destination"].get<std::string>();
        rozoz::ModulationConnection* c = bank[i].get();
        // A destination among the connection's own controls would feed itself.
        const std::string own = "modulation_" + std::to_string (i + 1) + "_";
        if (source.empty() || destination.empty() || destination.rfind (own, 0) == 0
            || engine->getModulationSource (source) == nullptr
            || engine->getMonoModulationDestination (destination) == nullptr || ! Parameters::isParameter (destination))
            continue;
        c->sourceName = source;
        c->destinationName = destination;
        connectModulation (c);
        if (LineGenerator* map = c->processor->getLineMap())
        {
            if (has (m, "line_mapping"))
            {
                if (! map->jsonToState (m["line_mapping"]))
                    damaged ("a line mapping cannot be read", m);
            }
            else
                map->initLinear();
        }
    }
}

void SynthBase::applyState (json state)
{
    const juce::String version (state.at ("synth_version").get<std::string>());
    if (LoadSave::compareVersions (version, kSynthVersion) < 0
        || (has (state, "settings") && state["settings"].contains ("sub_octave")))
        state = LoadSave::updateFromOlderVersion (state);

    json settings = json::object();
    if (state.contains ("settings") && ! state["settings"].is_null())
        settings = state["settings"];
    if (! settings.is_object())
        damaged ("settings is not an object", state);
    const json none;
    auto part = [&] (const char* k) -> const json& { return settings.contains (k) ? settings[k] : none; };

    // Save info and the tuning are read first into copies, so an error in
    // them changes nothing.
    SaveInfo info = saveInfo;
    loadSaveInfo (info, state);
    Tuning newTuning;
    const bool hasTuning = state.contains ("tuning");
    if (hasTuning && ! newTuning.jsonToState (state["tuning"]))
        damaged ("the tuning cannot be read", state);

    loadControlValues (settings);
    loadModulations (part ("modulations"));
    std::string error;
    if (! engine->sampleFromJson (part ("sample"), error))
        damaged ("the sample cannot be read", settings);
    const json& tables = part ("wavetables");
    if (creators[0] != nullptr && hasElements (tables, "wavetables is not an array", settings))
    {
        for (size_t j = 0; j < std::min<size_t> (tables.size(), kNumOscillators); ++j)
            if (creators[j] != nullptr && ! creators[j]->jsonToState (tables[j], &error))
                damaged ("a wavetable cannot be read", settings);
    }
    const json& lfos = part ("lfos");
    if (hasElements (lfos, "lfos is not an array", settings))
    {
        for (size_t k = 0; k < std::min<size_t> (lfos.size(), 8); ++k)
            if (! engine->getLfoShape ((int) k)->jsonToState (lfos[k]))
                damaged ("an LFO shape cannot be read", settings);
    }
    const json& seeds = part ("random_values");
    hasElements (seeds, "random_values is not an array", settings);
    for (int n = 0; n < kNumOscillators; ++n)
    {
        int seed = 4;
        if (seeds.is_array() && (int) seeds.size() > n && seeds[(size_t) n].is_object()
            && seeds[(size_t) n].contains ("seed"))
        {
            const double s = seeds[(size_t) n]["seed"].get<double>();
            seed = std::isfinite (s) ? (int) std::clamp (s, -2147483648.0, 2147483647.0) : 4;
        }
        setRandomSeed (n, seed);
    }
    const json& warps = part ("custom_warps");
    hasElements (warps, "custom_warps is not an array", settings);
    for (int n = 0; n < kNumOscillators; ++n)
        setCustomWarp (n, warps.is_array() && (int) warps.size() > n ? warps[(size_t) n] : defaultCustomWarpJson());
    if (hasTuning)
        tuning.jsonToState (state["tuning"]);
    saveInfo = std::move (info);
    refreshOversampling();
}

bool SynthBase::jsonToState (const json& state)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (! state.is_object())
        damaged ("the preset is not an object", state);
    const juce::String version (state.at ("synth_version").get<std::string>());
    if (LoadSave::compareMajorMinorVersions (version, kSynthVersion) > 0)
        return false;
    if (! isJsonWithinDepth (state))
        damaged ("the preset nests too deeply", state);

    // The sound before the load: put back whole when the document turns out
    // to be damaged part-way.
    const json before = saveToJson();
    try
    {
        applyState (state);
    }
    catch (...)
    {
        try
        {
            applyState (before);
        }
        catch (...)
        {
        }
        markStateChanged();
        throw;
    }
    markStateChanged();
    return true;
}
} // namespace brvl_lumaro
