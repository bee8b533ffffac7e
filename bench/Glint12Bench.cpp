// Glint12 at 48 kHz: a twelve-note chord with every route of the matrix on,
// in Opaltone mode with feedback and the chorus, in 32-sample blocks as the
// card runs it. Reports the share of one core it takes in real time.

#include "hosted/glint12/Glint12Processor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 32;

void setPlain (brvl_glint12::Glint12SynthAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void Glint12TwelveNotesAllRoutesOpaltoneMode (benchmark::State& state)
{
    brvl_glint12::Glint12SynthAudioProcessor p;
    for (int m = 0; m < 12; ++m)
    {
        setPlain (p, brvl_glint12::makeOperatorParamId (m, "level"), 0.3f);
        setPlain (p, brvl_glint12::makeOperatorParamId (m, "sustain"), 1.0f);
        setPlain (p, brvl_glint12::makeFeedbackParamId (m), 0.2f);
        for (int n = 0; n < 12; ++n)
            if (n != m)
                setPlain (p, brvl_glint12::makeRouteParamId (m, n), 1.0f);
    }
    setPlain (p, "opaltoneMode", 1.0f);
    setPlain (p, "chorusAmount", 0.5f);
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer notes, none;
    for (int k = 0; k < 12; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * k, (juce::uint8) 100), k);
    p.processBlock (buffer, notes);
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["core_share"] = benchmark::Counter ((double) kBlock * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (Glint12TwelveNotesAllRoutesOpaltoneMode);
} // namespace

BENCHMARK_MAIN();
