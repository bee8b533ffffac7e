#pragma once

// A prepared Lumaro synth with its editor open at 1400 x 820, for tests of
// the whole interface.

#include "MessageWait.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <memory>

namespace brimvale::test
{
struct LumaroEditorRig
{
    LumaroEditorRig()
    {
        plugin.prepareToPlay (48000.0, 32);
        editor.reset (dynamic_cast<brvl_lumaro::SynthEditor*> (plugin.createEditorIfNeeded()));
        editor->setSize (1400, 820);
    }
    ~LumaroEditorRig()
    {
        editor.reset();
        drainMessages();
    }

    brvl_lumaro::FullInterface& frame() { return *editor->getFullInterface(); }
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    brvl_lumaro::SynthPlugin plugin;
    std::unique_ptr<brvl_lumaro::SynthEditor> editor;
};
} // namespace brimvale::test
