/*
 * Splits one plugin into two patch modules, a voice stage and an effects stage, each running its
 * own processor instance with a different render mode. The shared base class sets that mode,
 * passes on the tempo and calls processBlock; the voice module filters MIDI first, and the effects
 * module collects its input sample by sample and copies it into the block. Parameter rows link
 * each module's controls to the plugin's parameter indices. The builder at the end places both
 * modules, gives both the source plugin's state and wires voice into effects.
 */
#include "hosted/kestrel/stage/KestrelStageModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosting/PatchPlacer.h"

namespace brvl_kestrel
{
namespace
{
constexpr const char* pluginId = "kestrel";

// Turns the rows into parameters in list order, with the Init sound as defaults. The id comes from
// the index, as in "p82", because names such as "Semi" and "Level" repeat. A row's index is also
// the subscript into the defaults, so it must stay within 0 to 101.
ModuleInfo kestrelModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int n,
                              const std::vector<KestrelParamRow>& rows)
{
    ModuleInfo info;
    info.id = "plugin.kestrel." + suffix;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = 400 + n;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    ParameterValues defaults {};
    makeDefaultValues (defaults);
    for (const auto& row : rows)
        info.params.push_back (ParamInfo ("p" + juce::String (row.index), row.name, 0.0f, 1.0f,
                                          defaults[(size_t) row.index], row.group));
    return info;
}
} // namespace

// Each row is a parameter index, a label and a group number. No index here occurs in the effects
// list, so a parameter has its control on one module only.
const std::vector<KestrelParamRow>& kestrelVoiceParamRows()
{
    static const std::vector<KestrelParamRow> rows {
        { 0, "Osc 1", 0 },       { 4, "Semi", 0 },      { 82, "Level", 0 },       { 1, "Osc 2", 0 },
        { 5, "Semi", 0 },        { 83, "Level", 0 },    { 2, "Osc 3", 1 },        { 6, "Semi", 1 },
        { 84, "Level", 1 },      { 3, "Fat", 1 },       { 100, "Fat Voices", 1 }, { 101, "Drift", 1 },
        { 81, "Retrig", 1 },     { 9, "Filter", 2 },    { 7, "Cutoff", 2 },       { 8, "Reso", 2 },
        { 68, "Vel>Cut", 2 },    { 69, "Key>Cut", 2 },  { 10, "E1 Att", 3 },      { 11, "E1 Dec", 3 },
        { 12, "E1 Sus", 3 },     { 13, "E1 Rel", 3 },   { 14, ">Vol", 3 },        { 15, ">PWM", 3 },
        { 16, ">Cut", 3 },       { 17, ">Det", 3 },     { 18, "E2 Att", 4 },      { 19, "E2 Dec", 4 },
        { 20, "E2 Sus", 4 },     { 21, "E2 Rel", 4 },   { 22, ">Res", 4 },        { 23, ">PWM", 4 },
        { 24, ">Cut", 4 },       { 25, ">Pitch", 4 },   { 26, "LFO 1", 5 },       { 27, ">Det", 5 },
        { 28, ">PWM", 5 },       { 29, ">Cut", 5 },     { 30, "Retrig", 5 },      { 31, "LFO 2", 6 },
        { 32, ">Det", 6 },       { 33, ">PWM", 6 },     { 34, ">Cut", 6 },        { 35, "Retrig", 6 },
        { 36, "LFO 3", 7 },      { 37, ">Det", 7 },     { 38, ">PWM", 7 },        { 39, ">Cut", 7 },
        { 40, "Retrig", 7 },     { 45, "Arp", 8 },      { 47, "Mode", 8 },        { 48, "Speed", 8 },
        { 49, "Gate", 8 },       { 50, "Octaves", 8 },  { 46, "Retrig", 8 },      { 51, "Glide", 9 },
        { 52, "Time", 9 },       { 53, "Bend", 9 },     { 54, "Vib Rate", 9 },    { 56, "Vib Depth", 9 },
        { 55, "Voices", 9 },     { 92, "Mono", 9 },     { 58, "Drive", 10 },      { 59, "Volume", 10 },
        { 60, "Pan", 10 },       { 61, "Spread", 10 },  { 70, "Vel>Vol", 10 },    { 85, "Master", 10 },
        { 97, "Classic EQ", 10 }, { 71, "Gate", 11 },   { 62, "Contour", 11 },    { 63, "Speed", 11 },
        { 64, "Pattern", 11 },   { 66, "Stereo", 11 },  { 72, "Mix", 11 },
    };
    return rows;
}

const std::vector<KestrelParamRow>& kestrelEffectsParamRows()
{
    static const std::vector<KestrelParamRow> rows {
        { 73, "Delay", 0 },  { 74, "Mode", 0 }, { 41, "Mix", 0 },      { 42, "Time", 0 },
        { 43, "Feedback", 0 }, { 44, "Damp", 0 }, { 75, "Reverb", 1 }, { 76, "Mix", 1 },
        { 77, "Predelay", 1 }, { 78, "Room", 1 }, { 79, "Damp", 1 },   { 80, "Width", 1 },
    };
    return rows;
}

ModuleInfo kestrelVoiceModuleInfo()
{
    auto info = kestrelModuleInfo ("voice", "Voice", soundGeneration, 0, kestrelVoiceParamRows());
    info.description
        = "Kestrel's voices, played by the plugin's own engine: three oscillators with their fat copies and drift, the "
          "ladder filter in its thirteen types, two envelopes, three LFOs, glide, vibrato and the arpeggiator, through "
          "the amp's drive, the trance gate and the output EQ. The delay and the reverb are in Kestrel - Effects. The "
          "whole patch comes with the module (saved in the patch).";
    // buildKestrelModules() connects these ports by their ids, so a renamed port must be renamed
    // there too.
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ModuleInfo kestrelEffectsModuleInfo()
{
    auto info = kestrelModuleInfo ("effects", "Effects", effects, 1, kestrelEffectsParamRows());
    info.description = "Kestrel's delay (mono, stereo, ping-pong and cross, synced to the patch tempo) and its reverb, "
                       "run by the plugin's own engine. Audio In takes Kestrel - Voice, or anything.";
    // KestrelEffectsModule::prepare() and buildKestrelModules() look up "audioIn" by this text; if
    // it no longer matched, the effects would get silence.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

//==============================================================================
KestrelStageModule::KestrelStageModule (int stageMode) : InstanceModule (pluginId), mode (stageMode)
{
    if (getKestrel() == nullptr)
        processor.reset(); // another processor under the id: the module passes silence
    else
        getKestrel()->renderMode = mode;
}

// Null both when there is no processor and when it is of another type, so one test covers the two
// cases.
KestrelProcessor* KestrelStageModule::getKestrel() const noexcept
{
    return dynamic_cast<KestrelProcessor*> (processor.get());
}

juce::AudioProcessorValueTreeState* KestrelStageModule::parameterTree() const
{
    auto* kestrel = getKestrel();
    return kestrel != nullptr ? &kestrel->getParameterTree() : nullptr;
}

// The mode is written before the base class prepares the processor, and the lock is released in
// between. Afterwards the processor is left without a play head; the tempo reaches it through
// beforeBlock() instead.
void KestrelStageModule::prepare (double newSampleRate)
{
    if (auto* kestrel = getKestrel())
    {
        // The stage mode decides whether prepareToPlay sets up the resampler.
        const juce::ScopedLock sl (kestrel->getCallbackLock());
        kestrel->renderMode = mode;
    }
    InstanceModule::prepare (newSampleRate);
    if (processor != nullptr)
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->setPlayHead (nullptr);
    }
}

// Hands over the patch tempo anew for every block, so a tempo change is heard from the next block
// on.
void KestrelStageModule::beforeBlock()
{
    if (auto* kestrel = getKestrel())
        kestrel->tempoOverride = tempo;
}

// Needs a Kestrel processor, as the pointer is used untested; the constructor drops any other
// kind. Setting the mode again here means that a change made elsewhere cannot outlast the current
// block.
void KestrelStageModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* kestrel = getKestrel();
    kestrel->renderMode = mode;
    kestrel->processBlock (buffer, midi);
}

KestrelVoiceModule::KestrelVoiceModule() : KestrelStageModule (1)
{
    // Reserved up front so that filling the buffer in renderInstance() need not allocate while
    // audio runs, as long as the events fit.
    blockMidi.ensureSize (midiBufferBytes + noteOffReserveBytes);
}

// Copies the block's MIDI without its all-notes-off and all-sound-off messages, which become a
// direct call to the engine. The caller's buffer is left empty at the end.
void KestrelVoiceModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    blockMidi.clear();
    bool silence = false;
    for (const auto m : midi)
    {
        // The mask drops the channel, so 0xb3 counts as 0xb0 and the messages work on all 16
        // channels. Controller 123 is all notes off and 120 is all sound off. The size test comes
        // first, so that data[1] is read only when it exists.
        if (m.numBytes >= 2 && (m.data[0] & 0xf0) == 0xb0 && (m.data[1] == 123 || m.data[1] == 120))
        {
            silence = true;
            continue;
        }
        blockMidi.addEvent (m.data, m.numBytes, m.samplePosition);
    }
    // Done once, before the block is rendered, whatever the message's sample position. Notes in
    // the same block reach the engine afterwards and are not cut by it.
    if (silence)
        getKestrel()->getEngine().allNotesOff();
    KestrelStageModule::renderInstance (buffer, blockMidi);
    midi.clear();
}

// Mode 2 is the effects stage, as mode 1 is the voice stage; this one takes no MIDI.
KestrelEffectsModule::KestrelEffectsModule() : KestrelStageModule (2) { acceptsMidiInput = false; }

void KestrelEffectsModule::prepare (double newSampleRate)
{
    KestrelStageModule::prepare (newSampleRate);
    // With no module info the index is -1, which process() turns into silent input.
    inIndex = info != nullptr ? info->getInputIndex ("audioIn") : -1;
    inputLeft.fill (0.0f);
    inputRight.fill (0.0f);
    // Collecting starts again at the first sample, and the cleared arrays keep audio from before
    // the call out of the next block.
    position = 0;
}

void KestrelEffectsModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Collected here: the processor has no input bus for the block run to fill.
    inputLeft[(size_t) position] = inIndex >= 0 ? in[inIndex].left : 0.0f;
    inputRight[(size_t) position] = inIndex >= 0 ? in[inIndex].right : 0.0f;
    // The sample is stored and the position moved on before the base class runs, so a block
    // rendered inside that call already includes it. The position returns to 0 after blockSize
    // samples.
    position = (position + 1) % blockSize;
    InstanceModule::process (in, out);
}

// Any MIDI is dropped, and the collected input is placed in the buffer for the processor to work
// on in place. A mono buffer gets the left input only.
void KestrelEffectsModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    const int n = std::min (buffer.getNumSamples(), blockSize);
    buffer.copyFrom (0, 0, inputLeft.data(), n);
    if (buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, inputRight.data(), n);
    KestrelStageModule::renderInstance (buffer, midi);
}

//==============================================================================
brimvale::plugins::PatchPorts buildKestrelModules (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                                   juce::Point<int> origin)
{
    // Groups the edits below into one batch that lasts until the function returns.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int voice = placer.add ("plugin.kestrel.voice", 0, 0);
    const int fx = placer.add ("plugin.kestrel.effects", 1500, 0);
    // Both modules take the full plugin state, although each plays only its own stage. The state
    // must be adopted before the parameters are copied, because they are read from the module's
    // own processor. A module that is missing or has no Kestrel processor is skipped.
    for (const int id : { voice, fx })
        if (auto* module = dynamic_cast<KestrelStageModule*> (placer.getModule (id));
            module != nullptr && module->getKestrel() != nullptr)
        {
            brimvale::plugins::adoptPluginState (*module, source);
            placer.copyParamsFromPlugin (id, *module->getKestrel());
        }
    // The outside sees the pair as one unit: MIDI enters at the voice and audio leaves from the
    // effects.
    placer.connect (voice, "audioOut", fx, "audioIn");

    brimvale::plugins::PatchPorts ports;
    ports.name = "Kestrel";
    ports.audioOuts.push_back ({ fx, "audioOut" });
    ports.midiIns.push_back ({ voice, "midiIn" });
    return ports;
}
} // namespace brvl_kestrel

using brvl_kestrel::kestrelEffectsModuleInfo;
using brvl_kestrel::kestrelVoiceModuleInfo;
using brvl_kestrel::KestrelEffectsModule;
using brvl_kestrel::KestrelVoiceModule;
// The registration stands outside the namespace, so the using lines above bring in the class and
// info function names it is given.
BRIMVALE_REGISTER_MODULE (KestrelVoiceModule, kestrelVoiceModuleInfo)
BRIMVALE_REGISTER_MODULE (KestrelEffectsModule, kestrelEffectsModuleInfo)
