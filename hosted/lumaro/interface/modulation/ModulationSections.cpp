#include "hosted/lumaro/interface/modulation/ModulationSections.h"

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
ModulationInterface::ModulationInterface (const InterfaceBuildData& data) : SynthSection ("modulation")
{
    envelopes = std::make_unique<EnvelopeSection> ("ENVELOPE 1", "env_1");
    lfos = std::make_unique<LfoSection> ("LFO 1", "lfo_1",
                                         data.synth != nullptr ? data.synth->getLfoSource (0) : nullptr);
    randoms = std::make_unique<SynthSection> ("RANDOM 1");
    randoms->setSkinOverride (Skin::kRandomLfo);
    keySources = std::make_unique<SynthSection> ("KEYS");
    keySources->setSidewaysHeading (false);
    for (auto* section : { envelopes.get(), lfos.get(), randoms.get(), keySources.get() })
        addSubSection (section);
    setOpaque (false);
}

void ModulationInterface::resized()
{
    const int p = (int) getPadding();
    const int b = (int) findValue (Skin::kModulationButtonWidth);
    const int w = getWidth(), h = getHeight();
    const int c = h - 2 * p;
    const int d = (int) (3.0f * (float) c / 9.0f), e = (int) (4.0f * (float) c / 9.0f);
    envelopes->setBounds (b, 0, w - b, d);
    lfos->setBounds (b, p + d, w - b, e);
    const int y3 = d + e + 2 * p, h3 = h - y3, x4 = w - 4 * b;
    randoms->setBounds (b, y3, x4 - b - p, h3);
    keySources->setBounds (x4, y3, 4 * b, h3);
    SynthSection::resized();
}

void ModulationInterface::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBackground, true));
    // The source tab columns sit in the group's strip left of each panel.
    const int b = (int) findValue (Skin::kModulationButtonWidth);
    for (auto* section : { envelopes.get(), lfos.get(), randoms.get() })
    {
        const auto group = section->getBounds().withX (0).withWidth (section->getRight());
        paintBody (g, group);
        g.setColour (findColour (Skin::kBodyHeading, true));
        g.fillRoundedRectangle (group.withWidth (b).toFloat(), findValue (Skin::kBodyRounding));
    }
    paintChildrenBackgrounds (g);
}

} // namespace brvl_lumaro
