// Tugwave: the render's figures (pitch scale, fades, resampled lengths,
// skews), stretched tones by length and frequency, playback through the card,
// the selection rules, the state (short, odd and hostile lengths, NaN), the
// track files (formats and bit depths of exports, hostile files, failed
// writes), the sample exchange, the jobs (a selection change drops a render,
// closing does not wait out a long one) and the example patch.

#include "ConditionWait.h"
#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/tugwave/TugwaveEditor.h"
#include "hosting/HostedPluginModule.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <sys/stat.h>

using namespace brimvale::test;
using brvl_tugwave::TugwaveAudioProcessor;

namespace
{
// A sine of amplitude 0.5, the same in all channels, so its RMS is about 0.35; the level checks
// below rest on that. The buffer is shared because setTrack keeps the pointer it is given.
std::shared_ptr<juce::AudioBuffer<float>> tone (double frequency, int frames, double sampleRate = 48000.0, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return b;
}

// A processor prepared for hostRate in blocks of 32 that holds a tone recorded at trackRate. The
// two rates are separate so that a test can make the render resample. No render exists yet: the
// tests call prerenderSelection themselves.
std::unique_ptr<TugwaveAudioProcessor> withTone (double frequency, int frames, double trackRate = 48000.0,
                                                 double hostRate = 48000.0, int channels = 1)
{
    auto p = std::make_unique<TugwaveAudioProcessor>();
    p->prepareToPlay (hostRate, 32);
    p->setTrack (tone (frequency, frames, trackRate, channels), trackRate, 24, "tone.wav", ".wav");
    return p;
}

// Plays the installed render to its end, left channel.
std::vector<float> playToEnd (TugwaveAudioProcessor& p)
{
    std::vector<float> left;
    p.startPlayback();
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // Ends when processBlock clears playing at the end of the render, so looping must be off.
    // Without a render startPlayback leaves playing false and the result is empty. The result is a
    // whole number of blocks, so silence may follow the last rendered sample; getRenderLength
    // tells where the render really ends.
    while (p.playing.load())
    {
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    return left;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// The values as raw 32-bit floats one after another, the layout the state tests feed to
// setStateInformation.
juce::MemoryBlock floats (std::initializer_list<float> values)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    for (float v : values)
        out.writeFloat (v);
    return b;
}

// Null when no registered format recognises the bytes, which the tests use to tell a real audio
// file from other content. The caller owns the reader.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // By content, whatever the name says.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file.createInputStream()));
}

// The stream is closed by the time this returns, whether writeToWav takes it over or out destroys
// it, so the file can be read straight away.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    std::unique_ptr<juce::OutputStream> out (new juce::FileOutputStream (file));
    return brvl_tugwave::writeToWav (audio, rate, bits, out);
}
} // namespace

//==============================================================================
TEST (TugwaveFigures, PitchFadesLengthsAndSkews)
{
    // 12 semitones less 100 cents are 11 semitones: 2 ^ (11 / 12) = 1.88775.
    EXPECT_NEAR (brvl_tugwave::pitchScaleFor (12.0f, -100.0f), 1.88775, 1e-5);
    EXPECT_DOUBLE_EQ (brvl_tugwave::pitchScaleFor (0.0f, 0.0f), 1.0);

    // Fades that do not fit are shortened in proportion: 800 / 400 on 1000.
    juce::AudioBuffer<float> ones (2, 1000);
    // Filled with ones, so that after the fades the samples are the gains themselves.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 1000);
    // At 1000 Hz the fades ask for 800 and 400 samples, 1200 in a buffer of 1000. Scaled by 1000 /
    // 1200 the fade-in gets 666 and the fade-out the remaining 334, so they meet between samples
    // 665 and 666 and neither reaches full level.
    brvl_tugwave::applyFades (ones, 1000.0, 0.8f, 0.4f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (ones.getSample (c, 0), 0.0f);
        EXPECT_FLOAT_EQ (ones.getSample (c, 665), 665.0f / 666.0f); // the fade-in's last sample
        EXPECT_FLOAT_EQ (ones.getSample (c, 666), 333.0f / 334.0f); // the fade-out's first
        EXPECT_EQ (ones.getSample (c, 999), 0.0f);
    }
    juce::AudioBuffer<float> untouched (1, 10);
    untouched.clear();
    untouched.setSample (0, 5, 1.0f);
    brvl_tugwave::applyFades (untouched, 0.0, 1.0f, 1.0f); // no rate: nothing
    EXPECT_EQ (untouched.getSample (0, 5), 1.0f);

    struct Case
    {
        juce::int64 length;
        double file, host;
        juce::int64 expected;
    };
    // The first case scales the length by host / file. The second is a rate difference too small
    // to add a sample. The third would be a sixth of a sample and is kept at one. The last has no
    // host rate, so the length stays as it was.
    for (auto c : { Case { 44100, 44100.0, 48000.0, 48000 }, Case { 44100, 44100.0, 44100.4, 44100 },
                    Case { 1, 48000.0, 8000.0, 1 }, Case { 100, 44100.0, 0.0, 100 } })
        EXPECT_EQ (brvl_tugwave::resampledLength (c.length, c.file, c.host), c.expected) << c.host;

    TugwaveAudioProcessor p;
    // The skew decides which value sits in the middle of the slider: the proportion 0.5 ^ (1 /
    // skew) of the range. Here that is about 0.21 of the way up.
    EXPECT_NEAR (p.timeStretch->getNormalisableRange().skew, 0.44485f, 1e-5f);
    // 0.5 ^ (1 / 0.21534) is 0.04, so on a range of 0 to 5 s the middle of the slider is 0.2 s.
    EXPECT_NEAR (p.fadeIn->getNormalisableRange().skew, 0.21534f, 1e-5f);
    EXPECT_NEAR (p.fadeOut->getNormalisableRange().skew, 0.21534f, 1e-5f);
    EXPECT_EQ (p.timeStretch->getCurrentValueAsText(), "1.00x");
    EXPECT_EQ (p.pitchShift->getCurrentValueAsText(), "0.00 st");
    EXPECT_EQ (p.fineTune->getCurrentValueAsText(), "0.0 ct");
    EXPECT_EQ (p.fadeIn->getCurrentValueAsText(), "0.000 s");
}

TEST (TugwaveFigures, ExportFormatsFollowTheExtension)
{
    struct Case
    {
        const char* name;
        const char* ext;
        // The bits written for a 32-bit and for a 16-bit track. WAV keeps 32; the other extensions
        // are held to 24. 16 bits pass through everywhere.
        int bitsFrom32, bitsFrom16;
    };
    // The extension is what follows the last dot, in lower case and with the dot: "a.b.flac" gives
    // ".flac". A name without a dot gives an empty one.
    for (auto c : { Case { "Take.WAV", ".wav", 32, 16 }, Case { "take.aif", ".aif", 24, 16 },
                    Case { "take.AIFF", ".aiff", 24, 16 }, Case { "Take", "", 24, 16 },
                    Case { "take.mp3", ".mp3", 24, 16 }, Case { "a.b.flac", ".flac", 24, 16 } })
    {
        EXPECT_EQ (brvl_tugwave::extensionOf (c.name), c.ext) << c.name;
        EXPECT_EQ (brvl_tugwave::exportBitsFor (c.ext, 32), c.bitsFrom32) << c.name;
        EXPECT_EQ (brvl_tugwave::exportBitsFor (c.ext, 16), c.bitsFrom16) << c.name;
    }

    TugwaveAudioProcessor p;
    struct Source
    {
        const char* ext;
        const char* proposed;
        // Whether the source's own format can be written. MP3, Ogg and an unknown source cannot,
        // so FLAC is proposed for them; ".aif" can, but is proposed under the longer ".aiff".
        bool keeps;
    };
    for (auto s : { Source { ".wav", ".wav", true }, Source { ".aif", ".aiff", true }, Source { ".aiff", ".aiff", true },
                    Source { ".flac", ".flac", true }, Source { ".mp3", ".flac", false }, Source { ".ogg", ".flac", false },
                    Source { "", ".flac", false } })
    {
        p.setTrack (tone (440.0, 100), 48000.0, 24, "t", s.ext);
        EXPECT_EQ (p.getExportExtension(), s.proposed) << s.ext;
        EXPECT_EQ (p.canWriteSourceFormat(), s.keeps) << s.ext;
    }
}

//==============================================================================
TEST (TugwaveStretch, SpeedAndPitchChangeLengthAndFrequencyApart)
{
    struct Case
    {
        float speed, pitch;
        // One second of 440 Hz goes in. The length is divided by the speed and the frequency
        // follows the pitch alone: at speed 0.5 and 12 semitones up, 2 s at 880 Hz.
        double seconds, frequency;
    };
    for (auto c : { Case { 0.5f, 12.0f, 2.0, 880.0 }, Case { 2.0f, 0.0f, 0.5, 440.0 } })
    {
        auto p = withTone (440.0, 48000);
        *p->timeStretch = c.speed;
        *p->pitchShift = c.pitch;
        // Runs on this thread and returns once the render is installed, so it can be played on the
        // next line.
        ASSERT_TRUE (p->prerenderSelection());
        const auto left = playToEnd (*p);
        EXPECT_NEAR ((double) p->getRenderLength() / 48000.0, c.seconds, 0.05 * c.seconds) << c.speed;
        // Guards the slicing below; the shorter case should give about 24000 samples.
        ASSERT_GT (left.size(), 12000u);
        // The middle half, away from the start and the end, where the stretcher has no full window
        // of sound to work on.
        const std::vector<float> middle (left.begin() + (long) left.size() / 4, left.begin() + (long) left.size() * 3 / 4);
        EXPECT_NEAR (zeroCrossingFrequency (middle, 48000.0), c.frequency, 3.0) << c.speed;
        // Zero crossings say nothing about loudness, so the level is checked too; an unchanged
        // tone would give about 0.35.
        EXPECT_GT (rmsOf (middle, 0, middle.size()), 0.2);
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
    }
}

// Fine Tune adds its cents to Pitch Shift, and the render that plays is
// faded in and out linearly over Fade In and Fade Out.
TEST (TugwaveStretch, FineTuneAndTheFadesReachThePlayedRender)
{
    struct Case
    {
        float pitch, fine;
        double frequency;
    };
    // 50 cents are 50 / 1200 of an octave, about 452.9 Hz. 7 semitones less 30 cents are 6.7
    // semitones, about 647.9 Hz.
    for (auto c : { Case { 0.0f, 50.0f, 440.0 * std::pow (2.0, 50.0 / 1200.0) }, Case { 7.0f, -30.0f, 440.0 * std::pow (2.0, 6.7 / 12.0) } })
    {
        auto p = withTone (440.0, 48000);
        *p->pitchShift = c.pitch;
        *p->fineTune = c.fine;
        *p->fadeIn = 0.1f;
        *p->fadeOut = 0.2f;
        ASSERT_TRUE (p->prerenderSelection());
        const auto left = playToEnd (*p);
        const auto length = (size_t) p->getRenderLength();
        // An ASSERT, because the fixed positions below rely on a render of about 48000 samples.
        ASSERT_NEAR ((double) length, 48000.0, 480.0);
        // Between the fades: the fade-in covers the first 4800 samples and the fade-out the last
        // 9600, from about 38400 on.
        const std::vector<float> middle (left.begin() + 12000, left.begin() + 36000);
        EXPECT_NEAR (zeroCrossingFrequency (middle, 48000.0), c.frequency, 1.0) << c.pitch << " " << c.fine;
        const double full = rmsOf (middle, 0, middle.size());
        // The level a tenth into each fade, half way and nine tenths in.
        const auto levelAt = [&] (size_t centre) { return rmsOf (left, centre - 240, centre + 240) / full; };
        // A linear fade has reached the level share at that share of its length, so a quarter of
        // the way into the 4800 samples of Fade In the level is a quarter. Each level is taken
        // over 480 samples, a little more than four periods of the tone, and divided by the
        // unfaded one.
        for (double share : { 0.25, 0.5, 0.75 })
        {
            EXPECT_NEAR (levelAt ((size_t) (share * 4800.0)), share, 0.05) << "fade in at " << share;
            // Counted back from the render's own length, not from left.size(), which is rounded up
            // to a whole block.
            EXPECT_NEAR (levelAt (length - (size_t) (share * 9600.0)), share, 0.05) << "fade out at " << share;
        }
    }
}

TEST (TugwaveStretch, ARenderForAnotherHostRateIsResampled)
{
    // A 44.1 kHz track on a 48 kHz host: still 440 Hz, and 48000 samples a second.
    auto p = withTone (440.0, 44100, 44100.0, 48000.0);
    ASSERT_TRUE (p->prerenderSelection());
    // If the track's samples were played unconverted, the length would stay at 44100 and the tone
    // would come out near 479 Hz.
    EXPECT_NEAR (p->getRenderLength(), 48000, 480);
    const auto left = playToEnd (*p);
    const std::vector<float> middle (left.begin() + 12000, left.begin() + 36000);
    EXPECT_NEAR (zeroCrossingFrequency (middle, 48000.0), 440.0, 3.0);
}

// The card has to give the processor's output unchanged and one block of 32 later. A twin
// processor with the same tone and settings plays directly and serves as the reference, so this
// also needs two equal renders to come out equal.
TEST (TugwaveStretch, PlaysThroughItsCardOneBlockLate)
{
    auto card = createModule (getModuleRegistry(), "plugin.tugwave");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (card.get());
    // Reaching the processor goes through the card's hosting class; the ASSERT keeps a wrong type
    // from being used as a null pointer below.
    ASSERT_NE (hosted, nullptr);
    card->prepare (48000.0);
    auto* p = dynamic_cast<TugwaveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (p, nullptr);
    p->setTrack (tone (440.0, 9600), 48000.0, 24, "tone.wav", ".wav");
    ASSERT_TRUE (p->prerenderSelection());
    // What the processor plays on its own, sample by sample.
    auto twin = withTone (440.0, 9600);
    ASSERT_TRUE (twin->prerenderSelection());
    const auto direct = playToEnd (*twin);

    p->startPlayback();
    const auto& info = *card->info;
    // At least one input frame is allocated, so that in.data() points at something even if the
    // card has no inputs.
    std::vector<StereoFrame> in ((size_t) juce::jmax (1, info.getNumInputs())), out ((size_t) info.getNumOutputs());
    const int outIndex = info.getOutputIndex ("audioOut");
    std::vector<float> heard;
    // 64 frames more than the direct playback: 32 for the lateness and some to spare, so that
    // heard[n + 32] below stays in range.
    for (size_t n = 0; n < direct.size() + 64; ++n)
    {
        card->process (in.data(), out.data());
        heard.push_back (out[(size_t) outIndex].left);
    }
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ (heard[(size_t) n], 0.0f) << n;
    // Differences are counted and checked once, so a shifted render gives one failure instead of
    // thousands.
    int differing = 0;
    for (size_t n = 0; n < direct.size(); ++n)
        differing += heard[n + 32] != direct[n] ? 1 : 0;
    EXPECT_EQ (differing, 0);
    // Makes sure the equal samples above were a sounding tone and not two silences.
    EXPECT_GT (rmsOf (heard, 2000, 8000), 0.2);
}

TEST (TugwaveStretch, PlaybackEndsLoopsAndFillsOneChannel)
{
    auto p = withTone (440.0, 4800);
    ASSERT_TRUE (p->prerenderSelection());
    const int length = p->getRenderLength();
    // The positions below need more than a block's worth of render before its end.
    ASSERT_GT (length, 64);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    // A block that starts 10 samples before the end: those 10, then silence.
    p->startPlayback();
    {
        // playPosition is shared with processBlock and is changed under renderLock. The inner
        // scope releases the lock before processBlock runs on this same thread; JUCE's SpinLock is
        // not re-entrant.
        const juce::SpinLock::ScopedLockType lock (p->renderLock);
        p->playPosition = length - 10;
    }
    p->processBlock (buffer, midi);
    EXPECT_FALSE (p->playing.load());
    // Reaching the end rewinds, so the next start begins at the first sample.
    EXPECT_EQ (p->playPosition, 0);
    // The remainder of the block must be written as silence; the buffer could otherwise keep
    // whatever it held.
    for (int i = 10; i < 32; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << i;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (buffer.getSample (1, i), 0.0f) << "a mono render sounds on the left only";

    // Looping wraps inside the block without a gap.
    p->looping = true;
    // looping is off in a new processor, which is why the block above ended playback; the same
    // position is now tried with it on.
    p->startPlayback();
    {
        const juce::SpinLock::ScopedLockType lock (p->renderLock);
        p->playPosition = length - 10;
    }
    p->processBlock (buffer, midi);
    EXPECT_TRUE (p->playing.load());
    // 10 samples finish the render and the other 22 of the block come from its beginning.
    EXPECT_EQ (p->playPosition, 22);
    // A second processor with the same tone shows what the render's beginning sounds like, for
    // comparison with the samples after the wrap.
    const auto twin = withTone (440.0, 4800);
    ASSERT_TRUE (twin->prerenderSelection());
    twin->startPlayback();
    juce::AudioBuffer<float> first (2, 32);
    twin->processBlock (first, midi);
    for (int i = 10; i < 32; ++i)
        EXPECT_EQ (buffer.getSample (0, i), first.getSample (0, i - 10)) << i;

    // Pause keeps the place, stop rewinds, and nothing plays without a render.
    EXPECT_TRUE (p->pausePlayback());
    // Still where the looped block left it.
    EXPECT_EQ (p->playPosition, 22);
    p->stopPlayback();
    EXPECT_EQ (p->playPosition, 0);
    p->clearRender();
    p->startPlayback();
    // The request to start is dropped when there is nothing to play, which is also what keeps
    // playToEnd from running for ever.
    EXPECT_FALSE (p->playing.load());
    EXPECT_FALSE (p->hasRender());
}

//==============================================================================
TEST (TugwaveSelection, IsClampedToTheTrackAndHoldsOneSample)
{
    auto p = withTone (440.0, 50);
    struct Case
    {
        // The selection asked for, then the one expected, on a track of 50 samples. The end is
        // exclusive.
        int start, end, s, e;
    };
    // -5 ... 100 is cut to the track. 30 ... 10 and 1 ... 1 are stretched to one sample, 30 ... 31
    // and 1 ... 2. 50 ... 60 starts at the track's end, where no sample is left, so it becomes the
    // empty 50 ... 50.
    for (auto c : { Case { -5, 100, 0, 50 }, Case { 30, 10, 30, 31 }, Case { 50, 60, 50, 50 }, Case { 1, 1, 1, 2 },
                    Case { 10, 20, 10, 20 } })
    {
        const int version = p->selectionVersion.load();
        p->setSelection (c.start, c.end);
        EXPECT_EQ (p->selectionStart.load(), c.s) << c.start << " " << c.end;
        EXPECT_EQ (p->selectionEnd.load(), c.e) << c.start << " " << c.end;
        // One step for each call, also when the request was clamped.
        EXPECT_EQ (p->selectionVersion.load(), version + 1);
    }
    // 50 ... 50 renders nothing.
    p->setSelection (50, 60);
    EXPECT_FALSE (p->prerenderSelection());
    EXPECT_FALSE (p->hasRender());

    auto longer = withTone (440.0, 4800);
    longer->setSelection (1000, 3000);
    ASSERT_TRUE (longer->prerenderSelection());
    // At the default speed the render is as long as the selection, within 5 percent.
    EXPECT_NEAR (longer->getRenderLength(), 2000, 100);
    longer->setSelection (0, 4800);
    EXPECT_FALSE (longer->hasRender()) << "a selection change discards the render";
}

// A selection of a few samples is rendered as those samples, at every speed.
TEST (TugwaveSelection, AFewSamplesRenderAsThemselves)
{
    struct Case
    {
        int length;
        float stretch;
    };
    // Far shorter than a stretcher's usual window, where a render could easily come out empty or
    // silent.
    for (auto c : { Case { 10, 1.0f }, Case { 10, 2.0f }, Case { 3, 1.0f }, Case { 64, 0.5f } })
    {
        auto p = withTone (1000.0, 4800);
        *p->timeStretch = c.stretch;
        // At 48 samples a period, sample 1000 lies 40 samples into one, where the tone is about
        // -0.43. So even three samples are well away from zero and the peak check below means
        // something.
        p->setSelection (1000, 1000 + c.length);
        ASSERT_TRUE (p->prerenderSelection()) << c.length << " at " << c.stretch;
        // 10 samples at double speed give 5, 64 at half speed give 128.
        const int expected = (int) std::lround (c.length / c.stretch);
        // One sample plus a tenth, in whole numbers: 5 may be off by 1, 128 by 13.
        EXPECT_NEAR (p->getRenderLength(), expected, 1 + expected / 10) << c.length << " at " << c.stretch;
        const auto heard = playToEnd (*p);
        float peak = 0.0f;
        for (float x : heard)
        {
            ASSERT_TRUE (std::isfinite (x));
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_GT (peak, 0.01f) << c.length << " at " << c.stretch << ": the render is silent";
    }
}

//==============================================================================
TEST (TugwaveState, RoundTripsBitExactAndReadsShortAndOddLengths)
{
    TugwaveAudioProcessor p;
    *p.pitchShift = 7.25f;
    *p.timeStretch = 1.5f;
    *p.fineTune = -12.3f;
    *p.fadeIn = 0.25f;
    *p.fadeOut = 1.125f;
    const auto saved = stateOf (p);
    // Five 32-bit floats in the order pitch, stretch, fine tune, fade-in, fade-out, with no
    // header.
    ASSERT_EQ (saved.getSize(), 20u);
    TugwaveAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    // Compared as bytes, so a value that lost its last bit on the way through the parameters would
    // show.
    EXPECT_EQ (stateOf (q), saved);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        float pitch, stretch, fine, in, out;
    };
    // Returns b with the extra bytes inserted at offset at; at the block's end that is the same as
    // appending.
    auto with = [] (juce::MemoryBlock b, std::initializer_list<juce::uint8> extra, size_t at) {
        juce::MemoryBlock out;
        out.append (b.getData(), at);
        for (auto x : extra)
            out.append (&x, 1);
        out.append (static_cast<const char*> (b.getData()) + at, b.getSize() - at);
        return out;
    };
    const auto all = floats ({ 3.0f, 2.0f, 50.0f, 1.0f, 2.0f });
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Values missing from a short state keep their defaults, and a float that is not complete is
    // not read: 9 bytes are two floats and a stray byte. In the 21-byte state the byte at offset 8
    // is passed over and the three floats after it still count. Bytes past the twentieth of the
    // long state are ignored. NaN and infinity are skipped one value at a time, while finite
    // values out of range are clamped, so 1000 semitones become 36.
    const std::vector<Case> cases {
        { "20 bytes", all, 3.0f, 2.0f, 50.0f, 1.0f, 2.0f },
        { "8 bytes", floats ({ 3.0f, 2.0f }), 3.0f, 2.0f, 0.0f, 0.0f, 0.0f },
        { "9 bytes", with (floats ({ 3.0f, 2.0f }), { 0xff }, 8), 3.0f, 2.0f, 0.0f, 0.0f, 0.0f },
        { "21 bytes", with (all, { 0x7f }, 8), 3.0f, 2.0f, 50.0f, 1.0f, 2.0f },
        { "3 bytes", juce::MemoryBlock ("abc", 3), 0.0f, 1.0f, 0.0f, 0.0f, 0.0f },
        { "a NaN", floats ({ nan, 2.0f, nan, 1.0f, inf }), 0.0f, 2.0f, 0.0f, 1.0f, 0.0f },
        { "out of range", floats ({ 1000.0f, -5.0f, 1.0e30f, -1.0f, 99.0f }), 36.0f, 0.2f, 100.0f, 0.0f, 5.0f },
        { "long", with (all, { 1, 2, 3, 4, 5, 6, 7, 8 }, 20), 3.0f, 2.0f, 50.0f, 1.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so a value the state did not supply shows its default and
        // not the last case's.
        TugwaveAudioProcessor r;
        r.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_FLOAT_EQ (r.pitchShift->get(), c.pitch) << c.what;
        EXPECT_FLOAT_EQ (r.timeStretch->get(), c.stretch) << c.what;
        EXPECT_FLOAT_EQ (r.fineTune->get(), c.fine) << c.what;
        EXPECT_FLOAT_EQ (r.fadeIn->get(), c.in) << c.what;
        EXPECT_FLOAT_EQ (r.fadeOut->get(), c.out) << c.what;
    }

    // A NaN leaves the value that was there, not the default.
    TugwaveAudioProcessor kept;
    *kept.pitchShift = -4.0f;
    const auto bad = floats ({ nan });
    kept.setStateInformation (bad.getData(), (int) bad.getSize());
    EXPECT_FLOAT_EQ (kept.pitchShift->get(), -4.0f);
    // A null pointer must not be read, whatever size is claimed with it.
    kept.setStateInformation (nullptr, 20);
    EXPECT_FLOAT_EQ (kept.pitchShift->get(), -4.0f);
}

//==============================================================================
TEST (TugwaveFiles, ExportsWriteTheFormatAndBitsTheExtensionNames)
{
    TemporaryFolder temp;
    const auto source = temp.folder.getChildFile ("source32.wav");
    // 32 bits and stereo, so the exports below show both how the depth is reduced and that the
    // second channel survives.
    ASSERT_TRUE (writeWav (source, *tone (440.0, 4800, 48000.0, 2), 48000.0, 32));
    TugwaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // loadAudioFile returns the reason for a failure; an empty string means it loaded.
    ASSERT_EQ (p.loadAudioFile (juce::URL (source)), juce::String());
    EXPECT_EQ (p.getBitDepth(), 32);
    EXPECT_EQ (p.getTrackName(), "source32.wav");
    EXPECT_EQ (p.getTrackExtension(), ".wav");
    EXPECT_EQ (p.getTrack()->getNumChannels(), 2);
    // Loading selects the whole track, so the exports below cover all 4800 samples.
    EXPECT_EQ (p.selectionEnd.load(), 4800);

    struct Case
    {
        const char* name;
        const char* format;
        int bits;
    };
    // "Take" has no extension and is written as FLAC. AIFF and FLAC reduce the 32 bits of the
    // source to 24.
    for (auto c : { Case { "Take.WAV", "WAV", 32 }, Case { "take.aiff", "AIFF", 24 }, Case { "Take", "FLAC", 24 },
                    Case { "take.flac", "FLAC", 24 } })
    {
        const auto target = temp.folder.getChildFile (c.name);
        std::vector<juce::String> statuses;
        // Replaced on each turn, because statuses is new each time and the callback refers to it.
        p.setStatusCallback ([&statuses] (const juce::String& s) { statuses.push_back (s); });
        ASSERT_TRUE (p.processAndExport (juce::URL (target))) << c.name;
        EXPECT_EQ (statuses.front(), "Starting...");
        EXPECT_EQ (statuses.back(), "Complete!");
        // The format is recognised by content, so a file with the right name and the wrong
        // encoding would fail here.
        auto reader = readerFor (target);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_TRUE (reader->getFormatName().containsIgnoreCase (c.format)) << c.name << " " << reader->getFormatName();
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits) << c.name;
        EXPECT_EQ ((int) reader->numChannels, 2);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_NEAR ((double) reader->lengthInSamples, 4800.0, 480.0);
    }
    // The callback's last list went out of scope with the loop, so it is taken off before anything
    // can report again.
    p.setStatusCallback ({});
    // Nothing but the exports themselves is left beside them.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 5);
}

// A twelve-channel recording (a 7.1.4 bed) is a twelve-channel track, and
// its WAV and AIFF exports hold all twelve, each channel its own level.
TEST (TugwaveFiles, EveryChannelOfATrackIsKeptAndExported)
{
    TemporaryFolder temp;
    constexpr int channels = 12;
    juce::AudioBuffer<float> bed (channels, 9600);
    // Amplitudes run from 0.04 to 0.48, all below full scale, so nothing clips.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < bed.getNumSamples(); ++i)
            bed.setSample (c, i, 0.04f * (float) (c + 1) * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));
    const auto source = temp.folder.getChildFile ("bed.wav");
    ASSERT_TRUE (writeWav (source, bed, 48000.0, 24));
    TugwaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    ASSERT_EQ (p.loadAudioFile (juce::URL (source)), juce::String());
    ASSERT_EQ (p.getTrack()->getNumChannels(), channels);
    // The last channel near the tone's first peak. A 24-bit step is about 1.2e-7, well inside the
    // tolerance.
    EXPECT_NEAR (p.getTrack()->getSample (channels - 1, 30), bed.getSample (channels - 1, 30), 1.0e-5f);

    for (const char* name : { "bed out.wav", "bed out.aiff" })
    {
        SCOPED_TRACE (name);
        const auto target = temp.folder.getChildFile (name);
        ASSERT_TRUE (p.processAndExport (juce::URL (target)));
        auto reader = readerFor (target);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ ((int) reader->numChannels, channels);
        juce::AudioBuffer<float> back (channels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&back, 0, back.getNumSamples(), 0, true, true));
        // The middle half of the export, clear of its edges.
        const int from = back.getNumSamples() / 4, count = back.getNumSamples() / 2;
        // A sine's RMS is its amplitude divided by the square root of 2. The tolerance is a tenth
        // of the amplitude and so grows with the channel.
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR (back.getRMSLevel (c, from, count), 0.04 * (c + 1) / std::sqrt (2.0), 0.004 * (c + 1)) << "channel " << c;
    }
}

// Covers both ways of writing: processAndExport, which reports through the status callback and its
// result, and copyFileToUrl, which returns the reason, or an empty string when it succeeded.
TEST (TugwaveFiles, AFailedWriteReportsFailureAndKeepsWhatWasThere)
{
    TemporaryFolder temp;
    auto p = withTone (440.0, 4800);
    // An ordinary file used as if it were a folder, so any path below it is impossible.
    const auto plain = temp.folder.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("x"));

    // Under a plain file nothing can be made, not even as root.
    std::vector<juce::String> statuses;
    p->setStatusCallback ([&statuses] (const juce::String& s) { statuses.push_back (s); });
    EXPECT_FALSE (p->processAndExport (juce::URL (plain.getChildFile ("take.wav"))));
    // back() on an empty vector is undefined, so the test ends here if no status came.
    ASSERT_FALSE (statuses.empty());
    EXPECT_EQ (statuses.back(), "Failed to write file");

    // An export over an existing file replaces it whole; a copy onto a path
    // that cannot be made leaves the source and says why.
    const auto existing = temp.folder.getChildFile ("take.wav");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    EXPECT_TRUE (p->processAndExport (juce::URL (existing)));
    // The text "old" is no audio, so a reader proves that the content was replaced.
    EXPECT_NE (readerFor (existing), nullptr);

    using brvl_tugwave::copyFileToUrl;
    // Differs from take.wav in the case of one letter. It must not exist until the successful copy
    // further down.
    const auto other = temp.folder.getChildFile ("Take.wav");
    struct Case
    {
        const char* what;
        juce::URL to;
        juce::File from;
        const char* reason;
    };
    const auto empty = temp.folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    // Copying a file onto itself counts as success and must leave it intact, since the cases after
    // it still use it as their source.
    for (const auto& c : { Case { "no destination", juce::URL(), existing, "no file was chosen" },
                           Case { "missing source", juce::URL (other), temp.folder.getChildFile ("none"),
                                  "there was nothing to write" },
                           Case { "empty source", juce::URL (other), empty, "there was nothing to write" },
                           Case { "a folder", juce::URL (other), temp.folder, "there was nothing to write" },
                           Case { "itself", juce::URL (existing), existing, "" },
                           Case { "under a plain file", juce::URL (plain.getChildFile ("a.wav")), existing,
                                  "the file could not be written" } })
        EXPECT_EQ (copyFileToUrl (c.to, c.from), c.reason) << c.what;
    // None of the refused copies may leave an empty target behind.
    EXPECT_FALSE (other.exists());
    // Names differ in letter case on this system: the other one is written.
    EXPECT_EQ (copyFileToUrl (juce::URL (other), existing), "");
    EXPECT_EQ (other.getSize(), existing.getSize());
    EXPECT_EQ (plain.loadFileAsString(), "x");
}

// A local export is encoded into a file of a random name beside the
// destination and moved over it once complete: nothing is made in the
// shared temporary folder, where another user's link under a known name
// could redirect it, and a file of the old scratch name there is left alone.
TEST (TugwaveFiles, ExportsAreMadeBesideTheDestinationNotInTheTemporaryFolder)
{
    TemporaryFolder temp;
    const auto tmp = temp.folder.getChildFile ("tmp");
    ASSERT_TRUE (tmp.createDirectory());
    // A file under a fixed scratch name is put there first, so any use of that name would
    // overwrite it.
    ASSERT_TRUE (tmp.getChildFile ("TugwaveExport.wav").replaceWithText ("keep"));
    const auto out = temp.folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    // Asked separately, because a variable that is unset and one that is empty have to be restored
    // differently.
    const bool hadPrevious = std::getenv ("TMPDIR") != nullptr;
    // Points the system's temporary folder at one this test can count files in.
    ASSERT_EQ (setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1), 0);

    // A logger used as a probe: the export logs a line once its scratch file is encoded, and at
    // that moment, before the file is moved, both folders are listed.
    struct Capture : juce::Logger
    {
        juce::File tmp, out;
        // -1 means the line was not logged, so an export that skipped this step cannot pass as a
        // count.
        int tmpFilesWhileEncoded = -1;
        juce::StringArray besideWhileEncoded;
        void logMessage (const juce::String& m) override
        {
            if (! m.startsWith ("processAndExport: scratch file encode"))
                return;
            tmpFilesWhileEncoded = tmp.getNumberOfChildFiles (juce::File::findFiles);
            for (const auto& f : out.findChildFiles (juce::File::findFiles, false))
                besideWhileEncoded.add (f.getFileName());
        }
    } capture;
    capture.tmp = tmp;
    capture.out = out;
    // JUCE does not take ownership of the logger, so it has to be removed before capture goes out
    // of scope.
    juce::Logger::setCurrentLogger (&capture);

    auto p = withTone (440.0, 4800);
    for (const char* destination : { "take.wav", "Take" })
    {
        capture.tmpFilesWhileEncoded = -1;
        capture.besideWhileEncoded.clear();
        const auto target = out.getChildFile (destination);
        EXPECT_TRUE (p->processAndExport (juce::URL (target))) << destination;
        // The one file is the planted TugwaveExport.wav.
        EXPECT_EQ (capture.tmpFilesWhileEncoded, 1) << destination;
        // On the first turn only the scratch file lies there. On the second, take.wav from the
        // first turn is there as well.
        EXPECT_EQ (capture.besideWhileEncoded.size(), target.getFileName() == "Take" ? 2 : 1) << destination;
        for (const auto& name : capture.besideWhileEncoded)
            EXPECT_FALSE (name.startsWith ("TugwaveExport")) << name;
        EXPECT_NE (readerFor (target), nullptr) << destination;
    }
    juce::Logger::setCurrentLogger (nullptr);
    // The environment belongs to the whole process, so later tests need it as it was.
    if (hadPrevious)
        setenv ("TMPDIR", previous.toRawUTF8(), 1);
    else
        unsetenv ("TMPDIR");
    EXPECT_EQ (tmp.getChildFile ("TugwaveExport.wav").loadFileAsString(), "keep");
    EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFiles), 1);
    // The two exports, with both scratch files gone.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 2);
}

// A track has no length limit but the computer's memory.
TEST (TugwaveFiles, ASevenHourTrackLoadsWhole)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("long.wav");
    // 25200000 frames. A rate of 1000 Hz makes it seven hours long while the file and the track
    // stay fairly small.
    constexpr juce::uint32 frames = 7u * 3600u * 1000u;
    ASSERT_TRUE (brimvale::test::writeLongQuietWav (file, frames));
    brvl_tugwave::TugwaveAudioProcessor p;
    ASSERT_EQ (p.loadAudioFile (juce::URL (file)), juce::String());
    EXPECT_EQ (p.getTrackLength(), (int) frames);
    EXPECT_EQ (p.getFileSampleRate(), 1000.0);
    EXPECT_EQ (p.selectionEnd.load(), (int) frames);
    // The limit counted in bytes is no smaller than the machine's memory. The widening to 64 bits
    // comes before the product, which would not fit in 32.
    EXPECT_GE (brvl_tugwave::TugwaveAudioProcessor::maxRenderFloats() * (juce::int64) sizeof (float),
               brimvale::machineMemoryBytes());
}

// A local file that no reader takes is tried once more as a stream, each
// step logged as it happens; a path that is no regular file is not opened
// again.
TEST (TugwaveFiles, ALocalFileNoReaderTakesIsReadAgainAsAStream)
{
    TemporaryFolder temp;
    const auto text = temp.folder.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound at all"));
    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& m) override { lines.add (m); }
    } capture;
    // From here on the log lines go to capture. It is detached again before the first ASSERT,
    // because an early return would otherwise leave JUCE with a pointer to a destroyed logger.
    juce::Logger::setCurrentLogger (&capture);
    brvl_tugwave::TugwaveAudioProcessor p;
    p.loadAudioFile (juce::URL (text));
    // Copied and cleared between the loads, so each attempt is judged by its own lines.
    const auto textLines = capture.lines;
    capture.lines.clear();
    p.loadAudioFile (juce::URL (temp.folder));
    const auto folderLines = capture.lines;
    juce::Logger::setCurrentLogger (nullptr);

    // In order: the URL, the MP3 support, the failed local reader, the bytes read again as a
    // stream, and the failed reader on those bytes. The second line needs a build with JUCE's MP3
    // format switched on.
    ASSERT_EQ (textLines.size(), 5) << textLines.joinIntoString ("\n");
    EXPECT_EQ (textLines[0], "loadAudioFile: url=\"" + juce::URL (text).toString (true) + "\" isLocalFile=yes");
    EXPECT_EQ (textLines[1], "loadAudioFile: JUCE_USE_MP3AUDIOFORMAT is ON - MP3 reader registered");
    EXPECT_TRUE (textLines[2].startsWith ("loadAudioFile: createReaderFor(local file) returned null - either the format"));
    EXPECT_TRUE (textLines[2].endsWith ("Falling back to the content:// stream route below."));
    // The length of "not a sound at all": the stream route got the whole file.
    EXPECT_EQ (textLines[3], "loadAudioFile: read 18 bytes from the document stream");
    EXPECT_TRUE (textLines[4].startsWith ("loadAudioFile: createReaderFor(memory data) returned null - the bytes came"));
    // The folder stops after the failed local reader, with no stream lines.
    ASSERT_EQ (folderLines.size(), 3) << folderLines.joinIntoString ("\n");
    EXPECT_TRUE (folderLines[2].startsWith ("loadAudioFile: createReaderFor(local file) returned null"));
    EXPECT_EQ (p.getTrackLength(), 0);
}

TEST (TugwaveFiles, HostileFilesLeaveTheTrackThatWasThere)
{
    TemporaryFolder temp;
    auto p = withTone (440.0, 4800);
    ASSERT_TRUE (p->prerenderSelection());
    // Kept as a pointer, so the checks below show that the very same buffer is still in place, not
    // an equal copy.
    const auto held = p->getTrack();
    // Unlike the whole-track selection a load would set, so a reset shows. It discards the render
    // made above, which is why another one follows.
    p->setSelection (100, 200);
    ASSERT_TRUE (p->prerenderSelection());

    juce::MemoryBlock wav;
    {
        std::unique_ptr<juce::OutputStream> out (new juce::MemoryOutputStream (wav, false));
        ASSERT_TRUE (brvl_tugwave::writeToWav (*tone (440.0, 1000), 48000.0, 16, out));
    }
    const auto write = [&temp] (const char* name, const void* data, size_t size) {
        const auto f = temp.folder.getChildFile (name);
        f.replaceWithData (data, size);
        return f;
    };
    const std::string text = "not a sound at all";
    // Text under an audio name, no bytes at all, the first 30 bytes of a valid WAV (a plain header
    // alone takes 44), a path with nothing there, and a folder.
    std::vector<juce::File> hostile {
        write ("text.wav", text.data(), text.size()),
        write ("empty.wav", "", 0),
        write ("truncated.wav", wav.getData(), 30),
        temp.folder.getChildFile ("missing.wav"),
        temp.folder,
    };
    const auto fifo = temp.folder.getChildFile ("pipe.wav");
    // Opening a pipe for reading normally blocks until someone writes to it, so a load that tried
    // would hang the test. Where no pipe can be made, the case is left out.
    if (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0)
        hostile.push_back (fifo); // refused, never opened: the load does not block

    for (const auto& f : hostile)
    {
        // The load must give a reason, and track, name, selection and render must all be as
        // before; a load may replace them only after it has succeeded.
        EXPECT_NE (p->loadAudioFile (juce::URL (f)), juce::String()) << f.getFileName();
        EXPECT_EQ (p->getTrack(), held) << f.getFileName();
        EXPECT_EQ (p->getTrackName(), "tone.wav");
        EXPECT_EQ (p->selectionStart.load(), 100);
        EXPECT_TRUE (p->hasRender()) << f.getFileName();
    }
}

//==============================================================================
TEST (TugwaveExchange, SharesTheTrackAndTakesOneFromThePatch)
{
    using brvl_tugwave::getTugwaveSample;
    using brvl_tugwave::setTugwaveSample;
    auto p = withTone (440.0, 4800, 44100.0);
    double rate = 0.0;
    const auto shared = getTugwaveSample (*p, rate);
    ASSERT_NE (shared, nullptr);
    // The same buffer, shared and not copied.
    EXPECT_EQ (shared, p->getTrack());
    EXPECT_EQ (rate, 44100.0);
    // Gives setTugwaveSample a render to discard, which is checked below.
    ASSERT_TRUE (p->prerenderSelection());

    auto fromPatch = tone (220.0, 2400, 32000.0, 2);
    // Remembered to show that the patch's buffer becomes the track itself, with no copy made.
    const auto* raw = fromPatch.get();
    setTugwaveSample (*p, fromPatch, 32000.0);
    EXPECT_EQ (p->getTrack().get(), raw);
    // A sound from the patch has no file behind it, so it gets a fixed name, the WAV extension and
    // 24 bits.
    EXPECT_EQ (p->getTrackName(), "Sound saved in the patch");
    EXPECT_EQ (p->getTrackExtension(), ".wav");
    EXPECT_EQ (p->getExportExtension(), ".wav");
    EXPECT_EQ (p->getFileSampleRate(), 32000.0);
    EXPECT_EQ (p->getBitDepth(), 24);
    EXPECT_EQ (p->selectionEnd.load(), 2400);
    EXPECT_FALSE (p->hasRender());
    // The buffer handed out before is still whole.
    EXPECT_EQ (shared->getNumSamples(), 4800);
    EXPECT_NEAR (shared->getSample (0, 25), 0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * 25 / 44100.0), 1e-6);

    // Another processor or an empty pointer changes nothing.
    // The patch's rate is the track's, whatever it is; one that is no
    // positive number reads as 44100.
    for (const auto& [given, taken] : std::vector<std::pair<double, double>> { { 500.0, 500.0 }, { 1.0e6, 1.0e6 },
                                                                                 { 0.0, 44100.0 }, { -8000.0, 44100.0 } })
    {
        auto q = withTone (440.0, 100);
        setTugwaveSample (*q, tone (220.0, 240, 48000.0), given);
        EXPECT_EQ (q->getFileSampleRate(), taken) << given;
    }

    TugwaveAudioProcessor none;
    // No track has been loaded here, so there is nothing to share.
    EXPECT_EQ (getTugwaveSample (none, rate), nullptr);
    setTugwaveSample (*p, nullptr, 48000.0);
    EXPECT_EQ (p->getTrack().get(), raw);
    // Any other hosted processor will do. For a type that is not Tugwave the getter gives null and
    // the setter has to return without touching it.
    if (auto test = brimvale::plugins::createHostedProcessor ("frostmote", 48000.0))
    {
        EXPECT_EQ (getTugwaveSample (*test, rate), nullptr);
        setTugwaveSample (*test, tone (1.0, 10), 48000.0);
    }
}

//==============================================================================
TEST (TugwaveJobs, ASelectionChangeDuringARenderInstallsNothing)
{
    auto p = withTone (440.0, 48000);
    std::vector<juce::String> statuses;
    // prerenderSelection is called directly, so this runs in the middle of it on the same thread,
    // and the selection moves at a known stage.
    p->setStatusCallback ([&] (const juce::String& s) {
        statuses.push_back (s);
        if (s == "Process")
            p->setSelection (0, 24000); // as a drag on the message thread would
    });
    EXPECT_FALSE (p->prerenderSelection());
    p->setStatusCallback ({});
    EXPECT_FALSE (p->hasRender());
    EXPECT_EQ (std::count (statuses.begin(), statuses.end(), "Ready to play"), 0);
    // The render still passes through "Retrieve", then finds its selection outdated and ends
    // without the "Ready to play" of a finished one.
    EXPECT_EQ (statuses, (std::vector<juce::String> { "PRERENDER", "Setup", "Study", "Process", "Retrieve" }));

    // A change of a parameter alone does not stop the render from installing.
    p->setStatusCallback ([&] (const juce::String& s) {
        if (s == "Process")
            *p->pitchShift = 5.0f;
    });
    // The pitch changed at the same stage as the selection did above, yet this render is
    // installed.
    EXPECT_TRUE (p->prerenderSelection());
    p->setStatusCallback ({});
}

TEST (TugwaveJobs, ClosingDuringALongRenderDoesNotWaitItOut)
{
    // A plain pointer, because the test is about the moment of the delete.
    auto* p = new TugwaveAudioProcessor();
    p->prepareToPlay (44100.0, 32);
    // A minute of stereo at 44.1 kHz, 2646000 frames, so the render is still busy when the
    // processor is deleted.
    p->setTrack (tone (440.0, 60 * 44100, 44100.0, 2), 44100.0, 24, "long.wav", ".wav");
    // Atomic, because the job writes both from its own thread while this one reads them.
    std::atomic<bool> processing { false };
    std::atomic<int> outcome { -1 }; // the job's: 1 rendered, 0 stopped
    p->setStatusCallback ([&processing] (const juce::String& s) {
        if (s == "Process")
            processing = true;
    });
    ASSERT_TRUE (p->launchJob ([&outcome] (TugwaveAudioProcessor& q) { outcome = q.prerenderSelection() ? 1 : 0; }));
    // Waits until the stretching has begun; an earlier delete would test only a job that had
    // hardly started.
    ASSERT_TRUE (brimvale::test::waitUntil ([&processing] { return processing.load(); }));
    ASSERT_EQ (p->getActiveJobs(), 1) << "the render is still running";
    // Closing waits for the job to end (the job holds the processor), and
    // stops it between stretcher calls: the whole minute, seconds of work,
    // is never rendered.
    delete p;
    // 0 says that the job noticed the closing and returned false. -1 would mean that the delete
    // did not wait for it, 1 that it ran to the end.
    EXPECT_EQ (outcome.load(), 0);
}

// A render, an export and editors opened and closed on the message thread,
// all at once: the test the thread sanitizer runs for the jobs.
TEST (TugwaveJobs, ARenderAnExportAndEditorsAtOnce)
{
    TemporaryFolder temp;
    // Declared after temp and so destroyed before it: the export job is over before its folder is
    // removed.
    auto p = withTone (440.0, 48000, 44100.0, 48000.0, 2);
    std::atomic<int> reports { 0 };
    // Called from the jobs, hence the atomic counter.
    p->setProgressCallback ([&reports] (float) { ++reports; });
    ASSERT_TRUE (p->launchJob ([] (TugwaveAudioProcessor& q) { q.prerenderSelection(); }));
    ASSERT_TRUE (p->launchJob ([&temp] (TugwaveAudioProcessor& q) {
        q.processAndExport (juce::URL (temp.folder.getChildFile ("a.wav")));
    }));
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // Goes on for as long as a job runs, with a limit of 2000 turns so that a stuck job cannot
    // keep the test here.
    for (int i = 0; p->getActiveJobs() > 0 && i < 2000; ++i)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (p->createEditor());
        p->processBlock (buffer, midi);
        // Asks for playback now and then, before and after the render is installed, while
        // processBlock runs in between.
        if (i % 3 == 0)
            p->startPlayback();
        editor.reset();
        // Delivers waiting messages after the editor is gone, so one still addressed to it would
        // come to light.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // The loop may have ended at its limit, so the jobs are waited for before their results are
    // checked.
    ASSERT_TRUE (brimvale::test::waitUntil ([&p] { return p->getActiveJobs() == 0; }));
    EXPECT_TRUE (p->hasRender());
    EXPECT_NE (readerFor (temp.folder.getChildFile ("a.wav")), nullptr);
}

//==============================================================================
TEST (TugwaveExample, LoadsStrictlyWithItsToneAndRendersIt)
{
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/tugwave-card.brim");
    const auto rendered = renderHalfSecondOfA4 (patch, true);
    ASSERT_EQ (rendered.error, juce::String());
    EXPECT_TRUE (std::all_of (rendered.left.begin(), rendered.left.end(), [] (float x) { return std::isfinite (x); }));
    // The offline render renders the selection before its first block and
    // starts the card with the patch's transport: the tone plays at once.
    ASSERT_GE (rendered.left.size(), 24000u);
    // From 0.1 s to 0.5 s, past the start of the tone.
    const std::vector<float> played (rendered.left.begin() + 4800, rendered.left.begin() + 24000);
    EXPECT_GT (peakOf (played), 0.3f);
    EXPECT_NEAR (zeroCrossingFrequency (played, rendered.sampleRate), 440.0, 3.0);

    // The patch carries the track; its first render plays the 440 Hz tone.
    BrimvaleZuzaderAudioProcessor engine;
    ASSERT_TRUE (engine.loadPatchFile (patch));
    auto* instance = engine.findModule (engine.findModuleOfType ("plugin.tugwave"));
    ASSERT_NE (instance, nullptr);
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get());
    ASSERT_NE (card, nullptr);
    // Held as the owning pointer for the remainder of the test, since p below is a plain one into
    // it.
    const auto processor = card->getHostedProcessor();
    auto* p = dynamic_cast<TugwaveAudioProcessor*> (processor.get());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getTrackName(), "Sound saved in the patch");
    ASSERT_GT (p->getTrackLength(), 0);
    // The render is made for the host's rate, so the processor is prepared first.
    p->prepareToPlay (48000.0, 32);
    ASSERT_TRUE (p->prerenderSelection());
    const auto left = playToEnd (*p);
    const std::vector<float> middle (left.begin() + 4800, left.begin() + 24000);
    EXPECT_NEAR (zeroCrossingFrequency (middle, 48000.0), 440.0, 3.0);
}
