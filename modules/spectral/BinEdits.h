#pragma once

// The edit list applied to a Bins analysis. The result shares every frame the
// edits leave alone with the analysis (which is never written) and copies a
// frame on the first write of each step. Moved or synthesised content is
// marked per bin with its own frequency, so playback generates its phase.
// Worker thread only.

#include "modules/spectral/ResynthModel.h"

namespace brimvale::spectral
{
std::shared_ptr<BinModel> applyBinEdits (const BinModel& analysis, const EditList& edits);
} // namespace brimvale::spectral
