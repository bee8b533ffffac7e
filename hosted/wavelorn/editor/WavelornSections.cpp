#include "hosted/wavelorn/editor/WavelornSections.h"

#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <map>
#include <string>

namespace brvl_wavelorn::wavelorn
{

const std::vector<SectionDef>& getEditorSections()
{
    static const std::vector<SectionDef> table {
        { "oscCommon", "Osc Mixer", 3, "Oscillator" },   { "oscA", "Oscillator 1", 3, "Oscillator" },
        { "oscB", "Oscillator 2", 3, "Oscillator" },     { "oscC", "Oscillator 3", 3, "Oscillator" },
        { "unison", "Unison", 3, "Oscillator" },         { "filterA", "Filter 1", 3, "Filter" },
        { "filterB", "Filter 2", 3, "Filter" },          { "filterCommon", "Filter Common", 3, "Filter" },
        { "input", "Input", 3, "Effects" },              { "distortion", "Distortion", 3, "Effects" },
        { "filterBank", "Filter Bank", 3, "Effects" },   { "vocoder", "Vocoder", 3, "Effects" },
        { "character", "Character", 3, "Effects" },      { "eq", "EQ", 3, "Effects" },
        { "phaser", "Phaser", 3, "Effects" },            { "chorus", "Chorus", 3, "Effects" },
        { "delay", "Delay", 3, "Effects" },              { "reverb", "Reverb", 3, "Effects" },
        { "granulator", "Granulator", 3, "Effects" },    { "amp", "Amp", 3, "" },
        { "envFilter", "Filter Envelope", 3, "Envelope" }, { "envAmp", "Amp Envelope", 3, "Envelope" },
        { "env3", "Env 3", 3, "Envelope" },              { "env4", "Env 4", 3, "Envelope" },
        { "lfoA", "LFO 1", 3, "LFO" },                   { "lfoB", "LFO 2", 3, "LFO" },
        { "lfoC", "LFO 3", 3, "LFO" },                   { "assignA", "Slot 1", 3, "Matrix" },
        { "assignB", "Slot 2", 3, "Matrix" },            { "assignC", "Slot 3", 3, "Matrix" },
        { "assignD", "Slot 4", 3, "Matrix" },            { "assignE", "Slot 5", 3, "Matrix" },
        { "assignF", "Slot 6", 3, "Matrix" },            { "arp", "Arpeggiator", 3, "" },
        { "common", "Common", 3, "" },
    };
    return table;
}

juce::Colour getSectionColour (const juce::String& k)
{
    if (k.startsWith ("osc") || k == "unison")
        return juce::Colour (0xff49e0b7);
    if (k.startsWith ("filter") || k.startsWith ("env"))
        return juce::Colour (0xff54efa0);
    if (k.startsWith ("lfo") || k.startsWith ("assign") || k == "modmatrix")
        return juce::Colour (0xff84f28a);
    return juce::Colour (0xffa5ef80);
}

std::vector<int> sectionParameterRows (const juce::String& key)
{
    std::vector<int> choices, others;
    const auto& defs = getPatchParameterDefs();
    for (int i = 0; i < (int) defs.size(); ++i)
    {
        const auto& row = defs[(size_t) i];
        if (key != row.section || isHiddenParameter (row.id) || juce::String (row.name).startsWith ("Step "))
            continue;
        (row.kind == PatchParameterKind::choice ? choices : others).push_back (i);
    }
    choices.insert (choices.end(), others.begin(), others.end());
    return choices;
}

namespace
{
const std::map<std::string, juce::String>& shortLabels()
{
    static const auto table = [] {
        std::map<std::string, juce::String> m;
        for (const char* osc : { "Osc1", "Osc2" })
            for (const auto& [suffix, label] : std::initializer_list<std::pair<const char*, const char*>> {
                     { "Mode", "Model" }, { "WaveSelect", "Wave" }, { "WavetableWavetableselect", "Wavetable" },
                     { "Shape", "Shape" }, { "Pulsewidth", "Pulse Width" }, { "Semitone", "Semitone" },
                     { "Keyfollow", "Key Follow" }, { "ShapeVelocity", "Shape Vel" }, { "HypersawDensity", "Density" },
                     { "HypersawDetunespread", "Spread" }, { "WavetableWavetableindex", "Index" },
                     { "WavetableSync", "Formant Spr." }, { "WavetableFormantshift", "Formant" },
                     { "WavetableInterpolation", "Interpolate" } })
                m[std::string (osc) + suffix] = label;
        for (const char* env : { "FilterEnv", "AmpEnv", "Envelope3", "Envelope4" })
            for (const auto& [suffix, label] : std::initializer_list<std::pair<const char*, const char*>> {
                     { "Attack", "Attack" }, { "Decay", "Decay" }, { "Sustain", "Sustain" }, { "SustainTime", "Slope" },
                     { "Release", "Release" } })
                m[std::string (env) + suffix] = label;
        for (const char* lfo : { "Lfo1", "Lfo2", "Lfo3" })
            for (const auto& [suffix, label] : std::initializer_list<std::pair<const char*, const char*>> {
                     { "Rate", "Rate" }, { "Shape", "Wave" }, { "EnvMode", "Env Mode" }, { "Mode", "Mode" },
                     { "Symmetry", "Contour" }, { "Keyfollow", "Key Follow" }, { "Keytrigger", "Key Trigger" },
                     { "Clock", "Clock" }, { "AssignDest", "Assign To" }, { "AssignAmount", "Assign Amt" } })
                m[std::string (lfo) + suffix] = label;
        for (int slot = 1; slot <= 6; ++slot)
            for (const auto& [suffix, label] : std::initializer_list<std::pair<const char*, const char*>> {
                     { "Source", "Source" }, { "Destination", "Dest 1" }, { "Destination1", "Dest 1" },
                     { "Amount", "Amount 1" }, { "Amount1", "Amount 1" }, { "Destination2", "Dest 2" },
                     { "Amount2", "Amount 2" }, { "Destination3", "Dest 3" }, { "Amount3", "Amount 3" } })
                m["Assign" + std::to_string (slot) + suffix] = label;
        for (const auto& [id, label] : std::initializer_list<std::pair<const char*, const char*>> {
                 { "Osc2Detune", "Detune" }, { "Osc2Sync", "Sync" }, { "Osc2FmAmount", "FM Amount" },
                 { "Osc2HypersawCrossoscsyncfreq", "Sync Freq" }, { "Osc2FiltEnvAmt", "Env > Pitch" },
                 { "FmFiltEnvAmt", "Env > FM" }, { "Osc2HsawFiltEnvSyncFreq", "Env > Sync" }, { "OscFmMode", "FM Mode" },
                 { "FmAmountVelocity", "FM Vel" }, { "Osc3Mode", "Mode" }, { "Osc3Volume", "Volume" },
                 { "Osc3Semitone", "Semitone" }, { "Osc3Detune", "Detune" }, { "OscBalance", "Balance" },
                 { "OscMainvolume", "Osc Volume" }, { "SuboscillatorVolume", "Sub" }, { "SuboscillatorShape", "Sub Shape" },
                 { "RingmodulatorVolume", "Ring Mod" }, { "NoiseVolume", "Noise" }, { "NoiseColor", "Noise Color" },
                 { "OscInitPhase", "Init Phase" }, { "PulsewidthVelocity", "PW Vel" }, { "UnisonMode", "Voices" },
                 { "UnisonDetune", "Detune" }, { "UnisonPanSpread", "Pan Spread" }, { "UnisonLfoPhase", "LFO Phase" },
                 { "Cutoff", "Cutoff" }, { "Cutoff2", "Cutoff" }, { "Filter1Resonance", "Resonance" },
                 { "Filter2Resonance", "Resonance" }, { "Filter1EnvAmt", "Env Amount" }, { "Filter2EnvAmt", "Env Amount" },
                 { "Filter1Keyfollow", "Key Follow" }, { "Filter2Keyfollow", "Key Follow" }, { "Filter1Mode", "Mode" },
                 { "Filter2Mode", "Mode" }, { "Filter1EnvPolarity", "Env Polarity" }, { "Filter2EnvPolarity", "Env Polarity" },
                 { "Flt1EnvamtVelocity", "Env Vel" }, { "Flt2EnvamtVelocity", "Env Vel" }, { "Resonance1Velocity", "Reso Vel" },
                 { "Resonance2Velocity", "Reso Vel" }, { "Filter2CutoffLink", "Link" }, { "OffsetForFilterlink", "Link Offset" },
                 { "FilterBalance", "Balance" }, { "SaturationCurve", "Saturation" }, { "FilterRouting", "Routing" },
                 { "FilterKeytrackBase", "Key Base" }, { "Osc1Lfo1Amount", "Osc 1 Pitch" }, { "Osc2Lfo1Amount", "Osc 2 Pitch" },
                 { "PwLfo1Amount", "Pulse Width" }, { "ResoLfo1Amount", "Resonance" }, { "FiltgainLfo1Amount", "Filter Gain" },
                 { "ShapeLfo2Amount", "Osc Shape" }, { "FmLfo2Amount", "FM Amount" }, { "Cutoff1Lfo2Amount", "Cutoff 1" },
                 { "Cutoff2Lfo2Amount", "Cutoff 2" }, { "PanLfo2Amount", "Panorama" }, { "Lfo3Destination", "Target" },
                 { "OscLfo3Amount", "Amount" }, { "Lfo3FadeInTime", "Fade In" }, { "PatchVolume", "Volume" },
                 { "SecondOutputBalance", "Out 2" }, { "AmpVelocity", "Velocity" }, { "PanoramaVelocity", "Pan Vel" },
                 { "PunchIntensity", "Punch" }, { "Panorama", "Pan" }, { "Transpose", "Transpose" }, { "KeyMode", "Key Mode" },
                 { "BenderRangeUp", "Bend Up" }, { "BenderRangeDown", "Bend Down" }, { "BenderScale", "Bend Curve" },
                 { "PortamentoTime", "Glide" }, { "ClockTempo", "Tempo" }, { "ArpMode", "Mode" },
                 { "ArpPatternSelct", "Pattern" }, { "ArpOctaveRange", "Octaves" }, { "ArpHoldEnable", "Hold" },
                 { "ArpNoteLength", "Length" }, { "ArpSwing", "Swing" }, { "ArpClock", "Clock" },
                 { "ArpeggiatorUserpatternlength", "Steps" }, { "InputMode", "Mode" }, { "InputSelect", "Channels" },
                 { "InputRingmodulator", "Ring Mod" }, { "InputFollowerMode", "Follower" }, { "InputFollowerAttack", "Attack" },
                 { "InputFollowerLevel", "Level" }, { "InputFollowerRelease", "Release" }, { "DistortionCurve", "Type" },
                 { "DistortionIntensity", "Drive" }, { "PatchDistortionTrebleBooster", "Treble Boost" },
                 { "PatchDistortionHighCut", "High Cut" }, { "PatchDistortionMix", "Mix" }, { "PatchDistortionTone127", "Tone" },
                 { "FilterBankType", "Type" }, { "FilterBankMix", "Mix" }, { "FilterBankFrequency", "Frequency" },
                 { "FilterBankResonance", "Resonance" }, { "FilterBankStereoPhase", "Stereo" }, { "FilterBankPoles", "Poles" },
                 { "FilterBankSlope", "Slope" }, { "VocoderMode", "Mode" }, { "VocoderBalance", "Balance" },
                 { "VocoderBands", "Bands" }, { "VocoderLink", "Link" }, { "VocoderAttack", "Attack" },
                 { "VocoderRelease", "Release" }, { "VocoderSpectralBalance", "Brightness" },
                 { "VocoderCarrierCenterFrequency", "Carrier Freq" }, { "VocoderModulatorCenterFrequency", "Mod Freq" },
                 { "VocoderModulatorFrequencyOffset", "Mod Offset" }, { "VocoderCarrierQFactor", "Carrier Q" },
                 { "VocoderModulatorQFactor", "Mod Q" }, { "CarrierFrequencySpread", "Carrier Spread" },
                 { "VocoderModulatorFrequencySpread", "Mod Spread" }, { "CharacterType", "Type" },
                 { "BassIntensity", "Intensity" }, { "BassTune", "Tune" }, { "LoweqGain", "Low" }, { "LoweqFrequency", "Low Freq" },
                 { "MideqGain", "Mid" }, { "MideqFrequency", "Mid Freq" }, { "MideqQFactor", "Mid Q" }, { "HigheqGain", "High" },
                 { "HigheqFrequency", "High Freq" }, { "PhaserMode", "Stages" }, { "PhaserMix", "Mix" }, { "PhaserRate", "Rate" },
                 { "PhaserDepth", "Depth" }, { "PhaserFrequency", "Frequency" }, { "PhaserFeedback", "Feedback" },
                 { "PhaserSpread", "Spread" }, { "ChorusType", "Type" }, { "ChorusMix", "Mix" }, { "ChorusRate", "Rate" },
                 { "ChorusDepth", "Depth" }, { "ChorusDelay", "Delay" }, { "ChorusLfoShape", "LFO Wave" }, { "DelayMode", "Mode" },
                 { "DelayType", "Type" }, { "DelaySend", "Send" }, { "DelayTime", "Time" }, { "DelayFeedback", "Feedback" },
                 { "DelayClock", "Clock" }, { "DlyRateRevDecay", "Mod Rate" }, { "DlyDepth", "Mod Depth" },
                 { "DelayTapeDelayModulation", "Wow" }, { "DelayColor", "Color" }, { "ReverbMode", "Mode" },
                 { "ReverbType", "Type" }, { "ReverbSend", "Send" }, { "ReverbTime", "Time" }, { "ReverbDamping", "Damping" },
                 { "ReverbColor", "Color" }, { "ReverbPredelay", "Predelay" }, { "ReverbFeedback", "Feedback" },
                 { "Atomizer", "Mix" }, { "GranulatorGrains", "Grains" }, { "GranulatorSize", "Size" },
                 { "GranulatorPosition", "Position" }, { "GranulatorSpray", "Spray" }, { "GranulatorPitch", "Pitch" },
                 { "GranulatorPitchDisp", "Pitch Spread" }, { "GranulatorStereo", "Stereo" }, { "GranulatorFreeze", "Freeze" } })
            m[id] = label;
        return m;
    }();
    return table;
}
} // namespace

juce::String controlCaption (const char* id, const juce::String& name)
{
    const auto& labels = shortLabels();
    if (const auto it = labels.find (id); it != labels.end() && it->second.isNotEmpty())
        return it->second;
    auto text = name;
    for (const char* prefix : { "Osc1 ", "Osc2 ", "Osc3 ", "Osc ", "LFO1 ", "LFO2 ", "LFO3 ", "Filter1 ", "Filter2 ",
                                "Filter ", "Arp ", "Arpeggiator/", "Delay ", "Reverb ", "Chorus ", "Phaser ", "Vocoder ",
                                "Distortion ", "Input ", "Eq ", "EQ " })
        if (text.startsWith (prefix))
            text = text.substring ((int) std::strlen (prefix));
    text = text.fromLastOccurrenceOf ("/", false, false);
    for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>> {
             { "Envelope", "Env" }, { "Amount", "Amt" }, { "Velocity", "Vel" }, { "Keyfollow", "Key Fol" },
             { "Destination", "Dest" }, { "Assign", "Asgn" } })
        text = text.replace (from, to);
    return text;
}

} // namespace brvl_wavelorn::wavelorn
