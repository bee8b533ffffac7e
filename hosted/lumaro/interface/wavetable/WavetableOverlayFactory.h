#pragma once

// Which overlay edits which kind of wavetable component: one class per
// component type number (the Shepard tone source is edited as a wave
// source).

#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"

#include <memory>

namespace brvl_lumaro
{
// A new overlay of the class that edits components of that type number
// (0 to 9), or null for any other number.
std::unique_ptr<WavetableComponentOverlay> makeOverlayForType (int type);
} // namespace brvl_lumaro
