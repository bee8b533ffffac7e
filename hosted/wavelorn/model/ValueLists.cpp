/*
 * Turns a key into a list of display texts, and fits a copy of a list to a row's value range. A
 * lookup tries the lists built by a rule first, then the literal ones, and ends at an empty list.
 * The rule lists are function-local statics, so a returned reference stays valid between calls.
 */
#include "hosted/wavelorn/model/ValueLists.h"

#include <cmath>

namespace brvl_wavelorn
{
namespace
{
const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::StringArray noteNames (int count, int octaveOffset)
{
    juce::StringArray a;
    for (int n = 0; n < count; ++n)
        a.add (juce::String (pitchClasses[n % 12]) + juce::String (n / 12 + octaveOffset));
    return a;
}

juce::StringArray stereoPhaseDegrees()
{
    juce::StringArray a;
    for (int i = 0; i < 128; ++i)
    {
        // Index 64 is the centre and one step is 2.8125 degrees. Halves round away from zero: 72
        // gives +23 and 56 gives -23.
        const double x = (i - 64) * 180.0 / 64.0;
        int deg = (int) (x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5));
        // The formula reaches only 177 here (63 * 2.8125 = 177.19), so the last entry is set to
        // the full half turn.
        if (i == 127)
            deg = 180;
        a.add ((deg >= 0 ? "+" : "-") + juce::String (std::abs (deg)) + "^");
    }
    return a;
}

juce::StringArray withWaves (juce::StringArray head, int firstWaveNumber)
{
    for (int n = firstWaveNumber; n <= 64; ++n)
        head.add ("Wave " + juce::String (n));
    return head;
}

const juce::StringArray* ruleList (const juce::String& key)
{
    if (key == "-180Degree+180Degree")
    {
        static const juce::StringArray a = stereoPhaseDegrees();
        return &a;
    }
    if (key == "filterKeytrackBase")
    {
        static const juce::StringArray a = noteNames (128, -1);
        return &a;
    }
    if (key == "nameCombFilter")
    {
        static const juce::StringArray a = noteNames (97, 0);
        return &a;
    }
    if (key == "oscWave")
    {
        static const juce::StringArray a = withWaves ({ "Sine", "Triangle" }, 3);
        return &a;
    }
    if (key == "lfoShape")
    {
        // The six fixed names take indices 0 to 5, so "Wave 3" sits at index 6 here but at index 2
        // in the oscWave list.
        static const juce::StringArray a = withWaves ({ "Sine", "Triangle", "Saw", "Square", "S&H", "S&G" }, 3);
        return &a;
    }
    if (key == "osc3Mode")
    {
        static const juce::StringArray a = withWaves ({ "Off", "Slave", "Saw", "Pulse", "Sine", "Triangle" }, 3);
        return &a;
    }
    return nullptr;
}
} // namespace

const juce::StringArray& getValueTextList (const juce::String& key)
{
    static const juce::StringArray empty;
    if (auto* rule = ruleList (key))
        return *rule;
    if (auto* literal = valuelists::literalList (key))
        return *literal;
    return empty;
}

juce::StringArray fitValueList (const juce::StringArray& list, int minValue, int maxValue, bool pad)
{
    // An inverted range still counts as one entry.
    const int n = juce::jmax (1, maxValue - minValue + 1);
    juce::StringArray fitted (list);
    while (fitted.size() > n)
        fitted.remove (fitted.size() - 1);
    // The size before each add is the new entry's index: two entries fitted to 5..8 gain "7" and
    // "8".
    while (pad && fitted.size() < n)
        fitted.add (juce::String (minValue + fitted.size()));
    return fitted;
}

} // namespace brvl_wavelorn
