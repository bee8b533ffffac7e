#include "engine/StateText.h"

namespace brimvale
{
juce::StringArray splitStateText (const juce::String& text, juce::juce_wchar separator, int maxTokens, bool skipEmpty,
                                  int skipChars)
{
    juce::StringArray tokens;
    auto start = text.getCharPointer();
    for (int i = 0; i < skipChars && ! start.isEmpty(); ++i)
        ++start;
    if (start.isEmpty() || maxTokens <= 0)
        return tokens;

    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c != 0 && c != separator)
            continue;
        if (! skipEmpty || p != start)
        {
            tokens.add (juce::String (start, p));
            if (tokens.size() >= maxTokens)
                break;
        }
        if (c == 0)
            break;
        start = p + 1;
    }
    return tokens;
}
} // namespace brimvale
