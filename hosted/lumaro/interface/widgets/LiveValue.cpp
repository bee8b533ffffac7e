/*
 * Works out the number a control's picture shows by joining the knob's own setting with the
 * engine's live readouts. liveValue asks connectedReadout for the mono readout and, if there is
 * one, for the poly readout too, then withVoiceModulation adds the two in each of four lanes. The
 * slider's name ties this together, since the same string finds both its connections and its
 * readout.
 */
#include "hosted/lumaro/interface/widgets/LiveValue.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
const rozoz::StatusProbe* connectedReadout (const SynthSlider* slider, bool poly)
{
    SynthBase* synth = slider != nullptr ? findParentSynth (slider) : nullptr;
    if (synth == nullptr)
        return nullptr;
    const std::string name = slider->getName().toStdString();
    if (synth->getDestinationConnections (name).empty())
        return nullptr;
    return synth->getEngine().getModulationReadout (name, poly);
}

rozoz::poly_float liveValue (const SynthSlider* slider, float fallback, bool animate)
{
    if (slider == nullptr)
        return fallback;
    const float knob = (float) slider->getValue();
    const float own = std::isfinite (knob) ? knob : fallback;
    // A readout holds 0 until the engine has run a block, so an unmodulated
    // control never reads it.
    const rozoz::StatusProbe* mono = animate && slider->isActive() ? connectedReadout (slider) : nullptr;
    if (mono == nullptr)
        return own;
    // A missing poly readout counts as 0, so the mono value passes through unchanged.
    const rozoz::StatusProbe* poly = connectedReadout (slider, true);
    return withVoiceModulation (mono->value(), poly != nullptr ? poly->value() : rozoz::poly_float (0.0f), own);
}

rozoz::poly_float withVoiceModulation (rozoz::poly_float voiceWide, rozoz::poly_float voice, rozoz::poly_float own)
{
    rozoz::poly_float live;
    for (int lane = 0; lane < 4; ++lane)
    {
        // With a mono value of 0.5 and a voice value of 0.2 the lane shows 0.7; with no voice it
        // stays at 0.5.
        float v = voiceWide[lane];
        // Without a playing voice the poly readout holds the no-voice mark.
        if (std::isfinite (voice[lane]) && voice[lane] != rozoz::SynthVoiceHandler::kNoVoiceMarker)
            v += voice[lane];
        live.set (lane, std::isfinite (v) ? v : own[lane]);
    }
    return live;
}
} // namespace brvl_lumaro
