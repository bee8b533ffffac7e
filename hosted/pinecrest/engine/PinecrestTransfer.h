#pragma once

// Moving a sound between the two engines: the native parameters translated
// into the "a3_" ones and back, through an OriginalPatch, with the times,
// rates, cutoffs and modulation amounts scaled between the engines' units and
// curves. What one engine has and the other lacks is dropped. Neither
// direction touches "engine"; the caller switches when it wants to.
//
// Also the snapshot of one engine's parameters, with which the generators and
// the blend use one engine as a workbench for the other and put it back.
//
// Threads: message thread; every write notifies the host.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <vector>

namespace brvl_pinecrest
{
// Always "TRANSFERRED TO ORIGINAL".
juce::String transferNativeToOriginal (juce::AudioProcessorValueTreeState& state);
// Always "TRANSFERRED TO NATIVE".
juce::String transferOriginalToNative (juce::AudioProcessorValueTreeState& state);

// The native envelope with those five parameter ids in the modelled engine's terms.
void nativeEnvelopeToOriginal (juce::AudioProcessorValueTreeState& state, PinecrestEnvelopeParams& out,
                               const juce::String& attackId, const juce::String& decayId,
                               const juce::String& sustainId, const juce::String& releaseId,
                               const juce::String& fadeId);

// The patch a native sound becomes, without writing anything.
OriginalPatch nativeToOriginalPatch (juce::AudioProcessorValueTreeState& state);

struct EngineParamValue
{
    juce::RangedAudioParameter* parameter = nullptr; // not owned
    float value = 0.0f;                              // normalised, at capture
    int flags = 0;
};

enum class EngineSide
{
    native = 0,  // every ranged parameter but "engine" and the "a3_" ones
    original = 1 // the "a3_" parameters
};

// One engine's parameters in the processor's order.
std::vector<EngineParamValue> captureEngineParameters (juce::AudioProcessor& processor, EngineSide side);
// Each captured parameter back to its value, in list order, host notified.
void restoreEngineParameters (const std::vector<EngineParamValue>& snapshot);

// The editor's names for the same: `group` 1 the "a3_" side, 0 the native one.
using ParamSnapshot = std::vector<EngineParamValue>;
inline void snapshotParams (ParamSnapshot& snapshot, juce::AudioProcessorValueTreeState& state, int group)
{
    snapshot = captureEngineParameters (state.processor, group == 1 ? EngineSide::original : EngineSide::native);
}
} // namespace brvl_pinecrest
