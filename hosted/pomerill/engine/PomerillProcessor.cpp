/*
 * Keeps an editable song and an inner module patch, and hands their state to the audio thread
 * without making it wait. Edits change the song, slots or tracks; publishSong then copies the song
 * into a plan that travels through `pending`, and the plan it replaces comes back through a ring
 * to be deleted. Slots and mixer tracks are ids of modules in the inner patch, joined by cables
 * that rewireTrack keeps right. Modules leave only under `lock`, together with the pointers to
 * them. A process-wide list behind one spin flag lets callers queue MIDI for a workspace.
 */
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "engine/ModuleGroupTables.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedPluginModule.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace brvl_pomerill
{
namespace
{
// The process-wide list of live workspaces, for the part cards and the region
// render. A spin flag taken by compare-and-swap: blocking users retry 19
// times and then yield between tries; the audio thread tries once.
struct Registry
{
    // The flag guards more than this list: each workspace's split id, part number and queue of
    // part messages are changed under it too.
    std::vector<PomerillProcessor*> list;
    std::atomic<int> flag { 0 };
};

// A static inside the function is built on first use, so it is ready however early the first
// workspace appears.
Registry& registry()
{
    static Registry r;
    return r;
}

// Acquire here pairs with the release in releaseFlag, so whoever takes the flag sees everything
// the last holder wrote.
bool tryTakeFlag() noexcept
{
    int expected = 0;
    return registry().flag.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void takeFlag() noexcept
{
    for (int i = 0; i < 19; ++i)
        if (tryTakeFlag())
            return;
    while (! tryTakeFlag())
        juce::Thread::yield();
}

void releaseFlag() noexcept { registry().flag.store (0, std::memory_order_release); }

// Holds the flag for a scope. The flag does not count its holders, so code inside such a scope
// must not take it again; it would spin forever.
struct FlagHold
{
    FlagHold() { takeFlag(); }
    ~FlagHold() { releaseFlag(); }
};

// Finds the port numbered `which`, from 0, among the visible ports of one kind and direction. The
// counter stands last in the condition, so only ports that pass the other tests are counted. An
// empty string means there is none.
juce::String portOf (const ModuleInfo& info, int kind, int direction, int which)
{
    int seen = 0;
    for (auto& p : info.ports)
        if (! p.hidden && p.kind == kind && p.direction == direction && seen++ == which)
            return p.id;
    return {};
}

// Modules are laid out in columns by slot or track number: number 3 stands at x = 200 + 3 * 40 =
// 320.
constexpr int x0 = 200, step = 40;
} // namespace

// The latency the inner patch reports follows its inserts; a message-thread
// timer passes it on so the card places the workspace in time with the patch.
// The same timer tells the listeners of hosted parameters that automation
// moved, which the audio thread may not do itself.
struct PomerillProcessor::LatencyWatch : juce::Timer
{
    explicit LatencyWatch (PomerillProcessor& p) : owner (p) { startTimer (30); }
    void timerCallback() override
    {
        owner.tellMovedHostedParameters();
        // Automation is told at every tick of 30 ms, the latency compared at every seventh, about
        // every 210 ms.
        if (++ticks % 7 != 0)
            return;
        if (owner.inner != nullptr && owner.inner->getLatencySamples() != owner.getLatencySamples())
            owner.setLatencySamples (owner.inner->getLatencySamples());
    }
    PomerillProcessor& owner;
    int ticks = 0;
};

void PomerillProcessor::tellMovedHostedParameters()
{
    // The table only changes on this thread, so its entries stay valid here.
    const auto& targets = latest->targets;
    // The flags are found by the target's position, as applyAutomation sets them. The exchange
    // clears a flag before the value is read, so a move that comes in between raises it again for
    // the next tick.
    for (size_t i = 0; i < targets.size() && i < (size_t) maxToldTargets; ++i)
        if (hostedMoved[i].exchange (false, std::memory_order_acquire) && targets[i].hostedParam != nullptr)
            targets[i].hostedParam->sendValueChangedMessageToListeners (targets[i].hostedParam->getValue());
}

// -1 marks an empty insert. The first send goes to track 0, the master, so a new track is heard
// without further routing.
PomerillProcessor::Track::Track()
{
    fx.fill (-1);
    sends[0].target = 0;
}

PomerillProcessor::PomerillProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // A first, empty plan exists before anything else, so `live` and `latest` can be read without
    // a null test from here until the destructor.
    live = latest = new Plan();
    for (auto& m : startMark)
        m = -1.0;
    registerInstance (true);
    for (auto& f : feeds)
        f.store (nullptr);

    inner = std::make_unique<BrimvaleZuzaderAudioProcessor>();
    // Inside a patch's module factory the thread's level is already that
    // patch's level + 1; anywhere else the workspace counts as one deep.
    inner->nestingLevel = juce::jlimit (1, maxNestingLevel, juce::jmax (1, factoryNestingLevel()));
    {
        // The master track is made first, and with it the module for the patch's output.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
        ensureTrack (0);
    }
    publishSong();

    // The timer is made only when the constructor runs on the message thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        latencyWatch = std::make_unique<LatencyWatch> (*this);
}

// The order matters. The timer goes first because its callback uses the plans and the inner patch;
// then the workspace leaves the list, so no caller can queue MIDI for it any more. The plans are
// deleted before the inner patch whose modules they point to. `latest` is only cleared, since it
// names a plan that is already deleted as `live` or `pending`.
PomerillProcessor::~PomerillProcessor()
{
    latencyWatch.reset();
    registerInstance (false);
    const juce::ScopedLock sl (lock);
    for (auto& f : feeds)
        f.store (nullptr);
    delete pending.exchange (nullptr);
    delete live;
    live = latest = nullptr;
    reclaimPlans();
    inner.reset();
}

// The entry is erased before it is added, so a workspace is in the list once at most, however
// often it registers.
void PomerillProcessor::registerInstance (bool add)
{
    FlagHold hold;
    auto& list = registry().list;
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
    if (add)
        list.push_back (this);
}

// The feeds are assigned last, because their buffers are sized by the block size set above. A rate
// that is not positive becomes 48000.
void PomerillProcessor::prepareToPlay (double rate, int block)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockSize = juce::jmax (32, block);
    inner->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    inner->prepareToPlay (sampleRate, blockSize);
    assignAudioFeeds();
}

void PomerillProcessor::releaseResources() { inner->releaseResources(); }

// Part 0 opens the undivided editor; a workspace with a split id opens one of the parts 1 to 4.
juce::AudioProcessorEditor* PomerillProcessor::createEditor()
{
    return new PomerillEditor (*this, splitId.isNotEmpty() ? juce::jlimit (1, 4, splitPart) : 0);
}

// The string is copied while the flag is held, since setSplit may replace it from elsewhere.
juce::String PomerillProcessor::getLinkedGroup() const
{
    FlagHold hold;
    return splitId;
}

// Works on the published copy, not on the song being edited. The lock is held only while the
// pointer is copied, and the shared pointer keeps the song alive for the sum. A song without clips
// has length 0.
double PomerillProcessor::getSongLengthBeats()
{
    std::shared_ptr<const Song> s;
    {
        const juce::SpinLock::ScopedLockType sl (publishedLock);
        s = published;
    }
    if (s == nullptr || s->clips.empty())
        return 0.0;
    return s->lengthBeats();
}

// The pattern is stored before the command, so when the audio thread takes the command it already
// sees the right pattern.
void PomerillProcessor::playPattern (int pattern)
{
    selectedPattern.exchange (juce::jlimit (1, 99, pattern));
    transportCommand.exchange (1);
}

void PomerillProcessor::setSplit (const juce::String& id, int part)
{
    FlagHold hold;
    splitId = id;
    splitPart = part;
}

// The caller holds the registry's flag, which guards the queue and its count. A full queue drops
// the message.
void PomerillProcessor::queuePartMessage (const juce::MidiMessage& message) noexcept
{
    if (partCount >= partMidiCapacity)
        return;
    // A longer message (system exclusive) takes its place in the queue; only
    // its first bytes are kept, as the live input reads nothing of it.
    auto& m = partQueue[partCount++];
    m.size = message.getRawDataSize();
    std::copy_n (message.getRawData(), std::min (m.size, (int) sizeof (m.bytes)), m.bytes);
}

// Gives the message to the first workspace whose split id matches. The flag is tried once and the
// message is dropped when it is busy, so the calling thread never spins.
void PomerillProcessor::pushPartMidi (const juce::String& id, const juce::MidiMessage& message)
{
    if (id.isEmpty() || message.getRawDataSize() < 1)
        return;
    if (! tryTakeFlag())
        return;
    for (auto* p : registry().list)
        if (p->splitId == id)
        {
            p->queuePartMessage (message);
            break;
        }
    releaseFlag();
}

// The target is only compared with the list until it is found there, so a pointer to a workspace
// that has since been destroyed is ignored and not followed.
void PomerillProcessor::pushPartMidiTo (const PomerillProcessor* target, const juce::MidiMessage& message)
{
    if (target == nullptr || message.getRawDataSize() < 1)
        return;
    if (! tryTakeFlag())
        return;
    for (auto* p : registry().list)
        if (p == target)
        {
            p->queuePartMessage (message);
            break;
        }
    releaseFlag();
}

int PomerillProcessor::takePartMidi (PartMessage (&taken)[partMidiCapacity]) noexcept
{
    // One try: a busy flag leaves the queue for the next block.
    if (! tryTakeFlag())
        return 0;
    const int n = partCount;
    std::copy_n (partQueue, n, taken);
    partCount = 0;
    releaseFlag();
    return n;
}

//==============================================================================
// Song snapshots.

std::shared_ptr<const Song> PomerillProcessor::getPublishedSong() const
{
    // Only the pointer is copied under the lock. The song behind it is const and lives as long as
    // the caller keeps the result.
    const juce::SpinLock::ScopedLockType sl (publishedLock);
    return published;
}

// Carries edits of `song` to the audio thread. It copies the whole song and builds all the tables
// playback needs, so the audio thread neither reads the editable song nor allocates. Changes to
// `song` are not heard until this has run.
void PomerillProcessor::publishSong()
{
    auto plan = std::make_unique<Plan>();
    plan->song = std::make_shared<const Song> (song);
    planAudioFeeds (*plan); // may add feed modules and tracks; the targets see them
    plan->targets = buildAutoTargets();
    // Must come before installPlan, which makes the new plan the latest: the indexes of unchanged
    // patterns are taken over from the one before.
    planSchedule (*plan, latest);
    {
        const juce::SpinLock::ScopedLockType sl (publishedLock);
        if (published != nullptr)
            retired.push_back (published);
        published = plan->song;
    }
    // Two replaced songs are kept; with a third the oldest is let go on this thread.
    if (retired.size() >= 3)
        retired.erase (retired.begin(), retired.end() - 2);
    installPlan (std::move (plan));
    ++changeCount;
}

// Prepares the sorted lists and the scratch tables that scheduleRange, schedulePattern and
// applyAutomation work with. The tables get their full size here, because growing them later would
// allocate on the audio thread.
void PomerillProcessor::planSchedule (Plan& plan, const Plan* before) const
{
    const auto& next = *plan.song;
    size_t largest = 0;
    for (size_t i = 0; i < (size_t) Song::numPatterns; ++i)
    {
        const auto& pattern = next.patterns[i];
        const auto& kept = before != nullptr ? before->patternIndex[i] : nullptr;
        // An edit usually touches one pattern, so the other indexes are shared with the previous
        // plan and not sorted again.
        plan.patternIndex[i] = kept != nullptr && indexMatches (*kept, pattern) ? kept : indexPattern (pattern);
        largest = juce::jmax (largest, plan.patternIndex[i]->notes.size());
    }
    // Sized for the pattern with the most indexed notes, so one table serves them all.
    plan.picked.assign (largest, 0);

    plan.clipEdges.clear();
    plan.clipEdges.reserve (2 * next.clips.size());
    // A NaN edge is left out because it would break the ordering that the sort and the later
    // searches depend on.
    for (auto& c : next.clips)
        for (const double edge : { c.start, c.start + c.length })
            if (! std::isnan (edge))
                plan.clipEdges.push_back (edge);
    std::sort (plan.clipEdges.begin(), plan.clipEdges.end());
    // One place per clip, as all of them may sound at once. scheduleRange also compares this size
    // with the song's clips before it uses the table.
    plan.clipsSounding.assign (next.clips.size(), 0);
    plan.songLength = next.lengthBeats();
    plan.audioClips.clear();
    for (size_t i = 0; i < next.clips.size(); ++i)
        if (next.clips[i].sample >= 1)
            plan.audioClips.push_back ((int) i);

    plan.autoEdges.clear();
    plan.autoEdges.reserve (2 * next.autos.size());
    plan.autoCurveSorted.resize (next.autos.size());
    for (size_t i = 0; i < next.autos.size(); ++i)
    {
        const auto& a = next.autos[i];
        // The flag lets applyAutomation choose the quicker evaluation without testing the points
        // in every block.
        plan.autoCurveSorted[i] = isCurveSorted (a.points) ? 1 : 0;
        for (const double edge : { a.start, a.start + a.length })
            if (! std::isnan (edge))
                plan.autoEdges.push_back (edge);
    }
    std::sort (plan.autoEdges.begin(), plan.autoEdges.end());
    plan.active.assign (next.autos.size(), 0);
}

void PomerillProcessor::installPlan (std::unique_ptr<Plan> plan)
{
    // `latest` is a plain pointer to a plan owned elsewhere. It stays valid because the newest
    // plan is either pending or live, and a plan is handed back only after a newer one has been
    // adopted.
    latest = plan.get();
    // A plan the audio thread never took is this thread's again.
    delete pending.exchange (plan.release(), std::memory_order_acq_rel);
    reclaimPlans();
}

void PomerillProcessor::reclaimPlans()
{
    // The ring is emptied in the order in which it was filled, and the first empty place ends the
    // walk. returnRead belongs to this side, returnWrite to the audio thread.
    while (auto* old = returned[returnRead].exchange (nullptr, std::memory_order_acq_rel))
    {
        delete old;
        returnRead = (returnRead + 1) % returnRingSize;
    }
}

void PomerillProcessor::adoptPendingPlan() noexcept
{
    // Only with room to hand the old plan back: a full ring waits a block.
    if (returned[returnWrite].load (std::memory_order_acquire) != nullptr || pending.load() == nullptr)
        return;
    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    // The old plan's feeds point into buffers that may go with it.
    for (auto* m : live->feedModules)
        if (m != nullptr)
        {
            m->leftSamples = m->rightSamples = nullptr;
            m->available = 0;
        }
    // After this store the message thread may delete the old plan at any moment, so nothing of it
    // may be read below; that is why its feeds are cleared first.
    returned[returnWrite].store (live, std::memory_order_release);
    returnWrite = (returnWrite + 1) % returnRingSize;
    live = next;
}

//==============================================================================
// Inner patch.

brimvale::SynthModule* PomerillProcessor::findInnerModule (int id) const
{
    // Empty places hold -1, so callers can pass a stored id without testing it; a null result
    // covers both an empty place and a module that has left.
    if (id < 0)
        return nullptr;
    auto* m = inner->findModule (id);
    return m != nullptr ? m->module.get() : nullptr;
}

int PomerillProcessor::addInnerModule (const juce::String& typeId, int x, int y)
{
    return inner->addModule (typeId, x, y);
}

// Caller holds `lock`: no block runs, so the plans may change in place.
// Everything that points at a module no longer in the inner patch lets go,
// however it left (a linked group goes with any of its members).
void PomerillProcessor::forgetMissingModules()
{
    std::set<const brimvale::SynthModule*> present;
    for (auto& m : inner->modules)
        if (m != nullptr && m->module != nullptr)
            present.insert (m->module.get());
    for (auto& f : feeds)
        if (auto* p = f.load(); p != nullptr && present.count (p) == 0)
            f.store (nullptr);
    // A target on a hosted parameter has no module pointer, only the id, so both are tested. The
    // cleared target stays in the list, since targets are matched to clips by position.
    const auto sweep = [&] (Plan& plan) {
        for (auto& t : plan.targets)
            if ((t.module != nullptr && present.count (t.module) == 0)
                || (t.moduleId >= 0 && inner->findModule (t.moduleId) == nullptr))
                t = {};
        for (auto& m : plan.feedModules)
            if (m != nullptr && present.count (m) == 0)
                m = nullptr;
    };
    // The waiting plan is swept as well, because the audio thread would otherwise adopt it with
    // the old pointers in the next block.
    sweep (*live);
    if (auto* p = pending.load())
        sweep (*p);
}

void PomerillProcessor::removeInnerModule (int id)
{
    if (id < 0)
        return;
    // Pointers the audio thread holds into the module go in the same locked
    // section as the module, so no block ever writes a module that has left
    // (it stays alive until the inner patch's audio path has moved on).
    const juce::ScopedLock sl (lock);
    inner->removeModule (id);
    // Has to follow the removal, as it compares the pointers with the modules that are left.
    forgetMissingModules();
}

void PomerillProcessor::disconnectOutputs (int id)
{
    if (id < 0)
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    // Walks from the back, so that a removal does not shift the cables still to be visited.
    for (int i = (int) inner->cables.size(); --i >= 0;)
        if (inner->cables[(size_t) i].fromModule == id)
            inner->removeCable (i);
}

juce::String PomerillProcessor::firstMidiIn (const ModuleInfo& i) { return portOf (i, PortInfo::midi, PortInfo::input, 0); }
juce::String PomerillProcessor::firstAudioOut (const ModuleInfo& i) { return portOf (i, PortInfo::audio, PortInfo::output, 0); }
juce::String PomerillProcessor::firstAudioIn (const ModuleInfo& i) { return portOf (i, PortInfo::audio, PortInfo::input, 0); }
juce::String PomerillProcessor::secondAudioIn (const ModuleInfo& i) { return portOf (i, PortInfo::audio, PortInfo::input, 1); }

// Puts a new synth into a slot and joins it to the slot's note feed and track. The old synth goes
// first, so after a failure the slot is empty rather than back to what it held.
bool PomerillProcessor::loadSynth (int slot, const juce::String& typeId)
{
    if (slot < 1 || slot > 99)
        return false;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    ensureTrack (slot);
    auto& s = slots[(size_t) slot];
    if (s.synth >= 0)
        removeInnerModule (s.synth);
    s.synth = addInnerModule (typeId, x0 + step * slot, 200);
    if (s.synth < 0)
    {
        s.synth = -1;
        s.type.clear();
        s.name.clear();
        // The slot's note feed stays for the next load: forgotten, it would
        // stay behind in the inner patch as a stray module.
        if (s.feed >= 0 && findInnerModule (s.feed) == nullptr)
            s.feed = -1;
        // Publishing again drops the automation targets that pointed at the synth just removed.
        resolveAutoTargets();
        ++changeCount;
        return false;
    }
    if (s.feed < 0 || findInnerModule (s.feed) == nullptr)
    {
        s.feed = addInnerModule ("pomerill.notefeed", x0 + step * slot, 100);
        // From here on pushNoteEvent reaches the slot. The feed is kept when synths change, so
        // this happens only for a new feed.
        feeds[(size_t) slot].exchange (dynamic_cast<PomerillNoteFeed*> (findInnerModule (s.feed)));
    }
    s.type = typeId;
    if (auto* m = inner->findModule (s.synth); m != nullptr && m->info != nullptr)
        s.name = m->info->name;
    // Needs the track and the feed made above, because it reads the ids of both.
    wireSlot (slot);
    resolveAutoTargets();
    ++changeCount;
    return true;
}

// Only the synth leaves. The note feed and the mixer track stay, so inserts and levels are still
// there for the next synth.
void PomerillProcessor::clearSlot (int slot)
{
    if (slot < 1 || slot > 99)
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    auto& s = slots[(size_t) slot];
    removeInnerModule (s.synth);
    s.synth = -1;
    s.type.clear();
    s.name.clear();
    resolveAutoTargets();
    ++changeCount;
}

// Joins feed, synth and the input of the track with the slot's number. A synth without a MIDI
// input or an audio output simply lacks that cable.
void PomerillProcessor::wireSlot (int slot)
{
    auto& s = slots[(size_t) slot];
    auto* m = inner->findModule (s.synth);
    if (m == nullptr || m->info == nullptr)
        return;
    const auto midi = firstMidiIn (*m->info);
    const auto audio = firstAudioOut (*m->info);
    if (midi.isNotEmpty() && s.feed >= 0)
        inner->addCable (s.feed, "midiOut", s.synth, midi);
    if (audio.isNotEmpty() && tracks[(size_t) slot].in >= 0)
        inner->addCable (s.synth, audio, tracks[(size_t) slot].in, "audioIn");
}

// Resolves every automation clip to the module or hosted parameter it drives. The result has one
// entry for each clip, empty when its module or plugin is not there, because applyAutomation finds
// targets by the clip's position.
std::vector<PomerillProcessor::AutoTarget> PomerillProcessor::buildAutoTargets() const
{
    std::vector<AutoTarget> out (song.autos.size());
    for (size_t j = 0; j < song.autos.size(); ++j)
    {
        const auto& clip = song.autos[j];
        auto* instance = clip.module >= 0 ? inner->findModule (clip.module) : nullptr;
        if (instance == nullptr || instance->module == nullptr || instance->info == nullptr)
            continue;
        auto& t = out[j];
        // A negative pluginParam means one of the module's own parameters; otherwise it is an
        // index into the hosted plugin's list.
        if (clip.pluginParam < 0)
        {
            if (clip.param >= 0 && clip.param < (int) instance->info->params.size())
            {
                const auto& p = instance->info->params[(size_t) clip.param];
                t.moduleId = clip.module;
                t.module = instance->module.get();
                t.param = clip.param;
                t.min = p.min;
                t.max = p.max;
                // The logarithmic mapping divides by the minimum, so a range that starts at zero
                // or below is treated as linear.
                t.log = p.logarithmic && p.min > 0.0f;
            }
        }
        else if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
        {
            if (auto hosted = card->getHostedProcessor())
            {
                const auto& params = hosted->getParameters();
                if (clip.pluginParam < params.size())
                {
                    t.moduleId = clip.module;
                    t.hostedParam = params[clip.pluginParam];
                }
            }
        }
    }
    return out;
}

// Targets are part of a plan, so a new publication is the way to renew them after modules have
// come or gone.
void PomerillProcessor::resolveAutoTargets() { publishSong(); }

namespace
{
// Empty when the index is out of range or the parameter carries no id, which callers treat as
// unknown.
juce::String parameterIdAt (const juce::AudioProcessor& p, int index)
{
    const auto& params = p.getParameters();
    if (index < 0 || index >= params.size())
        return {};
    auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (params[index]);
    return withId != nullptr ? withId->getParameterID() : juce::String();
}

int parameterIndexOf (const juce::AudioProcessor& p, const juce::String& id)
{
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (parameterIdAt (p, i) == id)
            return i;
    return -1;
}
} // namespace

// Brings the clips' parameter index in line with the plugin's present order: the stored id
// decides, and the index follows it. Clips whose plugin is not loaded are left alone. Only `song`
// changes here, so the audio thread sees the result with the next publication.
void PomerillProcessor::settleHostedAutomation()
{
    for (auto& clip : song.autos)
    {
        auto* instance = clip.pluginParam >= 0 ? inner->findModule (clip.module) : nullptr;
        auto* card = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
        const auto hosted = card != nullptr ? card->getHostedProcessor() : nullptr;
        if (hosted == nullptr)
            continue;
        juce::String id = clip.pluginParamId;
        // A clip without an id has only a number from an earlier order, and a plugin that knows
        // that order can name the parameter.
        if (id.isEmpty())
            if (auto* former = dynamic_cast<const brimvale::plugins::FormerParameterOrder*> (hosted.get()))
                id = former->formerParameterId (clip.pluginParam);
        if (const int index = id.isEmpty() ? -1 : parameterIndexOf (*hosted, id); index >= 0)
            clip.pluginParam = index;
        // The id is then read back from the settled index, so a clip that had none gets one
        // whenever the parameter has an id.
        if (const auto now = parameterIdAt (*hosted, clip.pluginParam); now.isNotEmpty())
            clip.pluginParamId = now;
    }
}

//==============================================================================
// Mixer.

void PomerillProcessor::ensureTrack (int t)
{
    // Does nothing for a track that already exists, so callers use it freely before touching a
    // track. This also ends the recursion with rewireTrack, which ensures the targets of sends.
    if (t < 0 || t > 99 || tracks[(size_t) t].exists())
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    auto& tr = tracks[(size_t) t];
    const int x = x0 + step * t;
    tr.in = addInnerModule ("util.thru", x, 1200);
    tr.sc = addInnerModule ("util.thru", x, 1300);
    tr.vol = addInnerModule ("util.volume", x, 1400);
    tr.meter = addInnerModule ("pomerill.meter", x, 1500);
    // The same 0.8 that getTrackVolume gives for a track without modules, so the shown level does
    // not jump when the track is made.
    if (tr.vol >= 0)
        inner->setModuleParameter (tr.vol, "level", 0.8f);
    if (t == 0 && (masterOut < 0 || findInnerModule (masterOut) == nullptr))
        masterOut = addInnerModule ("io.audioOut", x0, 1700);
    rewireTrack (t);
}

// Joins a track's modules in the order input, inserts, volume, meter, and from there to the sends
// or, for the master, to the output. It can be called again after any change, since it works from
// the ids and targets stored in the track.
void PomerillProcessor::rewireTrack (int t)
{
    if (t < 0 || t > 99 || ! tracks[(size_t) t].exists())
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    auto& tr = tracks[(size_t) t];

    // The cables the track's modules should send, made where missing; any
    // other cable leaving them goes at the end. Cables already right keep
    // their place, so a reloaded workspace saves the patch it was given.
    std::vector<Cable> wanted;
    // Notes the cable as wanted and makes it in one step, so the sweep at the end knows every
    // cable that belongs. An id of -1 on either side gives no cable.
    const auto cable = [&] (int from, const juce::String& fromPort, int to, const juce::String& toPort) {
        if (from < 0 || to < 0)
            return;
        wanted.push_back ({ from, fromPort, to, toPort });
        inner->addCable (from, fromPort, to, toPort);
    };

    // `source` and `sourcePort` name the last link of the chain so far. An insert that is missing
    // or cannot pass audio leaves them as they are, so the signal goes round it.
    int source = tr.in;
    juce::String sourcePort = "audioOut";
    for (int id : tr.fx)
    {
        auto* m = inner->findModule (id);
        if (m == nullptr || m->info == nullptr)
            continue;
        const auto in1 = firstAudioIn (*m->info), out1 = firstAudioOut (*m->info);
        if (in1.isEmpty() || out1.isEmpty())
            continue;
        cable (source, sourcePort, id, in1);
        // An effect with a second audio input takes it from the track's `sc` module, which carries
        // what other tracks send here.
        const auto in2 = secondAudioIn (*m->info);
        if (in2.isNotEmpty())
            cable (tr.sc, "audioOut", id, in2);
        source = id;
        sourcePort = out1;
    }
    cable (source, sourcePort, tr.vol, "audioIn");
    cable (tr.vol, "audioOut", tr.meter, "audioIn");

    if (t == 0)
        cable (tr.meter, "audioOut", masterOut, "audioIn");
    else
        for (int s = 0; s < numSends; ++s)
        {
            auto& send = tr.sends[(size_t) s];
            const int g = send.target;
            if (g < 0 || g == t || g > 99)
            {
                // A send without a valid target gives up its volume module; its level stays stored
                // in `send` for later.
                if (send.module >= 0)
                    removeInnerModule (send.module);
                send.module = -1;
                continue;
            }
            // The target may not have been made yet, and its input ids are needed for the cables
            // below.
            ensureTrack (g);
            if (send.module < 0 || findInnerModule (send.module) == nullptr)
                send.module = addInnerModule ("util.volume", x0 + step * t, 1800 + 30 * s);
            if (send.module >= 0)
                inner->setModuleParameter (send.module, "level", juce::jlimit (0.0f, 1.0f, send.level));
            cable (tr.meter, "audioOut", send.module, "audioIn");
            // Two cables go to the target: one through the send's level into its input, and one
            // straight from the meter into its `sc` module. The second therefore does not follow
            // the send level. The master gets only the first.
            cable (send.module, "audioOut", tracks[(size_t) g].in, "audioIn");
            if (g > 0)
                cable (tr.meter, "audioOut", tracks[(size_t) g].sc, "audioIn");
        }

    // The cables leaving these modules are the ones this track answers for. Empty inserts and
    // sends bring in -1, which is no module and is taken out again.
    std::set<int> sources { tr.in, tr.sc, tr.vol, tr.meter };
    for (int id : tr.fx)
        sources.insert (id);
    for (auto& s : tr.sends)
        sources.insert (s.module);
    sources.erase (-1);
    for (int i = (int) inner->cables.size(); --i >= 0;)
    {
        const auto& c = inner->cables[(size_t) i];
        if (sources.count (c.fromModule) != 0 && std::find (wanted.begin(), wanted.end(), c) == wanted.end())
            inner->removeCable (i);
    }
}

// One batch encloses all tracks; those that do not exist return at once.
void PomerillProcessor::rewireAllTracks()
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    for (int t = 0; t < numTracks; ++t)
        rewireTrack (t);
}

juce::String PomerillProcessor::getTrackName (int t) const
{
    if (t == 0)
        return "Master";
    // The synth of slot n plays into track n, so its name serves the track as well.
    if (t > 0 && t < numSlots && slots[(size_t) t].name.isNotEmpty())
        return slots[(size_t) t].name;
    return "Insert " + juce::String (t);
}

namespace
{
float knobOf (const brimvale::SynthModule* m, const char* id, float fallback)
{
    if (m == nullptr)
        return fallback;
    const int i = m->findParamIndex (id);
    return i >= 0 ? m->knobs[(size_t) i] : fallback;
}
} // namespace

// The level reaches from 0 to 2, where 1 leaves the signal as it is in the usual sense of a gain.
// The track is made if needed; a value that is not finite changes nothing.
void PomerillProcessor::setTrackVolume (int t, float v)
{
    if (t < 0 || t > 99 || ! std::isfinite (v))
        return;
    ensureTrack (t);
    inner->setModuleParameter (tracks[(size_t) t].vol, "level", juce::jlimit (0.0f, 2.0f, v));
}

float PomerillProcessor::getTrackVolume (int t) const
{
    if (t < 0 || t > 99)
        return 0.8f;
    auto* m = findInnerModule (tracks[(size_t) t].vol);
    return m == nullptr ? 0.8f : knobOf (m, "level", 0.0f);
}

// Callers use -1 to 1 while the module's knob runs from -100 to 100, so a half to the left is
// stored as -50. getTrackPan turns it back.
void PomerillProcessor::setTrackPan (int t, float p)
{
    if (t < 0 || t > 99 || ! std::isfinite (p))
        return;
    ensureTrack (t);
    inner->setModuleParameter (tracks[(size_t) t].meter, "pan", juce::jlimit (-1.0f, 1.0f, p) * 100.0f);
}

float PomerillProcessor::getTrackPan (int t) const
{
    if (t < 0 || t > 99)
        return 0.0f;
    return knobOf (findInnerModule (tracks[(size_t) t].meter), "pan", 0.0f) * 0.01f;
}

void PomerillProcessor::setTrackInverted (int t, bool on)
{
    if (t < 0 || t > 99)
        return;
    ensureTrack (t);
    inner->setModuleParameter (tracks[(size_t) t].meter, "invert", on ? 1.0f : 0.0f);
}

bool PomerillProcessor::isTrackInverted (int t) const
{
    return t >= 0 && t <= 99 && knobOf (findInnerModule (tracks[(size_t) t].meter), "invert", 0.0f) > 0.5f;
}

// The louder of the two sides, read from atomics that the meter module keeps; 0 while the track
// has no meter.
float PomerillProcessor::getTrackPeak (int t) const
{
    if (t < 0 || t > 99)
        return 0.0f;
    auto* meter = dynamic_cast<PomerillMeter*> (findInnerModule (tracks[(size_t) t].meter));
    return meter == nullptr ? 0.0f : juce::jmax (meter->shownPeakLeft.load(), meter->shownPeakRight.load());
}

// The inserts run one after another, so their delays add up. A negative report counts as none.
int PomerillProcessor::getInsertLatency (int t) const
{
    int sum = 0;
    if (t >= 0 && t <= 99)
        for (int id : tracks[(size_t) t].fx)
            if (auto* m = findInnerModule (id))
                sum += juce::jmax (0, m->getLatencySamples());
    return sum;
}

// The level is stored even while the send has no module; rewireTrack applies it when one is made.
void PomerillProcessor::setSendLevel (int t, int s, float v)
{
    if (t < 1 || t > 99 || s < 0 || s >= numSends || ! std::isfinite (v))
        return;
    auto& send = tracks[(size_t) t].sends[(size_t) s];
    send.level = juce::jlimit (0.0f, 1.0f, v);
    if (findInnerModule (send.module) != nullptr)
        inner->setModuleParameter (send.module, "level", send.level);
}

// Tells whether the signal that enters `to` can come back to `from` through the sends. If 3 sends
// to 5, then sendReaches (5, 3) walks from 3 to 5 and answers true, so 5 may not send to 3. The
// master sends nowhere and so never closes a circle.
bool PomerillProcessor::sendReaches (int from, int to) const
{
    if (to < 1)
        return false;
    if (to == from)
        return true;
    bool visited[numTracks] = {};
    // Each track is expanded once and adds at most numSends entries, which with the first one
    // gives the size.
    int stack[numTracks * numSends + 1];
    int top = 0;
    stack[top++] = to;
    while (top > 0)
    {
        const int k = stack[--top];
        if (k == from)
            return true;
        if (k < 1 || k > 99 || visited[k])
            continue;
        visited[k] = true;
        for (auto& s : tracks[(size_t) k].sends)
            if (s.target > 0 && s.target <= 99 && ! visited[s.target] && top < (int) std::size (stack))
                stack[top++] = s.target;
    }
    return false;
}

// Sets or, with a negative target, clears a send. A target is refused if it would feed the track
// back into itself or if another send of the track already goes there; a refusal leaves the send
// as it was.
bool PomerillProcessor::setSendTarget (int t, int s, int target)
{
    if (t < 1 || t > 99 || s < 0 || s >= numSends || target >= 100)
        return false;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    ensureTrack (t);
    auto& tr = tracks[(size_t) t];
    if (target >= 0)
    {
        if (sendReaches (t, target))
            return false;
        for (int k = 0; k < numSends; ++k)
            if (k != s && tr.sends[(size_t) k].target == target)
                return false;
    }
    const int old = tr.sends[(size_t) s].target;
    tr.sends[(size_t) s].target = target < 0 ? -1 : target;
    rewireTrack (t);
    // The old target is released only after the rewiring, when nothing of this track leads there
    // any more. releaseTrack itself keeps a track that something else still uses.
    if (old > 0 && old != target)
        releaseTrack (old);
    ++changeCount;
    return true;
}

// Replaces one insert. The old module leaves even if the new one cannot be made; the chain is then
// closed over the empty place and the answer is false.
bool PomerillProcessor::setInsert (int t, int i, const juce::String& typeId)
{
    if (t < 0 || t > 99 || i < 0 || i >= numInserts)
        return false;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    ensureTrack (t);
    auto& tr = tracks[(size_t) t];
    removeInnerModule (tr.fx[(size_t) i]);
    // A failure of whatever negative value is stored as -1, the mark of an empty place.
    tr.fx[(size_t) i] = juce::jmax (-1, addInnerModule (typeId, x0 + step * t, 1300 + 30 * i));
    rewireTrack (t);
    resolveAutoTargets();
    ++changeCount;
    return tr.fx[(size_t) i] >= 0;
}

void PomerillProcessor::clearInsert (int t, int i)
{
    if (t < 0 || t > 99 || i < 0 || i >= numInserts)
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    auto& tr = tracks[(size_t) t];
    removeInnerModule (tr.fx[(size_t) i]);
    tr.fx[(size_t) i] = -1;
    rewireTrack (t);
    resolveAutoTargets();
    ++changeCount;
}

// A track counts as used while it has a synth, an insert, a sample routed to it or a send from
// another track. The master always counts, so releaseTrack does not take it.
bool PomerillProcessor::isTrackUsed (int t) const
{
    if (t < 1)
        return true;
    if (t > 99)
        return false;
    if (slots[(size_t) t].synth >= 0)
        return true;
    for (int id : tracks[(size_t) t].fx)
        if (id >= 0)
            return true;
    for (auto& s : song.samples)
        if (s.insert == t)
            return true;
    // Only tracks that exist are asked, since the sends of the others are just defaults.
    for (int k = 1; k < numTracks; ++k)
        if (k != t && tracks[(size_t) k].exists())
            for (auto& s : tracks[(size_t) k].sends)
                if (s.target == t)
                    return true;
    return false;
}

// Takes an unused track out of the inner patch, then looks at the tracks it sent to, which may
// have been kept only by this one.
void PomerillProcessor::releaseTrack (int t)
{
    if (t < 1 || t > 99 || ! tracks[(size_t) t].exists() || isTrackUsed (t))
        return;
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    auto& tr = tracks[(size_t) t];
    std::vector<int> targets;
    // Noted before the track is reset, because the reset puts the default sends in their place.
    for (auto& s : tr.sends)
        if (s.target > 0)
            targets.push_back (s.target);
    for (auto& s : tr.sends)
        removeInnerModule (s.module);
    for (int id : { tr.in, tr.sc, tr.vol, tr.meter, tr.afeed })
        removeInnerModule (id);
    // The track now counts as not made, so the recursion below cannot come back to it, and
    // ensureTrack can build it afresh.
    tr = Track();
    for (int g : targets)
        releaseTrack (g);
}

// Finds the parameter moved last by comparing the values of slots, track volumes and inserts with
// those seen on the previous call. addAutomationClip then uses it. If several moved between two
// calls, the one visited last wins.
void PomerillProcessor::detectTouchedParameter()
{
    struct Labelled
    {
        int id;
        juce::String label;
    };
    std::vector<Labelled> labelled;
    for (int s = 1; s < numSlots; ++s)
        if (slots[(size_t) s].synth >= 0)
            labelled.push_back ({ slots[(size_t) s].synth,
                                  juce::String (s).paddedLeft ('0', 2) + " " + slots[(size_t) s].name });
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& tr = tracks[(size_t) t];
        if (! tr.exists())
            continue;
        const juce::String base = t == 0 ? juce::String ("Master") : "Insert " + juce::String (t).paddedLeft ('0', 2);
        labelled.push_back ({ tr.vol, base + " Volume" });
        for (int id : tr.fx)
            if (auto* m = inner->findModule (id); m != nullptr && m->info != nullptr)
                labelled.push_back ({ id, base + " " + m->info->name });
    }

    // While the playlist plays, automated parameters move by themselves and must not count as
    // touched. Hosted parameters get keys from 100000 up, so that both kinds share one map without
    // meeting: hosted parameter 3 is 100003.
    std::set<std::pair<int, int>> automated;
    if (playMode.load() == 2)
        for (auto& a : song.autos)
            automated.insert ({ a.module, a.pluginParam >= 0 ? 100000 + a.pluginParam : a.param });

    for (auto& l : labelled)
    {
        auto* instance = inner->findModule (l.id);
        if (instance == nullptr || instance->module == nullptr || instance->info == nullptr)
            continue;
        const auto consider = [&] (int key, float v, float tolerance, const Touched& touched) {
            auto found = touchSnapshot.find ({ l.id, key });
            if (found == touchSnapshot.end())
            {
                // A parameter met for the first time is only noted, so loading a module does not
                // count as touching it.
                touchSnapshot[{ l.id, key }] = v;
                return;
            }
            if (std::abs (found->second - v) > tolerance)
            {
                // The new value is kept even for automated parameters; otherwise the difference
                // would look like a touch once playback has stopped.
                found->second = v;
                if (automated.count ({ l.id, key }) == 0)
                    lastTouched = touched;
            }
        };
        if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
        {
            if (auto hosted = card->getHostedProcessor())
            {
                const auto& params = hosted->getParameters();
                for (int k = 0; k < juce::jmin (params.size(), 4096); ++k)
                    consider (100000 + k, params[k]->getValue(), 1.0e-5f,
                              { l.id, -1, k, l.label + ": " + params[k]->getName (40) });
            }
            // For a card only the plugin's own parameters are watched, not the knobs of the module
            // around it.
            continue;
        }
        const auto& params = instance->info->params;
        for (int k = 0; k < (int) params.size() && k < instance->module->getNumParams(); ++k)
            if (! params[(size_t) k].trim)
                consider (k, instance->module->knobs[(size_t) k], 1.0e-6f,
                          { l.id, k, -1, l.label + ": " + params[(size_t) k].name });
    }
}

// Adds a clip of 16 beats for the parameter touched last, as a flat line at its present value, so
// that adding it does not change the sound. Without a touched parameter, or when its module has
// gone, nothing happens.
void PomerillProcessor::addAutomationClip (int track, double start)
{
    if (lastTouched.module < 0)
        return;
    auto* instance = inner->findModule (lastTouched.module);
    if (instance == nullptr || instance->module == nullptr)
        return;
    AutoClip clip;
    clip.track = juce::jlimit (1, 99, track);
    clip.start = std::isfinite (start) ? juce::jlimit (0.0, maxBeats, start) : 0.0;
    clip.length = 16.0;
    clip.module = lastTouched.module;
    clip.param = lastTouched.param;
    clip.pluginParam = lastTouched.pluginParam;
    clip.label = lastTouched.label;

    float v = 0.5f;
    if (clip.pluginParam >= 0)
    {
        if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            if (auto hosted = card->getHostedProcessor(); hosted != nullptr && clip.pluginParam < hosted->getParameters().size())
            {
                v = hosted->getParameters()[clip.pluginParam]->getValue();
                // The id lets settleHostedAutomation find the parameter again should the plugin's
                // order change.
                clip.pluginParamId = parameterIdAt (*hosted, clip.pluginParam);
            }
    }
    else if (instance->info != nullptr && clip.param >= 0 && clip.param < (int) instance->info->params.size()
             && clip.param < instance->module->getNumParams())
    {
        // The inverse of the mapping in applyAutomation: in a logarithmic range from 20 to 20000,
        // a knob at 200 gives log 10 / log 1000, a third.
        const auto& p = instance->info->params[(size_t) clip.param];
        const float g = instance->module->knobs[(size_t) clip.param];
        if (p.max <= p.min)
            v = 0.5f; // a range of one value has no position within it
        else if (p.logarithmic && p.min > 0.0f)
            v = (float) (std::log (g / p.min) / std::log (p.max / p.min));
        else
            v = (g - p.min) / juce::jmax (p.max - p.min, 1.0e-9f);
    }
    // The logarithm of a knob at zero is not finite, and such a value starts the line in the
    // middle.
    const float c = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.5f;
    clip.points = { { 0.0f, c }, { 1.0f, c } };
    song.autos.push_back (std::move (clip));
    publishSong();
}

//==============================================================================
// Sample edits.

void PomerillProcessor::setSampleInsert (int n, int track)
{
    if (n < 1 || n > (int) song.samples.size())
        return;
    // Track 0 is the master. The track and its feed are made during the publication if a clip
    // plays this sample.
    song.samples[(size_t) n - 1].insert = juce::jlimit (0, 99, track);
    publishSong();
}

// Keeps clips on the same stretch of audio when the sample's length in beats has changed. From 8
// beats to 4 the ratio is 0.5, so a clip of length 6 and offset 2 becomes 3 and 1. Callers measure
// the old length before they change the sample, call this afterwards and have checked n.
void PomerillProcessor::rescaleSampleClips (int n, double oldLength)
{
    const double ratio = oldLength > 0.0 ? song.samples[(size_t) n - 1].lengthBeats (hostTempo.load()) / oldLength : 1.0;
    for (auto& c : song.clips)
        if (c.sample == n)
        {
            c.length = juce::jmax (0.25, ratio * c.length);
            c.offset = ratio * c.offset;
        }
}

// The negated test also refuses NaN. For a sample that is not synced the tempo is only stored, and
// its clips keep their length.
void PomerillProcessor::setSampleBpm (int n, double bpm)
{
    if (n < 1 || n > (int) song.samples.size() || ! (bpm > 0.0))
        return;
    auto& s = song.samples[(size_t) n - 1];
    const double old = s.lengthBeats (hostTempo.load());
    s.bpm = juce::jlimit (minTempo, maxTempo, bpm);
    if (s.synced)
    {
        s.restretch (hostTempo.load());
        rescaleSampleClips (n, old);
    }
    publishSong();
}

// A sample without a known tempo cannot be synced, as there would be nothing to stretch from.
// Switching off is always possible, and the clips are rescaled in both directions.
void PomerillProcessor::setSampleSynced (int n, bool on)
{
    if (n < 1 || n > (int) song.samples.size())
        return;
    auto& s = song.samples[(size_t) n - 1];
    if (on == s.synced || (on && ! (s.bpm > 0.0)))
        return;
    const double old = s.lengthBeats (hostTempo.load());
    s.synced = on;
    s.restretch (hostTempo.load());
    rescaleSampleClips (n, old);
    publishSong();
}

// Stretches anew the synced samples whose last stretch was made for another tempo. Differences up
// to 0.005 are ignored, so tiny changes of the host's tempo cost nothing. All changes share one
// publication, and the answer tells whether there were any.
bool PomerillProcessor::restretchSamples()
{
    bool any = false;
    const double tempo = hostTempo.load();
    for (auto& s : song.samples)
        if (s.synced && s.bpm > 0.0 && std::abs (s.stretchedBpm - tempo) > 0.005)
        {
            s.restretch (tempo);
            any = true;
        }
    if (any)
        publishSong();
    return any;
}

//==============================================================================
// Slot type lists.

namespace
{
// True for "plugin.name", false for "plugin.name.part": after the first seven characters no
// further dot may follow.
bool isWholeHostedId (const juce::String& id)
{
    return id.startsWith ("plugin.") && ! id.substring (7).containsChar ('.');
}

// Gathers the types offered for slots or for inserts from the module registry. Both lists share
// the tests below and differ in the categories they admit; the external plugin card is in both.
std::vector<PomerillProcessor::Choice> listChoices (bool inserts)
{
    std::vector<PomerillProcessor::Choice> out;
    for (auto& entry : getModuleRegistry())
    {
        const auto& info = entry.info;
        const bool hosted = isWholeHostedId (info.id);
        const bool passes = inserts ? (info.category == filters || info.category == effects || info.id == "fx.externalplugin")
                                    : ((info.category == soundGeneration || info.id == "fx.externalplugin")
                                       && info.id != "plugin.pomerillgui");
        // A type marked as not listed still appears when it is a whole hosted plugin.
        if (! passes || (! info.listed && ! hosted))
            continue;
        if (info.id.startsWith ("plugin.") && ! hosted)
            continue;
        // A plain type that belongs to a sub-instrument stays only where the
        // browser's group tables list it among the plain types.
        if (! info.id.startsWith ("plugin.") && info.ownerId.isNotEmpty() && ! isInGroupTable (info))
            continue;
        // An insert needs an audio input and an output; rewireTrack would go round one that lacks
        // either.
        if (inserts && (PomerillProcessor::firstAudioIn (info).isEmpty() || PomerillProcessor::firstAudioOut (info).isEmpty()))
            continue;
        out.push_back ({ info.id, info.name, hosted });
    }
    // Built-in types come before hosted ones, and within each group names are ordered without
    // regard to case.
    std::sort (out.begin(), out.end(), [] (const auto& a, const auto& b) {
        if (a.hosted != b.hosted)
            return ! a.hosted;
        return a.name.compareIgnoreCase (b.name) < 0;
    });
    return out;
}
} // namespace

std::vector<PomerillProcessor::Choice> PomerillProcessor::listSynthChoices() { return listChoices (false); }
std::vector<PomerillProcessor::Choice> PomerillProcessor::listInsertChoices() { return listChoices (true); }
} // namespace brvl_pomerill
