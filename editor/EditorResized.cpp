/*
 * Lays out the editor's children for the current window size. resized() derives a scale from the
 * window, gives it to the children as a transform and then places them in logical units, so bounds
 * here are not window pixels except in the full-view branch. The keyboard strip is cut off the
 * bottom and the sidebar off the left; canvas and toolbar share the rest. Toolbar widths are
 * measured from the button texts and turned into rectangles, and open panels are raised
 * afterwards.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "editor/EditorLayout.h"

#include <cmath>

namespace layout = brimvale::layout;

// resized() matches measured widths and placed rectangles to this list by index, so the order here
// decides which rectangle a button gets.
std::vector<juce::Button*> BrimvaleZuzaderAudioProcessorEditor::getToolbarButtons()
{
    std::vector<juce::Button*> buttons;
    if (isStandalone())
        buttons.push_back (&fullScreenButton);
    for (auto* b : std::initializer_list<juce::Button*> {
             &keysButton, &sidebarButton, &undoButton, &redoButton, &initButton, &regionSelectButton, &moveOnlyButton,
             &cloneButton, &deleteButton, &exportButton, &importButton, &renderButton, &tempoBox, &mutatorButton })
        buttons.push_back (b);
    return buttons;
}

int BrimvaleZuzaderAudioProcessorEditor::naturalButtonWidth (juce::Button& button)
{
    // The editor's look-and-feel, not the button's: the widths must not jump
    // when the buttons change style.
    juce::Font font (15.0f);
    if (auto* text = dynamic_cast<juce::TextButton*> (&button))
        font = getLookAndFeel().getTextButtonFont (*text, layout::buttonHeight);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, button.getButtonText(), 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // Rounded up so that a fraction of a unit never cuts the text, then widened by 18: a text 40.2
    // wide gives 41 + 18 = 59.
    return (int) std::ceil (box.getWidth()) + 18;
}

void BrimvaleZuzaderAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const float s = layout::scaleFor (w, h);
    uiScale = s;

    // The full view is skipped because it is laid out in window pixels. Running this on each
    // resize also gives the keyboard its scale back after a full view had cleared it.
    const auto scale = juce::AffineTransform::scale (s, s);
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr && child != fullView.get())
            child->setTransform (scale);

    const int W = layout::logical (w, s), H = layout::logical (h, s);

    int Hp = H;
    if (keyboard != nullptr && keysVisible)
    {
        const int strip = layout::keyboardStripHeight (H, processor.keyboardHeight);
        Hp = H - strip;
        keyboard->setBounds (0, Hp, W, strip);
        // A width of 1080 gives keys 30 wide; below 648 they stay at 18.
        keyboard->setBaseKeyWidth (juce::jmax ((float) W / 36.0f, 18.0f));
        keyboardHeightHandle.setBounds (W / 2 - 50, Hp - 16, 100, 16);
        keyboardHeightHandle.setVisible (true);
        keyboardHeightHandle.toFront (false);
        // Overlaps the handle, which ends at W / 2 + 50, by 14 units, so it must be raised after
        // the handle to stay reachable there.
        keyZoomToggle.setBounds (W / 2 + 36, Hp - 16, 26, 16);
        keyZoomToggle.setVisible (true);
        keyZoomToggle.toFront (false);
    }
    else
    {
        keyboardHeightHandle.setVisible (false);
        keyZoomToggle.setVisible (false);
    }

    // A hidden sidebar has width 0; the canvas and toolbar start at sw, so they then take the full
    // width.
    const int sw = sidebarVisible ? juce::jmin (W, layout::browserWidth) : 0;
    const int Wp = W - sw;
    const int hh = sidebarVisible ? juce::jmin (Hp, layout::headerHeight) : 0;
    sidebarHeader.setBounds (0, 0, sw, hh);
    sidebarViewport.setBounds (0, hh, sw, Hp - hh);
    sidebar.rebuildList();
    sidebar.repaint();
    canvas.setBounds (sw, 0, Wp, Hp);
    toolbar.setBounds (sw, 0, Wp, layout::toolbarHeight);
    mutatorPanel.setBounds (sw, layout::toolbarHeight, Wp, layout::mutatorHeight);

    const auto buttons = getToolbarButtons();
    std::vector<int> widths;
    for (auto* b : buttons)
        widths.push_back (naturalButtonWidth (*b));
    const auto placement = layout::placeToolbar (widths, Wp);
    toolbar.content.setSize (placement.contentWidth, layout::toolbarHeight);
    zoomInButton.setBounds (placement.zoomIn);
    zoomOutButton.setBounds (placement.zoomOut);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (placement.buttons[i]);
    toolbar.repaint();

    if (themePanel != nullptr)
    {
        themePanel->setBounds (layout::themePanelBounds (sw, Wp, Hp));
        themePanel->toFront (false);
    }
    if (renderPanel != nullptr)
    {
        renderPanel->setBounds (layout::renderPanelBounds (sw, Wp, Hp));
        renderPanel->toFront (false);
    }

    if (fullView != nullptr)
    {
        int t = h;
        const int u = w;
        const bool strip = keyboard != nullptr && keysVisible;
        if (strip)
        {
            const int stripHeight = layout::fullViewKeyboardStripHeight (t, processor.keyboardHeight);
            // The strip now uses window pixels like the full view above it. With the transform
            // left on, the bounds below would be scaled a second time.
            for (juce::Component* c : { (juce::Component*) keyboard.get(), (juce::Component*) &keyboardHeightHandle,
                                        (juce::Component*) &keyZoomToggle })
                c->setTransform ({});
            t -= stripHeight;
            keyboard->setBounds (0, t, u, stripHeight);
            keyboard->setBaseKeyWidth (juce::jmax ((float) u / 36.0f, 18.0f));
            keyboardHeightHandle.setBounds (u / 2 - 50, t - 16, 100, 16);
            keyZoomToggle.setBounds (u / 2 + 36, t - 16, 26, 16);
        }
        fullView->setBounds (0, 0, u, t);
        fullView->toFront (false);
        // The handle and the toggle reach 16 pixels up into the full view, which was just raised,
        // so they have to be raised again.
        if (strip)
        {
            keyboard->toFront (false);
            keyboardHeightHandle.toFront (false);
            keyZoomToggle.toFront (false);
        }
    }

    const auto label = layout::zoomLabel (canvas.zoom);
    if (label != sidebarHeader.zoomText)
    {
        sidebarHeader.zoomText = label;
        sidebarHeader.repaint (sidebarHeader.getZoomArea());
    }
}
