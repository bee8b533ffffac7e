#pragma once

// What the wavetable display, the sample viewer and the wave editors share
// to take an audio file dropped on them: one file of a readable audio kind
// (the match ignores case), handed to the widget and then its listeners.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brvl_lumaro
{
class AudioFileDropSource : public juce::FileDragAndDropTarget
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void audioFileLoaded (const juce::File& file) = 0;
    };

    AudioFileDropSource();
    ~AudioFileDropSource() override = default;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    virtual void audioFileLoaded (const juce::File& file) = 0;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    juce::AudioFormatManager& getFormatManager() { return formatManager; }
    // "*.wav;*.aiff;..." for every registered format, each extension once.
    juce::String getWildcard() const;

private:
    juce::AudioFormatManager formatManager;
    std::vector<Listener*> listeners;
};
} // namespace brvl_lumaro
