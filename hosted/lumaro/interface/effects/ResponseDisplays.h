#pragma once

// The effect displays that draw a response: the flanger's comb, the
// phaser's notches and the compressor's band thresholds and ratios. Each
// evaluates its curve from the controls on the message thread (nothing of
// the audio thread's filters is touched) and keeps every level finite, so
// silent engines or extreme settings never draw infinities.

#include "hosted/lumaro/engine/PolyFloat.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace brvl_lumaro
{
class SynthSlider;
namespace rozoz
{
class PhaserFilter;
struct Output;
struct StatusProbe;
} // namespace rozoz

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
// -1..1 for -30 dB..+20 dB, beyond them as far as the level goes (the
// equalizer answers dB); y picks the lower (0) or the upper (1) envelope of
// comb teeth too dense to draw. A pole on the axis (the analog model at
// resonance 2) or a zero gives the level of the largest or the smallest
// float, never an infinity.
float evaluate (int type, const Inputs& in, float x, float y = 0.0f);
float comb (const Inputs& in, float a, float b);
float phaser (const Inputs& in, float a);
// A magnitude's level on the display's scale (-30 dB at -1, +20 dB at +1);
// a zero or a NaN reads as the smallest float, an infinity as the largest.
float levelToDisplay (float magnitude);
// What a display shows for a knob: while the knob's effect is on and a
// connection modulates it, where the engine holds the control (its mono
// readout, on the given channel); otherwise the knob's own value. The
// fallback stands in without a knob or for a value that is not finite.
float sliderValue (const SynthSlider* slider, float fallback, int lane = 0);
// Line and fill of one channel (the second in the "2" colours) in the
// skin's line width, fill centre and fade; inactive displays use the
// disabled colours.
void drawChannel (OpenGlLineRenderer& line, OpenGlWrapper& wrapper, bool active, bool secondChannel);
// A display's frame of both channels: its state read, the right channel
// under the left one while it is active, then its corners.
template <typename Display>
void renderBothChannels (Display& display, OpenGlWrapper& wrapper, bool animate, bool active)
{
    display.updateState();
    if (! display.setViewPort (wrapper))
        return;
    if (active)
    {
        display.computeResponse (1);
        drawChannel (display, wrapper, true, true);
    }
    display.computeResponse (0);
    drawChannel (display, wrapper, active, false);
    display.renderCorners (wrapper, animate);
}
// What a display shows for a control whose modulated total is the engine
// output `total` (null when the engine has none): while the processor that
// makes that output runs, which it does while a connection modulates the
// control, the engine's copy of the output, lane by lane; otherwise the
// knob's value on all lanes (`fallback` without a knob). The processor's own
// on flag belongs to the audio thread, so the connections the synth holds
// for the control stand for it here.
rozoz::poly_float modulatedValue (const rozoz::Output* total, const SynthSlider* slider, float fallback);
// The output the engine's mono modulation map holds under a name, or null.
const rozoz::Output* monoOutput (const std::map<std::string, rozoz::Output*>& map, const std::string& name);
// Moves a knob by `pixels` of a drag over `extent` pixels for its whole
// range, held at the range's ends (an asynchronous change, so the knob's
// usual path writes the control).
void moveSlider (SynthSlider* slider, float pixels, float extent);
// A drag over a display of size (width, height) from `last` to the event:
// `across` moves with the horizontal travel over the width, `up` with the
// upward travel over the height; `last` becomes the event's position.
void dragAcrossAndUp (juce::Point<int>& last, const juce::MouseEvent& e, SynthSlider* across, SynthSlider* up,
                      int width, int height);
// The same, showing the knob's value in the primary or
// the secondary popup while the drag lasts.
void dragSlider (SynthSlider* slider, float pixels, float extent, bool primaryPopup);
// Ends a display drag: both value popups go.
void hideDragPopups (SynthSlider* slider);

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

// The distortion's transfer curve: the engine's own shaper of the chosen
// type at the shown drive (the engine's modulated drive while modulated, else
// the knob's), over inputs -1..1. A vertical drag moves the drive by its
// whole range over the display's width.
class DistortionViewer : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 124;
    explicit DistortionViewer (const std::map<std::string, rozoz::Output*>& monoModulations);

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    void setSliders (SynthSlider* type, SynthSlider* drive);
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    // Fills the points for lane 0 (left) or 1 (right).
    void drawTransferCurve (int lane);

private:
    SynthSlider *type = nullptr, *drive = nullptr;
    const rozoz::Output* driveOutput = nullptr;
    juce::Point<int> lastMouse;
    bool active = true;
};

// The phaser's response around the cutoff the engine runs: the engine's own
// phaser filter turns the shown settings into its coefficients (it never
// processes audio), and the phaser evaluator draws them. Feedback, blend and
// mix are the engine's modulated outputs while modulated, else the knobs'.
// A drag moves the centre (right) and the feedback (up).
class PhaserResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 256;
    explicit PhaserResponse (const std::map<std::string, rozoz::Output*>& monoModulations);
    ~PhaserResponse() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    void setSliders (SynthSlider* center, SynthSlider* feedback, SynthSlider* mix, SynthSlider* blend);
    void setActive (bool a) { active = a; }
    // Reads the running cutoff and the three controls as the engine holds them.
    void updateState();
    // The evaluator's inputs for one lane, from the filter's set-up of the state.
    response::Inputs inputsFor (int lane);
    // Fills the points for one lane from the state as it was last read.
    void computeResponse (int lane);
    // Reads the state, then fills the points for one lane.
    void computeCurve (int lane);

private:
    SynthSlider *center = nullptr, *feedback = nullptr, *mix = nullptr, *blend = nullptr;
    const rozoz::Output *mixOutput = nullptr, *feedbackOutput = nullptr, *blendOutput = nullptr;
    std::unique_ptr<rozoz::PhaserFilter> filter;
    rozoz::poly_float cutoff = 1.0f, resonance = 0.0f, passBlend = 0.0f, mixValue = 1.0f;
    juce::Point<int> lastMouse;
    bool active = true;
};

// The three bands of the multiband compressor, one column each: the band's
// input level as two thin lines and its output as two bars, the lower and
// upper thresholds, and the ratios as tinted areas with lines showing
// where inputs 10 dB apart end up. Thresholds and ratios are dragged; each
// drag is one host gesture.
class CompressorEditor : public OpenGlComponent
{
public:
    enum Band { kLow, kBand, kHigh, kNumBands };
    enum Kind { kUpperThreshold, kLowerThreshold, kUpperRatio, kLowerRatio, kNumKinds };
    // Hover items: 0 nothing, 1-3 upper thresholds, 4-6 lower thresholds,
    // 7-9 upper ratios, 10-12 lower ratios (low, band, high).
    static int itemFor (int band, int kind) { return 1 + kind * kNumBands + band; }
    static std::string controlName (int band, int kind);
    static float compressedDb (float input, float upperThreshold, float upperRatio, float lowerThreshold,
                               float lowerRatio);

    CompressorEditor();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // Reads the twelve values from the synth's controls (missing or
    // non-finite ones keep what was shown).
    void refreshFromSynth();
    float getValue (int band, int kind) const { return values[(size_t) band][(size_t) kind]; }
    // A threshold (linked: clamped to -79..-1 dB, and the band's other
    // threshold follows when they would cross) or a ratio, sent to the synth.
    void setThreshold (int band, int kind, float db, bool linked);
    void setRatio (int band, int kind, float ratio);
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void setLowBandActive (bool a) { lowActive = a; }
    void setHighBandActive (bool a) { highActive = a; }
    bool isLowBandActive() const { return lowActive; }
    bool isHighBandActive() const { return highActive; }
    int itemAt (juce::Point<int> p) const;
    // A threshold as its popup shows it: four significant places (five
    // with the sign), no trailing point ("-12.5", "-1.00", "-100").
    static juce::String formatThreshold (float value);
    int getHoveredItem() const { return hovered; }
    // Pixel y of a level in dB (0 dB at the top, -80 dB at the bottom).
    float yForDb (float db) const;
    // The pixel columns of the three bands (an inactive band's is off view).
    std::array<juce::Range<int>, kNumBands> columns() const;

private:
    void send (int band, int kind);
    void drawEditor (juce::Graphics& g, const rozoz::StatusProbe* const (&probes)[2][kNumBands]);

    std::array<std::array<float, kNumKinds>, kNumBands> values {};
    bool active = true, lowActive = true, highActive = true;
    int hovered = 0;
    bool gestureOpen = false;
    juce::Point<int> last;
};
} // namespace brvl_lumaro
