#pragma once

// Start-up registration of a hosted sub-instrument from its own files in
// hosted/<name>/ (see docs/adding-a-hosted-instrument.md). Each line goes at
// namespace scope in one of the sub-instrument's .cpp files; the folder's
// library is linked whole, so nothing else has to name these units.
//
//   const HostedPluginInfo& getLumaroInfo()      // the one record, with its factory
//   {
//       static const auto info = brimvale::plugins::makeHostedPluginInfo (
//           "lumaro", [] { return new LumaroProcessor(); });
//       return info;
//   }
//   BRIMVALE_REGISTER_HOSTED_PROCESSOR ("lumaro", getLumaroInfo().createProcessor)
//   BRIMVALE_REGISTER_HOSTED_CARD (LumaroGuiModule, getLumaroInfo)
//   BRIMVALE_REGISTER_HOSTED_IMPORTER ("lumaro", loadLumaroPreset, explodeLumaro)
//   BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("lumaro", makeLumaroSampleExchange())
//
// Stage modules register like any module type (BRIMVALE_REGISTER_MODULE).
// All registries are function-local statics, so the order in which the
// units' initialisers run does not matter.

#include "engine/HostedPlugins.h"
#include "hosting/HostedPluginModule.h"

namespace brimvale::plugins
{
// The sub-instrument's record from the hosted table with its processor factory.
inline HostedPluginInfo makeHostedPluginInfo (const juce::String& id, ProcessorFactory factory)
{
    auto info = makeHostedPluginInfo (id);
    info.createProcessor = std::move (factory);
    return info;
}
} // namespace brimvale::plugins

#define BRIMVALE_HOSTED_JOIN_INNER(a, b) a##b
#define BRIMVALE_HOSTED_JOIN(a, b) BRIMVALE_HOSTED_JOIN_INNER (a, b)

// The processor factory under the sub-instrument's id (createHostedProcessor,
// kit stage modules, the split into stage modules).
#define BRIMVALE_REGISTER_HOSTED_PROCESSOR(pluginId, factory)                                                        \
    namespace                                                                                                        \
    {                                                                                                                \
    const bool BRIMVALE_HOSTED_JOIN (hostedProcessorRegistration_, __LINE__)                                         \
        = brimvale::plugins::registerProcessorFactory (pluginId, factory);                                           \
    }

// The preset-file loader and the function that lays a sound out as stage
// modules; either may be empty.
#define BRIMVALE_REGISTER_HOSTED_IMPORTER(pluginId, presetLoader, patchConverter)                                    \
    namespace                                                                                                        \
    {                                                                                                                \
    const bool BRIMVALE_HOSTED_JOIN (hostedImporterRegistration_, __LINE__)                                          \
        = brimvale::plugins::registerHostedImporter (pluginId, presetLoader, patchConverter);                        \
    }

// How the card reads and replaces the audio the sub-instrument holds.
#define BRIMVALE_REGISTER_SAMPLE_EXCHANGE(pluginId, exchange)                                                        \
    namespace                                                                                                        \
    {                                                                                                                \
    const bool BRIMVALE_HOSTED_JOIN (sampleExchangeRegistration_, __LINE__)                                          \
        = brimvale::plugins::registerSampleExchange (pluginId, exchange);                                            \
    }
