// The creator's builders that replace the whole model: the preset shapes,
// a line shape, and recordings cut into frames by an audio file source.

#include "hosted/lumaro/wavetable/FileSource.h"
#include "engine/FileBytes.h"
#include "hosted/lumaro/wavetable/WaveFrame.h"
#include "hosted/lumaro/wavetable/WaveLineSource.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Styles reach the builders as plain ints. Any number other than the last three, not just 1, takes
// the window-spliced path in buildFromAudio.
enum LoadStyle
{
    kWindowSpliced = 1,
    kRandomPhase = 2,
    kRandomPhaseShort = 3,
    kPitchSpliced = 4
};

constexpr int kLastPosition = kMaxKeyframePosition;

void setStart (WavetableKeyframe* keyframe, double start)
{
    // The cast is unchecked: the keyframe must come from a FileSource.
    static_cast<FileSource::FileSourceKeyframe*> (keyframe)->start_position = start;
}

// Keyframes at 0 and 256; the last window ends where the recording does
// (its start may be negative: reads are clamped to the recording).
void sweepToEnd (FileSource& source, int numSamples)
{
    setStart (source.insertKeyframe (0), 0.0);
    auto* last = static_cast<FileSource::FileSourceKeyframe*> (source.insertKeyframe (kLastPosition));
    // Steps back from the end by the window plus its fade. A window of 2048 with a fade of 1
    // reaches 4096 samples, so 44100 samples give a start of 40004.
    last->start_position = numSamples - (int) (last->window_size * last->window_fade + last->window_size);
}

// Returns false in each case so that callers can refuse in one statement; error may be null when
// no text is wanted.
bool refuse (std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = "The recording could not be imported: " + why;
    return false;
}
} // namespace

// Takes ownership of source and drops all earlier groups. Rendering happens here, so settings
// meant for the new model must be in place before the call.
void WavetableCreator::replaceWithSource (std::unique_ptr<WavetableComponent> source)
{
    groups.clear();
    auto group = std::make_unique<WavetableGroup>();
    group->addComponent (std::move (source));
    groups.push_back (std::move (group));
    render();
}

void WavetableCreator::initWithPresetShapes()
{
    auto source = std::make_unique<WaveSource>();
    for (int i = 0; i < PresetCycles::kNumShapes; ++i)
    {
        // Multiplying before dividing spreads the rounding: 256 positions over 10 shapes would
        // give 0, 25, 51, and not 0, 25, 50.
        auto* keyframe = static_cast<WaveSourceKeyframe*> (
            source->insertKeyframe (i * kMaxWavetableFrames / PresetCycles::kNumShapes));
        keyframe->frame.copy (PresetCycles::get (i));
    }
    source->interpolation_style = 0;
    full_normalize = remove_all_dc = false;
    replaceWithSource (std::move (source));
}

void WavetableCreator::initFromLineShape (const LineGenerator& shape)
{
    auto source = std::make_unique<WaveLineSource>();
    auto* keyframe = static_cast<WaveLineSource::WaveLineSourceKeyframe*> (source->insertKeyframe (0));
    // The shape is carried over through its JSON form, so the keyframe fills its own generator
    // from it.
    keyframe->getLineGenerator()->jsonToState (shape.stateToJson());
    full_normalize = remove_all_dc = true;
    setName (shape.getName());
    replaceWithSource (std::move (source));
}

// Leading zeros are skipped, so 0, 0, 0.3 gives 2. A wholly silent recording gives 0, which means
// nothing is trimmed.
int WavetableCreator::firstSoundingSample (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        if (samples[i] != 0.0f) // NaN counts as sound
            return i;
    return 0;
}

// The refusals all come before the model is touched, so a recording that is turned down leaves the
// current wavetable in place.
bool WavetableCreator::buildFromAudio (const float* samples, int numSamples, int sampleRate, int loadStyle,
                                       int fadeStyle, std::string* error)
{
    if (samples == nullptr || numSamples < kMinAudioSamples)
        return refuse (error, "it is too short.");
    // Any rate a recording can have is taken; only no rate at all is none.
    if (sampleRate <= 0)
        return refuse (error, "its sample rate is not usable.");
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (samples[i]) <= kMaxWaveValue))
            return refuse (error, "it holds samples that are not usable numbers.");

    const int start = firstSoundingSample (samples, numSamples);
    // Points into the caller's samples without copying. Only the first branch below uses it;
    // window splicing reads the recording from its true start.
    const float* trimmed = samples + start;
    const int trimmedCount = numSamples - start;
    auto source = std::make_unique<FileSource>();

    if (loadStyle == kRandomPhase || loadStyle == kRandomPhaseShort || loadStyle == kPitchSpliced)
    {
        source->loadAudio (trimmed, trimmedCount, sampleRate);
        // The short style limits the period to 20 ms, which is 960 samples at 48000 Hz; the others
        // allow a whole frame.
        const int limit = loadStyle == kRandomPhaseShort ? (int) ((float) sampleRate * 0.02f) : kWaveFrameSize;
        source->estimatePeriod (limit);
        source->setFadeStyle (FileSource::kWaveBlend);
        if (loadStyle != kPitchSpliced)
            source->setPhaseStyle (FileSource::kVocode);
        sweepToEnd (*source, trimmedCount);
    }
    else
    {
        source->loadAudio (samples, numSamples, sampleRate);
        source->setFadeStyle (fadeStyle);
        source->setPhaseStyle (FileSource::kNone);
        setStart (source->insertKeyframe (0), 0.0);
        source->detectWholeCycleFrames();
        const double w = source->getWindowSize();
        int lastPosition = kLastPosition;
        if (fadeStyle == FileSource::kNoInterpolate)
        {
            // Without interpolation, the last keyframe is placed one step before the end, leaving
            // room for its own window. Four whole windows with a step of 64 put it at 256 - 64 =
            // 192. A single window would leave no room, so position 0 is used.
            const int frames = std::max (1, (int) (numSamples / w));
            const int step = kMaxWavetableFrames / frames;
            lastPosition = step >= kLastPosition ? 0 : kLastPosition - step;
        }
        // Advances one window per position, but not past the last start that still fits a full
        // window. For 100000 samples, a window of 1000 and position 256, the smaller of 99000 and
        // 256000 is taken. A recording shorter than the window starts at 0.
        const double lastStart = std::max (0.0, std::min (std::trunc (numSamples - w), std::trunc (lastPosition * w)));
        setStart (source->insertKeyframe (lastPosition), lastStart);
    }

    full_normalize = remove_all_dc = true;
    replaceWithSource (std::move (source));
    return true;
}

bool WavetableCreator::buildFromAudioStream (std::unique_ptr<juce::InputStream> stream, int loadStyle, int fadeStyle,
                                             std::string* error)
{
    // Every sample of the recording is read. The bounds stand only against
    // hostile files: 2 GiB of file, 4 GiB of decoded first channel (hours of
    // audio at any rate).
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 1.0e9;
    limits.maxChannels = 1;
    // The cast comes before the shift because 2 << 30 does not fit an int.
    limits.maxFileBytes = (juce::int64) 2 << 30;
    limits.maxBufferBytes = (juce::int64) 4 << 30;
    const auto decoded = brimvale::decodeSample (std::move (stream), limits);
    // A null buffer marks a failed decode, and the decoder's own text becomes the reason given.
    if (decoded.buffer == nullptr)
        return refuse (error, decoded.error.toStdString());
    const auto& buffer = *decoded.buffer;
    // The rate is rounded, not cut off, so 44099.9 becomes 44100; one that rounds to 0 is refused
    // by the callee.
    return buildFromAudio (buffer.getReadPointer (0), buffer.getNumSamples(), (int) std::lround (decoded.sampleRate),
                           loadStyle, fadeStyle, error);
}

bool WavetableCreator::buildFromAudioFile (const juce::File& file, int loadStyle, int fadeStyle, std::string* error)
{
    if (! isRegularFile (file))
        return refuse (error, "it is not a regular file.");
    if (! buildFromAudioStream (file.createInputStream(), loadStyle, fadeStyle, error))
        return false;
    // Set only after the build has succeeded, so a refused file does not rename the current
    // wavetable. The extension is left out: pad.wav gives pad.
    setName (file.getFileNameWithoutExtension().toStdString());
    return true;
}
} // namespace brvl_lumaro
