// Tesselwave's processor on the audio thread neither allocates nor frees:
// sixteen voices over both slots with every shaping stage on, the per-voice
// filter, chorus and reverb, a load and a state restore between blocks (the
// new table is taken over and the voices silenced there), and a panic; and
// the card's split with 24 notes, a new oscillator table between blocks.
#include "AllocationCounting.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/SampleArchive.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace
{
// Frame f holds f + 1 whole sine periods in cycle samples, so each frame has a different harmonic.
// sineWav (8, 2048) gives 16,384 samples: the first frame is one period of 2048 samples, the
// eighth is eight periods of 256.
juce::MemoryBlock sineWav (int frames, int cycle)
{
    std::vector<float> s;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < cycle; ++i)
            s.push_back (0.7f * (float) std::sin (6.283185307179586 * (f + 1) * i / cycle));
    // A single channel pointer makes the file mono. The pointer is borrowed from the vector, which
    // lives until the call has built the bytes.
    return writeWavBytes ({ s.data() }, (juce::int64) s.size(), 32, true, 48000);
}
} // namespace

// Loads and the state restore run outside the counted lambda, so their own allocations are
// allowed. The block that first meets their result is inside it and must not allocate.
TEST (AudioThread, TesselwaveRendersLoadsAndRestoresWithoutAllocating)
{
    brvl_tesselwave::TranswaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // The third argument repeats the cycle length given to sineWav, and the last picks the slot.
    // The two have to agree, or the file would be cut into frames at the wrong places.
    ASSERT_TRUE (p.loadWavetableFromMemory (sineWav (8, 2048), "a.wav", 2048, 0));
    ASSERT_TRUE (p.loadWavetableFromMemory (sineWav (4, 1024), "b.wav", 1024, 1));
    // The first entry spells out its pair type because the braced entries after it cannot be
    // deduced on their own. Values are in plain units and converted to 0..1 for the host call. An
    // id without a ranged parameter is passed over.
    for (auto [id, value] : { std::pair<const char*, float> { "filterPerVoice", 1.0f }, { "chorusDepth", 0.5f },
                              { "reverbWet", 0.3f }, { "noiseLevel", 0.2f }, { "ringMod", 0.4f }, { "grit", 0.3f },
                              { "jumpProb", 0.5f }, { "frameSnap", 0.4f }, { "bitCrush", 8.0f }, { "glide", 0.2f },
                              { "wtSmooth", 0.5f }, { "pitchLFO", 2.0f }, { "evoLFODepth", 0.5f } })
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().getParameter (id)))
            param->setValueNotifyingHost (param->convertTo0to1 (value));

    // Taken after both tables and all the parameters are set and before c.wav is loaded, so the
    // later restore goes back to this earlier setup.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer notes, empty, panic;
    // Eighteen notes, 40 to 91, all at sample 0: two more than the sixteen voices can hold.
    for (int n = 0; n < 18; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), 0);
    // Controller 123 is MIDI's all-notes-off message.
    panic.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    // Only the first block carries events; the other count - 1 blocks run on an empty MIDI buffer.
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

// The test works on the hosted card until explodeToPatch, and from then on only through the patch
// and its modules. Tables and parameters therefore go into the hosted processor before the split.
TEST (AudioThread, TesselwaveSplitPlaysTwentyFourVoicesAndTakesANewTableWithoutAllocating)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    const int card = patch.addModule ("plugin.tesselwave", 60, 60);
    patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 2600, 60), "audioIn");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* tesselwave = dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (tesselwave, nullptr);
    ASSERT_TRUE (tesselwave->loadWavetableFromMemory (sineWav (8, 2048), "a.wav", 2048, 0));
    ASSERT_TRUE (tesselwave->loadWavetableFromMemory (sineWav (4, 1024), "b.wav", 1024, 1));
    for (auto [id, value] : { std::pair<const char*, float> { "filterPerVoice", 1.0f }, { "chorusDepth", 0.5f },
                              { "reverbWet", 0.3f }, { "noiseLevel", 0.2f }, { "ringMod", 0.4f }, { "grit", 0.3f },
                              { "jumpProb", 0.5f }, { "frameSnap", 0.4f }, { "pitchLFO", 2.0f },
                              { "evoLFODepth", 0.5f }, { "filterEnvAmt", 0.5f } })
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (tesselwave->getParameters().getParameter (id)))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    ASSERT_TRUE (patch.explodeToPatch (card).isNotEmpty());

    brvl_tesselwave::TesselwaveOscModule* oscA = nullptr;
    brimvale::plugins::PatchPlacer placer (patch, {});
    // Every oscillator module gets the same voice setting, but only the first one found is kept to
    // receive the new tables later.
    for (int id : patch.getModuleIds())
        if (auto* m = patch.findModule (id); m != nullptr && m->info != nullptr && m->info->id == "plugin.tesselwave.osc")
        {
            placer.setParam (id, "voices", 23.0f);
            if (oscA == nullptr)
                oscA = dynamic_cast<brvl_tesselwave::TesselwaveOscModule*> (m->module.get());
        }
    ASSERT_NE (oscA, nullptr);
    // Prepared only after the split, so the modules it added are prepared too.
    patch.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer notes, empty;
    notes.ensureSize (2048);
    // Notes 36 to 82, one sample apart at offsets 0 to 23, so all of them start within the first
    // block of 256.
    for (int n = 0; n < 24; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * n, (juce::uint8) 100), n);
    {
        // One block is played uncounted first, on a copy, so that notes keeps its events whatever
        // the patch does to the buffer it is given.
        juce::MidiBuffer warm (notes);
        patch.processBlock (buffer, warm);
    }
    // Shared by all three runs and never reset, so the final check asks for sound in at least one
    // of them.
    float peak = 0.0f;
    const auto blocks = [&] (int count) {
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < count; ++b)
            {
                // Each run strikes the chord again in its first block, so notes also start just
                // after a table change.
                patch.processBlock (buffer, b == 0 ? notes : empty);
                peak = std::max (peak, buffer.getMagnitude (0, 0, 256));
            }
        });
    };
    blocks (40);
    // The new table is taken over at the next block; the old one is released
    // here, never on the audio thread.
    juce::AudioBuffer<float> table (1, 4 * 512);
    for (int i = 0; i < table.getNumSamples(); ++i)
        table.setSample (0, i, 0.5f * (float) std::sin (6.283185307179586 * i / 512.0));
    // The same 2048 samples are loaded twice. Cut at 512 they make four frames of one full sine
    // each; cut at 256 they make eight frames, each half a sine.
    ASSERT_TRUE (oscA->loadTable (table, 512));
    blocks (40);
    ASSERT_TRUE (oscA->loadTable (table, 256));
    blocks (40);
    EXPECT_GT (peak, 0.01f);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 255)));
}
