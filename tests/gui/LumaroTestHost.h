#pragma once

// A synth and its skin behind a component that stands in for Lumaro's
// editor: sections under it find the synth and their colours as they do
// in the editor.

#include "GuiTestSupport.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace brimvale::test
{
// A text selector draws name `shown[v]` on its knob for value v and lists
// `listed[v]` in its popup.
inline void expectShownAndListedNames (const brvl_lumaro::TextSelector& selector, const std::vector<const char*>& shown,
                                       const std::vector<const char*>& listed)
{
    const brvl_lumaro::PopupItems items = selector.createSelectionItems();
    ASSERT_EQ (items.size(), (int) listed.size());
    for (size_t v = 0; v < shown.size(); ++v)
    {
        EXPECT_EQ (selector.getSliderTextFromValue ((double) v), juce::String (shown[v])) << v;
        EXPECT_EQ (items.items[v].name, listed[v]) << v;
    }
}

// The share of its range a knob moves when the mouse presses it at its
// minimum and drags it `pixels` upwards.
inline double dragShare (brvl_lumaro::SynthSlider& knob, float pixels)
{
    knob.setValue (knob.getMinimum(), juce::dontSendNotification);
    const juce::Point<float> down ((float) knob.getWidth() / 2.0f, (float) knob.getHeight() / 2.0f);
    const auto to = down.translated (0.0f, -pixels);
    knob.mouseDown (mouseEvent (knob, down, down));
    knob.mouseDrag (mouseEvent (knob, to, down, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, true));
    knob.mouseUp (mouseEvent (knob, to, down, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, true));
    return knob.valueToProportionOfLength (knob.getValue());
}

struct LumaroTestHost : juce::Component, brvl_lumaro::SynthGuiInterface
{
    explicit LumaroTestHost (int width, int height)
    {
        setSize (width, height);
        skin.setComponentColors (this);
    }
    void updateFullGui() override {}
    void updateGuiControl (const std::string&, float) override {}
    void markPresetModified() override {}
    void markPresetFresh() override {}
    brvl_lumaro::SynthBase* getSynth() const override { return const_cast<brvl_lumaro::SynthPlugin*> (&plugin); }
    brvl_lumaro::FullInterface* getFullInterface() const override { return nullptr; }

    brvl_lumaro::SynthPlugin plugin;
    brvl_lumaro::Skin skin;
};

// The host with one section of the skin over all of it, for widgets that
// read their sizes from a section.
struct LumaroSectionHost : LumaroTestHost
{
    LumaroSectionHost (int width, int height, const juce::String& name = "bench")
        : LumaroTestHost (width, height), section (name)
    {
        addAndMakeVisible (section);
        section.setBounds (getLocalBounds());
        section.setSkinValues (skin, true);
    }
    // Puts a drawing widget into the section, covering it.
    void place (brvl_lumaro::OpenGlComponent& widget)
    {
        section.addOpenGlComponent (&widget);
        section.addAndMakeVisible (widget);
        widget.setBounds (section.getLocalBounds());
    }

    brvl_lumaro::SynthSection section;
};

// Skin colours set on a widget itself, so a picture tells its layers apart.
inline void setColours (juce::Component& widget, const std::map<int, juce::Colour>& colours)
{
    for (const auto& [id, colour] : colours)
        widget.setColour (id, colour);
}

// One render pass of a widget into a picture of the given size, as the
// frame runs it.
inline juce::Image renderWidget (brvl_lumaro::OpenGlComponent& widget, int width, int height, bool animate = true)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    brvl_lumaro::OpenGlWrapper wrapper (g);
    widget.render (wrapper, animate);
    wrapper.restoreViewPort();
    return image;
}
} // namespace brimvale::test
