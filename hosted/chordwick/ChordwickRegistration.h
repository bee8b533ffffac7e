#pragma once

#include "hosting/HostedRegistration.h"

namespace brvl_chordwick
{
// The id under which the generator, its card and its stage modules register.
extern const char* const chordwickId;

// The one description of the generator, with its processor factory.
const brimvale::plugins::HostedPluginInfo& getChordwickPluginInfo();
} // namespace brvl_chordwick
