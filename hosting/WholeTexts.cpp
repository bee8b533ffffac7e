/*
 * Makes the texts in slider boxes and combo boxes fit without being cut off. It walks a component
 * tree, gathers the texts each box may show, and measures them against the label inside. Where
 * they are too wide, it first slims the label's border and then sets a smaller font. Label sizes
 * are read as they are, so the tree must be laid out beforehand.
 */
#include "hosting/WholeTexts.h"

#include "engine/TextFit.h"

namespace brimvale
{
namespace hosting
{
namespace
{
// Looks at direct children and returns the first label, or null.
juce::Label* ownLabel (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            return l;
    return nullptr;
}

// The texts a slider's box shows: at either end of its range and now.
juce::StringArray boxTexts (juce::Slider& s)
{
    return { s.getTextFromValue (s.getMinimum()), s.getTextFromValue (s.getMaximum()),
             s.getTextFromValue (s.getValue()) };
}

juce::StringArray listTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    // The shown text is added because it need not be one of the items.
    texts.add (box.getText());
    return texts;
}

void fit (juce::Label& label, const juce::StringArray& texts)
{
    auto font = label.getLookAndFeel().getLabelFont (label);
    const float scale = label.getMinimumHorizontalScale();
    // Width of the widest text at its tightest allowed squeeze: 100 pixels at a scale of 0.7 count
    // as 70. A scale of 0 means the library's default.
    auto widest = [&] (const juce::Font& f) {
        float w = 0.0f;
        for (const auto& t : texts)
            w = juce::jmax (w, f.getStringWidthFloat (t.trim()));
        return w * (scale > 0.0f ? scale : juce::Font::getDefaultMinimumHorizontalScaleFactor());
    };
    // Measured anew on each call, so the second test sees the slimmer border.
    auto room = [&label] { return (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth(); };
    if (widest (font) < room())
        return;
    // Two pixels at the sides: the text keeps a pixel clear of the box's
    // outline, which it ran into with one.
    label.setBorderSize ({ 1, 2, 1, 2 });
    if (widest (font) < room())
        return;
    juce::String longest;
    for (const auto& t : texts)
        if (font.getStringWidthFloat (t.trim()) > font.getStringWidthFloat (longest))
            longest = t.trim();
    label.setFont (textfit::fontToFit (font, longest, room(), scale));
}
} // namespace

// Sliders with a text box and combo boxes are handled here and not searched further; other
// children are descended into.
void showTextsWhole (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && s->getTextBoxPosition() != juce::Slider::NoTextBox)
        {
            if (auto* box = ownLabel (*s))
                fit (*box, boxTexts (*s));
        }
        else if (auto* list = dynamic_cast<juce::ComboBox*> (child))
        {
            if (auto* text = ownLabel (*list))
                fit (*text, listTexts (*list));
        }
        else
            showTextsWhole (*child);
    }
}
} // namespace hosting
} // namespace brimvale
