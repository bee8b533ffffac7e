#pragma once

// What Tollbell registers at start-up: its processor factory under
// "tollbell", its card "plugin.tollbell" and its preset-file loader.
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_tollbell
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& tollbellPluginInfo();

// Loads a preset file into a Tollbell processor; false for any other
// processor and for a file that is no Tollbell preset.
bool loadTollbellPresetFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_tollbell
