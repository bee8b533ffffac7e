/*
 * Describes the filter and chorus parts to the module engine, runs them, and builds the two-module
 * patch that takes the place of the hosted effect. Each process call handles one sample: when its
 * countdown runs out it first reads the parameters by position and hands them to its stage, then
 * the stage works on the frame. Those positions come from the order of the params lists in the
 * info builders, so a builder and its process function must change together. The split copies the
 * hosted settings into both parts and wires the filter into the chorus.
 */
#include "hosted/pinecrestfx/PinecrestFXModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/pinecrest/modules/PinecrestSplit.h"
#include "hosting/PatchPlacer.h"

namespace brvl_pinecrestfx
{
namespace
{
// Samples between two readings of the parameters, which makes 1500 readings a second at 48 kHz.
// Each module keeps its own countdown from it.
constexpr int controlStep = 32;

ModuleInfo pinecrestfxModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int n)
{
    return brvl_pinecrest::hostedPartInfo ("pinecrestfx", suffix, partName, category, n);
}

ParamInfo knob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "",
                bool log = false)
{
    return ParamInfo (id, name, lo, hi, def, row, unit, log);
}

// This is the first entry of both parts, so position 0 is the model in either process function.
// The showWhen conditions on "mode" refer to its choices, 0 for Native and 1 for Original.
ParamInfo modelParam()
{
    auto p = ParamInfo::makeChoice ("mode", "Model", { "Native", "Original" }, 0, 0, 2);
    p.modulatable = false;
    return p;
}

float value (const brimvale::SynthModule& m, int index) noexcept { return m.getParamValue (index); }
} // namespace

ModuleInfo makePinecrestFXFilterInfo()
{
    auto info = pinecrestfxModuleInfo ("filter", "Filter", filters, 0);
    info.description =
        "PinecrestFX's drive and filter with its envelope, in either model: Native (tanh drive, transistor ladder for "
        "the low-passes, state variable for BP / HP, with the quadratic or cubic resonance curve) or Original "
        "(Ridgeline Free: its drive curves and Chamberlin filter). The envelope sweeps the cutoff up to 3 octaves "
        "either way (Amount); it starts on the input's level (Auto) or on the notes at Midi In (MIDI). Env Out is the envelope.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("envOut", "Env Out") };
    // The order is a contract with process, which reads these by position: 0 is the model, 2 the
    // cutoff, 13 the retrigger time. An entry hidden by showWhen keeps its place. Inserting one in
    // the middle shifts every later position, here and in the rowSpan line below.
    info.params = {
        modelParam(),
        knob ("drive", "Drive", 0, 1, 0, 0),
        knob ("f_cut", "Cutoff", 20, 20000, 2000, 0, "Hz", true),
        knob ("f_res", "Reso", 0, 1, 0.3f, 0),
        ParamInfo::makeChoice ("f_type", "Type", { "LP12", "LP24", "LP24+", "BP", "HP" }, 1, 0, 2),
        ParamInfo::makeChoice ("r_type", "Res Curve", { "Quadratic", "Cubic" }, 1, 0, 2).showWhen ("mode", 0),
        brimvale::plugins::makeOffOnParam ("env_on", "Envelope", 0, 1),
        knob ("env_amt", "Amount", -1, 1, 0.5f, 1),
        knob ("env_atk", "Attack", 0.001f, 2, 0.01f, 1, "s", true),
        knob ("env_dcy", "Decay", 0.001f, 2, 0.2f, 1, "s", true),
        knob ("env_sus", "Sustain", 0, 1, 0.5f, 1),
        knob ("env_rel", "Release", 0.001f, 4, 0.3f, 1, "s", true),
        ParamInfo::makeChoice ("env_midi", "Trigger", { "Auto", "MIDI" }, 0, 1, 2),
        knob ("env_rtg", "Retrigger", 5, 500, 80, 1, "ms", true).showWhen ("env_midi", 0),
    };
    // Position 6 is env_on, counted with the model at 0.
    info.params[6].rowSpan = 2;
    return info;
}

void PinecrestFXFilterModule::prepare (double rate)
{
    sampleRate = rate;
    stage.prepare (rate);
    countdown = 0;
}

// The countdown is left running, so the next reading of the parameters still comes at its usual
// turn.
void PinecrestFXFilterModule::reset() { stage.reset(); }

void PinecrestFXFilterModule::handleMidi (const juce::MidiMessage& m)
{
    // The flag is the one process last applied, so a change of Trigger counts here from the next
    // reading on, up to 32 samples later. In Auto mode note-offs are dropped as well as note-ons.
    if (! stage.settings.midiMode)
        return;
    if (m.isNoteOn())
        stage.envelope.noteOn (m.getFloatVelocity());
    else if (m.isNoteOff())
        stage.envelope.noteOff();
}

void PinecrestFXFilterModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The test sees the old count. After a reading sets 31, the next 31 calls see 31 down to 1 and
    // the one after sees 0, so readings are exactly 32 calls apart. Zero from prepare makes the
    // very first call read, before the stage processes anything.
    if (countdown-- <= 0)
    {
        countdown = controlStep - 1;
        FxFilterSettings s;
        s.original = value (*this, 0) >= 0.5f;
        s.drive = value (*this, 1);
        s.cutoff = value (*this, 2);
        s.resonance = value (*this, 3);
        // Rounding before the clamp turns a value between two choices into the nearer one: 1.6
        // becomes 2, LP24+. The clamp keeps the index within the five types.
        s.type = juce::jlimit (0, 4, (int) std::round (value (*this, 4)));
        s.curve = (int) std::round (value (*this, 5)) != 0 ? 1 : 0;
        s.envelopeOn = value (*this, 6) >= 0.5f;
        s.amount = value (*this, 7);
        s.attack = value (*this, 8);
        s.decay = value (*this, 9);
        s.sustain = value (*this, 10);
        s.release = value (*this, 11);
        s.midiMode = value (*this, 12) >= 0.5f;
        s.retriggerMs = value (*this, 13);
        stage.apply (s);
    }
    // The stage works in place on its arguments, so the input frame is copied and stays untouched.
    float left = in[0].left, right = in[0].right;
    const float e = stage.process (left, right);
    out[0] = { left, right };
    // Outputs follow the order of the output ports: 0 is Audio Out, 1 is Env Out, which carries
    // the one envelope value on both channels.
    out[1] = { e, e };
}

//==============================================================================
ModuleInfo makePinecrestFXChorusInfo()
{
    auto info = pinecrestfxModuleInfo ("chorus", "Chorus", effects, 1);
    info.description = "PinecrestFX's stereo chorus in either model: Native (two modulated taps, Time and Rate) or "
                       "Original (Ridgeline Free's four triangle-swept taps with its own Time and Rate laws). Wet 0 "
                       "is dry.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        modelParam(),
        knob ("h_wet", "Wet", 0, 1, 0, 0),
        knob ("h_time", "Time", 1, 50, 15, 0, "ms").showWhen ("mode", 0),
        knob ("h_rate", "Rate", 0.1f, 10, 0.5f, 0, "Hz").showWhen ("mode", 0),
        knob ("o_h_time", "Time", 0.01f, 6, 2, 0, "ms", true).showWhen ("mode", 1),
        knob ("o_h_rate", "Rate", 0.02f, 4, 0.5f, 0, "Hz", true).showWhen ("mode", 1),
    };
    return info;
}

void PinecrestFXChorusModule::prepare (double rate)
{
    sampleRate = rate;
    // Position 5 is the Original rate. It is set ahead of prepare, in the same order as in the
    // processor's prepareToPlay.
    stage.origRate = value (*this, 5);
    stage.prepare (rate);
    countdown = 0;
}

void PinecrestFXChorusModule::reset() { stage.reset(); }

void PinecrestFXChorusModule::process (const StereoFrame* in, StereoFrame* out)
{
    if (countdown-- <= 0)
    {
        countdown = controlStep - 1;
        // Positions 0 to 5 are model, wet, Native time and rate, then Original time and rate. Both
        // pairs are passed whatever the model, so a switch needs no extra step.
        stage.apply (value (*this, 0) >= 0.5f, value (*this, 1), value (*this, 2), value (*this, 3), value (*this, 4),
                     value (*this, 5));
    }
    float left = in[0].left, right = in[0].right;
    stage.process (&left, &right, 1);
    out[0] = { left, right };
}

//==============================================================================
brimvale::plugins::PatchPorts splitPinecrestFX (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    brimvale::plugins::PatchPorts ports;
    const float model = juce::jlimit (0.0f, 1.0f, brimvale::plugins::getPluginParamValue (hosted, "mode", 0.0f));
    const int filter = placer.add ("plugin.pinecrestfx.filter", 0, 0);
    const int chorus = placer.add ("plugin.pinecrestfx.chorus", 640, 0);
    // If either module could not be added, the caller gets ports with no name and no inputs or
    // outputs.
    if (filter < 0 || chorus < 0)
        return ports;
    for (const int id : { filter, chorus })
    {
        placer.copyParamsFromPlugin (id, hosted);
        // Set after the copy, so both parts end up on the same model whatever the copy wrote
        // there.
        placer.setParam (id, "mode", model);
    }
    // The parts run in series: the patch's audio and notes enter at the filter and its audio
    // leaves from the chorus. Env Out stays unconnected.
    placer.connect (filter, "audioOut", chorus, "audioIn");
    ports.name = "PinecrestFX";
    ports.audioIns.push_back ({ filter, "audioIn" });
    ports.midiIns.push_back ({ filter, "midiIn" });
    ports.audioOuts.push_back ({ chorus, "audioOut" });
    return ports;
}

// Inside the namespace so the builders and classes need no qualification.
BRIMVALE_REGISTER_MODULE (PinecrestFXFilterModule, makePinecrestFXFilterInfo)
BRIMVALE_REGISTER_MODULE (PinecrestFXChorusModule, makePinecrestFXChorusInfo)
} // namespace brvl_pinecrestfx
