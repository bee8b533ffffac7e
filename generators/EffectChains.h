#pragma once

// Effect chains the patch tools and generators splice in front of the Audio
// Out: one recipe per effect type (each makes a fixed number of dice draws, so
// one seed rebuilds the same chain even where a type is missing), the step
// lists of the effect tools, and the inserter.
//
// Threads: message thread only.

#include "generators/PatchGenerators.h"
#include "generators/PatchSketch.h"

#include <functional>
#include <vector>

namespace brimvale::presets
{
using EffectRecipe = std::function<void (PatchSketch&, int moduleId, Dice&)>;

struct Step
{
    juce::String type;
    EffectRecipe recipe; // may be empty: the module keeps its defaults
};

using StepList = std::function<std::vector<Step> (Dice&)>;

// The value clamped to the parameter's declared range; undeclared ids pass unclamped.
void setSketchParam (PatchSketch& sketch, int moduleId, const juce::String& paramId, float value);

// The recipe-carrying step of an effect type; types without a recipe get an empty one.
Step makeEffectStep (const juce::String& typeId);
// The effect types that carry a recipe, in table order.
juce::StringArray getEffectRecipeTypes();

// min(k, n) of the candidates, in candidate order (n - 1 draws).
std::vector<Step> pickSteps (const std::vector<Step>& candidates, int k, Dice& dice);

// The step list of an effect tool by its name; empty for an unknown name.
StepList getEffectStepList (const juce::String& toolName);
juce::StringArray getEffectStepListNames();

// Id of the first "io.audioOut" in patch order, or -1.
int findAudioOutModule (const BrimvaleZuzaderAudioProcessor& processor);

// Adds the chain between the first Audio Out and what fed its "audioIn".
// Returns how many modules were added; with none, the patch is as it was.
int insertChainBeforeAudioOut (BrimvaleZuzaderAudioProcessor& processor, const std::vector<Step>& chain, Dice& dice);

// Runs the recipe, then stamps scale row `row` (clamped to 0..11) into "matrix0".."matrix11".
EffectRecipe withScaleMatrix (EffectRecipe recipe, int row);
int addScaleLockedSpectralLock (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int row);

PatchTool makeEffectTool (const juce::String& name, const juce::String& description, StepList steps);
// The thirteen effect tools in menu order.
std::vector<PatchTool> makeEffectTools();
} // namespace brimvale::presets
