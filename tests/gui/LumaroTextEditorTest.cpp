// Lumaro's text editor redraws its picture after each mouse interaction,
// key and text change, and lays out its indents and font from its height.

#include "GuiTestSupport.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

TEST (LumaroTextEditor, EnterExitAndClicksEachRedrawThePicture)
{
    brvl_lumaro::OpenGlTextEditor editor ("seed");
    editor.setBounds (0, 0, 120, 24);
    editor.setText ("random seed: 42");
    auto& image = editor.getImageComponent();
    const int start = image.getRedrawCount();

    editor.mouseEnter (mouseEvent (editor, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (image.getRedrawCount(), start + 1);
    editor.mouseExit (mouseEvent (editor, { 200.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (image.getRedrawCount(), start + 2);
    EXPECT_EQ (image.getImage().getImageWidth(), 120);

    editor.mouseDown (mouseEvent (editor, { 2.0f, 10.0f }, { 2.0f, 10.0f }));
    editor.mouseUp (mouseEvent (editor, { 2.0f, 10.0f }, { 2.0f, 10.0f }));
    EXPECT_EQ (image.getRedrawCount(), start + 4);
    EXPECT_EQ (editor.getCaretPosition(), 0);

    // A picture marked static is only redrawn when its size changes.
    image.setStatic (true);
    editor.mouseEnter (mouseEvent (editor, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (image.getRedrawCount(), start + 4);
    editor.setSize (140, 24);
    editor.mouseEnter (mouseEvent (editor, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (image.getRedrawCount(), start + 5);
}

// Keys and text changes redraw the picture with no mouse event; a
// single-line box takes its indents and its font from its height, a
// multi-line one indents by its section's label rounding.
TEST (LumaroTextEditor, KeysAndTextChangesRedrawAndTheLayoutSetsIndentsAndFont)
{
    brvl_lumaro::SynthSection section ("section");
    section.setBounds (0, 0, 300, 200);
    brvl_lumaro::OpenGlTextEditor editor ("name");
    section.addAndMakeVisible (editor);
    section.addOpenGlComponent (&editor.getImageComponent());
    editor.setBounds (0, 0, 120, 30);
    auto& image = editor.getImageComponent();

    int count = image.getRedrawCount();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('q', juce::ModifierKeys(), 'q')));
    EXPECT_EQ (editor.getText(), "q");
    EXPECT_EQ (image.getRedrawCount(), count + 1) << "the key redraws at once";
    drainMessages(); // the key's own change report
    count = image.getRedrawCount();
    editor.setText ("pasted", true);
    drainMessages();
    EXPECT_EQ (image.getRedrawCount(), count + 1) << "a change of the text redraws once it is reported";

    struct Case
    {
        bool monospace;
        int height, left, top;
        juce::Font face;
    };
    for (const Case& c : { Case { false, 30, 6, 4, brvl_lumaro::Fonts::instance()->light() },
                           Case { true, 30, 6, 5, brvl_lumaro::Fonts::instance()->monospace() },
                           Case { false, 41, 8, 6, brvl_lumaro::Fonts::instance()->light() } })
    {
        SCOPED_TRACE (c.height);
        editor.setMonospace (c.monospace);
        editor.setBounds (0, 0, 120, c.height + 1);
        editor.setBounds (0, 0, 120, c.height);
        EXPECT_EQ (editor.getLeftIndent(), c.left); // 0.2 x height
        EXPECT_EQ (editor.getTopIndent(), c.top);   // 0.17 (monospace) or 0.15 x height
        // Shown again: the box's own face at half its height, on all its text.
        editor.setVisible (false);
        editor.setFont (juce::Font (3.0f));
        editor.setVisible (true);
        EXPECT_EQ (editor.getFont().getTypefaceName(), c.face.getTypefaceName());
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 0.5f * (float) c.height);
    }

    // Multi-line: the section's label rounding on both sides, nothing more.
    section.setSkinValue (brvl_lumaro::Skin::kLabelBackgroundRounding, 7.6f);
    editor.setMultiLine (true, true);
    editor.setBounds (0, 0, 120, 61);
    editor.setBounds (0, 0, 120, 60);
    EXPECT_EQ (editor.getLeftIndent(), 7);
    EXPECT_EQ (editor.getTopIndent(), 7);
    editor.setVisible (false);
    editor.setFont (juce::Font (3.0f));
    editor.setVisible (true);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 3.0f) << "a multi-line box keeps the font it was given";
    section.removeOpenGlComponent (&editor.getImageComponent());
}

// A box is often made visible before its section lays it out (the save
// dialog's boxes are), while it has no height yet: it then keeps the font it
// has. A font of no height would stay on its text through a layout made
// while the box is off screen, and what it holds would be unreadable when
// the box is shown.
TEST (LumaroTextEditor, ABoxShownBeforeItHasAHeightKeepsItsTextReadable)
{
    brvl_lumaro::SynthSection section ("section");
    brvl_lumaro::OpenGlTextEditor editor ("author");
    editor.setText ("Ann", false);
    const float given = editor.getFont().getHeight();
    ASSERT_GT (given, 1.0f);
    section.addAndMakeVisible (editor);
    ASSERT_EQ (editor.getHeight(), 0);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), given);
    // Laid out while nothing is on screen: the font is not touched.
    section.setBounds (0, 0, 300, 200);
    editor.setBounds (0, 0, 120, 30);
    ASSERT_FALSE (editor.isShowing());
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), given);
    // Shown again at its height: its own face at half of it.
    editor.setVisible (false);
    editor.setVisible (true);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 15.0f);
    EXPECT_EQ (editor.getFont().getTypefaceName(), brvl_lumaro::Fonts::instance()->light().getTypefaceName());
}

TEST (LumaroTextEditor, TheFieldsKeepTheFrameworksEditMenuAndScrollBars)
{
    // Every text field offers cut, copy, paste and select all on a right
    // click, and a multi-line one scrolls.
    brvl_lumaro::OpenGlTextEditor editor ("comments");
    EXPECT_TRUE (editor.isPopupMenuEnabled());
    EXPECT_TRUE (editor.areScrollbarsShown());
    EXPECT_FALSE (editor.isMultiLine());
}
