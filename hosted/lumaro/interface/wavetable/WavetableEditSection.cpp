/*
 * Runs the wavetable editor: it shows the frame under the playhead as waveform, amplitudes and
 * phases, and opens the overlay that fits the focused keyframe's component. Edits arrive as
 * listener callbacks; a finished one renders the whole table through the creator, one in progress
 * a single frame, and both end in showCurrentFrame(), which reads the result back from the
 * creator's frame sink. Overlays are kept one per component type and bound to a component when
 * shown. Because they, the organizer and typeLookup hold pointers into the model, releaseModel()
 * or reset() has to drop those when the model is replaced.
 */
#include "hosted/lumaro/interface/wavetable/WavetableEditSection.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceEditor.h"
#include "hosted/lumaro/interface/wavetable/WavetableOverlayFactory.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
// A phase this close to pi is drawn at the bottom, where -pi is.
constexpr float kPhaseAtPi = 3.1414928f;
// Amplitude, after division by the frame size, at or below which a bin's phase is not computed:
// atan2 of rounding noise would scatter the phase display.
constexpr float kSilentBin = 1.0e-7f;

// Scales the colour's own alpha instead of replacing it, so an alpha of 200 becomes 120.
juce::Colour faded (juce::Colour c, bool obscured) { return obscured ? c.withMultipliedAlpha (0.6f) : c; }
} // namespace

// Builds the settings icon in a unit square: a ring with eight short teeth, 45 degrees apart.
juce::Path WavetableEditSection::gearShape()
{
    juce::Path path;
    // Two empty sub-paths at opposite corners fix the bounds to the unit
    // square (they draw nothing).
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (1.0f, 1.0f);
    // The ring has an outer radius of 0.3, and the last argument cuts a hole of half that size.
    path.addPieSegment (0.2f, 0.2f, 0.6f, 0.6f, 0.0f, juce::MathConstants<float>::twoPi, 0.5f);
    const juce::PathStrokeType tooth (0.13f);
    for (int k = 0; k < 8; ++k)
    {
        const float a = (float) k * juce::MathConstants<float>::twoPi / 8.0f;
        juce::Path line;
        // Each tooth starts on the ring's rim at 0.3 and ends at 0.36, so it joins the ring
        // without a gap. It is turned into a stroked outline because a bare line has no area to
        // fill.
        line.startNewSubPath (0.5f + 0.3f * std::cos (a), 0.5f + 0.3f * std::sin (a));
        line.lineTo (0.5f + 0.36f * std::cos (a), 0.5f + 0.36f * std::sin (a));
        tooth.createStrokedPath (line, line);
        path.addPath (line);
    }
    return path;
}

WavetableEditSection::WavetableEditSection (int oscillatorIndex, WavetableCreator* wavetableCreator)
    : SynthSection ("oscillator " + juce::String (oscillatorIndex + 1)), index (oscillatorIndex),
      creator (wavetableCreator)
{
    // A creator is a precondition: the code below uses it unchecked, already here when it walks
    // the groups.
    jassert (creator != nullptr);
    // Sized once to a full frame, since showCurrentFrame() hands the bare data pointer to
    // readFrame().
    shownSamples.assign ((size_t) kWaveFrameSize, 0.0f);

    oscillatorWave = std::make_unique<WaveSourceEditor> (kWaveFrameSize);
    addOpenGlComponent (oscillatorWave.get());
    oscillatorWave->setFill (true);
    oscillatorWave->addRoundedCorners();

    frequencyAmplitudes = std::make_unique<BarRenderer> (kNumBars, true);
    addOpenGlComponent (frequencyAmplitudes.get());
    frequencyAmplitudes->setSquareScale();

    frequencyPhases = std::make_unique<BarRenderer> (kNumBars, true);
    addOpenGlComponent (frequencyPhases.get());

    organizer = std::make_unique<WavetableOrganizer> (creator, kNumFramePositions);
    addSubSection (organizer.get());
    organizer->addListener (this);

    componentList = std::make_unique<WavetableComponentList> (creator);
    addSubSection (componentList.get());
    componentList->addListener (this);
    componentList->addListener (organizer.get());

    playhead = std::make_unique<WavetablePlayhead> (kNumFramePositions);
    addSubSection (playhead.get());
    playhead->addListener (organizer.get());
    playhead->addListener (this);

    playheadInfo = std::make_unique<WavetablePlayheadInfo>();
    addAndMakeVisible (playheadInfo.get());
    playhead->addListener (playheadInfo.get());

    // The buttons' names are no synth controls: they are not entered in the
    // section's button lookup.
    auto addShapeButton = [this] (std::unique_ptr<OpenGlShapeButton>& button, const char* name,
                                  const juce::Path& shape) {
        button = std::make_unique<OpenGlShapeButton> (name);
        addAndMakeVisible (button.get());
        addOpenGlComponent (button->getGlComponent());
        button->addListener (this);
        button->setShape (shape);
    };
    addShapeButton (exitButton, "Exit", Paths::exitX());
    addShapeButton (frequencyDisplaySettings, "Settings", gearShape());
    frequencyDisplaySettings->setAlwaysOnTop (true);

    presetSelector = PresetSelector::create();
    addSubSection (presetSelector.get());
    presetSelector->addListener (this);

    addShapeButton (menuButton, "Menu", Paths::menu());
    menuButton->setTriggeredOnMouseDown (true);

    // A type may have no overlay, which leaves a null slot that later loops have to skip. Each
    // overlay also listens to the organizer itself: the section picks and binds the overlay, and
    // the overlay then takes the focused keyframe if it belongs to its component.
    for (int type = 0; type < kNumComponentTypes; ++type)
    {
        overlays[(size_t) type] = makeOverlayForType (type);
        WavetableComponentOverlay* overlay = overlays[(size_t) type].get();
        if (overlay == nullptr)
            continue;
        overlay->addListener (this);
        addSubSection (overlay);
        overlay->setVisible (false);
        organizer->addListener (overlay);
    }

    // Indexing opens overlays as a side effect, so this comes before the zoom, the scale and the
    // first selection are set.
    indexComponents();
    closeOverlay();
    // Pushes the starting zoom, cut to a whole number, into the displays; without this call they
    // would not have been told of it.
    setFrequencyZoom ((float) (int) frequencyZoom);
    setPowerScale (powerScale);

    // Each level is checked because a table may have no group, a group no component and a
    // component no keyframe.
    if (creator->numGroups() > 0 && creator->group (0)->numComponents() > 0
        && creator->group (0)->component (0)->numKeyframes() > 0)
        organizer->selectSingleKeyframe (creator->group (0)->component (0)->keyframe (0));

    fileActions.addListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    updatePresetText();
    setSkinOverride (Skin::kWavetableEditor);
}

WavetableEditSection::~WavetableEditSection()
{
    // The overlays go first: nothing may reach them through the organizer.
    currentOverlay = nullptr;
    for (auto& overlay : overlays)
        if (overlay != nullptr)
            overlay->clearEditedComponent();
}

//==============================================================================
int WavetableEditSection::shownFramePosition() const
{
    // The playhead can stand past the stored frames: at 200 with 64 frames stored this gives 63.
    // With none stored it gives 0, which is no valid frame, so a caller that reads has to check
    // for an empty table itself.
    const int n = creator->getFrameSink().numStoredFrames();
    return std::clamp (playhead->getFrame(), 0, std::max (0, n - 1));
}

void WavetableEditSection::showCurrentFrame()
{
    const WavetableFrameSink& table = creator->getFrameSink();
    const int n = table.numStoredFrames();
    // The count is tested first, so readFrame() does not run on an empty table; a read that fails
    // is treated like an empty table.
    const bool empty = n <= 0 || ! table.readFrame (shownFramePosition(), shownSamples.data());
    // An empty table draws nothing: no frame is read at all.
    oscillatorWave->setVisible (! empty);
    frequencyAmplitudes->setVisible (! empty);
    frequencyPhases->setVisible (! empty);
    if (empty)
        return;

    oscillatorWave->loadValues (shownSamples.data());
    // Fills the spectrum that the loop below reads, so it has to come after the samples are read
    // and before the bins are used.
    computeFrame.loadTime (shownSamples.data());
    for (int i = 0; i < kNumBars - 1; ++i)
    {
        const std::complex<float> bin = computeFrame.spectrum[(size_t) i];
        // Dividing by the frame size keeps the bar's value independent of the transform's length.
        const float a = std::hypot (bin.real(), bin.imag()) / (float) kWaveFrameSize;
        // A silent bin gets -pi / 2, which is drawn at -0.5. A NaN amplitude fails the comparison
        // and takes the same value.
        const float phase = a > kSilentBin ? std::atan2 (bin.imag(), bin.real()) : -juce::MathConstants<float>::halfPi;
        frequencyAmplitudes->setValue (i, std::isfinite (a) ? a : 0.0f);
        // Maps -pi..pi to -1..1. The two ends are the same angle, so values next to pi are folded
        // to -1; otherwise rounding could throw a bin from the bottom of the display to the top.
        const float shown = phase >= kPhaseAtPi ? -1.0f : phase / juce::MathConstants<float>::pi;
        frequencyPhases->setY (i, 0, shown);
        frequencyPhases->setY (i, 1, shown);
    }
}

// Rendering comes first because showCurrentFrame() reads what the creator has stored; in the other
// order the displays would lag one edit behind.
void WavetableEditSection::renderWavetable()
{
    ++fullRenders;
    creator->render();
    showCurrentFrame();
}

// Refreshes one position and leaves the rest of the table to the full render that a finished edit
// asks for, which keeps a drag cheap.
void WavetableEditSection::renderFrame (int position)
{
    ++frameRenders;
    creator->renderPosition (position);
    showCurrentFrame();
}

// Does not limit the zoom; callers pass a value in range. Just the open overlay is told, since
// showOverlayFor() hands the stored zoom and scale to an overlay when it opens.
void WavetableEditSection::setFrequencyZoom (float zoom)
{
    frequencyZoom = zoom;
    frequencyAmplitudes->setScale (zoom);
    frequencyPhases->setScale (zoom);
    if (currentOverlay != nullptr)
        currentOverlay->setFrequencyZoom (zoom);
}

void WavetableEditSection::setPowerScale (bool on)
{
    powerScale = on;
    frequencyAmplitudes->setPowerScale (on);
    if (currentOverlay != nullptr)
        currentOverlay->setPowerScale (on);
}

//==============================================================================
void WavetableEditSection::closeOverlay()
{
    // Hides the overlay but leaves it bound to its component, so this alone is not enough before a
    // component is deleted.
    if (currentOverlay != nullptr)
        currentOverlay->setVisible (false);
    currentOverlay = nullptr;
    // With the flags down, the next applyColours() draws the displays at full strength again.
    obscureTimeDomain = obscureFrequencyAmplitudes = obscurePhase = false;
}

// Visits hidden overlays too, because closing does not unbind them, and empties typeLookup, whose
// keys are component pointers.
void WavetableEditSection::resetOverlays()
{
    closeOverlay();
    for (auto& overlay : overlays)
    {
        if (overlay == nullptr)
            continue;
        overlay->setVisible (false);
        overlay->clearEditedComponent();
        overlay->reset();
    }
    typeLookup.clear();
}

// Lets go of the model without building anything for a new one. It belongs before the old groups
// are destroyed; reset() then fills the organizer and the list again.
void WavetableEditSection::releaseModel()
{
    resetOverlays();
    organizer->dropMarkers();
    organizer->clearSelection();
}

// Fills typeLookup by treating each existing component as newly added. That also opens its
// overlay, so the last one is closed at the end; whichever component is focused later is bound
// afresh by showOverlayFor().
void WavetableEditSection::indexComponents()
{
    for (int g = 0; g < creator->numGroups(); ++g)
        for (int c = 0; c < creator->group (g)->numComponents(); ++c)
            listComponentAdded (creator->group (g)->component (c));
    closeOverlay();
}

int WavetableEditSection::overlayIndexOf (const WavetableComponent* component) const
{
    // Uses find() so that asking about an unknown component does not add it. The pointer is
    // compared but not followed.
    const auto it = typeLookup.find (component);
    return it != typeLookup.end() ? it->second : -1;
}

// Expects a component that is not null, and a caller that has already closed the previous overlay,
// since nothing here hides it.
void WavetableEditSection::showOverlayFor (WavetableComponent* component)
{
    const int type = component->componentType();
    WavetableComponentOverlay* overlay = getOverlay (type);
    if (overlay == nullptr)
        return;
    currentOverlay = overlay;
    // Binding comes before the overlay is shown, so it does not appear with the component it
    // edited last.
    overlay->setEditedComponent (component);
    overlay->setVisible (true);
    overlay->setControlPadding ((int) findValue (Skin::kPadding));
    overlay->repaint();
    overlay->setPowerScale (powerScale);
    overlay->setFrequencyZoom (frequencyZoom);
    // Comes last: it works on currentOverlay, and the strip's layout needs the padding set above.
    positionOverlay();
}

void WavetableEditSection::listComponentAdded (WavetableComponent* component)
{
    if (component == nullptr)
        return;
    // Closed before the type is looked up, so adding a component that has no overlay leaves none
    // open.
    closeOverlay();
    const int type = component->componentType();
    if (getOverlay (type) == nullptr)
        return;
    typeLookup[component] = type;
    showOverlayFor (component);
}

// Must run while the component still exists. The loop checks each overlay, not just the open one,
// because a hidden overlay can still be bound to the component.
void WavetableEditSection::listComponentRemoving (WavetableComponent* component)
{
    typeLookup.erase (component);
    for (auto& overlay : overlays)
    {
        if (overlay == nullptr || overlay->getEditedComponent() != component)
            continue;
        overlay->setVisible (false);
        overlay->clearEditedComponent();
        overlay->reset();
        // Also drops currentOverlay and the fade flags, which hiding the overlay by itself does
        // not touch.
        if (overlay.get() == currentOverlay)
            closeOverlay();
    }
}

void WavetableEditSection::keyframeFocused (WavetableKeyframe* keyframe)
{
    if (keyframe == nullptr || keyframe->owner == nullptr)
    {
        closeOverlay();
        return;
    }
    // Moving between keyframes of one component leaves the overlay as it is. Binding it again
    // would make it forget its current keyframe and repeat the layout.
    if (currentOverlay != nullptr && currentOverlay->getEditedComponent() == keyframe->owner)
        return;
    closeOverlay();
    showOverlayFor (keyframe->owner);
}

void WavetableEditSection::keyframesCommitted() { renderWavetable(); }
void WavetableEditSection::listContentsChanged() { renderWavetable(); }
void WavetableEditSection::editFinished() { renderWavetable(); }

// Renders the clamped position, the same one that showCurrentFrame() reads afterwards.
void WavetableEditSection::editInProgress() { renderFrame (shownFramePosition()); }

// Carries the playhead along with the dragged keyframe and asks for no render; that waits for
// keyframesCommitted().
void WavetableEditSection::keyframeDragging (WavetableKeyframe*, int frame) { playhead->setFrame (frame); }

void WavetableEditSection::playheadFrameChanged (int frame)
{
    showCurrentFrame();
    // The slider is optional. With the asynchronous notification its listeners run later from the
    // message loop, not inside this callback.
    if (waveFrameSlider != nullptr)
        waveFrameSlider->setValue ((double) frame, juce::sendNotificationAsync);
}

// Scrolls the list instead of the organizer, so the wheel moves both: the list's viewport reports
// its new area, and the organizer's rows follow it.
void WavetableEditSection::organizerWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    componentList->getViewport().mouseWheelMove (e, wheel);
}

//==============================================================================
void WavetableEditSection::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The event may come from a child component, so its position is converted to this section's
    // coordinates before it is compared with the displays' bounds.
    const juce::Point<int> at = e.getEventRelativeTo (this).getPosition();
    if (! frequencyPhases->getBounds().contains (at) && ! frequencyAmplitudes->getBounds().contains (at))
        return;
    // The zoom is multiplied, not added to, so a turn up and an equal turn down cancel out unless
    // a limit was hit. A deltaY of 1 gives 2^0.75, about 1.68 times; four of those give 8 times.
    const float zoom = frequencyZoom * std::pow (2.0f, wheel.deltaY * 0.75f);
    // A result that is not finite keeps the old zoom, as clamping would not remove a NaN.
    setFrequencyZoom (std::isfinite (zoom) ? std::clamp (zoom, kMinFrequencyZoom, kMaxFrequencyZoom) : frequencyZoom);
}

// Zoom ids count up from kZoom1 in powers of two: two above it gives 1 << 2 = 4. An id that
// matches no case changes nothing.
void WavetableEditSection::handleSettingsChoice (int id)
{
    if (id == kPowerScale)
        setPowerScale (true);
    else if (id == kAmplitudeScale)
        setPowerScale (false);
    else if (id >= kZoom1 && id <= kZoom16)
        setFrequencyZoom ((float) (1 << (id - kZoom1)));
}

void WavetableEditSection::handleMenuChoice (int id) { fileActions.handleMenuItem (id); }

void WavetableEditSection::buttonClicked (juce::Button* button)
{
    // The menus call back after this method has returned, when the section may already be deleted;
    // the safe pointer is null by then and the choice is dropped.
    juce::Component::SafePointer<WavetableEditSection> self (this);
    if (button == frequencyDisplaySettings.get())
    {
        PopupItems items;
        items.addItem (kPowerScale, "Power Scale");
        items.addItem (kAmplitudeScale, "Amplitude Scale");
        items.addItem (-1, "");
        // The label uses the same shift as handleSettingsChoice(), so the two must change
        // together.
        for (int id = kZoom1; id <= kZoom16; ++id)
            items.addItem (id, "Zoom " + std::to_string (1 << (id - kZoom1)) + "x");
        showPopupSelector (button, { 0, button->getHeight() }, items, [self] (int id) {
            if (self != nullptr)
                self->handleSettingsChoice (id);
        });
    }
    else if (button == menuButton.get())
    {
        showPopupSelector (button, { 0, button->getHeight() }, WavetableFileActions::menuItems(), [self] (int id) {
            if (self != nullptr)
                self->handleMenuChoice (id);
        });
    }
    else if (button == exitButton.get())
    {
        // Outside a full interface the click has no effect.
        if (FullInterface* full = findParentFullInterface (this))
            full->showWavetableEditSection (-1);
    }
    else
        SynthSection::buttonClicked (button);
}

//==============================================================================
void WavetableEditSection::updatePresetText()
{
    const juce::String name (creator->getName()), author (creator->getAuthor());
    if (author.isEmpty())
        presetSelector->setText (name);
    else
        presetSelector->setText (name, "-", author);
}

// The library is given the current wavetable's name and a step of -1; nextClicked() does the same
// with 1. The entry comes back through a callback, hence the safe pointer.
void WavetableEditSection::prevClicked()
{
    juce::Component::SafePointer<WavetableEditSection> self (this);
    stepLumaroLibraryEntry (this, LumaroLibrary::kWavetables, juce::String (creator->getName()), -1,
                            [self] (const LumaroLibrary::Entry& entry) {
                                if (self != nullptr)
                                    self->loadLibraryEntry (entry);
                            });
}

void WavetableEditSection::nextClicked()
{
    juce::Component::SafePointer<WavetableEditSection> self (this);
    stepLumaroLibraryEntry (this, LumaroLibrary::kWavetables, juce::String (creator->getName()), 1,
                            [self] (const LumaroLibrary::Entry& entry) {
                                if (self != nullptr)
                                    self->loadLibraryEntry (entry);
                            });
}

void WavetableEditSection::textMouseDown (const juce::MouseEvent&)
{
    juce::Component::SafePointer<WavetableEditSection> self (this);
    // The last callback takes the wavetable's state when it is called, not when the popup opens,
    // so changes made in between are included. If the section is gone it supplies a null JSON
    // value.
    showLumaroLibraryPopup (
        this, presetSelector.get(), LumaroLibrary::kWavetables, juce::String (creator->getName()),
        [self] {
            if (self != nullptr)
                self->fileActions.chooseImportFile();
        },
        [self] (const LumaroLibrary::Entry& entry) {
            if (self != nullptr)
                self->loadLibraryEntry (entry);
        },
        [self] (nlohmann::json& data) { data = self != nullptr ? self->creator->stateToJson() : nlohmann::json(); });
}

juce::File WavetableEditSection::currentFile()
{
    const std::string& path = creator->getLoadedFile();
    // juce::File expects an absolute path, so an empty or relative one becomes an empty File.
    return path.empty() || ! juce::File::isAbsolutePath (path) ? juce::File() : juce::File (path);
}

//==============================================================================
void WavetableEditSection::modelReplaced()
{
    // The reset comes first, so nothing still points at the old model when the frame is drawn. No
    // render is requested here; the displays show what the creator has stored.
    reset();
    showCurrentFrame();
}

void WavetableEditSection::wavetableChanged()
{
    updatePresetText();
    modelReplaced();
    // The oscillator's own view of the table follows.
    if (FullInterface* full = findParentFullInterface (this))
        if (SynthesisInterface* synthesis = full->getSynthesisInterface())
            if (OscillatorSection* oscillator = synthesis->getOscillatorSection (index))
                oscillator->wavetableEdited();
}

void WavetableEditSection::openFile (const juce::File& file) { fileActions.openFile (file); }

// Pointers into the old model are dropped first, and just then are rows and markers rebuilt from
// the new one.
void WavetableEditSection::reset()
{
    resetOverlays();
    organizer->dropMarkers();
    organizer->clearSelection();
    componentList->rebuildRows();
    organizer->rebuildMarkers();
    componentList->rebuildRows();
    // Has to precede the selection below, because it ends by closing the overlay and would hide
    // the one the selection opens.
    indexComponents();
    // A hidden section selects nothing; visibilityChanged() does it once the section is shown,
    // since the selection was cleared above.
    if (isVisible())
        organizer->selectFirstKeyframe();
    SynthSection::reset();
}

void WavetableEditSection::visibilityChanged()
{
    updatePresetText();
    if (! isVisible())
        return;
    // An existing selection is kept, so hiding and showing the editor does not lose the user's
    // place.
    if (organizer->getSelection().empty())
        organizer->selectFirstKeyframe();
    showCurrentFrame();
}

// At a height of 1048 and a size ratio of 1 the title takes 48 and the edit area 660.
// getLowerArea() and resized() repeat this arithmetic, so a change has to be made in all three or
// the painted bodies drift away from the components.
juce::Rectangle<int> WavetableEditSection::getEditArea() const
{
    const int lp = (int) findValue (Skin::kLargePadding);
    const float r = getSizeRatio();
    const int title = (int) (48.0f * r);
    const int edit = (int) ((float) (getHeight() - title) * 0.66f);
    return { lp, title, getWidth() - 2 * lp, edit };
}

juce::Rectangle<int> WavetableEditSection::getLowerArea() const
{
    const int lp = (int) findValue (Skin::kLargePadding);
    const int title = (int) (48.0f * getSizeRatio());
    const int edit = (int) ((float) (getHeight() - title) * 0.66f);
    // With a large padding of 8 and a padding of 4, the example of getEditArea() gives 1048 - 660
    // - 48 - 8 - 4 = 328, starting at y = 716 and ending 4 above the bottom edge.
    const int lower = (int) ((float) (getHeight() - edit - title - lp) - findValue (Skin::kPadding));
    return { lp, title + edit + lp, getWidth() - 2 * lp, lower };
}

void WavetableEditSection::resized()
{
    applyColours();
    const float r = getSizeRatio();
    const int p = (int) findValue (Skin::kPadding);
    const int lp = (int) findValue (Skin::kLargePadding);
    const int m = (int) findValue (Skin::kWidgetMargin);
    const int W = getWidth(), H = getHeight();
    if (currentOverlay != nullptr)
    {
        currentOverlay->setControlPadding (p);
        currentOverlay->repaint();
    }

    const int T = (int) (48.0f * r);
    exitButton->setBounds (W - T, p, T, T);

    // The three displays and four margins fill this height exactly, since the phases take what
    // rounding leaves over. With E = 660 and m = 4 the heights are 382, 171 and 660 - 16 - 171 -
    // 382 = 91.
    const int E = (int) ((float) (H - T) * 0.66f);
    const int x = lp + m;
    const int w = W - 2 * lp - 2 * m;
    oscillatorWave->setBounds (x, T + m, w, (int) ((float) E * 0.58f));
    frequencyAmplitudes->setBounds (x, oscillatorWave->getBottom() + m, w, (int) ((float) E * 0.26f));
    frequencyDisplaySettings->setBounds (x, frequencyAmplitudes->getBounds().getY(), (int) (20.0f * r), (int) (20.0f * r));
    frequencyPhases->setBounds (x, frequencyAmplitudes->getBottom() + m, w,
                                E - 4 * m - (int) ((float) E * 0.26f) - (int) ((float) E * 0.58f));

    const int y0 = T + E + lp;
    const int L = (int) ((float) (H - E - T - lp) - findValue (Skin::kPadding));
    const int lw = W - 2 * lp;
    // The left column gets a quarter and the right one `lw - cw` instead of three quarters, so the
    // division's remainder leaves no gap at the right edge.
    const int cw = lw / 4;
    const int P = (int) ((float) L * 0.125f);
    playheadInfo->setBounds (lp, y0, cw, P);
    playhead->setBounds (lp + cw, y0, lw - cw, P);
    componentList->setBounds (lp, y0 + P, cw, L - P);
    organizer->setBounds (lp + cw, y0 + P, lw - cw, L - P);

    // Needs the organizer's bounds set above. The result is odd, which gives a row a middle pixel:
    // a height of 287 gives 1 + 2 * 17 = 35, and the playhead is padded by half of it, 17.5.
    const int hw = 1 + 2 * (organizer->getHeight() / 16);
    playhead->setPadding ((float) hw * 0.5f);
    componentList->setRowHeight (hw);
    // Repeated here because the rows have to be laid out again for the new row height.
    componentList->rebuildRows();

    const int S = (int) ((float) T * 0.6f);
    // The selector ends where a centred third of the width ends, and the menu button follows it.
    // With W = 900 and S = 28 the selector spans 328 to 600 and the button 600 to 628.
    presetSelector->setBounds ((2 * S + W - W / 3) / 2, (T - S) / 2, W / 3 - S, S);
    menuButton->setBounds (presetSelector->getRight(), (T - S) / 2, S, S);
    menuButton->setShape (Paths::menuSnapped (S));

    // Reads the bounds of the displays and the playhead, so it must stay below the lines that set
    // them.
    positionOverlay();
    SynthSection::resized();
}

void WavetableEditSection::positionOverlay()
{
    // Stored even when no overlay is open.
    overlayControlsBounds = { 0, (int) ((float) oscillatorWave->getBottom() + findValue (Skin::kPadding)), getWidth(),
                              (int) ((float) frequencyAmplitudes->getHeight() * 0.33f) };
    if (currentOverlay == nullptr)
        return;
    // The overlay covers everything above the playhead, so its editors can use the displays'
    // bounds unchanged.
    currentOverlay->setBounds (0, 0, getWidth(), playhead->getY());
    // Each call reports whether the overlay put its own editor over that display; applyColours()
    // fades the display accordingly on the next frame.
    obscureTimeDomain = currentOverlay->placeTimeDomainEditor (oscillatorWave->getBounds());
    obscureFrequencyAmplitudes = currentOverlay->placeAmplitudeEditor (frequencyAmplitudes->getBounds());
    obscurePhase = currentOverlay->placePhaseEditor (frequencyPhases->getBounds());
    currentOverlay->setControlPadding ((int) findValue (Skin::kPadding));
    currentOverlay->repaint();
    currentOverlay->layoutControls (overlayControlsBounds);
}

// Runs on each rendered frame as well as on resizing, so a changed skin colour or fade flag needs
// no further call to show.
void WavetableEditSection::applyColours()
{
    const juce::Colour line = findColour (Skin::kWidgetPrimaryDisabled, true);
    const juce::Colour fill = findColour (Skin::kWidgetSecondaryDisabled, true);
    const float fade = findValue (Skin::kWidgetFillFade);

    const juce::Colour waveLine = faded (line, obscureTimeDomain), waveFill = faded (fill, obscureTimeDomain);
    // An alpha of 200 with a fade of 0.25 gives 150. The limits here and in the next lines keep
    // the value within 0..255 for a fade outside 0..1, where the cast to eight bits would wrap.
    const int baseAlpha = std::min (255, (int) std::lround ((float) waveFill.getAlpha() * (1.0f - fade)));
    oscillatorWave->setColor (waveLine);
    oscillatorWave->setFillColors (waveFill.withAlpha ((juce::uint8) std::max (0, baseAlpha)), waveFill);
    frequencyAmplitudes->setColor (faded (fill, obscureFrequencyAmplitudes));
    frequencyPhases->setColor (faded (fill, obscurePhase));
}

void WavetableEditSection::paintBackground (juce::Graphics& g)
{
    paintBody (g, getEditArea());
    paintBody (g, getLowerArea());
    paintChildrenBackgrounds (g);

    // Painting the selector shifts the origin and narrows the clip; the saved state puts both back
    // when the method ends.
    juce::Graphics::ScopedSaveState state (g);
    const auto bounds = getLocalArea (presetSelector.get(), presetSelector->getLocalBounds());
    g.reduceClipRegion (bounds);
    g.setOrigin (bounds.getPosition());
    presetSelector->paintBackground (g);
}

void WavetableEditSection::paintShadow (juce::Graphics& g)
{
    paintTabShadow (g, getEditArea());
    paintTabShadow (g, getLowerArea());
}

void WavetableEditSection::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    // Done before the base class draws, so this frame already uses the current colours.
    applyColours();
    SynthSection::renderOpenGlComponents (wrapper, animate);
    // The frame readout is a plain component: the frame never lets JUCE
    // paint, so it is drawn here, each frame.
    if (playheadInfo->isVisible() && OpenGlComponent::setViewPort (playheadInfo.get(), wrapper))
        playheadInfo->paint (wrapper.context);
    // The readout has its own viewport, so the previous one is restored before the overlay is
    // drawn.
    wrapper.restoreViewPort();
    if (currentOverlay != nullptr)
    {
        // An overlay that was not set up with the rest is initialised here, before its first
        // drawing from this method.
        if (! currentOverlay->isInitialized())
            currentOverlay->initOpenGlComponents (wrapper);
        // Again, so that its handles lie over the displays drawn above.
        currentOverlay->renderOpenGlComponents (wrapper, animate);
    }
    // The corners come last so that they also lie over what the overlay drew. Displays hidden for
    // an empty table are skipped.
    for (OpenGlComponent* display :
         { (OpenGlComponent*) oscillatorWave.get(), (OpenGlComponent*) frequencyAmplitudes.get(),
           (OpenGlComponent*) frequencyPhases.get() })
        if (display->isVisible())
            display->renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
