/*
 * Turns a component type number into a newly built overlay of the matching class, handed to the
 * caller as sole owner through the common base pointer.
 */
#include "hosted/lumaro/interface/wavetable/WavetableOverlayFactory.h"

#include "hosted/lumaro/interface/wavetable/FileSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/FrequencyFilterOverlay.h"
#include "hosted/lumaro/interface/wavetable/PhaseModifierOverlay.h"
#include "hosted/lumaro/interface/wavetable/SlewLimiterOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveFoldOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveLineSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveWarpOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveWindowOverlay.h"

namespace brvl_lumaro
{
std::unique_ptr<WavetableComponentOverlay> makeOverlayForType (int type)
{
    switch (type)
    {
        // Types 0 and 3 share a class, but each call still builds its own object, so two such
        // components do not share overlay state through this function.
        case 0:
        case 3: return std::make_unique<WaveSourceOverlay>();
        case 1: return std::make_unique<WaveLineSourceOverlay>();
        case 2: return std::make_unique<FileSourceOverlay>();
        case 4: return std::make_unique<PhaseModifierOverlay>();
        case 5: return std::make_unique<WaveWindowOverlay>();
        case 6: return std::make_unique<FrequencyFilterOverlay>();
        case 7: return std::make_unique<SlewLimiterOverlay>();
        case 8: return std::make_unique<WaveFoldOverlay>();
        case 9: return std::make_unique<WaveWarpOverlay>();
        // Numbers below 0 or above 9 give null, so the caller must check the pointer before using
        // it.
        default: return nullptr;
    }
}
} // namespace brvl_lumaro
