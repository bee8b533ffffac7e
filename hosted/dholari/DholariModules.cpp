/*
 * Splits Dholari into three patch modules: a bayan and a dayan, built from one template, and an
 * output stage that joins them. A note on a drum module becomes strokes in a queue stamped with
 * sample times; process, which makes one sample per call, fires those that are due into the modal
 * skin and lets a little of the other drum's sound in. The output stage mixes the two drums to
 * stereo, then saturates, widens and scales them. The descriptors fix the port and parameter order
 * that the process functions index by. A builder places the three modules in a patch with the
 * plugin's settings and cables them.
 */
#include "hosted/dholari/DholariModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_dholari
{
namespace
{
constexpr const char* pluginId = "dholari";

// Parameter indices of both drum descriptors; index 16 is Pressure on the
// bayan and Bass Cpl on the dayan.
enum DrumIndex
{
    // Has to follow the order of info.params in makeDrumInfo: a parameter inserted in one place
    // only would shift the reading of those after it.
    dTuning,
    dTension,
    dSyahi,
    dSize,
    dDamping,
    dBrightness,
    dStrikepos,
    dHardness,
    dBodyres,
    dAirres,
    dSympathetic,
    dRandomness,
    dArticulation,
    dSustain,
    dDecay,
    dVelresponse,
    dLast
};
enum OutputIndex
{
    // Tied in the same way to the parameter list of dholariOutputModuleInfo.
    oHardness,
    oWidth,
    oOutput
};

ModuleInfo makePartInfo (const juce::String& part, const juce::String& partName, int category, int order)
{
    // The id made here is the string that buildModulesFromHostedInstance asks the placer for, so
    // the two must change together.
    ModuleInfo info;
    info.id = "plugin.dholari." + part;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = order;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

ModuleInfo makeDrumInfo (int drum)
{
    const bool isBayan = drum == bayanDrum;
    auto info = makePartInfo (isBayan ? "bayan" : "dayan", isBayan ? "Bayan" : "Dayan", 1, isBayan ? 400 : 401);
    info.description
        = isBayan ? "Dholari's bass drum: the bols from C3 up play its strokes (Ge, Ghe, and its half of Dha, Dhin, "
                    "Dhage, Tirakita) into the modal skin - Syahi pulls its low modes toward a pitched series, "
                    "Tension bends the pitch up with the energy of a stroke, Body and Air colour it. Pressure, the "
                    "pitch wheel and the mod wheel slide its pitch up. Couple In: the dayan, for Sympathetic ringing."
                  : "Dholari's treble drum: the bols from C3 up play its strokes (Na, Ta, Tin, Tun, Te, Ti, and its "
                    "half of Dha, Dhin, Dhage, Tirakita) into the modal skin - Syahi pulls its low modes toward a "
                    "pitched series, Tension bends the pitch up with the energy of a stroke, Body and Air colour it. "
                    "Couple In: the bayan, for Sympathetic ringing and Bass Coupling.";
    // Couple In is the second port, and process reads it as in[1].
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioIn ("coupleIn", "Couple In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        ParamInfo ("tuning", "Tuning", -12.0f, 12.0f, 0.0f, 0, "st"),
        ParamInfo ("tension", "Tension", 0.0f, 1.0f, 0.25f, 0),
        ParamInfo ("syahi", "Syahi", 0.0f, 1.0f, 0.75f, 0),
        ParamInfo ("size", "Size", 0.6f, 1.6f, 1.0f, 0),
        ParamInfo ("damping", "Damping", 0.0f, 1.0f, 0.4f, 0),
        ParamInfo ("brightness", "Bright", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo ("strikepos", "Strike", 0.0f, 1.0f, 0.6f, 1),
        ParamInfo ("hardness", "Hardness", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo ("bodyres", "Body", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo ("airres", "Air", 0.0f, 1.0f, 0.4f, 1),
        ParamInfo ("sympathetic", "Sympath", 0.0f, 1.0f, 0.3f, 2),
        ParamInfo ("randomness", "Random", 0.0f, 1.0f, 0.35f, 2),
        ParamInfo ("articulation", "Artic", 0.3f, 2.0f, 1.0f, 2),
        ParamInfo ("sustain", "Sustain", 0.3f, 2.0f, 1.0f, 2),
        ParamInfo ("decay", "Decay", 0.3f, 2.0f, 1.0f, 2),
        ParamInfo ("velresponse", "Vel", 0.2f, 3.0f, 1.0f, 3),
        isBayan ? ParamInfo ("pressure", "Pressure", 0.0f, 1.0f, 0.0f, 3)
                : ParamInfo ("basscoupling", "Bass Cpl", 0.0f, 1.0f, 0.25f, 3),
    };
    return info;
}
} // namespace

ModuleInfo dholariBayanModuleInfo() { return makeDrumInfo (bayanDrum); }
ModuleInfo dholariDayanModuleInfo() { return makeDrumInfo (dayanDrum); }

ModuleInfo dholariOutputModuleInfo()
{
    auto info = makePartInfo ("output", "Output", 3, 402);
    info.description = "Dholari's output: the bayan to the left and the dayan to the right (each a little in the other "
                       "side), a 2x oversampled soft saturation driven by Hardness, the stereo widener (Width) and the "
                       "Output level.";
    // process takes the bayan from in[0] and the dayan from in[1]; swapping these ports would swap
    // the sides.
    info.ports = { PortInfo::audioIn ("bayanIn", "Bayan In"), PortInfo::audioIn ("dayanIn", "Dayan In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("hardness", "Hardness", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("width", "Width", 0.0f, 1.0f, 0.35f, 0),
                    ParamInfo ("output", "Output", 0.0f, 1.5f, 0.9f, 0) };
    return info;
}

//==============================================================================
template <int drumKind>
DholariDrumModule<drumKind>::DholariDrumModule()
    : random (juce::Random::getSystemRandom().nextInt64())
{
}

// Both countdowns start at zero, so the first process call pushes parameters and computes
// coefficients. The queue is emptied along with the counter, because a due time from the old count
// would mean nothing after the restart.
template <int drumKind>
void DholariDrumModule<drumKind>::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    model.prepare (newSampleRate, drumKind);
    pendingStrokes.clear();
    sampleCounter = 0;
    parameterCountdown = coefficientCountdown = 0;
    coupleLevel = 0.0f;
    pushParameters();
}

// The sample counter runs on: due times are measured against it, and with the queue empty none are
// left to upset.
template <int drumKind>
void DholariDrumModule<drumKind>::reset()
{
    model.reset();
    pendingStrokes.clear();
    coupleLevel = 0.0f;
}

// Notes 60 to 71 select bols 0 to 11. Note-offs do nothing, as a struck skin dies away by its own
// decay. Both drums may get the same note, and each keeps only the strokes meant for it.
template <int drumKind>
void DholariDrumModule<drumKind>::handleMidi (const juce::MidiMessage& message)
{
    if (! message.isNoteOn() || message.getVelocity() == 0)
        return;
    const int bol = message.getNoteNumber() - firstBolNote;
    if (bol < 0 || bol >= numBols)
        return;
    // The response is an exponent: velocity 64 is 0.504, which becomes about 0.25 at a response of
    // 2 and 0.71 at 0.5. Full velocity stays 1 at any setting.
    const float v = std::pow (juce::jlimit (0.0f, 1.0f, (float) message.getVelocity() / 127.0f),
                              effective (dVelresponse));
    // A delay of 10 ms at 48 kHz is due 480 samples on; one of zero fires in the next process
    // call. With the queue full the stroke is dropped silently.
    for (const auto& s : strokesForBol (bol, v))
        if (s.drum == drumKind)
            pendingStrokes.add (s, sampleCounter + delaySamples (s.delayMs, sampleRate));
}

template <int drumKind>
void DholariDrumModule<drumKind>::pushParameters() noexcept
{
    model.setParameters (effective (dTuning), effective (dSyahi), effective (dSize), effective (dDamping),
                         effective (dBrightness), effective (dSustain), effective (dDecay));
    if constexpr (drumKind == bayanDrum)
    {
        // Sums the ways of bending the bayan: Pressure 0.4, pitch bend 0.5 and mod wheel 0.2 give
        // 2 + 2 + 1 = 5. Without controllers only Pressure counts. The dayan skips this block.
        float target = 5.0f * effective (dLast);
        if (controllers != nullptr)
            target += 4.0f * controllers->bend + 5.0f * controllers->modWheel;
        model.bendTarget = target;
    }
}

template <int drumKind>
void DholariDrumModule<drumKind>::process (const StereoFrame* in, StereoFrame* out)
{
    // Decremented before the test, so parameters are pushed on the first call and then every 32
    // samples.
    if (--parameterCountdown <= 0)
    {
        pushParameters();
        parameterCountdown = 32;
    }

    // Spares reading four parameters on the many samples when no stroke waits.
    if (pendingStrokes.size() > 0)
    {
        const float strikePos = effective (dStrikepos);
        // Centred, so the knob's middle leaves the stroke's own brightness unshifted and its ends
        // move it by 0.5 either way.
        const float brightnessOffset = effective (dBrightness) - 0.5f;
        const float articulation = effective (dArticulation);
        const float randomness = effective (dRandomness);
        // The stroke arrives as a copy, so blending its position touches nothing in the queue. A
        // stroke at 0.5 with Strike at 0.6 lands at 0.35 + 0.18 = 0.53.
        pendingStrokes.fireDue (sampleCounter, [&] (Stroke stroke) {
            stroke.position = blendedPosition (stroke.position, strikePos);
            model.strike (stroke, brightnessOffset, articulation, random, randomness);
        });
    }

    // Decremented after the test, unlike the counter above: a start value of 16 gives an update
    // every 17 samples.
    if (coefficientCountdown-- <= 0)
    {
        model.updateCoefficients();
        coefficientCountdown = 16;
    }

    // Kept small because the drums can feed each other in a loop. The bayan's share reaches 0.03
    // at most, the dayan's 0.07 with Bass Cpl full up; the dayan's defaults give 0.009 + 0.01 =
    // 0.019.
    float coupling = 0.03f * effective (dSympathetic);
    if constexpr (drumKind == dayanDrum)
        coupling += 0.04f * effective (dLast);
    // coupleLevel still holds the value from the previous sample, which lets the drum's own output
    // feed back without needing itself first.
    const float y = model.process (coupleLevel * coupling, effective (dTension), effective (dBodyres),
                                   effective (dAirres), random);
    ++sampleCounter;
    float couple = in[1].left;
    if (! std::isfinite (couple))
        couple = 0.0f; // a stray NaN on the cable would ring in the skin for good
    // Moves 5 % of the way toward the mean of this drum and the other, which smooths the feedback:
    // from 0, with y = 0.4 and couple = 0.2, it becomes 0.015.
    coupleLevel += ((y + couple) * 0.5f - coupleLevel) * 0.05f;
    out[0].left = out[0].right = y;
}

// The member functions are defined in this source file, so other code can link only to the two
// drums instantiated here.
template class DholariDrumModule<bayanDrum>;
template class DholariDrumModule<dayanDrum>;

//==============================================================================
DholariOutputModule::~DholariOutputModule() = default;

void DholariOutputModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // One sample is enough, since process hands the saturation a single frame at a time.
    oversampler = makeSaturationOversampler (1);
    widener.prepare (newSampleRate);
    // A 20 ms ramp, 960 steps at 48 kHz. Setting current and target together starts at the knob's
    // value instead of fading to it.
    outputGain.reset ((int) std::floor (0.02 * newSampleRate));
    outputGain.setCurrentAndTargetValue (getParamValue (oOutput));
}

void DholariOutputModule::reset()
{
    // There is no oversampler until prepare has run.
    if (oversampler != nullptr)
        oversampler->reset();
}

void DholariOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Only the left channel is read, as the drum modules send the same signal on both. Non-finite
    // input becomes silence, because the oversampling filters and the widener's feedback lines
    // would hold on to it.
    float b = in[0].left, d = in[1].left;
    if (! std::isfinite (b))
        b = 0.0f;
    if (! std::isfinite (d))
        d = 0.0f;
    // The bayan alone at 1 gives 0.9 left and 0.35 right; both drums at 1 give 1.25 on each side,
    // before the saturation.
    float left = 0.9f * b + 0.35f * d;
    float right = 0.35f * b + 0.9f * d;
    if (oversampler != nullptr)
    {
        // The block points at the two locals, so saturate writes its result straight back into
        // them. Drive runs from 1 to 3.5 with Hardness; quiet signals keep their level, while the
        // ceiling falls to 1 / drive, about 0.29 at the top.
        float* channels[2] = { &left, &right };
        saturate (*oversampler, juce::dsp::AudioBlock<float> (channels, 2, 1), 1.0f + 2.5f * getParamValue (oHardness));
    }
    widener.process (left, right, getParamValue (oWidth));
    // Setting the same target again leaves a running ramp alone, so this can be called on each
    // sample. The gain comes last and so does not alter how hard the saturation works.
    outputGain.setTargetValue (getParamValue (oOutput));
    const float g = outputGain.getNextValue();
    out[0].left = g * left;
    out[0].right = g * right;
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    const int bayan = placer.add ("plugin.dholari.bayan", 0, 0);
    const int dayan = placer.add ("plugin.dholari.dayan", 0, 420);
    const int output = placer.add ("plugin.dholari.output", 380, 260);
    // A negative id marks a module that could not be placed, and there is nothing to copy settings
    // into.
    for (const int id : { bayan, dayan, output })
        if (id >= 0)
            placer.copyParamsFromPlugin (id, processor);

    // Each drum hears the other through its Couple In, which closes a loop; Sympathetic on both
    // and Bass Cpl on the dayan set how much gets through.
    placer.connect (bayan, "audioOut", dayan, "coupleIn");
    placer.connect (dayan, "audioOut", bayan, "coupleIn");
    placer.connect (bayan, "audioOut", output, "bayanIn");
    placer.connect (dayan, "audioOut", output, "dayanIn");

    brimvale::plugins::PatchPorts ports;
    ports.name = "Dholari";
    ports.audioOuts.push_back ({ output, "audioOut" });
    // Both drums need the notes: each picks out its own strokes, so with one left out a Dha would
    // lose half its sound.
    ports.midiIns.push_back ({ bayan, "midiIn" });
    ports.midiIns.push_back ({ dayan, "midiIn" });
    return ports;
}
} // namespace brvl_dholari

namespace
{
using brvl_dholari::DholariBayanModule;
using brvl_dholari::DholariDayanModule;
using brvl_dholari::DholariOutputModule;
} // namespace

// Ties each class to the descriptor whose port and parameter order its process relies on.
BRIMVALE_REGISTER_MODULE (DholariBayanModule, brvl_dholari::dholariBayanModuleInfo)
BRIMVALE_REGISTER_MODULE (DholariDayanModule, brvl_dholari::dholariDayanModuleInfo)
BRIMVALE_REGISTER_MODULE (DholariOutputModule, brvl_dholari::dholariOutputModuleInfo)
