/*
 * Builds the processor networks behind named controls and finds their parts again by name. The
 * make functions create a control value, the sum that adds modulation to it and a switch between
 * the two, wire them into a router and record them in the shared ModuleData. Lookups and the
 * collect functions then walk the submodules recursively over those same maps. Connecting a
 * modulation changes just the inputs of a sum, so updateAllModulationSwitches has to run
 * afterwards for the switches to follow.
 */
#include "hosted/lumaro/engine/SynthModule.h"

#include "hosted/lumaro/state/ParameterDetails.h"

namespace brvl_lumaro::rozoz
{
namespace
{
// The getter calls the same public lookup on a submodule, which lands here again, so the search is
// depth first. A name in the module's own map hides the same name further down, and among
// submodules the first one added wins. Returns null when the name is nowhere in the tree.
template <typename Map, typename Getter>
auto findInModules (const ModuleData& data, const std::string& name, const Map& own, Getter getter)
    -> decltype (getter (std::declval<SynthModule&>()))
{
    auto it = own.find (name);
    if (it != own.end())
        return it->second;
    for (SynthModule* sub : data.submodules)
        if (auto found = getter (*sub))
            return found;
    return nullptr;
}
} // namespace

SynthModule::SynthModule (int numIns, int numOuts) : ProcessorRouter (numIns, numOuts), data (std::make_shared<ModuleData>()) {}

// Stops when the flag already matches, so a repeated call does not reach children that were
// switched individually in the meantime.
void SynthModule::setEnabled (bool enabled)
{
    if (enabled == state->enabled)
        return;
    state->enabled = enabled;
    setListedEnabled (enabled);
}

// Pushes the state down without checking or changing this module's own flag. Each submodule still
// makes its own check and skips its subtree if nothing changes.
void SynthModule::setListedEnabled (bool enabled)
{
    for (Processor* p : data->monoProcessors)
        p->setEnabled (enabled);
    for (SynthModule* sub : data->submodules)
        sub->setEnabled (enabled);
}

// Merges the submodules' entries into this module's own map and returns that live map, not a copy.
// Since insert keeps an existing key, the module's own entry survives a name clash, and calling
// this again adds just names that are new.
OutputMap& SynthModule::collectMonoModulationTotals()
{
    for (SynthModule* sub : data->submodules)
        for (auto& entry : sub->collectMonoModulationTotals())
            data->monoModulationTotals.insert (entry);
    return data->monoModulationTotals;
}

OutputMap& SynthModule::collectPolyModulationTotals()
{
    for (SynthModule* sub : data->submodules)
        for (auto& entry : sub->collectPolyModulationTotals())
            data->polyModulationTotals.insert (entry);
    return data->polyModulationTotals;
}

OutputMap& SynthModule::collectModulationSources()
{
    for (SynthModule* sub : data->submodules)
        for (auto& entry : sub->collectModulationSources())
            data->modulationSources.insert (entry);
    return data->modulationSources;
}

// The processor may run in a router other than this module, so disabling the module would not
// reach it by itself. Listing it lets setListedEnabled pass the state on.
void SynthModule::placeInMonoRouter (Processor* p, bool listed)
{
    nearestMonoRouter()->addProcessor (p);
    if (listed)
        data->monoProcessors.push_back (p);
}

// Unlike the collect functions this returns a merged copy, leaving the module's own map as it was.
// Own entries win over equal names below.
ControlMap SynthModule::getControls() const
{
    ControlMap all = data->controls;
    for (SynthModule* sub : data->submodules)
        for (auto& entry : sub->getControls())
            all.insert (entry);
    return all;
}

Output* SynthModule::getModulationSource (const std::string& name) const
{
    return findInModules (*data, name, data->modulationSources, [&] (SynthModule& m) { return m.getModulationSource (name); });
}

StatusProbe* SynthModule::getStatusOutput (const std::string& name) const
{
    auto it = data->statusOutputs.find (name);
    if (it != data->statusOutputs.end())
        return it->second.get();
    for (SynthModule* sub : data->submodules)
        if (auto* found = sub->getStatusOutput (name))
            return found;
    return nullptr;
}

Processor* SynthModule::getMonoModulationDestination (const std::string& name) const
{
    return findInModules (*data, name, data->monoModDestinations, [&] (SynthModule& m) { return m.getMonoModulationDestination (name); });
}

Processor* SynthModule::getPolyModulationDestination (const std::string& name) const
{
    return findInModules (*data, name, data->polyModDestinations, [&] (SynthModule& m) { return m.getPolyModulationDestination (name); });
}

ValueSwitch* SynthModule::getMonoModulationSwitch (const std::string& name) const
{
    return findInModules (*data, name, data->monoModSwitches, [&] (SynthModule& m) { return m.getMonoModulationSwitch (name); });
}

ValueSwitch* SynthModule::getPolyModulationSwitch (const std::string& name) const
{
    return findInModules (*data, name, data->polyModSwitches, [&] (SynthModule& m) { return m.getPolyModulationSwitch (name); });
}

// Derives every switch from what is connected now, so it can be called after any change and in any
// order of connections.
void SynthModule::updateAllModulationSwitches()
{
    for (auto& [name, sw] : data->monoModSwitches)
    {
        auto dest = data->monoModDestinations.find (name);
        const int connected = dest != data->monoModDestinations.end() ? dest->second->connectedInputCount() : 0;
        // The control value itself takes one input of the sum. One connected input therefore means
        // unmodulated, and two means one modulation.
        bool on = connected > 1;
        if (! on)
        {
            auto poly = data->polyModDestinations.find (name);
            // Per-voice modulation of the same name turns the mono switch on too, even if the mono
            // sum holds nothing but the control value.
            on = poly != data->polyModDestinations.end() && poly->second->numInputs() > 0
                 && poly->second->connectedInputCount() > 0;
        }
        sw->set (on ? 1.0f : 0.0f);
    }
    for (auto& [name, sw] : data->polyModSwitches)
    {
        auto dest = data->polyModDestinations.find (name);
        // The per-voice sum does not contain the control value, so a single input is enough here,
        // against two for the mono sum.
        sw->set (dest != data->polyModDestinations.end() && dest->second->connectedInputCount() > 0 ? 1.0f : 0.0f);
    }
    for (SynthModule* sub : data->submodules)
        sub->updateAllModulationSwitches();
}

const StatusProbe* SynthModule::getModulationReadout (const std::string& name, bool poly) const
{
    const auto& readouts = poly ? data->polyReadouts : data->monoReadouts;
    auto it = readouts.find (name);
    if (it != readouts.end())
        return it->second.get();
    for (SynthModule* sub : data->submodules)
        if (auto* found = sub->getModulationReadout (name, poly))
            return found;
    return nullptr;
}

// The probe keeps a plain pointer, so the source must outlive its refreshes. Reusing a name
// destroys the earlier probe, and pointers from getStatusOutput to it become invalid.
void SynthModule::addStatusProbe (const std::string& name, const Output* source)
{
    data->statusOutputs[name] = std::make_unique<StatusProbe> (source);
}

// The value goes into the nearest mono router even when a per-voice control is being built, so
// makePolyControl adds voice modulation to one common base. The name must be known to Parameters,
// which supplies the default.
Value* SynthModule::makeControlValue (const std::string& name, bool audioRate, bool smooth)
{
    const ValueDetails& details = Parameters::getDetails (name);
    const poly_float v = details.defaultValue;
    Value* value = nullptr;
    ProcessorRouter* mono = nearestMonoRouter();
    if (smooth)
    {
        value = audioRate ? static_cast<Value*> (new SmoothValue (v)) : static_cast<Value*> (new cr::SmoothValue (v));
        mono->addProcessor (value);
    }
    else
    {
        value = audioRate ? new Value (v) : new cr::Value (v);
        mono->holdProcessor (value);
    }
    data->controls[name] = value;
    return value;
}

// Input 0 of the switch is the bare control value and input 1 the modulated sum, matching the 0
// and 1 passed to set. Swapping the two plugNext calls would invert the selection.
Output* SynthModule::makeMonoModulatedValue (const std::string& name, bool audioRate, bool smooth, Output* internal)
{
    Value* value = makeControlValue (name, audioRate, smooth);
    ProcessorRouter* mono = nearestMonoRouter();
    Processor* sum = audioRate ? static_cast<Processor*> (new ModulationSum()) : new cr::VariableAdd();
    sum->plugNext (value);
    mono->addProcessor (sum);
    data->monoModDestinations[name] = sum;
    data->monoModulationTotals[name] = sum->output (0);

    auto* sw = new ValueSwitch (0.0f);
    sw->plugNext (value);
    sw->plugNext (sum);
    // An internal source is a permanent second input, so the sum is not handed to the switch for
    // toggling. Otherwise it is needed just while something modulates the control.
    if (internal != nullptr)
        sum->plugNext (internal);
    else
        sw->addSwitchedProcessor (sum);
    mono->holdProcessor (sw);
    sw->set (internal != nullptr || smooth ? 1.0f : 0.0f);
    data->monoModSwitches[name] = sw;
    return sw->output (1);
}

// The caller must put the new processor into a router. Null means the scale kind needs no stage,
// and callers then use the unscaled output.
Processor* SynthModule::makeScalingProcessor (int valueScale, float postOffset, float minimum, float maximum)
{
    // Exactly zero selects the plain power; any other offset (NaN too) the
    // variant with offset.
    const bool plain = postOffset == 0.0f;
    switch (valueScale)
    {
        case ValueDetails::kQuadratic: return plain ? static_cast<Processor*> (new cr::Square()) : new cr::Quadratic (postOffset);
        case ValueDetails::kCubic: return plain ? static_cast<Processor*> (new cr::Cube()) : new cr::Cubic (postOffset);
        case ValueDetails::kQuartic: return plain ? static_cast<Processor*> (new cr::Quart()) : new cr::Quartic (postOffset);
        case ValueDetails::kSquareRoot: return new cr::Root (postOffset);
        case ValueDetails::kExponential: return new cr::ExponentialScale (minimum, maximum, 2.0f);
        default: return nullptr;
    }
}

// Scaling comes after modulation, so sources act in the control's own units: a quadratic control
// at 3 with modulation 1 and no offset gives 16, not 10. Audio-rate controls are returned
// unscaled, leaving that to whoever reads them.
Output* SynthModule::makeMonoControl (const std::string& name, bool audioRate, bool smooth, Output* internal)
{
    const ValueDetails& details = Parameters::getDetails (name);
    Output* out = makeMonoModulatedValue (name, audioRate, smooth, internal);
    if (audioRate)
        return out;
    if (Processor* scale = makeScalingProcessor (details.valueScale, details.postOffset, details.minimum, details.maximum))
    {
        scale->plug (out, 0);
        placeInMonoRouter (scale, true);
        out = scale->output (0);
    }
    return out;
}

// Layers a per-voice sum on the mono result. The sum, the adder and the scaling stage go into this
// module's router, while the base stays in the mono one. The reset input is used at audio rate and
// ignored otherwise.
Output* SynthModule::makePolyControl (const std::string& name, bool audioRate, bool smooth, Output* internal, Input* reset)
{
    const ValueDetails& details = Parameters::getDetails (name);
    // The internal source is withheld here because it is plugged into the per-voice sum below;
    // passing it on as well would count it twice.
    Output* base = makeMonoModulatedValue (name, audioRate, smooth, nullptr);

    Processor* polySum = nullptr;
    if (audioRate)
    {
        polySum = new ModulationSum();
        if (reset != nullptr)
            polySum->replaceInput (reset, 0);
    }
    else
        polySum = new cr::VariableAdd();
    addProcessor (polySum);
    data->polyModDestinations[name] = polySum;

    Processor* total = audioRate ? static_cast<Processor*> (new Add()) : new cr::Add();
    total->plug (base, 0);
    total->plug (polySum->output (0), 1);
    addProcessor (total);
    // Publishes the voice part alone. With a base of 0.5 and voice modulation of 0.2 the control
    // yields 0.7 before scaling, but this entry reads 0.2.
    data->polyModulationTotals[name] = polySum->output (0);

    auto* sw = new ValueSwitch (0.0f);
    sw->plugNext (base);
    sw->plugNext (total);
    if (internal != nullptr)
    {
        polySum->plugNext (internal);
        sw->set (1.0f);
    }
    else
    {
        // Both stages are handed to the switch, since the adder has nothing to contribute while
        // the voice sum is unused.
        sw->addSwitchedProcessor (polySum);
        sw->addSwitchedProcessor (total);
        sw->set (0.0f);
    }
    holdProcessor (sw);
    data->polyModSwitches[name] = sw;
    Output* out = sw->output (1);

    if (! audioRate)
        if (Processor* scale = makeScalingProcessor (details.valueScale, details.postOffset, details.minimum, details.maximum))
        {
            scale->plug (out, 0);
            addProcessor (scale);
            out = scale->output (0);
        }
    return out;
}

// Creates the tempo and sync controls under names derived from the given one, and the keytrack
// controls too if a note input is passed. Without that input, those two names are not registered.
Output* SynthModule::makeTempoSwitch (const std::string& name, Processor* freeFrequency, const Output* beatsPerSecond,
                                      bool perVoice, Input* midiNote)
{
    auto makeControl = [&] (const std::string& id) {
        return perVoice ? makePolyControl (id, false, false) : makeMonoControl (id, false, false);
    };
    Output* tempo = makeControl (name + "_tempo");
    // Built directly rather than through makeControlValue, so it starts at 1 whatever Parameters
    // holds, has no modulation sum or switch, and sits in this module's router.
    auto* sync = new cr::Value (1.0f);
    data->controls[name + "_sync"] = sync;
    holdProcessor (sync);

    auto* chooser = new TempoChooser();
    chooser->plug (freeFrequency->output (0), TempoChooser::kFrequency);
    chooser->plug (tempo, TempoChooser::kTempoIndex);
    chooser->plug (beatsPerSecond, TempoChooser::kBeatsPerSecond);
    chooser->plug (sync->output (0), TempoChooser::kSync);
    if (midiNote != nullptr)
    {
        chooser->plug (makeControl (name + "_keytrack_transpose"), TempoChooser::kKeytrackTranspose);
        chooser->plug (makeControl (name + "_keytrack_tune"), TempoChooser::kKeytrackTune);
        chooser->replaceInput (midiNote, TempoChooser::kMidi);
        chooser->inputsChanged();
    }
    if (perVoice)
        addProcessor (chooser);
    else
        placeInMonoRouter (chooser, true);
    // In the mono case the chooser is listed, so it is enabled and disabled together with this
    // module.
    return chooser->output (0);
}
} // namespace brvl_lumaro::rozoz
