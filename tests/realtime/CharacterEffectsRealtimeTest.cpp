// The audio paths of Truegain, Humtape and Coilhall neither allocate nor
// free: each processor with its heavy settings on, Coilhall while the message
// thread rolls new curves, and every stage module, the Humtape noise module
// with a band under modulation (a redesign every 32 samples).
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/coilhall/CoilhallModules.h"
#include "hosted/coilhall/CoilhallProcessor.h"
#include "hosted/humtape/HumtapeProcessor.h"
#include "hosted/truegain/TruegainProcessor.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
void setPlain (juce::AudioProcessor& p, const juce::String& id, float value)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

void playBlocks (juce::AudioProcessor& p, int blocks, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (b * 32 + i + c)));
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST (AudioThread, CharacterEffectProcessorsPlayWithoutAllocating)
{
    brvl_truegain::TruegainAudioProcessor truegain;
    setPlain (truegain, "delay", 250.0f);
    setPlain (truegain, "phase", 30.0f);
    setPlain (truegain, "panLeft", 0.0f);
    truegain.prepareToPlay (48000.0, 32);

    brvl_humtape::HumtapeAudioProcessor humtape;
    for (const char* id : { "inputDrift", "inputWobble", "h1RandAmt", "h4RandAmt" })
        setPlain (humtape, id, 1.0f);
    setPlain (humtape, "saturation", 4.0f);
    humtape.prepareToPlay (48000.0, 32);

    brvl_coilhall::CoilhallAudioProcessor coilhall;
    setPlain (coilhall, "numCoils", 7.0f);
    setPlain (coilhall, "numStages", 256.0f);
    coilhall.prepareToPlay (48000.0, 32);

    // A new roll of the all-pass for every block the Coilhall plays: the
    // other thread rolls whenever the audio side has moved on.
    std::atomic<bool> stop { false };
    std::atomic<int> coilBlocks { 0 };
    std::thread rolls ([&] {
        for (int rolled = 0; ! stop;)
        {
            if (coilBlocks.load() > rolled)
            {
                coilhall.randomizeAllpass();
                rolled = coilBlocks.load();
            }
            else
                std::this_thread::yield();
        }
    });
    juce::AudioBuffer<float> buffer (2, 32);
    for (int round = 0; round < 20; ++round)
    {
        // An EQ band moving between blocks redesigns it each time.
        setPlain (humtape, "eqFreq2", 1000.0f + 100.0f * (float) round);
        expectNoAudioThreadAllocations ([&] {
            playBlocks (truegain, 20, buffer);
            playBlocks (humtape, 20, buffer);
            for (int b = 0; b < 5; ++b)
            {
                playBlocks (coilhall, 1, buffer);
                ++coilBlocks;
            }
        });
    }
    stop = true;
    rolls.join();
}

TEST (AudioThread, CharacterEffectStageModulesRunWithoutAllocating)
{
    std::vector<std::unique_ptr<brimvale::SynthModule>> modules;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.humtape.") || entry.info.id.startsWith ("plugin.coilhall.")
            || entry.info.id.startsWith ("plugin.truegain.") || entry.info.id == "fx.precision")
        {
            modules.push_back (createModule (getModuleRegistry(), entry.info.id));
            modules.back()->prepare (48000.0);
        }
    ASSERT_EQ (modules.size(), 7u);
    for (auto& m : modules)
    {
        m->setParameter ("delay", 250.0f);
        m->setParameter ("delayL", 3.3f);
        m->setParameter ("inputDrift", 1.0f);
        m->setParameter ("h2RandAmt", 1.0f);
    }
    std::vector<int> bands;
    for (auto& m : modules)
        bands.push_back (m->findParamIndex ("eqFreq2"));
    expectNoAudioThreadAllocations ([&] {
        StereoFrame in[4] = {}, out[2] = {};
        for (int i = 0; i < 4800; ++i)
        {
            in[0] = in[1] = in[2] = in[3] = { 0.3f * std::sin (0.05f * (float) i), 0.2f };
            for (size_t k = 0; k < modules.size(); ++k)
            {
                // A modulated noise band: its frequency changes at every update.
                if (bands[k] >= 0)
                    modules[k]->modulation[(size_t) bands[k]] = 3000.0f * std::sin (0.001f * (float) i);
                modules[k]->process (in, out);
            }
        }
    });
}
