// The table of carried stock patches and their loading.

#include "GeneratorTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/StockPresets.h"

#include <gtest/gtest.h>

using namespace brimvale;
using namespace brimvale::presets;

TEST (StockPresets, CountsOnlyCarriedArchivesAndComparesExactly)
{
    // No archive is carried until its hosted cards exist.
    for (const char* category : { "Chord", "FX", "chord", "" })
    {
        EXPECT_EQ (countStockPresets (category), 0) << category;
        EXPECT_EQ (findStockPreset (category, 0), -1);
    }
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    const auto before = test::patchText (p);
    for (int index : { -1, 0, 3, 4 })
        EXPECT_EQ (loadStockPreset (p, index), juce::String());
    EXPECT_EQ (test::patchText (p), before);
}

TEST (StockPresets, LoadingARecordNamesThePatchAndKeepsItsTrims)
{
    BrimvaleZuzaderAudioProcessor source;
    source.initialisePatch();
    source.findModule (source.getModuleIds().front())->x = 123;
    const auto text = test::patchText (source).toStdString();

    BrimvaleZuzaderAudioProcessor p;
    const StockPresetRecord record { "Spinning Springs (Pine)", text.data(), (std::uint32_t) text.size(), "FX" };
    const auto label = p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& proc) { return loadStockPresetRecord (proc, record); });
    EXPECT_EQ (label, "Spinning Springs (Pine)");
    EXPECT_EQ (p.patchName, "Spinning Springs (Pine)");
    EXPECT_EQ (p.modules.size(), source.modules.size());
    EXPECT_EQ (p.findModule (p.getModuleIds().front())->x, 123);
    p.keepTrimsAfterGenerate = false;
    loadStockPresetRecord (p, record);
    EXPECT_TRUE (p.keepTrimsAfterGenerate);

    // A damaged archive gives no label; the generator then names the patch "Generated".
    const char junk[] = "PK\x03\x04 not really a zip";
    const StockPresetRecord broken { "Broken", junk, (std::uint32_t) sizeof (junk), "FX" };
    EXPECT_EQ (p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& proc) { return loadStockPresetRecord (proc, broken); }),
               "Generated");
}
