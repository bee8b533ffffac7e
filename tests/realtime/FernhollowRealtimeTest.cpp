// Fernhollow neither allocates nor frees on the audio thread: ten seconds
// that walk all 23 sound models in three full slots (thunder included, whose
// burst buffers are filled at every call), notes in and out, a changed
// population, drawn curves in use and the morph hand-over.
#include "AllocationCounting.h"

#include "hosted/fernhollow/engine/FernhollowModels.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"

#include <cmath>

namespace
{
void setFernhollow (brvl_fernhollow::FernhollowAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

TEST (AudioThread, FernhollowBlocksOverAllModelsNeitherAllocateNorFree)
{
    using namespace brvl_fernhollow;
    FernhollowAudioProcessor p;
    for (int s = 0; s < 3; ++s)
    {
        setFernhollow (p, slotParamId (s, "_on"), 1.0f);
        setFernhollow (p, slotParamId (s, "_pop"), 6.0f);
        setFernhollow (p, slotParamId (s, "_rate"), 12.0f);
        setFernhollow (p, slotParamId (s, "_dur"), 0.3f);
        setFernhollow (p, slotParamId (s, "_phrase"), 4.0f);
        setFernhollow (p, slotParamId (s, "_drawp"), 1.0f);
        setFernhollow (p, slotParamId (s, "_drawa"), 1.0f);
    }
    setFernhollow (p, ids::niche, 0.6f);
    setFernhollow (p, ids::midiMode, 2.0f);
    p.prepareToPlay (48000.0, 512);

    // Every model, three at a time: slot n plays model index m of its class.
    std::vector<std::pair<int, int>> models;
    for (int phony = 0; phony < 3; ++phony)
    {
        int count = 0;
        modelTable (phony, &count);
        for (int m = 0; m < count; ++m)
            models.emplace_back (phony, m);
    }
    const int rounds = ((int) models.size() + 2) / 3;
    const int blocksPerRound = (int) std::ceil (10.0 * 48000.0 / 512.0 / rounds);
    juce::AudioBuffer<float> buffer (2, 512);
    bool finite = true;
    for (int round = 0; round < rounds; ++round)
    {
        // The message thread's part: new models and a new population.
        for (int s = 0; s < 3; ++s)
        {
            const auto [phony, model] = models[(size_t) std::min ((int) models.size() - 1, round * 3 + s)];
            setFernhollow (p, slotParamId (s, "_phony"), (float) phony);
            setFernhollow (p, slotParamId (s, "_model"), (float) model);
            setFernhollow (p, slotParamId (s, "_pop"), (float) (4 + round % 3));
        }
        setFernhollow (p, ids::timeOfDay, (float) (round % 2));
        juce::MidiBuffer notes[3];
        notes[0].addEvent (juce::MidiMessage::noteOn (1, 60 + round, (juce::uint8) 90), 10);
        notes[1].addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 20), 3);
        notes[2].addEvent (juce::MidiMessage::noteOff (1, 67), 100);
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < blocksPerRound; ++b)
            {
                juce::MidiBuffer none;
                p.processBlock (buffer, b < 3 ? notes[b] : none);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        finite = finite && std::isfinite (buffer.getSample (c, i));
            }
        });
        p.applyPendingMorph();
    }
    EXPECT_TRUE (finite);
}
