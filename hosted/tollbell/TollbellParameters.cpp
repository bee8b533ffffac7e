#include "hosted/tollbell/TollbellParameters.h"

#include "engine/NoteNames.h"

#include <array>
#include <cmath>

namespace brvl_tollbell
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

struct Breakpoint
{
    double position, value;
};

constexpr std::array<Breakpoint, 5> crispDecayPoints { { { 0.0, 0.0 }, { 0.3, 60.0 }, { 0.55, 90.0 }, { 0.85, 98.0 },
                                                         { 1.0, 100.0 } } };

juce::NormalisableRange<float> linear (float start, float end, float step)
{
    return { start, end, step };
}

juce::NormalisableRange<float> skewedForCentre (float centre)
{
    juce::NormalisableRange<float> r (0.0f, 100.0f, 0.1f);
    r.setSkewForCentre (centre);
    return r;
}

juce::NormalisableRange<float> crispDecayRange()
{
    return { 0.0f, 100.0f,
             [] (float, float, float p) { return (float) crispDecayFromNormalised (p); },
             [] (float, float, float v) { return (float) crispDecayToNormalised (v); },
             [] (float, float, float v) { return juce::jlimit (0.0f, 100.0f, v); } };
}

juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
               float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, def));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& options,
                int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, options, def));
}
} // namespace

juce::String engineIdPrefix (int engine)
{
    switch (engine)
    {
        case native: return "nat_";
        case crisp: return "crs_";
        case dark: return "drk_";
        default: return {};
    }
}

const juce::StringArray& engineNames()
{
    static const juce::StringArray names { "Modelled", "Native", "Crisp", "Dark" };
    return names;
}

juce::String resonatorId (int n, const char* suffix) { return "res" + juce::String (n) + suffix; }

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    addChoice (layout, "engine", "Engine", engineNames(), 0);
    addBool (layout, "midi_enabled", "MIDI In", true);
    addFloat (layout, "gain", "Gain", linear (-48.0f, 12.0f, 0.1f), 0.0f);
    addFloat (layout, "drywet", "Dry/Wet", linear (0.0f, 100.0f, 0.1f), 100.0f);
    addBool (layout, "wet_only", "Wet Only", false);
    addEngineParameters (layout, {}, {}, false);
    addEngineParameters (layout, "nat_", "Native", false);
    addEngineParameters (layout, "crs_", "Crisp", true);
    addEngineParameters (layout, "drk_", "Dark", false);
    return layout;
}

void addEngineParameters (Layout& layout, const juce::String& idPrefix, const juce::String& namePrefix, bool crisp)
{
    auto id = [&] (const juce::String& suffix) { return idPrefix + suffix; };
    auto name = [&] (const juce::String& base) { return namePrefix.isEmpty() ? base : namePrefix + " " + base; };
    const auto decayRange = crisp ? crispDecayRange() : skewedForCentre (75.0f);
    const auto colourRange = crisp ? linear (0.0f, 100.0f, 0.1f) : skewedForCentre (40.0f);

    addBool (layout, id ("filter_enabled"), name ("Filter On"), false);
    juce::NormalisableRange<float> freq (20.0f, 12000.0f, 1.0f, 0.3f);
    addFloat (layout, id ("filter_freq"), name ("Filter Frequency"), freq, 1000.0f);
    addChoice (layout, id ("filter_type"), name ("Filter Type"), { "Lowpass", "Highpass", "Bandpass", "Notch" }, 0);
    addChoice (layout, id ("mode"), name ("Shape Mode"), { "Full", "Odd" }, 0);
    addFloat (layout, id ("decay"), name ("Decay"), decayRange, crisp ? 80.0f : 75.0f);
    addBool (layout, id ("const_mode"), name ("Const"), false);
    addFloat (layout, id ("color"), name ("Color"), colourRange, crisp ? 52.0f : 45.0f);
    addBool (layout, id ("per_res_mode"), name ("Res Mode"), false);
    addFloat (layout, id ("res1_note"), name ("Resonator 1 Note"), linear (0.0f, 127.0f, 1.0f), crisp ? 60.0f : 48.0f);
    addFloat (layout, id ("width"), name ("Width"), linear (0.0f, 100.0f, 1.0f), 100.0f);

    if (crisp)
    {
        addBool (layout, id ("center_mode"), name ("Center"), true);
        addBool (layout, id ("exp_decay"), name ("Exp Decay"), false);
        addBool (layout, id ("oversample_2x"), name ("2x Oversample"), false);
        addFloat (layout, id ("smooth"), name ("Smooth"), linear (0.0f, 100.0f, 0.1f), 0.0f);
        addFloat (layout, id ("chorus"), name ("Chorus"), linear (0.0f, 100.0f, 0.1f), 0.0f);
        addFloat (layout, id ("lfo_rate"), name ("LFO Rate"), linear (0.1f, 5.0f, 0.01f), 0.5f);
        addFloat (layout, id ("lfo_depth"), name ("LFO Depth"), linear (0.0f, 20.0f, 0.1f), 5.0f);
    }

    static constexpr float pans[numResonators] = { 0.0f, -100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f };
    for (int n = 1; n <= numResonators; ++n)
    {
        const auto base = "Resonator " + juce::String (n);
        addBool (layout, id (resonatorId (n, "_enabled")), name (base + " On"), n == 1);
        if (n > 1)
            layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (resonatorId (n, "_pitch"))),
                                                                   name (base + " Pitch"), -24, 24, 0));
        addFloat (layout, id (resonatorId (n, "_fine")), name (base + " Fine"), linear (-50.0f, 50.0f, 0.1f), 0.0f);
        addFloat (layout, id (resonatorId (n, "_gain")), name (base + " Gain"), linear (-48.0f, 12.0f, 0.1f), 0.0f);
        addFloat (layout, id (resonatorId (n, "_decay")), name (base + " Decay"), decayRange, crisp ? 95.0f : 50.0f);
        addFloat (layout, id (resonatorId (n, "_color")), name (base + " Color"), colourRange, crisp ? 74.2f : 50.0f);
        addBool (layout, id (resonatorId (n, "_const")), name (base + " Const"), false);
        addFloat (layout, id (resonatorId (n, "_pan")), name (base + " Pan"), linear (-100.0f, 100.0f, 0.1f),
                  pans[n - 1]);
    }
}

double crispDecayToNormalised (double value)
{
    const double v = juce::jlimit (0.0, 100.0, value);
    for (size_t k = 1; k < crispDecayPoints.size(); ++k)
    {
        const auto a = crispDecayPoints[k - 1], b = crispDecayPoints[k];
        if (b.value >= v)
            return a.position + (v - a.value) / (b.value - a.value) * (b.position - a.position);
    }
    return 1.0;
}

double crispDecayFromNormalised (double position)
{
    const double p = juce::jlimit (0.0, 1.0, position);
    for (size_t k = 1; k < crispDecayPoints.size(); ++k)
    {
        const auto a = crispDecayPoints[k - 1], b = crispDecayPoints[k];
        if (b.position >= p)
            return a.value + (p - a.position) / (b.position - a.position) * (b.value - a.value);
    }
    return 100.0;
}

juce::String midiNoteName (int note) { return getMidiNoteName (note); }

juce::String panText (float value)
{
    if (! (std::abs (value) >= 0.05f))
        return "C";
    return (value < 0.0f ? "L" : "R") + juce::String (std::abs (value));
}
} // namespace brvl_tollbell
