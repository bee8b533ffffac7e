/*
 * Provides a weighted dice pick, a way to apply fixed settings to a module, and drum lanes written
 * as piano roll text. The lanes are constant tables of start and velocity; a shared template adds
 * one note number and one length to every hit, then passes the notes to the text writer.
 */
#include "generators/GeneratorSupport.h"

namespace brimvale::presets
{
namespace
{
// Starts use the same unit as the roll's note lengths. The tables are in ascending order and all
// starts lie below 32.
struct Hit
{
    double start;
    float velocity;
};

const Hit kickHits[] = { { 0.25, 0.864f }, { 1.75, 1.000f }, { 2.0, 0.831f },   { 5.0, 0.945f },   { 6.5, 0.815f },
                         { 7.5, 0.923f },  { 8.25, 0.980f }, { 9.75, 0.985f },  { 13.0, 0.951f },  { 15.0, 0.788f },
                         { 15.5, 0.980f }, { 16.25, 0.971f }, { 17.5, 0.996f }, { 19.25, 0.832f }, { 20.75, 0.911f },
                         { 21.25, 0.733f }, { 22.75, 0.690f }, { 23.25, 0.983f }, { 24.0, 0.895f }, { 25.5, 0.990f },
                         { 27.75, 0.748f }, { 28.75, 0.932f }, { 29.25, 0.711f }, { 31.25, 0.961f } };

const Hit hatHits[] = { { 0.75, 0.630f },   { 1.0, 0.938f },   { 2.75, 0.921f },  { 4.875, 0.619f },  { 5.5, 0.905f },
                        { 6.375, 0.657f },  { 7.75, 0.859f },  { 9.0, 0.949f },   { 10.0, 0.605f },   { 10.75, 0.801f },
                        { 12.0, 0.801f },   { 12.75, 0.695f }, { 13.5, 0.949f },  { 13.875, 0.607f }, { 14.375, 0.611f },
                        { 14.75, 0.623f },  { 15.5, 0.748f },  { 15.75, 0.874f }, { 16.75, 1.000f },  { 18.0, 0.609f },
                        { 18.5, 1.000f },   { 20.75, 0.610f }, { 21.25, 1.000f }, { 23.375, 0.739f }, { 23.5, 1.000f },
                        { 24.75, 0.972f },  { 26.5, 0.878f },  { 26.75, 0.618f }, { 29.25, 0.986f },  { 30.5, 0.640f },
                        { 31.375, 0.747f }, { 31.5, 0.885f } };

const Hit sparseHatHits[] = { { 4.25, 0.942f },   { 7.25, 0.875f },  { 7.5, 0.859f },  { 7.625, 0.680f }, { 12.125, 0.692f },
                              { 12.25, 0.923f },  { 15.25, 0.999f }, { 15.375, 0.931f }, { 20.125, 0.862f }, { 23.0, 1.000f },
                              { 28.0, 0.941f },   { 31.0, 0.914f },  { 31.25, 0.860f } };

// The array size is deduced from the table, so hits can be added or removed without updating a
// count.
template <size_t n>
juce::String laneText (const Hit (&hits)[n], int note, double length)
{
    std::vector<RollNote> notes;
    for (auto& h : hits)
        notes.push_back ({ h.start, length, note, h.velocity });
    return makeRollText (notes);
}
} // namespace

juce::StringArray getDorerurizKinds() { return { "Chord", "Growl", "Pluck", "Pad" }; }

int pickWeighted (Dice& dice, const std::vector<std::pair<int, float>>& choices)
{
    // An empty list returns before the dice are touched, so it uses no draw and later draws from
    // the same dice shift accordingly.
    if (choices.empty())
        return 0;
    float sum = 0.0f;
    for (auto& c : choices)
        sum += c.second;
    // Scaling by the sum means the weights need not add up to 1. With weights 1 and 3, a draw of
    // 0.5 gives r = 2; subtracting 1 leaves 1, subtracting 3 gives -2, so the second value is
    // returned.
    float r = dice.nextFloat() * sum;
    for (auto& c : choices)
    {
        r -= c.second;
        if (r <= 0.0f)
            return c.first;
    }
    return choices.back().first;
}

juce::String makeRollText (const std::vector<RollNote>& notes)
{
    // The header is written even for an empty list, which yields just "PR1".
    juce::String text ("PR1");
    for (auto& n : notes)
        text << " " << juce::String (n.start, 4) << ":" << juce::String (n.length, 4) << ":" << n.note << ":"
             << juce::String ((double) n.velocity, 3);
    return text;
}

void applySettings (PatchSketch& sketch, int moduleId, std::initializer_list<FixedSetting> settings)
{
    for (auto& setting : settings)
    {
        // A non-null option decides the path; the value of such a setting is a placeholder 0 and
        // is not read.
        if (setting.option != nullptr)
            sketch.setChoice (moduleId, setting.param, setting.option);
        else
            sketch.set (moduleId, setting.param, setting.value);
    }
}

// A length of 0.5 gives text starting "PR1 0.2500:0.5000:36:0.864".
juce::String makeKickRollText (double noteLength) { return laneText (kickHits, 36, noteLength); }
// The closest hats, such as 23.375 and 23.5, are 0.125 apart, so longer notes overlap.
juce::String makeHatRollText (double noteLength) { return laneText (hatHits, 84, noteLength); }
juce::String makeSparseHatRollText (double noteLength) { return laneText (sparseHatHits, 84, noteLength); }
} // namespace brimvale::presets
