#pragma once

// The tab pages of the editor and the save overlay. The synthesis page
// holds the three oscillators, the sample and the two voice filters; the
// effects page the effect chain; the advanced page the voice, oversampling,
// display and output settings. Their panels are sections of their own.

#include "hosted/lumaro/interface/effects/EffectsPage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/sections/AdvancedPage.h"
#include "hosted/lumaro/interface/sections/SaveSection.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/state/FileKinds.h"

#include <nlohmann/json.hpp>

#include <array>

namespace brvl_lumaro
{
class LineGenerator;
namespace rozoz
{
struct Output;
}
using OutputMap = std::map<std::string, rozoz::Output*>;

// The value bubble shown next to a control while it is used.
class PopupDisplay : public SynthSection
{
public:
    PopupDisplay();

    void resized() override;
    void paintBackground (juce::Graphics&) override {}
    // Sizes the bubble to the text and places it by `placement` (1 above,
    // 2 below, 4 left, 8 right of `source`); any other placement keeps its
    // bounds and only changes the text.
    void placeText (const std::string& text, juce::Rectangle<int> source, int placement);
    juce::String getText() const { return text.getText(); }

private:
    PlainTextComponent text;
    OpenGlQuad body, border;
};
} // namespace brvl_lumaro
