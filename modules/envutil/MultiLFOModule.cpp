/*
 * Plays a drawn or randomly rolled shape from a lookup table, with its own phase, smoothing and
 * end state per voice. Changing the shape renders a new table and publishes it under a spin lock.
 * beginBlock picks that table up for the audio thread and works out the tempo, so it has to run
 * before processVoice can produce a signal. Replaced tables stay in a list until nobody else holds
 * them, which keeps the audio thread from freeing memory. A rolled shape is a pure function of its
 * seed, so the seed is all that the extra state stores.
 */
#include "modules/envutil/MultiLFOModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"
#include "modules/envutil/MultiLFODisplay.h"
#include "modules/envutil/SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
ModuleInfo makeMultiLFOInfo()
{
    ModuleInfo info;
    info.id = "util.multilfo";
    info.name = "Multi LFO";
    info.description = "A tempo-synced shape LFO for chops and sweeps: saw-down plucks, gates, stairs, sixteenth chops or a "
                       "Rolled random shape. Divisions follow the host tempo (the BPM knob stands in without a host). "
                       "Retrigger restarts it on every note, One Shot runs once like an envelope. Patch Mod Out into a "
                       "Chord Table's Level In for the rhythmic chop, or into Morph In for the shimmer.";
    info.category = utilities;
    info.family = 1;
    info.sortOrder = 2;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out"), PortInfo::controlOut ("invOut", "Inv Out") };

    auto shape = ParamInfo::makeChoice ("shape", "Shape", MultiLFOModule::getShapeNames(), 0, 0, 3);
    shape.modulatable = false;
    auto rate = ParamInfo ("rate", "Rate", 0.02f, 40.0f, 2.0f, 1, "Hz", true);
    rate.visibleIfParam = "sync";
    rate.visibleIfValue = 3.0f;
    auto bpm = ParamInfo ("bpm", "BPM", 40.0f, 240.0f, 140.0f, 3, {}, false, 1.0f);
    bpm.modulatable = false;
    // One Shot runs per voice like an envelope, Retrigger globally until wired
    // to a voice: the compile decides, so a change recompiles.
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "Retrigger", "One Shot" }, 0, 2, 2);
    mode.rebuildsGraph = true;
    info.params = {
        shape,
        ParamInfo::makeButton ("roll", "Roll", 0, 1),
        ParamInfo::makeChoice ("sync", "Sync", { "Tempo", "Dotted", "Triplet", "Hz" }, 0, 1, 2),
        ParamInfo::makeStepped ("division", "Division", MultiLFOModule::getDivisionNames(), 5, 1),
        rate,
        mode,
        ParamInfo ("min", "Min", 0.0f, 1.0f, 0.0f, 2),
        ParamInfo ("max", "Max", 0.0f, 1.0f, 1.0f, 2),
        ParamInfo ("smooth", "Smooth", 0.0f, 50.0f, 2.0f, 3, "ms"),
        ParamInfo ("phase", "Phase", 0.0f, 0.99f, 0.0f, 3),
        bpm,
    };
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

const juce::StringArray& MultiLFOModule::getShapeNames()
{
    // A name's position is the index that getShapePoints receives. Saw Down at 0 has no case of
    // its own there and comes from the default.
    static const juce::StringArray names { "Saw Down",    "Saw Up",    "Triangle", "Hold Decay",  "Spike",
                                           "Pump",        "Square",    "Gate 3/4", "Double Pluck", "Quad Chop",
                                           "Stairs Down", "Exp Decay", "Rolled" };
    return names;
}

const juce::StringArray& MultiLFOModule::getDivisionNames()
{
    // Must stay in step with the beats table in processVoice, where 1/4 at index 5 is one beat.
    static const juce::StringArray names { "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };
    return names;
}

MultiLFOModule::MultiLFOModule()
{
    // Before a descriptor is attached the shape knob does not exist yet: Saw Down.
    rebuildTable();
}

// Gives a shape as points of position, value and bend, sorted by position. The bend shapes the
// segment that starts at its point. Two points at the same position make a jump, as in case 6,
// where the value drops from 1 to 0 at 0.5.
std::vector<MultiLFOModule::Point> MultiLFOModule::getShapePoints (int index, juce::uint32 seed)
{
    switch (index)
    {
        case 1: return { { 0, 0, 0 }, { 1, 1, 0 } };
        case 2: return { { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } };
        case 3: return { { 0, 1, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } };
        case 4: return { { 0, 0, 0 }, { 0.1f, 1, 0 }, { 1, 0, 0 } };
        case 5: return { { 0, 0, 0 }, { 0.6f, 1, 0 }, { 1, 1, 0 } };
        case 6: return { { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } };
        case 7: return { { 0, 1, 0 }, { 0.75f, 1, 0 }, { 0.75f, 0, 0 }, { 1, 0, 0 } };
        case 8: return { { 0, 1, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } };
        case 9:
            return { { 0, 1, 0 },     { 0.25f, 0, 0 }, { 0.25f, 1, 0 }, { 0.5f, 0, 0 },
                     { 0.5f, 1, 0 },  { 0.75f, 0, 0 }, { 0.75f, 1, 0 }, { 1, 0, 0 } };
        case 10:
            return { { 0, 1, 0 },        { 0.25f, 1, 0 },   { 0.25f, 0.75f, 0 }, { 0.5f, 0.75f, 0 },
                     { 0.5f, 0.5f, 0 },  { 0.75f, 0.5f, 0 }, { 0.75f, 0.25f, 0 }, { 1, 0.25f, 0 } };
        case 11: return { { 0, 1, 4 }, { 1, 0, 0 } };
        case rolledShape: return makeRolledShape (seed);
        default: return { { 0, 1, 0 }, { 1, 0, 0 } };
    }
}

// Builds one of three kinds of shape from the seed: flat steps, a row of decaying hits, or a free
// curve. Saved patches keep only the seed, so adding, removing or reordering a random draw would
// change the shapes they bring back.
std::vector<MultiLFOModule::Point> MultiLFOModule::makeRolledShape (juce::uint32 s)
{
    const juce::uint32 h = (s * 2654435761u) ^ (s >> 15) ^ 0x51ed27u;
    brimvale::envutil::SeededRandom random ((std::int64_t) h);
    std::vector<Point> points;

    const int style = random.nextInt (3);
    if (style == 0)
    {
        const int count = random.nextBool() ? 8 : (random.nextBool() ? 4 : 16);
        for (int i = 0; i < count; ++i)
        {
            const float r = random.nextFloat();
            // About a fifth of the steps are silent. The others start at 0.15, so a step that
            // sounds is clearly apart from a silent one.
            const float level = r < 0.2f ? 0.0f : 0.15f + random.nextFloat() * 0.85f;
            points.push_back ({ (float) i / (float) count, level, 0.0f });
            points.push_back ({ (float) (i + 1) / (float) count, level, 0.0f });
        }
    }
    else if (style == 1)
    {
        const int grid = random.nextBool() ? 8 : 16;
        float x = 0.0f, x1 = 0.0f;
        do
        {
            // Hits last up to a quarter of the cycle on either grid, and the last one is cut off
            // at 1.
            const int len = grid == 16 ? 1 + random.nextInt (4) : 1 + random.nextInt (2);
            x1 = juce::jmin (x + (float) len / (float) grid, 1.0f);
            const float r = random.nextFloat();
            // A rest is not allowed at the very start, so the shape always opens with a hit.
            if (r < 0.15f && x > 0.0f)
            {
                points.push_back ({ x, 0.0f, 0.0f });
                points.push_back ({ x1, 0.0f, 0.0f });
            }
            else
            {
                const float top = 0.6f + random.nextFloat() * 0.39999998f;
                const float end = random.nextFloat() < 0.5f ? 0.0f : random.nextFloat() * 0.4f;
                const float bend = random.nextFloat() * 5.0f - 2.0f;
                points.push_back ({ x, top, bend });
                points.push_back ({ x1, end, 0.0f });
            }
            x = x1;
        } while (x1 < 0.999f);
    }
    else
    {
        const int n = 1 + random.nextInt (5);
        std::vector<float> positions { 0.0f, 1.0f };
        for (int i = 0; i < n; ++i)
            positions.push_back (random.nextFloat());
        // The points were drawn in random order, and renderTable needs them sorted by position.
        // The ends 0 and 1 are always among them, so the whole cycle is covered.
        std::sort (positions.begin(), positions.end());
        for (float p : positions)
        {
            const float y = random.nextFloat();
            points.push_back ({ p, y, random.nextFloat() * 8.0f - 4.0f });
        }
        points.front().y = random.nextBool() ? 0.0f : 1.0f;
    }
    return points;
}

// Samples the shape at tableSize even positions from 0 up to, but not including, 1. Each position
// takes the first segment that contains it. No points at all give a table of zeros.
std::shared_ptr<MultiLFOModule::Table> MultiLFOModule::renderTable (const std::vector<Point>& points)
{
    auto table = std::make_shared<Table>();
    const int count = (int) points.size();
    for (int i = 0; i < tableSize; ++i)
    {
        const float x = (float) i / (float) tableSize;
        float v = count > 0 ? points.back().y : 0.0f;
        for (int j = 0; j + 1 < count; ++j)
        {
            const auto& a = points[(size_t) j];
            const auto& b = points[(size_t) j + 1];
            // The end is exclusive, so a segment of no width never matches, and at a jump the
            // value after it wins.
            if (a.x <= x && x < b.x)
            {
                float t = (x - a.x) / juce::jmax (b.x - a.x, 0.000001f);
                // Bends the straight ramp exponentially while keeping its ends at 0 and 1. With a
                // bend of 4, halfway through the segment t is only about 0.12, and a negative bend
                // rushes ahead instead. Near zero the divisor vanishes, so such segments stay
                // straight.
                if (std::abs (a.bend) >= 0.01f)
                    t = (std::exp (a.bend * t) - 1.0f) / (std::exp (a.bend) - 1.0f);
                v = a.y + t * (b.y - a.y);
                break;
            }
        }
        (*table)[(size_t) i] = juce::jlimit (0.0f, 1.0f, v);
    }
    return table;
}

void MultiLFOModule::rebuildTable()
{
    const int index = knobs.size() > (size_t) shape ? (int) std::round (knobs[shape]) : 0;
    // The table is rendered before the lock is taken, so the lock covers no more than a pointer
    // exchange and the audio thread rarely finds it busy.
    std::shared_ptr<const Table> fresh = renderTable (getShapePoints (index, rollSeed));
    std::shared_ptr<const Table> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (tableLock);
        replaced = std::exchange (publishedTable, std::move (fresh));
    }
    if (replaced != nullptr)
        retiredTables.push_back (std::move (replaced));

    // Only tables the audio thread no longer plays may go; it never takes a retired one again.
    retiredTables.erase (std::remove_if (retiredTables.begin(), retiredTables.end(),
                                         [] (const auto& t) { return t.use_count() == 1; }),
                         retiredTables.end());
}

std::shared_ptr<const MultiLFOModule::Table> MultiLFOModule::getPublishedTable() const
{
    const juce::SpinLock::ScopedLockType lock (tableLock);
    return publishedTable;
}

void MultiLFOModule::rollShape (juce::uint32 seed)
{
    // A seed of 0 stands for a free pick, so the loop draws until it gets another number.
    if (seed == 0)
    {
        thread_local juce::Random picker;
        while (seed == 0)
            seed = (juce::uint32) picker.nextInt();
    }
    rollSeed = seed;
    // Calls the base class because this class's own setParameter would render the table too. The
    // seed is already set, so the single rebuild below sees both changes.
    SynthModule::setParameter ("shape", (float) rolledShape);
    rebuildTable();
}

void MultiLFOModule::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    if (id == "shape")
        rebuildTable();
}

void MultiLFOModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "roll")
        rollShape (0);
}

juce::String MultiLFOModule::saveExtraState() const
{
    return "CBL1 " + juce::String ((juce::uint64) rollSeed);
}

void MultiLFOModule::restoreExtraState (const juce::String& state)
{
    // Expects the tag CBL1 followed by the seed. Text without it leaves the seed alone, but the
    // table is rendered again in either case.
    const auto tokens = brimvale::splitStateText (state, ' ', 2, true);
    if (tokens.size() >= 2 && tokens[0] == "CBL1")
    {
        // A decimal integer of any length with an optional sign, taken modulo
        // 2^32; reading stops at the first other character, and text that is
        // no number reads as 0, which keeps the seed.
        auto text = tokens[1].getCharPointer();
        const bool negative = *text == '-';
        if (*text == '-' || *text == '+')
            ++text;
        // Unsigned arithmetic wraps by definition, so 4294967297 reads as 1 and -1 as 4294967295.
        juce::uint32 value = 0;
        while (*text >= '0' && *text <= '9')
        {
            value = value * 10u + (juce::uint32) (*text - '0');
            ++text;
        }
        if (negative)
            value = 0u - value;
        if (value != 0)
            rollSeed = value;
    }
    rebuildTable();
}

bool MultiLFOModule::followsWiredVoices() const
{
    // False only in One Shot. Until the knobs exist the answer is that of Retrigger.
    return knobs.size() <= (size_t) mode || (int) std::round (knobs[mode]) != 1;
}

void MultiLFOModule::beginBlock()
{
    // One try per block: a busy lock means the message thread is publishing, and
    // the table playing now is good for one more block.
    const juce::SpinLock::ScopedTryLockType lock (tableLock);
    if (lock.isLocked() && playingTable != publishedTable)
        playingTable = publishedTable;

    // A valid host tempo wins over the BPM knob. The minimum of 1 BPM keeps the cycle rate above
    // zero.
    const double t = transport.hostTempoValid ? transport.hostBpm : (double) getParamValue (bpm);
    beatsPerSecond = juce::jmax (t, 1.0) / 60.0;
}

void MultiLFOModule::processVoice (int v, const StereoFrame*, StereoFrame* out)
{
    // No table has been picked up before the first beginBlock, so both outputs are silent until
    // then.
    if (playingTable == nullptr || ! isVoice (v))
    {
        out[0] = out[1] = {};
        return;
    }
    const auto& table = *playingTable;

    double cps;
    const int syncMode = (int) std::round (getParamValue (sync));
    if (syncMode == 3)
    {
        cps = getParamValue (rate);
    }
    else
    {
        static constexpr double beats[] = { 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.125 };
        // The length of a cycle in beats. At 140 BPM, 1/8 is half a beat and runs at about 4.67
        // cycles per second; dotted it lasts 0.75 beats at 3.11, and as a triplet a third of a
        // beat at 7.
        double length = beats[juce::jlimit (0, 8, (int) std::round (getParamValue (division)))];
        if (syncMode == 1)
            length *= 1.5;
        else if (syncMode == 2)
            length *= 2.0 / 3.0;
        cps = beatsPerSecond / length;
    }

    const bool oneShot = (int) std::round (getParamValue (mode)) == 1;
    double& phase = phases[(size_t) v];
    if (! finished[(size_t) v])
    {
        phase += cps / sampleRate;
        if (phase >= 1.0)
        {
            if (oneShot)
            {
                // A finished one-shot parks just before the end and stays there until noteOn
                // clears the flag, so the output holds the shape's last value.
                phase = 0.99999;
                finished[(size_t) v] = true;
            }
            else
            {
                phase -= std::floor (phase);
            }
        }
    }
    if (! std::isfinite (phase))
        phase = 0.0;

    const double pos = phase * tableSize;
    const int i0 = juce::jlimit (0, tableSize - 1, (int) pos);
    // A repeating shape blends its last entry into the first, which needs a tableSize that is a
    // power of two for the mask. A one-shot stays on the last entry, since blending would pull its
    // end towards its start.
    const int i1 = oneShot ? juce::jmin (i0 + 1, tableSize - 1) : (i0 + 1) & (tableSize - 1);
    const float value = table[(size_t) i0] + (table[(size_t) i1] - table[(size_t) i0]) * (float) (pos - i0);

    const float lo = getParamValue (min), hi = getParamValue (max);
    float y = lo + (hi - lo) * value;

    const float smoothMs = getParamValue (smooth);
    // Below 0.05 ms smoothing is skipped, which also avoids a division by zero. The exponential is
    // recomputed only when the time or the sample rate changes, and the voices share it. At 2 ms
    // and 48 kHz each sample covers about 1 % of the remaining distance.
    if (smoothMs >= 0.05f)
    {
        const float e = (float) (-1.0 / (smoothMs * 0.001 * sampleRate));
        if (! smoothValid || e != smoothExponent)
        {
            smoothValid = true;
            smoothExponent = e;
            smoothCoefficient = std::exp (e);
        }
        y = previous[(size_t) v] + (y - previous[(size_t) v]) * (1.0f - smoothCoefficient);
    }
    previous[(size_t) v] = y;
    // The display has one cursor for all voices, and the last voice to write sets it. Finished
    // voices other than 0 stay out, so they do not pull it back to the end.
    if (v == 0 || ! finished[(size_t) v])
        displayPhase.store ((float) phase, std::memory_order_relaxed);

    // Mirrors the value within the Min to Max range: between 0.2 and 0.8, an output of 0.3 gives
    // 0.7.
    const float inverse = (hi + lo) - y;
    out[0] = { y, y };
    out[1] = { inverse, inverse };
}

// Starts the voice at the Phase knob and clears the one-shot flag. The smoother is set to the
// shape's value at that phase, otherwise the note would glide in from wherever the previous one
// stopped.
void MultiLFOModule::noteOn (int v, int, bool)
{
    if (! isVoice (v))
        return;
    phases[(size_t) v] = getParamValue (phaseParam);
    finished[(size_t) v] = false;
    if (playingTable != nullptr)
    {
        const int index = juce::jlimit (0, tableSize - 1, (int) (phases[(size_t) v] * tableSize));
        const float lo = getParamValue (min), hi = getParamValue (max);
        previous[(size_t) v] = lo + (hi - lo) * (*playingTable)[(size_t) index];
    }
}

void MultiLFOModule::resetVoice (int v)
{
    if (! isVoice (v))
        return;
    phases[(size_t) v] = 0.0;
    previous[(size_t) v] = 0.0f;
    finished[(size_t) v] = false;
}

std::unique_ptr<juce::Component> MultiLFOModule::createExtraContentComponent()
{
    return std::make_unique<MultiLFODisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (MultiLFOModule, makeMultiLFOInfo)
