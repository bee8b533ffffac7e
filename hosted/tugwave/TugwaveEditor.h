#pragma once

// Tugwave's editor: the waveform with its selection handles, the transport,
// Load and Save, five controls for the render, a status line and the
// progress of an export. Renders and exports run as the processor's
// background jobs; their completions come back through the message queue
// and find the editor through a safe pointer, so an editor closed meanwhile
// is simply not told.
//
// Threads: message thread, except the two report callbacks an export
// installs, which the job thread calls (under the processor's callback lock)
// and which only store what they are given.

#include "hosted/tugwave/TugwaveProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace brvl_tugwave
{
class SakuraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 rose = 0xffff8fab, blush = 0xffffb7c5, pale = 0xffffd9e3, crimson = 0xffe8557d,
                                  wine = 0xff4a1830, plum = 0xff5c2038;

    SakuraLookAndFeel();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The loaded track as a peak outline with the selection, its two handles and
// the playhead. The peaks of a track are computed once per track and width
// and kept, so a repaint costs the width, not the track.
class WaveformDisplay : public juce::Component, private juce::Timer
{
public:
    explicit WaveformDisplay (TugwaveAudioProcessor& p);
    ~WaveformDisplay() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Sends the fractions to the processor as a selection in samples.
    void applySelection();

    // The peak of every column for the current track and width, counted
    // again only when one of them changes: two passes over a song-long
    // track on every 30 ms repaint while it plays would hold the message
    // thread, and with it every card's interface, for most of each tick.
    const std::vector<float>& columnPeaks (int columns);

    std::function<void()> onSelectionDragged;
    float startFraction = 0.0f, endFraction = 1.0f;
    bool draggingStart = false, draggingEnd = false;

private:
    void timerCallback() override;
    void dragTo (int x);

    TugwaveAudioProcessor& processor;
    bool playingAtMouseDown = false, playingAtLastTick = false;
    std::vector<float> peaks;
    int peaksVersion = -1, peaksColumns = -1;
};

class TugwaveAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::FileDragAndDropTarget,
                                    private juce::Timer
{
public:
    explicit TugwaveAudioProcessorEditor (TugwaveAudioProcessor& p);
    ~TugwaveAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void playSelection();
    void resetControls();
    // What the Save dialog's answer starts: the export of the selection to
    // `destination`, reported as keeping the source format or not.
    void startExport (const juce::URL& destination, bool keepsFormat);
    // The Save dialog's answer, as it would come back: the extension is put
    // right, an existing file it would then replace is asked about first.
    void saveChosen (const juce::URL& chosen, const juce::String& ext, bool keepsFormat);
    // Runs the editor's timer once.
    void tick() { timerCallback(); }
    juce::String getJobStatusText();

    SakuraLookAndFeel sakuraLook;
    std::atomic<double> jobProgress { 0.0 };
    double progressValue = 0.0;
    bool saveInProgress = false, renderInProgress = false;
    int loadingDotsTick = 0;

    juce::Label titleLabel;
    WaveformDisplay waveform;
    juce::Label trackInfoLabel;
    juce::TextButton loadButton { "Load" }, saveButton { "Save" }, playButton { "Play" }, pauseButton { "Pause" },
        loopButton { "Loop" }, resetButton { "Reset" };
    juce::Label speedLabel, pitchLabel, fineLabel, fadeInLabel, fadeOutLabel;
    juce::Slider speedSlider, pitchSlider, fineSlider, fadeInSlider, fadeOutSlider;
    juce::Label statusLabel;
    juce::ProgressBar progressBar { progressValue };

private:
    void timerCallback() override;
    void openLoadDialog();
    void openSaveDialog();
    void loaded();
    void setPlayText (const juce::String& text);
    static juce::Slider& setupRotarySlider (juce::Slider&, double min, double max, double step, double def,
                                            const juce::String& suffix);
    static juce::Slider& setupLinearSlider (juce::Slider&, double min, double max, double step, double def,
                                            const juce::String& suffix);

    TugwaveAudioProcessor& processor;
    juce::CriticalSection statusLock;
    juce::String jobStatusText; // under statusLock
    std::unique_ptr<juce::FileChooser> loadChooser, saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TugwaveAudioProcessorEditor)
};
} // namespace brvl_tugwave
