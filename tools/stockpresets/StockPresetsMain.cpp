// brimvale-stock-presets: makes the stock patches the program carries.
//   --source <file>   writes the C++ source that embeds them (the build runs this)
//   --write <folder>  writes each as a patch file, "<name>.brim", to render or open

#include "generators/StockPresets.h"
#include "tools/stockpresets/StockPatchMaker.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <stdexcept>

int main (int argc, char** argv)
{
    // The message manager the processor and the hosted cards expect; nothing opens a window.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::String option = argc > 1 ? argv[1] : "";
    if (argc != 3 || (option != "--source" && option != "--write"))
    {
        std::fputs ("usage: brimvale-stock-presets --source <file.cpp> | --write <folder>\n", stderr);
        return 2;
    }
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[2]));
    try
    {
        if (option == "--source")
        {
            // Replaced only when it changes, so an unchanged build compiles nothing again.
            const auto text = brimvale::stockpresets::makeStockPresetSource();
            if (! target.existsAsFile() || target.loadFileAsString() != text)
                if (! target.replaceWithText (text, false, false, "\n"))
                    throw std::runtime_error ("cannot write " + target.getFullPathName().toStdString());
            return 0;
        }
        if (! target.createDirectory())
            throw std::runtime_error ("cannot make " + target.getFullPathName().toStdString());
        for (int i = 0; i < brimvale::stockpresets::getNumStockPatches(); ++i)
        {
            const auto archive = brimvale::stockpresets::makeStockPatchArchive (i);
            const auto file = target.getChildFile (juce::String (brimvale::presets::stockPresetRows[i].name) + ".brim");
            if (! file.replaceWithData (archive.getData(), archive.getSize()))
                throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
            std::printf ("%s (%d bytes)\n", file.getFullPathName().toRawUTF8(), (int) archive.getSize());
        }
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "brimvale-stock-presets: %s\n", e.what());
        return 1;
    }
}
