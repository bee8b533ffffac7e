#pragma once

// The views inside the groove box's cards: the sequencer's eight-lane step
// grid with GENERATE, and each drum's volume curve over its sample with LOAD,
// CLEAR, SHAPE and PLAY. They keep nothing of their own: every edit goes
// straight into the module, and a timer shows what changed there, whoever
// changed it. The card may destroy and rebuild them while the module plays.
//
// Threads: message thread only.

#include "engine/SynthModule.h"
#include "hosted/bayrhythm/modules/BayrhythmCurveEditor.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_bayrhythm
{
class DrumSampleView : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit DrumSampleView (BayrhythmDrumBase& module);
    ~DrumSampleView() override;

    CurveEditor curveEditor;
    juce::TextButton loadButton { "LOAD" }, clearButton { "CLEAR" }, shapeButton { "SHAPE" }, playButton { "PLAY" };

    void refreshFromModule();
    void resized() override;

    // What the file chooser's completion does: nothing once the module is
    // gone, or for no file, a folder or a missing path.
    static void fileChosen (juce::WeakReference<brimvale::SynthModule> module, const juce::File& file);
    // Where LOAD's dialog starts: the user's music folder (as the system
    // names it), or no location when there is no such folder.
    static juce::File sampleDialogFolder (const juce::File& music);
    // A ready-made curve (1 Flat .. 5 Swell) from the SHAPE menu; 0 does nothing.
    void shapeChosen (int menuResult);

private:
    BayrhythmDrumBase* drum() const;
    void timerCallback() override;
    void chooseFile();

    juce::WeakReference<brimvale::SynthModule> module;
    int lastStateVersion = -1;
};

class SequencerView : public juce::Component, private juce::Timer
{
public:
    explicit SequencerView (BayrhythmSequencerModule& module);
    ~SequencerView() override;

    juce::TextButton generateButton;

    // Grid geometry of the current size and the shown pattern's bar count.
    int stepCount() const noexcept;
    juce::Rectangle<float> cellBounds (int lane, int step) const noexcept;
    // False outside the grid.
    bool cellAt (int x, int y, int& lane, int& step) const noexcept;
    int levelForY (int lane, int y) const noexcept;

    // The timer's work at a given millisecond-counter time: the long press,
    // the bar count following `bars`, and the repaints.
    void tick (juce::uint32 nowMs);
    // The millisecond-counter time of the last press.
    juce::uint32 pressTimeMs() const noexcept { return pressTime; }
    // GENERATE with the given millisecond-counter time in its seed.
    void generate (juce::uint32 nowMs);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    BayrhythmSequencerModule* sequencer() const;
    void timerCallback() override;
    void handBack();
    int innerWidth() const noexcept { return juce::jmax (getWidth() - 4, 0); }
    int innerHeight() const noexcept { return getHeight() <= 4 ? 0 : juce::jmax (getHeight() - 30, 0); }

    juce::WeakReference<brimvale::SynthModule> module;
    Pattern shownPattern, editPattern;
    int lastPatternVersion = -1, lastPlayStep = -2;
    enum Mode { idle, pressed, levelDrag, paintDrag };
    int mode = idle, pressLane = 0, pressStep = 0;
    bool wasOn = false, paintOn = false;
    std::uint8_t pressLevel = 100;
    int pressX = 0, pressY = 0;
    juce::uint32 pressTime = 0;
};

// Lane colours of the grid, Kick to FX.
juce::Colour laneColour (int lane) noexcept;
} // namespace brvl_bayrhythm
