/*
 * Builds, reads and stores band-limited wavetables. Recipes, imported files and saved state all go
 * through makeWavetable, which cuts the samples into 2048-sample frames, derives eleven copies of
 * each with ever fewer harmonics by FFT, and scales them together. read then picks a copy by pitch
 * and interpolates within and between frames. toValueTree saves only the unscaled input frames, so
 * fromValueTree repeats the same build on the same data.
 */
#include "hosted/pinecrest/engine/PinecrestWavetable.h"

#include "engine/RealFft.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace brvl_pinecrest
{
Wavetable::Wavetable (const juce::String& n, int count, std::vector<float> raw)
    : name (n), numFrames (count), frames (std::move (raw)), mip ((size_t) count * frameStride, 0.0f)
{
}

int Wavetable::levelFor (float f) noexcept
{
    const float cycles = f * (float) frameSize;
    // Written as a negation so that NaN, like 0 and negative increments, ends at level 0 and does
    // not reach the logarithm.
    if (! (cycles > 1.0f))
        return 0;
    // Each level halves the harmonics, and rounding up keeps the highest one at or below half the
    // sample rate: 4.5 table samples per step gives level 3, whose 128 harmonics reach 128 * 4.5 /
    // 2048 = 0.28 cycles per sample.
    return juce::jmin ((int) std::ceil (std::log2 (cycles)), numLevels - 1);
}

float Wavetable::read (float u, float f, float position) const noexcept
{
    const int level = levelFor (f);
    const float p = juce::jlimit (0.0f, 1.0f, position);
    const int last = numFrames - 1;
    // Five frames at position 0.6 give b = 2.4, so frames 2 and 3 are mixed with a blend of 0.4.
    // On the last frame c1 equals c and the second read is skipped.
    const float b = (float) last * p;
    const int c = (int) b;
    const int c1 = juce::jmin (c + 1, last);
    const float scaled = u * (float) frameSize;
    // At u = 1 the index is held at 2047 and the fraction becomes 1, which reads the guard sample,
    // equal to sample 0.
    const int i = juce::jlimit (0, frameSize - 1, (int) scaled);
    const float fraction = scaled - (float) i;

    const float* s = getLevel (c, level);
    const float y0 = s[i] + (s[i + 1] - s[i]) * fraction;
    const float blend = b - (float) c;
    if (c1 == c || ! (blend > 0.0f))
        return y0;
    const float* t = getLevel (c1, level);
    const float y1 = t[i] + (t[i + 1] - t[i]) * fraction;
    return y0 + (y1 - y0) * blend;
}

Wavetable::Ptr makeWavetable (const juce::String& name, std::vector<float> frames)
{
    const int n = juce::jmin ((int) (frames.size() / (size_t) Wavetable::frameSize), Wavetable::maxFrames);
    if (n <= 0)
        return nullptr;
    // Drops a trailing partial frame and anything past 256 frames: 5000 samples leave 2 frames,
    // 4096 samples.
    frames.resize ((size_t) n * Wavetable::frameSize);
    Wavetable::Ptr table (new Wavetable (name, n, std::move (frames)));

    brimvale::RealFft fft (11);
    constexpr int bins = Wavetable::frameSize / 2 + 1;
    std::vector<std::complex<float>> spectrum (bins), kept (bins);
    std::vector<float> out (Wavetable::frameSize);
    for (int f = 0; f < n; ++f)
    {
        fft.forward (table->frames.data() + (size_t) f * Wavetable::frameSize, spectrum.data());
        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            const int m = (Wavetable::frameSize / 2) >> level;
            std::fill (kept.begin(), kept.end(), std::complex<float>());
            // Starting at 1 leaves bin 0 empty, which takes any constant offset out of the playing
            // levels. Level 0 keeps bins 1 to 1024, level 10 only the first harmonic.
            for (int k = 1; k <= m; ++k)
                kept[(size_t) k] = spectrum[(size_t) k];
            fft.inverse (kept.data(), out.data());
            auto* dest =
                table->mip.data() + (size_t) f * Wavetable::frameStride + (size_t) level * Wavetable::levelSize;
            std::copy (out.begin(), out.end(), dest);
            dest[Wavetable::frameSize] = dest[0];
        }
    }

    // One peak, taken over level 0 of all frames, scales the whole table, so loudness differences
    // between frames survive. A table at or under the threshold is left as it is, which also keeps
    // the division away from 0.
    float peak = 0.0f;
    for (int f = 0; f < n; ++f)
    {
        const float* level0 = table->getLevel (f, 0);
        for (int i = 0; i < Wavetable::frameSize; ++i)
            peak = juce::jmax (peak, std::abs (level0[i]));
    }
    if (peak > 0.000000001f)
        for (auto& s : table->mip)
            s /= peak;
    return table;
}

//==============================================================================
juce::ValueTree Wavetable::toValueTree (int slot) const
{
    juce::MemoryBlock bytes (frames.size() * 4);
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &frames[i], 4);
        for (int k = 0; k < 4; ++k)
            b[i * 4 + (size_t) k] = (juce::uint8) (bits >> (8 * k));
    }
    juce::ValueTree child ("WAVETABLE");
    child.setProperty ("slot", slot, nullptr);
    child.setProperty ("name", name, nullptr);
    // fromValueTree does not read this; the frame count is derived from the data again.
    child.setProperty ("frames", numFrames, nullptr);
    child.setProperty ("data", bytes.toBase64Encoding(), nullptr);
    return child;
}

Wavetable::Ptr Wavetable::fromValueTree (const juce::ValueTree& child)
{
    std::vector<float> floats;
    if (! decodeWavetableData (child.getProperty ("data").toString(), floats))
        return nullptr;
    return makeWavetable (child.getProperty ("name").toString(), std::move (floats));
}

int wavetableSlotOf (const juce::ValueTree& child)
{
    if (child.hasProperty ("slot"))
        return juce::jlimit (0, 3, (int) child.getProperty ("slot"));
    if (child.hasProperty ("osc"))
        return juce::jlimit (0, 1, (int) child.getProperty ("osc")) * 2;
    return 0;
}

//==============================================================================
namespace
{
// juce::MemoryBlock's decoding: every character from '+' (43) to 'z' (122)
// carries six bits (those outside its alphabet as zeros), any other is skipped.
int base64Value (int c) noexcept
{
    static const signed char table[] = {
        63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4, 5,
        6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0, 0,
        27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52
    };
    c -= 43;
    return c >= 0 && c < (int) sizeof (table) ? table[c] : -1;
}
} // namespace

bool decodeWavetableData (const juce::String& text, std::vector<float>& floats)
{
    const char* s = text.toRawUTF8();
    const char* dot = std::strchr (s, '.');
    // At most ten digits are accepted, so the sum below cannot overflow 64 bits before it is
    // compared with the int range.
    if (dot == nullptr || dot == s || dot - s > 10)
        return false;
    juce::int64 stated = 0;
    for (const char* d = s; d < dot; ++d)
    {
        if (*d < '0' || *d > '9')
            return false;
        stated = stated * 10 + (*d - '0');
    }
    if (stated <= 0 || stated > std::numeric_limits<int>::max())
        return false;

    // JUCE's writer gives ceil(8 count / 6) characters; fewer would leave the
    // rest zero-filled, which is not the data that was saved.
    const juce::int64 needed = ((stated << 3) + 5) / 6;
    juce::int64 present = 0;
    for (const char* c = dot + 1; *c != 0 && present < needed; ++c)
        if (base64Value ((unsigned char) *c) >= 0)
            ++present;
    if (present < needed)
        return false;

    const auto bytes = (size_t) juce::jmin (stated, (juce::int64) Wavetable::maxDataBytes);
    std::vector<juce::uint8> raw (bytes, 0);
    size_t bit = 0;
    for (const char* c = dot + 1; *c != 0 && bit < bytes * 8; ++c)
    {
        // Characters straddle bytes: the second starts at bit 6, putting two bits in byte 0 and
        // four in byte 1. For 4 bytes, six characters carry 36 bits and the last 4 are dropped.
        const int v = base64Value ((unsigned char) *c);
        if (v < 0)
            continue;
        // Six bits, least significant first, as juce::MemoryBlock::setBitRange lays them.
        for (int k = 0; k < 6 && bit < bytes * 8; ++k, ++bit)
            if ((v >> k) & 1)
                raw[bit >> 3] = (juce::uint8) (raw[bit >> 3] | (1u << (bit & 7)));
    }

    // One to three leftover bytes are dropped. A stated count under 4 thus succeeds with no
    // floats, and makeWavetable turns that into null.
    floats.resize (bytes / 4);
    for (size_t i = 0; i < floats.size(); ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (raw.data() + i * 4);
        std::memcpy (&floats[i], &bits, 4);
    }
    return true;
}
} // namespace brvl_pinecrest
