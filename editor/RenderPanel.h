#pragma once

// The render dialog over the patch area: format, tempo mode, tempo, sample
// rate, "Render..." and "Cancel", the progress of a running render and a
// summary. The editor builds its controls' texts, choices and colours and
// answers its two callbacks.
//
// Threads: message thread only.

#include "editor/render/RenderJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RenderPanel : public juce::Component, private juce::Timer
{
public:
    explicit RenderPanel (std::vector<brimvale::render::Source> sources);
    ~RenderPanel() override;

    const std::vector<brimvale::render::Source>& getSources() const noexcept { return sources; }

    juce::TextButton wavButton { "WAV" }, flacButton { "FLAC" }, eachButton { "Each its own" },
        allButton { "One for all" };
    juce::Slider tempoSlider;
    juce::ComboBox rateBox;
    juce::TextButton renderButton { "Render..." }, cancelButton { "Cancel" };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    juce::String summary;

    std::function<void (brimvale::render::Settings)> onRender;
    std::function<void()> onClose;

    // While a job runs the panel follows it through these.
    std::function<double()> progressSource;
    void setStatus (const juce::String& text);
    const juce::String& getStatus() const noexcept { return status; }

    // Enables the tempo slider exactly while "One for all" is on and rewrites the summary.
    void updateSummary();
    brimvale::render::Settings getSettings() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    std::vector<brimvale::render::Source> sources;
    juce::String status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderPanel)
};
