// Every hosted card whose processor has an editor opens it in the card's
// full-size view, where it draws itself, and takes it back.

#include "GuiTestSupport.h"

#include "engine/HostedPlugins.h"

using namespace brimvale::test;

TEST (HostedChecklistEditor, EveryHostedEditorOpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editors are components on screen");
    int opened = 0;
    for (const auto& entry : brimvale::plugins::getHostedProcessorFactoryMap())
    {
        const auto& id = entry.first;
        auto processor = brimvale::plugins::createHostedProcessor (id, 48000.0);
        if (processor == nullptr || ! processor->hasEditor())
            continue;
        SCOPED_TRACE (id.toStdString());
        const auto typeId = "plugin." + id;
        expectFullSizeViewShows (typeId.toRawUTF8());
        ++opened;
    }
    EXPECT_GE (opened, 40) << "every sub-instrument was walked";
}
