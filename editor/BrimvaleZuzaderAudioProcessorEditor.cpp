/*
 * Builds the editor window and wires its parts together, and installs the factory through which
 * the processor creates it. The constructor copies the view switches from the processor into the
 * controls, and the callbacks write changes back, so a reopened window looks as it was left. Most
 * callbacks capture this, which holds because the controls are members; work posted to the message
 * loop uses a SafePointer instead. The destructor takes apart by hand what could still call into
 * the editor.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "engine/AppSettings.h"
#include "engine/Theme.h"

namespace
{
const char* const keyZoomTooltip =
    "Pinch zoom on the keys. On: two fingers moving apart or together make the keys wider or narrower. Off: two "
    "fingers always play - for two notes sliding at once. (With a mouse, Shift + drag or Shift + wheel set the width "
    "either way.)";
} // namespace

// Members are built in the order the header declares them, not the order written here. The Mutator
// panel takes a reference to the canvas, so the canvas must stay declared before it.
BrimvaleZuzaderAudioProcessorEditor::BrimvaleZuzaderAudioProcessorEditor (BrimvaleZuzaderAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p),
      sidebar ([this] (const juce::String& item, bool options) { handleSidebarItem (item, options); }),
      modulationTable (p), canvas (p), tempoBox (p), mutatorPanel (p, canvas)
{
    // The Theme comes from the settings once per process, through the first editor.
    static bool themeLoaded = false;
    // Later editors in the process keep the Theme in memory, including changes made since the
    // settings were read.
    if (! themeLoaded)
    {
        themeLoaded = true;
        loadThemeFromSettings();
    }
    sidebarHeader.applyTheme();

    addAndMakeVisible (sidebarViewport);
    addAndMakeVisible (sidebarHeader);

    sidebarHeader.onSearchChanged = [this] (const juce::String& text) {
        // The list is built from the search text, so the text must be set before the rebuild. The
        // view then returns to the top, since an old scroll position means nothing in a new list.
        sidebar.searchText = text;
        sidebar.closeTooltip();
        sidebar.rebuildList();
        sidebar.repaint();
        sidebarViewport.setViewPosition (0, 0);
    };
    sidebarHeader.onLogoClicked = [this] { toggleThemePanel(); };
    // The switch takes on the processor's state silently; nothing has been toggled yet.
    sidebarHeader.mpeButton.setToggleState (processor.mpeEnabled.load(), juce::dontSendNotification);
    sidebarHeader.onMpeToggled = [this] (bool on) { setMpeEnabled (on); };

    sidebar.withMutation = processor.withMutation;
    sidebar.repaint();
    sidebar.onWithMutationChanged = [this] (bool on) { processor.withMutation = on; };
    // Restored before the rebuild, which needs to know the open sections, and before the callback
    // that writes them back is installed.
    sidebar.openSections = processor.browserSections;
    sidebar.rebuildList();
    sidebar.repaint();
    sidebar.onOpenSectionsChanged = [this] (const juce::StringArray& sections) {
        processor.browserSections = sections;
    };

    // False leaves ownership here: the browser is a member, and the viewport must not delete it.
    sidebarViewport.setViewedComponent (&sidebar, false);

    modulationTable.setSize (188, 80);
    // The table is the browser's footer, so a change in its height moves the end of the list. The
    // callback is in place before refresh() so that a change made there is not missed.
    modulationTable.onHeightChanged = [this] {
        sidebar.rebuildList();
        sidebar.repaint();
    };
    modulationTable.refresh();
    sidebar.setFooter (&modulationTable);
    sidebar.rebuildList();
    sidebar.repaint();

    sidebarViewport.setScrollBarsShown (true, false);

    addAndMakeVisible (canvas);
    addChildComponent (mutatorPanel);
    addAndMakeVisible (toolbar);

    // The window keeps its own copies of these switches; the button handlers below update both.
    sidebarVisible = processor.sidebarVisible;
    keysVisible = processor.keysVisible;
    sidebarViewport.setVisible (sidebarVisible);
    sidebarHeader.setVisible (sidebarVisible);

    // Zero or less means the processor holds no zoom yet, so the stored setting is used, or 1.0
    // without one. A zoom it already holds wins over the setting.
    if (processor.keyboardZoom <= 0.0f)
        processor.keyboardZoom = (float) brimvale::readSettingsDouble ("keys.zoom", 1.0);
    // Three states: below 0 is not chosen yet, 0 is off and 1 is on. An explicit 0 is therefore
    // kept and not replaced by the default of true.
    if (processor.pinchZoomEnabled < 0)
        processor.pinchZoomEnabled = brimvale::readSettingsBool ("keys.pinch", true) ? 1 : 0;

    // The switch asks the processor for its state instead of keeping a copy that could drift from
    // it.
    keyZoomToggle.isOn = [this] { return processor.pinchZoomEnabled != 0; };
    keyZoomToggle.onToggle = [this] { togglePinchZoom(); };
    keyZoomToggle.setTooltip (keyZoomTooltip);
    addChildComponent (keyZoomToggle);

    keyboard = std::make_unique<ExpressiveKeyboard> (processor, processor.keyboardState,
                                                     juce::KeyboardComponentBase::horizontalKeyboard);
    keyboard->onZoomSettled = [this] { storeKeyZoom(); };
    // Note 60 is labelled C4.
    keyboard->setOctaveForMiddleC (4);
    // Typed notes start at 12 * 5 = 60, the same middle C.
    keyboard->setKeyPressBaseOctave (5);
    addChildComponent (*keyboard);
    keyboard->setVisible (keysVisible);

    for (auto* b :
         { &initButton, &regionSelectButton, &moveOnlyButton, &cloneButton, &deleteButton, &exportButton, &importButton,
           &renderButton, &mutatorButton, &sidebarButton, &keysButton, &undoButton, &redoButton })
    {
        // addChildComponent leaves visibility alone, so each button is made visible first. They go
        // into the strip's content, not the window, so that they scroll with it.
        b->setVisible (true);
        toolbar.content.addChildComponent (*b);
    }
    tempoBox.setVisible (true);
    toolbar.content.addChildComponent (tempoBox);

    // In a plug-in the button is never added, as the window belongs to the host.
    if (isStandalone())
    {
        fullScreenButton.setVisible (true);
        toolbar.content.addChildComponent (fullScreenButton);
        fullScreenButton.setTooltip ("The window over the whole screen, and back (F11)");
        // A click only asks for the change; the button does not flip its own state.
        fullScreenButton.setClickingTogglesState (false);
        fullScreenButton.onClick = [this] { toggleFullScreen(); };
    }

    canvas.onOpenFullView = [this] (int moduleId) { openFullView (moduleId); };

    regionSelectButton.setClickingTogglesState (true);
    // Set without notification, so onClick does not run and the canvas has to be told separately
    // on the next line.
    regionSelectButton.setToggleState (processor.regionSelect, juce::dontSendNotification);
    canvas.setRegionSelect (processor.regionSelect);
    regionSelectButton.setTooltip (
        "On: drag on empty space (finger or mouse) to draw a box - every module it touches is selected. Drag one of "
        "them to move them all; Clone Selected copies them with the cables between them, Delete Selected removes "
        "them. Dropping a module never patches it into another while this is on. Two fingers (or the middle mouse "
        "button) still move the view");
    regionSelectButton.onClick = [this] {
        // JUCE flips the toggle before it calls onClick, so this reads the new state.
        processor.regionSelect = regionSelectButton.getToggleState();
        canvas.setRegionSelect (processor.regionSelect);
    };
    moveOnlyButton.setClickingTogglesState (true);
    moveOnlyButton.setToggleState (processor.moveOnly, juce::dontSendNotification);
    canvas.setMoveOnly (processor.moveOnly);
    moveOnlyButton.setTooltip (
        "On: every drag, wheel and pinch anywhere in the patch area moves and zooms the view - over modules and "
        "plugins' screens too, which otherwise keep those gestures. Nothing in the patch can be touched while it is "
        "on");
    moveOnlyButton.onClick = [this] {
        processor.moveOnly = moveOnlyButton.getToggleState();
        canvas.setMoveOnly (processor.moveOnly);
    };

    cloneButton.setTooltip (
        "A copy of the selected module (or of every module a Region Select box holds, with the cables between them)");
    deleteButton.setTooltip ("Delete the selected module (or every module a Region Select box holds) with its cables");
    renderButton.setTooltip ("Render the patch to a WAV or FLAC file: every Piano Roll with notes that is patched "
                             "somewhere, played through once from the start, and the tails after it");
    renderButton.onClick = [this] { showRenderDialog(); };
    renderButton.setEnabled (hasRenderSources (processor));
    undoButton.setTooltip ("Undo the last change to the patch (Ctrl+Z) - up to 32 steps");
    redoButton.setTooltip ("Redo what was undone (Ctrl+Shift+Z or Ctrl+Y)");
    undoButton.onClick = [this] { undoOrRedo (false); };
    redoButton.onClick = [this] { undoOrRedo (true); };

    // The canvas passes its key presses on, so the window's shortcuts also work while it has the
    // focus; the result tells it whether the key was used.
    canvas.onKey = [this] (const juce::KeyPress& key) { return handleShortcut (key); };
    historyTimer.callback = [this] { historyStep(); };
    // The history step runs four times a second.
    historyTimer.startTimer (250);

    updateUndoRedoButtons();

    addChildComponent (keyboardHeightHandle);
    // The keyboard is checked because the destructor deletes it before this handle goes.
    keyboardHeightHandle.getHeight = [this] { return keyboard != nullptr ? keyboard->getHeight() : 0; };
    keyboardHeightHandle.setHeight = [this] (int height) {
        processor.keyboardHeight = height;
        resized();
    };

    zoomOutButton.setVisible (true);
    zoomInButton.setVisible (true);
    toolbar.content.addChildComponent (zoomOutButton);
    toolbar.content.addChildComponent (zoomInButton);

    // Asked for each time, so the header follows a change of the patch name.
    sidebarHeader.getStatusText = [this] { return processor.patchName; };
    sidebarHeader.onZoomClicked = [this] { canvas.resetView(); };
    sidebarButton.onClick = [this] {
        sidebarVisible = ! sidebarVisible;
        processor.sidebarVisible = sidebarVisible;
        sidebarViewport.setVisible (sidebarVisible);
        sidebarHeader.setVisible (sidebarVisible);
        // Showing or hiding the browser changes the room left for the rest, so the window is laid
        // out again.
        resized();
    };
    keysButton.onClick = [this] {
        keysVisible = ! keysVisible;
        processor.keysVisible = keysVisible;
        if (keyboard != nullptr)
            keyboard->setVisible (keysVisible);
        resized();
    };
    // Worked out at each click, because the canvas has no size yet at this point and the window
    // can be resized later.
    auto centre = [this] {
        return juce::Point<float> ((float) (canvas.getWidth() / 2), (float) (canvas.getHeight() / 2));
    };
    zoomInButton.onClick = [this, centre] { canvas.setZoom (canvas.zoom * 1.25f, centre()); };
    // 0.8 is the inverse of 1.25, so one step out undoes one step in.
    zoomOutButton.onClick = [this, centre] { canvas.setZoom (canvas.zoom * 0.8f, centre()); };
    mutatorButton.setClickingTogglesState (true);
    mutatorButton.onClick = [this] { mutatorPanel.setVisible (mutatorButton.getToggleState()); };
    initButton.onClick = [this] { initialisePatch(); };
    cloneButton.onClick = [this] { cloneSelected(); };
    deleteButton.onClick = [this] { deleteSelected(); };
    exportButton.onClick = [this] { exportPatch(); };
    importButton.onClick = [this] { importPatch(); };

    processor.addChangeListener (this);

    applyToolbarLook();

    // setSize calls resized() at once, so it comes after the children exist and the toolbar has
    // its look.
    setSize (1200, 700);
    setResizable (true, true);
    setResizeLimits (600, 350, 4800, 2800);

    canvas.rebuildCards();

    if (processor.fitViewPending)
    {
        // Cleared first, so the request is served once and a later window keeps its view.
        processor.fitViewPending = false;
        juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
        // The fit is put off until the message loop runs again, when it measures the layout of
        // that moment and not of a half-built window. The editor may be gone by then, hence the
        // SafePointer.
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->canvas.zoomToFit();
        });
    }
}

BrimvaleZuzaderAudioProcessorEditor::~BrimvaleZuzaderAudioProcessorEditor()
{
    // Gives a lent editor back to its card.
    auto view = std::move (fullView);
    // The move has already emptied the member, so code called back while the view is destroyed
    // finds no full view open. This must happen while the canvas and its cards still exist.
    view.reset();
    historyTimer.stopTimer();
    // The processor outlives its editors and would otherwise go on calling a deleted listener.
    processor.removeChangeListener (this);
    fileChooser.reset();
    keyboard.reset();
    // The render job stops (as cancelled) and is waited for when its member goes.
}

bool BrimvaleZuzaderAudioProcessorEditor::isStandalone() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// Treats any broadcast as a wholesale change, whoever sent it: the view position is reset, the
// cards are rebuilt and the Theme is applied and saved. A small edit that should keep the user's
// view must not be announced this way.
void BrimvaleZuzaderAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    canvas.resetView();
    canvas.rebuildCards();
    applyTheme();
    saveThemeToSettings();
}

// Closes an open panel, otherwise makes a new one, so a panel never carries state over from its
// last use.
void BrimvaleZuzaderAudioProcessorEditor::toggleThemePanel()
{
    if (themePanel != nullptr)
    {
        // Deleting at once is possible here because the call comes from the header's logo and not
        // from the panel's own handler.
        themePanel.reset();
        return;
    }

    themePanel = std::make_unique<ThemePanel> ([this] { applyTheme(); });
    themePanel->onResetView = [this] { canvas.resetView(); };
    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
    // The panel asks from inside its own button handler: delete it afterwards.
    themePanel->onClose = [self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->themePanel.reset();
        });
    };
    themePanel->setVisible (true);
    addChildComponent (*themePanel);
    // The new panel has no bounds yet; the layout pass gives it its place.
    resized();
}

void BrimvaleZuzaderAudioProcessorEditor::launchChooser (std::unique_ptr<juce::FileChooser> chooser, int flags,
                                                         std::function<void (const juce::FileChooser&)> callback)
{
    // One chooser at a time; it lives until replaced or until the editor goes,
    // so its callback never outlives the editor.
    fileChooser = std::move (chooser);
    // Returns before the user has chosen, so whatever depends on the file belongs in the callback.
    fileChooser->launchAsync (flags, std::move (callback));
}

//==============================================================================
namespace
{
// The processor creates its editor through this; the engine does not know the
// editor library, which installs it while the program starts.
const bool editorInstalled = [] {
    // Runs during static initialisation, before any processor can ask for an editor. The bool
    // exists only to have an initialiser, so this object file must be linked in even though
    // nothing refers to it by name.
    BrimvaleZuzaderAudioProcessor::editorFactory =
        [] (BrimvaleZuzaderAudioProcessor& p) -> juce::AudioProcessorEditor* {
        // The caller owns the new editor.
        return new BrimvaleZuzaderAudioProcessorEditor (p);
    };
    return true;
}();
} // namespace
