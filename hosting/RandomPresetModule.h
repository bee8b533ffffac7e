#pragma once

// "osc.randompreset": plays one of the sub-instruments that offer random
// presets (RandomPresetRegistry.h) through a private hosted card, with a
// preset that sub-instrument's own generator rolled.
//
// Threads: selection, rolls, restores, saves and card swaps on the message
// thread; the audio thread forwards to the card with one try of cardLock and
// never waits (a sample that meets the lock is silent, a MIDI message lost).

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosting/RandomPresetRegistry.h"

#include <atomic>
#include <memory>

namespace brimvale::plugins
{
class RandomPresetModule : public SynthModule, public randompreset::PluginPresetHolder
{
public:
    RandomPresetModule();
    ~RandomPresetModule() override;

    // PluginPresetHolder
    juce::String getPlayingPluginId() const override { return playingPluginId; }
    juce::AudioProcessor* getPluginProcessor() const override;

    // SynthModule
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    void handleLongMidi (const juce::uint8* data, int numBytes) override { if (cardLock.tryEnter()) { if (hostedCard != nullptr) hostedCard->handleLongMidi (data, numBytes); cardLock.exit(); } }
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 300; }
    int getExtraContentHeight() const override { return 198; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    void selectPlugin (const juce::String& id);
    void roll();
    juce::String describePlaying (const randompreset::Generator& generator) const;
    void savePresetFile();
    // The file part of Save Preset, once a file was chosen: "" on success,
    // else the reason ("the plugin could not write it", or the writer's).
    juce::String writePresetTo (const juce::File& file) const;
    void installCard (std::shared_ptr<SynthModule> card);
    std::shared_ptr<SynthModule> getCard() const;

    juce::String selectedPluginId, playingPluginId, presetName, statusText;
    int kind = 0, genre = 0, engine = 0, playingEngine = 0;
    bool rolled = false;
    std::atomic<int> changeCounter { 0 };

private:
    std::shared_ptr<SynthModule> hostedCard;
    juce::SpinLock cardLock;
    bool prepared = false;
    std::unique_ptr<juce::FileChooser> saveChooser;
    mutable juce::String cachedSignature, cachedCardState, cachedStateText;
};

// A private hosted card of the sub-instrument `pluginId`, made through the
// module registry as the canvas would; null when there is none.
std::shared_ptr<SynthModule> createHostedCardModule (const juce::String& pluginId);
} // namespace brimvale::plugins
