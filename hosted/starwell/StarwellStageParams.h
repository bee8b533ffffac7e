#pragma once

// The parameter lists of Starwell's stage modules. Each row names the
// Starwell parameter whose range, default and texts it takes; the envelope,
// LFO and oscillator lists name the first instance's numbers and serve as the
// template of every instance. A shared row names one parameter common to all
// instances of that stage. The lists are built on first use, so module
// descriptors made during static initialisation can read them.

#include <cstdint>
#include <vector>

namespace brvl_starwell::starwell
{
struct StarwellStageParam
{
    std::int32_t number;
    const char* id;
    const char* name;
    std::int32_t group;
    std::int32_t style; // the second layout value of a choice (1 or 2)
    std::int32_t shared;
};

const std::vector<StarwellStageParam>& starwellEnvStageParams();
const std::vector<StarwellStageParam>& starwellLfoStageParams();
const std::vector<StarwellStageParam>& starwellOscStageParams();
const std::vector<StarwellStageParam>& starwellNoiseStageParams();
const std::vector<StarwellStageParam>& starwellRingStageParams();
const std::vector<StarwellStageParam>& starwellFilterStageParams();
const std::vector<StarwellStageParam>& starwellVocoderStageParams();
const std::vector<StarwellStageParam>& starwellEqStageParams();
const std::vector<StarwellStageParam>& starwellDistortionStageParams();
const std::vector<StarwellStageParam>& starwellCombStageParams();
const std::vector<StarwellStageParam>& starwellChorusStageParams();
const std::vector<StarwellStageParam>& starwellDelayStageParams();
const std::vector<StarwellStageParam>& starwellReverbStageParams();
const std::vector<StarwellStageParam>& starwellFxMixStageParams();
const std::vector<StarwellStageParam>& starwellPannerStageParams();
const std::vector<StarwellStageParam>& starwellOutputStageParams();
const std::vector<StarwellStageParam>& starwellArpStageParams();
} // namespace brvl_starwell::starwell
