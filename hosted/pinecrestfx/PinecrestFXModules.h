#pragma once

// PinecrestFX taken apart: its drive-and-filter part (with the envelope, on
// the input level or on Midi In) and its chorus part, each running the
// effect's own stage one sample at a time with settings taken every 32
// samples. The parameter ids are the effect's, so a split copies them as
// they stand.
//
// Threads: processing on the audio thread, nothing allocated; prepare (the
// chorus lines) on the message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/SynthModule.h"
#include "hosted/pinecrestfx/PinecrestFXDsp.h"
#include "engine/HostedPlugins.h"

namespace brvl_pinecrestfx
{
class PinecrestFXFilterModule final : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 0; }
    bool acceptsMidi() const override { return true; }
    void prepare (double rate) override;
    void reset() override;
    void handleMidi (const juce::MidiMessage& message) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    FxFilterStage stage;
    int countdown = 0;
};

class PinecrestFXChorusModule final : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 0; }
    void prepare (double rate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    FxChorusStage stage;
    int countdown = 0;
};

// The filter part into the chorus part, with the card's settings.
brimvale::plugins::PatchPorts splitPinecrestFX (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                juce::Point<int> at);
} // namespace brvl_pinecrestfx
