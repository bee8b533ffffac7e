/*
 * Gives access to the single shared description of the hosted plug-in.
 */
#pragma once

#include "hosting/HostedRegistration.h"

namespace brvl_cinder20
{
const brimvale::plugins::HostedPluginInfo& cinder20PluginInfo();
}
