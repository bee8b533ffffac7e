#pragma once

// The modulation side of the editor: the column of modulation sources
// beside the pages (envelopes, LFOs, random sources, key and voice
// sources), the modulation matrix page, and the modulation manager that
// lies over the whole interface and draws the meters and amount knobs of
// the connections.

#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"
#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/sections/RandomSection.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"

#include <array>

namespace brvl_lumaro
{
struct InterfaceBuildData;
class SynthSlider;

class ModulationInterface : public SynthSection, public ModulationTabSelector::Listener
{
public:
    static constexpr int kNumEnvelopes = 6, kNumLfos = 8, kNumRandoms = 4;

    explicit ModulationInterface (const InterfaceBuildData& data);
    ~ModulationInterface() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // The tab shadows of the three tab columns, their first sections and the
    // two blocks of key sources.
    void paintShadow (juce::Graphics& g) override;
    void reset() override;
    // The source tab columns show their buttons in use plus one again.
    void checkAllTabsShown();
    void tabSourceSelected (ModulationTabSelector* selector, int index) override;

    SynthSection* getEnvelope (int i) const { return i >= 0 && i < kNumEnvelopes ? envelopes[(size_t) i].get() : nullptr; }
    SynthSection* getLfo (int i) const { return i >= 0 && i < kNumLfos ? lfos[(size_t) i].get() : nullptr; }
    RandomSection* getRandom (int i) const { return i >= 0 && i < kNumRandoms ? randoms[(size_t) i].get() : nullptr; }
    ModulationTabSelector* getLfoTabs() const { return lfoTabs.get(); }
    ModulationTabSelector* getEnvelopeTabs() const { return envelopeTabs.get(); }

private:
    std::array<std::unique_ptr<SynthSection>, kNumEnvelopes> envelopes;
    std::unique_ptr<ModulationTabSelector> envelopeTabs;
    std::array<std::unique_ptr<SynthSection>, kNumLfos> lfos;
    std::unique_ptr<ModulationTabSelector> lfoTabs;
    std::array<std::unique_ptr<RandomSection>, kNumRandoms> randoms;
    std::unique_ptr<ModulationTabSelector> randomTabs, top, bottom;
};

} // namespace brvl_lumaro
