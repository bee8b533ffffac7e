#pragma once

// A Quillon processor with its editor open, for the editor's tests: the
// editor can be rebuilt over the same processor, and blocks played through
// the processor (prepared on the first one) publish what the views show.

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/interface/QuillonEditor.h"

namespace brimvale::test::quillon
{
struct Rig : InstrumentEditorRig<brvl_quillon::QuillonAudioProcessor, brvl_quillon::QuillonAudioProcessorEditor>
{
    void play (int blocks, juce::MidiBuffer midi = {})
    {
        if (! prepared)
            processor.prepareToPlay (48000.0, 32);
        prepared = true;
        juce::AudioBuffer<float> buffer (2, 32);
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
    }
    bool prepared = false;
};

inline void setRaw (brvl_quillon::QuillonAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float raw (brvl_quillon::QuillonAudioProcessor& p, const juce::String& id)
{
    return p.getTree().getRawParameterValue (id)->load();
}

using ScratchFolder = brimvale::test::TemporaryFolder;
} // namespace brimvale::test::quillon
