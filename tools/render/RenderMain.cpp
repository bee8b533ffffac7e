// brimvale-render: plays a patch offline into a WAV or FLAC file.

#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

#include <cstdio>

namespace
{
const char* const usage = "usage: brimvale-render <patch.brim> <output.wav|output.flac> [options]\n"
                          "       brimvale-render --write-examples <folder>\n"
                          "options:\n"
                          "  --seconds S    length of the render (default: the MIDI file plus 2 s, or 4 s)\n"
                          "  --midi FILE    notes from a Standard MIDI File (default: a built-in chord)\n"
                          "  --rate R       44100, 48000, 88200 or 96000 (default 48000)\n";

int fail (const juce::String& message, int code = 1)
{
    std::fprintf (stderr, "brimvale-render: %s\n", message.toRawUTF8());
    return code;
}

bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.eE+-"))
        return false;
    value = t.getDoubleValue();
    return std::isfinite (value);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::fputs (usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }

    // The message manager the processor expects; nothing here opens a window.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args[0] == "--write-examples")
    {
        if (args.size() != 2)
            return fail (juce::String ("--write-examples takes one folder\n") + usage, 2);
        const auto problem = brimvale::render::writeDemoPatches (cwd.getChildFile (args[1]));
        if (problem.isNotEmpty())
            return fail (problem);
        std::printf ("wrote %d example patches into %s\n", (int) brimvale::render::getDemoPatches().size(),
                     cwd.getChildFile (args[1]).getFullPathName().toRawUTF8());
        return 0;
    }

    brimvale::render::RenderRequest request;
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--seconds")
        {
            if (! parseNumber (value(), request.seconds) || request.seconds <= 0.0)
                return fail ("--seconds needs a positive number of seconds", 2);
        }
        else if (a == "--rate")
        {
            if (! parseNumber (value(), request.sampleRate))
                return fail ("--rate needs a number", 2);
        }
        else if (a == "--midi")
        {
            const auto path = value();
            if (path.isEmpty())
                return fail ("--midi needs a file", 2);
            request.midiFile = cwd.getChildFile (path);
        }
        else if (a.startsWith ("--"))
        {
            return fail ("unknown option " + a + "\n" + usage, 2);
        }
        else
        {
            positional.add (a);
        }
    }
    if (positional.size() != 2)
        return fail (juce::String ("give a patch file and an output file\n") + usage, 2);
    request.patch = cwd.getChildFile (positional[0]);
    request.output = cwd.getChildFile (positional[1]);

    if (auto problem = brimvale::render::checkRequest (request); problem.isNotEmpty())
        return fail (problem, 2);

    bool progressShown = false;
    const auto result = brimvale::render::renderToFile (request, [&progressShown] (double done) {
        std::printf ("\rrendering %3d %%", (int) (done * 100.0 + 0.5));
        std::fflush (stdout);
        progressShown = true;
    });
    if (progressShown)
        std::printf ("\n");
    if (result.error.isNotEmpty())
        return fail (result.error);

    std::printf ("rendered %.2f s at %.0f Hz in %.3f s: %.1fx real time -> %s\n", result.audioSeconds,
                 request.sampleRate, result.wallSeconds, result.timesRealTime(),
                 request.output.getFullPathName().toRawUTF8());
    return 0;
}
