#pragma once

// Cinder20's window: a top bar (pages, programs, files, kept effects, high
// quality), the PANEL page of sections and the PATCH + MOD page with the
// patch panel, and the wheel and momentary switch below. Everything sits on a
// fixed 1100 x 720 surface scaled as one. Message thread.

#include "hosted/cinder20/Cinder20Files.h"
#include "hosted/cinder20/Cinder20Look.h"
#include "hosting/PresetFileChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace brvl_cinder20
{
class Cinder20Processor;

// The cables of the patch panel, one 30-pixel row each, with a remove mark at
// the right end of every row.
class CableList : public juce::Component
{
public:
    static constexpr int rowHeight = 30;
    explicit CableList (Cinder20Processor& p) : processor (p) {}

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // What row i reads: the output, the arrow and the input; a cable past
    // the first maxPlayedCables, which the voices leave out (only a list
    // made by hand is that long), says so.
    juce::String rowText (size_t i) const;

private:
    Cinder20Processor& processor;
};

class Cinder20Editor : public juce::AudioProcessorEditor, private juce::Timer
{
    // First, so that it outlives every child drawn with it.
    Cinder20Processor& processor;
    Cinder20Look look;

public:
    static constexpr int logicalWidth = 1100, logicalHeight = 720;

    explicit Cinder20Editor (Cinder20Processor&);
    ~Cinder20Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshProgramList();
    void refreshCableList();
    void showPage (int page);
    int getShownPage() const noexcept { return shownPage; }

    // The load and save flows after their dialogs, so that they can run
    // without one.
    void loadChosenFile (const juce::File& file);
    void saveChosenFile (Cinder20SaveKind kind, const juce::File& chosen,
                         const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());
    void showSaveMenu();
    void connectChosenJacks();

    // Where the dialogs start: the folder of the last file while it exists,
    // else the Documents folder.
    static juce::File chooserStartLocation (const juce::String& lastPath);

    // Failures and refusals are shown through this (an asynchronous warning
    // titled "Cinder-20"); tests put their own in.
    std::function<void (const juce::String&)> showWarning;

    juce::Component content;
    juce::TextButton previous { "<" }, next { ">" }, load { "Load" }, save { "Save" }, init { "Init" }, hq { "HQ" },
        effectsKept { "+ FX kept" }, panelPage { "PANEL" }, patchPage { "PATCH + MOD" };
    juce::ComboBox programMenu;
    juce::Slider wheel;
    juce::TextButton momentary { "MOMENTARY" };
    juce::Label wheelLabel;
    juce::Component panelPageView, patchPageView;
    std::vector<std::unique_ptr<CnSection>> sections;
    std::vector<std::unique_ptr<juce::Component>> controls;
    juce::ComboBox fromMenu, toMenu;
    juce::TextButton connect { "Connect" }, removeAll { "Remove all" };
    juce::Viewport cableViewport;
    CableList cableList;
    juce::Label help;

private:
    void timerCallback() override;
    CnSection& addSection (juce::Component& parent, const juce::String& title, juce::uint32 colour);
    void addKnob (CnSection& section, int index, const juce::String& label, int row);
    void addChoice (CnSection& section, int index, const juce::String& label, int row);
    void openLoadChooser();
    void openSaveChooser (Cinder20SaveKind kind);

    std::unique_ptr<juce::FileChooser> chooser;
    int shownPage = 0;
    int lastCableCount = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cinder20Editor)
};
} // namespace brvl_cinder20
