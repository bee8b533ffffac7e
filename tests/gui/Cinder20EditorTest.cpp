// Cinder20's window: its scaled layout, the program buttons, the patch panel
// list and its refusals, the save flow's second overwrite question and its
// failure message, the kept-effects button, the bound menus, a destroyed
// editor that is never called back, and the card's full-size view.

#include "DrawnTexts.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/cinder20/Cinder20Editor.h"
#include "hosted/cinder20/Cinder20OutsideFiles.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <set>

using namespace brimvale::test;
using namespace brvl_cinder20;

namespace
{
// Holds an editor on a real processor and keeps each warning the editor would show as text. The
// processor is declared before the editor, so it is built first and outlives it.
struct Cinder20EditorRig
{
    Cinder20Processor processor;
    std::unique_ptr<Cinder20Editor> editor;
    std::vector<juce::String> warnings;
    Cinder20EditorRig()
    {
        editor = std::make_unique<Cinder20Editor> (processor);
        // The lambda stores into this rig, so tests compare the exact messages and their number,
        // and no message box has to be closed.
        editor->showWarning = [this] (const juce::String& m) { warnings.push_back (m); };
    }
    ~Cinder20EditorRig()
    {
        // The editor goes first and the queue runs afterwards, so messages it left behind are
        // handled here, while the processor and the warnings list still exist, and do not leak
        // into the next test.
        editor.reset();
        drainMessages();
    }
};

// Tops the panel up to count cables in total, it does not add count more. Only output to input
// pairs are tried, and a refused pair costs nothing because the size is read again before each
// step: with 3 cables present and a count of 3, nothing happens. The refusal text is dropped.
void addCables (Cinder20Processor& p, int count)
{
    juce::String refusal;
    for (int out = 0; out < numJacks && (int) p.getCables().size() < count; ++out)
        for (int in = 0; in < numJacks && (int) p.getCables().size() < count; ++in)
            if (! isInputJack (out) && isInputJack (in))
                p.addCable (out, in, refusal);
}
} // namespace

TEST (Cinder20Editor, LaysOutItsSurfaceAtOneScale)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.getWidth(), 1100);
    EXPECT_EQ (e.getHeight(), 720);
    EXPECT_FLOAT_EQ ((float) rig.processor.uiScale, 1.0f);
    // An assertion that stops the test, because the lines below index up to section 10.
    ASSERT_EQ (e.sections.size(), 15u);
    // The first row, with 8 pixels between neighbours: 0 + 265 + 8 = 273, 273 + 265 + 8 = 546, 546
    // + 176 + 8 = 730. The row ends at 730 + 354 = 1084, the same right edge that section 10 must
    // reach below.
    const int widths[4] = { 265, 265, 176, 354 }, xs[4] = { 0, 273, 546, 730 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e.sections[(size_t) i]->getWidth(), widths[i]) << i;
        EXPECT_EQ (e.sections[(size_t) i]->getX(), xs[i]) << i;
    }
    EXPECT_EQ (e.sections[10]->getRight(), 1084);
    EXPECT_EQ (e.sections[6]->title, "LFO  (MG)");
    EXPECT_EQ (e.controls.size(), 62u); // every parameter has its control

    // Another size keeps the aspect ratio's scale, and a new editor takes it up.
    e.setSize (550, 360);
    // 550 / 1100 and 360 / 720 are both 0.5. The scale is kept in the processor, which is how the
    // next editor can open at 550 wide without being told.
    EXPECT_FLOAT_EQ ((float) rig.processor.uiScale, 0.5f);
    Cinder20Editor again (rig.processor);
    again.showWarning = [] (const juce::String&) {};
    EXPECT_EQ (again.getWidth(), 550);
    // Scales a float holds only near: a window reopens at the size it had,
    // however often (770 x 504 is 0.7 of the design size).
    for (const auto& size : { juce::Point<int> (770, 504), juce::Point<int> (990, 648) })
    {
        // 770 / 1100 is 0.7 and 990 / 1100 is 0.9, neither exact in binary. A product a hair under
        // 770 that was cut off instead of rounded would give 769, and three reopenings in a row
        // would show such a loss adding up.
        e.setSize (size.x, size.y);
        for (int reopen = 0; reopen < 3; ++reopen)
        {
            Cinder20Editor next (rig.processor);
            next.showWarning = [] (const juce::String&) {};
            EXPECT_EQ (next.getWidth(), size.x) << reopen;
            EXPECT_EQ (next.getHeight(), size.y) << reopen;
        }
    }
    rig.processor.uiScale = 1.0f;
}

TEST (Cinder20Editor, SectionsAndControlsCarryTheirTitlesLabelsAndTooltips)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    auto& e = *rig.editor;
    // In the order of the editor's sections, which other tests rely on by index: 6 is the LFO and
    // 10 is VOICES. A section put in between shifts them all.
    const char* titles[] = { "VCO 1", "VCO 2", "VCO MIXER", "PITCH", "HIGH PASS FILTER", "LOW PASS FILTER", "LFO  (MG)",
                             "OUTPUT", "ENVELOPE 1  (EG1)", "ENVELOPE 2  (EG2)", "VOICES", "PATCH PANEL",
                             "EXTERNAL MODULATION", "EXTERNAL SIGNAL PROCESSOR", "LFO SYNC" };
    ASSERT_EQ (e.sections.size(), std::size (titles));
    for (size_t i = 0; i < e.sections.size(); ++i)
        EXPECT_EQ (e.sections[i]->title, titles[i]) << i;

    // Parameter -> label and tooltip; most tooltips are the display name.
    struct Case
    {
        int index;
        const char* label;
        const char* tooltip;
    };
    // A row does not say whether its parameter has a knob or a choice; the loop below tries both
    // kinds.
    const Case cases[] = {
        { pVco1Pw, "Pulse Width", "VCO 1 Pulse Width" },
        { pPitchMg, "LFO Amount",
          "How far the LFO bends the pitch (MG / T.EXT on the original; a cable into TOTAL takes the LFO's place)" },
        { pLpfPeak, "Resonance", "Resonance (PEAK on the original); far up the filter sings on its own" },
        { pLpfEg2, "Env 2 Amount",
          "How far Envelope 2 moves the cutoff (EG2 / EXT on the original; a cable into LPF CUTOFF takes the envelope's place)" },
        { pEspCvAdjust, "CV Tune",
          "How much F-V OUT moves per octave of the pitch the signal processor hears: set it so a patch into a VCO follows "
          "the input in tune (CV ADJUST on the original)" },
        { pPolyVoices, "Poly", "Poly Voices" },
        { pSrc2Amp, "Amp", "Src 2 > Amp" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterId (c.index));
        // Without this flag a parameter that lost its control would pass, since no expectation
        // inside the loop would run for it.
        bool found = false;
        for (const auto& control : e.controls)
        {
            // The cast gives null for a control of another kind, so the null check has to stand
            // before the index is read.
            if (auto* knob = dynamic_cast<CnKnob*> (control.get()); knob != nullptr && knob->parameterIndex == c.index)
            {
                EXPECT_EQ (knob->label, c.label);
                EXPECT_EQ (knob->slider.getTooltip(), c.tooltip);
                found = true;
            }
            if (auto* choice = dynamic_cast<CnChoice*> (control.get()); choice != nullptr && choice->parameterIndex == c.index)
            {
                EXPECT_EQ (choice->label, c.label);
                EXPECT_EQ (choice->menu.getTooltip(), c.tooltip);
                found = true;
            }
        }
        EXPECT_TRUE (found);
    }
    EXPECT_EQ (e.hq.getTooltip(), "High quality: the voices run at twice the sample rate, as measured. Off is lighter on the CPU.");
    EXPECT_EQ (e.wheel.getTooltip(), "The control wheel: CC 1, and -5..+5 V at the WHEEL jack");
}

TEST (Cinder20Editor, ProgramButtonsWrapAndTheMenuNamesTheSound)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    auto& e = *rig.editor;
    rig.processor.setCurrentProgram (0);
    // Calling onClick directly runs the handler before the next line, so no messages need
    // draining. Stepping back from 0 lands on 33, the last of 34 programs, and stepping on from
    // there returns to 0.
    e.previous.onClick();
    EXPECT_EQ (rig.processor.getCurrentProgram(), 33);
    EXPECT_EQ (e.programMenu.getSelectedItemIndex(), 33);
    e.next.onClick();
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);

    // A sound that is not in the bank shows its own name, nothing selected;
    // kept effects show their button until Init.
    Cinder20Program loaded;
    makeInitProgram (loaded);
    loaded.name = "From Elsewhere";
    // The block is sized and zeroed first, so the four bytes copied to offset 32 are its only
    // content. That alone must make the button appear and its tooltip name effect 1. The copy
    // length of 4 leaves out the string's closing zero.
    loaded.effects.setSize ((size_t) effectSectionBytes, true);
    std::memcpy (static_cast<char*> (loaded.effects.getData()) + 32, "lyoC", 4);
    rig.processor.applyProgram (loaded);
    // The list is refreshed by hand here, so the expectations do not depend on when a posted
    // update would arrive.
    e.refreshProgramList();
    EXPECT_EQ (e.programMenu.getSelectedItemIndex(), -1);
    EXPECT_EQ (e.programMenu.getText(), "From Elsewhere");
    EXPECT_TRUE (e.effectsKept.isVisible());
    EXPECT_EQ (e.effectsKept.getTooltip(), "Effects kept for .fxp / .fxb: effect 1");
    e.init.onClick();
    EXPECT_FALSE (e.effectsKept.isVisible());
    EXPECT_EQ (rig.processor.programName, "Init");
}

TEST (Cinder20Editor, PatchPanelListsRefusesAndRemoves)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    auto& e = *rig.editor;
    // Page 1 is the patch page; showing it must also hide the panel page, as both are checked.
    e.showPage (1);
    EXPECT_TRUE (e.patchPageView.isVisible());
    EXPECT_FALSE (e.panelPageView.isVisible());

    e.connectChosenJacks();
    // Comparing the whole list also proves that this is the first and only warning so far.
    EXPECT_EQ (rig.warnings, std::vector<juce::String> { "Pick an output and an input first." });
    // Item ids are the jack number plus 1, because a JUCE combo box uses id 0 for nothing selected
    // and jack 0 could not be chosen otherwise.
    e.fromMenu.setSelectedId (jMgTriOut + 1);
    e.toMenu.setSelectedId (jTotal + 1);
    // Starts from an empty panel so the count below is exact: the first connect adds the cable,
    // the second is refused and leaves the size at 1.
    rig.processor.clearCables();
    e.connectChosenJacks();
    e.connectChosenJacks();
    EXPECT_EQ (rig.processor.getCables().size(), 1u);
    EXPECT_EQ (rig.warnings.back(), "Those two jacks are joined already.");

    struct Case
    {
        int cables, listHeight;
        const char* title;
    };
    // The list fills the 374 pixels of its viewport even with no cables or 12, and grows past it
    // at 13, to 394, so that it can scroll. The page button carries the count, except at 0, where
    // the brackets go too.
    for (const Case c : { Case { 12, 374, "PATCH + MOD (12)" }, Case { 13, 394, "PATCH + MOD (13)" }, Case { 0, 374, "PATCH + MOD" } })
    {
        rig.processor.clearCables();
        addCables (rig.processor, c.cables);
        e.refreshCableList();
        EXPECT_EQ (e.cableList.getHeight(), c.listHeight) << c.cables;
        EXPECT_EQ (e.cableList.getWidth(), 432);
        EXPECT_EQ (e.patchPage.getButtonText(), c.title);
    }
    EXPECT_EQ (e.cableViewport.getHeight(), 374);

    // A release on a row's name keeps it; at its right end it removes it.
    addCables (rig.processor, 3);
    // Copies the cable at index 2. When the row at index 1 is removed, this one moves up into its
    // place, which shows that the right row went and the order was kept.
    const auto second = rig.processor.getCables()[2];
    auto release = [&] (int x, int y) {
        const juce::Point<float> at ((float) x, (float) y);
        e.cableList.mouseUp (mouseEvent (e.cableList, at, at));
    };
    release (60, 45);
    EXPECT_EQ (rig.processor.getCables().size(), 3u);
    // The list is 432 wide, so this releases at x = 422 on the same row as before; only the
    // horizontal position differs between keeping and removing.
    release (e.cableList.getWidth() - 10, 45);
    // Stops the test if the row was not removed, before the next line reads index 1.
    ASSERT_EQ (rig.processor.getCables().size(), 2u);
    EXPECT_EQ (rig.processor.getCables()[1], second);
}

// A list longer than the voices play (only a hand-made preset or state
// holds one) says which of its cables are not played: the rows past the
// 300th read "(not played)" and are drawn in the dim text colour.
TEST (Cinder20Editor, CablesPastThoseTheVoicesPlaySaySo)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    Cinder20Program program;
    makeInitProgram (program);
    // The cables go straight into the program because addCable refuses a pair that is already
    // joined, and all of these are the same pair. With 300 played, this makes 302 rows.
    for (int k = 0; k < maxPlayedCables + 2; ++k)
        program.cables.push_back ({ jMgTriOut, jTotal });
    rig.processor.applyProgram (program);
    auto& list = rig.editor->cableList;
    rig.editor->refreshCableList();
    // Rows count from 0, so the last played one is 299 and the first unplayed one is 300. Testing
    // both sides of that edge catches a limit that is off by one.
    const auto last = (size_t) maxPlayedCables - 1;
    EXPECT_EQ (list.rowText (last), "MG TRI OUT   ->   TOTAL");
    EXPECT_EQ (list.rowText (last + 1), "MG TRI OUT   ->   TOTAL   (not played)");

    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    // Painting goes through the recorder, so each mark's colour is known exactly, without the
    // blended edge pixels that reading the image would give.
    PaintRecorder recorder (image);
    juce::Graphics g (recorder);
    list.paint (g);
    // Gathers the colours of the glyphs whose centre lies in the given row, within 27 pixels of
    // its top. The limit of 100 pixels from the left keeps out whatever is drawn at the row's
    // right end.
    const auto rowColours = [&] (size_t row) {
        std::set<juce::uint32> colours;
        const float top = (float) (CableList::rowHeight * (int) row), bottom = top + 27.0f;
        for (const auto& m : recorder.marks)
            if (m.glyph && m.area.getCentreX() < 100.0f && m.area.getCentreY() > top && m.area.getCentreY() < bottom)
                colours.insert (m.colour.getARGB());
        return colours;
    };
    // Equality with a set of one colour demands both that text was drawn and that no glyph there
    // has another colour.
    EXPECT_EQ (rowColours (last), std::set<juce::uint32> { palette::text });
    EXPECT_EQ (rowColours (last + 1), std::set<juce::uint32> { palette::dimText });
}

TEST (Cinder20Editor, SavingAsksAgainForTheCorrectedNameAndSaysWhenItFails)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    // createTempFile only picks an unused name; the folder itself has to be created on the next
    // line.
    const auto folder = juce::File::createTempFile ("cinder20-save");
    folder.createDirectory();
    const auto existing = folder.getChildFile ("Set.fxb");
    existing.replaceWithText ("keep me");

    int asked = 0;
    // Builds a replacement for the overwrite question that counts itself and replies at once, so
    // the outcome can be checked right after the call. The counter is shared by reference among
    // the replies, while each keeps its own answer.
    auto answer = [&asked] (bool replace) {
        return [&asked, replace] (const juce::File&, std::function<void (bool)> done) {
            ++asked;
            done (replace);
        };
    };
    // The typed Set.txt is free, but for this kind it becomes Set.fxb, which exists. The question
    // must therefore be about the corrected name, and a refusal must leave the old contents alone.
    rig.editor->saveChosenFile (Cinder20SaveKind::fxb, folder.getChildFile ("Set.txt"), answer (false));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    rig.editor->saveChosenFile (Cinder20SaveKind::fxb, folder.getChildFile ("Set.txt"), answer (true));
    EXPECT_EQ (asked, 2);
    // 2745 x 35 = 96075, and with 160 and 2048 the file is 98283 bytes, so "keep me" was replaced
    // in full.
    EXPECT_EQ (existing.getSize(), 160 + 2048 + 2745 * 35);
    EXPECT_EQ (rig.processor.lastFilePath, existing.getFullPathName());
    EXPECT_TRUE (rig.warnings.empty());

    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    // The parent of this path is an ordinary file, so nothing can be created below it. The failure
    // gives one warning, and the remembered path stays that of the last save that worked.
    rig.editor->saveChosenFile (Cinder20SaveKind::preset, blocker.getChildFile ("Pad.cinder20"), answer (true));
    EXPECT_EQ (rig.warnings, std::vector<juce::String> { "The file could not be written there." });
    EXPECT_EQ (rig.processor.lastFilePath, existing.getFullPathName());

    // Loading what was saved: the bank comes back under the file's name.
    rig.processor.bank.resize (2);
    rig.editor->loadChosenFile (existing);
    EXPECT_EQ (rig.processor.bank.size(), 34u);
    EXPECT_EQ (rig.processor.bankName, "Set");
    // The chooser opens in the folder of the last file, or in the user's documents when no path is
    // remembered.
    EXPECT_EQ (Cinder20Editor::chooserStartLocation (existing.getFullPathName()), folder);
    EXPECT_EQ (Cinder20Editor::chooserStartLocation ({}), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    // The kind's extension in place of whatever the name ends in, unless it
    // ends in exactly that: another case is another extension.
    struct Typed
    {
        Cinder20SaveKind kind;
        const char* typed;
        const char* written;
    };
    const auto named = folder.getChildFile ("named");
    named.createDirectory();
    // Each corrected name is new in this folder, so the question must not come up: its answer
    // would be no, and the total stays at 2 below. Presets and banks share one extension, so
    // All.cinder20 is left as typed.
    for (const Typed t : { Typed { Cinder20SaveKind::fxb, "Set.FXB", "Set.fxb" },
                           Typed { Cinder20SaveKind::preset, "My Pad.Cinder20", "My Pad.cinder20" },
                           Typed { Cinder20SaveKind::fxp, "Lead.txt", "Lead.fxp" },
                           Typed { Cinder20SaveKind::fxp, "Bass", "Bass.fxp" },
                           Typed { Cinder20SaveKind::bank, "All.cinder20", "All.cinder20" } })
    {
        rig.editor->saveChosenFile (t.kind, named.getChildFile (t.typed), answer (false));
        EXPECT_TRUE (named.getChildFile (t.written).existsAsFile()) << t.typed;
        // Where the file system ignores case, the existence check would also accept Set.FXB; the
        // remembered path is what pins the exact spelling.
        EXPECT_EQ (rig.processor.lastFilePath, named.getChildFile (t.written).getFullPathName()) << t.typed;
    }
    // Five saves, five files: none was also written under the name as typed.
    EXPECT_EQ (named.findChildFiles (juce::File::findFiles, false).size(), 5);
    EXPECT_EQ (asked, 2);
    folder.deleteRecursively();
}

TEST (Cinder20Editor, ChoicesAndKnobsFollowTheirParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    auto* wave = dynamic_cast<CnChoice*> (rig.editor->controls[0].get());
    ASSERT_NE (wave, nullptr);
    ASSERT_EQ (wave->parameterIndex, pVco1Wave);
    ASSERT_EQ (wave->menu.getNumItems(), 4);
    auto* parameter = rig.processor.parameters.getParameter ("vco1Wave");
    // Four items lie on three steps: 0.4 x 3 = 1.2 selects item 1 and 0.9 x 3 = 2.7 selects item
    // 3. The halfway value 0.5 x 3 = 1.5 goes to item 1, not 2.
    for (const auto [value, item] : { std::pair { 0.4f, 1 }, std::pair { 0.5f, 1 }, std::pair { 0.9f, 3 }, std::pair { 0.0f, 0 } })
    {
        parameter->setValueNotifyingHost (value);
        drainMessages(); // the attachment moves the menu on the message thread
        EXPECT_EQ (wave->menu.getSelectedItemIndex(), item) << value;
    }
    // The other direction, from menu to parameter. The synchronous notification sets the parameter
    // before the call returns, and item 2 of three steps is 2 / 3.
    wave->menu.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter->getValue(), 2.0f / 3.0f);

    // Controls are reached by position here, so the parameter index is checked as well, to notice
    // a changed order.
    auto* pitch = dynamic_cast<CnKnob*> (rig.editor->controls[5].get());
    ASSERT_NE (pitch, nullptr);
    EXPECT_EQ (pitch->parameterIndex, pVco2Pitch);
    EXPECT_TRUE ((bool) pitch->slider.getProperties()["bipolar"]);
    EXPECT_EQ (pitch->slider.getDoubleClickReturnValue(), getParameterDefault (pVco2Pitch));

    // The momentary switch is on exactly while held.
    rig.editor->momentary.setState (juce::Button::buttonDown);
    EXPECT_TRUE (rig.processor.screenSwitchDown.load());
    rig.editor->momentary.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (rig.processor.screenSwitchDown.load());
}

TEST (Cinder20Editor, KnobsAndChoicesFitTheirTextsAcrossTheWholeCell)
{
    // The label over the full width of its control, the knob's value text
    // under it likewise: two long labels side by side ("LFO Amount" and
    // "Env 1 Amount") keep only the 4 pixels between their cells.
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20EditorRig rig;
    for (const int index : { (int) pPitchEg1, (int) pPitchMg, (int) pVco1Wave })
    {
        // Stays null when no control has this index, which the assertion after the loop turns into
        // a failure.
        juce::Component* control = nullptr;
        juce::String label;
        for (auto& c : rig.editor->controls)
        {
            if (auto* knob = dynamic_cast<CnKnob*> (c.get()); knob != nullptr && knob->parameterIndex == index)
                control = knob, label = knob->label;
            if (auto* choice = dynamic_cast<CnChoice*> (c.get()); choice != nullptr && choice->parameterIndex == index)
                control = choice, label = choice->label;
        }
        ASSERT_NE (control, nullptr) << index;
        const int w = control->getWidth(), h = control->getHeight();
        // The label and the value text each take a band 16 pixels high, so a control of 32 or less
        // would leave no room between them.
        ASSERT_GT (h, 32) << index;
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // A new log for each control, made just before its paint, so the counts below belong to
        // this control alone: label and value for a knob, only the label for a choice.
        DrawnTextLog log;
        control->paint (g);
        const bool knob = dynamic_cast<CnKnob*> (control) != nullptr;
        ASSERT_EQ (log.texts.size(), knob ? 2u : 1u) << label;
        const auto& caption = log.texts[0];
        EXPECT_EQ (caption.text, label);
        EXPECT_TRUE (caption.fitted);
        EXPECT_EQ (caption.maximumLines, 1);
        EXPECT_EQ (caption.justification, juce::Justification (juce::Justification::centred));
        EXPECT_EQ (caption.area.toString(), juce::Rectangle<float> (0.0f, 0.0f, (float) w, 16.0f).toString()) << label;
        if (knob)
        {
            const auto& value = log.texts[1];
            EXPECT_EQ (value.text, getParameterText (index, (float) static_cast<CnKnob*> (control)->slider.getValue()));
            // The value's band ends at the bottom edge: in a control 60 high it would start at 44.
            EXPECT_EQ (value.area.toString(), juce::Rectangle<float> (0.0f, (float) h - 16.0f, (float) w, 16.0f).toString())
                << label;
        }
    }
}

// Works without the rig, because the editor has to die in the inner scope while the processor
// lives on and its messages are still waiting.
TEST (Cinder20Editor, ADestroyedEditorIsNeverCalledBack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Cinder20Processor processor;
    processor.clearCables();
    {
        Cinder20Editor editor (processor);
        juce::String refusal;
        processor.addCable (jMgTriOut, jTotal, refusal); // posts a refresh
        EXPECT_TRUE ((bool) processor.onCablesChanged);
    }
    // The editor's destructor must clear the hook, or the next addCable would call into a
    // destroyed object.
    EXPECT_FALSE ((bool) processor.onCablesChanged);
    juce::String refusal;
    processor.addCable (jWheel, jFreq, refusal);
    drainMessages(); // the posted refresh finds no editor
    // One cable from the editor's lifetime and one from after it: the processor accepts cables
    // with no editor attached.
    EXPECT_EQ (processor.getCables().size(), 2u);
}

TEST (Cinder20Editor, OpensInTheCardsFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.cinder20", 100, 100);
    ASSERT_GT (card, 0);
    // The new module needs its card on the canvas before the full view can be opened for it by id.
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    bool background = false;
    // Sampling every seventh pixel each way is enough to tell a drawn surface from a blank one: a
    // plain fill would give a single colour. One sample must also match the background colour
    // exactly, which shows this editor was painted.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
        {
            const auto argb = snapshot.getPixelAt (x, y).getARGB();
            colours.insert (argb);
            background = background || argb == palette::background;
        }
    EXPECT_GT (colours.size(), 20u);
    EXPECT_TRUE (background);
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
