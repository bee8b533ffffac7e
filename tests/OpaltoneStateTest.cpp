// Opaltone's saved state in its three forms. The tree form is written here
// from its table of properties (not by the processor under test) and must
// restore the voice, the selection, the user bank and every effect and
// function value; the fixed layout of the earliest states and the element of
// the states this project wrote before the tree must still restore as they
// did. Damaged states change nothing, and a stored file path is read only
// when the user chose that file on this computer.

#include "OpaltoneTestFirmware.h"
#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/PatchFiles.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using brvl_opaltone::OPLTAudioProcessor;
using brvl_opaltone::Vced;
namespace oplt = brvl_opaltone::oplt;

using opaltone_test::play;

namespace opaltone_state_test
{
constexpr double sampleRate = 48000.0;
using Values = std::vector<std::pair<const char*, double>>;

// JUCE's own encoding, not standard Base64: the byte count in decimal, a dot, then the data in
// JUCE's alphabet. A 155-byte voice therefore starts with "155.", which the damaged states further
// down rely on.
juce::String base64Of (const void* data, size_t size) { return juce::MemoryBlock (data, size).toBase64Encoding(); }

// Every effect and function parameter with a value that is not its default.
const Values fxValues = {
    { "fxChorusOn", 1 },          { "fxChorusRate", 2.5 },      { "fxChorusDepth", 61.2 },
    { "fxChorusDelay", 12.3 },    { "fxChorusSpread", 80 },     { "fxChorusMix", 44.4 },
    { "fxChorusVoices", 4 },      { "fxDelayOn", 1 },           { "fxDelayTimeL", 480 },
    { "fxDelayTimeR", 720 },      { "fxDelayFeedback", 0.455 }, { "fxDelayHighPass", 350 },
    { "fxDelayMix", 22.5 },       { "fxDelaySelfFeedback", 1 }, { "fxPhaserOn", 1 },
    { "fxPhaserRate", 1.25 },     { "fxPhaserDepth", 70 },      { "fxPhaserCentre", 1500 },
    { "fxPhaserFeedback", 35.5 }, { "fxPhaserMix", 60 },        { "fxPhaserStages", 3 },
    { "fxReverbOn", 1 },          { "fxReverbSize", 2.5 },      { "fxReverbFeedback", 0.85 },
    { "fxReverbDamping", 55.5 },  { "fxReverbModRate", 0.75 },  { "fxReverbModDepth", 12.5 },
    { "fxReverbFreeze", 1 },      { "fxReverbMix", 28 },        { "fxChordOn", 1 },
    { "fxChordNote1", -12 },      { "fxChordNote2", 4 },        { "fxChordNote3", 7 },
    { "fxChordNote4", -5 },       { "fxChordNote5", 19 },       { "fxChordNote6", 24 },
    { "fxChordSustain", 1 },
};
// A new parameter whose id starts with "fn" needs a row here, and one that starts with "fx" needs
// a row in the table above; the first test fails otherwise. The channel in this table also decides
// which note a restored instance answers to.
const Values fnValues = {
    { "fnMasterTune", -77 },  { "fnPolyMono", 1 },     { "fnPortaMode", 1 },    { "fnPortaTime", 42 },
    { "fnPbRange", 7 },       { "fnMwRange", 55 },     { "fnMwPitch", 0 },      { "fnMwAmp", 1 },
    { "fnMwEgBias", 1 },      { "fnFcRange", 12 },     { "fnFcPitch", 1 },      { "fnFcAmp", 1 },
    { "fnFcEgBias", 1 },      { "fnBcRange", 33 },     { "fnBcPitch", 1 },      { "fnBcAmp", 1 },
    { "fnBcEgBias", 1 },      { "fnAtRange", 77 },     { "fnAtPitch", 1 },      { "fnAtAmp", 1 },
    { "fnAtEgBias", 1 },      { "fnMidiChannel", 5 },  { "fnMemProtect", 1 },   { "fnDcBlock", 1.25 },
    { "fnMasterVolume", -4.5 }, { "fnPbStep", 3 },     { "fnPortaGliss", 1 },
};

// The state's tree, property by property as the saved form lays it out.
struct TreeState
{
    int bank = 0, prog = 0;
    bool userActive = false;
    // The optional fields tell a property that is absent from one that is present but empty:
    // reset() leaves it out of the tree altogether.
    std::optional<juce::String> vced;
    std::optional<juce::String> userbank, userbankname;
    // An empty path is not written at all, so a state names a file only when a test sets one of
    // these.
    juce::String romPath, voicesPath;
    bool withFx = true, withFn = true;
    // Last changes to the tree, as a hand-edited state might carry them.
    std::function<void (juce::ValueTree&)> edit;

    // Builds the tree afresh on each call and wraps its XML in the binary form that
    // getXmlFromBinary reads. Nothing is checked on the way, so a test can write values the
    // processor itself would not save.
    juce::MemoryBlock bytes() const
    {
        juce::ValueTree t ("OPLTSTATE");
        t.setProperty ("bank", bank, nullptr);
        t.setProperty ("prog", prog, nullptr);
        t.setProperty ("userActive", userActive, nullptr);
        if (vced)
            t.setProperty ("vced", *vced, nullptr);
        if (userbank)
            t.setProperty ("userbank", *userbank, nullptr);
        if (userbankname)
            t.setProperty ("userbankname", *userbankname, nullptr);
        if (romPath.isNotEmpty())
            t.setProperty ("romPath", romPath, nullptr);
        if (voicesPath.isNotEmpty())
            t.setProperty ("voicesPath", voicesPath, nullptr);
        // The lambda takes any range of id and value pairs. Each parameter becomes a property of
        // the child, named by its id and holding the plain value, not one scaled to 0..1.
        const auto child = [&t] (const char* type, const auto& values) {
            juce::ValueTree c (type);
            for (const auto& [id, value] : values)
                c.setProperty (id, value, nullptr);
            t.appendChild (c, nullptr);
        };
        if (withFx)
            child ("FX", fxValues);
        if (withFn)
            child ("FN", fnValues);
        // Runs after FX and FN are appended, so that an edit can find both children by name and
        // change what they hold.
        if (edit)
            edit (t);
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (*t.createXml(), b);
        return b;
    }
};

// Starter voice 5 with a name of its own and three edits.
Vced edgedVoice()
{
    // The index counts from 0, so 4 is the fifth voice. The edited bytes have to stay inside their
    // ranges: restoring holds byte 134 to 31, for example, and a value above that would come back
    // changed and break every comparison with this voice.
    auto v = oplt::voiceFromBank (oplt::starterBank(), 4);
    v[134] = 17;
    v[16] = 63;
    v[144] = 30;
    oplt::setVoiceName (v, "EDGED BASS");
    return v;
}

// 32 voices in their ranges: the starter bank's, each with its own name.
std::array<Vced, 32> namedVoices (const char* stem)
{
    // Slots are filled in reverse order: slot 0 takes starter voice 31 and slot 31 takes voice 0.
    // No slot keeps the starter voice of its own number, so a restored bank that was really the
    // starter bank would not compare equal.
    std::array<Vced, 32> voices;
    for (int v = 0; v < 32; ++v)
    {
        voices[(size_t) v] = oplt::voiceFromBank (oplt::starterBank(), 31 - v);
        // The padding applies to the number alone, before the stem is put in front. With the stem
        // "PART ", index 7 gives "PART 08", the name the first test looks for under program 7.
        oplt::setVoiceName (voices[(size_t) v], stem + juce::String (v + 1).paddedLeft ('0', 2));
    }
    return voices;
}

oplt::Bank packed (const std::array<Vced, 32>& voices)
{
    // Each packed voice takes 128 bytes, so voice v starts at 128 * v, the last one at 3968, and
    // the whole bank is 4096 bytes.
    oplt::Bank b;
    for (int v = 0; v < 32; ++v)
        oplt::packVoice (voices[(size_t) v], b.data() + 128 * v);
    return b;
}

// The common starting point of the tree tests: every optional property but the two file paths is
// set, and the selection is neither at 0 nor at its upper limit. Tests change a copy of it before
// they call bytes().
TreeState fullTreeState()
{
    TreeState s;
    s.bank = 5;
    s.prog = 7;
    s.userActive = true;
    const auto voice = edgedVoice();
    s.vced = base64Of (voice.data(), voice.size());
    const auto bank = packed (namedVoices ("PART "));
    s.userbank = base64Of (bank.data(), bank.size());
    s.userbankname = "Part Bank";
    return s;
}

// Reads the value in the parameter's own units, such as 480 for a delay time. The id must exist,
// as JUCE returns a null pointer for an unknown one and this reads through it.
float rawOf (OPLTAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

juce::MemoryBlock savedState (OPLTAudioProcessor& p) { return opaltone_test::stateOf (p); }

void restore (OPLTAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

const std::vector<juce::MidiMessage> aNote { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) };
// The tree's instrument receives on channel 5 alone.
const std::vector<juce::MidiMessage> aNoteOnFive { juce::MidiMessage::noteOn (5, 64, (juce::uint8) 90) };
} // namespace opaltone_state_test

using namespace opaltone_state_test;

// Checks the tables against the processor first, because the value comparisons below prove nothing
// about a parameter that has no row.
TEST (OpaltoneState, TheTreeRestoresVoiceSelectionUserBankAndEveryParameter)
{
    // The tables above name every effect and function parameter there is.
    OPLTAudioProcessor p;
    // Counts the parameters found in a table. The check inside the loop catches a parameter
    // without a row; the total catches a row whose parameter is gone, which the loop alone would
    // never notice.
    int named = 0;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const auto id = ranged->getParameterID();
            if (! id.startsWith ("fx") && ! id.startsWith ("fn"))
                continue;
            const auto& table = id.startsWith ("fx") ? fxValues : fnValues;
            // The comparison is between a juce::String and a C string, so it compares the text and
            // not the pointers.
            const bool listed = std::any_of (table.begin(), table.end(),
                                             [&id] (const auto& row) { return id == row.first; });
            EXPECT_TRUE (listed) << id;
            named += listed ? 1 : 0;
        }
    // 37 rows of effects and 27 of functions. Both numbers change together with the tables.
    EXPECT_EQ (named, 37 + 27);

    restore (p, fullTreeState().bytes());
    EXPECT_EQ (p.getEditedVced(), edgedVoice());
    EXPECT_EQ (p.getBankIndex(), 5);
    EXPECT_EQ (p.getSelectedBankVoice(), 7);
    EXPECT_TRUE (p.hasUserBank());
    EXPECT_TRUE (p.isUserBankActive());
    EXPECT_EQ (p.getBankName(), "Part Bank");
    EXPECT_EQ (p.getBank(), namedVoices ("PART "));
    // Programs count from 0 while the names count from 1, hence "PART 08" for program 7.
    EXPECT_EQ (p.getProgramName (7), "PART 08") << "the user bank is the one that plays";
    // The tolerance grows with the value: 1500 may be off by 0.15, while 0.455 may be off by
    // 0.0001. Parameters are held as floats, so a decimal such as 0.455 cannot match its double
    // exactly.
    for (const auto* table : { &fxValues, &fnValues })
        for (const auto& [id, value] : *table)
            EXPECT_NEAR (rawOf (p, id), value, 1.0e-4 * std::max (1.0, std::abs (value))) << id;

    // Saved again and restored, bit for bit, with the same sound.
    const auto saved = savedState (p);
    // A second, new instance, so that a value the state fails to carry shows up as a default
    // instead of being covered by what the first one already held.
    OPLTAudioProcessor again;
    restore (again, saved);
    EXPECT_EQ (savedState (again), saved);
    p.prepareToPlay (sampleRate, 32);
    again.prepareToPlay (sampleRate, 32);
    const auto sound = play (p, aNoteOnFive, 4800);
    // Two silent outputs would also be equal. This makes sure there is something to hear before
    // the comparison below counts for anything.
    EXPECT_GT (brimvale::test::peakOf (sound), 0.01f);
    EXPECT_EQ (play (again, aNoteOnFive, 4800), sound);
}

TEST (OpaltoneState, TheTreesMissingAndOddPropertiesHaveTheirRules)
{
    // Each case changes the full state before it is turned into bytes, and its check looks at the
    // processor after the restore. The text goes into the trace, so a failure names its case.
    struct Case
    {
        const char* what;
        std::function<void (TreeState&)> change;
        std::function<void (OPLTAudioProcessor&)> check;
    };
    const Case cases[] = {
        { "a user bank without a name is USER", [] (TreeState& s) { s.userbankname.reset(); },
          [] (OPLTAudioProcessor& p) { EXPECT_EQ (p.getBankName(), "USER"); } },
        { "the user bank active without one: none plays", [] (TreeState& s) { s.userbank.reset(); },
          [] (OPLTAudioProcessor& p) {
              // The tree still says userActive here; the missing bank has to win over the flag.
              EXPECT_FALSE (p.hasUserBank());
              EXPECT_FALSE (p.isUserBankActive());
              EXPECT_EQ (p.getEditedVced(), edgedVoice());
              // The program box and the arrows still choose voices: active
              // with no bank, every choice would go to a bank that is not there.
              p.selectProgram (3);
              EXPECT_EQ (p.getSelectedBankVoice(), 3);
          } },
        { "a user bank a byte short is none; the rest restores",
          [] (TreeState& s) {
              // The text is encoded from 4095 bytes and is well formed in itself, with a matching
              // count in front. Only the decoded length is wrong, so this tests the length check
              // and not the decoder.
              const auto bank = packed (namedVoices ("CUT "));
              s.userbank = base64Of (bank.data(), bank.size() - 1);
          },
          [] (OPLTAudioProcessor& p) {
              EXPECT_FALSE (p.hasUserBank());
              EXPECT_FALSE (p.isUserBankActive());
              EXPECT_EQ (p.getSelectedBankVoice(), 7);
              EXPECT_EQ (p.getEditedVced(), edgedVoice());
          } },
        { "selection above its range is held to it",
          [] (TreeState& s) {
              // Both numbers lie above the highest valid index: 99 is held to bank 8 and 40 to
              // voice 31, the last of 32.
              s.bank = 99;
              s.prog = 40;
          },
          [] (OPLTAudioProcessor& p) {
              EXPECT_EQ (p.getBankIndex(), 8);
              EXPECT_EQ (p.getSelectedBankVoice(), 31);
          } },
        { "selection below its range is held to it",
          [] (TreeState& s) {
              s.bank = -2;
              s.prog = -1;
          },
          [] (OPLTAudioProcessor& p) {
              EXPECT_EQ (p.getBankIndex(), 0);
              EXPECT_EQ (p.getSelectedBankVoice(), 0);
          } },
        { "a longer voice gives its first 155 bytes",
          [] (TreeState& s) {
              const auto voice = edgedVoice();
              // Five bytes of 0x7f follow the voice, 160 in all. If any of them were read into the
              // voice, or the length were required to be exact, the comparison with the edited
              // voice would fail.
              auto bytes = std::vector<juce::uint8> (voice.begin(), voice.end());
              bytes.insert (bytes.end(), 5, 0x7f);
              s.vced = base64Of (bytes.data(), bytes.size());
          },
          [] (OPLTAudioProcessor& p) { EXPECT_EQ (p.getEditedVced(), edgedVoice()); } },
        { "without FX the effects keep their values", [] (TreeState& s) { s.withFx = false; },
          [] (OPLTAudioProcessor& p) {
              // 11 is what the loop below sets before the restore, not a default and not the 22.5
              // of the table. The function value 7 shows that FN was still read although FX is
              // missing.
              EXPECT_EQ (rawOf (p, "fxDelayMix"), 11.0f);
              EXPECT_EQ (rawOf (p, "fxChorusOn"), 0.0f);
              EXPECT_EQ (rawOf (p, "fnPbRange"), 7.0f);
          } },
        { "values stored as text read as their numbers, 0 without one; not finite ones keep theirs",
          [] (TreeState& s) {
              s.edit = [] (juce::ValueTree& t) {
                  // Three kinds of text: "none" has no number and reads as 0, "nan" is not finite
                  // and leaves the parameter alone, and " 5 semitones" reads as 5, past the
                  // leading blank and up to the first letter.
                  t.getChildWithName ("FX").setProperty ("fxDelayMix", "none", nullptr);
                  t.getChildWithName ("FX").setProperty ("fxReverbMix", "nan", nullptr);
                  t.getChildWithName ("FN").setProperty ("fnPbRange", " 5 semitones", nullptr);
              };
          },
          [] (OPLTAudioProcessor& p) {
              EXPECT_EQ (rawOf (p, "fxDelayMix"), 0.0f);
              // The loop below does not touch this parameter, so 35 is simply what a new instance
              // holds, while the table would have given 28.
              EXPECT_EQ (rawOf (p, "fxReverbMix"), 35.0f) << "the value it had";
              EXPECT_EQ (rawOf (p, "fnPbRange"), 5.0f);
          } },
        { "without FN the functions keep theirs", [] (TreeState& s) { s.withFn = false; },
          [] (OPLTAudioProcessor& p) {
              // The reverse of the FX case: 11 stays from before the restore, and the delay mix
              // has moved from 11 to the state's 22.5.
              EXPECT_EQ (rawOf (p, "fnPbRange"), 11.0f);
              EXPECT_NEAR (rawOf (p, "fxDelayMix"), 22.5f, 1.0e-4f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OPLTAudioProcessor p;
        // Both parameters start at 11, which differs from their table values of 22.5 and 7. A
        // check can then tell a value that was kept from one that was restored.
        for (const auto& [id, raw] : { std::pair<const char*, float> { "fxDelayMix", 11.0f }, { "fnPbRange", 11.0f } })
        {
            auto* param = p.getParameterTree().getParameter (id);
            // setValueNotifyingHost expects a value from 0 to 1, so the plain 11 is converted by
            // the parameter's own range first.
            param->setValueNotifyingHost (param->convertTo0to1 (raw));
        }
        auto state = fullTreeState();
        c.change (state);
        restore (p, state.bytes());
        c.check (p);
        // Whatever it held, what it saves reads back to itself.
        const auto saved = savedState (p);
        OPLTAudioProcessor q;
        restore (q, saved);
        EXPECT_EQ (savedState (q), saved);
    }
}

TEST (OpaltoneState, TheFixedLayoutRestoresTheVoiceAndItsIndexes)
{
    const auto voice = edgedVoice();
    // Builds the layout by hand: 4 bytes of magic and 155 of voice make 159; two 32-bit indexes,
    // bank first, bring it to 167. Without indexes the block simply ends after the voice.
    const auto fixed = [&voice] (std::optional<std::pair<int, int>> indexes, const char* magic = "TLPO") {
        juce::MemoryBlock b (magic, 4);
        b.append (voice.data(), voice.size());
        if (indexes)
            for (const int v : { indexes->first, indexes->second })
            {
                // Indexes are stored with the low byte first on any machine. A negative one keeps
                // its bit pattern: -4 is stored as 0xFFFFFFFC and has to be read back as signed to
                // be held to 0 instead of the upper limit.
                const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) v);
                b.append (&le, 4);
            }
        return b;
    };
    // Gives each check an instance whose selection and reverb switch are not as a new one has
    // them, so that "stays as it was" can be told from "went back to its default".
    const auto prepared = [] {
        auto p = std::make_unique<OPLTAudioProcessor>();
        p->selectBankVoice (0, 3);
        auto* reverb = p->getParameterTree().getParameter ("fxReverbOn");
        reverb->setValueNotifyingHost (1.0f);
        return p;
    };

    // 159 bytes: the voice alone; the selection and the parameters stay.
    auto p = prepared();
    const auto short159 = fixed ({});
    ASSERT_EQ (short159.getSize(), 159u);
    restore (*p, short159);
    EXPECT_EQ (p->getEditedVced(), voice);
    // The edited voice has been replaced, yet the selection still points at slot 3: a state of
    // this length says nothing about where its voice came from.
    EXPECT_EQ (p->getSelectedBankVoice(), 3);
    EXPECT_EQ (rawOf (*p, "fxReverbOn"), 1.0f);

    // 167 bytes: also the bank and voice index, held to their ranges.
    const struct
    {
        // In order: indexes inside their ranges, above them and below them. Bank 12 is held to 8
        // and slot 40 to 31.
        int bank, slot, wantBank, wantSlot;
    } indexCases[] = { { 8, 12, 8, 12 }, { 12, 40, 8, 31 }, { -4, -1, 0, 0 } };
    for (const auto& c : indexCases)
    {
        auto q = prepared();
        const auto full = fixed (std::make_pair (c.bank, c.slot));
        ASSERT_EQ (full.getSize(), 167u);
        restore (*q, full);
        EXPECT_EQ (q->getEditedVced(), voice) << c.bank;
        EXPECT_EQ (q->getBankIndex(), c.wantBank);
        EXPECT_EQ (q->getSelectedBankVoice(), c.wantSlot);
        EXPECT_EQ (rawOf (*q, "fxReverbOn"), 1.0f);
    }

    // The layout holds no user bank flag: an instance that plays from its
    // user bank keeps doing so, with the indexes the state gives.
    auto withUserBank = prepared();
    // The import makes the instance play from a user bank. The content does not matter here, so
    // the starter bank serves.
    const auto dump = oplt::makeBankSysEx (oplt::starterBank());
    ASSERT_TRUE (withUserBank->importBankSysEx (dump.getData(), dump.getSize(), "Mine"));
    restore (*withUserBank, fixed (std::make_pair (2, 9)));
    EXPECT_TRUE (withUserBank->isUserBankActive());
    EXPECT_EQ (withUserBank->getBankIndex(), 2);
    EXPECT_EQ (withUserBank->getSelectedBankVoice(), 9);
    EXPECT_EQ (withUserBank->getEditedVced(), voice);

    // One byte short of a voice, or another magic: nothing changes.
    for (const auto& bytes : { juce::MemoryBlock (short159.getData(), 158), fixed ({}, "OPLT") })
    {
        auto r = prepared();
        // Comparing whole saved states covers the voice, the selection and the parameters at once,
        // with no need to list them.
        const auto before = savedState (*r);
        restore (*r, bytes);
        EXPECT_EQ (savedState (*r), before);
    }
}

namespace opaltone_state_test
{
// The "Opaltone" element the states of this project held before the tree:
// the voice, its edited copy and the user bank as hexadecimal text, the
// parameters that differed from a new instance's in "Params".
struct ElementState
{
    // The fields start out empty; earlierState() fills them with a state that restores. An empty
    // userBank leaves the attribute out, which is a form of its own and not the same as "none".
    juce::String bankName;
    int slot = 0, bankIndex = 0;
    juce::String userBank; // "", "active", "held" or "none"
    Vced voice {}, edited {};
    std::array<Vced, 32> bank {};
    std::vector<std::pair<juce::String, double>> params;
    std::function<void (juce::XmlElement&)> damage;

    // Writes the element in the order voice, edited copy, bank, parameters. The root and its Bank
    // child both use the tag "Voice", so a search by that name on the root finds the single voice
    // and not one of the bank's.
    juce::MemoryBlock bytes() const
    {
        // Group size 0 writes the digits without blanks, so a voice of 155 bytes becomes 310
        // characters.
        const auto hex = [] (const Vced& v) { return juce::String::toHexString (v.data(), (int) v.size(), 0); };
        juce::XmlElement root ("Opaltone");
        root.setAttribute ("version", 1);
        root.setAttribute ("bankName", bankName);
        root.setAttribute ("slot", slot);
        // Left out when it is 0, so a state without the attribute stands for bank 0.
        if (bankIndex != 0)
            root.setAttribute ("bankIndex", bankIndex);
        if (userBank.isNotEmpty())
            root.setAttribute ("userBank", userBank);
        root.createNewChildElement ("Voice")->addTextElement (hex (voice));
        root.createNewChildElement ("Edited")->addTextElement (hex (edited));
        auto* b = root.createNewChildElement ("Bank");
        for (const auto& v : bank)
            b->createNewChildElement ("Voice")->addTextElement (hex (v));
        if (! params.empty())
        {
            auto* e = root.createNewChildElement ("Params");
            for (const auto& [id, value] : params)
                e->setAttribute (id, value);
        }
        // Comes last, when every child is in place to be removed or changed.
        if (damage)
            damage (root);
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (root, out);
        return out;
    }
};

ElementState earlierState()
{
    ElementState s;
    s.bankName = "Old Bank";
    s.slot = 4;
    s.bankIndex = 8;
    // The voice as it was selected, while edited holds the same starter voice with its changes.
    // Keeping the two different shows whether a restore mixes them up.
    s.voice = oplt::voiceFromBank (oplt::starterBank(), 4);
    s.edited = edgedVoice();
    s.bank = namedVoices ("OLD ");
    s.params = { { "fxDelayOn", 1.0 }, { "fnPbRange", 9.0 } };
    return s;
}
} // namespace opaltone_state_test

TEST (OpaltoneState, EarlierElementStatesRestoreAsBefore)
{
    // A named bank of its own plays; parameters it leaves out are at their defaults.
    const struct
    {
        // The last two columns say whether a user bank is held and whether it plays. An absent
        // attribute gives the same result as "active"; "held" keeps the bank without playing it.
        const char* what;
        juce::String userBank;
        bool held, active;
    } forms[] = {
        { "before banks were numbered", "", true, true },
        { "the user bank held", "held", true, false },
        { "the user bank playing", "active", true, true },
        { "no user bank", "none", false, false },
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.what);
        auto s = earlierState();
        s.userBank = form.userBank;
        OPLTAudioProcessor p;
        // Switched on before the restore and absent from the state's parameters, so it must go off
        // again. This is the opposite of a tree without FX, where the effects keep their values.
        auto* chorus = p.getParameterTree().getParameter ("fxChorusOn");
        chorus->setValueNotifyingHost (1.0f);
        restore (p, s.bytes());
        EXPECT_EQ (p.getEditedVced(), edgedVoice());
        EXPECT_EQ (p.getCurrentVoice(), s.voice);
        EXPECT_EQ (p.getSelectedBankVoice(), 4);
        EXPECT_EQ (p.getBankIndex(), 8);
        EXPECT_EQ (p.hasUserBank(), form.held);
        EXPECT_EQ (p.isUserBankActive(), form.active);
        // Holds for "none" as well: the name and the 32 voices come from the state even when they
        // do not count as a user bank.
        EXPECT_EQ (p.getBankName(), "Old Bank");
        EXPECT_EQ (p.getBank(), namedVoices ("OLD "));
        EXPECT_EQ (rawOf (p, "fxDelayOn"), 1.0f);
        EXPECT_EQ (rawOf (p, "fnPbRange"), 9.0f);
        EXPECT_EQ (rawOf (p, "fxChorusOn"), 0.0f) << "left out: its default";

        // Saved again it is a tree, which restores the same instrument.
        const auto saved = savedState (p);
        // Whatever form was read, saving writes the tree. The element form is only ever read.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("OPLTSTATE"));
        OPLTAudioProcessor q;
        restore (q, saved);
        EXPECT_EQ (q.getEditedVced(), p.getEditedVced());
        EXPECT_EQ (q.getSelectedBankVoice(), 4);
        EXPECT_EQ (q.hasUserBank(), form.held);
        EXPECT_EQ (q.isUserBankActive(), form.active);
        // Under "none" there is no user bank for the saved tree to carry, so the second instance's
        // voices are compared only where one is held.
        if (form.held)
            EXPECT_EQ (q.getBank(), p.getBank());
        EXPECT_EQ (savedState (q), saved);
        p.prepareToPlay (sampleRate, 32);
        q.prepareToPlay (sampleRate, 32);
        EXPECT_EQ (play (q, aNote, 4800), play (p, aNote, 4800));
    }

    // Damaged, it changes nothing.
    const std::function<void (juce::XmlElement&)> damages[] = {
        [] (juce::XmlElement& e) { e.removeChildElement (e.getChildByName ("Bank"), true); },
        [] (juce::XmlElement& e) {
            // Leaves 31 voices in the bank: a bank that is not complete makes the whole state
            // invalid, not just the missing slot.
            auto* b = e.getChildByName ("Bank");
            b->removeChildElement (b->getFirstChildElement(), true);
        },
        [] (juce::XmlElement& e) { e.getChildByName ("Voice")->deleteAllChildElements(); },
        [] (juce::XmlElement& e) {
            auto* v = e.getChildByName ("Edited");
            // The text is copied before its element is deleted. Two characters are then replaced
            // by "zz", which are not hexadecimal digits, so the length stays right and only the
            // content is wrong.
            const auto text = v->getAllSubText();
            v->deleteAllChildElements();
            v->addTextElement ("zz" + text.substring (2));
        },
    };
    // One instance takes all the damaged states in turn and is compared each time with the state
    // saved before the first. A partial restore by any of them would show at its index.
    OPLTAudioProcessor target;
    target.selectProgram (3);
    const auto before = savedState (target);
    for (size_t i = 0; i < std::size (damages); ++i)
    {
        auto s = earlierState();
        s.damage = damages[i];
        restore (target, s.bytes());
        EXPECT_EQ (savedState (target), before) << i;
    }
}

// Name bytes a bank's voices show as blanks (a control byte, 127) in an
// earlier state's bank and voice: what the processor then saves reads back
// to itself byte for byte.
TEST (OpaltoneState, AnEarlierStatesOddNameBytesSaveAsTheyReadBack)
{
    auto s = opaltone_state_test::earlierState();
    s.userBank = "held";
    for (auto* v : { &s.bank[16], &s.edited })
    {
        (*v)[148] = 127;
        (*v)[150] = 3;
    }
    const auto bytes = s.bytes();
    OPLTAudioProcessor p;
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    // The first save may differ from the state that was read in, as the odd bytes may be stored in
    // another form. What counts is that reading that save and saving again changes nothing more.
    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    EXPECT_TRUE (again == saved);
}

TEST (OpaltoneState, RoundTripsBitExactAndRefusesDamagedStates)
{
    OPLTAudioProcessor p;
    // The fixed seed gives the same bank on every run, so a failure can be repeated.
    juce::Random random (11);
    oplt::Bank bank;
    // Values stop at 127 because the data bytes of a SysEx message have only seven bits.
    for (auto& b : bank)
        b = (juce::uint8) random.nextInt (128);
    const auto dump = oplt::makeBankSysEx (bank);
    // The name contains characters that XML has to escape, so it comes back right only if both
    // writing and reading treat them properly.
    ASSERT_TRUE (p.importBankSysEx (dump.getData(), dump.getSize(), "Saved <&> \"bank\""));
    p.selectProgram (9);
    // The edits come after the selection, so that the voice being saved carries changes of its own
    // on top of the bank's voice.
    p.setVoiceParameter (135, 5);
    p.setVoiceParameter (146, 'Q');
    const auto saved = savedState (p);

    OPLTAudioProcessor restored;
    restore (restored, saved);
    EXPECT_EQ (savedState (restored), saved);
    EXPECT_EQ (restored.getBankName(), "Saved <&> \"bank\"");
    EXPECT_EQ (restored.getSelectedBankVoice(), 9);
    EXPECT_EQ (restored.getEditedVced(), p.getEditedVced());
    EXPECT_EQ (restored.getBank(), p.getBank());
    p.prepareToPlay (sampleRate, 32);
    restored.prepareToPlay (sampleRate, 32);
    EXPECT_EQ (play (restored, aNote, 4000), play (p, aNote, 4000)) << "the same sound, sample for sample";

    // Damaged states change nothing.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // Every variant starts from its own copy of the good state and changes one thing, so a refusal
    // can only be due to that change.
    const auto variant = [&] (const std::function<void (juce::XmlElement&)>& change) {
        auto copy = std::make_unique<juce::XmlElement> (*xml);
        change (*copy);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*copy, block);
        return block;
    };
    // An empty block, a foreign one, two cut short, then four with readable XML: another tag, no
    // voice, a voice whose count still says 155 while its first encoded character is gone, and a
    // count of thirteen digits, too large for 32 bits, with no data behind it.
    const juce::MemoryBlock damaged[] = {
        {},
        juce::MemoryBlock ("garbage", 7),
        { saved.getData(), saved.getSize() / 2 },
        { saved.getData(), saved.getSize() - 12 },
        variant ([] (juce::XmlElement& e) { e.setTagName ("Other"); }),
        variant ([] (juce::XmlElement& e) { e.removeAttribute ("vced"); }),
        variant ([] (juce::XmlElement& e) { e.setAttribute ("vced", "155." + e.getStringAttribute ("vced").substring (5)); }),
        variant ([] (juce::XmlElement& e) { e.setAttribute ("vced", "9999999999999."); }),
    };
    OPLTAudioProcessor target;
    target.selectProgram (3);
    const auto before = savedState (target);
    for (size_t i = 0; i < std::size (damaged); ++i)
    {
        restore (target, damaged[i]);
        EXPECT_EQ (savedState (target), before) << i;
    }

    // Values out of range are brought into range, not played as they stand.
    std::array<juce::uint8, 155> all;
    all.fill (0xff);
    // 155 bytes of 0xff have the right length and so are accepted, unlike the states above. Each
    // parameter is then held to its own limit: 31 for byte 134 and 99 for byte 0.
    restore (target, variant ([&all] (juce::XmlElement& e) { e.setAttribute ("vced", base64Of (all.data(), all.size())); }));
    EXPECT_EQ (target.getEditedVced()[134], 31);
    EXPECT_EQ (target.getEditedVced()[0], 99);
    target.prepareToPlay (sampleRate, 32);
    // The fatal form of the check stops at the first bad sample instead of reporting thousands of
    // them.
    for (float s : play (target, aNote, 4000))
        ASSERT_TRUE (std::isfinite (s));
}

TEST (OpaltoneState, AStoredPathIsReadOnlyWhenTheUserChoseItHere)
{
    brimvale::test::TemporaryFolder folder;
    const auto image = opaltonetest::testFirmware();
    // Returns the full path, the form in which states store it and in which the checks below
    // compare it.
    const auto write = [&folder] (const char* name, const void* data, size_t size) {
        const auto f = folder.folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (data, size));
        return f.getFullPathName();
    };
    // Files well past any cap of their own: a firmware image with a long
    // tail, and a voice file whose first 32768 bytes hold eight banks; only
    // those first bytes count.
    juce::MemoryBlock bigImage (image.data(), image.size());
    // The second argument fills the added bytes with zeros, so the tail after the image is the
    // same on every run.
    bigImage.setSize (100000, true);
    juce::MemoryBlock bigVoices;
    // 40 banks of 4096 bytes make 163840, five times the 32768 that count.
    for (int k = 0; k < 40; ++k)
        bigVoices.append (oplt::starterBank().data(), oplt::starterBank().size());
    const auto firmware = write ("their-opaltone.bin", bigImage.getData(), bigImage.getSize());
    const auto voices = write ("their-voices.bin", bigVoices.getData(), bigVoices.getSize());
    auto state = fullTreeState();
    state.romPath = firmware;
    state.voicesPath = voices;
    const auto bytes = state.bytes();

    // Named by a state made elsewhere: neither is read; both paths are kept
    // and saved again, and the rest of the state restores.
    OPLTAudioProcessor stranger;
    {
        // The load report says which, so the user can choose them again.
        StateNoteScope notes;
        // Both notes come from this single restore, the firmware's before the voice file's. The
        // scope closes right after, so later restores add nothing to it.
        restore (stranger, bytes);
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   "names a firmware image that was not chosen on this computer (" + firmware
                       + "); it was not read: choose it again to load it.\n"
                         "names a factory voice file that was not chosen on this computer ("
                       + voices + "); it was not read: choose it again to load it.");
    }
    EXPECT_FALSE (stranger.isRomLoaded());
    EXPECT_FALSE (stranger.getRomStore().hasFactoryVoices());
    // Without the firmware the instance falls back to its own engine, and the status says so.
    EXPECT_EQ (stranger.getStatusText(), "Native FM (no ROM)");
    EXPECT_EQ (stranger.getFirmwarePath(), firmware);
    EXPECT_EQ (stranger.getVoicesPath(), voices);
    EXPECT_EQ (stranger.getEditedVced(), edgedVoice());
    // The blocks returned by savedState live until the end of this statement, which is long
    // enough, since the parsed XML keeps nothing that points into them.
    const auto resaved = juce::AudioProcessor::getXmlFromBinary (savedState (stranger).getData(), (int) savedState (stranger).getSize());
    ASSERT_NE (resaved, nullptr);
    EXPECT_EQ (resaved->getStringAttribute ("romPath"), firmware);
    EXPECT_EQ (resaved->getStringAttribute ("voicesPath"), voices);

    // Once the user chose them here, a state naming them reads them, however
    // long the files are.
    OPLTAudioProcessor chooser;
    // Loading through these two calls is what marks the paths as chosen. The record is not tied to
    // one instance: another one, created further down, relies on it.
    juce::String error;
    ASSERT_TRUE (chooser.loadRomFromFile (firmware, error)) << error;
    ASSERT_TRUE (chooser.loadVoicesFile (bigVoices.getData(), 32768, voices, error)) << error;
    // A hundred files chosen since (banks, exports) do not push them out.
    for (int i = 0; i < 100; ++i)
        brvl_opaltone::rememberChosenFile (folder.folder.getChildFile ("bank " + juce::String (i) + ".syx").getFullPathName());
    OPLTAudioProcessor trusted;
    restore (trusted, bytes);
    EXPECT_TRUE (trusted.isRomLoaded());
    EXPECT_TRUE (trusted.getRomStore().hasFactoryVoices());
    // 32768 / 4096 = 8, although the file holds 40 banks.
    EXPECT_EQ (trusted.getRomStore().bankCount(), 8);
    EXPECT_EQ (trusted.getRomStore().bankName (0), "ROM1A");
    EXPECT_EQ (trusted.getFirmwarePath(), firmware);
    // The firmware boots in the background. Waiting here makes sure the emulator is ready before
    // the first samples are asked for, as the status check depends on it.
    trusted.getEngineHost().waitForBoot();
    chooser.getEngineHost().waitForBoot();
    trusted.prepareToPlay (sampleRate, 32);
    // Renders a little audio without any notes, so that the status is read from an instance that
    // has actually run.
    play (trusted, {}, 64);
    EXPECT_EQ (trusted.getStatusText(), "Emulator (firmware ROM)");

    // A firmware already loaded stays, and the state's path gives way to its own.
    const auto other = write ("mine.bin", image.data(), image.size());
    // The state's files count as chosen by now, so its firmware could be read. It is the image
    // already loaded that keeps it out.
    OPLTAudioProcessor holder;
    ASSERT_TRUE (holder.loadRomFromFile (other, error)) << error;
    restore (holder, bytes);
    EXPECT_EQ (holder.getRomStore().firmwarePath(), other);
    // The path given for saving follows the loaded image too, so a state saved from here names the
    // firmware that is really in use.
    EXPECT_EQ (holder.getFirmwarePath(), other);
    holder.getEngineHost().waitForBoot();
}
