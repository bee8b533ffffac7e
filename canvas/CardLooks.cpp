#include "canvas/CardLooks.h"

namespace brimvale::cardlooks
{
Provider& provider()
{
    static Provider p;
    return p;
}

Style currentStyle()
{
    auto& theme = Theme::get();
    if (theme.glass)
        return Style::glass;
    if (theme.skeuomorphic)
        return Style::skeuomorphic;
    return Style::plain;
}

juce::LookAndFeel* forCurrentStyle()
{
    auto& p = provider();
    switch (currentStyle())
    {
        case Style::glass:
            return p.glass ? p.glass() : nullptr;
        case Style::skeuomorphic:
            return p.skeuomorphic ? p.skeuomorphic() : nullptr;
        case Style::plain:
            break;
    }
    return nullptr;
}

void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (auto& paint = provider().backdrop)
    {
        paint (g, area);
        return;
    }
    auto& theme = Theme::get();
    g.setGradientFill (juce::ColourGradient::vertical (theme.glassColours[0], (float) area.getY(), theme.glassColours[1],
                                                       (float) area.getBottom()));
    g.fillRect (area);
}
} // namespace brimvale::cardlooks
