// brimvale-render: plays a patch offline into a WAV or FLAC file.

#include "render/RenderJob.h"
#include "tools/render/RenderCommand.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // The message manager the processor expects; nothing here opens a window.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // A time limit or Ctrl-C must not leave a hidden half-written file behind.
    brimvale::render::removeTemporaryFilesOnInterrupt();
    brimvale::render::Console console;
    console.out = [] (const juce::String& text) {
        std::fputs (text.toRawUTF8(), stdout);
        std::fflush (stdout);
    };
    console.err = [] (const juce::String& text) { std::fputs (text.toRawUTF8(), stderr); };
    return brimvale::render::runRenderCommand (args, console);
}
