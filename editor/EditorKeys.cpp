/*
 * Turns key presses into undo, redo and full-screen changes, keeps the buttons in step with the
 * processor, and stores a few editor settings. The undo and redo keys go through undoOrRedo, which
 * rebuilds the canvas after a restored step, while historyStep records changes and refreshes what
 * depends on the patch. A setting is written when it leaves its usual state and removed when it
 * returns to it.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "engine/AppSettings.h"

#include <cmath>

bool BrimvaleZuzaderAudioProcessorEditor::handleShortcut (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::F11Key && isStandalone())
    {
        toggleFullScreen();
        return true;
    }
    if (! key.getModifiers().isCtrlDown())
        return false;

    // Folding the case lets one test match the letter with or without Shift.
    const auto c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (c == 'z')
    {
        // Shift turns Ctrl+Z into a redo, the same as Ctrl+Y.
        undoOrRedo (key.getModifiers().isShiftDown());
        return true;
    }
    if (c == 'y')
    {
        undoOrRedo (true);
        return true;
    }
    return false;
}

void BrimvaleZuzaderAudioProcessorEditor::updateUndoRedoButtons()
{
    undoButton.setEnabled (! processor.undoStack.empty());
    redoButton.setEnabled (! processor.redoStack.empty());
}

void BrimvaleZuzaderAudioProcessorEditor::undoOrRedo (bool redo)
{
    // undo() and redo() first record a pending change as a step of its own.
    const bool restored = redo ? processor.redo() : processor.undo();
    if (restored)
        canvas.rebuildCards();
    // Runs even when nothing was restored, since recording a pending change can alter the stacks
    // too.
    updateUndoRedoButtons();
}

void BrimvaleZuzaderAudioProcessorEditor::toggleFullScreen()
{
    auto* top = getTopLevelComponent();
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() == top)
    {
        desktop.setKioskModeComponent (nullptr);
        fullScreenButton.setButtonText ("Full Screen");
    }
    else
    {
        desktop.setKioskModeComponent (top);
        fullScreenButton.setButtonText ("Window");
    }
    resized();
}

bool BrimvaleZuzaderAudioProcessorEditor::hasRenderSources (BrimvaleZuzaderAudioProcessor& p)
{
    return ! brimvale::render::findRenderSources (p).empty();
}

void BrimvaleZuzaderAudioProcessorEditor::historyStep()
{
    // Records only when the patch changed, and never while a mouse button is down.
    processor.recordUndoStep (false);
    updateUndoRedoButtons();
    modulationTable.refresh();
    renderButton.setEnabled (renderJob == nullptr && hasRenderSources (processor));
    // The canvas is repainted only when the count differs from the one last shown, so a step
    // without news costs no repaint.
    if (const auto leftOut = processor.generatedNotesLeftOut.load(); leftOut != shownGeneratedNotesLeftOut)
    {
        shownGeneratedNotesLeftOut = leftOut;
        canvas.repaint();
    }
}

void BrimvaleZuzaderAudioProcessorEditor::setMpeEnabled (bool on)
{
    // Sounding notes are let go before the flag changes, so none is held across the switch.
    if (keyboard != nullptr)
        keyboard->releaseAllExpressiveNotes();
    processor.mpeEnabled.exchange (on);
    if (on)
        brimvale::writeSettingsValue ("mpe.enabled", true);
    else
        brimvale::removeSettingsValue ("mpe.enabled");
}

void BrimvaleZuzaderAudioProcessorEditor::togglePinchZoom()
{
    processor.pinchZoomEnabled = processor.pinchZoomEnabled == 0 ? 1 : 0;
    if (processor.pinchZoomEnabled != 0)
        brimvale::removeSettingsValue ("keys.pinch");
    else
        brimvale::writeSettingsValue ("keys.pinch", "");
}

void BrimvaleZuzaderAudioProcessorEditor::storeKeyZoom()
{
    const float z = processor.keyboardZoom;
    // Anything within 0.01 of 1 counts as unzoomed: 1.005 removes the entry, 1.02 is stored.
    if (std::abs (z - 1.0f) < 0.01f)
        brimvale::removeSettingsValue ("keys.zoom");
    else
        brimvale::writeSettingsValue ("keys.zoom", (double) z);
}
