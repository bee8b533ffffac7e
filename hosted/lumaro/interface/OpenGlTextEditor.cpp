#include "hosted/lumaro/interface/OpenGlTextEditor.h"

namespace brvl_lumaro
{
OpenGlTextEditor::OpenGlTextEditor (const juce::String& name) : OpenGlAutoImageComponent<juce::TextEditor> (name)
{
    setMultiLine (false);
    setScrollbarsShown (false);
    setPopupMenuEnabled (false);
}

void OpenGlTextEditor::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseDrag (e);
    redoImage();
}
} // namespace brvl_lumaro
