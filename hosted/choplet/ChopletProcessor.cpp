#include "hosted/choplet/ChopletProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterStateRestore.h"
#include "hosting/ParameterTreeGuard.h"
#include "hosting/FiniteParameterValues.h"
#include "modules/spectral/SampleFileLoading.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brvl_choplet
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto add = [&layout] (auto p) { layout.add (std::move (p)); };
    auto id = [] (const char* name) { return juce::ParameterID { name, 0 }; };
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    const auto leadingNumberFloat = [] (const juce::ParameterID& pid, const char* name, Range range, float def,
                                        juce::AudioParameterFloatAttributes attributes = {}) {
        return brimvale::plugins::makeLeadingNumberFloat (pid, name, range, def, attributes);
    };
    // Fractions show two decimals, not the seven a plain float would.
    const auto twoDecimals = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [] (float v, int) { return juce::String (v, 2); });
    add (leadingNumberFloat (id ("regionStart"), "Region Start", Range (0.0f, 1.0f), 0.0f, twoDecimals));
    add (leadingNumberFloat (id ("regionEnd"), "Region End", Range (0.0f, 1.0f), 1.0f, twoDecimals));
    add (leadingNumberFloat (id ("sliceStrength"), "Slice Strength", Range (0.01f, 1.0f, 0.01f, 0.5f), 0.3f));
    add (leadingNumberFloat (id ("volume"), "Volume", Range (0.0f, 1.0f), 0.8f, twoDecimals));
    add (std::make_unique<juce::AudioParameterChoice> (
        id ("sliceEndMode"), "Slice End Mode", juce::StringArray { "Full Length", "Trim at -40dB", "Smart Trim (Quietest)" }, 2));
    add (leadingNumberFloat (id ("fadeoutMs"), "Fadeout Length (ms)", Range (0.0f, 200.0f, 1.0f, 1.0f), 5.0f));
    add (std::make_unique<juce::AudioParameterBool> (id ("reverseMode"), "Reverse Mode", false));
    add (std::make_unique<juce::AudioParameterBool> (id ("loopMode"), "Loop Mode", false));
    add (std::make_unique<juce::AudioParameterBool> (id ("monoMode"), "Mono Mode", false));
    add (leadingNumberFloat (id ("playbackSpeed"), "Speed", Range (0.25f, 4.0f, 0.01f, 0.5f), 1.0f));
    add (std::make_unique<juce::AudioParameterChoice> (
        id ("interactionMode"), "Interaction Mode", juce::StringArray { "Add Slice on Mouse Click", "Play Slice on Mouse Click" }, 0));
    return layout;
}

std::uint32_t clockSeed()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch());
    return (std::uint32_t) (std::uint64_t) ms.count();
}

// The sum over channels of |x| at one frame.
inline float absSum (const juce::AudioBuffer<float>& a, int frame) noexcept
{
    float s = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        s += std::abs (a.getReadPointer (c)[frame]);
    return s;
}

inline float loudestChannel (const juce::AudioBuffer<float>& a, int frame) noexcept
{
    float m = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        m = juce::jmax (m, std::abs (a.getReadPointer (c)[frame]));
    return m;
}

// Leading decimal digits the way atol reads them (blanks, a sign, digits),
// held to the int range. Bytes, not characters: the separators and digits
// are ASCII, and stepping by characters through damaged UTF-8 could step
// past the end.
juce::int64 leadingInteger (const char* p, const char* end)
{
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
    {
        negative = *p == '-';
        ++p;
    }
    juce::int64 v = 0;
    while (p != end && *p >= '0' && *p <= '9')
    {
        v = juce::jmin<juce::int64> (v * 10 + (*p - '0'), (juce::int64) 1 << 40);
        ++p;
    }
    return negative ? -v : v;
}
} // namespace

//==============================================================================
ChopletAudioProcessor::ChopletAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", makeLayout()),
      randomGenerator (clockSeed())
{
    regionStart = parameters.getRawParameterValue ("regionStart");
    regionEnd = parameters.getRawParameterValue ("regionEnd");
    sliceStrength = parameters.getRawParameterValue ("sliceStrength");
    volume = parameters.getRawParameterValue ("volume");
    sliceEndMode = parameters.getRawParameterValue ("sliceEndMode");
    fadeoutMs = parameters.getRawParameterValue ("fadeoutMs");
    reverseMode = parameters.getRawParameterValue ("reverseMode");
    loopMode = parameters.getRawParameterValue ("loopMode");
    monoMode = parameters.getRawParameterValue ("monoMode");
    playbackSpeed = parameters.getRawParameterValue ("playbackSpeed");
    interactionMode = parameters.getRawParameterValue ("interactionMode");
    for (auto& s : shownSlice)
        s.store (-1);
    showMessage = [] (const juce::String& title, const juce::String& text) {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, "OK");
    };
}

ChopletAudioProcessor::~ChopletAudioProcessor() = default;

bool ChopletAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

float ChopletAudioProcessor::rawValue (const char* id) const noexcept
{
    if (auto* v = parameters.getRawParameterValue (id))
        return v->load();
    return 0.0f;
}

//==============================================================================
void ChopletAudioProcessor::clearVoices() noexcept
{
    for (auto& v : voices)
        v = Voice {};
}

void ChopletAudioProcessor::publishVoices() noexcept
{
    for (int i = 0; i < numVoices; ++i)
        shownSlice[(size_t) i].store (voices[(size_t) i].active ? voices[(size_t) i].slice : -1, std::memory_order_relaxed);
}

void ChopletAudioProcessor::prepareToPlay (double, int)
{
    const juce::ScopedLock sl (getCallbackLock());
    clearVoices();
    publishVoices();
}

int ChopletAudioProcessor::sliceForNote (int note) const noexcept
{
    if (note < firstSliceNote || note - firstSliceNote >= (int) slices.size())
        return -1;
    return note - firstSliceNote;
}

int ChopletAudioProcessor::voiceSlice (int voice) const noexcept
{
    if (voice < 0 || voice >= numVoices)
        return -1;
    return shownSlice[(size_t) voice].load (std::memory_order_relaxed);
}

bool ChopletAudioProcessor::isSlicePlaying (int slice) const noexcept
{
    return slice >= 0 && voiceSlice (voiceForSlice (slice)) == slice;
}

int ChopletAudioProcessor::sliceEnd (int index) const noexcept
{
    if (index + 1 < (int) slices.size())
        return slices[(size_t) index + 1].startSample;
    return getRegionEndSample();
}

void ChopletAudioProcessor::startVoice (int slice, float gain) noexcept
{
    if (slice < 0 || slice >= (int) slices.size() || ! slices[(size_t) slice].enabled)
        return;
    if (monoMode->load() > 0.5f)
    {
        clearVoices();
        randomStreamActive = false;
    }
    auto& v = voices[(size_t) voiceForSlice (slice)];
    v.gain = gain;
    v.active = true;
    v.slice = slice;
    v.startSample = slices[(size_t) slice].startSample;
    v.endSample = sliceEnd (slice);
    v.position = 0.0;
    v.reverse = reverseMode->load() > 0.5f;
}

void ChopletAudioProcessor::endVoice (int voice) noexcept
{
    if (voice >= 0 && voice < numVoices)
        voices[(size_t) voice] = Voice {};
}

bool ChopletAudioProcessor::drawRandomSlice() noexcept
{
    // Drawn among the enabled slices only, so a list of disabled ones ends
    // the stream instead of drawing for ever.
    int enabled = 0;
    for (const auto& s : slices)
        enabled += s.enabled ? 1 : 0;
    if (enabled == 0)
    {
        randomStreamActive = false;
        if (randomVoiceIndex >= 0)
            endVoice (randomVoiceIndex);
        return false;
    }
    std::uniform_int_distribution<int> pick (0, enabled - 1);
    int k = pick (randomGenerator);
    int chosen = 0;
    for (int i = 0; i < (int) slices.size(); ++i)
        if (slices[(size_t) i].enabled && k-- == 0)
        {
            chosen = i;
            break;
        }
    randomVoiceIndex = randomNote;
    auto& v = voices[(size_t) randomNote];
    v.gain = 1.0f;
    v.active = true;
    v.slice = chosen;
    v.startSample = slices[(size_t) chosen].startSample;
    v.endSample = sliceEnd (chosen);
    v.position = 0.0;
    v.reverse = reverseMode->load() > 0.5f;
    return true;
}

void ChopletAudioProcessor::playSlice (int slice, float gain)
{
    const juce::ScopedLock sl (getCallbackLock());
    startVoice (slice, gain);
    publishVoices();
}

void ChopletAudioProcessor::stopSlice (int slice)
{
    const juce::ScopedLock sl (getCallbackLock());
    if (slice >= 0)
        endVoice (voiceForSlice (slice));
    publishVoices();
}

void ChopletAudioProcessor::startRandomStream()
{
    const juce::ScopedLock sl (getCallbackLock());
    randomStreamActive = true;
    drawRandomSlice();
    publishVoices();
}

void ChopletAudioProcessor::stopRandomStream()
{
    const juce::ScopedLock sl (getCallbackLock());
    randomStreamActive = false;
    if (randomVoiceIndex >= 0)
        endVoice (randomVoiceIndex);
    publishVoices();
}

int ChopletAudioProcessor::fadeFrames (float fadeMs, double rate) noexcept
{
    const double f = (double) fadeMs / 1000.0 * (rate > 0.0 ? rate : 44100.0);
    return std::isfinite (f) && f > 0.0 ? (int) juce::jmin (f, 1.0e9) : 0;
}

void ChopletAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const auto* audio = liveSample;
    if (audio == nullptr || audio->getNumSamples() <= 0)
        return;

    const float vol = volume->load();
    const int fade = fadeFrames (fadeoutMs->load(), getSampleRate());
    const float speedValue = playbackSpeed->load();
    const double speed = std::isfinite (speedValue) && speedValue > 0.0f ? (double) speedValue : 1.0;
    const bool loop = loopMode->load() > 0.5f;

    for (const auto m : midi)
    {
        const auto msg = m.getMessage();
        if (msg.isNoteOn())
        {
            const int note = msg.getNoteNumber();
            if (note == randomNote)
            {
                if (! randomStreamActive.load())
                {
                    randomStreamActive = true;
                    drawRandomSlice();
                }
            }
            else if (const int s = sliceForNote (note); s >= 0)
                startVoice (s, (float) msg.getVelocity() / 127.0f);
        }
        else if (msg.isNoteOff())
        {
            const int note = msg.getNoteNumber();
            if (note == randomNote)
            {
                randomStreamActive = false;
                if (randomVoiceIndex >= 0)
                    endVoice (randomVoiceIndex);
            }
            else if (const int s = sliceForNote (note); s >= 0)
                endVoice (voiceForSlice (s));
        }
    }

    const int n = audio->getNumSamples();
    const bool stereo = audio->getNumChannels() > 1;
    const float* ch0 = audio->getReadPointer (0);
    const float* ch1 = stereo ? audio->getReadPointer (1) : nullptr;
    float* outL = buffer.getWritePointer (0);
    float* outR = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int frame = 0; frame < buffer.getNumSamples(); ++frame)
    {
        float sum = 0.0f;
        for (int vi = 0; vi < numVoices; ++vi)
        {
            auto& v = voices[(size_t) vi];
            if (! v.active)
                continue;
            int length = v.endSample - v.startSample;
            if (v.position >= (double) length || length <= 0)
            {
                if (randomStreamActive.load() && vi == randomVoiceIndex)
                {
                    if (! drawRandomSlice())
                        continue;
                    length = v.endSample - v.startSample;
                    if (length <= 0)
                    {
                        endVoice (vi);
                        randomStreamActive = false;
                        continue;
                    }
                }
                else if (loop && length > 0)
                    v.position = std::fmod (v.position, (double) length);
                else
                {
                    // Also a slice that ends where it starts (or before), loop
                    // or not: it has nothing to repeat.
                    endVoice (vi);
                    continue;
                }
            }
            // Clamped for reading only: written back, a speed below 1 would
            // hold the position under L - 1 + speed and the voice would never end.
            const double at = juce::jlimit (0.0, (double) (length - 1), v.position);
            const double x = v.reverse ? (double) v.endSample - 1.0 - at : (double) v.startSample + at;
            int i = (int) x;
            const float frac = (float) (x - (double) i);
            float value;
            if (n == 1)
                value = stereo ? 0.5f * (ch0[0] + ch1[0]) : ch0[0];
            else
            {
                i = juce::jlimit (0, n - 2, i);
                const float a = ch0[i] + (ch0[i + 1] - ch0[i]) * frac;
                value = stereo ? 0.5f * (a + ch1[i] + (ch1[i + 1] - ch1[i]) * frac) : a;
            }
            const int remaining = length - (int) at;
            if (fade > 0 && remaining <= fade)
                value *= (float) remaining / (float) fade;
            sum += value * v.gain;
            v.position += speed;
        }
        outL[frame] = sum * vol;
        if (outR != nullptr)
            outR[frame] = sum * vol;
    }
    publishVoices();
}

//==============================================================================
int ChopletAudioProcessor::getRegionStartSample() const noexcept
{
    const int n = getNumFrames();
    if (n == 0)
        return 0;
    const float v = (float) n * regionStart->load();
    return std::isfinite (v) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, v) : 0;
}

int ChopletAudioProcessor::getRegionEndSample() const noexcept
{
    const int n = getNumFrames();
    if (n == 0)
        return 0;
    const float v = (float) n * regionEnd->load();
    return std::isfinite (v) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, v) : 0;
}

float ChopletAudioProcessor::detectionThreshold (float s) noexcept { return (1.0f - s) * 0.5f + 0.15f; }

SliceList ChopletAudioProcessor::detectOnsets (const juce::AudioBuffer<float>& audio, int a, int b, float strength)
{
    SliceList found;
    const int n = audio.getNumSamples(), channels = audio.getNumChannels();
    a = juce::jlimit (0, n, a);
    b = juce::jlimit (0, n, b);
    if (n <= 0 || channels <= 0 || a >= b)
        return found;

    std::vector<int> frameStart;
    for (juce::int64 off = a; off < (juce::int64) b - 512; off += 128)
        frameStart.push_back ((int) off);
    const int k = (int) frameStart.size();
    if (k < 5)
        return found;

    std::vector<float> energy ((size_t) k), change ((size_t) k), flux ((size_t) k);
    std::vector<float> profile (256, 0.0f), previous (256, 0.0f);
    for (int f = 0; f < k; ++f)
    {
        const int off = frameStart[(size_t) f];
        double squares = 0.0;
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c) + off;
            for (int j = 0; j < 512; ++j)
            {
                squares += (double) x[j] * (double) x[j];
                peak = juce::jmax (peak, std::abs (x[j]));
            }
        }
        energy[(size_t) f] = (float) (0.7 * std::sqrt (squares / (channels * 512.0)) + 0.3 * (double) peak);

        double diff = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c);
            float before = off > 0 ? x[off - 1] : 0.0f;
            for (int j = off; j < off + 128; ++j)
            {
                const double d = (double) x[j] - (double) before;
                diff += d * d;
                before = x[j];
            }
        }
        change[(size_t) f] = (float) std::sqrt (diff);

        std::fill (profile.begin(), profile.end(), 0.0f);
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c) + off;
            for (int j = 0; j < 256; ++j)
                profile[(size_t) j] += std::abs (x[j]);
        }
        double rise = 0.0;
        for (int j = 0; j < 256; ++j)
            rise += juce::jmax (0.0f, profile[(size_t) j] - previous[(size_t) j]);
        flux[(size_t) f] = (float) rise;
        std::swap (profile, previous);
    }

    for (auto* series : { &energy, &change, &flux })
    {
        const float top = *std::max_element (series->begin(), series->end());
        if (top > 0.0f)
            for (auto& x : *series)
                x /= top;
    }
    std::vector<float> odf ((size_t) k);
    for (int f = 0; f < k; ++f)
        odf[(size_t) f] = 0.35f * change[(size_t) f] + 0.4f * energy[(size_t) f] + 0.25f * flux[(size_t) f];

    const float threshold = detectionThreshold (strength);
    for (int f = 2; f < k - 2; ++f)
    {
        const float o = odf[(size_t) f];
        if (! (o > odf[(size_t) f - 1] && o > odf[(size_t) f - 2] && o >= odf[(size_t) f + 1] && o >= odf[(size_t) f + 2]))
            continue;
        float g = 0.0f;
        for (int j = f - juce::jmin (f, 20) + 1; j <= f; ++j)
            g = juce::jmax (g, odf[(size_t) j]);
        if (! (o > threshold && o > 0.6f * g))
            continue;
        if (! found.empty() && frameStart[(size_t) f] - found.back().startSample < 2176)
            continue;
        int best = 0;
        float bestSum = -1.0f;
        for (int t = 0; t < 256 && frameStart[(size_t) f] + t < b; ++t)
        {
            const float s = absSum (audio, frameStart[(size_t) f] + t);
            if (s > bestSum)
            {
                bestSum = s;
                best = t;
            }
        }
        found.push_back ({ frameStart[(size_t) f] + best, true });
    }
    std::stable_sort (found.begin(), found.end(), [] (const Slice& x, const Slice& y) { return x.startSample < y.startSample; });
    return found;
}

int ChopletAudioProcessor::quietestEnd (const juce::AudioBuffer<float>& audio, int s, int e)
{
    const int n = audio.getNumSamples(), channels = audio.getNumChannels();
    const int i0 = (int) ((juce::int64) s + ((juce::int64) (e - s) * 9) / 10);
    if (i0 >= e - 1)
        return e;
    int kept = e;
    double quietest = 0.0;
    for (int i = i0; i < e - 128; ++i)
    {
        if (i < 0 || i + 128 > n)
            continue;
        double squares = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c) + i;
            for (int j = 0; j < 128; ++j)
                squares += (double) x[j] * (double) x[j];
        }
        const double rms = std::sqrt (squares / (128.0 * channels));
        if (kept == e || rms < quietest)
        {
            kept = i;
            quietest = rms;
        }
    }
    return juce::jmax (kept, s + (e - s) / 2);
}

void ChopletAudioProcessor::applyEndMode (SliceList& list, const juce::AudioBuffer<float>& audio, int mode)
{
    const int n = audio.getNumSamples();
    if (n == 0 || list.empty() || mode <= 0)
        return;
    for (size_t j = 0; j + 1 < list.size(); ++j)
    {
        const int s = list[j].startSample, e = list[j + 1].startSample;
        const int mid = s + (e - s) / 2;
        int c = e;
        if (mode == 1)
        {
            for (int i = e - 1; i > mid; --i)
                if (i >= 0 && i < n && loudestChannel (audio, i) > 0.01f)
                {
                    c = i + 1;
                    break;
                }
        }
        else
            c = quietestEnd (audio, s, e);
        if (c > s && c < e)
            list[j + 1].startSample = c;
    }
}

int ChopletAudioProcessor::findQuietestEnd (int start, int end) const
{
    return sample != nullptr ? quietestEnd (*sample, start, end) : end;
}

void ChopletAudioProcessor::swapSlices (SliceList& list)
{
    const juce::ScopedLock sl (getCallbackLock());
    std::swap (slices, list);
    // The old list goes with `list`, outside the lock.
}

void ChopletAudioProcessor::detectSlices()
{
    if (sample == nullptr)
        return;
    // Only the message thread writes the loop and the list, so the
    // analysis reads them unlocked; the lock guards the swap.
    auto found = detectOnsets (*sample, getRegionStartSample(), getRegionEndSample(), sliceStrength->load());
    applyEndMode (found, *sample, (int) sliceEndMode->load());
    swapSlices (found);
}

void ChopletAudioProcessor::applySliceEndMode()
{
    if (sample == nullptr || slices.empty())
        return;
    auto list = slices;
    applyEndMode (list, *sample, (int) sliceEndMode->load());
    swapSlices (list);
}

void ChopletAudioProcessor::addSlice (int frame)
{
    auto list = slices;
    list.push_back ({ frame, true });
    std::stable_sort (list.begin(), list.end(), [] (const Slice& x, const Slice& y) { return x.startSample < y.startSample; });
    swapSlices (list);
}

void ChopletAudioProcessor::moveSlice (int index, int frame)
{
    if (index < 0 || index >= (int) slices.size())
        return;
    auto list = slices;
    list[(size_t) index].startSample = frame;
    std::stable_sort (list.begin(), list.end(), [] (const Slice& x, const Slice& y) { return x.startSample < y.startSample; });
    swapSlices (list);
}

void ChopletAudioProcessor::removeSlice (int index)
{
    if (index < 0 || index >= (int) slices.size())
        return;
    auto list = slices;
    list.erase (list.begin() + index);
    swapSlices (list);
}

juce::String ChopletAudioProcessor::sliceText (const SliceList& list)
{
    juce::String text;
    text.preallocateBytes (list.size() * 10);
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            text << ",";
        text << list[i].startSample << (list[i].enabled ? ":1" : ":0");
    }
    return text;
}

juce::String ChopletAudioProcessor::slicesToString() const { return sliceText (slices); }

bool ChopletAudioProcessor::parseSliceText (const juce::String& text, int numFrames, SliceList& out)
{
    if (text.isEmpty() || numFrames <= 0)
        return false;
    SliceList read;
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    int items = 0;
    while (items < maxSliceTextItems)
    {
        auto itemEnd = p;
        while (itemEnd != end && *itemEnd != ',')
            ++itemEnd;
        ++items;
        auto colon = p;
        while (colon != itemEnd && *colon != ':')
            ++colon;
        const auto frame = leadingInteger (p, colon);
        bool enabled = true;
        if (colon != itemEnd)
        {
            auto after = colon + 1;
            enabled = ! (after != itemEnd && *after == '0' && after + 1 == itemEnd);
        }
        if (frame >= 0 && frame < numFrames)
            read.push_back ({ (int) frame, enabled });
        if (itemEnd == end)
            break;
        p = itemEnd + 1;
        if (items == maxSliceTextItems)
            StateNoteScope::note ("holds a slice list of more than " + juce::String (maxSliceTextItems)
                                  + " items; the items after the " + juce::String (maxSliceTextItems)
                                  + "th were left out.");
    }
    if (read.empty())
        return false;
    out = std::move (read);
    return true;
}

void ChopletAudioProcessor::slicesFromString (const juce::String& text)
{
    SliceList list;
    if (parseSliceText (text, getNumFrames(), list))
        swapSlices (list);
}

//==============================================================================
void ChopletAudioProcessor::showTruncatedMessage()
{
    if (showMessage)
        showMessage ("File Truncated", "The file you want to load is very long for the purpose of Choplet, for safety we "
                                       "only load the first 10 minutes!");
}

bool ChopletAudioProcessor::loadFile (const juce::File& file)
{
    auto limits = brimvale::machineBoundSampleLimits (brimvale::kMaxSoundFileChannels);
    limits.maxSeconds = maxLoadSeconds;
    auto decoded = brimvale::decodeSampleFile (file, limits);
    if (decoded.buffer == nullptr)
    {
        if (decoded.beyondMemory && showMessage)
            showMessage ("Load", "Could not load " + file.getFileName() + ". " + decoded.error);
        return false;
    }
    lastLoadTruncated = decoded.truncated;
    setSample (std::move (decoded.buffer), decoded.sampleRate, file.getFullPathName());
    if (decoded.truncated)
        showTruncatedMessage();
    if (! decoded.notes.isEmpty() && showMessage)
        showMessage ("Load", decoded.notes.joinIntoString (" "));
    return true;
}

void ChopletAudioProcessor::setSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate,
                                       const juce::String& path, bool keepSlicesOfSameLength)
{
    if (buffer == nullptr || buffer->getNumChannels() <= 0 || buffer->getNumSamples() <= 0)
        return;
    const int n = buffer->getNumSamples();
    const bool keep = keepSlicesOfSameLength && sample != nullptr && sample->getNumSamples() == n && ! slices.empty();

    // Everything the swap needs is made before the lock is taken.
    SliceList list;
    if (keep)
        list = slices;
    else
    {
        const auto at = [n] (float fraction) {
            const float v = (float) n * fraction;
            return std::isfinite (v) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, v) : 0;
        };
        list = detectOnsets (*buffer, at (regionStart->load()), at (regionEnd->load()), sliceStrength->load());
        applyEndMode (list, *buffer, (int) sliceEndMode->load());
    }
    if (n == pendingSliceSampleLength)
        parseSliceText (pendingSlicesText, n, list);
    pendingSlicesText = {};
    pendingSliceSampleLength = -1;

    auto old = sample;
    {
        const juce::ScopedLock sl (getCallbackLock());
        sample = std::move (buffer);
        liveSample = sample.get();
        sourceSampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
        if (path.isNotEmpty())
            samplePath = path;
        clearVoices();
        randomStreamActive = false;
        randomVoiceIndex = -1;
        std::swap (slices, list);
        publishVoices();
    }
    // The loop it replaces is freed here, outside the lock (unless a patch
    // or an undo step still holds it).
}

//==============================================================================
void ChopletAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    if (samplePath.isNotEmpty())
        state.setProperty ("samplePath", samplePath, nullptr);
    if (sample != nullptr)
    {
        state.setProperty ("slices", slicesToString(), nullptr);
        state.setProperty ("sliceSampleLength", getNumFrames(), nullptr);
    }
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ChopletAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) brimvale::plugins::maxParameterStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || xml->getTagName() != "PARAMETERS")
        return;
    // The tree replaces the parameter tree as JUCE's replaceState does: a
    // parameter it leaves out takes its default.
    if (! brimvale::plugins::restoreParameterState (parameters, data, sizeInBytes,
                                                    brimvale::plugins::LeftOutParameters::takeDefault))
        return;

    pendingSlicesText = xml->getStringAttribute ("slices");
    pendingSliceSampleLength = -1;
    if (xml->hasAttribute ("sliceSampleLength"))
    {
        const auto length = xml->getStringAttribute ("sliceSampleLength").trim();
        if (length.containsOnly ("0123456789") && length.length() <= 10)
            pendingSliceSampleLength = (int) juce::jmin<juce::int64> (length.getLargeIntValue(), std::numeric_limits<int>::max());
    }
    const auto path = xml->getStringAttribute ("samplePath");
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        if (file.existsAsFile())
            loadFile (file);
    }
}

//==============================================================================
juce::String ChopletAudioProcessor::exportFileName (int index)
{
    static const char* const names[] = { "C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B" };
    const int note = index + firstSliceNote;
    return "slice_" + juce::String (index + 1).paddedLeft ('0', 3) + "_" + names[note % 12] + juce::String (note / 12 - 1)
           + ".flac";
}

int ChopletAudioProcessor::exportFadeFrames (float fadeMs, int length) noexcept
{
    const float seconds = fadeMs / 1000.0f;
    const double q = (double) seconds * 48000.0;
    const int frames = std::isfinite (q) && q > 0.0 ? (int) juce::jmin (q, 1.0e9) : 0;
    return juce::jmin (frames, length / 2);
}

juce::AudioBuffer<float> ChopletAudioProcessor::renderSlice (const juce::AudioBuffer<float>& audio, int start, int end,
                                                              float speed, bool reverse, float fadeMs)
{
    const int n = audio.getNumSamples(), channels = audio.getNumChannels();
    if (! (std::isfinite (speed) && speed > 0.0f))
        speed = 1.0f;
    const double frames = (double) ((float) (end - start) / speed);
    const int j = frames > 0.0 ? (int) juce::jmin (frames, 1.0e9) : 0;
    juce::AudioBuffer<float> out (channels, juce::jmax (0, j));
    if (j <= 0)
        return out;
    for (int c = 0; c < channels; ++c)
    {
        const float* x = audio.getReadPointer (c);
        float* y = out.getWritePointer (c);
        for (int l = 0; l < j; ++l)
        {
            const double v = (double) l * (double) speed + (double) start;
            const auto w = (juce::int64) v;
            const float a = x[(size_t) juce::jlimit<juce::int64> (0, n - 1, w)];
            const float b = x[(size_t) juce::jlimit<juce::int64> (0, n - 1, w + 1)];
            y[l] = a + (b - a) * (float) (v - (double) w);
        }
        if (reverse)
            std::reverse (y, y + j);
    }
    const int q = exportFadeFrames (fadeMs, j);
    for (int k = j - q; k < j; ++k)
        out.applyGain (k, 1, (float) (j - k) / (float) q);
    return out;
}

juce::AudioBuffer<float> ChopletAudioProcessor::to48k (const juce::AudioBuffer<float>& frames, double rate)
{
    if (rate == 48000.0)
        return frames;
    const double q = 48000.0 / rate;
    const int j = frames.getNumSamples();
    const int j2 = (int) juce::jmin ((double) j * q, 2.0e9);
    juce::AudioBuffer<float> out (frames.getNumChannels(), juce::jmax (0, j2));
    for (int c = 0; c < frames.getNumChannels(); ++c)
    {
        const float* x = frames.getReadPointer (c);
        float* y = out.getWritePointer (c);
        for (int l = 0; l < j2; ++l)
        {
            const double s = (double) l / q;
            const int k = juce::jmin ((int) s, j - 1);
            const float f = (float) (s - (double) k);
            y[l] = (1.0f - f) * x[k] + f * x[juce::jmin (k + 1, j - 1)];
        }
    }
    return out;
}

bool ChopletAudioProcessor::exportSlices (const juce::File& folder, int* written)
{
    if (written != nullptr)
        *written = 0;
    if (sample == nullptr || slices.empty())
        return false;
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        folder.createDirectory();

    const float fade = rawValue ("fadeoutMs");
    const bool reverse = rawValue ("reverseMode") > 0.5f;
    const float speed = rawValue ("playbackSpeed");
    // Before the processor has a rate, slices sound at the rate playback
    // then assumes.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    int expected = 0, done = 0;
    juce::FlacAudioFormat flac;
    for (int i = 0; i < (int) slices.size(); ++i)
    {
        if (! slices[(size_t) i].enabled)
            continue;
        const int start = slices[(size_t) i].startSample, end = sliceEnd (i);
        if (end - start <= 0)
            continue;
        auto rendered = renderSlice (*sample, start, end, speed, reverse, fade);
        if (rendered.getNumSamples() <= 0)
            continue;
        ++expected;
        const auto frames = to48k (rendered, rate);

        const auto file = folder.getChildFile (exportFileName (i));
        // What stands there goes first; a folder only when it is empty.
        if (file.exists())
            file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        if (! stream->openedOk())
            continue;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (stream.get(), 48000.0, (unsigned int) frames.getNumChannels(), 24, {}, 8));
        if (writer == nullptr)
        {
            stream.reset();
            file.deleteFile();
            continue;
        }
        stream.release(); // the writer owns it now
        const bool ok = writer->writeFromAudioSampleBuffer (frames, 0, frames.getNumSamples());
        writer.reset();
        if (ok)
            ++done;
        else
            file.deleteFile();
    }
    if (written != nullptr)
        *written = done;
    return done == expected;
}

//==============================================================================
std::shared_ptr<const juce::AudioBuffer<float>> getChopletSample (juce::AudioProcessor& processor, double& rate)
{
    auto* c = dynamic_cast<ChopletAudioProcessor*> (&processor);
    if (c == nullptr || ! c->hasSample())
        return nullptr;
    rate = c->getSourceSampleRate();
    return c->getSample();
}

void setChopletSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
{
    if (auto* c = dynamic_cast<ChopletAudioProcessor*> (&processor))
        if (buffer != nullptr)
            c->setSample (std::move (buffer), rate, c->getSamplePath(), true);
}

bool loadChopletFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* c = dynamic_cast<ChopletAudioProcessor*> (&processor);
    if (c == nullptr)
        return false;
    c->loadFile (file);
    return c->hasSample();
}
} // namespace brvl_choplet
