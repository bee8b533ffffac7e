// Midtine's bank stage module "plugin.midtine.bank": its descriptor, the bank
// against the card it comes from, the fixed rules (Count 0, multiplicative
// Wrap, the Q ceiling), NaN at its input and the split of a card into it.

#include "CombStagesTestSupport.h"
#include "SignalTestSupport.h"
#include "hosted/midtine/MidtineBankModule.h"
#include "hosted/midtine/MidtineProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace combstages;
using brimvale::test::toneAmplitude;
using brimvale::test::toDb;

namespace
{
std::unique_ptr<brvl_midtine::MidtineBankModule> makeBank (double rate = 48000.0)
{
    auto made = createModule (getModuleRegistry(), "plugin.midtine.bank");
    std::unique_ptr<brvl_midtine::MidtineBankModule> bank (dynamic_cast<brvl_midtine::MidtineBankModule*> (made.release()));
    if (bank != nullptr)
        bank->prepare (rate);
    return bank;
}

float noiseAt (int i)
{
    // A fixed white-ish sequence, the same for every caller.
    const double s = std::sin (12.9898 * (i + 1)) * 43758.5453;
    return 0.8f * (float) (s - std::floor (s)) - 0.4f;
}

using Settings = std::vector<std::pair<const char*, float>>;

std::vector<float> runBank (const Settings& settings, int n, const std::function<float (int)>& input = noiseAt)
{
    auto bank = makeBank();
    EXPECT_NE (bank, nullptr);
    if (bank == nullptr)
        return {};
    for (const auto& [id, value] : settings)
        bank->setParameter (id, value);
    return runModule (*bank, n, input);
}
} // namespace

TEST (MidtineBank, DescriptorFollowsTheHostedRecord)
{
    const auto* type = findModuleType (getModuleRegistry(), "plugin.midtine.bank");
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (validateModuleInfo (type->info), juce::String());
    EXPECT_EQ (type->info.name, "Midtine - Comb Bank");
    EXPECT_EQ (type->info.colour, 0xffc77dd9u);
    EXPECT_EQ (type->info.category, 2);
    EXPECT_EQ (type->info.sortOrder, 400);
    juce::StringArray ids;
    for (const auto& p : type->info.params)
        ids.add (p.id);
    EXPECT_EQ (ids.joinIntoString (","),
               "freq,gain,amount,q,damp,spreadMode,spreadHz,spreadRatio,smoothTime,freqMode,wetOnly,hardLimiter");
    // Every parameter is one of the processor's, with the same default.
    brvl_midtine::MidtineAudioProcessor processor;
    for (const auto& p : type->info.params)
    {
        auto* hosted = processor.parameters.getParameter (p.id);
        ASSERT_NE (hosted, nullptr) << p.id;
        EXPECT_NEAR (p.defaultValue, hosted->convertFrom0to1 (hosted->getDefaultValue()), 1e-4f) << p.id;
    }
}

// The bank module and a Midtine card with the same settings give the same
// output, the card's 32 samples later, but for the rounding of the card's
// bells: the card designs them in single precision as JUCE's own peaking
// filters do, the bank in double.
TEST (MidtineBank, SoundsLikeTheCard)
{
    const Settings cases[] = {
        { { "gain", 9.0f }, { "amount", 6.0f }, { "q", 25.0f }, { "damp", 0.3f }, { "spreadHz", 150.0f } },
        { { "gain", -12.0f }, { "freq", 300.0f }, { "amount", 20.0f }, { "spreadMode", 1.0f },
          { "spreadRatio", 1.3f }, { "freqMode", 2.0f }, { "wetOnly", 1.0f }, { "smoothTime", 40.0f } },
        { { "gain", 24.0f }, { "amount", 3.0f }, { "hardLimiter", 1.0f }, { "freqMode", 1.0f } },
    };
    for (const auto& settings : cases)
    {
        auto card = createModule (getModuleRegistry(), "plugin.midtine");
        auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (card.get());
        ASSERT_NE (hosted, nullptr);
        auto* midtine = dynamic_cast<brvl_midtine::MidtineAudioProcessor*> (hosted->getHostedProcessor().get());
        ASSERT_NE (midtine, nullptr);
        for (const auto& [id, value] : settings)
        {
            auto* p = midtine->parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        card->prepare (48000.0);
        const auto fromCard = runModule (*card, 9600, noiseAt);
        const auto fromBank = runBank (settings, 9600);
        double worst = 0.0;
        for (size_t i = 0; i + 32 < fromCard.size(); ++i)
            worst = std::max (worst, (double) std::abs (fromCard[i + 32] - fromBank[i]));
        EXPECT_LT (worst, 0.005 * brimvale::test::peakOf (fromBank)) << settings.front().first << "="
                                                                       << settings.front().second;
        EXPECT_GT (brimvale::test::rmsOf (fromBank, 4800, 9600), 1e-3);
    }
}

TEST (MidtineBank, CountZeroWrapCeilingAndQLimit)
{
    // Count 0: one bell at Center with the full Gain, whatever Damp says.
    {
        auto bank = makeBank();
        bank->setParameter ("amount", 0.0f);
        bank->setParameter ("gain", 12.0f);
        bank->setParameter ("damp", 1.0f);
        const auto out = runModule (*bank, 9600, [] (int i) { return 0.05f * (float) std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
        EXPECT_EQ (bank->sectionsInUse(), 1);
        EXPECT_EQ (bank->soundingSections(), 1);
        const std::vector<float> settled (out.begin() + 4800, out.end());
        EXPECT_NEAR (toDb (toneAmplitude (settled, 1000.0, 48000.0) / 0.05), 12.0, 0.3);
    }
    // Multiplicative Wrap: at most 11 bells, and clipped at 0.8 with the
    // limiter off.
    {
        auto bank = makeBank();
        for (const auto& [id, value] : Settings { { "amount", 64.0f }, { "spreadMode", 1.0f }, { "freqMode", 1.0f },
                                                  { "hardLimiter", 0.0f }, { "gain", 24.0f }, { "damp", 0.0f } })
            bank->setParameter (id, value);
        const auto out = runModule (*bank, 9600, [] (int i) { return 2.5f * noiseAt (i); });
        EXPECT_EQ (bank->sectionsInUse(), 11);
        EXPECT_LE (brimvale::test::peakOf (out), 0.8f);
        EXPECT_GT (brimvale::test::peakOf (out), 0.79f);
    }
    // Limiter off with linear spacing never clips.
    EXPECT_GT (brimvale::test::peakOf (runBank ({ { "hardLimiter", 0.0f }, { "gain", 24.0f } }, 4800,
                                                [] (int i) { return 3.0f * noiseAt (i); })),
               1.0f);
    // Q 500 sounds exactly like Q 100.
    EXPECT_EQ (runBank ({ { "q", 500.0f }, { "gain", 9.0f } }, 4800), runBank ({ { "q", 100.0f }, { "gain", 9.0f } }, 4800));
    // At 32 kHz the band ends at 15200 Hz: Center 20 kHz leaves its bell out.
    auto bank = makeBank (32000.0);
    bank->setParameter ("freq", 20000.0f);
    bank->setParameter ("amount", 0.0f);
    bank->setParameter ("smoothTime", 0.0f);
    runModule (*bank, 64);
    EXPECT_EQ (bank->soundingSections(), 0);
}

// One NaN sample, then a sine: the sections keep nothing of it, and the sine
// comes through within a block.
TEST (MidtineBank, ANaNSampleDoesNotLatch)
{
    const auto out = runBank ({ { "gain", 6.0f } }, 4800, [] (int i) {
        return i == 200 ? std::numeric_limits<float>::quiet_NaN() : 0.2f * (float) std::sin (0.13 * i);
    });
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_GT (brimvale::test::rmsOf (out, 232, 1000), 0.05);
}

// A card split into the bank keeps its cables and its settings: Spread,
// Wet Only and Freq Mode included.
TEST (MidtineBank, SplitOfACardKeepsItsSettingsAndCables)
{
    BrimvaleZuzaderAudioProcessor p;
    int card = -1, source = -1, out = -1;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        source = p.addModule ("osc.noise", 0, 0);
        card = p.addModule ("plugin.midtine", 300, 200);
        out = p.addModule ("io.audioOut", 1500, 0);
        p.addCable (source, "audioOut", card, "audioIn");
        p.addCable (card, "audioOut", out, "audioIn");
    }
    auto processor = hostedOf (p, card);
    ASSERT_NE (processor, nullptr);
    auto* midtine = dynamic_cast<brvl_midtine::MidtineAudioProcessor*> (processor.get());
    for (const auto& [id, value] : Settings { { "spreadMode", 1.0f }, { "wetOnly", 1.0f }, { "freqMode", 2.0f },
                                              { "gain", -7.5f }, { "spreadRatio", 1.25f }, { "amount", 9.0f } })
    {
        auto* parameter = midtine->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    EXPECT_EQ (p.explodeToPatch (card), "Midtine");

    const auto banks = modulesOfType (p, "plugin.midtine.bank");
    ASSERT_EQ (banks.size(), 1u);
    EXPECT_EQ (banks[0].x, 300);
    EXPECT_EQ (banks[0].y, 200);
    auto* bank = moduleOf (p, banks[0].id);
    EXPECT_EQ (bank->getKnobValue ("spreadMode"), 1.0f);
    EXPECT_EQ (bank->getKnobValue ("wetOnly"), 1.0f);
    EXPECT_EQ (bank->getKnobValue ("freqMode"), 2.0f);
    EXPECT_EQ (bank->getKnobValue ("hardLimiter"), 1.0f);
    EXPECT_EQ (bank->getKnobValue ("amount"), 9.0f);
    EXPECT_NEAR (bank->getKnobValue ("gain"), -7.5f, 1e-4f);
    EXPECT_NEAR (bank->getKnobValue ("spreadRatio"), 1.25f, 1e-4f);
    EXPECT_TRUE (hasCable (p, source, "audioOut", banks[0].id, "audioIn"));
    EXPECT_TRUE (hasCable (p, banks[0].id, "audioOut", out, "audioIn"));
    EXPECT_TRUE (modulesOfType (p, "plugin.midtine").empty());
}
