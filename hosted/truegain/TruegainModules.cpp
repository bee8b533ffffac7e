/*
 * Describes and runs two one-frame-at-a-time channel utilities, and turns a hosted instance into a
 * patch module. The utility module follows the processor's law and shares its UtilityValues:
 * volume and polarity go into a whole-sample delay line, and placement comes after it. The other
 * module stores the raw input and applies volume and polarity to an interpolated read. In both,
 * prepare sizes the lines, reset silences them without changing their length, and process reads
 * its parameters by position in the module's info.
 */
#include "hosted/truegain/TruegainModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/truegain/TruegainProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_truegain
{
namespace
{
constexpr const char* pluginId = "truegain";
}

ModuleInfo truegainUtilityModuleInfo()
{
    ModuleInfo info;
    info.id = "plugin.truegain.utility";
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, "Utility");
    info.description = "Truegain whole: Vol L / Vol R, then Phase blends towards the inverted signal (50 % cancels it, "
                       "100 % flips it), Latency delays the signal by up to 10 s (no echo - the sound simply comes "
                       "later), and Pan L / Pan R place each input channel (-100 left, +100 right). Bit for bit "
                       "transparent at its defaults.";
    info.category = 3;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    info.sortOrder = 400;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Process reads these by index, 0 for delay to 5 for panRight, so a new order here needs the
    // same order there. The ids are those of the processor's layout.
    info.params = { ParamInfo ("delay", "Latency", 0.0f, 10000.0f, 0.0f, 0, "ms", false, 0.025f),
                    ParamInfo ("phase", "Phase", 0.0f, 100.0f, 0.0f, 0, "%"),
                    ParamInfo ("volLeft", "Vol L", 0.0f, 2.0f, 1.0f, 1, "x"),
                    ParamInfo ("volRight", "Vol R", 0.0f, 2.0f, 1.0f, 1, "x"),
                    ParamInfo ("panLeft", "Pan L", -100.0f, 100.0f, -100.0f, 1),
                    ParamInfo ("panRight", "Pan R", -100.0f, 100.0f, 100.0f, 1) };
    return info;
}

ModuleInfo truegainModuleInfo()
{
    ModuleInfo info;
    // The catalogue knows this module as "fx.precision".
    info.id = "fx.precision";
    info.name = "Align";
    info.description = "A surgical channel utility: independent sub-sample delay per channel, per-channel volume and a "
                       "blendable polarity invert. For phase alignment, Haas tricks, and inverting a signal in a "
                       "sidechain patch.";
    info.category = 3;
    info.sortOrder = 11;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("volL", "Vol L", 0.0f, 2.0f, 1.0f), ParamInfo ("volR", "Vol R", 0.0f, 2.0f, 1.0f),
                    ParamInfo ("delayL", "Delay L", 0.0f, 200.0f, 0.0f, 0, "ms"),
                    ParamInfo ("delayR", "Delay R", 0.0f, 200.0f, 0.0f, 0, "ms"),
                    ParamInfo ("phase", "Phase", 0.0f, 100.0f, 0.0f, 0, "%") };
    return info;
}

//==============================================================================
void TruegainUtilityModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    // One sample more than ten seconds, so the longest delay still fits: at 48000 Hz, 480001 cells
    // for a delay of 480000. The lower bound of 1 keeps the length usable as a wrap limit.
    bufferLength = std::max (1, (int) std::floor (10.0 * newSampleRate) + 1);
    bufferLeft.assign ((size_t) bufferLength, 0.0f);
    bufferRight.assign ((size_t) bufferLength, 0.0f);
    writePosition = 0;
}

void TruegainUtilityModule::reset()
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writePosition = 0;
}

void TruegainUtilityModule::process (const StereoFrame* in, StereoFrame* out)
{
    UtilityValues v;
    v.delayMs = getParamValue (0);
    v.phase = getParamValue (1);
    v.volLeft = getParamValue (2);
    v.volRight = getParamValue (3);
    v.panLeft = getParamValue (4);
    v.panRight = getParamValue (5);
    // The defaults copy the frame and skip the arithmetic, which keeps the output bit for bit the
    // input.
    if (v.isTransparent())
    {
        out[0] = in[0];
        return;
    }
    // The lines exist only once prepared.
    const int length = (int) bufferLeft.size() == bufferLength ? bufferLength : 1;
    // A length of 1 makes this 0, so the empty lines are not indexed before prepare.
    const int d = v.delaySamples (sampleRate, length);
    float l = v.volLeft * in[0].left, r = v.volRight * in[0].right;
    const float c = v.phase / 100.0f;
    if (d > 0 || c > 0.0f)
    {
        // Equals (1 - 2c) times the sample: c = 0 keeps it, 0.5 gives silence, 1 flips the sign.
        l = (1.0f - c) * l - c * l;
        r = (1.0f - c) * r - c * r;
        if (d > 0 && length > 1)
        {
            // Written before the read, with volume and polarity already in it, so a change to
            // either is heard after the delay. As d is at most length - 1, the read reaches back
            // to the oldest cell and not round to this one.
            bufferLeft[(size_t) writePosition] = l;
            bufferRight[(size_t) writePosition] = r;
            int read = writePosition - d;
            if (read < 0)
                read += length;
            l = bufferLeft[(size_t) read];
            r = bufferRight[(size_t) read];
            if (++writePosition >= length)
                writePosition = 0;
        }
    }
    if (v.panLeft != -100.0f || v.panRight != 100.0f)
    {
        // Maps -100..100 to 0..1, the share of each input sent to the right: a for left, b for
        // right. The defaults give a = 0 and b = 1; Pan L at 0 gives a = 0.5, half the left input
        // on each side.
        const float a = (v.panLeft + 100.0f) / 200.0f, b = (v.panRight + 100.0f) / 200.0f;
        // Held apart because the next line still needs the old l.
        const float left = (1.0f - b) * r + (1.0f - a) * l;
        r = b * r + a * l;
        l = left;
    }
    out[0] = { l, r };
}

//==============================================================================
void TruegainModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    // A quarter of a second leaves room above the 200 ms maximum: 12000 cells at 48000 Hz for a
    // delay of 9600.
    const size_t length = (size_t) std::max (64, (int) std::floor (newSampleRate * 0.25));
    bufferLeft.assign (length, 0.0f);
    bufferRight.assign (length, 0.0f);
    writePosition = 0;
}

void TruegainModule::reset()
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writePosition = 0;
}

void TruegainModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int N = (int) bufferLeft.size();
    // An unprepared line has no cells, and the writes and the modulo below need some; prepare
    // makes at least 64.
    if (N <= 7)
    {
        out[0] = in[0];
        return;
    }
    bufferLeft[(size_t) writePosition] = in[0].left;
    bufferRight[(size_t) writePosition] = in[0].right;
    const float p = getParamValue (4);
    // Runs from 1 at 0 % through 0 at 50 % to -1 at 100 %. It is applied after the line, as the
    // volume is, so both act at once whatever the delay.
    const float k = 1.0f - (p + p) * 0.01f;
    const auto channel = [&] (const std::vector<float>& line, float delayMs, float volume) {
        double f = (double) delayMs * 0.001 * sampleRate;
        // NaN fails both tests and reads the newest sample.
        f = f > 0.0 ? std::min (f, (double) (N - 2)) : 0.0;
        // 0 <= f <= N - 2 and 0 <= writePosition < N: one wrap is enough.
        double g = (double) writePosition - f;
        if (g < 0.0)
            g += N;
        // The modulo on i0 matters too: at position 0 a tiny f can round g + N up to N itself, one
        // past the end.
        const int i0 = (int) g % N, i1 = (i0 + 1) % N;
        const float t = (float) (g - std::floor (g));
        // Weighs the two cells around g: at position 10 with f = 0.25, g is 9.75, so cell 10
        // counts 0.75 and cell 9 counts 0.25.
        return volume * (t * line[(size_t) i1] + (1.0f - t) * line[(size_t) i0]) * k;
    };
    out[0].left = channel (bufferLeft, getParamValue (2), getParamValue (0));
    out[0].right = channel (bufferRight, getParamValue (3), getParamValue (1));
    writePosition = (writePosition + 1) % N;
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Truegain";
    const int id = placer.add ("plugin.truegain.utility", 0, 0);
    // A negative id means no module was placed; the caller then gets the name with no ports, and
    // no parameters are copied.
    if (id < 0)
        return ports;
    placer.copyParamsFromPlugin (id, processor);
    ports.audioOuts.push_back ({ id, "audioOut" });
    ports.audioIns.push_back ({ id, "audioIn" });
    return ports;
}
} // namespace brvl_truegain

namespace
{
using brvl_truegain::TruegainModule;
using brvl_truegain::TruegainUtilityModule;
} // namespace

BRIMVALE_REGISTER_MODULE (TruegainUtilityModule, brvl_truegain::truegainUtilityModuleInfo)
BRIMVALE_REGISTER_MODULE (TruegainModule, brvl_truegain::truegainModuleInfo)
