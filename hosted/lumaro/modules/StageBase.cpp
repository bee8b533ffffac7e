/*
 * Builds the descriptors of canvas modules from Lumaro's parameter details, then runs Lumaro
 * engines behind them, one engine per lane. A descriptor's params and bindings are parallel lists,
 * and the knobs and each lane's links use the same index. Note calls only set flags on a lane; its
 * next block render turns them into triggers. The canvas asks for one sample at a time while an
 * engine renders kStageBlock samples, so input is collected for a block and reaches the engine
 * with the following one. Lanes are only added while the module lives, and the busy flag keeps a
 * render from running beside a holder of the lock.
 */
#include "hosted/lumaro/modules/StageBase.h"

#include "hosted/lumaro/modules/CardCallbacks.h"
#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosting/PatchPlacer.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace brvl_lumaro::stages
{
//==============================================================================
// Descriptors

void StageInfoBuilder::add (ParamInfo param, ParamBinding binding)
{
    // A row holds five units, so a wider span is cut to 5 and zero or less becomes 1.
    const int span = juce::jlimit (1, 5, param.rowSpan);
    param.rowSpan = span;
    if (! param.hidden)
    {
        // Wraps when the span no longer fits. Spans 2, 2, 2 put two params in the first row (4
        // units) and the third, which would reach 6, in the next.
        if (used + span > 5 && used > 0)
        {
            ++row;
            used = 0;
        }
        used += span;
    }
    // The column field carries the row number. Hidden params get it too but use up no units.
    param.column = row;
    // Both lists grow together, because buildLane and applyControlLinks pair params, bindings and
    // links by index alone.
    target.info.params.push_back (std::move (param));
    target.bindings.push_back (std::move (binding));
}

void StageInfoBuilder::rowBreak()
{
    // A break on an empty row does nothing, so repeated breaks leave no blank row.
    if (used > 0)
    {
        ++row;
        used = 0;
    }
}

ModuleInfo makeStageInfo (const juce::String& partId, const juce::String& partName, int category, int order,
                          const juce::String& description)
{
    ModuleInfo info;
    info.id = "plugin.lumaro." + partId;
    info.name = brimvale::plugins::pluginPartDisplayName ("lumaro", partName);
    info.category = category;
    info.colour = brimvale::plugins::makeHostedPluginInfo ("lumaro").colour;
    info.sortOrder = order + 400;
    info.description = description;
    info.ownerId = "lumaro";
    return info;
}

void attachValueTexts (ParamInfo& p, const std::string& labelKey, const std::string& lumaroName)
{
    // The text functions below hold a reference to these details long after this call returns, so
    // the entry must outlive the parameter info.
    const ValueDetails& d = Parameters::getDetails (lumaroName);
    const auto endsWith = [&labelKey] (const char* tail) {
        const std::string t (tail);
        // The size test comes first because the subtraction is unsigned and would wrap for a key
        // shorter than the tail.
        return labelKey.size() >= t.size() && labelKey.compare (labelKey.size() - t.size(), t.size(), t) == 0;
    };
    // A unitless note-number cutoff reads as a frequency; one that names its
    // unit shows in that unit.
    if (d.valueScale == ValueDetails::kLinear && d.displayUnits.empty() && d.maximum >= 128.0f
        && (endsWith ("cutoff") || endsWith ("center")))
    {
        p.valueToText = [] (double v) { return lumaropatch::noteToFrequencyText (v); };
        p.textToValue = [] (const juce::String& t) { return lumaropatch::frequencyTextToNote (t); };
        return;
    }
    const juce::String unit = lumaropatch::unitTextFor (d);
    p.valueToText = [&d, unit] (double v) { return lumaropatch::valueToText (d, unit, v); };
    p.textToValue = [&d] (const juce::String& t) { return lumaropatch::textToValue (d, t); };
}

void addLumaroParam (StageInfoBuilder& b, const juce::String& canvasId, const std::string& lumaroName,
                     const std::string& labelKey, bool hidden, const juce::String& displayName)
{
    // An unknown name adds nothing, so the indices of later params move up by one. Look params up
    // by id instead of relying on a fixed index.
    if (! Parameters::isParameter (lumaroName))
        return;
    const ValueDetails& d = Parameters::getDetails (lumaroName);
    const juce::String label = displayName.isNotEmpty() ? displayName : shortControlLabel (labelKey, d);
    ParamBinding binding;
    binding.lumaroName = lumaroName;
    ParamInfo p;
    if (d.valueScale == ValueDetails::kIndexed && ! d.optionNames.empty())
    {
        juce::StringArray options;
        // One option per whole value from minimum to maximum; a value with no name shows as its
        // number.
        const int first = (int) std::lround (d.minimum), last = (int) std::lround (d.maximum);
        for (int k = first; k <= last; ++k)
            options.add (k >= 0 && k < d.optionNames.count ? juce::String (d.optionNames.names[k]) : juce::String (k));
        const int def = juce::jlimit (0, juce::jmax (0, options.size() - 1), (int) std::lround (d.defaultValue - d.minimum));
        const int span = options.size() == 2 && options[0] == "Off" ? 1 : 2;
        p = ParamInfo::makeChoice (canvasId, label, options, def, 0, span);
        // A choice counts from 0 while the engine counts from its minimum. With minimum 1 and
        // default 2, the choice defaults to index 1, and 1 + 1 sends 2 to the engine.
        binding.offset = d.minimum;
        binding.integerValued = true;
    }
    else if (d.valueScale == ValueDetails::kIndexed)
    {
        p = ParamInfo (canvasId, label, d.minimum, d.maximum, d.defaultValue, 0, {}, false, 1.0f);
        binding.integerValued = true;
    }
    else
    {
        p = ParamInfo (canvasId, label, d.minimum, d.maximum, d.clampToRange (d.defaultValue));
        attachValueTexts (p, labelKey, lumaroName);
    }
    p.hidden = hidden;
    b.add (std::move (p), std::move (binding));
}

void addLumaroParams (StageInfoBuilder& b, const std::string& prefix, std::initializer_list<const char*> names)
{
    // The bare name is both canvas id and label key; only the engine name carries the prefix, so
    // stages with different prefixes share the same ids.
    for (const char* n : names)
        addLumaroParam (b, n, prefix + n, n);
}

// The empty binding keeps the two lists aligned; buildLane skips it for having no engine name.
void addPlainParam (StageInfoBuilder& b, ParamInfo param) { b.add (std::move (param), {}); }

// Adds two canvas-side values no engine control is bound to: getSubtitle reads the number,
// desiredLaneCount reads the lanes. Being hidden, they take no room in the layout.
void addNumberAndLanes (StageInfoBuilder& b)
{
    ParamInfo number ("number", "Number", 0.0f, 8.0f, 0.0f, 0, {}, false, 1.0f);
    number.hidden = true;
    number.modulatable = false;
    number.noMutation = true;
    addPlainParam (b, std::move (number));
    ParamInfo lanes ("lanes", "Lanes", 1.0f, 24.0f, 8.0f, 0, {}, false, 1.0f);
    lanes.hidden = true;
    lanes.modulatable = false;
    lanes.noMutation = true;
    addPlainParam (b, std::move (lanes));
}

int inputPortIndex (const ModuleInfo& info, const juce::String& portId) { return info.getInputIndex (portId); }

//==============================================================================
// The module base

StageModuleBase::StageModuleBase (const StageInfo& d, int m, std::vector<int> inputs, int pitch)
    : descriptor (d), mode (m), audioInputs (std::move (inputs)), pitchInput (pitch),
      numOutputs (d.info.getNumOutputs())
{
    // In both maps -1 means unassigned. They mirror each other: when voiceToLane[v] is l,
    // laneToVoice[l] is v.
    std::fill (std::begin (voiceToLane), std::end (voiceToLane), -1);
    std::fill (std::begin (laneToVoice), std::end (laneToVoice), -1);
    // The feed is in beats per second, so 2 stands for 120 bpm until setTempo is called.
    tempoFeed.buffer[0] = 2.0f;
    // The reference's master exists before any other thread can ask for it.
    selfReference = this;
}

StageModuleBase::~StageModuleBase()
{
    heldCount = 0;
    // Engines are freed in the destructor body, while the members of this class are still alive.
    for (auto& lane : lanes)
        lane.reset();
}

void spinLock (std::atomic<int>& flag) noexcept
{
    for (int attempt = 0;; ++attempt)
    {
        // Must be set again on each attempt: a failed exchange writes the value it saw into it,
        // and comparing against 1 would then take a lock that is already held.
        int expected = 0;
        if (flag.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;
        if (attempt >= 20)
            std::this_thread::yield();
    }
}

// The caller has to store 0 in busy afterwards. Until then renderLaneBlock gives up at once and
// lanes that come to a block start play silence.
void StageModuleBase::lockSpinning() noexcept { spinLock (busy); }

int StageModuleBase::desiredLaneCount() const
{
    if (mode != Poly)
        return 1;
    const int index = descriptor.findParam ("lanes");
    if (index < 0)
        return kMaxLanes;
    // The knobs may not be filled yet, in which case the descriptor's default counts.
    const float v = index < (int) knobs.size() ? knobs[(size_t) index] : descriptor.info.params[(size_t) index].defaultValue;
    // Limiting before rounding keeps a huge value from overflowing the int. 7.6 gives 8 lanes, 0
    // gives 1, and so does a non-finite value.
    const int n = std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0f, 100.0f, v)) : 1;
    return juce::jlimit (1, kMaxLanes, n);
}

// Grows only: asking for 3 with 5 lanes built returns 5. Zero or a negative number counts as 1,
// and modes other than Poly stop at one lane.
int StageModuleBase::ensureLanes (int wanted)
{
    const int limit = mode == Poly ? kMaxLanes : 1;
    const int target = juce::jmin (wanted <= 0 ? 1 : wanted, limit);
    while (getLaneCount() < target)
        buildLane();
    return getLaneCount();
}

void StageModuleBase::buildLane()
{
    auto lane = std::make_unique<Lane>();
    // In Poly mode a lane plays one voice, its left and right in the first two slots of the vector
    // with the other two masked off. Otherwise all four slots are active.
    lane->activeMask.buffer[0] = mode == Poly ? rz::poly_float (1.0f, 1.0f, 0.0f, 0.0f) : rz::poly_float (1.0f);
    lane->noteFeed.buffer[0] = 60.0f;
    for (size_t k = 0; k < audioInputs.size(); ++k)
    {
        lane->audioFeeds.push_back (std::make_unique<rz::Output> (rz::kMaxBlock, rz::kMaxOversampling));
        lane->audioFeeds.back()->clearBuffer();
        lane->collect.emplace_back();
        lane->collect.back().fill ({});
    }
    // The feeds above must exist by now, since createEngine is handed the lane.
    lane->engine.reset (createEngine (*lane));
    auto* module = static_cast<rz::SynthModule*> (lane->engine.get());
    const auto controls = module->getControls();
    // One link per binding, including those that find no control; applyControlLinks skips a link
    // whose control is null.
    lane->links.resize (descriptor.bindings.size());
    for (size_t i = 0; i < descriptor.bindings.size(); ++i)
    {
        const auto& name = descriptor.bindings[i].lumaroName;
        if (name.empty())
            continue;
        const auto it = controls.find (name);
        if (it == controls.end())
            continue;
        auto& link = lane->links[i];
        link.control = it->second;
        rz::Processor* poly = module->getPolyModulationDestination (name);
        // The per-voice destination is preferred and the mono one is the fallback. With neither,
        // the link gets no feed and modulation goes into the control value itself.
        rz::Processor* destination = poly != nullptr ? poly : module->getMonoModulationDestination (name);
        if (destination == nullptr)
            continue;
        // Each feed is allocated on its own, so the raw pointer kept in the link and plugged into
        // the engine stays valid when the vector grows.
        lane->modulationFeeds.push_back (std::make_unique<rz::Output> (1, 1));
        link.modulationFeed = lane->modulationFeeds.back().get();
        link.modulationFeed->clearBuffer();
        destination->plugNext (link.modulationFeed);
        link.monoSwitch = module->getMonoModulationSwitch (name);
        link.polySwitch = poly != nullptr ? module->getPolyModulationSwitch (name) : nullptr;
    }
    // A lane built before prepare has no rate yet; prepare sets it on the lanes that exist by
    // then.
    if (sampleRateInt >= 1)
        lane->engine->setSampleRate (sampleRateInt);
    const int index = getLaneCount();
    // The lane goes into its place before the count is raised with release order, so a thread that
    // acquires the new count finds a finished lane.
    lanes[(size_t) index] = std::move (lane);
    laneCount.store (index + 1, std::memory_order_release);
}

void StageModuleBase::setEngineControl (rz::Processor& engine, const std::string& name, float value)
{
    if (auto* module = dynamic_cast<rz::SynthModule*> (&engine))
    {
        const auto controls = module->getControls();
        const auto it = controls.find (name);
        if (it != controls.end())
            it->second->set (rz::poly_float (value));
    }
}

StereoFrame StageModuleBase::frameOf (const rz::Output* output, int position) noexcept
{
    if (output == nullptr || output->buffer == nullptr)
        return {};
    // A control-rate output holds a single value, so every position reads index 0; indexing by
    // position would run past its buffer.
    const bool single = output->bufferSize <= 1 || (output->owner != nullptr && output->owner->isControlRate());
    const rz::poly_float v = output->buffer[single ? 0 : position];
    return { v[0], v[1] };
}

void StageModuleBase::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleRateInt = (int) std::lround (newSampleRate);
    // Lanes are built by a job posted to the message thread. A tool without
    // a message manager could never run it, and would play a lane short of
    // its voices for good: it builds them here, before it processes.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        ensureLanes (desiredLaneCount());
    }
    else
    {
        // The module may be deleted before the job runs. The weak reference then yields null and
        // the job does nothing.
        juce::WeakReference<brimvale::SynthModule> weak (this);
        juce::MessageManager::callAsync ([weak] {
            if (auto* self = dynamic_cast<StageModuleBase*> (weak.get()))
                self->ensureLanes (self->desiredLaneCount());
        });
    }
    // Covers lanes that already exist; lanes the job adds later pick up sampleRateInt in
    // buildLane.
    for (int i = 0; i < getLaneCount(); ++i)
        lanes[(size_t) i]->engine->setSampleRate (sampleRateInt);
    reset();
}

void StageModuleBase::reset()
{
    for (int i = 0; i < getLaneCount(); ++i)
    {
        auto& lane = *lanes[(size_t) i];
        // Position 0 makes the next sample start a new block, and the cleared input keeps old
        // audio out of it. With idle set, the next noteOn is a fresh start even if it asks for a
        // retrigger.
        lane.position = 0;
        lane.noteOnPending = lane.noteOffPending = false;
        lane.idle = true;
        for (auto& c : lane.collect)
            c.fill ({});
    }
    std::fill (std::begin (voiceToLane), std::end (voiceToLane), -1);
    std::fill (std::begin (laneToVoice), std::end (laneToVoice), -1);
}

void StageModuleBase::setTempo (double bpm)
{
    tempo = bpm;
    // 90 bpm becomes 1.5 beats per second. Zero, negative or non-finite tempos leave the feed at
    // its last usable value.
    if (std::isfinite (bpm) && bpm > 0.0)
        tempoFeed.buffer[0] = rz::poly_float ((float) (bpm / 60.0));
}

juce::String StageModuleBase::getSubtitle() const
{
    const int index = descriptor.findParam ("number");
    if (index < 0 || index >= (int) knobs.size())
        return {};
    const float v = knobs[(size_t) index];
    // A number of 0 means unnumbered and gives no subtitle; 2 gives a space and "2".
    return v > 0.0f && std::isfinite (v) ? " " + juce::String ((int) v) : juce::String();
}

void StageModuleBase::allNotesOff()
{
    heldCount = 0;
    if (auto* lane = getLane (0))
        lane->noteOffPending = true;
}

void StageModuleBase::handleMidi (const juce::MidiMessage& m)
{
    // Only Mono mode plays from MIDI here; Poly lanes get their notes through noteOn and noteOff.
    auto* lane = mode == Mono ? getLane (0) : nullptr;
    if (lane == nullptr)
        return;
    const auto removeNote = [this] (int note) {
        int w = 0;
        for (int r = 0; r < heldCount; ++r)
            if (heldNotes[r] != note)
                heldNotes[w++] = heldNotes[r];
        heldCount = w;
    };
    if (m.isNoteOn())
    {
        const int note = m.getNoteNumber();
        // Removing the note first keeps each note in the list once, so 128 entries are enough, and
        // moves a repeated note to the newest place.
        removeNote (note);
        // A note played while others are held is legato: it gets a voice event but no reset, and
        // it waits for the next block instead of restarting it.
        lane->freshStart = heldCount == 0;
        if (heldCount < 128)
            heldNotes[heldCount++] = note;
        lane->note = (float) note;
        lane->noteOnPending = true;
        lane->noteOffPending = false;
        lane->idle = false;
        ++noteCounter;
        if (lane->freshStart)
            lane->position = 0;
    }
    else if (m.isNoteOff())
    {
        // JUCE also reports a note-on with velocity 0 as a note-off. Holding 60 then 64 and
        // releasing 64 returns the pitch to 60 without a new trigger; only the last release sends
        // the note-off.
        removeNote (m.getNoteNumber());
        if (heldCount > 0)
            lane->note = (float) heldNotes[heldCount - 1];
        else
            lane->noteOffPending = true;
    }
    else if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        heldCount = 0;
        lane->noteOffPending = true;
    }
}

void StageModuleBase::process (const StereoFrame* in, StereoFrame* out)
{
    if (auto* lane = getLane (0))
        processLaneSample (*lane, in, out);
}

void StageModuleBase::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    const int laneIndex = mode == Poly && voice >= 0 && voice < kMaxLanes ? voiceToLane[voice] : -1;
    if (auto* lane = getLane (laneIndex))
    {
        processLaneSample (*lane, in, out);
        return;
    }
    // A voice can lose its lane to another in noteOn, and its outputs must still be written.
    for (int k = 0; k < numOutputs; ++k)
        out[k] = {};
}

void StageModuleBase::noteOn (int voice, int note, bool retrigger)
{
    if (mode != Poly || voice < 0 || voice >= kMaxLanes)
        return;
    const int count = getLaneCount();
    int index = voiceToLane[voice];
    // A voice keeps the lane it has. Otherwise it takes the first free one, or failing that the
    // lane with the lowest stamp, whose note began longest ago: of stamps 4 and 7, the 4.
    if (index < 0 || index >= count)
    {
        index = -1;
        for (int i = 0; i < count && index < 0; ++i)
            if (laneToVoice[i] < 0)
                index = i;
        if (index < 0)
            for (int i = 0; i < count; ++i)
                if (index < 0 || lanes[(size_t) i]->stamp < lanes[(size_t) index]->stamp)
                    index = i;
        if (index < 0)
            return;
        // The former owner is unmapped, or two voices would advance the same lane.
        if (laneToVoice[index] >= 0)
            voiceToLane[laneToVoice[index]] = -1;
        laneToVoice[index] = voice;
        voiceToLane[voice] = index;
        lanes[(size_t) index]->idle = true;
    }
    auto& lane = *lanes[(size_t) index];
    lane.note = (float) note;
    lane.noteOnPending = true;
    lane.noteOffPending = false;
    // A retrigger on a running lane keeps its block position and collected input, so the triggers
    // wait for the next block start. Any other note restarts the block at once.
    if (retrigger && ! lane.idle)
        lane.freshStart = false;
    else
    {
        lane.freshStart = true;
        lane.position = 0;
        for (auto& c : lane.collect)
            c.fill ({});
    }
    lane.idle = false;
    lane.stamp = ++noteCounter;
}

void StageModuleBase::noteOff (int voice)
{
    if (mode != Poly || voice < 0 || voice >= kMaxLanes)
        return;
    // The lane stays mapped so the release can sound; resetVoice is what frees it.
    if (auto* lane = getLane (voiceToLane[voice]))
        lane->noteOffPending = true;
}

void StageModuleBase::resetVoice (int voice)
{
    if (mode != Poly || voice < 0 || voice >= kMaxLanes)
        return;
    const int index = voiceToLane[voice];
    if (auto* lane = getLane (index))
    {
        lane->noteOnPending = lane->noteOffPending = false;
        lane->idle = true;
        laneToVoice[index] = -1;
    }
    voiceToLane[voice] = -1;
}

void StageModuleBase::setParameter (const juce::String& id, float value)
{
    // The base call comes first so that desiredLaneCount reads the new value. Lowering the value
    // removes no lanes.
    SynthModule::setParameter (id, value);
    if (id == "lanes")
        ensureLanes (desiredLaneCount());
}

void StageModuleBase::processLaneSample (Lane& lane, const StereoFrame* in, StereoFrame* out)
{
    // Has to run before the input is stored: the render uses the frames of the previous block, and
    // the store below starts to overwrite them.
    if (lane.position == 0)
        renderLaneBlock (lane, in);
    for (size_t k = 0; k < audioInputs.size(); ++k)
        lane.collect[k][(size_t) lane.position] = in[audioInputs[k]];
    // A block whose render was refused is silent to its end.
    if (lane.rendered)
        readOutputs (lane, lane.position, out);
    else
        for (int k = 0; k < numOutputs; ++k)
            out[k] = {};
    if (++lane.position >= kStageBlock)
        lane.position = 0;
}

void StageModuleBase::renderLaneBlock (Lane& lane, const StereoFrame* in)
{
    int expected = 0;
    // Tries once and does not wait, so audio is not held up by the lock. Pending notes keep their
    // flags and go out with a later block.
    if (! busy.compare_exchange_strong (expected, 1, std::memory_order_acquire))
    {
        lane.rendered = false;
        return;
    }
    for (size_t k = 0; k < audioInputs.size(); ++k)
    {
        rz::poly_float* buffer = lane.audioFeeds[k]->buffer;
        for (int s = 0; s < kStageBlock; ++s)
        {
            const auto& f = lane.collect[k][(size_t) s];
            // A non-finite input would stay in the engine's filters for good.
            const float l = std::isfinite (f.left) ? f.left : 0.0f, r = std::isfinite (f.right) ? f.right : 0.0f;
            // Mono modes copy the stereo pair into both halves of the vector, matching their full
            // active mask.
            buffer[s] = mode == Poly ? rz::poly_float (l, r, 0.0f, 0.0f) : rz::poly_float (l, r, l, r);
        }
    }
    applyControlLinks (lane);
    float note = lane.note, pitch = 0.0f;
    // Pitch is read once, at the sample that starts the block, and holds for the whole block.
    if (pitchInput >= 0 && pitchInput < maxConnectedInputs && inputConnected[pitchInput] && std::isfinite (in[pitchInput].left))
        pitch = juce::jlimit (-128.0f, 128.0f, in[pitchInput].left);
    if (lane.noteOnPending && lane.freshStart)
    {
        // The settling block: the new note on the note feed only; the
        // key-tracking feed moves with the block of the triggers.
        lane.noteFeed.buffer[0] = rz::poly_float (note);
        // Its output is not read: readOutputs runs only after the second render below.
        renderLane (lane);
    }
    const rz::poly_lane_mask mask = mode == Poly ? rz::poly_lane_mask (true, true, false, false) : rz::poly_lane_mask::all();
    // Each block sends one event at most. If a note starts and ends within a block, the on goes
    // out first and the off flag waits for the next block.
    if (lane.noteOnPending)
    {
        if (lane.freshStart)
            lane.resetTrigger.trigger (mask, rz::poly_float (2.0f), rz::poly_lane_int (0));
        lane.voiceEvent.trigger (mask, rz::poly_float (2.0f), rz::poly_lane_int (0));
        lane.noteOnPending = false;
        lane.freshStart = false;
    }
    else if (lane.noteOffPending)
    {
        lane.voiceEvent.trigger (mask, rz::poly_float (5.0f), rz::poly_lane_int (0));
        lane.noteOffPending = false;
    }
    const float played = note + pitch;
    // Note 64 with pitch 0.5 feeds 64.5 here and 4.5 to the feed centred on 60.
    lane.noteFeed.buffer[0] = rz::poly_float (played);
    lane.noteFromCenter.buffer[0] = rz::poly_float (played - 60.0f);
    lane.noteCount.buffer[0] = rz::poly_float ((float) noteCounter);
    beforeRender (lane, in);
    renderLane (lane);
    // Left set, the triggers would fire again in the next block.
    lane.resetTrigger.clearTrigger();
    lane.voiceEvent.clearTrigger();
    lane.rendered = true;
    busy.store (0, std::memory_order_release);
}

void StageModuleBase::applyControlLinks (Lane& lane)
{
    const size_t n = juce::jmin (lane.links.size(), knobs.size());
    for (size_t i = 0; i < n; ++i)
    {
        auto& link = lane.links[i];
        if (link.control == nullptr)
            continue;
        const auto& binding = descriptor.bindings[i];
        const float knob = knobs[i];
        const float target = getParamValue ((int) i);
        const auto send = [&binding, &link] (float value) {
            float v = binding.offset + value;
            // Rounding follows the offset, so a modulated choice still lands on a whole engine
            // value.
            if (binding.integerValued)
                v = std::round (v);
            // The control is written only when the value changes; the sent flag lets the first
            // value through whatever lastValue holds.
            if (! link.sent || v != link.lastValue)
            {
                link.control->set (rz::poly_float (v));
                link.lastValue = v;
                link.sent = true;
            }
        };
        if (! std::isfinite (knob) || ! std::isfinite (target))
        {
            send (descriptor.info.params[i].defaultValue);
            continue;
        }
        // With no feed to carry an offset, the control itself gets the modulated value.
        if (link.modulationFeed == nullptr)
        {
            send (target);
            continue;
        }
        // With a feed, the control gets the knob and the feed the difference: knob 0.3 and target
        // 0.5 send 0.3 and an offset of 0.2.
        send (knob);
        const float offset = target - knob;
        // The switches stay off until modulation first moves the value, and stay on afterwards.
        if (! link.engaged && offset != 0.0f)
        {
            for (auto* sw : { link.monoSwitch, link.polySwitch })
                if (sw != nullptr)
                    sw->set (rz::poly_float (1.0f));
            link.engaged = true;
        }
        // Once engaged, a zero offset must be written too, or the last modulation would stay in
        // the feed.
        if (link.engaged)
            link.modulationFeed->buffer[0] = rz::poly_float (offset);
    }
}
} // namespace brvl_lumaro::stages
