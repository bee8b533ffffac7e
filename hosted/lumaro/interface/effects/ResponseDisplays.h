#pragma once

// The effect displays that draw a response: the flanger's comb, the
// phaser's notches and the compressor's band thresholds and ratios. Each
// evaluates its curve from the controls on the message thread (nothing of
// the audio thread's filters is touched) and clamps every level to a
// finite band, so silent engines or extreme settings never draw infinities.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <array>
#include <string>

namespace brvl_lumaro
{
class SynthSlider;

namespace response
{
// The evaluator kinds of the curves; the numbers are the ones presets of
// skins and displays share.
enum Type
{
    kAnalog = 6,
    kComb = 7,
    kPositiveFlange = 8,
    kNegativeFlange = 9,
    kDigital = 10,
    kDiode = 11,
    kDirty = 12,
    kFormant = 13,
    kLadder = 14,
    kPhaser = 15,
    kEqualizer = 16
};

// The inputs of a curve (what each kind reads is listed with evaluate).
struct Inputs
{
    float midiCutoff = 0.0f, resonance = 0.0f, drive = 1.0f, mix = 1.0f, db24 = 0.0f;
    std::array<float, 5> stage {};
    std::array<float, 4> formantCutoff {}, formantResonance {}, low {}, band {}, high {};
};
// The level of a curve at display position x (-1..1 over notes 8..137) as
// -1..1 for -30 dB..+20 dB (the equalizer answers dB); y picks the lower
// (0) or the upper (1) envelope of comb teeth too dense to draw. Levels are
// held inside a finite band: a pole on the axis (the analog model at
// resonance 2) or a zero gives the band's edge, never an infinity.
float evaluate (int type, const Inputs& in, float x, float y = 0.0f);
float comb (const Inputs& in, float a, float b);
float phaser (const Inputs& in, float a);
// Level in dB to the display's -1..1 (clamped; non-finite reads as the bottom).
float levelToDisplay (float magnitude);

// The comb's coefficients from its feedback and blend (style 0).
struct CombSetup
{
    float feedback = 0.0f, lowGain = 0.0f, highGain = 0.0f, corner = 0.0f, secondCorner = 0.0f;
};
CombSetup combSetup (float resonancePercent, float blend, float cutoff, float transpose);
// The phaser's peak weights and sign from its blend and style.
Inputs phaserSetup (float cutoff, float resonancePercent, float blend, float drive, int style, float mix);
} // namespace response

class FlangerResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 512;
    FlangerResponse();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    void setSliders (SynthSlider* center, SynthSlider* feedback, SynthSlider* mix);
    void setActive (bool a) { active = a; }
    // Fills the points for lane L at the given delay frequency (Hz).
    void computeCurve (int lane, float delayFrequency);

private:
    float laneValue (const std::string& name, SynthSlider* slider, int lane) const;

    SynthSlider *center = nullptr, *feedback = nullptr, *mix = nullptr;
    juce::Point<int> lastMouse;
    bool active = true;
};

class PhaserResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 256;
    PhaserResponse();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    void setSliders (SynthSlider* center, SynthSlider* feedback, SynthSlider* mix, SynthSlider* blend);
    void setActive (bool a) { active = a; }
    void computeCurve (int lane);

private:
    SynthSlider *center = nullptr, *feedback = nullptr, *mix = nullptr, *blend = nullptr;
    juce::Point<int> lastMouse;
    bool active = true;
};

// The three bands of the multiband compressor: for each the lower and the
// upper threshold as lines and the ratios as the shading between them.
// Dragging a threshold writes its control inside one host gesture.
class CompressorEditor : public OpenGlComponent
{
public:
    enum Band { kLow, kBand, kHigh, kNumBands };
    enum Kind { kUpperThreshold, kLowerThreshold, kUpperRatio, kLowerRatio, kNumKinds };
    static std::string controlName (int band, int kind);

    CompressorEditor();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Reads the twelve values from the synth's controls (missing or
    // non-finite ones keep what was shown).
    void refreshFromSynth();
    void setValue (int band, int kind, float v) { values[(size_t) band][(size_t) kind] = v; }
    float getValue (int band, int kind) const { return values[(size_t) band][(size_t) kind]; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void setLowBandActive (bool a) { lowActive = a; }
    void setHighBandActive (bool a) { highActive = a; }
    bool isLowBandActive() const { return lowActive; }
    bool isHighBandActive() const { return highActive; }
    // Pixel y of a threshold in dB, and back.
    float yForDb (float db) const;
    float dbForY (float y) const;

private:
    bool bandShown (int band) const { return band == kBand || (band == kLow ? lowActive : highActive); }
    juce::Rectangle<float> bandArea (int band) const;
    void writeValue (int band, int kind, float v);

    std::array<std::array<float, kNumKinds>, kNumBands> values {};
    bool active = true, lowActive = true, highActive = true;
    int heldBand = -1, heldKind = -1;
};
} // namespace brvl_lumaro
