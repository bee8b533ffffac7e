// Tesselwave's processor on the audio thread neither allocates nor frees:
// sixteen voices over both slots with every shaping stage on, the per-voice
// filter, chorus and reverb, a load and a state restore between blocks (the
// new table is taken over and the voices silenced there), and a panic.
#include "AllocationCounting.h"

#include "engine/SampleArchive.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include <cmath>

namespace
{
juce::MemoryBlock sineWav (int frames, int cycle)
{
    std::vector<float> s;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < cycle; ++i)
            s.push_back (0.7f * (float) std::sin (6.283185307179586 * (f + 1) * i / cycle));
    return writeWavBytes ({ s.data() }, (juce::int64) s.size(), 32, true, 48000);
}
} // namespace

TEST (AudioThread, TesselwaveRendersLoadsAndRestoresWithoutAllocating)
{
    brvl_tesselwave::TranswaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (p.loadWavetableFromMemory (sineWav (8, 2048), "a.wav", 2048, 0));
    ASSERT_TRUE (p.loadWavetableFromMemory (sineWav (4, 1024), "b.wav", 1024, 1));
    for (auto [id, value] : { std::pair<const char*, float> { "filterPerVoice", 1.0f }, { "chorusDepth", 0.5f },
                              { "reverbWet", 0.3f }, { "noiseLevel", 0.2f }, { "ringMod", 0.4f }, { "grit", 0.3f },
                              { "jumpProb", 0.5f }, { "frameSnap", 0.4f }, { "bitCrush", 8.0f }, { "glide", 0.2f },
                              { "wtSmooth", 0.5f }, { "pitchLFO", 2.0f }, { "evoLFODepth", 0.5f } })
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().getParameter (id)))
            param->setValueNotifyingHost (param->convertTo0to1 (value));

    juce::MemoryBlock state;
    p.getStateInformation (state);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer notes, empty, panic;
    for (int n = 0; n < 18; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), 0);
    panic.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    const auto blocks = [&] (juce::MidiBuffer& first, int count) {
        expectNoAudioThreadAllocations ([&] {
            p.processBlock (buffer, first);
            for (int b = 1; b < count; ++b)
                p.processBlock (buffer, empty);
        });
    };
    blocks (notes, 200);
    ASSERT_TRUE (p.loadWavetableFromMemory (sineWav (2, 512), "c.wav", 512, 0));
    blocks (notes, 100);
    p.setStateInformation (state.getData(), (int) state.getSize());
    blocks (notes, 100);
    blocks (panic, 10);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 31)));
}
