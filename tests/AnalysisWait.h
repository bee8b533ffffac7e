#pragma once

// Waiting for the shared analysis thread's work on an analyser module, by
// the slices it counts rather than by time.

#include "ConditionWait.h"
#include "modules/spectral/ReassignedAnalyser.h"

namespace brimvale::test
{
// Until a slice that began after this call has ended: that slice saw the
// module's present settings and inputs, so the analysis is configured for
// them. False only when the analysis thread has stopped.
inline bool waitForSettledAnalysis (const spectral::ReassignedAnalysisModule& m)
{
    const int seen = m.getSlicesServed();
    return waitUntil ([&m, seen] { return m.getSlicesServed() >= seen + 2; });
}

// Until every sample queued so far is analysed: nothing waits in the queues
// and the slice that read the last of it has ended.
inline bool waitForAnalysedQueue (const spectral::ReassignedAnalysisModule& m)
{
    if (! waitUntil ([&m] { return m.getSamplesWaiting() == 0; }))
        return false;
    const int seen = m.getSlicesServed();
    return waitUntil ([&m, seen] { return m.getSlicesServed() > seen; });
}
} // namespace brimvale::test
