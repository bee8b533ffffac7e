#pragma once

// The strip of tab names in the header: a plain slider whose integer value
// is the selected tab. A press or drag anywhere selects the tab under the
// mouse; the strip paints itself into a picture that the frame draws.

#include "hosted/lumaro/interface/OpenGlImage.h"

#include <string>
#include <vector>

namespace brvl_lumaro
{
class TabSelector : public juce::Slider
{
public:
    explicit TabSelector (const juce::String& name);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    void setNames (const std::vector<std::string>& n) { names = n; }
    const std::vector<std::string>& getNames() const { return names; }
    void setFontHeightPercent (float percent) { fontHeightPercent = percent; }
    void setActive (bool a) { active = a; }
    // The left edge of tab i in the strip's pixels.
    int getTabEdge (int i) const;
    OpenGlImageComponent* getImageComponent() { return &imageComponent; }

private:
    void setFromPosition (const juce::MouseEvent& e);
    int numTabs() const;

    OpenGlImageComponent imageComponent;
    float fontHeightPercent = 0.26f;
    bool active = true;
    std::vector<std::string> names;
};
} // namespace brvl_lumaro
