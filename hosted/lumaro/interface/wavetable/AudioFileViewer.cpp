/*
 * Draws the file source's audio as two mirrored outlines, lights the part inside the current
 * window, and turns mouse movement into relative drag reports. Decoding a dropped file only fills
 * the read buffer; the outlines are computed from the file source, so they change when updatePeaks
 * is called. Peaks set the outlines' heights and setWindowShape sets their brightness, which lets
 * the window move without rescanning the audio. Resizing recomputes both.
 */
#include "hosted/lumaro/interface/wavetable/AudioFileViewer.h"

#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/wavetable/FileSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_lumaro
{
AudioFileViewer::AudioFileViewer() : SynthSection ("Audio File")
{
    for (OpenGlComponent* c : std::initializer_list<OpenGlComponent*> { &backdrop, &topOutline, &bottomOutline })
    {
        addOpenGlComponent (c);
        // The layers cover the strip, so they must let clicks through for the drags to reach the
        // viewer.
        c->setInterceptsMouseClicks (false, false);
    }
    for (auto* outline : { &topOutline, &bottomOutline })
        outline->setFill (true);
}

brimvale::SampleDecodeLimits AudioFileViewer::readLimits()
{
    brimvale::SampleDecodeLimits limits;
    limits.maxFrames = kMaxReadFrames;
    limits.maxChannels = kMaxReadChannels;
    // Only the start is read, so neither the file's size nor its rate
    // bounds it; a rate must still fit the source's integer rate.
    limits.maxSeconds = std::numeric_limits<double>::infinity();
    limits.maxFileBytes = std::numeric_limits<juce::int64>::max();
    limits.minRate = 0.0;
    limits.maxRate = (double) std::numeric_limits<int>::max();
    // 176400 frames of 2 channels at 4 bytes each come to 1411200 bytes; the cast comes first so
    // the product is formed in 64 bits.
    limits.maxBufferBytes = (juce::int64) kMaxReadFrames * kMaxReadChannels * (juce::int64) sizeof (float);
    return limits;
}

bool AudioFileViewer::readAudioFile (const juce::File& file, juce::String* error)
{
    // A drop ends the hover, whether or not the file can be read.
    hovering = false;
    auto decoded = brimvale::decodeSampleFile (file, readLimits());
    if (decoded.buffer == nullptr)
    {
        if (error != nullptr)
            *error = decoded.error;
        return false;
    }
    const auto& read = *decoded.buffer;
    // The old contents are not preserved, since every channel is copied over next, and existing
    // memory is reused where it is large enough. This happens only after a successful decode, so a
    // failed one leaves the buffer and the sample rate alone.
    readBuffer.setSize (read.getNumChannels(), read.getNumSamples(), false, false, true);
    for (int c = 0; c < read.getNumChannels(); ++c)
        readBuffer.copyFrom (c, 0, read, c, 0, read.getNumSamples());
    fileSampleRate = decoded.sampleRate;
    return true;
}

void AudioFileViewer::updatePeaks()
{
    if (fileSource == nullptr || ! fileSource->getSampleBuffer().loaded || fileSource->getSampleBuffer().size <= 0)
    {
        clearPeaks();
        return;
    }
    const auto& audio = fileSource->getSampleBuffer();
    const juce::int64 n = audio.size;
    // The buffer holds one copy of the first sample in front.
    const float* samples = audio.data.data() + 1;
    const float half = (float) topOutline.getHeight() * 0.5f;
    for (int i = 0; i < kResolution; ++i)
    {
        // The start rounds down and the end rounds up, so each column covers at least one sample
        // even when there are fewer samples than columns. With n = 1000, column 0 reads samples 0
        // to 3 and column 1 reads 3 to 7; with n = 100, columns 0 and 1 both read sample 0.
        const juce::int64 start = std::min (n, n * i / kResolution);
        const juce::int64 end = std::min (n, (n * (i + 1) + kResolution - 1) / kResolution);
        float peak = start < n ? samples[start] : 0.0f;
        for (juce::int64 k = start + 1; k < end; ++k)
            peak = std::max (peak, samples[k]);
        if (! std::isfinite (peak))
            peak = 0.0f;
        // A peak of 0.5 in an outline 100 high puts the two lines at 25 and 75; a peak of 0 puts
        // both on the centre line.
        topOutline.setYAt (i, half - peak * half);
        bottomOutline.setYAt (i, half + peak * half);
    }
    topOutline.markChanged();
    bottomOutline.markChanged();
    setWindowShape();
}

void AudioFileViewer::clearPeaks()
{
    const float half = (float) topOutline.getHeight() * 0.5f;
    for (int i = 0; i < kResolution; ++i)
    {
        topOutline.setYAt (i, half);
        bottomOutline.setYAt (i, half);
    }
    topOutline.markChanged();
    bottomOutline.markChanged();
}

void AudioFileViewer::setWindowShape()
{
    if (fileSource == nullptr || ! fileSource->getSampleBuffer().loaded || fileSource->getSampleBuffer().size <= 0)
        return;
    const float n = (float) fileSource->getSampleBuffer().size;
    // Replaces any length given through setWindowLength whenever audio is loaded.
    windowLength = (float) fileSource->getWindowSize() / n;
    const float fade = juce::jlimit (0.0f, 1.0f, std::isfinite (windowFade) ? windowFade : 0.0f);
    // The fade is at least one column wide, so the division by m below is never by zero.
    const float m = std::max (1.0f / (float) kResolution, windowLength * fade);
    // The ramps are centred on the window's edges. With position 0.25, length 0.5 and fade 0.2, m
    // is 0.1 and the lit range runs from 0.2 to 0.8; brightness is 0 at 0.2, one half at the edge
    // 0.25 and full from 0.3, shaped by a raised cosine.
    const float high = windowLength + windowPosition + m * 0.5f;
    const float low = windowPosition - m * 0.5f;
    for (int i = 0; i < kResolution; ++i)
    {
        const float u = (float) i / (float) (kResolution - 1);
        float f = std::min (high - u, u - low) / m;
        f = std::isfinite (f) ? juce::jlimit (0.0f, 1.0f, f) : 0.0f;
        const float value = 0.5f - 0.5f * std::cos (f * juce::MathConstants<float>::pi);
        topOutline.setBoostLeft (i, value);
        bottomOutline.setBoostLeft (i, value);
    }
    topOutline.markChanged();
    bottomOutline.markChanged();
}

void AudioFileViewer::mouseDown (const juce::MouseEvent& e) { lastMouseX = e.x; }

void AudioFileViewer::mouseDrag (const juce::MouseEvent& e) { reportDrag (e, false); }

void AudioFileViewer::mouseUp (const juce::MouseEvent& e) { reportDrag (e, true); }

// Each report holds only the movement since the previous event, so listeners add the fractions up:
// 20 pixels in a strip 400 wide is 0.05. Releasing the button sends the last piece with finished
// set.
void AudioFileViewer::reportDrag (const juce::MouseEvent& e, bool finished)
{
    const float delta = getWidth() > 0 ? (float) (e.x - lastMouseX) / (float) getWidth() : 0.0f;
    lastMouseX = e.x;
    for (auto* listener : dragListeners)
        listener->positionMovedByDrag (delta, finished);
}

void AudioFileViewer::resized()
{
    SynthSection::resized();
    const int c = (int) (0.1f * (float) getHeight());
    backdrop.setBounds (getLocalBounds());
    backdrop.setColor (findColour (Skin::kOverlayScreen, true));
    const juce::Colour fill = findColour (Skin::kWidgetSecondary1, true).withAlpha ((juce::uint8) 26);
    for (auto* outline : { &topOutline, &bottomOutline })
    {
        outline->setBounds (0, c, getWidth(), getHeight() - 2 * c);
        outline->setLineWidth (3.0f);
        outline->setColor (findColour (Skin::kWidgetPrimary1, true));
        outline->setFillColors (fill, fill);
        outline->setBoostAmount (findValue (Skin::kWidgetLineBoost));
        outline->setFillBoostAmount (10.0f);
        // Dividing by kResolution - 1 puts the first point at the left edge and the last exactly
        // at the right edge.
        for (int i = 0; i < kResolution; ++i)
            outline->setXAt (i, (float) i * (float) getWidth() / (float) (kResolution - 1));
    }
    // Must follow the new bounds, because the peaks are scaled by the outline's height.
    updatePeaks();
}
} // namespace brvl_lumaro
