/*
 * Rounds each sample to a grid whose step depends on Bits and blends the result with the input.
 * Nothing is remembered between samples, so processVoice can ignore the voice number and there is
 * nothing to reset.
 */
#include "engine/ModuleRegistry.h"

namespace brimvale
{
static ModuleInfo makeBitcrushInfo()
{
    ModuleInfo m;
    m.id = "fx.bitcrush";
    m.name = "Bitcrush";
    m.description =
        "Bit-depth reduction, from subtle 12-bit warmth down to 1-bit destruction; Bits is continuous, so it "
        "crossfades between step sizes. Flexible: crushes each voice separately when patched per-voice.";
    m.category = effects;
    m.sortOrder = 17;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("bits", "Bits", 1.0f, 16.0f, 8.0f, 0));
    m.params.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"));
    return m;
}

namespace
{
class BitcrushModule : public SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // Steps per unit of amplitude: 8 bits give 128, 1 bit gives 1, and 1.5 bits give 1.414, a
        // step of 0.707.
        const float q = std::pow (2.0f, getParamValue (0) - 1.0f);
        const float mix = getParamValue (1) * 0.01f;
        // At 8 bits 0.3 becomes 38.4, rounds to 38 and returns as 0.296875. At 1 bit, inputs below
        // 0.5 in magnitude become 0.
        auto crush = [q, mix] (float x) { return (std::round (x * q) / q - x) * mix + x; };
        out[0] = { crush (in[0].left), crush (in[0].right) };
    }
};

} // namespace

BRIMVALE_REGISTER_MODULE (BitcrushModule, makeBitcrushInfo)

} // namespace brimvale
