/*
 * Describes the small test modules, registers them, and lets tests put them straight into a patch.
 * The info functions give each type its id, ports and parameters, and the macros at global scope
 * tie that info to the class. ProcessorTestAccess::add then looks a type up by id in the registry,
 * as for any other module, and appends the new instance to the processor's list.
 */
#include "TestModules.h"

#include <cmath>

namespace brimvale::test
{
// A function-local static is set up on the first call, so the count is valid even for a module
// built during static initialisation.
std::atomic<int>& liveTestModules()
{
    static std::atomic<int> count { 0 };
    return count;
}

namespace
{
ModuleInfo makeInfo (const juce::String& id, const juce::String& name)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.listed = false;
    return info;
}
} // namespace

ModuleInfo makeTestOscillatorInfo()
{
    auto info = makeInfo ("util.testosc", "Test Oscillator");
    info.category = soundGeneration;
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f) };
    return info;
}


ModuleInfo makeTestOutputInfo()
{
    auto info = makeInfo ("util.testout", "Test Output");
    info.category = inputOutput;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In") };
    info.params = { ParamInfo ("softClip", "Soft Clip", 0.0f, 1.0f, 0.0f) };
    return info;
}


ModuleInfo makeTestGainInfo()
{
    auto info = makeInfo ("util.testgain", "Test Gain");
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // The order matters: TestGain reads the gain as knobs[0] and the latency, in samples, as
    // knobs[1].
    info.params = { ParamInfo ("gain", "Gain", 0.0f, 4.0f, 1.0f), ParamInfo ("latency", "Latency", 0.0f, 1000.0f, 0.0f) };
    return info;
}


ModuleInfo makeTestPoisonInfo()
{
    auto info = makeInfo ("util.testpoison", "Test Poison");
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("poison", "Poison", 0.0f, 1.0f, 0.0f) };
    return info;
}


ModuleInfo makeTestLfoInfo()
{
    auto info = makeInfo ("util.testlfo", "Test LFO");
    info.ports = { PortInfo::controlOut ("cvOut", "CV Out") };
    return info;
}


ModuleInfo makeTestConstantInfo()
{
    auto info = makeInfo ("util.testconst", "Test Constant");
    auto out = PortInfo::controlOut ("cvOut", "CV Out");
    info.ports = { out };
    // TestConstant reads these by position: knobs[0] is the output value, and knobs[1] above 0.5
    // makes the output absolute.
    info.params = { ParamInfo ("value", "Value", -1.0f, 1.0f, 0.0f), ParamInfo ("absolute", "Absolute", 0.0f, 1.0f, 0.0f) };
    return info;
}
} // namespace brimvale::test

using brimvale::test::TestConstant;
using brimvale::test::TestGain;
using brimvale::test::TestLfo;
using brimvale::test::TestOscillator;
using brimvale::test::TestOutput;
using brimvale::test::TestPoison;
using brimvale::test::makeTestConstantInfo;
using brimvale::test::makeTestGainInfo;
using brimvale::test::makeTestLfoInfo;
using brimvale::test::makeTestOscillatorInfo;
using brimvale::test::makeTestOutputInfo;
using brimvale::test::makeTestPoisonInfo;

BRIMVALE_REGISTER_MODULE (TestOscillator, makeTestOscillatorInfo)
BRIMVALE_REGISTER_MODULE (TestOutput, makeTestOutputInfo)
BRIMVALE_REGISTER_MODULE (TestGain, makeTestGainInfo)
BRIMVALE_REGISTER_MODULE (TestPoison, makeTestPoisonInfo)
BRIMVALE_REGISTER_MODULE (TestLfo, makeTestLfoInfo)
BRIMVALE_REGISTER_MODULE (TestConstant, makeTestConstantInfo)

int ProcessorTestAccess::add (P& p, const juce::String& typeId, int id)
{
    auto inst = std::make_shared<ModuleInstance>();
    // An id of zero or less, the default, takes the next free number.
    inst->id = id > 0 ? id : p.nextModuleId;
    // Keeps the counter above every id added here: with the counter at 5, id 9 moves it to 10,
    // while id 3 leaves it at 5.
    p.nextModuleId = juce::jmax (p.nextModuleId, inst->id + 1);
    inst->module = createModule (getModuleRegistry(), typeId);
    jassert (inst->module != nullptr);
    inst->info = inst->module->info;
    // Comes after the info is copied, since the ports are described there.
    allocatePortBuffers (*inst);
    // Before the processor is prepared there is no sample rate to pass on.
    if (p.isPrepared())
        inst->module->prepare (p.getCurrentSampleRate());
    p.modules.push_back (inst);
    return inst->id;
}
