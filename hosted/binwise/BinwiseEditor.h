#pragma once

// Binwise's window: the display on the left (spectrum view with its five
// layers, the drawable curves and the gate and enhance markers, and the
// optional waterfall strip under it) and the sidebar of controls on the
// right.
//
// Threads: message thread only. The 16 ms timer copies the processor's
// spectra, reassigned points and curves (each copy under that kind's lock,
// never two at once) into the editor's own buffers, replacing anything not
// finite by 0, so painting never touches the processor's data or a NaN.

#include "hosted/binwise/BinwiseProcessor.h"
#include "hosted/binwise/BinwiseTrace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_binwise
{
class BinwiseAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int defaultWidth = 1220, defaultHeight = 660;
    static constexpr int bins = BinwiseAudioProcessor::maxBins;
    enum Layer
    {
        mainLayer,
        sideLayer,
        deltaLayer,
        morphLayer,
        outputLayer,
        numLayers
    };
    enum DrawCurve
    {
        drawMain,
        drawSide,
        drawGate,
        drawEnhance
    };

    explicit BinwiseAudioProcessorEditor (BinwiseAudioProcessor& processor);
    ~BinwiseAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // One timer tick, for tests (which never wait on the timer).
    void tick() { timerCallback(); }
    void applyColours();
    // Return or focus loss in one colour field (index in field order).
    void commitColourField (int field);
    void resetVisuals();
    void resetColours();
    void resetDraws();

    // Geometry of the display and its mappings.
    int sidebarWidth() const noexcept { return (int) (370.0f * uiScale); }
    int viewWidth() const noexcept;
    int splitY() const noexcept { return (int) ((float) getHeight() * spectrumShare); }
    float spectrumTop() const noexcept { return 0.0f; }
    float spectrumHeight() const noexcept;
    float spectrumBottom() const noexcept { return spectrumTop() + spectrumHeight(); }
    float nyquist() const noexcept { return (float) (processor.currentSampleRate * 0.5); }
    float freqToX (float f) const noexcept;
    float binToX (int bin) const noexcept;
    // Where the level labels start: 4, or just right of the 20 Hz line
    // where that line would run through them.
    int levelLabelX() const noexcept;
    int xToBin (float x) const noexcept;
    int frequencyToBin (float f) const noexcept;
    float levelToY (float magnitude) const noexcept;
    float deltaToY (float dB) const noexcept;
    float offsetToY (float dB) const noexcept;
    float curveValueForY (int curve, float y) const noexcept;
    // The texts the display shows: the legend of the visible layers (with
    // the layer of each entry when asked) and the readout under the mouse,
    // empty while no readout shows.
    juce::StringArray legendLabels (juce::Array<int>* layers = nullptr) const;
    juce::String hoverReadout() const;
    // The frequency grid's candidate lines: those up to the Nyquist frequency.
    std::vector<int> gridFrequencies() const;
    // What the traces draw over the first n bins: the level bars or line of
    // one layer's values, and the Delta layer's bars (bodies from the centre
    // line, caps at the value) or line.
    juce::RectangleList<float> levelBars (const float* values, int n) const;
    TraceBuilder levelTrace (const float* values, int n) const;
    struct DeltaBars
    {
        juce::RectangleList<float> bodies, caps;
    };
    DeltaBars deltaBars (int n) const;
    TraceBuilder deltaTrace (int n) const;
    bool deltaDrawable (int bin) const noexcept;

    static juce::String colourToText (juce::uint32 argb);
    static juce::Colour contrastTextColour (juce::Colour c);
    // The processor's colour role edited by each field, in field order.
    static int colourRoleOfField (int field) noexcept;

    BinwiseAudioProcessor& processor;

    float uiScale = 1.0f;
    bool sidebarVisible = true;
    float viewLowHz = 20.0f, viewHighHz = 20000.0f;
    int currentDrawCurve = drawMain;
    bool waterfallVisible = false;
    float spectrumShare = 0.6f;
    bool draggingDivider = false;
    juce::Image waterfallImage;
    float hoverX = -1.0f;
    bool drawing = false;
    juce::Point<float> lastDrawPoint { -1.0f, -1.0f };
    std::array<bool, numLayers> layerVisible { true, true, false, true, true };
    std::array<bool, numLayers> layerFrozen {};
    bool interpolateTraces = true;

    // Fixed at the largest bin count: a change of FFT size between two
    // ticks can never index outside them.
    std::array<std::array<float, bins>, numLayers> liveSpectra {}, frozenSpectra {};
    std::array<std::array<float, bins>, 4> curveCopies {};
    // Reserved at the largest frame, so taking a frame never allocates
    // under the processor's lock.
    std::vector<float> mainPeakFrequencies, mainPeakMagnitudes, sidePeakFrequencies, sidePeakMagnitudes;
    bool hasMainPeaks = false, hasSidePeaks = false;
    std::array<std::vector<float>, 2> waterfallRowPeaks;

    // Sidebar.
    juce::Label generalHeader, visualsHeader, audioHeader, morphHeader;
    juce::Label fftCaption, fromCaption, toCaption;
    juce::TextButton waterfallButton { "Waterfall" }, sidebarButton { "Hide Sidebar" };
    juce::ComboBox fftSizeBox;
    juce::Slider viewLowSlider, viewHighSlider;
    std::array<juce::TextButton, numLayers> showButtons, freezeButtons;
    std::array<juce::Slider, numLayers> speedSliders;
    std::array<juce::Label, 9> colourCaptions;
    std::array<juce::TextEditor, 9> colourFields;
    juce::TextButton resetVisualsButton { "Reset Visuals" }, resetColoursButton { "Reset Colors" },
        interpolateButton { "Interpolate" };
    juce::TextButton hearDeltaButton { "Hear Delta" }, monitorSideButton { "Monitor Side" },
        reassignButton { "Reassign" };
    juce::TextButton gateButton { "Gate: OFF" }, enhanceButton { "Enhance: OFF" }, compressButton { "Compress Up" };
    juce::Label gateLowCaption, gateHighCaption, enhanceLowCaption, enhanceHighCaption, amountCaption, clarityCaption;
    juce::Slider gateLowSlider, gateHighSlider, enhanceLowSlider, enhanceHighSlider, amountSlider;
    // Its attachment carries the parameter's reversed travel: 0.5 at the
    // left end, 0.01 at the right.
    juce::Slider claritySlider;
    juce::TextButton useSmoothButton { "Use Smooth" }, resetDrawsButton { "Reset Draws" };
    juce::ComboBox drawSelector;

private:
    // Slider text boxes whose font follows the row height.
    struct SidebarLook : juce::LookAndFeel_V4
    {
        juce::Font getLabelFont (juce::Label& label) override
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()))
                return juce::Font (juce::jlimit (6.0f, 15.0f, (float) slider->getHeight() * 0.65f), juce::Font::plain);
            return juce::LookAndFeel_V4::getLabelFont (label);
        }
    } sidebarLook;

    void timerCallback() override;
    void copySpectrum (int layer, void (BinwiseAudioProcessor::*copy) (float*, int));
    void takePoints (bool side);
    void pushWaterfallColumn();
    void repaintDisplay();
    void updateButtonTexts();
    juce::Component* sidebarComponents (int index);
    float rawParameter (const char* id) const;

    void paintGrids (juce::Graphics&);
    void paintMarkers (juce::Graphics&);
    void paintCurves (juce::Graphics&);
    void paintSpectrumTrace (juce::Graphics&, int layer, float weight);
    void paintPartials (juce::Graphics&, bool side, float weight);
    void paintDelta (juce::Graphics&);
    void paintLevelTrace (juce::Graphics&, int layer);
    void paintLegend (juce::Graphics&);
    void paintHover (juce::Graphics&);
    void paintWaterfall (juce::Graphics&);
    const float* shown (int layer) const noexcept
    {
        return layerFrozen[(size_t) layer] ? frozenSpectra[(size_t) layer].data() : liveSpectra[(size_t) layer].data();
    }
    juce::Colour roleColour (int role) const { return juce::Colour (processor.getColour (role)); }
    bool onDivider (juce::Point<float> p) const noexcept;
    void strokeTo (juce::Point<float> from, juce::Point<float> to);

    using Attachment = std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>;
    std::vector<Attachment> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fftSizeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinwiseAudioProcessorEditor)
};
} // namespace brvl_binwise
