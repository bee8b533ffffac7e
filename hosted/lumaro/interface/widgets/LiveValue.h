#pragma once

// The value an oscillator's pictures show for one of its knobs. While the
// frame animates and a connection modulates the control, that is where the
// engine holds the control: its mono readout plus, while a voice plays,
// the newest voice's poly modulation, lane by lane. Otherwise it is the
// knob's own value in every lane. Message thread only; the readouts are
// read without a lock.

#include "hosted/lumaro/engine/PolyFloat.h"

namespace brvl_lumaro
{
class SynthSlider;

// `fallback` stands in without a knob, and for a knob value or a lane of
// the engine's that is not finite.
rozoz::poly_float liveValue (const SynthSlider* slider, float fallback, bool animate);
} // namespace brvl_lumaro
