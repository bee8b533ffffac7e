// Pinecrest's audio path: both engines through chords past the voice limit,
// note floods, bends, pressure, the mod wheel and all-notes-off; settings,
// engines, voice modes and user wavetables changed between blocks (on the
// message thread, outside the count); one-channel blocks, blocks longer than
// the scratch buffer and a runaway filter.

#include "../PinecrestTestRig.h"
#include "AllocationCounting.h"
#include "hosted/pinecrest/engine/PinecrestWavetable.h"

namespace
{
using namespace brvl_pinecrest;
using PinecrestTest::set;

Wavetable::Ptr rampTable (int frames)
{
    std::vector<float> samples ((size_t) frames * Wavetable::frameSize);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (i % Wavetable::frameSize) / Wavetable::frameSize * 2.0f - 1.0f;
    return makeWavetable ("Ramp", samples);
}

// The block's MIDI: chords struck and released, a flood of one key, the
// wheels and pressure, all-notes-off now and then.
void fillMidi (juce::MidiBuffer& midi, int b, int blockSize)
{
    midi.clear();
    if (b % 8 == 0)
        for (int n = 0; n < 40; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (b + n * 5) % 90, (juce::uint8) (20 + n * 2)),
                           n % blockSize);
    if (b % 8 == 5)
        for (int n = 0; n < 40; ++n)
            midi.addEvent (juce::MidiMessage::noteOff (1, 24 + (b - 5 + n * 5) % 90), (n * 3) % blockSize);
    if (b % 16 == 3)
        for (int n = 0; n < 200; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 1);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 900) % 16384), 2 % blockSize);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 3 % blockSize);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 32 < 16 ? 127 : 0), 4 % blockSize);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, (b * 7) % 128), 5 % blockSize);
    if (b % 64 == 60)
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 6 % blockSize);
}
} // namespace

TEST (PinecrestRealtime, BothEnginesNeitherAllocateNorFreeWhileSettingsChangeBetweenBlocks)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> stereo (2, 256), mono (1, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);

    // Everything an edit can reach on the message thread, between blocks.
    auto edit = [&p] (int step) {
        set (p, ids::engine, step % 2);
        set (p, ids::voice_mode, step % 3);
        set (p, ids::unison, step % 2);
        set (p, ids::f_type, step % 4);
        set (p, ids::f_res, 0.3 * (step % 4));
        set (p, ids::h_wet, 0.5 * (step % 3));
        set (p, ids::spread, 0.25 * (step % 5));
        set (p, ids::glide, 0.1 * (step % 3));
        for (const auto& id : { ids::o1_wave_a, ids::o2_wave_b })
            set (p, id, (step * 7) % 32);
        set (p, ids::o1_wave_b, 5); // the user table of the first slot
        for (int m = 0; m < numMatrixSlots; ++m)
        {
            set (p, matrixSrcId (m), (step + m) % getModSourceNames().size());
            set (p, matrixAmtId (m), m % 2 == 0 ? 1.0 : -1.0);
            set (p, matrixDstId (m), (step * 3 + m) % getModDestNames().size());
            set (p, originalMatrixSrcId (m), (step + m) % 11);
            set (p, originalMatrixAmtId (m), 100.0);
            set (p, originalMatrixDstId (m), (step * 3 + m) % 20);
        }
        set (p, ids::a3_f_type, step % 5);
        set (p, ids::a3_f_res, step % 2 == 0 ? 1.0 : 0.5);
        set (p, ids::a3_voices, (step * 5) % 13);
        set (p, ids::a3_glide_mode, step % 4);
        set (p, ids::a3_lfo_sync, (step * 11) % numSyncDivisions);
        set (p, ids::a3_ch_wet, 0.5 * (step % 3));
        if (step % 3 == 1)
            p.storeWavetable (step % 4, rampTable (1 + step % 3));
        if (step % 3 == 2)
            p.clearWavetable ((step + 1) % 4);
    };

    float heard[2] {}; // the loudest block of each engine
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    audioThreadMallocs = 0;
    for (int b = 0; b < 480; ++b)
    {
        if (b % 20 == 0)
            edit (b / 20);
        auto& buffer = b % 7 == 6 ? mono : stereo;
        fillMidi (midi, b, buffer.getNumSamples());
        {
            CountingScope counting;
            p.processBlock (buffer, midi);
        }
        heard[p.isOriginalSelected() ? 1 : 0] =
            juce::jmax (heard[p.isOriginalSelected() ? 1 : 0], buffer.getMagnitude (0, 0, buffer.getNumSamples()));
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (audioThreadMallocs.load(), 0) << "voices are stolen without the C library's allocator";
    EXPECT_GT (heard[0], 0.01f) << "the native engine played";
    EXPECT_GT (heard[1], 0.01f) << "the modelled engine played";
    for (auto* buffer : { &stereo, &mono })
        for (int c = 0; c < buffer->getNumChannels(); ++c)
            EXPECT_TRUE (std::isfinite (buffer->getMagnitude (c, 0, buffer->getNumSamples())));
}

// A host block four times the announced size is rendered in scratch-sized
// pieces, on either engine, without growing anything.
TEST (PinecrestRealtime, ABlockLongerThanAnnouncedNeitherAllocatesNorFrees)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int engine : { 1, 0 })
    {
        SCOPED_TRACE (engine);
        set (p, ids::engine, engine);
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < 6; ++b)
            {
                fillMidi (midi, b * 8, buffer.getNumSamples());
                p.processBlock (buffer, midi);
            }
        });
    }
}
