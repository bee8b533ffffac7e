#pragma once

// The parameter lists of the stage module types. Every id is the private
// processor parameter it drives, with that parameter's range and default;
// the names are shorter and the processor's switches are "Off"/"On" choices.

#include "engine/ModuleInfo.h"

#include <vector>

namespace brvl_chordwick
{
juce::StringArray noteNames();
juce::StringArray chordTypeNames();
juce::StringArray velocityStepNames();
juce::StringArray rateNames();
juce::StringArray stageScaleNames();
juce::StringArray offOnNames();

// A whole-number knob: continuous with step 1, never logarithmic.
ParamInfo makeIntStepParam (const juce::String& id, const juce::String& name, int min, int max, int defaultValue,
                            int column, const juce::String& unit = {});

void addHumanizeParams (std::vector<ParamInfo>& list);
// The animation group: mode `modeId` over `modes`, the rate entries of
// `animPrefix`, the cloud entries of `cloudPrefix` shown at mode
// `cloudMode`, the wander entries at `wanderMode` and the cluster entries of
// `clusterPrefix` at `clusterMode`; a mode below 0 leaves its entries out.
void addAnimationParams (std::vector<ParamInfo>& list, const juce::String& modeId, const juce::StringArray& modes,
                         const juce::String& animPrefix, const juce::String& cloudPrefix, int cloudMode,
                         int wanderMode, int clusterMode, const juce::String& clusterPrefix);

std::vector<ParamInfo> makeFilterStageParams();
std::vector<ParamInfo> makeTransposeStageParams();
std::vector<ParamInfo> makeManualStageParams();
std::vector<ParamInfo> makeScaleStageParams();
std::vector<ParamInfo> makePerNoteStageParams();
// The all-in-one chord type: everything but the transpose, the filter and
// the note colours, each mode's entries shown only while "mode" selects it.
std::vector<ParamInfo> makeChordStageParams();
ParamInfo withModeCondition (ParamInfo param, int mode);
} // namespace brvl_chordwick
