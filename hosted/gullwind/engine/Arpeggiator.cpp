/*
 * Turns held keys into note-ons and note-offs, one sample at a time. keyDown and keyUp keep two
 * lists of the same notes, one sorted by pitch and one in order of pressing. process reads them,
 * lets playStep choose the notes when a step falls due, and emitNote writes each note-on and books
 * its note-off as a countdown in samples. Key calls take effect with the next process call.
 */
#include "hosted/gullwind/engine/Arpeggiator.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
// The length factor is a double like the step length it scales, so a note
// lasts the exact decimal share of its steps (0.9 of two 6000-sample steps is
// 10800 samples, where a float 0.9 gives 10799). The velocity factor scales
// the 0..1 float velocity.
struct RhythmStep
{
    int slot; // -1 rest, 9 the whole chord
    float velocity;
    double length;
};

constexpr RhythmStep rest { -1, 0.0f, 0.0 };
constexpr int chordSlot = 9;

const RhythmStep rhythms[5][8] = {
    { { 0, 1.0f, 0.9 }, rest, { 2, 0.7f, 0.5 }, { 1, 0.8f, 0.5 }, rest, { 0, 0.9f, 0.6 }, { 3, 0.7f, 0.5 }, rest },
    { { 0, 1.0f, 0.5 }, rest, rest, { 1, 0.85f, 0.5 }, rest, rest, { 2, 0.9f, 0.5 }, rest },
    { { 0, 1.0f, 0.4 }, { 0, 0.6f, 0.3 }, { 1, 0.8f, 0.4 }, rest, { 2, 1.0f, 0.4 }, { 2, 0.6f, 0.3 },
      { 3, 0.8f, 0.4 }, rest },
    { { 0, 0.6f, 0.5 }, { 1, 0.7f, 0.5 }, { 2, 0.8f, 0.5 }, { 3, 1.0f, 0.5 }, { 4, 1.0f, 0.5 },
      { 3, 0.8f, 0.5 }, { 2, 0.7f, 0.5 }, { 1, 0.6f, 0.5 } },
    { { 0, 1.0f, 0.3 }, { 0, 0.5f, 0.3 }, { 0, 0.25f, 0.3 }, { chordSlot, 0.9f, 0.8 }, { 1, 1.0f, 0.3 },
      { 1, 0.5f, 0.3 }, { 2, 0.8f, 0.3 }, { 2, 0.4f, 0.3 } },
};

constexpr double stepBeats[7] = { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0 };

template <typename T>
void removeAll (std::vector<T>& list, const T& value)
{
    list.erase (std::remove (list.begin(), list.end(), value), list.end());
}
} // namespace

Arpeggiator::Arpeggiator()
{
    held.reserve (maxHeld);
    playedOrder.reserve (maxHeld);
    sounding.reserve (maxSounding);
    pendingOffs.reserve (maxSounding);
}

void Arpeggiator::addIfRoom (juce::MidiBuffer& midi, int capacity, const juce::uint8* bytes, int numBytes,
                             int position) noexcept
{
    // A MidiBuffer keeps a 4-byte time and a 2-byte size before the bytes.
    if (numBytes > 0 && midi.data.size() + 6 + numBytes <= capacity)
        midi.addEvent (bytes, numBytes, position);
}

void Arpeggiator::keyDown (int note, float velocity, bool latchOn) noexcept
{
    // With latch on, the first key pressed after all were released replaces the old chord. running
    // stays set, so the step count carries on.
    if (latchOn && keysDown == 0)
    {
        held.clear();
        playedOrder.clear();
    }
    ++keysDown;
    if (std::find (held.begin(), held.end(), note) == held.end() && (int) held.size() < maxHeld)
    {
        held.push_back (note);
        playedOrder.push_back (note);
        std::sort (held.begin(), held.end());
    }
    lastVelocity = velocity;
    // Only a start from rest resets the step. The zero countdown makes it play on the first sample
    // of the next process call.
    if (held.size() == 1 && ! running)
    {
        running = true;
        step = 0;
        untilNextStep = 0.0;
    }
}

void Arpeggiator::keyUp (int note, bool latchOn) noexcept
{
    keysDown = std::max (keysDown - 1, 0);
    // The note stays in the lists, but the count has dropped, which is how keyDown and process can
    // tell that no key is down.
    if (latchOn)
        return;
    removeAll (held, note);
    removeAll (playedOrder, note);
}

void Arpeggiator::sendOff (int note, int offset, juce::MidiBuffer& midi) noexcept
{
    const juce::uint8 bytes[3] = { 0x80, (juce::uint8) note, 0 };
    addIfRoom (midi, outputCapacity, bytes, 3, offset);
}

void Arpeggiator::allNotesOff (juce::MidiBuffer& midi) noexcept
{
    for (int note : sounding)
        sendOff (note, 0, midi);
    sounding.clear();
    held.clear();
    playedOrder.clear();
    keysDown = 0;
    running = false;
}

void Arpeggiator::resetState() noexcept
{
    held.clear();
    playedOrder.clear();
    sounding.clear();
    pendingOffs.clear();
    keysDown = 0;
    step = 0;
    running = false;
    latch = false;
    untilNextStep = 0.0;
    lastVelocity = 0.8f;
    randomState = randomSeed;
}

double Arpeggiator::stepSamples (const ArpSettings& settings, double tempo, double sampleRate) noexcept
{
    // A tempo that is not a number counts as the slowest one.
    tempo = std::isfinite (tempo) ? std::max (tempo, 20.0) : 20.0;
    // At 120 BPM and 48000 Hz, resolution 2 gives 0.5 * 48000 * 0.25 = 6000 samples.
    return 60.0 / tempo * sampleRate * stepBeats[std::clamp (settings.resolution, 0, 6)];
}

void Arpeggiator::process (const ArpSettings& settings, double tempo, double sampleRate, int count,
                           juce::MidiBuffer& midi) noexcept
{
    if (latch && ! settings.latch && keysDown == 0)
    {
        held.clear();
        playedOrder.clear();
    }
    latch = settings.latch;

    if (held.empty())
    {
        // Notes end at the start of the block, however much of their length is left.
        for (int note : sounding)
            sendOff (note, 0, midi);
        sounding.clear();
        pendingOffs.clear();
        running = false;
        return;
    }

    const double stepLength = stepSamples (settings, tempo, sampleRate);
    // Even steps grow by this and odd ones shrink by it, so a pair keeps its length: 50 percent of
    // 6000 samples gives 1500, hence 7500 and 4500.
    const double swing = settings.swing / 100.0 * stepLength * 0.5;
    for (int i = 0; i < count; ++i)
    {
        // Note-offs go out before the step of the same sample. At full gate a repeated note ends
        // just as it starts again, and the other order would cut off the new one.
        for (size_t k = 0; k < pendingOffs.size();)
        {
            auto& off = pendingOffs[k];
            if (--off.remaining <= 0)
            {
                sendOff (off.note, i, midi);
                removeAll (sounding, off.note);
                // The next entry moves into place k, so k isn't advanced here.
                pendingOffs.erase (pendingOffs.begin() + (std::ptrdiff_t) k);
            }
            else
            {
                ++k;
            }
        }
        if (untilNextStep <= 0.0)
        {
            playStep (settings, stepLength, i, midi);
            // Adding to the remainder, not replacing it, keeps fractions of a sample: unswung
            // steps of 5512.5 samples from 0 fall on samples 5513 and 11025, without drift.
            untilNextStep += step % 2 == 0 ? stepLength + swing : stepLength - swing;
            ++step;
        }
        untilNextStep -= 1.0;
    }
}

void Arpeggiator::playStep (const ArpSettings& settings, double S, int offset, juce::MidiBuffer& midi) noexcept
{
    const int n = (int) held.size();
    if (n == 0)
        return;
    const int o = std::clamp (settings.octaves, 1, 4);
    const int L = n * o;
    const int c = step;
    const float v = settings.velocity > 0 ? (float) settings.velocity / 127.0f : lastVelocity;
    const int g = (int) (std::clamp (settings.gate / 100.0, 0.02, 1.0) * S);
    // k runs over the held notes repeated once per octave: with 60, 64, 67 and two octaves, k = 4
    // is 64 + 12 = 76.
    auto noteAt = [&] (int k) {
        k %= L;
        return held[(size_t) (k % n)] + 12 * (k / n);
    };

    const int pattern = std::clamp (settings.pattern, 0, 11);
    switch (pattern)
    {
        case 0: emitNote (noteAt (c % L), v, g, offset, midi); break;
        case 1: emitNote (noteAt (L - 1 - c % L), v, g, offset, midi); break;
        case 2:
        {
            // Up and down without repeating the ends: L = 4 has a cycle of 6 and plays 0 1 2 3 2
            // 1. The max avoids a remainder by zero when L is 1.
            const int m = std::max (2 * L - 2, 1), r = c % m;
            emitNote (noteAt (r < L ? r : m - r), v, g, offset, midi);
            break;
        }
        case 3:
        {
            // Here the ends repeat: L = 4 plays 0 1 2 3 3 2 1 0.
            const int m = 2 * L, r = c % m;
            emitNote (noteAt (r < L ? r : m - r - 1), v, g, offset, midi);
            break;
        }
        case 4:
        {
            randomState ^= randomState << 13;
            randomState ^= randomState >> 17;
            randomState ^= randomState << 5;
            emitNote (noteAt ((int) (randomState % (juce::uint32) std::max (L, 1))), v, g, offset, midi);
            break;
        }
        case 5:
        {
            const int k = c % L;
            const int index = std::min (k % n, (int) playedOrder.size() - 1);
            if (index >= 0)
                emitNote (playedOrder[(size_t) index] + 12 * (k / n), v, g, offset, midi);
            break;
        }
        case 6:
            for (int i = 0; i < n; ++i)
                emitNote (held[(size_t) i] + 12 * (c % o), v, g, offset, midi);
            break;
        default:
        {
            const auto& row = rhythms[pattern - 7][c % 8];
            if (row.slot < 0)
                break;
            // Row lengths are shares of two steps, and a gate of 60 already counts as full, so
            // higher gates add nothing. With S = 6000 a share of 0.9 lasts 10800 samples, or 5400
            // at gate 30.
            const int length = (int) (2.0 * S * row.length * std::clamp (settings.gate / 60.0, 0.05, 1.0));
            const float velocity = v * row.velocity;
            // The octave rises once per pass of eight steps, not with every step.
            const int shift = 12 * ((c / 8) % o);
            if (row.slot == chordSlot)
                for (int i = 0; i < n; ++i)
                    emitNote (held[(size_t) i] + shift, velocity, length, offset, midi);
            else
                emitNote (noteAt (row.slot % L) + shift, velocity, length, offset, midi);
            break;
        }
    }
}

void Arpeggiator::emitNote (int note, float velocity, int length, int offset, juce::MidiBuffer& midi) noexcept
{
    if (note < 0 || note > 127)
        return;
    if ((int) sounding.size() >= maxSounding || (int) pendingOffs.size() >= maxSounding)
        return;
    // In MIDI a note-on with velocity 0 means a note-off, hence the floor of 1.
    const int byte = std::clamp ((int) (velocity * 127.0f), 1, 127);
    const juce::uint8 bytes[3] = { 0x90, (juce::uint8) note, (juce::uint8) byte };
    if (midi.data.size() + 2 * 9 > outputCapacity)
        return; // no room for the note-on and its note-off
    midi.addEvent (bytes, 3, offset);
    sounding.push_back (note);
    // A length cut to 0 still lasts one sample, as the countdown first runs on the next one.
    pendingOffs.push_back ({ note, std::max (length, 1) });
}
} // namespace brvl_gullwind::gwnd
