// Choplet's audio path neither allocates nor frees: slice notes (the shared
// voice 108 included), the random stream, loop and reverse with a fade, mono
// note-ons, and the player card's block.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/choplet/ChopletPlayer.h"

namespace
{
// Sixteen bursts of 64 samples, 5800 apart. The last starts at 3000 + 5800 * 15 = 90000, so it
// ends well inside the 96000 samples. The sign flips on each sample while the level decays, which
// gives every burst a sharp start.
std::shared_ptr<juce::AudioBuffer<float>> clicks (int channels)
{
    auto loop = std::make_shared<juce::AudioBuffer<float>> (channels, 96000);
    loop->clear();
    for (int k = 0; k < 16; ++k)
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 64; ++i)
                loop->setSample (c, 3000 + 5800 * k + i, std::exp (-i / 16.0f) * (i % 2 == 0 ? 0.8f : -0.8f));
    return loop;
}

// The id must exist, as the pointer is used without a check.
void setParam (brvl_choplet::ChopletAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
} // namespace

TEST (AudioThread, ChopletBlocksNeitherAllocateNorFree)
{
    brvl_choplet::ChopletAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    p.setSample (clicks (2), 48000.0, {});
    // Asks for slices at 100, 110 and on up to 890, all ahead of the first click at 3000. The
    // assertion after the loop makes sure that enough of them were kept to reach the shared voice.
    for (int i = 0; i < 80; ++i)
        p.addSlice (100 + 10 * i); // past 72 slices: voice 108 is shared
    ASSERT_GT (p.getSlices().size(), 72u);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer none, notes, offs;
    // 31 note-ons from 35 to 125, all on the first sample, so they start within one block.
    for (int note = 35; note < 128; note += 3)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    // Every second note of that set is released; the others stay held through the mono part.
    for (int note = 35; note < 128; note += 6)
        offs.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    // The parameter changes are made inside the measured call as well, so whatever they set off on
    // this thread counts too.
    expectNoAudioThreadAllocations ([&] {
        p.processBlock (buffer, notes);
        // 200 blocks are 6400 samples, about 133 ms, which is shorter than the 200 ms fade set
        // below.
        for (int b = 0; b < 200; ++b)
            p.processBlock (buffer, none);
        setParam (p, "loopMode", 1.0f);
        setParam (p, "reverseMode", 1.0f);
        setParam (p, "fadeoutMs", 200.0f);
        setParam (p, "playbackSpeed", 4.0f);
        p.processBlock (buffer, notes);
        for (int b = 0; b < 200; ++b)
            p.processBlock (buffer, none);
        setParam (p, "monoMode", 1.0f);
        p.processBlock (buffer, notes);
        p.processBlock (buffer, offs);
        for (int b = 0; b < 200; ++b)
            p.processBlock (buffer, none);
    });
}

TEST (AudioThread, ChopletPlayerCardBlocksNeitherAllocateNorFree)
{
    auto module = createModule (getModuleRegistry(), "plugin.choplet.player");
    auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (module.get());
    ASSERT_NE (player, nullptr);
    player->prepare (48000.0);
    player->setEmbeddedSample (clicks (1), 48000.0);
    // No slices are added by hand here: setting the sample must have produced them, or the notes
    // below would have nothing to play.
    ASSERT_FALSE (player->getChoplet()->getSlices().empty());
    player->setParameter ("loopMode", 1.0f);
    std::vector<StereoFrame> in (4), out (4);
    // These first 64 frames run outside the count, so work done once at the start is not measured.
    for (int i = 0; i < 64; ++i)
        player->process (in.data(), out.data());
    expectNoAudioThreadAllocations ([&] {
        player->handleMidi (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
        player->handleMidi (juce::MidiMessage::noteOn (1, 35, (juce::uint8) 100));
        // Half a second with both notes down, then 2000 frames, about 42 ms, after their release.
        for (int i = 0; i < 24000; ++i)
            player->process (in.data(), out.data());
        player->handleMidi (juce::MidiMessage::noteOff (1, 36));
        player->handleMidi (juce::MidiMessage::noteOff (1, 35));
        for (int i = 0; i < 2000; ++i)
            player->process (in.data(), out.data());
    });
}
