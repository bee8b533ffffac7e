/*
 * Checks the header above the browser list: its layout, its click areas, the status line, the
 * search box and the title size. Most tests size a header, call its handlers or refreshStatus
 * directly and read its fields. The status line joins the text from a callback with the scale name
 * of a tuning master when one is running. That master is bound once per process, so the test that
 * needs it runs in a child process.
 */
#include "canvas/SidebarHeader.h"
#include "engine/Microtuning.h"
#include "engine/Theme.h"

#define BRIMVALE_FAKE_MTS_MASTER_NAME ""
#define BRIMVALE_FAKE_MTS_PARTIAL_NAME ""
#include "FakeMtsMasterControl.h"

#include <gtest/gtest.h>

TEST (SidebarHeader, LayoutOfTheThreeBands)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> mpe, search, status, zoom, logo;
    };
    // In the first case the sides are inset by 10 px, leaving 210. The bottom row starts at 96 - 5
    // - 22 = 69, and the search box gets 210 - 46 - 6 = 158. The status line ends 4 px above that
    // row, and the logo fills the 44 px from 5 to 49. The zoom area is the right-hand 44 px of the
    // status line. It keeps that width in a 40 px header, so its left edge goes to 30 - 44 = -14
    // there, while the search box shrinks to 0.
    const Case cases[] = {
        { 230,
          96,
          { 174, 69, 46, 22 },
          { 10, 69, 158, 22 },
          { 10, 49, 210, 16 },
          { 176, 49, 44, 16 },
          { 10, 5, 210, 44 } },
        // Shorter than 11 px: the bottom row starts at 5 - rh and every size stays non-negative.
        { 230, 8, { 174, 5, 46, 0 }, { 10, 5, 158, 0 }, { 10, 5, 210, 0 }, { 176, 5, 44, 0 }, { 10, 5, 210, 0 } },
        { 230, 14, { 174, 5, 46, 4 }, { 10, 5, 158, 4 }, { 10, 5, 210, 0 }, { 176, 5, 44, 0 }, { 10, 5, 210, 0 } },
        { 40, 60, { 10, 33, 20, 22 }, { 10, 33, 0, 22 }, { 10, 13, 20, 16 }, { -14, 13, 44, 16 }, { 10, 5, 20, 8 } },
    };
    for (auto& c : cases)
    {
        SidebarHeader header;
        // setSize lays the header out before it returns, so the bounds can be read straight away.
        header.setSize (c.w, c.h);
        EXPECT_EQ (header.mpeButton.getBounds(), c.mpe) << c.w << "x" << c.h;
        EXPECT_EQ (header.searchBox.getBounds(), c.search) << c.w << "x" << c.h;
        EXPECT_EQ (header.getStatusArea(), c.status) << c.w << "x" << c.h;
        EXPECT_EQ (header.getZoomArea(), c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ (header.getLogoArea(), c.logo) << c.w << "x" << c.h;
    }
}

TEST (SidebarHeader, ClicksOnLogoAndZoomOnly)
{
    SidebarHeader header;
    header.setSize (230, 96);
    int logo = 0, zoom = 0;
    header.onLogoClicked = [&] { ++logo; };
    header.onZoomClicked = [&] { ++zoom; };
    header.handleClick (header.getLogoArea().getCentre());
    header.handleClick (header.getZoomArea().getCentre());
    // The zoom area lies inside the status line, so x = 20 is chosen to hit the line well left of
    // the zoom's start at 176.
    header.handleClick ({ 20, header.getStatusArea().getCentreY() }); // the status text
    header.handleClick ({ 2, 2 });
    EXPECT_EQ (logo, 1);
    EXPECT_EQ (zoom, 1);
}

TEST (SidebarHeader, StatusLineWithoutATuningMaster)
{
    // This needs a process in which no master was bound, which holds because the test below binds
    // it in its child.
    SidebarHeader header;
    header.setSize (230, 96);
    header.refreshStatus();
    EXPECT_TRUE (header.statusText.isEmpty()); // nothing to ask yet
    juce::String name ("Init");
    header.getStatusText = [&] { return name; };
    header.refreshStatus();
    EXPECT_EQ (header.statusText, "Init");
    name = "Bells";
    // The header fetches the text when asked to refresh, so a changed name shows up after this
    // call.
    header.refreshStatus();
    EXPECT_EQ (header.statusText, "Bells");
}

// The shared tuning binding is made once per process: a child process of its
// own binds the stand-in master.
TEST (SidebarHeaderDeathTest, StatusLineNamesTheMasterAndItsScale)
{
    // In this style the child runs the test program anew instead of continuing from a fork, so it
    // starts with no binding made.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // A failed EXPECT in the child would not reach the parent, so the results are gathered in ok
    // and passed on as the exit code. The long name tests two limits at once: 900 bytes exceed the
    // cap, and 0xff as well as 0xc3 followed by a plain x are invalid UTF-8.
    EXPECT_EXIT (
        {
            brimvale::test::FakeMaster fake (BRIMVALE_FAKE_MTS_MASTER_PATH);
            bool ok = fake.ready() && setMtsLibraryPath (BRIMVALE_FAKE_MTS_MASTER_PATH);
            fake.setRunning (true);
            const char name[] = "Bohlen-Pierce";
            fake.setScaleName (name, (int) sizeof (name) - 1);
            refreshMtsMaster();

            SidebarHeader header;
            header.getStatusText = [] { return juce::String ("Init"); };
            header.refreshStatus();
            ok = ok && header.statusText == "Init  -  MTS-ESP: Bohlen-Pierce";

            // A name from the other process is capped and decoded safely.
            std::string longName (900, 'x');
            longName[10] = (char) 0xff;
            longName[11] = (char) 0xc3;
            fake.setScaleName (longName.data(), (int) longName.size());
            header.refreshStatus();
            const auto prefix = juce::String ("Init  -  MTS-ESP: ");
            ok = ok && header.statusText.startsWith (prefix)
                 && header.statusText.length() <= prefix.length() + maxScaleNameBytes
                 && juce::CharPointer_UTF8::isValidString (header.statusText.toRawUTF8(), 100000);

            fake.setRunning (false);
            refreshMtsMaster();
            header.refreshStatus();
            ok = ok && header.statusText == "Init";
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (SidebarHeader, EscapeClearsTheSearchAndReportsIt)
{
    SidebarHeader header;
    header.setSize (230, 96);
    juce::StringArray reported;
    header.onSearchChanged = [&] (const juce::String& text) { reported.add (text); };
    header.searchBox.setText ("lfo", false);
    // setText was told to send no change message, so the handler is called by hand and "lfo" is
    // reported exactly once.
    header.searchBox.onTextChange();
    header.searchBox.onEscapeKey();
    EXPECT_TRUE (header.searchBox.getText().isEmpty());
    EXPECT_EQ (reported, juce::StringArray ({ "lfo", "" }));
    EXPECT_FALSE (header.searchBox.getWantsKeyboardFocus()); // never grabs keys until clicked
}

TEST (SidebarHeader, SearchBoxColourAndTheTitleSize)
{
    // Black is a case of its own: the rule for dark colours would give 0x21 in each channel.
    EXPECT_EQ (SidebarHeader::searchBoxColourFor (juce::Colour (0xff000000)).getARGB(), 0xff1e1c1au);
    // Bright: darkened by 1.12; dark: lightened by 1.15.
    EXPECT_EQ (SidebarHeader::searchBoxColourFor (juce::Colour (0xffe0e0e0)).getARGB(), 0xffc8c8c8u);
    // Lightening divides the distance to white: 255 - 32 = 223, 223 / 1.15 is about 194, and 255 -
    // 194 = 61, which is 0x3d.
    EXPECT_EQ (SidebarHeader::searchBoxColourFor (juce::Colour (0xff202020)).getARGB(), 0xff3d3d3du);

    auto& theme = Theme::get();
    const auto savedSidebar = theme.colours[(size_t) ThemeColour::sidebar];
    // Set before the header is built, since its box colour is checked right after construction.
    theme.colours[(size_t) ThemeColour::sidebar] = juce::Colour (0xff000000);
    {
        SidebarHeader header;
        EXPECT_EQ (header.searchBox.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff1e1c1au);
    }
    theme.colours[(size_t) ThemeColour::sidebar] = savedSidebar;

    SidebarHeader header;
    header.setSize (400, 96);
    EXPECT_FLOAT_EQ (header.titleFontSize(), 22.0f);
    float previous = 22.0f;
    for (int w = 300; w >= 40; w -= 20)
    {
        header.setSize (w, 96);
        const float s = header.titleFontSize();
        EXPECT_GT (s, 8.0f) << w;
        EXPECT_LE (s, previous) << w;
        EXPECT_FLOAT_EQ (s * 2.0f, std::round (s * 2.0f)) << w; // half-pixel steps
        previous = s;
    }
    // The loop would also accept a size that stayed at 22 throughout; this makes sure that it did
    // shrink.
    EXPECT_LT (previous, 22.0f);

    for (auto [glass, skeuo] :
         { std::make_pair (false, false), std::make_pair (true, false), std::make_pair (false, true) })
    {
        theme.glass = glass;
        theme.skeuomorphic = skeuo;
        header.setSize (230, 96);
        header.statusText = "A patch name long enough to need an ellipsis at the end";
        const auto image = header.createComponentSnapshot (header.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 230);
    }
    theme.glass = theme.skeuomorphic = false;
}
