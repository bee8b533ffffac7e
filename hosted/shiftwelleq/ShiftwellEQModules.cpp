/*
 * Runs the ShiftwellEQ chain as separate patch modules and lays them out in a patch from a plugin
 * instance. A band module renews its bell once every 32 samples: parameters and phase give a morph
 * position, the position gives a bell, and the bell's coefficients filter both channels until the
 * next renewal. The output module takes the last band's frames, subtracts the dry signal when
 * asked and limits the result. The parameter order in each info function sets the indices that
 * update() and process() read, so the two must change together.
 */
#include "hosted/shiftwelleq/ShiftwellEQModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_shiftwelleq
{
namespace
{
constexpr const char* pluginId = "shiftwelleq";

// The id built here, such as plugin.shiftwelleq.band, is the one buildModulesFromHostedInstance
// asks the placer for, so a part renamed in one place must be renamed in the other.
ModuleInfo addPartModuleInfo (const juce::String& part, const juce::String& partName, int category, int offset)
{
    ModuleInfo info;
    info.id = "plugin.shiftwelleq." + part;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = 400 + offset;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

// The finite test comes first because a NaN compares false with both limits. It becomes 0, as does
// an infinity, while 1.7 becomes 1.
float limitToUnit (float v) noexcept { return std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f; }
} // namespace

ModuleInfo makeShiftwellBandInfo()
{
    auto info = addPartModuleInfo ("band", "Band", 2, 0);
    info.description = "One ShiftwellEQ band: a bell filter that morphs from Start to End (frequency and level, 1 = "
                       "unchanged) and back, once every Speed seconds in the chosen shape - or sits at Position when "
                       "Speed is all the way down (below 1 ms). Random holds a new spot every cycle. Morph Out is the "
                       "band's place between start (0) and end (1).";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::controlOut ("morphOut", "Morph Out") };
    // The ids match bandParamBases, because buildModulesFromHostedInstance sets a placed band's
    // parameters by those names.
    info.params = { ParamInfo ("start_freq", "Start Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
                    ParamInfo ("end_freq", "End Freq", 20.0f, 20000.0f, 2000.0f, 0, "Hz", true),
                    ParamInfo ("start_vol", "Start Level", 0.01f, 10.0f, 1.0f, 0, "x", true),
                    ParamInfo ("end_vol", "End Level", 0.01f, 10.0f, 1.0f, 0, "x", true),
                    ParamInfo ("q", "Q", 0.5f, 100.0f, 1.0f, 0, {}, true),
                    ParamInfo ("speed", "Speed", 0.00001f, 10.0f, 0.00001f, 1, "s", true),
                    ParamInfo ("pos", "Position", 0.0f, 100.0f, 0.0f, 1, "%"),
                    ParamInfo::makeChoice ("waveform", "Shape", shapeNames(), 0, 1, 2) };
    return info;
}

ModuleInfo makeShiftwellOutputInfo()
{
    auto info = addPartModuleInfo ("output", "Output", 4, 1);
    info.description = "ShiftwellEQ's last stage: Wet Only takes the dry signal (Dry In) away, leaving only what the "
                       "bells changed; then the hard limit at 0 dB.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("dryIn", "Dry In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo::makeChoice ("wet_only", "Wet Only", { "Off", "On" }, 0, 0, 2) };
    return info;
}

//==============================================================================
// Seeded on the thread that makes the module; the audio thread draws only
// from the module's own generator.
ShiftwellEQBandModule::ShiftwellEQBandModule() : draws ((std::uint64_t) juce::Random::getSystemRandom().nextInt64()) {}

// Starts the band afresh: the default setting has level 1 and so gives flat coefficients, Random
// gets a new first target, and a countdown of 0 makes the next process() call run update() at
// once.
void ShiftwellEQBandModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    coefficients = designBell (sampleRate, BellSetting {});
    left = {};
    right = {};
    phase = 0.0;
    spots.lastPhase = 0.0;
    spots.from = 0.0f;
    spots.to = draws.nextFloat();
    countdown = 0;
}

// Clears the filter memory alone. Phase, random spots and countdown carry on, so the morph does
// not jump.
void ShiftwellEQBandModule::reset()
{
    left = {};
    right = {};
}

void ShiftwellEQBandModule::update() noexcept
{
    // Cuts a decaying tail to exact zero before it shrinks into denormal floats, which are slow to
    // compute with.
    for (auto* s : { &left, &right })
    {
        if (std::abs (s->z1) <= 1.0e-8f)
            s->z1 = 0.0f;
        if (std::abs (s->z2) <= 1.0e-8f)
            s->z2 = 0.0f;
    }
    BandValues v;
    v.startFreq = getParamValue (0);
    v.endFreq = getParamValue (1);
    v.startVol = getParamValue (2);
    v.endVol = getParamValue (3);
    v.q = getParamValue (4);
    v.speed = getParamValue (5);
    v.pos = getParamValue (6);
    const float shape = getParamValue (7);
    // The choice arrives as a float, so it is rounded to the nearest index; the finite test is
    // needed because lround has no defined result for NaN.
    v.shape = std::isfinite (shape) ? (int) std::lround (shape) : 0;
    // The 32 must equal the number of samples between two updates in process(). At 48000 Hz and a
    // Speed of 2 s the step is 32 / 48000 / 2 = 0.00033, so 3000 updates make one cycle. In manual
    // mode the phase stands still, which also keeps a Speed of 0 out of the division.
    if (! isManualSpeed (v.speed))
        advancePhase (phase, 32.0 / sampleRate / (double) v.speed);
    morph = morphPosition (v, phase, spots, &draws);
    coefficients = designBell (sampleRate, bellAt (v, morph, highestBellFrequency (sampleRate)));
}

void ShiftwellEQBandModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The test sees 0 on the updating sample, then 31 down to 1 on the next 31, which makes the
    // period 32.
    if (countdown-- < 1)
    {
        countdown = 31;
        update();
    }
    out[0] = { left.processFinite (coefficients, in[0].left), right.processFinite (coefficients, in[0].right) };
    out[1] = { morph, morph };
}

void ShiftwellEQOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    auto wet = in[0];
    if (getParamValue (0) >= 0.5f)
    {
        // The dry signal goes before the limit: 1.4 wet and 0.9 dry leave 0.5, where a wet signal
        // already limited to 1 would leave 0.1.
        wet.left -= in[1].left;
        wet.right -= in[1].right;
    }
    out[0] = { limitToUnit (wet.left), limitToUnit (wet.right) };
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    brimvale::plugins::PatchPorts ports;
    ports.name = "ShiftwellEQ";
    int previous = -1;
    for (int d = 0; d < numBands; ++d)
    {
        // Four bands to a row: band 5 lands at x 300, y 300. The output's x of 1200 puts it to the
        // right of the fourth column.
        const int band = placer.add ("plugin.shiftwelleq.band", (d % 4) * 300, (d / 4) * 300);
        // A parameter the processor lacks reads as 0, which the module's
        // range then limits.
        for (const char* base : bandParamBases)
            placer.setParam (band, base, brimvale::plugins::getPluginParamValue (processor, bandParamId (base, d), 0.0f));
        if (d == 0)
            ports.audioIns.push_back ({ band, "audioIn" });
        else
            placer.connect (previous, "audioOut", band, "audioIn");
        previous = band;
    }
    const int output = placer.add ("plugin.shiftwelleq.output", 1200, 300);
    placer.copyParamsFromPlugin (output, processor);
    placer.connect (previous, "audioOut", output, "audioIn");
    // The patch input is listed a second time here, beside the first band's, because Wet Only
    // needs the signal as it was before the bells.
    ports.audioIns.push_back ({ output, "dryIn" });
    ports.audioOuts.push_back ({ output, "audioOut" });
    return ports;
}
} // namespace brvl_shiftwelleq

namespace
{
using brvl_shiftwelleq::ShiftwellEQBandModule;
using brvl_shiftwelleq::ShiftwellEQOutputModule;
} // namespace

BRIMVALE_REGISTER_MODULE (ShiftwellEQBandModule, brvl_shiftwelleq::makeShiftwellBandInfo)
BRIMVALE_REGISTER_MODULE (ShiftwellEQOutputModule, brvl_shiftwelleq::makeShiftwellOutputInfo)
