#pragma once

// The graphical editor of one DAHDSR envelope: the shape as a filled line
// over a time grid, its stage points and bends dragged to write the
// envelope's knobs, the time window zoomed by the wheel, and, while the
// synth plays, the positions of two voices marked on the curve.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <array>
#include <memory>
#include <optional>

namespace brvl_lumaro
{
class SynthGuiInterface;

class EnvelopeEditor : public OpenGlLineRenderer, public SynthSlider::SliderListener
{
public:
    static constexpr int kPointsPerStage = 98;
    static constexpr int kNumPoints = 4 * kPointsPerStage + 1;
    static constexpr float kMinWindow = 0.125f, kMaxWindow = 64.0f;
    static constexpr float kPowerDragSensitivity = 0.06f;
    static constexpr float kNoPhase = -2147483648.0f;
    static constexpr int kMaxGridLines = 36;
    static constexpr int kNumTimeLabels = 24;
    static constexpr float kTrailDecay = 0.965f;
    static constexpr float kBackupBudget = 0.02f;
    // The stage ends of a drawn line: delay, attack, hold, decay, release.
    using StageEnds = std::array<float, 5>;

    enum Hover
    {
        kDelayPoint,
        kAttackPoint,
        kHoldPoint,
        kSustainPoint,
        kReleasePoint,
        kAttackPower,
        kDecayPower,
        kReleasePower,
        kNumHovers
    };

    EnvelopeEditor();

    void setDelaySlider (SynthSlider* s) { attach (delay, s); }
    void setAttackSlider (SynthSlider* s) { attach (attack, s); }
    void setHoldSlider (SynthSlider* s) { attach (hold, s); }
    void setAttackPowerSlider (SynthSlider* s) { attach (attackPower, s); }
    void setDecaySlider (SynthSlider* s) { attach (decay, s); }
    void setDecayPowerSlider (SynthSlider* s) { attach (decayPower, s); }
    void setSustainSlider (SynthSlider* s) { attach (sustain, s); }
    void setReleaseSlider (SynthSlider* s) { attach (release, s); }
    void setReleasePowerSlider (SynthSlider* s) { attach (releasePower, s); }
    void setSizeRatio (float r) { sizeRatio = r > 0.0f ? r : 1.0f; }

    // Graph space: x = width × time / window, y = 0 at full level.
    float getSliderDelayX() const;
    float getSliderAttackX() const;
    float getSliderHoldX() const;
    float getSliderDecayX() const;
    float getSliderReleaseX() const;
    float getSliderSustainY() const;
    float getAttackY (float t) const;
    float getDecayY (float t) const;
    float getReleaseY (float t) const;
    static float curve (float t, float power);

    // The same for one voice lane (0 to 3) of the envelope as the engine
    // plays it: the knob values plus the modulation the engine published
    // for the playing voice, while the editor animates. A negative lane
    // gives the knob version.
    float getDelayTime (int lane) const { return stageTime (delay, lane); }
    float getAttackTime (int lane) const { return stageTime (attack, lane); }
    float getHoldTime (int lane) const { return stageTime (hold, lane); }
    float getDecayTime (int lane) const { return stageTime (decay, lane); }
    float getReleaseTime (int lane) const { return stageTime (release, lane); }
    float getDelayX (int lane) const;
    float getAttackX (int lane) const;
    float getHoldX (int lane) const;
    float getDecayX (int lane) const;
    float getReleaseX (int lane) const;
    float getSustainY (int lane) const;
    float getAttackY (float t, int lane) const;
    float getDecayY (float t, int lane) const;
    float getReleaseY (float t, int lane) const;
    // A normalised phase moved back a little along the lane's stages: where
    // the trail of a restarted voice begins.
    float getBackupPhase (float phase, int lane) const;
    // The ring of a lane in normalised coordinates, (-1, -1) for none.
    juce::Point<float> getPosition (int lane) const;
    static float normalisedPhase (float phase);

    // The time grid and its labels for the current window.
    void setTimePositions();
    void setGridPositions();
    int getNumGridLines() const { return gridLines.getNumQuads(); }
    int getNumSubGridLines() const { return subGridLines.getNumQuads(); }
    const OpenGlMultiQuad& getPowerCircles() const { return powerCircles; }
    const PlainTextComponent& getTimeLabel (int i) const { return *timeLabels[(size_t) i]; }
    static juce::String timeLabelText (float seconds);
    // What the last render drew, in screen pixels: the stage ends of the
    // lines of lane 0, lane 1 and the knobs (in that order), and whether
    // the frame was animated.
    const StageEnds& getDrawnStageEnds (int line) const { return drawnStageEnds[(size_t) line]; }
    bool wasAnimated() const { return animatedFrame; }
    float getPositionAlpha (int lane) const { return positionAlphas[(size_t) lane]; }
    // Where a voice of a phase readout value (stage + fraction) is drawn,
    // in normalised coordinates; nothing for an inactive or finished voice.
    std::optional<juce::Point<float>> positionOfPhase (float phase) const;

    float getWindowTime() const { return windowTime; }
    void zoom (float factor);
    void zoomToFit();
    void magnifyZoom (juce::Point<float> delta);
    bool isHovered (Hover h) const { return hovers[(size_t) h]; }
    void updateHover (juce::Point<float> position);
    void buildEnvelopeLine() { buildEnvelopeLine (-1); }
    void buildEnvelopeLine (int lane);

    void parentHierarchyChanged() override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    using SynthSlider::SliderListener::mouseDown;
    using SynthSlider::SliderListener::mouseUp;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The point, grid and hover geometry is rebuilt at the next render.
    void setResetFlag() { reset = true; }
    bool isResetPending() const { return reset; }

    // SynthSlider::SliderListener: a knob changed, the shape follows.
    void guiChanged (SynthSlider*) override { reset = true; }

private:
    float stageTime (const SynthSlider* s, int lane) const;
    void readLiveValues();
    void updateTrails (bool animate);
    void drawPosition (OpenGlWrapper& wrapper, int lane);
    void attach (SynthSlider*& field, SynthSlider* s);
    float seconds (const SynthSlider* s) const;
    void setSeconds (SynthSlider* s, float time);
    void widenTo (float x);
    void nudgePower (SynthSlider* s, float dy);
    float qx (float x) const;
    float qy (float y) const;

    std::array<bool, kNumHovers> hovers {};
    bool mouseIsDown = false;
    juce::Point<float> lastMouse;
    float sizeRatio = 1.0f;
    float windowTime = 4.0f;
    bool reset = true;
    SynthGuiInterface* gui = nullptr;
    const rozoz::StatusProbe* phaseOutput = nullptr;
    bool animating = false, animatedFrame = false;
    std::array<float, 4> positionAlphas {}, lastPhases {};
    std::array<StageEnds, 3> drawnStageEnds {};
    static constexpr size_t kLiveStages = 5;
    std::array<const SynthSlider*, kLiveStages> liveSliders {};
    std::array<std::array<float, 4>, kLiveStages> liveTimes {};
    std::array<float, 4> liveSustain {}, liveRelease {};
    OpenGlQuad dragCircle { Shaders::kCircle }, hoverRing { Shaders::kRing };
    OpenGlMultiQuad gridLines { kMaxGridLines, Shaders::kColor }, subGridLines { kMaxGridLines, Shaders::kColor };
    OpenGlQuad positionRing { Shaders::kRing };
    OpenGlMultiQuad pointRings { 4, Shaders::kRing }, powerCircles { 4, Shaders::kCircle };
    SynthSlider *delay = nullptr, *attack = nullptr, *hold = nullptr, *attackPower = nullptr, *decay = nullptr,
                *decayPower = nullptr, *sustain = nullptr, *release = nullptr, *releasePower = nullptr;
    std::array<std::unique_ptr<PlainTextComponent>, kNumTimeLabels> timeLabels;
};
} // namespace brvl_lumaro
