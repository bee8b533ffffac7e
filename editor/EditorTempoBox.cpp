/*
 * Shows the tempo on a button and lets the user change it by dragging or typing. refresh picks the
 * value: currentTempo while hostTempoValid is set, otherwise patchTempo, which is the one that
 * edits write. A press records the starting tempo, a drag works from it, and a release without a
 * drag opens the typing window, whose result comes back through finishTyping.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"

#include <cmath>

using BpmBox = BrimvaleZuzaderAudioProcessorEditor::BpmBox;

BpmBox::BpmBox (BrimvaleZuzaderAudioProcessor& p) : juce::TextButton (juce::String()), processor (&p)
{
    setTooltip ("The patch's tempo, where no host gives one: drag up or down, or tap to type it");
    setClickingTogglesState (false);
    refresh();
    startTimer (250);
}

BpmBox::~BpmBox()
{
    stopTimer();
    typingWindow.reset();
}

juce::String BpmBox::formatTempo (double t)
{
    if (! std::isfinite (t))
        t = 120.0;
    // Values that would print as a whole number with ".0" lose the decimal: 119.96 reads "120
    // BPM", while 120.1 keeps its digit.
    if (std::abs (t - std::round (t)) < 0.05)
        return juce::String ((juce::int64) std::round (t)) + " BPM";
    return juce::String (t, 1) + " BPM";
}

// Screen y grows downwards, so right and up both count as positive: dx 3 with dy -5 gives 8.
int BpmBox::dragDistance (float dx, float dy) { return (int) std::round (dx) - (int) std::round (dy); }

std::optional<double> BpmBox::tempoAfterDrag (double startTempo, int d, bool shift, bool alreadyDragging)
{
    // The threshold of 4 holds only until the drag has begun; after that, small distances count
    // too, so the pointer can bring the tempo back to its start.
    if (! alreadyDragging && std::abs (d) < 4)
        return std::nullopt;
    const double k = shift ? 0.05 : 0.25;
    // From 120, a distance of 10 gives 122.5, or 120.5 with shift.
    return juce::jlimit (20.0, 400.0, std::round (10.0 * (d * k + startTempo)) / 10.0);
}

std::optional<double> BpmBox::parseTypedTempo (const juce::String& text)
{
    const double value = text.getDoubleValue();
    // Text without a number parses as 0 and is refused by the lower limit.
    if (! std::isfinite (value) || value < 20.0 || value > 400.0)
        return std::nullopt;
    return std::round (100.0 * value) / 100.0;
}

void BpmBox::refresh()
{
    const bool host = processor->hostTempoValid.load();
    const double t = host ? processor->currentTempo.load() : processor->patchTempo.load();
    const auto text = formatTempo (t);
    if (text != getButtonText())
    {
        setButtonText (text);
        repaint();
    }
    setAlpha (host ? 0.6f : 1.0f);
}

void BpmBox::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    dragStartTempo = processor->patchTempo.load();
    dragging = false;
}

void BpmBox::mouseDrag (const juce::MouseEvent& e)
{
    if (processor->hostTempoValid.load())
        return;
    const int d = dragDistance (e.position.x - e.mouseDownPosition.x, e.position.y - e.mouseDownPosition.y);
    if (const auto tempo = tempoAfterDrag (dragStartTempo, d, e.mods.isShiftDown(), dragging))
    {
        dragging = true;
        processor->patchTempo.exchange (*tempo);
        refresh();
    }
}

void BpmBox::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
    const auto p = e.position;
    if (! dragging && ! processor->hostTempoValid.load() && p.x >= 0.0f && p.x < (float) getWidth() && p.y >= 0.0f
        && p.y < (float) getHeight())
        openTypingWindow();
}

void BpmBox::openTypingWindow()
{
    typingWindow =
        std::make_unique<juce::AlertWindow> ("Tempo", "Beats per minute (20 - 400):", juce::MessageBoxIconType::NoIcon);
    typingWindow->addTextEditor ("bpm", juce::String (processor->patchTempo.load(), 1), {});
    typingWindow->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    typingWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<BpmBox> self (this);
    auto* window = typingWindow.get();
    // The window stays owned by typingWindow, hence the final false. The callback may run after
    // the box is gone or the window was replaced, so it checks both before finishing.
    typingWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self, window] (int result) {
                                       if (self != nullptr && self->typingWindow.get() == window)
                                           self->finishTyping (result);
                                   }),
                                   false);
}

void BpmBox::finishTyping (int result)
{
    if (typingWindow == nullptr)
        return;
    // Cancel and unusable text leave the tempo as it was, and the window closes either way.
    if (result == 1)
        if (const auto tempo = parseTypedTempo (typingWindow->getTextEditorContents ("bpm")))
            processor->patchTempo.exchange (*tempo);
    typingWindow.reset();
    refresh();
}
