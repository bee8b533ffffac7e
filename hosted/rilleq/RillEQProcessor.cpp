/*
 * Runs three bell filters in series over one or two channels, with the frequency, gain and Q of
 * each bell driven by a looping curve that is either drawn or read from a wavetable. Once per
 * block, processBlock moves the curve phases on, turns curve values and knobs into targets,
 * smooths them, designs the filters and then runs the samples. Results go out through atomics,
 * from which the response and playhead getters read. Requests to the audio side travel as counters
 * that processBlock compares with the last value it saw. Wavetables are swapped under tableLock,
 * while the epoch marks when a block may still be using an old one.
 */
#include "hosted/rilleq/RillEQProcessor.h"

#include "engine/PatchFiles.h"
#include "hosted/rilleq/RillEQEditor.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>

namespace brvl_rilleq
{
namespace
{
// Besides being the parameter defaults, these are the fallbacks for values that are not finite and
// what resetAll restores.
const float defaultFrequencies[numBands] = { 100.0f, 1000.0f, 10000.0f };
// The leading space matters: the label is appended to "Filter 0", which gives names such as
// "Filter 0 Freq Time".
const char* const curveLabels[numCurves] = { " Freq", " Gain", " Q" };
constexpr float defaultQ = 0.707f;
constexpr float defaultTime = 2.0f;
// An index into syncDivisionNames(), so a change in the order of that list changes which division
// is the default.
constexpr int defaultSyncDiv = 6;
} // namespace

const char* curveWord (int curve) noexcept
{
    static const char* const words[numCurves] = { "freq", "gain", "q" };
    return words[juce::jlimit (0, numCurves - 1, curve)];
}

// The stem of a curve's parameter ids: band 1, curve 1 gives "f1_gain", to which "_time", "_sync"
// or "_syncdiv" is added. The bare stem is also the id of the knob that the curve drives, so a
// change here must match the ids built for the knobs.
juce::String curveParamPrefix (int band, int curve)
{
    return "f" + juce::String (band) + "_" + curveWord (curve);
}

brimvale::filtermath::BiquadCoefficients<float> designRillBell (double sampleRate, float frequency, float gainDb,
                                                                 float q) noexcept
{
    // The top limit follows the rate, so the design stays below half of it: at 44100 Hz the
    // highest centre is 19845 Hz.
    const double f = juce::jlimit (20.0, 0.45 * sampleRate, (double) frequency);
    const double qd = juce::jlimit (0.1, 10.0, (double) q);
    // Decibels become a linear peak gain here: 0 dB gives 1, 6 dB about 2 and -24 dB about 0.063.
    return brimvale::filtermath::peakCoefficients (sampleRate, f, qd, std::pow (10.0, gainDb / 20.0));
}

//==============================================================================
RillEQAudioProcessor::RillEQAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", [this] {
          juce::AudioProcessorValueTreeState::ParameterLayout layout;
          // Typed text reads as JUCE reads it (its leading number, 0 for
          // none); one that reads as no finite number keeps the value.
          auto attributes = [this] (const juce::String& id, const juce::String& label) {
              // This lambda runs while apvts is still being built, so the callback captures the id
              // by value and looks the parameter up only when it is called.
              return juce::AudioParameterFloatAttributes().withLabel (label).withValueFromStringFunction (
                  brimvale::plugins::leadingNumberOrCurrent ([this, id] {
                      auto* raw = apvts.getRawParameterValue (id);
                      return raw != nullptr ? raw->load() : 0.0f;
                  }));
          };
          const auto floatParam = [&] (const juce::String& id, const juce::String& name, float lo, float hi,
                                       float interval, float skew, float def, const juce::String& label) {
              layout.add (std::make_unique<juce::AudioParameterFloat> (
                  juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (lo, hi, interval, skew), def,
                  attributes (id, label)));
          };
          for (int b = 0; b < numBands; ++b)
          {
              const juce::String p = "f" + juce::String (b), n = "Filter " + juce::String (b);
              // A skew below 1 gives the low end of the range more of the knob's travel, as
              // frequency, Q and time need; gain uses 1 and stays linear.
              floatParam (p + "_freq", n + " Frequency", 20.0f, 20000.0f, 0.01f, 0.3f, defaultFrequencies[b], "Hz");
              floatParam (p + "_gain", n + " Gain", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB");
              floatParam (p + "_q", n + " Q", 0.1f, 10.0f, 0.001f, 0.4f, defaultQ, {});
              for (int c = 0; c < numCurves; ++c)
              {
                  const auto id = curveParamPrefix (b, c);
                  const auto name = n + curveLabels[c];
                  floatParam (id + "_time", name + " Time", 0.01f, 120.0f, 0.01f, 0.3f, defaultTime, "s");
                  layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id + "_sync", 0 },
                                                                          name + " Sync", false));
                  layout.add (std::make_unique<juce::AudioParameterChoice> (
                      juce::ParameterID { id + "_syncdiv", 0 }, name + " Sync Div", syncDivisionNames(), defaultSyncDiv));
              }
          }
          return layout;
      }())
{
    curves.reserve (numBands * numCurves);
    // Curves lie in the order index() gives, one per band and parameter. A level of 0.5 all along
    // is the neutral shape: isCurveActive takes it as no curve at all, and the plain knob value
    // applies.
    for (int i = 0; i < numBands * numCurves; ++i)
        curves.emplace_back (curvePoints, 0.0f, 1.0f, 0.5f);
    for (int b = 0; b < numBands; ++b)
    {
        const auto p = "f" + juce::String (b);
        // Looked up once, so the audio thread never searches by string. The pointers belong to
        // apvts and live as long as it does; an unknown id gives null, which readParameter turns
        // into the fallback.
        freqRaw[b] = apvts.getRawParameterValue (p + "_freq");
        gainRaw[b] = apvts.getRawParameterValue (p + "_gain");
        qRaw[b] = apvts.getRawParameterValue (p + "_q");
        for (int c = 0; c < numCurves; ++c)
        {
            const auto id = curveParamPrefix (b, c);
            timeRaw[index (b, c)] = apvts.getRawParameterValue (id + "_time");
            syncRaw[index (b, c)] = apvts.getRawParameterValue (id + "_sync");
            syncDivRaw[index (b, c)] = apvts.getRawParameterValue (id + "_syncdiv");
        }
        // Gives the response getters a valid design to show before the first block has run.
        designedFreq[b] = defaultFrequencies[b];
        designedGain[b] = 0.0f;
        designedQ[b] = defaultQ;
    }
}

RillEQAudioProcessor::~RillEQAudioProcessor() = default;

juce::AudioProcessorEditor* RillEQAudioProcessor::createEditor()
{
    return new RillEQAudioProcessorEditor (*this);
}

bool RillEQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // Input and output must have the same layout, mono or stereo, since the filters work in place
    // on the buffer.
    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
juce::RangedAudioParameter* RillEQAudioProcessor::getFreqParameter (int band) const
{
    return apvts.getParameter ("f" + juce::String (band) + "_freq");
}
juce::RangedAudioParameter* RillEQAudioProcessor::getGainParameter (int band) const
{
    return apvts.getParameter ("f" + juce::String (band) + "_gain");
}
juce::RangedAudioParameter* RillEQAudioProcessor::getQParameter (int band) const
{
    return apvts.getParameter ("f" + juce::String (band) + "_q");
}
juce::RangedAudioParameter* RillEQAudioProcessor::getTimeParameter (int band, int curve) const
{
    return apvts.getParameter (curveParamPrefix (band, curve) + "_time");
}
juce::RangedAudioParameter* RillEQAudioProcessor::getSyncParameter (int band, int curve) const
{
    return apvts.getParameter (curveParamPrefix (band, curve) + "_sync");
}
juce::RangedAudioParameter* RillEQAudioProcessor::getSyncDivParameter (int band, int curve) const
{
    return apvts.getParameter (curveParamPrefix (band, curve) + "_syncdiv");
}

// Both a null pointer and a stored value that is NaN or infinite give the fallback, so neither
// reaches the phase or filter arithmetic.
float RillEQAudioProcessor::readParameter (std::atomic<float>* raw, float fallback) const noexcept
{
    const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (v) ? v : fallback;
}

// Length of one pass through the curve in seconds. The raw values are floats even for the switch
// and the choice, hence the 0.5 threshold and the rounding to an index. The free time applies when
// sync is off.
double RillEQAudioProcessor::getCurvePeriodSeconds (int band, int curve) const noexcept
{
    const int i = index (band, curve);
    if (readParameter (syncRaw[i], 0.0f) >= 0.5f)
        return divisionSeconds ((int) std::lround (readParameter (syncDivRaw[i], (float) defaultSyncDiv)), bpm.load());
    return readParameter (timeRaw[i], defaultTime);
}

//==============================================================================
void RillEQAudioProcessor::prepareToPlay (double newRate, int)
{
    // Phase steps and filter design divide by the rate, so zero, negative or non-finite rates are
    // replaced before use.
    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    designedRate = sampleRate;
    for (auto& band : states)
        for (auto& s : band)
            s = {};
    // Makes the next block jump straight to its targets instead of gliding from values left by an
    // earlier run. The curve phases are kept.
    unprimeRequests.fetch_add (1);
}

// Decides whether a curve takes part in the targets. A drawn curve within 0.0001 of 0.5 counts as
// flat, so tiny rounding differences don't switch it on.
bool RillEQAudioProcessor::isCurveActive (int i) const noexcept
{
    // A curve marked for its table counts as active even while no table plays.
    return useWavetable[i].load (std::memory_order_relaxed) || ! curves[(size_t) i].isFlatAround (0.5f, 0.0001f);
}

void RillEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // From here to leaveBlock the table pointers read below may be in use, so any early return
    // added in between must also leave the block.
    epoch.enterBlock();

    const int inputs = getTotalNumInputChannels();
    const int channels = buffer.getNumChannels();
    // Outputs without a matching input may hold leftovers, so they are silenced.
    for (int c = inputs; c < channels; ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto tempo = position->getBpm())
                // A tempo that is no number would leave the synced clocks
                // without a period; any other, down to 0, is the host's (a
                // division turns one below 1 BPM into 1 BPM).
                if (! std::isnan (*tempo))
                    bpm.store (*tempo);

    // A counter rather than a flag means nothing has to be cleared from this side: several
    // requests before a block count as one, and one arriving later is seen by the next block.
    const int unprimes = unprimeRequests.load();
    const bool unprimeAll = unprimes != unprimesSeen;
    unprimesSeen = unprimes;

    const int n = buffer.getNumSamples();
    // One-pole smoothing with a time constant of 12 ms, stepped once per block and scaled by its
    // length. At 48000 Hz, 480 samples last 10 ms, which gives about 0.565, so a value covers a
    // little over half the remaining way in that block.
    const float a = 1.0f - std::exp (-((float) n / (float) sampleRate) / 0.012f);
    const int filtered = std::min (channels, 2);

    for (int b = 0; b < numBands; ++b)
    {
        const int resets = resetRequests[b].load();
        const bool resetBand = resets != resetsSeen[b];
        resetsSeen[b] = resets;

        const float F = readParameter (freqRaw[b], defaultFrequencies[b]);
        const float G = readParameter (gainRaw[b], 0.0f);
        const float Q = readParameter (qRaw[b], defaultQ);

        float v[numCurves];
        bool active[numCurves];
        for (int c = 0; c < numCurves; ++c)
        {
            const int i = index (b, c);
            // The reset comes before the step, so this block already plays one step into the
            // curve.
            if (resetBand)
                phases[i] = 0.0;
            // The lower limit keeps the division below from meeting a zero period. With 480
            // samples, 2 s and 48000 Hz the phase moves by 0.005 per block.
            const double period = std::max (getCurvePeriodSeconds (b, c), 0.0001);
            phases[i] += n / (period * sampleRate);
            // Taking off the floor wraps correctly even if a block spans several passes: 2.3
            // becomes 0.3.
            phases[i] -= std::floor (phases[i]);
            if (! std::isfinite (phases[i]))
                phases[i] = 0.0;

            // The table is read afresh in each block and the pointer is not kept beyond it.
            // Without a table or a frame, the drawn curve is sampled instead.
            const auto* table = useWavetable[i].load (std::memory_order_relaxed) ? wavetables[i].read() : nullptr;
            const float* frame = table != nullptr ? table->getFrame (frameIndex[i].load (std::memory_order_relaxed))
                                                  : nullptr;
            v[c] = frame != nullptr ? evaluateWavetableFrame (frame, phases[i])
                                    : curves[(size_t) i].sampleAt ((float) phases[i]);
            active[c] = isCurveActive (i);
        }

        float targets[numCurves];
        // The frequency curve replaces the knob, going from 20 Hz at 0 through about 632 Hz at 0.5
        // to 20000 Hz at 1.
        targets[0] = active[0] ? 20.0f * std::pow (1000.0f, v[0]) : F;
        // The gain curve is an offset of up to 24 dB either way around the knob: a knob at 6 dB
        // and a curve at 0.75 give 18 dB, while a curve at 1 would give 30 and is held at 24.
        targets[1] = juce::jlimit (-24.0f, 24.0f, active[1] ? G + (v[1] - 0.5f) * 2.0f * 24.0f : G);
        // The Q curve multiplies the knob by a quarter to four times: with 0.707, a curve at 1
        // gives about 2.83 and one at 0 about 0.18.
        targets[2] = juce::jlimit (0.1f, 10.0f, active[2] ? Q * std::pow (2.0f, (v[2] - 0.5f) * 4.0f) : Q);

        float smoothed[numCurves];
        for (int c = 0; c < numCurves; ++c)
        {
            auto& s = smoothers[index (b, c)];
            // Jumps to the target on first use, after a request, or when the held value is not
            // finite, since gliding from a NaN would never recover.
            if (! s.primed || unprimeAll || resetBand || ! std::isfinite (s.value))
            {
                s.value = targets[c];
                s.primed = true;
            }
            else
            {
                s.value += (targets[c] - s.value) * a;
            }
            smoothed[c] = s.value;
            publishedTargets[index (b, c)].store (targets[c], std::memory_order_relaxed);
            publishedPhases[index (b, c)].store (phases[index (b, c)], std::memory_order_relaxed);
        }

        // The frequency target isn't limited to the current rate, so it is limited here. The
        // limited values are also the ones published, which keeps the displayed response equal to
        // the filter in use.
        const float fc = juce::jlimit (20.0f, 0.45f * (float) sampleRate, smoothed[0]);
        const float qd = juce::jlimit (0.1f, 10.0f, smoothed[2]);
        coefficients[b] = designRillBell (sampleRate, fc, smoothed[1], qd);
        designedFreq[b].store (fc, std::memory_order_relaxed);
        designedGain[b].store (smoothed[1], std::memory_order_relaxed);
        designedQ[b].store (qd, std::memory_order_relaxed);

        for (int ch = 0; ch < filtered; ++ch)
        {
            // Each band writes back to the buffer, so the next one filters its result.
            auto* data = buffer.getWritePointer (ch);
            auto& state = states[b][(size_t) ch];
            bool finite = true;
            for (int i = 0; i < n; ++i)
            {
                // The flag only notes trouble; the loop still runs to the end, and then the whole
                // block of this channel is cleared, including the samples before the bad one.
                const float y = state.process (coefficients[b], data[i]);
                finite = finite && std::isfinite (y);
                data[i] = y;
            }
            // A sample that is not a number would stay in the filter for
            // good: that channel starts again from silence.
            if (! finite)
            {
                state = {};
                juce::FloatVectorOperations::clear (data, n);
            }
        }
    }
    epoch.leaveBlock();
}

//==============================================================================
int RillEQAudioProcessor::getNumCurvePoints (int band, int curve) const
{
    // Tells how many points getCurvePointValue can give for the source in use. A curve marked for
    // a table that has no frames still reports the drawn curve's count.
    return isUsingWavetable (band, curve) && getWavetableNumFrames (band, curve) > 0 ? frameLength : curvePoints;
}

float RillEQAudioProcessor::getCurvePointValue (int band, int curve, int i) const
{
    if (isUsingWavetable (band, curve))
        if (auto set = getWavetable (band, curve))
            if (const float* frame = set->getFrame (getFrameIndex (band, curve)))
                return frame[juce::jlimit (0, frameLength - 1, i)] * 0.5f + 0.5f;
    return curves[(size_t) index (band, curve)].valueAt (juce::jlimit (0, curvePoints - 1, i), false);
}

bool RillEQAudioProcessor::isUsingWavetable (int band, int curve) const noexcept
{
    return useWavetable[index (band, curve)].load();
}

void RillEQAudioProcessor::setUseWavetable (int band, int curve, bool on) noexcept
{
    useWavetable[index (band, curve)].store (on);
}

// The lock covers only the copying of the pointer; the caller's copy keeps the table alive
// afterwards, even if another is installed.
std::shared_ptr<const WavetableSet> RillEQAudioProcessor::getWavetable (int band, int curve) const
{
    const juce::ScopedLock sl (tableLock);
    return wavetables[index (band, curve)].get();
}

int RillEQAudioProcessor::getWavetableNumFrames (int band, int curve) const
{
    auto set = getWavetable (band, curve);
    return set != nullptr ? set->numFrames : 0;
}

juce::String RillEQAudioProcessor::getWavetableName (int band, int curve) const
{
    auto set = getWavetable (band, curve);
    return set != nullptr ? set->name : juce::String();
}

int RillEQAudioProcessor::getFrameIndex (int band, int curve) const noexcept
{
    return frameIndex[index (band, curve)].load();
}

// Does nothing without a table, as there is no range to hold the index to.
void RillEQAudioProcessor::setFrameIndex (int band, int curve, int frame)
{
    const int n = getWavetableNumFrames (band, curve);
    if (n > 0)
        frameIndex[index (band, curve)].store (juce::jlimit (0, n - 1, frame));
}

// Gives each slot the chance to let go of replaced tables, with the epoch showing whether a block
// may still be reading them. processBlock neither calls this nor takes tableLock.
void RillEQAudioProcessor::collectRetiredWavetables()
{
    const juce::ScopedLock sl (tableLock);
    for (auto& slot : wavetables)
        slot.collect (epoch);
}

// Checks the estimated size of all tables together against the limit. The slot about to be
// replaced is left out of the sum, so its old table doesn't count against the new one. It reads
// the slots without locking, so the caller must hold tableLock.
bool RillEQAudioProcessor::wavetableFits (int band, int curve, const WavetableSet& set) const
{
    // FLAC of 24 bits takes at most about 3 bytes a sample; base-64 4/3 of that.
    const auto cost = [] (const WavetableSet* s) { return s != nullptr ? (juce::int64) s->numFrames * frameLength * 4 : 0; };
    juce::int64 total = cost (&set);
    for (int i = 0; i < numBands * numCurves; ++i)
        if (i != index (band, curve))
            total += cost (wavetables[i].get().get());
    return total <= maxWavetableStateBytes;
}

// Takes over a table, which must not be null, and switches the curve to it. The size check and the
// swap share one lock, so no other install can use up the room in between. On false, the old
// table, frame and switch are unchanged.
bool RillEQAudioProcessor::installWavetable (int band, int curve, std::shared_ptr<WavetableSet> set,
                                             const juce::String& encoded)
{
    const int i = index (band, curve);
    {
        const juce::ScopedLock sl (tableLock);
        if (! wavetableFits (band, curve, *set))
            return false;
        std::shared_ptr<const WavetableSet> installed = std::move (set);
        wavetables[i].install (installed, epoch);
        // The encoded text is kept with the very table it belongs to; it is empty for a table
        // loaded from a file.
        stateCache[i] = { installed, encoded };
    }
    // The old index could lie past the end of a table with fewer frames.
    frameIndex[i].store (0);
    useWavetable[i].store (true);
    return true;
}

bool RillEQAudioProcessor::loadWavetableFile (int band, int curve, const juce::File& file, juce::String* leftOut)
{
    auto set = std::make_shared<WavetableSet>();
    if (! set->loadFromFile (file))
        return false;
    // The text has to be taken before the set is moved away; the caller gets it only once the
    // install has succeeded.
    const auto told = set->leftOutText();
    set->noteLeftOut();
    if (! installWavetable (band, curve, std::move (set), {}))
        return false;
    if (leftOut != nullptr)
        *leftOut = told;
    return true;
}

bool RillEQAudioProcessor::loadWavetableData (int band, int curve, const juce::String& encodedFlac,
                                              const juce::String& name, const juce::String& path)
{
    auto set = std::make_shared<WavetableSet>();
    if (! set->loadFromEncodedFlac (encodedFlac, name, path))
        return false;
    set->noteLeftOut();
    // Passes the text on, so it is stored beside the table decoded from it.
    return installWavetable (band, curve, std::move (set), encodedFlac);
}

// Leaves the drawn curve alone while a table is selected, since the change wouldn't be the shape
// in use.
void RillEQAudioProcessor::smoothCurve (int band, int curve)
{
    if (! isUsingWavetable (band, curve))
        curves[(size_t) index (band, curve)].smooth();
}

RillEQAudioProcessor::CurvePlayhead RillEQAudioProcessor::getCurvePlayhead (int band, int curve) const noexcept
{
    const int i = index (juce::jlimit (0, numBands - 1, band), juce::jlimit (0, numCurves - 1, curve));
    return { publishedPhases[i].load (std::memory_order_relaxed), publishedTargets[i].load (std::memory_order_relaxed) };
}

RillEQAudioProcessor::BandDesign RillEQAudioProcessor::getBandDesign (int band) const noexcept
{
    const int b = juce::jlimit (0, numBands - 1, band);
    return { designedFreq[b].load (std::memory_order_relaxed), designedGain[b].load (std::memory_order_relaxed),
             designedQ[b].load (std::memory_order_relaxed), designedRate.load (std::memory_order_relaxed) };
}

std::vector<float> RillEQAudioProcessor::getBandResponseDb (int band, const std::vector<double>& frequencies) const
{
    // Designs the filter again from the published values instead of reading the coefficients,
    // which the audio thread writes.
    const auto d = getBandDesign (band);
    const auto c = designRillBell (d.sampleRate, d.frequency, d.gainDb, d.q);
    std::vector<float> levels;
    levels.reserve (frequencies.size());
    for (double f : frequencies)
    {
        // Past half the rate there is nothing to measure: the level there is
        // that of the highest frequency the band can pass.
        const double w = 2.0 * brimvale::filtermath::pi * std::min (f, 0.5 * d.sampleRate) / d.sampleRate;
        const double magnitude = std::abs (c.response (w));
        const double db = magnitude > 0.0 ? 20.0 * std::log10 (magnitude) : -100.0;
        // Levels are held at -100 dB or above, so a zero or non-finite magnitude can't spoil the
        // sum over the bands.
        levels.push_back ((float) (std::isfinite (db) ? std::max (db, -100.0) : -100.0));
    }
    return levels;
}

// The bands run in series, so their gains multiply and their decibels add: 6 dB and -2 dB at one
// frequency give 4 dB.
std::vector<float> RillEQAudioProcessor::getMagnitudeResponseDb (const std::vector<double>& frequencies) const
{
    std::vector<float> sum (frequencies.size(), 0.0f);
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = getBandResponseDb (b, frequencies);
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += band[i];
    }
    return sum;
}

void RillEQAudioProcessor::resetAll()
{
    const auto setPlain = [] (juce::RangedAudioParameter* p, float value) {
        // The host expects values from 0 to 1, so plain ones are converted: 0 dB in the range of
        // -24 to 24 becomes 0.5.
        if (p != nullptr)
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    for (int b = 0; b < numBands; ++b)
    {
        setPlain (getFreqParameter (b), defaultFrequencies[b]);
        setPlain (getGainParameter (b), 0.0f);
        setPlain (getQParameter (b), defaultQ);
        for (int c = 0; c < numCurves; ++c)
        {
            setPlain (getTimeParameter (b, c), defaultTime);
            setPlain (getSyncParameter (b, c), 0.0f);
            setPlain (getSyncDivParameter (b, c), (float) defaultSyncDiv);
            const int i = index (b, c);
            curves[(size_t) i].fill (0.5f);
            useWavetable[i].store (false);
            frameIndex[i].store (0);
            const juce::ScopedLock sl (tableLock);
            // Installing null leaves the slot without a table; the old one goes through the same
            // epoch as in any other swap.
            wavetables[i].install (nullptr, epoch);
        }
        // Raised after the band's knobs and curves are set, so the block that sees it restarts the
        // phases and jumps to the default values.
        resetRequests[b].fetch_add (1);
    }
}
} // namespace brvl_rilleq
