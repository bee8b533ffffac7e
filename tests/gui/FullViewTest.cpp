// The full-size view of a card's hosted editor: it borrows the component,
// fits it into the window and always gives it back.

#include "GuiTestSupport.h"

using namespace brimvale::test;
using FullView = BrimvaleZuzaderAudioProcessorEditor::PluginFullView;

namespace
{
struct Lent : juce::Component, brimvale::plugins::PluginEditorLender
{
    juce::Component editor;
    int returns = 0;
    juce::Component* lendEditor() override { return &editor; }
    void takeEditorBack() override { ++returns; }
    bool canLend() const override { return true; }
};
} // namespace

TEST (FullView, TheFitRule)
{
    const auto t = FullView::fitTransform (400, 300, 1200, 700);
    const auto topLeft = juce::Point<float> (0.0f, 0.0f).transformedBy (t);
    const auto bottomRight = juce::Point<float> (400.0f, 300.0f).transformedBy (t);
    EXPECT_NEAR (t.mat00, 700.0f / 300.0f, 1.0e-5f);
    EXPECT_NEAR (topLeft.x, (1200.0f - 400.0f * 700.0f / 300.0f) / 2.0f, 1.0e-3f);
    EXPECT_NEAR (topLeft.y, 0.0f, 1.0e-4f);
    EXPECT_NEAR (bottomRight.y, 700.0f, 1.0e-3f);

    // A component of 0 x 0 counts as 1 x 1.
    const auto tiny = FullView::fitTransform (0, 0, 200, 100);
    EXPECT_NEAR (tiny.mat00, 100.0f, 1.0e-4f);
}

TEST (FullView, FollowsAResizedEditorAndReturnsItOnce)
{
    Lent lender;
    lender.editor.setSize (400, 300);
    int returnsAsked = 0;
    auto view = std::make_unique<FullView> (lender, lender.editor, [&returnsAsked] { ++returnsAsked; });
    view->setSize (1200, 700);
    EXPECT_EQ (view->getStage().getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (view->getReturnButton().getBounds(), juce::Rectangle<int> (1104, 4, 92, 20));

    // The button keeps a strip of its own; the editor is fitted and centred in
    // the 1200 x 672 below it, never under the button and never past the view.
    const auto shown = view->getStage().getBoundsInParent().toFloat();
    EXPECT_NEAR (shown.getY(), 28.0f, 1.0f);
    EXPECT_NEAR (shown.getBottom(), 700.0f, 1.0f);
    EXPECT_NEAR (shown.getWidth(), 400.0f * 672.0f / 300.0f, 2.0f);
    EXPECT_NEAR (shown.getCentreX(), 600.0f, 1.0f);
    EXPECT_FALSE (shown.intersects (view->getReturnButton().getBounds().toFloat()));

    // A wide editor touches both sides and sits in the middle of the rest.
    lender.editor.setSize (1200, 100);
    view->checkSize();
    const auto wide = view->getStage().getBoundsInParent().toFloat();
    EXPECT_NEAR (wide.getX(), 0.0f, 1.0f);
    EXPECT_NEAR (wide.getRight(), 1200.0f, 1.0f);
    EXPECT_NEAR (wide.getCentreY(), 28.0f + 672.0f / 2.0f, 1.0f);
    lender.editor.setSize (400, 300);
    view->checkSize();

    lender.editor.setSize (800, 300);
    view->checkSize();
    EXPECT_EQ (view->getStage().getBounds(), juce::Rectangle<int> (0, 0, 800, 300));

    view->getReturnButton().onClick();
    EXPECT_EQ (returnsAsked, 1);
    view->returnEditor();
    view->returnEditor();
    view.reset();
    EXPECT_EQ (lender.returns, 1) << "returned once, even when deleted afterwards";
}

TEST (FullView, AComponentDeletedElsewhereClosesTheView)
{
    Lent lender;
    auto doomed = std::make_unique<juce::Component>();
    doomed->setSize (100, 100);
    int returnsAsked = 0;
    FullView view (lender, *doomed, [&returnsAsked] { ++returnsAsked; });
    doomed.reset();
    view.checkSize();
    EXPECT_EQ (returnsAsked, 1);
    view.returnEditor();
    EXPECT_EQ (lender.returns, 0) << "nothing left to return";
}

TEST (FullView, TheEditorTakesTheHostedEditorsSizeAndGivesItBack)
{
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule (lenderType, 100, 100);
    e.canvas.rebuildCards();
    e.setSize (1000, 600);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    EXPECT_EQ (e.getWidth(), 400);
    EXPECT_EQ (e.getHeight(), 300 + FullView::returnStripHeight) << "the editor's size and the return strip";
    auto* view = e.fullView.get();
    e.canvas.onOpenFullView (card);
    EXPECT_EQ (e.fullView.get(), view) << "one view at a time";

    // The keyboard strip keeps its real size at the bottom; the view fills the rest.
    EXPECT_TRUE (e.keyboard->getTransform().isIdentity());
    EXPECT_EQ (e.keyboard->getBounds(), juce::Rectangle<int> (0, 278, 400, 50));
    EXPECT_EQ (e.fullView->getBounds(), juce::Rectangle<int> (0, 0, 400, 278));

    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 600);
    auto* content = e.canvas.findCard (card)->extraContent.get();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getNumChildComponents(), 1) << "the hosted editor is back in its card";

    // Closing the window with the view open gives it back as well.
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    rig.editor.reset();
}

TEST (FullView, ACardWithoutALenderOpensNothing)
{
    EditorRig rig;
    const int osc = rig.p().addModule ("osc.basic", 100, 100);
    rig.e().canvas.rebuildCards();
    rig.e().openFullView (osc);
    rig.e().openFullView (12345);
    EXPECT_EQ (rig.e().fullView, nullptr);
}
