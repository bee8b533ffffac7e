#pragma once

// What Loomtine registers at start-up: its processor factory under
// "loomtine" and its card "plugin.loomtine".
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_loomtine
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& loomtineHostedInfo();
} // namespace brvl_loomtine
