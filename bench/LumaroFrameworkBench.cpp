// The fixed per-block cost of Lumaro's voice framework: 32 held voices in
// 16 pairs, each pair running a small graph of control-rate and audio-rate
// operators, at the block sizes the card and the engine use.

#include "../tests/LumaroTestRig.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace brvl_lumaro::rozoz;

void voiceBlocks (benchmark::State& state)
{
    const int block = (int) state.range (0);
    LumaroTest::Rig rig;
    // Twenty more operators per voice: a chain of adds and a smoothed gain.
    const Output* previous = rig.level->output();
    for (int i = 0; i < 20; ++i)
    {
        Processor* op = i % 4 == 3 ? static_cast<Processor*> (new SmoothMultiply()) : new Add();
        op->plug (previous, 0);
        op->plug (rig.handler.voiceOutput (VoiceHandler::kVelocity), 1);
        rig.handler.addProcessor (op);
        previous = op->output();
    }
    for (int note = 40; note < 72; ++note)
        rig.handler.noteOn (note, 0.8f, 0, 0);
    rig.block (block);
    for (auto _ : state)
    {
        rig.handler.process (block);
        benchmark::DoNotOptimize (rig.summed->buffer[0]);
    }
    state.counters["samples/s"] = benchmark::Counter ((double) block * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (voiceBlocks)->Arg (32)->Arg (128);
} // namespace

BENCHMARK_MAIN();
