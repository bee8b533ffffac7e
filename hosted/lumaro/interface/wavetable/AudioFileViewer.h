#pragma once

// The waveform strip of the file source overlay: the source's audio as a
// mirrored outline of 256 column peaks, brighter over the window that the
// focused keyframe cuts from it. It takes a dropped audio file (reading at
// most its first four seconds' worth of frames, two channels) and reports
// horizontal drags, as fractions of its width, to its drag listeners.
//
// Message thread only. Files are read through the shared bounded decoder:
// a header that asks for more than the file holds, or for thousands of
// channels, is refused before anything is allocated.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brvl_lumaro
{
class FileSource;

class AudioFileViewer : public SynthSection, public AudioFileDropSource
{
public:
    static constexpr int kResolution = 256;
    // Four seconds at 44100 Hz.
    static constexpr int kMaxReadFrames = 176400;
    static constexpr int kMaxReadChannels = 2;

    struct DragListener
    {
        virtual ~DragListener() = default;
        virtual void positionMovedByDrag (float deltaFraction, bool finished) = 0;
    };

    AudioFileViewer();

    void addDragListener (DragListener* listener) { dragListeners.push_back (listener); }

    // What a read may take: the first kMaxReadFrames frames of at most two
    // channels, whatever the file's rate.
    static brimvale::SampleDecodeLimits readLimits();
    // Reads the start of the file into the read buffer. On failure the
    // buffer keeps what it held, false comes back and `error` says why.
    bool readAudioFile (const juce::File& file, juce::String* error = nullptr);
    const juce::AudioBuffer<float>& getReadBuffer() const { return readBuffer; }
    double getFileSampleRate() const { return fileSampleRate; }

    void setFileSource (FileSource* source) { fileSource = source; }
    FileSource* getFileSource() const { return fileSource; }
    void setWindowPosition (float position) { windowPosition = position; }
    void setWindowLength (float length) { windowLength = length; }
    void setWindowFade (float fade) { windowFade = fade; }
    float getWindowPosition() const { return windowPosition; }
    float getWindowLength() const { return windowLength; }
    float getWindowFade() const { return windowFade; }

    void updatePeaks();
    void clearPeaks();
    void setWindowShape();

    void audioFileLoaded (const juce::File& file) override { readAudioFile (file); }
    void fileDragEnter (const juce::StringArray&, int, int) override { hovering = true; }
    void fileDragExit (const juce::StringArray&) override { hovering = false; }
    bool isHovering() const { return hovering; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    const OpenGlLineRenderer& getTopOutline() const { return topOutline; }
    const OpenGlLineRenderer& getBottomOutline() const { return bottomOutline; }

private:
    void reportDrag (const juce::MouseEvent& e, bool finished);

    std::vector<DragListener*> dragListeners;
    OpenGlQuad backdrop { Shaders::kRoundedRectangle };
    OpenGlLineRenderer topOutline { kResolution, false }, bottomOutline { kResolution, false };
    juce::AudioBuffer<float> readBuffer;
    double fileSampleRate = 0.0;
    FileSource* fileSource = nullptr;
    float windowPosition = 0.0f;
    float windowLength = 1.0f;
    float windowFade = 0.0f;
    int lastMouseX = 0;
    bool hovering = false;
};
} // namespace brvl_lumaro
