#pragma once

// The pitch quantizer's card: a 12 x 12 matrix, one column per heard pitch
// class, one row per target; the lit cell of a column is where that class
// goes. A view of the module's map parameters. Message thread only.

#include "engine/SynthModule.h"

#include <array>

namespace brimvale
{
class SpectralPitchQuantizerPanel : public juce::Component, private juce::Timer
{
public:
    explicit SpectralPitchQuantizerPanel (SynthModule& module);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent& e) override { editAt (e.position.x, e.position.y); }
    void mouseDrag (const juce::MouseEvent& e) override { editAt (e.position.x, e.position.y); }

    // Moves the column under the point to the row under it.
    void editAt (float x, float y);
    // Picks up the module's map; repaints when a column changed.
    void refresh();

    int getShownTarget (int column) const noexcept { return shownMap[(size_t) column]; }

private:
    void timerCallback() override { refresh(); }
    float cellWidth() const noexcept { return (float) (getWidth() - 28 - 4) / 12.0f; }
    float cellHeight() const noexcept { return (float) (getHeight() - 14 - 14) / 12.0f; }

    juce::WeakReference<SynthModule> module;
    std::array<int, 12> shownMap;
};
} // namespace brimvale
