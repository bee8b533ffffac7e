#pragma once

// The synthesis page: the three oscillators, the sampler and the two voice
// filters. Besides placing them it keeps the routing shown consistent (a
// source's destination and the filters' input toggles), breaks loops of
// oscillators modulating each other and keeps only one filter-into-filter
// route on.

#include "hosted/lumaro/interface/sections/FilterSection.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/sections/SampleSection.h"
#include "hosted/lumaro/interface/sections/SpectralWarpEditor.h"

#include <array>

namespace brvl_lumaro
{
class LineGenerator;
namespace rozoz
{
struct Output;
}
using OutputMap = std::map<std::string, rozoz::Output*>;

class SynthesisInterface : public SynthSection,
                           public OscillatorSection::Listener,
                           public FilterSection::Listener,
                           public SampleSection::Listener,
                           public SpectralWarpEditor::Listener
{
public:
    SynthesisInterface (const OutputMap& monoModulations, const OutputMap& polyModulations,
                        LineGenerator* const* spectralWarpCurves);
    ~SynthesisInterface() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void visibilityChanged() override;

    OscillatorSection* getOscillatorSection (int i) const;
    FilterSection* getFilterSection (int i) const { return i == 0 ? filter1.get() : filter2.get(); }
    SampleSection* getSampleSection() const { return sample.get(); }
    SpectralWarpEditor* getSpectralWarpEditor (int i) const
    {
        return i >= 0 && i < 3 ? warpEditors[(size_t) i].get() : nullptr;
    }
    // A patch load may have replaced the warp curves: the editors and the
    // displays take the synth's current ones.
    void setAllValues (const ControlMap& controls) override;

    // OscillatorSection::Listener
    void distortionTypeChanged (OscillatorSection* section, int type) override;
    void destinationChanged (OscillatorSection* section, int destination) override;
    // Opens the oscillator's warp editor over a neighbouring row, or closes
    // it when it is open; one editor is open at a time.
    void spectralWarpToggled (OscillatorSection* section) override;
    // SpectralWarpEditor::Listener
    void onSpectralWarpClosed (SpectralWarpEditor*) override { updateOscillatorVisibility(); }
    void updateOscillatorVisibility();
    // FilterSection::Listener
    void onFilterFeedChosen (FilterSection* filter) override;
    void onOscillatorFeedToggled (FilterSection* filter, int index, bool on) override;
    void onSampleFeedToggled (FilterSection* filter, bool on) override;
    // SampleSection::Listener
    void onSampleDestinationChanged (SampleSection* section, int destination) override;

    // What a filter's input toggle does to a source's destination d
    // (filter 0 or 1, switched on or off).
    static int routeForToggle (int filter, bool on, int destination);
    // Whether distortion type `type` takes its signal from another
    // oscillator, and which (-1 for none).
    static int modulatingOscillator (int index, int type);

private:
    std::unique_ptr<FilterSection> filter1, filter2;
    std::array<std::unique_ptr<OscillatorSection>, 3> oscillators;
    std::unique_ptr<SampleSection> sample;
    std::array<std::unique_ptr<SpectralWarpEditor>, 3> warpEditors;
};
} // namespace brvl_lumaro
