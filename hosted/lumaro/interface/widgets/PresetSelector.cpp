/*
 * Lays out and drives a browsing strip, a text between two arrow buttons, and the synth's own
 * version of it with a save and a menu button. The inner strip turns arrow clicks and presses on
 * the text into listener calls; SynthPresetSelector is such a listener and answers by stepping
 * through the library or opening a popup. It looks the synth up through its parents at each call,
 * and a load ends in resetText, which shows the name the synth then holds.
 */
#include "hosted/lumaro/interface/widgets/PresetSelector.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/PresetMenus.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// The arrows share one stroke and are pinned to the unit box by two
// zero-length marks, so both scale alike and sit in the middle of their
// buttons.
juce::Path arrow (float fromX, float tipX)
{
    static const juce::PathStrokeType stroke (0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path line;
    // The tip lies halfway down the box, between ends at 0.3 and 0.7. With fromX 0.65 and tipX
    // 0.35 the arrow points left; with the two swapped it points right.
    line.startNewSubPath (fromX, 0.3f);
    line.lineTo (tipX, 0.5f);
    line.lineTo (fromX, 0.7f);
    juce::Path shape;
    stroke.createStrokedPath (shape, line);
    shape.addLineSegment ({ 0.0f, 0.0f, 0.0f, 0.0f }, 0.2f);
    shape.addLineSegment ({ 1.0f, 1.0f, 1.0f, 1.0f }, 0.2f);
    return shape;
}

// The save icon snapped to the pixels of a button of height h.
juce::Path saveIcon (int h)
{
    // Stroke width in whole pixels, cut down but at least 1: h = 40 gives 1.6, so 1; h = 60 gives
    // 2.4, so 2.
    const float s = (float) std::max (1, (int) (0.04f * (float) h));
    // An odd stroke covers whole pixels only when centred half way across one: h = 40 puts c at
    // 20.5, and the 1 pixel line fills 20 to 21. An even stroke is centred on a pixel edge: h = 60
    // gives 30 and fills 29 to 31.
    const float c = (float) (h / 2) + ((int) s % 2 == 1 ? 0.5f : 0.0f);
    const float a = 0.07f * (float) h;
    // Whole numbers again, so that the outer lines keep the same half pixel as c: for h = 40 the
    // sides lie at 20.5 - 12 = 8.5 and 32.5.
    const float arm = (float) (int) (0.3f * (float) h), drop = (float) (int) (0.25f * (float) h);
    const juce::PathStrokeType stroke (s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path lines;
    lines.startNewSubPath (c, c - drop);
    lines.lineTo (c, c + a);
    lines.startNewSubPath (c - 2.0f * a, c - a);
    lines.lineTo (c, c + a);
    lines.lineTo (c + 2.0f * a, c - a);
    lines.startNewSubPath (c - arm + a, c);
    lines.lineTo (c - arm, c);
    lines.lineTo (c - arm, c + drop);
    lines.lineTo (c + arm, c + drop);
    lines.lineTo (c + arm, c);
    lines.lineTo (c + arm - a, c);
    juce::Path shape;
    stroke.createStrokedPath (shape, lines);
    shape.addLineSegment ({ 0.0f, 0.0f, 0.0f, 0.0f }, 0.2f);
    shape.addLineSegment ({ (float) h, (float) h, (float) h, (float) h }, 0.2f);
    return shape;
}
} // namespace

PresetSelector::PresetSelector() : SynthSection ("preset_selector")
{
    textComponent = std::make_unique<PlainTextComponent> ("Text", "Init");
    textComponent->setFontType (PlainTextComponent::kTitle);
    // Presses on the text have to fall through to the selector itself, whose mouseDown and mouseUp
    // pass them on.
    textComponent->setInterceptsMouseClicks (false, false);
    addOpenGlComponent (textComponent.get());

    prev = std::make_unique<OpenGlShapeButton> ("Prev");
    addButton (prev.get());
    prev->setShape (arrow (0.65f, 0.35f));
    next = std::make_unique<OpenGlShapeButton> ("Next");
    addButton (next.get());
    next->setShape (arrow (0.35f, 0.65f));
}

// In text component mode the sizes come from the parent section's skin values, otherwise from the
// height alone. The setters of the mode and the font ratio just store them, so a change shows at
// the next layout.
void PresetSelector::resized()
{
    SynthSection::resized();
    const int w = getWidth(), h = getHeight();
    if (textComponentMode)
    {
        const SynthSection* above = findParentSynthSection (this);
        const int s = above != nullptr ? (int) above->findValue (Skin::kTextComponentFontSize) : 0;
        const int o = above != nullptr ? (int) above->findValue (Skin::kTextComponentOffset) : 0;
        // Centres the arrows, then moves them by the text's offset: h = 30, s = 12 and o = 2 give
        // 9 + 2 = 11.
        const int y = (h - s) / 2 + o;
        prev->setBounds (0, y, s, s);
        next->setBounds (w - s, y, s, s);
        textComponent->setBounds (0, o, w, h);
        textComponent->setTextSize ((float) s);
    }
    else
    {
        // A square of side h stays free at either end for the arrows: w = 200 and h = 30 leave the
        // text 140 wide, with a size of 18.9 at the ratio of 0.63.
        textComponent->setBounds (h, 0, w - 2 * h, h);
        textComponent->setTextSize ((float) h * fontHeightRatio);
        prev->setBounds (0, 0, h, h);
        next->setBounds (w - h, 0, h, h);
        textComponent->setColor (findColour (Skin::kPresetText, true));
    }
    textComponent->redrawImage (true);
}

void PresetSelector::paintBackground (juce::Graphics& g)
{
    g.setColour (findColour (Skin::kPopupSelectorBackground, true));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), findValue (Skin::kWidgetRoundedCorner));
    paintOpenGlChildrenBackgrounds (g);
}

// The list holds plain pointers that it does not own and offers no removal, so a listener has to
// outlive the selector's last event. It must not add another listener from inside the callback,
// which could move the list under this loop.
void PresetSelector::buttonClicked (juce::Button* button)
{
    for (auto* listener : listeners)
    {
        if (button == prev.get())
            listener->prevClicked();
        else if (button == next.get())
            listener->nextClicked();
    }
}

void PresetSelector::mouseDown (const juce::MouseEvent& e)
{
    for (auto* listener : listeners)
        listener->textMouseDown (e);
}

void PresetSelector::mouseUp (const juce::MouseEvent& e)
{
    for (auto* listener : listeners)
        listener->textMouseUp (e);
}

//==============================================================================
SynthPresetSelector::SynthPresetSelector() : SynthSection ("preset_selector")
{
    presetSelector = PresetSelector::create();
    addSubSection (presetSelector.get());
    presetSelector->addListener (this);

    menuButton = std::make_unique<OpenGlShapeButton> ("Menu");
    addAndMakeVisible (menuButton.get());
    addOpenGlComponent (menuButton->getGlComponent());
    menuButton->addListener (this);
    menuButton->setTriggeredOnMouseDown (true);
    menuButton->setShape (Paths::menu());

    saveButton = std::make_unique<OpenGlShapeButton> ("Save");
    addAndMakeVisible (saveButton.get());
    addOpenGlComponent (saveButton->getGlComponent());
    saveButton->addListener (this);
    saveButton->setShape (Paths::save());
}

void SynthPresetSelector::resized()
{
    SynthSection::resized();
    const int h = getHeight(), w = getWidth();
    // Two squares on the right and a gap of a fifth of the height: w = 300 and h = 40 give the
    // selector 300 - 8 - 80 = 212, with the save button at 220 and the menu at 260.
    presetSelector->setBounds (0, 0, w - (int) (0.2f * (float) h) - 2 * h, h);
    saveButton->setBounds (w - 2 * h, 0, h, h);
    saveButton->setShape (saveIcon (h));
    menuButton->setBounds (w - h, 0, h, h);
    menuButton->setShape (Paths::menuSnapped (h));
    resetText();
}

void SynthPresetSelector::resetText()
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    juce::String text = synth->getPresetName();
    if (text.isEmpty())
        text = "Init Preset";
    if (modified)
        text = "*" + text;
    presetSelector->setText (text);
    repaint();
}

// Adds or strips the mark on the text already shown, without asking the synth for the name: "Bass"
// becomes "*Bass" and back. The test for a leading "*" keeps a second one from being put in front.
void SynthPresetSelector::setModified (bool m)
{
    if (m == modified)
        return;
    modified = m;
    const juce::String text = presetSelector->getText();
    if (m && text.isNotEmpty() && ! text.startsWith ("*"))
        presetSelector->setText ("*" + text);
    else if (! m && text.startsWith ("*"))
        presetSelector->setText (text.substring (1));
}

void SynthPresetSelector::loadLibraryPreset (int index)
{
    if (SynthBase* synth = findParentSynth (this))
    {
        std::string error;
        if (! synth->loadLibraryEntry (index, error) && ! error.empty())
            showWarningAlert ("Error opening preset", "There was an error opening the preset. " + juce::String (error));
    }
    // Runs after a failed load as well, so the strip shows whatever name the synth holds now.
    resetText();
}

void SynthPresetSelector::stepLibrary (int step)
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    const int count = (int) synth->getLibrary().entries (LumaroLibrary::kPresets).size();
    // An empty library has nothing to step to, and the remainder below would divide by zero.
    if (count == 0)
        return;
    const int current = synth->getLibrary().currentPresetIndex;
    // A negative index stands for no current preset. Otherwise count is added before the
    // remainder, since a step back from 0 would give -1: with 5 presets (0 - 1 + 5) % 5 = 4, and
    // forward from the last (4 + 1 + 5) % 5 = 0.
    if (current < 0)
        loadLibraryPreset (step > 0 ? 0 : count - 1);
    else
        loadLibraryPreset ((current + step + count) % count);
}

void SynthPresetSelector::nextClicked() { stepLibrary (1); }
void SynthPresetSelector::prevClicked() { stepLibrary (-1); }

void SynthPresetSelector::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        handlePresetMenuChoice (this, kSavePreset);
        return;
    }
    SynthBase* synth = findParentSynth (this);
    if (button != menuButton.get() || synth == nullptr)
        return;
    // The choice comes through a callback, by which time this component may be gone; the safe
    // pointer then reads null where a plain one would dangle.
    juce::Component::SafePointer<SynthPresetSelector> self (this);
    showPopupSelector (menuButton.get(), { 0, menuButton->getHeight() }, createPresetMainMenu (*synth),
                       [self] (int id) { handlePresetMenuChoice (self, id); });
}

void SynthPresetSelector::textMouseUp (const juce::MouseEvent& e)
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    juce::Component::SafePointer<SynthPresetSelector> self (this);
    const PopupItems items = e.mods.isPopupMenu() ? createPresetMainMenu (*synth) : createPresetLibraryList (*synth);
    showPopupSelector (presetSelector.get(), { 0, presetSelector->getHeight() }, items,
                       [self] (int id) { handlePresetMenuChoice (self, id); });
}
} // namespace brvl_lumaro
