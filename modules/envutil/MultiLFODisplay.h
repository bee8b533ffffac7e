#pragma once

#include "modules/envutil/MultiLFOModule.h"

// The Multi LFO's table with a cursor at the playing phase.
class MultiLFODisplay : public juce::Component, private juce::Timer
{
public:
    explicit MultiLFODisplay (MultiLFOModule& module);
    ~MultiLFODisplay() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    std::shared_ptr<const MultiLFOModule::Table> table;
    int cursor = 0, drawnWidth = -1;
};
