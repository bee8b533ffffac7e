// The pitch lock filter's one-octave keyboard: a press switches the key under
// it, and a key that modulation has switched against its knob carries a dot.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/fx/PitchEQModule.h"

#include <gtest/gtest.h>

namespace pitch_lock_keyboard
{
using brimvale::test::mouseEvent;

// A keyboard 7 keys of 28 pixels wide and 46 high on a prepared module.
struct KeyboardRig
{
    KeyboardRig()
    {
        module->prepare (48000.0);
        keyboard = module->createExtraContentComponent();
        keyboard->setSize (196, 46);
    }

    float knob (int k) const { return module->getKnobValue ("nc" + juce::String (k)); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        keyboard->mouseDown (mouseEvent (*keyboard, at, at, mods));
    }

    // The keyboard drawn four times its size over mid grey.
    juce::Image picture() const
    {
        juce::Image image (juce::Image::ARGB, 196 * scale, 46 * scale, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff808080));
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        keyboard->paint (g);
        return image;
    }

    static constexpr int scale = 4;
    std::unique_ptr<brimvale::SynthModule> module = createModule (getModuleRegistry(), "fx.pitcheq");
    std::unique_ptr<juce::Component> keyboard;
};

// A key's place on the keyboard: its class, the white column or the white
// column the black key follows.
struct Key
{
    int pitchClass;
    bool black;
    int column;
};

// Where a press lands on the key, and the centre of its dot: (column + 0.5)
// keys across at 0.82 of the height on a white key, the middle of a black key
// at 0.3 of the height.
juce::Point<float> pressPoint (const Key& k)
{
    return k.black ? juce::Point<float> ((float) (k.column + 1) * 28.0f, 10.0f)
                   : juce::Point<float> (((float) k.column + 0.5f) * 28.0f, 40.0f);
}

juce::Point<float> dotCentre (const Key& k)
{
    // A black key's left edge is 0.31 keys before the boundary; its middle is the boundary.
    return k.black ? juce::Point<float> ((float) (k.column + 1) * 28.0f, 0.3f * 46.0f)
                   : juce::Point<float> ((float) k.column * 28.0f + 14.0f, 0.82f * 46.0f);
}

bool isPink (juce::Colour c)
{
    return std::abs (c.getRed() - 0xd9) < 12 && std::abs (c.getGreen() - 0x70) < 12
           && std::abs (c.getBlue() - 0xb0) < 12;
}
bool isWhitish (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }

// A dot of diameter 5 in the selected colour with a white ring: pink at its
// centre and white on its ring, which neither an unselected key (not pink)
// nor a selected one (not white) shows by itself.
bool showsDot (const juce::Image& image, const Key& k)
{
    const auto c = dotCentre (k) * (float) KeyboardRig::scale;
    const auto centre = image.getPixelAt ((int) c.x, (int) c.y);
    const auto ring = image.getPixelAt ((int) c.x, (int) (c.y - 2.5f * (float) KeyboardRig::scale));
    return isPink (centre) && isWhitish (ring);
}

TEST (PitchLockKeyboard, APressSwitchesTheKeyUnderItAndTheNextBlockBuildsIt)
{
    KeyboardRig rig;
    auto& eq = dynamic_cast<brimvale::PitchEQModule&> (*rig.module);
    const Key keys[] = { { 0, false, 0 }, { 4, false, 2 }, { 11, false, 6 },
                         { 1, true, 0 },  { 6, true, 3 },  { 10, true, 5 } };
    int mask = 0;
    for (const auto& k : keys)
    {
        SCOPED_TRACE ("class " + std::to_string (k.pitchClass));
        rig.press (pressPoint (k));
        EXPECT_EQ (rig.knob (k.pitchClass), 1.0f);
        mask |= 1 << k.pitchClass;
        eq.beginBlock();
        EXPECT_EQ (eq.getAppliedMask(), mask);
    }
    // Pressed again, off; a right-button press changes nothing.
    rig.press (pressPoint (keys[1]));
    EXPECT_EQ (rig.knob (4), 0.0f);
    rig.press (pressPoint (keys[1]), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.knob (4), 0.0f);
    eq.beginBlock();
    EXPECT_EQ (eq.getAppliedMask(), mask & ~(1 << 4));
    for (int k : { 2, 3, 5, 7, 8, 9 })
        EXPECT_EQ (rig.knob (k), 0.0f) << k;
}

TEST (PitchLockKeyboard, AKeyModulationSwitchedCarriesADotUntilItsKnobAgrees)
{
    KeyboardRig rig;
    auto& eq = dynamic_cast<brimvale::PitchEQModule&> (*rig.module);
    const Key g { 7, false, 4 }, fSharp { 6, true, 3 }, a { 9, false, 5 }, c { 0, false, 0 };
    const auto index = [&] (int k) { return (size_t) rig.module->findParamIndex ("nc" + juce::String (k)); };

    // G and F# switched on by a cable while their knobs are 0; A switched off
    // by one while its knob is 1; C on by its knob alone.
    rig.module->modulation[index (7)] = 1.0f;
    rig.module->modulation[index (6)] = 1.0f;
    rig.module->setParameter ("nc9", 1.0f);
    rig.module->modulation[index (9)] = -1.0f;
    rig.module->setParameter ("nc0", 1.0f);
    eq.beginBlock();
    ASSERT_EQ (eq.getAppliedMask(), (1 << 7) | (1 << 6) | (1 << 0));

    auto image = rig.picture();
    EXPECT_TRUE (showsDot (image, g));
    EXPECT_TRUE (showsDot (image, fSharp));
    EXPECT_TRUE (showsDot (image, a));
    EXPECT_FALSE (showsDot (image, c));
    // The switched key itself still shows its knob: G unselected, A selected.
    const auto gBody = image.getPixelAt (((int) (4.5f * 28.0f)) * KeyboardRig::scale, 20 * KeyboardRig::scale);
    EXPECT_TRUE (isWhitish (gBody)) << gBody.toDisplayString (true);
    const auto aBody = image.getPixelAt (((int) (5.5f * 28.0f)) * KeyboardRig::scale, 20 * KeyboardRig::scale);
    EXPECT_TRUE (isPink (aBody)) << aBody.toDisplayString (true);

    // A press sets G's knob to 1: the key now agrees with what runs, no dot.
    rig.press (pressPoint (g));
    EXPECT_EQ (rig.knob (7), 1.0f);
    eq.beginBlock();
    image = rig.picture();
    EXPECT_FALSE (showsDot (image, g));
    EXPECT_TRUE (showsDot (image, fSharp));

    // Once the module is gone the keyboard does nothing and draws no key.
    rig.module.reset();
    rig.press (pressPoint (c));
    EXPECT_TRUE (dynamic_cast<brimvale::CustomParamCableTargets&> (*rig.keyboard).paramAt ({ 14, 40 }).isEmpty());
}
} // namespace pitch_lock_keyboard
