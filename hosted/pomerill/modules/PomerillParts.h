#pragma once

// The part cards of a split workspace: the channel rack, piano roll, playlist
// and mixer, each showing one window of the workspace whose hosted mixer card
// carries the same split id. A part card owns no processor and makes no
// sound; the rack card passes the MIDI at its socket to its workspace.

#include "engine/SynthModule.h"
#include "hosting/PluginEditorLender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_pomerill
{
class PomerillEditor;
class PomerillProcessor;

class PomerillPartModule : public brimvale::SynthModule
{
public:
    explicit PomerillPartModule (int part);
    ~PomerillPartModule() override;

    bool acceptsMidi() const override { return cardPart == 1; }
    void handleMidi (const juce::MidiMessage& message) override;
    void process (const StereoFrame*, StereoFrame*) override {}
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return cardWidth.load() + 20; }
    int getExtraContentHeight() const override { return cardHeight.load(); }
    juce::String getLinkedGroup() const override;
    juce::String saveExtraState() const override { return getLinkedGroup(); }
    void restoreExtraState (const juce::String& text) override;

    // The workspace a holder found in the card's own patch; the rack's MIDI
    // goes there (by split id until one is found). Message thread.
    void attachWorkspace (std::shared_ptr<juce::AudioProcessor> processor);
    const PomerillProcessor* getAttachedWorkspace() const noexcept { return workspace.load(); }

    const int cardPart;
    std::atomic<int> cardWidth, cardHeight;

private:
    // The audio thread reads the pointer; the shares keep every workspace it
    // ever pointed at alive as long as the card.
    std::atomic<PomerillProcessor*> workspace { nullptr };
    std::vector<std::shared_ptr<juce::AudioProcessor>> workspaceKeeps;

    // Read by the audio thread (the rack's MIDI) and the message thread; a
    // restore may replace it at any time.
    juce::String cardSplitId;
    mutable juce::SpinLock idLock;
};

struct PomerillRackPart : PomerillPartModule
{
    PomerillRackPart() : PomerillPartModule (1) {}
};
struct PomerillRollPart : PomerillPartModule
{
    PomerillRollPart() : PomerillPartModule (2) {}
};
struct PomerillPlaylistPart : PomerillPartModule
{
    PomerillPlaylistPart() : PomerillPartModule (3) {}
};
struct PomerillMixerPart : PomerillPartModule
{
    PomerillMixerPart() : PomerillPartModule (4) {}
};

// The card content: looks in the card's own patch for the workspace that
// carries its split id, then shows that workspace's window for the card's
// part, follows the window's size and lends it to the full-size view.
// Message thread only.
class PomerillPartHolder : public juce::Component,
                           public brimvale::ExtraContentParamListener,
                           public brimvale::plugins::PluginEditorLender,
                           private juce::ComponentListener,
                           private juce::Timer
{
public:
    explicit PomerillPartHolder (PomerillPartModule& module);
    ~PomerillPartHolder() override;

    // Looks for the workspace once (the 150 ms timer and a new parent do).
    void attachToProcessor();

    void parentHierarchyChanged() override { attachToProcessor(); }
    void paint (juce::Graphics& g) override;
    juce::Component* lendEditor() override;
    void takeEditorBack() override;

    PomerillEditor* getView() const noexcept { return view.get(); }
    bool isLent() const noexcept { return lent; }

    // The patch to search; empty: the patch of the canvas the card sits on.
    std::function<BrimvaleZuzaderAudioProcessor*()> findPatch;

private:
    void timerCallback() override { attachToProcessor(); }
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::WeakReference<brimvale::SynthModule> cardModule;
    const int cardPart;
    std::shared_ptr<juce::AudioProcessor> processorRef;
    std::unique_ptr<PomerillEditor> view;
    bool lent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PomerillPartHolder)
};
} // namespace brvl_pomerill
