#include "hosted/lumaro/interface/OpenGlTextEditor.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
OpenGlTextEditor::OpenGlTextEditor (const juce::String& name) : OpenGlAutoImageComponent<juce::TextEditor> (name)
{
    addListener (this);
}

OpenGlTextEditor::~OpenGlTextEditor() { removeListener (this); }

bool OpenGlTextEditor::keyPressed (const juce::KeyPress& key)
{
    const bool used = juce::TextEditor::keyPressed (key);
    redoImage();
    return used;
}

void OpenGlTextEditor::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseDrag (e);
    redoImage();
}

void OpenGlTextEditor::visibilityChanged()
{
    juce::TextEditor::visibilityChanged();
    if (isVisible() && ! isMultiLine())
        applyEditorFont();
}

void OpenGlTextEditor::resized()
{
    juce::TextEditor::resized();
    if (isMultiLine())
    {
        const int indent = (int) getImageComponent().findValue (Skin::kLabelBackgroundRounding);
        setIndents (indent, indent);
        return;
    }
    const float h = (float) getHeight();
    setIndents ((int) (0.2f * h), (int) ((monospace ? 0.17f : 0.15f) * h));
    if (isShowing())
        applyEditorFont();
}

void OpenGlTextEditor::applyEditorFont()
{
    // A box is made visible before it is laid out: a font of no height
    // would stay on its text through a layout made off screen and leave it
    // unreadable, so it keeps the font it has until it has a height.
    if (getHeight() <= 0)
        return;
    const juce::Font& face = monospace ? Fonts::instance()->monospace() : Fonts::instance()->light();
    applyFontToAllText (face.withHeight (0.5f * (float) getHeight()));
    redoImage();
}
} // namespace brvl_lumaro
