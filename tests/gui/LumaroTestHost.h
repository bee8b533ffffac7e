#pragma once

// A synth and its skin behind a component that stands in for Lumaro's
// editor: sections under it find the synth and their colours as they do
// in the editor.

#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

namespace brimvale::test
{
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
} // namespace brimvale::test
