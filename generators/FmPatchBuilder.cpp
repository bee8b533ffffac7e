/*
 * Turns a six-operator voice image into cards and cables, then arranges the cards as an algorithm
 * chart. The same ten-byte algorithm row drives both the wiring and the chart, so the two agree.
 * Cards are added before they are cabled or placed, because those steps need the ids that adding
 * returns. The seeded entry point picks its voice immediately and hands back a function that
 * builds that voice whenever it is run.
 */
#include "generators/FmPatchBuilder.h"

#include "generators/PatchSketch.h"

#include <algorithm>

namespace brimvale::presets
{
// Bit k of row[i] means operator k + 1 modulates operator i + 1. Depth is the longest modulation
// path down to an operator that feeds no other; x is a column number, not pixels.
std::array<OperatorLayout, 6> layoutFmAlgorithm (const std::array<juce::uint8, 10>& row)
{
    std::array<OperatorLayout, 6> layout {};
    std::array<std::vector<int>, 6> targets;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 6; ++i)
            if ((row[(size_t) i] >> k) & 1)
                targets[(size_t) k].push_back (i);

    int deepest = 0;
    // A single ascending pass works only while operators feed lower-numbered ones, since a
    // target's depth must be final when it is read. For 3 into 2 into 1, operators 1, 2 and 3 get
    // depths 0, 1 and 2.
    for (int k = 0; k < 6; ++k)
    {
        int d = 0;
        if (! targets[(size_t) k].empty())
            for (int t : targets[(size_t) k])
                d = std::max (d, 1 + layout[(size_t) t].depth);
        layout[(size_t) k].depth = d;
        deepest = std::max (deepest, d);
    }

    int next = 0;
    for (int k = 0; k < 6; ++k)
        if (layout[(size_t) k].depth == 0)
            layout[(size_t) k].x = (float) next++;
    // Shallow levels go first so that the targets' columns are settled before they are averaged. A
    // modulator feeding columns 0 and 1 lands at 0.5. Depth 1 or more implies at least one target,
    // so the division below has a nonzero divisor.
    for (int d = 1; d <= deepest; ++d)
    {
        std::vector<int> level;
        for (int k = 0; k < 6; ++k)
            if (layout[(size_t) k].depth == d)
            {
                float sum = 0.0f;
                for (int t : targets[(size_t) k])
                    sum += layout[(size_t) t].x;
                layout[(size_t) k].x = sum / (float) targets[(size_t) k].size();
                level.push_back (k);
            }
        std::stable_sort (level.begin(), level.end(), [&] (int a, int b) {
            return layout[(size_t) a].x < layout[(size_t) b].x || (layout[(size_t) a].x == layout[(size_t) b].x && a < b);
        });
        // Pushes neighbours right until they are at least one column apart, which relies on the
        // sorted order. Two modulators of a carrier in column 0 both start at 0 and end at 0 and
        // 1.
        for (size_t i = 1; i < level.size(); ++i)
            layout[(size_t) level[i]].x = std::max (layout[(size_t) level[i]].x, layout[(size_t) level[i - 1]].x + 1.0f);
    }
    float smallest = layout[0].x;
    for (auto& l : layout)
        smallest = std::min (smallest, l.x);
    // With the leftmost operator at column 0, the caller can take the chart's width from the
    // largest x alone.
    for (auto& l : layout)
        l.x -= smallest;
    return layout;
}

juce::String buildFmPatchFromVoice (BrimvaleZuzaderAudioProcessor& processor, const VcedVoice& voice,
                                    const juce::String& label)
{
    PatchSketch sketch (processor);
    const auto& v = voice.image;
    const int a = std::min<int> (v[134], 31);
    const int f = std::min<int> (v[135], 7);
    const auto& row = kOpaltoneAlgorithms[(size_t) a];

    static const char* const envelope[] = { "r1", "l1", "r2", "l2", "r3", "l3", "r4", "l4" };
    std::array<int, 6> ops {};
    for (int n = 1; n <= 6; ++n)
    {
        const int id = sketch.add ("osc.dxop", 1);
        ops[(size_t) n - 1] = id;
        // Operator blocks are 21 bytes each and stored in reverse: operator 6 starts at byte 0,
        // operator 1 at byte 105.
        const juce::uint8* b = v.data() + (6 - n) * 21;
        // Rates are bytes 0-3 and levels 4-7, set in the order r1, l1, r2, ...
        for (int s = 0; s < 4; ++s)
        {
            sketch.set (id, envelope[s * 2], b[s]);
            sketch.set (id, envelope[s * 2 + 1], b[4 + s]);
        }
        sketch.set (id, "breakPoint", b[8]);
        sketch.set (id, "leftDepth", b[9]);
        sketch.set (id, "rightDepth", b[10]);
        // The masks keep only the bits of each field, so a stray high bit in the image cannot push
        // a curve above 3.
        sketch.set (id, "leftCurve", b[11] & 3);
        sketch.set (id, "rightCurve", b[12] & 3);
        sketch.set (id, "rateScale", b[13] & 7);
        sketch.set (id, "ams", b[14] & 3);
        sketch.set (id, "velSens", b[15] & 7);
        sketch.set (id, "level", b[16]);
        sketch.set (id, "mode", b[17] & 1);
        sketch.set (id, "coarse", b[18] & 31);
        sketch.set (id, "fine", b[19]);
        sketch.set (id, "detune", b[20]);
        // Byte 136 is one switch for the whole voice, copied to each operator.
        sketch.set (id, "keySync", v[136] != 0 ? 1.0f : 0.0f);
        sketch.set (id, "opNum", (float) n);
        const bool carrier = (row[6] >> (n - 1)) & 1;
        sketch.set (id, "com", carrier ? (float) (row[9] - 1) : 0.0f);
        sketch.collapse (id);
    }

    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            if ((row[(size_t) i - 1] >> (j - 1)) & 1)
                sketch.connect (ops[(size_t) j - 1], "audioOut", ops[(size_t) i - 1], "fmIn");
    // The last row bytes are zero-based operator indices: row[7] is the feedback source, row[8]
    // the receiver that gets the amount. A cable is needed only when they differ. Feedback 0 sets
    // and connects nothing.
    if (f > 0)
    {
        sketch.set (ops[row[8]], "feedback", (float) f);
        if (row[7] != row[8])
            sketch.connect (ops[row[7]], "audioOut", ops[row[8]], "fbIn");
    }

    const int pitchEg = sketch.add ("util.dxpitcheg", 0);
    for (int s = 0; s < 4; ++s)
    {
        sketch.set (pitchEg, envelope[s * 2], v[(size_t) (126 + s)]);
        sketch.set (pitchEg, envelope[s * 2 + 1], v[(size_t) (130 + s)]);
    }
    // The stored byte is centred on 24: 24 gives no transposition, 12 gives -12.
    sketch.set (pitchEg, "transpose", (float) v[144] - 24.0f);

    const int lfo = sketch.add ("util.dxlfo", 0);
    sketch.set (lfo, "speed", v[137]);
    sketch.set (lfo, "delay", v[138]);
    sketch.set (lfo, "pmd", v[139]);
    sketch.set (lfo, "amd", v[140]);
    sketch.set (lfo, "keySync", v[141] != 0 ? 1.0f : 0.0f);
    sketch.set (lfo, "wave", v[142]);
    sketch.set (lfo, "pms", v[143]);

    const int controls = sketch.add ("io.midicontrols", 0);
    sketch.connect (controls, "wheelOut", lfo, "wheelIn");
    for (int op : ops)
    {
        sketch.connect (pitchEg, "pitchOut", op, "pitchIn");
        sketch.connect (lfo, "pitchOut", op, "pitchIn");
        sketch.connect (lfo, "amOut", op, "amIn");
    }

    const int sum = sketch.add ("util.polysum", 2);
    const int out = sketch.add ("io.audioOut", 2);
    // Only carriers, the operators flagged in row[6], reach the sum; the others are heard through
    // what they modulate.
    for (int n = 1; n <= 6; ++n)
        if ((row[6] >> (n - 1)) & 1)
            sketch.connect (ops[(size_t) n - 1], "audioOut", sum, "audioIn");
    sketch.connect (sum, "audioOut", out, "audioIn");
    sketch.set (out, "level", 0.8f);

    const auto layout = layoutFmAlgorithm (row);
    int deepest = 0;
    float widest = 0.0f;
    for (auto& l : layout)
    {
        deepest = std::max (deepest, l.depth);
        widest = std::max (widest, l.x);
    }
    // Carriers sit on the bottom row and each depth step moves up 225. With a deepest level of 3,
    // bottom is 715 and the depth 3 operators land at y 40.
    const int bottom = deepest * 225 + 40;
    for (int n = 0; n < 6; ++n)
        sketch.place (ops[(size_t) n], { juce::roundToInt (layout[(size_t) n].x * 280.0f) + 330, bottom - layout[(size_t) n].depth * 225 });
    int y = 40;
    for (int id : { pitchEg, lfo, controls })
    {
        sketch.place (id, { 40, y });
        // The shared cards stack in a column left of the operators, whose x starts at 330. Spacing
        // follows the real card height, so y advances only when the module is found.
        if (auto* m = processor.findModule (id))
            y += cardHeight (*m) + 30;
    }
    // One column beyond the widest operator, so the sum and output stay clear of the chart.
    const int sumX = juce::roundToInt ((widest + 1.0f) * 280.0f) + 350;
    sketch.place (sum, { sumX, bottom });
    sketch.place (out, { sumX, deepest * 225 + 270 });
    return label + " (alg " + juce::String (a + 1) + ")";
}

BuildFunction makeBuiltinFmPatchBuilder (std::uint32_t seed, int categoryIndex)
{
    std::vector<const BuiltinOpaltoneVoice*> candidates;
    for (auto& entry : getBuiltinOpaltoneVoices())
        if (categoryIndex < 0 || entry.category == categoryIndex)
            candidates.push_back (&entry);
    if (candidates.empty())
        return {};
    Dice dice (seed);
    // Exactly one draw decides the voice, so the pick depends on the seed and on the order of the
    // candidate list. The label uses the chosen entry's own category, which also holds when
    // categoryIndex is negative; number 7 is shown as "07".
    const auto& chosen = *candidates[(size_t) dice.nextInt ((int) candidates.size())];
    const auto label = "FM " + getOpaltoneVoiceCategories()[chosen.category] + " "
                       + juce::String (chosen.number).paddedLeft ('0', 2);
    // Voice and label are captured by value, so the returned function does not depend on this
    // call's locals.
    const VcedVoice voice = chosen.voice;
    return [voice, label] (BrimvaleZuzaderAudioProcessor& p) { return buildFmPatchFromVoice (p, voice, label); };
}
} // namespace brimvale::presets
