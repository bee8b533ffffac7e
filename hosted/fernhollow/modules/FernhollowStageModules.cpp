/*
 * Runs one slot of a private Fernhollow processor as a card, and describes the knobs and ports of
 * its two variants. prepare binds the card's knobs to the processor's parameters for all three
 * slots. process then watches the control inputs frame by frame, beforeBlock turns knobs, pitch,
 * gate and trigger into processor settings, and renderInstance renders the chosen slot or silence.
 * Parameters are written during the block without telling their listeners; atomic flags pass that
 * duty to a timer, which does it on the message thread.
 */
#include "hosted/fernhollow/modules/FernhollowStageModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/fernhollow/engine/FernhollowParameters.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_fernhollow
{
namespace
{
// The ids that exist once per slot in the processor. An id left out here counts as global: it gets
// no slot prefix and hostedParamId hands it to the base mapping instead of the tables.
const char* const slotIds[] = { "phony", "model", "on",     "level", "k0",     "k1",   "k2",   "k3",
                                "k4",    "k5",    "k6",     "k7",    "rate",   "phrase", "rhythm", "jitter",
                                "swing", "attack", "decay", "dur",   "pop",    "spread", "dist", "div",
                                "sync",  "elev",  "para",   "drawp", "drawa",  "drawd" };

const juce::StringArray offOn { "Off", "On" };

// Fills the knob list shared by both variants. The ids starting with "midi" must stay together at
// the end, because the field variant strips them from the back.
void addCardParams (ModuleInfo& info)
{
    auto& p = info.params;
    auto slot = ParamInfo::makeStepped ("slot", "Slot", { "1", "2", "3" }, 0, 0);
    slot.modulatable = false;
    p.push_back (slot);
    p.push_back (ParamInfo::makeChoice ("phony", "Class", { "Biophony", "Geophony", "Anthrophony" }, 0, 0, 2));
    p.push_back (ParamInfo ("model", "Model", 0.0f, 9.0f, 0.0f, 0, {}, false, 1.0f));
    p.push_back (ParamInfo::makeChoice ("on", "On", offOn, 1, 0, 1));
    p.push_back (ParamInfo ("level", "Level", 0.0f, 1.5f, 0.8f, 0));
    // Ids count from zero but labels from one, so "k0" is shown as P1 and "k7" as P8.
    for (int k = 0; k < 8; ++k)
        p.push_back (ParamInfo ("k" + juce::String (k), "P" + juce::String (k + 1), 0.0f, 1.0f, 0.5f, 1));
    p.push_back (ParamInfo ("rate", "Rate", 0.02f, 24.0f, 1.5f, 2, "Hz", true));
    p.push_back (ParamInfo ("phrase", "Phrase", 1.0f, 64.0f, 1.0f, 2, {}, true));
    p.push_back (ParamInfo ("rhythm", "Rhythm", 0.0f, 1.0f, 0.0f, 2));
    p.push_back (ParamInfo ("jitter", "Jitter", 0.0f, 1.0f, 0.25f, 2));
    p.push_back (ParamInfo ("swing", "Hold", -0.5f, 0.5f, 0.0f, 2));
    p.push_back (ParamInfo ("attack", "Attack", 0.0f, 1.0f, 0.08f, 2));
    p.push_back (ParamInfo ("decay", "Decay", 0.0f, 1.0f, 0.35f, 2));
    p.push_back (ParamInfo ("dur", "Duration", 0.02f, 4.0f, 0.5f, 2, "s", true));
    p.push_back (ParamInfo ("pop", "Population", 1.0f, 48.0f, 10.0f, 3, {}, false, 1.0f));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 1.0f, 0.6f, 3));
    p.push_back (ParamInfo ("dist", "Distance", 0.0f, 1.0f, 0.35f, 3));
    p.push_back (ParamInfo ("div", "Diversity", 0.0f, 1.0f, 0.35f, 3));
    p.push_back (ParamInfo ("sync", "Synchrony", 0.0f, 1.0f, 0.3f, 3));
    p.push_back (ParamInfo ("elev", "Elevation", 0.02f, 30.0f, 0.15f, 3, "m", true));
    p.push_back (ParamInfo ("para", "Parallax", 0.05f, 1.0f, 0.5f, 3));
    p.push_back (ParamInfo::makeChoice ("drawp", "Draw Pitch", offOn, 0, 4, 1));
    p.push_back (ParamInfo::makeChoice ("drawa", "Draw Amp", offOn, 0, 4, 1));
    p.push_back (ParamInfo ("drawd", "Draw Depth", 0.0f, 1.0f, 0.5f, 4));
    p.push_back (ParamInfo ("temperature", "Temp", -5.0f, 42.0f, 22.0f, 4, "C"));
    p.push_back (ParamInfo ("humidity", "Humidity", 0.0f, 1.0f, 0.5f, 4));
    p.push_back (ParamInfo ("timeofday", "Time of Day", 0.0f, 1.0f, 0.75f, 4));
    p.push_back (ParamInfo ("niche", "Niche", 0.0f, 1.0f, 0.0f, 4));
    p.push_back (ParamInfo ("weather", "Weather", 0.0f, 1.0f, 0.45f, 4));
    p.push_back (ParamInfo::makeChoice ("midimode", "MIDI", { "Free Run", "Gated", "Gated + Pitch" }, 1, 5, 2));
    p.push_back (ParamInfo ("midiattack", "Attack", 0.001f, 8.0f, 0.35f, 5, "s", true));
    p.push_back (ParamInfo ("midirelease", "Release", 0.005f, 20.0f, 1.6f, 5, "s", true));
    p.push_back (ParamInfo ("midivel", "Velocity", 0.0f, 1.0f, 0.4f, 5));
    p.push_back (ParamInfo ("midiroot", "Root", 0.0f, 127.0f, 60.0f, 5, {}, false, 1.0f));
    p.push_back (ParamInfo ("midipitchamt", "Pitch Amt", 0.0f, 1.0f, 1.0f, 5));
}
} // namespace

ModuleInfo fernhollowStageModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int n)
{
    ModuleInfo info;
    info.id = "plugin.fernhollow." + suffix;
    info.name = brimvale::plugins::pluginPartDisplayName (fernhollowId, partName);
    info.category = category;
    info.sortOrder = 400 + n;
    info.colour = brimvale::plugins::makeHostedPluginInfo (fernhollowId).colour;
    return info;
}

ModuleInfo fernhollowSlotModuleInfo()
{
    auto info = fernhollowStageModuleInfo ("slot", "Slot", soundGeneration, 0);
    info.description = "One of Fernhollow's three slots, played by the plugin's own engine: a field of individuals of "
                       "one model (insects, frogs, birds; rain, wind, water; engines, bells...) with its physics "
                       "(P1..P8), its rhythm, its population and space, the acoustic niche and the weather. Midi In "
                       "opens its gate (and transposes it in Gated + Pitch). Its output goes to the Fernhollow "
                       "Habitat. The drawn curves come with the module.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    addCardParams (info);
    return info;
}

ModuleInfo fernhollowFieldModuleInfo()
{
    // Starts from the slot card's description so both variants share one knob list, then replaces
    // the id, name, text and ports.
    auto info = fernhollowSlotModuleInfo();
    info.id = "plugin.fernhollow.field";
    info.name = brimvale::plugins::pluginPartDisplayName (fernhollowId, "Field");
    info.description = "One of Fernhollow's three slots, played by the plugin's own engine: a field of individuals of "
                       "one model (insects, frogs, birds; rain, wind, water; engines, bells...) with its physics "
                       "(P1..P8), its rhythm, its population and space, the acoustic niche and the weather. Trig In "
                       "restarts its chorus (Fernhollow Gate's Trig Out), Gate In stops it while the gate is shut, "
                       "Pitch In transposes it in semitones. Its climate knobs follow a Fernhollow Climate module "
                       "when one is cabled to them.";
    info.ports = { PortInfo::controlIn ("gateIn", "Gate In"), PortInfo::controlIn ("trigIn", "Trig In"),
                   PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Stops at the first id from the back that does not start with "midi". That removes the six
    // MIDI knobs and leaves "weather" as the last one.
    while (! info.params.empty() && info.params.back().id.startsWith ("midi"))
        info.params.pop_back();
    return info;
}

bool isSlotParamId (const juce::String& id)
{
    for (auto* s : slotIds)
        if (id == s)
            return true;
    return false;
}

juce::String processorParamId (const juce::String& cardId, int slot)
{
    // For slot 2, "k3" becomes "s2_k3", while "weather" and "slot" come back unchanged.
    return isSlotParamId (cardId) ? "s" + juce::String (slot) + "_" + cardId : cardId;
}

//==============================================================================
FernhollowSlotModule::FernhollowSlotModule (bool fieldVariant) : InstanceModule (fernhollowId), field (fieldVariant)
{
    if (dynamic_cast<FernhollowAudioProcessor*> (processor.get()) == nullptr)
        processor.reset(); // another processor under the id: the card stays silent
    // The field is opened by its gate input, so only the slot variant listens to MIDI.
    acceptsMidiInput = ! field;
}

FernhollowAudioProcessor* FernhollowSlotModule::getFernhollow() const noexcept
{
    // The static cast is valid because the constructor drops a processor of any other type. The
    // result is null when there is no processor.
    return static_cast<FernhollowAudioProcessor*> (processor.get());
}

juce::String FernhollowSlotModule::hostedParamId (const ParamInfo& param) const
{
    // The slot's own parameters go through the per-slot tables; the base maps
    // only the global ones (climate and MIDI).
    if (param.id == "slot" || isSlotParamId (param.id))
        return {};
    return param.id;
}

// Binds the card's knobs to the parameters of all three slots in advance, so that changing slot
// later needs no lookup or allocation. It reallocates the tables and flags that beforeBlock and
// the timer use, so it must not run alongside either of them.
void FernhollowSlotModule::buildTables()
{
    // The timer callback walks the tables and flags, so it has to be stopped before they are
    // rebuilt.
    listenerPoll.stopTimer();
    slotParamIndex = findParamIndex ("slot");
    bool any = false;
    for (int s = 0; s < 3; ++s)
    {
        auto& table = tables[(size_t) s];
        table.clear();
        unheard[(size_t) s].reset();
        if (processor == nullptr || info == nullptr)
            continue;
        for (size_t i = 0; i < info->params.size(); ++i)
        {
            const auto& id = info->params[i].id;
            if (! isSlotParamId (id))
                continue;
            // Ids the processor does not know are left out. A table can then be shorter than the
            // card's knob list, which is why each entry keeps its own card index.
            if (auto* p = brimvale::plugins::kit::findPluginParameter (*processor, processorParamId (id, s)))
                table.push_back ({ p, (int) i, -1.0f });
        }
        // Flag i belongs to table entry i. The array has at least one element even for an empty
        // table, and the flags are stored explicitly because new may leave atomics without a
        // value.
        unheard[(size_t) s].reset (new std::atomic<bool>[juce::jmax ((size_t) 1, table.size())]);
        for (size_t i = 0; i < table.size(); ++i)
            unheard[(size_t) s][i].store (false);
        any = any || ! table.empty();
    }
    // Only the field needs this handle, to force free running in beforeBlock. The slot card keeps
    // its own "midimode" knob.
    midiModeParam = field && processor != nullptr ? brimvale::plugins::kit::findPluginParameter (*processor, "midimode")
                                                  : nullptr;
    midiModeUnheard.store (false);
    if (any || midiModeParam != nullptr)
        listenerPoll.startTimer (listenerPollMs);
}

void FernhollowSlotModule::announceSentValues()
{
    // The flag is cleared before the value is read. If the audio thread writes again in between,
    // it raises the flag anew and the next tick announces the later value, so the last change is
    // not lost.
    for (size_t s = 0; s < tables.size(); ++s)
        for (size_t i = 0; i < tables[s].size(); ++i)
            if (unheard[s][i].exchange (false, std::memory_order_acq_rel))
                tables[s][i].parameter->sendValueChangedMessageToListeners (tables[s][i].parameter->getValue());
    if (midiModeParam != nullptr && midiModeUnheard.exchange (false, std::memory_order_acq_rel))
        midiModeParam->sendValueChangedMessageToListeners (midiModeParam->getValue());
}

void FernhollowSlotModule::markUnsent() noexcept
{
    // Normalised values lie between 0 and 1, so -1 matches none of them and the next block sends
    // each finite value again.
    for (auto& table : tables)
        for (auto& b : table)
            b.lastSent = -1.0f;
}

// Clamps the slot to 0..2 and forgets what was sent, since the new slot's table may hold values
// from the last time it was in use.
void FernhollowSlotModule::selectSlot (int slot) noexcept
{
    slotIndex = juce::jlimit (0, 2, slot);
    markUnsent();
}

void FernhollowSlotModule::prepare (double newSampleRate)
{
    InstanceModule::prepare (newSampleRate);
    buildTables();
    if (info != nullptr)
    {
        // The slot card has none of these ports, so each use of an index first checks that it is
        // not negative.
        gateInIndex = info->getInputIndex ("gateIn");
        trigInIndex = info->getInputIndex ("trigIn");
        pitchInIndex = info->getInputIndex ("pitchIn");
    }
    // Takes the slot from the knob before the first block, so that block already uses the right
    // table.
    if (slotParamIndex >= 0)
        slotIndex = juce::jlimit (0, 2, (int) std::round (knobs[(size_t) slotParamIndex]));
    markUnsent();
    position = 0;
    lastTrig = 0.0f;
    transposeSemitones = 0.0f;
    restartPending = gateSeen = silentBlock = false;
}

// Gathers the control inputs on each frame and leaves their use to beforeBlock. This must happen
// before the base call, which may start a block on this very frame.
void FernhollowSlotModule::process (const StereoFrame* in, StereoFrame* out)
{
    if (field)
    {
        float t = 0.0f;
        if (trigInIndex >= 0 && inputConnected[trigInIndex])
        {
            t = in[trigInIndex].left;
            // Only a rise through 0.5 asks for a restart, so a held trigger fires once. Several
            // rises within a block merge into one restart.
            if (t > 0.5f && lastTrig <= 0.5f)
                restartPending = true;
        }
        // Without a cable this stores 0, so plugging in a trigger that is already high counts as a
        // rise.
        lastTrig = t;
        // One open frame is enough to mark the whole block as open, so a short gate between block
        // edges is not missed.
        if (gateInIndex >= 0 && inputConnected[gateInIndex] && in[gateInIndex].left > 1.0e-4f)
            gateSeen = true;
        // Pitch is sampled once per block, on its first frame; without a cable the transposition
        // is zero.
        if (position == 0)
            transposeSemitones = pitchInIndex >= 0 && inputConnected[pitchInIndex] ? in[pitchInIndex].left : 0.0f;
    }
    position = (position + 1) % blockSize;
    InstanceModule::process (in, out);
}

// Sends changed knobs to the processor, then, for the field only, applies pitch, gate and restart.
// silentBlock is decided here for the renderInstance call that follows.
void FernhollowSlotModule::beforeBlock()
{
    auto* fern = getFernhollow();
    if (slotParamIndex >= 0)
    {
        const int s = juce::jlimit (0, 2, (int) std::round (knobs[(size_t) slotParamIndex]));
        if (s != slotIndex)
            selectSlot (s);
    }
    auto& table = tables[(size_t) slotIndex];
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto& b = table[i];
        const float v = getParamValue (b.cardIndex);
        // Snapping before normalising means a knob that moves within one step of a stepped
        // parameter gives the same n and sends nothing.
        const float n = b.parameter->convertTo0to1 (b.parameter->getNormalisableRange().snapToLegalValue (v));
        // The finite check also stops NaN, which would never equal lastSent and so would be sent
        // on every block.
        if (n == b.lastSent || ! std::isfinite (n))
            continue;
        b.parameter->setValue (n);
        b.lastSent = n;
        // Raised after the value is written, with release order, so the timer that sees the flag
        // also sees the new value.
        unheard[(size_t) slotIndex][i].store (true, std::memory_order_release);
    }

    silentBlock = false;
    if (! field)
        return;
    // A state handed to the processor can bring back a gated mode, so this is checked on every
    // block and not just once.
    if (midiModeParam != nullptr && midiModeParam->getValue() != 0.0f)
    {
        midiModeParam->setValue (0.0f); // the field always runs free; the gate card gates it
        midiModeUnheard.store (true, std::memory_order_release);
    }
    // Semitones become a frequency ratio: 12 gives 2, -12 gives 0.5 and 0 gives 1.
    fern->externalTranspose.store (std::exp2 (transposeSemitones / 12.0f));
    // With no gate cable the field always plays. Otherwise it is silent if no frame since the last
    // block had the gate open.
    silentBlock = gateInIndex >= 0 && inputConnected[gateInIndex] && ! gateSeen;
    gateSeen = false;
    // The restart is requested even when this block is silent, so a trigger that arrives with the
    // gate shut is not dropped.
    if (restartPending)
    {
        fern->requestPopulationRestart();
        restartPending = false;
        ++restartCount;
    }
}

void FernhollowSlotModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (silentBlock)
    {
        buffer.clear(); // the population does not advance while the gate is shut
        return;
    }
    // The mask has one bit per slot, so slot 2 passes 4 and the other two slots are not rendered.
    getFernhollow()->renderSlots (buffer, midi, 1u << (unsigned) slotIndex);
}

void FernhollowSlotModule::afterStateRestored()
{
    // The card's knobs win over the restored processor at the next block.
    markUnsent();
}
} // namespace brvl_fernhollow

namespace
{
using brvl_fernhollow::fernhollowFieldModuleInfo;
using brvl_fernhollow::fernhollowSlotModuleInfo;
using brvl_fernhollow::FernhollowFieldCard;
using brvl_fernhollow::FernhollowSlotCard;
} // namespace

// The registered types are the subclasses with default constructors, as FernhollowSlotModule
// itself has to be told which variant it is.
BRIMVALE_REGISTER_MODULE (FernhollowSlotCard, fernhollowSlotModuleInfo)
BRIMVALE_REGISTER_MODULE (FernhollowFieldCard, fernhollowFieldModuleInfo)
