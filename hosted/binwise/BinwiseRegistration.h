#pragma once

// What Binwise registers at start-up: its processor factory under "binwise"
// and its card "plugin.binwise".
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_binwise
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& getBinwiseInfo();
} // namespace brvl_binwise
