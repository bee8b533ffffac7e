/*
 * Turns note numbers into frequencies, through a master's tuning table when one runs and in equal
 * temperament otherwise. The first use of the shared client binds the library, which fixes its
 * path, and registers the client. refreshMtsMaster then stores whether a master runs in an atomic
 * flag. The public note queries test that flag first and go on to the client only when it is set,
 * so they follow a newly started master only after the next refresh.
 */
#include "engine/Microtuning.h"
#include "engine/Platform.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace
{
// Indexes into both functionNames and the resolved pointers, so the order here must match that
// list, and numFunctions must match its length.
enum FunctionIndex
{
    registerClientFn = 0,
    deregisterClientFn,
    hasMasterFn,
    versionNumberFn,
    shouldFilterNoteFn,
    shouldFilterNoteMultiChannelFn,
    tuningTableFn,
    multiChannelTuningTableFn,
    useMultiChannelTuningFn,
    scaleNameFn,
    periodRatioFn,
    mapSizeFn,
    mapStartKeyFn,
    refKeyFn
};

bool isUsableLibraryPath (const juce::String& path)
{
#if JUCE_WINDOWS
    // A network path beginning with two backslashes is refused even though it is absolute.
    return juce::File::isAbsolutePath (path) && ! path.startsWith ("\\\\");
#else
    // "~" counts as absolute for juce::File; here only a real root-based path does.
    return path.startsWithChar ('/');
#endif
}

juce::String defaultLibraryPath()
{
#if JUCE_WINDOWS
    return brimvale::platform::getCommonProgramFilesFolder()
        .getChildFile ("MTS-ESP")
        .getChildFile ("LIBMTS.dll")
        .getFullPathName();
#else
    return brimvale::platform::getCommonProgramFilesFolder()
        .getChildFile ("MTS-ESP")
        .getChildFile ("libMTS.so")
        .getFullPathName();
#endif
}

// Once bound is set, path no longer changes, so getMtsLibraryPath keeps reporting the path that
// was handed to the binding.
struct LibraryPathState
{
    std::mutex lock;
    juce::String path = defaultLibraryPath();
    bool bound = false;
};

LibraryPathState& pathState()
{
    static LibraryPathState state;
    return state;
}

// Copying the path and setting bound under one lock leaves no gap in which setMtsLibraryPath could
// report success for a path that is never used.
juce::String takePathForBinding()
{
    auto& s = pathState();
    std::lock_guard<std::mutex> guard (s.lock);
    s.bound = true;
    return s.path;
}

bool isUsableFrequency (double f) noexcept { return std::isfinite (f) && f > 0.0; }

// A master's entry that is no finite number would silence the patch and cut
// every note sounding; the note's own equal-tempered pitch stands in for it.
bool isFiniteFrequency (double f) noexcept { return std::isfinite (f); }

// The remainder of a negative number is negative in C++, hence the added 128: -1 gives 127, and
// 128 gives 0.
int wrapNote (int note) noexcept { return ((note % 128) + 128) % 128; }

struct EqualTemperamentTables
{
    std::array<double, 128> frequency {}, reciprocal {};

    EqualTemperamentTables()
    {
        for (int n = 0; n < 128; ++n)
        {
            frequency[(size_t) n] = 440.0 * std::pow (2.0, (n - 69) / 12.0);
            reciprocal[(size_t) n] = 1.0 / frequency[(size_t) n];
        }
    }
};

const EqualTemperamentTables& equalTemperamentTables()
{
    static const EqualTemperamentTables tables;
    return tables;
}

// The master's table while a master runs, else null.
const double* runningTable (const MtsClient& client) noexcept
{
    return client.library != nullptr && client.library->masterRunning() ? client.library->getTuningTable() : nullptr;
}

// Whole note n as the client sees it: the master's entry (possibly unusable)
// while a master runs, else its own table.
double rawEntry (const MtsClient& client, const double* table, int n) noexcept
{
    return table != nullptr ? table[n] : client.ownTable[(size_t) n];
}

// Decodes at most `maxBytes` bytes of NUL-terminated text as UTF-8: malformed
// sequences become U+FFFD.
juce::String decodeBoundedUtf8 (const char* text, int maxBytes)
{
    if (text == nullptr)
        return {};

    int length = 0;
    // The limit is tested before the byte is read, so text without a terminator is not read beyond
    // maxBytes.
    while (length < maxBytes && text[length] != 0)
        ++length;

    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    juce::String result;
    int i = 0;
    while (i < length)
    {
        const unsigned char lead = bytes[i];
        juce::juce_wchar c = 0xfffd;
        int extra = 0;
        juce::juce_wchar minimum = 0;

        if (lead < 0x80)
            c = lead;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, minimum = 0x80, c = lead & 0x1f;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, minimum = 0x800, c = lead & 0x0f;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, minimum = 0x10000, c = lead & 0x07;

        int used = 1;
        if (extra > 0)
        {
            // i + extra is the index of the sequence's last byte. A sequence cut off by the length
            // limit fails here, before any byte past it is read.
            bool ok = i + extra < length;
            for (int k = 1; ok && k <= extra; ++k)
            {
                if ((bytes[i + k] & 0xc0) != 0x80)
                    ok = false;
                else
                    c = (c << 6) | (bytes[i + k] & 0x3f);
            }
            // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates
            // are refused too. A failed sequence consumes only its lead byte, so E2 82 followed by
            // "A" yields two U+FFFD and then the "A".
            if (ok && c >= minimum && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff))
                used = 1 + extra;
            else
                c = 0xfffd;
        }

        i += used;
        result += juce::String::charToString (c);
    }
    return result;
}
} // namespace

//==============================================================================
const char* const MtsLibrary::functionNames[MtsLibrary::numFunctions] = {
    "MTS_RegisterClient",
    "MTS_DeregisterClient",
    "MTS_HasMaster",
    "MTS_GetVersionNumber",
    "MTS_ShouldFilterNote",
    "MTS_ShouldFilterNoteMultiChannel",
    "MTS_GetTuningTable",
    "MTS_GetMultiChannelTuningTable",
    "MTS_UseMultiChannelTuning",
    "MTS_GetScaleName",
    "MTS_GetPeriodRatio",
    "MTS_GetMapSize",
    "MTS_GetMapStartKey",
    "MTS_GetRefKey",
};

MtsLibrary::MtsLibrary (const juce::String& absolutePath)
{
    // The equal-temperament tables are made here, with the binding, rather than
    // on the first audio-thread query.
    equalTemperamentTables();

    // An early return leaves every function pointer null. The methods below test their pointer
    // before calling, so an empty binding needs no special handling by callers.
    if (! isUsableLibraryPath (absolutePath) || ! juce::File (absolutePath).existsAsFile())
        return;
    if (! library.open (absolutePath))
        return;

    loaded = true;
    for (int i = 0; i < numFunctions; ++i)
        functions[i] = library.getFunction (functionNames[i]);

    // Only the pointer is fetched here; the entries are read through it at each query.
    if (auto fn = get<TableFn> (tuningTableFn))
        tuningTable = fn();
    for (int channel = 0; channel < 16; ++channel)
        if (auto fn = get<ChannelTableFn> (multiChannelTuningTableFn))
            channelTables[(size_t) channel] = fn ((char) channel);
}

MtsLibrary::~MtsLibrary()
{
    // These pointers lead into the library, so they are cleared before it is unloaded.
    tuningTable = nullptr;
    for (auto& f : functions)
        f = nullptr;
    library.close();
}

bool MtsLibrary::masterRunning() const noexcept
{
    // A true result therefore guarantees a non-null table, which runningTable relies on.
    if (tuningTable == nullptr)
        return false;
    auto fn = get<BoolFn> (hasMasterFn);
    return fn != nullptr && fn();
}

void MtsLibrary::registerClient() const noexcept
{
    if (auto fn = get<VoidFn> (registerClientFn))
        fn();
}

void MtsLibrary::deregisterClient() const noexcept
{
    if (auto fn = get<VoidFn> (deregisterClientFn))
        fn();
}

bool MtsLibrary::shouldFilterNote (int note) const noexcept
{
    auto fn = get<FilterFn> (shouldFilterNoteFn);
    // Wrapping to 0..127 first makes the note fit a char whether or not char is signed.
    return fn != nullptr && fn ((char) wrapNote (note), (char) -1);
}

bool MtsLibrary::canGetScaleName() const noexcept { return functions[scaleNameFn] != nullptr; }

const char* MtsLibrary::getScaleName() const noexcept
{
    auto fn = get<TextFn> (scaleNameFn);
    return fn != nullptr ? fn() : nullptr;
}

//==============================================================================
juce::String getMtsLibraryPath()
{
    auto& s = pathState();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.path;
}

bool setMtsLibraryPath (const juce::String& absolutePath)
{
    if (! isUsableLibraryPath (absolutePath))
        return false;
    auto& s = pathState();
    std::lock_guard<std::mutex> guard (s.lock);
    if (s.bound)
        return false;
    s.path = absolutePath;
    return true;
}

const MtsLibrary& getMtsLibrary()
{
    static const MtsLibrary library (takePathForBinding());
    return library;
}

//==============================================================================
MtsClient* createMtsClient() { return createMtsClient (getMtsLibrary()); }

MtsClient* createMtsClient (const MtsLibrary& library)
{
    auto* client = new MtsClient();
    client->ownTable = equalTemperamentTables().frequency;
    client->tuningName = "12-TET";
    // Only the address is kept, so the library must outlive the client. Registration here is
    // paired with the deregistration in destroyMtsClient.
    client->library = &library;
    library.registerClient();
    return client;
}

void destroyMtsClient (MtsClient* client)
{
    if (client == nullptr)
        return;
    if (client->library != nullptr)
        client->library->deregisterClient();
    delete client;
}

double mtsClientNoteFrequency (const MtsClient* client, int note)
{
    const int n = wrapNote (note);
    if (client == nullptr)
        return 1.0 / equalTemperamentTables().reciprocal[(size_t) n];
    const double f = rawEntry (*client, runningTable (*client), n);
    // Zero or a negative entry is finite and passes through as it stands; only NaN and infinities
    // are replaced from the client's own table.
    return isFiniteFrequency (f) ? f : client->ownTable[(size_t) n];
}

bool mtsClientShouldFilterNote (const MtsClient* client, int note)
{
    if (client == nullptr || client->library == nullptr || ! client->library->masterRunning())
        return false;
    return client->library->shouldFilterNote (note);
}

double mtsClientTunedFrequency (const MtsClient* client, double x)
{
    if (client == nullptr || ! std::isfinite (x))
        return equalTemperamentFrequency (x);

    const double* table = runningTable (*client);

    // Compared as doubles before any conversion, so a huge note number cannot
    // overflow the int.
    const double f = std::floor (x);
    // Notes from 127 up are handled here, so i + 1 below never exceeds 127. With an entry of 8 Hz
    // at note 0, x = -12 gives 4 Hz; x = 127 gives the last entry itself.
    if (f < 0.0 || f >= 127.0)
    {
        const int edge = f < 0.0 ? 0 : 127;
        const double a = rawEntry (*client, table, edge);
        const double result = a * std::pow (2.0, (x - edge) / 12.0);
        return isFiniteFrequency (a) && std::isfinite (result) ? result : equalTemperamentFrequency (x);
    }

    const int i = (int) f;
    const double a = rawEntry (*client, table, i);
    // A whole note returns its own entry, so an unusable neighbour does not affect it.
    if (x - f <= 0.0)
        return isFiniteFrequency (a) ? a : equalTemperamentFrequency (x);

    const double b = rawEntry (*client, table, i + 1);
    if (isUsableFrequency (a) && isUsableFrequency (b))
    {
        // Equal ratios for equal steps: between 440 and 466.16 Hz, x = 69.5 gives about 452.9 Hz.
        // Both ends must be positive for the ratio and its power to make sense.
        const double result = a * std::pow (b / a, x - f);
        if (isUsableFrequency (result))
            return result;
    }
    return equalTemperamentFrequency (x);
}

juce::String mtsClientScaleName (const MtsClient* client)
{
    if (client == nullptr)
        return {};
    // A master that supplies a null name yields empty text, not the client's tuning name.
    if (client->library != nullptr && client->library->masterRunning() && client->library->canGetScaleName())
        return decodeBoundedUtf8 (client->library->getScaleName(), maxScaleNameBytes);
    return juce::String::fromUTF8 (client->tuningName);
}

//==============================================================================
namespace
{
std::atomic<bool>& masterFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

// Creating the client completes the library's static object first, so at exit the library is
// destroyed after this one and is still open when the client deregisters.
struct SharedClient
{
    MtsClient* client = createMtsClient();
    ~SharedClient() { destroyMtsClient (client); }
};
} // namespace

MtsClient& mtsClient()
{
    static SharedClient shared;
    return *shared.client;
}

void refreshMtsMaster()
{
    auto& client = mtsClient();
    // The flag can become true only after mtsClient() has built the shared client, so a query that
    // sees it set does not trigger loading or allocation. Should the master stop before the next
    // refresh, runningTable checks again and the client's own table is used.
    masterFlag().store (client.library != nullptr && client.library->masterRunning(), std::memory_order_relaxed);
}

bool hasMtsMaster() { return masterFlag().load (std::memory_order_relaxed); }

double equalTemperamentFrequency (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

double noteToFrequency (double note)
{
    if (! hasMtsMaster())
        return equalTemperamentFrequency (note);
    return mtsClientTunedFrequency (&mtsClient(), note);
}

bool shouldFilterNote (int note)
{
    // Notes outside 0..127 are turned away here, since the library call would wrap them: 128 would
    // be asked about as note 0.
    if (! hasMtsMaster() || note < 0 || note > 127)
        return false;
    return mtsClientShouldFilterNote (&mtsClient(), note);
}

juce::String getMtsScaleName()
{
    if (! hasMtsMaster())
        return {};
    return mtsClientScaleName (&mtsClient());
}
