// Render speed through the offline render job, next to the plain
// block-processing speed of the same patch on one thread: the subtractive demo
// patch played by a Piano Roll (8 bars of six-note chords at 120 BPM, 16 s),
// rendered to a file with its tail. Reported as times real time.

#include "render/RenderJob.h"
#include "modules/midi/PianoRollModule.h"
#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

#include <chrono>
#include <cstdio>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t).count();
}

// Adds a roll in front of the demo patch and fills it with 8 * 6 = 48 notes. The last chord starts
// at beat 28 and ends at 31.5, inside the 32 beats of the eight bars.
void buildPatch (BrimvaleZuzaderAudioProcessor& p)
{
    brimvale::render::buildSubtractivePoly (p);
    // Takes the first module as the one to receive the notes, so it depends on the order in which
    // the demo builder adds its modules.
    const int osc = p.getModuleIds().front();
    const int roll = p.addModule ("util.pianoroll", 0, 400);
    p.addCable (roll, "midiOut", osc, "addMidiIn");
    p.setModuleParameter (roll, "bars", 8.0f);
    std::vector<PianoRollNote> notes;
    // Four roots serve eight bars through bar % 4, so bar 4 repeats bar 0: 48, 55, 60, 63, 67, 70.
    const int roots[] = { 48, 53, 55, 50 };
    for (int bar = 0; bar < 8; ++bar)
        for (int interval : { 0, 7, 12, 15, 19, 22 })
            notes.push_back ({ bar * 4.0, 3.5, roots[bar % 4] + interval, 0.8f });
    // The cast is to a reference, so a module of another type throws std::bad_cast instead of
    // giving null.
    dynamic_cast<PianoRollModule&> (*p.findModule (roll)->module).setNotes (notes);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // createTempFile only picks an unused name; the folder exists after the next call.
    const auto folder = juce::File::createTempFile ("brimvale-render-bench");
    folder.createDirectory();

    BrimvaleZuzaderAudioProcessor live;
    buildPatch (live);
    const auto sources = brimvale::render::findRenderSources (live);
    // This length sets how many samples the plain run plays and is also the numerator of its
    // speed.
    const double played = brimvale::render::lengthSeconds (sources, {});

    {
        // The same blocks without a file, a thread or a tail.
        juce::MemoryBlock state;
        // The patch is copied through its saved state, so playing the copy leaves `live` as it was
        // for the jobs below.
        live.getStateInformation (state);
        BrimvaleZuzaderAudioProcessor p;
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.setNonRealtime (true);
        p.prepareToPlay (48000.0, brimvale::render::Job::blockSize);
        // The rolls take a start only once they have seen a block.
        juce::AudioBuffer<float> warmUp (2, 64);
        juce::MidiBuffer none;
        p.processBlock (warmUp, none);
        p.setTransportRunning (true);
        const auto began = std::chrono::steady_clock::now();
        float peak = 0.0f;
        // For 16 s this asks for 768,000 samples. Only the first n samples of a block enter the
        // peak, so a short block adds nothing stale.
        brimvale::render::playOffline (p, {}, 48000.0, (juce::int64) (played * 48000.0),
                                       brimvale::render::Job::blockSize,
                                       [&peak] (const juce::AudioBuffer<float>& block, int n) {
                                           peak = juce::jmax (peak, block.getMagnitude (0, n));
                                           return true;
                                       });
        // If 16 s took 0.5 s, this prints 32.0x.
        std::printf ("block processing, Piano Roll demo, 48 kHz, one thread: %.1fx real time (peak %.3f)\n",
                     played / secondsSince (began), peak);
    }

    struct Run
    {
        const char* what;
        double rate;
        bool flac;
    };
    // The two WAV runs use the same file name, one after the other.
    for (auto& run : { Run { "WAV 48 kHz", 48000.0, false }, Run { "FLAC 48 kHz", 48000.0, true },
                       Run { "WAV 96 kHz", 96000.0, false } })
    {
        brimvale::render::Settings settings;
        settings.sampleRate = run.rate;
        settings.flac = run.flac;
        brimvale::render::Job job (live, settings, folder.getChildFile (run.flac ? "bench.flac" : "bench.wav"));
        const auto began = std::chrono::steady_clock::now();
        job.startThread();
        // -1 waits without a limit. The job's error, temporary file and length are read only after
        // its thread has ended.
        job.waitForThreadToExit (-1);
        const double wall = secondsSince (began);
        // Deleted before the error check, so a failed run is cleaned up too.
        job.tempFile.deleteFile();
        if (job.error.isNotEmpty())
        {
            std::printf ("render job, %s: %s\n", run.what, job.error.toRawUTF8());
            continue;
        }
        // The speed is taken from the rendered length, which includes the tail, not from the
        // played length: 18 s in 0.6 s would be 30.0x.
        std::printf ("render job, Piano Roll demo, %s, 24-bit: %.1fx real time (%.2f s of audio, %.2f s played, "
                     "in %.3f s)\n",
                     run.what, job.renderedSeconds / wall, job.renderedSeconds, played, wall);
    }
    folder.deleteRecursively();
    return 0;
}
