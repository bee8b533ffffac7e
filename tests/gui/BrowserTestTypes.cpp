// Types only the browser tests register: one listed with search keywords of
// its own, one kept out of the browser.

#include "engine/ModuleRegistry.h"

namespace
{
// Beacon, nebula and quasar each occur in just one of name, description and keywords, so a search
// hit tells which field was matched.
ModuleInfo makeBrowserTestInfo()
{
    ModuleInfo info;
    info.id = "util.test.browser";
    info.name = "Test Beacon";
    info.description = "Listed only in the browser tests; its description mentions a nebula.";
    info.category = utilities;
    info.keywords = "quasar pulsar";
    info.ports = { PortInfo::controlOut ("cvOut", "CV Out") };
    info.params.push_back (ParamInfo ("value", "Value", -1.0f, 1.0f, 0.0f));
    return info;
}

ModuleInfo makeBrowserHiddenInfo()
{
    ModuleInfo info;
    info.id = "util.test.browserhidden";
    info.name = "Test Hidden Beacon";
    info.description = "Never listed; a quasar all the same.";
    info.category = utilities;
    // The same word as in the listed type, so a search for quasar would find this one too if the
    // listed flag were ignored.
    info.keywords = "quasar";
    info.listed = false;
    info.ports = { PortInfo::controlOut ("cvOut", "CV Out") };
    return info;
}

class BrowserTestModule : public brimvale::SynthModule
{
public:
    // The single parameter sits at knob index 0, and its value goes to both channels of the first
    // output.
    void process (const StereoFrame*, StereoFrame* out) override { out[0] = { knobs[0], knobs[0] }; }
};

class BrowserHiddenModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame*, StereoFrame* out) override { out[0] = {}; }
};
} // namespace

BRIMVALE_REGISTER_MODULE (BrowserTestModule, makeBrowserTestInfo)
BRIMVALE_REGISTER_MODULE (BrowserHiddenModule, makeBrowserHiddenInfo)
