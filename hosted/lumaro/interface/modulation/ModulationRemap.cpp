/*
 * Edits the remapping curve of one modulation connection at a time, with a line editor per
 * connection of which at most the selected one is visible. Binding to the synth creates the
 * editors, and selecting a connection swaps the visible one and brings the shared controls and the
 * curve into step. Grid sizes, pattern and paint mode belong to the pane and are pushed into
 * whichever editor is selected, while the smooth flag and the name belong to the curve and are
 * read back from it. Loading a shape, from a file or a library entry, changes the selected curve
 * in place and then refreshes the display through showCurve.
 */
#include "hosted/lumaro/interface/modulation/ModulationRemap.h"

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// Connections count from 0 in code and from 1 on screen, so index 0 reads "MOD REMAP 1".
juce::String titleFor (int index) { return "MOD REMAP " + juce::String (index + 1); }
} // namespace

ModulationRemapPane::ModulationRemapPane() : SynthSection ("modulation_remap")
{
    // The file helper reaches the pane through these callbacks. The shape is handed over as a
    // function, not a pointer, because the curve it means changes with each selection.
    files.owner = this;
    files.load = [this] (const juce::File& f) { return loadFromFile (f); };
    files.write = [this] (const juce::File& f) { return exportToFile (f); };
    files.loadEntry = [this] (const LumaroLibrary::Entry& e) { loadLibraryEntry (e); };
    files.shape = [this] { return selectedCurve(); };
    title = PlainTextComponent::create ("remap_name", titleFor (0));
    title->setFontType (PlainTextComponent::kTitle);
    addOpenGlComponent (title.get());

    presets = PresetSelector::create();
    addSubSection (presets.get());
    presets->addListener (this);
    // Placeholder until showCurve puts the selected curve's own name here.
    presets->setText ("Linear");

    pattern = LfoSection::createPaintPatternSelector();
    addSlider (pattern.get());
    // The pane's grid sizes carry no popup prefix: their popups show the value.
    gridX = LfoSection::createGridSlider ("grid_size_x", 32.0, 8.0, {});
    addSlider (gridX.get());
    gridY = LfoSection::createGridSlider ("grid_size_y", 24.0, 1.0, {});
    addSlider (gridY.get());

    paint = OpenGlShapeButton::create ("paint");
    paint->setClickingTogglesState (true);
    paint->useOnColors (true);
    paint->setShape (Paths::paintBrush());
    addButton (paint.get());
    smooth = OpenGlShapeButton::create ("smooth");
    smooth->setClickingTogglesState (true);
    smooth->useOnColors (true);
    smooth->setShape (Paths::halfSinCurve());
    addButton (smooth.get());
}

ModulationRemapPane::~ModulationRemapPane() = default;

// May be called again: a slot that already has an editor is skipped, and one whose connection had
// no processor is filled once it has. It ends by reselecting the current slot as not connected, so
// its editor stays inactive until selectConnection is called with true.
void ModulationRemapPane::bind (SynthBase& synth)
{
    auto& bank = synth.getModulationBank();
    for (int i = 0; i < kNumConnections && i < (int) bank.size(); ++i)
    {
        if (editors[(size_t) i] != nullptr || bank[(size_t) i]->processor == nullptr)
            continue;
        auto editor = std::make_unique<LineMapEditor> ("modulation_source_" + juce::String (i + 1),
                                                       bank[(size_t) i]->processor->getLineMap());
        editor->setPaintPattern (getPaintPattern ((int) pattern->getValue()));
        editor->addListener (this);
        addOpenGlComponent (editor.get());
        addOpenGlComponent (&editor->getValueEntry().getImageComponent());
        editor->setVisible (false);
        // The components were added above by raw address; moving the unique_ptr leaves the editor
        // where it is, so those addresses stay good.
        editors[(size_t) i] = std::move (editor);
    }
    // Editors made above have no bounds yet, so the layout runs before one of them is shown.
    resized();
    selectConnection (selected, false);
}

// Looked up afresh on each call through the parent interface. It is null when the pane has no such
// parent, when there is no synth, or when the selected slot is outside the bank or has no
// processor, so callers must check.
LineGenerator* ModulationRemapPane::selectedCurve() const
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr || gui->getSynth() == nullptr)
        return nullptr;
    auto& bank = gui->getSynth()->getModulationBank();
    return selected >= 0 && selected < (int) bank.size() && bank[(size_t) selected]->processor != nullptr
               ? bank[(size_t) selected]->processor->getLineMap()
               : nullptr;
}

// An index out of range leaves the old selection untouched. A valid slot without an editor still
// becomes the selection and changes the title, but then no editor is visible.
void ModulationRemapPane::selectConnection (int index, bool connected)
{
    if (index < 0 || index >= kNumConnections)
        return;
    selected = index;
    for (int i = 0; i < kNumConnections; ++i)
        if (editors[(size_t) i] != nullptr)
            editors[(size_t) i]->setVisible (i == index);
    title->setText (titleFor (index));
    LineMapEditor* editor = selectedEditor();
    if (editor == nullptr)
        return;
    editor->setActive (connected);
    // This editor may have been hidden while the controls moved, since changes go to the selected
    // editor alone, so it catches up here.
    editor->setGridSizeX ((int) gridX->getValue());
    editor->setGridSizeY ((int) gridY->getValue());
    editor->setPaintPattern (getPaintPattern ((int) pattern->getValue()));
    editor->setPaint (paint->getToggleState());
    showCurve();
}

const juce::String& ModulationRemapPane::getTitle() const { return title->getText(); }

void ModulationRemapPane::showSmoothFlag()
{
    if (LineGenerator* curve = selectedCurve())
        smooth->setToggleState (curve->isSmooth(), juce::dontSendNotification);
}

void ModulationRemapPane::showCurve()
{
    LineGenerator* curve = selectedCurve();
    if (curve == nullptr)
        return;
    // Sent without notification: otherwise buttonClicked would run and render the curve again
    // merely for displaying it.
    smooth->setToggleState (curve->isSmooth(), juce::dontSendNotification);
    presets->setText (juce::String (curve->getName()));
    if (LineMapEditor* editor = selectedEditor())
        editor->resetPositions();
}

// Returns early when nothing changes, which spares redrawing the pattern's image.
void ModulationRemapPane::setPatternActive (bool active)
{
    if (pattern->isActive() == active)
        return;
    pattern->setActive (active);
    pattern->setColors();
    pattern->redoImage();
}

// Lays the header out from the middle leftwards, each control placed from its right neighbour's
// bounds, so the order matters. With w = 600, t = 30 and m = 5, bar is 20: presets start at 300,
// smooth at 265, gridY at 230, gridX at 195, pattern at 130 and paint at 110, leaving the title
// 100 wide from 5.
void ModulationRemapPane::resized()
{
    const int w = getWidth(), h = getHeight();
    const int t = (int) getTitleWidth(), m = (int) getWidgetMargin();
    const int bar = std::max (0, t - 2 * m);
    const int half = w / 2;
    const int y = m;
    presets->setBounds (half, y, std::max (0, w - half - m), bar);
    smooth->setBounds (half - m - t, y, t, bar);
    gridY->setBounds (smooth->getX() - m - t, y, t, bar);
    gridX->setBounds (gridY->getX() - m - t, y, t, bar);
    pattern->setPadding (m);
    pattern->setBounds (gridX->getX() - 3 * bar - m, y, 3 * bar, bar);
    paint->setBounds (pattern->getX() - bar, y, bar, bar);
    title->setBounds (m, y, std::max (0, paint->getX() - 2 * m), bar);
    title->setTextSize (0.45f * (float) t);
    title->setColor (findColour (Skin::kHeadingText, true));
    // Refreshed at its new size: its bounds drew it at the size it had before.
    title->redrawImage (true);
    for (auto& editor : editors)
        if (editor != nullptr)
        {
            editor->setBounds (m, t, std::max (0, w - 2 * m), std::max (0, h - t - m));
            editor->setSizeRatio (getSizeRatio());
        }
    SynthSection::resized();
}

void ModulationRemapPane::paintBackground (juce::Graphics& g)
{
    if (getWidth() <= 0)
        return;
    // The matrix paints the body and border under the pane.
    const int m = (int) getWidgetMargin(), t = (int) getTitleWidth();
    const float corner = (float) (int) findValue (Skin::kWidgetRoundedCorner);
    const int bar = std::max (0, t - 2 * m);
    // One box lies behind both grid sliders, so its centred "-" falls in the gap between them.
    const juce::Rectangle<int> grid (gridX->getX(), m, gridY->getRight() - gridX->getX(), bar);
    g.setColour (findColour (Skin::kPopupSelectorBackground, true));
    g.fillRoundedRectangle (grid.toFloat(), corner);
    g.fillRoundedRectangle (juce::Rectangle<int>::leftTopRightBottom (paint->getX(), m, pattern->getRight(), m + bar).toFloat(),
                            corner);
    setLabelFont (g);
    g.setColour (findColour (Skin::kBodyText, true));
    g.drawText ("-", grid, juce::Justification::centred, false);
    paintChildrenBackgrounds (g);
}

void ModulationRemapPane::sliderValueChanged (juce::Slider* slider)
{
    LineMapEditor* editor = selectedEditor();
    if (slider == gridX.get() || slider == gridY.get() || slider == pattern.get())
    {
        // With no editor the slider just keeps its value, and selectConnection applies it later.
        if (editor == nullptr)
            return;
        if (slider == gridX.get())
            editor->setGridSizeX ((int) gridX->getValue());
        else if (slider == gridY.get())
            editor->setGridSizeY ((int) gridY->getValue());
        else
            editor->setPaintPattern (getPaintPattern ((int) pattern->getValue()));
        return;
    }
    SynthSection::sliderValueChanged (slider);
}

void ModulationRemapPane::buttonClicked (juce::Button* button)
{
    LineMapEditor* editor = selectedEditor();
    if (button == paint.get())
    {
        if (editor != nullptr)
        {
            editor->setPaint (paint->getToggleState());
            editor->clearActiveMouseActions();
        }
        setPatternActive (paint->getToggleState());
        return;
    }
    if (button == smooth.get())
    {
        LineGenerator* curve = selectedCurve();
        if (curve == nullptr || editor == nullptr)
            return;
        // The flag goes in before the curve is checked and rendered, and the editor refreshes
        // last, from the finished curve.
        curve->setSmooth (smooth->getToggleState());
        curve->checkLineIsLinear();
        curve->render();
        editor->resetPositions();
        return;
    }
    SynthSection::buttonClicked (button);
}

bool ModulationRemapPane::loadFromFile (const juce::File& file)
{
    LineGenerator* curve = selectedCurve();
    if (curve == nullptr || selectedEditor() == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;
    // The pane browses from the file it was given, loaded or not; the
    // curve, its name and its stored path change only with a curve read.
    current = file;
    if (! LfoSection::readShapeFile (file, *curve))
        return false;
    // Set after the read, so the file's name replaces any name the read gave the curve.
    curve->setName (file.getFileNameWithoutExtension().toStdString());
    curve->setLastFile (file.getFullPathName().toStdString());
    showCurve();
    return true;
}

bool ModulationRemapPane::exportToFile (const juce::File& chosen)
{
    LineGenerator* curve = selectedCurve();
    if (curve == nullptr)
        return false;
    // The name comes from the file returned, not the one chosen, as the two may differ; an empty
    // File means nothing was written.
    const juce::File file = LfoSection::writeShapeFile (chosen, *curve);
    if (file == juce::File())
        return false;
    curve->setName (file.getFileNameWithoutExtension().toStdString());
    showCurve();
    return true;
}

// Entries that carry audio are refused. The JSON is parsed last in the condition, so the curve is
// touched only once the other checks have passed.
void ModulationRemapPane::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    LineGenerator* curve = selectedCurve();
    if (curve == nullptr || selectedEditor() == nullptr || entry.audio.getSize() > 0 || ! curve->jsonToState (entry.data))
        return;
    // A library entry is not a file on disk, so the pane no longer has a current one.
    current = juce::File();
    curve->setName (entry.name.toStdString());
    showCurve();
}

// The wheel over the curve steps the pattern in paint mode and the horizontal grid size otherwise.
void ModulationRemapPane::lineEditorScrolled (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (paint->getToggleState())
        pattern->mouseWheelMove (e, wheel);
    else
        gridX->mouseWheelMove (e, wheel);
}

// A temporary call inverts the request: (true, false) and (false, true) turn paint on, (true,
// true) and (false, false) turn it off. With no notification sent, buttonClicked does not run, so
// the pattern selector is updated here by hand.
void ModulationRemapPane::togglePaintMode (bool enabled, bool temporary)
{
    paint->setToggleState (enabled != temporary, juce::dontSendNotification);
    setPatternActive (enabled != temporary);
}

void ModulationRemapPane::fileLoaded() { showCurve(); }

void ModulationRemapPane::importLfo() { files.importShape(); }

void ModulationRemapPane::exportLfo() { files.exportShape(); }

// Stepping starts from the name on show, so it depends on showCurve having run after the last
// change of curve.
void ModulationRemapPane::prevClicked() { files.step (presets->getText(), -1); }

void ModulationRemapPane::nextClicked() { files.step (presets->getText(), 1); }

void ModulationRemapPane::textMouseDown (const juce::MouseEvent&) { files.showLibrary (presets.get(), presets->getText()); }
} // namespace brvl_lumaro
