#include "hosted/lumaro/engine/LightConstruction.h"

namespace brvl_lumaro::rozoz
{
namespace
{
thread_local bool lightConstruction = false;
}

bool isLightConstruction() { return lightConstruction; }

// Restored by the destructor, so an exception during construction clears it too.
ScopedLightConstruction::ScopedLightConstruction() : previous (lightConstruction) { lightConstruction = true; }
ScopedLightConstruction::~ScopedLightConstruction() { lightConstruction = previous; }
} // namespace brvl_lumaro::rozoz
