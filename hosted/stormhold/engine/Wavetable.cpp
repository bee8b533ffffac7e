/*
 * Builds band-limited tables from raw frames and holds the fixed list of slots. makeWavetable
 * transforms each frame once with fftInPlace, then transforms it back ten times with a growing
 * number of harmonics, writing the results one after another into one flat buffer.
 * makeBuiltinWavetable sends generated frames down the same path, so both kinds of table share one
 * layout. The only state kept here between calls is the constant name list.
 */
#include "hosted/stormhold/engine/Wavetable.h"

#include "hosted/stormhold/engine/WavetableGenerator.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold
{
// The position in the array is the slot number that findWavetableIndex returns, so reordering
// entries changes which table a number means. The second string must already have the form
// normaliseWavetableName produces, because it is compared as it stands.
const std::array<WavetableSlotInfo, numWavetableSlots>& wavetableNames()
{
    // clang-format off
    static const std::array<WavetableSlotInfo, numWavetableSlots> names { {
        { "VA-PWM", "va-pwm", 1, 0 },               { "VA-Sync", "va-sync", 1, 0 },
        { "Squ-Sw I", "square-saw i", 1, 1 },       { "Squ-Sw II", "square-saw ii", 1, 1 },
        { "SmoSqu", "smooth square", 1, 1 },        { "Sin-Squ", "sin-square", 1, 1 },
        { "Sin-Tri", "sin-triangle", 1, 1 },        { "Plysaw I", "polysaw i", 2, 1 },
        { "Plysaw II", "polysaw ii", 2, 1 },        { "Math I", "roughmath i", 2, 1 },
        { "Math II", "roughmath ii", 1, 1 },        { "Math III", "roughmath iii", 2, 1 },
        { "Esca I", "escalation i", 2, 1 },         { "Esca II", "escalation ii", 2, 1 },
        { "M-plex", "multiplex", 1, 1 },            { "SinForm", "sinformant", 2, 1 },
        { "AddOct", "additiveoctaves", 1, 1 },      { "Additiv I", "additivmix i", 1, 1 },
        { "Additiv II", "additivmix ii", 1, 1 },    { "Additiv III", "additivmix iii", 1, 1 },
        { "Additiv IV", "additivmix iv", 1, 1 },    { "Additiv V", "additivmix v", 1, 1 },
        { "Additiv VI", "additivmix vi", 1, 1 },    { "Inharm", "inharmonic", 1, 1 },
        { "Sinarm I", "sinarmonic i", 1, 1 },       { "Sinarm II", "sinarmonic ii", 1, 1 },
        { "Woody", "woody", 1, 2 },                 { "Sync", "sync", 1, 2 },
        { "Acid", "acid", 1, 2 },                   { "Grn I", "groan i", 1, 2 },
        { "Grn II", "groan ii", 1, 2 },             { "Grn III", "groan iii", 1, 2 },
        { "Grn IV", "groan iv", 1, 2 },             { "Crude", "crude", 1, 2 },
        { "Drive I", "drive i", 1, 2 },             { "Drive II", "drive ii", 1, 2 },
        { "Drive III", "drive iii", 1, 2 },         { "Electr", "electric", 1, 2 },
        { "Scrim", "screamer", 2, 2 },              { "Needl", "dirty needle", 1, 2 },
        { "Throat", "dirty throat", 1, 2 },         { "PWM", "dirty pwm", 1, 2 },
        { "Stront", "strontium", 2, 2 },            { "Crush", "crusher", 1, 2 },
        { "Reduc", "reducer", 2, 2 },               { "Kanga", "kangaroo", 1, 2 },
        { "Frozen", "frozen", 1, 2 },               { "Vulgar", "vulgar", 2, 2 },
        { "Classic", "classic", 1, 2 },             { "Disto", "disto", 1, 2 },
        { "Carbon", "carbon", 1, 2 },               { "Speech", "gentle speech", 1, 3 },
        { "M-Talk", "modern talking", 2, 3 },       { "D-Throat", "deep throat", 2, 3 },
        { "Melom", "melomantic", 1, 3 },            { "Melof", "melofant", 1, 3 },
        { "Grain I", "digigrain i", 2, 3 },         { "Grain II", "digigrain ii", 2, 3 },
        { "F-Saw", "formant saw", 1, 3 },           { "F-Squ", "formant square", 1, 3 },
        { "Sonic", "sonic", 1, 3 },                 { "Skelchy", "squelchy", 2, 3 },
        { "D-org", "duckorgan", 2, 3 },             { "Flend I", "flenders i", 1, 3 },
        { "Flend II", "flenders ii", 1, 3 },        { "Flend III", "flenders iii", 1, 3 },
        { "Digi I", "digi cook i", 1, 3 },          { "Digi II", "digi cook ii", 1, 3 },
        { "Digi III", "digi cook iii", 1, 3 },      { "Chrom", "chrome", 2, 3 },
        { "Magyr", "magyr", 2, 3 },                 { "A.I.", "a.i", 1, 3 },
        { "Silver", "silver", 1, 3 },               { "S-Yard", "scrap yard", 1, 3 },
        { "Wicked", "wicked", 2, 3 },               { "Bronz", "bronze", 2, 3 },
        { "Arctic", "arctic", 1, 3 },               { "Herby", "herby", 1, 3 },
        { "Bender", "bender", 1, 3 },               { "G-Pulse", "guitar pulse", 1, 3 },
        { "B-Pulse", "e-bass pulse", 2, 3 },        { "Chord", "camchord", 8, 4 },
        { "Color", "colors", 16, 4 },               { "Iron", "iron", 8, 4 },
        { "Cica", "cicada", 16, 4 },                { "Melan", "melancholy", 4, 4 },
        { "Luna", "luna", 16, 4 },
    } };
    // clang-format on
    return names;
}

void fftInPlace (std::vector<std::complex<double>>& data, bool inverse)
{
    const size_t n = data.size();
    // One value is its own transform, and an empty vector has nothing to reorder.
    if (n < 2)
        return;

    // j counts upwards with its bits mirrored, carrying from the top bit down: for n = 8 it runs
    // 4, 2, 6, 1, 5, 3, 7 while i runs 1 to 7. Without the i < j test the second visit to a pair
    // would undo its swap.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    const double pi = 3.14159265358979323846;
    for (size_t span = 2; span <= n; span <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * pi / (double) span;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t start = 0; start < n; start += span)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < span / 2; ++k)
            {
                const auto even = data[start + k];
                const auto odd = data[start + k + span / 2] * w;
                data[start + k] = even + odd;
                data[start + k + span / 2] = even - odd;
                w *= step;
            }
        }
    }

    if (inverse)
        for (auto& x : data)
            x /= (double) n;
}

WavetablePtr makeWavetable (const std::string& name, const std::vector<float>& frames, float cyclesPerFrame,
                            const std::atomic<bool>* cancel)
{
    // Integer division drops an incomplete last frame: 5000 samples give 2 frames, and the last
    // 904 are ignored.
    const auto frameCount = frames.size() / (size_t) frameLength;
    if (frameCount < 1)
        return {};

    auto table = std::make_shared<Wavetable>();
    table->name = name;
    table->frameCount = (std::int32_t) frameCount;
    table->cyclesPerFrame = cyclesPerFrame;
    table->data.assign (frameCount * (size_t) frameStride, 0.0f);

    std::vector<std::complex<double>> spectrum ((size_t) frameLength), level ((size_t) frameLength);
    for (size_t f = 0; f < frameCount; ++f)
    {
        // Checked once per frame, so a cancelled build finishes at most the frame it is in.
        // Relaxed order is enough because the flag is not used here to publish other data.
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return {};

        for (int j = 0; j < frameLength; ++j)
        {
            const float x = frames[f * (size_t) frameLength + (size_t) j];
            // A single NaN or infinity would spread through the transform to the whole frame, so
            // it becomes 0 first.
            spectrum[(size_t) j] = { std::isfinite (x) ? (double) x : 0.0, 0.0 };
        }
        fftInPlace (spectrum, false);
        // Bin 0 is the constant offset; clearing it centres every level around zero.
        spectrum[0] = 0.0;

        for (int L = 0; L < numTableLevels; ++L)
        {
            // Level L keeps harmonics 1 to 2^(L+1) - 1: only 1 for level 0, 1 to 3 for level 1,
            // and up to 1023 for level 9. Bin 1024, which has no mirror partner, is in no level.
            const int top = std::min ((1 << (L + 1)) - 1, frameLength / 2 - 1);
            // The inverse transform overwrites this buffer with samples, so it must be emptied
            // before each level.
            std::fill (level.begin(), level.end(), std::complex<double>());
            for (int k = 1; k <= top; ++k)
            {
                level[(size_t) k] = spectrum[(size_t) k];
                // The upper half mirrors the lower as conjugates; both are needed for the inverse
                // to come out real.
                level[(size_t) (frameLength - k)] = spectrum[(size_t) (frameLength - k)];
            }
            fftInPlace (level, true);
            // Same offset as Wavetable::level: frame 1, level 2 starts at (10 + 2) * 2049 = 24588.
            float* out = table->data.data() + (f * numTableLevels + (size_t) L) * levelLength;
            for (int j = 0; j < frameLength; ++j)
                out[j] = (float) level[(size_t) j].real();
            out[frameLength] = out[0];
        }
    }
    return table;
}

WavetablePtr makeBuiltinWavetable (int slot)
{
    // Clamped before both uses, so name and frames belong to the same slot: 90 gives 86, and -1
    // gives 0.
    slot = std::clamp (slot, 0, numWavetableSlots - 1);
    return makeWavetable (wavetableNames()[(size_t) slot].shortName, generateWavetable (slot), 1.0f);
}

} // namespace brvl_stormhold::stormhold
