/*
 * Makes the port and parameter records that describe a module type, and answers questions about a
 * finished ModuleInfo. The makers fill a record with its defaults and then set what its kind
 * needs; the lookups scan ports or params from the front, so the first of two equal ids wins, and
 * a miss gives -1 or nullptr. Pointers they return lead into the descriptor's own vectors and hold
 * as long as those vectors are not changed.
 */
#include "engine/ModuleInfo.h"
#include "engine/Theme.h"

#include <cmath>

juce::String getModuleCategoryName (int category)
{
    switch (category)
    {
        case inputOutput: return "Input / Output";
        case soundGeneration: return "Sound Generation";
        case filters: return "Filters";
        case effects: return "Effects";
        case utilities: return "Utilities";
        default: return {};
    }
}

static PortInfo makePort (const juce::String& id, const juce::String& name, int kind, int direction)
{
    PortInfo p;
    p.id = id;
    p.name = name;
    p.kind = kind;
    p.direction = direction;
    return p;
}

PortInfo PortInfo::audioIn (const juce::String& id, const juce::String& name) { return makePort (id, name, audio, input); }
PortInfo PortInfo::audioOut (const juce::String& id, const juce::String& name) { return makePort (id, name, audio, output); }
PortInfo PortInfo::controlIn (const juce::String& id, const juce::String& name) { return makePort (id, name, control, input); }
PortInfo PortInfo::controlOut (const juce::String& id, const juce::String& name) { return makePort (id, name, control, output); }
PortInfo PortInfo::midiIn (const juce::String& id, const juce::String& name) { return makePort (id, name, midi, input); }
PortInfo PortInfo::midiOut (const juce::String& id, const juce::String& name) { return makePort (id, name, midi, output); }

ParamInfo::ParamInfo (const juce::String& id_, const juce::String& name_, float min_, float max_, float defaultValue_,
                      int column_, const juce::String& unit_, bool logarithmic_, float interval_)
    : id (id_), name (name_), min (min_), max (max_), defaultValue (defaultValue_), logarithmic (logarithmic_),
      interval (interval_), column (column_), unit (unit_)
{
}

ParamInfo ParamInfo::makeStepped (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                  int defaultIndex, int column)
{
    // The value is an option's index, so four options give the range 0 to 3. An empty list keeps
    // the maximum at 0 instead of -1.
    ParamInfo p (id, name, 0.0f, (float) juce::jmax (0, options.size() - 1), (float) defaultIndex, column);
    p.type = stepped;
    p.interval = 1.0f;
    p.options = options;
    return p;
}

ParamInfo ParamInfo::makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                 int defaultIndex, int column, int rowSpan)
{
    // Has the same index range as makeStepped, but the choice type makes canBeModulated refuse it.
    ParamInfo p (id, name, 0.0f, (float) juce::jmax (0, options.size() - 1), (float) defaultIndex, column);
    p.type = choice;
    p.options = options;
    p.rowSpan = rowSpan;
    return p;
}

ParamInfo ParamInfo::makeButton (const juce::String& id, const juce::String& name, int column, int rowSpan)
{
    ParamInfo p (id, name, 0.0f, 1.0f, 0.0f, column);
    p.type = button;
    p.rowSpan = rowSpan;
    return p;
}

ParamInfo ParamInfo::makeRangeEnd (const juce::String& id, const juce::String& name, float min, float max,
                                   float defaultValue, int column, const juce::String& unit, int rowSpan)
{
    ParamInfo p (id, name, min, max, defaultValue, column, unit);
    p.type = rangeEnd;
    p.rowSpan = rowSpan;
    return p;
}

ParamInfo& ParamInfo::showWhen (const juce::String& paramId, float value)
{
    // Fills the first condition, so a second call replaces it; visibleIfParam2 and its value have
    // to be set directly.
    visibleIfParam = paramId;
    visibleIfValue = value;
    return *this;
}

bool ParamInfo::canBeModulated() const noexcept
{
    // Choices and buttons are refused whatever their flags say. A hidden parameter needs both
    // modulatable and modulatableWhenHidden.
    return (type == continuous || type == stepped || type == rangeEnd) && modulatable
           && (! hidden || modulatableWhenHidden);
}

float ParamInfo::sanitise (float value) const noexcept
{
    // This test comes first because a NaN compares false with both limits and could pass through
    // the clamp. The clamp orders the limits itself, so a range declared from 1 down to 0 still
    // holds a value of 2 at 1.
    if (! std::isfinite (value))
        return defaultValue;

    // A fractional step is kept as it is: the effective value rounds it only
    // while modulation moves it, and the writer stores a choice's index.
    return juce::jlimit (juce::jmin (min, max), juce::jmax (min, max), value);
}

int ParamInfo::getDisplayDecimals() const noexcept
{
    // The order of the tests decides: a logarithmic range from a minimum below 0.1 gets 3 decimals
    // even if it is wide. After that the span counts: 20 to 20000 gives 0 decimals, 0 to 24 gives
    // 1, and 0 to 20 gives 2, as the limit itself is not above 20.
    if (logarithmic && min < 0.1f)
        return 3;
    if (interval == 1.0f)
        return 0;
    const float range = max - min;
    if (range > 1000.0f)
        return 0;
    if (range > 20.0f)
        return 1;
    return 2;
}

// Multiplying by 0.05 divides the decibels by 20: -6 dB gives 10^-0.3, about 0.501. From -100 dB
// down the gain is exactly 0.
ParamInfo addOutputTrimParam (float gainDb)
{
    // The stored value is a linear gain inside 0..1, so a positive dB trim would
    // put the default above the maximum: such a trim is held at unity.
    const float gain = gainDb <= -100.0f ? 0.0f : juce::jmin (1.0f, std::pow (10.0f, gainDb * 0.05f));
    ParamInfo p ("outTrim", "Output Trim", 0.0f, 1.0f, gain);
    p.hidden = true;
    p.modulatable = false;
    p.noMutation = true;
    p.trim = true;
    // The missing value is unity whatever the trim, so it can differ from the default: at -6 dB
    // the default is about 0.501 and this stays 1.
    p.hasMissingValue = true;
    p.missingValue = 1.0f;
    return p;
}

std::vector<const PortInfo*> ModuleInfo::getInputs() const
{
    std::vector<const PortInfo*> result;
    for (auto& p : ports)
        if (p.direction == PortInfo::input)
            result.push_back (&p);
    return result;
}

std::vector<const PortInfo*> ModuleInfo::getOutputs() const
{
    std::vector<const PortInfo*> result;
    for (auto& p : ports)
        if (p.direction == PortInfo::output)
            result.push_back (&p);
    return result;
}

// Counts just the ports of the wanted direction, so the index matches the position in getInputs or
// getOutputs, not the one in `ports`. With an input A, an output B and an input C, C has input
// index 1. Hidden ports count too.
static int indexAmong (const std::vector<PortInfo>& ports, int direction, const juce::String& portId)
{
    int index = 0;
    for (auto& p : ports)
    {
        if (p.direction != direction)
            continue;
        if (p.id == portId)
            return index;
        ++index;
    }
    return -1;
}

int ModuleInfo::getInputIndex (const juce::String& portId) const { return indexAmong (ports, PortInfo::input, portId); }
int ModuleInfo::getOutputIndex (const juce::String& portId) const { return indexAmong (ports, PortInfo::output, portId); }

int ModuleInfo::getNumInputs() const
{
    int n = 0;
    for (auto& p : ports)
        n += p.direction == PortInfo::input ? 1 : 0;
    return n;
}

// Relies on each port's direction being input or output, as whatever is not an input counts here.
int ModuleInfo::getNumOutputs() const { return (int) ports.size() - getNumInputs(); }

const PortInfo* ModuleInfo::findInput (const juce::String& portId) const
{
    for (auto& p : ports)
        if (p.direction == PortInfo::input && p.id == portId)
            return &p;
    return nullptr;
}

const PortInfo* ModuleInfo::findOutput (const juce::String& portId) const
{
    for (auto& p : ports)
        if (p.direction == PortInfo::output && p.id == portId)
            return &p;
    return nullptr;
}

const ParamInfo* ModuleInfo::findParam (const juce::String& paramId) const
{
    for (auto& p : params)
        if (p.id == paramId)
            return &p;
    return nullptr;
}

int ModuleInfo::findParamIndex (const juce::String& paramId) const
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == paramId)
            return (int) i;
    return -1;
}

bool ModuleInfo::hasMidiInput() const
{
    for (auto& p : ports)
        if (p.direction == PortInfo::input && p.kind == PortInfo::midi)
            return true;
    return false;
}

bool ModuleInfo::hasMidiOutput() const
{
    for (auto& p : ports)
        if (p.direction == PortInfo::output && p.kind == PortInfo::midi)
            return true;
    return false;
}

juce::Colour ModuleInfo::getEffectiveColour() const
{
    // The top byte is alpha, and zero there means no colour of its own, which is also the field's
    // default: 0xff203040 is used, 0x00203040 is passed over. Family 2 comes next, ahead of the
    // category's colour.
    if ((colour >> 24) != 0)
        return juce::Colour (colour);
    if (family == 2)
        return juce::Colour (0xffb8864a);
    return getCategoryColour (category);
}
