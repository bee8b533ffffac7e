// Pinecrest's processor at 48 kHz in the card's 32-sample blocks and in
// blocks of 256: 1, 8 and 32 voices held on each engine, with the factory
// sound (the modelled one opened to 32 voices) and with a heavy one (native:
// unison and an eleven-route matrix; modelled: LP24+ and all eleven routes
// onto the LFO speed at +100 %, the worst the rate cap bounds). Reports the
// share of one core it takes in real time, and the worst block.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using namespace brvl_pinecrest;
constexpr int rate = 48000;

void makeHeavy (PinecrestAudioProcessor& p, bool original)
{
    if (original)
    {
        setParameterPlain (p.state, ids::a3_f_type, 2);
        for (int m = 0; m < numMatrixSlots; ++m)
        {
            setParameterPlain (p.state, originalMatrixSrcId (m), 10); // Constant
            setParameterPlain (p.state, originalMatrixAmtId (m), 100.0);
            setParameterPlain (p.state, originalMatrixDstId (m), 19); // LFO 1 speed
        }
        return;
    }
    setParameterPlain (p.state, ids::unison, 1);
    for (int m = 0; m < numMatrixSlots; ++m)
    {
        setParameterPlain (p.state, matrixSrcId (m), 1 + m % 5);
        setParameterPlain (p.state, matrixAmtId (m), 0.5);
        setParameterPlain (p.state, matrixDstId (m), 1 + m);
    }
}

void pinecrestBlocks (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const bool original = state.range (1) != 0;
    const int block = (int) state.range (3);
    PinecrestAudioProcessor p;
    setParameterPlain (p.state, ids::engine, original ? 1.0 : 0.0);
    setParameterPlain (p.state, ids::a3_voices, 12); // all 32: the factory sound is mono
    if (state.range (2) != 0)
        makeHeavy (p, original);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + v * 2, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        worst = std::max (worst,
                          std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_us"] = worst;
}
BENCHMARK (pinecrestBlocks)
    ->ArgNames ({ "voices", "original", "heavy", "block" })
    ->ArgsProduct ({ { 1, 8, 32 }, { 0, 1 }, { 0, 1 }, { 32, 256 } })
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
