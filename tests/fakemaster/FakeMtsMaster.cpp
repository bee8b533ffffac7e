// A stand-in for the tuning library, loaded by the microtuning tests from its
// absolute path. It exports the functions the client calls plus a few control
// functions ("FakeMts_*") through which a test plays the master.

#include <cstring>

#if defined(_WIN32)
#define FAKE_MTS_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_MTS_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

namespace
{
double table[128];
double channelTables[16][128];
bool masterRunning = false;
bool filtered[128];
// Left alone by resetState(), so the count carries over a FakeMts_Reset(); it only moves as
// clients register and deregister.
int clients = 0;
int lastFilterChannel = 0;
char scaleName[1024];
bool scaleNameIsNull = false;

void resetState()
{
    for (int n = 0; n < 128; ++n)
    {
        // A different value for each note, so a frequency read back tells which entry it came
        // from: note 69 gives 1069.0.
        table[n] = 1000.0 + n;
        filtered[n] = false;
        for (auto& channel : channelTables)
            channel[n] = 0.0;
    }
    masterRunning = false;
    lastFilterChannel = 0;
    std::strcpy (scaleName, "Fake Scale");
    scaleNameIsNull = false;
}

// Its one static object fills the tables while the library loads, before a client can call an
// export.
struct Initialiser
{
    Initialiser() { resetState(); }
} initialiser;
} // namespace

FAKE_MTS_EXPORT void MTS_RegisterClient() { ++clients; }
FAKE_MTS_EXPORT void MTS_DeregisterClient() { --clients; }
#if ! defined(FAKE_MTS_WITHOUT_HAS_MASTER)
FAKE_MTS_EXPORT bool MTS_HasMaster() { return masterRunning; }
#endif
FAKE_MTS_EXPORT const double* MTS_GetTuningTable() { return table; }
FAKE_MTS_EXPORT const double* MTS_GetMultiChannelTuningTable (char channel)
{
    // The cast comes first because char may be signed: -1 becomes 255, and the mask makes that
    // channel 15.
    return channelTables[(unsigned char) channel & 15];
}
FAKE_MTS_EXPORT bool MTS_ShouldFilterNote (char note, char channel)
{
    // Recorded before the note is checked, so a call with a note out of range still updates it.
    lastFilterChannel = channel;
    // A negative char turns into 128 to 255 and fails the range check below instead of indexing
    // before the array.
    const int n = (unsigned char) note;
    return n < 128 && filtered[n];
}
#if ! defined(FAKE_MTS_WITHOUT_SCALE_NAME)
FAKE_MTS_EXPORT const char* MTS_GetScaleName() { return scaleNameIsNull ? nullptr : scaleName; }
#endif

// Control functions for the tests.
FAKE_MTS_EXPORT void FakeMts_Reset() { resetState(); }
FAKE_MTS_EXPORT void FakeMts_SetMasterRunning (bool running) { masterRunning = running; }
FAKE_MTS_EXPORT void FakeMts_SetFrequency (int note, double hz) { table[note & 127] = hz; }
FAKE_MTS_EXPORT void FakeMts_SetFiltered (int note, bool drop) { filtered[note & 127] = drop; }
FAKE_MTS_EXPORT int FakeMts_GetClientCount() { return clients; }
FAKE_MTS_EXPORT int FakeMts_GetLastFilterChannel() { return lastFilterChannel; }
FAKE_MTS_EXPORT void FakeMts_SetScaleName (const char* bytes, int length)
{
    if (bytes == nullptr)
    {
        // Only the flag changes here; the buffer keeps its old text, and the next name that isn't
        // null clears the flag.
        scaleNameIsNull = true;
        return;
    }
    scaleNameIsNull = false;
    // Leaves room for the terminator: at most 1023 of the 1024 bytes are copied, and the input
    // needs no terminator of its own.
    if (length > (int) sizeof (scaleName) - 1)
        length = (int) sizeof (scaleName) - 1;
    std::memcpy (scaleName, bytes, (size_t) length);
    scaleName[length] = 0;
}
