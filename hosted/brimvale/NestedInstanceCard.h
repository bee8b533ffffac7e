#pragma once

// The nested instance: the whole system as one hosted card, its processor a
// second BrimvaleZuzaderAudioProcessor one nesting level deeper than the patch
// that holds it. The depth and the number of nested instances are bounded by
// the patch engine's add operation; the factory refuses to go deeper too.

#include "hosting/HostedPluginModule.h"

namespace brimvale::plugins
{
// The record of "brimvale", with createNestedProcessor as its factory.
const HostedPluginInfo& getNestedPluginInfo();

// A new processor with the default patch, owned by the caller, at the level
// of the patch whose add operation runs (1 outside one); null when that level
// is deeper than the nesting limit.
juce::AudioProcessor* createNestedProcessor();

class BrimvaleNestedGuiModule : public HostedPluginModule
{
public:
    explicit BrimvaleNestedGuiModule (const HostedPluginInfo& info) : HostedPluginModule (info) {}
};
} // namespace brimvale::plugins
