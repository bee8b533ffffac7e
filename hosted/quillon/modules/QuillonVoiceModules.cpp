/*
 * Runs private Quillon processors behind two modules: one renders a whole Sound to three stereo
 * buses block by block, the other computes the pitch, position, amplitude and cutoff controls of
 * each voice. Knob values reach the processor through QuillonBindings, which sets parameters while
 * audio runs and leaves the listener calls to a message-thread timer. A changed Sound knob takes
 * the same route: the audio side notes it in wantedSound, and the timer calls applySound, which
 * rebinds under the processor's callback lock. The Voice module only tries that lock from its
 * audio and note methods, and keeps flags for voice work it could not do at once.
 */
#include "hosted/quillon/modules/QuillonVoiceModules.h"

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/ModuleState.h"
#include "hosted/quillon/QuillonCommon.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_quillon
{
using brimvale::plugins::kit::findPluginParameter;

namespace
{
// Timer period in milliseconds. It sets how long a changed Sound may wait for its bindings, and
// listeners for news of a parameter change.
constexpr int pollMs = 30;
using brimvale::plugins::blockMidiRoomBytes;

// One table row per numeric parameter, so that the Sound and Voice cards give the same id the same
// range and default.
struct NumericSpec
{
    const char* id;
    float min, max, def;
    const char* unit;
    // Passed to ParamInfo as the scale flag; set for the times, rates and cutoff, whose ranges
    // span several decades.
    bool log;
    // 0 means continuous. A step of 1 or more also makes QuillonBindings round the value before
    // sending it.
    float step;
};

// Ranges, units, scales, steps and defaults of the Sound's parameters, which
// the Voice card shares.
const NumericSpec numericSpecs[] = {
    { "low", 0, 127, 0, "", false, 1 },          { "high", 0, 127, 127, "", false, 1 },
    { "layerGain", 0, 1, 1, "", false, 0 },      { "oscMix", 0, 1, 0.5f, "", false, 0 },
    { "levelA", 0, 1, 1, "", false, 0 },         { "octaveA", -2, 2, 0, "", false, 1 },
    { "tuneA", -24, 24, 0, "st", false, 1 },     { "fineA", -100, 100, 0, "ct", false, 0 },
    { "panA", -1, 1, 0, "", false, 0 },          { "levelB", 0, 1, 1, "", false, 0 },
    { "octaveB", -2, 2, 0, "", false, 1 },       { "tuneB", -24, 24, 0, "st", false, 1 },
    { "fineB", -100, 100, 0, "ct", false, 0 },   { "panB", -1, 1, 0, "", false, 0 },
    { "detune", -100, 100, 0, "ct", false, 0 },  { "spread", 0, 50, 0, "ct", false, 0 },
    { "uniDetune", 0, 50, 0, "ct", false, 0 },   { "ringMod", 0, 1, 0, "", false, 0 },
    { "glide", 0, 4, 0, "s", true, 0 },          { "evoTime", 0.1f, 100, 4, "s", true, 0 },
    { "evoTimeB", 0.1f, 100, 4, "s", true, 0 },  { "evoMode", 0, 3, 0, "", false, 1 },
    { "evoModeB", 0, 3, 0, "", false, 1 },       { "waveStartA", 0, 1, 0, "", false, 0 },
    { "waveStartB", 0, 1, 0, "", false, 0 },     { "jumpProb", 0, 1, 0, "", false, 0 },
    { "waveModA", -1, 1, 0, "", false, 0 },      { "waveModB", -1, 1, 0, "", false, 0 },
    { "evoLFORate", 0.01f, 20, 0.3f, "Hz", true, 0 }, { "evoLFODepth", 0, 1, 0, "", false, 0 },
    { "keytrack", 0, 1, 0, "", false, 0 },       { "filterFreq", 20, 20000, 20000, "Hz", true, 0 },
    { "filterQ", 0.1f, 12, 0.707f, "", true, 0 }, { "filterEnvAmt", -1, 1, 0, "", false, 0 },
    { "filterKeytrack", -1, 1, 0, "", false, 0 }, { "filterLFODep", 0, 1, 0, "", false, 0 },
    { "twToFilter", -1, 1, 0, "", false, 0 },    { "grit", 0, 1, 0, "", false, 0 },
    { "bitCrush", 4, 16, 16, "", false, 0 },     { "attack", 0.001f, 8, 0.01f, "s", true, 0 },
    { "decay", 0.001f, 8, 0.3f, "s", true, 0 },  { "sustain", 0, 1, 0.8f, "", false, 0 },
    { "release", 0.001f, 8, 0.5f, "s", true, 0 }, { "ampVelAmt", 0, 1, 0.6f, "", false, 0 },
    { "attack2", 0.001f, 8, 0.01f, "s", true, 0 }, { "decay2", 0.001f, 8, 0.3f, "s", true, 0 },
    { "sustain2", 0, 1, 0.8f, "", false, 0 },    { "release2", 0.001f, 8, 0.5f, "s", true, 0 },
    { "filterAtt", 0.001f, 8, 0.01f, "s", true, 0 }, { "filterDec", 0.001f, 8, 0.5f, "s", true, 0 },
    { "filterSus", 0, 1, 0, "", false, 0 },      { "filterRel", 0.001f, 8, 0.5f, "s", true, 0 },
    { "twAmt", -1, 1, 0, "", false, 0 },         { "twAtt", 0.001f, 8, 0.01f, "s", true, 0 },
    { "twDec", 0.001f, 8, 1, "s", true, 0 },     { "twSus", 0, 1, 0, "", false, 0 },
    { "twRel", 0.001f, 8, 0.5f, "s", true, 0 },  { "lfoSpeed", 0.01f, 20, 1, "Hz", true, 0 },
    { "posLFODepth", 0, 1, 0, "", false, 0 },    { "pitchEnvAmt", -24, 24, 0, "st", false, 0 },
    { "pitchEnvDec", 0.001f, 4, 0.3f, "s", true, 0 }, { "stereoWidth", 0, 1, 0.5f, "", false, 0 },
    { "stereoPhase", 0, 1, 0, "", false, 0 },    { "bendRange", 0, 12, 2, "st", false, 1 },
};

// Choices and switches are matched by id first, then the numeric table is searched. An id added to
// a card needs an entry in one of the two, or it ends at the assertion below.
ParamInfo soundParam (const juce::String& id, const juce::String& name, int row)
{
    using brimvale::plugins::makeOffOnParam;
    if (id == "sound")
    {
        auto p = ParamInfo::makeStepped (id, name, { "1", "2", "3", "4" }, 0, row);
        // A new Sound means a rebind of all parameters on the message thread, which is too slow to
        // follow a modulation signal.
        p.modulatable = false;
        return p;
    }
    if (id == "busA" || id == "busB")
        return ParamInfo::makeChoice (id, name, { "Insert", "Dry" }, 0, row, 1);
    if (id == "oscAOn" || id == "oscBOn")
        return makeOffOnParam (id, name, 1, row);
    if (id == "mono")
        return makeOffOnParam (id, name, 0, row);
    if (id == "scanStyle")
        return ParamInfo::makeChoice (id, name, scanStyleNames(), 0, row, 2);
    if (id == "filterType")
        return ParamInfo::makeChoice (id, name, filterTypeNames(), 0, row, 2);
    // The default index 2 selects "Sine".
    if (id == "lfoShape")
        return ParamInfo::makeChoice (id, name,
                                      { "Triangle", "Sine+Tri", "Sine", "Rise Tri", "Rise Sine", "Saw", "Square",
                                        "Pos Ramp", "Noise" },
                                      2, row, 2);
    // The default index 1 selects "Curve 2".
    if (id == "velCurve")
        return ParamInfo::makeChoice (id, name,
                                      { "Curve 1", "Curve 2", "Curve 3", "Curve 4", "Fixed 64", "Fixed 127" }, 1,
                                      row, 2);
    for (const auto& s : numericSpecs)
        if (id == s.id)
            return ParamInfo (id, name, s.min, s.max, s.def, row, s.unit, s.log, s.step);
    jassertfalse;
    // Release builds carry on with a plain 0 to 1 knob for an unknown id.
    return ParamInfo (id, name, 0.0f, 1.0f, 0.0f, row);
}

// Meant only as an argument of paramsOf: the inner list refers to temporary storage and must not
// be kept after that call.
struct Row
{
    int row;
    std::initializer_list<std::pair<const char*, const char*>> params;
};

// Flattens the rows into one list. Reading order becomes the parameter index that the bindings
// use, so moving an entry changes its index as well as its place on the card.
std::vector<ParamInfo> paramsOf (std::initializer_list<Row> rows)
{
    std::vector<ParamInfo> params;
    for (const auto& r : rows)
        for (const auto& [id, name] : r.params)
            params.push_back (soundParam (id, name, r.row));
    return params;
}

// Rounds to the nearest integer, 2.6 to 3. An index outside the list, such as -1, gives 0 instead
// of a read past the knobs.
int roundedKnob (const brimvale::SynthModule& m, int index) noexcept
{
    return index >= 0 && index < m.getNumParams() ? (int) std::lround (m.knobs[(size_t) index]) : 0;
}

std::unique_ptr<juce::AudioProcessor> makePrivateQuillon()
{
    // The rate is only a starting value; QuillonVoiceModule::prepare sets the real one.
    auto made = brimvale::plugins::createHostedProcessor ("quillon", 48000.0);
    // A processor of another class is destroyed here, so the caller gets either a Quillon or null.
    if (dynamic_cast<QuillonAudioProcessor*> (made.get()) == nullptr)
        made.reset();
    return made;
}
} // namespace

juce::String quillonSoundParamId (const juce::String& moduleParamId, int sound)
{
    // The number is zero-based and limited to the existing Sounds: "low" for Sound index 2 gives
    // "soundLow2".
    const juce::String n (juce::jlimit (0, numSounds - 1, sound));
    if (moduleParamId == "low")
        return "soundLow" + n;
    if (moduleParamId == "high")
        return "soundHigh" + n;
    if (moduleParamId == "layerGain")
        return "soundGain" + n;
    if (moduleParamId == "busA")
        return "fxBusA" + n;
    if (moduleParamId == "busB")
        return "fxBusB" + n;
    // The other ids carry no Sound number and are the same for each Sound. That is why applySound
    // selects the edit Sound before it rebuilds the bindings.
    return moduleParamId;
}

ModuleInfo makeQuillonSoundInfo()
{
    auto info = quillonModuleInfo ("sound", "Sound", soundGeneration, 0);
    info.listed = false;
    info.description = "One of a Quillon Preset's four Sounds, played by Quillon's own engine: two transwave "
                       "oscillators scanning their wavetables along the evolution curves, with envelopes, filter, "
                       "LFO and the modulation matrix. Low / High Key and Level are its layer; Bus 1 / Bus 2 send "
                       "each oscillator to the insert effect or dry. Its three outputs go to the Quillon Bus. The "
                       "matrix, curves and wavetables come with the Sound (saved in the patch).";
    // The three outputs must keep this order, because afterSample fills port 0 from buffers 0 and
    // 1, port 1 from 2 and 3, and port 2 from 4 and 5.
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("dryOut", "Dry Out"),
                   PortInfo::audioOut ("insOut", "Insert Out"), PortInfo::audioOut ("revOut", "Reverb Out") };
    // "sound" has to stay first: QuillonBindings::rebuild starts at index 1 and would otherwise
    // skip a real parameter and look for one named "sound".
    info.params = paramsOf ({
        { 0, { { "sound", "Sound" }, { "low", "Low Key" }, { "high", "High Key" }, { "layerGain", "Level" } } },
        { 1, { { "busA", "Bus 1" }, { "busB", "Bus 2" }, { "oscAOn", "Osc 1" }, { "oscBOn", "Osc 2" },
               { "oscMix", "A/B Mix" } } },
        { 2, { { "levelA", "Level 1" }, { "octaveA", "Oct 1" }, { "tuneA", "Tune 1" }, { "fineA", "Fine 1" },
               { "panA", "Pan 1" } } },
        { 3, { { "levelB", "Level 2" }, { "octaveB", "Oct 2" }, { "tuneB", "Tune 2" }, { "fineB", "Fine 2" },
               { "panB", "Pan 2" } } },
        { 4, { { "detune", "Detune" }, { "spread", "Spread" }, { "uniDetune", "Uni Det" }, { "ringMod", "Ring" },
               { "glide", "Glide" } } },
        { 5, { { "evoTime", "Evo Time" }, { "evoTimeB", "Evo B" }, { "scanStyle", "Scan" } } },
        { 6, { { "evoMode", "Mode 1" }, { "evoModeB", "Mode 2" }, { "waveStartA", "Start 1" },
               { "waveStartB", "Start 2" }, { "jumpProb", "Jump" } } },
        { 7, { { "waveModA", "W.Mod 1" }, { "waveModB", "W.Mod 2" }, { "evoLFORate", "Evo LFO" },
               { "evoLFODepth", "Evo Dep" }, { "keytrack", "Key>Frame" } } },
        { 8, { { "filterType", "Filter" }, { "filterFreq", "Cutoff" }, { "filterQ", "Reso" },
               { "filterEnvAmt", "Env Amt" } } },
        { 9, { { "filterKeytrack", "F.Key" }, { "filterLFODep", "F.LFO" }, { "twToFilter", "TW>Filt" },
               { "grit", "Grit" }, { "bitCrush", "Bits" } } },
        { 10, { { "attack", "A 1" }, { "decay", "D 1" }, { "sustain", "S 1" }, { "release", "R 1" },
                { "ampVelAmt", "Vel" } } },
        { 11, { { "attack2", "A 2" }, { "decay2", "D 2" }, { "sustain2", "S 2" }, { "release2", "R 2" } } },
        { 12, { { "filterAtt", "F.A" }, { "filterDec", "F.D" }, { "filterSus", "F.S" }, { "filterRel", "F.R" } } },
        { 13, { { "twAmt", "TW Amt" }, { "twAtt", "TW A" }, { "twDec", "TW D" }, { "twSus", "TW S" },
                { "twRel", "TW R" } } },
        { 14, { { "lfoShape", "LFO" }, { "lfoSpeed", "LFO Rate" }, { "posLFODepth", "Pos LFO" } } },
        { 15, { { "pitchEnvAmt", "P.Env" }, { "pitchEnvDec", "P.Dec" }, { "stereoWidth", "Width" },
                { "stereoPhase", "B Phase" } } },
        { 16, { { "mono", "Mono" }, { "bendRange", "Bend" }, { "velCurve", "Vel Curve" } } },
    });
    return info;
}

ModuleInfo makeQuillonVoiceInfo()
{
    auto info = quillonModuleInfo ("voice", "Voice", utilities, 1);
    info.description = "The control of a Quillon Sound: per note, its envelopes, the evolution scans along the drawn "
                       "curves, the LFO and noise, the modulation matrix, pitch and the filter's cutoff - Quillon's "
                       "own engine, without the sound. Its outputs play two Quillon - Osc modules (Pitch, frame "
                       "Position, Amp) and two Quillon - Filter modules (Cutoff). Low / High Key is the Sound's key "
                       "zone. The curves and the matrix come with the module (saved in the patch).";
    // Four outputs per oscillator in the order of the values array in processVoice, oscillator 2
    // starting at port 4.
    info.ports = { PortInfo::controlOut ("pitchA", "Pitch 1"), PortInfo::controlOut ("posA", "Pos 1"),
                   PortInfo::controlOut ("ampA", "Amp 1"),     PortInfo::controlOut ("cutA", "Cutoff 1"),
                   PortInfo::controlOut ("pitchB", "Pitch 2"), PortInfo::controlOut ("posB", "Pos 2"),
                   PortInfo::controlOut ("ampB", "Amp 2"),     PortInfo::controlOut ("cutB", "Cutoff 2") };
    // "sound" comes first here too, for the same reason as in the Sound card. Parameters missing
    // from this list, such as the pans, buses and filter cutoff, get no binding, so the knobs
    // never overwrite what the processor holds for them.
    info.params = paramsOf ({
        { 0, { { "sound", "Sound" }, { "low", "Low Key" }, { "high", "High Key" }, { "oscAOn", "Osc 1" },
               { "oscBOn", "Osc 2" } } },
        { 1, { { "levelA", "Level 1" }, { "octaveA", "Oct 1" }, { "tuneA", "Tune 1" }, { "fineA", "Fine 1" },
               { "oscMix", "A/B Mix" } } },
        { 2, { { "levelB", "Level 2" }, { "octaveB", "Oct 2" }, { "tuneB", "Tune 2" }, { "fineB", "Fine 2" } } },
        { 3, { { "detune", "Detune" }, { "spread", "Spread" }, { "uniDetune", "Uni Det" }, { "bendRange", "Bend" },
               { "velCurve", "Vel Curve" } } },
        { 4, { { "evoTime", "Evo Time" }, { "evoTimeB", "Evo B" }, { "scanStyle", "Scan" } } },
        { 5, { { "evoMode", "Mode 1" }, { "evoModeB", "Mode 2" }, { "waveStartA", "Start 1" },
               { "waveStartB", "Start 2" }, { "jumpProb", "Jump" } } },
        { 6, { { "waveModA", "W.Mod 1" }, { "waveModB", "W.Mod 2" }, { "evoLFORate", "Evo LFO" },
               { "evoLFODepth", "Evo Dep" }, { "keytrack", "Key>Frame" } } },
        { 7, { { "filterEnvAmt", "F.Env" }, { "filterKeytrack", "F.Key" }, { "filterLFODep", "F.LFO" },
               { "twToFilter", "TW>Filt" } } },
        { 8, { { "attack", "A 1" }, { "decay", "D 1" }, { "sustain", "S 1" }, { "release", "R 1" },
               { "ampVelAmt", "Vel" } } },
        { 9, { { "attack2", "A 2" }, { "decay2", "D 2" }, { "sustain2", "S 2" }, { "release2", "R 2" } } },
        { 10, { { "filterAtt", "F.A" }, { "filterDec", "F.D" }, { "filterSus", "F.S" }, { "filterRel", "F.R" } } },
        { 11, { { "twAmt", "TW Amt" }, { "twAtt", "TW A" }, { "twDec", "TW D" }, { "twSus", "TW S" },
                { "twRel", "TW R" } } },
        { 12, { { "lfoShape", "LFO" }, { "lfoSpeed", "LFO Rate" }, { "posLFODepth", "Pos LFO" } } },
        { 13, { { "pitchEnvAmt", "P.Env" }, { "pitchEnvDec", "P.Dec" } } },
    });
    return info;
}

//==============================================================================
void QuillonBindings::rebuild (juce::AudioProcessor& processor, const ModuleInfo& info, int sound)
{
    // The entries point into the processor and must not outlive it. Both callers hold its callback
    // lock, as this replaces the list that send walks.
    list.clear();
    // Index 0, the Sound selector, is skipped, and ids the processor does not know are left out.
    // NaN equals nothing, so as a start value it cannot hold back the first send. Tune with its
    // step of 1 is marked as stepped; Fine with step 0 is not.
    for (size_t i = 1; i < info.params.size(); ++i)
        if (auto* parameter = findPluginParameter (processor, quillonSoundParamId (info.params[i].id, sound)))
            list.push_back ({ parameter, (int) i, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                              info.params[i].isSteppedType() || info.params[i].interval >= 1.0f });
    // Atomics cannot be moved, so a new array replaces the old one and drops its pending
    // announcements. It has at least one element even when nothing was bound.
    unannounced.reset (new std::atomic<bool>[std::max<size_t> (1, list.size())]);
    for (size_t i = 0; i < list.size(); ++i)
        unannounced[i].store (false);
}

// Pushes changed knobs into the processor without calling listeners. Two comparisons keep the
// usual case cheap: the knob value first, then the normalised value.
void QuillonBindings::send (const brimvale::SynthModule& module) noexcept
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto& b = list[i];
        float v = module.getParamValue (b.moduleIndex);
        // Rounded before the comparison, so a modulated value moving from 2.1 to 2.4 counts as no
        // change.
        if (b.stepped)
            v = std::round (v);
        // A value that is not finite is ignored, and the parameter keeps its last good one.
        if (! std::isfinite (v) || v == b.lastValue)
            continue;
        // Stored before the second test, so a value that snaps to the same legal step is not
        // converted again on the next call.
        b.lastValue = v;
        const float normalised = b.parameter->convertTo0to1 (b.parameter->getNormalisableRange().snapToLegalValue (v));
        if (normalised == b.lastNormalised || ! std::isfinite (normalised))
            continue;
        // The value only: the listeners hear of it on the message thread.
        b.parameter->setValue (normalised);
        b.lastNormalised = normalised;
        // Raised after setValue with release order, so when announce sees the flag it also sees
        // the new value.
        unannounced[i].store (true, std::memory_order_release);
    }
}

// Clears each flag before reading the value. A change that arrives in between raises the flag
// again and is reported on the next tick; several changes between two ticks become one message.
void QuillonBindings::announce()
{
    for (size_t i = 0; i < list.size(); ++i)
        if (unannounced[i].exchange (false, std::memory_order_acq_rel))
            list[i].parameter->sendValueChangedMessageToListeners (list[i].parameter->getValue());
}

//==============================================================================
QuillonSoundModule::QuillonSoundModule() : InstanceModule ("quillon")
{
    // The base class supplies the processor. One of another class is discarded, and the null
    // quillon then leads to silence in renderInstance.
    if ((quillon = dynamic_cast<QuillonAudioProcessor*> (processor.get())) == nullptr)
        processor.reset();
    poller.onTick = [this] { serviceMessageThread(); };
}

// Stops the timer before the members go, since its callback uses this object.
QuillonSoundModule::~QuillonSoundModule() { poller.stopTimer(); }

// Makes the private processor play and edit Sound n alone. It waits for the callback lock, so it
// belongs on the message thread or in preparation, not in the audio path.
void QuillonSoundModule::applySound (int n)
{
    n = juce::jlimit (0, numSounds - 1, n);
    if (quillon == nullptr)
        return;
    {
        const juce::ScopedLock sl (quillon->getCallbackLock());
        quillon->setEditSound (n);
        // Leaves exactly one Sound switched on: for n = 2 the four switches become 0, 0, 1, 0.
        for (int k = 0; k < numSounds; ++k)
            if (auto* on = findPluginParameter (*quillon, "soundOn" + juce::String (k)))
                on->setValueNotifyingHost (k == n ? 1.0f : 0.0f);
        // Comes after setEditSound, so that the fresh bindings send the knobs to the newly
        // selected Sound.
        if (info != nullptr)
            bindings.rebuild (*quillon, *info, n);
        // With both values equal, the next timer tick finds nothing left to apply.
        appliedSound = n;
        wantedSound = n;
    }
}

void QuillonSoundModule::serviceMessageThread()
{
    const int wanted = wantedSound.load();
    // A negative wantedSound means no request. The rebind runs before announce because it replaces
    // the list and flags that announce reads.
    if (wanted >= 0 && wanted != appliedSound.load())
        applySound (wanted);
    bindings.announce();
}

void QuillonSoundModule::prepare (double newSampleRate)
{
    InstanceModule::prepare (newSampleRate);
    if (info != nullptr)
        soundIndex = std::max (0, info->findParamIndex ("sound"));
    // Clears audio left from an earlier run, which afterSample would otherwise play before the
    // first render.
    for (auto& channel : output)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    if (quillon == nullptr)
        return;
    // Applied directly rather than through the timer, so the bindings exist before the first
    // block.
    applySound (roundedKnob (*this, soundIndex));
    poller.startTimer (pollMs);
}

void QuillonSoundModule::beforeBlock()
{
    const int s = juce::jlimit (0, numSounds - 1, roundedKnob (*this, soundIndex));
    // Rendering follows currentSound from this block on, while the rebind waits for the timer
    // because it takes a blocking lock and allocates.
    if (s != currentSound)
    {
        wantedSound = s;
        currentSound = s;
    }
    bindings.send (*this);
}

void QuillonSoundModule::renderInstance (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    // Six mono buffers in left and right pairs: dry, insert, reverb.
    float* buses[6];
    for (int c = 0; c < 6; ++c)
    {
        std::fill (std::begin (rendered[c]), std::end (rendered[c]), 0.0f);
        buses[c] = rendered[c];
    }
    // The first argument is a bit mask of Sounds: index 2 gives 1 << 2 = 4. A null processor or a
    // false result makes the whole block silent.
    const bool ok = quillon != nullptr && quillon->renderSounds (1 << juce::jlimit (0, 3, currentSound), midi, blockSize, buses);
    // Filters sample by sample, so a single value that is not finite becomes 0 and the rest of the
    // block is kept.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < blockSize; ++i)
            output[c][i] = ok && std::isfinite (rendered[c][i]) ? rendered[c][i] : 0.0f;
}

void QuillonSoundModule::afterSample (StereoFrame* out, int position)
{
    // Port 1, for example, reads buffers 2 and 3 as its left and right.
    for (int port = 0; port < 3; ++port)
        out[port] = { output[2 * port][position], output[2 * port + 1][position] };
    // A block the lock kept from rendering stays silent.
    if (position == blockSize - 1)
        for (auto& channel : output)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
}

// Restored state brings its own edit Sound and parameter values. Applying the knob's Sound again
// rebuilds the bindings, so the next block sends the card's knobs over them.
void QuillonSoundModule::afterStateRestored() { applySound (roundedKnob (*this, soundIndex)); }

//==============================================================================
QuillonVoiceModule::QuillonVoiceModule() : owned (makePrivateQuillon())
{
    // The unique pointer keeps ownership; this is a typed view of the same object, null when no
    // Quillon could be made.
    quillon = dynamic_cast<QuillonAudioProcessor*> (owned.get());
    // Reserved here and again in prepare, so that queueing MIDI needs no allocation on the audio
    // thread.
    pendingMidi.ensureSize (blockMidiRoomBytes);
    poller.onTick = [this] { serviceMessageThread(); };
}

QuillonVoiceModule::~QuillonVoiceModule() { poller.stopTimer(); }

// Unlike the Sound module it leaves the "soundOn" switches alone, because startVoice is given the
// Sound index directly.
void QuillonVoiceModule::applySound (int n)
{
    n = juce::jlimit (0, numSounds - 1, n);
    if (quillon == nullptr)
        return;
    // While this is held the audio side's tryEnter fails, and the affected voices output zeros
    // instead of waiting.
    const juce::ScopedLock sl (quillon->getCallbackLock());
    quillon->setEditSound (n);
    if (info != nullptr)
        bindings.rebuild (*quillon, *info, n);
    appliedSound = n;
    wantedSound = n;
}

void QuillonVoiceModule::serviceMessageThread()
{
    const int wanted = wantedSound.load();
    if (wanted >= 0 && wanted != appliedSound.load())
        applySound (wanted);
    bindings.announce();
}

void QuillonVoiceModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    if (info != nullptr)
    {
        soundIndex = std::max (0, info->findParamIndex ("sound"));
        // These four may stay negative when a parameter is absent; roundedKnob and
        // getReleaseSeconds then use 0.
        lowIndex = info->findParamIndex ("low");
        highIndex = info->findParamIndex ("high");
        releaseIndex = info->findParamIndex ("release");
        release2Index = info->findParamIndex ("release2");
    }
    std::fill (std::begin (samplesSinceBlock), std::end (samplesSinceBlock), 0);
    // A first guess until beginBlock has counted a real block.
    blockLength = 32;
    if (quillon == nullptr)
        return;
    {
        // The processor is released, given the new rate and prepared in one locked step, so no
        // voice call meets it half set up.
        const juce::ScopedLock sl (quillon->getCallbackLock());
        quillon->releaseResources();
        quillon->setRateAndBufferSizeDetails (newSampleRate, 32);
        quillon->prepareToPlay (newSampleRate, 32);
    }
    pendingMidi.ensureSize (blockMidiRoomBytes);
    applySound (roundedKnob (*this, soundIndex));
    poller.startTimer (pollMs);
}

// Queues everything but notes for the next beginBlock, at position 0. Status bytes 0x80 to 0x9f
// are note-off and note-on on any channel, so 0x93 is skipped and a controller at 0xb0 is kept.
void QuillonVoiceModule::handleMidi (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0 || (data[0] >= 0x80 && data[0] <= 0x9f))
        return; // notes come through the note hooks
    // The room is reserved ahead (hosting/BlockMidi.h) so that the audio
    // thread never grows the buffer; what still does not fit is counted.
    if (! brimvale::plugins::addMidiWithinRoom (pendingMidi, data, size, 0, blockMidiRoomBytes))
        ++midiLeftOut;
}

juce::String QuillonVoiceModule::getSubtitle() const
{
    const int messages = midiLeftOut.load();
    return messages > 0 ? " - " + brimvale::plugins::midiLeftOutText (messages) : juce::String();
}

// Does the once-per-block work before the voices run: notes a Sound change, measures the block
// length, then sends knobs and MIDI and prepares the engine.
void QuillonVoiceModule::beginBlock()
{
    if (quillon == nullptr)
        return;
    const int s = juce::jlimit (0, numSounds - 1, roundedKnob (*this, soundIndex));
    if (s != currentSound)
    {
        wantedSound = s;
        currentSound = s;
    }
    int n = 0;
    // No block length is passed in, so the previous block is measured by its busiest voice: counts
    // of 64, 64 and 20 give 64. If no voice ran, the last length stays.
    for (auto& count : samplesSinceBlock)
    {
        n = std::max (n, count);
        count = 0;
    }
    if (n > 0)
        blockLength = n;

    auto& lock = quillon->getCallbackLock();
    // When the lock is busy the flag stays false, and processVoice outputs zeros for the whole
    // block rather than reading controls that were not prepared.
    preparedThisBlock = lock.tryEnter();
    if (preparedThisBlock)
    {
        // Knobs and MIDI go in first, so that prepareVoiceBlock already works with them.
        bindings.send (*this);
        if (! pendingMidi.isEmpty())
            quillon->handleMidiBlock (pendingMidi, blockLength);
        quillon->prepareVoiceBlock (blockLength);
        lock.exit();
    }
    // Emptied in either case, so the reserved room is free for the next block.
    pendingMidi.clear();
}

// Only records the note. The start waits for setVelocity or, failing that, for the next
// processVoice, so that the velocity is known when the voice begins.
void QuillonVoiceModule::noteOn (int voice, int noteNumber, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    note[voice] = juce::jlimit (0, 127, noteNumber);
    startPending[voice] = true;
    // Drops leftover work for the slot's earlier note, which would otherwise end the new one.
    releasePending[voice] = killPending[voice] = false;
    // Used when no setVelocity arrives before the voice starts.
    velocity[voice] = 0.8f;
}

void QuillonVoiceModule::setVelocity (int voice, float v)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    velocity[voice] = v;
    if (quillon == nullptr)
        return;
    auto& lock = quillon->getCallbackLock();
    // If the lock is busy, startPending stays set and processVoice starts the voice later with the
    // velocity stored above.
    if (lock.tryEnter())
    {
        startPendingVoice (voice);
        lock.exit();
    }
}

// Under the lock.
void QuillonVoiceModule::startPendingVoice (int v)
{
    if (! startPending[v] || quillon == nullptr)
        return;
    // Cleared first, so that one noteOn starts the voice once, whichever caller gets here first.
    startPending[v] = false;
    const int lo = roundedKnob (*this, lowIndex), hi = roundedKnob (*this, highIndex);
    // Both ends of the key zone are included: with 60 to 72, note 72 plays and 73 does not. A note
    // outside it kills the voice, so nothing older keeps sounding in that slot.
    if (lo <= note[v] && note[v] <= hi)
        quillon->startVoice (v, juce::jlimit (0, numSounds - 1, currentSound), note[v], velocity[v]);
    else
        quillon->killVoice (v);
}

// Under the lock: what the note hooks could not do while the lock was busy.
void QuillonVoiceModule::runPendingVoiceWork (int v)
{
    // A kill also cancels a waiting release. Kill and start are not pending together, because
    // noteOn clears the one and resetVoice the other.
    if (killPending[v])
    {
        killPending[v] = releasePending[v] = false;
        quillon->killVoice (v);
    }
    startPendingVoice (v);
    if (releasePending[v])
    {
        releasePending[v] = false;
        quillon->releaseVoice (v);
    }
}

void QuillonVoiceModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // A note released before it could start is cancelled; the engine has no voice of that note to
    // release.
    const bool neverStarted = startPending[voice];
    startPending[voice] = false;
    if (quillon == nullptr || neverStarted)
        return;
    auto& lock = quillon->getCallbackLock();
    if (lock.tryEnter())
    {
        quillon->releaseVoice (voice);
        lock.exit();
    }
    else
        releasePending[voice] = true;
}

// Stops the voice at once, without its release. If the lock is busy, the kill waits for the
// voice's next processVoice.
void QuillonVoiceModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    startPending[voice] = releasePending[voice] = false;
    if (quillon == nullptr)
        return;
    auto& lock = quillon->getCallbackLock();
    if (lock.tryEnter())
    {
        quillon->killVoice (voice);
        lock.exit();
    }
    else
        killPending[voice] = true;
}

// Takes the longer of the two amplitude releases plus a 20 % margin: 0.5 s and 2 s give 2.4 s. The
// minimum is 0.05 * 1.2 = 0.06 s.
double QuillonVoiceModule::getReleaseSeconds() const
{
    const auto knob = [this] (int index) { return index >= 0 && index < getNumParams() ? knobs[(size_t) index] : 0.0f; };
    return std::max (0.05, (double) std::max (knob (release2Index), knob (releaseIndex))) * 1.2;
}

// The controls exist per voice only, so the call without a voice clears the eight outputs.
void QuillonVoiceModule::process (const StereoFrame*, StereoFrame* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = {};
}

void QuillonVoiceModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    // Zeros come first, so that each early return below leaves defined outputs.
    for (int i = 0; i < 8; ++i)
        out[i] = {};
    if (voice < 0 || voice >= maxVoices)
        return;
    // Counted before the checks, so beginBlock still learns the block length when the lock was
    // busy or there is no processor.
    ++samplesSinceBlock[voice];
    if (quillon == nullptr || ! preparedThisBlock)
        return;
    auto& lock = quillon->getCallbackLock();
    if (! lock.tryEnter())
        return;
    // Waiting kills, starts and releases go first, so the controls read next belong to the current
    // note.
    runPendingVoiceWork (voice);
    const auto c = quillon->computeVoiceControls (voice);
    // The controls are held in a local copy, so the conversion below runs without the lock.
    lock.exit();
    if (! c.valid)
        return;
    const double f0 = ::noteToFrequency (note[voice]);
    for (int k = 0; k < 2; ++k)
    {
        // The lower limits keep the division and the logarithm defined when a frequency is 0.
        const double ratio = std::max (c.frequency[k], 0.001) / std::max (f0, 0.001);
        // Pitch is the distance from the played note, with 60 semitones to one unit: a frequency
        // twice the note's gives 12 / 60 = 0.2.
        const float pitch = (float) (std::log2 (ratio) * 12.0 / 60.0);
        // Cutoff uses 5 octaves per unit, which the Filter multiplies back at 100 % Depth: 2
        // octaves leave here as 0.4 and become 2 again there.
        const float values[4] = { std::isfinite (pitch) ? pitch : 0.0f, c.framePosition[k], c.amplitude[k],
                                  c.cutoffOctaves[k] / 5.0f };
        for (int j = 0; j < 4; ++j)
        {
            const float v = std::isfinite (values[j]) ? values[j] : 0.0f;
            // Both channels carry the same control. Oscillator 2's position, with k = 1 and j = 1,
            // goes to port 5.
            out[4 * k + j] = { v, v };
        }
    }
}

// Saves the processor's whole state as Base64 text, including what has no knob on the card, such
// as the curves and the matrix. Without a processor the text is empty.
juce::String QuillonVoiceModule::saveExtraState() const
{
    if (quillon == nullptr)
        return {};
    juce::MemoryBlock state;
    quillon->getStateInformation (state);
    return state.toBase64Encoding();
}

void QuillonVoiceModule::restoreExtraState (const juce::String& text)
{
    juce::MemoryBlock state;
    // Text that does not decode, or decodes to nothing, leaves the present state untouched.
    if (quillon == nullptr || ! decodeMemoryBlockBase64 (text, state) || state.getSize() == 0)
        return;
    {
        const juce::ScopedLock sl (quillon->getCallbackLock());
        quillon->setStateInformation (state.getData(), (int) state.getSize());
    }
    // Runs after the state is in, so that the card's Sound knob decides the edit Sound and the
    // rebuilt bindings send the knobs again.
    applySound (roundedKnob (*this, soundIndex));
}
} // namespace brvl_quillon

namespace
{
using brvl_quillon::QuillonSoundModule;
using brvl_quillon::QuillonVoiceModule;
} // namespace

// Registers both classes under the descriptors built above; the unqualified names come from the
// using declarations.
BRIMVALE_REGISTER_MODULE (QuillonSoundModule, brvl_quillon::makeQuillonSoundInfo)
BRIMVALE_REGISTER_MODULE (QuillonVoiceModule, brvl_quillon::makeQuillonVoiceInfo)
