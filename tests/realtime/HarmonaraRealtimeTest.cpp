// Harmonara's audio path neither allocates nor frees.
#include "AllocationCounting.h"

#include "hosted/harmonara/HarmonaraProcessor.h"

namespace
{
void setHarmonara (brvl_harmonara::HarmonaraProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

// 24 notes (voices stolen) over host blocks of 8192 samples, twice the
// voices' scratch, with the random LFO, a pitch wheel, a formant band and a
// harmonic changed between blocks (each forces a push), and all-notes-off.
TEST (AudioThread, HarmonaraBlocksNeitherAllocateNorFree)
{
    brvl_harmonara::HarmonaraProcessor harmonara;
    for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "lfoShape", 3 }, { "lfoVibrato", 1 }, { "lfoTremolo", 0.5f }, { "lfoFilterMod", 1 },
             { "s2_level", 0.8f }, { "s1_harmTilt", 0.5f }, { "s2_harmMode", 4 }, { "s1_slope24", 1 } })
        setHarmonara (harmonara, id, value);
    harmonara.prepareToPlay (48000.0, 512);

    std::vector<juce::MidiBuffer> blocks (4);
    for (auto& b : blocks)
        b.ensureSize (4096);
    for (int n = 0; n < 24; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 36 + n, (juce::uint8) 90), n * 300);
    blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
    blocks[2].addEvent (juce::MidiMessage::allNotesOff (1), 100);
    blocks[3].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);

    juce::AudioBuffer<float> buffer (2, 8192);
    auto* band = harmonara.getValueTreeState().getParameter ("dftBand3_gain");
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        buffer.clear();
        expectNoAudioThreadHeapUse ([&] { harmonara.processBlock (buffer, blocks[(size_t) i]); });
        band->setValueNotifyingHost (0.1f * (float) (i + 1));
        harmonara.setHarmonic (0, i, 0.5f, i);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
