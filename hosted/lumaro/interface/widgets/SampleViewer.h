#pragma once

// The sample oscillator's waveform: a band between the column peaks of the
// recording's first channel, 256 columns across, that takes dropped audio
// files and lights up the stretch the newest voice has just played (the
// engine's "sample_phase" readout: the voice's cycle number plus 0.9 times
// the position). Message thread only; the recording is read from the
// loader's own block (never the one the audio thread holds), the readout
// without a lock once per frame.

#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <string>

namespace brvl_lumaro
{
namespace rozoz
{
class Sample;
struct StatusProbe;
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
    void parentHierarchyChanged() override;

    void audioFileLoaded (const juce::File& file) override;
    void fileDragEnter (const juce::StringArray&, int, int) override { dragging = true; }
    void fileDragExit (const juce::StringArray&) override { dragging = false; }
    // A file is held over the viewer, which is veiled in "Overlay Screen".
    bool isFileDraggedOver() const { return dragging; }

    void setSample (const rozoz::Sample* s) { sample = s; }
    // The shown recording's name; empty without one.
    std::string getSampleName() const;
    void setActive (bool a) { active = a; }
    // The column peaks of the current recording into both lines; nothing
    // without a sample.
    void setLinePositions();

    OpenGlLineRenderer& getTop() { return top; }
    OpenGlLineRenderer& getBottom() { return bottom; }
    // The playback readout the highlight follows (found inside a synth's
    // interface; tests may hand one in).
    void setPhaseOutput (const rozoz::StatusProbe* output) { phaseOutput = output; }
    const rozoz::StatusProbe* getPhaseOutput() const { return phaseOutput; }
    // The highlight's step for one frame: fades what was lit and, when
    // animated, lights the stretch from the last position to the current.
    void updateHighlight (bool animate);

private:
    void setColours (juce::Colour line, juce::Colour fill);
    void findPhaseOutput();

    OpenGlLineRenderer top, bottom;
    OpenGlQuad dragQuad;
    const rozoz::Sample* sample = nullptr;
    const rozoz::StatusProbe* phaseOutput = nullptr;
    float lastPhase[4] = {}, lastCycle[4] = {};
    bool active = true, dragging = false;
};
} // namespace brvl_lumaro
