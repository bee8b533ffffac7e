#pragma once

// The sample oscillator's panel on the synthesis page: its waveform (which
// takes dropped audio files), the sample selector with the in-patch
// library, transpose, tune, level and pan, keytrack, random phase, loop and
// bounce, and where its sound goes.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/SampleViewer.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/TransposeQuantize.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
class SampleSection : public SynthSection,
                      public AudioFileDropSource::Listener,
                      public PresetSelector::Listener,
                      public TransposeQuantizeButton::Listener
{
public:
    // The menu and the arrows offer the first five destinations; a stored
    // value may name any of the fourteen (the single effects after them).
    static constexpr int kNumDestinations = 5;
    static constexpr int kNumDestinationNames = 14;
    // What the destination label and the menu show for a destination value
    // ("---" for one past the lists).
    static juce::String destinationDisplayName (int destination);
    static juce::String destinationMenuName (int destination);

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void onSampleDestinationChanged (SampleSection*, int) {}
    };

    explicit SampleSection (const juce::String& name);
    ~SampleSection() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void parentHierarchyChanged() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // A section casts its tab shadow only while it is on.
    void paintShadow (juce::Graphics& g) override
    {
        if (isActive())
            paintTabShadow (g);
    }
    void setAllValues (const ControlMap& controls) override;
    void setActive (bool active) override;
    void reset() override;
    void buttonClicked (juce::Button* button) override;

    void setDestination (int destination);
    int getDestination() const { return destination; }
    juce::String getDestinationText() const { return destinationText->getText(); }
    juce::Button& getDestinationButton() { return *destinationButton; }
    void updateDestinationDisplay();

    // Reads an audio file into the engine's sample. A file that is no
    // readable sound (or claims more than it holds) leaves the sample, its
    // name and the picture as they were; the answer says why, empty on
    // success.
    juce::String loadFromFile (const juce::File& file);
    juce::String loadLibraryEntry (const LumaroLibrary::Entry& entry);
    void openFile (const juce::File& file) override { loadFromFile (file); }
    // The file the sample was last read from.
    juce::File currentFile() override;

    void audioFileLoaded (const juce::File& file) override { loadFromFile (file); }
    void prevClicked() override;
    void nextClicked() override;
    void textMouseDown (const juce::MouseEvent&) override { showSampleMenu(); }
    void quantizeChanged() override;
    void showSampleMenu();

    SampleViewer& getViewer() { return viewer; }
    PresetSelector& getSelector() { return *selector; }
    rozoz::Sample* getSample() const { return sample; }

private:
    juce::String loadFromStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name);
    SynthSlider* addControl (const std::string& name);
    std::unique_ptr<OpenGlShapeButton> toggle (const juce::String& name, const juce::Path& shape);

    std::vector<Listener*> listeners;
    std::unique_ptr<TransposeQuantizeButton> transposeQuantize;
    std::vector<std::unique_ptr<SynthSlider>> controls;
    SynthSlider *transpose = nullptr, *tune = nullptr, *pan = nullptr, *level = nullptr;
    SampleViewer viewer;
    std::unique_ptr<PresetSelector> selector;
    int destination = 0;
    std::unique_ptr<PlainTextComponent> destinationText;
    std::unique_ptr<juce::ShapeButton> destinationButton;
    std::unique_ptr<OpenGlShapeButton> prevDestination, nextDestination;
    std::unique_ptr<SynthButton> power;
    std::unique_ptr<OpenGlShapeButton> loop, bounce, keytrack, randomPhase;
    rozoz::Sample* sample = nullptr;
};
} // namespace brvl_lumaro
