/*
 * Shows the effect rack panel at a fixed design size inside a content component, and fits that
 * component to the editor with a transform. Showing or hiding the displays changes the design
 * height, on which the panel bounds, the size limits and the scale all depend. Code that changes
 * showVisualizers must therefore lay out the design, renew the limits and resize, in the way
 * setShowVisualizers does.
 */
#include "hosted/duskfold/DuskfoldEditor.h"

#include "engine/StartupConstants.h"
#include "hosted/duskfold/DuskfoldProcessor.h"

namespace brvl_duskfold
{
using brimvale::startup::getShowVisualizersProperty;

dsk83ui::DXLookAndFeel::DXLookAndFeel()
{
    // Colours are 0xAARRGGBB, so the text box outline of 0x00000000 is fully transparent.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::Slider::textBoxTextColourId, 0xffe8dcc8 },        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Label::textColourId, 0xffe8dcc8 },                { juce::ComboBox::backgroundColourId, 0xff3a342a },
        { juce::ComboBox::textColourId, 0xffe8dcc8 },             { juce::ComboBox::outlineColourId, 0xff100d0a },
        { juce::ComboBox::arrowColourId, 0xffe0912f },            { juce::PopupMenu::backgroundColourId, 0xff2f2a22 },
        { juce::PopupMenu::textColourId, 0xffe8dcc8 },            { juce::PopupMenu::highlightedBackgroundColourId, 0xff7a5320 },
        { juce::TextButton::buttonColourId, 0xff3a342a },         { juce::TextButton::textColourOnId, 0xffe8dcc8 },
        { juce::TextButton::textColourOffId, 0xffe8dcc8 },        { juce::TooltipWindow::backgroundColourId, 0xff3a342a },
        { juce::TooltipWindow::textColourId, 0xffe8dcc8 },        { juce::TooltipWindow::outlineColourId, 0xff7a5320 },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

DuskfoldAudioProcessorEditor::DuskfoldAudioProcessorEditor (DuskfoldAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    panel = std::make_unique<dsk83ui::FxPanel> (processor.apvts, dsk83ui::RackForm::duskfold);
    content.addAndMakeVisible (*panel);
    panel->showVisualizersButton.onClick = [this] { toggleVisualizers(); };
    // Read before the first layout, because designHeight depends on it. A state without the
    // property opens with the displays hidden.
    showVisualizers = (bool) processor.apvts.state.getProperty (getShowVisualizersProperty(), false);
    panel->setVisualizersVisible (showVisualizers);
    layOutDesign();
    setResizable (true, true);
    // The heights given here last only until the next call, which works them out from the design's
    // proportions.
    setResizeLimits (760, 100, 2390, 1010);
    updateSizeLimits();
    setSize (designWidth, designHeight());
}

DuskfoldAudioProcessorEditor::~DuskfoldAudioProcessorEditor()
{
    // The look is a member and goes before the Component base does, so the editor must let go of
    // it first.
    setLookAndFeel (nullptr);
    panel.reset();
}

void DuskfoldAudioProcessorEditor::layOutDesign()
{
    const int h = designHeight();
    content.setSize (designWidth, h);
    panel->setBounds (10, 10, juce::jmax (0, designWidth - 20), juce::jmax (0, h - 20));
}

void DuskfoldAudioProcessorEditor::updateSizeLimits()
{
    if (auto* constrainer = getConstrainer())
    {
        // With the displays hidden the ratio is 1195 / 258, giving heights from 164 to 516; with
        // them shown it is 1195 / 505, giving 321 to 1010.
        const double ratio = (double) designWidth / designHeight();
        const int minimumHeight = juce::jmax (0, juce::roundToInt (760.0 / ratio));
        const int maximumHeight = juce::jmax (minimumHeight, juce::roundToInt (2390.0 / ratio));
        constrainer->setSizeLimits (760, minimumHeight, 2390, maximumHeight);
        constrainer->setFixedAspectRatio (ratio);
    }
}

void DuskfoldAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (dsk83ui::palette::field)); }

void DuskfoldAudioProcessorEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    const float D = (float) designHeight();
    // The smaller scale wins so that nothing is cut off, and the space left over is split evenly.
    // At 1195 x 400 with the displays hidden the scale is 1 and the content starts 71 pixels down.
    const float s = juce::jmin ((float) H / D, (float) W / (float) designWidth);
    content.setTransform (juce::AffineTransform::scale (s).translated (((float) W - designWidth * s) / 2.0f,
                                                                       ((float) H - D * s) / 2.0f));
}

void DuskfoldAudioProcessorEditor::setShowVisualizers (bool show)
{
    // The zoom is taken before the height changes, so the width stays and only the height follows:
    // 2390 x 516 becomes 2390 x 1010 when the displays appear.
    const double k = getWidth() / (double) designWidth;
    showVisualizers = show;
    processor.apvts.state.setProperty (getShowVisualizersProperty(), showVisualizers, nullptr);
    panel->setVisualizersVisible (showVisualizers);
    layOutDesign();
    updateSizeLimits();
    setBounds (getX(), getY(), juce::roundToInt (designWidth * k), juce::roundToInt (designHeight() * k));
    // setBounds calls resized only when the size changes; the direct call refits the content in
    // the other case too.
    resized();
}
} // namespace brvl_duskfold
