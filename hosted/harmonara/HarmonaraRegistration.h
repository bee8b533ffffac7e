#pragma once

#include "engine/HostedPlugins.h"

namespace brvl_harmonara
{
// The card's record from the hosted table, with the processor factory.
const brimvale::plugins::HostedPluginInfo& harmonaraPluginInfo();
} // namespace brvl_harmonara
