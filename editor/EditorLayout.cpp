/*
 * Computes the editor's scale, strip heights, toolbar positions and panel rectangles from sizes
 * alone, without touching a component or keeping state.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace brimvale::layout
{
float scaleFor (int width, int height)
{
    return juce::jmax (0.1f, juce::jmin ((float) height / (float) designHeight, (float) width / (float) designWidth));
}

int logical (int pixels, float scale)
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    return (int) std::nearbyint ((double) ((float) pixels / scale));
}

int keyboardStripHeight (int H, int storedHeight)
{
    // For H = 600 the automatic height is 100. A stored 30 is raised to 50 and a stored 500 is cut
    // to 420, which is 70 percent of H. The last step keeps the strip from being taller than H
    // itself.
    const int automatic = juce::jlimit (90, 140, H / 6);
    const int k = storedHeight <= 0 ? automatic : storedHeight;
    int strip = k < 50 ? 50 : juce::jmin (k, juce::jmax (60, (int) (0.7f * (float) H)));
    return juce::jmin (strip, H);
}

int fullViewKeyboardStripHeight (int t, int storedHeight)
{
    if (storedHeight < 50)
        return 50;
    return juce::jmin (storedHeight, juce::jmax (60, (int) (0.5f * (float) t)));
}

ToolbarPlacement placeToolbar (const std::vector<int>& widths, int available)
{
    ToolbarPlacement out;
    const int n = (int) widths.size();
    int sum = 0;
    for (int w : widths)
        sum += w;
    // The 65 covers the margins and the zoom pair. Widths 60 and 40 need 65 + 100 + 10 = 175. In
    // 275 available, each button then grows by 50, so the row ends where "-" begins, at 215.
    const int m = 65 + sum + buttonGap * n;
    out.contentWidth = juce::jmax (available, m);

    const int cw = out.contentWidth;
    const int o = juce::jmax (cw - 10, 0);
    const int z = juce::jmin (o, 55);
    const int p = juce::jmin (z, 25);
    out.zoomIn = { o - p + 5, buttonY, p, buttonHeight };
    const int q = juce::jmin (z - p, 5);
    out.zoomOut = { o - z + 5, buttonY, z - p - q, buttonHeight };

    // When the buttons do not fit they keep their natural widths, and the content is wider than
    // the strip.
    if (m <= available && n > 0)
    {
        const int r = o - z;
        out.stretch = juce::jmax (0, (r - juce::jmin (r, 5) - buttonGap * n - sum + 5) / n);
    }

    int x = 5;
    for (int w : widths)
    {
        out.buttons.push_back ({ x, buttonY, w + out.stretch, buttonHeight });
        x += w + out.stretch + buttonGap;
    }
    return out;
}

juce::Rectangle<int> themePanelBounds (int sw, int W, int H)
{
    return { sw + 12, 50, juce::jmin (W - 24, 740), juce::jmin (H - 62, 420) };
}

juce::Rectangle<int> renderPanelBounds (int sw, int W, int H)
{
    const int w2 = juce::jmin (W - 16, 440), h2 = juce::jmin (H - 16, 300);
    return { sw + W / 2 - w2 / 2, H / 2 - h2 / 2, w2, h2 };
}

juce::String zoomLabel (float zoom) { return juce::String ((int) std::nearbyint ((double) zoom * 100.0)) + "%"; }
} // namespace brimvale::layout
