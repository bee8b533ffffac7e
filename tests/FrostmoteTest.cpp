// Frostmote: the vocoder's figures (hops, advance, glide, lifter, key
// ratios), playing and freezing a tone, the keys, the state (bit-exact round
// trip, hostile streams that change nothing), the player card and its
// converter, the undo signature and the example patch.

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/SampleArchive.h"
#include "engine/ModuleRegistry.h"
#include "hosted/frostmote/FrostmoteEditor.h"
#include "hosted/frostmote/FrostmotePlayer.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brimvale::test;
using brvl_frostmote::FrostmoteAudioProcessor;

namespace
{
// Every figure below that is counted in samples rests on this rate: 9600 samples are 0.2 s, and a
// block of 32 is two thirds of a millisecond.
constexpr double rate = 48000.0;

// A sine of amplitude 0.5, the same in every channel. The frequency is relative to sampleRate, so
// a sound made at 44100 must also be handed to setSample() with 44100 to keep its pitch.
std::shared_ptr<const juce::AudioBuffer<float>> tone (double frequency, int frames, double sampleRate = rate, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return b;
}

// Plays whole blocks of 32 samples and returns the left channel only, so 900 blocks give 28800
// samples. A firstNote of 0 or more is struck at the start of the first block and never released
// here; with -1 the caller has to start playback through isPlaying.
std::vector<float> render (FrostmoteAudioProcessor& p, int blocks, int firstNote = -1)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0 && firstNote >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, firstNote, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    return left;
}

// Delivers the message by processing one whole block, whose audio is dropped. The player therefore
// moves on by 32 samples with each call, which matters where blocks are counted.
void send (FrostmoteAudioProcessor& p, const juce::MidiMessage& m)
{
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (m, 0);
    p.processBlock (buffer, midi);
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// Prepared for the same block size of 32 that render() and send() use, so no block is longer than
// announced.
std::unique_ptr<FrostmoteAudioProcessor> prepared()
{
    auto p = std::make_unique<FrostmoteAudioProcessor>();
    p->prepareToPlay (rate, 32);
    return p;
}
} // namespace

//==============================================================================
TEST (FrostmoteCards, RegisterOnceWithTheirDescriptorsAndEditor)
{
    for (const char* id : { "plugin.frostmote", "plugin.frostmote.player" })
    {
        int found = 0;
        // Counts the entries instead of merely finding one, so an id registered twice fails too.
        for (const auto& entry : getModuleRegistry())
            found += entry.info.id == id ? 1 : 0;
        EXPECT_EQ (found, 1) << id;
    }
    const auto* player = findModuleType (getModuleRegistry(), "plugin.frostmote.player");
    ASSERT_NE (player, nullptr);
    EXPECT_EQ (player->info.name, "Frostmote - Player");
    juce::StringArray ids;
    // Folds ids, order and modulation into one string: a star marks a button or a parameter that
    // can't be modulated. Later tests index params by position, so the order is part of what is
    // checked.
    for (const auto& param : player->info.params)
        ids.add (param.id + (param.type == ParamInfo::button || ! param.modulatable ? "*" : ""));
    EXPECT_EQ (ids.joinIntoString (" "), "load* play* playhead timeStretch freezeMode glide freezeType character hfBoost "
                                         "microMovement fftSize* hopSize* windowType* crossfadeLength stereoMode phaseLock");
    // Index 7 is character and 8 is hfBoost. Character shows only while freezeType is 1, Cepstral,
    // and the value for hfBoost is 0, Spectral.
    EXPECT_EQ (player->info.params[7].visibleIfParam, "freezeType");
    EXPECT_EQ (player->info.params[7].visibleIfValue, 1.0f);
    EXPECT_EQ (player->info.params[8].visibleIfValue, 0.0f);

    auto processor = brimvale::plugins::createHostedProcessor ("frostmote", rate);
    ASSERT_NE (dynamic_cast<FrostmoteAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Frostmote");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    juce::AudioProcessor::BusesLayout mono, stereo;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    stereo.inputBuses.add (juce::AudioChannelSet::mono());
    auto& frost = dynamic_cast<FrostmoteAudioProcessor&> (*processor);
    EXPECT_FALSE (frost.isBusesLayoutSupported (mono));
    EXPECT_TRUE (frost.isBusesLayoutSupported (stereo)); // whatever the input

    // Declared after the processor, so it is destroyed first; a JUCE editor must not outlive the
    // processor it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 650));
    auto& e = dynamic_cast<brvl_frostmote::FrostmoteAudioProcessorEditor&> (*editor);
    EXPECT_EQ (e.positionSlider.getBounds(), juce::Rectangle<int> (220, 170, 670, 20));
    EXPECT_EQ (e.freezeTypeBox.getBounds(), juce::Rectangle<int> (10, 136, 120, 24));
    EXPECT_EQ (e.spectrum.getBounds(), juce::Rectangle<int> (10, 495, 880, 110));
    EXPECT_EQ (e.waveform.getBounds(), juce::Rectangle<int> (10, 210, 880, 270));
    EXPECT_EQ (e.sharedRow.label.getText(), "Character");
    EXPECT_EQ (e.statusLabel.getText(), "No audio loaded");
}

// Hops are the FFT length over the divisor in whole samples: 8192 / 6.5 = 1260.3 gives 1260. The
// lifter runs from 2 at Character 0 up to half the FFT length at Character 1.
TEST (FrostmoteEngine, FiguresOfTheVocoder)
{
    struct Hop
    {
        int n;
        float divisor;
        int hop;
    };
    for (const auto& h : { Hop { 4096, 4.0f, 1024 }, Hop { 8192, 6.5f, 1260 }, Hop { 512, 16.0f, 32 } })
        EXPECT_EQ (FrostmoteAudioProcessor::hopLengthFor (h.n, h.divisor), h.hop) << h.n;
    EXPECT_EQ (FrostmoteAudioProcessor::lifterLength (4096, 0.0f), 2);
    EXPECT_EQ (FrostmoteAudioProcessor::lifterLength (4096, 1.0f), 2048);
    // 440 Hz is MIDI note 69, hence 48 when counted from note 21. A frequency of 0 has no
    // logarithm, so it is answered with -1.
    EXPECT_EQ (brvl_frostmote::frequencyToNote (440.0) - 21, 48);
    EXPECT_EQ (brvl_frostmote::frequencyToNote (0.0), -1);

    auto p = prepared();
    p->setSample (tone (440.0, 44100, 44100.0), 44100.0);
    // The advance is the source rate over the playing rate, 44100 / 48000 = 0.91875 source samples
    // per output sample. Without it a 44.1 kHz sound would play sharp.
    EXPECT_NEAR (p->normalAdvance(), 0.91875f, 1e-6f);
    *p->glide = 1000.0f;
    p->isPlaying = true;
    // One block lets the player take up the new glide: 1000 ms at 48 kHz are 48000 steps.
    render (*p, 1);
    EXPECT_EQ (p->getGlideSteps(), 48000);

    struct Key
    {
        int note;
        float ratio;
    };
    // The ratio is 2^((note - 60) / 12), so key 60 leaves the pitch alone and an octave doubles or
    // halves it. No sound is loaded here: the ratio follows the key without one.
    for (const auto& k : { Key { 72, 2.0f }, Key { 48, 0.5f }, Key { 60, 1.0f } })
    {
        auto q = prepared();
        send (*q, juce::MidiMessage::noteOn (1, k.note, (juce::uint8) 100));
        EXPECT_FLOAT_EQ (q->getPitchRatio(), k.ratio) << k.note;
    }
}

// Stereo runs each channel of a stereo sound through its own vocoder; off,
// the two are analysed as their mean and both outputs carry it.
TEST (FrostmoteEngine, StereoKeepsTheChannelsApartAndMonoPlaysTheirMean)
{
    auto sound = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
    sound->clear();
    for (int i = 0; i < 48000; ++i)
        sound->setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    double stereoLeft = 0.0;
    // Stereo has to run first, because the mono pass compares its level with the stereoLeft stored
    // by the stereo pass.
    for (const bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        auto p = prepared();
        *p->stereoMode = stereo;
        p->setSample (sound, rate);
        p->isPlaying = true;
        juce::AudioBuffer<float> buffer (2, 32);
        std::vector<float> left, right;
        // 600 blocks make 19200 samples; the levels are taken from the second half, after the
        // vocoder has filled its windows.
        for (int b = 0; b < 600; ++b)
        {
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 32);
        }
        const double l = rmsOf (left, 9600, left.size()), r = rmsOf (right, 9600, right.size());
        EXPECT_GT (l, 0.05);
        if (stereo)
        {
            // The right channel was silent in the sound, so anything above a thousandth of the
            // left level (-60 dB) is leakage between the two vocoders.
            EXPECT_LT (r, l * 1e-3);
            stereoLeft = l;
        }
        else
        {
            // Both outputs must be identical sample for sample, not just equally loud. The mean of
            // the tone and silence is half the tone, hence half the stereo level.
            EXPECT_EQ (left, right);
            EXPECT_NEAR (l, 0.5 * stereoLeft, 0.05 * stereoLeft) << "the mean of a tone and silence";
        }
    }
}

TEST (FrostmoteEngine, KeysFollowTheLatestHeldNote)
{
    auto p = prepared();
    p->setSample (tone (440.0, 48000), rate);
    send (*p, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    send (*p, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100));
    // 2^(7 / 12) = 1.4983: the newer key 67 has taken over from 60, although it came on another
    // channel.
    EXPECT_NEAR (p->getPitchRatio(), 1.4983f, 1e-4f);
    // Released on channel 5 though it was struck on channel 2: keys are matched by note number
    // alone. Key 60 is still held, so the ratio goes back to 1 and playback goes on.
    send (*p, juce::MidiMessage::noteOff (5, 67));
    EXPECT_FLOAT_EQ (p->getPitchRatio(), 1.0f);
    EXPECT_TRUE (p->isPlaying.load());
    send (*p, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    send (*p, juce::MidiMessage::noteOff (1, 60)); // not the current key: nothing changes
    EXPECT_NEAR (p->getPitchRatio(), std::pow (2.0f, 4.0f / 12.0f), 1e-5f);
    EXPECT_TRUE (p->isPlaying.load());
    // MIDI treats a note-on of velocity 0 as a note-off. Key 60 is already up, so this was the
    // last held key, and both playing and pitching end.
    send (*p, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0)); // velocity 0 releases
    EXPECT_FALSE (p->isPlaying.load());
    EXPECT_FALSE (p->getIsPitched());

    // Striking the same key twice must not enter it twice; otherwise one note-off would leave a
    // copy behind and the player would never stop.
    send (*p, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100));
    send (*p, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100));
    send (*p, juce::MidiMessage::noteOff (1, 70));
    EXPECT_FALSE (p->isPlaying.load()); // the key is held once
}

TEST (FrostmoteEngine, PlaysAToneAtItsPitchStretchedOrTransposed)
{
    struct Case
    {
        float stretch;
        int note;
        double expected;
    };
    // Stretch changes the speed but not the pitch, so stretch 2 still expects 440 Hz. Keys
    // transpose from 60: key 69 gives 440 * 2^(9 / 12) = 739.99 Hz and key 67 gives 440 * 2^(7 /
    // 12) = 659.26 Hz.
    for (const auto& c : { Case { 1.0f, -1, 440.0 }, Case { 2.0f, -1, 440.0 }, Case { 1.0f, 69, 739.99 }, Case { 1.0f, 67, 659.26 } })
    {
        SCOPED_TRACE (c.stretch);
        SCOPED_TRACE (c.note);
        auto p = prepared();
        *p->freezeType = 0;
        *p->timeStretch = c.stretch;
        p->setSample (tone (440.0, 96000), rate);
        if (c.note < 0)
            p->isPlaying = true;
        const auto out = render (*p, 900, c.note);
        // Leaves out the first 0.2 s, where the windows are still filling and would disturb the
        // count of zero crossings. The check for finite samples below covers the whole output,
        // start included.
        const std::vector<float> held (out.begin() + 9600, out.end());
        EXPECT_GT (rmsOf (held, 0, held.size()), 0.05);
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), c.expected, 1.0);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
    }
    // Time Stretch 2 reads the sound at half speed.
    auto slow = prepared();
    *slow->timeStretch = 2.0f;
    slow->setSample (tone (440.0, 96000), rate);
    slow->isPlaying = true;
    render (*slow, 1500);
    // 1500 blocks of 32 are 48000 output samples, which at half speed have read 24000 samples of
    // the sound.
    EXPECT_NEAR (slow->getReadPosition(), 1500.0 * 32.0 / 2.0, 1.0);
}

// Spectral: HF Boost tilts the level up linearly from 1 at DC to 1 + HF
// Boost / 100 at half the rate; Cepstral takes no tilt.
TEST (FrostmoteEngine, HfBoostTiltsTheSpectralLevelTowardTheTop)
{
    // Both tones fall on exact FFT bins: the bins of a 512-point FFT lie 93.75 Hz apart at 48 kHz,
    // so 375 Hz is bin 4 and 12000 Hz is bin 128, and each larger power of two keeps them on a
    // bin. Little of one tone can then spill into the measurement of the other.
    auto twoTones = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
    for (int i = 0; i < 96000; ++i)
        twoTones->setSample (0, i, 0.25f * (float) (std::sin (juce::MathConstants<double>::twoPi * 375.0 * i / rate)
                                                   + std::sin (juce::MathConstants<double>::twoPi * 12000.0 * i / rate)));
    const auto levels = [&] (int type, float boost) {
        auto p = prepared();
        *p->freezeType = type;
        *p->hfBoost = boost;
        p->setSample (twoTones, rate);
        p->isPlaying = true;
        const auto out = render (*p, 900);
        // 9600 samples hold 75 whole periods of the low tone and 2400 of the high one, so neither
        // is cut off part way.
        const std::vector<float> held (out.begin() + 9600, out.begin() + 9600 + 9600);
        return std::pair { toneAmplitude (held, 375.0, rate), toneAmplitude (held, 12000.0, rate) };
    };
    for (float boost : { 50.0f, 100.0f })
    {
        // Each boosted level is divided by the level without boost, which cancels the vocoder's
        // own gain and leaves the tilt alone.
        const auto [flatLow, flatHigh] = levels (0, 0.0f);
        const auto [low, high] = levels (0, boost);
        // 375 Hz sits at 1/64 of the way to 24000 Hz, so a boost of 50 raises it by only 0.8 %.
        // 12000 Hz is half way up, so the same boost gives 1.25, and a boost of 100 gives 1.5.
        EXPECT_NEAR (low / flatLow, 1.0 + 375.0 / 24000.0 * boost / 100.0, 0.01) << boost;
        EXPECT_NEAR (high / flatHigh, 1.0 + 0.5 * boost / 100.0, 0.01) << boost;
        const auto [cepstralLow, cepstralHigh] = levels (1, 0.0f);
        const auto [boostedLow, boostedHigh] = levels (1, boost);
        // The tolerance is far tighter than for Spectral, since in Cepstral mode the boost must
        // have no effect at all rather than a small one.
        EXPECT_NEAR (boostedHigh / cepstralHigh, 1.0, 1e-6) << boost;
        EXPECT_NEAR (boostedLow / cepstralLow, 1.0, 1e-6) << boost;
    }
}

TEST (FrostmoteEngine, TransposedBlocksRenderWhatTheResamplerTakes)
{
    auto p = prepared();
    p->setSample (tone (440.0, 96000), rate);
    send (*p, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100));
    // send() has already rendered the first of the 3000 blocks, so its length is counted here and
    // the loop starts from 1.
    long total = p->getLastRenderedLength();
    // Each block needs 32 * 1.4983 = 47.95 source samples. Rounding up every time would take 48,
    // or 144000 in all, against the 143837 expected; the fraction has to be carried from block to
    // block to stay within the tolerance of 2.
    for (int b = 1; b < 3000; ++b)
    {
        render (*p, 1);
        total += p->getLastRenderedLength();
    }
    // 3000 blocks of 32 at 2^(7/12): the reading advanced by as much, to
    // within one sample, instead of ceil (32 * ratio) per block.
    EXPECT_NEAR ((double) total, 3000.0 * 32.0 * std::pow (2.0, 7.0 / 12.0), 2.0);
}

TEST (FrostmoteEngine, MicroMovementKeepsTheFrozenPositionNearItsTarget)
{
    auto p = prepared();
    const int length = 96000;
    p->setSample (tone (440.0, length), rate);
    *p->fftSize = 0;
    *p->microMovement = 100.0f;
    *p->glide = 0.0f;
    *p->freezeMode = true;
    // With a glide of 0 the position reaches its target at once. The loop measures from the very
    // first block, so a glide towards the target would be counted as movement.
    p->setPlayheadPosition (0.5f, false);
    p->isPlaying = true;
    double furthest = 0.0;
    // 15000 blocks, ten seconds of sound, so the random movement has time to show its widest
    // swing.
    for (int b = 0; b < 10 * 48000 / 32; ++b)
    {
        render (*p, 1);
        furthest = juce::jmax (furthest, std::abs (p->getReadPosition() - p->getFreezeTarget()));
    }
    EXPECT_EQ (p->getFreezeTarget(), 48000.0);
    // At full Movement the position may stray by 0.01 % of the sound, here 9.6 samples. The next
    // line asks for more than half of that, 4.8 samples, so a movement that stands still fails as
    // well.
    EXPECT_LE (furthest, 0.0001 * length + 1e-6);
    EXPECT_GT (furthest, 0.00005 * length); // it does move
}

// The movement's random offsets come from a sequence that starts where the
// program's does: two players frozen alike play alike, and an offline render
// of a frozen sound is the same every time.
TEST (FrostmoteEngine, TwoFreshPlayersMoveTheFrozenPositionAlike)
{
    std::vector<double> positions[2];
    // Each pass builds its own player. If the random sequence were shared between players, the
    // second would go on where the first had stopped and the two lists would differ.
    for (auto& seen : positions)
    {
        auto p = prepared();
        p->setSample (tone (440.0, 96000), rate);
        *p->microMovement = 100.0f;
        *p->glide = 0.0f;
        *p->freezeMode = true;
        p->setPlayheadPosition (0.5f, false);
        p->isPlaying = true;
        for (int b = 0; b < 2000; ++b)
        {
            render (*p, 1);
            seen.push_back (p->getReadPosition());
        }
    }
    EXPECT_EQ (positions[0], positions[1]);
}

TEST (FrostmoteEngine, CepstralEnvelopeAtFullCharacterGivesTheLogSpectrumBack)
{
    const int n = 1024, half = n / 2;
    // The order has to match n: 2^10 = 1024.
    brimvale::RealFft fft (10);
    std::vector<float> lg ((size_t) half + 1), envelope ((size_t) half + 1), work ((size_t) n + 2);
    // A jagged log spectrum: the multiplication scatters the values over 0 to 100, so neighbouring
    // bins can differ by as much as log (38) = 3.6. A smooth input would come back much the same
    // even from an envelope that drops detail.
    for (int k = 0; k <= half; ++k)
        lg[(size_t) k] = std::log (1.0f + (float) ((k * 37) % 101)) - 2.0f;
    FrostmoteAudioProcessor::cepstralEnvelope (lg.data(), envelope.data(), work.data(), fft, n, 1.0f);
    for (int k = 0; k <= half; k += 7)
        EXPECT_NEAR (envelope[(size_t) k], lg[(size_t) k], 1e-3f) << k;
    // Character 0 keeps only the mean and the slowest ripple: a smooth curve.
    FrostmoteAudioProcessor::cepstralEnvelope (lg.data(), envelope.data(), work.data(), fft, n, 0.0f);
    // Takes the largest step between neighbouring bins. Under 0.05, against steps of up to 3.6 in
    // the input, proves that the fine detail is gone.
    float step = 0.0f;
    for (int k = 1; k <= half; ++k)
        step = juce::jmax (step, std::abs (envelope[(size_t) k] - envelope[(size_t) k - 1]));
    EXPECT_LT (step, 0.05f);
}

//==============================================================================
TEST (FrostmoteState, RoundTripsBitExactAndTakesDefaultsForMissingKeys)
{
    auto p = prepared();
    *p->timeStretch = 1.5f;
    *p->fftSize = 4;
    *p->hopSize = 6.5f;
    *p->microMovement = 100.0f;
    *p->freezeMode = true;
    *p->grainSize = 1024.0f;
    const auto state = stateOf (*p);
    // Never prepared: the state has to load into a processor that doesn't know its sample rate
    // yet.
    FrostmoteAudioProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    // Compares the saved bytes, so a value that changed in its last bit on the way through fails.
    EXPECT_EQ (stateOf (q), state);
    EXPECT_FLOAT_EQ (q.grainSize->get(), 2048.0f); // not saved: keeps its own value

    // The root's type name isn't checked, so a tree called anything loads as long as its
    // properties fit. A missing key doesn't keep the value q had; it sets the state's own default.
    juce::ValueTree partial ("Anything");
    partial.setProperty ("timeStretch", 3.0, nullptr);
    juce::MemoryOutputStream out;
    partial.writeToStream (out);
    q.setStateInformation (out.getData(), (int) out.getDataSize());
    EXPECT_FLOAT_EQ (q.timeStretch->get(), 3.0f);
    EXPECT_EQ (q.freezeType->getIndex(), 0); // the state defaults differ from the parameters'
    EXPECT_FALSE (q.stereoMode->get());
    EXPECT_FALSE (q.phaseLock->get());

    // A switch stored as a number reads as a value tree reads it: on for
    // anything but 0.
    juce::ValueTree numbers ("FrostmoteState");
    // 0.3 guards against reading the number as a whole one, which would turn the switch off.
    numbers.setProperty ("freezeMode", 0.3, nullptr);
    numbers.setProperty ("stereoMode", 2, nullptr);
    numbers.setProperty ("phaseLock", 0.0, nullptr);
    juce::MemoryOutputStream numbersOut;
    numbers.writeToStream (numbersOut);
    q.setStateInformation (numbersOut.getData(), (int) numbersOut.getDataSize());
    EXPECT_TRUE (q.freezeMode->get());
    EXPECT_TRUE (q.stereoMode->get());
    EXPECT_FALSE (q.phaseLock->get());
}

TEST (FrostmoteState, HostileStreamsChangeNothingOrOnlyWhatIsSound)
{
    const auto bytesOf = [] (const juce::ValueTree& t) {
        juce::MemoryOutputStream out;
        t.writeToStream (out);
        return out.getMemoryBlock();
    };
    juce::ValueTree deep ("FrostmoteState");
    {
        // A ValueTree is a handle to shared data, so moving `at` down to each new child builds the
        // chain inside `deep` itself. A reader that recurses would need 3000 nested calls for it.
        auto at = deep;
        for (int i = 0; i < 3000; ++i)
        {
            juce::ValueTree child ("a");
            at.appendChild (child, nullptr);
            at = child;
        }
    }
    // A tree claiming 2^31 - 1 children in a few bytes.
    juce::MemoryOutputStream claim;
    // Written by hand in the order a value tree is stored: type name, number of properties, number
    // of children. No child follows, so a reader that trusts the count would loop or reserve
    // memory for children that aren't there.
    claim.writeString ("FrostmoteState");
    claim.writeCompressedInt (0);
    claim.writeCompressedInt (0x7fffffff);
    // A binary property claiming 2 GB.
    juce::MemoryOutputStream blob;
    // One property whose stated size is 2147483632 bytes while a single byte follows. The size
    // must be checked against what is left in the stream before anything is allocated.
    blob.writeString ("FrostmoteState");
    blob.writeCompressedInt (1);
    blob.writeString ("timeStretch");
    blob.writeCompressedInt (0x7ffffff0);
    blob.writeByte (6);
    // These values are well formed as a tree but useless as parameters: NaN, the text "nan",
    // infinity, and a finite number far beyond the range.
    juce::ValueTree nan ("FrostmoteState");
    nan.setProperty ("timeStretch", std::numeric_limits<double>::quiet_NaN(), nullptr);
    nan.setProperty ("glide", "nan", nullptr);
    nan.setProperty ("hopSize", std::numeric_limits<double>::infinity(), nullptr);
    nan.setProperty ("fftSize", 1.0e300, nullptr);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool changes;
    };
    auto truncated = bytesOf (nan);
    // The cut reaches into the last property's value. The earlier properties are still readable,
    // but a stream that ends early must be refused as a whole.
    truncated.setSize (truncated.getSize() - 3);
    std::vector<Case> cases {
        { "deep tree", bytesOf (deep), false },
        { "2^31 children", claim.getMemoryBlock(), false },
        { "2 GB property", blob.getMemoryBlock(), false },
        { "truncated", truncated, false },
        { "text", juce::MemoryBlock ("hello", 5), false },
        { "non-finite values", bytesOf (nan), true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh player for each case, set to values other than the card's defaults, so that a
        // silent reset to defaults would show as a change.
        auto p = prepared();
        *p->timeStretch = 2.5f;
        *p->glide = 300.0f;
        *p->hopSize = 8.0f;
        const auto before = stateOf (*p);
        p->setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        if (! c.changes)
        {
            EXPECT_EQ (stateOf (*p), before);
            continue;
        }
        // A non-finite value leaves its parameter as it was, rather than setting the default that
        // a missing key would get.
        EXPECT_FLOAT_EQ (p->timeStretch->get(), 2.5f);
        EXPECT_FLOAT_EQ (p->glide->get(), 300.0f);
        EXPECT_FLOAT_EQ (p->hopSize->get(), 8.0f);
        // 1.0e300 is finite, so it counts as a value and is limited to the range: index 7, the
        // last of the eight sizes.
        EXPECT_EQ (p->fftSize->getIndex(), 7); // held to the last choice
        for (auto* parameter : p->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
    }
}

// A sound has no length limit but the computer's memory.
TEST (FrostmoteState, ASevenHourSoundLoadsWhole)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("long.wav");
    // 25.2 million frames. The rate of 1000 Hz makes the sound seven hours long while the count
    // still fits an int and the file stays small enough to write in a test.
    constexpr juce::uint32 frames = 7u * 3600u * 1000u;
    ASSERT_TRUE (brimvale::test::writeLongQuietWav (file, frames));
    auto p = prepared();
    ASSERT_TRUE (p->loadAudioFile (file));
    EXPECT_EQ (p->getMemoryRefusal(), juce::String());
    const auto sound = p->getSample();
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->getNumSamples(), (int) frames);
    EXPECT_EQ (p->getSourceSampleRate(), 1000.0);
    // Reads the very last frame, which shows that the end of the file arrived and not just a
    // buffer of the right length.
    EXPECT_NEAR (sound->getSample (0, (int) frames - 1), 0.125f, 1e-6f);
}

// A 16-bit file of four channels, a 440 Hz tone on the left and 660 Hz on
// the right, then the two again the other way round: the sound holds every
// channel's very samples at its own rate, plays channels 0 and 1 on Play
// (each side its own tone) and an octave up from key 72. A readable file
// without samples leaves that sound in place.
TEST (FrostmoteState, AReadableFileIsTheSoundThatPlays)
{
    TemporaryFolder temp;
    constexpr int frames = 96000;
    std::vector<juce::int16> left (frames), right (frames);
    for (int i = 0; i < frames; ++i)
    {
        // The two sides differ in level as well as pitch, 16000 against 8000, so swapped channels
        // can't pass for one another.
        left[(size_t) i] = (juce::int16) std::lround (16000.0 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
        right[(size_t) i] = (juce::int16) std::lround (8000.0 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * i / rate));
    }
    const auto file = temp.folder.getChildFile ("two tones.wav");
    const auto bytes = writeWavBytes ({ left.data(), right.data(), right.data(), left.data() }, frames, 16, false, (int) rate);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto empty = temp.folder.getChildFile ("empty.wav");
    // A valid header with 0 frames, at another rate, so that wrongly taking over the rate of the
    // refused file would be noticed too.
    const auto emptyBytes = writeWavBytes ({ left.data(), right.data() }, 0, 16, false, 44100);
    ASSERT_TRUE (empty.replaceWithData (emptyBytes.getData(), emptyBytes.getSize()));

    auto p = prepared();
    *p->freezeType = 0;
    ASSERT_TRUE (p->loadAudioFile (file));
    const auto sound = p->getSample();
    ASSERT_NE (sound, nullptr);
    ASSERT_EQ (sound->getNumChannels(), 4);
    ASSERT_EQ (sound->getNumSamples(), frames);
    EXPECT_EQ (p->getSourceSampleRate(), rate);
    // Steps by a prime, so the checks land at varying points of both waves. Exact equality is
    // right here: a 16-bit value divided by 32768 fits a float without rounding.
    for (int i = 0; i < frames; i += 997)
    {
        ASSERT_EQ (sound->getSample (0, i), (float) left[(size_t) i] / 32768.0f) << i;
        ASSERT_EQ (sound->getSample (1, i), (float) right[(size_t) i] / 32768.0f) << i;
        ASSERT_EQ (sound->getSample (2, i), (float) right[(size_t) i] / 32768.0f) << i;
        ASSERT_EQ (sound->getSample (3, i), (float) left[(size_t) i] / 32768.0f) << i;
    }

    struct Case
    {
        int note;
        double leftHz, rightHz;
    };
    for (const auto& c : { Case { -1, 440.0, 660.0 }, Case { 72, 880.0, 1320.0 } })
    {
        SCOPED_TRACE (c.note);
        auto q = prepared();
        *q->freezeType = 0;
        ASSERT_TRUE (q->loadAudioFile (file));
        // Play is switched on only for the case without a key; in the other, the note-on alone has
        // to start the sound.
        q->isPlaying = c.note < 0;
        std::vector<float> l, r;
        juce::AudioBuffer<float> buffer (2, 32);
        for (int b = 0; b < 900; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0 && c.note >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 100), 0);
            // Renders by hand because render() keeps only the left channel. At key 72 the 900
            // blocks read about 57600 of the 96000 frames, so the sound doesn't run out.
            q->processBlock (buffer, midi);
            l.insert (l.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
            r.insert (r.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 32);
        }
        const std::vector<float> heldL (l.begin() + 9600, l.end()), heldR (r.begin() + 9600, r.end());
        EXPECT_GT (rmsOf (heldL, 0, heldL.size()), 0.05);
        EXPECT_GT (rmsOf (heldR, 0, heldR.size()), 0.02);
        EXPECT_NEAR (zeroCrossingFrequency (heldL, rate), c.leftHz, 2.0);
        EXPECT_NEAR (zeroCrossingFrequency (heldR, rate), c.rightHz, 3.0);
    }

    // The processor reports failure for the empty file, and comparing pointers shows that the very
    // same sound is still in place.
    EXPECT_FALSE (p->loadAudioFile (empty));
    EXPECT_EQ (p->getSample().get(), sound.get());
    EXPECT_EQ (p->getSourceSampleRate(), rate);
    // This loader returns true for the same file although the sound stays as it was, so its result
    // doesn't tell whether a new sound was taken.
    EXPECT_TRUE (brvl_frostmote::loadFrostmoteFile (*p, empty));
    EXPECT_EQ (p->getSample().get(), sound.get());
}

TEST (FrostmoteState, FilesThatAreNoSoundChangeNothing)
{
    TemporaryFolder temp;
    const auto fifo = temp.folder.getChildFile ("pipe.wav");
    // Opening a named pipe for reading normally blocks until something opens it for writing. The
    // loader must turn it down by its kind; otherwise the test would hang here.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    temp.folder.getChildFile ("text.wav").replaceWithText ("not a sound");
    auto p = prepared();
    p->setSample (tone (440.0, 1000), rate);
    const auto held = p->getSample();
    for (const auto& f : { fifo, temp.folder, temp.folder.getChildFile ("text.wav"), temp.folder.getChildFile ("none.wav") })
    {
        EXPECT_FALSE (p->loadAudioFile (f)) << f.getFileName();
        // Either return value is accepted, as long as true doesn't come with a changed sound.
        EXPECT_FALSE (brvl_frostmote::loadFrostmoteFile (*p, f) && p->getSample() != held);
        EXPECT_EQ (p->getSample(), held);
    }
    // Neither a null sound nor one with 0 frames may replace the sound already held.
    p->setSample (nullptr, rate);
    p->setSample (std::make_shared<juce::AudioBuffer<float>> (1, 0), rate);
    EXPECT_EQ (p->getSample(), held);
}

//==============================================================================
// Each knob's range, default, unit, place and taper: the kit maps them onto
// the processor's parameters by id, so a slip here is a knob that lies.
TEST (FrostmotePlayer, DescriptorGivesEachControlItsRangeDefaultUnitAndPlace)
{
    const auto* player = findModuleType (getModuleRegistry(), "plugin.frostmote.player");
    ASSERT_NE (player, nullptr);
    const auto& info = player->info;
    // The text must match character for character, down to the space at its end.
    EXPECT_EQ (info.description,
               "Frostmote whole: Load a sound and it plays through the phase vocoder - Stretch slows it down without "
               "changing the pitch, Freeze holds it on Position (gliding there over Glide). A held key plays it, "
               "pitched from C4; Play / Stop runs it without keys. Click or drag the waveform to move the playhead. ");
    EXPECT_EQ (info.category, 1);
    EXPECT_EQ (info.sortOrder, 400);
    ASSERT_EQ (info.ports.size(), 2u);
    EXPECT_EQ (info.ports[0].id + "/" + info.ports[0].name, "midiIn/Midi In");
    EXPECT_EQ (info.ports[0].kind, (int) PortInfo::midi);
    EXPECT_EQ (info.ports[0].direction, (int) PortInfo::input);
    EXPECT_EQ (info.ports[1].id + "/" + info.ports[1].name, "audioOut/Audio Out");
    EXPECT_EQ (info.ports[1].kind, (int) PortInfo::audio);
    EXPECT_EQ (info.ports[1].direction, (int) PortInfo::output);

    // One line of the expected table. The field called row is compared with the parameter's column
    // and width with its rowSpan, so read them by those checks when changing the layout.
    struct Row
    {
        const char* name;
        int type;
        float min, max, def;
        const char* unit;
        int row, width;
        bool logarithmic;
        float step;
        const char* options;
    };
    const auto knob = ParamInfo::continuous, pick = ParamInfo::choice, press = ParamInfo::button;
    const Row rows[] = {
        { "Load Sound", press, 0, 0, 0, "", 0, 2, false, 0, "" },
        { "Play / Stop", press, 0, 0, 0, "", 0, 2, false, 0, "" },
        { "Position", knob, 0, 1, 0, "", 0, 1, false, 0, "" },
        { "Stretch", knob, 0.1f, 4, 1, "x", 1, 1, true, 0, "" },
        { "Freeze", pick, 0, 0, 0, "", 1, 2, false, 0, "Off|On" },
        { "Glide", knob, 0, 1000, 100, "ms", 1, 1, false, 0, "" },
        { "Freeze Type", pick, 0, 0, 1, "", 1, 2, false, 0, "Spectral|Cepstral" },
        { "Character", knob, 0, 100, 50, "%", 1, 1, false, 0, "" },
        { "HF Boost", knob, 0, 100, 10, "%", 1, 1, false, 0, "" },
        { "Movement", knob, 0, 100, 20, "%", 1, 1, false, 0, "" },
        { "FFT Size", pick, 0, 0, 3, "", 2, 2, false, 0, "512|1024|2048|4096|8192|16384|32768|65536" },
        { "Overlap", knob, 2, 16, 4, "", 2, 1, false, 0.5f, "" },
        { "Window", pick, 0, 0, 1, "", 2, 2, false, 0, "Hann|Blackman-Harris" },
        { "Crossfade", knob, 1, 8, 2, "hops", 2, 1, false, 0.5f, "" },
        { "Stereo", pick, 0, 0, 1, "", 2, 2, false, 0, "Off|On" },
        { "Phase Lock", pick, 0, 0, 1, "", 2, 2, false, 0, "Off|On" },
    };
    // Fatal on a mismatch, because the loop below indexes both lists by the same position. A new
    // parameter needs its line at the same place in the table.
    ASSERT_EQ (info.params.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& p = info.params[i];
        const auto& r = rows[i];
        SCOPED_TRACE (p.id);
        EXPECT_EQ (p.name, r.name);
        EXPECT_EQ (p.type, r.type);
        EXPECT_EQ (p.defaultValue, r.def);
        EXPECT_EQ (p.column, r.row);
        EXPECT_EQ (p.rowSpan, r.width);
        // Range, unit, taper and step are compared for knobs only, and options for choices only.
        // The zeros and empty strings in the other lines are fillers that nothing reads.
        if (r.type == knob)
        {
            EXPECT_EQ (p.min, r.min);
            EXPECT_EQ (p.max, r.max);
            EXPECT_EQ (p.unit, r.unit);
            EXPECT_EQ (p.logarithmic, r.logarithmic);
            EXPECT_EQ (p.interval, r.step);
        }
        if (r.type == pick)
            EXPECT_EQ (p.options.joinIntoString ("|"), r.options);
    }
}

TEST (FrostmotePlayer, ConvertsAHostedCardWithItsSoundAndKeepsItsPositionOutOfUndo)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    const int cardId = patch.addModule ("plugin.frostmote", 60, 60);
    auto* instance = patch.findModule (cardId);
    ASSERT_NE (instance, nullptr);
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (instance->module.get());
    ASSERT_NE (card, nullptr);
    auto hosted = card->getHostedProcessor();
    auto& source = dynamic_cast<FrostmoteAudioProcessor&> (*hosted);
    EXPECT_FALSE (card->hasSampleToSave());
    // A stereo sound at 44100 Hz, a rate other than the player's, so that the conversion has to
    // carry the rate along with the samples.
    source.setSample (tone (330.0, 4800, 44100.0, 2), 44100.0);
    *source.timeStretch = 1.75f;
    *source.freezeType = 0;
    ASSERT_TRUE (card->hasSampleToSave());
    double r = 0.0;
    // The same pointer, not just equal samples: the card hands out the processor's own buffer for
    // saving.
    EXPECT_EQ (card->getEmbeddedSample (&r).get(), source.getSample().get());
    EXPECT_EQ (r, 44100.0);

    // Playhead moves leave the signature alone; other edits do not.
    const auto signature = patch.getPatchSignature();
    *source.playhead = 0.75f;
    // The signature tells undo whether the patch changed. A playhead that counted would make
    // playing or clicking the waveform look like an edit.
    EXPECT_EQ (patch.getPatchSignature(), signature);
    *source.glide = 250.0f;
    EXPECT_NE (patch.getPatchSignature(), signature);

    // Builds the player card in the same patch out of the source's sound and settings; the ports
    // it returns name the module that now carries the audio.
    const auto ports = brvl_frostmote::explodeFrostmote (patch, source, { 400, 60 });
    EXPECT_EQ (ports.name, "Frostmote");
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.audioOuts[0].portId, "audioOut");
    auto* playerInstance = patch.findModule (ports.audioOuts[0].moduleId);
    ASSERT_NE (playerInstance, nullptr);
    auto* player = dynamic_cast<brvl_frostmote::FrostmotePlayerModule*> (playerInstance->module.get());
    ASSERT_NE (player, nullptr);
    ASSERT_TRUE (player->hasSampleToSave());
    // Both cards share one buffer after the conversion, so a long sound isn't held in memory
    // twice.
    EXPECT_EQ (player->getEmbeddedSample (&r).get(), source.getSample().get());
    EXPECT_FLOAT_EQ (player->getFrostmote()->timeStretch->get(), 1.75f);
    // The value lives in two places, the inner processor's parameter and the card's own knob. Both
    // must be set, or the card would show or apply a stretch other than the converted one.
    EXPECT_FLOAT_EQ (player->knobs[(size_t) player->findParamIndex ("timeStretch")], 1.75f);
    EXPECT_EQ (player->getFrostmote()->getSourceSampleRate(), 44100.0);

    // Taken anew, since the conversion added a card and so changed the patch.
    const auto playerSignature = patch.getPatchSignature();
    *player->getFrostmote()->playhead = 0.25f;
    EXPECT_EQ (patch.getPatchSignature(), playerSignature);

    // Play / Stop runs it without keys; a new card without a sound is silent.
    player->buttonPressed ("play");
    EXPECT_TRUE (player->getFrostmote()->isPlaying.load());
    auto fresh = createModule (getModuleRegistry(), "plugin.frostmote.player");
    auto* empty = dynamic_cast<brvl_frostmote::FrostmotePlayerModule*> (fresh.get());
    ASSERT_NE (empty, nullptr);
    EXPECT_FALSE (empty->hasSampleToSave());
    empty->prepare (rate);
    empty->buttonPressed ("play");
    std::vector<StereoFrame> in (2), out (2);
    float loudest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        empty->process (in.data(), out.data());
        loudest = juce::jmax (loudest, std::abs (out[0].left));
    }
    // Exactly 0, not merely quiet: without a sound, Play must not let through any noise or
    // leftover data.
    EXPECT_EQ (loudest, 0.0f);
}

TEST (FrostmoteExample, PlaysA4NineSemitonesOverC4)
{
    const auto rendered
        = renderHalfSecondOfA4 (juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/frostmote-card.brim"), true);
    ASSERT_EQ (rendered.error, juce::String());
    // Leaves out the attack and the end of the half second: at 48 kHz this is the stretch from 0.1
    // s to 0.4 s.
    const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 19200);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.05);
    // A4 lies nine semitones above C4, so a 440 Hz sound comes out at 440 * 2^(9 / 12), about 740
    // Hz. The frequency is worked out with the rate the renderer reports, not with the constant
    // above.
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 740.0, 2.0);
    EXPECT_TRUE (std::all_of (rendered.left.begin(), rendered.left.end(), [] (float x) { return std::isfinite (x); }));
}
