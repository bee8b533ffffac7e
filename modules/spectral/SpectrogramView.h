#pragma once

// The spectrogram card: takes the module's waiting frames oldest first and
// scrolls them into a picture (newest column at the right, high frequencies
// at the top), Cyan, Pink and Yellow each in its own colour, or with Delta on
// Yellow showing where Cyan and Pink differ. Over it: each layer's slow
// envelope, a frequency grid, a legend and a tap read-out. Message thread only.

#include "modules/spectral/ReassignedSpectrogramModule.h"

namespace brimvale::spectral
{
struct SpectrogramAxis;

// "A4", "A4 +12 ct", "C#3 -5 ct"; empty at 0 Hz or below.
juce::String noteNameOf (float hz);

class SpectrogramView : public juce::Component, private juce::Timer
{
public:
    explicit SpectrogramView (ReassignedSpectrogramModule& module);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // One timer tick: drains the module's frames into the picture. Returns the
    // number of frames drawn.
    int takeFrames();

    // The axes of the current basis (fractional rows; row 0 is the top).
    float rowToHz (float row) const noexcept;
    float hzToRow (float hz) const noexcept;
    float brightness (float levelDb) const noexcept;
    // A row's level from a spectrum of n values `binHz` apart; bin 0 unused.
    float rowLevel (const float* spectrum, int n, double binHz, int row) const noexcept;
    std::vector<float> gridLines() const;

    const juce::Image& getImage() const noexcept { return image; }
    int getWriteColumn() const noexcept { return writeColumn; }
    bool isCrosshairShown() const noexcept { return crosshairShown; }
    float getCrosshairY() const noexcept { return crosshairY; }

private:
    void timerCallback() override;
    void renderFrame (const SpectrogramFrame& frame);
    void deposit (int column, int row, float weight, const float* colour) noexcept;
    void showCrosshair (juce::Point<float> at);
    SpectrogramAxis basisAxis() const noexcept;

    juce::WeakReference<SynthModule> module;
    juce::Image image;
    int writeColumn = 0;
    // What the picture was built for.
    float basisMin = 0.0f, basisMax = 0.0f;
    bool basisLog = true;
    int basisW = 0, basisR = 0, basisGeneration = -1;
    // The knobs read at the start of a tick.
    float range = 90.0f, gain = 0.0f;
    int speed = 1;
    bool reassign = true, smooth = false, delta = false;

    std::vector<float> columns;   // speed x R x 3
    std::vector<float> rowLevels; // 3 x R
    std::array<std::vector<float>, 3> envelopes;

    bool crosshairShown = false;
    float crosshairX = 0.0f, crosshairY = 0.0f;
    juce::uint32 hideTime = 0;
};
} // namespace brimvale::spectral
