#pragma once

// What plugs Pinecrest into the hosting machinery under the id "pinecrest":
// the processor factory, the hosted record that carries it, the card module
// and the card's descriptor (type id "plugin.pinecrest").
//
// Threads: the record is built on first use (thread-safe); the factories run
// on the message thread.

#include "hosting/HostedPluginModule.h"

namespace brvl_pinecrest
{
// A new processor, owned by the caller.
juce::AudioProcessor* createPinecrestProcessor();
const brimvale::plugins::HostedPluginInfo& getPinecrestPluginInfo();
std::unique_ptr<brimvale::SynthModule> createPinecrestCardModule();
ModuleInfo makePinecrestCardInfo();
} // namespace brvl_pinecrest
