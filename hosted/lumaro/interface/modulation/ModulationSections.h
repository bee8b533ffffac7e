#pragma once

// The modulation side of the editor: the column of modulation sources
// beside the pages (envelopes, LFOs, random sources, key and voice
// sources), the modulation matrix page, and the modulation manager that
// lies over the whole interface and draws the meters and amount knobs of
// the connections.

#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"
#include "hosted/lumaro/interface/sections/Pages.h"

namespace brvl_lumaro
{
struct InterfaceBuildData;
class SynthSlider;

class ModulationInterface : public SynthSection
{
public:
    explicit ModulationInterface (const InterfaceBuildData& data);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // The source tab columns lay out their shown buttons again.
    void checkAllTabsShown() {}

private:
    std::unique_ptr<SynthSection> envelopes, lfos, randoms, keySources;
};

} // namespace brvl_lumaro
