// Stormhold's stage modules on the audio thread: the voice module played
// with notes, bends and all-notes-off, the effects module fed audio, a bypass
// bus and effect-knob modulation, neither allocating nor freeing.

#include "AllocationCounting.h"
#include "ConditionWait.h"

#include "engine/ModuleRegistry.h"
#include "hosted/stormhold/canvas/StormholdStageModules.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

namespace
{
std::unique_ptr<brimvale::SynthModule> makePrepared (const char* typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    if (module != nullptr)
        module->prepare (48000.0);
    return module;
}
} // namespace

TEST (AudioThread, StormholdStageModulesNeitherAllocateNorFree)
{
    auto voice = makePrepared ("plugin.stormhold.voice");
    auto fx = makePrepared ("plugin.stormhold.effects");
    ASSERT_TRUE (voice != nullptr && fx != nullptr);
    std::vector<StereoFrame> vin ((size_t) voice->info->getNumInputs() + 1), vout ((size_t) voice->info->getNumOutputs());
    std::vector<StereoFrame> fin ((size_t) fx->info->getNumInputs()), fout ((size_t) fx->info->getNumOutputs());
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto chord = juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90);
    const auto bend = juce::MidiMessage::pitchWheel (1, 12000);
    const auto noteOff = juce::MidiMessage::noteOff (1, 60);
    // A first pass outside the count sends the knobs and builds the tables.
    for (int n = 0; n < 64; ++n)
    {
        voice->process (vin.data(), vout.data());
        fx->process (fin.data(), fout.data());
    }
    for (auto* m : { voice.get(), fx.get() })
    {
        auto* engine = dynamic_cast<brvl_stormhold::StormholdStageModule*> (m)->getEngine();
        engine->timerCallback();
        ASSERT_TRUE (engine->waitForTableBuilds (brimvale::test::stoppedWorkerGuardMs));
    }

    expectNoAudioThreadAllocations ([&] {
        for (int n = 0; n < 4800; ++n)
        {
            if (n == 3)
                voice->handleMidi (noteOn);
            if (n == 40)
                voice->handleMidi (chord);
            if (n == 700)
                voice->handleMidi (bend);
            if (n == 2000)
                voice->handleMidi (noteOff);
            if (n == 3000)
                voice->allNotesOff();
            if (n == 4000)
                voice->reset();
            voice->process (vin.data(), vout.data());
            for (size_t i = 0; i < fin.size() && i < vout.size(); ++i)
                fin[i] = vout[i];
            fin[2] = { 0.25f, -0.25f }; // effect-knob modulation
            fx->process (fin.data(), fout.data());
        }
    });
}

// A host block longer than the one the engine was prepared for is rendered
// in prepared-size pieces: its scratch buffers are never grown while playing.
TEST (AudioThread, StormholdEngineRendersLongerBlocksThanPreparedWithoutAllocating)
{
    using namespace brvl_stormhold::stormhold;
    StormholdEngine engine;
    engine.prepare (48000.0, 64);
    engine.ensureInsertDelayLines();
    SoundParams sound;
    for (int i = 0; i < 3; ++i)
        engine.oscTables[(size_t) i] = makeBuiltinWavetable (sound.oscWavetable[(size_t) i]);
    engine.setSound (sound);
    std::vector<float> left (4096), right (4096);
    engine.noteOn (60, 100);
    expectNoAudioThreadAllocations ([&] {
        for (int block = 0; block < 8; ++block)
            engine.render (left.data(), right.data(), 4096, 120.0);
    });
    float peak = 0.0f;
    for (float v : left)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f);
}
