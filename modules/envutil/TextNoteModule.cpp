/*
 * Registers a silent module that carries a text note, and turns its two choice knobs into a letter
 * size and a card height. The text lives in noteText and is saved either as one string behind a
 * form mark or as mark and text apart. Both ways of restoring write noteText first and then call
 * onTextRestored, which lets an open panel reload its editor from it.
 */
#include "modules/envutil/TextNoteModule.h"
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeTextNoteInfo()
{
    ModuleInfo info;
    info.id = "util.text";
    info.name = "Text";
    info.description =
        "A note on the patch: type anything into it - what the patch is, how to play it, a lyric. The text "
        "is kept exactly as typed, saved inside the patch and its presets. Size sets the letters, Lines "
        "how tall the card is.";
    info.category = utilities;
    info.sortOrder = 990;
    auto choice = [] (const char* id, const char* name, const juce::StringArray& options) {
        auto p = ParamInfo::makeChoice (id, name, options, 1, 0, 2);
        p.modulatable = false;
        return p;
    };
    info.params = { choice ("size", "Size", { "Small", "Medium", "Large", "Huge" }),
                    choice ("lines", "Lines", { "4", "7", "11", "16" }) };
    return info;
}

constexpr const char* statePrefix = "text1:";

// Gives an index that fits the four-entry tables below: the knob is rounded and clamped to 0..3,
// and a missing or non-finite knob falls back to 1, the second choice.
int pick (const std::vector<float>& knobs, int index) noexcept
{
    const float v = index < (int) knobs.size() ? knobs[(size_t) index] : 1.0f;
    return std::isfinite (v) ? juce::jlimit (0, 3, (int) std::round (v)) : 1;
}
} // namespace

float TextNoteModule::fontSize() const noexcept
{
    static constexpr float sizes[] = { 13.0f, 16.0f, 20.0f, 26.0f };
    return sizes[pick (knobs, size)];
}

int TextNoteModule::getExtraContentHeight() const
{
    static constexpr int lineCounts[] = { 4, 7, 11, 16 };
    // The line height is rounded up before it is multiplied, so rows are whole pixels: Small with
    // 4 lines gives ceil (16.25) = 17, then 4 * 17 + 12 = 80.
    return lineCounts[pick (knobs, lines)] * (int) std::ceil (fontSize() * 1.25f) + 12;
}

juce::String TextNoteModule::saveExtraState() const
{
    return noteText.isEmpty() ? juce::String() : statePrefix + noteText;
}

void TextNoteModule::restoreExtraState (const juce::String& state)
{
    // 6 is the length of statePrefix, so the two must change together. The mark is stripped once,
    // so a note that itself begins with it survives a round trip; a state without the mark is
    // taken whole as text.
    noteText = state.startsWith (statePrefix) ? state.substring (6) : state;
    if (onTextRestored)
        onTextRestored();
}

brimvale::SynthModule::StateParts TextNoteModule::saveExtraStateParts() const
{
    if (noteText.isEmpty())
        return {};
    return { statePrefix, noteText };
}

void TextNoteModule::restoreExtraStateParts (const juce::String& prefix, const juce::String& payload)
{
    // Only this module's own mark is handled here; any other prefix goes to the base class and
    // leaves noteText to it.
    if (prefix != statePrefix)
    {
        SynthModule::restoreExtraStateParts (prefix, payload);
        return;
    }
    noteText = payload;
    if (onTextRestored)
        onTextRestored();
}

std::unique_ptr<juce::Component> TextNoteModule::createExtraContentComponent()
{
    return std::make_unique<TextNotePanel> (*this);
}

BRIMVALE_REGISTER_MODULE (TextNoteModule, makeTextNoteInfo)
