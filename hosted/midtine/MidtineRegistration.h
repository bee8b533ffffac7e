#pragma once

// What Midtine registers at start-up: its processor factory under "midtine"
// and its card "plugin.midtine" ("fx.midtine" registers from its own file).
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_midtine
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& midtineHostedInfo();
} // namespace brvl_midtine
