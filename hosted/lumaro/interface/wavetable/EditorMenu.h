#pragma once

// The right-click menu of a wave editor: the editor's own items shown by the
// section it sits in, the choice run on the editor if it is still there.

#include "hosted/lumaro/interface/sections/SynthSection.h"

namespace brvl_lumaro
{
// `Editor` gives `createMenu()` and `handleMenuChoice (int)`; outside a
// section nothing is shown.
template <typename Editor>
void showEditorMenu (Editor& editor, juce::Point<int> position)
{
    if (auto* section = findParentSynthSection (&editor))
    {
        juce::Component::SafePointer<Editor> self (&editor);
        section->showPopupSelector (&editor, position, editor.createMenu(), [self] (int id) {
            if (self != nullptr)
                self->handleMenuChoice (id);
        });
    }
}
} // namespace brvl_lumaro
