#pragma once

// Builds one record of the genre preset library into a playable patch:
// sources, amplitude envelope, two filters and their routing, modulation,
// an arpeggiator for "Arp" presets, the effect chain, gain staging and the
// output. A build seed of 0 builds the stored values; any other seed adds
// small repeatable variations and marks the label with " ~".
//
// Records come from the embedded library, but every reader here treats its
// input as untrusted: non-finite numbers count as missing, and every number
// that becomes an integer is limited first.
//
// Threads: message thread (it edits the patch).

#include "generators/PatchSketch.h"

#include <complex>
#include <vector>

namespace brimvale::presets
{
// The variation source of one preset build: inactive (draws nothing, changes
// nothing) for seed 0.
class VariationDice
{
public:
    explicit VariationDice (std::uint32_t seed) noexcept : active (seed != 0), dice (seed) {}

    // base + spread * (2u - 1) within [lo, hi]; base within [lo, hi] when inactive.
    float jitter (float base, float spread, float lo, float hi) noexcept;
    // base scaled by a factor between 1 / (1 + amount) and 1 + amount, even on a log scale.
    float scaleJitter (float base, float amount) noexcept;

    bool isActive() const noexcept { return active; }

private:
    bool active;
    Dice dice;
};

// The property as JUCE's text of its value, or the fallback when it is void:
// missing, or a key holding null (or not an object).
juce::String readTextProperty (const juce::var& object, const juce::Identifier& name, const juce::String& fallback);
// The property as JUCE reads it as a number (a word gives 0), or the fallback
// when void (missing or null) or not finite.
float readFloatProperty (const juce::var& object, const juce::Identifier& name, float fallback);
// A number limited to [lo, hi] and truncated toward zero; the fallback when
// missing or not finite.
int readIntProperty (const juce::var& object, const juce::Identifier& name, int fallback, int lo, int hi);

struct PresetFilterSlot
{
    int moduleId = -1;
    juce::String moduleType;
    bool depthSet = false;
};

struct PresetOscillator
{
    int index = 0;
    int moduleId = -1;
    int levelModuleId = -1;
    int panModuleId = -1;
    float level = 1.0f;
    juce::String dest;
    int outputId = -1;
    juce::String outputPort;
};

struct PresetOutput
{
    int moduleId = -1;
    juce::String port;
};

struct PresetPatchContext
{
    PresetPatchContext (BrimvaleZuzaderAudioProcessor& processor, juce::var preset, std::uint32_t seed);

    // Sound sources (voice blocks).
    void addOscillators();
    PresetOscillator addOscillator (PresetOscillator record, const juce::var& osc, int index);
    int addCurveEnvelope (const juce::var& env, float amount, int column);
    void addArpeggiator();
    void addPanning (PresetOscillator& record, float pan);

    // Filters and routing.
    void addFilters();
    void routeFilters();
    void openFilterModDepth (int filterId);
    void connectScaled (int fromId, const juce::String& fromPort, float scale, int toId, const juce::String& toPort);

    // Modulation.
    void addModulations();
    int addModSource (const juce::var& source, float amount, bool bipolar);
    PresetOscillator* findOscillator (int index);
    void addLevelStage (PresetOscillator& record);

    // Effect stage: the new module's id, -1 for an unknown type.
    int addEffect (const juce::var& effect);

    PresetFilterSlot filters[2];
    PatchSketch sketch;
    juce::var preset;
    VariationDice dice;
    std::uint32_t seed;
    int voices = 8;
    float glide = 0.0f;
    int ampEnvelopeId = -1;
    std::vector<PresetOscillator> oscillators;
    std::vector<PresetOutput> directOutputs;
};

// Runs the whole build into the patch (adding to it), stores and returns the label.
juce::String buildPresetPatch (PresetPatchContext& context, juce::String& label);

// The input port a filter of this type is modulated through.
juce::String filterModulationPort (const juce::String& filterType);
// "envOut" for an envelope source, else "modOut".
juce::String modSourceOutputPort (const juce::var& source);
// Pairs (level, phase in degrees) into harmonics, element 0 the DC term;
// level -999 is silent. At most 64 harmonics are read.
std::vector<std::complex<float>> parseSpectrum (const juce::var& values);
} // namespace brimvale::presets
