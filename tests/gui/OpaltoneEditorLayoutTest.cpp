// Opaltone's window laid out on its 1180 x 594 design: the header, the
// operator card, envelopes, algorithm, operator and global panels and the
// keyboard where the design puts them, letterboxed at the smallest size; and
// a voice saved into slot 7 of a file with two dumps and a trailer.

#include "GuiTestSupport.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <set>

using namespace brimvale::test;
using brvl_opaltone::OpaltoneEditor;
using brvl_opaltone::OPLTAudioProcessor;
namespace oplt = brvl_opaltone::oplt;

namespace
{
// Each test builds its own Rig, so no bank, edit or alert carries over from another test. The
// editor pointer is a borrowed, typed view of what created owns. It is null when the processor
// hands back nothing or some other editor type, which is why the tests assert it before using it.
struct Rig
{
    // Members are initialised in the order they are declared, so processor exists before its
    // editor is made and created is filled before it is cast. Destruction runs backwards, which
    // takes the editor down while its processor is still alive. Keep the declaration order.
    Rig() : created (processor.createEditorIfNeeded()), editor (dynamic_cast<OpaltoneEditor*> (created.get())) {}
    OPLTAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    OpaltoneEditor* editor;
};
} // namespace

TEST (OpaltoneEditorLayout, TheDesignRowsStandWhereTheyBelongAndScaleTogether)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    // At exactly the design size the scale is 1.
    e.setSize (1180, 594);
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* what;
        juce::Component* c;
        R bounds;
    };
    const Case cases[] = {
        { "LCD", &e.display, { 792, 8, 380, 78 } },
        { "OP1 button", &e.operatorButtons[0], { 14, 122, 65, 34 } },
        { "OP1 level", e.outputKnobs[0].get(), { 82, 122, 34, 34 } },
        { "OP2 button", &e.operatorButtons[1], { 122, 122, 65, 34 } },
        { "OP3 level", e.outputKnobs[2].get(), { 298, 122, 34, 34 } },
        { "OP4 button", &e.operatorButtons[3], { 14, 162, 65, 34 } },
        { "operator card", &e.outputCard, { 8, 94, 330, 106 } },
        { "envelopes", &e.envelopeView, { 8, 208, 330, 122 } },
        { "algorithm card", &e.algorithmCard, { 8, 338, 330, 168 } },
        { "operator panel", e.operatorPanels[0].get(), { 346, 94, 826, 236 } },
        { "global panel", e.globalPanel.get(), { 346, 338, 826, 168 } },
        { "keyboard", e.keyboard.get(), { 8, 514, 1164, 72 } },
        { "effects page", e.effectsPanel.get(), { 8, 94, 1164, 412 } },
    };
    // The bounds are relative to each component's parent, in design units.
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;
    struct Left
    {
        const char* what;
        juce::Component* c;
        int x, width;
    };
    // Listed from right to left along the top row. The gaps follow from the numbers: FILE ends at
    // 672 + 70 = 742, 6 before the chevron at 748, and INIT ends at 606 + 58 = 664, 8 before FILE.
    for (const auto& c : { Left { "chevron", &e.romButton, 748, 34 }, Left { "FILE", &e.fileButton, 672, 70 },
                           Left { "INIT", &e.initButton, 606, 58 }, Left { ">", &e.nextButton, 564, 32 },
                           Left { "<", &e.previousButton, 528, 32 } })
    {
        EXPECT_EQ (c.c->getX(), c.x) << c.what;
        EXPECT_EQ (c.c->getWidth(), c.width) << c.what;
        EXPECT_EQ (c.c->getY(), 8) << c.what;
        EXPECT_EQ (c.c->getHeight(), 32) << c.what;
    }
    // Title, FX, bank and voice boxes fill the row up to "<" with their gaps.
    EXPECT_EQ (e.fxButton.getX(), e.title.getRight() + 6);
    EXPECT_EQ (e.bankBox.getX(), e.fxButton.getRight() + 10);
    EXPECT_EQ (e.bankBox.getWidth(), 140);
    EXPECT_EQ (e.programBox.getX(), e.bankBox.getRight() + 6);
    // 522 leaves 6 before the "<" button at 528.
    EXPECT_EQ (e.programBox.getRight(), 522);

    // At the smallest window the design scales by 480 / 594, centred: about 3 px each side.
    e.setSize (960, 480);
    // The first child holds the whole design and carries the scale. The smaller ratio wins: 960 /
    // 1180 is 0.814 and 480 / 594 is 0.808, so the height decides and the spare width is split in
    // two.
    const auto t = e.getChildComponent (0)->getTransform();
    EXPECT_NEAR (t.mat00, 480.0f / 594.0f, 1e-5f);
    EXPECT_NEAR (t.mat11, 480.0f / 594.0f, 1e-5f);
    EXPECT_NEAR (t.mat02, (960.0f - 1180.0f * 480.0f / 594.0f) / 2.0f, 1e-3f);
    EXPECT_NEAR (t.mat02, 3.23f, 0.01f);
    EXPECT_NEAR (t.mat12, 0.0f, 1e-3f);
    EXPECT_EQ (e.display.getBounds(), R (792, 8, 380, 78)) << "the design itself does not move";

    const auto snapshot = e.createComponentSnapshot (e.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u) << "not one flat colour";
}

TEST (OpaltoneEditorLayout, SavingIntoSlotSevenChangesOnlyThatSlotAndItsChecksumInPlace)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    ASSERT_NE (rig.editor, nullptr);
    TemporaryFolder folder;
    oplt::Bank first {}, second {};
    juce::Random random (77);
    // The fixed seed gives the same banks on every run. Values stay below 128 because SysEx data
    // bytes have seven bits.
    for (auto* bank : { &first, &second })
        for (auto& b : *bank)
            b = (juce::uint8) random.nextInt (128);
    auto bytes = oplt::makeBankSysEx (first);
    const auto next = oplt::makeBankSysEx (second);
    bytes.append (next.getData(), next.getSize());
    const juce::uint8 trailer[] = { 0xf0, 0x43, 0x10, 0x7f, 0xf7, 0x00, 0x55 };
    bytes.append (trailer, sizeof (trailer));
    const auto file = folder.folder.getChildFile ("two.syx");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // The voice to save comes from the processor, not from the random bank, so slot 7 is bound to
    // change.
    rig.processor.selectBankVoice (0, 3);
    // Slots count from 0 here and from 1 in the alert: 6 is slot 7.
    rig.editor->saveVoiceIntoSlot (file, 6, "Organ");
    EXPECT_EQ (rig.editor->lastAlert(), "Saved: \"Organ\" written to slot 7 of\ntwo.syx");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    ASSERT_EQ (after.getSize(), bytes.getSize());
    const auto* a = static_cast<const juce::uint8*> (after.getData());
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // After a 6-byte header each packed voice takes 128 bytes, so slot 7 covers bytes 774 to 901.
    // The checksum follows the 4096 data bytes, at 4102.
    const size_t slotStart = 6 + 6 * 128, slotEnd = slotStart + 128, checksum = 6 + 4096;
    int changed = 0;
    // Every byte of both dumps and the trailer is compared. Bytes inside the slot are only
    // counted, and the checksum is judged on its own below.
    for (size_t i = 0; i < after.getSize(); ++i)
    {
        if (i >= slotStart && i < slotEnd)
            changed += a[i] != b[i] ? 1 : 0;
        else if (i != checksum)
            ASSERT_EQ (a[i], b[i]) << "byte " << i << " lies outside slot 7 of the first dump";
    }
    EXPECT_GT (changed, 0);
    // The checksum brings the sum of the data bytes to a multiple of 128. With a sum of 300, 256 -
    // 300 is -44, whose low seven bits are 84, and 300 + 84 = 384 = 3 x 128.
    EXPECT_EQ (a[checksum], (juce::uint8) ((0x100 - [&] {
                                                int sum = 0;
                                                for (size_t i = 6; i < 6 + 4096; ++i)
                                                    sum += a[i];
                                                return sum;
                                            }()) & 0x7f));
    oplt::Bank read;
    ASSERT_TRUE (oplt::findBankSysEx (after.getData(), after.getSize(), read));
    EXPECT_EQ (brvl_opaltone::vcedName (oplt::voiceFromBank (read, 6)).trim(), "Organ");
    // Written through a temporary file beside it, which is gone again.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}
