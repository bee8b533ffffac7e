/*
 * Carries out what the user picks in the sidebar and shows a hosted plugin's editor in place of
 * the patch. handleSidebarItem() sorts an item by prefix or lookup and hands it to a module
 * insert, a hosted-patch menu, a generator or a patch tool. The paths that change the patch do so
 * through the processor first and rebuild the cards afterwards, since the cards mirror its
 * modules. Menus and posted callbacks hold a SafePointer, as the editor may be gone when they run.
 * The full view borrows an editor from a card and must give it back before it goes.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "editor/EditorAlerts.h"
#include "engine/FileBytes.h"
#include "engine/HostedPlugins.h"

#include <cmath>

using Editor = BrimvaleZuzaderAudioProcessorEditor;

// The order of the tests matters: whatever matches no prefix, generator or tool is taken as a
// module type and added without wiring. The options flag matters to generators alone.
void Editor::handleSidebarItem (const juce::String& item, bool options)
{
    if (item.startsWith ("plugingui:"))
    {
        // Takes the text after the first colon, so an id that contains colons itself stays whole.
        const auto pluginId = item.fromFirstOccurrenceOf (":", false, false);
        const int id = processor.addModuleAndAutoWire (pluginId, findFreeSpot());
        canvas.rebuildCards();
        if (id >= 0)
            canvas.selectModule (id);
        return;
    }
    if (item.startsWith ("pluginpatch:"))
    {
        showHostedPatchMenu (item.fromFirstOccurrenceOf (":", false, false));
        return;
    }
    if (brimvale::presets::findGenerator (item) != nullptr)
    {
        runGenerator (item, options);
        return;
    }
    if (brimvale::presets::findPatchTool (item) != nullptr)
    {
        runPatchTool (item);
        return;
    }

    const auto spot = findFreeSpot();
    const int id = processor.addModule (item, spot.x, spot.y);
    canvas.rebuildCards();
    canvas.selectModule (id);
}

// Steps through a staggered pattern that repeats after 12 calls, then moves diagonally while the
// spot is taken. The result is in patch coordinates.
juce::Point<int> Editor::findFreeSpot()
{
    const int n = placementCounter++;
    const float z = canvas.zoom;
    // Converts a screen offset to patch coordinates by removing the pan and dividing by the zoom.
    // With n = 5, zoom 2 and no pan, x is (40 + 36) / 2 = 38 and y is (40 + 150) / 2 = 95.
    int x = juce::roundToInt ((float) (40 + 36 * (n % 4) - canvas.panX) / z);
    int y = juce::roundToInt ((float) (40 + 30 * (n % 6) - canvas.panY) / z);
    // Divided by the zoom so that a step looks equally large on screen at different zooms; the
    // lower bound of 0.1 keeps it at 300 or less.
    const float step = 30.0f / juce::jmax (z, 0.1f);

    // Compares positions, not card areas: a spot counts as taken when a module lies less than 20
    // away on both axes.
    auto occupied = [this] (int cx, int cy) {
        for (auto& m : processor.modules)
            if (m != nullptr && std::abs (m->x - cx) < 20 && std::abs (m->y - cy) < 20)
                return true;
        return false;
    };
    // Gives up after 12 moves, so a crowded patch can still get an occupied spot.
    for (int i = 0; i < 12 && occupied (x, y); ++i)
    {
        x = juce::roundToInt ((float) x + step * 1.2f);
        y = juce::roundToInt ((float) y + step);
    }
    return { x, y };
}

void Editor::showHostedPatchMenu (const juce::String& pluginId)
{
    const auto* entry = brimvale::plugins::findPluginEntry (pluginId);
    if (entry == nullptr || ! entry->patchConverter)
        return;

    juce::Component::SafePointer<Editor> self (this);
    juce::PopupMenu menu;
    menu.addSectionHeader (entry->name + " - Patch version");
    // The actions run after this method has returned, so they capture the id by value and look the
    // entry up again. The empty file stands for "no preset".
    menu.addItem ("New patch", [self, pluginId] {
        if (self != nullptr)
            self->buildPatchVersion (pluginId, {}, true);
    });
    menu.addItem ("Add to this patch", [self, pluginId] {
        if (self != nullptr)
            self->buildPatchVersion (pluginId, {}, false);
    });
    // Both are needed: the patterns filter the file dialog, and the loader reads the chosen file.
    if (entry->presetPatterns.isNotEmpty() && entry->presetLoader)
    {
        menu.addSeparator();
        menu.addItem ("New patch from preset...", [self, pluginId] {
            if (self != nullptr)
                self->choosePresetForPatchVersion (pluginId, true);
        });
        menu.addItem ("Add preset to this patch...", [self, pluginId] {
            if (self != nullptr)
                self->choosePresetForPatchVersion (pluginId, false);
        });
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&canvas).withMousePosition());
}

void Editor::choosePresetForPatchVersion (const juce::String& pluginId, bool newPatch)
{
    const auto* entry = brimvale::plugins::findPluginEntry (pluginId);
    if (entry == nullptr)
        return;
    launchChooser (std::make_unique<juce::FileChooser> ("Load " + entry->name + " preset", juce::File(),
                                                        entry->presetPatterns, true),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this, pluginId, newPatch] (const juce::FileChooser& chooser) {
                       // A dismissed dialog yields an empty file, which must stop here:
                       // buildPatchVersion() would take it as a request without a preset and build
                       // one anyway.
                       const auto file = chooser.getResult();
                       if (file.existsAsFile())
                           buildPatchVersion (pluginId, file, newPatch);
                   });
}

// Places an added version 80 to the right of the widest reach of the existing cards, level with
// the topmost. Cards at (100, 50) and (400, 90) with widths 200 and 150 give (630, 50); an empty
// patch gives (40, 60).
juce::Point<int> Editor::originForAddedVersion() const
{
    int X = 40, Y = 60;
    bool first = true;
    for (auto& m : processor.modules)
    {
        if (m == nullptr || m->info == nullptr)
            continue;
        const int estimate = ModuleComponent::estimateWidth (*m->info, m->module.get());
        X = juce::jmax (X, m->x + estimate + 80);
        // The first module replaces the default 60 outright. With a plain minimum, a patch whose
        // top is at 200 would still give 60.
        Y = first ? m->y : juce::jmin (Y, m->y);
        first = false;
    }
    return { X, Y };
}

// Checks the entry, creates the processor and loads the preset before it touches the patch, so a
// failure in those steps leaves the patch as it was. Returns true once a named version has been
// built and fitted to the view.
bool Editor::buildPatchVersion (const juce::String& pluginId, const juce::File& preset, bool newPatch)
{
    const bool withPreset = preset != juce::File();
    auto fail = [withPreset] {
        brimvale::editor::showWarning ("Plugins", withPreset ? "That preset could not be read."
                                                             : "The patch version could not be built.");
        return false;
    };

    const auto* entry = brimvale::plugins::findPluginEntry (pluginId);
    if (entry == nullptr || ! entry->patchConverter)
        return fail();
    auto hosted = brimvale::plugins::createHostedProcessor (pluginId, 48000.0);
    if (hosted == nullptr)
        return fail();
    // Every hosted instrument's preset reader is handed only a regular file.
    if (withPreset && ! (isRegularFile (preset) && entry->presetLoader && entry->presetLoader (*hosted, preset)))
        return fail();

    const auto* record = brimvale::plugins::findHostedPluginRecord (pluginId);
    const bool isEffect = record != nullptr && record->category == 3;
    const auto converter = entry->patchConverter;

    juce::String name;
    if (newPatch)
    {
        // The builder captures locals by reference and name is read further down, so it has to run
        // before this call returns.
        processor.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
            const auto ports = converter (p, *hosted, { 60, 60 });
            p.wirePatchPorts (ports, isEffect);
            name = ports.name;
            return ports.name;
        });
    }
    else
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        // Taken before the converter runs, so that placeCardsApart() is given the new modules and
        // the user's own cards keep their places.
        const auto before = processor.getModuleIds();
        const auto ports = converter (processor, *hosted, originForAddedVersion());
        processor.wirePatchPorts (ports, isEffect);
        processor.placeCardsApart (processor.getModuleIdsAddedSince (before));
        name = ports.name;
    }

    // A preset gives the version its name: the entry's name, a dash and the file name without
    // extension. An added version leaves the patch name alone.
    if (withPreset)
        name = entry->name + " - " + preset.getFileNameWithoutExtension();
    // Without a name the generated patch keeps the name buildGeneratedPatch gave it.
    if (newPatch && name.isNotEmpty())
        processor.patchName = name;
    hosted.reset();

    // Whatever the name, the patch may have changed: the cards always follow it.
    canvas.rebuildCards();
    if (name.isEmpty())
        return fail();
    // Only a built version is fitted here; a failed one leaves the pending fit
    // to the next editor that opens.
    processor.fitViewPending = false;
    canvas.zoomToFit();
    return true;
}

// Reads the whole file into memory and passes it on with its name, less the extension. A dismissed
// dialog, an unreadable file or an empty one ends silently, and onLoaded is not called.
void Editor::deliverChosenFile (const juce::File& file,
                                const std::function<void (juce::MemoryBlock, juce::String)>& onLoaded)
{
    if (! file.existsAsFile() || ! onLoaded)
        return;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return;
    onLoaded (std::move (bytes), file.getFileNameWithoutExtension());
}

// With options set and a menu available, this only shows the menu, and a build waits for the
// user's choice. Otherwise it builds at once with a random seed.
void Editor::runGenerator (const juce::String& generatorId, bool options)
{
    const auto* generator = brimvale::presets::findGenerator (generatorId);
    if (generator == nullptr)
        return;

    if (options && generator->buildMenu)
    {
        juce::Component::SafePointer<Editor> self (this);
        // A local that is gone before a menu item runs, so items need their own copies of these
        // callbacks.
        brimvale::presets::MenuContext context;
        context.applyBuild = [self] (brimvale::presets::BuildFunction build) {
            if (self != nullptr)
                self->applyGeneratedPatch (std::move (build));
        };
        context.chooseFile = [self] (const juce::String& title, const juce::String& patterns,
                                     std::function<void (juce::MemoryBlock, juce::String)> onLoaded) {
            if (self == nullptr)
                return;
            self->launchChooser (std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true),
                                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [onLoaded] (const juce::FileChooser& chooser) {
                                     deliverChosenFile (chooser.getResult(), onLoaded);
                                 });
        };
        context.refresh = [self] {
            if (self != nullptr)
                self->sidebar.repaint();
        };
        // Menus go where the patch-version menu goes: on the patch area, at
        // the layout's scale.
        context.target = &canvas;

        juce::PopupMenu menu;
        generator->buildMenu (menu, context);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&canvas).withMousePosition());
        return;
    }

    // The cast keeps the full 32-bit range, so -1 becomes 4294967295. Zero is replaced by 1, so a
    // builder never receives a seed of 0.
    auto seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    if (seed == 0)
        seed = 1;
    if (generator->makeBuilder)
        applyGeneratedPatch (generator->makeBuilder (seed));
}

void Editor::applyGeneratedPatch (brimvale::presets::BuildFunction build)
{
    if (! build)
        return;
    processor.buildGeneratedPatch (build);
    // The view is fitted below; a flag left set would leave that fit pending for the next editor.
    processor.fitViewPending = false;
    canvas.rebuildCards();

    if (processor.withMutation)
        mutatorPanel.mutateThreeTimes (0.5f);
    canvas.zoomToFit();
}

void Editor::runPatchTool (const juce::String& toolId)
{
    const auto* tool = brimvale::presets::findPatchTool (toolId);
    if (tool == nullptr || ! tool->apply)
        return;
    auto seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    if (seed == 0)
        seed = 1;
    juce::String label;
    {
        // A tool edits the live patch: one batch, one recompile.
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        label = tool->apply (processor, seed);
    }
    // Running the same tool again does not repeat its label: "Pad" becomes "Pad + Echo" and then
    // stays so. An empty label leaves the name unchanged.
    if (label.isNotEmpty() && ! processor.patchName.contains ("+ " + label))
        processor.patchName = processor.patchName + " + " + label;
    canvas.rebuildCards();
    canvas.zoomToFit();
}

// Lending comes after the other checks, so an early return leaves no editor on loan. One full view
// can be open at a time.
void Editor::openFullView (int moduleId)
{
    if (fullView != nullptr)
        return;
    auto* card = canvas.findCard (moduleId);
    if (card == nullptr)
        return;
    auto* lender = dynamic_cast<brimvale::plugins::PluginEditorLender*> (card->extraContent.get());
    if (lender == nullptr)
        return;
    auto* lent = lender->lendEditor();
    if (lent == nullptr)
        return;

    juce::Component::SafePointer<Editor> self (this);
    // Posted because closing deletes the full view, which makes this call from its own button or
    // timer handler.
    fullView = std::make_unique<PluginFullView> (*lender, *lent, [self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->closeFullView();
        });
    });
    addAndMakeVisible (*fullView);
    // Must be stored before setSize() below, as closeFullView() restores the window from it.
    sizeBeforeFullView[0] = getWidth();
    sizeBeforeFullView[1] = getHeight();

    // The window takes the hosted editor's size and the return strip above it.
    const int w = juce::jmax (1, lent->getWidth()), h = juce::jmax (1, lent->getHeight()) + PluginFullView::returnStripHeight;
    // The limits come first, or they would clamp the new size. A hosted editor 5000 wide raises
    // the maximum width from 4800 to 5000.
    setResizeLimits (160, 120, juce::jmax (4800, w), juce::jmax (2800, h));
    setSize (w, h);
    // setSize() does not trigger a layout when the size is unchanged, and the new view would then
    // have no bounds.
    resized();
}

// Hands the editor back and drops the view before resizing, so that the layout runs without the
// full-view branch. The closing resized() puts the keyboard strip back under the normal scale even
// if the size did not change. A second posted call finds no view and returns.
void Editor::closeFullView()
{
    if (fullView == nullptr)
        return;
    fullView->returnEditor();
    fullView.reset();
    setResizeLimits (600, 350, 4800, 2800);
    if (sizeBeforeFullView[0] > 0 && sizeBeforeFullView[1] > 0)
        setSize (sizeBeforeFullView[0], sizeBeforeFullView[1]);
    resized();
    canvas.repaint();
}

//==============================================================================
Editor::PluginFullView::PluginFullView (brimvale::plugins::PluginEditorLender& l, juce::Component& lent,
                                        std::function<void()> returnAction)
    : lender (&l), borrowed (&lent), onReturn (std::move (returnAction))
{
    setOpaque (true);
    addAndMakeVisible (stage);
    lent.setVisible (true);
    // The editor sits inside stage, and scaling is applied to stage. Its own size stays untouched,
    // which lets the timer notice when the plugin changes it.
    stage.addAndMakeVisible (lent);
    lent.setBounds (0, 0, lent.getWidth(), lent.getHeight());

    returnButton.setButtonText ("Return to Patch");
    returnButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xb0141210));
    returnButton.setAlpha (0.9f);
    returnButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    returnButton.onClick = [this] {
        if (onReturn)
            onReturn();
    };
    addAndMakeVisible (returnButton);
    startTimer (200);
}

Editor::PluginFullView::~PluginFullView()
{
    stopTimer();
    returnEditor();
}

// Can be called twice: closeFullView() calls it and the destructor does so again, but by then
// borrowed is empty. If the editor was deleted meanwhile, the lender is not touched.
void Editor::PluginFullView::returnEditor()
{
    if (auto* component = borrowed.getComponent())
    {
        stage.removeChildComponent (component);
        component->setTransform ({});
        lender->takeEditorBack();
    }
    borrowed = nullptr;
}

// Scales a by b to fit into W by H with its proportions kept, and centres it. For 800 by 600 in
// 1000 by 900 the scale is min(1.5, 1.25) = 1.25, with 75 left above and below. The lower bounds
// prevent a division by zero and cover a window shorter than the return strip.
juce::AffineTransform Editor::PluginFullView::fitTransform (int a, int b, int W, int H)
{
    a = juce::jmax (1, a);
    b = juce::jmax (1, b);
    H = juce::jmax (1, H);
    const float s = juce::jmin ((float) H / (float) b, (float) W / (float) a);
    return juce::AffineTransform::scale (s).translated (((float) W - (float) a * s) / 2.0f,
                                                        ((float) H - (float) b * s) / 2.0f);
}

void Editor::PluginFullView::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff0b0c0e)); }

void Editor::PluginFullView::resized()
{
    int a = 1, b = 1;
    if (auto* component = borrowed.getComponent())
    {
        a = juce::jmax (1, component->getWidth());
        b = juce::jmax (1, component->getHeight());
    }
    // The button has a strip of its own, so it never lies over one of the
    // editor's controls; the editor is fitted into the rest.
    stage.setBounds (0, 0, a, b);
    stage.setTransform (fitTransform (a, b, getWidth(), getHeight() - returnStripHeight)
                            .translated (0.0f, (float) returnStripHeight));
    // Stored with the lower bound of 1 that the timer also applies; otherwise an editor of size 0
    // would cause a new layout on each tick.
    lastWidth = a;
    lastHeight = b;
    returnButton.setBounds (getWidth() - 96, 4, 92, 20);
    returnButton.toFront (false);
}

// Polls for two things: a plugin that resized its editor gets a new fit, and an editor that was
// deleted asks for the view to be closed. That request may repeat until the posted close has run.
void Editor::PluginFullView::timerCallback()
{
    if (auto* component = borrowed.getComponent())
    {
        if (juce::jmax (1, component->getWidth()) != lastWidth || juce::jmax (1, component->getHeight()) != lastHeight)
            resized();
        return;
    }
    if (onReturn)
        onReturn();
}
