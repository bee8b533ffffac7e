/*
 * Reads the Theme afresh on each call, so a changed style reaches existing controls only when
 * applyStyle runs again; until then they keep a bare pointer to the look they were given.
 */
#include "canvas/CardLooks.h"

#include "lookandfeel/LookAndFeels.h"

namespace brimvale::cardlooks
{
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
    switch (currentStyle())
    {
        case Style::glass: return &brimvale::shutdownSafe<GlassLookAndFeel>();
        case Style::skeuomorphic: return &brimvale::shutdownSafe<SkeuoLookAndFeel>();
        case Style::plain: break;
    }
    return &brimvale::shutdownSafe<PlainCardLookAndFeel>();
}

void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area)
{
    brimvale::shutdownSafe<glass::Backdrop>().draw (g, area);
}
} // namespace brimvale::cardlooks
