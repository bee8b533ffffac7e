/*
 * Shows the enabled effects' panels as a scrolling column beside a list that sets their order. A
 * resize and the list's callbacks both lead to a new layout, which stacks the visible panels in a
 * container, marks the container's picture stale and asks for a background repaint. That picture
 * is painted in software at full height, then drawn at the scroll offset in each rendered frame.
 * The viewport and the scroll bar keep each other in step through listener calls. Resizing, list
 * callbacks and rendering take the same lock, so a frame does not meet a layout half done by one
 * of them.
 */
#include "hosted/lumaro/interface/effects/EffectsPage.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
void EffectsViewport::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    for (auto* listener : listeners)
        listener->viewScrolled (area.getY());
    juce::Viewport::visibleAreaChanged (area);
}

void EffectsContainer::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBackground, true));
    // Shadows go down before the panels' backgrounds, so a panel covers the part of a shadow that
    // falls inside it.
    paintChildrenShadows (g);
    paintChildrenBackgrounds (g);
}

//==============================================================================
EffectsInterface::EffectsInterface (const OutputMap& mono) : SynthSection ("effects")
{
    viewport.setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (viewport);
    viewport.addListener (this);

    container = std::make_unique<EffectsContainer>();
    // The false keeps ownership with the unique_ptr; with true the viewport would delete the
    // container as well.
    viewport.setViewedComponent (container.get(), false);
    chorus = std::make_unique<ChorusSection> ("CHORUS", mono);
    container->addSubSection (chorus.get());
    compressor = std::make_unique<CompressorSection> ("COMPRESSOR");
    container->addSubSection (compressor.get());
    delay = std::make_unique<DelaySection> ("DELAY", mono);
    container->addSubSection (delay.get());
    distortion = std::make_unique<DistortionSection> ("DISTORTION", mono);
    container->addSubSection (distortion.get());
    equalizer = std::make_unique<EqualizerSection> ("EQ", mono);
    container->addSubSection (equalizer.get());
    flanger = std::make_unique<FlangerSection> ("FLANGER", mono);
    container->addSubSection (flanger.get());
    phaser = std::make_unique<PhaserSection> ("PHASER", mono);
    container->addSubSection (phaser.get());
    reverb = std::make_unique<ReverbSection> ("REVERB", mono);
    container->addSubSection (reverb.get());
    filter = std::make_unique<FilterSection> (juce::String ("fx"), mono);
    container->addSubSection (filter.get());

    effectOrder = std::make_unique<DragDropEffectOrder> ("effect_chain_order");
    addSubSection (effectOrder.get());
    effectOrder->addListener (this);
    // The container lives inside the viewport; as a sub-section without
    // being a child its controls still join this page's name maps.
    addSubSection (container.get(), false);

    // The position in this array is the effect id, so the filter sits at 5 although it is created
    // last. Layout and getEffectSection index it directly, and a changed order here would show the
    // wrong panel for an id.
    sections = { chorus.get(), compressor.get(), delay.get(),   distortion.get(), equalizer.get(),
                 filter.get(), flanger.get(),    phaser.get(), reverb.get() };

    scrollBar = OpenGlScrollBar::create();
    scrollBar->setShrinkLeft (true);
    addAndMakeVisible (scrollBar.get());
    addOpenGlComponent (scrollBar->getQuad());
    scrollBar->addListener (this);

    setOpaque (false);
    setSkinOverride (Skin::kAllEffects);
}

EffectsInterface::~EffectsInterface()
{
    // Letting go of the container moves the visible area; by then the panels'
    // controls are going, so nothing is told of it.
    viewport.removeListener (this);
    listeners.clear();
    scrollBar->removeListener (this);
    // The container is declared after the viewport and so is destroyed before it; it has to be
    // detached while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

SynthSection* EffectsInterface::getEffectSection (int id) const
{
    return id >= 0 && id < (int) sections.size() ? sections[(size_t) id] : nullptr;
}

void EffectsInterface::resized()
{
    const juce::ScopedLock lock (renderLock);
    const int w = getWidth(), h = getHeight();
    // With a width of 1000, large padding 10 and shadow 2, the list takes 200, the viewport starts
    // at 208 and is 786 wide, and the scroll bar covers 991 to 999. The viewport reaches past the
    // panels so that their shadows are not cut off.
    const int listWidth = (int) (0.2f * (float) w);
    effectOrder->setBounds (0, 0, listWidth, h);
    effectOrder->setSizeRatio (getSizeRatio());
    const int lp = (int) findValue (Skin::kLargePadding), s = shadowWidth();
    viewport.setBounds (listWidth + lp - s, 0, std::max (0, w + 3 * s - listWidth - 2 * lp), h);
    // Needs the list's and the viewport's new bounds, since panel width is measured from the
    // list's right edge and the container takes the viewport's width.
    layoutEffectSections();
    scrollBar->setBounds (w - lp + 1, 0, std::max (0, lp - 2), h);
    scrollBar->setColor (findColour (Skin::kLightenScreen, true));
    SynthSection::resized();
}

void EffectsInterface::layoutEffectSections()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const int p = (int) findValue (Skin::kPadding), lp = (int) findValue (Skin::kLargePadding);
    const int ks = (int) findValue (Skin::kKnobSectionHeight), m = (int) findValue (Skin::kWidgetMargin);
    const int s = shadowWidth();
    const int sectionWidth = std::max (0, getWidth() - effectOrder->getRight() - 2 * lp);
    const int sectionHeight = std::max (0, 2 * ks - m);

    // Resizing the container can move the view, so the offset is kept and put back afterwards; the
    // viewport limits it if the column has become too short.
    const auto position = viewport.getViewPosition();
    int y = 0;
    for (int i = 0; i < DragDropEffectOrder::kNumEffects; ++i)
    {
        // The loop counts places in the chain, and getEffectIndex turns a place into the effect id
        // that sections is indexed by.
        SynthSection* section = sections[(size_t) effectOrder->getEffectIndex (i)];
        const bool enabled = effectOrder->effectEnabled (i);
        section->setVisible (enabled);
        if (enabled)
        {
            // The x offset of one shadow width cancels the one taken off the viewport's left edge,
            // so panels start exactly one large padding right of the list.
            section->setBounds (s, y, sectionWidth, sectionHeight);
            y += sectionHeight + p;
        }
    }
    // Takes off the gap added after the last panel: three panels of 190 with padding 5 leave y at
    // 585 and a height of 580. With nothing enabled y is 0, and the max keeps the height from
    // going negative.
    container->setBounds (0, 0, viewport.getWidth(), std::max (0, y - p));
    viewport.setViewPosition (position);

    for (auto* listener : listeners)
        listener->effectsMoved();
    // The wheel turns knobs only while nothing needs scrolling.
    container->setScrollWheelEnabled (container->getHeight() <= viewport.getHeight());
    updateScrollBarRange();
    pictureStale = true;
    repaintBackground();
}

void EffectsInterface::updateScrollBarRange()
{
    // Limits are set before the range because the bar constrains its range to them. Both calls are
    // silent, so adjusting the bar here does not scroll the view.
    scrollBar->setRangeLimits (0.0, (double) container->getHeight(), juce::dontSendNotification);
    scrollBar->setCurrentRange (scrollBar->getCurrentRangeStart(), (double) viewport.getHeight(),
                                juce::dontSendNotification);
}

void EffectsInterface::viewScrolled (int top)
{
    updateScrollBarRange();
    // The notification comes back later through scrollBarMoved, which asks for the offset the view
    // already has, so the exchange settles.
    scrollBar->setCurrentRange ((double) top, (double) viewport.getHeight(), juce::sendNotificationAsync);
    for (auto* listener : listeners)
        listener->effectsMoved();
}

void EffectsInterface::scrollBarMoved (juce::ScrollBar*, double start) { viewport.setViewPosition (0, (int) start); }

void EffectsInterface::orderChanged (DragDropEffectOrder*)
{
    const juce::ScopedLock lock (renderLock);
    layoutEffectSections();
    repaintBackground();
}

void EffectsInterface::effectEnabledChanged (int id, bool enabled)
{
    // The lock is re-entrant, so a callback on this thread that takes it again during the
    // synchronous toggle below does not deadlock.
    const juce::ScopedLock lock (renderLock);
    // Enabling from the list switches the panel on as its own click would;
    // disabling leaves the panel's switch alone (the list's row already
    // wrote the shared control).
    if (SynthSection* section = getEffectSection (id); section != nullptr && enabled)
        if (SynthButton* activator = section->getActivator())
            activator->setToggleState (true, juce::sendNotificationSync);
    layoutEffectSections();
    repaintBackground();
}

void EffectsInterface::paintBackground (juce::Graphics& g)
{
    const int lp = (int) findValue (Skin::kLargePadding);
    g.setColour (findColour (Skin::kBackground, true));
    g.fillRect (0, 0, std::max (0, (int) ((float) getWidth() - (float) lp / 2.0f)), getHeight());
    // Only the list is painted into the page's own background; the panels go into the separate
    // picture, because they scroll.
    paintChildBackground (g, effectOrder.get());
    redoBackgroundImage();
}

void EffectsInterface::redoBackgroundImage()
{
    const int k = std::max (1, getPixelMultiple());
    // At least the page's height, so a short or empty column still has background below it.
    const int w = container->getWidth(), h = std::max (container->getHeight(), getHeight());
    if (w <= 0 || h <= 0)
    {
        backgroundImage.releaseImage();
        return;
    }
    pictureStale = false;
    // Drawn at k times the logical size for sharp output: 600 by 400 at k = 2 gives 1200 by 800
    // pixels, while the scale transform lets the panels paint in logical units.
    juce::Image picture (juce::Image::ARGB, k * w, k * h, true);
    {
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::scale ((float) k));
        g.fillAll (findColour (Skin::kBackground, true));
        container->paintBackground (g);
    }
    backgroundImage.setOwnImage (picture);
}

void EffectsInterface::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    const juce::ScopedLock lock (renderLock);
    effectOrder->syncWithSynth();
    // A layout that could not repaint the frame's background (the page was
    // not showing yet) leaves the picture to be drawn here.
    if (pictureStale)
        redoBackgroundImage();
    if (OpenGlComponent::setViewPort (&viewport, viewport.getLocalBounds(), wrapper))
    {
        // The container's static picture at its logical size, moved up by
        // the scroll offset and clipped to the viewport.
        const int top = viewport.getViewPositionY();
        // Dividing by k undoes the enlargement, so the 1200 pixel picture covers 600 units again;
        // a scroll offset of 150 puts its top at -150.
        const float k = (float) std::max (1, getPixelMultiple());
        backgroundImage.draw (wrapper.context, { 0.0f, (float) -top, (float) backgroundImage.getImageWidth() / k,
                                                 (float) backgroundImage.getImageHeight() / k });
    }
    wrapper.restoreViewPort();
    SynthSection::renderOpenGlComponents (wrapper, animate);
}

void EffectsInterface::destroyOpenGlComponents (OpenGlWrapper& wrapper)
{
    backgroundImage.releaseImage();
    SynthSection::destroyOpenGlComponents (wrapper);
}
} // namespace brvl_lumaro
