/*
 * Holds a frequency for each of the 128 notes, beginning with equal temperament at A = 440 Hz, and
 * changes it from MIDI tuning messages. applyTuningSysEx checks the header and passes the data on
 * as single-note entries or as a twelve-note scale. Length is tested before the table is written,
 * so a rejected message leaves the tuning as it was. Readers go through noteFrequency, which
 * prefers an installed provider to the table.
 */
#include "hosted/opaltone/native/NativeTuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_opaltone
{
namespace
{
float equalTemperament (int note, double cents = 0.0)
{
    return (float) (440.0 * std::exp2 (cents / 1200.0 + (note - 69) / 12.0));
}

// xx yy zz: the semitone and a fraction of it in 14 bits; 7F 7F 7F is no change.
void applyNoteTuning (NativeTuning& tuning, int note, const unsigned char* xyz) noexcept
{
    if (xyz[0] == 0x7f && xyz[1] == 0x7f && xyz[2] == 0x7f)
        return;
    // Bytes 3C 40 00 give 60 + 8192 / 16384 = 60.5, about 269.3 Hz.
    const double semitone = (xyz[0] & 0x7f) + ((xyz[1] & 0x7f) * 128 + (xyz[2] & 0x7f)) / 16384.0;
    tuning.frequencies[(size_t) (note & 0x7f)] = (float) (440.0 * std::exp2 ((semitone - 69.0) / 12.0));
}
} // namespace

NativeTuning::NativeTuning()
{
    for (int n = 0; n < 128; ++n)
        frequencies[(size_t) n] = equalTemperament (n);
}

float NativeTuning::noteFrequency (int note) const noexcept
{
    note = std::clamp (note, 0, 127);
    if (frequencyProvider)
    {
        // A master that answers no frequency (0, negative, not a number) is
        // not followed; nor is an infinite one, which the voice's log-domain
        // blend between two notes would turn into a NaN pitch.
        const double f = frequencyProvider (note);
        if (std::isfinite (f) && f > 0.0 && (float) f <= std::numeric_limits<float>::max())
            return (float) f;
    }
    return frequencies[(size_t) note];
}

bool applyScaleOctaveTuning (NativeTuning& tuning, const unsigned char* data, int length, bool twoByte) noexcept
{
    // Eight header bytes, 12 or 24 data bytes and the end byte.
    if (data == nullptr || length < (twoByte ? 33 : 21))
        return false;
    double cents[12];
    // Two-byte values centre on 8192 and span -100 to just under +100 cents; single bytes centre
    // on 64 and span -64 to +63.
    for (int p = 0; p < 12; ++p)
        cents[p] = twoByte ? ((data[8 + 2 * p] & 0x7f) * 128 + (data[9 + 2 * p] & 0x7f) - 8192) * 100.0 / 8192.0
                           : (double) ((data[8 + p] & 0x7f) - 64);
    // Rebuilds the whole table from equal temperament, so earlier single-note changes are lost.
    for (int n = 0; n < 128; ++n)
        tuning.frequencies[(size_t) n] = equalTemperament (n, cents[n % 12]);
    return true;
}

bool applyTuningSysEx (NativeTuning& tuning, const unsigned char* data, int length) noexcept
{
    if (data == nullptr || length < 6 || data[0] != 0xf0 || (data[1] != 0x7e && data[1] != 0x7f) || data[3] != 0x08)
        return false;
    switch (data[4])
    {
        case 0x01:
            // 22 bytes before the data plus 128 entries of 3.
            if (length < 406)
                return false;
            for (int n = 0; n < 128; ++n)
                applyNoteTuning (tuning, n, data + 22 + 3 * n);
            return true;
        case 0x02:
        {
            // The count at index 6 must exist before it is read.
            if (length <= 6)
                return false;
            const int count = data[6];
            // Each change takes four bytes, the note and its three tuning bytes, so two changes
            // need 15. A count of 0 succeeds and changes nothing.
            if (length < count * 4 + 7)
                return false;
            for (int g = 0; g < count; ++g)
                applyNoteTuning (tuning, data[7 + 4 * g], data + 8 + 4 * g);
            return true;
        }
        case 0x08: return applyScaleOctaveTuning (tuning, data, length, false);
        case 0x09: return applyScaleOctaveTuning (tuning, data, length, true);
        default: return false;
    }
}
} // namespace brvl_opaltone
