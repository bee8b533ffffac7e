// The hosted card swaps run after the asking card's own event handling.

#include "CanvasTestSupport.h"
#include "GuiTestSupport.h"

using namespace brimvale::test;

TEST (HostedSwaps, ActionsRunLaterAndLeaveAnUnsuitableModuleAlone)
{
    CanvasRig rig;
    const int osc = rig.add ("osc.basic", 0, 0);
    const int out = rig.add ("io.audioOut", 400, 0);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();
    juce::Component::SafePointer<ModuleComponent> before (&rig.card (osc));

    rig.canvas.explodeToPatchLater (osc);
    rig.canvas.replaceWithPluginCardLater (osc);
    EXPECT_EQ (before.getComponent(), &rig.card (osc)); // nothing yet

    rig.canvas.runPostedSteps();
    EXPECT_EQ (before.getComponent(), nullptr); // the cards were rebuilt
    EXPECT_NE (rig.canvas.findCard (osc), nullptr);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
    EXPECT_EQ (rig.processor.patchName, "Init");
}

TEST (HostedSwaps, ActionPostedForACanvasThatIsGoneDoesNothing)
{
    BrimvaleZuzaderAudioProcessor processor;
    const int osc = processor.addModule ("osc.basic", 0, 0);
    const auto before = processor.writePatchXml (false, nullptr)->toString();
    {
        PatchCanvas canvas (processor);
        canvas.rebuildCards();
        canvas.explodeToPatchLater (osc);
        canvas.replaceWithPluginCardLater (osc);
    }
    // Whatever was posted runs now, if anything is left: it must neither
    // touch the freed canvas nor change the patch.
    drainMessages();
    EXPECT_NE (processor.findModule (osc), nullptr);
    EXPECT_EQ (processor.writePatchXml (false, nullptr)->toString(), before);
}

TEST (HostedSwaps, PlainCardsOfferNeitherFullSizeNorToPatch)
{
    CanvasRig rig;
    const int osc = rig.add ("osc.basic", 0, 0);
    rig.canvas.rebuildCards();
    EXPECT_FALSE (rig.card (osc).canExplodeToPatch());
    EXPECT_FALSE (rig.card (osc).canShowFullSize());
}
