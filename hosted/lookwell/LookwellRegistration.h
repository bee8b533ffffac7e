#pragma once

#include "hosting/HostedRegistration.h"

namespace brvl_lookwell
{
// The one record of the analyser, made on first use, with its factory.
const brimvale::plugins::HostedPluginInfo& getLookwellInfo();
} // namespace brvl_lookwell
