/*
 * Loads a sound file, stretches and pitch-shifts the selected part ahead of playback, then plays
 * the result in the host or writes it to a file. A track change or a selection change raises a
 * version number and drops the current render. prerenderSelection() works on a snapshot of the
 * track and installs its result only if that version still holds. processBlock() just copies the
 * finished render, under a spin lock that it tries and does not wait for. Export runs the same
 * stretch and fades afresh, but keeps the file's own sample rate and encodes into a temporary file
 * first.
 */
#include "hosted/tugwave/TugwaveProcessor.h"

#include "engine/DecimalText.h"
#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/tugwave/TugwaveEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace brvl_tugwave
{
namespace
{
// Solves proportion^skew = 0.5, so that `centre` sits halfway along the control's travel. For 0 to
// 5 with centre 0.2 the proportion is 0.04, and log 0.5 / log 0.04 gives about 0.215. The centre
// must lie strictly between the two ends, or the logarithms have no usable quotient.
float skewForCentre (float minimum, float maximum, float centre)
{
    return std::log (0.5f) / std::log ((centre - minimum) / (maximum - minimum));
}

juce::AudioParameterFloat* addFloat (juce::AudioProcessor& p, const char* id, const char* name, float minimum,
                                     float maximum, float step, float skew, float def, int decimals, const char* suffix)
{
    // `suffix` is captured as a bare pointer and read each time the value is shown, so it must
    // outlive the parameter. The constructor passes string literals.
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [decimals, suffix] (float v, int) { return ::brimvale::decimalText (v, decimals) + suffix; });
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    auto param = brimvale::plugins::makeLeadingNumberFloat (
        juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (minimum, maximum, step, skew), def, attributes);
    auto* raw = param.get();
    // The processor takes ownership here; the pointer handed back is for reading and setting the
    // value and must not be deleted.
    p.addParameter (param.release());
    return raw;
}

// A URL as the log shows it: a local file's whole; any other without its
// query and without a user name or password, which may hold tokens.
juce::String urlForLog (const juce::URL& url)
{
    if (url.isLocalFile())
        return url.toString (true);
    auto text = url.toString (false);
    const int scheme = text.indexOf ("://");
    const int at = text.indexOfChar ('@');
    const int slash = scheme >= 0 ? text.indexOfChar (scheme + 3, '/') : -1;
    if (scheme >= 0 && at > scheme && (slash < 0 || at < slash))
        text = text.substring (0, scheme + 3) + text.substring (at + 1);
    return text;
}

void logLine (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

// Shared body of the three writers below. `stream` is empty when this returns, whether a writer
// took it over or none could be made, so the caller must not use it afterwards.
bool writeWith (juce::AudioFormat& format, const char* name, const juce::AudioBuffer<float>& buffer, double sampleRate,
                int bits, const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream>& stream,
                const std::function<bool()>& keepGoing)
{
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, buffer.getNumChannels()), bits,
                                metadata, 0));
    if (writer == nullptr)
    {
        logLine (juce::String (name) + ": createWriterFor() returned null");
        stream.reset();
        return false;
    }
    stream.release(); // the writer owns it now
    bool ok = true;
    constexpr int chunk = 65536;
    // Writing in chunks gives keepGoing() a say between them, so a long export can be stopped
    // early. 150000 samples go out as 65536, 65536 and 18928. A buffer without samples writes
    // nothing and counts as success.
    for (int at = 0; ok && at < buffer.getNumSamples(); at += chunk)
    {
        if (keepGoing && ! keepGoing())
            ok = false;
        else
            ok = writer->writeFromAudioSampleBuffer (buffer, at, juce::jmin (chunk, buffer.getNumSamples() - at));
    }
    writer->flush(); // formats that cannot flush say false; the write's result is what counts
    logLine (juce::String (name) + ": writeFromAudioSampleBuffer returned " + (ok ? "true" : "false") + " for "
             + juce::String (buffer.getNumSamples()) + " samples");
    // Deleting the writer completes the file's header and closes the stream it owns.
    // processAndExport() relies on this when it reads the file's size straight after encoding.
    writer.reset();
    return ok;
}

// Encodes `buffer` in the format `ext` names into `stream`.
bool encodeFor (const juce::String& ext, const juce::AudioBuffer<float>& buffer, double rate, int bitDepth,
                std::unique_ptr<juce::OutputStream> stream, const std::function<bool()>& keepGoing)
{
    const int bits = exportBitsFor (ext, bitDepth);
    // An extension that is neither WAV nor AIFF, an empty one included, ends up as FLAC.
    if (ext == ".wav")
        return writeToWav (buffer, rate, bits, stream, keepGoing);
    if (ext == ".aiff" || ext == ".aif")
        return writeToAiff (buffer, rate, bits, stream, keepGoing);
    return writeToFlac (buffer, rate, bits, stream, keepGoing);
}
} // namespace

//==============================================================================
void applyFades (juce::AudioBuffer<float>& buffer, double sampleRate, float fadeInSeconds, float fadeOutSeconds)
{
    const int n = buffer.getNumSamples();
    if (n == 0 || ! (sampleRate > 0.0))
        return;
    // Turns seconds into a whole number of samples between 0 and the buffer's length. A product
    // that is not finite counts as no fade, since converting it to int would be undefined.
    const auto lengthOf = [n, sampleRate] (float seconds) {
        const double samples = std::nearbyint ((double) seconds * sampleRate);
        return std::isfinite (samples) ? (int) juce::jlimit (0.0, (double) n, samples) : 0;
    };
    int in = lengthOf (fadeInSeconds), out = lengthOf (fadeOutSeconds);
    // Fades that would overlap are shrunk in proportion until they just meet. With 1000 samples, a
    // fade in of 800 and a fade out of 400, `in` becomes 1000 / 1200 * 800 = 666 and `out` takes
    // the remaining 334.
    if ((juce::int64) in + out > n)
    {
        in = (int) ((double) n / (double) (in + out) * (double) in);
        out = n - in;
    }
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        // The gain rises linearly from exactly 0: a fade of 4 samples uses 0, 0.25, 0.5 and 0.75,
        // and the sample after it is at full level. A length of 0 skips the loop, and with it the
        // division.
        for (int j = 0; j < in; ++j)
            x[j] *= (float) j / (float) in;
        // Runs backwards from the end, so the very last sample is the one multiplied by 0.
        for (int k = 0; k < out; ++k)
            x[n - 1 - k] *= (float) k / (float) out;
    }
}

double pitchScaleFor (float pitchSemitones, float fineCents)
{
    // A cent is a hundredth of a semitone: 11.5 semitones and 50 cents make 12, an octave, and the
    // scale is 2.
    const float semitones = pitchSemitones + fineCents / 100.0f;
    return std::pow (2.0, (double) semitones / 12.0);
}

juce::int64 resampledLength (juce::int64 length, double fileRate, double hostRate)
{
    // Rates within half a hertz of each other count as equal and the length stays as it is. The
    // tests are written as negations so that a rate that is not a number also ends here.
    if (! (hostRate > 0.0) || ! (std::abs (hostRate - fileRate) > 0.5) || ! (fileRate > 0.0))
        return length;
    const double speed = fileRate / hostRate;
    // One second at 44100 Hz played at 48000 Hz has a speed of 0.91875 and gives 44100 / 0.91875 =
    // 48000 samples. The result is at least 1, even for a length that would round to nothing.
    return juce::jmax<juce::int64> (1, (juce::int64) std::nearbyint ((double) length / speed));
}

juce::String extensionOf (const juce::String& fileName)
{
    // The dot stays part of the result and the letters become lower case, so "Take.WAV" gives
    // ".wav". The format choices compare against exactly that form.
    const int dot = fileName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : fileName.substring (dot).toLowerCase();
}

int exportBitsFor (const juce::String& ext, int bitDepth)
{
    // The AIFF writer knows no 32-bit form and the FLAC writer none above 24.
    return ext == ".wav" ? bitDepth : juce::jmin (bitDepth, 24);
}

bool writeToWav (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                 std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing)
{
    juce::WavAudioFormat format;
    return writeWith (format, "writeToWav", buffer, sampleRate, bits, {}, stream, keepGoing);
}

bool writeToAiff (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                  std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing)
{
    juce::AiffAudioFormat format;
    return writeWith (format, "writeToAiff", buffer, sampleRate, bits, {}, stream, keepGoing);
}

bool writeToFlac (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                  std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing)
{
    juce::FlacAudioFormat format;
    juce::StringPairArray metadata;
    metadata.set ("quality", "8");
    return writeWith (format, "writeToFlac", buffer, sampleRate, bits, metadata, stream, keepGoing);
}

juce::String copyFileToUrl (const juce::URL& destination, const juce::File& source)
{
    // An empty return value means success; any other text is the reason for the failure, worded to
    // follow a colon in the log.
    if (destination.toString (false).isEmpty())
        return "no file was chosen";
    if (source.getFullPathName().isEmpty() || ! source.existsAsFile() || source.getSize() <= 0)
        return "there was nothing to write";
    if (destination.isLocalFile())
    {
        const auto target = destination.getLocalFile();
        // Source and destination are the same file, so its contents are already in place.
        if (target == source)
            return {};
        // The copy goes to a temporary file beside the target and replaces it only once complete.
        // A copy that fails halfway therefore leaves the old target as it was.
        juce::TemporaryFile temp (target);
        if (! source.copyFileTo (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
            return "the file could not be written";
        return {};
    }
    juce::FileInputStream in (source);
    if (! in.openedOk())
        return "the file could not be read";
    auto out = destination.createOutputStream();
    if (out == nullptr)
        return "the file could not be opened for writing";
    const auto written = out->writeFromInputStream (in, -1);
    // The stream is closed before success is reported, so that what it still buffers is handed on
    // first.
    out.reset();
    // The read limit of -1 copies up to the end of the source, so a smaller count than the file's
    // size means that the destination stopped taking data.
    return written == source.getSize() ? juce::String() : juce::String ("writing failed");
}

//==============================================================================
TugwaveAudioProcessor::TugwaveAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // JUCE numbers parameters in the order they are added. The saved state has an order of its
    // own, with the time stretch before the fine tune; see getStateInformation().
    pitchShift = addFloat (*this, "pitchShift", "Pitch Shift", -36.0f, 36.0f, 0.01f, 1.0f, 0.0f, 2, " st");
    fineTune = addFloat (*this, "fineTune", "Fine Tune", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, 1, " ct");
    // The value acts as a speed: the renders use 1 / value as the time ratio, so 2 halves the
    // length and 0.2 makes it five times as long. The skew, about 0.445, puts 1 in the middle of
    // the control.
    timeStretch = addFloat (*this, "timeStretch", "Time Stretch", 0.2f, 4.0f, 0.01f, skewForCentre (0.2f, 4.0f, 1.0f),
                            1.0f, 2, "x");
    // Half of the control's travel covers 0 to 0.2 seconds, where short fades need fine steps.
    const float fadeSkew = skewForCentre (0.0f, 5.0f, 0.2f);
    fadeIn = addFloat (*this, "fadeIn", "Fade In", 0.0f, 5.0f, 0.001f, fadeSkew, 0.0f, 3, " s");
    fadeOut = addFloat (*this, "fadeOut", "Fade Out", 0.0f, 5.0f, 0.001f, fadeSkew, 0.0f, 3, " s");
}

TugwaveAudioProcessor::~TugwaveAudioProcessor()
{
    // The flag goes up before the wait below, so that it is already set while the last jobs
    // finish.
    closing = true;
    // Clearing a callback takes the lock that the report methods hold while they call it. Once
    // both calls return, neither old callback is still running, and later reports find nothing to
    // call.
    setProgressCallback ({});
    setStatusCallback ({});
    // Jobs reach this object through a plain reference, so its members must stay alive until the
    // count is down to 0.
    while (activeJobs.load() > 0)
        juce::Thread::sleep (5);
}

void TugwaveAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // prerenderSelection() reads this rate to bring its result to the host's, which leaves only
    // copying to the audio thread.
    hostSampleRate = sampleRate;
}

bool TugwaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return ! layouts.outputBuses.isEmpty() && layouts.getMainOutputChannels() >= 1;
}

void TugwaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Silence is written before anything else, so each early return below, and a render that ends
    // within the block, leaves clean zeros rather than old data.
    for (int c = getTotalNumInputChannels(); c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    // The audio thread must not wait for another thread. If the lock is taken, this block stays
    // silent, the position does not move, and a pending transport command is still there for the
    // next block.
    const juce::SpinLock::ScopedTryLockType lock (renderLock);
    if (! lock.isLocked())
        return;
    // exchange() takes the command out, so it acts once. 1 starts from the beginning and 2 stops
    // and rewinds. A start that finds no render is used up as well and does not wait for one.
    if (const int command = transportCommand.exchange (0); command == 1 && renderedAudio.getNumSamples() > 0)
    {
        playPosition = 0;
        playing = true;
    }
    else if (command == 2)
    {
        playing = false;
        playPosition = 0;
    }
    if (! playing.load() || renderedAudio.getNumSamples() <= 0)
        return;

    // Only channels that both sides have are copied; further output channels keep the silence
    // written above.
    const int channels = juce::jmin (renderedAudio.getNumChannels(), buffer.getNumChannels());
    const int length = renderedAudio.getNumSamples();
    const bool loop = looping.load();
    const int n = buffer.getNumSamples();
    int i = 0;
    // Copies runs that end at the block's end or the render's end, whichever is nearer. At
    // position 900 of 1000 with a block of 512, the first run is 100 samples; looping then copies
    // 412 from the start, otherwise playback stops and the rest stays silent.
    while (i < n)
    {
        // Tested at the top of the loop, so a render that ends exactly with a block is wound back
        // or stopped in the next one.
        if (playPosition >= length)
        {
            playPosition = 0;
            if (! loop)
            {
                playing = false;
                break;
            }
        }
        const int run = juce::jmin (n - i, length - playPosition);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, i, renderedAudio, c, playPosition, run);
        playPosition += run;
        i += run;
    }
}

juce::AudioProcessorEditor* TugwaveAudioProcessor::createEditor()
{
    return new TugwaveAudioProcessorEditor (*this);
}

//==============================================================================
void TugwaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, true);
    // Five floats, 20 bytes, in an order that setStateInformation() must match, as the state
    // carries no names or version.
    for (auto* p : { pitchShift, timeStretch, fineTune, fadeIn, fadeOut })
        out.writeFloat (p->get());
}

void TugwaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
    // A value that is not a finite number leaves its parameter as it was.
    const auto readInto = [&in] (juce::AudioParameterFloat* p) {
        // A state that ends early leaves the remaining parameters alone. Without this test they
        // would be set to 0, which is what a JUCE stream reads past its end.
        if (in.getNumBytesRemaining() < 4)
            return;
        const float v = in.readFloat();
        if (std::isfinite (v))
            *p = v;
    };
    readInto (pitchShift);
    readInto (timeStretch);
    // States of a length that is no multiple of four carry one byte here.
    if (sizeInBytes % 4 != 0 && in.getNumBytesRemaining() > 0)
        in.readByte();
    // With the extra byte skipped, a 21-byte state reads as 4 + 4 + 1 + 4 + 4 + 4. Without the
    // skip, the last three values would be put together from shifted bytes.
    readInto (fineTune);
    readInto (fadeIn);
    readInto (fadeOut);
}

//==============================================================================
void TugwaveAudioProcessor::setTrack (std::shared_ptr<const Track> newTrack, double rate, int bits,
                                      const juce::String& name, const juce::String& extension)
{
    // An empty track is ignored and the current one stays, selection and render included.
    if (newTrack == nullptr || newTrack->getNumSamples() <= 0 || newTrack->getNumChannels() <= 0)
        return;
    const int length = newTrack->getNumSamples();
    {
        const std::lock_guard<std::mutex> guard (trackLock);
        // After the swap `newTrack` holds the previous track. Samples, rate, depth and name change
        // under one lock, so snapshotTrack() cannot pair one track's samples with another's rate.
        std::swap (track, newTrack);
        fileSampleRate = rate;
        bitDepth = bits;
        trackName = name;
        trackExtension = extension;
    }
    newTrack.reset(); // the old track, outside the lock
    ++trackVersion;
    selectionStart = 0;
    selectionEnd = length;
    // The version must rise after the new values are stored and before the render is cleared.
    // prerenderSelection() reads the version first, so a render that used any old value either
    // finds a different version or is cleared just below.
    ++selectionVersion;
    clearRender();
}

brimvale::SampleDecodeLimits TugwaveAudioProcessor::trackLimits()
{
    return brimvale::machineBoundSampleLimits (brimvale::kMaxSoundFileChannels);
}

juce::int64 TugwaveAudioProcessor::maxRenderFloats()
{
    // The limit counts floats over all channels together: 8 GiB allow 2147483648, which is
    // 1073741824 frames of stereo.
    return brimvale::machineMemoryBytes() / (juce::int64) sizeof (float);
}

// Returns an empty string on success and otherwise the reason to show. A failed load does not
// reach setTrack(), so the current track survives it.
juce::String TugwaveAudioProcessor::loadAudioFile (const juce::URL& url)
{
    logLine ("loadAudioFile: url=\"" + urlForLog (url) + "\" isLocalFile=" + (url.isLocalFile() ? "yes" : "no"));
    const auto limits = trackLimits();
    logLine ("loadAudioFile: JUCE_USE_MP3AUDIOFORMAT is ON - MP3 reader registered");

    brimvale::DecodedSample decoded;
    bool streamRoute = ! url.isLocalFile();
    if (url.isLocalFile())
    {
        decoded = brimvale::decodeSampleFile (url.getLocalFile(), limits);
        if (decoded.buffer == nullptr)
        {
            logLine ("loadAudioFile: createReaderFor(local file) returned null - either the format isn't recognised, "
                     "or (very likely on Android) this is a content provider whose URL merely LOOKS like a raw path - "
                     "scoped storage still blocks direct access to it even though isLocalFile() said yes. Falling "
                     "back to the content:// stream route below.");
            // Only a regular file is read again as a stream: opening a pipe
            // or a device would wait for a writer that never comes.
            streamRoute = ::isRegularFile (url.getLocalFile());
        }
    }
    if (streamRoute)
    {
        // A document the user picked: read it whole, within the size a file
        // may have.
        const auto error = decoded.error;
        auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withNumRedirectsToFollow (5));
        // The whole document is held in memory, because the decoder needs a source it can seek in.
        // The read is bounded by the smaller of the file size limit and the machine's memory.
        juce::MemoryBlock bytes;
        if (stream == nullptr)
        {
            logLine ("loadAudioFile: createInputStream() returned null - could not open a stream for this document at all");
            decoded.error = "The document could not be opened.";
        }
        else if (! readStreamBounded (*stream, bytes, juce::jmin (limits.maxFileBytes, brimvale::machineMemoryBytes())))
            decoded.error = "The document is too large.";
        else
        {
            logLine ("loadAudioFile: read " + juce::String ((juce::int64) bytes.getSize()) + " bytes from the document stream");
            if (bytes.getSize() == 0)
                decoded.error = "The document is empty.";
            else
            {
                decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (std::move (bytes)), limits);
                if (decoded.buffer == nullptr)
                    logLine ("loadAudioFile: createReaderFor(memory data) returned null - the bytes came through, but no "
                             "registered format could parse them (check the file really is a valid WAV, and consider "
                             "whether the content provider handed back something other than raw audio - e.g. a "
                             "redirect or a thumbnail stub)");
            }
        }
        // A local file's own reason says more than the stream's.
        if (decoded.buffer == nullptr && url.isLocalFile() && error.isNotEmpty())
            decoded.error = error;
    }
    if (decoded.buffer == nullptr)
        return decoded.error.isNotEmpty() ? decoded.error : juce::String ("The file could not be read.");
    const int bits = decoded.bitsPerSample;
    const int length = decoded.buffer->getNumSamples();
    logLine ("loadAudioFile: success - " + juce::String (decoded.buffer->getNumChannels()) + "ch, " + juce::String (length)
             + " samples @ " + juce::String (decoded.sampleRate) + "Hz");
    const auto name = url.isLocalFile() ? url.getLocalFile().getFileName() : url.getFileName();
    // The depth is kept for the export, so one that is not 16, 24 or 32 is replaced by 24: an
    // 8-bit source is exported with 24 bits.
    setTrack (std::move (decoded.buffer), decoded.sampleRate, bits == 16 || bits == 24 || bits == 32 ? bits : 24, name,
              extensionOf (name));
    return {};
}

// Falls back to FLAC for a source that cannot be written in its own format, such as ".mp3", and
// writes both AIFF spellings as ".aiff".
juce::String TugwaveAudioProcessor::getExportExtension() const
{
    if (trackExtension == ".wav")
        return ".wav";
    if (trackExtension == ".aiff" || trackExtension == ".aif")
        return ".aiff";
    return ".flac";
}

bool TugwaveAudioProcessor::canWriteSourceFormat() const
{
    return trackExtension == ".wav" || trackExtension == ".aiff" || trackExtension == ".aif" || trackExtension == ".flac";
}

//==============================================================================
void TugwaveAudioProcessor::setSelection (int start, int end)
{
    const int length = getTrackLength();
    const int s = juce::jlimit (0, length, start);
    int e = juce::jmin (end, length);
    // A reversed or empty range becomes one sample: 300 to 200 is stored as 300 to 301. Without a
    // track, or with the start at the track's end, the range stays empty, and the renders refuse
    // that.
    if (end < s || s >= e)
        e = juce::jmin (s + 1, length);
    selectionStart = s;
    selectionEnd = e;
    ++selectionVersion;
    clearRender();
}

// Resumes where pausePlayback() left off and starts over if the render had been played to its end.
// It waits for the lock, so it belongs on a thread other than the audio thread; setSongPlaying()
// takes no lock.
void TugwaveAudioProcessor::startPlayback()
{
    const juce::SpinLock::ScopedLockType lock (renderLock);
    if (renderedAudio.getNumSamples() <= 0)
        return;
    if (playPosition >= renderedAudio.getNumSamples())
        playPosition = 0;
    playing = true;
}

// Only leaves a command for the next block to pick up. Of several commands given before that
// block, the last one counts.
void TugwaveAudioProcessor::setSongPlaying (bool shouldPlay) { transportCommand.store (shouldPlay ? 1 : 2); }

juce::String TugwaveAudioProcessor::waitUntilReadyForOfflineRender (Clock::time_point)
{
    if (hasRender())
        return {};
    const auto snapshot = snapshotTrack();
    if (snapshot.track == nullptr || snapshot.track->getNumSamples() <= 0
        || selectionStart.load() >= selectionEnd.load())
        return {}; // nothing to play
    // Renders on the calling thread. A render can be turned down because the selection changed
    // while it ran, so hasRender() is asked again in case another job has installed one by then.
    if (! prerenderSelection() && ! hasRender())
        return "its selection could not be rendered";
    return {};
}

// Keeps the position for a later resume, and tells the caller whether anything was playing.
bool TugwaveAudioProcessor::pausePlayback()
{
    const juce::SpinLock::ScopedLockType lock (renderLock);
    return playing.exchange (false);
}

void TugwaveAudioProcessor::stopPlayback()
{
    const juce::SpinLock::ScopedLockType lock (renderLock);
    playing = false;
    playPosition = 0;
}

void TugwaveAudioProcessor::clearRender()
{
    juce::AudioBuffer<float> old;
    {
        const juce::SpinLock::ScopedLockType lock (renderLock);
        playing = false;
        playPosition = 0;
        std::swap (old, renderedAudio);
    }
    // `old` is freed here, outside the lock the audio thread tries.
}

// Takes renderLock through getRenderLength(). JUCE's SpinLock is not re-entrant, so calling this
// with that lock held would hang.
bool TugwaveAudioProcessor::hasRender()
{
    return getRenderLength() > 0;
}

int TugwaveAudioProcessor::getRenderLength()
{
    const juce::SpinLock::ScopedLockType lock (renderLock);
    return renderedAudio.getNumSamples();
}

//==============================================================================
void TugwaveAudioProcessor::setProgressCallback (std::function<void (float)> f)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    onProgress = std::move (f);
}

void TugwaveAudioProcessor::setStatusCallback (std::function<void (const juce::String&)> f)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    onStatus = std::move (f);
}

// The callback runs on the reporting thread with callbackLock held. It must not set a callback or
// report anything itself, as a std::mutex cannot be taken twice by one thread.
void TugwaveAudioProcessor::reportProgress (float value)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    if (onProgress)
        onProgress (value);
}

void TugwaveAudioProcessor::reportStatus (const juce::String& text)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    if (onStatus)
        onStatus (text);
}

bool TugwaveAudioProcessor::launchJob (std::function<void (TugwaveAudioProcessor&)> body)
{
    // The token is made before the thread starts and is held by the thread's function, so it lives
    // until the body has ended. It is shared because a std::function must be copyable.
    auto token = std::make_shared<BackgroundJob> (*this);
    return juce::Thread::launch ([token, body = std::move (body)] {
        try
        {
            body (token->owner);
        }
        catch (const std::bad_alloc&)
        {
            // A render that finds no memory ends as one that made nothing.
        }
    });
}

// The shared pointer keeps the samples alive for a job even if setTrack() replaces the track
// meanwhile.
TugwaveAudioProcessor::Snapshot TugwaveAudioProcessor::snapshotTrack()
{
    const std::lock_guard<std::mutex> guard (trackLock);
    return { track, fileSampleRate, bitDepth };
}

// Returns an empty buffer when it refuses the input, is stopped, or would exceed the memory bound;
// renderBeyondMemory singles out the last case for the message. The stretcher works offline, so
// the input goes through twice: once to be studied and once to be processed.
juce::AudioBuffer<float> TugwaveAudioProcessor::stretchBuffer (const juce::AudioBuffer<float>& input, int start,
                                                               int length, double rate, float semitones, float timeRatio)
{
    const int channels = input.getNumChannels();
    reportProgress (0.05f);
    reportStatus ("Setup");
    // The negated comparisons also turn away values that are not numbers. The rate must be at
    // least 1 because it is cut to a whole number for the stretcher.
    if (length <= 0 || channels <= 0 || start < 0 || start + length > input.getNumSamples() || ! std::isfinite (timeRatio)
        || ! (timeRatio > 0.0f) || ! (rate >= 1.0))
        return {};
    // The stretcher's output is about the input times the ratio; refuse what
    // would not fit the bound before any of it is made.
    renderBeyondMemory = false;
    const juce::int64 floatLimit = maxRenderFloats();
    // Adds 65536 frames of slack to the estimate. Ten minutes of stereo at 48000 Hz and a ratio of
    // 5 give 28800000 * 5 + 65536 = 144065536 frames, or 288131072 floats. The frames must also
    // fit an int, which is how an AudioBuffer counts them.
    const double expectedFrames = (double) length * (double) timeRatio + 65536.0;
    const double expected = expectedFrames * (double) channels;
    if (expected > (double) floatLimit || expectedFrames > (double) std::numeric_limits<int>::max())
    {
        renderBeyondMemory = true;
        return {};
    }

    // The stretcher gives nothing back for an input shorter than its frame:
    // a short selection is stretched with silence after it, and the render
    // cut to the selection's own stretched length.
    constexpr int shortestStretch = 8192;
    if (length < shortestStretch)
    {
        juce::AudioBuffer<float> padded (channels, shortestStretch);
        padded.clear();
        for (int c = 0; c < channels; ++c)
            padded.copyFrom (c, 0, input, c, start, length);
        // Calls itself just once, since the padded input is exactly as long as the shortest
        // length. A selection of 1000 samples at a ratio of 0.5 comes back as about 4096 and is
        // cut to 500.
        auto stretched = stretchBuffer (padded, 0, shortestStretch, rate, semitones, timeRatio);
        const int wanted = juce::jmax (1, (int) std::lround ((double) length * (double) timeRatio));
        if (stretched.getNumSamples() < wanted)
            return {};
        stretched.setSize (channels, wanted, true, false, true);
        return stretched;
    }

    RubberBand::RubberBandStretcher stretcher ((size_t) rate, (size_t) channels,
                                               RubberBand::RubberBandStretcher::OptionProcessOffline
                                                   | RubberBand::RubberBandStretcher::OptionEngineFiner
                                                   | RubberBand::RubberBandStretcher::OptionThreadingNever,
                                               1.0, 1.0);
    // Ratio and pitch must be set before the first study() call, as an offline stretcher does not
    // accept changes once it has begun.
    stretcher.setTimeRatio ((double) timeRatio);
    stretcher.setPitchScale (std::pow (2.0, (double) semitones / 12.0));

    reportProgress (0.15f);
    std::vector<const float*> in ((size_t) channels);
    reportProgress (0.25f);
    reportStatus ("Study");

    // Points `in` at the block's samples in the input without copying them. It must run before
    // each study() or process() call, as both read `in`.
    const auto pointAt = [&] (int p) {
        for (int c = 0; c < channels; ++c)
            in[(size_t) c] = input.getReadPointer (c, start + p);
    };
    // At least 1, so the pass moves on even when the stretcher asks for nothing, and at most what
    // is left: at 9000 of 10000, a request for 4096 gives 1000.
    const auto blockFrom = [&] (int p) {
        const auto required = (juce::int64) stretcher.getSamplesRequired();
        return (int) juce::jmax<juce::int64> (1, juce::jmin<juce::int64> (length - p, required));
    };

    // One pass over the input in the blocks the stretcher asks for; `each`
    // hands a block on and says whether to go on.
    const auto pass = [&] (const std::function<bool (int block, int end)>& each) {
        for (int p = 0; p < length;)
        {
            if (! keepGoing())
                return false;
            const int block = blockFrom (p);
            pointAt (p);
            p += block;
            if (! each (block, p))
                return false;
        }
        return true;
    };
    // The last block carries the final flag. The study must cover the whole input before any
    // processing, so a stopped study ends the render here.
    if (! pass ([&] (int block, int end) {
            stretcher.study (in.data(), (size_t) block, end >= length);
            return true;
        }))
        return {};

    reportProgress (0.4f);
    reportStatus ("Process");

    // The output's exact length is not known in advance, so it collects in vectors. Reserving the
    // estimate spares repeated growth, which would for a time need the old and the new storage
    // together.
    std::vector<std::vector<float>> grown ((size_t) channels);
    for (auto& g : grown)
        g.reserve ((size_t) juce::jmax (0.0, expected / channels));
    std::vector<std::vector<float>> scratch ((size_t) channels);
    std::vector<float*> outPointers ((size_t) channels);
    juce::int64 total = 0;
    bool tooLong = false;

    // Takes out all the output that is ready. available() falls to 0 when more input is needed and
    // to -1 when everything has been read, and either value ends the loop.
    const auto drain = [&] {
        for (int available = stretcher.available(); available > 0; available = stretcher.available())
        {
            // The first bound rested on an estimate; this one counts the real output and is
            // checked before more is stored.
            if ((total + available) * channels > floatLimit || total + available > std::numeric_limits<int>::max())
            {
                tooLong = true;
                renderBeyondMemory = true;
                return;
            }
            for (int c = 0; c < channels; ++c)
            {
                scratch[(size_t) c].assign ((size_t) available, 0.0f);
                outPointers[(size_t) c] = scratch[(size_t) c].data();
            }
            // retrieve() may give fewer samples than announced, so only the first `got` of each
            // channel are kept.
            const auto got = (juce::int64) stretcher.retrieve (outPointers.data(), (size_t) available);
            for (int c = 0; c < channels; ++c)
                grown[(size_t) c].insert (grown[(size_t) c].end(), scratch[(size_t) c].begin(),
                                          scratch[(size_t) c].begin() + got);
            total += got;
        }
    };

    if (! pass ([&] (int block, int end) {
            stretcher.process (in.data(), (size_t) block, end >= length);
            drain();
            // This pass fills the range from 0.4 to 0.65: halfway through the input it reports
            // 0.525.
            reportProgress (0.4f + 0.25f * (float) end / (float) length);
            return ! tooLong;
        }))
        return {};

    reportProgress (0.65f);
    reportStatus ("Retrieve");
    drain();
    if (tooLong || ! keepGoing())
        return {};

    // `total` fits an int because drain() stops before passing that limit.
    juce::AudioBuffer<float> result (channels, (int) total);
    for (int c = 0; c < channels; ++c)
        if (total > 0)
            std::copy (grown[(size_t) c].begin(), grown[(size_t) c].begin() + total, result.getWritePointer (c));
    reportProgress (0.85f);
    return result;
}

// Returns true only when a new render was installed. On failure an earlier render stays in place,
// though its playback has been stopped if the work got as far as that.
bool TugwaveAudioProcessor::prerenderSelection()
{
    renderBeyondMemory = false;
    // Read before the selection and the track. Read later, it could already belong to a change
    // that the values used here do not include.
    const int version = selectionVersion.load();
    const int start = selectionStart.load(), end = selectionEnd.load();
    const auto snapshot = snapshotTrack();
    if (snapshot.track == nullptr || snapshot.track->getNumSamples() <= 0 || start >= end)
        return false;
    reportProgress (0.0f);
    reportStatus ("PRERENDER");
    {
        const juce::SpinLock::ScopedLockType lock (renderLock);
        playing = false;
        playPosition = 0;
    }
    const float semitones = pitchShift->get() + fineTune->get() / 100.0f;
    const float ratio = 1.0f / timeStretch->get();
    if (end - start <= 0 || start < 0 || end > snapshot.track->getNumSamples())
        return false;

    auto stretched = stretchBuffer (*snapshot.track, start, end - start, snapshot.rate, semitones, ratio);
    if (stretched.getNumSamples() <= 0)
        return false;
    // Fades come after the stretch, so their seconds are those heard at any speed setting, and
    // before the resampling, so they are measured at the file's rate just as in the export.
    applyFades (stretched, snapshot.rate, fadeIn->get(), fadeOut->get());

    const double host = hostSampleRate.load();
    const auto newLength = resampledLength (stretched.getNumSamples(), snapshot.rate, host);
    if (newLength != stretched.getNumSamples())
    {
        // Resampling to a higher rate can pass the bound although the stretched audio did not, so
        // the new length is checked before its buffer is made.
        if (newLength * stretched.getNumChannels() > maxRenderFloats() || newLength > std::numeric_limits<int>::max())
        {
            renderBeyondMemory = true;
            return false;
        }
        // Input samples used for each output sample: a file at 96000 Hz on a host at 48000 Hz
        // gives 2.
        const double speed = snapshot.rate / host;
        juce::AudioBuffer<float> resampled (stretched.getNumChannels(), (int) newLength);
        for (int c = 0; c < stretched.getNumChannels() && keepGoing(); ++c)
        {
            // Each channel gets its own interpolator, as it remembers recent samples and would
            // carry one channel's end into the next one's start.
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            // Passing the input's length keeps the reading inside it. With a wrap of 0, the
            // interpolator is fed silence once the input runs out.
            interpolator.process (speed, stretched.getReadPointer (c), resampled.getWritePointer (c), (int) newLength,
                                  stretched.getNumSamples(), 0);
        }
        std::swap (stretched, resampled);
    }

    // Must come before the install: a loop stopped early leaves channels of the new buffer
    // unwritten.
    if (! keepGoing())
        return false;
    {
        // Checked under the lock: a change bumps the version before it clears
        // the render under the same lock, so a stale render is either never
        // installed or cleared right after.
        const juce::SpinLock::ScopedLockType lock (renderLock);
        if (selectionVersion.load() != version)
            return false;
        // Swapping keeps the time under the lock short and frees nothing there. Playback does not
        // start by itself; that takes startPlayback() or a transport command.
        std::swap (renderedAudio, stretched);
        playPosition = 0;
    }
    // `stretched` now holds the render that was replaced: freed here.
    reportProgress (1.0f);
    reportStatus ("Ready to play");
    return true;
}

// Leaves the playing render alone and works at the file's own rate, so the export does not depend
// on the host's sample rate. Returns true only once the destination holds the finished file.
bool TugwaveAudioProcessor::processAndExport (const juce::URL& destination)
{
    renderBeyondMemory = false;
    const auto snapshot = snapshotTrack();
    if (snapshot.track == nullptr || snapshot.track->getNumSamples() <= 0)
        return false;
    const int start = selectionStart.load(), end = selectionEnd.load();
    const float semitones = pitchShift->get() + fineTune->get() / 100.0f;
    const float ratio = 1.0f / timeStretch->get();
    reportProgress (0.0f);
    reportStatus ("Starting...");
    if (end - start <= 0 || start < 0 || end > snapshot.track->getNumSamples())
        return false;

    const auto fail = [this] {
        // Reports full progress on failure too, so a progress display does not stay stuck partway;
        // the status text tells the outcome.
        reportProgress (1.0f);
        reportStatus (renderBeyondMemory.load() ? "Failed: too long for this computer's memory" : "Failed to write file");
        return false;
    };

    auto rendered = stretchBuffer (*snapshot.track, start, end - start, snapshot.rate, semitones, ratio);
    if (rendered.getNumSamples() <= 0)
        return fail();
    applyFades (rendered, snapshot.rate, fadeIn->get(), fadeOut->get());

    reportProgress (0.9f);
    reportStatus ("Writing file...");
    const bool local = destination.isLocalFile();
    // The destination's name decides the format, not the track's. A name without an extension
    // gives ".tmp" as the scratch suffix when the destination is not local, and FLAC as the
    // content.
    const auto ext = extensionOf (local ? destination.getLocalFile().getFileName() : destination.getFileName());
    logLine ("processAndExport: url=\"" + urlForLog (destination) + "\" isLocalFile=" + (local ? "yes" : "no")
             + " processedBuffer=" + juce::String (rendered.getNumChannels()) + "ch/"
             + juce::String (rendered.getNumSamples()) + " samples");

    // The encoded file is made beside a local destination and moved over it
    // only once it is complete; any other destination gets it from a file
    // of a random name. A fixed name in the shared temporary folder would let
    // another user's link there redirect the export.
    const auto target = local ? destination.getLocalFile() : juce::File();
    juce::TemporaryFile scratch = local ? juce::TemporaryFile (target) : juce::TemporaryFile (ext.isEmpty() ? ".tmp" : ext);
    auto stream = std::make_unique<juce::FileOutputStream> (scratch.getFile(), 16384);
    if (! stream->openedOk())
    {
        logLine ("processAndExport: could not open scratch file at \"" + scratch.getFile().getFullPathName() + "\"");
        return fail();
    }
    const bool encoded = encodeFor (ext, rendered, snapshot.rate, snapshot.bits, std::move (stream),
                                    [this] { return keepGoing(); });
    const auto size = scratch.getFile().getSize();
    logLine ("processAndExport: scratch file encode " + juce::String (encoded ? "reported success" : "reported failure")
             + ", size on disk = " + juce::String (size) + " bytes");
    // A destination is touched only after this test, so a failed or stopped encode leaves an
    // existing file there unchanged.
    if (! encoded || size <= 0)
        return fail();

    juce::String problem;
    if (local)
        problem = scratch.overwriteTargetFileWithTemporary() ? juce::String() : juce::String ("the file could not be written");
    else
        problem = copyFileToUrl (destination, scratch.getFile());
    logLine ("processAndExport: "
             + (problem.isEmpty() ? juce::String ("written to the destination") : "could not write the destination: " + problem));
    if (problem.isNotEmpty())
        return fail();
    reportProgress (1.0f);
    reportStatus ("Complete!");
    return true;
}

//==============================================================================
std::shared_ptr<const juce::AudioBuffer<float>> getTugwaveSample (juce::AudioProcessor& processor, double& rate)
{
    // A processor of another type, or one without a track, gives null and leaves `rate` as it was.
    auto* t = dynamic_cast<TugwaveAudioProcessor*> (&processor);
    if (t == nullptr || t->getTrackLength() <= 0)
        return nullptr;
    rate = t->getFileSampleRate();
    return t->getTrack();
}

void setTugwaveSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
{
    auto* t = dynamic_cast<TugwaveAudioProcessor*> (&processor);
    if (t == nullptr || buffer == nullptr)
        return;
    // A rate that is no positive number would leave the stretcher and the
    // resampler without a rate to work at.
    const double safeRate = std::isfinite (rate) && rate > 0.0 ? rate : 44100.0;
    // The extension ".wav" makes getExportExtension() offer WAV for this sound. The depth stays
    // whatever the processor held before, as the caller passes none.
    t->setTrack (std::move (buffer), safeRate, t->getBitDepth(), "Sound saved in the patch", ".wav");
}
} // namespace brvl_tugwave
