/*
 * Places a widget inside the shared render pass and looks up what it needs through its ancestors.
 * Drawing starts with setViewPort(), which pops the graphics state left by the previous widget,
 * saves a new one, clips to the visible area and moves the origin. The wrapper's stateSaved flag
 * ties these steps together, so at most one state is outstanding at a time. The optional corner
 * child follows the widget's size, and renderCorners() draws it over whatever the widget has
 * painted before.
 */
#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
void OpenGlWrapper::restoreViewPort()
{
    // The flag lets a second call do nothing, so the graphics state is popped exactly once per
    // save.
    if (stateSaved)
        context.restoreState();
    stateSaved = false;
}

namespace
{
// Starts at the parent, so a component is never its own answer, and accepts null. The cast is
// dynamic so that T may be an interface that isn't itself a juce::Component.
template <class T>
T* findParentOfType (const juce::Component* component)
{
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (auto* found = dynamic_cast<T*> (c))
            return found;
    return nullptr;
}
} // namespace

FullInterface* findParentFullInterface (const juce::Component* c) { return findParentOfType<FullInterface> (c); }
SynthGuiInterface* findParentSynthGuiInterface (const juce::Component* c)
{
    return findParentOfType<SynthGuiInterface> (c);
}
SynthSection* findParentSynthSection (const juce::Component* c) { return findParentOfType<SynthSection> (c); }

SynthBase* findParentSynth (const juce::Component* c)
{
    auto* gui = findParentSynthGuiInterface (c);
    return gui != nullptr ? gui->getSynth() : nullptr;
}

//==============================================================================
OpenGlComponent::OpenGlComponent (const juce::String& name) : juce::Component (name) {}

// Defined here because the header only forward-declares OpenGlCorners, and unique_ptr needs the
// full type to delete it.
OpenGlComponent::~OpenGlComponent() = default;

void OpenGlComponent::init (OpenGlWrapper& wrapper)
{
    if (corners != nullptr)
        corners->init (wrapper);
}

void OpenGlComponent::destroy (OpenGlWrapper& wrapper)
{
    if (corners != nullptr)
        corners->destroy (wrapper);
}

void OpenGlComponent::paintBackground (juce::Graphics& g)
{
    if (! isVisible())
        return;
    g.fillAll (findColour (Skin::kWidgetBackground, true));
}

void OpenGlComponent::resized()
{
    if (corners != nullptr)
        corners->setBounds (getLocalBounds());
    // renderCorners() uses this cached colour, so a changed skin colour reaches the corners only
    // with the next resize.
    bodyColor = findColour (Skin::kBody, true);
}

juce::Rectangle<int> OpenGlComponent::getVisibleAreaInInterface (const juce::Component* component,
                                                                 juce::Rectangle<int> bounds, juce::Point<int>& origin)
{
    origin = {};
    juce::Rectangle<int> visible = bounds;
    for (const juce::Component* c = component; c != nullptr;)
    {
        const juce::Component* parent = c->getParentComponent();
        // The frame's and the root's coordinates are the render pass's.
        if (parent == nullptr || dynamic_cast<const FullInterface*> (c) != nullptr)
            break;
        // Moves the rectangle into the parent's coordinates, then cuts it to the parent. A 100
        // wide child at x = 10 in an 80 wide parent keeps x = 10 to 80, while origin is never cut
        // and stays 10.
        origin += c->getPosition();
        visible = (visible + c->getPosition()).getIntersection (parent->getLocalBounds());
        c = parent;
    }
    return visible;
}

bool OpenGlComponent::setViewPort (const juce::Component* component, juce::Rectangle<int> bounds,
                                   OpenGlWrapper& wrapper)
{
    juce::Point<int> origin;
    const auto visible = getVisibleAreaInInterface (component, bounds, origin);
    juce::Graphics& g = wrapper.context;
    // The previous widget's clip and origin must go first, or this widget would be clipped and
    // placed inside that one.
    if (wrapper.stateSaved)
        g.restoreState();
    g.saveState();
    wrapper.stateSaved = true;
    // Holds the full bounds, not the visible part, so a drawing scaled to the viewport keeps its
    // size when the widget is partly hidden.
    wrapper.viewport = { origin.x + bounds.getX(), origin.y + bounds.getY(), bounds.getWidth(), bounds.getHeight() };
    // The clip is in the frame's coordinates, so it has to come before setOrigin(). On false the
    // state stays saved until the next setViewPort() or restoreViewPort().
    if (visible.isEmpty() || ! g.reduceClipRegion (visible))
        return false;
    g.setOrigin (wrapper.viewport.getPosition());
    return true;
}

bool OpenGlComponent::setViewPort (const juce::Component* component, OpenGlWrapper& wrapper)
{
    return setViewPort (component, component->getLocalBounds(), wrapper);
}

void OpenGlComponent::addRoundedCorners()
{
    corners = std::make_unique<OpenGlCorners>();
    addAndMakeVisible (*corners);
    corners->setBounds (getLocalBounds());
}

void OpenGlComponent::addBottomRoundedCorners()
{
    onlyBottomCorners = true;
    addRoundedCorners();
}

void OpenGlComponent::renderCorners (OpenGlWrapper& wrapper, bool animate)
{
    renderCorners (wrapper, animate, bodyColor, findValue (Skin::kWidgetRoundedCorner));
}

void OpenGlComponent::renderCorners (OpenGlWrapper& wrapper, bool animate, juce::Colour colour, float rounding)
{
    // Without a parent section findValue() gives a rounding of 0, and the corners then stay
    // square.
    if (corners == nullptr || rounding <= 0.0f)
        return;
    corners->setCorners (getLocalBounds(), rounding, onlyBottomCorners);
    corners->setColor (colour);
    corners->render (wrapper, animate);
}

void OpenGlComponent::repaintBackground()
{
    if (! isShowing())
        return;
    if (auto* frame = findParentFullInterface (this))
        frame->repaintOpenGlBackground (this);
}

float OpenGlComponent::findValue (int valueId) const
{
    return parentSection != nullptr ? parentSection->findValue (valueId) : 0.0f;
}

const rozoz::StatusProbe* OpenGlComponent::findStatusOutput (const std::string& name) const
{
    SynthBase* synth = findParentSynth (this);
    return synth != nullptr ? synth->getEngine().getStatusOutput (name) : nullptr;
}
} // namespace brvl_lumaro
