/*
 * Binds one controller source to an output and keeps the binding, the last position and the moved
 * flag in knobs. toggleLearn raises a request; process answers it, takes a snapshot of the change
 * count and binds the first known control touched after that. From then on process stores changes
 * of that source in the Value knob, maps them to the Low to High range and smooths the result. The
 * learn state, the finish count and the shown values are atomics through which process and the
 * display talk.
 */
#include "modules/midi/MidiLearnModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/midi/ControlSmoothing.h"

#include <cmath>

namespace
{
// Positions in info.params, used with writeKnob and knobs, so a new parameter must keep this order
// and the push order below equal.
enum Param
{
    pLearn,
    pSource,
    pSmooth,
    pLow,
    pHigh,
    pValue,
    pActive
};

// Sources 1 to 128 stand for CC 0 to 127, one higher than the CC number, which leaves 0 free for
// no control.
constexpr int bendSource = 129;
constexpr int pressureSource = 130;

const char* controllerSuffix (int cc) noexcept
{
    switch (cc)
    {
        case 1: return " Mod Wheel";
        case 2: return " Breath";
        case 7: return " Volume";
        case 10: return " Pan";
        case 11: return " Expression";
        case 64: return " Sustain";
        case 74: return " Slide";
        default: return "";
    }
}

ModuleInfo makeMidiLearnInfo()
{
    ModuleInfo info;
    info.id = "io.midilearn";
    info.name = "Midi Learn";
    info.description = "A knob, fader, wheel or pedal of your MIDI controller as a cable into any knob: tap Learn and "
                       "move the control. Like a Macro, each knob it is patched into follows the control across its "
                       "whole range (the cable's depth blends with the knob's own setting, negative turns it round); "
                       "Low and High narrow the sweep. Nothing moves until the control does, and its last position is "
                       "saved with the patch. One Midi Learn per control - with a keyboard on an Android phone, too.";
    info.category = inputOutput;
    info.sortOrder = 7;

    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    out.unipolar = true;
    info.ports = { out };

    info.params.push_back (ParamInfo::makeButton ("learn", "Learn", 0, 1));
    juce::StringArray sources;
    for (int i = 0; i < MidiLearnModule::numSources; ++i)
        sources.add (MidiLearnModule::controlSourceName (i, false));
    auto source = ParamInfo::makeChoice ("source", "Control", sources, 0, 0, 2);
    source.modulatable = false;
    info.params.push_back (source);
    info.params.push_back ({ "smooth", "Smooth", 0.0f, 200.0f, 5.0f, 1, "ms" });
    info.params.push_back ({ "low", "Low", 0.0f, 100.0f, 0.0f, 1, "%" });
    info.params.push_back ({ "high", "High", 0.0f, 100.0f, 100.0f, 1, "%" });
    ParamInfo value ("value", "Value", 0.0f, 1.0f, 0.0f, 9);
    value.hidden = true;
    value.modulatable = false;
    info.params.push_back (value);
    ParamInfo activeParam ("active", "Active", 0.0f, 1.0f, 0.0f, 9, {}, false, 1.0f);
    activeParam.hidden = true;
    activeParam.modulatable = false;
    info.params.push_back (activeParam);
    return info;
}
} // namespace

juce::String MidiLearnModule::controlSourceName (int index, bool shortForm)
{
    if (index >= 1 && index <= 128)
    {
        const juce::String name = "CC " + juce::String (index - 1);
        return shortForm ? name : name + controllerSuffix (index - 1);
    }
    if (index == bendSource)
        return shortForm ? "Bend" : "Pitch Bend";
    if (index == pressureSource)
        return "Pressure";
    return shortForm ? juce::String() : juce::String ("-");
}

void MidiLearnModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

juce::String MidiLearnModule::getSubtitle() const
{
    const auto name = controlSourceName ((int) std::round (knobs[pSource]), true);
    return name.isEmpty() ? juce::String() : " " + name;
}

// A second press cancels from either requested or waiting.
void MidiLearnModule::toggleLearn() noexcept { learnState.store (learnState.load() == idle ? requested : idle); }

void MidiLearnModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "learn")
        toggleLearn();
}

// -1 means no reading; real readings lie in 0..1, with bend moved from -1..1 so that its centre is
// 0.5.
float MidiLearnModule::sourceValue (int index) const noexcept
{
    if (controllers == nullptr)
        return -1.0f;
    if (index >= 1 && index <= 128)
        return controllers->cc[index - 1];
    if (index == bendSource)
        return (controllers->bend + 1.0f) * 0.5f;
    if (index == pressureSource)
        return controllers->pressure;
    return -1.0f;
}

// Knobs the audio thread keeps current, by their fixed descriptor index: a
// plain store that the card reads.
void MidiLearnModule::writeKnob (int index, float value) noexcept
{
    if ((size_t) index < knobs.size())
        knobs[(size_t) index] = juce::jlimit (paramMin[(size_t) index], paramMax[(size_t) index], value);
}

void MidiLearnModule::process (const StereoFrame*, StereoFrame* out)
{
    int s = (int) std::round (knobs[pSource]);
    bool firstRun = false;
    // The first call after a reset takes the saved source and moved flag as they are. The present
    // reading goes into lastRaw, so where the control stands now does not count as a move.
    if (! initialised)
    {
        initialised = true;
        firstRun = true;
        currentSource = s;
        active = s > 0 && knobs[pActive] > 0.5f;
        lastRaw = sourceValue (s);
    }

    if (controllers != nullptr)
    {
        int expected = requested;
        if (learnState.load (std::memory_order_relaxed) == requested)
        {
            // The snapshot comes before the state changes to waiting, so changes counted up to
            // here cannot bind.
            touchSnapshot = controllers->changeCount;
            // Exchanged and not stored: a cancel from toggleLearn since the load above has set
            // idle, and a plain store would overwrite it.
            learnState.compare_exchange_strong (expected, waiting);
        }
        else if (learnState.load (std::memory_order_relaxed) == waiting && controllers->changeCount != touchSnapshot)
        {
            const int touched = controllers->lastTouched;
            // Touched 74 gives source 75, 128 gives bend and 129 pressure. Anything else moves the
            // snapshot on and learning keeps waiting.
            const int index = touched >= 0 && touched <= 127 ? touched + 1
                              : touched == 128                ? bendSource
                              : touched == 129                ? pressureSource
                                                              : 0;
            if (index == 0)
                touchSnapshot = controllers->changeCount;
            else
            {
                // currentSource and s are both set to the new index, or the source-change branch
                // below would clear the active flag again.
                currentSource = index;
                writeKnob (pSource, (float) index);
                lastRaw = sourceValue (index);
                writeKnob (pValue, lastRaw);
                writeKnob (pActive, 1.0f);
                active = true;
                // expected still holds requested from its declaration, so it has to be set for the
                // exchange to succeed.
                expected = waiting;
                learnState.compare_exchange_strong (expected, idle);
                learnCount.fetch_add (1);
                s = index;
            }
        }
    }

    // The Control knob was changed by other means than Learn. The stored Value stays in use until
    // the new control moves.
    if (s != currentSource)
    {
        currentSource = s;
        active = false;
        writeKnob (pActive, 0.0f);
        lastRaw = sourceValue (s);
    }

    if (s > 0 && s <= pressureSource && controllers != nullptr)
    {
        const float g = sourceValue (s);
        // Exact comparison: only a reading that differs from the last one counts as movement, and
        // -1 is skipped.
        if (g >= 0.0f && g != lastRaw)
        {
            lastRaw = g;
            writeKnob (pValue, g);
            if (! active)
            {
                active = true;
                writeKnob (pActive, 1.0f);
            }
        }
    }

    // Low 20, High 80 and v = 0.25 give 0.6 * 0.25 + 0.2 = 0.35. With Low above High the sweep is
    // reversed.
    const float v = juce::jlimit (0.0f, 1.0f, knobs[pValue]);
    const float l = juce::jlimit (0.0f, 1.0f, getParamValue (pLow) * 0.01f);
    const float h = juce::jlimit (0.0f, 1.0f, getParamValue (pHigh) * 0.01f);
    const float y = (h - l) * v + l;

    const float a = brimvale::midi::controlSmoothingCoefficient (getParamValue (pSmooth), sampleRate);
    // Until its control moves the output stands at the saved position; from
    // then on, the first move included, it is smoothed from where it stood.
    if (! active || firstRun)
        smoothed = y;
    smoothed += (y - smoothed) * a;

    out[0] = { smoothed, smoothed };
    // The display gets the position before Low and High are applied.
    shownValue.store (v, std::memory_order_relaxed);
    shownActive.store (active, std::memory_order_relaxed);
}

std::unique_ptr<juce::Component> MidiLearnModule::createExtraContentComponent()
{
    return std::make_unique<MidiLearnDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (MidiLearnModule, makeMidiLearnInfo)
