// brimvale-snapshot: opens the editor for a patch file at a given size and
// writes a PNG of what it shows. Runs under any X display (xvfb-run works).
//
//   brimvale-snapshot <patch.brim|init> <width> <height> <out.png>
//                     [--effect] [--fit] [--app-data <folder>] [--hosted <type id>]
//                     [--hosted-param <parameter id>=<value>]...
//
// With --hosted the editor shows the full-size view of the patch's first
// card of that type (one is added when the patch has none), a resizable
// hosted editor sized to the room below the return strip (the on-screen
// keyboard hidden), a fixed one scaled to it. Each
// --hosted-param sets one of that card's parameters, in its own units (a
// choice by its index), before its editor opens.

#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "engine/HostedPlugins.h"
#include "engine/Platform.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>

namespace
{
int usage()
{
    std::cerr << "usage: brimvale-snapshot <patch.brim|init> <width> <height> <out.png> [--effect] [--fit]"
                 " [--app-data <folder>] [--hosted <type id>] [--hosted-param <parameter id>=<value>]...\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "brimvale-snapshot: " << message << "\n";
    return 1;
}

// Sets `assignment` ("id=value", the value in the parameter's own units) on
// `processor`; an error text, empty when it was set.
juce::String setHostedParameter (juce::AudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    if (id.isEmpty() || ! assignment.contains ("=") || ! text.containsOnly ("0123456789.-+eE") || text.isEmpty())
        return "--hosted-param wants <parameter id>=<number>, not \"" + assignment + "\"";
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && ranged->paramID == id)
        {
            const float value = text.getFloatValue();
            const auto range = ranged->getNormalisableRange();
            if (! std::isfinite (value) || value < range.start || value > range.end)
                return id + " takes values from " + juce::String (range.start) + " to " + juce::String (range.end);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
            return {};
        }
    return "the hosted card has no parameter " + id;
}

// Runs the message loop until a call posted now has run: everything posted
// before it has run by then (the queue keeps its order), and what those calls
// posted in turn, three posts deep.
void runPostedCalls()
{
    auto* mm = juce::MessageManager::getInstance();
    for (int depth = 0; depth < 3; ++depth)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        while (! reached->load())
            mm->runDispatchLoopUntil (1);
    }
}

// Brings the window to the state it is photographed in, however busy the
// machine: the posted calls run, then every timer running with an interval
// of up to `intervalMs` is called at least once (timers are called in the
// order they fall due, and one of that interval started after them comes
// last), then what those posted.
void settle (int intervalMs)
{
    runPostedCalls();
    struct Probe : juce::Timer
    {
        bool called = false;
        void timerCallback() override
        {
            called = true;
            stopTimer();
        }
    } probe;
    probe.startTimer (intervalMs);
    auto* mm = juce::MessageManager::getInstance();
    while (! probe.called)
        mm->runDispatchLoopUntil (1);
    runPostedCalls();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    bool effect = false, fit = false;
    juce::String appData, hostedType;
    juce::StringArray positional, hostedParams;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--effect")
            effect = true;
        else if (args[i] == "--fit")
            fit = true;
        else if (args[i] == "--app-data" && i + 1 < args.size())
            appData = args[++i];
        else if (args[i] == "--hosted" && i + 1 < args.size())
            hostedType = args[++i];
        else if (args[i] == "--hosted-param" && i + 1 < args.size())
            hostedParams.add (args[++i]);
        else if (args[i].startsWith ("--"))
            return usage();
        else
            positional.add (args[i]);
    }
    if (positional.size() != 4 || (hostedType.isEmpty() && ! hostedParams.isEmpty()))
        return usage();

    const int width = positional[1].getIntValue(), height = positional[2].getIntValue();
    if (width < 100 || height < 100 || width > 8000 || height > 8000)
        return fail ("the size must be between 100 and 8000 pixels on each side");
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (positional[3]);

    juce::ScopedJuceInitialiser_GUI gui;
    if (appData.isNotEmpty())
        brimvale::platform::setUserAppDataFolderOverride (
            juce::File::getCurrentWorkingDirectory().getChildFile (appData));

    auto processor = std::make_unique<BrimvaleZuzaderAudioProcessor> (effect);
    processor->prepareToPlay (48000.0, 512);
    if (positional[0] != "init")
    {
        const auto patch = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
        if (! patch.existsAsFile())
            return fail ("no patch file at " + patch.getFullPathName());
        if (! processor->loadPatchFile (patch))
            return fail (patch.getFileName() + " did not load as a patch");
    }

    int hostedCard = -1;
    if (hostedType.isNotEmpty())
    {
        if (! hostedType.startsWith ("plugin."))
            return fail (hostedType + " is not a hosted card type (those are named plugin.<id>)");
        hostedCard = processor->findModuleOfType (hostedType);
        if (hostedCard < 0)
            hostedCard = processor->addModule (hostedType, 200, 200);
        if (hostedCard < 0)
            return fail ("no card of type " + hostedType + " could be added");
        // The hosted editor gets the whole window: no on-screen keyboard below it.
        processor->keysVisible = false;

        if (! hostedParams.isEmpty())
        {
            auto* instance = processor->findModule (hostedCard);
            auto* card =
                instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
            const auto hosted = card != nullptr ? card->getHostedProcessor() : nullptr;
            if (hosted == nullptr)
                return fail ("the " + hostedType + " card has no processor to set parameters on");
            for (const auto& assignment : hostedParams)
                if (const auto error = setHostedParameter (*hosted, assignment); error.isNotEmpty())
                    return fail (error);
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* ours = dynamic_cast<BrimvaleZuzaderAudioProcessorEditor*> (editor.get());
    if (ours == nullptr)
        return fail ("the program was built without the editor");
    editor->setSize (width, height);

    // The patch reader's change message and the first round of the timers.
    settle (300);
    if (fit)
        ours->canvas.zoomToFit();
    if (hostedCard >= 0)
    {
        ours->openFullView (hostedCard);
        auto* lent = ours->fullView != nullptr ? ours->fullView->getBorrowed() : nullptr;
        if (lent == nullptr)
            return fail ("the " + hostedType + " card has no editor to show in full size");
        // A resizable editor is given the room below the return strip, as a
        // host would size it (within its own limits); a fixed one keeps its
        // size and the view scales it.
        editor->setSize (width, height);
        if (auto* hostedEditor = dynamic_cast<juce::AudioProcessorEditor*> (lent);
            hostedEditor != nullptr && hostedEditor->isResizable())
            hostedEditor->setBoundsConstrained (
                { 0, 0, width, juce::jmax (1, height - BrimvaleZuzaderAudioProcessorEditor::PluginFullView::returnStripHeight) });
        ours->fullView->checkSize();
        settle (400);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("could not write " + out.getFullPathName());
    stream.flush();

    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ", "
              << ours->canvas.cards.size() << " cards)\n";
    editor.reset();
    processor.reset();
    return 0;
}
