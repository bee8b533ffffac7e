// Module types with the layouts the card and drop tests need.

#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeInfo (const juce::String& id, const juce::String& name, int category = utilities)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.category = category;
    info.listed = false;
    return info;
}

// Three audio inputs, one output, no parameters.
ModuleInfo makeThreeInInfo()
{
    auto info = makeInfo ("util.testcanvas.three", "Three In");
    info.ports = { PortInfo::audioIn ("inA", "In A"), PortInfo::audioIn ("inB", "In B"),
                   PortInfo::audioIn ("inC", "In C"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

struct ThreeInModule : brimvale::SynthModule
{
};

// Seven one-span knobs in one row.
ModuleInfo makeSevenKnobsInfo()
{
    auto info = makeInfo ("util.testcanvas.seven", "Seven Knobs");
    for (int i = 0; i < 7; ++i)
        info.params.push_back (ParamInfo ("k" + juce::String (i), "K" + juce::String (i), 0.0f, 1.0f, 0.5f, 0));
    return info;
}

struct SevenKnobsModule : brimvale::SynthModule
{
};

// A knob that shows only while "shape" is B, under a section title, and a
// structural choice whose value changes the ports.
ModuleInfo makeConditionalInfo()
{
    auto info = makeInfo ("util.testcanvas.conditional", "Conditional");
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("modIn", "Mod In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo::makeStepped ("shape", "Shape", { "Sine", "Saw" }, 0, 0));
    info.params.push_back (ParamInfo ("depth", "Depth", 0.0f, 1.0f, 0.5f, 1));
    info.params.back().showWhen ("shape", 1.0f);
    auto ports = ParamInfo::makeChoice ("ports", "Ports", { "One", "Two" }, 0, 2, 2);
    ports.rebuildsGraph = true;
    info.params.push_back (ports);
    info.params.push_back (ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 3, "Hz", true));
    info.params.push_back (ParamInfo ("tiny", "Tiny", 0.001f, 1.0f, 0.1f, 3, {}, true));
    info.params.push_back (ParamInfo ("whole", "Whole", 0.0f, 10.0f, 2.0f, 3, {}, false, 1.0f));
    info.columnTitles[1] = "Modulation";
    return info;
}

struct ConditionalModule : brimvale::SynthModule
{
};

// A control source whose links set the target absolutely.
ModuleInfo makeAbsoluteInfo()
{
    auto info = makeInfo ("util.testcanvas.absolute", "Absolute");
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };
    info.params.push_back (ParamInfo ("value", "Value", 0.0f, 1.0f, 0.0f));
    return info;
}

struct AbsoluteModule : brimvale::SynthModule
{
    bool hasAbsoluteOutputs() const override { return true; }
};

// A one-pole low-pass with a response curve.
ModuleInfo makeResponseInfo()
{
    auto info = makeInfo ("util.testcanvas.response", "Response", filters);
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    info.params.push_back (ParamInfo ("gain", "Gain", -24.0f, 48.0f, 0.0f, 0, "dB"));
    return info;
}

struct ResponseModule : brimvale::SynthModule
{
    bool getFilterResponse (const float* f, float* db, int count) override
    {
        const float fc = getKnobValue ("cutoff"), gain = getKnobValue ("gain");
        for (int i = 0; i < count; ++i)
            db[i] = gain - 10.0f * std::log10 (1.0f + (f[i] / fc) * (f[i] / fc));
        return true;
    }
};

// Extra content 600 wide with a link target of its own for a hidden parameter.
ModuleInfo makeWideInfo()
{
    auto info = makeInfo ("util.testcanvas.wide", "Wide");
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 0.5f));
    auto pos = ParamInfo ("pos", "Position", 0.0f, 1.0f, 0.5f);
    pos.hidden = true;
    pos.modulatableWhenHidden = true;
    info.params.push_back (pos);
    info.extraContentTitle = "Pad";
    return info;
}

struct WidePad : juce::Component, brimvale::CustomParamCableTargets
{
    juce::String paramAt (juce::Point<int> p) override { return p.x < 100 ? "pos" : juce::String(); }
    juce::Point<int> positionOf (const juce::String& id) override
    {
        return id == "pos" ? juce::Point<int> (50, 20) : juce::Point<int> (-1, 0);
    }
};

struct WideModule : brimvale::SynthModule
{
    std::unique_ptr<juce::Component> createExtraContentComponent() override { return std::make_unique<WidePad>(); }
    int getExtraContentWidth() const override { return 600; }
    int getExtraContentHeight() const override { return 60; }
};
} // namespace

BRIMVALE_REGISTER_MODULE (ThreeInModule, makeThreeInInfo)
BRIMVALE_REGISTER_MODULE (SevenKnobsModule, makeSevenKnobsInfo)
BRIMVALE_REGISTER_MODULE (ConditionalModule, makeConditionalInfo)
BRIMVALE_REGISTER_MODULE (AbsoluteModule, makeAbsoluteInfo)
BRIMVALE_REGISTER_MODULE (ResponseModule, makeResponseInfo)
BRIMVALE_REGISTER_MODULE (WideModule, makeWideInfo)
