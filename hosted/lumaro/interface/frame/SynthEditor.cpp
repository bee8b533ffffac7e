/*
 * Connects the plugin's editor window to the interface and passes the synth's updates on to it.
 * The constructor builds the interface from the synth, attaches the display memory and sets the
 * size last, which triggers the first layout. Painting and resizing are then handed straight to
 * the interface. Updates test for a null interface, because the destructor releases it before the
 * base classes are gone.
 */
#include "hosted/lumaro/interface/frame/SynthEditor.h"

#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
// The minimum is applied before the screen limit, so a small screen can still push the scale below
// it. A stored size of 1 on an area of 1280 x 800 leaves 750 usable rows and gives min (1, 1280 /
// 1400, 750 / 820), about 0.914. A size that is not finite counts as 1.
float SynthEditor::computeScale (float windowSize, juce::Rectangle<int> area)
{
    float scale = std::isfinite (windowSize) ? std::max (windowSize, kMinScale) : 1.0f;
    if (! area.isEmpty())
    {
        const int height = std::max (0, area.getHeight() - kScreenMargin);
        scale = std::min ({ scale, (float) area.getWidth() / (float) FullInterface::kDesignWidth,
                            (float) height / (float) FullInterface::kDesignHeight });
    }
    // A screen with no room left (its free strip takes all of it) would give
    // an editor of no size at all.
    return scale > 0.0f ? scale : kMinScale;
}

juce::Rectangle<int> SynthEditor::screensUserArea()
{
    juce::Rectangle<int> area;
    // The first display replaces the empty rectangle instead of being joined to it, since a union
    // would draw the point 0, 0 into the area.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        area = area.isEmpty() ? display.userArea : area.getUnion (display.userArea);
    return area;
}

SynthEditor::SynthEditor (juce::AudioProcessor& plugin, SynthBase& s) : juce::AudioProcessorEditor (plugin), synth (&s)
{
    interface = std::make_unique<FullInterface> (InterfaceBuildData::fromSynth (s));
    setLookAndFeel (&DefaultLookAndFeel::instance());
    interface->reset();
    interface->setOscilloscopeMemory (synth);
    interface->setAudioMemory (synth);
    interface->animate (LoadSave::getAnimateWidgets());

    addAndMakeVisible (interface.get());
    const float scale = computeScale (LoadSave::getWindowSize(), screensUserArea());
    setResizable (false, false);
    // The interface covers the whole editor in every frame.
    setOpaque (true);
    // This calls resized() synchronously, so the interface must exist by now. A scale of 0.5 gives
    // 700 x 410.
    setSize ((int) std::lround ((float) FullInterface::kDesignWidth * scale),
             (int) std::lround ((float) FullInterface::kDesignHeight * scale));
}

SynthEditor::~SynthEditor()
{
    // The synth stops reaching this editor before its interface goes.
    processor.editorBeingDeleted (this);
    interface.reset();
    // The look and feel is a shared instance, so the editor drops its reference before it is
    // destroyed.
    setLookAndFeel (nullptr);
}

void SynthEditor::paint (juce::Graphics& g)
{
    if (interface != nullptr)
        interface->renderFrame (g);
}

void SynthEditor::resized()
{
    if (interface != nullptr)
        interface->setBounds (getLocalBounds());
}

void SynthEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    if (interface != nullptr)
        interface->redoBackground();
}

// Values are loaded before the reset, so the interface resets with the synth's current controls.
// The host is told to refresh even if there is no interface.
void SynthEditor::updateFullGui()
{
    if (interface != nullptr)
    {
        interface->setAllValues (synth->getControls());
        interface->reset();
        // The interface holds the current warp curves now.
        synth->releaseWarpsHeldForInterface();
    }
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails::getDefaultFlags());
}

void SynthEditor::updateGuiControl (const std::string& name, float value)
{
    // No notification is sent, because the value comes from the synth and must not return to it as
    // a user's edit.
    if (interface != nullptr)
        interface->setValue (name, value, juce::dontSendNotification);
}

void SynthEditor::markPresetModified()
{
    if (interface != nullptr)
        interface->markPresetModified();
}

void SynthEditor::markPresetFresh()
{
    if (interface != nullptr)
        interface->markPresetUnmodified();
}

void handleClearLibraryResult (int result, juce::Component::SafePointer<SynthPresetSelector> selector)
{
    // The question is answered later, so the selector may have been deleted meanwhile; the safe
    // pointer is null in that case.
    if (result == 0 || selector == nullptr)
        return;
    if (SynthBase* synth = findParentSynth (selector.getComponent()))
    {
        // The lock covers the whole exchange, so other holders of it do not see the library
        // emptied with the choice not yet restored.
        std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
        const bool keep = synth->getLibrary().keepInPatch;
        synth->getLibrary().clear();
        synth->getLibrary().keepInPatch = keep;
        synth->markStateChanged();
    }
    selector->resetText();
}
} // namespace brvl_lumaro
