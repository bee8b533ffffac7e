// Feeds arbitrary bytes to what the file source overlay does with a dropped
// sound file: the audio file viewer's bounded read, then the source takes the
// first channel, searches its period and renders a frame. A finding is a
// crash, a sanitizer report, a hang, a refusal that gives no reason, a read
// beyond the viewer's limits, or a window size or frame that is not finite.

#include "SoundSeeds.h"
#include "hosted/lumaro/interface/wavetable/AudioFileViewer.h"
#include "hosted/lumaro/interface/wavetable/FileSourceOverlay.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/WaveFrame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A single 2048-sample cycle, the commonest file dropped here.
    brimvale::fuzz::writeSoundSeedsIfAsked (44100.0, 2048, [] (int c, int i) {
        return (float) (0.8 * std::sin (i * 6.283185307 / 2048.0 * (c + 1)));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (4 << 20))
        return 0;
    const auto limits = brvl_lumaro::AudioFileViewer::readLimits();
    auto decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (data, size, false), limits);
    if (decoded.buffer == nullptr)
    {
        if (decoded.error.isEmpty())
            std::abort();
        return 0;
    }
    const auto& audio = *decoded.buffer;
    if (audio.getNumChannels() < 1 || audio.getNumChannels() > brvl_lumaro::AudioFileViewer::kMaxReadChannels
        || audio.getNumSamples() < 1 || audio.getNumSamples() > brvl_lumaro::AudioFileViewer::kMaxReadFrames)
        std::abort();

    brvl_lumaro::FileSource source;
    source.loadAudio (audio.getReadPointer (0), audio.getNumSamples(), (int) std::lround (decoded.sampleRate));
    source.estimatePeriod (brvl_lumaro::FileSourceOverlay::kMaxDetectedPeriod);
    if (! std::isfinite (source.getWindowSize()) || source.getWindowSize() < brvl_lumaro::FileSource::kMinWindowSize
        || source.getWindowSize() > brvl_lumaro::FileSource::kMaxWindowSize)
        std::abort();
    source.insertKeyframe (0);
    brvl_lumaro::WaveFrame frame;
    source.render (&frame, 0.0f);
    for (float s : frame.samples)
        if (! std::isfinite (s))
            std::abort();
    return 0;
}
