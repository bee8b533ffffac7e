/*
 * Holds one recording as a ladder of resampled copies for playback at different pitches, and
 * converts it to and from JSON as Base64 text of 16-bit samples. A load builds a complete new
 * block, with separate ladders for one-shot and looped playback, and only then makes it live with
 * an atomic store. The audio thread pins the live block while it reads; the loading side parks
 * replaced blocks and frees those that are not pinned. The owned block, the retired list and the
 * name have no lock here, so loads and state calls must not overlap one another.
 */
#include "hosted/lumaro/engine/Sample.h"

#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/Processor.h"
#include "hosted/lumaro/engine/SampleCodes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace brvl_lumaro::rozoz
{
namespace
{
// Half-sample interpolator, taps 1..26 (h(k) = h(1 - k)).
constexpr float kUp[26] = { 0.635826766f,    -0.209837899f,   0.123410203f,    -0.0855373219f,  0.0639012977f,
                            -0.0496997647f,  0.0395554006f,   -0.0318974964f,  0.0258974973f,   -0.0210770369f,
                            0.0171397198f,   -0.0138905477f,  0.011195058f,    -0.0089552328f,  0.0070971055f,
                            -0.00556197623f, 0.00430201273f,  -0.00327687291f, 0.00245186221f,  -0.00179654325f,
                            0.00128404004f,  -0.000890530529f, 0.000594907557f, -0.000378616824f, 0.000225405369f,
                            -0.00015981312f };
// Half-band low pass for halving, taps 0..27 (h(k) = h(-k)).
constexpr float kDown[28] = { 0.444471449f,    0.31285587f,     0.0539892651f,   -0.0902582705f,   -0.0495660231f,
                              0.0388922878f,   0.042797707f,    -0.0139831565f,  -0.0344837978f,   -0.000209322025f,
                              0.0255572814f,   0.00802677777f,  -0.016935844f,   -0.0114292605f,   0.00940214843f,
                              0.0117609818f,   -0.00346584641f, -0.0100992704f,  -0.000546514289f, 0.00761436112f,
                              0.00305262813f,  -0.00445026951f, -0.00301907351f, 0.00406200718f,   0.00666031335f,
                              0.00301003759f,  -0.000832213089f, -0.00137963088f };

// Folds k onto the stored half: the two centre taps k = 0 and k = 1 both use kUp[0], and k = −25
// mirrors to 26, the last entry.
float upTap (int k) { return kUp[(k >= 1 ? k : 1 - k) - 1]; }
float downTap (int k) { return kDown[std::abs (k)]; }

using Buffer = std::vector<float>;

Buffer oneShot (const float* x, int n)
{
    Buffer b ((size_t) n + 2 * Sample::kGuard, 0.0f);
    std::copy (x, x + n, b.begin() + Sample::kGuard);
    return b;
}

// Front guard: the last four samples; back guard: the first four (wrapping
// round a recording shorter than that).
void wrapGuards (Buffer& b, int n)
{
    float* data = b.data() + Sample::kGuard;
    for (int g = 0; g < Sample::kGuard; ++g)
    {
        // The remainder of a negative number is negative in C++, hence the added n. With n = 3 and
        // g = 3, −1 % 3 is −1, which becomes index 2.
        data[-1 - g] = data[((n - 1 - g) % n + n) % n];
        data[n + g] = data[g % n];
    }
}

// Fills two ladders: index 0 at twice the original rate, index 1 the recording itself, and each
// later index half the one before. One-shot levels see silence beyond their ends, while the halved
// loop levels are filtered and guarded as a repeating cycle. Level 0 is the same in both ladders.
void buildChannel (const float* x, int n, std::vector<Buffer>& levels, std::vector<Buffer>& loops)
{
    levels.clear();
    loops.clear();
    Buffer level1 = oneShot (x, n);
    Buffer loop1 = level1;
    wrapGuards (loop1, n);

    Buffer level0 ((size_t) 2 * n + 2 * Sample::kGuard, 0.0f);
    float* up = level0.data() + Sample::kGuard;
    for (int i = 0; i < n; ++i)
    {
        up[2 * i] = x[i];
        float sum = 0.0f;
        // Even outputs are the original samples; the odd one lies midway between x[i] and x[i +
        // 1], which k = 0 and k = 1 weight equally. The bounds drop taps that would fall outside
        // the recording.
        for (int k = std::max (-25, -i); k <= std::min (26, n - 1 - i); ++k)
            sum += upTap (k) * x[i + k];
        up[2 * i + 1] = sum;
    }
    levels.push_back (level0);
    loops.push_back (std::move (level0));
    levels.push_back (std::move (level1));
    loops.push_back (std::move (loop1));

    // Level 1 was pushed last, so halving starts from the recording and not from the doubled copy;
    // c must match that level's length. Ten samples give further levels of 5 and 3, and a
    // recording of three or fewer gets none.
    int c = n;
    while (c > 3)
    {
        const int m = (c + 1) / 2;
        const float* u = levels.back().data() + Sample::kGuard;
        const float* w = loops.back().data() + Sample::kGuard;
        Buffer shot ((size_t) m + 2 * Sample::kGuard, 0.0f), loop ((size_t) m + 2 * Sample::kGuard, 0.0f);
        float* ys = shot.data() + Sample::kGuard;
        float* yl = loop.data() + Sample::kGuard;
        for (int i = 0; i < m; ++i)
        {
            float a = 0.0f, b = 0.0f;
            for (int k = -27; k <= 27; ++k)
            {
                // The filter is symmetric around 2i, so sample i of the new level stays aligned
                // with sample 2i of the old one. The loop index wraps with a double remainder
                // because 55 taps can span a short level several times.
                const int j = 2 * i + k;
                if (j >= 0 && j < c)
                    a += downTap (k) * u[j];
                b += downTap (k) * w[((j % c) + c) % c];
            }
            ys[i] = a;
            yl[i] = b;
        }
        wrapGuards (loop, m);
        levels.push_back (std::move (shot));
        loops.push_back (std::move (loop));
        c = m;
    }
}

thread_local int noiseFills = 0;

// Standard Base64 into a zeroed buffer: decoding ends at the first
// character outside the alphabet ("=" padding included), keeping every byte
// the characters before it make whole; bytes past the buffer are ignored.
// Returns the number of bytes decoded.
size_t decodeBase64Into (const std::string& text, std::vector<uint8_t>& out)
{
    auto sextet = [] (char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    size_t decoded = 0;
    uint32_t bits = 0;
    int held = 0;
    for (char c : text)
    {
        const int v = sextet (c);
        if (v < 0 || decoded >= out.size())
            break;
        // Old bits simply shift off the top, and held counts those not yet written. "AQI=" carries
        // the values 0, 16 and 8: the second character completes byte 1, the third byte 2, and the
        // two bits left over are dropped.
        bits = (bits << 6) | (uint32_t) v;
        held += 6;
        if (held >= 8)
        {
            held -= 8;
            out[decoded++] = (uint8_t) ((bits >> held) & 0xffu);
        }
    }
    return decoded;
}

// Low byte first whatever the host's byte order, so 513 is stored as 1, 2. Samples pass through 16
// bits, so a reloaded recording has no more resolution than that.
std::string encodeChannel (const float* x, int n)
{
    std::vector<int16_t> pcm ((size_t) n);
    floatToInt16 (pcm.data(), x, n);
    std::vector<uint8_t> bytes ((size_t) n * 2);
    for (int i = 0; i < n; ++i)
    {
        const auto v = (uint16_t) pcm[(size_t) i];
        bytes[2 * (size_t) i] = (uint8_t) (v & 0xff);
        bytes[2 * (size_t) i + 1] = (uint8_t) (v >> 8);
    }
    return juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
}

// bytes must hold at least 2n entries. The cast through uint16_t restores the sign: 0xff, 0xff
// becomes 65535 and then −1.
void decodeChannel (const std::vector<uint8_t>& bytes, int n, std::vector<float>& out)
{
    std::vector<int16_t> pcm ((size_t) n);
    for (int i = 0; i < n; ++i)
        pcm[(size_t) i] = (int16_t) (uint16_t) (bytes[2 * (size_t) i] | (bytes[2 * (size_t) i + 1] << 8));
    out.assign ((size_t) n, 0.0f);
    int16ToFloat (out.data(), pcm.data(), n);
}
} // namespace

// The default recording guarantees a block from the start; getChannel and stateToJson use
// ownedBlock without a null check.
Sample::Sample()
{
    fillDefaultNoise();
}

Sample::~Sample() = default;

void Sample::fillDefaultNoise()
{
    name = "White Noise";
    RandomGenerator random (-0.9f, 0.9f);
    // A light construction gets 16 silent samples, which avoids building a ladder over 44100, and
    // does not count as a noise fill.
    if (isLightConstruction())
    {
        const float silence[16] = {};
        loadMono (silence, 16, 44100);
        return;
    }
    ++noiseFills;
    std::vector<float> noise (44100);
    for (auto& v : noise)
        v = random.next();
    loadMono (noise.data(), (int) noise.size(), 44100);
}

int Sample::noiseFillsOnThisThread() { return noiseFills; }

// Refused input leaves the current sample in place. A mono recording over kMaxSamples is cut to
// that length, whereas loadStereo keeps its full length.
bool Sample::loadMono (const float* data, int length, int sampleRate)
{
    if (data == nullptr || length < 1 || length > kMaxStoredLength)
        return false;
    auto block = std::make_unique<SampleData>();
    block->length = std::min (length, kMaxSamples);
    block->sample_rate = sampleRate;
    buildChannel (data, block->length, block->left_levels, block->left_loop_levels);
    publish (std::move (block));
    return true;
}

bool Sample::loadStereo (const float* left, const float* right, int length, int sampleRate)
{
    if (left == nullptr || right == nullptr || length < 1 || length > kMaxStoredLength)
        return false;
    auto block = std::make_unique<SampleData>();
    block->length = length;
    block->sample_rate = sampleRate;
    block->stereo = true;
    buildChannel (left, block->length, block->left_levels, block->left_loop_levels);
    buildChannel (right, block->length, block->right_levels, block->right_loop_levels);
    publish (std::move (block));
    return true;
}

void Sample::publish (std::unique_ptr<SampleData> block)
{
    std::unique_ptr<SampleData> old (ownedBlock.release());
    ownedBlock = std::move (block);
    ++publishCount;
    // Sequentially consistent on both sides: the audio thread stores its
    // pin and then re-reads the live block, this side stores the live block
    // and then reads the pin, so one of the two always sees the other.
    liveBlock.store (ownedBlock.get(), std::memory_order_seq_cst);
    // The loader never waits for the audio thread: the old block is parked
    // at once and freed below, at a later load or with the sample, once no
    // block of processing holds it.
    if (old != nullptr)
        retired.push_back (std::move (old));
    // The list keeps at most the one block that is pinned; with no pin, everything in it is freed.
    const SampleData* inUse = pinnedBlock.load (std::memory_order_seq_cst);
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [inUse] (const auto& b) { return b.get() != inUse; }),
                   retired.end());
}

// There is a single pin slot, so only one reader may hold a block at a time: a second call would
// overwrite the first pin. The returned block stays valid until unpinForAudio.
const Sample::SampleData* Sample::pinForAudio()
{
    for (;;)
    {
        SampleData* live = liveBlock.load (std::memory_order_seq_cst);
        pinnedBlock.store (live, std::memory_order_seq_cst);
        // A load may replace and free the block between the first read and the pin. The second
        // read then differs, and the loop retries before anyone touches the pointer.
        if (liveBlock.load (std::memory_order_seq_cst) == live)
            return live;
    }
}

// Frees nothing itself: a block replaced meanwhile waits for the next publish or the destructor,
// which keeps deallocation off the audio thread.
void Sample::unpinForAudio() { pinnedBlock.store (nullptr, std::memory_order_seq_cst); }

// Returns the recording at its original rate, from level 1 and past the front guard. Channel 1 of
// a mono sample falls back to the left. The pointer lasts only as long as the block, so a later
// load may end it.
const float* Sample::getChannel (int channel) const
{
    const auto& levels = channel == 1 && ownedBlock->stereo ? ownedBlock->right_levels : ownedBlock->left_levels;
    return levels[1].data() + kGuard;
}

nlohmann::json Sample::stateToJson() const
{
    nlohmann::json state;
    state["name"] = name;
    state["length"] = ownedBlock->length;
    state["sample_rate"] = ownedBlock->sample_rate;
    state["samples"] = encodeChannel (getChannel (0), ownedBlock->length);
    // The presence of this key is what makes jsonToState load in stereo.
    if (ownedBlock->stereo)
        state["samples_stereo"] = encodeChannel (getChannel (1), ownedBlock->length);
    return state;
}

// Checks all fields before decoding and sets the name last, so refused data leaves the current
// sample and name as they were. A missing name becomes empty.
bool Sample::jsonToState (const nlohmann::json& state, std::string* error)
{
    auto refuse = [error] (const char* why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (! state.is_object())
        return refuse ("The sample is not a JSON object.");
    const auto length = state.find ("length");
    const auto rate = state.find ("sample_rate");
    const auto samples = state.find ("samples");
    if (length == state.end() || ! length->is_number() || rate == state.end() || ! rate->is_number())
        return refuse ("The sample has no numeric length or sample rate.");
    if (samples == state.end() || ! samples->is_string())
        return refuse ("The sample has no sample data.");
    const auto stereo = state.find ("samples_stereo");
    if (stereo != state.end() && ! stereo->is_string())
        return refuse ("The sample's right channel is not text.");
    const auto name_ = state.find ("name");
    if (name_ != state.end() && ! name_->is_string())
        return refuse ("The sample's name is not text.");

    // Checked as floating point: a huge or fractional number never reaches
    // an integer conversion.
    const double claimedLength = length->get<double>();
    const double claimedRate = rate->get<double>();
    // Written as a negated comparison so that NaN is refused too. A fractional length such as 2.7
    // passes and is cut to 2.
    if (! (claimedLength >= 1.0))
        return refuse ("The sample's length is out of range.");
    if (claimedLength > (double) kMaxStoredLength)
        return refuse ("The sample is longer than 100,000,000 samples and cannot be loaded.");
    if (! (claimedRate >= (double) std::numeric_limits<int>::min() && claimedRate <= (double) std::numeric_limits<int>::max()))
        return refuse ("The sample's rate is out of range.");
    // A mono load keeps no more than its cap, so no more is decoded.
    const int n = stereo != state.end() ? (int) claimedLength : std::min ((int) claimedLength, kMaxSamples);

    // What the text does not hold stays 0 up to the stored length; what it
    // holds beyond that is ignored.
    try
    {
        std::vector<uint8_t> bytes ((size_t) n * 2, 0);
        decodeBase64Into (samples->get_ref<const std::string&>(), bytes);
        std::vector<float> left, right;
        decodeChannel (bytes, n, left);
        bool ok;
        if (stereo != state.end())
        {
            // The buffer still holds the left channel; without clearing it, a shorter right text
            // would end in left-channel samples.
            std::fill (bytes.begin(), bytes.end(), (uint8_t) 0);
            decodeBase64Into (stereo->get_ref<const std::string&>(), bytes);
            decodeChannel (bytes, n, right);
            ok = loadStereo (left.data(), right.data(), n, (int) claimedRate);
        }
        else
            ok = loadMono (left.data(), n, (int) claimedRate);
        if (! ok)
            return refuse ("The sample could not be loaded.");
    }
    catch (const std::bad_alloc&)
    {
        // The ladders are built before publish, so running out of memory there leaves the current
        // sample live.
        return refuse ("There is not enough memory to load the sample.");
    }
    name = name_ != state.end() ? name_->get<std::string>() : std::string();
    return true;
}
} // namespace brvl_lumaro::rozoz
