/*
 * Chooses which voice gives way when a note arrives and none is free. Voices able to play the
 * sound are collected in a stack array and sorted oldest first, while the lowest and highest held
 * notes are noted as protected. A series of searches, from least to most audible loss, then
 * returns the first match.
 */
#include "hosting/StealingSynthesiser.h"

#include <algorithm>
#include <array>

namespace brimvale::plugins
{
juce::SynthesiserVoice* StealingSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                               int midiNoteNumber) const
{
    // Keeps the fixed array below from overflowing, as it has room for 128 voices.
    if (voices.size() > maxStealableVoices)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    std::array<juce::SynthesiserVoice*, maxStealableVoices> usable {};
    int count = 0;
    // The lowest and highest notes still held (sustained counts, released
    // does not) are stolen only when nothing else is left.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;
    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;
        usable[(size_t) count++] = voice;
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }
    // No voice can play this sound, so there is nothing to steal.
    if (count == 0)
        return nullptr;
    std::sort (usable.begin(), usable.begin() + count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With a single held note the lowest one is the one to keep.
    if (top == low)
        top = nullptr;

    const auto first = usable.begin(), last = usable.begin() + count;
    auto pick = [&] (auto&& accepts) -> juce::SynthesiserVoice* {
        const auto found = std::find_if (first, last, accepts);
        return found != last ? *found : nullptr;
    };
    // A null low or top matches no voice, so it protects nothing.
    auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // This search ignores the protection: a repeated note replaces its own older voice even if
    // that is the lowest or highest.
    if (auto* v = pick ([&] (const juce::SynthesiserVoice* x) { return x->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    if (auto* v = pick ([&] (const juce::SynthesiserVoice* x) { return unprotected (x) && x->isPlayingButReleased(); }))
        return v;
    // Finds notes whose key is up but which a pedal still holds.
    if (auto* v = pick ([&] (const juce::SynthesiserVoice* x) { return unprotected (x) && ! x->isKeyDown(); }))
        return v;
    // With 48, 60 and 72 held and 65 arriving, this takes 60.
    if (auto* v = pick (unprotected))
        return v;
    // Reached when just protected voices remain: of 48 and 72 held, 72 goes and the bass stays.
    return top != nullptr ? top : low;
}
} // namespace brimvale::plugins
