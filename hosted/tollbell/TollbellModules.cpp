/*
 * Wraps the Tollbell processor as two patch modules, a single resonator and the full bank of
 * seven. The upper part builds their parameter lists; the route tables then say which processor
 * parameter each module parameter drives and how its value is converted. prepare resolves those
 * tables into indexes, so that before each block applyRoutes can send changed values without
 * looking up a name. send writes the parameter and raises a flag, and announceSentValues later
 * passes flagged values to the listeners and the state tree. tollbellToPatch goes the other way
 * and copies a plugin's settings into a new bank module.
 */
#include "hosted/tollbell/TollbellModules.h"

#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "hosted/tollbell/TollbellParameters.h"
#include "hosted/tollbell/TollbellProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_tollbell
{
namespace
{
const char* const romanNumerals[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
constexpr int defaultPitchOffsets[] = { 0, 2, 9, 9, 2, 0, 0 };
constexpr float defaultPans[] = { 0.0f, -100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f };

ParamInfo continuous (const juce::String& id, const juce::String& name, float min, float max, float def, int row,
                      const juce::String& unit = {}, bool log = false, float step = 0.0f)
{
    return ParamInfo (id, name, min, max, def, row, unit, log, step);
}

ParamInfo choice (const juce::String& id, const juce::String& name, const juce::StringArray& options, int def, int row,
                  int width = 2)
{
    return ParamInfo::makeChoice (id, name, options, def, row, width);
}

// An effect with audio in, MIDI in and audio out, carrying the shared block.
ModuleInfo makeTollbellInfo (const char* id, const juce::String& name, const char* description, int sortOrder,
                             int noteDefault)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.description = description;
    info.category = effects;
    info.sortOrder = sortOrder;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // The shared block goes in first and each module appends its own parameters. The 75 and 45 are
    // the decay and colour defaults.
    addTollbellSharedParams (info.params, noteDefault, 75.0f, 45.0f);
    return info;
}

// Takes the suffix without its underscore: 3 and "pitch" give "res3_pitch". The engine prefix is
// put in front later, in prepare or tollbellToPatch.
juce::String resonatorTarget (int n, const char* suffix) { return "res" + juce::String (n) + "_" + suffix; }

// Each row holds the module's parameter id, the processor's id, whether that id exists once per
// engine, and the conversion. "filter" has two rows, since its one list drives both a switch and a
// type: choice 3 (Bandpass) sends 1 to filter_enabled and 2 to filter_type. The engine has no row
// because applyRoutes must deal with it before all the others. An id that an engine's set lacks
// resolves to -1 and is passed over for that engine.
std::vector<TollbellRouteSpec> commonRoutes()
{
    return {
        { "note", "res1_note", true, TollbellKnobsModule::plain },
        { "decay", "decay", true, TollbellKnobsModule::plain },
        { "color", "color", true, TollbellKnobsModule::plain },
        { "dryWet", "drywet", false, TollbellKnobsModule::plain },
        { "mode", "mode", true, TollbellKnobsModule::plain },
        { "const", "const_mode", true, TollbellKnobsModule::plain },
        { "filter", "filter_enabled", true, TollbellKnobsModule::toSwitch },
        { "filter", "filter_type", true, TollbellKnobsModule::filterType },
        { "filterFreq", "filter_freq", true, TollbellKnobsModule::plain },
        { "wetOnly", "wet_only", false, TollbellKnobsModule::plain },
        { "center", "center_mode", true, TollbellKnobsModule::plain },
        { "expDecay", "exp_decay", true, TollbellKnobsModule::plain },
        { "oversample", "oversample_2x", true, TollbellKnobsModule::plain },
        { "smooth", "smooth", true, TollbellKnobsModule::plain },
        { "chorus", "chorus", true, TollbellKnobsModule::plain },
        { "lfoRate", "lfo_rate", true, TollbellKnobsModule::plain },
        { "lfoDepth", "lfo_depth", true, TollbellKnobsModule::plain },
    };
}
} // namespace

//==============================================================================
juce::StringArray makeSemitoneLabels()
{
    // Gives 49 labels whose index is the semitone plus 24, so "+9" is step 33. The same 24 appears
    // in transformValue, in the pitch defaults and in tollbellToPatch, and all of them must move
    // together.
    juce::StringArray labels;
    for (int s = -24; s <= 24; ++s)
        labels.add (s > 0 ? "+" + juce::String (s) : juce::String (s));
    return labels;
}

void addTollbellSharedParams (std::vector<ParamInfo>& params, int noteDefault, float decayDefault, float colourDefault)
{
    // 2 is the index of "Crisp" in the engine list just below, so reordering that list would show
    // these parameters under the wrong engine.
    auto crispOnly = [] (ParamInfo p) { return p.showWhen ("engine", 2.0f); };
    auto engine = choice ("engine", "Engine", { "Modelled", "Native", "Crisp", "Dark" }, 0, 0);
    // Moving this value makes applyRoutes hand over the tuning and resend every route, so it is
    // closed to modulation.
    engine.modulatable = false;
    params.push_back (engine);
    // The step index goes to res1_note unchanged, so the list of names has to start at note 0 and
    // run without gaps.
    params.push_back (ParamInfo::makeStepped ("note", "Note", getMidiNoteNames(), noteDefault, 0));
    params.push_back (continuous ("decay", "Decay", 0.0f, 100.0f, decayDefault, 0));
    params.push_back (continuous ("color", "Color", 0.0f, 100.0f, colourDefault, 0));
    params.push_back (continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"));
    params.push_back (choice ("mode", "Shape", { "Full", "Odd" }, 0, 1));
    params.push_back (choice ("const", "Const", { "Free", "Const" }, 0, 1));
    // Entry 0 means off, and the rest must stay in the order of the processor's filter_type,
    // because the conversion only takes 1 away.
    params.push_back (choice ("filter", "Filter", { "Filter Off", "Lowpass", "Highpass", "Bandpass", "Notch" }, 0, 1));
    params.push_back (continuous ("filterFreq", "Filter Hz", 20.0f, 12000.0f, 1000.0f, 1, "Hz", true));
    params.push_back (choice ("wetOnly", "Wet Only", { "Dry + Wet", "Wet Only" }, 0, 2));
    params.push_back (crispOnly (choice ("center", "Center", { "Off", "On" }, 1, 2)));
    params.push_back (crispOnly (choice ("expDecay", "Exp Decay", { "Off", "On" }, 0, 2)));
    auto oversample = crispOnly (choice ("oversample", "2x", { "Off", "On" }, 0, 2));
    oversample.modulatable = false;
    params.push_back (oversample);
    params.push_back (crispOnly (continuous ("smooth", "Smooth", 0.0f, 100.0f, 0.0f, 3)));
    params.push_back (crispOnly (continuous ("chorus", "Chorus", 0.0f, 100.0f, 0.0f, 3)));
    params.push_back (crispOnly (continuous ("lfoRate", "LFO Rate", 0.1f, 5.0f, 0.5f, 3, "Hz", true)));
    params.push_back (crispOnly (continuous ("lfoDepth", "LFO Depth", 0.0f, 20.0f, 5.0f, 3)));
}

ModuleInfo tollbellResonatorModuleInfo()
{
    auto info = makeTollbellInfo (
        "fx.tollbell", "Resonator",
        "One tuned resonator with everything Tollbell's resonators can do: four engines (Modelled, Native, Crisp, "
        "Dark), Note and Fine, Decay and Color, Const (the same decay at every pitch), Full or Odd (a hollow, "
        "square tone), its Gain and Pan, a filter on the input, Dry/Wet, and the Crisp engine's Center, Exp Decay, "
        "2x, Smooth, Chorus and LFO. Notes on Midi In retune it. Feed it noise for a sung drone. Tollbell "
        "(Plugins) has seven of them.",
        9, 60);
    info.params.push_back (continuous ("fine", "Fine", -50.0f, 50.0f, 0.0f, 4, "ct"));
    info.params.push_back (continuous ("resGain", "Gain", -48.0f, 12.0f, 0.0f, 4, "dB"));
    info.params.push_back (continuous ("pan", "Pan", -100.0f, 100.0f, 0.0f, 4, {}, false, 1.0f));
    return info;
}

ModuleInfo tollbellBankModuleInfo()
{
    auto info = makeTollbellInfo (
        "fx.tollbell5", brimvale::plugins::pluginPartDisplayName ("tollbell", "Bank"),
        "Tollbell whole as one module: seven tuned resonators - I at Note, II to VII tuned around it in semitones "
        "(G3, +2, +9, +9, +2 to begin with) - each with its own On, Fine, Gain and Pan, and with Per Res its own "
        "Decay, Color and Const; the engine (Modelled, Native, Crisp, Dark), Full / Odd, Width, the input filter, "
        "Dry/Wet and the Crisp engine's extras. Notes on Midi In retune the resonators round robin. Every knob "
        "takes cables.",
        400, 55);
    // The bank belongs to the plugin, and takes its colour from the same "tollbell" id.
    info.ownerId = "tollbell";
    info.colour = brimvale::plugins::makeHostedPluginInfo ("tollbell").colour;
    info.params.push_back (continuous ("gain", "Gain", -48.0f, 12.0f, 0.0f, 1, "dB"));
    info.params.push_back (continuous ("width", "Width", 0.0f, 100.0f, 100.0f, 2, "%", false, 1.0f));
    info.params.push_back (choice ("perRes", "Per Res", { "Shared", "Per Res" }, 0, 2));

    const auto semitones = makeSemitoneLabels();
    for (int n = 1; n <= 7; ++n)
    {
        // The number is appended to each id, as in "pitch3". These ids must match the ones built
        // in TollbellBankPatchModule::routeTable, because prepare silently skips a route whose
        // module id it cannot find.
        const juce::String r = romanNumerals[n - 1], d (n);
        const int row = n + 3;
        info.params.push_back (choice ("on" + d, r, { r + " Off", r + " On" }, n <= 5 ? 1 : 0, row));
        if (n > 1)
            info.params.push_back (
                ParamInfo::makeStepped ("pitch" + d, r + " Pitch", semitones, 24 + defaultPitchOffsets[n - 1], row));
        info.params.push_back (continuous ("fine" + d, r + " Fine", -50.0f, 50.0f, 0.0f, row, "ct"));
        info.params.push_back (continuous ("gain" + d, r + " Gain", -48.0f, 12.0f, 0.0f, row, "dB"));
        info.params.push_back (
            continuous ("pan" + d, r + " Pan", -100.0f, 100.0f, defaultPans[n - 1], row, {}, false, 1.0f));
        // showWhen ties this to the "Per Res" choice, index 1. The routes do not look at that
        // choice, so a value set earlier is still sent while the knob is out of view.
        info.params.push_back (
            continuous ("decay" + d, r + " Decay", 0.0f, 100.0f, 50.0f, row).showWhen ("perRes", 1.0f));
        info.params.push_back (
            continuous ("color" + d, r + " Color", 0.0f, 100.0f, 50.0f, row).showWhen ("perRes", 1.0f));
    }
    return info;
}

//==============================================================================
TollbellKnobsModule::TollbellKnobsModule() : InstanceModule ("tollbell")
{
    // Null when the hosted processor is not a Tollbell one. targetFor then finds nothing, so the
    // routes stay without targets and no value is sent.
    tollbell = dynamic_cast<TollbellAudioProcessor*> (processor.get());
}

// Stopped before any member goes, so no timer call can run into a half-destroyed module.
TollbellKnobsModule::~TollbellKnobsModule() { announceTimer.stopTimer(); }

// Turns a module value into the processor's plain value. False means there is nothing to send and
// the parameter keeps what it has.
bool TollbellKnobsModule::transformValue (int transform, float v, float& sent) noexcept
{
    switch (transform)
    {
        // Step 33 becomes +9 semitones, step 24 becomes 0.
        case semitones: sent = v - 24.0f; return true;
        case toSwitch: sent = v > 0.5f ? 1.0f : 0.0f; return true;
        case filterType:
            // "Filter Off" sends no type, so the processor keeps the last one while the switch is
            // off. The negated comparison also turns NaN away, and the second test rejects values
            // between 0.5 and 1, which would give a negative type.
            if (! (v > 0.5f) || v - 1.0f < 0.0f)
                return false;
            sent = v - 1.0f;
            return true;
        default: sent = v; return true;
    }
}

// Each parameter gets one entry however many routes, pins or tuning lists name it, so it also has
// a single flag to announce. The list may grow here and send indexes it without a check, so this
// is for prepare alone, before the flags are allocated.
int TollbellKnobsModule::targetFor (const juce::String& id)
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].id == id)
            return (int) i;
    if (tollbell == nullptr)
        return -1;
    auto* parameter = tollbell->getValueTreeState().getParameter (id);
    auto* raw = tollbell->getValueTreeState().getRawParameterValue (id);
    if (parameter == nullptr || raw == nullptr)
        return -1;
    targets.push_back ({ parameter, raw, id });
    return (int) targets.size() - 1;
}

void TollbellKnobsModule::prepare (double newSampleRate)
{
    // The timer must be quiet while the lists are rebuilt. Values still waiting are announced
    // first, because clearing the targets would lose track of which ones they were.
    announceTimer.stopTimer();
    announceSentValues();
    targets.clear();
    routes.clear();
    pins.clear();

    for (const auto& spec : routeTable())
    {
        Route route;
        route.moduleIndex = findParamIndex (spec.moduleId);
        if (route.moduleIndex < 0)
            continue;
        route.transform = spec.transform;
        // A parameter shared by all engines resolves to the same index four times, so applyRoutes
        // can index by engine without asking which kind it has.
        for (int t = 0; t < 4; ++t)
            route.targets[(size_t) t] =
                targetFor (spec.perEngine ? engineIdPrefix (t) + spec.processorId : spec.processorId);
        routes.push_back (route);
    }
    for (const auto& [id, value] : pinnedValues())
        for (int t = 0; t < 4; ++t)
        {
            const int target = targetFor (engineIdPrefix (t) + id);
            if (target >= 0)
                pins.push_back ({ target, value });
        }
    // Every list has the same 14 places in the same order: the note, fine 1, then pitch and fine
    // for resonators 2 to 7. An id that is not found keeps its place as -1, since applyRoutes
    // copies by position from one engine's list to another's.
    for (int t = 0; t < 4; ++t)
    {
        auto& tuning = tuningTargets[(size_t) t];
        tuning.clear();
        tuning.push_back (targetFor (engineIdPrefix (t) + "res1_note"));
        for (int n = 1; n <= numResonators; ++n)
        {
            if (n > 1)
                tuning.push_back (targetFor (engineIdPrefix (t) + resonatorId (n, "_pitch")));
            tuning.push_back (targetFor (engineIdPrefix (t) + resonatorId (n, "_fine")));
        }
    }
    engineTarget = targetFor ("engine");
    engineParamIndex = findParamIndex ("engine");
    // -1 equals no engine, so the next applyRoutes sees a change and sends everything.
    lastEngine.store (-1, std::memory_order_relaxed);

    // Sized after the last targetFor call, so each target has its flag. At least one element is
    // allocated even when there are no targets.
    unannouncedSize = targets.size();
    unannounced.reset (new std::atomic<bool>[juce::jmax ((size_t) 1, unannouncedSize)]);
    for (size_t i = 0; i < unannouncedSize; ++i)
        unannounced[i].store (false);
    if (! targets.empty())
        announceTimer.startTimer (listenerPollMs);

    InstanceModule::prepare (newSampleRate);
}

// The index must be valid, as callers check for -1 themselves. The value is snapped to the
// parameter's steps, and the raw value is read back from the normalised one, so both describe the
// same setting.
void TollbellKnobsModule::send (int target, float plainValue) noexcept
{
    auto& t = targets[(size_t) target];
    const float normalised =
        t.parameter->convertTo0to1 (t.parameter->getNormalisableRange().snapToLegalValue (plainValue));
    // The signal path reads the raw value; its listeners and the state tree
    // hear about it on the message thread.
    t.parameter->setValue (normalised);
    t.raw->store (t.parameter->convertFrom0to1 (normalised));
    // Raised last and with release order: a thread that sees the flag through the exchange in
    // announceSentValues also sees the value stored above.
    unannounced[(size_t) target].store (true, std::memory_order_release);
}

void TollbellKnobsModule::applyRoutes() noexcept
{
    int engine = 0;
    if (engineParamIndex >= 0)
        engine = juce::jlimit (0, 3, (int) getParamValue (engineParamIndex));

    // Kept for the compare-exchange further down, which must notice a store made after this load.
    const int previous = lastEngine.load (std::memory_order_relaxed);
    afterEngineLookedAt();
    const bool engineChanged = engine != previous;
    if (engineChanged)
    {
        // The processor's own reaction to a new engine, made here without a
        // lock: the set that played hands its tuning to the new one (its
        // listeners hear it with the routes), then the routes below send the
        // module's values to the new set.
        if (tollbell != nullptr)
        {
            // Read before the engine parameter is sent, while the processor still reports the set
            // that has been playing. After prepare or a restore it can equal the new engine; then
            // no tuning is copied, but everything is still sent.
            const int from = tollbell->getEngine();
            if (from != engine)
            {
                const auto& source = tuningTargets[(size_t) from];
                const auto& destination = tuningTargets[(size_t) engine];
                for (size_t i = 0; i < source.size() && i < destination.size(); ++i)
                    if (source[i] >= 0 && destination[i] >= 0)
                    {
                        auto* parameter = targets[(size_t) source[i]].parameter;
                        // The normalised value is turned back into a plain one because send
                        // expects plain values.
                        send (destination[i], parameter->convertFrom0to1 (parameter->getValue()));
                    }
            }
            tollbell->followEngineSetOutside (engine);
        }
        if (engineTarget >= 0)
            send (engineTarget, (float) engine);
        // Pins have no module parameter behind them, so they are sent only here, and for all four
        // engines at once.
        for (const auto& pin : pins)
            send (pin.target, pin.value);
    }
    // A restore that asked for a full resend meanwhile keeps its request.
    int expected = previous;
    // Example: previous is 0 and engine is 2. If afterStateRestored stores -1 in between, the
    // exchange fails, the -1 stays, and the next block sends everything again.
    lastEngine.compare_exchange_strong (expected, engine, std::memory_order_relaxed);

    for (auto& route : routes)
    {
        const int target = route.targets[(size_t) engine];
        if (target < 0)
            continue;
        const float v = getParamValue (route.moduleIndex);
        float sent = 0.0f;
        // A skipped value leaves lastSent as it was, so the route resumes with the next usable
        // value that differs from the last one sent.
        if (! std::isfinite (v) || ! transformValue (route.transform, v, sent))
            continue;
        // lastSent describes the set of the engine that was playing. After a change from engine 0
        // to 2 an unmoved Decay of 75 equals lastSent, yet engine 2 has not received it, so an
        // engine change overrides the comparison.
        if (! engineChanged && route.sent && sent == route.lastSent)
            continue;
        send (target, sent);
        route.lastSent = sent;
        route.sent = true;
    }
}

void TollbellKnobsModule::beforeBlock() { applyRoutes(); }

// Only requests a full resend. The work is done in the next applyRoutes, where the module's
// parameters overwrite what the restore put into the processor.
void TollbellKnobsModule::afterStateRestored() { lastEngine.store (-1, std::memory_order_relaxed); }

// Brings the state tree and the parameter's listeners up to date with what send wrote. It calls
// listeners and changes the tree, so it must stay out of the block path.
void TollbellKnobsModule::announceSentValues()
{
    if (tollbell == nullptr)
        return;
    auto& state = tollbell->getValueTreeState().state;
    // The flag is cleared before the value is read. A send that arrives in between raises it again
    // and the next pass picks it up; clearing afterwards could lose that value.
    for (size_t i = 0; i < unannouncedSize && i < targets.size(); ++i)
        if (unannounced[i].exchange (false, std::memory_order_acq_rel))
        {
            auto& t = targets[i];
            auto child = state.getChildWithProperty ("id", t.id);
            // The tree stores the plain value, while the listeners below are given the normalised
            // one.
            if (child.isValid())
                child.setProperty ("value", t.raw->load(), nullptr);
            t.parameter->sendValueChangedMessageToListeners (t.parameter->getValue());
        }
}

juce::String TollbellKnobsModule::saveExtraState() const
{
    // A value sent moments ago is saved, not the one before it.
    const_cast<TollbellKnobsModule*> (this)->announceSentValues();
    return InstanceModule::saveExtraState();
}

//==============================================================================
const std::vector<TollbellRouteSpec>& ResonatorSingleModule::routeTable() const
{
    // Built on first use and shared by all instances, so it must not depend on any one module's
    // state.
    static const std::vector<TollbellRouteSpec> table = [] {
        auto t = commonRoutes();
        t.push_back ({ "fine", "res1_fine", true, plain });
        // "resGain" drives resonator 1's own gain. The bank-wide "gain" has no route in this
        // module.
        t.push_back ({ "resGain", "res1_gain", true, plain });
        t.push_back ({ "pan", "res1_pan", true, plain });
        return t;
    }();
    return table;
}

std::vector<std::pair<juce::String, float>> ResonatorSingleModule::pinnedValues() const
{
    // These values reduce the bank to one resonator: the first on, the other six off.
    // Per-resonator mode is held off so that the shared decay and colour, which the common routes
    // drive, are the ones in use.
    std::vector<std::pair<juce::String, float>> pinned { { "res1_enabled", 1.0f },
                                                         { "per_res_mode", 0.0f },
                                                         { "width", 100.0f } };
    for (int n = 2; n <= 7; ++n)
        pinned.push_back ({ resonatorTarget (n, "enabled"), 0.0f });
    return pinned;
}

const std::vector<TollbellRouteSpec>& TollbellBankPatchModule::routeTable() const
{
    static const std::vector<TollbellRouteSpec> table = [] {
        auto t = commonRoutes();
        t.push_back ({ "gain", "gain", false, plain });
        t.push_back ({ "width", "width", true, plain });
        t.push_back ({ "perRes", "per_res_mode", true, plain });
        for (int n = 1; n <= 7; ++n)
        {
            const juce::String d (n);
            t.push_back ({ "on" + d, resonatorTarget (n, "enabled"), true, toSwitch });
            if (n > 1)
                t.push_back ({ "pitch" + d, resonatorTarget (n, "pitch"), true, semitones });
            // One name serves both sides: "fine" gives the module id "fine3" and the processor id
            // "res3_fine".
            for (const char* s : { "fine", "gain", "pan", "decay", "color" })
                t.push_back ({ s + d, resonatorTarget (n, s), true, plain });
        }
        return t;
    }();
    return table;
}

//==============================================================================
brimvale::plugins::PatchPorts tollbellToPatch (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin)
{
    using brimvale::plugins::getPluginParamValue;
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int id = placer.add ("fx.tollbell5", 0, 0);

    brimvale::plugins::PatchPorts ports;
    ports.name = "Tollbell";
    // The ports are filled in before the check, so a failed add returns them with the negative id
    // and no parameters are set.
    ports.audioOuts.push_back ({ id, "audioOut" });
    ports.audioIns.push_back ({ id, "audioIn" });
    ports.midiIns.push_back ({ id, "midiIn" });
    if (id < 0)
        return ports;

    const float engineValue = getPluginParamValue (source, "engine", 0.0f);
    // Only the playing engine's set is copied to the knobs. A non-finite value counts as engine 0,
    // and others are cut to a whole number and held to 0..3.
    const int engine = std::isfinite (engineValue) ? juce::jlimit (0, 3, (int) engineValue) : 0;
    const auto prefix = engineIdPrefix (engine);
    placer.setParam (id, "engine", (float) engine);

    // Copies one value unchanged, from the current engine's set when prefixed is true. Values that
    // need converting, such as the filter and the pitches, are set separately below.
    auto copy = [&] (const char* moduleId, const juce::String& sourceId, bool prefixed, float fallback) {
        placer.setParam (id, moduleId, getPluginParamValue (source, prefixed ? prefix + sourceId : sourceId, fallback));
    };
    copy ("note", "res1_note", true, 48.0f);
    copy ("decay", "decay", true, 75.0f);
    copy ("color", "color", true, 45.0f);
    copy ("dryWet", "drywet", false, 100.0f);
    copy ("wetOnly", "wet_only", false, 0.0f);
    copy ("gain", "gain", false, 0.0f);
    copy ("mode", "mode", true, 0.0f);
    copy ("const", "const_mode", true, 0.0f);
    copy ("width", "width", true, 100.0f);
    copy ("perRes", "per_res_mode", true, 0.0f);
    const bool filterOn = getPluginParamValue (source, prefix + "filter_enabled", 0.0f) > 0.5f;
    // The reverse of the two "filter" routes: off becomes 0, and type 2 with the switch on becomes
    // choice 3, Bandpass.
    placer.setParam (id, "filter", filterOn ? getPluginParamValue (source, prefix + "filter_type", 0.0f) + 1.0f : 0.0f);
    copy ("filterFreq", "filter_freq", true, 1000.0f);

    const std::pair<const char*, const char*> crispExtras[] = {
        { "center", "center_mode" }, { "expDecay", "exp_decay" }, { "oversample", "oversample_2x" },
        { "smooth", "smooth" },      { "chorus", "chorus" },      { "lfoRate", "lfo_rate" },
        { "lfoDepth", "lfo_depth" },
    };
    // The check keeps the module's own defaults when the source's set lacks a parameter. Without
    // it the fallback of 0 would turn Center off, although the module starts with it on.
    for (const auto& [moduleId, sourceId] : crispExtras)
        if (brimvale::plugins::findPluginParameter (source, prefix + sourceId) != nullptr)
            copy (moduleId, sourceId, true, 0.0f);

    for (int n = 1; n <= 7; ++n)
    {
        const juce::String d (n);
        auto res = [&] (const char* suffix) { return resonatorTarget (n, suffix); };
        placer.setParam (id, "on" + d, getPluginParamValue (source, prefix + res ("enabled"), n == 1 ? 1.0f : 0.0f));
        // Back from semitones to a step: +9 becomes 33, undoing the conversion in transformValue.
        if (n > 1)
            placer.setParam (id, "pitch" + d, getPluginParamValue (source, prefix + res ("pitch"), 0.0f) + 24.0f);
        placer.setParam (id, "fine" + d, getPluginParamValue (source, prefix + res ("fine"), 0.0f));
        placer.setParam (id, "gain" + d, getPluginParamValue (source, prefix + res ("gain"), 0.0f));
        placer.setParam (id, "pan" + d, getPluginParamValue (source, prefix + res ("pan"), 0.0f));
        placer.setParam (id, "decay" + d, getPluginParamValue (source, prefix + res ("decay"), 50.0f));
        placer.setParam (id, "color" + d, getPluginParamValue (source, prefix + res ("color"), 50.0f));
    }

    // The cast gives null both for a missing module and for one of another type, and the state is
    // then not handed over.
    if (auto* module = dynamic_cast<brimvale::plugins::kit::InstanceModule*> (placer.getModule (id)))
        brimvale::plugins::adoptPluginState (*module, source);
    return ports;
}
} // namespace brvl_tollbell

namespace
{
using brvl_tollbell::ResonatorSingleModule;
using brvl_tollbell::tollbellBankModuleInfo;
using brvl_tollbell::TollbellBankPatchModule;
using brvl_tollbell::tollbellResonatorModuleInfo;
} // namespace

BRIMVALE_REGISTER_MODULE (ResonatorSingleModule, tollbellResonatorModuleInfo)
BRIMVALE_REGISTER_MODULE (TollbellBankPatchModule, tollbellBankModuleInfo)
