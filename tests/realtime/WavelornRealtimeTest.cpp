// Wavelorn's processor on the audio thread: chords past the voice count,
// the pedal, bends and controllers, the arpeggiator, every effect send and
// the modelled effects, both engines switched between blocks, note layers,
// own waves and master volume changed on the message side between blocks,
// the second output bus - and nothing allocates or frees. The two canvas
// modules likewise, with modulated knobs and MIDI that waits out a busy lock.

#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/wavelorn/canvas/WavelornStageModules.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include <thread>

namespace
{
using namespace brvl_wavelorn;
using namespace brvl_wavelorn::wavelorn;

// Takes a value in the parameter's own units. A missing id fails the test, but the assertion
// returns only from this helper and the caller carries on.
void set (WavelornProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

TEST (WavelornRealtime, ProcessorBlocksNeitherAllocateNorFree)
{
    WavelornProcessor p;
    auto layout = p.getBusesLayout();
    // The second output bus is switched on only if the layout has one. The buffer below has at
    // least four channels, more if the processor has more outputs.
    if (layout.outputBuses.size() > 1)
        layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (std::max (4, p.getTotalNumOutputChannels()), 64);
    juce::MidiBuffer midi;
    // Events are added inside the counted lambda, so the room for them is reserved here; clearing
    // the buffer keeps that storage.
    midi.ensureSize (4096);

    for (auto* send : { "DelaySend", "ReverbSend", "ChorusMix", "PhaserMix", "FilterBankMix", "PatchDistortionMix" })
        set (p, send, 90.0f);
    set (p, "DistortionIntensity", 80.0f);
    set (p, "ArpMode", 1.0f);

    // Engine mode runs 0, 1, 0, 1 while the arpeggiator is on for the first two rounds and off for
    // the last two, so each engine plays both with and without it.
    for (int round = 0; round < 4; ++round)
    {
        // Between blocks, on the message side: the engine, the master volume,
        // note layers and an own wave.
        set (p, "EngineMode", (float) (round % 2));
        set (p, "MasterVolume", round % 2 == 0 ? -6.0f : 3.0f);
        set (p, "ArpMode", round < 2 ? 1.0f : 0.0f);
        NoteLayer layer;
        layer.number = 1;
        // Twelve neighbouring notes, moved up by one each round: 48 to 59, then 49 to 60.
        for (int n = 48 + round; n < 60 + round; ++n)
            layer.notes.set ((size_t) n);
        layer.values[0] = (float) (round * 20);
        p.noteLayers.setLayers ({ layer });
        std::array<CustomWave, 3> waves;
        // 256 steps of 0.0245 come to about 6.27, nearly one full sine period in round 0, two in
        // round 1 and so on. The wave goes into entry 0, 1, 2, then 0 again; the other two are
        // passed empty.
        for (int i = 0; i < 256; ++i)
            waves[(size_t) (round % 3)].samples.push_back ((float) std::sin (i * 0.0245 * (round + 1)));
        p.setCustomWaves (waves);
        // Waiting here keeps the work on the new waves out of the counted blocks.
        p.waitForWaveTables();

        float peak = 0.0f;
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < 120; ++b)
            {
                midi.clear();
                // Steps of 5 within 60 repeat after twelve notes, so the 20 note-ons cover twelve
                // pitches and strike eight of them twice. Velocities rise from 40 to 116.
                if (b % 12 == 0)
                    for (int n = 0; n < 20; ++n)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (b + n * 5) % 60, (juce::uint8) (40 + n * 4)), n);
                // Subtracting 6 rebuilds the pitches struck six blocks earlier: block 18 releases
                // what block 12 started.
                if (b % 12 == 6)
                    for (int n = 0; n < 20; ++n)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b - 6 + n * 5) % 60), n * 2);
                // Controller 64 is the sustain pedal: down at blocks 0 and 60, up at 30 and 90.
                // Many note-offs therefore arrive while it is held.
                if (b % 30 == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 60 == 0 ? 127 : 0), 1);
                // The modulo keeps the bend in MIDI's 14-bit range: block 23 sends 16100, block 24
                // wraps to 416.
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 700) % 16384), 3);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 4);
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, (b * 3) % 128), 5);
                // Notes start once more at block 108, so playing after all-notes-off is covered
                // too.
                if (b == 100)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 7);
                buffer.clear();
                p.processBlock (buffer, midi);
                peak = std::max (peak, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
            }
        });
        // The peak starts from zero each round, so one silent round fails the test.
        EXPECT_GT (peak, 0.01f) << "round " << round << " played";
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
}

TEST (WavelornRealtime, CanvasModulesNeitherAllocateNorFree)
{
    auto voiceMade = createModule (getModuleRegistry(), "plugin.wavelorn.voice");
    auto fxMade = createModule (getModuleRegistry(), "plugin.wavelorn.effects");
    ASSERT_NE (voiceMade, nullptr);
    ASSERT_NE (fxMade, nullptr);
    auto& voice = *voiceMade;
    auto& fx = *fxMade;
    voice.prepare (48000.0);
    fx.prepare (48000.0);
    // Sized from the modules' own frame counts, before counting begins.
    std::vector<StereoFrame> vin ((size_t) voice.getNumInputFrames()), vout ((size_t) voice.getNumOutputFrames());
    std::vector<StereoFrame> fin ((size_t) fx.getNumInputFrames()), fout ((size_t) fx.getNumOutputFrames());
    // Looked up once here and used as plain indices in the loop. The checks matter because a
    // negative result cast to size_t would index far outside the arrays.
    const int cutoff = voice.findParamIndex ("cutoff"), send = fx.findParamIndex ("delaySend");
    ASSERT_GE (cutoff, 0);
    ASSERT_GE (send, 0);
    const int voiceOut = voice.info->getOutputIndex ("audioOut"), busIn = fx.info->getInputIndex ("busIn");
    const int fxOut = fx.info->getOutputIndex ("audioOut");

    // The cast is to a reference, so a module of another type would throw rather than give null.
    auto* processor = dynamic_cast<::brimvale::plugins::kit::InstanceModule&> (voice).getProcessor();
    ASSERT_NE (processor, nullptr);
    std::atomic<bool> hold { false }, held { false }, stop { false };
    // Plays a busy host: while hold is set it keeps the processor's callback lock and spins. The
    // inner loop also watches stop, so the join below cannot hang on a hold left set.
    std::thread other ([&] {
        while (! stop.load())
        {
            if (hold.load())
            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                held = true;
                while (hold.load() && ! stop.load())
                    std::this_thread::yield();
                held = false;
            }
            std::this_thread::yield();
        }
    });

    float peak = 0.0f;
    expectNoAudioThreadAllocations ([&] {
        // One second at 48 kHz, with a six-note chord every 4800 samples, released half way
        // through.
        for (int i = 0; i < 48000; ++i)
        {
            if (i % 4800 == 0)
                for (int n = 0; n < 6; ++n)
                    voice.handleMidi (juce::MidiMessage::noteOn (1, 48 + n * 4, (juce::uint8) 100));
            if (i % 4800 == 2400)
            {
                // True at samples 2400, 12000, 21600 and so on, false at 7200, 16800 and so on. It
                // is cleared 200 samples later, so the releases are sent around the time the lock
                // is requested.
                hold = i % 9600 == 2400; // every other release waits out a busy processor
                for (int n = 0; n < 6; ++n)
                    voice.handleMidi (juce::MidiMessage::noteOff (1, 48 + n * 4));
            }
            if (i % 4800 == 2600)
                hold = false;
            // Cutoff modulation steps through -20 to 19, one step every 64 samples; the send goes
            // from 0 to 29, one step every 128.
            voice.modulation[(size_t) cutoff] = (float) ((i / 64) % 40) - 20.0f;
            fx.modulation[(size_t) send] = (float) ((i / 128) % 30);
            voice.process (vin.data(), vout.data());
            // The voice's output feeds the effects within the same sample, so the voice has to be
            // processed first.
            fin[(size_t) busIn] = vout[(size_t) voiceOut];
            fx.process (fin.data(), fout.data());
            peak = std::max (peak, std::abs (fout[(size_t) fxOut].left));
        }
        voice.allNotesOff();
        voice.reset();
    });
    // The thread uses the processor owned by the voice module, so it is joined before that module
    // goes out of scope.
    stop = true;
    other.join();
    // Measured at the effects' output, so sound must have passed through both modules.
    EXPECT_GT (peak, 0.01f);
}
