#pragma once

// Descriptors of module types: plain values built once at start-up by each
// type's builder, handed to the module registry and read-only afterwards.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

enum ModuleCategory
{
    inputOutput = 0,
    soundGeneration = 1,
    filters = 2,
    effects = 3,
    utilities = 4
};

juce::String getModuleCategoryName (int category);

struct PortInfo
{
    enum Kind { audio = 0, control = 1, midi = 2 };
    enum Direction { input = 0, output = 1 };

    juce::String id;
    juce::String name;
    int kind = audio;
    int direction = input;
    bool hidden = false;
    bool unipolar = false;

    static PortInfo audioIn (const juce::String& id, const juce::String& name);
    static PortInfo audioOut (const juce::String& id, const juce::String& name);
    static PortInfo controlIn (const juce::String& id, const juce::String& name);
    static PortInfo controlOut (const juce::String& id, const juce::String& name);
    static PortInfo midiIn (const juce::String& id, const juce::String& name);
    static PortInfo midiOut (const juce::String& id = "midiOut", const juce::String& name = "Midi Out");
};

struct ParamInfo
{
    enum Type { continuous = 0, stepped = 1, choice = 2, button = 3, rangeEnd = 4 };

    juce::String id;
    juce::String name;
    int type = continuous;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    bool logarithmic = false;
    float interval = 0.0f;
    juce::StringArray options;
    int rowSpan = 1;
    int column = 0;
    juce::String unit;
    juce::String visibleIfParam;
    float visibleIfValue = 0.0f;
    bool hidden = false;
    juce::String visibleIfParam2;
    float visibleIfValue2 = 0.0f;
    bool modulatable = true;
    bool modulatableWhenHidden = false;
    bool rebuildsGraph = false;
    bool hasMissingValue = false;
    float missingValue = 0.0f;
    bool noMutation = false;
    // The shared output trim: a generated patch starts it at unity.
    bool trim = false;
    std::function<juce::String (double)> valueToText;
    std::function<double (const juce::String&)> textToValue;
    bool exactLogRange = false;

    ParamInfo() = default;
    ParamInfo (const juce::String& id, const juce::String& name, float min, float max, float defaultValue,
               int column = 0, const juce::String& unit = {}, bool logarithmic = false, float interval = 0.0f);

    static ParamInfo makeStepped (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                  int defaultIndex, int column = 0);
    static ParamInfo makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                 int defaultIndex, int column = 0, int rowSpan = 1);
    static ParamInfo makeButton (const juce::String& id, const juce::String& name, int column = 0, int rowSpan = 1);
    static ParamInfo makeRangeEnd (const juce::String& id, const juce::String& name, float min, float max,
                                   float defaultValue, int column = 0, const juce::String& unit = {}, int rowSpan = 1);

    bool isSteppedType() const noexcept { return type == stepped || type == choice || type == button; }

    // Visibility condition: the card shows the control only while the knob of
    // `paramId` lies within 0.5 of `value`. Returns this record.
    ParamInfo& showWhen (const juce::String& paramId, float value);

    // A link may target types 0, 1 and 4 that are modulatable and shown (or
    // explicitly modulatable while hidden).
    bool canBeModulated() const noexcept;

    // Brings a value from a patch, a host or a card into this parameter's range:
    // non-finite values give the default.
    float sanitise (float value) const noexcept;

    // Knob decimals the card shows for this parameter.
    int getDisplayDecimals() const noexcept;

    // Randomisation (the card's Random and the patch Mutator): a new value
    // proposed from `value`; `amount` 0..1 scales how far it may move.
    float mutate (float value, float amount, juce::Random& random) const;
};

// The shared "Output Trim" parameter; the compile reads it as the gain of the
// module's outgoing audio cables.
ParamInfo addOutputTrimParam (float gainDb);

struct ModuleInfo
{
    juce::String id;
    juce::String name;
    juce::String description;
    int category = utilities;
    int family = 0;
    int sortOrder = 0;
    std::uint32_t colour = 0;
    bool listed = true;
    juce::String ownerId;
    juce::String keywords;
    std::vector<PortInfo> ports;
    std::vector<ParamInfo> params;
    juce::String variantOf;
    std::map<int, juce::String> columnTitles;
    juce::String extraContentTitle;

    std::vector<const PortInfo*> getInputs() const;
    std::vector<const PortInfo*> getOutputs() const;
    int getInputIndex (const juce::String& portId) const;
    int getOutputIndex (const juce::String& portId) const;
    int getNumInputs() const;
    int getNumOutputs() const;
    const PortInfo* findInput (const juce::String& portId) const;
    const PortInfo* findOutput (const juce::String& portId) const;
    const ParamInfo* findParam (const juce::String& paramId) const;
    int findParamIndex (const juce::String& paramId) const;
    bool hasInput (const juce::String& portId) const { return getInputIndex (portId) >= 0; }
    bool hasOutput (const juce::String& portId) const { return getOutputIndex (portId) >= 0; }
    bool hasMidiInput() const;
    bool hasMidiOutput() const;

    juce::Colour getEffectiveColour() const;

    // Parameters that randomisation leaves alone for this type.
    bool isMutationExcluded (const ParamInfo& param) const;
};
