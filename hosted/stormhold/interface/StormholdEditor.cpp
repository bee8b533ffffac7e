#include "hosted/stormhold/interface/StormholdEditor.h"

#include "hosted/stormhold/processor/StormholdProcessor.h"

namespace brvl_stormhold
{
StormholdEditor::StormholdEditor (StormholdProcessor& p) : juce::AudioProcessorEditor (p), stormhold (p)
{
    setSize (1260, 740);
    startTimerHz (15);
}

StormholdEditor::~StormholdEditor() { stopTimer(); }

void StormholdEditor::paint (juce::Graphics& g)
{
    const auto metal = juce::Colour (stormhold.uiMetal);
    const auto glow = juce::Colour (stormhold.uiGlow);
    g.fillAll (metal.darker (0.85f));

    auto area = getLocalBounds().reduced (24);
    g.setColour (glow);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Stormhold", area.removeFromTop (40), juce::Justification::centredLeft);

    g.setColour (metal);
    g.setFont (juce::Font (20.0f));
    g.drawText (juce::String (stormhold.currentSound.name), area.removeFromTop (32), juce::Justification::centredLeft);
    g.drawText ("Voices: " + juce::String (stormhold.activeVoiceCount.load()), area.removeFromTop (28),
                juce::Justification::centredLeft);

    auto meter = area.removeFromTop (16).withWidth (juce::jmin (area.getWidth(), 400));
    g.setColour (metal.darker (0.5f));
    g.fillRect (meter);
    const float level = juce::jlimit (0.0f, 1.0f, stormhold.outputPeak.load());
    g.setColour (glow);
    g.fillRect (meter.withWidth (juce::roundToInt ((float) meter.getWidth() * level)));
}
} // namespace brvl_stormhold
