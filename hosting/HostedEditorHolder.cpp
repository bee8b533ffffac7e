/*
 * Embeds a hosted processor's own editor in its card, passes the editor's size on to the card and
 * lends the editor to another view. The constructor makes and places the editor; later resizes
 * arrive through the component listener and go on to the card. A single flag marks the editor as
 * lent, and while it is set, painting shows a notice and layout and text fitting leave the editor
 * alone. Ownership stays here throughout a loan.
 */
#include "hosting/HostedEditorHolder.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/WholeTexts.h"

namespace brimvale::plugins
{
std::unique_ptr<HostedEditorHolder> HostedEditorHolder::create (std::shared_ptr<juce::AudioProcessor> processor,
                                                                SynthModule& module)
{
    if (processor == nullptr || ! processor->hasEditor())
        return {};
    return std::unique_ptr<HostedEditorHolder> (new HostedEditorHolder (std::move (processor), module));
}

HostedEditorHolder::HostedEditorHolder (std::shared_ptr<juce::AudioProcessor> p, SynthModule& m)
    : processor (std::move (p)), module (&m)
{
    setOpaque (false);

    // A processor whose editor already exists elsewhere gives none here.
    if (processor->getActiveEditor() == nullptr)
        editor.reset (processor->createEditorIfNeeded());

    // Without an editor the holder stays usable as a small box in which paint writes a notice.
    if (editor == nullptr)
    {
        setSize (300, 60);
        return;
    }

    editor->setVisible (true);
    addAndMakeVisible (*editor);
    editor->toFront (false);
    editor->setTopLeftPosition (0, 0);
    editor->addComponentListener (this);
    brimvale::hosting::showTextsWhole (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    // Reported directly, since the card must learn the size even when no resize follows.
    if (auto* card = dynamic_cast<HostedPluginModule*> (&m))
        card->setEditorSize (editor->getWidth(), editor->getHeight());
}

HostedEditorHolder::~HostedEditorHolder()
{
    if (editor == nullptr)
        return;
    // While lent, the editor sits in the borrower's component, so it is removed from whichever
    // parent it has now.
    if (auto* parent = editor->getParentComponent())
        parent->removeChildComponent (editor.get());
    editor->removeComponentListener (this);
    // The processor must forget its active editor before that editor is deleted, and the
    // processor's share is let go last.
    if (processor != nullptr)
        processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
}

void HostedEditorHolder::placeEditor()
{
    // Drops any transform set during the loan, so the editor is back at its own scale.
    editor->setTransform ({});
    editor->setVisible (true);
    addAndMakeVisible (*editor);
    editor->toFront (false);
    editor->setTopLeftPosition (0, 0);
}

void HostedEditorHolder::paint (juce::Graphics& g)
{
    if (editor != nullptr && ! lent)
        return;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    g.setFont (juce::Font());
    g.drawText (lent ? "Shown in full size" : "This plugin has no window", getLocalBounds(),
                juce::Justification::centred, true);
}

void HostedEditorHolder::resized()
{
    if (editor != nullptr && ! lent && editor->getPosition() != juce::Point<int>())
        editor->setTopLeftPosition (0, 0);
}

juce::Component* HostedEditorHolder::lendEditor()
{
    if (editor == nullptr || lent)
        return nullptr;
    lent = true;
    // Only the parent link is cut; the borrower gets a plain pointer and must not delete it.
    removeChildComponent (editor.get());
    repaint();
    return editor.get();
}

void HostedEditorHolder::takeEditorBack()
{
    if (editor == nullptr || ! lent)
        return;
    lent = false;
    placeEditor();
    repaint();
}

void HostedEditorHolder::lookAndFeelChanged() { fitTextsSoon(); }

void HostedEditorHolder::parentHierarchyChanged() { fitTextsSoon(); }

void HostedEditorHolder::fitTextsSoon()
{
    // After the change has reached the editor's own controls.
    juce::Component::SafePointer<HostedEditorHolder> self (this);
    juce::MessageManager::callAsync ([self] {
        // Checked when the message runs, since the holder may have been deleted or the editor lent
        // in the meantime.
        if (self != nullptr && self->editor != nullptr && ! self->lent)
            brimvale::hosting::showTextsWhole (*self->editor);
    });
}

void HostedEditorHolder::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || &component != editor.get())
        return;
    // Laid out anew: its value boxes and lists show their texts whole.
    brimvale::hosting::showTextsWhole (component);
    if (auto* card = dynamic_cast<HostedPluginModule*> (module.get()))
        card->setEditorSize (component.getWidth(), component.getHeight());

    // Runs after the current resize has finished, and not at all if the holder is gone by then.
    juce::Component::SafePointer<HostedEditorHolder> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr && self->refreshAllControls)
            self->refreshAllControls();
    });
}
} // namespace brimvale::plugins
