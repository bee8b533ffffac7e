#pragma once

// A stage card that runs one private sub-instrument holding audio (a loop to
// slice, a sound to stretch, a pool of samples) which travels with the patch
// as the module's embedded sample. The audio goes in and out through the
// sample exchange the sub-instrument registered, as it does for its hosted
// card, so the card and the hosted processor store the same thing.
//
// Threads: everything here on the message thread.

#include "hosting/KitInstanceModule.h"

#include <functional>

namespace brimvale::plugins::kit
{
// The audio files a sample card offers to load.
inline constexpr const char* audioFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

class SampleCardModule : public InstanceModule
{
public:
    explicit SampleCardModule (const juce::String& pluginId);

    bool hasEmbeddedSample() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;

protected:
    // Just before audio from the patch replaces what the processor holds.
    virtual void beforeSampleReplaced() {}

    using FilesChosen = std::function<void (SampleCardModule&, const juce::Array<juce::File>&)>;

    // Opens a chooser over audio files (several when `several`) with the
    // given patterns; `chosen` gets the picked files that exist, and runs
    // only while this card and its processor are still there.
    void chooseAudioFiles (const juce::String& title, bool several, FilesChosen chosen,
                           const juce::String& patterns = audioFilePatterns);

private:
    const juce::String pluginId;
};

// The description of a sample card "plugin.<pluginId>.<cardName>": its name
// (the sub-instrument's, then " - " and `title`), its text, and a MIDI in and
// an audio out; the caller adds the parameters.
ModuleInfo makeSampleCardInfo (const juce::String& pluginId, const juce::String& cardName, const juce::String& title,
                               const juce::String& description);

// `p` as a setting that cables do not modulate.
ParamInfo fixedParam (ParamInfo p);

// The ports of a sub-instrument laid out as one sample card: its MIDI in and
// its audio out.
PatchPorts singleCardPorts (const juce::String& name, int moduleId);
} // namespace brimvale::plugins::kit
