// Writing a ".nmsv" sound over a template the outside synthesizer wrote: the
// template is read as a sound, compared field by field with the sound to
// write, and only the bytes of differing fields change. Structures whose
// length changes (curves, the modulator pages, the macro names) are spliced
// in at the end, after which the sizes that enclose them are moved.

#include "hosted/stormhold/engine/NmsvFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_stormhold::stormhold::nmsv
{
namespace
{
// A NaN on either side counts as a difference, even against another NaN, so such a field is
// rewritten. Zero and negative zero count as equal.
bool differs (float a, float b) noexcept { return a != b || a != a || b != b; }

template <typename T, size_t N>
bool differs (const std::array<T, N>& a, const std::array<T, N>& b) noexcept
{
    // Floating-point elements go through the overload above so that its NaN rule holds for arrays
    // too.
    for (size_t i = 0; i < N; ++i)
        if constexpr (std::is_floating_point_v<T>)
        {
            if (differs (a[i], b[i]))
                return true;
        }
        else if (a[i] != b[i])
            return true;
    return false;
}

bool differs (const KeyCurve& a, const KeyCurve& b) noexcept { return differs (a.x, b.x) || differs (a.y, b.y); }

bool slotDiffers (const ModSlot& a, const ModSlot& b) noexcept
{
    // Two empty slots are equal whatever depth they still carry, so a leftover depth does not
    // cause a write.
    return a.source != b.source || (a.source >= 0 && differs (a.depth, b.depth));
}

// Replaces the bytes from start up to, but not including, end with a replacement that may have
// another length. Both offsets refer to the payload before any splice has been applied.
struct Splice
{
    std::int64_t start = 0, end = 0;
    Bytes replacement;
};

void putU32 (Bytes& b, std::uint32_t v)
{
    // The low byte goes first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

void putF32 (Bytes& b, float v)
{
    std::uint32_t bits;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy (&bits, &v, 4);
    putU32 (b, bits);
}

// The inverted form, where on is stored as 0, is the counterpart of zeroMeansOn in readSwitches.
std::uint8_t flag (bool v, bool inverted) noexcept { return (std::uint8_t) (inverted ? (v ? 0 : 1) : (v ? 1 : 0)); }

int exponentFor (int denominator, int top) noexcept
{
    // Finds the smallest power of two that reaches the denominator: 8 gives 3, and 6 is rounded up
    // to 8 and also gives 3. Zero or less gives 0, and anything beyond the range gives top.
    for (int e = 0; e <= top; ++e)
        if ((1 << e) >= denominator)
            return e;
    return top;
}

// One knob's modulation arranged the way the file lists it. A flag of -1 means that the template's
// byte is left alone.
struct FileSlots
{
    std::array<ModSlot, 3> slots {};
    std::array<int, 3> flags { -1, -1, -1 };
};

// The reverse of readKnobModulation for a record with n entries. The number of entries in the
// template is fixed, so slots beyond it cannot be stored.
FileSlots fileSlots (const KnobModulation& m, int n)
{
    FileSlots f;
    const int copied = std::min (n, 3);
    // A side chain needs a source and a second entry for it to act on.
    const bool sideChainMode = m.sideChain && m.slots[2].source >= 0 && n > 1;
    for (int e = 0; e < copied; ++e)
        f.slots[(size_t) e] = m.slots[(size_t) e];
    if (sideChainMode)
    {
        // The sound keeps the side chain in the third slot, but in a record of two entries it must
        // be the last. Slots {A, empty, S} with the first one scaled become entries A and S with
        // flags 1 and 1.
        if (n == 2)
            f.slots[1] = m.slots[2];
        for (int j = 0; j < std::min (n - 1, 2); ++j)
            f.flags[(size_t) j] = m.scaledBySideChain[(size_t) j] ? 1 : 0;
        // The reader recognises a side chain by this flag on the last entry.
        f.flags[(size_t) (copied - 1)] = 1;
    }
    else if (copied > 0)
    {
        const bool empty = m.slots[0].source < 0 && m.slots[1].source < 0 && m.slots[2].source < 0;
        // Clearing the last flag keeps an ordinary modulation from being read as a side chain. For
        // a knob with no modulation at all the byte stays as the template has it.
        if (m.sideChain || ! empty)
            f.flags[(size_t) (copied - 1)] = 0;
    }
    return f;
}

void writeEntry (Bytes& payload, std::int64_t at, const ModSlot& slot)
{
    // A source the file cannot express is written as an empty entry, -1 with depth 0, rather than
    // with a depth that belongs to nothing.
    const int fileSource = slot.source >= 0 ? sourceToFile (slot.source) : -1;
    writeF32 (payload, at, fileSource >= 0 ? slot.depth : 0.0f);
    writeI32 (payload, at + 4, fileSource);
    // Clears the entry's off byte, since readKnobModulation skips entries where it is set. The
    // flag in the tenth byte is left to the caller.
    writeU8 (payload, at + 8, 0);
}

void writeKnobModulation (Bytes& payload, const RecordIndex& records, const Patch& sound, const Patch& t)
{
    std::array<bool, numKnobs> done {};
    for (const auto& r : records.ranges)
    {
        // The same rule as in readKnobModulation: only the first record for a knob is read, so
        // only that one is changed.
        if (r.id < 0 || r.id >= numKnobs || done[(size_t) r.id])
            continue;
        done[(size_t) r.id] = true;
        const int n = (int) r.entries.size();
        const auto ours = fileSlots (sound.mods[(size_t) r.id], n);
        // The template's modulation is arranged with the same n, so the comparison is made between
        // entries as they lie in the file.
        const auto theirs = fileSlots (t.mods[(size_t) r.id], n);
        for (int e = 0; e < std::min (n, 3); ++e)
        {
            // The entries end where r.offset begins, 10 bytes each. With three of them they start
            // 30, 20 and 10 bytes ahead of it.
            const std::int64_t at = r.offset - 10 * (std::int64_t) (n - e);
            if (slotDiffers (ours.slots[(size_t) e], theirs.slots[(size_t) e]))
                writeEntry (payload, at, ours.slots[(size_t) e]);
            if (ours.flags[(size_t) e] >= 0 && ours.flags[(size_t) e] != theirs.flags[(size_t) e])
                writeU8 (payload, at + 9, (std::uint8_t) ours.flags[(size_t) e]);
        }
    }
}

Bytes plainBlock (const LfoSettings& lfo)
{
    Bytes b;
    // 24 bytes in all, in the order readModulatorArea expects: type 0, a fixed word, two phases
    // and two curves.
    putU32 (b, 0);
    putU32 (b, 2);
    putF32 (b, lfo.phaseA);
    putF32 (b, lfo.phaseB);
    putU32 (b, (std::uint32_t) std::clamp (lfo.curveA, 0, 34));
    putU32 (b, (std::uint32_t) std::clamp (lfo.curveB, 0, 34));
    return b;
}

Bytes stepperBlock (const StepperPage& step)
{
    Bytes b;
    // Type 2 in the file is modType 1 in the engine. With sixteen steps the block comes to 144
    // bytes, the distance the reader advances for it.
    putU32 (b, 2);
    putU32 (b, 2);
    for (const float v : step.values)
        putF32 (b, std::clamp (v, 0.0f, 1.0f));
    for (const bool g : step.glide)
        b.push_back (g ? 1 : 0);
    putU32 (b, 2);
    // Each flag takes three bytes, of which readModulatorArea looks only at the first.
    for (const bool a : step.ampMod)
        b.insert (b.end(), { (std::uint8_t) (a ? 1 : 0), 1, 0 });
    putU32 (b, (std::uint32_t) std::clamp (step.nmsvLoopInfo, 0, 15));
    return b;
}

Bytes performerBlock (const PerformerPage& perf)
{
    Bytes b;
    // Type 1 in the file is modType 2 in the engine. Sixteen steps of 17 bytes, the flags and the
    // four single words make 336 bytes.
    putU32 (b, 1);
    putU32 (b, 1);
    for (int s = 0; s < numPageSteps; ++s)
    {
        putF32 (b, perf.levelA[(size_t) s]);
        putU32 (b, (std::uint32_t) std::clamp (perf.curveA[(size_t) s], 0, 15));
        putF32 (b, perf.levelB[(size_t) s]);
        putU32 (b, (std::uint32_t) std::clamp (perf.curveB[(size_t) s], 0, 15));
        b.push_back (perf.xfade[(size_t) s] ? 1 : 0);
    }
    putU32 (b, 2);
    for (const bool a : perf.ampMod)
        b.insert (b.end(), { (std::uint8_t) (a ? 1 : 0), 1, 0 });
    putU32 (b, (std::uint32_t) std::clamp (perf.nmsvLoopInfo, 0, 15));
    return b;
}

bool modulatorDiffers (const Patch& a, const Patch& b, int k)
{
    const auto ks = (size_t) k;
    // After this test both sounds have the same kind, so one switch serves for both.
    if (a.modType[ks] != b.modType[ks])
        return true;
    // Only the page in use is compared. A change to a page of another kind has no place in the
    // file and must not trigger a rewrite.
    switch (a.modType[ks])
    {
        case 1:
        {
            const auto &x = a.step[ks], &y = b.step[ks];
            return differs (x.values, y.values) || x.glide != y.glide || x.ampMod != y.ampMod
                   || x.nmsvLoopInfo != y.nmsvLoopInfo;
        }
        case 2:
        {
            const auto &x = a.perf[ks], &y = b.perf[ks];
            return x.curveA != y.curveA || x.curveB != y.curveB || differs (x.levelA, y.levelA)
                   || differs (x.levelB, y.levelB) || x.xfade != y.xfade || x.ampMod != y.ampMod
                   || x.nmsvLoopInfo != y.nmsvLoopInfo;
        }
        // Takes modType 0 and any unknown value, just as the writer falls back to plainBlock for
        // them.
        default:
        {
            const auto &x = a.lfo[ks], &y = b.lfo[ks];
            return x.curveA != y.curveA || x.curveB != y.curveB || differs (x.phaseA, y.phaseA)
                   || differs (x.phaseB, y.phaseB);
        }
    }
}

Bytes curveRecord (std::int32_t kind, const KeyCurve& c)
{
    Bytes b;
    putU32 (b, (std::uint32_t) kind);
    putU32 (b, 128);
    putU32 (b, 128);
    // Only kind 2 has this extra byte, which equals the number of points that follow.
    if (kind == 2)
        b.push_back (5);
    // Undoes the factor of 127 from toFivePoints, so 63.5 is written as 0.5.
    auto v = [] (float x) { return std::clamp (x / 127.0f, 0.0f, 1.0f); };
    // Eight floats describe the five points. The x values of both ends are left out, because the
    // reader takes them as 0 and 1.
    putF32 (b, v (c.y[0]));
    for (int k = 1; k <= 3; ++k)
    {
        putF32 (b, v (c.x[(size_t) k]));
        putF32 (b, v (c.y[(size_t) k]));
    }
    putF32 (b, v (c.y[4]));
    return b;
}

bool fail (std::string* error, const char* text)
{
    // The caller may pass no error string. The result is false in any case, so callers can return
    // it directly.
    if (error != nullptr)
        *error = text;
    return false;
}
} // namespace

bool writeNmsvSound (const Patch& sound, const Bytes& templateFile, Bytes& out, std::string* error)
{
    const auto block = findPackedSound (templateFile);
    if (! block.found)
        return fail (error, "the template has no sound data");
    // t is the template as the reader understands it. Each setting is compared with t, and bytes
    // that already mean the right thing are not touched.
    Patch t;
    std::string reason;
    if (! readNmsvSound (templateFile, t, &reason))
    {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    // Edits go into payload, while original stays as the template had it, for the sync test and
    // for the final check whether anything changed.
    Bytes payload = block.payload;
    const Bytes original = payload;
    const std::uint32_t oldPacked = block.packedSize;
    const auto knobs = knobArrayStart (payload);
    if ((std::int64_t) payload.size() < (knobs == 208 ? 756 : 740))
        return fail (error, "the template is too small");

    // The clamp keeps a written knob inside the window that readNmsvSound accepts; outside it the
    // reader would fall back to the default.
    for (int i = 0; i < numKnobs; ++i)
        if (differs (sound.knobs[(size_t) i], t.knobs[(size_t) i]))
            writeF32 (payload, knobs + 4 * i, std::clamp (sound.knobs[(size_t) i], 0.0f, 1.0f));

    // The index holds positions, and it stays valid because all edits up to the splices overwrite
    // bytes without moving any.
    const RecordIndex records (payload);
    // A record the template lacks cannot be added; the change is then dropped without an error.
    auto word = [&] (std::int64_t base, int offset, std::int32_t v) {
        if (base >= 0)
            writeI32 (payload, base + offset, v);
    };
    auto byte = [&] (std::int64_t base, int offset, std::uint8_t v) {
        if (base >= 0)
            writeU8 (payload, base + offset, v);
    };

    // Choices.
    const int oscRecords[3] = { 11, 16, 21 };
    // Record numbers and offsets here and below are those of readChoices and must be changed in
    // both places together.
    for (size_t i = 0; i < 3; ++i)
    {
        if (sound.oscMode[i] != t.oscMode[i])
            word (records.R (oscRecords[i]), 5, oscModeTable().toFile (sound.oscMode[i]));
        if (sound.oscWavetable[i] != t.oscWavetable[i])
            word (records.R (oscRecords[i]), 9, wavetableTable().toFile (sound.oscWavetable[i]));
    }
    if (sound.filterType[0] != t.filterType[0])
        word (records.R (21), 17, filterTypeTable().toFile (sound.filterType[0]));
    if (sound.filterType[1] != t.filterType[1])
        word (records.R (35), 5, filterTypeTable().toFile (sound.filterType[1]));
    if (sound.insertType[0] != t.insertType[0])
        word (records.R (38), 9, insertTypeTable().toFile (sound.insertType[0]));
    if (sound.insertType[1] != t.insertType[1])
        word (records.R (41), 10, insertTypeTable().toFile (sound.insertType[1]));
    // Reverses the reader's shift: target 3 is stored as 2, and 0, meaning none, as -1.
    auto target = [] (int v) { return v >= 1 ? v - 1 : -1; };
    if (sound.ringModTarget != t.ringModTarget)
        word (records.R (28), 9, target (sound.ringModTarget));
    if (sound.phaseModTarget != t.phaseModTarget)
        word (records.R (28), 13, target (sound.phaseModTarget));
    if (sound.positionModTarget != t.positionModTarget)
        word (records.R (28), 17, target (sound.positionModTarget));
    if (sound.filterFmTarget != t.filterFmTarget)
        word (records.R (28), 21, target (sound.filterFmTarget));
    if (sound.feedbackTap != t.feedbackTap)
        word (records.R (26), 5, feedbackTapTable().toFile (sound.feedbackTap));
    // Clamped to the twelve values for which the reader gives up its default.
    if (sound.noiseType != t.noiseType)
        word (records.R (23), 5, std::clamp (sound.noiseType, 0, 11));
    if (sound.fxType[0] != t.fxType[0])
        word (records.R (44), -40, effectTypeTable().toFile (sound.fxType[0]));
    if (sound.fxType[1] != t.fxType[1])
        word (records.R (48), -40, effectTypeTable().toFile (sound.fxType[1]));
    if (sound.bypassTarget != t.bypassTarget)
        byte (records.R (56), 46, (std::uint8_t) std::clamp (sound.bypassTarget, 0, 2));
    if (sound.bypassOn != t.bypassOn)
        byte (records.R (56), 47, flag (sound.bypassOn, true));
    if (sound.bypassSource != t.bypassSource)
        byte (records.R (56), 48, (std::uint8_t) std::clamp (sound.bypassSource, 0, 3));

    // Switches.
    auto sw = [&] (int id, int offset, bool ours, bool theirs, bool inverted) {
        // Compared by meaning, not by byte: where the template holds a 2 that reads as off and the
        // sound is off as well, the 2 stays.
        if (ours != theirs)
            byte (records.B (id), offset, flag (ours, inverted));
    };
    // The same records, offsets and polarities as in readSwitches; a mismatch would turn a switch
    // round on the next read.
    for (int i = 0; i < 3; ++i)
        sw (23, 9 + i, sound.oscOn[(size_t) i], t.oscOn[(size_t) i], true);
    sw (23, 12, sound.noiseOn, t.noiseOn, true);
    sw (23, 17, sound.eqOn, t.eqOn, false);
    sw (23, -82, sound.feedbackOn, t.feedbackOn, true);
    sw (41, 5, sound.insertOn[0], t.insertOn[0], true);
    sw (43, 5, sound.insertOn[1], t.insertOn[1], true);
    sw (56, 53, sound.modOscOn, t.modOscOn, true);
    sw (51, 30, sound.filterOn[0], t.filterOn[0], true);
    sw (51, 31, sound.filterOn[1], t.filterOn[1], true);
    sw (128, 5, sound.vibMono, t.vibMono, false);
    sw (47, 5, sound.fxOn[0], t.fxOn[0], true);
    sw (51, 5, sound.fxOn[1], t.fxOn[1], true);

    // Effect sync, where the template's bytes read as a sync setting.
    const int syncIds[2] = { 47, 51 };
    for (size_t j = 0; j < 2; ++j)
    {
        const auto b = records.B (syncIds[j]);
        // The byte at offset 18 is the farthest of the four, so one test covers them all.
        if (b < 0 || sound.fxSync[j] == t.fxSync[j] || ! fits (payload, b + 18, 1))
            continue;
        const int a = original[(size_t) (b + 6)], bb = original[(size_t) (b + 10)], c = original[(size_t) (b + 14)],
                  d = original[(size_t) (b + 18)];
        // If these bytes did not read as a sync setting, they are left alone. The sound then only
        // holds a default, not something found here.
        if (! (a >= 1 && a <= 32 && c >= 1 && c <= 32 && bb <= 7 && d <= 7))
            continue;
        const auto& f = sound.fxSync[j];
        writeU8 (payload, b + 6, (std::uint8_t) std::clamp (f[0], 1, 32));
        // The denominator goes back to its exponent, so 8 is stored as 3; the reader shifts it up
        // again.
        writeU8 (payload, b + 10, (std::uint8_t) exponentFor (f[1], 7));
        writeU8 (payload, b + 14, (std::uint8_t) std::clamp (f[2], 1, 32));
        writeU8 (payload, b + 18, (std::uint8_t) exponentFor (f[3], 7));
    }

    if (const auto b = records.B (43); b >= 0 && sound.insertPosition != t.insertPosition)
        for (int i = 0; i < 7; ++i)
        {
            // Positions count from 1, so 0 matches no place. Positions 2 and 4 give -1, 0, -1, 1,
            // -1, -1, -1. If both inserts name the same place, the second one gets it.
            const int v = sound.insertPosition[1] == i + 1 ? 1 : (sound.insertPosition[0] == i + 1 ? 0 : -1);
            writeI32 (payload, b + 6 + 4 * i, v);
        }

    writeKnobModulation (payload, records, sound, t);

    if (const auto* h = records.H (56))
        for (int e = 0; e < 2 && e < (int) h->entries.size(); ++e)
        {
            const auto& ours = sound.ampMods.slots[(size_t) e];
            if (! slotDiffers (ours, t.ampMods.slots[(size_t) e]))
                continue;
            const auto at = h->entryOffset (e);
            if (ours.source < 0)
            {
                // An emptied first entry gets a source and full depth instead of becoming empty;
                // the second is really cleared.
                writeF32 (payload, at, e == 0 ? 1.0f : 0.0f);
                writeI32 (payload, at + 4, e == 0 ? 3 : -1);
            }
            else
            {
                writeF32 (payload, at, ours.depth);
                writeI32 (payload, at + 4, sourceToFile (ours.source));
            }
        }

    for (int k = 0; k < 4; ++k)
    {
        const auto &ours = sound.env[(size_t) k], &theirs = t.env[(size_t) k];
        const auto b = records.B (122 + k);
        // If one of the six values differs, all are written, each clamped to the limit that
        // readPageSettings sets. One value beyond its limit would make the reader refuse the whole
        // group.
        if (b < 0
            || (ours.loopShapeA == theirs.loopShapeA && ours.loopShapeB == theirs.loopShapeB
                && ours.loopCount == theirs.loopCount && ours.retrigger == theirs.retrigger
                && ours.linearDecay == theirs.linearDecay && ours.mode == theirs.mode))
            continue;
        writeU32 (payload, b + 5, (std::uint32_t) std::clamp (ours.loopShapeA, 0, 21));
        writeU32 (payload, b + 9, (std::uint32_t) std::clamp (ours.loopShapeB, 0, 21));
        writeU32 (payload, b + 13, (std::uint32_t) std::clamp (ours.loopCount, 0, 33));
        writeU8 (payload, b + 17, ours.retrigger ? 1 : 0);
        writeU8 (payload, b + 18, ours.linearDecay ? 1 : 0);
        writeU8 (payload, b + 19, (std::uint8_t) std::clamp (ours.mode, 0, 2));
    }

    const auto b126 = records.B (126);
    // The phases are written into the payload here, before the modulator splice below copies the
    // bytes that contain them.
    if (b126 >= 0 && differs (sound.startPhase, t.startPhase))
        for (int i = 0; i < 4; ++i)
            writeF32 (payload, b126 + 6 + 4 * i, std::clamp (sound.startPhase[(size_t) i], 0.0f, 1.0f));

    if (const auto b61 = records.B (61); b61 >= 0)
        if (const int g = envelopePairGap (payload, b61, false); g >= 0)
        {
            // Attack and release are written as a pair, 12 bytes from one pair to the next, at the
            // offsets used by readEnvelopePairs.
            for (int i = 0; i < 5; ++i)
                if (differs (sound.intEnvAttack[(size_t) i], t.intEnvAttack[(size_t) i])
                    || differs (sound.intEnvRelease[(size_t) i], t.intEnvRelease[(size_t) i]))
                {
                    writeF32 (payload, b61 + g + 9 + 12 * i, std::clamp (sound.intEnvAttack[(size_t) i], 0.0f, 1.0f));
                    writeF32 (payload, b61 + g + 13 + 12 * i, std::clamp (sound.intEnvRelease[(size_t) i], 0.0f, 1.0f));
                }
            for (int k = 0; k < 4; ++k)
            {
                // Records 58 to 61 use the gap measured at record 61, as in the reader.
                const auto b = records.B (58 + k);
                if (b < 0)
                    continue;
                const auto ks = (size_t) k;
                if (sound.syncNumerator[ks] != t.syncNumerator[ks] || sound.syncDenominator[ks] != t.syncDenominator[ks])
                {
                    writeU32 (payload, b + g - 3, (std::uint32_t) std::clamp (sound.syncNumerator[ks], 1, 64));
                    writeU32 (payload, b + g + 1, (std::uint32_t) exponentFor (sound.syncDenominator[ks], 8));
                }
                // These knobs exist twice in the file: as a value in the knob array, written
                // above, and as an on/off byte here. Both have to agree, so 0.7 writes 1, while
                // exactly 0.5 writes 0.
                if (differs (sound.knobs[(size_t) (74 + k)], t.knobs[(size_t) (74 + k)]))
                    writeU8 (payload, b + 5, sound.knobs[(size_t) (74 + k)] > 0.5f ? 1 : 0);
                if (differs (sound.knobs[(size_t) (78 + k)], t.knobs[(size_t) (78 + k)]))
                    writeU8 (payload, b + g - 4, sound.knobs[(size_t) (78 + k)] > 0.5f ? 1 : 0);
            }
        }

    for (int k = 0; k < 4; ++k)
    {
        const auto b = records.B (70 + k);
        if (b < 0)
            continue;
        const auto ks = (size_t) k;
        int start, end;
        bool loopFlag;
        // The file has one loop range and one flag per modulator, but the sound has a set for each
        // kind of page, so the kind in use decides. A plain LFO takes the performer's range and
        // its own flag.
        if (sound.modType[ks] == 1)
        {
            start = sound.step[ks].loopStart;
            end = sound.step[ks].loopEnd;
            loopFlag = sound.step[ks].nmsvLoopFlag;
        }
        else
        {
            start = sound.perf[ks].loopStart;
            end = sound.perf[ks].loopEnd;
            loopFlag = sound.modType[ks] == 2 ? sound.perf[ks].nmsvLoopFlag : sound.lfo[ks].lfoFlag;
        }
        // Comparing with the stepper's copy is enough, because the reader gives both page types
        // the same range.
        if (start != t.step[ks].loopStart || end != t.step[ks].loopEnd)
        {
            writeU32 (payload, b + 5, (std::uint32_t) std::clamp (start, 0, 15));
            // An end before the start is raised to it, so 9 and 4 become 9 and 9. The reader
            // refuses a range that runs backwards.
            writeU32 (payload, b + 9, (std::uint32_t) std::clamp (std::max (start, end), 0, 15));
        }
        // The reader stores the same flag for all three kinds, so the LFO's copy can stand for the
        // template here.
        if (loopFlag != t.lfo[ks].lfoFlag)
            writeU8 (payload, b + 13, loopFlag ? 1 : 0);
    }

    // Changes of length are only collected here. Applied at once, they would shift the positions
    // that the searches and the record index rely on.
    std::vector<Splice> splices;

    const auto macros = findMacroBlock (payload);
    // The farthest setting lies 34 bytes ahead of the names. Offsets and polarities match
    // readPerformance.
    if (macros.found && macros.start >= 34)
    {
        const auto s = macros.start;
        auto at = [&] (int back) { return s - back; };
        if (sound.unison != t.unison)
            writeU8 (payload, at (34), (std::uint8_t) std::clamp (sound.unison, 1, 16));
        if (sound.voiceMode != t.voiceMode)
            writeU8 (payload, at (30), (std::uint8_t) std::clamp (sound.voiceMode, 0, 2));
        if (sound.trigger != t.trigger)
            writeU8 (payload, at (26), (std::uint8_t) std::clamp (sound.trigger, 0, 2));
        if (sound.uniPitchOn != t.uniPitchOn)
            writeU8 (payload, at (22), flag (sound.uniPitchOn, false));
        if (sound.uniChordSpread != t.uniChordSpread)
            writeU8 (payload, at (21), flag (sound.uniChordSpread, true));
        if (sound.uniWtOn != t.uniWtOn)
            writeU8 (payload, at (20), flag (sound.uniWtOn, false));
        if (sound.uniPanOn != t.uniPanOn)
            writeU8 (payload, at (11), flag (sound.uniPanOn, false));
        if (sound.glideRate != t.glideRate)
            writeU8 (payload, at (6), flag (sound.glideRate, true));
        if (sound.restartPhase != t.restartPhase)
            writeU8 (payload, at (5), flag (sound.restartPhase, false));
        if (differs (sound.bendDown, t.bendDown) || differs (sound.bendUp, t.bendUp))
        {
            // Both bends are written if either differs, within the limit of 48 beyond which the
            // reader ignores the pair.
            writeF32 (payload, at (19), std::clamp (sound.bendDown, -48.0f, 48.0f));
            writeF32 (payload, at (15), std::clamp (sound.bendUp, -48.0f, 48.0f));
        }
    }

    if (differs (sound.uniPitchRangeMin, t.uniPitchRangeMin) || differs (sound.uniPitchRangeMax, t.uniPitchRangeMax))
        if (const auto* r = records.firstRange (129))
        {
            // Steps back over the record's entries, 10 bytes each, to where the first one begins;
            // the range values lie ahead of it.
            const auto f = r->offset - 10 * (std::int64_t) r->entries.size();
            // The low end is stored twice, and the write goes ahead only if both copies agree,
            // which confirms that the expected layout is there.
            if (fits (payload, f - 20, 16) && readF32 (payload, f - 20) == readF32 (payload, f - 12))
            {
                const float lo = sound.uniPitchRangeMin / 12.0f;
                // The high end is raised to the low one if it lies below. A range of -12 to 12
                // semitones is written as low -1, width 2, low -1, high 1.
                const float hi = std::max (sound.uniPitchRangeMin, sound.uniPitchRangeMax) / 12.0f;
                writeF32 (payload, f - 20, lo);
                writeF32 (payload, f - 16, hi - lo);
                writeF32 (payload, f - 12, lo);
                writeF32 (payload, f - 8, hi);
            }
        }

    {
        std::vector<CurveRecord> curves;
        CurveRecord rec;
        for (std::int64_t p = 256; p < std::min<std::int64_t> ((std::int64_t) payload.size(), 4096) && curves.size() < 5;)
        {
            if (curveRecordAt (payload, p, rec))
            {
                curves.push_back (rec);
                p = rec.end;
            }
            else
                ++p;
        }
        // Curves are known only by their order, so unless five are found, neither they nor their
        // key tracking are written.
        if (curves.size() == 5)
        {
            if (sound.nmsvKeep.size() == 2 && sound.nmsvKeep != t.nmsvKeep && curves[0].start >= 12)
            {
                // The two bytes that the reader kept from the sound's own file go back to the same
                // distance ahead of the first curve.
                writeU8 (payload, curves[0].start - 12, sound.nmsvKeep[0]);
                writeU8 (payload, curves[0].start - 11, sound.nmsvKeep[1]);
            }
            const auto e = curves[0].end;
            bool keytrackBlock = true;
            // The length test comes first in each round, so no word past the end is read. Once one
            // group fails, the rest are not looked at.
            for (int i = 0; i < 5; ++i)
                keytrackBlock = keytrackBlock && fits (payload, e + 12 * i, 4) && readU32 (payload, e + 12 * i) == 1;
            if (keytrackBlock && sound.oscKeytrack != t.oscKeytrack)
                for (int i = 0; i < 5; ++i)
                    writeU32 (payload, e + 4 + 12 * i, (std::uint32_t) std::clamp (sound.oscKeytrack[(size_t) i], 0, 2));
            if (sound.filterKeytrack != t.filterKeytrack)
                if (const auto q = findPairBlock (payload, curves[4].end); q >= 0)
                {
                    writeU32 (payload, q + 4, (std::uint32_t) std::clamp (sound.filterKeytrack[0], 0, 2));
                    writeU32 (payload, q + 20, (std::uint32_t) std::clamp (sound.filterKeytrack[1], 0, 2));
                }
            // The order must match the assignments in readCurves, or curves would land on the
            // wrong parameter.
            const KeyCurve* ours[5] = { &sound.oscCurve, &sound.fltCut[0], &sound.fltRes[0], &sound.fltCut[1], &sound.fltRes[1] };
            const KeyCurve* theirs[5] = { &t.oscCurve, &t.fltCut[0], &t.fltRes[0], &t.fltCut[1], &t.fltRes[1] };
            // A changed curve is replaced as a whole, because the template's record may hold
            // another number of points than five. Its kind is kept.
            for (int w = 0; w < 5; ++w)
                if (differs (*ours[w], *theirs[w]))
                    splices.push_back ({ curves[(size_t) w].start, curves[(size_t) w].end,
                                         curveRecord (curves[(size_t) w].kind, *ours[w]) });
        }
    }

    if (b126 >= 0)
    {
        bool any = false;
        for (int k = 0; k < 4; ++k)
            any = any || modulatorDiffers (sound, t, k);
        std::int64_t areaEnd;
        // The blocks are replaced only if the end of the area can be found; otherwise the
        // template's pages stay.
        if (any && modulatorAreaExtent (payload, b126 + 22, areaEnd, false) && fits (payload, b126 + 5, 17))
        {
            // Starts with the 17 bytes ahead of the blocks, taken from the edited payload so that
            // the start phases written above are kept.
            Bytes area (payload.begin() + (std::ptrdiff_t) (b126 + 5), payload.begin() + (std::ptrdiff_t) (b126 + 22));
            // All four blocks are written again even if one differs, as their lengths vary between
            // 24, 144 and 336 bytes. Four plain ones give 17 + 96 + 4 = 117 bytes in all.
            for (int k = 0; k < 4; ++k)
            {
                const auto ks = (size_t) k;
                const auto blockBytes = sound.modType[ks] == 1   ? stepperBlock (sound.step[ks])
                                        : sound.modType[ks] == 2 ? performerBlock (sound.perf[ks])
                                                                 : plainBlock (sound.lfo[ks]);
                area.insert (area.end(), blockBytes.begin(), blockBytes.end());
            }
            // The closing word, without which readModulatorArea throws the whole area away.
            putU32 (area, 3);
            splices.push_back ({ b126 + 5, areaEnd, std::move (area) });
        }
    }

    if (macros.found && sound.macroNames != t.macroNames)
    {
        Bytes names;
        for (const auto& n : sound.macroNames)
        {
            const auto latin = utf8ToLatin1Name (n);
            // Each name is its length in bytes followed by the text, so a longer or shorter name
            // changes the size of the block.
            putU32 (names, (std::uint32_t) latin.size());
            names.insert (names.end(), latin.begin(), latin.end());
        }
        splices.push_back ({ macros.start, macros.end, std::move (names) });
    }

    // Works from the back to the front: a splice moves only the bytes behind it, so the positions
    // of those still to come stay right.
    std::sort (splices.begin(), splices.end(), [] (const Splice& a, const Splice& b) { return a.start > b.start; });
    // In this order the next splice must end at or before the start of the current one. An overlap
    // would cut into bytes already replaced, so nothing is written at all.
    for (size_t i = 0; i + 1 < splices.size(); ++i)
        if (splices[i].start < splices[i + 1].end)
            return fail (error, "overlapping parts in the template");

    const auto oldLength = (std::int64_t) payload.size();
    std::vector<std::int64_t> sizeFields;
    // Looks ahead of the knobs for sizes that reach to the payload's end, or to 8 or 24 bytes
    // before it. In a payload of 2000 bytes, a field at 16 may hold 1984, 1976 or 1960. This has
    // to happen before the splices, while the old length still fits the values.
    for (std::int64_t s = 0; s <= knobs - 8; s += 4)
    {
        const auto v = (std::int64_t) readU32 (payload, s);
        if (v > 99 && readU32 (payload, s + 4) == 0
            && (s + v == oldLength || s + v == oldLength - 8 || s + v == oldLength - 24))
            sizeFields.push_back (s);
    }
    for (const auto& sp : splices)
    {
        payload.erase (payload.begin() + (std::ptrdiff_t) sp.start, payload.begin() + (std::ptrdiff_t) sp.end);
        payload.insert (payload.begin() + (std::ptrdiff_t) sp.start, sp.replacement.begin(), sp.replacement.end());
    }

    // The tempo is found from the end of the payload, so it is written after the splices, when
    // that end is final.
    if (differs (sound.bpm, t.bpm) && sound.bpm >= 20.0f && sound.bpm <= 999.0f && hasTempoTrailer (payload))
        writeF32 (payload, (std::int64_t) payload.size() - 22, sound.bpm);

    const auto newLength = (std::int64_t) payload.size();
    // Each size moves by the change in length. The unsigned addition wraps round, so it works for
    // a shorter payload too: adding the cast of -12 subtracts 12.
    if (newLength != oldLength)
        for (const auto s : sizeFields)
            writeU32 (payload, s, readU32 (payload, s) + (std::uint32_t) (newLength - oldLength));

    const std::int64_t headerLength = block.offset;
    const auto name = findNameChunk (templateFile, headerLength, false);
    Bytes nameBlock;
    // An empty name, or a template without a name chunk, leaves nameBlock empty, which means below
    // that the template's name stays.
    if (name.countOffset >= 0 && ! sound.name.empty())
    {
        const auto units = utf8ToNameUnits (sound.name);
        if (! units.empty())
        {
            putU32 (nameBlock, (std::uint32_t) units.size());
            for (const auto u : units)
            {
                nameBlock.push_back ((std::uint8_t) u);
                nameBlock.push_back ((std::uint8_t) (u >> 8));
            }
        }
    }
    // The 4-byte count and two bytes for each unit.
    const std::int64_t oldNameLength = 4 + 2 * (std::int64_t) name.units;
    const bool nameSame = nameBlock.empty()
                          || ((std::int64_t) nameBlock.size() == oldNameLength
                              && std::memcmp (nameBlock.data(), templateFile.data() + name.countOffset, nameBlock.size()) == 0);
    // With nothing to change, the template is returned byte for byte, without packing the payload
    // anew.
    if (payload == original && nameSame)
    {
        out = templateFile;
        return true;
    }

    const auto packed = encodeLzfLiterals (payload);
    // Holds all that comes before the packed sound. The name lies in this part and may change its
    // length.
    Bytes header (templateFile.begin(), templateFile.begin() + (std::ptrdiff_t) headerLength);
    std::int64_t nameDelta = 0;
    const bool nameChanged = ! nameBlock.empty() && ! nameSame;
    if (nameChanged)
    {
        nameDelta = (std::int64_t) nameBlock.size() - oldNameLength;
        header.erase (header.begin() + (std::ptrdiff_t) name.countOffset,
                      header.begin() + (std::ptrdiff_t) (name.countOffset + oldNameLength));
        header.insert (header.begin() + (std::ptrdiff_t) name.countOffset, nameBlock.begin(), nameBlock.end());
    }
    // Packing again can change the size even if the payload keeps its length, so the enclosing
    // chunks need this difference as well.
    const auto packedDelta = (std::int64_t) packed.size() - (std::int64_t) oldPacked;
    // Looks for chunk tags at any position. The chunk begins 12 bytes ahead of its tag with an
    // 8-byte size, so the search starts at 12 to keep that position from going negative.
    for (std::int64_t q = 12; q + 4 <= headerLength; ++q)
    {
        if (std::memcmp (templateFile.data() + q, "hsin", 4) != 0 && std::memcmp (templateFile.data() + q, "DSIN", 4) != 0)
            continue;
        const std::int64_t c = q - 12;
        // Read from the template, because c, the name's position and headerLength are all
        // positions in the template.
        const auto z = readU64 (templateFile, c);
        // A size larger than the file cannot belong to a real chunk, so the tag's letters occurred
        // by chance.
        if (z > (std::uint64_t) templateFile.size())
            continue;
        const auto zi = (std::int64_t) z;
        std::int64_t delta = 0;
        // A chunk grows only by what it encloses: the name, the packed sound or both. One at 0
        // with size 5000 around both becomes 5046 if the name grows by 6 and the packed data by
        // 40.
        if (nameChanged && c < name.countOffset && name.countOffset < c + zi)
            delta += nameDelta;
        if (c < headerLength && headerLength < c + zi)
            delta += packedDelta;
        if (delta != 0)
            writeU64 (header, nameChanged && name.countOffset < c ? c + nameDelta : c, (std::uint64_t) (zi + delta));
    }

    out = std::move (header);
    // A marker byte and the two sizes, unpacked and packed, make the 9 bytes in front of the
    // packed data.
    out.push_back (0x01);
    putU32 (out, (std::uint32_t) payload.size());
    putU32 (out, (std::uint32_t) packed.size());
    out.insert (out.end(), packed.begin(), packed.end());
    // What followed the packed sound in the template is added unchanged. Its start depends on the
    // old packed size, not the new one.
    out.insert (out.end(), templateFile.begin() + (std::ptrdiff_t) (headerLength + 9 + oldPacked), templateFile.end());
    return true;
}
} // namespace brvl_stormhold::stormhold::nmsv
