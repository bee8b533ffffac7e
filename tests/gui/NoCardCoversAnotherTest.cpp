// Every place that lays out a group of cards on its own leaves no card over
// another, measured as the canvas draws them: each hosted instrument's split
// of its card and its patch version, each drop that adds a card with its
// Audio Out, each generator engine and patch tool, the carried presets, the
// Init patch and every example patch.

#include "CanvasTestSupport.h"
#include "engine/CardMetrics.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "generators/PatchGenerators.h"
#include "generators/StockPresets.h"

#include <functional>

using namespace brimvale::test;

namespace
{
// "a over b" for each pair of drawn cards that overlap.
std::vector<std::string> overlapsOnCanvas (CanvasRig& rig)
{
    // The cards are rebuilt first, so that the bounds read below belong to the patch as it is now.
    rig.canvas.rebuildCards();
    struct Drawn
    {
        juce::String type;
        juce::Rectangle<int> bounds;
    };
    std::vector<Drawn> drawn;
    // A module without type information or without a card on the canvas has nothing drawn to
    // compare, so it is left out.
    for (int id : rig.processor.getModuleIds())
    {
        auto* instance = rig.processor.findModule (id);
        auto* card = rig.canvas.findCard (id);
        if (instance == nullptr || instance->info == nullptr || card == nullptr)
            continue;
        drawn.push_back ({ instance->info->id, card->getBounds() });
    }
    // Starting j after i takes each pair once and no card against itself. Rectangles that only
    // share an edge do not intersect, so cards placed side by side without a gap pass.
    std::vector<std::string> found;
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].bounds.intersects (drawn[j].bounds))
                found.push_back ((drawn[i].type + " " + drawn[i].bounds.toString() + " and " + drawn[j].type + " "
                                  + drawn[j].bounds.toString())
                                     .toStdString());
    return found;
}

// One way of laying out a patch: the name identifies it in a failure, and the function carries it
// out on the processor it is given.
struct Case
{
    std::string name;
    std::function<void (BrimvaleZuzaderAudioProcessor&)> build;
};

// Collects the cases without running them. The functions are called long after these loops have
// ended, so they capture ids, factories and indexes by value instead of referring to the loop
// variables.
std::vector<Case> layoutCases()
{
    using namespace brimvale::plugins;
    std::vector<Case> cases;
    cases.push_back ({ "the Init patch", [] (BrimvaleZuzaderAudioProcessor& p) { p.initialisePatch(); } });

    for (const auto& entry : getPluginEntries())
    {
        const auto name = entry.name.toStdString();
        const auto pluginId = entry.id;
        cases.push_back ({ name + " dropped", [pluginId] (BrimvaleZuzaderAudioProcessor& p) {
                              // The patch is emptied first, so only the dropped card and what the
                              // drop adds with it are measured.
                              p.clearPatch();
                              p.addModuleAndAutoWire (pluginId, { 60, 60 });
                          } });
        // A plug-in without a converter cannot be turned into a patch, so it gets the drop case
        // alone.
        if (! entry.patchConverter)
            continue;
        cases.push_back ({ name + " split", [pluginId] (BrimvaleZuzaderAudioProcessor& p) {
                              p.clearPatch();
                              const int card = p.addModuleAndAutoWire (pluginId, { 60, 60 });
                              EXPECT_GE (card, 0);
                              p.explodeToPatch (card);
                          } });
        const auto converter = entry.patchConverter;
        const auto* record = findHostedPluginRecord (pluginId);
        // The wiring has to know whether the patch is an effect. A plug-in without a record counts
        // as none.
        const bool isEffect = record != nullptr && record->category == 3;
        cases.push_back ({ name + " patch version", [pluginId, converter, isEffect] (BrimvaleZuzaderAudioProcessor& p) {
                              // The converter reads from a separate instance of the plug-in, which
                              // lives only as long as this case. If it cannot be created, the
                              // assertion leaves this function only, and the other cases still
                              // run.
                              auto hosted = createHostedProcessor (pluginId, 48000.0);
                              ASSERT_NE (hosted, nullptr);
                              // The builder places and wires the cards in the processor it is
                              // handed, and returns the name for the finished patch.
                              p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& target) {
                                  const auto ports = converter (target, *hosted, { 60, 60 });
                                  target.wirePatchPorts (ports, isEffect);
                                  return ports.name;
                              });
                          } });
    }

    for (const auto& category : brimvale::presets::getCategoryEngines())
        for (const auto& engine : category.engines)
        {
            const auto factory = engine.factory;
            cases.push_back ({ (category.name + " engine " + engine.name).toStdString(),
                               [factory] (BrimvaleZuzaderAudioProcessor& p) {
                                   // An engine may lack a factory, and a factory may return an
                                   // empty function; in both cases nothing is built. The argument
                                   // is the same in each run, so a failing case can be repeated
                                   // with the same call.
                                   if (auto build = factory ? factory (1) : brimvale::presets::BuildFunction())
                                       p.buildGeneratedPatch (build);
                               } });
        }
    for (const auto& generator : brimvale::presets::getGenerators())
    {
        const auto factory = generator.makeBuilder;
        cases.push_back ({ ("generator " + generator.name).toStdString(), [factory] (BrimvaleZuzaderAudioProcessor& p) {
                              if (auto build = factory ? factory (1) : brimvale::presets::BuildFunction())
                                  p.buildGeneratedPatch (build);
                          } });
    }
    for (const auto& tool : brimvale::presets::getPatchTools())
    {
        const auto apply = tool.apply;
        cases.push_back ({ ("tool " + tool.name + " on the Init patch").toStdString(),
                           [apply] (BrimvaleZuzaderAudioProcessor& p) {
                               // Tools work on a patch that already exists, so each one gets the
                               // Init patch to start from.
                               p.initialisePatch();
                               const BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
                               if (apply)
                                   apply (p, 1);
                           } });
    }
    for (int i = 0; i < brimvale::presets::stockPresetCount; ++i)
        cases.push_back ({ std::string ("preset ") + brimvale::presets::stockPresetRows[i].name,
                           [i] (BrimvaleZuzaderAudioProcessor& p) { brimvale::presets::loadStockPreset (p, i); } });

    // Reads the folder itself, without its subfolders, when the test runs, so a new example is
    // covered as soon as it is saved there.
    for (const auto& file : juce::File (BRIMVALE_TEST_SOURCE_DIR)
                                .getChildFile ("examples")
                                .findChildFiles (juce::File::findFiles, false, "*.brim"))
        cases.push_back ({ "examples/" + file.getFileName().toStdString(),
                           [file] (BrimvaleZuzaderAudioProcessor& p) { EXPECT_TRUE (p.loadPatchFile (file)); } });
    return cases;
}
} // namespace

// Builds each case in a fresh rig, so no cards are left over from the one before, and reports
// every overlapping pair without stopping at the first.
TEST (NoCardCoversAnother, InAnySplitGeneratorPresetDropOrExample)
{
    const auto cases = layoutCases();
    // Guards against lists that come up empty, with which the loop would pass having checked next
    // to nothing.
    ASSERT_GT (cases.size(), 100u);
    for (const auto& c : cases)
    {
        // Adds the case name to any failure below, including those raised inside the build
        // function.
        SCOPED_TRACE (c.name);
        CanvasRig rig;
        {
            // The inner block ends the batch before the cards are measured, so the edits are
            // complete by then. The tool cases open a second batch inside this one.
            const BrimvaleZuzaderAudioProcessor::EditBatch batch (rig.processor);
            c.build (rig.processor);
        }
        for (const auto& overlap : overlapsOnCanvas (rig))
            ADD_FAILURE() << overlap;
    }
}

// Cards are placed apart by their measured rectangles: for every type, open
// and collapsed, the one the canvas draws, or at most the 4 px gap of an
// extra content the module asks room for but does not make taller.
TEST (NoCardCoversAnother, PlacementMeasuresEachCardAsTheCanvasDrawsIt)
{
    // Goes through the registry, so a newly registered type is measured without being added here.
    for (const auto& entry : getModuleRegistry())
    {
        CanvasRig rig;
        const int id = rig.processor.addModule (entry.info.id, 30, 40);
        // A type that cannot be added has no card to measure.
        if (id < 0)
            continue;
        // Measured before the canvas first builds the card, as a placement does.
        for (const bool collapsed : { false, true })
        {
            // The state is set on the module before measuring, since both the measured size and
            // the drawn one depend on it.
            rig.processor.findModule (id)->collapsed = collapsed;
            rig.processor.findModule (id)->module->learnExtraContentSize();
            const auto measured = brimvale::measureCardBounds (*rig.processor.findModule (id));
            rig.canvas.rebuildCards();
            const auto drawn = rig.card (id).getBounds();
            // The measured rectangle is given the drawn height, so this line compares position and
            // width only. The two checks below take the height: for a card drawn 200 px high, a
            // measured 200 to 204 passes. Less would let a neighbour be placed over the card.
            EXPECT_EQ (measured.withHeight (drawn.getHeight()).toString(), drawn.toString())
                << entry.info.id << (collapsed ? " collapsed" : "");
            EXPECT_GE (measured.getHeight(), drawn.getHeight()) << entry.info.id << (collapsed ? " collapsed" : "");
            EXPECT_LE (measured.getHeight(), drawn.getHeight() + 4) << entry.info.id << (collapsed ? " collapsed" : "");
        }
    }
}
