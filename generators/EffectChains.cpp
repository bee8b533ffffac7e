/*
 * Builds chains of effects and splices them in front of Audio Out. One table gives the random
 * settings for each effect type, a second says which types each tool strings together, and
 * makeEffectStep joins a type to its settings. When a tool is applied, a single Dice made from the
 * seed first picks the steps and then sets each module as insertChainBeforeAudioOut adds it, so
 * the order of draws in both tables decides what a seed sounds like. An empty recipe or step list
 * is allowed and means no settings or no effects.
 */
#include "generators/EffectChains.h"

#include "modules/fx/SpectralLockModule.h"

#include <algorithm>
#include <numeric>

namespace brimvale::presets
{
void setSketchParam (PatchSketch& sketch, int moduleId, const juce::String& paramId, float value)
{
    sketch.set (moduleId, paramId, value);
}

namespace
{
// One recipe operation per call; the draw happens whether or not the module
// or the parameter exists, so the dice advance alike either way.
struct Recipe
{
    PatchSketch& s;
    int id;
    Dice& d;

    void range (const char* param, float lo, float hi) { setSketchParam (s, id, param, d.range (lo, hi)); }
    void value (const char* param, float v) { setSketchParam (s, id, param, v); }
    // The result tells whether the option was accepted. The echo recipe uses it to fall back on a
    // time in milliseconds.
    bool choice (const char* param, const char* option) { return s.setChoice (id, param, option); }
};

using RecipeBody = void (*) (Recipe&);

// body is a plain function pointer, so the lambdas in the table cannot capture anything; all they
// need reaches them through Recipe.
struct RecipeRow
{
    const char* type;
    RecipeBody body;
};

// The settings for each effect type, found by its id. The calls in a row are also its order of
// draws, so swapping two ranges changes the sound of existing seeds even though the limits stay
// the same.
const RecipeRow recipeRows[] = {
    { "fx.chorus", [] (Recipe& r) { r.range ("rate", 0.2f, 0.9f); r.range ("depth", 40, 70); r.range ("spread", 60, 100); r.range ("dryWet", 35, 50); } },
    { "fx.wah", [] (Recipe& r) { r.choice ("mode", "Auto"); r.range ("resonance", 4, 9); r.range ("sens", 50, 80); r.range ("mix", 70, 100); } },
    { "fx.flanger",
      [] (Recipe& r) {
          r.range ("rate", 0.08f, 0.35f);
          r.range ("depth", 40, 80);
          // Drawn in a statement of its own, because C++ does not fix which side of a product is
          // evaluated first. The feedback lands in 30 to 70 or in -70 to -30, so it stays well
          // away from zero.
          const float sign = r.d.chance (0.5f) ? 1.0f : -1.0f;
          r.value ("feedback", sign * r.d.range (30, 70));
          r.range ("dryWet", 40, 55);
      } },
    { "fx.rotary",
      [] (Recipe& r) {
          // Slow or fast, with nothing between 55 and 140. Both branches take one draw, so the
          // drive below gets the same number either way.
          if (r.d.chance (0.5f))
              r.range ("rate", 30, 55);
          else
              r.range ("rate", 140, 190);
          r.range ("drive", 5, 30);
      } },
    { "fx.granulation",
      [] (Recipe& r) {
          r.range ("grains", 8, 16); r.range ("size", 80, 220); r.range ("spray", 20, 50);
          r.range ("stereo", 50, 90); r.range ("pitchDisp", 0, 15); r.range ("dryWet", 25, 40);
      } },
    { "fx.limiter", [] (Recipe& r) { r.range ("gain", 0, 4); r.value ("ceiling", -0.5f); r.range ("release", 50, 150); } },
    { "fx.compress",
      [] (Recipe& r) {
          r.range ("threshold", -24, -12); r.range ("ratio", 2, 4); r.range ("attack", 8, 30);
          r.range ("release", 100, 300); r.range ("makeup", 2, 5);
      } },
    { "fx.drive",
      [] (Recipe& r) {
          r.choice ("mode", r.d.chance (0.5f) ? "Tube" : "Tape");
          r.range ("drive", 18, 45); r.range ("tone", -20, 20);
          r.choice ("autogain", "On");
      } },
    { "fx.srreduce", [] (Recipe& r) { r.range ("rate", 7000, 16000); r.range ("dryWet", 60, 100); } },
    { "fx.bitcrush", [] (Recipe& r) { r.range ("bits", 7, 12); r.range ("dryWet", 35, 70); } },
    { "fx.dubecho",
      [] (Recipe& r) {
          r.range ("time", 280, 520); r.range ("feedback", 55, 82); r.range ("tone", 40, 65);
          r.range ("drive", 25, 55); r.range ("mix", 22, 34);
      } },
    { "fx.tapewobble", [] (Recipe& r) { r.range ("wow", 15, 40); r.range ("flutter", 10, 30); r.range ("hiss", 0, 6); } },
    { "fx.stereophaser",
      [] (Recipe& r) {
          r.range ("rate", 0.05f, 0.4f); r.range ("lrPhase", 90, 180); r.range ("manual", 800, 6000);
          r.range ("depth", 30, 60); r.range ("resonance", 20, 60); r.range ("dryWet", 40, 60);
      } },
    { "fx.ensemble", [] (Recipe& r) { r.range ("speed", 2, 5); r.range ("mix", 60, 100); } },
    { "fx.liquidchor", [] (Recipe& r) { r.range ("speed", 0.15f, 0.8f); r.range ("feedback", 0, 30); r.range ("dryWet", 30, 50); } },
    { "fx.spectrallock",
      [] (Recipe& r) {
          r.range ("mix", 35, 65); r.range ("amount", 70, 100); r.range ("glide", 10, 40);
          r.range ("shimmer", 10, 45); r.range ("spray", 0, 25);
      } },
    { "fx.specenhance", [] (Recipe& r) { r.choice ("mode", "Boost"); r.range ("dryWet", 40, 80); } },
    { "fx.specdelay", [] (Recipe& r) { r.range ("maxTime", 0.4f, 1.5f); r.range ("feedback", 25, 55); r.range ("dryWet", 25, 45); } },
    { "fx.specfreeze",
      [] (Recipe& r) {
          r.choice ("freeze", "On"); r.choice ("freezeMode", "Evolving Hold");
          r.range ("evolveRate", 3, 20); r.range ("diffusion", 20, 60); r.range ("dryWet", 20, 40);
      } },
    { "fx.crossdelay",
      [] (Recipe& r) {
          // timeR follows the drawn timeL, not the clamped one.
          const float t = r.d.range (300, 650);
          r.value ("timeL", t);
          // The right side is 1.15 to 1.5 times as long as the left, so the two echoes do not
          // coincide. A left time of 400 gives 460 to 600.
          r.value ("timeR", t * r.d.range (1.15f, 1.5f));
          r.range ("feedbackL", 25, 45); r.range ("feedbackR", 25, 45);
          r.choice ("mode", r.d.chance (0.5f) ? "Cross" : "Stereo");
          r.range ("highDamp", 4000, 9000); r.range ("dryWet", 18, 30);
      } },
    { "fx.echo",
      [] (Recipe& r) {
          // The free time is drawn only where the module does not take the tempo setting. The
          // division is drawn in both cases.
          if (! r.choice ("sync", "Tempo"))
              r.range ("time", 280, 600);
          static const char* divisions[] = { "1/4", "1/8.", "1/8", "1/4." };
          r.choice ("division", divisions[r.d.nextInt (4)]);
          r.range ("feedback", 30, 55); r.range ("mix", 18, 30); r.range ("wobble", 0, 30);
      } },
    { "fx.smoothhall", [] (Recipe& r) { r.range ("time", 2, 6); r.range ("preDelay", 15, 80); r.range ("highDamp", 5000, 14000); r.range ("dryWet", 25, 40); } },
    { "fx.brimton", [] (Recipe& r) { r.range ("size", 1.5f, 4); r.range ("feedback", 0.6f, 0.85f); r.range ("damping", 30, 60); r.range ("dryWet", 25, 40); } },
    { "fx.coilhall",
      [] (Recipe& r) {
          r.range ("sizeMs", 20, 45);
          // A whole number: 2, 3 or 4 coils.
          r.value ("coils", (float) (2 + r.d.nextInt (3)));
          r.range ("damping", 25, 55); r.range ("dryWet", 20, 35);
      } },
};

std::vector<Step> steps (std::initializer_list<const char*> types)
{
    std::vector<Step> result;
    for (auto* t : types)
        result.push_back (makeEffectStep (t));
    return result;
}

struct StepListRow
{
    const char* name;
    const char* description;
    // Chooses the types and their order only. The settings are drawn later, when each module is
    // placed.
    std::vector<Step> (*build) (Dice&);
};

// One row per tool. The name is what getEffectStepList searches for and what ends up in the tool's
// id and in the label it returns, so renaming a row affects all three.
const StepListRow stepListRows[] = {
    { "Reverb", "Adds a reverb in front of Audio Out: a Coilhall spring, an BrimVerb or a Smooth Hall, sometimes a spring into a hall. Every tap is a different room.",
      [] (Dice& d) {
          // The reverb is drawn first and the spring second, though the spring goes in at the
          // front: the sound passes the chain from first to last, so this puts the spring ahead of
          // the hall.
          auto chain = steps ({ d.chance (0.5f) ? "fx.brimton" : "fx.smoothhall" });
          if (d.chance (0.4f))
              chain.insert (chain.begin(), makeEffectStep ("fx.coilhall"));
          return chain;
      } },
    { "Delay", "Adds an echo in front of Audio Out: a tempo Echo or a Stereo Delay.",
      [] (Dice& d) { return steps ({ d.chance (0.5f) ? "fx.echo" : "fx.crossdelay" }); } },
    { "Modulation", "Adds movement in front of Audio Out: two of Liquid Chorus, Ensemble, Stereo Phaser and Tape Wobble.",
      [] (Dice& d) { return pickSteps (steps ({ "fx.liquidchor", "fx.ensemble", "fx.stereophaser", "fx.tapewobble" }), 2, d); } },
    { "Spectral", "Adds a spectral chain in front of Audio Out: two or three of Spectral Enhance, Spectral Delay and Spectral Freeze (evolving hold).",
      [] (Dice& d) {
          // 2 or 3. With 3 the whole list is used, in the order written here, because pickSteps
          // restores that order.
          const int k = 2 + d.nextInt (2);
          return pickSteps (steps ({ "fx.specenhance", "fx.specdelay", "fx.specfreeze" }), k, d);
      } },
    { "Color", "Adds a Sine Filterbank Retuner in front of Audio Out: the sound is retuned to its scale and shimmers, mixed in with the dry signal.",
      [] (Dice&) { return steps ({ "fx.spectrallock" }); } },
    { "Dub Tape", "Adds a tape Dub Echo in front of Audio Out - deep feedback, a little drive and hiss - sometimes with a Coilhall spring in front of it.",
      [] (Dice& d) {
          auto chain = steps ({ "fx.dubecho" });
          if (d.chance (0.45f))
              chain.insert (chain.begin(), makeEffectStep ("fx.coilhall"));
          return chain;
      } },
    { "Lo-Fi", "Adds a worn, crunchy chain in front of Audio Out: two of Bitcrush, Sample Rate Reduce and Tape Wobble.",
      [] (Dice& d) { return pickSteps (steps ({ "fx.bitcrush", "fx.srreduce", "fx.tapewobble" }), 2, d); } },
    { "Warm Drive", "Adds a Drive (tube or tape, auto gain) into a gentle Compressor in front of Audio Out.",
      [] (Dice&) { return steps ({ "fx.drive", "fx.compress" }); } },
    { "Glue", "Adds a Compressor and a Limiter in front of Audio Out: everything sits together and stops just under 0 dB.",
      [] (Dice&) { return steps ({ "fx.compress", "fx.limiter" }); } },
    { "Ambient Wash", "Adds a cloud of grains (Granulation) into a long reverb in front of Audio Out.",
      [] (Dice& d) { return steps ({ "fx.granulation", d.chance (0.5f) ? "fx.smoothhall" : "fx.brimton" }); } },
    { "Rotary", "Adds a Rotary speaker in front of Audio Out (slow chorale or fast tremolo), sometimes with a little Drive before it.",
      [] (Dice& d) {
          auto chain = steps ({ "fx.rotary" });
          if (d.chance (0.5f))
              chain.insert (chain.begin(), makeEffectStep ("fx.drive"));
          return chain;
      } },
    { "Jet Echo", "Adds a Flanger into a Stereo Delay in front of Audio Out.",
      [] (Dice&) { return steps ({ "fx.flanger", "fx.crossdelay" }); } },
    { "Wah", "Adds an envelope-following Auto Wah, and sometimes a Chorus after it, in front of Audio Out.",
      [] (Dice& d) {
          auto chain = steps ({ "fx.wah" });
          // Appended at the end, unlike the inserts at the front in the rows above, so the chorus
          // works on the filtered sound.
          if (d.chance (0.5f))
              chain.push_back (makeEffectStep ("fx.chorus"));
          return chain;
      } },
};
} // namespace

Step makeEffectStep (const juce::String& typeId)
{
    // A type without a row still gives a usable step. Its recipe is empty, and the insert code
    // then adds the module and leaves its settings as they are.
    for (auto& row : recipeRows)
        if (typeId == row.type)
        {
            const RecipeBody body = row.body;
            // The lambda keeps only the function pointer. The Recipe is made afresh for each call
            // because it holds references to the sketch and the dice of that call.
            return { typeId, [body] (PatchSketch& s, int id, Dice& d) {
                        Recipe r { s, id, d };
                        body (r);
                    } };
        }
    return { typeId, {} };
}

juce::StringArray getEffectRecipeTypes()
{
    juce::StringArray types;
    for (auto& row : recipeRows)
        types.add (row.type);
    return types;
}

std::vector<Step> pickSteps (const std::vector<Step>& candidates, int k, Dice& dice)
{
    // Shuffles the indices, keeps the first k and sorts those, so the choice is random while the
    // steps keep the order of the candidates. If 4 candidates shuffle to 3, 1, 0, 2 and k is 2,
    // then 3 and 1 are kept and returned as 1, 3.
    const int n = (int) candidates.size();
    std::vector<int> order ((size_t) n);
    std::iota (order.begin(), order.end(), 0);
    // Each position swaps with one at or below it, itself included, which makes all orders equally
    // likely with fair dice. This takes n - 1 draws whatever k is.
    for (int i = n - 1; i >= 1; --i)
        std::swap (order[(size_t) i], order[(size_t) dice.nextInt (i + 1)]);
    // A negative k gives an empty result, and a k above the number of candidates gives all of
    // them.
    order.resize ((size_t) juce::jlimit (0, n, k));
    std::sort (order.begin(), order.end());
    std::vector<Step> picked;
    for (int i : order)
        picked.push_back (candidates[(size_t) i]);
    return picked;
}

StepList getEffectStepList (const juce::String& toolName)
{
    for (auto& row : stepListRows)
        if (toolName == row.name)
            return row.build;
    // An unknown name gives an empty function. makeEffectTool accepts that and the tool then adds
    // nothing.
    return {};
}

juce::StringArray getEffectStepListNames()
{
    juce::StringArray names;
    for (auto& row : stepListRows)
        names.add (row.name);
    return names;
}

int findAudioOutModule (const BrimvaleZuzaderAudioProcessor& processor)
{
    // With several Audio Outs the first one in id order is used, so a chain goes in front of that
    // one and the others keep their cables.
    for (int id : processor.getModuleIds())
        if (auto* m = processor.findModule (id); m != nullptr && m->info != nullptr && m->info->id == "io.audioOut")
            return id;
    return -1;
}

// Returns how many effects were placed. 0 means that there was no Audio Out, the chain was empty
// or no module could be added, and in each case the cables are as before.
int insertChainBeforeAudioOut (BrimvaleZuzaderAudioProcessor& processor, const std::vector<Step>& chain, Dice& dice)
{
    const int out = findAudioOutModule (processor);
    if (out < 0 || chain.empty())
        return 0;
    const auto* outModule = processor.findModule (out);
    // Copied before any module is added. The first effect takes the place of Audio Out, each
    // further one stands 300 to the right, and Audio Out follows last: from x = 900, two effects
    // stand at 900 and 1200 and the output moves to 1500.
    const int x0 = outModule->x, y0 = outModule->y;

    // The feeds are taken off only once the first effect stands, so a chain
    // none of whose types can be added leaves the patch sounding as it was.
    std::vector<Cable> feeds;
    // Copies of the cables are kept, not their indices, because removing one shifts the indices of
    // those behind it.
    for (int i = (int) processor.cables.size() - 1; i >= 0; --i)
        if (processor.cables[(size_t) i].toModule == out && processor.cables[(size_t) i].toSocket == "audioIn")
            feeds.push_back (processor.cables[(size_t) i]);

    PatchSketch sketch (processor);
    int x = x0, prev = -1, added = 0;
    std::vector<int> placed;
    for (auto& step : chain)
    {
        // The column given here does not matter, since the position is set a few lines below.
        const int id = sketch.add (step.type, 0);
        // A step that cannot be added makes no draws and leaves no hole: x and prev move on only
        // for modules that stand, so the next effect connects to the last one placed.
        if (id < 0)
            continue;
        if (step.recipe)
            step.recipe (sketch, id, dice);
        processor.setModulePosition (id, x, y0);
        placed.push_back (id);
        x += 300;
        // The first effect that stands takes over everything that fed Audio Out. Several feeds all
        // go into its one input and are carried through the chain together.
        if (prev < 0)
        {
            for (auto& feed : feeds)
            {
                auto& cables = processor.cables;
                // Looked up by value each time because the previous removal moved the indices. A
                // cable that is no longer there is passed over.
                if (auto it = std::find (cables.begin(), cables.end(), feed); it != cables.end())
                    processor.removeCable ((int) std::distance (cables.begin(), it));
            }
            for (auto& feed : feeds)
                processor.addCable (feed.fromModule, feed.fromSocket, id, "audioIn");
        }
        else
        {
            processor.addCable (prev, "audioOut", id, "audioIn");
        }
        prev = id;
        ++added;
    }
    // prev is still -1 when no step could be added. Audio Out then stays where it was, with its
    // cables.
    if (prev >= 0)
    {
        processor.addCable (prev, "audioOut", out, "audioIn");
        processor.setModulePosition (out, x, y0);
        // Audio Out joins the list so that it is spaced together with the new cards and does not
        // end up under one of them.
        placed.push_back (out);
        processor.placeCardsApart (placed);
    }
    return added;
}

EffectRecipe withScaleMatrix (EffectRecipe recipe, int row)
{
    // Runs the wrapped recipe first and writes the scale afterwards, so the scale wins if both set
    // the same parameter. Writing it takes no draw, so the other settings for a seed are the same
    // for every scale. The recipe is held by value and may be empty.
    return [recipe = std::move (recipe), row] (PatchSketch& sketch, int id, Dice& dice) {
        if (recipe)
            recipe (sketch, id, dice);
        // A row outside the table is pulled to its nearest end: -3 uses row 0 and 12 uses row 11.
        const auto& scale = retunerScales[juce::jlimit (0, 11, row)];
        // The twelve values go to the parameters "matrix0" to "matrix11".
        for (int i = 0; i < 12; ++i)
            setSketchParam (sketch, id, "matrix" + juce::String (i), (float) scale.row[i]);
    };
}

int addScaleLockedSpectralLock (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int row)
{
    // The seed decides the settings and row decides the scale, so the two can be varied
    // independently. With a chain of one step the result is 1 if it was placed and 0 if not.
    Dice dice (seed);
    auto step = makeEffectStep ("fx.spectrallock");
    step.recipe = withScaleMatrix (step.recipe, row);
    return insertChainBeforeAudioOut (processor, { step }, dice);
}

PatchTool makeEffectTool (const juce::String& name, const juce::String& description, StepList steps)
{
    PatchTool tool;
    // The id is made from the name, so changing the name also changes the id by which the tool is
    // known.
    tool.id = "add." + name;
    tool.name = name;
    tool.description = description;
    tool.apply = [name, steps = std::move (steps)] (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed) {
        // The same dice choose the chain and then set its modules, so one seed fixes both.
        // Separate dice here would change the sound of every seed.
        Dice dice (seed);
        const auto chain = steps ? steps (dice) : std::vector<Step>();
        // Nothing added (no Audio Out, no type available): no label to append.
        return insertChainBeforeAudioOut (processor, chain, dice) > 0 ? name : juce::String();
    };
    return tool;
}

std::vector<PatchTool> makeEffectTools()
{
    std::vector<PatchTool> tools;
    // Follows the order of the table, so moving a row moves its tool in the list.
    for (auto& row : stepListRows)
        tools.push_back (makeEffectTool (row.name, row.description, row.build));
    return tools;
}
} // namespace brimvale::presets
