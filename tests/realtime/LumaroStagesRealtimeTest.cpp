// Lumaro's stage modules in a patch neither allocate nor free on the audio
// thread: a split sound with every effect, an LFO, a random stage, a Mod
// connection and mono stages, played with more notes than it has lanes,
// with the host stopped and then playing (the effects follow its song
// position).

#include "AllocationCounting.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/lumaro/modules/SoundSplit.h"

#include <limits>

namespace
{
struct PlayingHost : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo position;
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override { return position; }
};
} // namespace

TEST (AudioThread, LumaroStagePatchesNeitherAllocateNorFree)
{
    BrimvaleZuzaderAudioProcessor p;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        const int out = p.addModule ("io.audioOut", 4000, 0);
        nlohmann::json preset;
        preset["preset_name"] = "Everything";
        auto& s = preset["settings"];
        for (const char* on : { "osc_1_on", "osc_2_on", "sample_on", "filter_1_on", "filter_2_on", "chorus_on",
                                "compressor_on", "delay_on", "distortion_on", "eq_on", "filter_fx_on", "flanger_on",
                                "phaser_on", "reverb_on" })
            s[on] = 1.0;
        s["polyphony"] = 2.0; // three lanes: a chord of five steals
        s["osc_2_distortion_type"] = 7.0;
        s["modulations"] = nlohmann::json::array (
            { { { "source", "lfo_1" }, { "destination", "osc_1_wave_frame" } },
              { { "source", "random_2" }, { "destination", "filter_1_cutoff" } },
              { { "source", "env_2" }, { "destination", "reverb_dry_wet" } },
              { { "source", "velocity" }, { "destination", "chorus_feedback" } } });
        s["modulation_1_amount"] = 0.5;
        s["modulation_1_power"] = 2.0;
        s["modulation_2_amount"] = 0.3;
        s["modulation_3_amount"] = 0.2;
        s["modulation_4_amount"] = 0.4;
        brimvale::plugins::PatchPlacer placer (p, { 0, 0 });
        const auto ports = brvl_lumaro::stages::buildStagesFromPreset (placer, preset);
        ASSERT_EQ (ports.audioOuts.size(), 1u);
        p.addCable (ports.audioOuts[0].moduleId, ports.audioOuts[0].portId, out, "audioIn");
    }
    p.prepareToPlay (48000.0, 256);

    std::vector<juce::MidiBuffer> blocks (6);
    for (auto& b : blocks)
        b.ensureSize (2048);
    for (int n = 0; n < 5; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 48 + n * 4, (juce::uint8) 100), n * 7);
    blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
    blocks[2].addEvent (juce::MidiMessage::noteOff (1, 52), 40);
    blocks[3].addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 60), 3);
    blocks[4].addEvent (juce::MidiMessage::allNotesOff (1), 100);
    juce::AudioBuffer<float> buffer (2, 256);
    // One warm-up pass: lanes asked for by prepare are built on this thread.
    for (auto& midi : blocks)
    {
        juce::MidiBuffer copy (midi);
        buffer.clear();
        p.processBlock (buffer, copy);
    }
    PlayingHost host;
    host.position.setIsPlaying (true);
    host.position.setBpm (96.0);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 3; ++round)
            for (auto& midi : blocks)
            {
                buffer.clear();
                buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
                p.processBlock (buffer, midi);
            }
        p.setPlayHead (&host);
        for (int n = 0; n < 6; ++n)
        {
            host.position.setPpqPosition (4.0 + n * 0.2);
            buffer.clear();
            p.processBlock (buffer, blocks[(size_t) n]);
        }
    });
    p.setPlayHead (nullptr);
}
