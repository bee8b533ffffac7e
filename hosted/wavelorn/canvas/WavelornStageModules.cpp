/*
 * Describes, runs and wires two modules that each hold a complete WavelornProcessor but use one
 * stage of its engine. The id tables are turned into module descriptions, and the same ids, with
 * the first letter's case changed, link knobs to processor parameters. For each block the voice
 * stage lends the engine buffers to write the modulation signals into, then hands them out sample
 * by sample; the effects stage gathers its bus and modulation samples first and lends those for
 * reading. Lent pointers are set just before processBlock and cleared right after it. The last
 * functions convert a plugin's state and rebuild the plugin as two connected modules.
 */
#include "hosted/wavelorn/canvas/WavelornStageModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/ValueLists.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{

// The position in this array is the signal's number throughout: index k picks the tap given to the
// engine, the buffer row and the port at first port + k. Reordering it changes which engine signal
// each named port carries, and saved connections refer to the names.
const char* const stageModulationPorts[numStageModulations] = { "modDist",   "modBankFreq", "modBankReso", "modPhaser",
                                                                 "modChorus", "modDelay",    "modReverb" };

// Changes the first character and nothing else, so "Osc1Mode" becomes "osc1Mode" and the inner
// capitals survive for the way back.
juce::String stageParamId (const juce::String& processorId)
{
    return processorId.substring (0, 1).toLowerCase() + processorId.substring (1);
}

// Undoes stageParamId() only for processor ids that start with a capital, as every id in the
// tables below does. An id starting in lower case would come back changed and match no processor
// parameter.
juce::String processorParamId (const juce::String& stageId)
{
    return stageId.substring (0, 1).toUpperCase() + stageId.substring (1);
}

namespace
{
constexpr const char* pluginId = "wavelorn";
// Runs parallel to stageModulationPorts: entry k is the label of port k, so both arrays must
// change together.
const char* const modulationNames[numStageModulations] = { "Dist", "Bank Freq", "Bank Reso", "Phaser",
                                                           "Chorus", "Delay", "Reverb" };

// One control on a module: the processor's parameter id, a short label and the row it sits on. The
// pointers refer to string literals, so nothing here owns or frees text.
struct StageRow
{
    const char* id;
    const char* label;
    int row;
};

// The voice module's controls, one inner list for each row. The order inside a list is the order
// in which the parameters are added to the module, and labels may repeat because only the id has
// to be unique.
const std::vector<StageRow>& voiceRows()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<StageRow> rows = [] {
        std::vector<StageRow> r;
        const std::vector<std::vector<std::pair<const char*, const char*>>> layout {
            { { "Osc1Mode", "Osc 1" }, { "Osc1WaveSelect", "Wave" }, { "Osc1Shape", "Shape" }, { "Osc1Pulsewidth", "PW" },
              { "Osc1Semitone", "Semi" }, { "Osc1Keyfollow", "Key" }, { "Osc1HypersawDensity", "Density" },
              { "Osc1HypersawDetunespread", "Spread" }, { "Osc1WavetableWavetableselect", "Table" },
              { "Osc1WavetableWavetableindex", "Index" } },
            { { "Osc2Mode", "Osc 2" }, { "Osc2WaveSelect", "Wave" }, { "Osc2Shape", "Shape" }, { "Osc2Pulsewidth", "PW" },
              { "Osc2Semitone", "Semi" }, { "Osc2Detune", "Detune" }, { "Osc2FmAmount", "FM" }, { "OscFmMode", "FM Mode" },
              { "Osc2Sync", "Sync" }, { "Osc2FiltEnvAmt", "FE>Pitch" }, { "FmFiltEnvAmt", "FE>FM" },
              { "Osc2Keyfollow", "Key" } },
            { { "Osc3Mode", "Osc 3" }, { "Osc3Volume", "Level" }, { "Osc3Semitone", "Semi" }, { "Osc3Detune", "Detune" },
              { "OscBalance", "Balance" }, { "SuboscillatorVolume", "Sub" }, { "SuboscillatorShape", "Sub Wave" },
              { "OscMainvolume", "Osc Vol" }, { "RingmodulatorVolume", "Ring" }, { "NoiseVolume", "Noise" },
              { "NoiseColor", "Color" } },
            { { "Cutoff", "Cutoff 1" }, { "Filter1Resonance", "Reso" }, { "Filter1EnvAmt", "Env" },
              { "Filter1Keyfollow", "Key" }, { "Filter1Mode", "Mode" }, { "Filter1EnvPolarity", "Pol" },
              { "FilterBalance", "F.Bal" }, { "SaturationCurve", "Saturation" }, { "FilterRouting", "Routing" } },
            { { "Cutoff2", "Cutoff 2" }, { "Filter2Resonance", "Reso" }, { "Filter2EnvAmt", "Env" },
              { "Filter2Keyfollow", "Key" }, { "Filter2Mode", "Mode" }, { "Filter2EnvPolarity", "Pol" },
              { "Filter2CutoffLink", "Link" }, { "OffsetForFilterlink", "Offset" } },
            { { "FilterEnvAttack", "F.Att" }, { "FilterEnvDecay", "F.Dec" }, { "FilterEnvSustain", "F.Sus" },
              { "FilterEnvSustainTime", "F.Time" }, { "FilterEnvRelease", "F.Rel" }, { "AmpEnvAttack", "A.Att" },
              { "AmpEnvDecay", "A.Dec" }, { "AmpEnvSustain", "A.Sus" }, { "AmpEnvSustainTime", "A.Time" },
              { "AmpEnvRelease", "A.Rel" } },
            { { "Lfo1Rate", "LFO 1" }, { "Lfo1Shape", "Shape" }, { "Lfo1Mode", "Mode" }, { "Lfo1Symmetry", "Sym" },
              { "Lfo1Clock", "Clock" }, { "Osc1Lfo1Amount", ">Osc1" }, { "Osc2Lfo1Amount", ">Osc2" },
              { "PwLfo1Amount", ">PW" }, { "ResoLfo1Amount", ">Reso" }, { "FiltgainLfo1Amount", ">F.Gain" },
              { "Lfo1AssignDest", "Assign" }, { "Lfo1AssignAmount", "Amt" } },
            { { "Lfo2Rate", "LFO 2" }, { "Lfo2Shape", "Shape" }, { "Lfo2Mode", "Mode" }, { "Lfo2Symmetry", "Sym" },
              { "Lfo2Clock", "Clock" }, { "ShapeLfo2Amount", ">Shape" }, { "FmLfo2Amount", ">FM" },
              { "Cutoff1Lfo2Amount", ">Cut1" }, { "Cutoff2Lfo2Amount", ">Cut2" }, { "PanLfo2Amount", ">Pan" },
              { "Lfo2AssignDest", "Assign" }, { "Lfo2AssignAmount", "Amt" } },
            { { "Lfo3Rate", "LFO 3" }, { "Lfo3Shape", "Shape" }, { "Lfo3Destination", "Dest" }, { "OscLfo3Amount", "Amount" },
              { "Lfo3FadeInTime", "Fade In" }, { "Transpose", "Transpose" }, { "KeyMode", "Key Mode" },
              { "PortamentoTime", "Porta" }, { "BenderRangeUp", "Bend Up" }, { "BenderRangeDown", "Bend Dn" } },
            { { "PatchVolume", "Volume" }, { "Panorama", "Pan" }, { "AmpVelocity", "Vel>Amp" },
              { "PunchIntensity", "Punch" }, { "UnisonMode", "Unison" }, { "UnisonDetune", "U.Det" },
              { "UnisonPanSpread", "U.Pan" } },
            { { "ArpMode", "Arp" }, { "ArpPatternSelct", "Pattern" }, { "ArpOctaveRange", "Octaves" },
              { "ArpClock", "Clock" }, { "ArpNoteLength", "Length" }, { "ArpSwing", "Swing" },
              { "ArpHoldEnable", "Hold" } },
        };
        // The row number is the list's position, so a list inserted in the middle moves all later
        // ones down by one.
        for (int row = 0; row < (int) layout.size(); ++row)
            for (const auto& [id, label] : layout[(size_t) row])
                r.push_back ({ id, label, row });
        return r;
    }();
    return rows;
}

// The effects module's controls, built in the same way as voiceRows(). Its nine lists take rows 0
// to 8; wavelornEffectsModuleInfo() puts the master volume on row 9, so a tenth list here would
// share that row unless the number there is changed too.
const std::vector<StageRow>& effectRows()
{
    static const std::vector<StageRow> rows = [] {
        std::vector<StageRow> r;
        const std::vector<std::vector<std::pair<const char*, const char*>>> layout {
            { { "DistortionCurve", "Distortion" }, { "DistortionIntensity", "Drive" }, { "PatchDistortionMix", "Mix" },
              { "PatchDistortionTone64", "Tone" }, { "PatchDistortionHighCut", "High Cut" },
              { "PatchDistortionTrebleBooster", "Treble" }, { "CharacterType", "Character" }, { "BassIntensity", "Bass" },
              { "BassTune", "B.Tune" } },
            { { "FilterBankType", "Bank" }, { "FilterBankMix", "Mix" }, { "FilterBankFrequency", "Freq" },
              { "FilterBankResonance", "Reso" }, { "FilterBankFilterType", "Type" }, { "FilterBankPoles", "Poles" },
              { "FilterBankSlope", "Slope" }, { "FilterBankStereoPhase", "Phase" } },
            { { "PhaserMode", "Phaser" }, { "PhaserMix", "Mix" }, { "PhaserRate", "Rate" }, { "PhaserDepth", "Depth" },
              { "PhaserFrequency", "Freq" }, { "PhaserFeedback", "Fdbk" }, { "PhaserSpread", "Spread" } },
            { { "ChorusType", "Chorus" }, { "ChorusMix", "Mix" }, { "ChorusRate", "Rate" }, { "ChorusDepth", "Depth" },
              { "ChorusDelay", "Delay" }, { "ChorusFeedback", "Fdbk" }, { "ChorusLfoShape", "LFO" },
              { "ChorusXOver", "X-Over" } },
            { { "DelayMode", "Delay" }, { "DelaySend", "Send" }, { "DelayTime", "Time" }, { "DelayFeedback", "Fdbk" },
              { "DlyRateRevDecay", "Rate" }, { "DlyDepth", "Depth" }, { "DelayColor", "Color" }, { "DelayClock", "Clock" },
              { "DelayType", "Type" } },
            { { "ReverbMode", "Reverb" }, { "ReverbSend", "Send" }, { "ReverbType", "Type" }, { "ReverbTime", "Time" },
              { "ReverbDamping", "Damp" }, { "ReverbColor", "Color" }, { "ReverbPredelay", "Predelay" },
              { "ReverbFeedback", "Fdbk" } },
            { { "LoweqFrequency", "Low F" }, { "LoweqGain", "Low" }, { "MideqFrequency", "Mid F" }, { "MideqGain", "Mid" },
              { "MideqQFactor", "Mid Q" }, { "HigheqFrequency", "High F" }, { "HigheqGain", "High" } },
            { { "VocoderMode", "Vocoder" }, { "VocoderBalance", "Balance" }, { "VocoderBands", "Bands" },
              { "VocoderAttack", "Att" }, { "VocoderRelease", "Rel" }, { "InputMode", "Input" },
              { "InputSelect", "In Sel" }, { "InputRingmodulator", "In Ring" } },
            { { "Atomizer", "Granular" }, { "GranulatorGrains", "Grains" }, { "GranulatorSize", "Size" },
              { "GranulatorPosition", "Position" }, { "GranulatorPitch", "Pitch" } },
        };
        for (int row = 0; row < (int) layout.size(); ++row)
            for (const auto& [id, label] : layout[(size_t) row])
                r.push_back ({ id, label, row });
        return r;
    }();
    return rows;
}

// Takes range, default and kind from the processor's own parameter table, so a knob covers the
// same plain values as the parameter it drives. Only the label and the row come from the stage
// tables.
ParamInfo makePatchParamInfo (const StageRow& stageRow)
{
    const auto* row = findPatchParameterRow (stageRow.id);
    const auto id = stageParamId (stageRow.id);
    // An id the table does not know still gets a knob, with a plain 0 to 127 range and default 0,
    // so a misspelt id shows up as a generic control and not as an error.
    if (row == nullptr)
        return ParamInfo (id, stageRow.label, 0.0f, 127.0f, 0.0f, stageRow.row, {}, false, 1.0f);
    if (row->kind == PatchParameterKind::choice)
    {
        const auto texts = fitValueList (getValueTextList (row->valueList), row->minValue, row->maxValue, true);
        // The default becomes an index into the list, which starts at minValue: with a minimum of
        // 1 and a default of 3 the index is 2, held to 1 if the list has only two entries. The
        // inner jmax keeps the upper limit at 0 for an empty list, where size - 1 would be below
        // the lower limit.
        const int def = juce::jlimit (0, juce::jmax (0, texts.size() - 1), row->defaultValue - row->minValue);
        // A list of one or two entries is a stepped control, a longer one a choice.
        if (texts.size() < 3)
            return ParamInfo::makeStepped (id, stageRow.label, texts, def, stageRow.row);
        return ParamInfo::makeChoice (id, stageRow.label, texts, def, stageRow.row, 2);
    }
    return ParamInfo (id, stageRow.label, (float) row->minValue, (float) row->maxValue,
                      (float) row->defaultValue, stageRow.row, {}, false, 1.0f);
}

// Fills in what both modules share; ports and description are left to the callers. The part name
// ends up in the module id, which explodeWavelornToPatch() spells out in full, so the two must
// agree. `n` only orders the modules: 400 for the voice, 401 for the effects.
ModuleInfo stageModuleInfo (const juce::String& part, const juce::String& partName, int category, int n,
                            const std::vector<StageRow>& rows)
{
    ModuleInfo info;
    info.id = "plugin.wavelorn." + part;
    info.name = ::brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = 400 + n;
    info.colour = ::brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    for (const auto& row : rows)
        info.params.push_back (makePatchParamInfo (row));
    return info;
}
} // namespace

// The port order matters to the audio code: WavelornVoiceModule looks up the first Mod output only
// and reaches the others by adding k.
ModuleInfo wavelornVoiceModuleInfo()
{
    auto info = stageModuleInfo ("voice", "Voice", soundGeneration, 0, voiceRows());
    info.description
        = "Wavelorn's voices, played by its Original engine: three oscillators (classic, Multi Saw, wavetable, "
          "formant...), sub, ring and noise, two filters with saturation, filter and amp envelopes, three LFOs, unison, "
          "the arpeggiator, the modulation matrix and the note layers - summed at the patch volume, as the plugin hands "
          "them to its effects rack. The seven Mod outputs are the matrix's effect destinations, for the Wavelorn "
          "Effects. Audio In is its Input oscillator and envelope follower. The matrix slots, arpeggiator steps and note "
          "layers come with the module (saved in the patch).";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioIn ("audioIn", "Audio In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // Added in one unbroken run in array order. A port slipped in between would shift the later
    // signals onto the wrong outputs.
    for (int k = 0; k < numStageModulations; ++k)
        info.ports.push_back (PortInfo::controlOut (stageModulationPorts[k], juce::String ("Mod ") + modulationNames[k]));
    return info;
}

// The Mod inputs carry the same ids as the voice module's Mod outputs, which lets
// explodeWavelornToPatch() connect them by one name for both ends.
ModuleInfo wavelornEffectsModuleInfo()
{
    auto info = stageModuleInfo ("effects", "Effects", effects, 1, effectRows());
    info.description
        = "Wavelorn's effects rack, run by its Original engine: distortion and character, the filter bank (comb, vowel, "
          "filters), phaser, chorus, delay, reverb, EQ, vocoder and granulator, then the output stage (DC block, soft "
          "limit) and the master Volume. Voice In takes the Wavelorn Voice; the Mod inputs are the matrix's effect "
          "amounts (from the Voice, or any modulation). Audio In is the vocoder's modulator and the Input section.";
    info.ports = { PortInfo::audioIn ("busIn", "Voice In"), PortInfo::audioIn ("audioIn", "Audio In") };
    // Also one unbroken run, since process() reads input firstModIn + k for signal k.
    for (int k = 0; k < numStageModulations; ++k)
        info.ports.push_back (PortInfo::controlIn (stageModulationPorts[k], juce::String ("Mod ") + modulationNames[k]));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    // Added by hand because it is not in effectRows(). The default of 12 dB is what
    // stateForOriginalEngine() makes of a native master volume of 0 dB.
    info.params.push_back (ParamInfo (stageParamId ("MasterVolume"), "Volume", -24.0f, 24.0f, 12.0f, 9, "dB"));
    return info;
}

//==============================================================================
WavelornStageModule::WavelornStageModule (int stageMode) : InstanceModule (pluginId), mode (stageMode)
{
    // The base class has already made the processor by now. The flag is cleared before the engine
    // switch at the end of the constructor, so that switch already runs with it off.
    if (getWavelorn() == nullptr)
        processor.reset(); // another processor under the id: the module passes silence
    else
        getWavelorn()->writesSharedEngineFlag = false;
    forceOriginalEngine();
}

// Null when there is no processor or when it is of another type; the cast is made anew on each
// call, so the result follows whatever `processor` holds.
WavelornProcessor* WavelornStageModule::getWavelorn() const noexcept
{
    return dynamic_cast<WavelornProcessor*> (processor.get());
}

juce::AudioProcessorValueTreeState* WavelornStageModule::parameterTree() const
{
    auto* wavelorn = getWavelorn();
    return wavelorn != nullptr ? &wavelorn->parameters : nullptr;
}

// Switches only when the normalised value is below 0.5, so a processor already on this engine
// sends no parameter change to its listeners. Called from the constructor and again after each
// restored state, because a state can bring back the other engine.
void WavelornStageModule::forceOriginalEngine()
{
    if (auto* w = getWavelorn())
        if (auto* engine = w->parameters.getParameter ("EngineMode"); engine != nullptr && engine->getValue() < 0.5f)
            engine->setValueNotifyingHost (1.0f);
}

void WavelornStageModule::prepare (double newSampleRate)
{
    InstanceModule::prepare (newSampleRate);
    if (auto* w = getWavelorn())
    {
        // The callback lock is the one JUCE hosts hold around processBlock, so the mode does not
        // change in the middle of a block run under it. Both renderInstance() versions set their
        // mode again before rendering.
        const juce::ScopedLock sl (w->getCallbackLock());
        w->originalEngine.stageMode = mode;
    }
}

// Works on the processor's own state as XML: each PARAM entry that belongs to one of this module's
// knobs gets the knob's value, the rest stay as the processor wrote them. The result is Base64
// text, or empty without a processor or module description.
juce::String WavelornStageModule::saveExtraState() const
{
    auto* w = getWavelorn();
    if (w == nullptr || info == nullptr)
        return {};
    juce::MemoryBlock state;
    w->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // A state that does not read as XML is saved untouched, since there are no entries to replace.
    if (xml == nullptr)
        return state.toBase64Encoding();
    // Maps a processor id to the position of its parameter in info->params, which is also its
    // position in `knobs`.
    std::map<juce::String, size_t> byId;
    for (size_t i = 0; i < info->params.size(); ++i)
        byId[processorParamId (info->params[i].id)] = i;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        // Entries without a knob here keep the processor's value: EngineMode in both modules, for
        // example, or MasterVolume in the voice module. The size test covers a `knobs` list
        // shorter than the parameter list.
        const auto it = byId.find (child->getStringAttribute ("id"));
        if (it == byId.end() || it->second >= knobs.size())
            continue;
        if (auto* p = ::brimvale::plugins::findPluginParameter (*w, it->first))
        {
            // The knob is snapped to a legal value and then taken through the 0..1 form and back,
            // so the stored number carries the rounding of a value set through the parameter. On a
            // range with steps of 1, a knob at 63.4 is stored as 63.
            const auto& range = p->getNormalisableRange();
            const float plain = range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (knobs[it->second])));
            child->setAttribute ("value", plain);
        }
    }
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out.toBase64Encoding();
}

//==============================================================================
WavelornVoiceModule::WavelornVoiceModule() : WavelornStageModule (1) {}

// Looks up the port index once, so that the audio code need not search by name, and empties both
// sets of buffers so that no modulation from before the preparation is sent out.
void WavelornVoiceModule::prepare (double newSampleRate)
{
    WavelornStageModule::prepare (newSampleRate);
    firstModOut = info != nullptr ? info->getOutputIndex (stageModulationPorts[0]) : -1;
    for (auto& s : staging)
        s.fill (0.0f);
    for (auto& r : rings)
        r.fill (0.0f);
}

// Renders one block of voices. The engine writes its modulation into `staging`, and only checked
// values are copied to `rings`, which afterSample() plays out. getWavelorn() must not be null
// here, as the result is used without a test.
void WavelornVoiceModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* w = getWavelorn();
    float* taps[numStageModulations];
    for (int k = 0; k < numStageModulations; ++k)
    {
        // Cleared for each block, so a signal the engine leaves unwritten reads as zero and not as
        // the previous block's values.
        staging[(size_t) k].fill (0.0f);
        taps[k] = staging[(size_t) k].data();
    }
    // Mode, taps and the volume switch must be in place before processBlock, which is the call
    // that uses them.
    w->originalEngine.stageMode = 1;
    w->originalEngine.voiceStageTaps = taps;
    // The voices leave at the patch volume; the master volume is the effects'.
    w->applyMasterVolume = false;
    w->processBlock (buffer, midi);
    // `taps` is a local array, so the engine must not keep its address after this function
    // returns.
    w->originalEngine.voiceStageTaps = nullptr;
    for (int k = 0; k < numStageModulations; ++k)
        for (int i = 0; i < blockSize; ++i)
        {
            // A NaN or infinity is replaced by zero here, before it can reach any module connected
            // to a Mod output.
            const float v = staging[(size_t) k][(size_t) i];
            rings[(size_t) k][(size_t) i] = std::isfinite (v) ? v : 0.0f;
        }
}

// Sends out the modulation for position `p` of the block, which must lie within 0 to blockSize - 1
// as it indexes the rings directly. Does nothing when the Mod outputs were not found.
void WavelornVoiceModule::afterSample (StereoFrame* out, int p)
{
    if (firstModOut < 0)
        return;
    for (int k = 0; k < numStageModulations; ++k)
    {
        // Signal k goes to output firstModOut + k, the same value left and right: k = 2 is
        // modBankReso, two ports after modDist. The reference lets the slot be emptied once it has
        // been read.
        auto& ring = rings[(size_t) k][(size_t) p];
        out[firstModOut + k] = { ring, ring };
        // A block that could not be rendered gives no stale modulation.
        ring = 0.0f;
    }
}

//==============================================================================
WavelornEffectsModule::WavelornEffectsModule() : WavelornStageModule (2) { acceptsMidiInput = false; }

// Starts the module's own block count from zero together with the base class's preparation, and
// clears the collected input so that the first block holds no samples from an earlier run.
void WavelornEffectsModule::prepare (double newSampleRate)
{
    WavelornStageModule::prepare (newSampleRate);
    busIndex = info != nullptr ? info->getInputIndex ("busIn") : -1;
    firstModIn = info != nullptr ? info->getInputIndex (stageModulationPorts[0]) : -1;
    busLeft.fill (0.0f);
    busRight.fill (0.0f);
    for (auto& m : modIn)
        m.fill (0.0f);
    position = 0;
}

// Collects one sample of the voice bus and of each modulation signal into the slot at `position`,
// then lets the base class handle the rest. After blockSize calls the arrays hold a full block for
// renderInstance().
void WavelornEffectsModule::process (const StereoFrame* in, StereoFrame* out)
{
    const auto p = (size_t) position;
    // Applied to whatever is wired in, because one NaN fed into an effect with feedback can stay
    // in its memory and silence or spoil all later output.
    const auto clean = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    if (busIndex >= 0)
    {
        busLeft[p] = clean (in[busIndex].left);
        busRight[p] = clean (in[busIndex].right);
    }
    // Modulation is a single signal, so only the left side of a stereo input is used.
    if (firstModIn >= 0)
        for (int k = 0; k < numStageModulations; ++k)
            modIn[(size_t) k][p] = clean (in[firstModIn + k].left);
    // Wraps after the last slot: with blocks of 32, position 31 is followed by 0 and the next
    // block overwrites the old one.
    if (++position >= blockSize)
        position = 0;
    // Comes last, so that a block rendered inside this call already finds the current sample in
    // the arrays.
    InstanceModule::process (in, out);
}

// Runs the effects on the block gathered by process(). The voice signal reaches the engine through
// effectsStageInput, while `buffer` brings in the separate Audio In and takes the result. As in
// the voice module, getWavelorn() must not be null.
void WavelornEffectsModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* w = getWavelorn();
    // The audio input feeds the vocoder's modulator and the Input section.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* d = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
    }
    // These point straight at the member arrays, so nothing is copied; process() must not write to
    // them until processBlock has returned, which holds as both run in turn on the audio thread.
    const float* voice[2] = { busLeft.data(), busRight.data() };
    const float* taps[numStageModulations];
    for (int k = 0; k < numStageModulations; ++k)
        taps[k] = modIn[(size_t) k].data();
    // Any events are dropped, so the hidden processor gets no notes; the module does not accept
    // MIDI either.
    midi.clear();
    w->originalEngine.stageMode = 2;
    w->originalEngine.effectsStageInput = voice;
    w->originalEngine.effectsStageTaps = taps;
    w->processBlock (buffer, midi);
    // Both pointers refer to local arrays that end with this function, so they are cleared before
    // it returns.
    w->originalEngine.effectsStageInput = nullptr;
    w->originalEngine.effectsStageTaps = nullptr;
}

//==============================================================================
juce::MemoryBlock stateForOriginalEngine (const juce::MemoryBlock& state)
{
    // Anything that does not read as XML is handed back byte for byte.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return state;
    // Finds the first entry with each id, looking at direct children of the root only; a later
    // duplicate is left as it is.
    juce::XmlElement* engine = nullptr;
    juce::XmlElement* master = nullptr;
    for (auto* child : xml->getChildIterator())
    {
        if (engine == nullptr && child->getStringAttribute ("id") == "EngineMode")
            engine = child;
        if (master == nullptr && child->getStringAttribute ("id") == "MasterVolume")
            master = child;
    }
    // A missing or non-finite engine value counts as the native engine, so the master volume is
    // raised in those cases too.
    const double engineValue = engine != nullptr ? engine->getDoubleAttribute ("value") : 0.0;
    // A state already on the modelled engine is returned unchanged. Where the state has an
    // EngineMode entry, this also keeps a second pass from adding the 12 dB again.
    if (engine != nullptr && std::isfinite (engineValue) && engineValue >= 0.5)
        return state;
    if (engine != nullptr)
        engine->setAttribute ("value", 1.0);
    if (master != nullptr)
    {
        // A master of -20 dB becomes -8, while 18 would give 30 and is held to 24. A value that is
        // not finite is taken as 0 and ends up at 12.
        const double db = master->getDoubleAttribute ("value");
        master->setAttribute ("value", juce::jlimit (-24.0, 24.0, (std::isfinite (db) ? db : 0.0) + 12.0));
    }
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

::brimvale::plugins::PatchPorts explodeWavelornToPatch (BrimvaleZuzaderAudioProcessor& patch,
                                                         juce::AudioProcessor& source, juce::Point<int> origin)
{
    // The source is only read: its state is copied and converted, and the new modules are set from
    // the copy.
    juce::MemoryBlock state;
    source.getStateInformation (state);
    state = stateForOriginalEngine (state);

    // Lives until the function returns, so adding, setting and connecting the modules all happen
    // within one batch.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    ::brimvale::plugins::PatchPlacer placer (patch, origin);
    // The second module is placed 1400 units to the right of the first, both measured from
    // `origin`.
    const int voice = placer.add ("plugin.wavelorn.voice", 0, 0);
    const int fx = placer.add ("plugin.wavelorn.effects", 1400, 0);
    // Both modules get the whole state, as each runs a complete processor. A module that could not
    // be placed, or that has no Wavelorn processor, is skipped.
    for (const int id : { voice, fx })
        if (auto* module = dynamic_cast<WavelornStageModule*> (placer.getModule (id));
            module != nullptr && module->getWavelorn() != nullptr)
        {
            // The state has to go in before the knobs are read back from the processor. Without
            // the copy the knobs would keep their own values, and saveExtraState() would write
            // those over the restored ones.
            module->restoreExtraState (state.toBase64Encoding());
            placer.copyParamsFromPlugin (id, *module->getWavelorn(),
                                         [] (const ParamInfo& param) { return processorParamId (param.id); });
        }
    // Joins the two halves again: the audio into the effects bus, and each Mod output to the input
    // of the same name.
    placer.connect (voice, "audioOut", fx, "busIn");
    for (const auto* port : stageModulationPorts)
        placer.connect (voice, port, fx, port);

    ::brimvale::plugins::PatchPorts ports;
    ports.name = "Wavelorn";
    // The way in and out for whatever was connected to the single plugin. Sound leaves through the
    // effects only, but the audio input is listed for both modules, since the voices' Input
    // oscillator and the vocoder's modulator each take it.
    ports.audioOuts.push_back ({ fx, "audioOut" });
    ports.audioIns.push_back ({ voice, "audioIn" });
    ports.audioIns.push_back ({ fx, "audioIn" });
    ports.midiIns.push_back ({ voice, "midiIn" });
    return ports;
}

} // namespace brvl_wavelorn::wavelorn

using brvl_wavelorn::wavelorn::wavelornEffectsModuleInfo;
using brvl_wavelorn::wavelorn::wavelornVoiceModuleInfo;
using brvl_wavelorn::wavelorn::WavelornEffectsModule;
using brvl_wavelorn::wavelorn::WavelornVoiceModule;
// The macros are used at global scope with short names, which the using-declarations above make
// visible there.
BRIMVALE_REGISTER_MODULE (WavelornVoiceModule, wavelornVoiceModuleInfo)
BRIMVALE_REGISTER_MODULE (WavelornEffectsModule, wavelornEffectsModuleInfo)
