/*
 * Draws the button row and response strip under the convolver's knobs, and turns clicks into load
 * or clear calls on the module. The module pushes nothing here: a timer repaints ten times a
 * second, and each paint polls the loading flag, the view and the error text. Painting and
 * hit-testing work out the button geometry separately, so a layout change has to be made in both.
 */
#include "modules/fx/ConvolverModule.h"

namespace brimvale
{
namespace
{
// Under the convolver's knobs: LOAD IR and CLEAR above a strip that draws the
// prepared response's envelope with its name, length and channels.
class ConvolverPanel : public juce::Component, private juce::Timer
{
public:
    explicit ConvolverPanel (ConvolverModule& owner) : module (&owner) { startTimer (100); }

    void paint (juce::Graphics& g) override
    {
        // The weak reference gives null once the module is gone, and the cast passes that on, so a
        // panel that outlives its module draws nothing.
        auto* convolver = dynamic_cast<ConvolverModule*> (module.get());
        if (convolver == nullptr)
            return;

        const float w = (float) getWidth(), h = (float) getHeight();
        // Two margins of 6 and a gap of 4 come off the width: at 300 wide each button is 142,
        // spanning 6 to 148 and 152 to 294.
        const float l = (w - 16.0f) * 0.5f;
        const char* labels[] = { "LOAD IR", "CLEAR" };
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<float> button (6.0f + (float) i * (l + 4.0f), 4.0f, juce::jmax (l, 0.0f), 20.0f);
            g.setColour (juce::Colour (0x8c000000u));
            g.fillRoundedRectangle (button, 3.0f);
            g.setColour (juce::Colour (0xd1ffffffu));
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawText (labels[i], button, juce::Justification::centred, false);
        }

        const float s = juce::jmax (juce::jmax (h - 28.0f, 0.0f) - 4.0f, 0.0f);
        g.setColour (juce::Colour (0x8c000000u));
        g.fillRoundedRectangle (6.0f, 28.0f, juce::jmax (w - 12.0f, 0.0f), s, 4.0f);

        // Holding the pointer locally keeps this view alive for the whole paint, even if the
        // module replaces it meanwhile.
        const auto view = convolver->getView();
        juce::String caption;
        if (convolver->isLoading())
            caption = "Reading the file...";
        else if (view != nullptr)
        {
            const float a = juce::jmax (juce::jmax (s - 8.0f, 0.0f) - 14.0f, 0.0f);
            const float b = juce::jmax (w - 12.0f - 8.0f, 0.0f);
            // At a height of 96, s is 64, a is 42 and base is 74, so a peak of 1 reaches y = 32
            // and the caption fits below the base.
            const float base = a + 32.0f;
            juce::Path envelope;
            envelope.startNewSubPath (10.0f, base);
            for (int i = 0; i < 160; ++i)
                envelope.lineTo (10.0f + (float) i * b / 159.0f, base - a * view->peaks[i]);
            envelope.lineTo (10.0f + b, base);
            envelope.closeSubPath();
            g.setColour (juce::Colour (0x594fd1e0u));
            g.fillPath (envelope);
            g.setColour (juce::Colour (0xe64fd1e0u));
            g.strokePath (envelope, juce::PathStrokeType (1.0f));
            caption = captionFor (*view);
        }
        else
            caption = "No IR - LOAD a file (wav, aif, flac, ogg, mp3)";

        // An error replaces whichever caption was chosen, while an envelope already drawn stays
        // visible.
        const auto error = convolver->getErrorText();
        if (error.isNotEmpty())
            caption = error;

        const float gap = juce::jmax (s - 4.0f, 0.0f), k = juce::jmin (gap, 14.0f);
        g.setColour (juce::Colour (0xd1ffffffu));
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText (caption, juce::Rectangle<float> (12.0f, gap + 30.0f - k, juce::jmax (w - 24.0f, 0.0f), k),
                    juce::Justification::centredLeft, true);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        auto* convolver = dynamic_cast<ConvolverModule*> (module.get());
        if (convolver == nullptr)
            return;
        const float x = (float) e.x, y = (float) e.y;
        const float l = ((float) getWidth() - 16.0f) * 0.5f;
        // These bounds repeat paint's button rectangles; a click in the gap between them does
        // nothing but repaint.
        if (y >= 4.0f && y < 24.0f)
        {
            if (x >= 6.0f && x < 6.0f + l)
                convolver->openImpulseResponseChooser();
            else if (x >= l + 10.0f && x < 2.0f * l + 10.0f)
                convolver->clearImpulseResponse();
        }
        repaint();
    }

    static juce::String captionFor (const ConvolverModule::View& view)
    {
        // Short responses get a third decimal: 0.25 reads "0.250 s", 2.5 reads "2.50 s".
        return view.name + "   " + juce::String (view.seconds, view.seconds < 1.0 ? 3 : 2) + " s"
               + (view.channels > 1 ? "  stereo" : "  mono");
    }

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<SynthModule> module;
};
} // namespace

std::unique_ptr<juce::Component> ConvolverModule::createExtraContentComponent()
{
    return std::make_unique<ConvolverPanel> (*this);
}

juce::String convolverCaptionFor (const ConvolverModule::View& view) { return ConvolverPanel::captionFor (view); }
} // namespace brimvale
