// Lumaro's text editor redraws its picture after each mouse interaction.

#include "GuiTestSupport.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"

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
