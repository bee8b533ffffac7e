/*
 * Plays an analysed sound from the keys and carries sound, knobs and edits from the message thread
 * to the worker that analyses them. A new sound enters through storeSound, the worker turns it
 * into a Model, beginBlock picks that Model up, and processVoice has the shared renderer fill each
 * voice's output a block at a time and hands it out sample by sample. A root the worker finds
 * comes back through a locked slot and an async call. Recording runs the other way: the audio
 * thread fills raw buffers behind atomic flags, and the message thread stops it before it copies
 * the take.
 */
#include "modules/spectral/SpectralResynthModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "modules/spectral/ResynthEditText.h"
#include "modules/spectral/SampleFileLoading.h"
#include "modules/spectral/SpectralResynthDisplay.h"

#include <chrono>
#include <thread>

namespace brimvale::spectral
{
namespace
{
// 440 gives "440 Hz", 1500 gives "1.50k" and 12000 gives "12.0k". The range is chosen before
// rounding, so 999.6 reads "1000 Hz".
juce::String cutFrequencyText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz >= 10000.0 ? 1 : 2) + "k";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

// Takes a parameter out of modulation. Everything readAnalysisSettings reads is wrapped in this,
// as each change there concerns the analysis and not just the playing; wrap a new analysis
// parameter too.
ParamInfo fixed (ParamInfo p)
{
    p.modulatable = false;
    return p;
}

// Shows the parameter only while Engine stands at Partials (1). The id "reassign" has to stay
// equal to the id of the Engine choice below.
ParamInfo partialsOnly (ParamInfo p)
{
    p.showWhen ("reassign", 1.0f);
    return p;
}

ParamInfo cut (const char* id, const char* name, float def)
{
    ParamInfo p (id, name, 20.0f, 20000.0f, def, 3, "Hz", true);
    p.valueToText = cutFrequencyText;
    return p;
}

ModuleInfo makeSpectralResynthInfo()
{
    ModuleInfo m;
    m.id = "osc.spectralresynth";
    m.name = "Spectral Resynthesis";
    m.category = soundGeneration;
    m.sortOrder = 3;
    m.description =
        "A sound - loaded, or recorded from Rec In (up to two minutes, saved with the patch) - taken apart and played "
        "from the keys. Bins plays its own spectrum back (untouched: as it was); Partials plays it as sine partials and "
        "noise. Select regions to delete, keep, transpose, reverse, rotate or turn up, one edit after another; tap a "
        "note to remove, move, double or thin it with all its harmonics. Speed, Freeze and Position play time without "
        "touching the pitch. FM In bends the pitch, Env In takes an ADSR.";
    m.columnTitles = { { 0, "Sound" }, { 1, "Analysis" }, { 2, "Playback" }, { 3, "Pitch & Tone" } };
    m.extraContentTitle = "Editor";
    m.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioIn ("recIn", "Rec In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };

    // The code below reads parameters by index (pVolume, pEngine, pFft), so the order of this list
    // and those indices must agree. The ids are what setParameter and showWhen go by.
    auto& p = m.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo::makeButton ("loadSample", "Load Sound", 0, 2));
    p.push_back (ParamInfo::makeButton ("record", "Record", 0, 2));
    p.push_back (fixed (ParamInfo ("voices", "Voices", 1.0f, 24.0f, 8.0f, 0, {}, false, 1.0f)));
    // Shown at one voice only, which matches voicePitchRatio: with more voices the pitch jumps
    // straight to its target and the time has no effect.
    p.push_back (ParamInfo ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 0, "ms").showWhen ("voices", 1.0f));
    auto engine = fixed (ParamInfo::makeChoice ("reassign", "Engine", { "Bins", "Partials" }, 0, 1, 2));
    // The default and the missing value differ: the default is 0 (Bins), the missing value 1
    // (Partials). Changing one does not change the other.
    engine.hasMissingValue = true;
    engine.missingValue = 1.0f;
    p.push_back (engine);
    p.push_back (fixed (ParamInfo::makeChoice ("fft", "FFT", { "1024", "2048", "4096", "8192", "16384" }, 2, 1)));
    p.push_back (partialsOnly (fixed (ParamInfo::makeChoice ("hop", "Hop", { "1/4", "1/8", "1/16" }, 1, 1))));
    p.push_back (partialsOnly (
        fixed (ParamInfo::makeChoice ("window", "Window", { "Hann", "Blackman-Harris", "Nuttall", "Kaiser" }, 3, 1))));
    p.push_back (partialsOnly (fixed (ParamInfo::makeChoice ("decim", "Decimate", { "Off", "/2", "/4", "/8" }, 0, 1))));
    p.push_back (partialsOnly (fixed (ParamInfo ("threshold", "Floor", -100.0f, -10.0f, -60.0f, 1, "dB", false, 1.0f))));
    p.push_back (partialsOnly (fixed (ParamInfo ("maxPeaks", "Peaks", 8.0f, 256.0f, 128.0f, 1, {}, false, 1.0f))));
    p.push_back (partialsOnly (fixed (ParamInfo ("minLen", "Min Len", 1.0f, 32.0f, 4.0f, 1, "hops", false, 1.0f))));
    p.push_back (ParamInfo ("speed", "Speed", -2.0f, 4.0f, 1.0f, 2, "x"));
    p.push_back (ParamInfo ("start", "Start", 0.0f, 1.0f, 0.0f, 2));
    p.push_back (ParamInfo ("end", "End", 0.0f, 1.0f, 1.0f, 2));
    p.push_back (ParamInfo::makeChoice ("loop", "Loop", { "Once", "Loop", "Ping-Pong" }, 1, 2));
    p.push_back (ParamInfo::makeChoice ("freeze", "Freeze", { "Off", "On" }, 0, 2));
    p.push_back (ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f, 2));
    p.push_back (fixed (ParamInfo::makeStepped ("root", "Root", getMidiNoteNames(), 60, 2)));
    p.push_back (ParamInfo ("fine", "Fine", -100.0f, 100.0f, 0.0f, 2, "ct"));
    p.push_back (ParamInfo ("transpose", "Transpose", -48.0f, 48.0f, 0.0f, 3, "st"));
    p.push_back (partialsOnly (ParamInfo ("shiftHz", "Shift", -1000.0f, 1000.0f, 0.0f, 3, "Hz")));
    p.push_back (partialsOnly (ParamInfo ("scatter", "Scatter", 0.0f, 100.0f, 0.0f, 3, "ct")));
    p.push_back (ParamInfo ("tilt", "Tilt", -12.0f, 12.0f, 0.0f, 3, "dB"));
    p.push_back (cut ("lowCut", "Low Cut", 20.0f));
    p.push_back (cut ("highCut", "High Cut", 20000.0f));
    p.push_back (partialsOnly (ParamInfo ("sines", "Sines", 0.0f, 2.0f, 1.0f, 4)));
    p.push_back (partialsOnly (ParamInfo ("noise", "Noise", 0.0f, 2.0f, 1.0f, 4)));
    p.push_back (partialsOnly (ParamInfo ("partials", "Partials", 1.0f, 2048.0f, 2048.0f, 4, {}, true, 1.0f)));
    p.push_back (partialsOnly (ParamInfo ("spread", "Spread", 0.0f, 1.0f, 0.25f, 4)));
    return m;
}

// Turns NaN and infinity into 0. FM, velocity and recorded samples pass through it, so one bad
// input sample cannot spread into the pitch, the level or a stored take.
float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Puts a voice back to silence without freeing its buffers: they are overwritten with zeros at
// their present size, so nothing is allocated here.
void clearVoiceState (ResynthVoice& v) noexcept
{
    v.slotCount = 0;
    // An index far beyond any block size: processVoice compares it with blockSize and renders a
    // fresh block before it reads any output.
    v.blockIndex = 1 << 30;
    v.blockSize = 0;
    v.finished = false;
    v.position = 0.0;
    v.direction = 1;
    v.hasModel = false;
    v.started.store (false, std::memory_order_release);
    v.lastSyncFrame = -1000000;
    v.lastFrame.store (-1000000, std::memory_order_release);
    std::fill (std::begin (v.noiseLevel), std::end (v.noiseLevel), 0.0f);
    for (auto& band : v.noiseState)
        std::fill (std::begin (band), std::end (band), 0.0f);
    for (auto* buffer : { &v.overlapAdd[0], &v.overlapAdd[1], &v.outputLeft, &v.outputRight })
        std::fill (buffer->begin(), buffer->end(), 0.0f);
    // A negative time means that there is no play position; getPlayPosition returns the same value
    // for a silent voice.
    v.playSeconds.store (-1.0f, std::memory_order_relaxed);
}
} // namespace

//==============================================================================
SpectralResynthModule::SpectralResynthModule()
    : worker ([this] { return readAnalysisSettings(); },
              [this] (int note, float cents) {
                  {
                      // Called with the detected root. The lock covers only the slot and is
                      // released before the message is posted. The slot holds one result, so a
                      // second root found before delivery replaces the first, and the later of the
                      // two messages then finds nothing to do.
                      const juce::ScopedLock lock (deliveryLock);
                      rootPending = true;
                      pendingRoot = note;
                      pendingFine = juce::jlimit (-100.0f, 100.0f, cents);
                  }
                  postDelivery();
              }),
      self (this)
{
    std::fill (std::begin (velocity), std::end (velocity), 1.0f);
    for (auto& v : voices)
        v.playSeconds.store (-1.0f);
}

SpectralResynthModule::~SpectralResynthModule()
{
    // Stopped first, so that no tick can call finishRecording while the module is being taken
    // down.
    recTimer.stopTimer();
    // Before any member goes: a job or an analysis may still reach them.
    worker.stop();
    // Waits until the audio thread has left the record buffers, which are freed with the members
    // after this body.
    stopCapture();
}

AnalysisSettings SpectralResynthModule::readAnalysisSettings() const
{
    AnalysisSettings s;
    // An index beyond the stored knobs reads as 0, so a list that is still empty gives Bins with
    // an FFT of 1024 rather than a read out of range.
    auto knob = [this] (int i) { return (size_t) i < knobs.size() ? knobs[(size_t) i] : 0.0f; };
    s.engine = knob (pEngine) > 0.5f ? 1 : 0;
    // The choice index becomes an exponent: index 2 gives 12, which is 4096 points.
    s.log2FftSize = juce::jlimit (10, 14, 10 + (int) knob (pFft));
    if (s.engine == 1)
    {
        // Index 0, 1 or 2 gives a divisor of 4, 8 or 16; the decimation below goes the same way
        // from 1 to 8.
        s.hopDivisor = 4 << juce::jlimit (0, 2, (int) knob (pHop));
        s.window = juce::jlimit (0, 3, (int) knob (pWindow));
        s.decimation = 1 << juce::jlimit (0, 3, (int) knob (pDecim));
        s.maxPeaks = juce::jlimit (4, 256, (int) knob (pMaxPeaks));
        s.minLength = juce::jlimit (1, 32, (int) knob (pMinLen));
        s.floorDb = juce::roundToInt (knob (pThreshold));
        // Partials settings carry no playback rate, so they come out the same whatever rate the
        // host runs at.
        s.sampleRate = 0.0;
    }
    else
    {
        // The Partials knobs have no meaning for Bins. Fixed zeros keep a turn of one of them from
        // making two Bins settings differ; the playback rate does count here.
        s.hopDivisor = s.window = s.decimation = s.maxPeaks = s.minLength = s.floorDb = 0;
        s.sampleRate = sampleRate;
    }
    return s;
}

//==============================================================================
void SpectralResynthModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The renderer and voices are set up on the first call only; a later call with another rate
    // just resets them.
    if (! prepared)
    {
        renderer.prepare();
        for (auto& v : voices)
            v.prepare();
        prepared = true;
    }
    reset();
    worker.start();
    // The Bins settings include the sample rate, so the worker has to be told even when no knob
    // has moved.
    worker.settingsChanged();
}

void SpectralResynthModule::beginBlock()
{
    // One try: a busy lock means the worker is swapping in a newer Model,
    // which the next block takes; until then the old one plays.
    worker.tryAcquireModel (currentModel);
}

ResynthPlayParams SpectralResynthModule::readPlayParams() const noexcept
{
    ResynthPlayParams p;
    p.sampleRate = sampleRate;
    p.speed = getParamValue (pSpeed);
    p.start = getParamValue (pStart);
    p.end = getParamValue (pEnd);
    p.loopMode = juce::jlimit (0, 2, (int) getParamValue (pLoop));
    p.freeze = getParamValue (pFreeze) > 0.5f;
    p.position = getParamValue (pPosition);
    p.shiftHz = getParamValue (pShift);
    p.scatter = getParamValue (pScatter);
    p.tilt = getParamValue (pTilt);
    p.lowCut = getParamValue (pLowCut);
    p.highCut = getParamValue (pHighCut);
    p.sines = getParamValue (pSines);
    p.noise = getParamValue (pNoise);
    p.spread = getParamValue (pSpread);
    p.partials = (int) getParamValue (pPartials);
    return p;
}

// Returns the playback speed factor for the pitch of voice v and moves its glide on by a whole
// block. It is called once per rendered block, so `samples` must be that block's length or the
// glide runs at the wrong speed. A muted voice keeps its glide where it is.
float SpectralResynthModule::voicePitchRatio (int v, float fm, int samples) noexcept
{
    auto& glide = standard.glide;
    if (! standard.limiter.isMuted (v))
    {
        const bool mono = StandardVoices::voicesValue (*this) == 1;
        const float ms = StandardVoices::glideMs (*this);
        float& c = glide.current[v];
        // With 100 ms at 48000 Hz and 64 samples the factor is exp(-64 / 4800), about 0.987: that
        // much of the distance is left after the block. Below 0.5 ms the pitch jumps, which also
        // keeps a time of 0 out of the division.
        if (mono && ms >= 0.5f)
            // `samples` one-pole steps toward the target at once.
            c = glide.target[v] + (c - glide.target[v]) * (float) std::exp (-samples / ((double) ms * 0.001 * sampleRate));
        else
            c = glide.target[v];
        // In mono the pitch reached so far is kept as the shared last pitch, so a glide cut short
        // leaves its true position behind and not its target.
        if (mono)
        {
            glide.last = c;
            glide.dirty = true;
        }
    }
    // Note 72 with Root 60 and Fine 0 is 12 semitones, a ratio of 2. Fine is subtracted because it
    // belongs to the root: a sound 50 cents above it is played 0.5 semitones lower, at about
    // 1.943.
    const float semitones = getParamValue (pTranspose) + getPitchBendSemitones() + glide.current[v]
                            - getParamValue (pRoot) - getParamValue (pFine) * 0.01f;
    // FM scales the ratio linearly: 0 leaves it alone, 1 doubles it, and -1 or less stops at 0, so
    // the ratio never turns negative.
    return std::pow (2.0f, semitones / 12.0f) * std::max (finite (fm) + 1.0f, 0.0f);
}

void SpectralResynthModule::noteOn (int v, int note, bool)
{
    standard.noteOn (*this, v, note, true);
    // Moves on with each note, so successive notes start from different seeds.
    voiceSeed = voiceSeed * 1664525u + 1013904223u;
    // A note may arrive before any block has taken a Model. If this try fails too, the voice
    // starts with a null one.
    if (currentModel == nullptr)
        worker.tryAcquireModel (currentModel);
    if (prepared)
        voices[(size_t) v].start (voiceSeed, currentModel.get(), readPlayParams());
    // Set after standard.noteOn, so the fade starts from silence also when the voice was still
    // sounding an earlier note.
    standard.fade.gains[v] = 0.0f;
    playing[v].store (true, std::memory_order_relaxed);
}

void SpectralResynthModule::setVelocity (int v, float value) { velocity[v] = finite (value); }

void SpectralResynthModule::noteOff (int v) { standard.noteOff (*this, v, true); }

void SpectralResynthModule::resetVoice (int v)
{
    standard.resetVoice (v, true, true);
    clearVoiceState (voices[(size_t) v]);
    velocity[v] = 1.0f;
    playing[v].store (false, std::memory_order_relaxed);
}

// Makes one output sample. Rendering happens only when the current block is used up, so pitch, FM
// and play parameters are read once per block, while envelope, volume and velocity act on every
// sample.
void SpectralResynthModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    out[0] = {};
    auto& voice = voices[(size_t) v];
    const float g = standard.headGain (v, sampleRate);
    // A negative gain means no output for this sample. The block index is thrown out of range, so
    // the voice resumes with a newly rendered block and not with the rest of an old one.
    if (g < 0.0f || ! prepared)
    {
        voice.blockIndex = 1 << 30;
        return;
    }
    const auto* model = currentModel.get();
    if (voice.blockIndex >= voice.blockSize)
    {
        // Bins advances by the Model's own hop; Partials, and a voice without a Model, use the
        // fixed block.
        const int block = model != nullptr && model->isBins && model->bins != nullptr ? model->bins->hopSize
                                                                                     : ResynthVoice::partialsBlock;
        const float ratio = voicePitchRatio (v, in[fmInput].left, block);
        renderer.renderNextBlock (voice, model, readPlayParams(), ratio);
        voice.blockIndex = 0;
    }
    const float e = standard.amplitude (*this, v, envInput, in);
    // The voice counts as done once its gate is off and its fade has reached zero. With Env In
    // connected the envelope comes from outside, so the flag is not cleared here.
    if (! standard.fade.gates[v] && standard.fade.gains[v] <= 0.0f && ! inputConnected[envInput])
        playing[v].store (false, std::memory_order_relaxed);
    const float a = getParamValue (pVolume) * e * velocity[v] * g;
    out[0].left = a * voice.outputLeft[(size_t) voice.blockIndex];
    out[0].right = a * voice.outputRight[(size_t) voice.blockIndex];
    ++voice.blockIndex;
}

// Read while the audio thread plays, hence the atomics. Gives seconds, or -1 for an index out of
// range or a voice that is not playing.
float SpectralResynthModule::getPlayPosition (int v) const noexcept
{
    if (v < 0 || v >= maxVoices || ! playing[v].load (std::memory_order_relaxed))
        return -1.0f;
    return voices[(size_t) v].playSeconds.load (std::memory_order_relaxed);
}

//==============================================================================
void SpectralResynthModule::setParameter (const juce::String& id, float value)
{
    // The value is stored first, because the worker reads the knobs back through
    // readAnalysisSettings once it is told.
    SynthModule::setParameter (id, value);
    worker.settingsChanged();
}

void SpectralResynthModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "record")
        startOrStopRecording();
    else if (paramId == "loadSample")
        openLoadDialog();
}

std::unique_ptr<juce::Component> SpectralResynthModule::createExtraContentComponent()
{
    return std::make_unique<SpectralResynthDisplay> (*this);
}

// Only the edit list goes into this text; the selection and the picked note are not kept.
juce::String SpectralResynthModule::saveExtraState() const
{
    return writeEditState ({ getEdits() });
}

void SpectralResynthModule::restoreExtraState (const juce::String& text)
{
    setEdits (readEditState (text).edits);
}

// Checks every limit before it touches anything: regions and outline points of this edit, then the
// number of edits, points and regions of the whole list. On false the list is as it was, so the
// caller can report that the edit did not fit.
bool SpectralResynthModule::addEdit (EditStep edit)
{
    if ((int) edit.regions.size() > maxRegionsPerEdit)
        return false;
    for (auto& region : edit.regions)
        if ((int) region.outline.size() > maxOutlinePoints)
            return false;
    auto list = getEdits();
    if ((int) list.size() >= maxEdits)
        return false;
    size_t points = (size_t) outlinePointsOf (list);
    for (const auto& region : edit.regions)
        points += region.outline.size();
    if (points > (size_t) maxOutlinePointsInList
        || (size_t) regionsOf (list) + edit.regions.size() > (size_t) maxRegionsInList)
        return false;
    list.push_back (std::move (edit));
    // The list is changed as a copy and handed over whole, here and in undoLastEdit; the stored
    // one is not altered in place.
    setEdits (std::move (list));
    return true;
}

void SpectralResynthModule::undoLastEdit()
{
    auto list = getEdits();
    if (list.empty())
        return;
    list.pop_back();
    setEdits (std::move (list));
}

//==============================================================================
void SpectralResynthModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // No root detection for a sound that arrives this way, so its Root and Fine stay as they are;
    // setNewSound asks for it.
    storeSound (std::move (sample), rate, false);
}

void SpectralResynthModule::setNewSound (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    storeSound (std::move (sample), rate, true);
}

void SpectralResynthModule::storeSound (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate, bool detectRoot)
{
    // A patch may carry anything: no usable sound is the same as none. Any
    // rate a sound file's header can state is a sound's rate.
    if (sample != nullptr && (sample->getNumChannels() < 1 || sample->getNumSamples() < 1 || ! (rate > 0.0)
                              || rate > SampleDecodeLimits().maxRate))
        sample = nullptr;
    // A rejected sound may come with a rate of 0 or NaN (the negated test above catches NaN as
    // well), so a valid one takes its place.
    if (sample == nullptr)
        rate = 44100.0;
    // Taken before the move below empties `sample`. Module and worker then share one buffer, so
    // its samples must not be changed from here on.
    std::shared_ptr<const juce::AudioBuffer<float>> forWorker = sample;
    SynthModule::setEmbeddedSample (std::move (sample), rate);
    worker.setSound (std::move (forWorker), rate, detectRoot);
}

// Edits, selected regions and the picked note refer to places in the old sound and mean nothing in
// the next one.
void SpectralResynthModule::clearForNewSource()
{
    setEdits ({});
    selectedRegions.clear();
    selectedNoteTrack.clear();
}

//==============================================================================
double SpectralResynthModule::recordedSeconds() const noexcept
{
    return sampleRate > 0.0 ? recordedSamples.load() / sampleRate : 0.0;
}

void SpectralResynthModule::setGlobalInput (const StereoFrame& frame)
{
    // A cheap way out for the usual case of no recording; the check that counts is the second one,
    // made with the busy flag up.
    if (! recording.load (std::memory_order_relaxed))
        return;
    // The flag goes up before `recording` is read again, while stopCapture clears `recording`
    // before it reads the flag. With sequentially consistent order at least one side sees the
    // other: either this write is skipped or stopCapture waits for it. Weaker ordering on these
    // accesses would break that.
    writerBusy.store (true);
    if (recording.load())
    {
        const int n = recordedSamples.load (std::memory_order_relaxed);
        if (n < recordCapacity.load (std::memory_order_relaxed))
        {
            recordL.load (std::memory_order_relaxed)[n] = finite (frame.left);
            recordR.load (std::memory_order_relaxed)[n] = finite (frame.right);
            // Published after both channels are written; the acquire in finishRecording then sees
            // every sample it counts.
            recordedSamples.store (n + 1, std::memory_order_release);
        }
        else
        {
            // Out of room: the audio thread only raises a flag here, and RecTimer does the copying
            // and freeing on the message thread.
            recording.store (false);
            recordFull.store (true);
        }
    }
    writerBusy.store (false);
}

void SpectralResynthModule::stopCapture()
{
    recording.store (false);
    // The audio thread may be inside one sample's write: wait for it to leave.
    // It holds the flag for a few instructions, never across a block.
    while (writerBusy.load())
        std::this_thread::yield();
}

void SpectralResynthModule::startOrStopRecording()
{
    // A full take that the timer has not yet collected counts as running, so a press in that gap
    // finishes it instead of overwriting it.
    if (recording.load() || recordFull.load())
    {
        finishRecording();
        return;
    }
    const juce::ScopedLock lock (recordLock);
    const auto capacity = (size_t) (juce::jmax (1.0, sampleRate) * maxRecordSeconds) + 1;
    try
    {
        if (recordLeft.size() < capacity)
        {
            recordLeft.assign (capacity, 0.0f);
            recordRight.assign (capacity, 0.0f);
        }
    }
    catch (const std::bad_alloc&)
    {
        // One channel may have been allocated before the other failed, so both are dropped and
        // recording does not start.
        recordLeft = {};
        recordRight = {};
        return;
    }
    recordL.store (recordLeft.data());
    recordR.store (recordRight.data());
    // The sample counter is an int, so the capacity is held within its range.
    recordCapacity.store ((int) std::min (recordLeft.size(), (size_t) std::numeric_limits<int>::max()));
    recordedSamples.store (0);
    recordFull.store (false);
    // Last of all: the release makes the pointers, capacity and zeroed count visible to the audio
    // thread before it can see that recording is on.
    recording.store (true, std::memory_order_release);
    recTimer.startTimer (100);
}

void SpectralResynthModule::finishRecording()
{
    recTimer.stopTimer();
    // Must come before the count is read and the buffers are freed. recordLock does not hold back
    // the audio thread, which never takes it in setGlobalInput.
    stopCapture();
    recordFull.store (false);
    const juce::ScopedLock lock (recordLock);
    const int n = std::min (recordCapacity.load(), recordedSamples.load (std::memory_order_acquire));
    std::shared_ptr<juce::AudioBuffer<float>> take;
    try
    {
        // A take shorter than minTakeSamples is dropped, and the old sound and its edits stay.
        if (n >= minTakeSamples)
            take = std::make_shared<juce::AudioBuffer<float>> (2, n);
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the copy: the take is lost, the old sound stays.
    }
    if (take != nullptr)
    {
        take->copyFrom (0, 0, recordLeft.data(), n);
        take->copyFrom (1, 0, recordRight.data(), n);
        clearForNewSource();
        setNewSound (std::move (take), sampleRate);
    }
    // The audio thread's view is cleared before the vectors behind those pointers are released;
    // the next recording allocates them again.
    recordCapacity.store (0);
    recordL.store (nullptr);
    recordR.store (nullptr);
    recordLeft = {};
    recordRight = {};
}

// Polls for a take that filled its buffer, so the sound appears within about 100 ms without a
// press of the button.
void SpectralResynthModule::RecTimer::timerCallback()
{
    if (owner.recordFull.load())
        owner.finishRecording();
}

//==============================================================================
void SpectralResynthModule::openLoadDialog()
{
    // Held as a member because the dialog runs asynchronously and the chooser has to outlive this
    // call.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Sound", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
    // The module may be deleted while the dialog is open; the weak reference then gives null and
    // the result is ignored. A cancelled dialog gives an empty path.
    auto weak = self;
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& chooser) {
                                  auto* m = dynamic_cast<SpectralResynthModule*> (weak.get());
                                  const auto file = chooser.getResult();
                                  if (m == nullptr || file.getFullPathName().isEmpty() || file.isDirectory())
                                      return;
                                  m->loadSoundFile (file);
                              });
}

// Returns an empty string on success, otherwise the decoder's error text.
juce::String SpectralResynthModule::loadSoundFile (const juce::File& file)
{
    clearForNewSource();
    auto decoded = decodeSampleFile (file, sampleLimitsFor (*this));
    if (decoded.buffer == nullptr)
        return decoded.error;
    setNewSound (std::move (decoded.buffer), decoded.sampleRate);
    return {};
}

// Blocks the calling thread until the worker has come to rest, the time runs out or the worker
// stops. An empty string means ready; any other text is the reason for failure.
juce::String SpectralResynthModule::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // Unprepared, the worker has not started and nothing plays.
    if (! worker.isRunning())
        return {};
    const int seen = worker.getIdlePasses();
    // Two passes, because the first one counted may have begun before this call and missed the
    // latest change; the second began after it.
    while (worker.getIdlePasses() < seen + 2)
    {
        if (Clock::now() > giveUpAt || ! worker.isRunning())
            return "its sound was not analysed";
        worker.wake();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return {};
}

bool SpectralResynthModule::hasWorkerResults() const
{
    const juce::ScopedLock lock (deliveryLock);
    return rootPending;
}

void SpectralResynthModule::postDelivery()
{
    auto weak = self;
    juce::MessageManager::callAsync ([weak] {
        if (auto* m = dynamic_cast<SpectralResynthModule*> (weak.get()))
            m->deliverWorkerResults();
    });
}

// Empties the slot and applies the root as parameter changes. With nothing pending it does
// nothing, so an extra call is harmless.
void SpectralResynthModule::deliverWorkerResults()
{
    bool root = false;
    int note = 60;
    float fine = 0.0f;
    {
        // Held for the copy only. setParameter calls into the worker, whose own callback takes
        // this lock, so it must run after the release.
        const juce::ScopedLock lock (deliveryLock);
        root = std::exchange (rootPending, false);
        note = pendingRoot;
        fine = pendingFine;
    }
    if (root)
    {
        setParameter ("root", (float) note);
        setParameter ("fine", fine);
    }
}
} // namespace brimvale::spectral

using brimvale::spectral::SpectralResynthModule;
using brimvale::spectral::makeSpectralResynthInfo;
// Stands outside the namespace; the using lines above let the macro take both names unqualified.
BRIMVALE_REGISTER_MODULE (SpectralResynthModule, makeSpectralResynthInfo)
