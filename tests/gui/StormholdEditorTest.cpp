// Stormhold's window on its card and in the full-size view: it comes at the
// size of its record and shows the sound it plays.

#include "GuiTestSupport.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;

TEST (StormholdEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.stormhold", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* stormhold = dynamic_cast<brvl_stormhold::StormholdProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (stormhold, nullptr);
    stormhold->changeProgramName (0, "Window Test");
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    EXPECT_EQ (e.getWidth(), 1260);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";

    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
