/*
 * Checks undo and redo on a real processor by building a small patch, recording a baseline, making
 * an edit, recording again and comparing. Where content matters, patches are compared as text from
 * the patch writer; elsewhere the lengths of the undo and redo lists are enough. The first
 * recordUndoStep only stores the state to go back to, so each test takes that baseline before the
 * edits it counts. The calls pass false, as a timer tick does, except where recording during a
 * mouse drag is tested.
 */
#include "EditTestModules.h"

#include <gtest/gtest.h>

using brimvale::test::EditProbe;

namespace
{
using P = BrimvaleZuzaderAudioProcessor;

// The id must belong to a live util.testedit module: neither the lookup nor the cast is checked
// before it is dereferenced.
EditProbe& probe (P& p, int id) { return *dynamic_cast<EditProbe*> (p.findModule (id)->module.get()); }

// One channel, repeating every 32 samples, so values run from 0 to 31/32 of scale. With scale 0.5,
// sample 33 is 0.5 * 1 / 32 = 0.015625. Different lengths and scales give the tests samples they
// can tell apart.
std::shared_ptr<juce::AudioBuffer<float>> rampSample (int length, float scale)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, length);
    for (int i = 0; i < length; ++i)
        b->setSample (0, i, scale * (float) (i % 32) / 32.0f);
    return b;
}

// Three probes, a cable, a link, a module state and an embedded sample.
void buildBasePatch (P& p)
{
    // On a new processor these three get the ids 1, 2 and 3, which the tests write as plain
    // numbers. Adding or reordering modules here shifts those ids.
    const int a = p.addModule ("util.testedit", 0, 0);
    const int b = p.addModule ("util.testedit", 200, 0);
    const int c = p.addModule ("util.testedit", 400, 0);
    p.addCable (a, "audioOut", b, "audioIn");
    p.addParamCable (a, "cvOut", b, "level", 0.5f);
    probe (p, c).state = "first";
    probe (p, c).setEmbeddedSample (rampSample (64, 0.5f), 48000.0);
    p.patchName = "Base";
}

// The patch as a host would store it (samples inline), without the theme.
juce::String patchText (P& p)
{
    // The name is put in front of the document so that a change of name alone also makes two texts
    // differ. With no document the result is empty, and two empty texts would compare equal, which
    // is why tests using this check the writer first.
    auto xml = p.writePatchXml (true, nullptr);
    if (xml == nullptr)
        return {};
    if (auto* colours = xml->getChildByName ("Colours"))
        xml->removeChildElement (colours, true);
    return p.patchName + "\n" + xml->toString();
}

bool patchWriterAvailable()
{
    P p;
    return p.writePatchXml (false, nullptr) != nullptr;
}
} // namespace

TEST (UndoHistory, EveryEditIsUndoneAndRedoneExactly)
{
    // Undo stands on the patch writer: without its document every step is lost.
    ASSERT_TRUE (patchWriterAvailable()) << "the patch writer gave no document";

    brimvale::test::StandInTypes standIns;
    standIns.addDefaultPatchTypes();

    // One edit with the name shown when it fails. Each runs on its own new base patch, so the rows
    // don't affect one another.
    struct Case
    {
        const char* name;
        std::function<void (P&)> edit;
    };
    // Ids 1 to 3 are the base patch's modules, and index 0 is its only cable or its only link.
    // Every edit must change the patch text, or the comparison of before and after fails.
    const Case cases[] = {
        { "addModule", [] (P& p) { p.addModule ("util.testedit", 5, 5); } },
        { "removeModule", [] (P& p) { p.removeModule (2); } },
        { "duplicateModule", [] (P& p) { p.duplicateModule (3); } },
        { "addCable", [] (P& p) { p.addCable (2, "audioOut", 3, "audioIn"); } },
        { "removeCable", [] (P& p) { p.removeCable (0); } },
        { "addParamCable", [] (P& p) { p.addParamCable (3, "uniOut", 1, "level", 0.3f); } },
        { "addParamCable on an existing link", [] (P& p) { p.addParamCable (1, "cvOut", 2, "level", -0.2f); } },
        { "removeParamCable", [] (P& p) { p.removeParamCable (0); } },
        { "setParamCableDepth", [] (P& p) { p.setParamCableDepth (0, 0.9f); } },
        { "setParamCableBipolar", [] (P& p) { p.setParamCableBipolar (0, false); } },
        { "setModulePosition", [] (P& p) { p.setModulePosition (1, 300, 40); } },
        { "setModuleParameter", [] (P& p) { p.setModuleParameter (1, "level", 0.9f); } },
        { "choice parameter", [] (P& p) { p.setModuleParameter (1, "mode", 2.0f); } },
        { "card colour", [] (P& p) { p.findModule (2)->colour = 0xff204080; } },
        { "card folded", [] (P& p) { p.findModule (2)->collapsed = true; } },
        { "module state", [] (P& p) { probe (p, 3).state = "second"; } },
        { "embedded sample", [] (P& p) { probe (p, 3).setEmbeddedSample (rampSample (80, -0.25f), 44100.0); } },
        { "initialisePatch", [] (P& p) { p.initialisePatch(); } },
        { "buildGeneratedPatch",
          [] (P& p) {
              p.buildGeneratedPatch ([] (P& q) {
                  const int a = q.addModule ("util.testedit", 0, 0);
                  const int b = q.addModule ("util.testedit", 0, 0);
                  q.addCable (a, "midiOut", b, "midiIn");
                  return juce::String ("Made");
              });
          } },
        { "patch read",
          [] (P& p) {
              // The document comes from a second processor, so reading it replaces the whole base
              // patch in one edit.
              P other;
              other.addModule ("util.testedit", 7, 9);
              auto xml = other.writePatchXml (false, nullptr);
              p.readPatchXml (*xml, {});
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        P p;
        buildBasePatch (p);
        p.recordUndoStep (false); // the baseline
        const auto before = patchText (p);

        c.edit (p);
        p.recordUndoStep (false); // what the editor's history timer does
        const auto after = patchText (p);
        ASSERT_NE (before, after);
        // An edit that makes several changes, such as a generated patch with two modules and a
        // cable, must still give a single step.
        ASSERT_EQ (p.undoStack.size(), 1u);

        ASSERT_TRUE (p.undo());
        EXPECT_EQ (patchText (p), before);
        ASSERT_TRUE (p.redo());
        EXPECT_EQ (patchText (p), after);
        // A second undo shows that redo put the step back on the undo list.
        ASSERT_TRUE (p.undo());
        EXPECT_EQ (patchText (p), before);
    }
}

TEST (UndoHistory, UndoRightAfterAnEditTakesItBack)
{
    // Undo stands on the patch writer: without its document every step is lost.
    ASSERT_TRUE (patchWriterAvailable()) << "the patch writer gave no document";

    // No timer tick between the edit and the undo: undo records the edit first.
    P p;
    buildBasePatch (p);
    p.recordUndoStep (false);
    const auto before = patchText (p);
    // Two changes with no record between them become one step, so the single undo below must take
    // back both.
    probe (p, 3).state = "edited";
    p.setParamCableBipolar (0, false);
    const auto after = patchText (p);

    ASSERT_TRUE (p.undo());
    EXPECT_EQ (patchText (p), before);
    ASSERT_TRUE (p.redo());
    EXPECT_EQ (patchText (p), after);
}

TEST (UndoHistory, SnapshotsLeaveOutTheThemeAndShareSamples)
{
    // Undo stands on the patch writer: without its document every step is lost.
    ASSERT_TRUE (patchWriterAvailable()) << "the patch writer gave no document";

    P p;
    buildBasePatch (p);
    auto snapshot = p.capturePatchSnapshot();
    ASSERT_NE (snapshot.xml, nullptr);
    EXPECT_EQ (snapshot.xml->getChildByName ("Colours"), nullptr);
    EXPECT_EQ (snapshot.patchName, "Base");
    EXPECT_EQ (snapshot.signature, p.getPatchSignature());
    EXPECT_FALSE (p.capturingSnapshot);

    // Embedded samples stay beside the document, shared rather than encoded.
    auto* modules = snapshot.xml->getChildByName ("Modules");
    ASSERT_NE (modules, nullptr);
    for (auto* m : modules->getChildIterator())
        EXPECT_EQ (m->getChildByName ("EmbeddedSample"), nullptr);
    ASSERT_EQ (snapshot.samples.size(), 1u);
    // This compares pointers, not contents: the snapshot must hold the very buffer the module
    // uses. The samples are keyed by module id.
    EXPECT_EQ (snapshot.samples.at (3).buffer, probe (p, 3).getEmbeddedSample (nullptr));
    EXPECT_DOUBLE_EQ (snapshot.samples.at (3).sampleRate, 48000.0);

    // Restoring gives the module a copy; the snapshot keeps its own.
    probe (p, 3).setEmbeddedSample (rampSample (10, 1.0f), 44100.0);
    p.applySnapshot (snapshot);
    auto restored = probe (p, 3).getEmbeddedSample (nullptr);
    ASSERT_NE (restored, nullptr);
    EXPECT_NE (restored, snapshot.samples.at (3).buffer);
    ASSERT_EQ (restored->getNumSamples(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (restored->getSample (0, i), snapshot.samples.at (3).buffer->getSample (0, i));
    EXPECT_EQ (p.patchName, "Base");
}

TEST (UndoHistory, SignatureNoticesStatesSamplesAndPolarity)
{
    P p;
    buildBasePatch (p);
    p.recordUndoStep (false);
    EXPECT_TRUE (p.hasCurrentSnapshot);
    EXPECT_TRUE (p.undoStack.empty()); // the first record is the baseline only

    // recordsStep tells whether the edit must add an undo step.
    struct Case
    {
        const char* name;
        std::function<void (P&)> edit;
        bool recordsStep;
    };
    // These rows run in order on one processor and their changes pile up, so each count is
    // compared with the one just before it. The base depth is 0.5, so 0.500001 is still 0.5000 at
    // four decimals and must add nothing.
    const Case cases[] = {
        { "module state", [] (P& p) { probe (p, 3).state = "changed"; }, true },
        { "embedded sample", [] (P& p) { probe (p, 3).setEmbeddedSample (rampSample (8, 1.0f), 48000.0); }, true },
        { "link polarity", [] (P& p) { p.setParamCableBipolar (0, false); }, true },
        { "knob below five decimals", [] (P& p) { p.setModuleParameter (1, "level", 0.500001f); }, false },
        { "depth below four decimals", [] (P& p) { p.setParamCableDepth (0, 0.500001f); }, false },
        { "graph view", [] (P& p) { p.findModule (1)->graphView = 3; }, false },
        { "knob", [] (P& p) { p.setModuleParameter (1, "level", 0.75f); }, true },
        { "button", [] (P& p) { p.findModule (1)->module->setParameter ("push", 1.0f); }, false },
    };
    for (auto& c : cases)
    {
        const auto steps = p.undoStack.size();
        c.edit (p);
        p.recordUndoStep (false);
        EXPECT_EQ (p.undoStack.size(), steps + (c.recordsStep ? 1 : 0)) << c.name;
    }
}

TEST (UndoHistory, NoStepWhileAMouseButtonIsHeld)
{
    P p;
    buildBasePatch (p);
    p.recordUndoStep (false);

    // The modifiers are global to the process, so they are put back at the end. Only EXPECT checks
    // stand in between, since a failing ASSERT would return early and leave the button held for
    // later tests.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    p.setModuleParameter (1, "level", 0.9f);
    p.recordUndoStep (false);
    EXPECT_TRUE (p.undoStack.empty());
    p.recordUndoStep (true); // undo and redo record even then
    EXPECT_EQ (p.undoStack.size(), 1u);
    p.setModuleParameter (1, "level", 0.1f);
    p.recordUndoStep (false);
    EXPECT_EQ (p.undoStack.size(), 1u);

    juce::ModifierKeys::currentModifiers = saved.withoutMouseButtons();
    // The edit to 0.1 was held back, not lost: the first record after release picks it up as the
    // second step.
    p.recordUndoStep (false);
    EXPECT_EQ (p.undoStack.size(), 2u);
    juce::ModifierKeys::currentModifiers = saved;
}

TEST (UndoHistory, ListsAreBoundedAndANewEditEmptiesRedo)
{
    P p;
    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.redo());

    const int a = p.addModule ("util.testedit", 0, 0);
    p.recordUndoStep (false);
    // Neighbouring values differ by 1/64, enough for each pass to record its own step. The 40
    // passes must stay above maxUndoSteps, or the limit is never reached.
    for (int i = 1; i <= 40; ++i)
    {
        p.setModuleParameter (a, "level", (float) i / 64.0f);
        p.recordUndoStep (false);
    }
    EXPECT_EQ (p.undoStack.size(), (size_t) P::maxUndoSteps);

    int undone = 0;
    while (p.undo())
        ++undone;
    // Of 40 steps only 32 can be undone, so 8 were dropped. The number is written out here and in
    // the redo counts below, so a new maxUndoSteps means changing them too.
    EXPECT_EQ (undone, 32);
    EXPECT_EQ (p.redoStack.size(), 32u);

    ASSERT_TRUE (p.redo());
    EXPECT_EQ (p.redoStack.size(), 31u);

    // After one redo, 31 steps are still waiting; recording a different edit must discard them
    // all.
    p.setModulePosition (a, 77, 77);
    p.recordUndoStep (false);
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_FALSE (p.redo());
}
