#pragma once

// The graphical editor of one DAHDSR envelope: the shape as a filled line
// over a time grid, its stage points and bends dragged to write the
// envelope's knobs, the time window zoomed by the wheel, and, while the
// synth plays, the positions of two voices marked on the curve.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <array>
#include <optional>

namespace brvl_lumaro
{
class EnvelopeEditor : public OpenGlLineRenderer, public SynthSlider::SliderListener
{
public:
    static constexpr int kPointsPerStage = 98;
    static constexpr int kNumPoints = 4 * kPointsPerStage + 1;
    static constexpr float kMinWindow = 0.125f, kMaxWindow = 64.0f;
    static constexpr float kPowerDragSensitivity = 0.06f;
    static constexpr float kNoPhase = -2147483648.0f;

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
    // Where a voice of a phase readout value (stage + fraction) is drawn,
    // in normalised coordinates; nothing for an inactive or finished voice.
    std::optional<juce::Point<float>> positionOfPhase (float phase) const;

    float getWindowTime() const { return windowTime; }
    void zoom (float factor);
    void zoomToFit();
    void magnifyZoom (juce::Point<float> delta);
    bool isHovered (Hover h) const { return hovers[(size_t) h]; }
    void updateHover (juce::Point<float> position);
    void buildEnvelopeLine();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // SynthSlider::SliderListener: a knob changed, the shape follows.
    void guiChanged (SynthSlider*) override { reset = true; }

private:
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
    OpenGlQuad dragCircle { Shaders::kCircle }, hoverRing { Shaders::kRing }, positionRing { Shaders::kRing };
    OpenGlMultiQuad pointRings { 4, Shaders::kRing }, powerCircles { 4, Shaders::kCircle };
    SynthSlider *delay = nullptr, *attack = nullptr, *hold = nullptr, *attackPower = nullptr, *decay = nullptr,
                *decayPower = nullptr, *sustain = nullptr, *release = nullptr, *releasePower = nullptr;
};
} // namespace brvl_lumaro
