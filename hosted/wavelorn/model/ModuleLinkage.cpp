/*
 * Gathers the registration flags of all module units into one function, so that calling it makes
 * the linker bring in each unit and with it the static registration inside.
 */
#include "hosted/wavelorn/model/ModuleFactory.h"

// One flag per registering unit. Referring to all of them from here keeps
// every unit in a link even where the library is not linked whole.
namespace brvl_wavelorn::registrations
{
// Each name has to match the flag name its unit gives to BRVL_WAVELORN_REGISTER_MODULE. A new unit
// needs both a declaration here and a term in linkAllModuleTypes; without them its module type can
// be missing from a build that links this code as a library.
extern const bool aDelaySRRegistered;
extern const bool adsrRegistered;
extern const bool arpRegistered;
extern const bool bellEqRegistered;
extern const bool brimFilterRegistered;
extern const bool chorusRegistered;
extern const bool combRegistered;
extern const bool delayRegistered;
extern const bool distortionRegistered;
extern const bool driftRegistered;
extern const bool envFollowRegistered;
extern const bool formantRegistered;
extern const bool granulationRegistered;
extern const bool lfoRegistered;
extern const bool lornwaveEnvRegistered;
extern const bool lornwaveLfoRegistered;
extern const bool lornwaveOscRegistered;
extern const bool measuredEnvRegistered;
extern const bool noiseRegistered;
extern const bool oscillatorRegistered;
extern const bool phaserRegistered;
extern const bool reverbRegistered;
extern const bool ringModRegistered;
extern const bool stereoWidthRegistered;
extern const bool svfRegistered;
extern const bool tapeWobbleRegistered;
extern const bool vocoderRegistered;
extern const bool waveshaperRegistered;
extern const bool wavetableRegistered;
} // namespace brvl_wavelorn::registrations

namespace brvl_wavelorn
{
bool linkAllModuleTypes() noexcept
{
    using namespace registrations;
    // The result is true once static initialisation has finished, because add returns true for
    // each unit. Stopping at the first false flag does no harm: the references themselves, not
    // their values, hold the units in the link.
    return aDelaySRRegistered && adsrRegistered && arpRegistered && bellEqRegistered && brimFilterRegistered
           && chorusRegistered && combRegistered && delayRegistered && distortionRegistered && driftRegistered
           && envFollowRegistered && formantRegistered && granulationRegistered && lfoRegistered
           && lornwaveEnvRegistered && lornwaveLfoRegistered && lornwaveOscRegistered && measuredEnvRegistered
           && noiseRegistered && oscillatorRegistered && phaserRegistered && reverbRegistered && ringModRegistered
           && stereoWidthRegistered && svfRegistered && tapeWobbleRegistered && vocoderRegistered
           && waveshaperRegistered && wavetableRegistered;
}
} // namespace brvl_wavelorn
