// The hosted card's editor holder: it shows the processor's editor on the
// card, lends it to the full-size view and takes it back, and keeps the card's
// editor size in step with the editor.

#include "GuiTestSupport.h"
#include "HostedTestSupport.h"
#include "hosting/HostedEditorHolder.h"

using namespace brimvale::plugins;
using brimvale::test::ProbeHostedProcessor;
using FullView = BrimvaleZuzaderAudioProcessorEditor::PluginFullView;

namespace
{
struct SmallEditor : juce::AudioProcessorEditor
{
    SmallEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
};

struct EditorProbe : ProbeHostedProcessor
{
    EditorProbe() : ProbeHostedProcessor (stereo()) {}
    bool hasEditor() const override { return withEditor; }
    juce::AudioProcessorEditor* createEditor() override { return new SmallEditor (*this, 50, 20); }
    bool withEditor = true;
};

struct HolderRig
{
    explicit HolderRig (bool withEditor = true)
    {
        hosted = makeHostedPluginInfo ("coilhall");
        hosted.createProcessor = [withEditor] {
            auto* p = new EditorProbe();
            p->withEditor = withEditor;
            return (juce::AudioProcessor*) p;
        };
        descriptor = makeHostedModuleInfo (hosted);
        card = std::make_unique<HostedPluginModule> (hosted);
        card->info = &descriptor;
    }

    HostedEditorHolder* makeHolder()
    {
        content = card->createExtraContentComponent();
        return dynamic_cast<HostedEditorHolder*> (content.get());
    }

    HostedPluginInfo hosted;
    ModuleInfo descriptor;
    std::unique_ptr<HostedPluginModule> card;
    std::unique_ptr<juce::Component> content;
};
} // namespace

TEST (HostedEditorHolder, ShowsTheEditorAndSizesTheCardFromIt)
{
    HolderRig rig;
    auto* holder = rig.makeHolder();
    ASSERT_NE (holder, nullptr);
    ASSERT_NE (holder->getEditor(), nullptr);
    EXPECT_EQ (holder->getBounds().getWidth(), 50);
    EXPECT_EQ (holder->getBounds().getHeight(), 20);
    EXPECT_EQ (holder->getEditor()->getParentComponent(), holder);
    EXPECT_EQ (rig.card->getEditorWidth(), 100);
    EXPECT_EQ (rig.card->getEditorHeight(), 40);
    EXPECT_EQ (rig.card->getExtraContentWidth(), 120);
    EXPECT_EQ (rig.card->getExtraContentHeight(), 40);
    EXPECT_TRUE (holder->canLend());

    // The editor resizes itself: the card follows after the posted refresh.
    int refreshes = 0;
    holder->refreshAllControls = [&refreshes] { ++refreshes; };
    holder->getEditor()->setSize (640, 380);
    EXPECT_EQ (rig.card->getEditorWidth(), 640);
    EXPECT_EQ (rig.card->getEditorHeight(), 380);
    EXPECT_EQ (refreshes, 0);
    brimvale::test::drainMessages();
    EXPECT_EQ (refreshes, 1);

    // A card whose module went first: resizing touches nothing, the holder is still fine.
    rig.card.reset();
    holder->getEditor()->setSize (300, 200);
    brimvale::test::drainMessages();
    rig.content.reset();
}

TEST (HostedEditorHolder, LendsToTheFullSizeViewAndTakesItBack)
{
    HolderRig rig;
    auto* holder = rig.makeHolder();
    ASSERT_NE (holder, nullptr);
    auto* editor = holder->getEditor();

    holder->takeEditorBack(); // nothing lent: nothing happens
    EXPECT_EQ (editor->getParentComponent(), holder);

    auto* lent = holder->lendEditor();
    ASSERT_EQ (lent, editor);
    EXPECT_TRUE (holder->isLent());
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    EXPECT_EQ (holder->lendEditor(), nullptr); // once

    {
        int closeAsked = 0;
        FullView view (*holder, *lent, [&closeAsked] { ++closeAsked; });
        view.setSize (1000, 400);
        EXPECT_EQ (editor->getParentComponent(), &view.getStage());
        EXPECT_FALSE (view.getStage().getTransform().isIdentity());
    }
    // Closing the view handed it back, unscaled, at the card's corner.
    EXPECT_FALSE (holder->isLent());
    EXPECT_EQ (editor->getParentComponent(), holder);
    EXPECT_TRUE (editor->getTransform().isIdentity());
    EXPECT_EQ (editor->getPosition(), juce::Point<int>());
    EXPECT_TRUE (editor->isVisible());

    // The holder goes while its editor is lent: the editor leaves the view
    // and the processor no longer has an active editor.
    auto processor = rig.card->getHostedProcessor();
    auto* again = holder->lendEditor();
    ASSERT_NE (again, nullptr);
    juce::Component stage;
    stage.addAndMakeVisible (again);
    rig.content.reset();
    EXPECT_EQ (stage.getNumChildComponents(), 0);
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}

TEST (HostedEditorHolder, WithoutAWindowTheCardHasATextOrNoContent)
{
    HolderRig none (false);
    EXPECT_EQ (none.card->createExtraContentComponent(), nullptr);
    EXPECT_EQ (none.card->getExtraContentHeight(), 0);

    // An editor that is already open elsewhere gives none here.
    HolderRig busy;
    std::unique_ptr<juce::AudioProcessorEditor> elsewhere (busy.card->getHostedProcessor()->createEditorIfNeeded());
    auto* holder = busy.makeHolder();
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (holder->getEditor(), nullptr);
    EXPECT_EQ (holder->getWidth(), 300);
    EXPECT_EQ (holder->getHeight(), 60);
    EXPECT_EQ (holder->lendEditor(), nullptr);
    juce::Image image (juce::Image::ARGB, 300, 60, true);
    juce::Graphics g (image);
    holder->paint (g);
    int inked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (inked, 20); // the "no window" text
    busy.content.reset();
    busy.card->getHostedProcessor()->editorBeingDeleted (elsewhere.get());
}
