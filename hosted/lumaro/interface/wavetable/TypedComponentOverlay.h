#pragma once

// What every concrete overlay shares: the typed component it edits, the
// keyframe of that component the organizer focused, binding by type, and
// the focus rule (none forgets the keyframe, a keyframe of the edited
// component becomes current and loads the controls, any other is ignored).

#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

namespace brvl_lumaro
{
template <typename Edited, typename Keyframe, int kType>
class TypedComponentOverlay : public WavetableComponentOverlay
{
public:
    using WavetableComponentOverlay::WavetableComponentOverlay;

    // Edits `component` from now on (none lets go of it); no keyframe is
    // current until the organizer focuses one.
    void bindComponent (Edited* component)
    {
        current = component;
        edited = component;
        currentKeyframe = nullptr;
        keyframeLost();
    }

    void keyframeFocused (WavetableKeyframe* keyframe) override
    {
        if (keyframe == nullptr)
        {
            currentKeyframe = nullptr;
            keyframeLost();
            return;
        }
        if (auto* own = keyframeOf (edited, keyframe))
        {
            currentKeyframe = static_cast<Keyframe*> (own);
            loadKeyframe();
        }
    }

    void sliderDragEnded (juce::Slider*) override { announceEdit (true); }

    Edited* getEdited() const { return edited; }
    Keyframe* getCurrentKeyframe() const { return currentKeyframe; }

protected:
    void bindEditedComponent (WavetableComponent* component) override
    {
        if (component == nullptr || component->componentType() == kType)
            bindComponent (static_cast<Edited*> (component));
    }
    // The controls take the current keyframe's and the component's values,
    // without change notification.
    virtual void loadKeyframe() = 0;
    // No keyframe is current any more (display editors hide).
    virtual void keyframeLost() {}

    Edited* edited = nullptr;
    Keyframe* currentKeyframe = nullptr;
};
} // namespace brvl_lumaro
