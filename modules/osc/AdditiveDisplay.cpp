/*
 * Draws one bar per partial of the selected level set and turns mouse strokes into parameter
 * writes. The bar levels are not stored here: paint reads the knob values from the module, so a
 * change made elsewhere shows at the next timer repaint. A stroke starts in press and continues in
 * drag, which keeps its last bar and value for the next call.
 */
#include "modules/osc/AdditiveDisplay.h"

AdditiveDisplay::AdditiveDisplay (AdditiveModule& m) : module (&m) { startTimer (83); }

AdditiveDisplay::~AdditiveDisplay()
{
    module = nullptr;
    stopTimer();
}

void AdditiveDisplay::paint (juce::Graphics& g)
{
    auto* m = getModule();
    if (m == nullptr)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const int set = m->partialCount();
    const int n = AdditiveModule::partialsInSet (set);
    const float step = W / (float) n;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 3.0f);

    // Bars leave a 1.2 pixel gap but are at least one pixel wide, so 64 of them in a narrow view
    // stay visible.
    const float bw = juce::jmax (step - 1.2f, 1.0f);
    for (int k = 0; k < n; ++k)
    {
        const float v = juce::jlimit (0.0f, 1.0f, m->getKnobValue (AdditiveModule::partialParamId (set, k)));
        const float t = (H - 3.0f) * v;
        const bool octave = juce::isPowerOfTwo (k + 1);
        g.setColour (juce::Colour (octave ? 0xffe58ac4u : 0xffd970b0u).withAlpha ((juce::uint8) (v > 0.001f ? 242 : 64)));
        // At v = 0 the bar is still one pixel high, so a silent partial keeps a foot.
        g.fillRect ((float) k * step + 0.6f, H - t - 1.5f, bw, t + 1.0f);
    }
}

void AdditiveDisplay::mouseDown (const juce::MouseEvent& e) { press (e.getPosition()); }
void AdditiveDisplay::mouseDrag (const juce::MouseEvent& e) { drag (e.getPosition()); }
void AdditiveDisplay::mouseDoubleClick (const juce::MouseEvent&) { resetLevels(); }

void AdditiveDisplay::press (juce::Point<int> position)
{
    if (getModule() == nullptr)
        return;
    // -1 marks a new stroke; without it drag would draw a line from the end of the previous one.
    lastIndex = -1;
    drag (position);
}

void AdditiveDisplay::drag (juce::Point<int> position)
{
    auto* m = getModule();
    if (m == nullptr)
        return;

    const int set = m->partialCount();
    const int n = AdditiveModule::partialsInSet (set);
    const int w = getWidth() < 2 ? 1 : getWidth();
    const int i = juce::jlimit (0, n - 1, (n * position.x) / w);
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    const float v = juce::jlimit (0.0f, 1.0f, 1.0f - (float) position.y / h);

    if (lastIndex == -1 || lastIndex == i)
    {
        m->setParameter (AdditiveModule::partialParamId (set, i), v);
    }
    else
    {
        // A fast stroke leaves no gaps: the bars between follow a straight line.
        const int lo = juce::jmin (lastIndex, i), hi = juce::jmax (lastIndex, i);
        // The stroke may run either way, so each end takes its own value. From bar 3 at 0.2 to bar
        // 7 at 0.6, bar 5 gets 0.2 + 0.4 * 2 / 4 = 0.4.
        const float vLo = lo == lastIndex ? lastValue : v;
        const float vHi = hi == lastIndex ? lastValue : v;
        for (int j = lo; j <= hi; ++j)
            m->setParameter (AdditiveModule::partialParamId (set, j), vLo + (vHi - vLo) * (float) (j - lo) / (float) (hi - lo));
    }
    lastIndex = i;
    lastValue = v;
    repaint();
}

void AdditiveDisplay::resetLevels()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int set = m->partialCount();
    // These are the defaults from makeAdditiveInfo; the two other sets keep their levels.
    for (int k = 0; k < AdditiveModule::partialsInSet (set); ++k)
        m->setParameter (AdditiveModule::partialParamId (set, k), 1.0f / (float) (k + 1));
    repaint();
}

std::unique_ptr<juce::Component> AdditiveModule::createExtraContentComponent()
{
    return std::make_unique<AdditiveDisplay> (*this);
}
