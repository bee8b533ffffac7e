#pragma once

// The modulation matrix as a small glowing screen: one row per slot with its
// source, amount and destination, all three read from and written to the
// processor's parameters, so the view holds no matrix data of its own. The
// screen's bottom line doubles as the editor's status line: a message shows
// with a blinking cursor, fades after six seconds and is gone after eight.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace brvl_pinecrest
{
class PinecrestAudioProcessor;

class CrtMatrix : public juce::Component, private juce::Timer
{
public:
    struct Setup
    {
        int rows = 11;
        std::function<juce::String (int)> sourceParamId, amountParamId, destParamId;
        juce::StringArray sourceNames, destNames;
        std::function<juce::String (float amount, int destination)> amountText; // empty: the default form
        std::vector<int> sourceSeparators, destSeparators;
        juce::String title;
    };

    CrtMatrix (PinecrestAudioProcessor& processor, const Setup& setup);
    ~CrtMatrix() override;

    void showStatusMessage (const juce::String& text);
    void showStatusMessage (const juce::String& text, double nowMs);

    float getAmount (int slot) const;
    int getSource (int slot) const;
    int getDestination (int slot) const;
    void setParamValue (const juce::String& id, float value);

    int rowAt (juce::Point<int> p) const noexcept;
    int columnAt (juce::Point<int> p) const noexcept;
    juce::Rectangle<int> cellBounds (int column, int slot) const noexcept;
    int getRowHeight() const noexcept { return rowHeight; }

    juce::String formatAmount (float amount, int destination) const;

    // The status line at `nowMs`: the message with its cursor and the
    // intensity it is drawn at, or nothing once it has gone.
    struct StatusLine
    {
        bool showing = false;
        juce::String text;
        float intensity = 0.0f;
    };
    StatusLine statusAt (double nowMs) const;
    // One timer step at `nowMs` (what the 50 ms timer does).
    void tick (double nowMs);
    bool hasStatus() const noexcept { return statusText.isNotEmpty(); }
    // The millisecond-counter time the present status message came at.
    double statusShownAtMs() const noexcept { return statusTime; }

    // What a right click's menu and the picker's result do.
    void clearSlot (int slot);
    void chooseFromPicker (int column, int slot, int menuResult);
    juce::PopupMenu makeClearMenu (int slot) const;
    juce::PopupMenu makePickerMenu (int column, int slot) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { tick (juce::Time::getMillisecondCounterHiRes()); }
    juce::String signature() const;
    void setAmountDuringDrag (float value);
    void drawPhosphorText (juce::Graphics&, const juce::String&, juce::Rectangle<float>, juce::Justification,
                           juce::Colour, float intensity) const;
    void buildScanlines();

    PinecrestAudioProcessor& processor;
    Setup setup;
    juce::Rectangle<int> screen, grid;
    int header = 24, footer = 20, rowHeight = 18;
    int edges[4] { 36, 36, 36, 36 };
    int hoverRow = -1, hoverColumn = -1, dragRow = -1;
    float dragStartValue = 0.0f;
    std::vector<float> lastAmounts;
    juce::String statusText, lastSignature;
    double statusTime = 0.0;
    juce::Image scanlines;
    int themeGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrtMatrix)
};

// The native engine's matrix, as the editor shows it.
CrtMatrix::Setup makeNativeMatrixSetup();
} // namespace brvl_pinecrest
