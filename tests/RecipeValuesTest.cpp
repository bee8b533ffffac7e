// The values the seeded recipes write, against the recipes' own tables: each
// case replays the recipe's draws on a dice of its own (same salt, same order)
// and writes down, card by card, the type and every value the recipe states.
// The built patch must hold exactly those cards, in that order, with those
// values (numbers limited to the parameter's range, as the sketch does).

#include "GeneratorTestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/GeneratorSupport.h"
#include "generators/PatchSketch.h"
#include "generators/VaporizationPadPatch.h"
#include "engine/HostedPlugins.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "modules/osc/WarpOscModule.h"
#include "generators/Recipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <optional>
#include <variant>

using namespace brimvale;
using namespace brimvale::presets;

namespace
{
// One expected card. Values are kept as a list and each entry is compared with the knob on its
// own, so a parameter set twice to different numbers would fail on one of them.
struct Card
{
    juce::String type;
    // A float is compared as a number, a string as the name of one of the parameter's options.
    std::vector<std::pair<juce::String, std::variant<float, juce::String>>> values;
    // Where the recipe places the card, when it places it itself.
    std::optional<juce::Point<int>> at {};
    // A check of what the card holds beyond its values.
    std::function<void (ModuleInstance&)> holds {};

    // Returns the card itself so that calls can be chained. Many chains draw from the dice in
    // their arguments: since C++17 a chain is evaluated from left to right, so the written order
    // is the order of the draws.
    Card& set (const juce::String& param, float v)
    {
        values.push_back ({ param, v });
        return *this;
    }
    // The option is stated by name, not by index, and expectSheet looks it up in the parameter's
    // own list, ignoring case.
    Card& choose (const juce::String& param, const juce::String& option)
    {
        values.push_back ({ param, option });
        return *this;
    }
};

// A modulation link the recipe makes, between two cards of the sheet.
struct Link
{
    // The ends are positions in the sheet's card list, not module ids. expectSheet translates them
    // through the patch's modules, which stand in the same order.
    size_t from;
    juce::String port;
    size_t to;
    juce::String param;
    float depth;
};

// A cable between two cards of the sheet (into a port, or into a legacy
// input that the patch turns into a link to the parameter of that name).
struct Wire
{
    // As in Link, the ends are card positions and not ids.
    size_t from;
    juce::String fromPort;
    size_t to;
    juce::String toPort;
};

// What a recipe should build: its cards in order, its links and its label.
struct Sheet
{
    // The seed comes in already salted. Room for 256 cards is reserved because add returns into
    // code that holds Card references: a growing vector would move its elements and leave those
    // references dangling.
    explicit Sheet (std::uint32_t salted) : d (salted) { cards.reserve (256); }

    // The sheet's own dice. It must take exactly as many draws as the recipe, in the same order;
    // one too many or too few shifts every value drawn after it.
    Dice d;
    // Needed beside the dice because the hosted cards roll their programs from this number
    // directly.
    std::uint32_t seed = 0; // the recipe's own seed, unsalted
    std::vector<Card> cards;
    std::vector<Link> links;
    std::vector<Wire> wires;
    // When set, the number of cables is compared too, so a cable the sheet does not know fails the
    // test. Otherwise extra cables go unnoticed.
    bool everyWire = false; // the wires are all the patch's cables
    juce::String label;

    float u() { return d.nextFloat(); }
    float range (float lo, float hi) { return d.range (lo, hi); }
    bool chance (float p) { return d.chance (p); }
    // Used below to index tables of n entries, so the result has to lie between 0 and n - 1.
    int pick (int n) { return d.nextInt (n); }
    // The index, so a later step can still write to the card.
    size_t add (const juce::String& type)
    {
        cards.push_back ({ type, {} });
        // The position of the card just added. Callers that do not keep it use cards.size() - 1
        // instead, which is right only until the next add.
        return cards.size() - 1;
    }
    void wire (size_t from, const juce::String& fromPort, size_t to, const juce::String& toPort)
    {
        wires.push_back ({ from, fromPort, to, toPort });
    }
    // A card added to a chain of audio effects: cabled behind the last one.
    void chain (size_t& last, size_t next)
    {
        // The last card is taken by reference and moved on, so successive calls build one line:
        // voice to shaper, shaper to delay, and so on.
        wire (last, "audioOut", next, "audioIn");
        last = next;
    }
    // The index is not checked; it must come from an earlier add.
    Card& operator[] (size_t i) { return cards[i]; }
};

// Compares a built patch with its sheet, card by card in order, then the cables and links. A
// failed ASSERT leaves only this function, so the caller has to look at HasFailure itself.
void expectSheet (BrimvaleZuzaderAudioProcessor& p, const Sheet& sheet, const juce::String& built)
{
    EXPECT_EQ (built, sheet.label);
    // Must stop here on a mismatch, because everything below uses one index for both lists.
    ASSERT_EQ (p.modules.size(), sheet.cards.size()) << built;
    for (size_t i = 0; i < sheet.cards.size(); ++i)
    {
        const auto& want = sheet.cards[i];
        auto& m = *p.modules[i];
        // With another type in this place the parameter names below would mean nothing, so the
        // comparison ends here.
        ASSERT_EQ (m.info->id, want.type) << "card " << i;
        if (want.at)
            EXPECT_EQ (juce::Point<int> (m.x, m.y), *want.at) << want.type << " card " << i;
        if (want.holds)
            want.holds (m);
        for (auto& [param, value] : want.values)
        {
            SCOPED_TRACE (want.type + " " + param);
            auto* info = m.info->findParam (param);
            // Parameters the type does not list are legacy values. The -12345 handed in is a
            // number no sheet states, so it cannot pass for an expected value by chance.
            if (info == nullptr)
            {
                // A value kept for a legacy input's link depth, not a knob.
                EXPECT_FLOAT_EQ (m.module->getLegacyParamValue (param, -12345.0f), std::get<float> (value));
                continue;
            }
            const float knob = m.module->getKnobValue (param);
            if (auto* option = std::get_if<juce::String> (&value))
            {
                // The knob holds the option's index. Both bounds are checked first because the
                // next line uses it to read the option's name.
                ASSERT_GE ((int) knob, 0);
                ASSERT_LT ((int) knob, info->options.size());
                EXPECT_TRUE (info->options[(int) knob].equalsIgnoreCase (*option)) << info->options[(int) knob];
            }
            else
            {
                // Sheets state values as drawn. A value beyond the parameter's range is expected
                // at the limit: 30 on a knob that ends at 24 must read 24.
                const float v = juce::jlimit (info->min, info->max, std::get<float> (value));
                // The tolerance is relative above 1 and absolute below: 1.2 at 12000, but 0.0001
                // at 0.5.
                EXPECT_NEAR (knob, v, 1.0e-4f * juce::jmax (1.0f, std::abs (v)));
            }
        }
    }
    for (auto& w : sheet.wires)
    {
        // Card positions become module ids here, since cables name their ends by id.
        const int from = p.modules[w.from]->id, to = p.modules[w.to]->id;
        bool found = false;
        // A wire may be found among the port cables or among the parameter cables: a legacy input
        // has become a link to the parameter of that name.
        for (auto& c : p.cables)
            found |= c.fromModule == from && c.fromSocket == w.fromPort && c.toModule == to && c.toSocket == w.toPort;
        for (auto& c : p.paramCables)
            found |= c.fromModule == from && c.fromSocket == w.fromPort && c.toModule == to && c.param == w.toPort;
        EXPECT_TRUE (found) << sheet.cards[w.from].type << " " << w.fromPort << " -> " << sheet.cards[w.to].type << " " << w.toPort;
    }
    // Links are counted along with the wires because they are parameter cables too. With each
    // stated cable found above, equal totals rule out extra ones.
    if (sheet.everyWire)
        EXPECT_EQ (p.cables.size() + p.paramCables.size(), sheet.wires.size() + sheet.links.size());
    for (auto& link : sheet.links)
    {
        SCOPED_TRACE (sheet.cards[link.to].type + " " + link.param);
        // Links are looked for by both ends, the output port and the parameter; the depth is
        // compared afterwards, so a wrong depth is reported as such and not as a missing link.
        const ParamCable* found = nullptr;
        for (auto& c : p.paramCables)
            if (c.fromModule == p.modules[link.from]->id && c.fromSocket == link.port && c.toModule == p.modules[link.to]->id
                && c.param == link.param)
                found = &c;
        ASSERT_NE (found, nullptr);
        EXPECT_NEAR (found->depth, link.depth, 1.0e-5f);
    }
}

// "Random" stands twice, which gives it two chances in five.
const char* const arpModes[] = { "Up", "Up/Down", "Random", "Random", "As Played" };

// Declared ahead because acidFree calls both before their definitions.
void acidArp (Sheet& r);
void acidChain (Sheet& r, size_t voice);

// The acid engine's free variant: the acid voice played from the keys.
void acidFree (Sheet& r)
{
    // The voice is card 0, followed by the arpeggiator if there is one, then the effects and the
    // output.
    const auto voice = r.add ("osc.acid303");
    r[voice].choose ("wave", r.chance (0.3f) ? "Square" : "Saw").choose ("voiceMode", "Mono");
    r[voice].set ("cutoff", r.range (12, 55)).set ("resonance", r.range (55, 95)).set ("envMod", r.range (35, 90));
    r[voice].set ("decay", r.range (15, 70)).set ("accent", r.range (45, 100)).set ("slide", r.range (45, 90));
    r[voice].set ("volume", 0).choose ("play", "Free").set ("accVel", r.range (90, 112));
    // Drawn before any effect, so the arpeggiator's draws come ahead of the chain's. warpAcid does
    // it the other way round.
    const bool line = r.chance (0.5f);
    if (line)
    {
        acidArp (r);
        // The arpeggiator is the card just added, hence the last position. Its cable runs back to
        // the voice although it comes later in the list.
        r.wire (r.cards.size() - 1, "midiOut", voice, "midiIn");
    }
    acidChain (r, voice);
    r.label = line ? "303 Acid Line" : "303 Acid Bass";
}

// The effects behind the acid voice, into the output.
void acidChain (Sheet& r, size_t voice)
{
    // The acid sheets state all of their cables, so the total can be checked as well.
    r.everyWire = true;
    size_t last = voice;
    // The chance is drawn whether or not the card follows. Only a card that is added takes the
    // further draws for its values.
    if (r.chance (0.7f))
    {
        r[r.add ("fx.waveshaper")].set ("drive", r.range (1.5f, 7)).set ("out", 0.7f).set ("dryWet", r.range (35, 90));
        r.chain (last, r.cards.size() - 1);
    }
    if (r.chance (0.6f))
    {
        // The position is kept because the reference is used for the values and the position for
        // the cable.
        const auto at = r.add ("fx.delay");
        auto& delay = r[at];
        delay.choose ("timeL", r.chance (0.5f) ? "1/8" : "1/16").choose ("timeR", r.chance (0.5f) ? "1/8" : "1/4");
        delay.set ("feedback", r.range (0.2f, 0.5f)).set ("highPass", r.range (250, 700)).set ("dryWet", r.range (10, 26));
        r.chain (last, at);
    }
    if (r.chance (0.35f))
    {
        r[r.add ("fx.reverb")].set ("roomSize", r.range (25, 55)).set ("decay", r.range (0.6f, 1.6f)).set ("dryWet", r.range (8, 18));
        r.chain (last, r.cards.size() - 1);
    }
    r[r.add ("io.audioOut")].set ("level", 0.8f);
    // The output is chained behind whichever effect came last, or straight behind the voice when
    // none was rolled.
    r.chain (last, r.cards.size() - 1);
}

// The acid arpeggiator both acid voices may take.
void acidArp (Sheet& r)
{
    // Adds the card only. The caller cables it, as the two acid voices take their notes at
    // different ports.
    auto& arp = r[r.add ("util.arp")];
    arp.choose ("division", r.chance (0.85f) ? "1/16" : "1/8").choose ("mode", arpModes[r.pick (5)]);
    arp.set ("octaves", r.chance (0.75f) ? 2.0f : 3.0f).set ("gate", r.range (45, 95));
    // The amount is drawn only when the chance succeeds, so swing costs two draws or one.
    arp.set ("swing", r.chance (0.4f) ? r.range (10, 30) : 0.0f);
}

// The warp oscillator dressed as an acid voice.
void warpAcid (Sheet& r)
{
    // Drawn before the first card although it is used only at the oscillator's shape. Moving it
    // there would shift every envelope value.
    const bool bright = r.chance (0.3f);
    r.everyWire = true;
    // The fixed cards come out as 0 for the amp envelope, 1 for the filter envelope, 2 for
    // velocity, 3 for the oscillator and 4 for the ladder filter.
    const auto ampAt = r.add ("util.adsr");
    auto& amp = r[ampAt];
    amp.set ("attack", r.range (1, 3)).set ("decay", r.range (300, 1400)).set ("sustain", r.range (0.55f, 0.9f));
    amp.set ("release", r.range (15, 60));
    const auto filterEnvAt = r.add ("util.adsr");
    auto& filterEnv = r[filterEnvAt];
    filterEnv.set ("attack", 1).set ("decay", r.range (110, 520)).set ("sustain", r.range (0, 0.12f));
    filterEnv.set ("release", r.range (30, 120));
    // No value is stated for this card. Its position, 2, is written out in the link to the
    // ladder's cutoff below, so it must not move.
    r.add ("util.velocity");
    const auto oscAt = r.add ("osc.warp");
    auto& osc = r[oscAt];
    osc.set ("shape", bright ? 75.0f : 50.0f).set ("unison", 1).set ("voices", 1).set ("glide", r.range (35, 90));
    osc.set ("volume", 0.8f).set ("transpose", r.chance (0.5f) ? -12.0f : 0.0f).choose ("morphType", "None");
    // The envelopes stand outside the audio line, so they are wired by position and leave last
    // alone.
    r.wire (ampAt, "modOut", oscAt, "envIn");
    const auto ladderAt = r.add ("filter.ladder");
    auto& ladder = r[ladderAt];
    ladder.choose ("mode", "24dB LP").set ("cutoff", r.range (180, 650)).set ("resonance", r.range (0.72f, 0.93f));
    ladder.set ("drive", r.range (1.3f, 2.6f)).set ("modDepth", r.range (50, 85)).set ("outputVolume", 1);
    r.wire (oscAt, "audioOut", ladderAt, "audioIn");
    r.wire (filterEnvAt, "modOut", ladderAt, "cutoffMod");
    // The ladder is still the last card here. The link has to be recorded before the next add, or
    // cards.size() - 1 would name another card.
    r.links.push_back ({ 2, "modOut", r.cards.size() - 1, "cutoff", r.range (0.015f, 0.035f) });
    size_t last = ladderAt;
    r[r.add ("util.polysum")].set ("amount", 0);
    r.chain (last, r.cards.size() - 1);
    if (r.chance (0.75f))
    {
        r[r.add ("fx.waveshaper")].set ("drive", r.range (2, 9)).set ("out", 0.7f).set ("dryWet", r.range (45, 100));
        r.chain (last, r.cards.size() - 1);
    }
    if (r.chance (0.6f))
    {
        const auto at = r.add ("fx.delay");
        auto& delay = r[at];
        delay.choose ("timeL", r.chance (0.5f) ? "1/8" : "1/4").choose ("timeR", r.chance (0.5f) ? "1/8" : "1/4");
        delay.set ("feedback", r.range (0.2f, 0.5f)).set ("highPass", r.range (250, 700)).set ("dryWet", r.range (12, 30));
        r.chain (last, at);
    }
    if (r.chance (0.35f))
    {
        r[r.add ("fx.reverb")].set ("roomSize", r.range (25, 55)).set ("decay", r.range (0.6f, 1.6f)).set ("dryWet", r.range (8, 18));
        r.chain (last, r.cards.size() - 1);
    }
    // Drawn after all effects, unlike in acidFree, so the arpeggiator sits between the last effect
    // and the output.
    const bool line = r.chance (0.5f);
    if (line)
    {
        acidArp (r);
        // last is left untouched, so the output below is cabled behind the last effect and not
        // behind the arpeggiator.
        r.wire (r.cards.size() - 1, "midiOut", oscAt, "addMidiIn");
    }
    // The level depends on line and takes no draw.
    r[r.add ("io.audioOut")].set ("level", line ? 1.0f : 0.75f);
    r.chain (last, r.cards.size() - 1);
    r.label = line ? "303 Acid Line" : "303 Acid Bass";
}

// The acid voice on its own grid; the pattern itself comes from a dice of its own.
void acidPattern (Sheet& r)
{
    // Begins with the same draws as acidFree up to the slide, then goes its own way with the
    // grid's settings.
    const auto voice = r.add ("osc.acid303");
    r[voice].choose ("wave", r.chance (0.3f) ? "Square" : "Saw").choose ("voiceMode", "Mono");
    r[voice].set ("cutoff", r.range (12, 55)).set ("resonance", r.range (55, 95)).set ("envMod", r.range (35, 90));
    r[voice].set ("decay", r.range (15, 70)).set ("accent", r.range (45, 100)).set ("slide", r.range (45, 90));
    r[voice].set ("volume", 0).choose ("play", "Grid");
    // One bar for 55 per cent. The second chance is drawn only for the rest and splits it into 27
    // per cent for two bars and 18 for four.
    const int bars = r.chance (0.55f) ? 1 : (r.chance (0.6f) ? 2 : 4);
    // The tempo is rounded to a whole number after the draw.
    r[voice].set ("bars", (float) bars).set ("tempo", std::nearbyint (r.range (118, 140)));
    const int transposes[] = { -5, -3, 2, 5, 7 };
    // Six in ten stay at 0 and take no second draw; the others pick one of the five steps.
    r[voice].set ("transpose", r.chance (0.6f) ? 0.0f : (float) transposes[r.pick (5)]);
    if (r.chance (0.35f))
        r[voice].set ("swing", r.range (15, 45));
    r[voice].set ("running", 1);
    acidChain (r, voice);
    r.label = "303 Acid Pattern";
}

// The Psychill lines: 0 bass, 1 lead, 2 arp.
void psy (Sheet& r, int variant)
{
    // Any variant but 0 and 1 is treated as the arp.
    const bool bass = variant == 0, lead = variant == 1;
    auto& amp = r[r.add ("util.adsr")];
    // The u() * span + low form gives low up to low + span: 400 to 1200 for the lead's decay, 110
    // to 260 for the others.
    amp.set ("attack", 1).set ("decay", lead ? r.u() * 800 + 400 : r.u() * 150 + 110);
    amp.set ("sustain", lead ? r.u() * 0.35f + 0.5f : r.u() * 0.25f).set ("release", r.u() * 30 + 15);
    auto& filterEnv = r[r.add ("util.adsr")];
    filterEnv.set ("attack", 1).set ("decay", bass ? r.u() * 95 + 55 : r.u() * 230 + 90);
    // Only the lead draws a sustain. Bass and arp have 0 and take no draw for it.
    filterEnv.set ("sustain", lead ? r.u() * 0.2f + 0.1f : 0.0f).set ("release", 40);
    auto& osc = r[r.add ("osc.warp")];
    osc.set ("shape", r.u() < 0.75f ? 50.0f : 75.0f).set ("unison", lead ? 3.0f : 1.0f).set ("detune", r.u() * 10 + 8);
    osc.set ("voices", 1).set ("glide", lead ? r.u() * 50 + 20 : 0.0f).set ("volume", 0.8f);
    osc.set ("transpose", bass ? -12.0f : (lead ? 12.0f : 0.0f)).choose ("morphType", "None");
    // One draw decides, and two more follow for the mode and the amount when it succeeds.
    if (r.u() < 0.35f)
        osc.choose ("warpMode", r.u() < 0.5f ? "Sync" : "Bend").set ("warp", r.u() * 35 + 10);
    auto& filter = r[r.add ("filter.ladder")];
    filter.choose ("mode", "24dB LP").set ("cutoff", bass ? r.u() * 210 + 110 : r.u() * 640 + 260);
    filter.set ("resonance", bass ? r.u() * 0.27f + 0.55f : r.u() * 0.17f + 0.78f).set ("drive", r.u() * 1.6f + 1.6f);
    filter.set ("modDepth", r.u() * 35 + 55).set ("outputVolume", 1);
    r[r.add ("util.polysum")].set ("amount", 0);
    // The threshold depends on the variant, but the draw is taken in all three.
    if (r.u() < (bass ? 0.5f : 0.8f))
        r[r.add ("fx.waveshaper")].set ("drive", r.u() * 5 + 2).set ("out", 0.7f).set ("dryWet", r.u() * 50 + 40);
    // The bass skips this block with no draw at all, so its dice go straight on to the reverb.
    if (! bass)
    {
        if (r.u() < 0.6f)
        {
            auto& wah = r[r.add ("fx.wah")];
            wah.choose ("mode", "Auto").set ("low", r.u() * 200 + 320).set ("high", r.u() * 1200 + 1600);
            wah.set ("resonance", r.u() * 4.5f + 3.5f).set ("sens", r.u() * 35 + 45).set ("attack", r.u() * 16 + 4);
            wah.set ("release", r.u() * 280 + 120).set ("mix", r.u() * 30 + 70);
        }
        auto& delay = r[r.add ("fx.delay")];
        delay.choose ("timeL", r.u() < 0.5f ? "1/8" : "1/16").choose ("timeR", "1/8");
        delay.set ("feedback", r.u() * 0.25f + 0.25f).set ("highPass", r.u() * 500 + 300).set ("dryWet", r.range (15, 32));
    }
    // The lead has its reverb in any case, and the short circuit means that it takes no draw for
    // it. Swapping the two conditions would put the lead's later draws out of step.
    if (lead || r.u() < 0.3f)
    {
        auto& reverb = r[r.add ("fx.reverb")];
        reverb.set ("roomSize", r.u() * 35 + 35).set ("decay", r.u() * 1.8f + 1.2f);
        reverb.set ("dryWet", bass ? r.u() * 5 + 5 : r.u() * 12 + 14);
    }
    if (! lead)
    {
        auto& arp = r[r.add ("util.arp")];
        const char* const modes[] = { "Up", "Up/Down", "Random" };
        // The bass plays the keys in order and draws no mode; the arp picks one of three.
        arp.choose ("division", "1/16").choose ("mode", bass ? "As Played" : modes[r.pick (3)]);
        arp.set ("octaves", bass ? 1.0f : 2.0f).set ("gate", bass ? r.u() * 20 + 45 : r.u() * 40 + 50);
    }
    r[r.add ("io.audioOut")].set ("level", lead ? 0.7f : 0.9f);
    r.label = bass ? "Psy Rolling Bass" : (lead ? "Psy Squelch Lead" : "Psy Acid Arp");
}

using Envelope = std::array<float, 8>;

void dxOperator (Card& op, float coarse, float fine, float level, int detune, float velSens, float feedback, const Envelope& env)
{
    op.set ("coarse", coarse).set ("fine", fine).set ("level", level);
    // The options are written with a sign above zero: -2 gives "-2", 0 gives "0" and 2 gives "+2".
    op.choose ("detune", detune < 1 ? juce::String (detune) : "+" + juce::String (detune));
    op.set ("velSens", velSens).set ("feedback", feedback);
    // An Envelope lists the four rates first and the four levels after them.
    const char* const names[] = { "r1", "r2", "r3", "r4", "l1", "l2", "l3", "l4" };
    for (size_t i = 0; i < 8; ++i)
        op.set (names[i], env[i]);
}

// Modulator, then the carrier at fine 0, level 99, its output halved.
void fmPair (Sheet& r, const Envelope& carrier, float modCoarse, float modFine, float modLevel, const Envelope& modulator,
             int detune, float velSens, float feedback, float carrierCoarse = 1)
{
    // The modulator is added first, so each pair takes two successive places in the patch. Both
    // operators share the detune; velocity sensitivity and feedback as passed go to the modulator
    // alone.
    dxOperator (r[r.add ("osc.dxop")], modCoarse, modFine, modLevel, detune, velSens, feedback, modulator);
    auto& c = r[r.add ("osc.dxop")];
    dxOperator (c, carrierCoarse, 0, 99, detune, 1, 0, carrier);
    c.choose ("com", "/2");
}

// The slow FM voices: 0 pad, 1 keys, 2 bell.
void slowFm (Sheet& r, int variant)
{
    r[r.add ("util.polysum")].set ("amount", 0.5f);
    // d[n] holds the n-th draw of the variant, counted from 1. Draws made by pick get no entry: in
    // the pad the tenth draw chooses the ratio, so d[10] is never read there.
    float d[16];
    if (variant == 0)
    {
        for (int i = 1; i <= 9; ++i)
            d[i] = r.u();
        const Envelope carrier { d[1] * 20 + 22, d[2] * 12 + 18, 25, d[3] * 12 + 28, 99, d[4] * 8 + 88, d[5] * 8 + 85, 0 };
        // The first rate is the carrier's less up to 10. With d[1] and d[6] at 0.5 the carrier has
        // 32 and the modulator 27.
        const Envelope modulator { (d[1] * 20 + 22) - d[6] * 10, d[7] * 13 + 15, 20, 35, 90, d[8] * 20 + 60, d[9] * 20 + 55, 0 };
        // Ratio 1 is listed twice and so comes up half the time.
        const int ratios[] = { 1, 2, 1, 3 };
        const float ratio = (float) ratios[r.pick (4)];
        // Drawn into variables first, because C++ leaves the order in which a call's arguments are
        // evaluated open. The level, d[12], also stands ahead of the feedback, d[11], in the call.
        d[11] = r.u(), d[12] = r.u();
        fmPair (r, carrier, ratio, 0, d[12] * 16 + 58, modulator, -2, 0, d[11] * 3);
        d[13] = r.u(), d[14] = r.u(), d[15] = r.u();
        // The second pair keeps the first pair's ratio half the time and otherwise takes 2. In
        // three cases out of ten its modulator has a fine value of 1.
        fmPair (r, carrier, d[15] < 0.5f ? ratio : 2.0f, d[14] < 0.3f ? 1.0f : 0.0f, d[13] * 18 + 52, modulator, 2, 0, 0);
    }
    else if (variant == 1)
    {
        for (int i = 1; i <= 6; ++i)
            d[i] = r.u();
        const Envelope carrier { 95, d[1] * 12 + 22, d[2] * 10 + 15, d[3] * 15 + 35, 99, d[4] * 13 + 75, 0, 0 };
        const Envelope modulator1 { 95, d[5] * 20 + 30, 25, 45, 99, d[6] * 20 + 40, 0, 0 };
        d[7] = r.u(), d[8] = r.u();
        fmPair (r, carrier, 1, 0, d[8] * 12 + 68, modulator1, -1, 3, d[7] * 4);
        // All three are taken before the envelope that uses d[9] and the call that uses the other
        // two.
        d[9] = r.u(), d[10] = r.u(), d[11] = r.u();
        const Envelope modulator2 { 99, d[9] * 15 + 60, 50, 60, 99, 0, 0, 0 };
        // The second modulator runs at 14 or 7, each half the time, with no feedback.
        fmPair (r, carrier, d[11] < 0.5f ? 14.0f : 7.0f, 0, d[10] * 13 + 45, modulator2, 1, 4, 0);
    }
    else
    {
        for (int i = 1; i <= 6; ++i)
            d[i] = r.u();
        const Envelope carrier { 99, d[1] * 10 + 24, d[2] * 8 + 14, d[3] * 12 + 22, 99, d[4] * 12 + 70, 0, 0 };
        const Envelope modulator { 99, d[5] * 12 + 28, 20, 30, 99, d[6] * 15 + 55, 0, 0 };
        // The two tables are read with one index, so their columns belong together: 3 goes with
        // 17, 1 with 41, 2 with 38 and 5 with 0.
        const float coarse[] = { 3, 1, 2, 5 }, fine[] = { 17, 41, 38, 0 };
        const int i = r.pick (4);
        d[8] = r.u();
        fmPair (r, carrier, coarse[i], fine[i], d[8] * 14 + 68, modulator, 0, 2, 0);
        d[9] = r.u(), d[10] = r.u();
        // The bell's second carrier runs at ratio 2.
        fmPair (r, carrier, d[10] < 0.5f ? 7.0f : 9.0f, 0, d[9] * 14 + 50, modulator, 3, 2, 0, 2);
    }
    // wet is drawn by the caller as an argument, which puts its draw ahead of the rate, depth and
    // spread drawn in here, though it is written last.
    const auto chorus = [&r] (float wet) {
        auto& c = r[r.add ("fx.chorus")];
        c.set ("rate", r.u() * 0.7f + 0.2f).set ("depth", r.u() * 30 + 30).set ("spread", r.u() * 40 + 60).set ("dryWet", wet);
    };
    // The pad has the chorus in any case. Only the keys draw a chance for it, and the bell draws
    // nothing here.
    if (variant == 0)
        chorus (r.u() * 20 + 25);
    else if (variant == 1 && r.u() < 0.5f)
        chorus (r.u() * 15 + 15);
    // Any variant but the Pad's 0 and the Keys' 1 is the Bell, always with a delay.
    const bool bell = variant != 0 && variant != 1;
    // The bell skips the chance through the short circuit; pad and keys draw it and get a delay in
    // four cases out of ten.
    if (bell || r.u() < 0.4f)
    {
        auto& delay = r[r.add ("fx.delay")];
        delay.choose ("timeL", "1/4").choose ("timeR", r.u() < 0.5f ? "1/2" : "1/8");
        delay.set ("feedback", r.u() * 0.25f + 0.25f).set ("highPass", r.u() * 500 + 300).set ("dryWet", r.range (10, 25));
    }
    auto& hall = r[r.add ("fx.smoothhall")];
    hall.set ("time", variant == 1 ? r.range (1.8f, 3.5f) : r.range (4, 8.5f)).set ("preDelay", r.u() * 50 + 10);
    hall.set ("highDamp", r.u() * 6000 + 5000).set ("dryWet", variant == 1 ? r.range (18, 30) : r.range (30, 48));
    r[r.add ("io.audioOut")].set ("level", 0.8f);
    // A variant of -1 ends up as the bell here too, which the case with the negative variant
    // relies on.
    r.label = variant == 0 ? "Slow FM Pad" : (variant == 1 ? "Slow FM Keys" : "Slow FM Bell");
}

// Writes all seven slots, with 0 in those beyond the list: { 3, 7, 10 } gives note1 to note3 those
// values and note4 to note7 a zero, so a leftover note would be caught.
void chordNotes (Sheet& r, const std::vector<int>& notes)
{
    auto& chord = r[r.add ("util.graphicmidiadd")];
    for (int slot = 1; slot <= 7; ++slot)
        chord.set ("note" + juce::String (slot), slot <= (int) notes.size() ? (float) notes[(size_t) slot - 1] : 0.0f);
}

void atmospheric (Sheet& r, const juce::String& role)
{
    // Note offsets, kept as named locals because chord below points at one of them and the bell's
    // label compares those pointers.
    const std::vector<int> m7 { 3, 7, 10 }, m9 { 3, 7, 10, 14 }, m11 { 3, 7, 10, 14, 17 }, m69 { 3, 7, 9, 14 },
        maj7 { 4, 7, 11 }, maj9 { 4, 7, 11, 14 }, dom9 { 4, 10, 14 }, low { -12, 7, 10, 15, 14 };
    r[r.add ("util.polysum")].set ("amount", 0.5f);
    // Stays null when the patch gets no chord card. That also decides the output level at the end.
    const std::vector<int>* chord = nullptr;
    if (role == "Pad")
    {
        auto& env = r[r.add ("util.adsr")];
        env.set ("attack", r.u() * 1300 + 500).set ("decay", r.u() * 2500 + 1500);
        env.set ("sustain", r.u() * 0.25f + 0.7f).set ("release", r.u() * 3000 + 2500);
        auto& warp = r[r.add ("osc.warp")];
        // A second draw for the shape is made only when the first misses 0.6. The unison is 5, 6
        // or 7.
        warp.set ("shape", r.u() < 0.6f ? 50.0f : r.u() * 20 + 20).set ("unison", (float) (5 + r.pick (3)));
        warp.set ("detune", r.u() * 16 + 12).set ("spread", 100).set ("volume", 0.6f).choose ("morphType", "None");
        r[r.add ("util.lfo")].set ("rate", r.u() * 0.19f + 0.06f).choose ("waveform", "Triangle");
        auto& svf = r[r.add ("filter.svf")];
        svf.choose ("mode", "Lowpass").set ("cutoff", r.u() * 1700 + 900).set ("resonance", r.u() * 0.25f + 0.1f);
        svf.set ("modDepth", r.u() * 18 + 12);
        // The null entry makes one pad in five go without a chord; the pick is drawn all the same.
        const std::vector<int>* lists[] = { &m9, &m11, &maj9, &low, nullptr };
        chord = lists[r.pick (5)];
        r.label = "Atmospheric Pad";
    }
    else if (role == "Bell")
    {
        float d[8];
        for (int i = 1; i <= 7; ++i)
            d[i] = r.u();
        const Envelope carrier { 99, d[1] * 10 + 26, d[2] * 8 + 16, d[3] * 10 + 24, 99, d[4] * 12 + 72, 0, 0 };
        const Envelope modulator { 99, d[5] * 12 + 30, 22, 30, 99, d[6] * 18 + 50, 0, 0 };
        fmPair (r, carrier, 3, 17, d[7] * 12 + 66, modulator, -1, 3, 0);
        // Taken in order before the call, because the call uses d9 for the level before d8 for the
        // feedback.
        const float d8 = r.u(), d9 = r.u();
        fmPair (r, carrier, 1, 0, d9 * 10 + 60, modulator, 2, 2, d8 * 3);
        const std::vector<int>* lists[] = { &maj7, &m7, &maj9, &m9, &dom9 };
        chord = lists[r.pick (5)];
        // Tells the chords apart by address: maj7 and maj9 give the Maj7 label, the other three
        // the 7th label.
        r.label = chord == &maj7 || chord == &maj9 ? "Atmospheric Maj7 Bell" : "Atmospheric 7th Bell";
    }
    else
    {
        float d[11];
        for (int i = 1; i <= 9; ++i)
            d[i] = r.u();
        const Envelope carrier { 96, d[1] * 8 + 24, d[2] * 6 + 18, d[3] * 15 + 40, 99, d[4] * 10 + 78, 0, 0 };
        const Envelope modulator1 { 95, d[5] * 12 + 34, 25, 55, 99, d[6] * 13 + 55, 0, 0 };
        const Envelope modulator2 { 99, d[7] * 12 + 62, 50, 60, 99, 0, 0, 0 };
        fmPair (r, carrier, 1, 0, d[9] * 9 + 70, modulator1, -1, 4, d[8] * 3);
        // Drawn after the first pair and just before the second. add itself takes no draw, so only
        // its place among the draws counts.
        d[10] = r.u();
        fmPair (r, carrier, 14, 0, d[10] * 10 + 50, modulator2, 1, 5, 0);
        // The Chord role has its chord in any case and skips the draw; Keys draws, and goes
        // without one in three cases out of ten.
        if (role == "Chord" || r.u() < 0.7f)
        {
            const std::vector<int>* lists[] = { &m9, &m7, &m11, &m69, &low };
            chord = lists[r.pick (5)];
        }
        r.label = chord != nullptr ? "Atmospheric Minor Keys" : "Atmospheric E-Piano";
    }
    // The chord card follows the voice's cards and precedes every effect.
    if (chord != nullptr)
        chordNotes (r, *chord);

    const bool keys = role == "Keys" || role == "Chord";
    if (keys)
    {
        // Decides between two sets of further draws: a division and a depth for the LFO, or
        // sensitivity, attack and release for Auto. The mix comes last in both.
        const bool lfo = r.u() < 0.7f;
        auto& wah = r[r.add ("fx.wah")];
        wah.choose ("mode", lfo ? "LFO" : "Auto").set ("low", r.u() * 200 + 320).set ("high", r.u() * 1200 + 1600);
        wah.set ("resonance", r.u() * 4.5f + 3.5f);
        if (lfo)
        {
            const char* const divisions[] = { "1/1", "1/2", "1/2", "1/4." };
            wah.choose ("division", divisions[r.pick (4)]).set ("depth", r.u() * 35 + 60);
        }
        else
            wah.set ("sens", r.u() * 35 + 45).set ("attack", r.u() * 16 + 4).set ("release", r.u() * 280 + 120);
        wah.set ("mix", r.u() * 30 + 70);
        // Drawn before the chorus's other values although it is written to the card last.
        const float wet = r.u() * 20 + 20;
        auto& chorus = r[r.add ("fx.chorus")];
        chorus.set ("rate", r.u() * 0.7f + 0.2f).set ("depth", r.u() * 30 + 30).set ("spread", r.u() * 40 + 60);
        chorus.set ("dryWet", wet);
    }
    else if (role == "Pad")
        r[r.add ("fx.ensemble")].set ("mix", r.u() * 30 + 40);
    // Only the pad draws a chance for its delay; the other roles have one in any case.
    if (role != "Pad" || r.u() < 0.5f)
    {
        auto& delay = r[r.add ("fx.delay")];
        delay.choose ("timeL", "1/4").choose ("timeR", r.u() < 0.5f ? "1/8" : "1/2");
        delay.set ("feedback", r.u() * 0.25f + 0.25f).set ("highPass", r.u() * 500 + 300).set ("dryWet", r.range (10, 22));
    }
    auto& hall = r[r.add ("fx.smoothhall")];
    hall.set ("time", role == "Pad" ? r.range (5, 9.5f) : r.range (3, 6.5f)).set ("preDelay", r.u() * 50 + 10);
    hall.set ("highDamp", r.u() * 6000 + 5000).set ("dryWet", role == "Pad" ? r.range (35, 55) : r.range (25, 42));
    r[r.add ("fx.stereowidth")].set ("width", r.u() * 40 + 120).set ("bassMono", 150);
    const bool withChord = chord != nullptr;
    // Chosen from the role and the chord alone, without a draw. A patch with a chord is set lower
    // than one without.
    r[r.add ("io.audioOut")].set ("level", keys ? (withChord ? 1.1f : 1.5f) : (withChord ? 0.6f : 0.8f));
}

// The Spectra pad, for the values its two warp chord layers receive.
void spectra (Sheet& r, float amount)
{
    // Spreads evenly around base and scales the spread by amount: vary (260, 180) lies between 80
    // and 440 at 1 and is 260 at 0. The draw is made even at 0, so both kinds of pad use up the
    // dice here alike.
    const auto vary = [&r, amount] (float base, float spread) { return (2.0f * spread * r.u() - spread) * amount + base; };
    // Each row holds the notes of the two chord cards, seven at most for each, which is all that
    // chordNotes can write.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> voicings {
        { { -17, -12, 5, 12, 14, 17, 19 }, { -10, -3, 4, 9, 16, 21, 24 } },
        { { -12, -5, 7, 12, 14, 16, 19 }, { -17, 4, 9, 21, 24 } },
        { { -17, -12, 2, 7, 12, 14, 19 }, { -5, 9, 16, 21, 26 } },
        { { -12, -5, 5, 12, 14, 17, 21 }, { -17, 2, 9, 19, 24 } },
        { { -17, -12, 7, 9, 12, 16, 19 }, { -5, 4, 14, 21, 23 } },
    };
    // The reference pad takes the first row without drawing.
    const auto& voicing = voicings[(size_t) (amount > 0 ? r.pick (5) : 0)];
    auto& env = r[r.add ("util.adsr")];
    // At amount 1 attack and release cannot fall below 80 and 1200, so the floors of 30 and 800
    // come into play only at larger amounts.
    env.set ("attack", juce::jmax (30.0f, vary (260, 180))).set ("decay", 3000).set ("sustain", 1);
    env.set ("release", juce::jmax (800.0f, vary (2600, 1400)));
    // Harmonics 1..9 from their base levels; B sits up to 3 dB off A, in phase.
    const float baseLevels[] = { 0, -11, -13, -21, -15, -25, -36, -30, -40 };
    // Indexed by harmonic number; entry 0 keeps its zero, and the check below requires the
    // oscillator to hold zero there too.
    std::vector<std::complex<float>> a (10), b (10);
    for (int k = 1; k <= 9; ++k)
    {
        float level = baseLevels[k - 1], offset = 0.0f;
        // The first harmonic draws a phase only, so it stays at 0 dB. The other eight draw level,
        // offset and phase, which makes 25 draws in all.
        if (k >= 2)
        {
            level += vary (0, 4);
            offset = r.u() * 6 - 3;
        }
        // One phase for both spectra, so they differ in level only.
        const float phase = r.u() * juce::MathConstants<float>::twoPi;
        // Turns decibels into a magnitude: 0 dB gives 1 and -40 dB gives 0.01.
        a[(size_t) k] = std::polar (std::pow (10.0f, 0.05f * level), phase);
        b[(size_t) k] = std::polar (std::pow (10.0f, 0.05f * (level + offset)), phase);
    }
    // Copies both spectra, because the check runs from expectSheet long after this function's
    // locals are gone.
    const auto spectraHeld = [a, b] (ModuleInstance& m) {
        auto* warp = dynamic_cast<WarpOscModule*> (m.module.get());
        ASSERT_NE (warp, nullptr);
        for (auto [held, want] : { std::pair { &warp->getCustomA(), &a }, { &warp->getCustomB(), &b } })
        {
            // The oscillator may hold more harmonics than the sheet states; only the stated ones
            // are compared.
            ASSERT_GE (held->size(), want->size());
            EXPECT_EQ ((*held)[0], std::complex<float>());
            EXPECT_NEAR (std::abs ((*held)[1]), 1.0f, 1.0e-6f);
            for (size_t k = 1; k < want->size(); ++k)
                EXPECT_LT (std::abs ((*held)[k] - (*want)[k]), 1.0e-5f) << "harmonic " << k;
        }
    };
    // The declarators are evaluated in order, so the detune is drawn before the blend.
    const float detune = juce::jlimit (30.0f, 90.0f, vary (52, 14)), blend = juce::jlimit (40.0f, 100.0f, vary (70, 12));
    // Six to eight voices, or seven with no draw for the reference.
    const int unison = amount > 0 ? 6 + r.pick (3) : 7;
    r[r.add ("util.polysum")].set ("amount", 0.35f);
    // Adds a chord card and then its oscillator. The layers differ in notes and volume alone;
    // unison, detune, blend and both spectra are shared.
    const auto layer = [&] (const std::vector<int>& notes, float volume) {
        chordNotes (r, notes);
        auto& osc = r[r.add ("osc.warp")];
        osc.choose ("wave", "Custom").set ("shape", 0).set ("unison", (float) unison).set ("detune", detune);
        osc.set ("spread", 100).set ("blend", blend).set ("volume", volume).choose ("morphType", "None");
        osc.holds = spectraHeld;
    };
    layer (voicing.first, 0.7f);
    // The second layer sits about 7 dB lower: at exactly -7 the volume is 0.7 * 0.447, or roughly
    // 0.31.
    layer (voicing.second, 0.7f * std::pow (10.0f, 0.05f * vary (-7, 2)));
    r[r.add ("osc.noise")].choose ("type", "Pink").set ("level", vary (0.004f, 0.002f));
    // No value is stated for this card, so only its type and its place are checked.
    r.add ("util.volume");
    r[r.add ("util.polysum")].set ("amount", 0.5f);
    // Drawn once, outside the loop, so that both filters have the same cutoff.
    const float cutoff = vary (800, 150);
    for (int i = 0; i < 2; ++i)
        r[r.add ("filter.lowpass")].set ("cutoff", cutoff).set ("resonance", 0).choose ("slope", "24 dB/oct");
    auto& hall = r[r.add ("fx.smoothhall")];
    hall.set ("time", vary (4.5f, 1.5f)).set ("preDelay", vary (25, 15)).set ("highDamp", vary (5500, 1500));
    hall.set ("dryWet", vary (28, 8));
    r[r.add ("fx.stereowidth")].set ("width", vary (150, 15)).set ("bassMono", vary (70, 20));
    r[r.add ("io.audioOut")].set ("level", 0.3f);
    r.label = amount > 0 ? "Spectra Pad" : "Spectra Pad (Reference)";
}

// The multi-LFO block of the growl; a rolled shape takes one 32-bit draw.
void multiLfo (Sheet& r, bool retrigger)
{
    auto& lfo = r[r.add ("util.multilfo")];
    juce::String shape;
    if (retrigger)
    {
        const char* const shapes[] = { "Triangle", "Saw Up", "Hold Decay", "Stairs Down" };
        // Half the time the shape is rolled and no pick follows; otherwise one of the four named
        // shapes is picked.
        shape = r.u() < 0.5f ? juce::String ("Rolled") : juce::String (shapes[r.pick (4)]);
    }
    else
    {
        // Saw Up has two places in seven. Rolled is an ordinary entry here, reached by the same
        // pick as the rest.
        const char* const shapes[] = { "Saw Up", "Saw Up", "Hold Decay", "Saw Down", "Exp Decay", "Triangle", "Rolled" };
        shape = shapes[r.pick (7)];
    }
    // A rolled shape has no option name to compare, so none is stated. The raw draw is still
    // taken, or the division and everything after it would be read from the wrong place in the
    // sequence.
    if (shape == "Rolled")
        r.d.next32();
    else
        lfo.choose ("shape", shape);
    const char* const retriggered[] = { "1/8", "1/4", "1/4", "1/2" };
    const char* const free[] = { "1/8", "1/4", "1/2", "1/2", "1/1" };
    // Only the list for the mode in use is picked from, so a single draw is taken.
    lfo.choose ("division", retrigger ? retriggered[r.pick (4)] : free[r.pick (5)]);
    lfo.choose ("mode", retrigger ? "Retrigger" : "One Shot").set ("smooth", r.u() * 10 + 2);
}

void randomAmpGrowl (Sheet& r)
{
    auto& env = r[r.add ("util.adsr")];
    env.set ("attack", r.range (20, 180)).set ("decay", r.range (600, 2000)).set ("sustain", r.range (0.8f, 1));
    env.set ("release", r.range (90, 320));
    // Kept in a variable because it decides the trigger mode of the first LFO and again that of
    // the second.
    const float r1 = r.u();
    multiLfo (r, r1 < 0.3f);
    // When the first LFO retriggers, the second does too and no draw is taken; otherwise a further
    // chance decides.
    if (r.chance (0.4f))
        multiLfo (r, r1 < 0.3f ? true : r.chance (0.3f));
    // The pulse LFO is present in every growl, at position 2 or 3 depending on the optional one
    // before it.
    auto& c = r[r.add ("util.multilfo")];
    const char* const pulses[] = { "Pump", "Square", "Gate 3/4", "Triangle" };
    c.choose ("shape", pulses[r.pick (4)]).choose ("division", r.chance (0.6f) ? "1/4" : "1/8").set ("smooth", r.range (3, 10));

    // The parts that vary between layers come in as arguments, already drawn. The returned
    // reference lets each layer add its own values.
    const auto voice = [&r] (float shape, float transpose, float unison, float volume) -> Card& {
        auto& w = r[r.add ("osc.warp")];
        w.set ("shape", shape).set ("transpose", transpose).set ("unison", unison).set ("volume", volume);
        w.choose ("morphType", "Random Amp");
        return w;
    };
    {
        // Volume, unison and shape are drawn in this order, though they go onto the card the other
        // way round.
        const float v = r.range (0.6f, 0.8f);
        const int unisons[] = { 5, 7, 9, 9, 12 };
        const float u = (float) unisons[r.pick (5)];
        const float s = r.range (30, 62);
        auto& l1 = voice (s, 0, u, v);
        l1.set ("detune", r.range (14, 45)).set ("spread", r.range (80, 100)).set ("blend", r.range (65, 90));
        l1.set ("morph", r.range (0, 12));
        if (r.chance (0.3f))
        {
            const char* const modes[] = { "Bend", "Sync", "Mirror", "Formant" };
            l1.choose ("warpMode", modes[r.pick (4)]).set ("warp", r.range (8, 35));
        }
    }
    {
        // Same order as in the first layer, with the transposition drawn between unison and shape.
        // 24 is listed twice and so gets half the picks.
        const float v = r.range (0.3f, 0.55f);
        const float u = r.chance (0.7f) ? 1.0f : 3.0f;
        const int transposes[] = { 24, 24, 12, 19 };
        const float t = (float) transposes[r.pick (4)];
        const float s = r.range (40, 80);
        voice (s, t, u, v).set ("detune", r.range (6, 20)).set ("morph", r.range (0, 8));
    }
    // The third layer has the plain volume of 0.15 and gets the pulse LFO's link on top of it.
    auto& l3 = r[r.add ("osc.warp")];
    l3.set ("shape", 0).set ("transpose", r.chance (0.5f) ? -12.0f : 0.0f).set ("unison", 1).choose ("morphType", "None");
    l3.set ("volume", 0.15f);
    {
        // Worked out before the mixer is added, when the cards are the envelope, one or two LFOs,
        // the pulse LFO and three oscillators. With two LFOs there are 7 cards, giving b = 2, c =
        // 3 and l1 = 4; with one there are 6, and b = 1, c = 2 and l1 = 3.
        const size_t a = 1, b = r.cards.size() == 7 ? (size_t) 2 : (size_t) 1, c = r.cards.size() - 4, l1 = c + 1;
        const float depthA = r.range (0.7f, 1);
        r.links.push_back ({ a, "modOut", l1, "morph", depthA });
        // Has to be drawn on its own line: inside the braces below, the chance for the inverted
        // output would be taken first.
        const float depthB = r.range (0.5f, 1);
        r.links.push_back ({ b, r.chance (0.25f) ? "invOut" : "modOut", l1 + 1, "morph", depthB });
        r.links.push_back ({ c, "modOut", l1 + 2, "volume", r.range (0.35f, 0.6f) });
    }
    r[r.add ("util.mixer")].set ("master", 0.75f);

    // From here on each optional effect takes one draw for its chance, and the draws for its
    // values only when it is present.
    if (r.chance (0.45f))
        r[r.add ("fx.waveshaper")].set ("drive", r.range (1.5f, 5)).set ("out", 0.8f).set ("dryWet", r.range (30, 70));
    if (r.chance (0.5f))
    {
        auto& f = r[r.add ("filter.brimfilter")];
        f.choose ("type", "LP24").set ("cutoff", r.range (5000, 14000)).set ("resonance", r.range (0.05f, 0.3f));
    }
    r.add ("util.polysum");
    if (r.chance (0.75f))
    {
        auto& ch = r[r.add ("fx.chorus")];
        ch.set ("rate", r.range (0.2f, 1)).set ("depth", r.range (30, 70)).set ("baseDelay", r.range (5, 12));
        ch.set ("spread", r.range (70, 100)).set ("dryWet", r.range (25, 50));
    }
    if (r.chance (0.55f))
    {
        auto& fl = r[r.add ("fx.flanger")];
        fl.set ("rate", r.range (0.1f, 0.8f)).set ("depth", r.range (20, 60)).set ("manual", r.range (0.5f, 3));
        fl.set ("feedback", r.range (-50, 50)).set ("dryWet", r.range (20, 45));
    }
    if (r.chance (0.6f))
    {
        auto& de = r[r.add ("fx.delay")];
        de.choose ("timeL", r.chance (0.5f) ? "1/8" : "1/4").choose ("timeR", r.chance (0.5f) ? "1/4" : "1/2");
        de.set ("feedback", r.range (0.15f, 0.4f)).set ("highPass", r.range (200, 600)).set ("dryWet", r.range (12, 28));
    }
    if (r.chance (0.7f))
    {
        auto& rv = r[r.add ("fx.reverb")];
        rv.set ("roomSize", r.range (40, 80)).set ("decay", r.range (1.2f, 3.5f)).set ("damping", r.range (30, 60));
        rv.set ("dryWet", r.range (12, 28));
    }
    r[r.add ("io.audioOut")].set ("level", 0.8f);
    r.label = "Random Amp Growl";
}

// The fixed pad: no dice, the same values every time.
void vaporizationPad (Sheet& r)
{
    // The order of these cards gives the numbers used in the cable table below, from 0 for the
    // noise to 24 for the output. A card put in or taken out shifts every number after it.
    r[r.add ("osc.noise")].choose ("type", "Pink").set ("level", 0.6f);
    r[r.add ("util.skewlfo")].set ("rate", 0.878f).set ("waveform", 10).choose ("sync", "Tempo").choose ("division", "1/4");
    r[r.add ("util.samplehold")].set ("glide", 0);
    auto& vco = r[r.add ("osc.dualvcoanalog")];
    vco.choose ("engine", "Oscillators").set ("preset", -1).set ("level", 0).choose ("oWave1", "Saw").choose ("oScale1", "8'");
    vco.choose ("oWave2", "Saw").set ("oPitch2", 7).choose ("oScale2", "8'").set ("oLevel1", 2.65f).set ("oLevel2", 2.55f);
    vco.set ("oAnalog", 50).set ("voices", 8);
    r[r.add ("util.analogeg")].set ("attack", 13.2f).set ("decay", 100).set ("sustain", 1).set ("release", 126);
    auto& dual = r[r.add ("filter.dualfilter")];
    dual.set ("hpfCutoff", 300).set ("hpfPeak", 6.1f).set ("hpfExt", 8.2f).set ("lpfCutoff", 300).set ("lpfPeak", 6);
    dual.set ("lpfMg", 3.45f);
    r[r.add ("util.volume")].set ("level", 0.33f);
    r[r.add ("util.polysum")].set ("amount", 0.5f);
    r[r.add ("filter.shelfeq")].set ("lowFreq", 20.5f).set ("lowGain", 8).set ("highFreq", 20000).set ("highGain", 8.2f);
    r[r.add ("util.volume")].set ("level", 0.578f);
    // Layer B starts here, at card 10, with an LFO, an oscillator, an envelope and a ladder filter
    // of its own.
    r[r.add ("util.skewlfo")].set ("rate", 0.178f).set ("waveform", 5);
    auto& pwm = r[r.add ("osc.pwmosc")];
    pwm.choose ("octave", "8'").choose ("wave", "PWM").set ("pw", 10).set ("pwmSpeed", 3.8f).choose ("sub", "Off").set ("analog", 50);
    r[r.add ("util.analogeg")].set ("attack", 43.7f).set ("decay", 1148).set ("sustain", 0.645f).set ("release", 2000);
    auto& ladder = r[r.add ("filter.warmladder")];
    ladder.set ("cutoff", 2500).set ("resonance", 6).set ("egInt", 1.667f).set ("kbdTrack", 26.5f).set ("mgLevel", 2.3f);
    r[r.add ("util.volume")].set ("level", 0.327f);
    r[r.add ("util.polysum")].set ("amount", 0.5f);
    r[r.add ("fx.ensemble")].set ("speed", 3.5f);
    auto& phaser = r[r.add ("fx.stereophaser")];
    phaser.set ("rate", 0.0303f).set ("lrPhase", 180).set ("manual", 12782).set ("depth", 43).set ("resonance", 80);
    phaser.set ("highDamp", 20000).set ("dryWet", 75);
    // Card 18 sets layer B's level. The two volumes after it feed the delay and the hall.
    r[r.add ("util.volume")].set ("level", 0.36f);
    r[r.add ("util.volume")].set ("level", 1.549f);
    r[r.add ("util.volume")].set ("level", 1.549f);
    // Card 21 gets both layers, A through card 9 and B through card 19. Its output goes to the
    // mixer's third input.
    auto& delay = r[r.add ("fx.crossdelay")];
    delay.set ("timeL", 750).set ("timeR", 770).set ("feedbackL", 28).set ("feedbackR", 26).set ("highDamp", 20000);
    delay.set ("lowDamp", 20).set ("dryWet", 100);
    auto& hall = r[r.add ("fx.smoothhall")];
    hall.set ("time", 3.63f).set ("preDelay", 120).set ("highDamp", 20000).set ("lowGain", 2.8f).set ("highGain", 4).set ("dryWet", 100);
    r.add ("util.mixer");
    r[r.add ("io.audioOut")].set ("level", 0.8f);
    // Layer A, layer B and the master cables, by row of the table above.
    r.wires = { { 0, "audioOut", 2, "sigIn" },   { 1, "pulseOut", 2, "clockIn" }, { 2, "modOut", 5, "hpfExt" },
                { 1, "triOut", 5, "lpfMg" },     { 3, "audioOut", 5, "audioIn" }, { 5, "audioOut", 6, "audioIn" },
                { 4, "modOut", 6, "volMod" },    { 6, "audioOut", 7, "audioIn" }, { 7, "audioOut", 8, "audioIn" },
                { 8, "audioOut", 9, "audioIn" }, { 11, "audioOut", 13, "audioIn" }, { 12, "modOut", 13, "egIn" },
                { 10, "triOut", 13, "mgIn" },    { 13, "audioOut", 14, "audioIn" }, { 12, "modOut", 14, "volMod" },
                { 14, "audioOut", 15, "audioIn" }, { 15, "audioOut", 16, "audioIn" }, { 16, "audioOut", 17, "audioIn" },
                { 17, "audioOut", 18, "audioIn" }, { 18, "audioOut", 19, "audioIn" }, { 18, "audioOut", 20, "audioIn" },
                { 9, "audioOut", 21, "audioIn" }, { 19, "audioOut", 21, "audioIn" }, { 20, "audioOut", 22, "audioIn" },
                { 8, "audioOut", 23, "in1" },     { 18, "audioOut", 23, "in2" },   { 21, "audioOut", 23, "in3" },
                { 22, "audioOut", 23, "in4" },    { 23, "audioOut", 24, "audioIn" } };
    r.label = "Vaporization Pad";
}

// The colour-bass patch in its four kinds; `kindArgument` outside 0..3 lets
// the seed choose. Values go in as drawn; the cards sit in three bands.
void doreruriz (Sheet& r, int kindArgument)
{
    // Both helpers draw from the sheet's own dice, so their use counts towards the order of draws.
    // element gives each entry the same chance, and a repeated entry would count twice.
    const auto weighted = [&r] (std::vector<std::pair<int, float>> choices) { return pickWeighted (r.d, choices); };
    const auto element = [&r] (std::vector<float> values) { return values[(size_t) r.pick ((int) values.size())]; };
    // Runs parallel to the cards: 0 for modulators, 1 for oscillators, 2 for the rest. Cards must
    // be added through the local add, or the layout loops at the end would read past this list.
    std::vector<int> band;
    const auto add = [&r, &band] (const char* type, int b) {
        band.push_back (b);
        return r.add (type);
    };

    // Drawn even when the argument overrides it, so the draws that follow are the same for a
    // chosen and a rolled kind.
    int kind = weighted ({ { 0, 0.5f }, { 1, 0.25f }, { 2, 0.13f }, { 3, 0.12f } });
    if (kindArgument >= 0 && kindArgument <= 3)
        kind = kindArgument;
    // Kind 0, the plain chord, is what remains when none of the three flags is set.
    const bool growl = kind == 1, pluck = kind == 2, pad = kind == 3;
    float chordA, stackB, root;
    // Chooses between two families: chords 1 to 3 of the name table at the end, which are the
    // minor ones, or 4 to 6. Stack and root come from lists that go with the family.
    if (r.u() < 0.6f)
    {
        chordA = element ({ 1, 2, 3 });
        stackB = element ({ 6, 7, 4, 2 });
        root = element ({ 24, 27, 31, 34, 36, 39, 43 });
    }
    else
    {
        chordA = element ({ 4, 5, 6 });
        stackB = element ({ 5, 7, 4, 2 });
        root = element ({ 24, 28, 31, 35, 36, 40, 43 });
    }
    {
        // One row for each kind, with the lower and upper limits for attack, decay, sustain and
        // release in pairs.
        const float table[4][8] = { { 1, 6, 600, 2000, 0.8f, 1, 60, 220 }, { 1, 4, 500, 1500, 0.7f, 1, 50, 150 },
                                    { 1, 3, 250, 900, 0, 0.15f, 200, 600 }, { 150, 900, 800, 3000, 0.75f, 1, 700, 2500 } };
        auto& env = r[add ("util.adsr", 0)];
        const auto* row = table[kind];
        env.set ("attack", r.range (row[0], row[1])).set ("decay", r.range (row[2], row[3]));
        env.set ("sustain", r.range (row[4], row[5])).set ("release", r.range (row[6], row[7]));
    }
    {
        // Pairs of a shape's index and its weight, one list for each kind. Index 12 means a rolled
        // shape.
        const std::vector<std::pair<int, float>> shapes[4] = {
            { { 0, 0.25f }, { 3, 0.15f }, { 2, 0.12f }, { 9, 0.1f }, { 8, 0.1f }, { 7, 0.08f }, { 4, 0.08f }, { 12, 0.12f } },
            { { 12, 0.35f }, { 10, 0.15f }, { 6, 0.15f }, { 7, 0.15f }, { 3, 0.2f } },
            { { 11, 0.5f }, { 0, 0.5f } },
            { { 2, 0.6f }, { 1, 0.2f }, { 12, 0.2f } },
        };
        const std::vector<std::pair<int, float>> divisions[4] = {
            { { 5, 0.45f }, { 6, 0.25f }, { 4, 0.3f } }, { { 5, 0.4f }, { 4, 0.4f }, { 6, 0.2f } },
            { { 4, 0.5f }, { 3, 0.5f } }, { { 2, 0.5f }, { 1, 0.5f } },
        };
        auto& a = r[add ("util.multilfo", 0)];
        // The shape is drawn first but written last: a raw draw for shape 12 comes only after
        // those for division, minimum and smoothing.
        const int shape = weighted (shapes[kind]);
        a.set ("division", (float) weighted (divisions[kind]));
        // Only the pad draws its minimum; the pluck has 0.2 and the others 0.
        a.set ("min", pad ? r.range (0.35f, 0.7f) : (pluck ? 0.2f : 0.0f)).set ("smooth", r.range (1, 4));
        if (shape == 12)
            r.d.next32();
        else
            a.set ("shape", (float) shape);
    }
    // Taken just before the add, so it is the position the next card will get, which is 2.
    const size_t lfoB = r.cards.size();
    {
        auto& b = r[add ("util.multilfo", 0)];
        const int shape = weighted ({ { 1, 0.3f }, { 0, 0.25f }, { 2, 0.25f }, { 3, 0.1f }, { 12, 0.1f } });
        // Here the raw draw follows the shape at once, ahead of the division. In the first LFO it
        // comes last.
        if (shape == 12)
            r.d.next32();
        else
            b.set ("shape", (float) shape);
        b.set ("division", pad ? element ({ 2, 1, 0 }) : (float) weighted ({ { 5, 0.35f }, { 4, 0.4f }, { 3, 0.25f } }));
        b.set ("max", r.range (0.6f, 1));
    }
    bool lfoD = false;
    if (growl)
    {
        // This LFO has a rolled shape in every growl, so the raw draw is unconditional and no
        // shape is stated.
        auto& c = r[add ("util.multilfo", 0)];
        r.d.next32();
        c.set ("division", element ({ 5, 6, 4 })).set ("smooth", r.range (5, 20));
        if (r.chance (0.6f))
        {
            // Remembered because the oscillators get a pitch depth only when this fourth LFO
            // exists.
            lfoD = true;
            auto& d = r[add ("util.multilfo", 0)];
            d.set ("shape", element ({ 4, 0, 11 })).set ("division", element ({ 5, 4 })).set ("mode", 1);
        }
    }
    // Decides two cards that lie far apart: the key tracker here and the comb filter among the
    // effects.
    const bool keyTracking = r.chance (pad ? 0.25f : 0.55f);
    if (keyTracking)
        add ("util.keytrack", 0);

    // Card positions of the two or three chord oscillators, used for the links and for values
    // added later.
    std::vector<size_t> layers;
    const auto layer = [&] (float chord, float transpose, float volume) -> Card& {
        layers.push_back (add ("osc.chordwavetable", 1));
        return r[layers.back()].set ("chord", chord).set ("transpose", transpose).set ("volume", volume);
    };
    {
        // Volume, transposition and chord are drawn before the card's own values, so they are
        // collected here and passed in together.
        const float v = r.range (0.65f, 0.85f);
        const float t = pad ? element ({ 0, 12 }) : (float) weighted ({ { 0, 0.6f }, { 12, 0.4f } });
        // A copy, because a growl may swap the chord for 9 or 10 on this layer only. The second
        // layer and the label still use chordA.
        float c = chordA;
        if (growl && r.chance (0.5f))
            c = element ({ 9, 10 });
        auto& l1 = layer (c, t, v);
        l1.set ("keys", (float) weighted ({ { 0, 0.4f }, { 1, 0.3f }, { 2, 0.2f }, { 3, 0.1f } }));
        l1.set ("bright", r.range (50, 90)).set ("density", r.range (45, 90));
        l1.set ("morphType", (float) (growl ? weighted ({ { 2, 0.5f }, { 1, 0.3f }, { 4, 0.2f } })
                                            : weighted ({ { 1, 0.75f }, { 2, 0.15f }, { 4, 0.1f } })));
        l1.set ("morph", r.range (0, 20)).set ("morphDepth", r.range (50, 100));
        l1.set ("unison", (float) weighted ({ { 1, 0.5f }, { 2, 0.35f }, { 3, 0.15f } }));
        l1.set ("detune", r.range (4, 14)).set ("spread", r.range (60, 100));
        // A further raw draw that shows in no stated value. Each layer ends with one, and it keeps
        // the dice in step with the recipe.
        r.d.next32();
    }
    {
        const float v = pad ? r.range (0.5f, 0.75f) : r.range (0.32f, 0.6f);
        // The volume is already drawn, so the chance for chord 9 is the only draw among these
        // arguments.
        auto& l2 = layer (r.chance (0.6f) ? 9.0f : chordA, root, v);
        l2.set ("stack", stackB).set ("unison", (float) weighted ({ { 16, 0.55f }, { 12, 0.15f }, { 8, 0.2f }, { 6, 0.1f } }));
        l2.set ("detune", r.range (6, 28)).set ("spread", 100).set ("bright", r.range (55, 95)).set ("density", r.range (40, 80));
        l2.set ("morphType", (float) weighted ({ { 1, 0.8f }, { 2, 0.2f } })).set ("morph", r.range (0, 35));
        l2.set ("morphDepth", r.range (40, 100));
        r.d.next32();
    }
    // The pad never has a third layer and takes no draw to find out.
    const bool third = ! pad && r.chance (growl ? 0.7f : 0.5f);
    if (third)
    {
        // Drawn ahead of the transposition in the next line.
        const float v = r.range (0.4f, 0.65f);
        auto& l3 = layer (9, element ({ -12, 0 }), v);
        l3.set ("bright", 0).set ("morphType", 2).set ("morph", r.range (78, 90)).set ("morphDepth", 0).set ("spread", 0);
        r.d.next32();
    }
    // The result is dropped on purpose: no stated value depends on it, but the draw belongs to the
    // sequence.
    if (third)
        r.chance (0.4f);
    // Reads a value back from the sheet, the last one if it was set more than once and 0 if it was
    // not set. It must be a number: an option name would make std::get throw.
    const auto written = [&r] (size_t card, const char* param) {
        float v = 0.0f;
        for (auto& [name, value] : r[card].values)
            if (name == param)
                v = std::get<float> (value);
        return v;
    };
    // The knob counts in per cent and the link from 0 to 1, so a morph depth of 80 becomes a link
    // of 0.8.
    const float morph1 = written (layers[0], "morphDepth"), morph2 = written (layers[1], "morphDepth");
    r.links.push_back ({ lfoB, "modOut", layers[0], "morph", morph1 * 0.01f });
    r.links.push_back ({ lfoB, r.chance (0.3f) ? "invOut" : "modOut", layers[1], "morph", morph2 * 0.01f });
    // When it succeeds, the drawn depth is used twice: as the card's value in per cent and as the
    // depth of the link.
    if (r.chance (0.35f))
    {
        const float depth = r.range (40, 100);
        r[layers[0]].set ("posDepth", depth);
        r.links.push_back ({ lfoB, "modOut", layers[0], "position", depth * 0.01f });
    }
    if (lfoD)
    {
        // The first layer's depth is drawn. The third, if present, gets 12 and takes no draw.
        r[layers[0]].set ("pitchDepth", element ({ 12, 7, -12, 24 }));
        if (third)
            r[layers[2]].set ("pitchDepth", 12);
    }

    r[add ("util.mixer", 2)].set ("master", 0.9f);
    if (keyTracking)
    {
        auto& comb = r[add ("filter.combfilter", 2)];
        // One of three multiples of the base: 261.63, 523.26 or about 130.8. It is drawn before
        // the sign and the feedback.
        comb.set ("freq", element ({ 1, 2, 0.5f }) * 261.63f);
        const float sign = r.chance (0.25f) ? -1.0f : 1.0f;
        comb.set ("feedback", r.range (40, 82) * sign).set ("damping", r.range (30, 75)).set ("blend", r.range (40, 100));
        comb.set ("pitchDepth", 100).set ("dryWet", r.range (25, 60));
    }
    if (growl)
    {
        auto& formant = r[add ("filter.formant", 2)];
        formant.set ("vowel", r.range (0, 40)).set ("size", r.range (-4, 4)).set ("resonance", r.range (70, 92));
        formant.set ("vowelMod", r.range (50, 100)).set ("dryWet", r.range (55, 90));
    }
    // A pad has no shaper and takes no draw here. A growl has one 19 times out of 20.
    if (! pad && r.chance (growl ? 0.95f : 0.7f))
    {
        auto& shaper = r[add ("fx.waveshaper", 2)];
        shaper.set ("shape", (float) weighted ({ { 0, 0.6f }, { 1, 0.25f }, { 2, 0.15f } }));
        shaper.set ("drive", growl ? r.range (6, 16) : r.range (2.5f, 8)).set ("out", 0.85f).set ("dryWet", r.range (50, 100));
    }
    // A pad has the filter in any case, without a draw; the other kinds get it half the time.
    if (pad || r.chance (0.5f))
    {
        auto& filter = r[add ("filter.brimfilter", 2)];
        const float cutoff = pad ? r.range (4000, 12000) : r.range (7000, 18000);
        filter.set ("type", 1).set ("resonance", r.range (0.1f, 0.4f));
        // The cutoff is lowered to 70 per cent when modulation is added on top: a drawn 10000 is
        // written as 7000. Otherwise it goes in as drawn.
        if (! pad && r.chance (0.5f))
            filter.set ("cutoff", 0.7f * cutoff).set ("modDepth", r.range (12, 30));
        else
            filter.set ("cutoff", cutoff);
    }
    add ("util.polysum", 2);
    // Each effect from here on is rolled by itself, with a chance that depends on the kind. The
    // draw is taken either way.
    if (r.chance (pad ? 0.5f : 0.45f))
    {
        auto& f = r[add ("fx.flanger", 2)];
        f.set ("rate", r.range (0.1f, 1.2f)).set ("depth", r.range (20, 70)).set ("manual", r.range (0.5f, 4));
        f.set ("feedback", r.range (-60, 60)).set ("dryWet", r.range (25, 50));
    }
    if (r.chance (growl ? 0.5f : 0.3f))
    {
        auto& f = r[add ("fx.phaser", 2)];
        f.set ("rate", r.range (0.1f, 1.5f)).set ("depth", r.range (30, 80)).set ("centre", r.range (400, 3000));
        f.set ("feedback", r.range (20, 60)).set ("dryWet", r.range (30, 70));
    }
    if (r.chance (pad ? 0.8f : 0.45f))
    {
        auto& f = r[add ("fx.chorus", 2)];
        f.set ("rate", r.range (0.2f, 1.2f)).set ("depth", r.range (30, 70)).set ("baseDelay", r.range (5, 12));
        f.set ("spread", r.range (60, 100)).set ("dryWet", r.range (25, 55));
    }
    // Pluck and pad get the delay more often and mix it in more strongly.
    const bool longTail = pluck || pad;
    if (r.chance (longTail ? 0.7f : 0.2f))
    {
        auto& f = r[add ("fx.delay", 2)];
        f.set ("timeL", element ({ 1, 2 })).set ("timeR", element ({ 1, 2, 3 })).set ("feedback", r.range (0.2f, 0.5f));
        f.set ("highPass", r.range (200, 700)).set ("dryWet", longTail ? r.range (15, 35) : r.range (8, 18));
    }
    {
        // Present in every kind, like the limiter and the output below.
        auto& f = r[add ("fx.threebandcomp", 2)];
        f.set ("depth", pad ? r.range (25, 50) : r.range (45, 85)).set ("time", r.range (30, 70)).set ("lowGain", r.range (3, 6));
        f.set ("highGain", r.range (5, 10)).set ("inGain", r.range (4, 8));
    }
    if (r.chance (pad ? 0.95f : (pluck ? 0.6f : 0.15f)))
    {
        auto& f = r[add ("fx.reverb", 2)];
        f.set ("roomSize", r.range (40, 85)).set ("decay", pad ? r.range (2.5f, 7) : r.range (1, 2.5f));
        f.set ("damping", r.range (30, 65)).set ("preDelay", r.range (5, 40));
        f.set ("dryWet", pad ? r.range (25, 45) : r.range (10, 22));
    }
    if (! pad)
        r[add ("fx.stereowidth", 2)].set ("width", r.range (100, 140)).set ("bassMono", r.range (100, 180));
    r[add ("fx.limiter", 2)].set ("gain", pad ? 12.0f : 9.0f).set ("ceiling", -0.8f);
    r[add ("io.audioOut", 2)].set ("level", 0.9f);

    // The band layout, from the estimated card heights.
    const auto height = [] (const juce::String& type) {
        // Estimates and not measured sizes. The cards' positions are compared exactly, so these
        // figures have to match the ones the recipe lays out with. Types that are missing here
        // count as 170.
        const std::pair<const char*, int> heights[] = {
            { "osc.chordwavetable", 610 }, { "util.multilfo", 390 }, { "fx.threebandcomp", 310 }, { "filter.combfilter", 250 },
            { "filter.formant", 250 },     { "util.mixer", 240 },    { "filter.brimfilter", 230 }, { "fx.phaser", 220 },
            { "fx.waveshaper", 200 },      { "util.polysum", 185 },  { "fx.stereowidth", 185 },
        };
        for (auto& [t, h] : heights)
            if (type == t)
                return h;
        return 170;
    };
    // h0 and h1 become the height of the tallest card in the first two bands; x0 and x1 are the
    // next free places in them.
    int h0 = 0, h1 = 0, x0 = 40, x1 = 40;
    // The comma operator makes all three steps depend on the if: place the card, move on by 290,
    // keep the greatest height. The first three cards land at x = 40, 330 and 620.
    for (size_t i = 0; i < r.cards.size(); ++i)
        if (band[i] == 0)
            r.cards[i].at = juce::Point<int> (x0, 40), x0 += 290, h0 = juce::jmax (h0, height (r.cards[i].type));
    // Starts below the first band. The LFOs make h0 390, so the oscillators stand at y = 480. This
    // needs a loop of its own, since h0 must be final before any of them is placed.
    for (size_t i = 0; i < r.cards.size(); ++i)
        if (band[i] == 1)
            r.cards[i].at = juce::Point<int> (x1, h0 + 90), x1 += 290, h1 = juce::jmax (h1, height (r.cards[i].type));
    // The effects begin to the right of the oscillators: at x = 640 with two layers and 930 with
    // three.
    int x = x1 + 20, y = h0 + 90;
    for (size_t i = 0; i < r.cards.size(); ++i)
        if (band[i] == 2)
        {
            const int h = height (r.cards[i].type);
            // Starts a new column when the card would reach below the band, but not for the first
            // card of a column, however tall. The limit is 480 + 640 = 1120: after a mixer (240)
            // and a shaper (200) the next y is 980, and a polysum of 185 would end at 1165, so it
            // moves over.
            if (y > h0 + 90 && y + h > h0 + 90 + juce::jmax (h1, 640))
                x += 290, y = h0 + 90;
            r.cards[i].at = juce::Point<int> (x, y);
            y += h + 30;
        }
    // Indexed by the chord number, so the order has to follow the parameter's options. The label
    // uses chordA, not the chord a growl's first layer may have switched to.
    const juce::StringArray chords { "Auto", "Minor 9", "Minor 7", "Minor", "Major 9", "Major 7", "Sus 2", "Sus 4",
                                     "Power", "Saw", "Square" };
    const juce::StringArray kinds { "Chord", "Growl", "Pluck", "Pad" };
    r.label = "Doreruriz " + kinds[kind] + " - " + chords[(int) chordA];
}

// The hosted card's state against a fresh card of the same type given the
// program the recipe asks for.
template <typename Instrument>
void expectHostedState (ModuleInstance& m, const char* type, const std::function<void (Instrument&)>& roll)
{
    auto* card = dynamic_cast<plugins::HostedCard*> (m.module.get());
    ASSERT_NE (card, nullptr);
    // Null when the card holds no processor or one of another type; the check after it ends the
    // comparison in both cases.
    auto built = card->getHostedProcessor();
    ASSERT_NE (dynamic_cast<Instrument*> (built.get()), nullptr);
    // A second patch holds the fresh card. It must stay alive until the comparison is done,
    // because it owns the module that freshCard points to.
    BrimvaleZuzaderAudioProcessor other;
    auto* freshCard = dynamic_cast<plugins::HostedCard*> (other.findModule (other.addModule (type, 0, 0))->module.get());
    auto fresh = freshCard->getHostedProcessor();
    auto* instrument = dynamic_cast<Instrument*> (fresh.get());
    ASSERT_NE (instrument, nullptr);
    // The caller brings the fresh instrument to the program it expects. Whatever the recipe
    // changed beyond that shows up as a difference below.
    roll (*instrument);
    // Comparing the whole saved state covers all that the instrument stores, without naming its
    // parameters.
    juce::MemoryBlock want, held;
    instrument->getStateInformation (want);
    built->getStateInformation (held);
    EXPECT_TRUE (want == held) << type;
}

void hall (Sheet& r, float timeLo, float timeHi, float wetLo, float wetHi)
{
    // Draws time, pre-delay, damping and mix in this order; both hosted recipes share it.
    auto& h = r[r.add ("fx.smoothhall")];
    h.set ("time", r.range (timeLo, timeHi)).set ("preDelay", r.u() * 50 + 10).set ("highDamp", r.u() * 6000 + 5000);
    h.set ("dryWet", r.range (wetLo, wetHi));
}

// One hosted card rolled for the role, with chord notes and effects around it.
void quillon (Sheet& r, const juce::String& role)
{
    // The card's program is the one its own roller makes for the role's kind and the odd seed.
    const std::map<juce::String, int> kinds { { "Bass", 1 }, { "Lead", 2 }, { "Pluck", 3 }, { "Keys", 4 }, { "Bell", 5 }, { "Arp", 7 } };
    // A role missing from the table, such as Pad, rolls kind 0.
    const int kind = kinds.count (role) != 0 ? kinds.at (role) : 0;
    // Kind and seed are copied into the check, which runs only after this function has returned.
    r[r.add ("plugin.quillon")].holds = [kind, seed = r.seed] (ModuleInstance& m) {
        // The seed is made odd by setting its lowest bit, so 6 and 7 both roll with 7. The dice
        // play no part in the program.
        expectHostedState<brvl_quillon::QuillonAudioProcessor> (m, "plugin.quillon", [&] (auto& fresh) {
            juce::String name;
            fresh.rollRandomPreset (kind, (std::uint64_t) (seed | 1u), name);
        });
    };
    // Only the keys take these draws, one for having a chord and, if so, one for which. Other
    // roles stop at the role test.
    if (role == "Keys" && r.u() < 0.4f)
        chordNotes (r, r.u() < 0.5f ? std::vector<int> { 3, 7, 10, 14 } : std::vector<int> { 3, 7, 10 });
    if ((role == "Pad" || role == "Bell") && r.u() < 0.5f)
        hall (r, 3, 7, 15, 30);
    r[r.add ("io.audioOut")].set ("level", 0.8f);
    r.label = "Quillon " + role;
}

void gullwind (Sheet& r, const juce::String& role)
{
    // The position is kept because the check can be attached only after the category is drawn
    // further down.
    const auto card = r.add ("plugin.gullwind");
    // The second number is the chance that the role gets a chord: 1 for Chord, 0 for Arp, Lead,
    // Pluck and Bass.
    const std::map<juce::String, std::pair<int, float>> roles { { "Chord", { 5, 1.0f } }, { "Pad", { 6, 0.5f } },
                                                                { "Keys", { 3, 0.4f } },  { "Bell", { 1, 0.4f } },
                                                                { "Arp", { 1, 0.0f } },   { "Lead", { 1, 0.0f } },
                                                                { "Pluck", { 1, 0.0f } }, { "Bass", { 1, 0.0f } } };

    const std::map<juce::String, std::vector<int>> categories { { "Chord", { 0, 3, 5, 12, 1 } }, { "Pad", { 5, 12, 3, 4, 8, 10 } },
                                                                { "Keys", { 0, 0, 1 } },          { "Bell", { 2 } },
                                                                { "Arp", { 11 } },                { "Lead", { 7 } },
                                                                { "Pluck", { 6 } },               { "Bass", { 9 } } };
    // An unknown role throws here instead of going on with an empty list.
    const auto& list = categories.at (role);
    const float chordChance = roles.at (role).second;
    // Repeats in a list act as weights: Keys lists 0 twice and so picks it two times out of three.
    const int category = list[(size_t) r.pick ((int) list.size())];
    r[card].holds = [category, seed = r.seed] (ModuleInstance& m) {
        expectHostedState<brvl_gullwind::GullwindAudioProcessor> (m, "plugin.gullwind",
                                                                   [&] (auto& fresh) { fresh.randomiseProgram (category, seed | 1u); });
    };
    // Drawn even where the chance is 0, as for the lead, so that the draws after it fall in the
    // same place for every role.
    const bool withChord = r.u() < chordChance;
    if (withChord)
    {
        const std::vector<int> lists[] = { { 4, -1, -5, -15, -27 }, { 3, 7, 10, 14 },        { 4, 7, 11, 14 }, { 3, 7, 10, 14, 17 },
                                           { -12, 7, 11, 16 },      { -12, 7, 10, 15, 14 }, { 7, 10, 14, 17 } };
        // One of the seven chords; chordNotes sets the slots beyond its four or five notes to 0.
        chordNotes (r, lists[r.pick (7)]);
    }
    // The role is tested first, so only the keys draw for a wah.
    if (role == "Keys" && r.u() < 0.35f)
    {
        auto& wah = r[r.add ("fx.wah")];
        wah.choose ("mode", "LFO").set ("low", r.u() * 200 + 320).set ("high", r.u() * 1200 + 1600);
        wah.set ("resonance", r.u() * 4.5f + 3.5f);
        const char* const divisions[] = { "1/1", "1/2", "1/2", "1/4." };
        wah.choose ("division", divisions[r.pick (4)]).set ("depth", r.u() * 35 + 60).set ("mix", r.u() * 30 + 70);
    }
    if (r.u() < 0.5f)
        hall (r, 2.5f, 6, 15, 30);
    r[r.add ("io.audioOut")].set ("level", withChord ? 0.7f : 0.85f);
    // With a chord the label no longer names the role: a pad with chord notes is also called
    // "Gullwind Chord".
    r.label = withChord ? juce::String ("Gullwind Chord") : "Gullwind " + role;
}

// One row of the test: how to build a patch and how to write down what it should hold. The last
// two members have defaults, so most rows leave them out.
struct RecipeCase
{
    const char* name;
    // Combined with the seed by exclusive or to start the sheet's dice. It has to equal the salt
    // the recipe uses itself; 0 leaves the seed as it is.
    std::uint32_t salt;
    std::function<juce::String (BrimvaleZuzaderAudioProcessor&, std::uint32_t)> build;
    std::function<void (Sheet&)> sheet;
    // Seeds the case runs for (the acid case keeps only its free variant).
    std::function<bool (std::uint32_t)> takes = [] (std::uint32_t) { return true; };
    // How many accepted seeds to run, not how many to try.
    int seeds = 24;
};


// Does what the default of takes does. Rows that shorten the run need it, because an aggregate
// cannot skip a member to reach the next.
bool everySeed (std::uint32_t) { return true; }

const std::vector<RecipeCase>& recipeCases()
{
    // Both rows of buildAcid303 use takes to sort the seeds by its variant, which a second dice
    // with another salt chooses: 1 is the free voice, 2 the pattern. The table is a local static,
    // so it exists as soon as the suite is instantiated during start-up.
    static const std::vector<RecipeCase> cases {
        { "acidFree", 0x303303u, buildAcid303, acidFree,
          [] (std::uint32_t seed) { return Dice (seed ^ 0x3c3c3cu).nextInt (3) == 1; } },
        { "warpAcid", 0x303303u, buildWarpAcid, warpAcid },
        { "acidPattern", 0x303303u, buildAcid303, acidPattern,
          [] (std::uint32_t seed) { return Dice (seed ^ 0x3c3c3cu).nextInt (3) == 2; } },
        { "psyBass", 0x9517u, [] (auto& p, auto seed) { return buildPsyPatch (p, seed, 0); }, [] (Sheet& r) { psy (r, 0); } },
        { "psyLead", 0x9517u, [] (auto& p, auto seed) { return buildPsyPatch (p, seed, 1); }, [] (Sheet& r) { psy (r, 1); } },
        { "psyArp", 0x9517u, [] (auto& p, auto seed) { return buildPsyPatch (p, seed, 2); }, [] (Sheet& r) { psy (r, 2); } },
        { "slowFmPad", 0xf3a1u, [] (auto& p, auto seed) { return buildSlowFmPatch (p, seed, 0); }, [] (Sheet& r) { slowFm (r, 0); } },
        { "slowFmKeys", 0xf3a1u, [] (auto& p, auto seed) { return buildSlowFmPatch (p, seed, 1); }, [] (Sheet& r) { slowFm (r, 1); } },
        { "slowFmBell", 0xf3a1u, [] (auto& p, auto seed) { return buildSlowFmPatch (p, seed, 2); }, [] (Sheet& r) { slowFm (r, 2); } },
        { "slowFmBellOfANegativeVariant", 0xf3a1u, [] (auto& p, auto seed) { return buildSlowFmPatch (p, seed, -1); },
          [] (Sheet& r) { slowFm (r, -1); } },
        { "atmosphericPad", 0x11d0u, [] (auto& p, auto seed) { return buildAtmosphericPatch (p, seed, "Pad"); },
          [] (Sheet& r) { atmospheric (r, "Pad"); } },
        { "atmosphericBell", 0x11d0u, [] (auto& p, auto seed) { return buildAtmosphericPatch (p, seed, "Bell"); },
          [] (Sheet& r) { atmospheric (r, "Bell"); } },
        { "atmosphericKeys", 0x11d0u, [] (auto& p, auto seed) { return buildAtmosphericPatch (p, seed, "Keys"); },
          [] (Sheet& r) { atmospheric (r, "Keys"); } },
        { "atmosphericChord", 0x11d0u, [] (auto& p, auto seed) { return buildAtmosphericPatch (p, seed, "Chord"); },
          [] (Sheet& r) { atmospheric (r, "Chord"); } },
        { "spectra", 0x5bec7a11u, [] (auto& p, auto seed) { return buildSpectraPad (p, seed, 1.0f); },
          [] (Sheet& r) { spectra (r, 1.0f); } },
        { "spectraReference", 0x5bec7a11u, [] (auto& p, auto seed) { return buildSpectraPad (p, seed, 0.0f); },
          [] (Sheet& r) { spectra (r, 0.0f); } },
        { "randomAmpGrowl", 0x9e3779b9u, buildRandomAmpGrowl, randomAmpGrowl },
        { "quillonPad", 0x9412u, [] (auto& p, auto seed) { return buildQuillonRecipe (p, seed, "Pad"); },
          [] (Sheet& r) { quillon (r, "Pad"); }, everySeed, 8 },
        { "quillonKeys", 0x9412u, [] (auto& p, auto seed) { return buildQuillonRecipe (p, seed, "Keys"); },
          [] (Sheet& r) { quillon (r, "Keys"); }, everySeed, 8 },
        { "quillonBell", 0x9412u, [] (auto& p, auto seed) { return buildQuillonRecipe (p, seed, "Bell"); },
          [] (Sheet& r) { quillon (r, "Bell"); }, everySeed, 8 },
        { "quillonBass", 0x9412u, [] (auto& p, auto seed) { return buildQuillonRecipe (p, seed, "Bass"); },
          [] (Sheet& r) { quillon (r, "Bass"); }, everySeed, 8 },
        { "gullwindChord", 0x71deu, [] (auto& p, auto seed) { return buildGullwindRecipe (p, seed, "Chord"); },
          [] (Sheet& r) { gullwind (r, "Chord"); }, everySeed, 8 },
        { "gullwindPad", 0x71deu, [] (auto& p, auto seed) { return buildGullwindRecipe (p, seed, "Pad"); },
          [] (Sheet& r) { gullwind (r, "Pad"); }, everySeed, 8 },
        { "gullwindKeys", 0x71deu, [] (auto& p, auto seed) { return buildGullwindRecipe (p, seed, "Keys"); },
          [] (Sheet& r) { gullwind (r, "Keys"); }, everySeed, 8 },
        { "gullwindBell", 0x71deu, [] (auto& p, auto seed) { return buildGullwindRecipe (p, seed, "Bell"); },
          [] (Sheet& r) { gullwind (r, "Bell"); }, everySeed, 8 },
        { "gullwindLead", 0x71deu, [] (auto& p, auto seed) { return buildGullwindRecipe (p, seed, "Lead"); },
          [] (Sheet& r) { gullwind (r, "Lead"); }, everySeed, 8 },
        { "vaporizationPad", 0, [] (auto& p, auto) { return buildVaporizationPad (p); }, vaporizationPad },
        { "dorerurizOfTheSeed", 0, [] (auto& p, auto seed) { return buildDorerurizPatch (p, seed, 9); },
          [] (Sheet& r) { doreruriz (r, 9); } },
        { "dorerurizChord", 0, [] (auto& p, auto seed) { return buildDorerurizPatch (p, seed, 0); },
          [] (Sheet& r) { doreruriz (r, 0); }, everySeed, 8 },
        { "dorerurizGrowl", 0, [] (auto& p, auto seed) { return buildDorerurizPatch (p, seed, 1); },
          [] (Sheet& r) { doreruriz (r, 1); }, everySeed, 8 },
        { "dorerurizPluck", 0, [] (auto& p, auto seed) { return buildDorerurizPatch (p, seed, 2); },
          [] (Sheet& r) { doreruriz (r, 2); }, everySeed, 8 },
        { "dorerurizPad", 0, [] (auto& p, auto seed) { return buildDorerurizPatch (p, seed, 3); },
          [] (Sheet& r) { doreruriz (r, 3); }, everySeed, 8 },
    };
    return cases;
}
} // namespace

class RecipeValues : public ::testing::TestWithParam<int>
{
};

// 24 seeds a case (8 for the slow-to-build chord wavetable kinds): enough to
// pass through every branch of each recipe.
TEST_P (RecipeValues, WritesTheValuesOfItsTable)
{
    const auto& c = recipeCases()[(size_t) GetParam()];
    int run = 0;
    // Seeds refused by takes are not counted. The limit of 400 ends the loop even if too few are
    // accepted, and the check after it then fails.
    for (std::uint32_t seed = 1; run < c.seeds && seed < 400; ++seed)
    {
        if (! c.takes (seed))
            continue;
        ++run;
        SCOPED_TRACE ("seed " + juce::String (seed));
        // The sheet's dice get the salted seed, while the recipe below gets the plain one and
        // salts it itself.
        Sheet sheet (seed ^ c.salt);
        sheet.seed = seed;
        c.sheet (sheet);
        // A new processor for every seed, so no module or cable from the patch before can be
        // counted.
        BrimvaleZuzaderAudioProcessor p;
        const auto label = c.build (p, seed);
        expectSheet (p, sheet, label);
        // Stops at the first failing seed. One slip in the order of draws would otherwise be
        // reported again for all the others.
        if (HasFailure())
            return;
    }
    // Guards against a case that passes because hardly any seed was accepted.
    EXPECT_EQ (run, c.seeds);
}

// One test for each row of the table, named after it. The names have to be unique and made of
// letters, digits and underscores for GoogleTest to accept them.
INSTANTIATE_TEST_SUITE_P (Rows, RecipeValues, ::testing::Range (0, (int) recipeCases().size()),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::string (recipeCases()[(size_t) info.param].name); });
