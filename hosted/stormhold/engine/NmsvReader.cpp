// Reading a ".nmsv" sound: every structure the file offers replaces the
// default sound's field only when its value passes the field's tests; what
// the file does not provide keeps the default.

#include "hosted/stormhold/engine/NmsvFormat.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold::nmsv
{
namespace
{
// Comparing a value with itself fails only for NaN, so an infinity passes here. The callers add a
// range test, which then stops the infinities.
bool isNumber (float v) noexcept { return v == v; }
// Stricter than isNumber: infinities fail too. The start phases need this, because a clamp would
// turn an infinity into a plausible 0 or 1.
bool finite (float v) noexcept { return std::isfinite (v); }

// Whether high - low < 8 holds exactly: the difference rounds even in double
// (8 less a low of 1e-30 comes out as 8), and where it comes out as 8, its
// rounding error tells which side of 8 it lies on.
bool widthBelowEight (float high, float low) noexcept
{
    // Negating low is exact, so only the sum on the next line can round.
    const double a = high, b = -(double) low;
    const double s = a + b;
    // Rounding never carries a sum across 8, so any other result already lies on the correct side.
    if (s != 8.0)
        return s < 8.0;
    // Splits the rounded sum back into the share of each operand; what is left over is the exact
    // rounding error. For high 8 and low 1e-30, s is 8, bPart is 0 and aPart is 8, which leaves 0
    // + -1e-30: below zero, so the width is below 8.
    const double bPart = s - a, aPart = s - bPart;
    return (a - aPart) + (b - bPart) < 0.0;
}

// One UTF-16 unit as UTF-8, on its own. A lone surrogate (which has no UTF-8
// form) becomes U+FFFD, so the name is always well-formed text.
void appendUnit (std::string& out, std::uint32_t u)
{
    // Units are converted one at a time, so a surrogate pair, which stands for one character above
    // U+FFFF, comes out as two U+FFFD.
    if (u >= 0xD800 && u <= 0xDFFF)
        u = 0xFFFD;
    if (u < 0x80)
        out.push_back ((char) u);
    else if (u < 0x800)
    {
        // Two bytes cover 0x80 to 0x7FF: 0xE9 becomes C3 A9.
        out.push_back ((char) (0xC0 | (u >> 6)));
        out.push_back ((char) (0x80 | (u & 0x3F)));
    }
    else
    {
        // Three bytes cover the rest of the 16-bit range: 0x20AC becomes E2 82 AC.
        out.push_back ((char) (0xE0 | (u >> 12)));
        out.push_back ((char) (0x80 | ((u >> 6) & 0x3F)));
        out.push_back ((char) (0x80 | (u & 0x3F)));
    }
}

// Reduces or extends a curve's points to five, as the engine's key curves hold.
KeyCurve toFivePoints (std::vector<double> x, std::vector<double> y)
{
    // Drops one point per round: the inner point that lies nearest, in height, to the straight
    // line between its neighbours, since its loss bends the curve least. The first and last points
    // are never candidates. Distances are measured anew each round because a removal changes the
    // neighbours.
    while (x.size() > 5)
    {
        // Starting at 1 means a point is still removed, and the loop still ends, if a NaN makes
        // all the comparisons fail.
        size_t best = 1;
        double bestDistance = 1.0e300;
        for (size_t k = 1; k + 1 < x.size(); ++k)
        {
            // The lower limit keeps the division below defined when both neighbours share the same
            // x.
            const double span = std::max (x[k + 1] - x[k - 1], 0.000001);
            const double d = std::abs (y[k] - (y[k - 1] + (y[k + 1] - y[k - 1]) * (x[k] - x[k - 1]) / span));
            if (d < bestDistance)
            {
                bestDistance = d;
                best = k;
            }
        }
        x.erase (x.begin() + (std::ptrdiff_t) best);
        y.erase (y.begin() + (std::ptrdiff_t) best);
    }
    // Splits the widest gap at its middle until there are five points, which leaves the shape
    // unchanged. At least two points must come in. From x 0 and 1 the steps are 0.5, then 0.25
    // (the first of two equal gaps), then 0.75.
    while (x.size() < 5)
    {
        size_t widest = 0;
        for (size_t k = 1; k + 1 < x.size(); ++k)
            if (x[k + 1] - x[k] > x[widest + 1] - x[widest])
                widest = k;
        x.insert (x.begin() + (std::ptrdiff_t) widest + 1, (x[widest] + x[widest + 1]) / 2.0);
        y.insert (y.begin() + (std::ptrdiff_t) widest + 1, (y[widest] + y[widest + 1]) / 2.0);
    }
    KeyCurve c;
    for (size_t k = 0; k < 5; ++k)
    {
        // The file's 0 to 1 becomes 0 to 127 on both axes, so 0.5 is held as 63.5. curveRecord in
        // the writer divides by 127 again.
        c.x[k] = (float) (x[k] * 127.0);
        c.y[k] = (float) (y[k] * 127.0);
    }
    return c;
}

void resetModulation (Patch& p)
{
    // Modulation does not fall back to the defaults: readKnobModulation and readAmpModulation fill
    // only the slots they find, so anything left here would show up as modulation the file never
    // had. It therefore has to run before both.
    for (auto& m : p.mods)
        m.reset();
    p.ampMods.reset();
}

void readChoices (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const auto length = (std::int64_t) payload.size();
    auto word = [&] (std::int64_t base, int offset, std::int32_t& into) {
        // A negative base stands for a record that was not found. On false the target keeps its
        // previous value, so v may only be used inside the matching if.
        if (base < 0 || ! fits (payload, base + offset, 4))
            return false;
        into = readI32 (payload, base + offset);
        return true;
    };
    std::int32_t v;
    const int oscRecords[3] = { 11, 16, 21 };
    for (int i = 0; i < 3; ++i)
    {
        const auto r = records.R (oscRecords[i]);
        if (word (r, 5, v))
            p.oscMode[(size_t) i] = oscModeTable().fromFile (v);
        if (word (r, 9, v))
            p.oscWavetable[(size_t) i] = wavetableTable().fromFile (v);
    }
    // Record 21 serves twice: offsets 5 and 9 describe the third oscillator, offset 17 the first
    // filter.
    if (word (records.R (21), 17, v))
        p.filterType[0] = filterTypeTable().fromFile (v);
    if (word (records.R (35), 5, v))
        p.filterType[1] = filterTypeTable().fromFile (v);
    // Types outside 1 to 8 become 0 rather than keeping the default, so a stored 9 reads as 0.
    if (word (records.R (38), 9, v))
        p.insertType[0] = v >= 1 && v <= 8 ? v : 0;
    if (word (records.R (41), 10, v))
        p.insertType[1] = v >= 1 && v <= 8 ? v : 0;

    // One length test for the whole group: a record cut off within these bytes leaves all its
    // targets at their defaults.
    if (const auto r = records.R (28); r >= 0 && r + 30 < length)
    {
        auto target = [&] (int offset, std::uint32_t below, std::int32_t& field) {
            std::int32_t raw;
            // The cast turns negatives into huge numbers, so one comparison tests both ends. With
            // a limit of 3, a raw 2 becomes 3, while -1 and 3 both become 0, meaning no target.
            // The writer's target lambda reverses the shift.
            if (word (r, offset, raw))
                field = (std::uint32_t) raw < below ? raw + 1 : 0;
        };
        target (9, 3, p.ringModTarget);
        target (13, 3, p.phaseModTarget);
        target (17, 3, p.positionModTarget);
        target (21, 2, p.filterFmTarget);
    }
    if (word (records.R (26), 5, v))
        p.feedbackTap = v >= 0 && v <= 3 ? v + 1 : 0;
    // Unlike the choices above, an out-of-range noise type keeps the default instead of becoming
    // 0.
    if (word (records.R (23), 5, v) && (std::uint32_t) v < 12)
        p.noiseType = v;
    // The effect type lies 40 bytes ahead of the record's base, not behind it.
    if (word (records.R (44), -40, v))
        p.fxType[0] = effectTypeTable().fromFile (v);
    if (word (records.R (48), -40, v))
        p.fxType[1] = effectTypeTable().fromFile (v);
    if (const auto r = records.R (56); r >= 0 && r + 49 < length)
    {
        p.bypassTarget = std::min<int> (payload[(size_t) (r + 46)], 2);
        // Stored inverted: a zero byte means on.
        p.bypassOn = payload[(size_t) (r + 47)] == 0;
        p.bypassSource = std::min<int> (payload[(size_t) (r + 48)], 3);
    }
}

bool readPerformance (const Bytes& payload, Patch& p)
{
    const auto block = findMacroBlock (payload);
    if (! block.found)
        return false;
    // The names are taken before the position test below, so they are kept even when the function
    // returns false.
    for (size_t i = 0; i < 8; ++i)
        p.macroNames[i] = latin1ToUtf8 (block.names[i]);
    const std::int64_t s = block.start;
    // The settings are addressed backwards from the start of the names, the farthest 34 bytes
    // ahead, so a smaller start would index before the payload.
    if (s <= 33)
        return false;
    auto byte = [&] (int back) { return payload[(size_t) (s - back)]; };
    p.unison = std::clamp<int> (byte (34), 1, 16);
    p.voiceMode = std::min<int> (byte (30), 2);
    p.trigger = std::min<int> (byte (26), 2);
    p.uniPitchOn = byte (22) != 0;
    p.uniWtOn = byte (20) != 0;
    p.uniPanOn = byte (11) != 0;
    p.restartPhase = byte (5) != 0;
    // This switch and glideRate are on at zero, the others at any other value.
    p.uniChordSpread = byte (21) == 0;
    p.glideRate = byte (6) == 0;
    const float down = readF32 (payload, s - 19), up = readF32 (payload, s - 15);
    // The bends are taken as a pair: -2 with 50 fails the limit of 48, and both keep their
    // defaults.
    if (finite (down) && finite (up) && std::abs (down) <= 48.0f && std::abs (up) <= 48.0f)
    {
        p.bendDown = down;
        p.bendUp = up;
    }
    return true;
}

void readSwitches (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    auto flag = [&] (int id, int offset, bool& field, bool zeroMeansOn) {
        // A switch whose record is absent, or whose byte lies past the end, keeps its default.
        const auto b = records.B (id);
        if (b < 0 || ! fits (payload, b + offset, 1))
            return;
        const auto v = payload[(size_t) (b + offset)];
        // Only one value means on, 0 or 1 depending on the switch; a byte of 2 reads as off in
        // both cases.
        field = zeroMeansOn ? v == 0 : v == 1;
    };
    for (int i = 0; i < 3; ++i)
        flag (23, 9 + i, p.oscOn[(size_t) i], true);
    flag (23, 12, p.noiseOn, true);
    flag (23, 17, p.eqOn, false);
    flag (23, -82, p.feedbackOn, true);
    flag (41, 5, p.insertOn[0], true);
    flag (43, 5, p.insertOn[1], true);
    flag (56, 53, p.modOscOn, true);
    flag (51, 30, p.filterOn[0], true);
    flag (51, 31, p.filterOn[1], true);
    flag (128, 5, p.vibMono, false);
    flag (47, 5, p.fxOn[0], true);
    flag (51, 5, p.fxOn[1], true);
}

void readInsertPositions (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const auto b = records.B (43);
    if (b < 0 || b + 34 > (std::int64_t) payload.size())
        return;
    // Zero means that no place was found for that insert.
    int q1 = 0, q2 = 0;
    for (int i = 0; i < 7; ++i)
    {
        // Each of the seven words is a place in the chain holding 0 for the first insert, 1 for
        // the second or -1 for neither. The words -1, 0, -1, 1, -1, -1, -1 give positions 2 and 4.
        // A repeated mark takes the last place, and any other value abandons the whole list before
        // anything is stored.
        const auto v = readI32 (payload, b + 6 + 4 * i);
        if (v == 0)
            q1 = i + 1;
        else if (v == 1)
            q2 = i + 1;
        else if (v != -1)
            return;
    }
    p.insertPosition = { q1, q2 };
}

void readEffectSync (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const int ids[2] = { 47, 51 };
    for (int j = 0; j < 2; ++j)
    {
        const auto b = records.B (ids[j]);
        if (b < 0 || ! fits (payload, b + 18, 1))
            continue;
        const int a = payload[(size_t) (b + 6)], bb = payload[(size_t) (b + 10)], c = payload[(size_t) (b + 14)],
                  d = payload[(size_t) (b + 18)];
        // Two ratios with their denominators stored as powers of two: bytes 3, 2, 1, 3 give 3/4
        // and 1/8. One byte out of range leaves all four numbers at their defaults.
        if (a >= 1 && a <= 32 && c >= 1 && c <= 32 && bb <= 7 && d <= 7)
            p.fxSync[(size_t) j] = { a, 1 << bb, c, 1 << d };
    }
}

void readKnobModulation (const RecordIndex& records, Patch& p)
{
    std::array<bool, numKnobs> done {};
    for (const auto& r : records.ranges)
    {
        // Only the first record for a knob counts. The writer skips by the same rule, so both work
        // on the same bytes.
        if (r.id < 0 || r.id >= numKnobs || done[(size_t) r.id])
            continue;
        done[(size_t) r.id] = true;
        auto& m = p.mods[(size_t) r.id];
        const int n = (int) r.entries.size();
        bool sideChain = false;
        if (n >= 2)
        {
            const auto& last = r.entries.back();
            // The last of two or more entries is a side chain if its source is known, its second
            // flag is set and it is not switched off.
            sideChain = sourceFromFile (last.source) >= 0 && last.second != 0 && last.off == 0;
        }
        for (int e = 0; e < std::min (n, 3); ++e)
        {
            const auto& entry = r.entries[(size_t) e];
            // A skipped entry leaves its slot empty; later entries keep their own positions and do
            // not move up.
            if (entry.off != 0)
                continue;
            const int s = sourceFromFile (entry.source);
            if (sideChain && e == n - 1)
            {
                // The side chain goes into the third slot even when it was the second of two
                // entries. fileSlots in the writer moves it back.
                m.slots[2] = { s, entry.depth };
                m.sideChain = true;
            }
            else if (s != -1 && std::abs (entry.depth) > 0.0001f)
                m.slots[(size_t) e] = { s, entry.depth };
        }
        if (sideChain)
        {
            m.scaledBySideChain[0] = r.entries[0].second != 0;
            // With only two entries the second is the side chain itself, so its flag says nothing
            // about scaling.
            m.scaledBySideChain[1] = n >= 3 && r.entries[1].second != 0;
        }
    }
}

void readCurves (const Bytes& payload, Patch& p)
{
    const auto length = (std::int64_t) payload.size();
    std::vector<KeyCurve> curves;
    std::array<std::int32_t, 5> keytrack = p.oscKeytrack;
    std::int64_t lastEnd = -1;
    // The curves have no fixed position, so the search tries byte by byte from 256 up to 4096
    // until five are found.
    std::int64_t pos = 256;
    CurveRecord rec;
    while (pos < std::min<std::int64_t> (length, 4096) && curves.size() < 5)
    {
        if (! curveRecordAt (payload, pos, rec))
        {
            ++pos;
            continue;
        }
        // Two bytes ahead of the first curve are carried along as they are, so that the writer can
        // put them back. A candidate that is refused below has added its bytes too; readNmsvSound
        // checks the count.
        if (curves.empty() && rec.start > 35)
        {
            p.nmsvKeep.push_back (payload[(size_t) (rec.start - 12)]);
            p.nmsvKeep.push_back (payload[(size_t) (rec.start - 11)]);
        }
        // The end points' x values, 0 and 1, are not stored. Four points are stored as y0, x1, y1,
        // x2, y2, y3, so pair k sits at indices 2k - 1 and 2k.
        std::vector<double> x { 0.0 }, y { rec.values[0] };
        for (int k = 1; k + 1 < rec.points; ++k)
        {
            x.push_back (rec.values[(size_t) (2 * k - 1)]);
            y.push_back (rec.values[(size_t) (2 * k)]);
        }
        x.push_back (1.0);
        y.push_back (rec.values.back());
        const bool rising = std::is_sorted (x.begin(), x.end());
        if (! rising)
        {
            // Bytes that only happen to resemble a curve are given up one byte past their start,
            // since a real record may begin inside them.
            pos = rec.start + 1;
            continue;
        }
        curves.push_back (toFivePoints (x, y));
        pos = rec.end;
        lastEnd = rec.end;
        if (curves.size() == 1 && length >= rec.end + 60)
        {
            // Five groups of 12 bytes may follow the first curve, each with a 1 and then a setting
            // of 0 to 2. All five must fit the pattern before any setting is taken and the 60
            // bytes are skipped.
            bool block = true;
            for (int i = 0; i < 5 && block; ++i)
                block = readU32 (payload, rec.end + 12 * i) == 1 && readU32 (payload, rec.end + 12 * i + 4) <= 2;
            if (block)
            {
                for (int i = 0; i < 5; ++i)
                    keytrack[(size_t) i] = (std::int32_t) readU32 (payload, rec.end + 12 * i + 4);
                pos = rec.end + 60;
            }
        }
    }
    p.oscKeytrack = keytrack;
    // The curves are told apart only by their order, so with fewer than five none can be assigned.
    // The key tracking above is kept regardless.
    if (curves.size() < 5)
        return;
    p.oscCurve = curves[0];
    p.fltCut[0] = curves[1];
    p.fltRes[0] = curves[2];
    p.fltCut[1] = curves[3];
    p.fltRes[1] = curves[4];
    if (const auto q = findPairBlock (payload, lastEnd); q >= 0)
        for (int f = 0; f < 2; ++f)
        {
            const auto v = readU32 (payload, q + 4 + 16 * f);
            p.filterKeytrack[(size_t) f] = v == 1 || v == 2 ? (std::int32_t) v : 0;
        }
}

void readEnvelopePairs (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const auto length = (std::int64_t) payload.size();
    const auto b61 = records.B (61);
    // The gap is measured once, at record 61, and then applied to records 58 to 61 alike.
    const int g = envelopePairGap (payload, b61, true);
    if (g < 0)
        return;
    for (int i = 0; i < 5; ++i)
    {
        p.intEnvAttack[(size_t) i] = readF32 (payload, b61 + g + 9 + 12 * i);
        p.intEnvRelease[(size_t) i] = readF32 (payload, b61 + g + 13 + 12 * i);
    }
    for (int k = 0; k < 4; ++k)
    {
        const auto b = records.B (58 + k);
        if (b < 0 || b + 20 >= length)
            continue;
        const auto num = readU32 (payload, b + g - 3), e = readU32 (payload, b + g + 1);
        if (num >= 1 && num <= 64 && e <= 8)
        {
            // Numerator 3 with exponent 4 reads as 3/16. Exponents up to 8 allow denominators up
            // to 256.
            p.syncNumerator[(size_t) k] = (std::int32_t) num;
            p.syncDenominator[(size_t) k] = 1 << e;
        }
    }
}

void readPageSettings (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const auto length = (std::int64_t) payload.size();
    for (int k = 0; k < 4; ++k)
    {
        if (const auto b = records.B (70 + k); b >= 0 && b + 14 <= length)
        {
            const auto start = readU32 (payload, b + 5), end = readU32 (payload, b + 9);
            if (start <= 15 && end <= 15 && end >= start)
            {
                // The file has one loop range per modulator, whatever its kind, so both page types
                // receive it. The writer relies on the two copies being equal when it compares.
                p.step[(size_t) k].loopStart = p.perf[(size_t) k].loopStart = (std::int32_t) start;
                p.step[(size_t) k].loopEnd = p.perf[(size_t) k].loopEnd = (std::int32_t) end;
            }
            const bool flag = payload[(size_t) (b + 13)] != 0;
            p.lfo[(size_t) k].lfoFlag = p.step[(size_t) k].nmsvLoopFlag = p.perf[(size_t) k].nmsvLoopFlag = flag;
        }
        if (const auto b = records.B (122 + k); b >= 0 && b + 20 <= length)
        {
            const auto a = readU32 (payload, b + 5), bv = readU32 (payload, b + 9), c = readU32 (payload, b + 13);
            const auto r17 = payload[(size_t) (b + 17)], r18 = payload[(size_t) (b + 18)], r19 = payload[(size_t) (b + 19)];
            // The six values stand or fall together: one out of range leaves all of this
            // envelope's loop settings at their defaults.
            if (a <= 21 && bv <= 21 && c <= 33 && r17 <= 1 && r18 <= 1 && r19 <= 2)
            {
                auto& env = p.env[(size_t) k];
                env.loopShapeA = (std::int32_t) a;
                env.loopShapeB = (std::int32_t) bv;
                env.loopCount = (std::int32_t) c;
                env.retrigger = r17 != 0;
                env.linearDecay = r18 != 0;
                env.mode = r19;
            }
        }
    }
}

std::int32_t limited (const Bytes& payload, std::int64_t pos, std::uint32_t top)
{
    // The word is unsigned, so a stored -1 also ends up at the top value; no lower test is needed.
    return (std::int32_t) std::min (readU32 (payload, pos), top);
}

void readModulatorArea (const Bytes& payload, const RecordIndex& records, Patch& p)
{
    const auto b126 = records.B (126);
    if (b126 < 0)
        return;
    // The pages go into a copy, so an area that turns out malformed halfway leaves the sound as it
    // was.
    Patch c = p;
    std::int64_t w = b126 + 22;
    for (int k = 0; k < 4; ++k)
    {
        // 340 bytes are the longest block, 336, and the word after it. Shorter blocks must have
        // that much room too.
        if (! fits (payload, w, 340))
            return;
        const std::uint32_t type = readU32 (payload, w);
        // The file's numbering differs from the engine's: 0 stays 0, but 2 is stored as 1 and 1 as
        // 2.
        if (type == 0)
        {
            c.modType[(size_t) k] = 0;
            auto& lfo = c.lfo[(size_t) k];
            auto phase = [&] (int offset) {
                const float v = readF32 (payload, w + offset);
                return isNumber (v) && v >= -4.0f && v <= 4.0f ? v : 0.0f;
            };
            lfo.phaseA = phase (8);
            lfo.phaseB = phase (12);
            lfo.curveA = limited (payload, w + 16, 34);
            lfo.curveB = limited (payload, w + 20, 34);
            w += 24;
        }
        else if (type == 2)
        {
            c.modType[(size_t) k] = 1;
            auto& step = c.step[(size_t) k];
            // The offsets suit sixteen steps: values at 8 to 71, glide bytes at 72 to 87, and
            // amplitude flags from 92, three bytes apart.
            for (int s = 0; s < numPageSteps; ++s)
            {
                const float v = readF32 (payload, w + 8 + 4 * s);
                step.values[(size_t) s] = isNumber (v) && v >= 0.0f && v <= 1.0f ? v : 0.0f;
                step.glide[(size_t) s] = payload[(size_t) (w + 72 + s)] != 0;
                step.ampMod[(size_t) s] = payload[(size_t) (w + 92 + 3 * s)] != 0;
            }
            step.nmsvLoopInfo = limited (payload, w + 140, 15);
            w += 144;
        }
        else if (type == 1)
        {
            c.modType[(size_t) k] = 2;
            auto& perf = c.perf[(size_t) k];
            for (int s = 0; s < numPageSteps; ++s)
            {
                // Each step takes 17 bytes: level, curve, level, curve and a crossfade byte. A
                // level out of range becomes 1 here, whereas a stepper value becomes 0.
                const std::int64_t at = w + 8 + 17 * s;
                auto level = [&] (int offset) {
                    const float v = readF32 (payload, at + offset);
                    return isNumber (v) && v >= 0.0f && v <= 1.0f ? v : 1.0f;
                };
                perf.levelA[(size_t) s] = level (0);
                perf.levelB[(size_t) s] = level (8);
                perf.curveA[(size_t) s] = limited (payload, at + 4, 15);
                perf.curveB[(size_t) s] = limited (payload, at + 12, 15);
                perf.xfade[(size_t) s] = payload[(size_t) (at + 16)] != 0;
                perf.ampMod[(size_t) s] = payload[(size_t) (w + 284 + 3 * s)] != 0;
            }
            perf.nmsvLoopInfo = limited (payload, w + 332, 15);
            w += 336;
        }
        else
            return;
    }
    // Only the closing word 3 proves that the four block lengths added up; without it the copy is
    // thrown away.
    if (fits (payload, w, 4) && readU32 (payload, w) == 3)
        p = std::move (c);
}

void readAmpModulation (const RecordIndex& records, Patch& p)
{
    int next = 0;
    if (const auto* h = records.H (56))
        for (const auto& entry : h->entries)
        {
            const int s = sourceFromFile (entry.source);
            // An unknown source uses up no slot, so the next usable entry moves forward.
            if (s < 0)
                continue;
            // A connected source with depth 0 is taken at full depth.
            p.ampMods.slots[(size_t) next] = { s, entry.depth == 0.0f ? 1.0f : entry.depth };
            if (++next == 2)
                break;
        }
    // With no usable source at all, a default source at full depth takes the first slot.
    if (next == 0)
        p.ampMods.slots[0] = { source::envelope1 + 3, 1.0f };
}
} // namespace

bool readNmsvSound (const Bytes& file, Patch& sound, std::string* error, std::int64_t* decodeBudget)
{
    auto block = findPackedSound (file, decodeBudget);
    if (! block.found)
    {
        if (error != nullptr)
            *error = "no compressed payload found";
        return false;
    }
    // Refused before any field is read, because the knob loop below makes no length test of its
    // own.
    if (block.rawSize < 1316)
    {
        if (error != nullptr)
            *error = "payload too small";
        return false;
    }
    const Bytes& payload = block.payload;
    const auto length = (std::int64_t) payload.size();
    // The whole sound is built here and moved to the caller's at the very end, so a failed read
    // leaves that one untouched.
    Patch p;

    if (const auto name = findNameChunk (file, 4096, true); name.countOffset >= 0)
    {
        std::string text;
        for (std::uint32_t u = 0; u < name.units; ++u)
        {
            // The 4-byte count is followed by the units, two bytes each with the low byte first.
            const auto at = name.countOffset + 4 + 2 * (std::int64_t) u;
            appendUnit (text, (std::uint32_t) readU8 (file, at) | ((std::uint32_t) readU8 (file, at + 1) << 8));
        }
        p.name = text;
    }

    const auto knobs = knobArrayStart (payload);
    for (int i = 0; i < numKnobs; ++i)
    {
        const float v = readF32 (payload, knobs + 4 * i);
        // Compared in double: the floats nearest -0.001 and 1.001 lie outside them.
        if (isNumber (v) && (double) v >= -0.001 && (double) v <= 1.001)
            p.knobs[(size_t) i] = std::clamp (v, 0.0f, 1.0f);
    }

    const RecordIndex records (payload);
    readChoices (payload, records, p);
    const bool performance = readPerformance (payload, p);
    // Has to come before readKnobModulation and readAmpModulation, whose slots it would otherwise
    // clear.
    resetModulation (p);
    readSwitches (payload, records, p);
    readInsertPositions (payload, records, p);
    readEffectSync (payload, records, p);
    readKnobModulation (records, p);

    // The range is stored in octaves, so -1 to 1 becomes -12 to 12 semitones. It must rise and
    // span less than 8 octaves.
    if (const auto* r = records.firstRange (129); r != nullptr && r->high > r->low && widthBelowEight (r->high, r->low))
    {
        p.uniPitchRangeMin = r->low * 12.0f;
        p.uniPitchRangeMax = r->high * 12.0f;
    }

    readCurves (payload, p);
    // Any count but two means that no curve offered its bytes or that a refused candidate added
    // more; then it is unclear which belong to the first curve.
    if (p.nmsvKeep.size() != 2 || ! performance)
        p.nmsvKeep.clear();

    if (const auto b = records.B (126); b >= 0 && b + 22 <= length)
        for (int i = 0; i < 4; ++i)
            if (const float v = readF32 (payload, b + 6 + 4 * i); finite (v))
                p.startPhase[(size_t) i] = std::clamp (v, 0.0f, 1.0f);

    readEnvelopePairs (payload, records, p);
    readPageSettings (payload, records, p);
    readModulatorArea (payload, records, p);

    // The tempo sits a fixed distance from the payload's end. A NaN fails both comparisons and
    // keeps the default.
    if (hasTempoTrailer (payload))
        if (const float bpm = readF32 (payload, length - 22); bpm >= 20.0f && bpm <= 999.0f)
            p.bpm = bpm;

    readAmpModulation (records, p);
    sound = std::move (p);
    return true;
}
} // namespace brvl_stormhold::stormhold::nmsv
