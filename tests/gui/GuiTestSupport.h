#pragma once

// A processor with its editor, the test-only module types of the editor tests
// and small helpers: captured alert boxes, synthetic mouse events and the
// draining of posted messages (never a wait on a timer).

#include "MessageWait.h"
#include "TestSupport.h"
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "editor/EditorAlerts.h"
#include "engine/AppSettings.h"
#include "modules/midi/PianoRollModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace brimvale::test
{
// A card whose extra content lends a 400 x 300 editor.
constexpr const char* lenderType = "util.test.lender";

inline bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// scripts/test always gives the tests a display and says so; a test that
// would skip for the want of one there fails, so a broken display is seen.
inline bool displayPromised() { return juce::SystemStats::getEnvironmentVariable ("BRIMVALE_REQUIRE_DISPLAY", {}) == "1"; }

// Skips the test without a display, or fails it where one was promised.
#define BRIMVALE_NEEDS_DISPLAY(why)                                  \
    if (! ::brimvale::test::haveDisplay())                           \
    {                                                                \
        if (::brimvale::test::displayPromised())                     \
            FAIL() << "no display, though one was promised: " << why; \
        GTEST_SKIP() << why;                                         \
    }

struct Alert
{
    juce::String title, message;
};

// Catches every message box while it lives.
struct CapturedAlerts
{
    CapturedAlerts()
    {
        editor::setAlertInterceptor ([this] (const juce::String& t, const juce::String& m) {
            alerts.push_back ({ t, m });
        });
    }
    ~CapturedAlerts() { editor::setAlertInterceptor (nullptr); }
    std::vector<Alert> alerts;
};

// A processor (prepared, as a host would) and its editor, in a settings
// folder of their own.
struct EditorRig
{
    // `standalone`: the processor believes it runs in the standalone program.
    explicit EditorRig (bool effect = false, bool openEditor = true, bool standalone = false)
    {
        previousFolder = platform::getUserAppDataFolder();
        platform::setUserAppDataFolderOverride (temp.folder);
        if (standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<BrimvaleZuzaderAudioProcessor> (effect);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->prepareToPlay (48000.0, 512);
        if (openEditor)
            open();
    }

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
        drainMessages();
        platform::setUserAppDataFolderOverride (previousFolder);
    }

    BrimvaleZuzaderAudioProcessorEditor& open()
    {
        editor.reset();
        editor.reset (dynamic_cast<BrimvaleZuzaderAudioProcessorEditor*> (processor->createEditor()));
        return *editor;
    }

    BrimvaleZuzaderAudioProcessor& p() { return *processor; }
    BrimvaleZuzaderAudioProcessorEditor& e() { return *editor; }

    // The patch as its signature says it.
    juce::String signature() const { return processor->getPatchSignature(); }

    TemporaryFolder temp;
    juce::File previousFolder;
    std::unique_ptr<BrimvaleZuzaderAudioProcessor> processor;
    std::unique_ptr<BrimvaleZuzaderAudioProcessorEditor> editor;
};

// A sub-instrument's processor with its own editor open, for its editor's
// tests; the editor can be rebuilt over the same processor.
template <typename Processor, typename Editor>
struct InstrumentEditorRig
{
    InstrumentEditorRig() { open(); }
    ~InstrumentEditorRig() { close(); }

    void rebuild()
    {
        close();
        open();
    }

    Processor processor;
    std::unique_ptr<Editor> editor;

private:
    void open() { editor = std::make_unique<Editor> (processor); }
    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
};

// A Piano Roll holding one note (or none), `bars` long at `tempo`.
inline int addPianoRoll (BrimvaleZuzaderAudioProcessor& p, float tempo, float bars, bool withNotes = true)
{
    const int id = p.addModule ("util.pianoroll", 40, 300);
    p.setModuleParameter (id, "tempo", tempo);
    p.setModuleParameter (id, "bars", bars);
    if (withNotes)
        if (auto* roll = dynamic_cast<PianoRollModule*> (p.findModule (id)->module.get()))
            roll->setNotes ({ PianoRollNote { 0.0, 1.0, 60, 0.8f } });
    return id;
}

// A card of `typeId` opened in the full-size view draws itself there (more
// than three colours) and gives the view back.
inline void expectFullSizeViewShows (const char* typeId)
{
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule (typeId, 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// Puts the Theme's palettes and style switches back as they were when it was made.
struct ThemeGuard
{
    ThemeGuard() : saved (Theme::get().colours), savedGlass (Theme::get().glassColours)
    {
        auto& t = Theme::get();
        skeuo = t.skeuomorphic;
        glassOn = t.glass;
    }
    ~ThemeGuard()
    {
        auto& t = Theme::get();
        t.colours = saved;
        t.glassColours = savedGlass;
        t.skeuomorphic = skeuo;
        t.glass = glassOn;
    }
    std::array<juce::Colour, numThemeColours> saved, savedGlass;
    bool skeuo = false, glassOn = false;
};

// A mouse event from the main mouse source, as if at `position` in `component`.
inline juce::MouseEvent
mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
            juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
            float pressure = juce::MouseInputSource::defaultPressure, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, pressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, downAt, now, 1, dragged);
}

// The first component of type T in c's tree (c itself first), or null.
template <typename T>
T* findChild (juce::Component& c)
{
    if (auto* t = dynamic_cast<T*> (&c))
        return t;
    for (auto* child : c.getChildren())
        if (auto* t = findChild<T> (*child))
            return t;
    return nullptr;
}

// The text button reading `text` in c's tree, or null.
inline juce::TextButton* buttonNamed (juce::Component& c, const juce::String& text)
{
    if (auto* b = dynamic_cast<juce::TextButton*> (&c); b != nullptr && b->getButtonText() == text)
        return b;
    for (auto* child : c.getChildren())
        if (auto* b = buttonNamed (*child, text))
            return b;
    return nullptr;
}

// The topmost window of type T on the desktop (named `name` when one is
// given), or null.
template <typename T>
T* onDesktop (const juce::String& name = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* t = dynamic_cast<T*> (desktop.getComponent (i)))
            if (name.isEmpty() || t->getName() == name)
                return t;
    return nullptr;
}
// The text of the message box titled `title` that is open once the queued
// messages ran, after closing it; empty when none is open (as it never is
// without a display).
inline juce::String closeMessageBox (const juce::String& title)
{
    drainMessages();
    auto* box = onDesktop<juce::AlertWindow> (title);
    if (box == nullptr)
        return {};
    const juce::String text = box->getDescription();
    box->exitModalState (0);
    drainMessages();
    return text;
}
} // namespace brimvale::test
