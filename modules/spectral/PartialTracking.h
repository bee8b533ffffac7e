#pragma once

// Partials path after the analysis: the peaks are flattened into points, the
// edit list reshapes points and noise, and only then are the surviving peaks
// linked frame by frame into partial tracks by nearest frequency. Worker
// thread only.

#include "modules/spectral/ResynthModel.h"

namespace brimvale::spectral
{
struct PeakPoint
{
    float time;      // seconds
    float frequency; // Hz
    float amplitude; // linear
};

// One edit step on the flat points and the frame-major 24-band noise.
void applyPartialEdit (const EditStep& step, std::vector<PeakPoint>& points, std::vector<float>& noise, int numFrames,
                       double hopSeconds, const std::array<float, numNoiseBands + 1>& bandEdges);

// Never fails; never abandoned part-way.
std::shared_ptr<PartialModel> buildPartialModel (const PeakBase& base, const EditList& edits);
} // namespace brimvale::spectral
