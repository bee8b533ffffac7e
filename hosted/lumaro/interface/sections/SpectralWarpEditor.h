#pragma once

// The overlay that edits one oscillator's spectral warp curve (shared with
// the engine, so every edit is heard at once) and its spectral morph phase.
// The synthesis page shows it over a neighbouring oscillator row; its close
// button hides it and tells the page.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <memory>
#include <vector>

namespace brvl_lumaro
{
class LineGenerator;

class SpectralWarpEditor : public SynthSection, public LineEditor::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void onSpectralWarpClosed (SpectralWarpEditor* editor) = 0;
    };

    // `index` is the oscillator's index, 0..2.
    SpectralWarpEditor (int index, LineGenerator* curve);
    ~SpectralWarpEditor() override;

    SynthSlider* phaseSlider() const { return phase.get(); }
    LineEditor& getLineEditor() { return *editor; }
    OpenGlShapeButton& getCloseButton() { return *close; }
    PlainTextComponent& getTitle() { return *title; }
    int getIndex() const { return index; }
    void addListener (Listener* listener) { listeners.push_back (listener); }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;

private:
    int index;
    std::unique_ptr<LineEditor> editor;
    std::unique_ptr<SynthSlider> phase;
    std::unique_ptr<OpenGlShapeButton> close;
    std::unique_ptr<PlainTextComponent> title;
    std::vector<Listener*> listeners;
};
} // namespace brvl_lumaro
