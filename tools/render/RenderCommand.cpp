/*
 * Turns the command line into a RenderRequest, has renderToFile carry it out, and reports on the
 * way through the two Console functions. The arguments are settled first: help, then example
 * writing, then the options and two file names, and a mistake there ends with code 2 before a
 * render starts. During the render two callbacks print the load report, the notes and the
 * progress, sharing flags with the code around the call. Later failures return 1.
 */
#include "tools/render/RenderCommand.h"

#include "engine/DecimalText.h"
#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

namespace brimvale::render
{
namespace
{
// The defaults named here are set elsewhere, the rate in RenderRequest for one, so a change there
// needs this text changed too.
const char* const usage = "usage: brimvale-render <patch.brim> <output.wav|output.flac> [options]\n"
                          "       brimvale-render --write-examples <folder>\n"
                          "options:\n"
                          "  --seconds S    length of the render (default: the MIDI file plus 2 s, or 4 s)\n"
                          "  --midi FILE    notes from a Standard MIDI File (default: the patch's own Piano\n"
                          "                 Rolls and song players, or a built-in chord when it has none)\n"
                          "  --rate R       44100, 48000, 88200 or 96000 (default 48000)\n"
                          "  --strict       fail, writing nothing, when the patch does not load cleanly\n";

// Use `value` only when this returns true: it is written before the last check.
bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    // Keeps out words such as "nan" and trailing units as in "4s".
    if (t.isEmpty() || ! t.containsOnly ("0123456789.eE+-"))
        return false;
    value = t.getDoubleValue();
    // A number too large for a double, such as 1e999, passes the character filter and is refused
    // here.
    return std::isfinite (value);
}
} // namespace

int runRenderCommand (const juce::StringArray& args, const Console& console)
{
    auto fail = [&console] (const juce::String& message, int code = 1) {
        console.err ("brimvale-render: " + message + "\n");
        return code;
    };

    // Help wins wherever it stands. With no arguments the same text is an error: standard error
    // and code 2 instead of standard output and 0.
    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        (args.isEmpty() ? console.err : console.out) (usage);
        return args.isEmpty() ? 2 : 0;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Recognised only as the first argument; further along it ends as an unknown option.
    if (args[0] == "--write-examples")
    {
        if (args.size() != 2)
            return fail (juce::String ("--write-examples takes one folder\n") + usage, 2);
        const auto problem = writeDemoPatches (cwd.getChildFile (args[1]));
        if (problem.isNotEmpty())
            return fail (problem);
        console.out ("wrote " + juce::String ((int) getDemoPatches().size()) + " example patches into "
                     + cwd.getChildFile (args[1]).getFullPathName() + "\n");
        return 0;
    }

    RenderRequest request;
    juce::StringArray positional;
    bool secondsGiven = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Moves `i` on, so the loop does not read an option's value again as an argument. At the
        // end of the list it gives an empty text, which each caller refuses.
        auto value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--seconds")
        {
            // Zero is refused because in the request it stands for the default length.
            if (! parseNumber (value(), request.seconds) || request.seconds <= 0.0)
                return fail ("--seconds needs a positive number of seconds", 2);
            secondsGiven = true;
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
        else if (a == "--strict")
        {
            request.strict = true;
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
    // Options may stand before, between or after the two names; only the names' own order counts.
    if (positional.size() != 2)
        return fail (juce::String ("give a patch file and an output file\n") + usage, 2);
    request.patch = cwd.getChildFile (positional[0]);
    request.output = cwd.getChildFile (positional[1]);

    if (auto problem = checkRequest (request); problem.isNotEmpty())
        return fail (problem, 2);

    bool progressShown = false;
    const auto result = renderToFile (
        request,
        [&] (double done) {
            // The carriage return redraws one line, and the padding keeps its width. The added 0.5
            // rounds: 0.426 gives 43.1, shown as 43.
            console.out ("\rrendering " + juce::String ((int) (done * 100.0 + 0.5)).paddedLeft (' ', 3) + " %");
            progressShown = true;
        },
        [&] (const RenderResult& loaded) {
            if (! loaded.loadReport.isEmpty())
            {
                juce::String text = "brimvale-render: " + request.patch.getFileName() + " loaded with problems:\n";
                for (auto& sentence : loaded.loadReport)
                    text << "  " << sentence << "\n";
                console.err (text);
            }
            juce::String notes = "notes: " + loaded.notesPlayed;
            // Relies on how renderToFile words `notesPlayed`; with another opening there, this
            // hint silently disappears.
            if (secondsGiven && loaded.notesPlayed.startsWith ("the patch's own"))
                notes << "; they play once and then their tails, so --seconds does not apply";
            console.out (notes + "\n");
        });
    // Ends the redrawn line so that an error or the summary starts on its own; without progress
    // there is no line to end.
    if (progressShown)
        console.out ("\n");
    if (result.error.isNotEmpty())
        return fail (result.error);
    // Only a warning: the file was written, so the code stays 0.
    if (! result.notReady.isEmpty())
    {
        juce::String text = "brimvale-render: the render stopped waiting for background work that did not finish, "
                            "and played without it:\n";
        for (auto& sentence : result.notReady)
            text << "  " << sentence << "\n";
        console.err (text);
    }

    console.out ("rendered " + juce::String (result.audioSeconds, 2) + " s at " + decimalText (request.sampleRate, 0)
                 + " Hz in " + juce::String (result.wallSeconds, 3) + " s: " + juce::String (result.timesRealTime(), 1)
                 + "x real time -> " + request.output.getFullPathName() + "\n");
    return 0;
}
} // namespace brimvale::render
