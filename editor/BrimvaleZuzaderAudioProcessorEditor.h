#pragma once

// The one editor window of the processor, the same in the standalone program
// and in both plug-ins: the module browser with its header and the modulation
// table, the patch canvas, the scrolling toolbar with the tempo box, the
// Mutator strip, the on-screen keyboard with its height handle and pinch
// switch, and on demand the theme panel, the render dialog and the full-size
// view of a hosted editor.
//
// The editor holds no patch data: the patch, its undo history and the view
// switches that outlive the window are the processor's, so the window can be
// destroyed and rebuilt at any time while the processor plays.
//
// Threads: message thread only. The only state shared with the audio thread
// is the processor's `mpeEnabled` and the keyboard's MIDI path.

#include "canvas/ModulationTable.h"
#include "canvas/PatchCanvas.h"
#include "canvas/SidebarComponent.h"
#include "canvas/SidebarHeader.h"
#include "editor/ExpressiveKeyboard.h"
#include "editor/KeyZoomToggle.h"
#include "editor/KeyboardHeightHandle.h"
#include "editor/MutatorPanel.h"
#include "editor/RenderPanel.h"
#include "editor/ThemePanel.h"
#include "render/RenderJob.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Theme.h"
#include "generators/PatchGenerators.h"
#include "hosting/PluginEditorLender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

class BrimvaleZuzaderAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::ChangeListener
{
public:
    //==========================================================================
    // The tempo field of the toolbar: shows the tempo in force, sets the patch
    // tempo by dragging, opens a typing window when tapped. While the host
    // gives a tempo it shows it dimmed and ignores the mouse.
    class BpmBox : public juce::TextButton, private juce::Timer
    {
    public:
        explicit BpmBox (BrimvaleZuzaderAudioProcessor& processor);
        ~BpmBox() override;

        void refresh();

        // The rules, as plain functions.
        static juce::String formatTempo (double bpm);
        // Pointer travel to drag steps: right and up count positive.
        static int dragDistance (float dx, float dy);
        // The patch tempo after a drag of d steps; nullopt inside the dead zone.
        static std::optional<double> tempoAfterDrag (double startTempo, int d, bool shift, bool alreadyDragging);
        // A typed tempo, or nullopt when it is no number in 20 .. 400.
        static std::optional<double> parseTypedTempo (const juce::String& text);

        juce::AlertWindow* getTypingWindow() const noexcept { return typingWindow.get(); }
        // Ends the typing window as its buttons would (1 OK, 0 Cancel).
        void finishTyping (int result);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        void timerCallback() override { refresh(); }
        void openTypingWindow();

        BrimvaleZuzaderAudioProcessor* processor;
        double dragStartTempo = 120.0;
        bool dragging = false;
        std::unique_ptr<juce::AlertWindow> typingWindow;
    };

    class HistoryTimer : public juce::Timer
    {
    public:
        ~HistoryTimer() override { stopTimer(); }
        void timerCallback() override
        {
            if (callback)
                callback();
        }
        std::function<void()> callback;
    };

    // The horizontally scrolling band of toolbar buttons, with fades at the
    // edges where buttons are hidden.
    class ToolbarStrip : public juce::Component
    {
    public:
        class Port : public juce::Viewport
        {
        public:
            ~Port() override;
            void visibleAreaChanged (const juce::Rectangle<int>&) override;
            std::function<void()> onVisibleAreaChanged;
        };

        ToolbarStrip();
        ~ToolbarStrip() override;

        // Fade width and which fades show.
        int getFadeWidth() const noexcept { return juce::jmin (36, getWidth() / 6); }
        bool showsLeftFade() const;
        bool showsRightFade() const;

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;

        // Holds the buttons. A drag on a control belongs to the control (the
        // tempo box drags the tempo): only the gaps between them scroll.
        class Content : public juce::Component
        {
        public:
            void childrenChanged() override;
        };

        Port port;
        Content content;
    };

    // A card's hosted editor over the whole window, scaled to fit and centred
    // below a strip that holds "Return to Patch" in its right corner.
    class PluginFullView : public juce::Component, private juce::Timer
    {
    public:
        // The strip above the editor: the button's 20 px and 4 px on each side.
        static constexpr int returnStripHeight = 28;

        PluginFullView (brimvale::plugins::PluginEditorLender& lender, juce::Component& lent,
                        std::function<void()> onReturn);
        ~PluginFullView() override;

        // Gives the component back to its card, once.
        void returnEditor();

        // The scale and offset that fit a x b into W x H.
        static juce::AffineTransform fitTransform (int a, int b, int W, int H);

        juce::Component* getBorrowed() const { return borrowed.getComponent(); }
        juce::Component& getStage() noexcept { return stage; }
        juce::TextButton& getReturnButton() noexcept { return returnButton; }
        void checkSize() { timerCallback(); }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void timerCallback() override;

        brimvale::plugins::PluginEditorLender* lender;
        juce::Component::SafePointer<juce::Component> borrowed;
        std::function<void()> onReturn;
        juce::Component stage;
        juce::TextButton returnButton;
        int lastWidth = 1, lastHeight = 1;
    };

    //==========================================================================
    explicit BrimvaleZuzaderAudioProcessorEditor (BrimvaleZuzaderAudioProcessor& processor);
    ~BrimvaleZuzaderAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void toggleThemePanel();
    void applyTheme();
    void applyToolbarLook();

    // Keys and history.
    void updateUndoRedoButtons();
    void undoOrRedo (bool redo);
    void toggleFullScreen();
    void historyStep();
    bool handleShortcut (const juce::KeyPress& key);
    void setMpeEnabled (bool on);
    void togglePinchZoom();
    void storeKeyZoom();
    static bool hasRenderSources (BrimvaleZuzaderAudioProcessor& processor);

    // Browser items and the full view.
    void handleSidebarItem (const juce::String& item, bool options);
    juce::Point<int> findFreeSpot();
    void showHostedPatchMenu (const juce::String& pluginId);
    void choosePresetForPatchVersion (const juce::String& pluginId, bool newPatch);
    bool buildPatchVersion (const juce::String& pluginId, const juce::File& preset, bool newPatch);
    juce::Point<int> originForAddedVersion() const;
    void runGenerator (const juce::String& generatorId, bool options);
    // What a generator's file chooser does with its result: an existing file
    // whose bytes could be read goes to `onLoaded` with them and its name
    // without folder and extension; an empty or unreadable one goes nowhere.
    static void deliverChosenFile (const juce::File& file,
                                   const std::function<void (juce::MemoryBlock, juce::String)>& onLoaded);
    void applyGeneratedPatch (brimvale::presets::BuildFunction build);
    void runPatchTool (const juce::String& toolId);
    void openFullView (int moduleId);
    void closeFullView();

    // Patch files.
    void exportPatch();
    void importPatch();
    void initialisePatch();
    // What the choosers' callbacks do with the chosen file.
    void exportPatchTo (const juce::File& chosen);
    void importPatchFile (const juce::File& file);
    static juce::String defaultExportName (const juce::String& patchName);
    static juce::String importDisplayName (const juce::File& file);

    // Selection.
    void cloneSelected();
    void deleteSelected();

    // Render.
    // Opens the render dialog, or closes it while no render runs.
    void toggleRenderPanel();
    void showRenderDialog() { toggleRenderPanel(); }
    // The dialog's "Render...": asks for the file.
    void chooseRenderFile (brimvale::render::Settings settings);
    // The save dialog's answer. The name takes the format's extension; when
    // that changed the name and a file of the new name exists, the user is
    // asked again before it is replaced.
    void renderFileChosen (brimvale::render::Settings settings, const juce::File& chosen);
    void startRender (brimvale::render::Settings settings, const juce::File& target, const juce::String& fileName);
    void startRenderTo (brimvale::render::Settings settings, const juce::File& target)
    {
        startRender (settings, target, target.getFileName());
    }
    // The job's end, on the message thread: closes the dialog and tells the result.
    void finishRender (juce::uint32 jobSerial, const juce::File& target, const juce::String& fileName);
    void closeRender();
    // What a finished render tells: the file's name and the rendered length,
    // to the nearest second, as minutes:seconds.
    static juce::String renderReadyText (const juce::String& fileName, double renderedSeconds);

    //==========================================================================
    // The buttons of the toolbar in layout order (the tempo box included).
    std::vector<juce::Button*> getToolbarButtons();
    // Every button `applyToolbarLook` styles.
    std::vector<juce::Button*> getStyledButtons();
    // The natural width of a toolbar button (its text laid out at height 22).
    int naturalButtonWidth (juce::Button& button);

    //==========================================================================
    BrimvaleZuzaderAudioProcessor& processor;
    float uiScale = 1.0f;
    SidebarComponent sidebar;
    ModulationTable modulationTable;
    SidebarHeader sidebarHeader;
    std::unique_ptr<ThemePanel> themePanel;
    std::unique_ptr<RenderPanel> renderPanel;
    std::unique_ptr<brimvale::render::Job> renderJob;
    KeyboardHeightHandle keyboardHeightHandle;
    KeyZoomToggle keyZoomToggle;
    juce::Viewport sidebarViewport;
    PatchCanvas canvas;
    ToolbarStrip toolbar;
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    HistoryTimer historyTimer;
    juce::int64 shownGeneratedNotesLeftOut = 0; // the cards show their counts
    juce::TextButton initButton { "Initialize Patch" }, regionSelectButton { "Region Select" },
        moveOnlyButton { "Move Only" }, cloneButton { "Clone Selected" }, deleteButton { "Delete Selected" },
        exportButton { "Export Patch" }, importButton { "Import Patch" }, renderButton { "Render" };
    BpmBox tempoBox;
    juce::TextButton mutatorButton { "Mutator" }, fullScreenButton { "Full Screen" };
    std::unique_ptr<PluginFullView> fullView;
    int sizeBeforeFullView[2] = { 0, 0 };
    juce::TextButton sidebarButton { "Sidebar" }, keysButton { "Keys" };
    bool sidebarVisible = true, keysVisible = true;
    juce::TextButton zoomOutButton { "-" }, zoomInButton { "+" };
    MutatorPanel mutatorPanel;
    std::unique_ptr<ExpressiveKeyboard> keyboard;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int placementCounter = 0;

    // Shows the tooltips of the window's controls (MPE switch, depth bars,
    // toolbar buttons); the browser's rows have their own tooltip.
    juce::TooltipWindow controlTooltips { this, 700 };

private:
    bool isStandalone() const;
    void launchChooser (std::unique_ptr<juce::FileChooser> chooser, int flags,
                        std::function<void (const juce::FileChooser&)> callback);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimvaleZuzaderAudioProcessorEditor)
};

// Bytes that did not load as a patch: why, in one phrase.
juce::String describeImportFailure (const juce::MemoryBlock& bytes);
