// Opaltone's window: the bank's voices to pick from, kept up with the processor.

#include "GuiTestSupport.h"
#include "hosted/opaltone/OpaltoneProcessor.h"

using namespace brimvale;

namespace
{
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child))
            return found;
    return nullptr;
}
} // namespace

TEST (OpaltoneEditor, PicksBankVoicesAndFollowsTheProcessor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_opaltone::OPLTAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto* voices = findChild<juce::ComboBox> (*editor);
    ASSERT_NE (voices, nullptr);
    EXPECT_EQ (voices->getNumItems(), 32);
    EXPECT_EQ (voices->getItemText (0), "01 INIT VOICE");

    const auto playing = [&] {
        for (auto* child : editor->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getText().startsWith ("Playing"))
                return label->getText();
        return juce::String();
    };
    EXPECT_EQ (playing(), "Playing: SUITCASE") << "a new instance plays the starter voice";

    voices->setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.getSelectedBankVoice(), 4);
    EXPECT_EQ (processor.getCurrentVoice(), processor.getBank()[4]);

    // Changes made elsewhere reach the window through the change message.
    auto voice = brvl_opaltone::makeInitVoice();
    voice[145] = 'X';
    processor.setCurrentVoice (voice);
    processor.selectBankVoice (7);
    processor.setCurrentVoice (voice);
    test::drainMessages();
    EXPECT_EQ (playing(), "Playing: XNIT VOICE");
    EXPECT_EQ (voices->getSelectedItemIndex(), 7);
}
