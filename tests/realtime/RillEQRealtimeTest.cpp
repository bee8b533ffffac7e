// RillEQ's audio path neither allocates nor frees: the processor with every
// curve playing while the message thread swaps its tables, draws, restores
// states and repaints the editor, and the bell and curve modules.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/rilleq/RillEQEditor.h"
#include "hosted/rilleq/RillEQModules.h"
#include "hosted/rilleq/RillEQProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// The samples are not constant: they follow a sine of 0.01 radians a sample, scaled by value and
// running on across all the frames. The result is the encoded text that loadWavetableData takes.
juce::String constantTable (float value, int frames)
{
    juce::AudioBuffer<float> audio (1, frames * brvl_rilleq::frameLength);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, value * std::sin (0.01f * (float) i));
    brvl_rilleq::WavetableSet set;
    set.loadFromBuffer (audio, {});
    return set.encodeAsFlac();
}
} // namespace

// The seconds come from RILLEQ_STRESS_SECONDS (1 when unset); run it for 60
// under the sanitizers.
TEST (AudioThread, RillEQPlaysItsCurvesWhileTheEditorRepaintsAndTablesChange)
{
    // Declared first so that it is destroyed last: the editor needs JUCE's message manager from
    // its creation to its end.
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_rilleq::RillEQAudioProcessor rill;
    rill.prepareToPlay (48000.0, 32);
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
        {
            // Each of the nine curves gets one raised point, at 0 for b + c = 0 up to 40 for b + c
            // = 4, so none is left as it was made.
            rill.getCurve (b, c).set (10 * (b + c), 0.9f);
            if (auto* time = rill.getTimeParameter (b, c))
                time->setValueNotifyingHost (time->convertTo0to1 (0.05f));
        }
    // Encoded ahead of the loop, which then only swaps them. They differ in sign and in length, 4
    // frames against 2.
    const juce::String tables[2] = { constantTable (0.8f, 4), constantTable (-0.6f, 2) };
    rill.loadWavetableData (0, 0, tables[0], "a", {});
    juce::MemoryBlock state;
    rill.getStateInformation (state);

    const char* env = std::getenv ("RILLEQ_STRESS_SECONDS");
    // atof gives 0 for text it cannot read, which the limit turns into 0.1 s. Any set value also
    // makes the run a soak, which ends by the clock alone.
    const double seconds = env != nullptr ? juce::jlimit (0.1, 600.0, std::atof (env)) : 1.0;
    const bool soak = env != nullptr;

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };
    // The totals are shared by the whole test program, so they are cleared before the thread that
    // adds to them starts.
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        long n = 0;
        while (! stop.load())
        {
            // Every 50th block, first at n = 49, is 4096 samples long, 128 times the prepared 32.
            const int size = n % 50 == 49 ? 4096 : 32;
            // The last argument keeps the storage already allocated, so changing the length does
            // not reallocate the buffer.
            buffer.setSize (2, size, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (n * 32 + i)));
            if (n % 97 == 5)
                buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
            {
                // The scope covers processBlock alone, so filling the buffer is not counted.
                CountingScope counting;
                rill.processBlock (buffer, midi);
            }
            // The block that carries the NaN is let off, but the next is checked: a NaN at n = 5
            // must have left the output by the end of block 6.
            if (n % 97 != 5 && ! std::isfinite (buffer.getSample (1, size - 1)))
                finite = false;
            ++n;
            blocks = n;
        }
    });

    std::unique_ptr<juce::AudioProcessorEditor> editor (rill.createEditor());
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    auto* rillEditor = dynamic_cast<brvl_rilleq::RillEQAudioProcessorEditor*> (editor.get());
    rillEditor->graph.recording = true;
    // A hundred rounds, and on until the audio thread has played more than a
    // hundred blocks alongside; a soak asked for by its length runs that long.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    const auto more = [&] (int round) {
        return soak ? juce::Time::getMillisecondCounterHiRes() < end : round < 100 || blocks.load() <= 100;
    };
    for (int round = 0; more (round); ++round)
    {
        {
            // Painting goes to an image, so no window is needed. The braces end the Graphics
            // before the tables change.
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        // Nine rounds visit all nine curves: round 5 loads curve 1 of band 2. Nine is odd, so
        // round 14 gives that curve the other table.
        rill.loadWavetableData (round % 3, (round / 3) % 3, tables[round % 2], "t", {});
        rill.getCurve (1, 1).set (round % 128, (float) (round % 10) / 10.0f);
        rillEditor->graph.recordGesture (round % 3, 400.0f + (float) round, 3.0f);
        // round soon passes the 4 frames of the longer table, so indexes beyond the last frame are
        // passed in as well.
        rill.setFrameIndex (0, 0, round);
        if (round % 7 == 0)
            rill.setStateInformation (state.getData(), (int) state.getSize());
        // Eleven is odd, so the calls alternate: on at round 0, off at 11, on at 22.
        if (round % 11 == 0)
            rill.setUseWavetable (2, 2, round % 2 == 0);
        if (round % 29 == 0)
            rill.resetAll();
        // Runs on the message thread and outside any counting scope, so whatever it frees is not
        // charged to the audio thread.
        rill.collectRetiredWavetables();
    }
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

TEST (AudioThread, RillEQStageModulesNeitherAllocateNorFree)
{
    auto bellModule = createModule (getModuleRegistry(), "plugin.rilleq.bell");
    auto curveModule = createModule (getModuleRegistry(), "plugin.rilleq.curve");
    auto* curve = dynamic_cast<brvl_rilleq::RillEQCurveModule*> (curveModule.get());
    // The cast gives null both for a missing module and for one of another type, so this one check
    // covers the curve fully.
    ASSERT_TRUE (bellModule != nullptr && curve != nullptr);
    bellModule->prepare (48000.0);
    curve->prepare (48000.0);
    curve->getCurve().set (3, 1.0f);
    for (int port = 1; port < 4; ++port)
        bellModule->inputConnected[port] = true;
    auto table = std::make_shared<juce::AudioBuffer<float>> (1, 4096);
    table->clear();
    // Drawing, then (installed between the two runs) a table of zeros.
    int i = 0;
    // i is captured by reference and carries on from run to run: 0 to 19999, then 20000 to 47999.
    // The sine therefore continues across the table change, and the NaN at 100 comes only once.
    const auto run = [&] (int count) {
        StereoFrame in[4] {}, out[1];
        for (const int last = i + count; i < last; ++i)
        {
            StereoFrame c[1];
            curve->process (nullptr, c);
            in[0] = { std::sin (0.01f * (float) i), 0.0f };
            // The curve is processed first, as its output feeds the bell's three control inputs
            // for the same sample.
            in[1] = in[2] = in[3] = c[0];
            if (i == 100)
                in[0].left = std::numeric_limits<float>::quiet_NaN();
            bellModule->process (in, out);
            ASSERT_TRUE (std::isfinite (out[0].left));
        }
    };
    expectNoAudioThreadAllocations ([&] { run (20000); });
    curve->installWavetable (table, {});
    expectNoAudioThreadAllocations ([&] { run (28000); });
    EXPECT_TRUE (curve->isUsingWavetable());
}
