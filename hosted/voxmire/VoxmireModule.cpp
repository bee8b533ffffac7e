/*
 * Describes the vocoder to the module registry, runs it one stereo frame at a time and turns a
 * hosted card into the module. prepare resolves the parameter ids and arms the countdown, so the
 * next process call runs updateControls, which gives the engine its band layout, filter settings
 * and mix. Frames between two updates pass just the volume curve and the audio. Curve edits, the
 * reset button and restored state all meet at curvesChanged, which tells the next update to copy
 * the width curve again.
 */
#include "hosted/voxmire/VoxmireModule.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/voxmire/VoxmireProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_voxmire
{
namespace
{
// The order must match enum Index in the header, because prepare stores the position of
// paramIds[i] in indices[i] and param is called with the enumerators. For example, paramIds[3] is
// "bandOrder" and is read as order, which is 3. The "resetCurves" button has no slot here, as
// buttonPressed handles it by id.
constexpr const char* paramIds[] = { "numBands", "attack",  "release", "bandOrder", "compression",  "freqStart",
                                     "freqEnd",  "normalize", "width", "dryWet",    "outputGain", "chromaticLock" };

// Takes its argument by value, so it can wrap a temporary inside the parameter list. The
// parameters passed through it all feed VoxmireLayout.
ParamInfo fixed (ParamInfo p)
{
    p.modulatable = false;
    return p;
}
} // namespace

// prepare looks the parameters up by these id strings, and the hosted processor uses the same ids
// for its twelve parameters. Port order matters too: process reads the carrier from in[0] and the
// modulator from in[1].
ModuleInfo makeVocoderModuleInfo()
{
    ModuleInfo info;
    info.id = "plugin.voxmire.vocoder";
    info.name = brimvale::plugins::pluginPartDisplayName ("voxmire", "Vocoder");
    info.description = "Voxmire whole: up to 256 bands between Freq Start and End, Mod In's band envelopes gating the "
                       "same bands of Carrier In. Band Order steepens every band, the drawn curves set each band's "
                       "width and volume. With Mod In empty it vocodes the carrier itself.";
    info.category = 3;
    info.sortOrder = 400;
    info.colour = brimvale::plugins::makeHostedPluginInfo ("voxmire").colour;
    info.ports = { PortInfo::audioIn ("carrierIn", "Carrier In"), PortInfo::audioIn ("modIn", "Mod In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { fixed (ParamInfo ("numBands", "Bands", 1.0f, 256.0f, 133.0f, 0, {}, false, 1.0f)),
                    ParamInfo ("attack", "Attack", 1.0f, 500.0f, 10.0f, 0, "ms", true),
                    ParamInfo ("release", "Release", 10.0f, 2000.0f, 120.0f, 0, "ms", true),
                    ParamInfo ("bandOrder", "Order", 1.0f, 4.0f, 1.0f, 0, {}, false, 1.0f),
                    ParamInfo ("compression", "Comp", 0.0f, 1.0f, 0.0f, 0),
                    fixed (ParamInfo ("freqStart", "Freq Start", 20.0f, 2000.0f, 80.0f, 1, "Hz", true)),
                    fixed (ParamInfo ("freqEnd", "Freq End", 1000.0f, 24000.0f, 12000.0f, 1, "Hz", true)),
                    ParamInfo ("normalize", "Normalize", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("width", "Width", 0.1f, 4.0f, 1.0f, 2, "x", true),
                    ParamInfo ("dryWet", "Dry/Wet", 0.0f, 1.0f, 1.0f, 1),
                    ParamInfo ("outputGain", "Gain", 0.0f, 24.0f, 0.0f, 1, "dB"),
                    ParamInfo::makeChoice ("chromaticLock", "Chromatic Lock", { "Off", "On" }, 0, 2, 2),
                    ParamInfo::makeButton ("resetCurves", "Reset Curves", 2, 2) };
    return info;
}

VoxmireVocoderModule::VoxmireVocoderModule()
{
    // -1 marks an unresolved parameter, so param returns its fallback until prepare has filled the
    // table.
    std::fill (std::begin (indices), std::end (indices), -1);
}

void VoxmireVocoderModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    for (int i = 0; i < indexCount; ++i)
        indices[i] = findParamIndex (paramIds[i]);
    engine.prepare (newSampleRate);
    // Raising the flag forces a fresh width snapshot, and a zero countdown makes the next process
    // call update the controls before its frame reaches the engine.
    curvesChanged.store (true);
    countdown = 0;
}

void VoxmireVocoderModule::reset() { engine.resetStates(); }

float VoxmireVocoderModule::param (int i, float fallback) const noexcept
{
    // An unresolved index and a value that is not finite both end in the fallback, so the integer
    // casts in updateControls get a finite number.
    const float v = indices[i] >= 0 ? getParamValue (indices[i]) : fallback;
    return std::isfinite (v) ? v : fallback;
}

void VoxmireVocoderModule::updateControls() noexcept
{
    // The flag is taken before the points are copied. An edit that lands during the copy raises it
    // again and is picked up by the next update; clearing it afterwards would lose that edit.
    const bool edited = curvesChanged.exchange (false);
    if (edited)
        for (int i = 0; i < maxBands; ++i)
            widthSnapshot[i] = widthCurve.valueAt (i, false);
    // The cast truncates, so a value of 2.9 gives order 2.
    const int m = juce::jlimit (1, maxOrder, (int) param (order, 1.0f));
    const float w = param (width, 1.0f);
    const VoxmireLayout layout { juce::jlimit (1, maxBands, (int) param (bands, 133.0f)),
                                 param (chromatic, 0.0f) >= 0.5f, param (freqStart, 80.0f),
                                 param (freqEnd, 12000.0f) };
    // setLayout already receives the order, width and snapshot, so a rebuild needs no second pass.
    // Without one, the coefficients are updated just when the curve, order or width has changed.
    const bool rebuilt = engine.setLayout (layout, m, w, widthSnapshot);
    if (! rebuilt && (edited || m != engine.getOrder() || w != lastWidth))
        engine.updateCoefficients (m, w, widthSnapshot);
    lastWidth = w;
    engine.setEnvelopeTimes (param (attack, 10.0f), param (release, 120.0f));
    // Closes the period made of the frames since the last update before normalise runs; 32 is the
    // number of frames between two updates.
    engine.closePeriod();
    engine.normalise (param (normalize, 0.0f), 32);
    engine.setCompression (param (compression, 0.0f));
    engine.setMix (param (dryWet, 1.0f), param (gain, 0.0f));
}

void VoxmireVocoderModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The first call finds 0, updates and sets 31. Calls 2 to 32 count from 31 down to 1, and call
    // 33 finds 0 again, so updates fall on calls 1, 33, 65 and so on.
    if (countdown-- <= 0)
    {
        countdown = 31;
        updateControls();
    }
    // The volume curve is read every sample, so an edit is heard from the
    // next sample on; only the width curve waits for the control update.
    const int n = engine.getNumBands();
    for (int i = 0; i < n; ++i)
        volumeSnapshot[i] = volumeCurve.valueAt (i, false);
    engine.setBandVolumes (volumeSnapshot);
    // A connected Mod In is the voice even while silent.
    const StereoFrame& mod = inputConnected[1] ? in[1] : in[0];
    float l = 0.0f, r = 0.0f;
    engine.process (in[0].left, in[0].right, mod.left, mod.right, l, r);
    out[0] = { l, r };
}

void VoxmireVocoderModule::buttonPressed (const juce::String& id)
{
    if (id != "resetCurves")
        return;
    // The same values the header declares as the curves' defaults. The flag follows the fills, so
    // the update that takes it sees the reset points.
    widthCurve.fill (0.5f);
    volumeCurve.fill (1.0f);
    curvesChanged.store (true);
}

std::unique_ptr<juce::Component> VoxmireVocoderModule::createExtraContentComponent()
{
    using brimvale::plugins::CurveDisplay;
    std::vector<CurveDisplay::Curve> curves { { &widthCurve, "Band Width", 0xff9fe0ff, 0.5f },
                                              { &volumeCurve, "Band Volume", 0xffe0c27f, 1.0f } };
    auto display = std::make_unique<CurveDisplay> (*this, std::move (curves));
    // The callback holds the module weakly: once the module is gone, get gives null, the cast
    // gives null and an edit does nothing.
    juce::WeakReference<SynthModule> weak (this);
    display->onEdit = [weak] {
        if (auto* module = dynamic_cast<VoxmireVocoderModule*> (weak.get()))
            module->markCurvesChanged();
    };
    return display;
}

juce::String VoxmireVocoderModule::saveExtraState() const
{
    // Width comes first. Base64 text has no '|', so restoreExtraState can split at the first bar.
    return widthCurve.toBase64() + "|" + volumeCurve.toBase64();
}

void VoxmireVocoderModule::restoreExtraState (const juce::String& text)
{
    const int bar = text.indexOfChar ('|');
    widthCurve.restoreFromBase64 (bar >= 0 ? text.substring (0, bar) : text);
    volumeCurve.restoreFromBase64 (bar >= 0 ? text.substring (bar + 1) : juce::String());
    curvesChanged.store (true);
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    const int id = placer.add ("plugin.voxmire.vocoder", 0, 0);
    if (id >= 0)
        placer.copyParamsFromPlugin (id, processor);
    auto* voxmire = dynamic_cast<VoxmireAudioProcessor*> (&processor);
    auto* module = dynamic_cast<VoxmireVocoderModule*> (placer.getModule (id));
    if (voxmire != nullptr && module != nullptr)
    {
        // Copies all maxBands points rather than the card's current band count, so raising Bands
        // later uncovers the points drawn on the card.
        for (int i = 0; i < maxBands; ++i)
        {
            module->getWidthCurve().set (i, voxmire->getBandWidth (i));
            module->getVolumeCurve().set (i, voxmire->getBandVolume (i));
        }
        // Writing through the curve references does not raise curvesChanged. The round trip
        // through the saved form does, by way of restoreExtraState.
        module->restoreExtraState (module->saveExtraState());
    }
    brimvale::plugins::PatchPorts ports;
    ports.name = "Voxmire";
    ports.audioOuts.push_back ({ id, "audioOut" });
    ports.audioIns.push_back ({ id, "carrierIn" });
    ports.sideIns.push_back ({ id, "modIn" });
    return ports;
}
} // namespace brvl_voxmire

namespace
{
using brvl_voxmire::VoxmireVocoderModule;
} // namespace

BRIMVALE_REGISTER_MODULE (VoxmireVocoderModule, brvl_voxmire::makeVocoderModuleInfo)
