/*
 * Plays a bass line synth from MIDI notes or from its own step pattern and mixes its voices sample
 * by sample. In Free mode handleMidi() starts and ends the notes, with a stack of held keys behind
 * the mono voice; in Grid mode it ignores them, and process() runs runSequencer(), which fires
 * steps through triggerStep(). Both ways drive the same voices, so a change of mode stops the
 * notes first. Pattern edits go through setPattern() into a shared copy under a lock, and
 * beginBlock() fetches them into the copy the sequencer reads.
 */
#include "modules/osc/Acid303Module.h"
#include "engine/ModuleRegistry.h"

#include <thread>

using namespace brimvale;

namespace
{
constexpr int inFm = 1;

ParamInfo hiddenParam (ParamInfo p)
{
    p.hidden = true;
    p.modulatable = false;
    return p;
}

ParamInfo fixedChoice (const char* id, const char* name, const juce::StringArray& options, int row, int cells)
{
    auto p = ParamInfo::makeChoice (id, name, options, 0, row, cells);
    p.modulatable = false;
    return p;
}

ModuleInfo makeAcid303Info()
{
    ModuleInfo info;
    info.id = "osc.acid303";
    info.name = "303";
    info.category = soundGeneration;
    info.sortOrder = 30;
    info.description =
        "A bass line synth fitted to recordings of the original hardware: its saw and its slanted square, the "
        "four-pole "
        "filter with resonance, the cutoff envelope (Env Mod, Decay), the accent sweep and the VCA. Free: played from "
        "its Midi In, a note as loud as Acc Vel is an accent; Mono slides into a note played under a held one, Poly "
        "gives every note its own voice (no slide). Grid: its own 303 pattern of 1-4 bars in the card - note, octave, "
        "accent, slide and note/tie/rest lanes - on its own tempo or the host's; Play All on a Piano Roll starts it "
        "too. FM In: phase modulation, as on the other oscillators.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::controlIn ("fmIn", "FM In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (fixedChoice ("wave", "Wave", { "Saw", "Square" }, 0, 2));
    p.push_back (fixedChoice ("voiceMode", "Voices", { "Mono", "Poly" }, 0, 2));
    p.push_back (fixedChoice ("play", "Play", { "Free", "Grid" }, 0, 2));
    p.push_back (ParamInfo ("cutoff", "Cutoff", 0.0f, 100.0f, 45.0f, 1, "%"));
    p.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 100.0f, 60.0f, 1, "%"));
    p.push_back (ParamInfo ("envMod", "Env Mod", 0.0f, 100.0f, 55.0f, 1, "%"));
    p.push_back (ParamInfo ("decay", "Decay", 0.0f, 100.0f, 40.0f, 1, "%"));
    p.push_back (ParamInfo ("accent", "Accent", 0.0f, 100.0f, 70.0f, 1, "%"));
    p.push_back (ParamInfo ("volume", "Volume", -48.0f, 12.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("tune", "Tune", -12.0f, 12.0f, 0.0f, 2, "st"));
    p.push_back (ParamInfo ("slide", "Slide", 10.0f, 300.0f, 60.0f, 2, "ms", true).showWhen ("voiceMode", 0.0f));
    p.push_back (ParamInfo ("accVel", "Acc Vel", 1.0f, 127.0f, 100.0f, 2, {}, false, 1.0f).showWhen ("play", 0.0f));
    p.push_back (ParamInfo ("fm", "FM", 0.0f, 4.0f, 1.0f, 2));
    p.push_back (hiddenParam (ParamInfo ("bars", "Bars", 1.0f, 4.0f, 1.0f, 0, {}, false, 1.0f)));
    p.push_back (hiddenParam (ParamInfo ("tempo", "Tempo", 20.0f, 300.0f, 126.0f, 0, {}, false, 0.5f)));
    p.push_back (hiddenParam (ParamInfo::makeChoice ("sync", "Clock", { "Own Tempo", "Host Tempo" }, 0, 0)));
    p.push_back (hiddenParam (ParamInfo ("running", "Running", 0.0f, 1.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (hiddenParam (ParamInfo ("transpose", "Key", -12.0f, 12.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (ParamInfo ("accDecay", "Acc Decay", 25.0f, 400.0f, 100.0f, 3, "%", true));
    p.push_back (ParamInfo ("sweep", "Acc Sweep", 25.0f, 400.0f, 100.0f, 3, "%", true));
    p.push_back (ParamInfo ("track", "Key Track", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (ParamInfo ("swing", "Swing", 0.0f, 100.0f, 0.0f, 3, "%").showWhen ("play", 1.0f));
    p.push_back (hiddenParam (ParamInfo ("hookStyle", "Style", 0.0f, 6.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (addOutputTrimParam (-4.5f));
    return info;
}

// Halves away from zero; a value that is not a number counts as 0.
int roundedOrZero (float x) noexcept { return std::isfinite (x) ? (int) std::round (x) : 0; }
} // namespace

// sharedPattern and audioPattern are copied from editPattern, so it must be declared before them
// in the class.
Acid303Module::Acid303Module()
    : editPattern (makeDefaultAcid303Pattern()), sharedPattern (editPattern), audioPattern (editPattern)
{
    // The shared tables are built here, on the creating thread, never in prepare.
    getAcidWavetables();
    for (auto& n : voiceNote)
        n = -1;
}

void Acid303Module::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& v : voices)
        v.prepare (newSampleRate);
    reset();
}

void Acid303Module::reset()
{
    for (auto& v : voices)
        v.reset();
    for (auto& n : voiceNote)
        n = -1;
    for (auto& s : voiceStamp)
        s = 0;
    heldCount = 0;
    seqStep = seqNote = -1;
    stepClock = 0.0;
    holdThroughStep = true;
    seqRunning = false;
    // These -1 values make the next process() see a change, so it sets the waveform and the slide
    // time on the voices again.
    lastPlayMode = lastWave = lastVoiceMode = -1;
    lastSlideMs = -1.0f;
    shownStep.store (-1, std::memory_order_relaxed);
}

void Acid303Module::beginBlock()
{
    const int generation = patternGeneration.load (std::memory_order_acquire);
    if (generation != audioGeneration)
    {
        int expected = 0;
        // One try without waiting, so setPattern() cannot hold up the audio side. If the lock is
        // taken, audioGeneration stays behind and the next call tries again.
        if (patternLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            audioPattern = sharedPattern;
            // Read again under the lock. setPattern() raises the number after writing its pattern,
            // so the number read here cannot be newer than the pattern just copied; if it is
            // older, the next call copies once more.
            audioGeneration = patternGeneration.load (std::memory_order_relaxed);
            patternLock.store (0, std::memory_order_release);
        }
    }

    // The first call just notes the counter, so a transport change from before it is not taken for
    // a start. Later changes are latched here and used up by process().
    if (! playAllSeen)
    {
        seenPlayAllChanges = transport.transportChangeCount;
        playAllSeen = true;
    }
    else if (transport.transportChangeCount != seenPlayAllChanges)
    {
        seenPlayAllChanges = transport.transportChangeCount;
        playAllNewState = transport.transportRunning;
        playAllPending = true;
    }
}

void Acid303Module::setPattern (const Acid303Pattern& pattern)
{
    editPattern = pattern;

    int expected = 0;
    for (int attempt = 0; ! patternLock.compare_exchange_weak (expected, 1, std::memory_order_acquire); ++attempt)
    {
        // A failed exchange writes the value it found into expected, so it must go back to 0, or
        // the next try would match a taken lock. The first 21 failures spin, later ones yield.
        expected = 0;
        if (attempt >= 21)
            std::this_thread::yield();
    }
    sharedPattern = pattern;
    patternLock.store (0, std::memory_order_release);

    // Raised once the pattern is in place, so beginBlock() finds the new steps when it sees the
    // new number.
    patternGeneration.fetch_add (1, std::memory_order_acq_rel);
    editCounter.fetch_add (1, std::memory_order_acq_rel);
}

int Acid303Module::getBars() const noexcept
{
    return (size_t) pBars < knobs.size() ? juce::jlimit (1, 4, (int) std::round (knobs[pBars])) : 1;
}

bool Acid303Module::isRunning() const noexcept { return (size_t) pRunning < knobs.size() && knobs[pRunning] > 0.5f; }

int Acid303Module::getExtraContentHeight() const
{
    return (size_t) pPlay < knobs.size() && knobs[pPlay] > 0.5f ? 206 : 0;
}

juce::String Acid303Module::saveExtraState() const { return formatAcid303PatternText (editPattern); }

// Text that does not parse leaves the current pattern in place.
void Acid303Module::restoreExtraState (const juce::String& text)
{
    if (auto pattern = parseAcid303PatternText (text))
        setPattern (*pattern);
}

std::unique_ptr<juce::Component> Acid303Module::createExtraContentComponent() { return createAcid303Panel (*this); }

//==============================================================================
AcidVoiceControls Acid303Module::currentControls() const noexcept
{
    AcidVoiceControls c;
    c.cutoff = getParamValue (pCutoff) * 0.01;
    c.resonance = getParamValue (pResonance) * 0.01;
    c.envMod = getParamValue (pEnvMod) * 0.01;
    c.decay = getParamValue (pDecay) * 0.01;
    c.accent = getParamValue (pAccent) * 0.01;
    c.accentDecay = getParamValue (pAccDecay) * 0.01;
    c.sweep = getParamValue (pSweep) * 0.01;
    c.keyTrack = getParamValue (pTrack) * 0.01;
    c.drive = getParamValue (pDrive) * 0.01;
    return c;
}

double Acid303Module::frequencyOf (int note) noexcept { return noteToFrequency ((double) juce::jlimit (0, 127, note)); }

int Acid303Module::patternBars() const noexcept { return juce::jlimit (1, 4, roundedOrZero (getParamValue (pBars))); }

void Acid303Module::stopAllNotes() noexcept
{
    for (auto& v : voices)
        v.releaseGate();
    for (auto& n : voiceNote)
        n = -1;
    heldCount = 0;
    seqNote = -1;
}

// MIDI notes count in Free mode only. Mono keeps the held keys in a stack, newest on top: hold 40,
// add 43, and letting go of 43 slides back to 40 with the accent 40 was played with, while letting
// go of 40 first just forgets it.
void Acid303Module::handleMidi (const juce::MidiMessage& m)
{
    const bool free = roundedOrZero (getParamValue (pPlay)) == 0;
    if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        if (free)
            stopAllNotes();
        return;
    }
    if (! free)
        return;

    const bool poly = roundedOrZero (getParamValue (pVoiceMode)) != 0;
    const int note = m.getNoteNumber();
    if (m.isNoteOn())
    {
        // The half step absorbs float rounding: with Acc Vel at 100, a velocity of 100 may come
        // back slightly lower and still passes 99.5, while 99 does not.
        const bool accent = m.getFloatVelocity() * 127.0f >= getParamValue (pAccVel) - 0.5f;
        if (poly)
        {
            startNote (note, accent, false);
            return;
        }
        // Taken before removeHeld(), so striking the one held key again still counts as legato.
        // Removing the note first keeps it in the stack once and moves it to the top.
        const bool legato = heldCount > 0;
        removeHeld (note);
        if (heldCount < maxHeld)
            held[(size_t) heldCount++] = { note, accent };
        startNote (note, accent, legato);
    }
    else if (m.isNoteOff())
    {
        if (poly)
        {
            releaseNote (note);
            return;
        }
        const bool onTop = heldCount > 0 && held[(size_t) (heldCount - 1)].note == note;
        removeHeld (note);
        if (! onTop)
            return;
        if (heldCount > 0)
        {
            const auto back = held[(size_t) (heldCount - 1)];
            startNote (back.note, back.accent, true);
        }
        else
        {
            voices[0].releaseGate();
            voiceNote[0] = -1;
        }
    }
}

// Closes the gaps in place and keeps the order of the other notes; kept never passes i, so no
// entry is overwritten before it is read.
void Acid303Module::removeHeld (int note) noexcept
{
    int kept = 0;
    for (int i = 0; i < heldCount; ++i)
        if (held[(size_t) i].note != note)
            held[(size_t) kept++] = held[(size_t) i];
    heldCount = kept;
}

// Mono uses voice 0. Poly looks in turn for a voice still holding this note, an idle one, the
// oldest one in release and the oldest of all. Since releaseNote() clears voiceNote, the first
// search finds held notes, and a repeated note takes over its own voice instead of doubling.
void Acid303Module::startNote (int note, bool accent, bool legato) noexcept
{
    const auto controls = currentControls();
    const double frequency = frequencyOf (note);
    if (roundedOrZero (getParamValue (pVoiceMode)) == 0)
    {
        voices[0].startNote (frequency, accent, legato, controls);
        voiceNote[0] = note;
        return;
    }

    int chosen = -1;
    for (int i = 0; i < numVoices && chosen < 0; ++i)
        if (voiceNote[i] == note)
            chosen = i;
    for (int i = 0; i < numVoices && chosen < 0; ++i)
        if (voices[i].isIdle())
            chosen = i;
    if (chosen < 0)
    {
        // The oldest voice that is releasing, else the oldest of all.
        for (int i = 0; i < numVoices; ++i)
            if (! voices[i].isGateOn() && (chosen < 0 || voiceStamp[i] < voiceStamp[chosen]))
                chosen = i;
    }
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < numVoices; ++i)
            if (voiceStamp[i] < voiceStamp[chosen])
                chosen = i;
    }

    // The counter rises with each poly start, so a smaller stamp means an older note: among gated
    // voices stamped 5, 9 and 7, the one with 5 is taken.
    voiceStamp[chosen] = ++stampCounter;
    voiceNote[chosen] = note;
    voices[chosen].startNote (frequency, accent, false, controls);
}

void Acid303Module::releaseNote (int note) noexcept
{
    for (int i = 0; i < numVoices; ++i)
    {
        if (voiceNote[i] == note && voices[i].isGateOn())
        {
            voices[i].releaseGate();
            voiceNote[i] = -1;
        }
    }
}

//==============================================================================
void Acid303Module::process (const StereoFrame* in, StereoFrame* out)
{
    const int voiceMode = roundedOrZero (getParamValue (pVoiceMode));
    const int playMode = roundedOrZero (getParamValue (pPlay));
    // A mode change ends the sounding notes and sends the sequencer back to its first step. Right
    // after reset() the stored mode is -1, so there is nothing to stop.
    if (voiceMode != lastVoiceMode || playMode != lastPlayMode)
    {
        if (lastVoiceMode >= 0)
            stopAllNotes();
        seqStep = -1;
        seqRunning = false;
        shownStep.store (-1, std::memory_order_relaxed);
        lastVoiceMode = voiceMode;
        lastPlayMode = playMode;
    }

    const int wave = roundedOrZero (getParamValue (pWave));
    if (wave != lastWave)
    {
        for (auto& v : voices)
            v.setWaveform (juce::jlimit (0, 1, wave));
        lastWave = wave;
    }

    const float slideMs = getParamValue (pSlide);
    if (slideMs != lastSlideMs)
    {
        // A setting of 60 ms becomes 0.02 s. The floor of 0.1 ms also stands in for a value that
        // is not a number.
        const double seconds = std::isfinite (slideMs) ? juce::jmax (1.0e-4, slideMs * 0.001 / 3.0) : 1.0e-4;
        for (auto& v : voices)
            v.setSlideTime (seconds);
        lastSlideMs = slideMs;
    }

    // The sequencer runs before the voices are rendered, so a step's note sounds from this same
    // sample. In Free mode a pending Play All is dropped, or it would take effect later, on a
    // change to Grid.
    if (playMode == 1)
        runSequencer();
    else
        playAllPending = false;

    const auto controls = currentControls();
    const double tune = getParamValue (pTune) / 12.0;
    const double fm = (double) getParamValue (pFm) * finiteOr0 (in[inFm].left);

    double sum = 0.0;
    int count = 0;
    const int rendered = voiceMode == 0 ? 1 : numVoices;
    for (int i = 0; i < rendered; ++i)
    {
        if (voices[i].isIdle())
            continue;
        voices[i].setTune (tune);
        sum += voices[i].render (controls, fm);
        ++count;
    }
    activeVoiceCount.store (count, std::memory_order_relaxed);

    const float volume = getParamValue (pVolume);
    if (volume != cachedVolume)
    {
        cachedVolume = volume;
        // The knob gets 9 dB added, so 0 dB is a gain of about 2.82. If the sum is -100 dB or
        // less, or not a number, the comparison below fails and the gain is 0.
        const double g = volume + 9.0;
        volumeGain = g > -100.0 ? std::pow (10.0, g * 0.05) : 0.0;
    }
    const float y = (float) (sum * volumeGain);
    out[0] = { y, y };
}

void Acid303Module::runSequencer() noexcept
{
    const bool wasRunning = seqRunning;
    bool wantsToRun;
    if (playAllPending)
    {
        // Play All overrides the running switch. The note ends and seqRunning is cleared, so a
        // start begins at step 0 even if the grid was playing. The knob is written as well, since
        // later samples take wantsToRun from that parameter.
        playAllPending = false;
        if (seqNote >= 0)
            releaseNote (seqNote);
        seqNote = -1;
        seqStep = -1;
        seqRunning = false;
        wantsToRun = playAllNewState;
        // The parameter "running" is entry 16 in makeAcid303Info(), hence the size test before
        // this write.
        if (knobs.size() > 16)
            knobs[pRunning] = wantsToRun ? 1.0f : 0.0f;
    }
    else
    {
        wantsToRun = getParamValue (pRunning) > 0.5f;
    }

    if (! wantsToRun)
    {
        // A Play All stop has already cleared seqRunning; the shown step goes too.
        if (wasRunning)
        {
            if (seqNote >= 0)
                releaseNote (seqNote);
            seqNote = -1;
            seqStep = -1;
            shownStep.store (-1, std::memory_order_relaxed);
        }
        seqRunning = false;
        return;
    }

    // The module's own tempo also serves when Host Tempo is chosen but the host gives no usable
    // value.
    const bool hostTempo = transport.hostTempoValid && transport.hostBpm > 0.0 && std::isfinite (transport.hostBpm);
    double bpm = getParamValue (pSync) > 0.5f && hostTempo ? transport.hostBpm : (double) getParamValue (pTempo);
    bpm = juce::jlimit (10.0, 999.0, bpm);
    tempoInUse.store (bpm, std::memory_order_relaxed);
    hostTempoInUse.store (hostTempo, std::memory_order_relaxed);

    // Swing moves time from odd steps to even ones and keeps the length of the pair. At 120 bpm
    // and 48 kHz a step is 6000 samples; a swing of 50 % gives 0.25 here, so even steps last 7500
    // and odd ones 4500.
    const double swing = juce::jlimit (0.0, 1.0, getParamValue (pSwing) * 0.01) * 0.5;
    const double factor = (seqStep >= 0 && seqStep % 2 == 1) ? 1.0 - swing : 1.0 + swing;
    const double length = 60.0 / bpm * 0.25 * sampleRate * factor;
    const int steps = patternBars() * 16;

    if (! seqRunning)
    {
        seqRunning = true;
        slideIntoNext = false;
        seqStep = 0;
        stepClock = 0.0;
        triggerStep (0);
        shownStep.store (0, std::memory_order_relaxed);
        return;
    }

    stepClock += 1.0;
    if (stepClock >= length)
    {
        // The remainder is kept; setting the clock to 0 would lose a fraction of a sample per step
        // and let the tempo drift.
        stepClock -= length;
        seqStep = (seqStep + 1) % steps;
        triggerStep (seqStep);
        shownStep.store (seqStep, std::memory_order_relaxed);
    }
    else if (! holdThroughStep && stepClock >= length * 0.5)
    {
        // A plain note ends halfway through its step. Setting the flag makes this happen once,
        // until triggerStep() decides it anew for the next step.
        holdThroughStep = true;
        if (seqNote >= 0)
            releaseNote (seqNote);
        seqNote = -1;
        slideIntoNext = false;
    }
}

void Acid303Module::triggerStep (int index) noexcept
{
    const int steps = patternBars() * 16;
    const auto& s = audioPattern.steps[(size_t) juce::jlimit (0, Acid303Pattern::numSteps - 1, index)];
    // With no transpose, octave 0 and note 0 give 36, and octave 1 with note 12 gives 60.
    const int note = juce::jlimit (
        0, 127, roundedOrZero (getParamValue (pTranspose)) + juce::jlimit (0, 12, (int) s.note) + 12 * (s.octave + 3));

    // A tie with nothing sounding acts as a rest. A tie after a sounding note skips this block and
    // the next one, so the note goes on and just the two flags at the end are renewed.
    if (s.kind == Acid303Step::restStep || (s.kind == Acid303Step::tieStep && seqNote < 0))
    {
        if (seqNote >= 0)
            releaseNote (seqNote);
        seqNote = -1;
        holdThroughStep = true;
        slideIntoNext = false;
        return;
    }

    if (s.kind == Acid303Step::noteStep)
    {
        if (roundedOrZero (getParamValue (pVoiceMode)) != 0)
        {
            if (seqNote >= 0)
                releaseNote (seqNote);
            seqNote = -1;
            startNote (note, s.accent, false);
        }
        else if (slideIntoNext && seqNote >= 0)
        {
            // The step before held its note through, so voice 0 is still gated and takes the new
            // pitch as legato. Releasing the old note first would break the slide.
            voices[0].startNote (frequencyOf (note), s.accent, true, currentControls());
            voiceNote[0] = note;
        }
        else
        {
            startNote (note, s.accent, false);
        }
        seqNote = note;
    }

    // The last step looks ahead to step 0. A note is held through its step if it slides or a tie
    // follows; otherwise runSequencer() ends it halfway. The slide flag of a tie counts too, so a
    // tied note can slide on.
    const auto& next = audioPattern.steps[(size_t) ((index + 1) % steps)];
    holdThroughStep = s.slide || next.kind == Acid303Step::tieStep;
    slideIntoNext = s.slide;
}

BRIMVALE_REGISTER_MODULE (Acid303Module, makeAcid303Info)
