#pragma once

// One Lumaro panel under test in a host that gives it the synth and the
// skin's colours, laid out over the whole host (600 x 400 unless a size is
// given).

#include "LumaroTestHost.h"

#include <utility>

namespace brimvale::test
{
struct PanelSize
{
    int width = 600, height = 400;
};

template <class Panel>
struct PanelBench : LumaroTestHost
{
    template <typename... Args>
    explicit PanelBench (Args&&... args) : PanelBench (PanelSize {}, std::forward<Args> (args)...)
    {
    }
    template <typename... Args>
    explicit PanelBench (PanelSize size, Args&&... args)
        : LumaroTestHost (size.width, size.height), panel (std::forward<Args> (args)...)
    {
        addAndMakeVisible (panel);
        panel.setSkinValues (skin, true);
        panel.setBounds (getLocalBounds());
        panel.reset();
    }

    Panel panel;
};
} // namespace brimvale::test
