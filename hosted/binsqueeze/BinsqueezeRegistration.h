#pragma once

// What Binsqueeze registers at start-up: its processor factory under
// "binsqueeze" and its card "plugin.binsqueeze".
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_binsqueeze
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& getBinsqueezeInfo();
} // namespace brvl_binsqueeze
