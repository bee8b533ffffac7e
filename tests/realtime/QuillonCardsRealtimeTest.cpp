// Quillon's Sound, Voice and Osc cards while the message thread works on
// them: the audio thread allocates, frees and posts nothing, and a thousand
// Sound switches and restores leave every Sound the card does not edit as it
// was.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace brvl_quillon;

namespace
{
// Frame f holds f + 1 whole cycles over 256 samples, peaking at 0.5, so no two frames of a table
// are alike: frame 0 reaches 0.5 at i = 64, frame 1 already at i = 32.
WaveFrames sineFrames (int frames)
{
    WaveFrames sine ((size_t) frames, std::vector<float> (256));
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 256; ++i)
            sine[(size_t) f][(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * (f + 1) * i / 256.0) * 0.5f;
    return sine;
}

// Searches the ids in order, so the result is also the position of that value in a Sound's values
// array. An unknown id gives -1, which a caller must rule out before indexing.
int valueIndex (const char* id)
{
    const auto& ids = SoundLayer::valueIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (juce::String (ids[i]) == id)
            return (int) i;
    return -1;
}
} // namespace

TEST (AudioThread, QuillonSoundCardSwitchesAndRestoresWhilePlayingWithoutAllocating)
{
    auto sound = makeQuillonCard<QuillonSoundModule> ("plugin.quillon.sound");
    ASSERT_NE (sound, nullptr);
    auto& q = *sound->getQuillon();
    // Each Sound has a value of its own that no knob of the card drives.
    const int smooth = valueIndex ("wtSmooth");
    // An ASSERT rather than an EXPECT, because smooth indexes values at the end of the test and -1
    // would read outside the array.
    ASSERT_GE (smooth, 0);
    for (int s = 0; s < numSounds; ++s)
    {
        q.setSlotFrames (2 * s, sineFrames (4), "Sine");
        q.setEditSound (s);
        // The value goes to the Sound picked by setEditSound just before, so the order of the two
        // calls matters. Sounds 0 to 3 get 0.1, 0.3, 0.5 and 0.7, far enough apart to show a
        // mix-up.
        q.setParameterValue ("wtSmooth", 0.1f + 0.2f * (float) s);
    }
    q.setEditSound (0);
    sound->prepare (48000.0);
    // Taken with Sound 0 being edited and every Sound holding its own value, so each restore in
    // the loop returns to this same start.
    const auto saved = sound->saveExtraState();
    const auto other1 = q.getSound (1), other3 = q.getSound (3);

    std::atomic<bool> stop { false };
    std::atomic<long> allocations { 0 }, frees { 0 };
    std::atomic<int> nonFinite { 0 };
    std::thread audio ([&] {
        // Opened inside the thread and kept for its whole run. The totals may hold counts from
        // earlier, so only the difference from a0 and f0 is reported.
        CountingScope counting;
        const long a0 = audioThreadAllocations.load(), f0 = audioThreadFrees.load();
        StereoFrame out[3];
        int n = 0;
        while (! stop.load())
        {
            // A note starts every 4800 samples (0.1 s) and ends halfway through. n / 4800 is the
            // same at both points, so the note-off matches: 58 starts at n = 4800 and stops at n =
            // 7200.
            if (n % 4800 == 0)
                sound->handleMidi (juce::MidiMessage::noteOn (1, 57 + (n / 4800) % 24, 0.9f));
            if (n % 4800 == 2400)
                sound->handleMidi (juce::MidiMessage::noteOff (1, 57 + (n / 4800) % 24));
            sound->process (nullptr, out);
            for (auto& f : out)
                if (! std::isfinite (f.left) || ! std::isfinite (f.right))
                    ++nonFinite;
            ++n;
        }
        allocations = audioThreadAllocations.load() - a0;
        frees = audioThreadFrees.load() - f0;
    });
    for (int i = 0; i < 1000; ++i)
    {
        // Each ten rounds make nine switches and one restore. The switches go only to Sounds 2 and
        // 0, so 1 and 3 are never applied and must come out untouched.
        if (i % 10 == 9)
            sound->restoreExtraState (saved);
        else
            sound->applySound (i % 2 == 0 ? 2 : 0);
    }
    stop = true;
    // The counters are written as the thread ends, so they and the Sounds are read only after the
    // join.
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (frees.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    const auto after1 = q.getSound (1), after3 = q.getSound (3);
    for (int i = 0; i < SoundLayer::numValues; ++i)
    {
        // Compared exactly, with no rounding allowed, since nothing in the loop has a reason to
        // write to Sounds 1 and 3.
        EXPECT_EQ (after1.values[i], other1.values[i]) << SoundLayer::valueIds()[(size_t) i];
        EXPECT_EQ (after3.values[i], other3.values[i]) << SoundLayer::valueIds()[(size_t) i];
    }
    q.setEditSound (1); // stores the edited Sound
    for (int s : { 0, 2 })
        EXPECT_FLOAT_EQ (q.getSound (s).values[smooth], 0.1f + 0.2f * (float) s) << "no Sound took another's value";
}

TEST (AudioThread, QuillonVoiceAndOscCardsPlayWhileTheirTablesAndSoundsChange)
{
    auto voice = makeQuillonCard<QuillonVoiceModule> ("plugin.quillon.voice");
    auto osc = makeQuillonCard<QuillonOscModule> ("plugin.quillon.osc");
    ASSERT_NE (voice, nullptr);
    ASSERT_NE (osc, nullptr);
    voice->prepare (48000.0);
    osc->prepare (48000.0);
    osc->installTable (sineFrames (8), 256);
    // No patch is built here to connect the ports, so the test marks the three inputs it feeds as
    // connected.
    osc->inputConnected[0] = osc->inputConnected[1] = osc->inputConnected[2] = true;
    const auto voiceState = voice->saveExtraState();

    std::atomic<bool> stop { false };
    std::atomic<long> allocations { 0 }, frees { 0 };
    std::thread audio ([&] {
        CountingScope counting;
        const long a0 = audioThreadAllocations.load(), f0 = audioThreadFrees.load();
        StereoFrame controls[8], in[3], out[2];
        for (int n = 0; ! stop.load(); ++n)
        {
            // Both cards begin a block every 32 samples, the first at n = 0, ahead of any note or
            // voice of that block.
            if (n % 32 == 0)
            {
                voice->beginBlock();
                osc->beginBlock();
            }
            // The voice index moves on every 2400 samples (50 ms) and wraps after 24 voices, or
            // 57600 samples. At n = 4800 voice 2 starts note 50, and at n = 6600 the voice card
            // releases it.
            const int v = (n / 2400) % 24;
            if (n % 2400 == 0)
            {
                voice->noteOn (v, 48 + v, true);
                voice->setVelocity (v, 0.7f);
                osc->noteOn (v, 48 + v, true);
            }
            if (n % 2400 == 1800)
                voice->noteOff (v);
            for (int k = 0; k < 24; ++k)
            {
                // For each voice the voice card runs first, because the first three of its outputs
                // are the osc card's inputs for the same sample.
                voice->processVoice (k, nullptr, controls);
                in[0] = controls[0];
                in[1] = controls[1];
                in[2] = controls[2];
                osc->processVoice (k, in, out);
            }
        }
        allocations = audioThreadAllocations.load() - a0;
        frees = audioThreadFrees.load() - f0;
    });
    for (int i = 0; i < 200; ++i)
    {
        // The table changes length as well as content, from 1 frame at i = 0 to 8 at i = 7 and
        // back to 1, while the audio thread may be reading the one before.
        osc->installTable (sineFrames (1 + i % 8), 256);
        if (i % 20 == 19)
            voice->restoreExtraState (voiceState);
        else
            voice->applySound (i % 4);
    }
    stop = true;
    audio.join();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (frees.load(), 0);
}
