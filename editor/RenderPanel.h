#pragma once

// The render dialog over the patch area: format, tempo mode, tempo and sample
// rate, a summary of what will be played, then the progress of the running
// render. It knows nothing of files or threads: "Render..." hands the chosen
// settings to `onRender`, "Cancel" (or "Stop") calls `onClose`, and while
// running it shows what `getProgress` returns.
//
// Threads: message thread only.

#include "render/RenderJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RenderPanel : public juce::Component, private juce::Timer
{
public:
    explicit RenderPanel (std::vector<brimvale::render::Source> sources);
    ~RenderPanel() override;

    std::function<void (brimvale::render::Settings)> onRender;
    std::function<void()> onClose;
    std::function<float()> getProgress; // 0..1

    const std::vector<brimvale::render::Source>& getSources() const noexcept { return sources; }

    juce::TextButton wavButton { "WAV" }, flacButton { "FLAC" }, eachButton { "Each its own" },
        allButton { "One for all" };
    juce::Slider tempoSlider;
    juce::ComboBox rateBox;
    juce::TextButton renderButton { "Render..." }, cancelButton { "Cancel" };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    juce::String summary;

    brimvale::render::Settings getSettings() const;

    // Enables the tempo box exactly while "One for all" is on and rewrites the summary.
    void updateSummary();

    // The job has started: only the progress and "Stop" remain.
    void showRunning (const juce::String& fileName);
    bool isRunning() const noexcept { return running; }
    const juce::String& getFileName() const noexcept { return fileName; }

    // Polls the progress; public so a test can step it without waiting.
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The panel's colour and its text colour for the current Theme.
    static juce::Colour panelColour();

private:
    void applyButtonColours();

    std::vector<brimvale::render::Source> sources;
    juce::String fileName;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderPanel)
};
