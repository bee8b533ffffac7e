#pragma once

// The picture of one oscillator's wave inside its section: the whole table
// as a stack of frame lines in perspective ("3D"), the current frame as a
// flat filled wave ("2D") or the current frame's spectrum ("SP"). The wave
// drawn is what the oscillator plays: the frame under the frame position,
// through the oscillator's own spectral morph and phase distortion, so the
// picture and the sound agree. While the frame animates, the frame
// position, spectral morph, distortion and distortion phase follow the
// engine's live modulated values; otherwise the knobs. Two lines are drawn,
// the left channel's and the right's, each from its own lane of those
// values: they coincide until something sets the channels apart.
//
// Message thread only. The table is read from the engine's builder view
// (never the block the audio thread has pinned); `setLoading` suspends
// recomputation while a section replaces the table.

#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"
#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/engine/PolyFloat.h"
#include "hosted/lumaro/wavetable/Wavetable.h"

#include "engine/RealFft.h"

#include <array>
#include <vector>

namespace brvl_lumaro
{
class LineGenerator;
class SynthSlider;

class Wavetable3d : public OpenGlComponent, public AudioFileDropSource
{
public:
    static constexpr int kResolution = 2048;
    static constexpr int kNumPoints = kResolution + 2;
    static constexpr int kBackgroundFrames = 256;
    // The lanes drawn: the left channel's and the right's.
    static constexpr int kNumLines = 2;

    enum RenderType
    {
        k3d,
        k2d,
        kSpectrum,
        kNumRenderTypes
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void loadAudioAsWavetable (juce::String name, juce::InputStream* stream, int style) = 0;
        virtual void loadWavetable (const nlohmann::json& data) = 0;
        virtual void loadDefaultWavetable() = 0;
        virtual void resynthesizeToWavetable() = 0;
        virtual void saveWavetable() = 0;
    };

    explicit Wavetable3d (int oscillatorIndex);
    ~Wavetable3d() override;

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseExit (const juce::MouseEvent& e) override;

    // AudioFileDropSource
    void audioFileLoaded (const juce::File& file) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void handleMenuResult (int id);
    // True when the clipboard holds a wavetable the editor's model accepts.
    static bool clipboardHasWavetable();

    void setViewSettings (float horizontalAngle, float verticalAngle, float drawWidth, float drawHeight,
                          float yOffset);
    void setRenderType (int type);
    int getRenderType() const { return renderType; }
    void setSpectralMorphType (int type) { spectralMorphType = type; }
    void setDistortionType (int type) { distortionType = type; }
    void setRandomSeed (int seed) { randomSeed = seed; }
    int getRandomSeed() const { return randomSeed; }
    void setActive (bool a) { active = a; }
    void setLoading (bool l) { loading = l; }
    void setFrameSlider (SynthSlider* s) { frameSlider = s; }
    void setSpectralMorphSlider (SynthSlider* s) { spectralMorphSlider = s; }
    void setDistortionSlider (SynthSlider* s) { distortionSlider = s; }
    void setDistortionPhaseSlider (SynthSlider* s) { distortionPhaseSlider = s; }
    void setSpectralWarp (LineGenerator* curve, SynthSlider* slider)
    {
        warpCurve = curve;
        warpSlider = slider;
    }
    void setDirty() { lastSpectralMorphType = -1; }
    // Takes a table to draw in place of the engine's (tests, and a
    // display without an engine above it).
    void setWavetable (const rozoz::Wavetable* table) { wavetable = table; }

    // What the next render draws, recomputed when something changed.
    bool needsRedraw();
    void setLinePoints();
    void setSpectrumPoints();
    // The processed frame for the current values of one lane (kResolution
    // samples).
    const std::vector<float>& computeFrame (int lane = 0);
    int getDropZone() const { return dropZone; }
    int getFrameIndex (int lane = 0) const { return frameIndex[(size_t) laneIndex (lane)]; }
    // The frame position of a lane the last check for a redraw read.
    float getShownFramePosition (int lane = 0) const { return lastFramePosition[laneIndex (lane)]; }
    // Lane 0's line (the left channel) or lane 1's (the right).
    OpenGlLineRenderer& getLine (int lane = 0) { return lane == 1 ? rightLine : leftLine; }
    OpenGlMultiQuad& getEndCaps() { return endCaps; }

private:
    const rozoz::Wavetable::WavetableData* tableData() const;
    void updateProjection();
    static int laneIndex (int lane) { return lane == 1 ? 1 : 0; }
    void setColors();
    void setDropZone (int y);
    void renderEndCaps (OpenGlWrapper& wrapper, bool animateFrame, int lane);
    // The live values of a controlling knob while the frame animates, its
    // own value in every lane otherwise; the warp knob is always read as set.
    rozoz::poly_float sliderValues (const SynthSlider* slider, float fallback) const;
    static float knobValue (const SynthSlider* slider, float fallback);

    OpenGlLineRenderer leftLine, rightLine;
    OpenGlMultiQuad endCaps;
    OpenGlQuad dropOverlay;
    PlainTextComponent wavetableLabel, vocodeLabel, spliceLabel;
    std::vector<Listener*> listeners;

    juce::Colour body, primary1, primary2, primaryDisabled, secondary1, secondary2, secondaryDisabled;

    int lastSpectralMorphType = 17, lastDistortionType = 13;
    int spectralMorphType = 0, distortionType = 0;
    LineGenerator* warpCurve = nullptr;
    SynthSlider* warpSlider = nullptr;
    float lastWarpValue = -1.0f, lastWarpHash = -1.0f;
    int randomSeed = 4, lastSeed = 4;
    // Four lanes each, as the engine holds them.
    rozoz::poly_float lastFramePosition { -1.0f }, lastMorphAmount { -1.0f }, lastDistortionAmount { -1.0f };
    std::array<int32_t, 4> lastPhaseOffset {};
    rozoz::poly_float shapedMorphAmount { 0.0f }, shapedDistortionAmount { 0.0f };
    std::array<int32_t, 4> phaseOffset {};

    SynthSlider* frameSlider = nullptr;
    SynthSlider* spectralMorphSlider = nullptr;
    SynthSlider* distortionSlider = nullptr;
    SynthSlider* distortionPhaseSlider = nullptr;

    brimvale::RealFft fft;
    std::vector<float> morphBuffer;
    std::vector<float> frame;
    bool loading = false, lastLoading = false;
    bool animate = false;
    int renderType = kSpectrum, lastRenderType = kSpectrum;
    bool active = true;
    int index;
    const rozoz::Wavetable* wavetable = nullptr;
    double dragValue = 0.0;
    int lastDragY = 0;
    std::array<int, kNumLines> frameIndex {};
    int dropZone = 0;

    float verticalAngle = 1.132f, horizontalAngle = -0.28f, drawWidth = 0.728f, drawHeight = 0.083f, yOffset = 0.0f;
    float sampleStepX = 0, sampleStepY = 0, frameStepX = 0, frameStepY = 0, startX = 0, startY = 0;
    float gradientX = 0, gradientY = 0;
};
} // namespace brvl_lumaro
