// The fixed per-block cost of Lumaro's voice framework: 32 held voices in
// 16 pairs, each pair running a small graph of control-rate and audio-rate
// operators, at the block sizes the card and the engine use.

#include "../tests/LumaroTestRig.h"
#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/engine/Envelope.h"

#include <vector>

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

// One band-limited frame render (2048-point inverse transform plus the
// padding), on FFTW (arg 0) and on JUCE's engine (arg 1): a sounding voice
// pays this per lane every 7 ms.
void frameRender (benchmark::State& state)
{
    brimvale::RealFft fft (11, state.range (0) == 0 ? brimvale::RealFft::Engine::best : brimvale::RealFft::Engine::juce);
    std::vector<std::complex<float>> spectrum ((size_t) FrameRender::kNumBins);
    for (int k = 1; k < FrameRender::kNumBins; ++k)
        spectrum[(size_t) k] = { 0.0f, -1024.0f / (float) k };
    std::vector<float> buffer ((size_t) FrameRender::kBufferSize);
    for (auto _ : state)
        benchmark::DoNotOptimize (FrameRender::render (spectrum.data(), 400, buffer.data(), fft));
}
BENCHMARK (frameRender)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The audio-rate envelope over 16 pairs of held voices, per block.
void envelopeBlocks (benchmark::State& state)
{
    std::vector<std::unique_ptr<cr::Value>> controls;
    Envelope envelope;
    const float initial[Envelope::kTrigger] = { 0.0f, 0.5f, 2.0f, 0.0f, 1.0f, -2.0f, 0.5f, 0.3f, 1.0f };
    for (int i = 0; i < Envelope::kTrigger; ++i)
    {
        controls.push_back (std::make_unique<cr::Value> (initial[i]));
        envelope.plug (controls.back()->output(), i);
    }
    Output trigger;
    envelope.plug (&trigger, Envelope::kTrigger);
    trigger.trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (3));
    envelope.process (128);
    trigger.clearTrigger();
    for (auto _ : state)
    {
        envelope.process (128);
        benchmark::DoNotOptimize (envelope.outputBuffer()[127]);
    }
    state.counters["samples/s"] = benchmark::Counter (128.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (envelopeBlocks);
} // namespace

BENCHMARK_MAIN();
