#pragma once

// A processor with a canvas in a plain parent component, and a pointer that
// sends synthetic JUCE mouse events to whatever lies under a canvas point.

#include "canvas/PatchCanvas.h"
#include "engine/Theme.h"

#include <gtest/gtest.h>

namespace brimvale::test
{
inline juce::MouseEvent
makeMouseEvent (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods, juce::Time time,
                juce::Point<float> downLocal, juce::Time downTime, int clicks = 1, bool dragged = false,
                juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource())
{
    return juce::MouseEvent (source, local, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time, downLocal,
                             downTime, clicks, dragged);
}

// Presses, drags and releases at canvas points, like JUCE's dispatch: the
// event goes to the deepest component under the press, and a card also hears
// the events of the controls and content it listens to.
class Pointer
{
public:
    explicit Pointer (PatchCanvas& c) : canvas (c) {}

    juce::Component* down (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        clock += 1000; // far enough apart that presses never count as double clicks
        return downAt (at, mods, clock);
    }

    juce::Component* downAt (juce::Point<float> at, juce::ModifierKeys mods, juce::int64 timeMs)
    {
        clock = timeMs;
        buttons = mods;
        pressAt = at;
        pressTime = juce::Time (timeMs);
        target = canvas.getComponentAt (at);
        if (target == nullptr)
            target = &canvas;
        send ([] (juce::Component& c, const juce::MouseEvent& e) { c.mouseDown (e); }, at, false);
        return target;
    }

    void drag (juce::Point<float> to)
    {
        clock += 16;
        send ([] (juce::Component& c, const juce::MouseEvent& e) { c.mouseDrag (e); }, to, true);
    }

    void up (juce::Point<float> at)
    {
        clock += 16;
        send ([] (juce::Component& c, const juce::MouseEvent& e) { c.mouseUp (e); }, at, true);
        target = nullptr;
    }

    // A press, a drag in steps and a release.
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, int steps = 4)
    {
        down (from);
        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * ((float) i / (float) steps));
        up (to);
    }

    juce::Component* target = nullptr;
    juce::int64 clock = 1000000;

private:
    template <typename Handler>
    void send (Handler handler, juce::Point<float> at, bool dragged)
    {
        if (target == nullptr)
            return;
        juce::Component::SafePointer<juce::Component> safe (target);
        const auto e = makeMouseEvent (*target, target->getLocalPoint (&canvas, at), buttons, juce::Time (clock),
                                       target->getLocalPoint (&canvas, pressAt), pressTime, 1, dragged);
        auto* card = dynamic_cast<ModuleComponent*> (target->getParentComponent());
        handler (*target, e);
        // The card hears the events of its controls and listening content.
        if (card != nullptr && safe != nullptr && listensTo (*card, *target))
            handler (*card, e);
    }

    static bool listensTo (ModuleComponent& card, juce::Component& child)
    {
        for (auto& c : card.controls)
            if (c.component() == &child)
                return c.slider.get() != nullptr && c.param->modulatable;
        return card.extraContent.get() == &child
               && dynamic_cast<brimvale::CustomParamCableTargets*> (&child) != nullptr;
    }

    PatchCanvas& canvas;
    juce::ModifierKeys buttons;
    juce::Point<float> pressAt;
    juce::Time pressTime;
};

// The call-out box a card opened in `window`, taken off it; null for none.
// The box belongs to its modal callback, which JUCE frees later.
inline juce::CallOutBox* takeCallOutBox (juce::Component& window)
{
    for (int i = window.getNumChildComponents(); --i >= 0;)
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (window.getChildComponent (i)))
        {
            box->exitModalState (0);
            window.removeChildComponent (box);
            return box;
        }
    }
    return nullptr;
}

struct CanvasRig
{
    CanvasRig()
    {
        window.setSize (1200, 700);
        canvas.setBounds (0, 0, 1200, 700);
        window.addAndMakeVisible (canvas);
    }

    int add (const juce::String& type, int x, int y)
    {
        const int id = processor.addModule (type, x, y);
        EXPECT_GT (id, 0) << type;
        return id;
    }

    ModuleComponent& card (int id)
    {
        auto* c = canvas.findCard (id);
        if (c == nullptr)
            throw std::runtime_error ("no card for module " + std::to_string (id));
        return *c;
    }

    // A socket's centre in canvas pixels.
    juce::Point<float> socketOnCanvas (int id, const juce::String& port, bool isInput)
    {
        return canvas.patchToView (card (id).getSocketPosition (port, isInput).toFloat());
    }

    juce::Point<float> onCanvas (juce::Point<int> patchPoint) { return canvas.patchToView (patchPoint.toFloat()); }

    juce::Point<float> controlCentreOnCanvas (int id, const juce::String& param)
    {
        auto& c = card (id);
        auto* control = c.findControl (param);
        if (control == nullptr)
            throw std::runtime_error ("no control");
        return onCanvas (c.getPosition() + control->component()->getBounds().getCentre());
    }

    bool hasCable (int from, const juce::String& out, int to, const juce::String& in) const
    {
        const Cable c { from, out, to, in };
        return std::find (processor.cables.begin(), processor.cables.end(), c) != processor.cables.end();
    }

    const ParamCable* findLink (int from, const juce::String& out, int to, const juce::String& param) const
    {
        for (auto& l : processor.paramCables)
            if (l.fromModule == from && l.fromSocket == out && l.toModule == to && l.param == param)
                return &l;
        return nullptr;
    }

    juce::uint64 graphGeneration() const
    {
        auto g = processor.getCurrentGraph();
        return g != nullptr ? g->generation : 0;
    }

    BrimvaleZuzaderAudioProcessor processor;
    juce::Component window;
    PatchCanvas canvas { processor };
    Pointer pointer { canvas };
};
} // namespace brimvale::test
