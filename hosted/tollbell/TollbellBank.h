#pragma once

// What the four engines of Tollbell share: the per-block snapshot of one
// engine's parameter set, the pan laws, the stereo width rule, the channel
// each resonator listens to, and the seven note slots through which incoming
// notes retune the bank (notes never start or stop sound).
//
// Threads: audio thread only, except the display notes, which the editor
// reads.

#include "hosted/tollbell/TollbellParameters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace brvl_tollbell
{
struct ResonatorSettings
{
    bool enabled = false;
    int pitch = 0; // semitones; resonator 1 has none
    double fine = 0.0;
    double gain = 0.0; // dB
    double decay = 50.0;
    double colour = 50.0;
    bool constDecay = false;
    double pan = 0.0; // -100 left .. 100 right
};

struct ResonatorBankSettings
{
    double res1Note = 48.0;
    double decay = 75.0;
    double colour = 45.0;
    bool constMode = false;
    bool perResonator = false;
    bool filterOn = false;
    double filterFrequency = 1000.0;
    int filterType = 0; // lowpass, highpass, bandpass, notch
    int shapeMode = 0;  // 0 "Full", 1 "Odd"
    float width = 1.0f;
    std::array<ResonatorSettings, numResonators> resonators {};

    // Resonator 1 by a balance law (both 1 at the centre), resonators 2..7 by
    // equal power (0.7071 at the centre, exactly 0 and 1 at the ends).
    void computePanGains (float* left, float* right) const noexcept;

    // The decay, colour and const switch resonator i uses.
    double decayOf (int i) const noexcept { return perResonator ? resonators[(size_t) i].decay : decay; }
    double colourOf (int i) const noexcept { return perResonator ? resonators[(size_t) i].colour : colour; }
    bool constOf (int i) const noexcept { return perResonator ? resonators[(size_t) i].constDecay : constMode; }
};

// The same laws over seven pans (-100..100).
void computePanGains (const std::array<double, numResonators>& pans, float* left, float* right) noexcept;

// The input channel of each resonator: resonator 1 hears both, the others
// alternate 0, 1, 0, 1, 0, 1.
constexpr int resonatorChannel (int i) noexcept { return i == 0 ? 0 : (i - 1) % 2; }

// The note each resonator plays this block: its MIDI note, else -1.
using MidiNotes = std::array<int, numResonators>;

// The note resonator i sounds: its MIDI note when one is given, else the
// bank's note plus the resonator's pitch.
inline double resonatorNote (const ResonatorBankSettings& s, const MidiNotes& midi, int i) noexcept
{
    return midi[(size_t) i] >= 0 ? (double) midi[(size_t) i] : s.res1Note + s.resonators[(size_t) i].pitch;
}

// 10^(dB / 20); the waveguide engines call a level of -100 dB or less silence.
double decibelsToGain (double dB) noexcept;

// Mid/side width on the resonators 2..7 sum.
inline void applyWidth (float& left, float& right, float width) noexcept
{
    const float mid = (left + right) * 0.5f, side = (left - right) * 0.5f * width;
    left = mid + side;
    right = mid - side;
}

// The seven note slots, one per resonator, shared by all four engines.
class NoteSlots
{
public:
    // Which resonators may take a note this block, and whether the engines
    // play the assigned notes at all.
    void setBlockState (bool midiOn, const std::array<bool, numResonators>& eligible) noexcept;

    // One event of the block's MIDI, on its raw bytes (channel ignored).
    void handleMessage (const juce::uint8* data, int size) noexcept;

    // Every event in buffer order, then the display notes.
    void handleBlock (const juce::MidiBuffer& midi) noexcept;

    // Display notes: the assigned note of each resonator while MIDI is on,
    // else -1; written once per block.
    void publishDisplayNotes() noexcept;
    int getDisplayNote (int i) const noexcept { return displayNotes[(size_t) i].load (std::memory_order_relaxed); }

    // The notes the engines play: assigned notes when MIDI is on, else all -1.
    MidiNotes notesForEngines() const noexcept;
    int getAssignedNote (int i) const noexcept { return assigned[(size_t) i]; }
    bool isMidiOn() const noexcept { return midiOn; }
    bool isHeld (int i) const noexcept { return slots[(size_t) i].held; }

private:
    struct Slot
    {
        int note = -1;
        bool held = false;
        std::uint32_t stamp = 0;
    };

    void noteOn (int note) noexcept;
    void noteOff (int note) noexcept;

    std::array<Slot, numResonators> slots {};
    std::array<int, numResonators> assigned { -1, -1, -1, -1, -1, -1, -1 };
    std::uint32_t counter = 0;
    int nextSlot = 0;
    bool midiOn = true;
    std::array<bool, numResonators> eligible { true, false, false, false, false, false, false };
    std::array<std::atomic<int>, numResonators> displayNotes { { { -1 }, { -1 }, { -1 }, { -1 }, { -1 }, { -1 }, { -1 } } };
};
} // namespace brvl_tollbell
