// Module types that only the test binary registers. They live in a static
// library that nothing references by symbol, so finding them in the registry
// shows that registration survives static linking.

#include "engine/ModuleRegistry.h"

namespace
{
// Builds two module descriptions and pairs each with a SynthModule subclass through the
// registration macros at the end. One type declares ports and parameters and passes its first
// input through; the other declares neither and overrides nothing, covering the bare minimum.
ModuleInfo makeParamsTestInfo()
{
    ModuleInfo info;
    info.id = "util.test.params";
    info.name = "Test Params";
    info.description = "Every kind of port and parameter, for the module model tests.";
    info.category = utilities;
    info.listed = false;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::controlIn ("modIn", "Mod In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::controlOut ("envOut", "Env Out") };
    // back() is envOut only while that port stays last in the list above; a port appended after it
    // would take the flag instead.
    info.ports.back().unipolar = true;

    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 10.0f, 5.0f));
    info.params.push_back (ParamInfo::makeStepped ("mode", "Mode", { "A", "B", "C" }, 1));
    info.params.push_back (ParamInfo::makeChoice ("shape", "Shape", { "Sine", "Saw", "Square", "Noise" }, 0));
    info.params.push_back (ParamInfo::makeButton ("trigger", "Trigger"));
    info.params.push_back (ParamInfo::makeRangeEnd ("low", "Low", -1.0f, 1.0f, -0.5f));
    info.params.push_back (ParamInfo ("freq", "Frequency", 20.0f, 20000.0f, 440.0f, 1, "Hz", true));
    info.params.push_back (ParamInfo ("voices", "Voices", 1.0f, 24.0f, 8.0f, 2, {}, false, 1.0f));
    info.params.push_back (addOutputTrimParam (-6.0f));
    return info;
}

class UtilTestParamsModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override
    {
        out[0] = in[0];
        // The second output is written on every call, so it holds a default frame rather than
        // whatever the caller's buffer had before.
        out[1] = {};
    }
};

ModuleInfo makeEmptyTestInfo()
{
    ModuleInfo info;
    info.id = "util.test.empty";
    info.name = "Test Empty";
    info.listed = false;
    return info;
}

// With no overrides, processing is whatever the base class does, so this type needs SynthModule to
// stay non-abstract.
class UtilTestEmptyModule : public brimvale::SynthModule
{
};
} // namespace

BRIMVALE_REGISTER_MODULE (UtilTestParamsModule, makeParamsTestInfo)
BRIMVALE_REGISTER_MODULE (UtilTestEmptyModule, makeEmptyTestInfo)
