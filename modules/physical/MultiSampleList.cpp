// The multi-sample card's track list: tap to load, solo or remove a file.

#include "modules/physical/MultiSampleModule.h"

namespace brimvale::physical
{
namespace
{
class MultiSampleList : public juce::Component, private juce::Timer
{
public:
    explicit MultiSampleList (MultiSampleModule& m) : module (&m) { startTimer (66); }
    ~MultiSampleList() override { stopTimer(); }

    void timerCallback() override
    {
        if (get() == nullptr)
            return stopTimer();
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        auto* m = get();
        const int w = getWidth();
        if (m == nullptr || e.mouseWasDraggedSinceMouseDown() || ! (e.x > 3 && e.x < w - 4))
            return;
        const int i = (e.y - 6) / 26;
        if (e.y < 6 || i < 0 || i >= MultiSampleModule::numTracks || e.y >= 29 + 26 * i)
            return;
        const bool loaded = m->getTrack (i).buffer != nullptr;
        if (! loaded)
            m->chooseFileForTrack (i);
        else if (w - 8 < 26 || e.x >= w - 34)
            m->setTrack (i, {});
        else if (e.mods.isRightButtonDown())
            m->chooseFileForTrack (i);
        else
            m->setParameter ("track", (int) std::lround (m->getKnobValue ("track")) == i + 1 ? 0.0f : (float) (i + 1));
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        auto* m = get();
        if (m == nullptr)
            return;
        const int w = getWidth();
        const int t = (int) std::lround (m->getKnobValue ("track"));
        const double longest = m->getLongestSeconds();
        const double p = m->getPublishedPosition();
        for (int i = 0; i < MultiSampleModule::numTracks; ++i)
        {
            const auto track = m->getTrack (i);
            const bool hasFile = track.buffer != nullptr;
            const double duration = hasFile && track.rate > 0.0 ? track.buffer->getNumSamples() / track.rate : 0.0;
            const bool active = hasFile && (t == 0 || t == i + 1);
            const int y = 6 + 26 * i;
            g.setColour (juce::Colours::black.withAlpha (active ? 0.42f : 0.24f));
            g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, (float) y, (float) (w - 8), 23.0f), 3.0f);
            if (hasFile && longest > 0.0)
            {
                g.setColour (juce::Colours::white.withAlpha (active ? 0.16f : 0.07f));
                g.fillRoundedRectangle (5.0f, y + 1.0f, (float) juce::jmax (duration / longest * (w - 10), 0.0), 21.0f, 2.0f);
                if (active && duration > p)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.85f));
                    g.fillRect ((float) (p / longest * (w - 10) + 5), y + 2.0f, 1.5f, 19.0f);
                }
            }
            g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.55f));
            g.setFont (juce::Font (13.0f, t == i + 1 ? juce::Font::bold : juce::Font::plain));
            int v = juce::jmax (juce::jmax (w - 20, 0) - 26, 0);
            const int nw = juce::jmin (v, 16);
            v -= nw;
            const int nameX = nw + 10;
            g.drawText (juce::String (i + 1), 10, y, nw, 23, juce::Justification::centredLeft, true);
            if (hasFile)
            {
                const int secs = (int) std::lround (duration);
                const int dw = juce::jmin (v, 40);
                g.drawText (juce::String (secs / 60) + ":" + juce::String (secs % 60).paddedLeft ('0', 2), v + nameX - dw, y, dw,
                            23, juce::Justification::centredRight, true);
                v -= dw;
                g.drawText (track.name, nameX, y, v, 23, juce::Justification::centredLeft, true);
                const auto box = w - 8 < 26 ? juce::Rectangle<int> (4, y, w - 8, 23) : juce::Rectangle<int> (w - 30, y, 26, 23);
                g.setColour (juce::Colours::white.withAlpha (0.6f));
                g.drawText ("x", box, juce::Justification::centred, true);
            }
            else
            {
                g.drawText ("tap to load a file", nameX, y, v, 23, juce::Justification::centredLeft, true);
            }
        }
    }

private:
    MultiSampleModule* get() const { return dynamic_cast<MultiSampleModule*> (module.get()); }
    juce::WeakReference<SynthModule> module;
};
} // namespace

std::unique_ptr<juce::Component> MultiSampleModule::createExtraContentComponent()
{
    return std::make_unique<MultiSampleList> (*this);
}

} // namespace brimvale::physical
