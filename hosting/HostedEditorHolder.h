#pragma once

// What a hosted card shows inside itself: the hosted processor's own editor,
// which it can lend to the editor window's full-size view and take back. The
// holder keeps a share of the processor, so the processor outlives its
// editor even when the card module goes first. Message thread only.

#include "engine/SynthModule.h"
#include "hosting/PluginEditorLender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brimvale::plugins
{
class HostedEditorHolder : public juce::Component,
                           public ExtraContentParamListener,
                           public PluginEditorLender,
                           private juce::ComponentListener
{
public:
    // Null when the processor has no editor at all (the card then has no
    // extra content).
    static std::unique_ptr<HostedEditorHolder> create (std::shared_ptr<juce::AudioProcessor> processor,
                                                       SynthModule& module);
    ~HostedEditorHolder() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // A look given to the card (or taken from a new parent) makes the
    // editor's lists and value boxes anew: they are fitted again after it.
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    juce::Component* lendEditor() override;
    void takeEditorBack() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    bool isLent() const noexcept { return lent; }

private:
    HostedEditorHolder (std::shared_ptr<juce::AudioProcessor> processor, SynthModule& module);
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void placeEditor();
    void fitTextsSoon();

    std::shared_ptr<juce::AudioProcessor> processor;
    juce::WeakReference<SynthModule> module;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool lent = false;
};
} // namespace brimvale::plugins
