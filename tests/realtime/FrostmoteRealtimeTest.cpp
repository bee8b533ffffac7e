// Frostmote's audio path neither allocates nor frees: FFT 65536 stereo on
// Cepstral magnitudes with phase lock, frame-size, hop and window changes
// while it plays, freeze with glide, keys up to note 127, and the player
// card's block.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/frostmote/FrostmotePlayer.h"

TEST (AudioThread, FrostmoteBlocksNeitherAllocateNorFree)
{
    brvl_frostmote::FrostmoteAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto sound = std::make_shared<juce::AudioBuffer<float>> (2, 96000);
    for (int i = 0; i < 96000; ++i)
        sound->setSample (0, i, std::sin (0.03f * (float) i)), sound->setSample (1, i, std::sin (0.07f * (float) i));
    p.setSample (sound, 44100.0);
    *p.fftSize = 7;
    *p.hopSize = 16.0f;
    *p.freezeType = 1;
    *p.stereoMode = true;
    *p.phaseLock = true;

    juce::AudioBuffer<float> buffer (2, 32), longer (2, 200);
    juce::MidiBuffer none, high, release;
    high.addEvent (juce::MidiMessage::noteOn (1, 127, (juce::uint8) 100), 0);
    high.addEvent (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100), 3);
    release.addEvent (juce::MidiMessage::noteOff (1, 20), 0);
    p.isPlaying = true;
    p.processBlock (buffer, none); // the first block takes the frame size over

    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 300; ++b)
            p.processBlock (buffer, none);
        *p.fftSize = 2;
        *p.windowType = 0;
        *p.hopSize = 2.0f;
        p.processBlock (buffer, high); // note 20 is the latest: far down
        for (int b = 0; b < 300; ++b)
            p.processBlock (buffer, none);
        p.processBlock (buffer, release); // back to note 127
        for (int b = 0; b < 300; ++b)
            p.processBlock (buffer, none);
        *p.freezeMode = true;
        *p.glide = 500.0f;
        *p.playhead = 0.7f;
        for (int b = 0; b < 300; ++b)
            p.processBlock (buffer, none);
        p.processBlock (longer, none);
    });
}

TEST (AudioThread, FrostmotePlayerCardBlocksNeitherAllocateNorFree)
{
    auto module = createModule (getModuleRegistry(), "plugin.frostmote.player");
    auto* player = dynamic_cast<brvl_frostmote::FrostmotePlayerModule*> (module.get());
    ASSERT_NE (player, nullptr);
    player->prepare (48000.0);
    player->getFrostmote()->setSample (std::make_shared<juce::AudioBuffer<float>> (1, 9600), 48000.0);
    player->setParameter ("fftSize", 7.0f);
    std::vector<StereoFrame> in (4), out (4);
    const auto on = juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100);
    for (int i = 0; i < 64; ++i)
        player->process (in.data(), out.data());
    expectNoAudioThreadAllocations ([&] {
        player->handleMidi (on);
        for (int i = 0; i < 24000; ++i)
            player->process (in.data(), out.data());
    });
}
