// brimvale-genre-presets: renders every preset of the genre library offline.
//   --check              prints each preset's loudness and peak; fails when one
//                        is silent, not finite, too loud at its peak or outside
//                        the loudness window
//   --calibrate <file> [text]
//                        writes the trims (name -> trim) that bring every preset
//                        (or those whose name contains the text; the others keep
//                        their trims) to the loudness target with the peak below
//                        the ceiling

#include "generators/GenrePresetLibrary.h"
#include "tools/genrepresets/PresetLoudness.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

using namespace brimvale::presets;

namespace
{
void print (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stdout);
    std::fflush (stdout);
}

int check()
{
    const auto& library = getGenrePresetLibrary();
    int failures = 0;
    double lowest = 1000.0, highest = -1000.0, loudestPeak = 0.0;
    for (int i = 0; i < library.size(); ++i)
    {
        const auto name = library[i].getProperty ("name", {}).toString();
        const auto m = measureLibraryPreset (i);
        const bool ok = m.finite && m.peak > 0.0 && m.peak <= 1.0 && m.insideWindow();
        failures += ok ? 0 : 1;
        lowest = juce::jmin (lowest, m.loudnessDb);
        highest = juce::jmax (highest, m.loudnessDb);
        loudestPeak = juce::jmax (loudestPeak, m.peak);
        print (juce::String::formatted ("%-24s %7.2f dB  peak %6.3f%s\n", name.toRawUTF8(), m.loudnessDb, m.peak,
                                        ok ? "" : (m.finite ? "  FAIL" : "  FAIL (not finite)")));
    }
    print (juce::String::formatted ("%d presets, loudness %.2f .. %.2f dB (target %.1f +- %.1f), highest peak %.3f, %d failed\n",
                                    library.size(), lowest, highest, loudnessTargetDb, loudnessToleranceDb, loudestPeak,
                                    failures));
    return failures == 0 && library.size() == 265 ? 0 : 1;
}

int calibrate (const juce::File& target, const juce::String& only)
{
    const auto& library = getGenrePresetLibrary();
    auto* trims = new juce::DynamicObject();
    for (int i = 0; i < library.size(); ++i)
    {
        const auto& preset = library.getReference (i);
        const auto name = preset.getProperty ("name", {}).toString();
        const double trim = (double) preset.getProperty ("trim", 1.0);
        const double gain = (double) preset.getProperty ("gain", 1.0);
        if (! name.contains (only))
        {
            trims->setProperty (name, trim);
            continue;
        }
        const auto m = measureLibraryPreset (i);
        if (! m.finite || m.peak <= 0.0)
        {
            print (name + ": silent or not finite, trim kept\n");
            trims->setProperty (name, trim);
            continue;
        }
        double factor = std::pow (10.0, (loudnessTargetDb - m.loudnessDb) / 20.0);
        const bool peakLimited = m.peak * factor > peakCeiling;
        if (peakLimited)
            factor = peakCeiling / m.peak;
        // The builder's gain staging holds trim x gain within 0.02 .. 12.
        const double newTrim = juce::jlimit (0.02 / gain, 12.0 / gain, trim * factor);
        trims->setProperty (name, std::round (newTrim * 10000.0) / 10000.0);
        print (juce::String::formatted ("%-24s %7.2f dB  peak %6.3f  trim %.4f -> %.4f%s\n", name.toRawUTF8(), m.loudnessDb,
                                        m.peak, trim, newTrim, peakLimited ? "  (peak limited)" : ""));
    }
    return target.replaceWithText (juce::JSON::toString (juce::var (trims)) + "\n") ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "--check")
        return check();
    if (mode == "--calibrate" && argc > 2)
        return calibrate (juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[2])),
                          argc > 3 ? juce::String (juce::CharPointer_UTF8 (argv[3])) : juce::String());
    std::fputs ("usage: brimvale-genre-presets --check | --calibrate <trims.json> [name text]\n", stderr);
    return 2;
}
