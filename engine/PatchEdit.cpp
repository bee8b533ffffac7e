/*
 * Changes the patch: adds, copies and removes modules, links them with cables and parameter links,
 * and lays out their cards. An edit that affects sound opens an EditBatch, changes the module and
 * cable lists under patchLock and sets compilePending; when the outermost batch ends, the graph is
 * rebuilt once for everything done inside it. New modules come complete from createInstance before
 * they enter the list, and removed ones go through retireInstance, because the audio thread may
 * still be running them.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/CardMetrics.h"
#include "engine/LegacyMigration.h"
#include "engine/NestedInstances.h"
#include "engine/PianoRollHooks.h"

#include <algorithm>
#include <climits>
#include <map>
#include <cmath>

namespace
{
// Keeps a nested instance's token with the instance: it goes back when the
// instance is retired or, for one that never reached a patch, destroyed.
struct InstanceDeleter
{
    // Null for module types that are not nested instances.
    std::shared_ptr<brimvale::NestedInstanceToken> token;

    // The token goes back after the delete, so an instance that was never retired counts until it
    // is fully gone. For a retired one this is a second release of the same token, which
    // NestedInstanceToken has to accept.
    void operator() (ModuleInstance* instance) const
    {
        delete instance;
        if (token != nullptr)
            token->release();
    }
};

// Sets the thread's nesting level for one scope. The old value is restored rather than 0, because
// a factory can itself build a processor that runs further factories on the same thread.
struct ScopedFactoryNesting
{
    explicit ScopedFactoryNesting (int level) : saved (factoryNestingLevel()) { factoryNestingLevel() = level; }
    ~ScopedFactoryNesting() { factoryNestingLevel() = saved; }
    const int saved;
};

// The sum is made in 64 bits and then held to the int range: INT_MAX - 10 moved by 24 stops at
// INT_MAX instead of overflowing.
int offsetPosition (int value, int offset)
{
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value + offset);
}

// NaN takes the fallback; everything else lands inside -1..1.
float sanitiseDepth (float depth, float fallback)
{
    // Tested first because jlimit works by comparisons, which NaN fails, and would hand it
    // through. An infinite depth needs no such test and ends at -1 or 1.
    if (std::isnan (depth))
        return fallback;
    return juce::jlimit (-1.0f, 1.0f, depth);
}

// An empty string means the module belongs to no group, so callers must test for it before
// comparing two groups.
juce::String linkedGroupOf (const ModuleInstance& instance)
{
    return instance.module != nullptr ? instance.module->getLinkedGroup() : juce::String();
}
} // namespace

//==============================================================================
BrimvaleZuzaderAudioProcessor::EditBatch::EditBatch (BrimvaleZuzaderAudioProcessor& p) : processor (p)
{
    // The lock comes before the counter, which it guards. Batches nest on one thread because a
    // juce::CriticalSection can be entered again by its owner.
    processor.patchLock.enter();
    ++processor.editBatchDepth;
}

BrimvaleZuzaderAudioProcessor::EditBatch::~EditBatch()
{
    // Inner batches only count down, so an edit built from other edits, such as initialisePatch,
    // causes one rebuild. An edit that returned early without setting compilePending causes none.
    if (--processor.editBatchDepth == 0)
    {
        if (processor.compilePending)
        {
            processor.compilePending = false;
            processor.rebuildProcessGraph();
        }
        if (processor.resetAfterPublish)
        {
            // The reset is requested after the rebuild has returned, not when the edit asked for
            // it, so it is not spent on the old graph.
            processor.resetAfterPublish = false;
            processor.resetRequested.store (true, std::memory_order_release);
        }
    }
    // Released last, so the rebuild still runs under the lock and no other edit can slip in before
    // it.
    processor.patchLock.exit();
}

//==============================================================================
ModuleInstance* BrimvaleZuzaderAudioProcessor::findModule (int id) const
{
    // Takes no lock itself, and the pointer is good only while the patch holds the module, so
    // callers that edit hold patchLock around both. Null entries are skipped: removal and
    // clearPatch leave them for a moment after moving an instance out.
    for (auto& m : modules)
        if (m != nullptr && m->id == id)
            return m.get();
    return nullptr;
}

std::vector<int> BrimvaleZuzaderAudioProcessor::getModuleIds() const
{
    std::vector<int> ids;
    ids.reserve (modules.size());
    for (auto& m : modules)
        if (m != nullptr)
            ids.push_back (m->id);
    return ids;
}

void BrimvaleZuzaderAudioProcessor::setModulePosition (int id, int x, int y)
{
    // A plain lock and no EditBatch: a card's position does not enter the graph, so nothing is
    // compiled. An unknown id is ignored.
    const juce::ScopedLock sl (patchLock);
    if (auto* m = findModule (id))
    {
        m->x = x;
        m->y = y;
    }
}

juce::String BrimvaleZuzaderAudioProcessor::getModuleTypeRefusal (const juce::String& typeId) const
{
    // An empty text means the type may be added, which holds for every type that is not a nested
    // instance. The depth is checked before the total, so its message wins when both limits are
    // reached.
    if (! brimvale::isNestedInstanceType (typeId))
        return {};
    if (nestingLevel >= maxNestingLevel)
        return "Brimvale Duzozud can be nested at most " + juce::String (maxNestingLevel) + " levels deep.";
    if (nestedPool->getCount() >= maxNestedInstancesTotal)
        return nestedInstancesLimitMessage;
    return {};
}

bool BrimvaleZuzaderAudioProcessor::canAddModuleType (const juce::String& typeId) const
{
    return getModuleTypeRefusal (typeId).isEmpty();
}

//==============================================================================
std::shared_ptr<ModuleInstance> BrimvaleZuzaderAudioProcessor::createInstance (const juce::String& typeId, int id,
                                                                               int x, int y)
{
    // Builds a module ready to play but does not put it into the patch; the caller does that and
    // commits the id. Null means an unknown type, a refused one or a factory that built nothing.
    auto& registry = getModuleRegistry();
    auto* entry = findModuleType (registry, typeId);
    if (entry == nullptr || ! canAddModuleType (typeId))
        return {};

    // Taken before the factory runs, so the nested patch that the factory may
    // build already counts this instance.
    std::shared_ptr<brimvale::NestedInstanceToken> token;
    if (brimvale::isNestedInstanceType (typeId))
        token = std::make_shared<brimvale::NestedInstanceToken> (nestedPool);

    std::unique_ptr<brimvale::SynthModule> module;
    {
        // Inside a factory the thread-local holds the creating level + 1, so a
        // processor built there can tell it is nested (0 means top level).
        const ScopedFactoryNesting nesting (nestingLevel + 1);
        // Both scopes end with the inner block, so the raised level and the pool apply to the
        // factory call and not to the set-up below.
        const brimvale::ScopedNestedInstancePool pool (nestedPool);
        module = createModule (registry, typeId);
    }
    if (module == nullptr)
        return {};

    // The deleter has to be given here, since retireInstance later asks the shared_ptr for it to
    // reach the token; std::make_shared could not carry one.
    std::shared_ptr<ModuleInstance> instance (new ModuleInstance(), InstanceDeleter { token });
    instance->id = id;
    instance->info = &entry->info;
    instance->module = std::move (module);
    instance->x = x;
    instance->y = y;
    instance->showGraph = typeId != "filter.programeq";

    // These point to data owned by the processor, so the module must not be used once the
    // processor is gone.
    instance->module->controllers = &controllers;
    instance->module->dawModValues = dawModValues;
    instance->module->processorLinks = &moduleLinks;

    allocatePortBuffers (*instance);
    attachPianoRollHooks (*instance);

    // A module added while the processor is already prepared gets its sample rate here, before any
    // graph can hold it.
    if (prepared)
        instance->module->prepare (currentSampleRate);

    return instance;
}

void BrimvaleZuzaderAudioProcessor::retireInstance (std::shared_ptr<ModuleInstance> instance)
{
    // Accepts null, so callers can pass on whatever the list held. They must also drop the emptied
    // entry from `modules`.
    if (instance == nullptr)
        return;
    // Out of the patch means out of the nesting budget, even while the audio
    // thread may still run it for a block.
    if (auto* deleter = std::get_deleter<InstanceDeleter> (instance))
        if (deleter->token != nullptr)
            deleter->token->release();
    // Parked under the number after the current generation instead of being destroyed here; the
    // list's reference keeps the instance alive while an older graph may still use it.
    retiredObjects.push_back ({ generationCounter + 1, std::move (instance) });
}

void BrimvaleZuzaderAudioProcessor::attachPianoRollHooks (ModuleInstance& instance)
{
    if (instance.module == nullptr || ! instance.module->isPianoRoll())
        return;
    // A module that calls itself a piano roll but does not implement the hooks is left as it is.
    auto* hooks = dynamic_cast<brimvale::PianoRollHooks*> (instance.module.get());
    if (hooks == nullptr)
        return;

    // The play button acts on the processor's transport, not on this roll alone. The second hook
    // walks the module list when it is called, so rolls added later count too.
    hooks->playAllCallback = [this] (bool play) { setTransportRunning (play); };
    hooks->anyPlayingCallback = [this] {
        for (auto& m : modules)
            if (m != nullptr && m->module != nullptr && m->module->isPianoRoll()
                && m->module->getKnobValue ("playing") > 0.5f)
                return true;
        return false;
    };
}

//==============================================================================
namespace
{
// The id the next module gets: nextModuleId unless it is taken or spent, so ids
// stay unique even after a patch that names ids near the top of the range.
int findFreeModuleId (const BrimvaleZuzaderAudioProcessor& p)
{
    // With nextModuleId at 5 and ids 5 and 6 taken, the answer is 7. INT_MAX is never handed out,
    // so commitModuleId can add 1 without overflow.
    int candidate = juce::jmax (1, p.nextModuleId);
    while (candidate < INT_MAX && p.findModule (candidate) != nullptr)
        ++candidate;
    if (candidate < INT_MAX)
        return candidate;

    // Reached when the upper end of the range is used up: the lowest gap from 1 is taken instead,
    // and -1 says that there is none.
    for (int id = 1; id < INT_MAX; ++id)
        if (p.findModule (id) == nullptr)
            return id;
    return -1;
}

void commitModuleId (BrimvaleZuzaderAudioProcessor& p, int id)
{
    // Called once the instance exists, so a failed add uses up no id. An id from a gap below the
    // counter leaves the counter alone.
    if (id >= p.nextModuleId && id < INT_MAX)
        p.nextModuleId = id + 1;
}
} // namespace

int BrimvaleZuzaderAudioProcessor::addModule (const juce::String& typeId, int x, int y)
{
    // Returns the new id, or -1 with the patch unchanged and no rebuild asked for.
    EditBatch batch (*this);
    if (findModuleType (getModuleRegistry(), typeId) == nullptr || ! canAddModuleType (typeId))
        return -1;

    const int id = findFreeModuleId (*this);
    if (id < 0)
        return -1;

    auto instance = createInstance (typeId, id, x, y);
    if (instance == nullptr)
        return -1;

    commitModuleId (*this, id);
    modules.push_back (std::move (instance));
    compilePending = true;
    return id;
}

void BrimvaleZuzaderAudioProcessor::removeModule (int id)
{
    EditBatch batch (*this);

    // A linked group goes as a whole, whichever member is removed.
    std::vector<int> victims;
    // The members are gathered before anything is erased, because the group can only be read from
    // a target that is still in the patch. The target itself is skipped here and appended once
    // afterwards.
    if (auto* target = findModule (id))
    {
        const auto group = linkedGroupOf (*target);
        if (group.isNotEmpty())
            for (auto& m : modules)
                if (m != nullptr && m->id != id && linkedGroupOf (*m) == group)
                    victims.push_back (m->id);
    }
    victims.push_back (id);

    for (const int victim : victims)
    {
        // Cables go in both directions, from and to the module, so none is left naming an id that
        // no longer exists.
        cables.erase (std::remove_if (cables.begin(), cables.end(),
                                      [victim] (const Cable& c) { return c.fromModule == victim || c.toModule == victim; }),
                      cables.end());
        paramCables.erase (std::remove_if (paramCables.begin(), paramCables.end(),
                                           [victim] (const ParamCable& c) {
                                               return c.fromModule == victim || c.toModule == victim;
                                           }),
                           paramCables.end());

        for (auto it = modules.begin(); it != modules.end();)
        {
            if (*it != nullptr && (*it)->id == victim)
            {
                // Moving the pointer out leaves a null entry, which the erase on the next line
                // takes away at once.
                retireInstance (std::move (*it));
                it = modules.erase (it);
            }
            else
            {
                ++it;
            }
        }
        // Ids can be given out again, so kept values must not wait for another module under the
        // same number.
        revertValues.erase (victim);
    }

    // Nothing else is reset: the notes and tails of the other modules play
    // on (the compile asks for a reset only when a per-voice flag changes).
    compilePending = true;
}

int BrimvaleZuzaderAudioProcessor::duplicateModule (int id)
{
    // Copies settings, extra state, colour and sample, but no cables. Returns -1 for an unknown
    // module, a type that may not be added, or a member of a linked group, which is not copied
    // alone.
    EditBatch batch (*this);
    auto* source = findModule (id);
    if (source == nullptr || source->info == nullptr || source->module == nullptr)
        return -1;
    if (linkedGroupOf (*source).isNotEmpty())
        return -1;

    const auto typeId = source->info->id;
    if (! canAddModuleType (typeId))
        return -1;

    const int newId = findFreeModuleId (*this);
    if (newId < 0)
        return -1;

    auto copy = createInstance (typeId, newId, offsetPosition (source->x, 24), offsetPosition (source->y, 24));
    if (copy == nullptr)
        return -1;

    // The copy is complete before any graph holds it, so it never plays with
    // default settings for a block.
    auto& from = *source->module;
    auto& to = *copy->module;
    for (auto& p : source->info->params)
    {
        // The value is read from the live knob by parameter id. A listed parameter without a knob
        // of its own is passed on as 0.
        const int index = from.findParamIndex (p.id);
        to.setParameter (p.id, index >= 0 ? from.knobs[(size_t) index] : 0.0f);
    }

    const auto state = from.saveExtraStateParts();
    if (state.prefix.isNotEmpty() || state.payload.isNotEmpty())
        to.restoreExtraStateParts (state.prefix, state.payload);

    copy->colour = source->colour;

    if (from.hasSampleToSave())
    {
        // 44100 stands unless getEmbeddedSample writes another rate.
        double rate = 44100.0;
        // The buffer is copied in full, so the two modules do not share sample data and can change
        // it independently.
        if (auto sample = from.getEmbeddedSample (&rate))
            to.setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (*sample), rate);
    }

    commitModuleId (*this, newId);
    modules.push_back (std::move (copy));
    compilePending = true;
    return newId;
}

//==============================================================================
bool BrimvaleZuzaderAudioProcessor::addCable (int fromModule, const juce::String& fromSocket, int toModule,
                                              const juce::String& toSocket)
{
    // Returns false, with nothing changed, for an unknown module or socket, for mismatched kinds
    // and for a cable that exists already.
    EditBatch batch (*this);
    auto* source = findModule (fromModule);
    auto* target = findModule (toModule);
    if (source == nullptr || target == nullptr || source->info == nullptr || target->info == nullptr)
        return false;

    if (! target->info->hasInput (toSocket))
    {
        // Inputs of earlier versions that are modulation links now.
        if (auto* row = findLegacyModInput (target->info->id, toSocket))
        {
            // An old input becomes a parameter link. Its depth is fixed by the table or follows
            // the module's kept setting: a kept 0.5 with a scale of 0.5 gives 0.25. addParamCable
            // holds the result to -1..1.
            float depth = row->fixedDepth;
            if (row->depthParam != nullptr)
            {
                const float kept = target->module != nullptr
                                       ? target->module->getLegacyParamValue (row->depthParam, row->depthDefault)
                                       : row->depthDefault;
                depth = kept * row->depthScale;
            }
            return addParamCable (fromModule, fromSocket, toModule, row->targetParam, depth);
        }
    }

    auto* out = source->info->findOutput (fromSocket);
    auto* in = target->info->findInput (toSocket);
    if (out == nullptr || in == nullptr)
        return false;
    // MIDI connects only to MIDI; the other kinds may be mixed freely.
    if ((out->kind == PortInfo::midi) != (in->kind == PortInfo::midi))
        return false;

    const Cable cable { fromModule, fromSocket, toModule, toSocket };
    // Only the very same connection is refused. An input may take several cables, and an output
    // may feed several inputs.
    if (std::find (cables.begin(), cables.end(), cable) != cables.end())
        return false;

    cables.push_back (cable);
    compilePending = true;
    return true;
}

void BrimvaleZuzaderAudioProcessor::removeCable (int index)
{
    EditBatch batch (*this);
    if (index < 0 || index >= (int) cables.size())
        return;
    // Later cables move down by one, so an index taken before this call may name another cable
    // afterwards.
    cables.erase (cables.begin() + index);
    compilePending = true;
}

bool BrimvaleZuzaderAudioProcessor::addParamCable (int fromModule, const juce::String& fromSocket, int toModule,
                                                   const juce::String& param, float depth)
{
    // Adds a link or, when the same output already drives the same parameter, changes its depth;
    // both return true. The target must be a parameter that can be modulated.
    EditBatch batch (*this);
    auto* source = findModule (fromModule);
    auto* target = findModule (toModule);
    if (source == nullptr || target == nullptr || source->info == nullptr || target->info == nullptr)
        return false;
    if (source->info->findOutput (fromSocket) == nullptr)
        return false;
    auto* info = target->info->findParam (param);
    if (info == nullptr || ! info->canBeModulated())
        return false;

    for (auto& link : paramCables)
    {
        if (link.fromModule == fromModule && link.fromSocket == fromSocket && link.toModule == toModule
            && link.param == param)
        {
            // The present depth is the fallback, so NaN leaves it as it was. The bipolar setting
            // is not touched either, which keeps a choice made through setParamCableBipolar.
            link.depth = sanitiseDepth (depth, link.depth);
            compilePending = true;
            return true;
        }
    }

    ParamCable link;
    link.fromModule = fromModule;
    link.fromSocket = fromSocket;
    link.toModule = toModule;
    link.param = param;
    link.depth = sanitiseDepth (depth, link.depth);
    // The starting polarity follows the output: one marked unipolar gives a unipolar link, any
    // other a bipolar one.
    link.bipolar = ! isUnipolarOutput (fromModule, fromSocket);
    paramCables.push_back (link);
    compilePending = true;
    return true;
}

void BrimvaleZuzaderAudioProcessor::removeParamCable (int index)
{
    EditBatch batch (*this);
    if (index < 0 || index >= (int) paramCables.size())
        return;
    paramCables.erase (paramCables.begin() + index);
    compilePending = true;
}

void BrimvaleZuzaderAudioProcessor::setParamCableDepth (int index, float depth)
{
    EditBatch batch (*this);
    if (index < 0 || index >= (int) paramCables.size())
        return;
    auto& link = paramCables[(size_t) index];
    link.depth = sanitiseDepth (depth, link.depth);
    compilePending = true;
}

void BrimvaleZuzaderAudioProcessor::setParamCableBipolar (int index, bool bipolar)
{
    EditBatch batch (*this);
    // Setting the value it already has is no edit and costs no rebuild.
    if (index < 0 || index >= (int) paramCables.size() || paramCables[(size_t) index].bipolar == bipolar)
        return;
    paramCables[(size_t) index].bipolar = bipolar;
    compilePending = true;
}

bool BrimvaleZuzaderAudioProcessor::isUnipolarOutput (int moduleId, const juce::String& socket) const
{
    auto* m = findModule (moduleId);
    // An unknown module or socket counts as not unipolar.
    if (m == nullptr || m->info == nullptr)
        return false;
    auto* port = m->info->findOutput (socket);
    return port != nullptr && port->unipolar;
}

//==============================================================================
void BrimvaleZuzaderAudioProcessor::setModuleParameter (int moduleId, const juce::String& paramId, float value)
{
    EditBatch batch (*this);
    auto* m = findModule (moduleId);
    // NaN and infinity are dropped here, before they can reach a knob.
    if (m == nullptr || m->module == nullptr || ! std::isfinite (value))
        return;

    auto& module = *m->module;
    const int index = module.findParamIndex (paramId);
    const ParamInfo* info = m->info != nullptr ? m->info->findParam (paramId) : nullptr;

    const float before = index >= 0 ? module.knobs[(size_t) index] : 0.0f;
    module.setParameter (paramId, value);

    // Compares what the knob holds before and after, not the requested value, so a request that
    // leaves the knob unchanged costs no rebuild. Ordinary parameters never ask for one here.
    if (info != nullptr && info->rebuildsGraph && index >= 0 && module.knobs[(size_t) index] != before)
        compilePending = true;
}

//==============================================================================
void BrimvaleZuzaderAudioProcessor::clearPatch()
{
    // Empties the patch but asks for no rebuild and leaves the name alone; callers hold an
    // EditBatch and set compilePending themselves.
    const juce::ScopedLock sl (patchLock);
    cables.clear();
    paramCables.clear();
    for (auto& m : modules)
        retireInstance (std::move (m));
    modules.clear();
    // Numbering starts again at 1, so ids remembered from the old patch may soon name other
    // modules.
    nextModuleId = 1;
    revertValues.clear();
}

void BrimvaleZuzaderAudioProcessor::placeCardsApart (const std::vector<int>& ids, int ignoredId)
{
    // Moves the listed cards right or down until they overlap nothing. The other cards stay put
    // and act as obstacles, and the card `ignoredId` neither moves nor blocks.
    const juce::ScopedLock sl (patchLock);
    std::vector<ModuleInstance*> moving;
    // Unknown ids are dropped and repeated ones taken once, so a card cannot become an obstacle to
    // itself.
    for (int id : ids)
        if (auto* m = findModule (id); m != nullptr && id != ignoredId
                                       && std::find (moving.begin(), moving.end(), m) == moving.end())
            moving.push_back (m);
    if (moving.empty())
        return;

    // Standing cards are included, since they are measured as well, and all of this comes before
    // the first measurement.
    for (auto& m : modules)
        if (m != nullptr && m->module != nullptr && m->id != ignoredId)
            m->module->learnExtraContentSize();

    std::vector<juce::Rectangle<int>> standing;
    for (auto& m : modules)
        if (m != nullptr && m->id != ignoredId && std::find (moving.begin(), moving.end(), m.get()) == moving.end())
            standing.push_back (brimvale::measureCardBounds (*m));

    // The cards in rows (one y), each row from the left.
    std::map<int, std::vector<ModuleInstance*>> rows;
    // The map is ordered by y, so rows are handled from the top down, which the running total
    // `rowsBelowDown` depends on.
    for (auto* m : moving)
        rows[m->y].push_back (m);

    constexpr juce::int64 rightGap = 40, belowGap = 30;
    // Half the int range leaves room to add a card's width or height to its position without
    // overflow.
    const auto limit = (juce::int64) INT_MAX / 2;
    auto hitOf = [] (const std::vector<juce::Rectangle<int>>& list, const juce::Rectangle<int>& r) {
        return std::find_if (list.begin(), list.end(), [&r] (const juce::Rectangle<int>& o) { return o.intersects (r); });
    };

    // A row that must go down goes down whole, and every row below it with
    // it, so the rows stay rows; a card that must go right goes alone, and
    // the ones right of it follow only as far as they then must.
    juce::int64 rowsBelowDown = 0;
    for (auto& [rowY, row] : rows)
    {
        // Cards at the same x keep the order in which the caller listed them.
        std::stable_sort (row.begin(), row.end(), [] (const ModuleInstance* a, const ModuleInstance* b) { return a->x < b->x; });
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* m : row)
            bounds.push_back (brimvale::measureCardBounds (*m).withY ((int) juce::jmin (limit, m->y + rowsBelowDown)));

        // Each move leaves a card wholly right of or below the card it cleared,
        // and cards only go right and down, so no card meets that one again.
        const size_t mostMoves = (standing.size() + row.size() + 1) * (row.size() + 1);
        std::vector<juce::Rectangle<int>> placed;
        for (size_t moves = 0; placed.size() < row.size() && moves < mostMoves; ++moves)
        {
            // The next card to place. It joins `placed` once nothing overlaps it, so that vector's
            // size is also the index of the current card.
            auto& r = bounds[placed.size()];
            // A card of its own row it passes on the right, whatever the way.
            const juce::Rectangle<int>* obstacle = nullptr;
            bool ownRow = false;
            if (auto hit = hitOf (standing, r); hit != standing.end())
                obstacle = &*hit;
            else if (auto inRow = hitOf (placed, r); inRow != placed.end())
                obstacle = &*inRow, ownRow = true;
            if (obstacle == nullptr)
            {
                placed.push_back (r);
                continue;
            }
            // The shorter way wins, and a tie goes right. A card at x 260, y 60 that meets one
            // ending at 280 and 200 needs 280 + 40 - 260 = 60 to the right or 200 + 30 - 60 = 170
            // down, so it moves to x 320.
            const auto right = (juce::int64) obstacle->getRight() + rightGap - r.getX();
            const auto down = (juce::int64) obstacle->getBottom() + belowGap - r.getY();
            if (ownRow || right <= down)
            {
                r.setX ((int) juce::jmin (limit, r.getX() + right));
                continue;
            }
            for (auto& each : bounds)
                each.setY ((int) juce::jmin (limit, each.getY() + down));
            rowsBelowDown += down;
            // The whole row now lies lower and may meet other standing cards, so its cards are
            // tested again from the first. Shifts to the right made so far are kept.
            placed.clear();
        }
        for (size_t i = 0; i < row.size(); ++i)
        {
            row[i]->x = bounds[i].getX();
            row[i]->y = bounds[i].getY();
            // The finished row becomes an obstacle for the rows below it.
            standing.push_back (bounds[i]);
        }
    }
}

std::vector<int> BrimvaleZuzaderAudioProcessor::getModuleIdsAddedSince (const std::vector<int>& before) const
{
    // Keeps the order of the module list; ids that have gone since `before` was taken play no
    // part.
    std::vector<int> added;
    for (int id : getModuleIds())
        if (std::find (before.begin(), before.end(), id) == before.end())
            added.push_back (id);
    return added;
}

void BrimvaleZuzaderAudioProcessor::initialisePatch()
{
    // One batch around everything, so the steps in between are never compiled on their own.
    EditBatch batch (*this);
    clearPatch();
    patchName = "Init";

    // Each card at its place in the row, or further right where the card
    // before it would otherwise cover its sockets or knobs.
    if (isEffectVariant)
    {
        const int in = addModule ("io.audioIn", 60, 60);
        const int out = addModule ("io.audioOut", 460, 60);
        addCable (in, "audioOut", out, "audioIn");
    }
    else
    {
        const int osc = addModule ("osc.basic", 60, 60);
        const int out = addModule ("io.audioOut", 460, 60);
        // Created last although it sits in the middle, so after clearPatch the ids are 1 for the
        // oscillator, 2 for the output and 3 for the sum.
        const int sum = addModule ("util.polysum", 260, 60);
        addCable (osc, "audioOut", sum, "audioIn");
        addCable (sum, "audioOut", out, "audioIn");
    }
    placeCardsApart (getModuleIds());

    // Only noted here; the outermost batch turns it into a request once the new graph is built.
    resetAfterPublish = true;
    compilePending = true;
}

juce::String BrimvaleZuzaderAudioProcessor::buildGeneratedPatch (
    const std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>& build)
{
    // `build` runs with patchLock held and may call the edit methods freely: their own batches
    // nest in this one.
    EditBatch batch (*this);
    clearPatch();
    // Cleared before the callback so that only this run of `build` can set it.
    keepTrimsAfterGenerate = false;

    const juce::String label = build ? build (*this) : juce::String();
    patchName = label.isNotEmpty() ? label : juce::String ("Generated");
    placeCardsApart (getModuleIds());

    // Parameters marked as trims go to 1, whatever `build` gave them, unless it set the flag to
    // keep its own values.
    if (! keepTrimsAfterGenerate)
        for (auto& m : modules)
            if (m != nullptr && m->info != nullptr && m->module != nullptr)
                for (auto& p : m->info->params)
                    if (p.trim)
                        m->module->setParameter (p.id, 1.0f);

    // Cleared again, so the choice does not carry over beyond this patch.
    keepTrimsAfterGenerate = false;
    resetAfterPublish = true;
    compilePending = true;
    fitViewPending = true;
    return patchName;
}
