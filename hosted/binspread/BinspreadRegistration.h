#pragma once

// What Binspread registers at start-up: its processor factory under
// "binspread" and its card "plugin.binspread".
//
// Threads: message thread.

#include "hosting/HostedRegistration.h"

namespace brvl_binspread
{
// The one record of the card, with its processor factory; made on first use.
const brimvale::plugins::HostedPluginInfo& getBinspreadInfo();
} // namespace brvl_binspread
