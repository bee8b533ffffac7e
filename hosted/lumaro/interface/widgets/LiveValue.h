#pragma once

// The value an oscillator's pictures show for one of its knobs. While the
// frame animates and a connection modulates the control, that is where the
// engine holds the control: its mono readout plus, while a voice plays,
// the newest voice's poly modulation, lane by lane. Otherwise it is the
// knob's own value in every lane. Message thread only; the readouts are
// read without a lock.

#include "hosted/lumaro/engine/PolyFloat.h"

namespace rozoz
{
struct StatusProbe;
}

namespace brvl_lumaro
{
class SynthSlider;

// The engine's readout of the slider's control (mono, or poly) while a
// connection modulates it, else null (no slider, no synth, no readout).
const rozoz::StatusProbe* connectedReadout (const SynthSlider* slider, bool poly = false);

// `fallback` stands in without a knob, and for a knob value or a lane of
// the engine's that is not finite.
rozoz::poly_float liveValue (const SynthSlider* slider, float fallback, bool animate);

// A control's voice-wide value plus the newest voice's own modulation in
// the lanes where a voice plays, lane by lane; `own` stands in for a lane
// that is not finite.
rozoz::poly_float withVoiceModulation (rozoz::poly_float voiceWide, rozoz::poly_float voice, rozoz::poly_float own);
} // namespace brvl_lumaro
