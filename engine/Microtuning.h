#pragma once

// Microtuning: note numbers become frequencies through the tuning master's
// table when a master runs, else 12-tone equal temperament with A4 = 440 Hz.
//
// The master's library is opened lazily, on the first query that needs it
// (normally the first processor's constructor), never during static
// initialisation, and only from one absolute path: on Windows "MTS-ESP\LIBMTS.dll"
// in the common program files folder, elsewhere a configurable path. No search
// path and no environment variable is consulted.
//
// Threads: noteToFrequency, shouldFilterNote, hasMtsMaster and refreshMtsMaster
// are safe on the audio thread once the shared client exists (no allocation, no
// lock). getMtsScaleName allocates its result: message thread only.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The binding to the tuning library: its handle and the functions this system
// calls. An empty binding (library missing or not loadable) leaves everything
// in equal temperament.
class MtsLibrary
{
public:
    // Opens the library at `absolutePath`; a relative path, a missing file or a
    // library that fails to load gives an empty binding.
    explicit MtsLibrary (const juce::String& absolutePath);
    ~MtsLibrary();

    MtsLibrary (const MtsLibrary&) = delete;
    MtsLibrary& operator= (const MtsLibrary&) = delete;

    bool isLoaded() const noexcept { return loaded; }

    // "MTS_HasMaster" was found and says a master runs, and a tuning table exists.
    bool masterRunning() const noexcept;

    void registerClient() const noexcept;
    void deregisterClient() const noexcept;
    bool shouldFilterNote (int note) const noexcept;
    bool canGetScaleName() const noexcept;
    const char* getScaleName() const noexcept;

    const double* getTuningTable() const noexcept { return tuningTable; }

    using VoidFn = void (*)();
    using BoolFn = bool (*)();
    using TableFn = const double* (*) ();
    using ChannelTableFn = const double* (*) (char);
    using FilterFn = bool (*) (char, char);
    using TextFn = const char* (*) ();

    static constexpr int numFunctions = 14;
    static const char* const functionNames[numFunctions];

private:
    juce::DynamicLibrary library;
    bool loaded = false;
    void* functions[numFunctions] = {};
    const double* tuningTable = nullptr;
    std::array<const double*, 16> channelTables {};

    template <typename Fn>
    Fn get (int index) const noexcept
    {
        return reinterpret_cast<Fn> (functions[index]);
    }
};

// Where the library is looked for. On Windows the fixed location; elsewhere
// the configured path (a default under /usr/local/lib until changed).
juce::String getMtsLibraryPath();

// Sets the library's absolute path; only before the first query binds it.
// Returns false (and changes nothing) for a relative path or once bound.
bool setMtsLibraryPath (const juce::String& absolutePath);

// The process-wide binding, made on the first call and freed at exit.
const MtsLibrary& getMtsLibrary();

// One client of the master. `library` is the binding it queries.
struct MtsClient
{
    std::array<double, 128> ownTable {};
    const char* tuningName = "12-TET";
    const MtsLibrary* library = nullptr;
};

// A client of the process-wide binding, or of the given one.
MtsClient* createMtsClient();
MtsClient* createMtsClient (const MtsLibrary& library);
void destroyMtsClient (MtsClient* client);

// Frequency of a whole note number, taken modulo 128 (negative numbers too):
// the master's entry as it stands, its own equal-tempered one where the
// master's is no finite number.
double mtsClientNoteFrequency (const MtsClient* client, int note);
bool mtsClientShouldFilterNote (const MtsClient* client, int note);

// The master's frequency of a fractional note number (between-note values
// interpolated geometrically, outside 0..127 extrapolated at 12 notes per
// octave). Between two notes either of which is not a positive number, and
// wherever the master's entry is no finite number, equal temperament.
double mtsClientTunedFrequency (const MtsClient* client, double note);

// The master's scale name (at most maxScaleNameBytes bytes of it, decoded as
// UTF-8), or the client's tuning name.
juce::String mtsClientScaleName (const MtsClient* client);
constexpr int maxScaleNameBytes = 256;

// The shared client, created (and registered with the master) on first use.
MtsClient& mtsClient();

// Re-reads whether a master runs; every processor's constructor and every block.
void refreshMtsMaster();
bool hasMtsMaster();

double equalTemperamentFrequency (double note);
double noteToFrequency (double note);
bool shouldFilterNote (int note);
juce::String getMtsScaleName();
