// PinecrestFX's window: it opens in the card's full-size view, lays its
// controls on the rows it keeps at 240 pixels, binds every control to its
// parameter with as many items as the choice has, and redraws its drive
// curve and envelope shape from the values.

#include "GuiTestSupport.h"
#include "hosted/pinecrestfx/PinecrestFXEditor.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_pinecrestfx::PinecrestFXAudioProcessor;
using Editor = brvl_pinecrestfx::PinecrestFXAudioProcessorEditor;

namespace
{
void setPlain (PinecrestFXAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (PinecrestFXEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.pinecrestfx", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    EXPECT_TRUE (colours.count (0xff1d2127) > 0) << "the dark background";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (PinecrestFXEditor, ControlsSitOnTheirRowsAndMatchTheirParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    PinecrestFXAudioProcessor p;
    Editor editor (p);
    EXPECT_EQ (editor.getWidth(), 1116);
    EXPECT_EQ (editor.getHeight(), 240);
    ASSERT_EQ (editor.knobs.size(), 14u);
    for (const auto& k : editor.knobs)
    {
        EXPECT_EQ (k->getY(), 50) << k->getName();
        EXPECT_EQ (k->getHeight(), 95) << k->getName();
        EXPECT_LE (k->getRight(), 1116) << k->getName();
    }
    for (const auto& s : editor.switches)
        EXPECT_EQ (s->getY(), 179);
    for (const auto* name : { "mode", "f_type" })
        for (const auto& b : editor.boxes)
            if (b->getName() == name)
                EXPECT_EQ (b->getY(), 181) << name;
    // A box holds exactly the choice's items, or the attachment's index mapping shifts.
    for (const auto& b : editor.boxes)
    {
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (b->getName()));
        ASSERT_NE (choice, nullptr) << b->getName();
        EXPECT_EQ (b->getNumItems(), choice->choices.size()) << b->getName();
    }
    setPlain (p, "f_type", 2);
    setPlain (p, "mode", 1);
    drainMessages();
    for (const auto& b : editor.boxes)
        if (b->getName() == "f_type")
            EXPECT_EQ (b->getText(), "LP24+");
    for (const auto& k : editor.knobs)
        if (k->getName() == "f_cut")
        {
            k->setValue (500.0, juce::sendNotificationSync);
            EXPECT_NEAR (p.parameters.getRawParameterValue ("f_cut")->load(), 500.0f, 0.5f);
            EXPECT_EQ (k->getTextFromValue (500.0), "500 Hz");
        }
}

TEST (PinecrestFXEditor, TheViewsDrawTheCurrentValues)
{
    PinecrestFXAudioProcessor p;
    brvl_pinecrestfx::PinecrestFXShapeView drive (p, brvl_pinecrestfx::PinecrestFXShapeView::driveCurve);
    brvl_pinecrestfx::PinecrestFXShapeView envelope (p, brvl_pinecrestfx::PinecrestFXShapeView::envelopeShape);
    const auto gentle = drive.shape();
    setPlain (p, "drive", 1.0f);
    const auto hard = drive.shape();
    ASSERT_EQ (gentle.size(), hard.size());
    EXPECT_GT (hard[8].y, gentle[8].y) << "more drive lifts the low part of the curve";
    setPlain (p, "env_sus", 0.25f);
    const auto shape = envelope.shape();
    EXPECT_EQ (shape.front().y, 0.0f);
    EXPECT_EQ (shape[1].y, 1.0f);
    EXPECT_NEAR (shape[18].y, 0.25f, 1e-6f); // the held sustain
    EXPECT_NEAR (shape.back().x, 1.0f, 1e-5f);
}
