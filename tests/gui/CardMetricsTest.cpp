// The measured card size (which the patch generators lay out by) is the size
// the canvas draws, for every registered type, open and collapsed.

#include "CanvasTestSupport.h"
#include "engine/CardMetrics.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale::test;

TEST (CardMetrics, MeasuredSizeIsTheDrawnSizeForEveryType)
{
    for (const auto& entry : getModuleRegistry())
    {
        CanvasRig rig;
        const int id = rig.processor.addModule (entry.info.id, 0, 0);
        if (id < 0)
            continue; // some types cannot be added on their own (nesting limits)
        rig.canvas.rebuildCards();
        auto& card = rig.card (id);
        EXPECT_EQ (card.layoutContent (true), card.getHeight()) << entry.info.id;
        EXPECT_EQ (card.getWidth(), brimvale::measureCardWidth (entry.info, rig.processor.findModule (id)->module.get()))
            << entry.info.id;

        rig.processor.findModule (id)->collapsed = true;
        card.relayout();
        EXPECT_EQ (card.layoutContent (true), card.getHeight()) << entry.info.id << " collapsed";
    }
}
