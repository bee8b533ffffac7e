#pragma once

// Diagnostic text of the emulated machine (its dump and its trace lines) on
// its way from the thread that runs the machine to the message thread, which
// prints it: a fixed ring of characters with one writer and one reader,
// neither of which waits, locks or allocates. A text that does not fit
// whole is dropped and counted, never cut.
//
// DiagnosticText builds one such text in a fixed buffer, with the few
// number forms the machine prints (hexadecimal digits, decimal with a
// width, fixed-point), so nothing formats through the C library on the
// audio thread.
//
// Threads: write on the thread that runs the machine; read on the message thread.

#include <array>
#include <atomic>
#include <cstdint>

namespace brvl_opaltone
{
class DiagnosticText
{
public:
    static constexpr int capacity = 4096;

    void clear() noexcept { length = 0; }
    void put (char c) noexcept
    {
        if (length < capacity)
            chars[(std::size_t) length++] = c;
    }
    // The text right-aligned in `width` (wider texts as they are).
    void text (const char* s, int width = 0) noexcept
    {
        int n = 0;
        while (s[n] != 0)
            ++n;
        for (int i = n; i < width; ++i)
            put (' ');
        for (int i = 0; i < n; ++i)
            put (s[i]);
    }
    // Upper-case hexadecimal, exactly `digits` digits.
    void hex (std::uint64_t value, int digits) noexcept
    {
        for (int d = digits - 1; d >= 0; --d)
            put ("0123456789ABCDEF"[(value >> (4 * d)) & 15]);
    }
    // Decimal, right-aligned in `width`.
    void dec (long value, int width = 0) noexcept
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long v = negative ? 0ul - (unsigned long) value : (unsigned long) value;
        do
        {
            digits[n++] = (char) ('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative)
            digits[n++] = '-';
        for (int i = n; i < width; ++i)
            put (' ');
        while (n > 0)
            put (digits[--n]);
    }
    // Fixed-point with `decimals` digits after the point, as printf's %f
    // writes it ("48000", "3142.166667"); "nan" or "inf" when not finite.
    void fixed (double value, int decimals) noexcept
    {
        if (! (value == value))
            return text ("nan");
        if (value < 0.0)
        {
            put ('-');
            value = -value;
        }
        decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
        double scale = 1.0;
        for (int d = 0; d < decimals; ++d)
            scale *= 10.0;
        if (! (value * scale < 1.0e18))
            return text ("inf");
        const auto scaled = (unsigned long long) (value * scale + 0.5);
        const auto whole = (unsigned long long) (scaled / (unsigned long long) scale);
        dec ((long) whole);
        if (decimals <= 0)
            return;
        put ('.');
        auto fraction = scaled - whole * (unsigned long long) scale;
        char digits[20];
        for (int d = decimals - 1; d >= 0; --d)
        {
            digits[d] = (char) ('0' + fraction % 10);
            fraction /= 10;
        }
        for (int d = 0; d < decimals; ++d)
            put (digits[d]);
    }
    const char* data() const noexcept { return chars.data(); }
    int size() const noexcept { return length; }

private:
    std::array<char, capacity> chars {};
    int length = 0;
};

// Remembers the first N keys it is given, so a fault that repeats for ever
// (the same opcode at the same address, the same stack pointer) is told
// once: true the first time a key comes, while there is room for it.
template <int N>
class FirstTimes
{
public:
    bool first (std::uint32_t key) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (keys[(std::size_t) i] == key)
                return false;
        if (count >= N)
            return false;
        keys[(std::size_t) count++] = key;
        return true;
    }

private:
    std::array<std::uint32_t, N> keys {};
    int count = 0;
};

class DiagnosticRing
{
public:
    static constexpr int capacity = 16384;

    // The whole text, or nothing (counted) when the ring has no room for it.
    bool write (const char* text, int length) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto r = readIndex.load (std::memory_order_acquire);
        if (length <= 0 || (std::uint32_t) length > capacity - (w - r))
        {
            if (length > 0)
                droppedTexts.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        for (int i = 0; i < length; ++i)
            chars[(std::size_t) ((w + (std::uint32_t) i) % capacity)] = text[i];
        writeIndex.store (w + (std::uint32_t) length, std::memory_order_release);
        return true;
    }
    bool write (const DiagnosticText& t) noexcept { return write (t.data(), t.size()); }

    // Up to `room` characters into `out`; how many.
    int read (char* out, int room) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        const auto w = writeIndex.load (std::memory_order_acquire);
        int n = 0;
        for (; n < room && r + (std::uint32_t) n != w; ++n)
            out[n] = chars[(std::size_t) ((r + (std::uint32_t) n) % capacity)];
        readIndex.store (r + (std::uint32_t) n, std::memory_order_release);
        return n;
    }
    std::uint32_t dropped() const noexcept { return droppedTexts.load(); }

private:
    std::array<char, capacity> chars {};
    std::atomic<std::uint32_t> readIndex { 0 }, writeIndex { 0 }, droppedTexts { 0 };
};
} // namespace brvl_opaltone
