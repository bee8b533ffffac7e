#pragma once

// The native engine's note frequencies: a 128-entry table that starts in
// equal temperament (A4 = 440 Hz) and is retuned by MIDI Tuning Standard
// messages, and two optional hooks through which an outside tuning master
// takes precedence: a frequency for a note and a filter of notes to ignore.
//
// Threads: audio thread. The hooks are installed before the engine plays and
// must themselves be safe to call there.

#include <array>
#include <functional>

namespace brvl_opaltone
{
class NativeTuning
{
public:
    NativeTuning();

    // Held to 0..127; the master's frequency when it gives one (finite and
    // above 0), otherwise the table's.
    float noteFrequency (int note) const noexcept;

    std::array<float, 128> frequencies {};
    std::function<double (int)> frequencyProvider;
    // True for a note whose note-on (and later note-off) is to be swallowed.
    // Declared last, so it goes first.
    std::function<bool (int)> noteFilter;
};

// A MIDI Tuning Standard message (F0 7E/7F dd 08 ...): bulk dump, single note
// changes and the two scale/octave forms. False, with nothing changed, for
// anything else or a message that is too short.
bool applyTuningSysEx (NativeTuning& tuning, const unsigned char* data, int length) noexcept;
bool applyScaleOctaveTuning (NativeTuning& tuning, const unsigned char* data, int length, bool twoByte) noexcept;
} // namespace brvl_opaltone
