/*
 * Rebuilds a hosted synth card as separate modules in the patch, cabled to follow the card's
 * voice. The voice bytes are read through one reader, while card settings such as mono, chord and
 * volume come from the plugin parameters. Modules are placed before the cables that need their
 * ids: the operators are joined by the algorithm's bit masks, then the pitch envelope, LFO and
 * function module feed them. The carriers run through the effect chain into a volume module, and
 * the returned ports name where outside notes enter and audio leaves.
 */
#include "hosted/opaltone/modules/OpaltoneSplit.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/duskfold/DuskfoldStages.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/native/NativeFmVoice.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
using brimvale::plugins::getPluginParamValue;
using brimvale::plugins::PatchPlacer;

// The card's voice as it plays, edits included; a processor of another kind
// is read through its voice parameters.
struct VoiceReader
{
    // Takes the whole edited voice once, so the byte reads that follow come from one snapshot.
    // When the cast fails, haveVoice stays false and byte() reads parameters instead.
    explicit VoiceReader (juce::AudioProcessor& p) : hosted (p)
    {
        if (auto* opaltone = dynamic_cast<OPLTAudioProcessor*> (&p))
        {
            voice = opaltone->getEditedVced();
            haveVoice = true;
        }
    }

    // An index outside the held voice also falls through to the parameter path, where byte 134 is
    // read from parameter "p134" and converted from its live value.
    int byte (int n) const
    {
        if (haveVoice && n >= 0 && n < (int) voice.size())
            return voice[(size_t) n];
        return oplt::voiceValueFromLive (n, getPluginParamValue (hosted, "p" + juce::String (n), 0.0f));
    }

    juce::AudioProcessor& hosted;
    Vced voice {};
    bool haveVoice = false;
};

float cardValue (juce::AudioProcessor& hosted, const char* id)
{
    // A NaN or infinite parameter becomes 0, so the threshold tests and the volume conversion get
    // a finite number.
    const float v = getPluginParamValue (hosted, id, 0.0f);
    return std::isfinite (v) ? v : 0.0f;
}

// The 21 bytes of operator n (1..6) start at 105 - 21 (n - 1): OP6 comes first.
int operatorBase (int n) noexcept { return 105 - 21 * (n - 1); }
} // namespace

// Maps an effect stage's parameter id to the card's: "mix" becomes "fxMix", and an empty id
// becomes plain "fx". The effect chain's layout takes this function as its name translator.
juce::String opaltoneFxParamId (const juce::String& stageParamId)
{
    if (stageParamId.isEmpty())
        return "fx";
    return "fx" + stageParamId.substring (0, 1).toUpperCase() + stageParamId.substring (1);
}

// Converts decibels to a linear level scaled by 0.35: 0 dB gives 0.35 and -20 dB gives 0.035. At
// -100 dB and below, or for a non-finite value, the result is exactly 0.
float splitVolumeLevel (float db) noexcept
{
    if (! std::isfinite (db) || db <= -100.0f)
        return 0.0f;
    return 0.35f * std::pow (10.0f, 0.05f * db);
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    PatchPlacer placer (patch, origin);
    const VoiceReader voice (hosted);
    // The clamp matters because the value indexes the algorithm table directly.
    const int algorithm = juce::jlimit (0, 31, voice.byte (134));
    const int feedback = juce::jlimit (0, 7, voice.byte (135));
    const bool mono = cardValue (hosted, "fnPolyMono") >= 0.5f;
    const auto& row = dxAlgorithmTable()[(size_t) algorithm];

    // Stays -1 when neither chord setting is on. Later steps test it to choose between chord
    // cables and direct note inputs.
    int chord = -1;
    if (cardValue (hosted, "fxChordOn") >= 0.5f || cardValue (hosted, "fxChordSustain") >= 0.5f)
    {
        chord = placer.add ("plugin.opaltone.chord", 0, 0);
        if (chord >= 0)
            placer.copyParamsFromPlugin (chord, hosted);
    }

    std::array<int, 6> ops { -1, -1, -1, -1, -1, -1 };
    for (int n = 1; n <= 6; ++n)
    {
        // Two rows of three: operator 1 lands at (600, 0), operator 3 at (1180, 0) and operator 4
        // at (600, 420).
        const int id = placer.add ("osc.dxop", 600 + ((n - 1) % 3) * 290, ((n - 1) / 3) * 420);
        ops[(size_t) n - 1] = id;
        const int b = operatorBase (n);
        auto set = [&] (const char* param, int value) { placer.setParam (id, param, (float) value); };
        for (int i = 0; i < 4; ++i)
        {
            // The temporary string lives until the call returns, so its raw pointer is valid
            // inside set().
            set (("r" + juce::String (i + 1)).toRawUTF8(), voice.byte (b + i));
            set (("l" + juce::String (i + 1)).toRawUTF8(), voice.byte (b + 4 + i));
        }
        set ("breakPoint", voice.byte (b + 8));
        set ("leftDepth", voice.byte (b + 9));
        set ("rightDepth", voice.byte (b + 10));
        // The masks keep packed or stray high bits out of the small fields: a curve keeps 0..3, a
        // rate scale 0..7.
        set ("leftCurve", voice.byte (b + 11) & 3);
        set ("rightCurve", voice.byte (b + 12) & 3);
        set ("rateScale", voice.byte (b + 13) & 7);
        set ("ams", voice.byte (b + 14) & 3);
        set ("velSens", voice.byte (b + 15) & 7);
        set ("level", voice.byte (b + 16));
        set ("mode", voice.byte (b + 17) & 1);
        set ("coarse", voice.byte (b + 18) & 31);
        set ("fine", voice.byte (b + 19));
        set ("detune", juce::jlimit (0, 14, voice.byte (b + 20)));
        // Byte 136 belongs to the whole voice, so all six operators get the same key sync.
        set ("keySync", voice.byte (136) != 0 ? 1 : 0);
        set ("opNum", n);
        set ("voices", mono ? 1 : 24);
        set ("com", ((row[6] >> (n - 1)) & 1) != 0 ? row[9] - 1 : 0);
        if (chord >= 0)
            placer.connect (chord, "midiOut", id, "addMidiIn");
    }

    // Row entry t - 1 is a mask of the operators that modulate operator t. A value of 6 in the
    // first entry has bits 1 and 2 set, so operators 2 and 3 feed operator 1. This runs after the
    // placing loop because a cable may point to a higher-numbered operator.
    for (int t = 1; t <= 6; ++t)
        for (int s = 1; s <= 6; ++s)
            if (((row[(size_t) t - 1] >> (s - 1)) & 1) != 0)
                placer.connect (ops[(size_t) s - 1], "audioOut", ops[(size_t) t - 1], "fmIn");

    if (feedback >= 1)
    {
        // Both entries count operators from 0. The amount is set on the receiving operator; a
        // cable is added only when the loop spans two different operators.
        const int source = row[7], destination = row[8];
        placer.setParam (ops[(size_t) destination], "feedback", (float) feedback);
        if (source != destination)
            placer.connect (ops[(size_t) source], "audioOut", ops[(size_t) destination], "fbIn");
    }

    const int pitchEg = placer.add ("util.dxpitcheg", 300, 0);
    for (int i = 0; i < 4; ++i)
    {
        placer.setParam (pitchEg, "r" + juce::String (i + 1), (float) voice.byte (126 + i));
        placer.setParam (pitchEg, "l" + juce::String (i + 1), (float) voice.byte (130 + i));
    }
    // Byte 144 is centred on 24, so 24 means no transposition and 12 gives -12.
    placer.setParam (pitchEg, "transpose", (float) (voice.byte (144) - 24));

    const int lfo = placer.add ("util.dxlfo", 300, 330);
    placer.setParam (lfo, "speed", (float) voice.byte (137));
    placer.setParam (lfo, "delay", (float) voice.byte (138));
    placer.setParam (lfo, "pmd", (float) voice.byte (139));
    placer.setParam (lfo, "amd", (float) voice.byte (140));
    placer.setParam (lfo, "keySync", voice.byte (141) != 0 ? 1.0f : 0.0f);
    placer.setParam (lfo, "wave", (float) juce::jlimit (0, 5, voice.byte (142)));
    placer.setParam (lfo, "pms", (float) juce::jlimit (0, 7, voice.byte (143)));

    const int function = placer.add ("plugin.opaltone.function", 0, 330);
    if (function >= 0)
        placer.copyParamsFromPlugin (function, hosted);
    // The function module's depth, bias and hold outputs go through the LFO module, so amplitude
    // bias reaches the operators only by way of the LFO's amOut below.
    placer.connect (function, "pitchDepth", lfo, "wheelIn");
    placer.connect (function, "ampBias", lfo, "ampIn");
    placer.connect (function, "egHold", lfo, "holdIn");
    if (chord >= 0)
        placer.connect (chord, "midiOut", function, "addMidiIn");

    // The split's own Midi Controls turn the patch-wide bend off, so the
    // operators bend through the function module alone: added last and
    // wired to nothing, it is the first the graph meets. Midi Controls the
    // patch already held are the user's and keep their range.
    const int controls = placer.add ("io.midicontrols", 0, 800);
    if (controls >= 0)
        placer.setParam (controls, "bendRange", 0.0f);

    for (const int op : ops)
    {
        placer.connect (pitchEg, "pitchOut", op, "pitchIn");
        placer.connect (lfo, "pitchOut", op, "pitchIn");
        placer.connect (function, "pitchOut", op, "pitchIn");
        placer.connect (lfo, "amOut", op, "amIn");
    }

    const auto stages = brimvale::plugins::duskfold::layOutDuskfoldChain (placer, hosted, 1500, 500,
                                                                          opaltoneFxParamId);
    // Only operators whose bit is set in the carrier mask are heard directly; the others act
    // through their modulation cables.
    for (int n = 1; n <= 6; ++n)
        if (((row[6] >> (n - 1)) & 1) != 0)
            placer.connect (ops[(size_t) n - 1], "audioOut", stages[0], "audioIn");

    const int volume = placer.add ("util.volume", 2700, 500);
    placer.setParam (volume, "level", splitVolumeLevel (cardValue (hosted, "fnMasterVolume")));
    placer.connect (stages[3], "audioOut", volume, "audioIn");

    brimvale::plugins::PatchPorts ports;
    ports.name = "Opaltone";
    // A volume module that could not be placed leaves the output list empty instead of offering a
    // port with id -1.
    if (volume >= 0)
        ports.audioOuts.push_back ({ volume, "audioOut" });
    // Without a chord module the notes go straight to the operators and the
    // function module, so a sequencer wired to the card still plays.
    if (chord >= 0)
        ports.midiIns.push_back ({ chord, "midiIn" });
    else
    {
        for (const int op : ops)
            if (op >= 0)
                ports.midiIns.push_back ({ op, "addMidiIn" });
        if (function >= 0)
            ports.midiIns.push_back ({ function, "addMidiIn" });
    }
    return ports;
}
} // namespace brvl_opaltone
