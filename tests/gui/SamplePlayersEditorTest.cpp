// The windows of the two sample players in the full-size view: each comes at
// the size of its record and draws itself, with a sound loaded.

#include "GuiTestSupport.h"
#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/grovelet/GroveletProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;

namespace
{
// The component itself is tested before its children, depth first, so the outermost editor on the
// first matching branch is returned; null means the tree holds none.
juce::AudioProcessorEditor* findEditor (juce::Component& c)
{
    if (auto* e = dynamic_cast<juce::AudioProcessorEditor*> (&c))
        return e;
    for (auto* child : c.getChildren())
        if (auto* e = findEditor (*child))
            return e;
    return nullptr;
}
} // namespace

TEST (SamplePlayersEditor, OpenInTheFullSizeViewAtTheirOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editors are components on screen");
    struct Case
    {
        const char* type;
        int width, height;
    };
    for (const auto& c : { Case { "plugin.grovelet", 480, 560 }, Case { "plugin.frostmote", 900, 650 } })
    {
        SCOPED_TRACE (c.type);
        EditorRig rig;
        auto& e = rig.e();
        const int card = rig.p().addModule (c.type, 100, 100);
        ASSERT_GT (card, 0);
        auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
        ASSERT_NE (hosted, nullptr);
        // 4800 mono samples at the 48000 Hz given below make a tenth of a second of sound.
        auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
        for (int i = 0; i < 4800; ++i)
            sound->setSample (0, i, 0.5f * std::sin (0.06f * (float) i));
        // Only the cast that fits the hosted processor succeeds, so one loop body loads either
        // player through its own call.
        if (auto* g = dynamic_cast<brvl_grovelet::GroveletAudioProcessor*> (hosted->getHostedProcessor().get()))
            g->addSample (sound, 48000.0, {});
        if (auto* f = dynamic_cast<brvl_frostmote::FrostmoteAudioProcessor*> (hosted->getHostedProcessor().get()))
            f->setSample (sound, 48000.0);
        e.canvas.rebuildCards();
        // The surrounding editor is made larger than the bigger of the two windows, 900 by 650.
        e.setSize (1600, 1000);

        e.canvas.onOpenFullView (card);
        ASSERT_NE (e.fullView, nullptr);
        auto* editor = findEditor (*e.fullView);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
        std::set<juce::uint32> colours;
        // Reading every seventh pixel both ways visits about one in 49, and more than three
        // distinct values rule out an empty or evenly filled window.
        for (int y = 0; y < snapshot.getHeight(); y += 7)
            for (int x = 0; x < snapshot.getWidth(); x += 7)
                colours.insert (snapshot.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 3u) << "the window draws itself";

        // The view is checked only after the queued messages have run, so the closing may finish
        // later than the click handler itself.
        e.fullView->getReturnButton().onClick();
        drainMessages();
        EXPECT_EQ (e.fullView, nullptr);
    }
}
