// Start-up registration of the 24 Lumaro stage types.

#include "hosted/lumaro/modules/StageTypes.h"

#include "engine/ModuleRegistry.h"

namespace brvl_lumaro::stages
{
namespace
{
using LumaroVoiceStage = VoiceStage<0>;
using LumaroMonoVoiceStage = VoiceStage<1>;
using LumaroEnvStage = EnvStage<0>;
using LumaroMonoEnvStage = EnvStage<1>;
using LumaroLfoStage = LfoStage<0>;
using LumaroMonoLfoStage = LfoStage<1>;
using LumaroRandomStage = RandomStage<0>;
using LumaroMonoRandomStage = RandomStage<1>;
using LumaroChorusStage = NumberedEffectStage<0>;
using LumaroCompressorStage = NumberedEffectStage<1>;
using LumaroDelayStage = NumberedEffectStage<2>;
using LumaroDistortionStage = NumberedEffectStage<3>;
using LumaroEqStage = NumberedEffectStage<4>;
using LumaroFilterFxStage = NumberedEffectStage<5>;
using LumaroFlangerStage = NumberedEffectStage<6>;
using LumaroPhaserStage = NumberedEffectStage<7>;
using LumaroReverbStage = NumberedEffectStage<8>;

// The argument has to equal the template argument of the stage type this function is paired with
// in the registrations below. Here 0 goes with LumaroVoiceStage, which is VoiceStage<0>. No type
// check links the two numbers, so a mismatch would still compile and pair the class with another
// variant's descriptor.
ModuleInfo voiceInfo() { return voiceStageInfo (0).info; }
ModuleInfo oscInfo() { return oscStageInfo().info; }
ModuleInfo samplerInfo() { return samplerStageInfo().info; }
ModuleInfo filterInfo() { return filterStageInfo().info; }
ModuleInfo ampInfo() { return ampStageInfo().info; }
ModuleInfo envInfo() { return envStageInfo (0).info; }
ModuleInfo lfoInfo() { return lfoStageInfo (0).info; }
ModuleInfo randomInfo() { return randomStageInfo (0).info; }
ModuleInfo macrosInfo() { return macrosStageInfo().info; }
ModuleInfo modInfo() { return modStageInfo().info; }
// The mono functions ask the same four descriptor sources for variant 1, to match the aliases
// built with template argument 1. LumaroMonoEnvStage, for example, is EnvStage<1> and is
// registered with envStageInfo (1).
ModuleInfo monoVoiceInfo() { return voiceStageInfo (1).info; }
ModuleInfo monoEnvInfo() { return envStageInfo (1).info; }
ModuleInfo monoLfoInfo() { return lfoStageInfo (1).info; }
ModuleInfo monoRandomInfo() { return randomStageInfo (1).info; }
// The effect number must agree in three places: this argument, the NumberedEffectStage alias and
// the registration line. For delay, effectStageInfo (2) belongs with NumberedEffectStage<2>.
// Inserting an effect in the middle shifts the later numbers in all of them.
ModuleInfo chorusInfo() { return effectStageInfo (0).info; }
ModuleInfo compressorInfo() { return effectStageInfo (1).info; }
ModuleInfo delayInfo() { return effectStageInfo (2).info; }
ModuleInfo distortionInfo() { return effectStageInfo (3).info; }
ModuleInfo eqInfo() { return effectStageInfo (4).info; }
// This is effect number 5, not the voice filter, whose descriptor comes from filterInfo and whose
// class is FilterStage.
ModuleInfo filterFxInfo() { return effectStageInfo (5).info; }
ModuleInfo flangerInfo() { return effectStageInfo (6).info; }
ModuleInfo phaserInfo() { return effectStageInfo (7).info; }
ModuleInfo reverbInfo() { return effectStageInfo (8).info; }
ModuleInfo outputInfo() { return outputStageInfo().info; }
} // namespace
} // namespace brvl_lumaro::stages

namespace
{
using namespace brvl_lumaro::stages;
} // namespace

// These lines stand at global scope, so the unqualified type and function names resolve only
// through the using-directive above, which reaches into the unnamed namespace as well. A new stage
// needs an info function and one line here, and a templated one also an alias.
BRIMVALE_REGISTER_MODULE (LumaroVoiceStage, voiceInfo)
BRIMVALE_REGISTER_MODULE (OscStage, oscInfo)
BRIMVALE_REGISTER_MODULE (SamplerStage, samplerInfo)
BRIMVALE_REGISTER_MODULE (FilterStage, filterInfo)
BRIMVALE_REGISTER_MODULE (AmpStage, ampInfo)
BRIMVALE_REGISTER_MODULE (LumaroEnvStage, envInfo)
BRIMVALE_REGISTER_MODULE (LumaroLfoStage, lfoInfo)
BRIMVALE_REGISTER_MODULE (LumaroRandomStage, randomInfo)
BRIMVALE_REGISTER_MODULE (MacrosStage, macrosInfo)
BRIMVALE_REGISTER_MODULE (ModStage, modInfo)
BRIMVALE_REGISTER_MODULE (LumaroMonoVoiceStage, monoVoiceInfo)
BRIMVALE_REGISTER_MODULE (LumaroMonoEnvStage, monoEnvInfo)
BRIMVALE_REGISTER_MODULE (LumaroMonoLfoStage, monoLfoInfo)
BRIMVALE_REGISTER_MODULE (LumaroMonoRandomStage, monoRandomInfo)
BRIMVALE_REGISTER_MODULE (LumaroChorusStage, chorusInfo)
BRIMVALE_REGISTER_MODULE (LumaroCompressorStage, compressorInfo)
BRIMVALE_REGISTER_MODULE (LumaroDelayStage, delayInfo)
BRIMVALE_REGISTER_MODULE (LumaroDistortionStage, distortionInfo)
BRIMVALE_REGISTER_MODULE (LumaroEqStage, eqInfo)
BRIMVALE_REGISTER_MODULE (LumaroFilterFxStage, filterFxInfo)
BRIMVALE_REGISTER_MODULE (LumaroFlangerStage, flangerInfo)
BRIMVALE_REGISTER_MODULE (LumaroPhaserStage, phaserInfo)
BRIMVALE_REGISTER_MODULE (LumaroReverbStage, reverbInfo)
BRIMVALE_REGISTER_MODULE (OutputStage, outputInfo)
