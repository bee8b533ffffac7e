#include "hosted/chordwick/ChordwickParameters.h"

namespace brvl_chordwick
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addInt (Layout& layout, const juce::String& id, const juce::String& name, int lo, int hi, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, lo, hi, def));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, def));
}

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float lo, float hi, float step,
               float skew, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                             juce::NormalisableRange<float> (lo, hi, step, skew), def));
}

// Milliseconds of an animation step or a cloud note's decay.
void addMs (Layout& layout, const juce::String& id, const juce::String& name, float lo, float hi, float skew, float def)
{
    addFloat (layout, id, name, lo, hi, 1.0f, skew, def);
}

// The animation settings shared by the manual and per-note modes.
void addModeAnimation (Layout& layout, const juce::String& p, const juce::String& name, int kinds)
{
    addInt (layout, p + "animmode", name + " Anim Mode", 0, kinds, 0);
    addBool (layout, p + "animsync", name + " Anim BPM Sync", true);
    addInt (layout, p + "animrate", name + " Anim Rate (Subdiv)", 0, 8, 3);
    addMs (layout, p + "animratefree", name + " Anim Rate (Free ms)", 10.0f, 2000.0f, 0.4f, 200.0f);
    addBool (layout, p + "animuptovar", name + " Anim Up-To Variation", false);
    addInt (layout, p + "clouddensity", name + " Cloud Density", 0, 7, 1);
    addInt (layout, p + "cloudoctave", name + " Cloud Octave Range", 0, 3, 1);
    addInt (layout, p + "cloudvelmin", name + " Cloud Vel Min", 0, 9, 1);
    addInt (layout, p + "cloudvelmax", name + " Cloud Vel Max", 0, 9, 4);
    addMs (layout, p + "clouddecay", name + " Cloud Decay (ms)", 20.0f, 2000.0f, 0.4f, 200.0f);
}

void addCluster (Layout& layout, const juce::String& p, const juce::String& name)
{
    addInt (layout, p + "clustlownotes", name + "Cluster Low Notes", 1, 12, 3);
    addInt (layout, p + "clusthighnotes", name + "Cluster High Notes", 1, 12, 3);
    addInt (layout, p + "clustlowostrt", name + "Cluster Low Oct Start", 0, 9, 1);
    addInt (layout, p + "clustlowoend", name + "Cluster Low Oct End", 0, 9, 3);
    addInt (layout, p + "clusthighostrt", name + "Cluster High Oct Start", 0, 9, 4);
    addInt (layout, p + "clusthighoend", name + "Cluster High Oct End", 0, 9, 6);
    addInt (layout, p + "clustvelmin", name + "Cluster Vel Min", 0, 9, 1);
    addInt (layout, p + "clustvelmax", name + "Cluster Vel Max", 0, 9, 6);
    addMs (layout, p + "clustdecay", name + "Cluster Decay (ms)", 20.0f, 5000.0f, 0.35f, 2000.0f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    addInt (layout, "mode", "Mode", 0, 2, 0);
    addInt (layout, "humanizetime", "Humanize Time (ms)", 0, 200, 0);
    addInt (layout, "humanizevel", "Humanize Velocity", 0, 100, 0);
    addInt (layout, "globaltranspose", "Global Transpose (st)", -12, 12, 0);
    addInt (layout, "scaletranspose", "Scale Transpose (steps)", -12, 12, 0);
    addFloat (layout, "addlength", "Add Length (s)", 0.0f, 20.0f, 0.01f, 1.0f, 0.0f);

    for (int i = 0; i < manualRows; ++i)
    {
        const juce::String slot = "Slot " + juce::String (i + 1);
        addBool (layout, "enabled" + juce::String (i), slot + " On", false);
        addInt (layout, "semi" + juce::String (i), slot + " Semi", -12, 12, 0);
        addInt (layout, "oct" + juce::String (i), slot + " Oct", -7, 7, 0);
    }

    addInt (layout, "root", "Root Note", 0, 11, 0);
    addInt (layout, "scale", "Scale Type", 0, 17, 0);
    addInt (layout, "count", "Note Count", 0, 7, 3);
    addInt (layout, "harmonicmode", "Harmonic Mode", 0, 5, 1);
    addInt (layout, "harmonicmode2", "Harmonic Mode 2", 0, 6, 0);
    addInt (layout, "discard", "Note Filter", 0, 2, 0);
    addBool (layout, "discardInput", "Discard Input Note", false);
    addBool (layout, "randomskip", "Random Skip Notes", false);
    addBool (layout, "lockbass", "Lock Bass", false);
    addBool (layout, "scaletransposeroot", "Scale Transpose Root", false);
    addInt (layout, "invmode", "Inversion Mode", 0, 6, 0);
    addInt (layout, "invpicker", "Inversion Picker", 0, 7, 0);

    addInt (layout, "animmode", "Anim Mode", 0, 5, 0);
    addBool (layout, "animsync", "Anim BPM Sync", true);
    addInt (layout, "animrate", "Anim Rate (Subdiv)", 0, 8, 3);
    addMs (layout, "animratefree", "Anim Rate (Free ms)", 10.0f, 2000.0f, 0.4f, 200.0f);
    addBool (layout, "animuptovar", "Anim Up-To Variation", false);
    addInt (layout, "wanderprob", "Wander Probability", 0, 9, 4);
    addInt (layout, "wandermax", "Wander Max Degrees", 0, 6, 2);
    addInt (layout, "clouddensity", "Cloud Density", 0, 7, 1);
    addInt (layout, "cloudspread", "Cloud Spread", 0, 13, 3);
    addInt (layout, "cloudvelmin", "Cloud Vel Min", 0, 9, 1);
    addInt (layout, "cloudvelmax", "Cloud Vel Max", 0, 9, 4);
    addMs (layout, "clouddecay", "Cloud Decay (ms)", 20.0f, 2000.0f, 0.4f, 200.0f);

    // The manual mode's animation has no Cluster; its Cloud is the third kind.
    addModeAnimation (layout, "m", "Manual", 2);

    static const char* const chordWords[pitchClasses] = { "C",  "Cs", "D",  "Ds", "E",  "F",
                                                          "Fs", "G",  "Gs", "A",  "As", "B" };
    for (int i = 0; i < pitchClasses; ++i)
        addInt (layout, "pnchord" + juce::String (i), juce::String (chordWords[i]) + " Chord Type", 0, 14, 0);

    addModeAnimation (layout, "pn", "PerNote", 3);
    addBool (layout, "cloudmuteinput", "Cloud Mute Input", false);

    addCluster (layout, "", "");
    addCluster (layout, "pn", "PN ");

    static const char* const colourWords[pitchClasses] = { "C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B" };
    static const int colours[pitchClasses] = { 0xFF3737, 0xFF870F, 0xE6D200, 0x78E114, 0x1ED250, 0x00C8AF,
                                               0x00A5FF, 0x1955FF, 0x6923FF, 0xB400FF, 0xE6009B, 0xFF004B };
    for (int i = 0; i < pitchClasses; ++i)
        addInt (layout, "notecolor" + juce::String (i), juce::String (colourWords[i]) + " Colour", 0, 0xFFFFFF,
                colours[i]);
    return layout;
}
} // namespace brvl_chordwick
