#pragma once

// The section of the on-screen keyboard below the pages.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/MidiKeyboard.h"

namespace brvl_lumaro
{
class KeyboardInterface : public SynthSection
{
public:
    explicit KeyboardInterface (juce::MidiKeyboardState* state);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    MidiKeyboard* getKeyboard() { return keyboard.get(); }

private:
    std::unique_ptr<MidiKeyboard> keyboard;
};
} // namespace brvl_lumaro
