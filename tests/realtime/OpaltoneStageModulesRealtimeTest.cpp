// Opaltone's chord and function modules on the audio thread: a keyboard of
// chords struck, re-struck under sustain, moved and switched off, with rooms
// from none to the engine's, and every voice of the function module gliding.

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <array>

#include "AllocationCounting.h"

TEST (OpaltoneStageModulesRealtime, TheChordAndFunctionModulesNeitherAllocateNorFree)
{
    auto chord = createModule (getModuleRegistry(), "plugin.opaltone.chord");
    auto function = createModule (getModuleRegistry(), "plugin.opaltone.function");
    ASSERT_NE (chord, nullptr);
    ASSERT_NE (function, nullptr);
    chord->prepare (48000.0);
    function->prepare (48000.0);
    MidiControllerState controls;
    function->controllers = &controls;
    chord->setParameter ("fxChordOn", 1.0f);
    for (int i = 1; i <= 6; ++i)
        chord->setParameter ("fxChordNote" + juce::String (i), (float) (i * 3));
    function->setParameter ("fnPortaTime", 70.0f);
    function->setParameter ("fnPbStep", 3.0f);

    // Knobs turned as the card would turn them, without making a string on the audio thread.
    const int sustain = chord->findParamIndex ("fxChordSustain"), on = chord->findParamIndex ("fxChordOn"),
              second = chord->findParamIndex ("fxChordNote2");
    ASSERT_TRUE (sustain >= 0 && on >= 0 && second >= 0);
    auto turn = [&chord] (int index, float v) { chord->knobs[(size_t) index] = v; };

    std::array<MidiNoteEvent, 160> out {};
    std::array<StereoFrame, 4> frames {};
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 3; ++round)
        {
            for (int note = 0; note < 128; ++note)
                chord->transformMidi ({ note, 0.7f, true }, out.data(), note % 3 == 0 ? 0 : 16);
            turn (sustain, 1.0f);
            for (int note = 0; note < 128; ++note)
            {
                chord->transformMidi ({ note, 0.0f, false }, out.data(), 16);
                chord->transformMidi ({ note, 0.9f, true }, out.data(), 1);
            }
            turn (second, (float) (round - 5));
            turn (sustain, 0.0f);
            for (int i = 0; i < 200; ++i)
                chord->generateMidi (48000.0, out.data(), i % 2 == 0 ? 160 : 3);
            turn (on, (float) (round % 2));
            for (int i = 0; i < 200; ++i)
                chord->generateMidi (48000.0, out.data(), 160);
            chord->allNotesOff();

            for (int v = 0; v < maxVoices; ++v)
                function->noteOn (v, 30 + v * 3, false);
            controls.bend = 0.6f;
            for (int i = 0; i < 256; ++i)
                for (int v = 0; v < maxVoices; ++v)
                    function->processVoice (v, nullptr, frames.data());
            for (int v = 0; v < maxVoices; ++v)
                function->resetVoice (v);
        }
    });
}
