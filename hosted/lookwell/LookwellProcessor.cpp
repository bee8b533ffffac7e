/*
 * Cuts the incoming audio into overlapping windowed frames, measures the level, spectrum and
 * cepstrum of each, and keeps the results in a ring for the editor. processBlock mixes the
 * channels into a fifo; when that is full, analyseFrame fills one SpectralFrame and storeFrame
 * puts it into the ring. The audio thread only tries the ring's lock, while readers wait for it,
 * through copyHistory or a HistoryReader that fetches just the new frames. Working buffers and
 * transforms are made in the constructor, and rebuild switches between them when the size or
 * window setting changes. The audio passes through unchanged, since the buffer is only read.
 */
#include "hosted/lookwell/LookwellProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <algorithm>
#include <cmath>

namespace brvl_lookwell
{
namespace
{
using Apvts = juce::AudioProcessorValueTreeState;

juce::NormalisableRange<float> range (float start, float end, float interval, float skew = 1.0f)
{
    return { start, end, interval, skew };
}

juce::ParameterID pid (const char* id) { return { id, 0 }; }

// A value that is not finite gives 0, since casting it to int is undefined. The clamp keeps the
// result usable as a table index.
int indexOf (const std::atomic<float>* parameter, int last)
{
    const float v = parameter->load (std::memory_order_relaxed);
    return std::isfinite (v) ? juce::jlimit (0, last, (int) v) : 0;
}

using Windowing = juce::dsp::WindowingFunction<float>;

// The cases must follow the order of the AN_WINDOW choices; index 0 falls to the default.
Windowing::WindowingMethod windowMethod (int index)
{
    switch (index)
    {
        case 1: return Windowing::hamming;
        case 2: return Windowing::blackman;
        case 3: return Windowing::blackmanHarris;
        case 4: return Windowing::flatTop;
        default: return Windowing::hann;
    }
}

float unit (double v) { return (float) juce::jlimit (0.0, 1.0, v); }
} // namespace

const juce::StringArray& gridFieldNamesList()
{
    // The position in this list is the value the three grid choices hold, so a new order would
    // change what saved states show.
    static const juce::StringArray names { "Spectral Centroid (Hz)", "Spectral Spread (Hz)", "Spectral Entropy",
                                           "Spectral Flatness",      "Amplitude",            "Spectral Skewness",
                                           "Spectral Crest",         "Spectral Slope",       "Time" };
    return names;
}

const juce::StringArray& LookwellAudioProcessor::gridFieldNames() { return gridFieldNamesList(); }

Apvts::ParameterLayout LookwellAudioProcessor::createParameterLayout()
{
    Apvts::ParameterLayout layout;
    using Choice = juce::AudioParameterChoice;
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Int = juce::AudioParameterInt;
    // Wraps the raw pointer at once, so the layout owns each parameter from here on.
    const auto add = [&layout] (auto* p) { layout.add (std::unique_ptr<juce::RangedAudioParameter> (p)); };

    // rebuild computes the size as 1 << (minOrder + index), so the entries must double from one to
    // the next and match minOrder and maxOrder.
    add (new Choice (pid ("AN_FFT_SIZE"), "FFT Size", juce::StringArray { "512", "1024", "2048", "4096", "8192" }, 2));
    add (new Choice (pid ("AN_WINDOW"), "Window",
                     juce::StringArray { "Hann", "Hamming", "Blackman", "Blackman-Harris", "Flat Top" }, 0));
    add (new Choice (pid ("AN_OVERLAP"), "Overlap", juce::StringArray { "1x (none)", "2x", "4x", "8x" }, 1));
    // A skew below 1 gives the low end more of the slider: at 0.4 the middle stands at 4000 *
    // 0.5^2.5, about 707 Hz.
    add (new Float (pid ("RG_FREQ_MIN"), "Freq Range Low", range (0.0f, 4000.0f, 1.0f, 0.4f), 0.0f));
    add (new Float (pid ("RG_FREQ_MAX"), "Freq Range High", range (1000.0f, 20000.0f, 1.0f, 0.4f), 10000.0f));
    add (new Float (pid ("RG_SPREAD_MAX"), "Spread Range", range (200.0f, 8000.0f, 1.0f, 0.4f), 4000.0f));
    add (new Float (pid ("RG_AMP_GAIN"), "Amplitude Gain", range (0.5f, 8.0f, 0.01f), 4.0f));
    add (new Float (pid ("RG_AMMOD_SCALE"), "AM Mod Scale", range (1.0f, 20.0f, 0.1f), 6.0f));
    add (new Bool (pid ("MO_AUTO_ROTATE"), "Auto Rotate", true));
    add (new Float (pid ("MO_ROT_A"), "Rotation Speed A", range (-0.02f, 0.02f, 0.0001f), 0.0035f));
    add (new Float (pid ("MO_ROT_B"), "Rotation Speed B", range (-0.02f, 0.02f, 0.0001f), -0.0022f));
    add (new Float (pid ("MO_ANGLE_A"), "Angle A", range (0.0f, 360.0f, 0.1f), 0.0f));
    add (new Float (pid ("MO_ANGLE_B"), "Angle B", range (0.0f, 360.0f, 0.1f), 0.0f));
    add (new Float (pid ("MO_TRAIL"), "Trail Fade", range (0.02f, 0.6f, 0.001f), 0.16f));
    add (new Choice (pid ("MO_FPS"), "Target FPS", juce::StringArray { "30", "45", "60" }, 2));
    add (new Float (pid ("VS_GLOW_SIZE"), "Glow Size", range (0.4f, 4.0f, 0.01f), 1.0f));
    add (new Float (pid ("VS_GLOW_INTENSITY"), "Glow Intensity", range (0.2f, 2.0f, 0.01f), 1.0f));
    add (new Float (pid ("VS_POINT_SIZE"), "Point Size", range (0.4f, 3.0f, 0.01f), 1.0f));
    add (new Float (pid ("VS_LINE_THICK"), "Line Thickness", range (0.2f, 3.0f, 0.01f), 1.2f));
    add (new Bool (pid ("VS_SHOW_AXES"), "Show Axes", true));
    add (new Int (pid ("VS_POINT_COUNT"), "Visible Points", 1, 96, 96));
    add (new Bool (pid ("VS_SNAKE_MODE"), "Spline Trail Mode", false));
    add (new Float (pid ("VS_SNAKE_TAIL_BRIGHT"), "Trail Tail Brightness", range (0.0f, 1.0f, 0.001f), 0.12f));
    add (new Float (pid ("VS_SNAKE_HEAD_BRIGHT"), "Trail Head Brightness", range (0.0f, 1.0f, 0.001f), 1.0f));
    add (new Float (pid ("VS_CEPSTRUM_SMOOTH"), "Cepstrum Smoothing", range (0.0f, 1.0f, 0.001f), 0.75f));
    add (new Choice (pid ("VS_PANEL_D_MODE"), "Panel D View",
                     juce::StringArray { "Cepstrogram", "Vocal Signature (Radar)" }, 0));
    add (new Choice (pid ("VS_VIEW_MODE"), "View Mode",
                     juce::StringArray { "All 4 Panels", "Spread / Entropy", "Tone Map", "FM / AM Cube",
                                         "Bottom-Right Panel", "Custom 3D Grid" },
                     0));
    add (new Float (pid ("VS_MACRO_ZOOM"), "Single-Panel Macro Zoom", range (0.5f, 2.0f, 0.01f), 1.6f));
    add (new Choice (pid ("VS_GRID_X"), "Grid X Field", gridFieldNamesList(), 0));
    add (new Choice (pid ("VS_GRID_Y"), "Grid Y Field", gridFieldNamesList(), 4));
    add (new Choice (pid ("VS_GRID_Z"), "Grid Z Field", gridFieldNamesList(), 8));
    add (new Bool (pid ("VS_WHITE_BG"), "White Background", false));
    add (new Bool (pid ("VS_LABEL_POINTS"), "Label Data Points", false));
    add (new Float (pid ("VS_SCALE"), "Graph Scale", range (0.6f, 1.6f, 0.01f), 1.15f));
    add (new Bool (pid ("VS_HIDE_QUIET"), "Hide Dots If Quiet", true));
    add (new Bool (pid ("VS_NORMALIZE"), "Normalize Axes To Data", false));
    add (new Int (pid ("CS_LOW_RGB"), "Colour Low", 0, 0xffffff, 0x1e6fff));
    add (new Int (pid ("CS_MID_RGB"), "Colour Mid", 0, 0xffffff, 0x2cff6b));
    add (new Int (pid ("CS_HIGH_RGB"), "Colour High", 0, 0xffffff, 0xff3b30));
    return layout;
}

LookwellAudioProcessor::LookwellAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    // Looked up once, so the audio thread reads the atomics without searching by name. The
    // pointers stay valid as long as parameters lives.
    fftSizeParam = parameters.getRawParameterValue ("AN_FFT_SIZE");
    windowParam = parameters.getRawParameterValue ("AN_WINDOW");
    overlapParam = parameters.getRawParameterValue ("AN_OVERLAP");
    ampGainParam = parameters.getRawParameterValue ("RG_AMP_GAIN");

    // Every size is planned here, off the audio thread, and every buffer is
    // made for the largest: a size change in a block then costs no allocation.
    for (int order = minOrder; order <= maxOrder; ++order)
        engines[(size_t) (order - minOrder)] = std::make_unique<brimvale::RealFft> (order);
    window.assign ((size_t) maxFftSize, 0.0f);
    fifo.assign ((size_t) maxFftSize, 0.0f);
    frameSamples.assign ((size_t) maxFftSize, 0.0f);
    // A real transform of n samples gives n / 2 + 1 bins, DC and Nyquist included.
    magnitudes.assign ((size_t) maxFftSize / 2 + 1, 0.0f);
    cepstrumOut.assign ((size_t) maxFftSize, 0.0f);
    spectrum.assign ((size_t) maxFftSize / 2 + 1, {});
    logSpectrum.assign ((size_t) maxFftSize / 2 + 1, {});
}

LookwellAudioProcessor::~LookwellAudioProcessor() = default;

void LookwellAudioProcessor::prepareToPlay (double newRate, int)
{
    // A rate that is not finite and positive would give a bin width of 0.
    if (std::isfinite (newRate) && newRate > 0.0)
        sampleRate = newRate;
    // Indices of -1 match no setting, so the next block calls rebuild. That empties the fifo, and
    // no frame mixes samples from before and after the restart.
    cachedSizeIndex = cachedWindowIndex = -1;
}

bool LookwellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void LookwellAudioProcessor::rebuild (int sizeIndex, int windowIndex)
{
    cachedSizeIndex = sizeIndex;
    cachedWindowIndex = windowIndex;
    const int n = 1 << (minOrder + sizeIndex);
    engine = engines[(size_t) sizeIndex].get();
    fftSize.store (n, std::memory_order_relaxed);
    // The normalised table has a mean of 1, which keeps magnitudes comparable when the window
    // shape changes.
    Windowing::fillWindowingTables (window.data(), (size_t) n, windowMethod (windowIndex), true, 0.0f);
    std::fill (fifo.begin(), fifo.begin() + n, 0.0f);
    // Samples gathered for the old size are dropped, so the next frame comes after n new ones.
    fifoCount = 0;
}

void LookwellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int sizeIndex = indexOf (fftSizeParam, maxOrder - minOrder);
    const int windowIndex = indexOf (windowParam, 4);
    const int overlapIndex = indexOf (overlapParam, 3);
    if (engine == nullptr || sizeIndex != cachedSizeIndex || windowIndex != cachedWindowIndex)
        rebuild (sizeIndex, windowIndex);

    const int n = fftSize.load (std::memory_order_relaxed);
    // Each overlap step halves the hop: 2048 samples at index 2 move on by 512, about 94 frames a
    // second at 48 kHz.
    const int hop = std::max (1, n >> overlapIndex);
    hopSize.store (hop, std::memory_order_relaxed);

    const int channels = buffer.getNumChannels();
    // The mix is an average, so stereo reads no louder than mono. Without channels the factor is
    // 0, which avoids a division by zero.
    const float perChannel = channels > 0 ? 1.0f / (float) channels : 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += buffer.getReadPointer (c)[i];
        if (fifoCount < n)
            fifo[(size_t) fifoCount++] = sum * perChannel;
        if (fifoCount >= n)
        {
            analyseFrame();
            // The newest n - hop samples open the next frame. The two ranges may overlap, which
            // std::copy allows because the destination starts before the source. Without overlap
            // hop equals n and nothing moves.
            std::copy (fifo.begin() + hop, fifo.begin() + n, fifo.begin());
            fifoCount = std::max (0, n - hop);
        }
    }
}

// Runs on the audio thread and works in the buffers made beforehand. Two passes over the bins are
// needed, because spread and skewness are measured around the centroid that the first pass yields.
void LookwellAudioProcessor::analyseFrame()
{
    const int n = fftSize.load (std::memory_order_relaxed);
    const int half = n / 2;
    auto& frame = *working;

    double squares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = fifo[(size_t) i];
        // The level comes from the samples before windowing, so the window shape does not alter
        // it.
        squares += (double) x * x;
        frameSamples[(size_t) i] = x * window[(size_t) i];
    }
    const double rms = std::sqrt (squares / n);
    // The floor makes silence read -120 dB and not minus infinity.
    frame.levelDb = (float) (20.0 * std::log10 (std::max (1.0e-6, rms)));

    engine->forward (frameSamples.data(), spectrum.data());
    for (int k = 0; k <= half; ++k)
        magnitudes[(size_t) k] = std::abs (spectrum[(size_t) k]);

    // Features over bins 0 .. N/2 - 1: DC in, the Nyquist bin out.
    const double binWidth = (double) (float) (sampleRate / n);
    double s = 0.0, weightedFreq = 0.0, largest = 0.0, logSum = 0.0;
    for (int k = 0; k < half; ++k)
    {
        const double m = magnitudes[(size_t) k];
        s += m;
        weightedFreq += k * binWidth * m;
        largest = std::max (largest, m);
        // The small offset keeps the logarithm finite for an empty bin.
        logSum += std::log (m + 1.0e-9);
    }
    // The mean frequency weighted by magnitude: equal peaks at 100 and 300 Hz give 200. Silence
    // gives 0.
    const double centroid = s > 0.0 ? weightedFreq / s : 0.0;

    double variance = 0.0, third = 0.0, entropy = 0.0;
    double wxx = 0.0, wy = 0.0, wxy = 0.0;
    for (int k = 0; k < half; ++k)
    {
        const double m = magnitudes[(size_t) k];
        const double f = k * binWidth;
        const double d = f - centroid;
        variance += d * d * m;
        third += m * d * d * d;
        // An empty bin adds nothing, and skipping it avoids the logarithm of 0.
        if (s > 0.0 && m > 0.0)
        {
            const double p = m / s;
            entropy -= p * std::log2 (p);
        }
        const double y = std::log (m + 1.0e-9);
        // Sums for a straight line through log magnitude over frequency. Each bin is weighted by
        // its own magnitude, so quiet bins hardly bend the line.
        wxx += m * f * f;
        wy += m * y;
        wxy += m * f * y;
    }
    const double spread = s > 0.0 ? std::sqrt (variance / s) : 0.0;
    const double mean = s / half;
    const double logBins = std::log2 ((double) half);

    frame.centroidHz = (float) centroid;
    frame.spreadHz = (float) spread;
    // Divided by the largest possible entropy, which is 10 bits for 1024 bins. Equal bins give 1,
    // a single sounding bin gives 0.
    frame.entropy = logBins > 0.0 ? unit (entropy / logBins) : 0.0f;
    // The geometric mean over the plain mean: near 1 for equal bins, near 0 when a few stand out.
    // Near silence the result is set to 0.
    frame.flatness = mean > 1.0e-9 ? unit (std::exp (logSum / half) / mean) : 0.0f;
    const double q = mean > 1.0e-9 ? largest / mean : 0.0;
    // A peak equal to the mean maps to 0, one 20 times the mean or more to 1, and 10.5 times to
    // 0.5.
    frame.crest = unit ((q - 1.0) / 19.0);
    const double rawSkew = (s > 0.0 && spread > 0.0) ? (third / s) / (spread * spread * spread) : 0.0;
    // Dividing by the cubed spread removes the unit. A spectrum symmetric about its centroid gives
    // 0.5, and a tail towards high frequencies gives more.
    frame.skewness = unit (0.5 + 0.5 * std::tanh (0.001 * rawSkew));
    const double w = s, wx = weightedFreq;
    const double det = w * wxx - wx * wx;
    // The slope of the weighted least-squares line. det is 0 for silence and when all weight sits
    // on one frequency, where no line is defined; beta is then 0 and the shown slope 0.5.
    const double beta = (w > 0.0 && det != 0.0) ? (w * wxy - wx * wy) / det : 0.0;
    // beta is in log units per Hz and therefore tiny. A fall of 0.0001 per Hz gives tanh (-0.4),
    // about -0.38, and so 0.31.
    frame.slope = unit (0.5 + 0.5 * std::tanh (4000.0 * beta));
    const float gain = ampGainParam->load (std::memory_order_relaxed);
    frame.amplitude = std::isfinite (gain) ? unit ((double) gain * rms) : 0.0f;

    // The cepstrum: the inverse of the real, symmetric log spectrum, which is
    // the real inverse of its N/2 + 1 bins. Its scale cancels below.
    for (int k = 0; k <= half; ++k)
        logSpectrum[(size_t) k] = { std::log (std::max (magnitudes[(size_t) k], 1.0e-8f)), 0.0f };
    engine->inverse (logSpectrum.data(), cepstrumOut.data());
    const int count = std::min (half, SpectralFrame::maxCepstrum);
    float peak = 1.0e-6f;
    for (int i = 0; i < count; ++i)
    {
        // Entry i holds quefrency i + 1. Quefrency 0 is left out because it carries the mean of
        // the log spectrum, not its shape.
        const float v = std::abs (cepstrumOut[(size_t) std::min (i + 1, n - 1)]);
        frame.cepstrum[i] = v;
        peak = std::max (peak, v);
    }
    // Scaled to the frame's own largest entry, so the cepstrum shows shape and not loudness. The
    // starting peak of 1e-6 prevents a division by zero.
    for (int i = 0; i < count; ++i)
        frame.cepstrum[i] = juce::jlimit (0.0f, 1.0f, frame.cepstrum[i] / peak);
    // The frame object is reused, so a smaller size would otherwise leave entries of a larger one
    // behind.
    std::fill (frame.cepstrum + count, frame.cepstrum + SpectralFrame::maxCepstrum, 0.0f);
    frame.cepstrumCount = count;

    storeFrame (frame);
}

void LookwellAudioProcessor::storeFrame (const SpectralFrame& frame)
{
    const juce::ScopedTryLock lock (frameLock);
    if (! lock.isLocked())
    {
        // The editor is copying: keep the newest frame for the next chance
        // rather than wait.
        *pending = frame;
        // There is one waiting place: a second miss in a row overwrites the first, and the older
        // frame is lost.
        hasPending = true;
        return;
    }
    auto& ring = *frameRing;
    // The waiting frame is older than the new one and must go in first to keep the ring in time
    // order.
    if (hasPending)
    {
        ring[(size_t) writePosition] = *pending;
        writePosition = (writePosition + 1) % historySize;
        framesStored.fetch_add (1, std::memory_order_release);
        hasPending = false;
    }
    ring[(size_t) writePosition] = frame;
    writePosition = (writePosition + 1) % historySize;
    // Counts frames, not slots, and does not wrap with the ring, so a reader can tell how many it
    // has missed.
    framesStored.fetch_add (1, std::memory_order_release);
}

void LookwellAudioProcessor::copyHistory (SpectralFrame* destination)
{
    const juce::ScopedLock lock (frameLock);
    const auto& ring = *frameRing;
    // writePosition is the slot to be overwritten next and so holds the oldest frame: at 5 the
    // copy starts with slot 5 and ends with slot 4.
    for (int i = 0; i < historySize; ++i)
        destination[i] = ring[(size_t) ((writePosition + i) % historySize)];
}

bool LookwellAudioProcessor::HistoryReader::update (LookwellAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.frameLock);
    const auto stored = processor.framesStored.load (std::memory_order_acquire);
    if (stored == seen)
        return false;
    // After a long pause more frames may have passed than the ring holds; the older ones are
    // overwritten already, so one full round is enough.
    const int fresh = (int) std::min<std::uint64_t> ((std::uint64_t) historySize, stored - seen);
    const auto& ring = *processor.frameRing;
    for (int i = 1; i <= fresh; ++i)
    {
        // Steps back from the newest slot. Adding historySize keeps the remainder from going
        // negative: position 0 with i = 1 gives the last slot.
        const auto slot = (size_t) ((processor.writePosition - i + historySize) % historySize);
        (*mirror)[slot] = ring[slot];
    }
    // The mirror uses the ring's slot numbers, so the position must be taken under the same lock
    // as the frames.
    writePosition = processor.writePosition;
    seen = stored;
    return true;
}

// Reads only the reader's own mirror, so it needs no lock and never makes storeFrame put a frame
// aside.
void LookwellAudioProcessor::HistoryReader::copyTo (SpectralFrame* destination) const
{
    for (int i = 0; i < historySize; ++i)
        destination[i] = (*mirror)[(size_t) ((writePosition + i) % historySize)];
}

void LookwellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

// Each check returns early and leaves the current parameters untouched: first the size, then the
// parse, then the root tag, which must match this tree's type.
void LookwellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;
    settleAttributesForValueTree (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.isValid())
        parameters.replaceState (
            brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));
}
} // namespace brvl_lookwell

#include "hosted/lookwell/LookwellEditor.h"

// Defined after the editor's header, because only this function needs the complete editor type.
// The caller takes ownership of the editor.
juce::AudioProcessorEditor* brvl_lookwell::LookwellAudioProcessor::createEditor()
{
    return new LookwellAudioProcessorEditor (*this);
}
