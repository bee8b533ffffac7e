// What an instrument's card holds in memory once it has played: one card of
// every hosted type, biggest first, then one and ten cards of the types named
// on the command line (Lumaro's when none is). Heap is what the allocator
// has handed out, with the zero blocks mapped beside it (counted whole,
// touched or not); resident is what the system counts for the process. Each
// figure is the growth over the empty patch, prepared at 48 kHz and played
// for a second with a held chord. Beside the named types stand the resident
// figures measured before long zeroed buffers took their pages only when
// written, where they were measured.
//
//   brimvale-card-memory-bench [plugin.lumaro ...]

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/UntouchedZeros.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Held
{
    long long heap = 0, resident = 0;
};

Held now()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    const auto info = mallinfo2();
    return { (long long) (info.uordblks + info.hblkhd + brimvale::mappedZerosInUse()), (long long) resident * 4096 };
}

// Growth of what `cards` cards of `type` hold, played.
Held cardsOf (const juce::String& type, int cards)
{
    malloc_trim (0);
    const auto before = now();
    Held grown;
    {
        BrimvaleZuzaderAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        for (int i = 0; i < cards; ++i)
            if (p.addModule (type, 60 + 40 * i, 60) < 0)
                return {};
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer chord;
        for (int note : { 48, 55, 60, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        for (int b = 0; b < 94; ++b)
        {
            audio.clear();
            auto midi = b == 0 ? chord : juce::MidiBuffer();
            p.processBlock (audio, midi);
        }
        const auto after = now();
        grown = { after.heap - before.heap, after.resident - before.resident };
    }
    return grown;
}

double mb (long long bytes) { return (double) bytes / (1 << 20); }

struct Earlier
{
    const char* type;
    double one, ten; // MB resident
};
constexpr Earlier earlier[] = { { "plugin.lumaro", 142.1, 1370.9 },   { "plugin.grovelet", 87.9, 879.1 },
                                { "plugin.fernhollow", 28.5, 286.6 }, { "plugin.wavelorn", 11.4, 119.5 },
                                { "plugin.frostmote", 7.5, 68.0 },    { "plugin.tollbell", 4.5, 46.5 },
                                { "plugin.stormhold", 3.4, 36.8 } };
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // The empty patch first, so that what every patch holds is not counted.
    cardsOf ("io.audioOut", 1);

    std::vector<std::pair<juce::String, Held>> one;
    for (auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.")
            && ! entry.info.id.fromFirstOccurrenceOf (".", false, false).containsChar ('.'))
            one.emplace_back (entry.info.id, cardsOf (entry.info.id, 1));
    std::sort (one.begin(), one.end(), [] (auto& a, auto& b) { return a.second.resident > b.second.resident; });
    std::printf ("one card of each type, biggest first (MB)\n%-32s %10s %10s\n", "type", "resident", "heap");
    for (auto& [type, held] : one)
        std::printf ("%-32s %10.1f %10.1f\n", type.toRawUTF8(), mb (held.resident), mb (held.heap));

    std::vector<juce::String> named;
    for (int i = 1; i < argc; ++i)
        named.emplace_back (argv[i]);
    if (named.empty())
        named.emplace_back ("plugin.lumaro");
    std::printf ("\n%-32s %12s %12s %12s %12s %14s %14s\n", "type", "1 resident", "1 heap", "10 resident", "10 heap",
                 "1 res. before", "10 res. before");
    for (auto& type : named)
    {
        const auto single = cardsOf (type, 1);
        const auto ten = cardsOf (type, 10);
        std::printf ("%-32s %12.1f %12.1f %12.1f %12.1f", type.toRawUTF8(), mb (single.resident), mb (single.heap),
                     mb (ten.resident), mb (ten.heap));
        const auto* e =
            std::find_if (std::begin (earlier), std::end (earlier), [&] (auto& x) { return type == x.type; });
        if (e != std::end (earlier))
            std::printf (" %14.1f %14.1f", e->one, e->ten);
        std::printf ("\n");
    }
    return 0;
}
