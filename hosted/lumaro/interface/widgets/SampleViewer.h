#pragma once

// The sample oscillator's waveform: a band between the column peaks of the
// recording's first channel, 256 columns across, that takes dropped audio
// files. Message thread only; the recording is read from the loader's own
// block (never the one the audio thread holds).

#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

namespace brvl_lumaro
{
namespace rozoz
{
class Sample;
}

class SampleViewer : public OpenGlComponent, public AudioFileDropSource
{
public:
    static constexpr int kResolution = 256;

    SampleViewer();
    ~SampleViewer() override;

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;
    void resized() override;

    void audioFileLoaded (const juce::File& file) override;
    void fileDragEnter (const juce::StringArray&, int, int) override { dragging = true; }
    void fileDragExit (const juce::StringArray&) override { dragging = false; }

    void setSample (const rozoz::Sample* s) { sample = s; }
    void setActive (bool a) { active = a; }
    // The column peaks of the current recording into both lines; nothing
    // without a sample.
    void setLinePositions();

    OpenGlLineRenderer& getTop() { return top; }
    OpenGlLineRenderer& getBottom() { return bottom; }

private:
    void setColours (juce::Colour line, juce::Colour fill);

    OpenGlLineRenderer top, bottom;
    OpenGlQuad dragQuad;
    const rozoz::Sample* sample = nullptr;
    bool active = true, dragging = false;
};
} // namespace brvl_lumaro
