// The rows of the generator table that stand apart from the categories:
// "Random" (any category or the FM voices), "DAW" (a fixed two-track
// arrangement) and "FM" (six-operator voices, built in or from SysEx files).

#include "generators/FmPatchBuilder.h"
#include "generators/PatchGenerators.h"
#include "generators/PatchSketch.h"

#include "engine/ModuleRegistry.h"

#include <map>

namespace brimvale::presets
{
namespace
{
// Also the key under which the ticked sub-category is stored. The menu, the builder and the status
// text all look it up with this constant, so they have to keep sharing it.
const juce::String fmGeneratorName = "FM";

std::map<juce::String, juce::String>& subCategoryChoices()
{
    // Created on first use and kept until the process ends, so the choice outlives any single
    // window or processor. A generator without an entry has no sub-category ticked.
    static std::map<juce::String, juce::String> choices;
    return choices;
}

// Sets a value without clamping, as the arrangement's fixed values are meant.
void setRaw (BrimvaleZuzaderAudioProcessor& p, int id, const juce::String& param, float value)
{
    // An id that finds no module is ignored, so a module type that could not be added leaves a gap
    // in the arrangement and does not stop it.
    if (auto* m = p.findModule (id); m != nullptr && m->module != nullptr)
        m->module->setParameter (param, value);
}

void choose (BrimvaleZuzaderAudioProcessor& p, int id, const juce::String& param, const juce::String& option)
{
    // Choice parameters are stored as the index of the option, so the text is looked up in the
    // parameter's option list first. An unknown parameter or option leaves the module at its
    // present value: indexOf gives -1 and nothing is set.
    auto* m = p.findModule (id);
    if (m == nullptr || m->module == nullptr || m->info == nullptr)
        return;
    if (auto* info = m->info->findParam (param))
    {
        const int index = info->options.indexOf (option);
        if (index >= 0)
            m->module->setParameter (param, (float) index);
    }
}

// Both forms send oscillator A through the delay and oscillator B through the reverb. With buses
// true the order is oscillator, send, return, effect, and each track has its own Audio Out.
// Otherwise it is oscillator, effect, send, and the two tracks meet on one return in front of a
// single Audio Out.
juce::String buildArrangement (BrimvaleZuzaderAudioProcessor& p, bool buses)
{
    const auto pianoRoll = [&p] (int x, int y, float bars) {
        const int id = p.addModule ("util.pianoroll", x, y);
        setRaw (p, id, "tempo", 120.0f);
        setRaw (p, id, "bars", bars);
        // The rolls start stopped, and they run on their own tempo of 120, so both tracks share
        // one speed without a cable between them.
        setRaw (p, id, "playing", 0.0f);
        choose (p, id, "sync", "Own Tempo");
        choose (p, id, "loop", "Loop");
        return id;
    };
    const auto oscillator = [&p] (int x, int y) {
        const int id = p.addModule ("osc.basic", x, y);
        setRaw (p, id, "volume", 0.8f);
        choose (p, id, "waveform", "Sine");
        return id;
    };
    const auto bus = [&p] (const juce::String& type, int x, int y, const juce::String& name) {
        const int id = p.addModule (type, x, y);
        choose (p, id, "bus", name);
        return id;
    };

    const int rollA = pianoRoll (-409, 97, 4.0f);
    const int rollB = pianoRoll (-412, 518, 256.0f);
    const int oscA = oscillator (136, 93);
    p.addCable (rollA, "midiOut", oscA, "addMidiIn");
    if (buses)
    {
        const int oscB = oscillator (129, 516);
        p.addCable (rollB, "midiOut", oscB, "addMidiIn");
        // Send and return are matched by the bus name and have no cable between them. Two
        // different names keep the tracks apart up to their own effects.
        const int send1 = bus ("util.reroutesend", 403, 98, "Bus 1");
        const int send2 = bus ("util.reroutesend", 395, 518, "Bus 2");
        const int return1 = bus ("util.reroutereturn", 776, 819, "Bus 1");
        const int return2 = bus ("util.reroutereturn", 1101, 823, "Bus 2");
        const int delay = p.addModule ("fx.delay", 777, 1012);
        const int reverb = p.addModule ("fx.reverb", 1102, 1014);
        const int out1 = p.addModule ("io.audioOut", 775, 1212);
        const int out2 = p.addModule ("io.audioOut", 1099, 1210);
        // Naming std::pair in the first element fixes the type of the list, and the plain braces
        // after it convert to that type. Each pair is one audio cable, from the first module to
        // the second.
        for (auto [from, to] : { std::pair { oscA, send1 }, { oscB, send2 }, { return1, delay }, { return2, reverb },
                                 { delay, out1 }, { reverb, out2 } })
            p.addCable (from, "audioOut", to, "audioIn");
    }
    else
    {
        const int oscB = oscillator (132, 512);
        p.addCable (rollB, "midiOut", oscB, "addMidiIn");
        const int delay = p.addModule ("fx.delay", 421, 90);
        const int reverb = p.addModule ("fx.reverb", 419, 516);
        // Both sends carry the same bus name on purpose: that is where the two tracks are mixed
        // before the single return below.
        const int send1 = bus ("util.reroutesend", 703, 95, "Bus 1");
        const int send2 = bus ("util.reroutesend", 697, 517, "Bus 1");
        const int back = bus ("util.reroutereturn", -708, 542, "Bus 1");
        const int out = p.addModule ("io.audioOut", -709, 721);
        for (auto [from, to] : { std::pair { oscA, delay }, { oscB, reverb }, { delay, send1 }, { reverb, send2 },
                                 { back, out } })
            p.addCable (from, "audioOut", to, "audioIn");
    }
    p.keepTrimsAfterGenerate = true;
    return "DAW";
}

int categoryIndexOf (const juce::String& name)
{
    // No name and an unknown name both end as -1, which the FM builder receives as no particular
    // category.
    return name.isEmpty() ? -1 : getOpaltoneVoiceCategories().indexOf (name);
}

// The loaded SysEx banks, newest first, at most 8, one per name.
std::vector<OpaltoneVoiceBank>& loadedBanks()
{
    static std::vector<OpaltoneVoiceBank> banks;
    return banks;
}
} // namespace

//==============================================================================
juce::String getSubCategory (const juce::String& generatorName)
{
    auto& choices = subCategoryChoices();
    // Looked up with find, because operator[] would add an empty entry for every generator that is
    // merely asked about.
    auto it = choices.find (generatorName);
    return it != choices.end() ? it->second : juce::String();
}

void toggleSubCategory (const juce::String& generatorName, const juce::String& subCategory)
{
    // At most one sub-category is held per generator. Ticking A stores A, ticking B then replaces
    // it, and ticking B again removes the entry, which brings back the state of no choice.
    auto& choices = subCategoryChoices();
    auto it = choices.find (generatorName);
    if (it != choices.end() && it->second == subCategory)
        choices.erase (it);
    else
        choices[generatorName] = subCategory;
}

// The reference is to the live list. The next bank remembered may shift, replace or drop its
// elements, so keep no pointer to a single bank across a load.
const std::vector<OpaltoneVoiceBank>& getLoadedSysExBanks() { return loadedBanks(); }

juce::PopupMenu makeSysExBankMenu (const OpaltoneVoiceBank& bank, std::function<void (BuildFunction)> applyBuild)
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < bank.voices.size(); ++i)
    {
        // The menu action runs long after this function has returned, when the bank may have been
        // moved or dropped from the list. The lambda below therefore captures copies of the voice
        // and its label, and the reference serves only while the item is made.
        const auto& voice = bank.voices[i];
        // The patch takes the trimmed voice name, or the bank's name when the voice has a blank
        // one.
        auto label = voice.name.trim();
        if (label.isEmpty())
            label = bank.name;
        // Numbered from 1 and padded to two digits, so the first voice reads 01 and the twelfth
        // 12. The number also keeps voices with blank or equal names apart in the menu.
        menu.addItem (juce::String ((int) i + 1).paddedLeft ('0', 2) + "  " + voice.name, [applyBuild, voice, label] {
            if (applyBuild)
                applyBuild ([voice, label] (BrimvaleZuzaderAudioProcessor& p) { return buildFmPatchFromVoice (p, voice, label); });
        });
    }
    return menu;
}

juce::String sysExLoadMessage (size_t fileSize, const OpaltoneVoiceBank& bank)
{
    // The size is tested first, so an oversized file is reported as too large whether or not
    // voices were found in it. An empty result means the bank can be used.
    if (fileSize > maxOpaltoneBankFileBytes)
        return "That file is too large for an Opaltone SysEx file.";
    if (bank.voices.empty())
        return "No Opaltone voices found in that file.";
    return {};
}

bool rememberSysExBank (OpaltoneVoiceBank bank)
{
    if (bank.voices.empty())
        return false;
    auto& banks = loadedBanks();
    // Dropping the old bank of that name first means that loading a file again moves it to the
    // front and adds no second entry. It also has to happen before the insert, which moves the
    // bank away along with the name compared here.
    banks.erase (std::remove_if (banks.begin(), banks.end(), [&] (const OpaltoneVoiceBank& b) { return b.name == bank.name; }),
                 banks.end());
    banks.insert (banks.begin(), std::move (bank));
    // One bank comes in per call, so removing one is enough to hold the limit. With 8 banks, a new
    // name makes 9 and the oldest goes; loading a known name again makes 7, then 8, and nothing is
    // dropped.
    if (banks.size() > 8)
        banks.pop_back();
    return true;
}

void onSysExFileLoaded (std::function<void (BuildFunction)> applyBuild, juce::Component::SafePointer<juce::Component> target,
                        const juce::MemoryBlock& bytes, const juce::String& fileName)
{
    // The name identifies the bank in the list, so files that arrive without one share "SysEx" and
    // replace each other there.
    const auto name = fileName.isNotEmpty() ? fileName : juce::String ("SysEx");
    auto bank = parseOpaltoneSysEx (bytes.getData(), bytes.getSize(), name);
    const auto problem = sysExLoadMessage (bytes.getSize(), bank);
    if (problem.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "FM", problem);
        return;
    }
    // The menu has to be made before the bank is moved into the list on the next line. Its items
    // hold their own copies of the voices, so the move does not affect them.
    auto menu = makeSysExBankMenu (bank, applyBuild);
    rememberSysExBank (std::move (bank));
    auto options = juce::PopupMenu::Options();
    // The pointer reads null if the component was deleted while the file was being chosen. The
    // menu is then shown without a target.
    if (target != nullptr)
        options = options.withTargetComponent (target.getComponent());
    menu.showMenuAsync (options);
}

//==============================================================================
BuildFunction makeFmGenerator (std::uint32_t seed, const juce::String& categoryName)
{
    return makeBuiltinFmPatchBuilder (seed, categoryIndexOf (categoryName));
}

PatchGenerator makeFmGeneratorEntry()
{
    PatchGenerator g;
    g.id = "gen.FM";
    g.name = g.title = fmGeneratorName;
    g.description = "Clears the patch and builds a 6-operator FM voice from modules with every tap: six DX Operators "
                    "wired to the voice's algorithm (laid out as the algorithm chart, operators folded - tap a card's "
                    "top tab to open it), a DX Pitch EG and a DX LFO for the pitch envelope and vibrato, and the mod "
                    "wheel on the vibrato. The arrow on the right ticks a sub-category ("
                    + getOpaltoneVoiceCategories().joinIntoString (", ")
                    + "; tick it again for all), or loads an Opaltone .syx file and lists its voices.";
    g.makeBuilder = [] (std::uint32_t seed) -> BuildFunction {
        // The ticked sub-category is read when a builder is made, not when this entry is created,
        // so a change in the menu takes effect with the next tap.
        auto build = makeBuiltinFmPatchBuilder (seed, categoryIndexOf (getSubCategory (fmGeneratorName)));
        // An empty function is handed on as empty. Wrapped in the lambda below it would look
        // usable to the caller and throw when called.
        if (! build)
            return {};
        return [build] (BrimvaleZuzaderAudioProcessor& p) {
            // The name returned by the builder is dropped in favour of the fixed label.
            build (p);
            return juce::String ("Random FM");
        };
    };
    g.buildMenu = [] (juce::PopupMenu& menu, const MenuContext& context) {
        menu.addSectionHeader ("FM");
        for (auto& k : getOpaltoneVoiceCategories())
            menu.addItem (k, true, k == getSubCategory (fmGeneratorName), [k, refresh = context.refresh] {
                toggleSubCategory (fmGeneratorName, k);
                if (refresh)
                    refresh();
            });
        if (! loadedBanks().empty())
        {
            menu.addSectionHeader ("Loaded");
            for (auto& bank : loadedBanks())
                menu.addSubMenu (bank.name, makeSysExBankMenu (bank, context.applyBuild));
        }
        menu.addSeparator();
        // The whole context is copied into the item, which is clicked after buildMenu has
        // returned. Without a file chooser the click does nothing.
        menu.addItem ("Load Opaltone SysEx (.syx)...", [context] {
            if (! context.chooseFile)
                return;
            // Wrapped before the chooser opens, since the component may be closed before a file
            // arrives. A plain pointer would then dangle; this one turns null.
            juce::Component::SafePointer<juce::Component> target (context.target);
            context.chooseFile ("Load Opaltone SysEx", "*.syx;*.SYX",
                                [applyBuild = context.applyBuild, target] (juce::MemoryBlock bytes, juce::String name) {
                                    onSysExFileLoaded (applyBuild, target, bytes, name);
                                });
        });
    };
    g.statusText = [] { return getSubCategory (fmGeneratorName); };
    return g;
}

PatchGenerator makeRandomGeneratorEntry()
{
    PatchGenerator g;
    g.id = "gen.random";
    g.name = g.title = "Random";
    g.description = "Clears the patch and builds a completely random one with every tap: any category, any engine, FM included.";
    g.makeBuilder = [] (std::uint32_t s) -> BuildFunction {
        const auto& categories = getCategoryEngines();
        const int c = (int) categories.size();
        // FM counts as one more category after the last. With 5 categories the draw is 0 to 5,
        // where 5 means FM. With none, the only possible draw is 0, which equals c and so also
        // gives FM.
        const int index = c + 1 >= 1 ? Dice (s).nextInt (c + 1) : 0;
        // Gives the engine a different seed from the one that picked the category, so the two
        // choices do not follow the same dice. The unsigned arithmetic wraps: 0 becomes 7 and 1
        // becomes 0x9E3779B8. As the multiplier is odd, no two seeds end up the same.
        const std::uint32_t s2 = 7u - s * 0x61C8864Fu;
        BuildFunction build;
        juce::String name;
        if (index == c)
        {
            build = makeFmGenerator (s2, {});
            name = "FM";
        }
        else
        {
            build = pickEngine (categories[(size_t) index], s2, {});
            name = categories[(size_t) index].name;
        }
        if (! build)
            return {};
        // The label names the category that was drawn; the more exact name the builder returns is
        // dropped.
        return [build, name] (BrimvaleZuzaderAudioProcessor& p) {
            build (p);
            return "Random " + name;
        };
    };
    return g;
}

PatchGenerator makeDawGeneratorEntry()
{
    PatchGenerator g;
    g.id = "gen.DAW";
    g.name = g.title = "DAW";
    g.description = "Clears the patch and builds an empty two-track arrangement to draw into: two Piano Rolls (4 and "
                    "256 bars), each playing a sine Oscillator, one through a Delay and one through a Reverb. Half the "
                    "time the Oscillators go through Reroute buses to the effects by two Audio Outs, half the time "
                    "through their effects onto one bus and one Audio Out - both play the same. Draw notes, swap the "
                    "Oscillators for any sound, and Render the result.";
    g.makeBuilder = [] (std::uint32_t s) -> BuildFunction {
        // The coin is thrown when the builder is made, so running the same builder again gives the
        // same arrangement.
        const bool buses = Dice (s).nextFloat() < 0.5f;
        return [buses] (BrimvaleZuzaderAudioProcessor& p) { return buildArrangement (p, buses); };
    };
    return g;
}
} // namespace brimvale::presets
