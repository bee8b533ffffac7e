// A card taken apart plays with the timing of its stages: rendered offline as
// the render command does, Kestrel's exploded patch plays one block behind its
// card; Gullwind's plays its dry path one 32-sample block late per insert
// stage where the card plays one block late in all. The cards report their
// block as latency; no stage reports any.

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"

#include <gtest/gtest.h>

namespace
{
using CardSetUp = std::function<void (juce::AudioProcessor&)>;

struct SplitTimingRendered
{
    std::vector<float> left;
    int latency = 0;
    int inserts = 0, sends = 0; // Gullwind's effect slots in use
};

SplitTimingRendered renderCard (const char* typeId, const CardSetUp& setUp, bool exploded)
{
    SplitTimingRendered out;
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    const int card = patch.addModule (typeId, 60, 60);
    patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 2900, 60), "audioIn");
    auto* hostedCard = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
    if (hostedCard == nullptr || hostedCard->getHostedProcessor() == nullptr)
    {
        ADD_FAILURE() << typeId << " has no card";
        return out;
    }
    setUp (*hostedCard->getHostedProcessor());
    if (auto* g = dynamic_cast<brvl_gullwind::GullwindAudioProcessor*> (hostedCard->getHostedProcessor().get()))
    {
        const auto used = [g] (const char* prefix, int slot) {
            auto* type = g->apvts.getRawParameterValue (brvl_gullwind::gwnd::slotParamId (prefix, slot, "type"));
            return type != nullptr && std::lround (type->load()) != 0 ? 1 : 0;
        };
        for (int slot = 0; slot < 3; ++slot)
            out.inserts += used ("ifx", slot);
        for (int slot = 0; slot < 2; ++slot)
            out.sends += used ("mfx", slot);
    }
    if (exploded && patch.explodeToPatch (card).isEmpty())
    {
        ADD_FAILURE() << typeId << " was not taken apart";
        return out;
    }
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("p.brim");
    if (! patch.savePatchFile (file))
    {
        ADD_FAILURE() << "the patch was not saved";
        return out;
    }
    {
        BrimvaleZuzaderAudioProcessor loaded;
        loaded.loadPatchFile (file);
        loaded.prepareToPlay (48000.0, 512);
        out.latency = loaded.getLatencySamples();
    }
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (file, false, 0.6);
    EXPECT_TRUE (rendered.error.isEmpty()) << rendered.error;
    out.left = rendered.left;
    return out;
}

// The lag in -range..range at which `b` matches `a` best.
int correlationPeak (const std::vector<float>& a, const std::vector<float>& b, int range)
{
    const int n = (int) std::min (a.size(), b.size());
    int best = 0;
    double bestValue = -1.0e300;
    for (int lag = -range; lag <= range; ++lag)
    {
        double sum = 0.0;
        for (int t = std::max (0, -lag); t < n && t + lag < n; ++t)
            sum += (double) a[(size_t) t] * b[(size_t) (t + lag)];
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

void setGullwind (juce::AudioProcessor& p, const juce::String& id, float value)
{
    auto& g = dynamic_cast<brvl_gullwind::GullwindAudioProcessor&> (p);
    auto* parameter = g.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

int gullwindProgram (const char* name)
{
    const auto& programs = brvl_gullwind::gwnd::getFactoryPrograms();
    for (size_t i = 0; i < programs.size(); ++i)
        if (juce::String (programs[i].name) == name)
            return (int) i;
    ADD_FAILURE() << name;
    return 0;
}

// Inserts (effect types, 0 for none) and sends of a Gullwind card.
CardSetUp gullwindWith (std::vector<int> inserts, std::vector<int> sends)
{
    return [inserts, sends] (juce::AudioProcessor& p) {
        p.setCurrentProgram (gullwindProgram ("Init Preset"));
        for (int slot = 0; slot < 3; ++slot)
        {
            const int type = slot < (int) inserts.size() ? inserts[(size_t) slot] : 0;
            setGullwind (p, brvl_gullwind::gwnd::slotParamId ("ifx", slot, "type"), (float) type);
            if (type != 0)
                setGullwind (p, brvl_gullwind::gwnd::slotParamId ("ifx", slot, "mix"), 50.0f);
        }
        for (int slot = 0; slot < 2; ++slot)
        {
            const int type = slot < (int) sends.size() ? sends[(size_t) slot] : 0;
            setGullwind (p, brvl_gullwind::gwnd::slotParamId ("mfx", slot, "type"), (float) type);
            if (type != 0)
                setGullwind (p, brvl_gullwind::gwnd::slotParamId ("mfx", slot, "send"), 60.0f);
        }
    };
}
} // namespace

TEST (SplitTiming, ExplodedPatchesPlayWithTheDelaysOfTheirStages)
{
    struct Case
    {
        const char* name;
        const char* typeId;
        CardSetUp setUp;
    };
    const Case cases[] = {
        { "Gullwind, no effects", "plugin.gullwind", gullwindWith ({}, {}) },
        { "Gullwind, one insert", "plugin.gullwind", gullwindWith ({ 12 }, {}) },
        { "Gullwind, three inserts", "plugin.gullwind", gullwindWith ({ 12, 1, 16 }, {}) },
        { "Gullwind, two inserts and a send", "plugin.gullwind", gullwindWith ({ 12, 16 }, { 2 }) },
        { "Gullwind, sends only", "plugin.gullwind", gullwindWith ({}, { 2, 13 }) },
        { "Gullwind, a factory program", "plugin.gullwind",
          [] (juce::AudioProcessor& p) { p.setCurrentProgram (gullwindProgram ("Seafoam Strings")); } },
        { "Kestrel, fresh", "plugin.kestrel", [] (juce::AudioProcessor&) {} },
    };
    for (const auto& c : cases)
    {
        const auto card = renderCard (c.typeId, c.setUp, false);
        const auto split = renderCard (c.typeId, c.setUp, true);
        ASSERT_EQ (card.left.size(), split.left.size()) << c.name;
        ASSERT_GT (brimvale::test::peakOf (card.left), 0.01f) << c.name;
        ASSERT_GT (brimvale::test::peakOf (split.left), 0.01f) << c.name;
        for (float x : split.left)
            ASSERT_TRUE (std::isfinite (x)) << c.name;
        // The note's start and its held part, where the timing shows.
        const std::vector<float> a (card.left.begin(), card.left.begin() + 12000);
        const std::vector<float> b (split.left.begin(), split.left.begin() + 12000);
        if (juce::String (c.typeId) == "plugin.gullwind")
        {
            // Each insert and send stage is one block late, and none reports
            // it: the card reports its own block, the split nothing.
            ASSERT_EQ (card.latency, 32) << c.name;
            EXPECT_EQ (correlationPeak (a, b, 200), 32 * split.inserts - card.latency) << c.name;
            EXPECT_EQ (split.latency, 0) << c.name;
        }
        else
        {
            // The effects stage plays each block one block late; neither
            // Kestrel stage reports its block as latency.
            EXPECT_EQ (correlationPeak (a, b, 200), 32) << c.name;
            EXPECT_EQ (split.latency, 0) << c.name;
        }
    }
}
