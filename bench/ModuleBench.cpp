// Times every registered module type, per sample and per voice, so each new
// module is measured by the same run. Prints the slowest ten at the end, and
// each as a multiple of a voice of osc.basic when that ran too.
//
//   brimvale-module-bench [--benchmark_filter=osc\.] [--iterations=N] [other Google Benchmark flags]
//
// --iterations=N runs every type N times instead of for a time, so that an
// instruction count (valgrind --tool=callgrind) holds on a loaded machine.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int benchVoices = 8;
const std::set<std::string> fullPolyphonyTypes { "osc.piano", "osc.feltpiano", "osc.midpiano", "osc.hardpiano",
                                                 "osc.grand", "osc.resynthpiano", "osc.motefield", "osc.sampler",
                                                 "osc.spectralresynth" };

struct Measured
{
    std::string name;
    double nsPerSampleVoice = 0.0;
};

std::vector<Measured> results;

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto it = run.counters.find ("perSampleVoice");
            if (it != run.counters.end())
                results.push_back ({ run.benchmark_name(), it->second.value * 1.0e9 });
        }
        ConsoleReporter::ReportRuns (runs);
    }
};

void runModule (benchmark::State& state, const ModuleTypeEntry* entry)
{
    auto module = createModule (getModuleRegistry(), entry->info.id);
    if (module == nullptr)
    {
        state.SkipWithError ("factory returned nothing");
        return;
    }
    module->prepare (sampleRate);

    // Sample players get ten seconds of a chirp so their voices read real data.
    if (module->hasEmbeddedSample())
    {
        auto sample = std::make_shared<juce::AudioBuffer<float>> (2, (int) sampleRate * 10);
        for (int i = 0; i < sample->getNumSamples(); ++i)
        {
            const double t = i / sampleRate;
            const float x = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * (110.0 + 20.0 * t) * t));
            sample->setSample (0, i, x);
            sample->setSample (1, i, -x);
        }
        module->setEmbeddedSample (std::move (sample), sampleRate);
    }

    const auto inputs = entry->info.getInputs();
    for (size_t i = 0; i < inputs.size() && i < (size_t) maxConnectedInputs; ++i)
        module->inputConnected[i] = inputs[i]->kind == PortInfo::audio;

    const bool perVoice = module->getVoiceMode() != 0;
    const int voices = perVoice ? (int) state.range (0) : 1;
    for (int v = 0; v < voices; ++v)
    {
        const int note = 48 + 5 * v;
        if (perVoice)
        {
            module->noteOn (v, note, false);
            module->setVelocity (v, 0.8f);
        }
        else if (module->acceptsMidi())
        {
            module->handleMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        }
    }

    // Per-voice types run all their voices in one call, as the engine runs a
    // node without per-voice modulation links.
    const int numOut = module->getNumOutputFrames();
    int voiceList[maxVoices];
    for (int v = 0; v < voices; ++v)
        voiceList[v] = v;
    std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) (numOut * voices));
    const bool runs = perVoice && module->runsInSubBlocks();
    constexpr int runLength = BrimvaleZuzaderAudioProcessor::ProcessGraph::subBlockLength;
    // A global type with a run entry is run as the engine runs it on the
    // audio input: the block in one stretch.
    auto* runEntry = perVoice ? nullptr : brimvale::runsAheadOf (*module);
    const int numIn = module->getNumInputFrames();
    std::vector<StereoFrame> runIn ((size_t) (std::max (runLength, blockSize) * numIn)),
        runOut ((size_t) (std::max (runLength, blockSize) * numOut * voices));
    // A steady tone on the audio inputs, so effects do real work.
    std::vector<float> tone (blockSize);
    double phase = 0.0;

    for (auto _ : state)
    {
        for (auto& t : tone)
        {
            t = (float) (0.5 * std::sin (phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
        }
        module->beginBlock();
        if (runs)
        {
            // Types the engine runs ahead between MIDI events: runs of
            // sub-block length, every voice reading the same inputs.
            for (int s0 = 0; s0 < blockSize; s0 += runLength)
            {
                const int length = std::min (runLength, blockSize - s0);
                for (int s = 0; s < length; ++s)
                    for (int i = 0; i < numIn; ++i)
                        runIn[(size_t) (s * numIn + i)] =
                            i < (int) inputs.size() && inputs[(size_t) i]->kind == PortInfo::audio
                                ? StereoFrame { tone[(size_t) (s0 + s)], tone[(size_t) (s0 + s)] }
                                : StereoFrame {};
                brimvale::SynthModule::VoiceBlock block;
                block.voices = voiceList;
                block.count = voices;
                block.in = runIn.data();
                block.inSampleStride = numIn;
                block.out = runOut.data();
                block.outStride = numOut;
                block.outSampleStride = numOut * voices;
                block.numSamples = length;
                module->processVoiceBlock (block);
                benchmark::DoNotOptimize (runOut[0].left);
            }
            continue;
        }
        if (runEntry != nullptr)
        {
            static_assert (blockSize <= BrimvaleZuzaderAudioProcessor::ProcessGraph::aheadRunLength);
            for (int s = 0; s < blockSize; ++s)
                for (int i = 0; i < numIn; ++i)
                    runIn[(size_t) (s * numIn + i)] = i < (int) inputs.size() && inputs[(size_t) i]->kind == PortInfo::audio
                                                          ? StereoFrame { tone[(size_t) s], tone[(size_t) s] }
                                                          : StereoFrame {};
            runEntry->processRun (runIn.data(), numIn, runOut.data(), numOut, blockSize);
            benchmark::DoNotOptimize (runOut[0].left);
            continue;
        }
        for (int s = 0; s < blockSize; ++s)
        {
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = i < inputs.size() && inputs[i]->kind == PortInfo::audio ? StereoFrame { tone[(size_t) s], tone[(size_t) s] }
                                                                                 : StereoFrame {};
            if (perVoice)
                module->processVoices (voiceList, voices, in.data(), 0, out.data(), numOut);
            else
                module->process (in.data(), out.data());
            benchmark::DoNotOptimize (out[0].left);
        }
    }

    state.counters["perSampleVoice"] = benchmark::Counter ((double) state.iterations() * blockSize * voices,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (perVoice ? "per voice x" + std::to_string (voices) : "global");
}
} // namespace

int main (int argc, char** argv)
{
    long long fixedIterations = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--iterations=", 13) == 0)
        {
            fixedIterations = std::atoll (argv[i] + 13);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }

    // Some modules own components or post to the message loop when built.
    juce::ScopedJuceInitialiser_GUI juceInit;
    for (auto& entry : getModuleRegistry())
    {
        auto* b = benchmark::RegisterBenchmark (entry.info.id.toRawUTF8(), runModule, &entry)->Unit (benchmark::kMicrosecond);
        b->Arg (benchVoices);
        if (fixedIterations > 0)
            b->Iterations (fixedIterations);
        // The heaviest polyphonic sources are also timed with every voice sounding.
        if (fullPolyphonyTypes.count (entry.info.id.toStdString()) > 0)
            b->Arg (maxVoices);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::sort (results.begin(), results.end(), [] (const Measured& a, const Measured& b) { return a.nsPerSampleVoice > b.nsPerSampleVoice; });
    // Against a voice of osc.basic in the same run, so that the machine's
    // load cancels (when osc.basic ran).
    double yardstick = 0.0;
    for (const auto& r : results)
        if (r.name.rfind ("osc.basic/", 0) == 0)
            yardstick = r.nsPerSampleVoice;
    std::printf ("\nSlowest module types (ns per sample per voice%s):\n", yardstick > 0.0 ? ", times osc.basic" : "");
    for (size_t i = 0; i < results.size() && i < 10; ++i)
    {
        std::printf ("  %-28s %10.1f", results[i].name.c_str(), results[i].nsPerSampleVoice);
        if (yardstick > 0.0)
            std::printf (" %8.1fx", results[i].nsPerSampleVoice / yardstick);
        std::printf ("\n");
    }
    benchmark::Shutdown();
    return 0;
}
